#include "login_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "ZRN2Library/ZRN2.h"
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

bool PortFree(int port) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// State of the server child (one per process).
LoginScript* g_script = nullptr;
int g_readyFd = -1;
DWORD g_room = 0;

void SendTo(DWORD player, DWORD session, std::uint32_t type, const std::vector<std::uint8_t>& payload) {
    NetworkCommand(NETCMD_SAS_SENDPLAYER, type, reinterpret_cast<DWORD_PTR>(payload.data()), payload.size(), player, 1,
                   session);
}

std::vector<std::uint8_t> TextBytes(const std::string& text) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// A client that chooses a room is put in the server's one room and greeted there.
void EnterRoom(DWORD player, DWORD session) {
    if (!g_room) g_room = NetworkCommand(NETCMD_ADDROOM, reinterpret_cast<DWORD_PTR>("Sala"), session);
    // As a game server does: tell the client its room (with a text), then put it there.
    std::vector<std::uint8_t> roomText = TextBytes(g_script->roomText);
    NetworkCommand(NETCMD_SENDROOMENTERED, player, g_room, reinterpret_cast<DWORD_PTR>(roomText.data()),
                   roomText.size(), session);
    NetworkCommand(NETCMD_ENTERROOM, player, g_room, session);
    std::vector<std::uint8_t> greeting = TextBytes(g_script->roomGreeting);
    NetworkCommand(NETCMD_SAS_SENDROOM, kRoomSystemPacket, reinterpret_cast<DWORD_PTR>(greeting.data()),
                   greeting.size(), g_room, 1, session);
}

void Ready(char c) {
    if (g_readyFd < 0) return;
    [[maybe_unused]] ssize_t n = write(g_readyFd, &c, 1);
    close(g_readyFd);
    g_readyFd = -1;
}

DWORD ServerProc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    switch (message) {
    case NETMSG_SERVERSTARTED: Ready('1'); break;
    case NETMSG_SERVERSTARTFAILED:
        Ready('0');
        PostQuitMessage(1);
        break;
    case NETMSG_SRV_SERVERPACKET:
    case NETMSG_SRV_SERVERPACKET_NG: {
        const auto* block = reinterpret_cast<const NetPacketBlock*>(data);
        if (!block) break;
        DWORD player = static_cast<DWORD>(wParam);
        if (block->type == PKT_SETROOM) EnterRoom(player, session);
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

[[noreturn]] void RunServer(LoginScript script, int number, int readyFd) {
    g_script = &script;
    g_readyFd = readyFd;
    {
        LoginTestWindow window;
        if (!NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd()))) Ready('0');
        RegisterProc(ServerProc);
        NetworkCommand(NETCMD_STARTSERVER, reinterpret_cast<DWORD_PTR>("LoginScript"), 0, 4, 4,
                       static_cast<DWORD_PTR>(number));
        window.PumpUntil([] { return false; }, kServerLifetimeMs);
    }
    _exit(0);
}

}  // namespace

int LoginFreeServerNumber() {
    std::mt19937 rng(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    std::uniform_int_distribution<int> pick(1000, 9000);
    for (int tries = 0; tries < 200; ++tries) {
        int number = pick(rng);
        if (PortFree(25000 + number)) return number;
    }
    return 0;
}

LoginServerProcess::~LoginServerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

bool LoginServerProcess::Start(const LoginScript& script) {
    number_ = LoginFreeServerNumber();
    int fds[2];
    if (!number_ || pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        close(fds[0]);
        RunServer(script, number_, fds[1]);
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    bool ok = poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c == '1';
    close(fds[0]);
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
