// Triangle set-up and scan conversion with exact fixed-point edge functions
// (4 sub-pixel bits, top-left fill rule, pixel centres at whole coordinates),
// attributes from plane equations, and one templated pixel routine shared by
// spans, lines and points. The engine's common states (Z test, point-sampled
// 5:6:5 textures, diffuse modulation, alpha blending) take an integer loop
// instead, which draws rows eight pixels at a time where SSE2 is there, and
// two short rows of a small triangle in one such group. A draw call resolves
// its state once for all its triangles.

#include "raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <variant>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace plat::raster {
namespace {

constexpr int kMaxPoly = 16;

#define RASTER_INLINE inline __attribute__((always_inline))

// The calling thread's band of rows, [top, bottom); everything when unset.
thread_local int g_bandTop = INT_MIN, g_bandBottom = INT_MAX;
RASTER_INLINE bool InBand(int y) { return y >= g_bandTop && y < g_bandBottom; }
constexpr float kGuard = 2048.0f;  // screen-space clipping is needed only beyond this margin

// Interpolated values, in the order the pixel routine reads them.
enum Val { VZ, VW, VU, VV, VR, VG, VB, VA, VSR, VSG, VSB, VFOG, kVals };

// Floor of a / b for b > 0. Within the range the edge functions use, a double
// quotient is exact enough: a non-integral quotient lies at least 1 / b from
// the next integer, far beyond the rounding of the division.
RASTER_INLINE std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    if (a > -(std::int64_t{1} << 50) && a < (std::int64_t{1} << 50) && b < (std::int64_t{1} << 24)) {
        const double q = static_cast<double>(a) / static_cast<double>(b);
        const std::int64_t t = static_cast<std::int64_t>(q);  // toward zero
        return static_cast<double>(t) > q ? t - 1 : t;
    }
    std::int64_t q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return q;
}

RASTER_INLINE int FloorToInt(float f) {
    // Bounded without branches (min/max); NaN ends at the lower bound.
    f = f > -1.0e9f ? f : -1.0e9f;
    f = f < 1.0e9f ? f : 1.0e9f;
    const int i = static_cast<int>(f);
    return static_cast<float>(i) > f ? i - 1 : i;
}

// Floor of f as the SSE conversion gives it: truncation, with INT_MIN for NaN
// and values beyond the int range, corrected by one below a negative fraction
// (wrapping at INT_MIN).
RASTER_INLINE int FloorOf(float f) {
    const int i = f >= -2147483648.0f && f < 2147483648.0f ? static_cast<int>(f) : INT_MIN;
    return static_cast<float>(i) > f ? static_cast<int>(static_cast<unsigned>(i) - 1u) : i;
}

// f limited to [lo, hi] with two compares the compiler turns into min and max; NaN gives lo.
RASTER_INLINE float Bound(float f, float lo, float hi) {
    f = f > lo ? f : lo;
    return f < hi ? f : hi;
}

RASTER_INLINE int Clamp255(float f) {
    if (!(f > 0.0f)) return 0;
    if (f >= 255.0f) return 255;
    return static_cast<int>(f);
}

RASTER_INLINE bool Passes(Compare c, int value, int reference) {
    switch (c) {
    case Compare::Never: return false;
    case Compare::Less: return value < reference;
    case Compare::Equal: return value == reference;
    case Compare::LessEqual: return value <= reference;
    case Compare::Greater: return value > reference;
    case Compare::NotEqual: return value != reference;
    case Compare::GreaterEqual: return value >= reference;
    case Compare::Always: return true;
    }
    return true;
}

constexpr int Expand5(unsigned v) { return static_cast<int>((v << 3) | (v >> 2)); }
constexpr int Expand6(unsigned v) { return static_cast<int>((v << 2) | (v >> 4)); }
inline int Expand4(unsigned v) { return static_cast<int>(v * 17); }

RASTER_INLINE std::uint32_t FetchRaw(const TextureLevel& l, TexelFormat f, int x, int y) {
    const std::uint8_t* row = l.pixels + static_cast<std::size_t>(y) * l.pitch;
    switch (f) {
    case TexelFormat::Xrgb8888:
    case TexelFormat::Argb8888: {
        std::uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        return p;
    }
    default: {
        std::uint16_t p;
        std::memcpy(&p, row + x * 2, 2);
        return p;
    }
    }
}

RASTER_INLINE void Decode(TexelFormat f, std::uint32_t p, float out[4]) {
    int r, g, b, a = 255;
    switch (f) {
    case TexelFormat::Rgb565: r = Expand5(p >> 11); g = Expand6((p >> 5) & 63); b = Expand5(p & 31); break;
    case TexelFormat::Xrgb1555: r = Expand5((p >> 10) & 31); g = Expand5((p >> 5) & 31); b = Expand5(p & 31); break;
    case TexelFormat::Argb1555:
        r = Expand5((p >> 10) & 31); g = Expand5((p >> 5) & 31); b = Expand5(p & 31); a = (p & 0x8000) ? 255 : 0;
        break;
    case TexelFormat::Argb4444:
        a = Expand4(p >> 12); r = Expand4((p >> 8) & 15); g = Expand4((p >> 4) & 15); b = Expand4(p & 15);
        break;
    case TexelFormat::Xrgb8888: r = (p >> 16) & 255; g = (p >> 8) & 255; b = p & 255; break;
    case TexelFormat::Argb8888: a = p >> 24; r = (p >> 16) & 255; g = (p >> 8) & 255; b = p & 255; break;
    default: r = g = b = 0; break;
    }
    out[0] = static_cast<float>(r);
    out[1] = static_cast<float>(g);
    out[2] = static_cast<float>(b);
    out[3] = static_cast<float>(a);
}

RASTER_INLINE void Unpack(std::uint16_t p, bool rgb555, float out[3]) {
    if (rgb555) {
        out[0] = static_cast<float>(Expand5((p >> 10) & 31));
        out[1] = static_cast<float>(Expand5((p >> 5) & 31));
    } else {
        out[0] = static_cast<float>(Expand5(p >> 11));
        out[1] = static_cast<float>(Expand6((p >> 5) & 63));
    }
    out[2] = static_cast<float>(Expand5(p & 31));
}

RASTER_INLINE std::uint16_t Pack(int r, int g, int b, bool rgb555) {
    if (rgb555) return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

RASTER_INLINE float Factor(Blend b, int channel, const float src[4], const float dst[3]) {
    switch (b) {
    case Blend::Zero: return 0.0f;
    case Blend::One: return 1.0f;
    case Blend::SrcColor: return src[channel] * (1.0f / 255.0f);
    case Blend::InvSrcColor: return 1.0f - src[channel] * (1.0f / 255.0f);
    case Blend::SrcAlpha: return src[3] * (1.0f / 255.0f);
    case Blend::InvSrcAlpha: return 1.0f - src[3] * (1.0f / 255.0f);
    case Blend::DestColor: return dst[channel] * (1.0f / 255.0f);
    case Blend::InvDestColor: return 1.0f - dst[channel] * (1.0f / 255.0f);
    }
    return 1.0f;
}

// What one primitive's pixels need, resolved once per primitive.
struct PixelCtx {
    const State* s;
    const Target* t;
    const TextureLevel* level = nullptr;
    TexelFormat format = TexelFormat::Rgb565;
    bool linear = false;
    bool perspective = true;
    int maskX = -1, maskY = -1;  // wrap masks of power-of-two sizes, -1 otherwise
    float fog[3] = {0, 0, 0};
};

RASTER_INLINE int Wrap(int i, int size, int mask, bool clamp) {
    if (clamp) return std::clamp(i, 0, size - 1);
    if (mask >= 0) return i & mask;
    i %= size;
    return i < 0 ? i + size : i;
}

// Samples the bound texture; false when the texel is colour-keyed out.
RASTER_INLINE bool Sample(const PixelCtx& c, float u, float v, float out[4]) {
    const TextureLevel& l = *c.level;
    const Texture& tex = *c.s->texture;
    const bool clamp = c.s->clampAddress;
    auto keyed = [&](std::uint32_t raw) { return tex.keyed && raw >= tex.keyLow && raw <= tex.keyHigh; };
    if (!c.linear) {
        const int x = Wrap(FloorToInt(u * static_cast<float>(l.width)), l.width, c.maskX, clamp);
        const int y = Wrap(FloorToInt(v * static_cast<float>(l.height)), l.height, c.maskY, clamp);
        const std::uint32_t raw = FetchRaw(l, c.format, x, y);
        if (keyed(raw)) return false;
        Decode(c.format, raw, out);
        return true;
    }
    const float fu = u * static_cast<float>(l.width) - 0.5f, fv = v * static_cast<float>(l.height) - 0.5f;
    const int x0 = FloorToInt(fu), y0 = FloorToInt(fv);
    const float ax = fu - static_cast<float>(x0), ay = fv - static_cast<float>(y0);
    const int xs[2] = {Wrap(x0, l.width, c.maskX, clamp), Wrap(x0 + 1, l.width, c.maskX, clamp)};
    const int ys[2] = {Wrap(y0, l.height, c.maskY, clamp), Wrap(y0 + 1, l.height, c.maskY, clamp)};
    std::uint32_t raw[4] = {FetchRaw(l, c.format, xs[0], ys[0]), FetchRaw(l, c.format, xs[1], ys[0]),
                            FetchRaw(l, c.format, xs[0], ys[1]), FetchRaw(l, c.format, xs[1], ys[1])};
    // The nearest texel decides keying; keyed neighbours take its colour so no key colour bleeds in.
    const std::uint32_t nearest = raw[(ax >= 0.5f ? 1 : 0) + (ay >= 0.5f ? 2 : 0)];
    if (tex.keyed) {
        if (keyed(nearest)) return false;
        for (std::uint32_t& r : raw)
            if (keyed(r)) r = nearest;
    }
    float t[4][4];
    for (int i = 0; i < 4; ++i) Decode(c.format, raw[i], t[i]);
    const float w[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
    for (int k = 0; k < 4; ++k) out[k] = t[0][k] * w[0] + t[1][k] * w[1] + t[2][k] * w[2] + t[3][k] * w[3];
    return true;
}

RASTER_INLINE float Combine(Op op, Arg a1, Arg a2, float tex, float diffuse) {
    const float x = a1 == Arg::Texture ? tex : diffuse;
    const float y = a2 == Arg::Texture ? tex : diffuse;
    switch (op) {
    case Op::Disable: return diffuse;
    case Op::Arg1: return x;
    case Op::Arg2: return y;
    case Op::Modulate: return x * y * (1.0f / 255.0f);
    }
    return diffuse;
}

template <bool Tex, bool Blended>
RASTER_INLINE void ShadePixel(const PixelCtx& c, int x, int y, const float* v) {
    const State& s = *c.s;
    const Target& t = *c.t;
    std::uint16_t* zp = nullptr;
    int zi = 0;
    if (s.zEnable && t.depth) {
        zp = reinterpret_cast<std::uint16_t*>(t.depth + static_cast<std::size_t>(y) * t.depthPitch) + x;
        zi = DepthValue(v[VZ]);
        if (!Passes(s.zFunc, zi, *zp)) return;
    }
    float tex[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    if constexpr (Tex) {
        float u = v[VU], w = v[VV];
        if (c.perspective) {
            const float inv = 1.0f / v[VW];
            u *= inv;
            w *= inv;
        }
        if (!Sample(c, u, w, tex)) return;
    }
    float src[4];
    for (int k = 0; k < 3; ++k) src[k] = Combine(s.colourOp, s.colourArg1, s.colourArg2, tex[k], v[VR + k]);
    src[3] = Combine(s.alphaOp, s.alphaArg1, s.alphaArg2, tex[3], v[VA]);
    if (s.alphaTest && !Passes(s.alphaFunc, Clamp255(src[3]), s.alphaRef)) return;
    if (s.specular)
        for (int k = 0; k < 3; ++k) src[k] += v[VSR + k];
    if (s.fog) {
        const float f = std::clamp(v[VFOG] * (1.0f / 255.0f), 0.0f, 1.0f);
        for (int k = 0; k < 3; ++k) src[k] = src[k] * f + c.fog[k] * (1.0f - f);
    }
    std::uint16_t* cp = reinterpret_cast<std::uint16_t*>(t.colour + static_cast<std::size_t>(y) * t.colourPitch) + x;
    if constexpr (Blended) {
        float dst[3];
        Unpack(*cp, t.rgb555, dst);
        for (int k = 0; k < 3; ++k) src[k] = std::min(src[k], 255.0f);
        src[3] = std::clamp(src[3], 0.0f, 255.0f);
        float out[3];
        for (int k = 0; k < 3; ++k)
            out[k] = src[k] * Factor(s.srcBlend, k, src, dst) + dst[k] * Factor(s.destBlend, k, src, dst);
        *cp = Pack(Clamp255(out[0] + 0.5f), Clamp255(out[1] + 0.5f), Clamp255(out[2] + 0.5f), t.rgb555);
    } else {
        *cp = Pack(Clamp255(src[0] + 0.5f), Clamp255(src[1] + 0.5f), Clamp255(src[2] + 0.5f), t.rgb555);
    }
    if (zp && s.zWrite) *zp = static_cast<std::uint16_t>(zi);
}

using PixelFn = void (*)(const PixelCtx&, int, int, const float*);

PixelFn ChoosePixel(const State& s, bool textured) {
    if (textured) return s.blend ? ShadePixel<true, true> : ShadePixel<true, false>;
    return s.blend ? ShadePixel<false, true> : ShadePixel<false, false>;
}

// Picks the texture level and filter for a primitive covering pixelArea pixels
// with texelArea texels of level 0.
void ChooseLevel(PixelCtx& c, float texelArea, float pixelArea) {
    const Texture& tex = *c.s->texture;
    const int last = static_cast<int>(tex.levels.size()) - 1;
    const int nearest = MipLevel(texelArea, pixelArea, last);
    int level = 0;
    if (nearest < 0) {
        c.linear = c.s->magLinear;
    } else {
        c.linear = c.s->minLinear;
        if (c.s->mipmaps) level = nearest;
    }
    c.level = &tex.levels[static_cast<std::size_t>(level)];
    const TextureLevel& l = *c.level;
    c.maskX = (l.width & (l.width - 1)) == 0 ? l.width - 1 : -1;
    c.maskY = (l.height & (l.height - 1)) == 0 ? l.height - 1 : -1;
}

PixelCtx MakeCtx(const State& s, const Target& t) {
    PixelCtx c;
    c.s = &s;
    c.t = &t;
    c.format = s.texture ? s.texture->format : TexelFormat::Rgb565;
    c.perspective = s.perspective;
    c.fog[0] = static_cast<float>((s.fogColour >> 16) & 255);
    c.fog[1] = static_cast<float>((s.fogColour >> 8) & 255);
    c.fog[2] = static_cast<float>(s.fogColour & 255);
    return c;
}

bool Textured(const State& s) {
    if (!s.texture || s.texture->levels.empty() || !s.texture->levels[0].pixels) return false;
    auto usesTexture = [](Op op, Arg a1, Arg a2) {
        return (op == Op::Arg1 && a1 == Arg::Texture) || (op == Op::Arg2 && a2 == Arg::Texture) ||
               (op == Op::Modulate && (a1 == Arg::Texture || a2 == Arg::Texture));
    };
    return usesTexture(s.colourOp, s.colourArg1, s.colourArg2) || usesTexture(s.alphaOp, s.alphaArg1, s.alphaArg2) ||
           s.colourKey;
}

// Values of a screen vertex in the order the pixel routine reads them.
void VertexValues(const Vertex& v, bool perspective, float out[kVals]) {
    out[VZ] = v.z;
    out[VW] = v.w;
    out[VU] = perspective ? v.a[U] * v.w : v.a[U];
    out[VV] = perspective ? v.a[V] * v.w : v.a[V];
    for (int k = 0; k < 8; ++k) out[VR + k] = v.a[R + k];
}

// One triangle's edges and attribute planes, ready for scan conversion.
struct Edge { std::int64_t dx, dy, c; };
struct Setup {
    Edge e[3];
    int rowFirst, rowLast;
    std::int64_t colFirst, colLast;
    float base[kVals];  // values at (ox, oy)
    float ox, oy;
    float ddx[kVals], ddy[kVals];
};

// Walks the rows of a set-up triangle and gives each row's span from the three
// edge functions. The bound floor(c(py) / k) of a sloped edge is kept as quotient
// and remainder and stepped a whole row at a time, so no row divides.
class RowWalker {
public:
    explicit RowWalker(const Setup& t) : colFirst_(t.colFirst), colLast_(t.colLast) {
        for (int i = 0; i < 3; ++i) {
            const Edge& g = t.e[i];
            Walk& w = w_[i];
            const std::int64_t c = g.c + g.dx * 16 * t.rowFirst, step = g.dx * 16;
            w.side = g.dy == 0 ? 0 : g.dy < 0 ? -1 : 1;
            if (w.side == 0) {
                w.q = c;  // only its sign matters
                w.dq = step;
                continue;
            }
            w.k = (g.dy < 0 ? -g.dy : g.dy) * 16;
            w.q = FloorDiv(c, w.k);
            w.r = c - w.q * w.k;
            w.dq = FloorDiv(step, w.k);
            w.dr = step - w.dq * w.k;
        }
    }
    // The span of the current row (empty when *xl > *xr); then steps to the next row.
    void Next(std::int64_t* xl, std::int64_t* xr) {
        std::int64_t left = colFirst_, right = colLast_;
        for (Walk& w : w_) {
            if (w.side == 0) {
                if (w.q < 0) right = left - 1;
                w.q += w.dq;
                continue;
            }
            // Without branches: which bound an edge gives, and the remainder's
            // carry, fall either way from edge to edge and row to row.
            left = std::max(left, w.side < 0 ? -w.q : INT64_MIN);    // c + k * px >= 0
            right = std::min(right, w.side > 0 ? w.q : INT64_MAX);  // c - k * px >= 0
            w.r += w.dr;
            const std::int64_t carry = static_cast<std::int64_t>(static_cast<std::uint64_t>(w.k - 1 - w.r) >> 63);
            w.q += w.dq + carry;
            w.r -= -carry & w.k;
        }
        *xl = left, *xr = right;
    }

private:
    struct Walk { int side = 0; std::int64_t q = 0, r = 0, k = 1, dq = 0, dr = 0; };
    Walk w_[3];
    std::int64_t colFirst_, colLast_;
};

#if defined(__SSE2__)
// The spans of a triangle at most `Columns` (8 or 16) columns wide, without
// dividing: the edge functions of a row's columns in 32-bit lanes, the pixels
// inside those where none of the three is negative (as the row walker's bounds).
template <int Columns>
class NarrowWalkerOf {
    static_assert(Columns == 8 || Columns == 16);
    static constexpr int kVectors = Columns / 4;

public:
    // Whether the triangle is narrow enough, and every edge function of its
    // columns and rows (one row past the last) fits 31 bits with its sign.
    static bool Fits(const Setup& t) {
        if (t.colLast - t.colFirst >= Columns) return false;
        constexpr std::int64_t kLimit = std::int64_t{1} << 29;
        const std::int64_t rows = std::max(1, t.rowLast - t.rowFirst + 2);
        for (const Edge& g : t.e) {
            const std::int64_t e = Corner(g, t);
            // Each term below 2^29, so every sum of them fits (coordinates lie within the guard band).
            if (std::abs(e) >= kLimit || std::abs(g.dy) * 16 * Columns >= kLimit || std::abs(g.dx) * 16 * rows >= kLimit)
                return false;
        }
        return true;
    }
    RASTER_INLINE explicit NarrowWalkerOf(const Setup& t)
        : first_(t.colFirst), columns_(t.colLast < t.colFirst ? 0u : (2u << (t.colLast - t.colFirst)) - 1u) {
        for (int i = 0; i < 3; ++i) {
            const Edge& g = t.e[i];
            const int e = static_cast<int>(Corner(g, t)), dx = static_cast<int>(16 * g.dy);
            v_[i][0] = _mm_setr_epi32(e, e - dx, e - 2 * dx, e - 3 * dx);
            for (int j = 1; j < kVectors; ++j) v_[i][j] = _mm_sub_epi32(v_[i][j - 1], _mm_set1_epi32(4 * dx));
            step_[i] = _mm_set1_epi32(static_cast<int>(16 * g.dx));
        }
    }
    // The span of the current row (empty when *xl > *xr); then steps to the next row.
    RASTER_INLINE void Next(std::int64_t* xl, std::int64_t* xr) {
        // A lane is outside where the sign bit of any edge function is set.
        unsigned out = 0;
        for (int j = 0; j < kVectors; ++j) {
            const __m128 any = _mm_castsi128_ps(_mm_or_si128(_mm_or_si128(v_[0][j], v_[1][j]), v_[2][j]));
            out |= static_cast<unsigned>(_mm_movemask_ps(any)) << (4 * j);
        }
        const unsigned in = ~out & columns_;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < kVectors; ++j) v_[i][j] = _mm_add_epi32(v_[i][j], step_[i]);
        if (in == 0) {
            *xl = first_, *xr = first_ - 1;
            return;
        }
        *xl = first_ + __builtin_ctz(in);
        *xr = first_ + 31 - __builtin_clz(in);
    }

private:
    // The edge function at the first column of the first row.
    static std::int64_t Corner(const Edge& g, const Setup& t) { return g.c + 16 * (g.dx * t.rowFirst - g.dy * t.colFirst); }
    std::int64_t first_;
    unsigned columns_;  // the lanes within the triangle's columns
    __m128i v_[3][kVectors], step_[3];
};
using NarrowWalker = NarrowWalkerOf<8>;
using NarrowWalker16 = NarrowWalkerOf<16>;
#endif

// The common engine configuration, in integers: depth LESSEQUAL or ALWAYS,
// point-sampled wrapping 5:6:5 textures of power-of-two sizes (or none), the
// diffuse colour, the texture or their product, no fog, specular or alpha test.
enum class FastColour { Diffuse, Texture, Modulate };

// How an operation combines a texture of alpha 255 (or white) with the diffuse value.
bool FastOp(Op op, Arg a1, Arg a2, FastColour* out) {
    const Arg one = op == Op::Arg1 ? a1 : a2;
    switch (op) {
    case Op::Disable: *out = FastColour::Diffuse; return true;
    case Op::Arg1:
    case Op::Arg2: *out = one == Arg::Texture ? FastColour::Texture : FastColour::Diffuse; return true;
    case Op::Modulate:
        if (a1 == a2) return false;
        *out = FastColour::Modulate;
        return true;
    }
    return false;
}

// Whether the integer loop draws a state (given texture coordinates that keep its float steps precise).
bool FastEligible(const PixelCtx& c, bool textured, FastColour* colour, bool* alphaDiffuse) {
    const State& s = *c.s;
    if (s.fog || s.specular || s.alphaTest) return false;
    if (s.zEnable && c.t->depth && s.zFunc != Compare::LessEqual && s.zFunc != Compare::Always) return false;
    FastColour alpha;
    if (!FastOp(s.colourOp, s.colourArg1, s.colourArg2, colour) || !FastOp(s.alphaOp, s.alphaArg1, s.alphaArg2, &alpha))
        return false;
    *alphaDiffuse = alpha != FastColour::Texture;  // a 5:6:5 texel's alpha is 255
    if (!textured) return *colour != FastColour::Texture;
    return !c.linear && c.format == TexelFormat::Rgb565 && !s.clampAddress && c.maskX >= 0 &&
           c.maskY >= 0 && c.level->width <= 4096 && c.level->height <= 4096;
}

RASTER_INLINE int BlendFactor(Blend b, int src, int srcAlpha, int dst) {  // 0..256
    switch (b) {
    case Blend::Zero: return 0;
    case Blend::One: return 256;
    case Blend::SrcColor: return src + (src >> 7);
    case Blend::InvSrcColor: return 256 - (src + (src >> 7));
    case Blend::SrcAlpha: return srcAlpha + (srcAlpha >> 7);
    case Blend::InvSrcAlpha: return 256 - (srcAlpha + (srcAlpha >> 7));
    case Blend::DestColor: return dst + (dst >> 7);
    case Blend::InvDestColor: return 256 - (dst + (dst >> 7));
    }
    return 256;
}

RASTER_INLINE int Clamp8(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Red, green and blue (0..255 each) in the 16-bit lanes of one word, so that one
// multiply scales all three.
constexpr std::uint64_t kLaneMask = 0x000000FF00FF00FFull, kLaneHalf = 0x0000008000800080ull;

constexpr RASTER_INLINE std::uint64_t Lanes(unsigned r, unsigned g, unsigned b) {
    return r | (std::uint64_t{g} << 16) | (std::uint64_t{b} << 32);
}

// A 5:6:5 pixel's expanded lanes are the sum of one part from each byte: red and
// the top of green live in the high byte, blue and the rest of green in the low
// one, and Expand6(g) == 4 * g + (g >> 4) splits the same way.
struct Lanes565Tables {
    std::uint64_t low[256], high[256];
    constexpr Lanes565Tables() : low(), high() {
        for (unsigned i = 0; i < 256; ++i) {
            low[i] = Lanes(0, 4 * (i >> 5), static_cast<unsigned>(Expand5(i & 31)));
            high[i] = Lanes(static_cast<unsigned>(Expand5(i >> 3)), 32 * (i & 7) + ((i & 7) >> 1), 0);
        }
    }
};
constexpr Lanes565Tables kLanes565;
constexpr bool Lanes565Exact() {
    for (unsigned p = 0; p < 65536; ++p)
        if (kLanes565.low[p & 255] + kLanes565.high[p >> 8] !=
            Lanes(static_cast<unsigned>(Expand5(p >> 11)), static_cast<unsigned>(Expand6((p >> 5) & 63)), static_cast<unsigned>(Expand5(p & 31))))
            return false;
    return true;
}
static_assert(Lanes565Exact());

template <bool Rgb555>
RASTER_INLINE std::uint64_t UnpackLanes(unsigned p) {
    if constexpr (Rgb555) return Lanes(Expand5((p >> 10) & 31), Expand5((p >> 5) & 31), Expand5(p & 31));
    return kLanes565.low[p & 255] + kLanes565.high[(p >> 8) & 255];
}

template <bool Rgb555>
RASTER_INLINE std::uint16_t PackLanes(std::uint64_t v) {
    // 5:6:5 takes the top bits of each lane straight to their place.
    if constexpr (!Rgb555) return static_cast<std::uint16_t>(((v << 8) & 0xF800) | ((v >> 13) & 0x07E0) | ((v >> 35) & 0x1F));
    return Pack(static_cast<int>(v & 255), static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 32) & 255), Rgb555);
}


#if defined(__SSE2__)
// Eight pixels of one row at once, for rows whose colours and depth stay in
// range: the scalar loop's integer formulas lane by lane (16-bit lanes hold
// every product and sum without carrying), so the pixels are the same.
namespace vec {

RASTER_INLINE __m128i Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }

// Values v + i * d of lanes i = 0..7, as two vectors of four 32-bit lanes.
struct Ramp {
    __m128i lo, hi;
};
RASTER_INLINE Ramp Steps(std::uint32_t d) {
    const __m128i lo = _mm_setr_epi32(0, static_cast<int>(d), static_cast<int>(2 * d), static_cast<int>(3 * d));
    return {lo, _mm_add_epi32(lo, _mm_set1_epi32(static_cast<int>(4 * d)))};
}
RASTER_INLINE Ramp At(std::uint32_t v, const Ramp& steps) {
    const __m128i b = _mm_set1_epi32(static_cast<int>(v));
    return {_mm_add_epi32(b, steps.lo), _mm_add_epi32(b, steps.hi)};
}
RASTER_INLINE __m128i Expand5(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 3), _mm_srli_epi16(v, 2)); }
RASTER_INLINE __m128i Expand6(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 2), _mm_srli_epi16(v, 4)); }

struct Rgb {
    __m128i r, g, b;
};
RASTER_INLINE Rgb Unpack565(__m128i p) {
    return {Expand5(_mm_srli_epi16(p, 11)), Expand6(_mm_and_si128(_mm_srli_epi16(p, 5), Set16(63))),
            Expand5(_mm_and_si128(p, Set16(31)))};
}
template <bool Rgb555>
RASTER_INLINE Rgb Unpack(__m128i p) {
    if constexpr (!Rgb555) return Unpack565(p);
    return {Expand5(_mm_and_si128(_mm_srli_epi16(p, 10), Set16(31))),
            Expand5(_mm_and_si128(_mm_srli_epi16(p, 5), Set16(31))), Expand5(_mm_and_si128(p, Set16(31)))};
}
template <bool Rgb555>
RASTER_INLINE __m128i Pack(const Rgb& c) {
    if constexpr (Rgb555)
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(c.r, 3), 10), _mm_slli_epi16(_mm_srli_epi16(c.g, 3), 5)),
                            _mm_srli_epi16(c.b, 3));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(c.r, Set16(0xF8)), 8),
                                     _mm_slli_epi16(_mm_and_si128(c.g, Set16(0xFC)), 3)),
                        _mm_srli_epi16(c.b, 3));
}
RASTER_INLINE __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// What stays the same over every triangle of one state and texture level.
struct Level {
    bool zTest = false, zAlways = false, zWrite = false;
    bool perspective = false;
    const std::uint16_t* texels = nullptr;
    bool shortAddresses = false;  // every texel lies within the first 65536
    __m128i texelStride{};        // pairs (1, pitch in texels) for _mm_madd_epi16
    __m128i maskU{}, maskV{};     // wrap masks
    bool keyed = false;
    __m128i keyLow{}, keyHigh{};  // inclusive, biased by 0x8000 for signed compares
};

// What stays the same over a triangle.
struct Consts {
    std::uint32_t dz, dr, dg, db, da;  // steps from pixel to pixel, modulo 2^32
    Ramp z, r, g, b, a;                // lane i holds i steps
    __m128i z8, r8, g8, b8, a8;        // eight steps in every lane
    __m128 dw, du, dv;                 // steps of rhw and of the texel coordinates (times rhw) along a row
    // Untextured with the same colour and alpha at every pixel (a shadow, a
    // shaded box): the source as the ramps would give it, which then go unread.
    bool flat = false;
    __m128i flatR{}, flatG{}, flatB{}, flatA{};
};

// FloorOf for four floats.
RASTER_INLINE __m128i Floor(__m128 f) {
    const __m128i i = _mm_cvttps_epi32(f);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), f)));
}

// The values of a group's pixels in lanes: depth in 18.14, colours in 16.16.
struct Ramps {
    Ramp z, r, g, b, a;
};

// A row's values at its first pixel: rhw and the texel coordinates (times
// rhw) as floats, depth and colours in fixed point modulo 2^32.
struct RowStart {
    std::uint16_t* colour;
    std::uint16_t* depth;  // null without a depth test
    int first, last;       // the row's span
    float w, u, v;
    std::uint32_t z, r, g, b, a;
};

// One half of a group (lanes 0-3 or 4-7): each lane's pixel index into its
// row, and that row's rhw and texel coordinates at its first pixel.
struct Half {
    __m128 n, w, u, v;
};

// Where a group's lanes lie: eight pixels of one row from column x ...
struct OneRow {
    const RowStart* row;
    int x;
    static __m128i Load(const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(std::uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    __m128i Colour() const { return Load(row->colour + x); }
    __m128i Depth() const { return Load(row->depth + x); }
    void Colour(__m128i v) const { Store(row->colour + x, v); }
    void Depth(__m128i v) const { Store(row->depth + x, v); }
};

// ... or four pixels of each of two rows from column x, the second row in lanes 4-7.
struct TwoRows {
    const RowStart* rows[2];
    int x;
    static __m128i Load(const std::uint16_t* a, const std::uint16_t* b) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    }
    static void Store(std::uint16_t* a, std::uint16_t* b, __m128i v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(a), v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(b), _mm_unpackhi_epi64(v, v));
    }
    __m128i Colour() const { return Load(rows[0]->colour + x, rows[1]->colour + x); }
    __m128i Depth() const { return Load(rows[0]->depth + x, rows[1]->depth + x); }
    void Colour(__m128i v) const { Store(rows[0]->colour + x, rows[1]->colour + x, v); }
    void Depth(__m128i v) const { Store(rows[0]->depth + x, rows[1]->depth + x, v); }
};

// One group of eight pixels at `at`; `write` selects the lanes the spans
// cover (lanes outside a span may have negative pixel indices). Colours clamp
// to 0..255 and depth to 0..65535 as in the scalar loop; the texture
// coordinates follow its float steps lane by lane (each lane's pixel index is
// exact, and so is the order of every operation), so the texels chosen are the same.
template <bool Tex, int Blend, bool Rgb555, FastColour Colour, class At>
RASTER_INLINE void Group(const Level& l, const Consts& k, const Ramps& v, const At& at, __m128i write, const Half& lo,
                         const Half& hi, bool alphaDiffuse) {
    const __m128i bias = Set16(0x8000);
    __m128i zOld = _mm_setzero_si128(), zNew = _mm_setzero_si128();
    if (l.zTest) {
        // Stored depth minus 0x8000, so that signed compares order it; the signed
        // saturation of the pack is the clamp to 0..65535.
        const __m128i half = _mm_set1_epi32(32768);
        const __m128i zb = _mm_packs_epi32(_mm_sub_epi32(_mm_srai_epi32(v.z.lo, 14), half),
                                           _mm_sub_epi32(_mm_srai_epi32(v.z.hi, 14), half));
        zOld = at.Depth();
        if (!l.zAlways) write = _mm_andnot_si128(_mm_cmpgt_epi16(zb, _mm_xor_si128(zOld, bias)), write);
        if (_mm_movemask_epi8(write) == 0) return;
        zNew = _mm_xor_si128(zb, bias);
    }
    auto channel = [](const Ramp& c) {
        const __m128i v16 = _mm_packs_epi32(_mm_srai_epi32(c.lo, 16), _mm_srai_epi32(c.hi, 16));
        return _mm_min_epi16(_mm_max_epi16(v16, _mm_setzero_si128()), Set16(255));
    };
    Rgb src;
    if (!Tex && k.flat) src = {k.flatR, k.flatG, k.flatB};
    else if (Colour != FastColour::Texture) src = {channel(v.r), channel(v.g), channel(v.b)};
    if constexpr (Tex) {
        auto address = [&](const Half& h) {
            __m128 fu = _mm_add_ps(h.u, _mm_mul_ps(k.du, h.n)), fv = _mm_add_ps(h.v, _mm_mul_ps(k.dv, h.n));
            if (l.perspective) {
                const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(h.w, _mm_mul_ps(k.dw, h.n)));
                fu = _mm_mul_ps(fu, inv), fv = _mm_mul_ps(fv, inv);
            }
            const __m128i tx = _mm_and_si128(Floor(fu), l.maskU), ty = _mm_and_si128(Floor(fv), l.maskV);
            // (x & maskU) + (y & maskV) * pitch in one multiply-add per pair of 16-bit halves.
            return _mm_madd_epi16(_mm_or_si128(tx, _mm_slli_epi32(ty, 16)), l.texelStride);
        };
        const __m128i a0 = address(lo), a1 = address(hi);
        const std::uint16_t* t = l.texels;
        __m128i texel;
        if (l.shortAddresses) {
            // Addresses below 65536: their low halves, taken straight from the lanes.
            texel = _mm_cvtsi32_si128(t[_mm_extract_epi16(a0, 0)]);
            texel = _mm_insert_epi16(texel, t[_mm_extract_epi16(a0, 2)], 1);
            texel = _mm_insert_epi16(texel, t[_mm_extract_epi16(a0, 4)], 2);
            texel = _mm_insert_epi16(texel, t[_mm_extract_epi16(a0, 6)], 3);
            texel = _mm_insert_epi16(texel, t[_mm_extract_epi16(a1, 0)], 4);
            texel = _mm_insert_epi16(texel, t[_mm_extract_epi16(a1, 2)], 5);
            texel = _mm_insert_epi16(texel, t[_mm_extract_epi16(a1, 4)], 6);
            texel = _mm_insert_epi16(texel, t[_mm_extract_epi16(a1, 6)], 7);
        } else {
            alignas(16) std::int32_t a[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(a), a0);
            _mm_store_si128(reinterpret_cast<__m128i*>(a + 4), a1);
            texel = _mm_setr_epi16(static_cast<short>(t[a[0]]), static_cast<short>(t[a[1]]), static_cast<short>(t[a[2]]),
                                   static_cast<short>(t[a[3]]), static_cast<short>(t[a[4]]), static_cast<short>(t[a[5]]),
                                   static_cast<short>(t[a[6]]), static_cast<short>(t[a[7]]));
        }
        if (l.keyed) {
            const __m128i tb = _mm_xor_si128(texel, bias);
            const __m128i outside = _mm_or_si128(_mm_cmplt_epi16(tb, l.keyLow), _mm_cmpgt_epi16(tb, l.keyHigh));
            write = _mm_and_si128(write, outside);
            if (_mm_movemask_epi8(write) == 0) return;
        }
        const Rgb tc = Unpack565(texel);
        if constexpr (Colour == FastColour::Modulate) {
            const __m128i round = Set16(255);
            auto mod = [&](__m128i s, __m128i c) { return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, c), round), 8); };
            src = {mod(src.r, tc.r), mod(src.g, tc.g), mod(src.b, tc.b)};
        } else if constexpr (Colour == FastColour::Texture) {
            src = tc;
        }
    }
    const __m128i cOld = at.Colour();
    if constexpr (Blend == 1) {
        const __m128i sa = !alphaDiffuse ? Set16(255) : !Tex && k.flat ? k.flatA : channel(v.a);
        const __m128i f = _mm_add_epi16(sa, _mm_srli_epi16(sa, 7)), inv = _mm_sub_epi16(Set16(256), f);
        const Rgb dst = Unpack<Rgb555>(cOld);
        const __m128i half = Set16(128);
        auto mix = [&](__m128i s, __m128i d) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, f), _mm_mullo_epi16(d, inv)), half), 8);
        };
        src = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b)};
    } else if constexpr (Blend == 3) {
        // The target times the source colour: each product stays below 65536.
        const Rgb dst = Unpack<Rgb555>(cOld);
        const __m128i half = Set16(128);
        auto times = [&](__m128i s, __m128i d) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, _mm_add_epi16(s, _mm_srli_epi16(s, 7))), half), 8);
        };
        src = {times(src.r, dst.r), times(src.g, dst.g), times(src.b, dst.b)};
    }
    at.Colour(Select(write, Pack<Rgb555>(src), cOld));
    if (l.zWrite) at.Depth(Select(write, zNew, zOld));
}

// Which ramps a group reads: the others are left unset.
template <int Blend, FastColour Colour>
struct Reads {
    static constexpr bool colours = Colour != FastColour::Texture;
    static RASTER_INLINE bool Alpha(bool alphaDiffuse) { return Blend == 1 && alphaDiffuse; }
};

// The pixels of a row in groups of eight. A group that would run past `cap`
// pixels of the row's memory is moved left and masked.
template <bool Tex, int Blend, bool Rgb555, FastColour Colour>
RASTER_INLINE void Row(const Level& l, const Consts& k, const RowStart& row, int cap, bool alphaDiffuse) {
    const bool colours = Reads<Blend, Colour>::colours && !(!Tex && k.flat);
    const bool alpha = Reads<Blend, Colour>::Alpha(alphaDiffuse) && !(!Tex && k.flat);
    const __m128 w = _mm_set1_ps(row.w), u = _mm_set1_ps(row.u), v = _mm_set1_ps(row.v);
    const __m128 lanesLo = _mm_setr_ps(0, 1, 2, 3), lanesHi = _mm_setr_ps(4, 5, 6, 7);
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane j holds pixel i + j.
    auto ramps = [&](int i) {
        const std::uint32_t n = static_cast<std::uint32_t>(i);
        Ramps out{};  // only the ramps a group reads are set
        if (l.zTest) out.z = At(row.z + n * k.dz, k.z);
        if (colours) out.r = At(row.r + n * k.dr, k.r), out.g = At(row.g + n * k.dg, k.g), out.b = At(row.b + n * k.db, k.b);
        if (alpha) out.a = At(row.a + n * k.da, k.a);
        return out;
    };
    auto group = [&](const Ramps& vals, int x, __m128i write) __attribute__((always_inline)) {
        const __m128 start = _mm_set1_ps(static_cast<float>(x - row.first));
        Group<Tex, Blend, Rgb555, Colour>(l, k, vals, OneRow{&row, x}, write, Half{_mm_add_ps(start, lanesLo), w, u, v},
                                          Half{_mm_add_ps(start, lanesHi), w, u, v}, alphaDiffuse);
    };
    Ramps vals = ramps(0);
    for (int x = row.first; x <= row.last; x += 8) {
        const int n = std::min(8, row.last - x + 1);
        if (x + 8 <= cap) {
            group(vals, x, _mm_cmpgt_epi16(Set16(n), lanes));
            if (n < 8) break;
            auto step = [](Ramp& c, __m128i d) { c.lo = _mm_add_epi32(c.lo, d), c.hi = _mm_add_epi32(c.hi, d); };
            if (l.zTest) step(vals.z, k.z8);
            if (colours) step(vals.r, k.r8), step(vals.g, k.g8), step(vals.b, k.b8);
            if (alpha) step(vals.a, k.a8);
        } else {
            // The last group of the row's memory: its lanes start `shift` pixels before x.
            const int x0 = cap - 8, shift = x - x0;
            group(ramps(x0 - row.first), x0,
                  _mm_andnot_si128(_mm_cmpgt_epi16(Set16(shift), lanes), _mm_cmpgt_epi16(Set16(shift + n), lanes)));
        }
    }
}

// Two rows whose spans lie within the four columns from x as one group: lanes
// 0-3 hold the first row's pixels, lanes 4-7 the second's, each lane with the
// values its own row gives that pixel.
template <bool Tex, int Blend, bool Rgb555, FastColour Colour>
RASTER_INLINE void RowPair(const Level& l, const Consts& k, const RowStart& a, const RowStart& b, int x,
                           bool alphaDiffuse) {
    const bool colours = Reads<Blend, Colour>::colours && !(!Tex && k.flat);
    const std::uint32_t na = static_cast<std::uint32_t>(x - a.first), nb = static_cast<std::uint32_t>(x - b.first);
    auto ramp = [](std::uint32_t first, std::uint32_t second, const Ramp& steps) {
        return Ramp{_mm_add_epi32(_mm_set1_epi32(static_cast<int>(first)), steps.lo),
                    _mm_add_epi32(_mm_set1_epi32(static_cast<int>(second)), steps.lo)};
    };
    Ramps vals{};  // only the ramps a group reads are set
    if (l.zTest) vals.z = ramp(a.z + na * k.dz, b.z + nb * k.dz, k.z);
    if (colours) {
        vals.r = ramp(a.r + na * k.dr, b.r + nb * k.dr, k.r);
        vals.g = ramp(a.g + na * k.dg, b.g + nb * k.dg, k.g);
        vals.b = ramp(a.b + na * k.db, b.b + nb * k.db, k.b);
    }
    if (Blend == 1 && !(!Tex && k.flat)) vals.a = ramp(a.a + na * k.da, b.a + nb * k.da, k.a);
    // Lane columns 0..3 twice, against each row's span.
    const __m128i column = _mm_setr_epi16(0, 1, 2, 3, 0, 1, 2, 3);
    auto bounds = [x](int first, int second) {
        return _mm_setr_epi16(static_cast<short>(first - x), static_cast<short>(first - x), static_cast<short>(first - x),
                              static_cast<short>(first - x), static_cast<short>(second - x), static_cast<short>(second - x),
                              static_cast<short>(second - x), static_cast<short>(second - x));
    };
    const __m128i write = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(bounds(a.first, b.first), column),
                                                        _mm_cmpgt_epi16(column, bounds(a.last, b.last))),
                                           _mm_set1_epi32(-1));
    const __m128 lanes = _mm_setr_ps(0, 1, 2, 3);
    const Half lo{_mm_add_ps(_mm_set1_ps(static_cast<float>(x - a.first)), lanes), _mm_set1_ps(a.w), _mm_set1_ps(a.u),
                  _mm_set1_ps(a.v)};
    const Half hi{_mm_add_ps(_mm_set1_ps(static_cast<float>(x - b.first)), lanes), _mm_set1_ps(b.w), _mm_set1_ps(b.u),
                  _mm_set1_ps(b.v)};
    Group<Tex, Blend, Rgb555, Colour>(l, k, vals, TwoRows{{&a, &b}, x}, write, lo, hi, alphaDiffuse);
}

}  // namespace vec
#endif

bool g_vectorSpans = true;
// Whether spans go eight pixels at a time where they can (AVX2).
#if defined(__x86_64__) && defined(__GNUC__)
bool g_wideSpans = __builtin_cpu_supports("avx2");
#else
bool g_wideSpans = false;
#endif

// What the integer loop needs of a state and texture level, the same for every triangle.
struct FastLevel {
    bool zTest = false, zAlways = false, zWrite = false;
    float tw = 0.0f, th = 0.0f;  // the level's size: texel coordinates are texture coordinates times these
    int cap = 0;                 // pixels of each row's memory, colour and depth
    bool vectorLoop = false;     // rows go in groups of eight
#if defined(__SSE2__)
    vec::Level v;
#endif
};

// Blend: 0 none, 1 the usual SRCALPHA / INVSRCALPHA pair, 2 any other factors,
// 3 ZERO / SRCCOLOR (the target darkened by the source, as shadows draw).
FastLevel MakeFastLevel(const PixelCtx& ctx, bool textured, int blend) {
    const State& s = *ctx.s;
    const Target& tg = *ctx.t;
    FastLevel f;
    f.zTest = s.zEnable && tg.depth;
    f.zAlways = s.zFunc == Compare::Always;
    f.zWrite = f.zTest && s.zWrite;
    const TextureLevel* l = ctx.level;
    if (textured) f.tw = static_cast<float>(l->width), f.th = static_cast<float>(l->height);
#if defined(__SSE2__)
    // The eight-pixel loop reads and writes whole groups of eight (keeping the
    // pixels outside the span), so it needs rows of at least eight pixels.
    f.cap = std::min(tg.colourPitch / 2, f.zTest ? tg.depthPitch / 2 : tg.colourPitch / 2);
    f.vectorLoop = g_vectorSpans && blend != 2 && blend != 4 && f.cap >= 8;
    vec::Level& v = f.v;
    v.zTest = f.zTest, v.zAlways = f.zAlways, v.zWrite = f.zWrite;
    if (textured && f.vectorLoop) {
        const int stride = l->pitch / 2;
        f.vectorLoop = l->pitch % 2 == 0 && stride < 32768;
        v.perspective = ctx.perspective;
        v.texels = reinterpret_cast<const std::uint16_t*>(l->pixels);
        v.shortAddresses = static_cast<std::int64_t>(stride) * l->height <= 65536;
        v.texelStride = _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(stride) << 16) | 1u));
        v.maskU = _mm_set1_epi32(ctx.maskX), v.maskV = _mm_set1_epi32(ctx.maskY);
        const std::uint32_t keyLow = s.texture->keyLow, keyHigh = s.texture->keyHigh;
        v.keyed = s.texture->keyed && keyLow <= 0xFFFF;
        v.keyLow = vec::Set16(static_cast<int>(keyLow) ^ 0x8000);
        v.keyHigh = vec::Set16(static_cast<int>(std::min<std::uint32_t>(keyHigh, 0xFFFF)) ^ 0x8000);
    }
#else
    (void)blend;
#endif
    return f;
}

// Rgb555: the target's layout.
template <bool Tex, int Blend, bool Rgb555, FastColour Colour>
void FastSpans(const PixelCtx& ctx, const FastLevel& f, const Setup& t, bool alphaDiffuse) {
    const State& s = *ctx.s;
    const Target& tg = *ctx.t;
    const bool zTest = f.zTest, zAlways = f.zAlways, zWrite = f.zWrite;
    constexpr bool rgb555 = Rgb555;
    const TextureLevel* l = ctx.level;
    const float tw = f.tw, th = f.th;
    const float dw = t.ddx[VW], du = t.ddx[VU] * tw, dv = t.ddx[VV] * th;
    const int mx = ctx.maskX, my = ctx.maskY;
    const bool keyed = Tex && s.texture->keyed;
    const std::uint32_t keyLow = Tex ? s.texture->keyLow : 0, keyHigh = Tex ? s.texture->keyHigh : 0;
    // Colours in 16.16 and depth in 18.14 of its stored value: bounded so that
    // every value fits 32 bits with its sign, as the eight-pixel loop keeps them.
    auto fixed = [](float v) { return static_cast<std::int64_t>(Bound(v, -32768.0f, 32767.0f) * 65536.0f); };
    auto fixedDepth = [](float z) { return static_cast<std::int64_t>(Bound(z, -2.0f, 2.0f) * 65535.0f * 16384.0f); };
    const std::int64_t dr = fixed(t.ddx[VR]), dg = fixed(t.ddx[VG]), db = fixed(t.ddx[VB]), da = fixed(t.ddx[VA]);
    const std::int64_t dz = fixedDepth(t.ddx[VZ]);
    // A row's values at its first pixel xl, from the planes.
    struct Start {
        float w, u, v;
        std::int64_t z, r, g, b, a;
    };
#if defined(__SSE2__)
    // Depth, rhw, u, v and the colours at a row's first pixel, four at a time.
    const __m128 base0 = _mm_loadu_ps(t.base + VZ), ddx0 = _mm_loadu_ps(t.ddx + VZ), ddy0 = _mm_loadu_ps(t.ddy + VZ);
    const __m128 base1 = _mm_loadu_ps(t.base + VR), ddx1 = _mm_loadu_ps(t.ddx + VR), ddy1 = _mm_loadu_ps(t.ddy + VR);
#endif
    auto start = [&](int py, std::int64_t xl) {
        const float ox = static_cast<float>(xl) - t.ox, oy = static_cast<float>(py) - t.oy;
        Start out;
#if defined(__SSE2__)
        const __m128 x4 = _mm_set1_ps(ox), y4 = _mm_set1_ps(oy);
        alignas(16) float zwuv[4];
        _mm_store_ps(zwuv, _mm_add_ps(_mm_add_ps(base0, _mm_mul_ps(ddx0, x4)), _mm_mul_ps(ddy0, y4)));
        const __m128 c = _mm_add_ps(_mm_add_ps(base1, _mm_mul_ps(ddx1, x4)), _mm_mul_ps(ddy1, y4));
        const __m128 bounded = _mm_min_ps(_mm_max_ps(c, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
        alignas(16) std::int32_t rgba[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(rgba), _mm_cvttps_epi32(_mm_mul_ps(bounded, _mm_set1_ps(65536.0f))));
        out.z = fixedDepth(zwuv[0]), out.w = zwuv[1], out.u = zwuv[2], out.v = zwuv[3];
        out.r = rgba[0], out.g = rgba[1], out.b = rgba[2], out.a = rgba[3];
#else
        auto at = [&](int k) { return t.base[k] + t.ddx[k] * ox + t.ddy[k] * oy; };
        out.z = fixedDepth(at(VZ)), out.w = at(VW), out.u = at(VU), out.v = at(VV);
        out.r = fixed(at(VR)), out.g = fixed(at(VG)), out.b = fixed(at(VB)), out.a = fixed(at(VA));
#endif
        out.z += 8192;  // rounds to the nearest stored depth
        out.u *= tw, out.v *= th;
        return out;
    };
    auto colourRow = [&](int py) { return reinterpret_cast<std::uint16_t*>(tg.colour + static_cast<std::size_t>(py) * tg.colourPitch); };
    auto depthRow = [&](int py) {
        return zTest ? reinterpret_cast<std::uint16_t*>(tg.depth + static_cast<std::size_t>(py) * tg.depthPitch) : nullptr;
    };
#if defined(__SSE2__)
    if (f.vectorLoop) {
        auto low32 = [](std::int64_t v) { return static_cast<std::uint32_t>(v); };
        vec::Consts k;
        k.dz = low32(dz), k.dr = low32(dr), k.dg = low32(dg), k.db = low32(db), k.da = low32(da);
        k.z = vec::Steps(k.dz), k.r = vec::Steps(k.dr), k.g = vec::Steps(k.dg), k.b = vec::Steps(k.db), k.a = vec::Steps(k.da);
        auto eight = [](std::uint32_t d) { return _mm_set1_epi32(static_cast<int>(8 * d)); };
        k.z8 = eight(k.dz), k.r8 = eight(k.dr), k.g8 = eight(k.dg), k.b8 = eight(k.db), k.a8 = eight(k.da);
        k.dw = _mm_set1_ps(dw), k.du = _mm_set1_ps(du), k.dv = _mm_set1_ps(dv);
        if (!Tex) {
            bool flat = true;
            for (int c = VR; c <= VA; ++c) flat = flat && t.ddx[c] == 0.0f && t.ddy[c] == 0.0f;
            if (flat) {
                // Every row starts from the planes' base values: each channel as a group takes it.
                const Start v = start(t.rowFirst, t.colFirst);
                auto channel = [&](std::int64_t c) {
                    return vec::Set16(std::clamp(static_cast<std::int32_t>(low32(c)) >> 16, 0, 255));
                };
                k.flat = true;
                k.flatR = channel(v.r), k.flatG = channel(v.g), k.flatB = channel(v.b), k.flatA = channel(v.a);
            }
        }
        auto rowStart = [&](int py, std::int64_t xl, std::int64_t xr) {
            const Start v = start(py, xl);
            return vec::RowStart{colourRow(py), depthRow(py), static_cast<int>(xl), static_cast<int>(xr), v.w, v.u, v.v,
                                 low32(v.z), low32(v.r), low32(v.g), low32(v.b), low32(v.a)};
        };
        auto walk = [&](auto& rows) __attribute__((always_inline)) {
        std::int64_t xl = 0, xr = -1;  // the span of row py
        int py = t.rowFirst;
        if (py <= t.rowLast) rows.Next(&xl, &xr);
        while (py <= t.rowLast) {
            if (xl > xr) {
                if (++py <= t.rowLast) rows.Next(&xl, &xr);
                continue;
            }
            const vec::RowStart a = rowStart(py, xl, xr);
            if (py == t.rowLast) {
                vec::Row<Tex, Blend, Rgb555, Colour>(f.v, k, a, f.cap, alphaDiffuse);
                break;
            }
            std::int64_t nl, nr;
            rows.Next(&nl, &nr);
            // Two rows whose spans fit in four columns of the rows' memory take one group.
            const std::int64_t x = std::min<std::int64_t>(std::min(xl, nl), f.cap - 4);
            if (nl <= nr && std::max(xr, nr) < x + 4) {
                vec::RowPair<Tex, Blend, Rgb555, Colour>(f.v, k, a, rowStart(py + 1, nl, nr), static_cast<int>(x), alphaDiffuse);
                py += 2;
                if (py <= t.rowLast) rows.Next(&xl, &xr);
            } else {
                vec::Row<Tex, Blend, Rgb555, Colour>(f.v, k, a, f.cap, alphaDiffuse);
                ++py;
                xl = nl, xr = nr;
            }
        }
        };
        if (NarrowWalker::Fits(t)) {
            NarrowWalker rows(t);
            walk(rows);
        } else if (NarrowWalker16::Fits(t)) {
            NarrowWalker16 rows(t);
            walk(rows);
        } else {
            RowWalker rows(t);
            walk(rows);
        }
        return;
    }
#endif
    RowWalker rows(t);
    // The texel of the pixel i steps into the row, perspective-correct: the
    // coordinates are divided by the interpolated rhw at every pixel.
    auto texelAt = [&](const Start& v0, int i) {
        const float n = static_cast<float>(i);
        float fu = v0.u + du * n, fv = v0.v + dv * n;
        if (ctx.perspective) {
            const float inv = 1.0f / (v0.w + dw * n);
            fu *= inv, fv *= inv;
        }
        const int ix = FloorOf(fu) & mx, iy = FloorOf(fv) & my;
        return reinterpret_cast<const std::uint16_t*>(l->pixels + static_cast<std::size_t>(iy) * l->pitch)[ix];
    };
    auto channel = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v >> 16, 0, 255)); };
    for (int py = t.rowFirst; py <= t.rowLast; ++py) {
        std::int64_t xl, xr;
        rows.Next(&xl, &xr);
        if (xl > xr) continue;
        const Start v0 = start(py, xl);
        std::int64_t z = v0.z, r = v0.r, g = v0.g, b = v0.b, a = v0.a;
        std::uint16_t* crow = colourRow(py);
        std::uint16_t* zrow = depthRow(py);
        const int first = static_cast<int>(xl), last = static_cast<int>(xr);
        for (int px = first; px <= last; ++px, z += dz, r += dr, g += dg, b += db, a += da) {
            int zi = 0;
            if (zTest) {
                zi = static_cast<int>(std::clamp<std::int64_t>(z >> 14, 0, 65535));
                if (!zAlways && zi > zrow[px]) continue;
            }
            int sr = channel(r), sg = channel(g), sb = channel(b);
            const int sa = alphaDiffuse ? channel(a) : 255;
            if constexpr (Tex) {
                const std::uint16_t texel = texelAt(v0, px - first);
                if (keyed && texel >= keyLow && texel <= keyHigh) continue;
                const int tr = Expand5(texel >> 11u), tgc = Expand6((texel >> 5u) & 63u), tb = Expand5(texel & 31u);
                if constexpr (Colour == FastColour::Modulate) {
                    sr = (sr * tr + 255) >> 8, sg = (sg * tgc + 255) >> 8, sb = (sb * tb + 255) >> 8;
                } else if constexpr (Colour == FastColour::Texture) {
                    sr = tr, sg = tgc, sb = tb;
                }
            }
            std::uint16_t& out = crow[px];
            if constexpr (Blend == 1) {
                // Each lane stays below 255 * 256 + 128, so the lanes never carry into each other.
                const unsigned f8 = static_cast<unsigned>(sa + (sa >> 7));
                const std::uint64_t mixed = Lanes(static_cast<unsigned>(sr), static_cast<unsigned>(sg), static_cast<unsigned>(sb)) * f8 + UnpackLanes<Rgb555>(out) * (256 - f8) + kLaneHalf;
                out = PackLanes<Rgb555>((mixed >> 8) & kLaneMask);
            } else if constexpr (Blend == 2 || Blend == 3 || Blend == 4) {
                const unsigned p = out;
                const int dst[3] = {rgb555 ? Expand5((p >> 10) & 31) : Expand5(p >> 11),
                                    rgb555 ? Expand5((p >> 5) & 31) : Expand6((p >> 5) & 63), Expand5(p & 31)};
                const int src[3] = {sr, sg, sb};
                int res[3];
                for (int ch = 0; ch < 3; ++ch)
                    res[ch] = Clamp8((src[ch] * BlendFactor(s.srcBlend, src[ch], sa, dst[ch]) +
                                      dst[ch] * BlendFactor(s.destBlend, src[ch], sa, dst[ch]) + 128) >> 8);
                out = Pack(res[0], res[1], res[2], rgb555);
            } else {
                out = Pack(sr, sg, sb, rgb555);
            }
            if (zWrite) zrow[px] = static_cast<std::uint16_t>(zi);
        }
    }
}

// Picks the loop for the colour operation; without a texture only the diffuse value counts.
template <bool Tex, int Blend, bool Rgb555>
void FastSpansFor(const PixelCtx& ctx, const FastLevel& f, const Setup& t, FastColour colour, bool alphaDiffuse) {
    if (!Tex || colour == FastColour::Diffuse) return FastSpans<Tex, Blend, Rgb555, FastColour::Diffuse>(ctx, f, t, alphaDiffuse);
    if (colour == FastColour::Texture) return FastSpans<Tex, Blend, Rgb555, FastColour::Texture>(ctx, f, t, alphaDiffuse);
    FastSpans<Tex, Blend, Rgb555, FastColour::Modulate>(ctx, f, t, alphaDiffuse);
}

// Scan-converts the rows of a set-up triangle; each span steps the values across.
template <bool Tex, bool Blended>
void Spans(const PixelCtx& ctx, const Setup& t) {
    float cur[kVals];
    RowWalker rows(t);
    for (int py = t.rowFirst; py <= t.rowLast; ++py) {
        std::int64_t xl, xr;
        rows.Next(&xl, &xr);
        if (xl > xr) continue;
        const float dx = static_cast<float>(xl) - t.ox, dy = static_cast<float>(py) - t.oy;
        for (int k = 0; k < kVals; ++k) cur[k] = t.base[k] + t.ddx[k] * dx + t.ddy[k] * dy;
        for (int px = static_cast<int>(xl); px <= static_cast<int>(xr); ++px) {
            ShadePixel<Tex, Blended>(ctx, px, py, cur);
            for (int k = 0; k < kVals; ++k) cur[k] += t.ddx[k];
        }
    }
}

#if defined(__SSE2__)
namespace bilinear {

// Four pixels of a row at once: lane i of each vector holds pixel i's value.
struct Quad {
    __m128 z, w, u, v, r, g, b, a, sr, sg, sb, fog;
};

RASTER_INLINE __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
RASTER_INLINE __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The lanes where Passes(c, value, reference) holds, for 32-bit lanes.
RASTER_INLINE __m128i PassesLanes(Compare c, __m128i value, __m128i reference) {
    const __m128i all = _mm_set1_epi32(-1);
    switch (c) {
    case Compare::Never: return _mm_setzero_si128();
    case Compare::Less: return _mm_cmplt_epi32(value, reference);
    case Compare::Equal: return _mm_cmpeq_epi32(value, reference);
    case Compare::LessEqual: return _mm_xor_si128(_mm_cmpgt_epi32(value, reference), all);
    case Compare::Greater: return _mm_cmpgt_epi32(value, reference);
    case Compare::NotEqual: return _mm_xor_si128(_mm_cmpeq_epi32(value, reference), all);
    case Compare::GreaterEqual: return _mm_xor_si128(_mm_cmplt_epi32(value, reference), all);
    case Compare::Always: return all;
    }
    return all;
}

// FloorToInt lane by lane: bounded to +-1e9 (NaN to the lower bound), truncated, one less below a fraction.
RASTER_INLINE __m128i FloorToInts(__m128 f) {
    f = _mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-1.0e9f)), _mm_set1_ps(1.0e9f));
    const __m128i i = _mm_cvttps_epi32(f);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), f)));
}

// Clamp255 lane by lane: NaN and what is not above 0 give 0.
RASTER_INLINE __m128i Clamp255s(__m128 f) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(f, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

// std::clamp(f, 0, 1) lane by lane (NaN stays NaN).
RASTER_INLINE __m128 Clamp01(__m128 f) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    f = Select(_mm_cmplt_ps(f, zero), zero, f);
    return Select(_mm_cmplt_ps(one, f), one, f);
}

// The 32-bit lanes' values in [lo, hi].
RASTER_INLINE __m128i ClampLanes(__m128i v, int lo, int hi) {
    const __m128i l = _mm_set1_epi32(lo), h = _mm_set1_epi32(hi);
    v = Select(_mm_cmplt_epi32(v, l), l, v);
    return Select(_mm_cmpgt_epi32(v, h), h, v);
}

// The first n (1 to 4) 16-bit values from p in lanes 0 to n - 1, 0 in the others.
// (Short groups lane by lane: a vector load of values just stored stalls.)
RASTER_INLINE __m128i Load4(const std::uint16_t* p, int n) {
    if (n == 4) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    __m128i v = _mm_cvtsi32_si128(p[0]);
    if (n > 1) v = _mm_insert_epi16(v, p[1], 1);
    if (n > 2) v = _mm_insert_epi16(v, p[2], 2);
    return v;
}
// Lanes 0 to n - 1 of 16-bit values to p.
RASTER_INLINE void Store4(std::uint16_t* p, int n, __m128i v) {
    if (n == 4) return _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    p[0] = static_cast<std::uint16_t>(_mm_extract_epi16(v, 0));
    if (n > 1) p[1] = static_cast<std::uint16_t>(_mm_extract_epi16(v, 1));
    if (n > 2) p[2] = static_cast<std::uint16_t>(_mm_extract_epi16(v, 2));
}

// A 5:6:5 texel's channels as floats.
struct Channels {
    __m128 r, g, b;
};
// Eight 5:6:5 texels' channels, expanded in 16-bit lanes, as floats: lanes 0-3 to lo, 4-7 to hi.
RASTER_INLINE void Decode565(__m128i p, Channels& lo, Channels& hi) {
    auto expand5 = [](__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 3), _mm_srli_epi16(v, 2)); };
    const __m128i g6 = _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(63));
    const __m128i r = expand5(_mm_srli_epi16(p, 11)), b = expand5(_mm_and_si128(p, _mm_set1_epi16(31)));
    const __m128i g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
    const __m128i zero = _mm_setzero_si128();
    auto low = [&](__m128i v) { return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero)); };
    auto high = [&](__m128i v) { return _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, zero)); };
    lo = {low(r), low(g), low(b)};
    hi = {high(r), high(g), high(b)};
}

}  // namespace bilinear

// Bilinear 5:6:5 textures on opaque triangles (the characters' usual state),
// as Spans<true, false> draws them: four pixels of a row at a time, each lane
// doing for its pixel the float operations of the pixel loop in the same
// order (the values stepped from pixel to pixel as that loop steps them), so
// the pixels are the same; texel fetches, colour keys and the wrap of sizes
// that are no power of two lane by lane. The state's choices are made once a
// triangle instead of at every pixel.
void LinearSpans(const PixelCtx& c, const Setup& t) {
    using namespace bilinear;
    const State& s = *c.s;
    const Target& tg = *c.t;
    const TextureLevel& l = *c.level;
    const Texture& tex = *s.texture;
    const bool zTest = s.zEnable && tg.depth, zWrite = zTest && s.zWrite;
    const bool clamp = s.clampAddress, keyedTexture = tex.keyed, perspective = c.perspective;
    const bool masked = !clamp && c.maskX >= 0 && c.maskY >= 0;  // wrapped by masks
    // Texel addresses by one multiply-add: masked sizes up to 32768 texels across, even pitches.
    const int stride = l.pitch / 2;
    const bool fastFetch = masked && l.pitch % 2 == 0 && stride < 32768 && l.width <= 32768 && l.height <= 32768;
    const std::uint16_t* texels = reinterpret_cast<const std::uint16_t*>(l.pixels);
    const __m128i texelStride = _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(stride) << 16) | 1u));
    const __m128 width = _mm_set1_ps(static_cast<float>(l.width)), height = _mm_set1_ps(static_cast<float>(l.height));
    // The colour operation's operands: the texture (true) or the diffuse colour.
    const bool x1 = s.colourArg1 == Arg::Texture, x2 = s.colourArg2 == Arg::Texture;
    const bool a1 = s.alphaArg1 == Arg::Texture, a2 = s.alphaArg2 == Arg::Texture;
    const __m128 inv255 = _mm_set1_ps(1.0f / 255.0f), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    const __m128 c255 = _mm_set1_ps(255.0f);
    const __m128 fogR = _mm_set1_ps(c.fog[0]), fogG = _mm_set1_ps(c.fog[1]), fogB = _mm_set1_ps(c.fog[2]);
    const __m128i maskX = _mm_set1_epi32(c.maskX), maskY = _mm_set1_epi32(c.maskY);
    const __m128i alphaRef = _mm_set1_epi32(s.alphaRef);
    const __m128 ddx0 = _mm_loadu_ps(t.ddx + VZ), ddx1 = _mm_loadu_ps(t.ddx + VR), ddx2 = _mm_loadu_ps(t.ddx + VSR);
    auto keyed = [&](std::uint32_t r) { return r >= tex.keyLow && r <= tex.keyHigh; };
    auto combine = [](Op op, bool first, bool second, __m128 texture, __m128 diffuse, __m128 inv) {
        switch (op) {
        case Op::Disable: return diffuse;
        case Op::Arg1: return first ? texture : diffuse;
        case Op::Arg2: return second ? texture : diffuse;
        case Op::Modulate: break;
        }
        return _mm_mul_ps(_mm_mul_ps(first ? texture : diffuse, second ? texture : diffuse), inv);
    };

    // The pixels [x, x + n) of row y (n at most 4), with q their values.
    auto quad = [&](int x, int y, int n, const Quad& q) __attribute__((always_inline)) {
        const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
        __m128i live = _mm_cmpgt_epi32(_mm_set1_epi32(n), lanes);
        std::uint16_t* zp = nullptr;
        __m128i zi = _mm_setzero_si128();
        if (zTest) {
            zp = reinterpret_cast<std::uint16_t*>(tg.depth + static_cast<std::size_t>(y) * tg.depthPitch) + x;
            // DepthValue: 0 unless above 0, 65535 from 1 on, else rounded.
            const __m128i rounded = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(q.z, _mm_set1_ps(65535.0f)), half));
            zi = _mm_and_si128(_mm_castps_si128(_mm_cmpgt_ps(q.z, _mm_setzero_ps())),
                               Select(_mm_castps_si128(_mm_cmpge_ps(q.z, one)), _mm_set1_epi32(65535), rounded));
            live = _mm_and_si128(live, PassesLanes(s.zFunc, zi, _mm_unpacklo_epi16(Load4(zp, n), _mm_setzero_si128())));
            if (_mm_movemask_epi8(live) == 0) return;
        }
        __m128 u = q.u, w = q.v;
        if (perspective) {
            const __m128 inv = _mm_div_ps(one, q.w);
            u = _mm_mul_ps(u, inv);
            w = _mm_mul_ps(w, inv);
        }
        const __m128 fu = _mm_sub_ps(_mm_mul_ps(u, width), half), fv = _mm_sub_ps(_mm_mul_ps(w, height), half);
        const __m128i x0 = FloorToInts(fu), y0 = FloorToInts(fv);
        const __m128 ax = _mm_sub_ps(fu, _mm_cvtepi32_ps(x0)), ay = _mm_sub_ps(fv, _mm_cvtepi32_ps(y0));
        const __m128i x1v = _mm_add_epi32(x0, _mm_set1_epi32(1)), y1v = _mm_add_epi32(y0, _mm_set1_epi32(1));
        // Each lane's four texels, as 16-bit lanes: (xa, ya) and (xb, ya) of the
        // four pixels in one vector, (xa, yb) and (xb, yb) in the other.
        __m128i top, bottom;
        if (fastFetch && !keyedTexture) {
            // (x & maskX) + (y & maskY) * pitch, one multiply-add per pair of 16-bit halves.
            auto at = [&](__m128i xs, __m128i ys) {
                return _mm_madd_epi16(_mm_or_si128(_mm_and_si128(xs, maskX), _mm_slli_epi32(_mm_and_si128(ys, maskY), 16)),
                                      texelStride);
            };
            alignas(16) std::int32_t o[4][4];
            _mm_store_si128(reinterpret_cast<__m128i*>(o[0]), at(x0, y0));
            _mm_store_si128(reinterpret_cast<__m128i*>(o[1]), at(x1v, y0));
            _mm_store_si128(reinterpret_cast<__m128i*>(o[2]), at(x0, y1v));
            _mm_store_si128(reinterpret_cast<__m128i*>(o[3]), at(x1v, y1v));
            const std::uint16_t* p = texels;
            auto s16 = [&](int k, int i) { return static_cast<short>(p[o[k][i]]); };
            top = _mm_setr_epi16(s16(0, 0), s16(0, 1), s16(0, 2), s16(0, 3), s16(1, 0), s16(1, 1), s16(1, 2), s16(1, 3));
            bottom = _mm_setr_epi16(s16(2, 0), s16(2, 1), s16(2, 2), s16(2, 3), s16(3, 0), s16(3, 1), s16(3, 2), s16(3, 3));
        } else {
            alignas(16) std::int32_t xa[4], xb[4], ya[4], yb[4];
            if (masked) {
                _mm_store_si128(reinterpret_cast<__m128i*>(xa), _mm_and_si128(x0, maskX));
                _mm_store_si128(reinterpret_cast<__m128i*>(xb), _mm_and_si128(x1v, maskX));
                _mm_store_si128(reinterpret_cast<__m128i*>(ya), _mm_and_si128(y0, maskY));
                _mm_store_si128(reinterpret_cast<__m128i*>(yb), _mm_and_si128(y1v, maskY));
            } else if (clamp) {
                _mm_store_si128(reinterpret_cast<__m128i*>(xa), ClampLanes(x0, 0, l.width - 1));
                _mm_store_si128(reinterpret_cast<__m128i*>(xb), ClampLanes(x1v, 0, l.width - 1));
                _mm_store_si128(reinterpret_cast<__m128i*>(ya), ClampLanes(y0, 0, l.height - 1));
                _mm_store_si128(reinterpret_cast<__m128i*>(yb), ClampLanes(y1v, 0, l.height - 1));
            } else {
                _mm_store_si128(reinterpret_cast<__m128i*>(xa), x0);
                _mm_store_si128(reinterpret_cast<__m128i*>(ya), y0);
                for (int i = 0; i < 4; ++i) {
                    xb[i] = Wrap(xa[i] + 1, l.width, c.maskX, false), xa[i] = Wrap(xa[i], l.width, c.maskX, false);
                    yb[i] = Wrap(ya[i] + 1, l.height, c.maskY, false), ya[i] = Wrap(ya[i], l.height, c.maskY, false);
                }
            }
            std::uint16_t raw[4][4];  // (xa, ya), (xb, ya), (xa, yb), (xb, yb) of each lane
            for (int i = 0; i < 4; ++i) {
                const auto* ra = reinterpret_cast<const std::uint16_t*>(l.pixels + static_cast<std::size_t>(ya[i]) * l.pitch);
                const auto* rb = reinterpret_cast<const std::uint16_t*>(l.pixels + static_cast<std::size_t>(yb[i]) * l.pitch);
                raw[0][i] = ra[xa[i]], raw[1][i] = ra[xb[i]], raw[2][i] = rb[xa[i]], raw[3][i] = rb[xb[i]];
            }
            if (keyedTexture) {
                // The nearest texel decides keying; keyed neighbours take its colour so no key colour bleeds in.
                alignas(16) float fx[4], fy[4];
                alignas(16) std::int32_t out[4];
                _mm_store_ps(fx, ax);
                _mm_store_ps(fy, ay);
                _mm_store_si128(reinterpret_cast<__m128i*>(out), live);
                for (int i = 0; i < 4; ++i) {
                    const std::uint16_t nearest = raw[(fx[i] >= 0.5f ? 1 : 0) + (fy[i] >= 0.5f ? 2 : 0)][i];
                    if (keyed(nearest)) out[i] = 0;
                    for (auto& k : raw)
                        if (keyed(k[i])) k[i] = nearest;
                }
                live = _mm_load_si128(reinterpret_cast<const __m128i*>(out));
                if (_mm_movemask_epi8(live) == 0) return;
            }
            std::memcpy(&top, raw[0], 16);
            std::memcpy(&bottom, raw[2], 16);
        }
        const __m128 bx = _mm_sub_ps(one, ax), by = _mm_sub_ps(one, ay);
        const __m128 w0 = _mm_mul_ps(bx, by), w1 = _mm_mul_ps(ax, by), w2 = _mm_mul_ps(bx, ay), w3 = _mm_mul_ps(ax, ay);
        Channels k[4];
        Decode565(top, k[0], k[1]);
        Decode565(bottom, k[2], k[3]);
        auto filter = [&](__m128 Channels::*ch) {
            return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(k[0].*ch, w0), _mm_mul_ps(k[1].*ch, w1)), _mm_mul_ps(k[2].*ch, w2)),
                              _mm_mul_ps(k[3].*ch, w3));
        };
        const __m128 tr = filter(&Channels::r), tgn = filter(&Channels::g), tb = filter(&Channels::b);
        __m128 sr = combine(s.colourOp, x1, x2, tr, q.r, inv255);
        __m128 sg = combine(s.colourOp, x1, x2, tgn, q.g, inv255);
        __m128 sb = combine(s.colourOp, x1, x2, tb, q.b, inv255);
        if (s.alphaTest) {
            // Every texel's alpha is 255.
            const __m128 ta = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c255, w0), _mm_mul_ps(c255, w1)), _mm_mul_ps(c255, w2)),
                                         _mm_mul_ps(c255, w3));
            const __m128 alpha = combine(s.alphaOp, a1, a2, ta, q.a, inv255);
            live = _mm_and_si128(live, PassesLanes(s.alphaFunc, Clamp255s(alpha), alphaRef));
            if (_mm_movemask_epi8(live) == 0) return;
        }
        if (s.specular) sr = _mm_add_ps(sr, q.sr), sg = _mm_add_ps(sg, q.sg), sb = _mm_add_ps(sb, q.sb);
        if (s.fog) {
            const __m128 f = Clamp01(_mm_mul_ps(q.fog, inv255)), g = _mm_sub_ps(one, f);
            sr = _mm_add_ps(_mm_mul_ps(sr, f), _mm_mul_ps(fogR, g));
            sg = _mm_add_ps(_mm_mul_ps(sg, f), _mm_mul_ps(fogG, g));
            sb = _mm_add_ps(_mm_mul_ps(sb, f), _mm_mul_ps(fogB, g));
        }
        const __m128i r8 = Clamp255s(_mm_add_ps(sr, half)), g8 = Clamp255s(_mm_add_ps(sg, half));
        const __m128i b8 = Clamp255s(_mm_add_ps(sb, half));
        // Pack lane by lane, then into 16-bit lanes: biased by 0x8000 so the signed pack keeps every value.
        __m128i packed;
        if (tg.rgb555)
            packed = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(r8, 3), 10), _mm_slli_epi32(_mm_srli_epi32(g8, 3), 5)),
                                  _mm_srli_epi32(b8, 3));
        else
            packed = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(r8, 3), 11), _mm_slli_epi32(_mm_srli_epi32(g8, 2), 5)),
                                  _mm_srli_epi32(b8, 3));
        const __m128i bias = _mm_set1_epi32(0x8000), bias16 = _mm_set1_epi16(static_cast<short>(0x8000));
        auto narrow = [&](__m128i v) { return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(v, bias), _mm_setzero_si128()), bias16); };
        const __m128i write = _mm_packs_epi32(live, live);  // 16-bit lanes 0-3
        std::uint16_t* cp = reinterpret_cast<std::uint16_t*>(tg.colour + static_cast<std::size_t>(y) * tg.colourPitch) + x;
        Store4(cp, n, Select(write, narrow(packed), Load4(cp, n)));
        if (zWrite) Store4(zp, n, Select(write, narrow(zi), Load4(zp, n)));
    };

    const bool extras = s.specular || s.fog;  // the specular colour and fog are read
    RowWalker rows(t);
    for (int py = t.rowFirst; py <= t.rowLast; ++py) {
        std::int64_t xl, xr;
        rows.Next(&xl, &xr);
        if (xl > xr) continue;
        const float dx = static_cast<float>(xl) - t.ox, dy = static_cast<float>(py) - t.oy;
        alignas(16) float cur[kVals];
        for (int k = 0; k < kVals; ++k) cur[k] = t.base[k] + t.ddx[k] * dx + t.ddy[k] * dy;
        __m128 c0 = _mm_load_ps(cur + VZ), c1 = _mm_load_ps(cur + VR), c2 = _mm_load_ps(cur + VSR);
        for (int px = static_cast<int>(xl); px <= static_cast<int>(xr); px += 4) {
            // Each pixel's values as the pixel loop steps them, one pixel after the other, then lanes by pixel.
            __m128 p0[4], p1[4], p2[4];
            for (int i = 0; i < 4; ++i) {
                p0[i] = c0, p1[i] = c1, p2[i] = c2;
                c0 = _mm_add_ps(c0, ddx0), c1 = _mm_add_ps(c1, ddx1), c2 = _mm_add_ps(c2, ddx2);
            }
            _MM_TRANSPOSE4_PS(p0[0], p0[1], p0[2], p0[3]);
            _MM_TRANSPOSE4_PS(p1[0], p1[1], p1[2], p1[3]);
            if (extras) _MM_TRANSPOSE4_PS(p2[0], p2[1], p2[2], p2[3]);
            const Quad q{p0[0], p0[1], p0[2], p0[3], p1[0], p1[1], p1[2], p1[3], p2[0], p2[1], p2[2], p2[3]};
            quad(px, py, std::min(4, static_cast<int>(xr) - px + 1), q);
        }
    }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same bilinear spans eight pixels at a time where the processor has
// AVX2 (the lanes as above, twice as many; texels gathered), for textures
// wrapped by masks or clamped and not colour-keyed.
#define RASTER_WIDE __attribute__((target("avx2")))
namespace wide {

RASTER_WIDE RASTER_INLINE __m256i PassesLanes(Compare c, __m256i value, __m256i reference) {
    const __m256i all = _mm256_set1_epi32(-1);
    switch (c) {
    case Compare::Never: return _mm256_setzero_si256();
    case Compare::Less: return _mm256_cmpgt_epi32(reference, value);
    case Compare::Equal: return _mm256_cmpeq_epi32(value, reference);
    case Compare::LessEqual: return _mm256_xor_si256(_mm256_cmpgt_epi32(value, reference), all);
    case Compare::Greater: return _mm256_cmpgt_epi32(value, reference);
    case Compare::NotEqual: return _mm256_xor_si256(_mm256_cmpeq_epi32(value, reference), all);
    case Compare::GreaterEqual: return _mm256_xor_si256(_mm256_cmpgt_epi32(reference, value), all);
    case Compare::Always: return all;
    }
    return all;
}

RASTER_WIDE RASTER_INLINE __m256i FloorToInts(__m256 f) {
    f = _mm256_min_ps(_mm256_max_ps(f, _mm256_set1_ps(-1.0e9f)), _mm256_set1_ps(1.0e9f));
    const __m256i i = _mm256_cvttps_epi32(f);
    return _mm256_add_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), f, _CMP_GT_OQ)));
}

RASTER_WIDE RASTER_INLINE __m256i Clamp255s(__m256 f) {
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(f, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
}

RASTER_WIDE RASTER_INLINE __m256 Clamp01(__m256 f) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    f = _mm256_blendv_ps(f, zero, _mm256_cmp_ps(f, zero, _CMP_LT_OQ));
    return _mm256_blendv_ps(f, one, _mm256_cmp_ps(one, f, _CMP_LT_OQ));
}

RASTER_WIDE RASTER_INLINE __m256 Combine(Op op, bool first, bool second, __m256 texture, __m256 diffuse, __m256 inv) {
    switch (op) {
    case Op::Disable: return diffuse;
    case Op::Arg1: return first ? texture : diffuse;
    case Op::Arg2: return second ? texture : diffuse;
    case Op::Modulate: break;
    }
    return _mm256_mul_ps(_mm256_mul_ps(first ? texture : diffuse, second ? texture : diffuse), inv);
}

// The texels at 16-bit places `at` of a level whose bytes are whole 32-bit
// words: each lane's word gathered, the half it names taken.
RASTER_WIDE RASTER_INLINE __m256i Gather(const int* words, __m256i at) {
    const __m256i word = _mm256_i32gather_epi32(words, _mm256_srli_epi32(at, 1), 4);
    return _mm256_and_si256(_mm256_srlv_epi32(word, _mm256_slli_epi32(_mm256_and_si256(at, _mm256_set1_epi32(1)), 4)),
                            _mm256_set1_epi32(0xFFFF));
}

// Four lanes and four more.
RASTER_WIDE RASTER_INLINE __m256 Join(__m128 lo, __m128 hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
}

struct Channels {
    __m256 r, g, b;
};
// The 8-bit channels of 5:6:5 texels in each 16-bit half: the bits repeated
// ((r5 << 3) | (r5 >> 2) and the like) as one high multiply of each field
// at the top of its half, r5 * 264 / 32 = 8 * r5 + r5 / 4 rounded down.
RASTER_WIDE RASTER_INLINE void Expand565(__m256i p, __m256i& r, __m256i& g, __m256i& b) {
    r = _mm256_mulhi_epu16(_mm256_and_si256(p, _mm256_set1_epi16(static_cast<short>(0xF800))), _mm256_set1_epi16(264));
    g = _mm256_mulhi_epu16(_mm256_and_si256(p, _mm256_set1_epi16(0x07E0)), _mm256_set1_epi16(8320));
    b = _mm256_mulhi_epu16(_mm256_slli_epi16(p, 11), _mm256_set1_epi16(264));
}
// Texels in the low halves of the lanes (the high halves zero).
RASTER_WIDE RASTER_INLINE Channels Decode565(__m256i p) {
    __m256i r, g, b;
    Expand565(p, r, g, b);
    return {_mm256_cvtepi32_ps(r), _mm256_cvtepi32_ps(g), _mm256_cvtepi32_ps(b)};
}
// Two texels a lane, one in each half: the low ones into `first`, the high into `second`.
RASTER_WIDE RASTER_INLINE void Decode565Pairs(__m256i p, Channels& first, Channels& second) {
    __m256i r, g, b;
    Expand565(p, r, g, b);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    first = {_mm256_cvtepi32_ps(_mm256_and_si256(r, low16)), _mm256_cvtepi32_ps(_mm256_and_si256(g, low16)),
             _mm256_cvtepi32_ps(_mm256_and_si256(b, low16))};
    second = {_mm256_cvtepi32_ps(_mm256_srli_epi32(r, 16)), _mm256_cvtepi32_ps(_mm256_srli_epi32(g, 16)),
              _mm256_cvtepi32_ps(_mm256_srli_epi32(b, 16))};
}

RASTER_WIDE RASTER_INLINE __m256 Filter(__m256 t0, __m256 t1, __m256 t2, __m256 t3, __m256 w0, __m256 w1, __m256 w2,
                                         __m256 w3) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(t0, w0), _mm256_mul_ps(t1, w1)), _mm256_mul_ps(t2, w2)),
                         _mm256_mul_ps(t3, w3));
}

// The first n (1 to 8) 16-bit values from p, as 32-bit lanes (0 beyond).
RASTER_WIDE RASTER_INLINE __m256i Load8(const std::uint16_t* p, int n) {
    if (n == 8) return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    alignas(16) std::uint16_t v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(v, p, static_cast<std::size_t>(n) * 2);
    return _mm256_cvtepu16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(v)));
}
// 32-bit lanes of 16-bit values into eight 16-bit lanes.
RASTER_WIDE RASTER_INLINE __m128i Narrow(__m256i v) {
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08));
}
RASTER_WIDE RASTER_INLINE void Store8(std::uint16_t* p, int n, __m128i v) {
    if (n == 8) return _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    alignas(16) std::uint16_t out[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), v);
    std::memcpy(p, out, static_cast<std::size_t>(n) * 2);
}

}  // namespace wide

// Untextured triangles (shadows, shaded boxes) sixteen pixels at a time: two
// rows' groups of eight, one in each 128-bit half, with the eight-pixel loop's
// integer formulas lane by lane, so the pixels are the same. The rows' values
// at their first pixels come from the planes eight rows at a time, each lane
// with the float operations the eight-pixel loop does for its row.
namespace untextured {

// Lanes [lo, 16) of sixteen from kFrom + 16 - lo, lanes [0, hi] from kTo + 15 - hi.
alignas(32) constexpr std::int16_t kFrom[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
alignas(32) constexpr std::int16_t kTo[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

RASTER_WIDE RASTER_INLINE __m256i Load2(const std::uint16_t* lo, const std::uint16_t* hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}
RASTER_WIDE RASTER_INLINE void Store2(std::uint16_t* lo, std::uint16_t* hi, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lo), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hi), _mm256_extracti128_si256(v, 1));
}
RASTER_WIDE RASTER_INLINE __m256i Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }

// A value's steps: lanes 0-3 of each half hold 0..3 steps (lo), lanes 4-7 4..7 (hi).
struct Steps {
    __m256i lo, hi, eight, one;
};
RASTER_WIDE RASTER_INLINE Steps StepsOf(std::uint32_t d) {
    const __m256i lo = _mm256_setr_epi32(0, static_cast<int>(d), static_cast<int>(2 * d), static_cast<int>(3 * d), 0,
                                         static_cast<int>(d), static_cast<int>(2 * d), static_cast<int>(3 * d));
    return {lo, _mm256_add_epi32(lo, _mm256_set1_epi32(static_cast<int>(4 * d))), _mm256_set1_epi32(static_cast<int>(8 * d)),
            _mm256_set1_epi32(static_cast<int>(d))};
}

// One channel in 16-bit lanes, from its values in 16.16: clamped to 0..255.
RASTER_WIDE RASTER_INLINE __m256i Channel(__m256i lo, __m256i hi) {
    return _mm256_min_epi16(_mm256_packus_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16)), Set16(255));
}

// The target's 8-bit channels, the bits repeated, by one high multiply of
// each field at the top of its 16-bit half (5:6:5 as the texels are expanded).
template <bool Rgb555>
RASTER_WIDE RASTER_INLINE void Expand(__m256i p, __m256i& r, __m256i& g, __m256i& b) {
    if constexpr (Rgb555) {
        r = _mm256_mulhi_epu16(_mm256_and_si256(p, Set16(0x7C00)), Set16(528));
        g = _mm256_mulhi_epu16(_mm256_and_si256(p, Set16(0x03E0)), Set16(16896));
        b = _mm256_mulhi_epu16(_mm256_slli_epi16(p, 11), Set16(264));
    } else {
        wide::Expand565(p, r, g, b);
    }
}
template <bool Rgb555>
RASTER_WIDE RASTER_INLINE __m256i Pack(__m256i r, __m256i g, __m256i b) {
    if constexpr (Rgb555)
        return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(r, 3), 10), _mm256_slli_epi16(_mm256_srli_epi16(g, 3), 5)),
                               _mm256_srli_epi16(b, 3));
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(r, Set16(0xF8)), 8),
                                           _mm256_slli_epi16(_mm256_and_si256(g, Set16(0xFC)), 3)),
                           _mm256_srli_epi16(b, 3));
}

// The spans of eight rows at once. Each sloped edge bounds a row at
// floor(c(y) / k), taken from the double quotient as FloorDiv takes it (exact
// while |c(y)| < 2^50 and k < 2^24), so the spans are the row walker's.
class EightRows {
public:
    // Steps below 2^20 sixteenths, constants below 2^44 and rows within 2^20 of
    // zero keep every c(y) below 2^46 and every k below 2^24; the columns fit 31 bits.
    static bool Fits(const Setup& t) {
        constexpr std::int64_t kStep = std::int64_t{1} << 20, kConstant = std::int64_t{1} << 44;
        bool fits = t.rowFirst > -kStep && t.rowLast < kStep - 8 && t.colFirst > -(std::int64_t{1} << 30) &&
                    t.colLast < (std::int64_t{1} << 30);
        for (const Edge& g : t.e)
            fits &= g.dx > -kStep && g.dx < kStep && g.dy > -kStep && g.dy < kStep && g.c > -kConstant && g.c < kConstant;
        return fits;
    }
    RASTER_WIDE explicit EightRows(const Setup& t)
        : first_(_mm256_set1_pd(static_cast<double>(t.colFirst))), last_(_mm256_set1_pd(static_cast<double>(t.colLast))),
          beforeFirst_(_mm256_set1_pd(static_cast<double>(t.colFirst - 1))), afterLast_(_mm256_set1_pd(static_cast<double>(t.colLast + 1))) {
        for (int i = 0; i < 3; ++i) {
            const Edge& g = t.e[i];
            side_[i] = g.dy == 0 ? 0 : g.dy < 0 ? -1 : 1;
            c_[i] = _mm256_set1_pd(static_cast<double>(g.c));
            step_[i] = _mm256_set1_pd(static_cast<double>(g.dx * 16));
            k_[i] = _mm256_set1_pd(static_cast<double>((g.dy < 0 ? -g.dy : g.dy) * 16));
        }
    }
    // The spans of rows y .. y + 7 (empty where first > last), as 32-bit lanes.
    RASTER_WIDE RASTER_INLINE void Spans(int y, __m256i* firsts, __m256i* lasts) const {
        __m128i l[2], r[2];
        for (int h = 0; h < 2; ++h) {
            const __m256d rows = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(y + 4 * h)), _mm256_setr_pd(0, 1, 2, 3));
            __m256d left = first_, right = last_;
            for (int i = 0; i < 3; ++i) {
                const __m256d c = _mm256_add_pd(c_[i], _mm256_mul_pd(step_[i], rows));  // exact integers
                if (side_[i] == 0) {
                    right = _mm256_blendv_pd(right, beforeFirst_, _mm256_cmp_pd(c, _mm256_setzero_pd(), _CMP_LT_OQ));
                    continue;
                }
                const __m256d q = _mm256_round_pd(_mm256_div_pd(c, k_[i]), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
                if (side_[i] < 0) left = _mm256_max_pd(left, _mm256_sub_pd(_mm256_setzero_pd(), q));  // c + k * x >= 0
                else right = _mm256_min_pd(right, q);                                                  // c - k * x >= 0
            }
            l[h] = _mm256_cvtpd_epi32(_mm256_min_pd(left, afterLast_));
            r[h] = _mm256_cvtpd_epi32(_mm256_max_pd(right, beforeFirst_));
        }
        *firsts = _mm256_inserti128_si256(_mm256_castsi128_si256(l[0]), l[1], 1);
        *lasts = _mm256_inserti128_si256(_mm256_castsi128_si256(r[0]), r[1], 1);
    }

private:
    __m256d first_, last_, beforeFirst_, afterLast_;
    __m256d c_[3], step_[3], k_[3];
    int side_[3];
};

}  // namespace untextured

// Lambdas in the AVX2 functions take the target of their own.
#define RASTER_WIDE_INLINE __attribute__((always_inline, target("avx2")))

// Blend: 0 none, 1 SRCALPHA / INVSRCALPHA, 3 ZERO / SRCCOLOR, 4 SRCALPHA / ONE (as the integer loop numbers them).
template <int Blend, bool Rgb555>
RASTER_WIDE void UntexturedSpansWide(const PixelCtx& ctx, const FastLevel& f, const Setup& t, FastColour colour,
                                     bool alphaDiffuse) {
    using namespace untextured;
    static_assert(Blend == 0 || Blend == 1 || Blend == 3 || Blend == 4);
    // Edge functions beyond the doubles' exact range: the eight-pixel loop, by division.
    if (!EightRows::Fits(t)) return FastSpansFor<false, Blend, Rgb555>(ctx, f, t, colour, alphaDiffuse);
    const Target& tg = *ctx.t;
    const bool zTest = f.zTest, zAlways = f.zAlways, zWrite = f.zWrite;
    const bool alpha = (Blend == 1 || Blend == 4) && alphaDiffuse;
    const int cap = f.cap;
    // The steps from pixel to pixel in fixed point, as the integer loop takes them.
    auto fixed = [](float v) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(Bound(v, -32768.0f, 32767.0f) * 65536.0f)); };
    Steps dz{}, da{};
    if (zTest) dz = StepsOf(static_cast<std::uint32_t>(static_cast<std::int64_t>(Bound(t.ddx[VZ], -2.0f, 2.0f) * 65535.0f * 16384.0f)));
    const Steps dr = StepsOf(fixed(t.ddx[VR])), dg = StepsOf(fixed(t.ddx[VG])), db = StepsOf(fixed(t.ddx[VB]));
    if (alpha) da = StepsOf(fixed(t.ddx[VA]));
    // Where a half with no group reads and writes (and the depth of a group without a test).
    alignas(16) std::uint16_t spare[16] = {};
    const EightRows walker(t);
    // Two groups of eight pixels, one a half: the depth test, the source and the blend; `write` selects the lanes.
    struct Ramps16 {
        __m256i z0, z1, r0, r1, g0, g1, b0, b1, a0, a1;  // lanes 0-3 of each half in the first of a pair, 4-7 in the second
    };
    auto group = [&](std::uint16_t* ca, std::uint16_t* cb, std::uint16_t* za, std::uint16_t* zb, __m256i write,
                     const Ramps16& v) RASTER_WIDE_INLINE {
        __m256i zOld{}, zNew{};
        if (zTest) {
            zNew = _mm256_packus_epi32(_mm256_srai_epi32(v.z0, 14), _mm256_srai_epi32(v.z1, 14));  // held to 0..65535
            zOld = Load2(za, zb);
            if (!zAlways) write = _mm256_and_si256(write, _mm256_cmpeq_epi16(_mm256_max_epu16(zNew, zOld), zOld));
            if (_mm256_testz_si256(write, write)) return;
        }
        __m256i r = Channel(v.r0, v.r1), g = Channel(v.g0, v.g1), b = Channel(v.b0, v.b1);
        const __m256i cOld = Load2(ca, cb);
        if constexpr (Blend == 1) {
            const __m256i s = alpha ? Channel(v.a0, v.a1) : Set16(255);
            const __m256i fs = _mm256_add_epi16(s, _mm256_srli_epi16(s, 7)), fd = _mm256_sub_epi16(Set16(256), fs);
            __m256i dr8, dg8, db8;
            Expand<Rgb555>(cOld, dr8, dg8, db8);
            auto mix = [&](__m256i sc, __m256i dc) RASTER_WIDE_INLINE {
                return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(sc, fs), _mm256_mullo_epi16(dc, fd)), Set16(128)), 8);
            };
            r = mix(r, dr8), g = mix(g, dg8), b = mix(b, db8);
        } else if constexpr (Blend == 3) {
            // The target times the source colour: each product stays below 65536.
            __m256i dr8, dg8, db8;
            Expand<Rgb555>(cOld, dr8, dg8, db8);
            auto times = [&](__m256i sc, __m256i dc) RASTER_WIDE_INLINE {
                return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(dc, _mm256_add_epi16(sc, _mm256_srli_epi16(sc, 7))), Set16(128)), 8);
            };
            r = times(r, dr8), g = times(g, dg8), b = times(b, db8);
        } else if constexpr (Blend == 4) {
            // (source * alpha + target * 256 + 128) >> 8 is the target plus the
            // source's share (below 65536 before the shift), held to 255.
            const __m256i s = alpha ? Channel(v.a0, v.a1) : Set16(255);
            const __m256i fs = _mm256_add_epi16(s, _mm256_srli_epi16(s, 7));
            __m256i dr8, dg8, db8;
            Expand<Rgb555>(cOld, dr8, dg8, db8);
            auto add = [&](__m256i sc, __m256i dc) RASTER_WIDE_INLINE {
                return _mm256_min_epu16(_mm256_add_epi16(dc, _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(sc, fs), Set16(128)), 8)),
                                        Set16(255));
            };
            r = add(r, dr8), g = add(g, dg8), b = add(b, db8);
        }
        Store2(ca, cb, _mm256_blendv_epi8(cOld, Pack<Rgb555>(r, g, b), write));
        if (zWrite) Store2(za, zb, _mm256_blendv_epi8(zOld, zNew, write));
    };

    for (int py = t.rowFirst; py <= t.rowLast; py += 8) {
        __m256i firsts, lasts;
        walker.Spans(py, &firsts, &lasts);
        // The rows with pixels, up to the last.
        unsigned filled = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(firsts, lasts)))) & 255u;
        if (t.rowLast - py < 7) filled &= (2u << (t.rowLast - py)) - 1u;
        if (filled == 0) continue;
        alignas(32) std::int32_t first[8], last[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(first), firsts);
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), lasts);

        // Each row's values at its first pixel: (base + ddx * x) + ddy * y in floats, then fixed point.
        const __m256 ox = _mm256_sub_ps(_mm256_cvtepi32_ps(firsts), _mm256_set1_ps(t.ox));
        const __m256 oy = _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(py), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
                                        _mm256_set1_ps(t.oy));
        auto plane = [&](int k) RASTER_WIDE_INLINE {
            return _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(t.base[k]), _mm256_mul_ps(_mm256_set1_ps(t.ddx[k]), ox)),
                                 _mm256_mul_ps(_mm256_set1_ps(t.ddy[k]), oy));
        };
        auto colourAt = [&](int k) RASTER_WIDE_INLINE {
            const __m256 bounded = _mm256_min_ps(_mm256_max_ps(plane(k), _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f));
            return _mm256_cvttps_epi32(_mm256_mul_ps(bounded, _mm256_set1_ps(65536.0f)));
        };
        __m256i sz = _mm256_setzero_si256(), sa = _mm256_setzero_si256();
        if (zTest) {
            // Depth in 18.14 of its stored value, plus a half to round to the nearest.
            const __m256 z = _mm256_min_ps(_mm256_max_ps(plane(VZ), _mm256_set1_ps(-2.0f)), _mm256_set1_ps(2.0f));
            sz = _mm256_add_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_mul_ps(z, _mm256_set1_ps(65535.0f)), _mm256_set1_ps(16384.0f))),
                                  _mm256_set1_epi32(8192));
        }
        const __m256i sr = colourAt(VR), sg = colourAt(VG), sb = colourAt(VB);
        if (alpha) sa = colourAt(VA);

        // Rows of at most eight pixels whose groups lie within the rows' memory (as
        // most of a small triangle's are): rows 2p and 2p + 1 as pair p, one group each.
        const __m256i width = _mm256_sub_epi32(lasts, firsts);  // pixels - 1
        const unsigned unfit = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(
            _mm256_or_si256(_mm256_cmpgt_epi32(width, _mm256_set1_epi32(7)), _mm256_cmpgt_epi32(firsts, _mm256_set1_epi32(cap - 8))))));
        const unsigned fit = filled & ~unfit;
        filled &= unfit;
        if (fit != 0) {
            alignas(32) std::int32_t spans[8];  // the lanes of each row from its first pixel, -1 where none
            const __m256i rowBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
            const __m256i hasPixels = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(fit)), rowBits), rowBits);
            _mm256_store_si256(reinterpret_cast<__m256i*>(spans), _mm256_blendv_epi8(_mm256_set1_epi32(-1), width, hasPixels));
            const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
            const std::uint8_t* colourRow = tg.colour + static_cast<std::size_t>(py) * tg.colourPitch;
            const std::uint8_t* depthRow = zTest ? tg.depth + static_cast<std::size_t>(py) * tg.depthPitch : nullptr;
            for (int p = 0; p < 4; ++p, colourRow += 2 * tg.colourPitch, depthRow += zTest ? 2 * tg.depthPitch : 0) {
                const unsigned rowsOf = (fit >> (2 * p)) & 3u;
                if (rowsOf == 0) continue;
                const bool inA = (rowsOf & 1u) != 0, inB = (rowsOf & 2u) != 0;
                const int fa = first[2 * p], fb = first[2 * p + 1];
                auto* const ca = inA ? reinterpret_cast<std::uint16_t*>(const_cast<std::uint8_t*>(colourRow)) + fa : spare;
                auto* const cb = inB ? reinterpret_cast<std::uint16_t*>(const_cast<std::uint8_t*>(colourRow + tg.colourPitch)) + fb : spare;
                auto* const za = inA && zTest ? reinterpret_cast<std::uint16_t*>(const_cast<std::uint8_t*>(depthRow)) + fa : spare;
                auto* const zb = inB && zTest ? reinterpret_cast<std::uint16_t*>(const_cast<std::uint8_t*>(depthRow + tg.depthPitch)) + fb : spare;
                const __m256i pick = _mm256_setr_epi32(2 * p, 2 * p, 2 * p, 2 * p, 2 * p + 1, 2 * p + 1, 2 * p + 1, 2 * p + 1);
                const __m256i w = _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(spans)), pick);
                const __m256i write = _mm256_cmpgt_epi16(_mm256_add_epi16(_mm256_packs_epi32(w, w), Set16(1)), lane);
                auto ramp = [&](__m256i start, const Steps& d, __m256i& lo, __m256i& hi) RASTER_WIDE_INLINE {
                    const __m256i v = _mm256_permutevar8x32_epi32(start, pick);
                    lo = _mm256_add_epi32(v, d.lo), hi = _mm256_add_epi32(v, d.hi);
                };
                Ramps16 v{};
                if (zTest) ramp(sz, dz, v.z0, v.z1);
                ramp(sr, dr, v.r0, v.r1), ramp(sg, dg, v.g0, v.g1), ramp(sb, db, v.b0, v.b1);
                if (alpha) ramp(sa, da, v.a0, v.a1);
                group(ca, cb, za, zb, write, v);
            }
        }

        // The other rows sixteen pixels a step (a group that would run past the
        // row's memory moved left, its lanes before the span masked).
        const __m256i upper = _mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1);  // the second group's lanes
        for (; filled != 0; filled &= filled - 1) {
            const int i = __builtin_ctz(filled);
            const __m256i pick = _mm256_set1_epi32(i);
            auto* const colourRow = reinterpret_cast<std::uint16_t*>(tg.colour + static_cast<std::size_t>(py + i) * tg.colourPitch);
            auto* const depthRow = zTest ? reinterpret_cast<std::uint16_t*>(tg.depth + static_cast<std::size_t>(py + i) * tg.depthPitch) : nullptr;
            const int firstX = first[i], lastX = last[i];
            // Pixels n .. n + 3 and n + 8 .. n + 11 of the row in the first vector, the others in the second.
            auto ramp = [&](__m256i start, const Steps& d, int n, __m256i& lo, __m256i& hi) RASTER_WIDE_INLINE {
                __m256i v = _mm256_add_epi32(_mm256_permutevar8x32_epi32(start, pick), _mm256_and_si256(d.eight, upper));
                if (n != 0) v = _mm256_add_epi32(v, _mm256_mullo_epi32(_mm256_set1_epi32(n), d.one));
                lo = _mm256_add_epi32(v, d.lo), hi = _mm256_add_epi32(v, d.hi);
            };
            Ramps16 v{};
            auto ramps = [&](int n) RASTER_WIDE_INLINE {
                if (zTest) ramp(sz, dz, n, v.z0, v.z1);
                ramp(sr, dr, n, v.r0, v.r1), ramp(sg, dg, n, v.g0, v.g1), ramp(sb, db, n, v.b0, v.b1);
                if (alpha) ramp(sa, da, n, v.a0, v.a1);
            };
            ramps(0);
            for (int x = firstX; x <= lastX; x += 16) {
                const int x0 = x + 16 <= cap ? x : cap - 16;
                if (x0 != x) ramps(x0 - firstX);
                const int lo = x - x0, hi = std::min(lastX - x0, 15);
                const __m256i write = lo == 0 && hi == 15 ? _mm256_set1_epi32(-1)
                                                          : _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(kFrom + 16 - lo)),
                                                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kTo + 15 - hi)));
                std::uint16_t* const c = colourRow + x0;
                std::uint16_t* const z = zTest ? depthRow + x0 : spare;
                group(c, c + 8, z, zTest ? z + 8 : spare, write, v);
                auto step = [&](const Steps& d, __m256i& lo16, __m256i& hi16) RASTER_WIDE_INLINE {
                    const __m256i sixteen = _mm256_add_epi32(d.eight, d.eight);
                    lo16 = _mm256_add_epi32(lo16, sixteen), hi16 = _mm256_add_epi32(hi16, sixteen);
                };
                if (zTest) step(dz, v.z0, v.z1);
                step(dr, v.r0, v.r1), step(dg, v.g0, v.g1), step(db, v.b0, v.b1);
                if (alpha) step(da, v.a0, v.a1);
            }
        }
    }
}

// The state most characters are drawn with: the texture times the diffuse
// colour, depth tested (less or equal) and written, perspective, no alpha test.
inline bool CommonLinearState(const PixelCtx& c) {
    const State& s = *c.s;
    return s.zEnable && c.t->depth && s.zWrite && s.zFunc == Compare::LessEqual && c.perspective && !s.alphaTest &&
           s.colourOp == Op::Modulate && (s.colourArg1 == Arg::Texture) != (s.colourArg2 == Arg::Texture);
}

// kCommon: the state is CommonLinearState's, its tests left out of the loop.
template <bool kCommon>
RASTER_WIDE void LinearSpansWideFor(const PixelCtx& c, const Setup& t) {
    using namespace wide;
    const State& s = *c.s;
    const Target& tg = *c.t;
    const TextureLevel& l = *c.level;
    const bool zTest = kCommon || (s.zEnable && tg.depth), zWrite = kCommon || (zTest && s.zWrite);
    const bool clamp = s.clampAddress, perspective = kCommon || c.perspective, alphaTest = !kCommon && s.alphaTest;
    const int* words = reinterpret_cast<const int*>(l.pixels);
    const __m256i stride = _mm256_set1_epi32(l.pitch / 2);
    const __m256 width = _mm256_set1_ps(static_cast<float>(l.width)), height = _mm256_set1_ps(static_cast<float>(l.height));
    const bool x1 = s.colourArg1 == Arg::Texture, x2 = s.colourArg2 == Arg::Texture;
    const bool a1 = s.alphaArg1 == Arg::Texture, a2 = s.alphaArg2 == Arg::Texture;
    const __m256 inv255 = _mm256_set1_ps(1.0f / 255.0f), one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
    const __m256 c255 = _mm256_set1_ps(255.0f);
    const __m256 fogR = _mm256_set1_ps(c.fog[0]), fogG = _mm256_set1_ps(c.fog[1]), fogB = _mm256_set1_ps(c.fog[2]);
    const __m256i maskX = _mm256_set1_epi32(c.maskX), maskY = _mm256_set1_epi32(c.maskY);
    const __m256i lastX = _mm256_set1_epi32(l.width - 1), lastY = _mm256_set1_epi32(l.height - 1);
    const __m256i zero = _mm256_setzero_si256(), alphaRef = _mm256_set1_epi32(s.alphaRef);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i next = _mm256_set1_epi32(1);
    static_assert(VZ == 0 && VR == 4 && VA == 7 && VSR == 8, "a pixel's first eight values, then the four extras");
    const __m256 ddx01 = _mm256_loadu_ps(t.ddx + VZ);
    const __m128 ddx2 = _mm_loadu_ps(t.ddx + VSR);
    const __m256 base01 = _mm256_loadu_ps(t.base + VZ), ddy01 = _mm256_loadu_ps(t.ddy + VZ);
    const __m128 base2 = _mm_loadu_ps(t.base + VSR), ddy2 = _mm_loadu_ps(t.ddy + VSR);
    const bool extras = s.specular || s.fog;  // the specular colour and fog are read
    // Pixels of each row's memory (colour and depth): a group wholly within it
    // reads and writes all eight lanes, those beyond the span unchanged.
    const int cap = std::min(tg.colourPitch / 2, zTest ? tg.depthPitch / 2 : tg.colourPitch / 2);
    // The spans: of a narrow triangle from its columns' edge functions, else by division.
    // One variant, not three optionals: std::optional zeroes all its storage when made.
    using Walker = std::variant<RowWalker, NarrowWalker, NarrowWalker16>;
    Walker walker = [&] {
        if (NarrowWalker::Fits(t)) return Walker(std::in_place_index<1>, t);
        if (NarrowWalker16::Fits(t)) return Walker(std::in_place_index<2>, t);
        return Walker(std::in_place_index<0>, t);
    }();
    for (int py = t.rowFirst; py <= t.rowLast; ++py) {
        std::int64_t xl, xr;
        if (auto* narrow = std::get_if<1>(&walker)) narrow->Next(&xl, &xr);
        else if (auto* narrow16 = std::get_if<2>(&walker)) narrow16->Next(&xl, &xr);
        else std::get_if<0>(&walker)->Next(&xl, &xr);
        if (xl > xr) continue;
        const float dx = static_cast<float>(xl) - t.ox, dy = static_cast<float>(py) - t.oy;
        // z, w, u, v and the diffuse r, g, b, a of a pixel in one vector; the specular colour and fog in another:
        // base + ddx * dx + ddy * dy, the same operations in the same order as the pixel loop's.
        const __m256 dx8 = _mm256_set1_ps(dx), dy8 = _mm256_set1_ps(dy);
        __m256 c01 = _mm256_add_ps(_mm256_add_ps(base01, _mm256_mul_ps(ddx01, dx8)), _mm256_mul_ps(ddy01, dy8));
        __m128 c2 = extras ? _mm_add_ps(_mm_add_ps(base2, _mm_mul_ps(ddx2, _mm256_castps256_ps128(dx8))),
                                        _mm_mul_ps(ddy2, _mm256_castps256_ps128(dy8)))
                           : _mm_setzero_ps();
        std::uint16_t* colourRow = reinterpret_cast<std::uint16_t*>(tg.colour + static_cast<std::size_t>(py) * tg.colourPitch);
        std::uint16_t* depthRow =
            zTest ? reinterpret_cast<std::uint16_t*>(tg.depth + static_cast<std::size_t>(py) * tg.depthPitch) : nullptr;
        for (int px = static_cast<int>(xl); px <= static_cast<int>(xr); px += 8) {
            const int n = std::min(8, static_cast<int>(xr) - px + 1);
            const int m = px + 8 <= cap ? 8 : n;  // the lanes read and written back
            // Each pixel's values as the pixel loop steps them, one pixel after the other, then lanes by pixel.
            const __m256 r0 = c01, r1 = _mm256_add_ps(r0, ddx01), r2 = _mm256_add_ps(r1, ddx01), r3 = _mm256_add_ps(r2, ddx01);
            const __m256 r4 = _mm256_add_ps(r3, ddx01), r5 = _mm256_add_ps(r4, ddx01), r6 = _mm256_add_ps(r5, ddx01);
            const __m256 r7 = _mm256_add_ps(r6, ddx01);
            c01 = _mm256_add_ps(r7, ddx01);
            __m256 z, w, u, v, diffuseR, diffuseG, diffuseB, diffuseA;
            {
                // The 8 x 8 transpose: pairs of pixels, then fours, then the halves swapped.
                const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
                const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
                const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
                const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
                const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
                const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
                const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
                const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
                z = _mm256_permute2f128_ps(s0, s4, 0x20), diffuseR = _mm256_permute2f128_ps(s0, s4, 0x31);
                w = _mm256_permute2f128_ps(s1, s5, 0x20), diffuseG = _mm256_permute2f128_ps(s1, s5, 0x31);
                u = _mm256_permute2f128_ps(s2, s6, 0x20), diffuseB = _mm256_permute2f128_ps(s2, s6, 0x31);
                v = _mm256_permute2f128_ps(s3, s7, 0x20), diffuseA = _mm256_permute2f128_ps(s3, s7, 0x31);
            }
            __m128 p2[8];
            if (extras) {  // the specular colour and fog only where they are read
                for (int i = 0; i < 8; ++i) p2[i] = c2, c2 = _mm_add_ps(c2, ddx2);
                _MM_TRANSPOSE4_PS(p2[0], p2[1], p2[2], p2[3]);
                _MM_TRANSPOSE4_PS(p2[4], p2[5], p2[6], p2[7]);
            }
            __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lanes);
            __m256i zi = zero;
            if (zTest) {
                // DepthValue: 0 unless above 0, 65535 from 1 on, else rounded.
                const __m256i rounded = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(z, _mm256_set1_ps(65535.0f)), half));
                zi = _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(z, _mm256_setzero_ps(), _CMP_GT_OQ)),
                                      _mm256_blendv_epi8(rounded, _mm256_set1_epi32(65535),
                                                         _mm256_castps_si256(_mm256_cmp_ps(z, one, _CMP_GE_OQ))));
                live = _mm256_and_si256(live, PassesLanes(kCommon ? Compare::LessEqual : s.zFunc, zi, Load8(depthRow + px, m)));
                if (_mm256_testz_si256(live, live)) continue;
            }
            if (perspective) {
                const __m256 inv = _mm256_div_ps(one, w);
                u = _mm256_mul_ps(u, inv);
                v = _mm256_mul_ps(v, inv);
            }
            const __m256 fu = _mm256_sub_ps(_mm256_mul_ps(u, width), half), fv = _mm256_sub_ps(_mm256_mul_ps(v, height), half);
            const __m256i x0 = FloorToInts(fu), y0 = FloorToInts(fv);
            const __m256 ax = _mm256_sub_ps(fu, _mm256_cvtepi32_ps(x0)), ay = _mm256_sub_ps(fv, _mm256_cvtepi32_ps(y0));
            __m256i xa = x0, xb = _mm256_add_epi32(x0, _mm256_set1_epi32(1));
            __m256i ya = y0, yb = _mm256_add_epi32(y0, _mm256_set1_epi32(1));
            if (clamp) {
                xa = _mm256_max_epi32(_mm256_min_epi32(xa, lastX), zero), xb = _mm256_max_epi32(_mm256_min_epi32(xb, lastX), zero);
                ya = _mm256_max_epi32(_mm256_min_epi32(ya, lastY), zero), yb = _mm256_max_epi32(_mm256_min_epi32(yb, lastY), zero);
            } else {
                xa = _mm256_and_si256(xa, maskX), xb = _mm256_and_si256(xb, maskX);
                ya = _mm256_and_si256(ya, maskY), yb = _mm256_and_si256(yb, maskY);
            }
            const __m256i rowA = _mm256_mullo_epi32(ya, stride), rowB = _mm256_mullo_epi32(yb, stride);
            Channels k0, k1, k2, k3;
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(xb, _mm256_add_epi32(xa, next))) == -1) {
                // Every lane's second column follows its first inside the row: both
                // texels of a row in one 32-bit word, gathered from 16-bit places.
                const __m256i top = _mm256_i32gather_epi32(words, _mm256_add_epi32(rowA, xa), 2);
                const __m256i bottom = _mm256_i32gather_epi32(words, _mm256_add_epi32(rowB, xa), 2);
                Decode565Pairs(top, k0, k1);
                Decode565Pairs(bottom, k2, k3);
            } else {
                // A lane wraps or is clamped at the texture's edge: each texel on its own.
                k0 = Decode565(Gather(words, _mm256_add_epi32(rowA, xa)));
                k1 = Decode565(Gather(words, _mm256_add_epi32(rowA, xb)));
                k2 = Decode565(Gather(words, _mm256_add_epi32(rowB, xa)));
                k3 = Decode565(Gather(words, _mm256_add_epi32(rowB, xb)));
            }
            const __m256 bx = _mm256_sub_ps(one, ax), by = _mm256_sub_ps(one, ay);
            const __m256 w0 = _mm256_mul_ps(bx, by), w1 = _mm256_mul_ps(ax, by), w2 = _mm256_mul_ps(bx, ay),
                         w3 = _mm256_mul_ps(ax, ay);
            const __m256 tr = Filter(k0.r, k1.r, k2.r, k3.r, w0, w1, w2, w3);
            const __m256 tgn = Filter(k0.g, k1.g, k2.g, k3.g, w0, w1, w2, w3);
            const __m256 tb = Filter(k0.b, k1.b, k2.b, k3.b, w0, w1, w2, w3);
            // The common state's product in either order of its arguments: the same floats.
            const Op colourOp = kCommon ? Op::Modulate : s.colourOp;
            const bool t1 = kCommon || x1, t2 = !kCommon && x2;
            __m256 sr = Combine(colourOp, t1, t2, tr, diffuseR, inv255);
            __m256 sg = Combine(colourOp, t1, t2, tgn, diffuseG, inv255);
            __m256 sb = Combine(colourOp, t1, t2, tb, diffuseB, inv255);
            if (alphaTest) {
                // Every texel's alpha is 255.
                const __m256 ta = Filter(c255, c255, c255, c255, w0, w1, w2, w3);
                const __m256 alpha = Combine(s.alphaOp, a1, a2, ta, diffuseA, inv255);
                live = _mm256_and_si256(live, PassesLanes(s.alphaFunc, Clamp255s(alpha), alphaRef));
                if (_mm256_testz_si256(live, live)) continue;
            }
            if (s.specular) {
                sr = _mm256_add_ps(sr, Join(p2[0], p2[4]));
                sg = _mm256_add_ps(sg, Join(p2[1], p2[5]));
                sb = _mm256_add_ps(sb, Join(p2[2], p2[6]));
            }
            if (s.fog) {
                const __m256 f = Clamp01(_mm256_mul_ps(Join(p2[3], p2[7]), inv255)), g = _mm256_sub_ps(one, f);
                sr = _mm256_add_ps(_mm256_mul_ps(sr, f), _mm256_mul_ps(fogR, g));
                sg = _mm256_add_ps(_mm256_mul_ps(sg, f), _mm256_mul_ps(fogG, g));
                sb = _mm256_add_ps(_mm256_mul_ps(sb, f), _mm256_mul_ps(fogB, g));
            }
            const __m256i r8 = Clamp255s(_mm256_add_ps(sr, half)), g8 = Clamp255s(_mm256_add_ps(sg, half));
            const __m256i b8 = Clamp255s(_mm256_add_ps(sb, half));
            const __m256i packed =
                tg.rgb555 ? _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(r8, 3), 10),
                                                             _mm256_slli_epi32(_mm256_srli_epi32(g8, 3), 5)),
                                            _mm256_srli_epi32(b8, 3))
                          : _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(r8, 3), 11),
                                                            _mm256_slli_epi32(_mm256_srli_epi32(g8, 2), 5)),
                                            _mm256_srli_epi32(b8, 3));
            const __m256i write = live;  // 32-bit lanes of all ones or zeros
            const __m256i oldColour = Load8(colourRow + px, m);
            Store8(colourRow + px, m, Narrow(_mm256_blendv_epi8(oldColour, packed, write)));
            if (zWrite) Store8(depthRow + px, m, Narrow(_mm256_blendv_epi8(Load8(depthRow + px, m), zi, write)));
        }
    }
}

RASTER_WIDE void LinearSpansWide(const PixelCtx& c, const Setup& t) {
    if (CommonLinearState(c)) LinearSpansWideFor<true>(c, t);
    else LinearSpansWideFor<false>(c, t);
}
#endif

using FastFn = void (*)(const PixelCtx&, const FastLevel&, const Setup&, FastColour, bool);
using SpanFn = void (*)(const PixelCtx&, const Setup&);

// The loop that fills triangles of one state and texture level, and what it needs.
struct Fill {
    PixelCtx ctx;
    SpanFn spans = nullptr;       // the pixel routine's loop, for any state
    FastFn fast = nullptr;        // the integer loop, where the state allows it,
    bool boundedCoords = false;   // there only for texture coordinates that keep its float steps precise
    FastColour colour = FastColour::Diffuse;
    bool alphaDiffuse = false;
    FastLevel level;
};

// Chooses the loops for f.ctx, whose texture level is chosen.
void ChooseFill(Fill& f, bool textured) {
    const State& s = *f.ctx.s;
    static constexpr SpanFn kSpans[2][2] = {{Spans<false, false>, Spans<false, true>}, {Spans<true, false>, Spans<true, true>}};
    f.spans = kSpans[textured ? 1 : 0][s.blend ? 1 : 0];
#if defined(__SSE2__)
    if (textured && !s.blend && f.ctx.linear && f.ctx.format == TexelFormat::Rgb565 && g_vectorSpans) f.spans = LinearSpans;
#if defined(__x86_64__) && defined(__GNUC__)
    // Eight at a time: wrapped by masks or clamped, not keyed, texels in whole 32-bit words (for the gathers).
    const TextureLevel* l = f.ctx.level;
    if (f.spans == LinearSpans && g_wideSpans && !s.texture->keyed && (s.clampAddress || (f.ctx.maskX >= 0 && f.ctx.maskY >= 0)) &&
        l->pitch % 4 == 0 && reinterpret_cast<std::uintptr_t>(l->pixels) % 4 == 0 &&
        static_cast<std::int64_t>(l->pitch / 2) * l->height < (std::int64_t{1} << 30))
        f.spans = LinearSpansWide;
#endif
#endif
    f.fast = nullptr;
    if (!FastEligible(f.ctx, textured, &f.colour, &f.alphaDiffuse)) return;
    const int blend = !s.blend                                                                ? 0
                      : s.srcBlend == Blend::SrcAlpha && s.destBlend == Blend::InvSrcAlpha ? 1
                      : s.srcBlend == Blend::Zero && s.destBlend == Blend::SrcColor        ? 3
                      : s.srcBlend == Blend::SrcAlpha && s.destBlend == Blend::One         ? 4
                                                                                           : 2;
    static constexpr FastFn kFast[2][2][5] = {
        {{FastSpansFor<false, 0, false>, FastSpansFor<false, 1, false>, FastSpansFor<false, 2, false>, FastSpansFor<false, 3, false>,
          FastSpansFor<false, 4, false>},
         {FastSpansFor<true, 0, false>, FastSpansFor<true, 1, false>, FastSpansFor<true, 2, false>, FastSpansFor<true, 3, false>,
          FastSpansFor<true, 4, false>}},
        {{FastSpansFor<false, 0, true>, FastSpansFor<false, 1, true>, FastSpansFor<false, 2, true>, FastSpansFor<false, 3, true>,
          FastSpansFor<false, 4, true>},
         {FastSpansFor<true, 0, true>, FastSpansFor<true, 1, true>, FastSpansFor<true, 2, true>, FastSpansFor<true, 3, true>,
          FastSpansFor<true, 4, true>}}};
    f.fast = kFast[f.ctx.t->rgb555 ? 1 : 0][textured ? 1 : 0][blend];
    f.boundedCoords = textured;
    f.level = MakeFastLevel(f.ctx, textured, blend);
#if defined(__x86_64__) && defined(__GNUC__)
    // Untextured, sixteen pixels at a time where the processor has AVX2.
    // The additive blend (SRCALPHA / ONE) has no eight-pixel loop, only this one.
    if (!textured && blend != 2 && (f.level.vectorLoop || (blend == 4 && g_vectorSpans)) && f.level.cap >= 16 && g_wideSpans) {
        static constexpr FastFn kWide[2][5] = {
            {UntexturedSpansWide<0, false>, UntexturedSpansWide<1, false>, nullptr, UntexturedSpansWide<3, false>,
             UntexturedSpansWide<4, false>},
            {UntexturedSpansWide<0, true>, UntexturedSpansWide<1, true>, nullptr, UntexturedSpansWide<3, true>,
             UntexturedSpansWide<4, true>}};
        f.fast = kWide[f.ctx.t->rgb555 ? 1 : 0][blend];
    }
#endif
}

typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));

// A draw call's state as each of its triangles needs it, resolved once.
struct Prepared {
    const State* s = nullptr;
    const Target* t = nullptr;
    bool textured = false;
    bool levelPerTriangle = false;  // the mip level or the filter follows each triangle's texel density
    Fill fill;                      // for every triangle, unless levelPerTriangle
    mutable Fill chosen;            // else for the level and filter last chosen, kept while they stay
    Float4 low, high;               // x, y, z and w of vertices that need no clipping
};

void Prepare(Prepared& p, const State& s, const Target& t) {
    p.s = &s;
    p.t = &t;
    p.textured = Textured(s);
    p.fill.ctx = MakeCtx(s, t);
    if (p.textured) {
        p.levelPerTriangle = (s.mipmaps && s.texture->levels.size() > 1) || s.magLinear != s.minLinear;
        ChooseLevel(p.fill.ctx, 0.0f, 0.0f);  // level 0 and the magnifying filter: for all triangles when both filters agree
    }
    ChooseFill(p.fill, p.textured);
    const float inf = std::numeric_limits<float>::infinity();
    p.low = Float4{static_cast<float>(s.clipLeft) - kGuard, static_cast<float>(s.clipTop) - kGuard, 0.0f, -inf};
    p.high = Float4{static_cast<float>(s.clipRight) + kGuard, static_cast<float>(s.clipBottom) + kGuard, 1.0f, inf};
}

// x or y in sixteenths of a pixel, rounded to the nearest (ties to even, as llrint rounds by default).
RASTER_INLINE std::int64_t Subpixels(float f) {
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_cvtsd_si64(_mm_set_sd(static_cast<double>(f) * 16.0));
#else
    return std::llrint(static_cast<double>(f) * 16.0);
#endif
}

// Steps of every value's plane along x and y, four values at a time; each lane
// computes exactly what the formula computes for one value.
void Gradients(const float vals[3][kVals], const float fx[3], const float fy[3], float cross, float ddx[kVals],
               float ddy[kVals]) {
    static_assert(kVals % 4 == 0);
    const float y2 = fy[2] - fy[0], y1 = fy[1] - fy[0], x1 = fx[1] - fx[0], x2 = fx[2] - fx[0];
    for (int k = 0; k < kVals; k += 4) {
        Float4 p0, p1, p2;
        std::memcpy(&p0, vals[0] + k, sizeof p0);
        std::memcpy(&p1, vals[1] + k, sizeof p1);
        std::memcpy(&p2, vals[2] + k, sizeof p2);
        const Float4 a1 = p1 - p0, a2 = p2 - p0;
        const Float4 dx = (a1 * y2 - a2 * y1) / cross, dy = (a2 * x1 - a1 * x2) / cross;
        std::memcpy(ddx + k, &dx, sizeof dx);
        std::memcpy(ddy + k, &dy, sizeof dy);
    }
}

void Rasterise(const Prepared& p, const Vertex* v0, const Vertex* v1, const Vertex* v2) {
    const State& s = *p.s;
    const Target& t = *p.t;
    std::int64_t X[3], Y[3];
    const Vertex* v[3] = {v0, v1, v2};
    for (int i = 0; i < 3; ++i) X[i] = Subpixels(v[i]->x), Y[i] = Subpixels(v[i]->y);
    std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return;
    // With y downwards a positive area winds clockwise on the screen.
    if ((s.cull == Cull::CounterClockwise && area < 0) || (s.cull == Cull::Clockwise && area > 0)) return;
    if (s.wireframe || s.pointFill) {
        for (int i = 0; i < 3; ++i) {
            if (s.wireframe) DrawLine(s, t, *v[i], *v[(i + 1) % 3]);
            else DrawPoint(s, t, *v[i]);
        }
        return;
    }
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }

    // The rows and columns first: a triangle that misses the viewport or the
    // thread's band needs no planes. Sixteenths to pixels round down (>> 4).
    Setup st;
    const std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    const std::int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    st.rowFirst = static_cast<int>(std::max<std::int64_t>((minY + 15) >> 4, s.clipTop));
    // No pixel on the bottom-most or right-most coordinate is inside: a pixel
    // there lies on a bottom or right edge, or on the vertex of one.
    st.rowLast = static_cast<int>(std::min<std::int64_t>((maxY - 1) >> 4, s.clipBottom - 1));
    // A band keeps its own rows; each row is found from the edges and planes
    // alone, so it comes out as it does without one.
    st.rowFirst = std::max(st.rowFirst, g_bandTop);
    st.rowLast = std::min(st.rowLast, g_bandBottom - 1);
    if (st.rowFirst > st.rowLast) return;
    st.colFirst = std::max<std::int64_t>((minX + 15) >> 4, s.clipLeft);
    st.colLast = std::min<std::int64_t>((maxX - 1) >> 4, s.clipRight - 1);
    if (st.colFirst > st.colLast) return;

    float vals[3][kVals];
    for (int i = 0; i < 3; ++i) VertexValues(*v[i], s.perspective, vals[i]);
    const float fx[3] = {static_cast<float>(X[0]) / 16.0f, static_cast<float>(X[1]) / 16.0f,
                         static_cast<float>(X[2]) / 16.0f};
    const float fy[3] = {static_cast<float>(Y[0]) / 16.0f, static_cast<float>(Y[1]) / 16.0f,
                         static_cast<float>(Y[2]) / 16.0f};
    const float cross = static_cast<float>(static_cast<double>(area) / 256.0);
    // Edge functions E(P) = dx * (Py - Ya) - dy * (Px - Xa), positive inside;
    // pixels on an edge belong to it only when it is a top or a left edge.
    Gradients(vals, fx, fy, cross, st.ddx, st.ddy);
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        st.e[i].dx = X[j] - X[i];
        st.e[i].dy = Y[j] - Y[i];
        const std::int64_t bias = (st.e[i].dy < 0 || (st.e[i].dy == 0 && st.e[i].dx > 0)) ? 0 : -1;
        st.e[i].c = st.e[i].dy * X[i] - st.e[i].dx * Y[i] + bias;  // c(py) = c + dx * 16 * py
    }
    st.ox = fx[0];
    st.oy = fy[0];
    std::copy(vals[0], vals[0] + kVals, st.base);

    auto fill = [&](const Fill& f) {
        // Texture coordinates within 8 repeats and a positive rhw keep the float texel steps precise.
        bool coordsBounded = true;
        if (f.fast && f.boundedCoords)
            for (const Vertex* q : v)
                coordsBounded = coordsBounded && q->w > 0.0f && std::fabs(q->a[U]) <= 8.0f && std::fabs(q->a[V]) <= 8.0f;
        if (f.fast && coordsBounded) f.fast(f.ctx, f.level, st, f.colour, f.alphaDiffuse);
        else f.spans(f.ctx, st);
    };
    if (!p.levelPerTriangle) return fill(p.fill);
    const Texture& tex = *s.texture;
    const float du1 = v[1]->a[U] - v[0]->a[U], dv1 = v[1]->a[V] - v[0]->a[V];
    const float du2 = v[2]->a[U] - v[0]->a[U], dv2 = v[2]->a[V] - v[0]->a[V];
    const float texels = std::fabs(du1 * dv2 - du2 * dv1) * static_cast<float>(tex.levels[0].width) *
                         static_cast<float>(tex.levels[0].height);
    PixelCtx ctx = p.fill.ctx;
    ChooseLevel(ctx, texels, cross);
    if (ctx.level != p.chosen.ctx.level || ctx.linear != p.chosen.ctx.linear) {
        p.chosen.ctx = ctx;
        ChooseFill(p.chosen, true);
    }
    fill(p.chosen);
}

// Sutherland-Hodgman against one plane; dist >= 0 is inside.
template <class Dist, class Lerp>
int ClipAgainst(const Vertex* in, int n, Vertex* out, Dist dist, Lerp lerp) {
    int m = 0;
    for (int i = 0; i < n && m < kMaxPoly - 1; ++i) {
        const Vertex& a = in[i];
        const Vertex& b = in[(i + 1) % n];
        const float da = dist(a), db = dist(b);
        if (da >= 0) out[m++] = a;
        // The crossing is found from the inside end: from a far outside end the
        // sum would cancel (a vertex at 1e30 put the crossing at 0).
        if ((da >= 0) != (db >= 0)) out[m++] = da >= 0 ? lerp(a, b, da / (da - db)) : lerp(b, a, db / (db - da));
    }
    return m;
}

Vertex LerpLinear(const Vertex& a, const Vertex& b, float t) {
    Vertex r;
    r.x = a.x + (b.x - a.x) * t;
    r.y = a.y + (b.y - a.y) * t;
    r.z = a.z + (b.z - a.z) * t;
    r.w = a.w + (b.w - a.w) * t;
    for (int k = 0; k < kAttrs; ++k) r.a[k] = a.a[k] + (b.a[k] - a.a[k]) * t;
    return r;
}

// Screen-space interpolation: texture coordinates follow the perspective.
Vertex LerpScreen(const Vertex& a, const Vertex& b, float t) {
    Vertex r = LerpLinear(a, b, t);
    if (r.w != 0.0f) {
        r.a[U] = (a.a[U] * a.w + (b.a[U] * b.w - a.a[U] * a.w) * t) / r.w;
        r.a[V] = (a.a[V] * a.w + (b.a[V] * b.w - a.a[V] * a.w) * t) / r.w;
    }
    return r;
}

bool Finite(const Vertex& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w); }

// Clips a screen polygon to z in [0, 1] and the guard band, then draws it as a fan.
void DrawScreenPolygon(const Prepared& p, Vertex* poly, int n) {
    const State& s = *p.s;
    for (int i = 0; i < n; ++i)
        if (!Finite(poly[i])) return;
    const float gl = static_cast<float>(s.clipLeft) - kGuard, gr = static_cast<float>(s.clipRight) + kGuard;
    const float gt = static_cast<float>(s.clipTop) - kGuard, gb = static_cast<float>(s.clipBottom) + kGuard;
    bool needZ = false, needGuard = false;
    for (int i = 0; i < n; ++i) {
        needZ |= poly[i].z < 0.0f || poly[i].z > 1.0f;
        needGuard |= poly[i].x < gl || poly[i].x > gr || poly[i].y < gt || poly[i].y > gb;
    }
    Vertex buf[kMaxPoly];
    Vertex* cur = poly;
    Vertex* other = buf;
    auto pass = [&](auto dist) {
        n = ClipAgainst(cur, n, other, dist, LerpScreen);
        std::swap(cur, other);
    };
    if (needZ) {
        pass([](const Vertex& v) { return v.z; });
        pass([](const Vertex& v) { return 1.0f - v.z; });
    }
    if (needGuard) {
        pass([gl](const Vertex& v) { return v.x - gl; });
        pass([gr](const Vertex& v) { return gr - v.x; });
        pass([gt](const Vertex& v) { return v.y - gt; });
        pass([gb](const Vertex& v) { return gb - v.y; });
    }
    // Clipping vertices near the float range's end can overflow to infinity or NaN,
    // or land far from the guard band (the rounding error of a huge coordinate).
    for (int i = 0; i < n; ++i) {
        if (!Finite(cur[i])) return;
        if (needGuard) cur[i].x = std::clamp(cur[i].x, gl, gr), cur[i].y = std::clamp(cur[i].y, gt, gb);
    }
    for (int i = 1; i + 1 < n; ++i) Rasterise(p, &cur[0], &cur[i], &cur[i + 1]);
}

void FlatColours(Vertex* poly, int n) {
    for (int i = 1; i < n; ++i)
        for (int k = R; k <= FOG; ++k) poly[i].a[k] = poly[0].a[k];
}

// Whether a screen vertex is finite, within z [0, 1] and within the guard band:
// a triangle of three such vertices is drawn as it is, without clipping.
RASTER_INLINE bool Unclipped(const Prepared& p, const Vertex& v) {
    static_assert(offsetof(Vertex, x) == 0 && offsetof(Vertex, w) == 12);
    Float4 q;
    std::memcpy(&q, &v, sizeof q);
    const Int4 in = (q - q == 0.0f) & (q >= p.low) & (q <= p.high);  // x - x is NaN for an infinite x
    return (in[0] & in[1] & in[2] & in[3]) != 0;
}

// Whether a triangle lies wholly above or below the thread's band: its pixels
// lie within a row of its vertices' rows, and clipping only shrinks it.
RASTER_INLINE bool OutsideBand(const Vertex& v0, const Vertex& v1, const Vertex& v2) {
    if (g_bandTop == INT_MIN && g_bandBottom == INT_MAX) return false;
    const float top = static_cast<float>(g_bandTop) - 1.0f, bottom = static_cast<float>(g_bandBottom) + 1.0f;
    return (v0.y < top && v1.y < top && v2.y < top) || (v0.y > bottom && v1.y > bottom && v2.y > bottom);
}

void DrawScreenTriangle(const Prepared& p, const Vertex& v0, const Vertex& v1, const Vertex& v2) {
    if (OutsideBand(v0, v1, v2)) return;
    Vertex poly[kMaxPoly];  // the clipper writes the rest
    const Vertex *a = &v0, *b = &v1, *c = &v2;
    if (p.s->flat) {
        poly[0] = v0, poly[1] = v1, poly[2] = v2;
        FlatColours(poly, 3);
        a = &poly[0], b = &poly[1], c = &poly[2];
    }
    if (Unclipped(p, *a) && Unclipped(p, *b) && Unclipped(p, *c)) return Rasterise(p, a, b, c);
    if (!p.s->flat) poly[0] = v0, poly[1] = v1, poly[2] = v2;
    DrawScreenPolygon(p, poly, 3);
}

void DrawClipTriangle(const Prepared& p, const ViewportMap& map, const Vertex& v0, const Vertex& v1, const Vertex& v2) {
    Vertex a[kMaxPoly], b[kMaxPoly];  // the clipper writes the rest
    a[0] = v0, a[1] = v1, a[2] = v2;
    if (p.s->flat) FlatColours(a, 3);
    int n = 3;
    Vertex* cur = a;
    Vertex* other = b;
    auto pass = [&](auto dist) {
        n = ClipAgainst(cur, n, other, dist, LerpLinear);
        std::swap(cur, other);
    };
    pass([](const Vertex& v) { return v.w - 1.0e-6f; });
    pass([](const Vertex& v) { return v.z; });
    pass([](const Vertex& v) { return v.w - v.z; });
    if (n < 3) return;
    Vertex screen[kMaxPoly];
    for (int i = 0; i < n; ++i) screen[i] = Project(map, cur[i]);
    DrawScreenPolygon(p, screen, n);
}

}  // namespace

int MipLevel(float texelArea, float pixelArea, int last) {
    if (!(pixelArea > 0.0f) || !(texelArea > 0.0f)) return -1;
    const float ratio = texelArea / pixelArea;
    if (!(ratio > 1.0f)) return -1;  // NaN too
    // Huge or infinite texture coordinates give the last level.
    if (std::isinf(ratio)) return last;
    // ratio = m * 2^e with m in [0.5, 1), so floor(log2(ratio)) = e - 1 and the
    // nearest integer to log2(ratio) / 2 is e / 2, rounded down.
    int e = 0;
    std::frexp(ratio, &e);
    return std::min(e / 2, last);
}

struct Triangles::Resolved {
    Prepared p;
};

Triangles::Triangles(const State& state, const Target& target) : r_(new Resolved) { Prepare(r_->p, state, target); }
Triangles::~Triangles() = default;
void Triangles::Draw(const Vertex& v0, const Vertex& v1, const Vertex& v2) { DrawScreenTriangle(r_->p, v0, v1, v2); }
void Triangles::DrawClip(const ViewportMap& map, const Vertex& v0, const Vertex& v1, const Vertex& v2) {
    DrawClipTriangle(r_->p, map, v0, v1, v2);
}

void UseVectorSpans(bool on) { g_vectorSpans = on; }

bool UseWideSpans(bool on) {
#if defined(__x86_64__) && defined(__GNUC__)
    g_wideSpans = on && __builtin_cpu_supports("avx2");
#else
    (void)on;
#endif
    return g_wideSpans;
}

void SetRowBand(int top, int bottom) { g_bandTop = top, g_bandBottom = bottom; }
void ClearRowBand() { g_bandTop = INT_MIN, g_bandBottom = INT_MAX; }

std::uint16_t PackColour(std::uint32_t rgb, bool rgb555) {
    return Pack(static_cast<int>((rgb >> 16) & 255), static_cast<int>((rgb >> 8) & 255), static_cast<int>(rgb & 255),
                rgb555);
}

void DrawTriangle(const State& state, const Target& target, const Vertex& v0, const Vertex& v1, const Vertex& v2) {
    Triangles(state, target).Draw(v0, v1, v2);
}

Vertex Project(const ViewportMap& map, const Vertex& v) {
    Vertex r = v;
    const float rhw = 1.0f / v.w;
    r.x = map.x + (1.0f + v.x * rhw) * map.width * 0.5f;
    r.y = map.y + (1.0f - v.y * rhw) * map.height * 0.5f;
    r.z = map.minZ + v.z * rhw * (map.maxZ - map.minZ);
    r.w = rhw;
    return r;
}

void DrawClipTriangle(const State& state, const Target& target, const ViewportMap& map, const Vertex& v0,
                      const Vertex& v1, const Vertex& v2) {
    Triangles(state, target).DrawClip(map, v0, v1, v2);
}

void DrawLine(const State& s, const Target& t, const Vertex& v0, const Vertex& v1) {
    if (!Finite(v0) || !Finite(v1)) return;
    // Clip the segment to the viewport (pixel centres lie on whole coordinates).
    const float lo[2] = {static_cast<float>(s.clipLeft) - 0.5f, static_cast<float>(s.clipTop) - 0.5f};
    const float hi[2] = {static_cast<float>(s.clipRight) - 0.5f, static_cast<float>(s.clipBottom) - 0.5f};
    const float p0[2] = {v0.x, v0.y}, d[2] = {v1.x - v0.x, v1.y - v0.y};
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0.0f) {
            if (p0[k] < lo[k] || p0[k] >= hi[k]) return;
            continue;
        }
        float a = (lo[k] - p0[k]) / d[k], b = (hi[k] - p0[k]) / d[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    if (t0 > t1) return;
    const Vertex a = LerpLinear(v0, v1, t0), b = LerpLinear(v0, v1, t1);
    if (!Finite(a) || !Finite(b)) return;  // ends near the float limit overflow
    State flat = s;
    flat.perspective = false;
    PixelCtx ctx = MakeCtx(flat, t);
    const bool textured = Textured(flat);
    if (textured) ctx.level = &flat.texture->levels[0], ctx.linear = false, ctx.maskX = ctx.maskY = -1;
    const PixelFn pixel = ChoosePixel(flat, textured);
    const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)))));
    float va[kVals], vb[kVals], cur[kVals];
    VertexValues(a, false, va);
    VertexValues(b, false, vb);
    if (s.flat) {  // a flat line takes the colours of its first vertex
        VertexValues(v0, false, cur);
        std::copy(cur + VR, cur + kVals, va + VR);
        std::copy(cur + VR, cur + kVals, vb + VR);
    }
    // The last pixel is left out, so the segments of a strip touch without overlapping.
    for (int i = 0; i < steps; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        const int x = static_cast<int>(std::lrint(a.x + (b.x - a.x) * f));
        const int y = static_cast<int>(std::lrint(a.y + (b.y - a.y) * f));
        if (x < s.clipLeft || x >= s.clipRight || y < s.clipTop || y >= s.clipBottom || !InBand(y)) continue;
        for (int k = 0; k < kVals; ++k) cur[k] = va[k] + (vb[k] - va[k]) * f;
        pixel(ctx, x, y, cur);
    }
}

void DrawPoint(const State& s, const Target& t, const Vertex& v) {
    if (!Finite(v) || !(v.x > -1.0e6f && v.x < 1.0e6f && v.y > -1.0e6f && v.y < 1.0e6f)) return;
    const int x = static_cast<int>(std::lrint(v.x)), y = static_cast<int>(std::lrint(v.y));
    if (x < s.clipLeft || x >= s.clipRight || y < s.clipTop || y >= s.clipBottom || !InBand(y)) return;
    State flat = s;
    flat.perspective = false;
    PixelCtx ctx = MakeCtx(flat, t);
    const bool textured = Textured(flat);
    if (textured) ctx.level = &flat.texture->levels[0], ctx.linear = false, ctx.maskX = ctx.maskY = -1;
    float vals[kVals];
    VertexValues(v, false, vals);
    ChoosePixel(flat, textured)(ctx, x, y, vals);
}

}  // namespace plat::raster
