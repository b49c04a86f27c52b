// tffbuild: makes the character generator's TFF packs from source images.
//   tffbuild layers OUT.TFF 2|4 SOURCE.RGBA...   a layer pack: each raw image
//       trimmed to the pixels whose alpha is above 10, 2 bytes a pixel (the
//       first byte and the alpha) or 4
//   tffbuild palettes OUT.TFF SOURCE.BMP...      a palette pack: the first 256
//       pixels of each 24-bit BMP, from the top-left row by row
// Sources are taken in the order given, so a sorted list gives the same pack.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/tff/TffWriter.h"

namespace {

std::string ReadAll(const char* path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t Get(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + i])) << (8 * i);
    return v;
}

// The first 256 pixels of a 24-bit BMP (red, green, blue); false for another file.
bool BmpPalette(const std::string& b, tff::Palette* out) {
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Get(b, 28, 2) != 24 || Get(b, 30, 4) != 0) return false;
    const std::uint32_t offset = Get(b, 10, 4);
    const auto width = static_cast<std::int32_t>(Get(b, 18, 4)), height = static_cast<std::int32_t>(Get(b, 22, 4));
    if (width <= 0 || height == 0) return false;
    const bool topDown = height < 0;
    const std::uint32_t rows = static_cast<std::uint32_t>(topDown ? -height : height);
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~3ull;
    if (b.size() < offset || (b.size() - offset) / stride < rows || static_cast<std::uint64_t>(width) * rows < 256) return false;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t row = static_cast<std::uint32_t>(i / width), column = static_cast<std::uint32_t>(i % width);
        const std::uint32_t fileRow = topDown ? row : rows - 1 - row;
        const std::size_t at = offset + static_cast<std::size_t>(fileRow * stride) + column * 3;
        (*out)[3 * i] = static_cast<std::uint8_t>(b[at + 2]);
        (*out)[3 * i + 1] = static_cast<std::uint8_t>(b[at + 1]);
        (*out)[3 * i + 2] = static_cast<std::uint8_t>(b[at]);
    }
    return true;
}

int Usage() {
    std::cerr << "usage: tffbuild layers OUT.TFF 2|4 SOURCE.RGBA...\n       tffbuild palettes OUT.TFF SOURCE.BMP...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    std::string pack;
    if (std::strcmp(argv[1], "layers") == 0) {
        const int bytes = std::atoi(argv[3]);
        if (bytes != 2 && bytes != 4) return Usage();
        std::vector<tff::Layer> layers;
        for (int i = 4; i < argc; ++i) {
            bool ok = false;
            const std::string source = ReadAll(argv[i], &ok);
            std::uint32_t w = 0, h = 0;
            std::vector<std::uint8_t> rgba;
            if (!ok || !tff::ReadRawImage(source, &w, &h, &rgba) || w == 0 || h == 0) {
                std::cerr << "tffbuild: " << argv[i] << ": not a raw image\n";
                return 1;
            }
            layers.push_back(tff::TrimmedLayer(w, h, rgba, bytes));
        }
        pack = tff::LayerPack(layers, bytes);
    } else if (std::strcmp(argv[1], "palettes") == 0) {
        std::vector<tff::Palette> palettes;
        for (int i = 3; i < argc; ++i) {
            bool ok = false;
            tff::Palette p{};
            if (BmpPalette(ReadAll(argv[i], &ok), &p) && ok) palettes.push_back(p);
            else std::cerr << "tffbuild: " << argv[i] << ": skipped, not a 24-bit BMP of 256 pixels\n";
        }
        if (palettes.empty()) return 1;
        pack = tff::PalettePack(palettes);
    } else {
        return Usage();
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(pack.data(), static_cast<std::streamsize>(pack.size()));
    return out ? 0 : 1;
}
