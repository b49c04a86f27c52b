// The surface helpers: where CreateSurface7 puts a surface and in which depth,
// fills by the display depth, colour matching through GDI.

#include <gtest/gtest.h>

#include "Orvane/Video.h"
#include "platform/testing.h"
#include "video_session.h"

namespace {

// TearDown puts back the globals that the tests change, also when an ASSERT leaves a test early.
// They outlive the fixture, so a leftover value would alter where later surfaces go and how they
// are filled.
class VideoSurface : public ::testing::Test {
protected:
    void TearDown() override {
        TextureShift = 0;
        Video.hardware3D = 0;
        Video.bitDepth = 16;
    }
    VideoSession session_;
};

// Without hardware a surface lands in system memory unless video memory is asked for. TextureShift
// adds a limit on the area: with 2, 64 x 64 = 4096 pixels still go to the driver's choice, while
// 128 x 64 = 8192 go to system memory.
TEST_F(VideoSurface, CreationChoosesDepthAndMemory) {
    ASSERT_TRUE(session_.started());
    const struct {
        const char* name;
        int w, h, depthIn;
        DWORD flags;
        int hardware, shift;
        int result, depthOut;
        DWORD memory;  // LastSurfaceMemory: 1 system, 2 | 4 local video
    } cases[] = {
        {"zero width", 0, 4, 0, 0, 0, 0, 0, 0, 0},
        {"display depth", 4, 4, 0, 0, 0, 0, 1, 16, 1},
        {"explicit 24", 4, 4, 24, BF_SYSTEMMEMORY, 0, 0, 1, 24, 1},
        {"software device: system", 64, 64, 0, 0, 0, 0, 1, 16, 1},
        {"hardware: the driver picks", 64, 64, 0, 0, 1, 0, 1, 16, 6},
        {"low memory: 4096 pixels stay", 64, 64, 0, 0, 1, 2, 1, 16, 6},
        {"low memory: 8192 pixels go", 128, 64, 0, 0, 1, 2, 1, 16, 1},
        {"explicit video", 8, 8, 0, BF_VIDEOMEMORY, 0, 0, 1, 16, 6},
    };
    for (const auto& c : cases) {
        Video.hardware3D = c.hardware;
        TextureShift = c.shift;
        IDirectDrawSurface7* s = nullptr;
        int depth = c.depthIn;
        // Cleared so that a value left by the case before can't pass for this one's.
        LastSurfaceMemory = 0;
        EXPECT_EQ(CreateSurface7(&s, c.w, c.h, &depth, c.flags), c.result) << c.name;
        // The zero-width case ends here: no surface was made, so its last two columns are not
        // looked at.
        if (!s) continue;
        EXPECT_EQ(depth, c.depthOut) << c.name;
        EXPECT_EQ(LastSurfaceMemory, c.memory) << c.name;
        s->Release();
    }
}

TEST_F(VideoSurface, FillsFollowTheDisplayDepth) {
    ASSERT_TRUE(session_.started());
    IDirectDrawSurface7* s = nullptr;
    int depth = 0;
    ASSERT_EQ(CreateSurface7(&s, 2, 1, &depth, BF_SYSTEMMEMORY), 1);
    const struct {
        int displayDepth;
        WORD expected;
    } cases[] = {{16, 0xF800}, {15, 0x7C00}, {32, 0x1234}};  // 32: nothing is filled
    // The marker 0x1234 is put in the first pixel before the fill, so a fill that does nothing can
    // be seen. Only the global depth changes; the surface itself remains 16-bit.
    for (const auto& c : cases) {
        SFCClear(s, 0x000000);
        DDSURFACEDESC2 d{};
        *static_cast<WORD*>(SFCLock(s, &d)) = 0x1234;
        SFCUnlock(s);
        Video.bitDepth = c.displayDepth;
        SFCClear(s, 0xFF0000);
        // Set back at once, so that the black fill opening the next round runs at the real depth.
        Video.bitDepth = 16;
        EXPECT_EQ(*static_cast<WORD*>(SFCLock(s, &d)), c.expected) << c.displayDepth;
        SFCUnlock(s);
    }
    s->Release();
}

// Matching works on the surface's own first pixel, so the green planted there has to survive two
// matches.
TEST_F(VideoSurface, ColourMatchLeavesThePixelAsItWas) {
    ASSERT_TRUE(session_.started());
    IDirectDrawSurface7* s = nullptr;
    int depth = 0;
    ASSERT_EQ(CreateSurface7(&s, 3, 1, &depth, BF_SYSTEMMEMORY), 1);
    DDSURFACEDESC2 d{};
    *static_cast<WORD*>(SFCLock(s, &d)) = 0x07E0;
    SFCUnlock(s);
    EXPECT_EQ(DDColorMatch(s, 0xFF0000), 0xF800u);
    EXPECT_EQ(DDColorMatch(s, 0x0000FF), 0x001Fu);
    EXPECT_EQ(*static_cast<WORD*>(SFCLock(s, &d)), 0x07E0);
    SFCUnlock(s);
    plat::LoseSurfaces();
    IDirectDrawSurface7* lost = nullptr;
    ASSERT_EQ(CreateSurface7(&lost, 3, 1, &depth, BF_VIDEOMEMORY), 1);
    // Lost again after its creation, so this surface can't be locked. The two failures differ:
    // 0xFFFFFFFF for a surface that can't be locked, 0 for a null pointer, and 0 is also what
    // black packs to.
    plat::LoseSurfaces();
    EXPECT_EQ(DDColorMatch(lost, 0xFF0000), 0xFFFFFFFFu);  // cannot be locked
    EXPECT_EQ(DDColorMatch(nullptr, 0xFF0000), 0u);
    lost->Release();
    s->Release();
}

}  // namespace
