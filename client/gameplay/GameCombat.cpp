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
