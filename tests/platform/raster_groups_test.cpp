// The rasteriser draws rows in groups of eight pixels where it can. Those groups
// must leave exactly the pixels and depths of the pixel-by-pixel loop: random
// triangles over random buffers, in every state the grouped loop handles (both
// blends it draws among them), drawn both ways and compared word for word.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "../../platform/src/raster.h"

namespace {

namespace raster = plat::raster;

struct Buffers {
    std::vector<std::uint16_t> colour, depth;
};

// The triangle drawn over `start` by the pixel loop ([0]) and by the grouped
// loops ([1]); without a depth buffer when `depth` is false.
std::array<Buffers, 2> DrawBothWays(const raster::State& s, raster::Target target, const Buffers& start,
                                    const raster::Vertex v[3], bool depth = true) {
    std::array<Buffers, 2> drawn;
    for (int grouped = 0; grouped < 2; ++grouped) {
        drawn[grouped] = start;
        target.colour = reinterpret_cast<std::uint8_t*>(drawn[grouped].colour.data());
        target.depth = depth ? reinterpret_cast<std::uint8_t*>(drawn[grouped].depth.data()) : nullptr;
        raster::UseVectorSpans(grouped != 0);
        raster::DrawTriangle(s, target, v[0], v[1], v[2]);
    }
    return drawn;
}

class RasterGroups : public ::testing::Test {
protected:
    void TearDown() override {
        raster::UseVectorSpans(true);
        raster::UseWideSpans(true);
    }
};

TEST_F(RasterGroups, DrawTheSamePixelsAsThePixelLoop) {
    // 45 pixels wide in rows of 48 (colour) and 52 (depth): groups near the right
    // edge must be moved left to stay inside the row's memory.
    constexpr int kWidth = 45, kHeight = 40, kColourPitch = 48, kDepthPitch = 52;
    std::mt19937 rng(20261217);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

    // A small texture and one of more than 65536 texels (texel addresses then need 32 bits).
    const int sizes[2][2] = {{16, 16}, {512, 256}};
    std::vector<std::uint16_t> texels[2];
    raster::Texture textures[2];
    for (int i = 0; i < 2; ++i) {
        const int w = sizes[i][0], h = sizes[i][1];
        texels[i].resize(static_cast<std::size_t>(w) * h);
        for (auto& t : texels[i]) t = static_cast<std::uint16_t>(rng());
        textures[i].levels.push_back({reinterpret_cast<const std::uint8_t*>(texels[i].data()), w * 2, w, h});
    }

    for (int round = 0; round < 3000; ++round) {
        raster::State s;
        s.clipRight = kWidth;
        s.clipBottom = kHeight;
        s.cull = raster::Cull::None;
        s.zEnable = pick(4) != 0;
        s.zWrite = pick(3) != 0;
        s.zFunc = pick(3) ? raster::Compare::LessEqual : raster::Compare::Always;
        s.blend = pick(2) != 0;
        // The usual pair, or the target darkened by the source (shadows).
        const bool darken = round % 3 == 0;
        s.srcBlend = darken ? raster::Blend::Zero : raster::Blend::SrcAlpha;
        s.destBlend = darken ? raster::Blend::SrcColor : raster::Blend::InvSrcAlpha;
        s.perspective = pick(4) != 0;
        const raster::Op ops[] = {raster::Op::Modulate, raster::Op::Arg1, raster::Op::Arg2};
        s.colourOp = ops[pick(3)];
        s.alphaOp = pick(2) ? raster::Op::Arg2 : raster::Op::Arg1;
        raster::Texture& texture = textures[pick(2)];
        texture.keyed = pick(2) != 0;
        texture.keyLow = static_cast<std::uint32_t>(pick(0x10000));
        texture.keyHigh = texture.keyLow + static_cast<std::uint32_t>(pick(0x4000));
        s.texture = pick(5) ? &texture : nullptr;
        s.colourKey = texture.keyed;

        raster::Target target;
        target.width = kWidth;
        target.height = kHeight;
        target.rgb555 = pick(4) == 0;
        target.colourPitch = kColourPitch * 2;
        target.depthPitch = kDepthPitch * 2;

        // Vertices on pixel centres half of the time: there a colour of 0 or 255
        // can round to just outside its range, which both loops must clamp.
        const bool onCentres = pick(2) != 0;
        raster::Vertex v[3];
        for (auto& p : v) {
            p.x = uniform(-10.0f, kWidth + 10.0f);
            p.y = uniform(-10.0f, kHeight + 10.0f);
            if (onCentres) p.x = std::round(p.x), p.y = std::round(p.y);
            p.z = uniform(0.0f, 1.0f);
            p.w = uniform(0.2f, 2.0f);
            for (float& a : p.a) a = static_cast<float>(pick(4) == 0 ? 255 * pick(2) : pick(256));  // extremes often
            p.a[raster::U] = uniform(-8.0f, 8.0f);
            p.a[raster::V] = uniform(-8.0f, 8.0f);
        }

        Buffers start;
        start.colour.resize(kColourPitch * kHeight);
        start.depth.resize(kDepthPitch * kHeight);
        for (auto& c : start.colour) c = static_cast<std::uint16_t>(rng());
        for (auto& d : start.depth) d = static_cast<std::uint16_t>(rng());

        const bool depth = s.zEnable || pick(2);
        const std::array<Buffers, 2> drawn = DrawBothWays(s, target, start, v, depth);
        ASSERT_EQ(drawn[0].colour, drawn[1].colour) << "round " << round;
        ASSERT_EQ(drawn[0].depth, drawn[1].depth) << "round " << round;
    }
}

// Bilinear 5:6:5 textures on opaque triangles have a loop of their own (four
// pixels at a time, and eight where the processor has AVX2): in every state
// beside the filter (wrapped and clamped, keyed, fog, specular, alpha test,
// each colour operation, mip levels), the pixels and depths of the pixel loop.
TEST_F(RasterGroups, BilinearTexturesDrawTheSamePixelsAsThePixelLoop) {
    for (const bool wide : {false, true}) {
    if (raster::UseWideSpans(wide) != wide) continue;  // no AVX2 here
    SCOPED_TRACE(wide ? "eight pixels at a time" : "four pixels at a time");
    constexpr int kWidth = 40, kHeight = 36;
    std::mt19937 rng(4711);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<std::uint16_t> texels(64 * 48);
    for (auto& t : texels) t = static_cast<std::uint16_t>(rng());
    raster::Texture texture;  // 64 x 32 and a level of 32 x 16; and a width that is no power of two
    texture.levels.push_back({reinterpret_cast<const std::uint8_t*>(texels.data()), 128, 64, 32});
    texture.levels.push_back({reinterpret_cast<const std::uint8_t*>(texels.data() + 64 * 32), 64, 32, 16});
    raster::Texture odd;
    odd.levels.push_back({reinterpret_cast<const std::uint8_t*>(texels.data()), 128, 48, 40});
    const raster::Op ops[] = {raster::Op::Modulate, raster::Op::Arg1, raster::Op::Arg2, raster::Op::Disable};
    const raster::Arg args[] = {raster::Arg::Texture, raster::Arg::Diffuse};
    const raster::Compare compares[] = {raster::Compare::LessEqual, raster::Compare::Greater, raster::Compare::Always};

    // The last rounds in the state characters are drawn with (the texture times
    // the diffuse colour, depth tested less or equal and written, perspective,
    // no alpha test, not keyed), which the eight-pixel loop has a copy of its own for.
    constexpr int kRounds = 3000, kCommonRounds = 600;
    for (int round = 0; round < kRounds + kCommonRounds; ++round) {
        raster::State s;
        s.clipRight = kWidth;
        s.clipBottom = kHeight;
        s.cull = raster::Cull::None;
        s.zEnable = pick(4) != 0;
        s.zWrite = pick(3) != 0;
        s.zFunc = compares[pick(3)];
        s.perspective = pick(4) != 0;
        s.magLinear = s.minLinear = true;
        if (pick(4) == 0) s.minLinear = false;  // the filter follows each triangle's texel density
        s.mipmaps = pick(2) != 0;
        s.clampAddress = pick(3) == 0;
        s.colourOp = ops[pick(4)];
        s.colourArg1 = args[pick(2)];
        s.colourArg2 = args[pick(2)];
        s.alphaOp = ops[pick(3)];
        s.alphaArg1 = args[pick(2)];
        s.alphaTest = pick(3) == 0;
        s.alphaFunc = compares[pick(3)];
        s.alphaRef = pick(256);
        s.fog = pick(3) == 0;
        s.fogColour = static_cast<std::uint32_t>(rng()) & 0xFFFFFF;
        s.specular = pick(3) == 0;
        raster::Texture& t = pick(5) ? texture : odd;
        t.keyed = s.colourKey = pick(2) != 0;
        t.keyLow = static_cast<std::uint32_t>(pick(0x10000));
        t.keyHigh = t.keyLow + static_cast<std::uint32_t>(pick(0x4000));
        s.texture = &t;
        if (round >= kRounds) {
            s.zEnable = s.zWrite = s.perspective = true;
            s.zFunc = raster::Compare::LessEqual;
            s.alphaTest = t.keyed = s.colourKey = false;
            s.colourOp = raster::Op::Modulate;
            s.colourArg1 = pick(2) ? raster::Arg::Texture : raster::Arg::Diffuse;
            s.colourArg2 = s.colourArg1 == raster::Arg::Texture ? raster::Arg::Diffuse : raster::Arg::Texture;
        }

        raster::Target target;
        target.width = kWidth;
        target.height = kHeight;
        target.rgb555 = pick(4) == 0;
        target.colourPitch = target.depthPitch = kWidth * 2;
        raster::Vertex v[3];
        const float reach = pick(2) ? 8.0f : 40.0f;  // magnified and minified
        for (auto& p : v) {
            p.x = uniform(-6.0f, kWidth + 6.0f);
            p.y = uniform(-6.0f, kHeight + 6.0f);
            p.z = uniform(0.0f, 1.0f);
            p.w = uniform(0.2f, 2.0f);
            for (float& a : p.a) a = static_cast<float>(pick(4) == 0 ? 255 * pick(2) : pick(256));
            p.a[raster::U] = uniform(-reach, reach) / 16.0f;
            p.a[raster::V] = uniform(-reach, reach) / 16.0f;
        }
        Buffers start;
        start.colour.resize(static_cast<std::size_t>(kWidth) * kHeight);
        start.depth.resize(start.colour.size());
        for (auto& c : start.colour) c = static_cast<std::uint16_t>(rng());
        for (auto& d : start.depth) d = static_cast<std::uint16_t>(rng());
        const std::array<Buffers, 2> drawn = DrawBothWays(s, target, start, v);
        ASSERT_EQ(drawn[0].colour, drawn[1].colour) << "round " << round;
        ASSERT_EQ(drawn[0].depth, drawn[1].depth) << "round " << round;
    }    }
    raster::UseWideSpans(true);
}

// Triangles of a few pixels, whose short rows the eight-pixel loop draws two to
// a group, in every combination of the states that loop handles, up to every
// edge of buffers whose rows end at the pitch or run past it: the same pixels
// and depths as the pixel loop.
TEST_F(RasterGroups, SmallTrianglesInEveryStateDrawTheSamePixels) {
    constexpr int kWidth = 20, kHeight = 12;
    std::mt19937 rng(1812);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<std::uint16_t> texels(512 * 256);
    for (auto& t : texels) t = static_cast<std::uint16_t>(rng());
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(texels.data());
    raster::Texture textures[2];  // 16 x 16 and, with texel addresses above 65536, 512 x 256
    textures[0].levels.push_back({pixels, 32, 16, 16});
    textures[1].levels.push_back({pixels, 1024, 512, 256});
    const raster::Op colourOps[] = {raster::Op::Modulate, raster::Op::Arg1, raster::Op::Arg2};
    const float sizes[] = {0.6f, 1.5f, 3.0f, 5.0f};  // how far a vertex lies from the triangle's centre

    for (int states = 0; states < 3 << 10; ++states) {
        auto on = [&](int bit) { return ((states >> bit) & 1) != 0; };
        raster::State s;
        s.clipRight = kWidth;
        s.clipBottom = kHeight;
        s.cull = raster::Cull::None;
        s.zEnable = on(0);
        s.zFunc = on(1) ? raster::Compare::Always : raster::Compare::LessEqual;
        s.zWrite = on(2);
        s.blend = on(3);
        s.srcBlend = states % 3 == 0 ? raster::Blend::Zero : raster::Blend::SrcAlpha;
        s.destBlend = states % 3 == 0 ? raster::Blend::SrcColor : raster::Blend::InvSrcAlpha;
        s.perspective = on(4);
        raster::Texture& texture = textures[on(5) ? 1 : 0];
        s.texture = on(6) ? &texture : nullptr;
        texture.keyed = s.colourKey = on(7);
        texture.keyLow = 0x4000;
        texture.keyHigh = 0x9000;
        s.colourOp = colourOps[states >> 10];
        s.alphaOp = on(8) ? raster::Op::Arg1 : raster::Op::Arg2;
        const bool padded = on(9);  // rows of 24 and 28 pixels, or exactly the width

        raster::Target target;
        target.width = kWidth;
        target.height = kHeight;
        target.rgb555 = states % 5 == 0;
        target.colourPitch = (padded ? 24 : kWidth) * 2;
        target.depthPitch = (padded ? 28 : kWidth) * 2;
        Buffers start;
        start.colour.resize(static_cast<std::size_t>(target.colourPitch / 2) * kHeight);
        start.depth.resize(static_cast<std::size_t>(target.depthPitch / 2) * kHeight);

        for (int triangle = 0; triangle < 4; ++triangle) {
            const float size = sizes[rng() % std::size(sizes)], cx = uniform(-2.0f, kWidth + 2.0f),
                        cy = uniform(-2.0f, kHeight + 2.0f);
            const bool onCentres = rng() % 2 != 0;
            raster::Vertex v[3];
            for (auto& p : v) {
                p.x = cx + uniform(-size, size);
                p.y = cy + uniform(-size, size);
                if (onCentres) p.x = std::round(p.x), p.y = std::round(p.y);
                p.z = uniform(0.0f, 1.0f);
                p.w = uniform(0.2f, 2.0f);
                for (float& a : p.a) a = static_cast<float>(rng() % 4 == 0 ? 255 * (rng() % 2) : rng() % 256);
                p.a[raster::U] = uniform(-8.0f, 8.0f);
                p.a[raster::V] = uniform(-8.0f, 8.0f);
            }
            if (triangle == 3)  // one colour and alpha at every pixel, as shadows and shaded boxes draw
                for (int c = raster::R; c <= raster::A; ++c) v[1].a[c] = v[2].a[c] = v[0].a[c];
            for (auto& c : start.colour) c = static_cast<std::uint16_t>(rng());
            for (auto& d : start.depth) d = static_cast<std::uint16_t>(rng());
            const std::array<Buffers, 2> drawn = DrawBothWays(s, target, start, v);
            ASSERT_EQ(drawn[0].colour, drawn[1].colour) << "states " << states << ", triangle " << triangle;
            ASSERT_EQ(drawn[0].depth, drawn[1].depth) << "states " << states << ", triangle " << triangle;
        }
    }
}

// Untextured triangles (shadows darkening the target, translucent and opaque
// boxes) have a loop of their own that draws two rows' groups of eight at once
// where the processor has AVX2. In each state it draws (depth tested or not,
// less-or-equal or always, written or not, with and without a depth buffer;
// opaque, the usual blend, the target times the source and the additive
// blend (SRCALPHA / ONE, which has only the sixteen-pixel loop); alpha from the
// diffuse colour or opaque; 5:6:5 and 5:5:5 targets; rows ending at the pitch
// or short of it), rectangles with spans of every length from 1 to 40 pixels
// starting at any column, single rows, slivers with empty rows and random
// triangles leave the pixels and depths of the pixel loop, with that loop and
// with the eight-pixel one.
TEST_F(RasterGroups, UntexturedSpansDrawTheSamePixelsAsThePixelLoop) {
    constexpr int kWidth = 44, kHeight = 40;
    std::mt19937 rng(2512);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (const bool wide : {false, true}) {
        if (raster::UseWideSpans(wide) != wide) continue;  // no AVX2 here
        SCOPED_TRACE(wide ? "sixteen pixels at a time" : "eight pixels at a time");
        for (int states = 0; states < 4 << 8; ++states) {
            auto on = [&](int bit) { return ((states >> bit) & 1) != 0; };
            raster::State s;
            s.clipRight = kWidth;
            s.clipBottom = kHeight;
            s.cull = raster::Cull::None;
            s.zEnable = on(0);
            s.zFunc = on(1) ? raster::Compare::Always : raster::Compare::LessEqual;
            s.zWrite = on(2);
            const bool depthBuffer = s.zEnable || on(3);
            s.alphaOp = on(4) ? raster::Op::Arg1 : raster::Op::Arg2;  // without a texture, Arg1 is opaque
            const int blend = states >> 8;  // none, the usual pair, the target times the source, additive
            s.blend = blend != 0;
            s.srcBlend = blend == 2 ? raster::Blend::Zero : raster::Blend::SrcAlpha;
            s.destBlend = blend == 2 ? raster::Blend::SrcColor : blend == 3 ? raster::Blend::One : raster::Blend::InvSrcAlpha;
            raster::Target target;
            target.width = kWidth;
            target.height = kHeight;
            target.rgb555 = on(5);
            const bool padded = on(6);  // rows of 48 and 52 pixels, or exactly the width
            target.colourPitch = (padded ? 48 : kWidth) * 2;
            target.depthPitch = (padded && on(7) ? 52 : kWidth) * 2;
            Buffers start;
            start.colour.resize(static_cast<std::size_t>(target.colourPitch / 2) * kHeight);
            start.depth.resize(static_cast<std::size_t>(target.depthPitch / 2) * kHeight);

            auto colours = [&](raster::Vertex& p) {
                for (float& a : p.a) a = static_cast<float>(pick(4) == 0 ? 255 * pick(2) : pick(256));
                if (pick(8) == 0) p.a[pick(4)] = uniform(-40.0f, 300.0f);  // beyond the range: clamped
            };
            auto draw = [&](raster::Vertex v[3], const char* what, int n) {
                if (pick(4) == 0)  // one colour and alpha at every pixel
                    for (int c = raster::R; c <= raster::A; ++c) v[1].a[c] = v[2].a[c] = v[0].a[c];
                for (auto& c : start.colour) c = static_cast<std::uint16_t>(rng());
                for (auto& d : start.depth) d = static_cast<std::uint16_t>(rng());
                const std::array<Buffers, 2> drawn = DrawBothWays(s, target, start, v, depthBuffer);
                ASSERT_EQ(drawn[0].colour, drawn[1].colour) << "states " << states << ", " << what << " " << n;
                ASSERT_EQ(drawn[0].depth, drawn[1].depth) << "states " << states << ", " << what << " " << n;
            };
            // Rectangles of 1 to 40 columns from any column, 1 to 12 rows (two triangles,
            // either one drawn): each row a span of that length.
            for (int length = 1; length <= 40; ++length) {
                const float x0 = static_cast<float>(pick(kWidth - length + 1)) - 0.5f;
                const float y0 = static_cast<float>(pick(kHeight - 1)) - 0.5f, rows = static_cast<float>(1 + pick(12));
                raster::Vertex corner[4];
                const float xs[4] = {x0, x0 + static_cast<float>(length), x0, x0 + static_cast<float>(length)};
                const float ys[4] = {y0, y0, y0 + rows, y0 + rows};
                for (int i = 0; i < 4; ++i) {
                    corner[i].x = xs[i], corner[i].y = ys[i];
                    corner[i].z = uniform(0.0f, 1.0f), corner[i].w = 1.0f;
                    colours(corner[i]);
                }
                raster::Vertex first[3] = {corner[0], corner[1], corner[2]}, second[3] = {corner[1], corner[3], corner[2]};
                draw(pick(2) ? first : second, "rectangle of length", length);
            }
            // Random triangles (some past the buffer's edges), and slivers whose rows are often empty.
            for (int triangle = 0; triangle < 12; ++triangle) {
                raster::Vertex v[3];
                const float cx = uniform(-4.0f, kWidth + 4.0f), cy = uniform(-4.0f, kHeight + 4.0f);
                const float reach = pick(2) ? 6.0f : 40.0f;
                for (auto& p : v) {
                    p.x = cx + uniform(-reach, reach);
                    p.y = cy + uniform(-reach, reach);
                    if (pick(2)) p.x = std::round(p.x), p.y = std::round(p.y);
                    p.z = uniform(0.0f, 1.0f);
                    p.w = uniform(0.2f, 2.0f);
                    colours(p);
                }
                if (triangle % 3 == 0) {  // under a pixel wide, 40 rows tall
                    const float w = uniform(0.05f, 1.2f);
                    v[0].x = cx, v[0].y = cy - 20.0f;
                    v[1].x = cx + w, v[1].y = cy + 20.0f;
                    v[2].x = cx + uniform(0.0f, w), v[2].y = cy + uniform(-20.0f, 20.0f);
                }
                draw(v, "triangle", triangle);
            }
        }
    }
}

}  // namespace

namespace {

// Extreme vertices (huge, tiny, infinite and NaN coordinates, rhw near zero)
// drawn as triangles, lines and points into buffers whose rows end exactly at
// the pitch: nothing overflows and every write stays inside the buffers (the
// sanitizers check both). Clipping a vertex near the float limit used to give
// an infinite or a far-off one, and the edge set-up then overflowed; infinite
// texture coordinates chose a mip level before the first.
TEST(RasterExtremes, DrawWithoutFaults) {
    constexpr int kWidth = 24, kHeight = 20;
    std::mt19937 rng(1217);
    const float values[] = {0.0f, 0.5f, -0.5f, 1.0f, 7.99f, 23.5f, 1.0e-30f, 1.0e6f, -1.0e6f, 3.0e38f, -3.0e38f,
                            std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    auto any = [&] { return values[rng() % std::size(values)]; };
    std::vector<std::uint16_t> texels(64 * 64, 0x1234);
    raster::Texture texture;  // four mip levels sharing the pixels
    for (int size = 64; size >= 8; size /= 2)
        texture.levels.push_back({reinterpret_cast<const std::uint8_t*>(texels.data()), size * 2, size, size});
    std::vector<std::uint16_t> colour(kWidth * kHeight), depth(kWidth * kHeight);
    raster::Target target{reinterpret_cast<std::uint8_t*>(colour.data()), kWidth * 2, false,
                          reinterpret_cast<std::uint8_t*>(depth.data()), kWidth * 2, kWidth, kHeight};
    raster::State s;
    s.clipRight = kWidth;
    s.clipBottom = kHeight;
    s.cull = raster::Cull::None;
    s.texture = &texture;
    const raster::ViewportMap map{0, 0, kWidth, kHeight, 0, 1};
    // Clipped against the guard band, these vertices once came out finite but
    // about 1e31 away (the rounding error of 3e38).
    const float farApart[3][2] = {{5.91f, 0.5f}, {1.0e6f, 3.0e38f}, {1.0e6f, -3.0e38f}};
    raster::Vertex apart[3] = {};
    for (int i = 0; i < 3; ++i) apart[i].x = farApart[i][0], apart[i].y = farApart[i][1], apart[i].z = 0.5f, apart[i].w = 1;
    raster::DrawTriangle(s, target, apart[0], apart[1], apart[2]);
    for (int round = 0; round < 3000; ++round) {
        s.blend = (round & 1) != 0;
        s.srcBlend = raster::Blend::SrcAlpha;
        s.destBlend = raster::Blend::InvSrcAlpha;
        s.mipmaps = (round & 2) != 0;  // huge texture coordinates once picked a level before the first
        s.minLinear = s.magLinear = (round & 4) != 0;
        s.fog = s.specular = (round & 8) != 0;
        raster::Vertex v[3];
        for (auto& p : v) {
            p.x = rng() % 3 ? std::uniform_real_distribution<float>(-4.0f, kWidth + 4.0f)(rng) : any();
            p.y = rng() % 3 ? std::uniform_real_distribution<float>(-4.0f, kHeight + 4.0f)(rng) : any();
            p.z = rng() % 2 ? std::uniform_real_distribution<float>(0.0f, 1.0f)(rng) : any();
            p.w = rng() % 2 ? std::uniform_real_distribution<float>(1.0e-6f, 4.0f)(rng) : any();
            for (float& a : p.a) a = static_cast<float>(rng() % 256);
            p.a[raster::U] = rng() % 2 ? std::uniform_real_distribution<float>(-8.0f, 8.0f)(rng) : any();
            p.a[raster::V] = rng() % 2 ? std::uniform_real_distribution<float>(-8.0f, 8.0f)(rng) : any();
        }
        raster::DrawTriangle(s, target, v[0], v[1], v[2]);
        raster::DrawClipTriangle(s, target, map, v[0], v[1], v[2]);  // the same numbers as clip coordinates
        raster::DrawLine(s, target, v[0], v[1]);
        raster::DrawPoint(s, target, v[2]);
    }
    SUCCEED();
}

}  // namespace

namespace {

// A draw call's triangles share one resolved state: with mip levels and
// filters that follow each triangle's texel density, triangles of every size
// drawn in one batch leave the pixels they leave when each is drawn alone.
TEST(RasterBatch, DrawsAsTrianglesDrawnOneByOne) {
    constexpr int kWidth = 40, kHeight = 30;
    std::mt19937 rng(77);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<std::uint16_t> texels(64 * 64);
    for (auto& t : texels) t = static_cast<std::uint16_t>(rng());
    raster::Texture texture;  // 64 x 64 down to 8 x 8
    for (int size = 64; size >= 8; size /= 2)
        texture.levels.push_back({reinterpret_cast<const std::uint8_t*>(texels.data()), 128, size, size});
    for (int filters = 0; filters < 4; ++filters) {
        raster::State s;
        s.clipRight = kWidth;
        s.clipBottom = kHeight;
        s.cull = raster::Cull::None;
        s.texture = &texture;
        s.mipmaps = true;
        s.magLinear = (filters & 1) != 0;
        s.minLinear = (filters & 2) != 0;
        std::vector<raster::Vertex> v(90);
        for (auto& p : v) {
            p.x = uniform(-5.0f, kWidth + 5.0f), p.y = uniform(-5.0f, kHeight + 5.0f);
            p.z = uniform(0.0f, 1.0f), p.w = uniform(0.5f, 1.5f);
            for (float& a : p.a) a = static_cast<float>(rng() % 256);
            const float repeats = std::pow(2.0f, uniform(-3.0f, 4.0f));  // from magnified to four levels down
            p.a[raster::U] = uniform(0.0f, repeats), p.a[raster::V] = uniform(0.0f, repeats);
        }
        Buffers drawn[2];
        for (int batched = 0; batched < 2; ++batched) {
            drawn[batched].colour.assign(kWidth * kHeight, 0);
            drawn[batched].depth.assign(kWidth * kHeight, 0xFFFF);
            raster::Target target{reinterpret_cast<std::uint8_t*>(drawn[batched].colour.data()), kWidth * 2, false,
                                  reinterpret_cast<std::uint8_t*>(drawn[batched].depth.data()), kWidth * 2, kWidth, kHeight};
            raster::Triangles batch(s, target);
            for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
                if (batched) batch.Draw(v[i], v[i + 1], v[i + 2]);
                else raster::DrawTriangle(s, target, v[i], v[i + 1], v[i + 2]);
            }
        }
        EXPECT_EQ(drawn[0].colour, drawn[1].colour) << "filters " << filters;
        EXPECT_EQ(drawn[0].depth, drawn[1].depth) << "filters " << filters;
    }
}

}  // namespace

// The mip level is the nearest integer to half the base-2 logarithm of the
// texel-to-pixel ratio; at and just below each boundary it must not depend on
// how a library rounds log2.
TEST(RasterMipLevel, NearestLevelAtEveryBoundary) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float below2 = std::nextafter(2.0f, 0.0f), below8 = std::nextafter(8.0f, 0.0f);
    const float below32 = std::nextafter(32.0f, 0.0f), above1 = std::nextafter(1.0f, 2.0f);
    struct Case {
        float texels, pixels;
        int last, level;
    } cases[] = {
        {1.0f, 1.0f, 5, -1},      // same size: magnified
        {1.0f, 4.0f, 5, -1},      // fewer texels than pixels
        {0.0f, 1.0f, 5, -1},      // nothing to draw from
        {1.0f, 0.0f, 5, -1},      // nothing drawn
        {nan, 1.0f, 5, -1},       //
        {above1, 1.0f, 5, 0},     // just minified
        {below2, 1.0f, 5, 0},     // log2 just under 1: half of it rounds down
        {2.0f, 1.0f, 5, 1},       // log2 1: half of it rounds up
        {below8, 1.0f, 5, 1},     //
        {8.0f, 1.0f, 5, 2},       //
        {below32, 1.0f, 5, 2},    //
        {32.0f, 1.0f, 5, 3},      //
        {32.0f, 1.0f, 2, 2},      // held to the last level
        {inf, 1.0f, 4, 4},        // infinite coordinates
        {3e38f, 1e-30f, 4, 4},    // a ratio beyond the float range
        {1e-30f, 1e-36f, 9, 9},   // tiny areas, ratio 1e6: level 10 held to 9
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::raster::MipLevel(c.texels, c.pixels, c.last), c.level) << c.texels << " / " << c.pixels;
}
