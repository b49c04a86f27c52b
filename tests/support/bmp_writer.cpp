/*
 * Builds uncompressed BMP files in memory, as bytes in a std::string, from pixels given top row
 * first. Both writers take their headers from one helper, which works out the padded row size, and
 * then append the rows themselves, so their own padding must agree with that size. The pixel
 * vectors must hold width * height entries.
 */
#include "bmp_writer.h"

#include "platform/byteorder.h"

namespace {

using plat::AppendU16;
using plat::AppendU32;

// File header, info header and palette; the pixel rows follow.
std::string headers(int width, int height, int bits, const std::vector<std::uint32_t>& palette, bool topDown) {
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits make 72 bits, (72 + 31) /
    // 32 = 3 words, so 12 bytes.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bits + 31) / 32 * 4;
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size()) * 4;
    std::string out = "BM";
    AppendU32(out, offset + stride * static_cast<std::uint32_t>(height));
    AppendU32(out, 0);
    AppendU32(out, offset);
    AppendU32(out, 40);
    AppendU32(out, static_cast<std::uint32_t>(width));
    // A negative height marks rows stored from the top; the sizes still use the positive one.
    AppendU32(out, static_cast<std::uint32_t>(topDown ? -height : height));
    AppendU16(out, 1);
    AppendU16(out, static_cast<unsigned>(bits));
    AppendU32(out, 0);  // BI_RGB
    AppendU32(out, stride * static_cast<std::uint32_t>(height));
    AppendU32(out, 2835);
    AppendU32(out, 2835);
    AppendU32(out, static_cast<std::uint32_t>(palette.size()));
    AppendU32(out, 0);
    for (std::uint32_t c : palette) AppendU32(out, c & 0xFFFFFF);  // blue, green, red, 0
    return out;
}

}  // namespace

std::string BmpFile24(int width, int height, const std::vector<std::uint32_t>& rgb, bool topDown) {
    std::string out = headers(width, height, 24, {}, topDown);
    const int pad = (4 - width * 3 % 4) % 4;
    for (int i = 0; i < height; ++i) {
        const int y = topDown ? i : height - 1 - i;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = rgb[static_cast<size_t>(y) * width + x];
            out += static_cast<char>(c & 255);
            out += static_cast<char>((c >> 8) & 255);
            out += static_cast<char>((c >> 16) & 255);
        }
        out.append(static_cast<size_t>(pad), '\0');
    }
    return out;
}

std::string BmpFile8(int width, int height, const std::vector<std::uint32_t>& palette,
                     const std::vector<std::uint8_t>& indices) {
    std::string out = headers(width, height, 8, palette, false);
    // The outer % 4 turns a pad of 4 into 0: width 5 needs 3 bytes, width 4 none.
    const int pad = (4 - width % 4) % 4;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) out += static_cast<char>(indices[static_cast<size_t>(y) * width + x]);
        out.append(static_cast<size_t>(pad), '\0');
    }
    return out;
}
