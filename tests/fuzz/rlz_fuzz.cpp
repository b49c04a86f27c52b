// The RLZ depth reader on arbitrary bytes: the first 36 bytes as the header, the
// rest as the zlib stream.

#include <cstdint>
#include <cstdlib>

#include "Orvane/Login.h"
#include "client/toolkit/LoadJPG.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LogSwitches.enabled = 0;
    if (size < kRLZHeaderSize) return 0;
    const RLZHeader header = ParseRLZHeader(data);
    std::uint16_t* depth = UncompressRLZData(data + kRLZHeaderSize, static_cast<std::uint32_t>(size - kRLZHeaderSize),
                                             &header);
    if (depth) {
        // Every value was written by the stream: reading them all is defined.
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(header.width) * header.height; ++i) sum += depth[i];
        if (sum == 0xFFFFFFFFu) std::abort();
    }
    std::free(depth);
    return 0;
}
