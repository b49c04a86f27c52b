/*
 * Checks vector, quaternion and matrix arithmetic against values worked out by hand. Points are
 * row vectors on the left of a matrix, so the translation sits in row 3 and a product a * b
 * applies a first. Some functions also leave results in globals, the edge vector of LineSide2D and
 * CurrentMatrix, which the tests read after the call. Outputs are often filled with other values
 * beforehand to show which elements a function writes.
 */
#include "Orvane/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kPi = 3.1415927f;

void ExpectVector(const VECTOR& v, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

void ExpectQuat(const QUATERNION& q, float x, float y, float z, float w) {
    EXPECT_NEAR(q.x, x, 1e-6f);
    EXPECT_NEAR(q.y, y, 1e-6f);
    EXPECT_NEAR(q.z, z, 1e-6f);
    EXPECT_NEAR(q.w, w, 1e-6f);
}

}  // namespace

TEST(Vector, NormalizeAndDivide) {
    VECTOR zero(0, 0, 0), v(3, 0, 4);
    // A zero vector has no direction and stays zero instead of becoming NaN; (3, 0, 4) has length
    // 5 and gives (0.6, 0, 0.8).
    zero.Normalize();
    v.Normalize();
    ExpectVector(zero, 0, 0, 0);
    ExpectVector(v, 0.6f, 0, 0.8f);

    // By IEEE rules 1 / 0 and -1 / 0 are infinite, while 0 / 0 is NaN.
    const VECTOR d = VECTOR(1, -1, 0) / 0.0f;  // no test of the divisor
    EXPECT_TRUE(std::isinf(d.x) && std::isinf(d.y));
    EXPECT_TRUE(std::isnan(d.z));

    VECTOR r(2, 4, 6);
    VectorScaleRatio(r, 2.0f, 3.0f);  // scaled by 3 / 2
    ExpectVector(r, 3, 6, 9);
}

TEST(Vector, DirToAngles) {
    const struct {
        VECTOR d;
        float pitch, yaw;
    } cases[] = {
        {{0, 1, 0}, 1.5707964f, 0},         {{0, -1, 0}, 4.712389f, 0},
        {{0, 0, 0}, 4.712389f, 0},          {{1, 0, 0}, 0, 1.5707964f},
        {{0, 0, 1}, 0, 0},                  {{0, 0, -1}, 0, 3.1415927f},
        {{-1, 0, 0}, 0, 4.712389f},         {{0, -1, 1}, kPi / 4, 0},
        {{0, 1, 1}, kTwoPi - kPi / 4, 0},  // slightly above the horizontal: just below 2 pi
    };
    for (const auto& c : cases) {
        // The nines show that all three components are written, z as 0.
        VECTOR out(9, 9, 9);
        DirToAngles(c.d, out);
        SCOPED_TRACE(testing::Message() << c.d.x << "," << c.d.y << "," << c.d.z);
        EXPECT_FLOAT_EQ(out.x, c.pitch);
        // Yaw turns from +z towards +x: (1, 0, 0) is a quarter turn and (-1, 0, 0) three quarters,
        // not minus one quarter.
        EXPECT_FLOAT_EQ(out.y, c.yaw);
        EXPECT_EQ(out.z, 0.0f);
    }
}

TEST(Vector, WrapAngle2Pi) {
    const struct {
        float in, out;
    } cases[] = {
        {-0.5f, 5.7831855f}, {6.2831855f, 0.0f}, {20.0f, 1.150444f}, {0.0f, 0.0f}, {-12.566371f, 0.0f},
    };
    for (const auto& c : cases) {
        float a = c.in;
        WrapAngle2Pi(a);
        // -0.5 gains one turn and 20 loses three, 20 - 18.849556 = 1.150444. Whole turns end at 0,
        // not at 2 pi.
        EXPECT_NEAR(a, c.out, 2e-6f) << c.in;
    }
    // Huge and non-finite angles end, the first inside the range.
    float huge = 3.0e30f, inf = std::numeric_limits<float>::infinity();
    // At 3e30 neighbouring floats are much further apart than 2 pi, so taking off one turn at a
    // time would never change the value and never end.
    WrapAngle2Pi(huge);
    WrapAngle2Pi(inf);
    EXPECT_TRUE(huge >= 0.0f && huge < kTwoPi);
    EXPECT_TRUE(std::isinf(inf));
}

TEST(Vector, LineSide2D) {
    // The line runs from (0, 0) to (1, 0). Points on either side get opposite signs, and (5, 0)
    // gives 0 although it lies beyond the second point, because the line has no ends.
    EXPECT_EQ(LineSide2D(0, 0, 1, 0, 0, 1), -1.0f);
    EXPECT_EQ(LineSide2D(0, 0, 1, 0, 0, -1), 1.0f);
    EXPECT_EQ(LineSide2D(0, 0, 1, 0, 5, 0), 0.0f);
    // The call leaves the line's direction, second point minus first, in these globals.
    EXPECT_EQ(LineSideEx, 1.0f);
    EXPECT_EQ(LineSideEy, 0.0f);
}

TEST(Quaternion, ProductTable) {
    // The unit quaternions make the order of the factors visible: i * j is k, but j * i is -k.
    const QUATERNION i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0), id, q(0.1f, 0.2f, 0.3f, 0.9f);
    const struct {
        QUATERNION a, b, expected;
    } cases[] = {
        {id, q, q}, {q, id, q}, {i, j, k}, {j, i, {0, 0, -1, 0}}, {j, k, i}, {k, i, j}, {i, i, {0, 0, 0, -1}},
    };
    for (const auto& c : cases) {
        const QUATERNION r = QuatMultiply(c.a, c.b);
        ExpectQuat(r, c.expected.x, c.expected.y, c.expected.z, c.expected.w);
        // The product in place must not use components of the left side that it has already
        // overwritten; this compares it with the same expected result.
        QUATERNION inPlace = c.a;
        inPlace *= c.b;
        ExpectQuat(inPlace, c.expected.x, c.expected.y, c.expected.z, c.expected.w);
    }
    QUATERNION r(5, 5, 5, 5);
    ExpectQuat(QuatIdentity(r), 0, 0, 0, 1);
}

// The matrix of a quaternion turns points the way the rotation says, and only its
// 3x3 part is written.
TEST(Matrix, FromQuaternion) {
    const struct {
        int axis;
        float angle;
        VECTOR point, expected;
    } cases[] = {
        {2, kPi / 2, {1, 0, 0}, {0, 1, 0}},
        {1, kPi / 2, {0, 0, 1}, {1, 0, 0}},
        {0, kPi / 2, {0, 1, 0}, {0, 0, 1}},
        {1, kPi, {1, 2, 3}, {-1, 2, -3}},
    };
    for (const auto& c : cases) {
        MATRIX m;
        m.m[3][0] = 7, m.m[3][1] = 8, m.m[3][2] = 9, m.m[0][3] = 4;
        m = QuatAxisAngle(c.axis, c.angle);
        // The rotation comes first, then the untouched row 3 adds (7, 8, 9): the first case turns
        // (1, 0, 0) into (0, 1, 0) and ends at (7, 9, 9). Near 10 neighbouring floats are about
        // 1e-6 apart, hence the wider tolerance.
        ExpectVector(c.point * m, c.expected.x + 7, c.expected.y + 8, c.expected.z + 9, 1e-5f);
        EXPECT_EQ(m.m[0][3], 4.0f);
    }
}

TEST(Matrix, AffineProductIgnoresColumnThree) {
    MATRIX a, b;
    a = QuatAxisAngle(2, kPi / 2);
    a.SetTranslation({1, 0, 0});
    b.SetTranslation({0, 0, 5});
    // A full 4 x 4 product would add a.m[0][3] * b.m[3][2] = 9 * 5 = 45 to r.m[0][2], so these
    // values would show up in the point below.
    a.m[0][3] = a.m[1][3] = a.m[3][3] = 9;  // never read
    b.m[2][3] = b.m[3][3] = 9;
    const MATRIX r = a * b;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.m[i][3], 0.0f);
    EXPECT_EQ(r.m[3][3], 1.0f);
    // A point goes through a, then through b.
    ExpectVector(VECTOR(1, 0, 0) * r, 1, 1, 5, 1e-6f);

    MATRIX s;
    s.SetTranslation({1, 2, 3});
    // Scaling the columns acts after the move: (1 + 1) * 2 = 4, (1 + 2) * 3 = 9, (1 + 3) * 4 = 16.
    MatrixScaleColumns(s, 2, 3, 4);
    ExpectVector(VECTOR(1, 1, 1) * s, 4, 9, 16);

    VECTOR back;
    VectorRotateTransposed(VECTOR(0, 1, 0), a, back);  // undoes the rotation, ignores the move
    ExpectVector(back, 1, 0, 0, 1e-6f);
}

TEST(Matrix, FromRowsAndCurrentMatrix) {
    MATRIX m;
    // Set beforehand to show that MatrixFromRows, given only twelve numbers, fills the fourth
    // column itself with 0, 0, 0, 1.
    m.m[0][3] = 5;
    MatrixFromRows(m, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    const float expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i / 4][i % 4], expected[i]) << i;

    CurrentMatrix.m[1][3] = 42;
    SetCurrentMatrix(m);
    EXPECT_EQ(CurrentMatrix.m[2][1], 8.0f);
    EXPECT_EQ(CurrentMatrix.m[1][3], 42.0f);  // the fourth column keeps its values
}
