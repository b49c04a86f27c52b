#pragma once
// STAND-IN until the engine's math module and 3D device header are on main: the
// few declarations the scene code needs, under the names those modules give them.
// Replace every include of this file by the real headers once they land.

#include <cstdint>

#include "Orvane/Vector.h"

#ifndef SCENE_STANDIN_D3D
#define SCENE_STANDIN_D3D
struct D3DTLVERTEX {
    float sx, sy, sz, rhw;
    std::uint32_t color, specular;
    float tu, tv;
};
#endif

// Eight corners: the face z = min counter-clockwise from the minimum, then z = max.
struct BBOX {
    VECTOR corner[8];
    void FromMinMax(const VECTOR& min, const VECTOR& max);
    // target corner i = corner i * matrix.
    void Transform(const MATRIX& matrix, BBOX& target) const;
};

// Each angle into [0, 2 pi).
void NormalizeAngles(VECTOR& angles);
// The unit normal of p1, p2, p3 (zero stays zero) and d so that a x + b y + c z + d = 0.
void PlaneFrom3Points(const VECTOR& p1, const VECTOR& p2, const VECTOR& p3, float& a, float& b, float& c, float& d);
// The upper-left 3x3 of the rotation of (x, y, z, w); the rest of the matrix is kept.
void QuatToMatrix(float x, float y, float z, float w, MATRIX& matrix);
// (1 - t) a + t b, b negated first when a . b < 0; not normalised.
void QuatLerp(const QUATERNION& a, const QUATERNION& b, QUATERNION& out, float t);
