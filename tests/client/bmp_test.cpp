// Images in memory: the 24-bit BMP and raw "Tolvark" loaders with their
// bounds, trimming a layer to what it covers, use counts, the holders, the
// transfer into a texture and its mip levels, and bitmap rectangles.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "bmp_writer.h"
#include "client/services/settings.h"
#include "client/toolkit/Base.h"
#include "client/toolkit/Componente.h"
#include "client/toolkit/bmp.h"
#include "platform/gdi.h"
#include "toolkit_fixture.h"
#include "tools/tff/TffWriter.h"

namespace {

// RGBA pixels of a w x h raw image whose pixel (x, y) is (x, y, x + y, alpha(x, y)).
template <class Alpha>
std::vector<std::uint8_t> Rgba(int w, int h, Alpha alpha) {
    // Rows run from the top with four bytes a pixel, and sums above 255 wrap. In a 5-wide image,
    // pixel (2, 1) starts at byte (1 * 5 + 2) * 4 = 28 and holds 2, 1, 3 and its alpha.
    std::vector<std::uint8_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.insert(p.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                               static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(alpha(x, y))});
    return p;
}

// Lowest byte first, as both file formats store their numbers: 0x100 becomes the bytes 00 01 00
// 00.
std::string Le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// MantenerCapas is a global that decides whether unused images keep their pixels. It is saved and
// put back around each test, so a test that changes it does not affect the next.
class BmpTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        kept_ = MantenerCapas;
    }
    void TearDown() override {
        MantenerCapas = kept_;
        ToolkitTest::TearDown();
    }
    BYTE kept_ = 0;
};

TEST_F(BmpTest, A24BitBmpLoadsTopRowFirstInRedGreenBlueWithItsRowPaddingSkipped) {
    // 3 x 2: each file row is 9 bytes padded to 12.
    const std::vector<std::uint32_t> rgb = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203};
    // The file's rows are stored in either order, yet both must give the same picture in memory,
    // so the checks below do not depend on topDown.
    for (const bool topDown : {false, true}) {
        Write("A.BMP", BmpFile24(3, 2, rgb, topDown));
        bmp image;
        ASSERT_TRUE(image.LoadBMP("A.BMP"));
        EXPECT_EQ(image.format, kBmpRgb24);
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        for (int i = 0; i < 6; ++i) {
            // The shift binds tighter than the mask. Pixel 1 is 0x405060, so bytes 3, 4 and 5 are
            // 0x40, 0x50 and 0x60.
            EXPECT_EQ(image.pixels[3 * i], rgb[i] >> 16 & 0xFF) << i;
            EXPECT_EQ(image.pixels[3 * i + 1], rgb[i] >> 8 & 0xFF) << i;
            EXPECT_EQ(image.pixels[3 * i + 2], rgb[i] & 0xFF) << i;
        }
    }
}

TEST_F(BmpTest, BmpFilesThatAreNotWhole24BitImagesDoNotLoadAndLeaveTheImage) {
    const std::string good = BmpFile24(4, 4, std::vector<std::uint32_t>(16, 0x808080));
    // Overwrites bytes in place, so the file keeps its length and a case fails for the changed
    // field alone. The offsets are those of the BMP header: 10 the start of the pixels, 14 the
    // header size, 18 the width, 22 the height, 26 the planes and 30 the compression.
    auto with = [&](std::size_t at, std::string bytes) {
        std::string f = good;
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    // Some values are chosen for how they read as signed numbers: 0xFFFFFFFC is a width of -4, and
    // 0x80000000 is the one height whose sign cannot be turned in 32 bits, which matters because a
    // negative height means rows from the top.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"an 8-bit BMP", BmpFile8(4, 4, std::vector<std::uint32_t>(256, 0), std::vector<std::uint8_t>(16, 1))},
        {"another signature", with(0, "BN")},
        {"compressed", with(30, Le32(1))},
        {"two planes", with(26, std::string("\2\0", 2))},
        {"cut inside the pixels", good.substr(0, good.size() - 1)},
        {"cut inside the header", good.substr(0, 30)},
        {"pixels beyond the file", with(10, Le32(0x7FFFFFF0))},
        {"pixels inside the header", with(10, Le32(20))},
        {"a header size that wraps past the pixels", with(14, Le32(0xFFFFFFFF))},
        {"a header size past the pixels", with(14, Le32(0x100))},
        {"a width of 0", with(18, Le32(0))},
        {"a negative width", with(18, Le32(0xFFFFFFFC))},
        {"a height of 0", with(22, Le32(0))},
        {"the lowest height", with(22, Le32(0x80000000))},
        {"a side too large", with(18, Le32(100000))},
        {"sides whose bytes overflow 32 bits", with(18, Le32(0x40000000)).replace(22, 4, Le32(0x40000000))},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        Write("B.BMP", c.bytes);
        bmp image;
        // The image already holds a 2 x 2 picture with a marker byte, so a load that freed,
        // resized or partly overwrote it before failing would show.
        ASSERT_TRUE(image.Allocate(2, 2, kBmpRgb24));
        image.pixels[0] = 77;
        EXPECT_FALSE(image.LoadBMP("B.BMP")) << c.what;
        EXPECT_EQ(image.width, 2) << c.what;
        EXPECT_EQ(image.pixels[0], 77) << c.what;
    }
    bmp image;
    EXPECT_FALSE(image.LoadBMP("MISSING.BMP"));
    EXPECT_FALSE(image.LoadBMP(nullptr));
}

TEST_F(BmpTest, RawImagesLoadAsFourBytesOrAsIndexAndAlpha) {
    // The alpha differs from the colour bytes and stays within a byte: its highest value is 40 * 4
    // + 2 = 162.
    const auto rgba = Rgba(5, 3, [](int x, int y) { return 40 * x + y; });
    Write("L.RGBA", tff::RawImage(5, 3, rgba));
    bmp wide, narrow;
    ASSERT_TRUE(wide.LoadRaw32("L.RGBA"));
    EXPECT_EQ(wide.format, kBmpRgba32);
    ASSERT_EQ(wide.width * wide.height, 15);
    EXPECT_EQ(std::vector<std::uint8_t>(wide.pixels, wide.pixels + 60), rgba);
    ASSERT_TRUE(narrow.LoadRaw16("L.RGBA"));
    EXPECT_EQ(narrow.format, kBmpIndexAlpha);
    for (int i = 0; i < 15; ++i) {
        // The narrow form keeps the first and fourth byte of each pixel. Pixel 6 is (1, 1), so
        // bytes 12 and 13 hold 1 and the alpha 41.
        EXPECT_EQ(narrow.pixels[2 * i], rgba[4 * i]);
        EXPECT_EQ(narrow.pixels[2 * i + 1], rgba[4 * i + 3]);
    }
    // A layer of the same size is loaded again into the same buffer.
    const std::uint8_t* buffer = wide.pixels;
    Write("M.RGBA", tff::RawImage(5, 3, Rgba(5, 3, [](int, int) { return 9; })));
    ASSERT_TRUE(wide.LoadRaw32("M.RGBA"));
    // Compares the addresses, not the contents: a load of equal size must not move the pixels.
    EXPECT_EQ(wide.pixels, buffer);
    EXPECT_EQ(wide.pixels[3], 9);
}

TEST_F(BmpTest, RawFilesWithAnotherMagicShortReadsOrHugeSizesFailBeforeAnythingIsAllocated) {
    const std::string good = tff::RawImage(4, 4, Rgba(4, 4, [](int, int) { return 200; }));
    // The header is 16 bytes: the magic with its NUL in 0 to 7, the width at 8, the height at 12,
    // then the pixels. Sides of 0x10000 each pass as single numbers, but their product is 2^32,
    // which becomes 0 in 32 bits, so the size has to be judged in a wider type.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"another magic", "Tolvarc" + good.substr(7)},
        {"no NUL after the magic", "Tolvark!" + good.substr(8)},
        {"a short header", good.substr(0, 12)},
        {"one pixel byte short", good.substr(0, good.size() - 1)},
        {"a width of 0", good.substr(0, 8) + Le32(0) + good.substr(12)},
        {"width x height x 4 past 32 bits", good.substr(0, 8) + Le32(0x10000) + Le32(0x10000) + good.substr(16)},
        {"width x height x 4 wrapping to 64", good.substr(0, 8) + Le32(0x40000001) + Le32(4) + good.substr(16)},
        {"a side above the limit", good.substr(0, 8) + Le32(kBmpMaxSide + 1) + Le32(1) + good.substr(16)},
        {"empty", ""},
    };
    Write("GOOD.RGBA", good);
    for (const auto& c : cases) {
        Write("H.RGBA", c.bytes);
        bmp image;
        EXPECT_FALSE(image.LoadRaw32("H.RGBA")) << c.what;
        EXPECT_FALSE(image.LoadRaw16("H.RGBA")) << c.what;
        // Checked after both loaders have refused, on an image that never held anything.
        EXPECT_EQ(image.pixels, nullptr) << c.what;
        Componente layer;
        ASSERT_TRUE(layer.LoadRaw32("GOOD.RGBA"));
        // The holder must go on with the very image it had; a failed load may not leave it empty
        // or with a half-read one.
        bmp* held = layer.image;
        EXPECT_FALSE(layer.LoadRaw16("H.RGBA")) << c.what;
        EXPECT_EQ(layer.image, held) << c.what;
    }
}

TEST_F(BmpTest, TrimCutsALayerToThePixelsWhoseAlphaIsAboveTen) {
    // An alpha of 10 is still uncovered and 11 is covered. The result is the box around the
    // covered pixels, even where few lie in it: (6, 1) and (3, 4) span x 3 to 6 and y 1 to 4, so
    // the layer becomes 4 x 4 at (3, 1).
    const struct {
        const char* what;
        int (*alpha)(int x, int y);
        bool result;
        int x, y, w, h;  // after the trim (x, y: -1 when not written)
    } cases[] = {
        {"nothing covered", [](int, int) { return 10; }, false, -1, -1, 8, 6},
        {"covered edge to edge", [](int x, int y) { return x == 0 || y == 0 || x == 7 || y == 5 ? 11 : 0; }, true, -1, -1, 8, 6},
        {"only the pixel at (0, 0)", [](int x, int y) { return x == 0 && y == 0 ? 255 : 3; }, true, 0, 0, 1, 1},
        {"a block inside", [](int x, int y) { return x >= 2 && x <= 4 && y >= 1 && y <= 3 ? 50 : 0; }, true, 2, 1, 3, 3},
        {"two corners", [](int x, int y) { return (x == 6 && y == 1) || (x == 3 && y == 4) ? 11 : 0; }, true, 3, 1, 4, 4},
    };
    for (const auto& c : cases) {
        // Both formats are tried because the alpha lies in a different byte of each: the fourth of
        // four or the second of two.
        for (const bool wide : {true, false}) {
            Write("T.RGBA", tff::RawImage(8, 6, Rgba(8, 6, c.alpha)));
            Componente layer;
            ASSERT_TRUE(wide ? layer.LoadRaw32("T.RGBA") : layer.LoadRaw16("T.RGBA"));
            // The -1 marks a position that Trim did not write. It stays when nothing is covered
            // and also when the cover reaches every edge, although Trim then returns true.
            layer.x = layer.y = -1;
            EXPECT_EQ(layer.Trim(), c.result) << c.what;
            EXPECT_EQ(layer.x, c.x) << c.what;
            EXPECT_EQ(layer.y, c.y) << c.what;
            EXPECT_EQ(layer.image->width, c.w) << c.what;
            EXPECT_EQ(layer.image->height, c.h) << c.what;
            // The kept pixels are those of the rectangle (the red byte is x, the green y).
            const int bytes = wide ? 4 : 2;
            // The first byte is the column in both formats, so the first kept pixel tells where
            // the cut began on the left.
            if (c.x >= 0) {
                EXPECT_EQ(layer.image->pixels[0], c.x) << c.what;
            }
            if (wide && c.y >= 0) {
                // Reads the green byte of the last row's first pixel; the narrow format has no
                // such byte. For the block inside, that is byte (3 - 1) * 3 * 4 + 1 = 25, which
                // must be row 1 + 3 - 1 = 3.
                EXPECT_EQ(layer.image->pixels[(c.h - 1) * c.w * bytes + 1], c.y + c.h - 1) << c.what;
            }
        }
    }
    // Neither a layer without an image nor a format without alpha can be trimmed; both answer
    // false.
    Componente empty;
    EXPECT_FALSE(empty.Trim());
    bmp colour;
    ASSERT_TRUE(colour.Allocate(2, 2, kBmpRgb24));
    int x = 0, y = 0;
    EXPECT_FALSE(colour.Trim(&x, &y));
}

TEST_F(BmpTest, AnImageUsedTwiceKeepsItsPixelsUntilItsLastReleaseUnlessLayersAreKept) {
    // Run once with each setting: at 0 the last release frees the pixels and clears the width, at
    // 1 both stay although the count has reached 0.
    for (const BYTE keep : {BYTE{0}, BYTE{1}}) {
        MantenerCapas = keep;
        bmp image;
        ASSERT_TRUE(image.Allocate(4, 4, kBmpRgb24));
        EXPECT_EQ(image.uses, 1);
        // The count goes from 1 to 2 and back to 1, so this first release must not touch the
        // pixels.
        image.AddRef();
        image.Release();
        EXPECT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.uses, 1);
        image.Release();
        EXPECT_EQ(image.uses, 0);
        EXPECT_EQ(image.pixels != nullptr, keep == 1);
        EXPECT_EQ(image.width, keep ? 4 : 0);
        // One release too many leaves the count at 0 instead of taking it below.
        image.Release();
        EXPECT_EQ(image.uses, 0);
    }
}

TEST_F(BmpTest, TheHoldersLoadCreateAndReplaceTheirImages) {
    Write("F.BMP", BmpFile24(2, 2, {1, 2, 3, 4}));
    Base face;
    EXPECT_FALSE(face.Load(nullptr));
    EXPECT_FALSE(face.Load("NONE.BMP"));
    ASSERT_TRUE(face.Load("F.BMP"));
    ASSERT_NE(face.image, nullptr);
    EXPECT_STREQ(face.image->name, "F.BMP");
    // Byte 5 is the blue of pixel 1, whose colour is 0x000002.
    EXPECT_EQ(face.image->pixels[5], 2);

    Componente layer;
    // Eight bytes are 2 x 2 pixels of two bytes. Create takes over this buffer itself, not a copy,
    // so the refused calls must leave it intact for the one that succeeds.
    auto* pixels = static_cast<unsigned char*>(std::malloc(8));
    EXPECT_FALSE(layer.Create(nullptr, 2, 2, kBmpIndexAlpha));
    EXPECT_FALSE(layer.Create(pixels, 0, 2, kBmpIndexAlpha));
    EXPECT_FALSE(layer.Create(pixels, 2, 0, kBmpIndexAlpha));
    ASSERT_TRUE(layer.Create(pixels, 2, 2, kBmpIndexAlpha));
    EXPECT_EQ(layer.image->pixels, pixels);
    EXPECT_EQ(layer.image->uses, 1);
    EXPECT_FALSE(layer.LoadRaw32(nullptr));
}

TEST_F(BmpTest, OverlayCopiesEveryPixelThatIsNotPureWhite) {
    bmp base, top;
    ASSERT_TRUE(base.Allocate(3, 3, kBmpRgb24));
    ASSERT_TRUE(top.Allocate(2, 2, kBmpRgb24));
    // The second colour is one step from white in blue only, so it shows that all three channels
    // must be 255 for a pixel to be skipped.
    const std::uint8_t colours[4][3] = {{255, 255, 255}, {255, 255, 254}, {0, 0, 0}, {9, 8, 7}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) top.pixels[3 * i + k] = colours[i][k];
    EXPECT_FALSE(top.Overlay(nullptr, 0, 0));
    // At (2, 1) only the left column of top lands on the 3 x 3 base; the right one would be at x =
    // 3. The zeros expected below rest on Allocate handing out cleared pixels.
    ASSERT_TRUE(base.Overlay(&top, 2, 1));  // the right column falls outside
    EXPECT_EQ(base.pixels[(1 * 3 + 2) * 3], 0);                 // white is skipped
    EXPECT_EQ(base.pixels[(2 * 3 + 2) * 3], 0);                 // black copied
    EXPECT_EQ(base.pixels[(1 * 3 + 1) * 3], 0);                 // untouched
    // Now everything fits: the near-white pixel lands at (1, 0), where its blue is 254, and the
    // last colour at (1, 1).
    ASSERT_TRUE(base.Overlay(&top, 0, 0));
    EXPECT_EQ(base.pixels[(0 * 3 + 1) * 3 + 2], 254);
    EXPECT_EQ(base.pixels[(1 * 3 + 1) * 3], 9);
}

// The 16-bit pixels of a level of a block's mip chain.
std::vector<WORD> Level(BLOCK* block, int level, int* side) {
    IDirectDrawSurface7* s = block->surface;
    // The loop releases each surface it leaves, so the block's own surface needs a reference of
    // its own first; without it the block would lose the one it holds.
    s->AddRef();
    for (int i = 0; i < level && s; ++i) {
        DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface7* next = nullptr;
        // A chain shorter than the level asked for ends with a null surface, and the result is
        // then an empty vector.
        if (FAILED(s->GetAttachedSurface(&caps, &next))) next = nullptr;
        s->Release();
        s = next;
    }
    std::vector<WORD> out;
    if (!s) return out;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    // side is written only when the lock succeeds, so a caller that checks it should give it a
    // starting value.
    if (auto* base = static_cast<const BYTE*>(SFCLock(s, &desc))) {
        *side = static_cast<int>(desc.dwWidth);
        // The pitch is in bytes and may exceed the width, so the row is found on the byte pointer
        // and only then read as 16-bit pixels.
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x) out.push_back(reinterpret_cast<const WORD*>(base + y * desc.lPitch)[x]);
        SFCUnlock(s);
    }
    s->Release();
    return out;
}

// Textures need the 3D device's pixel formats.
class BmpTextureTest : public BmpTest {
protected:
    void SetUp() override {
        BmpTest::SetUp();
        // The GUID is allocated by the first test that finds none and then stays for the later
        // ones; only its value is set each time.
        if (!D3DDeviceGuid) D3DDeviceGuid = static_cast<GUID*>(std::calloc(1, sizeof(GUID)));
        *D3DDeviceGuid = IID_IDirect3DHALDevice;
        ASSERT_EQ(Video3D.Init(), 1);
    }
    void TearDown() override {
        // The 3D device goes first, while what the base fixture set up still exists.
        ReleaseVideo3D();
        BmpTest::TearDown();
    }
};

TEST_F(BmpTextureTest, AnImageGoesIntoATextureAndEachMipLevelAsBoxAverages) {
    // Red = x, green = y, blue = (x * y) & 255 on a 256 x 256 source.
    std::vector<std::uint8_t> rgb(256 * 256 * 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // The product wraps at 256, which makes the blue jump between neighbours, so a wrong
            // box shows more readily than in the smooth red and green.
            std::uint8_t* p = &rgb[(y * 256 + x) * 3];
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = static_cast<std::uint8_t>(x * y);
        }
    BLOCK block;
    int depth = 16;
    ASSERT_EQ(block.New(256, 256, &depth, BF_TEXTURE | BF_MIPMAP), 1);
    BltBlock24(&block, rgb.data(), 256, 256);
    // A side of 256 halves to 1 in eight steps, which makes nine levels, 0 to 8.
    for (int level = 0; level < 9; ++level) {
        int side = 0;
        const std::vector<WORD> pixels = Level(&block, level, &side);
        ASSERT_EQ(side, 256 >> level);
        const int step = 1 << level;
        for (int at = 0; at < side * side; ++at) {
            const int x = at % side, y = at / side;
            // Each level is averaged from the full source, not from the level above, so rounding
            // does not add up. At level 1, pixel (1, 0) covers x 2 to 3 and y 0 to 1: red is 10 /
            // 4 = 2, green 2 / 4 = 0 and blue (0 + 0 + 2 + 3) / 4 = 1, all cut down before the 565
            // packing.
            int r = 0, g = 0, b = 0;
            for (int by = 0; by < step; ++by)
                for (int bx = 0; bx < step; ++bx) {
                    const std::uint8_t* p = &rgb[((y * step + by) * 256 + x * step + bx) * 3];
                    r += p[0], g += p[1], b += p[2];
                }
            const int n = step * step;
            ASSERT_EQ(pixels[static_cast<std::size_t>(y * side + x)], RGBTo565(r / n, g / n, b / n))
                << "level " << level << " at " << x << "," << y;
        }
    }
    block.Delete();
}

TEST_F(BmpTextureTest, ASourceSmallerThanALevelLeavesThatLevelBlack) {
    std::vector<std::uint8_t> rgb(64 * 64 * 3, 200);
    BLOCK block;
    int depth = 16;
    ASSERT_EQ(block.New(128, 128, &depth, BF_TEXTURE | BF_MIPMAP), 1);
    // The 64 x 64 source is not stretched to the 128 x 128 top level, which stays black in its
    // first and last pixel; level 1 has exactly the source's size and takes it unchanged.
    BltBlock24(&block, rgb.data(), 64, 64);
    int side = 0;
    const std::vector<WORD> top = Level(&block, 0, &side), half = Level(&block, 1, &side);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[127 * 128 + 127], 0);
    EXPECT_EQ(half[5], RGBTo565(200, 200, 200));
    block.Delete();
}

TEST_F(BmpTest, BitmapRectanglesAreCopiedTopDownAsTheyLieInTheFile) {
    // A 4 x 3 bitmap: pixel (x, y) is 0x10 * x + y in every channel but blue.
    std::vector<std::uint32_t> rgb;
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Each pixel's value names its place: the high digit is x and the low one y, so (2, 1)
            // is 0x21.
            rgb.push_back(static_cast<std::uint32_t>((0x10 * x + y) << 16 | (0x10 * x + y) << 8 | 0xEE));
            indices.push_back(static_cast<std::uint8_t>(0x10 * x + y));
        }
    // With every palette entry black, the values expected from the 8-bit file can only be its
    // indices, not colours looked up.
    std::vector<std::uint32_t> palette(256, 0);
    Write("R24.BMP", BmpFile24(4, 3, rgb));
    Write("R8.BMP", BmpFile8(4, 3, palette, indices));
    // A rectangle that leaves the bitmap is refused whole, not clipped: x 2 with width 3 ends at 5
    // of 4 columns, and y 2 with height 2 ends at 4 of 3 rows.
    const struct {
        int x, y, w, h;
        bool copied;
    } rects[] = {
        {0, 0, 4, 3, true}, {1, 1, 2, 2, true}, {3, 2, 1, 1, true}, {-1, 0, 1, 1, false}, {0, -1, 1, 1, false},
        {0, 0, 0, 1, false}, {0, 0, 1, 0, false}, {2, 0, 3, 1, false}, {0, 2, 1, 2, false},
    };
    for (const char* file : {"R24.BMP", "R8.BMP"}) {
        HBITMAP bitmap = LoadBitmapFile(file);
        ASSERT_NE(bitmap, nullptr) << file;
        BITMAP description{};
        ASSERT_NE(GetObjectA(bitmap, sizeof description, &description), 0);
        const int bytes = description.bmBitsPixel / 8;
        for (const auto& r : rects) {
            // The copy is a buffer of its own, which the caller releases with free.
            std::uint8_t* out = CopyBitmapRect(&description, r.x, r.y, r.w, r.h);
            EXPECT_EQ(out != nullptr, r.copied) << file << " " << r.x << "," << r.y << " " << r.w << "x" << r.h;
            if (!out) continue;
            for (int i = 0; i < r.h; ++i)
                for (int c = 0; c < r.w; ++c) {
                    // The copied rows follow each other without padding. In the 2 x 2 rectangle at
                    // (1, 1), the last pixel is number 1 * 2 + 1 = 3 and must hold 0x10 * 2 + 2 =
                    // 0x22.
                    const std::uint8_t* p = out + (i * r.w + c) * bytes;
                    EXPECT_EQ(p[0], 0x10 * (r.x + c) + r.y + i);
                    if (bytes == 3) {
                        EXPECT_EQ(p[2], 0xEE);
                    }
                }
            std::free(out);
        }
        // The description refers to the bitmap's own pixels, so the bitmap may go only after the
        // last rectangle is copied.
        DeleteObject(bitmap);
    }
    EXPECT_EQ(LoadBitmapFile("NONE.BMP"), nullptr);
    EXPECT_EQ(CopyBitmapRect(nullptr, 0, 0, 1, 1), nullptr);
}

TEST_F(BmpTest, SavedImagesReadBackAndGreyPicturesShowTheCoveredIndices) {
    bmp colour;
    ASSERT_TRUE(colour.Allocate(3, 2, kBmpRgb24));
    // The values stay distinct and within a byte, up to 17 * 13 = 221. Rows of 9 bytes need
    // padding in the file, so the round trip also tests that it is written and skipped alike.
    for (int i = 0; i < 18; ++i) colour.pixels[i] = static_cast<std::uint8_t>(i * 13);
    ASSERT_TRUE(colour.SaveBMP("S.BMP"));
    bmp back;
    ASSERT_TRUE(back.LoadBMP("S.BMP"));
    EXPECT_EQ(std::vector<std::uint8_t>(back.pixels, back.pixels + 18), std::vector<std::uint8_t>(colour.pixels, colour.pixels + 18));
    bmp index;
    ASSERT_TRUE(index.Allocate(2, 1, kBmpIndexAlpha));
    // The limit differs by one from Trim's: an alpha of 10 counts as covered here, while Trim
    // needs 11.
    index.pixels[0] = 40, index.pixels[1] = 10;  // covered: grey 40
    index.pixels[2] = 90, index.pixels[3] = 9;   // not covered: white
    ASSERT_TRUE(index.SaveBMP("G.BMP"));
    // The same image is loaded again at another size, from 3 x 2 to 2 x 1. The grey picture reads
    // back as 24-bit, so byte 3 is the start of the second pixel.
    ASSERT_TRUE(back.LoadBMP("G.BMP"));
    EXPECT_EQ(back.pixels[0], 40);
    EXPECT_EQ(back.pixels[3], 255);
    bmp empty;
    EXPECT_FALSE(empty.SaveBMP("E.BMP"));
}

}  // namespace
