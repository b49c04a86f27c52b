#include "client/gameplay/GameCombat.h"

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"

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
void MoveCombatCamera(int) {}
int ReloadCombatZone(const char*) { return 1; }

BYTE EndCombateFlag = 0;

WORLD CombatWorld;
ZONE* CombatZone = nullptr;
int CharacterLightSlot = -1;

// No arenas and no fighters until combat mode is built.
void InitCombatArenaTable() {}
void FreeCombatArenaTable() {}
void LoadCombatModels() {}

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

// ---- The fight protocol and combat events ----
void NetMsg_ObjectStolen(const BYTE*, DWORD) {}
void NetMsg_FailedToSteal(const BYTE*, DWORD) {}
void NetMsg_StealNotice(const BYTE*, DWORD) {}
void ReleaseEntityPlace(PlayerCom*) {}

#include <cstdlib>

#include "client/net/GameComs.h"
#include "client/services/log.h"

BYTE CombatEvent_CALLBACK(PlayerCom*, GameCom* command, int phase) {
    // Until the events part is built: ready once the arena is up or the fight
    // is over, the handler runs when the command starts.
    if (phase == GCS_WAITING) return (FightOver || CombatRunning) ? 1 : 0;
    if (phase == GCS_START && command) {
        static const DWORD kBytes[] = {1, 6, 25, 1, 0, 1, 20, 8, 4, 4, 10, 11};
        const int k = command->type - 30;
        if (command->data && k >= 0 && k < 12 && kBytes[k])
            RunCombatEventHandler(command->type, reinterpret_cast<const BYTE*>(command->data), kBytes[k]);
        return 1;
    }
    if (phase != GCS_DESTROY) return 1;
    if (command) {
        std::free(reinterpret_cast<void*>(command->data));
        command->data = 0;
    }
    return 0;
}

