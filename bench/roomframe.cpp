// A frame of the baked sample cell with 10 and 100 characters through the client's
// room path, beside the rasteriser's own frame of the same triangles (see
// support/room_frame.h). The ratio counter is client time over raster time:
// what the client adds to the drawing (background and depth transfers, the
// zone's step, the world's transform, lighting and clipping).

#include <benchmark/benchmark.h>

#include "room_frame.h"

int main(int argc, char** argv) {
    for (int n : {10, 100}) RegisterRoomFrameBenchmark(n);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
