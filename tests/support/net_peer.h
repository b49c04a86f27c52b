#pragma once
// Real processes for the network library's loopback tests: a standalone server
// and scripted clients, each forked from the test process (before it starts any
// thread) and reporting what it saw as lines through a pipe; and a UDP relay
// that drops, duplicates and reorders the datagrams it forwards.

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/types.h"

namespace nettest {

// A forked child running one function; its report lines come back through a pipe.
class PeerProcess {
public:
    explicit PeerProcess(std::function<int(int reportFd)> body);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Waits for the child to end (killing it after timeoutMs); its exit code,
    // or -1 when it had to be killed.
    int Wait(unsigned timeoutMs);
    // Sends the child a signal (SIGSTOP, SIGCONT, ...) while it runs.
    void Signal(int signal);
    // Waits for a reported line that starts with prefix (the child goes on);
    // the rest of that line, or nothing when none came within timeoutMs.
    std::optional<std::string> WaitForLine(const std::string& prefix, unsigned timeoutMs);
    // The lines the child reported.
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Has(const std::string& line) const;

private:
    void Drain(bool block);
    pid_t pid_ = -1;
    int fd_ = -1;
    bool ended_ = false;  // the pipe reached its end: the child reports no more
    std::string pending_;
    std::vector<std::string> lines_;
    int status_ = -2;
};

// Writes one report line to the pipe.
void Report(int fd, const std::string& line);

// The server: starts on a free server number and reports "ready <number>",
// puts every player that joins in its one room, removes players that leave,
// and ends `lingerMs` after `players` have joined and all of them left (or
// after its time limit); the linger answers leave requests repeated because an
// answer was lost. Reports "joined <nick>", "left <nick>" and, per player,
// "<nick> sent server <n> in order" for the guaranteed packets it got.
int RunPeerServer(int reportFd, int players, unsigned lingerMs);

struct ClientScript {
    const char* nick;
    const char* peer;   // the other client, to wait for and to send to
    DWORD number;       // server number to connect to (the server's or the relay's)
    int count;          // guaranteed packets to each of server, room and peer
    bool leaveFirst;    // else wait until the peer is seen leaving
};

// A client: joins, waits for the peer in the room, measures ping, sends its
// packets, waits for all of the peer's, leaves. Reports "saw <peer> enter",
// "ping", "got room <n> in order", "got player <n> in order", "saw <peer> leave",
// "closed"; exits 0 when all went well.
int RunPeerClient(int reportFd, const ClientScript& script);

// Forwards datagrams between clients on port 25000 + Number() and a server on
// 127.0.0.1:serverPort, one upstream socket per client, with faults. The port
// is bound on construction (on a free server number); forwarding runs on a
// thread from Start(), so processes can be forked in between.
class Relay {
public:
    Relay(unsigned short serverPort, double drop, double duplicate, double reorder, unsigned seed);
    ~Relay();
    bool Ok() const { return ok_; }
    DWORD Number() const { return number_; }
    void Start();
    std::size_t Forwarded() const { return forwarded_; }
    std::size_t Dropped() const { return dropped_; }

private:
    void Run();
    int listen_ = -1;
    DWORD number_ = 0;
    int wake_[2] = {-1, -1};
    unsigned short serverPort_;
    double drop_, duplicate_, reorder_;
    unsigned seed_;
    bool ok_ = false;
    std::atomic<std::size_t> forwarded_{0}, dropped_{0};
    std::thread thread_;
};

}  // namespace nettest
