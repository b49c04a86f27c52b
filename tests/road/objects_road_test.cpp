// The player's objects: in the inventory panel, a double click on the leather
// helmet puts it on (its line leaves the open panel and the helmet shows in
// the head slot of the equipment panel), a double click on the slot takes it
// off (the line comes back); a double click on the potions asks how many to
// drink and one is drunk; a right click asks how many to throw away and one
// is thrown away. Each change shows in the open panel as the server's answer
// comes, as the server keeps the objects.

#include "object_windows.h"
#include "road.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr unsigned long kInventoryWindow = 5;
// The HUD bar's button that opens the inventory panel.
constexpr std::size_t kInventoryButton = 7;
// The amount windows: 31 for an object, 30 for money and for throwing away.
constexpr unsigned long kAmountWindows[] = {30, 31};
constexpr unsigned long kAcceptControl = 13;
// The sample character's helmet and potions, as the inventory rows name them.
const std::string kHelmet = "un casco de cuero";
const std::string kPotions = "una poci\xf3n de salud";

// The panel's row of an object, or an empty box.
ScreenBox RowOf(const ScreenReport& r, const std::string& object) {
    const ScreenReport::Row* row = r.FindRow(kInventoryWindow, object + " x");
    return row ? row->box : ScreenBox{};
}

// The amount window the line opened, its screenshot kept, accepted with one unit.
void AcceptOneUnit(RoadPlayer& player, const char* shot) {
    const auto amountWindow = [](const ScreenReport& s) {
        for (unsigned long id : kAmountWindows)
            if (s.FindWindow(id)) return id;
        return 0ul;
    };
    ScreenReport r;
    ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) { return amountWindow(s) != 0; }, &r))
        << "no amount window for " << shot << player.Log();
    const ScreenReport::Control* accept = r.FindControl(amountWindow(r), kAcceptControl);
    ASSERT_TRUE(accept) << "the amount window shows no accept button";
    player.Keep(shot);
    const XPoint at = accept->box.Centre();
    ASSERT_TRUE(player.WaitNotBusy()) << player.Log();
    player.Click(at.x, at.y);
}

TEST(Road, Objects) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    RoadPlayer& aldric = world.Enter("Aldric", "objects");
    ASSERT_FALSE(HasFailure());
    const ServerLog log = world.log();

    ASSERT_TRUE(aldric.WaitNotBusy()) << aldric.Log();
    ASSERT_TRUE(aldric.HudButton(kInventoryButton));
    ScreenReport r;
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return !RowOf(s, kHelmet).empty(); }, &r))
        << "the inventory panel shows no helmet" << aldric.Log();
    aldric.PointAt(300, 300);
    aldric.Keep("inventory");

    // Put on: the server's answer takes the line out of the open panel and
    // puts the helmet in the head slot.
    XPoint at = RowOf(r, kHelmet).Centre();
    int before = log.Count("wear Aldric head 101");
    ASSERT_TRUE(aldric.WaitNotBusy()) << aldric.Log();
    aldric.DoubleClick(at.x, at.y);
    ASSERT_TRUE(log.WaitMore("wear Aldric head 101", before)) << "the server was not asked to wear it" << aldric.Log();
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return s.FindWorn(kHelmet) && RowOf(s, kHelmet).empty() && !RowOf(s, kPotions).empty();
    }, &r)) << "the panel and the head slot do not show the helmet worn" << aldric.Log();
    aldric.PointAt(300, 300);
    aldric.Keep("helmet-worn");
    const ScreenBox slot = r.FindWorn(kHelmet)->box;
    const XShot worn = aldric.road().Settled(kRoomStill);

    // Taken off: a double click on the slot; the line comes back.
    at = slot.Centre();
    before = log.Count("remove Aldric head 101");
    ASSERT_TRUE(aldric.WaitNotBusy()) << aldric.Log();
    aldric.DoubleClick(at.x, at.y);
    ASSERT_TRUE(log.WaitMore("remove Aldric head 101", before)) << "the server was not asked to remove it" << aldric.Log();
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return !s.FindWorn(kHelmet); }, &r))
        << "the helmet stayed in its slot" << aldric.Log();
    // It comes back last in the list, below the game sets.
    ASSERT_TRUE(ScrolledListShows(aldric, kInventoryWindow,
                                  [](const ScreenReport& s) { return s.FindRow(kInventoryWindow, kHelmet + " x1"); }))
        << "the helmet did not come back to the panel" << aldric.Log();
    r = aldric.Report();
    aldric.PointAt(300, 300);
    aldric.Keep("helmet-off");
    // The slot showed the helmet and shows it no more.
    EXPECT_GT(ChangedPixels(worn, aldric.road().Settled(kRoomStill), slot.x0 + 4, slot.y0 + 4, slot.x1 - 4, slot.y1 - 4),
              100)
        << "the head slot looked the same with the helmet and without";

    // A potion drunk: five held, so the amount window asks how many.
    at = RowOf(r, kPotions).Centre();
    before = log.Count("use Aldric 102 1");
    ASSERT_TRUE(aldric.WaitNotBusy()) << aldric.Log();
    aldric.DoubleClick(at.x, at.y);
    ASSERT_NO_FATAL_FAILURE(AcceptOneUnit(aldric, "drink-how-many"));
    ASSERT_TRUE(log.WaitMore("use Aldric 102 1", before)) << "the server was not asked to use one" << aldric.Log();
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.FindRow(kInventoryWindow, kPotions + " x4"); }, &r))
        << "the panel does not show four potions" << aldric.Log();
    aldric.PointAt(300, 300);
    aldric.Keep("potion-drunk");

    // One thrown away: a right click asks how many.
    at = RowOf(r, kPotions).Centre();
    before = log.Count("lost Aldric 102 1");
    ASSERT_TRUE(aldric.WaitNotBusy()) << aldric.Log();
    aldric.RightClick(at.x, at.y);
    ASSERT_NO_FATAL_FAILURE(AcceptOneUnit(aldric, "drop-how-many"));
    ASSERT_TRUE(log.WaitMore("lost Aldric 102 1", before)) << "the server was not told of the loss" << aldric.Log();
    EXPECT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.FindRow(kInventoryWindow, kPotions + " x3"); }))
        << "the panel does not show three potions" << aldric.Log();
    aldric.PointAt(300, 300);
    aldric.Keep("potion-dropped");
}

}  // namespace
