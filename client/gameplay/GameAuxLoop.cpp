#include "client/gameplay/GameAuxLoop.h"

DWORD AuxWindowType = 0;
