// Bounding boxes, planes, lines, quaternion blends and matrix inverse.

#include "Orvane/math3d.h"

#include <cmath>

#include "Orvane/Camera.h"
#include "Orvane/Video.h"

// Works on boxes, planes, 2D lines, quaternions and 4x4 matrices that are passed in by reference,
// with points treated as row vectors multiplied from the left. The inverse rests on a chain: Det3
// gives the 3x3 minors, the minors give the determinant and the adjugate, and those two give the
// inverse. StepVector leaves its result in StepScratch, and InViewPyramid leaves its limits in two
// file-local arrays, so the next call of either overwrites them and concurrent calls would disturb
// each other. The trig tables hold their values only after InitTrigTables has run.
MATRIX IdentityMatrix;
VECTOR ZeroVector{0, 0, 0};
VECTOR StepScratch{0, 0, 0};
float SinTable[360], CosTable[360];
// Entry k answers for the input k / 256 - 1, so entry 256 stands for 0 and the last entry for
// 0.99609375; the input 1 has no entry.
int AsinTable[512], AcosTable[512];
int TrigTablesReady[4];

namespace {

// Limits of the last view-pyramid test, one pair per corner.
float LimitX[8], LimitY[8];

float Det3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// The 3x3 minor of m without row r and column c.
float Minor(const MATRIX& m, int r, int c) {
    float v[9];
    // k counts the kept elements row by row, which is the order Det3 takes its nine arguments in.
    int k = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (i != r && j != c) v[k++] = m.m[i][j];
    return Det3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

}  // namespace

// ---- Boxes -------------------------------------------------------------------------------

void BBOX::Reset() {
    for (VECTOR& c : corner) c = {0, 0, 0};
}

void BBOX::FromMinMax(const VECTOR& m, const VECTOR& M) {
    corner[0] = {m.x, m.y, m.z};
    corner[1] = {M.x, m.y, m.z};
    corner[2] = {M.x, M.y, m.z};
    corner[3] = {m.x, M.y, m.z};
    corner[4] = {m.x, m.y, M.z};
    corner[5] = {M.x, m.y, M.z};
    corner[6] = {M.x, M.y, M.z};
    corner[7] = {m.x, M.y, M.z};
}

void BBOX::Transform(const MATRIX& matrix, BBOX& target) const {
    // Corner i is read before target corner i is written and no other corner is involved, so
    // target may be this box, as TransformInPlace needs.
    for (int i = 0; i < 8; ++i) target.corner[i] = corner[i] * matrix;
}

void BBOX::TransformInPlace(const MATRIX& matrix) { Transform(matrix, *this); }

// Rejects only when all eight corners are beyond the same plane. A box past a corner of the
// pyramid, outside two planes but wholly outside neither, still gives 2. With slopeX 1, corners at
// z = 10 and x = 12 to 14 all pass x >= 10 and give 0.
int BBOX::InViewPyramid(const CAMERA& camera) const {
    bool allNear = true, allFar = true;
    for (const VECTOR& c : corner) {
        allNear = allNear && c.z < ViewNear;
        allFar = allFar && c.z > ViewFar;
    }
    // Leaving here skips the loop below, so LimitX and LimitY keep the values of an earlier call.
    if (allNear || allFar) return 0;
    bool left = true, right = true, below = true, above = true;
    for (int i = 0; i < 8; ++i) {
        LimitX[i] = camera.pyramid.slopeX * corner[i].z;
        LimitY[i] = camera.pyramid.slopeY * corner[i].z;
        left = left && corner[i].x <= -LimitX[i];
        right = right && corner[i].x >= LimitX[i];
        below = below && corner[i].y <= -LimitY[i];
        above = above && corner[i].y >= LimitY[i];
    }
    return left || right || below || above ? 0 : 2;
}

// Tests corners only: a box large enough to enclose the view has none inside and gives 0, so 0
// does not prove that the box is out of sight.
int BBOX::AnyCornerInView(const CAMERA& camera) const {
    for (const VECTOR& c : corner) {
        const float lx = camera.pyramid.slopeX * c.z, ly = camera.pyramid.slopeY * c.z;
        if (c.z >= ViewNear && c.z <= ViewFar && c.x >= -lx && c.x <= lx && c.y >= -ly && c.y <= ly) return 1;
    }
    return 0;
}

// ---- Angles, planes, lines ---------------------------------------------------------------

void NormalizeAngles(VECTOR& a) {
    float* v[3] = {&a.x, &a.y, &a.z};
    // Negative angles go first, because a tiny negative value plus kTwoPi can round to kTwoPi
    // itself, which the second loop then brings down to 0. For example -7 becomes -0.717 and then
    // 5.566.
    for (float* f : v)
        while (*f < 0.0f) *f += kTwoPi;
    for (float* f : v)
        while (*f >= kTwoPi) *f -= kTwoPi;
}

void NormalFrom3Points(const VECTOR& p1, const VECTOR& p2, const VECTOR& p3, VECTOR& out) {
    const VECTOR e1 = p2 - p1, e2 = p3 - p1;
    // Cross product e1 x e2, so the order of the points sets the direction: (0,0,0), (1,0,0),
    // (0,1,0) give (0,0,1), and swapping the last two gives (0,0,-1).
    out = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    out.Normalize();
}

void PlaneFrom3Points(const VECTOR& p1, const VECTOR& p2, const VECTOR& p3, float& a, float& b, float& c, float& d) {
    VECTOR n;
    NormalFrom3Points(p1, p2, p3, n);
    a = n.x, b = n.y, c = n.z;
    // Chosen so that a*x + b*y + c*z + d is 0 at p1. Three points on z = 5 with normal (0,0,1)
    // give d = -5.
    d = -(n.x * p1.x + n.y * p1.y + n.z * p1.z);
}

bool IntersectLines2D(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                      float* y) {
    const float den = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
    // Also taken when either line's two points coincide; x and y are then left unwritten.
    if (den == 0.0f) return false;
    // Position along the first line, 0 at its first point and 1 at its second, not clamped. For
    // (0,0)-(2,0) and (1,-1)-(1,1), den is 4 and ua is 0.5, which gives (1, 0).
    const float ua = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / den;
    *x = x1 + ua * (x2 - x1);
    *y = y1 + ua * (y2 - y1);
    return true;
}

void Centroid3(const VECTOR& p1, const VECTOR& p2, const VECTOR& p3, VECTOR& out) {
    out = VectorScale(p1 + p2 + p3, 0.33333334f);
}

// The step that leads from a to b in n additions: 0 to 10 with n = 5 gives 2. n must not be 0.
void StepVector(const VECTOR& a, const VECTOR& b, float n) { StepScratch = VectorScale(b - a, 1.0f / n); }

void CubeProject(const VECTOR& v, VECTOR& out) {
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    float big;
    // Picks a component of greatest magnitude; on ties x goes before y and z, and z goes before y.
    if (ay > ax && ay > az) big = v.y;
    else if (ax >= az) big = v.x;
    else big = v.z;
    const float s = big > 0.0f ? std::fabs(big) : -std::fabs(big);
    out = {v.x / s, v.y / s, v.z / s};
}

// ---- Quaternions -------------------------------------------------------------------------

void QuatToMatrix(float x, float y, float z, float w, MATRIX& m) {
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    m.m[0][0] = xx - yy - zz + ww;
    m.m[1][1] = -xx + yy - zz + ww;
    m.m[2][2] = -xx - yy + zz + ww;
    m.m[0][1] = 2 * (z * w + x * y);
    m.m[0][2] = 2 * (x * z - y * w);
    m.m[1][0] = 2 * (x * y - z * w);
    m.m[1][2] = 2 * (x * w + y * z);
    m.m[2][0] = 2 * (y * w + x * z);
    m.m[2][1] = 2 * (y * z - x * w);
}

namespace {

float Dot4(const QUATERNION& a, const QUATERNION& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

QUATERNION Blend(const QUATERNION& a, const QUATERNION& b, float k0, float k1) {
    return {k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w};
}

}  // namespace

void QuatLerp(const QUATERNION& a, const QUATERNION& b, QUATERNION& out, float t) {
    // q and -q are the same rotation, so b is negated when the dot product is negative to blend
    // along the shorter arc. The result is not renormalised: halfway between two unit quaternions
    // with dot product 0 its length is 0.707.
    const QUATERNION c = Dot4(a, b) < 0.0f ? QuatNegate(b) : b;
    out = Blend(a, c, 1.0f - t, t);
}

void QuatSlerp(const QUATERNION& a, const QUATERNION& b, QUATERNION& out, float t) {
    const float d = Dot4(a, b);
    const QUATERNION c = d < 0.0f ? QuatNegate(b) : b;
    const float ad = std::fabs(d);
    float k0 = 1.0f - t, k1 = t;
    // Nearly equal rotations keep the linear weights, since s would be close to 0 as a divisor. A
    // dot product rounded above 1 also stays out of acos this way.
    if (1.0f - ad >= 0.000001f) {
        const float omega = std::acos(ad), s = std::sin(omega);
        k0 = std::sin((1.0f - t) * omega) / s;
        k1 = std::sin(t * omega) / s;
    }
    out = Blend(a, c, k0, k1);
}

QUATERNION QuatNegate(const QUATERNION& q) { return {-q.x, -q.y, -q.z, -q.w}; }

VECTOR QuatAxis(const QUATERNION& q) {
    const float s = std::sin(std::acos(q.w));
    if (s == 0.0f) return {1, 0, 0};
    return {q.x / s, q.y / s, q.z / s};
}

float QuatAngle(const QUATERNION& q) { return 2.0f * std::acos(q.w); }

// ---- Matrices ----------------------------------------------------------------------------

void MatrixToEuler(const MATRIX& m, VECTOR& out) {
    const float s = std::sqrt(m.m[0][0] * m.m[0][0] + m.m[1][0] * m.m[1][0]);
    // For a rotation matrix s is the cosine of the y angle's size. Near 0 the x and z turns share
    // one axis, so the other branch sets z to 0 and puts the whole turn in x.
    if (s > 1.9073486e-06f) {
        out = {-std::atan2(m.m[2][1], m.m[2][2]), std::atan2(m.m[2][0], s), std::atan2(m.m[1][0], m.m[0][0])};
    } else {
        out = {std::atan2(-m.m[1][2], m.m[1][1]), std::atan2(m.m[2][0], s), 0.0f};
    }
}

void MatrixToQuatMagnitudes(const MATRIX& m, QUATERNION& out) {
    const float a = m.m[0][0], b = m.m[1][1], c = m.m[2][2];
    // For a unit quaternion each sum is four times a squared component, hence the half root.
    // Rounding can push a sum just below 0, so it is clamped; the signs are lost.
    auto half = [](float v) { return 0.5f * std::sqrt(v > 0.0f ? v : 0.0f); };
    out = {half(a - b - c + 1), half(-a + b - c + 1), half(-a - b + c + 1), half(a + b + c + 1)};
}

void MatrixMultiplyTo(const MATRIX& a, const MATRIX& b, MATRIX& out) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            out.m[i][j] = sum;
        }
}

void MatrixMultiply(MATRIX& a, const MATRIX& b) {
    MATRIX r;
    // The product goes through r because a is still being read while the result is written.
    MatrixMultiplyTo(a, b, r);
    a = r;
}

float MatrixDeterminant(const MATRIX& m) {
    float det = 0.0f;
    for (int c = 0; c < 4; ++c) det += ((c & 1) ? -1.0f : 1.0f) * m.m[0][c] * Minor(m, 0, c);
    return det;
}

MATRIX MatrixAdjoint(const MATRIX& m) {
    MATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[j][i] = (((i + j) & 1) ? -1.0f : 1.0f) * Minor(m, i, j);
    return r;
}

MATRIX MatrixInverse(const MATRIX& m) {
    const float det = MatrixDeterminant(m);
    if (det == 0.0f) return MATRIX();
    MATRIX r = MatrixAdjoint(m);
    const float k = 1.0f / det;
    for (auto& row : r.m)
        for (int j = 0; j < 3; ++j) row[j] *= k;
    return r;
}

MATRIX MatrixTransposed(const MATRIX& m) {
    MATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
    return r;
}

void InitTrigTables() {
    float a = 0.0f;
    for (int k = 0; k < 360; ++k, a += 0.017453292f) SinTable[k] = std::sin(a);
    a = 0.0f;
    for (int k = 0; k < 360; ++k, a += 0.017453292f) CosTable[k] = std::cos(a);
    float x = -1.0f;
    // The step is 1/256, which a float adds up exactly here; the cast drops the fraction of the
    // degree toward zero.
    for (int k = 0; k < 512; ++k, x += 0.00390625f)
        AsinTable[k] = static_cast<int>(std::asin(x) * 180.0 / 3.1415927410125732);
    x = -1.0f;
    for (int k = 0; k < 512; ++k, x += 0.00390625f)
        AcosTable[k] = static_cast<int>(std::acos(x) * 180.0 / 3.1415927410125732);
    for (int& r : TrigTablesReady) r = 1;
}
