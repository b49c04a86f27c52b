// The whole library on real sockets: a standalone server session and two client
// sessions in this process, through NetworkCommand and the notifications.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "ZRN2Library/Standalone.h"
#include "ZRN2Library/ZRN2.h"
#include "net_window.h"

using nettest::NetWindow;
using nettest::Note;

namespace {

// The server's game: every player that joins gets its nick as its first
// block and is put in the one room, and a player that leaves is removed.
DWORD g_server = 0;
DWORD g_room = 0;

DWORD ServerGame(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    if (message == NETMSG_SRV_PLAYERJOINED && session == g_server) {
        const auto* joined = reinterpret_cast<const NetPlayerBlock*>(data);
        if (joined && joined->name) SetSASFirstBlock(DWORD(wParam), joined->name, std::strlen(joined->name), g_server);
        NetworkCommand(NETCMD_SENDROOMENTERED, wParam, g_room, reinterpret_cast<DWORD_PTR>("hi"), 3, g_server);
        NetworkCommand(NETCMD_ENTERROOM, wParam, g_room, g_server);
    }
    if (message == NETMSG_SRV_PLAYERLEFT || message == NETMSG_SRV_PLAYERDROPPED)
        NetworkCommand(NETCMD_REMOVEPLAYER, wParam, g_server);
    return 1;
}

struct Loopback : ::testing::Test {
    NetWindow window;
    DWORD number = 0;
    DWORD c1 = 0, c2 = 0;
    DWORD id1 = 0, id2 = 0;

    void SetUp() override {
        ASSERT_EQ(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd)), 1u);
        RegisterProc(ServerGame);
        nettest::ServerStart start = nettest::StartServerOnFreeNumber(
            "Test server", 42, 11, [&](const std::function<bool()>& done) { return window.PumpUntil(done); });
        number = start.number;
        g_server = start.session;
        window.notes.clear();
        ASSERT_NE(number, 0u);
        ASSERT_EQ(GetSessionState(g_server), SESSION_OWNSERVER);
        g_room = NetworkCommand(NETCMD_ADDROOM, reinterpret_cast<DWORD_PTR>("Sala"), g_server);
        ASSERT_EQ(g_room, 1u);
    }

    void TearDown() override {
        NetworkCommand(NETCMD_SHUTDOWN);
        window.Pump();
        ResetNetRegistry();
    }

    DWORD Connect(const char* nick) { return Connect(nick, number); }
    DWORD Connect(const char* nick, DWORD serverNumber) {
        return NetworkCommand(NETCMD_CONNECT, reinterpret_cast<DWORD_PTR>("127.0.0.1"),
                              reinterpret_cast<DWORD_PTR>(nick), 42, 11, serverNumber, 0);
    }

    const Note* Find(UINT message, DWORD session) const {
        for (const Note& n : window.notes)
            if (n.message == message && n.session == session) return &n;
        return nullptr;
    }
    // Game packets that reached a session, as "message type payload" (long
    // payloads as their size), guaranteed or not.
    std::vector<std::string> Packets(DWORD session, bool guaranteed) const {
        std::vector<std::string> out;
        for (const Note& n : window.notes) {
            bool packet = (n.message >= 1040 && n.message <= 1045) || (n.message >= 1069 && n.message <= 1072);
            bool g = n.message <= 1042 || n.message == 1069 || n.message == 1070;
            if (n.session != session || !packet || g != guaranteed) continue;
            std::string payload = n.bytes.size() > 100 ? std::to_string(n.bytes.size()) + " bytes"
                                                       : std::string(n.bytes.begin(), n.bytes.end());
            out.push_back(std::to_string(n.message) + " " + std::to_string(n.type) + " " + payload);
        }
        return out;
    }
    std::size_t PacketCount(DWORD session) const {
        return Packets(session, true).size() + Packets(session, false).size();
    }

    void JoinBoth() {
        c1 = Connect("Ana");
        c2 = Connect("Bea");
        ASSERT_TRUE(window.PumpUntil([&] {
            return Find(NETMSG_ROOMCONFIRMED, 0) && window.Count(NETMSG_ROOMCONFIRMED) == 2 &&
                   window.Count(NETMSG_PLAYERENTERED) == 2;
        }));
        id1 = DWORD(Find(NETMSG_CONNECTEDTOSERVER, c1)->wParam);
        id2 = DWORD(Find(NETMSG_CONNECTEDTOSERVER, c2)->wParam);
    }
};

}  // namespace

TEST_F(Loopback, ClientsJoinTheRoomAndSeeEachOther) {
    JoinBoth();
    EXPECT_EQ(Find(NETMSG_CONNECTEDTOSERVER, c1)->text,
              "Client Session <Ana> @ 127.0.0.1:" + std::to_string(25000 + number));
    EXPECT_NE(id1, id2);
    EXPECT_EQ(GetSessionState(c1), SESSION_CONNECTED);
    EXPECT_EQ(GetSessionState(g_server), SESSION_OWNSERVER);
    EXPECT_EQ(GetPlayerCount(g_server), 2u);
    // Each client knows the other by name; the registry has them.
    EXPECT_STREQ(GetPlayerName(id2, c1), "Bea");
    EXPECT_STREQ(GetPlayerName(id1, c2), "Ana");
    // The room entered message carried the server's extra bytes.
    EXPECT_EQ(window.Count(NETMSG_ROOMENTERED), 2u);
}

// The first block a server sets for a player (its aspect, for the game) is
// the one the others get with it, whoever entered first; it is zero-filled
// to the session's size.
TEST_F(Loopback, EachClientGetsTheFirstBlockTheServerSetForTheOther) {
    JoinBoth();
    for (const auto& [player, session, nick] : {std::tuple{id1, c2, "Ana"}, std::tuple{id2, c1, "Bea"}}) {
        const BYTE* block = GetPlayerBlock(player, session, 0);
        ASSERT_NE(block, nullptr) << nick;
        char expected[11] = {};
        std::memcpy(expected, nick, std::strlen(nick));
        EXPECT_EQ(std::memcmp(block, expected, sizeof expected), 0) << nick;
    }
    const BYTE bytes[11] = {};
    EXPECT_EQ(SetSASFirstBlock(0, bytes, 11, g_server), 0u) << "no player";
    EXPECT_EQ(SetSASFirstBlock(id1, nullptr, 11, g_server), 0u) << "no block";
}

TEST_F(Loopback, PacketsReachTheServerTheRoomAndOnePlayer) {
    JoinBoth();
    struct Case {
        UINT request;
        DWORD type;
        const char* text;
        DWORD player;  // for player sends
    };
    const Case sends[] = {
        {NETCMD_SENDSERVER, 7, "server g", 0},  {NETCMD_SENDSERVER_NG, 8, "server n", 0},
        {NETCMD_SENDROOM, 9, "room g", 0},      {NETCMD_SENDROOM_NG, 10, "room n", 0},
        {NETCMD_SENDPLAYER, 11, "player g", 1}, {NETCMD_SENDPLAYER_NG, 12, "player n", 1},
    };
    for (const Case& s : sends)
        NetworkCommand(s.request, s.type, reinterpret_cast<DWORD_PTR>(s.text), std::strlen(s.text), c1,
                       s.player ? id2 : 0);
    std::string big(5000, 'x');
    NetworkCommand(NETCMD_SENDROOM, 13, reinterpret_cast<DWORD_PTR>(big.data()), big.size(), c1);
    NetworkCommand(NETCMD_SAS_SENDPLAYER, 14, reinterpret_cast<DWORD_PTR>("to ana"), 6, id1, 1, g_server);
    ASSERT_TRUE(window.PumpUntil([&] { return PacketCount(c2) == 5 && PacketCount(g_server) == 5; }));
    EXPECT_EQ(Packets(g_server, true),
              (std::vector<std::string>{"1069 7 server g", "1070 9 room g", "1070 13 5000 bytes"}));
    EXPECT_EQ(Packets(g_server, false), (std::vector<std::string>{"1071 8 server n", "1072 10 room n"}));
    EXPECT_EQ(Packets(c2, true), (std::vector<std::string>{"1041 9 room g", "1042 11 player g", "1041 13 5000 bytes"}));
    EXPECT_EQ(Packets(c2, false), (std::vector<std::string>{"1044 10 room n", "1045 12 player n"}));
    ASSERT_TRUE(window.PumpUntil([&] { return PacketCount(c1) == 1; }));
    EXPECT_EQ(Packets(c1, true), (std::vector<std::string>{"1040 14 to ana"}));
    for (const Note& n : window.notes) {
        if (n.session == c2 && n.message >= 1041 && n.message <= 1045) {
            EXPECT_EQ(n.wParam, id1);
        }
    }
}

TEST_F(Loopback, PingIsMeasuredAndSeenByTheServer) {
    JoinBoth();
    NetworkCommand(NETCMD_PINGINTERVAL, 5, c1);
    ASSERT_TRUE(window.PumpUntil([&] { return window.Count(NETMSG_PINGANSWER) >= 2; }));
    EXPECT_GE(window.Count(NETMSG_PINGSENT), 2u);
    EXPECT_GE(window.Count(NETMSG_SRV_CLIENTPING), 2u);
    NetworkCommand(NETCMD_PINGINTERVAL, 0, c1);
}

TEST_F(Loopback, LeavingIsSeenByTheOthers) {
    JoinBoth();
    NetworkCommand(NETCMD_LEAVE, c2);
    EXPECT_EQ(GetSessionState(c2), SESSION_LEAVING);
    NetworkCommand(NETCMD_LEAVE, c2);  // a second leave does nothing
    ASSERT_TRUE(window.PumpUntil([&] { return Find(NETMSG_SESSIONCLOSED, 0) && Find(NETMSG_PLAYERLEFT, 0); }));
    EXPECT_EQ(GetSessionState(c2), SESSION_UNKNOWN);
    ASSERT_TRUE(window.PumpUntil([&] { return GetPlayerName(id2, c1) == nullptr; }));
    EXPECT_EQ(GetPlayerCount(g_server), 1u);
    // (The second leave above may also come back as 1039 when the first one
    // completed before it was read.)
    NetworkCommand(NETCMD_LEAVE, 999);
    ASSERT_TRUE(window.PumpUntil([&] {
        for (const Note& n : window.All(NETMSG_UNKNOWNLEAVE))
            if (n.wParam == 999) return true;
        return false;
    }));
}

TEST_F(Loopback, BadServerNumbersFailWithoutTheNetwork) {
    const DWORD numbers[] = {0, 10000};
    for (DWORD n : numbers) {
        DWORD s = Connect("x", n);
        ASSERT_TRUE(window.PumpUntil([&] { return Find(NETMSG_CONNECTFAILED, 0) != nullptr; }));
        EXPECT_EQ(Find(NETMSG_CONNECTFAILED, 0)->wParam, s);
        window.notes.clear();
    }
}

TEST_F(Loopback, ClosingTheServerEndsItsSessionAndSendsClientsAway) {
    JoinBoth();
    NetworkCommand(NETCMD_CLOSESERVER, g_server);
    ASSERT_TRUE(window.PumpUntil([&] { return window.Count(NETMSG_SERVERBROKEN) == 1; }));
    EXPECT_EQ(GetSessionState(g_server), SESSION_UNKNOWN);
    // The clients are asked to leave; with the server gone their leave is never
    // answered, and the sessions end as lost.
    ASSERT_TRUE(window.PumpUntil([&] { return window.Count(NETMSG_SESSIONLOST) == 2; }));
    EXPECT_EQ(window.Count(NETMSG_SERVERASKSLEAVE), 2u);
    EXPECT_EQ(GetSessionState(c1), SESSION_UNKNOWN);
}

TEST_F(Loopback, PacketTypesAboveTheLimitAreRefused) {
    JoinBoth();
    struct Case {
        DWORD type;
        const char* text;
    };
    const Case sends[] = {{9999, "edge"}, {10000, "over"}, {0, "zero"}, {1, "after"}};
    for (const Case& s : sends)
        NetworkCommand(NETCMD_SENDROOM, s.type, reinterpret_cast<DWORD_PTR>(s.text), std::strlen(s.text), c1);
    ASSERT_TRUE(window.PumpUntil([&] { return PacketCount(c2) == 3; }));
    window.PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Packets(c2, true), (std::vector<std::string>{"1041 9999 edge", "1041 0 zero", "1041 1 after"}));
}

TEST_F(Loopback, ServerRenamesKicksAndSendsRoomData) {
    const char data2[] = "room data";
    NetworkCommand(NETCMD_ROOMDATA2, g_room, reinterpret_cast<DWORD_PTR>(data2), sizeof data2, g_server);
    JoinBoth();
    // The room's data came with the room, to each client as it entered.
    ASSERT_TRUE(window.PumpUntil([&] { return window.Count(NETMSG_ROOMDATA) == 2; }));
    // Both blocks travel without their size; the library knows it while they
    // are delivered, and forgets it once they are freed.
    const zrn2::Bytes roomData(data2, data2 + sizeof data2), entered{'h', 'i', 0};
    for (const Note& n : window.All(NETMSG_ROOMDATA)) EXPECT_EQ(n.bytes, roomData);
    for (const Note& n : window.All(NETMSG_ROOMENTERED)) EXPECT_EQ(n.bytes, entered);
    for (const Note& n : window.All(NETMSG_ROOMDATA)) EXPECT_EQ(NetDataSize(reinterpret_cast<void*>(n.data)), 0u);

    // Every player of the room is told, the renamed one too.
    NetworkCommand(NETCMD_RENAME, id1, reinterpret_cast<DWORD_PTR>("Anita"), g_server);
    ASSERT_TRUE(window.PumpUntil(
        [&] { return Find(NETMSG_PLAYERRENAMED, c2) != nullptr && Find(NETMSG_PLAYERRENAMED, c1) != nullptr; }));
    for (DWORD client : {c1, c2}) {
        EXPECT_EQ(Find(NETMSG_PLAYERRENAMED, client)->wParam, id1) << client;
        EXPECT_EQ(Find(NETMSG_PLAYERRENAMED, client)->text, "Anita") << client;
    }
    EXPECT_STREQ(GetPlayerName(id1, c2), "Anita");
    EXPECT_STREQ(GetPlayerName(id1, g_server), "Anita");

    // A kicked client is asked to leave, leaves, and the others see it go.
    NetworkCommand(NETCMD_KICK, id2, g_server);
    ASSERT_TRUE(window.PumpUntil([&] { return window.Count(NETMSG_SESSIONCLOSED) == 1; }));
    EXPECT_EQ(window.Count(NETMSG_SERVERASKSLEAVE), 1u);
    ASSERT_TRUE(window.PumpUntil([&] { return GetPlayerName(id2, c1) == nullptr; }));
    EXPECT_EQ(GetSessionState(c2), SESSION_UNKNOWN);
    EXPECT_EQ(GetSessionState(c1), SESSION_CONNECTED);
}

namespace {

// Sockets this process has open. (Whether a port can be bound again says
// less: another test may bind it the moment it is free.)
std::size_t OpenSockets() {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        n += std::filesystem::read_symlink(entry.path(), error).string().rfind("socket:", 0) == 0;
    }
    return n;
}

}  // namespace

// Shutting down closes the links still open: the server's and both clients'.
TEST_F(Loopback, ShutdownClosesOpenLinks) {
    JoinBoth();
    EXPECT_EQ(OpenSockets(), 3u);
    NetworkCommand(NETCMD_SHUTDOWN);
    window.Pump();
    EXPECT_EQ(OpenSockets(), 0u);
}

// The server's own sends, by who receives them.
TEST_F(Loopback, ServerSendsReachTheirPlayers) {
    JoinBoth();
    struct Case {
        UINT request;
        DWORD type;
        DWORD_PTR a4, a5, a6;  // as the request takes them, session included
        bool toAna, toBea;
    };
    const Case cases[] = {
        {NETCMD_SAS_SENDPLAYER, 1, id2, 1, g_server, false, true},
        {NETCMD_SAS_SENDPLAYER, 2, 0, 1, g_server, true, true},
        {NETCMD_SAS_SENDALL, 3, id1, g_server, 0, true, true},
        {NETCMD_SAS_SENDROOM, 4, g_room, id1, g_server, false, true},
        {NETCMD_SAS_SENDALLROOMS, 5, id2, g_server, 0, true, false},
    };
    for (const Case& c : cases)
        NetworkCommand(c.request, c.type, reinterpret_cast<DWORD_PTR>("x"), 1, c.a4, c.a5, c.a6);
    auto types = [&](DWORD session) {
        std::vector<DWORD> out;
        for (const Note& n : window.notes)
            if (n.session == session && (n.message == NETMSG_SERVERPACKET || n.message == NETMSG_ROOMPACKET))
                out.push_back(n.type);
        return out;
    };
    std::vector<DWORD> ana, bea;
    for (const Case& c : cases) {
        if (c.toAna) ana.push_back(c.type);
        if (c.toBea) bea.push_back(c.type);
    }
    ASSERT_TRUE(window.PumpUntil([&] { return types(c1).size() == ana.size() && types(c2).size() == bea.size(); }));
    window.PumpUntil([] { return false; }, 300);
    EXPECT_EQ(types(c1), ana);
    EXPECT_EQ(types(c2), bea);
}

// A host is tried as a dotted address first, then looked up by name.
TEST_F(Loopback, HostsByAddressOrName) {
    struct Case {
        const char* host;
        UINT result;
    };
    const Case cases[] = {{"localhost", NETMSG_CONNECTEDTOSERVER}, {"no such host", NETMSG_CONNECTFAILED}};
    for (const Case& c : cases) {
        DWORD s = NetworkCommand(NETCMD_CONNECT, reinterpret_cast<DWORD_PTR>(c.host), reinterpret_cast<DWORD_PTR>("x"),
                                 42, 11, number, 0);
        ASSERT_TRUE(window.PumpUntil([&] {
            return Find(NETMSG_CONNECTEDTOSERVER, s) || (Find(NETMSG_CONNECTFAILED, 0) &&
                                                         Find(NETMSG_CONNECTFAILED, 0)->wParam == s);
        })) << c.host;
        EXPECT_EQ(c.result == NETMSG_CONNECTEDTOSERVER, Find(NETMSG_CONNECTEDTOSERVER, s) != nullptr) << c.host;
    }
}

namespace {

// True when a UDP socket can take the port on the address (host order).
bool PortFreeOn(DWORD address, DWORD port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(address);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return free;
}

}  // namespace

// A standalone server listens on the local address it is given, 0 meaning
// every address: one on 127.0.0.1 leaves its port free on 127.0.0.2 (another
// loopback address) and is still reached on 127.0.0.1; one on every address
// holds the port everywhere.
TEST(LoopbackAddress, AServerListensWhereItIsTold) {
    struct Case {
        DWORD address;
        bool freeElsewhere;
    };
    for (const Case& c : {Case{nettest::kLoopbackAddress, true}, Case{0, false}}) {
        NetWindow window;
        ASSERT_EQ(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd)), 1u);
        const nettest::ServerStart start = nettest::StartServerOnFreeNumber(
            "Test server", 42, 11, [&](const std::function<bool()>& done) { return window.PumpUntil(done); }, c.address);
        ASSERT_NE(start.number, 0u) << c.address;
        EXPECT_FALSE(PortFreeOn(nettest::kLoopbackAddress, 25000 + start.number)) << c.address;
        EXPECT_EQ(PortFreeOn(0x7F000002, 25000 + start.number), c.freeElsewhere) << c.address;
        const DWORD session = NetworkCommand(NETCMD_CONNECT, reinterpret_cast<DWORD_PTR>("127.0.0.1"),
                                             reinterpret_cast<DWORD_PTR>("x"), 42, 11, start.number, 0);
        EXPECT_TRUE(window.PumpUntil([&] { return window.Count(NETMSG_CONNECTEDTOSERVER, session) > 0; })) << c.address;
        NetworkCommand(NETCMD_SHUTDOWN);
        window.Pump();
        ResetNetRegistry();
    }
}
