// A front-end frame of the client on the sample game folder, headless: the
// character choice with the sample account's three characters in 3D over the
// menu's background and buttons, one frame drawn and presented. BM_ChoiceFrame
// reports the frame's time as a share of a 60 Hz frame ("share_60hz": 1 is the
// whole of 1/60 s) and the frame in milliseconds ("frame_ms").

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "Orvane/AppFrame.h"
#include "WQBLibrary/Login.h"
#include "client/frontend/InfoModelos.h"
#include "client/frontend/Menu.h"
#include "client/toolkit/GameInput.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetworkConnect.h"
#include "client/world/fading.h"
#include "login_accounts.h"
#include "platform/window.h"
#include "sample_folder.h"

namespace {

BenchSampleFolder& Sample() {
    static BenchSampleFolder folder(BENCH_SAMPLE_MAKE, "bench-frontend");
    return folder;
}

// The start-up, the main menu's first frame, then the character choice opened
// with the account as the stand-in login server sends it (the sample account's
// characters, its server and class table), as after a login.
void OpenCharacterChoice() {
    GameInit();
    InitMenu();
    FrameMenu();
    DisableFading();
    CharacterSlots[0] = MakeStandInCharacter({0, "Aldric", 1, 0, 1500, 5});
    CharacterSlots[1] = MakeStandInCharacter({1, "Brisa", 0, 1, 300, 5});
    CharacterSlots[2] = MakeStandInCharacter({2, "Corvo", 1, 2, 0, 5});
    AddServer("Brenmoor I", "127.0.0.1", 2, 5, 100);
    const std::vector<std::uint8_t> classes = BuildClassTable(SampleClassTable());
    LoginDataBlock block{classes};
    LeechClassInfoPacket(&block);
    MotdText = CopyString("#nBienvenido");
    LoginState = 2;
    SelectedSlot = 1;
    NoLoadingScreen = 0;
    MenuDone = 1;
    EndMenu();
    game_status = INFO_MODELOS;
    InitInfoModelos();
}

// The choice is opened once and stays open for every run of the benchmark
// (the engine's start-up after its shut-down in one process is not used by
// the game); the process's end closes it.
bool ChoiceOpen() {
    static const bool open = [] {
        Sample();
        OpenCharacterChoice();
        return SlotModel[0] && SlotModel[1] && SlotModel[2];
    }();
    return open;
}

void BM_ChoiceFrame(benchmark::State& state) {
    if (!ChoiceOpen()) {
        state.SkipWithError("a character of the choice has no model");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration total{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(FrameInfoModelos());
        total += Clock::now() - t0;
    }
    const double frame = std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
    state.counters["share_60hz"] = frame * 60.0;
    state.counters["frame_ms"] = frame * 1000.0;
}
BENCHMARK(BM_ChoiceFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
