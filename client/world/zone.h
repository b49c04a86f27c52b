#pragma once
// The current room (zone): its cameras, backgrounds, depth images and doors.
// For now only the settings the configuration applies and the door record's style.

#include <cstdint>

// How backgrounds and depth images load: 1 all while the room loads, 2 each
// camera's the first time it is shown.
extern int ImageLoadMode;
extern int DepthLoadMode;
// Depth-mesh quality level in use (1 until set).
extern int VectorizeQuality;
// Sets the depth-mesh quality level 1..7; other levels change nothing.
void SetVectorizeQuality(int level);
// Name of the current room, or null when there is none.
const char* GetCurZoneName();

// One door of the current room.
struct ZoneDoor {
    std::int32_t style;  // 0, 1 normal; 2 double; 3, 4 barred
};
