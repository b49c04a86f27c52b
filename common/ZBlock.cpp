/*
 * Packs and unpacks zlib streams behind an eight-byte header of two sizes. UnpackZBlock reads the
 * header and hands the stream to InflateExact, which checks the claimed size before it allocates;
 * PackZBlock writes the same layout around the output of DeflateBytes.
 */
#include "common/ZBlock.h"

#include <zlib.h>

#include "common/ByteReader.h"
#include "platform/inflate.h"

namespace {

// Deflate expands at most about 1032:1; anything claiming more is a lie.
constexpr std::uint64_t kMaxRatio = 1032;
constexpr std::uint64_t kRatioSlack = 64;

}  // namespace

bool InflateExact(const std::uint8_t* packed, std::size_t packedSize, std::uint32_t unpackedSize,
                  std::vector<std::uint8_t>& out) {
    out.clear();
    if (unpackedSize > kMaxUnpackedSize) return false;
    // A 10-byte stream may claim at most 10 * 1032 + 64 = 10384 bytes.
    if (unpackedSize > static_cast<std::uint64_t>(packedSize) * kMaxRatio + kRatioSlack) return false;
    if (!packed || packedSize == 0) return unpackedSize == 0;
    out.resize(unpackedSize);
    if (plat::Inflate(packed, packedSize, out.data(), unpackedSize) != plat::InflateResult::Ok) {
        out.clear();
        return false;
    }
    return true;
}

bool UnpackZBlock(const std::uint8_t* block, std::size_t blockSize, std::vector<std::uint8_t>& out) {
    out.clear();
    ByteReader r(block, blockSize);
    std::uint32_t unpacked = r.u32();
    std::uint32_t packedSize = r.u32();
    if (!r.ok()) return false;
    if (unpacked == 0 || packedSize == 0) return true;
    // Bytes after the stream are ignored; fewer than packedSize remaining gives null.
    const std::uint8_t* data = r.bytes(packedSize);
    if (!data) return false;
    return InflateExact(data, packedSize, unpacked, out);
}

std::vector<std::uint8_t> DeflateBytes(const void* data, std::size_t size) {
    uLongf bound = compressBound(static_cast<uLong>(size));
    std::vector<std::uint8_t> out(bound);
    if (compress2(out.data(), &bound, static_cast<const Bytef*>(data), static_cast<uLong>(size),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    // compress2 has replaced the bound with the real length, so the spare space is cut off.
    out.resize(bound);
    return out;
}

std::vector<std::uint8_t> PackZBlock(const void* data, std::size_t size) {
    // Empty data skips zlib and gives a header of two zeros, which UnpackZBlock accepts as empty.
    std::vector<std::uint8_t> z = size ? DeflateBytes(data, size) : std::vector<std::uint8_t>{};
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(size));
    w.u32(static_cast<std::uint32_t>(z.size()));
    w.bytes(z.data(), z.size());
    return std::move(w.data());
}
