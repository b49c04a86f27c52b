// Characters made from their appearance on the sample character data: one
// character (its level-0 body) with its face and clothes textures composed
// (cold), the same while another character wearing those looks keeps its
// textures in the material library (cached),
// and thirty different players entering a room (three levels each, cold).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/frontend/Cara.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/random.h"
#include "tools/chargen/CharacterArt.h"
#include "video_session.h"

namespace {

namespace fs = std::filesystem;

struct Catalogue {
    Catalogue() {
        LogSwitches.enabled = 0;
        const fs::path stage = fs::temp_directory_path() / ("bench-chargen-" + std::to_string(getpid()));
        chargen::WriteAll(stage.string());
        const fs::path game = video.folder().game();
        fs::copy(stage / "DATA" / "DATA", game / "DATA", fs::copy_options::recursive);
        fs::remove_all(stage);
        fs::create_directories(game / "DATA/CONFIG");
        for (const char* file : {"HGen.INI", "MGen.INI", "trajes2.ini", "trajesm2.ini", "animsatribs.txt"})
            fs::copy_file(fs::path(BENCH_SAMPLE_CONFIG) / file, game / "DATA/CONFIG" / file);
        PackSet.Add("LOOSE");
        if (!D3DDeviceGuid) D3DDeviceGuid = static_cast<GUID*>(std::calloc(1, sizeof(GUID)));
        *D3DDeviceGuid = IID_IDirect3DHALDevice;
        Video3D.Init();
        BaseDir[0] = 0;
        library = MemNew<MATLIB>("bench", __LINE__);
        BrenmoorWorld.materialLibrary = ModelWorld.materialLibrary = library;
        ActiveWorld = &BrenmoorWorld;
        LoadGeneradorTFF();
        LoadBaseLayerImages();
        InitAlphaTable();
        SeedRandom(1);
        CargarListaPresas();
        CargarModelosMendas();
        // Every set's bodies loaded, so that only the characters are measured.
        for (DWORD i = 0; i < ModelosHCount; ++i) LoadHeadModelSet(ModelosH[i].name, &ModelosH[i], 0, 1, false);
        for (DWORD i = 0; i < ModelosMCount; ++i) LoadHeadModelSet(ModelosM[i].name, &ModelosM[i], 0, 1, false);
        base = library->count;
    }
    // Removes the composed textures, so the next character composes again.
    void Forget() {
        for (int i = 0; i < MATLIB::kSlots; ++i) {
            const MATERIAL* m = library->slots[i].Get();
            if (m && m->name && (std::strncmp(m->name, "Cara", 4) == 0 || std::strncmp(m->name, "Ropa", 4) == 0) &&
                std::strlen(m->name) > 4)
                library->Remove(i);
        }
    }
    VideoSession video;
    MATLIB* library = nullptr;
    int base = 0;
};

Catalogue& Data() {
    static Catalogue c;
    return c;
}

// Player i of a room: looks that differ in face and clothes.
std::vector<BYTE> Player(int i) {
    const BYTE male = static_cast<BYTE>(i % 2);
    return {male, 0, 0, static_cast<BYTE>(i % (male ? 8 : 20)), static_cast<BYTE>(i % 6), static_cast<BYTE>(i % 7),
            static_cast<BYTE>(i % 4), static_cast<BYTE>(i % 41), static_cast<BYTE>(i % 3), static_cast<BYTE>((i / 3) % 3),
            static_cast<BYTE>(i % 2)};
}

void BM_CharacterCold(benchmark::State& state) {
    Catalogue& c = Data();
    std::vector<BYTE> aspect = Player(5);
    for (auto _ : state) {
        state.PauseTiming();
        c.Forget();
        state.ResumeTiming();
        COMPLEX* model = CreateHeadFromAspect(aspect.data(), 0, &BrenmoorWorld);
        benchmark::DoNotOptimize(model);
        state.PauseTiming();
        MemDelete(model);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CharacterCold)->Unit(benchmark::kMillisecond);

void BM_CharacterCached(benchmark::State& state) {
    Catalogue& c = Data();
    c.Forget();
    std::vector<BYTE> aspect = Player(5);
    // A character already in the room wears the same looks: its textures are
    // in the library (a material leaves it with the last model using it).
    COMPLEX* wearer = CreateHeadFromAspect(aspect.data(), 0, &BrenmoorWorld);
    char face[64];
    AspectFaceName(aspect.data(), face);
    if (BrenmoorWorld.FindMaterialIndex(face) < 0) {
        state.SkipWithError((std::string("no texture ") + face + ", library count " + std::to_string(c.library->count)).c_str());
        MemDelete(wearer);
        return;
    }
    for (auto _ : state) {
        COMPLEX* model = CreateHeadFromAspect(aspect.data(), 0, &BrenmoorWorld);
        benchmark::DoNotOptimize(model);
        state.PauseTiming();
        MemDelete(model);
        state.ResumeTiming();
    }
    MemDelete(wearer);
}
BENCHMARK(BM_CharacterCached)->Unit(benchmark::kMicrosecond);

// Thirty players entering a room: three levels each, their textures composed.
void BM_ThirtyPlayersEnter(benchmark::State& state) {
    Catalogue& c = Data();
    std::vector<COMPLEX*> models;
    for (auto _ : state) {
        state.PauseTiming();
        c.Forget();
        state.ResumeTiming();
        for (int i = 0; i < 30; ++i) {
            std::vector<BYTE> aspect = Player(i);
            for (int lod = 0; lod < 3; ++lod) models.push_back(CreateHeadFromAspect(aspect.data(), lod, &BrenmoorWorld));
        }
        state.PauseTiming();
        for (COMPLEX* m : models) MemDelete(m);
        models.clear();
        state.ResumeTiming();
    }
    state.counters["per_player_ms"] =
        benchmark::Counter(30.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThirtyPlayersEnter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
