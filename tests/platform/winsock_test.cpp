// The Winsock stand-in: UDP on loopback, oversize datagrams, closing a socket
// under a blocked recvfrom, name resolution and errors.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <cstring>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/winsock.h"

namespace {

// Exercises UDP sockets on the loopback address through the ws calls and their WSA error codes.
// Each fixture test runs between WSAStartup and WSACleanup, because sockets cannot be made without
// a startup. Bound makes a socket and hands back the address that SendTo can then target; the test
// that asks for a socket closes it. The startup rules themselves are tested outside the fixture,
// where nothing has been started yet.
struct Winsock : ::testing::Test {
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
        EXPECT_EQ(data.wVersion, MAKEWORD(2, 0));
    }
    void TearDown() override { WSACleanup(); }

    // A UDP socket bound to a free loopback port.
    SOCKET Bound(sockaddr_in& address) {
        SOCKET s = ws::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        // Zeroing leaves the port at 0, which lets the system pick a free one; getsockname then
        // overwrites the address with the real port.
        address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(ws::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        EXPECT_EQ(ws::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
        return s;
    }
    int SendTo(SOCKET s, const sockaddr_in& to, const std::string& data) {
        return ws::sendto(s, data.data(), int(data.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
};

}  // namespace

TEST_F(Winsock, DatagramsArriveWithTheirSenderAndOversizeOnesFail) {
    sockaddr_in a, b;
    SOCKET sa = Bound(a), sb = Bound(b);
    ASSERT_NE(ntohs(b.sin_port), 0);
    struct Case {
        std::size_t size;
        int result;  // bytes, or SOCKET_ERROR with WSAEMSGSIZE
    };
    // The reading buffer has 16 bytes, so 16 fits and 17 fails. The final row shows that the rest
    // of an oversize datagram is dropped and does not turn up in the next read.
    const Case cases[] = {{1, 1}, {16, 16}, {17, SOCKET_ERROR}, {5000, SOCKET_ERROR}, {3, 3}};
    for (const Case& c : cases) {
        ASSERT_EQ(SendTo(sa, b, std::string(c.size, 'x')), int(c.size));
        char buffer[16];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        int n = ws::recvfrom(sb, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        EXPECT_EQ(n, c.result) << c.size;
        if (n == SOCKET_ERROR) {
            EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
        }
        EXPECT_EQ(from.sin_port, a.sin_port);  // the sender is known even for an oversize one
    }
    closesocket(sa);
    closesocket(sb);
}

// Waits until the thread has started and sleeps in the kernel (state S in
// /proc); false after ten seconds.
static bool WaitUntilAsleep(const std::atomic<pid_t>& tid) {
    for (int i = 0; i < 10000; ++i) {
        // The id is 0 until the reader has stored its own.
        if (pid_t t = tid.load()) {
            std::ifstream stat("/proc/self/task/" + std::to_string(t) + "/stat");
            std::string line;
            std::getline(stat, line);
            // The line reads like "123 (name) S ...", and the name may itself hold spaces or
            // brackets, so the search is for the last bracket; the state stands two characters
            // after it. An unreadable file gives an empty line and another try.
            const std::size_t paren = line.rfind(')');
            if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'S') return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(Winsock, ClosingWakesABlockedRecvfrom) {
    sockaddr_in a;
    SOCKET s = Bound(a);
    std::atomic<int> result{0}, error{0};
    std::atomic<pid_t> readerTid{0};
    std::thread reader([&] {
        char buffer[64];
        // The kernel's thread id is needed, as it names the directory in /proc. It is stored just
        // before the blocking call.
        readerTid = static_cast<pid_t>(syscall(SYS_gettid));
        result = ws::recvfrom(s, buffer, sizeof buffer, 0, nullptr, nullptr);
        // The last error belongs to the calling thread, so it must be read here and not after the
        // join.
        error = WSAGetLastError();
    });
    // Close only once the reader sleeps inside recvfrom, however slow the machine.
    ASSERT_TRUE(WaitUntilAsleep(readerTid)) << "the reader never blocked";
    EXPECT_EQ(closesocket(s), 0);
    // The join comes before the results are read, and it returns only if closing woke the reader.
    reader.join();
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(error, WSAESHUTDOWN);
    // The handle is gone for good, even after new sockets are made.
    SOCKET t = ws::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // A plain file descriptor number would usually be reused at once, and the old handle would
    // then reach the new socket.
    EXPECT_NE(t, s);
    char c;
    EXPECT_EQ(ws::recvfrom(s, &c, 1, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    closesocket(t);
}

TEST_F(Winsock, NamesAndOptions) {
    hostent* h = ws::gethostbyname("localhost");
    ASSERT_NE(h, nullptr);
    in_addr a;
    std::memcpy(&a, h->h_addr_list[0], sizeof a);
    // Addresses are in network byte order, so they are converted before the top byte, 127 for
    // loopback, is taken.
    EXPECT_EQ(ntohl(a.s_addr) >> 24, 127u);
    EXPECT_EQ(ws::gethostbyname("no such host.invalid"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);

    SOCKET s = ws::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    int on = 1, value = 0;
    socklen_t length = sizeof value;
    EXPECT_EQ(ws::setsockopt(s, SOL_SOCKET, SO_DONTLINGER, reinterpret_cast<const char*>(&on), sizeof on), 0);
    EXPECT_EQ(ws::getsockopt(s, SOL_SOCKET, SO_MAX_MSG_SIZE, reinterpret_cast<char*>(&value), &length), 0);
    // The largest IP packet of 65535 bytes less 20 for the IP header and 8 for the UDP header.
    EXPECT_EQ(value, 65507);
    EXPECT_EQ(ws::getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&value), &length), 0);
    EXPECT_GT(value, 0);
    EXPECT_EQ(ws::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    closesocket(s);
}

TEST(WinsockStartup, CallsNeedAStartupAndVersionsAreGrantedUpTo22) {
    EXPECT_EQ(ws::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    struct Case {
        WORD requested, granted;
    };
    const Case cases[] = {{MAKEWORD(2, 0), MAKEWORD(2, 0)}, {MAKEWORD(1, 1), MAKEWORD(1, 1)},
                          {MAKEWORD(2, 2), MAKEWORD(2, 2)}, {MAKEWORD(3, 0), MAKEWORD(2, 2)}};
    for (const Case& c : cases) {
        WSADATA data;
        ASSERT_EQ(WSAStartup(c.requested, &data), 0);
        EXPECT_EQ(data.wVersion, c.granted);
        // Startups are counted, so each needs its cleanup for the count to be back at zero below.
        WSACleanup();
    }
    WSADATA data;
    // A refused startup does not count, so the cleanup after it has nothing to end and fails.
    EXPECT_NE(WSAStartup(MAKEWORD(1, 0), &data), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}
