/*
 * Builds whole texture files in memory as byte strings: a little-endian header first, then pixels
 * or blocks. Most writers take 0xAARRGGBB pixels, top row first, and reorder or pack them as the
 * format needs; WriteDdsMasks stores raw values as given. The DDS writers share one header builder
 * and differ in flags, masks and payload. Callers must pass w * h pixels, as the TGA, BMP and DXT1
 * loops index the list by width and height.
 */
#include "texture_writer.h"

#include "platform/byteorder.h"

namespace {

using plat::AppendU16;
using plat::AppendU32;

// A pixel of 3 or 4 bytes, blue first.
void PutPixel(std::string& s, std::uint32_t p, int bytes) {
    // Little-endian order turns 0xAARRGGBB into B, G, R, A, so keeping three bytes drops just the
    // alpha.
    char b[4];
    plat::StoreU32(b, p);
    s.append(b, bytes == 4 ? 4 : 3);
}

// Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFFFF8040 gives 0xF800 | 0x0400 | 0x0008
// = 0xFC08.
std::uint32_t To565(std::uint32_t p) { return ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F); }

// The magic and 31 fields of four bytes make 128 bytes; height goes before width.
std::string DdsHeader(int w, int h, std::uint32_t pfFlags, std::uint32_t fourCC, std::uint32_t bits, std::uint32_t r,
                      std::uint32_t g, std::uint32_t b, std::uint32_t a = 0) {
    std::string s = "DDS ";
    AppendU32(s, 124);
    AppendU32(s, 0x1007);
    AppendU32(s, static_cast<std::uint32_t>(h));
    AppendU32(s, static_cast<std::uint32_t>(w));
    for (int i = 0; i < 3 + 11; ++i) AppendU32(s, 0);  // pitch, depth, mip count, reserved
    AppendU32(s, 32);
    AppendU32(s, pfFlags);
    AppendU32(s, fourCC);
    AppendU32(s, bits);
    AppendU32(s, r);
    AppendU32(s, g);
    AppendU32(s, b);
    AppendU32(s, a);
    for (int i = 0; i < 5; ++i) AppendU32(s, i == 0 ? 0x1000 : 0);  // caps
    return s;
}

}  // namespace

std::string WriteTga(int w, int h, const std::vector<std::uint32_t>& px, int bits, bool rle, bool topDown) {
    std::string s(18, '\0');
    s[2] = static_cast<char>(rle ? 10 : 2);
    plat::StoreU16(s.data() + 12, static_cast<std::uint16_t>(w));
    plat::StoreU16(s.data() + 14, static_cast<std::uint16_t>(h));
    s[16] = static_cast<char>(bits);
    // Bit 0x20 says the first stored row is the top one, so it must agree with the row order built
    // below.
    s[17] = static_cast<char>((bits == 32 ? 8 : 0) | (topDown ? 0x20 : 0));
    const int bytes = bits / 8;
    std::vector<std::uint32_t> order;
    for (int r = 0; r < h; ++r) {
        const int row = topDown ? r : h - 1 - r;
        for (int x = 0; x < w; ++x) order.push_back(px[static_cast<std::size_t>(row) * w + x]);
    }
    for (std::size_t i = 0; i < order.size();) {
        if (!rle) {
            PutPixel(s, order[i++], bytes);
            continue;
        }
        // A run's length less one goes into seven bits, hence the limit of 128: three equal pixels
        // give 0x82 and one pixel. Runs may cross from one row to the next.
        std::size_t run = 1;
        while (i + run < order.size() && order[i + run] == order[i] && run < 128) ++run;
        if (run > 1) {
            s += static_cast<char>(0x80 | (run - 1));
            PutPixel(s, order[i], bytes);
        } else {
            s += static_cast<char>(0);
            PutPixel(s, order[i], bytes);
        }
        i += run;
    }
    return s;
}

std::string WriteBmp24(int w, int h, const std::vector<std::uint32_t>& px) {
    // Rows are padded to a multiple of four bytes: w = 3 has 9 bytes of pixels and a stride of 12.
    const int stride = (w * 3 + 3) & ~3;
    std::string s = "BM";
    AppendU32(s, static_cast<std::uint32_t>(54 + stride * h));
    AppendU32(s, 0);
    AppendU32(s, 54);
    AppendU32(s, 40);
    AppendU32(s, static_cast<std::uint32_t>(w));
    AppendU32(s, static_cast<std::uint32_t>(h));
    AppendU16(s, 1);
    AppendU16(s, 24);
    for (int i = 0; i < 6; ++i) AppendU32(s, 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) PutPixel(s, px[static_cast<std::size_t>(y) * w + x], 3);
        s.append(static_cast<std::size_t>(stride - w * 3), '\0');
    }
    return s;
}

std::string WriteDds565(int w, int h, const std::vector<std::uint32_t>& px) {
    std::string s = DdsHeader(w, h, 0x40, 0, 16, 0xF800, 0x07E0, 0x001F);
    for (std::uint32_t p : px) AppendU16(s, To565(p));
    return s;
}

std::string WriteDdsMasks(int w, int h, int bits, const std::array<std::uint32_t, 4>& masks,
                          const std::vector<std::uint32_t>& raw) {
    const std::uint32_t alphaFlag = masks[3] ? 0x1 : 0;
    std::string s = DdsHeader(w, h, 0x40 | alphaFlag, 0, static_cast<std::uint32_t>(bits), masks[0], masks[1], masks[2], masks[3]);
    for (std::uint32_t v : raw)
        for (int k = 0; k < bits / 8; ++k) s += static_cast<char>((v >> (8 * k)) & 255);
    return s;
}

std::string WriteDdsDxt1(int w, int h, const std::vector<std::uint32_t>& px) {
    std::string s = DdsHeader(w, h, 0x4, 0x31545844, 0, 0, 0, 0);
    // Sizes round up to whole blocks, so w = 5 gives two; a block's top-left pixel still lies
    // inside the image.
    for (int by = 0; by < (h + 3) / 4; ++by)
        for (int bx = 0; bx < (w + 3) / 4; ++bx) {
            const std::uint32_t c = To565(px[static_cast<std::size_t>(by * 4) * w + bx * 4]);
            AppendU16(s, c);
            AppendU16(s, 0);  // c0 > c1 unless c is black: four-colour mode, every index 0
            AppendU32(s, 0);
        }
    return s;
}
