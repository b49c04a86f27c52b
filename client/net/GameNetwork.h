#pragma once
// The game-server connection. For now only the state the kernel reads.

#include <cstdint>

#include "platform/types.h"

// State of the game-server link; 3 is the normal state, 0 none.
extern int NetState;

// One room of the server's map: its id, display name and zone name.
struct MapRoomRecord {
    std::uint32_t id;
    char* name;
    char* zone;
};
// The server's map of rooms and its count (none before the server sends it).
extern MapRoomRecord* ServerMap;
extern std::uint32_t ServerMapCount;
// Set while a room loads in the background: the loading screen draws nothing.
extern BYTE RoomLoadingInBackground;
