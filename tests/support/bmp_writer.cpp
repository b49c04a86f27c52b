#include "bmp_writer.h"

namespace {

void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 255);
    out += static_cast<char>((v >> 8) & 255);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// File header, info header and palette; the pixel rows follow.
std::string headers(int width, int height, int bits, const std::vector<std::uint32_t>& palette, bool topDown) {
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bits + 31) / 32 * 4;
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size()) * 4;
    std::string out = "BM";
    put32(out, offset + stride * static_cast<std::uint32_t>(height));
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(topDown ? -height : height));
    put16(out, 1);
    put16(out, static_cast<unsigned>(bits));
    put32(out, 0);  // BI_RGB
    put32(out, stride * static_cast<std::uint32_t>(height));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, static_cast<std::uint32_t>(palette.size()));
    put32(out, 0);
    for (std::uint32_t c : palette) put32(out, c & 0xFFFFFF);  // blue, green, red, 0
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
    const int pad = (4 - width % 4) % 4;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) out += static_cast<char>(indices[static_cast<size_t>(y) * width + x]);
        out.append(static_cast<size_t>(pad), '\0');
    }
    return out;
}
