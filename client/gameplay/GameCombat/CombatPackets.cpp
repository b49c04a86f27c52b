// The fights' and thefts' packets into the game packets' table: joining a
// fight, a fighter joining, the fight's notices and texts, a theft's outcome.

#include "client/gameplay/GameCombat.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetwork/GameProc.h"
#include "client/net/GameNetworkPackets/GamePackets.h"

namespace S = ServerGamePacket;

namespace {

void OnJoinedToFight(DWORD, const NetPacketBlock* block) {
    SendStaticPosition();
    NetMsg_JoinedToFight(block->data, block->size);
}

}  // namespace

void RegisterCombatPackets() {
    // Checked against their records first.
    SetGamePacketHandler(S::JOINEDTOFIGHT, OnJoinedToFight, true);
    SetGamePacketHandler(S::FIGHTERJOINED, PayloadHandler<NetMsg_FighterJoined>, true);
    SetGamePacketHandler(S::FIGHTNOTICE, PayloadHandler<NetMsg_FightNotice>, true);
    SetGamePacketHandler(S::FIGHTSTRING, PayloadHandler<NetMsg_FightString>, true);
    SetGamePacketHandler(S::OBJECTSTOLEN, PayloadHandler<NetMsg_ObjectStolen>, true);
    SetGamePacketHandler(S::FAILEDTOSTEAL, PayloadHandler<NetMsg_FailedToSteal>, true);
    SetGamePacketHandler(S::STEALNOTICE, PayloadHandler<NetMsg_StealNotice>, true);
}
