#pragma once
// Object category and subtype names, the supply's quest lines, the one-click
// supply request and the status icons of the main world.

#include "platform/types.h"

struct BLOCK;
struct ListBox;
struct ListBoxItem;

// The text of an object category (1..21) or subtype; one shared buffer. A
// category outside 1..21 leaves the buffer empty.
const char* ObjectCategoryName(int category);
const char* ObjectSubtypeName(DWORD subtype);
// The owner-draw of a quest line of window 20.
void DrawQuestLine(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y);
// A click on a quest line.
void OnQuestLineClick(ListBox* listBox, ListBoxItem* item);
// Requests the supply entry of a line of window 66 (packet 206).
void RequestSupplyItem(ListBox* listBox, ListBoxItem* item);
// The running and overload icons at the top left of the main world.
void DrawStatusIcons();
