// Blood splats. For now none are made.

#include "client/world/blood.h"

void FreeBloodSplats() {}
