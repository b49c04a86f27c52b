/*
 * Dispatching the window's queue runs the library's dispatcher, whose notifications reach Record,
 * and Record appends copies to the window that g_current points to. Tests therefore see nothing
 * until they pump. The second half finds a UDP port by binding it for a moment, sends the start
 * command and pumps until a watcher has stored the outcome in file-level variables. Those
 * variables and g_current are shared by the whole process, so one window and one server start at a
 * time is the rule.
 */
#include "net_window.h"

#include <chrono>
#include <thread>

namespace nettest {

namespace {

// Record is a plain function without an object, so it finds its window here. The window built last
// gets the notes, and destroying a window clears the pointer.
NetWindow* g_current = nullptr;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A zero result means the message is done with; any other value passes it on to the default
    // handling.
    if (DispatchNetMessage(window, message, wParam, lParam) == 0) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

bool CarriesText(UINT m) {
    return m == NETMSG_CONNECTEDTOSERVER || m == NETMSG_CONSOLEOUTPUT || m == NETMSG_PLAYERRENAMED ||
           m == NETMSG_SRV_ROOMADDED || m == NETMSG_SRV_PLAYERRENAMED;
}

bool CarriesPacket(UINT m) {
    // Two range checks, which hold only while the packet ids between each first and last name stay
    // consecutive.
    return (m >= NETMSG_SERVERPACKET && m <= NETMSG_PLAYERPACKET_NG) ||
           (m >= NETMSG_SRV_SERVERPACKET && m <= NETMSG_SRV_ROOMPACKET_NG);
}

DWORD Record(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    if (!g_current) return 1;
    // The note keeps data as the raw value it came with; text and bytes are filled with copies,
    // and only those are meant to be read later.
    Note n{message, wParam, data, session, {}, 0, {}};
    if (data && CarriesText(message)) n.text = reinterpret_cast<const char*>(data);
    // This notification has its name in wParam, because data holds the session, as
    // WatchServerStart relies on.
    if (message == NETMSG_SERVERSTARTED && wParam) n.text = reinterpret_cast<const char*>(wParam);
    if (data && (message == NETMSG_PLAYERENTERED || message == NETMSG_SRV_PLAYERJOINED))
        n.text = reinterpret_cast<const NetPlayerBlock*>(data)->name;
    if (data && CarriesPacket(message)) {
        auto* b = reinterpret_cast<const NetPacketBlock*>(data);
        n.type = b->type;
        n.bytes.assign(b->data, b->data + b->size);
    }
    if (data && (message == NETMSG_ROOMENTERED || message == NETMSG_ROOMDATA)) {
        auto* b = reinterpret_cast<const BYTE*>(data);
        // Such a block has no separate length here; NetDataSize works it out from the block
        // itself.
        n.bytes.assign(b, b + NetDataSize(b));
    }
    g_current->notes.push_back(std::move(n));
    return 1;
}

}  // namespace

NetWindow::NetWindow() {
    static bool registered = false;
    // A window class is registered once per process, and a second window reuses it.
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = "NetTestWindow";
        RegisterClassA(&wc);
        registered = true;
    }
    hwnd = CreateWindowExA(0, "NetTestWindow", "net", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Tests run side by side in one folder: no shared debug file.
    SetNetDebugFile(false);
    g_current = this;
    procId = RegisterProc(Record);
}

NetWindow::~NetWindow() {
    Pump();  // what is still queued carries heap blocks
    UnregisterProc(procId);
    g_current = nullptr;
    // Takes what arrived since the first pump. Record is unregistered and g_current null by now,
    // so nothing more is added to notes, while the window still exists to receive its messages.
    Pump();
    DestroyWindow(hwnd);
}

void NetWindow::Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

void NetWindow::SleepReal(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::size_t NetWindow::Count(UINT message) const {
    std::size_t n = 0;
    for (const Note& note : notes) n += note.message == message;
    return n;
}

std::size_t NetWindow::Count(UINT message, DWORD session) const {
    std::size_t n = 0;
    for (const Note& note : notes) n += note.message == message && note.session == session;
    return n;
}

std::vector<Note> NetWindow::All(UINT message) const {
    std::vector<Note> out;
    for (const Note& note : notes)
        if (note.message == message) out.push_back(note);
    return out;
}

std::vector<UINT> NetWindow::Sequence() const {
    std::vector<UINT> out;
    for (const Note& note : notes)
        if (note.message != NETMSG_CONSOLEOUTPUT) out.push_back(note.message);
    return out;
}

}  // namespace nettest

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

namespace nettest {

// The remainder is 0..9997, so numbers run from 1 to 9998 and ports from 25001 to 34998. Binding
// is the test for a free port; the socket is closed again at once, so nothing stays reserved.
// Gives 0 after 200 misses.
DWORD FreeServerNumber() {
    std::random_device device;
    for (int tries = 0; tries < 200; ++tries) {
        DWORD number = 1 + device() % 9998;
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(u_short(25000 + number));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (free) return number;
    }
    return 0;
}

DWORD OnFreeServerNumber(const std::function<bool(DWORD)>& start) {
    for (int tries = 0; tries < 20; ++tries) {
        DWORD number = FreeServerNumber();
        if (number && start(number)) return number;
    }
    return 0;
}

namespace {

// The outcome of the server start being watched: 1 started, -1 failed.
DWORD g_starting = 0;
// Stays 0 while neither notification has come, which is what the wait below tests.
int g_startOutcome = 0;

DWORD WatchServerStart(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD) {
    // The session sits in data when the start succeeded but in wParam when it failed, hence the
    // two different comparisons.
    if (message == NETMSG_SERVERSTARTED && data == g_starting) g_startOutcome = 1;
    if (message == NETMSG_SERVERSTARTFAILED && wParam == g_starting) g_startOutcome = -1;
    return 1;
}

}  // namespace

ServerStart StartServerOnNumber(const char* name, DWORD secondSize, DWORD firstSize, DWORD number,
                                const PumpUntilFn& pumpUntil, DWORD address) {
    ServerStart out;
    DWORD watcher = RegisterProc(WatchServerStart);
    g_startOutcome = 0;
    g_starting = out.session = NetworkCommand(NETCMD_STARTSERVER, reinterpret_cast<DWORD_PTR>(name), address,
                                              secondSize, firstSize, number);
    // The result is not needed: on a timeout the outcome is still 0, which below counts as a
    // failure and clears the session.
    pumpUntil([] { return g_startOutcome != 0; });
    UnregisterProc(watcher);
    if (g_startOutcome > 0)
        out.number = number;
    else
        out.session = 0;
    return out;
}

ServerStart StartServerOnFreeNumber(const char* name, DWORD secondSize, DWORD firstSize, const PumpUntilFn& pumpUntil,
                                    DWORD address) {
    ServerStart out;
    out.number = OnFreeServerNumber([&](DWORD number) {
        // Each try overwrites the whole result, so the session kept is that of the last number
        // tried.
        out = StartServerOnNumber(name, secondSize, firstSize, number, pumpUntil, address);
        return out.number != 0;
    });
    return out;
}

}  // namespace nettest
