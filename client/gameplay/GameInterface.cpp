// The world interface. For now only its state; picking comes with the entities.

#include "client/gameplay/GameInterface.h"

int InterfaceMode = 1;
int InterfaceAction = -1;

void UpdateGameInterface() {}
