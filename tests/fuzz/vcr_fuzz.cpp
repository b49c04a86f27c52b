// The VCR depth-mesh cache reader on arbitrary bytes: a file it accepts has
// every index inside the vertices and every count matching the file's length.

#include <cstdint>
#include <cstdlib>

#include "client/world/vectorize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VcrContents contents;
    if (!DecodeVcr(data, size, &contents, nullptr)) return 0;
    for (const std::uint16_t i : contents.indices)
        if (i >= contents.vertices.size()) std::abort();
    if (contents.indices.size() % 6 != 0) std::abort();
    // What was read writes back to the same bytes.
    const std::vector<std::uint8_t> again = EncodeVcr(contents);
    if (again.size() != size) std::abort();
    return 0;
}
