// Two players on one machine, as the README plays them: each client in a
// nested X server's window of one desktop (or, without Xephyr, on an X server
// of its own). Aldric walks before Brisa comes in; each, with looks of its
// own, sees the other where the other stands and as the other looks on its
// own screen; Brisa's player
// list shows both, her own nick in yellow, and the line under the pointer
// lit; the desktop's focus goes from one window to the other and back while
// the two talk, and both play on.

#include "road.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kChatWindow = 2, kPlayerListWindow = 11;
// A spot of CELDA_A's floor in the start's camera view (camera B, the right half of
// the cell), away from the figures at the start: both players see the room
// through that camera.
constexpr XPoint kFloorSpot{350, 230};
// Where the pointer rests when it should point at nothing.
constexpr XPoint kRest{20, 120};
// Feet this close (points) stand on the same spot; a figure's box moves this much as it idles.
constexpr int kNear = 30, kStill = 15;
// Two pictures of one figure differ by at most this much in each colour of a third of its box.
constexpr int kSameColour = 24;

XPoint Feet(const ScreenBox& box) { return {(box.x0 + box.x1) / 2, box.y1}; }
bool Near(XPoint a, XPoint b, int by) { return std::abs(a.x - b.x) <= by && std::abs(a.y - b.y) <= by; }

// The box of a figure on a player's screen: its own ("self") or another's.
std::optional<ScreenBox> FigureOf(const ScreenReport& r, const std::string& kind, const std::string& nick) {
    const ScreenReport::Entity* e = kind == "self" ? r.Self() : r.FindEntity(kind, nick);
    return e ? std::optional<ScreenBox>(e->box) : std::nullopt;
}

// The mean colours of the top, middle and bottom thirds of a box (640 x 480
// points) of a screenshot: hair and face, shirt, trousers and shoes.
std::array<std::array<int, 3>, 3> Thirds(const XShot& shot, const ScreenBox& box) {
    std::array<std::array<int, 3>, 3> out{};
    const int h = box.y1 - box.y0 + 1;
    for (int i = 0; i < 3; ++i) {
        const XPoint a = OnScreen(box.x0, box.y0 + h * i / 3), b = OnScreen(box.x1, box.y0 + h * (i + 1) / 3);
        out[static_cast<std::size_t>(i)] = MeanColour(shot, kScreenW, a.x, a.y, b.x, b.y);
    }
    return out;
}

std::string Describe(const std::array<std::array<int, 3>, 3>& t) {
    std::string s;
    for (const auto& c : t) s += " (" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")";
    return s;
}

// One figure as two players see it, standing still: on its owner's screen
// and on the other's, at the same spot and in the same colours.
void SeenAlike(RoadPlayer& owner, RoadPlayer& other, const char* shot) {
    SCOPED_TRACE(shot);
    owner.PointAt(kRest.x, kRest.y);
    other.PointAt(kRest.x, kRest.y);
    ScreenReport mine, theirs;
    std::optional<ScreenBox> last;
    const bool still = owner.WaitReport([&](const ScreenReport& r) {
        const std::optional<ScreenBox> box = FigureOf(r, "self", "");
        const bool same = box && last && Near(Feet(*box), Feet(*last), kStill);
        last = box;
        return same;
    }, &mine);
    ASSERT_TRUE(still) << owner.nick() << "'s figure does not stand still" << owner.Log();
    const XShot ownShot = owner.road().Look();
    ScreenReport ownNow = owner.Report();
    ASSERT_TRUE(other.WaitReport([&](const ScreenReport& r) { return FigureOf(r, "player", owner.nick()).has_value(); },
                                 &theirs))
        << other.nick() << " does not see " << owner.nick() << other.Log();
    const XShot otherShot = other.road().Look();
    const ScreenReport otherNow = other.Report();
    const std::optional<ScreenBox> a = FigureOf(ownNow, "self", ""), b = FigureOf(otherNow, "player", owner.nick());
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(Near(Feet(*a), Feet(*b), kNear))
        << owner.nick() << " stands at " << Feet(*a).x << "," << Feet(*a).y << " on its own screen, at " << Feet(*b).x
        << "," << Feet(*b).y << " on " << other.nick() << "'s";
    const auto mineColours = Thirds(ownShot, *a), theirColours = Thirds(otherShot, *b);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(mineColours[i][c] - theirColours[i][c]), kSameColour)
                << owner.nick() << " looks" << Describe(mineColours) << " on its own screen," << Describe(theirColours)
                << " on " << other.nick() << "'s (third " << i << ")";
    owner.road().Keep(ownShot, (std::string(shot) + "-own-screen").c_str());
    other.road().Keep(otherShot, (std::string(shot) + "-other-screen").c_str());
}

// A line typed by one player reaches the other's chat panel.
void Tell(RoadPlayer& from, RoadPlayer& to, const std::string& text) {
    from.Type(text);
    from.Key("Return");
    EXPECT_TRUE(to.WaitReport([&](const ScreenReport& r) {
        for (const ScreenReport::Row& row : r.rows)
            if (row.window == kChatWindow && row.text.find(text) != std::string::npos) return true;
        return false;
    })) << to.nick() << " did not get \"" << text << "\" from " << from.nick() << to.Log();
}

// The pixels of a box (640 x 480 points) of a screenshot whose colour passes a test.
int Pixels(const XShot& shot, const ScreenBox& box, bool (*colour)(const std::uint8_t*)) {
    const XPoint a = OnScreen(box.x0, box.y0), b = OnScreen(box.x1, box.y1);
    int n = 0;
    for (int y = a.y; y <= b.y; ++y)
        for (int x = a.x; x <= b.x; ++x) n += colour(ScreenPixel(shot, x, y));
    return n;
}
bool Yellow(const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 90; }
bool White(const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool Blue(const std::uint8_t* p) { return p[2] > p[0] + 40 && p[2] > p[1] + 40; }

// The sample account with looks of their own for Aldric and Brisa, far apart
// (face, hair and its colour, clothes), so that a figure built from other
// looks than its own shows.
std::string LooksApart(const std::string& accounts) {
    const std::map<std::string, std::string> looks = {{"Aldric", "0139300206020428000000"},
                                                      {"Brisa", "0039300507030514010100"}};
    std::istringstream lines(accounts);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        out += line;
        if (w.size() == 7 && w[0] == "personaje" && looks.count(w[2])) out += " " + looks.at(w[2]) + " 10 10 10 10 10 10";
        out += "\n";
    }
    return out;
}

const ScreenReport::Row* ListLine(const ScreenReport& r, const std::string& nick) {
    for (const ScreenReport::Row& row : r.rows)
        if (row.window == kPlayerListWindow && row.text == nick) return &row;
    return nullptr;
}

TEST(Road, TwoPlayers) {
    ROAD_NEEDS_X();
    const bool nested = NestedXServerPresent();
    if (!nested) std::printf("Xephyr is missing: each client runs on an Xvfb of its own\n");
    RoadWorld world(nested ? RoadWorld::Displays::NestedOnOneDesktop : RoadWorld::Displays::Own, LooksApart);
    ASSERT_TRUE(world.ok());
    const ServerLog log = world.log();
    RoadPlayer& aldric = world.Enter("Aldric", "two-players");
    ASSERT_FALSE(HasFailure());

    // Aldric walks by a click on the floor before Brisa comes.
    const std::string walk = "room Aldric 10 ok";
    const int walks = log.Count(walk);
    aldric.Click(kFloorSpot.x, kFloorSpot.y);
    ASSERT_TRUE(log.WaitMore(walk, walks)) << aldric.Log();
    aldric.PointAt(kRest.x, kRest.y);
    EXPECT_TRUE(aldric.WaitReport([](const ScreenReport& r) {
        const std::optional<ScreenBox> self = FigureOf(r, "self", "");
        return self && Near(Feet(*self), kFloorSpot, kNear);
    })) << "Aldric did not walk to the spot" << aldric.Log();

    RoadPlayer& brisa = world.Enter("Brisa", "two-players");
    ASSERT_FALSE(HasFailure());
    // Each where it stands and as it looks on its own screen.
    SeenAlike(aldric, brisa, "aldric");
    SeenAlike(brisa, aldric, "brisa");

    // Brisa's player list (the room label opens it): both, sorted, her own
    // nick in yellow, Aldric's in white; the line under the pointer in a blue band.
    const XPoint label = HudBarButton(brisa.layouts(), 8);
    brisa.Click(label.x, label.y);
    ScreenReport list;
    ASSERT_TRUE(brisa.WaitReport([](const ScreenReport& r) { return ListLine(r, "Aldric") && ListLine(r, "Brisa"); },
                                 &list))
        << "the player list does not show both" << brisa.Log();
    const ScreenBox aldricLine = ListLine(list, "Aldric")->box, brisaLine = ListLine(list, "Brisa")->box;
    EXPECT_LT(aldricLine.y0, brisaLine.y0) << "sorted by nick";
    brisa.PointAt(kRest.x, kRest.y);
    brisa.road().Settled(kRoomStill);
    const XShot plain = brisa.road().Look();
    brisa.road().Keep(plain, "player-list");
    EXPECT_GT(Pixels(plain, brisaLine, Yellow), 10) << "Brisa's own nick is not yellow";
    EXPECT_EQ(Pixels(plain, aldricLine, Yellow), 0) << "Aldric's nick is yellow";
    EXPECT_GT(Pixels(plain, aldricLine, White), 10) << "Aldric's nick is not white";
    brisa.PointAt((aldricLine.x0 + aldricLine.x1) / 2, (aldricLine.y0 + aldricLine.y1) / 2);
    XShot hovered;
    EXPECT_TRUE(WaitFor([&] {
        hovered = brisa.road().Look();
        return Pixels(hovered, aldricLine, Blue) > Pixels(plain, aldricLine, Blue) + 200;
    }, std::chrono::seconds(60))) << "no blue band under the pointer";
    brisa.road().Keep(hovered, "player-list-hover");
    brisa.Click(label.x, label.y);

    // The desktop's focus goes from one window to the other while they talk: both play on.
    if (nested) {
        EXPECT_TRUE(world.FocusOnTheDesktop(aldric));
        Tell(brisa, aldric, "Brisa escribe en su ventana");
        world.KeepTheDesktop("two-players", "desktop-aldric-focused");
        EXPECT_TRUE(world.FocusOnTheDesktop(brisa));
        Tell(aldric, brisa, "y Aldric en la suya");
        world.KeepTheDesktop("two-players", "desktop-brisa-focused");
        EXPECT_TRUE(world.FocusOnTheDesktop(aldric));
    } else {
        Tell(brisa, aldric, "Brisa escribe en su pantalla");
        Tell(aldric, brisa, "y Aldric en la suya");
    }
    aldric.Keep("talked");
    brisa.Keep("talked");
    EXPECT_TRUE(aldric.client.running()) << aldric.Log();
    EXPECT_TRUE(brisa.client.running()) << brisa.Log();
}

}  // namespace
