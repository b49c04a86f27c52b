#pragma once
// Windows for the toolkit's tests: a recording callback and short makers of
// descriptions and control tables.

#include <initializer_list>
#include <vector>

#include "client/toolkit/CustomWin.h"
#include "toolkit_fixture.h"

// One event a window received.
struct SeenEvent {
    DWORD window;
    BYTE cls, type;
    int controlType;  // -1 without a control
    ListBoxItem* item;
    int x, y;
};
extern std::vector<SeenEvent> Events;
// When set, the recorder closes the window on a click event (3,7).
extern bool CloseOnClick;
void ClearEvents();
bool Seen(DWORD window, BYTE cls, BYTE type);
int Count(DWORD window, BYTE cls, BYTE type);
// The last event of a kind, or null.
const SeenEvent* Last(DWORD window, BYTE cls, BYTE type);

// Records every event; handles only the click events (3,7), so that the
// toolkit's default reactions run for the others.
BYTE RecordEvent(WindowRec* win, WinControl* control, ListBox* listBox, ListBoxItem* item, BYTE cls, BYTE type,
                 std::int32_t x, std::int32_t y);

// A window with the recorder as its callback.
WindowRec* OpenWindow(DWORD id, int x, int y, int w, int h, BYTE layer = 0, WinControlTable* controls = nullptr);
// A list box in a window (heap description as CreateListBox takes it).
ListBox* AddListBox(WindowRec* win, BYTE kind, BYTE type, int x, int y, WORD lineHeight, WORD width, WORD height,
                    WORD maxItems = 0);
// A heap control table as CreateWin takes it.
WinControlTable* Controls(std::initializer_list<WinControl> controls);
// A control of a type without image or text.
WinControl Button(BYTE type, int x, int y, int w, int h);
// A text control (its text copied to the heap).
WinControl TextButton(BYTE type, const char* text, BYTE layout, int x = 0, int y = 0);
// A bitmap control with the OK image of the window set.
WinControl Bitmap(BYTE type, int x, int y);

// Where a person points on the screen.
struct ScreenPoint {
    int x, y;
};
// The middle of a visible line of a list (0 the first shown), left of its scroll bar.
ScreenPoint LineAt(const ListBox* listBox, int visibleIndex);
// The middle of the first control of a window of a type; (-1, -1) without one.
ScreenPoint ControlAt(const WindowRec* win, BYTE type);

// A test with the sample folder's fonts and window set loaded, the mouse
// procedure registered and the event record cleared.
class WindowSetTest : public ToolkitTest {
protected:
    void SetUp() override;
    void TearDown() override;
};
