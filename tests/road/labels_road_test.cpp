// Name labels: the figures of the room show their names over their heads in
// both of CELDA_A's cameras, never over the HUD bar: at the start point, in
// the cell's left half, and up on the bunk, where the head comes so near the
// bar that the own name would reach over it and is not drawn.

#include "road.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The statuses of a figure lying knocked out or dead (blunt, slash, weapon).
constexpr int kFirstKnockedOut = 18, kLastKnockedOut = 20;
// The first screen row under the HUD bar.
constexpr int kUnderTheBar = 28;
// A spot of the bunk's top in the view of the cell's left half, clear of the
// figures standing there: (-80, 40, 135) of the room.
constexpr XPoint kOnTheBunk{350, 214};

// Every label drawn lies under the HUD bar, over its figure and in the
// upper part of it or above it; at least `named` figures shown have one.
void ExpectNamesUnderTheBar(const ScreenReport& r, const char* where, int named) {
    SCOPED_TRACE(where);
    int shown = 0;
    for (const ScreenReport::Entity& e : r.entities) {
        if (e.kind == "hotzone" || !e.label) continue;
        ++shown;
        const ScreenBox& l = *e.label;
        EXPECT_GE(l.y0, kUnderTheBar) << e.name << "'s label reaches over the HUD bar";
        // The label spans part of its figure's picking box across. A corpse's
        // may lie beside it: the corpse lies at a random heading, and its box,
        // narrowed across the body and lengthened only behind it, can end short
        // of the head; the label then stays within a box's width of it.
        const bool lying = e.status >= kFirstKnockedOut && e.status <= kLastKnockedOut;
        const int margin = lying ? e.box.x1 - e.box.x0 + 1 : 0;
        EXPECT_TRUE(l.x1 >= e.box.x0 - margin && l.x0 <= e.box.x1 + margin)
            << e.name << "'s label is not over its figure: label " << l.x0 << ".." << l.x1 << ", figure " << e.box.x0
            << ".." << e.box.x1 << ", status " << e.status << " at (" << e.x << ", " << e.y << ", " << e.z << ")";
        EXPECT_LE(l.y0, e.box.y0 + (e.box.y1 - e.box.y0) / 3) << e.name << "'s label is below its head";
    }
    EXPECT_GE(shown, named) << "fewer names shown than expected";
}

TEST(Road, Labels) {
    ROAD_NEEDS_X();
    RoadWorld world;
    RoadPlayer& aldric = world.Enter("Aldric", "labels");
    ASSERT_FALSE(HasFailure());
    // The start point's view: the player and both wolves named; the vendor by
    // the wall stands so near that his two-line name would reach over the bar.
    ScreenReport r;
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return s.Self() && s.FindEntity("vendor") && s.FindEntity("npc");
    }, &r)) << aldric.Log();
    ExpectNamesUnderTheBar(r, "at the start point", 3);
    aldric.Keep("start");

    // The cell's left half, from the front of the bunk: the player and the
    // corpse (the standing wolf is at the view's edge, the vendor out of it).
    aldric.Click(150, 330);
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return s.camera == 0 && s.Self() && s.Self()->status == 0;
    }, &r)) << "the player did not walk into the cell's left half" << aldric.Log();
    ExpectNamesUnderTheBar(r, "in the left half", 2);
    aldric.Keep("left-half");

    // Up on the bunk at the back the own name would reach over the HUD bar: it is not drawn.
    aldric.Click(kOnTheBunk.x, kOnTheBunk.y);
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return s.camera == 0 && s.Self() && s.Self()->status == 0 && s.Self()->y > 30.0f;
    }, &r)) << "the player did not walk up onto the bunk" << aldric.Log();
    ExpectNamesUnderTheBar(r, "on the bunk", 1);
    EXPECT_FALSE(r.Self()->label) << "the own name over the HUD bar is drawn";
    aldric.Keep("bunk");
}

}  // namespace
