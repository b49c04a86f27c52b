/*
 * Checks the packed block format: two 32-bit sizes, unpacked then packed, followed by a zlib
 * stream. One test packs and unpacks a text, a table pairs true and false sizes with whole and
 * altered streams, and the last calls InflateExact directly with a size that is too small and then
 * the right one.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/ByteReader.h"
#include "common/ZBlock.h"

namespace {

// Writes the sizes as given without comparing them to z, so a case can state a size that its
// stream does not have.
std::vector<std::uint8_t> Block(std::uint32_t unpacked, std::uint32_t packed, const std::vector<std::uint8_t>& z) {
    ByteWriter w;
    w.u32(unpacked);
    w.u32(packed);
    w.bytes(z.data(), z.size());
    return std::move(w.data());
}

}  // namespace

TEST(ZBlock, RoundTrip) {
    std::string text(5000, 'q');
    text += "end";
    std::vector<std::uint8_t> block = PackZBlock(text.data(), text.size());
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(UnpackZBlock(block.data(), block.size(), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
}

TEST(ZBlock, HostileSizesAreRefused) {
    std::string text = "the quick brown fox jumps over the lazy dog";
    std::vector<std::uint8_t> z = DeflateBytes(text.data(), text.size());
    std::uint32_t n = static_cast<std::uint32_t>(text.size());
    std::uint32_t zn = static_cast<std::uint32_t>(z.size());
    // A zlib stream ends in a four-byte checksum, so this cut leaves all the compressed data and
    // one checksum byte. Its row states zn - 3, which matches the bytes present, so only the
    // unfinished stream can cause the refusal.
    std::vector<std::uint8_t> cut(z.begin(), z.end() - 3);
    // The low four bits of a zlib stream's first byte name the method, 8 for deflate; 0x55 gives
    // 5.
    std::vector<std::uint8_t> garbage(z.size(), 0x55);
    std::vector<std::uint8_t> damaged = z, longer = z;
    damaged.back() ^= 1;  // the Adler-32 checksum
    longer.insert(longer.end(), {1, 2, 3});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        bool ok;
        std::size_t outSize;
    } cases[] = {
        {"exact", Block(n, zn, z), true, n},
        {"unpacked size 0 is empty", Block(0, zn, z), true, 0},
        {"packed size 0 is empty", Block(n, 0, {}), true, 0},
        {"claims more than it holds", Block(n + 1, zn, z), false, 0},
        {"claims less than it holds", Block(n - 1, zn, z), false, 0},
        {"packed size beyond the block", Block(n, zn + 1, z), false, 0},
        {"truncated stream", Block(n, zn - 3, cut), false, 0},
        {"not zlib", Block(n, zn, garbage), false, 0},
        {"checksum damaged", Block(n, zn, damaged), false, 0},
        {"bytes after the stream are ignored", Block(n, zn + 3, longer), true, n},
        {"impossible ratio", Block(0xFFFFFFF0u, zn, z), false, 0},
        {"short header", {1, 0, 0, 0, 2}, false, 0},
    };
    for (const Case& c : cases) {
        // Starts with three bytes so that a refused block must also empty the output: a size of 3
        // afterwards would mean old contents were left behind.
        std::vector<std::uint8_t> out{1, 2, 3};
        EXPECT_EQ(UnpackZBlock(c.block.data(), c.block.size(), out), c.ok) << c.what;
        EXPECT_EQ(out.size(), c.outSize) << c.what;
    }
}

// zlib's uncompress, given no room, accepted a stream holding one byte as an
// empty result; a stream holding more than the size claimed is refused.
TEST(ZBlock, InflateExactRefusesAStreamLongerThanItsSize) {
    const std::string text = "x";
    const std::vector<std::uint8_t> z = DeflateBytes(text.data(), text.size());
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(InflateExact(z.data(), z.size(), 0, out));
    EXPECT_TRUE(out.empty());
    // The same stream passes once the size is 1, so the refusal above came from the size alone.
    EXPECT_TRUE(InflateExact(z.data(), z.size(), 1, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
}
