// The real SDL2 backend on an X server: a windowed frame presented by the video
// system reads back from an X screenshot pixel for pixel as the back buffer
// held it. Skipped without a display.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "platform/backend.h"
#include "video_session.h"
#include "x_display.h"

namespace {

// Dispatches the window's messages for a while.
void PumpFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A pattern where neighbouring pixels differ in every channel.
WORD PatternPixel(int x, int y) { return static_cast<WORD>((x * 2654435761u + y * 40503u) >> 7); }

TEST(VideoSdl, ScreenshotShowsTheBackBufferPixelForPixel) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v import >/dev/null"), 0) << "imagemagick's import is needed";
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    plat::UseBackend(plat::Backend::Sdl);
    ASSERT_EQ(plat::ActiveBackend(), plat::Backend::Sdl);
    {
        VideoSession session(true);
        ASSERT_TRUE(session.started());
        ASSERT_EQ(Video.renderWidth, 640);
        ASSERT_EQ(Video.renderHeight, 480);
        DDSURFACEDESC2 d{};
        auto* base = static_cast<BYTE*>(SFCLock(BackBlock->surface, &d));
        ASSERT_NE(base, nullptr);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) reinterpret_cast<WORD*>(base + y * d.lPitch)[x] = PatternPixel(x, y);
        SFCUnlock(BackBlock->surface);
        // Frames as the frame loop presents them, until the window shows the
        // back buffer (the host maps and sizes the window in its own time), for
        // at most 30 seconds.
        const std::string shot = (session.folder().game() / "shot.rgb").string();
        const std::string command = "import -window " + std::to_string(plat::NativeWindowId(MainWindow)) +
                                    " -depth 8 rgb:" + shot + " 2>/dev/null";
        auto wrongPixels = [&](bool report) {
            if (std::system(command.c_str()) != 0) return -1;
            std::ifstream in(shot, std::ios::binary);
            const std::string rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (rgb.size() != 640u * 480u * 3u) return -1;
            int wrong = 0;
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < 640; ++x) {
                    const auto* p = reinterpret_cast<const BYTE*>(rgb.data()) + (y * 640 + x) * 3;
                    // The display widens 5:6:5 to 8 bits per channel; the top bits are the pixel.
                    const WORD seen = RGBTo565(p[0], p[1], p[2]);
                    if (seen != PatternPixel(x, y) && ++wrong <= 5 && report)
                        ADD_FAILURE() << "pixel " << x << "," << y << " shows " << seen << " for " << PatternPixel(x, y);
                }
            }
            return wrong;
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int wrong = -1;
        do {
            PresentFrame();
            PumpFor(std::chrono::milliseconds(20));
            wrong = wrongPixels(false);
        } while (wrong != 0 && std::chrono::steady_clock::now() < end);
        if (wrong != 0) wrong = wrongPixels(true);
        EXPECT_EQ(wrong, 0);
    }
    plat::UseBackend(plat::Backend::Headless);
}

}  // namespace

namespace {

// Starts video full screen and leaves the program without releasing it: the
// video system's own clean-up at exit must end as cleanly as the program.
void ExitWithTheVideoRunning(bool sdl) {
    if (sdl) plat::UseBackend(plat::Backend::Sdl);
    WriteEngineIni(GUID{}, IID_IDirect3DHALDevice);
    if (!Video.Init(640, 480, 16, 1, 0)) std::_Exit(2);
    PresentFrame();
    std::exit(0);
}

TEST(VideoAtExit, AVideoLeftRunningEndsTheProgramCleanly) {
    // A forked child: a re-run one would start an X server of its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempGameFolder folder;
    EXPECT_EXIT(ExitWithTheVideoRunning(false), ::testing::ExitedWithCode(0), "") << "headless";
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    EXPECT_EXIT(ExitWithTheVideoRunning(true), ::testing::ExitedWithCode(0), "") << "SDL2";
}

}  // namespace
