// The client's start-up on the sample game folder as a player gets it: the
// whole process of the folder's Brenmoorclient.exe, from its exec to the main
// menu's first frame presented (BRENMOOR_EXIT_AFTER_FIRST_FRAME=1 ends it
// there), timed from outside in wall-clock time with the process's own CPU
// time beside it ("cpu_ms"); beside it, reading the same packs' bytes from
// disk. BM_Ratio reports the start-up's time over the reading's as "ratio"
// (and "cpu" in CPU time). Headless by default; with a DISPLAY, the SDL
// backend's start-up runs too, and BM_BarePresentRatio runs it in turn with a
// bare SDL2 program that shows one 640x480 frame as the backend does
// (bench_sdl_first_present) and ends: "ratio" is the client's time over the
// bare program's, the floor a start-up that shows a window cannot go under.
// The sample folder is made by tools/sample-game/make.sh from this build.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sample_folder.h"

namespace {

using SampleFolder = BenchSampleFolder;
using Clock = std::chrono::steady_clock;

SampleFolder& Sample() {
    static SampleFolder folder(BENCH_SAMPLE_MAKE, "bench-startup");
    return folder;
}

struct Run {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // the child's user and system time
    bool ok = false;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Runs a program to its end, its output thrown away.
Run RunProgram(const char* path, const char* name, const char* backend) {
    Run run;
    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        if (backend) setenv("BRENMOOR_BACKEND", backend, 1);
        setenv("BRENMOOR_EXIT_AFTER_FIRST_FRAME", "1", 1);
        execl(path, name, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return run;
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Runs the client in the sample folder until its first menu frame was shown.
Run StartClient(const char* backend) { return RunProgram("./Brenmoorclient.exe", "Brenmoorclient.exe", backend); }

// The bare SDL2 program beside this one.
Run FirstPresent() {
    static const std::string path =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bench_sdl_first_present").string();
    return RunProgram(path.c_str(), "bench_sdl_first_present", nullptr);
}

double ThreadCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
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

const char* BackendOf(const benchmark::State& state) { return state.range(0) ? "sdl" : "headless"; }

bool Usable(benchmark::State& state) {
    Sample();
    if (state.range(0) && !std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY for the SDL backend");
        return false;
    }
    return true;
}

void BM_StartUp(benchmark::State& state) {
    if (!Usable(state)) return;
    double cpu = 0;
    for (auto _ : state) {
        const Run run = StartClient(BackendOf(state));
        if (!run.ok) {
            state.SkipWithError("the client did not end after its first frame");
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        cpu += run.cpuSeconds;
    }
    state.counters["cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartUp)->ArgName("sdl")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadPacks(benchmark::State& state) {
    const SampleFolder& folder = Sample();
    for (auto _ : state) ReadPacks(folder);
}
BENCHMARK(BM_ReadPacks)->Unit(benchmark::kMillisecond);

// Both in turn within each iteration, so that both see the same machine state.
void BM_Ratio(benchmark::State& state) {
    if (!Usable(state)) return;
    const SampleFolder& folder = Sample();
    double start = 0, read = 0, cpuStart = 0, cpuRead = 0;
    for (auto _ : state) {
        const Run run = StartClient(BackendOf(state));
        if (!run.ok) {
            state.SkipWithError("the client did not end after its first frame");
            return;
        }
        const double c0 = ThreadCpuSeconds();
        const auto t0 = Clock::now();
        ReadPacks(folder);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = ThreadCpuSeconds() - c0;
        state.SetIterationTime(run.wallSeconds + seconds);
        start += run.wallSeconds;
        read += seconds;
        cpuStart += run.cpuSeconds;
        cpuRead += cpu;
    }
    state.counters["ratio"] = start / read;
    state.counters["cpu"] = cpuStart / cpuRead;
}
BENCHMARK(BM_Ratio)->ArgName("sdl")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The client's SDL start-up and the bare program's in turn within each iteration.
void BM_BarePresentRatio(benchmark::State& state) {
    Sample();
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no DISPLAY for the SDL backend");
    double client = 0, bare = 0, cpuClient = 0, cpuBare = 0;
    for (auto _ : state) {
        const Run a = StartClient("sdl"), b = FirstPresent();
        if (!a.ok || !b.ok) return state.SkipWithError("the client or the bare program did not end after its frame");
        state.SetIterationTime(a.wallSeconds + b.wallSeconds);
        client += a.wallSeconds, bare += b.wallSeconds;
        cpuClient += a.cpuSeconds, cpuBare += b.cpuSeconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["client_ms"] = 1000.0 * client / n;
    state.counters["bare_ms"] = 1000.0 * bare / n;
    state.counters["ratio"] = client / bare;
    state.counters["cpu"] = cpuClient / cpuBare;
}
BENCHMARK(BM_BarePresentRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
