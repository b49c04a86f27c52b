#pragma once
// Writes PCX images for tests: 24-bit (three planes) and 8-bit indexed with a
// 256-colour palette at the end, run-length coded. Header fields can be
// overridden and the result cut, to make hostile files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PcxOptions {
    std::uint8_t manufacturer = 10;
    std::optional<std::uint8_t> planes;             // default: 3 or 1 by the writer
    std::optional<std::int16_t> bytesPerLine;       // default: the width rounded up to even
    std::optional<std::int16_t> xmax, ymax;         // default: width - 1, height - 1
    std::optional<std::size_t> cut;                 // keep only the first bytes
};

// A 24-bit image from 0x00RRGGBB pixels, row by row.
std::string WritePcx24(int width, int height, const std::vector<std::uint32_t>& pixels, const PcxOptions& options = {});
// An 8-bit image from palette indices and 256 colours 0x00RRGGBB.
std::string WritePcx8(int width, int height, const std::vector<std::uint8_t>& indices,
                      const std::vector<std::uint32_t>& palette, const PcxOptions& options = {});
