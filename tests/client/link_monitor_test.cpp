// The link monitor's thresholds on a test clock and the ping meter on the
// headless screen.

#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "block_pixels.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPing.h"
#include "client/toolkit/Tolvark2D.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "toolkit_fixture.h"

namespace {

constexpr DWORD kSession = 77;

// The registry learns of a connected game session as the library tells it.
void ConnectSession() {
    char* nick = static_cast<char*>(std::malloc(4));
    std::memcpy(nick, "Ana", 4);
    DispatchNetMessage(nullptr, NETMSG_CONNECTEDTOSERVER, 5,
                       reinterpret_cast<LPARAM>(new NetMsgRecord{reinterpret_cast<DWORD_PTR>(nick), kSession}));
}

class LinkMonitorTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        plat::SetTestClock(100000);
        ConnectSession();
        GameConnection = kSession;
        InitializePing();
        StartPing();
        NetState = NETSTATE_NORMAL;
    }
    void TearDown() override {
        ShutdownPing();
        GameConnection = 0;
        NetState = NETSTATE_NONE;
        PingTime = 2000;
        LinkProblemsTime = 50000;
        LinkDroppedTime = 120000;
        ResetNetRegistry();
        plat::UseRealClock();
        ToolkitTest::TearDown();
    }
};

TEST_F(LinkMonitorTest, SilencesMoveTheNetStateAtTheirThresholds) {
    ASSERT_EQ(GetSessionState(kSession), static_cast<DWORD>(SESSION_CONNECTED));
    ASSERT_EQ(PingRunning, 1);
    const struct {
        DWORD advance;
        bool reply;  // a ping reply arrives before the tick
        int state;
    } steps[] = {
        {0, false, 3},       // the first tick starts the count
        {50000, false, 3},   // exactly the threshold is not yet a problem
        {1, false, 6},
        {0, true, 3},        // a reply: back to normal on the next tick
        {50001, false, 6},
        {69999, false, 6},   // 120000 ms: not lost yet
        {1, false, 2},
        {0, true, 2},        // lost stays lost
    };
    for (const auto& s : steps) {
        plat::AdvanceTestClock(s.advance);
        if (s.reply) PingAnswer(80);
        PingLinkTick();
        EXPECT_EQ(NetState, s.state) << "silence " << LinkSilence;
    }
    EXPECT_EQ(LastPing, 80u);
}

TEST_F(LinkMonitorTest, OnlyAConnectedSessionGetsLinkProblems) {
    SetSessionState(SESSION_LEAVING, kSession);
    PingLinkTick();
    plat::AdvanceTestClock(60000);
    PingLinkTick();
    EXPECT_EQ(NetState, NETSTATE_NORMAL);
    // A new start forgets the last reply: the silence counts from the next tick.
    SetSessionState(SESSION_CONNECTED, kSession);
    PingAnswer(10);
    plat::AdvanceTestClock(40000);
    StartPing();
    PingLinkTick();
    plat::AdvanceTestClock(40000);
    PingLinkTick();
    EXPECT_EQ(LinkSilence, 40000u);
    EXPECT_EQ(NetState, NETSTATE_NORMAL);
}

TEST_F(LinkMonitorTest, PingColoursChangeAboveTheirLimits) {
    const struct {
        DWORD ms;
        int r, g, b;
    } cases[] = {{0, 0, 255, 0}, {1000, 0, 255, 0}, {1001, 230, 230, 0}, {1800, 230, 230, 0}, {1801, 255, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(PingColour(c.ms), Rgb16(c.r, c.g, c.b)) << c.ms;
}

TEST_F(LinkMonitorTest, TheMeterIsDrawnBesideTheTopBarAndFurtherRightInAFight) {
    ASSERT_NE(PingTextSurface, nullptr);
    ASSERT_NE(BackBlock, nullptr);
    const WORD barGreen = Rgb16(0, 255, 0);
    for (int fight : {0, 1}) {
        FillSurface(BackBlock->surface, 0);
        UpdatePingDisplay(fight);
        const std::vector<std::uint16_t> pixels = BlockPixels(BackBlock);
        ASSERT_FALSE(pixels.empty());
        const int width = BackBlock->width;
        // Row 9 of the meter is the bar: the strip's green.
        const int x = fight ? 484 : 404;
        EXPECT_EQ(pixels[(6 + 9) * width + x + 10], barGreen) << fight;
        EXPECT_EQ(pixels[(6 + 9) * width + x - 1], 0) << fight;
        EXPECT_EQ(pixels[(6 + 9) * width + (fight ? 414 : 494)], 0) << fight;  // nothing where the other place is
    }
    // Stopped, the meter is not drawn.
    StopPing();
    FillSurface(BackBlock->surface, 0);
    UpdatePingDisplay(0);
    EXPECT_EQ(BlockPixels(BackBlock)[(6 + 9) * BackBlock->width + 414], 0);
}

TEST(PingTest, StoppingBeforeTheMeterExistsDoesNothing) {
    ASSERT_EQ(PingReady, 0);
    StopPing();
    StartPing();
    EXPECT_EQ(PingRunning, 0);
    UpdatePingDisplay(0);
}

}  // namespace
