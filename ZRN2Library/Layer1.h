#pragma once
// Layer 1 of the network library: a UDP link (one socket, a receive thread and
// a send thread) and the state its send thread owns: the join and leave
// handshakes, the datagram checks and reliable delivery.
//
// LinkNet is that state without threads or sockets: it is driven by calls that
// carry the current library time and talks to the outside through LinkIo, so it
// runs the same over a real socket (UdpLink) and over an in-memory channel.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "ZRN2Library/Wire.h"

namespace zrn2 {

enum LinkState : u32 {
    kLinkCreated = 0,
    kLinkJoining = 1,
    kLinkLeaving = 2,
    kLinkConnected = 3,
    kLinkClosed = 4,
};

// Events reported to layer 2 as packets from source 0.
enum LinkEvent : u32 {
    kEventPlayerJoined = 0,  // server: u32 id, u32 address, u16 port, nick
    kEventPlayerLeft = 1,    // server: u32 id, u32 0 left / 1 dropped
    kEventLost = 2,
    kEventJoined = 3,        // client: u32 own id
    kEventFailed = 4,
    kEventClosed = 5,
};

// Reliable-delivery limits and starting values (times in hundredths).
constexpr u32 kSendWindow = 1040;
constexpr u32 kStartLatency = 50;
constexpr u32 kStartPacketTimeout = 60;
constexpr u32 kDropLimit = 12000;
constexpr u32 kMaxResendInterval = 200;
constexpr u32 kMultipacketLimit = 512;
constexpr u32 kMultipacketAge = 25;
constexpr u32 kJoinTries = 30;
constexpr u32 kJoinRetryTime = 50;
constexpr u32 kLeaveTries = 10;
constexpr u32 kLeaveRetryTime = 30;
// Bounds of what a peer can make us hold ahead of the in-order stream; packets
// beyond them are dropped unacknowledged, so a sound sender resends them later.
constexpr u32 kReceiveAheadIds = 1024;
constexpr std::size_t kReceiveAheadBytes = 1 << 20;
constexpr std::size_t kMaxPeers = 65535;  // the peer count is 16 bits wide

struct LinkPeer;

struct FlightRef;

// One guaranteed packet of a peer: sent and not yet acknowledged (the outgoing
// list; data is the whole datagram), or received ahead of order (the received
// map; data is from offset 30 on). The send times and the in-flight place
// serve only the outgoing side.
struct PacketRecord {
    u32 packetId = 0;
    u32 sender = 0;
    u32 destination = 0;
    u16 flags = 0;
    u8 fragmentCount = 1;
    u8 fragmentIndex = 0;
    Bytes data;
    u32 firstSend = 0;
    u32 lastSend = 0;
    u16 resendCount = 0;
    bool inFlight = false;
    std::list<FlightRef>::iterator flightPos;
};
using OutList = std::list<PacketRecord>;

// An entry of the link's in-flight list, in order of first sending.
struct FlightRef {
    LinkPeer* peer;
    OutList::iterator record;
};

// The far end of a link: the server for a client, one joined client for a server.
struct LinkPeer {
    u32 playerId = 0;
    u32 address = 0;  // host order
    u16 port = 0;     // host order
    std::string nick;
    u32 guid = 0;
    u32 connectionValue = 0;
    bool unverified = true;

    u32 nextPacketId = 1;
    OutList outgoing;
    OutList::iterator nextToSend;
    u32 bytesInFlight = 0;
    u32 sendWindow = kSendWindow;
    u32 latency = kStartLatency;
    u32 smoothedLatency = kStartLatency;
    u32 packetTimeout = kStartPacketTimeout;
    u32 dropLimit = kDropLimit;
    std::map<u32, PacketRecord> received;
    std::size_t receivedBytes = 0;
    u32 lastDelivered = 0;
    Bytes multipacket;
    u32 multipacketTime = 0;
    bool inMultiList = false;
    std::list<LinkPeer*>::iterator multiPos;
    bool dropping = false;
};

// The round trip measured by an acknowledgement, at least 2 hundredths.
u32 LatencySample(u32 arrival, u32 echoedTime);
// Folds a sample into the peer's smoothed latency and packet timeout.
void UpdateLatency(LinkPeer& p, u32 sample);

// What a link needs of its surroundings.
class LinkIo {
public:
    virtual ~LinkIo() = default;
    // Sends one datagram; false when the socket failed.
    virtual bool SendDatagram(u32 address, u16 port, const u8* data, std::size_t size) = 0;
    // Hands a packet (or, from source 0, an event) to layer 2.
    virtual void Deliver(u32 source, u32 destination, Bytes data) = 0;
    // Posts one of the queue notifications 1056, 1057, 1078, 1079.
    virtual void Notify(u32 message, u32 wParam, u32 data) = 0;
    // A random 32-bit value for guids and per-connection values.
    virtual u32 Random() = 0;
};

class LinkNet {
public:
    // A client link talks to one server; a server link starts connected.
    LinkNet(bool client, LinkIo& io);
    ~LinkNet();
    LinkNet(const LinkNet&) = delete;
    LinkNet& operator=(const LinkNet&) = delete;

    // Client set-up: the server's address and port, the nick and the guid.
    void SetServer(u32 address, u16 port);
    void SetIdentity(const std::string& nick, u32 guid);
    // Server set-up: 0 = no limit.
    void SetMaxPeers(std::size_t maxPeers) { maxPeers_ = maxPeers; }

    // The send thread's messages.
    void StartJoin(u32 now);                                     // 2029
    void Leave(u32 now);                                         // 2030
    void FatalError();                                           // 2031
    void CloseServer(u32 now);                                   // 2033
    void Send(u32 destination, bool guaranteed, Bytes datagram, u32 now);  // 2025
    void Receive(u32 address, u16 port, u8* data, std::size_t size, u32 arrival, u32 now);  // 2028
    void Tick(u32 now);                                          // 15 ms timer

    u32 State() const { return state_; }
    u32 OwnId() const { return ownId_; }
    bool IsClient() const { return client_; }
    u32 Guid() const { return guid_; }
    std::size_t PeerCount() const { return peers_.size(); }
    LinkPeer* FindPeer(u32 id);
    std::size_t InFlightCount() const { return inFlight_.size(); }

private:
    // Datagram checks.
    void ReceiveProtocol(u32 address, u16 port, const u8* data, std::size_t size);
    void ServerProtocol(u16 type, const Layer1Header& h, u32 address, u16 port, const u8* data, std::size_t size);
    void ClientProtocol(u16 type, const Layer1Header& h, const u8* data, std::size_t size);
    void ReceiveUser(const Layer1Header& h, u32 address, u16 port, u8* data, std::size_t size, u32 arrival, u32 now);
    void SendReset(u32 address, u16 port, const Layer1Header& refused);

    // Reliable delivery.
    void GuaranteedSendPath(LinkPeer& p, Bytes datagram, u32 now);
    void SendMultipacket(LinkPeer& p, u32 now);
    void SendGuaranteed(LinkPeer& p, Bytes datagram, u32 now);
    void FlushGuaranteed(LinkPeer& p, u32 now);
    void HandleAck(LinkPeer& p, const Layer1Header& h, u32 arrival, u32 now);
    void HandleGuaranteed(LinkPeer& p, const Layer1Header& h, const u8* data, std::size_t size, u32 address, u16 port);
    void DeliverInOrder(LinkPeer& p);
    void DeliverRecord(LinkPeer& p, const PacketRecord& r);
    void ResendAndDrop(u32 now);
    void FlushOldMultipackets(u32 now);

    // Peers and events.
    LinkPeer& AddPeer(u32 id, u32 address, u16 port, const std::string& nick, u32 guid, u32 value);
    void RemovePeer(u32 id);
    void RemoveAllPeers();
    // Reports a server's peer as gone (left or dropped) and removes it.
    void DropPeer(u32 id, bool dropped);
    u32 NextPlayerId();
    void Report(u32 event, const Bytes& extra = {});
    // Hands a packet from a peer up; on a server, only under the peer's own id.
    void DeliverUp(const LinkPeer& from, u32 sender, u32 destination, const u8* data, std::size_t size);
    bool SendTo(u32 address, u16 port, const Bytes& datagram);
    void SendJoinRequest(u32 now, u16 resend);
    void SendLeaveRequest(u32 now, u16 resend);
    void Close(u32 event);

    bool client_;
    LinkIo& io_;
    u32 state_;
    u32 ownId_;
    u32 guid_ = 0;
    std::string nick_;
    u32 serverAddress_ = 0;
    u16 serverPort_ = 0;
    std::map<u32, std::unique_ptr<LinkPeer>> peers_;
    std::size_t maxPeers_;
    u32 nextId_ = 2;
    u32 triesLeft_ = 0;
    u32 lastTry_ = 0;
    u32 now_ = 0;  // time of the message being handled
    bool ticked_ = false;
    u32 lastTick_ = 0;
    std::list<FlightRef> inFlight_;
    std::list<LinkPeer*> multiList_;
};

}  // namespace zrn2

// --- The threaded link over a real socket ---

#include "platform/winsock.h"

namespace zrn2 {

// Thread messages between the layers.
enum : unsigned {
    L2MSG_DATA = 2024,           // layer 1 -> layer 2: a Layer1Data block
    L1MSG_SEND = 2025,           // layer 2 -> send thread: a SendBlock
    L2MSG_SENDROOM = 2026,
    L2MSG_SENDOTHER = 2027,
    L1MSG_DATAGRAM = 2028,       // receive thread -> send thread: a Datagram
    L1MSG_JOIN = 2029,
    L1MSG_LEAVE = 2030,
    L1MSG_FATAL = 2031,
    L1MSG_SERVERCLOSE = 2033,
    L2MSG_FIRSTBLOCK = 2034,     // caller -> layer 2: a Request setting a server player's first block
};

class UdpLink;

// What a link hands to the thread that owns it (message 2024).
struct Layer1Data {
    u32 source;
    u32 destination;
    Bytes data;
    UdpLink* link;
    u32 serial;  // the link's serial, told apart from a later link at the same address
};

// One link: a socket, its receive thread and its send thread, which alone
// runs the LinkNet. Made and torn down by the thread that receives its data.
class UdpLink final : public LinkIo {
public:
    UdpLink(bool client, u32 session);
    ~UdpLink() override;

    u32 kind;      // 0 client, 1 server
    u32 session;
    u32 serial;    // unique per link of the run
    LinkNet net;
    std::string name;
    u32 port = 0;
    std::string nick;
    SOCKET sock = INVALID_SOCKET;
    u32 localAddress = 0;  // host order
    u16 localPort = 0;
    DWORD owner = 0;       // thread that receives 2024
    HANDLE sendThread = nullptr;
    DWORD sendThreadId = 0;
    HANDLE receiveThread = nullptr;
    DWORD receiveThreadId = 0;

    bool SendDatagram(u32 address, u16 port, const u8* data, std::size_t size) override;
    void Deliver(u32 source, u32 destination, Bytes data) override;
    void Notify(u32 message, u32 player, u32 data) override;
    u32 Random() override;
};

// Starts the library clock and Winsock 2.0; false when either fails.
bool StartClock();
// Library time in hundredths of a second; 0 before StartClock.
u32 ReadClock();
// Cleans Winsock up after StartClock.
void StopClock();

// A client link to host:port, joining as nick; null on failure.
UdpLink* StartClientLink(const char* host, const char* nick, u32 session, u32 port, u32 localPort);
// A server link on the port of the local IPv4 address (host order; 0: every
// address); null on failure.
UdpLink* StartStandaloneServer(const char* name, u32 session, u32 port, u32 localAddress);
// Cuts a payload into pieces and posts each to the link's send thread.
void Layer1Send(u32 source, u32 destination, bool guaranteed, const u8* data, std::size_t size, UdpLink* link,
                u8 fragmentCount, u8 fragmentIndex);
// Asks a client link to leave (2030).
void RequestLeave(UdpLink* link);
// Asks a server link to drop every peer (2033).
void RequestServerClose(UdpLink* link);
// Tear a link down: close the socket, end both threads, free everything.
void DisconnectFromServer(UdpLink* link);
void DestroyServer(UdpLink* link);
// Sends one datagram; on failure logs and posts 2031 to the send thread.
int SendUDPPacket(u32 address, u16 port, const u8* data, std::size_t size, UdpLink* link);
// Frees the block a layer message carries (used when draining a queue).
void FreeLayerMessage(unsigned message, LPARAM lParam);

}  // namespace zrn2
