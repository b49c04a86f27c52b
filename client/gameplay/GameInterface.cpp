// The world interface. For now only its state; picking comes with the entities.

#include "client/gameplay/GameInterface.h"

#include "client/toolkit/Tolvark2D.h"

int InterfaceMode = 1;
int InterfaceAction = -1;

void UpdateGameInterface() {}

WORD GetPlayerNameColour(const char*) { return Rgb16(180, 180, 196); }
