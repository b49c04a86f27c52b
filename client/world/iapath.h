#pragma once
// The grid path finder over a floor plane's walk mask. For now only the
// parameter record, the truncation that the zone's edge cursor uses and the
// start and end that the main game calls.

#include <cstdint>

struct PathObstacle {
    std::int32_t cellX = 0, cellY = 0;
    PathObstacle* next = nullptr;
};

// The path finder's one parameter record: inputs, then outputs. Positions are
// in path units (a tenth of a 10-unit cell).
struct PathFindParamsRecord {
    std::int32_t retry = 1;
    std::uint8_t* mask = nullptr;  // the plane's walk mask; null: no valid map
    std::int32_t width = 0, height = 0;
    float startX = 0, startY = 0;
    float endX = 0, endY = 0;
    PathObstacle* obstacles = nullptr;
    PathObstacle* ownObstacle = nullptr;
    float destinationRadius = 0;
    float agentRadius = 45.0f;
    float route[512][2] = {};
    std::int32_t pointCount = 0;
};
extern PathFindParamsRecord PathFindParams;

// Set-up of a search without the search: 0, 1 or 2; on 0 the end is the
// reachable end point. For now: 1 without a map, else 0 with the end unchanged.
int PathFindTruncate();

// The path finder's buffers, made when the main game starts and freed at its
// end. For now: nothing is made.
void InitPathFinder();
void FreePathFinder();
