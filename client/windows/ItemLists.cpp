// Seam: no inventory until the game protocol is built.

#include "client/windows/ItemLists.h"

bool HasInventoryObject(WORD, WORD) { return false; }

void ClearInvItems();
void FreeInvItemList() { ClearInvItems(); }
void FreeOfferList() {}
void FreeCatalogList() {}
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
