// The client's start-up on the sample game folder, headless, up to the first
// frame of its first screen presented (GameInit, then the menu's first frame),
// beside reading the same packs' bytes from disk. BM_Ratio reports the start-up's
// time over the reading's as "ratio" (and "cpu", in this thread's CPU time).
// The sample folder is made by tools/sample-game/make.sh from this build.

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "client/frontend/Menu.h"
#include "client/kernel/Brenmoor.h"
#include "platform/window.h"
#include "sample_folder.h"

namespace {

using SampleFolder = BenchSampleFolder;

SampleFolder& Sample() {
    static SampleFolder folder(BENCH_SAMPLE_MAKE, "bench-startup");
    return folder;
}

// The start-up and the first screen's first frame, presented.
void StartUp() {
    GameInit();
    InitMenu();
    FrameMenu();
    PresentFrame();
}

// Everything undone, so that the next start-up starts from the beginning.
void ShutDown() {
    GameShutdown();
    DestroyMainWindow();
    UnregisterClassA("Vornhal", nullptr);
}

void ReadPacks(const SampleFolder& folder) {
    std::vector<char> buffer;
    for (const std::filesystem::path& pack : folder.packs) {
        std::ifstream in(pack, std::ios::binary | std::ios::ate);
        buffer.resize(static_cast<std::size_t>(in.tellg()));
        in.seekg(0);
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_StartUp(benchmark::State& state) {
    Sample();
    for (auto _ : state) {
        StartUp();
        state.PauseTiming();
        ShutDown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

void BM_ReadPacks(benchmark::State& state) {
    const SampleFolder& folder = Sample();
    for (auto _ : state) ReadPacks(folder);
}
BENCHMARK(BM_ReadPacks)->Unit(benchmark::kMillisecond);

double ThreadCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both in turn within each iteration, so that both see the same machine state.
void BM_Ratio(benchmark::State& state) {
    const SampleFolder& folder = Sample();
    using Clock = std::chrono::steady_clock;
    Clock::duration start{}, read{};
    double cpuStart = 0, cpuRead = 0;
    for (auto _ : state) {
        const double c0 = ThreadCpuSeconds();
        const auto t0 = Clock::now();
        StartUp();
        const auto t1 = Clock::now();
        const double c1 = ThreadCpuSeconds();
        ReadPacks(folder);
        const auto t2 = Clock::now();
        const double c2 = ThreadCpuSeconds();
        state.PauseTiming();
        ShutDown();
        state.ResumeTiming();
        start += t1 - t0;
        read += t2 - t1;
        cpuStart += c1 - c0;
        cpuRead += c2 - c1;
    }
    state.counters["ratio"] = static_cast<double>(start.count()) / static_cast<double>(read.count());
    state.counters["cpu"] = cpuStart / cpuRead;
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
