#include "launcher_road.h"

#include "Tidewell/Launcher.h"
#include "platform/backend.h"
#include "platform/testing.h"
#include "x_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The centre of a control in its dialog's client area; the same dialogs made
// here on the headless backend have the program's layout.
XPoint centre(HWND dialog, int id) {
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

}  // namespace

void DriveLauncherToPlay(LoginTestFolder& dir, Reaper& launcher, bool& skipped, const char* arrives) {
    skipped = false;
    ASSERT_TRUE(CreateLauncherDialogs(nullptr));
    const XPoint haveAccount = centre(Launcher.accountDialog, IDC_HAVE_ACCOUNT);
    const XPoint mainButton = centre(Launcher.mainDialog, IDC_MAIN_BUTTON);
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
    launcher.pid = pid;
    // The visible window of the program other than `other`, or "" once the
    // program has ended. The deadline only bounds a hang: a loaded machine
    // starts the sanitized program slowly.
    auto visibleWindow = [&](const std::string& other) {
        std::string window;
        WaitFor([&] {
            window = VisibleWindowOf(pid);
            return (!window.empty() && window != other) || !launcher.running();
        }, std::chrono::seconds(90));
        return window != other ? window : std::string();
    };
    auto ended = [&] {
        return "the launcher ended (status " + std::to_string(launcher.status) +
               "): " + dir.TempGameFolder::Read("stderr.txt");
    };
    auto clickAt = [&](const std::string& window, XPoint p) {
        EXPECT_TRUE(ClickInWindow(window, p.x, p.y)) << p.x << "," << p.y;
    };

    const std::string account = visibleWindow("");
    if (account.empty() && dir.TempGameFolder::Read("stderr.txt").find("SDL2 backend unavailable") != std::string::npos) {
        skipped = true;
        return;
    }
    ASSERT_TRUE(launcher.running()) << ended();
    ASSERT_FALSE(account.empty()) << "the account dialog did not appear: " << dir.TempGameFolder::Read("stderr.txt");
    clickAt(account, haveAccount);
    const std::string main = visibleWindow(account);
    ASSERT_TRUE(launcher.running()) << ended();
    ASSERT_FALSE(main.empty()) << "the main dialog did not appear";
    EXPECT_EQ(dir.TempGameFolder::Read("accdone.flg"), std::string("flag", 5));

    clickAt(main, mainButton);  // Connect
    if (arrives) {
        ASSERT_TRUE(WaitFor([&] { return dir.Exists(arrives) || !launcher.running(); }, std::chrono::seconds(90)))
            << "the update did not arrive";
    }
    ASSERT_TRUE(launcher.running()) << ended();
    // Play is offered once the session has ended.
    ASSERT_TRUE(WaitFor([&] { return shownState(main, look) == BUTTON_PLAY || !launcher.running(); },
                        std::chrono::seconds(90)))
        << "the button never read Play";
    ASSERT_TRUE(launcher.running()) << ended();
    clickAt(main, mainButton);  // Play

    ASSERT_TRUE(WaitFor([&] { return !launcher.running(); }, std::chrono::seconds(60)))
        << "the launcher did not end after Play";
    EXPECT_TRUE(launcher.exitedWith(0)) << ended();
}

void PlayUntilTheClientShows(LoginTestFolder& dir, const char* arrives, Reaper& launcher, Reaper& client,
                             std::string& window, bool& skipped) {
    // The client outlives the launcher that starts it: it becomes this test's child.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    DriveLauncherToPlay(dir, launcher, skipped, arrives);
    if (skipped || ::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(WaitFor([&] { return !(window = CommandOutput("xdotool search --onlyvisible --name '^Vornhal$' 2>/dev/null | head -1")).empty(); },
                        std::chrono::seconds(90)))
        << "the client's window did not appear: " << dir.TempGameFolder::Read("stderr.txt");
    client.pid = std::atoi(CommandOutput("xdotool getwindowpid " + window).c_str());
    ASSERT_GT(client.pid, 0);
}


void RoadFromPlay::Start(bool withGameServer, const char* shots, bool& skipped) {
    skipped = false;
    if (!MakeSampleGame(dir.path(), BUILD_FOLDER, SAMPLE_GAME_MAKE)) return;
    if (madeFolder) madeFolder(dir.path());
    layouts.emplace(dir.path() / "data" / "config" / "Menu2.INI");
    ASSERT_TRUE(servers.Start(dir.path(), BUILD_FOLDER, withGameServer))
        << "the stand-in servers did not start: " << servers.LoginOutput() << servers.GameOutput();
    display.emplace();
    ASSERT_TRUE(display->ok());
    std::string window;
    PlayUntilTheClientShows(dir, nullptr, launcher, client, window, skipped);
    if (skipped || ::testing::Test::HasFatalFailure()) return;
    road.emplace(window, std::filesystem::path(BUILD_FOLDER) / "test-artefacts" / shots, [this] { return Log(); });
}

std::string RoadFromPlay::Log() const {
    std::string log = "\nZRN2debug.txt:\n" + dir.TempGameFolder::Read("ZRN2debug.txt") + "\nloginserver:\n" +
                      servers.LoginOutput();
    if (const std::string game = servers.GameOutput(); !game.empty())
        log += "\ngameserver (its end):\n" + game.substr(game.size() > 4000 ? game.size() - 4000 : 0);
    return log;
}
