// Paths and path followers.

#include "Orvane/Path3d.h"

#include <cmath>

#include "Orvane/Login.h"
#include "Orvane/Memory.h"

// Moves a position borrowed through Pos along a fixed-size array of points. FollowPath picks a
// target and restarts the progress tracking; UpdateFollower then advances the position once per
// call, measures what is left of the segment and decides whether the follower is stalled, gives up
// or has arrived. On arrival NextPoint hands the following point back to FollowPath, unless a
// callback takes over. A null target stops all movement.
PATH3D* CurrentFollower = nullptr;

namespace {

// Distance between two points, over x and z only when planar.
float Distance(const VECTOR& a, const VECTOR& b, bool planar) {
    const float dx = a.x - b.x, dy = planar ? 0.0f : a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool HasPos(const PATH3D* path) {
    if (path->Pos) return true;
    LogPrintf("\nPATH3D --> assertion failed: Pos");
    return false;
}

// Puts the referenced orientation back to what it was at the start of the update.
void RestoreOrientation(PATH3D* path, const QUATERNION& rotation, const VECTOR& angles) {
    if (path->rotation) *path->rotation = rotation;
    if (path->angles) *path->angles = angles;
}

}  // namespace

void PATH3D::Alloc(int n) {
    Free();
    if (n > 0) points = static_cast<PathPoint*>(MemAllocZero(sizeof(PathPoint) * static_cast<std::size_t>(n), __FILE__, __LINE__));
    capacity = points ? n : 0;
    count = 0;
    append = points;
    target = points;
}

void PATH3D::Free() {
    MemFree(points);
    points = append = target = nullptr;
    capacity = count = 0;
}

void PATH3D::AddPoint(const VECTOR& point) {
    // The slot follows the count, so an owner that only resets the count
    // cannot make the append position run past the array.
    if (count < 0 || count >= capacity || !points) return;
    // The stored index equals the point's place in the array, which NextPoint needs to find the
    // successor. Once the array is full, append points one past its end.
    points[count] = {point.x, point.y, point.z, count};
    ++count;
    append = points + count;
}

// SetSegment must run before remaining is set, because it computes segmentLength.
void FollowPath(PATH3D* path, PathPoint* point, int reorient) {
    path->target = point;
    path->SetSegment(reorient);
    if (path->Pos) path->previous = *path->Pos;
    path->remaining = path->segmentLength;
    path->patience = path->patienceReset;
    path->stalled = 0;
}

void PATH3D::SetTarget(PathPoint* point, int reorient) {
    target = point;
    SetSegment(reorient);
}

void PATH3D::SetSegment(int reorient) {
    if (!target || !HasPos(this)) return;
    const bool planar = flags & PATH_PLANAR;
    segmentStart = *Pos;
    segmentEnd = {target->x, target->y, target->z};
    direction = segmentEnd - segmentStart;
    if (planar) direction.y = 0.0f;
    segmentLength = direction.Length();
    if ((rotation || angles) && segmentLength > 0.01f) {
        const VECTOR& d = direction;
        float yaw = 0.0f, pitch;
        if (d.z == 0.0f && d.x == 0.0f) {
            pitch = d.y > 0.0f ? kHalfPi : kThreeHalfPi;
        } else {
            yaw = std::atan2(d.x, d.z);
            if (yaw < 0.0f) yaw += kTwoPi;
            pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
            if (pitch < 0.0f) pitch += kTwoPi;
        }
        // Yaw lies in 0..2π here and is not wrapped again after the half turn: a segment along +x
        // gives 1.57 and ends as 4.71.
        if (!(flags & PATH_NOHALFTURN)) yaw += 3.1415927f;
        if (!(flags & PATH_QUATERNION)) {
            computedAngles = {pitch, yaw, 0.0f};
            if (angles && reorient) *angles = computedAngles;
        } else {
            computedRotation = planar ? QuatAxisAngle(1, yaw) : QuatAxisAngle(0, pitch) * QuatAxisAngle(1, yaw);
            if (rotation && reorient) *rotation = computedRotation;
        }
    }
    // A zero length leaves the zero vector, so a follower already on its target gets a zero step
    // instead of a division by zero.
    if (segmentLength != 0.0f) direction /= segmentLength;
}

void PATH3D::NextPoint(int reorient) {
    if (!target) return;
    int next = target->index + 1;
    if (next >= count) {
        if (!(flags & PATH_LOOP)) {
            finished = 1;
            target = nullptr;
            return;
        }
        next = 0;
    }
    if (next < 0 || next >= count) return;
    FollowPath(this, &points[next], reorient);
}

void PATH3D::UpdateFollower() {
    if (!HasPos(this)) return;
    finished = 0;
    snapped = 0;
    if (!(flags & PATH_ACTIVE) || !target) return;
    const bool planar = flags & PATH_PLANAR;

    speed += acceleration;
    if (speed > maxSpeed) speed = maxSpeed;
    // Re-aiming below overwrites the orientation, so it is saved first and put back if this update
    // stalls or arrives.
    const QUATERNION savedRotation = rotation ? *rotation : QUATERNION();
    const VECTOR savedAngles = angles ? *angles : VECTOR(0, 0, 0);

    if (flags & PATH_REAIM) SetSegment(1);
    step = VectorScale(direction, speed);

    if (moveCallback) {
        CurrentFollower = this;
        moveCallback();
    } else if (!(flags & PATH_NOMOVE)) {
        Pos->x += step.x;
        Pos->z += step.z;
        if (!planar) Pos->y += step.y;
    }

    const float d = Distance(*Pos, segmentEnd, planar);
    // How much the distance shrank in this update. At most 0.2 costs one unit of patience, under
    // 0.01 two, so a blocked follower with patience 10 gives up in its fifth update.
    const float progress = remaining - d;
    if (!(flags & PATH_NOSTALL) && progress <= 0.2f) {
        patience -= progress < 0.01f ? 2 : 1;
        RestoreOrientation(this, savedRotation, savedAngles);
        if (patience <= 0) {
            target = nullptr;
            count = 0;
            append = points;
            remaining = d;
            return;
        }
        stalled = 1;
    } else {
        // The first good update after a stall only clears the mark; patience is refilled by the
        // second in a row.
        if (!stalled) patience = patienceReset;
        stalled = 0;
    }
    remaining = d;

    const float moved = Distance(previous, *Pos, planar);
    previous = *Pos;
    // Arrival means the last move was at least as long as the distance left: moving 5 with 4 left
    // arrives, with 6 left it does not.
    if (moved < d) return;

    RestoreOrientation(this, savedRotation, savedAngles);
    if (flags & PATH_SNAP) {
        snapped = 1;
        Pos->x = segmentEnd.x;
        Pos->z = segmentEnd.z;
        if (!planar) Pos->y = segmentEnd.y;
        previous = *Pos;
    }
    if (arrivalCallback) {
        CurrentFollower = this;
        arrivalCallback();
    } else {
        NextPoint(1);
    }
}
