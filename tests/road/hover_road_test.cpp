// Hover text: what lies under the pointer is named in white above it, or
// above the head of the actor it names: the vendor, a door's room, a room
// box, a HUD button; a player or a mob only once a HUD action is chosen
// (examine), which a right click drops again; an object of the inventory
// shows its description box.

#include "road.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The HUD bar's examine button (the magnifier) chooses the examine action.
constexpr std::size_t kExamineButton = 4;
constexpr int kExamineAction = 4;
// The HUD bar's inventory button and the side panel's window it opens.
constexpr std::size_t kInventoryButton = 7;
constexpr unsigned long kInventoryWindow = 5;

// A hover text drawn beside the pointer: centred on it, just above the cursor.
void ExpectAtThePointer(const ScreenReport& r, XPoint spot, const char* what) {
    ASSERT_TRUE(r.hover) << what;
    const ScreenBox& b = r.hover->box;
    EXPECT_LE(std::abs((b.x0 + b.x1) / 2 - spot.x), 2) << what << ": not centred on the pointer";
    EXPECT_LE(b.y1, spot.y) << what << ": not above the pointer";
    EXPECT_GE(b.y1, spot.y - 40) << what << ": far above the pointer";
}

// A hover text naming an actor: above its head, wherever the pointer is on it.
void ExpectAboveTheHead(RoadPlayer& player, const ScreenReport& first, XPoint spot, const ScreenReport::Entity& actor,
                        const char* what) {
    ASSERT_TRUE(first.hover) << what;
    const ScreenBox& b = first.hover->box;
    const int head = (actor.box.x0 + actor.box.x1) / 2;
    EXPECT_LE(std::abs((b.x0 + b.x1) / 2 - head), std::max(12, (b.x1 - b.x0) / 2))
        << what << ": not over the head's middle " << head;
    EXPECT_LE(b.y1, std::max(actor.box.y0 + 30, 28 + b.y1 - b.y0)) << what << ": not above the head";
    // Elsewhere on the figure the text stays where it was.
    for (const XPoint other : {XPoint{spot.x, spot.y + 20}, XPoint{spot.x, spot.y - 20}}) {
        const ScreenReport r = player.PointedAt(other);
        if (!r.hover || r.hover->name != first.hover->name) continue;
        EXPECT_LE(std::abs(r.hover->box.x0 - b.x0), 2) << what << ": the text follows the pointer";
        EXPECT_LE(std::abs(r.hover->box.y0 - b.y0), 2) << what << ": the text follows the pointer";
        return;
    }
}

// No hover text anywhere on a figure.
void ExpectNoHoverOn(RoadPlayer& player, const ScreenReport::Entity& actor, const char* what) {
    const std::vector<XPoint> spots = player.Report().SpotsOf(actor.box);
    for (std::size_t i = 0; i < spots.size(); i += std::max<std::size_t>(1, spots.size() / 6)) {
        const ScreenReport r = player.PointedAt(spots[i]);
        const std::string shown = r.hover ? r.hover->name : "";
        EXPECT_EQ(shown.find(UpperCase(actor.name)), std::string::npos) << what << " shows \"" << shown << "\"";
    }
}

TEST(Road, Hover) {
    ROAD_NEEDS_X();
    RoadWorld world;
    RoadPlayer& aldric = world.Enter("Aldric", "hover");
    RoadPlayer& brisa = world.Enter("Brisa", "hover");
    ASSERT_FALSE(HasFailure());
    // Brisa steps aside, so that Aldric sees her apart from himself.
    brisa.Click(300, 300);
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& r) {
        const ScreenReport::Entity *her = r.FindEntity("player", "Brisa"), *him = r.Self();
        return her && him && !her->box.Overlaps(him->box) && her->status == 0;
    })) << "Brisa did not step aside on Aldric's screen" << aldric.Log();
    ScreenReport r = aldric.Report();

    {
        SCOPED_TRACE("the vendor");
        const ScreenReport::Entity* vendor = r.FindEntity("vendor");
        ASSERT_TRUE(vendor);
        const auto seen = aldric.FindHover(vendor->box, "TRATAR CON " + UpperCase(vendor->name));
        ASSERT_TRUE(seen) << "no hover text over " << vendor->name << aldric.Log();
        ExpectAboveTheHead(aldric, seen->second, seen->first, *vendor, "the vendor's text");
        aldric.Keep("vendor");
    }
    {
        SCOPED_TRACE("the door");
        const ScreenReport::Named* door = r.FindDoor("Pasillo");
        ASSERT_TRUE(door);
        const auto seen = aldric.FindHover(door->box, "PASILLO");
        ASSERT_TRUE(seen) << "no hover text over the door" << aldric.Log();
        ExpectAtThePointer(seen->second, seen->first, "the door's text");
        aldric.Keep("door");
    }
    {
        SCOPED_TRACE("a HUD button");
        ASSERT_TRUE(aldric.HudButton(kExamineButton, false));
        const ScreenReport at = aldric.Report();
        ASSERT_TRUE(at.hover) << "no hover text over the HUD's examine button";
        EXPECT_FALSE(at.hover->name.empty());
        aldric.Keep("hud-button");
    }
    // Without an action, a player and a mob show no text; with examine chosen, each is named.
    const ScreenReport::Entity* her = r.FindEntity("player", "Brisa");
    const ScreenReport::Entity* wolf = r.FindEntity("npc");
    ASSERT_TRUE(her && wolf);
    ExpectNoHoverOn(aldric, *her, "Brisa");
    ExpectNoHoverOn(aldric, *wolf, "the wolf");
    ASSERT_TRUE(aldric.HudButton(kExamineButton));
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.action == kExamineAction; }))
        << "the examine button did not choose its action" << aldric.Log();
    for (const ScreenReport::Entity* actor : {her, wolf}) {
        SCOPED_TRACE(actor->name);
        ScreenReport seen;
        std::optional<std::pair<XPoint, ScreenReport>> found;
        for (const XPoint& spot : aldric.Report().SpotsOf(actor->box)) {
            seen = aldric.PointedAt(spot);
            if (seen.hover && seen.hover->name.find(UpperCase(actor->name)) != std::string::npos) {
                found = std::pair{spot, seen};
                break;
            }
        }
        if (!found) aldric.Keep("examine-not-shown");
        ASSERT_TRUE(found) << "no hover text over " << actor->name << " with examine chosen" << aldric.Log();
        ExpectAboveTheHead(aldric, found->second, found->first, *actor, actor->name.c_str());
        aldric.Keep(actor->kind == "player" ? "examine-player" : "examine-mob");
    }
    // A right click drops the action: the wolf is not named again.
    aldric.PointAt(20, 120);
    aldric.road().Xdo("mousedown 3 sleep 0.15 mouseup 3");
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.action == -1; }))
        << "the right click did not drop the action" << aldric.Log();
    ExpectNoHoverOn(aldric, *wolf, "the wolf after the right click");

    // The room's boxes are in the view of the cell's left half: Aldric walks there.
    aldric.Click(150, 330);
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return !s.boxes.empty(); }, &r))
        << "no room box in the view of the cell's left half" << aldric.Log();
    aldric.PointAt(20, 120);
    // A box wholly behind the figures standing before it can't be pointed at:
    // the figure takes the pointer.
    const auto behindTheFigures = [&r](const ScreenReport::Named& box) {
        for (const XPoint& spot : r.SpotsOf(box.box)) {
            bool onAFigure = false;
            for (const ScreenReport::Entity& e : r.entities) onAFigure = onAFigure || e.box.Holds(spot.x, spot.y);
            if (!onAFigure) return false;
        }
        return true;
    };
    // The vendor stands before none of them.
    if (const ScreenReport::Entity* vendor = r.FindEntity("vendor"))
        for (const ScreenReport::Named& box : r.boxes) {
            const std::vector<XPoint> spots = r.SpotsOf(box.box);
            const bool hidden = !spots.empty() && std::all_of(spots.begin(), spots.end(),
                                            [vendor](const XPoint& p) { return vendor->box.Holds(p.x, p.y); });
            EXPECT_FALSE(hidden) << "the vendor stands before the box " << box.name;
        }
    std::size_t pointed = 0;
    for (const ScreenReport::Named& box : r.boxes) {
        SCOPED_TRACE(box.name);
        if (behindTheFigures(box)) continue;
        ++pointed;
        const auto seen = aldric.FindHover(box.box, UpperCase(box.name));
        ASSERT_TRUE(seen) << "no hover text over the box " << box.name << aldric.Log();
        ExpectAtThePointer(seen->second, seen->first, box.name.c_str());
        aldric.Keep(("box-" + box.name).c_str());
    }
    EXPECT_GE(pointed, 3u) << "the figures hide most of the room's boxes";

    // An object of the inventory panel: with the pointer on its line, its
    // description box shows on the screen; away from the line it goes.
    {
        SCOPED_TRACE("an object of the inventory");
        ASSERT_TRUE(aldric.HudButton(kInventoryButton));
        ScreenReport open;
        const auto objectRow = [](const ScreenReport& s) -> const ScreenReport::Row* {
            for (const ScreenReport::Row& row : s.rows)
                if (row.window == kInventoryWindow && !row.box.empty()) return &row;
            return nullptr;
        };
        ASSERT_TRUE(aldric.WaitReport([&](const ScreenReport& s) { return objectRow(s) != nullptr; }, &open))
            << "the inventory panel shows no object" << aldric.Log();
        const ScreenReport::Row row = *objectRow(open);
        const XPoint on{(row.box.x0 + row.box.x1) / 2, (row.box.y0 + row.box.y1) / 2};
        aldric.PointAt(on.x, on.y);
        ScreenReport seen;
        ASSERT_TRUE(aldric.WaitReport([&](const ScreenReport& s) { return RoadPlayer::PointerAt(s, on) && s.described; },
                                      &seen, std::chrono::seconds(30)))
            << "no description box over the line \"" << row.text << "\"" << aldric.Log();
        const ScreenBox& d = seen.described->box;
        EXPECT_TRUE(d.x0 >= 0 && d.y0 >= 0 && d.x1 < 640 && d.y1 < 480 && !d.empty())
            << "the description box " << d.x0 << "," << d.y0 << " " << d.x1 << "," << d.y1 << " leaves the screen";
        aldric.Keep("inventory-object");
        aldric.PointAt(20, 120);
        EXPECT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.pointer.y > 100 && !s.described; }))
            << "the description box stays with the pointer away from the line" << aldric.Log();
    }
}

}  // namespace
