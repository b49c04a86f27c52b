// The real program under X: its window appears, the player opens the device
// list, picks an entry, ticks a box and presses OK; the engine ini holds it.
#include "Setup/Setup.h"

#include "game_folder.h"
#include "x_display.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Point { int x, y; };

// Where the controls are: the same dialog, made here on the headless backend,
// has the same layout as the program's (same template, same fonts).
struct Layout {
    Point deviceList, secondDevice, zbufferBox, ok;
};

Layout measure() {
    RegisterSetupResources();
    HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(IDD_SETUP), nullptr, nullptr, 0);
    auto rect = [&](int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(dialog, &a);
        ScreenToClient(dialog, &b);
        return RECT{a.x, a.y, b.x, b.y};
    };
    RECT line{0, 0, 0, 8};
    MapDialogRect(dialog, &line);
    const int itemHeight = line.bottom + 2;
    const RECT list = rect(IDC_DEVICE_LIST), check = rect(IDC_CHECK_ZBUFFER), ok = rect(IDC_OK);
    Layout l{{(list.left + list.right) / 2, (list.top + list.bottom) / 2},
             {(list.left + list.right) / 2, static_cast<int>(list.bottom) + 1 + itemHeight + itemHeight / 2},
             {static_cast<int>(check.left) + 6, (check.top + check.bottom) / 2},
             {(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2}};
    DestroyWindow(dialog);
    return l;
}

bool waitForExit(pid_t pid, int* status, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(SetupProgram, DrivenWithTheMouseUnderX) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    // A display of its own: other tests' windows and pointer moves stay out.
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    TempGameFolder folder;
    const Layout layout = measure();

    const std::string errors = (folder.game() / "stderr.txt").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("BRENMOOR_BACKEND", "sdl", 1);
        if (!freopen(errors.c_str(), "w", stderr)) _exit(126);
        execl(SETUP_PROGRAM, "setup", static_cast<char*>(nullptr));
        _exit(127);
    }
    auto stop = [&] {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    };
    // Wait for the window against a deadline (a loaded machine starts the sanitized
    // program slowly), but stop early when the program has ended or has no display.
    std::string window;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (window.empty() && std::chrono::steady_clock::now() < deadline) {
        if (folder.Read("stderr.txt").find("SDL2 backend unavailable") != std::string::npos) {
            stop();
            GTEST_SKIP() << "the program has no SDL2 backend";
        }
        if (waitpid(pid, &status, WNOHANG) == pid)
            FAIL() << "setup ended before its window appeared (" << status << "): " << folder.Read("stderr.txt");
        window = VisibleWindowOf(pid);
        if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (window.empty()) {
        stop();
        FAIL() << "the setup window did not appear: " << folder.Read("stderr.txt");
    }
    // Each click but OK changes what the window shows (the list opens, an entry
    // is chosen, the box is ticked): the next click waits for that change.
    auto clickAndSee = [&](Point p) {
        const std::string before = WindowPicture(window);
        ASSERT_FALSE(before.empty()) << "no picture of the window";
        ASSERT_TRUE(ClickInWindow(window, p.x, p.y)) << p.x << "," << p.y;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (WindowPicture(window) == before) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "the click at " << p.x << "," << p.y << " changed nothing";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    for (Point p : {layout.deviceList, layout.secondDevice, layout.zbufferBox}) {
        clickAndSee(p);
        if (HasFatalFailure()) {
            stop();
            return;
        }
    }
    EXPECT_TRUE(ClickInWindow(window, layout.ok.x, layout.ok.y));

    if (!waitForExit(pid, &status, std::chrono::seconds(60))) {
        stop();
        FAIL() << "setup did not end after OK";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << folder.Read("stderr.txt");

    char value[256];
    GetPrivateProfileStringA("GUIDS", "VIDEO", "", value, sizeof value, kEngineIni);
    EXPECT_STREQ(value, "{0,0,0,0,0,0,0,0,0,0,0}");
    GetPrivateProfileStringA("GUIDS", "3D", "", value, sizeof value, kEngineIni);
    EXPECT_EQ(value, FormatGuid(IID_IDirect3DRGBDevice));
    EXPECT_EQ(GetPrivateProfileIntA("FLAGS", "ALTERNATIVE_DEPTH", -1, kEngineIni), 1u);
    EXPECT_EQ(GetPrivateProfileIntA("FLAGS", "LOW_MEMORY", -1, kEngineIni), 0u);
}

}  // namespace
