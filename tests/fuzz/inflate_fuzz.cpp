// The whole-buffer inflate on zlib streams, valid, damaged and arbitrary, with
// sizes that fit and sizes that do not. Its fast path trusts libdeflate's
// successes, so every stream libdeflate accepts must inflate under zlib to the
// same bytes; and its verdict must be zlib's wherever libdeflate refuses.
//
// Input: a flags byte, then bytes. Flags bit 0: the bytes are deflated first
// (a valid stream), bit 1: one byte of that stream is then changed; bits 2-3:
// the size asked for is the true size, one less, one more or from the input.

#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/inflate.h"

namespace {

// zlib's verdict: the stream ends, having produced exactly `want` bytes (a
// buffer one byte longer shows a stream that holds more).
bool ZlibInflates(const std::vector<std::uint8_t>& stream, std::vector<std::uint8_t>& out, std::size_t want) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) std::abort();
    zs.next_in = const_cast<Bytef*>(stream.data());
    zs.avail_in = static_cast<uInt>(stream.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(want + 1);
    const bool ok = inflate(&zs, Z_FINISH) == Z_STREAM_END && zs.total_out == want;
    inflateEnd(&zs);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const unsigned flags = data[0];
    const std::uint8_t at = data[1], with = data[2];
    data += 3, size -= 3;
    std::vector<std::uint8_t> stream(data, data + size);
    std::size_t want = size > 2 ? (data[0] | data[1] << 8) : 0;
    if (flags & 1) {
        uLongf n = compressBound(static_cast<uLong>(size));
        stream.resize(n);
        if (compress2(stream.data(), &n, data, static_cast<uLong>(size), static_cast<int>(flags >> 4) % 10) != Z_OK) std::abort();
        stream.resize(n);
        if (flags & 2) stream[at % n] ^= with;
        const std::size_t sizes[] = {size, size - 1, size + 1, want};
        want = sizes[(flags >> 2) & 3];
    }

    std::vector<std::uint8_t> fast(want + 1), slow(want + 1), ours(want + 1);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!d) return 0;
    const bool fastOk = libdeflate_zlib_decompress(d, stream.data(), stream.size(), fast.data(), want, nullptr) == LIBDEFLATE_SUCCESS;
    libdeflate_free_decompressor(d);
    const bool slowOk = ZlibInflates(stream, slow, want);
    if (fastOk && (!slowOk || std::memcmp(fast.data(), slow.data(), want) != 0)) std::abort();

    const plat::InflateResult r = plat::Inflate(stream.data(), stream.size(), ours.data(), want);
    if ((r == plat::InflateResult::Ok) != slowOk) std::abort();
    if (slowOk && std::memcmp(ours.data(), slow.data(), want) != 0) std::abort();
    return 0;
}
