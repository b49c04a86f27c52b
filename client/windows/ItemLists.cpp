// Item lists: no inventory until the game protocol is built; each placeholder is marked as a seam.

#include "client/windows/ItemLists.h"

bool HasInventoryObject(WORD, WORD) { return false; }

void ClearInvItems();
void FreeInvItemList() { ClearInvItems(); }
void FreeOfferList() {}
void AddInvItemCopy(WORD, DWORD, DWORD) {}

#include <vector>

namespace {
std::vector<InvItem> Inventory;
}  // namespace

InvItem* FindInvItem(WORD type) {
    for (InvItem& i : Inventory)
        if (i.type == type) return &i;
    return nullptr;
}

void AddInvItemCount(WORD type, DWORD count, DWORD value) {
    if (InvItem* i = FindInvItem(type)) i->count += count;
    else Inventory.push_back({type, count, value});
}

void RemoveInvItemCount(InvItem* item, DWORD count) {
    if (!item || item < Inventory.data() || item >= Inventory.data() + Inventory.size()) return;
    if (item->count > count) {
        item->count -= count;
        return;
    }
    Inventory.erase(Inventory.begin() + (item - Inventory.data()));
}

InvItem* InvItems(DWORD* count) {
    if (count) *count = static_cast<DWORD>(Inventory.size());
    return Inventory.data();
}

void ClearInvItems() { Inventory.clear(); }

// ---- The supply windows' lists ----

#include <cstdio>

#include "Orvane/Video.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/GameWinEvent.h"

std::vector<WORD> CatalogItems;
std::vector<InvItem> LootItems;
ListBox* LootListBox = nullptr;

void FreeCatalogList() { CatalogItems.clear(); }
void NewCatalogItem(WORD objectId) { CatalogItems.push_back(objectId); }

namespace {

constexpr WORD kMoneyType = 1;

// A loot line: the amount and the object's short name; money shows as
// "$ amount", followed by its name when the server's object table gives one.
BYTE DrawLootLine(const GameWinEventArgs& e) {
    ListBox* lb = e.listBox;
    ListBoxInvalidateItem(e.item);
    e.item->image = NewFilledBlock(lb->desc.width, lb->desc.lineHeight, Rgb16(255, 0, 255), true);
    const auto* line = reinterpret_cast<const InvItem*>(e.item->data);
    if (!e.item->image || !line) return 1;
    char text[128];
    const char* name = GetObjectShortName(line->type);
    if (line->type == kMoneyType && !*name)
        std::snprintf(text, sizeof text, "$ %u", static_cast<unsigned>(line->count));
    else if (line->type == kMoneyType)
        std::snprintf(text, sizeof text, "$ %u %s", static_cast<unsigned>(line->count), name);
    else
        std::snprintf(text, sizeof text, "%u %s", static_cast<unsigned>(line->count), name);
    PrintFontText(lb->desc.font, e.item->image, 4, 0, text, 1, 0);
    return 1;
}

BYTE ForgetLoot(const GameWinEventArgs&) {
    LootListBox = nullptr;
    LootItems.clear();
    return 0;
}

constexpr GameWinRow kLootRows[] = {
    {kWinListItem, 5, static_cast<int>(kLootWin), kAnyControl, DrawLootLine},
    {kWinDestroyed, kAnyType, static_cast<int>(kLootWin), kAnyControl, ForgetLoot},
};

}  // namespace

std::span<const GameWinRow> LootWinRows() { return kLootRows; }

void RemoveLootLine(WORD type) {
    if (!LootListBox) return;
    for (ListBoxItem* item = LootListBox->items; item; item = item->next) {
        const auto* line = reinterpret_cast<const InvItem*>(item->data);
        if (line && line->type == type) return ListBoxRemoveItem(LootListBox, item, 1);
    }
}
