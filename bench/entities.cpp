// The per-frame entity update (path step, animation by status, turns, floor,
// model placement and level of detail) of 10, 100 and 1000 characters cloned
// from a bot model set of the sample character data. The cost per entity
// (items per second) should stay flat as the crowd grows.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Orvane/Camera.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/String.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/kernel/Brenmoor.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "tools/chargen/CharacterArt.h"
#include "pak_writer.h"
#include "texture_writer.h"
#include "tools/qln/QlnWriter.h"
#include "video_session.h"

namespace {

constexpr char kSet[] = "Guardia1";

// The skeleton shadow: one ring per bone of the sample skeleton, in a textured material.
qln::Model ShadowSkeleton() {
    qln::Model m;
    m.materials.push_back({0, "Sombra", {1, 1, 1, 1}, "SOMBRA.TGA"});
    qln::Object o;
    o.name = "BODY";
    const float heights[3] = {0, 80, 60}, widths[3] = {12, 11, 7};
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 4; ++k) o.vertices.push_back({k & 1 ? widths[b] : -widths[b], 0, k & 2 ? widths[b] : -widths[b]});
    for (std::uint32_t b = 0; b < 3; ++b) o.polygons.push_back({{4 * b, 4 * b + 3, 4 * b + 1}, 0, {}});
    o.min = {-12, 0, -12};
    o.max = {12, 165, 12};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    const char* names[3] = {"bip01", "bip01 spine", "bip01 head"};
    for (int b = 0; b < 3; ++b) {
        qln::VertexGroup g;
        g.name = names[b];
        if (b) g.parent = names[b - 1];
        g.first = static_cast<std::uint32_t>(4 * b);
        g.count = 4;
        g.transform.translationB = {0, heights[b], 0};
        m.groups.push_back(g);
    }
    return m;
}

qln::Model ShadowBlob() {
    qln::Model m;
    m.materials.push_back({0, "SombraReal", {1, 1, 1, 1}, "SOMBRA.TGA"});
    qln::Object o;
    o.name = "SHADOW";
    o.vertices = {{-25, 0.5f, -25}, {25, 0.5f, -25}, {-25, 0.5f, 25}, {25, 0.5f, 25}};
    o.polygons = {{{0, 1, 3}, 0, {}}, {{0, 3, 2}, 0, {}}};
    o.min = {-25, 0.5f, -25};
    o.max = {25, 0.5f, 25};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    return m;
}

class Crowd {
public:
    explicit Crowd(int count) : session_(std::make_unique<VideoSession>()) {
        namespace fs = std::filesystem;
        if (!session_->started() || Video3D.Init() != 1) return;
        const fs::path game = session_->folder().game(), staging = game / "staging";
        if (!chargen::WriteModels(staging.string()) || !chargen::WriteAnimations(staging.string()) ||
            !chargen::WriteShadows(staging.string()))
            return;
        for (const char* pack : {"DATA", "GFX"})
            fs::copy(staging / pack / pack, game / pack, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The crowd's shadows share one textured material each: the sample's
        // untextured ones take two library slots a character, and the
        // library's 256 slots end the crowd at about 120.
        std::ofstream(game / "SOMBRA.TGA", std::ios::binary) << WriteTga(2, 2, {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u}, 32, false);
        qln::WriteFile(ShadowSkeleton(), (game / "GFX/FX/BIPSHADOW.QLN").string());
        qln::WriteFile(ShadowBlob(), (game / "GFX/FX/SHADOW.QLN").string());
        // Loose files are read through the pack set, which needs a pack.
        PakWriter().Write(game / "BENCH.PAK");
        if (!PackSet.Add("BENCH")) return;
        BrenmoorWorld.materialLibrary = MemNew<MATLIB>("bench", __LINE__);
        ActiveWorld = &BrenmoorWorld;
        BrenmoorWorld.NewCamera({0, 400, -900}, {0, 60, 0});
        scene_ = MemNew<COMPLEX>("bench", __LINE__);
        zone_.scene = scene_;
        CurZone = &zone_;
        set_.name = StrDup(kSet);
        for (int i = 0; i < 3; ++i) {
            set_.lod[i] = MemNew<SKINNEDCOMPLEX>("bench", __LINE__);
            const std::string file = std::string("DATA\\BOTS\\") + kSet + "_" + std::to_string(i) + ".QLN";
            if (!set_.lod[i]->Load(file.c_str(), 0)) return;
        }
        for (int s = 0; s < kEntityAnimSlots; ++s)
            slots_[s] = LoadQLNAnimation(&BrenmoorWorld, (std::string("DATA\\ANIMACIONES\\") + EntityAnimNames[s] + ".qln").c_str());
        plat::SetTestClock(1000);
        // A grid of characters, a quarter of them walking on the spot, one in eight speaking.
        for (int i = 0; i < count; ++i) {
            const float p[3] = {static_cast<float>(i % 40) * 20.0f - 400.0f, 0.0f, static_cast<float>(i / 40) * 20.0f};
            ENTITY* e = CloneEntity(&set_, p);
            if (!e) return;
            e->animSet = slots_;
            if (i % 4 == 1) e->Status = WALK;
            if (i % 8 == 3) SpeakEntity(e, "un rato de charla");
        }
        ok_ = true;
    }
    ~Crowd() {
        while (EntityList.head) DeleteEntity(EntityList.head);
        for (SKINNEDCOMPLEX*& level : set_.lod) MemDelete(level);
        StrFree(&set_.name);
        zone_.scene = nullptr;
        CurZone = nullptr;
        MemDelete(scene_);
        BrenmoorWorld.Delete();
        PackSet.Clear();
        ReleaseVideo3D();
    }
    bool ok() const { return ok_; }

private:
    std::unique_ptr<VideoSession> session_;
    ZONE zone_;
    COMPLEX* scene_ = nullptr;
    ModelAnimSet set_;
    ANIMATION* slots_[kEntityAnimSlots] = {};
    bool ok_ = false;
};

void BM_UpdateEntities(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Crowd crowd(count);
    if (!crowd.ok()) {
        state.SkipWithError("the crowd could not be made");
        return;
    }
    for (auto _ : state) {
        plat::AdvanceTestClock(33);
        GetTimer();
        BrenmoorWorld.BeginRender();
        UpdateEntityPlanes();
        UpdateEntities();
        BrenmoorWorld.EndRender();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_UpdateEntities)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
