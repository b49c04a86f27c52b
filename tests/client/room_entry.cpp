#include "room_entry.h"

#include <cstring>

#include "Orvane/Complex.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/String.h"
#include "engine3D/Detail.h"
#include "client/frontend/Menu.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPing.h"
#include "client/world/entity.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"

void EnterRoomWithoutServer(const char* room, const char* door) {
    std::memset(ClientCharacter, 0, sizeof ClientCharacter);
    std::strcpy(reinterpret_cast<char*>(ClientCharacter + 2), "Visitante");
    FreeFirstRoomData();
    FirstRoomData = new FirstRoomRecord;
    FirstRoomData->roomId = 1;
    FirstRoomData->accessMask = 0xFF;
    FirstRoomData->loadName = StrDup(room);
    FirstRoomData->doorName = StrDup(door);
    FirstRoomFlag = 1;  // the session's first room
    InitMainGame();
    // No server: no ping of the link. The server's room ready.
    StopPing();
    FirstRoomFlag = 0;
    NetState = NETSTATE_NORMAL;
    RoomRunning = 1;
    game_status = BRENMOOR;
    MenuDone = 1;  // when called from the menu, its frame ends now
}

void ShowRoomAlone() {
    ShowMouseCursor(0);
    GameInput.KillFocus();
    // The chat window shows the game's clock, which runs: hidden with it.
    if (WindowRec* chat = FindWin(kChatWin)) chat->desc.hidden = 1;
    // The HUD's panels (the main bar) lie over the room: taken off the screen.
    for (SlidePanel* panel : SlidePanels)
        if (panel) panel->shown = 0;
    // The character idles on the real clock; hidden, every frame is the same.
    if (ENTITY* player = ClientEntity) {
        for (COMPLEX* model : {static_cast<COMPLEX*>(player->model), player->shadow,
                               static_cast<COMPLEX*>(player->skeletonShadow)})
            if (model) model->flags &= ~COMPLEX_ACTIVE;
    }
}
