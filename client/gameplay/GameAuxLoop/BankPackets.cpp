// The bank's packets: the bank opened with its objects and money, closed,
// an object destroyed, the bank unavailable or in use; the bank window follows.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameObjects.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/GameMouse.h"
#include "client/gameplay/Relations.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkInterface.h"
#include "client/world/zone.h"
#include "client/windows/MessageWin.h"
#include "client/world/entity.h"
#include "client/windows/GameWinId.h"
#include "platform/byteorder.h"
#include "client/net/GameNetwork/GameProc.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/gameplay/ClanWindows.h"

namespace {

namespace S = ServerGamePacket;
namespace C = ClientGamePacket;

// ---- Bank ----

void OnBankOpened(const BYTE* d, DWORD n) {
    BankOpenedPacket p;
    // A payload that does not read as this packet is dropped here, before the money, the list or
    // the window is touched.
    if (!ReadPayload(d, n, p, S::BANKOPENED)) return;
    ClientDebugLog("Received BANKOPENED with [%d] objects", static_cast<int>(p.objects.size()));
    BankMoney = p.money;
    // OtherItems is shared with other windows (the supply window keeps its give list there), so it
    // is emptied before the bank's objects go in.
    FreeInvItemList(&OtherItems, &OtherItemCount);
    for (const GameObjectEntry& o : p.objects) NewInvItem(&OtherItems, &OtherItemCount, o.type, o.value, o.count);
    // The window comes last, once BankMoney and OtherItems both hold what the packet brought.
    OpenBankWindow(1);
}

// Looks the object up by its type in OtherItems and hands the item found, with the count to
// destroy, to OnBankDestroyed. A type that is not in the list is logged and changes nothing, so
// OnBankDestroyed is never called from here with a null item.
void OnBankDestroy(const BYTE* d, DWORD n) {
    BankDestroyPacket p;
    if (!ReadPayload(d, n, p, S::BANKDESTROY)) return;
    InvItem* item = FindInvItem(OtherItems, p.type);
    if (!item) return ClientDebugLog("#dERROR #aBANKDESTROY of object %u not in the bank", static_cast<unsigned>(p.type));
    SetBusyCursor(0);
    OnBankDestroyed(item, p.count);
}

void OnBankClosed() {
    // The stored list's lines point at the stored objects: they go first.
    CloseAuxWindow();
    // DestroyBankLists has to stay between closing the window and freeing OtherItems: freed
    // earlier, the objects would leave list lines with dangling pointers.
    DestroyBankLists();
    FreeInvItemList(&OtherItems, &OtherItemCount);
}

}  // namespace

// Ties each bank packet to its handler. Those with a payload go through PayloadHandler, which
// turns the handler's bytes-and-length form into the registered one; the others are lambdas that
// ignore both arguments.
void RegisterBankPackets() {
    SetGamePacketHandler(S::BANKOPENED, PayloadHandler<OnBankOpened>, true);
    SetGamePacketHandler(S::BANKCLOSED, [](DWORD, const NetPacketBlock*) { OnBankClosed(); }, true);
    SetGamePacketHandler(S::BANKEXTRACTED, PayloadHandler<OnBankExtracted>, true);
    SetGamePacketHandler(S::BANKINSERTED, PayloadHandler<OnBankInserted>, true);
    SetGamePacketHandler(S::BANKDESTROY, PayloadHandler<OnBankDestroy>, true);
    SetGamePacketHandler(
        S::BANKUNAVAILABLE,
        [](DWORD, const NetPacketBlock*) {
            // No window opens on this answer: the busy cursor is cleared, so the player is not
            // left waiting, and text 960 goes to the chat.
            SetBusyCursor(0);
            ChatPrintf(0, "%s", GetText(960));
        },
        true);
    SetGamePacketHandler(
        S::BANKINUSE,
        [](DWORD, const NetPacketBlock*) {
            // Handled as BANKUNAVAILABLE is, but with text 396 and 6 instead of 0 as the first
            // argument of ChatPrintf.
            SetBusyCursor(0);
            ChatPrintf(6, "%s", GetText(396));
        },
        true);
}
