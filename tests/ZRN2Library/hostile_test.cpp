// A client session against a server that sends whatever bytes a test gives it:
// the server's side is a LinkNet over a plain UDP socket, driven by the test
// thread, so any layer-2 packet can be crafted.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "ZRN2Library/Layer1.h"
#include "ZRN2Library/ZRN2.h"
#include "net_window.h"

using namespace zrn2;
using nettest::NetWindow;

namespace {

class ScriptedServer : public LinkIo {
public:
    explicit ScriptedServer(DWORD number) : link(false, *this) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(u16(25000 + number));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~ScriptedServer() override { ::close(fd_); }

    LinkNet link;
    bool ok = false;
    std::vector<u32> joined;
    std::vector<u32> left;

    // Handles what arrived and ticks the link.
    void Step() {
        u8 buffer[kReceiveBufferSize];
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0) continue;
            link.Receive(ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), buffer, std::size_t(n), Now(), Now());
        }
        link.Tick(Now());
    }
    // Sends a layer-2 packet to a client, guaranteed, naming sender as its first sender.
    void SendPacket(u32 player, const Bytes& packet, u32 sender = kServerId) {
        for (Bytes& piece : CutPayload(sender, player, packet.data(), packet.size()))
            link.Send(player, true, std::move(piece), Now());
    }

    bool SendDatagram(u32 address, u16 port, const u8* data, std::size_t size) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(address);
        return ::sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0;
    }
    void Deliver(u32 source, u32, Bytes data) override {
        if (source == 0 && LoadU32(data.data()) == kEventPlayerJoined) joined.push_back(LoadU32(data.data() + 4));
        if (source == 0 && LoadU32(data.data()) == kEventPlayerLeft) left.push_back(LoadU32(data.data() + 4));
    }
    void Notify(u32, u32, u32) override {}
    u32 Random() override { return 0x12345678; }

private:
    static u32 Now() {
        using namespace std::chrono;
        return u32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10);
    }
    int fd_ = -1;
};

Bytes Sys(u16 code, std::initializer_list<Bytes> parts = {}) {
    Bytes b;
    AppendU16(b, code);
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}
Bytes U16(u16 v) {
    Bytes b;
    AppendU16(b, v);
    return b;
}
Bytes U32(u32 v) {
    Bytes b;
    AppendU32(b, v);
    return b;
}
Bytes Str(const std::string& s, bool nul = true) {
    Bytes b(s.begin(), s.end());
    if (nul) b.push_back(0);
    return b;
}
Bytes Zeros(std::size_t n) { return Bytes(n, 0); }
// A piece of a system multipacket.
Bytes Piece(const Bytes& packet) {
    Bytes b = U16(u16(packet.size()));
    b.insert(b.end(), packet.begin(), packet.end());
    return b;
}
// A game packet of the server family, the marker that the stream goes on.
Bytes Marker(u16 n) { return Sys(u16(5000 + n)); }

struct Hostile : ::testing::Test {
    NetWindow window;
    DWORD number = 0;
    std::unique_ptr<ScriptedServer> server;
    DWORD session = 0;
    u32 id = 0;
    // Sizes of the per-player blocks the session is opened with.
    DWORD secondSize = 42, firstSize = 11;

    void SetUp() override {
        number = nettest::OnFreeServerNumber([&](DWORD n) {
            server = std::make_unique<ScriptedServer>(n);
            return server->ok;
        });
        ASSERT_NE(number, 0u);
        ASSERT_EQ(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd)), 1u);
        session = NetworkCommand(NETCMD_CONNECT, reinterpret_cast<DWORD_PTR>("127.0.0.1"),
                                 reinterpret_cast<DWORD_PTR>("Ana"), secondSize, firstSize, number, 0);
        ASSERT_TRUE(Until([&] { return window.Count(NETMSG_CONNECTEDTOSERVER) == 1 && server->joined.size() == 1; }));
        id = server->joined[0];
    }
    void TearDown() override {
        NetworkCommand(NETCMD_SHUTDOWN);
        window.Pump();
        ResetNetRegistry();
    }
    template <class Pred>
    bool Until(Pred pred) {
        return window.PumpUntil([&] {
            server->Step();
            return pred();
        });
    }
    // Notifications other than console lines and queue states, from `from` on.
    std::vector<UINT> Seen(std::size_t from) const {
        std::vector<UINT> out;
        for (std::size_t i = from; i < window.notes.size(); ++i) {
            UINT m = window.notes[i].message;
            if (m != NETMSG_CONSOLEOUTPUT && m != NETMSG_ALLACKED && m != NETMSG_QUEUENOTEMPTY &&
                m != NETMSG_PLAYERLISTCHANGED)
                out.push_back(m);
        }
        return out;
    }
};

}  // namespace

// System messages as a sound server sends them.
TEST_F(Hostile, WellFormedSystemMessages) {
    std::size_t from = window.notes.size();
    server->SendPacket(id, Sys(0, {U16(5), Str("extra", false)}));
    server->SendPacket(id, Sys(5, {Piece(Sys(2, {Str("Eve"), U32(9), U32(0x7F000001), Zeros(11)})),
                                  Piece(Sys(3, {U32(9), Zeros(42)})),
                                  Piece(Sys(8, {U16(5), U32(3), Str("abc", false)})), Piece(Sys(6))}));
    server->SendPacket(id, Sys(7, {U32(9), Str("Eva")}));
    server->SendPacket(id, Sys(7, {U32(id), Str("Anita")}));  // the client's own name
    server->SendPacket(id, Sys(4, {U32(9)}));
    server->SendPacket(id, Sys(5, {Piece(Sys(2, {Str("Fer"), U32(10), U32(1), Zeros(11)})),
                                  Piece(Sys(3, {U32(10), Zeros(42)}))}));
    // Another room: the client and every player of the old room leave first.
    server->SendPacket(id, Sys(0, {U16(6)}));
    server->SendPacket(id, Marker(1));
    ASSERT_TRUE(Until([&] { return window.Count(NETMSG_SERVERPACKET) == 1; }));
    EXPECT_EQ(Seen(from), (std::vector<UINT>{NETMSG_ROOMENTERED, NETMSG_PLAYERENTERED, NETMSG_ROOMDATA,
                                              NETMSG_ROOMCONFIRMED, NETMSG_PLAYERRENAMED, NETMSG_PLAYERRENAMED,
                                              NETMSG_PLAYERLEFT,
                                              NETMSG_PLAYERENTERED, NETMSG_PLAYERLEFT, NETMSG_PLAYERLEFT,
                                              NETMSG_ROOMENTERED, NETMSG_SERVERPACKET}));
    EXPECT_EQ(window.All(NETMSG_ROOMCONFIRMED)[0].wParam, 5u);
    ASSERT_EQ(window.Count(NETMSG_PLAYERRENAMED), 2u);
    EXPECT_EQ(window.All(NETMSG_PLAYERRENAMED)[0].text, "Eva");
    EXPECT_EQ(window.All(NETMSG_PLAYERRENAMED)[1].wParam, id);
    EXPECT_EQ(window.All(NETMSG_PLAYERRENAMED)[1].text, "Anita");
    auto left = window.All(NETMSG_PLAYERLEFT);
    EXPECT_EQ(left[1].wParam, id);  // the own player first
    EXPECT_EQ(left[2].wParam, 10u);
    EXPECT_EQ(GetPlayerCount(session), 0u);
}

// Fields that do not fit in their packet: each message is dropped whole and
// the stream goes on with the next packet.
TEST_F(Hostile, MalformedSystemMessagesAreDropped) {
    const Bytes cases[] = {
        Bytes{0x05},                                                  // shorter than a code
        Sys(0, {Bytes{1}}),                                           // room id cut short
        Sys(2, {Str("Eve", false)}),                                  // name without its NUL
        Sys(2, {Str("Eve"), U32(9), U32(1), Zeros(10)}),              // first block cut short
        Sys(3, {U32(77), Zeros(42)}),                                 // unknown player
        Sys(4, {Bytes{9, 0}}),                                        // id cut short
        Sys(5, {U16(200), Zeros(10)}),                                // piece past the end
        Sys(5, {Piece(Sys(5, {Piece(Sys(1))}))}),                     // a multipacket in a multipacket
        Sys(7, {U32(9), Str("x", false)}),                            // rename without NUL
        Sys(8, {U16(0), U32(1000), Zeros(4)}),                        // room data past the end
        Sys(9, {Zeros(3)}),                                           // ping cut short
        Sys(4999),                                                    // unknown system code
        Sys(65000, {Zeros(8)}),                                       // no family: dropped
    };
    std::size_t from = window.notes.size();
    u16 n = 0;
    for (const Bytes& c : cases) {
        server->SendPacket(id, c);
        server->SendPacket(id, Marker(n++));
    }
    ASSERT_TRUE(Until([&] { return window.Count(NETMSG_SERVERPACKET) == std::size(cases); }));
    for (UINT m : Seen(from)) EXPECT_EQ(m, NETMSG_SERVERPACKET);
    auto markers = window.All(NETMSG_SERVERPACKET);
    for (u16 i = 0; i < markers.size(); ++i) EXPECT_EQ(markers[i].type, i);
    EXPECT_EQ(GetSessionState(session), SESSION_CONNECTED);
}

// Layer 2 reads a packet from source 0 as a link event: a packet that names 0
// as its first sender (lost, closed, joined as another id) is dropped.
TEST_F(Hostile, SenderZeroIsNoLinkEvent) {
    Bytes joinedAs77 = U32(3);
    AppendU32(joinedAs77, 77);
    for (const Bytes& event : {U32(2), U32(5), joinedAs77, U32(4)}) server->SendPacket(id, event, 0);
    server->SendPacket(id, Marker(1));
    ASSERT_TRUE(Until([&] { return window.Count(NETMSG_SERVERPACKET) == 1; }));
    EXPECT_EQ(GetSessionState(session), SESSION_CONNECTED);
    EXPECT_EQ(window.Count(NETMSG_CONNECTEDTOSERVER), 1u);
    EXPECT_EQ(window.Count(NETMSG_SESSIONLOST) + window.Count(NETMSG_SESSIONCLOSED), 0u);
}

// The server relays what a player sends to another: a system message that
// reaches a client from a player, not from the server, is dropped.
TEST_F(Hostile, SystemMessagesFromPlayersAreDropped) {
    const Bytes cases[] = {Sys(1), Sys(4, {U32(id)}), Sys(0, {U16(3)}), Sys(9, {Zeros(8)})};
    std::size_t from = window.notes.size();
    for (const Bytes& c : cases) server->SendPacket(id, c, 7);
    server->SendPacket(id, Marker(1));
    ASSERT_TRUE(Until([&] { return window.Count(NETMSG_SERVERPACKET) == 1; }));
    EXPECT_EQ(Seen(from), std::vector<UINT>{NETMSG_SERVERPACKET});
    EXPECT_EQ(GetSessionState(session), SESSION_CONNECTED);
}

// A session opened without per-player blocks still takes players in: their
// empty blocks are copied without touching a null buffer.
struct HostileNoBlocks : Hostile {
    HostileNoBlocks() { secondSize = firstSize = 0; }
};

TEST_F(HostileNoBlocks, PlayerEntersWithEmptyBlocks) {
    server->SendPacket(id, Sys(5, {Piece(Sys(2, {Str("Eve"), U32(9), U32(0x7F000001)})), Piece(Sys(3, {U32(9)}))}));
    server->SendPacket(id, Marker(1));
    ASSERT_TRUE(Until([&] { return window.Count(NETMSG_SERVERPACKET) == 1; }));
    ASSERT_EQ(window.Count(NETMSG_PLAYERENTERED), 1u);
    EXPECT_EQ(window.All(NETMSG_PLAYERENTERED)[0].wParam, 9u);
    ASSERT_NE(GetPlayerName(9, session), nullptr);
    EXPECT_STREQ(GetPlayerName(9, session), "Eve");
}

TEST_F(Hostile, OversizeDatagramIsDroppedByTheReceiveThread) {
    NetDebugLevel = 2;
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // The client's port: the one its datagrams came from.
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(server->link.FindPeer(id)->port);
    Bytes big(16385, 0);
    ASSERT_EQ(::sendto(fd, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 16385);
    ::close(fd);
    server->SendPacket(id, Marker(1));
    ASSERT_TRUE(Until([&] { return window.Count(NETMSG_SERVERPACKET) == 1; }));
    bool logged = false;
    for (const auto& n : window.All(NETMSG_CONSOLEOUTPUT))
        logged |= n.text.find("received a packet longer than 16384 bytes") != std::string::npos;
    EXPECT_TRUE(logged);
    NetDebugLevel = 0;
}

// A client link still open when the library shuts down asks its server to let
// it go. A server that does not answer holds the shut down up for a second,
// not for the leave's ten tries 0.3 s apart; the request waits in its socket.
TEST_F(Hostile, ShutdownAsksToLeaveAndASilentServerHoldsItUpBriefly) {
    const auto start = std::chrono::steady_clock::now();
    NetworkCommand(NETCMD_SHUTDOWN);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    server->Step();
    EXPECT_EQ(server->left, std::vector<u32>{id});
}
