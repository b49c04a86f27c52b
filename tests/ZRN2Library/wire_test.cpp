// Golden byte vectors of the wire format, the same bytes as docs/protocol.md.

#include <gtest/gtest.h>

#include <sstream>

#include "ZRN2Library/Wire.h"

using namespace zrn2;

namespace {

// Reads numbers in base 16 separated by blanks until the text ends or a token is not hexadecimal,
// so a mistyped digit shortens the expected bytes instead of raising an error. Empty text gives an
// empty vector, which the "empty" chain case relies on.
Bytes Hex(const char* text) {
    Bytes b;
    std::istringstream in(text);
    unsigned v;
    while (in >> std::hex >> v) b.push_back(u8(v));
    return b;
}

// The fields hold different values so that two of them written in each other's place change the
// vector: time 1234 is 0x4d2 and must come out as d2 04 00 00. Fields not set here keep the
// defaults of Layer1Header.
Layer1Header ExampleHeader() {
    Layer1Header h;
    h.source = 2;
    h.destination = 1;
    h.flags = kFlagGuaranteed;
    h.packetId = 5;
    h.time = 1234;
    return h;
}

// WriteHeader fills memory through a bare pointer, so the buffer must already have its kHeaderSize
// bytes.
Bytes HeaderBytes(const Layer1Header& h) {
    Bytes b(kHeaderSize);
    WriteHeader(b.data(), h);
    return b;
}

Bytes ExampleUser() {
    Layer1Header h;
    h.source = 2;
    h.destination = 1;
    const u8 l2[] = {0xBF, 0x88, 'h', 'i'};
    return MakeUserDatagram(h, 2, 1, l2, sizeof l2);
}

// Takes the datagram by value and scrambles only what follows the first header. In the vector the
// first 22 bytes therefore equal those of the plain user packet, and the two user addresses after
// them are already scrambled.
Bytes Scrambled(Bytes b, u32 value) {
    Scramble(b.data() + kHeaderSize, b.size() - kHeaderSize, value);
    return b;
}

Bytes ExampleMultipacket() {
    Layer1Header h;
    h.source = 2;
    h.destination = 1;
    h.flags = kFlagGuaranteed | kFlagMulti;
    h.packetId = 6;
    h.time = 2000;
    // Made with no payload, so the datagram ends right after the user header and the entries can
    // be appended by hand.
    Bytes mp = MakeUserDatagram(h, 2, 1, nullptr, 0);
    const u8 a[] = {0x8C, 0x13, 0x01};
    const u8 b[] = {0x9C, 0x3A};
    // An entry's size counts its own source and destination, 8 bytes, as well as the data: 8 + 3
    // gives 0b here and 8 + 2 gives 0a for the next entry.
    AppendU32(mp, 8 + sizeof a);
    AppendU32(mp, 2);
    AppendU32(mp, 1);
    mp.insert(mp.end(), a, a + sizeof a);
    AppendU32(mp, 8 + sizeof b);
    AppendU32(mp, 2);
    AppendU32(mp, 0);
    mp.insert(mp.end(), b, b + sizeof b);
    // A size of 0 closes the chain. ParseMultiChain refuses a chain that ends without it.
    AppendU32(mp, 0);
    return mp;
}

Bytes FragmentHead(std::size_t index) {
    // 483 is one byte more than a piece holds, the smallest payload that is cut in two. Only the
    // headers are returned, and at() throws for a piece that does not exist.
    Bytes payload(483);
    auto pieces = CutPayload(2, 1, payload.data(), payload.size());
    return Bytes(pieces.at(index).begin(), pieces.at(index).begin() + kUserHeaderSize);
}

}  // namespace

TEST(Wire, GoldenVectors) {
    struct Case {
        const char* name;
        Bytes built;
        const char* hex;
    };
    // Numbers travel with the low byte first. The acknowledgement swaps the two addresses of
    // ExampleHeader but repeats its packet id and time, and the two fragments differ in a single
    // byte, the piece's index after the count 02.
    const Case cases[] = {
        {"header", HeaderBytes(ExampleHeader()),
         "02 00 00 00 01 00 00 00 01 00 01 00 05 00 00 00 d2 04 00 00 00 00"},
        {"join request", MakeJoinRequest(0x12345678, "Ana", 100, 0),
         "ff ff ff ff ff ff ff ff 00 00 01 00 00 00 00 00 64 00 00 00 00 00 03 00 04 00 78 56 34 12 41 6e 61 00"},
        {"leave request", MakeLeaveRequest(0x12345678, 2, 900, 0),
         "ff ff ff ff ff ff ff ff 00 00 01 00 00 00 00 00 84 03 00 00 00 00 04 00 04 00 78 56 34 12 02 00 00 00"},
        {"server full", MakeServerFull(0x12345678, 100, 0),
         "ff ff ff ff ff ff ff ff 00 00 01 00 00 00 00 00 64 00 00 00 00 00 05 00 04 00 78 56 34 12"},
        {"join accepted", MakeJoinAccepted(0x12345678, 2, 0xCAFEBABE, 0),
         "ff ff ff ff ff ff ff ff 00 00 01 00 7c 3e f6 92 ba d2 3c 4a 00 00 06 00 04 00 78 56 34 12 02 00 00 00"},
        {"leave accepted", MakeLeaveAccepted(0x12345678, 2, 905, 0),
         "ff ff ff ff ff ff ff ff 00 00 01 00 00 00 00 00 89 03 00 00 00 00 07 00 04 00 78 56 34 12 02 00 00 00"},
        {"connection reset", MakeConnectionReset(2, 7, 300),
         "ff ff ff ff 02 00 00 00 00 00 01 00 00 00 00 00 2c 01 00 00 00 00 08 00 04 00 07 00 00 00"},
        {"acknowledgement", MakeAck(1, 2, ExampleHeader()),
         "01 00 00 00 02 00 00 00 02 00 01 00 05 00 00 00 d2 04 00 00 00 00"},
        {"user packet", ExampleUser(),
         "02 00 00 00 01 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00 bf 88 68 69"},
        {"scrambled user packet", Scrambled(ExampleUser(), 0xCAFEBABE),
         "02 00 00 00 01 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 e6 5d a5 72 d1 70 94 65 6c 67 fb 63"},
        {"multipacket", ExampleMultipacket(),
         "02 00 00 00 01 00 00 00 05 00 01 00 06 00 00 00 d0 07 00 00 00 00 02 00 00 00 01 00 00 00 0b 00 "
         "00 00 02 00 00 00 01 00 00 00 8c 13 01 0a 00 00 00 02 00 00 00 00 00 00 00 9c 3a 00 00 00 00"},
        {"first fragment", FragmentHead(0),
         "02 00 00 00 01 00 00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00"},
        {"second fragment", FragmentHead(1),
         "02 00 00 00 01 00 00 00 00 00 02 01 00 00 00 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.built, Hex(c.hex)) << c.name;
}

// The values include no bits, all bits, and only the lowest or highest bit, so a bit dropped at
// either end of the interleave is noticed.
TEST(Wire, ValueSurvivesTheInterleaveAndScramblingIsUndone) {
    const u32 values[] = {0, 0xFFFFFFFF, 0xCAFEBABE, 0x00000001, 0x80000000};
    const u32 guids[] = {0, 0xFFFFFFFF, 0x12345678};
    for (u32 v : values)
        for (u32 g : guids) {
            Interleaved i = InterleaveValue(v, g);
            EXPECT_EQ(ExtractValue(i.packetId, i.time), v);
        }
    Bytes plain(700);
    // The product is cut to a byte; as 13 is odd, each run of 256 positions holds every byte value
    // once.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = u8(i * 13);
    for (u32 v : values) {
        Bytes b = plain;
        Scramble(b.data(), b.size(), v);
        // Without this check a Scramble and Unscramble that both did nothing would pass. It holds
        // for the value 0 too, which must still change the bytes.
        EXPECT_NE(b, plain);
        Unscramble(b.data(), b.size(), v);
        EXPECT_EQ(b, plain);
    }
}

TEST(Wire, FragmentSizes) {
    struct Case {
        std::size_t payload;
        std::vector<std::size_t> pieces;
    };
    // The count is the fewest pieces of at most 482 bytes, each takes the size divided by that
    // count and rounded up, and the last takes the rest: 1000 needs 3 pieces, so 334, 334 and 332.
    // An empty payload still makes one piece; one byte above 255 full pieces makes none.
    const Case cases[] = {
        {0, {0}},
        {482, {482}},
        {483, {242, 241}},
        {1000, {334, 334, 332}},
        {964, {482, 482}},
        {kMaxPayload, std::vector<std::size_t>(255, 482)},
        {kMaxPayload + 1, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(FragmentSizes(c.payload), c.pieces) << c.payload;
    // The data pointer is null, so the size has to be refused before a byte is read.
    EXPECT_TRUE(CutPayload(2, 1, nullptr, kMaxPayload + 1).empty());
}

TEST(Wire, MultipacketChains) {
    Bytes mp = ExampleMultipacket();
    // The chain starts after both headers, hence kUserHeaderSize and not kHeaderSize.
    auto chain = ParseMultiChain(mp.data() + kUserHeaderSize, mp.size() - kUserHeaderSize);
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->size(), 2u);
    EXPECT_EQ((*chain)[0].destination, 1u);
    EXPECT_EQ((*chain)[0].size, 3u);
    EXPECT_EQ((*chain)[1].destination, 0u);
    EXPECT_EQ((*chain)[1].size, 2u);

    struct Case {
        const char* name;
        const char* hex;
        bool ok;
    };
    // A size under 8 cannot cover an entry's own addresses, while exactly 8 is a valid entry
    // without data. The size ff ff ff ff would wrap round if it were added to a 32-bit offset, so
    // it has to be compared with the bytes left.
    const Case cases[] = {
        {"only the closing 0", "00 00 00 00", true},
        {"empty", "", false},
        {"closing 0 cut short", "00 00 00", false},
        {"bytes after the closing 0", "00 00 00 00 00", false},
        {"entry shorter than 8", "04 00 00 00 01 00 00 00 00 00 00 00", false},
        {"entry past the end", "ff ff ff ff 01 00 00 00 01 00 00 00 00 00 00 00", false},
        {"entry without a closing 0", "08 00 00 00 01 00 00 00 01 00 00 00", false},
        {"empty entry", "08 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00", true},
    };
    for (const Case& c : cases) {
        Bytes b = Hex(c.hex);
        EXPECT_EQ(ParseMultiChain(b.data(), b.size()).has_value(), c.ok) << c.name;
    }
}

TEST(Wire, ReaderNeverReadsPastTheEnd) {
    const u8 data[] = {1, 0, 2, 0, 0, 0, 'a', 'b'};
    ByteReader r(data, sizeof data);
    EXPECT_EQ(r.U16(), 1);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.Text(), "");  // no NUL before the end
    EXPECT_TRUE(r.Failed());
    // A failed reader gives 0 from then on, not the bytes of the text it could not finish.
    EXPECT_EQ(r.U8(), 0);
    // The array goes on after these three bytes, so Take has to go by the length it was given and
    // return null.
    ByteReader s(data, 3);
    EXPECT_EQ(s.Take(4), nullptr);
    EXPECT_TRUE(s.Failed());
}
