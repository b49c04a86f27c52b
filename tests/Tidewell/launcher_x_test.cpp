// The real launcher under X, driven with the mouse: the account dialog's button
// leads to the main dialog, Connect runs an update against the scripted server
// and Play starts the downloaded client.
#include "Tidewell/Launcher.h"

#include "launcher_programs.h"
#include "login_server.h"
#include "login_testdir.h"
#include "x_display.h"
#include "platform/backend.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <thread>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Point { int x, y; };

// The centre of a control in its dialog's client area; the same dialogs made
// here on the headless backend have the program's layout.
Point centre(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(dialog, &p);
    return {p.x, p.y};
}

// The main button's rectangle in the client area and its count of dark (text
// and focus) pixels in each of the three states, as the headless dialog paints
// it with the focus on the button, as it is once the player has clicked it.
struct ButtonLook {
    RECT rect{};
    int dark[3] = {};
};

int darkPixels(const std::uint8_t* xrgb, int pitch, const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const std::uint8_t* p = xrgb + y * pitch + x * 4;
            n += p[0] < 64 && p[1] < 64 && p[2] < 64;
        }
    return n;
}

ButtonLook measureButton() {
    ButtonLook look;
    HWND button = GetDlgItem(Launcher.mainDialog, IDC_MAIN_BUTTON);
    RECT r{};
    GetWindowRect(button, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(Launcher.mainDialog, &a);
    ScreenToClient(Launcher.mainDialog, &b);
    // The inside of the button: its text, without the edges that focus changes.
    look.rect = {a.x + 4, a.y + 4, b.x - 4, b.y - 4};
    ShowDialogPage(0);
    for (DWORD state : {BUTTON_CONNECT, BUTTON_CANCEL, BUTTON_PLAY}) {
        SetMainButtonState(state);
        SetFocus(button);
        plat::PaintDialog(Launcher.mainDialog);
        plat::PresentedFrame frame;
        if (plat::GetPresentedFrame(Launcher.mainDialog, frame))
            look.dark[state] = darkPixels(frame.pixels.data(), frame.pitch, look.rect);
    }
    return look;
}

// The state whose look is nearest to the button in the X window, or -1.
int shownState(const std::string& window, const ButtonLook& look) {
    const int w = look.rect.right - look.rect.left, h = look.rect.bottom - look.rect.top;
    const std::string cmd = "import -window " + window + " -crop " + std::to_string(w) + "x" + std::to_string(h) +
                            "+" + std::to_string(look.rect.left) + "+" + std::to_string(look.rect.top) +
                            " -depth 8 rgba:- 2>/dev/null";
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    std::size_t got = 0;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        got = fread(pixels.data(), 1, pixels.size(), p);
        pclose(p);
    }
    if (got != pixels.size()) return -1;
    const int dark = darkPixels(pixels.data(), w * 4, {0, 0, w, h});
    int best = -1, distance = 1 << 30;
    for (int s = 0; s < 3; ++s)
        if (std::abs(look.dark[s] - dark) < distance) best = s, distance = std::abs(look.dark[s] - dark);
    return best;
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(LauncherProgram, DrivenWithTheMouseUnderX) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    LoginTestFolder dir;
    LoginScript script;
    const auto record = dir.path() / "client-started.txt";
    script.files.AddPlain("Leeme.txt", std::vector<std::uint8_t>(3000, 'x'));
    const std::string client = LauncherRecorderScript(record);
    script.files.AddPlain("Brenmoorclient.exe", std::vector<std::uint8_t>(client.begin(), client.end()));
    LoginServerProcess server;
    ASSERT_TRUE(server.Start(script));
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    dir.Write("Vornhal.ini", "[UpdatesServer]\nIP=127.0.0.1\nServerNumber=" + std::to_string(server.serverNumber()) +
                                 "\n");

    ASSERT_TRUE(CreateLauncherDialogs(nullptr));
    const Point haveAccount = centre(Launcher.accountDialog, IDC_HAVE_ACCOUNT);
    const Point mainButton = centre(Launcher.mainDialog, IDC_MAIN_BUTTON);
    const ButtonLook look = measureButton();
    ASSERT_NE(look.dark[BUTTON_CANCEL], look.dark[BUTTON_PLAY]);
    ASSERT_NE(look.dark[BUTTON_CONNECT], look.dark[BUTTON_PLAY]);
    DestroyLauncherDialogs();

    const std::string errors = (dir.path() / "stderr.txt").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // also when the test itself is killed
        setenv("BRENMOOR_BACKEND", "sdl", 1);
        if (!freopen(errors.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
        execl(VORNHAL_PROGRAM, "Vornhal", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Whatever ends the test, the program ends with it.
    struct Reaper {
        pid_t pid;
        bool done = false;
        int status = 0;
        // False once the program has ended (its status kept).
        bool running() {
            if (!done && waitpid(pid, &status, WNOHANG) == pid) done = true;
            return !done;
        }
        ~Reaper() {
            if (done) return;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reaper{pid};
    // The visible window of the program other than `other`, or "" once the
    // program has ended. The deadline only bounds a hang: a loaded machine
    // starts the sanitized program slowly.
    auto visibleWindow = [&](const std::string& other) {
        std::string window;
        waitFor([&] {
            window = VisibleWindowOf(pid);
            return (!window.empty() && window != other) || !reaper.running();
        }, std::chrono::seconds(90));
        return window != other ? window : std::string();
    };
    auto ended = [&] {
        return "the launcher ended (status " + std::to_string(reaper.status) +
               "): " + dir.TempGameFolder::Read("stderr.txt");
    };
    auto clickAt = [&](const std::string& window, Point p) {
        EXPECT_TRUE(ClickInWindow(window, p.x, p.y)) << p.x << "," << p.y;
    };

    const std::string account = visibleWindow("");
    if (account.empty() && dir.TempGameFolder::Read("stderr.txt").find("SDL2 backend unavailable") != std::string::npos) {
        GTEST_SKIP() << "the program has no SDL2 backend";
    }
    ASSERT_TRUE(reaper.running()) << ended();
    ASSERT_FALSE(account.empty()) << "the account dialog did not appear: " << dir.TempGameFolder::Read("stderr.txt");
    clickAt(account, haveAccount);
    const std::string main = visibleWindow(account);
    ASSERT_TRUE(reaper.running()) << ended();
    ASSERT_FALSE(main.empty()) << "the main dialog did not appear";
    EXPECT_EQ(dir.TempGameFolder::Read("accdone.flg"), std::string("flag", 5));

    clickAt(main, mainButton);  // Connect
    auto updated = [&] { return dir.Exists("Leeme.txt") && dir.Exists("Brenmoorclient.exe"); };
    ASSERT_TRUE(waitFor([&] { return updated() || !reaper.running(); }, std::chrono::seconds(90)))
        << "the update did not arrive";
    ASSERT_TRUE(reaper.running()) << ended();
    // Play is offered once the session has ended.
    ASSERT_TRUE(waitFor([&] { return shownState(main, look) == BUTTON_PLAY || !reaper.running(); },
                        std::chrono::seconds(90)))
        << "the button never read Play";
    ASSERT_TRUE(reaper.running()) << ended();
    clickAt(main, mainButton);  // Play

    ASSERT_TRUE(waitFor([&] { return !reaper.running(); }, std::chrono::seconds(60)))
        << "the launcher did not end after Play";
    EXPECT_TRUE(WIFEXITED(reaper.status) && WEXITSTATUS(reaper.status) == 0) << ended();
    LauncherStartRecord r;
    ASSERT_TRUE(LauncherWaitForRecord(record, r));
    EXPECT_EQ(r.folder, dir.path().string());
    EXPECT_EQ(r.arguments, std::vector<std::string>{LaunchToken});
}

// Without a display the launcher says so and ends, rather than running with
// windows nobody can see (SDL would fall back to drawing off screen).
TEST(LauncherProgram, EndsAtOnceWithoutADisplay) {
    LoginTestFolder dir;
    const std::string errors = (dir.path() / "stderr.txt").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv("BRENMOOR_BACKEND", "sdl", 1);
        setenv("DISPLAY", ":9999", 1);  // no server there
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        if (!freopen(errors.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
        execl(VORNHAL_PROGRAM, "Vornhal", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    const bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(90));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the launcher kept running without a display";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(dir.TempGameFolder::Read("stderr.txt").find("no display"), std::string::npos)
        << dir.TempGameFolder::Read("stderr.txt");
}

}  // namespace
