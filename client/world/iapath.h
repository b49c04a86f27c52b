#pragma once
// The grid path finder over a floor plane's walk mask: a best-first contour
// search on cells of 10 world units, the route traced back and shortened by
// line-of-sight shortcuts. Positions are in path units (a tenth of a cell).
// One global parameter record and one work buffer; main thread only.

#include <cstdint>

// An obstacle cell that a search stamps into the mask (the size x size square of
// the agent around it). Whatever walks keeps one of these inside its own record
// and links it into the list it hands the path finder; its own record is then
// named as the own obstacle so that it is skipped.
struct PathObstacle {
    std::int32_t cellX = 0, cellY = 0;
    PathObstacle* next = nullptr;
};

constexpr int kPathMaxPoints = 512;

// The path finder's one parameter record: inputs, then outputs.
struct PathFindParamsRecord {
    std::int32_t retry = 1;              // 1: shrink the agent and search again when stuck
    std::uint8_t* mask = nullptr;        // the plane's walk mask (0 walkable); null: no valid map
    std::int32_t width = 0, height = 0;  // the mask's size in cells
    float startX = 0, startY = 0;        // clamped in place
    float endX = 0, endY = 0;            // clamped and possibly moved in place
    PathObstacle* obstacles = nullptr;   // cells to avoid; the own obstacle is skipped
    PathObstacle* ownObstacle = nullptr;
    float destinationRadius = 0;         // > 0: the walk may end on this circle around the end
    float agentRadius = 45.0f;           // in: collision radius; out: the effective radius
    float route[kPathMaxPoints][2] = {}; // from the first point after the start to the end
    std::int32_t pointCount = 0;
};
// -- One game: reset by InitPathFinder (InitMainGame), overwritten by each search --
extern PathFindParamsRecord PathFindParams;

// Results of path_find.
enum PathFindResult {
    PATH_OK = 0,          // route found, or the best reachable part of it
    PATH_NO_MAP = 1,      // no valid search map
    PATH_NO_ACCESS = 2,   // the start or the end cell is not in an accessible area
    PATH_NO_MEMORY = 3,   // no memory for the search buffer
    PATH_TOO_COMPLEX = 4, // the route fills all 512 points
};

// -- One game: the agent overwritten by each search; the table built by
// InitPathFinder (InitMainGame), plain values; the search buffer freed by
// FreePathFinder (FreeMainGame) --
// Side in cells of the square each obstacle occupies during a search (0..11, odd or 0).
extern int PathAgentSize;
// Cell offsets within 31 cells of the origin, by increasing length, in groups of
// four of one length (built by InitPathFinder).
constexpr int kRingOffsetCount = 3968;
extern std::int16_t RingOffsets[kRingOffsetCount][2];

// Resets the record and the agent to their defaults and builds RingOffsets.
void InitPathFinder();
// Frees the search buffer.
void FreePathFinder();
// Searches a route from the start to the end of PathFindParams; a PathFindResult.
int path_find();
// The set-up of path_find without the search: 0, 1 or 2; on 0 the end is the
// reachable end point (on the destination circle, out of blocked cells).
int PathFindTruncate();
