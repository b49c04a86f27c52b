#pragma once
// The amount windows (ids 30 and 31). Until they are built this module holds
// the accept and cancel that the toolkit's modal keys run.

#include "platform/types.h"

struct WindowRec;

// Takes the typed amount; true when the window accepted it and closed.
// Seam (owner: AmountWin): returns 0 (no amount request is pending).
BYTE AcceptAmountWin(WindowRec* window);
// Closes the amount window and gives the focus back to the state's field.
void CancelAmountWin(WindowRec* window);
