// The engine's 3D device: start-up on the video system, the blend-mode table and
// its adaptation to the device caps, the blend cache, the viewport clip, clears.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "d3d_recorder.h"
#include "debug_log.h"
#include "game_folder.h"
#include "video_session.h"

namespace {

// Puts a recording device in place of the engine's for one test.
class Recorded : public ::testing::Test {
protected:
    // The engine draws through the global D3DDevice, so swapping that pointer is enough to record
    // its calls. The current mode is set to 0 because the blend cache compares against it, and the
    // table is saved because adaptation overwrites it.
    void SetUp() override {
        saved_ = D3DDevice;
        D3DDevice = &device_;
        CurrentBlendMode = 0;
        for (int i = 0; i < kBlendModes; ++i) savedTable_[i][0] = BlendMode[i][0], savedTable_[i][1] = BlendMode[i][1];
    }
    void TearDown() override {
        // device_ dies with the fixture, so the global pointer must be put back before that.
        D3DDevice = saved_;
        CurrentBlendMode = 0;
        BoundTexture = nullptr;
        for (int i = 0; i < kBlendModes; ++i) BlendMode[i][0] = savedTable_[i][0], BlendMode[i][1] = savedTable_[i][1];
    }
    RecordingDevice device_;
    IDirect3DDevice7* saved_ = nullptr;
    DWORD savedTable_[kBlendModes][2]{};
};

TEST(Video3DStart, InitBuildsTheDeviceOnTheBackBufferWithAZBuffer) {
    VideoSession session;
    ASSERT_TRUE(session.started());
    ASSERT_EQ(Video3D.Init(), 1);
    EXPECT_EQ(Video3D.initialised, 1u);
    ASSERT_NE(D3DDevice, nullptr);
    EXPECT_EQ(Video.hardware3D, 1);  // the ini names the hardware-class device
    ASSERT_NE(Video3D.zBuffer, nullptr);
    DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* attached = nullptr;
    ASSERT_EQ(Video.backBlock.surface->GetAttachedSurface(&caps, &attached), DD_OK);
    EXPECT_EQ(attached, Video3D.zBuffer);
    // GetAttachedSurface adds a reference to the surface it returns, which has to be given back
    // here.
    attached->Release();
    EXPECT_EQ(ViewNear, 2.0f);
    EXPECT_EQ(ViewFar, 10000.0f);
    EXPECT_EQ(Video3D.deviceViewport.dwWidth, 640u);
    const std::string log = ReadDebugLog();
    for (const char* line : {"\nSystem is using HAL: Set RenderState HIGH quality", "\nZBuffer surface created in video-memory",
                             "\nDevice 3D 3 created", "\nSetRenderTarget (BackBuffer)", "\t<< Best depth buffer >>"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    ReleaseVideo3D();
    ReleaseVideo3D();  // the second release does nothing
    EXPECT_EQ(D3DDevice, nullptr);
    EXPECT_EQ(Video3D.zBuffer, nullptr);
    const std::string after = ReadDebugLog();
    // The first and the last position agree only if the line does not occur twice, so the second
    // release has logged nothing.
    EXPECT_EQ(after.find("\nRelease video-3D system"), after.rfind("\nRelease video-3D system"));
}

TEST(Video3DStart, TheRgbDeviceRunsInLowQuality) {
    VideoSession session;
    ASSERT_TRUE(session.started());
    *D3DDeviceGuid = IID_IDirect3DRGBDevice;
    // Init builds the device from the GUID set above, so that write has to come first. The RGB
    // device is a software rasteriser, which is why hardware3D becomes 0 and the depth buffer goes
    // to system memory.
    ASSERT_EQ(Video3D.Init(), 1);
    EXPECT_EQ(Video.hardware3D, 0);
    EXPECT_NE(ReadDebugLog().find("\nZBuffer surface created in system-memory"), std::string::npos);
    ReleaseVideo3D();
}

TEST(Video3DStart, WithoutVideoInitFails) {
    TempGameFolder folder;
    VIDEO3D other;
    const int saved = Video.initialised;
    Video.initialised = 0;
    FreshDebugLog();
    EXPECT_EQ(other.Init(), 0);
    // Video is shared by the whole test program, so the flag is put back straight after the call.
    Video.initialised = saved;
    EXPECT_NE(ReadDebugLog().find("\nError: Video System has been not initialized"), std::string::npos);
    // other is a local object, so CurrentVideo3D must not go on pointing to it after the test.
    CurrentVideo3D = &Video3D;
}

using BlendTable = Recorded;

TEST_F(BlendTable, AdaptsToTheDeviceCaps) {
    TempGameFolder folder;
    constexpr DWORD ONE = D3DPBLENDCAPS_ONE, SA = D3DPBLENDCAPS_SRCALPHA, ISA = D3DPBLENDCAPS_INVSRCALPHA;
    // With full caps modes 1 to 3 keep their own factors. With only the alpha factors, modes 1 and
    // 2 fall back to the pair of mode 3. With no destination factor at all, the three become ONE
    // and ZERO, which is opaque drawing. Mode 5 is the same in each case.
    const struct {
        DWORD src, dest;
        DWORD rows[4][2];  // modes 1 to 3 after adaptation, then mode 5
    } cases[] = {
        {ONE | SA, ONE | ISA,
         {{D3DBLEND_ONE, D3DBLEND_ONE}, {D3DBLEND_SRCALPHA, D3DBLEND_ONE}, {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
          {D3DBLEND_SRCALPHA, D3DBLEND_ONE}}},
        {SA, ISA,
         {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
          {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {D3DBLEND_SRCALPHA, D3DBLEND_ONE}}},
        {ONE, 0,
         {{D3DBLEND_ONE, D3DBLEND_ZERO}, {D3DBLEND_ONE, D3DBLEND_ZERO}, {D3DBLEND_ONE, D3DBLEND_ZERO},
          {D3DBLEND_SRCALPHA, D3DBLEND_ONE}}},
    };
    for (const auto& c : cases) {
        // Adaptation edits BlendMode in place, so without this restore the second case would start
        // from the fallbacks of the first.
        TearDown();
        SetUp();
        FreshDebugLog();
        Video3D.AdaptBlendModes(c.src, c.dest);
        for (int m = 1; m <= 3; ++m) {
            EXPECT_EQ(BlendMode[m][0], c.rows[m - 1][0]) << "mode " << m << " caps " << c.src << "/" << c.dest;
            EXPECT_EQ(BlendMode[m][1], c.rows[m - 1][1]) << "mode " << m << " caps " << c.src << "/" << c.dest;
        }
        EXPECT_EQ(BlendMode[5][0], c.rows[3][0]);
        EXPECT_EQ(BlendMode[0][0], DWORD{D3DBLEND_ONE});
        EXPECT_EQ(BlendMode[4][1], DWORD{D3DBLEND_SRCCOLOR});
    }
    EXPECT_NE(ReadDebugLog().find("\n\t\t\tONE: \t\t\tYes"), std::string::npos);
}

TEST_F(BlendTable, SwitchSendsOnlyChanges) {
    // The steps depend on their order, since each is compared with the mode before it. RS 19 and
    // RS 20 carry the source and destination factors and RS 27 switches blending. The cache works
    // by whole mode, not by single state: going from 4 to 2 sends RS 27 1 again although blending
    // is already on, while repeating a mode sends nothing.
    const struct { int mode; std::vector<std::string> sent; } steps[] = {
        {3, {"RS 19 5", "RS 20 6", "RS 27 1", "TSS 0 4 3"}},
        {3, {}},
        {4, {"RS 19 1", "RS 20 3", "RS 27 1", "TSS 0 4 2"}},
        {2, {"RS 19 5", "RS 20 2", "RS 27 1", "TSS 0 4 3"}},
        {4, {"RS 19 1", "RS 20 3", "RS 27 1", "TSS 0 4 2"}},
        {0, {"TSS 0 4 3", "RS 19 2", "RS 20 1", "RS 27 0"}},
        {0, {}},
    };
    for (const auto& s : steps) {
        Video3D.SetAlphaBlending(s.mode);
        EXPECT_EQ(device_.Take(), s.sent) << "mode " << s.mode;
    }
    Video3D.SetAlphaBlending(4);
    // Drops the calls of the switch to mode 4, so the next Take shows only what AlphaBlendingOff
    // sends.
    device_.Take();
    Video3D.AlphaBlendingOff();  // blend factors stay; stage 0 alpha back to diffuse
    EXPECT_EQ(device_.Take(), (std::vector<std::string>{"TSS 0 4 3", "RS 27 0"}));
    // Blending is already off, so the second call has nothing to send.
    Video3D.AlphaBlendingOff();
    EXPECT_TRUE(device_.Take().empty());
}

TEST_F(Recorded, ViewportIsClippedToTheRenderSize) {
    VideoSession session;
    ASSERT_TRUE(session.started());
    // The render size is 640 x 480. From -10 a width of 100 leaves 90; from (600, 400) there is
    // room for 40 x 80. A rectangle that starts at 640 or ends at 0 has no pixel inside, so the
    // result is 0.
    const struct { int x, y, w, h, result; D3DVIEWPORT7 sent; } cases[] = {
        {-10, -10, 100, 100, 1, {0, 0, 90, 90, 0, 1}},
        {600, 400, 100, 100, 1, {600, 400, 40, 80, 0, 1}},
        {640, 0, 10, 10, 0, {}},
        {-20, 0, 20, 10, 0, {}},
    };
    for (const auto& c : cases) {
        // Cleared so that a refused rectangle shows as zeros: nothing may have reached the device.
        device_.viewport = {};
        EXPECT_EQ(Video3D.SetViewport(c.x, c.y, c.w, c.h), c.result) << c.x;
        EXPECT_EQ(device_.viewport.dwX, c.sent.dwX);
        EXPECT_EQ(device_.viewport.dwWidth, c.sent.dwWidth);
        EXPECT_EQ(device_.viewport.dwHeight, c.sent.dwHeight);
    }
}

TEST_F(Recorded, ClearsPassOnlyTheirThreeFlagBits) {
    Video3D.ClearZBuffer(1.0f);
    // 0xFF is cut to its low three bits, 7, which are the target, depth and stencil flags of
    // Direct3D.
    Video3D.Clear(0xFF, 0x123456, 1.0f, 0);
    Video3D.ClearRect(0, 0, 10, 10, D3DCLEAR_TARGET, 0xABCDEF, 1.0f, 0);
    EXPECT_EQ(device_.Take(), (std::vector<std::string>{"CLEAR 0 2 000000", "CLEAR 0 7 123456", "CLEAR 1 1 abcdef"}));
}

TEST(Video3DHelpers, DepthFlagConversions) {
    // With several depth flags set the smallest depth wins, so 16 and 8 together give 8. No flag
    // gives 0.
    const struct { DWORD flags; int bits; } cases[] = {
        {DDBD_1, 1}, {DDBD_8, 8}, {DDBD_16, 16}, {DDBD_24, 24}, {DDBD_32, 32}, {0, 0}, {DDBD_16 | DDBD_8, 8}};
    for (const auto& c : cases) EXPECT_EQ(DepthFlagsToBits(c.flags), c.bits) << c.flags;
    // Each of these depths survives the way to a flag and back; a depth without a flag, such as
    // 12, becomes 0.
    for (int bits : {1, 2, 4, 8, 16, 24, 32}) EXPECT_EQ(DepthFlagsToBits(BitsToDepthFlags(bits)), bits);
    EXPECT_EQ(BitsToDepthFlags(12), 0u);
}

TEST(Video3DHelpers, ViewportRecordOperations) {
    VIEWPORT v;
    // Right and bottom are derived as position plus size: 10 + 100 and 20 + 50.
    v.Set(10, 20, 100, 50);
    EXPECT_EQ(v.right, 110.0f);
    EXPECT_EQ(v.bottom, 70.0f);
    EXPECT_EQ(v.nearZ, 1.0f);
    EXPECT_EQ(v.farZ, 10000.0f);
    // Cleared here so that the 1 checked below can only come from Move.
    v.changed = 0;
    v.Move(5, 5);
    EXPECT_EQ(v.x, 15);
    EXPECT_EQ(v.left, 10.0f);  // the float rectangle stays
    EXPECT_EQ(v.changed, 1u);
    // Position and size are both scaled, and the fraction is dropped: x goes from 15 to 7.5 and is
    // stored as 7, the width becomes 50 and the height 100.
    v.Scale(0.5f, 2.0f);
    EXPECT_EQ(v.x, 7);
    EXPECT_EQ(v.width, 50);
    EXPECT_EQ(v.height, 100);
}

}  // namespace
