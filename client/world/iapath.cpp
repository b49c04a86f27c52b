// The grid path finder. Cells sit in one linked list in an index array, ordered
// by an octile-like estimate of the distance left; in open space the search steps
// straight towards the end, along walls it follows their contour.

#include "client/world/iapath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>

PathFindParamsRecord PathFindParams;
int PathAgentSize = 11;
std::int16_t RingOffsets[kRingOffsetCount][2];

namespace {

constexpr std::uint32_t kEndOfList = 0xFFFFFFFFu;
constexpr int kMaxAgentSize = 11;
constexpr unsigned kMaxDistance = 0xFFFF;

// The work buffer: link (u32), distance (u16) and estimate word (u16) per cell.
// It stays allocated while the map size stays the same.
struct SearchBuffer {
    std::uint8_t* memory = nullptr;
    std::size_t cells = 0;
    std::uint32_t* link = nullptr;
    std::uint16_t* distance = nullptr;
    std::uint16_t* estimate = nullptr;
};
SearchBuffer Buffer;

// The state of one search.
struct Search {
    int w = 0, h = 0;
    std::uint8_t* mask = nullptr;
    int endX = 0, endY = 0, endCell = 0;
    int best = 0;
    std::uint32_t root = 0;
    bool found = false;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;  // box of the visited cells
};

bool Inside(const Search& s, int x, int y) { return x >= 0 && y >= 0 && x < s.w && y < s.h; }
bool OnBorder(const Search& s, int x, int y) { return x <= 0 || y <= 0 || x >= s.w - 1 || y >= s.h - 1; }
bool Free(const Search& s, int x, int y) { return s.mask[y * s.w + x] == 0; }

int Estimate(int ax, int ay, int ex, int ey) {
    const int dx = std::abs(ax - ex), dy = std::abs(ay - ey);
    return std::max(dx, dy) + std::min(dx, dy) / 4;
}

// Direction code of a cell towards the end cell: 0..7.
int DirectionCode(int ax, int ay, int ex, int ey) {
    const int x = ax < ex ? 1 : ax > ex ? 2 : 0;
    const int y = ay < ey ? 3 : ay > ey ? 6 : 0;
    return x + y != 0 ? x + y - 1 : 0;
}

float CellCentre(int c) { return (static_cast<float>(c) + 0.5f) * 10.0f; }

// Clamps a coordinate into [0, limit]; not-a-number becomes 0.
float ClampUnit(float v, float limit) {
    if (!(v >= 0.0f)) return 0.0f;
    return v > limit ? limit : v;
}

int CellOf(float v) { return static_cast<int>(v * 0.1f); }

// ---- Obstacles -------------------------------------------------------------------------

// Adds delta to the size x size square around an obstacle, or only to its outer
// ring (top and bottom rows, left and right columns), clipped to the map.
void StampSquare(const PathObstacle& o, int size, int delta, bool ringOnly) {
    PathFindParamsRecord& p = PathFindParams;
    const int half = size / 2;
    const int x0 = o.cellX - half, y0 = o.cellY - half, x1 = x0 + size - 1, y1 = y0 + size - 1;
    for (int y = std::max(y0, 0); y <= std::min(y1, p.height - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, p.width - 1); ++x) {
            if (ringOnly && y != y0 && y != y1 && x != x0 && x != x1) continue;
            std::uint8_t& b = p.mask[y * p.width + x];
            b = static_cast<std::uint8_t>(b + delta);
        }
}

void StampObstacles(int delta) {
    if (PathAgentSize == 0) return;
    for (PathObstacle* o = PathFindParams.obstacles; o; o = o->next)
        if (o != PathFindParams.ownObstacle) StampSquare(*o, PathAgentSize, delta, false);
}

void ShrinkAgent() {
    PathFindParamsRecord& p = PathFindParams;
    if (PathAgentSize == 0) return;
    if (PathAgentSize >= 5) {
        for (PathObstacle* o = p.obstacles; o; o = o->next)
            if (o != p.ownObstacle) StampSquare(*o, PathAgentSize, -2, true);
        PathAgentSize -= 2;
        p.agentRadius -= 10.0f;
        return;
    }
    StampObstacles(-2);
    PathAgentSize = 0;
    p.agentRadius = 0;
}

// ---- Set-up ----------------------------------------------------------------------------

bool ValidMap() {
    const PathFindParamsRecord& p = PathFindParams;
    if (p.width < 1 || p.height < 1 || !p.mask) return false;
    const std::int64_t w = p.width, h = p.height;
    return std::max(w, h) + std::min(w, h) / 4 < 4096;  // the estimate must fit in 12 bits
}

void SetAgentSize() {
    float& r = PathFindParams.agentRadius;
    if (!(r >= 0.5f)) {
        PathAgentSize = 0;
        r = 0;
        return;
    }
    const float twice = 2.0f * (r + 0.5f) + 1.0f;
    const int size = twice >= kMaxAgentSize ? kMaxAgentSize : (static_cast<int>(twice) | 1);
    PathAgentSize = std::min(size, kMaxAgentSize);
    r = static_cast<float>((PathAgentSize / 2) * 10 - 5);
}

// Moves the end point onto the destination circle: the first walkable point at the
// angles a0, a0 + k, a0 - k, ... tried from the direction back towards the start.
void FindAccessibleEndPoint() {
    PathFindParamsRecord& p = PathFindParams;
    const float radius = p.destinationRadius;
    if (!(radius > 0)) return;
    const float dx = p.startX - p.endX, dy = p.endY - p.startY;
    const float a0 = dx == 0 && dy == 0 ? 0.0f : std::atan2(dy, dx);
    const float limitX = 10.0f * static_cast<float>(p.width), limitY = 10.0f * static_cast<float>(p.height);
    const auto walkable = [&](float a, float& x, float& y) {
        x = p.endX + radius * std::cos(a);
        y = p.endY - radius * std::sin(a);
        if (!(x >= 0 && y >= 0 && x < limitX && y < limitY)) return false;
        // x just below the far edge may round up to the next cell
        return p.mask[std::min(CellOf(y), p.height - 1) * p.width + std::min(CellOf(x), p.width - 1)] == 0;
    };
    float x = 0, y = 0;
    for (float k = 0; k < 3.1415f; k += 0.3926875f) {
        if (walkable(a0 + k, x, y) || walkable(a0 - k, x, y)) {
            p.endX = x, p.endY = y;
            return;
        }
    }
    walkable(a0, x, y);
    p.endX = ClampUnit(x, limitX - 1.0f);
    p.endY = ClampUnit(y, limitY - 1.0f);
}

// Visits the cells of a line from (x0, y0) to (x1, y1) in order, stepping along
// the longer axis, until visit returns false; false when it was stopped.
template <class Visit>
bool Bresenham(int x0, int y0, int x1, int y1, Visit visit) {
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const bool alongX = dx >= dy;
    const int major = alongX ? dx : dy, minor = alongX ? dy : dx;
    int x = x0, y = y0, error = major / 2;
    for (int i = 0; i <= major; ++i) {
        if (!visit(x, y)) return false;
        error -= minor;
        if (error < 0) {
            error += major;
            (alongX ? y : x) += alongX ? sy : sx;
        }
        (alongX ? x : y) += alongX ? sx : sy;
    }
    return true;
}

// True when every cell of the line from a to b other than a is walkable. A line
// running towards smaller coordinates on its longer axis is drawn from b to a.
bool IsLineWalkable(const Search& s, int ax, int ay, int bx, int by) {
    if (ax == bx && ay == by) return true;
    const bool alongX = std::abs(bx - ax) >= std::abs(by - ay);
    const bool backwards = alongX ? bx < ax : by < ay;
    const auto free = [&](int x, int y) { return (x == ax && y == ay) || Free(s, x, y); };
    return backwards ? Bresenham(bx, by, ax, ay, free) : Bresenham(ax, ay, bx, by, free);
}

// Moves a blocked cell to a free one: the first free ring offset, then within its
// group of four the free cell nearest to (tx, ty); else along the line towards
// (tx, ty) to its first free cell or its end. With a limit (start only) a free
// cell far beyond the first wall met after an obstacle counts as none: false.
bool FreeBlockedCell(const Search& s, int& cx, int& cy, int tx, int ty, bool useLimit) {
    const std::uint8_t own = s.mask[cy * s.w + cx];
    bool obstacleSeen = own > 1;
    float limit = -1.0f;
    int found = -1;
    for (int i = 0; i < kRingOffsetCount && found < 0; ++i) {
        const int x = cx + RingOffsets[i][0], y = cy + RingOffsets[i][1];
        if (!Inside(s, x, y)) continue;
        const std::uint8_t b = s.mask[y * s.w + x];
        const float length = std::sqrt(static_cast<float>(RingOffsets[i][0] * RingOffsets[i][0] +
                                                          RingOffsets[i][1] * RingOffsets[i][1]));
        if (b == 0) {
            if (useLimit && limit >= 0 && length >= limit) return false;
            found = i;
        } else if (b > 1) {
            obstacleSeen = true;
        } else if (useLimit && obstacleSeen && limit < 0) {
            limit = length + 3.0f;
        }
    }
    if (found >= 0) {
        int bestX = cx + RingOffsets[found][0], bestY = cy + RingOffsets[found][1];
        long bestD = -1;
        for (int i = found; i < (found | 3) + 1; ++i) {
            const int x = cx + RingOffsets[i][0], y = cy + RingOffsets[i][1];
            if (!Inside(s, x, y) || !Free(s, x, y)) continue;
            const long d = static_cast<long>(x - tx) * (x - tx) + static_cast<long>(y - ty) * (y - ty);
            if (bestD < 0 || d < bestD) bestD = d, bestX = x, bestY = y;
        }
        cx = bestX, cy = bestY;
        return true;
    }
    int lastX = cx, lastY = cy;
    Bresenham(cx, cy, tx, ty, [&](int x, int y) {
        lastX = x, lastY = y;
        return !Free(s, x, y);
    });
    cx = lastX, cy = lastY;
    return true;
}

// 0 when both cells are usable (moved out of blocked cells where needed), else 1.
int CheckPathEndpoints(Search& s, int& sx, int& sy) {
    PathFindParamsRecord& p = PathFindParams;
    sx = std::clamp(sx, 0, s.w - 1), sy = std::clamp(sy, 0, s.h - 1);
    s.endX = std::clamp(s.endX, 0, s.w - 1), s.endY = std::clamp(s.endY, 0, s.h - 1);
    if (p.retry == 1)
        while (PathAgentSize != 0 && s.mask[sy * s.w + sx] > 1) ShrinkAgent();
    if (!Free(s, sx, sy) && !FreeBlockedCell(s, sx, sy, s.endX, s.endY, p.retry == 0)) return 1;
    if (!Free(s, s.endX, s.endY)) {
        FreeBlockedCell(s, s.endX, s.endY, sx, sy, false);
        p.endX = CellCentre(s.endX), p.endY = CellCentre(s.endY);
    }
    return Free(s, sx, sy) && Free(s, s.endX, s.endY) ? 0 : 1;
}

// Steps 1 to 7 of a search: 0, PATH_NO_MAP or PATH_NO_ACCESS; obstacles stay
// stamped only on 0.
int SetUp(Search& s, int& sx, int& sy) {
    PathFindParamsRecord& p = PathFindParams;
    if (!ValidMap()) return PATH_NO_MAP;
    s.w = p.width, s.h = p.height, s.mask = p.mask;
    const float limitX = 10.0f * static_cast<float>(s.w) - 1.0f, limitY = 10.0f * static_cast<float>(s.h) - 1.0f;
    p.startX = ClampUnit(p.startX, limitX), p.startY = ClampUnit(p.startY, limitY);
    p.endX = ClampUnit(p.endX, limitX), p.endY = ClampUnit(p.endY, limitY);
    SetAgentSize();
    StampObstacles(2);
    FindAccessibleEndPoint();
    sx = CellOf(p.startX), sy = CellOf(p.startY);
    s.endX = CellOf(p.endX), s.endY = CellOf(p.endY);
    if (CheckPathEndpoints(s, sx, sy) != 0) {
        StampObstacles(-2);
        return PATH_NO_ACCESS;
    }
    s.endCell = s.endY * s.w + s.endX;
    return 0;
}

// ---- Search ----------------------------------------------------------------------------

bool AllocateBuffer(std::size_t cells) {
    if (Buffer.memory && Buffer.cells != cells) FreePathFinder();
    if (Buffer.memory) return true;
    Buffer.memory = new (std::nothrow) std::uint8_t[cells * 8];
    if (!Buffer.memory) return false;
    Buffer.cells = cells;
    Buffer.link = reinterpret_cast<std::uint32_t*>(Buffer.memory);
    Buffer.distance = reinterpret_cast<std::uint16_t*>(Buffer.memory + cells * 4);
    Buffer.estimate = reinterpret_cast<std::uint16_t*>(Buffer.memory + cells * 6);
    std::fill_n(Buffer.distance, cells, std::uint16_t{0});
    return true;
}

void StartSearch(Search& s, int sx, int sy) {
    const std::uint32_t start = static_cast<std::uint32_t>(sy * s.w + sx);
    Buffer.link[start] = kEndOfList;
    Buffer.distance[start] = 1;
    s.best = Estimate(sx, sy, s.endX, s.endY);
    Buffer.estimate[start] = static_cast<std::uint16_t>(s.best);
    s.root = start;
    s.found = false;
    s.minX = s.maxX = sx, s.minY = s.maxY = sy;
}

// Zeroes the distances of every visited cell (all lie in the box of the search).
void ClearSearchMarks(const Search& s) {
    for (int y = s.minY; y <= s.maxY; ++y)
        std::fill_n(Buffer.distance + y * s.w + s.minX, s.maxX - s.minX + 1, std::uint16_t{0});
}

// Adds cell (x, y) reached from cell from at the given cost. A cell whose cost
// from the start would not fit in 16 bits is not added: the search ends short of it.
void AddSearchCell(Search& s, std::uint32_t from, int x, int y, int cost, int word) {
    const unsigned distance = Buffer.distance[from] + static_cast<unsigned>(cost);
    if (distance > kMaxDistance) return;
    const std::uint32_t n = static_cast<std::uint32_t>(y * s.w + x);
    const int h = Estimate(x, y, s.endX, s.endY);
    if (h < s.best) s.best = h, s.root = n;
    Buffer.estimate[n] = static_cast<std::uint16_t>(h + word * 4096);
    Buffer.distance[n] = static_cast<std::uint16_t>(distance);
    std::uint32_t prev = from, next = Buffer.link[from];
    while (next != kEndOfList && (Buffer.estimate[next] & 0xFFF) <= h) prev = next, next = Buffer.link[next];
    Buffer.link[n] = next;
    Buffer.link[prev] = n;
    s.minX = std::min(s.minX, x), s.maxX = std::max(s.maxX, x);
    s.minY = std::min(s.minY, y), s.maxY = std::max(s.maxY, y);
    if (static_cast<int>(n) == s.endCell) s.found = true;
}

bool Unvisited(const Search& s, int x, int y) { return Free(s, x, y) && Buffer.distance[y * s.w + x] == 0; }

bool HasBlockedSide(const Search& s, int x, int y) {
    return !Free(s, x - 1, y) || !Free(s, x + 1, y) || !Free(s, x, y - 1) || !Free(s, x, y + 1);
}

// Neighbours in the order left, right, up, down, up-left, down-left, up-right, down-right.
constexpr int kNeighbours[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// Collects the unvisited walkable neighbours of (x, y), then adds those at an
// obstacle's side with the cell's direction word. Cells in open space are
// reached by straight steps only; border cells never.
void ExpandNeighbours(Search& s, std::uint32_t cell, int x, int y, int word) {
    int collected[8][3];
    int count = 0;
    for (const auto& d : kNeighbours) {
        const int nx = x + d[0], ny = y + d[1];
        if (Inside(s, nx, ny) && Unvisited(s, nx, ny)) {
            collected[count][0] = nx, collected[count][1] = ny;
            collected[count++][2] = d[0] != 0 && d[1] != 0 ? 14 : 10;
        }
    }
    for (int i = 0; i < count; ++i) {
        const int nx = collected[i][0], ny = collected[i][1];
        if (!OnBorder(s, nx, ny) && HasBlockedSide(s, nx, ny) && Buffer.distance[ny * s.w + nx] == 0)
            AddSearchCell(s, cell, nx, ny, collected[i][2], word);
    }
}

void ExpandCell(Search& s, std::uint32_t cell) {
    const int x = static_cast<int>(cell) % s.w, y = static_cast<int>(cell) / s.w;
    const int tx = x + (s.endX > x) - (s.endX < x), ty = y + (s.endY > y) - (s.endY < y);
    const int code = DirectionCode(x, y, s.endX, s.endY);
    const int stored = Buffer.estimate[cell] >> 12;
    int word = stored >> 1 == code ? stored : code * 2;
    if (!(word & 1) && !OnBorder(s, tx, ty) && Free(s, tx, ty) && !HasBlockedSide(s, tx, ty) &&
        Buffer.distance[ty * s.w + tx] == 0) {
        AddSearchCell(s, cell, tx, ty, tx != x && ty != y ? 14 : 10, 0);
        word |= 1;
        Buffer.estimate[cell] = static_cast<std::uint16_t>((Buffer.estimate[cell] & 0xFFF) | (word << 12));
    }
    ExpandNeighbours(s, cell, x, y, word);
}

// Runs the passes of the search; shrinks the agent and starts again when stuck.
void RunSearch(Search& s, int sx, int sy) {
    StartSearch(s, sx, sy);
    for (;;) {
        const int before = s.best;
        Buffer.estimate[s.root] &= 0xFFF;
        for (std::uint32_t c = s.root; c != kEndOfList && !s.found; c = Buffer.link[c]) ExpandCell(s, c);
        if (s.found) return;
        if (s.best != before) continue;
        if (PathFindParams.retry == 0 || PathAgentSize == 0) return;
        ShrinkAgent();
        ClearSearchMarks(s);
        StartSearch(s, sx, sy);
    }
}

// Traces the route back along decreasing cost into the link array (cells as
// y << 16 | x); each cell's cost is below the last one's, so the route never
// holds more cells than the map. Returns the count.
std::size_t TraceRouteCells(const Search& s, std::uint32_t cell) {
    std::size_t n = 0;
    int x = static_cast<int>(cell) % s.w, y = static_cast<int>(cell) / s.w;
    for (;;) {
        Buffer.link[n++] = static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(x);
        unsigned smallest = Buffer.distance[y * s.w + x];
        int nextX = -1, nextY = -1;
        for (const auto& d : kNeighbours) {
            const int nx = x + d[0], ny = y + d[1];
            if (!Inside(s, nx, ny)) continue;
            const unsigned dist = Buffer.distance[ny * s.w + nx];
            if (dist != 0 && dist <= smallest) smallest = dist, nextX = nx, nextY = ny;
        }
        if (nextX < 0 || Buffer.distance[nextY * s.w + nextX] == Buffer.distance[y * s.w + x]) return n;
        x = nextX, y = nextY;
    }
}

void BuildRoutePoints(const Search& s, std::size_t n, bool startPositionBlocked) {
    PathFindParamsRecord& p = PathFindParams;
    const auto cx = [](std::size_t i) { return static_cast<int>(Buffer.link[i] & 0xFFFF); };
    const auto cy = [](std::size_t i) { return static_cast<int>(Buffer.link[i] >> 16); };
    const auto visible = [&](std::size_t a, std::size_t b) { return IsLineWalkable(s, cx(a), cy(a), cx(b), cy(b)); };
    const auto append = [&](std::size_t i) {
        p.route[p.pointCount][0] = CellCentre(cx(i));
        p.route[p.pointCount][1] = CellCentre(cy(i));
        return ++p.pointCount < kPathMaxPoints;
    };
    p.pointCount = 0;
    append(0);
    std::size_t i = 0;
    const std::size_t last = n - 1;
    while (i < last) {
        if (visible(i, last)) {
            i = last;
        } else {
            std::size_t lo = i, hi = last;
            while (lo + 1 < hi) {
                const std::size_t mid = (lo + hi) / 2;
                (visible(i, mid) ? lo : hi) = mid;
            }
            if (lo == i) {
                ++i;
                while (i < last && !visible(i, i + 1)) ++i;
            } else {
                i = lo;
            }
        }
        if (i != last) {
            if (!append(i)) break;
        } else if (startPositionBlocked) {
            append(i);
        }
    }
    std::reverse(p.route, p.route + p.pointCount);
}

void BuildRingOffsets() {
    struct Pair {
        int i, j;
    };
    Pair pairs[528];
    int n = 0;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j <= i; ++j) pairs[n++] = {i, j};
    std::stable_sort(pairs, pairs + n, [](Pair a, Pair b) { return a.i * a.i + a.j * a.j < b.i * b.i + b.j * b.j; });
    int k = 0;
    const auto put = [&](int x, int y) {
        RingOffsets[k][0] = static_cast<std::int16_t>(x);
        RingOffsets[k++][1] = static_cast<std::int16_t>(y);
    };
    for (int q = 1; q < n; ++q) {
        const int i = pairs[q].i, j = pairs[q].j;
        put(i, j), put(-i, j);
        if (j != 0) put(i, -j), put(-i, -j);
        if (i != j) {
            put(j, i), put(j, -i);
            if (j != 0) put(-j, i), put(-j, -i);
        }
    }
}

}  // namespace

void InitPathFinder() {
    FreePathFinder();
    PathFindParams = PathFindParamsRecord{};
    PathAgentSize = kMaxAgentSize;
    BuildRingOffsets();
}

void FreePathFinder() {
    delete[] Buffer.memory;
    Buffer = SearchBuffer{};
}

int PathFindTruncate() {
    Search s;
    int sx = 0, sy = 0;
    const int result = SetUp(s, sx, sy);
    if (result == 0) StampObstacles(-2);
    return result;
}

int path_find() {
    PathFindParamsRecord& p = PathFindParams;
    Search s;
    int sx = 0, sy = 0;
    const int result = SetUp(s, sx, sy);
    if (result != 0) return result;
    if (sy * s.w + sx == s.endCell) {
        p.route[0][0] = CellCentre(s.endX), p.route[0][1] = CellCentre(s.endY);
        p.pointCount = 1;
        StampObstacles(-2);
        return PATH_OK;
    }
    if (!AllocateBuffer(static_cast<std::size_t>(s.w) * static_cast<std::size_t>(s.h))) {
        StampObstacles(-2);
        return PATH_NO_MEMORY;
    }
    RunSearch(s, sx, sy);
    const std::size_t n = TraceRouteCells(s, s.found ? static_cast<std::uint32_t>(s.endCell) : s.root);
    ClearSearchMarks(s);
    const bool startPositionBlocked = !Free(s, CellOf(p.startX), CellOf(p.startY));
    BuildRoutePoints(s, n, startPositionBlocked);
    StampObstacles(-2);
    return p.pointCount == kPathMaxPoints ? PATH_TOO_COMPLEX : PATH_OK;
}
