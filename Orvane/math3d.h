#pragma once
// The engine's out-of-line math: bounding boxes and their view-pyramid test,
// planes, 2D lines, quaternion blends and the larger matrix routines.

#include "Orvane/Vector.h"

class CAMERA;

// Eight corners from a minimum m and a maximum M: the face z = m.z counter-clockwise
// from the minimum corner, then the face z = M.z in the same order.
struct BBOX {
    VECTOR corner[8];

    void Reset();
    void FromMinMax(const VECTOR& minimum, const VECTOR& maximum);
    // target corner i = corner i * matrix (the fourth column is not used).
    void Transform(const MATRIX& matrix, BBOX& target) const;
    void TransformInPlace(const MATRIX& matrix);
    // 0 when the camera-space box lies wholly outside one plane of the view pyramid, else 2.
    int InViewPyramid(const CAMERA& camera) const;
    // 1 when a corner lies inside the view pyramid (bounds inclusive), else 0.
    int AnyCornerInView(const CAMERA& camera) const;
};

extern MATRIX IdentityMatrix;
extern VECTOR ZeroVector;
extern VECTOR StepScratch;  // written by StepVector

void NormalizeAngles(VECTOR& angles);
void NormalFrom3Points(const VECTOR& p1, const VECTOR& p2, const VECTOR& p3, VECTOR& out);
void PlaneFrom3Points(const VECTOR& p1, const VECTOR& p2, const VECTOR& p3, float& a, float& b, float& c, float& d);
// Crossing of the infinite lines through (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4); false when parallel.
bool IntersectLines2D(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                      float* y);
void Centroid3(const VECTOR& p1, const VECTOR& p2, const VECTOR& p3, VECTOR& out);
void StepVector(const VECTOR& a, const VECTOR& b, float n);
void CubeProject(const VECTOR& v, VECTOR& out);

// Writes the upper-left 3x3 of the matrix (not normalised: length L scales by L^2).
void QuatToMatrix(float x, float y, float z, float w, MATRIX& matrix);
void QuatLerp(const QUATERNION& a, const QUATERNION& b, QUATERNION& out, float t);
void QuatSlerp(const QUATERNION& a, const QUATERNION& b, QUATERNION& out, float t);
QUATERNION QuatNegate(const QUATERNION& q);
VECTOR QuatAxis(const QUATERNION& q);
float QuatAngle(const QUATERNION& q);

void MatrixToEuler(const MATRIX& m, VECTOR& out);
void MatrixToQuatMagnitudes(const MATRIX& m, QUATERNION& out);
void MatrixMultiply(MATRIX& a, const MATRIX& b);                      // a = a x b (full 4x4)
void MatrixMultiplyTo(const MATRIX& a, const MATRIX& b, MATRIX& out);  // out must be neither a nor b
float MatrixDeterminant(const MATRIX& m);
MATRIX MatrixAdjoint(const MATRIX& m);
// The adjugate with columns 0-2 divided by the determinant; the identity for a singular matrix.
MATRIX MatrixInverse(const MATRIX& m);
MATRIX MatrixTransposed(const MATRIX& m);

// Whole-degree trig tables (built, read by nothing in the engine).
extern float SinTable[360], CosTable[360];
extern int AsinTable[512], AcosTable[512];
extern int TrigTablesReady[4];
void InitTrigTables();
