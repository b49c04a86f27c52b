// The network library's datagram reader fed by a hostile network: a server
// link with two joined players, one of which (and a stranger) sends it any
// datagrams, raw or as well-formed user datagrams with any header, flags,
// piece numbers and sender; the first player's client link gets any
// datagrams from the server's address. Time runs in between. Nothing may read
// past a datagram, crash or leak, and the server hands up no packet under the
// server's id or the id of the other player, who sends nothing.
//
// Input: records of an op byte and a u8 length, then that many bytes. Op & 7:
// 0 raw to the server from the player, 1 raw from a stranger, 2 raw to the
// player's client from the server's address, 3 a user datagram to the server
// from the player (the bytes: u16 flags, u8 piece count, u8 piece index, u32
// packet id, u32 sender, u32 destination, then the payload), 4 the same to
// the client from the server, 5 time passes (the length in hundredths).

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ZRN2Library/Layer1.h"
#include "net_channel.h"

using namespace zrn2;

namespace {

constexpr u32 kServerAddr = 0x7F000001;
constexpr u16 kServerPort = 25001;
constexpr u32 kPlayerAddr = 0x7F000002;
constexpr u32 kOtherAddr = 0x7F000003;
constexpr u32 kStrangerAddr = 0x7F000009;

u32 Load32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// A user datagram with the fields of the record, scrambled with the peer's value.
Bytes Crafted(const u8* d, std::size_t n, u32 source, u32 value) {
    if (n < 16) return Bytes(d, d + n);
    Layer1Header h;
    h.source = source;
    std::memcpy(&h.flags, d, 2);
    h.fragmentCount = d[2];
    h.fragmentIndex = d[3];
    h.packetId = Load32(d + 4);
    const u32 sender = Load32(d + 8);
    h.destination = Load32(d + 12);
    Bytes b = MakeUserDatagram(h, sender, h.destination, d + 16, n - 16);
    Scramble(b.data() + kHeaderSize, b.size() - kHeaderSize, value);
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nettest::Network net;
    nettest::Endpoint& server = net.AddServer(kServerAddr, kServerPort);
    nettest::Endpoint& player = net.AddClient(kPlayerAddr, 40000, server, "Ana");
    nettest::Endpoint& other = net.AddClient(kOtherAddr, 40001, server, "Bea");
    player.link.StartJoin(net.now);
    other.link.StartJoin(net.now);
    if (!net.RunUntil([&] { return player.link.State() == kLinkConnected && other.link.State() == kLinkConnected; },
                      500))
        std::abort();
    const u32 playerId = player.link.OwnId();
    const u32 otherId = other.link.OwnId();
    const LinkPeer* atServer = server.link.FindPeer(playerId);
    const LinkPeer* atPlayer = player.link.FindPeer(kServerId);
    if (!atServer || !atPlayer) std::abort();
    const u32 toServer = atServer->connectionValue, toPlayer = atPlayer->connectionValue;
    const u16 playerPort = 40000;

    std::size_t at = 0;
    while (at + 2 <= size) {
        const u8 op = data[at] & 7;
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        const u8* body = data + at + 2;
        at += 2 + n;
        switch (op) {
        case 0: net.Inject(kPlayerAddr, playerPort, kServerAddr, kServerPort, Bytes(body, body + n)); break;
        case 1: net.Inject(kStrangerAddr, 40000, kServerAddr, kServerPort, Bytes(body, body + n)); break;
        case 2: net.Inject(kServerAddr, kServerPort, kPlayerAddr, playerPort, Bytes(body, body + n)); break;
        case 3:
            net.Inject(kPlayerAddr, playerPort, kServerAddr, kServerPort, Crafted(body, n, playerId, toServer));
            break;
        case 4:
            net.Inject(kServerAddr, kServerPort, kPlayerAddr, playerPort, Crafted(body, n, kServerId, toPlayer));
            break;
        case 5: net.Run(n); break;
        default: break;
        }
        net.Run(1);
    }
    net.Run(50);
    // Bea sent nothing of her own, and the server's id is no player's.
    for (const nettest::Delivery& d : server.packets)
        if (d.source == otherId || d.source == kServerId) std::abort();
    return 0;
}
