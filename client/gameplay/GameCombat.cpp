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
ZONE* CombatZone = nullptr;
int CharacterLightSlot = -1;

bool InFight() { return game_status == COMBATE; }
float ExperienceForLevel(BYTE level) {
    const float n = static_cast<float>(level);
    return (n * n - n) * 200.0f / 2.0f;
}

BYTE LevelFromExperience(float experience) {
    // Each level n costs 200 n more than the one before; at most 254 steps.
    for (int n = 0;; ++n) {
        if (n == 254) return 255;
        const float cost = 200.0f * static_cast<float>(n);
        if (!(cost <= experience)) return static_cast<BYTE>(n);
        experience -= cost;
    }
}
