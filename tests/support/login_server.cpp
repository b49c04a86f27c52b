#include "login_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "ZRN2Library/ZRN2.h"
#include "net_window.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

constexpr const char* kWindowClass = "LoginTestWindow";
// The child gives up on its own after this long, should the test die first.
constexpr DWORD kServerLifetimeMs = 120000;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (DispatchNetMessage(window, message, wParam, lParam) == 0) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// State of the server child (one per process).
LoginScript* g_script = nullptr;
// The room of each chat channel, in the script's channel order.
std::vector<DWORD> g_rooms;

void SendTo(DWORD player, DWORD session, std::uint32_t type, const std::vector<std::uint8_t>& payload) {
    NetworkCommand(NETCMD_SAS_SENDPLAYER, type, reinterpret_cast<DWORD_PTR>(payload.data()), payload.size(), player, 1,
                   session);
}

std::vector<std::uint8_t> TextBytes(const std::string& text) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// One room per chat channel, made before the first answer: the client finds
// the channel it entered by the room's number, so each channel takes the
// number of its room.
void MakeChannelRooms(DWORD session) {
    if (!g_rooms.empty() || !g_script) return;
    for (ChannelEntry& c : g_script->channels) {
        const DWORD room = NetworkCommand(NETCMD_ADDROOM, reinterpret_cast<DWORD_PTR>(c.name.c_str()), session);
        g_rooms.push_back(room);
        c.id = static_cast<std::uint16_t>(room);
    }
}

// A client that chooses a channel is put in the channel's room (leaving the
// one it was in) and greeted there; an unknown channel changes nothing.
void EnterRoom(DWORD player, DWORD session, const std::uint8_t* p, std::size_t size) {
    if (size < 2) return;
    const std::uint16_t channel = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    DWORD room = 0;
    for (DWORD r : g_rooms)
        if (r == channel) room = r;
    if (!room) return;
    NetworkCommand(NETCMD_LEAVEROOM, player, session);
    // As a game server does: tell the client its room (with a text), then put it there.
    std::vector<std::uint8_t> roomText = TextBytes(g_script->roomText);
    if (!g_script->roomTextNul) roomText.pop_back();
    NetworkCommand(NETCMD_SENDROOMENTERED, player, room, reinterpret_cast<DWORD_PTR>(roomText.data()),
                   roomText.size(), session);
    NetworkCommand(NETCMD_ENTERROOM, player, room, session);
    std::vector<std::uint8_t> greeting = TextBytes(g_script->roomGreeting);
    NetworkCommand(NETCMD_SAS_SENDROOM, kRoomSystemPacket, reinterpret_cast<DWORD_PTR>(greeting.data()),
                   greeting.size(), room, 1, session);
}

DWORD ServerProc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    switch (message) {
    case NETMSG_SRV_SERVERPACKET:
    case NETMSG_SRV_SERVERPACKET_NG: {
        const auto* block = reinterpret_cast<const NetPacketBlock*>(data);
        if (!block) break;
        DWORD player = static_cast<DWORD>(wParam);
        MakeChannelRooms(session);
        if (block->type == PKT_SETROOM) EnterRoom(player, session, block->data, block->size);
        if (block->type == PKT_LEAVEROOM) NetworkCommand(NETCMD_LEAVEROOM, player, session);
        LoginScript::Reply reply = g_script->Answer(player, block->type, block->data, block->size);
        for (const UpdatePacket& p : reply.packets) SendTo(player, session, p.type, p.payload);
        if (reply.dropClient) NetworkCommand(NETCMD_KICK, player, session);
        break;
    }
    case NETMSG_SRV_ROOMPACKET:
    case NETMSG_SRV_ROOMPACKET_NG: {
        const auto* block = reinterpret_cast<const NetPacketBlock*>(data);
        if (block && block->type == kRoomChatPacket)
            SendTo(static_cast<DWORD>(wParam), session, PKT_TEXT,
                   TextBytes("eco: " + std::string(reinterpret_cast<const char*>(block->data))));
        break;
    }
    default: break;
    }
    return 1;
}

// Runs the server on the first free server number and writes that number
// (0: it could not start) to readyFd.
[[noreturn]] void RunServer(LoginScript script, int readyFd) {
    RunLoginServer(script, {}, [&](DWORD number) {
        [[maybe_unused]] ssize_t n = write(readyFd, &number, sizeof number);
        close(readyFd);
    }, [] { return false; }, kServerLifetimeMs);
    _exit(0);
}

}  // namespace

bool RunLoginServer(LoginScript& script, const std::vector<DWORD>& numbers, const std::function<void(DWORD)>& ready,
                    const std::function<bool()>& stop, DWORD lifetimeMs, DWORD address) {
    g_script = &script;
    g_rooms.clear();
    DWORD first = 0;
    {
        LoginTestWindow window;
        auto pump = [&](const std::function<bool()>& done) { return window.PumpUntil(done, 20000); };
        if (NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd()))) {
            DWORD procId = RegisterProc(ServerProc);
            if (numbers.empty()) {
                first = nettest::StartServerOnFreeNumber("LoginScript", 4, 4, pump, address).number;
            } else {
                first = numbers[0];
                for (DWORD n : numbers)
                    if (!nettest::StartServerOnNumber("LoginScript", 4, 4, n, pump, address).number) first = 0;
            }
            ready(first);
            if (first) window.PumpUntil(stop, lifetimeMs);
            UnregisterProc(procId);
            NetworkCommand(NETCMD_SHUTDOWN);
        } else {
            ready(0);
        }
    }
    g_script = nullptr;
    return first != 0;
}

LoginServerProcess::~LoginServerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

bool LoginServerProcess::Start(const LoginScript& script) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        close(fds[0]);
        RunServer(script, fds[1]);
    }
    close(fds[1]);
    // The child binds its port first and then says which number it got, so no
    // other test can take the port in between.
    pollfd p{fds[0], POLLIN, 0};
    DWORD number = 0;
    bool ok = poll(&p, 1, 60000) == 1 && read(fds[0], &number, sizeof number) == sizeof number && number != 0;
    close(fds[0]);
    number_ = ok ? static_cast<int>(number) : 0;
    return ok;
}

LoginTestWindow::LoginTestWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = TestWindowProc;
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);  // already registered by an earlier window: fine
    hwnd_ = CreateWindowExA(0, kWindowClass, "login test", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

LoginTestWindow::~LoginTestWindow() {
    if (!hwnd_) return;
    // Notifications the network library posted after the test's last wait carry
    // heap data that only its dispatcher frees: deliver them before the window goes.
    MSG msg;
    while (PeekMessageA(&msg, hwnd_, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    DestroyWindow(hwnd_);
}

bool LoginTestWindow::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = timeGetTime();
    MSG msg;
    while (!done()) {
        if (timeGetTime() - start > timeoutMs) return false;
        bool any = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            if (msg.message == WM_QUIT) return done();
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            if (done()) return true;
        }
        if (!any) Sleep(2);
    }
    return true;
}
