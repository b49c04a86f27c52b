// Placeholder bodies, replaced as the object rows are built.

#include "client/windows/ObjectRows.h"

#include <cstdio>

#include "client/gameplay/GameObjects.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/windows/ItemLists.h"

namespace {

// The line's object as "count name", plain, in the list's font.
void PlainObjectLine(ListBox* listBox, ListBoxItem* item, WORD id, DWORD count) {
    if (!listBox || !item || !item->image) return;
    char text[128];
    std::snprintf(text, sizeof text, "%u %s", static_cast<unsigned>(count), GetObjectShortName(id));
    PrintFontText(listBox->desc.font, item->image, 4, 0, text, 1, 0);
}

void PlainInvLine(ListBox* listBox, ListBoxItem* item) {
    const auto* e = item ? reinterpret_cast<const InvItem*>(item->data) : nullptr;
    if (e) PlainObjectLine(listBox, item, e->id, e->count);
}

}  // namespace

void DrawCharacterSheetHeader(WindowRec*) {}
void DrawEquipmentSlotFrames(WindowRec*) {}
void DrawInventoryListOverlay(ListBox*) {}
void DrawInventoryRow(ListBox* listBox, ListBoxItem* item) { PlainInvLine(listBox, item); }
void DrawTradeInventoryRow(ListBox* listBox, ListBoxItem* item) { PlainInvLine(listBox, item); }
void DrawOfferRow(ListBox* listBox, ListBoxItem* item) {
    const auto* e = item ? reinterpret_cast<const OfferEntry*>(item->data) : nullptr;
    if (e) PlainObjectLine(listBox, item, e->id, e->count);
}
void DrawSupplyInventoryRow(ListBox* listBox, ListBoxItem* item) { PlainInvLine(listBox, item); }
void DrawSupplyGoodsRow(ListBox* listBox, ListBoxItem* item) { PlainInvLine(listBox, item); }
void DrawInventoryHover(ListBox*, ListBoxItem*, int, int) {}
void DrawTradeInventoryHover(ListBox*, ListBoxItem*, int, int) {}
void DrawSupplyInventoryHover(ListBox*, ListBoxItem*, int, int) {}
void DrawSupplyHover(ListBox*, ListBoxItem*, int, int) {}
void OnInventoryDoubleClick(ListBox*, ListBoxItem*) {}
void OnTradeInventoryClick(ListBox*, ListBoxItem*) {}
void OnSupplyInventoryClick(ListBox*, ListBoxItem*) {}
void OnSupplyGoodsClick(ListBox*, ListBoxItem*) {}

void DrawCharacterSheet() {}
void DrawWornObjects() {}
