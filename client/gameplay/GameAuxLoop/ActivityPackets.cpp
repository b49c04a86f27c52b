// The activities' packets: the invitations (answered unless the player is
// ignored, busy or camping), the multichat and private chat, the private
// market and the multi-bet: their opening, joins, leaves, lines, offers, OKs,
// results and close, which the trade and bet windows show.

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
#include "client/gameplay/GameplayHooks.h"
#include "client/windows/WindowsHooks.h"
#include "client/services/GameStatus.h"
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

// An amount as the amount formats take it (GetAmountFormat).
unsigned long long Amount(std::uint64_t value) { return value; }
// Money moves through the offers as an object of this type, with the amount in the count. The
// handlers compare against it to change the client's money instead of its inventory.
constexpr WORD kMoneyType = 1;

// ---- Invitations ----

struct Invitation {
    WORD id;
    // The client packet sent back with the inviter's player id when the invitation is accepted.
    WORD answer;
    // Number of the chat text shown when the inviter is on the ignore list; its format takes the
    // nick as one %s.
    int filteredText;
};
constexpr Invitation kInvitations[] = {
    {S::INVITEDTOMULTICHAT, C::OPENMULTICHAT, 413},      {S::INVITEDTOPRIVATECHAT, C::OPENPRIVATECHAT, 414},
    {S::INVITEDTOCLANINVITECHAT, C::OPENCLANINVITECHAT, 415}, {S::INVITEDTOPRIVATEMARKET, C::OPENPRIVATEMARKET, 419},
    {S::INVITEDTOMULTIBET, C::OPENMULTIBET, 420},
};

// Linear search by server packet id; null for an id outside the table.
const Invitation* FindInvitation(WORD id) {
    for (const Invitation& i : kInvitations)
        if (i.id == id) return &i;
    return nullptr;
}

// Accepts an invitation on the player's behalf unless a check stops it. The ignore test comes
// first, so an ignored inviter leaves a chat line even while the player is busy or camping; those
// two refusals go to the debug log alone. No refusal sends a packet to the server.
void OnInvitation(const Invitation& kind, const BYTE* d, DWORD n) {
    U32Packet p;
    if (!ReadPayload(d, n, p, kind.id)) return;
    // Null when the nick is not known. The ignored branch then prints nothing and the log lines
    // show "?", but the invitation can still be accepted, since the reply needs only the id.
    const char* nick = PlayerNickOf(p.value);
    if (IsIgnoredChatFromPlayer(p.value)) {
        if (nick) ChatPrintf(0, GetFormat(kind.filteredText, "%s"), nick);
        return;
    }
    if (ClientBusyStatus()) return ClientDebugLog("(BUSY) Rejected invitation from %s", nick ? nick : "?");
    if (Camping) return ClientDebugLog("(CAMPING) Rejected invitation from %s", nick ? nick : "?");
    SendPlayerIdPacket(kind.answer, p.value);
}

// The lookup is dereferenced unchecked, so this handler must be registered only for ids in
// kInvitations, as RegisterActivityPackets does by looping over that table.
void OnInvitationPacket(WORD id, const BYTE* d, DWORD n) { OnInvitation(*FindInvitation(id), d, n); }

// ---- Activities ----

void LogActivityHeading(int text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // "23:59:59" needs 9 bytes and "31/12/2024" needs 11, terminators included, so 16 holds both.
    char hour[16], date[16];
    std::strftime(hour, sizeof hour, "%H:%M:%S", &local);
    std::strftime(date, sizeof date, "%d/%m/%Y", &local);
    ChatLog(" ");
    ChatLog("%s [%s, %s]", GetText(text), hour, date);
}

// 69, 112.
void OnChatOpened(WORD id, const BYTE* d, DWORD n) {
    PlayerListPacket p;
    if (!ReadPayload(d, n, p, id)) return;
    const bool isPrivate = id == S::PRIVATECHATOPENED;
    SendStaticPosition();
    // A clan window or the menu gives way to the chat. This happens before the player list is
    // filled, so the window is closed even when the fill fails and the handler stops.
    if (IsClanInfoWindowOpen() || IsClanCreateWindowOpen()) CloseAuxWindow();
    else if (game_status == MENU && WindowsGame.endMenu) WindowsGame.endMenu();
    if (!FillActivityPlayers(p.host, p.players, isPrivate ? "PRIVATECHATOPENED" : "MULTICHATOPENED")) return;
    // Marks the activity as a chat; OnActivityClosed clears it again.
    InMultiChatFlag = 1;
    if (OpenMultiChatWindow(isPrivate)) LogActivityHeading(isPrivate ? 964 : 963);
}

// 78, 86.
void OnMarketOpened(WORD id, const BYTE* d, DWORD n) {
    MarketOpenedPacket p;
    if (!ReadPayload(d, n, p, id)) return;
    const bool bet = id == S::MULTIBETOPENED;
    if (!FillActivityPlayers(p.host, p.players, bet ? "MULTIBETOPENED" : "PRIVATEMARKETOPENED")) return;
    // Offers of an earlier market go before the packet's own are entered. A packet whose players
    // cannot be filled in has already returned, leaving the old offers alone.
    ClearOffers();
    for (const MarketOffer& o : p.offers)
        AddOfferEntry(&OfferEntries, &OfferEntryCount, o.type, o.value, o.count, o.placingPlayer, o.secondPlayer);
    // The own OK (state 3) and the completed mark belong to one market, so both start at 0 before
    // the window opens.
    TradeState = 0;
    TradeCompleted = 0;
    if (bet) OpenMultiBetWindow();
    else OpenTradeWindow();
}

void OnActivityJoined(const BYTE* d, DWORD n) {
    U32Packet p;
    if (!ReadPayload(d, n, p, S::MULTICHATJOINED)) return;
    const char* nick = PlayerNickOf(p.value);
    if (!nick) return ClientDebugLog("#dERROR #aCan't find player for MULTICHATJOINED packet. Aborting.");
    // The later handlers find participants by id in this list: chat lines, OKs and bet rolls from
    // a player missing here are dropped or skipped.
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
    if (!ReadPayload(d, n, p, S::MULTICHATLEFT)) return;
    NickRecord* r = FindNameById(ActivityPlayers, p.value);
    if (!r) return ClientDebugLog("#dERROR #aCan't find player for MULTICHATLEFT packet. Aborting.");
    if (IsInMultiChat()) {
        WinListPrintf(kMultiChatWin, GetFormat(417, "%s"), r->nick);
        ChatLog(GetFormat(417, "%s"), r->nick);
    } else {
        ChatPrintf(0, GetFormat(893, "%s"), r->nick);
    }
    // Removed last, because the farewell lines above still read the nick from this record.
    RemoveNickRecord(ActivityPlayers, ActivityPlayerCount, r);
}

void OnActivityString(const BYTE* d, DWORD n) {
    PlayerTextPacket p;
    if (!ReadPayload(d, n, p, S::MULTICHATSTRING)) return;
    NickRecord* r = ActivityPlayers ? FindNameById(ActivityPlayers, p.playerId) : nullptr;
    if (!r) return ClientDebugLog("#dERROR #aMULTICHATSTRING from a player out of the activity");
    // The finished line is passed on as a "%s" argument, so a percent sign typed by a player is
    // printed and not read as a format.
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
    // For money the count is the amount and extra is not used; for an object, extra goes into the
    // inventory with it.
    if (o.id == kMoneyType) AddClientMoney(o.count);
    else AddInvItemCount(&InventoryItems, &InventoryItemCount, ShownInventoryList(), o.id, o.extra, o.count);
}

// The offers settled when a trade or bet closes without completing.
void SettleOffers() {
    // Undoes the offers as far as they concern this player. An own offer comes back, and if it
    // names a second player its price leaves the client's money; the second player gets that price
    // back. With extra 50 and count 3, the placer regains 3 units and loses 150, while the second
    // player gains 150. Offers between other players change nothing here.
    const DWORD own = OwnPlayerId;
    for (const OfferEntry* o = OfferEntries; o; o = o->next) {
        // value x count in 64 bits, cut to the most money there is (u32 x u32
        // would overflow a signed 64-bit product).
        const std::uint64_t product = std::uint64_t{o->extra} * o->count;
        // For example 100000 x 50000 = 5000000000 is cut to 4294967295. The result is signed so
        // that it can be negated for the placer.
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

// The packet does not say which activity ended; the client's own state decides, with the chat
// tested first, then the open window type. The shared state at the end is reset in every case.
void OnActivityClosed(const BYTE* d, DWORD n) {
    MultiChatClosedPacket p;
    if (!ReadPayload(d, n, p, S::MULTICHATCLOSED)) return;
    if (IsInMultiChat()) {
        InMultiChatFlag = 0;
        CloseMultiChatWindow();
        ChatLog(" ");
        ChatLog("-------%s-------", GetText(885));
        ChatLog(" ");
    } else if (AuxWindowType == 9) {
        // The head of the player list is taken as the host, so the leader is the player whose own
        // id stands there.
        const bool leader = ActivityPlayers && ActivityPlayers->id == OwnPlayerId;
        if (!ClanInviteAgreed) ChatPrintf(6, "%s", GetText(leader ? 405 : 406));
        CloseAuxWindow();
    } else if (AuxWindowType == 4 || AuxWindowType == 10) {
        const bool trade = AuxWindowType == 4;
        // Settling is skipped only when the trade or bet completed and the reason is 0. The goods
        // have then already been handed out by OnTradeCompleted or OnBetResult, and settling would
        // give the player's own offers back as well.
        if (TradeCompleted && p.reason == 0) {
            ChatPrintf(6, "%s", GetText(trade ? 411 : 412));
            ClearOffers();
        } else {
            SettleOffers();
            const int base = trade ? 886 : 889;
            // Reason 2 gives the base text, 3 the next, any other the one after: 886, 887 and 888
            // for a trade, 889, 890 and 891 for a bet.
            ChatPrintf(6, "%s", GetText(p.reason == 2 ? base : p.reason == 3 ? base + 1 : base + 2));
        }
        CloseAuxWindow();
    }
    // The list is freed only when its head is the host named in the packet, so a list headed by
    // another host is kept.
    if (ActivityPlayers && ActivityPlayers->id == p.host) FreeNickList(ActivityPlayers, ActivityPlayerCount);
    TradeCompleted = 0;
    TradeState = 0;
    SetClientNotBusy(false);
}


// 82: an offer placed by the client or another participant.
void OnOfferPlaced(const BYTE* d, DWORD n) {
    MarketOfferPacket p;
    if (!ReadPayload(d, n, p, S::MARKETOBJECTPLACED)) return;
    const MarketOffer& o = p.offer;
    const bool money = o.type == kMoneyType;
    // The player's own offer leaves the client's money or inventory here, on the server's
    // confirmation, which also ends the wait and the busy cursor.
    if (o.placingPlayer == OwnPlayerId) {
        SetBusyCursor(0);
        ObjectWinWaiting = 0;
        if (money) {
            // Widened to signed 64 bits before the minus; negating an unsigned count would wrap to
            // a huge positive amount.
            AddClientMoney(-static_cast<std::int64_t>(o.count));
            ChatPrintf(6, GetAmountFormat(421, "%u"), Amount(o.count));
        } else {
            InvItem* item = FindInvItem(InventoryItems, o.type);
            RemoveInvItemCount(&InventoryItems, &InventoryItemCount, TradeInventoryListBox, item, o.count);
            if (o.count == 1) ChatPrintf(6, GetFormat(422, "%s"), ObjectTypeName(o.type));
            else ChatPrintf(6, GetAmountFormat(423, "%u%s"), Amount(o.count), GetObjectShortName(o.type));
        }
    } else {
        const char* nick = PlayerNickOf(o.placingPlayer);
        if (!nick) nick = "";
        if (money) ChatPrintf(6, GetAmountFormat(424, "%s%u"), nick, Amount(o.count));
        else if (o.count == 1) ChatPrintf(6, GetFormat(425, "%s%s"), nick, ObjectTypeName(o.type));
        else ChatPrintf(6, GetAmountFormat(426, "%s%u%s"), nick, Amount(o.count), GetObjectShortName(o.type));
    }
    // Money from one player is kept as a single entry: 100 followed by 50 becomes one offer of
    // 150. Objects go through AddOfferEntry each time.
    OfferEntry* merged = nullptr;
    if (money)
        for (OfferEntry* e = OfferEntries; e; e = e->next)
            if (e->playerA == o.placingPlayer && e->id == kMoneyType) merged = e;
    if (merged) merged->count += o.count;
    else AddOfferEntry(&OfferEntries, &OfferEntryCount, o.type, o.value, o.count, o.placingPlayer, o.secondPlayer);
    // Any OK pressed before is withdrawn.
    if (TradeState == 3) TradeState = 0;
    SetTradeAccepted(false);
    // The slot field serves as the participant's OK mark, set to 1 by OnOfferOk; a new offer
    // clears it for everyone.
    for (NickRecord* r = ActivityPlayers; r; r = r->next) r->slot = 0;
    RefreshTradeOffers();
    UpdateTradeWeightLabel();
    // The type is checked against the table's size before indexing. The flags must equal 2
    // exactly; this is not a bit test.
    if (ObjectInfo && o.type < ObjectInfoCount && ObjectInfo[o.type].flags == 2) ChatPrintf(6, "%s", GetText(965));
}

// 83: a participant pressed OK.
void OnOfferOk(const BYTE* d, DWORD n) {
    U32Packet p;
    if (!ReadPayload(d, n, p, S::MARKETPRESSEDOK)) return;
    NickRecord* r = FindNameById(ActivityPlayers, p.value);
    if (!r) return ClientDebugLog("#dERROR #aMARKETPRESSEDOK from a player out of the activity");
    const bool bet = AuxWindowType == 10;
    if (p.value == OwnPlayerId) {
        // State 3 means that this player's OK stands; OnOfferPlaced takes it back to 0 when
        // another offer arrives.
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
    // The stakes of a bet are handed out by OnBetResult, since the winner takes them all.
    if (AuxWindowType == 10) return;
    // The player's own offers are passed over because they left the client when placed. The
    // entries stay in the list until OnActivityClosed clears them.
    for (const OfferEntry* o = OfferEntries; o; o = o->next)
        if (o->playerA != OwnPlayerId) TakeOffer(*o);
    TradeCompleted = 1;
    // The window's money line and label show what came until the close.
    RefreshTradeOffers();
}

// 88: every known roll shown, the first highest roll wins (0 never wins).
void OnBetResult(const BYTE* d, DWORD n) {
    BetResultPacket p;
    if (!ReadPayload(d, n, p, S::MULTIBETRESULT)) return;
    // Without a bet there are no stakes and no players to name.
    if (AuxWindowType != 10) return ClientDebugLog("#dERROR #aMULTIBETRESULT with no bet open dropped");
    // Set before the empty check, so that a close with reason 0 clears the stakes and does not
    // return them.
    TradeCompleted = 1;
    if (p.rolls.empty()) return;
    DWORD winner = 0;
    WORD best = 0;
    const char* winnerNick = "";
    for (const BetRoll& roll : p.rolls) {
        NickRecord* r = FindNameById(ActivityPlayers, roll.playerId);
        // A roll from someone no longer in the list is not shown and cannot win.
        if (!r) continue;
        ChatPrintf(6, GetFormat(437, "%s%d"), r->nick, static_cast<int>(roll.roll));
        // Strictly greater, so a tie goes to the earlier roll: with 4, 9, 9 the second player
        // wins.
        if (roll.roll > best) {
            best = roll.roll;
            winner = roll.playerId;
            winnerNick = r->nick;
        }
    }
    ChatPrintf(6, GetFormat(438, "%s"), winnerNick);
    // The best > 0 test keeps the initial winner id of 0 from counting as a win when no roll
    // scored.
    const bool won = best > 0 && ClientNetPlayer && winner == ClientNetPlayer->id;
    if (!won) {
        ChatPrintf(6, GetFormat(439, "%s"), winnerNick);
        // A loser's stake already left the client when it was placed, so dropping the entries is
        // all the loss takes.
        ClearOffers();
        return CloseMultiChat();
    }
    ChatPrintf(6, "%s", GetText(440));
    // The winner takes every entry, the own stake included, since that too was deducted when
    // placed.
    for (const OfferEntry* o = OfferEntries; o; o = o->next) TakeOffer(*o);
    ClearOffers();
    CloseMultiChat();
}


}  // namespace

void RegisterActivityPackets() {
    // Kinds that share a handler are registered through IdPayloadHandler, which passes the packet
    // id on so the handler can tell them apart. A new row in kInvitations is registered here
    // without further change.
    for (const Invitation& i : kInvitations) SetGamePacketHandler(i.id, IdPayloadHandler<OnInvitationPacket>, true);
    for (WORD id : {S::MULTICHATOPENED, S::PRIVATECHATOPENED})
        SetGamePacketHandler(id, IdPayloadHandler<OnChatOpened>, true);
    for (WORD id : {S::PRIVATEMARKETOPENED, S::MULTIBETOPENED})
        SetGamePacketHandler(id, IdPayloadHandler<OnMarketOpened>, true);
    SetGamePacketHandler(S::MULTICHATJOINED, PayloadHandler<OnActivityJoined>, true);
    SetGamePacketHandler(S::MULTICHATLEFT, PayloadHandler<OnActivityLeft>, true);
    SetGamePacketHandler(S::MULTICHATSTRING, PayloadHandler<OnActivityString>, true);
    SetGamePacketHandler(
        S::MULTICHATBANNED, [](DWORD, const NetPacketBlock*) { ChatPrintf(6, "%s", GetText(884)); }, true);
    SetGamePacketHandler(S::MULTICHATCLOSED, PayloadHandler<OnActivityClosed>, true);
    SetGamePacketHandler(S::MULTIBETRESULT, PayloadHandler<OnBetResult>, true);
    SetGamePacketHandler(S::MARKETOBJECTPLACED, PayloadHandler<OnOfferPlaced>, true);
    SetGamePacketHandler(S::MARKETPRESSEDOK, PayloadHandler<OnOfferOk>, true);
    SetGamePacketHandler(S::MARKETCOMPLETED, [](DWORD, const NetPacketBlock*) { OnTradeCompleted(); }, true);
}
