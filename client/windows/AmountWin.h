#pragma once
// The amount windows (ids 30 and 31). Until they are built this module holds
// the accept and cancel that the toolkit's modal keys run.

#include "platform/types.h"

struct ListBoxItem;
struct WindowRec;

// -- One game: what the next accepted amount window does (0 nothing), set by
// the window's opener --
extern DWORD PendingWinAction;
// Opens the amount window for an object (its id, a starting amount, the list
// line it came from and the window's mode).
// Seam (owner: AmountWin): does nothing.
void OpenMoneyWin(WORD id, DWORD amount, ListBoxItem* context, BYTE mode);

// Takes the typed amount; true when the window accepted it and closed.
// Seam (owner: AmountWin): returns 0 (no amount request is pending).
BYTE AcceptAmountWin(WindowRec* window);
// Closes the amount window and gives the focus back to the state's field.
void CancelAmountWin(WindowRec* window);
