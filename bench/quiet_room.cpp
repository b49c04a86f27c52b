// A player's client idling in a quiet room, as the player runs it: the sample
// folder's Brenmoorclient.exe, started by the launcher's Play under a private
// X server (Xvfb, 1024 x 768, no window manager) and driven as a person drives
// it (xdotool; tests/support/x_road.h): the licence, the sample account's
// login, its first character played into the first room of the stand-in game
// server, where it stands alone with its window focused. Over a minute of
// wall time (the first argument after the benchmark's own, in seconds, when
// given) its CPU time is read from /proc/<pid>/stat: "cpu_share" is the share
// of one core it used. Then the bare SDL2 program (bench_sdl_first_present)
// shows a 640x480 frame 60 times a second for as long on the same display:
// "bare_share" is its share and "ratio" the client's over it. Run with frame
// pacing as players get it (pacing:1) and with free-running frames (pacing:0,
// BRENMOOR_FRAME_PACING=0). BENCH_CLIENT_PROGRAM names another client program
// to run in the folder's place (an earlier build's, for a comparison).
// Needs Xvfb, xdotool and ImageMagick's import; one iteration each.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "launcher_road.h"

namespace {

double g_seconds = 60;

// The process's user and system time so far, in seconds; negative when unknown.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The bare SDL2 program's share of a core while it shows frames at 60 Hz for `seconds`; negative when it failed.
double BareShare(double seconds) {
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bench_sdl_first_present").string();
    const std::string length = std::to_string(seconds);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        execl(program.c_str(), "bench_sdl_first_present", length.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    auto secondsOf = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return (secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime)) / wall;
}

void BM_QuietRoom(benchmark::State& state) {
    const bool pacing = state.range(0) != 0;
    for (auto _ : state) {
        if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
            return state.SkipWithError("Xvfb and xdotool are needed");
        if (!pacing) setenv("BRENMOOR_FRAME_PACING", "0", 1);
        RoadFromPlay play;
        if (const char* other = std::getenv("BENCH_CLIENT_PROGRAM"))
            play.madeFolder = [other](const std::filesystem::path& folder) {
                std::filesystem::copy_file(other, folder / "Brenmoorclient.exe",
                                           std::filesystem::copy_options::overwrite_existing);
            };
        bool skipped = false;
        play.Start(true, "quiet-room", skipped);
        const bool inRoom = !skipped && !::testing::Test::HasFailure() &&
                            RoadToTheCharacterChoice(*play.road, *play.layouts) &&
                            RoadFromTheChoiceIntoTheRoom(*play.road, *play.layouts, play.servers, "Aldric", "1 CELDA_A");
        unsetenv("BRENMOOR_FRAME_PACING");
        if (!inRoom) {
            std::fprintf(stderr, "%s\n", play.Log().c_str());
            return state.SkipWithError("the client never stood in the room");
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the room's first frames settle
        const pid_t pid = play.client.pid;
        const double cpu0 = CpuSeconds(pid);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(g_seconds));
        const double cpu1 = CpuSeconds(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (cpu0 < 0 || cpu1 < 0 || !play.client.running()) return state.SkipWithError("the client ended in the room");
        state.SetIterationTime(wall);
        state.counters["cpu_s"] = cpu1 - cpu0;
        state.counters["wall_s"] = wall;
        state.counters["cpu_share"] = (cpu1 - cpu0) / wall;
        // The client goes before the bare program takes the display.
        kill(pid, SIGTERM);
        WaitFor([&] { return !play.client.running(); }, std::chrono::seconds(30));
        const double bare = BareShare(g_seconds);
        if (bare > 0) {
            state.counters["bare_share"] = bare;
            state.counters["ratio"] = (cpu1 - cpu0) / wall / bare;
        }
    }
}
BENCHMARK(BM_QuietRoom)->ArgName("pacing")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("BRENMOOR_TEST_DATA", BENCH_TESTS_DIR, 0);  // where the sample folder's sources are
    benchmark::Initialize(&argc, argv);
    if (argc > 1) g_seconds = std::atof(argv[1]);
    if (g_seconds <= 0) g_seconds = 60;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
