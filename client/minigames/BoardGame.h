#pragma once
// Chess and checkers. Until they are built this module holds the chat sender.

#include "platform/types.h"

// A chat line to the board-game opponent.
// Seam (owner: BoardGame): does nothing.
void SendADChat(const char* text);

// Joins the named player's chess or checkers table, or hosts one (no name).
// Seam (owner: BoardGame): does nothing.
void JoinOrHostAjedrez(const char* hostName);
// Seam (owner: BoardGame): does nothing.
void JoinOrHostDamas(const char* hostName);

// -- One screen (AJEDREZ/DAMAS): cleared by the kernel before the loop --
// The chess and checkers screen ends when set.
extern BYTE EndADFlag;
// Seam (owner: BoardGame): returns 1.
int InitAD();
// Seam (owner: BoardGame): logs once and goes back to the main menu.
int FrameAD();
// Seam (owner: BoardGame): returns 1.
int EndAD();

// The board games' message procedure.
// Seam (owner: BoardGame): passes every message on.
DWORD BoardGameProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);

// -- One game: cleared by CloseGameInvitations --
// The board-game opponent of a pending or running game, -1 none.
extern DWORD ADOpponentId;
// Set while the client asked to join a table and has no answer yet.
extern BYTE PendingJoin;
// The pending request's name (the title of window 21).
extern char GameRequestName[64];
// Board-game messages to the opponent.
// Seam (owner: BoardGame): does nothing.
void SendADDenyJoin();
// Seam (owner: BoardGame): does nothing.
void SendADQuit();
// -- One game: reset by ResetMainGameState --
// Set while a game invitation waits for the player's answer.
extern BYTE GameInvitationPending;

// Releases the board scene's extra resources (after lost surfaces).
// Seam (owner: BoardGame): does nothing.
void FreeWorldAD();

// Leaves the board game (the link was lost).
// Seam (owner: BoardGame): ends the screen and goes back to the world.
void QuitAD();

// ---- The join requests of the game windows ----
// True while a board-game opponent is set (the player's own request waits).
// Seam (owner: BoardGame): returns false.
bool BoardGameOpponentSet();
// The player's own join request withdrawn.
// Seam (owner: BoardGame): does nothing.
void CancelJoinAD();
// The board game's input step while the pointer drives it (mode 4).
// Seam (owner: BoardGame): does nothing.
void UpdateInputAD();
// True while a join request of the board games waits for its answer.
// Seam (owner: BoardGame): returns false.
bool IsJoinPendingAD();
// A button of the host's question whether a player may join (window 22).
// Seam (owner: BoardGame): does nothing.
void OnJoinDialogButtonAD(int control);

// ---- The board-game bar of the HUD ----
// -- One game of the board: cleared when the board game starts --
// Set to leave the board game (its frame then ends).
extern BYTE ADQuit;
// The mini-game being played: 1 chess, 2 checkers, 3 Mus, 4 Poker (0 none).
extern BYTE MiniGameKind;
// A new game asked of the opponent.
// Seam (owner: BoardGame): does nothing.
void RequestNewGameAD();
// The last move undone, or the undone move made again, with the opponent's consent.
// Seam (owner: BoardGame): does nothing.
void RequestUndoAD();
// Seam (owner: BoardGame): does nothing.
void RequestRedoAD();
// The colour button: unless a piece moves or a move awaits its answer, the
// history starts again, the board turns and the opponent is told.
// Seam (owner: BoardGame): does nothing.
void TurnBoardAD();
// The game saved into or loaded from a slot file.
// Seam (owner: BoardGame): does nothing.
void SaveGameAD(const char* file);
// Seam (owner: BoardGame): does nothing.
void LoadGameAD(const char* file);
// ---- The save and load panel ----
// The description in a saved game's header, cut to size bytes with its NUL;
// false without a file or a description.
// Seam (owner: BoardGame): returns false.
bool ReadSlotDescriptionAD(const char* path, char* out, unsigned size);
// -- One screen (the mini-games): follows the right button while the panels run --
extern BYTE MiniGameRightHeld;
