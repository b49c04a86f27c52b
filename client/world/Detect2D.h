#pragma once
// Screen-space picking: what lies under a screen point. A model's box (or a
// mesh's vertices) is projected through the room camera, wrapped in a convex
// hull and the point tested against it; only what stands in front of the
// scenery at that pixel (the current camera's depth image) counts.

#include <cstdint>

#include "Orvane/Vector.h"

struct ENTITY;
struct OBJECT;
struct MeshVertex;
struct ZoneDoor;
class COMPLEX;

struct Point2D {
    float x, y;
};

// Point buffers: at most 32 points and the closing copy the hull needs.
constexpr int kPick2DPoints = 33;
constexpr int kPick2DMaxVertices = 32;

// Pick modes: the first hit in list order, the nearest, the farthest.
enum PickMode : int { PICK_FIRST = 0, PICK_NEAREST = 1, PICK_FARTHEST = 2 };

// -- The program: overwritten by each IsInFrontOfDepth, nothing to free --
// The view depth of the last model IsInFrontOfDepth tested.
extern float LastViewDepth;

// The entity under a screen point (never skip); null when none.
ENTITY* PickEntityAtScreen(const float* point, int mode, const ENTITY* skip);
// The same among the entities of one kind.
ENTITY* PickEntityOfKindAtScreen(const float* point, int kind, int mode, const ENTITY* skip);
// The current zone's door under a screen point; null when none.
ZoneDoor* PickZoneDoorAtScreen(const float* point, int mode);
// The view depth of a model's centre.
float GetObjectViewDepth(const COMPLEX* model);
// The entity's model's first mesh when the point lies on its hit box, else null.
OBJECT* PickEntityByModel(const ENTITY* entity, const float* point);
// The screen rectangle (left, top, right, bottom) of the box an entity shown
// in the active world is picked by; false when it has none.
bool EntityScreenBox(const ENTITY* entity, float out[4]);
// The same for a door of the current zone shown on screen: its model's box.
bool DoorScreenBox(const ZoneDoor* door, float out[4]);
// The door's mesh under the point (the door model set up for the test while it moves), or null.
OBJECT* IsPointOnZoneDoor(ZoneDoor* door, const float* point);
// The model's mesh under the point, the model left as it is; or null.
OBJECT* IsPointOnComplex(COMPLEX* model, const float* point);
// The 8 corners of a box under a model matrix, projected: their hull holds the point.
bool Inside2DBox(const VECTOR* corners, const MATRIX& matrix, const float* point);
// The same for up to 32 mesh vertices (more: a log line and false).
bool InsideVertexList2D(const MeshVertex* vertices, int count, const MATRIX& matrix, const float* point);
// Projects 8 box corners (model matrix, then the camera's view) into out.
void ProjectBox2D(const VECTOR* corners, const MATRIX& matrix, Point2D* out);
// Projects count vertex positions into out (count at most 32).
void ProjectVertices2D(const MeshVertex* vertices, int count, const MATRIX& matrix, Point2D* out);
// The convex hull of points[0 .. count - 1] (count below kPick2DPoints; slot
// count must be free), in place from its point of the smallest y on: the
// index of the hull's last point (the hull is points[0 .. that]), 0 for bad
// input or points that are not finite.
int ConvexHull2D(Point2D* points, int count);
// True when the point lies inside the convex polygon (edges count as outside).
bool PointInPolygon2D(const Point2D* polygon, int count, float x, float y);
// True when two 2D segments cross (ends included).
bool SegmentsIntersect2D(const Point2D& a1, const Point2D& a2, const Point2D& b1, const Point2D& b2);
// True when an edge of one hull crosses an edge of the other.
bool HullsIntersect2D(const Point2D* a, int na, const Point2D* b, int nb);
// The hulls of two projected boxes cross (either under 3 hull points: false).
bool BoxesOverlap2D(const VECTOR* cornersA, const MATRIX& matrixA, const VECTOR* cornersB, const MATRIX& matrixB);
// View depth of the model's centre less k times its depth along z is at most
// depth; the view depth is kept in LastViewDepth.
bool IsInFrontOfDepth(const COMPLEX* model, float depth, float k);
// The engine's 4 x 4 matrix from three rows and a translation row.
MATRIX MatrixFromRows(float m11, float m12, float m13, float m21, float m22, float m23, float m31, float m32,
                      float m33, float tx, float ty, float tz);
