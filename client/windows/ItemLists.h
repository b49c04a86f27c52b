#pragma once
// The item lists of the game windows. Until they are built this module
// answers what the console asks of the inventory, and frees nothing.

#include "platform/types.h"

// True when the inventory holds an object whose id lies in lo..hi.
bool HasInventoryObject(WORD lo, WORD hi);
// Frees the two inventory lists, the offer list and the catalogue list (at the
// end of a game). For now there are none.
void FreeInvItemList();
void FreeOfferList();
void FreeCatalogList();
// Appends a copy of an object entry to the player's inventory (a seam: no
// inventory list yet; nothing is kept).
void AddInvItemCopy(WORD id, DWORD count, DWORD data);
