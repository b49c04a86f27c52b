// Entities. For now: no room, so no characters to change or to make speak.

#include "client/world/entity.h"

ENTITY* ClientEntity = nullptr;

int GetEntityAnimFrame(const ENTITY*) { return 0; }

void SetEntitiesLod(int) {}

void ShowEntityShadows(int) {}

int SpeakEntity(ENTITY*, const char*) { return 0; }
