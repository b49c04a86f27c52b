#pragma once
// The amount windows (ids 30 and 31): "how many" before an object is moved,
// sold, bought, thrown away or used. The caller sets PendingWinAction (the
// purpose) and opens the window on a list line; the accept carries the
// purpose out with the chosen amount.

#include <span>

#include "platform/types.h"

struct BLOCK;
struct GameWinRow;
struct ListBoxItem;
struct WindowRec;

// What an accepted amount window does (PendingWinAction); the clan question
// window uses 11 to 15 of the same global.
enum AmountPurpose : DWORD {
    kOfferInTrade = 1,        // trade inventory (13): offer the amount
    kBankInsertPurpose = 2,   // bank or container, inventory (16): store
    kBankExtractPurpose = 3,  // bank or container, stored (17): take
    kSellToShop = 5,          // shop inventory (33)
    kBuyFromShop = 6,         // shop offer (34): the only purpose not cut to the item's count
    kDropFromPanel = 7,       // inventory panel (5): throw away
    kDropFromBankWin = 8,     // bank window's inventory (16): throw away
    kBankDestroyPurpose = 9,  // bank stored (17): destroy
    kUseSeveral = 18,         // use an object of which several are held
    kToOtherParty = 19,       // supply inventory (18) to the other party's list
    kFromOtherParty = 20,     // supply goods (19) to the inventory
};

// The request an open amount window carries (one instance, the window's user data).
struct AmountWinData {
    DWORD amount;
    char* name;  // heap copy of the object's short name, freed with the window
    WORD id;
    BYTE mode;   // the caller's mode: picks the window's label
};

// -- One window: set by whoever opens an amount or clan question window,
// overwritten by the next --
extern DWORD PendingWinAction;
// -- One window: the line the open amount window works on (its data an
// InvItem), cleared when the window closes --
extern ListBoxItem* AmountContext;

// Opens window 30 (money, or mode 5) or 31 for an object type: nothing for an
// invalid id or an object whose picture does not load.
void OpenMoneyWin(WORD id, DWORD amount, ListBoxItem* context, BYTE mode);
// The window itself, for an object picture and short name at hand (the
// background missing ends the game).
void OpenAmountWinFor(WORD id, BLOCK* picture, const char* name, DWORD amount, ListBoxItem* context, BYTE mode);
// Carries out PendingWinAction with the request's amount; false when nothing was done.
bool ProcessAmountRequesterAccept(AmountWinData* data);
// Enter or the accept button: the typed amount accepted, the window closed; 1 when done.
BYTE AcceptAmountWin(WindowRec* window);
// Escape or the cancel button: the window closes, the state's field gets the focus.
void CancelAmountWin(WindowRec* window);
// The plus and minus buttons: plus is capped at 99 in window 31 and at the
// item's count unless buying; minus never goes below 1.
void AmountPlus(WindowRec* window, DWORD step);
void AmountMinus(WindowRec* window, DWORD step);
// Closes windows 30, 31 and 44 when open.
void CloseAmountWindows();
// A typed amount: decimal digits only (a sign or any other character gives
// 0); more than the largest u32 stays at it.
DWORD ParseAmount(const char* text);

// The rows of windows 30 and 31 for the game windows' handler.
std::span<const GameWinRow> AmountWinRows();
