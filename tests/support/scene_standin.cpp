// STAND-IN definitions; see scene_standin.h.

#include "scene_standin.h"

void BBOX::FromMinMax(const VECTOR& m, const VECTOR& M) {
    corner[0] = {m.x, m.y, m.z}, corner[1] = {M.x, m.y, m.z}, corner[2] = {M.x, M.y, m.z}, corner[3] = {m.x, M.y, m.z};
    corner[4] = {m.x, m.y, M.z}, corner[5] = {M.x, m.y, M.z}, corner[6] = {M.x, M.y, M.z}, corner[7] = {m.x, M.y, M.z};
}

void BBOX::Transform(const MATRIX& matrix, BBOX& target) const {
    for (int i = 0; i < 8; ++i) target.corner[i] = corner[i] * matrix;
}

void NormalizeAngles(VECTOR& a) {
    WrapAngle2Pi(a.x);
    WrapAngle2Pi(a.y);
    WrapAngle2Pi(a.z);
}

void PlaneFrom3Points(const VECTOR& p1, const VECTOR& p2, const VECTOR& p3, float& a, float& b, float& c, float& d) {
    const VECTOR e1 = p2 - p1, e2 = p3 - p1;
    VECTOR n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    n.Normalize();
    a = n.x, b = n.y, c = n.z;
    d = -(a * p1.x + b * p1.y + c * p1.z);
}

void QuatToMatrix(float x, float y, float z, float w, MATRIX& matrix) { matrix = QUATERNION(x, y, z, w); }

void QuatLerp(const QUATERNION& a, const QUATERNION& b, QUATERNION& out, float t) {
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
    out = {(1 - t) * a.x + t * sign * b.x, (1 - t) * a.y + t * sign * b.y, (1 - t) * a.z + t * sign * b.z,
           (1 - t) * a.w + t * sign * b.w};
}

#include "Orvane/Containers.h"

// Materials are not made by the scene tests yet; the real release runs the
// material's destructor.
void SmartPtrRelease<MATERIAL>::Destroy(MATERIAL* material) { MemFree(material); }
