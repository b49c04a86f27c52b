// The game windows' hook table; the game floor fills it.

#include "client/windows/WindowsHooks.h"

WindowsHooks WindowsGame;
