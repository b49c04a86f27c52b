#pragma once
// The shared event callback of every game window. An event is matched against
// rows (event class, event type, window id, control id); the first row that
// matches runs, and its answer says whether the toolkit's default handler is
// skipped. The rows live with the windows they serve: each window module
// offers its rows as a span, and kGameWinRowSets in GameWinEvent.cpp lists the
// spans in the order they are searched. A game window added later brings a
// span of its own and one line in that list; nothing else changes.

#include <cstddef>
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

// The rows of the object windows (the panels, the trade, bank, shop, supply
// and loot lists, the bank's category choice) and of the skills list.
std::span<const GameWinRow> ObjectWinRows();
std::span<const GameWinRow> SkillWinRows();
// The rows of the activity windows, the book and the lists' shades.
std::span<const GameWinRow> ActivityWinRows();

// -- One game: the shared handler's state, overwritten as the windows are used --
// The object of the line under the pointer in the offer, trade, bank, shop
// and supply lists, whose description the modal object windows draw.
extern WORD HoveredObjectId;
// When the inventory panel's level-up frame began its blink (0 before the first).
extern DWORD LevelUpBlinkStart;

// The loot's offer as a chat line (at most size - 1 characters, never a
// console command): money as "$n, ", the objects' names, the last after "y".
void ComposeLootOffer(const ListBox* listBox, char* out, std::size_t size);

// Window 69 (modal): one line per object class the bank holds (not 6 and 7)
// and a last line for all classes.
void OpenBankSelectWin();

// The highest value a skill may reach at a level for a class (65535 no limit;
// 0 for a class or skill the class table does not hold).
WORD GetSkillCap(BYTE characterClass, BYTE skill, BYTE level);
// One free point on the line's skill, when one is left and the skill may
// grow; the line is drawn again in any case.
void SpendSkillPoint(ListBoxItem* item, ListBox* listBox);
// The skills list's line of a skill: its name, its value and bar.
void DrawStatBars(ListBox* listBox, ListBoxItem* item);

// Restores every surface of the game windows after the display lost them.
void RestoreWinSurfaces();
