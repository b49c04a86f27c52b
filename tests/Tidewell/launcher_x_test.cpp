// The real launcher under X, driven with the mouse: the account dialog's button
// leads to the main dialog, Connect runs an update against the scripted server
// and Play starts the downloaded client.
#include "Tidewell/Launcher.h"

#include "launcher_programs.h"
#include "login_server.h"
#include "login_testdir.h"
#include "x_display.h"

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

// Runs a command and returns its first line of output.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[256];
        if (fgets(line, sizeof line, p)) out = line;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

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
    DestroyLauncherDialogs();

    const std::string errors = (dir.path() / "stderr.txt").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("BRENMOOR_BACKEND", "sdl", 1);
        if (!freopen(errors.c_str(), "w", stderr)) _exit(126);
        execl(VORNHAL_PROGRAM, "Vornhal", static_cast<char*>(nullptr));
        _exit(127);
    }
    auto stop = [&] {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    };
    // The visible window of the program other than `other`.
    auto visibleWindow = [&](const std::string& other) {
        std::string window;
        waitFor([&] {
            window = run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
            return !window.empty() && window != other;
        }, std::chrono::seconds(20));
        return window != other ? window : std::string();
    };
    auto clickAt = [&](const std::string& window, Point p) {
        const std::string cmd = "xdotool mousemove --window " + window + " " + std::to_string(p.x) + " " +
                                std::to_string(p.y) + " click 1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    };

    const std::string account = visibleWindow("");
    if (account.empty() && dir.TempGameFolder::Read("stderr.txt").find("SDL2 backend unavailable") != std::string::npos) {
        stop();
        GTEST_SKIP() << "the program has no SDL2 backend";
    }
    ASSERT_FALSE(account.empty()) << "the account dialog did not appear: " << dir.TempGameFolder::Read("stderr.txt");
    clickAt(account, haveAccount);
    const std::string main = visibleWindow(account);
    ASSERT_FALSE(main.empty()) << "the main dialog did not appear";
    EXPECT_EQ(dir.TempGameFolder::Read("accdone.flg"), std::string("flag", 5));

    clickAt(main, mainButton);  // Connect
    ASSERT_TRUE(waitFor([&] { return dir.Exists("Leeme.txt") && dir.Exists("Brenmoorclient.exe"); },
                        std::chrono::seconds(30)))
        << "the update did not arrive";
    // The session ends soon after the last file (a re-check, then the leave);
    // Play is offered only then.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    clickAt(main, mainButton);  // Play

    int status = 0;
    if (!waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(20))) {
        stop();
        FAIL() << "the launcher did not end after Play";
    }
    LauncherStartRecord r;
    ASSERT_TRUE(LauncherWaitForRecord(record, r));
    EXPECT_EQ(r.folder, dir.path().string());
    EXPECT_EQ(r.arguments, std::vector<std::string>{LaunchToken});
}

}  // namespace
