#include "net_channel.h"

namespace nettest {

Endpoint::Endpoint(Network& net, u32 address_, u16 port_, bool client)
    : link(client, *this), address(address_), port(port_), net_(net) {}

std::vector<u32> Endpoint::EventCodes() const {
    std::vector<u32> codes;
    for (const Bytes& e : events) codes.push_back(zrn2::LoadU32(e.data()));
    return codes;
}

std::vector<Endpoint::Sent> Endpoint::SentGuaranteed() const {
    std::vector<Sent> out;
    for (const Sent& s : sent)
        if (s.data.size() >= zrn2::kUserHeaderSize && zrn2::LoadU32(s.data.data()) != zrn2::kNoPlayer &&
            (zrn2::LoadU16(s.data.data() + 8) & zrn2::kFlagGuaranteed))
            out.push_back(s);
    return out;
}

void Endpoint::SendUser(u32 source, u32 destination, bool guaranteed, const Bytes& payload) {
    for (Bytes& piece : zrn2::CutPayload(source, destination, payload.data(), payload.size()))
        link.Send(destination, guaranteed, std::move(piece), net_.now);
}

bool Endpoint::SendDatagram(u32 toAddress, u16 toPort, const zrn2::u8* data, std::size_t size) {
    Bytes d(data, data + size);
    sent.push_back({net_.now, d});
    net_.Carry(address, port, toAddress, toPort, d);
    return true;
}

void Endpoint::Deliver(u32 source, u32 destination, Bytes data) {
    if (source == 0)
        events.push_back(std::move(data));
    else
        packets.push_back({source, destination, std::move(data)});
}

void Endpoint::Notify(u32 message, u32 player, u32) { notes.emplace_back(message, player); }

u32 Endpoint::Random() { return net_.NextRandom(); }

Endpoint& Network::AddServer(u32 address, u16 port) {
    endpoints_.push_back(std::make_unique<Endpoint>(*this, address, port, false));
    return *endpoints_.back();
}

Endpoint& Network::AddClient(u32 address, u16 port, const Endpoint& server, const std::string& nick) {
    endpoints_.push_back(std::make_unique<Endpoint>(*this, address, port, true));
    Endpoint& e = *endpoints_.back();
    e.link.SetServer(server.address, server.port);
    e.link.SetIdentity(nick, NextRandom());
    return e;
}

void Network::Carry(u32 fromAddress, u16 fromPort, u32 toAddress, u16 toPort, const Bytes& data) {
    int copies = Chance() < faults.duplicate ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        if (Chance() < faults.drop) continue;
        u32 delay = faults.delay + (faults.jitter ? NextRandom() % (faults.jitter + 1) : 0);
        wire_.emplace(std::make_pair(now + delay, seq_++), InFlight{fromAddress, fromPort, toAddress, toPort, data});
    }
}

void Network::Inject(u32 fromAddress, u16 fromPort, u32 toAddress, u16 toPort, Bytes data) {
    wire_.emplace(std::make_pair(now, seq_++), InFlight{fromAddress, fromPort, toAddress, toPort, std::move(data)});
}

void Network::Run(u32 hundredths) {
    for (u32 t = 0; t < hundredths; ++t) {
        ++now;
        while (!wire_.empty() && wire_.begin()->first.first <= now) {
            InFlight d = std::move(wire_.begin()->second);
            wire_.erase(wire_.begin());
            for (auto& e : endpoints_)
                if (e->address == d.toAddress && e->port == d.toPort)
                    e->link.Receive(d.fromAddress, d.fromPort, d.data.data(), d.data.size(), now, now);
        }
        for (auto& e : endpoints_) e->link.Tick(now);
    }
}

}  // namespace nettest
