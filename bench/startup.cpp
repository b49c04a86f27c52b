// The client's start-up on the sample game folder, headless, up to the first
// frame of its first screen presented (GameInit, then the menu's first frame),
// beside reading the same packs' bytes from disk. BM_Ratio reports the start-up's
// time over the reading's as "ratio" (and "cpu", in this thread's CPU time).
// The sample folder is made by tools/sample-game/make.sh from this build.

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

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

namespace {

struct SampleFolder {
    std::filesystem::path root;
    std::vector<std::filesystem::path> packs;

    SampleFolder() {
        const std::filesystem::path build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
        root = std::filesystem::temp_directory_path() / ("bench-startup-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "windows");
        setenv("BRENMOOR_WINDOWS_DIR", (root / "windows").c_str(), 1);
        const std::string command = "SAMPLE_STAGE='" + (root / "stage").string() + "' bash '" + BENCH_SAMPLE_MAKE +
                                    "' '" + build.string() + "' '" + (root / "game").string() + "' > /dev/null";
        if (std::system(command.c_str()) != 0) std::abort();
        std::filesystem::current_path(root / "game");
        for (const auto& entry : std::filesystem::directory_iterator("."))
            if (entry.path().extension() == ".PAK") packs.push_back(entry.path());
    }
    ~SampleFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

SampleFolder& Sample() {
    static SampleFolder folder;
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
