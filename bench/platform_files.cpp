// Name resolution and ini reads as the engine does them: many probes of mixed-
// case names in large folders, and single keys read from a large ini file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "game_folder.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace {

constexpr int kFiles = 2000;
constexpr int kSections = 2000;

// A folder of kFiles textures and an NPC text file of kSections sections.
struct Fixture {
    Fixture() {
        for (int i = 0; i < kFiles; ++i) dir.Write("GFX/Texturas/Wall" + std::to_string(i) + ".PCX", "");
        std::string ini;
        for (int s = 0; s < kSections; ++s) {
            ini += "[" + std::to_string(s) + "]\r\nn=4\r\n";
            for (int k = 1; k < 4; ++k) ini += std::to_string(k) + "=Una frase del personaje numero " + std::to_string(s) + "\r\n";
        }
        dir.Write("DATA/CONFIG/LANGUAGES/ES_Lan_NpcTxt.ini", ini);
        // Shipped data is old: let every folder and file age a few seconds so the
        // caches trust their stamps (a change time cannot be set back).
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    TempGameFolder dir;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ResolveMixedCase(benchmark::State& state) {
    fixture();
    std::string out;
    int i = 0;
    for (auto _ : state) {
        const std::string name = "gfx\\TEXTURAS\\wall" + std::to_string(i++ % kFiles) + ".pcx";
        benchmark::DoNotOptimize(plat::ResolveGamePath(name.c_str(), out));
    }
}
BENCHMARK(ResolveMixedCase);

void ProbeMissing(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        FILE* f = GameFileOpen("gfx\\texturas\\missing.pcx", "rb");
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(ProbeMissing);

void ReadNpcText(benchmark::State& state) {
    fixture();
    char out[257];
    int i = 0;
    for (auto _ : state) {
        const std::string section = std::to_string(i++ % kSections);
        benchmark::DoNotOptimize(GetPrivateProfileStringA(section.c_str(), "2", "-", out, sizeof out,
                                                          "data\\config\\languages\\ES_Lan_NpcTxt.ini"));
    }
}
BENCHMARK(ReadNpcText);

}  // namespace

BENCHMARK_MAIN();
