#include "shown_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace plat::detail {

namespace {

// 16-bit pixels to XRGB with each channel's top bits repeated below, so full
// channels become 255 and the result does not depend on the host.
const std::vector<std::uint32_t>& ExpansionTable(PixelFormat format) {
    static const auto build = [](int greenBits) {
        std::vector<std::uint32_t> table(65536);
        const int redShift = 5 + greenBits;
        auto expand = [](unsigned v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); };
        for (unsigned p = 0; p < 65536; ++p) {
            const unsigned r = (p >> redShift) & 31, g = (p >> 5) & ((1u << greenBits) - 1), b = p & 31;
            table[p] = expand(r, 5) << 16 | expand(g, greenBits) << 8 | expand(b, 5);
        }
        return table;
    };
    static const std::vector<std::uint32_t> rgb565 = build(6), rgb555 = build(5);
    return format == PixelFormat::Rgb565 ? rgb565 : rgb555;
}

int BytesPerPixel(PixelFormat format) { return format == PixelFormat::Xrgb8888 ? 4 : 2; }

#if defined(__x86_64__) && defined(__GNUC__)
// Skips the 64-byte blocks two rows share, from the front of [lo, hi) and
// then from its back (never below the new front): most rows of a frame are
// the same as the last frame's, and this passes over them four times faster
// than the sixteen-byte steps that find the exact bytes.
__attribute__((target("avx2"))) inline bool SameBlock(const std::uint8_t* a, const std::uint8_t* b) {
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 32));
    const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32));
    const __m256i d = _mm256_or_si256(_mm256_xor_si256(x0, y0), _mm256_xor_si256(x1, y1));
    return _mm256_testz_si256(d, d) != 0;
}
__attribute__((target("avx2"))) void SkipSameBlocks(const std::uint8_t* a, const std::uint8_t* b, int* lo, int* hi) {
    int l = *lo, h = *hi;
    while (l + 64 <= h && SameBlock(a + l, b + l)) l += 64;
    while (h - 64 >= l && SameBlock(a + h - 64, b + h - 64)) h -= 64;
    *lo = l, *hi = h;
}
const bool g_wideSkip = __builtin_cpu_supports("avx2");
#endif

// The first and last byte at which two rows differ, in whole pixels; false when they are the same.
bool Differ(const std::uint8_t* a, const std::uint8_t* b, int bytes, int pixelBytes, int* first, int* last) {
    int lo = 0, hi = bytes;
#if defined(__x86_64__) && defined(__GNUC__)
    if (g_wideSkip) SkipSameBlocks(a, b, &lo, &hi);
#endif
#if defined(__SSE2__)
    // Sixteen bytes a step; the bytes' mask finds the first and last that differ within one.
    auto same = [&](int at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
    };
    for (; lo + 16 <= hi; lo += 16)
        if (const unsigned m = same(lo); m != 0xFFFFu) {
            lo += __builtin_ctz(~m);
            break;
        }
    for (; hi - 16 >= lo; hi -= 16)
        if (const unsigned m = same(hi - 16); m != 0xFFFFu) {
            hi -= 16 - (32 - __builtin_clz(~m & 0xFFFFu));
            break;
        }
#endif
    while (lo + 8 <= hi && std::memcmp(a + lo, b + lo, 8) == 0) lo += 8;
    while (lo < hi && a[lo] == b[lo]) ++lo;
    if (lo == hi) return false;
    while (hi - 8 >= lo && std::memcmp(a + hi - 8, b + hi - 8, 8) == 0) hi -= 8;
    while (hi > lo && a[hi - 1] == b[hi - 1]) --hi;
    *first = lo / pixelBytes, *last = (hi - 1) / pixelBytes;
    return true;
}

// count 16-bit pixels to XRGB as the expansion table gives them: eight at a
// time with each channel's top bits repeated below, the rest from the table.
#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen pixels a step where the processor has AVX2, the same arithmetic as
// the eight-pixel loop below; returns the pixels done.
__attribute__((target("avx2"))) int ExpandWide(const std::uint16_t* in, std::uint32_t* out, int count, bool rgb565) {
    const __m256i five = _mm256_set1_epi16(31), greenMask = _mm256_set1_epi16(rgb565 ? 63 : 31);
    const __m128i redShift = _mm_cvtsi32_si128(rgb565 ? 11 : 10), greenUp = _mm_cvtsi32_si128(rgb565 ? 2 : 3),
                  greenDown = _mm_cvtsi32_si128(rgb565 ? 4 : 2);
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        const __m256i r = _mm256_and_si256(_mm256_srl_epi16(p, redShift), five);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi16(p, 5), greenMask), b = _mm256_and_si256(p, five);
        const __m256i r8 = _mm256_or_si256(_mm256_slli_epi16(r, 3), _mm256_srli_epi16(r, 2));
        const __m256i g8 = _mm256_or_si256(_mm256_sll_epi16(g, greenUp), _mm256_srl_epi16(g, greenDown));
        const __m256i b8 = _mm256_or_si256(_mm256_slli_epi16(b, 3), _mm256_srli_epi16(b, 2));
        const __m256i gb = _mm256_or_si256(_mm256_slli_epi16(g8, 8), b8);
        // The unpacks work within each 128-bit half: pixels 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i low = _mm256_unpacklo_epi16(gb, r8), high = _mm256_unpackhi_epi16(gb, r8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8), _mm256_permute2x128_si256(low, high, 0x31));
    }
    return x;
}
const bool g_wideExpand = __builtin_cpu_supports("avx2");
#endif

void Expand(const std::uint16_t* in, std::uint32_t* out, int count, PixelFormat format, const std::uint32_t* table) {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (g_wideExpand) x = ExpandWide(in, out, count, format == PixelFormat::Rgb565);
#endif
#if defined(__SSE2__)
    const bool rgb565 = format == PixelFormat::Rgb565;
    const __m128i five = _mm_set1_epi16(31), greenMask = _mm_set1_epi16(rgb565 ? 63 : 31);
    const __m128i redShift = _mm_cvtsi32_si128(rgb565 ? 11 : 10), greenUp = _mm_cvtsi32_si128(rgb565 ? 2 : 3),
                  greenDown = _mm_cvtsi32_si128(rgb565 ? 4 : 2);
    for (; x + 8 <= count; x += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i r = _mm_and_si128(_mm_srl_epi16(p, redShift), five);
        const __m128i g = _mm_and_si128(_mm_srli_epi16(p, 5), greenMask), b = _mm_and_si128(p, five);
        const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
        const __m128i g8 = _mm_or_si128(_mm_sll_epi16(g, greenUp), _mm_srl_epi16(g, greenDown));
        const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
        const __m128i gb = _mm_or_si128(_mm_slli_epi16(g8, 8), b8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(gb, r8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(gb, r8));
    }
#else
    (void)format;
#endif
    for (; x < count; ++x) out[x] = table[in[x]];
}

// out[dx] = row[columnOf[dx] - base] for dx in [first, last]; the row holds
// `count` pixels.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) int PickWide(const std::uint32_t* row, int count, const int* columnOf, int base,
                                             std::uint32_t* out, int first, int last) {
    int dx = first;
    for (; dx + 8 <= last + 1; dx += 8) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnOf + dx));
        const int from = columnOf[dx] - base;
        __m256i picked;
        if (columnOf[dx + 7] - columnOf[dx] < 8 && from + 8 <= count) {
            // Eight columns from eight neighbouring pixels (as any enlargement
            // has them): one load and a permute in place of a gather.
            const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + from));
            picked = _mm256_permutevar8x32_epi32(near, _mm256_sub_epi32(at, _mm256_set1_epi32(columnOf[dx])));
        } else {
            picked = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), _mm256_sub_epi32(at, _mm256_set1_epi32(base)), 4);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + dx), picked);
    }
    return dx;
}
const bool g_widePick = __builtin_cpu_supports("avx2");
#endif

void Pick(const std::uint32_t* row, int count, const int* columnOf, int base, std::uint32_t* out, int first, int last) {
    int dx = first;
#if defined(__x86_64__) && defined(__GNUC__)
    if (g_widePick) dx = PickWide(row, count, columnOf, base, out, first, last);
#else
    (void)count;
#endif
    for (; dx <= last; ++dx) out[dx] = row[columnOf[dx] - base];
}

}  // namespace

ShownRect FitViewport(int frameWidth, int frameHeight, int width, int height, bool letterbox) {
    if (!letterbox || frameWidth <= 0 || frameHeight <= 0) return {0, 0, width, height};
    // As a renderer's logical size fits it: the whole picture along the
    // tighter side, the other side scaled by the same factor and centred.
    const float want = static_cast<float>(frameWidth) / static_cast<float>(frameHeight);
    const float real = static_cast<float>(width) / static_cast<float>(height);
    if (std::fabs(want - real) < 0.0001f) return {0, 0, width, height};
    if (want > real) {
        const float scale = static_cast<float>(width) / static_cast<float>(frameWidth);
        const int h = static_cast<int>(std::floor(static_cast<float>(frameHeight) * scale));
        return {0, (height - h) / 2, width, h};
    }
    const float scale = static_cast<float>(height) / static_cast<float>(frameHeight);
    const int w = static_cast<int>(std::floor(static_cast<float>(frameWidth) * scale));
    return {(width - w) / 2, 0, w, height};
}

void PictureToFrame(const ShownRect& v, int frameWidth, int frameHeight, int* x, int* y) {
    if (v.w <= 0 || v.h <= 0) return;
    // Truncated toward zero, as a renderer's logical size maps the pointer.
    *x = static_cast<int>(static_cast<float>(*x - v.x) / (static_cast<float>(v.w) / static_cast<float>(frameWidth)));
    *y = static_cast<int>(static_cast<float>(*y - v.y) / (static_cast<float>(v.h) / static_cast<float>(frameHeight)));
}

void ShownFrame::Maps(int width, int height, const ShownRect& v) {
    // Nearest texel in 16.16 fixed point from half a step in, as the host's stretch blit steps.
    auto map = [](int from, int to, std::vector<int>& of, std::vector<int>& first) {
        of.resize(static_cast<std::size_t>(to));
        const std::uint32_t step = (static_cast<std::uint32_t>(from) << 16) / static_cast<std::uint32_t>(to);
        std::uint32_t at = step / 2;
        for (int i = 0; i < to; ++i, at += step) of[i] = std::min(static_cast<int>(at >> 16), from - 1);
        first.assign(static_cast<std::size_t>(from) + 1, to);
        for (int i = to - 1; i >= 0; --i) first[of[i]] = i;
        for (int k = from - 1; k >= 0; --k) first[k] = std::min(first[k], first[k + 1]);
    };
    map(width, v.w, columnOf_, firstColumn_);
    map(height, v.h, rowOf_, firstRow_);
    sameColumns_ = true;
    for (int i = 0; i < v.w && sameColumns_; ++i) sameColumns_ = columnOf_[i] == i;
}

void ShownFrame::WriteRows(const void* pixels, int pitch, PixelFormat format, std::uint32_t* picture, int picturePitch,
                           int firstRow, int lastRow, int firstColumn, int lastColumn) const {
    const auto* frame = static_cast<const std::uint8_t*>(pixels);
    const std::uint32_t* table = format == PixelFormat::Xrgb8888 ? nullptr : ExpansionTable(format).data();
    const std::uint32_t* previous = nullptr;
    int previousRow = -1;
    for (int dy = firstRow; dy <= lastRow; ++dy) {
        const int sy = rowOf_[dy];
        auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(picture) +
                                                     static_cast<std::size_t>(viewport_.y + dy) * picturePitch) +
                    viewport_.x;
        if (sy == previousRow) {  // a frame row shown twice: the same pixels again
            std::memcpy(out + firstColumn, previous + firstColumn, static_cast<std::size_t>(lastColumn - firstColumn + 1) * 4);
            continue;
        }
        const std::uint8_t* row = frame + static_cast<std::size_t>(sy) * pitch;
        if (table) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(row);
            if (sameColumns_) {
                Expand(in + firstColumn, out + firstColumn, lastColumn - firstColumn + 1, format, table);
            } else {
                // The row's pixels shown, expanded once, then each column of the viewport picks its own.
                const int base = columnOf_[firstColumn], count = columnOf_[lastColumn] - base + 1;
                if (expanded_.size() < static_cast<std::size_t>(count)) expanded_.resize(static_cast<std::size_t>(count));
                Expand(in + base, expanded_.data(), count, format, table);
                Pick(expanded_.data(), count, columnOf_.data(), base, out, firstColumn, lastColumn);
            }
        } else {
            // A 32-bit frame's rows need not start on a 4-byte boundary.
            for (int dx = firstColumn; dx <= lastColumn; ++dx)
                std::memcpy(&out[dx], row + static_cast<std::size_t>(columnOf_[dx]) * 4, 4);
        }
        previous = out, previousRow = sy;
    }
}

std::vector<ShownRect> ShownFrame::Show(const void* pixels, int width, int height, int pitch, PixelFormat format,
                                        std::uint32_t* picture, int pictureWidth, int pictureHeight, int picturePitch,
                                        const ShownRect& viewport, bool whole) {
    std::vector<ShownRect> written;
    const int bytes = BytesPerPixel(format);
    const int rowBytes = width * bytes;
    ShownRect v = viewport;
    v.w = std::min(v.w, pictureWidth - v.x), v.h = std::min(v.h, pictureHeight - v.y);
    if (width <= 0 || height <= 0 || v.x < 0 || v.y < 0 || v.w <= 0 || v.h <= 0) return written;
    const bool same = !whole && width == width_ && height == height_ && format == format_ && bytes == bytes_ &&
                      picture == picture_ && pictureWidth == pictureWidth_ && pictureHeight == pictureHeight_ &&
                      v.x == viewport_.x && v.y == viewport_.y && v.w == viewport_.w && v.h == viewport_.h;
    const auto* frame = static_cast<const std::uint8_t*>(pixels);
    if (!same) {
        width_ = width, height_ = height, format_ = format, bytes_ = bytes;
        picture_ = picture, pictureWidth_ = pictureWidth, pictureHeight_ = pictureHeight, viewport_ = v;
        Maps(width, height, v);
        // The bars around the viewport black, then the whole frame.
        for (int y = 0; y < pictureHeight; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(picture) +
                                                         static_cast<std::size_t>(y) * picturePitch);
            if (y < v.y || y >= v.y + v.h) {
                std::fill(out, out + pictureWidth, 0u);
                continue;
            }
            std::fill(out, out + v.x, 0u);
            std::fill(out + v.x + v.w, out + pictureWidth, 0u);
        }
        WriteRows(pixels, pitch, format, picture, picturePitch, 0, v.h - 1, 0, v.w - 1);
        last_.resize(static_cast<std::size_t>(rowBytes) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(last_.data() + static_cast<std::size_t>(y) * rowBytes, frame + static_cast<std::size_t>(y) * pitch,
                        static_cast<std::size_t>(rowBytes));
        written.push_back({0, 0, pictureWidth, pictureHeight});
        return written;
    }
    // Runs of changed rows (a few unchanged rows between two changes join
    // them: one rectangle costs the host more than a few rows), each with the
    // columns that changed in any of its rows.
    constexpr int kJoin = 4;
    int runFirst = -1, runLast = -1, columnFirst = 0, columnLast = 0;
    auto flush = [&] {
        if (runFirst < 0) return;
        const int dy0 = firstRow_[runFirst], dy1 = firstRow_[runLast + 1] - 1;
        const int dx0 = firstColumn_[columnFirst], dx1 = firstColumn_[columnLast + 1] - 1;
        if (dy0 <= dy1 && dx0 <= dx1) {
            WriteRows(pixels, pitch, format, picture, picturePitch, dy0, dy1, dx0, dx1);
            written.push_back({v.x + dx0, v.y + dy0, dx1 - dx0 + 1, dy1 - dy0 + 1});
        }
        runFirst = -1;
    };
    for (int y = 0; y < height; ++y) {
        std::uint8_t* kept = last_.data() + static_cast<std::size_t>(y) * rowBytes;
        const std::uint8_t* row = frame + static_cast<std::size_t>(y) * pitch;
        int first = 0, last = 0;
        if (!Differ(kept, row, rowBytes, bytes, &first, &last)) continue;
        std::memcpy(kept, row, static_cast<std::size_t>(rowBytes));
        if (runFirst >= 0 && y - runLast > kJoin) flush();
        if (runFirst < 0) {
            runFirst = y, columnFirst = first, columnLast = last;
        } else {
            columnFirst = std::min(columnFirst, first), columnLast = std::max(columnLast, last);
        }
        runLast = y;
    }
    flush();
    return written;
}

}  // namespace plat::detail
