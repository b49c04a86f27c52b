/*
 * Copies a locked block's pixels into a vector that outlives the lock, so tests can compare them
 * as plain values.
 */
#include "block_pixels.h"

#include "Orvane/Video.h"

std::vector<std::uint16_t> BlockPixels(BLOCK* block) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    auto* p = static_cast<const std::uint8_t*>(block->Lock(&desc));
    std::vector<std::uint16_t> out;
    if (!p) return out;
    for (int y = 0; y < block->height; ++y) {
        // lPitch counts bytes, so the step is made on the byte pointer before the cast to 16-bit
        // pixels.
        const auto* row = reinterpret_cast<const std::uint16_t*>(p + static_cast<std::size_t>(y) * desc.lPitch);
        out.insert(out.end(), row, row + block->width);
    }
    block->Unlock();
    return out;
}
