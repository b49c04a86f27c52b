// The whole client under X (SDL2, full screen on a screen of its size), driven
// with xdotool's plain click, a press and a release that reach the client
// between two of its frames: the licence's Acepto closes it, the main menu's
// buttons open their screens and Salir quits; the licence's No acepto ends
// the game. The client reports what it shows through a file the test reads;
// the X screen is checked to change with each click. Skipped without a display.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "client/frontend/Menu.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/CustomWin.h"
#include "platform/backend.h"
#include "sample_game.h"
#include "x_display.h"

namespace {

using Path = std::filesystem::path;

std::string ReadFile(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the client shows, as its menu frames report it: whether the licence
// is open with the centres of its two buttons, the menu's sub-screen, and the
// centres of its screen buttons (-1 -1 for an empty slot).
struct Shown {
    int licence = -1;
    int acceptX = 0, acceptY = 0, declineX = 0, declineY = 0;
    int menu = -1;
    std::vector<std::pair<int, int>> buttons;
};

std::string Describe() {
    std::ostringstream out;
    const WindowRec* licence = FindWin(43);
    out << "licence " << (licence ? 1 : 0);
    for (int id : {7, 8}) {
        const WinControl* button = nullptr;
        for (int i = 0; licence && i < licence->controlCount; ++i)
            if (licence->controls[i].type == id) button = &licence->controls[i];
        out << ' ' << (button ? button->x + button->width / 2 : 0) << ' ' << (button ? button->y + button->height / 2 : 0);
    }
    out << " menu " << MenuState << " buttons " << MenuButtonCount;
    for (DWORD i = 0; i < MenuButtonCount && i < kMenuButtonMax; ++i) {
        const CheckButton& b = MenuButtons[i];
        if (b.kind != 1 && b.kind != 2) {
            out << " -1 -1";
            continue;
        }
        const int left = b.align == 1 ? b.x - b.width / 2 : b.align == 2 ? b.x - b.width : b.x;
        out << ' ' << left + b.width / 2 << ' ' << b.y + b.height / 2;
    }
    return out.str();
}

bool Parse(const std::string& line, Shown& shown) {
    std::istringstream in(line);
    std::string word;
    std::size_t count = 0;
    in >> word >> shown.licence >> shown.acceptX >> shown.acceptY >> shown.declineX >> shown.declineY >> word >>
        shown.menu >> word >> count;
    shown.buttons.assign(count, {-1, -1});
    for (auto& [x, y] : shown.buttons) in >> x >> y;
    return !in.fail();
}

// The X screen's pixels.
std::string Screenshot() {
    std::string rgb;
    if (FILE* pipe = popen("import -window root -depth 8 rgb:- 2>/dev/null", "r")) {
        char buffer[65536];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) rgb.append(buffer, n);
        pclose(pipe);
    }
    return rgb;
}

class ClickXTest : public SampleGameTest {
protected:
    // Starts the client under X in the game folder; its menu frames write what
    // they show to shown.txt there.
    void Start() {
        report_ = Game() / "shown.txt";
        errors_ = Game() / "stderr.txt";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // also when the test itself is killed
            if (!freopen(errors_.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
            if (!plat::UseDisplayBackend()) _exit(125);
            KeepLicenceOpen = true;
            const Path report = report_, next = Game() / "shown.next";
            MenuFrameHook = [report, next, last = std::string()](int) mutable {
                const std::string line = Describe();
                if (line == last) return;
                last = line;
                std::ofstream(next) << line << '\n';
                std::filesystem::rename(next, report);
            };
            std::exit(RunClient());
        }
        pid_ = pid;
    }
    void TearDown() override {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        SampleGameTest::TearDown();
    }
    bool Running() {
        if (pid_ > 0 && !ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return pid_ > 0 && !ended_;
    }
    bool EndedClean() const { return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
    // Polls until done holds or the client ended; the deadline only bounds a
    // hang (the sanitized client starts slowly on a loaded machine).
    bool Until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(90)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && Running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    }
    // Waits until the client shows what `want` accepts.
    bool WaitShown(const std::function<bool(const Shown&)>& want) {
        return Until([&] { return Parse(ReadFile(report_), shown_) && want(shown_); });
    }
    std::string Window() {
        std::string window;
        Until([&] { return !(window = VisibleWindowOf(pid_)).empty(); });
        return window;
    }
    // A plain xdotool click at a point of the window; the X screen then changes.
    void ClickAndSeeTheScreenChange(const std::string& window, int x, int y, const char* what) {
        const std::string before = Screenshot();
        ASSERT_TRUE(ClickInWindow(window, x, y)) << what;
        EXPECT_TRUE(Until([&] { return !Running() || Screenshot() != before; }, std::chrono::seconds(30)))
            << what << ": the screen did not change";
    }
    std::string Errors() const { return ReadFile(errors_); }

    Path report_, errors_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    Shown shown_;
};

TEST_F(ClickXTest, PlainClicksPressTheLicenceAndTheMenusButtons) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null && command -v import >/dev/null"), 0);
    PrivateXDisplay display("640x480x24");
    ASSERT_TRUE(display.ok());
    Start();
    ASSERT_TRUE(WaitShown([](const Shown& s) { return s.licence == 1 && s.menu == 0 && s.buttons.size() == 5; }))
        << Errors();
    const std::string window = Window();
    ASSERT_FALSE(window.empty());
    const std::vector<std::pair<int, int>> main = shown_.buttons;

    ClickAndSeeTheScreenChange(window, shown_.acceptX, shown_.acceptY, "Acepto");
    ASSERT_TRUE(WaitShown([](const Shown& s) { return s.licence == 0; })) << "the licence stayed: " << Errors();

    struct Step {
        const char* what;
        std::size_t button;  // of the screen shown
        unsigned menu;       // the sub-screen it leads to
    };
    const Step steps[] = {
        {"Créditos", 3, 1}, {"the credits' Volver", 0, 0}, {"Opciones", 1, 4}, {"the options' way back", 2, 0},
        {"Conectar", 0, 3}, {"the login's Volver", 4, 0},
    };
    for (const Step& step : steps) {
        ASSERT_LT(step.button, shown_.buttons.size()) << step.what;
        const auto [x, y] = shown_.buttons[step.button];
        ASSERT_GE(x, 0) << step.what << " is not a button";
        ClickAndSeeTheScreenChange(window, x, y, step.what);
        ASSERT_TRUE(WaitShown([&](const Shown& s) { return s.menu == static_cast<int>(step.menu); }))
            << step.what << " did not lead to screen " << step.menu << ": " << Errors();
    }

    ASSERT_EQ(shown_.buttons, main) << "back on the main menu";
    const auto [x, y] = main[4];
    ASSERT_TRUE(ClickInWindow(window, x, y)) << "Salir";
    EXPECT_TRUE(Until([&] { return !Running(); })) << "Salir did not end the game";
    EXPECT_TRUE(EndedClean()) << "status " << status_ << ": " << Errors();
}

TEST_F(ClickXTest, NoAceptoEndsTheGame) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0);
    PrivateXDisplay display("640x480x24");
    ASSERT_TRUE(display.ok());
    Start();
    ASSERT_TRUE(WaitShown([](const Shown& s) { return s.licence == 1; })) << Errors();
    const std::string window = Window();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(ClickInWindow(window, shown_.declineX, shown_.declineY));
    EXPECT_TRUE(Until([&] { return !Running(); })) << "No acepto did not end the game";
    EXPECT_TRUE(EndedClean()) << "status " << status_ << ": " << Errors();
}

}  // namespace
