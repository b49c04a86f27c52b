// The JPEG decoder on arbitrary bytes: the probe, then a decode into a buffer of
// the probed size as the background loader makes it, in true colour and in
// palette mode.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Orvane/Login.h"
#include "client/toolkit/LoadJPG.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LogSwitches.enabled = 0;
    JpegOutput probe;
    JpegDecodeToBuffer(data, size, &probe);
    if (probe.width > kJpegMaxSide || probe.height > kJpegMaxSide) return 0;
    const std::size_t capacity = static_cast<std::size_t>(probe.height) * ((probe.width + 3) & ~3u) * 3;
    std::vector<std::uint8_t> rows(capacity + 1);
    for (std::uint32_t trueColour : {1u, 0u}) {
        JpegOutput out;
        out.trueColour = trueColour;
        out.destination = rows.data();
        out.capacity = capacity;
        if (JpegDecodeToBuffer(data, size, &out) == 0 &&
            static_cast<std::size_t>(out.width) * out.height > capacity)
            __builtin_trap();
    }
    return 0;
}
