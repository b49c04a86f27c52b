// A camera's depth mesh built from its depth image (vectorising, merging flat
// cells, making the vertex buffer) beside reading the same mesh from its VCR
// cache file. BM_Ratio reports build time over read time as the counter
// "ratio": what the cache saves each time a room's camera is first shown.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Render.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/world/vectorize.h"
#include "platform/files.h"
#include "tools/roombaker/RoomBaker.h"
#include "tools/roombaker/RoomDescription.h"
#include "video_session.h"

namespace {

// A room like the sample cell: floor, walls, a platform, furniture.
const char kRoom[] = R"(room BANCO
material piedra 128 120 108
material muro 156 146 124
material madera 118 84 52
floor 1 piedra -200 -150 200 150 0
box Plataforma madera -200 0 50 -60 40 150
box Pared_N muro -220 0 150 220 220 170
box Pared_O muro -220 0 -150 -200 220 150
box Pared_E muro 200 0 -150 220 220 150
box Taburete madera 80 0 -60 120 45 -20
box Rollo madera -20 0 -10 20 90 30
camera A 150 210 -135 -60 10 70 70
sector A -200 -150 200 150 0
)";

constexpr char kVcr[] = "GFX\\VCR\\BANCO0q1.VCR";

struct Scene {
    std::unique_ptr<VideoSession> session;
    std::unique_ptr<RENDER> render;
    std::unique_ptr<WORLD> world;
    CAMERA* camera = nullptr;
    std::vector<std::uint16_t> depth;
    bool ok = false;
};

// Started by the first benchmark that needs it, ended before the program's exit.
std::unique_ptr<Scene> TheScene;

Scene& Setup() {
    if (TheScene) return *TheScene;
    TheScene = std::make_unique<Scene>();
    Scene& s = *TheScene;
    s.session = std::make_unique<VideoSession>();
    LogSwitches.enabled = 0;
    if (!s.session->started() || Video3D.Init() != 1) return s;
    s.render = std::make_unique<RENDER>();
    s.render->Init();
    CurrentVideo->SetViewport(0, 0, 640, 480, 25.0f, 7000.0f);
    room::Room r;
    std::string error;
    room::CameraImage image;
    if (!room::ParseRoom(kRoom, &r, &error) || !room::RenderCamera(r, r.cameras[0], &image)) return s;
    s.depth = image.depth;
    s.world = std::make_unique<WORLD>();
    s.world->materialLibrary = MemNew<MATLIB>("bench", __LINE__);
    const auto& c = r.cameras[0];
    s.camera = s.world->NewCamera(VECTOR{c.position.x, c.position.y, c.position.z}, VECTOR{c.target.x, c.target.y, c.target.z});
    s.camera->fov = c.fovDegrees;
    s.camera->UpdateFocal();
    s.camera->Update();
    CreateDirectoryA("GFX", nullptr);
    CreateDirectoryA("GFX\\VCR", nullptr);
    s.ok = true;
    return s;
}

// Builds the mesh at quality level 1 (and writes its cache when asked).
void Build(Scene& s, const char* vcr) {
    DepthMesh mesh;
    mesh.mergeDistance = 100.0f;
    mesh.flatnessCosine = std::cos(20.0f * 3.14159265f / 180.0f);
    if (!mesh.VectorizeDepthImage(s.render->vertexBuffers, s.camera, s.depth.data(), 640, 480, 4, 4, 21835))
        std::abort();
    mesh.MergeFlatCells();
    mesh.BuildDepthMeshVB(vcr);
    benchmark::DoNotOptimize(mesh.indexCount);
}

void Read(Scene& s) {
    DepthMesh mesh;
    if (!mesh.LoadDepthMeshVCR(s.render->vertexBuffers, kVcr, s.depth.data(), 640, 480)) std::abort();
    benchmark::DoNotOptimize(mesh.indexCount);
}

void BM_BuildDepthMesh(benchmark::State& state) {
    Scene& s = Setup();
    if (!s.ok) return state.SkipWithError("no video or no room");
    for (auto _ : state) Build(s, nullptr);
}
BENCHMARK(BM_BuildDepthMesh)->Unit(benchmark::kMillisecond);

void BM_ReadDepthMeshVCR(benchmark::State& state) {
    Scene& s = Setup();
    if (!s.ok) return state.SkipWithError("no video or no room");
    Build(s, kVcr);
    for (auto _ : state) Read(s);
}
BENCHMARK(BM_ReadDepthMeshVCR)->Unit(benchmark::kMillisecond);

void BM_Ratio(benchmark::State& state) {
    Scene& s = Setup();
    if (!s.ok) return state.SkipWithError("no video or no room");
    Build(s, kVcr);
    using Clock = std::chrono::steady_clock;
    Clock::duration build{}, read{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Build(s, nullptr);
        const auto t1 = Clock::now();
        Read(s);
        build += t1 - t0;
        read += Clock::now() - t1;
    }
    state.counters["ratio"] = std::chrono::duration<double>(build).count() / std::chrono::duration<double>(read).count();
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The world, the device and the video go down while the platform still stands.
    if (TheScene) {
        if (TheScene->world) {
            TheScene->world->Delete();
            MemDelete(TheScene->world->materialLibrary);
            TheScene->world->materialLibrary = nullptr;
        }
        TheScene->world.reset();
        if (TheScene->render) TheScene->render->Delete();
        TheScene->render.reset();
        ReleaseVideo3D();
        TheScene.reset();
    }
    return 0;
}
