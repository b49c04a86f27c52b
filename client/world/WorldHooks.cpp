#include "client/world/WorldHooks.h"

#include "Orvane/World.h"
#include "client/world/StateLoop.h"

// Built in this order: each world built becomes the active one, and the
// main game world is the last, as the kernel's worlds are built before it.
WORLD ModelWorld;
WORLD BrenmoorWorld;
WorldHooks WorldGame;
