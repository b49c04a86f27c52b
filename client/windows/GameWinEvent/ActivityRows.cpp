// The shared handler's rows of the activity windows (the mini-game join
// requests, the clan question, the hot zone), the book, and the list boxes
// of the character choice, the multichat and the player list.

#include "client/windows/ObjectWinState.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/GameActions.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HotZoneWin.h"
#include "client/windows/ListWindows.h"
#include "client/windows/WindowsHooks.h"

namespace {

// Answers the events of the activity windows, the book and several list boxes, through rows that
// the shared handler searches. Mini-game buttons go on to hooks in WindowsGame, and a missing hook
// still counts as handled. The hot zone's actions share the window's userData: joining needs it,
// and destruction frees the lines only when it is set. The request window's button 10 cancels a
// board game if an opponent is set, otherwise a card game if a host is set.
BYTE WithdrawGameRequest(const GameWinEventArgs& e) {
    if (e.ControlId() != 10) return 1;
    if (WindowsGame.boardOpponentSet && WindowsGame.boardOpponentSet()) {
        if (WindowsGame.cancelBoardJoin) WindowsGame.cancelBoardJoin();
    } else if (WindowsGame.cardHostSet && WindowsGame.cardHostSet()) {
        if (WindowsGame.cancelCardJoin) WindowsGame.cancelCardJoin();
    }
    return 1;
}

BYTE BoardJoinButton(const GameWinEventArgs& e) {
    if (WindowsGame.boardJoinButton) WindowsGame.boardJoinButton(e.ControlId());
    return 1;
}

// Three windows share this action, so the window id goes along with the button; the board game has
// one window and passes only the button.
BYTE MusJoinButton(const GameWinEventArgs& e) {
    if (WindowsGame.musJoinButton) WindowsGame.musJoinButton(e.WindowId(), e.ControlId());
    return 1;
}

BYTE PokerJoinButton(const GameWinEventArgs& e) {
    if (WindowsGame.pokerJoinButton) WindowsGame.pokerJoinButton(e.WindowId(), e.ControlId());
    return 1;
}

BYTE ClanQuestionButton(const GameWinEventArgs& e) {
    // The control id itself is the action sent, so the ids of the question's buttons must stay in
    // step with what SendClanAction takes.
    SendClanAction(e.ControlId());
    return 1;
}

BYTE CloseHotZone(const GameWinEventArgs& e) {
    CloseWin(e.window);
    // Clears the held button, so the press that closed the window isn't taken as still down by
    // what lies beneath.
    MouseState.LeftDown = 0;
    return 1;
}

BYTE JoinHotZone(const GameWinEventArgs& e) {
    // Without userData the window stays open, yet the press counts as handled. The join comes
    // before the close because the window's destruction event frees its lines through
    // ForgetHotZone.
    if (e.window->desc.userData) {
        JoinChosenHotZone(e.window);
        CloseWin(e.window);
        MouseState.LeftDown = 0;
    }
    return 1;
}

BYTE ForgetHotZone(const GameWinEventArgs& e) {
    // A window without userData has no lines to free; the 0 lets the toolkit finish the
    // destruction.
    if (e.window->desc.userData) FreeHotZoneLines(e.window);
    return 0;
}

BYTE DrawHotZone(const GameWinEventArgs& e) {
    // The 1 returned means this drawing replaces the toolkit's own.
    DrawHotZoneWin(e.window);
    return 1;
}

// A click on the book's page closes it; handled, as the window is gone.
BYTE CloseBook(const GameWinEventArgs& e) {
    CloseWin(e.window);
    return 1;
}

// The list boxes' shade before their lines are drawn.
BYTE ShadeWholeWin(const GameWinEventArgs& e) {
    const WindowDesc& d = e.window->desc;
    DrawFrame(d.x, d.y, d.width, d.height, 0, 0, 0, 128, 3);
    return 1;
}

BYTE ShadeMultiChatList(const GameWinEventArgs& e) {
    // The user list gets no shade. For other lists the rectangle comes from the window's
    // listBoxes, not from e.listBox, hence the null test.
    if (e.listBox == MultiChatUserListBox || !e.window->listBoxes) return 0;
    const ListBoxDesc& d = e.window->listBoxes->desc;
    DrawFrame(d.x, d.y, d.width, d.height, 0, 0, 0, 64, 3);
    return 0;
}

BYTE ShadePlayerList(const GameWinEventArgs& e) {
    const WindowDesc& d = e.window->desc;
    // Left edge and width follow the window, but the top is fixed at 18: a height of 300 shades 18
    // to 328.
    DrawFrame(d.x, 18, d.width, d.height + 10, 0, 0, 0, 128, 3);
    return 1;
}

// A row matches a single window id, so each of the three Mus and three Poker windows has its own.
// Only buttons 0 and 15 of the hot zone are taken here; the book closes on a drawing class event
// of type 7, not on a control.
constexpr GameWinRow kActivityRows[] = {
    {kWinControl, 7, kGameRequestWin, kAnyControl, WithdrawGameRequest},
    {kWinControl, 7, kBoardJoinWin, kAnyControl, BoardJoinButton},
    {kWinControl, 7, kMusJoinFirstWin, kAnyControl, MusJoinButton},
    {kWinControl, 7, kMusJoinFirstWin + 1, kAnyControl, MusJoinButton},
    {kWinControl, 7, kMusJoinLastWin, kAnyControl, MusJoinButton},
    {kWinControl, 7, kPokerJoinFirstWin, kAnyControl, PokerJoinButton},
    {kWinControl, 7, kPokerJoinFirstWin + 1, kAnyControl, PokerJoinButton},
    {kWinControl, 7, kPokerJoinLastWin, kAnyControl, PokerJoinButton},
    {kWinControl, 7, kClanQuestionWin, kAnyControl, ClanQuestionButton},
    {kWinControl, 7, kHotZoneWin, 0, CloseHotZone},
    {kWinControl, 7, kHotZoneWin, 15, JoinHotZone},
    {kWinDestroyed, 0, kHotZoneWin, kAnyControl, ForgetHotZone},
    {kWinDrawn, 1, kHotZoneWin, kAnyControl, DrawHotZone},
    {kWinDrawn, 2, kHotZoneWin, kAnyControl, DrawHotZone},
    {kWinDrawn, 7, kBookWin, kAnyControl, CloseBook},
    {kWinListBox, 11, kCharChoiceFirstWin, kAnyControl, ShadeWholeWin},
    {kWinListBox, 11, kCharChoiceRoomWin, kAnyControl, ShadeWholeWin},
    {kWinListBox, 11, kCharChoiceThirdWin, kAnyControl, ShadeWholeWin},
    {kWinListBox, 11, kMultiChatWin, kAnyControl, ShadeMultiChatList},
    {kWinListBox, 11, kPlayerListWin, kAnyControl, ShadePlayerList},
};

}  // namespace

// The table has static storage, so the span stays valid after the call.
std::span<const GameWinRow> ActivityWinRows() { return kActivityRows; }
