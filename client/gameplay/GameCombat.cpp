#include "client/gameplay/GameCombat.h"

// Seams: combat mode is not built yet.
void SendFightChat(const char*) {}
void MoveCombatCamera(int) {}
int ReloadCombatZone(const char*) { return 1; }
