/*
 * Builds rotations from quaternions, combines and scales affine matrices, and turns directions
 * into angles. A typical path runs from QuatAxisAngle through the quaternion assignment into a
 * MATRIX, which is then multiplied with others. CurrentMatrix and the LineSideEx/LineSideEy pair
 * are shared globals that each matching call overwrites, so their values must be used before the
 * next call.
 */
#include "Orvane/Vector.h"

MATRIX CurrentMatrix;
float LineSideEx = 0.0f, LineSideEy = 0.0f;

QUATERNION QuatAxisAngle(int axis, float angle) {
    // Half the angle goes into the quaternion: a quarter turn gives w and the axis component about
    // 0.7071 each.
    QUATERNION q(0.0f, 0.0f, 0.0f, std::cos(angle / 2.0f));
    const float s = std::sin(angle / 2.0f);
    if (axis == 0) q.x = s;
    else if (axis == 1) q.y = s;
    else q.z = s;
    return q;
}

MATRIX& MATRIX::operator=(const QUATERNION& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, ww = q.w * q.w;
    // Using ww instead of 1 means a quaternion that is not of unit length also scales the matrix,
    // by its squared length.
    m[0][0] = xx - yy - zz + ww;
    m[1][1] = -xx + yy - zz + ww;
    m[2][2] = -xx - yy + zz + ww;
    m[0][1] = 2.0f * (q.x * q.y + q.z * q.w);
    m[0][2] = 2.0f * (q.x * q.z - q.y * q.w);
    m[1][0] = 2.0f * (q.x * q.y - q.z * q.w);
    m[1][2] = 2.0f * (q.y * q.z + q.x * q.w);
    m[2][0] = 2.0f * (q.x * q.z + q.y * q.w);
    m[2][1] = 2.0f * (q.y * q.z - q.x * q.w);
    return *this;
}

// The product is built in a separate matrix, so assigning it back to either operand is fine. With
// row vectors, this is applied first and b second; that is why the translation row is turned by b
// before b's own is added.
MATRIX MATRIX::operator*(const MATRIX& b) const {
    MATRIX r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
        r.m[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = m[3][0] * b.m[0][j] + m[3][1] * b.m[1][j] + m[3][2] * b.m[2][j] + b.m[3][j];
    r.m[3][3] = 1.0f;
    return r;
}

MATRIX& MatrixFromRows(MATRIX& matrix, float r0x, float r0y, float r0z, float r1x, float r1y, float r1z,
                       float r2x, float r2y, float r2z, float r3x, float r3y, float r3z) {
    const float rows[4][3] = {{r0x, r0y, r0z}, {r1x, r1y, r1z}, {r2x, r2y, r2z}, {r3x, r3y, r3z}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) matrix.m[i][j] = rows[i][j];
        matrix.m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
    return matrix;
}

void MatrixScaleColumns(MATRIX& matrix, float sx, float sy, float sz) {
    for (auto& row : matrix.m) row[0] *= sx, row[1] *= sy, row[2] *= sz;
}

void VectorRotateTransposed(const VECTOR& v, const MATRIX& a, VECTOR& out) {
    const VECTOR in = v;  // out may be v
    out.x = in.x * a.m[0][0] + in.y * a.m[0][1] + in.z * a.m[0][2];
    out.y = in.x * a.m[1][0] + in.y * a.m[1][1] + in.z * a.m[1][2];
    out.z = in.x * a.m[2][0] + in.y * a.m[2][1] + in.z * a.m[2][2];
}

void SetCurrentMatrix(const MATRIX& source) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) CurrentMatrix.m[i][j] = source.m[i][j];
}

void DirToAngles(const VECTOR& d, VECTOR& out) {
    out.z = 0.0f;
    if (d.z == 0.0f && d.x == 0.0f) {
        out.y = 0.0f;
        out.x = d.y > 0.0f ? kHalfPi : kThreeHalfPi;
        return;
    }
    // Yaw grows from +Z towards +X: a direction along +X gives pi / 2, and one along -X gives -pi
    // / 2, moved up to 3 pi / 2.
    out.y = std::atan2(d.x, d.z);
    if (out.y < 0.0f) out.y += kTwoPi;
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    out.x = -std::atan2(d.y, h);
    if (out.x < 0.0f) out.x += kTwoPi;
}

void WrapAngle2Pi(float& angle) {
    // Far-off values would take millions of turns; a non-finite angle cannot be wrapped.
    if (!std::isfinite(angle)) return;
    // fmod keeps the sign, so the loops below still finish the job; under this limit they take at
    // most about 1,600 turns.
    if (std::fabs(angle) > 1.0e4f) angle = std::fmod(angle, kTwoPi);
    while (angle < 0.0f) angle += kTwoPi;
    while (angle >= kTwoPi) angle -= kTwoPi;
}

float LineSide2D(float x1, float y1, float x2, float y2, float px, float py) {
    LineSideEx = x2 - x1;
    LineSideEy = y2 - y1;
    return (y1 - py) * LineSideEx - (x1 - px) * LineSideEy;
}
