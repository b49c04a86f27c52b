/*
 * Builds the image files as byte strings in memory and leaves disk access to the caller. Numbers
 * are stored as 32-bit values, lowest byte first, whatever the host's byte order. A source image
 * passes from ReadRawImage through TrimmedLayer to LayerPack, and the same bytes-a-pixel value
 * must go to both of the last two, or the table's offsets miss the pixels.
 */
#include "tools/tff/TffWriter.h"

#include <cstring>

namespace tff {

namespace {

// The closing zero is part of the magic, so the width starts at byte 8.
constexpr char kMagic[8] = {'T', 'o', 'l', 'v', 'a', 'r', 'k', '\0'};

void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

std::uint32_t Get32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    // The step through uint8_t stops a signed char such as 0xFF from spreading ones into the
    // higher bytes.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + i])) << (8 * i);
    return v;
}

}  // namespace

std::string RawImage(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
    std::string out(kMagic, sizeof kMagic);
    Put32(out, width);
    Put32(out, height);
    out.append(reinterpret_cast<const char*>(rgba.data()), rgba.size());
    return out;
}

bool ReadRawImage(const std::string& bytes, std::uint32_t* width, std::uint32_t* height, std::vector<std::uint8_t>* rgba) {
    if (bytes.size() < 16 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
    *width = Get32(bytes, 8);
    *height = Get32(bytes, 12);
    // In 32 bits, 65536 x 65536 would wrap to 0 and pass the length check.
    const std::uint64_t n = static_cast<std::uint64_t>(*width) * *height * 4;
    // Surplus bytes are accepted and dropped; on failure here width and height are already set.
    if (bytes.size() - 16 < n) return false;
    rgba->assign(bytes.begin() + 16, bytes.begin() + 16 + static_cast<std::ptrdiff_t>(n));
    return true;
}

std::string LayerPack(const std::vector<Layer>& layers, int bytesPerPixel, std::optional<std::uint32_t> count) {
    std::string out;
    // A given count changes this number only; table and offsets still follow layers.size().
    Put32(out, count.value_or(static_cast<std::uint32_t>(layers.size())));
    // Two layers put the first pixels at 4 + 40 = 44; if that layer is 3 x 2 at 2 bytes, the
    // second starts at 56.
    std::uint32_t offset = 4 + 20 * static_cast<std::uint32_t>(layers.size());
    for (const Layer& l : layers) {
        Put32(out, offset);
        Put32(out, static_cast<std::uint32_t>(l.x));
        Put32(out, static_cast<std::uint32_t>(l.y));
        Put32(out, l.width);
        Put32(out, l.height);
        offset += l.width * l.height * static_cast<std::uint32_t>(bytesPerPixel);
    }
    for (const Layer& l : layers) out.append(reinterpret_cast<const char*>(l.pixels.data()), l.pixels.size());
    return out;
}

std::string PalettePack(const std::vector<Palette>& palettes) {
    std::string out;
    Put32(out, static_cast<std::uint32_t>(palettes.size()));
    for (const Palette& p : palettes) out.append(reinterpret_cast<const char*>(p.data()), p.size());
    return out;
}

Layer TrimmedLayer(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba, int bytesPerPixel) {
    // The bounds start inverted and stay so when no pixel qualifies, which the check after the
    // loop detects.
    std::uint32_t minX = width, maxX = 0, minY = height, maxY = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            if (rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] <= 10) continue;
            if (x < minX) minX = x;
            if (x > maxX) maxX = x;
            if (y < minY) minY = y;
            if (y > maxY) maxY = y;
        }
    if (minX > maxX || minY > maxY) minX = 0, maxX = width - 1, minY = 0, maxY = height - 1;
    Layer l;
    l.x = static_cast<std::int32_t>(minX);
    l.y = static_cast<std::int32_t>(minY);
    l.width = maxX - minX + 1;
    l.height = maxY - minY + 1;
    // Faint pixels inside the rectangle are kept, so rows stay complete.
    for (std::uint32_t y = minY; y <= maxY; ++y)
        for (std::uint32_t x = minX; x <= maxX; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            if (bytesPerPixel == 2) {
                l.pixels.push_back(p[0]);
                l.pixels.push_back(p[3]);
            } else {
                l.pixels.insert(l.pixels.end(), p, p + 4);
            }
        }
    return l;
}

}  // namespace tff
