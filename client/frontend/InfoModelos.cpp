#include "client/frontend/InfoModelos.h"

#include "client/gameplay/GameInput.h"

BYTE ChatPageOpen = 0;

void EnableInfoChatInput() { EnableTextInput(1, 1, 402, 302, 34, 1, 250, 0, 0); }
