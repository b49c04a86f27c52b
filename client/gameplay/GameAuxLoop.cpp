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

// A unique object the player holds in the inventory or wears.
bool PlayerHasUniqueObject(WORD id) {
    if (!ObjectInfo || id == 0 || id >= ObjectInfoCount || !(ObjectInfo[id].flags & 1)) return false;
    if (FindInvItem(InventoryItems, id)) return true;
    for (const std::size_t at : {120, 130, 140, 150, 160, 170, 180, 292, 302})
        if (plat::LoadU16(ClientCharacter + at) == id) return true;
    return false;
}
void SetWindowButtonLabel(int, const char*, int) {}

// The social and economy windows. Every opener closes the window open,
// makes the type's chat strip and enters the state.
namespace {
void OpenModal(DWORD type) {
    CloseCurrentAuxWindow();
    CreateAuxWindow(type);
    OpenAuxLoop(type);
}
}  // namespace
void OpenTradeWindow() { OpenModal(4); }
void OpenMultiBetWindow() { OpenModal(10); }
BYTE BankWindowState = 0;
BYTE ObjectWinWaiting = 0;
BYTE SupplyTransferPending = 0;
void OpenBankWindow(int mode) {
    BankWindowState = static_cast<BYTE>(mode);
    OpenModal(5);
}
namespace {
void SendBankPacket(WORD type, const char* name, WORD id, DWORD count, DWORD extra) {
    if (!count) return;
    SetBusyCursor(1);
    ObjectWinWaiting = 1;
    PacketWriter out;
    out.u16(id);
    out.u32(count);
    out.u32(extra);
    SendGamePayload(NETCMD_SENDSERVER, type, out.bytesOut());
    ClientDebugLog("Sent %s %u <%s>", name, static_cast<unsigned>(count), ObjectTypeName(id));
}
}  // namespace
void SendBankInsert(WORD id, DWORD count, DWORD extra) {
    SendBankPacket(ClientGamePacket::BANKINSERT, "BANKINSERT", id, count, extra);
}
void SendBankExtract(WORD id, DWORD count, DWORD extra) {
    SendBankPacket(ClientGamePacket::BANKEXTRACT, "BANKEXTRACT", id, count, extra);
}
void SendBankDestroy(WORD id, DWORD count, DWORD extra) {
    SendBankPacket(ClientGamePacket::BANKDESTROY, "BANKDESTROY", id, count, extra);
}
void DiscardObjectFromPanel(InvItem* item, DWORD count) {
    RemoveInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, item, count);
}
void DiscardObjectFromWindow(InvItem* item, DWORD count) {
    RemoveInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, item, count);
}
void RememberShopGive(WORD, DWORD, DWORD) {}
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
void DrawBankStoredItem(ListBox* listBox, ListBoxItem* item) { PlainLine(listBox, item); }
void DrawBankInventoryRow(ListBox*, ListBoxItem*, int, int) {}
void DrawBankStoredRow(ListBox*, ListBoxItem*, int, int) {}
void DrawInventoryPanelRow(ListBox*, ListBoxItem*, int, int) {}
void DrawShopInventoryItem(ListBox* listBox, ListBoxItem* item) { PlainLine(listBox, item); }
void DrawShopOfferItem(ListBox* listBox, ListBoxItem* item) { PlainLine(listBox, item); }
void DrawShopRowHover(ListBox*, ListBoxItem*, int, int) {}
void OnBankInventoryClick(ListBox*, ListBoxItem*) {}
void OnBankStoredClick(ListBox*, ListBoxItem*) {}
void OnShopInventoryClick(ListBox*, ListBoxItem*) {}
void OnShopOfferClick(ListBox*, ListBoxItem*) {}
BYTE BankCategoryFilter = 22;
void CreateBankListWindow() {}

DWORD LevelUpFreeSkillPoints = 0;
DWORD LevelUpPendingSkills[kLevelUpSkills] = {};
BLOCK* SkillBarEmptyImage = nullptr;
BLOCK* SkillBarFullImage = nullptr;
BLOCK* SkillArrowImages[2] = {};
