// RLA depth images: the depth mapping, channel layouts, row order, hostile
// files, and the depth BLOCK hiding 3D drawing where the image is nearer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Orvane/MultiPackFile.h"
#include "Orvane/Rla.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "debug_log.h"
#include "game_folder.h"
#include "rla_writer.h"
#include "video_session.h"

namespace {

RlaImage Image(int w, int h, const std::string& program = "renderer (Z)") {
    RlaImage im;
    im.width = w;
    im.height = h;
    im.program = program;
    for (int i = 0; i < w * h; ++i) im.depth.push_back(10.0f + static_cast<float>(i) * 100.0f);
    return im;
}

bool Decode(const std::vector<std::uint8_t>& file, std::vector<std::uint16_t>* out, int* w = nullptr, int* h = nullptr) {
    int ww = 0, hh = 0;
    const int ok = DecodeRLADepth(file.data(), file.size(), 2.0f, 10000.0f, out, &ww, &hh);
    if (w) *w = ww;
    if (h) *h = hh;
    return ok == 1;
}

TEST(Rla, DepthValuesNearFarAndBeyond) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct { float z; int value; } cases[] = {
        {10000.0f, 65535}, {20000.0f, 65535}, {inf, 65535}, {9998.0f, 65535}, {10.0f, 52439},
        {2.0f, 0}, {1.0f, 0}, {0.0f, 0}, {-5.0f, 0}, {nan, 65535},
    };
    for (const auto& c : cases) EXPECT_EQ(RLADepthValue(c.z, 2.0f, 10000.0f), c.value) << c.z;
    // A near plane that is not small beside the far one: far and beyond are still the farthest depth.
    const struct { float z; int value; } close[] = {{1000.0f, 65535}, {5000.0f, 65535}, {500.0f, 65470}, {1.0f, 0}};
    for (const auto& c : close) EXPECT_EQ(RLADepthValue(c.z, 1.0f, 1000.0f), c.value) << c.z;
}

TEST(Rla, ChannelLayoutsDecodeToTheSameDepth) {
    const struct { const char* program; bool matte; int bits; } cases[] = {
        {"renderer (Z)", false, 8},
        {"renderer (ZOC)", false, 8},     // object planes come before the coverage plane
        {"renderer (EZNUB)", true, 8},    // U and B are not read
        {"renderer (ZOC)", true, 16},     // 16-bit colour consumes both halves of its block
    };
    const RlaImage reference = Image(5, 3);
    std::vector<std::uint16_t> expect;
    for (float d : reference.depth) expect.push_back(RLADepthValue(d, 2.0f, 10000.0f));
    for (const auto& c : cases) {
        RlaImage im = Image(5, 3, c.program);
        im.matte = c.matte;
        im.channelBits = c.bits;
        std::vector<std::uint16_t> out;
        int w = 0, h = 0;
        ASSERT_TRUE(Decode(WriteRla(im), &out, &w, &h)) << c.program;
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
        EXPECT_EQ(out, expect) << c.program << " bits " << c.bits;
    }
}

TEST(Rla, FirstRowIsTheFilesTopLine) {
    RlaImage im = Image(2, 3);
    im.depth = {10, 10, 20, 20, 30, 30};  // rows top to bottom
    std::vector<std::uint16_t> out;
    ASSERT_TRUE(Decode(WriteRla(im), &out));
    EXPECT_EQ(out[0], RLADepthValue(10, 2, 10000));
    EXPECT_EQ(out[4], RLADepthValue(30, 2, 10000));
}

TEST(Rla, HostileFilesAreRefused) {
    TempGameFolder folder;
    const std::vector<std::uint8_t> good = WriteRla(Image(4, 4));
    const std::uint32_t line0 = RlaScanLineOffset(good, 0);
    const int maxBlock = ((4 * 280) / 256) * 6;
    auto with = [&](auto change) {
        std::vector<std::uint8_t> f = good;
        change(f);
        return f;
    };
    const struct { const char* what; std::vector<std::uint8_t> file; const char* log; } cases[] = {
        {"no parenthesis", WriteRla(Image(4, 4, "renderer Z")), "NO LLEVA CANAL ZBUFFER"},
        {"no Z", WriteRla(Image(4, 4, "renderer (EOC)")), "NO LLEVA CANAL ZBUFFER"},
        {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 700), "truncated"},
        {"file cut in a line", std::vector<std::uint8_t>(good.begin(), good.end() - 3), "damaged"},
        {"huge size", with([](auto& f) { f[10] = 0x7F, f[11] = 0xFF; }), "refused"},
        {"negative size", with([](auto& f) { f[8] = 0x10; }), "refused"},
        {"offset past the end", with([](auto& f) { f[740] = 0x7F; }), "damaged"},
        {"block as large as allowed", with([&](auto& f) {
             // The first Z block of the bottom line: after three colour blocks.
             std::size_t at = line0;
             for (int c = 0; c < 3; ++c) at += 2 + ((f[at] << 8) | f[at + 1]);
             f[at] = static_cast<std::uint8_t>(maxBlock >> 8), f[at + 1] = static_cast<std::uint8_t>(maxBlock);
         }), "damaged"},
        {"run past its block", with([&](auto& f) {
             std::size_t at = line0;
             for (int c = 0; c < 3; ++c) at += 2 + ((f[at] << 8) | f[at + 1]);
             f[at + 2] = 0x80;  // a literal run of 128 in a block of a few bytes
         }), "damaged"},
    };
    for (const auto& c : cases) {
        FreshDebugLog();
        std::vector<std::uint16_t> out;
        EXPECT_FALSE(Decode(c.file, &out)) << c.what;
        EXPECT_NE(ReadDebugLog().find(c.log), std::string::npos) << c.what;
    }
}

TEST(Rla, TruncatedFilesNeverReadOutsideTheirBytes) {
    TempGameFolder folder;  // failures log
    const std::vector<std::uint8_t> good = WriteRla(Image(6, 5, "renderer (ZEONC)"));
    for (std::size_t n = 0; n < good.size(); n += 7) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        std::vector<std::uint16_t> out;
        EXPECT_FALSE(Decode(cut, &out)) << n;
    }
}

// The video system and the 3D device, with loose files opened through the pack set.
class RlaScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.started());
        PackSet.Add("LOOSE");  // no such archive: the set still opens loose files
        ASSERT_EQ(Video3D.Init(), 1);
    }
    void TearDown() override {
        ReleaseVideo3D();
        PackSet.Clear();
    }
    VideoSession session_;
};

// A depth image blitted into the Z-buffer hides a textured, keyed, blended mesh
// where the image is nearer and lets it show where the image is farther.
TEST_F(RlaScene, DepthImageHidesTheMeshBehindIt) {
    VideoSession& session = session_;
    // Left half of the room's depth image at distance 100, right half at 5000.
    RlaImage im;
    im.width = 640;
    im.height = 480;
    im.program = "renderer (Z)";
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) im.depth.push_back(x < 320 ? 100.0f : 5000.0f);
    const std::vector<std::uint8_t> bytes = WriteRla(im);
    session.folder().Write("ROOM.RLA", std::string(bytes.begin(), bytes.end()));
    BLOCK* depth = LoadRLA("ROOM.RLA");
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->width, 640);
    ASSERT_EQ(Video3D.zBuffer->BltFast(0, 0, depth->surface, nullptr, DDBLTFAST_WAIT), DD_OK);

    // A 2 x 2 texture: white texels and one keyed texel, drawn blended at distance 1000.
    int bits = 16;
    BLOCK tex;
    ASSERT_EQ(tex.New(2, 2, &bits, BF_TEXTURE), 1);
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    auto* p = static_cast<BYTE*>(tex.Lock(&d));
    ASSERT_NE(p, nullptr);
    const WORD texels[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xF81F};
    for (int y = 0; y < 2; ++y) std::memcpy(p + y * d.lPitch, texels + y * 2, 4);
    tex.Unlock();
    tex.SetColorKey(0xFF00FF);
    D3DDevice->SetTexture(0, tex.surface);
    D3DDevice->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    D3DDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    Video3D.SetAlphaBlending(3);
    D3DDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    const float z1000 = static_cast<float>(RLADepthValue(1000.0f, 2.0f, 10000.0f)) / 65535.0f;
    const DWORD colour = 0xFFFFFFFF;  // opaque white: blending leaves the texel colour
    D3DTLVERTEX quad[4] = {{200, 100, z1000, 0.001f, colour, 0xFF000000, 0, 0},
                           {440, 100, z1000, 0.001f, colour, 0xFF000000, 1, 0},
                           {200, 380, z1000, 0.001f, colour, 0xFF000000, 0, 1},
                           {440, 380, z1000, 0.001f, colour, 0xFF000000, 1, 1}};
    Video.backBlock.surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, [] {
        static DDBLTFX fx{100, 0, 0x001F, {}, {}};
        return &fx;
    }());
    ASSERT_EQ(D3DDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), DD_OK);
    DDSURFACEDESC2 bd{};
    bd.dwSize = 124;
    ASSERT_EQ(Video.backBlock.surface->Lock(nullptr, &bd, DDLOCK_WAIT, nullptr), DD_OK);
    auto at = [&](int x, int y) { return reinterpret_cast<const WORD*>(static_cast<BYTE*>(bd.lpSurface) + y * bd.lPitch)[x]; };
    const WORD hidden = at(260, 150), shown = at(360, 150), keyed = at(400, 300);
    Video.backBlock.surface->Unlock(nullptr);
    EXPECT_EQ(hidden, 0x001F);  // the room is nearer: the background stays
    EXPECT_EQ(shown, 0xFFFF);   // the room is farther: the mesh is drawn
    EXPECT_EQ(keyed, 0x001F);   // the keyed texel lets the background through
    D3DDevice->SetTexture(0, nullptr);
    Video3D.SetAlphaBlending(0);
    tex.Delete();
    depth->Delete();
    delete depth;
}

TEST_F(RlaScene, MissingFileAndMissingDepthGiveNull) {
    FreshDebugLog();
    EXPECT_EQ(LoadRLA("NONE.RLA"), nullptr);
    const std::vector<std::uint8_t> bytes = WriteRla(Image(4, 4, "renderer (OC)"));
    session_.folder().Write("FLAT.RLA", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(LoadRLA("FLAT.RLA"), nullptr);
    const std::string log = ReadDebugLog();
    EXPECT_NE(log.find("\n\nError file open NONE.RLA"), std::string::npos);
    EXPECT_NE(log.find("\n\nERROR: ARCHIVO RLA NO LLEVA CANAL ZBUFFER!!!!!!!!!!\n"), std::string::npos);
}

}  // namespace
