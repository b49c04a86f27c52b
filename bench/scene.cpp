// Per-frame cost of the scene: a model instance's update and render (software
// transform, lighting, back-face culling and index lists) on a recording device,
// and the preparation of a mesh with vertex duplication.

#include <benchmark/benchmark.h>

#include <cmath>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "d3d_recorder.h"

namespace {

// A sphere-like grid of n x n quads around (0, 0, 300), facing outwards.
void FillGrid(OBJECT& mesh, int n) {
    mesh.Alloc((n + 1) * (n + 1), 2 * n * n);
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            const float a = 3.1415927f * i / n, b = 6.2831855f * j / n;
            MeshVertex* v = mesh.AddVertex(100 * std::sin(a) * std::cos(b), 100 * std::cos(a),
                                           300 + 100 * std::sin(a) * std::sin(b));
            v->normal = {std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b)};
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int k = i * (n + 1) + j;
            mesh.AddFace(k, k + n + 1, k + 1)->material = static_cast<std::uint8_t>(j % 4);
            mesh.AddFace(k + 1, k + n + 1, k + n + 2)->material = static_cast<std::uint8_t>(j % 4);
        }
    }
}

void BM_UpdateAndRenderComplex(benchmark::State& state) {
    LogEnabled = 0;
    RecordingDevice device;
    IDirect3DDevice7* saved = D3DDevice;
    D3DDevice = &device;
    WORLD world;
    world.NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
    COMPLEX* model = MemNew<COMPLEX>("bench", __LINE__);
    model->flags = COMPLEX_ACTIVE | COMPLEX_LIGHTING;
    OBJECT* mesh = model->NewObject("sphere");
    FillGrid(*mesh, static_cast<int>(state.range(0)));
    CStaticObj::Done(*mesh, 1 | 4);
    world.AddComplex(model);
    for (auto _ : state) {
        world.BeginRender();
        world.RenderComplexes();
        world.EndRender();
        device.calls.clear();
    }
    state.SetItemsProcessed(state.iterations() * mesh->faceCount);
    world.Delete();
    D3DDevice = saved;
}
BENCHMARK(BM_UpdateAndRenderComplex)->Arg(16)->Arg(64)->Arg(128);

void BM_PrepareWithDuplication(benchmark::State& state) {
    LogEnabled = 0;
    for (auto _ : state) {
        OBJECT mesh;
        FillGrid(mesh, static_cast<int>(state.range(0)));
        CStaticObj::Done(mesh, 2 | 4);
        benchmark::DoNotOptimize(mesh.vertexCount);
    }
}
BENCHMARK(BM_PrepareWithDuplication)->Arg(32)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
