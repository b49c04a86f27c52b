// Every reader checks sizes and offsets against the bytes it was given before
// it touches them; images above kMaxSide on a side are refused.

#include "Orvane/TextureFile.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Orvane/String.h"
#include "platform/byteorder.h"

namespace {

// At the limit an image takes 4096 * 4096 * 4 = 67,108,864 bytes, so the size products computed
// after SizeOk fit even a 32-bit std::size_t.
constexpr int kMaxSide = 4096;

using Pixels = std::uint32_t*;
using plat::LoadU16;
using plat::LoadU32;

// The memory comes from calloc, so a decoder that gives up after this call must hand it to
// std::free, as must whoever receives the finished image. The width is widened before the
// multiplication to keep the product out of int arithmetic.
Pixels Alloc(int w, int h) {
    return static_cast<Pixels>(std::calloc(static_cast<std::size_t>(w) * h, sizeof(std::uint32_t)));
}

// Zero must be refused as well as oversize: the TGA decoder divides by the width, and the later
// casts to unsigned types rely on positive sides.
bool SizeOk(long w, long h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

// Nothing is masked here, so each channel must already lie in 0..255; a larger value would spill
// into its neighbour.
std::uint32_t Argb(int a, int r, int g, int b) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// Repeats the top three bits in the low ones so that 0..31 spreads over the whole 0..255: 31 gives
// 248 | 7 = 255 and 16 gives 128 | 4 = 132. The input must not exceed 31.
int Scale5(std::uint32_t v) { return static_cast<int>((v << 3) | (v >> 2)); }

// A packed pixel of up to 32 bits through its channel masks (a zero mask reads as full).
struct MaskReader {
    std::uint32_t mask[4];  // r, g, b, a
    int shift[4] = {}, bits[4] = {};
    explicit MaskReader(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) : mask{r, g, b, a} {
        // Trailing zeros give the shift and the run of ones above them gives the width: 0xF800
        // yields shift 11 and 5 bits. Testing m first keeps a zero mask from looping for ever.
        for (int k = 0; k < 4; ++k) {
            std::uint32_t m = mask[k];
            while (m && !(m & 1)) m >>= 1, ++shift[k];
            while (m & 1) m >>= 1, ++bits[k];
        }
    }
    int Channel(std::uint32_t p, int k) const {
        if (!bits[k]) return 255;
        // 64-bit so that a full 32-bit mask neither over-shifts nor wraps; only the
        // mask's lowest run of bits is read, so the value never exceeds 255.
        const std::uint64_t top = (std::uint64_t{1} << bits[k]) - 1;
        const std::uint64_t v = (p >> shift[k]) & top;
        // Scales by the largest value the mask can hold, rounding down: 16 in a 5-bit channel
        // gives 16 * 255 / 31 = 131, and 31 gives 255.
        return static_cast<int>(v * 255 / top);
    }
    std::uint32_t Read(std::uint32_t p) const { return Argb(Channel(p, 3), Channel(p, 0), Channel(p, 1), Channel(p, 2)); }
};

// ---- TGA -----------------------------------------------------------------------------------

// One pixel of a TGA image or colour map, from `bytes` bytes.
std::uint32_t TgaPixel(const std::uint8_t* p, int bytes, bool grey, int alphaBits) {
    switch (bytes) {
    case 1: return grey ? Argb(255, p[0], p[0], p[0]) : 0;
    case 2: {
        const std::uint32_t v = LoadU16(p);
        // With two bytes per pixel the top bit is the whole alpha, either 0 or 255. It counts only
        // when the descriptor declares alpha bits; otherwise the pixel is opaque.
        const int a = alphaBits ? ((v & 0x8000) ? 255 : 0) : 255;
        return Argb(a, Scale5((v >> 10) & 31), Scale5((v >> 5) & 31), Scale5(v & 31));
    }
    case 3: return Argb(255, p[2], p[1], p[0]);
    default: return Argb(alphaBits ? p[3] : 255, p[2], p[1], p[0]);
    }
}

// Reads the header, then the optional colour map, then the pixels, with `at` as the read position
// throughout. Raw and run-length data both go through store. The size and alpha outputs are
// written only once the whole image has been filled.
Pixels DecodeTga(const std::uint8_t* d, std::size_t n, int* width, int* height, bool* alpha) {
    if (n < 18) return nullptr;
    const int idLength = d[0], mapType = d[1], type = d[2];
    const int mapFirst = static_cast<int>(LoadU16(d + 3)), mapLength = static_cast<int>(LoadU16(d + 5)), mapBits = d[7];
    const int w = static_cast<int>(LoadU16(d + 12)), h = static_cast<int>(LoadU16(d + 14)), depth = d[16], desc = d[17];
    const bool rle = type >= 9, mapped = (type & 7) == 1, grey = (type & 7) == 3;
    // The low three bits give the kind (1 mapped, 2 true colour, 3 grey) and adding 8 means
    // run-length, so type 10 is run-length true colour. The range tests leave just 1 to 3 and 9 to
    // 11.
    if ((type & 7) < 1 || (type & 7) > 3 || (type > 3 && type < 9) || type > 11 || !SizeOk(w, h)) return nullptr;
    // Rounding up makes a 15-bit pixel occupy two bytes, like a 16-bit one.
    const int bytes = (depth + 7) / 8;
    if (mapped ? depth != 8 : !(grey ? depth == 8 : (depth == 15 || depth == 16 || depth == 24 || depth == 32)))
        return nullptr;
    const int alphaBits = desc & 15;
    std::size_t at = 18 + static_cast<std::size_t>(idLength);
    std::vector<std::uint32_t> map;
    // A map is consumed even when the pixels do not use it, because the pixel data starts behind
    // it. Mapped pixels without a map are refused below.
    if (mapType == 1) {
        const int mapBytes = (mapBits + 7) / 8;
        if (mapBytes < 2 || mapBytes > 4 || at + static_cast<std::size_t>(mapLength) * mapBytes > n) return nullptr;
        for (int i = 0; i < mapLength; ++i) map.push_back(TgaPixel(d + at + static_cast<std::size_t>(i) * mapBytes, mapBytes, false, alphaBits));
        at += static_cast<std::size_t>(mapLength) * mapBytes;
    } else if (mapped) {
        return nullptr;
    }
    Pixels out = Alloc(w, h);
    if (!out) return nullptr;
    const std::size_t total = static_cast<std::size_t>(w) * h;
    const bool topDown = desc & 0x20;
    // Takes the pixel's number in file order and places it in a top-first image. Unless descriptor
    // bit 0x20 is set the rows are flipped: with h = 4, file row 0 lands in output row 3.
    auto store = [&](std::size_t i, const std::uint8_t* p) {
        std::uint32_t c;
        if (mapped) {
            // File indices start at mapFirst while the vector starts at 0: with mapFirst 16, byte
            // 20 picks entry 4. An index outside the map becomes transparent black.
            const int index = p[0] - mapFirst;
            c = index >= 0 && index < static_cast<int>(map.size()) ? map[static_cast<std::size_t>(index)] : 0;
        } else {
            c = TgaPixel(p, bytes, grey, alphaBits);
        }
        const std::size_t row = i / static_cast<std::size_t>(w), col = i % static_cast<std::size_t>(w);
        out[(topDown ? row : static_cast<std::size_t>(h) - 1 - row) * static_cast<std::size_t>(w) + col] = c;
    };
    std::size_t i = 0;
    while (i < total) {
        if (!rle) {
            if (at + static_cast<std::size_t>(bytes) > n) break;
            store(i++, d + at);
            at += static_cast<std::size_t>(bytes);
            continue;
        }
        if (at >= n) break;
        const int header = d[at++];
        // The low seven bits hold the count less one, so a packet covers 1 to 128 pixels: 0x83
        // repeats one pixel four times, while 0x03 is followed by four separate pixels.
        const std::size_t count = static_cast<std::size_t>(header & 0x7F) + 1;
        if (header & 0x80) {
            if (at + static_cast<std::size_t>(bytes) > n) break;
            // The test on i cuts off a packet that runs past the last pixel. Packets may cross row
            // ends, since store derives the row from i.
            for (std::size_t k = 0; k < count && i < total; ++k) store(i++, d + at);
            at += static_cast<std::size_t>(bytes);
        } else {
            if (at + count * static_cast<std::size_t>(bytes) > n) break;
            for (std::size_t k = 0; k < count && i < total; ++k) store(i++, d + at + k * static_cast<std::size_t>(bytes));
            at += count * static_cast<std::size_t>(bytes);
        }
    }
    // Breaking out of the loop early means the data ran out; a partly filled image is discarded
    // rather than returned.
    if (i < total) {
        std::free(out);
        return nullptr;
    }
    *width = w;
    *height = h;
    *alpha = alphaBits != 0 && (depth == 32 || depth == 16 || (mapped && mapBits == 32));
    return out;
}

// ---- BMP / DIB -------------------------------------------------------------------------------

Pixels DecodeBmp(const std::uint8_t* d, std::size_t n, int* width, int* height, bool* alpha) {
    // A DIB may come without the 14-byte file header.
    std::size_t info = 0, bits = 0;
    // Without the file header, `bits` stays 0 and the pixel position is worked out below from the
    // header and palette sizes. A stored offset of 0 is treated the same way.
    if (n >= 14 && d[0] == 'B' && d[1] == 'M') {
        info = 14;
        bits = LoadU32(d + 10);
    }
    if (n < info + 40) return nullptr;
    const std::uint32_t infoSize = LoadU32(d + info);
    const long w = static_cast<std::int32_t>(LoadU32(d + info + 4)), hs = static_cast<std::int32_t>(LoadU32(d + info + 8));
    const int bitCount = static_cast<int>(LoadU16(d + info + 14));
    const std::uint32_t compression = LoadU32(d + info + 16), used = LoadU32(d + info + 32);
    const long h = hs < 0 ? -hs : hs;
    // The subtraction cannot wrap, because the check above has already established that n is at
    // least info + 40.
    if (infoSize < 40 || infoSize > n - info || compression != 0 || !SizeOk(w, h)) return nullptr;
    if (bitCount != 8 && bitCount != 24 && bitCount != 32) return nullptr;
    std::vector<std::uint32_t> palette;
    if (bitCount == 8) {
        // A colour count of 0 stands for the full 256 entries. Entries are four bytes in blue,
        // green, red order, and the fourth byte is not read.
        const std::size_t entries = used ? used : 256;
        const std::size_t at = info + infoSize;
        if (entries > 256 || at + entries * 4 > n) return nullptr;
        for (std::size_t i = 0; i < entries; ++i) palette.push_back(Argb(255, d[at + i * 4 + 2], d[at + i * 4 + 1], d[at + i * 4]));
        if (!bits) bits = at + entries * 4;
    } else if (!bits) {
        bits = info + infoSize;
    }
    // Rows are padded to a multiple of four bytes: five 24-bit pixels take 15 bytes and the stride
    // becomes 16.
    const std::size_t stride = (static_cast<std::size_t>(w) * bitCount / 8 + 3) & ~std::size_t{3};
    // `bits` is compared first so that n - bits cannot wrap below zero.
    if (bits > n || stride * static_cast<std::size_t>(h) > n - bits) return nullptr;
    Pixels out = Alloc(static_cast<int>(w), static_cast<int>(h));
    if (!out) return nullptr;
    for (long y = 0; y < h; ++y) {
        // A positive height means the rows are stored bottom first, so output row 0 reads the last
        // stored row; a negative height means they are already top first.
        const std::uint8_t* row = d + bits + stride * static_cast<std::size_t>(hs < 0 ? y : h - 1 - y);
        for (long x = 0; x < w; ++x) {
            std::uint32_t c;
            // A palette shorter than 256 entries leaves some byte values without a colour; those
            // become opaque black.
            if (bitCount == 8) c = row[x] < palette.size() ? palette[row[x]] : 0xFF000000u;
            else if (bitCount == 24) c = Argb(255, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
            else c = Argb(255, row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = c;
        }
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    *alpha = false;
    return out;
}

// ---- DDS -------------------------------------------------------------------------------------

void Colour565(std::uint32_t v, int* r, int* g, int* b) {
    *r = Scale5(v >> 11);
    *g = static_cast<int>((((v >> 5) & 63) << 2) | (((v >> 5) & 63) >> 4));
    *b = Scale5(v & 31);
}

// One 4x4 colour block; three-colour mode (with transparent black) only when allowed.
void ColourBlock(const std::uint8_t* p, bool threeColour, std::uint32_t out[16]) {
    const std::uint32_t c0 = LoadU16(p), c1 = LoadU16(p + 2), idx = LoadU32(p + 4);
    int r[4], g[4], b[4], a[4] = {255, 255, 255, 255};
    Colour565(c0, &r[0], &g[0], &b[0]);
    Colour565(c1, &r[1], &g[1], &b[1]);
    // The order of the two raw 16-bit colours selects the mode. In four-colour mode, red endpoints
    // 255 and 0 give 170 and 85 between them; the other mode has one midpoint and a transparent
    // entry.
    if (c0 > c1 || !threeColour) {
        r[2] = (2 * r[0] + r[1]) / 3, g[2] = (2 * g[0] + g[1]) / 3, b[2] = (2 * b[0] + b[1]) / 3;
        r[3] = (r[0] + 2 * r[1]) / 3, g[3] = (g[0] + 2 * g[1]) / 3, b[3] = (b[0] + 2 * b[1]) / 3;
    } else {
        r[2] = (r[0] + r[1]) / 2, g[2] = (g[0] + g[1]) / 2, b[2] = (b[0] + b[1]) / 2;
        r[3] = g[3] = b[3] = 0, a[3] = 0;
    }
    for (int i = 0; i < 16; ++i) {
        // Two bits per pixel, row by row with the top-left pixel in the lowest bits.
        const int k = static_cast<int>((idx >> (2 * i)) & 3);
        out[i] = Argb(a[k], r[k], g[k], b[k]);
    }
}

// The header takes 128 bytes, magic included, and only the first w by h image behind it is
// decoded. The output is allocated before the format is examined, so each refusal after that point
// has to free it.
Pixels DecodeDds(const std::uint8_t* d, std::size_t n, int* width, int* height, bool* alpha) {
    if (n < 128 || std::memcmp(d, "DDS ", 4) != 0 || LoadU32(d + 4) != 124 || LoadU32(d + 76) != 32) return nullptr;
    const long h = LoadU32(d + 12), w = LoadU32(d + 16);
    const std::uint32_t pfFlags = LoadU32(d + 80), fourCC = LoadU32(d + 84), bitCount = LoadU32(d + 88);
    if (!SizeOk(w, h)) return nullptr;
    const std::uint8_t* src = d + 128;
    const std::size_t avail = n - 128;
    Pixels out = Alloc(static_cast<int>(w), static_cast<int>(h));
    if (!out) return nullptr;
    // Blocks cover whole 4x4 areas, so their pixels may lie beyond the image; these are dropped. A
    // width of 6 decodes two blocks, and columns 6 and 7 are ignored.
    auto put = [&](long x, long y, std::uint32_t c) {
        if (x < w && y < h) out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = c;
    };
    if (pfFlags & 0x4) {  // compressed
        // The constants are the letters DXT1, DXT3 and DXT5 read as little-endian 32-bit numbers.
        // Another code gives 0 and is refused below.
        const int kind = fourCC == 0x31545844 ? 1 : fourCC == 0x33545844 ? 3 : fourCC == 0x35545844 ? 5 : 0;
        const std::size_t blockBytes = kind == 1 ? 8 : 16;
        const std::size_t bw = static_cast<std::size_t>(w + 3) / 4, bh = static_cast<std::size_t>(h + 3) / 4;
        if (!kind || bw * bh * blockBytes > avail) {
            std::free(out);
            return nullptr;
        }
        for (std::size_t by = 0; by < bh; ++by)
            for (std::size_t bx = 0; bx < bw; ++bx) {
                const std::uint8_t* p = src + (by * bw + bx) * blockBytes;
                std::uint32_t px[16];
                // Kind 1 has just the 8-byte colour block; the others put 8 bytes of alpha before
                // it, and their colours always use four-colour mode.
                ColourBlock(kind == 1 ? p : p + 8, kind == 1, px);
                if (kind == 3) {
                    for (int i = 0; i < 16; ++i) {
                        // Each byte holds two pixels, the even one in the low half. Multiplying by
                        // 17 maps 0..15 exactly onto 0..255, so 8 becomes 136.
                        const int a4 = (p[i / 2] >> ((i & 1) * 4)) & 15;
                        px[i] = (px[i] & 0xFFFFFF) | (static_cast<std::uint32_t>(a4 * 17) << 24);
                    }
                } else if (kind == 5) {
                    int a[8] = {p[0], p[1]};
                    // The endpoint order selects the table: 255 and 0 give six steps between them,
                    // starting at 6 * 255 / 7 = 218. Otherwise there are four steps, and the last
                    // two entries are fixed at 0 and 255.
                    if (a[0] > a[1]) {
                        for (int k = 1; k < 7; ++k) a[k + 1] = ((7 - k) * a[0] + k * a[1]) / 7;
                    } else {
                        for (int k = 1; k < 5; ++k) a[k + 1] = ((5 - k) * a[0] + k * a[1]) / 5;
                        a[6] = 0, a[7] = 255;
                    }
                    std::uint64_t bitsA = 0;
                    // The sixteen 3-bit indices fill 48 bits and some straddle bytes, so the six
                    // bytes are joined into one number first.
                    for (int k = 0; k < 6; ++k) bitsA |= static_cast<std::uint64_t>(p[2 + k]) << (8 * k);
                    for (int i = 0; i < 16; ++i)
                        px[i] = (px[i] & 0xFFFFFF) | (static_cast<std::uint32_t>(a[(bitsA >> (3 * i)) & 7]) << 24);
                }
                for (int i = 0; i < 16; ++i)
                    put(static_cast<long>(bx * 4) + (i & 3), static_cast<long>(by * 4) + (i >> 2), px[i]);
            }
        *alpha = kind != 1;
    } else if ((pfFlags & 0x40) && (bitCount == 16 || bitCount == 24 || bitCount == 32)) {
        // Without the alpha flag the alpha mask is passed as 0, which makes each pixel opaque
        // whatever the header field holds.
        const MaskReader masks(LoadU32(d + 92), LoadU32(d + 96), LoadU32(d + 100), (pfFlags & 0x1) ? LoadU32(d + 104) : 0);
        const std::size_t bytes = bitCount / 8, stride = static_cast<std::size_t>(w) * bytes;
        if (stride * static_cast<std::size_t>(h) > avail) {
            std::free(out);
            return nullptr;
        }
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x) {
                const std::uint8_t* p = src + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * bytes;
                std::uint32_t v = 0;
                // Assembling byte by byte lets a 24-bit pixel be read without touching a fourth
                // byte, which for the last pixel could lie past the data.
                for (std::size_t k = 0; k < bytes; ++k) v |= static_cast<std::uint32_t>(p[k]) << (8 * k);
                put(x, y, masks.Read(v));
            }
        *alpha = (pfFlags & 0x1) != 0;
    } else {
        std::free(out);
        return nullptr;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return out;
}

}  // namespace

// Picks the decoder by extension alone. On failure *width and *height keep their old values, while
// *alpha is already false once the two null checks have passed.
std::uint32_t* DecodeTextureFile(const std::uint8_t* data, std::size_t size, const char* extension, int* width,
                                 int* height, bool* alpha) {
    if (!data || !extension) return nullptr;
    *alpha = false;
    if (StrEqualNoCase(extension, "TGA")) return DecodeTga(data, size, width, height, alpha);
    if (StrEqualNoCase(extension, "BMP") || StrEqualNoCase(extension, "DIB")) return DecodeBmp(data, size, width, height, alpha);
    if (StrEqualNoCase(extension, "DDS")) return DecodeDds(data, size, width, height, alpha);
    return nullptr;
}
