// The video system's start-up and release: the engine ini, full screen and
// windowed modes on both 16-bit displays, the view rectangle.

#include <gtest/gtest.h>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "debug_log.h"
#include "game_folder.h"
#include "platform/backend.h"
#include "platform/gdi.h"
#include "platform/profile.h"
#include "video_session.h"

namespace {

// The temporary game folder holds no engine ini here, and the log is emptied first so that the
// SETUP.EXE message can only come from this Init.
TEST(Video, WithoutTheEngineIniInitFailsBeforeAnyWindow) {
    TempGameFolder folder;
    FreshDebugLog();
    EXPECT_EQ(Video.Init(640, 480, 16, 1, 0), 0);
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(DDrawObject, nullptr);
    EXPECT_NE(ReadDebugLog().find("debe ejecutar SETUP.EXE"), std::string::npos);
}

// The first ini has nothing but an unreadable VIDEO entry: the read still succeeds, giving an
// all-zero driver GUID and no device GUID.
TEST(Video, MalformedGuidsSelectThePrimaryDriverAndTheDeviceChain) {
    TempGameFolder folder;
    WritePrivateProfileStringA("GUIDS", "VIDEO", "{zz}", "Quillon.ini");
    ASSERT_EQ(ReadVideoGuids(), 1);
    ASSERT_NE(DDrawGuid, nullptr);
    EXPECT_TRUE(*DDrawGuid == GUID{});
    EXPECT_EQ(D3DDeviceGuid, nullptr);
    // The second read follows without a FreeVideoGuids between them, so it has to replace the null
    // device GUID left by the first.
    WriteEngineIni(GUID{}, IID_IDirect3DRGBDevice);
    ASSERT_EQ(ReadVideoGuids(), 1);
    ASSERT_NE(D3DDeviceGuid, nullptr);
    EXPECT_TRUE(*D3DDeviceGuid == IID_IDirect3DRGBDevice);
    FreeVideoGuids();
}

// The parameters are windowed and display555, in that order.
class VideoModes : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(VideoModes, InitSetsDepthBuffersAndView) {
    const auto [windowed, display555] = GetParam();
    VideoSession session(windowed, display555);
    ASSERT_TRUE(session.started());
    EXPECT_EQ(Video.initialised, 1);
    // A 5:5:5 display reports 15, the number of colour bits it uses, although its pixels also take
    // 16 bits.
    EXPECT_EQ(Video.bitDepth, display555 ? 15 : 16);
    EXPECT_EQ(Video.fullScreen, windowed ? 0 : 1);
    EXPECT_EQ(Video.renderWidth, 640);
    EXPECT_EQ(Video.renderHeight, 480);
    EXPECT_EQ(Video.backBlock.width, 640);
    ASSERT_NE(Video.backSurface, nullptr);
    ASSERT_NE(Video.frontSurface, nullptr);
    // The view's right and bottom are the last pixel, not the size: 640 x 480 gives 639 and 479.
    EXPECT_EQ(ViewRight, 639.0f);
    EXPECT_EQ(ViewBottom, 479.0f);
    // GetClipper adds a reference when it succeeds, hence the Release. The comparison works both
    // ways: a window must have a clipper and full screen must not.
    IDirectDrawClipper* clipper = nullptr;
    const HRESULT hasClipper = Video.frontSurface->GetClipper(&clipper);
    if (clipper) clipper->Release();
    EXPECT_EQ(hasClipper == DD_OK, windowed);
    if (windowed) {
        // The back buffer is an off-screen surface of the client size, the
        // present rectangle the client area in screen coordinates.
        RECT client{};
        GetClientRect(MainWindow, &client);
        POINT origin{0, 0};
        ClientToScreen(MainWindow, &origin);
        EXPECT_EQ(Video.presentRect.left, origin.x);
        EXPECT_EQ(Video.presentRect.right - Video.presentRect.left, 640);
        SetWindowPos(MainWindow, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The message carries position 0, 0 while the window stands at 50, 60, so the rectangle
        // matches only if it is taken from the window itself.
        SendMessageA(MainWindow, WM_MOVE, 0, 0);
        // ClientToScreen converts the point in place, so it has to start from 0, 0 again.
        ClientToScreen(MainWindow, &(origin = POINT{0, 0}));
        EXPECT_EQ(Video.presentRect.left, origin.x);
        EXPECT_EQ(Video.presentRect.top, origin.y);
    }
}

// Both flags in both states make four runs; (true, false) is named Windowed565.
INSTANTIATE_TEST_SUITE_P(Modes, VideoModes,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), [](const auto& p) {
                             return std::string(std::get<0>(p.param) ? "Windowed" : "FullScreen") +
                                    (std::get<1>(p.param) ? "555" : "565");
                         });

TEST(Video, ReleaseTwiceReleasesOnce) {
    VideoSession session;
    ASSERT_TRUE(session.started());
    FreshDebugLog();
    Video.ReleaseVideo();
    Video.ReleaseVideo();
    const std::string log = ReadDebugLog();
    // The first and last positions differ as soon as the line is logged a second time.
    EXPECT_EQ(log.find("\nReleasing video system"), log.rfind("\nReleasing video system"));
    EXPECT_EQ(DDrawObject, nullptr);
    EXPECT_EQ(BackBlock, nullptr);
}

TEST(Video, ViewRectKeepsFractionsInFloatsOnly) {
    // The view globals outlive the test, so they are kept here and put back at the end.
    const float before[] = {ViewLeft, ViewTop, ViewRight, ViewBottom, ViewNear, ViewFar};
    Video.SetViewport(0, 0, 639.9f, 479.9f, 2.5f, 100.0f);
    EXPECT_EQ(Video.viewRight, 639);
    EXPECT_EQ(Video.viewBottom, 479);
    EXPECT_EQ(Video.viewNear, 2);
    EXPECT_FLOAT_EQ(ViewRight, 639.9f);
    // SetViewRect overwrites the edges in between. Getting 479.9 back shows that the floats are
    // saved, since the integer copy holds only 479.
    Video.SaveViewport();
    Video.SetViewRect(1, 2, 3, 4);
    Video.RestoreViewport();
    EXPECT_FLOAT_EQ(ViewBottom, 479.9f);
    EXPECT_FLOAT_EQ(ViewNear, 2.5f);
    Video.SetViewport(before[0], before[1], before[2], before[3], before[4], before[5]);  // for the tests after
}

TEST(Video, PrintfWritesYellowTextOnTheBackBuffer) {
    VideoSession session;
    ASSERT_TRUE(session.started());
    // Without antialiasing each glyph pixel has the full text colour, which the exact comparison
    // below needs.
    AppFont = CreateFontA(18, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          NONANTIALIASED_QUALITY, VARIABLE_PITCH, "Comic Sans MS");
    SFCClear(Video.backSurface, 0);
    Video.Printf(20, 30, "FPS %d", 60);
    DDSURFACEDESC2 d{};
    auto* base = static_cast<BYTE*>(SFCLock(Video.backSurface, &d));
    int yellow = 0, elsewhere = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // The pitch is in bytes, so the row is found on the byte pointer before the cast to
            // 16-bit pixels.
            const WORD p = reinterpret_cast<const WORD*>(base + y * d.lPitch)[x];
            const bool inText = x >= 20 && x < 120 && y >= 30 && y < 54;
            // In 5:6:5, 0xFFE0 is full red and full green without blue. Such pixels are counted
            // inside and outside a 100 x 24 box that starts at the text position.
            if (p == 0xFFE0) (inText ? yellow : elsewhere)++;
        }
    SFCUnlock(Video.backSurface);
    EXPECT_GT(yellow, 20);
    EXPECT_EQ(elsewhere, 0);
    DeleteObject(AppFont);
    AppFont = nullptr;
}

TEST(Video, DriverSelectionByName) {
    // Case does not matter, and a description with the name in brackets is accepted too; an empty
    // name finds nothing.
    const struct { const char* name; int found; } cases[] = {
        {"display", 1}, {"DISPLAY", 1}, {"Primary Display Driver (display)", 1}, {"nothing", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SelectDriverByName(c.name), c.found) << c.name;
        if (c.found) {
            EXPECT_TRUE(DDrawGuid && *DDrawGuid == GUID{}) << c.name;
        }
        // Each case starts without the selection of the one before.
        FreeVideoGuids();
    }
}

}  // namespace
