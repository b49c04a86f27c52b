#include "client/world/WorldHooks.h"

#include "Orvane/World.h"

WORLD BrenmoorWorld;
WorldHooks WorldGame;
