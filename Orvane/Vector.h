#pragma once
// The engine's small math types and the operations every module compiles in place.
// Points are row vectors multiplied on the left of row-major 4x4 matrices whose
// fourth row holds the translation; quaternions are x, y, z, w (Hamilton product);
// angles are radians.

#include <cmath>

// 2 pi, pi / 2 and 3 pi / 2 rounded to 32-bit floats.
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalfPi = 4.712389f;

struct MATRIX;

struct VECTOR {
    float x, y, z;

    // Leaves the components as they are (arrays of vectors are built this way).
    VECTOR() = default;
    VECTOR(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    VECTOR operator-(const VECTOR& b) const { return {x - b.x, y - b.y, z - b.z}; }
    // Multiplies by 1 / s computed once; s = 0 gives infinities, unreported.
    VECTOR operator/(float s) const {
        const float r = 1.0f / s;
        return {r * x, r * y, r * z};
    }
    VECTOR& operator/=(float s) {
        const float r = 1.0f / s;
        x *= r, y *= r, z *= r;
        return *this;
    }
    VECTOR& operator+=(const VECTOR& b) {
        x += b.x, y += b.y, z += b.z;
        return *this;
    }
    VECTOR& operator*=(float s) {
        x *= s, y *= s, z *= s;
        return *this;
    }
    // Point times matrix: the vector is a row with a fourth component 1.
    VECTOR operator*(const MATRIX& m) const;
    VECTOR& operator*=(const MATRIX& m);

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // A vector of length exactly 0 is left unchanged.
    void Normalize() {
        const float length = Length();
        if (length == 0.0f) return;
        const float k = 1.0f / length;
        x *= k, y *= k, z *= k;
    }
};

inline VECTOR VectorAdd(const VECTOR& a, const VECTOR& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline VECTOR operator+(const VECTOR& a, const VECTOR& b) { return VectorAdd(a, b); }
inline VECTOR& VectorSubAssign(VECTOR& v, const VECTOR& b) {
    v.x -= b.x, v.y -= b.y, v.z -= b.z;
    return v;
}
inline VECTOR VectorScale(const VECTOR& v, float s) { return {s * v.x, s * v.y, s * v.z}; }
// Scales the vector by b / a (the factor is computed once).
inline void VectorScaleRatio(VECTOR& v, float a, float b) {
    const float k = (1.0f / a) * b;
    v.x *= k, v.y *= k, v.z *= k;
}

struct QUATERNION {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    QUATERNION() = default;
    QUATERNION(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // this = this * q (Hamilton product, this on the left).
    QUATERNION& operator*=(const QUATERNION& q);
};

// Sets q to the identity (0, 0, 0, 1) and returns it.
inline QUATERNION& QuatIdentity(QUATERNION& q) {
    q = QUATERNION();
    return q;
}
// The Hamilton product a * b.
inline QUATERNION QuatMultiply(const QUATERNION& a, const QUATERNION& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}
inline QUATERNION operator*(const QUATERNION& a, const QUATERNION& b) { return QuatMultiply(a, b); }
inline QUATERNION& QUATERNION::operator*=(const QUATERNION& q) { return *this = QuatMultiply(*this, q); }
// Copies four floats; returns the target.
inline QUATERNION& Vec4Copy(QUATERNION& target, const QUATERNION& source) { return target = source; }
// The rotation by angle about one axis (0 x, 1 y, 2 z).
QUATERNION QuatAxisAngle(int axis, float angle);

struct MATRIX {
    float m[4][4];

    // The identity.
    MATRIX() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}

    // Writes the rotation of a unit quaternion into the 3x3 part; the fourth row
    // and column keep what they held.
    MATRIX& operator=(const QUATERNION& q);
    MATRIX& operator=(const MATRIX&) = default;
    MATRIX(const MATRIX&) = default;

    // The affine product this * b: column 3 of a and b is never read; the result
    // has 0, 0, 0, 1 there.
    MATRIX operator*(const MATRIX& b) const;

    VECTOR Translation() const { return {m[3][0], m[3][1], m[3][2]}; }
    void SetTranslation(const VECTOR& t) { m[3][0] = t.x, m[3][1] = t.y, m[3][2] = t.z; }
};

inline MATRIX& MatrixIdentity(MATRIX& matrix) {
    matrix = MATRIX();
    return matrix;
}
// Writes an affine matrix from four rows of x, y, z (translation in the last).
MATRIX& MatrixFromRows(MATRIX& matrix, float r0x, float r0y, float r0z, float r1x, float r1y, float r1z,
                       float r2x, float r2y, float r2z, float r3x, float r3y, float r3z);
// Multiplies columns 0, 1 and 2 of all four rows by sx, sy and sz.
void MatrixScaleColumns(MATRIX& matrix, float sx, float sy, float sz);
// out = v turned by the transposed 3x3 part (the inverse of a pure rotation).
void VectorRotateTransposed(const VECTOR& v, const MATRIX& matrix, VECTOR& out);

inline VECTOR VECTOR::operator*(const MATRIX& a) const {
    return {x * a.m[0][0] + y * a.m[1][0] + z * a.m[2][0] + a.m[3][0],
            x * a.m[0][1] + y * a.m[1][1] + z * a.m[2][1] + a.m[3][1],
            x * a.m[0][2] + y * a.m[1][2] + z * a.m[2][2] + a.m[3][2]};
}
inline VECTOR& VECTOR::operator*=(const MATRIX& a) { return *this = *this * a; }

// The engine's scratch matrix that SetCurrentMatrix fills.
extern MATRIX CurrentMatrix;
// Copies columns 0-2 of every row into CurrentMatrix; its column 3 keeps its values.
void SetCurrentMatrix(const MATRIX& source);

// Pitch (x), yaw (y, 0 along +Z) and roll (z, always 0) of a direction, each in [0, 2 pi).
void DirToAngles(const VECTOR& d, VECTOR& out);
// Brings an angle into [0, 2 pi) by whole turns.
void WrapAngle2Pi(float& angle);

// Edge of the last LineSide2D call (x2 - x1, y2 - y1).
extern float LineSideEx, LineSideEy;
// (P - P1) x (P2 - P1): 0 on the line, its sign tells the side of the directed line.
float LineSide2D(float x1, float y1, float x2, float y2, float px, float py);
