#pragma once
// The item lists of the game windows: the player's inventory, the other
// side's items (the bank's copy, a supply's goods), the loot of a corpse, the
// offers of a trade or bet and the shop's catalogue. A list is a head pointer
// and a count kept side by side; entries are appended at the end, and the
// head's prev points to the last entry. Every operation takes the list as the
// addresses of its head and count. A list box that shows a list holds one line
// per entry, the line's data word pointing to the entry.

#include <span>

#include "client/windows/GameWinId.h"
#include "platform/types.h"

struct GameWinRow;
struct ListBox;

// An object with its amount as the server sends it (10 bytes on the wire:
// u16 id, u32 count, u32 extra; read and written field by field).
struct ObjectSlot {
    WORD id;
    DWORD count;
    DWORD extra;  // the server's word, kept and sent back unchanged
};

// One entry of an item list, owned by its list.
struct InvItem {
    WORD id;
    DWORD count;  // may be 0 (a money line filled later)
    DWORD extra;
    InvItem* next;  // null after the last
    InvItem* prev;  // the predecessor; the head's is the last entry
};

// One entry of the trade or bet offer list.
struct OfferEntry {
    DWORD playerA;  // who put it on the table
    DWORD playerB;  // a second player concerned, 0 for none
    WORD id;
    DWORD count;
    DWORD extra;
    OfferEntry* next;
    OfferEntry* prev;
    BYTE tag;  // 0 when made
};

// An offer as the server sends it (18 bytes: u32 A, u32 B, u16 id, u32 count, u32 extra).
struct OfferRecord {
    DWORD playerA, playerB;
    WORD id;
    DWORD count, extra;
};

// ---- One game: emptied by FreeGameItemLists (FreeMainGame) ----
// The player's inventory, filled from the character record at login.
extern InvItem* InventoryItems;
extern DWORD InventoryItemCount;
// The other side's items: the bank's copy while the bank is open, or a
// supply's goods (with a money line of id 1 where it holds money).
extern InvItem* OtherItems;
extern DWORD OtherItemCount;
// The offers of the open trade or bet, rebuilt from each offer message.
extern OfferEntry* OfferEntries;
extern DWORD OfferEntryCount;
// The open shop's goods: one entry per type, count 1, extra its base price.
extern InvItem* CatalogItems;
extern DWORD CatalogItemCount;

// Appends a zeroed entry with these values; returns it.
InvItem* NewInvItem(InvItem** list, DWORD* count, WORD id, DWORD extra, DWORD amount);
// NewInvItem with a slot's values; null (and nothing changed) for no slot.
InvItem* AddInvItemCopy(InvItem** list, DWORD* count, const ObjectSlot* slot);
// The first entry with that id, or null.
InvItem* FindInvItem(InvItem* head, WORD id);
InvItem* FindInvItemOf(InvItem* head, const ObjectSlot* slot);
InvItem* FindInvItemOf(InvItem* head, const InvItem* item);
// Removes an entry of the list and frees it; null, or an entry that is not in
// the list, does nothing.
void UnlinkInvItem(InvItem** list, DWORD* count, InvItem* entry);
// Removes the entry with that id; true when there was one.
bool TakeInvItem(InvItem** list, DWORD* count, WORD id);
bool TakeInvItemOf(InvItem** list, DWORD* count, const ObjectSlot* slot);
// Frees every entry: head null, count 0.
void FreeInvItemList(InvItem** list, DWORD* count);
// Adds an amount of an object: to its entry (the count saturates at
// 0xFFFFFFFF; extra and place unchanged) or as a new last entry. The box's
// line of the entry is redrawn, or a line added; the character sheet follows
// a change of the inventory in the main world.
void AddInvItemCount(InvItem** list, DWORD* count, ListBox* box, WORD id, DWORD extra, DWORD amount);
// Takes at most the entry's count away; an entry left at 0 and its box line go.
void RemoveInvItemCount(InvItem** list, DWORD* count, ListBox* box, InvItem* entry, DWORD amount);

// Appends an offer; returns it.
OfferEntry* AddOfferEntry(OfferEntry** list, DWORD* count, WORD id, DWORD extra, DWORD amount, DWORD playerA,
                          DWORD playerB);
// AddOfferEntry with a record's values; null for no record.
OfferEntry* AddOfferFromPacket(OfferEntry** list, DWORD* count, const OfferRecord* source);
void FreeOfferList(OfferEntry** list, DWORD* count);
// Appends an object type to a catalogue (count 1, extra its base price). Id 0
// and ids outside the object types add nothing (the latter with a log line).
void NewCatalogItem(InvItem** list, DWORD* count, WORD id);
void FreeCatalogList(InvItem** list, DWORD* count);

// Frees the inventory, the other side's items, the offers and the catalogue.
void FreeGameItemLists();

// True when the inventory holds an object whose id lies in lo..hi.
bool HasInventoryObject(WORD lo, WORD hi);

// ---- The loot window (66) ----
// -- One window (66): filled when it opens, freed when it is destroyed --
// Its lines (a money line first when the corpse holds money) and its list box
// (null while the window is closed).
extern InvItem* LootItems;
extern DWORD LootItemCount;
extern ListBox* LootListBox;

std::span<const GameWinRow> LootWinRows();
// The loot window's line of that object type leaves its list box and its list.
void RemoveLootLine(WORD type);

// The inventory's packets into the game packets' table (InstallFloorHooks).
void RegisterInventoryPackets();
