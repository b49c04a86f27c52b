// The path finder on the largest grid a mask can give (3276 x 3276 cells: the
// estimate's 12 bits) with long walls to go round, beside a plain breadth-first
// search of the same grid between the same cells; BM_Ratio reports the path
// finder's time over the breadth-first search's as "ratio". Also a particle
// system of 300 live particles updated once a frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "Orvane/AppFrame.h"
#include "client/world/iapath.h"
#include "client/world/particle.h"
#include "platform/rand.h"

namespace {

constexpr int kSide = 3276;

// Open floor with a wall every 400 columns, open alternately at the top and the bottom.
std::vector<std::uint8_t>& LargeMask() {
    static std::vector<std::uint8_t> mask;
    if (mask.empty()) {
        mask.assign(static_cast<std::size_t>(kSide) * kSide, 0);
        for (int x = 400, k = 0; x < kSide - 400; x += 400, ++k)
            for (int y = k % 2 ? 200 : 0; y < (k % 2 ? kSide : kSide - 200); ++y)
                mask[static_cast<std::size_t>(y) * kSide + x] = 1;
    }
    return mask;
}

int FindPath() {
    PathFindParams.mask = LargeMask().data();
    PathFindParams.width = PathFindParams.height = kSide;
    PathFindParams.startX = 505, PathFindParams.startY = 16005;
    PathFindParams.endX = 32205, PathFindParams.endY = 16005;
    PathFindParams.agentRadius = 0;
    PathFindParams.retry = 0;
    return path_find();
}

// Steps of the shortest 8-connected walk between the same cells, or -1. Like
// the path finder, it keeps its buffers from one search to the next: the marks
// are set once for the whole grid and only the cells a search reached are
// cleared after it, and the queue keeps its storage.
int BreadthFirst() {
    const std::vector<std::uint8_t>& mask = LargeMask();
    static std::vector<std::int32_t> seen(mask.size(), -1);
    static std::vector<std::int32_t> queue;  // every cell reached, in order; read from head
    queue.clear();
    const std::int32_t start = 1600 * kSide + 50, end = 1600 * kSide + 3220;
    seen[start] = 0;
    queue.push_back(start);
    int steps = -1;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::int32_t c = queue[head];
        if (c == end) {
            steps = seen[c];
            break;
        }
        const int x = c % kSide, y = c / kSide;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) continue;
                const std::int32_t n = ny * kSide + nx;
                if (mask[n] || seen[n] >= 0) continue;
                seen[n] = seen[c] + 1;
                queue.push_back(n);
            }
    }
    for (const std::int32_t c : queue) seen[c] = -1;
    return steps;
}

void BM_PathFindLargestGrid(benchmark::State& state) {
    InitPathFinder();
    for (auto _ : state) benchmark::DoNotOptimize(FindPath());
    state.counters["points"] = PathFindParams.pointCount;
    FreePathFinder();
}
BENCHMARK(BM_PathFindLargestGrid)->Unit(benchmark::kMillisecond);

void BM_BreadthFirstLargestGrid(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BreadthFirst());
}
BENCHMARK(BM_BreadthFirstLargestGrid)->Unit(benchmark::kMillisecond);

void BM_Ratio(benchmark::State& state) {
    InitPathFinder();
    double finder = 0, plain = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(FindPath());
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BreadthFirst());
        const auto t2 = std::chrono::steady_clock::now();
        finder += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = plain > 0 ? finder / plain : 0;
    FreePathFinder();
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond);

// 300 live particles under gravity, each frame 16 ms later; dead ones are reborn.
void BM_ParticleSystemUpdate(benchmark::State& state) {
    plat::srand(1);
    EngineTime = 1000;
    ParticleSystem ps;
    ps.elevation = 1.2f, ps.elevationVar = 0.3f, ps.azimuthVar = 3.1f;
    ps.speed = 300, ps.speedVar = 100;
    ps.life = 1.5f, ps.lifeVar = 0.5f;
    ps.rate = 40, ps.rateVar = 10;
    ps.floorY = -200;
    ps.lastUpdate = EngineTime;
    for (int i = 0; i < 200; ++i) EngineTime += 16, UpdateParticleSystem(&ps);
    for (auto _ : state) {
        EngineTime += 16;
        benchmark::DoNotOptimize(UpdateParticleSystem(&ps));
    }
    state.counters["live"] = ps.liveCount;
}
BENCHMARK(BM_ParticleSystemUpdate);

}  // namespace

BENCHMARK_MAIN();
