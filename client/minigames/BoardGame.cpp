#include "client/minigames/BoardGame.h"

#include <cstdio>
#include <strings.h>

#include "Orvane/AppFrame.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "client/minigames/CardTable.h"
#include "client/minigames/MiniGames.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkInterface.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/windows/ChatWindow.h"

// The screen's end flag and the console's join-or-host commands; the board
// game itself is in BoardGame/.

BYTE EndADFlag = 0;

namespace {

// The join goes to the board game's procedure through the window's queue.
void RequestJoinBoard(DWORD host, WORD table) {
    MiniGameHostNumber = table;
    PostMessageA(MainWindow, WM_AD_REQUEST_JOIN, host, 0);
}

}  // namespace

void JoinOrHostAjedrez(const char* hostName) { JoinOrHostMiniGame(hostName, 35, OpenHostAjedrez, RequestJoinBoard); }
void JoinOrHostDamas(const char* hostName) { JoinOrHostMiniGame(hostName, 36, OpenHostDamas, RequestJoinBoard); }

DWORD OponenteAD = 0xFFFFFFFFu;
BYTE GameInvitationPending = 0;
BYTE ADQuit = 0;
MiniGameMouseState MiniGameMouse;
