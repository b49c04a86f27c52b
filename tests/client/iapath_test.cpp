// The grid path finder on small grids drawn here: '.' walkable, '#' wall, 'S' the
// start and 'E' the end (each at its cell's centre; walkable unless drawn on a
// wall as 's' or 'e'; 'B' both in one cell). Routes are in path units, a cell's centre is (c + 0.5) x 10.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "client/world/iapath.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

// The mask is row by row, one byte a cell, 1 for blocked. PathFindParams keeps a bare pointer into
// it, so the Grid has to outlive every search prepared from it and its mask must not be resized
// meanwhile.
struct Grid {
    int w = 0, h = 0;
    std::vector<std::uint8_t> mask;
    float sx = 0, sy = 0, ex = 0, ey = 0;
};

// The width comes from the first row, so rows must not be empty and the others must be at least as
// long. A grid without a start or end letter leaves that position at 0, 0. An 'S' in column 2 of
// row 2 gives 25, 25.
Grid Draw(const std::vector<std::string>& rows) {
    Grid g;
    g.h = static_cast<int>(rows.size());
    g.w = static_cast<int>(rows[0].size());
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            const char c = rows[y][x];
            g.mask.push_back(c == '#' || c == 's' || c == 'e' ? 1 : 0);
            const float cx = (x + 0.5f) * 10, cy = (y + 0.5f) * 10;
            if (c == 'S' || c == 's' || c == 'B') g.sx = cx, g.sy = cy;
            if (c == 'E' || c == 'e' || c == 'B') g.ex = cx, g.ey = cy;
        }
    return g;
}

// A serpentine of one-cell corridors: rows 1, 3, 5 ... open, joined at alternate
// ends; the start at the top left, the end at the bottom.
Grid Serpentine(int w, int corridors) {
    // Three corridors give seven rows: 1, 3 and 5 are opened, the others stay wall apart from
    // their joints.
    std::vector<std::string> rows(2 * corridors + 1, std::string(w, '#'));
    for (int c = 0; c < corridors; ++c) {
        std::string& row = rows[2 * c + 1];
        for (int x = 1; x < w - 1; ++x) row[x] = '.';
        // Corridors 0, 2, 4 ... join the next one at the right, the odd ones at the left. The last
        // corridor gets no joint.
        if (c + 1 < corridors) rows[2 * c + 2][c % 2 ? 1 : w - 2] = '.';
    }
    rows[1][1] = 'S';
    // The end lies opposite the joint that leads into the last corridor, so that corridor has to
    // be walked in full too. With three corridors it is entered at column 1 and the end is at w -
    // 2.
    rows[2 * corridors - 1][corridors % 2 ? w - 2 : 1] = 'E';
    return Draw(rows);
}

// InitPathFinder comes first because it resets the parameters; the fields not filled here, such as
// the obstacles and the destination radius, are set by a test after this call.
void Prepare(Grid& g, float radius = 45.0f, int retry = 1) {
    InitPathFinder();
    PathFindParams.mask = g.mask.data();
    PathFindParams.width = g.w;
    PathFindParams.height = g.h;
    PathFindParams.startX = g.sx, PathFindParams.startY = g.sy;
    PathFindParams.endX = g.ex, PathFindParams.endY = g.ey;
    PathFindParams.agentRadius = radius;
    PathFindParams.retry = retry;
}

// Copies the points out, so a route can be kept and compared after a later search has overwritten
// PathFindParams.
Points Route() {
    Points r;
    for (int i = 0; i < PathFindParams.pointCount; ++i) r.emplace_back(PathFindParams.route[i][0], PathFindParams.route[i][1]);
    return r;
}

std::string Show(const Points& points) {
    std::string s;
    for (const auto& [x, y] : points) s += "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
    return s;
}

// The finder is freed after each test, also when an ASSERT ends the test early.
class PathFinderTest : public ::testing::Test {
protected:
    void TearDown() override { FreePathFinder(); }
};

TEST_F(PathFinderTest, RoutesOnDrawnGrids) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        // 0 does not mean the end was reached: an unreachable end also gives 0, with a route to
        // the best cell found. 2 means there was no free cell to use.
        int result;
        // Turning points after the start, the last being the cell reached. Legs may have any
        // slope: around the wall the first goes from 25, 25 to 45, 15, two columns across and one
        // up.
        Points route;
    };
    // The order of equals matters for the blocked end: at 55, 25 the cells above and below are
    // both free at distance 1, and the expected 55, 35 is the one below.
    const Case cases[] = {
        {"same cell", {"#####", "#.B.#", "#####"}, 0, {{25, 15}}},
        {"straight open line: the end cell only",
         {"##########", "#........#", "#.S....E.#", "#........#", "##########"}, 0, {{75, 25}}},
        {"diagonal open line",
         {"#########", "#S......#", "#.......#", "#.......#", "#......E#", "#########"}, 0, {{75, 45}}},
        {"around a wall",
         {"#########", "#.......#", "#.S.#.E.#", "#...#...#", "#########"}, 0, {{45, 5 + 10}, {65, 25}}},
        {"through a gap at the bottom",
         {"#########", "#...#...#", "#.S.#.E.#", "#.......#", "#########"}, 0, {{45, 35}, {65, 25}}},
        {"walls meeting at a corner let the search slip through diagonally",
         {"########", "#..S####", "#...####", "#...####", "####...#", "####...#", "####...#", "#E.....#", "########"},
         0, {{45, 55}, {35, 75}, {15, 75}}},
        {"a blocked start steps into the free cell nearest the end first",
         {"#######", "#.....#", "#.s..E#", "#.....#", "#######"}, 0, {{35, 25}, {55, 25}}},
        {"a blocked end moves to a free cell of the nearest ring, the first of equals",
         {"#######", "#.....#", "#S..#e#", "#.....#", "#######"}, 0, {{55, 35}}},
        {"unreachable end: the reachable cell with the smallest estimate",
         {"#########", "#S..#...#", "#...#.E.#", "#...#...#", "#########"}, 0, {{35, 25}}},
        {"an end on the border is never entered",
         {"######E", "#S....#", "#######"}, 0, {{55, 15}}},
        {"everything blocked: no accessible area", {"###", "#s#", "#e#", "###"}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g = Draw(c.rows);
        const std::vector<std::uint8_t> before = g.mask;
        Prepare(g);
        EXPECT_EQ(path_find(), c.result);
        if (c.result == 0) {
            EXPECT_EQ(Route(), c.route) << Show(Route());
        }
        EXPECT_EQ(g.mask, before) << "the mask comes back as it was";
    }
}

TEST_F(PathFinderTest, StartAndEndPositionsAreClampedOrMoved) {
    struct Case {
        const char* what;
        float sx, sy, ex, ey, radius;
        float wantSx, wantSy, wantEx, wantEy;
    };
    // An open 12 x 6 grid (walls on the border).
    const Case cases[] = {
        {"positions off the grid clamp to its border; the end then leaves the wall", -50, 20, 500, 99, 0, 0, 20,
         105, 45},
        {"a destination circle puts the end on the side of the start", 25, 35, 105, 35, 20, 25, 35, 85, 35},
        {"a circle point on a wall turns to the next angle", 105, 10, 105, 45, 20, 105, 10, 105, 25},
    };
    // 12 by 6 cells are 120 by 60 units. An end at 500, 99 is clamped into the corner wall and
    // then moves to the nearest free cell, column 10 of row 4, which is 105, 45. The clamped start
    // stays on its wall cell.
    std::vector<std::string> rows(6, "#..........#");
    rows[0] = rows[5] = "############";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g = Draw(rows);
        Prepare(g);
        // Set after Prepare, which has just copied the grid's own positions; they are 0, 0 here as
        // the rows hold no letters.
        PathFindParams.startX = c.sx, PathFindParams.startY = c.sy;
        PathFindParams.endX = c.ex, PathFindParams.endY = c.ey;
        PathFindParams.destinationRadius = c.radius;
        EXPECT_EQ(PathFindTruncate(), 0);
        EXPECT_FLOAT_EQ(PathFindParams.startX, c.wantSx);
        EXPECT_FLOAT_EQ(PathFindParams.startY, c.wantSy);
        // The end can be a point computed on the destination circle, so it gets a tolerance. For
        // the second case it is 105 - 20 = 85.
        EXPECT_NEAR(PathFindParams.endX, c.wantEx, 1e-3);
        EXPECT_NEAR(PathFindParams.endY, c.wantEy, 1e-3);
    }
}

TEST_F(PathFinderTest, TruncateReportsTheReachableEnd) {
    Grid g = Draw({"#######", "#S..#e#", "#.....#", "#######"});
    Prepare(g);
    EXPECT_EQ(PathFindTruncate(), 0);
    EXPECT_FLOAT_EQ(PathFindParams.endX, 55) << "moved out of the wall to its cell's centre";
    EXPECT_FLOAT_EQ(PathFindParams.endY, 25);
    EXPECT_EQ(PathFindParams.pointCount, 0) << "no search";

    Grid blocked = Draw({"###", "#s#", "#e#", "###"});
    Prepare(blocked);
    EXPECT_EQ(PathFindTruncate(), 2);
    // Everything else stays as in the blocked grid, so the missing mask alone turns 2 into 1: it
    // is checked before a free cell is looked for.
    PathFindParams.mask = nullptr;
    EXPECT_EQ(PathFindTruncate(), 1);
}

TEST_F(PathFinderTest, MapsOutsideTheEstimateAreRefused) {
    struct Case {
        int w, h, result;
    };
    // The estimate max + min / 4 must fit in 12 bits.
    const Case cases[] = {{0, 5, 1}, {5, 0, 1}, {-3, 5, 1}, {4096, 1, 1}, {3277, 3277, 1}, {4095, 1, 0}, {5, 5, 0}};
    // Large enough for the accepted sizes only. 3277 x 3277 would need over ten million cells, so
    // it has to be refused before the mask is read.
    std::vector<std::uint8_t> mask(4096 * 2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        InitPathFinder();
        PathFindParams.mask = mask.data();
        PathFindParams.width = c.w, PathFindParams.height = c.h;
        EXPECT_EQ(path_find(), c.result);
    }
    // The last case passed with the same 5 x 5 size, so getting 1 here relies on InitPathFinder
    // dropping the earlier mask pointer.
    InitPathFinder();
    PathFindParams.width = PathFindParams.height = 5;
    EXPECT_EQ(path_find(), 1) << "no mask";
}

TEST_F(PathFinderTest, TheLargestGridIsSearched) {
    // 3276 + 3276 / 4 = 4095: the largest square whose estimate fits.
    Grid g;
    g.w = g.h = 3276;
    g.mask.assign(static_cast<std::size_t>(g.w) * g.h, 0);
    // The wall fills column 1600 from row 1000 to 2999. Start and end are on row 2000 on either
    // side of it, so a single straight leg cannot join them and at least two points are needed.
    for (int y = 1000; y < 3000; ++y) g.mask[static_cast<std::size_t>(y) * g.w + 1600] = 1;  // a long wall
    g.sx = 10005, g.sy = 20005, g.ex = 22005, g.ey = 20005;
    Prepare(g);
    EXPECT_EQ(path_find(), 0);
    ASSERT_GE(PathFindParams.pointCount, 2);
    EXPECT_EQ(Route().back(), std::make_pair(22005.0f, 20005.0f));
    // The same buffer serves the next search.
    PathFindParams.startX = 35, PathFindParams.startY = 35;
    // The diagonal meets column 1600 at row 1600, inside the wall. The route bends at row 3000,
    // the first free cell below it: 3000 x 10 + 5 = 30005.
    PathFindParams.endX = 32705, PathFindParams.endY = 32705;
    EXPECT_EQ(path_find(), 0);
    EXPECT_EQ(Route(), (Points{{16005, 30005}, {32705, 32705}})) << "round the end of the wall";
}

TEST_F(PathFinderTest, LongRoutesStopAtTheirBounds) {
    {
        SCOPED_TRACE("more than 512 turning points");
        // 500 corridors have 499 joints, each with a turn in and a turn out, which goes well past
        // the 512 points a route can hold.
        Grid g = Serpentine(6, 500);
        Prepare(g);
        // 4 still delivers a usable route: the points nearest the start are dropped, so its first
        // point need not be in straight reach of the start.
        EXPECT_EQ(path_find(), 4);
        EXPECT_EQ(PathFindParams.pointCount, 512);
        EXPECT_EQ(Route().back(), std::make_pair(g.ex, g.ey)) << "the end side is kept";
    }
    {
        SCOPED_TRACE("a route whose cost does not fit in 16 bits ends where the cost runs out");
        // The whole way costs about 118800, while 16 bits hold 65535. That pays for some 6550
        // steps or 33 corridors, so the walk should stop around row 67 of 119; the check for row
        // 50 leaves a margin.
        Grid g = Serpentine(200, 60);  // about 60 x 198 steps of 10
        Prepare(g, 0, 0);
        EXPECT_EQ(path_find(), 0);
        ASSERT_GT(PathFindParams.pointCount, 1);
        const auto last = Route().back();
        EXPECT_NE(last, std::make_pair(g.ex, g.ey));
        const int row = static_cast<int>(last.second / 10);
        EXPECT_GT(row, 50) << "the walk went most of the way";
        // The distance marks were cleared: the same search again gives the same route.
        const Points first = Route();
        Prepare(g, 0, 0);
        EXPECT_EQ(path_find(), 0);
        EXPECT_EQ(Route(), first);
    }
}

TEST_F(PathFinderTest, AgentShrinksWhenTheSearchIsStuck) {
    struct Case {
        int retry;
        // The radius is read and written back: after the search it matches the size used, (size -
        // 2) x 5, or 0 for size 0. Size 7 gives 25.
        float radius, wantRadius;
        int wantSize;
    };
    // An unreachable end: with the retry flag the agent shrinks through 11, 9, 7,
    // 5, 3 to 0; without it the size comes from the radius and stays.
    const Case cases[] = {{1, 45, 0, 0},  {0, 45, 45, 11}, {0, 2, 25, 7},  {0, 1, 15, 5},
                          {0, 0.5f, 5, 3}, {0, 0.4f, 0, 0}, {1, 1000, 0, 0}, {0, 1e30f, 45, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.retry) + " " + std::to_string(c.radius));
        Grid g = Draw({"#########", "#S..#...#", "#...#.E.#", "#...#...#", "#########"});
        Prepare(g, c.radius, c.retry);
        EXPECT_EQ(path_find(), 0);
        EXPECT_FLOAT_EQ(PathFindParams.agentRadius, c.wantRadius);
        EXPECT_EQ(PathAgentSize, c.wantSize);
    }
}

TEST_F(PathFinderTest, ObstaclesBlockTheirSquareExceptTheWalkersOwn) {
    // A corridor with a bypass below; another walker stands in the corridor.
    const std::vector<std::string> rows = {
        "###########",
        "#S.......E#",
        "#.#######.#",
        "#.........#",
        "###########",
    };
    PathObstacle own{1, 1, nullptr};
    // Column, row and next obstacle. The list holds both walkers, and the walker's own entry is
    // told apart through ownObstacle; it stands on the start cell.
    PathObstacle other{5, 1, &own};
    struct Case {
        const char* what;
        PathObstacle* list;
        int retry;
        Points route;
    };
    const Case cases[] = {
        {"no obstacle: straight along the corridor", nullptr, 0, {{95, 15}}},
        {"only the walker itself: ignored", &own, 0, {{95, 15}}},
        {"another walker in the corridor: round by the bypass", &other, 0, {{25, 35}, {85, 35}, {95, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g = Draw(rows);
        const std::vector<std::uint8_t> before = g.mask;
        // A square of 3 around column 5, row 1 closes the corridor but leaves row 3 free. Without
        // the retry flag the agent cannot shrink to get past the obstacle.
        Prepare(g, 0.5f, c.retry);  // agent size 3
        PathFindParams.obstacles = c.list;
        PathFindParams.ownObstacle = &own;
        EXPECT_EQ(path_find(), 0);
        EXPECT_EQ(Route(), c.route) << Show(Route());
        EXPECT_EQ(g.mask, before) << "every stamp is taken back";
    }
}

TEST_F(PathFinderTest, RingOffsetsRunOutwardsInGroupsOfOneLength) {
    InitPathFinder();
    int previous = 0;
    for (int i = 0; i < kRingOffsetCount; ++i) {
        const int x = RingOffsets[i][0], y = RingOffsets[i][1];
        const int length = x * x + y * y;
        EXPECT_GE(length, previous) << i;
        // Turning an offset by quarter turns keeps its length, so lengths may change only at every
        // fourth entry. The squared length avoids rounding.
        if (i % 4 != 0) {
            EXPECT_EQ(length, previous) << i;
        }
        EXPECT_LE(std::max(std::abs(x), std::abs(y)), 31);
        previous = length;
    }
    // With lengths never falling, a first length of 1 also shows that 0, 0 is not in the table: a
    // cell itself has to be tested apart from its rings.
    EXPECT_EQ(RingOffsets[0][0] * RingOffsets[0][0] + RingOffsets[0][1] * RingOffsets[0][1], 1);
}

}  // namespace
