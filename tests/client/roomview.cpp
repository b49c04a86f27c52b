// The room viewer: the whole game client, started in the current game folder,
// that enters a room of the folder without a game server (as the game protocol
// does when the first room's parameters arrive and the room is ready) and
// shows it through the camera of the sector its start point lies in. The
// pointer and the text line's caret are hidden; Escape (with the console closed) ends the game and quits,
// as does closing the window.
//
//     roomview [ROOM [DUMMY]]     (CELDA_A and "start" when not given)
//
// It shows a real window; BRENMOOR_BACKEND=headless runs it without one.

#include <cstdio>

#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/ChatWindow.h"
#include "platform/backend.h"
#include "platform/input.h"
#include "platform/window.h"
#include "room_entry.h"

namespace {

const char* Room = "CELDA_A";
const char* Door = "start";

// The first screen accepts the licence shown at start (its window closed) and
// enters the room; the state loop then runs the main world.
int EnterRoomFrame() {
    CloseWin(FindWin(43));
    EnterRoomWithoutServer(Room, Door);
    return 0;
}

int ViewRoomFrame() {
    ShowRoomAlone();
    if (!ConsoleOpen && KeyHit[VK_ESCAPE]) {
        KeyHit[VK_ESCAPE] = 0;
        FreeMainGame();
        EndWorldLoop = 1;
        QuitGame();
        return 0;
    }
    return MainWorldFrame();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3) {
        std::fprintf(stderr, "usage: roomview [ROOM [DUMMY]]\n");
        return 2;
    }
    if (argc > 1) Room = argv[1];
    if (argc > 2) Door = argv[2];
    if (!plat::UseDisplayBackend()) {
        std::fprintf(stderr, "roomview: no display to show the room on\n");
        return 1;
    }
    GameScreens[MENU].frame = EnterRoomFrame;
    GameScreens[BRENMOOR].frame = ViewRoomFrame;
    InstallGameEntryPoints();
    return WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
}
