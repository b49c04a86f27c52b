#include "client/gameplay/GameAuxLoop.h"

#include <cstddef>
#include <cstdio>

#include "ZRN2Library/ZRN2.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/windows/ItemLists.h"
#include "platform/byteorder.h"

#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"


// The social and economy windows. Every opener closes the window open,
// makes the type's chat strip and enters the state.
namespace {
void OpenModal(DWORD type) {
    CloseCurrentAuxWindow();
    CreateAuxWindow(type);
    OpenAuxLoop(type);
}
}  // namespace
bool IsClanInfoWindowOpen() { return false; }
bool IsClanCreateWindowOpen() { return false; }
void RefreshClanInfoButtons() {}
void NetMsg_ClanClansList(const BYTE*, DWORD) {}
void NetMsg_ClanParamsChanged() {}
void OpenClanInviteWindow() { OpenModal(9); }
BYTE SupplyTransferPending = 0;
void RememberShopGive(WORD, DWORD, DWORD) {}
void RefreshSupplyList() {}
DWORD GetShopPrice(WORD type) { return ObjectInfo && type < ObjectInfoCount ? ObjectInfo[type].basePrice : 0; }
void OnObjectBought(WORD, DWORD) {}
void OnObjectSold(WORD, DWORD) {}

// The shop and supply windows.
WORD ShopSupplyId = 0;
WORD SupplyWinSupplyId = 0;
BYTE SupplyWinMode = 0;
char SupplyWinTitle[kSupplyTitleSize] = "";
// The shop enters the state first, then makes its lists and its strip: when
// it replaces another window its init has run before they exist.
void OpenShopWindow() {
    CloseCurrentAuxWindow();
    OpenAuxLoop(6);
    CreateShopLists();
    CreateAuxWindow(6);
}
void CreateShopLists() {}
void OpenSupplyWindow() { OpenModal(13); }

// The rows of the bank and shop lists.
namespace {
void PlainLine(ListBox* listBox, ListBoxItem* item) {
    const auto* e = item ? reinterpret_cast<const InvItem*>(item->data) : nullptr;
    if (!listBox || !e || !item->image) return;
    char text[128];
    std::snprintf(text, sizeof text, "%u %s", static_cast<unsigned>(e->count), ObjectTypeName(e->id));
    PrintFontText(listBox->desc.font, item->image, 4, 0, text, 1, 0);
}
}  // namespace
void DrawInventoryPanelRow(ListBox*, ListBoxItem*, int, int) {}
void DrawShopInventoryItem(ListBox* listBox, ListBoxItem* item) { PlainLine(listBox, item); }
void DrawShopOfferItem(ListBox* listBox, ListBoxItem* item) { PlainLine(listBox, item); }
void DrawShopRowHover(ListBox*, ListBoxItem*, int, int) {}
void OnShopInventoryClick(ListBox*, ListBoxItem*) {}
void OnShopOfferClick(ListBox*, ListBoxItem*) {}

DWORD LevelUpFreeSkillPoints = 0;
DWORD LevelUpPendingSkills[kLevelUpSkills] = {};
BLOCK* SkillBarEmptyImage = nullptr;
BLOCK* SkillBarFullImage = nullptr;
BLOCK* SkillArrowImages[2] = {};
