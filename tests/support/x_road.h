#pragma once
// A person's road through the real client's screens under X: the client's
// full-screen window looked at with ImageMagick's import and driven with
// xdotool only, the screens told by their pixels and kept as PNG
// screenshots; the stand-in servers of the run command started as
// processes on a loopback address of their own; the screens' layouts read
// from the game folder's Menu2.INI.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A point of the X screen.
struct XPoint {
    int x, y;
};

// The client draws 640 x 480 scaled to the full 1024 x 768 screen.
constexpr int kScreenW = 1024, kScreenH = 768;
// A point of the client's 640 x 480 screen on the X screen.
XPoint OnScreen(int x, int y);

// A screenshot: RGBA rows of the whole X screen (empty when it could not be taken).
using XShot = std::vector<std::uint8_t>;
// What a screen must look like to be taken as the one waited for.
using XLooks = std::function<bool(const XShot&)>;

// Polls `done` every 50 ms; false when `limit` passed first. The limits
// given by the road's callers only bound a hang.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit);

// A program started by the test, killed when the test ends before it does.
struct Reaper {
    pid_t pid = -1;
    bool done = false;
    int status = 0;
    // False once the program has ended (its status kept).
    bool running();
    bool exitedWith(int code) const;
    ~Reaper();
};

// The whole output of a shell command, without its last end of line.
std::string CommandOutput(const std::string& command);
// The bytes of a file; empty when it is missing.
std::string FileText(const std::filesystem::path& file);

// The pixels of an X window (RGBA rows of w x h); empty when import failed.
// `display` names the X display ("" for DISPLAY's).
XShot WindowPixels(const std::string& window, int w, int h, const std::string& display = "");
// The mean colour of a box of an RGBA picture of width w.
std::array<int, 3> MeanColour(const XShot& rgba, int w, int x0, int y0, int x1, int y1);
// The spread (standard deviation) of the brightness of an RGBA picture: near
// 0 for a black or a plain screen, tens for a drawn one.
double BrightnessSpread(const XShot& rgba);
// The share (0..1) of pixels of two screenshots that differ clearly.
double ChangedShare(const XShot& a, const XShot& b);
// The count of pixels of a box (in 640 x 480 screen points) that differ clearly between two screenshots.
int ChangedPixels(const XShot& a, const XShot& b, int x0, int y0, int x1, int y1);
// The box (X pixels: left, top, right, bottom) of the pixels that differ
// clearly between two screenshots within a box of 640 x 480 points; empty
// (right < left) when none do.
struct PixelBox {
    int l = kScreenW, t = kScreenH, r = -1, b = -1;
    bool empty() const { return r < l; }
};
PixelBox ChangedBox(const XShot& a, const XShot& b, int x0, int y0, int x1, int y1);
// A pixel of a screenshot of the full screen.
const std::uint8_t* ScreenPixel(const XShot& shot, int x, int y);
bool IsWhite(const std::uint8_t* p);
// The gold of the game windows' frames.
bool IsFrameGold(const std::uint8_t* p);
// The count of white (text) pixels in a box of the screen around a point.
int WhiteAround(const XShot& shot, XPoint at, int halfWidth, int halfHeight);
// A screen that shows white (lit) text around a point (a button offered).
XLooks ShowsTextAt(XPoint at);
// The centres of the buttons of the question window shown over the screen's
// centre, as a person finds them (see x_road.cpp); empty when no such window is seen.
std::vector<XPoint> QuestionButtons(const XShot& shot);

// The layouts of the client's full-screen screens and HUD panels, read from
// the game folder's Menu2.INI as the client reads them: in each section, four
// lines an entry (a name, x, y and the alignment), comments and empty lines skipped.
class ScreenLayouts {
public:
    struct Entry {
        std::string name;
        int x = 0, y = 0, align = 0;  // in 640 x 480 points; align 0 left, 1 centred, 2 right
    };
    explicit ScreenLayouts(const std::filesystem::path& file);
    // The entries of a section in their order (none when the file lacks it).
    std::vector<Entry> Entries(const std::string& section) const;
    // The centre of a centred text button (the first entry of that name) on
    // the X screen; fails the test when the section lacks it.
    XPoint TextButton(const std::string& section, const std::string& name) const;

private:
    std::map<std::string, std::vector<std::string>> sections_;
};

// The middle of a button of the HUD bar ([NEWICONBAR] of Menu2.INI, at the
// screen's top left), in 640 x 480 points: the image buttons 0 to 6 a little
// inside their top-left corner, the text buttons 7 and 8 (124 points wide) in
// the middle of their text by their alignment. Fails the test when the
// layout has no such entry.
XPoint HudBarButton(const ScreenLayouts& layouts, std::size_t button);

// The stand-in login and update server started as the run command starts it
// (`loginserver serve ACCOUNT_FILE`), on a copy of the build's sample account
// file as the repository gives it (not the run command's, which a player's
// characters change), and with it, when asked, the stand-in game server (`gameserver
// --address`) that the login server lists at its own address. The client
// logs in on the fixed server number 666, so that other runs on this machine
// (the run command, this test in another build) cannot hold its ports, both
// listen on a loopback address of their own (127.x.y.z), which the folder's
// Servers.ini and Vornhal.ini then name. Their standard output goes to files
// beside the folder.
struct StandInServers {
    Reaper login, game;
    std::filesystem::path loginOutput, gameOutput;
    std::string address;
    // Changes the copy of the account file before the login server reads it, when set.
    std::function<std::string(const std::string&)> editAccounts;

    // False when one could not start or does not listen.
    bool Start(const std::filesystem::path& folder, const std::filesystem::path& build, bool withGameServer);
    bool LoginSaid(const char* text) const { return LoginOutput().find(text) != std::string::npos; }
    bool GameSaid(const std::string& text) const { return GameOutput().find(text) != std::string::npos; }
    // The count of the game server's lines that hold a text.
    int GameLines(const std::string& text) const;
    // The rest of the game server's first line that starts with `prefix`
    // after line `from` (0: the first line), or "".
    std::string GameLine(const std::string& prefix, int from = 0) const;
    // The count of lines the game server has written.
    int GameLineCount() const;
    std::string LoginOutput() const { return FileText(loginOutput); }
    std::string GameOutput() const { return FileText(gameOutput); }

private:
    bool Listen(const std::filesystem::path& build, const std::filesystem::path& accounts, bool withGameServer);
    void NameServer(const std::filesystem::path& folder) const;
};

// The sample game folder, programs included, made in `folder` by make.sh
// from the build; false (with the test failed) when it could not be made.
bool MakeSampleGame(const std::filesystem::path& folder, const std::filesystem::path& build,
                    const std::filesystem::path& makeScript);

// The client's full-screen window on the road, and the screenshots kept of
// it in a folder of the build's test artefacts.
class XRoad {
public:
    // `log` tells what the client and the servers said, for failure messages;
    // `display` names the window's X display ("" for DISPLAY's).
    XRoad(std::string window, std::filesystem::path shots, std::function<std::string()> log,
          std::string display = "");

    const std::string& window() const { return window_; }
    const std::string& display() const { return display_; }
    // The folder of the road's screenshots.
    const std::filesystem::path& shots() const { return shots_; }
    // The last screen seen as new (empty before the first).
    const XShot& last() const { return last_; }
    XShot Look() const { return WindowPixels(window_, kScreenW, kScreenH, display_); }
    std::string Log() const { return log_ ? log_() : std::string(); }
    // Runs xdotool with the arguments on the road's display; the test fails when it does.
    void Xdo(const std::string& args) const;
    // A shell command's prefix that points it at the road's display.
    std::string OnDisplay() const;
    // The pointer moved to p, the left button held there for `hold` seconds
    // after it came and before it goes up: the client reads the mouse once a
    // frame, and misses a click held for less than a frame.
    void Press(XPoint p, double hold) const;
    // The pointer moved to p, nothing pressed.
    void PointAt(XPoint p) const;
    // The window's picture as `name`.png among the road's screenshots, once it
    // is seen to hold a drawn screen (not a black or plain one).
    void Keep(const char* name) const;
    // A screenshot taken earlier as `name`.png among the road's screenshots:
    // the very picture a step judged, when what it shows may pass.
    void Keep(const XShot& shot, const char* name) const;

    // A new screen: most of the picture changed from the last one, and two
    // shots in a row agree but for a share `still` of their pixels (the
    // screen has settled; idle motions change little of it), and it looks as
    // `looks` asks. Kept as `name`. The deadline only bounds a hang; the test
    // fails when a wait of 120 s or more passes without it.
    bool NextScreen(const char* name, const XLooks& looks = {}, int seconds = 120, double still = kStill);
    // Presses the left button at p until the next screen appears (see x_road.cpp).
    bool PressUntil(XPoint p, const char* name, const XLooks& looks = {});
    // Waits until a box of the screen (640 x 480 points) changes from `before`.
    bool BoxChanges(const XShot& before, int x0, int y0, int x1, int y1, const char* what) const;
    // Waits until the screen settles (two shots in a row agree but for a
    // share `still` of their pixels) and returns it.
    XShot Settled(double still = kStill, int seconds = 120) const;
    // The share of pixels that a settled screen of the front end changes between two looks, at the most.
    static constexpr double kStill = 0.02;

private:
    std::string window_;
    std::filesystem::path shots_;
    std::function<std::string()> log_;
    std::string display_;
    XShot last_;
};

// The road from the licence of the client's first run to the character
// choice: the licence accepted, the main menu's "Conectar", the sample account
// typed into the login screen (its name, Tab, its password) and the login's
// "Conectar" clicked; the character choice shows with its first character
// selected. Each screen is kept. False (with the test failed) when a screen
// did not come.
bool RoadToTheCharacterChoice(XRoad& road, const ScreenLayouts& layouts);
// Its first part: the licence accepted and the main menu's "Conectar" to the login screen.
bool RoadToTheLogin(XRoad& road, const ScreenLayouts& layouts);
// The start of that: the licence of the first run accepted, the main menu shown.
bool RoadToTheMainMenu(XRoad& road);
// Its last part: the filled login's "Conectar" to the character choice.
bool RoadFromTheLoginToTheChoice(XRoad& road, const ScreenLayouts& layouts);

// The room's screen is told from the loading screen before it by the chat
// panel along the bottom: its brown title bar across the screen.
bool ShowsTheChatPanel(const XShot& shot);
// The figures' idle motions change up to about 5% of the room's screen
// between two looks: a settled room changes less than this.
constexpr double kRoomStill = 0.08;
// From the character choice into the room: Entrar (a centred button of
// [INFO_MODELOS]) pressed until the game server sees `nick` join (pressed
// again, held longer, only while nobody joined: a press that the loading
// room took would land on the room), then the first room's screen waited
// for (the server said "entered <nick> <room>", e.g. room "1 CELDA_A", and
// the chat panel shows) and kept as `shot`. False (with the test failed) when it did not come.
bool RoadFromTheChoiceIntoTheRoom(XRoad& road, const ScreenLayouts& layouts, const StandInServers& servers,
                                  const std::string& nick, const std::string& room, const char* shot = "room");
