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

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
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

// A program started by the test, killed when the test ends before it does.
struct Reaper {
    pid_t pid = -1;
    bool done = false;
    int status = 0;
    // False once the program has ended (its status kept).
    bool running() {
        if (pid > 0 && !done && waitpid(pid, &status, WNOHANG) == pid) done = true;
        return pid > 0 && !done;
    }
    bool exitedWith(int code) const { return done && WIFEXITED(status) && WEXITSTATUS(status) == code; }
    ~Reaper() {
        if (pid <= 0 || done) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// Starts the launcher under X in the folder and drives it with the mouse: the
// account dialog's button leads to the main dialog, Connect runs an update
// against the server (which brings the file `arrives`, when one is named),
// Play starts the client. The launcher's standard error goes to stderr.txt of
// the folder.
void DriveLauncherToPlay(LoginTestFolder& dir, Reaper& launcher, bool& skipped, const char* arrives = "Leeme.txt") {
    skipped = false;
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
    launcher.pid = pid;
    // The visible window of the program other than `other`, or "" once the
    // program has ended. The deadline only bounds a hang: a loaded machine
    // starts the sanitized program slowly.
    auto visibleWindow = [&](const std::string& other) {
        std::string window;
        waitFor([&] {
            window = VisibleWindowOf(pid);
            return (!window.empty() && window != other) || !launcher.running();
        }, std::chrono::seconds(90));
        return window != other ? window : std::string();
    };
    auto ended = [&] {
        return "the launcher ended (status " + std::to_string(launcher.status) +
               "): " + dir.TempGameFolder::Read("stderr.txt");
    };
    auto clickAt = [&](const std::string& window, Point p) {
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
        ASSERT_TRUE(waitFor([&] { return dir.Exists(arrives) || !launcher.running(); }, std::chrono::seconds(90)))
            << "the update did not arrive";
    }
    ASSERT_TRUE(launcher.running()) << ended();
    // Play is offered once the session has ended.
    ASSERT_TRUE(waitFor([&] { return shownState(main, look) == BUTTON_PLAY || !launcher.running(); },
                        std::chrono::seconds(90)))
        << "the button never read Play";
    ASSERT_TRUE(launcher.running()) << ended();
    clickAt(main, mainButton);  // Play

    ASSERT_TRUE(waitFor([&] { return !launcher.running(); }, std::chrono::seconds(60)))
        << "the launcher did not end after Play";
    EXPECT_TRUE(launcher.exitedWith(0)) << ended();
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
    Reaper launcher;
    bool skipped = false;
    DriveLauncherToPlay(dir, launcher, skipped);
    if (skipped) GTEST_SKIP() << "the program has no SDL2 backend";
    if (HasFatalFailure()) return;
    EXPECT_TRUE(dir.Exists("Brenmoorclient.exe"));
    LauncherStartRecord r;
    ASSERT_TRUE(LauncherWaitForRecord(record, r));
    EXPECT_EQ(r.folder, dir.path().string());
    EXPECT_EQ(r.arguments, std::vector<std::string>{LaunchToken});
}

// ---- The real client started by Play -----------------------------------------------------------

// The pixels of an X window (RGBA rows); empty when import failed.
std::vector<std::uint8_t> WindowPixels(const std::string& window, int w, int h) {
    const std::string cmd = "import -window " + window + " -crop " + std::to_string(w) + "x" + std::to_string(h) +
                            "+0+0 -depth 8 rgba:- 2>/dev/null";
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    std::size_t got = 0;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        got = fread(pixels.data(), 1, pixels.size(), p);
        pclose(p);
    }
    if (got != pixels.size()) pixels.clear();
    return pixels;
}

std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[256];
        while (fgets(line, sizeof line, p)) out += line;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The mean colour of a box of an RGBA picture of width w.
std::array<int, 3> MeanColour(const std::vector<std::uint8_t>& rgba, int w, int x0, int y0, int x1, int y1) {
    long sum[3] = {}, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n)
            for (int c = 0; c < 3; ++c) sum[c] += rgba[(static_cast<std::size_t>(y) * w + x) * 4 + c];
    return {static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
}

// The sample game folder, programs included, made in the folder by make.sh from this build.
void MakeSampleGame(LoginTestFolder& dir) {
    const std::string make = "SAMPLE_STAGE='" + (dir.path().parent_path() / "stage").string() + "' bash '" +
                             std::string(SAMPLE_GAME_MAKE) + "' '" + BUILD_FOLDER + "' '" +
                             dir.path().string() + "' > /dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    ASSERT_TRUE(dir.Exists("Brenmoorclient.exe"));
}

// The launcher driven to Play (see DriveLauncherToPlay), then the client's
// window that Play opens, and the client's process.
void PlayUntilTheClientShows(LoginTestFolder& dir, const char* arrives, Reaper& launcher, Reaper& client,
                             std::string& window, bool& skipped) {
    // The client outlives the launcher that starts it: it becomes this test's child.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    DriveLauncherToPlay(dir, launcher, skipped, arrives);
    if (skipped || ::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(waitFor([&] { return !(window = CommandOutput("xdotool search --onlyvisible --name '^Vornhal$' 2>/dev/null | head -1")).empty(); },
                        std::chrono::seconds(90)))
        << "the client's window did not appear: " << dir.TempGameFolder::Read("stderr.txt");
    client.pid = std::atoi(CommandOutput("xdotool getwindowpid " + window).c_str());
    ASSERT_GT(client.pid, 0);
}

// Play starts the real client of the sample folder: its window shows the
// menu's picture, the console opens with its key (on a Spanish
// keyboard, the key left of 1), runs a typed screenshot command and its quit
// command ends the client with status 0.
TEST(LauncherProgram, PlayStartsTheClientUnderX) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    LoginTestFolder dir;
    MakeSampleGame(dir);
    if (HasFatalFailure()) return;
    LoginScript script;
    script.files.AddPlain("Leeme.txt", std::vector<std::uint8_t>(3000, 'x'));
    LoginServerProcess server;
    ASSERT_TRUE(server.Start(script));
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    dir.Write("Vornhal.ini", "[UpdatesServer]\nIP=127.0.0.1\nServerNumber=" + std::to_string(server.serverNumber()) +
                                 "\n");
    // A Spanish keyboard, whose key left of 1 types the console's key, before
    // any program reads the keyboard's layout.
    ASSERT_EQ(std::system("setxkbmap es"), 0);
    Reaper launcher, client;
    std::string window;
    bool skipped = false;
    PlayUntilTheClientShows(dir, "Leeme.txt", launcher, client, window, skipped);
    if (skipped) GTEST_SKIP() << "the program has no SDL2 backend";
    if (HasFatalFailure()) return;
    // Full screen: the 640 x 480 picture scaled to the 1024 x 768 display. The
    // menu's picture is a dimmed dusk: a dark sky above, an orange glow low on
    // the horizon. The licence window then covers the middle of the screen
    // (the castle's gate) until it is answered, so the glow is looked for left
    // of it, where the menu behind the licence shows it however late the look
    // comes (a look at the gate saw only a short-lived loading screen).
    constexpr int W = 1024, H = 768;
    std::vector<std::uint8_t> shot;
    auto horizonLit = [&] {
        shot = WindowPixels(window, W, H);
        if (shot.empty()) return false;
        const auto glow = MeanColour(shot, W, 20, 500, 170, 560);
        return glow[0] > 100 && glow[0] > glow[1] + 20 && glow[1] > glow[2] + 25;
    };
    ASSERT_TRUE(waitFor(horizonLit, std::chrono::seconds(90))) << "the menu's picture is not shown";
    const auto sky = MeanColour(shot, W, 100, 60, 300, 120);
    EXPECT_LT(sky[0] + sky[1] + sky[2], 200) << "a dark sky";

    // The console's key on a Spanish keyboard, then a typed command.
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + window + " && xdotool key masculine").c_str()), 0);
    // Typed keys reach the console's line once it is down: its dark blue reaches
    // where the sky was orange.
    ASSERT_TRUE(waitFor([&] {
        shot = WindowPixels(window, W, H);
        if (shot.empty()) return false;
        const auto low = MeanColour(shot, W, 100, 350, 300, 365);
        return low[2] > low[0];
    }, std::chrono::seconds(30))) << "the console did not open";
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + window + " && xdotool type /captura && xdotool key Return").c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return dir.Exists("vornhal01.bmp"); }, std::chrono::seconds(30)))
        << "the typed screenshot command did not run";
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + window + " && xdotool type /salir && xdotool key Return").c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return !client.running(); }, std::chrono::seconds(60))) << "the client did not end";
    EXPECT_TRUE(client.exitedWith(0)) << client.status;
}

// ---- A person's road from Play to the character generator ------------------------------------

// The client draws 640 x 480 scaled to the full 1024 x 768 screen.
constexpr int kScreenW = 1024, kScreenH = 768;
Point OnScreen(int x, int y) { return {x * kScreenW / 640, y * kScreenH / 480}; }

// Where the road's X screenshots are kept for a person to look at.
std::filesystem::path RoadShots() { return std::filesystem::path(BUILD_FOLDER) / "test-artefacts" / "front-end-road"; }

// The spread (standard deviation) of the brightness of an RGBA picture: near
// 0 for a black or a plain screen, tens for a drawn one.
double BrightnessSpread(const std::vector<std::uint8_t>& rgba) {
    const std::size_t n = rgba.size() / 4;
    if (n == 0) return 0;
    double sum = 0, squares = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = (rgba[4 * i] + rgba[4 * i + 1] + rgba[4 * i + 2]) / 3.0;
        sum += v;
        squares += v * v;
    }
    const double mean = sum / static_cast<double>(n);
    return std::sqrt(std::max(0.0, squares / static_cast<double>(n) - mean * mean));
}

// The window's picture as a PNG file among the road's screenshots, once it is
// seen to hold a drawn screen (not a black or plain one).
void KeepScreenshot(const std::string& window, const char* name) {
    EXPECT_GT(BrightnessSpread(WindowPixels(window, kScreenW, kScreenH)), 12.0) << name << " is blank";
    std::filesystem::create_directories(RoadShots());
    const std::string path = (RoadShots() / (std::string(name) + ".png")).string();
    EXPECT_EQ(std::system(("import -window " + window + " png:'" + path + "' 2>/dev/null").c_str()), 0) << path;
}

// The layouts of the client's full-screen screens, read from the game folder's
// Menu2.INI as the client reads them: in each section, four lines an entry (a
// name, x, y and the alignment), comments and empty lines skipped.
class ScreenLayouts {
public:
    explicit ScreenLayouts(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string>* lines = nullptr;
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (line.empty() || line[0] == ';') continue;
            if (line[0] == '[' && line.back() == ']')
                lines = &sections_[line.substr(1, line.size() - 2)];
            else if (lines)
                lines->push_back(line);
        }
    }
    // The centre of a centred text button (the first entry of that name) on
    // the X screen; fails the test when the section lacks it.
    Point TextButton(const std::string& section, const std::string& name) const {
        const auto s = sections_.find(section);
        if (s != sections_.end())
            for (std::size_t i = 0; i + 3 < s->second.size(); i += 4)
                if (s->second[i] == name && std::atoi(s->second[i + 3].c_str()) == 1)
                    return OnScreen(std::atoi(s->second[i + 1].c_str()),
                                    std::atoi(s->second[i + 2].c_str()) + kTextHalfHeight);
        ADD_FAILURE() << "no centred button " << name << " in [" << section << "] of Menu2.INI";
        return {0, 0};
    }

private:
    // A button's y is the top of its text; its middle is this far below.
    static constexpr int kTextHalfHeight = 8;
    std::map<std::string, std::vector<std::string>> sections_;
};

// The share (0..1) of pixels of two screenshots that differ clearly.
double ChangedShare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1.0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d += std::abs(a[i + c] - b[i + c]);
        changed += d > 48;
    }
    return static_cast<double>(changed) / static_cast<double>(a.size() / 4);
}

// The count of pixels of a box (in 640 x 480 screen points) that differ clearly between two screenshots.
int ChangedPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x0, int y0, int x1,
                  int y1) {
    if (a.size() != b.size() || a.empty()) return 0;
    const Point from = OnScreen(x0, y0), to = OnScreen(x1, y1);
    int changed = 0;
    for (int y = from.y; y < to.y; ++y)
        for (int x = from.x; x < to.x; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * kScreenW + x) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c) d += std::abs(a[i + c] - b[i + c]);
            changed += d > 48;
        }
    return changed;
}

// A pixel of a screenshot of the full screen.
const std::uint8_t* ScreenPixel(const std::vector<std::uint8_t>& shot, int x, int y) {
    return shot.data() + (static_cast<std::size_t>(y) * kScreenW + x) * 4;
}
bool IsWhite(const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
// The gold of the game windows' frames.
bool IsFrameGold(const std::uint8_t* p) { return p[0] > 100 && p[0] > p[2] + 60 && p[1] > p[2] + 40; }

// The count of white (text) pixels in a box of the screen around a point.
int WhiteAround(const std::vector<std::uint8_t>& shot, Point at, int halfWidth, int halfHeight) {
    int n = 0;
    for (int y = std::max(0, at.y - halfHeight); y < std::min(kScreenH, at.y + halfHeight); ++y)
        for (int x = std::max(0, at.x - halfWidth); x < std::min(kScreenW, at.x + halfWidth); ++x)
            n += IsWhite(ScreenPixel(shot, x, y));
    return n;
}

// The centres of the buttons of the question window shown over the screen's
// centre, as a person finds them: the window's black inside ends at its
// frame's gold edge below the centre and to both sides; the buttons' white
// words are the lowest line of text inside, one group a button. Empty when
// no such window is seen.
std::vector<Point> QuestionButtons(const std::vector<std::uint8_t>& shot) {
    if (shot.size() != static_cast<std::size_t>(kScreenW) * kScreenH * 4) return {};
    const int cx = kScreenW / 2;
    int bottom = kScreenH / 2, left = cx, right = cx;
    while (bottom < kScreenH && !IsFrameGold(ScreenPixel(shot, cx, bottom))) ++bottom;
    if (bottom >= kScreenH) return {};
    while (left > 0 && !IsFrameGold(ScreenPixel(shot, left, bottom - 2))) --left;
    while (right < kScreenW - 1 && !IsFrameGold(ScreenPixel(shot, right, bottom - 2))) ++right;
    auto rowHasText = [&](int y) {
        for (int x = left + 1; x < right; ++x)
            if (IsWhite(ScreenPixel(shot, x, y))) return true;
        return false;
    };
    int lineBottom = bottom - 1;
    while (lineBottom > kScreenH / 2 && !rowHasText(lineBottom)) --lineBottom;
    int lineTop = lineBottom;
    while (lineTop > kScreenH / 2 && rowHasText(lineTop - 1)) --lineTop;
    if (lineBottom <= kScreenH / 2) return {};
    // Words of one button lie closer together than the gap between buttons.
    constexpr int kButtonGap = 20;
    std::vector<Point> buttons;
    int start = -1, last = -1;
    for (int x = left + 1; x <= right; ++x) {
        bool text = false;
        for (int y = lineTop; y <= lineBottom && x < right && !text; ++y) text = IsWhite(ScreenPixel(shot, x, y));
        if (text) {
            if (start < 0 || x - last > kButtonGap) {
                if (start >= 0) buttons.push_back({(start + last) / 2, (lineTop + lineBottom) / 2});
                start = x;
            }
            last = x;
        }
    }
    if (start >= 0) buttons.push_back({(start + last) / 2, (lineTop + lineBottom) / 2});
    return buttons;
}

// The bytes of a file; empty when it is missing.
std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stand-in login and update server started as the run command starts it
// (`loginserver serve ACCOUNT_FILE`), on a copy of the sample account file;
// its standard output goes to a file beside the folder. The client logs in on
// the fixed server number 666, so that other runs on this machine (the run
// command, this test in another build) cannot hold its port, it listens on a
// loopback address of its own (127.x.y.z), which the folder's Servers.ini and
// Vornhal.ini then name.
struct StandInLoginServer {
    Reaper process;
    std::filesystem::path output;

    // False when it could not start or does not listen.
    bool Start(const LoginTestFolder& dir) {
        const std::filesystem::path accounts = dir.path().parent_path() / "Cuentas.txt";
        output = dir.path().parent_path() / "loginserver.txt";
        std::error_code ec;
        std::filesystem::copy_file(std::filesystem::path(BUILD_FOLDER) / "standin" / "Cuentas.txt", accounts,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return false;
        std::random_device random;
        for (int tries = 0; tries < 20; ++tries) {
            const std::string address = "127." + std::to_string(random() % 256) + "." + std::to_string(random() % 256) +
                                        "." + std::to_string(1 + random() % 254);
            if (Listen(accounts, address)) {
                NameServer(dir, address);
                return true;
            }
            if (!Said("cannot listen")) return false;
        }
        return false;
    }
    bool Listen(const std::filesystem::path& accounts, const std::string& address) {
        const std::string program = std::string(BUILD_FOLDER) + "/tools/loginserver/loginserver";
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (!freopen(output.c_str(), "w", stdout) || !freopen(output.c_str(), "a", stderr)) _exit(126);
            execl(program.c_str(), "loginserver", "serve", accounts.c_str(), "--address", address.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        process.pid = pid;
        process.done = false;
        // Its line says it listens; the deadline only bounds a hang.
        waitFor([&] { return Said("login server 666") || !process.running(); }, std::chrono::seconds(60));
        return process.running() && Said("login server 666");
    }
    static void NameServer(const LoginTestFolder& dir, const std::string& address) {
        std::ofstream(dir.path() / "Servers.ini", std::ios::binary)
            << "[Language]\r\nCode=ES\r\n[LoginServer]\r\nIP=" << address << "\r\n[UpdatesServer]\r\nIP=" << address
            << "\r\n";
        std::string launcher = FileText(dir.path() / "Vornhal.ini");
        const std::string::size_type at = launcher.find("IP=127.0.0.1");
        if (at != std::string::npos) launcher.replace(at, 12, "IP=" + address);
        std::ofstream(dir.path() / "Vornhal.ini", std::ios::binary) << launcher;
    }
    bool Said(const char* text) const { return Output().find(text) != std::string::npos; }
    std::string Output() const { return FileText(output); }
};

// The road a person takes with the sample folder and the stand-in servers of
// the run command: the launcher's Play, the client's main menu, "Conectar",
// the sample account typed into the login screen and its button clicked, the
// character choice with the account's three characters; one of them deleted
// to free its slot, the new-account screen, both pages of the character
// generator. The buttons are clicked where the folder's Menu2.INI places them.
// Each screen is told by its pixels, and its X screenshot is kept. The server
// works on a copy of the build's account file, which stays as it was.
TEST(LauncherProgram, TheSampleAccountGoesFromPlayToTheGeneratorUnderX) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const std::filesystem::path accountFile = std::filesystem::path(BUILD_FOLDER) / "standin" / "Cuentas.txt";
    LoginTestFolder dir;
    MakeSampleGame(dir);
    if (HasFatalFailure()) return;
    const std::string accountsBefore = FileText(accountFile);
    ASSERT_FALSE(accountsBefore.empty()) << accountFile;
    const ScreenLayouts layouts(dir.path() / "data" / "config" / "Menu2.INI");
    StandInLoginServer server;
    ASSERT_TRUE(server.Start(dir)) << "the stand-in login server did not start: " << server.Output();
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    Reaper launcher, client;
    std::string window;
    bool skipped = false;
    PlayUntilTheClientShows(dir, nullptr, launcher, client, window, skipped);
    if (skipped) GTEST_SKIP() << "the program has no SDL2 backend";
    if (HasFatalFailure()) return;
    auto clientLog = [&] {
        return "\nZRN2debug.txt:\n" + dir.TempGameFolder::Read("ZRN2debug.txt") + "\nloginserver:\n" + server.Output();
    };
    // A new screen: most of the picture changed from the last one, and two
    // shots in a row agree (the screen has settled; the characters' idle
    // motions change little of it). The deadline only bounds a hang. Nothing
    // is taken as seen before the first screen: on a loaded machine the first
    // look may come after the loading screen, when the licence already shows,
    // so the licence is told by its look alone.
    std::vector<std::uint8_t> last;
    auto nextScreen = [&](const char* name, const std::function<bool(const std::vector<std::uint8_t>&)>& looks = {},
                          int seconds = 120) {
        std::vector<std::uint8_t> shot, previous;
        const bool seen = waitFor([&] {
            previous = std::move(shot);
            shot = WindowPixels(window, kScreenW, kScreenH);
            return !shot.empty() && ChangedShare(shot, last) > 0.05 && ChangedShare(shot, previous) < 0.02 &&
                   (!looks || looks(shot));
        }, std::chrono::seconds(seconds));
        if (seconds >= 120) {
            EXPECT_TRUE(seen) << name << " did not appear" << clientLog();
        }
        if (seen) {
            KeepScreenshot(window, name);
            last = shot;
        }
        return seen;
    };
    // The client reads the mouse and the keys once a frame: a click held for
    // less than a frame is not seen. A person's click is held longer, and
    // clicks again when the screen does not answer; so here, with the hold
    // doubled each time, until the next screen appears.
    auto xdo = [&](const std::string& args) {
        EXPECT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
    };
    auto pressUntil = [&](Point p, const char* name,
                          const std::function<bool(const std::vector<std::uint8_t>&)>& looks = {}) {
        for (double hold = 0.2; hold < 7; hold *= 2) {
            const std::string h = std::to_string(hold);
            xdo("mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep " + h +
                " mousedown 1 sleep " + h + " mouseup 1");
            if (nextScreen(name, looks, hold < 3 ? 15 : 120)) return true;
        }
        return false;
    };
    // Waits until a box of the screen (640 x 480 points) changes from `before`.
    auto boxChanges = [&](const std::vector<std::uint8_t>& before, int x0, int y0, int x1, int y1, const char* what) {
        std::vector<std::uint8_t> now;
        const bool seen = waitFor([&] {
            now = WindowPixels(window, kScreenW, kScreenH);
            return ChangedPixels(before, now, x0, y0, x1, y1) > 8;
        }, std::chrono::seconds(120));
        EXPECT_TRUE(seen) << what << clientLog();
        return seen;
    };
    xdo("windowfocus --sync " + window);

    // The first run shows the licence; the person accepts it.
    // Its black page covers the loading screen's sky.
    // A drawn screen (not the black one before the first frame) with the black page.
    ASSERT_TRUE(nextScreen("licence", [](const std::vector<std::uint8_t>& shot) {
        const auto page = MeanColour(shot, kScreenW, 245, 300, 345, 340);
        return BrightnessSpread(shot) > 12.0 && page[0] + page[1] + page[2] < 40;
    }));
    ASSERT_TRUE(pressUntil(OnScreen(270, 442), "main-menu"));  // Acepto
    ASSERT_TRUE(pressUntil(layouts.TextButton("MAINMENU", "Conectar"), "login"));
    // The account's name shows in its field; Tab, held until the caret shows in
    // the password's field, moves there; the password shows there.
    std::vector<std::uint8_t> before = WindowPixels(window, kScreenW, kScreenH);
    xdo("type prueba1");
    ASSERT_TRUE(boxChanges(before, 250, 115, 500, 160, "the account's name is not shown"));
    before = WindowPixels(window, kScreenW, kScreenH);
    xdo("keydown Tab");
    const bool moved = boxChanges(before, 250, 193, 500, 238, "Tab did not move to the password");
    xdo("keyup Tab");
    ASSERT_TRUE(moved);
    before = WindowPixels(window, kScreenW, kScreenH);
    xdo("type brenmoor");
    ASSERT_TRUE(boxChanges(before, 250, 193, 500, 238, "the password is not shown"));
    KeepScreenshot(window, "login-filled");
    // The character choice: the first character selected, lit in orange.
    ASSERT_TRUE(pressUntil(layouts.TextButton("CONEX_OK", "Conectar"), "character-choice",
                           [](const std::vector<std::uint8_t>& shot) {
                               const auto lit = MeanColour(shot, kScreenW, 115, 240, 150, 300);
                               return lit[0] > 80 && lit[0] > lit[1] + 20 && lit[1] > lit[2];
                           }));
    EXPECT_TRUE(server.process.running()) << server.Output();

    // A screen that shows white (lit) text around a point.
    auto shows = [](Point at) {
        return [at](const std::vector<std::uint8_t>& shot) { return WhiteAround(shot, at, 40, 13) > 50; };
    };
    // Borrar asks first; the question's first button, Aceptar, deletes the
    // selected character: its slot is empty and Crear is offered (lit white).
    ASSERT_TRUE(pressUntil(layouts.TextButton("INFO_MODELOS", "Borrar"), "delete-question",
                           [](const std::vector<std::uint8_t>& shot) { return QuestionButtons(shot).size() == 2; }));
    const std::vector<Point> answers = QuestionButtons(last);
    const Point create = layouts.TextButton("INFO_MODELOS", "Crear");
    ASSERT_TRUE(pressUntil(answers[0], "character-deleted", shows(create)));
    // Crear, for the emptied slot, leads to the new-account screen; its
    // Continuar to the generator, whose Continuar turns to its second page.
    // Each is told by a button or label that only it shows.
    const Point onward = layouts.TextButton("ELECBRENMOOR", "Continuar");
    const Point man = layouts.TextButton("GEN_FISICO", "h");
    ASSERT_TRUE(pressUntil(create, "new-account", shows(onward)));
    ASSERT_TRUE(pressUntil(onward, "generator", shows(man)));
    ASSERT_TRUE(pressUntil(layouts.TextButton("GEN_FISICO", "s"), "generator-description",
                           [&](const std::vector<std::uint8_t>& shot) { return !shows(man)(shot); }));
    EXPECT_TRUE(server.process.running()) << server.Output();
    EXPECT_EQ(FileText(accountFile), accountsBefore) << "the build's account file changed";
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
