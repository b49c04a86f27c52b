// The stand-in game server's agendas apart from the network: the list a
// player gets once defined, friends added, removed and given a category,
// friends starting and stopping to play, and the requests it refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/net/GameNetworkPackets/GamePackets.h"
#include "game_server_agenda.h"
#include "hex_bytes.h"

namespace {

namespace C = ClientGamePacket;

class GameServerAgendaTest : public ::testing::Test {
protected:
    // What went out since the last call, one "player type: payload" a packet.
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        out.swap(sent_);
        return out;
    }
    std::vector<std::string> Reports() {
        std::vector<std::string> out;
        out.swap(reports_);
        return out;
    }
    void Packet(DWORD player, WORD type, const std::string& hex) {
        const std::vector<BYTE> bytes = Hex(hex);
        EXPECT_TRUE(agendas_.Packet(player, type, bytes.data(), static_cast<DWORD>(bytes.size())));
    }

    std::vector<std::string> sent_, reports_;
    StandInAgendas agendas_{[this](DWORD player, WORD type, const std::vector<BYTE>& payload) {
                                std::string hex = ToHex(payload);
                                if (!hex.empty()) hex.pop_back();
                                sent_.push_back(std::to_string(player) + " " + std::to_string(type) + ": " + hex);
                            },
                            [this](const std::string& line) { reports_.push_back(line); }};
};

using Lines = std::vector<std::string>;

TEST_F(GameServerAgendaTest, APlayersAgendaIsKeptForTheWholeRun) {
    // Ana is account 7001 (59 1b), Bo 7002 (5a 1b).
    agendas_.Defined(1, "Ana");
    agendas_.Defined(2, "Bo");
    EXPECT_EQ(Sent(), (Lines{"1 48: 00 00 00 00", "2 48: 00 00 00 00"}));
    Reports();

    const struct {
        WORD type;
        const char* payload;
        Lines sent;
        const char* report;
    } steps[] = {
        {C::ADDFRIENDPLAYER, "02 00 00 00", {"1 41: 5a 1b 00 00 00 01 42 6f 00"}, "agenda add Ana Bo"},
        {C::ADDFRIENDPLAYER, "02 00 00 00", {}, "agenda add Ana refused: already Bo"},
        {C::ADDFRIENDPLAYER, "01 00 00 00", {}, "agenda add Ana refused: self"},
        {C::ADDFRIENDPLAYER, "63 00 00 00", {}, "agenda add Ana refused: unknown player 99"},
        {C::FRIENDREQUEST47, "5a 1b 00 00 00 00", {}, "agenda category Ana Bo 0"},
        {C::FRIENDREQUEST47, "5a 1b 00 00 00 09", {}, "agenda category Ana refused: category 9"},
        {C::FRIENDREQUEST47, "5a 1b 00 00 01 02", {}, "agenda category Ana refused: not listed 7002"},
        {C::REMOVEFRIENDPLAYER, "59 1b 00 00 00", {}, "agenda remove Ana refused: not listed 7001"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.report);
        Packet(1, s.type, s.payload);
        EXPECT_EQ(Sent(), s.sent);
        EXPECT_EQ(Reports(), Lines{s.report});
    }
    ASSERT_EQ(agendas_.AgendaOf("Ana").size(), 1u);
    EXPECT_EQ(agendas_.AgendaOf("Ana")[0].category, 0);

    // Bo stops and starts playing: Ana hears of it.
    agendas_.Left(2);
    EXPECT_EQ(Sent(), (Lines{"1 45: 5a 1b 00 00 00"}));
    agendas_.Defined(3, "Bo");
    EXPECT_EQ(Sent(), (Lines{"3 48: 00 00 00 00", "1 44: 5a 1b 00 00 00"}));
    // Ana comes back and finds Bo as she left him: category 0, playing.
    agendas_.Left(1);
    EXPECT_EQ(Sent(), Lines{});
    agendas_.Defined(4, "Ana");
    EXPECT_EQ(Sent(), (Lines{"4 48: 01 00 00 00 5a 1b 00 00 00 00 01 42 6f 00"}));

    Packet(4, C::REMOVEFRIENDPLAYER, "5a 1b 00 00 00");
    EXPECT_EQ(Sent(), (Lines{"4 43: 5a 1b 00 00 00"}));
    EXPECT_TRUE(agendas_.AgendaOf("Ana").empty());
}

TEST_F(GameServerAgendaTest, OnlyTheAgendasPacketsOfDefinedPlayersAreTaken) {
    const std::vector<BYTE> id = Hex("02 00 00 00");
    EXPECT_TRUE(agendas_.Packet(9, C::ADDFRIENDPLAYER, id.data(), 4));
    EXPECT_EQ(Reports(), (Lines{"agenda refused: player 9 not defined"}));
    EXPECT_FALSE(agendas_.Packet(9, C::PLAYERBUSY, nullptr, 0));
    agendas_.Left(9);  // never defined: nothing to tell
    EXPECT_EQ(Sent(), Lines{});
}

}  // namespace
