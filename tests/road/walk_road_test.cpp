// Walking: a click on the floor walks the own figure there, as soon as it has
// turned to its way, where the server is told it goes; a click on a window's
// control, on the chat line, on the HUD bar or on the inventory panel does
// not; a click on the door takes it to the next room and one on that room's
// door brings it back.

#include "road.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Spots of CELDA_A's floor in the view of the camera the room starts with
// (640 x 480 points), away from the figures that stand there at the start
// and all in the half of the cell that camera shows, so that no walk changes
// the camera: (50, 80), (150, -120), (50, 80) and (130, 40) of the room. Each
// is walked to from the one before: every walk begins with a turn of more
// than a quarter circle.
constexpr XPoint kFloorSpots[] = {{307, 248}, {545, 293}, {307, 248}, {382, 228}};
// Where the pointer rests when it should point at nothing: the wall at the
// view's left, above the floor and the figures.
constexpr XPoint kRest{20, 120};
// A standing figure's box moves this much (points) with its idle motions.
constexpr int kStill = 15;
// The HUD bar's inventory button and the side panel's window it opens.
constexpr std::size_t kInventoryButton = 7;
constexpr unsigned long kInventoryWindow = 5;

// The white of the game clock's digits: drawn from x 60, 6 rows above the
// chat window's top, in white (X pixels counted; -1 without the chat window).
int ClockWhite(RoadPlayer& player, const ScreenReport& r) {
    const ScreenReport::Window* chat = r.FindWindow(2);
    if (!chat) return -1;
    const XPoint middle = OnScreen(89, chat->box.y0);
    return WhiteAround(player.road().Look(), {middle.x, middle.y - 2}, 50, 12);
}

// The middle of the bottom edge of the own figure's box: about its feet.
XPoint Feet(const ScreenReport& r) {
    const ScreenReport::Entity* self = r.Self();
    return self ? XPoint{(self->box.x0 + self->box.x1) / 2, self->box.y1} : XPoint{-1000, -1000};
}

// The figure stands over a spot of the screen: the spot lies across its box,
// a little above the box's bottom edge (the box is that of the figure's
// bounds, which reach in front of its feet).
bool StandsOver(const ScreenBox& box, XPoint spot) {
    return spot.x >= box.x0 - 10 && spot.x <= box.x1 + 10 && spot.y >= box.y1 - 80 && spot.y <= box.y1 + 10;
}

// How soon a walk starts after the click fires: the figure turns on the spot
// towards its way, and walks once it has turned. It stands still (neither
// turning nor moving) in the frame that starts its turn and while the turn
// blends into the walk (one frame of animation at 30 a second): a few client
// frames; blends of 100 ms and more before and after the turn held it still
// for a dozen. A slow frame counts once, so the count holds on a loaded
// machine too. The whole start: the turn at the pace of its animation (23
// frames at 60 a second for a whole circle), the blend, and a dozen client
// frames at most for all the steps to wait for.
constexpr unsigned long kStillFrames = 5;
constexpr double kWholeTurnMs = 400;
constexpr unsigned long kBlendMs = 34;
constexpr unsigned long kWalkStartFrames = 12;
// The server hears of the walk within this of the release (ms): the click
// fires 222 ms after the press, the walk packet waits in the link's bundle of
// small packets for a quarter of a second at most, and a loaded machine
// gives all of it time to spare.
constexpr long kServerToldWithinMs = 1000 + 222;

// The mean time of a client frame (ms) between two reports.
unsigned long FrameMs(const ScreenReport& a, const ScreenReport& b) {
    return b.frame > a.frame ? (b.time - a.time) / (b.frame - a.frame) : 0;
}

// The turn (radians, 0 to pi) from a heading to the way from one point to
// another: a figure heading h faces the way (-sin h, -cos h) in x and z.
float TurnTowards(float heading, float fromX, float fromZ, float toX, float toZ) {
    const float way = std::atan2(toX - fromX, toZ - fromZ) + 3.14159265f;
    const float d = std::fmod(std::fabs(way - heading), 6.2831853f);
    return d > 3.14159265f ? 6.2831853f - d : d;
}

// A click on the floor: the server is told of a walk (room packet 10) soon
// after the click, the figure starts to walk as soon as it has turned to its
// way, and it stops with its feet on the spot.
void WalkTo(RoadPlayer& player, const ServerLog& log, XPoint spot, const char* shot) {
    SCOPED_TRACE(shot);
    const std::string walk = "room " + player.nick() + " 10 ok";
    const int walks = log.Count(walk), lines = log.servers.GameLineCount();
    const ScreenReport before = player.Report();
    ASSERT_GE(before.camera, 0) << "no camera in the report";
    ASSERT_TRUE(before.Self()) << "no own figure in the report";
    player.Click(spot.x, spot.y);
    const auto released = std::chrono::steady_clock::now();
    EXPECT_TRUE(log.WaitMore(walk, walks)) << "the server was not told of a walk" << player.Log();
    const long toldMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - released).count();
    EXPECT_LE(toldMs, kServerToldWithinMs) << "the server heard of the walk " << toldMs << " ms after the release";
    // It walks towards the target the server was told: "to <x> <y> <z> mode <m>".
    float x = 0, y = 0, z = 0;
    const std::string to = log.servers.GameLine(walk + " to ", lines);
    ASSERT_EQ(std::sscanf(to.c_str(), "%f %f %f", &x, &y, &z), 3) << "no target in the server's line: " << to;
    ScreenReport moving;
    EXPECT_TRUE(player.WaitReport([&](const ScreenReport& r) {
        return r.click.count > before.click.count && r.click.movedFrame != 0;
    }, &moving)) << "the figure did not start to walk" << player.Log();
    const ScreenReport::Entity& was = *before.Self();
    const float turn = TurnTowards(was.heading, was.x, was.z, x, z);
    const unsigned long frameMs = FrameMs(before, moving);
    const unsigned long startMs = moving.click.movedTime - moving.click.time;
    const unsigned long boundMs =
        static_cast<unsigned long>(turn / 6.2831853f * kWholeTurnMs) + kBlendMs + kWalkStartFrames * frameMs;
    EXPECT_LE(moving.click.stillFrames, kStillFrames)
        << "the figure stood still for " << moving.click.stillFrames << " of the "
        << moving.click.movedFrame - moving.click.frame << " frames before it walked";
    EXPECT_LE(startMs, boundMs) << "the figure started to walk " << startMs << " ms ("
                                << moving.click.movedFrame - moving.click.frame << " frames of " << frameMs
                                << " ms) after the click, for a turn of " << turn * 57.29578f << " degrees";
    player.PointAt(kRest.x, kRest.y);
    // The walk ends: the figure stands again (status 0) over the spot. A spot
    // of the screen is a place of the room only in one camera's view.
    ScreenReport seen;
    player.WaitReport([&](const ScreenReport& r) {
        const ScreenReport::Entity* self = r.Self();
        return r.camera != before.camera || (self && self->status == 0 && StandsOver(self->box, spot));
    }, &seen);
    ASSERT_EQ(seen.camera, before.camera) << "the walk to " << spot.x << "," << spot.y << " changed the camera";
    const ScreenReport::Entity* self = seen.Self();
    const bool there = self && self->status == 0 && StandsOver(self->box, spot);
    EXPECT_TRUE(there) << "the figure stands with its feet at " << Feet(seen).x << "," << Feet(seen).y
                       << ", not over the spot " << spot.x << "," << spot.y << player.Log();
    // It stands where the server was told it would.
    if (self) {
        EXPECT_LT(std::hypot(self->x - x, self->z - z), 3.0f)
            << "the figure stands at " << self->x << "," << self->z << ", the server was told " << x << "," << z;
    }
    player.Keep(shot);
}

// A click on something that is not the floor: once the client has run its
// frames for a good while past the click (longer than a single click waits),
// the figure has not moved and the server heard of no walk.
void ClickDoesNotWalk(RoadPlayer& player, const ServerLog& log, XPoint spot, const char* what) {
    SCOPED_TRACE(what);
    constexpr unsigned long kPastTheClickMs = 1500;
    const std::string walk = "room " + player.nick() + " 10 ";
    const ScreenReport before = player.Report();
    const int walks = log.Count(walk);
    player.Click(spot.x, spot.y);
    const unsigned long clicked = player.Report().time;
    ScreenReport after;
    ASSERT_TRUE(player.WaitReport([&](const ScreenReport& r) { return r.time > clicked + kPastTheClickMs; }, &after));
    EXPECT_EQ(log.Count(walk), walks) << "a click on " << what << " walked the figure" << player.Log();
    const XPoint from = Feet(before), to = Feet(after);
    EXPECT_TRUE(std::abs(from.x - to.x) <= kStill && std::abs(from.y - to.y) <= kStill)
        << "a click on " << what << " moved the figure from " << from.x << "," << from.y << " to " << to.x << ","
        << to.y;
    player.Keep(what);
}

TEST(Road, Walk) {
    ROAD_NEEDS_X();
    RoadWorld world;
    RoadPlayer& aldric = world.Enter("Aldric", "walk");
    ASSERT_FALSE(HasFailure());
    const ServerLog log = world.log();

    for (std::size_t i = 0; i < std::size(kFloorSpots); ++i)
        WalkTo(aldric, log, kFloorSpots[i], ("walked-" + std::to_string(i + 1)).c_str());

    // The chat window lets clicks on its lines through to the floor beneath,
    // but not those on its controls: its title bar, which drags it.
    ScreenReport r = aldric.Report();
    const ScreenReport::Control* title = nullptr;
    for (const ScreenReport::Control& c : r.controls)
        if (c.window == 2 && !title) title = &c;
    ASSERT_TRUE(title) << "the chat window shows no control";
    ClickDoesNotWalk(aldric, log, {(title->box.x0 + title->box.x1) / 2, (title->box.y0 + title->box.y1) / 2},
                     "the chat title");
    // The chat line at the bottom of the screen, where the player types: a
    // click there is meant for the line, not for the floor behind it.
    ASSERT_TRUE(r.input) << "the chat line takes no typing";
    ClickDoesNotWalk(aldric, log, {(r.input->x0 + r.input->x1) / 2, (r.input->y0 + r.input->y1) / 2}, "the chat line");
    // The HUD bar along the top, between its image buttons and its room
    // button, and the inventory panel that its text button opens.
    {
        const XPoint last = HudBarButton(aldric.layouts(), 6), room = HudBarButton(aldric.layouts(), 8);
        ClickDoesNotWalk(aldric, log, {(last.x + 30 + room.x - 62) / 2, last.y}, "the HUD bar");
    }
    const int clockShut = ClockWhite(aldric, aldric.Report());
    ASSERT_GT(clockShut, 40) << "no game clock over the chat window";
    ASSERT_TRUE(aldric.HudButton(kInventoryButton));
    ScreenReport open;
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.FindWindow(kInventoryWindow) != nullptr; }, &open))
        << "the inventory panel did not open" << aldric.Log();
    // The panel's foot, over the chat window's top edge, leaves the clock in view.
    aldric.PointAt(kRest.x, kRest.y);
    const int clockOpen = ClockWhite(aldric, aldric.Report());
    aldric.Keep("the clock beside the inventory panel");
    EXPECT_GE(clockOpen, clockShut * 3 / 4) << "the inventory panel covers the game clock";
    const ScreenBox panel = open.FindWindow(kInventoryWindow)->box;
    // Its character sheet, above the object rows.
    ClickDoesNotWalk(aldric, log, {(panel.x0 + panel.x1) / 2, panel.y0 + 60}, "the inventory panel");
    ASSERT_TRUE(aldric.HudButton(kInventoryButton));
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.FindWindow(kInventoryWindow) == nullptr; }))
        << "the inventory panel did not close" << aldric.Log();

    PassTheDoor(aldric, log, "Pasillo", "entered Aldric 2 PASILLO", "pasillo");
    PassTheDoor(aldric, log, "Celda A", "entered Aldric 1 CELDA_A", "back-in-celda-a");
}

}  // namespace
