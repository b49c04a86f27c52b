#pragma once
// Object category and subtype names, the supply's quest lines, the one-click
// supply request and the status icons of the main world.

#include "platform/types.h"

struct BLOCK;
struct ListBox;
struct ListBoxItem;

// A line of the supply's quest list (window 20): the line's data word points
// to it; its owner is the supply window.
struct QuestLine {
    const char* text;
    BYTE hidden;        // shown only to game masters
    WORD rewardId;      // the object the quest gives, 0 none
    WORD supplyText;    // its supplies text, counted from 1
};

// The text of an object category (1..21) or subtype; one shared buffer. A
// category outside 1..21 leaves the buffer empty.
const char* ObjectCategoryName(int category);
const char* ObjectSubtypeName(DWORD subtype);
// The owner-draw of a quest line of window 20 (the item's data a QuestLine).
void DrawQuestLine(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y);
// A click on a quest line.
void OnQuestLineClick(ListBox* listBox, ListBoxItem* item);
// Requests the supply entry of a line of window 66 (packet 206; the item's
// data an InvItem).
void RequestSupplyItem(ListBox* listBox, ListBoxItem* item);
// The running and overload icons at the top left of the main world.
void DrawStatusIcons();
// The quest lines of the open supply (SupplyWinSupplyId) added to the supply
// window's quest list (window 20): its objects are its quests (the reward,
// its name as the text, its hidden byte 26 and supplies text value 30), listed
// when the quest asks for something, the level and the class allow it and it
// is not hidden; a combinator (type 2) lists none. The lines' records live
// until the next call.
void AddSupplyQuestLines(ListBox* listBox);
