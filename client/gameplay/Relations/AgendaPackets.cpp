// The agenda's packets: the friends' list, a friend added, removed, dead,
// starting or stopping to play; the agenda window's lines follow.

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

// ---- Agenda ----

void OnFriendsList(const BYTE* d, DWORD n) {
    FriendsListPacket p;
    if (!ReadPayload(d, n, p, S::FRIENDPLAYERSLIST)) return;
    ClientDebugLog("Received FRIENDPLAYERSLIST (%d) from Server", static_cast<int>(p.friends.size()));
    for (const FriendEntry& f : p.friends) {
        NickRecord* r = AddNickToList(AgendaList, AgendaCount, f.accountId, f.slot, f.nick, f.playing);
        // Both fields take the server's value, which arrives in the entry's online field. As they
        // are equal, SendAgendaCategoryChanges does not send the category straight back; only a
        // later edit by the player makes them differ.
        if (r) r->category = r->sentCategory = f.online;
    }
}

void OnAgendaAdded(const BYTE* d, DWORD n) {
    NickEntryPacket p;
    if (!ReadPayload(d, n, p, S::AGENDAPLAYERADDED)) return;
    const NickEntry& e = p.entry;
    NickRecord* r = AddNickToList(AgendaList, AgendaCount, e.accountId, e.slot, e.nick, e.playing);
    // A new friend starts in category 1, recorded as already sent, so no packet follows until the
    // player picks another column.
    if (r) r->category = r->sentCategory = 1;
    // Printed after the entry is added, so the colour letter already reflects it: 'r' for category
    // 1, or 'j' when the friend is also in the clan.
    ChatPrintf(0, GetFormat(390, "%c%s"), GetPlayerChatColourCode(e.nick), e.nick);
}

// 43, 46: a friend removed or dead.
void OnAgendaRemoved(WORD id, const BYTE* d, DWORD n) {
    // Both packets carry the same account and slot, so one handler reads them; the id selects only
    // the chat text and its first argument.
    AccountSlotPacket p;
    if (!ReadPayload(d, n, p, id)) return;
    // Looked up by account id and slot together, not by nick, because the packet carries no name.
    NickRecord* r = FindNickInListById(AgendaList, p.accountId, p.slot);
    if (!r) return ClientDebugLog("#dERROR #aUnexpected agendanick from Server [%u]", static_cast<unsigned>(id));
    if (id == S::AGENDAPLAYERREMOVED) ChatPrintf(0, GetFormat(391, "%c%s"), GetPlayerChatColourCode(r->nick), r->nick);
    else ChatPrintf(1, GetFormat(392, "%c%s"), GetPlayerChatColourCode(r->nick), r->nick);
    // The order matters: the line's data points at this record and is found by its nick, so the
    // line has to go while the record still exists. After RemoveNickRecord, r must not be used.
    RemoveAgendaLine(r->nick);
    RemoveNickRecord(AgendaList, AgendaCount, r);
}

// 44, 45: a friend started or stopped playing.
void OnAgendaPlaying(WORD id, const BYTE* d, DWORD n) {
    AccountSlotPacket p;
    if (!ReadPayload(d, n, p, id)) return;
    const bool entered = id == S::AGENDAPLAYERENTERED;
    NickRecord* r = FindNickInListById(AgendaList, p.accountId, p.slot);
    // An entry the client does not know is only logged; no chat line is printed and no record
    // changes.
    if (!r) {
        ClientDebugLog("#dERROR #aUnexpected agendanick <%u> from Server [%s]", static_cast<unsigned>(p.accountId),
                       entered ? "AGENDAPLAYERENTERED" : "AGENDAPLAYERLEFT");
        return;
    }
    ChatPrintf(1, GetFormat(entered ? 393 : 394, "%c%s"), GetPlayerChatColourCode(r->nick), r->nick);
    // The status is set before the redraw because DrawAgendaRow reads it to decide on the
    // connected mark. With the window closed the redraw does nothing, and the new status shows
    // when the list is next built.
    r->status = entered ? 1 : 0;
    RedrawAgendaLine(r->nick);
}


}  // namespace

void RegisterAgendaPackets() {
    SetGamePacketHandler(S::FRIENDPLAYERSLIST, PayloadHandler<OnFriendsList>, true);
    SetGamePacketHandler(S::AGENDAPLAYERADDED, PayloadHandler<OnAgendaAdded>, true);
    // The handlers for removed or dead friends and for friends entering or leaving serve two ids
    // each, so they are registered through the wrapper that also passes the packet id.
    for (WORD id : {S::AGENDAPLAYERREMOVED, S::AGENDAPLAYERDIED})
        SetGamePacketHandler(id, IdPayloadHandler<OnAgendaRemoved>, true);
    for (WORD id : {S::AGENDAPLAYERENTERED, S::AGENDAPLAYERLEFT})
        SetGamePacketHandler(id, IdPayloadHandler<OnAgendaPlaying>, true);
}
