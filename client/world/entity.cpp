// Entities. For now: no room, so no characters to change.

#include "client/world/entity.h"

ENTITY* ClientEntity = nullptr;

int GetEntityAnimFrame(const ENTITY*) { return 0; }

void SetEntitiesLod(int) {}

void ShowEntityShadows(int) {}
