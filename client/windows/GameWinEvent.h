#pragma once
// The shared event callback of every game window. An event is matched against
// rows (event class, event type, window id, control id); the first row that
// matches runs, and its answer says whether the toolkit's default handler is
// skipped. The rows live with the windows they serve: each window module
// offers its rows as a span, and kGameWinRowSets in GameWinEvent.cpp lists the
// spans in the order they are searched. A game window added later brings a
// span of its own and one line in that list; nothing else changes.

#include <cstdint>
#include <span>

#include "platform/types.h"

struct ListBox;
struct ListBoxItem;
struct WinControl;
struct WindowRec;

// One event as the toolkit hands it over.
struct GameWinEventArgs {
    WindowRec* window;
    WinControl* control;
    ListBox* listBox;
    ListBoxItem* item;
    BYTE cls, type;
    std::int32_t x, y;
    DWORD WindowId() const;
    int ControlId() const;  // the control's id byte, -1 without a control
};

// Event classes of the toolkit.
enum GameWinEventClass : BYTE { kWinDestroyed = 1, kWinDrawn = 2, kWinControl = 3, kWinListBox = 4, kWinListItem = 5 };

// Matches any value in a row.
constexpr int kAnyWin = -1;
constexpr int kAnyControl = -1;
constexpr int kAnyType = -1;

// A row of the handler. The action answers non-zero when the event is handled.
struct GameWinRow {
    BYTE cls;
    int type;       // an event type, or kAnyType
    int windowId;   // a game window id, or kAnyWin
    int control;    // a control id, or kAnyControl
    BYTE (*action)(const GameWinEventArgs& event);
};

// The callback of every game window.
BYTE GameWinEvent(WindowRec* window, WinControl* control, ListBox* listBox, ListBoxItem* item, BYTE cls, BYTE type,
                  std::int32_t x, std::int32_t y);
// The row that an event runs, or null when none matches.
const GameWinRow* FindGameWinRow(const GameWinEventArgs& event);

// The rows of this module: the windows' own drawing and the message windows' buttons.
std::span<const GameWinRow> SharedGameWinRows();

// Restores every surface of the game windows after the display lost them.
void RestoreWinSurfaces();
