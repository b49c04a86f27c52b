// LoginProc between the network library's dispatcher and the events it posts,
// with notifications posted by hand to a window (no server).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginClient.h"
#include "WQBLibrary/LoginEvents.h"
#include "ZRN2Library/ZRN2.h"
#include "login_server.h"
#include "login_testdir.h"

namespace {

// Owns a copy of the text as well as the message values, because Recorder frees the event's data
// before the test compares anything.
struct Seen {
    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
    std::string text;
};
// Points at the test's local vector. Recorder uses it without a null check, so it has to be set
// before Recorder is registered.
std::vector<Seen>* g_seen = nullptr;

// Records messages 1122 to 1148 and 1160 to 1162 and lets the rest pass untouched. The text is
// copied into Seen before FreeLoginEventData runs, since it may lie in the data being freed; an
// event without text is stored as "".
DWORD Recorder(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD) {
    if ((message >= 1122 && message <= 1148) || (message >= 1160 && message <= 1162)) {
        LPARAM l = static_cast<LPARAM>(data);
        const char* t = LoginEventText(message, wParam, l);
        g_seen->push_back({message, wParam, l, t ? t : ""});
        FreeLoginEventData(message, wParam, l);
    }
    return 1;
}

// Gives a heap copy, terminator included, because a posted pointer is read later than the call
// that posts it. The test does not free the copies it posts.
char* Text(const char* s) {
    char* t = static_cast<char*>(std::malloc(std::strlen(s) + 1));
    std::strcpy(t, s);
    return t;
}

}  // namespace

TEST(LoginProcWiring, NotificationsBecomeEvents) {
    LoginTestFolder dir;
    LoginTestWindow window;
    ASSERT_TRUE(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd())));
    std::vector<Seen> seen;
    g_seen = &seen;
    InitLoginSystem();
    DWORD recorder = RegisterProc(Recorder);

    constexpr DWORD kSession = 5;
    // calloc leaves the fields not set below at zero. The name and both blocks are heap
    // allocations of their own, apart from the struct.
    auto* entered = static_cast<NetPlayerBlock*>(std::calloc(1, sizeof(NetPlayerBlock)));
    entered->name = Text("Ariadna");
    entered->secondBlock = static_cast<BYTE*>(std::calloc(4, 1));
    entered->firstBlock = static_cast<BYTE*>(std::calloc(4, 1));
    // The session does not travel in the same place for every message: ROOMCONFIRMED and
    // PLAYERLEFT carry it in data, SESSIONCLOSED in wParam, and their last field is 0.
    struct Post {
        UINT message;
        WPARAM wParam;
        DWORD_PTR data;
        DWORD session;
    } posts[] = {
        {NETMSG_CONNECTEDTOSERVER, 33, reinterpret_cast<DWORD_PTR>(Text("Client Session")), kSession},
        {NETMSG_PLAYERENTERED, 7, reinterpret_cast<DWORD_PTR>(entered), kSession},
        {NETMSG_PLAYERRENAMED, 7, reinterpret_cast<DWORD_PTR>(Text("Ari")), kSession},
        {NETMSG_ROOMENTERED, 4, reinterpret_cast<DWORD_PTR>(Text("Sala")), kSession},
        {NETMSG_ROOMCONFIRMED, 4, kSession, 0},
        {NETMSG_PLAYERLEFT, 7, kSession, 0},
        {NETMSG_SERVERPACKET, 1, reinterpret_cast<DWORD_PTR>(NewNetPacketBlock(PKT_TEXT, "motd", 5)), kSession},
        {NETMSG_ROOMPACKET, 7, reinterpret_cast<DWORD_PTR>(NewNetPacketBlock(kRoomChatPacket, "hola", 5)), kSession},
        {NETMSG_SESSIONCLOSED, kSession, 0, 0},
    };
    for (const Post& p : posts) ASSERT_TRUE(NotifyGame(p.message, p.wParam, p.data, p.session));
    // A command goes through the window too: leaving with no session left ends at once.
    LoginCommand(LOGINCMD_DISCONNECT);
    // Ten events are due: one for each of the nine notifications and one for the disconnect
    // command.
    ASSERT_TRUE(window.PumpUntil([&] { return seen.size() >= 10; }, 5000));

    // A wParam of 0 here means it is not compared, as in the PLAYERADDED row.
    struct Want {
        unsigned message;
        WPARAM wParam;
        const char* text;
    } want[] = {
        {LOGINMSG_CONNECTED, 33, ""},         {LOGINMSG_PLAYERADDED, 0, "Ariadna"},
        {LOGINMSG_PLAYERNAMECHANGED, 7, "Ari"}, {LOGINMSG_ROOMDATA, 0, "Sala"},
        {LOGINMSG_ENTEREDINROOM, 4, ""},      {LOGINMSG_PLAYERREMOVED, 7, ""},
        {LOGINMSG_TEXT, 0, "motd"},           {LOGINMSG_ROOMCHAT, 7, "hola"},
        {LOGINMSG_DISCONNECTED, 0, ""},       {LOGINMSG_DISCONNECTED, 0, ""},
    };
    // Stops the test on a wrong count, as the loop below indexes want by the size of seen.
    ASSERT_EQ(seen.size(), std::size(want));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].message, want[i].message) << i;
        EXPECT_EQ(seen[i].text, want[i].text) << i;
        if (want[i].wParam) {
            EXPECT_EQ(seen[i].wParam, want[i].wParam) << i;
        }
    }
    EXPECT_EQ(seen[1].lParam, 7);  // the player id of PLAYERADDED
    // Teardown undoes the setup in reverse order. Recorder has to go first, while the local vector
    // behind g_seen still exists.
    UnregisterProc(recorder);
    ShutdownLoginSystem();
    NetworkCommand(NETCMD_SHUTDOWN);
}
