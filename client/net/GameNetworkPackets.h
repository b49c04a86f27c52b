#pragma once
// Room loading for the room parameters the game server sends. Until the game
// protocol is built this module holds the first room's record, which the main
// game's start reads, and the load of a room by its name.

#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "platform/types.h"

// The first room's parameters, kept from their arrival to the end of the game.
struct FirstRoomRecord {
    WORD roomId = 0;
    BYTE accessMask = 0;
    char* loadName = nullptr;  // heap copy: the room (zone) to load
    char* doorName = nullptr;  // heap copy: the dummy the player appears on
    float x = 0, y = 0, z = 0;
    float heading = 0;         // degrees
    BYTE explicitPosition = 0; // 1: x, y, z and heading place the player, not a door
};
extern FirstRoomRecord* FirstRoomData;
// Frees FirstRoomData with its two names (null is ignored); null afterwards.
void FreeFirstRoomData();

// Set when the player wakes up in a cell room's bed (door code 255).
extern BYTE BedFlag;
// The room being shown, from the room parameters.
extern WORD CurrentRoomId;

// Loads the room the server sends the player to: the current zone is deleted, a
// new zone loads loadName (a failed load ends the game), the player's entity
// stands at the position or on the door's dummy (no dummy ends the game), and
// the camera of its sector is made current. RoomRunning stays 0 until the
// server declares the room ready. For now without the actors, the ping and the
// packets to the server.
void LoadNetRoom(WORD roomId, BYTE accessMask, const char* loadName, const char* doorName, BYTE explicitPosition,
                 float x, float y, float z, float heading);
