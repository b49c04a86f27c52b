// A player who names someone else as the sender of its packets, through the
// library's standalone server: the impostor's side is a client LinkNet over a
// plain UDP socket driven by the test thread, so the sender inside its packets
// can be anything; the server and an honest player run in the library.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "ZRN2Library/Layer1.h"
#include "ZRN2Library/ZRN2.h"
#include "net_window.h"

using namespace zrn2;
using nettest::NetWindow;
using nettest::Note;

namespace {

class Impostor : public LinkIo {
public:
    explicit Impostor(DWORD number) : link(true, *this) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        link.SetServer(INADDR_LOOPBACK, u16(25000 + number));
        link.SetIdentity("Eve", 0x5EC0DE);
        link.StartJoin(Now());
    }
    ~Impostor() override { ::close(fd_); }

    LinkNet link;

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
    // A layer-2 packet whose datagrams carry the impostor's own id, as the
    // server checks, and name `sender` inside.
    void Send(u32 sender, u32 destination, const Bytes& packet, bool guaranteed = true) {
        for (Bytes& piece : CutPayload(sender, destination, packet.data(), packet.size())) {
            StoreU32(piece.data(), link.OwnId());
            link.Send(kServerId, guaranteed, std::move(piece), Now());
        }
    }

    bool SendDatagram(u32 address, u16 port, const u8* data, std::size_t size) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(address);
        return ::sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0;
    }
    void Deliver(u32, u32, Bytes) override {}
    void Notify(u32, u32, u32) override {}
    u32 Random() override { return 0x0BADF00D; }

private:
    static u32 Now() {
        using namespace std::chrono;
        return u32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10);
    }
    int fd_ = -1;
};

Bytes Packet(u16 code, const char* text = "") {
    Bytes b;
    AppendU16(b, code);
    for (const char* c = text; *c; ++c) b.push_back(u8(*c));
    return b;
}

}  // namespace

// The server relays what a player sends under that player's id alone: one that
// names the server (id 1) is not taken for the server by the other player,
// neither its system message (asking her to leave) nor its game packets, and
// one that names the other player does not reach the server as hers.
TEST(Impostor, APlayerNamingTheServerIsNotTakenForIt) {
    NetWindow window;
    ASSERT_EQ(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd)), 1u);
    std::unique_ptr<Impostor> eve;
    auto pumpUntil = [&](const std::function<bool()>& done) {
        return window.PumpUntil([&] {
            if (eve) eve->Step();
            return done();
        });
    };
    nettest::ServerStart server = nettest::StartServerOnFreeNumber("Test server", 42, 11, pumpUntil);
    ASSERT_NE(server.number, 0u);
    const DWORD bea = NetworkCommand(NETCMD_CONNECT, reinterpret_cast<DWORD_PTR>("127.0.0.1"),
                                     reinterpret_cast<DWORD_PTR>("Bea"), 42, 11, server.number, 0);
    eve = std::make_unique<Impostor>(server.number);
    auto find = [&](UINT message, DWORD session) -> const Note* {
        for (const Note& n : window.notes)
            if (n.message == message && n.session == session) return &n;
        return nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] {
        return find(NETMSG_CONNECTEDTOSERVER, bea) && eve->link.State() == kLinkConnected &&
               window.Count(NETMSG_SRV_PLAYERJOINED) == 2;
    }));
    const u32 beaId = u32(find(NETMSG_CONNECTEDTOSERVER, bea)->wParam);
    const u32 eveId = eve->link.OwnId();
    window.notes.clear();

    const Bytes leave = Packet(1);  // the server's system message asking a player to leave
    for (bool guaranteed : {true, false}) {
        eve->Send(kServerId, beaId, leave, guaranteed);
        eve->Send(kServerId, beaId, Packet(5000 + 7, "from the server"), guaranteed);
        eve->Send(beaId, kServerId, Packet(5000 + 8, "from Bea"), guaranteed);
    }
    // Her own packets still go through, after the others.
    eve->Send(eveId, beaId, Packet(25000 + 9, "from Eve"));
    eve->Send(eveId, kServerId, Packet(5000 + 9, "from Eve"));
    auto marked = [&](UINT message) {
        for (const Note& n : window.All(message))
            if (n.type == 9) return true;
        return false;
    };
    ASSERT_TRUE(pumpUntil([&] { return marked(NETMSG_PLAYERPACKET) && marked(NETMSG_SRV_SERVERPACKET); })) << ::testing::PrintToString(window.Sequence());
    window.PumpUntil([] { return false; }, 300);  // late unguaranteed ones

    EXPECT_EQ(window.Count(NETMSG_SERVERASKSLEAVE), 0u);
    EXPECT_EQ(window.Count(NETMSG_SERVERPACKET) + window.Count(NETMSG_SERVERPACKET_NG), 0u);
    EXPECT_EQ(window.Count(NETMSG_SRV_SERVERPACKET_NG), 0u);
    for (const Note& n : window.All(NETMSG_PLAYERPACKET)) EXPECT_EQ(n.wParam, eveId);
    for (const Note& n : window.All(NETMSG_SRV_SERVERPACKET)) EXPECT_EQ(n.wParam, eveId);
    EXPECT_EQ(GetSessionState(bea), SESSION_CONNECTED);

    NetworkCommand(NETCMD_SHUTDOWN);
    window.Pump();
    ResetNetRegistry();
}
