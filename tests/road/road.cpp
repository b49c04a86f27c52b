/*
 * Runs real game clients on X servers and plays them with xdotool events, using the report file
 * that the client writes as the test's eyes. RoadWorld makes the sample game folder, starts the
 * servers and owns the players; RoadPlayer forks a client, sends it input and polls the parsed
 * ScreenReport for the effect. Waiting goes by the client's frame numbers more than by fixed
 * times, so that a loaded machine slows a test without breaking it. A server's answer is
 * recognised by a log count taken before the action. Positions are in the report's own
 * coordinates, and OnScreen turns them into X pixels just before use.
 */
#include "road.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace {

// The client draws with a few threads: several clients run side by side.
constexpr const char* kDrawingThreads = "2";

// Reads "x0 y0 x1 y1" and the rest of the line as a name.
bool ReadBox(std::istringstream& in, ScreenBox& box) { return static_cast<bool>(in >> box.x0 >> box.y0 >> box.x1 >> box.y1); }

// Reading numbers with >> leaves the separating space in the stream. Just that one space is
// dropped, so further leading spaces stay part of the name.
std::string RestOf(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return rest;
}

std::string Tail(const std::string& text, std::size_t n) { return text.substr(text.size() > n ? text.size() - n : 0); }

}  // namespace

std::string UpperCase(std::string s) {
    // Names can hold bytes above 127, such as \xf3, which are negative where char is signed;
    // toupper is undefined for those without the cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Gives an empty string for a title drawn as it should be, or else the faults found, one after the
// other, ready for a failure message.
std::string TitleBandFault(const XShot& shot, const ScreenBox& title) {
    // Four bytes to a pixel. The size is checked first because ScreenPixel is then asked for
    // places all over the band.
    if (shot.size() != static_cast<std::size_t>(kScreenW) * kScreenH * 4) return "no screenshot";
    // The box is clamped to the report's 0 to 639 before scaling, so a title that runs off the
    // side does not take the loop outside the screenshot.
    const int left = OnScreen(std::max(0, title.x0), 0).x, right = OnScreen(std::min(639, title.x1), 0).x;
    const int band = OnScreen(0, 21).y;  // the first X row below the band
    int letters = 0, onTopRow = 0, gold = 0;
    for (int y = 0; y < band; ++y)
        for (int x = left; x <= right; ++x) {
            const std::uint8_t* p = ScreenPixel(shot, x, y);
            letters += IsWhite(p);
            onTopRow += y == 0 && IsWhite(p);
            gold += IsFrameGold(p);
        }
    std::string fault;
    // Too few white pixels means the letters are missing or hidden: 19 is a fault, 20 is not.
    if (letters < 20) fault += " no letters in the band (" + std::to_string(letters) + " white pixels);";
    if (onTopRow) fault += " " + std::to_string(onTopRow) + " white pixels on the top row;";
    if (gold) fault += " " + std::to_string(gold) + " frame pixels through the letters;";
    return fault;
}

bool RoadToolsPresent() {
    // The commands are joined by &&, so the status is 0 just when the X server, the input tool and
    // the screenshot tool are all found.
    return std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null") == 0;
}

// ---- The screen report ----------------------------------------------------------------------------

ScreenReport ScreenReport::Parse(const std::string& text) {
    // One record to a line: a keyword, then its fields in a fixed order. Fields without a record
    // keep their defaults, and for list records a line that does not read completely is dropped,
    // so a half-written one adds no broken entry.
    ScreenReport r;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "frame") {
            in >> r.frame;
        } else if (kind == "time") {
            in >> r.time;
        } else if (kind == "state") {
            in >> r.state;
        } else if (kind == "busy") {
            // The keyword alone carries the meaning: a report without this line is one where the
            // client is not busy.
            r.busy = true;
        } else if (kind == "camera") {
            in >> r.camera;
        } else if (kind == "action") {
            in >> r.action >> r.actionOption;
        } else if (kind == "described") {
            // Read into a local first, so that the optional is set by a complete line and
            // otherwise stays empty.
            Named d{0, {}, {}};
            if (in >> d.id && ReadBox(in, d.box)) r.described = d;
        } else if (kind == "click") {
            in >> r.click.count >> r.click.frame >> r.click.time;
        } else if (kind == "moved") {
            in >> r.click.movedFrame >> r.click.movedTime >> r.click.stillFrames;
        } else if (kind == "panel") {
            in >> r.panel >> r.panelButton;
        } else if (kind == "pointer") {
            in >> r.pointer.x >> r.pointer.y;
        } else if (kind == "input") {
            ScreenBox box;
            if (ReadBox(in, box) && in >> r.inputLength) r.input = box;
        } else if (kind == "entity") {
            Entity e;
            // The comma keeps both steps under the condition: the name is taken from the rest of
            // the line, then the finished entity is stored.
            if (in >> e.id >> e.kind && ReadBox(in, e.box)) e.name = RestOf(in), r.entities.push_back(e);
        } else if (kind == "motion") {
            unsigned long id;
            Entity m;
            // A motion line belongs to the entity line before it and has to carry the same id, or
            // it is ignored. Its values go through `m`, so a line cut short leaves the entity as
            // it was.
            if (in >> id >> m.status >> m.x >> m.y >> m.z >> m.heading && !r.entities.empty() && r.entities.back().id == id) {
                Entity& e = r.entities.back();
                e.status = m.status, e.x = m.x, e.y = m.y, e.z = m.z, e.heading = m.heading;
            }
        } else if (kind == "label") {
            unsigned long id;
            ScreenBox box;
            // Tied to the last entity by id, as the motion line is; the order of the records in
            // the report therefore matters.
            if (in >> id && ReadBox(in, box) && !r.entities.empty() && r.entities.back().id == id)
                r.entities.back().label = box;
        } else if (kind == "door" || kind == "box" || kind == "slot" || kind == "worn") {
            Named n;
            if (in >> n.id && ReadBox(in, n.box)) {
                // These four kinds share one shape and differ only in the list they go to, which
                // the nested choice below picks by keyword.
                n.name = RestOf(in);
                (kind == "door" ? r.doors : kind == "box" ? r.boxes : kind == "slot" ? r.slots : r.worn).push_back(n);
            }
        } else if (kind == "hover") {
            Named n{0, {}, {}};
            if (ReadBox(in, n.box)) n.name = RestOf(in), r.hover = n;
        } else if (kind == "window") {
            Window w;
            if (in >> w.id && ReadBox(in, w.box)) r.windows.push_back(w);
        } else if (kind == "control") {
            Control c;
            if (in >> c.window >> c.id && ReadBox(in, c.box)) r.controls.push_back(c);
        } else if (kind == "aux") {
            in >> r.aux;
        } else if (kind == "levelup") {
            int stat, skill;
            if (in >> stat >> skill) r.levelUp = {stat, skill};
        } else if (kind == "button" || kind == "panelbutton") {
            Button b{};
            // A "button" line has no panel number and keeps the 0 from the initialiser, while a
            // "panelbutton" line starts with one: "button 2 ..." is index 2 of panel 0,
            // "panelbutton 5 2 ..." is index 2 of panel 5.
            if ((kind == "button" || in >> b.panel) && in >> b.index >> b.kind >> b.state && ReadBox(in, b.box))
                b.text = RestOf(in), r.buttons.push_back(b);
        } else if (kind == "row") {
            Row row;
            if (in >> row.window >> row.list >> row.index && ReadBox(in, row.box)) row.text = RestOf(in), r.rows.push_back(row);
        } else if (kind == "fight") {
            Fight f;
            if (in >> f.turn >> f.actionPoints >> f.attacks >> f.countdown >> f.over >> f.busy >> f.waiting) r.fight = f;
        } else if (kind == "fighter") {
            Fighter f;
            if (in >> f.record >> f.slot >> f.team >> f.state >> f.hitPoints >> f.maxHitPoints && ReadBox(in, f.box))
                f.name = RestOf(in), r.fighters.push_back(f);
        } else if (kind == "wheel") {
            // A page whose box cannot be read is set back to 0, so that no page is reported
            // without its place.
            if (in >> r.wheelPage && !ReadBox(in, r.wheel)) r.wheelPage = 0;
        } else if (kind == "option") {
            Option o;
            if (in >> o.place >> o.page >> o.id >> o.used && ReadBox(in, o.box)) r.options.push_back(o);
        } else if (!kind.empty()) {
            // A keyword not handled above is kept with its raw text, so other code can parse such
            // records without a change here.
            r.others.push_back({kind, RestOf(in)});
        }
    }
    return r;
}

// An empty name matches the first entity of that kind. The pointer, as with the other Find
// methods, leads into this report's own list and is lost when the report is assigned anew or
// destroyed.
const ScreenReport::Entity* ScreenReport::FindEntity(const std::string& kind, const std::string& name) const {
    for (const Entity& e : entities)
        if (e.kind == kind && (name.empty() || e.name == name)) return &e;
    return nullptr;
}

const ScreenReport::Fighter* ScreenReport::FindFighter(int record) const {
    for (const Fighter& f : fighters)
        if (f.record == record) return &f;
    return nullptr;
}

const ScreenReport::Option* ScreenReport::FindOption(int page, int id) const {
    for (const Option& o : options)
        if (o.page == page && o.id == id) return &o;
    return nullptr;
}

namespace {

const ScreenReport::Named* FindNamed(const std::vector<ScreenReport::Named>& list, const std::string& name) {
    for (const ScreenReport::Named& n : list)
        if (n.name == name) return &n;
    return nullptr;
}

}  // namespace

const ScreenReport::Named* ScreenReport::FindDoor(const std::string& name) const { return FindNamed(doors, name); }
const ScreenReport::Named* ScreenReport::FindBox(const std::string& name) const { return FindNamed(boxes, name); }
const ScreenReport::Named* ScreenReport::FindSlot(const std::string& name) const { return FindNamed(slots, name); }
const ScreenReport::Named* ScreenReport::FindWorn(const std::string& name) const { return FindNamed(worn, name); }

// The text has to begin the row. An amount at its end is therefore matched as a prefix too: "una
// flecha x4" also finds "una flecha x40".
const ScreenReport::Row* ScreenReport::FindRow(unsigned long window, const std::string& text) const {
    for (const Row& row : rows)
        if (row.window == window && row.text.rfind(text, 0) == 0) return &row;
    return nullptr;
}

const ScreenReport::Window* ScreenReport::FindWindow(unsigned long id) const {
    for (const Window& w : windows)
        if (w.id == id) return &w;
    return nullptr;
}

// Where windows overlap, the first one in the report's order is returned.
const ScreenReport::Window* ScreenReport::WindowAt(int x, int y) const {
    for (const Window& w : windows)
        if (w.box.Holds(x, y)) return &w;
    return nullptr;
}

std::vector<XPoint> ScreenReport::SpotsOf(const ScreenBox& box, int step) const {
    std::vector<XPoint> spots;
    // The grid keeps 4 pixels inside the box and starts no higher than 36, below the HUD bar. With
    // step 10 a box from x 100 to 120 gives columns 104 and 114; one less than 8 pixels wide or
    // high gives no spots.
    for (int y = std::max(box.y0 + 4, 36); y <= box.y1 - 4; y += step)
        for (int x = box.x0 + 4; x <= box.x1 - 4; x += step)
            if (!WindowAt(x, y)) spots.push_back({x, y});
    const XPoint middle = box.Centre();
    // Nearest to the middle first. The stable sort leaves spots at equal distance in grid order,
    // so the same report gives the same search order on each run.
    std::stable_sort(spots.begin(), spots.end(), [&](XPoint a, XPoint b) {
        return std::hypot(a.x - middle.x, a.y - middle.y) < std::hypot(b.x - middle.x, b.y - middle.y);
    });
    return spots;
}

// These are copies, so unlike the results of the Find methods they may outlive the report.
std::vector<ScreenReport::Row> ScreenReport::RowsOf(unsigned long window) const {
    std::vector<Row> out;
    for (const Row& row : rows)
        if (row.window == window) out.push_back(row);
    return out;
}

const ScreenReport::Control* ScreenReport::FindControl(unsigned long window, unsigned long id) const {
    for (const Control& c : controls)
        if (c.window == window && c.id == id) return &c;
    return nullptr;
}

const ScreenReport::Button* ScreenReport::FindButton(int panelId, int index) const {
    for (const Button& b : buttons)
        if (b.panel == panelId && b.index == index) return &b;
    return nullptr;
}

bool ServerLog::WaitMore(const std::string& text, int before, std::chrono::seconds limit) const {
    // The count has to rise above the one taken before the action. With 2 such lines already in
    // the log a third is needed, so an earlier identical request cannot pass for the new one.
    return WaitFor([&] { return servers.GameLines(text) > before; }, limit);
}

// The nested X servers' windows on the desktop.
std::vector<std::string> DesktopWindows(const PrivateXDisplay& desktop) {
    std::vector<std::string> windows;
    std::istringstream lines(CommandOutput("DISPLAY=" + desktop.name() + " xdotool search --class Xephyr 2>/dev/null"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) windows.push_back(line);
    return windows;
}

// ---- The player -----------------------------------------------------------------------------------

RoadPlayer::RoadPlayer(RoadWorld& world, std::string nick, std::string shots) : world_(world), nick_(std::move(nick)) {
    // The report and the output stand beside the game folder and carry the nick, as several
    // clients run from that same folder.
    const std::filesystem::path root = world_.folder().parent_path();
    report_ = root / ("screen-" + nick_ + ".txt");
    output_ = root / ("client-" + nick_ + ".txt");
    std::filesystem::path folder = std::filesystem::path(BUILD_FOLDER) / "test-artefacts" / "road" / shots;
    // The player is built before it is added to the list, so the first one sees it empty and takes
    // the folder itself; later ones get a subfolder. Clearing a later player's folder thus leaves
    // the first one's pictures in place.
    if (!world_.players_.empty()) folder /= nick_;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    // A first XRoad without a window, so that the picture folder is known before the client runs;
    // Start replaces it once the window is found.
    road_.emplace("", folder, [this] { return Log(); });
}

RoadPlayer::~RoadPlayer() {
    // The client goes before its X server.
    if (client.running()) {
        kill(client.pid, SIGKILL);
        client.running();
        // The X server is a member, destroyed after this body ends. Waiting here makes sure the
        // client gets up to ten seconds to be gone before that.
        WaitFor([&] { return !client.running(); }, std::chrono::seconds(10));
    }
}

const ScreenLayouts& RoadPlayer::layouts() const { return world_.layouts(); }

bool RoadPlayer::Start() {
    // Taken before the nested server starts, as its window is recognised by not being in this
    // list.
    const std::vector<std::string> desktopBefore = world_.desktop_ ? DesktopWindows(*world_.desktop_) : std::vector<std::string>{};
    if (world_.desktop_)
        display_.emplace("1024x768x24", world_.desktop_->name());
    else
        display_.emplace();
    // The function returns a bool, where gtest's ASSERT macros cannot be used; hence an EXPECT for
    // the message and a plain return.
    EXPECT_TRUE(display_->ok()) << "the client's X server did not start";
    if (!display_->ok()) return false;
    const std::string display = display_->name();
    if (world_.desktop_) {
        // Its window is the one the desktop did not have before; the windows
        // stand side by side, in the order the players came.
        WaitFor([&] {
            for (const std::string& w : DesktopWindows(*world_.desktop_))
                if (std::find(desktopBefore.begin(), desktopBefore.end(), w) == desktopBefore.end()) desktopWindow_ = w;
            return !desktopWindow_.empty();
        }, std::chrono::seconds(30));
        // The player is already in the list when it starts, so its place is the size less one: the
        // first window goes to x 0, the second to x 1024.
        const std::size_t place = world_.players_.empty() ? 0 : world_.players_.size() - 1;
        const std::string move = "DISPLAY=" + world_.desktop_->name() + " xdotool windowmove " + desktopWindow_ + " " +
                                 std::to_string(1024 * place) + " 0 >/dev/null 2>&1";
        // Without a window the move is not run at all, since the command would lack its target.
        EXPECT_TRUE(!desktopWindow_.empty() && std::system(move.c_str()) == 0)
            << "the nested server's window is not on the desktop";
    }
    const pid_t pid = fork();
    EXPECT_GE(pid, 0);
    if (pid < 0) return false;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // also when the test itself is killed
        setenv("DISPLAY", display.c_str(), 1);
        setenv("BRENMOOR_BACKEND", "sdl", 1);
        setenv("BRENMOOR_SCREEN_REPORT", report_.c_str(), 1);
        // The last argument 0 leaves a value already set in the environment in force, whereas the
        // settings above replace theirs.
        setenv("BRENMOOR_RASTER_THREADS", kDrawingThreads, 0);
        // The program is started by a relative path, so the folder has to be right first. The
        // child leaves by _exit, which skips the exit handlers and stream buffers copied from the
        // test process.
        if (chdir(world_.folder().c_str()) != 0) _exit(126);
        // Opening stdout with "w" empties the file of an earlier run; stderr then joins the same
        // file by appending.
        if (!freopen(output_.c_str(), "w", stdout) || !freopen(output_.c_str(), "a", stderr)) _exit(126);
        execl("./Brenmoorclient.exe", "Brenmoorclient.exe", static_cast<char*>(nullptr));
        // Reached only when execl failed, since on success it does not return.
        _exit(127);
    }
    client.pid = pid;
    std::string window;
    // The deadline only bounds a hang: a loaded machine starts the sanitised program slowly.
    WaitFor([&] {
        window = FirstLineOf("DISPLAY=" + display + " xdotool search --onlyvisible --pid " + std::to_string(pid) +
                             " 2>/dev/null");
        // A client that has died ends the wait at once instead of using up the two minutes.
        return !window.empty() || !client.running();
    }, std::chrono::seconds(120));
    EXPECT_FALSE(window.empty()) << "the client's window did not appear" << Log();
    if (window.empty()) return false;
    // Copied out first, because emplace destroys the old XRoad, and the path it holds, before it
    // builds the new one.
    const std::filesystem::path shots = road_->shots();
    road_.emplace(window, shots, [this] { return Log(); }, display);
    return true;
}

// Goes from a fresh client to a settled room: login, character choice, room. Each stage needs the
// screen the one before it leaves, so the first failure ends the way in with false.
bool RoadPlayer::Enter(const char* account, const char* password) {
    if (!Start()) return false;
    XRoad& road = *road_;
    if (!RoadToTheLogin(road, layouts()) || !FillTheLogin(account, password) ||
        !RoadFromTheLoginToTheChoice(road, layouts()))
        return false;
    // The character is chosen by a click on its figure; its slot lights up.
    ScreenReport choice;
    EXPECT_TRUE(WaitReport([&](const ScreenReport& r) { return r.state == 11 && r.FindSlot(nick_); }, &choice))
        << nick_ << " is not among the account's characters" << Log();
    const ScreenReport::Named* slot = choice.FindSlot(nick_);
    if (!slot) return false;
    // The highlight is an orange glow behind the figure: its left part, beside the figure's arm.
    const XPoint middle = slot->box.Middle(), left = OnScreen(slot->box.x0, 0);
    // Averages a strip 35 X pixels wide and asks for orange: red above 80, red more than 20 over
    // green, green over blue. A mean of (120, 80, 30) counts as lit; (120, 110, 90) does not, as
    // its red is too close to its green.
    const auto lit = [&](const XShot& shot) {
        const auto c = MeanColour(shot, kScreenW, left.x + 8, 240, left.x + 43, 300);
        return c[0] > 80 && c[0] > c[1] + 20 && c[1] > c[2];
    };
    bool chosen = lit(road.Look());
    // The press is held longer on each try: 0.2, 0.4, 0.8, 1.6, 3.2 and 6.4 seconds. The first
    // four tries wait 15 seconds for the glow, the last two 120. A figure already lit is not
    // clicked.
    for (double hold = 0.2; !chosen && hold < 7; hold *= 2) {
        road.Press(middle, hold);
        chosen = WaitFor([&] { return lit(road.Look()); }, std::chrono::seconds(hold < 3 ? 15 : 120));
    }
    EXPECT_TRUE(chosen) << "a click on " << nick_ << "'s figure did not choose it" << Log();
    if (!chosen) return false;
    road.Keep("chosen");
    if (!RoadFromTheChoiceIntoTheRoom(road, layouts(), world_.servers(), nick_, "")) return false;
    // Settled: the report shows the own figure in the room.
    const bool inRoom = WaitReport([](const ScreenReport& r) { return r.state == 0 && r.Self(); });
    EXPECT_TRUE(inRoom) << "the report shows no own figure in the room" << Log();
    road.Settled(kRoomStill);
    return inRoom;
}

// The login screen's fields: the account's above the password's, each
// clicked to take the typing, emptied with BackSpace (the account's shows the
// last account that logged in) and typed into. The report says which field
// the typing goes to and how long its text is.
bool RoadPlayer::FillTheLogin(const char* account, const char* password) {
    struct Field {
        XPoint at;  // its top left
        const char* text;
        const char* what;
    };
    constexpr int kFieldWidth = 195, kFieldHeight = 25;
    for (const Field& f : {Field{{266, 148}, account, "account"}, Field{{266, 226}, password, "password"}}) {
        // The report gives the box of the field that takes the typing, so its top left corner
        // tells the two fields apart. The match is exact: the positions in the table have to agree
        // with the client's.
        const auto typing = [&](const ScreenReport& r) { return r.input && r.input->x0 == f.at.x && r.input->y0 == f.at.y; };
        bool focused = false;
        for (double hold = 0.1; !focused && hold < 7; hold *= 2) {
            // The middle of the field: for the account 266 + 97 and 148 + 12, so (363, 160) in the
            // report's coordinates.
            road_->Press(OnScreen(f.at.x + kFieldWidth / 2, f.at.y + kFieldHeight / 2), hold);
            focused = WaitReport(typing, nullptr, std::chrono::seconds(hold < 3 ? 15 : 120));
        }
        EXPECT_TRUE(focused) << "a click on the " << f.what << " field did not take the typing" << Log();
        if (!focused) return false;
        ScreenReport r = Report();
        // Each round asks again how much text is left and sends that many BackSpaces, so keys that
        // got lost are made up for in the next one, up to eight rounds.
        for (int tries = 0; tries < 8 && r.input && r.inputLength > 0; ++tries) {
            Key("--repeat " + std::to_string(r.inputLength) + " BackSpace");
            WaitReport([](const ScreenReport& s) { return s.input && s.inputLength == 0; }, &r, std::chrono::seconds(15));
        }
        EXPECT_EQ(r.inputLength, 0u) << "BackSpace did not empty the " << f.what << " field";
        Type(f.text);
        // Counted in bytes, and compared with the length the client reports; waiting for it makes
        // sure the typing has all arrived before the next field is clicked.
        const std::size_t length = std::strlen(f.text);
        EXPECT_TRUE(WaitReport([&](const ScreenReport& s) { return typing(s) && s.inputLength == length; }, &r))
            << "the " << f.what << " field holds " << r.inputLength << " characters, not " << length << Log();
    }
    road_->Keep("login-filled");
    // This looks at the whole test so far, so a failure from before the login also gives false.
    return !testing::Test::HasFailure();
}

ScreenReport RoadPlayer::Report() const { return ScreenReport::Parse(FileText(report_)); }

bool RoadPlayer::WaitReport(const std::function<bool(const ScreenReport&)>& ok, ScreenReport* seen,
                            std::chrono::seconds limit) const {
    // Only a report of a later frame than the one on file now can satisfy the wait. Without this,
    // a condition that held before an input was sent could be taken for its effect.
    const unsigned long after = Report().frame;
    ScreenReport r;
    const bool met = WaitFor([&] {
        r = Report();
        return r.frame > after && ok(r);
    }, limit);
    // Filled on a timeout too, with the last report read, so a caller may use it in its failure
    // message but has to check the result before relying on it.
    if (seen) *seen = r;
    return met;
}

bool RoadPlayer::WaitNotBusy() const {
    return WaitReport([](const ScreenReport& r) { return !r.busy; });
}

// X numbers the buttons: 1 is the left one, 3 the right one.
void RoadPlayer::Click(int x, int y) const { Press(x, y, 1); }

void RoadPlayer::RightClick(int x, int y) const { Press(x, y, 3); }

void RoadPlayer::FramesPass() const {
    // Counted from the first report written after now: the last one may be older.
    unsigned long first = 0;
    // With frame 40 on file, the first newer report may be 41, and the wait then ends at 43. Frame
    // 41 may have begun before the call, so it is not counted as one that saw the input. 0 can
    // mark "not yet set" because a report passed to this check has a frame above `after`. A
    // timeout is not reported; the caller just goes on.
    WaitReport([&first](const ScreenReport& r) {
        if (!first) first = r.frame;
        return r.frame >= first + 2;
    }, nullptr, std::chrono::seconds(20));
}

void RoadPlayer::Press(int x, int y, int button) const {
    // Each change is held until the client has run two frames that began
    // after it: on a loaded machine a frame takes longer than any fixed hold.
    road_->PointAt(OnScreen(x, y));
    FramesPass();
    road_->Xdo("mousedown " + std::to_string(button));
    FramesPass();
    // There is no wait after the release: the caller looks for the effect in the report or the
    // server's log.
    road_->Xdo("mouseup " + std::to_string(button));
}

// The result says that the button lit under the pointer, not that the click opened something;
// callers wait for the panel themselves. With `click` false the pointer only rests on it.
bool RoadPlayer::HudButton(std::size_t n, bool click) const {
    const XPoint button = HudBarButton(layouts(), n);
    PointAt(button.x, button.y);
    const bool lit = WaitReport([&](const ScreenReport& r) {
        return r.panel == 1 && r.panelButton == static_cast<int>(n) && PointerAt(r, button);
    });
    EXPECT_TRUE(lit) << "button " << n << " of the HUD bar did not light under the pointer" << Log();
    if (lit && click) Click(button.x, button.y);
    return lit;
}

void RoadPlayer::DoubleClick(const ScreenBox& box) const {
    // The pointer settled first; the two clicks quick, within the double-click
    // time (the client sees each press in a frame of its own, held for it).
    road_->PointAt(OnScreen((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2));
    FramesPass();
    // All in one xdotool command, so that the gaps stay at 0.05 seconds; waiting for frames
    // between the presses could stretch them past the double-click time.
    road_->Xdo("mousedown 1 sleep 0.05 mouseup 1 sleep 0.05 mousedown 1 sleep 0.05 mouseup 1");
}

void RoadPlayer::DoubleClick(int x, int y) const {
    // A box without size, whose middle is the point itself.
    DoubleClick(ScreenBox{x, y, x, y});
}

void RoadPlayer::PointAt(int x, int y) const { road_->PointAt(OnScreen(x, y)); }

bool RoadPlayer::PointerAt(const ScreenReport& r, XPoint p) {
    // Points are scaled to X pixels and come back in the report's coordinates, so a difference of
    // one still counts as the same place.
    return std::abs(r.pointer.x - p.x) <= 1 && std::abs(r.pointer.y - p.y) <= 1;
}

// The report comes back even if the pointer was not seen to arrive within the limit, which is why
// FindHover checks PointerAt once more.
ScreenReport RoadPlayer::PointedAt(XPoint spot) const {
    PointAt(spot.x, spot.y);
    ScreenReport r;
    WaitReport([&](const ScreenReport& s) { return PointerAt(s, spot); }, &r, std::chrono::seconds(30));
    return r;
}

std::optional<std::pair<XPoint, ScreenReport>> RoadPlayer::FindHover(const ScreenBox& box, const std::string& text,
                                                                     int step) const {
    // The spots come from a single report, middle first, and are tried one by one until the hover
    // text equals `text` exactly. A smaller step finds narrower gaps but costs a pointer move and
    // a wait for each added spot.
    for (const XPoint& spot : Report().SpotsOf(box, step)) {
        const ScreenReport r = PointedAt(spot);
        if (PointerAt(r, spot) && r.hover && r.hover->name == text) return std::pair{spot, r};
    }
    return std::nullopt;
}

// The text goes into the command as it stands, so it may carry xdotool's options, as in "--repeat
// 5 BackSpace".
void RoadPlayer::Key(const std::string& keys) const { road_->Xdo("key --delay 60 " + keys); }

void RoadPlayer::HoldKey(const std::string& key) const {
    road_->Xdo("keydown " + key);
    // Keeps the key down over two of the client's frames, for keys whose held state the client has
    // to see.
    FramesPass();
    road_->Xdo("keyup " + key);
}

void RoadPlayer::Type(const std::string& text) const {
    std::string quoted = "'";
    // A single quote closes the quoted text, is added escaped, and opens it again: it's becomes
    // 'it'\''s'. Other characters stand unchanged inside the quotes.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    road_->Xdo("type --delay 60 " + quoted + "'");
}

void RoadPlayer::Keep(const char* name) const { road_->Keep(name); }

std::string RoadPlayer::Log() const {
    // Only the ends are kept, so a failure message stays readable. The debug file lies in the game
    // folder that the world's clients share, so its lines may come from another player's client.
    std::string log = "\n" + nick_ + "'s client said:\n" + Tail(FileText(output_), 2000) + "\nZRN2debug.txt (its end):\n" +
                      Tail(FileText(world_.folder() / "ZRN2debug.txt"), 3000) + "\nloginserver (its end):\n" +
                      Tail(world_.servers().LoginOutput(), 2000);
    log += "\ngameserver (its end):\n" + Tail(world_.servers().GameOutput(), 4000);
    return log;
}

// ---- The world ------------------------------------------------------------------------------------

RoadWorld::RoadWorld(Displays displays, std::function<std::string(const std::string&)> accounts)
    : displays_(displays) {
    // Has to be in place before the servers start below.
    servers_.editAccounts = std::move(accounts);
    if (displays_ == Displays::NestedOnOneDesktop) {
        // Room for the two clients' windows side by side.
        desktop_.emplace("2048x768x24");
        EXPECT_TRUE(desktop_->ok()) << "the desktop's Xvfb did not start";
        // Leaving early skips the line that sets `ok_` from the servers' start, and Open and Enter
        // start a client only when it is true.
        if (!desktop_->ok()) return;
    }
    // The order counts: the layouts are read from the folder this call fills, and the servers run
    // on it.
    if (!MakeSampleGame(folder_.game(), BUILD_FOLDER, SAMPLE_GAME_MAKE)) return;
    layouts_.emplace(folder_.game() / "data" / "config" / "Menu2.INI");
    const bool started = servers_.Start(folder_.game(), BUILD_FOLDER, true);
    EXPECT_TRUE(started) << "the stand-in servers did not start: " << servers_.LoginOutput() << servers_.GameOutput();
    ok_ = started;
}

RoadWorld::~RoadWorld() {
    // The players (clients, then X servers) end before the servers and the
    // folder, the last first: each X server gives DISPLAY back as it found it.
    while (!players_.empty()) players_.pop_back();
}

RoadPlayer& RoadWorld::Open(const std::string& nick, const std::string& shots) {
    // Added before it starts, since Start works out the window's place from the list. The list
    // holds pointers, so the reference returned stays valid when more players are added.
    players_.push_back(std::make_unique<RoadPlayer>(*this, nick, shots));
    RoadPlayer& player = *players_.back();
    if (ok_ && !player.Start()) ADD_FAILURE() << nick << "'s client did not start" << player.Log();
    return player;
}

// Raises the player's nested server window and gives it the focus; --sync makes xdotool wait until
// the focus has moved. False without a shared desktop or a known window.
bool RoadWorld::FocusOnTheDesktop(const RoadPlayer& player) const {
    const std::string& window = player.desktopWindow_;
    return desktop_ && !window.empty() &&
           std::system(("DISPLAY=" + desktop_->name() + " xdotool windowraise " + window + " windowfocus --sync " +
                        window + " >/dev/null 2>&1")
                           .c_str()) == 0;
}

void RoadWorld::KeepTheDesktop(const std::string& shots, const char* name) const {
    if (!desktop_) return;
    const std::filesystem::path folder = std::filesystem::path(BUILD_FOLDER) / "test-artefacts" / "road" / shots;
    std::filesystem::create_directories(folder);
    const std::string command = "DISPLAY=" + desktop_->name() + " import -window root '" +
                                (folder / (std::string(name) + ".png")).string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

bool NestedXServerPresent() { return std::system("command -v Xephyr >/dev/null 2>&1") == 0; }

RoadPlayer& RoadWorld::Enter(const std::string& nick, const std::string& shots, const char* account,
                             const char* password) {
    // The player is returned even when it did not get in, so the test has to check HasFailure
    // before using it.
    players_.push_back(std::make_unique<RoadPlayer>(*this, nick, shots));
    RoadPlayer& player = *players_.back();
    // After a failure (of the world or of a player before) nobody enters.
    if (ok_ && !testing::Test::HasFailure() && !player.Enter(account, password))
        ADD_FAILURE() << nick << " did not enter the room" << player.Log();
    return player;
}

// ---- Doors ---------------------------------------------------------------------------------------

namespace {

// A point of a door where the pointer finds it, as a person finds it: the
// pointer moved over the door's box, from its middle outwards, below the HUD
// bar and outside the windows, until the hover text names the room the door
// leads to (a figure in front of the door may cover much of it).
std::optional<XPoint> DoorSpot(RoadPlayer& player, const ScreenReport& r, const ScreenReport::Named& door) {
    // The hover text is compared in capitals, while the door's record may hold the name in mixed
    // case.
    const std::string hover = UpperCase(door.name);
    std::vector<XPoint> spots;
    // Much like SpotsOf, with a fixed step of 10 but no margin at the top and bottom, so a low
    // door still gets a row of spots.
    for (int y = std::max(door.box.y0, 36); y <= door.box.y1; y += 10)
        for (int x = door.box.x0 + 4; x <= door.box.x1 - 4; x += 10) {
            if (!r.WindowAt(x, y)) spots.push_back({x, y});
        }
    const XPoint middle{(door.box.x0 + door.box.x1) / 2, (door.box.y0 + door.box.y1) / 2};
    std::sort(spots.begin(), spots.end(), [&](XPoint a, XPoint b) {
        return std::hypot(a.x - middle.x, a.y - middle.y) < std::hypot(b.x - middle.x, b.y - middle.y);
    });
    for (const XPoint& spot : spots) {
        // Each spot waits for a report with the pointer there, since an older hover text would
        // belong to the spot before.
        player.PointAt(spot.x, spot.y);
        ScreenReport seen;
        if (player.WaitReport([&](const ScreenReport& s) { return player.PointerAt(s, spot); }, &seen,
                              std::chrono::seconds(20)) &&
            seen.hover && seen.hover->name == hover)
            return spot;
    }
    return std::nullopt;
}

}  // namespace

// A click on the door named `to` of the room shown: the figure walks through
// it, the server sends it into the next room, and that room shows.
void PassTheDoor(RoadPlayer& player, const ServerLog& log, const std::string& to, const std::string& entered,
                 const char* shot) {
    SCOPED_TRACE(shot);
    ScreenReport r;
    ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) { return s.FindDoor(to) != nullptr; }, &r))
        << "no door to " << to << " in the view" << player.Log();
    // The door's record lies in `r`, which stays unchanged while the search reads newer reports of
    // its own.
    const std::optional<XPoint> spot = DoorSpot(player, r, *r.FindDoor(to));
    ASSERT_TRUE(spot) << "the door to " << to << " is covered";
    // Counted before the click, so that an earlier arrival in the same room is not taken for this
    // one.
    const int arrivals = log.Count(entered);
    player.Click(spot->x, spot->y);
    ASSERT_TRUE(log.WaitMore(entered, arrivals)) << "the server did not send the figure " << entered << player.Log();
    // The log line shows that the server has acted; the client still has to draw the room, so the
    // screen is awaited first and the own figure after it.
    ASSERT_TRUE(player.road().NextScreen(shot, ShowsTheChatPanel, 120, kRoomStill)) << player.Log();
    EXPECT_TRUE(player.WaitReport([](const ScreenReport& s) { return s.state == 0 && s.Self(); }))
        << "no own figure in the room behind the door" << player.Log();
}
