// Little-endian words at any alignment, both ways.
#include "platform/byteorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each byte pattern is copied to offsets 0 to 3 of a 12-byte buffer, so at least three of the four
// placements are misaligned for a 32-bit word. The furthest access ends at byte 6, well inside the
// buffer.
TEST(ByteOrder, WordsReadAndWriteLowByteFirstAtAnyAlignment) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t u32;
        std::int32_t i32;
    };
    // Floats are compared by their bits, so the NaN of all ones counts too.
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0, 0},
        {{0x78, 0x56, 0x34, 0x12}, 0x12345678u, 0x12345678},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu, -1},
        {{0x00, 0x00, 0x80, 0x3F}, 0x3F800000u, 0x3F800000},  // 1.0f
        {{0x00, 0x00, 0x00, 0x80}, 0x80000000u, INT32_MIN},   // -0.0f
    };
    for (const Case& c : cases) {
        for (std::size_t offset = 0; offset < 4; ++offset) {
            SCOPED_TRACE(testing::Message() << std::hex << c.u32 << " at offset " << offset);
            std::uint8_t buffer[12] = {};
            std::copy(c.bytes.begin(), c.bytes.end(), buffer + offset);
            const std::uint8_t* p = buffer + offset;
            EXPECT_EQ(plat::LoadU32(p), c.u32);
            EXPECT_EQ(plat::LoadI32(p), c.i32);
            // The 16-bit loads see just the first two bytes, the low half of the word: 78 56 34 12
            // gives 0x5678.
            EXPECT_EQ(plat::LoadU16(p), c.u32 & 0xFFFF);
            // Narrowing to int16_t carries the sign over: FF FF must load as -1, not 65535.
            EXPECT_EQ(plat::LoadI16(p), static_cast<std::int16_t>(c.u32 & 0xFFFF));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(plat::LoadF32(p)), c.u32);

            std::uint8_t out[12] = {};
            plat::StoreU32(out + offset, c.u32);
            EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), out + offset));
            // Cleared before each further store, or the bytes left by the previous one would
            // satisfy the next check even if nothing was written.
            std::fill(std::begin(out), std::end(out), 0);
            plat::StoreI32(out + offset, c.i32);
            EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), out + offset));
            std::fill(std::begin(out), std::end(out), 0);
            plat::StoreF32(out + offset, std::bit_cast<float>(c.u32));
            EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), out + offset));
            std::fill(std::begin(out), std::end(out), 0);
            plat::StoreI16(out + offset, static_cast<std::int16_t>(c.u32 & 0xFFFF));
            EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.begin() + 2, out + offset));
            EXPECT_EQ(out[offset + 2], 0);  // a 16-bit store writes two bytes only
        }
    }
}

// Starting from "x" shows that appending keeps what is there and puts the words at odd positions.
TEST(ByteOrder, AppendsGrowStringsAndByteVectors) {
    std::string s = "x";
    plat::AppendU16(s, 0x0201);
    plat::AppendU32(s, 0x06050403);
    plat::AppendF32(s, 1.0f);
    // The explicit length, 1 + 2 + 4 + 4 = 11, is needed because 1.0f starts with two zero bytes;
    // without it the expected string would end after \x06.
    EXPECT_EQ(s, std::string("x\x01\x02\x03\x04\x05\x06\x00\x00\x80\x3F", 11));

    std::vector<std::uint8_t> v;
    plat::AppendU32(v, 0xA1B2C3D4);
    plat::AppendU16(v, 0xE5F6);
    // Each value is reversed on its own, in call order: D4 C3 B2 A1, then F6 E5.
    EXPECT_EQ(v, (std::vector<std::uint8_t>{0xD4, 0xC3, 0xB2, 0xA1, 0xF6, 0xE5}));
}

}  // namespace
