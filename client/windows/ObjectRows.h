#pragma once
// The character sheet, the equipment view and the rows of the object lists
// (the inventory panel, the trade, supply and loot windows): each row's
// drawing into its line, its highlight under the pointer and its clicks.
// Until they are built this module holds what the game windows' handler
// calls, each marked below.

#include "platform/types.h"

struct BLOCK;
struct ListBox;
struct ListBoxItem;
struct WindowRec;

// The inventory panel's header over its background and the equipment
// panel's slot frames, drawn each frame on the back buffer.
// Seam (owner: ObjectRows): does nothing.
void DrawCharacterSheetHeader(WindowRec* window);
// Seam (owner: ObjectRows): does nothing.
void DrawEquipmentSlotFrames(WindowRec* window);
// Over the inventory list once its lines are drawn.
// Seam (owner: ObjectRows): does nothing.
void DrawInventoryListOverlay(ListBox* listBox);
// A line's own surface (item->image, made by the handler) drawn with its object.
// Seam (owner: ObjectRows): the object's short name and count in the list's font.
void DrawInventoryRow(ListBox* listBox, ListBoxItem* item);
// Seam (owner: ObjectRows): as DrawInventoryRow.
void DrawTradeInventoryRow(ListBox* listBox, ListBoxItem* item);
// Seam (owner: ObjectRows): as DrawInventoryRow, for an offer entry.
void DrawOfferRow(ListBox* listBox, ListBoxItem* item);
// Seam (owner: ObjectRows): as DrawInventoryRow.
void DrawSupplyInventoryRow(ListBox* listBox, ListBoxItem* item);
// Seam (owner: ObjectRows): as DrawInventoryRow.
void DrawSupplyGoodsRow(ListBox* listBox, ListBoxItem* item);
// The highlight of the line under the pointer at x, y of the back buffer.
// Seam (owner: ObjectRows): does nothing.
void DrawInventoryHover(ListBox* listBox, ListBoxItem* item, int x, int y);
// Seam (owner: ObjectRows): does nothing.
void DrawTradeInventoryHover(ListBox* listBox, ListBoxItem* item, int x, int y);
// Seam (owner: ObjectRows): does nothing.
void DrawSupplyInventoryHover(ListBox* listBox, ListBoxItem* item, int x, int y);
// Seam (owner: ObjectRows): does nothing.
void DrawSupplyHover(ListBox* listBox, ListBoxItem* item, int x, int y);
// Clicks on a line (the inventory acts on double clicks only).
// Seam (owner: ObjectRows): does nothing.
void OnInventoryDoubleClick(ListBox* listBox, ListBoxItem* item);
// Seam (owner: ObjectRows): does nothing.
void OnTradeInventoryClick(ListBox* listBox, ListBoxItem* item);
// Seam (owner: ObjectRows): does nothing.
void OnSupplyInventoryClick(ListBox* listBox, ListBoxItem* item);
// Seam (owner: ObjectRows): does nothing.
void OnSupplyGoodsClick(ListBox* listBox, ListBoxItem* item);
// The character sheet drawn into the HUD's side-panel surface, and the worn
// objects into the equipment panel (window 6).
// Seam (owner: ObjectRows): does nothing.
void DrawCharacterSheet();
// Seam (owner: ObjectRows): does nothing.
void DrawWornObjects();
