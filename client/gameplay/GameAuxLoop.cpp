#include "client/gameplay/GameAuxLoop.h"

#include "client/kernel/Brenmoor.h"

DWORD AuxWindowType = 0;

BYTE EndAuxLoopFlag = 0;

// Seams: the modal object windows screen is not built yet.
int InitAuxLoop() { return 1; }
int FrameAuxLoop() { return UnbuiltScreenFrame("AUX_LOOP"); }
int EndAuxLoop() { return 1; }

#include "client/kernel/Brenmoor.h"

void RefreshWornObjects() {}
void RefreshCharacterSheet() {}
void OnObjectUsed(const BYTE*, DWORD) {}
void CloseAuxWindow() {
    EndAuxLoopFlag = 1;
    game_status = 0;
}
