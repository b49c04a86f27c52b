#include "client/gameplay/GameDoors.h"

void EntityExitDoor(ENTITY*, BYTE) {}
void EntityEnterDoor(ENTITY*, BYTE) {}
