// Keyed model effects. For now none are made.

#include "client/world/fx.h"

void FreeAllFx() {}
