// The composed screen on the SDL2 backend under a private X server: the X
// screenshot shows the back buffer pixel for pixel, and letters typed by
// xdotool on a Spanish keyboard reach the text field as Windows-1252 bytes.
// Skipped without a display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "composition.h"
#include "platform/backend.h"
#include "toolkit_fixture.h"
#include "video_session.h"
#include "x_display.h"

namespace {

void PumpFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Pumps until done() holds or ten seconds passed.
template <typename Done>
bool PumpUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) PumpFor(std::chrono::milliseconds(20));
    return done();
}

// The pixels of the window that differ from the back buffer (the display widens 5:6:5 exactly).
int DifferingPixels(const std::string& window) {
    const std::string command = "import -window " + window + " -depth 8 rgb:-";
    std::vector<unsigned char> rgb;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        unsigned char buffer[65536];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) rgb.insert(rgb.end(), buffer, buffer + n);
        pclose(pipe);
    }
    if (rgb.size() != 640u * 480u * 3u) return -1;
    DDSURFACEDESC2 d{};
    auto* base = static_cast<BYTE*>(SFCLock(BackBlock->surface, &d));
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
            wrong += RGBTo565(p[0], p[1], p[2]) != reinterpret_cast<WORD*>(base + y * d.lPitch)[x];
        }
    SFCUnlock(BackBlock->surface);
    return wrong;
}

// Draws and presents frames until the window shows the last one pixel for
// pixel (the host maps and sizes the window in its own time; the caret blinks
// on its timer), for at most 30 seconds; the differing pixels of the last look.
int PresentUntilShown(Composition& screen, const std::string& window) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int wrong = -1;
    do {
        screen.Draw();
        PresentFrame();
        PumpFor(std::chrono::milliseconds(20));
        wrong = DifferingPixels(window);
    } while (wrong != 0 && std::chrono::steady_clock::now() < end);
    return wrong;
}

TEST(CompositionX, TheScreenReachesXAndXKeysReachTheField) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null && command -v import >/dev/null && "
                          "command -v setxkbmap >/dev/null"),
              0);
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    plat::UseBackend(plat::Backend::Sdl);
    ASSERT_EQ(plat::ActiveBackend(), plat::Backend::Sdl);
    ResetClientState();
    {
        VideoSession session(true);
        ASSERT_TRUE(session.started());
        PackSet.Add("LOOSE");
        WindowHook = HookToChain;
        WriteSampleArtTo(session.folder());
        {
            Composition screen;
            const std::string window = std::to_string(plat::NativeWindowId(MainWindow));
            EXPECT_EQ(PresentUntilShown(screen, window), 0);

            // ñ, á (the dead acute, then a) and ¿ (Shift and keycode 21, the key of ¡ and ¿:
            // xdotool finds no key by that name) typed on a Spanish keyboard.
            const std::string type = "setxkbmap es && xdotool windowfocus --sync " + window +
                                     " key --delay 80 ntilde dead_acute a shift+21";
            ASSERT_EQ(std::system(type.c_str()), 0);
            const std::string expected = std::string("Nombre: ") + "\xF1\xE1\xBF";
            EXPECT_TRUE(PumpUntil([&] { return std::string(screen.TypedText()) == expected; }))
                << "the field holds \"" << screen.TypedText() << "\"";
            EXPECT_EQ(expected, std::string("Nombre: ñá¿"));  // the same bytes as the game's own texts
            EXPECT_EQ(PresentUntilShown(screen, window), 0);
        }
        ResetClientState();
    }
    plat::UseBackend(plat::Backend::Headless);
}

}  // namespace
