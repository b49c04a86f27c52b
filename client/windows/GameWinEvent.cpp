// The shared event callback of the game windows, dispatched by rows.

#include "client/windows/GameWinEvent.h"

#include <array>

#include "Orvane/Video.h"
#include "client/toolkit/GameFonts.h"
#include "client/world/StateLoop.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetwork.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "client/windows/MessageWin.h"
#include "client/windows/TextWindows.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HotZoneWin.h"
#include "client/windows/WindowsHooks.h"

// Turns each toolkit event of a game window into a table lookup. GameWinEvent packs its arguments
// into a GameWinEventArgs, FindGameWinRow walks the row sets in their fixed order, and the first
// matching row's action gives the answer; 0 leaves the event to the toolkit. The actions here draw
// shades, clear global pointers to destroyed windows and pass button presses on to hooks, each
// tested for null first. Order matters within a set and between sets, since an early wildcard row
// hides later ones. RestoreWinSurfaces stands apart and reloads surfaces.
DWORD GameWinEventArgs::WindowId() const { return window ? window->desc.id : 0; }

// The -1 equals kAnyControl, so an event without a control matches only wildcard rows; a row for
// control 0 needs a real control of type 0.
int GameWinEventArgs::ControlId() const { return control ? control->type : -1; }

namespace {

// ---- Drawing of windows (class 2, types 1 and 2) ----------------------------------------------

// The chat's translucent backing (then handled) and, in every case, the game clock.
BYTE DrawChatWin(const GameWinEventArgs& e) {
    // Trans2D is also the answer: with it the backing replaces the toolkit's drawing, without it
    // the 0 lets the toolkit draw the window.
    const BYTE framed = Trans2D;
    // The backing starts 3 lines lower and is 3 shorter, so its bottom edge stays on the window's:
    // y 380 and height 100 give 383 to 480.
    if (framed) DrawFrame(0, e.window->desc.y + 3, 640, e.window->desc.height - 3, 0, 0, 0, 160, 3);
    DrawGameClock(60, e.window->desc.y - 6);
    return framed;
}

// A light shade over the text windows and notices; the frame is the toolkit's.
BYTE ShadeWin(const GameWinEventArgs& e) {
    const WindowDesc& d = e.window->desc;
    DrawFrame(d.x, d.y, d.width, d.height, 0, 0, 0, 32, 3);
    return 0;
}

BYTE BlackenWin(const GameWinEventArgs& e) {
    const WindowDesc& d = e.window->desc;
    // BackBlock can be null, and then nothing is filled. The 0 returned lets the toolkit draw over
    // the black.
    if (BackBlock) FillRect(BackBlock->surface, d.x, d.y, d.width, d.height, Rgb16(0, 0, 0));
    return 0;
}

BYTE DrawServerChoiceWin(const GameWinEventArgs&) {
    // Box and text use fixed screen positions, not the window's description, so moving the window
    // means changing both lines.
    DrawFrame(425, 225, 193, 52, 0, 0, 0, 64, 3);
    PrintWrappedText(25, BackBlock, 432, 235, GetText(1039), 181, 0, Rgb16(200, 200, 0));
    return 0;
}

// ---- Destruction (class 1) --------------------------------------------------------------------

BYTE ForgetConsole(const GameWinEventArgs&) {
    // The list box goes away with its window, so the global pointer is cleared before other code
    // can use it. The 0 lets the toolkit carry on with the destruction.
    ConsoleListBox = nullptr;
    return 0;
}

BYTE ForgetChatWin(const GameWinEventArgs&) {
    ChatWin = nullptr;
    return 0;
}

// ---- Buttons (class 3, type 7) -----------------------------------------------------------------

BYTE ConfirmDeleteCharacter(const GameWinEventArgs&) {
    // The press counts as handled even when no hook is set.
    if (WindowsGame.answerDeleteQuestion) WindowsGame.answerDeleteQuestion(true);
    return 1;
}

// Answers for every button of the question but 7, because its wildcard row stands after the row of
// button 7.
BYTE KeepCharacter(const GameWinEventArgs&) {
    if (WindowsGame.answerDeleteQuestion) WindowsGame.answerDeleteQuestion(false);
    return 1;
}

// The multichat window's close image.
BYTE LeaveMultiChat(const GameWinEventArgs&) {
    CloseMultiChat();
    return 1;
}

BYTE StopCamping(const GameWinEventArgs&) {
    CancelCamping();
    return 0;
}

// Declining the licence ends the game, as the licence's text says: the
// menu's leave flag, the decline flag, and the quit the window's close gives.
BYTE DeclineLicence(const GameWinEventArgs&) {
    if (WindowsGame.endMenu) WindowsGame.endMenu();
    // Set before quitGame runs, so the quit code can already see that the licence was declined. It
    // is set even when the hooks are missing.
    LicenceDeclined = 1;
    if (StateLoop.quitGame) StateLoop.quitGame();
    return 0;
}

BYTE ForcedLoginConfirmed(const GameWinEventArgs&) {
    if (WindowsGame.applyForcedLogin) WindowsGame.applyForcedLogin();
    return 0;
}

// The first match wins, so a row for one control must stand before the wildcard row of the same
// window: with the two kDeleteCharWin rows swapped, button 7 would keep the character. A row holds
// one type, so windows drawn by types 1 and 2 need two rows.
constexpr GameWinRow kSharedRows[] = {
    {kWinDestroyed, 0, kConsoleWin, kAnyControl, ForgetConsole},
    {kWinDestroyed, 0, kChatWin, kAnyControl, ForgetChatWin},
    {kWinDrawn, 1, kChatWin, kAnyControl, DrawChatWin},
    {kWinDrawn, 2, kChatWin, kAnyControl, DrawChatWin},
    {kWinDrawn, 1, kNewsWin, kAnyControl, ShadeWin},
    {kWinDrawn, 2, kNewsWin, kAnyControl, ShadeWin},
    {kWinDrawn, 1, kLicenceWin, kAnyControl, BlackenWin},
    {kWinDrawn, 2, kLicenceWin, kAnyControl, BlackenWin},
    {kWinDrawn, 1, kTextFileWin, kAnyControl, ShadeWin},
    {kWinDrawn, 2, kTextFileWin, kAnyControl, ShadeWin},
    {kWinDrawn, 1, kServerTextWin, kAnyControl, ShadeWin},
    {kWinDrawn, 2, kServerTextWin, kAnyControl, ShadeWin},
    {kWinDrawn, 1, kNoticeWin, kAnyControl, ShadeWin},
    {kWinDrawn, 2, kNoticeWin, kAnyControl, ShadeWin},
    {kWinDrawn, 1, kConfirmNoticeWin, kAnyControl, ShadeWin},
    {kWinDrawn, 2, kConfirmNoticeWin, kAnyControl, ShadeWin},
    {kWinDrawn, 1, kServerChoiceWin, kAnyControl, DrawServerChoiceWin},
    {kWinDrawn, 2, kServerChoiceWin, kAnyControl, DrawServerChoiceWin},
    {kWinControl, 7, kMultiChatWin, 0, LeaveMultiChat},
    {kWinControl, 7, kDeleteCharWin, 7, ConfirmDeleteCharacter},
    {kWinControl, 7, kDeleteCharWin, kAnyControl, KeepCharacter},
    {kWinControl, 7, kLicenceWin, 8, DeclineLicence},
    {kWinControl, 7, kCampWin, 10, StopCamping},
    {kWinControl, 7, kConfirmNoticeWin, 7, ForcedLoginConfirmed},
};

// The row sets, searched in this order. A game window module adds its span here.
// The upper modules' sets come through their hooks (none without one).
std::span<const GameWinRow> ServerChoiceRows() {
    // The hook is asked on every search, so one set later takes effect at once; an empty span is
    // simply passed over.
    return WindowsGame.serverChoiceRows ? WindowsGame.serverChoiceRows() : std::span<const GameWinRow>{};
}
std::span<const GameWinRow> AgendaRows() {
    return WindowsGame.agendaRows ? WindowsGame.agendaRows() : std::span<const GameWinRow>{};
}
std::span<const GameWinRow> ClanRows() {
    return WindowsGame.clanRows ? WindowsGame.clanRows() : std::span<const GameWinRow>{};
}

// The entries are functions, called only during a search, so no span is read before its module is
// ready. The size must equal the number of entries: a larger one would leave null functions that
// FindGameWinRow would call.
const std::array<std::span<const GameWinRow> (*)(), 11> kGameWinRowSets = {
    SharedGameWinRows, ServerChoiceRows, PlayerListWinRows, LootWinRows,
    AmountWinRows,     ObjectWinRows,    SkillWinRows,      ActivityWinRows,
    AgendaRows,        HotZoneWinRows,
    ClanRows};  // the clan windows' lists

// The class has no wildcard and must be equal. The window wildcard is tested before the cast,
// which would turn -1 into a large unsigned id.
bool Matches(const GameWinRow& row, const GameWinEventArgs& e) {
    return row.cls == e.cls && (row.type == kAnyType || row.type == e.type) &&
           (row.windowId == kAnyWin || static_cast<DWORD>(row.windowId) == e.WindowId()) &&
           (row.control == kAnyControl || row.control == e.ControlId());
}

}  // namespace

std::span<const GameWinRow> SharedGameWinRows() { return kSharedRows; }

const GameWinRow* FindGameWinRow(const GameWinEventArgs& event) {
    // Events without a window never reach an action, which is why the actions read e.window
    // without testing it.
    if (!event.window) return nullptr;
    for (auto rows : kGameWinRowSets)
        for (const GameWinRow& row : rows())
            if (Matches(row, event)) return &row;
    return nullptr;
}

BYTE GameWinEvent(WindowRec* window, WinControl* control, ListBox* listBox, ListBoxItem* item, BYTE cls, BYTE type,
                  std::int32_t x, std::int32_t y) {
    // The values fill the struct by position, so they must follow the order of its fields.
    const GameWinEventArgs event{window, control, listBox, item, cls, type, x, y};
    const GameWinRow* row = FindGameWinRow(event);
    // No row, or a row without an action, gives 0 and so the toolkit's default.
    return row && row->action ? row->action(event) : 0;
}

void RestoreWinSurfaces() {
    RestoreWinBitmaps();
    for (int i = 0; i < ZWinCount; ++i) {
        WindowRec* win = ZWinList[i];
        // The list can hold null entries below ZWinCount; backgrounds and control images are
        // optional too.
        if (!win) continue;
        if (win->desc.background) win->desc.background->Restore();
        for (int c = 0; c < win->controlCount; ++c)
            if (win->controls[c].image) win->controls[c].image->Restore();
    }
}
