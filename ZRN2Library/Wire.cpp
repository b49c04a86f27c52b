/*
 * Turns header fields and payloads into little-endian datagrams and back, using only buffers its
 * callers pass in. Outgoing protocol packets start from one zero-filled builder, while user
 * payloads are split by size and each piece gets its own header. On the way in, the header is read
 * and checked separately, and ByteReader walks variable data with bounds checks. Scrambling is a
 * separate in-place step that the packet makers here do not call.
 */
#include "ZRN2Library/Wire.h"

#include <cstring>

namespace zrn2 {

// The sizes are the 26-byte protocol header plus 4 for a guid or id, or 8 for both. An unknown
// type also yields 26, so the result does not tell whether the type is valid.
std::size_t ProtocolPacketSize(u16 type) {
    switch (type) {
    case ZRN2PROTOCOL_JOINREQUEST: return 31;  // an empty nick: just its NUL
    case ZRN2PROTOCOL_LEAVEREQUEST:
    case ZRN2PROTOCOL_JOINACCEPTED:
    case ZRN2PROTOCOL_LEAVEACCEPTED: return 34;
    case ZRN2PROTOCOL_SERVERFULL:
    case ZRN2PROTOCOL_CONNECTIONRESET: return 30;
    default: return kProtocolHeaderSize;
    }
}

// The caller must provide 22 bytes. Copying the struct instead would bring in host byte order and
// tail padding. The offsets must stay in step with ReadHeader.
void WriteHeader(u8* out, const Layer1Header& h) {
    StoreU32(out + 0, h.source);
    StoreU32(out + 4, h.destination);
    StoreU16(out + 8, h.flags);
    out[10] = h.fragmentCount;
    out[11] = h.fragmentIndex;
    StoreU32(out + 12, h.packetId);
    StoreU32(out + 16, h.time);
    StoreU16(out + 20, h.resendCount);
}

// Checks neither length nor values: the caller must have 22 bytes at hand, and HeaderWellFormed
// judges the result.
Layer1Header ReadHeader(const u8* in) {
    Layer1Header h;
    h.source = LoadU32(in + 0);
    h.destination = LoadU32(in + 4);
    h.flags = LoadU16(in + 8);
    h.fragmentCount = in[10];
    h.fragmentIndex = in[11];
    h.packetId = LoadU32(in + 12);
    h.time = LoadU32(in + 16);
    h.resendCount = LoadU16(in + 20);
    return h;
}

bool HeaderWellFormed(const Layer1Header& h) {
    return (h.flags & ~kFlagsKnown) == 0 && h.fragmentCount >= 1 && h.fragmentIndex < h.fragmentCount;
}

bool ByteReader::Need(std::size_t n) {
    // Since pos_ never exceeds n_, the subtraction cannot wrap, whereas pos_ + n could for a huge
    // n. A failure sticks, so callers may read several fields and test Failed() once.
    if (failed_ || n_ - pos_ < n) {
        failed_ = true;
        return false;
    }
    return true;
}

u8 ByteReader::U8() {
    if (!Need(1)) return 0;
    return p_[pos_++];
}

u16 ByteReader::U16() {
    if (!Need(2)) return 0;
    u16 v = LoadU16(p_ + pos_);
    pos_ += 2;
    return v;
}

u32 ByteReader::U32() {
    if (!Need(4)) return 0;
    u32 v = LoadU32(p_ + pos_);
    pos_ += 4;
    return v;
}

std::string ByteReader::Text() {
    if (failed_) return {};
    const void* nul = std::memchr(p_ + pos_, 0, n_ - pos_);
    if (!nul) {
        failed_ = true;
        return {};
    }
    std::size_t len = static_cast<const u8*>(nul) - (p_ + pos_);
    std::string s(reinterpret_cast<const char*>(p_ + pos_), len);
    // The extra 1 steps over the NUL, so the next read starts at the following field.
    pos_ += len + 1;
    return s;
}

const u8* ByteReader::Take(std::size_t n) {
    if (!Need(n)) return nullptr;
    const u8* p = p_ + pos_;
    pos_ += n;
    return p;
}

namespace {

// Header and type/version of a protocol packet, with room for the body.
Bytes ProtocolPacket(u16 type, std::size_t size, u32 destination, u32 packetId, u32 time, u16 resend) {
    // The size must be at least 26, as the type and version are stored up to that offset. Flags
    // and fragment fields keep their defaults: no flags, piece 0 of 1.
    Bytes b(size, 0);
    Layer1Header h;
    h.source = kNoPlayer;
    h.destination = destination;
    h.packetId = packetId;
    h.time = time;
    h.resendCount = resend;
    WriteHeader(b.data(), h);
    StoreU16(b.data() + 22, type);
    StoreU16(b.data() + 24, kProtocolVersion);
    return b;
}

// The three packets made of a guid and a player id.
Bytes GuidAndId(u16 type, u32 guid, u32 playerId, u32 packetId, u32 time, u16 resend) {
    Bytes b = ProtocolPacket(type, 34, kNoPlayer, packetId, time, resend);
    StoreU32(b.data() + 26, guid);
    StoreU32(b.data() + 30, playerId);
    return b;
}

}  // namespace

Bytes MakeJoinRequest(u32 guid, const std::string& nick, u32 time, u16 resend) {
    Bytes b = ProtocolPacket(ZRN2PROTOCOL_JOINREQUEST, 31 + nick.size(), kNoPlayer, 0, time, resend);
    StoreU32(b.data() + 26, guid);
    std::memcpy(b.data() + 30, nick.data(), nick.size());  // the NUL is already there
    return b;
}

Bytes MakeLeaveRequest(u32 guid, u32 playerId, u32 time, u16 resend) {
    return GuidAndId(ZRN2PROTOCOL_LEAVEREQUEST, guid, playerId, 0, time, resend);
}

Bytes MakeServerFull(u32 guid, u32 time, u16 resend) {
    Bytes b = ProtocolPacket(ZRN2PROTOCOL_SERVERFULL, 30, kNoPlayer, 0, time, resend);
    StoreU32(b.data() + 26, guid);
    return b;
}

Bytes MakeJoinAccepted(u32 guid, u32 playerId, u32 connectionValue, u16 resend) {
    // These two header fields carry no real packet id or time here, which is why the function
    // takes no time argument.
    Interleaved v = InterleaveValue(connectionValue, guid);
    Bytes b = GuidAndId(ZRN2PROTOCOL_JOINACCEPTED, guid, playerId, v.packetId, v.time, resend);
    return b;
}

Bytes MakeLeaveAccepted(u32 guid, u32 playerId, u32 time, u16 resend) {
    return GuidAndId(ZRN2PROTOCOL_LEAVEACCEPTED, guid, playerId, 0, time, resend);
}

Bytes MakeConnectionReset(u32 refusedSource, u32 refusedDestination, u32 time) {
    Bytes b = ProtocolPacket(ZRN2PROTOCOL_CONNECTIONRESET, 30, refusedSource, 0, time, 0);
    StoreU32(b.data() + 26, refusedDestination);
    return b;
}

Bytes MakeAck(u32 ownId, u32 peerId, const Layer1Header& acknowledged) {
    // The fragment fields are not echoed; they stay at index 0 of 1.
    Bytes b(kHeaderSize);
    Layer1Header h;
    h.source = ownId;
    h.destination = peerId;
    h.flags = kFlagAck;
    h.packetId = acknowledged.packetId;
    h.time = acknowledged.time;
    h.resendCount = acknowledged.resendCount;
    WriteHeader(b.data(), h);
    return b;
}

Bytes MakeUserDatagram(const Layer1Header& h, u32 sender, u32 destination, const u8* data, std::size_t size) {
    Bytes b(kUserHeaderSize + size);
    WriteHeader(b.data(), h);
    StoreU32(b.data() + 22, sender);
    StoreU32(b.data() + 26, destination);
    // An empty payload may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size) std::memcpy(b.data() + kUserHeaderSize, data, size);
    return b;
}

// Mask bits set to 1 take the value into packetId and the guid into time; the other bits do the
// reverse. With value 0xFFFFFFFF and guid 0, packetId is 0xA5C3693C and time is 0x5A3C96C3, and
// ExtractValue joins them back to 0xFFFFFFFF.
Interleaved InterleaveValue(u32 value, u32 guid) {
    return {(value & kInterleaveMask) | (guid & ~kInterleaveMask),
            (guid & kInterleaveMask) | (value & ~kInterleaveMask)};
}

u32 ExtractValue(u32 packetId, u32 time) {
    return (packetId & kInterleaveMask) | (time & ~kInterleaveMask);
}

// c[i] = ((p[i] ^ key[i mod 4] ^ c[i-1]) + i) mod 256, with c[-1] = kScrambleSeed and
// key the value's bytes in little-endian order.
void Scramble(u8* data, std::size_t size, u32 value) {
    u8 prev = kScrambleSeed;
    for (std::size_t i = 0; i < size; ++i) {
        u8 key = u8(value >> (8 * (i & 3)));
        // With value 0x04030201, two zero bytes become 0x5B (0x01 ^ 0x5A, plus 0) and 0x5A (0x02 ^
        // 0x5B, plus 1). Key byte and addend depend on the offset, so both directions must start
        // at the same byte.
        data[i] = u8((data[i] ^ key ^ prev) + u8(i));
        prev = data[i];
    }
}

void Unscramble(u8* data, std::size_t size, u32 value) {
    u8 prev = kScrambleSeed;
    for (std::size_t i = 0; i < size; ++i) {
        u8 key = u8(value >> (8 * (i & 3)));
        // The chain runs over scrambled bytes, so this one is kept before it is overwritten.
        u8 c = data[i];
        data[i] = u8(u8(c - u8(i)) ^ key ^ prev);
        prev = c;
    }
}

std::vector<std::size_t> FragmentSizes(std::size_t payloadSize) {
    // An empty payload still gives one piece of size 0, so it is sent as a datagram; an empty list
    // means too large.
    if (payloadSize <= kMaxFragmentPayload) return {payloadSize};
    if (payloadSize > kMaxPayload) return {};
    std::size_t n = (payloadSize + kMaxFragmentPayload - 1) / kMaxFragmentPayload;
    // Both divisions round up, giving near-equal pieces rather than full ones and a short tail:
    // 483 bytes make n = 2, each = 242 and a last piece of 241. With at most 255 pieces the last
    // one never drops to zero.
    std::size_t each = (payloadSize + n - 1) / n;
    std::vector<std::size_t> sizes(n, each);
    sizes.back() = payloadSize - each * (n - 1);
    return sizes;
}

std::vector<Bytes> CutPayload(u32 source, u32 destination, const u8* data, std::size_t size) {
    std::vector<Bytes> pieces;
    std::vector<std::size_t> sizes = FragmentSizes(size);
    Layer1Header h;
    h.source = source;
    h.destination = destination;
    // The 255-fragment limit lets the count fit its byte. For an oversized payload it is 0, but
    // then the loop makes no piece.
    h.fragmentCount = u8(sizes.size());
    std::size_t offset = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        h.fragmentIndex = u8(i);
        pieces.push_back(MakeUserDatagram(h, source, destination, data + offset, sizes[i]));
        offset += sizes[i];
    }
    return pieces;
}

std::optional<std::vector<MultiEntry>> ParseMultiChain(const u8* data, std::size_t size) {
    std::vector<MultiEntry> entries;
    ByteReader r(data, size);
    for (;;) {
        u32 len = r.U32();
        // Must come before the zero test: a failed read also yields 0 and would pass for the
        // closing mark.
        if (r.Failed()) return std::nullopt;
        if (len == 0) break;
        // The length covers sender, destination and data but not itself, so 11 means 3 data bytes.
        // Once this passes, the three reads below cannot fail.
        if (len < 8 || len > r.Left()) return std::nullopt;
        MultiEntry e;
        e.sender = r.U32();
        e.destination = r.U32();
        e.size = len - 8;
        // Points into the caller's buffer, which must outlive the entries.
        e.data = r.Take(e.size);
        entries.push_back(e);
    }
    if (r.Left() != 0) return std::nullopt;
    return entries;
}

}  // namespace zrn2
