// The chest and the corpse: the player walks into the half of the cell where
// the chest stands, the pointer on the chest names it, a click walks the
// figure to it and opens it as a container; a click on its sword and the
// amount accepted takes the sword into the inventory, a click on the potions
// puts one in; its button closes it. Then "/actuar" typed into the chat line
// walks the figure to the dead wolf and opens its loot, and a click on a line
// takes that object.
// Every move shows in both lists as the server's answer comes.

#include "object_windows.h"
#include "road.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace {


constexpr unsigned long kInventoryList = 16, kChestList = 17, kAmountWindow = 31, kAcceptControl = 13;
constexpr unsigned long kLootWindow = 66, kLootCloseControl = 7;
// The chest stands in the half of the cell that camera A shows (the cell's
// west half); the start point is in camera B's half, which that camera sees
// from the west: the chest's half lies nearer the camera, below and left of
// the own figure on the screen. Steps from the own figure's feet to a floor
// spot that way, in the order tried (640 x 480 points).
constexpr XPoint kTowardTheChest[] = {{-70, 20}, {-90, 10}, {-60, 35}, {-110, 25}, {-40, 45}};
// A walk toward the chest's half is clicked at most this often.
constexpr int kWalks = 4;
// Where the pointer rests, over no list and no figure.
constexpr XPoint kRest{600, 20};
// The container window's close button: the window places it at 430, 313.
constexpr XPoint kCloseButton{460, 323};
const std::string kSword = "una espada", kPotions = "una poci\xf3n de salud", kCoins = "unas monedas";

// A standing figure's box moves this much (points) with its idle motions.
constexpr int kStill = 15;

// The middle of the bottom edge of the own figure's box: its feet.
XPoint Feet(const ScreenReport& r) {
    const ScreenReport::Entity* self = r.Self();
    return self ? XPoint{(self->box.x0 + self->box.x1) / 2, self->box.y1} : XPoint{-1000, -1000};
}

// A spot of the floor toward the chest's half from where the own figure
// stands: the first step that falls on the screen below the HUD bar, off
// every window and every figure's box (a click there would use the figure).
std::optional<XPoint> TowardTheChest(const ScreenReport& r) {
    const ScreenReport::Entity* self = r.Self();
    if (!self) return std::nullopt;
    const XPoint feet = Feet(r);
    for (const XPoint& step : kTowardTheChest) {
        const XPoint spot{feet.x + step.x, feet.y + step.y};
        if (spot.x < 0 || spot.x >= 640 || spot.y < 40 || spot.y >= 480 || r.WindowAt(spot.x, spot.y)) continue;
        if (std::none_of(r.entities.begin(), r.entities.end(),
                         [&](const ScreenReport::Entity& e) { return e.box.Holds(spot.x, spot.y); }))
            return spot;
    }
    return std::nullopt;
}

// Walks toward the chest's half, a spot at a time from where the figure
// stands, until the report shows the chest's box (camera A's view); a walk
// that ends short of it is followed by the next.
bool WalkToTheChestsHalf(RoadPlayer& player, const ServerLog& log, ScreenReport* seen) {
    const std::string walk = "room " + player.nick() + " 10 ok";
    for (int i = 0; i < kWalks; ++i) {
        if (!player.WaitNotBusy()) return false;
        const ScreenReport before = player.Report();
        const std::optional<XPoint> spot = TowardTheChest(before);
        if (!spot) return false;
        // The pointer stays on the spot until the walk starts, as a click
        // whose pointer leaves the room before it fires is dropped.
        const int walks = log.Count(walk);
        player.Click(spot->x, spot->y);
        if (!log.WaitMore(walk, walks, std::chrono::seconds(30))) continue;
        player.PointAt(kRest.x, kRest.y);
        // The chest shows, or the figure has walked and stands still again.
        const XPoint start = Feet(before);
        XPoint last = start;
        int still = 0;
        bool moved = false;
        const bool ended = player.WaitReport([&](const ScreenReport& s) {
            if (s.FindBox("cofre")) return true;
            const XPoint feet = Feet(s);
            moved = moved || std::abs(feet.x - start.x) > kStill || std::abs(feet.y - start.y) > kStill;
            still = std::abs(feet.x - last.x) <= 1 && std::abs(feet.y - last.y) <= 1 ? still + 1 : 0;
            last = feet;
            return moved && still >= 4;
        }, seen, std::chrono::seconds(30));
        if (ended && seen->FindBox("cofre")) return true;
    }
    return false;
}

// A click on a list's line, the amount window it opens accepted with one unit
// (its screenshot kept), and the server's line waited for.
void MoveOne(RoadPlayer& player, const ServerLog& log, unsigned long list, const std::string& object,
             const std::string& served, const char* shot) {
    SCOPED_TRACE(shot);
    ScreenReport r = player.Report();
    const ScreenReport::Row* row = r.FindRow(list, object + " x");
    ASSERT_TRUE(row) << "no line of " << object << " in window " << list << player.Log();
    const int before = log.Count(served);
    XPoint at = row->box.Centre();
    ASSERT_TRUE(player.WaitNotBusy()) << player.Log();
    player.Click(at.x, at.y);
    ASSERT_TRUE(player.WaitReport([](const ScreenReport& s) { return s.FindWindow(kAmountWindow) != nullptr; }, &r))
        << "the line opened no amount window" << player.Log();
    const ScreenReport::Control* accept = r.FindControl(kAmountWindow, kAcceptControl);
    ASSERT_TRUE(accept) << "the amount window shows no accept button";
    player.Keep(shot);
    at = accept->box.Centre();
    ASSERT_TRUE(player.WaitNotBusy()) << player.Log();
    player.Click(at.x, at.y);
    ASSERT_TRUE(log.WaitMore(served, before)) << "the server did not say \"" << served << "\"" << player.Log();
}

TEST(Road, Chest) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    RoadPlayer& aldric = world.Enter("Aldric", "chest");
    ASSERT_FALSE(HasFailure());
    const ServerLog log = world.log();

    // Into the chest's half: its camera shows the chest's box.
    ScreenReport r;
    ASSERT_TRUE(WalkToTheChestsHalf(aldric, log, &r)) << "the view with the chest did not come" << aldric.Log();
    aldric.road().Settled(kRoomStill);
    // The pointer on the chest names it; a click there opens it.
    r = aldric.Report();
    ASSERT_TRUE(r.FindBox("cofre")) << "the chest's box is gone" << aldric.Log();
    const auto found = aldric.FindHover(r.FindBox("cofre")->box, "COFRE", 6);
    ASSERT_TRUE(found) << "the pointer on the chest shows no \"COFRE\"" << aldric.Log();
    const XPoint chest = found->first;
    aldric.Keep("chest-named");
    const int opened = log.Count("opensupply Aldric 1001 opened 1");
    ASSERT_TRUE(aldric.WaitNotBusy()) << aldric.Log();
    aldric.Click(chest.x, chest.y);
    ASSERT_TRUE(log.WaitMore("opensupply Aldric 1001 opened 1", opened)) << "the chest did not open" << aldric.Log();
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return s.state == 9 && s.FindRow(kChestList, kSword + " x1") && s.FindRow(kInventoryList, kPotions + " x5");
    })) << "the chest's window does not show its sword and the potions" << aldric.Log();
    aldric.PointAt(kRest.x, kRest.y);
    aldric.Keep("chest-open");

    // The sword taken: it leaves the chest's list for the inventory's.
    ASSERT_NO_FATAL_FAILURE(MoveOne(aldric, log, kChestList, kSword, "takebox Aldric 2 1 took 1", "take-how-many"));
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return !s.FindRow(kChestList, kSword); }))
        << "the sword did not leave the chest" << aldric.Log();
    // It comes last in the inventory's list, below the game sets.
    ASSERT_TRUE(ScrolledListShows(aldric, kInventoryList, [](const ScreenReport& s) { return s.FindRow(kInventoryList, kSword + " x1"); }))
        << "the sword did not move to the inventory" << aldric.Log();
    aldric.PointAt(kRest.x, kRest.y);
    aldric.Keep("sword-taken");

    // A potion put in.
    ASSERT_NO_FATAL_FAILURE(MoveOne(aldric, log, kInventoryList, kPotions, "give Aldric 102 1 done", "put-how-many"));
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return s.FindRow(kChestList, kPotions + " x1") && s.FindRow(kInventoryList, kPotions + " x4");
    })) << "the potion did not move into the chest" << aldric.Log();
    aldric.PointAt(kRest.x, kRest.y);
    aldric.Keep("potion-put");

    // Closed: the room again.
    const int closed = log.Count("closesupply Aldric 1");
    ASSERT_TRUE(aldric.WaitNotBusy()) << aldric.Log();
    aldric.Click(kCloseButton.x, kCloseButton.y);
    ASSERT_TRUE(log.WaitMore("closesupply Aldric 1", closed)) << "the chest did not close" << aldric.Log();
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.state == 0 && s.FindBox("cofre"); }))
        << "the room did not come back" << aldric.Log();

    // The dead wolf's loot, which the chat line's "/actuar" asks for: the
    // figure walks to the nearest corpse and its loot opens.
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.input.has_value(); }))
        << "the chat line takes no typing" << aldric.Log();
    const int looted = log.Count("opensupply Aldric 3004 opened 65535");
    ASSERT_TRUE(aldric.WaitNotBusy()) << aldric.Log();
    aldric.Type("/actuar");
    aldric.Key("Return");
    ASSERT_TRUE(log.WaitMore("opensupply Aldric 3004 opened 65535", looted)) << "the loot did not open" << aldric.Log();
    ASSERT_TRUE(aldric.WaitReport([&](const ScreenReport& s) { return s.FindRow(kLootWindow, kSword + " x1"); }, &r))
        << "the loot window does not show the sword" << aldric.Log();
    aldric.PointAt(kRest.x, kRest.y);
    aldric.Keep("loot-open");
    const int took = log.Count("take Aldric 2 1 took 1");
    const XPoint line = r.FindRow(kLootWindow, kSword + " x1")->box.Centre();
    ASSERT_TRUE(aldric.WaitNotBusy()) << aldric.Log();
    aldric.Click(line.x, line.y);
    ASSERT_TRUE(log.WaitMore("take Aldric 2 1 took 1", took)) << "the sword was not taken" << aldric.Log();
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return s.FindWindow(kLootWindow) && !s.FindRow(kLootWindow, kSword) && s.FindRow(kLootWindow, kCoins);
    }, &r)) << "the sword did not leave the loot's list" << aldric.Log();
    aldric.PointAt(kRest.x, kRest.y);
    aldric.Keep("loot-sword-taken");
    const ScreenReport::Control* close = r.FindControl(kLootWindow, kLootCloseControl);
    ASSERT_TRUE(close) << "the loot window shows no close button";
    ASSERT_TRUE(aldric.WaitNotBusy()) << aldric.Log();
    aldric.Click(close->box);
    EXPECT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return !s.FindWindow(kLootWindow); }))
        << "the loot window did not close" << aldric.Log();
}

}  // namespace
