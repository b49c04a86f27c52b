/*
 * Holds the current screen, MENU until changed, and the combat test.
 */
#include "client/services/GameStatus.h"

GameStatus game_status = MENU;

bool InFight() { return game_status == COMBATE; }
