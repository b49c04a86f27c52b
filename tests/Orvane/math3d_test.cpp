// Bounding boxes, planes, lines, quaternions and the matrix inverse.

#include <gtest/gtest.h>

#include <cmath>

#include "Orvane/Camera.h"
#include "Orvane/math3d.h"

namespace {

void ExpectVector(const VECTOR& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(Math3D, BoxCornersAndTransform) {
    BBOX box, moved;
    box.FromMinMax({0, 0, 0}, {1, 2, 3});
    // The corner number is not a bit mask of the axes: corner 2 has the largest x and y, corner 7
    // the smallest x with the largest y and z.
    ExpectVector(box.corner[2], 1, 2, 0);
    ExpectVector(box.corner[7], 0, 2, 3);
    MATRIX shift;
    // A new MATRIX is the identity and translation sits in the fourth row, so this moves points by
    // 5 along x.
    shift.m[3][0] = 5;
    box.Transform(shift, moved);
    for (int i = 0; i < 8; ++i) ExpectVector(moved.corner[i], box.corner[i].x + 5, box.corner[i].y, box.corner[i].z);
    box.Transform(MATRIX(), moved);
    for (int i = 0; i < 8; ++i) ExpectVector(moved.corner[i], box.corner[i].x, box.corner[i].y, box.corner[i].z);
}

TEST(Math3D, BoxAgainstTheViewPyramid) {
    CAMERA camera;  // slopes set by hand: 45 degrees each way
    camera.pyramid.slopeX = camera.pyramid.slopeY = 1.0f;
    // Slope 1 puts the right side at x = z. A box from x = 20 with z up to 12 is outside; from x =
    // 10 its corner at z = 12 is inside, as 10 < 12. Result 0 means outside, 2 partly inside.
    const struct { VECTOR lo, hi; int result; } cases[] = {
        {{-1, -1, 0}, {1, 1, 1.5f}, 0},          // wholly nearer than 2.0
        {{-1, -1, 1}, {1, 1, 5}, 2},             // straddles the near plane
        {{-1, -1, 20000}, {1, 1, 30000}, 0},     // beyond far
        {{20, -1, 10}, {30, 1, 12}, 0},          // right of the pyramid
        {{10, -1, 10}, {30, 1, 12}, 2},          // crosses the right side
        {{10, -1, 10}, {20, 1, 10}, 0},          // touches x = z only with its boundary
    };
    for (const auto& c : cases) {
        BBOX box;
        box.FromMinMax(c.lo, c.hi);
        EXPECT_EQ(box.InViewPyramid(camera), c.result) << c.lo.x << "," << c.lo.z;
    }
}

TEST(Math3D, AnglesPlanesAndLines) {
    VECTOR a{-0.5f, 7.0f, 6.2831855f};
    NormalizeAngles(a);
    // Angles end up from 0 up to but not including a full turn: -0.5 gains one, 7.0 loses one, and
    // exactly one turn becomes 0.
    ExpectVector(a, 5.7831855f, 0.7168145f, 0.0f);
    float pa, pb, pc, pd;
    PlaneFrom3Points({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, pa, pb, pc, pd);
    EXPECT_EQ(pa, 0.0f);
    EXPECT_EQ(pb, 0.0f);
    EXPECT_EQ(pc, 1.0f);
    EXPECT_EQ(pd, 0.0f);
    VECTOR n{9, 9, 9};
    NormalFrom3Points({1, 1, 1}, {1, 1, 1}, {2, 2, 2}, n);  // degenerate: a zero normal stays zero
    ExpectVector(n, 0, 0, 0);
    float x = -1, y = -1;
    EXPECT_TRUE(IntersectLines2D(0, 0, 2, 2, 0, 2, 2, 0, &x, &y));
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    // Parallel lines have no crossing, so the call returns false and leaves both outputs alone.
    EXPECT_FALSE(IntersectLines2D(0, 0, 1, 1, 0, 1, 1, 2, &x, &y));
    EXPECT_EQ(x, 1.0f);  // untouched
    VECTOR c;
    CubeProject({2, -4, 1}, c);
    // The expected values are the vector divided by its largest component with its sign, -4: 2/-4,
    // -4/-4 and 1/-4.
    ExpectVector(c, -0.5f, 1.0f, -0.25f);
}

TEST(Math3D, Quaternions) {
    MATRIX m;
    m.m[0][0] = 7;  // overwritten
    m.m[3][0] = 9;  // the fourth row stays
    QuatToMatrix(0, 0, 0, 1, m);
    EXPECT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[3][0], 9.0f);
    // A quaternion holds the sine and cosine of half the angle, so 45 degrees here turns by 90.
    const float s = std::sin(0.785398163f), co = std::cos(0.785398163f);
    MATRIX r;
    QuatToMatrix(0, 0, s, co, r);  // 90 degrees about z
    EXPECT_NEAR(r.m[0][1], 1.0f, 1e-6f);
    EXPECT_NEAR(r.m[1][0], -1.0f, 1e-6f);
    ExpectVector(VECTOR{1, 0, 0} * r, 0, 1, 0);
    const QUATERNION q{0.1f, 0.2f, 0.3f, 0.9f};
    QUATERNION out;
    // q and -q are the same rotation. Blending them as they stand would give zero halfway, so the
    // expected result is q itself.
    QuatLerp(q, QuatNegate(q), out, 0.5f);
    EXPECT_FLOAT_EQ(out.x, q.x);
    EXPECT_FLOAT_EQ(out.w, q.w);
    QuatSlerp(QUATERNION(), QUATERNION(0, s, 0, co), out, 0.5f);  // half of 90 degrees about y
    EXPECT_NEAR(QuatAngle(out), 0.785398163f, 1e-5f);
    // The identity has no axis of its own; x is the answer for that case.
    ExpectVector(QuatAxis(QUATERNION()), 1, 0, 0);
}

TEST(Math3D, MatrixInverse) {
    MATRIX singular;
    // A zero on the diagonal makes the determinant 0, and the inverse then comes back as the
    // identity.
    singular.m[1][1] = 0;
    const MATRIX inv = MatrixInverse(singular);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(inv.m[i][j], i == j ? 1.0f : 0.0f);
    MATRIX t;
    t.SetTranslation({1, 2, 3});
    ExpectVector(MatrixInverse(t).Translation(), -1, -2, -3);
    // A rotation and translation undone by its inverse.
    MATRIX rt;
    // 0.14 is 0.04 + 0.09 + 0.01, the squares of x, y and z, so this w gives the quaternion length
    // 1.
    QuatToMatrix(0.2f, 0.3f, 0.1f, std::sqrt(1.0f - 0.14f), rt);
    rt.SetTranslation({4, -5, 6});
    const VECTOR p{1, 2, 3};
    ExpectVector((p * rt) * MatrixInverse(rt), 1, 2, 3, 1e-4f);
    MATRIX prod = rt;
    // The product replaces the first argument, hence the copy of rt.
    MatrixMultiply(prod, MatrixInverse(rt));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(prod.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
    EXPECT_NEAR(MatrixDeterminant(rt), 1.0f, 1e-5f);
}

TEST(Math3D, TrigTables) {
    InitTrigTables();
    EXPECT_EQ(SinTable[0], 0.0f);
    EXPECT_NEAR(SinTable[90], 1.0f, 1e-5f);
    EXPECT_NEAR(CosTable[180], -1.0f, 1e-5f);
    // The arc tables hold whole degrees. Index 0 stands for -1 and index 256 for 0.
    EXPECT_EQ(AsinTable[0], -90);
    EXPECT_EQ(AcosTable[0], 180);
    EXPECT_EQ(AsinTable[256], 0);
    for (int r : TrigTablesReady) EXPECT_EQ(r, 1);
}

}  // namespace
