// Images in memory for the character layers, their loaders and the transfer
// of a 24-bit image into a texture surface with its mip levels.

#include "client/toolkit/bmp.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "client/services/settings.h"
#include "platform/byteorder.h"
#include "platform/files.h"
#include "platform/gdi.h"

namespace {

// The array is eight bytes with the closing NUL, and ReadRawHeader compares all eight, so a header
// whose text merely starts with these seven letters is refused.
constexpr char kRawMagic[8] = {'T', 'o', 'l', 'v', 'a', 'r', 'k', '\0'};
constexpr std::uint32_t kBmpFileHeader = 14, kBmpInfoHeader = 40;

std::uint32_t Get32(const std::uint8_t* p) { return plat::LoadU32(p); }
std::uint16_t Get16(const std::uint8_t* p) { return plat::LoadU16(p); }

// A stream of the pack set, closed on every way out.
struct PackStream {
    // Null when the name is null or the open failed. Read does not test it, so each loader checks
    // the stream before its first read.
    PFSTREAM* stream;
    explicit PackStream(const char* name) : stream(name ? PackSet.Open(name, "rb") : nullptr) {}
    ~PackStream() {
        if (stream) PFClose(stream);
    }
    // A copy would hold the same stream, and the two destructors would close it twice.
    PackStream(const PackStream&) = delete;
    PackStream& operator=(const PackStream&) = delete;
    // With items of one byte the result is a byte count, so a short read counts as failure.
    bool Read(void* out, std::size_t n) { return PFRead(out, 1, n, stream) == n; }
};

// A raw file's header and the pixel bytes it announces, checked against the
// file's length before anything is allocated.
bool OpenRaw(PackStream& in, std::uint32_t* width, std::uint32_t* height, std::size_t* bytes) {
    std::uint8_t header[kRawHeaderSize];
    if (!in.stream || !in.Read(header, sizeof header) || !ReadRawHeader(header, width, height)) return false;
    *bytes = static_cast<std::size_t>(*width) * *height * 4;
    return PFSize(in.stream) - kRawHeaderSize >= *bytes;
}

void Put16(std::string& out, std::uint32_t v) { plat::AppendU16(out, static_cast<std::uint16_t>(v)); }
void Put32(std::string& out, std::uint32_t v) { plat::AppendU32(out, v); }

// A 24-bit BMP of top-first red-green-blue rows.
std::string EncodeBmp24(const std::uint8_t* rgb, int width, int height) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 colour bytes and a
    // stride of 16, a width of 4 gives 12 and no padding.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t image = stride * static_cast<std::uint32_t>(height);
    std::string out;
    out.reserve(54 + image);
    out += "BM";
    // 54 is the 14-byte file header plus the 40-byte info header. It is both the part of the file
    // size before the pixels and, two fields on, the offset at which they start.
    Put32(out, 54 + image);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, kBmpInfoHeader);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, image);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // The height was written as a positive number, which in a BMP means rows from the bottom up,
    // so the last row goes out first. Each pixel is turned round as well, since the format stores
    // blue, green, red.
    for (int row = height - 1; row >= 0; --row) {
        const std::uint8_t* p = rgb + static_cast<std::size_t>(row) * width * 3;
        for (int x = 0; x < width; ++x, p += 3) {
            out.push_back(static_cast<char>(p[2]));
            out.push_back(static_cast<char>(p[1]));
            out.push_back(static_cast<char>(p[0]));
        }
        out.append(stride - static_cast<std::uint32_t>(width) * 3, '\0');
    }
    return out;
}

// Writes a file whole: a temporary beside it, then renamed over it.
bool WriteWhole(const char* fileName, const std::string& bytes) {
    if (!fileName) return false;
    const std::string temporary = std::string(fileName) + ".tmp";
    std::FILE* f = GameFileOpen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that it runs even after a short write. Its own result
    // counts too, because buffered bytes may fail to reach the disk only at that point.
    if (std::fclose(f) != 0 || !written) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    return MoveFileExA(temporary.c_str(), fileName, MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

// The sides are tested before the product, which therefore can't overflow. The pixel limit is the
// tighter one for large squares: 8192 x 2048 is exactly 16777216 pixels and passes, while 8192 x
// 8192 is refused although each side is allowed.
bool BmpSizeAccepted(std::uint64_t width, std::uint64_t height) {
    return width >= 1 && height >= 1 && width <= kBmpMaxSide && height <= kBmpMaxSide && width * height <= kBmpMaxPixels;
}

bool ReadRawHeader(const std::uint8_t* header, std::uint32_t* width, std::uint32_t* height) {
    if (std::memcmp(header, kRawMagic, sizeof kRawMagic) != 0) return false;
    *width = Get32(header + 8);
    *height = Get32(header + 12);
    // Both outputs are already written here even if the size is refused, so a caller may use them
    // only after a true result.
    return BmpSizeAccepted(*width, *height);
}

bmp::bmp(std::uint8_t* p, int w, int h, int f)
    : format(f), uses(1), releaseTime(GetTimer()), pixels(p), width(w), height(h) {}

// The use count isn't consulted: whoever destroys the image must know that nobody still holds it.
// The name needs its own release because Free leaves it in place.
bmp::~bmp() {
    Free();
    std::free(extra);
    extra = nullptr;
    StrFree(&name);
}

int bmp::BytesPerPixel(int f) { return f == kBmpRgb24 ? 3 : f == kBmpIndexAlpha ? 2 : f == kBmpRgba32 ? 4 : 0; }

// The old picture goes first, so a refused size or a failed allocation leaves the image empty, not
// unchanged. Format 3 is accepted but gets no buffer here; LoadRaw32 allocates its own and hands
// it over through Attach.
bool bmp::Allocate(int w, int h, int f) {
    Free();
    // Negative sides become 0, which BmpSizeAccepted refuses.
    if (!BmpSizeAccepted(static_cast<std::uint64_t>(w < 0 ? 0 : w), static_cast<std::uint64_t>(h < 0 ? 0 : h)))
        return false;
    const int bytes = f == kBmpRgb24 ? 3 : f == kBmpIndexAlpha ? 2 : 0;
    if (bytes) {
        pixels = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(w) * h, bytes));
        if (!pixels) return false;
    }
    width = w, height = h, format = f;
    uses = 1;
    releaseTime = GetTimer();
    return true;
}

// Use count, release time and name are left alone. The loaders end here, so loading into an empty
// image leaves its count at 0 until someone calls AddRef, unlike Allocate, which sets it to 1.
void bmp::Attach(std::uint8_t* p, int w, int h, int f) {
    // LoadRaw32 passes the image's own buffer back when it reuses it; freeing it then would leave
    // pixels dangling.
    if (pixels != p) std::free(pixels);
    pixels = p;
    width = w, height = h, format = f;
}

void bmp::Free() {
    std::free(pixels);
    pixels = nullptr;
    format = kBmpEmpty;
    uses = 0;
    releaseTime = 0;
    width = height = 0;
}

// With a count of 2 the call only lowers it to 1; from 1 it goes on to the release. An extra call
// at 0 gives -1, which is set back to 0, so a later AddRef starts from a clean count.
void bmp::Release() {
    if (--uses >= 1) return;
    uses = 0;
    if (!MantenerCapas) {
        Free();
    }
    // Stamped after Free, which would otherwise reset the time to 0.
    releaseTime = GetTimer();
}

void bmp::SetName(const char* fileName) {
    // Given its own name pointer, the method would free the string and then copy from it.
    if (fileName == name) return;
    StrFree(&name);
    if (fileName) name = StrDup(fileName);
}

// The header is checked in full before anything is allocated, and the pixels are decoded into a
// separate buffer. The image changes only in the final Attach, so after any failure it still holds
// its previous picture.
bool bmp::LoadBMP(const char* fileName) {
    PackStream in(fileName);
    if (!in.stream) return false;
    const std::uint32_t total = PFSize(in.stream);
    std::uint8_t head[kBmpFileHeader + kBmpInfoHeader];
    // 19778 is 0x4D42, the letters "BM" read as a little-endian 16-bit number.
    if (total < sizeof head || !in.Read(head, sizeof head) || Get16(head) != 19778) return false;
    const std::uint32_t pixelOffset = Get32(head + 10);
    const std::uint8_t* info = head + kBmpFileHeader;
    const std::uint32_t infoSize = Get32(info);
    const std::int32_t w = static_cast<std::int32_t>(Get32(info + 4));
    const std::int32_t rawHeight = static_cast<std::int32_t>(Get32(info + 8));
    // Only uncompressed 24-bit bitmaps of one plane; the pixels start after the headers.
    if (infoSize < kBmpInfoHeader || Get16(info + 12) != 1 || Get16(info + 14) != 24 || Get32(info + 16) != 0 ||
        pixelOffset < std::uint64_t{kBmpFileHeader} + infoSize || pixelOffset > total || rawHeight == INT32_MIN)
        return false;
    // A negative height marks a BMP whose rows run from the top. INT32_MIN was refused above
    // because it has no positive counterpart to negate to.
    const bool topDown = rawHeight < 0;
    const std::int32_t h = topDown ? -rawHeight : rawHeight;
    if (w <= 0 || !BmpSizeAccepted(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h))) return false;
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
    // pixelOffset is known to be no larger than total, so the subtraction can't wrap. This refuses
    // a truncated file before the buffers are allocated.
    if (total - pixelOffset < stride * static_cast<std::size_t>(h)) return false;
    auto* out = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * h * 3));
    auto* row = static_cast<std::uint8_t*>(std::malloc(stride));
    // The seek is made from the start of the file because the info header may be longer than the
    // 40 bytes read, or a gap may precede the pixels.
    bool ok = out && row && PFSeek(in.stream, static_cast<std::int32_t>(pixelOffset), SEEK_SET) == 0;
    for (std::int32_t r = 0; ok && r < h; ++r) {
        ok = in.Read(row, stride);
        // For a bottom-up file the rows are turned over: with h = 3, file rows 0, 1, 2 land in
        // image rows 2, 1, 0. The output rows carry no padding, hence w * 3 and not stride.
        std::uint8_t* dest = out + static_cast<std::size_t>(topDown ? r : h - 1 - r) * w * 3;
        for (std::int32_t x = 0; ok && x < w; ++x) {
            dest[x * 3] = row[x * 3 + 2];
            dest[x * 3 + 1] = row[x * 3 + 1];
            dest[x * 3 + 2] = row[x * 3];
        }
    }
    std::free(row);
    if (!ok) {
        std::free(out);
        return false;
    }
    Attach(out, w, h, kBmpRgb24);
    return true;
}

bool bmp::LoadRaw32(const char* fileName) {
    PackStream in(fileName);
    std::uint32_t w = 0, h = 0;
    std::size_t bytes = 0;
    if (!OpenRaw(in, &w, &h, &bytes)) return false;
    // Equal size and format mean an equal byte count, so the old buffer fits exactly and an
    // allocation is spared.
    const bool reuse = pixels && static_cast<std::uint32_t>(width) == w && static_cast<std::uint32_t>(height) == h &&
                       format == kBmpRgba32;
    std::uint8_t* buffer = reuse ? pixels : static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!buffer) return false;
    if (!in.Read(buffer, bytes)) {
        // A reused buffer still belongs to the image and must not be freed here.
        if (!reuse) std::free(buffer);
        return false;
    }
    Attach(buffer, static_cast<int>(w), static_cast<int>(h), kBmpRgba32);
    return true;
}

// The file has four bytes a pixel, so it is read whole into a temporary and then packed to half
// the size. The image is untouched until the final Attach.
bool bmp::LoadRaw16(const char* fileName) {
    PackStream in(fileName);
    std::uint32_t w = 0, h = 0;
    std::size_t bytes = 0;
    if (!OpenRaw(in, &w, &h, &bytes)) return false;
    auto* temporary = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!temporary || !in.Read(temporary, bytes)) {
        std::free(temporary);
        return false;
    }
    auto* out = static_cast<std::uint8_t*>(std::malloc(bytes / 2));
    if (!out) {
        std::free(temporary);
        return false;
    }
    // A file pixel 10, 20, 30, 40 becomes the pair 10, 40: the first byte serves as the index, the
    // fourth as the alpha, and the middle two are dropped.
    for (std::size_t i = 0; i < bytes / 4; ++i) {
        out[2 * i] = temporary[4 * i];
        out[2 * i + 1] = temporary[4 * i + 3];
    }
    std::free(temporary);
    Attach(out, static_cast<int>(w), static_cast<int>(h), kBmpIndexAlpha);
    return true;
}

bool bmp::Trim(int* x, int* y) {
    if (format == kBmpRgba32) return Trim32(x, y);
    if (format == kBmpIndexAlpha) return Trim16(x, y);
    return false;
}

bool bmp::Trim32(int* x, int* y) { return TrimTo(4, 3, x, y); }

bool bmp::Trim16(int* x, int* y) { return TrimTo(2, 1, x, y); }

// Shared by both formats: bytes is the pixel size and alphaByte the position of the alpha in it.
// One scan finds the bounding box, which is then copied to a new buffer. With covered columns 2 to
// 5 and rows 1 to 3 the image becomes 4 x 3 and the caller gets x = 2, y = 1, the offset that
// keeps the picture in its old place.
bool bmp::TrimTo(int bytes, int alphaByte, int* x, int* y) {
    if (!pixels || width <= 0 || height <= 0) return false;
    // The limits start inverted, minimum past the end and maximum at 0, so that the first covered
    // pixel sets the minimums and an image without one is recognised afterwards.
    int minX = width, maxX = 0, minY = height, maxY = 0;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* p = pixels + static_cast<std::size_t>(r) * width * bytes;
        for (int c = 0; c < width; ++c, p += bytes) {
            if (p[alphaByte] <= 10) continue;
            if (c < minX) minX = c;
            if (c > maxX) maxX = c;
            if (r < minY) minY = r;
            if (r > maxY) maxY = r;
        }
    }
    // Nothing to cut. A caller that needs the offset should set x and y to 0 beforehand.
    if (minX == 0 && maxX == width - 1 && minY == 0 && maxY == height - 1) return true;
    // Nothing covered: the scan never moved the limits (a lone pixel at (0, 0) does).
    if (minX > maxX || minY > maxY) return false;
    const int w = maxX - minX + 1, h = maxY - minY + 1;
    auto* out = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * h * bytes));
    if (!out) return false;
    for (int r = 0; r < h; ++r)
        std::memcpy(out + static_cast<std::size_t>(r) * w * bytes,
                    pixels + (static_cast<std::size_t>(r + minY) * width + minX) * bytes, static_cast<std::size_t>(w) * bytes);
    // Attach frees the old buffer, so the rows have to be copied out before this call.
    Attach(out, w, h, format);
    if (x) *x = minX;
    if (y) *y = minY;
    return true;
}

// The pixels are read as three bytes each, so the image must be format 1. An empty image draws
// nothing, as BltBlock24 returns on null pixels.
void bmp::BlitTo(BLOCK* block) const { BltBlock24(block, pixels, width, height); }

bool bmp::SaveBMP(const char* fileName) const {
    if (!pixels || width <= 0 || height <= 0) return false;
    if (format == kBmpRgb24) return WriteWhole(fileName, EncodeBmp24(pixels, width, height));
    if (format != kBmpIndexAlpha) return false;
    // There is no palette here, so the index itself is shown as the grey level, and pixels with an
    // alpha below 10 come out white.
    std::string grey(static_cast<std::size_t>(width) * height * 3, '\0');
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        const std::uint8_t v = pixels[2 * i + 1] >= 10 ? pixels[2 * i] : 255;
        grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = static_cast<char>(v);
    }
    return WriteWhole(fileName, EncodeBmp24(reinterpret_cast<const std::uint8_t*>(grey.data()), width, height));
}

bool bmp::Overlay(const bmp* other, int x, int y) {
    if (format != kBmpRgb24 || !pixels || !other || !other->pixels) return false;
    const int bytes = BytesPerPixel(other->format);
    // Refuses an empty image and the index and alpha format, whose pixels hold no colour. Format 3
    // is accepted, but its alpha is ignored.
    if (bytes < 3) return false;
    for (int r = 0; r < other->height; ++r) {
        const int dy = y + r;
        if (dy < 0 || dy >= height) continue;
        for (int c = 0; c < other->width; ++c) {
            const int dx = x + c;
            if (dx < 0 || dx >= width) continue;
            const std::uint8_t* s = other->pixels + (static_cast<std::size_t>(r) * other->width + c) * bytes;
            // Pure white is the transparent colour, and only the exact value counts: 255, 255, 254
            // is copied.
            if (s[0] == 255 && s[1] == 255 && s[2] == 255) continue;
            std::memcpy(pixels + (static_cast<std::size_t>(dy) * width + dx) * 3, s, 3);
        }
    }
    return true;
}

// Each level's pixel is the average of the source pixels its cell covers. The
// cells' sums are kept from level to level: where a level halves the one
// before (cells of twice the source step), a cell's sum is the sum of the four
// cells below it, the same integers the source would give.
void BltBlock24(BLOCK* block, const std::uint8_t* rgb, int width, int height) {
    if (!block || !block->surface || !rgb || width <= 0 || height <= 0) return;
    IDirectDrawSurface7* level = block->surface;
    // The loop releases each level once it is done. GetAttachedSurface hands out its surfaces with
    // a reference of their own, but the block's first surface needs this extra one, or the loop
    // would drop the block's.
    level->AddRef();
    bool first = true;
    // Sums of 32 bits are enough for an image within kBmpMaxPixels: even one cell covering
    // 16777216 white pixels adds up to 4278190080 per colour, just under the limit.
    std::vector<std::uint32_t> sums, below;  // red, green, blue per cell, rows of cells
    int belowCols = 0, belowRows = 0, belowXStep = 0, belowYStep = 0;
    while (level) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        auto* base = static_cast<std::uint8_t*>(SFCLock(level, &desc));
        if (base) {
            // The top level takes its size from the block, which may differ from the surface's;
            // later levels have only their own description. The column and row limits below keep
            // the writes inside the surface either way.
            const int w = first ? block->width : static_cast<int>(desc.dwWidth);
            const int h = first ? block->height : static_cast<int>(desc.dwHeight);
            const DWORD green = desc.ddpfPixelFormat.dwGBitMask;
            // Source pixels per destination pixel, rounded down: 256 onto 64 gives 4. A level
            // larger than the image gives 0.
            const int xstep = w ? width / w : 1, ystep = h ? height / h : 1;
            if (green != 0x7E0 && green != 0x3E0) {
                LogPrintf("%s", "\nError: Unknown format in function BltBlock24 Vornhal");
                // No sums were made for this level, so the next one must not build on older ones;
                // it reads the source again.
                belowCols = 0;
            } else {
                const int cols = std::max(0, std::min(w, static_cast<int>(desc.dwWidth)));
                const int rows = std::max(0, std::min(h, static_cast<int>(desc.dwHeight)));
                sums.assign(static_cast<std::size_t>(cols) * rows * 3, 0);
                // The kept sums serve only if the step doubles exactly in both directions and the
                // previous level has all the cells needed. For a 256 x 256 image, the 128 x 128
                // level (step 2) adds up groups of four from the 256 x 256 level (step 1).
                // Otherwise the cells are summed from the source.
                const bool halves = belowCols > 0 && belowXStep > 0 && belowYStep > 0 && xstep == 2 * belowXStep &&
                                    ystep == 2 * belowYStep && 2 * cols <= belowCols && 2 * rows <= belowRows;
                for (int y = 0; y < rows; ++y) {
                    for (int x = 0; x < cols; ++x) {
                        std::uint32_t* cell = &sums[(static_cast<std::size_t>(y) * cols + x) * 3];
                        if (halves) {
                            for (int by = 0; by < 2; ++by)
                                for (int bx = 0; bx < 2; ++bx) {
                                    const std::uint32_t* b =
                                        &below[(static_cast<std::size_t>(2 * y + by) * belowCols + 2 * x + bx) * 3];
                                    cell[0] += b[0], cell[1] += b[1], cell[2] += b[2];
                                }
                            continue;
                        }
                        // A step of 0 reads no source pixel: the level is black there.
                        for (int by = 0; by < ystep; ++by) {
                            const std::uint8_t* p = rgb + (static_cast<std::size_t>(y * ystep + by) * width + x * xstep) * 3;
                            for (int bx = 0; bx < xstep; ++bx, p += 3) cell[0] += p[0], cell[1] += p[1], cell[2] += p[2];
                        }
                    }
                }
                const std::uint32_t count = static_cast<std::uint32_t>(xstep) * static_cast<std::uint32_t>(ystep);
                // Cells of a power-of-two count (the usual case) divide by shifting.
                const int shift = count && (count & (count - 1)) == 0 ? std::countr_zero(count) : -1;
                // Adding whole sums and dividing only here keeps rounding errors from building up
                // over the levels. Four reds of 10, 20, 30 and 41 sum to 101; count is 4, shift is
                // 2, and the result is 25. A count of 0 gives black without a division.
                auto average = [count, shift](std::uint32_t sum) {
                    return static_cast<int>(shift >= 0 ? sum >> shift : count ? sum / count : 0);
                };
                for (int y = 0; y < rows; ++y) {
                    // Rows are found by the surface's pitch in bytes, which can be larger than the
                    // width times two.
                    auto* out = reinterpret_cast<WORD*>(base + static_cast<std::size_t>(y) * desc.lPitch);
                    const std::uint32_t* cell = &sums[static_cast<std::size_t>(y) * cols * 3];
                    for (int x = 0; x < cols; ++x, cell += 3) {
                        const int r = average(cell[0]), g = average(cell[1]), b = average(cell[2]);
                        out[x] = green == 0x7E0 ? RGBTo565(r, g, b) : RGBTo555(r, g, b);
                    }
                }
                // Swapping hands the sums on without a copy; the old buffer is refilled by assign
                // at the next level.
                below.swap(sums);
                belowCols = cols, belowRows = rows, belowXStep = xstep, belowYStep = ystep;
            }
            SFCUnlock(level);
        } else {
            belowCols = 0;
        }
        DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface7* next = nullptr;
        // A failed query means there is no further mip level, and the null ends the loop.
        if (FAILED(level->GetAttachedSurface(&caps, &next))) next = nullptr;
        level->Release();
        level = next;
        first = false;
    }
}

// The name goes to LoadImageA and not through the pack set. As a DIB section the bitmap has
// directly readable bits, which CopyBitmapRect needs. The caller owns the handle and must delete
// it.
HBITMAP LoadBitmapFile(const char* fileName) {
    if (!fileName) return nullptr;
    return static_cast<HBITMAP>(LoadImageA(nullptr, fileName, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

std::uint8_t* CopyBitmapRect(const BITMAP* bitmap, int x, int y, int w, int h) {
    if (!bitmap || !bitmap->bmBits || x < 0 || y < 0 || w < 1 || h < 1) return nullptr;
    const int bits = bitmap->bmBitsPixel;
    if (bits != 8 && bits != 24) return nullptr;
    // The height may be negative for a top-down bitmap; the bounds check and the row calculation
    // need its absolute value.
    const long height = bitmap->bmHeight < 0 ? -static_cast<long>(bitmap->bmHeight) : bitmap->bmHeight;
    if (static_cast<long>(x) + w > bitmap->bmWidth || static_cast<long>(y) + h > height) return nullptr;
    const int bytes = bits / 8;
    auto* out = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * h * bytes));
    if (!out) return nullptr;
    const auto* base = static_cast<const std::uint8_t*>(bitmap->bmBits);
    for (int i = 0; i < h; ++i) {
        // DIB rows run from the bottom unless the bitmap is top-down.
        const long row = bitmap->bmHeight < 0 ? y + i : height - 1 - y - i;
        // In a bottom-up bitmap 100 rows high, y = 10 and i = 0 give row 89. bmWidthBytes includes
        // the padding of the source rows, while the output rows are packed tight.
        const std::uint8_t* src = base + static_cast<std::size_t>(row) * bitmap->bmWidthBytes + static_cast<std::size_t>(x) * bytes;
        std::uint8_t* dst = out + static_cast<std::size_t>(i) * w * bytes;
        if (bytes == 1) {
            std::memcpy(dst, src, static_cast<std::size_t>(w));
            continue;
        }
        // DIB pixels are stored blue, green, red; the copy has red first, as the rest of the
        // 24-bit code expects.
        for (int c = 0; c < w; ++c) {
            dst[3 * c] = src[3 * c + 2];
            dst[3 * c + 1] = src[3 * c + 1];
            dst[3 * c + 2] = src[3 * c];
        }
    }
    return out;
}

bool DumpSurfaceToBMP(IDirectDrawSurface7* surface, const char* fileName) {
    if (!surface) return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    auto* base = static_cast<const std::uint8_t*>(SFCLock(surface, &desc));
    if (!base) return false;
    constexpr int kSide = 128;
    bmp image;
    bool ok = image.Allocate(kSide, kSide, kBmpRgb24);
    // The first 16384 pixels in surface order, row by row at the surface's pitch.
    for (int i = 0; ok && i < kSide * kSide; ++i) {
        // The pixels are taken as one run that wraps at the surface's width, not as a 128 x 128
        // corner. On a surface 256 wide, pixel 300 comes from row 1, column 44, and each surface
        // row fills two rows of the picture.
        const int sy = desc.dwWidth ? i / static_cast<int>(desc.dwWidth) : 0;
        const int sx = desc.dwWidth ? i % static_cast<int>(desc.dwWidth) : 0;
        // A surface with fewer pixels ends the copy early; the rest stays black because Allocate
        // zeroes the buffer.
        if (sy >= static_cast<int>(desc.dwHeight)) break;
        const WORD p = reinterpret_cast<const WORD*>(base + static_cast<std::size_t>(sy) * desc.lPitch)[sx];
        // The five or six bits of each colour move to the top of a byte and the low bits stay 0,
        // so full white comes out as 248, 252, 248.
        image.pixels[3 * i] = static_cast<std::uint8_t>((p >> 11) << 3);
        image.pixels[3 * i + 1] = static_cast<std::uint8_t>(((p >> 5) & 0x3F) << 2);
        image.pixels[3 * i + 2] = static_cast<std::uint8_t>((p & 0x1F) << 3);
    }
    // Reached even if the allocation failed, since the surface is locked by then, and done before
    // the file is written so that the lock isn't held during disk access.
    SFCUnlock(surface);
    return ok && image.SaveBMP(fileName);
}
