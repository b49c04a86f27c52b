#pragma once
// The ZRN2 wire format: the 22-byte layer-1 header, the user header, protocol
// packets, acknowledgements, multipacket chains, fragmentation sizes and the
// per-connection scrambling. Everything is little-endian and written field by
// field. docs/protocol.md is the reference with byte examples.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/byteorder.h"

namespace zrn2 {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using Bytes = std::vector<u8>;

constexpr std::size_t kHeaderSize = 22;
constexpr std::size_t kUserHeaderSize = 30;       // layer-1 header + first sender + final destination
constexpr std::size_t kProtocolHeaderSize = 26;   // layer-1 header + type + version
constexpr std::size_t kMaxFragmentPayload = 482;
constexpr std::size_t kMaxFragments = 255;
constexpr std::size_t kMaxPayload = kMaxFragmentPayload * kMaxFragments;  // 122,910 bytes
constexpr std::size_t kReceiveBufferSize = 16384;
constexpr std::size_t kSendBlockExtra = 38;       // 2025 block: dest + guaranteed + user header
constexpr u16 kProtocolVersion = 4;
constexpr u32 kNoPlayer = 0xFFFFFFFFu;            // source/destination of protocol packets
constexpr u32 kServerId = 1;

enum : u16 {
    kFlagGuaranteed = 1,
    kFlagAck = 2,
    kFlagMulti = 4,
    kFlagsKnown = 7,
};

enum ProtocolType : u16 {
    ZRN2PROTOCOL_INFOREQUEST = 1,
    ZRN2PROTOCOL_RESERVED = 2,
    ZRN2PROTOCOL_JOINREQUEST = 3,
    ZRN2PROTOCOL_LEAVEREQUEST = 4,
    ZRN2PROTOCOL_SERVERFULL = 5,
    ZRN2PROTOCOL_JOINACCEPTED = 6,
    ZRN2PROTOCOL_LEAVEACCEPTED = 7,
    ZRN2PROTOCOL_CONNECTIONRESET = 8,
};

// Smallest size of each protocol packet type (a join request adds its nick).
std::size_t ProtocolPacketSize(u16 type);

// The wire's words are little-endian.
using plat::AppendU16;
using plat::AppendU32;
using plat::LoadU16;
using plat::LoadU32;
using plat::StoreU16;
using plat::StoreU32;

struct Layer1Header {
    u32 source = 0;
    u32 destination = 0;
    u16 flags = 0;
    u8 fragmentCount = 1;
    u8 fragmentIndex = 0;
    u32 packetId = 0;
    u32 time = 0;
    u16 resendCount = 0;
};

void WriteHeader(u8* out, const Layer1Header& h);
Layer1Header ReadHeader(const u8* in);
// Flags within bits 0..2, a fragment count of at least 1 and an index below it.
bool HeaderWellFormed(const Layer1Header& h);

// Reads little-endian fields from a datagram and never past its end: a read
// that does not fit sets the failed flag and yields 0.
class ByteReader {
public:
    ByteReader(const u8* data, std::size_t size) : p_(data), n_(size) {}
    u8 U8();
    u16 U16();
    u32 U32();
    // A NUL-terminated text; fails when no NUL lies inside the data.
    std::string Text();
    // The next n bytes; fails (returns null) when fewer remain.
    const u8* Take(std::size_t n);
    const u8* Here() const { return p_ + pos_; }
    std::size_t Left() const { return failed_ ? 0 : n_ - pos_; }
    bool Failed() const { return failed_; }

private:
    bool Need(std::size_t n);
    const u8* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// Protocol packets. Time and resend count go in the layer-1 header.
Bytes MakeJoinRequest(u32 guid, const std::string& nick, u32 time, u16 resend);
Bytes MakeLeaveRequest(u32 guid, u32 playerId, u32 time, u16 resend);
Bytes MakeServerFull(u32 guid, u32 time, u16 resend);
Bytes MakeJoinAccepted(u32 guid, u32 playerId, u32 connectionValue, u16 resend);
Bytes MakeLeaveAccepted(u32 guid, u32 playerId, u32 time, u16 resend);
// Refuses a user packet: names its source in the header and its destination at 26.
Bytes MakeConnectionReset(u32 refusedSource, u32 refusedDestination, u32 time);
// The acknowledgement of a guaranteed packet: its id, time and resend count echoed.
Bytes MakeAck(u32 ownId, u32 peerId, const Layer1Header& acknowledged);

// A user datagram: header (given fields), user header {sender, destination}, data.
Bytes MakeUserDatagram(const Layer1Header& h, u32 sender, u32 destination, const u8* data, std::size_t size);

// The per-connection value travels in JOINACCEPTED's packet-id and time fields,
// interleaved bit by bit with the client's guid under this mask.
constexpr u32 kInterleaveMask = 0xA5C3693Cu;
struct Interleaved { u32 packetId; u32 time; };
Interleaved InterleaveValue(u32 value, u32 guid);
u32 ExtractValue(u32 packetId, u32 time);

// Scrambling of the bytes after the layer-1 header of a user packet.
constexpr u8 kScrambleSeed = 0x5A;
void Scramble(u8* data, std::size_t size, u32 value);
void Unscramble(u8* data, std::size_t size, u32 value);

// Sizes of the pieces Layer1Send cuts a payload into (one piece up to 482
// bytes); empty when the payload needs more than 255 fragments.
std::vector<std::size_t> FragmentSizes(std::size_t payloadSize);

// The datagrams Layer1Send makes of a payload: one per piece, each with the
// fragment count and index, packet id, time and resend count 0, and the user
// header {source, destination}. Empty when the payload needs too many fragments.
std::vector<Bytes> CutPayload(u32 source, u32 destination, const u8* data, std::size_t size);

// One entry of a multipacket chain.
struct MultiEntry {
    u32 sender;
    u32 destination;
    const u8* data;
    std::size_t size;
};
// Parses the chain that starts at offset 30 of a multipacket. Returns nothing
// when it is inconsistent: an entry shorter than its sender and destination, an
// entry past the end, or a closing 0 that does not end the data exactly.
std::optional<std::vector<MultiEntry>> ParseMultiChain(const u8* data, std::size_t size);

}  // namespace zrn2
