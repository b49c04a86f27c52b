// The network library's datagram framing fed by a hostile peer: each record is
// one datagram received by a server link and by a client link (which joined
// first), with ticks in between, so joins, acknowledgements, fragments, multi-
// packets and resends all pass the layer-1 checks. Nothing may crash, hang or
// leak; every delivered packet is within the largest payload.
//
// Input: records of a u16 size and that many bytes; a size of 0 runs a tick.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ZRN2Library/Layer1.h"
#include "ZRN2Library/Wire.h"

namespace {

using namespace zrn2;

class Io : public LinkIo {
public:
    bool SendDatagram(u32, u16, const u8*, std::size_t size) override { return size <= kReceiveBufferSize; }
    void Deliver(u32, u32, Bytes data) override {
        if (data.size() > kMaxPayload + kUserHeaderSize) std::abort();
    }
    void Notify(u32, u32, u32) override {}
    u32 Random() override { return seed_ = seed_ * 1103515245u + 12345u; }

private:
    u32 seed_ = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Io io;
    LinkNet server(false, io), client(true, io);
    client.SetServer(0x7F000001, 25666);
    client.SetIdentity("fuzz", 0x1234);
    u32 now = 100;
    client.StartJoin(now);
    std::size_t at = 0;
    while (at + 2 <= size) {
        std::size_t n = data[at] | data[at + 1] << 8;
        at += 2;
        if (n > size - at) n = size - at;
        now += 7;
        if (n == 0) {
            server.Tick(now);
            client.Tick(now);
            continue;
        }
        // Exactly the datagram on the heap, once for each link (they may change it).
        std::vector<u8> a(data + at, data + at + n), b = a;
        server.Receive(0x7F000001, 4000, a.data(), a.size(), now, now);
        client.Receive(0x7F000001, 25666, b.data(), b.size(), now, now);
        at += n;
    }
    server.Tick(now + 5000);
    client.Tick(now + 5000);
    return 0;
}
