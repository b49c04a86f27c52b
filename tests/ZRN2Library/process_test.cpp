// The library's standalone server and two clients as separate processes on
// loopback, directly and through a relay that drops, duplicates and reorders.
// The processes are forked before this one starts any thread, so each test
// needs a process of its own (as ctest runs them).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "net_peer.h"
#include "net_window.h"

using nettest::ClientScript;
using nettest::PeerProcess;

namespace {

struct Run {
    double drop, duplicate, reorder;
    int count;
};

void ExpectLines(const PeerProcess& p, const std::vector<std::string>& lines, const char* who) {
    std::string all;
    for (const std::string& l : p.Lines()) all += "\n  " + l;
    for (const std::string& l : lines) EXPECT_TRUE(p.Has(l)) << who << " did not report \"" << l << "\"; it said:" << all;
}

void TwoClientsAndAServer(const Run& run) {
    bool relayed = run.drop > 0 || run.duplicate > 0 || run.reorder > 0;
    // Every process is forked before this one starts a thread (the relay's).
    // Through the relay a LEAVEACCEPTED may be lost: the server stays for the
    // client's repeats (10, 0.3 s apart).
    unsigned linger = relayed ? 3500 : 300;
    // The server binds its port first and says which it got; the clients are
    // told that one (or the relay's).
    PeerProcess server([&](int fd) { return nettest::RunPeerServer(fd, 2, linger); });
    std::optional<std::string> ready = server.WaitForLine("ready ", 30000);
    ASSERT_TRUE(ready) << "the server did not start";
    DWORD number = DWORD(std::stoul(*ready));
    std::unique_ptr<nettest::Relay> relay;
    if (relayed) {
        relay = std::make_unique<nettest::Relay>(static_cast<unsigned short>(25000 + number), run.drop, run.duplicate,
                                                 run.reorder, 7);
        ASSERT_TRUE(relay->Ok());
    }
    DWORD target = relay ? relay->Number() : number;
    ClientScript ana{"Ana", "Bea", target, run.count, true};
    ClientScript bea{"Bea", "Ana", target, run.count, false};
    PeerProcess a([&](int fd) { return nettest::RunPeerClient(fd, ana); });
    PeerProcess b([&](int fd) { return nettest::RunPeerClient(fd, bea); });
    if (relay) relay->Start();

    EXPECT_EQ(a.Wait(90000), 0);
    EXPECT_EQ(b.Wait(90000), 0);
    EXPECT_EQ(server.Wait(20000), 0);
    std::string n = std::to_string(run.count);
    ExpectLines(a, {"saw Bea enter", "ping", "got room " + n + " in order", "got player " + n + " in order", "closed"},
                "Ana");
    ExpectLines(b, {"saw Ana enter", "ping", "got room " + n + " in order", "got player " + n + " in order",
                    "saw Ana leave", "closed"},
                "Bea");
    ExpectLines(server, {"joined Ana", "joined Bea", "left Ana", "left Bea", "Ana sent server " + n + " in order",
                         "Bea sent server " + n + " in order"},
                "the server");
    if (relay) {
        EXPECT_GT(relay->Dropped(), 0u);
    }
}

}  // namespace

TEST(Processes, TwoClientsExchangeThroughTheServer) { TwoClientsAndAServer({0, 0, 0, 20}); }

TEST(Processes, NothingGuaranteedIsLostThroughALossyRelay) { TwoClientsAndAServer({0.1, 0.1, 0.1, 10}); }
