#pragma once
// Scrolling lists of the toolkit's windows: a list box keeps its items (texts
// it owns, or keys of an owner-drawn box's window), renders each visible item
// once into an image of its own and the visible lines into the box's image,
// and scrolls with an up arrow, a down arrow and a thumb. Also the texts'
// sorting and the mouse-wheel handlers.

#include <cstdint>

#include "client/toolkit/CustomWin.h"
#include "platform/types.h"

// The description of a list box: a zeroed heap record (new) that
// CreateListBox copies and deletes.
struct ListBoxDesc {
    DWORD id;             // key of FindListBox
    BYTE kind;            // 2: no pointer highlight, the window gets (2,7) on a release over it
    BYTE type;            // 0 text lines, 1 text lines without the bar, 2 owner-drawn
    BYTE font;
    BYTE extra;           // carried, not read
    std::int32_t x, y;    // relative to the window
    WORD fixedHeight;     // used only when height is 0
    WORD lineHeight;
    WORD width, height;   // the scroll bar lies inside the width at the right edge
    WORD extra2;          // carried, not read
    WORD maxItems;        // 0 no limit
    char* names;          // packed NUL-terminated texts (SortNameList), added at creation; heap (malloc)
    WORD nameCount;
    DWORD namesSize;
};

// One line: a heap text (malloc) owned by a text box, or the caller's key.
struct ListBoxItem {
    ListBoxItem* next;
    ListBoxItem* prev;  // the head's prev is the last item
    DWORD_PTR data;
    BLOCK* image;       // the rendered line, null when it must be drawn again
};

struct ListBox {
    ListBox* next;
    ListBox* prev;
    ListBoxDesc desc;   // x, y in screen coordinates
    WindowRec* window;
    DWORD itemCount;
    ListBoxItem* items;
    BLOCK* image;       // width x height, magenta key
    WORD visibleLines;  // height / line height + 1
    ListBoxItem* firstVisible;
    WinControl up;      // type 1
    WinControl down;    // type 2
    WinControl thumb;   // type 5; its y is the scroll position
};

// Creation and destruction.
ListBox* CreateListBox(WindowRec* win, ListBoxDesc* desc);
ListBox* CreateListBoxInWin(ListBoxDesc* desc, DWORD winId);
void DestroyListBox(ListBox* lb);
void ListBoxSetPart(ListBox* lb, int partType, BLOCK* image, BYTE hidden);
WinControl* ListBoxGetPart(ListBox* lb, int partType);

// Items.
ListBoxItem* ListBoxAddItem(ListBox* lb, DWORD_PTR data, BYTE redraw);
void ListBoxRemoveItem(ListBox* lb, ListBoxItem* item, BYTE redraw);
void ListBoxFreeItem(ListBox* lb, ListBoxItem* item);
void ListBoxClear(ListBox* lb, BYTE redraw);
ListBoxItem* ListBoxFindItem(ListBox* lb, DWORD_PTR data);
ListBoxItem* ListBoxFindText(ListBox* lb, const char* text);
// The n-th item from 1, dropping the images of the items before it; null past the end.
ListBoxItem* ListBoxItemAt(ListBox* lb, int n);
void ListBoxInvalidateItem(ListBoxItem* item);
void ListBoxInvalidateAll(ListBox* lb);
void ListBoxInvalidateVisible(ListBox* lb);

// Scrolling and the scroll bar.
void ListBoxScrollDown(ListBox* lb, int n);
void ListBoxScrollUp(ListBox* lb, int n);
bool ListBoxAtEnd(ListBox* lb);
void ListBoxShowEnd(ListBox* lb);
void ListBoxLayoutThumb(ListBox* lb);
void ListBoxSyncThumb(ListBox* lb, BYTE layout, BYTE keep);
bool ListBoxThumbAtBottom(ListBox* lb);
// The last item in view.
ListBoxItem* ListBoxLastVisible(ListBox* lb);

// Rendering.
void RenderListBox(ListBox* lb, BYTE layout);

// Hit tests on the pointer of the mouse procedure.
ListBox* ListBoxUnderMouse(WindowRec* win);
WinControl* ListBoxPartUnderMouse(ListBox* lb);
ListBoxHitRecord* ListBoxItemUnderMouse(ListBox* lb);

// Text lists and sorting.
void WinListPrintf(DWORD winId, const char* format, ...) __attribute__((format(printf, 2, 3)));
void BeginNameList(int n);
void AddToNameList(const char* text, DWORD_PTR tag);
void SortNameList(ListBoxDesc* desc, BYTE sort);
void CollectFileNames(const char* pattern);
void ListBoxFillFromNameList(ListBox* lb);
void ListBoxSort(ListBox* lb);
// A pair of the caller's value and its sort text.
struct ValueTextPair {
    DWORD_PTR value;
    const char* text;
};
// The values ordered by text ignoring case (new[], the caller deletes it); deletes the pairs (new[]).
DWORD_PTR* SortPairsByText(ValueTextPair* pairs, int n);
void ListBoxAssignSortedData(ListBox* lb, ValueTextPair* pairs, int n);

// The mouse wheel (signed wheel delta).
void WheelScrollUp(int delta);
void WheelScrollDown(int delta);

// Windows made of one list and small helpers nothing calls.
WindowRec* CreateListWin(DWORD id, int width, int height, int x, int y, BYTE kind, BYTE font, WinEventFn callback);
void RemoveListBox(WindowRec* win, ListBox* lb);
void DestroyAllListBoxes(WindowRec* win);
ListBox* FindListBox(WindowRec* win, DWORD id);
