// Texture fills: every mip level from the full image with box filtering, black
// as the transparent colour of alpha formats with softened edges, 3:3:2 bytes
// with the default palette, and the opaque plain conversion.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "pcx_writer.h"
#include "platform/d3d.h"
#include "video_session.h"

namespace {

// Fields not set here stay zero; dwSize must be filled in because DirectDraw checks structures by
// their size.
DDPIXELFORMAT Format(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = flags;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}
const DDPIXELFORMAT k565 = Format(DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0);
const DDPIXELFORMAT k555 = Format(DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0);
const DDPIXELFORMAT k4444 = Format(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xF00, 0xF0, 0xF, 0xF000);
const DDPIXELFORMAT k1555 = Format(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x3E0, 0x1F, 0x8000);
// An 8-bit format has no channel masks: the byte is a palette index, and its 3:3:2 meaning comes
// from the palette.
const DDPIXELFORMAT k332 = Format(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0);

class VideoTexture : public ::testing::Test {
protected:
    // The surfaces are released while session_ still exists, as TearDown runs before the members
    // are destroyed. Only `surface` is released, because `copy` is the same pointer without a
    // reference of its own.
    void TearDown() override {
        for (BLOCK& b : blocks_) {
            if (b.surface) b.surface->Release();
            b.surface = nullptr;
        }
    }
    // A texture block of a format, with `levels` mip levels (1: none).
    BLOCK& Texture(int w, int h, const DDPIXELFORMAT& format, DWORD levels = 1) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | (levels > 1 ? DDSD_MIPMAPCOUNT : 0);
        d.dwWidth = static_cast<DWORD>(w);
        d.dwHeight = static_cast<DWORD>(h);
        d.dwMipMapCount = levels;
        d.ddpfPixelFormat = format;
        // With the mip-map and complex flags, one CreateSurface makes the whole chain, the smaller
        // levels attached to the top one.
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY | (levels > 1 ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0);
        BLOCK& b = blocks_.emplace_back();
        EXPECT_EQ(DDrawObject->CreateSurface(&d, &b.surface, nullptr), DD_OK);
        b.copy = b.surface;
        b.width = w;
        b.height = h;
        return b;
    }
    // The pixels of a mip level (0 = the top) as 16-bit values, or bytes for 8-bit levels.
    static std::vector<DWORD> Level(BLOCK& b, int index) {
        IDirectDrawSurface7* s = b.surface;
        // The walk releases each level as it leaves it, and GetAttachedSurface adds a reference to
        // the next. This extra reference on the top level keeps the block's own one intact.
        s->AddRef();
        for (int i = 0; i < index; ++i) {
            DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
            IDirectDrawSurface7* next = nullptr;
            s->GetAttachedSurface(&caps, &next);
            s->Release();
            s = next;
        }
        DDSURFACEDESC2 d{};
        auto* base = static_cast<BYTE*>(SFCLock(s, &d));
        std::vector<DWORD> out;
        // Rows are lPitch bytes apart, which may be more than the width of the level.
        for (DWORD y = 0; y < d.dwHeight; ++y)
            for (DWORD x = 0; x < d.dwWidth; ++x)
                out.push_back(d.ddpfPixelFormat.dwRGBBitCount == 8 ? base[y * d.lPitch + x]
                                                                   : reinterpret_cast<WORD*>(base + y * d.lPitch)[x]);
        SFCUnlock(s);
        s->Release();
        return out;
    }
    VideoSession session_;
    // A deque, because Texture hands out references to its elements and these must stay valid when
    // more blocks are added.
    std::deque<BLOCK> blocks_;
};

TEST_F(VideoTexture, EveryLevelAveragesItsBoxOfTheFullImage) {
    ASSERT_TRUE(session_.started());
    // 4 x 4: the left half red, the right half blue; the bottom-right pixel white.
    std::vector<DWORD> image(16);
    for (int i = 0; i < 16; ++i) image[i] = (i % 4) < 2 ? 0xFF0000 : 0x0000FF;
    image[15] = 0xFFFFFF;
    BLOCK& t = Texture(4, 4, k565, 3);
    FillTextureLevels(&t, image.data());
    // The bottom-right box holds three blue pixels and the white one: red and green are 255 / 4 =
    // 63, blue stays 255.
    EXPECT_EQ(Level(t, 1), (std::vector<DWORD>{0xF800, 0x001F, 0xF800, RGBTo565(63, 63, 255)}));
    // Eight red, seven blue and one white pixel: red 9 x 255 / 16 = 143, green 255 / 16 = 15, blue
    // 8 x 255 / 16 = 127, fractions dropped.
    EXPECT_EQ(Level(t, 2), (std::vector<DWORD>{RGBTo565(143, 15, 127)}));  // the whole image
    TextureFiltering = 0;
    FillTextureLevels(&t, image.data());
    EXPECT_EQ(Level(t, 2), (std::vector<DWORD>{0xF800}));  // the box's first pixel
    // TextureFiltering is global, so it is switched back on for the tests that follow.
    TextureFiltering = 1;
}

TEST_F(VideoTexture, AlphaFormatsMakeBlackTransparentAndSoftenItsEdges) {
    // Grey 0x80 packs to 8 in four bits and to 16 in five, hence 0x888 and 0x4210; with the alpha
    // bit the latter is 0xC210. The last grey has black only on its left, so it is softened in
    // 4:4:4:4 but stays opaque in 1:5:5:5.
    ASSERT_TRUE(session_.started());
    // One row: grey, black, grey, a blue too dark for 4 bits, grey.
    const std::vector<DWORD> image = {0x808080, 0x000000, 0x808080, 0x000004, 0x808080};
    const struct {
        const char* name;
        const DDPIXELFORMAT& format;
        std::vector<DWORD> expected;
    } cases[] = {
        // 4:4:4:4: black and its neighbours' alpha 7; 0x000004 packs to black as well.
        {"4:4:4:4", k4444, {0x7888, 0x0000, 0x7888, 0x0000, 0x7888}},
        // 1:5:5:5: black clear; pixels left of black are clear, the others opaque.
        {"1:5:5:5", k1555, {0x4210, 0x0000, 0x4210, 0x0000, 0xC210}},
    };
    for (const auto& c : cases) {
        BLOCK& t = Texture(5, 1, c.format);
        FillTextureLevels(&t, image.data());
        EXPECT_EQ(Level(t, 0), c.expected) << c.name;
    }
}

TEST_F(VideoTexture, PlainConversionIsOpaqueAndSofteningClearsBlack) {
    ASSERT_TRUE(session_.started());
    const std::vector<DWORD> image = {0x000000, 0xFFFFFF};
    // Conversion alone sets full alpha, even on black. Softening then clears black, and in 4:4:4:4
    // also lowers the white neighbour to alpha 7 (0xFFFF to 0x7FFF). In 1:5:5:5 the white pixel is
    // to the right of black and stays opaque; 5:5:5 has no alpha to change.
    const struct {
        const char* name;
        const DDPIXELFORMAT& format;
        std::vector<DWORD> converted, softened;
    } cases[] = {
        {"5:5:5", k555, {0x0000, 0x7FFF}, {0x0000, 0x7FFF}},
        {"1:5:5:5", k1555, {0x8000, 0xFFFF}, {0x0000, 0xFFFF}},
        {"4:4:4:4", k4444, {0xF000, 0xFFFF}, {0x0000, 0x7FFF}},
    };
    for (const auto& c : cases) {
        BLOCK& t = Texture(2, 1, c.format);
        ConvertToSurface(t.surface, image.data(), 2, 1);
        EXPECT_EQ(Level(t, 0), c.converted) << c.name;
        // Softening gets no source image: it works on the pixels already packed in the surface.
        SoftenBlockAlphaEdges(&t);
        EXPECT_EQ(Level(t, 0), c.softened) << c.name;
    }
}

TEST_F(VideoTexture, PalettisedLevelsGetTheDefaultPalette) {
    ASSERT_TRUE(session_.started());
    const std::vector<DWORD> image(4, 0xFF0000);
    BLOCK& t = Texture(2, 2, k332, 2);
    FillTextureLevels(&t, image.data());
    // Full red fills the top three bits of the byte, 0xE0.
    EXPECT_EQ(Level(t, 1), (std::vector<DWORD>{0xE0}));
    // The palette is read from the second level, since each surface of the chain needs one
    // attached. Both calls add a reference, released below.
    DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
    IDirectDrawSurface7* level1 = nullptr;
    ASSERT_EQ(t.surface->GetAttachedSurface(&caps, &level1), DD_OK);
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(level1->GetPalette(&palette), DD_OK);
    PALETTEENTRY e{};
    palette->GetEntries(0, 0xE0, 1, &e);
    EXPECT_EQ((std::vector<int>{e.peRed, e.peGreen, e.peBlue}), (std::vector<int>{255, 0, 0}));
    palette->Release();
    level1->Release();
    // 0x45 is 010 001 01 in binary: red 2 x 255 / 7 = 72, green 255 / 7 = 36, blue 255 / 3 = 85.
    const struct { int index, r, g, b; } entries[] = {{0, 0, 0, 0}, {0xFF, 255, 255, 255}, {0x45, 72, 36, 85}};
    for (const auto& c : entries) {
        const PALETTEENTRY p = DefaultPaletteEntry(c.index);
        EXPECT_EQ((std::vector<int>{p.peRed, p.peGreen, p.peBlue}), (std::vector<int>{c.r, c.g, c.b})) << c.index;
    }
}

// At namespace scope so that the lambda given to CurrentD3DDevice can return it without a capture.
IDirect3DDevice7* TheDevice = nullptr;

TEST(VideoTextureFiles, TexturesLoadThroughTheDevice) {
    VideoSession session;
    ASSERT_TRUE(session.started());
    PackSet.Add("LOOSE");
    plat::InstallSoftwareDevice();
    ASSERT_EQ(DDrawObject->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&D3DObject)), DD_OK);
    ASSERT_EQ(D3DObject->CreateDevice(IID_IDirect3DHALDevice, BackBlock->surface, &TheDevice), DD_OK);
    CurrentD3DDevice = [] { return TheDevice; };
    Video.hardware3D = 1;
    std::vector<std::uint32_t> image(16 * 8, 0xFF0000);
    // The width is even, so every second pixel falls in the same columns on each row: even columns
    // are blue, and the first pixel is too.
    for (int i = 0; i < 16 * 8; i += 2) image[static_cast<size_t>(i)] = 0x0000FF;  // red and blue columns
    session.folder().Write("TEX.PCX", WritePcx24(16, 8, image));
    // Blue packs to 0x001F in 5:6:5 and, with full alpha, to 0xF00F in 4:4:4:4. The mip chain has
    // four levels, 16 x 8, 8 x 4, 4 x 2 and 2 x 1, and a surface without a chain reports 0. A
    // shift of 2 turns 16 x 8 into 4 x 2; a shift of 4 would leave a height of 0, and the image
    // keeps its full size.
    const struct {
        const char* name;
        DWORD flags;
        int shift;
        int width, height;
        DWORD alphaMask, greenMask, levels;
        WORD firstPixel;
    } cases[] = {
        {"plain", BF_TEXTURE, 0, 16, 8, 0, 0x07E0, 0, 0x001F},
        {"alpha", BF_TEXTURE | BF_ALPHA, 0, 16, 8, 0xF000, 0x00F0, 0, 0xF00F},
        {"mip-mapped", BF_TEXTURE | BF_MIPMAP, 0, 16, 8, 0, 0x07E0, 4, 0x001F},
        // A quarter of each side: pairs of columns average to purple.
        {"low memory", BF_TEXTURE, 2, 4, 2, 0, 0x07E0, 0, RGBTo565(127, 0, 127)},
        {"too small to reduce", BF_TEXTURE, 4, 16, 8, 0, 0x07E0, 0, 0x001F},
    };
    for (const auto& c : cases) {
        // The shift is a global that affects the load, so it is set before LoadImageBlock and
        // returned to 0 after the loop.
        TextureShift = c.shift;
        BLOCK block;
        ASSERT_EQ(LoadImageBlock("TEX.PCX", &block, c.flags, 0), 1) << c.name;
        EXPECT_EQ(block.width, c.width) << c.name;
        EXPECT_EQ(block.height, c.height) << c.name;
        EXPECT_TRUE(block.state & BS_TEXTURE) << c.name;
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        ASSERT_EQ(block.surface->GetSurfaceDesc(&d), DD_OK) << c.name;
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBAlphaBitMask, c.alphaMask) << c.name;
        EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, c.greenMask) << c.name;
        EXPECT_EQ(d.dwMipMapCount, c.levels) << c.name;
        EXPECT_TRUE(d.ddsCaps.dwCaps2 & DDSCAPS2_TEXTUREMANAGE) << c.name;
        // Lock returns the address of the top-left pixel, which is in a blue column.
        EXPECT_EQ(*static_cast<WORD*>(block.Lock(&d)), c.firstPixel) << c.name;
        block.Unlock();
        block.Delete();
    }
    TextureShift = 0;
    Video.hardware3D = 0;
    // The engine's way to the device is removed before the device is released, so nothing can
    // fetch a dead pointer through it.
    CurrentD3DDevice = nullptr;
    TheDevice->Release();
    TheDevice = nullptr;
    PackSet.Clear();
}

}  // namespace
