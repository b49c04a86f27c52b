#pragma once
// Windows BMP files (BI_RGB) for tests of the bitmap readers.

#include <cstdint>
#include <string>
#include <vector>

// A 24-bit BMP of width x height pixels given as 0xRRGGBB, top row first; the file
// stores its rows from the bottom unless topDown.
std::string BmpFile24(int width, int height, const std::vector<std::uint32_t>& rgb, bool topDown = false);
// An 8-bit BMP with a palette of 0xRRGGBB entries and one index a pixel, top row first.
std::string BmpFile8(int width, int height, const std::vector<std::uint32_t>& palette,
                     const std::vector<std::uint8_t>& indices);
