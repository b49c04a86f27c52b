#pragma once
// Winsock stand-in on POSIX UDP sockets: start-up, errors, and the socket calls
// the network library makes. The calls whose names POSIX also uses are in
// namespace ws; addresses, byte order and inet_addr are the POSIX ones.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/types.h"

using SOCKET = std::uintptr_t;
constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);
constexpr int SOCKET_ERROR = -1;

constexpr WORD MAKEWORD(BYTE low, BYTE high) { return WORD(low | (high << 8)); }

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
};

// Error codes of WSAGetLastError.
enum : int {
    WSAEINTR = 10004, WSAEFAULT = 10014, WSAEINVAL = 10022, WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036, WSAENOTSOCK = 10038, WSAEMSGSIZE = 10040, WSAEOPNOTSUPP = 10045,
    WSAEADDRINUSE = 10048, WSAEADDRNOTAVAIL = 10049, WSAENETDOWN = 10050, WSAENETUNREACH = 10051,
    WSAENETRESET = 10052, WSAECONNRESET = 10054, WSAENOBUFS = 10055, WSAEISCONN = 10056,
    WSAESHUTDOWN = 10058, WSAETIMEDOUT = 10060, WSAECONNREFUSED = 10061, WSAEHOSTUNREACH = 10065,
    WSANOTINITIALISED = 10093, WSAHOST_NOT_FOUND = 11001,
};

// Socket options of the stand-in besides the POSIX ones.
constexpr int SO_DONTLINGER = ~0x0080;     // accepted, nothing to do for UDP
constexpr int SO_MAX_MSG_SIZE = 0x2003;    // the largest UDP payload

// Starts the layer; grants the requested version up to 2.2 (0 on success).
int WSAStartup(WORD version, WSADATA* data);
// Ends one start-up (0 on success).
int WSACleanup();
// The calling thread's last socket error.
int WSAGetLastError();
// Sets the calling thread's last socket error.
void WSASetLastError(int error);
// Closes a socket; a recvfrom blocked on it returns with WSAESHUTDOWN.
int closesocket(SOCKET s);

namespace ws {

// A new socket (AF_INET, SOCK_DGRAM only), or INVALID_SOCKET.
SOCKET socket(int family, int type, int protocol);
// Binds to a local address and port.
int bind(SOCKET s, const sockaddr* address, socklen_t length);
// Sends one datagram; the byte count or SOCKET_ERROR.
int sendto(SOCKET s, const char* data, int size, int flags, const sockaddr* to, socklen_t length);
// Waits for one datagram; a longer one than the buffer fails with WSAEMSGSIZE.
int recvfrom(SOCKET s, char* buffer, int size, int flags, sockaddr* from, socklen_t* length);
// The local address the socket is bound to.
int getsockname(SOCKET s, sockaddr* address, socklen_t* length);
// Sets a socket option (SOL_SOCKET: SO_RCVBUF, SO_SNDBUF, SO_DONTLINGER).
int setsockopt(SOCKET s, int level, int option, const char* value, socklen_t length);
// Reads a socket option (SOL_SOCKET: SO_RCVBUF, SO_SNDBUF, SO_MAX_MSG_SIZE).
int getsockopt(SOCKET s, int level, int option, char* value, socklen_t* length);
// Looks a host name up (IPv4); a per-thread result, or null with WSAHOST_NOT_FOUND.
hostent* gethostbyname(const char* name);

}  // namespace ws
