// The per-frame entity update (path step, animation by status, turns, floor,
// model placement and level of detail) of 10, 100 and 1000 characters cloned
// from a bot model set of the sample character data. The cost per entity
// (items per second) should stay flat as the crowd grows.
// WalkingCrowd: 100 of them walking from goal to goal over the baked sample
// cell with their effects (the player's markers, blood drops and their splats),
// the entity and effect steps of one frame of the main world.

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
#include "client/world/blood.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "client/world/fx.h"
#include "client/world/particle.h"
#include "client/world/zone.h"
#include "Orvane/Ident.h"
#include "Orvane/Render.h"
#include "platform/clock.h"
#include "platform/rand.h"
#include "platform/testing.h"
#include "tools/chargen/CharacterArt.h"
#include "tools/fxart/FxArt.h"
#include "pak_writer.h"
#include "texture_writer.h"
#include "tools/qln/QlnWriter.h"
#include "room_frame.h"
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

// The sample character data as loose files of the game folder, with the
// crowd's shadows: those share one textured material each, where the sample's
// untextured ones take two library slots a character and the library's 256
// slots end a crowd at about 120.
bool WriteCharacterData(const std::filesystem::path& game) {
    namespace fs = std::filesystem;
    const fs::path staging = game / "staging";
    if (!chargen::WriteModels(staging.string()) || !chargen::WriteAnimations(staging.string()) ||
        !chargen::WriteShadows(staging.string()))
        return false;
    for (const char* pack : {"DATA", "GFX"})
        fs::copy(staging / pack / pack, game / pack, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove_all(staging);
    std::ofstream(game / "SOMBRA.TGA", std::ios::binary) << WriteTga(2, 2, {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u}, 32, false);
    return qln::WriteFile(ShadowSkeleton(), (game / "GFX/FX/BIPSHADOW.QLN").string()) &&
           qln::WriteFile(ShadowBlob(), (game / "GFX/FX/SHADOW.QLN").string());
}

// The bot model set's three levels and the animation slots, into the main world.
bool LoadCharacterSet(ModelAnimSet& set, ANIMATION* (&slots)[kEntityAnimSlots]) {
    set.name = StrDup(kSet);
    for (int i = 0; i < 3; ++i) {
        set.lod[i] = MemNew<SKINNEDCOMPLEX>("bench", __LINE__);
        const std::string file = std::string("DATA\\BOTS\\") + kSet + "_" + std::to_string(i) + ".QLN";
        if (!set.lod[i]->Load(file.c_str(), 0)) return false;
    }
    for (int s = 0; s < kEntityAnimSlots; ++s)
        slots[s] = LoadQLNAnimation(&BrenmoorWorld, (std::string("DATA\\ANIMACIONES\\") + EntityAnimNames[s] + ".qln").c_str());
    return true;
}

void FreeCharacterSet(ModelAnimSet& set) {
    for (SKINNEDCOMPLEX*& level : set.lod) MemDelete(level), level = nullptr;
    StrFree(&set.name);
}

class Crowd {
public:
    explicit Crowd(int count) : session_(std::make_unique<VideoSession>()) {
        if (!session_->started() || Video3D.Init() != 1) return;
        const std::filesystem::path game = session_->folder().game();
        if (!WriteCharacterData(game)) return;
        // Loose files are read through the pack set, which needs a pack.
        PakWriter().Write(game / "BENCH.PAK");
        if (!PackSet.Add("BENCH")) return;
        BrenmoorWorld.materialLibrary = MemNew<MATLIB>("bench", __LINE__);
        ActiveWorld = &BrenmoorWorld;
        BrenmoorWorld.NewCamera({0, 400, -900}, {0, 60, 0});
        scene_ = MemNew<COMPLEX>("bench", __LINE__);
        zone_.scene = scene_;
        CurZone = &zone_;
        if (!LoadCharacterSet(set_, slots_)) return;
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
        FreeCharacterSet(set_);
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

class WalkingCrowd {
public:
    explicit WalkingCrowd(int count) : session_(std::make_unique<VideoSession>()) {
        if (!session_->started() || !StartRoomRender(render_)) return;
        const std::filesystem::path game = session_->folder().game();
        if (!BakeSampleRoom(session_->folder(), "CELDA_A", fxart::WriteFxArt) || !WriteCharacterData(game)) return;
        if (!(zone_ = OpenBakedRoom(session_->folder(), *render_, "CELDA_A"))) return;
        if (!LoadCharacterSet(set_, slots_)) return;
        // The walks' root motion, as the game prepares it.
        for (int slot : {ANIM_ANDAR, ANIM_CORRER, ANIM_ANDARATRAS}) SetupMov(slots_[slot], 0x800, nullptr, "bip01");
        addedPath_ = !SearchPath.Contains(kTextures);
        if (addedPath_) SearchPath.Add(kTextures);
        game_status = BRENMOOR;
        if (!LoadClickMarkers()) return;
        plat::SetTestClock(1000);
        GetTimer();
        plat::srand(1);
        for (int i = 0; i < count; ++i) {
            const VECTOR at = FloorPoint();
            const float p[3] = {at.x, 0.0f, at.z};
            ENTITY* e = CloneEntity(&set_, p);
            if (!e) return;
            e->animSet = slots_;
        }
        ClientEntity = EntityList.head;
        ok_ = true;
    }
    ~WalkingCrowd() {
        FreeBloodSplats();
        FreeAllFx();
        FreeParticleSystems();
        ArrowModel = nullptr;
        while (EntityList.head) DeleteEntity(EntityList.head);
        ClientEntity = nullptr;
        FreeCharacterSet(set_);
        zone_.reset();
        CurZone = nullptr;
        BrenmoorWorld.Delete();  // with its material library
        ActiveWorld = nullptr;
        CurrentRender = nullptr;
        if (addedPath_) SearchPath.Remove(kTextures);
        PackSet.Clear();
        if (render_) render_->Delete();
        render_.reset();
        ReleaseVideo3D();
        plat::UseRealClock();
    }
    bool ok() const { return ok_; }

    // One frame of the main world's entity and effect steps. A character that
    // stands walks on to a new goal; every character bleeds once every three
    // seconds, in turn.
    void Frame() {
        plat::AdvanceTestClock(33);
        GetTimer();
        ++frame_;
        int i = 0;
        for (ENTITY* e = EntityList.head; e; e = e->next, ++i) {
            if (e->Status == STOP && e->path.count == 0 && !(e->flags & TOPLANE)) {
                const VECTOR goal = FloorPoint();
                e->GO(goal, WALK, GO_NO_BACKWALK | GO_RETRY);  // the player's shows the click marker
            }
            if ((frame_ + i * 9) % 90 == 0) AddBloodDrops(e);
        }
        BrenmoorWorld.BeginRender();
        UpdateEntityPlanes();
        UpdateEntities();
        UpdateEffects();
        BrenmoorWorld.EndRender();
    }

    static int Walking() {
        int n = 0;
        for (const ENTITY* e = EntityList.head; e; e = e->next) n += e->Status != STOP;
        return n;
    }
    static int LiveParticles() {
        int n = 0;
        for (const ParticleSystem* ps = ParticleSystemList.head; ps; ps = ps->next) n += ps->liveCount;
        return n;
    }
    static int Splats() {
        int n = 0;
        for (const BloodSplat* s : BloodSplatSlots.slot) n += s != nullptr;
        return n;
    }

private:
    VECTOR FloorPoint() const { return RandomFloorPoint(*zone_); }
    static constexpr const char* kTextures = "GFX\\TEXTURAS\\";
    std::unique_ptr<VideoSession> session_;
    std::unique_ptr<RENDER> render_;
    std::unique_ptr<ZONE> zone_;
    ModelAnimSet set_;
    ANIMATION* slots_[kEntityAnimSlots] = {};
    bool addedPath_ = false;
    bool ok_ = false;
    int frame_ = 0;
};

void BM_WalkingCrowdWithEffects(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    WalkingCrowd crowd(count);
    if (!crowd.ok()) {
        state.SkipWithError("the room or the crowd could not be made");
        return;
    }
    // Three seconds first, so that every character walks and bleeds.
    for (int i = 0; i < 90; ++i) crowd.Frame();
    for (auto _ : state) crowd.Frame();
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["walking"] = WalkingCrowd::Walking();
    state.counters["particles"] = WalkingCrowd::LiveParticles();
    state.counters["splats"] = WalkingCrowd::Splats();
    state.counters["effects"] = FxList.count;
}
BENCHMARK(BM_WalkingCrowdWithEffects)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
