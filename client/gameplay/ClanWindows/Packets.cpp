// The clan packets: the clan invitation chat, the client's clan (its
// information, creation, end, members, leader, parameters), the clans' list
// and the invitation's OKs; the clan windows and the player list follow.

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

// Keeps the client's picture of its clan in step with the server. RegisterClanPackets ties each
// packet id to a handler; those with a payload read it first and change nothing when that fails. A
// handler then updates the shared state (clan id, leadership, fee, rules, ClanMembers), and chat
// lines, player list and windows follow from the new values, so the order inside a handler
// matters. Leadership is a float in which exactly -1 means that the client leads. The invitation
// handlers work on ActivityPlayers instead, whose first record is the host and second the invited
// player.
void OnClanInviteChatOpened(const BYTE* d, DWORD n) {
    ClanInviteChatPacket p;
    if (!ReadPayload(d, n, p, S::CLANINVITECHATOPENED)) return;
    if (!FillActivityPlayers(p.host, p.players, "CLANINVITECHATOPENED")) return;
    // A player without a clan borrows the shared clan variables to show the inviting clan. The
    // client's clan id is not set here, and by that EndClanInviteWindow knows to drop the members
    // again. A leader already has its own clan in them.
    if (ClientClanId() == 0) {
        SetClanFromHeader(p.clan);
        SetClanMembers(p.members);
    }
    ClanInviteAgreed = 0;
    // Opened last, because the window builds its lists and labels from the data stored above.
    OpenClanInviteWindow();
}


// ---- Clans ----

void ClearClan() {
    SetClientClanId(0);
    SetClientLeadership(0.0f);
    // Logo numbers start at 0, so -1 stands for none; LoadOwnClanLogo loads nothing for it.
    ClanLogo = -1;
    ClanFee = ClanRules = ClanRulesMask = 0;
    ClanName[0] = 0;
    FreeClanMemberList(ClanMembers, ClanMemberCount);
}

// Replaces the whole list. A clan in neither vector gets no record.
void SetRelatedClans(const std::vector<DWORD>& allied, const std::vector<DWORD>& others) {
    FreeClanList(RelatedClans, RelatedClanCount);
    for (DWORD id : allied) AddClanToList(RelatedClans, RelatedClanCount, id, "", 2);
    for (DWORD id : others) AddClanToList(RelatedClans, RelatedClanCount, id, "", 0);
}

// The exact comparison of floats holds because -1 has an exact float form and is stored as a
// constant, not computed.
bool ClientLeads() { return ClientLeadership() == -1.0f; }

// 90, 100.
void OnClanInfo(WORD id, const BYTE* d, DWORD n) {
    ClanInfoPacket p;
    if (!ReadPayload(d, n, p, id)) return;
    SetClanFromHeader(p.clan);
    SetClanMembers(p.members);
    // Plain information ends here; what follows is only for a player who has just joined and must
    // pay the fee.
    if (id == S::CLAN_INFO) return SetRelatedClans(p.clansA, p.clansB);
    SetClientClanId(p.clan.clanId);
    SetClientLeadership(0.0f);
    // The fee is the one SetClanFromHeader has just stored. It is widened to a signed type before
    // the minus: 100 gives -100, where negating a 32-bit unsigned 100 would give 4294967196.
    AddClientMoney(-static_cast<std::int64_t>(ClanFee));
    ChatPrintf(6, GetFormat(443, "%s"), ClanName);
    RedrawNetPlayerList();
}

void OnClanCreated(const BYTE* d, DWORD n) {
    ClanCreatedPacket p;
    if (!ReadPayload(d, n, p, S::CLAN_CREATED)) return;
    ClientDebugLog("CLAN_CREATED [%u] logo %u", static_cast<unsigned>(p.clan.clanId), static_cast<unsigned>(p.clan.logo));
    SetClientClanId(p.clan.clanId);
    SetClientLeadership(-1.0f);
    // A new clan has one member, its creator, so the old list is emptied and the client added as
    // playing.
    FreeClanMemberList(ClanMembers, ClanMemberCount);
    SetClanFromHeader(p.clan);
    AddNickToList(ClanMembers, ClanMemberCount, AccountId, static_cast<BYTE>(SelectedSlot), ClientNick(), 1);
    ChatPrintf(0, GetFormat(441, "%s"), ClanName);
    CloseAuxWindow();
    RefreshNetPlayerEntry(ClientNick());
}

// 94, 101.
void OnClanGone(WORD id) {
    // Cleared first, so that the player entries redrawn below no longer find the old clan.
    ClearClan();
    if (id == S::CLAN_REMOVEDFROMCLAN) {
        RefreshNetPlayerEntry(ClientNick());
        ChatPrintf(6, "%s", GetText(447));
        ActionBusyToDo = 0;
    } else {
        RedrawNetPlayerList();
        ChatPrintf(0, "%s", GetText(449));
    }
    CloseAuxWindow();
}

void OnClanPlayerAdded(const BYTE* d, DWORD n) {
    NickEntryPacket p;
    if (!ReadPayload(d, n, p, S::CLAN_PLAYERADDED)) return;
    const NickEntry& e = p.entry;
    ChatPrintf(6, GetFormat(442, "%s%s"), e.nick, ClanName);
    AddNickToList(ClanMembers, ClanMemberCount, e.accountId, e.slot, e.nick, e.playing);
    // The counterpart of the payment in OnClanInfo: with a fee of 100 the new member loses 100 and
    // the leader's client adds 100.
    if (ClientLeads()) AddClientMoney(ClanFee);
    RefreshNetPlayerEntry(e.nick);
}

// 99, 102, 103, 104: a member by account id and slot.
NickRecord* FindMember(WORD id, const BYTE* d, DWORD n) {
    AccountSlotPacket p;
    if (!ReadPayload(d, n, p, id)) return nullptr;
    NickRecord* r = FindNickInListById(ClanMembers, p.accountId, p.slot);
    if (!r) ClientDebugLog("#dERROR #aUnexpected clan member from Server [%u]", static_cast<unsigned>(id));
    return r;
}

void OnClanMemberPlaying(WORD id, const BYTE* d, DWORD n) {
    NickRecord* r = FindMember(id, d, n);
    if (!r) return;
    const bool entered = id == S::CLAN_PLAYERENTERED;
    r->status = entered ? 1 : 0;
    RefreshNetPlayerEntry(r->nick);
    ChatPrintf(6, GetFormat(entered ? 444 : 445, "%s%s"), r->nick, ClanName);
}

void OnClanMemberRemoved(const BYTE* d, DWORD n) {
    NickRecord* r = FindMember(S::CLAN_PLAYERREMOVED, d, n);
    if (!r) return;
    ChatPrintf(6, GetFormat(446, "%s"), r->nick);
    if (IsClanInfoWindowOpen() && ClientLeads()) RefreshClanInfoButtons();
    // The nick is copied because the record is gone after RemoveNickRecord, while the refresh
    // needs the name and must run after the removal to show the player outside the clan.
    char nick[sizeof r->nick];
    std::memcpy(nick, r->nick, sizeof nick);
    RemoveNickRecord(ClanMembers, ClanMemberCount, r);
    RefreshNetPlayerEntry(nick);
}

// The member becomes the first of the member list.
void MoveToFront(NickRecord* r) {
    // The head has no previous record, so the unlinking below would follow a null pointer.
    if (r == ClanMembers) return;
    r->prev->next = r->next;
    if (r->next) r->next->prev = r->prev;
    r->prev = nullptr;
    r->next = ClanMembers;
    ClanMembers->prev = r;
    ClanMembers = r;
}

void OnClanLeaderChanged(const BYTE* d, DWORD n) {
    NickRecord* r = FindMember(S::CLAN_LEADERCHANGED, d, n);
    if (!r) return;
    ChatPrintf(6, GetFormat(448, "%s"), r->nick);
    // The leader stands first in the list; CreateClanMembersWindow selects the head for a leading
    // client.
    MoveToFront(r);
    // Stepping down comes before the name test, so a client named leader while already leading
    // still ends with -1.
    if (ClientLeads()) {
        SetClientLeadership(0.0f);
        RefreshClanInfoButtons();
    }
    // The client knows itself here by nick, without regard to case.
    if (strcasecmp(r->nick, ClientNick()) == 0) {
        SetClientLeadership(-1.0f);
        if (IsClanInfoWindowOpen()) RefreshClanInfoButtons();
        SendEmptyPacket(C::CLAN_LISTCLANS);
    }
}

void OnClanParams(const BYTE* d, DWORD n) {
    ClanParamsPacket p;
    if (!ReadPayload(d, n, p, S::CLAN_PARAMSCHANGED)) return;
    ClanFee = p.fee;
    ClanRules = p.rules;
    ClanRulesMask = p.rulesMask;
    // The related clans are replaced only for the leader; other members keep the list they have.
    if (ClientLeads()) SetRelatedClans(p.clansA, p.clansB);
    NetMsg_ClanParamsChanged();
}

// 118: host first, then the invited player.
void OnClanInviteOk(const BYTE* d, DWORD n) {
    U32Packet p;
    if (!ReadPayload(d, n, p, S::CLANINVITEPRESSEDOK)) return;
    NickRecord* leader = ActivityPlayers;
    NickRecord* invited = leader ? leader->next : nullptr;
    NickRecord* presser = FindNameById(ActivityPlayers, p.value);
    // Fewer than two players, or a presser outside the chat, means the packet doesn't fit the
    // current invitation, and no mark is set.
    if (!leader || !invited || !presser) return ClientDebugLog("#dERROR #aCLANINVITEPRESSEDOK out of the invitation");
    const DWORD own = OwnPlayerId;
    const bool clientLeads = leader->id == own;
    NickRecord* other = clientLeads ? invited : leader;
    NickRecord* self = clientLeads ? leader : invited;
    if (p.value == own) {
        TradeState = 3;
        if (clientLeads) ChatPrintf(6, GetFormat(452, "%s"), other->nick);
        else ChatPrintf(6, "%s", GetText(454));
        // The other side's mark tells whether this player still has to wait.
        if (!other->slot) ChatPrintf(6, GetFormat(453, "%s"), other->nick);
    } else {
        ChatPrintf(6, GetFormat(clientLeads ? 455 : 457, "%s"), presser->nick);
        if (!self->slot) ChatPrintf(6, "%s", GetText(456));
    }
    // Set after the messages but before the test below, so the second press finds both marks. The
    // leader pressing first gives 1 and 0, no agreement; the invited player's press then gives 1
    // and 1.
    presser->slot = 1;
    if (leader->slot && invited->slot) ClanInviteAgreed = 1;
}


void OnAlreadyInAClan(WORD id, const BYTE* d, DWORD n) {
    U32Packet p;
    if (!ReadPayload(d, n, p, id)) return;
    // The line with the nick appears only if the id is still known; the general one follows either
    // way.
    if (const char* nick = PlayerNickOf(p.value)) ChatPrintf(6, GetFormat(450, "%s"), nick);
    ChatPrintf(6, "%s", GetText(451));
}

}  // namespace

void RegisterClanPackets() {
    SetGamePacketHandler(S::CLANINVITECHATOPENED, PayloadHandler<OnClanInviteChatOpened>, true);
    // One function serves both ids and gets the id passed in to tell them apart.
    for (WORD id : {S::CLAN_INFO, S::CLAN_JOINEDTOCLAN}) SetGamePacketHandler(id, IdPayloadHandler<OnClanInfo>, true);
    SetGamePacketHandler(S::CLAN_CREATED, PayloadHandler<OnClanCreated>, true);
    // These packets are handled without a payload, so the lambda takes the id from the block
    // itself.
    for (WORD id : {S::CLAN_DESTROYED, S::CLAN_REMOVEDFROMCLAN})
        SetGamePacketHandler(id, [](DWORD, const NetPacketBlock* b) { OnClanGone(static_cast<WORD>(b->type)); }, true);
    SetGamePacketHandler(S::CLAN_PLAYERADDED, PayloadHandler<OnClanPlayerAdded>, true);
    SetGamePacketHandler(S::CLAN_PLAYERREMOVED, PayloadHandler<OnClanMemberRemoved>, true);
    for (WORD id : {S::CLAN_PLAYERENTERED, S::CLAN_PLAYERLEFT})
        SetGamePacketHandler(id, IdPayloadHandler<OnClanMemberPlaying>, true);
    SetGamePacketHandler(S::CLAN_LEADERCHANGED, PayloadHandler<OnClanLeaderChanged>, true);
    SetGamePacketHandler(S::CLAN_PARAMSCHANGED, PayloadHandler<OnClanParams>, true);
    SetGamePacketHandler(
        S::CLAN_NAMETAKEN,
        [](DWORD, const NetPacketBlock*) { OpenMessageWin(GetText(538), GetText(258), "%s", GetText(539)); }, true);
    SetGamePacketHandler(S::CLAN_CLANSLIST, PayloadHandler<NetMsg_ClanClansList>, true);
    SetGamePacketHandler(S::CLANINVITEPRESSEDOK, PayloadHandler<OnClanInviteOk>, true);
    SetGamePacketHandler(S::PLAYERALREADYINACLAN, IdPayloadHandler<OnAlreadyInAClan>, true);
}
