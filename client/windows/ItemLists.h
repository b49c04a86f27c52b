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

// ---- The inventory the game protocol changes (a plain list until the windows are built) ----
struct InvItem {
    WORD type;
    DWORD count;
    DWORD value;
};
// The inventory entry of an object type, or null.
InvItem* FindInvItem(WORD type);
// Adds count units of the type (a new entry with the value when none).
void AddInvItemCount(WORD type, DWORD count, DWORD value);
// Takes count units; an entry left with none is removed.
void RemoveInvItemCount(InvItem* item, DWORD count);
// The entries, in the order they were added (tests and the character definition).
InvItem* InvItems(DWORD* count);
