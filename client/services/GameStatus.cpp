#include "client/services/GameStatus.h"

GameStatus game_status = MENU;
