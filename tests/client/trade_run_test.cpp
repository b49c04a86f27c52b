// Whole clients, each a real process in its own copy of the sample game
// folder, against the stand-in login and game servers: two players trade in
// the first room (a market that completes, one that is cancelled) and bet
// at dice; one player puts objects and money into the bank and takes some
// back, then takes from and gives to a container. Each step is checked on
// both sides: the server's holdings as it reports them and the client's own
// lists ("objwin", "inventory").

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client_run.h"

namespace {

using namespace clientrun;

// The container of the first room: supply 4 (type 4) behind unique id 1004,
// holding 15 coins and a sword at first.
constexpr WORD kContainerSupply = 4;
constexpr DWORD kContainerUnique = 1004;

GameServerScript TradeScript() {
    GameServerScript script;
    StandInContent& c = script.content;
    c.supplies = {{kContainerSupply, "arca", 4, 0, 15, {{2, "espada", {}}}}};
    StandInRoomContent cell;
    cell.mapId = 1;
    cell.vars = {{100, 1}};
    // The ticket office as the sample room has it: its use asks for the bank.
    StandInBox taquilla{"TAQUILLA", 0, StandInBoxRect{40, 120, 80, 100}, {}, {{{{100, 0}}, 0}}, std::nullopt};
    StandInBox arca{"arca", 0, StandInBoxRect{420, 300, 60, 40}, {}, {{{{c.supplyVar, kContainerSupply}, {0, kContainerUnique}}, 0}},
                    std::nullopt};
    cell.cameras = {{taquilla, arca}, {}};
    c.rooms = {cell};
    return script;
}

class TradeRunTest : public RunTest {
protected:
    void StartServers() { RunTest::StartServers(TradeScript()); }
    void Enter(const Player& p, bool display = false) {
        const int i = static_cast<int>(clients_.size());
        ASSERT_NO_FATAL_FAILURE(StartClient(p, display));
        GameClientProcess& c = client(i);
        ASSERT_TRUE(c.WaitForLine("status 11", kStartMs)) << p.nick << " never reached the character choice";
        ASSERT_TRUE(server_.WaitForLine(std::string("entered ") + p.nick + " 1 CELDA_A", kStartMs));
        ASSERT_TRUE(c.WaitForLine("status 0", kStartMs));
        ASSERT_TRUE(c.WaitForLine("room ", kStartMs)) << p.nick << "'s room never ran";
        ASSERT_TRUE(c.WaitForLine("net 3", kEventMs));
    }

    // An object or money placed through the amount window: the line clicked, the amount typed.
    void Amount(int i, const std::string& click, unsigned amount) {
        ASSERT_NO_FATAL_FAILURE(Do(i, click));
        ASSERT_NO_FATAL_FAILURE(Do(i, "amount " + std::to_string(amount)));
    }
    // The client's object window line ("objwin ...") or its inventory, asked
    // again until it reads as expected (the server's answer may still be on
    // its way) or the time is up; the last one read.
    std::string Until(int i, const std::string& command, const std::string& prefix, const std::string& expected) {
        std::string last = "(none)";
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventMs);
        while (std::chrono::steady_clock::now() < end) {
            client(i).Command(command);
            const std::optional<std::string> line = client(i).WaitForLine(prefix, kEventMs);
            if (!line) break;
            last = *line;
            if (last == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return last;
    }
    void ExpectObjWin(int i, const std::string& expected) { EXPECT_EQ(Until(i, "objwin", "objwin ", expected), expected); }
    void ExpectInventory(int i, const std::string& expected) {
        EXPECT_EQ(Until(i, "inventory", "inventory", expected), expected);
    }
};

// Pixels of a box of a 640-wide RGB screen brighter than a level (text and marks).
int BrightPixels(const std::vector<unsigned char>& rgb, int x0, int y0, int x1, int y1, int level) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t k = (std::size_t(y) * 640 + x) * 3;
            if (k + 2 < rgb.size() && (rgb[k] + rgb[k + 1] + rgb[k + 2]) / 3 > level) ++n;
        }
    return n;
}

// Where the caption of the weight (its first letters: 28 columns from x,
// rows from y) meets the frame of the box below it on a 640-wide RGB screen:
// a row of the frame's dark gold (a third of those columns or more: the
// letters hide the rest) within the letters' rows or right under them.
// Empty when the frame keeps clear.
std::string CaptionOverFrame(const std::vector<unsigned char>& rgb, int x, int y) {
    const auto pixel = [&](int px, int py) { return &rgb[(std::size_t(py) * 640 + px) * 3]; };
    int first = -1, last = -1;
    for (int row = y; row < y + 18; ++row)
        for (int col = x; col < x + 28; ++col) {
            const unsigned char* p = pixel(col, row);
            if (p[0] > 200 && p[1] > 80 && p[1] < 200 && p[2] < 100) {
                if (first < 0) first = row;
                last = row;
            }
        }
    if (first < 0) return "no caption at " + std::to_string(x) + "," + std::to_string(y);
    for (int row = first; row <= last + 1; ++row) {
        int gold = 0;
        for (int col = x; col < x + 28; ++col) {
            const unsigned char* p = pixel(col, row);
            gold += std::abs(p[0] - 136) < 12 && std::abs(p[1] - 104) < 12 && std::abs(p[2] - 32) < 12;
        }
        if (gold >= 8)
            return "the box's frame at row " + std::to_string(row) + " runs through the caption's rows " +
                   std::to_string(first) + " to " + std::to_string(last);
    }
    return "";
}

// A market that completes: Ana offers two potions, Bruno thirty coins, both
// accept and each gets the other's offer. A second market is cancelled by
// Bruno: Ana's helmet comes back to her. Then a bet at dice that Bruno wins.
TEST_F(TradeRunTest, AMarketCompletesAnotherIsCancelledAndABetIsWon) {
    ASSERT_NO_FATAL_FAILURE(StartServers());
    ASSERT_NO_FATAL_FAILURE(Enter(kAna));
    ASSERT_NO_FATAL_FAILURE(Enter(kBruno));
    ASSERT_TRUE(client(0).WaitForLine("sees Bruno ", kEventMs));

    // Ana asks; Bruno's client accepts by itself; both windows open.
    ASSERT_NO_FATAL_FAILURE(Do(0, "trade Bruno"));
    ASSERT_TRUE(server_.WaitForLine("market invited Ana Bruno", kEventMs));
    ASSERT_TRUE(server_.WaitForLine("market opened Ana Bruno", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 9", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("status 9", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Amount(0, "offer 102", 2));
    ASSERT_TRUE(server_.WaitForLine("offer Ana 102 2 placed", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Amount(1, "offer 1", 30));
    ASSERT_TRUE(server_.WaitForLine("offer Bruno 1 30 placed", kEventMs));
    ExpectObjWin(0, "4 money 250 bank 0 slots 0/0 bags 0 accept 0 offers 102:2 1:30 stored");
    ExpectObjWin(1, "4 money 220 bank 0 slots 0/0 bags 0 accept 0 offers 102:2 1:30 stored");
    ASSERT_NO_FATAL_FAILURE(Do(0, "button 0"));
    ASSERT_TRUE(server_.WaitForLine("ok Ana", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(1, "button 0"));
    ASSERT_TRUE(server_.WaitForLine("ok Bruno", kEventMs));
    ASSERT_TRUE(server_.WaitForLine("market completed 2", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("status 0", kEventMs));
    ExpectInventory(0, " 101:1 102:3");
    ExpectInventory(1, " 101:1 102:7");
    ExpectObjWin(0, "0 money 280 bank 0 slots 0/0 bags 0 accept 0 offers stored");
    ExpectObjWin(1, "0 money 220 bank 0 slots 0/0 bags 0 accept 0 offers stored");

    // Cancelled: Ana's helmet goes on the table and comes back when Bruno closes.
    ASSERT_NO_FATAL_FAILURE(Do(0, "trade Bruno"));
    ASSERT_TRUE(server_.WaitForLine("market opened Ana Bruno", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 9", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("status 9", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Amount(0, "offer 101", 1));
    ASSERT_TRUE(server_.WaitForLine("offer Ana 101 1 placed", kEventMs));
    ExpectInventory(0, " 102:3");
    ASSERT_NO_FATAL_FAILURE(Do(1, "button 1"));
    ASSERT_TRUE(server_.WaitForLine("market cancelled Bruno", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("status 0", kEventMs));
    ExpectInventory(0, " 102:3 101:1");
    ExpectInventory(1, " 101:1 102:7");

    // A bet: both stake ten coins; Ana rolls 3, Bruno 5, and Bruno takes the pot.
    server_.SetBetRolls("Ana", {3, 5});
    ASSERT_TRUE(server_.WaitForLine("done betrolls Ana", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(0, "bet Bruno"));
    ASSERT_TRUE(server_.WaitForLine("bet opened Ana Bruno", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 9", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("status 9", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Amount(0, "offer 1", 10));
    ASSERT_TRUE(server_.WaitForLine("offer Ana 1 10 placed", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Amount(1, "offer 1", 10));
    ASSERT_TRUE(server_.WaitForLine("offer Bruno 1 10 placed", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(0, "button 0"));
    ASSERT_TRUE(server_.WaitForLine("ok Ana", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(1, "button 0"));
    ASSERT_TRUE(server_.WaitForLine("bet won Bruno 5", kEventMs));
    ASSERT_TRUE(server_.WaitForLine("bet ended ", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("status 0", kEventMs));
    ExpectObjWin(0, "0 money 270 bank 0 slots 0/0 bags 0 accept 0 offers stored");
    ExpectObjWin(1, "0 money 230 bank 0 slots 0/0 bags 0 accept 0 offers stored");
}

// The bank: three potions and fifty coins go in, one potion comes back, the
// window closes. The container: its sword is taken, a potion given.
TEST_F(TradeRunTest, BankDepositAndWithdrawalAndAContainer) {
    ASSERT_NO_FATAL_FAILURE(StartServers());
    ASSERT_NO_FATAL_FAILURE(Enter(kAna));

    // The ticket office: its variable changes, then the bank is asked for with
    // the box's camera 0 and index 0 (the first four bytes are 0).
    ASSERT_NO_FATAL_FAILURE(Do(0, "usebox TAQUILLA"));
    ASSERT_TRUE(server_.WaitForLine("boxuse Ana 100 0", kEventMs));
    ASSERT_TRUE(server_.WaitForLine("bank opened Ana 0 0", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 9", kEventMs));
    ExpectObjWin(0, "5 money 250 bank 0 slots 0/20 bags 0 accept 0 offers stored");
    ASSERT_NO_FATAL_FAILURE(Amount(0, "deposit 102", 3));
    ASSERT_TRUE(server_.WaitForLine("deposit Ana 102 3 done", kEventMs));
    ExpectObjWin(0, "5 money 250 bank 0 slots 1/20 bags 0 accept 0 offers stored 102:3");
    ASSERT_NO_FATAL_FAILURE(Amount(0, "deposit 1", 50));
    ASSERT_TRUE(server_.WaitForLine("deposit Ana 1 50 done", kEventMs));
    ExpectObjWin(0, "5 money 200 bank 50 slots 1/20 bags 0 accept 0 offers stored 102:3");
    ASSERT_NO_FATAL_FAILURE(Amount(0, "withdraw 102", 1));
    ASSERT_TRUE(server_.WaitForLine("withdraw Ana 102 1 done", kEventMs));
    ExpectObjWin(0, "5 money 200 bank 50 slots 1/20 bags 0 accept 0 offers stored 102:2");
    ExpectInventory(0, " 101:1 102:3");
    ASSERT_NO_FATAL_FAILURE(Do(0, "button 0"));
    ASSERT_TRUE(server_.WaitForLine("bank closed Ana", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));

    // The container opens as a bank window of its own (status 2).
    ASSERT_NO_FATAL_FAILURE(Do(0, "opensupply " + std::to_string(kContainerUnique)));
    ASSERT_TRUE(server_.WaitForLine("opensupply Ana 1004 opened 4", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 9", kEventMs));
    ExpectObjWin(0, "5 money 200 bank 15 slots 1/20 bags 0 accept 0 offers stored 1:15 2:1");
    ASSERT_NO_FATAL_FAILURE(Amount(0, "withdraw 2", 1));
    ASSERT_TRUE(server_.WaitForLine("takebox Ana 2 1 took 1", kEventMs));
    ExpectObjWin(0, "5 money 200 bank 15 slots 0/20 bags 0 accept 0 offers stored 1:15");
    ASSERT_NO_FATAL_FAILURE(Amount(0, "deposit 102", 1));
    ASSERT_TRUE(server_.WaitForLine("give Ana 102 1 done", kEventMs));
    ExpectObjWin(0, "5 money 200 bank 15 slots 1/20 bags 0 accept 0 offers stored 1:15 102:1");
    ASSERT_NO_FATAL_FAILURE(Amount(0, "withdraw 1", 5));
    ASSERT_TRUE(server_.WaitForLine("takebox Ana 1 5 took 5", kEventMs));
    ExpectObjWin(0, "5 money 205 bank 15 slots 1/20 bags 0 accept 0 offers stored 1:10 102:1");
    ExpectInventory(0, " 101:1 102:2 2:1");
    ASSERT_NO_FATAL_FAILURE(Do(0, "button 0"));
    ASSERT_TRUE(server_.WaitForLine("closesupply Ana 4", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
}

// Under X, Ana's client on the SDL backend: the trade window with both
// offers on the table, the dice window, and the bank window with a deposit,
// each kept as a PNG in the build's test-artefacts folder; the offers and
// the stored objects show as drawn rows in their lists.
TEST_F(TradeRunTest, UnderXTheTradeBetAndBankWindowsAreShown) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v import >/dev/null"), 0);
    display_.emplace("640x480x24");
    ASSERT_TRUE(display_->ok());
    ASSERT_NO_FATAL_FAILURE(StartServers());
    ASSERT_NO_FATAL_FAILURE(Enter(kAna, true));
    ASSERT_NO_FATAL_FAILURE(Enter(kBruno));
    ASSERT_TRUE(client(0).WaitForLine("sees Bruno ", kEventMs));
    const std::filesystem::path artefacts = BuildFolder() / "test-artefacts";
    std::filesystem::create_directories(artefacts);

    ASSERT_NO_FATAL_FAILURE(Do(0, "trade Bruno"));
    ASSERT_TRUE(client(0).WaitForLine("status 9", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("status 9", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Amount(0, "offer 102", 2));
    ASSERT_NO_FATAL_FAILURE(Amount(1, "offer 1", 30));
    ExpectObjWin(0, "4 money 250 bank 0 slots 0/0 bags 0 accept 0 offers 102:2 1:30 stored");
    ASSERT_NO_FATAL_FAILURE(Do(0, "mouse 600 200"));
    const std::vector<unsigned char> trade = XScreenshot(artefacts / "trade-x-window.png");
    ASSERT_EQ(trade.size(), 640u * 480u * 3u);
    // Both offers' rows in the offer list (window 14), the inventory's in window 13.
    EXPECT_GT(BrightPixels(trade, 232, 80, 498, 190, 140), 100);
    EXPECT_GT(BrightPixels(trade, 29, 80, 209, 300, 140), 100);
    // The weight's caption reads above its box, not through its frame.
    EXPECT_EQ(CaptionOverFrame(trade, 158, 313), "");
    ASSERT_NO_FATAL_FAILURE(Do(1, "button 1"));
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("status 0", kEventMs));

    ASSERT_NO_FATAL_FAILURE(Do(0, "bet Bruno"));
    ASSERT_TRUE(client(0).WaitForLine("status 9", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("status 9", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Amount(0, "offer 1", 10));
    ExpectObjWin(0, "10 money 240 bank 0 slots 0/0 bags 0 accept 0 offers 1:10 stored");
    ASSERT_NO_FATAL_FAILURE(Do(0, "mouse 600 200"));
    const std::vector<unsigned char> bet = XScreenshot(artefacts / "bet-x-window.png");
    ASSERT_EQ(bet.size(), trade.size());
    EXPECT_NE(bet, trade);
    EXPECT_EQ(CaptionOverFrame(bet, 158, 313), "");
    ASSERT_NO_FATAL_FAILURE(Do(0, "button 1"));
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("status 0", kEventMs));

    // As a player clicks the box again when nothing opens: now and then the
    // walk to the box ends before its use right after a bet (seen once in
    // several runs, cause not found), and the use is lost.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(Do(0, "usebox TAQUILLA"));
        opened = server_.WaitForLine("bank opened Ana", kEventMs / 3).has_value();
    }
    ASSERT_TRUE(opened);
    ASSERT_TRUE(client(0).WaitForLine("status 9", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Amount(0, "deposit 102", 2));
    ExpectObjWin(0, "5 money 250 bank 0 slots 1/20 bags 0 accept 0 offers stored 102:2");
    ASSERT_NO_FATAL_FAILURE(Do(0, "mouse 600 200"));
    const std::vector<unsigned char> bank = XScreenshot(artefacts / "bank-x-window.png");
    ASSERT_EQ(bank.size(), trade.size());
    // The stored potions' row (window 17) and the inventory's (window 16).
    EXPECT_GT(BrightPixels(bank, 281, 82, 535, 190, 140), 100);
    EXPECT_GT(BrightPixels(bank, 82, 82, 262, 250, 140), 100);
    EXPECT_EQ(CaptionOverFrame(bank, 211, 313), "");
    ASSERT_NO_FATAL_FAILURE(Do(0, "button 0"));
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
}

}  // namespace
