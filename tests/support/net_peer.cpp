#include "net_peer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <random>

#include "ZRN2Library/ZRN2.h"
#include "net_window.h"

namespace nettest {

// --- Processes ---

PeerProcess::PeerProcess(std::function<int(int)> body) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(fds[0]);
        int code = body(fds[1]);
        ::close(fds[1]);
        ::_exit(code);
    }
    ::close(fds[1]);
    fd_ = fds[0];
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
}

PeerProcess::~PeerProcess() {
    if (pid_ > 0 && status_ == -2) Wait(0);
    if (fd_ >= 0) ::close(fd_);
}

void PeerProcess::Drain(bool block) {
    char buffer[4096];
    for (;;) {
        if (block) {
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, 20);
        }
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n == 0) ended_ = true;
        if (n <= 0) break;
        pending_.append(buffer, std::size_t(n));
    }
    for (std::size_t at; (at = pending_.find('\n')) != std::string::npos;) {
        lines_.push_back(pending_.substr(0, at));
        pending_.erase(0, at + 1);
    }
}

int PeerProcess::Wait(unsigned timeoutMs) {
    if (status_ != -2) return status_;
    if (pid_ <= 0) return status_ = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        Drain(true);
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            Drain(false);
            return status_ = -1;
        }
    }
    Drain(false);
    return status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PeerProcess::Signal(int signal) {
    if (pid_ > 0 && status_ == -2) ::kill(pid_, signal);
}

std::optional<std::string> PeerProcess::WaitForLine(const std::string& prefix, unsigned timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (std::size_t seen = 0;;) {
        for (; seen < lines_.size(); ++seen)
            if (lines_[seen].rfind(prefix, 0) == 0) return lines_[seen].substr(prefix.size());
        if (ended_ || fd_ < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        Drain(true);
    }
}

bool PeerProcess::Has(const std::string& line) const {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

void Report(int fd, const std::string& line) {
    std::string l = line + "\n";
    (void)!::write(fd, l.data(), l.size());
}

// --- Payloads: "<nick> <kind> <index>" padded; every fifth one is fragmented ---

namespace {

std::string Payload(const std::string& nick, const char* kind, int index) {
    std::string p = nick + " " + kind + " " + std::to_string(index);
    p.resize(index % 5 == 4 ? 1500 : 40 + index, '.');
    return p;
}

// Index of a payload "<nick> <kind> <index>..." of that nick and kind, or nothing.
std::optional<int> PayloadIndex(const zrn2::Bytes& bytes, const std::string& nick, const char* kind) {
    std::string s(bytes.begin(), bytes.end());
    std::string head = nick + " " + kind + " ";
    if (s.compare(0, head.size(), head) != 0) return std::nullopt;
    int index = std::atoi(s.c_str() + head.size());
    if (s != Payload(nick, kind, index)) return std::nullopt;
    return index;
}

// Counts payloads arriving in order 0, 1, 2...; any other order spoils it.
struct Sequence {
    int next = 0;
    bool inOrder = true;
    void Add(int index) {
        if (index != next) inOrder = false;
        next = index + 1;
    }
};

DWORD g_serverSession = 0;
DWORD g_serverRoom = 0;
int g_joined = 0;
int g_left = 0;
int g_report = -1;
std::map<DWORD, std::string> g_names;
std::map<DWORD, Sequence> g_serverGot;

DWORD ServerProc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    DWORD player = DWORD(wParam);
    if (message == NETMSG_SRV_PLAYERJOINED && session == g_serverSession) {
        g_names[player] = reinterpret_cast<const NetPlayerBlock*>(data)->name;
        ++g_joined;
        Report(g_report, "joined " + g_names[player]);
        NetworkCommand(NETCMD_SENDROOMENTERED, player, g_serverRoom, 0, 0, g_serverSession);
        NetworkCommand(NETCMD_ENTERROOM, player, g_serverRoom, g_serverSession);
    } else if (message == NETMSG_SRV_PLAYERLEFT || message == NETMSG_SRV_PLAYERDROPPED) {
        ++g_left;
        Report(g_report, (message == NETMSG_SRV_PLAYERLEFT ? "left " : "dropped ") + g_names[player]);
        Report(g_report, g_names[player] + " sent server " + std::to_string(g_serverGot[player].next) +
                             (g_serverGot[player].inOrder ? " in order" : " out of order"));
        NetworkCommand(NETCMD_REMOVEPLAYER, player, g_serverSession);
    } else if (message == NETMSG_SRV_SERVERPACKET) {
        auto* b = reinterpret_cast<const NetPacketBlock*>(data);
        zrn2::Bytes bytes(b->data, b->data + b->size);
        if (auto index = PayloadIndex(bytes, g_names[player], "server")) g_serverGot[player].Add(*index);
    }
    return 1;
}

}  // namespace

int RunPeerServer(int reportFd, int players, unsigned lingerMs) {
    g_report = reportFd;
    NetWindow window;
    if (!NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd))) return 2;
    RegisterProc(ServerProc);
    ServerStart start = StartServerOnFreeNumber(
        "Peer server", 42, 11, [&](const std::function<bool()>& done) { return window.PumpUntil(done, 20000); });
    if (!start.number) return 3;
    g_serverSession = start.session;
    g_serverRoom = NetworkCommand(NETCMD_ADDROOM, reinterpret_cast<DWORD_PTR>("Sala"), g_serverSession);
    Report(reportFd, "ready " + std::to_string(start.number));
    bool done = window.PumpUntil([&] { return g_joined >= players && g_left >= players; }, 60000);
    window.PumpUntil([] { return false; }, lingerMs);
    NetworkCommand(NETCMD_SHUTDOWN);
    return done ? 0 : 4;
}

namespace {

struct ClientState {
    DWORD session = 0;
    DWORD peerId = 0;
    bool peerLeft = false;
    bool peerDone = false;  // the peer has everything this client sent it
    Sequence room, player;
};
ClientState g_client;
const ClientScript* g_script = nullptr;

DWORD ClientProc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session) {
    if (message == NETMSG_PLAYERENTERED && session == g_client.session) {
        if (std::strcmp(reinterpret_cast<const NetPlayerBlock*>(data)->name, g_script->peer) == 0)
            g_client.peerId = DWORD(wParam);
    } else if (message == NETMSG_PLAYERLEFT && data == g_client.session && g_client.peerId &&
               wParam == g_client.peerId) {
        g_client.peerLeft = true;
    } else if ((message == NETMSG_ROOMPACKET || message == NETMSG_PLAYERPACKET) && session == g_client.session) {
        auto* b = reinterpret_cast<const NetPacketBlock*>(data);
        zrn2::Bytes bytes(b->data, b->data + b->size);
        if (std::string(bytes.begin(), bytes.end()) == std::string(g_script->peer) + " done") g_client.peerDone = true;
        const char* kind = message == NETMSG_ROOMPACKET ? "room" : "player";
        if (auto index = PayloadIndex(bytes, g_script->peer, kind))
            (message == NETMSG_ROOMPACKET ? g_client.room : g_client.player).Add(*index);
    }
    return 1;
}

void Send(UINT request, const std::string& payload, DWORD player = 0) {
    NetworkCommand(request, 3, reinterpret_cast<DWORD_PTR>(payload.data()), payload.size(), g_client.session, player);
}

}  // namespace

int RunPeerClient(int reportFd, const ClientScript& s) {
    g_script = &s;
    NetWindow window;
    if (!NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window.hwnd))) return 2;
    RegisterProc(ClientProc);
    g_client.session = NetworkCommand(NETCMD_CONNECT, reinterpret_cast<DWORD_PTR>("127.0.0.1"),
                                      reinterpret_cast<DWORD_PTR>(s.nick), 42, 11, s.number, 0);
    auto failed = [&](const char* step) {
        Report(reportFd, std::string("failed at ") + step);
        NetworkCommand(NETCMD_SHUTDOWN);
        window.Pump();
        return 1;
    };
    if (!window.PumpUntil([&] { return window.Count(NETMSG_CONNECTEDTOSERVER) > 0; }, 20000)) return failed("join");
    if (!window.PumpUntil([&] { return g_client.peerId != 0 && window.Count(NETMSG_ROOMCONFIRMED) > 0; }, 20000))
        return failed("room");
    Report(reportFd, std::string("saw ") + s.peer + " enter");

    NetworkCommand(NETCMD_PINGINTERVAL, 50, g_client.session);
    if (!window.PumpUntil([&] { return window.Count(NETMSG_PINGANSWER) >= 2; }, 20000)) return failed("ping");
    NetworkCommand(NETCMD_PINGINTERVAL, 0, g_client.session);
    Report(reportFd, "ping");

    for (int i = 0; i < s.count; ++i) {
        Send(NETCMD_SENDSERVER, Payload(s.nick, "server", i));
        Send(NETCMD_SENDROOM, Payload(s.nick, "room", i));
        Send(NETCMD_SENDPLAYER, Payload(s.nick, "player", i), g_client.peerId);
        Send(NETCMD_SENDROOM_NG, Payload(s.nick, "loose", i));
    }
    if (!window.PumpUntil([&] { return g_client.room.next >= s.count && g_client.player.next >= s.count; }, 40000))
        return failed("receive");
    // Each tells the other it has everything; the server had each client's
    // server packets before it relayed the later room packets.
    Send(NETCMD_SENDPLAYER, std::string(s.nick) + " done", g_client.peerId);
    Report(reportFd, "got room " + std::to_string(g_client.room.next) + (g_client.room.inOrder ? " in order" : ""));
    Report(reportFd,
           "got player " + std::to_string(g_client.player.next) + (g_client.player.inOrder ? " in order" : ""));

    if (s.leaveFirst) {
        if (!window.PumpUntil([&] { return g_client.peerDone; }, 40000)) return failed("peer done");
    } else {
        if (!window.PumpUntil([&] { return g_client.peerLeft; }, 40000)) return failed("peer leave");
        Report(reportFd, std::string("saw ") + s.peer + " leave");
    }
    NetworkCommand(NETCMD_LEAVE, g_client.session);
    if (!window.PumpUntil([&] { return window.Count(NETMSG_SESSIONCLOSED) > 0; }, 20000)) return failed("leave");
    Report(reportFd, "closed");
    NetworkCommand(NETCMD_SHUTDOWN);
    window.Pump();
    return 0;
}

// --- Relay ---

namespace {

int UdpSocket(unsigned short port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

Relay::Relay(unsigned short serverPort, double drop, double duplicate, double reorder, unsigned seed)
    : serverPort_(serverPort), drop_(drop), duplicate_(duplicate), reorder_(reorder), seed_(seed) {
    number_ = OnFreeServerNumber([this](DWORD number) {
        listen_ = UdpSocket(static_cast<unsigned short>(25000 + number));
        return listen_ >= 0;
    });
    ok_ = number_ != 0 && ::pipe(wake_) == 0;
}

void Relay::Start() {
    if (ok_ && !thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

Relay::~Relay() {
    if (thread_.joinable()) {
        (void)!::write(wake_[1], "x", 1);
        thread_.join();
    }
    if (listen_ >= 0) ::close(listen_);
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

void Relay::Run() {
    std::mt19937 rng(seed_);
    std::uniform_real_distribution<double> chance(0, 1);
    struct Client {
        sockaddr_in address;
        int upstream;
    };
    std::vector<Client> clients;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(serverPort_);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A datagram held back to be sent after the next one.
    struct Held {
        int fd;
        sockaddr_in to;
        std::vector<char> data;
    };
    std::optional<Held> held;
    auto out = [&](int fd, const sockaddr_in& to, const char* data, std::size_t size) {
        if (chance(rng) < drop_) {
            ++dropped_;
            return;
        }
        int copies = chance(rng) < duplicate_ ? 2 : 1;
        if (!held && chance(rng) < reorder_) {
            held = Held{fd, to, std::vector<char>(data, data + size)};
            return;
        }
        for (int i = 0; i < copies; ++i)
            ::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        ++forwarded_;
        if (held) {
            ::sendto(held->fd, held->data.data(), held->data.size(), 0, reinterpret_cast<const sockaddr*>(&held->to),
                     sizeof held->to);
            held.reset();
        }
    };
    std::vector<char> buffer(65536);
    for (;;) {
        std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
        for (const Client& c : clients) fds.push_back({c.upstream, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            ssize_t n = ::recvfrom(listen_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n >= 0) {
                auto it = std::find_if(clients.begin(), clients.end(), [&](const Client& c) {
                    return c.address.sin_port == from.sin_port && c.address.sin_addr.s_addr == from.sin_addr.s_addr;
                });
                if (it == clients.end()) {
                    clients.push_back({from, UdpSocket(0)});
                    it = clients.end() - 1;
                }
                out(it->upstream, server, buffer.data(), std::size_t(n));
            }
        }
        for (std::size_t i = 0; i + 2 < fds.size(); ++i) {  // clients added above are polled next time
            if (!(fds[2 + i].revents & POLLIN)) continue;
            ssize_t n = ::recv(clients[i].upstream, buffer.data(), buffer.size(), 0);
            if (n >= 0) out(listen_, clients[i].address, buffer.data(), std::size_t(n));
        }
    }
    for (const Client& c : clients) ::close(c.upstream);
}

}  // namespace nettest
