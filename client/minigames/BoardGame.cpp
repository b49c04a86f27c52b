#include "client/minigames/BoardGame.h"

#include <cstdio>
#include <strings.h>

#include "client/kernel/Brenmoor.h"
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

// Hosts a table (no name) or asks to join the named player's: in the main
// world only, while no board game and no card table is under way.
void JoinOrHostBoard(const char* hostName, bool checkers) {
    if (game_status != BRENMOOR) {
        ChatPrintf(0, "%s", GetText(32));
        return;
    }
    if (BoardGameOpponentSet() || CardTableHostSet()) return;
    SendStaticPosition();
    std::snprintf(MiniGameTitle, sizeof MiniGameTitle, "%s", GetText(checkers ? 36 : 35));
    if (!hostName || !*hostName) {
        ClientDebugLog("   Sent OpenHost to Server");
        checkers ? OpenHostDamas() : OpenHostAjedrez();
        return;
    }
    DWORD host = 0;
    WORD table = 0;
    if (!FindHostTable(hostName, host, table)) return;
    MiniGameHostNumber = table;
    PostMessageA(MainWindow, WM_AD_REQUEST_JOIN, host, 0);
}

}  // namespace

void JoinOrHostAjedrez(const char* hostName) { JoinOrHostBoard(hostName, false); }
void JoinOrHostDamas(const char* hostName) { JoinOrHostBoard(hostName, true); }

DWORD OponenteAD = 0xFFFFFFFFu;
BYTE MiniGameJoinPending = 0;
char MiniGameTitle[64] = "";
BYTE GameInvitationPending = 0;
BYTE ADQuit = 0;
BYTE MiniGameKind = 0;
MiniGameMouseState MiniGameMouse;
