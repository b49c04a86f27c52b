/*
 * Drives the client through its screens as a person would: xdotool moves, clicks and types, import
 * takes pictures, and progress is judged by pixels and by what the servers print. Layout points
 * are in 640 x 480 and scaled to the real window. The servers are child processes on a random
 * loopback address, which is written into the game folder's ini files once they listen. Each road
 * function starts on the screen where the one before it ended, so their order matters, and a
 * failed step ends the road.
 */
#include "x_road.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <utility>

// Multiplies before it divides, since these are integers: on a screen 1024 wide, x = 270 becomes
// 432, where dividing first would give 0.
XPoint OnScreen(int x, int y) { return {x * kScreenW / 640, y * kScreenH / 480}; }

// Tries done() at least once, even with a zero limit. The deadline is looked at only between
// tries, so a slow done() can overrun it.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool Reaper::running() {
    // A child's status can be collected only once. After that done keeps the pid from being waited
    // for or killed again, when the system may have given it to another process.
    if (pid > 0 && !done && waitpid(pid, &status, WNOHANG) == pid) done = true;
    return pid > 0 && !done;
}

// Reads what running() stored, so it stays false until a call of running() has seen the end. Death
// by a signal is false as well.
bool Reaper::exitedWith(int code) const { return done && WIFEXITED(status) && WEXITSTATUS(status) == code; }

Reaper::~Reaper() {
    if (pid <= 0 || done) return;
    // SIGKILL cannot be caught or ignored, so the wait after it ends.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Gathers all the output whatever the exit status. Line ends inside the text stay; those at its
// end go.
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

std::string FileText(const std::filesystem::path& file) {
    // A file that cannot be opened reads as empty text, so a log can be polled before its program
    // has made it.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- Pixels -------------------------------------------------------------------------------------

XShot WindowPixels(const std::string& window, int w, int h, const std::string& display) {
    // The crop fixes the picture's size from the top-left corner, so the number of bytes to expect
    // is known before the command runs.
    const std::string cmd = (display.empty() ? std::string() : "DISPLAY=" + display + " ") + "import -window " + window + " -crop " + std::to_string(w) + "x" + std::to_string(h) +
                            "+0+0 -depth 8 rgba:- 2>/dev/null";
    XShot pixels(static_cast<std::size_t>(w) * h * 4);
    std::size_t got = 0;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        got = fread(pixels.data(), 1, pixels.size(), p);
        pclose(p);
    }
    // A window that is gone or too small gives fewer bytes. Callers get an empty picture then, not
    // one with a zeroed rest that would be compared as if it were whole.
    if (got != pixels.size()) pixels.clear();
    return pixels;
}

// The right and bottom edges are left out of the box, which must lie inside a picture w pixels
// wide. An empty box gives black.
std::array<int, 3> MeanColour(const XShot& rgba, int w, int x0, int y0, int x1, int y1) {
    long sum[3] = {}, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n)
            for (int c = 0; c < 3; ++c) sum[c] += rgba[(static_cast<std::size_t>(y) * w + x) * 4 + c];
    if (n == 0) return {0, 0, 0};
    return {static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
}

// The standard deviation of the pixels' grey levels: a picture of one colour gives 0, one half
// black and half white gives 127.5.
double BrightnessSpread(const XShot& rgba) {
    const std::size_t n = rgba.size() / 4;
    if (n == 0) return 0;
    double sum = 0, squares = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = (rgba[4 * i] + rgba[4 * i + 1] + rgba[4 * i + 2]) / 3.0;
        sum += v;
        squares += v * v;
    }
    const double mean = sum / static_cast<double>(n);
    // On a flat picture rounding can leave the difference just below zero, and the root of that
    // would not be a number.
    return std::sqrt(std::max(0.0, squares / static_cast<double>(n) - mean * mean));
}

namespace {

// Two RGBA pixels that differ clearly (more than compression and dithering do).
bool Differs(const std::uint8_t* a, const std::uint8_t* b) {
    // Adds up the three colour differences and leaves alpha out: 16 in each channel makes 48 and
    // still counts as equal, while 17, 16 and 16 count as a change.
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 48;
}

// Calls `changed` for each pixel of a box (640 x 480 points) that differs clearly.
template <typename F>
void ForChangedPixels(const XShot& a, const XShot& b, int x0, int y0, int x1, int y1, F changed) {
    // A missing or odd-sized picture reports no changed pixels here, whereas ChangedShare calls it
    // wholly changed.
    if (a.size() != b.size() || a.size() != static_cast<std::size_t>(kScreenW) * kScreenH * 4) return;
    const XPoint from = OnScreen(x0, y0), to = OnScreen(x1, y1);
    for (int y = from.y; y < to.y; ++y)
        for (int x = from.x; x < to.x; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * kScreenW + x) * 4;
            if (Differs(&a[i], &b[i])) changed(x, y);
        }
}

}  // namespace

double ChangedShare(const XShot& a, const XShot& b) {
    // Because of this, the first look passes NextScreen's test against an empty last_ but fails
    // its test for stillness, so at least two looks are needed.
    if (a.size() != b.size() || a.empty()) return 1.0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4) changed += Differs(&a[i], &b[i]);
    return static_cast<double>(changed) / static_cast<double>(a.size() / 4);
}

int ChangedPixels(const XShot& a, const XShot& b, int x0, int y0, int x1, int y1) {
    int changed = 0;
    ForChangedPixels(a, b, x0, y0, x1, y1, [&](int, int) { ++changed; });
    return changed;
}

// The bounds are 640 x 480 points but the result is in screen pixels. When nothing changed, the
// box comes back with its initial values.
PixelBox ChangedBox(const XShot& a, const XShot& b, int x0, int y0, int x1, int y1) {
    PixelBox box;
    ForChangedPixels(a, b, x0, y0, x1, y1, [&](int x, int y) {
        box.l = std::min(box.l, x), box.r = std::max(box.r, x);
        box.t = std::min(box.t, y), box.b = std::max(box.b, y);
    });
    return box;
}

// The caller must have checked that the shot is full size and the point inside it.
const std::uint8_t* ScreenPixel(const XShot& shot, int x, int y) {
    return shot.data() + (static_cast<std::size_t>(y) * kScreenW + x) * 4;
}
bool IsWhite(const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
// Gold has red and green well above blue: 180, 140, 60 passes, while white and grey fail because
// their channels are equal.
bool IsFrameGold(const std::uint8_t* p) { return p[0] > 100 && p[0] > p[2] + 60 && p[1] > p[2] + 40; }

int WhiteAround(const XShot& shot, XPoint at, int halfWidth, int halfHeight) {
    if (shot.size() != static_cast<std::size_t>(kScreenW) * kScreenH * 4) return 0;
    int n = 0;
    // The box is clipped to the screen, so a point near an edge simply counts fewer pixels.
    for (int y = std::max(0, at.y - halfHeight); y < std::min(kScreenH, at.y + halfHeight); ++y)
        for (int x = std::max(0, at.x - halfWidth); x < std::min(kScreenW, at.x + halfWidth); ++x)
            n += IsWhite(ScreenPixel(shot, x, y));
    return n;
}

XLooks ShowsTextAt(XPoint at) {
    // The point is captured by value because the returned test outlives this call. Its box is 80 x
    // 26 pixels, of which more than 50 must be white.
    return [at](const XShot& shot) { return WhiteAround(shot, at, 40, 13) > 50; };
}

// The window's black inside ends at its frame's gold edge below the centre and
// to both sides; the buttons' white words are the lowest line of text inside,
// one group a button.
std::vector<XPoint> QuestionButtons(const XShot& shot) {
    if (shot.size() != static_cast<std::size_t>(kScreenW) * kScreenH * 4) return {};
    const int cx = kScreenW / 2;
    // One walk goes down from the centre to the gold edge, then two go sideways two rows above it,
    // so that they run over the inside and not along the edge itself. No gold below the centre
    // means no window.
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
    // Goes up from the frame to the first row with white in it, then on up while rows still have
    // some; that gives the top and bottom of the lowest text line. Neither walk goes above the
    // middle of the screen.
    int lineBottom = bottom - 1;
    while (lineBottom > kScreenH / 2 && !rowHasText(lineBottom)) --lineBottom;
    int lineTop = lineBottom;
    while (lineTop > kScreenH / 2 && rowHasText(lineTop - 1)) --lineTop;
    if (lineBottom <= kScreenH / 2) return {};
    // Words of one button lie closer together than the gap between buttons.
    constexpr int kButtonGap = 20;
    // Columns of text are joined into groups by their distance. Text at 100 to 130 and 180 to 200
    // lies 50 apart and makes two buttons, centred at 115 and 190; a gap of 10 would only extend
    // the first.
    std::vector<XPoint> buttons;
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
    // The last group has no later text to close it, so it is added here.
    if (start >= 0) buttons.push_back({(start + last) / 2, (lineTop + lineBottom) / 2});
    return buttons;
}

// ---- Layouts ------------------------------------------------------------------------------------

ScreenLayouts::ScreenLayouts(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The list of the current section. While it is null, lines before the first heading are
    // dropped; a heading that comes twice adds to the same list.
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

std::vector<ScreenLayouts::Entry> ScreenLayouts::Entries(const std::string& section) const {
    std::vector<Entry> entries;
    const auto s = sections_.find(section);
    if (s == sections_.end()) return entries;
    // Four lines make one entry: a name and three numbers. An incomplete group at the end is
    // dropped, and a line that is no number reads as 0.
    for (std::size_t i = 0; i + 3 < s->second.size(); i += 4)
        entries.push_back({s->second[i], std::atoi(s->second[i + 1].c_str()), std::atoi(s->second[i + 2].c_str()),
                           std::atoi(s->second[i + 3].c_str())});
    return entries;
}

XPoint ScreenLayouts::TextButton(const std::string& section, const std::string& name) const {
    // A button's y is the top of its text; its middle is this far below.
    constexpr int kTextHalfHeight = 8;
    // With align 1 the entry's x is already the middle of the text, so only y needs moving before
    // the point is scaled.
    for (const Entry& e : Entries(section))
        if (e.name == name && e.align == 1) return OnScreen(e.x, e.y + kTextHalfHeight);
    ADD_FAILURE() << "no centred button " << name << " in [" << section << "] of Menu2.INI";
    // ADD_FAILURE records the failure without leaving the function, so some point must still be
    // returned.
    return {0, 0};
}

XPoint HudBarButton(const ScreenLayouts& layouts, std::size_t button) {
    const std::vector<ScreenLayouts::Entry> bar = layouts.Entries("NEWICONBAR");
    if (button >= bar.size()) {
        ADD_FAILURE() << "Menu2.INI has no button " << button << " in [NEWICONBAR]";
        return {0, 0};
    }
    const ScreenLayouts::Entry& e = bar[button];
    // The first seven buttons are hit 8 right of and 8 below their entry. Later ones go by align:
    // x = 500 gives 500 for align 1, 438 for 2 and 562 otherwise. Unlike TextButton, this does not
    // scale the point with OnScreen.
    if (button < 7) return {e.x + 8, e.y + 8};
    return {e.align == 1 ? e.x : e.align == 2 ? e.x - 62 : e.x + 62, e.y + 8};
}

// ---- The stand-in servers -----------------------------------------------------------------------

namespace {

// Forks a program with its standard output and error going to `output`.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& output) {
    const pid_t pid = fork();
    // The parent leaves here with the child's pid, or with -1 when the fork failed; only the child
    // goes on.
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // also when the test itself is killed
    // The error stream is opened for appending so that it does not empty the file again. _exit
    // skips the exit handlers and buffered output the child copied from the test.
    if (!freopen(output.c_str(), "w", stdout) || !freopen(output.c_str(), "a", stderr)) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // execv returns only when the program could not be started.
    _exit(127);
}

}  // namespace

// Counts places where the text occurs, so a line holding it twice counts as two. The text must not
// be empty, or the search would never move on.
int StandInServers::GameLines(const std::string& text) const {
    const std::string out = GameOutput();
    int n = 0;
    for (std::size_t at = 0; (at = out.find(text, at)) != std::string::npos; at += text.size()) ++n;
    return n;
}

// Returns what follows the prefix on the first matching line. Lines count from 0, so a caller can
// pass an earlier GameLineCount as from to pass over old output.
std::string StandInServers::GameLine(const std::string& prefix, int from) const {
    const std::string out = GameOutput();
    int line = 0;
    for (std::size_t at = 0; at < out.size(); ++line) {
        // An unfinished last line has no line feed; the end of the text stands in for it, and the
        // next step then leaves the loop.
        const std::size_t end = std::min(out.find('\n', at), out.size());
        if (line >= from && out.compare(at, prefix.size(), prefix) == 0)
            return out.substr(at + prefix.size(), end - at - prefix.size());
        at = end + 1;
    }
    return "";
}

int StandInServers::GameLineCount() const {
    const std::string out = GameOutput();
    // A line still being written is not counted, so a search starting from this number will see it
    // once it is whole.
    return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
}

bool StandInServers::Start(const std::filesystem::path& folder, const std::filesystem::path& build,
                           bool withGameServer) {
    const std::filesystem::path accounts = folder.parent_path() / "Cuentas.txt";
    loginOutput = folder.parent_path() / "loginserver.txt";
    gameOutput = folder.parent_path() / "gameserver.txt";
    std::error_code ec;
    std::filesystem::copy_file(build / "standin" / "Cuentas-muestra.txt", accounts,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
    // The edit works on the fresh copy and not on the sample, so each start begins from the same
    // accounts.
    if (editAccounts) {
        const std::string edited = editAccounts(FileText(accounts));
        // The unnamed stream closes at the end of this statement, so the file is whole before a
        // server reads it.
        std::ofstream(accounts, std::ios::binary | std::ios::trunc) << edited;
    }
    std::random_device random;
    for (int tries = 0; tries < 20; ++tries) {
        // On Linux the whole 127 block is loopback, so tests running side by side can each have an
        // address and need not fight over ports. The last number stays within 1 to 254.
        address = "127." + std::to_string(random() % 256) + "." + std::to_string(random() % 256) + "." +
                  std::to_string(1 + random() % 254);
        if (Listen(build, accounts, withGameServer)) {
            // Written only now because the address may change with each try.
            NameServer(folder);
            return true;
        }
        // Another address when this one's ports are taken; any other fault ends the start.
        if (!LoginSaid("cannot listen") && !GameSaid("cannot listen")) return false;
    }
    return false;
}

bool StandInServers::Listen(const std::filesystem::path& build, const std::filesystem::path& accounts,
                            bool withGameServer) {
    // What an earlier try left running goes first.
    for (Reaper* r : {&login, &game}) {
        // running() also collects a child that ended by itself, so only one still alive is killed.
        if (r->running()) {
            kill(r->pid, SIGKILL);
            waitpid(r->pid, nullptr, 0);
        }
        r->pid = -1;
        // A done left from the last child would make the new one look ended.
        r->done = false;
    }
    // Otherwise the text of an earlier try could be taken for the new game server's before that
    // one has opened its log.
    std::filesystem::remove(gameOutput);
    login.pid = StartProgram((build / "tools" / "loginserver" / "loginserver").string(),
                             {"loginserver", "serve", accounts.string(), "--address", address}, loginOutput);
    if (login.pid < 0) return false;
    // Each says it listens; the deadline only bounds a hang.
    WaitFor([&] { return LoginSaid("login server 666") || !login.running(); }, std::chrono::seconds(60));
    // The wait also ends when the program dies or time runs out, so both conditions are asked
    // again: a server that spoke and then ended does not count.
    if (!login.running() || !LoginSaid("login server 666")) return false;
    if (!withGameServer) return true;
    game.pid = StartProgram((build / "tools" / "gameserver" / "gameserver").string(),
                            {"gameserver", "--address", address}, gameOutput);
    if (game.pid < 0) return false;
    WaitFor([&] { return GameSaid("ready ") || !game.running(); }, std::chrono::seconds(60));
    return game.running() && GameSaid("ready ");
}

void StandInServers::NameServer(const std::filesystem::path& folder) const {
    std::ofstream(folder / "Servers.ini", std::ios::binary)
        << "[Language]\r\nCode=ES\r\n[LoginServer]\r\nIP=" << address << "\r\n[UpdatesServer]\r\nIP=" << address
        << "\r\n";
    std::string launcher = FileText(folder / "Vornhal.ini");
    const std::string::size_type at = launcher.find("IP=127.0.0.1");
    // 12 is the length of the text searched for. A file without that text is written back
    // unchanged.
    if (at != std::string::npos) launcher.replace(at, 12, "IP=" + address);
    std::ofstream(folder / "Vornhal.ini", std::ios::binary) << launcher;
}

bool MakeSampleGame(const std::filesystem::path& folder, const std::filesystem::path& build,
                    const std::filesystem::path& makeScript) {
    // The paths stand in single quotes for the shell, so they may hold spaces but no single quote.
    const std::string make = "SAMPLE_STAGE='" + (folder.parent_path() / "stage").string() + "' bash '" +
                             makeScript.string() + "' '" + build.string() + "' '" + folder.string() +
                             "' > /dev/null";
    EXPECT_EQ(std::system(make.c_str()), 0) << make;
    EXPECT_TRUE(std::filesystem::exists(folder / "Brenmoorclient.exe"));
    // The expectations above record a fault but do not stop, so the result tells the caller
    // whether to go on.
    return std::filesystem::exists(folder / "Brenmoorclient.exe");
}

// ---- The road -----------------------------------------------------------------------------------

XRoad::XRoad(std::string window, std::filesystem::path shots, std::function<std::string()> log, std::string display)
    : window_(std::move(window)), shots_(std::move(shots)), log_(std::move(log)), display_(std::move(display)) {}

// A prefix that sets DISPLAY for one command only and leaves this process's environment alone;
// with no display given, the command inherits the current one.
std::string XRoad::OnDisplay() const { return display_.empty() ? std::string() : "DISPLAY=" + display_ + " "; }

void XRoad::Xdo(const std::string& args) const {
    EXPECT_EQ(std::system((OnDisplay() + "xdotool " + args).c_str()), 0) << args;
}

void XRoad::Press(XPoint p, double hold) const {
    const std::string h = std::to_string(hold);
    // The whole gesture is one xdotool call, so the time needed to start programs does not stretch
    // the hold. The first sleep lets the pointer rest on the spot before the button goes down.
    Xdo("mousemove --window " + window_ + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep " + h +
        " mousedown 1 sleep " + h + " mouseup 1");
}

void XRoad::PointAt(XPoint p) const {
    Xdo("mousemove --window " + window_ + " " + std::to_string(p.x) + " " + std::to_string(p.y));
}

void XRoad::Keep(const char* name) const {
    // This look only judges the screen; import below takes another for the file, so the saved
    // picture may be slightly later. The other Keep saves exactly the shot it is given.
    EXPECT_GT(BrightnessSpread(Look()), 12.0) << name << " is blank";
    std::filesystem::create_directories(shots_);
    const std::string path = (shots_ / (std::string(name) + ".png")).string();
    EXPECT_EQ(std::system((OnDisplay() + "import -window " + window_ + " png:'" + path + "' 2>/dev/null").c_str()), 0)
        << path;
}

void XRoad::Keep(const XShot& shot, const char* name) const {
    ASSERT_EQ(shot.size(), static_cast<std::size_t>(kScreenW) * kScreenH * 4) << name;
    std::filesystem::create_directories(shots_);
    const std::string path = (shots_ / (std::string(name) + ".png")).string();
    // Raw pixels carry no header, so convert has to be told their size and depth.
    const std::string cmd = "convert -size " + std::to_string(kScreenW) + "x" + std::to_string(kScreenH) +
                            " -depth 8 rgba:- png:'" + path + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "w");
    ASSERT_NE(p, nullptr) << cmd;
    const std::size_t written = fwrite(shot.data(), 1, shot.size(), p);
    // pclose waits for convert to finish, and its status tells whether that went well.
    EXPECT_EQ(pclose(p), 0) << cmd;
    EXPECT_EQ(written, shot.size()) << path;
}

// Nothing is taken as seen before the first screen: on a loaded machine the
// first look may come after a short-lived screen, so the first screen is told
// by its look alone.
bool XRoad::NextScreen(const char* name, const XLooks& looks, int seconds, double still) {
    XShot shot, previous;
    const bool seen = WaitFor([&] {
        previous = std::move(shot);
        shot = Look();
        // The tests run in this order for a reason: looks() may index pixels, so the picture must
        // exist first. Then over 5 % must differ from the last kept screen, and less than still
        // from the look before, which rules out a screen that is still fading in.
        return !shot.empty() && ChangedShare(shot, last_) > 0.05 && ChangedShare(shot, previous) < still &&
               (!looks || looks(shot));
    }, std::chrono::seconds(seconds));
    // Shorter waits are tries that the caller may repeat, so only a long one records a failure.
    if (seconds >= 120) {
        EXPECT_TRUE(seen) << name << " did not appear" << Log();
    }
    if (seen) {
        Keep(name);
        // Changed only on success, so a repeated try is still compared with the screen it should
        // leave.
        last_ = shot;
    }
    return seen;
}

// A person's click is held long enough for the client to see it, and clicks
// again when the screen does not answer; so here, with the hold doubled each
// time, until the next screen appears.
bool XRoad::PressUntil(XPoint p, const char* name, const XLooks& looks) {
    // The holds are 0.2, 0.4, 0.8, 1.6, 3.2 and 6.4 seconds. The first four wait 15 seconds for
    // the screen; the last two wait 120, and a miss there is recorded as a failure even if the
    // next press succeeds.
    for (double hold = 0.2; hold < 7; hold *= 2) {
        Press(p, hold);
        if (NextScreen(name, looks, hold < 3 ? 15 : 120)) return true;
    }
    return false;
}

bool XRoad::BoxChanges(const XShot& before, int x0, int y0, int x1, int y1, const char* what) const {
    // More than 8 pixels must change, so a few stray ones do not count. A look that failed counts
    // as no change and is tried again.
    const bool seen = WaitFor([&] { return ChangedPixels(before, Look(), x0, y0, x1, y1) > 8; },
                              std::chrono::seconds(120));
    EXPECT_TRUE(seen) << what << Log();
    return seen;
}

XShot XRoad::Settled(double still, int seconds) const {
    XShot shot, previous;
    // When time runs out the last look is returned all the same, so it may still be moving, or be
    // empty.
    WaitFor([&] {
        previous = std::move(shot);
        shot = Look();
        return !shot.empty() && ChangedShare(shot, previous) < still;
    }, std::chrono::seconds(seconds));
    return shot;
}

bool RoadToTheLogin(XRoad& road, const ScreenLayouts& layouts) {
    return RoadToTheMainMenu(road) && road.PressUntil(layouts.TextButton("MAINMENU", "Conectar"), "login");
}

bool RoadToTheMainMenu(XRoad& road) {
    // Typed keys go to the window with the focus, and --sync waits until it has it.
    road.Xdo("windowfocus --sync " + road.window());
    // The first run shows the licence; the person accepts it. A drawn screen
    // (not the black one before the first frame) whose black page covers the
    // loading screen's sky.
    if (!road.NextScreen("licence", [](const XShot& shot) {
            // This box is in screen pixels, not in 640 x 480 points.
            const auto page = MeanColour(shot, kScreenW, 245, 300, 345, 340);
            return BrightnessSpread(shot) > 12.0 && page[0] + page[1] + page[2] < 40;
        }))
        return false;
    return road.PressUntil(OnScreen(270, 442), "main-menu");  // Acepto
}

bool RoadToTheCharacterChoice(XRoad& road, const ScreenLayouts& layouts) {
    if (!RoadToTheLogin(road, layouts)) return false;
    // The account's name shows in its field; Tab, held until the caret shows in
    // the password's field, moves there; the password shows there.
    XShot before = road.Look();
    road.Xdo("type prueba1");
    if (!road.BoxChanges(before, 250, 115, 500, 160, "the account's name is not shown")) return false;
    // Each step is compared with a look taken just before it, so the change seen belongs to that
    // step and not to the one before.
    before = road.Look();
    road.Xdo("keydown Tab");
    const bool moved = road.BoxChanges(before, 250, 193, 500, 238, "Tab did not move to the password");
    // Released before the result is tested, so a return on failure does not leave the key down.
    road.Xdo("keyup Tab");
    if (!moved) return false;
    before = road.Look();
    road.Xdo("type brenmoor");
    if (!road.BoxChanges(before, 250, 193, 500, 238, "the password is not shown")) return false;
    road.Keep("login-filled");
    return RoadFromTheLoginToTheChoice(road, layouts);
}

bool RoadFromTheLoginToTheChoice(XRoad& road, const ScreenLayouts& layouts) {
    // The character choice: the first character selected, lit in orange.
    return road.PressUntil(layouts.TextButton("CONEX_OK", "Conectar"), "character-choice", [](const XShot& shot) {
        const auto lit = MeanColour(shot, kScreenW, 115, 240, 150, 300);
        // Orange needs red over green by more than 20 and green over blue, so a grey or white
        // patch fails however bright it is.
        return lit[0] > 80 && lit[0] > lit[1] + 20 && lit[1] > lit[2];
    });
}

bool ShowsTheChatPanel(const XShot& shot) {
    const auto bar = MeanColour(shot, kScreenW, 12, 622, 1012, 636);
    // Asks for a brownish strip: a mean of 90, 60, 30 passes, while 90, 90, 90 fails.
    return bar[0] > 60 && bar[0] > bar[1] + 15 && bar[1] > bar[2] + 15;
}

bool RoadFromTheChoiceIntoTheRoom(XRoad& road, const ScreenLayouts& layouts, const StandInServers& servers,
                                  const std::string& nick, const std::string& room, const char* shot) {
    const XPoint entrar = layouts.TextButton("INFO_MODELOS", "Entrar");
    // The space at the end keeps a nick from matching a longer one that begins with it.
    const std::string joined = "joined " + nick + " ";
    bool join = false;
    // The same growing holds as in PressUntil, but here the game server's line proves that the
    // press worked, not a picture. The loop ends with the first join, so no further press lands in
    // the room.
    for (double hold = 0.2; hold < 7 && !join; hold *= 2) {
        road.Press(entrar, hold);
        join = WaitFor([&] { return servers.GameSaid(joined); }, std::chrono::seconds(hold < 3 ? 15 : 120));
    }
    EXPECT_TRUE(join) << "Entrar did not take " << nick << " to the game server" << road.Log();
    if (!join) return false;
    const std::string entered = "entered " + nick + " " + room;
    // The server's line and the chat panel must both be there: the line alone does not show that
    // the client has drawn the room. kRoomStill replaces the usual limit for stillness here.
    const bool shown = road.NextScreen(shot, [&](const XShot& s) { return servers.GameSaid(entered) && ShowsTheChatPanel(s); },
                                       240, kRoomStill);
    EXPECT_TRUE(shown) << nick << " did not come into " << room << road.Log();
    return shown;
}
