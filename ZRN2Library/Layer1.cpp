// Layer 1 over real sockets: the library clock and Winsock start-up, link
// creation and tear-down, and the two threads of each link.

#include "ZRN2Library/Layer1.h"

#include <atomic>
#include <cstring>
#include <random>

#include "ZRN2Library/NetLog.h"
#include "ZRN2Library/ZRN2.h"
#include "platform/clock.h"
#include "platform/threads.h"
#include "platform/window.h"

namespace zrn2 {

namespace {

// State of the library clock. It is set only once Winsock has started too, so g_clockStarted also
// tells StopClock that there is a WSACleanup to make.
LONGLONG g_clockStart = 0;
LONGLONG g_clockFrequency = 0;
bool g_clockStarted = false;

// A datagram from the receive thread (2028).
struct Datagram {
    u32 address;  // host order
    u16 port;
    // Clock value in hundredths of a second, taken when the datagram came in.
    u32 arrival;
    Bytes data;
};

// A packet for the send thread (2025).
struct SendBlock {
    u32 destination;
    bool guaranteed;
    Bytes datagram;
};

// Posts to a thread, retrying until the post is accepted; false only when the
// thread has no queue (it has ended).
bool PostToThread(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
    // A new thread has no message queue until it first uses a message function, so early posts can
    // fail. StartThreads posts the join right after creating the send thread and relies on these
    // retries.
    for (int tries = 0; tries < 1000; ++tries) {
        if (PostThreadMessageA(thread, message, wParam, lParam)) return true;
        Sleep(0);
    }
    return false;
}

// Hands a heap block to another thread. Once posted it belongs to the receiver; if the post fails
// it is freed here, so the caller must not touch it again either way.
template <class T>
void PostBlock(DWORD thread, UINT message, T* block) {
    if (!PostToThread(thread, message, 0, reinterpret_cast<LPARAM>(block))) delete block;
}

u32 HostAddress(const sockaddr_in& a) { return ntohl(a.sin_addr.s_addr); }

sockaddr_in SocketAddress(u32 address, u16 port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

// Waits in recvfrom and passes each datagram to the send thread. It never calls into LinkNet
// itself: once the threads run, the calls on link->net are made from the send thread's loop, which
// is why they take no lock.
DWORD WINAPI ReceiveThread(LPVOID parameter) {
    auto* link = static_cast<UdpLink*>(parameter);
    std::vector<char> buffer(kReceiveBufferSize);
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        int n = ws::recvfrom(link->sock, buffer.data(), int(buffer.size()), 0, reinterpret_cast<sockaddr*>(&from),
                             &fromLength);
        if (n >= 0) {
            // Empty datagrams carry nothing for the link; StartClientLink sends one itself merely
            // to get a local address.
            if (n == 0) {
                NetLog(4, "Recibido packet UDP de tamaño nulo!!!");
                continue;
            }
            // The clock is read here and not in the send thread, so time spent waiting in the
            // queue does not count as travel time.
            auto* d = new Datagram{HostAddress(from), ntohs(from.sin_port), ReadClock(),
                                   Bytes(buffer.begin(), buffer.begin() + n)};
            PostBlock(link->sendThreadId, L1MSG_DATAGRAM, d);
            continue;
        }
        int error = WSAGetLastError();
        WSASetLastError(0);
        switch (error) {
        // The errors seen when TearDown closes the socket under a waiting call. The thread ends
        // quietly, without reporting a fatal error.
        case WSAEINTR:
        case WSAENOTSOCK:
        case WSAESHUTDOWN:
            NetLog(3, "Recibido WSAESHUTDOWN/WSAENOTSOCK/WSAEINTR !!! <%d>!!", error);
            return 0;
        case WSAEWOULDBLOCK:
        case WSAEINPROGRESS:
        case WSAEOPNOTSUPP:
        case WSAEISCONN: NetLog(1, "Recibido codigo de error no soportado!!! <%d>!!", error); continue;
        // The datagram did not fit the buffer; it is dropped and the link goes on.
        case WSAEMSGSIZE:
            NetLog(2, "recvfrom() received a packet longer than 16384 bytes from <%d.%d.%d.%d:%d>!!",
                   ZRN2_ADDR(HostAddress(from), ntohs(from.sin_port)));
            continue;
        case WSAENETRESET:
        case WSAECONNRESET:
        case WSAETIMEDOUT:
            NetLog(3, "Recibido WSAETIMEDOUT/WSAECONNRESET/WSAENETRESET !!! <%d>!!", error);
            // A client has only its server at the other end, so a reset means the connection is
            // lost. On a server it concerns one peer, and the others must still be served.
            if (link->kind == 0) {
                NetLog(2, "Recibido codigo de desconexion desde el server!!! <%d>!!", error);
                PostToThread(link->sendThreadId, L1MSG_FATAL, 0, 0);
                return 0;
            }
            continue;
        case WSAEFAULT:
        case WSAEINVAL:
        case WSAENETDOWN:
        case WSANOTINITIALISED:
            NetLog(1, "FATAL ERROR on recvfrom() (%d)!!", error);
            PostToThread(link->sendThreadId, L1MSG_FATAL, 0, 0);
            return 0;
        default:
            NetLog(1, "Unsupported error in recvfrom() (%d)!!", error);
            PostToThread(link->sendThreadId, L1MSG_FATAL, 0, 0);
            return 0;
        }
    }
}

// Runs the link: sends, received datagrams, requests and clock ticks all arrive as messages and
// are handled one at a time. WM_QUIT from TearDown ends the loop.
DWORD WINAPI SendThread(LPVOID parameter) {
    auto* link = static_cast<UdpLink*>(parameter);
    // With no window given, WM_TIMER is posted to this thread's own queue, about every 15 ms, and
    // drives net.Tick.
    UINT_PTR timer = SetTimer(nullptr, 0, 15, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        LinkNet& net = link->net;
        switch (msg.message) {
        case L1MSG_SEND: {
            // Takes over the block that PostBlock handed on, so it is freed when the case ends.
            std::unique_ptr<SendBlock> b(reinterpret_cast<SendBlock*>(msg.lParam));
            net.Send(b->destination, b->guaranteed, std::move(b->datagram), ReadClock());
            break;
        }
        case L1MSG_DATAGRAM: {
            std::unique_ptr<Datagram> d(reinterpret_cast<Datagram*>(msg.lParam));
            net.Receive(d->address, d->port, d->data.data(), d->data.size(), d->arrival, ReadClock());
            break;
        }
        case L1MSG_JOIN: net.StartJoin(ReadClock()); break;
        case L1MSG_LEAVE: net.Leave(ReadClock()); break;
        case L1MSG_FATAL: net.FatalError(); break;
        case L1MSG_SERVERCLOSE: net.CloseServer(ReadClock()); break;
        case WM_TIMER:
            if (msg.wParam == timer) net.Tick(ReadClock());
            break;
        default: break;
        }
    }
    KillTimer(nullptr, timer);
    // What was still queued for this thread is freed here.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) FreeLayerMessage(msg.message, msg.lParam);
    return 0;
}

// Tries the text as a dotted address first and asks the name service only if that fails. The
// result is in host order, and only the first address of a host is used.
bool ResolveHost(const char* host, u32& address) {
    in_addr_t dotted = inet_addr(host);
    if (dotted != INADDR_NONE) {
        address = ntohl(dotted);
        return true;
    }
    NetLog(1, "inet_addr(\"%s\") failed!!! Trying gethostbyname()...", host);
    hostent* entry = ws::gethostbyname(host);
    if (!entry || !entry->h_addr_list || !entry->h_addr_list[0]) {
        NetLog(1, "gethostbyname(\"%s\") failed (%d)!!!", host, WSAGetLastError());
        return false;
    }
    in_addr a;
    // Copied out because the entry is a plain char pointer with no promise of alignment.
    std::memcpy(&a, entry->h_addr_list[0], sizeof a);
    address = ntohl(a.s_addr);
    NetLog(1, "gethostbyname(\"%s\") ok. (%d.%d.%d.%d)", host, int(address >> 24), int((address >> 16) & 255),
           int((address >> 8) & 255), int(address & 255));
    return true;
}

// Opens the socket, sets its options, logs its sizes and binds it to a local port
// (0: any) on a local address (host order; INADDR_ANY: every address); the
// common first steps of both kinds of link.
bool OpenSocket(UdpLink& link, u32 localPort, u32 localAddress = INADDR_ANY) {
    link.sock = ws::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (link.sock == INVALID_SOCKET) {
        NetLog(1, "socket() failed (%d)!!!", WSAGetLastError());
        return false;
    }
    NetLog(1, "socket() ok.");
    int on = 1;
    ws::setsockopt(link.sock, SOL_SOCKET, SO_DONTLINGER, reinterpret_cast<const char*>(&on), sizeof on);
    const struct {
        int option;
        const char* line;
    } sizes[] = {{SO_MAX_MSG_SIZE, "maximum packet size for socket is <%d>."},
                 {SO_RCVBUF, "receive queue size for socket is <%d>."},
                 {SO_SNDBUF, "send queue size for socket is <%d>."}};
    // These sizes are only logged, so the results of the calls are not checked.
    for (const auto& s : sizes) {
        int value = 0;
        socklen_t length = sizeof value;
        ws::getsockopt(link.sock, SOL_SOCKET, s.option, reinterpret_cast<char*>(&value), &length);
        NetLog(1, s.line, value);
    }
    // A client without a fixed port is left unbound here; its first sendto binds it. A server is
    // bound even for port 0, as it has to receive before it ever sends.
    if (localPort != 0 || link.kind == 1) {
        sockaddr_in local = SocketAddress(localAddress, u16(localPort));
        if (ws::bind(link.sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            NetLog(1, "bind() failed (%d)!!!", WSAGetLastError());
            // The open socket stays in the link, and the caller's TearDown closes it.
            return false;
        }
    }
    return true;
}

// Records the address and port the system really gave the socket, which for port 0 are known only
// after the bind or the first send.
bool ReadLocalAddress(UdpLink& link) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (ws::getsockname(link.sock, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        NetLog(1, "getsockname() failed (%d)!!!", WSAGetLastError());
        return false;
    }
    link.localAddress = HostAddress(local);
    link.localPort = ntohs(local.sin_port);
    NetLog(1, "(%s) Establecido el bind() en ip (%d.%d.%d.%d) puerto <%d> para recepcion!",
           link.kind == 0 ? "CLIENT" : "SERVER", ZRN2_ADDR(link.localAddress, link.localPort));
    return true;
}

bool StartThreads(UdpLink& link) {
    // Deliver posts received data to this thread, so whoever starts a link must also run a message
    // loop.
    link.owner = GetCurrentThreadId();
    DebugLog("Creando SendThread...");
    // Created before the receive thread, which posts to sendThreadId from its first datagram on.
    link.sendThread = CreateThread(nullptr, 0, SendThread, &link, 0, &link.sendThreadId);
    if (!link.sendThread) return false;
    SetThreadPriority(link.sendThread, THREAD_PRIORITY_HIGHEST);
    if (link.kind == 0) PostToThread(link.sendThreadId, L1MSG_JOIN, 0, 0);
    DebugLog("Creando ReceiveThread...");
    link.receiveThread = CreateThread(nullptr, 0, ReceiveThread, &link, 0, &link.receiveThreadId);
    if (!link.receiveThread) return false;
    SetThreadPriority(link.receiveThread, THREAD_PRIORITY_TIME_CRITICAL);
    return true;
}

// Ends both threads and frees the link. It also serves links that failed half-way, skipping what
// was never created. It waits for the link's threads, so it must not be called from either of
// them, and the pointer is dead afterwards.
void TearDown(UdpLink* link) {
    // Closing the socket ends the receive thread's recvfrom; the handle, which
    // both threads read, is cleared only once they are gone.
    if (link->sock != INVALID_SOCKET) closesocket(link->sock);
    if (link->receiveThread) {
        WaitForSingleObject(link->receiveThread, INFINITE);
        CloseHandle(link->receiveThread);
    }
    if (link->sendThread) {
        // Sent only after the receive thread has ended, so that thread can add no datagram behind
        // the send thread's final clearing of its queue.
        PostToThread(link->sendThreadId, WM_QUIT, 0, 0);
        WaitForSingleObject(link->sendThread, INFINITE);
        CloseHandle(link->sendThread);
    }
    // Keeps the destructor from closing the same socket a second time.
    link->sock = INVALID_SOCKET;
    delete link;
}

}  // namespace

// Data still queued can outlive its link, and a new link may get the same address; the serial
// tells the two apart. Atomic, so links may be made from different threads.
std::atomic<u32> g_nextLinkSerial{1};

UdpLink::UdpLink(bool client, u32 session_)
    : kind(client ? 0 : 1), session(session_), serial(g_nextLinkSerial++), net(client, *this) {}

UdpLink::~UdpLink() {
    if (sock != INVALID_SOCKET) closesocket(sock);
}

bool UdpLink::SendDatagram(u32 address, u16 toPort, const u8* data, std::size_t size) {
    return SendUDPPacket(address, toPort, data, size, this) == 1;
}

// The block passes to the owner thread, which must free it, for instance through FreeLayerMessage.
void UdpLink::Deliver(u32 source, u32 destination, Bytes data) {
    PostBlock(owner, L2MSG_DATA, new Layer1Data{source, destination, std::move(data), this, serial});
}

// The arguments differ by side: a client passes its session first and no player, a server passes
// the player first and then its session.
void UdpLink::Notify(u32 message, u32 player, u32) {
    if (kind == 0)
        NotifyGame(message, session, 0, 0);
    else
        NotifyGame(message, player, session, 0);
}

u32 UdpLink::Random() {
    // One device per thread, so callers on different threads share no generator state.
    static thread_local std::random_device device;
    return device();
}

// Frees the block behind a message that will not be handled. Any new message that carries a heap
// block needs a case here, or clearing a queue would leak it.
void FreeLayerMessage(unsigned message, LPARAM lParam) {
    switch (message) {
    case L2MSG_DATA: delete reinterpret_cast<Layer1Data*>(lParam); break;
    case L1MSG_SEND: delete reinterpret_cast<SendBlock*>(lParam); break;
    case L1MSG_DATAGRAM: delete reinterpret_cast<Datagram*>(lParam); break;
    default: break;
    }
}

// Must succeed before links are started: it brings up Winsock as well as the clock. The clock
// values are stored last, so after a failure ReadClock still returns 0.
bool StartClock() {
    LARGE_INTEGER frequency, start;
    if (!QueryPerformanceFrequency(&frequency)) {
        ConsolePrint("BIG PROBLEM: no PerformanceCounter available!!!");
        return false;
    }
    if (!QueryPerformanceCounter(&start)) {
        ConsolePrint("BIG PROBLEM: no PerformanceCounter available (2)!!!");
        return false;
    }
    // The frequency must fit in 32 bits: 10,000,000 Hz passes, 4,294,967,296 Hz does not.
    if (frequency.QuadPart >> 32) {
        ConsolePrint("BIG PROBLEM: PerformanceCounter has too high frequency (HIGH DWORD %d)!!",
                     int(frequency.QuadPart >> 32));
        return false;
    }
    NetLog(1, "Allocated performance counter. Frequency %d Hz!!", int(frequency.QuadPart));
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0) {
        ConsolePrint("Winsock version is not 2.0+!");
        return false;
    }
    ConsolePrint("WSAStartup() ok.");
    ConsolePrint("    wVersion: %04x.", data.wVersion);
    ConsolePrint("    wHighVersion: %04x", data.wHighVersion);
    ConsolePrint("    szDescription: %s.", data.szDescription);
    ConsolePrint("    szSystemStatus: %s.", data.szSystemStatus);
    ConsolePrint("    iMaxSockets: %d.", data.iMaxSockets);
    ConsolePrint("    iMaxUdpDg: %d.", data.iMaxUdpDg);
    if (data.wVersion != MAKEWORD(2, 0)) {
        ConsolePrint("Winsock version is not 2.0+!");
        // WSAStartup did succeed here, so it has to be balanced before giving up.
        WSACleanup();
        return false;
    }
    g_clockFrequency = frequency.QuadPart;
    g_clockStart = start.QuadPart;
    g_clockStarted = true;
    return true;
}

u32 ReadClock() {
    if (!g_clockStarted) return 0;
    LARGE_INTEGER now;
    if (!QueryPerformanceCounter(&now)) {
        ConsolePrint("BIG PROBLEM: no PerformanceCounter available (3)!!!");
        return 0;
    }
    // Hundredths of a second since StartClock: at 10,000,000 Hz, 25,000,000 counts give 250, or
    // 2.5 seconds. The multiplication comes first to keep the fraction. Cut to 32 bits, the value
    // wraps after about 497 days.
    return u32((now.QuadPart - g_clockStart) * 100 / g_clockFrequency);
}

void StopClock() {
    if (!g_clockStarted) return;
    g_clockStarted = false;
    WSACleanup();
}

// Builds a client link step by step; each step runs only if the one before it worked, and any
// failure ends in TearDown and null. On success the caller owns the link and ends it with
// DisconnectFromServer.
UdpLink* StartClientLink(const char* host, const char* nick, u32 session, u32 port, u32 localPort) {
    NetLog(1, "<L1> Initializing Layer1...");
    if (!host) {
        NetLog(1, "<L1> HA FALLADO LA CONEXION CON 0.0.0.0!!!");
        return nullptr;
    }
    DebugLog("Creando servidor...");
    auto* link = new UdpLink(true, session);
    link->port = port;
    link->nick = nick ? nick : "";
    char name[512];
    std::snprintf(name, sizeof name, "Client Session <%s> @ %s:%d", link->nick.c_str(), host, int(port));
    link->name = name;
    DebugLog("Creando el link UDP...");
    u32 address = 0;
    bool ok = ResolveHost(host, address) && OpenSocket(*link, localPort);
    if (ok) {
        // Set before StartThreads, because from then on net belongs to the send thread.
        link->net.SetServer(address, u16(port));
        link->net.SetIdentity(link->nick, link->Random());
        // An empty datagram gives the socket its local address.
        sockaddr_in to = SocketAddress(address, u16(port));
        if (ws::sendto(link->sock, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
            NetLog(1, "binding sendto() failed (%d)!!!", WSAGetLastError());
            ok = false;
        }
    }
    ok = ok && ReadLocalAddress(*link) && StartThreads(*link);
    if (!ok) {
        NetLog(1, "<L1> HA FALLADO LA CONEXION CON %s", host);
        TearDown(link);
        return nullptr;
    }
    return link;
}

UdpLink* StartStandaloneServer(const char* name, u32 session, u32 port, u32 localAddress) {
    NetLog(1, "<L1> Initializing Standalone server Layer1...");
    auto* link = new UdpLink(false, session);
    link->port = port;
    link->name = name ? name : "";
    link->nick = "SrvPlyr";
    if (!OpenSocket(*link, port, localAddress) || !ReadLocalAddress(*link) || !StartThreads(*link)) {
        TearDown(link);
        return nullptr;
    }
    return link;
}

// Cuts a payload into datagrams and queues them for the send thread. It returns before anything is
// sent, and nothing is reported back, even for a payload that is too large.
void Layer1Send(u32 source, u32 destination, bool guaranteed, const u8* data, std::size_t size, UdpLink* link,
                u8 fragmentCount, u8 fragmentIndex) {
    if (!link) return;
    std::vector<Bytes> pieces;
    if (fragmentCount > 1) {
        // Already a piece: passed on as it stands.
        Layer1Header h;
        h.source = source;
        h.destination = destination;
        h.fragmentCount = fragmentCount;
        h.fragmentIndex = fragmentIndex;
        pieces.push_back(MakeUserDatagram(h, source, destination, data, size));
    } else {
        pieces = CutPayload(source, destination, data, size);
        if (pieces.empty()) {
            NetLog(0, "Packet size %d needs more than %d fragments: not sent", int(size), int(kMaxFragments));
            return;
        }
        if (pieces.size() > 1) {
            NetLog(3, "Fragmenting packet size %d", int(size));
            NetLog(3, "Fragmenting packet size %d, numfragments %d, fragmentsize %d (maxpacketsize %d)", int(size),
                   int(pieces.size()), int(pieces[0].size() - kUserHeaderSize), int(kMaxFragmentPayload));
        }
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces.size() > 1) NetLog(3, "   fragment %d, size %d", int(i), int(pieces[i].size() - kUserHeaderSize));
        // Each piece travels in its own block with the same guaranteed flag, queued in index
        // order.
        PostBlock(link->sendThreadId, L1MSG_SEND, new SendBlock{destination, guaranteed, std::move(pieces[i])});
    }
}

// Only queues the request; the link and its threads live on until DisconnectFromServer.
void RequestLeave(UdpLink* link) {
    if (link) PostToThread(link->sendThreadId, L1MSG_LEAVE, 0, 0);
}

void RequestServerClose(UdpLink* link) {
    if (link) PostToThread(link->sendThreadId, L1MSG_SERVERCLOSE, 0, 0);
}

void DisconnectFromServer(UdpLink* link) {
    if (!link) {
        DebugLog("DisconnectFromServer(NULL)!!!!!!!");
        return;
    }
    DebugLog("DisconnectFromServer");
    TearDown(link);
    DebugLog("Layer 1 closed!");
}

void DestroyServer(UdpLink* link) {
    if (!link) {
        DebugLog("DestroyServer(NULL)!!!!!!!");
        return;
    }
    DebugLog("DestroyServer");
    TearDown(link);
}

// Returns 1 when the system took the datagram, which does not mean it arrived, and 0 on an error.
int SendUDPPacket(u32 address, u16 port, const u8* data, std::size_t size, UdpLink* link) {
    sockaddr_in to = SocketAddress(address, port);
    if (ws::sendto(link->sock, reinterpret_cast<const char*>(data), int(size), 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof to) < 0) {
        int error = WSAGetLastError();
        WSASetLastError(0);
        NetLog(1, "FATAL ERROR on sendto() (%d)!!", error);
        // Posted instead of handled on the spot, so FatalError runs as a message of its own in the
        // send thread, after the work that led to this send.
        PostToThread(link->sendThreadId, L1MSG_FATAL, 0, 0);
        return 0;
    }
    return 1;
}

}  // namespace zrn2
