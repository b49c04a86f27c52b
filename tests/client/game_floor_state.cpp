// The game floor's part of the lower floors' fixtures, in the game-floor test
// program only: the state of the game that ToolkitTest and RoomTest put back.

#include "client/frontend/Menu.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/windows/ListWindows.h"
#include "room_fixture.h"
#include "toolkit_fixture.h"

namespace {

void ResetGameState() {
    ChatMode = 0;
    ResetFloodLimits();
    ChatModeNick[0] = 0;
    game_status = MENU;
    // A modal window a test opened and never closed keeps its screen buttons,
    // and the list boxes of its windows, which CloseAllWins freed.
    ResetMenuButtons();
    TradeInventoryListBox = OfferListBox = TradePlayersListBox = nullptr;
    SupplyInventoryListBox = SupplyGoodsListBox = SupplyQuestListBox = nullptr;
}

void SetUpRoomRecord() {
    RoomAccessMask = 0xFF;
    RoomIsCell = RoomIsModule = 0;
}

const bool Installed = (ResetGameFloorState = ResetGameState, SetUpGameFloorRoom = SetUpRoomRecord, true);

}  // namespace
