#include "minigames.h"

#include "object_windows.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

constexpr unsigned long kHotZoneWindow = 40;
// The hot-zone list's join button, the question's first (accept) button.
constexpr unsigned long kJoinControl = 15, kAcceptControl = 9;

// "<count> <x> <y> ..." at the end of a record.
Outline ReadOutline(std::istringstream& in) {
    Outline o;
    int n = 0;
    in >> n;
    for (int i = 0; i < n && i < 9; ++i) {
        XPoint p{};
        if (in >> p.x >> p.y) o.points.push_back(p);
    }
    return o;
}

}  // namespace

const char* const kChessSet = "un tablero de ajedrez";
const char* const kPokerSet = "una baraja de p\xf3quer";
const char* const kCheckersSet = "un tablero de damas";
const char* const kMusSet = "una baraja de mus";

bool Outline::Holds(int x, int y) const {
    if (empty()) return false;
    // Inside a convex polygon: on the same side of every edge.
    int sign = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const XPoint a = points[i], b = points[(i + 1) % points.size()];
        const long cross = static_cast<long>(b.x - a.x) * (y - a.y) - static_cast<long>(b.y - a.y) * (x - a.x);
        if (cross == 0) continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
    }
    return true;
}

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
    for (int j = 0; j < 8; ++j) {
        out << "\n ";
        for (int i = 0; i < 8; ++i) out << " " << (squares[i][j].piece < 0 ? std::string("..") : (squares[i][j].shown ? "" : "h") + std::to_string(squares[i][j].piece));
    }
    return out.str();
}

const TableView::Card* TableView::FindCard(int cardSeat, int slot) const {
    for (const Card& c : cards)
        if (c.seat == cardSeat && c.slot == slot) return &c;
    return nullptr;
}

std::optional<XPoint> TableView::FreePointOf(const Card& card) const {
    if (card.outline.empty()) return std::nullopt;
    int x0 = 640, y0 = 480, x1 = 0, y1 = 0;
    for (const XPoint& p : card.outline.points) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    const XPoint middle = card.outline.Inside();
    std::optional<XPoint> best;
    long bestDistance = 0;
    for (int y = y0 + 2; y <= y1 - 2; y += 2)
        for (int x = x0 + 2; x <= x1 - 2; x += 2) {
            if (!card.outline.Holds(x, y)) continue;
            bool alone = true;
            for (const Card& other : cards)
                if (&other != &card && other.outline.Holds(x, y)) alone = false;
            const long d = static_cast<long>(x - middle.x) * (x - middle.x) + static_cast<long>(y - middle.y) * (y - middle.y);
            if (alone && (!best || d < bestDistance)) best = XPoint{x, y}, bestDistance = d;
        }
    return best;
}

bool TableView::AnyMoving() const {
    for (const Card& c : cards)
        if (c.moving) return true;
    for (const Stone& s : stones)
        if (s.moving) return true;
    return false;
}

MiniGameView MiniGameView::Of(const ScreenReport& r) {
    MiniGameView v;
    for (const auto& [kind, rest] : r.others) {
        std::istringstream in(rest);
        if (kind == "board") {
            BoardView b;
            int canAct = 0, open = 0, moving = 0;
            if (in >> b.kind >> b.host >> b.opponent >> b.asking >> canAct >> b.abs >> b.max >> b.turned >> open >> moving) {
                b.canAct = canAct, b.boxOpen = open, b.moving = moving;
                v.board = b;
            }
        } else if (kind == "square" && v.board) {
            int i = -1, j = -1, x, y, piece, shown = 0;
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
            if (in >> c.seat >> c.slot >> c.number >> c.flags >> moving)
                c.moving = moving, c.outline = ReadOutline(in), v.table->cards.push_back(c);
        } else if (kind == "stack" && v.table) {
            TableView::Stack s{};
            std::string set;
            if (in >> s.seat >> set >> s.stack >> s.kind >> s.count)
                s.money = set == "money", s.outline = ReadOutline(in), v.table->stacks.push_back(s);
        } else if (kind == "deck" && v.table) {
            in >> v.table->deckCount;
            v.table->deck = ReadOutline(in);
        } else if (kind == "pile" && v.table) {
            in >> v.table->pileCount;
            v.table->pile = ReadOutline(in);
        } else if (kind == "stoneplace" && v.table) {
            int p = -1, x, y;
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
    road.Xdo("mousemove --window " + road.window() + " " + std::to_string(p.x) + " " + std::to_string(p.y) +
             " sleep 0.15 click " + (up ? "4" : "5"));
}

void Drag(const RoadPlayer& player, XPoint from, XPoint to) {
    XRoad& road = const_cast<RoadPlayer&>(player).road();
    const auto move = [&](XPoint q) {
        const XPoint p = OnScreen(q.x, q.y);
        return "mousemove --window " + road.window() + " " + std::to_string(p.x) + " " + std::to_string(p.y);
    };
    std::string steps = move(from) + " sleep 0.3 mousedown 1 sleep 0.4";
    constexpr int kSteps = 6;
    for (int k = 1; k <= kSteps; ++k)
        steps += " " + move({from.x + (to.x - from.x) * k / kSteps, from.y + (to.y - from.y) * k / kSteps}) + " sleep 0.2";
    road.Xdo(steps + " sleep 0.4 mouseup 1");
}

namespace {

// Waits for the view a report's mini-game records give (the board or the table) to hold what `ok` asks.
template <typename View>
bool WaitView(const RoadPlayer& player, std::optional<View> MiniGameView::*member,
              const std::function<bool(const View&)>& ok, View* seen) {
    View last;
    const bool met = player.WaitReport([&](const ScreenReport& r) {
        const std::optional<View> v = MiniGameView::Of(r).*member;
        if (!v) return false;
        last = *v;
        return ok(last);
    });
    if (seen) *seen = last;
    return met;
}

}  // namespace

bool WaitBoard(const RoadPlayer& player, const std::function<bool(const BoardView&)>& ok, BoardView* seen) {
    return WaitView(player, &MiniGameView::board, ok, seen);
}

bool WaitTable(const RoadPlayer& player, const std::function<bool(const TableView&)>& ok, TableView* seen) {
    return WaitView(player, &MiniGameView::table, ok, seen);
}

void UseGameSet(RoadPlayer& player, const char* set, int state, const char* shot) {
    SCOPED_TRACE(shot);
    ScreenReport r = player.Report();
    if (r.RowsOf(kInventoryPanel).empty()) {
        ASSERT_NO_FATAL_FAILURE(OpenTheInventoryPanel(player));
    }
    ASSERT_TRUE(player.WaitReport([](const ScreenReport& s) { return !s.RowsOf(kInventoryPanel).empty(); }, &r));
    // The list shows three lines: the wheel over it scrolls down to the set's line.
    for (int turn = 0; turn < 12 && !RowWith(r, kInventoryPanel, set); ++turn) {
        const std::string before = RowsText(r, kInventoryPanel);
        Wheel(player, r.RowsOf(kInventoryPanel).back().box.Centre(), false);
        player.WaitReport([&](const ScreenReport& s) { return RowsText(s, kInventoryPanel) != before; }, &r,
                          std::chrono::seconds(10));
    }
    const bool listed = RowWith(r, kInventoryPanel, set) != nullptr;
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
    SCOPED_TRACE(shot);
    // The table's marker stands by the host's figure once the host's status reached the joiner.
    ScreenReport r;
    ASSERT_TRUE(joiner.WaitReport([](const ScreenReport& s) { return s.state == 0 && s.FindEntity("hotzone"); }, &r))
        << "no table marker in " << joiner.nick() << "'s room" << joiner.Log();
    // As a player does, the pointer goes over the figures until the table's
    // label shows: the middle of their box may lie between them, on the door
    // behind.
    const ScreenBox figures = r.FindEntity("hotzone")->box;
    XPoint marker{-1, -1};
    std::string seen;
    for (int k = 0; k < 15 && marker.x < 0; ++k) {
        const int w = figures.x1 - figures.x0, h = figures.y1 - figures.y0;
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
    ASSERT_TRUE(host.WaitReport([&](const ScreenReport& s) { return s.FindControl(question, kAcceptControl); }, &r))
        << host.nick() << " was not asked whether " << joiner.nick() << " may join" << host.Log();
    host.Keep((std::string(shot) + "-asked").c_str());
    const ScreenBox accept = r.FindControl(question, kAcceptControl)->box;
    host.Click(accept);
    host.PointAt(kGameRest.x, kGameRest.y);
    const bool answered = host.WaitReport([&](const ScreenReport& s) { return !s.FindWindow(question); }, &r,
                                          std::chrono::seconds(30));
    if (!answered) host.Keep((std::string(shot) + "-not-answered").c_str());
    ASSERT_TRUE(answered) << host.nick() << "'s click on the accept button (" << accept.x0 << "," << accept.y0 << "-"
                          << accept.x1 << "," << accept.y1 << ") left the question open; the pointer is at "
                          << r.pointer.x << "," << r.pointer.y << host.Log();
    ASSERT_TRUE(joiner.WaitReport([&](const ScreenReport& s) { return s.state == state; }, &r, std::chrono::seconds(180)))
        << joiner.nick() << "'s table did not open: the state is " << r.state << joiner.Log();
}

void PressPanelButton(RoadPlayer& player, int panel, int index, XPoint rest, const char* what) {
    SCOPED_TRACE(what);
    // A game bar slides in while the pointer touches the screen's top edge;
    // its buttons are reported once its slide is over.
    if (panel == 5 || panel == 6) player.PointAt(320, 3);
    ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) {
        const ScreenReport::Button* b = s.FindButton(panel, index);
        return b && b->state != 2 && b->box.y0 >= 0;
    })) << "the " << what << " button of panel " << panel << " is not offered" << player.Log();
    ASSERT_NO_FATAL_FAILURE(ClickButton(player, panel, index, what));
    player.PointAt(rest.x, rest.y);
}
