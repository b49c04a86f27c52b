// Layer-1 links and reliable delivery over the in-memory network, with time
// in hundredths driven by the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "ZRN2Library/Layer1.h"
#include "net_channel.h"

using namespace zrn2;
using nettest::Delivery;
using nettest::Endpoint;
using nettest::Network;

namespace {

// Addresses here are in host byte order, the form in which link.Receive and the join event's
// address field are compared below.
constexpr u32 kServerAddr = 0x7F000001;
constexpr u16 kServerPort = 25001;
constexpr u32 kClientAddr = 0x7F000002;

// One network with a server and a client on it, not yet joined. The declaration order matters:
// both references come out of net, and the client is built with the server, so net must be
// initialised first and client last.
struct Pair {
    Network net;
    Endpoint& server;
    Endpoint& client;
    explicit Pair(unsigned seed = 1, u16 clientPort = 40000)
        : net(seed),
          server(net.AddServer(kServerAddr, kServerPort)),
          client(net.AddClient(kClientAddr, clientPort, server, "nick")) {}

    // Runs the join until each end has reported something, for at most limit hundredths. It is
    // true only when each end's single event is the successful one, so a refusal or an extra event
    // counts as failure. The join events stay in the lists, which is why later tests wait for
    // events.size() == 2 and look at events[1].
    bool Join(u32 limit = 2000) {
        client.link.StartJoin(net.now);
        return net.RunUntil([&] { return !client.events.empty() && !server.events.empty(); }, limit) &&
               client.EventCodes() == std::vector<u32>{kEventJoined} &&
               server.EventCodes() == std::vector<u32>{kEventPlayerJoined};
    }
    // Meaningful once Join has succeeded, since the server hands out the id.
    u32 ClientId() const { return client.link.OwnId(); }
};

// Makes contents that differ by index, so that a lost, swapped or repeated packet shows up in a
// comparison. Below four bytes the index does not fit and the pattern alone tells packets apart:
// Payload(1, 2) is {31, 38} and Payload(2, 2) is {62, 69}. As 31 is odd, the first byte repeats
// only after 256 indexes.
Bytes Payload(u32 index, std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = u8(index * 31 + i * 7);
    if (size >= 4) StoreU32(b.data(), index);
    return b;
}

// Drops source and destination, so that a whole sequence of deliveries compares with the payloads
// sent in one equality.
std::vector<Bytes> Payloads(const std::vector<Delivery>& packets) {
    std::vector<Bytes> out;
    for (const auto& d : packets) out.push_back(d.data);
    return out;
}

// A guaranteed user datagram as a peer would send it, scrambled with its value.
Bytes Craft(const LinkPeer& from, u32 source, u32 destination, u32 packetId, u8 count, u8 index, u16 flags,
            const Bytes& body) {
    // Time and resend count keep their defaults. The same source and destination go into the
    // header and into the datagram's inside, so the two agree.
    Layer1Header h;
    h.source = source;
    h.destination = destination;
    h.flags = flags;
    h.fragmentCount = count;
    h.fragmentIndex = index;
    h.packetId = packetId;
    Bytes d = MakeUserDatagram(h, source, destination, body.data(), body.size());
    // The header stays readable and just what follows it is scrambled. The value has to come from
    // the receiving link's own record of the sender, as in p.client.link.FindPeer(1), or the
    // receiver would unscramble to garbage.
    Scramble(d.data() + kHeaderSize, d.size() - kHeaderSize, from.connectionValue);
    return d;
}

}  // namespace

// The server itself is player 1, so the first client to join gets id 2.
TEST(Link, JoinReportsBothEndsWithTheNewId) {
    Pair p;
    ASSERT_TRUE(p.Join());
    EXPECT_EQ(p.ClientId(), 2u);
    EXPECT_EQ(LoadU32(p.client.events[0].data() + 4), 2u);
    const Bytes& e = p.server.events[0];
    // The event holds the code (4 bytes), the new id (4), the address (4), the port (2) and the
    // name with its terminating zero (5 for "nick"), 19 bytes in all. The offsets 4, 8, 12 and 14
    // below follow from this.
    ASSERT_EQ(e.size(), 4u + 4 + 4 + 2 + 5);
    EXPECT_EQ(LoadU32(e.data() + 4), 2u);
    EXPECT_EQ(LoadU32(e.data() + 8), kClientAddr);
    EXPECT_EQ(LoadU16(e.data() + 12), 40000);
    EXPECT_STREQ(reinterpret_cast<const char*>(e.data() + 14), "nick");
    // The verification packets are empty and never reach layer 2.
    EXPECT_TRUE(p.client.packets.empty());
    EXPECT_TRUE(p.server.packets.empty());
}

TEST(Link, JoinGivesUpAfterThirtyOneRequests) {
    Network net;
    Endpoint& ghost = net.AddServer(kServerAddr, kServerPort);  // a server that never answers
    // Moving the endpoint off its address leaves nobody at kServerAddr. The client is then pointed
    // back at that address, so its requests go out and stay unanswered.
    ghost.address = 0;
    Endpoint& client = net.AddClient(kClientAddr, 40000, ghost, "nick");
    client.link.SetServer(kServerAddr, kServerPort);
    u32 start = net.now;
    client.link.StartJoin(net.now);
    ASSERT_TRUE(net.RunUntil([&] { return !client.events.empty(); }, 5000));
    EXPECT_EQ(client.EventCodes(), std::vector<u32>{kEventFailed});
    ASSERT_EQ(client.sent.size(), 31u);
    for (std::size_t i = 0; i < client.sent.size(); ++i) {
        Layer1Header h = ReadHeader(client.sent[i].data.data());
        EXPECT_EQ(LoadU16(client.sent[i].data.data() + 22), ZRN2PROTOCOL_JOINREQUEST);
        // The first request counts as resend 0, so the 31 requests carry 0 to 30.
        EXPECT_EQ(h.resendCount, i);
        // Each repeat comes more than half a second after the one before.
        EXPECT_EQ(client.sent[i].time, start + i * 51);
    }
    // The last request gets its full wait too: it leaves at start + 30 * 51 = 1530, and the
    // failure comes 51 later, at 1581.
    EXPECT_EQ(net.now, start + 31 * 51);
    EXPECT_EQ(client.link.State(), kLinkClosed);
}

TEST(Link, FullServerRefusesTheJoin) {
    Pair p;
    // Set before the first join, so that the one place is taken by the first client.
    p.server.link.SetMaxPeers(1);
    ASSERT_TRUE(p.Join());
    Endpoint& second = p.net.AddClient(kClientAddr, 40001, p.server, "late");
    second.link.StartJoin(p.net.now);
    // The limit of 500 is well under the 1581 hundredths that an unanswered join takes to give up,
    // so a failure within it comes from the server's refusal and not from silence.
    ASSERT_TRUE(p.net.RunUntil([&] { return !second.events.empty(); }, 500));
    EXPECT_EQ(second.EventCodes(), std::vector<u32>{kEventFailed});
    EXPECT_EQ(p.server.link.PeerCount(), 1u);
}

// Guaranteed packets of every size class, both ways, arrive exactly once and
// in order whatever the network does to the datagrams.
TEST(Link, GuaranteedDeliveryIsExactlyOnceAndInOrder) {
    struct Case {
        const char* name;
        double drop, duplicate;
        u32 jitter;
        unsigned seed;
    };
    const Case cases[] = {
        {"clean", 0, 0, 0, 1},
        {"drops", 0.3, 0, 0, 2},
        {"duplicates", 0, 0.5, 0, 3},
        {"reorders", 0, 0, 40, 4},
        {"everything", 0.25, 0.25, 30, 5},
        {"everything again", 0.25, 0.25, 30, 6},
    };
    // 470 and 471 lie on either side of the packing limit: with 30 bytes of overhead they make 500
    // and 501. The sizes 1000 and 3000 are cut into fragments, and the small ones can share a
    // multipacket, so each path is mixed into one stream.
    const std::size_t sizes[] = {1, 10, 470, 471, 1000, 3000, 40, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p(c.seed);
        p.net.faults = {c.drop, c.duplicate, 2, c.jitter};
        ASSERT_TRUE(p.Join(20000));
        std::vector<Bytes> up, down;
        for (u32 i = 0; i < 40; ++i) {
            up.push_back(Payload(i, sizes[i % 8]));
            // The way down uses indexes from 1000 and sizes shifted by three, so the two
            // directions never carry equal packets and differ in size at the same moment: at i = 0
            // the client sends 1 byte and the server 471.
            down.push_back(Payload(i + 1000, sizes[(i + 3) % 8]));
            p.client.SendUser(p.ClientId(), 1, true, up.back());
            p.server.SendUser(1, p.ClientId(), true, down.back());
            // A short pause between sends lets some small packets gather in a multipacket while
            // acknowledgements and resends of earlier ones are already under way.
            p.net.Run(3);
        }
        // Waiting for at least the expected number, not exactly that many, lets a surplus delivery
        // end the wait and be caught by the comparisons below.
        ASSERT_TRUE(p.net.RunUntil(
            [&] { return p.server.packets.size() >= up.size() && p.client.packets.size() >= down.size(); }, 60000));
        p.net.Run(3000);  // late duplicates and resends must not deliver again
        EXPECT_EQ(Payloads(p.server.packets), up);
        EXPECT_EQ(Payloads(p.client.packets), down);
        EXPECT_EQ(p.server.packets[0].source, p.ClientId());
        EXPECT_EQ(p.server.packets[0].destination, 1u);
        EXPECT_EQ(p.client.link.State(), kLinkConnected);
        // Each guaranteed packet of the client has been acknowledged, so no resend is left
        // pending.
        EXPECT_EQ(p.client.link.InFlightCount(), 0u);
    }
}

// More than the receive bound in all, in order: the bound counts only what is
// held, so the transfer never stalls.
TEST(Link, LongTransferPassesTheReceiveBound) {
    Pair p;
    ASSERT_TRUE(p.Join());
    const std::size_t count = 1500;
    // All 1500 packets are queued at the same instant, 1,350,000 bytes in total, so the send
    // window and not the test sets the pace.
    for (u32 i = 0; i < count; ++i) p.client.SendUser(p.ClientId(), 1, true, Payload(i, 900));
    ASSERT_TRUE(p.net.RunUntil([&] { return p.server.packets.size() == count; }, 200000));
    const LinkPeer& from = *p.server.link.FindPeer(p.ClientId());
    // Guards the test itself: if the bound were raised above the total, the transfer would no
    // longer prove anything about it.
    EXPECT_GT(count * 900, kReceiveAheadBytes);
    // The count of held bytes has to fall back to zero as packets are delivered. Any remainder
    // would add up over a long session until the bound blocked the stream.
    EXPECT_EQ(from.receivedBytes, 0u);
    EXPECT_TRUE(from.received.empty());
}

TEST(Link, UnguaranteedPacketsArriveAsSentWhenTheNetworkIsClean) {
    Pair p;
    ASSERT_TRUE(p.Join());
    p.client.SendUser(p.ClientId(), 0, false, Payload(1, 100));
    p.client.SendUser(p.ClientId(), 0, false, Payload(2, 600));  // two pieces, each its own packet
    p.net.Run(10);
    ASSERT_EQ(p.server.packets.size(), 3u);
    EXPECT_EQ(p.server.packets[0].data, Payload(1, 100));
    EXPECT_EQ(p.server.packets[0].destination, 0u);
    // Unguaranteed pieces are not put together again, so 600 bytes reach layer 2 as two
    // deliveries. Just their total is checked, not where the cut falls.
    EXPECT_EQ(p.server.packets[1].data.size() + p.server.packets[2].data.size(), 600u);
}

TEST(Link, LatencyFoldsIntoTheTimeout) {
    struct Case {
        u32 arrival, echoed, sample;
    };
    // The sample is arrival minus echoed time, held between 2 and 12000. An echo later than the
    // arrival, as in {5, 10}, gives the lower limit instead of a huge number from unsigned
    // wraparound.
    const Case samples[] = {{100, 100, 2}, {100, 99, 2}, {100, 98, 2}, {100, 90, 10}, {5, 10, 2}, {50000, 0, 12000}};
    for (const Case& c : samples) EXPECT_EQ(LatencySample(c.arrival, c.echoed), c.sample) << c.arrival;

    struct Step {
        u32 sample, smoothed, timeout;
    };
    // The first sample is taken whole; after that nine tenths of the old value and one tenth of
    // the sample are kept, rounded down: (9 * 50 + 2) / 10 = 45, then (9 * 45 + 100) / 10 = 50.
    // The timeout is 1.2 times the result, also rounded down: 97 gives 116.
    const Step steps[] = {{50, 50, 60}, {2, 45, 54}, {100, 50, 60}, {300, 75, 90}, {300, 97, 116}};
    // One peer goes through all the steps, as each expected value builds on the one before.
    LinkPeer peer;
    for (const Step& s : steps) {
        UpdateLatency(peer, s.sample);
        EXPECT_EQ(peer.smoothedLatency, s.smoothed) << s.sample;
        EXPECT_EQ(peer.packetTimeout, s.timeout) << s.sample;
    }
}

// With the wire cut, a packet is resent after timeout x (resends + 1), capped
// at 2 s, and the peer is dropped once the packet is 120 s old.
TEST(Link, ResendScheduleAndDropAfterTwoMinutes) {
    Pair p;
    ASSERT_TRUE(p.Join());
    p.net.faults.drop = 1;
    u32 timeout = p.client.link.FindPeer(1)->packetTimeout;
    p.client.sent.clear();
    u32 t0 = p.net.now;
    p.client.SendUser(p.ClientId(), 1, true, Payload(7, 480));  // 510 bytes: sent alone, at once
    // The packet may live 12000 hundredths, so 13000 leaves room for the drop without hiding one
    // that comes much too late.
    ASSERT_TRUE(p.net.RunUntil([&] { return p.client.events.size() == 2; }, 13000));
    EXPECT_EQ(p.client.EventCodes(), (std::vector<u32>{kEventJoined, kEventLost}));
    EXPECT_EQ(p.client.link.State(), kLinkClosed);

    auto sends = p.client.SentGuaranteed();
    ASSERT_GT(sends.size(), 6u);
    u32 last = t0;
    for (std::size_t k = 0; k < sends.size(); ++k) {
        Layer1Header h = ReadHeader(sends[k].data.data());
        EXPECT_EQ(h.resendCount, k);
        // Each copy carries the time of its own sending, not that of the first, so an echo of it
        // measures that one trip.
        EXPECT_EQ(h.time, sends[k].time);
        // A resend waits until the interval has been exceeded, hence the + 1. With a timeout of 60
        // the gaps would be 61, 121, 181 and then 201 from there on, because 60 * 4 = 240 is over
        // the cap of 200.
        u32 interval = k == 0 ? 0 : std::min<u32>(timeout * k, 200) + 1;
        EXPECT_EQ(sends[k].time, last + interval) << "send " << k;
        last = sends[k].time;
    }
    EXPECT_LE(last, t0 + 12000);
    EXPECT_GT(p.net.now, t0 + 12000);
    // The drop comes no later than the moment the next resend would have been due, at most 201
    // after the last one, with one hundredth to spare.
    EXPECT_LE(p.net.now, last + 201 + 1);
}

TEST(Link, ServerDropsASilentClient) {
    Pair p;
    ASSERT_TRUE(p.Join());
    p.net.faults.drop = 1;
    // The server needs something unacknowledged to notice the silence: this packet is what grows
    // too old.
    p.server.SendUser(1, p.ClientId(), true, Payload(1, 480));
    ASSERT_TRUE(p.net.RunUntil([&] { return p.server.events.size() == 2; }, 13000));
    const Bytes& e = p.server.events[1];
    EXPECT_EQ(LoadU32(e.data()), kEventPlayerLeft);
    EXPECT_EQ(LoadU32(e.data() + 4), p.ClientId());
    EXPECT_EQ(LoadU32(e.data() + 8), 1u);  // dropped
    EXPECT_EQ(p.server.link.PeerCount(), 0u);
}

// Sizes of the guaranteed datagrams that a burst of payloads becomes.
TEST(Link, MultipacketPackingAtItsLimits) {
    // The sizes follow from two sums. A packet sent alone takes its payload plus 30: 471 gives
    // 501. A multipacket takes 34 plus, for each entry, its payload and 12: {10, 10} gives 34 + 22
    // + 22 = 78, and {200, 200, 10} gives 480. In {470, 10} the first makes 516 and is already
    // full, so the second goes separately as 56.
    struct Case {
        const char* name;
        std::vector<std::size_t> payloads;
        std::vector<std::size_t> datagrams;
    };
    const Case cases[] = {
        {"500 bytes start a multipacket", {470}, {516}},
        {"501 bytes go alone", {471}, {501}},
        {"two small ones share one", {10, 10}, {78}},
        {"a full one goes when the next does not fit", {470, 10}, {516, 56}},
        {"packed up to 512", {200, 200, 10}, {480}},
        {"a big one sends the waiting one first", {10, 471}, {56, 501}},
        {"fragments are never packed", {1000}, {364, 364, 362}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        ASSERT_TRUE(p.Join());
        p.client.sent.clear();
        for (std::size_t i = 0; i < c.payloads.size(); ++i)
            p.client.SendUser(p.ClientId(), 1, true, Payload(u32(i), c.payloads[i]));
        // Longer than the quarter second that a part-filled multipacket waits for company, so the
        // last one is out and delivered too.
        p.net.Run(100);
        auto sends = p.client.SentGuaranteed();
        std::vector<std::size_t> sizes;
        for (const auto& s : sends) sizes.push_back(s.data.size());
        EXPECT_EQ(sizes, c.datagrams);
        // However the payloads were packed or cut, layer 2 gets one packet for each.
        ASSERT_EQ(p.server.packets.size(), c.payloads.size() == 1 && c.payloads[0] == 1000 ? 1u : c.payloads.size());
    }
}

TEST(Link, MultipacketWaitsAQuarterSecond) {
    Pair p;
    ASSERT_TRUE(p.Join());
    p.client.sent.clear();
    u32 t0 = p.net.now;
    p.client.SendUser(p.ClientId(), 1, true, Payload(1, 10));
    p.net.Run(100);
    auto sends = p.client.SentGuaranteed();
    ASSERT_EQ(sends.size(), 1u);
    // The wait has to exceed 25 hundredths, so the packet leaves at 26. It keeps the multipacket
    // form even though it is the only entry.
    EXPECT_EQ(sends[0].time, t0 + 26);
    EXPECT_EQ(ReadHeader(sends[0].data.data()).flags, kFlagGuaranteed | kFlagMulti);
}

// The three fragments of one packet, in every order of arrival, deliver it once
// and only when the last one is there.
TEST(Link, FragmentsInAnyOrderDeliverOnePacket) {
    // Must start sorted: next_permutation stops at the last order, so any other start would skip
    // some of the six.
    std::vector<int> order = {0, 1, 2};
    do {
        Pair p;
        ASSERT_TRUE(p.Join());
        p.server.link.FindPeer(p.ClientId())->sendWindow = 100000;  // all three on the wire at once
        // The sender still records what it sends while the network loses it, so the pieces can be
        // taken from the record and handed to the client in the order under test.
        p.net.faults.drop = 1;
        p.server.sent.clear();
        Bytes payload = Payload(9, 1200);
        p.server.SendUser(1, p.ClientId(), true, payload);
        auto pieces = p.server.SentGuaranteed();
        ASSERT_EQ(pieces.size(), 3u);
        p.net.faults.drop = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            // Checked before each piece, the third included, so a delivery from an incomplete set
            // is caught.
            EXPECT_TRUE(p.client.packets.empty());
            Bytes d = pieces[order[i]].data;
            p.client.link.Receive(kServerAddr, kServerPort, d.data(), d.size(), p.net.now, p.net.now);
        }
        ASSERT_EQ(p.client.packets.size(), 1u);
        EXPECT_EQ(p.client.packets[0].data, payload);
    } while (std::next_permutation(order.begin(), order.end()));
}

// What a hostile server can put in the guaranteed stream: the stream goes on
// after it, and nothing is delivered from it.
TEST(Link, BrokenPiecesDoNotStallTheStream) {
    Bytes after = {'o', 'k'};
    Bytes badChain(12, 0);
    StoreU32(badChain.data(), 3);  // an entry shorter than its sender and destination
    Bytes pastEnd(16, 0);
    StoreU32(pastEnd.data(), 100);
    Bytes noClose(12, 0);
    // The length of 8 covers sender and destination with no data. With its own 4 bytes the entry
    // fills all 12, and the chain ends where another length should be read.
    StoreU32(noClose.data(), 8);  // one empty entry, then nothing where the closing 0 belongs
    struct Case {
        const char* name;
        u8 count, index;
        u16 flags;
        Bytes body;
    };
    const Case cases[] = {
        {"a first fragment whose next piece is a plain packet", 3, 0, kFlagGuaranteed, Bytes(100, 1)},
        {"a fragment that is not the first", 2, 1, kFlagGuaranteed, Bytes(100, 1)},
        {"a multipacket entry shorter than 8", 1, 0, kFlagGuaranteed | kFlagMulti, badChain},
        {"a multipacket entry past the end", 1, 0, kFlagGuaranteed | kFlagMulti, pastEnd},
        {"a multipacket without its closing 0", 1, 0, kFlagGuaranteed | kFlagMulti, noClose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        ASSERT_TRUE(p.Join());
        const LinkPeer& server = *p.client.link.FindPeer(1);
        // The broken datagram takes the very next id due, so it is handled at once instead of
        // waiting behind a gap. The good one follows under n + 1 and can be delivered only if the
        // link has moved past n.
        u32 n = server.lastDelivered + 1;
        Bytes bad = Craft(server, 1, p.ClientId(), n, c.count, c.index, c.flags, c.body);
        Bytes good = Craft(server, 1, p.ClientId(), n + 1, 1, 0, kFlagGuaranteed, after);
        p.client.link.Receive(kServerAddr, kServerPort, bad.data(), bad.size(), p.net.now, p.net.now);
        p.client.link.Receive(kServerAddr, kServerPort, good.data(), good.size(), p.net.now, p.net.now);
        ASSERT_EQ(p.client.packets.size(), 1u);
        EXPECT_EQ(p.client.packets[0].data, after);
        // No part of the broken packet may stay behind, or it would go on using up the receive
        // bound.
        EXPECT_TRUE(server.received.empty());
    }
}

TEST(Link, PacketsFarAheadAreNeitherKeptNorAcknowledged) {
    Pair p;
    ASSERT_TRUE(p.Join());
    const LinkPeer& server = *p.client.link.FindPeer(1);
    p.client.sent.clear();
    // The first id beyond the limit; far - 1 below is the last one still accepted. Withholding the
    // acknowledgement matters: an acknowledged packet would not be sent again, and one that was
    // not kept would be lost for good.
    u32 far = server.lastDelivered + kReceiveAheadIds + 1;
    Bytes d = Craft(server, 1, p.ClientId(), far, 1, 0, kFlagGuaranteed, Bytes(10, 1));
    p.client.link.Receive(kServerAddr, kServerPort, d.data(), d.size(), p.net.now, p.net.now);
    EXPECT_TRUE(server.received.empty());
    EXPECT_TRUE(p.client.sent.empty());
    Bytes near = Craft(server, 1, p.ClientId(), far - 1, 1, 0, kFlagGuaranteed, Bytes(10, 1));
    p.client.link.Receive(kServerAddr, kServerPort, near.data(), near.size(), p.net.now, p.net.now);
    // Held but not delivered, since the ids before it are still due. The acknowledgement is sent
    // on keeping a packet, not on delivering it.
    EXPECT_EQ(server.received.size(), 1u);
    EXPECT_EQ(p.client.sent.size(), 1u);  // its acknowledgement
}

TEST(Link, RepeatedJoinRequestGetsTheSameId) {
    Network net;
    Endpoint& server = net.AddServer(kServerAddr, kServerPort);
    struct Case {
        u16 port;
        u32 guid;
        u32 id;
    };
    // A client is known by address, port and guid together. A repeat of all three gets its old id,
    // even after others have joined, while another guid or another port makes a new player: five
    // requests, three peers.
    const Case joins[] = {{5000, 77, 2}, {5000, 77, 2}, {5000, 78, 3}, {5001, 77, 4}, {5000, 77, 2}};
    for (const Case& j : joins) {
        server.sent.clear();
        Bytes req = MakeJoinRequest(j.guid, "x", 0, 0);
        server.link.Receive(kClientAddr, j.port, req.data(), req.size(), net.now, net.now);
        ASSERT_FALSE(server.sent.empty());
        // The acceptance has to be the first answer to each request; its type is at offset 22 and
        // the id it grants at 30.
        const Bytes& ans = server.sent[0].data;
        EXPECT_EQ(LoadU16(ans.data() + 22), ZRN2PROTOCOL_JOINACCEPTED);
        EXPECT_EQ(LoadU32(ans.data() + 30), j.id);
    }
    EXPECT_EQ(server.link.PeerCount(), 3u);
}

// A server takes a player's packets only under the player's own id: one that
// names the server or another player as its sender, whole, in pieces or packed
// with others, is dropped, and the stream goes on behind it.
TEST(Link, ServerTakesPacketsOnlyUnderTheSendersOwnId) {
    Pair p;
    ASSERT_TRUE(p.Join());
    const u32 own = p.ClientId();
    struct Case {
        u32 sender;
        bool guaranteed;
        std::size_t size;  // 2: packed with others; 3000: in pieces
    };
    // Id 7 belongs to nobody here. {7, true, 2} comes right before {own, true, 2}, both small
    // enough to share a multipacket, so a false entry has to be dropped without taking its honest
    // neighbour along.
    const Case cases[] = {{1, true, 40},  {1, false, 40},  {1, true, 2},  {1, true, 3000},
                          {7, true, 40},  {7, false, 40},  {7, true, 2},  {own, true, 2},
                          {own, true, 40}, {own, false, 40}, {own, true, 3000}};
    std::vector<Bytes> expected;
    for (u32 i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Bytes payload = Payload(i, c.size);
        // The datagram's own header names the client, as the server checks;
        // the sender inside is the claim.
        for (Bytes& piece : CutPayload(c.sender, 1, payload.data(), payload.size())) {
            StoreU32(piece.data(), own);
            p.client.link.Send(1, c.guaranteed, std::move(piece), p.net.now);
        }
        if (c.sender == own) expected.push_back(payload);
    }
    // Sent last and guaranteed, so it can arrive only after the server has got past all the
    // guaranteed packets before it, the refused ones included.
    p.client.SendUser(own, 1, true, Payload(99, 40));
    expected.push_back(Payload(99, 40));
    ASSERT_TRUE(p.net.RunUntil([&] { return p.server.packets.size() >= expected.size(); }, 3000));
    // Leaves time for a wrongly accepted packet to turn up as a surplus one.
    p.net.Run(300);
    // Unguaranteed ones overtake: compared in any order.
    std::vector<Bytes> got = Payloads(p.server.packets);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    for (const Delivery& d : p.server.packets) EXPECT_EQ(d.source, own);
    EXPECT_EQ(p.client.link.InFlightCount(), 0u);  // the dropped ones were acknowledged all the same
}

TEST(Link, ServerAnswersRefusedPackets) {
    Pair p;
    ASSERT_TRUE(p.Join());
    u32 id = p.ClientId();
    struct Case {
        const char* name;
        Bytes in;
        u16 answerType;
        u32 answerDestination, at26;
    };
    Layer1Header wrongDest;
    wrongDest.source = id;
    wrongDest.destination = 7;
    Layer1Header unknown;
    unknown.source = 55;
    unknown.destination = 1;
    // A reset goes back to the id the packet came under and repeats at offset 26 the id it was
    // meant for: from 55 to 1 gives 55 and 1. The leave answer repeats the request's guid, 9,
    // there instead, and is addressed to no player.
    const Case cases[] = {
        {"leave for an unknown player", MakeLeaveRequest(9, 99, 0, 0), ZRN2PROTOCOL_LEAVEACCEPTED, kNoPlayer, 9},
        {"user packet to another id", MakeUserDatagram(wrongDest, id, 7, nullptr, 0), ZRN2PROTOCOL_CONNECTIONRESET,
         id, 7},
        {"user packet from an unknown id", MakeUserDatagram(unknown, 55, 1, nullptr, 0),
         ZRN2PROTOCOL_CONNECTIONRESET, 55, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.server.sent.clear();
        Bytes in = c.in;
        p.server.link.Receive(kClientAddr, 40000, in.data(), in.size(), p.net.now, p.net.now);
        ASSERT_EQ(p.server.sent.size(), 1u);
        const Bytes& a = p.server.sent[0].data;
        EXPECT_EQ(LoadU16(a.data() + 22), c.answerType);
        EXPECT_EQ(LoadU32(a.data() + 4), c.answerDestination);
        EXPECT_EQ(LoadU32(a.data() + 26), c.at26);
    }
    // The refused packets came from the joined client's own address and port, yet its place is
    // kept.
    EXPECT_EQ(p.server.link.PeerCount(), 1u);
}

// Datagrams that fail the checks change nothing and deliver nothing.
TEST(Link, MalformedDatagramsAreDropped) {
    Pair p;
    ASSERT_TRUE(p.Join());
    Layer1Header badFlags;
    badFlags.source = 1;
    badFlags.destination = p.ClientId();
    badFlags.flags = 8;
    Layer1Header badIndex = badFlags;
    // Flags go back to 0 so that the fragment index is the one thing wrong with this datagram.
    badIndex.flags = 0;
    badIndex.fragmentIndex = 1;
    // This and the shortened one below carry the client's real guid and id, so if either got
    // through its check it would be taken as the server's answer to a leave, which the state and
    // event checks at the end would show.
    Bytes oldVersion = MakeLeaveAccepted(p.client.link.Guid(), p.ClientId(), 0, 0);
    StoreU16(oldVersion.data() + 24, 3);
    Bytes shortAccept = MakeLeaveAccepted(p.client.link.Guid(), p.ClientId(), 0, 0);
    shortAccept.resize(33);
    Bytes ackTooLong = Craft(*p.client.link.FindPeer(1), 1, p.ClientId(), 1, 1, 0, kFlagAck, Bytes(4, 0));
    const Bytes four(4, 0);
    const Bytes cases[] = {
        Bytes(21, 0),
        MakeUserDatagram(badFlags, 1, p.ClientId(), four.data(), 4),
        MakeUserDatagram(badIndex, 1, p.ClientId(), four.data(), 4),
        oldVersion,
        shortAccept,
        ackTooLong,
        Bytes(kHeaderSize + 3, 0xFF),
    };
    // All go through the same joined link in turn, so damage done by one would still show after
    // the last.
    for (const Bytes& c : cases) {
        Bytes d = c;
        p.client.link.Receive(kServerAddr, kServerPort, d.data(), d.size(), p.net.now, p.net.now);
    }
    EXPECT_EQ(p.client.link.State(), kLinkConnected);
    EXPECT_TRUE(p.client.packets.empty());
    EXPECT_EQ(p.client.EventCodes(), std::vector<u32>{kEventJoined});
}

TEST(Link, LeaveClosesBothEnds) {
    Pair p;
    ASSERT_TRUE(p.Join());
    p.client.link.Leave(p.net.now);
    ASSERT_TRUE(p.net.RunUntil([&] { return p.client.events.size() == 2; }, 500));
    EXPECT_EQ(p.client.EventCodes(), (std::vector<u32>{kEventJoined, kEventClosed}));
    // No time is run after the client closes, so the server must have reported the departure
    // before its answer arrived. The 0 at offset 8 marks a player who left by request, against 1
    // for one dropped.
    ASSERT_EQ(p.server.events.size(), 2u);
    EXPECT_EQ(LoadU32(p.server.events[1].data()), kEventPlayerLeft);
    EXPECT_EQ(LoadU32(p.server.events[1].data() + 8), 0u);
    EXPECT_EQ(p.server.link.PeerCount(), 0u);
}

TEST(Link, UnansweredLeaveEndsAsLost) {
    Pair p;
    ASSERT_TRUE(p.Join());
    p.net.faults.drop = 1;
    p.client.sent.clear();
    p.client.link.Leave(p.net.now);
    ASSERT_TRUE(p.net.RunUntil([&] { return p.client.events.size() == 2; }, 1000));
    EXPECT_EQ(p.client.EventCodes(), (std::vector<u32>{kEventJoined, kEventLost}));
    std::size_t leaves = std::count_if(p.client.sent.begin(), p.client.sent.end(), [](const Endpoint::Sent& s) {
        return LoadU16(s.data.data() + 22) == ZRN2PROTOCOL_LEAVEREQUEST;
    });
    // The first request and ten repeats. The end is reported as lost, not closed, because the
    // server never confirmed it.
    EXPECT_EQ(leaves, 11u);
}

// The server forgot the client (its LEAVEACCEPTED was lost) and refuses a late
// packet: while leaving that ends the link as closed, otherwise as lost.
TEST(Link, ConnectionResetEndsTheLink) {
    for (bool leaving : {false, true}) {
        Pair p;
        ASSERT_TRUE(p.Join());
        if (leaving) {
            // Cutting the wire first keeps the server from answering, so the link is still waiting
            // to leave when the reset is handed to it.
            p.net.faults.drop = 1;
            p.client.link.Leave(p.net.now);
        }
        Bytes reset = MakeConnectionReset(p.ClientId(), 1, 0);
        p.client.link.Receive(kServerAddr, kServerPort, reset.data(), reset.size(), p.net.now, p.net.now);
        EXPECT_EQ(p.client.EventCodes(), (std::vector<u32>{kEventJoined, leaving ? kEventClosed : kEventLost}));
    }
}

// With no id granted yet there is nothing to take leave of, so the link closes inside Leave
// itself, without any time being run, and reports a failed join instead of a closed session.
TEST(Link, LeaveWhileJoiningFails) {
    Pair p;
    p.client.link.StartJoin(p.net.now);
    p.client.link.Leave(p.net.now);
    EXPECT_EQ(p.client.EventCodes(), std::vector<u32>{kEventFailed});
    EXPECT_EQ(p.client.link.State(), kLinkClosed);
}
