// The social and economy packets of the game procedure: the agenda of
// friends, the activities a player hosts and others join (multichat, private
// chat, clan invitation chat, private market, multi-bet), the clan, the bank
// and the supplies' results. Each packet is read whole into its record
// (counts already checked against the payload) before anything changes; the
// client keeps its copies of the lists and prints what happened.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameObjects.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/GameMouse.h"
#include "client/gameplay/Relations.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/ConsoleCommand.h"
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

NickRecord* AgendaList = nullptr;
DWORD AgendaCount = 0;
NickRecord* ActivityPlayers = nullptr;
DWORD ActivityPlayerCount = 0;
char ClanName[25] = "";
int ClanLogo = -1;
DWORD ClanFee = 0, ClanRules = 0, ClanRulesMask = 0;
NickRecord* ClanMembers = nullptr;
DWORD ClanMemberCount = 0;
ClanRecord* RelatedClans = nullptr;
DWORD RelatedClanCount = 0;
DWORD BankMoney = 0;
WORD GivenObjects[kGivenObjectsSize] = {};
BYTE TradeCompleted = 0, TradeState = 0, ClanInviteAgreed = 0;

namespace {

// The offer list's window lines point at the offers: they go with them.
void ClearOffers() {
    FreeOfferList(&OfferEntries, &OfferEntryCount);
    RefreshTradeOffers();
}

namespace S = ServerGamePacket;
namespace C = ClientGamePacket;

constexpr std::size_t kMoneyAt = 60, kClanIdAt = 81, kLeaderAt = 85;
constexpr WORD kMoneyType = 1;
constexpr WORD kLootSupply = 0xffff;
constexpr std::size_t kSupplyEntriesAt = 18;

// Reads the record of the packet; a payload that does not read is dropped
// (ClientGameProc has already checked it, this keeps each handler whole).
template <class T>
bool Read(const BYTE* data, DWORD size, T& record, WORD id) {
    const PacketResult r = ReadPacket(data, size, record);
    if (r == PacketResult::Ok) return true;
    ClientDebugLog("#dERROR #aPacket %u dropped: %s", static_cast<unsigned>(id), PacketResultName(r));
    return false;
}

// An amount as the amount formats take it (GetAmountFormat).
unsigned long long Amount(std::uint64_t value) { return value; }
// a - b when a is the larger, else 0: money paid or gained, never wrapped.
std::uint64_t Excess(DWORD a, DWORD b) { return a > b ? a - b : 0; }

// A player's nick from the registry; the client's own from its record.
const char* NickOf(DWORD playerId) {
    if (const char* nick = GetPlayerName(playerId, GameConnection)) return nick;
    return playerId == OwnPlayerId ? ClientNick() : nullptr;
}

// ---- Agenda ----

void OnFriendsList(const BYTE* d, DWORD n) {
    FriendsListPacket p;
    if (!Read(d, n, p, S::FRIENDPLAYERSLIST)) return;
    ClientDebugLog("Received FRIENDPLAYERSLIST (%d) from Server", static_cast<int>(p.friends.size()));
    for (const FriendEntry& f : p.friends) {
        NickRecord* r = AddNickToList(AgendaList, AgendaCount, f.accountId, f.slot, f.nick, f.playing);
        if (r) r->category = r->sentCategory = f.online;
    }
}

void OnAgendaAdded(const BYTE* d, DWORD n) {
    NickEntryPacket p;
    if (!Read(d, n, p, S::AGENDAPLAYERADDED)) return;
    const NickEntry& e = p.entry;
    NickRecord* r = AddNickToList(AgendaList, AgendaCount, e.accountId, e.slot, e.nick, e.playing);
    if (r) r->category = r->sentCategory = 1;
    ChatPrintf(0, GetFormat(390, "%c%s"), GetPlayerChatColourCode(e.nick), e.nick);
}

// 43, 46: a friend removed or dead.
void OnAgendaRemoved(WORD id, const BYTE* d, DWORD n) {
    AccountSlotPacket p;
    if (!Read(d, n, p, id)) return;
    NickRecord* r = FindNickInListById(AgendaList, p.accountId, p.slot);
    if (!r) return ClientDebugLog("#dERROR #aUnexpected agendanick from Server [%u]", static_cast<unsigned>(id));
    if (id == S::AGENDAPLAYERREMOVED) ChatPrintf(0, GetFormat(391, "%c%s"), GetPlayerChatColourCode(r->nick), r->nick);
    else ChatPrintf(1, GetFormat(392, "%c%s"), GetPlayerChatColourCode(r->nick), r->nick);
    RemoveAgendaLine(r->nick);
    RemoveNickRecord(AgendaList, AgendaCount, r);
}

// 44, 45: a friend started or stopped playing.
void OnAgendaPlaying(WORD id, const BYTE* d, DWORD n) {
    AccountSlotPacket p;
    if (!Read(d, n, p, id)) return;
    const bool entered = id == S::AGENDAPLAYERENTERED;
    NickRecord* r = FindNickInListById(AgendaList, p.accountId, p.slot);
    if (!r) {
        ClientDebugLog("#dERROR #aUnexpected agendanick <%u> from Server [%s]", static_cast<unsigned>(p.accountId),
                       entered ? "AGENDAPLAYERENTERED" : "AGENDAPLAYERLEFT");
        return;
    }
    ChatPrintf(1, GetFormat(entered ? 393 : 394, "%c%s"), GetPlayerChatColourCode(r->nick), r->nick);
    r->status = entered ? 1 : 0;
    RedrawAgendaLine(r->nick);
}

// ---- Invitations ----

struct Invitation {
    WORD id;
    WORD answer;
    int filteredText;
};
constexpr Invitation kInvitations[] = {
    {S::INVITEDTOMULTICHAT, C::OPENMULTICHAT, 413},      {S::INVITEDTOPRIVATECHAT, C::OPENPRIVATECHAT, 414},
    {S::INVITEDTOCLANINVITECHAT, C::OPENCLANINVITECHAT, 415}, {S::INVITEDTOPRIVATEMARKET, C::OPENPRIVATEMARKET, 419},
    {S::INVITEDTOMULTIBET, C::OPENMULTIBET, 420},
};

const Invitation* FindInvitation(WORD id) {
    for (const Invitation& i : kInvitations)
        if (i.id == id) return &i;
    return nullptr;
}

void OnInvitation(const Invitation& kind, const BYTE* d, DWORD n) {
    U32Packet p;
    if (!Read(d, n, p, kind.id)) return;
    const char* nick = NickOf(p.value);
    if (IsIgnoredChatFromPlayer(p.value)) {
        if (nick) ChatPrintf(0, GetFormat(kind.filteredText, "%s"), nick);
        return;
    }
    if (ClientBusyStatus()) return ClientDebugLog("(BUSY) Rejected invitation from %s", nick ? nick : "?");
    if (Camping) return ClientDebugLog("(CAMPING) Rejected invitation from %s", nick ? nick : "?");
    SendPlayerIdPacket(kind.answer, p.value);
}

// ---- Activities ----

BYTE InMultiChatFlag = 0;

// The activity players list: the host, then every listed player with its
// nick; false (logged) when the host's nick is unknown.
bool FillActivityPlayers(DWORD host, const std::vector<DWORD>& players, const char* packetName) {
    const char* hostNick = NickOf(host);
    if (!hostNick) {
        ClientDebugLog("#dERROR #aCan't find hostplayer on %s. Aborting", packetName);
        return false;
    }
    FreeNickList(ActivityPlayers, ActivityPlayerCount);
    AddNameToList(ActivityPlayers, ActivityPlayerCount, hostNick, host);
    for (DWORD id : players)
        if (const char* nick = NickOf(id)) AddNameToList(ActivityPlayers, ActivityPlayerCount, nick, id);
    return true;
}

// The date and time of a chat-log heading.
void LogActivityHeading(int text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char hour[16], date[16];
    std::strftime(hour, sizeof hour, "%H:%M:%S", &local);
    std::strftime(date, sizeof date, "%d/%m/%Y", &local);
    ChatLog(" ");
    ChatLog("%s [%s, %s]", GetText(text), hour, date);
}

// 69, 112.
void OnChatOpened(WORD id, const BYTE* d, DWORD n) {
    PlayerListPacket p;
    if (!Read(d, n, p, id)) return;
    const bool isPrivate = id == S::PRIVATECHATOPENED;
    SendStaticPosition();
    if (IsClanInfoWindowOpen() || IsClanCreateWindowOpen()) CloseAuxWindow();
    else if (game_status == MENU) MenuDone = 1;
    if (!FillActivityPlayers(p.host, p.players, isPrivate ? "PRIVATECHATOPENED" : "MULTICHATOPENED")) return;
    InMultiChatFlag = 1;
    if (OpenMultiChatWindow(isPrivate)) LogActivityHeading(isPrivate ? 964 : 963);
}

void SetClanFromHeader(const ClanHeader& h) {
    std::snprintf(ClanName, sizeof ClanName, "%.*s", 24, h.name);
    ClanLogo = h.logo;
    ClanFee = h.fee;
    ClanRules = h.rules;
    ClanRulesMask = h.rulesMask;
}

void SetClanMembers(const std::vector<NickEntry>& members) {
    FreeClanMemberList(ClanMembers, ClanMemberCount);
    for (const NickEntry& m : members) AddNickToList(ClanMembers, ClanMemberCount, m.accountId, m.slot, m.nick, m.playing);
}

// 115.
void OnClanInviteChatOpened(const BYTE* d, DWORD n) {
    ClanInviteChatPacket p;
    if (!Read(d, n, p, S::CLANINVITECHATOPENED)) return;
    if (!FillActivityPlayers(p.host, p.players, "CLANINVITECHATOPENED")) return;
    if (ClientClanId() == 0) {
        SetClanFromHeader(p.clan);
        SetClanMembers(p.members);
    }
    ClanInviteAgreed = 0;
    OpenClanInviteWindow();
}

// 78, 86.
void OnMarketOpened(WORD id, const BYTE* d, DWORD n) {
    MarketOpenedPacket p;
    if (!Read(d, n, p, id)) return;
    const bool bet = id == S::MULTIBETOPENED;
    if (!FillActivityPlayers(p.host, p.players, bet ? "MULTIBETOPENED" : "PRIVATEMARKETOPENED")) return;
    ClearOffers();
    for (const MarketOffer& o : p.offers)
        AddOfferEntry(&OfferEntries, &OfferEntryCount, o.type, o.value, o.count, o.placingPlayer, o.secondPlayer);
    TradeState = 0;
    TradeCompleted = 0;
    if (bet) OpenMultiBetWindow();
    else OpenTradeWindow();
}

void OnActivityJoined(const BYTE* d, DWORD n) {
    U32Packet p;
    if (!Read(d, n, p, S::MULTICHATJOINED)) return;
    const char* nick = NickOf(p.value);
    if (!nick) return ClientDebugLog("#dERROR #aCan't find player for MULTICHATJOINED packet. Aborting.");
    AddNameToList(ActivityPlayers, ActivityPlayerCount, nick, p.value);
    if (IsInMultiChat()) {
        WinListPrintf(kMultiChatWin, GetFormat(416, "%s"), nick);
        ChatLog(GetFormat(416, "%s"), nick);
    } else {
        WinListPrintf(kMessageWin, GetFormat(892, "%s"), nick);
    }
}

void OnActivityLeft(const BYTE* d, DWORD n) {
    U32Packet p;
    if (!Read(d, n, p, S::MULTICHATLEFT)) return;
    NickRecord* r = FindNameById(ActivityPlayers, p.value);
    if (!r) return ClientDebugLog("#dERROR #aCan't find player for MULTICHATLEFT packet. Aborting.");
    if (IsInMultiChat()) {
        WinListPrintf(kMultiChatWin, GetFormat(417, "%s"), r->nick);
        ChatLog(GetFormat(417, "%s"), r->nick);
    } else {
        ChatPrintf(0, GetFormat(893, "%s"), r->nick);
    }
    RemoveNickRecord(ActivityPlayers, ActivityPlayerCount, r);
}

void OnActivityString(const BYTE* d, DWORD n) {
    PlayerTextPacket p;
    if (!Read(d, n, p, S::MULTICHATSTRING)) return;
    NickRecord* r = ActivityPlayers ? FindNameById(ActivityPlayers, p.playerId) : nullptr;
    if (!r) return ClientDebugLog("#dERROR #aMULTICHATSTRING from a player out of the activity");
    const char* line = FormatChatLine(r->nick, p.text);
    ConsolePrintf("%s", line);
    WinListPrintf(IsInMultiChat() ? 10 : 12, "%s", line);
    ChatLog("%s", line);
}

// The list box that shows the inventory now: the trade or bet window's while
// it is open, else the inventory panel's, else none.
ListBox* ShownInventoryList() {
    if (TradeInventoryListBox) return TradeInventoryListBox;
    const WindowRec* panel = FindWin(kInventoryPanel);
    return panel ? panel->listBoxes : nullptr;
}

// An offer's units back to the client: money to its money, objects into the
// inventory and the list that shows it.
void TakeOffer(const OfferEntry& o) {
    if (o.id == kMoneyType) AddClientMoney(o.count);
    else AddInvItemCount(&InventoryItems, &InventoryItemCount, ShownInventoryList(), o.id, o.extra, o.count);
}

// The offers settled when a trade or bet closes without completing.
void SettleOffers() {
    const DWORD own = OwnPlayerId;
    for (const OfferEntry* o = OfferEntries; o; o = o->next) {
        // value x count in 64 bits, cut to the most money there is (u32 x u32
        // would overflow a signed 64-bit product).
        const std::uint64_t product = std::uint64_t{o->extra} * o->count;
        const std::int64_t price = product > 0xFFFFFFFFu ? 0xFFFFFFFFll : static_cast<std::int64_t>(product);
        if (o->playerA == own) {
            TakeOffer(*o);
            if (o->playerB != 0) AddClientMoney(-price);
        } else if (o->playerB == own) {
            AddClientMoney(price);
        }
    }
    ClearOffers();
}

void OnActivityClosed(const BYTE* d, DWORD n) {
    MultiChatClosedPacket p;
    if (!Read(d, n, p, S::MULTICHATCLOSED)) return;
    if (IsInMultiChat()) {
        InMultiChatFlag = 0;
        CloseMultiChatWindow();
        ChatLog(" ");
        ChatLog("-------%s-------", GetText(885));
        ChatLog(" ");
    } else if (AuxWindowType == 9) {
        const bool leader = ActivityPlayers && ActivityPlayers->id == OwnPlayerId;
        if (!ClanInviteAgreed) ChatPrintf(6, "%s", GetText(leader ? 405 : 406));
        CloseAuxWindow();
    } else if (AuxWindowType == 4 || AuxWindowType == 10) {
        const bool trade = AuxWindowType == 4;
        if (TradeCompleted && p.reason == 0) {
            ChatPrintf(6, "%s", GetText(trade ? 411 : 412));
            ClearOffers();
        } else {
            SettleOffers();
            const int base = trade ? 886 : 889;
            ChatPrintf(6, "%s", GetText(p.reason == 2 ? base : p.reason == 3 ? base + 1 : base + 2));
        }
        CloseAuxWindow();
    }
    if (ActivityPlayers && ActivityPlayers->id == p.host) FreeNickList(ActivityPlayers, ActivityPlayerCount);
    TradeCompleted = 0;
    TradeState = 0;
    SetClientNotBusy(false);
}


// 82: an offer placed by the client or another participant.
void OnOfferPlaced(const BYTE* d, DWORD n) {
    MarketOfferPacket p;
    if (!Read(d, n, p, S::MARKETOBJECTPLACED)) return;
    const MarketOffer& o = p.offer;
    const bool money = o.type == kMoneyType;
    if (o.placingPlayer == OwnPlayerId) {
        SetBusyCursor(0);
        ObjectWinWaiting = 0;
        if (money) {
            AddClientMoney(-static_cast<std::int64_t>(o.count));
            ChatPrintf(6, GetAmountFormat(421, "%u"), Amount(o.count));
        } else {
            InvItem* item = FindInvItem(InventoryItems, o.type);
            RemoveInvItemCount(&InventoryItems, &InventoryItemCount, TradeInventoryListBox, item, o.count);
            if (o.count == 1) ChatPrintf(6, GetFormat(422, "%s"), ObjectTypeName(o.type));
            else ChatPrintf(6, GetAmountFormat(423, "%u%s"), Amount(o.count), GetObjectShortName(o.type));
        }
    } else {
        const char* nick = NickOf(o.placingPlayer);
        if (!nick) nick = "";
        if (money) ChatPrintf(6, GetAmountFormat(424, "%s%u"), nick, Amount(o.count));
        else if (o.count == 1) ChatPrintf(6, GetFormat(425, "%s%s"), nick, ObjectTypeName(o.type));
        else ChatPrintf(6, GetAmountFormat(426, "%s%u%s"), nick, Amount(o.count), GetObjectShortName(o.type));
    }
    OfferEntry* merged = nullptr;
    if (money)
        for (OfferEntry* e = OfferEntries; e; e = e->next)
            if (e->playerA == o.placingPlayer && e->id == kMoneyType) merged = e;
    if (merged) merged->count += o.count;
    else AddOfferEntry(&OfferEntries, &OfferEntryCount, o.type, o.value, o.count, o.placingPlayer, o.secondPlayer);
    // Any OK pressed before is withdrawn.
    if (TradeState == 3) TradeState = 0;
    SetTradeAccepted(false);
    for (NickRecord* r = ActivityPlayers; r; r = r->next) r->slot = 0;
    RefreshTradeOffers();
    UpdateTradeWeightLabel();
    if (ObjectInfo && o.type < ObjectInfoCount && ObjectInfo[o.type].flags == 2) ChatPrintf(6, "%s", GetText(965));
}

// 83: a participant pressed OK.
void OnOfferOk(const BYTE* d, DWORD n) {
    U32Packet p;
    if (!Read(d, n, p, S::MARKETPRESSEDOK)) return;
    NickRecord* r = FindNameById(ActivityPlayers, p.value);
    if (!r) return ClientDebugLog("#dERROR #aMARKETPRESSEDOK from a player out of the activity");
    const bool bet = AuxWindowType == 10;
    if (p.value == OwnPlayerId) {
        TradeState = 3;
        SetTradeAccepted(true);
        ChatPrintf(6, "%s", GetText(bet ? 433 : 432));
    } else {
        ChatPrintf(6, GetFormat(bet ? 436 : 435, "%s"), r->nick);
    }
    r->slot = 1;
}

// 84: every offer of another participant comes to the client (not in a bet).
void OnTradeCompleted() {
    if (AuxWindowType == 10) return;
    for (const OfferEntry* o = OfferEntries; o; o = o->next)
        if (o->playerA != OwnPlayerId) TakeOffer(*o);
    TradeCompleted = 1;
    // The window's money line and label show what came until the close.
    RefreshTradeOffers();
}

// 88: every known roll shown, the first highest roll wins (0 never wins).
void OnBetResult(const BYTE* d, DWORD n) {
    BetResultPacket p;
    if (!Read(d, n, p, S::MULTIBETRESULT)) return;
    // Without a bet there are no stakes and no players to name.
    if (AuxWindowType != 10) return ClientDebugLog("#dERROR #aMULTIBETRESULT with no bet open dropped");
    TradeCompleted = 1;
    if (p.rolls.empty()) return;
    DWORD winner = 0;
    WORD best = 0;
    const char* winnerNick = "";
    for (const BetRoll& roll : p.rolls) {
        NickRecord* r = FindNameById(ActivityPlayers, roll.playerId);
        if (!r) continue;
        ChatPrintf(6, GetFormat(437, "%s%d"), r->nick, static_cast<int>(roll.roll));
        if (roll.roll > best) {
            best = roll.roll;
            winner = roll.playerId;
            winnerNick = r->nick;
        }
    }
    ChatPrintf(6, GetFormat(438, "%s"), winnerNick);
    const bool won = best > 0 && ClientNetPlayer && winner == ClientNetPlayer->id;
    if (!won) {
        ChatPrintf(6, GetFormat(439, "%s"), winnerNick);
        ClearOffers();
        return CloseMultiChat();
    }
    ChatPrintf(6, "%s", GetText(440));
    for (const OfferEntry* o = OfferEntries; o; o = o->next) TakeOffer(*o);
    ClearOffers();
    CloseMultiChat();
}

// ---- Clans ----

void ClearClan() {
    SetClientClanId(0);
    SetClientLeadership(0.0f);
    ClanLogo = -1;
    ClanFee = ClanRules = ClanRulesMask = 0;
    ClanName[0] = 0;
    FreeClanMemberList(ClanMembers, ClanMemberCount);
}

void SetRelatedClans(const std::vector<DWORD>& allied, const std::vector<DWORD>& others) {
    FreeClanList(RelatedClans, RelatedClanCount);
    for (DWORD id : allied) AddClanToList(RelatedClans, RelatedClanCount, id, "", 2);
    for (DWORD id : others) AddClanToList(RelatedClans, RelatedClanCount, id, "", 0);
}

bool ClientLeads() { return ClientLeadership() == -1.0f; }

// 90, 100.
void OnClanInfo(WORD id, const BYTE* d, DWORD n) {
    ClanInfoPacket p;
    if (!Read(d, n, p, id)) return;
    SetClanFromHeader(p.clan);
    SetClanMembers(p.members);
    if (id == S::CLAN_INFO) return SetRelatedClans(p.clansA, p.clansB);
    SetClientClanId(p.clan.clanId);
    SetClientLeadership(0.0f);
    AddClientMoney(-static_cast<std::int64_t>(ClanFee));
    ChatPrintf(6, GetFormat(443, "%s"), ClanName);
    RedrawNetPlayerList();
}

void OnClanCreated(const BYTE* d, DWORD n) {
    ClanCreatedPacket p;
    if (!Read(d, n, p, S::CLAN_CREATED)) return;
    ClientDebugLog("CLAN_CREATED [%u] logo %u", static_cast<unsigned>(p.clan.clanId), static_cast<unsigned>(p.clan.logo));
    SetClientClanId(p.clan.clanId);
    SetClientLeadership(-1.0f);
    FreeClanMemberList(ClanMembers, ClanMemberCount);
    SetClanFromHeader(p.clan);
    AddNickToList(ClanMembers, ClanMemberCount, AccountId, static_cast<BYTE>(SelectedSlot), ClientNick(), 1);
    ChatPrintf(0, GetFormat(441, "%s"), ClanName);
    CloseAuxWindow();
    RefreshNetPlayerEntry(ClientNick());
}

// 94, 101.
void OnClanGone(WORD id) {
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
    if (!Read(d, n, p, S::CLAN_PLAYERADDED)) return;
    const NickEntry& e = p.entry;
    ChatPrintf(6, GetFormat(442, "%s%s"), e.nick, ClanName);
    AddNickToList(ClanMembers, ClanMemberCount, e.accountId, e.slot, e.nick, e.playing);
    if (ClientLeads()) AddClientMoney(ClanFee);
    RefreshNetPlayerEntry(e.nick);
}

// 99, 102, 103, 104: a member by account id and slot.
NickRecord* FindMember(WORD id, const BYTE* d, DWORD n) {
    AccountSlotPacket p;
    if (!Read(d, n, p, id)) return nullptr;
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
    char nick[sizeof r->nick];
    std::memcpy(nick, r->nick, sizeof nick);
    RemoveNickRecord(ClanMembers, ClanMemberCount, r);
    RefreshNetPlayerEntry(nick);
}

// The member becomes the first of the member list.
void MoveToFront(NickRecord* r) {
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
    MoveToFront(r);
    if (ClientLeads()) {
        SetClientLeadership(0.0f);
        RefreshClanInfoButtons();
    }
    if (strcasecmp(r->nick, ClientNick()) == 0) {
        SetClientLeadership(-1.0f);
        if (IsClanInfoWindowOpen()) RefreshClanInfoButtons();
        SendEmptyPacket(C::CLAN_LISTCLANS);
    }
}

void OnClanParams(const BYTE* d, DWORD n) {
    ClanParamsPacket p;
    if (!Read(d, n, p, S::CLAN_PARAMSCHANGED)) return;
    ClanFee = p.fee;
    ClanRules = p.rules;
    ClanRulesMask = p.rulesMask;
    if (ClientLeads()) SetRelatedClans(p.clansA, p.clansB);
    NetMsg_ClanParamsChanged();
}

// 118: host first, then the invited player.
void OnClanInviteOk(const BYTE* d, DWORD n) {
    U32Packet p;
    if (!Read(d, n, p, S::CLANINVITEPRESSEDOK)) return;
    NickRecord* leader = ActivityPlayers;
    NickRecord* invited = leader ? leader->next : nullptr;
    NickRecord* presser = FindNameById(ActivityPlayers, p.value);
    if (!leader || !invited || !presser) return ClientDebugLog("#dERROR #aCLANINVITEPRESSEDOK out of the invitation");
    const DWORD own = OwnPlayerId;
    const bool clientLeads = leader->id == own;
    NickRecord* other = clientLeads ? invited : leader;
    NickRecord* self = clientLeads ? leader : invited;
    if (p.value == own) {
        TradeState = 3;
        if (clientLeads) ChatPrintf(6, GetFormat(452, "%s"), other->nick);
        else ChatPrintf(6, "%s", GetText(454));
        if (!other->slot) ChatPrintf(6, GetFormat(453, "%s"), other->nick);
    } else {
        ChatPrintf(6, GetFormat(clientLeads ? 455 : 457, "%s"), presser->nick);
        if (!self->slot) ChatPrintf(6, "%s", GetText(456));
    }
    presser->slot = 1;
    if (leader->slot && invited->slot) ClanInviteAgreed = 1;
}

// ---- Bank ----

void OnBankOpened(const BYTE* d, DWORD n) {
    BankOpenedPacket p;
    if (!Read(d, n, p, S::BANKOPENED)) return;
    ClientDebugLog("Received BANKOPENED with [%d] objects", static_cast<int>(p.objects.size()));
    BankMoney = p.money;
    FreeInvItemList(&OtherItems, &OtherItemCount);
    for (const GameObjectEntry& o : p.objects) NewInvItem(&OtherItems, &OtherItemCount, o.type, o.value, o.count);
    OpenBankWindow(1);
}

void OnBankDestroy(const BYTE* d, DWORD n) {
    BankDestroyPacket p;
    if (!Read(d, n, p, S::BANKDESTROY)) return;
    InvItem* item = FindInvItem(OtherItems, p.type);
    if (!item) return ClientDebugLog("#dERROR #aBANKDESTROY of object %u not in the bank", static_cast<unsigned>(p.type));
    SetBusyCursor(0);
    OnBankDestroyed(item, p.count);
}

// ---- Supplies ----

void FreeSupplyObjects(WORD supplyId) {
    const int type = SupplyTypeOf(supplyId);
    if (type == 4) DestroyBankLists();  // a container's lines point at its objects
    if (type == 0) FreeCatalogList(&CatalogItems, &CatalogItemCount);
    else if (type == 1 || type == 2 || type == 4) FreeInvItemList(&OtherItems, &OtherItemCount);
}

void OnSupplyClosed(const BYTE* d, DWORD n) {
    SupplyClosedPacket p;
    if (!Read(d, n, p, S::SUPPLYCLOSED)) return;
    if (p.supplyId == kLootSupply) {
        SetBusyCursor(0);
        if (WindowRec* loot = FindWin(kSupplyWin)) CloseWin(loot);
        ClientDebugLog("LOOT Supply CLOSED!");
        return;
    }
    CloseAuxWindow();
    SetClientNotBusy(false);
    FreeSupplyObjects(p.supplyId);
}

// 210: the reason a supply refused the client, on channel 0.
void OnSupplyDenied(const BYTE* d, DWORD n) {
    SupplyDeniedPacket p;
    if (!Read(d, n, p, S::SUPPLYDENIED)) return;
    SetBusyCursor(0);
    switch (p.reason) {
    case 0: return ChatPrintf(0, "%s", "#d<SUPPLYERROR_NOTALLOWEDOFFENCE>");
    // The needed skill's name comes with the supplies' requirements, not loaded here.
    case 1: return ChatPrintf(0, "%s", "#d<UNRESOLVED SUPPLY_ERROR NOTSKILLED>");
    case 2: return ChatPrintf(0, "%s", "#d<SUPPLYERROR_NOTSKILLEDENOUGH>");
    case 3: return ChatPrintf(0, "%s", GetText(851));
    case 4: return ChatPrintf(0, "%s", GetText(852));
    case 5: return ChatPrintf(0, "%s", GetText(853));
    case 6:
        ChatPrintf(0, "%s", GetText(851));
        if (ClientEntity) StopEntity(ClientEntity);
        return;
    case 7: return ChatPrintf(0, "%s", GetText(855));
    case 8: return ChatPrintf(0, "%s", GetText(854));
    default: return ChatPrintf(0, "%s", "#d<Undefined #nSUPPLYDENIED#d Error>");
    }
}

// An object entry announced: one unit or several (the text numbers of the two forms).
void Announce(const GameObjectEntry& o, int oneText, int severalText) {
    if (o.count == 1) ChatPrintf(0, GetFormat(oneText, "%s"), ObjectTypeName(o.type));
    else ChatPrintf(0, GetAmountFormat(severalText, "%u%s"), Amount(o.count), GetObjectShortName(o.type));
}

void TakeEntry(const GameObjectEntry& o) {
    if (o.type == kMoneyType) AddClientMoney(o.count);
    else AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, o.type, o.value, o.count);
}

bool WasGiven(WORD type) {
    for (WORD t : GivenObjects) {
        if (t == 0) return false;
        if (t == type) return true;
    }
    return false;
}

// The supply's actor's name, first letter in upper case; null without one.
const char* SupplyActorName() {
    const char* name = SupplyActor ? GetPlayerComName(SupplyActor) : nullptr;
    return name && name[0] ? CapitalizeFirstLetter(name) : nullptr;
}

// Objects a supply handed over go into the inventory, shown in the supply
// window's inventory list while it is open.
// The list of a window while it is open.
ListBox* ListOf(DWORD id) {
    WindowRec* w = FindWin(id);
    return w ? w->listBoxes : nullptr;
}

void TakeIntoInventory(const GameObjectEntry& o) {
    // No units, or no object: nothing to hold.
    if (!o.count || !o.type) return ClientDebugLog("#dERROR #aSupply gave %u of object %u", static_cast<unsigned>(o.count),
                                                   static_cast<unsigned>(o.type));
    AddInvItemCount(&InventoryItems, &InventoryItemCount, ListOf(kSupplyInventoryWin), o.type, o.value, o.count);
}

void QuestAnswer(const SupplyResultPacket& p) {
    SetBusyCursor(0);
    const char* actor = SupplyActorName();
    switch (p.messageCode) {
    case 0xfffb:
    case 0xfffe:
        if (actor) ChatPrintf(0, GetFormat(859, "%s"), actor);
        else ChatPrintf(0, "%s", GetText(860));
        break;
    case 0xffff: ChatPrintf(0, "%s", GetText(861)); break;
    case 0xfffd: ChatPrintf(0, "%s", GetText(862)); break;
    case 0xfffc: ChatPrintf(0, "%s", GetText(863)); break;
    case 0xfffa: ChatPrintf(0, "%s", "<INVALID ERRORTEXTID: tooexpensive on quest?>"); break;
    case 0xfff9: ChatPrintf(0, "%s", "<INVALID ERRORTEXTID: OBJECTNOTAVAILABLE on quest?>"); break;
    case 0xfff8:
        if (actor) ChatPrintf(0, GetFormat(864, "%s"), actor);
        else ChatPrintf(0, "%s", "<INVALID ERRORTEXTID: LOREOBJECTCONFLICT on quest?>");
        break;
    default: {
        // A supplies text counted from 1.
        if (!SuppliesTexts || !SuppliesTextCount) return AbortGame("ERROR", "%s", "We have no textquestlist active!");
        const char* text = GetSupplyText(p.messageCode - 1u);
        if (actor) ChatPrintf(0, GetFormat(836, "%s%s"), actor, text ? text : "");
        else ChatPrintf(0, "#x'%s'", text ? text : "");
        break;
    }
    }
    const bool announce = p.messageCode < 0xfff9;
    for (const GameObjectEntry& o : p.objects) {
        if (o.type != kMoneyType) TakeIntoInventory(o);
        if (!announce) continue;
        if (o.type == kMoneyType)
            ChatPrintf(0, GetAmountFormat(865, "%u%s"), Amount(o.count), actor ? actor : "");
        else if (!actor)
            Announce(o, 867, 869);
        else if (o.count == 1)
            ChatPrintf(0, GetFormat(866, "%s%s"), actor, ObjectTypeName(o.type));
        else
            ChatPrintf(0, GetAmountFormat(868, "%s%u%s"), actor, Amount(o.count), GetObjectShortName(o.type));
    }
}

void CombinatorAnswer(const SupplyResultPacket& p) {
    SetBusyCursor(0);
    switch (p.messageCode) {
    case 0: break;
    case 0xfffe: ChatPrintf(0, "%s", GetText(870)); break;
    case 0xffff: ChatPrintf(0, "%s", GetText(871)); break;
    case 0xfff8: ChatPrintf(0, "%s", GetText(872)); break;
    case 0xfff6: ChatPrintf(0, "%s", GetText(873)); break;
    default: ChatPrintf(0, "%s", "<invalid combination with undefined message?>"); break;
    }
    const SupplyInfo* supply = GetSupplyInfo(p.supplyId);
    for (const GameObjectEntry& o : p.objects) {
        if (o.type == kMoneyType) continue;
        TakeIntoInventory(o);
        if (p.messageCode == 0xfffe) continue;
        if (WasGiven(o.type)) ChatPrintf(0, GetFormat(874, "%s"), ObjectTypeName(o.type));
        else if (supply && supply->byte23) Announce(o, 875, 876);
        else Announce(o, 877, 878);
    }
}

void LootAnswer(const SupplyResultPacket& p) {
    if (p.objects.empty()) {
        if (p.messageCode == 0xfff8) ChatPrintf(0, "%s", GetText(881));
    } else {
        const GameObjectEntry& o = p.objects[0];
        TakeEntry(o);
        RemoveLootLine(o.type);
        if (o.type == kMoneyType) {
            ClientDebugLog("Looting money!");
            ChatPrintf(0, GetAmountFormat(880, "%u"), Amount(o.count));
        } else {
            ClientDebugLog("Looting %s", ObjectTypeName(o.type));
            ChatPrintf(0, GetFormat(879, "%s"), ObjectTypeName(o.type));
        }
    }
    WindowRec* loot = FindWin(kSupplyWin);
    if (!loot || !loot->listBoxes || !loot->listBoxes->items) {
        SendEmptyPacket(C::CLOSESUPPLY);
        SetBusyCursor(1);
        if (loot) CloseWin(loot);
    } else {
        SetBusyCursor(0);
    }
}

// 207: what a supply gave the client.
void OnGotObjects(const BYTE* d, DWORD n) {
    SupplyResultPacket p;
    if (!Read(d, n, p, S::GOTOBJECTSFROMSUPPLY)) return;
    const int type = p.supplyId == kLootSupply ? -2 : SupplyTypeOf(p.supplyId);
    if (type == -1) {
        ClientDebugLog("#dERROR #aCan't point to SUPPLYinfo, can't find ID[%d] received from server",
                       static_cast<int>(p.supplyId));
        return OpenConsole();
    }
    if (p.playerId != OwnPlayerId) return;
    const DWORD oldMoney = ClientMoney();
    SetClientMoney(p.money);
    RefreshSupplyList();
    switch (type) {
    case 0:
        if (p.objects.empty()) break;
        if (p.objects[0].count == 1) {
            ChatPrintf(0, GetAmountFormat(397, "%u%s"), Amount(GetShopPrice(p.objects[0].type)),
                       ObjectTypeName(p.objects[0].type));
        } else {
            // Price x count in 64 bits: what was bought, however large.
            const std::uint64_t paid = std::uint64_t{GetShopPrice(p.objects[0].type)} * p.objects[0].count;
            ChatPrintf(0, GetAmountFormat(398, "%u%u%s"), Amount(paid), Amount(p.objects[0].count),
                       GetObjectShortName(p.objects[0].type));
        }
        OnObjectBought(p.objects[0].type, p.objects[0].count, p.objects[0].value);
        break;
    case 4:
        for (std::size_t i = 0; i < p.objects.size(); ++i)
            OnBankExtracted(d + kSupplyEntriesAt + i * GameObjectEntry::kMinSize, GameObjectEntry::kMinSize);
        break;
    case 3:
        if (p.objects.empty()) {
            if (p.messageCode == 8) ChatPrintf(0, "%s", GetText(854));
            break;
        }
        AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, p.objects[0].type, p.objects[0].value, p.objects[0].count);
        if (oldMoney != p.money)
            ChatPrintf(0, GetAmountFormat(856, "%u%s"), Amount(Excess(oldMoney, p.money)),
                       ObjectTypeName(p.objects[0].type));
        else if (p.objects[0].count == 1) ChatPrintf(0, GetFormat(858, "%s"), ObjectTypeName(p.objects[0].type));
        else
            ChatPrintf(0, GetAmountFormat(857, "%u%s"), Amount(p.objects[0].count),
                       GetObjectShortName(p.objects[0].type));
        break;
    case 1: QuestAnswer(p); break;
    case 2: CombinatorAnswer(p); break;
    case -2: LootAnswer(p); break;
    default: break;
    }
}

void OnObjectsGiven(const BYTE* d, DWORD n) {
    SupplyResultPacket p;
    if (!Read(d, n, p, S::OBJECTSGIVENTOSUPPLY)) return;
    ClientDebugLog("Received OBJECTSGIVENTOSUPPLY");
    if (p.playerId != OwnPlayerId) return ClientDebugLog("             ...from other player!");
    ClientDebugLog("             ...from client!");
    std::memset(GivenObjects, 0, sizeof GivenObjects);
    const DWORD oldMoney = ClientMoney();
    SetClientMoney(p.money);
    const int type = SupplyTypeOf(p.supplyId);
    if (type < 0) {
        ClientDebugLog("#dERROR #aCan't point to SUPPLYinfo, can't find ID[%d] received from server",
                       static_cast<int>(p.supplyId));
        return OpenConsole();
    }
    if (type == 4) {
        // Each entry's own bytes, as the bank window reads an inserted object.
        for (std::size_t i = 0; i < p.objects.size(); ++i)
            OnBankInserted(d + kSupplyEntriesAt + i * GameObjectEntry::kMinSize, GameObjectEntry::kMinSize);
        return;
    }
    if (type == 0) {
        if (p.objects.empty()) return;
        const GameObjectEntry& o = p.objects[0];
        const unsigned long long gained = Amount(Excess(p.money, oldMoney));
        if (o.count == 1) ChatPrintf(0, GetAmountFormat(400, "%u%s"), gained, ObjectTypeName(o.type));
        else ChatPrintf(0, GetAmountFormat(402, "%u%u%s"), gained, Amount(o.count), GetObjectShortName(o.type));
        return OnObjectSold(o.type, o.count);
    }
    if (type != 1 && type != 2) return;
    int given = 0;
    for (const GameObjectEntry& o : p.objects) {
        if (given < kGivenObjectsSize) GivenObjects[given++] = o.type;
        // What the supply window gave left the inventory when it entered the
        // give list: it leaves the give list now. Given without the window,
        // it leaves the inventory.
        if (InvItem* offered = FindInvItem(OtherItems, o.type)) {
            RemoveInvItemCount(&OtherItems, &OtherItemCount, ListOf(kSupplyGoodsWin), offered, o.count);
            continue;
        }
        InvItem* item = o.type == kMoneyType ? nullptr : FindInvItem(InventoryItems, o.type);
        if (!item) {
            if (o.type == kMoneyType) continue;  // the packet's money already says what is left
            ClientDebugLog("#dERROR #aBig movida!");
            break;
        }
        RemoveInvItemCount(&InventoryItems, &InventoryItemCount, ListOf(kSupplyInventoryWin), item, o.count);
    }
    RefreshSupplyGiveButton();
}

}  // namespace

const char* ObjectTypeName(WORD type) {
    return ObjectInfo && type < ObjectInfoCount && ObjectInfo[type].name ? ObjectInfo[type].name : "";
}

DWORD ClientMoney() { return plat::LoadU32(ClientCharacter + kMoneyAt); }
void SetClientMoney(DWORD money) { plat::StoreU32(ClientCharacter + kMoneyAt, money); }
void AddClientMoney(std::int64_t amount) {
    const std::int64_t money = static_cast<std::int64_t>(ClientMoney()) + amount;
    SetClientMoney(money < 0 ? 0 : money > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<DWORD>(money));
}
DWORD ClientClanId() { return plat::LoadU32(ClientCharacter + kClanIdAt); }
void SetClientClanId(DWORD clanId) { plat::StoreU32(ClientCharacter + kClanIdAt, clanId); }
float ClientLeadership() {
    float v;
    std::memcpy(&v, ClientCharacter + kLeaderAt, sizeof v);
    return v;
}
void SetClientLeadership(float value) { std::memcpy(ClientCharacter + kLeaderAt, &value, sizeof value); }

BYTE IsInMultiChat() { return InMultiChatFlag && game_status == BRENMOOR; }

void CloseMultiChat() {
    InMultiChatFlag = 0;
    if (ActivityPlayers) SendCloseMultiChat(ActivityPlayers->id);
}

void FreeSocialLists() {
    FreeNickList(AgendaList, AgendaCount);
    FreeNickList(ActivityPlayers, ActivityPlayerCount);
    FreeClanMemberList(ClanMembers, ClanMemberCount);
    FreeClanList(RelatedClans, RelatedClanCount);
    ClearOffers();
    FreeInvItemList(&OtherItems, &OtherItemCount);
    BankMoney = 0;
    ResetClientBankCopy();
    std::memset(GivenObjects, 0, sizeof GivenObjects);
    TradeCompleted = TradeState = ClanInviteAgreed = 0;
    InMultiChatFlag = 0;
    ClanName[0] = 0;
    ClanLogo = -1;
    ClanFee = ClanRules = ClanRulesMask = 0;
}

void FreeClanMemberList() { FreeClanMemberList(ClanMembers, ClanMemberCount); }
void FreeClanList() { FreeClanList(RelatedClans, RelatedClanCount); }

void NetMsg_SocialPacket(WORD id, const BYTE* d, DWORD n) {
    if (const Invitation* kind = FindInvitation(id)) return OnInvitation(*kind, d, n);
    switch (id) {
    case S::FRIENDPLAYERSLIST: return OnFriendsList(d, n);
    case S::AGENDAPLAYERADDED: return OnAgendaAdded(d, n);
    case S::AGENDAPLAYERREMOVED:
    case S::AGENDAPLAYERDIED: return OnAgendaRemoved(id, d, n);
    case S::AGENDAPLAYERENTERED:
    case S::AGENDAPLAYERLEFT: return OnAgendaPlaying(id, d, n);
    case S::MULTICHATOPENED:
    case S::PRIVATECHATOPENED: return OnChatOpened(id, d, n);
    case S::CLANINVITECHATOPENED: return OnClanInviteChatOpened(d, n);
    case S::PRIVATEMARKETOPENED:
    case S::MULTIBETOPENED: return OnMarketOpened(id, d, n);
    case S::MULTICHATJOINED: return OnActivityJoined(d, n);
    case S::MULTICHATLEFT: return OnActivityLeft(d, n);
    case S::MULTICHATSTRING: return OnActivityString(d, n);
    case S::MULTICHATBANNED: return ChatPrintf(6, "%s", GetText(884));
    case S::MULTICHATCLOSED: return OnActivityClosed(d, n);
    case S::MULTIBETRESULT: return OnBetResult(d, n);
    case S::MARKETOBJECTPLACED: return OnOfferPlaced(d, n);
    case S::MARKETPRESSEDOK: return OnOfferOk(d, n);
    case S::MARKETCOMPLETED: return OnTradeCompleted();
    case S::CLAN_INFO:
    case S::CLAN_JOINEDTOCLAN: return OnClanInfo(id, d, n);
    case S::CLAN_CREATED: return OnClanCreated(d, n);
    case S::CLAN_DESTROYED:
    case S::CLAN_REMOVEDFROMCLAN: return OnClanGone(id);
    case S::CLAN_PLAYERADDED: return OnClanPlayerAdded(d, n);
    case S::CLAN_PLAYERREMOVED: return OnClanMemberRemoved(d, n);
    case S::CLAN_PLAYERENTERED:
    case S::CLAN_PLAYERLEFT: return OnClanMemberPlaying(id, d, n);
    case S::CLAN_LEADERCHANGED: return OnClanLeaderChanged(d, n);
    case S::CLAN_PARAMSCHANGED: return OnClanParams(d, n);
    case S::CLAN_NAMETAKEN: OpenMessageWin(GetText(538), GetText(258), "%s", GetText(539)); return;
    case S::CLAN_CLANSLIST: return NetMsg_ClanClansList(d, n);
    case S::CLANINVITEPRESSEDOK: return OnClanInviteOk(d, n);
    case S::PLAYERALREADYINACLAN: {
        U32Packet p;
        if (!Read(d, n, p, id)) return;
        if (const char* nick = NickOf(p.value)) ChatPrintf(6, GetFormat(450, "%s"), nick);
        return ChatPrintf(6, "%s", GetText(451));
    }
    case S::BANKOPENED: return OnBankOpened(d, n);
    case S::BANKCLOSED:
        // The stored list's lines point at the stored objects: they go first.
        CloseAuxWindow();
        DestroyBankLists();
        FreeInvItemList(&OtherItems, &OtherItemCount);
        return;
    case S::BANKEXTRACTED: return OnBankExtracted(d, n);
    case S::BANKINSERTED: return OnBankInserted(d, n);
    case S::BANKDESTROY: return OnBankDestroy(d, n);
    case S::BANKUNAVAILABLE: SetBusyCursor(0); return ChatPrintf(0, "%s", GetText(960));
    case S::BANKINUSE: SetBusyCursor(0); return ChatPrintf(6, "%s", GetText(396));
    case S::SUPPLYCLOSED: return OnSupplyClosed(d, n);
    case S::OBJECTSGIVENTOSUPPLY: return OnObjectsGiven(d, n);
    case S::SUPPLYDENIED: return OnSupplyDenied(d, n);
    case S::GOTOBJECTSFROMSUPPLY: return OnGotObjects(d, n);
    default:
        ClientDebugLog("Packet %u (%u bytes) not handled yet", static_cast<unsigned>(id), static_cast<unsigned>(n));
        return;
    }
}
