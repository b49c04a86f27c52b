// A program that calls exit() while its game link is up, as Xlib does from
// inside whatever call meets a lost display: the library's threads end before
// the static tables they use are destroyed, the server is told the player
// left, and the program ends with its own exit code. A program that shuts the
// library down with the link up says goodbye the same way, and so does one
// ended as a lost display ends it (the abrupt-exit handlers, then exit()).
// Client and server are processes of their own, forked before this one starts
// any thread.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "ZRN2Library/ZRN2.h"
#include "platform/testing.h"
#include "net_peer.h"
#include "net_window.h"

using nettest::PeerProcess;

namespace {

constexpr int kExitCode = 7;  // neither a sanitizer's report (1, 23) nor a kill (-1)

enum class Ending { ExitOnTheMainThread, ExitOnAnotherThread, AbruptExit, ShutDown };

// Joins the server's room, then ends the program with exit(), from the main
// thread or from another one while the main thread sleeps, or shuts the
// library down as a program that quits does.
int ExitWithTheLinkUp(int reportFd, DWORD number, Ending ending) {
    nettest::NetWindow window;
    if (!NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd))) return 2;
    NetworkCommand(NETCMD_CONNECT, reinterpret_cast<DWORD_PTR>("127.0.0.1"), reinterpret_cast<DWORD_PTR>("Ana"), 42,
                   11, number, 0);
    if (!window.PumpUntil([&] { return window.Count(NETMSG_ROOMCONFIRMED) == 1; }, 30000)) return 3;
    nettest::Report(reportFd, "up");
    switch (ending) {
    case Ending::ExitOnTheMainThread: std::exit(kExitCode);
    case Ending::ExitOnAnotherThread:
        std::thread([] { std::exit(kExitCode); }).detach();
        for (;;) ::pause();
    case Ending::AbruptExit:
        // As a lost display ends the program: the abrupt-exit handlers first,
        // then exit() with the library already ended.
        if (!plat::RunAbruptExitHandlers(10000)) return 4;
        std::exit(kExitCode);
    case Ending::ShutDown: break;
    }
    NetworkCommand(NETCMD_SHUTDOWN);
    window.Pump();
    return kExitCode;
}

}  // namespace

TEST(ExitWithTheLinkUp, ThreadsEndBeforeTheTablesAndTheServerSeesTheLeave) {
    const struct {
        Ending ending;
        const char* name;
    } cases[] = {{Ending::ExitOnTheMainThread, "exit on the main thread"},
                 {Ending::ExitOnAnotherThread, "exit on another thread"},
                 {Ending::AbruptExit, "exit after the abrupt-exit handlers"},
                 {Ending::ShutDown, "the library shut down"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PeerProcess server([](int fd) { return nettest::RunPeerServer(fd, 1, 300); });
        std::optional<std::string> ready = server.WaitForLine("ready ", 30000);
        ASSERT_TRUE(ready) << "the server did not start";
        const DWORD number = DWORD(std::stoul(*ready));
        PeerProcess client([&](int fd) { return ExitWithTheLinkUp(fd, number, c.ending); });
        ASSERT_TRUE(client.WaitForLine("up", 60000)) << "the client did not join";
        // exit() ran the library's end: no report of a sanitizer, no hang.
        EXPECT_EQ(client.Wait(30000), kExitCode);
        // Told, not dropped after the link's two-minute silence.
        EXPECT_TRUE(server.WaitForLine("left Ana", 10000)) << "the server did not see the player leave";
        EXPECT_EQ(server.Wait(20000), 0);
    }
}
