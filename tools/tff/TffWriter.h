#pragma once
// Writes the character generator's image files: raw "Tolvark" images (a
// 16-byte header and four bytes a pixel), the TFF layer packs (a count, a
// table of 20-byte entries and the entries' pixels) and the TFF palette pack
// (a count and 768-byte palettes). docs/tff-format.md describes the formats.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tff {

using Palette = std::array<std::uint8_t, 768>;

// One layer of a pack: where it lies on the base image, its size and its
// pixels (bytes a pixel as the pack says).
struct Layer {
    std::int32_t x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// A raw image file of width x height pixels of four bytes (red, green, blue, alpha).
std::string RawImage(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba);
// Reads a raw image file; false for another magic or a file shorter than it says.
bool ReadRawImage(const std::string& bytes, std::uint32_t* width, std::uint32_t* height, std::vector<std::uint8_t>* rgba);

// A layer pack. The stored count is the number of layers unless given; the
// offsets are counted from the start of the file.
std::string LayerPack(const std::vector<Layer>& layers, int bytesPerPixel, std::optional<std::uint32_t> count = {});
// A palette pack: the count, then each palette's 256 colours of three bytes.
std::string PalettePack(const std::vector<Palette>& palettes);

// A raw image's pixels as a layer of 2 bytes a pixel (the first byte and the
// alpha) or 4, cut to the rectangle of the pixels whose alpha is above 10; the
// rectangle's corner becomes x and y. An image without such a pixel stays whole.
Layer TrimmedLayer(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba, int bytesPerPixel);

}  // namespace tff
