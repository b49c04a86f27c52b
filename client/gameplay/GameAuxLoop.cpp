#include "client/gameplay/GameAuxLoop.h"

#include "client/kernel/Brenmoor.h"

DWORD AuxWindowType = 0;

BYTE EndAuxLoopFlag = 0;

// Seams: the modal object windows screen is not built yet.
int InitAuxLoop() { return 1; }
int FrameAuxLoop() { return UnbuiltScreenFrame("AUX_LOOP"); }
int EndAuxLoop() { return 1; }
