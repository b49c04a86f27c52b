// The stand-in game server's fights and thefts apart from the network: a
// duel turn by turn with each packet byte by byte, a third player joining,
// an escape, a player leaving mid-fight, a mob that strikes on the fight
// clock and leaves its loot, the experience at the end, the requests it
// refuses, and a theft that succeeds and one that fails.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "client/gameplay/GameCombat/FightPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "game_server_fight.h"
#include "hex_bytes.h"

namespace {

namespace C = ClientGamePacket;
namespace S = ServerGamePacket;
using Lines = std::vector<std::string>;

constexpr DWORD kAna = 1, kBo = 2, kCy = 3, kWolf = 7001;

class GameServerFightTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (DWORD id : {kAna, kBo, kCy}) {
            StandInFights::PlayerFacts f;
            f.nick = id == kAna ? "Ana" : id == kBo ? "Bo" : "Cy";
            f.mapId = 1;
            f.hitPoints = f.maxHitPoints = 24;
            f.money = 100;
            players_[id] = f;
        }
        inventories_[kBo] = {{1, 50, 0}, {3, 5, 9}, {4, 1, 0}};  // money is never stolen
    }
    StandInFights::Hooks Hooks() {
        StandInFights::Hooks h;
        h.send = [this](DWORD player, WORD type, const std::vector<BYTE>& payload) {
            std::string hex = ToHex(payload);
            if (!hex.empty()) hex.pop_back();
            sent_.push_back(std::to_string(player) + " " + std::to_string(type) + ": " + hex);
            last_[type] = payload;
        };
        h.report = [this](const std::string& line) { reports_.push_back(line); };
        h.player = [this](DWORD id, StandInFights::PlayerFacts& out) {
            auto it = players_.find(id);
            if (it == players_.end()) return false;
            out = it->second;
            return true;
        };
        h.mob = [](DWORD mapId, DWORD mob, WORD& aspect, std::string& name) {
            aspect = 500;
            name = "un lobo gris";
            return mapId == 1 && mob == kWolf;
        };
        h.mobFell = [this](DWORD mapId, DWORD mob) { fallen_.push_back(std::to_string(mapId) + ":" + std::to_string(mob)); };
        h.settle = [this](DWORD id, std::int32_t hp, DWORD money) {
            players_[id].hitPoints = hp;
            players_[id].money = money;
        };
        h.status = [this](DWORD id, BYTE status, WORD action) {
            statuses_.push_back(std::to_string(id) + ":" + std::to_string(status) + ":" + std::to_string(action));
        };
        h.takeFirstObject = [this](DWORD victim, GameObjectEntry& taken) {
            for (auto it = inventories_[victim].begin(); it != inventories_[victim].end(); ++it)
                if (it->type != 1) {
                    taken = *it;
                    inventories_[victim].erase(it);
                    return true;
                }
            return false;
        };
        h.giveObject = [this](DWORD thief, const GameObjectEntry& o) { inventories_[thief].push_back(o); };
        h.objectCost = [](WORD) -> BYTE { return 2; };
        return h;
    }
    Lines Sent() {
        Lines out;
        out.swap(sent_);
        return out;
    }
    Lines Reports() {
        Lines out;
        out.swap(reports_);
        return out;
    }
    void Packet(DWORD player, WORD type, const std::string& hex) {
        const std::vector<BYTE> bytes = Hex(hex);
        EXPECT_TRUE(fights_.Packet(player, type, bytes.data(), static_cast<DWORD>(bytes.size())));
    }
    JoinedToFightPacket LastJoin() {
        JoinedToFightPacket p;
        const std::vector<BYTE>& b = last_[S::JOINEDTOFIGHT];
        EXPECT_EQ(ReadPacket(b.data(), b.size(), p), PacketResult::Ok);
        copy_ = b;  // the texts point into the copy
        ReadPacket(copy_.data(), copy_.size(), p);
        return p;
    }

    std::map<DWORD, StandInFights::PlayerFacts> players_;
    std::map<DWORD, std::vector<GameObjectEntry>> inventories_;
    Lines sent_, reports_, statuses_, fallen_;
    std::map<WORD, std::vector<BYTE>> last_;
    std::vector<BYTE> copy_;
    StandInFights fights_{Hooks(), 30};
};

TEST_F(GameServerFightTest, ADuelTurnByTurnUntilOneFalls) {
    Packet(kAna, C::OPENFIGHT, "02 00 00 00");
    EXPECT_EQ(statuses_, (Lines{"1:16:257", "2:15:257"}));
    const Lines join = Sent();
    ASSERT_EQ(join.size(), 2u);
    const JoinedToFightPacket p = LastJoin();
    ASSERT_EQ(p.entries.size(), 2u);
    EXPECT_EQ(p.turnSlot, 0);
    EXPECT_EQ(p.entries[0].netId, kAna);
    EXPECT_EQ(p.entries[0].actionPoints, 4);
    EXPECT_EQ(p.entries[1].team, 1);
    EXPECT_STREQ(p.names[1].text, "Bo");
    EXPECT_TRUE(fights_.InFight(kAna));

    // Blows of 12 with the hand; every third one of a fighter is dodged. They
    // land on the hit places in turn (offset 8: 1 the chest, 2 the legs),
    // and a piece worn there is told as it stays (offset 23: Ana's vest).
    players_[kAna].worn[1] = 0x65;
    const struct {
        DWORD who;
        WORD type;
        const char* payload;
        Lines sent;
    } steps[] = {
        {kBo, C::FIGHTDOATTACK, "00 00 00 00 00 00 00 00 00 00 00 00", {}},  // not Bo's turn
        {kAna, C::FIGHTDOATTACK, "01 00 00 00 00 00 00 00 00 00 00 00",
         {"1 132: 00 01 00 00 0c 00 00 00 01 01 00 00 00 00 00 00 0c 00 00 00 00 00 00 00 00",
          "2 132: 00 01 00 00 0c 00 00 00 01 01 00 00 00 00 00 00 0c 00 00 00 00 00 00 00 00"}},
        {kAna, C::FIGHTCHAT, "6a 61 00", {"2 130: 00 6a 61 00"}},
        {kAna, C::FIGHTPASSTURN, "", {"1 134: 00 01 04 02 11 00", "2 134: 00 01 04 02 11 00"}},
        {kBo, C::FIGHTDOATTACK, "00 00 00 00 00 00 00 00 00 00 00 01",  // disarm, the first succeeds
         {"1 132: 01 00 00 00 00 00 00 00 01 04 00 00 00 00 00 00 18 00 00 00 00 00 00 65 00",
          "2 132: 01 00 00 00 00 00 00 00 01 04 00 00 00 00 00 00 18 00 00 00 00 00 00 65 00"}},
        {kBo, C::FIGHTPASSTURN, "", {"1 134: 00 00 04 02 11 00", "2 134: 00 00 04 02 11 00"}},
        {kAna, C::FIGHTDOATTACK, "01 00 00 00 00 00 00 00 00 00 00 00",
         {"1 132: 00 01 00 00 0c 00 00 00 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
          "2 132: 00 01 00 00 0c 00 00 00 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
          "1 137: 00", "2 137: 00", "1 142: 00 00 48 42 00 00 00 00 6e 00 00 00 18 00 00 00 00 00 00 00"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.payload);
        Packet(s.who, s.type, s.payload);
        EXPECT_EQ(Sent(), s.sent);
    }
    EXPECT_FALSE(fights_.InFight(kAna));
    EXPECT_EQ(players_[kAna].money, 110u);  // 10 a fallen foe
    EXPECT_EQ(players_[kBo].hitPoints, 1);
    EXPECT_EQ(statuses_.back(), "2:0:0");
    const Lines reports = Reports();
    EXPECT_EQ(reports.back(), "fight 1 end 0");
}

TEST_F(GameServerFightTest, AThirdJoinsThenOneEscapesAndOneLeaves) {
    Packet(kAna, C::OPENFIGHT, "02 00 00 00");
    Sent();
    Packet(kCy, C::JOINFIGHT, "01 01 00");  // action 257, team 0 beside Ana
    const Lines sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].substr(0, 7), "1 125: ");
    EXPECT_EQ(sent[1].substr(0, 7), "2 125: ");
    EXPECT_EQ(sent[2].substr(0, 7), "3 124: ");
    EXPECT_EQ(LastJoin().entries.size(), 3u);
    EXPECT_EQ(LastJoin().entries[2].slot, 2);
    Packet(kCy, C::JOINFIGHT, "01 01 00");  // already in
    Packet(kCy, C::JOINFIGHT, "09 09 00");  // no such fight
    EXPECT_EQ(Sent(), Lines{});
    // Ana escapes: all hear it; Cy still stands for team 0.
    Packet(kAna, C::ESCAPEFROMFIGHT, "");
    EXPECT_EQ(Sent(), (Lines{"2 136: 00", "3 136: 00", "1 136: 00", "2 134: 00 01 04 02 11 00",
                             "3 134: 00 01 04 02 11 00"}));
    // Bo leaves the server mid-fight, in his turn: dropped, and Cy's team
    // wins (a fight that ends passes no more turns).
    fights_.Left(kBo);
    EXPECT_EQ(Sent(), (Lines{"3 138: 01", "3 137: 00",
                             "3 142: 00 00 00 00 00 00 00 00 64 00 00 00 18 00 00 00 00 00 00 00"}));
    EXPECT_FALSE(fights_.InFight(kCy));
}

// An escape in the own turn that leaves one team standing ends the fight at
// once: the winner hears of the escape and the end, and gets no turn.
TEST_F(GameServerFightTest, AnEscapeThatEndsTheFightPassesNoTurn) {
    Packet(kAna, C::OPENFIGHT, "02 00 00 00");
    Sent();
    Packet(kAna, C::ESCAPEFROMFIGHT, "");
    const Lines sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "2 136: 00");
    EXPECT_EQ(sent[1], "1 136: 00");
    EXPECT_EQ(sent[2], "2 137: 01");
    EXPECT_EQ(sent[3].substr(0, 7), "2 142: ");
    EXPECT_FALSE(fights_.InFight(kBo));
}

TEST_F(GameServerFightTest, AMobStrikesOnTheClockAndLeavesItsLoot) {
    Packet(kAna, C::OPENFIGHTBOT, "59 1b 00 00");
    const JoinedToFightPacket p = LastJoin();
    ASSERT_EQ(p.entries.size(), 2u);
    EXPECT_EQ(p.entries[1].kind, 1);
    EXPECT_EQ(p.entries[1].npcId, 500);
    EXPECT_STREQ(p.names[1].text, "un lobo gris") << "a mob fights under its type's name";
    Sent();
    Packet(kAna, C::FIGHTPASSTURN, "");
    EXPECT_EQ(Sent(), (Lines{"1 134: 00 01 04 02 11 00"}));
    fights_.Advance(999);
    EXPECT_EQ(Sent(), Lines{});  // the wolf waits a second of the fight clock
    fights_.Advance(1);
    EXPECT_EQ(Sent(), (Lines{"1 132: 01 00 00 00 07 00 00 00 01 01 00 00 00 00 00 00 11 00 00 00 00 00 00 00 00",
                             "1 134: 00 00 04 02 11 00"}));
    // Ana's blows: 12, 12 (the wolf has 20): it falls, lies dead in its room
    // from then on, and its loot is hers.
    Packet(kAna, C::FIGHTDOATTACK, "01 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(fallen_, Lines{});
    Packet(kAna, C::FIGHTDOATTACK, "01 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(fallen_, (Lines{"1:7001"}));
    const Lines sent = Sent();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[2], "1 137: 00");
    EXPECT_EQ(sent[4], "1 148: 02 00 01 00 00 00 00 00 00 00");
    EXPECT_EQ(inventories_[kAna].size(), 1u);
    // A silent player's turn runs out on the clock: 30 s and 2 s of grace.
    Packet(kAna, C::OPENFIGHT, "02 00 00 00");
    Sent();
    fights_.Advance(31999);
    EXPECT_EQ(Sent(), Lines{});
    fights_.Advance(1);
    EXPECT_EQ(Sent(), (Lines{"1 134: 00 01 04 02 11 00", "2 134: 00 01 04 02 11 00"}));
}

// Following a real clock (the server program's): the first reading only
// sets the pace, each later one moves the fight clock on by the time since
// the one before, across the clock's wrap too; so the wolf strikes a second
// into its turn of real time however often the clock is read.
TEST_F(GameServerFightTest, FollowingARealClockTheWolfStrikesASecondIntoItsTurn) {
    const DWORD starts[] = {5000, 0xFFFFFE00u};  // the second wraps within the wolf's turn
    for (DWORD start : starts) {
        SCOPED_TRACE(start);
        StandInFights fights{Hooks(), 30};
        const auto packet = [&](WORD type, const std::string& hex) {
            const std::vector<BYTE> bytes = Hex(hex);
            EXPECT_TRUE(fights.Packet(kAna, type, bytes.data(), static_cast<DWORD>(bytes.size())));
        };
        packet(C::OPENFIGHTBOT, "59 1b 00 00");
        packet(C::FIGHTPASSTURN, "");
        Sent();
        fights.Follow(start);  // the clock's time before counts for nothing
        DWORD now = start;
        for (int step = 0; step < 99; ++step) fights.Follow(now += 10);  // 990 ms of real time
        EXPECT_EQ(Sent(), Lines{});
        fights.Follow(now += 10);
        const Lines struck = Sent();
        ASSERT_EQ(struck.size(), 2u) << "the wolf did not play its turn";
        EXPECT_EQ(struck[0].substr(0, 6), "1 132:");
        EXPECT_EQ(struck[1], "1 134: 00 00 04 02 11 00");
    }
}

TEST_F(GameServerFightTest, RefusedOpeningsAndTheThefts) {
    Packet(kAna, C::OPENFIGHT, "01 00 00 00");  // oneself
    Packet(kAna, C::OPENFIGHT, "63 00 00 00");  // nobody
    Packet(kAna, C::OPENFIGHTBOT, "01 02 00 00");
    players_[kCy].mapId = 2;
    Packet(kAna, C::OPENFIGHT, "03 00 00 00");  // another room
    Packet(kAna, C::FIGHTPASSTURN, "");
    EXPECT_EQ(Sent(), Lines{});
    EXPECT_EQ(Reports().size(), 5u);
    // Ana steals Bo's first object (not the money); then Bo is on guard against her.
    Packet(kAna, C::STEALPLAYER, "02 00 00 00");
    EXPECT_EQ(Sent(), (Lines{"1 162: 01 00 00 00 02 00 00 00 03 00 05 00 00 00 09 00 00 00",
                             "2 162: 01 00 00 00 02 00 00 00 03 00 05 00 00 00 09 00 00 00"}));
    ASSERT_EQ(inventories_[kAna].size(), 1u);
    EXPECT_EQ(inventories_[kAna][0].type, 3);
    Packet(kAna, C::STEALPLAYER, "02 00 00 00");
    EXPECT_EQ(Sent(), (Lines{"1 163: 01 00 00 00 02 00 00 00", "2 163: 01 00 00 00 02 00 00 00",
                             "2 164: 02 00 00 00 01 00 00 00"}));
    // A victim in another room: only the thief hears of the failure.
    Packet(kAna, C::STEALPLAYER, "03 00 00 00");
    EXPECT_EQ(Sent(), (Lines{"1 163: 01 00 00 00 03 00 00 00"}));
    EXPECT_EQ(Reports(), (Lines{"theft Ana Bo took 3 5", "theft Ana failed", "theft Ana failed"}));
}

}  // namespace
