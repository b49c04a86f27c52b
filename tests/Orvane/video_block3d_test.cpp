// Image blocks in 3D mode: texture blocks drawn as quads through the device,
// other blocks blitted as before, tinted quads only within the view rectangle.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "d3d_recorder.h"
#include "video_session.h"

namespace {

class Block3D : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.started());
        ASSERT_EQ(Video3D.Init(), 1);
        ASSERT_EQ(Video.hardware3D, 1);
    }
    void TearDown() override {
        BoundTexture = nullptr;
        ReleaseVideo3D();
    }
    // A 4 x 4 block of one 16-bit colour, created with the given flags.
    static void Fill(BLOCK& b, DWORD flags, WORD colour) {
        int bits = 16;
        ASSERT_EQ(b.New(4, 4, &bits, flags), 1);
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        auto* p = static_cast<BYTE*>(b.Lock(&d));
        ASSERT_NE(p, nullptr);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) std::memcpy(p + y * d.lPitch + x * 2, &colour, 2);
        b.Unlock();
        b.Restore();
    }
    static WORD Back(int x, int y) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        EXPECT_EQ(Video.backBlock.surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        WORD v;
        std::memcpy(&v, static_cast<BYTE*>(d.lpSurface) + y * d.lPitch + x * 2, 2);
        Video.backBlock.surface->Unlock(nullptr);
        return v;
    }
    VideoSession session_;
};

TEST_F(Block3D, TextureBlocksAreQuadsOtherBlocksAreBlitted) {
    SFCClear(Video.backBlock.surface, 0);
    D3DDevice->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    BLOCK texture, plain;
    Fill(texture, BF_TEXTURE, 0xF800);
    Fill(plain, 0, 0x07E0);
    texture.Draw(100, 100, nullptr, 1);  // no destination needed: it goes through the device
    EXPECT_EQ(Back(100, 100), 0xF800);
    EXPECT_EQ(Back(103, 103), 0xF800);
    EXPECT_EQ(Back(104, 104), 0);
    texture.DrawScaled(200, 200, 8, 2, nullptr, 1);
    EXPECT_EQ(Back(207, 201), 0xF800);
    EXPECT_EQ(Back(207, 202), 0);
    EXPECT_EQ(BoundTexture, texture.surface);
    plain.Draw(300, 300, &Video.backBlock, 0);
    EXPECT_EQ(Back(301, 301), 0x07E0);
    texture.Delete();
    plain.Delete();
}

TEST_F(Block3D, TintedQuadsOutsideTheViewRectangleAreSkipped) {
    RecordingDevice recorder;
    IDirect3DDevice7* device = D3DDevice;
    D3DDevice = &recorder;
    BLOCK texture;
    texture.state = BS_TEXTURE;  // drawn through the recorder: no surface needed
    texture.width = texture.height = 4;
    ViewLeft = 0, ViewTop = 0, ViewRight = 640, ViewBottom = 480;
    const struct { float x, y, w, h; bool drawn; } cases[] = {
        {-20, 10, 10, 10, false},  // wholly left of the view
        {-10, 10, 10, 10, true},   // touches its left edge
        {640, 10, 10, 10, true},   // starts on its right edge
        {100, 481, 10, 10, false},
    };
    for (const auto& c : cases) {
        recorder.Take();
        BlockDrawTinted(&texture, c.x, c.y, c.w, c.h, 0x80FFFFFF);
        bool drew = false;
        for (const std::string& call : recorder.Take()) drew |= call.rfind("DRAW ", 0) == 0;
        EXPECT_EQ(drew, c.drawn) << c.x << "," << c.y;
    }
    texture.state = 0;
    D3DDevice = device;
}

}  // namespace
