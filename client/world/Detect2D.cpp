// Screen-space picking of entities and doors.

#include "client/world/Detect2D.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Object.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "Orvane/math3d.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "engine3D/Detail.h"

// Finds what lies under a screen point by projecting model boxes through the active world's
// current camera and testing the point against their 2D convex hulls. The entity and door pickers
// first read the scenery's depth at the point, drop candidates behind it, run the hull test and
// let BestByDepth choose among the hits. IsInFrontOfDepth leaves the depth of the model it last
// measured in LastViewDepth, and the pickers copy it right after that call. The projection
// functions write nothing without a camera, so callers check for one before reading the results.
float LastViewDepth = 0.0f;

namespace {

// Starting bound for the best depth, so that the first candidate with a depth inside plus or minus
// this value is accepted.
constexpr float kFarDepth = 2147450880.0f;

const CAMERA* PickCamera() { return ActiveWorld ? ActiveWorld->currentCamera : nullptr; }

// The projection of the data model: view depth raised to the near distance.
Point2D ProjectPoint(const VECTOR& p, const MATRIX& toView, const CAMERA& camera) {
    // Points are row vectors, multiplied from the left; this is why translation sits in the fourth
    // row of the matrices here.
    const VECTOR v = p * toView;
    // A point at or behind the eye would divide by zero or flip to the other side of the screen.
    // With a near distance of 10, a point at z -5 is divided by 10.
    const float z = std::max(v.z, ViewNear);
    // View y grows upwards and screen y downwards, hence the minus.
    return {camera.centreX + camera.focal * v.x / z, camera.centreY - camera.focal * v.y / z};
}

MATRIX ModelToView(const MATRIX& model, const CAMERA& camera) {
    const MATRIX& v = camera.view;
    // The view's rotation and translation are copied into a matrix whose fourth column is 0, 0, 0,
    // 1, so the product does not depend on what the camera holds in that column.
    const MATRIX combined = model * MatrixFromRows(v.m[0][0], v.m[0][1], v.m[0][2], v.m[1][0], v.m[1][1], v.m[1][2],
                                                    v.m[2][0], v.m[2][1], v.m[2][2], v.m[3][0], v.m[3][1], v.m[3][2]);
    return combined;
}

// The point against the hull of count projected points (buffer of kPick2DPoints).
bool InsideHull(Point2D* points, int count, const float* point) {
    // ConvexHull2D returns the last index, not the count. A failed hull gives 0 and a flat one 1,
    // so both fall under the three points an area needs.
    const int last = ConvexHull2D(points, count);
    if (last + 1 < 3) return false;
    return PointInPolygon2D(points, last + 1, point[0], point[1]);
}

// The scenery's depth under the point, or false when picking cannot run.
bool SceneryDepthAt(const float* point, float* depth) {
    ZONE* zone = GetCurZone();
    const CAMERA* camera = PickCamera();
    if (!point || !zone || !camera || !CurrentVideo) return false;
    // Written as a negated whole so that a NaN coordinate, for which each comparison is false, is
    // refused too.
    if (!(point[0] >= 0.0f && point[1] >= 0.0f && point[0] < static_cast<float>(CurrentVideo->renderWidth) &&
          point[1] < static_cast<float>(CurrentVideo->renderHeight)))
        return false;
    // Stays null when the zone has no depth images or its camera index is out of range; the depth
    // is still asked for then.
    BLOCK* image = nullptr;
    if (zone->depthBlock && zone->currentCamera >= 0 && zone->currentCamera < zone->cameraSlots)
        image = zone->depthBlock[zone->currentCamera];
    *depth = camera->GetDepthAt(point[0], point[1], image);
    return true;
}

// Keeps the better of the candidates by the mode; true when the walk may stop.
struct BestByDepth {
    int mode;
    float best;
    void* found = nullptr;
    explicit BestByDepth(int m) : mode(m), best(m == PICK_FARTHEST ? -kFarDepth : kFarDepth) {}
    // Expects candidates that already passed the hit test. The nearest and farthest modes must see
    // the whole list, so they return false.
    bool Offer(void* candidate, float depth) {
        if (mode == PICK_NEAREST) {
            // At equal depth the later candidate replaces the earlier one.
            if (depth <= best) best = depth, found = candidate;
            return false;
        }
        if (mode == PICK_FARTHEST) {
            if (depth >= best) best = depth, found = candidate;
            return false;
        }
        // In the remaining modes the first hit in list order wins, whatever its depth.
        found = candidate;
        return true;
    }
};

bool IsShown(const COMPLEX* model) { return model && model->visible && (model->flags & COMPLEX_ACTIVE); }

// A negative kind means no filter. The cheap tests on kind, world, visibility and depth come
// before the projection and hull work.
ENTITY* PickEntity(const float* point, int mode, const ENTITY* skip, int kind) {
    float depth;
    if (!SceneryDepthAt(point, &depth)) return nullptr;
    BestByDepth best(mode);
    for (ENTITY* e = EntityList.head; e; e = e->next) {
        if (kind >= 0 && e->kind != kind) continue;
        if (e == skip || !e->model || e->model->world != ActiveWorld || !IsShown(e->model)) continue;
        if (!IsInFrontOfDepth(e->model, depth, 0.0f)) continue;
        // Taken here because the next candidate's IsInFrontOfDepth call overwrites it.
        const float viewDepth = LastViewDepth;
        if (!PickEntityByModel(e, point)) continue;
        if (best.Offer(e, viewDepth)) break;
    }
    return static_cast<ENTITY*>(best.found);
}

// The first mesh of the model whose own box hull holds the point.
OBJECT* FindMeshUnder(COMPLEX* model, const float* point) {
    // The whole model's box spares the mesh walk on a miss. A single-mesh model skips this step,
    // since its mesh box is tested anyway.
    if (model->objectCount > 1 && !Inside2DBox(model->localBox, model->matrix, point)) return nullptr;
    for (OBJECT* o = model->objects; o; o = o->next)
        if (Inside2DBox(o->localBox, o->worldMatrix, point)) return o;
    return nullptr;
}

}  // namespace

MATRIX MatrixFromRows(float m11, float m12, float m13, float m21, float m22, float m23, float m31, float m32,
                      float m33, float tx, float ty, float tz) {
    MATRIX m;
    const float rows[4][3] = {{m11, m12, m13}, {m21, m22, m23}, {m31, m32, m33}, {tx, ty, tz}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) m.m[r][c] = rows[r][c];
        // Fourth column 0, 0, 0, 1: the first three rows are directions and the last is the
        // translation.
        m.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    return m;
}

// Reads exactly 8 corners and writes 8 points; without a camera out keeps its old content.
void ProjectBox2D(const VECTOR* corners, const MATRIX& matrix, Point2D* out) {
    const CAMERA* camera = PickCamera();
    if (!camera) return;
    const MATRIX toView = ModelToView(matrix, *camera);
    for (int i = 0; i < 8; ++i) out[i] = ProjectPoint(corners[i], toView, *camera);
}

void ProjectVertices2D(const MeshVertex* vertices, int count, const MATRIX& matrix, Point2D* out) {
    const CAMERA* camera = PickCamera();
    if (!camera || !vertices) return;
    const MATRIX toView = ModelToView(matrix, *camera);
    // Vertices past kPick2DMaxVertices are left out, so out needs room for the smaller of count
    // and that limit.
    for (int i = 0; i < count && i < kPick2DMaxVertices; ++i) out[i] = ProjectPoint(vertices[i].position, toView, *camera);
}

// Replaces p with its hull and returns the index of the last hull point: 3 for a square, 0 for bad
// input or a single distinct point. The start is also copied to p[n], so the buffer needs n + 1
// entries, which is why n must stay below kPick2DPoints.
int ConvexHull2D(Point2D* p, int n) {
    if (!p || n < 1 || n >= kPick2DPoints) return 0;
    // Andrew's monotone chain over exact cross products. Wrapping by the
    // truncated pseudo-angle loses corners: two corners less than a pixel
    // apart in x or y read as a level step, and a corner level with the
    // start is never taken, so part of a box lay outside its own hull.
    Point2D sorted[kPick2DPoints];
    for (int i = 0; i < n; ++i) {
        // A NaN would break the strict ordering std::sort relies on.
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return 0;
        sorted[i] = p[i];
    }
    const auto before = [](const Point2D& a, const Point2D& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    const auto same = [](const Point2D& a, const Point2D& b) { return a.x == b.x && a.y == b.y; };
    std::sort(sorted, sorted + n, before);
    // Projected corners can coincide; with duplicates gone, m below 3 really means there is no
    // area.
    const int m = static_cast<int>(std::unique(sorted, sorted + n, same) - sorted);
    const auto cross = [](const Point2D& o, const Point2D& a, const Point2D& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    Point2D hull[2 * kPick2DPoints];
    int k = 0;
    if (m < 3) {
        for (; k < m; ++k) hull[k] = sorted[k];
    } else {
        // First chain, left to right; a point that makes a right turn or lies on a straight line
        // is dropped. For the square (0,0), (0,2), (2,0), (2,2), the cross product at (2,0) is -4,
        // so (0,2) goes and the chain becomes (0,0), (2,0), (2,2).
        for (int i = 0; i < m; ++i) {
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], sorted[i]) <= 0) --k;
            hull[k++] = sorted[i];
        }
        // Second chain, back to the start; lower keeps it from removing points of the first. In
        // the square it drops (2,0), takes (0,2) and ends on (0,0) again with k at 5, which the
        // decrement below makes 4.
        for (int i = m - 2, lower = k + 1; i >= 0; --i) {
            while (k >= lower && cross(hull[k - 2], hull[k - 1], sorted[i]) <= 0) --k;
            hull[k++] = sorted[i];
        }
        --k;  // the last point is the first again
    }
    // From the point of the smallest y on, the start copied behind the points.
    int top = 0;
    for (int i = 1; i < k; ++i)
        if (hull[i].y < hull[top].y) top = i;
    // Only k points are rewritten; entries from k up to n - 1 still hold input points and are not
    // part of the hull.
    for (int i = 0; i < k; ++i) p[i] = hull[(top + i) % k];
    p[n] = p[0];
    return k - 1;
}

// Solves a1 + t*r = b1 + u*s and wants both parameters within 0 to 1, ends included. For
// (0,0)-(4,0) and (1,-1)-(1,1) the denominator is 8, t is 0.25 and u is 0.5, so they meet.
bool SegmentsIntersect2D(const Point2D& a1, const Point2D& a2, const Point2D& b1, const Point2D& b2) {
    const float rx = a2.x - a1.x, ry = a2.y - a1.y, sx = b2.x - b1.x, sy = b2.y - b1.y;
    const float denominator = rx * sy - ry * sx;
    // Parallel segments count as not meeting, even when they lie on the same line.
    if (denominator == 0.0f) return false;
    const float qx = b1.x - a1.x, qy = b1.y - a1.y;
    const float t = (qx * sy - qy * sx) / denominator, u = (qx * ry - qy * rx) / denominator;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

// A point is inside when the segment from the polygon's centroid to it crosses no edge. This needs
// a convex polygon, whose centroid is inside; a point on an edge counts as outside.
bool PointInPolygon2D(const Point2D* polygon, int n, float x, float y) {
    if (!polygon || n < 1) return false;
    Point2D c{0.0f, 0.0f};
    for (int i = 0; i < n; ++i) c.x += polygon[i].x, c.y += polygon[i].y;
    c.x /= static_cast<float>(n), c.y /= static_cast<float>(n);
    const Point2D p{x, y};
    // The modulo closes the outline, so n must not include the copied start point.
    for (int i = 0; i < n; ++i)
        if (SegmentsIntersect2D(c, p, polygon[i], polygon[(i + 1) % n])) return false;
    return true;
}

bool HullsIntersect2D(const Point2D* a, int na, const Point2D* b, int nb) {
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j)
            if (SegmentsIntersect2D(a[i], a[(i + 1) % na], b[j], b[(j + 1) % nb])) return true;
    return false;
}

bool BoxesOverlap2D(const VECTOR* cornersA, const MATRIX& matrixA, const VECTOR* cornersB, const MATRIX& matrixB) {
    if (!PickCamera()) return false;
    Point2D a[kPick2DPoints], b[kPick2DPoints];
    ProjectBox2D(cornersA, matrixA, a);
    ProjectBox2D(cornersB, matrixB, b);
    // Adding 1 turns the last index into a count; a failed hull gives 1 and is refused below.
    const int na = ConvexHull2D(a, 8) + 1, nb = ConvexHull2D(b, 8) + 1;
    if (na < 3 || nb < 3) return false;
    return HullsIntersect2D(a, na, b, nb);
}

bool Inside2DBox(const VECTOR* corners, const MATRIX& matrix, const float* point) {
    if (!corners || !point || !PickCamera()) return false;
    Point2D points[kPick2DPoints];
    ProjectBox2D(corners, matrix, points);
    return InsideHull(points, 8, point);
}

bool InsideVertexList2D(const MeshVertex* vertices, int count, const MATRIX& matrix, const float* point) {
    // Refused rather than cut short, because a hull of part of the vertices could miss the point.
    if (count > kPick2DMaxVertices) {
        LogPrintf("%s", "\nInsideVertexList2D: ERROR DEMASIADOS PUNTOS");
        return false;
    }
    if (!vertices || count < 1 || !point || !PickCamera()) return false;
    Point2D points[kPick2DPoints];
    ProjectVertices2D(vertices, count, matrix, points);
    return InsideHull(points, count, point);
}

// Measures the model's centre, not its nearest side. The 0 returned without a model or camera
// cannot be told from a real depth of 0.
float GetObjectViewDepth(const COMPLEX* model) {
    const CAMERA* camera = PickCamera();
    if (!model || !camera) return 0.0f;
    return (model->worldCentre * camera->view).z;
}

bool IsInFrontOfDepth(const COMPLEX* model, float depth, float k) {
    if (!model) return false;
    // Stored even when the test then fails.
    LastViewDepth = GetObjectViewDepth(model);
    return LastViewDepth - k * model->size.z <= depth;
}

namespace {

// The box an entity is picked by, in its model's space, and the model whose
// matrix places it; false for an entity without a skinned model.
bool EntityHitBox(const ENTITY* e, BBOX& box, const COMPLEX*& placed) {
    if (!e || !e->model) return false;
    const COMPLEX* model = e->model;
    if (model->classId == kClassDetail) {
        // The level drawn: only its placement follows the figure (a level not
        // drawn keeps the place where it last was).
        const DETAIL* detail = static_cast<const DETAIL*>(model);
        // The band drawn now, or the head of the level list when no band has a model.
        model = detail->currentBand && detail->currentBand->model ? detail->currentBand->model : detail->levelHead;
    }
    if (!model || model->classId != kClassSkinned) return false;
    VECTOR lo = model->min, hi = model->max;
    // Narrows the box around the model's own origin: a half width of 50 becomes 21.5, so points
    // beside the body do not hit.
    lo.x *= 0.43f, hi.x *= 0.43f;
    // Read from the entity's own model, not from the detail level chosen above.
    const ANIMATION* playing = e->model->animState->animation;
    // Compares animation pointers with the entity's own set; with nothing playing or no set, no
    // pose matches and the upright box stays.
    const auto plays = [&](int slot) { return playing && e->animSet && playing == e->animSet[slot]; };
    // Poses that leave the upright shape lower the top and push the low z side away from the
    // origin: here a top of 180 becomes 136.8. The first matching pose decides, so the factors
    // never combine.
    if (plays(ANIM_SENTADO1)) hi.y *= 0.76f, lo.z *= 2.92f;
    else if (plays(ANIM_JUGAR1_A) || plays(ANIM_JUGAR1_B)) hi.y *= 0.43f, lo.z *= 3.2f;
    else if (plays(ANIM_DORMIR)) hi.y *= 0.43f, lo.z *= 3.2f;
    else if (IsEntityInDeathAnimation(e)) hi.y *= 0.33f, lo.z *= 3.2f;
    box.FromMinMax(lo, hi);
    placed = model;
    return true;
}

}  // namespace

// Tests one box for the whole figure and returns the head of the mesh list as a sign of a hit; it
// does not tell which mesh lies under the point.
OBJECT* PickEntityByModel(const ENTITY* e, const float* point) {
    BBOX box;
    const COMPLEX* model = nullptr;
    if (!point || !EntityHitBox(e, box, model)) return nullptr;
    return Inside2DBox(box.corner, model->matrix, point) ? model->objects : nullptr;
}

namespace {

// The screen rectangle of a box's 8 projected corners.
void ScreenRect(const VECTOR* corners, const MATRIX& matrix, float out[4]) {
    // Eight entries are enough because no hull is built here. All are read afterwards, so the
    // caller must have checked the camera.
    Point2D p[8];
    ProjectBox2D(corners, matrix, p);
    out[0] = out[2] = p[0].x;
    out[1] = out[3] = p[0].y;
    for (const Point2D& q : p) {
        out[0] = std::min(out[0], q.x), out[2] = std::max(out[2], q.x);
        out[1] = std::min(out[1], q.y), out[3] = std::max(out[3], q.y);
    }
}

}  // namespace

// Gives left, top, right and bottom of the same box picking uses, with no depth test, so an entity
// hidden behind scenery still has one. On false, out is untouched.
bool EntityScreenBox(const ENTITY* e, float out[4]) {
    BBOX box;
    const COMPLEX* model = nullptr;
    if (!PickCamera() || !EntityHitBox(e, box, model) || e->model->world != ActiveWorld || !IsShown(e->model))
        return false;
    ScreenRect(box.corner, model->matrix, out);
    return true;
}

bool DoorScreenBox(const ZoneDoor* door, float out[4]) {
    if (!PickCamera() || !door || !IsShown(door->model)) return false;
    ScreenRect(door->model->localBox, door->model->matrix, out);
    return true;
}

ENTITY* PickEntityAtScreen(const float* point, int mode, const ENTITY* skip) { return PickEntity(point, mode, skip, -1); }

ENTITY* PickEntityOfKindAtScreen(const float* point, int kind, int mode, const ENTITY* skip) {
    // A negative kind would switch the filter off in PickEntity, so it finds nothing instead.
    return kind < 0 ? nullptr : PickEntity(point, mode, skip, kind);
}

// Tests the meshes without looking at visibility or scenery depth; a caller that needs those
// checks makes them itself.
OBJECT* IsPointOnComplex(COMPLEX* model, const float* point) {
    if (!model || !point) return nullptr;
    return FindMeshUnder(model, point);
}

OBJECT* IsPointOnZoneDoor(ZoneDoor* door, const float* point) {
    if (!door || !door->model || !point) return nullptr;
    COMPLEX* model = door->model;
    if (model->animState && model->animState->animation) {
        // A moving door is tested where it stands in this frame.
        const VECTOR kept = model->position;
        // The raised position, half the model's height up, is lent to the Update call alone and
        // put back right after it.
        model->position.y += model->size.y * 0.5f;
        model->frameStamp = 0xFFFFFFFF;
        model->Update();
        model->position = kept;
    }
    return FindMeshUnder(model, point);
}

ZoneDoor* PickZoneDoorAtScreen(const float* point, int mode) {
    float depth;
    if (!SceneryDepthAt(point, &depth)) return nullptr;
    // Cannot be null here, since SceneryDepthAt fails without a zone.
    ZONE* zone = GetCurZone();
    BestByDepth best(mode);
    for (int i = 0; i < zone->doorCount && i < kZoneMaxDoors; ++i) {
        ZoneDoor* door = zone->doors[i];
        if (!door || !IsShown(door->model) || !IsInFrontOfDepth(door->model, depth, 0.0f)) continue;
        // Copied before the hit test, which may run the door's Update.
        const float viewDepth = LastViewDepth;
        if (!IsPointOnZoneDoor(door, point)) continue;
        if (best.Offer(door, viewDepth)) break;
    }
    return static_cast<ZoneDoor*>(best.found);
}
