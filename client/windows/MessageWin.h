#pragma once
// Small framed windows with a title, a formatted text and one or two buttons:
// the caption window, the yes/no question, the message, the camp countdown,
// the pending mini-game request and the two notices. Texts are formatted into
// 1024 bytes (longer texts are cut); a missing title, format or button text
// makes the opener do nothing. Their buttons reach GameWinEvent.

#include "platform/types.h"

struct WinControlTable;
struct WindowRec;

// A normal window of that id in the caption layout with the caller's controls;
// its first control is stretched to the window's width.
void OpenCaptionWin(DWORD id, const char* title, WinControlTable* controls, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// A modal question with a drag bar and two buttons: style 0 texts 95/96 as
// controls 7/8, style 1 texts 97/98 as controls 9/10, others "[NOTEXT]" as 9/10.
WindowRec* OpenQuestionWin(DWORD id, const char* title, DWORD style, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// A modal message (id 0) with a drag bar and one button (control 7).
WindowRec* OpenMessageWin(const char* title, const char* buttonText, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Closes every message window.
void CloseMessageWins();
// The camp countdown (modal window 45, one button as control 10), then camping
// starts; nothing while window 45 is open.
void OpenCampWin(const char* title, const char* buttonText, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Window 21 while a mini-game join request waits for its answer.
void OpenGameRequestWin();
// Withdraws a pending mini-game request and closes the invitation windows 21 to 28.
void CloseGameInvitations();
// Replaces the notice window (58): text 690 as its title, one button (text 111, control 7).
void OpenNoticeWin(const char* text);
// The confirmation notice (59): title 1047, buttons 1044 (control 7) and 1045 (control 8).
void OpenConfirmNoticeWin(const char* text);

// -- One game: cleared by CloseGameInvitations --
// Set while the client asked to join a table and has no answer yet.
extern BYTE MiniGameJoinPending;
// The pending request's name (the title of window 21).
extern char MiniGameTitle[64];
// The mini-game being played: 1 chess, 2 checkers, 3 Mus, 4 Poker (0 none).
enum MiniGameKinds : BYTE {
    kMiniGameNone = 0,
    kMiniGameChess = 1,
    kMiniGameCheckers = 2,
    kMiniGameMus = 3,
    kMiniGamePoker = 4,
};
extern BYTE MiniGameKind;
