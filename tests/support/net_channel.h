#pragma once
// An in-memory network for layer-1 links under a test clock: datagrams between
// LinkNet endpoints travel with a delay and may be dropped, duplicated or
// reordered by a seeded generator, so every run of a test is the same.

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ZRN2Library/Layer1.h"

namespace nettest {

using zrn2::Bytes;
using zrn2::u16;
using zrn2::u32;

// What the network does to datagrams; times in hundredths.
struct Faults {
    double drop = 0;       // chance a datagram is lost
    double duplicate = 0;  // chance a datagram arrives twice
    u32 delay = 2;         // base one-way delay
    u32 jitter = 0;        // extra random delay 0..jitter: reorders datagrams
};

struct Delivery {
    u32 source;
    u32 destination;
    Bytes data;
};

class Network;

// One link on the network with everything it reported.
class Endpoint : public zrn2::LinkIo {
public:
    Endpoint(Network& net, u32 address, u16 port, bool client);

    zrn2::LinkNet link;
    u32 address;
    u16 port;
    std::vector<Delivery> packets;        // handed to layer 2 (source != 0)
    std::vector<Bytes> events;            // link events (source 0)
    std::vector<std::pair<u32, u32>> notes;  // {message, player} notifications
    struct Sent {
        u32 time;
        Bytes data;
    };
    std::vector<Sent> sent;               // every datagram this endpoint sent

    // The guaranteed user datagrams sent (acknowledgements and protocol left out).
    std::vector<Sent> SentGuaranteed() const;
    // Event codes in order.
    std::vector<u32> EventCodes() const;
    // Layer 1 send entry: cuts the payload and posts each piece.
    void SendUser(u32 source, u32 destination, bool guaranteed, const Bytes& payload);

    bool SendDatagram(u32 address, u16 port, const zrn2::u8* data, std::size_t size) override;
    void Deliver(u32 source, u32 destination, Bytes data) override;
    void Notify(u32 message, u32 player, u32 data) override;
    u32 Random() override;

private:
    Network& net_;
};

class Network {
public:
    explicit Network(unsigned seed = 1) : rng_(seed) {}

    Faults faults;
    u32 now = 100;

    // Adds an endpoint; a client is aimed at the server endpoint given.
    Endpoint& AddServer(u32 address, u16 port);
    Endpoint& AddClient(u32 address, u16 port, const Endpoint& server, const std::string& nick);

    // Advances time one hundredth at a time: due datagrams arrive, then every
    // link ticks.
    void Run(u32 hundredths);
    // Runs until pred() holds or the time limit passes; true when it held.
    template <class Pred>
    bool RunUntil(Pred pred, u32 limit) {
        for (u32 t = 0; t < limit; ++t) {
            if (pred()) return true;
            Run(1);
        }
        return pred();
    }
    // Drops every datagram on the wire.
    void ClearWire() { wire_.clear(); }
    std::size_t OnWire() const { return wire_.size(); }
    // Puts a datagram on the wire as if sent from an address and port.
    void Inject(u32 fromAddress, u16 fromPort, u32 toAddress, u16 toPort, Bytes data);

    u32 NextRandom() { return static_cast<u32>(rng_()); }

private:
    friend class Endpoint;
    void Carry(u32 fromAddress, u16 fromPort, u32 toAddress, u16 toPort, const Bytes& data);
    double Chance() { return std::uniform_real_distribution<double>(0, 1)(rng_); }

    struct InFlight {
        u32 fromAddress;
        u16 fromPort;
        u32 toAddress;
        u16 toPort;
        Bytes data;
    };
    std::mt19937 rng_;
    std::vector<std::unique_ptr<Endpoint>> endpoints_;
    std::multimap<std::pair<u32, std::uint64_t>, InFlight> wire_;
    std::uint64_t seq_ = 0;
};

}  // namespace nettest
