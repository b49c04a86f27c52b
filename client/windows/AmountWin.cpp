#include "client/windows/AmountWin.h"

#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/CustomWin.h"

DWORD PendingWinAction = 0;

void OpenMoneyWin(WORD, DWORD, ListBoxItem*, BYTE) {}

// No amount request is pending until the amount windows are built.
BYTE AcceptAmountWin(WindowRec*) { return 0; }

void CancelAmountWin(WindowRec* window) {
    CloseWin(window);
    SetInputFocusForState();
}
