#pragma once
// Whole zlib streams inflated in one call, for data whose inflated size is
// known beforehand (pack entries, packed blocks, images). About twice as fast
// as zlib's inflate, with the same bytes out and the same verdict on bad data;
// streaming and compressing stay with zlib.

#include <cstddef>

namespace plat {

enum class InflateResult {
    Ok,         // the stream is whole and inflates to exactly the size
    WrongSize,  // it inflates to fewer or more bytes, or it is cut short
    Corrupt,    // not a valid zlib stream
};

// Inflates the zlib stream in[0, inSize) into out[0, outSize); out's bytes are
// undefined unless the result is Ok. Bytes after the stream's end are ignored.
InflateResult Inflate(const void* in, std::size_t inSize, void* out, std::size_t outSize);

}  // namespace plat
