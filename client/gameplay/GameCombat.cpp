/*
 * Asks the server for a fight by sending one 32-bit id under the packet type for a player or a
 * mob, and defines the globals through which the arena code shares its world, zone and light slot.
 */
#include "client/gameplay/GameCombat.h"

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"

namespace {
void SendU32(WORD type, DWORD value) {
    PacketWriter w;
    w.u32(value);
    SendGamePayload(NETCMD_SENDSERVER, type, w.bytesOut());
}
}  // namespace

void SendOpenFight(DWORD playerId) {
    if (playerId == OwnPlayerId || playerId == 0 || playerId == 0xffffffff) return;
    SendU32(ClientGamePacket::OPENFIGHT, playerId);
    ClientDebugLog("Sent OPENFIGHT");
}

void SendOpenFightBot(DWORD botId) {
    SendU32(ClientGamePacket::OPENFIGHTBOT, botId);
    ClientDebugLog("Sent OPENFIGHTBOT");
}

WORLD CombatWorld;
// While this is set, InitCombat3D reuses the loaded arena instead of loading one.
ZONE* CombatZone = nullptr;
int CharacterLightSlot = -1;

