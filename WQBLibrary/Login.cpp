/*
 * Connects LoginClient to the network library and to the game's message queue. A command from
 * LoginCommand has its texts and blocks copied to the heap, is posted through NotifyGame, and is
 * unpacked and freed in LoginProc, which then calls the client. Network notifications reach the
 * client through the same procedure. In the other direction the client acts through ZrnLoginNet,
 * which issues network commands, posts events and runs the keep-alive timer. InitLoginSystem has
 * to register LoginProc before posted commands can be handled here.
 */
#include "WQBLibrary/Login.h"

#include <memory>
#include <string>
#include <vector>

#include "WQBLibrary/LoginClient.h"
#include "WQBLibrary/LoginEvents.h"
#include "WQBLibrary/LoginSettings.h"
#include "ZRN2Library/ZRN2.h"
#include "platform/window.h"

namespace {

constexpr UINT kKeepAliveMs = 5000;
// Per-player block sizes of login sessions.
constexpr DWORD kLoginBlockSize = 4;

// Copies carried by a connect command between LoginCommand and LoginProc.
struct ConnectArgs {
    std::string nick, host;
    WORD port;
};

void (*g_debugLog)(const char*) = nullptr;

// Adapts the LoginNet interface to NetworkCommand, whose arguments are plain integers, so pointers
// and sizes are cast here and their order matters.
class ZrnLoginNet : public LoginNet {
public:
    std::uint32_t Connect(const std::string& host, const std::string& nick, int serverNumber,
                          std::uint16_t localPort) override {
        return NetworkCommand(NETCMD_CONNECT, reinterpret_cast<DWORD_PTR>(host.c_str()),
                              reinterpret_cast<DWORD_PTR>(nick.c_str()), kLoginBlockSize, kLoginBlockSize,
                              static_cast<DWORD_PTR>(serverNumber), localPort);
    }
    void Leave(std::uint32_t session) override { NetworkCommand(NETCMD_LEAVE, session); }
    void LeaveNow(std::uint32_t session) override { NetworkCommand(NETCMD_LEAVE2, session); }
    void SendServer(std::uint32_t session, std::uint32_t type, const std::uint8_t* data, std::size_t size) override {
        // The packet type goes first and the session last, the reverse of this method's own
        // parameter order.
        NetworkCommand(NETCMD_SENDSERVER, type, reinterpret_cast<DWORD_PTR>(data), size, session);
    }
    void SendRoom(std::uint32_t session, std::uint32_t type, const std::uint8_t* data, std::size_t size) override {
        NetworkCommand(NETCMD_SENDROOM, type, reinterpret_cast<DWORD_PTR>(data), size, session);
    }
    // On success the heap data named by the two parameters belongs to the receiver of the event.
    void Post(unsigned message, WPARAM wParam, LPARAM lParam) override {
        // An event that cannot be posted is dropped with its data.
        if (!NotifyGame(message, wParam, static_cast<DWORD_PTR>(lParam), 0)) FreeLoginEventData(message, wParam, lParam);
    }
    void StartKeepAlive() override {
        // One id is kept, so the old timer must go first; otherwise a second connection would
        // leave a timer that nothing can stop.
        StopKeepAlive();
        // With a null window the system picks the timer id, and KillTimer needs that returned
        // value. The ticks arrive through the message loop of the thread that called this.
        timer_ = SetTimer(nullptr, 0, kKeepAliveMs, KeepAliveTick);
    }
    void StopKeepAlive() override {
        if (timer_) KillTimer(nullptr, timer_);
        timer_ = 0;
    }
    const char* PlayerName(std::uint32_t player, std::uint32_t session) override {
        return GetPlayerName(player, session);
    }
    void DebugLog(const std::string& line) override {
        if (g_debugLog) g_debugLog(line.c_str());
    }

private:
    // The callback receives no pointer to its owner, so it reaches the client through the global
    // accessor.
    static void CALLBACK KeepAliveTick(HWND, UINT, UINT_PTR, DWORD) { GetLoginClient().KeepAlive(); }
    UINT_PTR timer_ = 0;
};

ZrnLoginNet& Net() {
    static ZrnLoginNet net;
    return net;
}

DWORD g_procId = 0;

// Takes back ownership of a pointer carried in a message. T must be the type LoginCommand
// allocated for that command, since nothing checks it; zero gives an empty pointer.
template <typename T>
std::unique_ptr<T> Take(WPARAM w) {
    return std::unique_ptr<T>(reinterpret_cast<T*>(w));
}

}  // namespace

LoginClient& GetLoginClient() {
    // Net() finishes constructing first and is therefore destroyed after the client that holds a
    // reference to it.
    static LoginClient client(Net());
    return client;
}

void SetLoginDebugLog(void (*log)(const char*)) { g_debugLog = log; }

void InitLoginSystem() {
    LoginClient& client = GetLoginClient();
    LoadLoginStatusTexts(client);
    client.SetLoginKey(ReadLoginKey());
    // Registered last, so the texts and the key are in place before the first message arrives.
    g_procId = RegisterProc(LoginProc);
}

void ShutdownLoginSystem() {
    if (g_procId) UnregisterProc(g_procId);
    g_procId = 0;
}

// The caller's buffers may be reused as soon as this returns. The result is 0 even when the post
// fails.
DWORD LoginCommand(UINT command, DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3) {
    auto text = [](DWORD_PTR p) { return p ? std::string(reinterpret_cast<const char*>(p)) : std::string(); };
    WPARAM w = a1;
    LPARAM l = static_cast<LPARAM>(a2);
    switch (command) {
    case LOGINCMD_CONNECT:
    case LOGINCMD_CONNECTFORUPDATE:
        // Three values must share one message parameter, hence the struct. The port keeps its low
        // 16 bits.
        w = reinterpret_cast<WPARAM>(new ConnectArgs{text(a1), text(a2), static_cast<WORD>(a3)});
        l = 0;
        break;
    case LOGINCMD_DOLOGIN:
    case LOGINCMD_CREATECHAR: {
        const auto* p = reinterpret_cast<const std::uint8_t*>(a1);
        // A null block becomes an empty vector and its size is ignored, so LoginProc still
        // receives an object to free.
        w = reinterpret_cast<WPARAM>(p ? new std::vector<std::uint8_t>(p, p + a2) : new std::vector<std::uint8_t>());
        break;
    }
    case LOGINCMD_ROOMCHAT:
    case LOGINCMD_TEXTREQUEST:
        w = reinterpret_cast<WPARAM>(new std::string(text(a1)));
        break;
    // The remaining commands carry plain numbers, which travel unchanged in the first two
    // arguments.
    default:
        break;
    }
    if (!NotifyGame(command, w, static_cast<DWORD_PTR>(l), 0)) {
        // Not posted: nobody else will free the copies.
        switch (command) {
        case LOGINCMD_CONNECT:
        // The temporary owner dies at the end of the statement and frees the copy. A new command
        // with heap data needs a matching line here and in LoginProc.
        case LOGINCMD_CONNECTFORUPDATE: Take<ConnectArgs>(w); break;
        case LOGINCMD_DOLOGIN:
        case LOGINCMD_CREATECHAR: Take<std::vector<std::uint8_t>>(w); break;
        case LOGINCMD_ROOMCHAT:
        case LOGINCMD_TEXTREQUEST: Take<std::string>(w); break;
        default: break;
        }
    }
    return 0;
}

// Calls the client directly instead of posting, so the connection attempt starts before this
// returns.
void LoginConnect(const char* nick, const char* host, WORD localPort, bool forUpdating) {
    GetLoginClient().Connect(nick ? nick : "", host ? host : "", localPort, forUpdating);
}

void LeaveAllSessions() { GetLoginClient().LeaveAllSessions(); }

const char* GetLoginPlayerName(DWORD player) { return GetPlayerName(player, GetLoginClient().loginSession()); }

// Serves both network notifications and the library's own posted commands. For commands with heap
// data, wParam is owned here and is freed when the case ends.
DWORD LoginProc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    LoginClient& c = GetLoginClient();
    auto text = [](DWORD_PTR p) { return p ? std::string(reinterpret_cast<const char*>(p)) : std::string(); };
    switch (message) {
    case NETMSG_CONNECTEDTOSERVER: c.OnConnected(session, static_cast<std::uint32_t>(wParam), text(data)); break;
    case NETMSG_CONNECTFAILED: c.OnConnectFailed(); break;
    case NETMSG_SESSIONCLOSED: c.OnClosed(static_cast<std::uint32_t>(wParam)); break;
    case NETMSG_UNKNOWNLEAVE: c.OnLeaveUnknown(); break;
    case NETMSG_SERVERPACKET:
    case NETMSG_SERVERPACKET_NG:
    case NETMSG_ROOMPACKET:
    case NETMSG_ROOMPACKET_NG: {
        const auto* block = reinterpret_cast<const NetPacketBlock*>(data);
        if (!block) break;
        // The _NG variants take the same path as the plain ones; a room packet additionally
        // carries its sender in wParam.
        if (message == NETMSG_SERVERPACKET || message == NETMSG_SERVERPACKET_NG)
            c.OnServerPacket(session, block->type, block->data, block->size);
        else
            c.OnRoomPacket(session, static_cast<std::uint32_t>(wParam), block->type, block->data, block->size);
        break;
    }
    case NETMSG_PLAYERENTERED: c.OnPlayerEntered(session, static_cast<std::uint32_t>(wParam)); break;
    case NETMSG_PLAYERLEFT: c.OnPlayerLeft(static_cast<std::uint32_t>(wParam)); break;
    case NETMSG_SESSIONLOST: c.OnLost(static_cast<std::uint32_t>(wParam)); break;
    case NETMSG_ROOMCONFIRMED:
        // Here data holds the session and wParam the room, unlike the cases that use the session
        // parameter.
        c.OnRoomConfirmed(static_cast<std::uint32_t>(data), static_cast<std::uint32_t>(wParam));
        break;
    case NETMSG_ROOMENTERED: c.OnRoomText(text(data)); break;
    case NETMSG_PLAYERRENAMED: c.OnPlayerRenamed(static_cast<std::uint32_t>(wParam), text(data)); break;
    case LOGINCMD_CONNECT:
    case LOGINCMD_CONNECTFORUPDATE: {
        auto args = Take<ConnectArgs>(wParam);
        if (args) c.Connect(args->nick, args->host, args->port, message == LOGINCMD_CONNECTFORUPDATE);
        break;
    }
    case LOGINCMD_DISCONNECT: c.LeaveAllSessions(); break;
    case LOGINCMD_CHECKUPDATES: c.CheckUpdates(); break;
    case LOGINCMD_DOLOGIN:
    case LOGINCMD_CREATECHAR: {
        auto bytes = Take<std::vector<std::uint8_t>>(wParam);
        if (!bytes) break;
        if (message == LOGINCMD_DOLOGIN)
            c.DoLogin(bytes->data(), bytes->size());
        else
            c.CreateChar(bytes->data(), bytes->size());
        break;
    }
    case LOGINCMD_ROOMCHAT:
    case LOGINCMD_TEXTREQUEST: {
        auto line = Take<std::string>(wParam);
        if (!line) break;
        if (message == LOGINCMD_ROOMCHAT)
            c.RoomChat(*line);
        else
            c.TextRequest(*line);
        break;
    }
    // The signed cast brings -1, the request to leave the room, back from its unsigned form.
    case LOGINCMD_SETROOM: c.SetRoom(static_cast<int>(static_cast<std::intptr_t>(wParam))); break;
    case LOGINCMD_DELETECHAR: c.DeleteChar(static_cast<std::uint8_t>(wParam)); break;
    case LOGINCMD_GETAVAILABLESERVERS: c.GetAvailableServers(static_cast<std::uint8_t>(wParam)); break;
    case LOGINCMD_ABORTUPDATE: c.AbortUpdate(); break;
    default: break;
    }
    return 1;
}
