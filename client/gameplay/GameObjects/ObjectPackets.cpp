// The objects' packets into the game packets' table: an object used.

#include "client/gameplay/GameObjects.h"
#include "client/net/GameNetwork/GameProc.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/log.h"

namespace S = ServerGamePacket;

namespace {

void OnItemUsed(DWORD, const NetPacketBlock* block) {
    ClientDebugLog("Received ITEMUSED from Server");
    ItemUsedPacket p;
    if (ReadPacket(block->data, block->size, p) == PacketResult::Ok) OnObjectUsed({p.type, p.count});
}

}  // namespace

void RegisterObjectPackets() { SetGamePacketHandler(S::ITEMUSED, OnItemUsed, true); }
