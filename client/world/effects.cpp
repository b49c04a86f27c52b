// Entity effects. For now no effect runs: ending one only forgets it.

#include "client/world/effects.h"

#include "client/world/entity.h"

void EndEntityFade(ENTITY* entity) {
    if (entity) entity->fadeEffect = nullptr;
}

void RemoveEntityFx(ENTITY* entity) {
    if (entity) entity->fadeEffect = nullptr;
}

void UpdateEntityStatusIcon(ENTITY*) {}

void UpdateEffects() {}
bool LoadClickMarkers() { return true; }
bool LoadStatusIcons() { return true; }
void FreeStatusIcons() {}
