#include "client/windows/AmountWin.h"

#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/CustomWin.h"

// No amount request is pending until the amount windows are built.
BYTE AcceptAmountWin(WindowRec*) { return 0; }

void CancelAmountWin(WindowRec* window) {
    CloseWin(window);
    SetInputFocusForState();
}
