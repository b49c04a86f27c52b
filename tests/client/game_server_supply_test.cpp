// The stand-in game server's shops, quest giver and combinator, through a
// link that records what it sends: Ana, in the sample room with 250 coins, a
// leather helmet and five potions and a bargaining value of 125 (the prices
// are the base prices), opens a supply and sends what the client sends; each
// case's packets are checked against the exact answers and the inventory and
// money the server keeps after them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "game_server.h"
#include "game_server_supply.h"

namespace {

namespace C = ClientGamePacket;
namespace S = ServerGamePacket;

// The one player's id: Joined, each ServerPacket call and the expected answers in Got and Given
// use the same value, so it can be changed here alone.
constexpr DWORD kAna = 2;
// The unique ids of the sample rooms: the shop and the anvil of the cell, the
// smith's quest in the corridor.
constexpr DWORD kShop = 2002, kAnvil = 1005, kBoard = 1006;

// A packet as the server handed it to the link. Equality covers the type and the whole payload, so
// a single differing byte or a different length fails a case.
struct Sent {
    WORD type;
    std::vector<BYTE> bytes;
    bool operator==(const Sent&) const = default;
};

// Keeps just the packets sent to a player and the report lines. What the server sends to a room,
// as a system message or as a room offer is dropped, so it never counts among a case's answers.
class RecordingLink : public GameServerLink {
public:
    std::vector<Sent> sent;
    std::vector<std::string> lines;
    void Report(const std::string& line) override { lines.push_back(line); }
    // The clock stands still, so no case depends on how fast it runs.
    DWORD Now() override { return 0; }
    // Increments before returning, so the first room gets id 1 and the second 2.
    WORD AddRoom(const std::string&, const std::vector<BYTE>&) override { return ++rooms_; }
    void SetRoomMobs(WORD, const std::vector<BYTE>&) override {}
    // The addressee is not kept: Ana is the only player who joins.
    void SendServer(DWORD, WORD type, const std::vector<BYTE>& payload) override { sent.push_back({type, payload}); }
    void SendRoom(WORD, WORD, DWORD, const std::vector<BYTE>&) override {}
    void SendSystem(DWORD, const std::vector<BYTE>&) override {}
    void OfferRoom(DWORD, WORD, const std::vector<BYTE>&) override {}
    void SetDefinition(DWORD, const std::vector<BYTE>&) override {}
    void EnterRoom(DWORD, WORD) override {}
    void LeaveRoom(DWORD) override {}
    void Kick(DWORD) override {}
    void Remove(DWORD) override {}

private:
    WORD rooms_ = 0;
};

template <class T>
std::vector<BYTE> Write(const T& record) {
    std::vector<BYTE> out;
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. A failed write
    // marks the test failed and the bytes written so far are still returned.
    EXPECT_EQ(WritePacket(record, out), PacketResult::Ok);
    return out;
}

// A request of 206 or a one-entry 208 ({u16 1, entry}).
std::vector<BYTE> Request(WORD id, DWORD amount, DWORD extra = 0) {
    PacketWriter w;
    w.u16(id);
    w.u32(amount);
    w.u32(extra);
    return w.bytesOut();
}
// The default 0xffff means that the count is taken from the entries. Another n is written as it
// stands, even when it disagrees with them: GiveList({{101, 1, 0}}, 3) announces three entries and
// carries one, which the server must refuse as malformed.
std::vector<BYTE> GiveList(std::vector<GameObjectEntry> entries, WORD n = 0xffff) {
    PacketWriter w;
    w.u16(n == 0xffff ? static_cast<WORD>(entries.size()) : n);
    for (const GameObjectEntry& e : entries) {
        w.u16(e.type);
        w.u32(e.count);
        w.u32(e.value);
    }
    return w.bytesOut();
}

// The money is the balance after the request. A shop's refusal has no code of its own: it shows as
// code 0 with an empty list and the old balance. Quests and the anvil refuse with a code such as
// 0xffff or 0xfff6.
Sent Got(WORD supply, DWORD money, WORD code, std::vector<GameObjectEntry> objects) {
    return {S::GOTOBJECTSFROMSUPPLY, Write(SupplyResultPacket{0, supply, kAna, money, code, std::move(objects)})};
}
// The objects are those the server took, which may be fewer than were offered. The code is fixed
// at 0, so a refused sale is recognised by its empty list and unchanged money.
Sent Given(WORD supply, DWORD money, std::vector<GameObjectEntry> objects) {
    return {S::OBJECTSGIVENTOSUPPLY, Write(SupplyResultPacket{0, supply, kAna, money, 0, std::move(objects)})};
}

// The payload is raw bytes, not a record, so that a case can also send a malformed packet.
struct Step {
    WORD type;
    std::vector<BYTE> payload;
};
struct Case {
    const char* name;
    DWORD unique;  // the supply opened first
    std::vector<Step> steps;
    std::vector<Sent> answers;  // after the opening
    // One line that must appear word for word somewhere among the reported lines; its position is
    // not checked.
    const char* report;
};

class GameServerSupplyTest : public ::testing::Test {
protected:
    // Each case builds its own script, link and session, so money, inventory and finished quests
    // do not carry over to the next one. The link is declared before the server and therefore
    // outlives it.
    void Run(const Case& c) {
        SCOPED_TRACE(c.name);
        GameServerScript script;
        script.content = SampleRoomContent();
        RecordingLink link;
        GameServerSession server(script, link);
        server.Start();
        server.Joined(kAna, "Ana", 0x7F000001);
        // Calls the session directly, with no network or waiting between. The checks below read
        // the link right after the last step, so they count on the answers being sent within the
        // call.
        auto send = [&](WORD type, const std::vector<BYTE>& payload) {
            server.ServerPacket(kAna, type, payload.data(), static_cast<DWORD>(payload.size()));
        };
        PlayerDefinitionPacket def{};
        std::strcpy(def.nick, "Ana");
        def.money = 250;
        def.classIndex = 1;
        // The bargaining value at which prices equal the base prices. Another value would shift
        // the amounts expected in the shop cases.
        def.attributes[5] = 125;
        def.inventory = {{101, 1, 0}, {102, 5, 0}};
        // The order matters: a door asked for before the definition is not offered, and the room
        // is entered only once the initial parameters arrive.
        send(C::PLAYERDEFINITION, Write(def));
        send(C::PASSDOOR, {255});
        send(C::INITIALPARAMS, Write(InitialParamsPacket{40, 0, -40, 0, 1, 1}));
        // A supply opens only for a player in its room, and the smith is in the corridor. The
        // "goto" makes a new room offer, which needs initial parameters of its own.
        if (c.unique == kBoard) {
            send(C::RAWCOMMAND, Write(TextPacket{"goto 2"}));
            send(C::INITIALPARAMS, Write(InitialParamsPacket{-150, 0, 20, 0, 2, 1}));
        }
        // Drops the tables and other packets of the entry, so that the opening's answer is the
        // first one recorded.
        link.sent.clear();
        send(C::OPENSUPPLY, Write(U32Packet{c.unique}));
        // ASSERT, since the next lines read and erase the first element. It leaves only this Run;
        // the caller's loop goes on to the next case.
        ASSERT_FALSE(link.sent.empty());
        EXPECT_EQ(link.sent[0].type, S::SUPPLYOPENED);
        // Removed once its type is checked, so that index 0 matches the case's first answer.
        link.sent.erase(link.sent.begin());
        for (const Step& s : c.steps) send(s.type, s.payload);
        EXPECT_EQ(link.sent.size(), c.answers.size());
        // Bounded by both sizes: when the counts differ, the shared part is still compared and
        // shows where the answers part.
        for (std::size_t i = 0; i < link.sent.size() && i < c.answers.size(); ++i)
            EXPECT_EQ(link.sent[i], c.answers[i]) << "answer " << i;
        // Whatever the server sends, the client's reader takes.
        for (const Sent& s : link.sent)
            EXPECT_EQ(CheckServerPacket(s.type, s.bytes.data(), s.bytes.size()), PacketResult::Ok) << s.type;
        bool found = false;
        for (const std::string& l : link.lines) found = found || l == c.report;
        EXPECT_TRUE(found) << "no line \"" << c.report << "\"";
        if (!found)
            for (const std::string& l : link.lines) std::printf("  reported: %s\n", l.c_str());
    }
};

TEST_F(GameServerSupplyTest, TheSupplyOpensWithItsCatalogueOrAnEmptyGiveList) {
    const struct {
        DWORD unique;
        std::vector<GameObjectEntry> entries;
    } cases[] = {{kShop, {{2, 1, 0}, {5, 1, 0}, {103, 1, 0}}}, {kAnvil, {}}, {kBoard, {}}};
    for (const auto& c : cases) {
        // Points into this iteration's content, so it must not be kept beyond it. The unique ids
        // 2002, 1005 and 1006 stand for the supplies 2, 4 and 5.
        const StandInSupply* supply = nullptr;
        const StandInContent content = SampleRoomContent();
        for (const StandInSupply& s : content.supplies)
            if (s.id == (c.unique == kShop ? 2 : c.unique == kAnvil ? 4 : 5)) supply = &s;
        ASSERT_NE(supply, nullptr);
        EXPECT_EQ(StandInSupplies::OpeningEntries(*supply).size(), c.entries.size()) << c.unique;
    }
}

// Purchases start from 250: two swords cost 2 * 40 = 80 and leave 170, while seven would cost 280
// and are refused. Five loaves cost 10, leaving 240, and the mace's 35 then leaves 205.
TEST_F(GameServerSupplyTest, AShopSellsAndBuysAtThePricesTheClientShows) {
    // Sales pay half the price: two potions at 6 bring 12, so 262. The helmet brings 17, so 267,
    // and a sword bought with that leaves 227. A sale is taken whole or not at all: six potions
    // out of five held sell none.
    const Case cases[] = {
        {"two swords at 40", kShop, {{C::REQUESTOBJECTFROMSUPPLY, Request(2, 2)}}, {Got(2, 170, 0, {{2, 2, 0}})},
         "buy Ana 2 2 for 80 money 170"},
        {"bread and then a mace", kShop,
         {{C::REQUESTOBJECTFROMSUPPLY, Request(103, 5)}, {C::REQUESTOBJECTFROMSUPPLY, Request(5, 1)}},
         {Got(2, 240, 0, {{103, 5, 0}}), Got(2, 205, 0, {{5, 1, 0}})}, "buy Ana 5 1 for 35 money 205"},
        {"more than the money", kShop, {{C::REQUESTOBJECTFROMSUPPLY, Request(2, 7)}}, {Got(2, 250, 0, {})},
         "buy Ana 2 7 refused: money"},
        {"a price past 32 bits", kShop, {{C::REQUESTOBJECTFROMSUPPLY, Request(2, 0xFFFFFFFF)}}, {Got(2, 250, 0, {})},
         "buy Ana 2 4294967295 refused: money"},
        {"not in the catalogue", kShop, {{C::REQUESTOBJECTFROMSUPPLY, Request(3, 1)}}, {Got(2, 250, 0, {})},
         "buy Ana 3 1 refused: not sold here"},
        {"money is not sold", kShop, {{C::REQUESTOBJECTFROMSUPPLY, Request(1, 10)}}, {Got(2, 250, 0, {})},
         "buy Ana 1 10 refused: not sold here"},
        {"none", kShop, {{C::REQUESTOBJECTFROMSUPPLY, Request(2, 0)}}, {Got(2, 250, 0, {})},
         "buy Ana 2 0 refused: amount"},
        {"two potions at half of 12", kShop, {{C::GIVEOBJECTSTOSUPPLY, GiveList({{102, 2, 0}})}},
         {Given(2, 262, {{102, 2, 0}})}, "sell Ana 102 2 for 12 money 262"},
        {"the helmet", kShop, {{C::GIVEOBJECTSTOSUPPLY, GiveList({{101, 1, 0}})}}, {Given(2, 267, {{101, 1, 0}})},
         "sell Ana 101 1 for 17 money 267"},
        {"more than held", kShop, {{C::GIVEOBJECTSTOSUPPLY, GiveList({{102, 6, 0}})}}, {Given(2, 250, {})},
         "sell Ana 102 6 refused: amount"},
        {"not held", kShop, {{C::GIVEOBJECTSTOSUPPLY, GiveList({{2, 1, 0}})}}, {Given(2, 250, {})},
         "sell Ana 2 1 refused: amount"},
        {"two at once", kShop, {{C::GIVEOBJECTSTOSUPPLY, GiveList({{101, 1, 0}, {102, 1, 0}})}}, {Given(2, 250, {})},
         "sell Ana 101 1 refused: one object at a time"},
        {"bought back after selling", kShop,
         {{C::GIVEOBJECTSTOSUPPLY, GiveList({{101, 1, 0}})}, {C::REQUESTOBJECTFROMSUPPLY, Request(2, 1)}},
         {Given(2, 267, {{101, 1, 0}}), Got(2, 227, 0, {{2, 1, 0}})}, "buy Ana 2 1 for 40 money 227"},
    };
    for (const Case& c : cases) Run(c);
}

// A delivery gets two answers in order: what was taken, then the reward with code 4, the money
// unchanged. Asking for the reward gives 0xffff before the delivery and 0xfffd after it, so it
// cannot be had twice.
TEST_F(GameServerSupplyTest, AQuestTakesWhatItAsksAndGivesItsRewardOnce) {
    // Entries must come in ascending type: {101, 102} is accepted and {102, 101} is not. The two
    // bad lists get no packet at all, so their answers are empty and only the report line shows
    // the refusal.
    const Case cases[] = {
        {"the helmet delivered", kBoard, {{C::GIVEOBJECTSTOSUPPLY, GiveList({{101, 1, 0}})}},
         {Given(5, 250, {{101, 1, 0}}), Got(5, 250, 4, {{120, 1, 0}})}, "deliver Ana 5 done 120"},
        {"with a potion besides: only the helmet is taken", kBoard,
         {{C::GIVEOBJECTSTOSUPPLY, GiveList({{101, 1, 0}, {102, 1, 0}})}},
         {Given(5, 250, {{101, 1, 0}}), Got(5, 250, 4, {{120, 1, 0}})}, "deliver Ana 5 done 120"},
        {"twice: the second time nothing asks for it", kBoard,
         {{C::GIVEOBJECTSTOSUPPLY, GiveList({{101, 1, 0}})}, {C::GIVEOBJECTSTOSUPPLY, GiveList({{102, 1, 0}})}},
         {Given(5, 250, {{101, 1, 0}}), Got(5, 250, 4, {{120, 1, 0}}), Got(5, 250, 0xffff, {})},
         "deliver Ana 5 refused: no quest asks for that"},
        {"the reward asked for before", kBoard, {{C::REQUESTOBJECTFROMSUPPLY, Request(120, 1)}},
         {Got(5, 250, 0xffff, {})}, "reward Ana 5 120 refused: not delivered"},
        {"the reward asked for after", kBoard,
         {{C::GIVEOBJECTSTOSUPPLY, GiveList({{101, 1, 0}})}, {C::REQUESTOBJECTFROMSUPPLY, Request(120, 1)}},
         {Given(5, 250, {{101, 1, 0}}), Got(5, 250, 4, {{120, 1, 0}}), Got(5, 250, 0xfffd, {})},
         "reward Ana 5 120 already done"},
        {"a give list out of order", kBoard, {{C::GIVEOBJECTSTOSUPPLY, GiveList({{102, 1, 0}, {101, 1, 0}})}}, {},
         "give Ana 5 2 refused: not sorted"},
        {"a count past its entries", kBoard, {{C::GIVEOBJECTSTOSUPPLY, GiveList({{101, 1, 0}}, 3)}}, {},
         "give Ana 5 3 refused: malformed"},
    };
    for (const Case& c : cases) Run(c);
}

// The anvil takes what one recipe needs, whatever is offered: four potions still make one tonic
// from two. Nine are accepted though Ana holds five, because only the recipe's two must be held; a
// shop would refuse such an offer.
TEST_F(GameServerSupplyTest, TheAnvilTurnsTwoPotionsIntoATonic) {
    // Too few potions get a packet with code 0xfff6 and nothing is taken, whereas a request to
    // take something from the anvil is only reported.
    const Case cases[] = {
        {"two potions", kAnvil, {{C::GIVEOBJECTSTOSUPPLY, GiveList({{102, 2, 0}})}},
         {Given(4, 250, {{102, 2, 0}}), Got(4, 250, 0, {{107, 1, 0}})}, "combine Ana 4 made 107"},
        {"four potions: one tonic, two potions left given", kAnvil, {{C::GIVEOBJECTSTOSUPPLY, GiveList({{102, 4, 0}})}},
         {Given(4, 250, {{102, 2, 0}}), Got(4, 250, 0, {{107, 1, 0}})}, "combine Ana 4 made 107"},
        {"one potion", kAnvil, {{C::GIVEOBJECTSTOSUPPLY, GiveList({{102, 1, 0}})}}, {Got(4, 250, 0xfff6, {})},
         "combine Ana 4 refused: no recipe"},
        {"more potions given than held: the recipe's two are taken", kAnvil, {{C::GIVEOBJECTSTOSUPPLY, GiveList({{102, 9, 0}})}},
         {Given(4, 250, {{102, 2, 0}}), Got(4, 250, 0, {{107, 1, 0}})}, "combine Ana 4 made 107"},
        {"nothing to take from an anvil", kAnvil, {{C::REQUESTOBJECTFROMSUPPLY, Request(107, 1)}}, {},
         "supply Ana 4 refused: nothing to take"},
    };
    for (const Case& c : cases) Run(c);
}

}  // namespace
