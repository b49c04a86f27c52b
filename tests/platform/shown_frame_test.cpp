// The SDL2 backend writes each frame into the window's surface itself,
// scaled into the presentation's viewport, and writes and shows again only
// what changed since the last frame. After every frame of a run of frames
// with small and large changes, the picture must be exactly the frame scaled
// whole (bars black), and every pixel that changed must lie inside a
// rectangle handed to the host.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "../../platform/src/shown_frame.h"

namespace {

using plat::PixelFormat;
using plat::detail::FitViewport;
using plat::detail::PictureToFrame;
using plat::detail::ShownFrame;
using plat::detail::ShownRect;

bool SameRect(const ShownRect& a, const ShownRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST(ShownFrame, TheViewportKeepsTheFramesShapeInFullScreenAndFillsAWindow) {
    struct Case {
        int frameW, frameH, w, h;
        bool letterbox;
        ShownRect viewport;
    };
    const Case cases[] = {
        {640, 480, 1024, 768, true, {0, 0, 1024, 768}},    // the same shape: the whole display
        {640, 480, 1280, 720, true, {160, 0, 960, 720}},   // wider: bars left and right
        {640, 480, 1280, 1024, true, {0, 32, 1280, 960}},  // taller: bars above and below
        {640, 480, 700, 500, false, {0, 0, 700, 500}},     // a window is filled, not letterboxed
    };
    for (const Case& c : cases) {
        const ShownRect v = FitViewport(c.frameW, c.frameH, c.w, c.h, c.letterbox);
        EXPECT_TRUE(SameRect(v, c.viewport)) << c.w << "x" << c.h << ": " << v.x << "," << v.y << " " << v.w << "x" << v.h;
    }
}

TEST(ShownFrame, APointOfTheDisplayMapsBackToThePresentationsPixel) {
    struct Case {
        ShownRect viewport;
        int x, y, frameX, frameY;
    };
    const Case cases[] = {
        {{0, 0, 1024, 768}, 0, 0, 0, 0},
        {{0, 0, 1024, 768}, 1023, 767, 639, 479},
        {{0, 0, 1024, 768}, 512, 385, 320, 240},
        {{160, 0, 960, 720}, 160, 719, 0, 479},
        {{160, 0, 960, 720}, 1119, 0, 639, 0},
        {{160, 0, 960, 720}, 10, 5, -100, 3},  // in the bar: outside the frame
        {{160, 0, 960, 720}, 159, 1, 0, 0},    // truncated toward zero, as a renderer maps it
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y;
        PictureToFrame(c.viewport, 640, 480, &x, &y);
        EXPECT_EQ(x, c.frameX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.frameY) << c.x << "," << c.y;
    }
}

// Each channel's top bits repeated below, as the backend shows 16-bit pixels.
std::uint32_t Expanded(std::uint32_t p, PixelFormat format) {
    if (format == PixelFormat::Xrgb8888) return p;
    const int greenBits = format == PixelFormat::Rgb565 ? 6 : 5;
    auto expand = [](unsigned v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); };
    const unsigned r = (p >> (5 + greenBits)) & 31, g = (p >> 5) & ((1u << greenBits) - 1), b = p & 31;
    return expand(r, 5) << 16 | expand(g, greenBits) << 8 | expand(b, 5);
}

TEST(ShownFrame, OnlyWhatChangedIsWrittenAndThePictureIsTheWholeFrameScaled) {
    std::mt19937 rng(49);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    struct Case {
        PixelFormat format;
        int frameW, frameH, w, h;
        bool letterbox;
        bool exact;  // a whole or 1.6 times scale: each picture pixel's frame pixel by its centre
    };
    const Case cases[] = {
        {PixelFormat::Rgb565, 64, 48, 64, 48, false, true},
        {PixelFormat::Rgb555, 61, 47, 61, 47, false, true},  // column for column, rows not a whole number of groups
        {PixelFormat::Rgb565, 640, 480, 1024, 768, true, true},
        {PixelFormat::Rgb555, 64, 48, 103, 77, true, false},
        {PixelFormat::Xrgb8888, 40, 30, 71, 29, false, false},
        {PixelFormat::Rgb565, 50, 40, 37, 23, false, false},  // smaller than the frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const int bytes = c.format == PixelFormat::Xrgb8888 ? 4 : 2;
        const int pitch = c.frameW * bytes + 6;  // rows with a gap after them
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(pitch) * c.frameH);
        for (auto& b : frame) b = static_cast<std::uint8_t>(rng());
        const int picturePitch = c.w * 4 + 12;
        std::vector<std::uint32_t> picture(static_cast<std::size_t>(picturePitch / 4) * c.h, 0xABCDEF);
        const ShownRect v = FitViewport(c.frameW, c.frameH, c.w, c.h, c.letterbox);
        // The frame scaled whole, as it should be shown.
        std::vector<int> columnOf(static_cast<std::size_t>(v.w)), rowOf(static_cast<std::size_t>(v.h));
        for (int i = 0; i < v.w; ++i) {
            const std::uint32_t step = (static_cast<std::uint32_t>(c.frameW) << 16) / static_cast<std::uint32_t>(v.w);
            columnOf[i] = static_cast<int>((step / 2 + static_cast<std::uint32_t>(i) * step) >> 16);
            if (c.exact) {
                EXPECT_EQ(columnOf[i], static_cast<int>(std::floor((i + 0.5) * c.frameW / v.w)));
            }
        }
        for (int i = 0; i < v.h; ++i) {
            const std::uint32_t step = (static_cast<std::uint32_t>(c.frameH) << 16) / static_cast<std::uint32_t>(v.h);
            rowOf[i] = static_cast<int>((step / 2 + static_cast<std::uint32_t>(i) * step) >> 16);
            if (c.exact) {
                EXPECT_EQ(rowOf[i], static_cast<int>(std::floor((i + 0.5) * c.frameH / v.h)));
            }
        }
        auto expected = [&](int x, int y) -> std::uint32_t {
            if (x < v.x || y < v.y || x >= v.x + v.w || y >= v.y + v.h) return 0;
            const std::uint8_t* p = frame.data() + static_cast<std::size_t>(rowOf[y - v.y]) * pitch +
                                    static_cast<std::size_t>(columnOf[x - v.x]) * bytes;
            std::uint32_t value = 0;
            std::memcpy(&value, p, static_cast<std::size_t>(bytes));
            return Expanded(value, c.format);
        };
        ShownFrame shown;
        for (int round = 0; round < 40; ++round) {
            // Unchanged, one pixel, a few boxes, or everything anew; the first frame shown whole.
            const int kind = round == 0 ? 3 : pick(4);
            if (kind == 1) frame[static_cast<std::size_t>(pick(c.frameH)) * pitch + pick(c.frameW * bytes)] ^= 0x5A;
            for (int box = 0; kind == 2 && box < 3; ++box) {
                const int x0 = pick(c.frameW), y0 = pick(c.frameH), x1 = x0 + pick(c.frameW - x0), y1 = y0 + pick(c.frameH - y0);
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0 * bytes; x < (x1 + 1) * bytes; ++x) frame[static_cast<std::size_t>(y) * pitch + x] = static_cast<std::uint8_t>(rng());
            }
            if (kind == 3)
                for (auto& b : frame) b = static_cast<std::uint8_t>(rng());
            const std::vector<std::uint32_t> before = picture;
            const auto rects = shown.Show(frame.data(), c.frameW, c.frameH, pitch, c.format, picture.data(), c.w, c.h,
                                          picturePitch, v, round == 0);
            if (kind == 0) {
                EXPECT_TRUE(rects.empty()) << "round " << round;
            }
            int wrong = 0, unshown = 0;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * (picturePitch / 4) + x;
                    wrong += picture[at] != expected(x, y);
                    bool inside = false;
                    for (const ShownRect& r : rects) inside |= x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
                    unshown += picture[at] != before[at] && !inside;
                }
            ASSERT_EQ(wrong, 0) << "round " << round << " kind " << kind;
            ASSERT_EQ(unshown, 0) << "round " << round << " kind " << kind;
        }
    }
}

// A change anywhere in a long row (the 64-byte blocks skipped from either
// end, then the exact bytes) is shown as exactly its own pixel.
TEST(ShownFrame, AOnePixelChangeAnywhereInARowIsShownAsThatPixel) {
    for (const PixelFormat format : {PixelFormat::Rgb565, PixelFormat::Xrgb8888}) {
        const int bytes = format == PixelFormat::Xrgb8888 ? 4 : 2;
        const int w = 333, h = 3, pitch = w * bytes;
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(pitch) * h, 0x11);
        std::vector<std::uint32_t> picture(static_cast<std::size_t>(w) * h);
        ShownFrame shown;
        shown.Show(frame.data(), w, h, pitch, format, picture.data(), w, h, w * 4, {0, 0, w, h}, true);
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < bytes; b += bytes - 1) {  // the pixel's first byte, then its last
                frame[static_cast<std::size_t>(pitch) + x * bytes + b] ^= 0x40;
                const auto rects = shown.Show(frame.data(), w, h, pitch, format, picture.data(), w, h, w * 4, {0, 0, w, h}, false);
                ASSERT_EQ(rects.size(), 1u) << x;
                EXPECT_TRUE(SameRect(rects[0], {x, 1, 1, 1})) << x << " " << b << ": " << rects[0].x << " " << rects[0].w;
                std::uint32_t value = 0;
                std::memcpy(&value, &frame[static_cast<std::size_t>(pitch) + x * bytes], static_cast<std::size_t>(bytes));
                EXPECT_EQ(picture[static_cast<std::size_t>(w) + x], Expanded(value, format)) << x;
                frame[static_cast<std::size_t>(pitch) + x * bytes + b] ^= 0x40;
                shown.Show(frame.data(), w, h, pitch, format, picture.data(), w, h, w * 4, {0, 0, w, h}, false);
            }
    }
}

}  // namespace
