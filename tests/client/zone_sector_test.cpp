// Sectors, planes and doors of a loaded room: the camera follows the sector
// under the player; a height picks its plane; walk-mask cells read as painted;
// the view-edge cursor; the doors, their styles and animations.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/World.h"
#include "client/toolkit/GameMouse.h"
#include "client/net/GameNetwork.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "room_fixture.h"
#include "tools/roombaker/RoomBaker.h"

namespace {

// The animation a model plays or was last asked to play.
ANIMATION* LastRequested(const COMPLEX* model) {
    const AnimState& s = *model->animState;
    return s.queue.empty() ? s.animation : s.queue.back().animation;
}

class ZoneSectorTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        room_ = Install(SampleRoomText("CELDA_A"));
        zone_ = std::make_unique<ZONE>();
        ASSERT_EQ(zone_->LoadZone("CELDA_A", 0, nullptr, 0), 1);
        ClientEntity = &player_;
    }
    // The camera's letter after the player moved to (x, y, z) and a frame ran.
    std::string CameraAt(float x, float y, float z) {
        player_.position = {x, y, z};
        zone_->UpdateZoneFrame();
        return world_->currentCamera && world_->currentCamera->name ? world_->currentCamera->name : "";
    }
    room::Room room_;
    ENTITY player_;
};

TEST_F(ZoneSectorTest, TheCameraFollowsTheSectorUnderThePlayer) {
    struct Step {
        const char* what;
        float x, y, z;
        const char* camera;
        int index;
    };
    // CELDA_A: sector A over x -200..0, B over 0..200, both at height 0.
    const Step steps[] = {
        {"outside every sector at the start: the nearest", 330, 0, 20, "B", 1},
        {"on sector A", -100, 0, 0, "A", 0},
        {"on sector B", 100, 0, -100, "B", 1},
        {"off the floor: the camera stays", -900, 0, 0, "B", 1},
        {"far above: no sector in the window, the camera stays", -100, 400, 0, "B", 1},
        {"back on A", -150, 20, 100, "A", 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(CameraAt(s.x, s.y, s.z), s.camera) << s.what;
        EXPECT_EQ(zone_->currentCamera, s.index) << s.what;
        ASSERT_NE(zone_->currentSector, nullptr) << s.what;
        EXPECT_STREQ(zone_->currentSector->name, s.camera) << s.what;
    }
    // Without a camera yet, a player far above the floor widens the window until a sector is near.
    zone_->currentCamera = -1;
    EXPECT_EQ(CameraAt(-150, 500, 0), "A");
    zone_->currentCamera = -1;
    EXPECT_EQ(CameraAt(-150, 2e5f, 0), "A") << "the whole height range";
}

TEST_F(ZoneSectorTest, SectorsAreTheObjectsNamedBelowP) {
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {{"a", 0},   {"B", 1},     {"Suelo", -1}, {"Door1", 3},  {"O", 14},
                          {"P", -1},  {"p1", -1},   {"b2", -1},    {"1ini", -1},  {"", -1}};
    for (const Case& c : cases) {
        OBJECT o;
        char name[16];
        std::snprintf(name, sizeof name, "%s", c.name);
        o.name = name;
        EXPECT_EQ(SectorIndexOf(&o), c.index) << c.name;
        o.name = nullptr;
    }
    // A point on a sector's triangles is inside, also on an edge.
    OBJECT* a = zone_->scene->FindObject("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(IsPointInSector(a, {-100, 0, 0}), 1);
    EXPECT_EQ(IsPointInSector(a, {0, 0, 0}), 1) << "the shared edge";
    EXPECT_EQ(IsPointInSector(a, {100, 0, 0}), 0);
    EXPECT_EQ(SectorDistance(a, {-200, 0, -150}), 0.0f) << "a corner";
}

TEST_F(ZoneSectorTest, AHeightPicksItsPlane) {
    // CELDA_A: plane 1 from 1ini (y -50) to 1fin (y 40), plane 2 from 2ini (40) to 2fin (340).
    const std::pair<float, int> heights[] = {{-60, 0}, {-50, 0}, {0, 0}, {39.9f, 0}, {40, 1},
                                             {200, 1}, {339, 1}, {340, 0}, {1000, 0}};
    for (const auto& [y, plane] : heights) EXPECT_EQ(zone_->GetZonePlaneIndex(y), plane) << y;
}

TEST_F(ZoneSectorTest, WalkMaskCellsReadAsPainted) {
    struct Cell {
        const char* what;
        int plane;
        float x, z;
        std::uint8_t value;
    };
    const Cell cells[] = {
        {"open floor", 0, -105, -105, 0},    {"under the stool", 0, 105, -45, 1}, {"the bunk is plane 2's", 0, -135, 105, 1},
        {"on the bunk", 1, -135, 105, 0},    {"plane 2 off the bunk", 1, -105, -105, 1},
        {"the ramp", 0, -35, 105, 0},
    };
    // A cell is 10 units; column (x - box x0) / 10, row 0 at the largest z.
    const room::FloorBox box = room::FloorBoxOf(room_);
    for (const Cell& c : cells) {
        const int col = static_cast<int>((c.x - box.x0) / 10), row = static_cast<int>((box.z1 - c.z) / 10);
        EXPECT_EQ(GetZoneMaskCell(col, row, c.plane), c.value) << c.what;
    }
    // The walkers' frame: the floor box's corner, tenths of a cell.
    const ZonePlane& plane = zone_->planes[0];
    EXPECT_EQ(plane.origin.x, box.x0);
    EXPECT_EQ(plane.origin.z, box.z0);
    EXPECT_EQ(plane.scaleX, 1.0f);
    for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{box.width, 0}, std::pair{0, box.height}})
        EXPECT_EQ(GetZoneMaskCell(x, y, 0), 0xFF) << x << "," << y;
    EXPECT_EQ(GetZoneMaskCell(0, 0, 5), 0xFF) << "no such plane";
    // The nearest walkable cell from under the stool, and a blocked rectangle.
    float point[2] = {(105 - box.x0) / 10, (box.z1 + 45) / 10};
    EXPECT_GT(FindNearestFreeCell(point, 0), 0);
    EXPECT_EQ(GetZoneMaskCell(static_cast<int>(point[0]), static_cast<int>(point[1]), 0), 0);
    FillZoneMaskRect(0, -5, -5, 8, 8);
    EXPECT_EQ(GetZoneMaskCell(2, 2, 0), 0xFF);
}

TEST_F(ZoneSectorTest, TheEdgeCursorShowsWhereAWalkWouldLeaveTheView) {
    zone_->SetZoneCamera(0);
    player_.position = {-100, 0, -50};
    CAMERA* camera = world_->currentCamera;
    ASSERT_NE(camera, nullptr);
    camera->Update();
    MATRIX projection;  // as a rendered frame leaves it, for picking
    camera->GetProjection(projection);
    const auto screen = [&](float x, float y, float z) {
        VECTOR p{x, y, z};
        camera->Project(p);
        return std::array<float, 2>{p.x, p.y};
    };
    struct Case {
        const char* what;
        int plane;  // the player's
        VECTOR target;
        bool directed;  // a direction shape (else the shape given)
        BYTE shape;
    };
    const Case cases[] = {
        {"from the bunk, the floor is a lower plane", 1, {-150, 0, -100}, false, 11},
        {"a point in the same sector", 0, {-150, 0, -100}, false, 0},
        {"a point in sector B", 0, {50, 0, 50}, true, 0},
    };
    for (const Case& c : cases) {
        CursorShapeNumber = 99;
        player_.Plane = c.plane;
        const auto at = screen(c.target.x, c.target.y, c.target.z);
        UpdateZoneEdgeCursor(at.data());
        if (c.directed) {
            EXPECT_TRUE(CursorShapeNumber >= 5 && CursorShapeNumber <= 12) << c.what << ": " << int(CursorShapeNumber);
        } else {
            EXPECT_EQ(CursorShapeNumber, c.shape) << c.what;
        }
    }
}

TEST_F(ZoneSectorTest, DoorsGetTheirStylesAnimationsAndFenceGeometry) {
    LoadDoorStyles();
    ASSERT_EQ(DoorStyleCount, 1);
    const DoorStyle& style = DoorStyles[0];
    for (int t = 0; t < 4; ++t) {
        ASSERT_NE(style.templates[t], nullptr);
        EXPECT_NE(style.pivots[t], nullptr);
        EXPECT_NE(style.barrierEdges[t], nullptr);
    }
    ASSERT_NE(style.openLeft, nullptr);
    ASSERT_NE(style.openRight, nullptr);
    EXPECT_NE(style.openLeft, style.openRight);
    // The door of CELDA_A: style 0, hinged right.
    ZoneDoor* door = zone_->doors[0];
    ASSERT_NE(door, nullptr);
    LaunchDoorAniFromName(door->model);
    EXPECT_EQ(LastRequested(door->model), style.openRight);
    LaunchAniDoor(door->model, 7, 'I', 1, 0);
    EXPECT_EQ(LastRequested(door->model), style.openLeft) << "a style not loaded plays style 0";
    CloseDoorAniFromName(door->model);
    // The fence geometry: the passage runs from the door's foot into the room, to the floor's edge.
    EXPECT_FLOAT_EQ(door->base.y, door->model->position.y - 0.5f * door->model->size.y);
    EXPECT_LE(door->far.x, door->base.x);
    EXPECT_GE(door->far.x, -200.0f);
    FreeDoorStyles();
    EXPECT_EQ(DoorStyleCount, 0);
}

TEST_F(ZoneSectorTest, DoorStylesEndAtTheFirstMissingTemplate) {
    RoomFiles styles;
    std::string error;
    ASSERT_TRUE(room::BakeDoorStyles(4, [&](const std::string&, const std::string& name, const std::string& bytes) {
        styles[name] = bytes;
        return true;
    }, &error));
    WriteFiles(styles);
    RemoveFile("DATA\\ANIMACIONES\\PUERTA_IZQDA_2.QLN");
    LoadDoorStyles();
    EXPECT_EQ(DoorStyleCount, 5);
    EXPECT_EQ(DoorStyles[2].openLeft, DoorStyles[2].openRight) << "one side serves both";
    EXPECT_NE(DoorStyles[2].openLeft, nullptr);
    ZoneDoor* door = zone_->doors[0];
    LaunchAniDoor(door->model, 0, 'D', 1, 1);
    EXPECT_EQ(LastRequested(door->model), DoorStyles[4].openRight) << "the last style";
}

TEST_F(ZoneSectorTest, AClosedExitHidesItsDoor) {
    // A door whose dummy is named pn is the north exit; the access mask closes it.
    std::string description = SampleRoomText("CELDA_A");
    description.replace(description.find("door 1 0 D 1 "), 13, "door 1 0 D n ");
    zone_.reset();
    for (const auto& [mask, visible] : {std::pair{0xFF, true}, std::pair{0xFE, false}}) {
        Install(description);
        RoomAccessMask = static_cast<BYTE>(mask);
        ZONE* z = Load("CELDA_A");
        ASSERT_EQ(z->doorCount, 1);
        EXPECT_EQ(z->doors[0]->direction, 1);
        EXPECT_EQ((z->doors[0]->model->flags & 1) != 0, visible) << mask;
        Unload();
    }
}

}  // namespace
