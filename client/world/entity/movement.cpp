// Walking: the walk-to operation over the path finder's grid, the route as the
// path follower's points, plane changes one floor plane at a time, the root
// motion of the walking animations, run-keep, floor heights and the per-frame
// entity steps.

#include <cmath>
#include <cstring>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Object.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/World.h"
#include "client/world/WorldHooks.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "client/world/fx.h"
#include "client/world/zone.h"
#include "engine3D/Detail.h"
#include "platform/window.h"

// The agent radius for walks ordered with GO_ALT_RADIUS; other walks use 45, which is also its
// starting value.
float EntityAltRadius = 45.0f;
float EntityStopDistance = 0.0f;
// Limits for walking backwards in GO: the cone is the full angle around the entity's back, the
// straight distance to the target must stay below the second value, and the point counts bound the
// route, so by default only one-point routes qualify.
float BackWalkCone = 3.1415927f, BackWalkDistance = 70.0f;
int BackWalkMinPoints = 1, BackWalkMaxPoints = 1;

void SetBackWalkParams(float cone, float distance, int minPoints, int maxPoints) {
    BackWalkCone = cone;
    BackWalkDistance = distance;
    BackWalkMinPoints = minPoints;
    BackWalkMaxPoints = maxPoints;
}

std::uint32_t EntityRunKeepPeriod() { return RunKeepPeriodFor(GetDoubleClickTime()); }

namespace {

constexpr float kNearDistance = 60.0f;
constexpr float kCrossingLift = 10.0f;

float DistanceXZ(const VECTOR& a, const VECTOR& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

float Distance3(const VECTOR& a, const VECTOR& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void EmptyPath(PATH3D& path) {
    path.count = 0;
    path.append = path.points;
}

// The grid frame: every plane converts through the first plane's origin,
// scales and height; only the mask comes from the walker's plane.
const ZonePlane& GridFrame(const ZONE* zone) { return zone->planes[0]; }

// Grid rows run against z, and the grid has ten rows per unit of the frame's height. With a height
// of 60, a scale of 0.5 and z 100 past the origin, gy is 600 - 50 = 550; with an inverse scale of
// 2 GridToWorld turns that back into 100.
void WorldToGrid(const ZONE* zone, float x, float z, float& gx, float& gy) {
    const ZonePlane& f = GridFrame(zone);
    gx = (x - f.origin.x) * f.scaleX;
    gy = static_cast<float>(f.height) * 10.0f - (z - f.origin.z) * f.scaleZ;
}

void GridToWorld(const ZONE* zone, float gx, float gy, float& x, float& z) {
    const ZonePlane& f = GridFrame(zone);
    x = gx * f.invScaleX + f.origin.x;
    z = (static_cast<float>(f.height) * 10.0f - gy) * f.invScaleZ + f.origin.z;
}

// Must hold before SetPathInputs is called, which indexes the plane unchecked. A true result also
// means that planes[0] exists, which GridFrame needs.
bool PlaneHasMask(const ZONE* zone, int plane) {
    return zone->planes && plane >= 0 && plane < zone->planeCount && plane < kZoneMaxPlanes &&
           zone->planes[plane].pixels && zone->planes[plane].width > 0 && zone->planes[plane].height > 0;
}

// The path finder's inputs for a walk on plane from (x0, z0) to (x1, z1).
void SetPathInputs(ENTITY* e, const ZONE* zone, int plane, float x0, float z0, float x1, float z1) {
    const ZonePlane& p = zone->planes[plane];
    PathFindParams.retry = (e->goFlags & GO_RETRY) ? 1 : 0;
    PathFindParams.mask = p.Cells();
    PathFindParams.width = p.width;
    PathFindParams.height = p.height;
    WorldToGrid(zone, x0, z0, PathFindParams.startX, PathFindParams.startY);
    WorldToGrid(zone, x1, z1, PathFindParams.endX, PathFindParams.endY);
    PathFindParams.obstacles = nullptr;
    PathFindParams.ownObstacle = &e->obstacle;
    PathFindParams.destinationRadius = e->destinationRadius;
    PathFindParams.agentRadius = e->RADIODEST;
}

// Start and end points of a plane; of a pair the nearer to from.
VECTOR PlaneStart(const ZonePlane& p, const VECTOR& from) {
    return (p.planeFlags & 1) ? NearestOfTwoPoints(from, p.start, p.start2) : p.start;
}
VECTOR PlaneEnd(const ZonePlane& p, const VECTOR& from) {
    return (p.planeFlags & 1) ? NearestOfTwoPoints(from, p.end, p.end2) : p.end;
}

// Every failed walk ends the same way: a pending turn ended, standing.
std::int32_t FailWalk(ENTITY* e) {
    EndEntityTurn(e);
    e->Status = STOP;
    return 0;
}

void LogPathResult(int result) {
    switch (result) {
    case PATH_NO_MAP: LogPrintf("%s", "\nEl mapa de busqueda no es valido, o no hay"); break;
    case PATH_NO_ACCESS: LogPrintf("%s", "\nLos puntos no estan en una zona accesible del mapa (MUY improbable)"); break;
    // The accented letter is a code page 850 byte, as the log always had it.
    case PATH_NO_MEMORY: LogPrintf("%s", "\nNo hay memoria suficiente para los buffer de b\xA3squeda (ancho x alto x 8 bytes)"); break;
    case PATH_TOO_COMPLEX: LogPrintf("%s", "\nLa ruta es demasiado compleja (mas de max_pun vertices, improbable)"); break;
    default: break;
    }
}

// Unlike HasArrived this ignores TOPLANE, which stays set during a crossing; if it were tested
// here, StepPlanes would wait forever.
bool IsIdle(const ENTITY* e) { return e->path.count == 0 && !e->WaitingTo && !(e->flags & TOANGLE); }

// A plane step that found the walker far from its crossing point gives up.
void FailPlaneStep(ENTITY* e) {
    StopEntity(e);
    // StopEntity returns early for an entity in its death animation, so the flag is cleared here
    // too; left set, StepPlanes would be called again.
    e->flags &= ~TOPLANE;
    const VECTOR& c = e->crossingPoint;
    LogPrintf("\nPlayer could not reach %.3f, %.3f %.3f using a GO (STEP %d)", c.x, c.y, c.z, e->Step);
    LogPrintf("\nPlayer pos: %.3f, %.3f, %.3f", e->position.x, e->position.y, e->position.z);
    LogPrintf("\nLong with Y: %.3f", Distance3(c, e->position));
    LogPrintf("\nLong w/out Y: %.3f", DistanceXZ(c, e->position));
}

// A crossing runs over several frames: step 0 walks to the exit of SrcPlane, step 1 waits for
// arrival and goes over to the neighbouring plane, step 2 waits again and either walks to
// planeTarget or returns to step 0. From plane 0 to plane 2 the steps are 0, 1, 2, 0, 1, 2, 3.
void StepPlanes(ENTITY* e, ZONE* zone) {
    if (!zone->planes) return;
    const auto valid = [&](int p) { return p >= 0 && p < zone->planeCount && p < kZoneMaxPlanes; };
    switch (e->Step) {
    case 0: {
        e->Step = 1;
        if (!valid(e->SrcPlane) || !valid(e->DstPlane)) {
            FailPlaneStep(e);
            return;
        }
        const ZonePlane& src = zone->planes[e->SrcPlane];
        VECTOR exit = e->DstPlane > e->SrcPlane ? PlaneEnd(src, e->position) : PlaneStart(src, e->position);
        exit.y += kCrossingLift;
        e->crossingPoint = exit;
        e->Plane = e->SrcPlane;
        // GO_KEEP_PLANE keeps TOPLANE and Step, which GO would otherwise reset, and GO_NO_NETPOS
        // keeps NetPos at the final target instead of this crossing point.
        e->GO(exit, e->StatusDest, GO_KEEP_PLANE | GO_KEEP_WAITING | GO_NO_BACKWALK | GO_NO_NETPOS);
        break;
    }
    case 1:
        e->flags |= TOPLANE;
        if (!IsIdle(e)) break;
        // An empty path can also mean that GO found no route, so the distance tells arrival from
        // failure.
        if (Distance3(e->position, e->crossingPoint) > kNearDistance) {
            FailPlaneStep(e);
            break;
        }
        {
            e->Step = 2;
            e->SrcPlane += e->DstPlane > e->SrcPlane ? 1 : -1;
            e->Plane = e->SrcPlane;
            if (!valid(e->SrcPlane)) {
                FailPlaneStep(e);
                break;
            }
            const ZonePlane& next = zone->planes[e->SrcPlane];
            const bool climbing = e->DstPlane >= e->SrcPlane;
            VECTOR entry = climbing ? PlaneStart(next, e->position) : PlaneEnd(next, e->position);
            entry.y += kCrossingLift;
            e->crossingPoint = entry;
            // One straight leg without the path finder, since a search covers the mask of a single
            // plane.
            StartEntityPath(e, entry, e->StatusDest, 1);
        }
        break;
    case 2:
        e->flags |= TOPLANE;
        if (!IsIdle(e)) break;
        if (Distance3(e->position, e->crossingPoint) > kNearDistance) {
            FailPlaneStep(e);
            break;
        }
        if (e->SrcPlane == e->DstPlane) {
            e->Step = 3;
            e->Plane = e->SrcPlane;
            e->GO(e->planeTarget, e->StatusDest, GO_KEEP_PLANE | GO_KEEP_WAITING | GO_NO_BACKWALK | GO_NO_NETPOS);
            // Cleared only after GO, which uses SrcPlane while the flag is set; without it GO
            // would choose the plane from the target's height and might begin another crossing.
            e->flags &= ~TOPLANE;
        } else {
            e->Step = 0;
        }
        break;
    default: break;
    }
}

// Adds the displacement of the playing animation for this frame to the position.
void ApplyAnimMovement(ENTITY* e, bool apply) {
    DETAIL* model = e->model;
    VECTOR d{0, 0, 0};
    model->GetAnimMovement(&d, e->speedFactor, 1, nullptr);
    if (!apply) return;
    // Height is left out because UpdateEntities sets it from the floor.
    e->position.x += d.x;
    e->position.z += d.z;
}

bool PlaysTurnAnimation(const ENTITY* e) {
    if (!e->animSet) return false;
    const AnimState& s = *e->model->animState;
    const ANIMATION* left = e->animSet[ANIM_GIRAI];
    const ANIMATION* right = e->animSet[ANIM_GIRAD];
    const auto isTurn = [&](const ANIMATION* a) { return a && (a == left || a == right); };
    return isTurn(s.animation) || isTurn(s.target) || (!s.queue.empty() && isTurn(s.queue.front().animation));
}

// Searches in the floor's local space and returns a world height, or kFloorNotFound with face set
// to null. Of several faces over the same spot the one nearest in height to the point wins,
// whether above or below it.
float FloorHeight(OBJECT* floor, const VECTOR& point, bool ranged, float low, float high, MeshFace** face) {
    if (face) *face = nullptr;
    if (!floor || !floor->faces) return kFloorNotFound;
    VECTOR p, lowPoint, highPoint;
    floor->WorldToLocal(point, p);
    floor->WorldToLocal(VECTOR{point.x, low, point.z}, lowPoint);
    floor->WorldToLocal(VECTOR{point.x, high, point.z}, highPoint);
    // The floor's matrix may swap low and high, so the limits are sorted again after the
    // transform.
    const float lo = std::fmin(lowPoint.y, highPoint.y), hi = std::fmax(lowPoint.y, highPoint.y);
    MeshFace* found = nullptr;
    float best = 0.0f;
    for (int f = 0; f < floor->faceCount; ++f) {
        MeshFace& mf = floor->faces[f];
        const VECTOR& a = mf.corner[0]->position;
        const VECTOR& b = mf.corner[1]->position;
        const VECTOR& c = mf.corner[2]->position;
        if (p.x < std::fmin(a.x, std::fmin(b.x, c.x)) || p.x > std::fmax(a.x, std::fmax(b.x, c.x)) ||
            p.z < std::fmin(a.z, std::fmin(b.z, c.z)) || p.z > std::fmax(a.z, std::fmax(b.z, c.z)))
            continue;
        // Inside when the point is on the same side of all three edges.
        const auto side = [&](const VECTOR& u, const VECTOR& v) {
            return (v.x - u.x) * (p.z - u.z) - (v.z - u.z) * (p.x - u.x);
        };
        const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
        // Both signs are accepted, so the winding of a face does not matter, and zero keeps points
        // on an edge.
        if (!((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0))) continue;
        const float nx = mf.plane[0], ny = mf.plane[1], nz = mf.plane[2];
        if (ny == 0.0f) continue;
        // Solves the face's plane for y; vertical faces were skipped because ny would be a zero
        // divisor. With normal (-0.6, 0.8, 0), corner a at the origin and p.x = 4, y is 2.4 / 0.8
        // = 3.
        const float y = ((a.z - p.z) * nz + (a.x - p.x) * nx) / ny + a.y;
        if (ranged && (y < lo || y > hi)) continue;
        if (!found || std::fabs(y - p.y) < std::fabs(best - p.y)) best = y, found = &mf;
    }
    if (!found) return kFloorNotFound;
    if (face) *face = found;
    return (VECTOR{p.x, best, p.z} * floor->worldMatrix).y;
}

// The new level of detail takes the bones of the one it replaces.
void CopyLevelPose(COMPLEX* before, COMPLEX* after) {
    if (!before || !after || before == after) return;
    if (before->classId == kClassSkinned && after->classId == kClassSkinned) {
        auto* from = static_cast<SKINNEDCOMPLEX*>(before);
        auto* to = static_cast<SKINNEDCOMPLEX*>(after);
        // Bones are paired by index, so both levels must list them in the same order; extra bones
        // of the longer list are left alone.
        for (int i = 0; i < from->vertexGroupCount && i < to->vertexGroupCount; ++i)
            to->vertexGroups[i].currentMatrix = from->vertexGroups[i].currentMatrix;
        return;
    }
    OBJECT* o = after->objects;
    for (OBJECT* f = before->objects; f && o; f = f->next, o = o->next) o->worldMatrix = f->worldMatrix;
}

void StepCharacter(ENTITY* e, std::uint32_t now) {
    DETAIL* model = e->model;
    AnimState& clock = *model->animState;
    if (clock.timeStamp == 0) clock.timeStamp = now;
    // After a stall the clock is moved up to 332 before now: with a gap of 1000 the animation has
    // 332 to catch up instead of the whole gap.
    if (now - clock.timeStamp > 333) clock.timeStamp = now - 332;
    if (e->running && (e->Status == RUN || e->Status == RUNFAST) && now - e->runStart >= EntityRunKeepPeriod()) {
        e->Status = WALK;
        e->running = 0;
    }
    e->path.patienceReset = 26;
    // OnEntityPathPoint gets no argument and finds its entity through userData.
    e->path.userData = e;
    e->path.arrivalCallback = OnEntityPathPoint;
    // Models the renderer does not update are animated here.
    if (!model->visible || (WorldGame.frameEmbedded && WorldGame.frameEmbedded())) {
        UpdateAnimation(clock);
        VECTOR moved;
        if (model->flags & COMPLEX_ROOTMOTION) model->GetAnimMovement(&moved, 1.0f, 0, nullptr);
    }
    StepEntityOnPath(e);
    e->path.flags |= PATH_NOSTALL;
    // A turning entity takes no root motion, and neither does one whose path is marked as snapped.
    if (e->Status != STOP && !PlaysTurnAnimation(e)) ApplyAnimMovement(e, !e->path.snapped);
}

}  // namespace

bool HasArrived(const ENTITY* e) {
    // TOPLANE is tested because the path runs empty at each crossing point, before the whole walk
    // is over.
    return e && e->path.count == 0 && !e->WaitingTo && !(e->flags & (TOANGLE | TOPLANE));
}

VECTOR NearestOfTwoPoints(const VECTOR& from, const VECTOR& a, const VECTOR& b) {
    const VECTOR da = a - from, db = b - from;
    return da.x * da.x + da.y * da.y + da.z * da.z < db.x * db.x + db.y * db.y + db.z * db.z ? a : b;
}

namespace {
// During a fight a walk of an entity left in the room is planned on the room's
// zone; the arena's zone is current again on every return.
struct RoomWalkScope {
    // The answer is stored, so the destructor acts on the same decision as the constructor even if
    // the fight has ended or the model has changed worlds by then.
    explicit RoomWalkScope(const ENTITY* e)
        : active(WorldGame.combatRunning && WorldGame.combatRunning() && e->model && e->model->world == &BrenmoorWorld) {
        if (active && WorldGame.useRoomWorld) WorldGame.useRoomWorld();
    }
    ~RoomWalkScope() {
        if (active && WorldGame.useCombatWorld) WorldGame.useCombatWorld();
    }
    RoomWalkScope(const RoomWalkScope&) = delete;
    RoomWalkScope& operator=(const RoomWalkScope&) = delete;
    bool active;
};
}  // namespace

// Returns the number of route points, or 0 when the walk failed, when there is no zone, or when a
// plane change was set up that StepPlanes will carry out. TOPLANE tells the last case from the
// others.
std::int32_t ENTITY::GO(const VECTOR& target, std::int32_t walkStatus, std::uint32_t go) {
    // Must stand before GetCurZone, so that the search below sees the room's zone.
    const RoomWalkScope roomWalk(this);
    if (walkStatus == STOP) {
        LogPrintf("%s", "\nFATAL ERROR: GO WITH STATUS STOP!!!!!");
        walkStatus = WALK;
    }
    ZONE* zone = GetCurZone();
    if (!zone) {
        LogPrintf("%s", "\nCurZone = NULL");
        return 0;
    }
    destination = target;
    destinationRadius = (go & GO_STOP_DISTANCE) ? EntityStopDistance : 0.0f;
    RADIODEST = (go & GO_ALT_RADIUS) ? EntityAltRadius : 45.0f;
    goFlags = go;
    StatusDest = walkStatus;
    const float straight = Distance3(position, target);
    EmptyPath(path);
    // A fresh order drops a crossing in progress; the steps of StepPlanes pass the flag to stay in
    // theirs.
    if (!(go & GO_KEEP_PLANE)) {
        flags &= ~TOPLANE;
        Step = 0;
    }
    if (!(go & GO_KEEP_WAITING)) WaitingTo = nullptr;

    if (flags & TOPLANE) {
        LogPrintf("\nGO por planos: curPlane: %d PlaneSrc: %d clickPlane: %d (igualamos los dos) Step: %d", Plane,
                  SrcPlane, DstPlane, Step);
        Plane = SrcPlane;
    } else {
        DstPlane = zone->GetZonePlaneIndex(target.y);
        if (DstPlane != Plane) {
            flags |= TOPLANE;
            Step = 0;
            planeTarget = target;
            SrcPlane = Plane;
            VECTOR out;
            // NetPos is set for the target's plane now, because the steps that follow leave it
            // alone.
            CalcPosNetClick(this, &out, go);
            LogPrintf("\nPlano pulsado distinto: curPlane: %d clickPlane: %d Step: %d", Plane, DstPlane, Step);
            return 0;
        }
    }
    if (!PlaneHasMask(zone, Plane)) {
        LogPrintf("\nPlane (%d) = NULL", Plane);
        return FailWalk(this);
    }

    SetPathInputs(this, zone, Plane, position.x, position.z, target.x, target.z);
    const int result = path_find();
    if (result != PATH_OK) {
        LogPathResult(result);
        return FailWalk(this);
    }
    std::int32_t count = PathFindParams.pointCount;
    if (count <= 0) {
        LogPrintf("%s", "\nNo points returned by path_find");
        return FailWalk(this);
    }
    zone->ZoneEntityGoHook();
    RADIOPATH = RADIODEST = PathFindParams.agentRadius;
    StartEntityPath(this, target, walkStatus, 0);
    // StartEntityPath sets up the follower with a one-point path; that point is dropped and the
    // found route takes its place.
    EmptyPath(path);
    for (int i = 0; i < count && i < kPathMaxPoints; ++i) {
        VECTOR p{0, position.y, 0};
        GridToWorld(zone, PathFindParams.route[i][0], PathFindParams.route[i][1], p.x, p.z);
        path.AddPoint(p);
    }
    if ((go & (GO_EXACT_FINDER_END | GO_EXACT_TARGET)) && path.count > 0) {
        VECTOR end = target;
        if (go & GO_EXACT_FINDER_END) GridToWorld(zone, PathFindParams.endX, PathFindParams.endY, end.x, end.z);
        PathPoint& last = path.points[path.count - 1];
        // An end more than 20 units from the route's last point gets a point of its own; a nearer
        // one moves the last point. At 35 units three points become four, at 12 they stay three.
        if (DistanceXZ(end, VECTOR{last.x, last.y, last.z}) > 20.0f) {
            path.AddPoint(VECTOR{end.x, last.y, end.z});
            ++count;
        } else {
            last.x = end.x;
            last.z = end.z;
        }
    }
    const PathPoint& last = path.points[path.count - 1];
    // Within 5 units of the end there is nothing to walk, except in a crossing, where the route is
    // followed anyway.
    const bool needed = !(DistanceXZ(VECTOR{last.x, last.y, last.z}, position) < 5.0f && !(flags & TOPLANE));
    FollowPath(&path, path.points, 0);

    if (!(go & GO_NO_BACKWALK) && straight < BackWalkDistance && count >= BackWalkMinPoints &&
        count <= BackWalkMaxPoints && walkStatus != BACKWALK && !(flags & TOPLANE) && model) {
        const float behind = WrapHeading(model->angles.y + kHalfTurn);
        // With the default cone this is (3.1416 - 0.1097) / 2, about 1.516 radians or 87 degrees
        // to either side of straight behind. The path's computed heading is tested next, so
        // FollowPath must have run first.
        const float half = (BackWalkCone - 0.10966228f) * 0.5f;
        if (std::fabs(HeadingDifference(WrapHeading(path.computedAngles.y), behind)) <= half) {
            walkStatus = BACKWALK;
            path.flags |= PATH_NOHALFTURN;
            FollowPath(&path, path.points, 0);
        }
    }

    if (needed) {
        // Zero lets the walk start at once. Otherwise the path stays inactive while the entity
        // turns, and ToStatus keeps the gait for afterwards.
        if (TurnEntityToPath(this) == 0) {
            FollowPath(&path, path.points, 1);
            if (model) model->SetRotation(&model->angles);
            path.flags |= PATH_ACTIVE;
            if ((Status == RUN || Status == RUNFAST) && walkStatus == WALK) {
                // A runner ordered to walk keeps running until StepCharacter ends the run. The
                // start time is set only by the first such order, so repeated orders do not
                // prolong it.
                if (!running) runStart = EngineTime;
                running = 1;
                Status = RUN;
                ToStatus = WALK;
            } else {
                running = 0;
                Status = ToStatus = walkStatus;
            }
        } else {
            running = 0;
            path.flags &= ~PATH_ACTIVE;
            ToStatus = walkStatus;
        }
    }
    VECTOR out;
    // Has to come before the path is emptied below, since NetPos is taken from its last point.
    CalcPosNetClick(this, &out, go);
    if (!needed) {
        EmptyPath(path);
        path.flags &= ~PATH_ACTIVE;
        EndEntityTurn(this);
        Status = STOP;
        running = 0;
    }
    // The local player's walk order shows where the walk ends.
    if (this == ClientEntity && ClickFx && ClickFx->model) {
        COMPLEX* marker = ClickFx->model;
        marker->flags |= COMPLEX_ACTIVE;
        // During the steps of a crossing NetPos still holds the final spot, so the marker does not
        // jump to the crossing points.
        marker->position = VECTOR(NetPos.x, NetPos.y + EntityFloorLift + EntityModelLift, NetPos.z);
        marker->SetScaleFactors(1, 1, 1);
        const COLOR full(1, 1, 1, 1);
        marker->SetColor(&full);
    }
    return count;
}

// Works out the spot where the walk will end and its floor height. With GO_NO_NETPOS, or in a zone
// without planes, NetPos keeps its earlier value.
void CalcPosNetClick(ENTITY* e, VECTOR* out, std::uint32_t go) {
    if (!e) return;
    if (go & GO_NO_NETPOS) {
        if (out) *out = {0, 0, 0};
        return;
    }
    ZONE* zone = GetCurZone();
    const float modelY = e->model ? e->model->position.y : e->position.y;
    if (!(e->flags & TOPLANE) && e->path.count == 0) {
        LogPrintf("%s", "\nERROR: Intentando asignar network pos sin puntos en la ruta");
        e->NetPos = e->model ? e->model->position : e->position;
    } else if (zone && zone->planes) {
        VECTOR p{0, 0, 0};
        int plane = e->Plane;
        if (!(e->flags & TOPLANE)) {
            const PathPoint& last = e->path.points[e->path.count - 1];
            p = {last.x, last.y, last.z};
        } else {
            plane = e->DstPlane;
            p = e->planeTarget;
            if (PlaneHasMask(zone, plane)) {
                // In a crossing the route on the last plane is not known yet, so its search inputs
                // are set from that plane's start to the target, and the end point is read back
                // after PathFindTruncate.
                const VECTOR entry = PlaneStart(zone->planes[plane], e->position);
                SetPathInputs(e, zone, plane, entry.x, entry.z, e->planeTarget.x, e->planeTarget.z);
                if (PathFindTruncate() != 0) LogPrintf("%s", "\nSURGIO UN ERROR EN PATHFINDTRUNCATE");
                GridToWorld(zone, PathFindParams.endX, PathFindParams.endY, p.x, p.z);
            }
        }
        float height = kFloorNotFound;
        if (plane >= 0 && plane < zone->planeCount && plane < kZoneMaxPlanes) {
            const ZonePlane& pl = zone->planes[plane];
            // The probe starts half way between the plane's start and end heights, so that the
            // nearest floor face is looked for around this plane: heights 0 and 200 probe at 100.
            height = GetFloorHeight(zone->floor, VECTOR{p.x, (pl.start.y + pl.end.y) * 0.5f, p.z});
        }
        if (height == kFloorNotFound) {
            LogPrintf("%s", "\nFATAL ERROR: ENTITY::GO ()<CalcPosNetClick> Y obtenido = idMINFLOAT");
            height = modelY;
        }
        e->NetPos = {p.x, height, p.z};
    }
    if (out) *out = e->NetPos;
}

// Resets the path to a single point and ties the follower to this entity. With start set it walks
// at once; without it the path stays inactive, and GO fills in the route and activates it later.
void StartEntityPath(ENTITY* e, const VECTOR& point, int walkStatus, int start) {
    if (!e) return;
    e->routeStart = e->position;
    EmptyPath(e->path);
    e->path.AddPoint(point);
    e->path.flags |= PATH_NOMOVE | PATH_PLANAR | PATH_SNAP | PATH_REAIM;
    e->path.speed = e->path.maxSpeed = 1.0f;
    e->path.acceleration = 0.0f;
    // The path keeps pointers into the entity and its model, so both must stay where they are
    // while it is in use.
    e->path.Pos = &e->position;
    e->path.angles = e->model ? &e->model->angles : nullptr;
    FollowPath(&e->path, e->path.points, start ? 1 : 0);
    if (start) {
        if (e->model) e->model->SetRotation(&e->model->angles);
        e->Status = walkStatus;
        e->path.flags |= PATH_ACTIVE;
    } else {
        e->path.flags &= ~PATH_ACTIVE;
    }
    e->path.patience = 5;
    e->ToStatus = walkStatus;
    if (walkStatus == BACKWALK) e->path.flags |= PATH_NOHALFTURN;
    else e->path.flags &= ~PATH_NOHALFTURN;
}

// Unlike StopEntity this leaves TOPLANE set, so that StepPlanes can go on from a crossing point.
// WaitingTo is left to the caller.
void StopEntityAtPathEnd(ENTITY* e) {
    e->OldStatus = e->Status;
    e->Status = STOP;
    EmptyPath(e->path);
    e->path.flags &= ~PATH_ACTIVE;
    EndEntityTurn(e);
    e->ToStatus = STOP;
    if (ZONE* zone = GetCurZone()) zone->ZoneEntityHook();
}

void OnEntityPathPoint() {
    PATH3D* path = CurrentFollower;
    if (!path || !path->userData) return;
    auto* e = static_cast<ENTITY*>(path->userData);
    path->NextPoint(0);
    if (path->target) {
        if (TurnEntityToPath(e) == 0) path->flags |= PATH_ACTIVE;
        else path->flags &= ~PATH_ACTIVE;
        return;
    }
    StopEntityAtPathEnd(e);
    // Until WaitingTo is cleared, IsIdle and HasArrived do not report the end of the walk.
    e->EsquivandoTo = e->WaitingTo = nullptr;
}

std::int32_t GoToScreenPoint(ENTITY* e, int sx, int sy, int walkStatus, std::uint32_t go) {
    if (!e) return 0;
    ZONE* zone = GetCurZone();
    CAMERA* camera = ActiveWorld ? ActiveWorld->currentCamera : nullptr;
    const int cam = zone ? zone->currentCamera : -1;
    // A pick needs an active camera, a mask, a point on the screen and the depth block of the
    // zone's current camera; if any is missing the entity stops and 0 is returned.
    if (zone && camera && PlaneHasMask(zone, e->Plane) && sx >= 0 && sx < ScreenWidth && sy >= 0 &&
        sy < ScreenHeight && zone->depthBlock && cam >= 0 && cam < zone->cameraSlots && zone->depthBlock[cam]) {
        VECTOR target;
        camera->PickPoint(static_cast<float>(sx), static_cast<float>(sy), target, zone->depthBlock[cam]);
        return e->GO(target, walkStatus, go);
    }
    EmptyPath(e->path);
    e->Status = STOP;
    return 0;
}

void StopEntity(ENTITY* e) {
    // A dying entity is left alone so that its Status is not overwritten with STOP.
    if (!e || IsEntityInDeathAnimation(e)) return;
    e->OldStatus = e->Status;
    e->Status = STOP;
    EmptyPath(e->path);
    e->path.flags &= ~PATH_ACTIVE;
    e->EsquivandoTo = e->WaitingTo = nullptr;
    e->flags &= ~TOPLANE;
    EndEntityTurn(e);
    e->ToStatus = STOP;
    if (ZONE* zone = GetCurZone()) zone->ZoneEntityHook();
}

bool IsEntityNear(const ENTITY* e, const VECTOR& point) { return e && Distance3(e->position, point) <= kNearDistance; }

float GetFloorHeight(OBJECT* floor, const VECTOR& point, MeshFace** face) {
    return FloorHeight(floor, point, false, 0.0f, 0.0f, face);
}

// The limits are world heights; faces outside them are ignored however near they are.
float GetFloorHeightInRange(OBJECT* floor, const VECTOR& point, float low, float high, MeshFace** face) {
    return FloorHeight(floor, point, true, low, high, face);
}

void StepEntityOnPath(ENTITY* e) {
    if (!e || !e->model) return;
    if (e->flags & TOANGLE) StepEntityTurn(e);
    ZONE* zone = GetCurZone();
    if ((e->flags & TOPLANE) && zone) StepPlanes(e, zone);
}

void UpdateEntityPlanes() {
    ZONE* zone = GetCurZone();
    if (!zone) return;
    for (auto& row : zone->planeCounters)
        for (auto& counter : row) counter = 0;
    for (ENTITY* e = EntityList.head; e; e = e->next) {
        if (!e->model || e->model->world != ActiveWorld) continue;
        // Between planes the height is no guide, so an entity in a crossing keeps the plane its
        // steps have reached.
        e->Plane = (e->flags & TOPLANE) ? e->SrcPlane : zone->GetZonePlaneIndex(e->position.y);
        if (e->Status == STOP && (e->model->flags & COMPLEX_ACTIVE)) zone->ZoneEntityHook();
    }
}

// The order within an entity matters: animation state and walking come first, the floor then sets
// the height, shadow and model follow the position, and the light is sampled last at the final
// place.
void UpdateEntities() {
    ZONE* zone = GetCurZone();
    if (!zone || !zone->scene) return;
    AimLightsWithCamera();
    if (ActiveWorld == &BrenmoorWorld) AnimateZoneDoors();
    const std::uint32_t now = EngineTime;
    for (ENTITY* e = EntityList.head; e; e = e->next) {
        DETAIL* model = e->model;
        if (!model || model->world != ActiveWorld) continue;
        model->SetRotation(&model->angles);
        UpdateEntityAnimationState(e);
        const bool character = IsCharacterKind(e->kind);
        if (character) StepCharacter(e, now);
        MeshFace* face = nullptr;
        // Only floor within 160 units above or below is looked for, so a storey further off cannot
        // catch the entity. If none is found the last FloorY stays in force.
        const float y = GetFloorHeightInRange(zone->floor, e->position, e->position.y - 160.0f,
                                              e->position.y + 160.0f, &face);
        if (y != kFloorNotFound) {
            e->floorElement = face;
            e->FloorY = y;
        }
        e->position.y = e->FloorY + EntityFloorLift;
        if (e->shadow) e->shadow->position = {e->position.x, EntityFloorLift + e->FloorY, e->position.z};
        model->position = e->position;
        if (character) {
            if (e->kind == kEntityPlayer) UpdateEntityStatusIcon(e);
            // Noted before PickLevel may change it, so that a new level takes over the current
            // pose instead of showing an old one.
            COMPLEX* before = model->currentBand ? model->currentBand->model : nullptr;
            model->PickLevel();
            CopyLevelPose(before, model->currentBand ? model->currentBand->model : nullptr);
        }
        // A running fade owns the model's colour; the effects end it.
        if (!e->fadeEffect) LightEntityFromLightMap(e);
    }
}
