#include "client/windows/GameWinNet.h"

#include "ZRN2Library/ZRN2.h"
#include "client/windows/MenuButtons.h"
#include "client/windows/ObjectWinState.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/log.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/ItemLists.h"

namespace {

// The accept button of the trade and bet windows, and its selected state.
constexpr int kAcceptButton = 0;
constexpr BYTE kSelected = 3;

bool Accepted() { return MenuButtons[kAcceptButton].state == kSelected; }

// Both windows accept with the same packet: the server knows by the
// multichat whether it is a market or a bet.
void SendAccept() {
    if (Accepted() || !ActivityPlayers) return;
    PacketWriter out;
    out.u32(ActivityPlayers->id);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::MARKETOK81, out.bytesOut());
}

}  // namespace

// The network library reports the game connection with the own player id as the first word.
DWORD GameWinNetProc(HWND, UINT message, WPARAM wParam, DWORD_PTR, DWORD) {
    if (message == NETMSG_CONNECTEDTOSERVER) OwnPlayerId = static_cast<DWORD>(wParam);
    return 1;
}

void SendMSG_V_TRUEQUE_OFREZCO(const InvItem* item, DWORD amount) {
    if (Accepted()) return;
    if (!item) return ClientDebugLog("#dERROR #aSendMSG_V_TRUEQUE_OFREZCO(obj==NULL)");
    SetBusyCursor(1);
    ObjectWinWaiting = 1;
    PacketWriter out;
    out.u32(OwnPlayerId);
    out.u32(0);
    out.u16(item->id);
    out.u32(amount);
    out.u32(item->extra);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::PLACEMARKETOBJECT, out.bytesOut());
    ClientDebugLog("Sent PLACEMARKETOBJECT");
}

void SendMarketRequest() { SendAccept(); }

void SendBetRequest() { SendAccept(); }
