// Reliable delivery of guaranteed packets: numbering, multipackets, the send
// window, acknowledgements, resends with a measured timeout, the drop limit and
// in-order delivery with reassembly of fragments and multipackets.

#include <algorithm>
#include <cstring>
#include <vector>

#include "ZRN2Library/Layer1.h"
#include "ZRN2Library/NetLog.h"
#include "ZRN2Library/ZRN2.h"

namespace zrn2 {

// A sample from before its own send (a bad echo) or beyond the drop limit is
// clamped so the timeouts stay finite.
u32 LatencySample(u32 arrival, u32 echoedTime) {
    // Times are in units of 10 ms. The order test comes first because the unsigned difference
    // would wrap to a huge value. An arrival of 1000 with an echo of 995 gives 5, or 50 ms; a
    // difference of 0 or 1 is raised to 2.
    if (arrival < echoedTime || arrival - echoedTime < 2) {
        NetLog(4, "Defaulting latency to 20ms");
        return 2;
    }
    u32 sample = std::min(arrival - echoedTime, kDropLimit);
    NetLog(4, "Calculated latency is %dms", int(sample * 10));
    return sample;
}

// Weighted in seconds and scaled back, 0.1 added before truncation.
void UpdateLatency(LinkPeer& p, u32 sample) {
    p.latency = sample;
    // The old average keeps nine tenths of its weight. With 20 smoothed and a sample of 50 the
    // result is 23, and the timeout becomes 1.2 times that, 27.6, cut to 27 (270 ms). The added
    // 0.1 keeps a product that lands just under a whole number from losing one.
    p.smoothedLatency = u32((0.9 * (p.smoothedLatency / 100.0) + 0.1 * (sample / 100.0)) * 100.0 + 0.1);
    p.packetTimeout = u32(1.2 * (p.smoothedLatency / 100.0) * 100.0 + 0.1);
}

void LinkNet::GuaranteedSendPath(LinkPeer& p, Bytes datagram, u32 now) {
    std::size_t l = datagram.size();
    StoreU16(datagram.data() + 8, kFlagGuaranteed);
    StoreU32(datagram.data() + 16, now);
    // Only small, unfragmented packets (byte 10 is the fragment count) are packed together; the
    // rest go out alone.
    bool packable = l + 12 <= kMultipacketLimit && datagram[10] <= 1;
    // An entry replaces the closing 0 and adds a length, the bytes from offset 22 on and a new
    // closing 0, so the size grows by l - 18. A 100-byte multipacket and a 40-byte datagram give
    // 122.
    bool fits = !p.multipacket.empty() && p.multipacket.size() - 18 + l <= kMultipacketLimit;
    // What is already packed must be numbered before this datagram, or the receiver would deliver
    // the two in the wrong order.
    if ((!packable || !fits) && !p.multipacket.empty()) SendMultipacket(p, now);
    if (!packable) {
        SendGuaranteed(p, std::move(datagram), now);
        return;
    }
    Bytes& mp = p.multipacket;
    if (mp.empty()) {
        p.inMultiList = true;
        // New entries go to the end with the current time, so the front of the list is the
        // multipacket that has waited longest; FlushOldMultipackets relies on that.
        p.multiPos = multiList_.insert(multiList_.end(), &p);
        p.multipacketTime = now;
        mp.assign(datagram.begin(), datagram.begin() + kUserHeaderSize);
        StoreU16(mp.data() + 8, kFlagGuaranteed | kFlagMulti);
    } else {
        mp.resize(mp.size() - 4);  // the closing 0 makes way for the entry
    }
    // The length counts the sender and destination ids with the payload: a 40-byte datagram makes
    // an entry of 18, 8 for the ids and 10 of data.
    AppendU32(mp, u32(l - 22));
    mp.insert(mp.end(), datagram.begin() + 22, datagram.end());
    AppendU32(mp, 0);
}

void LinkNet::SendMultipacket(LinkPeer& p, u32 now) {
    Bytes mp = std::move(p.multipacket);
    // The peer's buffer must be empty before sending, as an empty buffer is what tells the next
    // guaranteed packet to start a new multipacket.
    p.multipacket.clear();
    if (p.inMultiList) {
        multiList_.erase(p.multiPos);
        p.inMultiList = false;
    }
    StoreU16(mp.data() + 8, kFlagGuaranteed | kFlagMulti);
    StoreU32(mp.data() + 16, now);
    SendGuaranteed(p, std::move(mp), now);
}

void LinkNet::FlushOldMultipackets(u32 now) {
    while (!multiList_.empty()) {
        LinkPeer& p = *multiList_.front();
        if (now <= p.multipacketTime + kMultipacketAge) break;
        SendMultipacket(p, now);
    }
}

void LinkNet::SendGuaranteed(LinkPeer& p, Bytes datagram, u32 now) {
    // Only the part after the header is scrambled, so the id, time and resend count can be
    // rewritten for each send without touching the data again.
    Scramble(datagram.data() + kHeaderSize, datagram.size() - kHeaderSize, p.connectionValue);
    // Notified only when the queue goes from empty to not empty; HandleAck sends the counterpart
    // when it empties again.
    if (p.outgoing.empty()) {
        if (client_)
            io_.Notify(NETMSG_QUEUENOTEMPTY, 0, 0);
        else
            io_.Notify(NETMSG_SRV_QUEUENOTEMPTY, p.playerId, 0);
    }
    PacketRecord r;
    // Ids are consecutive for each peer and given in queue order, since the receiver delivers only
    // the id that follows the last one delivered.
    r.packetId = p.nextPacketId++;
    StoreU32(datagram.data() + 12, r.packetId);
    r.data = std::move(datagram);
    r.firstSend = r.lastSend = now;
    auto it = p.outgoing.insert(p.outgoing.end(), std::move(r));
    if (p.nextToSend == p.outgoing.end()) p.nextToSend = it;
    FlushGuaranteed(p, now);
}

void LinkNet::FlushGuaranteed(LinkPeer& p, u32 now) {
    while (p.nextToSend != p.outgoing.end()) {
        PacketRecord& r = *p.nextToSend;
        u32 size = u32(r.data.size());
        // With nothing in flight a packet goes out even if it is larger than the window, or it
        // would block the queue forever. With a window of 1000 and 800 in flight, a packet of 300
        // waits for an acknowledgement.
        if (p.bytesInFlight + size > p.sendWindow && p.bytesInFlight > 0) break;
        r.inFlight = true;
        r.flightPos = inFlight_.insert(inFlight_.end(), FlightRef{&p, p.nextToSend});
        p.bytesInFlight += size;
        // The drop limit counts from the real first send, so time spent waiting for the window
        // does not bring the peer closer to being dropped.
        r.firstSend = r.lastSend = now;
        r.resendCount = 0;
        StoreU32(r.data.data() + 16, now);
        StoreU16(r.data.data() + 20, 0);
        // A failed send is only logged: the record stays in flight and ResendAndDrop tries it
        // again.
        if (!SendTo(p.address, p.port, r.data)) NetLog(3, "Ha fallado SendUDPPacket() en packet garantizado!");
        ++p.nextToSend;
    }
}

void LinkNet::ResendAndDrop(u32 now) {
    // Peers are collected first and removed after the loop, because removing one erases entries of
    // the list being walked.
    std::vector<LinkPeer*> dropped;
    for (FlightRef& f : inFlight_) {
        LinkPeer& p = *f.peer;
        if (p.dropping) continue;
        PacketRecord& r = *f.record;
        // The wait grows with each resend: a timeout of 27 after two resends gives 81, unless the
        // maximum is lower.
        u32 interval = std::min<u32>(p.packetTimeout * (u32(r.resendCount) + 1), kMaxResendInterval);
        if (r.lastSend + interval >= now) continue;
        if (r.firstSend + p.dropLimit < now) {
            NetLog(2, "Dropped connection with player <%s> for packet timeout!", p.nick.c_str());
            p.dropping = true;
            dropped.push_back(&p);
            continue;
        }
        NetLog(3, "Reenviando packet <%d> por timeout (%d %d %d)", int(r.packetId), int(r.lastSend),
               int(p.packetTimeout), int(now));
        r.lastSend = now;
        ++r.resendCount;
        // The fresh time and count go into the stored datagram, so that an echo of this time
        // measures this send and not the first one.
        StoreU32(r.data.data() + 16, now);
        StoreU16(r.data.data() + 20, r.resendCount);
        SendTo(p.address, p.port, r.data);
    }
    for (LinkPeer* p : dropped) {
        u32 id = p->playerId;
        if (client_) {
            RemoveAllPeers();
            Close(kEventLost);
            return;
        }
        DropPeer(id, true);
    }
}

void LinkNet::HandleAck(LinkPeer& p, const Layer1Header& h, u32 arrival, u32 now) {
    auto it = std::find_if(p.outgoing.begin(), p.outgoing.end(),
                           [&](const PacketRecord& r) { return r.packetId == h.packetId; });
    // A second acknowledgement of the same packet finds no record and stops here, so it neither
    // changes the latency nor notifies anyone.
    if (it == p.outgoing.end()) return;
    if (p.unverified) {
        p.unverified = false;
        if (client_) {
            NetLog(2, "Verified connection with server!!");
            Bytes extra;
            AppendU32(extra, ownId_);
            Report(kEventJoined, extra);
        } else {
            NetLog(2, "Verified connection with <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(p.address, p.port));
            Bytes extra;
            AppendU32(extra, p.playerId);
            AppendU32(extra, p.address);
            AppendU16(extra, p.port);
            extra.insert(extra.end(), p.nick.begin(), p.nick.end());
            extra.push_back(0);
            Report(kEventPlayerJoined, extra);
        }
    }
    UpdateLatency(p, LatencySample(arrival, h.time));
    if (p.playerId != kServerId) {
        NetLog(4, "Calculated latency is %dms (smoothed %dms)", int(p.latency * 10), int(p.smoothedLatency * 10));
        NetLog(4, "Calculated packet timeout is %dms", int(p.packetTimeout * 10));
        NetLog(3, "Packet <%d> entregado correctamente.", int(h.packetId));
    }
    // The pointer to the next unsent packet must move on before the record it points at is erased.
    if (p.nextToSend == it) ++p.nextToSend;
    bool wasInFlight = it->inFlight;
    // Only records in flight were counted against the window; subtracting others would make the
    // byte count wrap.
    if (wasInFlight) {
        p.bytesInFlight -= u32(it->data.size());
        inFlight_.erase(it->flightPos);
    }
    p.outgoing.erase(it);
    if (wasInFlight) FlushGuaranteed(p, now);
    if (p.outgoing.empty()) {
        if (client_)
            io_.Notify(NETMSG_ALLACKED, 0, 0);
        else
            io_.Notify(NETMSG_SRV_ALLACKED, p.playerId, 0);
    }
}

void LinkNet::HandleGuaranteed(LinkPeer& p, const Layer1Header& h, const u8* data, std::size_t size, u32 address,
                               u16 port) {
    if (size < kUserHeaderSize) {
        NetLog(2, "Illegal sized USER packet received from <%d.%d.%d.%d:%d>!!", ZRN2_ADDR(address, port));
        return;
    }
    u32 n = h.packetId;
    // Too far ahead of the stream: not acknowledged, so a sound sender resends it
    // once the gap has closed.
    bool ahead = n > p.lastDelivered && !p.received.count(n);
    if (ahead && (n - p.lastDelivered > kReceiveAheadIds || p.receivedBytes + size > kReceiveAheadBytes)) return;
    // Duplicates are acknowledged too: the earlier acknowledgement may have been lost, and without
    // a new one the sender would resend until it drops the link.
    SendTo(p.address, p.port, MakeAck(ownId_, p.playerId, h));
    if (n <= p.lastDelivered || !ahead) return;
    PacketRecord r;
    r.sender = LoadU32(data + 22);
    r.destination = LoadU32(data + 26);
    r.flags = h.flags;
    r.fragmentCount = h.fragmentCount;
    r.fragmentIndex = h.fragmentIndex;
    r.data.assign(data + kUserHeaderSize, data + size);
    // Counts the payload without its header, the same amount that is taken off again when the
    // record leaves the list.
    p.receivedBytes += r.data.size();
    p.received.emplace(n, std::move(r));
    // Packets may arrive in any order: if 10 was the last delivered, 12 is kept and acknowledged,
    // and the arrival of 11 then releases both.
    DeliverInOrder(p);
    if (!p.received.empty()) NetLog(3, "Packets en pila pendientes de packet perdido.");
}

void LinkNet::DeliverRecord(LinkPeer& p, const PacketRecord& r) {
    if (r.flags & kFlagMulti) {
        NetLog(4, "Delivering multipacket");
        // The whole chain is parsed before anything is delivered, so a damaged multipacket is
        // dropped as a unit. Its id is already counted as delivered and the stream goes on.
        auto entries = ParseMultiChain(r.data.data(), r.data.size());
        if (!entries) {
            NetLog(2, "INCONSISTENT SLOT RECEIVED!!!");
            return;
        }
        for (const MultiEntry& e : *entries) DeliverUp(p, e.sender, e.destination, e.data, e.size);
    } else {
        DeliverUp(p, r.sender, r.destination, r.data.data(), r.data.size());
    }
}

void LinkNet::DeliverInOrder(LinkPeer& p) {
    // Takes a record out of the list, keeping the byte count in step.
    auto take = [&](u32 id) {
        auto it = p.received.find(id);
        PacketRecord r = std::move(it->second);
        p.receivedBytes -= r.data.size();
        p.received.erase(it);
        return r;
    };
    while (!p.received.empty() && p.received.begin()->first == p.lastDelivered + 1) {
        u32 n = p.received.begin()->first;
        PacketRecord& first = p.received.begin()->second;
        u32 c = first.fragmentCount;
        if (c <= 1) {
            PacketRecord r = take(n);
            p.lastDelivered = n;
            DeliverRecord(p, r);
            if (p.playerId != kServerId) NetLog(3, "Delivered packetID <%d>", int(n));
            continue;
        }
        // A fragmented packet: ids n .. n + c - 1 with indexes 0 .. c - 1. A piece
        // that breaks the sequence can never complete the packet: the pieces
        // before it are discarded so the stream goes on.
        u32 have = 0;
        bool broken = false;
        for (; have < c; ++have) {
            auto it = p.received.find(n + have);
            if (it == p.received.end()) break;
            if (it->second.fragmentCount != c || it->second.fragmentIndex != have) {
                broken = true;
                break;
            }
        }
        if (broken) {
            // At least the first record must go, or the loop would meet it again forever. If ids 5
            // and 6 claim three pieces but 6 has index 2, then 5 is discarded; 6 now leads with an
            // index other than 0 and is discarded in turn.
            u32 discard = std::max<u32>(have, 1);
            NetLog(2, "INCONSISTENT SLOT RECEIVED!!!");
            for (u32 i = 0; i < discard; ++i) take(n + i);
            p.lastDelivered = n + discard - 1;
            continue;
        }
        // A piece is still missing, so nothing is taken out; the next guaranteed packet that
        // arrives starts the check again.
        if (have < c) break;
        Bytes whole;
        for (u32 i = 0; i < c; ++i) {
            const Bytes& d = p.received.find(n + i)->second.data;
            whole.insert(whole.end(), d.begin(), d.end());
        }
        NetLog(3, "Rebuilding fragmented packet size %d", int(whole.size()));
        // Copied now because the reference to the first piece dies when the pieces are taken out
        // on the next line.
        u32 sender = first.sender, destination = first.destination;
        for (u32 i = 0; i < c; ++i) take(n + i);
        p.lastDelivered = n + c - 1;
        DeliverUp(p, sender, destination, whole.data(), whole.size());
    }
}

}  // namespace zrn2
