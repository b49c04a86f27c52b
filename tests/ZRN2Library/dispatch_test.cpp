// The chain of message procedures and the session registry that the
// dispatcher keeps. Leak checking (ASan) makes sure every message's data is
// released by the dispatcher's rules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZRN2Library/Standalone.h"
#include "ZRN2Library/ZRN2.h"
#include "net_window.h"

namespace {

// Dispatches a message as the window procedure would receive it.
DWORD Dispatch(UINT message, WPARAM wParam, DWORD_PTR data = 0, DWORD session = 0) {
    LPARAM lParam = LPARAM(data);
    if (message >= NETMSG_FIRST && message <= NETMSG_RANGE_LAST)
        lParam = reinterpret_cast<LPARAM>(new NetMsgRecord{data, session});
    return DispatchNetMessage(nullptr, message, wParam, lParam);
}

char* Text(const char* s) {
    char* t = static_cast<char*>(std::malloc(std::strlen(s) + 1));
    std::strcpy(t, s);
    return t;
}

DWORD_PTR PlayerBlock(const char* name, DWORD address = 0) {
    auto* b = static_cast<NetPlayerBlock*>(std::calloc(1, sizeof(NetPlayerBlock)));
    b->name = Text(name);
    b->secondBlock = static_cast<BYTE*>(std::calloc(42, 1));
    b->firstBlock = static_cast<BYTE*>(std::calloc(11, 1));
    b->address = address;
    return reinterpret_cast<DWORD_PTR>(b);
}

// Procedures that log their calls into one shared record.
std::vector<std::string> g_calls;
DWORD g_stopAt = 0;  // the procedure (1-based) that returns 0
DWORD g_selfId = 0;
DWORD g_lateId = 0;
bool g_nested = false;

DWORD Proc(int n, UINT message) {
    g_calls.push_back(std::to_string(n) + ":" + std::to_string(message));
    return DWORD(n) == g_stopAt ? 0 : 1;
}
DWORD P1(HWND, UINT m, WPARAM, DWORD_PTR, DWORD) { return Proc(1, m); }
DWORD P2(HWND, UINT m, WPARAM, DWORD_PTR, DWORD) { return Proc(2, m); }
DWORD P3(HWND, UINT m, WPARAM, DWORD_PTR, DWORD) { return Proc(3, m); }
DWORD Late(HWND, UINT m, WPARAM, DWORD_PTR, DWORD) { return Proc(9, m); }
DWORD RegistersLate(HWND, UINT m, WPARAM, DWORD_PTR, DWORD) {
    if (!g_lateId) g_lateId = RegisterProc(Late);
    return Proc(4, m);
}
DWORD UnregistersSelf(HWND, UINT m, WPARAM, DWORD_PTR, DWORD) {
    UnregisterProc(g_selfId);
    return Proc(5, m);
}
// Causes a nested dispatch of another message, as a synchronous notice would.
DWORD Nests(HWND, UINT m, WPARAM, DWORD_PTR, DWORD) {
    Proc(6, m);
    if (!g_nested) {
        g_nested = true;
        Dispatch(5006, 0);
    }
    return 1;
}

class Chain : public ::testing::Test {
protected:
    void SetUp() override {
        SetNetDebugFile(false);
        ResetNetRegistry();
        g_calls.clear();
        g_stopAt = 0;
        g_selfId = g_lateId = 0;
        g_nested = false;
    }
    void TearDown() override { ResetNetRegistry(); }
};

}  // namespace

TEST_F(Chain, ProceduresRunInOrderUntilOneReturnsZero) {
    struct Case {
        DWORD stopAt;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, {"1:5005", "2:5005", "3:5005"}},
        {1, {"1:5005"}},
        {2, {"1:5005", "2:5005"}},
    };
    RegisterProc(P1);
    RegisterProc(P2);
    RegisterProc(P3);
    for (const Case& c : cases) {
        g_calls.clear();
        g_stopAt = c.stopAt;
        EXPECT_EQ(Dispatch(5005, 0), 1u);
        EXPECT_EQ(g_calls, c.calls) << c.stopAt;
    }
}

TEST_F(Chain, RegisteringTwiceKeepsTheFirstIdAndUnregisteringKeepsTheOrder) {
    DWORD a = RegisterProc(P1);
    DWORD b = RegisterProc(P2);
    EXPECT_EQ(RegisterProc(P1), a);
    EXPECT_EQ(b, a + 1);
    DWORD c = RegisterProc(P3);
    UnregisterProc(b);
    UnregisterProc(b);  // unknown now: only reported
    EXPECT_GT(RegisterProc(P2), c);  // ids are never reused
    Dispatch(5005, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:5005", "3:5005", "2:5005"}));
}

TEST_F(Chain, ProcedureRegisteredDuringADispatchGetsTheSameMessage) {
    RegisterProc(P1);
    RegisterProc(RegistersLate);
    RegisterProc(P2);
    Dispatch(5005, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:5005", "4:5005", "2:5005", "9:5005"}));
}

TEST_F(Chain, ProcedureThatUnregistersItselfIsNotCalledAgain) {
    RegisterProc(P1);
    g_selfId = RegisterProc(UnregistersSelf);
    RegisterProc(P2);
    Dispatch(5005, 0);
    Dispatch(5006, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:5005", "5:5005", "2:5005", "1:5006", "2:5006"}));
}

// A nested dispatch runs every procedure once for the inner message, and the
// outer one goes on where it was: nothing twice, nothing skipped.
TEST_F(Chain, NestedDispatchNeitherRepeatsNorSkips) {
    RegisterProc(P1);
    RegisterProc(Nests);
    RegisterProc(P2);
    Dispatch(5005, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:5005", "6:5005", "1:5006", "6:5006", "2:5006", "2:5005"}));
}

// What DispatchNetMessage returns for each message, with the data each carries
// as the library allocates it (leak checking sees any block not released).
TEST_F(Chain, ResultsAndReleaseOfEveryMessage) {
    struct Case {
        UINT message;
        DWORD_PTR (*data)();
        DWORD result;
    };
    auto none = []() -> DWORD_PTR { return 0; };
    auto text = []() -> DWORD_PTR { return reinterpret_cast<DWORD_PTR>(Text("x")); };
    auto packet = []() -> DWORD_PTR { return reinterpret_cast<DWORD_PTR>(NewNetPacketBlock(1, "ab", 2)); };
    auto player = []() -> DWORD_PTR { return PlayerBlock("p"); };
    const Case cases[] = {
        {1035, text, 0},   {1036, none, 1},   {1037, none, 0},   {1038, none, 0},   {1039, none, 1},
        {1040, packet, 0}, {1041, packet, 0}, {1042, packet, 0}, {1043, packet, 0}, {1044, packet, 0},
        {1045, packet, 0}, {1046, text, 0},   {1047, player, 0}, {1048, none, 0},   {1050, none, 0},
        {1051, none, 1},   {1052, text, 0},   {1053, text, 0},   {1054, text, 0},   {1055, none, 1},
        {1056, none, 1},   {1059, none, 1},   {1061, none, 1},   {1062, none, 0},   {1063, none, 0},
        {1065, player, 0}, {1066, none, 1},   {1068, none, 0},   {1069, packet, 0}, {1070, packet, 0},
        {1071, packet, 0}, {1072, packet, 0}, {1073, none, 1},   {1075, text, 0},   {1076, none, 1},
        {1077, text, 0},   {1080, none, 1},   {1081, none, 1},   {1120, none, 1},   {1324, none, 1},
        {0x0100, none, 1},
    };
    RegisterProc(P1);
    for (const Case& c : cases) EXPECT_EQ(Dispatch(c.message, 3, c.data(), 3), c.result) << c.message;
    // 1060 carries its text in wParam.
    EXPECT_EQ(DispatchNetMessage(nullptr, 1060, reinterpret_cast<WPARAM>(Text("srv")),
                                 reinterpret_cast<LPARAM>(new NetMsgRecord{8, 0})),
              0u);
    EXPECT_EQ(g_calls.size(), std::size(cases) + 1);
}

// --- The registry ---

namespace {

struct Seen {
    DWORD state;
    DWORD players;
    std::string name;
};
std::vector<Seen> g_seen;
DWORD g_watchPlayer = 0;

DWORD Watch(HWND, UINT, WPARAM, DWORD_PTR, DWORD) {
    const char* name = GetPlayerName(g_watchPlayer, 7);
    g_seen.push_back({GetSessionState(7), GetPlayerCount(7), name ? name : "-"});
    return 1;
}

}  // namespace

// Procedures see the registry updated before them, and a leaving player or a
// closing session still in it.
TEST_F(Chain, RegistryAsTheProceduresSeeIt) {
    nettest::NetWindow window;  // 1055 is posted to it
    ASSERT_EQ(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd)), 1u);
    RegisterProc(Watch);
    g_seen.clear();
    g_watchPlayer = 4;
    Dispatch(NETMSG_CONNECTEDTOSERVER, 2, reinterpret_cast<DWORD_PTR>(Text("Client Session")), 7);
    Dispatch(NETMSG_PLAYERENTERED, 4, PlayerBlock("Ana"), 7);
    Dispatch(NETMSG_PLAYERENTERED, 5, PlayerBlock("Bea"), 7);
    Dispatch(NETMSG_PLAYERRENAMED, 4, reinterpret_cast<DWORD_PTR>(Text("Ana2")), 7);
    Dispatch(NETMSG_PLAYERLEFT, 4, 7, 0);
    Dispatch(NETMSG_SESSIONCLOSED, 7);
    const Seen expected[] = {{2, 0, "-"}, {2, 1, "Ana"}, {2, 2, "Ana"}, {2, 2, "Ana2"}, {2, 2, "Ana2"}, {5, 1, "-"}};
    ASSERT_EQ(g_seen.size(), std::size(expected));
    for (std::size_t i = 0; i < g_seen.size(); ++i) {
        EXPECT_EQ(g_seen[i].state, expected[i].state) << i;
        EXPECT_EQ(g_seen[i].players, expected[i].players) << i;
        EXPECT_EQ(g_seen[i].name, expected[i].name) << i;
    }
    EXPECT_EQ(GetSessionState(7), SESSION_UNKNOWN);
    window.Pump();
    EXPECT_EQ(window.Count(NETMSG_PLAYERLISTCHANGED), 3u);  // two entered, one left
    NetworkCommand(NETCMD_SHUTDOWN);
}

TEST_F(Chain, LostSessionIsSeenInItsEarlierState) {
    RegisterProc(Watch);
    g_seen.clear();
    Dispatch(NETMSG_CONNECTEDTOSERVER, 2, reinterpret_cast<DWORD_PTR>(Text("c")), 7);
    SetSessionState(SESSION_LEAVING, 7);
    Dispatch(NETMSG_SESSIONLOST, 7);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].state, SESSION_LEAVING);
    EXPECT_EQ(GetSessionState(7), SESSION_UNKNOWN);
}

TEST_F(Chain, PlayerQueriesAndDataWords) {
    Dispatch(NETMSG_SERVERSTARTED, 0, 0, 0);  // no name: nothing to copy
    DispatchNetMessage(nullptr, NETMSG_SERVERSTARTED, reinterpret_cast<WPARAM>(Text("srv")),
                       reinterpret_cast<LPARAM>(new NetMsgRecord{9, 0}));
    EXPECT_EQ(GetSessionState(9), SESSION_OWNSERVER);
    EXPECT_EQ(GetPlayerIds(9), nullptr);  // no players: null, not an empty array
    EXPECT_EQ(TakeRoomNumber(9), 1u);
    EXPECT_EQ(TakeRoomNumber(9), 2u);
    EXPECT_EQ(TakeRoomNumber(99), 0u);

    Dispatch(NETMSG_SRV_PLAYERJOINED, 2, PlayerBlock("a", 0x7F000001), 9);
    Dispatch(NETMSG_SRV_PLAYERJOINED, 3, PlayerBlock("b"), 9);
    Dispatch(NETMSG_SRV_PLAYERJOINED, 4, PlayerBlock("c"), 55);  // unknown session: blocks freed
    DWORD* ids = GetPlayerIds(9);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids[0], 2u);
    EXPECT_EQ(ids[1], 3u);
    std::free(ids);

    SetPlayerData(1, 2, 100, 9);
    SetPlayerData(2, 2, 200, 9);
    SetPlayerData(1, 2, 101, 9);   // replaces
    SetPlayerData(1, 77, 300, 9);  // unknown player: nothing
    struct Case {
        DWORD proc, player, session;
        DWORD_PTR word;
    };
    const Case cases[] = {{1, 2, 9, 101}, {2, 2, 9, 200}, {3, 2, 9, 0}, {1, 3, 9, 0}, {1, 77, 9, 0}, {1, 2, 8, 0}};
    for (const Case& c : cases) EXPECT_EQ(GetPlayerData(c.proc, c.player, c.session), c.word);

    Dispatch(NETMSG_SRV_PLAYERREMOVED, 2, 9, 0);
    EXPECT_EQ(GetPlayerCount(9), 1u);
    EXPECT_EQ(GetPlayerName(2, 9), nullptr);
    EXPECT_STREQ(GetPlayerName(3, 9), "b");
    Dispatch(NETMSG_SERVERBROKEN, 9);
    EXPECT_EQ(GetSessionState(9), SESSION_UNKNOWN);
}

// A player announced again (1047 or 1065 for an id the session holds) stays
// one entry, in its place, with the procedures' data words: a procedure's
// record of the player would otherwise be lost with the old entry. Its name
// and blocks are the new ones.
TEST_F(Chain, APlayerAnnouncedAgainKeepsItsPlaceAndItsDataWords) {
    Dispatch(NETMSG_CONNECTEDTOSERVER, 2, reinterpret_cast<DWORD_PTR>(Text("c")), 7);
    for (UINT message : {NETMSG_PLAYERENTERED, NETMSG_SRV_PLAYERJOINED}) {
        SCOPED_TRACE(message);
        Dispatch(message, 4, PlayerBlock("Ana"), 7);
        Dispatch(message, 5, PlayerBlock("Bea"), 7);
        SetPlayerData(1, 4, 100, 7);
        const BYTE* oldBlock = GetPlayerBlock(4, 7, 1);
        Dispatch(message, 4, PlayerBlock("Ana2"), 7);
        EXPECT_EQ(GetPlayerCount(7), 2u);
        DWORD* ids = GetPlayerIds(7);
        ASSERT_NE(ids, nullptr);
        EXPECT_EQ(ids[0], 4u);
        EXPECT_EQ(ids[1], 5u);
        std::free(ids);
        EXPECT_EQ(GetPlayerData(1, 4, 7), 100u);
        EXPECT_STREQ(GetPlayerName(4, 7), "Ana2");
        EXPECT_NE(GetPlayerBlock(4, 7, 1), nullptr);
        EXPECT_NE(GetPlayerBlock(4, 7, 1), oldBlock);
        Dispatch(NETMSG_PLAYERLEFT, 4, 7, 0);
        Dispatch(NETMSG_PLAYERLEFT, 5, 7, 0);
        EXPECT_EQ(GetPlayerCount(7), 0u);
    }
}

// Notifications still queued when the library shuts down are released, not
// left to leak with a window that is no longer pumped.
TEST_F(Chain, ShutdownReleasesQueuedNotifications) {
    nettest::NetWindow window;
    ASSERT_EQ(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd)), 1u);
    window.Pump();
    window.notes.clear();
    NotifyGame(NETMSG_CONSOLEOUTPUT, 2, reinterpret_cast<DWORD_PTR>(Text("x")), 0);
    NotifyGame(NETMSG_PLAYERENTERED, 4, PlayerBlock("Ana"), 7);
    NotifyGame(NETMSG_SERVERPACKET, 4, reinterpret_cast<DWORD_PTR>(NewNetPacketBlock(1, "ab", 2)), 7);
    NotifyGame(NETMSG_SERVERSTARTED, reinterpret_cast<WPARAM>(Text("srv")), 9, 0);
    NotifyGame(NETMSG_UNKNOWNLEAVE, 3, 0, 0);
    NotifyGame(5005, 1, 2, 0);  // not the library's: stays
    NetworkCommand(NETCMD_SHUTDOWN);
    window.Pump();
    EXPECT_EQ(window.Sequence(), std::vector<UINT>{5005});
}

TEST_F(Chain, AServerSystemMessageNeedsAPlayerItsCodeAndARunningLibrary) {
    const BYTE message[4] = {6, 0, 0, 0};  // room confirmed, and two spare bytes
    const struct {
        bool running;
        DWORD player;
        const void* bytes;
        DWORD size;
        DWORD posted;
    } cases[] = {
        {true, 2, message, 2, 1},  {true, 2, message, 4, 1},   {true, 0, message, 2, 0},
        {true, 2, message, 1, 0},  {true, 2, nullptr, 2, 0},   {false, 2, message, 2, 0},
    };
    nettest::NetWindow window;
    for (const auto& c : cases) {
        if (c.running) {
            ASSERT_EQ(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd)), 1u);
        }
        EXPECT_EQ(SendSASSystemMessage(c.player, c.bytes, c.size, 1), c.posted)
            << c.running << " " << c.player << " " << c.size;
        NetworkCommand(NETCMD_SHUTDOWN);  // a message to no session is freed unsent
    }
}

// The client's input adds its procedures to the chain without the library;
// they run in their place among the library's registrations.
TEST_F(Chain, ProceduresAddedToTheChainDirectlyRunInTheirPlace) {
    const DWORD first = RegisterProc(P1);
    const DWORD second = AddMessageProc(P2);
    RegisterProc(P3);
    EXPECT_EQ(RegisterProc(P2), second);
    Dispatch(5005, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:5005", "2:5005", "3:5005"}));
    g_calls.clear();
    RemoveMessageProc(first);
    UnregisterProc(second);
    Dispatch(5005, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"3:5005"}));
}
