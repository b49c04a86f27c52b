#include "client/minigames/BoardGame.h"

#include "client/kernel/Brenmoor.h"

// The board game is not built yet.
void SendADChat(const char*) {}

BYTE EndADFlag = 0;
void JoinOrHostAjedrez(const char*) {}
void JoinOrHostDamas(const char*) {}

// The chess and checkers screen is not built yet.
int InitAD() { return 1; }
int FrameAD() { return UnbuiltScreenFrame("AJEDREZ/DAMAS"); }
int EndAD() { return 1; }

DWORD BoardGameProc(HWND, UINT, WPARAM, DWORD_PTR, DWORD) { return 1; }

DWORD ADOpponentId = 0xFFFFFFFFu;
BYTE PendingJoin = 0;
char GameRequestName[64] = "";

void SendADDenyJoin() {}
void SendADQuit() {}

BYTE GameInvitationPending = 0;
void FreeWorldAD() {}

#include "client/kernel/Brenmoor.h"

void QuitAD() {
    EndADFlag = 1;
    game_status = BRENMOOR;
}

bool BoardGameOpponentSet() { return false; }
void CancelJoinAD() {}
void UpdateInputAD() {}
bool IsJoinPendingAD() { return false; }
void OnJoinDialogButtonAD(int) {}

BYTE ADQuit = 0;
BYTE MiniGameKind = 0;
void RequestNewGameAD() {}
void RequestUndoAD() {}
void RequestRedoAD() {}
void TurnBoardAD() {}
void SaveGameAD(const char*) {}
void LoadGameAD(const char*) {}
bool ReadSlotDescriptionAD(const char*, char* out, unsigned size) {
    if (out && size) out[0] = 0;
    return false;
}
BYTE MiniGameRightHeld = 0;
