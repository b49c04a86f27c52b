#pragma once
// The player's road: the real client of the sample folder against the
// stand-in servers as the run command starts them, each client on a private
// X server of its own, driven by X mouse moves, clicks and key presses only
// (xdotool). The client's screen report (BRENMOOR_SCREEN_REPORT) says where
// things are drawn, so a test finds the spot to click; every action is still
// a real X event through the SDL backend. Screenshots go to
// <build>/test-artefacts/road/<feature>/.
//
// The test program is built with BUILD_FOLDER and SAMPLE_GAME_MAKE (make.sh
// of the sample folder).

#include "game_folder.h"
#include "x_display.h"
#include "x_road.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A rectangle of the client's 640 x 480 screen, edges included.
struct ScreenBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0 || y1 < y0; }
    bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    bool Overlaps(const ScreenBox& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    // Its middle on the X screen.
    XPoint Middle() const { return OnScreen((x0 + x1) / 2, (y0 + y1) / 2); }
    // Its middle in 640 x 480 points.
    XPoint Centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};

// One reading of the client's screen report (see client/kernel/ScreenReport.h).
struct ScreenReport {
    struct Entity {
        unsigned long id;
        std::string kind;  // self, player, npc, vendor, hotzone
        ScreenBox box;
        std::string name;
        int status = -1;                  // 0 standing, 1 walking, 3 running, 5 and 6 turning ...
        float x = 0, y = 0, z = 0;        // where it stands in the room
        float heading = 0;                // radians
        std::optional<ScreenBox> label;   // its name label, when drawn
    };
    struct Named {
        unsigned long id;  // a door's code, a box's index, a character slot
        ScreenBox box;
        std::string name;
    };
    struct Window {
        unsigned long id;
        ScreenBox box;
    };
    struct Control {
        unsigned long window, id;
        ScreenBox box;
    };
    struct Row {
        unsigned long window, list;
        int index;
        ScreenBox box;
        std::string text;
    };
    // A fighter's figure in the arena.
    struct Fighter {
        int record = -1;  // 64 the own
        int slot = 0, team = 0, state = 0, hitPoints = 0, maxHitPoints = 0;
        ScreenBox box;
        std::string name;
    };
    // The fight as the local player sees it.
    struct Fight {
        int turn = -1;  // the record whose turn it is (64 the own)
        int actionPoints = 0, attacks = 0, countdown = 0;
        bool over = false;
        bool busy = false;     // a fighter's figure plays queued commands: no input is read
        bool waiting = false;  // an attack was sent and its result has not come
        // The own turn, ready for the player's input.
        bool Ours() const { return turn == 64 && !busy && !waiting && !over; }
    };
    // An icon of the open options wheel and its entry.
    struct Option {
        int place = 0, page = 0, id = 0;
        bool used = false;
        ScreenBox box;
    };
    // A shared screen button or label, or a slide-out panel's button.
    struct Button {
        int panel;  // 0 for the shared screen buttons
        int index;
        int kind, state;  // kind 1 text, 2 image, 3 label; state 0 normal, 1 pointer over, 2 disabled, 3 selected
        ScreenBox box;
        std::string text;
    };
    unsigned long frame = 0;
    unsigned long time = 0;  // the client's tick count (ms) when it was written
    int state = -1;  // game_status: 0 the room, 9 the object windows, 11 the character choice
    int camera = -1;  // the room's camera in use
    int action = -1, actionOption = 0;  // the HUD action chosen: 0 talk ... 4 examine; -1 none
    int panel = 0, panelButton = -1;    // the HUD panel holding the pointer (0 none) and its button under it
    // The last of the room's clicks carried out (count 0: none yet), the first
    // frame after it in which the own figure stood elsewhere (0: not yet), and
    // the frames between in which it neither moved nor turned.
    struct Click {
        unsigned long count = 0, frame = 0, time = 0;
        unsigned long movedFrame = 0, movedTime = 0, stillFrames = 0;
    } click;
    int aux = -1;  // in state 9 the modal window (7 clan creation, 8 clan information, 9 clan invitation, 11 level-up, 12 agenda)
    // In the level-up window (aux 11): the stat and skill points left to spend.
    std::optional<std::pair<int, int>> levelUp;
    XPoint pointer{-1, -1};
    bool busy = false;  // the busy cursor shows: the client takes no clicks
    std::optional<ScreenBox> input;  // the text field the typing goes to, if any
    std::size_t inputLength = 0;      // the length of its text
    std::vector<Entity> entities;
    std::vector<Named> doors, boxes, slots;
    std::vector<Named> worn;  // the equipment panel's slots that hold an object (id: its control)
    std::optional<Named> hover;  // the hover text drawn, if any (its text upper-cased)
    std::optional<Named> described;  // an object's description box drawn, if any (id: the object's)
    std::vector<Window> windows;  // top first
    std::vector<Control> controls;
    std::vector<Row> rows;
    std::optional<Fight> fight;         // in a fight only
    std::vector<Fighter> fighters;
    int wheelPage = 0;                  // 0: the wheel is closed
    ScreenBox wheel;
    std::vector<Option> options;
    std::vector<Button> buttons;  // the shared ones, then the panels'
    // The records of other kinds, each its kind and the rest of its line.
    std::vector<std::pair<std::string, std::string>> others;

    // Parses the file's text; what does not read is left out.
    static ScreenReport Parse(const std::string& text);
    // The first of its kind and name ("" any name), or null.
    const Entity* FindEntity(const std::string& kind, const std::string& name = "") const;
    const Entity* Self() const { return FindEntity("self"); }
    const Named* FindDoor(const std::string& name) const;
    const Named* FindBox(const std::string& name) const;
    const Named* FindSlot(const std::string& name) const;
    const Named* FindWorn(const std::string& name) const;
    // The first row of a window whose text starts with `text`, or null.
    const Row* FindRow(unsigned long window, const std::string& text) const;
    const Window* FindWindow(unsigned long id) const;
    const Fighter* FindFighter(int record) const;
    // The wheel's icon of an entry of the page shown, or null.
    const Option* FindOption(int page, int id) const;
    // The topmost window holding a point (640 x 480), or null.
    const Window* WindowAt(int x, int y) const;
    // Points of a box every `step` points, from its middle outwards, below
    // the HUD bar and outside the windows (640 x 480).
    std::vector<XPoint> SpotsOf(const ScreenBox& box, int step = 10) const;
    // The rows of a window's lists, in their order.
    std::vector<Row> RowsOf(unsigned long window) const;
    // The first control of a window with that id, or null.
    const Control* FindControl(unsigned long window, unsigned long id) const;
    // A shared screen button (panel 0) or a panel's button by its index, or null.
    const Button* FindButton(int panelId, int index) const;
};

// The stand-in servers' log lines that a test waits for.
struct ServerLog {
    const StandInServers& servers;
    // The count of lines holding a text now; a later wait counts past it.
    int Count(const std::string& text) const { return servers.GameLines(text); }
    // Waits (120 s at most) until more than `before` lines hold the text.
    bool WaitMore(const std::string& text, int before, std::chrono::seconds limit = std::chrono::seconds(120)) const;
};

class RoadWorld;

// One client on the road: its own X server, the real program started from
// the sample folder as the README's "start the client directly" does, and
// the X road that drives it.
class RoadPlayer {
public:
    RoadPlayer(RoadWorld& world, std::string nick, std::string shots);
    ~RoadPlayer();
    RoadPlayer(const RoadPlayer&) = delete;
    RoadPlayer& operator=(const RoadPlayer&) = delete;

    const std::string& nick() const { return nick_; }
    XRoad& road() { return *road_; }
    const ScreenLayouts& layouts() const;
    Reaper client;

    // The latest screen report (empty before the first).
    ScreenReport Report() const;
    // Waits until a report of a frame after now holds what `ok` asks (120 s
    // at most); the last report read is left in `seen`.
    bool WaitReport(const std::function<bool(const ScreenReport&)>& ok, ScreenReport* seen = nullptr,
                    std::chrono::seconds limit = std::chrono::seconds(120)) const;
    // Waits (120 s at most) until the busy cursor has gone, as a person waits
    // for it before clicking.
    bool WaitNotBusy() const;
    // The pointer moved to a point of the 640 x 480 screen and the left button
    // clicked there: the pointer, the press and the release each held for two
    // of the client's frames after it (as its screen report counts them).
    void Click(int x, int y) const;
    void Click(const ScreenBox& box) const { Click((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2); }
    // The same with the right button.
    void RightClick(int x, int y) const;
    void RightClick(const ScreenBox& box) const { RightClick((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2); }
    // Two quick clicks of the left button at the middle of a box, within the double-click time.
    void DoubleClick(const ScreenBox& box) const;
    // Two quick left clicks at a point, well within the double-click time.
    void DoubleClick(int x, int y) const;
    // The pointer moved onto button n of the HUD bar (HudBarButton) until the
    // bar's panel shows it under the pointer, as a person waits for a button
    // to light; then, with `click`, the button clicked. False (with the test
    // failed) when the button did not light.
    bool HudButton(std::size_t n, bool click = true) const;
    // The pointer moved to a point of the 640 x 480 screen.
    void PointAt(int x, int y) const;
    // True when a report saw the pointer at a point of the 640 x 480 screen
    // (give or take the one point that the scaling to the X screen rounds off).
    static bool PointerAt(const ScreenReport& r, XPoint p);
    // The report of a frame drawn with the pointer moved to a spot.
    ScreenReport PointedAt(XPoint spot) const;
    // The first point of a box drawn on the screen where the pointer finds the
    // hover text `text`, and the report of that frame, as a person finds it:
    // the pointer moved over the box from its middle outwards, every `step`
    // points, below the HUD bar and off the windows (a figure in front may
    // cover much of the box); none when no point shows it.
    std::optional<std::pair<XPoint, ScreenReport>> FindHover(const ScreenBox& box, const std::string& text,
                                                             int step = 10) const;
    // Key presses (xdotool key names, e.g. "Return", "Escape") and typed text.
    void Key(const std::string& keys) const;
    // One key held down long enough for the client's frame to see it: a key
    // that the frame reads (as Escape in the room) and not the text line is
    // missed when it goes down and up between two frames.
    void HoldKey(const std::string& key) const;
    void Type(const std::string& text) const;
    // A screenshot kept as <name>.png in the player's folder of screenshots.
    void Keep(const char* name) const;
    // What the client and the servers said, for failure messages.
    std::string Log() const;
    // The login screen's two fields filled: each clicked, emptied and typed into.
    bool FillTheLogin(const char* account, const char* password);

private:
    friend class RoadWorld;
    // A click of a mouse button (1 left, 3 right), as Click says.
    void Press(int x, int y, int button) const;
    // Waits until the client has run two frames that began after now.
    void FramesPass() const;
    bool Start();
    bool Enter(const char* account, const char* password);

    RoadWorld& world_;
    std::string nick_;
    std::filesystem::path report_, output_;
    std::optional<PrivateXDisplay> display_;
    std::string desktopWindow_;  // its nested X server's window on the desktop, if any
    std::optional<XRoad> road_;
};

// The sample game folder made once for the test, the stand-in login and game
// servers on a loopback address of their own, and the players who entered.
// Members end in reverse order: the players before the servers, the folder last.
class RoadWorld {
public:
    // Where the clients' X servers are: each a virtual one of its own, or each
    // a nested one (Xephyr) in a window of one virtual desktop, as a person
    // plays two clients on one machine.
    enum class Displays { Own, NestedOnOneDesktop };
    // `accounts`, when set, changes the sample account file before the login server reads it.
    explicit RoadWorld(Displays displays = Displays::Own,
                       std::function<std::string(const std::string&)> accounts = {});
    ~RoadWorld();
    // False (with the test failed) when the folder or the servers could not be had.
    bool ok() const { return ok_; }
    const std::filesystem::path& folder() const { return folder_.game(); }
    const ScreenLayouts& layouts() const { return *layouts_; }
    const StandInServers& servers() const { return servers_; }
    ServerLog log() const { return {servers_}; }
    bool GameSaid(const std::string& text) const { return servers_.GameSaid(text); }

    // A client of its own started on a new X server, driven from the licence
    // through the main menu and the login (the sample account typed) to the
    // character choice, where the character is chosen by a click on its
    // slot, then Entrar, until the room shows and settles. Screenshots go to
    // test-artefacts/road/<shots>/ (a second player's to <shots>/<nick>/).
    // Fails the test (and returns a player whose client may not run) when the
    // world could not be made or a step did not come: a test goes on only
    // while HasFailure() is false.
    RoadPlayer& Enter(const std::string& nick, const std::string& shots, const char* account = "prueba1",
                      const char* password = "brenmoor");
    // A client of its own started on a new X server and left to the test at
    // its first screen (the licence), for a road through the front end's
    // screens. Fails the test when it did not start.
    RoadPlayer& Open(const std::string& nick, const std::string& shots);

    // With nested displays: gives the desktop's focus to the window of the
    // player's X server, as a person's click on it does; false when it could not.
    bool FocusOnTheDesktop(const RoadPlayer& player) const;
    // With nested displays: the whole desktop kept as <name>.png among the
    // screenshots of the feature `shots`.
    void KeepTheDesktop(const std::string& shots, const char* name) const;

private:
    friend class RoadPlayer;
    Displays displays_;
    TempGameFolder folder_;
    StandInServers servers_;
    std::optional<ScreenLayouts> layouts_;
    std::optional<PrivateXDisplay> desktop_;  // with nested displays, before the players'
    std::deque<std::unique_ptr<RoadPlayer>> players_;
    bool ok_ = false;
};

// A name as the hover texts show it: upper-cased (the sample's names are plain letters).
std::string UpperCase(std::string s);

// What is wrong with a full-screen window's title as a screenshot shows it
// ("" when nothing): the title label's box (a shared button's, 640 x 480)
// must show white letters in the title band (rows 0 to 20), none on the
// screen's top row (cut at the edge), and no frame gold across its columns
// in the band (a frame line through the letters).
std::string TitleBandFault(const XShot& shot, const ScreenBox& title);

// A click on the door named `to` of the room shown (found where the pointer
// over it gets the door's hover text): the figure walks through it, the
// server says `entered` (e.g. "entered Aldric 2 PASILLO"), and that room
// shows, kept as `shot`. Fails the test when a step did not come.
void PassTheDoor(RoadPlayer& player, const ServerLog& log, const std::string& to, const std::string& entered,
                 const char* shot);

// Skips the test when the machine lacks the X tools the road needs.
#define ROAD_NEEDS_X()                                                                              \
    do {                                                                                            \
        if (!RoadToolsPresent()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick's import missing"; \
    } while (0)
bool RoadToolsPresent();
// True when the nested X server (Xephyr) of the README's two-client recipe is installed.
bool NestedXServerPresent();
