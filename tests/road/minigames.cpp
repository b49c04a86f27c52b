/*
 * Turns the board and card-table records of a client's screen report into views, and plays the
 * mouse steps that open, join and work a game table. MiniGameView::Of parses one report; WaitBoard
 * and WaitTable run it on report after report until the caller's condition holds, so no view is
 * kept up to date between calls. The outlines in a table view are what hit tests and click points
 * are worked out from. UseGameSet on the host's side comes before JoinTable, which starts from the
 * table's marker in the joiner's room. The steps check themselves with fatal assertions, which end
 * only the function they stand in, so a caller must check for failure before going on.
 */
#include "minigames.h"

#include "object_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

constexpr unsigned long kHotZoneWindow = 40;
// The hot-zone list's join button, the question's first (accept) button.
constexpr unsigned long kJoinControl = 15, kAcceptControl = 9;

// "<count> <x> <y> ..." at the end of a record.
Outline ReadOutline(std::istringstream& in) {
    // The outline must be the last part of a record, as reading it uses up the stream. A missing
    // count leaves n at 0 and gives an empty outline.
    Outline o;
    int n = 0;
    in >> n;
    // At most nine points are taken, whatever the count says. Once a pair cannot be read the
    // stream stays failed, so the outline keeps just the points before it.
    for (int i = 0; i < n && i < 9; ++i) {
        XPoint p{};
        if (in >> p.x >> p.y) o.points.push_back(p);
    }
    return o;
}

}  // namespace

const char* const kChessSet = "un tablero de ajedrez";
// The \xf3 is a single Latin-1 byte, not UTF-8. A hex escape runs on over every hex digit after
// it; it ends here because q is not one.
const char* const kPokerSet = "una baraja de p\xf3quer";
const char* const kCheckersSet = "un tablero de damas";
const char* const kMusSet = "una baraja de mus";

// Points on an edge count as inside. An outline without area, such as a single point or a line,
// holds nothing.
bool Outline::Holds(int x, int y) const {
    if (empty()) return false;
    // The client's outline is its gift-wrapped hull, which may pass a corner
    // twice (a thin card's top and bottom corners lie a fraction of a point
    // apart): the convex hull of its points is taken again (monotone chain),
    // then the point must lie on the inner side of every edge.
    std::vector<XPoint> p = points;
    // The chain needs the points from left to right, equal x by y; the sort also brings equal
    // points together, which unique relies on.
    std::sort(p.begin(), p.end(), [](XPoint a, XPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end(), [](XPoint a, XPoint b) { return a.x == b.x && a.y == b.y; }), p.end());
    if (p.size() < 3) return false;
    // Positive when o, a, b turn the way the hull is walked, zero when they lie on one line. The
    // product is taken in long.
    const auto cross = [](XPoint o, XPoint a, XPoint b) {
        return static_cast<long>(a.x - o.x) * (b.y - o.y) - static_cast<long>(a.y - o.y) * (b.x - o.x);
    };
    // Both passes together push fewer than twice the number of points, so k never runs past the
    // end.
    std::vector<XPoint> hull(2 * p.size());
    std::size_t k = 0;
    // First chain, left to right: a point that makes no strict turn is dropped, so corners in the
    // middle of a straight edge go too.
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
        hull[k++] = p[i];
    }
    // The way back starts at the last point but one, since the last is already on the hull. The
    // bound `lower` keeps this pass from popping points of the first chain.
    for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
        hull[k++] = p[i];
    }
    // The way back ends on the first point again; that copy is cut off. Points all on one line
    // leave fewer than three corners.
    hull.resize(k - 1);
    if (hull.size() < 3) return false;
    // For the square (0,0) to (10,10) the hull runs (0,0), (10,0), (10,10), (0,10). Against its
    // first edge (5,5) gives 50 and passes, while (5,-1) gives -10 and is outside.
    for (std::size_t i = 0; i < hull.size(); ++i)
        if (cross(hull[i], hull[(i + 1) % hull.size()], {x, y}) < 0) return false;
    return true;
}

// The mean of the corners, rounded to whole points. An empty outline gives (0, 0), so callers must
// test for empty first.
XPoint Outline::Inside() const {
    long x = 0, y = 0;
    for (const XPoint& p : points) x += p.x, y += p.y;
    const long n = points.empty() ? 1 : static_cast<long>(points.size());
    return {static_cast<int>(x / n), static_cast<int>(y / n)};
}

std::string BoardView::Text() const {
    std::ostringstream out;
    out << "\nboard kind " << kind << " host " << host << " opponent " << opponent << " asking " << asking << " canAct "
        << canAct << " moving " << moving << " history " << abs << "/" << max << " turned " << turned << " box " << boxOpen;
    // The outer loop runs over the second index, so each line of text is one j with i going
    // across. A square without a piece shows as \"..\", a piece not shown has an h before its
    // number.
    for (int j = 0; j < 8; ++j) {
        out << "\n ";
        for (int i = 0; i < 8; ++i) out << " " << (squares[i][j].piece < 0 ? std::string("..") : (squares[i][j].shown ? "" : "h") + std::to_string(squares[i][j].piece));
    }
    return out.str();
}

// The pointer leads into this view's own list and holds only as long as the view lives and its
// cards are not changed.
const TableView::Card* TableView::FindCard(int cardSeat, int slot) const {
    for (const Card& c : cards)
        if (c.seat == cardSeat && c.slot == slot) return &c;
    return nullptr;
}

// Finds the point to click on a card that others overlap: of the sampled points no other card
// holds, the one nearest the card's middle. Which card lies on top is not considered, so any
// overlap rules a point out. Gives nothing when every sample is covered.
std::optional<XPoint> TableView::FreePointOf(const Card& card) const {
    if (card.outline.empty()) return std::nullopt;
    // The box starts inside out, at the far corners of the 640x480 screen, so the first point sets
    // all four sides.
    int x0 = 640, y0 = 480, x1 = 0, y1 = 0;
    for (const XPoint& p : card.outline.points) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    const XPoint middle = card.outline.Inside();
    std::optional<XPoint> best;
    long bestDistance = 0;
    // Samples every second point, two in from the box's sides: a card from x 100 to 140 is tried
    // at 102, 104 and so on to 138. One less than four points wide or high has no sample.
    for (int y = y0 + 2; y <= y1 - 2; y += 2)
        for (int x = x0 + 2; x <= x1 - 2; x += 2) {
            if (!card.outline.Holds(x, y)) continue;
            bool alone = true;
            // The card is told from the others by its address, so it must be an element of this
            // view's `cards`; a copy would be covered by its own original.
            for (const Card& other : cards)
                if (&other != &card && other.outline.Holds(x, y)) alone = false;
            const long d = static_cast<long>(x - middle.x) * (x - middle.x) + static_cast<long>(y - middle.y) * (y - middle.y);
            // Only a strictly smaller distance replaces the best, so of equals the topmost, then
            // leftmost, is kept.
            if (alone && (!best || d < bestDistance)) best = XPoint{x, y}, bestDistance = d;
        }
    return best;
}

const TableView::Stack* TableView::FindStack(int stackSeat, bool money, int stack) const {
    for (const Stack& s : stacks)
        if (s.seat == stackSeat && s.money == money && s.stack == stack) return &s;
    return nullptr;
}

// Kinds 0, 1 and 2 are worth 1, 10 and 100: counts of 3, 2 and 1 make 3 + 20 + 100 = 123. Gives -1
// when the seat has no such stack at all, which differs from stacks that count 0.
int TableView::Value(int valueSeat, bool money) const {
    // Each stack reports its kind's whole count: one stack a kind is counted.
    int counts[3] = {-1, -1, -1};
    // Assigned, not added: several stacks of one kind each carry the whole count, and adding them
    // would count it more than once.
    for (const Stack& s : stacks)
        if (s.seat == valueSeat && s.money == money && s.kind >= 0 && s.kind < 3) counts[s.kind] = s.count;
    if (counts[0] < 0 && counts[1] < 0 && counts[2] < 0) return -1;
    int value = 0;
    for (int k = 0, unit = 1; k < 3; ++k, unit *= 10) value += std::max(counts[k], 0) * unit;
    return value;
}

int TableView::HandCount(int handSeat) const {
    int n = 0;
    for (const Card& c : cards) n += c.seat == handSeat;
    return n;
}

// The smallest box around the outline, its corner points included.
ScreenBox BoxOf(const Outline& o) {
    if (o.points.empty()) return {};
    ScreenBox b{o.points[0].x, o.points[0].y, o.points[0].x, o.points[0].y};
    for (const XPoint& p : o.points)
        b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y), b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
    return b;
}

// Covers cards and stones; stacks carry no moving mark.
bool TableView::AnyMoving() const {
    for (const Card& c : cards)
        if (c.moving) return true;
    for (const Stone& s : stones)
        if (s.moving) return true;
    return false;
}

// The order of the records matters: squares and box pieces count only after their board, cards,
// stacks and stones only after their table. A second board or table record starts that view
// afresh. Records of other kinds are passed over.
MiniGameView MiniGameView::Of(const ScreenReport& r) {
    MiniGameView v;
    for (const auto& [kind, rest] : r.others) {
        std::istringstream in(rest);
        if (kind == "board") {
            BoardView b;
            // Flags are read as ints: a stream reading into a bool fails on any number but 0 and
            // 1, and the record would be lost.
            int canAct = 0, open = 0, moving = 0;
            if (in >> b.kind >> b.host >> b.opponent >> b.asking >> canAct >> b.abs >> b.max >> b.turned >> open >> moving) {
                b.canAct = canAct, b.boxOpen = open, b.moving = moving;
                v.board = b;
            }
        } else if (kind == "square" && v.board) {
            int i = -1, j = -1, x, y, piece, shown = 0;
            // x, y and piece have no starting value; they are used only after every field was read
            // and both indexes proved to lie on the 8x8 board.
            if (in >> i >> j >> x >> y >> piece >> shown && i >= 0 && i < 8 && j >= 0 && j < 8)
                v.board->squares[i][j] = {{x, y}, piece, shown != 0};
        } else if (kind == "boardbox" && v.board) {
            in >> v.board->box.x >> v.board->box.y;
        } else if (kind == "boxpiece" && v.board) {
            BoardView::BoxPiece p{};
            int inBox = 0;
            if (in >> p.piece >> inBox >> p.cell.x0 >> p.cell.y0 >> p.cell.x1 >> p.cell.y1)
                p.inBox = inBox, v.board->boxPieces.push_back(p);
        } else if (kind == "table") {
            TableView t;
            if (in >> t.state >> t.host >> t.seat >> t.waitingJoin >> t.players >> t.ids[0] >> t.ids[1] >> t.ids[2] >> t.ids[3])
                v.table = t;
        } else if (kind == "card" && v.table) {
            TableView::Card c{};
            int moving = 0;
            // The comma operator works from left to right, so the outline is read after the fixed
            // fields and before the card is stored. A card with an unreadable outline is still
            // kept, with an empty one.
            if (in >> c.seat >> c.slot >> c.number >> c.flags >> moving)
                c.moving = moving, c.outline = ReadOutline(in), v.table->cards.push_back(c);
        } else if (kind == "stack" && v.table) {
            TableView::Stack s{};
            std::string set;
            // Any set other than \"money\" is stored as not money. A stackat record that follows
            // gives its point to the stack added last.
            if (in >> s.seat >> set >> s.stack >> s.kind >> s.count)
                s.money = set == "money", s.outline = ReadOutline(in), v.table->stacks.push_back(s);
        } else if (kind == "tablename" && v.table) {
            TableView::Name n{};
            if (in >> n.position >> n.box.x0 >> n.box.y0 >> n.box.x1 >> n.box.y1 >> n.name) v.table->names.push_back(n);
        } else if (kind == "stackat" && v.table && !v.table->stacks.empty()) {
            in >> v.table->stacks.back().at.x >> v.table->stacks.back().at.y;
        } else if (kind == "deck" && v.table) {
            in >> v.table->deckCount;
            v.table->deck = ReadOutline(in);
        } else if (kind == "pile" && v.table) {
            in >> v.table->pileCount;
            v.table->pile = ReadOutline(in);
        } else if (kind == "stoneplace" && v.table) {
            int p = -1, x, y;
            // Places outside 0 to 4 are dropped, as they would write past the array.
            if (in >> p >> x >> y && p >= 0 && p < 5) v.table->stonePlaces[p] = {x, y};
        } else if (kind == "stone" && v.table) {
            TableView::Stone s{};
            int moving = 0;
            if (in >> s.index >> s.place >> moving) s.moving = moving, s.outline = ReadOutline(in), v.table->stones.push_back(s);
        }
    }
    return v;
}

void Wheel(const RoadPlayer& player, XPoint at, bool up) {
    const XPoint p = OnScreen(at.x, at.y);
    XRoad& road = const_cast<RoadPlayer&>(player).road();
    // X takes the wheel as buttons: 4 is a turn up, 5 a turn down. The pause lets the pointer's
    // move arrive before the click.
    road.Xdo("mousemove --window " + road.window() + " " + std::to_string(p.x) + " " + std::to_string(p.y) +
             " sleep 0.15 click " + (up ? "4" : "5"));
}

// Presses at `from`, moves in steps and releases at `to`, with drawn frames between the changes,
// so that press, moves and release are not all read within one frame.
void Drag(const RoadPlayer& player, XPoint from, XPoint to) {
    XRoad& road = const_cast<RoadPlayer&>(player).road();
    // Two frames drawn after now: the client has read the button's change.
    const auto framesPass = [&] {
        // The first report seen sets the starting frame, and the wait ends two frames later. The
        // result is not checked: after 20 seconds the drag goes on.
        unsigned long first = 0;
        player.WaitReport([&first](const ScreenReport& r) {
            if (!first) first = r.frame;
            return r.frame >= first + 2;
        }, nullptr, std::chrono::seconds(20));
    };
    player.PointedAt(from);
    framesPass();
    road.Xdo("mousedown 1");
    framesPass();
    constexpr int kSteps = 6;
    for (int k = 1; k <= kSteps; ++k)
        player.PointedAt({from.x + (to.x - from.x) * k / kSteps, from.y + (to.y - from.y) * k / kSteps});
    framesPass();
    road.Xdo("mouseup 1");
    framesPass();
}

namespace {

// Waits for the view a report's mini-game records give (the board or the table) to hold what `ok` asks.
template <typename View>
bool WaitView(const RoadPlayer& player, std::optional<View> MiniGameView::*member,
              const std::function<bool(const View&)>& ok, View* seen,
              std::chrono::seconds limit = std::chrono::seconds(120)) {
    // Holds the newest view seen, so that on a timeout `seen` still shows the caller how things
    // stood; it is a default view if no report had one.
    View last;
    const bool met = player.WaitReport([&](const ScreenReport& r) {
        // A report without this view, as before the table opens, is not a failure: the wait goes
        // on.
        const std::optional<View> v = MiniGameView::Of(r).*member;
        if (!v) return false;
        last = *v;
        return ok(last);
    }, nullptr, limit);
    if (seen) *seen = last;
    return met;
}

}  // namespace

bool WaitBoard(const RoadPlayer& player, const std::function<bool(const BoardView&)>& ok, BoardView* seen) {
    return WaitView(player, &MiniGameView::board, ok, seen);
}

bool WaitTable(const RoadPlayer& player, const std::function<bool(const TableView&)>& ok, TableView* seen,
               std::chrono::seconds limit) {
    return WaitView(player, &MiniGameView::table, ok, seen, limit);
}

void UseGameSet(RoadPlayer& player, const char* set, int state, const char* shot) {
    SCOPED_TRACE(shot);
    ScreenReport r = player.Report();
    if (r.RowsOf(kInventoryPanel).empty()) {
        // A fatal failure in the helper would only return from the helper; the macro ends this
        // function too.
        ASSERT_NO_FATAL_FAILURE(OpenTheInventoryPanel(player));
    }
    ASSERT_TRUE(player.WaitReport([](const ScreenReport& s) { return !s.RowsOf(kInventoryPanel).empty(); }, &r));
    // The list shows three lines: the wheel over it scrolls down to the set's line.
    for (int turn = 0; turn < 12 && !RowWith(r, kInventoryPanel, set); ++turn) {
        // The next turn waits until the lines' text has changed, so the row is sought in the
        // scrolled list. At the list's end nothing changes and the wait runs out.
        const std::string before = RowsText(r, kInventoryPanel);
        Wheel(player, r.RowsOf(kInventoryPanel).back().box.Centre(), false);
        player.WaitReport([&](const ScreenReport& s) { return RowsText(s, kInventoryPanel) != before; }, &r,
                          std::chrono::seconds(10));
    }
    const bool listed = RowWith(r, kInventoryPanel, set) != nullptr;
    // The picture is taken before the assertion, which leaves the function when it fails.
    if (!listed) player.Keep((std::string(shot) + "-no-set").c_str());
    ASSERT_TRUE(listed) << "the inventory shows no line of " << set << "; its lines:" << RowsText(r, kInventoryPanel)
                        << player.Log();
    player.PointAt(kGameRest.x, kGameRest.y);
    player.Keep((std::string(shot) + "-inventory").c_str());
    player.DoubleClick(RowWith(r, kInventoryPanel, set)->box);
    ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) { return s.state == state; }, &r, std::chrono::seconds(180)))
        << "using " << set << " opened no table: the state is " << r.state << player.Log();
}

void JoinTable(RoadPlayer& joiner, RoadPlayer& host, unsigned long question, int state, const char* shot) {
    JoinTable(joiner, host, std::vector<unsigned long>{question}, kAcceptControl, state, shot);
}

void JoinTable(RoadPlayer& joiner, RoadPlayer& host, const std::vector<unsigned long>& questions,
               unsigned long accept, int state, const char* shot) {
    SCOPED_TRACE(shot);
    // The table's marker stands by the host's figure once the host's status reached the joiner.
    ScreenReport r;
    ASSERT_TRUE(joiner.WaitReport([](const ScreenReport& s) { return s.state == 0 && s.FindEntity("hotzone"); }, &r))
        << "no table marker in " << joiner.nick() << "'s room" << joiner.Log();
    // As a player does, the pointer goes over the figures until the table's
    // label shows: the middle of their box may lie between them, on the door
    // behind.
    const ScreenBox figures = r.FindEntity("hotzone")->box;
    // A negative x means the label has not been found; it also ends the search at the first hit.
    XPoint marker{-1, -1};
    std::string seen;
    for (int k = 0; k < 15 && marker.x < 0; ++k) {
        const int w = figures.x1 - figures.x0, h = figures.y1 - figures.y0;
        // Tries three columns by five rows, the middle column first. In a box from (100,60) to
        // (180,180) the points are (140,80), (160,80), (120,80), then (140,100) and so on.
        const XPoint at{figures.x0 + w * (1 + (k + 1) % 3) / 4, figures.y0 + h * (1 + k / 3) / 6};
        joiner.PointAt(at.x, at.y);
        ScreenReport under;
        joiner.WaitReport([&](const ScreenReport& s) { return RoadPlayer::PointerAt(s, at); }, &under, std::chrono::seconds(10));
        // The hover text follows the pointer within a frame or two.
        joiner.WaitReport([](const ScreenReport&) { return true; }, &under, std::chrono::seconds(5));
        for (const auto& [kind, rest] : under.others)
            if (kind == "hotzonelabel") marker = at;
        if (under.hover) seen += " [" + under.hover->name + "]";
    }
    joiner.Keep((std::string(shot) + "-marker").c_str());
    ASSERT_GE(marker.x, 0) << "the pointer over the table's figures never showed its label; it showed" << seen
                           << joiner.Log();
    joiner.RightClick(marker.x, marker.y);
    ASSERT_TRUE(joiner.WaitReport([](const ScreenReport& s) { return s.FindControl(kHotZoneWindow, kJoinControl); }, &r))
        << "a right click on the table's marker showed no join button" << joiner.Log();
    joiner.Keep((std::string(shot) + "-players").c_str());
    joiner.Click(r.FindControl(kHotZoneWindow, kJoinControl)->box);
    unsigned long question = 0;
    ASSERT_TRUE(host.WaitReport([&](const ScreenReport& s) {
        // The host may be asked by any of several windows; the one found is remembered, as its
        // closing is what proves the answer below.
        for (unsigned long q : questions)
            if (s.FindControl(q, accept)) return question = q, true;
        return false;
    }, &r)) << host.nick() << " was not asked whether " << joiner.nick() << " may join" << host.Log();
    host.Keep((std::string(shot) + "-asked").c_str());
    // Copied, because the next wait writes a new report into r and the failure message still needs
    // the box.
    const ScreenBox button = r.FindControl(question, accept)->box;
    host.Click(button);
    host.PointAt(kGameRest.x, kGameRest.y);
    const bool answered = host.WaitReport([&](const ScreenReport& s) { return !s.FindWindow(question); }, &r,
                                          std::chrono::seconds(30));
    if (!answered) host.Keep((std::string(shot) + "-not-answered").c_str());
    ASSERT_TRUE(answered) << host.nick() << "'s click on the accept button (" << button.x0 << "," << button.y0 << "-"
                          << button.x1 << "," << button.y1 << ") left the question open; the pointer is at "
                          << r.pointer.x << "," << r.pointer.y << host.Log();
    ASSERT_TRUE(joiner.WaitReport([&](const ScreenReport& s) { return s.state == state; }, &r, std::chrono::seconds(180)))
        << joiner.nick() << "'s table did not open: the state is " << r.state << joiner.Log();
}

void PressPanelButton(RoadPlayer& player, int panel, int index, XPoint rest, const char* what) {
    SCOPED_TRACE(what);
    // A game bar slides in while the pointer touches the screen's top edge;
    // its buttons are reported once its slide is over.
    if (panel == 5 || panel == 6) player.PointAt(320, 3);
    // Waits for the button to exist, to be in a state other than 2 and to lie wholly below the
    // screen's top edge; a click before that could miss it.
    ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) {
        const ScreenReport::Button* b = s.FindButton(panel, index);
        return b && b->state != 2 && b->box.y0 >= 0;
    })) << "the " << what << " button of panel " << panel << " is not offered" << player.Log();
    ASSERT_NO_FATAL_FAILURE(ClickButton(player, panel, index, what));
    // Done after the click, as moving away from the top edge earlier would let a game bar slide
    // out again.
    player.PointAt(rest.x, rest.y);
}
