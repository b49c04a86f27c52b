// The send thread's state of a link: handshakes, datagram checks, peers and
// events. Reliable delivery is in Reliable.cpp.

#include <cstring>

#include "ZRN2Library/Layer1.h"
#include "ZRN2Library/NetLog.h"

namespace zrn2 {

namespace {
// Runs one end of a link, client or server, as a state machine driven by the caller's clock: a
// client goes from created through joining and connected to leaving and closed, while a server
// starts connected. Receive checks a datagram's header, then passes handshake packets to the
// client or server handler and the rest to a peer's plain, acknowledgement or guaranteed path.
// Send and Tick feed the same peers, and what happens goes up as events or user data through
// LinkIo. The in-flight and multipacket lists point into the peers, so a peer must leave those
// lists before it is destroyed.
const char* ProtocolName(u16 type) {
    switch (type) {
    case ZRN2PROTOCOL_INFOREQUEST: return "ZRN2PROTOCOL_INFOREQUEST";
    case ZRN2PROTOCOL_JOINREQUEST: return "ZRN2PROTOCOL_JOINREQUEST";
    case ZRN2PROTOCOL_LEAVEREQUEST: return "ZRN2PROTOCOL_LEAVEREQUEST";
    case ZRN2PROTOCOL_SERVERFULL: return "ZRN2PROTOCOL_SERVERFULL";
    case ZRN2PROTOCOL_JOINACCEPTED: return "ZRN2PROTOCOL_JOINACCEPTED";
    case ZRN2PROTOCOL_LEAVEACCEPTED: return "ZRN2PROTOCOL_LEAVEACCEPTED";
    case ZRN2PROTOCOL_CONNECTIONRESET: return "ZRN2PROTOCOL_CONNECTIONRESET";
    default: return nullptr;
    }
}

// The result is used as a format string with ZRN2_ADDR, so a line added here must take exactly the
// five integers of an address and port. Null means that the short packet is dropped without a line
// of its own.
const char* IllegalSizeLine(u16 type) {
    switch (type) {
    case ZRN2PROTOCOL_JOINREQUEST: return "Illegal sized JOIN request from <%d.%d.%d.%d:%d>!!";
    case ZRN2PROTOCOL_LEAVEREQUEST: return "Illegal sized LEAVE request from <%d.%d.%d.%d:%d>!!";
    case ZRN2PROTOCOL_SERVERFULL: return "Illegal sized SERVERFULL packet from <%d.%d.%d.%d:%d>!!";
    case ZRN2PROTOCOL_JOINACCEPTED: return "Illegal sized JOINACCEPTED request from <%d.%d.%d.%d:%d>!!";
    case ZRN2PROTOCOL_LEAVEACCEPTED: return "Illegal sized LEAVEACCEPTED request from <%d.%d.%d.%d:%d>!!";
    case ZRN2PROTOCOL_CONNECTIONRESET: return "Illegal sized CONNECTIONRESET packet from <%d.%d.%d.%d:%d>!!";
    default: return nullptr;
    }
}

// Each side takes only the handshake types the other side sends; CONNECTIONRESET goes both ways.
// For a client type 2 passes too, so that ReceiveProtocol reports it as malformed rather than
// invalid.
bool AcceptedBy(bool client, u16 type) {
    if (client)
        return type == 2 || type == ZRN2PROTOCOL_SERVERFULL || type == ZRN2PROTOCOL_JOINACCEPTED ||
               type == ZRN2PROTOCOL_LEAVEACCEPTED || type == ZRN2PROTOCOL_CONNECTIONRESET;
    return type == ZRN2PROTOCOL_INFOREQUEST || type == ZRN2PROTOCOL_JOINREQUEST ||
           type == ZRN2PROTOCOL_LEAVEREQUEST || type == ZRN2PROTOCOL_CONNECTIONRESET;
}
}  // namespace

// A server has nothing to join, so it is connected at once under its fixed id, and its peer
// maximum of 0 means no limit besides kMaxPeers. A client has no id until JOINACCEPTED brings one.
LinkNet::LinkNet(bool client, LinkIo& io)
    : client_(client),
      io_(io),
      state_(client ? kLinkCreated : kLinkConnected),
      ownId_(client ? kNoPlayer : kServerId),
      maxPeers_(client ? 1 : 0) {}

LinkNet::~LinkNet() { RemoveAllPeers(); }

void LinkNet::SetServer(u32 address, u16 port) {
    serverAddress_ = address;
    serverPort_ = port;
}

void LinkNet::SetIdentity(const std::string& nick, u32 guid) {
    nick_ = nick;
    guid_ = guid;
}

LinkPeer* LinkNet::FindPeer(u32 id) {
    auto it = peers_.find(id);
    return it == peers_.end() ? nullptr : it->second.get();
}

// The id must be free: assigning over a live peer would destroy it while the in-flight and
// multipacket lists may still point at it. The value becomes the key that scrambles the traffic
// with this peer.
LinkPeer& LinkNet::AddPeer(u32 id, u32 address, u16 port, const std::string& nick, u32 guid, u32 value) {
    auto peer = std::make_unique<LinkPeer>();
    peer->playerId = id;
    peer->address = address;
    peer->port = port;
    peer->nick = nick;
    peer->guid = guid;
    peer->connectionValue = value;
    // End means that no packet is waiting for its first send. The iterator stays valid when the
    // pointer moves into the map, because the peer itself does not move.
    peer->nextToSend = peer->outgoing.end();
    LinkPeer& p = *peer;
    peers_[id] = std::move(peer);
    return p;
}

// Removes the peer without reporting it; DropPeer is the variant that tells layer 2. An unknown id
// does nothing.
void LinkNet::RemovePeer(u32 id) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    LinkPeer& p = *it->second;
    // The link-wide lists hold a pointer and iterators into this peer, so their entries must go
    // first, or the next Tick would follow them into freed memory.
    for (PacketRecord& r : p.outgoing)
        if (r.inFlight) inFlight_.erase(r.flightPos);
    if (p.inMultiList) multiList_.erase(p.multiPos);
    peers_.erase(it);
}

void LinkNet::RemoveAllPeers() {
    while (!peers_.empty()) RemovePeer(peers_.begin()->first);
}

// The server is 1; ids run from 2 to 2^31 - 1 and start again at 2, skipping
// ids still in use.
u32 LinkNet::NextPlayerId() {
    for (;;) {
        u32 id = nextId_;
        // The counter moves on before the id is tested, so an id in use is passed over. With
        // nextId_ at 0x7FFFFFFF that id is tried and the counter returns to 2; if 2 is taken, the
        // next turn tries 3.
        nextId_ = (nextId_ >= 0x7FFFFFFFu) ? 2 : nextId_ + 1;
        if (!peers_.count(id)) return id;
    }
}

// An event travels the same way as user data, marked by source and destination 0: first the event
// number as four bytes, then the extra fields in the order the caller appended them.
void LinkNet::Report(u32 event, const Bytes& extra) {
    Bytes b;
    AppendU32(b, event);
    b.insert(b.end(), extra.begin(), extra.end());
    io_.Deliver(0, 0, std::move(b));
}

// The event carries the id and a word that is 1 when this side cut the peer off (timeout or server
// closing) and 0 when the peer left or reset. References to the peer are dead after this call.
void LinkNet::DropPeer(u32 id, bool dropped) {
    Bytes extra;
    AppendU32(extra, id);
    AppendU32(extra, dropped ? 1 : 0);
    Report(kEventPlayerLeft, extra);
    RemovePeer(id);
}

void LinkNet::DeliverUp(const LinkPeer& from, u32 sender, u32 destination, const u8* data, std::size_t size) {
    if (size == 0) {
        NetLog(4, "NULL SIZED PACKET RECEIVED AT LAYER 2!!!");
        return;
    }
    // Layer 2 takes a source of 0 for a link event: no peer may send one.
    if (sender == 0) {
        NetLog(2, "USER packet with sender 0 dropped!!");
        return;
    }
    // A server relays what its players send under the sender named here: a
    // player naming another (the server's own id, say) is not believed.
    if (!client_ && sender != from.playerId) {
        NetLog(2, "USER packet from DPID <%d> naming sender <%d> dropped!!", int(from.playerId), int(sender));
        return;
    }
    io_.Deliver(sender, destination, Bytes(data, data + size));
}

bool LinkNet::SendTo(u32 address, u16 port, const Bytes& datagram) {
    return io_.SendDatagram(address, port, datagram.data(), datagram.size());
}

// Closed is final: StartJoin, Leave, Send and Receive return at once in this state. Peers are not
// touched here, so callers that have some remove them first.
void LinkNet::Close(u32 event) {
    state_ = kLinkClosed;
    Report(event);
}

void LinkNet::SendJoinRequest(u32 now, u16 resend) {
    SendTo(serverAddress_, serverPort_, MakeJoinRequest(guid_, nick_, now, resend));
}

void LinkNet::SendLeaveRequest(u32 now, u16 resend) {
    SendTo(serverAddress_, serverPort_, MakeLeaveRequest(guid_, ownId_, now, resend));
}

void LinkNet::StartJoin(u32 now) {
    now_ = now;
    if (state_ == kLinkClosed) return;
    state_ = kLinkJoining;
    triesLeft_ = kJoinTries;
    lastTry_ = now;
    SendJoinRequest(now, 0);
}

void LinkNet::Leave(u32 now) {
    now_ = now;
    if (state_ == kLinkClosed) return;
    // With no accepted join there is no id to give back, so the attempt ends here as failed and no
    // leave request is sent.
    if (state_ == kLinkJoining) {
        Close(kEventFailed);
        return;
    }
    state_ = kLinkLeaving;
    triesLeft_ = kLeaveTries;
    lastTry_ = now;
    SendLeaveRequest(now, 0);
}

void LinkNet::FatalError() {
    if (state_ == kLinkClosed) return;
    if (state_ == kLinkJoining) {
        Close(kEventFailed);
        return;
    }
    // The peers go without a player-left event each; the single lost event stands for the whole
    // link.
    RemoveAllPeers();
    Close(kEventLost);
}

void LinkNet::CloseServer(u32 now) {
    now_ = now;
    // What waits in multipackets (the leave messages of a closing server) goes
    // out before the peers are dropped.
    while (!multiList_.empty()) SendMultipacket(*multiList_.front(), now_);
    while (!peers_.empty()) DropPeer(peers_.begin()->first, true);
    Close(kEventClosed);
}

void LinkNet::Send(u32 destination, bool guaranteed, Bytes datagram, u32 now) {
    now_ = now;
    if (state_ == kLinkClosed) return;
    // The writes into the header and the size subtraction further down need a complete user
    // header; a shorter datagram would be overrun or make the unsigned size wrap.
    if (datagram.size() < kUserHeaderSize) return;
    // The link fills in its own side of the header, whatever the caller wrote: a client can only
    // address the server, and a server sends as kServerId. A server's caller must have put the
    // destination id into the header itself, since the receiver refuses a packet not addressed to
    // it.
    if (client_) {
        destination = kServerId;
        StoreU32(datagram.data() + 4, kServerId);
    } else {
        StoreU32(datagram.data() + 0, kServerId);
    }
    LinkPeer* p = FindPeer(destination);
    if (!p) {
        NetLog(2, "Illegal send dpid %d in link type %s numplayers %d!!", int(destination),
               client_ ? "CLIENT" : "SERVER", int(peers_.size()));
        return;
    }
    // An unguaranteed datagram goes out once, with no record kept, and does not wait for a pending
    // multipacket, so it can overtake guaranteed data sent earlier.
    if (!guaranteed) {
        Scramble(datagram.data() + kHeaderSize, datagram.size() - kHeaderSize, p->connectionValue);
        SendTo(p->address, p->port, datagram);
        return;
    }
    GuaranteedSendPath(*p, std::move(datagram), now);
}

void LinkNet::Tick(u32 now) {
    now_ = now;
    // Work is done at most once per clock value. The flag lets the very first tick through even
    // when it equals the initial lastTick_.
    if (ticked_ && now == lastTick_) return;
    ticked_ = true;
    lastTick_ = now;
    if (state_ == kLinkConnected && !peers_.empty()) {
        FlushOldMultipackets(now);
        ResendAndDrop(now);
    } else if (state_ == kLinkJoining && now - lastTry_ > kJoinRetryTime) {
        // The try count is tested before a resend, so after the last retry one more full interval
        // passes before the join counts as failed.
        if (triesLeft_ == 0) {
            Close(kEventFailed);
            return;
        }
        NetLog(1, "Connect retry...");
        --triesLeft_;
        lastTry_ = now;
        // The resend number counts up from 1: at the first retry triesLeft_ has just dropped to
        // kJoinTries - 1, which gives 1. The first request carried 0.
        SendJoinRequest(now, u16(kJoinTries - triesLeft_));
    } else if (state_ == kLinkLeaving && now - lastTry_ > kLeaveRetryTime) {
        // A leave that is never answered still ends the link, but as lost instead of closed.
        if (triesLeft_ == 0) {
            RemoveAllPeers();
            Close(kEventLost);
            return;
        }
        --triesLeft_;
        lastTry_ = now;
        SendLeaveRequest(now, u16(kLeaveTries - triesLeft_));
    }
}

void LinkNet::Receive(u32 address, u16 port, u8* data, std::size_t size, u32 arrival, u32 now) {
    if (state_ == kLinkClosed) return;
    now_ = now;
    if (size < kHeaderSize) {
        NetLog(2, "Illegal sized packet received from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
        return;
    }
    Layer1Header h = ReadHeader(data);
    if (!HeaderWellFormed(h)) {
        NetLog(2, "Illegal sized USER packet received from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
        return;
    }
    NetLog(4, "Packet received from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
    // A sender without a player id can only be speaking the handshake protocol; anything else must
    // belong to a known peer. The data is not const because user packets are unscrambled in place.
    if (h.source == kNoPlayer)
        ReceiveProtocol(address, port, data, size);
    else
        ReceiveUser(h, address, port, data, size, arrival, now);
}

void LinkNet::ReceiveProtocol(u32 address, u16 port, const u8* data, std::size_t size) {
    if (size < kProtocolHeaderSize) {
        NetLog(2, "Illegal sized PROTOCOL packet received from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
        return;
    }
    Layer1Header h = ReadHeader(data);
    u16 type = LoadU16(data + 22);
    // The checks that follow set the type to 0 when they fail, so those packets all end at the one
    // invalid-packet exit below.
    if (!AcceptedBy(client_, type)) type = 0;
    if (type != 0 && LoadU16(data + 24) != kProtocolVersion) {
        NetLog(2, "Wrong protocol version from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
        type = 0;
    }
    if (type != 0 && (h.flags != 0 || h.fragmentCount != 1 || h.fragmentIndex != 0)) {
        NetLog(2, "Corrupted header in protocol packet from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
        type = 0;
    }
    if (type == 0) {
        NetLog(2, "Invalid protocol packet from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
        return;
    }
    if (type == 2) {
        NetLog(2, "Malformed protocol packet from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
        return;
    }
    // A client listens to its server alone.
    if (client_ && (address != serverAddress_ || port != serverPort_)) return;
    NetLog(type == ZRN2PROTOCOL_JOINREQUEST ? 3 : 2, "%s from <%d.%d.%d.%d:%d>!!", ProtocolName(type),
           ZRN2_ADDR(address, port));
    // The handlers read fields at fixed offsets without testing the size again, so this check must
    // stay ahead of them. Longer packets pass.
    if (size < ProtocolPacketSize(type)) {
        if (const char* line = IllegalSizeLine(type)) NetLog(2, line, ZRN2_ADDR(address, port));
        return;
    }
    if (client_)
        ClientProtocol(type, h, data, size);
    else
        ServerProtocol(type, h, address, port, data, size);
}

void LinkNet::ServerProtocol(u16 type, const Layer1Header& h, u32 address, u16 port, const u8* data,
                             std::size_t size) {
    if (type == ZRN2PROTOCOL_JOINREQUEST) {
        u32 guid = LoadU32(data + 26);
        // The nick starts at offset 30 and must end with a zero inside the datagram; without this
        // search, building the string could read past the received bytes.
        const void* nul = std::memchr(data + 30, 0, size - 30);
        if (!nul) {
            NetLog(2, "Malformed JOIN request from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
            return;
        }
        std::string nick(reinterpret_cast<const char*>(data + 30), static_cast<const u8*>(nul) - (data + 30));
        // A repeated request from the same address, port and guid means the client has not seen
        // its JOINACCEPTED. It gets the same id and value again, so a retry makes no second
        // player.
        for (auto& [id, peer] : peers_) {
            if (peer->address == address && peer->port == port && peer->guid == guid) {
                SendTo(address, port, MakeJoinAccepted(guid, id, peer->connectionValue, h.resendCount));
                return;
            }
        }
        bool room = (maxPeers_ == 0 || peers_.size() < maxPeers_) && peers_.size() < kMaxPeers;
        if (!room) {
            NetLog(2, "Login refused from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
            SendTo(address, port, MakeServerFull(guid, h.time, h.resendCount));
            return;
        }
        NetLog(2, "Login accepted from <%d.%d.%d.%d:%d> nick <%s>!!", ZRN2_ADDR(address, port), nick.c_str());
        LinkPeer& p = AddPeer(NextPlayerId(), address, port, nick, guid, io_.Random());
        SendTo(address, port, MakeJoinAccepted(guid, p.playerId, p.connectionValue, h.resendCount));
        // This empty guaranteed packet exists for its acknowledgement: the player is reported as
        // joined only when HandleAck sees the first one, not when the request is accepted.
        Layer1Header eh;
        eh.source = kServerId;
        eh.destination = p.playerId;
        Send(p.playerId, true, MakeUserDatagram(eh, kServerId, p.playerId, nullptr, 0), now_);
    } else if (type == ZRN2PROTOCOL_LEAVEREQUEST) {
        u32 guid = LoadU32(data + 26);
        u32 id = LoadU32(data + 30);
        LinkPeer* p = FindPeer(id);
        // The player may be gone because an earlier leave was accepted and the answer lost.
        // Confirming again lets the client close normally instead of running out of tries.
        if (!p) {
            SendTo(address, port, MakeLeaveAccepted(guid, id, now_, h.resendCount));
        } else if (p->address == address && p->guid == guid) {
            NetLog(2, "Leave accepted from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
            // The answer has to be sent before DropPeer, which destroys the peer it reads from.
            SendTo(address, port, MakeLeaveAccepted(p->guid, id, now_, h.resendCount));
            DropPeer(id, false);
        } else {
            NetLog(2, "Bad IP:guid for leave request from <%d.%d.%d.%d:%d> DPID <%d>!!", ZRN2_ADDR(address, port),
                   int(id));
        }
    } else if (type == ZRN2PROTOCOL_CONNECTIONRESET) {
        u32 id = LoadU32(data + 26);
        LinkPeer* p = FindPeer(id);
        if (!p) return;
        if (p->address == address && h.destination == kServerId) {
            NetLog(2, "CONNECTION RESET FROM CLIENT <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
            DropPeer(id, false);
        } else {
            NetLog(2, "Bad IP for RESET request from <%d.%d.%d.%d:%d> DPID <%d>!!", ZRN2_ADDR(address, port),
                   int(id));
        }
    }
    // INFOREQUEST is only logged.
}

void LinkNet::ClientProtocol(u16 type, const Layer1Header& h, const u8* data, std::size_t) {
    if (type == ZRN2PROTOCOL_SERVERFULL) {
        if (state_ == kLinkJoining) Close(kEventFailed);
    } else if (type == ZRN2PROTOCOL_JOINACCEPTED) {
        // A repeated JOINACCEPTED finds the link no longer joining and is ignored, which also
        // keeps AddPeer from replacing a live server peer.
        if (state_ != kLinkJoining || LoadU32(data + 26) != guid_) return;
        AddPeer(kServerId, serverAddress_, serverPort_, "SrvPlayer", guid_, ExtractValue(h.packetId, h.time));
        // The id must be stored before the empty guaranteed packet below is built, as it is that
        // packet's source. Its acknowledgement later triggers the joined event.
        ownId_ = LoadU32(data + 30);
        state_ = kLinkConnected;
        Layer1Header eh;
        eh.source = ownId_;
        eh.destination = kServerId;
        Send(kServerId, true, MakeUserDatagram(eh, ownId_, kServerId, nullptr, 0), now_);
    } else if (type == ZRN2PROTOCOL_LEAVEACCEPTED) {
        // Both the guid and the id must match, so an answer to some other leave does not close
        // this link.
        if (state_ == kLinkLeaving && LoadU32(data + 26) == guid_ && LoadU32(data + 30) == ownId_) {
            RemoveAllPeers();
            Close(kEventClosed);
        }
    } else if (type == ZRN2PROTOCOL_CONNECTIONRESET) {
        if (h.destination == ownId_ && state_ != kLinkJoining) {
            NetLog(2, "CONNECTION RESET FROM SERVER <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(serverAddress_, serverPort_));
            RemoveAllPeers();
            // While leaving, a server that no longer knows us has done what the
            // leave asked (its LEAVEACCEPTED was lost): the link closes normally.
            Close(state_ == kLinkLeaving ? kEventClosed : kEventLost);
        }
    }
}

// Built from the ids in the refused packet, not from a peer, since a reset is also sent when no
// peer is known for them.
void LinkNet::SendReset(u32 address, u16 port, const Layer1Header& refused) {
    SendTo(address, port, MakeConnectionReset(refused.source, refused.destination, now_));
}

void LinkNet::ReceiveUser(const Layer1Header& h, u32 address, u16 port, u8* data, std::size_t size, u32 arrival,
                          u32 now) {
    // Until the join is accepted a client has no id and no server peer: user
    // packets that overtook the JOINACCEPTED are dropped, not refused.
    if (client_ && state_ == kLinkJoining) return;
    if (h.destination != ownId_) {
        SendReset(address, port, h);
        return;
    }
    LinkPeer* p = FindPeer(h.source);
    if (!p) {
        NetLog(2, "Unknown source for packet <%d.%d.%d.%d:%d> DPID <%d>!!", ZRN2_ADDR(address, port), int(h.source));
        SendReset(address, port, h);
        return;
    }
    if (p->address != address) {
        NetLog(2, "Unexpected source IP in packet received from <%d.%d.%d.%d:%d> DPID <%d>!! RESETTING CONNECTION!!",
               ZRN2_ADDR(address, port), int(h.source));
        SendReset(address, port, h);
        return;
    }
    // A changed port is fatal only on a client; a server logs it and goes on with the packet,
    // still answering to the port recorded at the join.
    if (p->port != port) {
        NetLog(2, "Unexpected source PORT in packet received from <%d.%d.%d.%d:%d> DPID <%d>!!",
               ZRN2_ADDR(address, port), int(h.source));
        if (client_) {
            SendReset(address, port, h);
            return;
        }
    }
    // The key is per peer, so this can only happen once the peer is found. The header travels
    // unscrambled, which is why the checks above could read it.
    Unscramble(data + kHeaderSize, size - kHeaderSize, p->connectionValue);
    if (h.flags == 0) {
        if (size < kUserHeaderSize) {
            NetLog(2, "Illegal sized USER packet received from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
            return;
        }
        // The user header holds the original sender and the final destination, which differ from
        // the link's two ends when a server relays between players.
        DeliverUp(*p, LoadU32(data + 22), LoadU32(data + 26), data + kUserHeaderSize, size - kUserHeaderSize);
    } else if (h.flags & kFlagAck) {
        // An acknowledgement is a bare header; the packet id and time it needs are in there. This
        // test comes before the guaranteed one, so a packet with both flags counts as an
        // acknowledgement.
        if (size != kHeaderSize) {
            NetLog(2, "Illegal sized USER packet received from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
            return;
        }
        HandleAck(*p, h, arrival, now);
    } else if (h.flags & kFlagGuaranteed) {
        HandleGuaranteed(*p, h, data, size, address, port);
    } else {
        NetLog(2, "Illegal sized USER packet received from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
    }
}

}  // namespace zrn2
