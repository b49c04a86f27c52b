#pragma once
// The character sheet, the equipment view and the rows of the object lists
// (the inventory panel, the trade, supply and loot windows): each row's
// drawing into its line, its highlight under the pointer and its clicks.

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct BLOCK;
struct ListBox;
struct ListBoxItem;
struct WindowRec;

// ---- The character sheet and the equipment view ----
// The sheet painted into the main bar's side-panel surface (window 5's
// background); only the left bar image is moved while the equipment panel is open.
void DrawCharacterSheet();
// DrawCharacterSheet while the inventory panel is open.
void RefreshCharacterSheet();
// The inventory panel's header over its background: backing, figure, name,
// level and health, drawn on the back buffer with window 5.
void DrawCharacterSheetHeader(WindowRec* window);
// The player's 3D figure in the header.
void DrawCharacterFigure();
// The silhouette with the nine worn objects into window 6's surface.
void DrawWornObjects();
// DrawWornObjects while the inventory and equipment panels are both open.
void RefreshWornObjects();
// The object worn in the slot of an equipment panel control (20 to 28: head,
// chest, legs, feet, arms, waist, hands, shirt, trousers); 0 for an empty
// slot or another control.
WORD WornInSlotControl(int control);
// The translucent frames behind the nine equipment slots.
void DrawEquipmentSlotFrames(WindowRec* window);
// The carrying capacity the bags of the inventory add (each line once).
int GetBagBonus();

// ---- The sheet's numbers (the tests check them) ----
// Fill widths of the sheet's bars; a zero divisor draws an empty bar and a
// value over the top a full one.
int HealthBarFill(std::int64_t current, std::int64_t maximum);       // of 50
int AttributeBarFill(int value);                                     // of 50, over 230
int ClassValueBarFill(int value, int characterClass);                // of 50, over the class at level 100
int HeaderHealthFill(std::uint64_t tenths, std::uint64_t maximum);   // of 61, tenths over maximum x 10
struct ExperienceBar {
    int level;
    std::int64_t gained;  // experience since the level's start
    int fill;             // of 61 (the top level shows a full bar)
    int subLine;          // (fill mod 15) x 61 / 15
};
ExperienceBar ComputeExperienceBar(float experience);
// The load's colour letter: 'd' red over twice the capacity, 'n' yellow
// over it, else 'r' white.
char LoadColourLetter(std::uint64_t carried, std::uint64_t capacity);
// The position line "<text 940> room/heading/floor/column" (bounded).
void FormatPositionLine(char* out, std::size_t size, const char* label, BYTE room, BYTE heading, BYTE floor,
                        BYTE column);

// ---- The rows of the object lists ----
// A row drawn into a surface at x, y (its own line surface at 0, 0, or the
// back buffer at the row's screen position). The two-argument forms draw into
// the item's own line surface.
void DrawInventoryRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y);
void DrawTradeInventoryRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y);
void DrawOfferRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y);
void DrawSupplyInventoryRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y);
void DrawSupplyGoodsRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y);
void DrawInventoryRow(ListBox* listBox, ListBoxItem* item);
void DrawTradeInventoryRow(ListBox* listBox, ListBoxItem* item);
void DrawOfferRow(ListBox* listBox, ListBoxItem* item);
void DrawSupplyInventoryRow(ListBox* listBox, ListBoxItem* item);
void DrawSupplyGoodsRow(ListBox* listBox, ListBoxItem* item);
// Over the inventory list once its lines are drawn: the grid, and text 261
// on the empty lines.
void DrawInventoryListOverlay(ListBox* listBox);
// The highlight of the line under the pointer at x, y of the back buffer:
// blue when the player may use the object, red otherwise; the row again, and
// its description or its id for the object windows.
void DrawInventoryHover(ListBox* listBox, ListBoxItem* item, int x, int y);
void DrawTradeInventoryHover(ListBox* listBox, ListBoxItem* item, int x, int y);
void DrawSupplyInventoryHover(ListBox* listBox, ListBoxItem* item, int x, int y);
void DrawSupplyHover(ListBox* listBox, ListBoxItem* item, int x, int y);
// Clicks on a line: the inventory acts on a double click (event type 9) only,
// the others open the amount window.
void OnInventoryDoubleClick(ListBox* listBox, ListBoxItem* item, int eventType);
void OnTradeInventoryClick(ListBox* listBox, ListBoxItem* item);
void OnSupplyInventoryClick(ListBox* listBox, ListBoxItem* item);
void OnSupplyGoodsClick(ListBox* listBox, ListBoxItem* item);

// The worn objects' and the character values' packets into the game packets' table (InstallFloorHooks).
void RegisterObjectRowPackets();

// ---- Experience ----------------------------------------------------------------------------------
// The experience a level needs: 100 n (n - 1) (0 for levels 0 and 1).
float ExperienceForLevel(BYTE level);
// The level of an experience value: the largest level whose need it reaches,
// 255 from the need of level 254 on (254 is never returned); 0 for a negative
// value or NaN.
BYTE LevelFromExperience(float experience);
// -- The program: overwritten by each call --
// The level text of the last GetLevelDifferenceText.
extern char LevelDifferenceText[256];
// The colour letter of a level difference (other - own, signed) and its text
// in LevelDifferenceText.
char GetLevelDifferenceText(BYTE ownLevel, BYTE otherLevel);
