#include "client/gameplay/GameCombat.h"

#include "client/kernel/Brenmoor.h"

// Seams: combat mode is not built yet.
void SendFightChat(const char*) {}
void MoveCombatCamera(int) {}
int ReloadCombatZone(const char*) { return 1; }

BYTE EndCombateFlag = 0;

// Seams: the combat screen is not built yet.
int InitCombate() { return 1; }
int FrameCombate() { return UnbuiltScreenFrame("COMBATE"); }
int EndCombate() { return 1; }

bool InFight() { return game_status == 14; }
// Seams: the fight's turns come with combat mode.
bool CanRepeatTurn() { return false; }
void ResetTurnSelection() {}
