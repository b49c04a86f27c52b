#pragma once
// The game packets' one route: a table of handlers by packet id. The network
// client fills it with its own handlers (the link, the room's players and
// mobs, the character record) the first time it is used; the floors above add
// theirs at start-up (InstallFloorHooks: the agenda, the activities, the
// clans, the bank, the supplies, the fights, the objects, the windows' texts,
// inventory and worn objects). ClientGameProc hands every game packet it
// takes to its id's handler; a packet whose id has none is logged and ignored.

#include <cstdio>

#include "ZRN2Library/ZRN2.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/log.h"
#include "platform/types.h"

// Handles one game packet: the sender's player id and the packet's block.
using GamePacketHandler = void (*)(DWORD sender, const NetPacketBlock* block);
// The packet ids the table holds (0 to 255); a packet of a larger id has no handler.
constexpr DWORD kGamePacketIds = 256;

// Sets the handler of a packet id (null: none). With checked, the payload is
// checked against its record (CheckServerPacket) before the handler runs, and
// a packet that does not check is dropped with a log line.
void SetGamePacketHandler(DWORD id, GamePacketHandler handler, bool checked = false);
// The handler of a packet id, null when it has none.
GamePacketHandler GetGamePacketHandler(DWORD id);
// Hands the packet to its id's handler (through the check when the handler
// asks for it); false when the id has no handler.
bool RunGamePacketHandler(DWORD sender, const NetPacketBlock* block);

// Table handlers made of handlers that take the payload alone, the packet id
// and the payload, or the packet block alone.
template <void (*F)(const BYTE*, DWORD)>
void PayloadHandler(DWORD, const NetPacketBlock* block) {
    F(block->data, block->size);
}
template <void (*F)(WORD, const BYTE*, DWORD)>
void IdPayloadHandler(DWORD, const NetPacketBlock* block) {
    F(static_cast<WORD>(block->type), block->data, block->size);
}
template <void (*F)(const NetPacketBlock*)>
void BlockHandler(DWORD, const NetPacketBlock* block) {
    F(block);
}

// Reads a payload into its record; a payload that does not read is dropped
// with a log line naming the packet id (the table's check has already run for
// a checked handler; this keeps each handler whole when it is called alone).
template <class T>
bool ReadPayload(const BYTE* data, DWORD size, T& record, WORD id) {
    const PacketResult r = ReadPacket(data, size, record);
    if (r == PacketResult::Ok) return true;
    ClientDebugLog("#dERROR #aPacket %u dropped: %s", static_cast<unsigned>(id), PacketResultName(r));
    return false;
}

// The name of a server packet id in the log lines ("unknown" for none).
inline const char* GamePacketName(DWORD id) {
    const GamePacketSpec* spec = FindServerPacket(id);
    return spec ? spec->name : "unknown";
}
// Reads a packet block's payload into its record; a block that does not read
// is dropped with a log line naming the packet and its size.
template <class T>
bool ReadPacketBlock(const NetPacketBlock* block, T& record) {
    const PacketResult r = ReadPacket(block->data, block->size, record);
    if (r == PacketResult::Ok) return true;
    ClientDebugLog("#dERROR #aPacket %u %s dropped: %s (%u bytes)", static_cast<unsigned>(block->type),
                   GamePacketName(block->type), PacketResultName(r), static_cast<unsigned>(block->size));
    return false;
}
