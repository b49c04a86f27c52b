#pragma once
// The item lists of the game windows. Until they are built this module
// answers what the console asks of the inventory, and frees nothing.

#include <span>
#include <vector>

#include "platform/types.h"

struct GameWinRow;
struct ListBox;

// True when the inventory holds an object whose id lies in lo..hi.
// Seam (owner: ItemLists): returns false.
bool HasInventoryObject(WORD lo, WORD hi);
// Frees the two inventory lists, the offer list and the catalogue list (at the
// end of a game). Only the inventory and the catalogue are kept so far.
// Seam (owner: ItemLists): empties the one plain inventory list.
void FreeInvItemList();
// Seam (owner: ItemLists): does nothing.
void FreeOfferList();
void FreeCatalogList();
// Appends a copy of an object entry to the player's inventory.
// Seam (owner: ItemLists): does nothing.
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

// ---- The supply windows' lists (plain lists until the windows are built) ----
// -- One game: emptied by FreeCatalogList (FreeMainGame) --
// The shop's catalogue: the object types it sells, in order.
extern std::vector<WORD> CatalogItems;

// Appends an object type to the catalogue.
void NewCatalogItem(WORD objectId);
// The loot window (66): its lines, the owner-drawn items' data pointing into
// them (stable while the window is open), and its list box (null while it is
// closed). The window's rows draw each line and forget both when it goes.
constexpr DWORD kLootWin = 66;
// -- One window (66): filled when it opens, emptied when it is destroyed (ForgetLoot) --
extern std::vector<InvItem> LootItems;
extern ListBox* LootListBox;

std::span<const GameWinRow> LootWinRows();
// The loot window's first line of that object type leaves its list box (the
// line's record stays, so the other lines' records keep their places).
void RemoveLootLine(WORD type);
