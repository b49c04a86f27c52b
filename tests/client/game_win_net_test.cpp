// The game windows' message procedure and the trade and bet requests: the
// packets byte for byte, and nothing once the player has accepted, without
// an item or without an open multichat.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/GameWinNet.h"
#include "client/windows/ItemLists.h"
#include "game_room.h"
#include "toolkit_fixture.h"

namespace {

struct Sent {
    WORD type;
    std::vector<BYTE> bytes;
    bool operator==(const Sent&) const = default;
};
std::vector<Sent> Packets;

class GameWinNetTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        Packets.clear();
        GamePacketSinkHook = [](UINT, WORD type, const BYTE* data, std::size_t size) {
            Packets.push_back({type, std::vector<BYTE>(data, data + size)});
        };
        DebugLogFlag = 1;
        OwnPlayerId = 0x0A000001;
    }
    void TearDown() override {
        GamePacketSinkHook = nullptr;
        MenuButtons[0].state = 0;
        ObjectWinWaiting = 0;
        SetBusyCursor(0);
        FreeSocialLists();
        DebugLogFlag = 0;
        ToolkitTest::TearDown();
    }
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }
    std::size_t logSeen_ = 0;
};

TEST_F(GameWinNetTest, TheProcedureKeepsTheOwnIdAndLetsEveryMessageThrough) {
    for (UINT message : {static_cast<UINT>(NETMSG_CONNECTEDTOSERVER), 1036u, 1324u, 0u}) {
        EXPECT_EQ(GameWinNetProc(nullptr, message, 0x0B000007, 0x55, 3), 1u) << message;
    }
    EXPECT_EQ(OwnPlayerId, 0x0B000007u);
    GameWinNetProc(nullptr, 1036, 0x0C000001, 0, 3);
    EXPECT_EQ(OwnPlayerId, 0x0B000007u);
}

// The amount placed, not the item's count; the extra word unchanged.
TEST_F(GameWinNetTest, PlacingAnObjectSendsTheAmountAndTheExtraWord) {
    InvItem item{9, 40, 0xAABBCCDD, nullptr, nullptr};
    SendMSG_V_TRUEQUE_OFREZCO(&item, 3);
    const std::vector<Sent> expected = {
        {80, {0x01, 0, 0, 0x0A, 0, 0, 0, 0, 9, 0, 3, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA}}};
    EXPECT_EQ(Packets, expected);
    EXPECT_EQ(BusyCursor, 1);
    EXPECT_EQ(ObjectWinWaiting, 1);
    EXPECT_NE(NewLog().find("Sent PLACEMARKETOBJECT"), std::string::npos);
}

TEST_F(GameWinNetTest, NoItemOnlyLogs) {
    SendMSG_V_TRUEQUE_OFREZCO(nullptr, 3);
    EXPECT_TRUE(Packets.empty());
    EXPECT_EQ(BusyCursor, 0);
    EXPECT_NE(NewLog().find("SendMSG_V_TRUEQUE_OFREZCO(obj==NULL)"), std::string::npos);
}

// Both accepts send packet 81 with the open multichat's id; nothing without
// one, and nothing at all once the accept button is selected.
TEST_F(GameWinNetTest, AcceptsSendTheOpenMultichatOnlyBeforeAccepting) {
    InvItem item{9, 40, 0, nullptr, nullptr};
    SendMarketRequest();
    SendBetRequest();
    EXPECT_TRUE(Packets.empty());
    AddNickToList(ActivityPlayers, ActivityPlayerCount, 0x00C0FFEE, 0, "Anfitrion", 0);
    SendMarketRequest();
    SendBetRequest();
    const std::vector<Sent> expected = {{81, {0xEE, 0xFF, 0xC0, 0x00}}, {81, {0xEE, 0xFF, 0xC0, 0x00}}};
    EXPECT_EQ(Packets, expected);
    Packets.clear();
    MenuButtons[0].state = 3;
    SendMarketRequest();
    SendBetRequest();
    SendMSG_V_TRUEQUE_OFREZCO(&item, 1);
    EXPECT_TRUE(Packets.empty());
}

}  // namespace
