// Segments clipped to the view rectangle (0, 0, 640, 480).

#include <gtest/gtest.h>

#include <cmath>

#include "Orvane/Clip.h"
#include "Orvane/Video.h"

namespace {

// The rectangle reaches the clipper through the View globals. A result of 0 needs both ends beyond
// the same side. The segment (-20, 10) to (10, -20) has no such side, so it gives 1 although it
// collapses to (-10, 0): a result of 1 does not prove that anything is visible.
TEST(Clip, SegmentsAgainstTheViewRectangle) {
    ViewLeft = 0, ViewTop = 0, ViewRight = 640, ViewBottom = 480;
    const struct { float in[4]; int result; float out[4]; } cases[] = {
        {{-100, 240, 100, 240}, 1, {0, 240, 100, 240}},
        {{-10, -10, -5, 500}, 0, {-10, -10, -5, 500}},       // both x below 0: untouched
        {{700, 10, 800, 20}, 0, {700, 10, 800, 20}},
        {{0, 10, 0, 300}, 1, {0, 10, 0, 300}},               // on the left side: inside
        {{-20, 10, 10, -20}, 1, {-10, 0, -10, 0}},           // misses the corner: one point outside
        {{320, 240, 320, 900}, 1, {320, 240, 320, 480}},
    };
    for (const auto& c : cases) {
        // The clipper writes into its arguments, so each case works on a copy.
        float p[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        EXPECT_EQ(ClipLine2D(&p[0], &p[1], &p[2], &p[3]), c.result) << c.in[0] << "," << c.in[1];
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i], c.out[i], 1e-3f) << c.in[0] << "," << c.in[1] << " [" << i << "]";
    }
}

// Each end lies beyond two sides, so one cut is not enough: at x = 0 the line is still at y =
// 492.1, below the bottom, and it enters at about (15.4, 480). The other end leaves at about
// (624.6, 0).
TEST(Clip, SegmentCrossingAllFourSidesEndsOnTheSides) {
    ViewLeft = 0, ViewTop = 0, ViewRight = 640, ViewBottom = 480;
    POINT2D a{-10, 500}, b{650, -20};
    ASSERT_EQ(ClipPoints2D(&a, &b), 1);
    for (const POINT2D& p : {a, b}) {
        EXPECT_GE(p.x, -1e-3f);
        EXPECT_LE(p.x, 640.001f);
        EXPECT_GE(p.y, -1e-3f);
        EXPECT_LE(p.y, 480.001f);
        const bool onSide = std::fabs(p.x) < 1e-2f || std::fabs(p.x - 640) < 1e-2f || std::fabs(p.y) < 1e-2f ||
                            std::fabs(p.y - 480) < 1e-2f;
        EXPECT_TRUE(onSide) << p.x << "," << p.y;
    }
}

}  // namespace
