#pragma once
// A polyline of 3D points and a follower that moves (or watches) one position
// along it segment by segment: accelerating speed, arrival at each point, giving
// up when the position stops making progress, optional snapping and looping, and
// turning an orientation to face along the segment.

#include <cstdint>

#include "Orvane/Vector.h"

struct PathPoint {
    float x, y, z;
    std::int32_t index;  // position in the path
};

// Follower flags.
constexpr std::uint32_t PATH_ACTIVE = 0x1, PATH_LOOP = 0x2, PATH_NOMOVE = 0x8, PATH_PLANAR = 0x10,
                        PATH_SNAP = 0x20, PATH_REAIM = 0x40, PATH_QUATERNION = 0x80, PATH_NOSTALL = 0x100,
                        PATH_NOHALFTURN = 0x200;

struct PATH3D {
    PathPoint* points = nullptr;
    PathPoint* append = nullptr;  // next free slot
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    std::uint32_t flags = 0;
    PathPoint* target = nullptr;  // null: not following
    VECTOR segmentStart{0, 0, 0};
    VECTOR segmentEnd{0, 0, 0};
    VECTOR direction{0, 0, 0};
    float segmentLength = 0.0f;
    float remaining = 0.0f;
    std::int32_t patience = 0;
    std::int32_t patienceReset = 0;
    VECTOR step{0, 0, 0};
    float speed = 0.0f;
    float maxSpeed = 0.0f;
    float acceleration = 0.0f;
    VECTOR previous{0, 0, 0};
    VECTOR* Pos = nullptr;             // the position that follows (required)
    QUATERNION* rotation = nullptr;    // turned in quaternion mode
    VECTOR* angles = nullptr;          // turned otherwise (pitch, yaw, roll)
    QUATERNION computedRotation;
    VECTOR computedAngles{0, 0, 0};
    void (*moveCallback)() = nullptr;     // replaces the built-in move
    void (*arrivalCallback)() = nullptr;  // replaces the step to the next point
    std::int32_t stalled = 0;
    std::int32_t finished = 0;  // 1 in the update that passed the last point
    std::int32_t snapped = 0;   // 1 in the update that snapped onto a point
    void* userData = nullptr;

    PATH3D() = default;
    ~PATH3D() { Free(); }
    PATH3D(const PATH3D&) = delete;
    PATH3D& operator=(const PATH3D&) = delete;

    // Room for n points; the count starts at 0. On allocation failure the
    // capacity stays 0 so that nothing is stored.
    void Alloc(int n);
    void Free();
    // Appends a point when there is room; ignored otherwise.
    void AddPoint(const VECTOR& point);
    // Targets point without resetting the progress tracking.
    void SetTarget(PathPoint* point, int reorient);
    // Sets up the segment from Pos to the target and its heading.
    void SetSegment(int reorient);
    // Moves on to the point after the target (or finishes, or loops).
    void NextPoint(int reorient);
    // The per-frame step.
    void UpdateFollower();
};

// Starts following towards point (a point of this path).
void FollowPath(PATH3D* path, PathPoint* point, int reorient);

// The follower whose callback runs; valid only during the callback.
extern PATH3D* CurrentFollower;
