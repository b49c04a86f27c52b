// Materials and the material library: the slot ring, name lookups, texture
// files of each kind, sharing by name, reduction, failures, textures off/on;
// the texture decoders' handling of hostile headers.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "Orvane/Material.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/String.h"
#include "Orvane/TextureFile.h"
#include "Orvane/Video3D.h"
#include "debug_log.h"
#include "game_folder.h"
#include "texture_writer.h"
#include "video_session.h"

namespace {

// Makes a material that has a name but no texture, enough for slot and lookup tests. StrDup gives
// it its own copy of the name instead of a pointer to the literal.
SmartPtr<MATERIAL> Named(const char* name) {
    SmartPtr<MATERIAL> m(MemNew<MATERIAL>("test", __LINE__));
    m->name = StrDup(name);
    return m;
}

TEST(MatLib, NewLibraryHoldsTheDefaultMaterial) {
    TempGameFolder folder;
    MATLIB lib;
    EXPECT_EQ(lib.count, 1);
    ASSERT_NE(lib.slots[0].Get(), nullptr);
    EXPECT_EQ(lib.slots[0]->library, &lib);
    EXPECT_EQ(lib.Find(nullptr), 0);
    // The two lookups differ for a null name: Find gives slot 0, the default material, but
    // FindHandle gives the shared empty handle.
    EXPECT_EQ(lib.FindHandle(nullptr), &EmptyMaterialHandle);
}

TEST(MatLib, FindComparesWholeNamesIgnoringCase) {
    TempGameFolder folder;
    MATLIB lib;
    ASSERT_EQ(lib.Insert(Named("MADERA")), 1);
    // The last two names are one letter longer and one shorter than the stored one, so a
    // comparison that stops at a common prefix would fail here.
    const struct { const char* name; int slot; } cases[] = {{"Madera", 1}, {"madera", 1}, {"MADERAS", -1}, {"MADER", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(lib.Find(c.name), c.slot) << c.name;
        // A hit returns the address of the slot itself, not of a copy; a miss returns the empty
        // handle, never null.
        EXPECT_EQ(lib.FindHandle(c.name), c.slot < 0 ? &EmptyMaterialHandle : &lib.slots[c.slot]) << c.name;
    }
    EXPECT_EQ(lib.IndexOf(lib.slots[1].Get()), 1);
}

TEST(MatLib, RingContinuesAfterTheLastInsertion) {
    TempGameFolder folder;
    FreshDebugLog();
    MATLIB lib;
    // Slot 0 already holds the default material, so insertions start at 1. Insert accepts repeated
    // names.
    for (int i = 1; i < 10; ++i) ASSERT_EQ(lib.Insert(Named("M")), i);
    lib.Remove(3);
    EXPECT_EQ(lib.count, 9);
    // The search resumes behind the last slot filled, 9, so the hole at 3 waits until the ring
    // comes round.
    EXPECT_EQ(lib.Insert(Named("N")), 10);  // not 3
    for (int i = 11; i < 256; ++i) ASSERT_EQ(lib.Insert(Named("M")), i);
    // Slot 255 was filled last; the search wraps to 0, finds 0 to 2 taken and stops at 3. That
    // fills all 256 slots, so the next insertion returns -1 and logs the error.
    EXPECT_EQ(lib.Insert(Named("X")), 3);  // found after the ring passes the end
    EXPECT_EQ(lib.Insert(Named("Y")), -1);
    EXPECT_NE(ReadDebugLog().find("FATAL ERROR: MATERIAL NO INSERTADO PQ NO CABE ******************************" +
                                  std::string(102, '*')),
              std::string::npos);
    lib.Remove(7);
    // Slot 7 is the only free one, so the ring has to find it wherever the search starts.
    EXPECT_EQ(lib.Insert(Named("Z")), 7);
    lib.Remove(-1);  // nothing
    EXPECT_EQ(lib.count, 256);
}

class Materials : public ::testing::Test {
protected:
    void SetUp() override {
        // If this fails, the rest of SetUp and the test body are skipped, but TearDown still runs.
        ASSERT_TRUE(session_.started());
        // The tests write loose texture files. An empty pack set opens nothing, while a first
        // archive that cannot be loaded is still kept and lets loose files open, so the result is
        // not checked.
        PackSet.Add("LOOSE");
        ASSERT_EQ(Video3D.Init(), 1);
        TextureShift = 0;
    }
    void TearDown() override {
        TextureShift = 0;
        // The library is emptied before ReleaseVideo3D, so materials held only by it go while the
        // 3D side is still up. A plain material is then put back, because TexturesOffAndOnAgain
        // reads slot 0.
        DefaultMatLibPtr->Delete();
        DefaultMatLibPtr->Insert(SmartPtr<MATERIAL>(MemNew<MATERIAL>("test", __LINE__)));
        ReleaseVideo3D();
        PackSet.Clear();
    }
    // The texture's top-left 16-bit texel.
    static WORD FirstTexel(MATERIAL& m) {
        DDSURFACEDESC2 d{};
        // DirectDraw requires the caller to fill in the structure's size before the call.
        d.dwSize = 124;
        auto* p = static_cast<WORD*>(m.texture->Lock(&d));
        // The pointer is valid only while the surface is locked, so the texel is read before
        // Unlock. A failed lock gives 0, which matches none of the colours the tests expect.
        const WORD v = p ? p[0] : 0;
        m.texture->Unlock();
        return v;
    }
    VideoSession session_;
};

TEST_F(Materials, EachTextureFileKindLoads) {
    // Opaque red in ARGB order. In 5:6:5 the red byte 0xFF keeps its top five bits, 0x1F, and
    // moved up by 11 they give 0xF800.
    const std::vector<std::uint32_t> red(8 * 4, 0xFFFF0000u);
    // D.DIB is the BMP without its 14-byte file header, so its data begins with the info header.
    const struct { const char* file; std::string bytes; } cases[] = {
        {"A.TGA", WriteTga(8, 4, red, 24, false)},
        {"B.TGA", WriteTga(8, 4, red, 32, true, true)},
        {"C.BMP", WriteBmp24(8, 4, red)},
        {"D.DIB", WriteBmp24(8, 4, red).substr(14)},
        {"E.DDS", WriteDds565(8, 4, red)},
        {"F.DDS", WriteDdsDxt1(8, 4, red)},
    };
    for (const auto& c : cases) {
        session_.folder().Write(c.file, c.bytes);
        MATERIAL m;
        // With a library set, Load could take over a texture of the same name; null makes it
        // decode the file each time.
        m.library = nullptr;  // no sharing
        std::string base = c.file;
        base = base.substr(0, base.find('.'));
        ASSERT_EQ(m.Load(base.c_str(), 0), 1) << c.file;  // found through the extension list
        EXPECT_EQ(m.textureWidth, 8) << c.file;
        EXPECT_EQ(m.imageHeight, 4) << c.file;
        EXPECT_EQ(m.surface, m.texture->surface);
        EXPECT_EQ(FirstTexel(m), 0xF800) << c.file;
        // The material keeps the name it was asked for, without the extension that was found.
        EXPECT_STREQ(m.name, base.c_str());
    }
}

// Files loaded through D3DX become 5:6:5 textures, also when the file has
// alpha and the caller asks for it.
TEST_F(Materials, D3DXTexturesAre565WhateverTheFlags) {
    // Alpha is about one half, yet the texel below must still be 0xF800: the colour is not scaled
    // by alpha, which would give about 0x8000.
    const std::vector<std::uint32_t> halfRed(4 * 4, 0x80FF0000u);
    session_.folder().Write("HALF.TGA", WriteTga(4, 4, halfRed, 32, false));
    session_.folder().Write("HALF.DDS", WriteDdsMasks(4, 4, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                                                      std::vector<std::uint32_t>(16, 0x80FF0000u)));
    for (const char* file : {"HALF.TGA", "HALF.DDS"}) {
        for (const DWORD flags : {DWORD{0}, BF_ALPHA, BF_ALPHA | BF_MIPMAP}) {
            SCOPED_TRACE(std::string(file) + " flags " + std::to_string(flags));
            MATERIAL m;
            m.library = nullptr;
            ASSERT_EQ(m.Load(file, flags), 1);
            DDSURFACEDESC2 d{};
            d.dwSize = 124;
            ASSERT_EQ(m.surface->GetSurfaceDesc(&d), DD_OK);
            EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
            EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, 0xF800u);
            EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, 0x07E0u);
            // A zero mask means the format has no alpha bits at all.
            EXPECT_EQ(d.ddpfPixelFormat.dwRGBAlphaBitMask, 0u);
            EXPECT_EQ(FirstTexel(m), 0xF800);
        }
    }
}

TEST_F(Materials, SameNameSharesTheTextureAndLoadsOnce) {
    session_.folder().Write("MADERA.TGA", WriteTga(4, 4, std::vector<std::uint32_t>(16, 0xFF00FF00u), 24, false));
    SmartPtr<MATERIAL> a(MemNew<MATERIAL>("test", __LINE__));
    ASSERT_EQ(a->Load("MADERA.TGA", 0), 1);
    // Load does not put the material into the library; b can find the texture only because a is
    // inserted here.
    ASSERT_GE(DefaultMatLibPtr->Insert(a), 0);
    // Clears the lines from the first load, so a "loaded in" found later could only come from b.
    FreshDebugLog();
    SmartPtr<MATERIAL> b(MemNew<MATERIAL>("test", __LINE__));
    ASSERT_EQ(b->Load("madera.tga", 0), 1);
    EXPECT_EQ(b->texture.Get(), a->texture.Get());
    // One reference from each material.
    EXPECT_EQ(a->texture.Count(), 2u);
    EXPECT_EQ(ReadDebugLog().find("loaded in"), std::string::npos);  // not decoded again
}

TEST_F(Materials, MissingAndUndecodableFilesFail) {
    FreshDebugLog();
    MATERIAL m;
    EXPECT_EQ(m.Load("NADA", 0), 0);
    EXPECT_NE(ReadDebugLog().find("\nLoading texture NADA (not found in path, extent)"), std::string::npos);
    // The explicit length 3 keeps the leading null bytes, which would otherwise end the string.
    // With the filler the file has 23 bytes, just 5 more than a TGA header.
    session_.folder().Write("ROTO.TGA", std::string("\0\0\x02", 3) + std::string(20, '\x7f'));
    MATERIAL bad;
    bad.library = nullptr;
    EXPECT_EQ(bad.Load("ROTO.TGA", 0), 0);
    EXPECT_EQ(bad.texture.Get(), nullptr);
    EXPECT_NE(ReadDebugLog().find("\nError loading ROTO.TGA"), std::string::npos);
}

TEST_F(Materials, TextureShiftQuartersTheSizeUnlessItWouldVanish) {
    TextureShift = 2;
    // A shift of 2 turns 16 into 4, but 2 would become 0, so the small texture keeps its size.
    const struct { const char* file; int size, expect; } cases[] = {{"BIG.TGA", 16, 4}, {"TINY.TGA", 2, 2}};
    for (const auto& c : cases) {
        session_.folder().Write(c.file, WriteTga(c.size, c.size, std::vector<std::uint32_t>(c.size * c.size, 0xFF0000FFu), 24, false));
        MATERIAL m;
        m.library = nullptr;
        ASSERT_EQ(m.Load(c.file, 0), 1);
        EXPECT_EQ(m.textureWidth, c.expect) << c.file;
        EXPECT_EQ(FirstTexel(m), 0x001F);
    }
}

TEST_F(Materials, TexturesOffAndOnAgain) {
    session_.folder().Write("T.TGA", WriteTga(2, 2, std::vector<std::uint32_t>(4, 0xFFFFFFFFu), 24, false));
    SmartPtr<MATERIAL> m(MemNew<MATERIAL>("test", __LINE__));
    ASSERT_EQ(m->Load("T", 0), 1);
    DefaultMatLibPtr->Insert(m);
    // Kept to show that TexturesOn brings back this very surface and does not make a new one.
    IDirectDrawSurface7* surface = m->surface;
    ASSERT_NE(surface, nullptr);
    DefaultMatLibPtr->TexturesOff();
    EXPECT_EQ(m->surface, nullptr);
    DefaultMatLibPtr->TexturesOn();
    EXPECT_EQ(m->surface, surface);
    EXPECT_EQ(DefaultMatLibPtr->slots[0]->surface, nullptr);  // the default material has no texture
}

// Channel masks as wide as the pixel, or with gaps, are read without an
// over-wide shift or a division by zero, and no channel spills into another.
TEST(TextureFile, DdsChannelMasksOfAnyShapeGiveChannelsInRange) {
    // A channel whose mask is 0 reads as 0xFF. In the first row red is 0x80000000 out of
    // 0xFFFFFFFF, which scales to 0x7F. In the second, alpha is 0x00123456 out of the same range
    // and scales to 0. In the last, the lowest run of the red mask is bit 0 alone; it is set, so
    // red is 0xFF, and bit 9 of the pixel is ignored.
    const struct {
        const char* name;
        std::array<std::uint32_t, 4> masks;  // r, g, b, a
        std::uint32_t raw, expected;
    } cases[] = {
        {"red mask of all 32 bits", {0xFFFFFFFF, 0, 0, 0}, 0x80000000, 0xFF7FFFFF},
        {"alpha mask of all 32 bits", {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFFFFFFFF}, 0x00123456, 0x00123456},
        {"red mask with a gap reads its lowest run", {0x0000FF01, 0, 0, 0xFF000000}, 0x00000201, 0x00FFFFFF},
    };
    for (const auto& c : cases) {
        const std::string file = WriteDdsMasks(1, 1, 32, c.masks, {c.raw});
        int w = 0, h = 0;
        bool alpha = false;
        std::uint32_t* pixels =
            DecodeTextureFile(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), "DDS", &w, &h, &alpha);
        ASSERT_NE(pixels, nullptr) << c.name;
        EXPECT_EQ(pixels[0], c.expected) << c.name;
        // The decoder hands the pixel buffer to the caller, who releases it with free.
        std::free(pixels);
    }
}

}  // namespace
