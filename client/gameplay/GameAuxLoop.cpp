#include "client/gameplay/GameAuxLoop.h"

#include <cstddef>

#include "client/net/GameNetworkConnect.h"
#include "client/windows/ItemLists.h"
#include "platform/byteorder.h"

#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"

DWORD AuxWindowType = 0;

BYTE EndAuxLoopFlag = 0;

// The modal object windows screen is not built yet.
int InitAuxLoop() { return 1; }
int FrameAuxLoop() { return UnbuiltScreenFrame("AUX_LOOP"); }
int EndAuxLoop() { return 1; }

#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"

void RefreshWornObjects() {}
void RefreshCharacterSheet() {}
DWORD GetBagBonus() { return 0; }
// A unique object the player holds in the inventory or wears.
bool PlayerHasUniqueObject(WORD id) {
    if (!ObjectInfo || id == 0 || id >= ObjectInfoCount || !(ObjectInfo[id].flags & 1)) return false;
    if (FindInvItem(InventoryItems, id)) return true;
    for (const std::size_t at : {120, 130, 140, 150, 160, 170, 180, 292, 302})
        if (plat::LoadU16(ClientCharacter + at) == id) return true;
    return false;
}
void SetWindowButtonLabel(int, const char*, int) {}
void CloseAuxWindow() {
    EndAuxLoopFlag = 1;
    AuxWindowType = 0;
    game_status = BRENMOOR;
}

// The social and economy windows.
namespace {
void OpenModal(DWORD type) {
    AuxWindowType = type;
    game_status = AUX_LOOP;
}
}  // namespace
void RemoveAgendaLine(const char*) {}
void RedrawAgendaLine(const char*) {}
bool IsClanInfoWindowOpen() { return false; }
bool IsClanCreateWindowOpen() { return false; }
void RefreshClanInfoButtons() {}
void NetMsg_ClanClansList(const BYTE*, DWORD) {}
void NetMsg_ClanParamsChanged() {}
void OpenClanInviteWindow() { OpenModal(9); }
void OpenTradeWindow() { OpenModal(4); }
void OpenMultiBetWindow() { OpenModal(10); }
void OpenBankWindow(int) { OpenModal(5); }
void OnBankExtracted(const BYTE*, DWORD) {}
void OnBankInserted(const BYTE*, DWORD) {}
void OnBankDestroyed(InvItem*, DWORD) {}
void UpdateTradeWeightLabel() {}
void RefreshSupplyList() {}
DWORD GetShopPrice(WORD type) { return ObjectInfo && type < ObjectInfoCount ? ObjectInfo[type].basePrice : 0; }
void OnObjectBought(WORD, DWORD) {}
void OnObjectSold(WORD, DWORD) {}

// The shop and supply windows.
WORD ShopSupplyId = 0;
WORD SupplyWinSupplyId = 0;
BYTE SupplyWinMode = 0;
char SupplyWinTitle[kSupplyTitleSize] = "";
void OpenShopWindow() { OpenModal(6); }
void OpenSupplyWindow() { OpenModal(13); }
