// The game modules' table of calls up (filled by InstallFloorHooks).

#include "client/gameplay/GameplayHooks.h"

GameplayHooks GameplayUp;
