/*
 * Runs two-player markets and bets, a bank for each nick and containers shared by supply id,
 * moving object units and money between the players' holdings and its own stores. Packet picks a
 * handler by packet type, and a false result hands the packet back to the caller. The handlers
 * look the player up through the holdings callback, move units with Take and Give, then send the
 * replies and report a line. Offered units are held by the market itself until Complete hands them
 * out or Close gives them back. Bank packets other than the opening need an open bank, and
 * container packets need an earlier OpenContainer.
 */
#include "game_server_trade.h"

#include <algorithm>
#include <cstdint>

#include "client/net/GameNetworkPackets.h"
#include "room_content.h"

namespace {

namespace S = ServerGamePacket;
namespace C = ClientGamePacket;
// Money travels in packets as an object id but is kept in a counter of its own, so each place that
// moves units has to branch on this id.
constexpr WORD kMoney = standin_object::kMoney;
// MULTICHATCLOSED reasons: completed, cancelled by another player, cancelled by oneself.
constexpr WORD kCompleted = 0, kOtherCancelled = 2, kSelfCancelled = 3;
// The players' statuses while they trade or bet.
constexpr BYTE kJoinMarket = 13, kHostMarket = 14, kJoinBet = 19, kHostBet = 20;

template <class T>
std::vector<BYTE> Write(const T& record) {
    std::vector<BYTE> out;
    WritePacket(record, out);
    return out;
}

// Builds the value byte by byte, low byte first, so neither alignment nor the host's byte order
// matters: 10 27 00 00 gives 10000. The caller must know that four bytes are there.
DWORD U32At(const BYTE* d) {
    return static_cast<DWORD>(d[0]) | static_cast<DWORD>(d[1]) << 8 | static_cast<DWORD>(d[2]) << 16 |
           static_cast<DWORD>(d[3]) << 24;
}
WORD U16At(const BYTE* d) { return static_cast<WORD>(d[0] | d[1] << 8); }

// The pointer goes into the list itself and is only good until the list next grows or loses an
// entry.
GameObjectEntry* Held(std::vector<GameObjectEntry>& list, WORD id) {
    for (GameObjectEntry& o : list)
        if (o.type == id) return &o;
    return nullptr;
}

// Compares with the room left before adding, so the sum cannot wrap to a small number: 0xfffffffe
// plus 5 has room for 1 and gives 0xffffffff.
DWORD AddSaturated(DWORD a, DWORD b) { return b > 0xffffffffu - a ? 0xffffffffu : a + b; }

// Keeps one entry per id. Units joining an existing stack take over that stack's value; the value
// passed in counts only for a new entry.
void AddTo(std::vector<GameObjectEntry>& list, WORD id, DWORD count, DWORD value) {
    if (GameObjectEntry* o = Held(list, id)) o->count = AddSaturated(o->count, count);
    else list.push_back({id, count, value});
}

// Takes count units; false (nothing changed) when fewer are there.
bool TakeFrom(std::vector<GameObjectEntry>& list, WORD id, DWORD count, DWORD* value) {
    auto it = std::find_if(list.begin(), list.end(), [id](const GameObjectEntry& o) { return o.type == id; });
    if (it == list.end() || it->count < count) return false;
    if (value) *value = it->value;
    it->count -= count;
    // An emptied stack must go, because the bank counts a slot for each entry whatever its count.
    if (!it->count) list.erase(it);
    return true;
}

}  // namespace

// Searches the player lists because the map's key is the host, which would miss the player who
// joined. A bet that has rolled is still found here until it is closed.
StandInTrades::Market* StandInTrades::MarketOf(DWORD player) {
    for (auto& [host, m] : markets_)
        if (std::find(m.players.begin(), m.players.end(), player) != m.players.end()) return &m;
    return nullptr;
}

void StandInTrades::SendAll(const Market& m, WORD type, const std::vector<BYTE>& payload) const {
    for (DWORD p : m.players) send_(p, type, payload);
}

// Takes all of count or nothing, so a caller that gets false has nothing to undo. Money has no
// value of its own and reports 0.
bool StandInTrades::Take(const Holdings& h, WORD id, DWORD count, DWORD* value) {
    if (id == kMoney) {
        if (*h.money < count) return false;
        *h.money -= count;
        if (value) *value = 0;
        return true;
    }
    return TakeFrom(*h.inventory, id, count, value);
}

void StandInTrades::Give(const Holdings& h, WORD id, DWORD count, DWORD value) {
    if (id == kMoney) *h.money = AddSaturated(*h.money, count);
    else AddTo(*h.inventory, id, count, value);
}

bool StandInTrades::Packet(DWORD player, DWORD type, const BYTE* data, DWORD size) {
    switch (type) {
    case C::OPENPRIVATEMARKET:
    case C::OPENMULTIBET:
        Invite(player, U32At(data), type == C::OPENMULTIBET);
        return true;
    case C::PLACEMARKETOBJECT: Place(player, data, size); return true;
    case C::MARKETOK81: Press(player, U32At(data)); return true;
    case C::CLOSEMULTICHAT:
        if (!markets_.count(U32At(data))) return false;
        Close(player, U32At(data), false);
        return true;
    case C::SAYMULTICHAT: {
        auto m = markets_.find(U32At(data));
        if (m == markets_.end()) return false;
        PlayerTextPacket say{};
        // The chat is known to be a market here, so an unreadable line is dropped as handled
        // rather than passed back to the server.
        if (ReadPacket(data, size, say) != PacketResult::Ok) return true;
        // The first field changes meaning on the way: it comes in as the chat's id and goes out as
        // the speaker's id.
        const std::vector<BYTE> line = Write(PlayerTextPacket{player, say.text});
        for (DWORD p : m->second.players)
            if (p != player) send_(p, S::MULTICHATSTRING, line);
        return true;
    }
    case C::OPENBANK:
    case C::CLOSEBANK:
    case C::BANKINSERT:
    case C::BANKEXTRACT:
    case C::BANKDESTROY: BankPacket(player, type, data, size); return true;
    case C::GIVEOBJECTSTOSUPPLY:
    case C::REQUESTOBJECTFROMSUPPLY:
        if (!containerOpen_.count(player)) return false;
        ContainerPacket(player, type, data, size);
        return true;
    case C::CLOSESUPPLY:
        // The server closes the supply; the container is only forgotten here.
        containerOpen_.erase(player);
        return false;
    default: return false;
    }
}

// ---- Markets and bets ----

void StandInTrades::Invite(DWORD player, DWORD other, bool bet) {
    const std::optional<Holdings> h = holdings_(player), o = holdings_(other);
    const std::string what = bet ? "bet " : "market ";
    // These checks run for an invitation and for its acceptance alike, so a player who entered
    // another market or changed room in between is refused. A map id of 0 counts as being in no
    // room.
    if (!h || !o || other == player || !h->mapId || h->mapId != o->mapId || MarketOf(player) || MarketOf(other))
        return report_(what + "refused " + (h ? h->nick : "?"));
    // The answer of the invited player's client: the market opens, hosted by the inviter.
    auto invitation = invitations_.find(other);
    // Accepting uses the same packet as inviting. When A names B, the map holds A -> B; when B
    // then names A, the lookup of A finds B and the market opens with A as host. An answer of the
    // other kind, bet against market, becomes a new invitation instead.
    if (invitation != invitations_.end() && invitation->second == player && invitedToBet_[other] == bet) {
        invitations_.erase(invitation);
        Market& m = markets_[other];
        m = Market{};
        m.bet = bet;
        // The order counts: Complete and Left read players[0] as the host, and the rolls are dealt
        // by index.
        m.players = {other, player};
        SendAll(m, bet ? S::MULTIBETOPENED : S::PRIVATEMARKETOPENED, Write(MarketOpenedPacket{other, {player}, {}}));
        status_(other, bet ? kHostBet : kHostMarket, other);
        status_(player, bet ? kJoinBet : kJoinMarket, other);
        return report_(what + "opened " + o->nick + " " + h->nick);
    }
    // An inviter has one pending invitation; inviting someone else replaces it.
    invitations_[player] = other;
    invitedToBet_[player] = bet;
    send_(other, bet ? S::INVITEDTOMULTIBET : S::INVITEDTOPRIVATEMARKET, Write(U32Packet{player}));
    report_(what + "invited " + h->nick + " " + o->nick);
}

void StandInTrades::Place(DWORD player, const BYTE* data, DWORD size) {
    const std::optional<Holdings> h = holdings_(player);
    Market* m = MarketOf(player);
    if (!h || !m || m->completed || size < 18) return report_("offer refused");
    const WORD id = U16At(data + 8);
    const DWORD amount = U32At(data + 10);
    DWORD value = 0;
    const std::string head = "offer " + h->nick + " " + std::to_string(id) + " " + std::to_string(amount);
    // Take comes last because it changes the holdings. A zero amount is stopped before it, since
    // taking zero units of money would succeed and leave an empty offer.
    if (!amount || !Take(*h, id, amount, &value)) return report_(head + " refused");
    const MarketOffer offer{player, 0, id, amount, value};
    m->offers.push_back(offer);
    // An OK covers only the offers seen so far: if A has pressed and B then adds an offer, A has
    // to press again before the market can complete.
    m->pressed.clear();
    SendAll(*m, S::MARKETOBJECTPLACED, Write(MarketOfferPacket{offer}));
    report_(head + " placed");
}

void StandInTrades::Press(DWORD player, DWORD host) {
    auto it = markets_.find(host);
    const std::optional<Holdings> h = holdings_(player);
    if (it == markets_.end() || !h || it->second.completed ||
        std::find(it->second.players.begin(), it->second.players.end(), player) == it->second.players.end())
        return report_("ok refused");
    Market& m = it->second;
    // Counts a player once. Without the search, one player pressing twice would reach the two
    // presses that complete the market.
    if (std::find(m.pressed.begin(), m.pressed.end(), player) == m.pressed.end()) m.pressed.push_back(player);
    SendAll(m, S::MARKETPRESSEDOK, Write(U32Packet{player}));
    report_("ok " + h->nick);
    // Complete erases an ordinary market, so m must not be used after this call.
    if (m.pressed.size() == m.players.size()) Complete(m);
}

// A market is handed out, closed and erased here. A bet is paid out but stays in the map as
// completed, which blocks further offers and OKs and keeps both players busy until one of them
// closes it.
void StandInTrades::Complete(Market& m) {
    m.completed = true;
    if (!m.bet) {
        // Each offer goes to the other player.
        for (const MarketOffer& o : m.offers)
            for (DWORD p : m.players)
                if (p != o.placingPlayer)
                    if (std::optional<Holdings> h = holdings_(p)) Give(*h, o.type, o.count, o.value);
        SendAll(m, S::MARKETCOMPLETED, {});
        report_("market completed " + std::to_string(m.offers.size()));
        // Copied because the erase below destroys m; the closing packets and the status changes
        // must also come before it, as they read the player list.
        const DWORD host = m.players[0];
        SendAll(m, S::MULTICHATCLOSED, Write(MultiChatClosedPacket{host, kCompleted}));
        Ended(m, 0);
        markets_.erase(host);
        return;
    }
    BetResultPacket result;
    DWORD winner = 0;
    WORD best = 0;
    for (std::size_t i = 0; i < m.players.size(); ++i) {
        // Players beyond the preset rolls get 1 + i % 6, so with a single preset roll of 6 the
        // host rolls 6 and the second player 2.
        const WORD roll = i < rolls_.size() ? rolls_[i] : static_cast<WORD>(1 + i % 6);
        result.rolls.push_back({m.players[i], roll});
        // The strict comparison leaves a tie with the earlier player: 4 against 4 goes to the
        // host.
        if (roll > best) best = roll, winner = m.players[i];
    }
    // The winner receives every offer, its own included, since all of them left the holdings when
    // placed.
    if (std::optional<Holdings> h = holdings_(winner))
        for (const MarketOffer& o : m.offers) Give(*h, o.type, o.count, o.value);
    SendAll(m, S::MULTIBETRESULT, Write(result));
    const std::optional<Holdings> w = holdings_(winner);
    report_("bet won " + (w ? w->nick : std::string("?")) + " " + std::to_string(best));
}

// Serves both a client's closing packet and a player leaving. With left set, the leaver gets
// neither the closing packet nor the status change.
void StandInTrades::Close(DWORD player, DWORD host, bool left) {
    auto it = markets_.find(host);
    if (it == markets_.end()) return;
    Market& m = it->second;
    if (std::find(m.players.begin(), m.players.end(), player) == m.players.end()) return report_("close refused");
    // A completed bet has already paid its offers to the winner, so returning them as well would
    // duplicate the units.
    if (!m.completed) {
        for (const MarketOffer& o : m.offers)
            if (std::optional<Holdings> h = holdings_(o.placingPlayer)) Give(*h, o.type, o.count, o.value);
    }
    for (DWORD p : m.players) {
        if (left && p == player) continue;
        // Completion outranks who closed it. If A cancels an open market, A gets 3 and B gets 2;
        // after a bet has rolled both get 0.
        const WORD reason = m.completed ? kCompleted : p == player ? kSelfCancelled : kOtherCancelled;
        send_(p, S::MULTICHATCLOSED, Write(MultiChatClosedPacket{host, reason}));
    }
    const std::optional<Holdings> h = holdings_(player);
    report_(std::string(m.bet ? "bet" : "market") + (m.completed ? " ended " : " cancelled ") + (h ? h->nick : "?"));
    Ended(m, left ? player : 0);
    // Comes last because m refers to the entry being erased.
    markets_.erase(it);
}

void StandInTrades::Ended(const Market& m, DWORD left) {
    for (DWORD p : m.players)
        if (p != left) status_(p, 0, 0);
}

// Must be called while the holdings callback still knows the player, or Close cannot return the
// player's own offers.
void StandInTrades::Left(DWORD player) {
    invitations_.erase(player);
    if (Market* m = MarketOf(player)) Close(player, m->players[0], true);
    bankOpen_.erase(player);
    containerOpen_.erase(player);
}

// ---- Banks ----

void StandInTrades::BankPacket(DWORD player, DWORD type, const BYTE* data, DWORD size) {
    const std::optional<Holdings> h = holdings_(player);
    if (!h) return;
    if (type == C::OPENBANK) {
        if (!h->mapId) {
            send_(player, S::BANKUNAVAILABLE, {});
            return report_("bank unavailable " + h->nick);
        }
        // Banks belong to nicks, so the same nick under a second player id would share one store;
        // that second opening is refused. The same player may open its bank again and is sent the
        // contents anew.
        for (const auto& [other, nick] : bankOpen_)
            if (nick == h->nick && other != player) {
                send_(player, S::BANKINUSE, {});
                return report_("bank in use " + h->nick);
            }
        bankOpen_[player] = h->nick;
        const Store& bank = banks_[h->nick];
        send_(player, S::BANKOPENED, Write(BankOpenedPacket{bank.money, bank.objects}));
        return report_("bank opened " + h->nick + " " + std::to_string(U32At(data)) + " " +
                       std::to_string(U32At(data + 4)));
    }
    auto open = bankOpen_.find(player);
    if (open == bankOpen_.end()) return report_("bank not open " + h->nick);
    if (type == C::CLOSEBANK) {
        bankOpen_.erase(open);
        send_(player, S::BANKCLOSED, {});
        return report_("bank closed " + h->nick);
    }
    if (size < 10) return;
    Store& bank = banks_[h->nick];
    const WORD id = U16At(data);
    const DWORD count = U32At(data + 2);
    const std::string head = std::string(type == C::BANKINSERT ? "deposit " : type == C::BANKEXTRACT ? "withdraw " : "destroy ") +
                             h->nick + " " + std::to_string(id) + " " + std::to_string(count);
    // Money has no catalogue entry, so a null t is valid for it; for other ids null means an
    // unknown object, refused below.
    const StandInObjectType* t = id == kMoney ? nullptr : object_(id);
    if (!count || (id != kMoney && !t)) return report_(head + " refused");
    // The bank's rules, as the client checks them.
    std::int64_t used = 0, bags = 0, capacity = baseBankSize_;
    // A stack uses one slot whatever its count. Bags use none and add room instead: a base of 20
    // with two bags of modifier 5 gives 30. The 64-bit sums keep large counts from wrapping.
    for (const GameObjectEntry& o : bank.objects) {
        const StandInObjectType* k = object_(o.type);
        if (k && k->objectClass == standin_object::kBag) bags += o.count, capacity += std::int64_t{k->modifier} * o.count;
        else ++used;
    }
    const bool bag = t && t->objectClass == standin_object::kBag;
    DWORD value = 0;
    if (type == C::BANKINSERT) {
        if (bag && bags + count > maxBags_) return report_(head + " refused");
        // Only an id new to the bank needs a slot: with 30 of 30 used, adding to a stack already
        // there passes, while a new id would make 31 and is refused.
        if (!bag && id != kMoney && !Held(bank.objects, id) && used + 1 > capacity) return report_(head + " refused");
        if (!Take(*h, id, count, &value)) return report_(head + " refused");
        if (id == kMoney) bank.money = AddSaturated(bank.money, count);
        else AddTo(bank.objects, id, count, value);
        send_(player, S::BANKINSERTED, Write(GameObjectEntry{id, count, value}));
        return report_(head + " done");
    }
    // A bag may go only if the rest still fits. With base 20, one bag of modifier 5 and 22 slots
    // used, removing it leaves 20, so it is refused.
    if (bag && capacity - std::int64_t{t->modifier} * count < used) return report_(head + " refused");
    if (id == kMoney) {
        // Money can be withdrawn but not destroyed.
        if (type != C::BANKEXTRACT || bank.money < count) return report_(head + " refused");
        bank.money -= count;
    } else if (!TakeFrom(bank.objects, id, count, &value)) {
        return report_(head + " refused");
    }
    // The units have left the bank by now; a withdrawal hands them to the player, and destroying
    // just drops them.
    if (type == C::BANKEXTRACT) {
        Give(*h, id, count, value);
        send_(player, S::BANKEXTRACTED, Write(GameObjectEntry{id, count, value}));
    } else {
        send_(player, S::BANKDESTROY, Write(BankDestroyPacket{id, count}));
    }
    report_(head + " done");
}

// Returns a copy and uses find, so asking about an unknown nick gives an empty store without
// creating a bank.
StandInTrades::Store StandInTrades::BankOf(const std::string& nick) const {
    auto it = banks_.find(nick);
    return it == banks_.end() ? Store{} : it->second;
}

// ---- Containers ----

void StandInTrades::OpenContainer(DWORD player, WORD supplyId, DWORD money, const std::vector<GameObjectEntry>& first,
                                  SupplyOpenedPacket& opened) {
    // The entry is keyed by supply alone, so players opening the same container share its
    // contents. Only the first opening uses money and first; later ones see what is left.
    auto [it, fresh] = containers_.try_emplace(supplyId);
    if (fresh) {
        it->second.money = money;
        it->second.objects = first;
    }
    opened.money = it->second.money;
    opened.objects = it->second.objects;
    containerOpen_[player] = supplyId;
}

void StandInTrades::ContainerPacket(DWORD player, DWORD type, const BYTE* data, DWORD size) {
    const std::optional<Holdings> h = holdings_(player);
    if (!h) return;
    // Packet has checked that the player has a container open, so this lookup does not add an
    // entry.
    const WORD supplyId = containerOpen_[player];
    Store& box = containers_[supplyId];
    SupplyResultPacket result{0, supplyId, player, 0, 0, {}};
    if (type == C::GIVEOBJECTSTOSUPPLY) {
        const WORD n = size >= 2 ? U16At(data) : 0;
        // Each entry spans ten bytes after the two-byte count, and the loop also stops where the
        // data ends: a count of 3 in 25 bytes handles two entries, as the third would need 32.
        for (WORD i = 0; i < n && 2u + 10u * (i + 1u) <= size; ++i) {
            const BYTE* e = data + 2 + 10 * i;
            const WORD id = U16At(e);
            const DWORD count = U32At(e + 2);
            const StandInObjectType* t = id == kMoney ? nullptr : object_(id);
            const std::string head = "give " + h->nick + " " + std::to_string(id) + " " + std::to_string(count);
            DWORD value = 0;
            // Take is tested last so a refused entry changes nothing. The loop goes on with the
            // next entry, and the reply lists just the accepted ones.
            if (!count || (id != kMoney && (!t || (t->flags & standin_object::kFlagNotStorable))) ||
                !Take(*h, id, count, &value)) {
                report_(head + " refused");
                continue;
            }
            if (id == kMoney) box.money = AddSaturated(box.money, count);
            else AddTo(box.objects, id, count, value);
            result.objects.push_back({id, count, value});
            report_(head + " done");
        }
        result.money = *h->money;
        send_(player, S::OBJECTSGIVENTOSUPPLY, Write(result));
        return;
    }
    if (size < 10) return;
    const WORD id = U16At(data);
    const DWORD amount = U32At(data + 2);
    const std::string head = "takebox " + h->nick + " " + std::to_string(id) + " " + std::to_string(amount);
    DWORD taken = 0, value = 0;
    if (id == kMoney) {
        // Unlike the bank, a container gives what it has instead of refusing: asking for 50 when
        // 30 are there takes 30.
        taken = std::min(amount, box.money);
        box.money -= taken;
    } else if (GameObjectEntry* o = Held(box.objects, id)) {
        // Worked out before TakeFrom, which may erase the entry that o points to.
        taken = std::min(amount, o->count);
        TakeFrom(box.objects, id, taken, &value);
    }
    if (taken) {
        Give(*h, id, taken, value);
        result.objects.push_back({id, taken, value});
    }
    // Read after the move so the client gets the new balance; a request that took nothing is
    // answered too, with an empty object list.
    result.money = *h->money;
    send_(player, S::GOTOBJECTSFROMSUPPLY, Write(result));
    report_(head + " took " + std::to_string(taken));
}

StandInTrades::Store StandInTrades::ContainerOf(WORD supplyId) const {
    auto it = containers_.find(supplyId);
    return it == containers_.end() ? Store{} : it->second;
}
