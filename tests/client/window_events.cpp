/*
 * Records the events the toolkit sends to test windows and builds the windows, list boxes and
 * controls that tests need. OpenWindow installs RecordEvent as the callback, which appends to the
 * shared Events vector; Seen, Count and Last query that vector afterwards. WindowSetTest clears
 * the record before and after a test, so nothing carries over. LineAt and ControlAt turn a list
 * line or a control into a screen point for the mouse.
 */
#include "window_events.h"

#include <algorithm>

#include "Orvane/Video.h"
#include "client/toolkit/GameInput.h"
#include "ZRN2Library/ZRN2.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/WinBitmaps.h"

std::vector<SeenEvent> Events;
bool CloseOnClick = false;

void ClearEvents() {
    Events.clear();
    CloseOnClick = false;
}

bool Seen(DWORD window, BYTE cls, BYTE type) { return Count(window, cls, type) > 0; }

int Count(DWORD window, BYTE cls, BYTE type) {
    return static_cast<int>(std::count_if(Events.begin(), Events.end(), [&](const SeenEvent& e) {
        return e.window == window && e.cls == cls && e.type == type;
    }));
}

// Searches from the newest event back. The pointer goes into Events, so a further recorded event
// or ClearEvents can leave it dangling.
const SeenEvent* Last(DWORD window, BYTE cls, BYTE type) {
    for (auto e = Events.rbegin(); e != Events.rend(); ++e)
        if (e->window == window && e->cls == cls && e->type == type) return &*e;
    return nullptr;
}

BYTE RecordEvent(WindowRec* win, WinControl* control, ListBox*, ListBoxItem* item, BYTE cls, BYTE type,
                 std::int32_t x, std::int32_t y) {
    // Stored before CloseWin below, which may free win and call this function again with the close
    // event; the click therefore stands first in the record.
    Events.push_back({win->desc.id, cls, type, control ? control->type : -1, item, x, y});
    if (cls == 3 && type == 7) {
        if (CloseOnClick) CloseWin(win);
        return 1;
    }
    return 0;
}

WindowRec* OpenWindow(DWORD id, int x, int y, int w, int h, BYTE layer, WinControlTable* controls) {
    WindowDesc* desc = NewWindowDesc(id, x, y, w, h, RecordEvent);
    desc->layer = layer;
    return CreateWin(desc, controls);
}

ListBox* AddListBox(WindowRec* win, BYTE kind, BYTE type, int x, int y, WORD lineHeight, WORD width, WORD height,
                    WORD maxItems) {
    auto* desc = new ListBoxDesc{};
    desc->kind = kind;
    desc->type = type;
    desc->font = 1;
    desc->x = x;
    desc->y = y;
    desc->lineHeight = lineHeight;
    desc->width = width;
    desc->height = height;
    desc->maxItems = maxItems;
    return CreateListBox(win, desc);
}

WinControlTable* Controls(std::initializer_list<WinControl> controls) {
    // The count has to fit a BYTE, so a table holds at most 255 controls.
    WinControlTable* table = NewWinControlTable(static_cast<BYTE>(controls.size()));
    std::copy(controls.begin(), controls.end(), table->controls);
    return table;
}

WinControl Button(BYTE type, int x, int y, int w, int h) {
    WinControl c{};
    c.type = type;
    c.x = x;
    c.y = y;
    c.width = static_cast<WORD>(w);
    c.height = static_cast<WORD>(h);
    return c;
}

WinControl TextButton(BYTE type, const char* text, BYTE layout, int x, int y) {
    WinControl c = Button(type, x, y, 0, 0);
    c.layout = layout;
    c.text = CopyString(text);
    return c;
}

WinControl Bitmap(BYTE type, int x, int y) {
    // Without a loaded image the control gets size 0 by 0 instead of a null access.
    BLOCK* image = ControlImageTable[13][0];
    WinControl c = Button(type, x, y, image ? image->width : 0, image ? image->height : 0);
    c.image = image;
    return c;
}

ScreenPoint LineAt(const ListBox* listBox, int visibleIndex) {
    if (!listBox) return {-1, -1};
    const int width = listBox->desc.width - (listBox->up.hidden ? 0 : listBox->up.width);
    // With a line height of 16, index 2 gives desc.y + 32 + 8, the middle of the third shown line.
    return {listBox->desc.x + width / 2, listBox->desc.y + visibleIndex * listBox->desc.lineHeight + listBox->desc.lineHeight / 2};
}

ScreenPoint ControlAt(const WindowRec* win, BYTE type) {
    // A null window skips the loop and gives (-1, -1).
    for (int i = 0; win && i < win->controlCount; ++i) {
        const WinControl& c = win->controls[i];
        if (c.type == type) return {c.x + c.width / 2, c.y + c.height / 2};
    }
    return {-1, -1};
}

void WindowSetTest::SetUp() {
    ToolkitTest::SetUp();
    WriteSampleArt();
    InitializeFonts();
    LoadWinBitmaps();
    RegisterProc(MouseProc);
    ClearEvents();
}

void WindowSetTest::TearDown() {
    ClearEvents();
    ToolkitTest::TearDown();
}
