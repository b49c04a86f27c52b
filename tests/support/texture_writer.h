#pragma once
// Writes small TGA, BMP and DDS texture files from 0xAARRGGBB pixels (top row
// first) for the material tests.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// 24- or 32-bit true-colour TGA, raw or run-length coded, stored bottom-up unless topDown.
std::string WriteTga(int w, int h, const std::vector<std::uint32_t>& pixels, int bits, bool rle, bool topDown = false);
// 24-bit BMP with its file header (a DIB is the same without the first 14 bytes).
std::string WriteBmp24(int w, int h, const std::vector<std::uint32_t>& pixels);
// DDS of 5:6:5 pixels.
std::string WriteDds565(int w, int h, const std::vector<std::uint32_t>& pixels);
// DDS of raw packed values of 16, 24 or 32 bits read through the masks r, g, b, a
// (an alpha mask of 0 leaves the alpha flag off).
std::string WriteDdsMasks(int w, int h, int bits, const std::array<std::uint32_t, 4>& masks,
                          const std::vector<std::uint32_t>& raw);
// DDS with DXT1 blocks, each block one colour (that of its top-left pixel).
std::string WriteDdsDxt1(int w, int h, const std::vector<std::uint32_t>& pixels);
