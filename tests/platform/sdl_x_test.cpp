// The SDL2 backend on a real X display: events an X client sends to the
// window arrive as Windows messages. Skipped without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <ctime>
#include <vector>
#include <string>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/dsound.h"
#include "platform/mci.h"
#include "platform/input.h"
#include "platform/window.h"
#include "window_fixture.h"
#include "x_display.h"

namespace {

// Pumps the window's thread until the recorded messages satisfy done, or the time is up.
template <typename Done>
void PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        PumpAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    PumpAll();
}

std::vector<Seen> g_kept;

bool SeenCount(std::initializer_list<UINT> messages, std::size_t count) {
    for (const Seen& s : TakeSeen(messages)) g_kept.push_back(s);
    return g_kept.size() >= count;
}

}  // namespace

TEST(SdlBackend, XKeyboardAndMouseEventsArriveAsWindowsMessages) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is needed";
    // A display of its own: other tests' windows and pointer moves stay out.
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    plat::UseBackend(plat::Backend::Sdl);
    ASSERT_EQ(plat::ActiveBackend(), plat::Backend::Sdl);

    HWND w = MakeTopLevel(WS_POPUP, {100, 100, 420, 340}, CS_DBLCLKS);
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOWNORMAL);
    const unsigned long xid = plat::NativeWindowId(w);
    ASSERT_NE(xid, 0u);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));  // let the window map
    const auto activations = TakeSeen({WM_ACTIVATE});
    ASSERT_FALSE(activations.empty());
    EXPECT_EQ(LOWORD(activations.back().wParam), WA_ACTIVE);
    TakeSeen();

    const std::string id = std::to_string(xid);
    const std::string keys = "xdotool windowfocus --sync " + id + " key --delay 20 a shift+b BackSpace Return ctrl+c alt+x";
    ASSERT_EQ(std::system(keys.c_str()), 0);
    struct Expect {
        UINT message;
        WPARAM wParam;
    };
    // xdotool lets go of a chord's keys in the order it pressed them, so the
    // key released after Alt is an ordinary key-up.
    const Expect expectedKeys[] = {
        {WM_KEYDOWN, 'A'},         {WM_CHAR, 'a'},           {WM_KEYUP, 'A'},
        {WM_KEYDOWN, VK_SHIFT},    {WM_KEYDOWN, 'B'},        {WM_CHAR, 'B'},
        {WM_KEYUP, VK_SHIFT},      {WM_KEYUP, 'B'},          {WM_KEYDOWN, VK_BACK},
        {WM_CHAR, 8},              {WM_KEYUP, VK_BACK},      {WM_KEYDOWN, VK_RETURN},
        {WM_CHAR, 13},             {WM_KEYUP, VK_RETURN},    {WM_KEYDOWN, VK_CONTROL},
        {WM_KEYDOWN, 'C'},         {WM_CHAR, 3},             {WM_KEYUP, VK_CONTROL},
        {WM_KEYUP, 'C'},           {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'},
        {WM_SYSCHAR, 'x'},         {WM_SYSKEYUP, VK_MENU},   {WM_KEYUP, 'X'},
    };
    const auto keyMessages = {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR};
    g_kept.clear();
    PumpUntil([&] { return SeenCount(keyMessages, std::size(expectedKeys)); });
    ASSERT_EQ(g_kept.size(), std::size(expectedKeys));
    for (std::size_t i = 0; i < g_kept.size(); ++i) {
        EXPECT_EQ(g_kept[i].hwnd, w);
        EXPECT_EQ(g_kept[i].message, expectedKeys[i].message) << "#" << i;
        EXPECT_EQ(g_kept[i].wParam, expectedKeys[i].wParam) << "#" << i;
    }
    // A Spanish keyboard: the key left of 1 types the Windows-1252 byte 0xBA.
    ASSERT_EQ(std::system(("setxkbmap es && xdotool windowfocus --sync " + id + " key masculine").c_str()), 0);
    const std::size_t before = g_kept.size();
    PumpUntil([&] { return SeenCount(keyMessages, before + 3); });
    ASSERT_EQ(g_kept.size(), before + 3);
    EXPECT_EQ(g_kept[before].message, WM_KEYDOWN);
    EXPECT_EQ(g_kept[before].wParam, VK_OEM_3);
    EXPECT_EQ(g_kept[before + 1].message, WM_CHAR);
    EXPECT_EQ(g_kept[before + 1].wParam, 0xBAu);
    // Key-downs carry the scan code; key-ups the transition bits.
    EXPECT_EQ((g_kept[0].lParam >> 16) & 0xFF, 0x1E);
    EXPECT_EQ(static_cast<DWORD>(g_kept[2].lParam) >> 30, 3u);

    const std::string mouse = "xdotool mousemove --window " + id +
                              " 50 60 sleep 0.1 click --delay 60 --repeat 2 1 sleep 0.6 click 3 click 4 click 5";
    ASSERT_EQ(std::system(mouse.c_str()), 0);
    const Expect expectedMouse[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, MK_LBUTTON}, {WM_LBUTTONUP, 0},
        {WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, 0}, {WM_MOUSEWHEEL, MAKEWPARAM(0, 120)},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120))},
    };
    const auto mouseMessages = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                WM_MOUSEWHEEL, WM_MOUSEMOVE};
    g_kept.clear();
    auto buttons = [&] {
        std::size_t n = 0;
        for (const Seen& s : g_kept) n += s.message != WM_MOUSEMOVE;
        return n;
    };
    PumpUntil([&] { SeenCount(mouseMessages, 0); return buttons() >= std::size(expectedMouse); });
    std::vector<Seen> moves, clicks;
    for (const Seen& s : g_kept) (s.message == WM_MOUSEMOVE ? moves : clicks).push_back(s);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().lParam, MAKELPARAM(50, 60));
    ASSERT_EQ(clicks.size(), std::size(expectedMouse));
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        EXPECT_EQ(clicks[i].message, expectedMouse[i].message) << "#" << i;
        EXPECT_EQ(clicks[i].wParam, expectedMouse[i].wParam) << "#" << i;
        if (clicks[i].message != WM_MOUSEWHEEL) {
            EXPECT_EQ(clicks[i].lParam, MAKELPARAM(50, 60)) << "#" << i;
        } else {
            EXPECT_EQ(clicks[i].lParam, MAKELPARAM(150, 160)) << "#" << i;  // screen coordinates
        }
    }
    DestroyWindow(w);
}

// A window just shown takes the focus; a click that reaches the program
// together with that focus change (a busy program reads both at once) is a
// click all the same, as on Windows.
TEST(SdlBackend, ClickOnAWindowJustShownCounts) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is needed";
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    plat::UseBackend(plat::Backend::Sdl);
    ASSERT_EQ(plat::ActiveBackend(), plat::Backend::Sdl);
    HWND first = MakeTopLevel(WS_POPUP, {100, 100, 300, 300});
    HWND second = MakeTopLevel(WS_POPUP, {400, 100, 600, 300});
    ASSERT_TRUE(first && second);
    ShowWindow(first, SW_SHOWNORMAL);
    PumpUntil([] { return !TakeSeen({WM_ACTIVATE}).empty(); });
    TakeSeen();
    // No pumping between the window's showing and the click: both wait in
    // the queue, as they do for a program busy painting.
    ShowWindow(second, SW_SHOWNORMAL);
    const std::string click = "xdotool mousemove --window " + std::to_string(plat::NativeWindowId(second)) +
                              " 20 30 click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    // The release is never dropped: once it is here, so must the press be.
    std::vector<UINT> buttons;
    PumpUntil([&] {
        for (const Seen& s : TakeSeen({WM_LBUTTONDOWN, WM_LBUTTONUP}))
            if (s.hwnd == second) buttons.push_back(s.message);
        return !buttons.empty() && buttons.back() == WM_LBUTTONUP;
    });
    EXPECT_EQ(buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    DestroyWindow(first);
    DestroyWindow(second);
}

// A program that polls its key tables once a frame must see a press however
// short: a key or button released in the same drain of the queue as it went
// down is released in the next drain, after everything before it.
TEST(SdlBackend, APressAndItsReleaseInOneDrainReachTheProgramInTwo) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is needed";
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    plat::UseBackend(plat::Backend::Sdl);
    HWND w = MakeTopLevel(WS_POPUP, {100, 100, 300, 300});
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOWNORMAL);
    PumpUntil([] { return !TakeSeen({WM_ACTIVATE}).empty(); });
    const std::string id = std::to_string(plat::NativeWindowId(w));
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id + " mousemove --window " + id + " 20 30").c_str()), 0);
    PumpUntil([] { return !TakeSeen({WM_MOUSEMOVE}).empty(); });
    TakeSeen();
    // The whole tap and click wait in the queue before the program looks, as
    // they do for a program busy drawing a slow frame.
    ASSERT_EQ(std::system(("xdotool key --window " + id + " Escape click 1").c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto buttonsAndKeys = {WM_KEYDOWN, WM_KEYUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
    std::vector<std::vector<UINT>> drains;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t seen = 0;
    bool escapeHeldAfterFirst = false;
    while (seen < 4 && std::chrono::steady_clock::now() < end) {
        PumpAll();
        std::vector<UINT> drain;
        for (const Seen& s : TakeSeen(buttonsAndKeys)) drain.push_back(s.message);
        if (drain.empty()) continue;
        if (drains.empty()) escapeHeldAfterFirst = (GetKeyState(VK_ESCAPE) & 0x8000) != 0;
        seen += drain.size();
        drains.push_back(drain);
    }
    const std::vector<std::vector<UINT>> expected{
        {WM_KEYDOWN}, {WM_KEYUP, WM_LBUTTONDOWN}, {WM_LBUTTONUP}};
    EXPECT_EQ(drains, expected);
    EXPECT_TRUE(escapeHeldAfterFirst) << "the key table let go of Escape in the drain it went down";
    DestroyWindow(w);
}

namespace {

// The window's pixels as the X server holds them, as 8-bit R, G, B.
std::vector<std::uint8_t> Screenshot(const std::string& window) {
    const std::string command = "import -window " + window + " -depth 8 rgb:-";
    std::vector<std::uint8_t> bytes;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::uint8_t buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        pclose(pipe);
    }
    return bytes;
}

}  // namespace

TEST(SdlBackend, PresentedPixelsReachTheScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    plat::UseBackend(plat::Backend::Sdl);
    ASSERT_EQ(plat::ActiveBackend(), plat::Backend::Sdl);
    HWND w = MakeTopLevel(WS_POPUP, {0, 0, 64, 48});
    ShowWindow(w, SW_SHOW);
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));

    // 32-bit pixels arrive exactly, row by row with the caller's pitch.
    constexpr int kW = 64, kH = 48, kPitch = kW + 3;
    std::vector<std::uint32_t> xrgb(static_cast<std::size_t>(kPitch) * kH, 0xDEADBEEF);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) xrgb[y * kPitch + x] = (x * 4u) << 16 | (y * 5u) << 8 | ((x + y) & 0xFF);
    ASSERT_TRUE(plat::PresentWindow(w, xrgb.data(), kW, kH, kPitch * 4, plat::PixelFormat::Xrgb8888));
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    const std::string id = std::to_string(plat::NativeWindowId(w));
    auto shot = Screenshot(id);
    ASSERT_EQ(shot.size(), static_cast<std::size_t>(kW * kH * 3));
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t p = xrgb[y * kPitch + x];
            const std::uint8_t* s = &shot[(y * kW + x) * 3];
            wrong += s[0] != ((p >> 16) & 0xFF) || s[1] != ((p >> 8) & 0xFF) || s[2] != (p & 0xFF);
        }
    EXPECT_EQ(wrong, 0);

    // 16-bit 5:6:5 and 5:5:5: full channels become full bytes.
    struct Case {
        plat::PixelFormat format;
        std::uint16_t pixel;
        std::uint8_t r, g, b;
    };
    const Case cases[] = {
        {plat::PixelFormat::Rgb565, 0xF800, 255, 0, 0},   {plat::PixelFormat::Rgb565, 0x07E0, 0, 255, 0},
        {plat::PixelFormat::Rgb565, 0x001F, 0, 0, 255},   {plat::PixelFormat::Rgb565, 0xFFFF, 255, 255, 255},
        {plat::PixelFormat::Rgb555, 0x7C00, 255, 0, 0},   {plat::PixelFormat::Rgb555, 0x03E0, 0, 255, 0},
        {plat::PixelFormat::Rgb555, 0x0000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> frame(kW * kH, c.pixel);
        ASSERT_TRUE(plat::PresentWindow(w, frame.data(), kW, kH, kW * 2, c.format));
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
        shot = Screenshot(id);
        ASSERT_EQ(shot.size(), static_cast<std::size_t>(kW * kH * 3));
        EXPECT_EQ(shot[0], c.r) << std::hex << c.pixel;
        EXPECT_EQ(shot[1], c.g) << std::hex << c.pixel;
        EXPECT_EQ(shot[2], c.b) << std::hex << c.pixel;
    }

    // Full screen: a 640x480 frame scaled to the 1024x768 display; quadrants keep their colours.
    ASSERT_TRUE(plat::SetWindowFullscreen(w, 640, 480));
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    std::vector<std::uint16_t> quads(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) quads[y * 640 + x] = x < 320 ? (y < 240 ? 0xF800 : 0x07E0) : (y < 240 ? 0x001F : 0xFFFF);
    ASSERT_TRUE(plat::PresentWindow(w, quads.data(), 640, 480, 1280, plat::PixelFormat::Rgb565));
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    shot = Screenshot("root");
    ASSERT_EQ(shot.size(), static_cast<std::size_t>(1024 * 768 * 3));
    auto at = [&](int x, int y) {
        const std::uint8_t* s = &shot[(y * 1024 + x) * 3];
        return std::uint32_t{s[0]} << 16 | std::uint32_t{s[1]} << 8 | s[2];
    };
    EXPECT_EQ(at(10, 10), 0xFF0000u);
    EXPECT_EQ(at(1013, 10), 0x0000FFu);
    EXPECT_EQ(at(10, 757), 0x00FF00u);
    EXPECT_EQ(at(1013, 757), 0xFFFFFFu);
    DestroyWindow(w);
}

// Presents in a loop are paced to the display's refresh instead of spinning:
// past a run of a third of a second ahead of the cadence, the window is shown
// at most 60 times a second here (Xvfb gives no rate or 60), and the thread
// sleeps meanwhile.
TEST(SdlBackend, PresentsInALoopArePacedToTheDisplay) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    plat::UseBackend(plat::Backend::Sdl);
    ASSERT_EQ(plat::ActiveBackend(), plat::Backend::Sdl);
    HWND w = MakeTopLevel(WS_POPUP, {0, 0, 64, 48});
    ShowWindow(w, SW_SHOW);
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    std::vector<std::uint16_t> frame(64 * 48, 0x07E0);
    ASSERT_TRUE(plat::PresentWindow(w, frame.data(), 64, 48, 128, plat::PixelFormat::Rgb565));
    // The first present and those of the run-ahead (20 intervals) may come at once.
    constexpr int kRunAhead = 20, kFrames = 12;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    for (int i = 0; i < kRunAhead + kFrames; ++i)
        ASSERT_TRUE(plat::PresentWindow(w, frame.data(), 64, 48, 128, plat::PixelFormat::Rgb565));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    // Each present after those waits its turn: at least kFrames intervals.
    EXPECT_GE(seconds, kFrames / 60.0 * 0.95);
    // Asleep, not spinning, for most of that time.
    EXPECT_LT(cpu, seconds * 0.5);
    DestroyWindow(w);
}

// A program on the SDL2 backend ends on SIGTERM and Ctrl+C like any other, instead of
// SDL turning the signal into a quit event that nothing reads.
TEST(SdlBackend, SignalsEndTheProgram) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    for (int sig : {SIGTERM, SIGINT}) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            plat::UseBackend(plat::Backend::Sdl);
            if (plat::ActiveBackend() != plat::Backend::Sdl) _exit(3);
            if (write(ready[1], "r", 1) != 1) _exit(4);
            for (;;) pause();
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child did not start SDL";
        close(ready[0]);
        kill(child, sig);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 1000 && ended == 0; ++i) {
            ended = waitpid(child, &status, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == 0) {  // still running: the signal was swallowed
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "signal " << sig << " did not end the program";
            continue;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << ", status " << status;
    }
}

// Without a sound device the program says so in one line and goes on without
// sound: every later request fails quietly, and the sound library's own
// complaints stay off the program's standard error.
TEST(SdlBackend, WithoutASoundDeviceOneLineAndNoSound) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    char name[] = "/tmp/brenmoor-audio-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!std::freopen(name, "w", stderr)) _exit(2);
        // A device that no machine has, through ALSA: the open fails everywhere.
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        setenv("AUDIODEV", "brenmoor_no_such_device", 1);
        plat::UseBackend(plat::Backend::Sdl);
        if (plat::ActiveBackend() != plat::Backend::Sdl) _exit(3);
        int refused = 0;
        for (int i = 0; i < 3; ++i) {
            LPDIRECTSOUND sound = nullptr;
            refused += DirectSoundCreate(nullptr, &sound, nullptr) == DSERR_NODRIVER && !sound;
        }
        refused += mciSendStringA("open cdaudio", nullptr, 0, nullptr) == MCIERR_CANNOT_LOAD_DRIVER;
        std::fflush(stderr);
        _exit(refused == 4 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::ifstream in(name);
    const std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(name);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << errors;
    EXPECT_EQ(errors.rfind("audio: cannot open the audio device", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}
