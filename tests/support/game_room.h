#pragma once
// A room of a game session for driving the game protocol's message procedure
// without a server (tests, fuzz targets, benchmarks): the registry learns of
// the session and its players as the network library tells it, and each
// player gets the client's record, an entity and an actor, as the room
// loading leaves them.

#include <cstddef>
#include <string>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "platform/types.h"

struct ENTITY;
struct PlayerCom;
struct NetPlayerRecord;

namespace game_room {

// A notification of the session as the library posts it (the record is freed by the dispatch).
void Notify(DWORD session, UINT message, WPARAM wParam, DWORD_PTR data);
// An entity in the entity list.
ENTITY* NewEntity();
// The session connected in the registry, then ClientGameProc registered as
// the kernel does (so the procedure does not see this connection).
void Connect(DWORD session, DWORD ownId);
// A player of the room: the registry's entry, the client's record (the
// caller deletes it) and, with an entity, its actor.
NetPlayerRecord* AddPlayer(DWORD session, DWORD id, const char* nick, bool withEntity);
// A mob's actor with its entity.
PlayerCom* AddMob(DWORD serverId);
// Every actor and entity freed, the registry emptied.
void Clear();
// A packet block of the session as the library posts it (the server's own packet unless told).
void PostPacket(DWORD session, WORD type, const std::vector<BYTE>& payload, DWORD sender = kNetServerPlayerId,
                UINT message = 0);
// The lines of a window's first list box from index seen on; seen moves past them.
std::vector<std::string> NewListLines(DWORD winId, int& seen);
// A whole file, and what it gained past seen bytes (seen moves to its end).
std::string ReadFile(const char* name);
std::string NewFileText(const char* name, std::size_t& seen);

}  // namespace game_room
