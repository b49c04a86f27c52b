#pragma once
// Chess and checkers: one 3D board mirrored to one opponent through the
// server, with a history for undo and redo and saved games (the module's
// parts are in BoardGame/, its state in BoardGame/BoardGameState.h).

#include "client/windows/MessageWin.h"  // MiniGameJoinPending, MiniGameTitle, MiniGameKind
#include "platform/types.h"

// A chat line to the board-game opponent (AD_CHAT), the text as it is.
void SendADChat(const char* text);

// Joins the named player's chess or checkers table, or hosts one (no name).
void JoinOrHostAjedrez(const char* hostName);
void JoinOrHostDamas(const char* hostName);

// -- One screen (AJEDREZ/DAMAS): cleared by the kernel before the loop --
// The chess and checkers screen ends when set.
extern BYTE EndADFlag;
// The board game's screen: the scene built, a frame (1 to stay, 0 once the
// player leaves), the scene freed and the room server told.
int InitAD();
int FrameAD();
int EndAD();

// The board games' message procedure: the host and join events (5005, 5006,
// 5009), the join request (6000) and the peer messages 6001..6016, each
// checked for its size, its sender and the game's state before it is used.
DWORD ADGameProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);

// -- One game: cleared by CloseGameInvitations --
// The board-game opponent of a pending or running game (the host, on a
// joiner), -1 none.
extern DWORD OponenteAD;
// AD_DENY_JOIN to the opponent (a join request withdrawn).
void SendADDenyJoin();
// AD_QUIT to the opponent and, on a host, to the player asking to join.
void SendADQuit();
// -- One game: reset by ResetMainGameState --
// Set while a game invitation waits for the player's answer.
extern BYTE GameInvitationPending;

// The board world's materials and images back after lost surfaces (the
// kernel's surface restore calls it).
void RestoreWorldAD();

// Leaves the board game (the link was lost): the opponent is told, or a
// pending join request is dropped.
void QuitAD();

// ---- The join requests of the game windows ----
// True while a board-game opponent is set (the player's own request waits).
bool BoardGameOpponentSet();
// The player's own join request withdrawn.
void CancelJoinAD();
// The board game's input step while the pointer drives it (mode 4).
void UpdateInputAD();
// True while a join request of the board games waits for its answer.
bool IsJoinPendingAD();
// A button of the host's question whether a player may join (window 22).
void OnJoinDialogButtonAD(int control);
// The room server asked to open a chess (150, code 2) or checkers (code 3) table.
void OpenHostAjedrez();
void OpenHostDamas();

// ---- The board-game bar of the HUD ----
// -- One game of the board: cleared when the board game starts --
// Set to leave the board game (its frame then ends).
extern BYTE ADQuit;
// A new game asked of the opponent.
void RequestNewGameAD();
// The last move undone, or the undone move made again, with the opponent's consent.
void RequestUndoAD();
void RequestRedoAD();
// The colour button: unless a piece moves or a move awaits its answer, the
// history starts again, the board turns and the opponent is told.
void TurnBoardAD();
// The game saved into or loaded from a slot file (SaveBoardGameAD tells
// whether the save was written).
void SaveGameAD(const char* file);
void LoadGameAD(const char* file);
// ---- The save and load panel ----
// The description in a saved game's header (any of the four games), cut to
// size bytes with its NUL; false without a file or a header that reads.
bool ReadSlotDescriptionAD(const char* path, char* out, unsigned size);
// -- One screen (the mini-games): the mouse buttons' latches. The right button's
// hold follows it while the panels run; the rest is the card table's, once a
// table frame (HandleMouseMus). --
struct MiniGameMouseState {
    BYTE leftHeld = 0, leftPressed = 0, leftReleased = 0;
    BYTE rightHeld = 0, rightPressed = 0, rightReleased = 0;
};
extern MiniGameMouseState MiniGameMouse;
