#include "platform/inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace plat {
namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// zlib's verdict, and its bytes: what the readers got before libdeflate. Asked
// only when libdeflate refuses a stream, so every failure reads as it did and a
// stream zlib alone accepts still opens.
InflateResult ZlibInflate(const void* in, std::size_t inSize, void* out, std::size_t outSize) {
    if (inSize > UINT_MAX || outSize > UINT_MAX) return InflateResult::WrongSize;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return InflateResult::Corrupt;
    unsigned char spare;  // a zero-sized output still needs a byte to show the stream holds more
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(in));
    zs.avail_in = static_cast<uInt>(inSize);
    zs.next_out = outSize ? static_cast<Bytef*>(out) : &spare;
    zs.avail_out = outSize ? static_cast<uInt>(outSize) : 1u;
    const int rc = inflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    if (rc == Z_STREAM_END) return produced == outSize ? InflateResult::Ok : InflateResult::WrongSize;
    return rc == Z_OK || rc == Z_BUF_ERROR ? InflateResult::WrongSize : InflateResult::Corrupt;
}

}  // namespace

InflateResult Inflate(const void* in, std::size_t inSize, void* out, std::size_t outSize) {
    // One decompressor per thread, kept: setting one up costs more than a small entry.
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
    if (decompressor &&
        libdeflate_zlib_decompress(decompressor.get(), in, inSize, out, outSize, nullptr) == LIBDEFLATE_SUCCESS)
        return InflateResult::Ok;
    return ZlibInflate(in, inSize, out, outSize);
}

}  // namespace plat
