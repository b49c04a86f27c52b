// The RLA depth reader (the fallback when a camera has no RLZ depth) on
// arbitrary bytes: an accepted file gives width x height values.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Orvane/Login.h"
#include "Orvane/Rla.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LogSwitches.enabled = 0;
    // Exactly the bytes on the heap, so a read past them is seen.
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::vector<std::uint16_t> depth;
    int width = 0, height = 0;
    if (DecodeRLADepth(bytes.data(), bytes.size(), 1.0f, 1000.0f, &depth, &width, &height) &&
        (width <= 0 || height <= 0 || depth.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)))
        std::abort();
    return 0;
}
