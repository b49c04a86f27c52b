#include "client/gameplay/GameCombat.h"

#include "client/kernel/Brenmoor.h"

// Seams: combat mode is not built yet.
void SendFightChat(const char*) {}
void MoveCombatCamera(int) {}
int ReloadCombatZone(const char*) { return 1; }

BYTE EndCombateFlag = 0;

WORLD CombatWorld;
ZONE* CombatZone = nullptr;
int CharacterLightSlot = -1;

// Seams: no arenas and no fighters until combat mode is built.
void InitCombatArenaTable() {}
void FreeCombatArenaTable() {}
void LoadCombatModels() {}

// Seams: the combat screen is not built yet.
int InitCombate() { return 1; }
int FrameCombate() { return UnbuiltScreenFrame("COMBATE"); }
int EndCombate() { return 1; }

bool InFight() { return game_status == 14; }
// Seams: the fight's turns come with combat mode.
bool CanRepeatTurn() { return false; }
void ResetTurnSelection() {}

void RemoveEntityFromCombat(ENTITY*) {}
bool IsFighterBelowHalfHealth(const ENTITY*) { return false; }
bool IsPlayerBelowHalfHealth(const ENTITY*) { return false; }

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

void ReleaseEntityPlace(PlayerCom*) {}
