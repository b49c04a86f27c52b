// The item lists: doubly linked lists whose head's prev is the last entry.

#include "client/windows/ItemLists.h"

#include <cstdio>
#include <new>

#include "Orvane/Video.h"
#include "client/windows/ObjectWinState.h"
#include "client/services/GameStatus.h"
#include "client/windows/ObjectRows.h"
#include "client/windows/GameObjectTypes.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"

// Keeps the game's item lists and answers the loot window's events. A list is a head pointer and
// an entry count, passed by address and changed together; next ends in null, while the head's prev
// leads to the last entry. A list box shows entries by their address, so code that deletes an
// entry must deal with its line as well. AddInvItemCount and RemoveInvItemCount do this for the
// box they are given, and refresh the character sheet when the list is the player's inventory.
InvItem* InventoryItems = nullptr;
DWORD InventoryItemCount = 0;
InvItem* OtherItems = nullptr;
DWORD OtherItemCount = 0;
OfferEntry* OfferEntries = nullptr;
DWORD OfferEntryCount = 0;
InvItem* CatalogItems = nullptr;
DWORD CatalogItemCount = 0;
InvItem* LootItems = nullptr;
DWORD LootItemCount = 0;
ListBox* LootListBox = nullptr;

namespace {

// Appends an entry at the end: the head's prev is the last entry.
template <class Entry>
void Append(Entry** list, DWORD* count, Entry* e) {
    e->next = nullptr;
    if (!*list) {
        // A lone entry is its own last one, so the head of a filled list has a prev to append
        // through.
        e->prev = e;
        *list = e;
    } else {
        Entry* last = (*list)->prev;
        last->next = e;
        e->prev = last;
        (*list)->prev = e;
    }
    ++*count;
}

template <class Entry>
void FreeList(Entry** list, DWORD* count) {
    for (Entry* e = *list; e;) {
        // Read before the delete, since the entry is gone afterwards.
        Entry* next = e->next;
        delete e;
        e = next;
    }
    *list = nullptr;
    *count = 0;
}

// Compares addresses without reading the entry passed in, so a pointer to something outside the
// list is simply not found.
bool IsInList(const InvItem* head, const InvItem* entry) {
    for (const InvItem* e = head; e; e = e->next)
        if (e == entry) return true;
    return false;
}

void RefreshSheetAfter(InvItem** list) {
    // Tells the lists apart by address: only a change made through InventoryItems itself refreshes
    // the sheet, and only in this game status.
    if (game_status == BRENMOOR && list == &InventoryItems) RefreshCharacterSheet();
}

// The box line of an entry loses its rendered image and the box is redrawn.
void RedrawLine(ListBox* box, const void* entry) {
    if (!box) return;
    if (ListBoxItem* line = ListBoxFindItem(box, reinterpret_cast<DWORD_PTR>(entry))) ListBoxInvalidateItem(line);
    RenderListBox(box, 1);
}

}  // namespace

InvItem* NewInvItem(InvItem** list, DWORD* count, WORD id, DWORD extra, DWORD amount) {
    // The initialiser takes the amount before extra, the reverse of the parameters. Both are
    // DWORDs, so the compiler would not notice a swap.
    auto* e = new InvItem{id, amount, extra, nullptr, nullptr};
    Append(list, count, e);
    return e;
}

InvItem* AddInvItemCopy(InvItem** list, DWORD* count, const ObjectSlot* slot) {
    return slot ? NewInvItem(list, count, slot->id, slot->extra, slot->count) : nullptr;
}

// Gives the first entry of the id. NewInvItem does not look for duplicates, so later entries of
// the same id can exist.
InvItem* FindInvItem(InvItem* head, WORD id) {
    for (InvItem* e = head; e; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

InvItem* FindInvItemOf(InvItem* head, const ObjectSlot* slot) { return slot ? FindInvItem(head, slot->id) : nullptr; }
InvItem* FindInvItemOf(InvItem* head, const InvItem* item) { return item ? FindInvItem(head, item->id) : nullptr; }

// Also deletes the entry, so the caller's pointer is dead afterwards. A null entry or one from
// another list changes nothing.
void UnlinkInvItem(InvItem** list, DWORD* count, InvItem* entry) {
    InvItem* head = *list;
    if (!entry || !IsInList(head, entry)) return;
    // A lone entry must be caught first: it is also head->prev, and the next branch would leave
    // the list pointing at a deleted entry.
    if (!head->next) {
        *list = nullptr;
    } else if (entry == head->prev) {
        head->prev = entry->prev;
        entry->prev->next = nullptr;
    } else if (entry != head) {
        entry->prev->next = entry->next;
        entry->next->prev = entry->prev;
    } else {
        // The second entry becomes the head and takes over the link to the last. With two entries
        // it ends up as its own prev, as a lone entry must.
        head->next->prev = head->prev;
        *list = head->next;
    }
    delete entry;
    if (*count) --*count;
}

// Removes the whole entry whatever its amount; RemoveInvItemCount is the one that takes a part.
bool TakeInvItem(InvItem** list, DWORD* count, WORD id) {
    InvItem* e = FindInvItem(*list, id);
    if (!e) return false;
    UnlinkInvItem(list, count, e);
    return true;
}

bool TakeInvItemOf(InvItem** list, DWORD* count, const ObjectSlot* slot) {
    return slot && TakeInvItem(list, count, slot->id);
}

void FreeInvItemList(InvItem** list, DWORD* count) { FreeList(list, count); }

void AddInvItemCount(InvItem** list, DWORD* count, ListBox* box, WORD id, DWORD extra, DWORD amount) {
    if (InvItem* e = FindInvItem(*list, id)) {
        // Stops at the largest DWORD instead of wrapping: 0xFFFFFFF0 plus 0x20 gives 0xFFFFFFFF.
        // An entry already there keeps its own extra.
        e->count = amount > 0xFFFFFFFFu - e->count ? 0xFFFFFFFFu : e->count + amount;
        RedrawLine(box, e);
    } else {
        InvItem* n = NewInvItem(list, count, id, extra, amount);
        if (box) ListBoxAddItem(box, reinterpret_cast<DWORD_PTR>(n), 1);
    }
    RefreshSheetAfter(list);
}

void RemoveInvItemCount(InvItem** list, DWORD* count, ListBox* box, InvItem* entry, DWORD amount) {
    if (!*list || !entry || !IsInList(*list, entry)) return;
    // Takes no more than there is: 3 from 5 leaves 2, 9 from 5 leaves 0.
    entry->count -= amount < entry->count ? amount : entry->count;
    // Looked up before the unlink below, which deletes the entry whose address identifies the
    // line.
    ListBoxItem* line = box ? ListBoxFindItem(box, reinterpret_cast<DWORD_PTR>(entry)) : nullptr;
    if (entry->count == 0) {
        UnlinkInvItem(list, count, entry);
        if (box) {
            if (line) ListBoxRemoveItem(box, line, 0);
            RenderListBox(box, 1);
        }
    } else if (box) {
        if (line) ListBoxInvalidateItem(line);
        RenderListBox(box, 1);
    }
    RefreshSheetAfter(list);
}

OfferEntry* AddOfferEntry(OfferEntry** list, DWORD* count, WORD id, DWORD extra, DWORD amount, DWORD playerA,
                          DWORD playerB) {
    // Makes a new entry each time, even when the list already has one for the same object and
    // players.
    auto* e = new OfferEntry{playerA, playerB, id, amount, extra, nullptr, nullptr, 0};
    Append(list, count, e);
    return e;
}

OfferEntry* AddOfferFromPacket(OfferEntry** list, DWORD* count, const OfferRecord* s) {
    return s ? AddOfferEntry(list, count, s->id, s->extra, s->count, s->playerA, s->playerB) : nullptr;
}

void FreeOfferList(OfferEntry** list, DWORD* count) { FreeList(list, count); }

void NewCatalogItem(InvItem** list, DWORD* count, WORD id) {
    if (id == 0) return;
    // ObjectInfo is indexed by id below, so a missing table or an id past its end is logged and
    // adds nothing.
    if (!ObjectInfo || id >= ObjectInfoCount) {
        ClientDebugLog("Catalogue object %u is not an object type", static_cast<unsigned>(id));
        return;
    }
    // In a catalogue entry extra carries the base price, and the amount is 1.
    NewInvItem(list, count, id, ObjectInfo[id].basePrice, 1);
}

void FreeCatalogList(InvItem** list, DWORD* count) { FreeList(list, count); }

// The loot list is not among these; ForgetLoot frees it when its window is destroyed.
void FreeGameItemLists() {
    FreeInvItemList(&InventoryItems, &InventoryItemCount);
    FreeInvItemList(&OtherItems, &OtherItemCount);
    FreeOfferList(&OfferEntries, &OfferEntryCount);
    FreeCatalogList(&CatalogItems, &CatalogItemCount);
}

// Both ends count, so equal bounds ask for a single id.
bool HasInventoryObject(WORD lo, WORD hi) {
    for (const InvItem* e = InventoryItems; e; e = e->next)
        if (e->id >= lo && e->id <= hi) return true;
    return false;
}

// ---- The loot window ----

namespace {

constexpr WORD kMoneyType = 1;

// A loot line: the amount and the object's short name; money shows as
// "$ amount", followed by its name when the server's object table gives one.
BYTE DrawLootLine(const GameWinEventArgs& e) {
    ListBox* lb = e.listBox;
    // Drops the line's earlier image before the new one is stored over its pointer.
    ListBoxInvalidateItem(e.item);
    e.item->image = NewFilledBlock(lb->desc.width, lb->desc.lineHeight, Rgb16(255, 0, 255), true);
    const auto* line = reinterpret_cast<const InvItem*>(e.item->data);
    if (!e.item->image || !line) return 1;
    char text[128];
    const char* name = GetObjectShortName(line->id);
    if (line->id == kMoneyType && !*name)
        std::snprintf(text, sizeof text, "$ %u", static_cast<unsigned>(line->count));
    else if (line->id == kMoneyType)
        std::snprintf(text, sizeof text, "$ %u %s", static_cast<unsigned>(line->count), name);
    else
        std::snprintf(text, sizeof text, "%u %s", static_cast<unsigned>(line->count), name);
    PrintFontText(lb->desc.font, e.item->image, 4, 0, text, 1, 0);
    return 1;
}

BYTE ForgetLoot(const GameWinEventArgs&) {
    // The box goes with its window, so the pointer is cleared and RemoveLootLine will not use it
    // afterwards.
    LootListBox = nullptr;
    FreeInvItemList(&LootItems, &LootItemCount);
    return 0;
}

// Ties both handlers to kSupplyWin: one draws a list line when asked, the other clears up when the
// window is destroyed.
constexpr GameWinRow kLootRows[] = {
    {kWinListItem, 5, kSupplyWin, kAnyControl, DrawLootLine},
    {kWinDestroyed, kAnyType, kSupplyWin, kAnyControl, ForgetLoot},
};

}  // namespace

std::span<const GameWinRow> LootWinRows() { return kLootRows; }

void RemoveLootLine(WORD type) {
    InvItem* line = FindInvItem(LootItems, type);
    if (!line) return;
    // The box line goes before the entry it points to is deleted. Without an open loot window only
    // the entry is removed.
    if (LootListBox)
        if (ListBoxItem* item = ListBoxFindItem(LootListBox, reinterpret_cast<DWORD_PTR>(line)))
            ListBoxRemoveItem(LootListBox, item, 1);
    UnlinkInvItem(&LootItems, &LootItemCount, line);
}
