#include "client/gameplay/GameCombat.h"

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"

// Combat mode is not built yet.
void SendFightChat(const char*) {}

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
void SendJoinFight(WORD actionId, BYTE team) {
    PacketWriter w;
    w.u16(actionId);
    w.u8(team);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::JOINFIGHT, w.bytesOut());
}

BYTE EndCombateFlag = 0;

WORLD CombatWorld;
ZONE* CombatZone = nullptr;
int CharacterLightSlot = -1;


// The combat screen is not built yet.
int InitCombate() { return 1; }
int FrameCombate() { return UnbuiltScreenFrame("COMBATE"); }
int EndCombate() { return 1; }

bool InFight() { return game_status == COMBATE; }
// The fight's turns come with combat mode.
bool CanRepeatTurn() { return false; }
void ResetTurnSelection() {}

void RemoveEntityFromCombat(ENTITY*) {}
bool IsFighterBelowHalfHealth(const ENTITY*) { return false; }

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
void NetMsg_JoinedToFight(const BYTE*, DWORD) {}
void NetMsg_FighterJoined(const BYTE*, DWORD) {}
void NetMsg_FightNotice(const BYTE*, DWORD) {}
void NetMsg_FightString(const BYTE*, DWORD) {}

#include <cstdlib>

#include "client/net/GameComs.h"
#include "client/services/log.h"


// The skill list window is not built yet.
void OpenSkillListWindow(int, int) {}

void SendStealPlayer(DWORD playerId) { ClientDebugLog("SendStealPlayer [%u] not sent", static_cast<unsigned>(playerId)); }
