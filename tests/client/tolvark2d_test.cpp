// The 2D drawing library: colour packing, fills and blits clipped at every
// edge, the clip rectangle, screenshots and the pixel shading routines.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Orvane/Video.h"
#include "client/toolkit/Tolvark2D.h"
#include "toolkit_fixture.h"

namespace {

// One colour with its expected word in both packings, 5-6-5 and 5-5-5.
struct RgbCase {
    int r, g, b;
    WORD p565, p555;
};

// Worked example: (8, 8, 8) in 565 is 1 << 11 | 2 << 5 | 1 = 0x0841, and in 555 it is 1 << 10 | 1
// << 5 | 1 = 0x0421. Green 4 survives only in 565, where green drops two bits instead of three.
// Red 0x1FF must give plain full red, with nothing spilled outside its field.
TEST(Tolvark2D, Rgb16PacksAndDropsTheLowBits) {
    const RgbCase cases[] = {
        {255, 255, 255, 0xFFFF, 0x7FFF}, {8, 8, 8, 0x0841, 0x0421},   {255, 0, 255, 0xF81F, 0x7C1F},
        {7, 3, 7, 0x0000, 0x0000},       {0x1FF, 0, 0, 0xF800, 0x7C00}, {0, 4, 0, 0x0020, 0x0000},
    };
    for (const RgbCase& c : cases) {
        PixelFormat16 = 565;
        EXPECT_EQ(Rgb16(c.r, c.g, c.b), c.p565) << c.r << "," << c.g << "," << c.b;
        PixelFormat16 = 555;
        EXPECT_EQ(Rgb16(c.r, c.g, c.b), c.p555) << c.r << "," << c.g << "," << c.b;
    }
    // The loop ends with 555 in this global, and a plain TEST has no TearDown to put it back for
    // the tests that follow.
    PixelFormat16 = 565;
}

// Gives each test a 64 x 48 target filled with 0 and a 32 x 16 source whose pixels name their own
// column. Painted() treats 0 as untouched, so whatever a test draws for it to find must have
// another colour.
class Drawing : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        target_ = NewFilledBlock(64, 48, 0, false);
        source_ = NewFilledBlock(32, 16, kSource, false);
        ASSERT_NE(target_, nullptr);
        ASSERT_NE(source_, nullptr);
        // A source whose columns differ, so that a blit shows where it was taken from.
        DDSURFACEDESC2 d{};
        auto* base = static_cast<BYTE*>(SFCLock(source_->surface, &d));
        // Column x holds 100 + x in every row, so the value seen in the target tells which source
        // column landed there. lPitch counts bytes, hence the step on a BYTE pointer before the
        // cast to WORD.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) reinterpret_cast<WORD*>(base + y * d.lPitch)[x] = static_cast<WORD>(100 + x);
        SFCUnlock(source_->surface);
    }
    void TearDown() override {
        // Both blocks are released while the video object still exists; the base TearDown destroys
        // it.
        FreeBlock(target_);
        FreeBlock(source_);
        ToolkitTest::TearDown();
    }
    // The rectangle of target pixels that are not 0 (an empty rect when none).
    RECT Painted() {
        // Starts inside out, with left and top at their maximum and right and bottom at 0, so the
        // first painted pixel sets all four sides. A single pixel at (5, 6) gives {5, 6, 6, 7}:
        // right and bottom are exclusive. If nothing was painted, left stays at 64 and the empty
        // rectangle is returned.
        RECT r{64, 48, 0, 0};
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (PixelOf(target_, x, y) != 0) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r.left < r.right ? r : RECT{0, 0, 0, 0};
    }
    // Checks the painted rectangle against the expected one; the painted one.
    RECT ExpectPainted(const RECT& expected, const char* name) {
        const RECT r = Painted();
        EXPECT_EQ(r.left, expected.left) << name;
        EXPECT_EQ(r.top, expected.top) << name;
        EXPECT_EQ(r.right, expected.right) << name;
        EXPECT_EQ(r.bottom, expected.bottom) << name;
        return r;
    }
    static constexpr WORD kSource = 0x1234;
    BLOCK* target_ = nullptr;
    BLOCK* source_ = nullptr;
};

struct FillCase {
    const char* name;
    ClipRect2DRecord clip;
    int x, y, w, h;
    RECT expected;  // {0,0,0,0}: nothing drawn
};

// Right and bottom of the clip rectangle are exclusive. In "clip right" a fill from 30 to 50 stops
// at 40, and in "wholly right" a fill that starts at 30, equal to the clip's right side, draws
// nothing. In "left edge", x = -10 with width 30 leaves columns 0 to 19: the cut part comes off
// the width and does not shift the rest.
TEST_F(Drawing, FillRectIsTrimmedToTheClipRectangleAtEveryEdge) {
    const FillCase cases[] = {
        {"inside", {0, 0, 640, 480}, 5, 6, 10, 4, {5, 6, 15, 10}},
        {"left edge", {0, 0, 640, 480}, -10, 2, 30, 3, {0, 2, 20, 5}},
        {"top edge", {0, 0, 640, 480}, 2, -5, 3, 8, {2, 0, 5, 3}},
        {"clip right", {0, 0, 40, 480}, 30, 1, 20, 2, {30, 1, 40, 3}},
        {"clip bottom", {0, 0, 640, 20}, 1, 15, 2, 20, {1, 15, 3, 20}},
        {"clip box", {10, 5, 30, 25}, 0, 0, 640, 480, {10, 5, 30, 25}},
        {"wholly left", {10, 5, 30, 25}, 0, 8, 10, 4, {0, 0, 0, 0}},
        {"wholly above", {10, 5, 30, 25}, 12, 0, 4, 5, {0, 0, 0, 0}},
        {"wholly right", {10, 5, 30, 25}, 30, 8, 5, 5, {0, 0, 0, 0}},
        {"wholly below", {10, 5, 30, 25}, 12, 25, 5, 5, {0, 0, 0, 0}},
        {"zero width", {0, 0, 640, 480}, 5, 5, 0, 5, {0, 0, 0, 0}},
        {"zero height", {0, 0, 640, 480}, 5, 5, 5, 0, {0, 0, 0, 0}},
    };
    for (const FillCase& c : cases) {
        FillSurface(target_->surface, 0);
        ClipRect2D = c.clip;
        FillRect(target_->surface, c.x, c.y, c.w, c.h, 0xFFFF);
        // ClipRect2D is a global, so each case puts it back as soon as its drawing call is done.
        ResetClipRect();
        ExpectPainted(c.expected, c.name);
    }
}

TEST_F(Drawing, SetClipRectTakesRightAndBottomFirst) {
    SetClipRect(300, 200, 100, 50);
    EXPECT_EQ(ClipRect2D.left, 100);
    EXPECT_EQ(ClipRect2D.top, 50);
    EXPECT_EQ(ClipRect2D.right, 300);
    EXPECT_EQ(ClipRect2D.bottom, 200);
    FillRect(BackBlock->surface, 0, 0, 640, 480, 0xFFFF);
    ResetClipRect();
    // The area is (300 - 100) x (200 - 50) = 200 x 150. The four pixel checks pin the edges:
    // column 100 and column 299 are inside, columns 99 and 300 are not.
    EXPECT_EQ(CountColour(BackBlock, 0, 0, 640, 480, 0xFFFF), 200 * 150);
    EXPECT_EQ(PixelOf(BackBlock, 100, 50), 0xFFFF);
    EXPECT_EQ(PixelOf(BackBlock, 299, 199), 0xFFFF);
    EXPECT_NE(PixelOf(BackBlock, 300, 199), 0xFFFF);
    EXPECT_NE(PixelOf(BackBlock, 99, 50), 0xFFFF);
}

struct BlitCase {
    const char* name;
    ClipRect2DRecord clip;
    int dx, dy;
    RECT expected;
    int firstSourceColumn;  // the source column seen at expected.left
};

// Cutting the left side has to advance the source by the same amount. At dx = -7 the target's
// column 0 shows source column 7 and 25 columns remain; with the clip's left side at 10 and dx = 0
// the first column seen is 10. The source's rows are all alike, so only the column is compared.
TEST_F(Drawing, BlitClippedMovesTheSourceWithTheCut) {
    const BlitCase cases[] = {
        {"inside", {0, 0, 64, 48}, 4, 4, {4, 4, 36, 20}, 0},
        {"right edge", {0, 0, 64, 48}, 54, 0, {54, 0, 64, 16}, 0},
        {"left edge", {0, 0, 64, 48}, -7, 10, {0, 10, 25, 26}, 7},
        {"top edge", {0, 0, 64, 48}, 0, -6, {0, 0, 32, 10}, 0},
        {"bottom edge", {0, 0, 64, 48}, 3, 40, {3, 40, 35, 48}, 0},
        {"clip box", {10, 10, 20, 20}, 0, 0, {10, 10, 20, 16}, 10},
        {"wholly outside", {0, 0, 64, 48}, 64, 0, {0, 0, 0, 0}, 0},
    };
    for (const BlitCase& c : cases) {
        FillSurface(target_->surface, 0);
        ClipRect2D = c.clip;
        BlitClipped(source_->surface, target_->surface, 0, 0, 32, 16, c.dx, c.dy, 0);
        ResetClipRect();
        const RECT r = ExpectPainted(c.expected, c.name);
        // A case that paints nothing has no first pixel to look at.
        if (r.right > r.left) {
            EXPECT_EQ(PixelOf(target_, r.left, r.top), 100 + c.firstSourceColumn) << c.name;
        }
    }
}

TEST_F(Drawing, AScreenWideClippedBlitAtX630CopiesTenColumns) {
    BLOCK* wide = NewFilledBlock(32, 4, 0x5555, false);
    FillSurface(BackBlock->surface, 0);
    // Uses the clip rectangle as the fixture's reset left it. The blit would span columns 630 to
    // 661, and only 630 to 639 lie on the 640-wide screen.
    BlitClipped(wide->surface, BackBlock->surface, 0, 0, 32, 4, 630, 0, 0);
    EXPECT_EQ(CountColour(BackBlock, 600, 0, 40, 4, 0x5555), 10 * 4);
    FreeBlock(wide);
}

TEST_F(Drawing, KeyedBlitsLeaveTheKeyColourOut) {
    SetColorKey(source_->surface, 100 + 3);  // the source's column 3
    FillSurface(target_->surface, 0);
    // The last argument switches the colour key on. Column 3 holds 103, the key colour, so the 0
    // from the fill stays visible there, while column 4 is copied. The second blit passes 0 and
    // copies the key colour like any other.
    Blit(source_->surface, target_->surface, 0, 0, 32, 16, 0, 0, 1);
    EXPECT_EQ(PixelOf(target_, 3, 0), 0);
    EXPECT_EQ(PixelOf(target_, 4, 0), 104);
    Blit(source_->surface, target_->surface, 0, 0, 32, 16, 0, 0, 0);
    EXPECT_EQ(PixelOf(target_, 3, 0), 103);
    SetColorKey(nullptr, 0);  // ignored
}

// Unlike BlitClipped, Blit does not trim: 40 + 32 = 72 exceeds the width of 64, so the call fails
// as a whole and even the columns that would fit stay unpainted.
TEST_F(Drawing, UnclippedBlitsThatDoNotFitDrawNothing) {
    FillSurface(target_->surface, 0);
    EXPECT_NE(Blit(source_->surface, target_->surface, 0, 0, 32, 16, 40, 0, 0), DD_OK);
    EXPECT_NE(Blit(source_->surface, target_->surface, 0, 0, 32, 16, -1, 0, 0), DD_OK);
    EXPECT_EQ(Painted().right, 0);
    // A missing surface draws nothing and is only logged.
    BlitClipped(nullptr, target_->surface, 0, 0, 4, 4, 0, 0, 0);
    BlitClipped(source_->surface, nullptr, 0, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(Painted().right, 0);
}

TEST_F(Drawing, DrawRectOutlinesBothCornersInclusive) {
    FillSurface(target_->surface, 0);
    DrawRect(target_->surface, 2, 3, 10, 8, 0xFFFF);
    // Columns 2 to 10 make 9 pixels for the top and as many for the bottom. Rows 3 to 8 are 6,
    // less the two already drawn, which leaves 4 for each side: 18 + 8 = 26. When both corners are
    // the same point, one pixel remains.
    EXPECT_EQ(CountColour(target_, 0, 0, 64, 48, 0xFFFF), 2 * 9 + 2 * 4);
    EXPECT_EQ(PixelOf(target_, 10, 8), 0xFFFF);
    EXPECT_EQ(PixelOf(target_, 5, 5), 0);
    FillSurface(target_->surface, 0);
    DrawRect(target_->surface, 7, 7, 7, 7, 0xFFFF);
    EXPECT_EQ(CountColour(target_, 0, 0, 64, 48, 0xFFFF), 1);
}

TEST_F(Drawing, ScreenshotIsABottomUpTwentyFourBitBmp) {
    FillSurface(FrontBlock->surface, Rgb16(255, 255, 255));
    FillRect(FrontBlock->surface, 0, 479, 1, 1, Rgb16(255, 0, 0));  // bottom-left
    SaveScreenshotBMP("vornhal1.bmp", FrontBlock);
    const std::string bmp = video_->folder().Read("vornhal1.bmp");
    // 54 header bytes plus 640 * 480 * 3 = 921600 bytes of pixels. A row of 1920 bytes is already
    // a multiple of 4, so BMP row padding adds nothing.
    ASSERT_EQ(bmp.size(), 921654u);
    // Assembles a little-endian value byte by byte. The cast to unsigned char comes first because
    // a plain char may be signed, and a byte of 0x80 or more would then spread its sign over the
    // upper bits.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
    };
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(u32(2), 921654u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(18), 640u);
    // In a BMP header a positive height means that the rows run from bottom to top.
    EXPECT_EQ(u32(22), 480u);
    EXPECT_EQ(u32(38), 4724u);
    // The first pixel is the bottom-left one, in B, G, R order; white reads back as 248, 252, 248.
    EXPECT_EQ(static_cast<unsigned char>(bmp[54]), 0);
    EXPECT_EQ(static_cast<unsigned char>(bmp[56]), 248);
    EXPECT_EQ(static_cast<unsigned char>(bmp[57]), 248);
    EXPECT_EQ(static_cast<unsigned char>(bmp[58]), 252);
    EXPECT_EQ(static_cast<unsigned char>(bmp[59]), 248);
    EXPECT_TRUE(FileExists("vornhal*.bmp"));
    EXPECT_FALSE(FileExists("vornhal*.jpg"));
    // Nothing for a null block, and no file when it cannot be created.
    SaveScreenshotBMP("vornhal2.bmp", nullptr);
    SaveScreenshotBMP("nofolder\\vornhal3.bmp", FrontBlock);
    EXPECT_FALSE(FileExists("vornhal2.bmp"));
}

TEST_F(Drawing, CaptureReadsBothPackings) {
    struct Case {
        WORD format;
        WORD pixel;
        BYTE r, g, b;
    };
    // Each channel is shifted up to eight bits with zeros below it: 31 << 3 = 248, and the six-bit
    // green of 565 gives 63 << 2 = 252. White therefore never reads back as 255.
    const Case cases[] = {{565, 0xFFFF, 248, 252, 248}, {555, 0x7FFF, 248, 248, 248}, {565, 0xF800, 248, 0, 0},
                          {555, 0x03E0, 0, 248, 0}};
    for (const Case& c : cases) {
        // The capture decodes by this global, so filling the same surface with other words is
        // enough to test 555.
        PixelFormat16 = c.format;
        FillSurface(target_->surface, c.pixel);
        BYTE* rgb = CaptureSurface24(target_->surface);
        ASSERT_NE(rgb, nullptr);
        EXPECT_EQ(rgb[0], c.r);
        EXPECT_EQ(rgb[1], c.g);
        EXPECT_EQ(rgb[2], c.b);
        // The pixel buffer belongs to the caller and is released with free, not delete[].
        std::free(rgb);
    }
    PixelFormat16 = 565;
}

// One channel scaled as the routines do: the sum of the channel halved once per bit of the level.
int ScaledChannel(int c, int level) {
    int sum = 0;
    // The highest level bit adds half of the channel, the next a quarter, and so on, each rounded
    // down on its own. For c = 31, level 16 gives 15, and level 31 gives 15 + 7 + 3 + 1 + 0 = 26,
    // so even the top level darkens a little.
    for (int bit = 4, v = c; bit >= 0; --bit) {
        v >>= 1;
        if (level & (1 << bit)) sum += v;
    }
    return sum;
}

// Splits a pixel by the current PixelFormat16, scales its channels one by one and packs them
// again. Red is taken without a mask, so a 555 pixel must come in with its top bit clear.
WORD ScaledPixel(WORD p, int level) {
    const bool f555 = PixelFormat16 == 555;
    const int gBits = f555 ? 5 : 6, rShift = f555 ? 10 : 11;
    const int r = p >> rShift, g = (p >> 5) & ((1 << gBits) - 1), b = p & 31;
    return static_cast<WORD>(ScaledChannel(r, level) << rShift | ScaledChannel(g, level) << 5 | ScaledChannel(b, level));
}

// Compares the routines with the slow per-channel model above, for all 32 levels and every pair of
// sample colours in both formats. Two different pixels lie side by side in a row, so bits leaking
// from one channel or pixel into the next would show.
TEST(Tolvark2D, ShadeAndBlendScaleEachChannelWithoutBleeding) {
    const WORD pixels[] = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x7FFF, 0x8421, 0x5A5A, 0x0841, 0xF81F};
    for (WORD format : {WORD{565}, WORD{555}}) {
        PixelFormat16 = format;
        for (int level = 0; level < 32; ++level)
            for (WORD a : pixels)
                for (WORD b : pixels) {
                    // Bit 15 is no part of a 555 colour, and ScaledPixel would count it as red.
                    const WORD pa = format == 555 ? a & 0x7FFF : a, pb = format == 555 ? b & 0x7FFF : b;
                    const WORD in[2] = {pa, pb};
                    WORD out[2] = {};
                    ShadePixels16(in, 0, out, 0, 2, 1, level);
                    // Shading in 555 ignores the lowest level bit, so level 31 acts as 30 and
                    // level 1 as 0. Blending uses the full level in both formats.
                    const int shadeLevel = format == 555 ? level & ~1 : level;
                    ASSERT_EQ(out[0], ScaledPixel(pa, shadeLevel)) << format << " level " << level << " " << pa;
                    ASSERT_EQ(out[1], ScaledPixel(pb, shadeLevel)) << format << " level " << level << " " << pb;
                    const WORD other[2] = {pb, pa};
                    BlendPixels16(in, 0, other, 0, out, 0, 2, 1, level);
                    // The bits of level and 31 - level complement each other, so each halving step
                    // is taken from exactly one of the two pixels. A five-bit channel sums to at
                    // most 15 + 7 + 3 + 1 = 26, and the plain addition cannot carry into its
                    // neighbour.
                    ASSERT_EQ(out[0], static_cast<WORD>(ScaledPixel(pa, level) + ScaledPixel(pb, 31 - level)))
                        << format << " level " << level;
                }
    }
    // Half of white is half of every channel; a level above 31 blends as 31.
    PixelFormat16 = 565;
    const WORD white[2] = {0xFFFF, 0xFFFF}, black[2] = {0, 0};
    WORD out[2];
    ShadePixels16(white, 0, out, 0, 2, 1, 16);
    // The channels 31, 63, 31 become 15, 31, 15, which packs to 0x7BEF.
    EXPECT_EQ(out[0], 0x7BEF);
    BlendPixels16(white, 0, black, 0, out, 0, 2, 1, 99);
    EXPECT_EQ(out[0], ScaledPixel(0xFFFF, 31));
}

TEST_F(Drawing, DrawLineSteppsAlongTheLongerAxisAndStaysInsideTheSurface) {
    FillSurface(target_->surface, 0);
    DrawLine(target_->surface, 0, 0, 9, 3, 0xFFFF);
    // The line spans ten columns but four rows, so it advances along x and sets one pixel per
    // column, ten in all with both ends included.
    EXPECT_EQ(CountColour(target_, 0, 0, 64, 48, 0xFFFF), 10);
    EXPECT_EQ(PixelOf(target_, 0, 0), 0xFFFF);
    EXPECT_EQ(PixelOf(target_, 9, 3), 0xFFFF);
    FillSurface(target_->surface, 0);
    DrawLine(target_->surface, -100, 20, 500, 20, 0xFFFF);  // no clipping, but nothing written outside
    // Of the 601 columns asked for, only 0 to 63 exist in row 20.
    EXPECT_EQ(CountColour(target_, 0, 0, 64, 48, 0xFFFF), 64);
}

}  // namespace
