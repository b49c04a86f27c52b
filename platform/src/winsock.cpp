// Winsock stand-in: sockets are handles to POSIX UDP sockets, each with a wake
// pipe so that closing a socket ends a recvfrom blocked on it from another
// thread. Handles are never reused, so a late call on a closed socket fails
// cleanly instead of reaching a newer socket.

#include "platform/winsock.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Keeps a table from integer handles to shared Socket objects and turns POSIX results into Winsock
// return values plus a per-thread error code. WSAStartup must come first, because lookup and
// socket creation both refuse while the startup count is zero. Calls on an open socket take their
// own reference through Find and then run without the mutex, so a blocked receive does not hold up
// other threads. closesocket removes the table entry, and the destructor closes the descriptors
// once the last call still using them drops its reference.
struct Socket {
    int fd = -1;
    int wake[2] = {-1, -1};
    // Atomic because closesocket sets it without a lock while recvfrom may be reading it on
    // another thread.
    std::atomic<bool> closed{false};
    ~Socket() {
        if (fd >= 0) ::close(fd);
        if (wake[0] >= 0) ::close(wake[0]);
        if (wake[1] >= 0) ::close(wake[1]);
    }
};

// Guards the table, the next handle and the startup count. The last error is per thread and needs
// no lock.
std::mutex g_mutex;
std::map<SOCKET, std::shared_ptr<Socket>> g_sockets;
SOCKET g_nextHandle = 1;
int g_startups = 0;
thread_local int t_lastError = 0;

int ErrorFromErrno(int e) {
    switch (e) {
    case EINTR: return WSAEINTR;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNRESET: return WSAECONNRESET;
    case ECONNREFUSED: return WSAECONNRESET;  // an ICMP "port unreachable", as Winsock reports it
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case ETIMEDOUT: return WSAETIMEDOUT;
    // An errno not listed above, such as EACCES, is reported as WSAEINVAL.
    default: return WSAEINVAL;
    }
}

int Fail(int error) {
    t_lastError = error;
    return SOCKET_ERROR;
}

// Call this straight after the failing system call, before anything else can change errno.
int FailErrno() { return Fail(ErrorFromErrno(errno)); }

// The socket behind a handle, kept alive for the length of one call.
std::shared_ptr<Socket> Find(SOCKET s) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Tested before the lookup, so with no startup in force even an open handle gives
    // WSANOTINITIALISED.
    if (g_startups == 0) {
        t_lastError = WSANOTINITIALISED;
        return nullptr;
    }
    auto it = g_sockets.find(s);
    if (it == g_sockets.end()) {
        t_lastError = WSAENOTSOCK;
        return nullptr;
    }
    return it->second;
}

}  // namespace

int WSAStartup(WORD version, WSADATA* data) {
    // Startup failures are given as the return value itself and leave the thread's last error
    // unchanged.
    if (!data) return WSAEFAULT;
    BYTE major = LOBYTE(version), minor = BYTE(version >> 8);
    if (major < 1 || (major == 1 && minor < 1)) return 10092;  // WSAVERNOTSUPPORTED
    // The major version is in the low byte. A request for 3.0 is granted 2.2, while 1.1 or 2.1 is
    // granted as asked; 1.0 was already refused above.
    WORD granted = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : version;
    std::memset(data, 0, sizeof *data);
    data->wVersion = granted;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "WinSock 2.0 on POSIX sockets");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 32767;
    data->iMaxUdpDg = 65467;
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_startups;
    return 0;
}

int WSACleanup() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_startups == 0) return Fail(WSANOTINITIALISED);
    --g_startups;
    return 0;
}

int WSAGetLastError() { return t_lastError; }

void WSASetLastError(int error) { t_lastError = error; }

int closesocket(SOCKET s) {
    // Declared outside the locked block so that the object outlives its table entry, and any
    // destruction happens after the mutex is released.
    std::shared_ptr<Socket> sock;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_sockets.find(s);
        if (it == g_sockets.end()) return Fail(WSAENOTSOCK);
        sock = it->second;
        g_sockets.erase(it);
    }
    // Set before the pipe is written, so a thread woken by the byte finds the flag already true.
    // The byte is never read, which keeps the pipe readable and wakes every receiver waiting on
    // this socket, not just one.
    sock->closed = true;
    char b = 1;
    (void)!::write(sock->wake[1], &b, 1);
    return 0;
}

namespace ws {

SOCKET socket(int family, int type, int protocol) {
    if (family != AF_INET || type != SOCK_DGRAM) {
        t_lastError = WSAEOPNOTSUPP;
        return INVALID_SOCKET;
    }
    auto sock = std::make_shared<Socket>();
    sock->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
    // If only the pipe fails, the destructor closes the descriptor already opened on return, after
    // FailErrno has read errno.
    if (sock->fd < 0 || ::pipe2(sock->wake, O_CLOEXEC) != 0) {
        FailErrno();
        return INVALID_SOCKET;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // Checked under the same lock as the insertion, so a cleanup on another thread cannot slip in
    // between the two.
    if (g_startups == 0) {
        t_lastError = WSANOTINITIALISED;
        return INVALID_SOCKET;
    }
    SOCKET handle = g_nextHandle++;
    g_sockets[handle] = std::move(sock);
    return handle;
}

int bind(SOCKET s, const sockaddr* address, socklen_t length) {
    auto sock = Find(s);
    if (!sock) return SOCKET_ERROR;
    return ::bind(sock->fd, address, length) == 0 ? 0 : FailErrno();
}

int sendto(SOCKET s, const char* data, int size, int flags, const sockaddr* to, socklen_t length) {
    auto sock = Find(s);
    if (!sock) return SOCKET_ERROR;
    // A negative size would turn into a huge unsigned length in the cast below.
    if (size < 0) return Fail(WSAEINVAL);
    ssize_t n = ::sendto(sock->fd, data, std::size_t(size), flags | MSG_NOSIGNAL, to, length);
    return n < 0 ? FailErrno() : int(n);
}

int recvfrom(SOCKET s, char* buffer, int size, int flags, sockaddr* from, socklen_t* length) {
    auto sock = Find(s);
    if (!sock) return SOCKET_ERROR;
    if (size < 0) return Fail(WSAEINVAL);
    for (;;) {
        // Waits on the socket and the wake pipe together with no timeout, so either a datagram or
        // a close ends the wait.
        pollfd fds[2] = {{sock->fd, POLLIN, 0}, {sock->wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return FailErrno();
        }
        // Tested before reading, so a close wins over a datagram that is already queued.
        if (sock->closed || (fds[1].revents & POLLIN)) return Fail(WSAESHUTDOWN);
        // MSG_TRUNC makes the call return the datagram's real length.
        ssize_t n = ::recvfrom(sock->fd, buffer, std::size_t(size), flags | MSG_TRUNC | MSG_DONTWAIT, from, length);
        if (n < 0) {
            // Another thread may have taken the datagram after poll reported it. MSG_DONTWAIT
            // turns that into EAGAIN, and the loop goes back to poll, where a close can still wake
            // it.
            if (errno == EAGAIN || errno == EINTR) continue;
            return FailErrno();
        }
        // With a 100-byte buffer and a 150-byte datagram, n is 150: the first 100 bytes are in the
        // buffer, the rest is lost and the caller gets WSAEMSGSIZE.
        if (n > size) return Fail(WSAEMSGSIZE);
        return int(n);
    }
}

int getsockname(SOCKET s, sockaddr* address, socklen_t* length) {
    auto sock = Find(s);
    if (!sock) return SOCKET_ERROR;
    return ::getsockname(sock->fd, address, length) == 0 ? 0 : FailErrno();
}

int setsockopt(SOCKET s, int level, int option, const char* value, socklen_t length) {
    auto sock = Find(s);
    if (!sock) return SOCKET_ERROR;
    // Accepted without effect and not passed to the system.
    if (level == SOL_SOCKET && option == SO_DONTLINGER) return 0;
    return ::setsockopt(sock->fd, level, option, value, length) == 0 ? 0 : FailErrno();
}

int getsockopt(SOCKET s, int level, int option, char* value, socklen_t* length) {
    auto sock = Find(s);
    if (!sock) return SOCKET_ERROR;
    if (level == SOL_SOCKET && option == SO_MAX_MSG_SIZE) {
        if (!value || !length || *length < socklen_t(sizeof(int))) return Fail(WSAEFAULT);
        // The largest UDP payload over IPv4: 65535 less a 20-byte IP header and an 8-byte UDP
        // header.
        int max = 65507;
        std::memcpy(value, &max, sizeof max);
        *length = sizeof max;
        return 0;
    }
    return ::getsockopt(sock->fd, level, option, value, length) == 0 ? 0 : FailErrno();
}

hostent* gethostbyname(const char* name) {
    // The result lives in per-thread storage, so the caller must not free it, and the next
    // successful call on the same thread overwrites it.
    thread_local hostent entry;
    thread_local in_addr address;
    thread_local char* list[2];
    thread_local char stored[256];
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (!name || ::getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) {
        t_lastError = WSAHOST_NOT_FOUND;
        return nullptr;
    }
    // Copied out before the list is freed. Only the first address found is kept.
    address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
    ::freeaddrinfo(result);
    std::snprintf(stored, sizeof stored, "%s", name);
    list[0] = reinterpret_cast<char*>(&address);
    list[1] = nullptr;
    entry.h_name = stored;
    entry.h_aliases = nullptr;
    entry.h_addrtype = AF_INET;
    entry.h_length = sizeof address;
    entry.h_addr_list = list;
    return &entry;
}

}  // namespace ws
