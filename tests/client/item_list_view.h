#pragma once
// The item lists as the tests read them: plain lines in list order.

#include <ostream>
#include <vector>

#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/ItemLists.h"

struct ItemLine {
    WORD id;
    DWORD count;
    DWORD extra;
    bool operator==(const ItemLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ItemLine& l) {
    return os << "{" << l.id << ", " << l.count << ", " << l.extra << "}";
}

inline std::vector<ItemLine> Lines(const InvItem* head) {
    std::vector<ItemLine> lines;
    for (const InvItem* e = head; e; e = e->next) lines.push_back({e->id, e->count, e->extra});
    return lines;
}

inline std::vector<WORD> Ids(const InvItem* head) {
    std::vector<WORD> ids;
    for (const InvItem* e = head; e; e = e->next) ids.push_back(e->id);
    return ids;
}

// The lines of a list box whose lines are item-list entries, in their order.
inline std::vector<ItemLine> ListLines(const ListBox* box) {
    std::vector<ItemLine> lines;
    for (const ListBoxItem* i = box ? box->items : nullptr; i; i = i->next)
        if (const auto* e = reinterpret_cast<const InvItem*>(i->data)) lines.push_back({e->id, e->count, e->extra});
    return lines;
}

// The player's inventory entry of an object, or null.
inline InvItem* Inv(WORD id) { return FindInvItem(InventoryItems, id); }
inline void AddInv(WORD id, DWORD count, DWORD extra) {
    AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, id, extra, count);
}
inline void ClearInv() { FreeInvItemList(&InventoryItems, &InventoryItemCount); }
inline void SetOtherItems(const std::vector<ItemLine>& lines) {
    FreeInvItemList(&OtherItems, &OtherItemCount);
    for (const ItemLine& l : lines) NewInvItem(&OtherItems, &OtherItemCount, l.id, l.extra, l.count);
}
