// Name labels: every figure of the room shows its name over its head, in
// both of CELDA_A's cameras, wherever it stands: at the start point, at the
// back of the cell and up on the bunk, where the head comes near the HUD bar
// and the label stays just below the bar instead of going.

#include "road.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first screen row under the HUD bar.
constexpr int kUnderTheBar = 28;
// A spot of the bunk's top in the view of the cell's left half, clear of the
// figures standing there: (-80, 40, 135) of the room.
constexpr XPoint kOnTheBunk{350, 214};

// Every figure shown (its middle on the screen; at least `figures`) has its
// label drawn, under the HUD bar, across its figure and in the upper part of
// it or above it.
void ExpectEveryNameShown(const ScreenReport& r, const char* where, int figures) {
    SCOPED_TRACE(where);
    int shown = 0;
    for (const ScreenReport::Entity& e : r.entities) {
        const XPoint middle = e.box.Centre();
        if (e.kind == "hotzone" || middle.x < 0 || middle.x >= 640 || middle.y < 0 || middle.y >= 480) continue;
        ++shown;
        ASSERT_TRUE(e.label) << e.name << " (" << e.kind << ") shows no name, its figure at " << e.box.x0 << ","
                             << e.box.y0 << " " << e.box.x1 << "," << e.box.y1;
        const ScreenBox& l = *e.label;
        EXPECT_GE(l.y0, kUnderTheBar) << e.name << "'s label reaches over the HUD bar";
        const int across = (l.x0 + l.x1) / 2;
        EXPECT_TRUE(across >= e.box.x0 && across <= e.box.x1) << e.name << "'s label is not over its figure";
        EXPECT_LE(l.y0, e.box.y0 + (e.box.y1 - e.box.y0) / 3) << e.name << "'s label is below its head";
    }
    EXPECT_GE(shown, figures) << "fewer figures shown than expected";
}

TEST(Road, Labels) {
    ROAD_NEEDS_X();
    RoadWorld world;
    RoadPlayer& aldric = world.Enter("Aldric", "labels");
    ASSERT_FALSE(HasFailure());
    // The start point's view: the player, the vendor by the wall, both wolves.
    ScreenReport r;
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return s.Self() && s.FindEntity("vendor") && s.FindEntity("npc");
    }, &r)) << aldric.Log();
    ExpectEveryNameShown(r, "at the start point", 4);
    aldric.Keep("start");

    // The cell's left half, from the front of the bunk: the player and the
    // corpse (the standing wolf is at the view's edge, the vendor out of it).
    aldric.Click(150, 330);
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return s.camera == 0 && s.Self() && s.Self()->status == 0;
    }, &r)) << "the player did not walk into the cell's left half" << aldric.Log();
    ExpectEveryNameShown(r, "in the left half", 2);
    aldric.Keep("left-half");

    // Up on the bunk at the back, the head near the HUD bar: the name stays, just under the bar.
    aldric.Click(kOnTheBunk.x, kOnTheBunk.y);
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return s.camera == 0 && s.Self() && s.Self()->status == 0 && s.Self()->y > 30.0f;
    }, &r)) << "the player did not walk up onto the bunk" << aldric.Log();
    ExpectEveryNameShown(r, "on the bunk", 2);
    ASSERT_TRUE(r.Self()->label);
    EXPECT_EQ(r.Self()->label->y0, kUnderTheBar) << "the label on the bunk is not just under the bar";
    aldric.Keep("bunk");
}

}  // namespace
