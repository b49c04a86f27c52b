// Two whole clients at a card table, each a real process in its own copy of
// the sample game folder, against the stand-in login and game servers: Ana
// hosts a Mus table through the room server and her table screen starts;
// Bruno asks for a seat, Ana gives him the opponent's seat, his table starts
// and both see him seated; Bruno's hostile messages change nothing at Ana's
// table; a chat line reaches Ana; Bruno leaves and his seat is free again;
// Ana leaves and both are back in the room. Under a private X server Bruno's
// client on the SDL backend shows the table, kept as a screenshot.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client_run.h"
#include "sample_game.h"

namespace {

using namespace clientrun;

// The fields of a "table ..." line: status, host, running, seat, the four seats' ids, waiting.
struct TableState {
    int status = -1, host = -1, running = -1, seat = -1, waiting = -1;
    long players[4] = {0, 0, 0, 0};
};
TableState ReadTable(const std::string& rest) {
    TableState t;
    std::istringstream in(rest);
    std::string word;
    in >> t.status >> word >> t.host >> word >> t.running >> word >> t.seat >> word;
    for (long& p : t.players) in >> p;
    in >> word >> t.waiting;
    return t;
}

class CardTableRunTest : public RunTest {
protected:
    void StartServers() { ASSERT_NO_FATAL_FAILURE(RunTest::StartServers(GameServerScript{})); }
    void EnterFirstRoom(int i, const Player& p) {
        ASSERT_TRUE(client(i).WaitForLine("status 7", kStartMs)) << p.nick << " never left the login";
        ASSERT_NO_FATAL_FAILURE(RunTest::EnterFirstRoom(i, p));
    }
    TableState State(int i) {
        client(i).Command("table state");
        const std::optional<std::string> line = client(i).WaitForLine("table ", kEventMs);
        EXPECT_TRUE(line) << "no table state";
        return line ? ReadTable(*line) : TableState{};
    }
    // Ana hosts, Bruno sits down in the opponent's seat (1).
    void SeatBruno() {
        client(0).Command("table mus");
        ASSERT_TRUE(server_.WaitForLine("minigame host Ana 1 ", kEventMs));
        ASSERT_TRUE(client(0).WaitForLine("status 3", kEventMs)) << "Ana's table never started";
        client(1).Command("table mus Ana");
        ASSERT_TRUE(client(1).WaitForLine("done table mus Ana", kEventMs));
        // The join request reaches Ana's table: her join-request window opens.
        for (int tries = 0; tries < 200 && State(0).waiting != 1; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        client(0).Command("table accept 7");
        ASSERT_TRUE(server_.WaitForLine("minigame join Bruno ", kEventMs));
        ASSERT_TRUE(client(1).WaitForLine("status 3", kEventMs)) << "Bruno's table never started";
        for (int tries = 0; tries < 200 && State(0).players[1] <= 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

};

TEST_F(CardTableRunTest, ATableOpensSeatsAPlayerDropsHostileMessagesAndCloses) {
    ASSERT_NO_FATAL_FAILURE(StartServers());
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    ASSERT_NO_FATAL_FAILURE(StartClient(kBruno));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
    ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));
    ASSERT_NO_FATAL_FAILURE(SeatBruno());

    const TableState ana = State(0);
    EXPECT_EQ(ana.status, 3);
    EXPECT_EQ(ana.host, 1);
    EXPECT_EQ(ana.running, 1);
    EXPECT_EQ(ana.seat, 0);
    EXPECT_GT(ana.players[0], 0) << "the host sits at seat 0";
    EXPECT_GT(ana.players[1], 0) << "Bruno took the opponent's seat";
    EXPECT_EQ(ana.players[2], -1);
    EXPECT_EQ(ana.players[3], -1);
    EXPECT_EQ(ana.waiting, 0);
    const TableState bruno = State(1);
    EXPECT_EQ(bruno.status, 3);
    EXPECT_EQ(bruno.host, 0);
    EXPECT_EQ(bruno.running, 1);
    EXPECT_EQ(bruno.seat, 1);
    EXPECT_EQ(bruno.players[0], ana.players[1]) << "Bruno sees himself at his own place";
    EXPECT_EQ(bruno.players[3], ana.players[0]) << "seen from seat 1, the host sits at screen position 3";

    // Hostile messages from Bruno, then a chat line through the host: once
    // the line has reached her chat, the messages sent before it have come
    // too, and Ana's table stays as it was and runs on.
    client(1).Command("table hostile");
    ASSERT_TRUE(client(1).WaitForLine("table hostile sent ", kEventMs));
    client(1).Command("table chat Envido 100%s");
    ASSERT_TRUE(client(1).WaitForLine("done table chat", kEventMs));
    bool heard = false;
    for (int tries = 0; tries < 50 && !heard; ++tries) {
        client(0).Command("chat");
        ASSERT_TRUE(client(0).WaitForLine("done chat", kEventMs));
        for (const std::string& line : client(0).Lines())
            heard = heard || (line.rfind("chat ", 0) == 0 && line.find("Bruno> Envido 100%s") != std::string::npos);
        if (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(heard) << "Bruno's line did not reach the host's chat unchanged";
    const TableState after = State(0);
    EXPECT_EQ(after.running, 1);
    EXPECT_EQ(after.status, 3);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(after.players[k], ana.players[k]) << "seat " << k;
    EXPECT_EQ(after.waiting, 0) << "a forged join request opened a window";

    // Bruno leaves: his seat is free again, he is back in the room.
    client(1).Command("table leave");
    ASSERT_TRUE(client(1).WaitForLine("status 0", kEventMs));
    EXPECT_TRUE(server_.WaitForLine("minigame close Bruno", kEventMs));
    for (int tries = 0; tries < 100 && State(0).players[1] != -1; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(State(0).players[1], -1);
    // Ana leaves too.
    client(0).Command("table leave");
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
    EXPECT_TRUE(server_.WaitForLine("minigame close Ana", kEventMs));
    const TableState closed = State(0);
    EXPECT_EQ(closed.running, 0);
    EXPECT_EQ(closed.host, 0);
}

// Under X, Bruno's client on the SDL backend: his Mus table shows the felt
// with the piles and the stones on it. The screenshot stays in the build's
// test-artefacts folder.
TEST_F(CardTableRunTest, UnderXTheTableIsShown) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v import >/dev/null"), 0);
    display_.emplace("640x480x24");
    ASSERT_TRUE(display_->ok());
    ASSERT_NO_FATAL_FAILURE(StartServers());
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    ASSERT_NO_FATAL_FAILURE(StartClient(kBruno, true));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
    ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));
    ASSERT_NO_FATAL_FAILURE(SeatBruno());
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    ASSERT_NO_FATAL_FAILURE(Do(1, "frames 5"));  // drawn after the table settled
    const std::vector<unsigned char> rgb = XScreenshot(ArtefactPath("card-table-x-mus.png"));
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
    // Above the chat panel: most of the middle is the Mus felt's green, with
    // the deck's red pile and the light stones lit on it.
    int green = 0, stones = 0, deck = 0;
    for (int y = 100; y < 380; ++y)
        for (int x = 100; x < 540; ++x) {
            const unsigned char* p = &rgb[(std::size_t(y) * 640 + x) * 3];
            green += p[1] > 80 && p[1] > p[0] + 40 && p[1] > p[2] + 30;
            stones += p[0] > 70 && p[1] > 70 && std::abs(p[0] - p[1]) < 20 && std::abs(p[1] - p[2]) < 25;
            deck += p[0] > 70 && p[0] > 2 * p[1] && p[0] > 2 * p[2];
        }
    EXPECT_GT(green, 440 * 280 / 2) << "the felt is not on the screen";
    EXPECT_GT(stones, 100) << "no lit stones on the felt";
    EXPECT_GT(deck, 300) << "no lit deck on the felt";
}

}  // namespace
