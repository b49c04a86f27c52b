#include "Orvane/Path3d.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A follower on the given points, started towards the first.
struct Follower {
    Follower(std::initializer_list<VECTOR> list, std::uint32_t flags, float speed = 1.0f) {
        path.Alloc(static_cast<int>(list.size()));
        for (const VECTOR& p : list) path.AddPoint(p);
        path.flags = flags;
        path.speed = speed;
        path.maxSpeed = speed;
        path.patienceReset = 5;
        path.Pos = &pos;
        FollowPath(&path, &path.points[0], 1);
    }
    VECTOR pos{0, 0, 0};
    PATH3D path;
};

const std::initializer_list<VECTOR> kLine = {{2.5f, 0, 0}, {5.0f, 0, 0}, {7.5f, 0, 0}};

TEST(Path3d, WalkArrivesOneUpdateEarlyWithoutSnapAndOnThePointWithIt) {
    struct Step {
        float x;
        int target;  // index of the target after the update, -1 none
        int finished, snapped;
    };
    struct Case {
        std::uint32_t flags;
        std::vector<Step> steps;
    } cases[] = {
        // Arrival is declared when the distance left is not more than the step.
        {PATH_ACTIVE,
         {{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 0}, {4, 2, 0, 0}, {5, 2, 0, 0},
          {6, 2, 0, 0}, {7, -1, 1, 0}, {7, -1, 0, 0}}},
        {PATH_ACTIVE | PATH_SNAP,
         {{1, 0, 0, 0}, {2.5f, 1, 0, 1}, {3.5f, 1, 0, 0}, {5, 2, 0, 1}, {6, 2, 0, 0}, {7.5f, -1, 1, 1}}},
        // Looping turns back to the first point after the last.
        {PATH_ACTIVE | PATH_SNAP | PATH_LOOP,
         {{1, 0, 0, 0}, {2.5f, 1, 0, 1}, {3.5f, 1, 0, 0}, {5, 2, 0, 1}, {6, 2, 0, 0}, {7.5f, 0, 0, 1},
          {6.5f, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        Follower f(kLine, c.flags);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "flags " << c.flags << " update " << i + 1);
            f.path.UpdateFollower();
            EXPECT_FLOAT_EQ(f.pos.x, c.steps[i].x);
            EXPECT_EQ(f.path.target ? f.path.target->index : -1, c.steps[i].target);
            EXPECT_EQ(f.path.finished, c.steps[i].finished);
            EXPECT_EQ(f.path.snapped, c.steps[i].snapped);
        }
    }
}

TEST(Path3d, SnapInPlanarModeLeavesHeightToTheOwner) {
    Follower f({{0, 7, 1.5f}}, PATH_ACTIVE | PATH_SNAP | PATH_PLANAR);
    f.pos.y = 3;
    f.path.UpdateFollower();  // 1.0 of 1.5: within one step
    EXPECT_EQ(f.path.snapped, 1);
    EXPECT_FLOAT_EQ(f.pos.z, 1.5f);
    EXPECT_FLOAT_EQ(f.pos.y, 3.0f);
    EXPECT_EQ(f.path.finished, 1);
}

TEST(Path3d, StalledFollowerGivesUpAndEmptiesThePath) {
    struct Case {
        float ownerStep;  // how far the owner moves the position each update
        int updatesToGiveUp;
    } cases[] = {
        {0.0f, 3},   // no progress: patience 5 drops by 2
        {0.1f, 5},   // little progress: patience drops by 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "owner step " << c.ownerStep);
        Follower f({{0, 0, 10}, {0, 0, 20}}, PATH_ACTIVE | PATH_NOMOVE);
        for (int i = 1; i <= c.updatesToGiveUp; ++i) {
            ASSERT_NE(f.path.target, nullptr) << "update " << i;
            f.pos.z += c.ownerStep;
            f.path.UpdateFollower();
            if (i < c.updatesToGiveUp) {
                EXPECT_EQ(f.path.stalled, 1);
            }
        }
        EXPECT_EQ(f.path.target, nullptr);
        EXPECT_EQ(f.path.count, 0);
        // A refilled path starts at the first slot again.
        f.path.AddPoint({1, 2, 3});
        EXPECT_EQ(f.path.count, 1);
        EXPECT_FLOAT_EQ(f.path.points[0].y, 2);
    }
}

TEST(Path3d, GoodUpdateAfterStallClearsTheMarkAndTheNextResetsPatience) {
    Follower f({{0, 0, 100}}, PATH_ACTIVE | PATH_NOMOVE);
    f.path.UpdateFollower();  // stall: 5 -> 3
    EXPECT_EQ(f.path.patience, 3);
    f.pos.z += 1;
    f.path.UpdateFollower();
    EXPECT_EQ(f.path.stalled, 0);
    EXPECT_EQ(f.path.patience, 3);
    f.pos.z += 1;
    f.path.UpdateFollower();
    EXPECT_EQ(f.path.patience, 5);
}

TEST(Path3d, SpeedAcceleratesToItsMaximum) {
    Follower f({{100, 0, 0}}, PATH_ACTIVE, 0.5f);
    f.path.acceleration = 0.25f;
    f.path.maxSpeed = 1.0f;
    const float expected[] = {0.75f, 1.75f, 2.75f};
    for (float x : expected) {
        f.path.UpdateFollower();
        EXPECT_FLOAT_EQ(f.pos.x, x);
    }
}

TEST(Path3d, HeadingOfTheSegment) {
    struct Case {
        VECTOR target;
        std::uint32_t flags;
        VECTOR angles;  // pitch, yaw, roll
    } cases[] = {
        {{0, 5, 0}, 0, {1.5707964f, 3.1415927f, 0}},         // straight up, half turn added
        {{0, -5, 0}, 0, {4.712389f, 3.1415927f, 0}},         // straight down
        {{0, 0, 5}, PATH_NOHALFTURN, {0, 0, 0}},             // along +Z
        {{-5, 0, 0}, PATH_NOHALFTURN, {0, 4.712389f, 0}},    // negative yaw wrapped
        {{5, 0, 0}, 0, {0, 1.5707964f + 3.1415927f, 0}},     // may exceed 2 pi
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.y << "," << c.target.z);
        VECTOR pos{0, 0, 0}, angles{9, 9, 9};
        PATH3D path;
        path.Alloc(1);
        path.AddPoint(c.target);
        path.flags = PATH_ACTIVE | c.flags;
        path.Pos = &pos;
        path.angles = &angles;
        FollowPath(&path, &path.points[0], 1);
        EXPECT_NEAR(angles.x, c.angles.x, 1e-6);
        EXPECT_NEAR(angles.y, c.angles.y, 1e-6);
        EXPECT_EQ(angles.z, 0.0f);
        // A switch of 0 computes the heading without turning the owner.
        VECTOR other{9, 9, 9};
        path.angles = &other;
        path.SetSegment(0);
        EXPECT_NEAR(path.computedAngles.y, c.angles.y, 1e-6);
        EXPECT_EQ(other.x, 9.0f);
    }
}

TEST(Path3d, QuaternionModeTurnsAboutYInPlanarMode) {
    VECTOR pos{0, 0, 0};
    QUATERNION q;
    PATH3D path;
    path.Alloc(1);
    path.AddPoint({0, 3, 5});
    path.flags = PATH_ACTIVE | PATH_QUATERNION | PATH_PLANAR | PATH_NOHALFTURN;
    path.Pos = &pos;
    path.rotation = &q;
    FollowPath(&path, &path.points[0], 1);
    // Along +Z with the height ignored: no turn at all.
    EXPECT_NEAR(q.x, 0, 1e-6);
    EXPECT_NEAR(q.y, 0, 1e-6);
    EXPECT_NEAR(q.w, 1, 1e-6);
    EXPECT_FLOAT_EQ(path.segmentLength, 5);
}

TEST(Path3d, OrientationIsKeptOnStallAndArrival) {
    VECTOR angles{0.5f, 0.5f, 0};
    Follower f({{0, 0, 10}}, PATH_ACTIVE | PATH_NOMOVE | PATH_REAIM);
    f.path.angles = &angles;
    f.path.UpdateFollower();  // re-aim turns it, the stall puts it back
    EXPECT_FLOAT_EQ(angles.y, 0.5f);
}

TEST(Path3d, CallbacksSeeTheirFollower) {
    static PATH3D* seenMove;
    static PATH3D* seenArrival;
    seenMove = seenArrival = nullptr;
    Follower f({{1, 0, 0}, {2, 0, 0}}, PATH_ACTIVE);
    f.path.moveCallback = [] {
        seenMove = CurrentFollower;
        CurrentFollower->Pos->x += 1.0f;
    };
    f.path.arrivalCallback = [] { seenArrival = CurrentFollower; };
    f.path.UpdateFollower();
    EXPECT_EQ(seenMove, &f.path);
    EXPECT_EQ(seenArrival, &f.path);
    // The arrival callback did not advance: the target stays until it calls NextPoint.
    EXPECT_EQ(f.path.target, &f.path.points[0]);
}

TEST(Path3d, CapacityBoundsAndInactiveFollower) {
    PATH3D path;
    path.Alloc(2);
    for (float x : {1.0f, 2.0f, 3.0f}) path.AddPoint({x, 0, 0});
    EXPECT_EQ(path.count, 2);
    EXPECT_EQ(path.points[1].index, 1);
    EXPECT_FLOAT_EQ(path.points[1].x, 2);

    VECTOR pos{0, 0, 0};
    path.Pos = &pos;
    path.speed = path.maxSpeed = 1;
    FollowPath(&path, &path.points[0], 1);
    path.UpdateFollower();  // not active
    EXPECT_EQ(pos.x, 0);

    PATH3D empty;  // never allocated
    empty.AddPoint({1, 1, 1});
    EXPECT_EQ(empty.count, 0);
    empty.Pos = &pos;
    empty.flags = PATH_ACTIVE;
    empty.UpdateFollower();
    EXPECT_EQ(empty.target, nullptr);
}

}  // namespace
