/*
 * Serves a player's dealings with the supply it has open: buying and selling, quest deliveries and
 * combining objects. Packet picks the path by the supply's type (0 trades, 1 takes deliveries, the
 * rest combine) and reads the give list that the last two share. Each path makes its checks first,
 * then changes the inventory and money that Holder points to, and answers through Result and a
 * report line. Deliver records finished quests in questsDone_, which AskReward later reads.
 */
#include "game_server_supply.h"

#include <algorithm>
#include <cstdint>

#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"

namespace {

constexpr WORD kMoney = standin_object::kMoney;
// 207's message codes of a quest and a combinator.
constexpr WORD kQuestLacking = 0xffff, kQuestDone = 0xfffd, kCombinationLacking = 0xfff6;
constexpr std::size_t kMaxGiven = 256;

template <class T>
std::vector<BYTE> Write(const T& record) {
    std::vector<BYTE> out;
    WritePacket(record, out);
    return out;
}

// The pointer goes into the vector, so it must not be used after AddObject or TakeObject has grown
// or shrunk the list.
GameObjectEntry* Held(std::vector<GameObjectEntry>& list, WORD id) {
    for (GameObjectEntry& o : list)
        if (o.type == id) return &o;
    return nullptr;
}
DWORD HeldCount(const std::vector<GameObjectEntry>& list, WORD id) {
    // Summed in 64 bits and then capped: two entries of 0xffffffff would wrap to 0xfffffffe in 32
    // bits and look like a smaller holding.
    std::uint64_t n = 0;
    for (const GameObjectEntry& o : list)
        if (o.type == id) n += o.count;
    return static_cast<DWORD>(std::min<std::uint64_t>(n, 0xffffffffu));
}
// Adds to the entry that already has this id, which keeps its own value; the value passed in
// counts only for a new entry. The count stops at 0xffffffff instead of wrapping.
void AddObject(std::vector<GameObjectEntry>& list, WORD id, DWORD count, DWORD value) {
    if (GameObjectEntry* o = Held(list, id)) {
        o->count = count > 0xffffffffu - o->count ? 0xffffffffu : o->count + count;
        return;
    }
    list.push_back({id, count, value});
}
void TakeObject(std::vector<GameObjectEntry>& list, WORD id, DWORD count) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->type != id) continue;
        // Takes no more than the entry holds, so the count cannot go below zero. An entry that
        // reaches zero is erased, and the return right after it keeps the loop off the invalid
        // iterator.
        it->count -= std::min(count, it->count);
        if (!it->count) list.erase(it);
        return;
    }
}

std::string Num(std::uint64_t n) { return std::to_string(n); }

// A price in floating point as the client computes it, to coins.
DWORD Coins(double value) {
    // Written as a negation so that NaN gives 0 too. Both limits come before the cast because
    // converting a double outside DWORD's range is undefined; within it the fraction is dropped.
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return 0xffffffffu;
    return static_cast<DWORD>(value);
}

}  // namespace

DWORD StandInSupplies::BuyPrice(DWORD base, WORD bargain) {
    // At 375 the factor 1.5 - v / 250 reaches 0, so the cap keeps it from turning negative. A base
    // of 100 costs 150 at bargain 0, 100 at 125 and 50 at 250.
    const double v = bargain > 375 ? 375.0 : bargain;
    return Coins(static_cast<double>(base) * (1.5 - v / 250.0));
}

DWORD StandInSupplies::SellPrice(DWORD base, WORD bargain) {
    // Half of the asked price is paid: base 100 at bargain 125 has factor 1.0, so 100 is asked and
    // 50 paid.
    const DWORD asked = Coins(static_cast<double>(base) * (static_cast<double>(bargain) / 250.0 + 0.5));
    return Coins(static_cast<double>(asked) * 0.5);
}

std::vector<GameObjectEntry> StandInSupplies::OpeningEntries(const StandInSupply& supply) {
    std::vector<GameObjectEntry> out;
    // Only a shop lists objects at the opening. The count of 1 is no stock: Buy checks that the id
    // is listed and takes nothing from the shop.
    if (supply.type == 0)
        for (const StandInSupplyObject& o : supply.objects) out.push_back({o.objectId, 1, 0});
    return out;
}

const StandInObjectType* StandInSupplies::Object(WORD id) const {
    return id ? FindObjectType(catalogue_, id) : nullptr;
}

void StandInSupplies::Result(DWORD player, WORD type, WORD supply, const Holder& h, WORD code,
                             const std::vector<GameObjectEntry>& objects) const {
    // The money is read at the moment of the call, so a path that changes it must do so before
    // calling this.
    send_(player, type, Write(SupplyResultPacket{0, supply, player, *h.money, code, objects}));
}

bool StandInSupplies::Packet(DWORD player, Holder h, WORD openSupply, DWORD type, const BYTE* data, DWORD size) {
    if (type != ClientGamePacket::REQUESTOBJECTFROMSUPPLY && type != ClientGamePacket::GIVEOBJECTSTOSUPPLY) return false;
    const StandInSupply* supply = content_.Supply(openSupply);
    // False leaves the packet to the caller; once past this point a refused request still returns
    // true, because it has been answered or reported here.
    if (!supply || !Handles(supply->type)) return false;
    PacketReader in(data, size);
    if (type == ClientGamePacket::REQUESTOBJECTFROMSUPPLY) {
        if (supply->type == 0) Buy(player, h, *supply, data, size);
        else if (supply->type == 1) {
            WORD id = 0;
            in.u16(id);
            AskReward(player, h, *supply, id);
        } else {
            report_("supply " + h.nick + " " + Num(supply->id) + " refused: nothing to take");
        }
        return true;
    }
    if (supply->type == 0) {
        Sell(player, h, *supply, data, size);
        return true;
    }
    // A give list: u16 n, then n entries of 10 bytes.
    WORD n = 0;
    in.u16(n);
    std::vector<GameObjectEntry> given;
    // Stops at the first short read, so a large n with little data behind it does not run on, and
    // a half-read entry is not kept.
    for (WORD i = 0; i < n && in.ok(); ++i) {
        GameObjectEntry e{};
        in.u16(e.type);
        in.u32(e.count);
        in.u32(e.value);
        if (in.ok()) given.push_back(e);
    }
    const std::string head = "give " + h.nick + " " + Num(supply->id) + " " + Num(n);
    // The payload must be exactly 2 + 10 * n bytes, so two entries take 22; left-over bytes are
    // refused as well as missing ones.
    if (!in.ok() || in.Remaining() != 0 || given.size() != n || n == 0 || n > kMaxGiven) {
        report_(head + " refused: malformed");
        return true;
    }
    // Equal neighbours pass: ids 5, 5, 9 are accepted and 9, 5 is not. HeldCount adds up the
    // repeated ones.
    if (!std::is_sorted(given.begin(), given.end(),
                        [](const GameObjectEntry& a, const GameObjectEntry& b) { return a.type < b.type; })) {
        report_(head + " refused: not sorted");
        return true;
    }
    if (supply->type == 1) Deliver(player, h, *supply, given);
    else Combine(player, h, *supply, given);
    return true;
}

void StandInSupplies::Buy(DWORD player, Holder& h, const StandInSupply& shop, const BYTE* data, DWORD size) {
    PacketReader in(data, size);
    WORD id = 0;
    DWORD amount = 0, extra = 0;
    in.u16(id);
    in.u32(amount);
    in.u32(extra);
    const std::string head = "buy " + h.nick + " " + Num(id) + " " + Num(amount);
    // A refusal is answered too, with no objects and the unchanged money.
    auto refuse = [&](const char* why) {
        Result(player, ServerGamePacket::GOTOBJECTSFROMSUPPLY, shop.id, h, 0, {});
        report_(head + " refused: " + why);
    };
    const StandInObjectType* t = Object(id);
    const bool sold = std::any_of(shop.objects.begin(), shop.objects.end(),
                                  [id](const StandInSupplyObject& o) { return o.objectId == id; });
    if (!t || !sold || id == kMoney) return refuse("not sold here");
    if (!amount) return refuse("amount");
    // One unique object per player: neither two in one purchase nor a second one later.
    if ((t->flags & standin_object::kFlagUnique) && (amount > 1 || HeldCount(*h.inventory, id)))
        return refuse("unique");
    // The product needs 64 bits: 2,000,000,000 pieces at 3 coins cost 6,000,000,000, which would
    // wrap to 1,705,032,704 in a DWORD. Once it is known not to exceed the player's money, the
    // narrowing below loses nothing.
    const std::uint64_t price = std::uint64_t{BuyPrice(t->basePrice, h.bargain)} * amount;
    if (price > *h.money) return refuse("money");
    *h.money -= static_cast<DWORD>(price);
    AddObject(*h.inventory, id, amount, 0);
    Result(player, ServerGamePacket::GOTOBJECTSFROMSUPPLY, shop.id, h, 0, {{id, amount, 0}});
    report_(head + " for " + Num(price) + " money " + Num(*h.money));
}

void StandInSupplies::Sell(DWORD player, Holder& h, const StandInSupply& shop, const BYTE* data, DWORD size) {
    PacketReader in(data, size);
    WORD n = 0, id = 0;
    DWORD amount = 0, extra = 0;
    in.u16(n);
    in.u16(id);
    in.u32(amount);
    in.u32(extra);
    const std::string head = "sell " + h.nick + " " + Num(id) + " " + Num(amount);
    auto refuse = [&](const char* why) {
        Result(player, ServerGamePacket::OBJECTSGIVENTOSUPPLY, shop.id, h, 0, {});
        report_(head + " refused: " + why);
    };
    // The list form is the same as for a give, but a shop takes exactly one entry, 12 bytes in
    // all.
    if (!in.ok() || n != 1 || in.Remaining() != 0) return refuse("one object at a time");
    const StandInObjectType* t = Object(id);
    if (!t || id == kMoney) return refuse("unknown object");
    if (t->flags & (standin_object::kFlagUnique | standin_object::kFlagNotStorable)) return refuse("not sellable");
    if (!t->basePrice) return refuse("worthless");
    if (!amount || amount > HeldCount(*h.inventory, id)) return refuse("amount");
    const std::uint64_t gain = std::uint64_t{SellPrice(t->basePrice, h.bargain)} * amount;
    // Compares the gain with the room left, so the sum cannot wrap: with 4,294,967,000 coins there
    // is room for 295, and a gain of 300 is refused.
    if (gain > std::uint64_t{0xffffffffu} - *h.money) return refuse("money");
    // Copied before TakeObject, which may erase the entry. The amount check above ensures that
    // there is one.
    const DWORD value = Held(*h.inventory, id)->value;
    TakeObject(*h.inventory, id, amount);
    *h.money += static_cast<DWORD>(gain);
    Result(player, ServerGamePacket::OBJECTSGIVENTOSUPPLY, shop.id, h, 0, {{id, amount, value}});
    report_(head + " for " + Num(gain) + " money " + Num(*h.money));
}

// Each component must be both in the given list and in the inventory, since the list is only what
// the client says it hands over. Objects given beyond the recipe do not matter and are not taken.
bool StandInSupplies::Covers(const std::vector<GameObjectEntry>& given, const std::vector<GameObjectEntry>& inventory,
                             const StandInSupplyObject& wanted) {
    // Without this an object with no components would match every list and be handed out for
    // nothing.
    if (wanted.components.empty()) return false;
    for (const auto& [id, amount] : wanted.components)
        if (HeldCount(given, id) < amount || HeldCount(inventory, id) < amount) return false;
    return true;
}

void StandInSupplies::Deliver(DWORD player, Holder& h, const StandInSupply& quest,
                              const std::vector<GameObjectEntry>& given) {
    const std::string head = "deliver " + h.nick + " " + Num(quest.id);
    for (const StandInSupplyObject& q : quest.objects) {
        // The first quest in the supply's order that is still open for this nick and covered by
        // the list wins; one packet completes one quest at most.
        if (questsDone_.count({h.nick, q.objectId}) || !Covers(given, *h.inventory, q)) continue;
        std::vector<GameObjectEntry> taken;
        for (const auto& [id, amount] : q.components) {
            // The value has to be read before TakeObject, which may erase the entry it stands in.
            taken.push_back({id, amount, Held(*h.inventory, id)->value});
            TakeObject(*h.inventory, id, amount);
        }
        // The answer lists the taken objects by ascending id, the order demanded of the given
        // list.
        std::sort(taken.begin(), taken.end(),
                  [](const GameObjectEntry& a, const GameObjectEntry& b) { return a.type < b.type; });
        Result(player, ServerGamePacket::OBJECTSGIVENTOSUPPLY, quest.id, h, 0, taken);
        // Keyed by nick and reward id, not by the player number, so the quest stays done for that
        // nick under another number.
        questsDone_.insert({h.nick, q.objectId});
        AddObject(*h.inventory, q.objectId, 1, 0);
        // The thanks are the supplies text after the quest's own.
        Result(player, ServerGamePacket::GOTOBJECTSFROMSUPPLY, quest.id, h, static_cast<WORD>(q.textId + 1),
               {{q.objectId, 1, 0}});
        return report_(head + " done " + Num(q.objectId));
    }
    Result(player, ServerGamePacket::GOTOBJECTSFROMSUPPLY, quest.id, h, kQuestLacking, {});
    report_(head + " refused: no quest asks for that");
}

// Changes neither inventory nor money: it only looks up what Deliver recorded and answers with the
// matching message code.
void StandInSupplies::AskReward(DWORD player, Holder& h, const StandInSupply& quest, WORD reward) {
    const std::string head = "reward " + h.nick + " " + Num(quest.id) + " " + Num(reward);
    const bool known = std::any_of(quest.objects.begin(), quest.objects.end(),
                                   [reward](const StandInSupplyObject& q) { return q.objectId == reward; });
    if (!known) {
        Result(player, ServerGamePacket::GOTOBJECTSFROMSUPPLY, quest.id, h, kQuestLacking, {});
        return report_(head + " refused: no such quest");
    }
    // The reward comes with the delivery: asked for, it says whether that was done.
    const bool done = questsDone_.count({h.nick, reward}) != 0;
    Result(player, ServerGamePacket::GOTOBJECTSFROMSUPPLY, quest.id, h, done ? kQuestDone : kQuestLacking, {});
    report_(head + (done ? " already done" : " refused: not delivered"));
}

void StandInSupplies::Combine(DWORD player, Holder& h, const StandInSupply& combinator,
                              const std::vector<GameObjectEntry>& given) {
    const std::string head = "combine " + h.nick + " " + Num(combinator.id);
    // The first covered recipe wins, so their order matters: if one needs object 5 and a later one
    // needs 5 and 9, giving both makes the first product and leaves the 9 in the inventory.
    // Nothing is remembered, so a recipe can be repeated, one product per packet.
    for (const StandInSupplyObject& product : combinator.objects) {
        if (!Covers(given, *h.inventory, product)) continue;
        std::vector<GameObjectEntry> taken;
        for (const auto& [id, amount] : product.components) {
            taken.push_back({id, amount, Held(*h.inventory, id)->value});
            TakeObject(*h.inventory, id, amount);
        }
        std::sort(taken.begin(), taken.end(),
                  [](const GameObjectEntry& a, const GameObjectEntry& b) { return a.type < b.type; });
        Result(player, ServerGamePacket::OBJECTSGIVENTOSUPPLY, combinator.id, h, 0, taken);
        AddObject(*h.inventory, product.objectId, 1, 0);
        Result(player, ServerGamePacket::GOTOBJECTSFROMSUPPLY, combinator.id, h, 0, {{product.objectId, 1, 0}});
        return report_(head + " made " + Num(product.objectId));
    }
    // Reached with the inventory untouched, as components are taken only after a recipe has
    // matched.
    Result(player, ServerGamePacket::GOTOBJECTSFROMSUPPLY, combinator.id, h, kCombinationLacking, {});
    report_(head + " refused: no recipe");
}
