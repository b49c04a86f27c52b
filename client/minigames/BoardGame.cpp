#include "client/minigames/BoardGame.h"

#include "client/kernel/Brenmoor.h"

// The screen's end flag and the console's join-or-host commands; the board
// game itself is in BoardGame/.

BYTE EndADFlag = 0;
void JoinOrHostAjedrez(const char*) {}
void JoinOrHostDamas(const char*) {}

DWORD ADOpponentId = 0xFFFFFFFFu;
BYTE PendingJoin = 0;
char GameRequestName[64] = "";
BYTE GameInvitationPending = 0;
BYTE ADQuit = 0;
BYTE MiniGameKind = 0;
BYTE MiniGameRightHeld = 0;
