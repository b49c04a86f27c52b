// A player's client idling in a quiet room: the whole client (a forked copy of
// this program running it, as the end-to-end tests do) on the SDL backend
// under a private X server, logged in through the stand-in login and game
// servers on loopback, standing alone in the first sample room with its window
// focused (xdotool; there is no window manager). Over a minute
// of wall time (the first argument after the benchmark's own, in seconds, when
// given) its CPU time is read from /proc/<pid>/stat: "cpu_share" is the share of
// one core it used. Run with frame pacing as players get it (pacing:1) and with
// free-running frames (pacing:0, BRENMOOR_FRAME_PACING=0), as before pacing.
// Needs Xvfb and xdotool; one iteration each.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "game_client_process.h"
#include "game_folder.h"
#include "game_server.h"
#include "login_accounts.h"
#include "login_server.h"
#include "sample_game.h"
#include "x_display.h"

namespace {

constexpr unsigned kStartMs = 240000;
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

void BM_QuietRoom(benchmark::State& state) {
    const bool pacing = state.range(0) != 0;
    for (auto _ : state) {
        if (std::system("command -v Xvfb >/dev/null") != 0) return state.SkipWithError("Xvfb is needed");
        PrivateXDisplay display;
        if (!display.ok()) return state.SkipWithError("Xvfb did not start");
        TempGameFolder folder;
        CopySampleGame(folder);
        GameServerProcess server;
        if (!server.Start(GameServerScript{}, static_cast<DWORD>(kStartMs + g_seconds * 2000)))
            return state.SkipWithError("the game server did not start");
        LoginScript login;
        std::string error;
        const std::string accounts = "cuenta anabel " + HashLoginPassword("albaclara", "muestra") +
                                     "\npersonaje 0 Ana 1 0 0 " + std::to_string(server.serverNumber()) + "\n";
        if (!ParseAccountFile(accounts, login.accounts, error)) return state.SkipWithError(error.c_str());
        login.classTable = BuildClassTable(SampleClassTable());
        login.servers = {{server.serverNumber(), {1, 100, "Brenmoor I", "127.0.0.1"}}};
        std::optional<LoginServerProcess> loginServer;
        loginServer.emplace();
        if (!loginServer->Start(login)) return state.SkipWithError("the login server did not start");

        GameClientPlan plan;
        plan.game = folder.game();
        plan.windows = folder.windows();
        plan.account = "anabel";
        plan.password = "albaclara";
        plan.loginNumber = loginServer->serverNumber();
        plan.gameNumber = server.serverNumber();
        plan.display = true;
        if (!pacing) setenv("BRENMOOR_FRAME_PACING", "0", 1);
        GameClientProcess client;
        client.Start(plan);
        unsetenv("BRENMOOR_FRAME_PACING");
        const bool inRoom = client.WaitForLine("room ", kStartMs) && client.WaitForLine("net 3", kStartMs);
        // The client's window is the only one on the private display; its
        // process is the one that made it.
        const std::string window = FirstLineOf("xdotool search --onlyvisible --name . 2>/dev/null");
        const pid_t pid = window.empty() ? -1 : std::atoi(FirstLineOf("xdotool getwindowpid " + window).c_str());
        if (!inRoom || pid <= 0) {
            std::fprintf(stderr, "%s\n", client.ErrorTail().c_str());
            state.SkipWithError("the client never stood in the room");
        } else if (std::system(("xdotool windowfocus --sync " + window).c_str()) != 0) {
            // The player's window has the focus, as after a click on it: there
            // is no window manager to give it.
            state.SkipWithError("the client's window could not be focused");
        }
        if (!state.error_occurred()) {
            std::this_thread::sleep_for(std::chrono::seconds(2));  // the room's first frames settle
            const double cpu0 = CpuSeconds(pid);
            const auto t0 = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(g_seconds));
            const double cpu1 = CpuSeconds(pid);
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.SetIterationTime(wall);
            state.counters["cpu_s"] = cpu1 - cpu0;
            state.counters["wall_s"] = wall;
            state.counters["cpu_share"] = (cpu1 - cpu0) / wall;
        }
        client.Command("quit");
        client.Finish(60000);
        loginServer.reset();
        server.Finish();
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
