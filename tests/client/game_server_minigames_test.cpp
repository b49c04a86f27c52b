// The stand-in game server's mini-game tables: the statuses it answers
// OpenHost, HostJoined and CloseHost with, for every game code, and what it refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_server_minigames.h"

namespace {

struct Status {
    DWORD player;
    BYTE status;
    WORD actionId;
    bool operator==(const Status&) const = default;
};

class StandInMiniGamesTest : public ::testing::Test {
protected:
    std::vector<Status> statuses;
    std::vector<std::string> reports;
    StandInMiniGames tables{[this](DWORD p, BYTE s, WORD a) { statuses.push_back({p, s, a}); },
                            [this](const std::string& line) { reports.push_back(line); }};
    void Send(DWORD player, DWORD type, std::vector<BYTE> payload) {
        EXPECT_TRUE(tables.Packet(player, "P" + std::to_string(player), type, payload.data(),
                                  static_cast<DWORD>(payload.size())));
    }
};

TEST_F(StandInMiniGamesTest, EachGameCodeHostsAndJoinsWithItsStatuses) {
    // {code, host status}: Poker 8, Mus 6, chess 2, checkers 4; a joiner's is one less.
    const struct {
        BYTE code, host;
    } kGames[] = {{0, 8}, {1, 6}, {2, 2}, {3, 4}};
    DWORD host = 10;
    WORD action = 600;
    for (const auto& g : kGames) {
        statuses.clear();
        Send(host, 150, {g.code});
        Send(host + 1, 151, {g.code, BYTE(action & 0xFF), BYTE(action >> 8)});
        Send(host + 1, 152, {});
        Send(host, 152, {});
        EXPECT_EQ(statuses, (std::vector<Status>{{host, g.host, action},
                                                 {host + 1, BYTE(g.host - 1), action},
                                                 {host + 1, 0, 0},
                                                 {host, 0, 0}}))
            << "code " << int(g.code);
        host += 2;
        ++action;
    }
}

TEST_F(StandInMiniGamesTest, JoinsOfNoTableAndSecondTablesAreRefused) {
    Send(10, 150, {2});
    EXPECT_EQ(tables.HostedBy(10), 600);
    Send(10, 150, {3});                   // already a host
    Send(11, 151, {2, 0x59, 0x02});       // no table 601
    Send(11, 151, {3, 0x58, 0x02});       // table 600 is chess, not checkers
    Send(10, 151, {2, 0x58, 0x02});       // the host itself
    Send(12, 150, {7});                   // no such game
    EXPECT_EQ(statuses.size(), 1u);
    EXPECT_EQ(reports.back(), "minigame host refused P12");
    EXPECT_FALSE(tables.Packet(10, "P10", 149, nullptr, 0));
    tables.Left(10);
    EXPECT_EQ(tables.HostedBy(10), 0);
    Send(11, 151, {2, 0x58, 0x02});  // the host left: its table went with it
    EXPECT_EQ(statuses.size(), 1u);
}

}  // namespace
