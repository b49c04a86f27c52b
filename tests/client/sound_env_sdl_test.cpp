// A room's ambient environment from the sample game folder, heard through the
// SDL2 backend: SDL's "disk" audio driver writes what the device is given to a
// file, and the test measures that output (not silence).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "KVDLibrary/KVD.h"
#include "Orvane/MultiPackFile.h"
#include "client/windows/GameSound.h"
#include "client/windows/SoundEnv.h"
#include "client/services/settings.h"
#include "game_folder.h"
#include "platform/backend.h"
#include "sample_game.h"

namespace {

TEST(SoundEnvSdlTest, TheFirstRoomsAmbienceReachesTheDevice) {
    TempGameFolder folder;
    CopySampleGame(folder);
    const std::string out = (folder.game() / "device.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    plat::UseBackend(plat::Backend::Sdl);
    if (plat::ActiveBackend() != plat::Backend::Sdl) {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        GTEST_SKIP() << "no display for the SDL2 backend";
    }
    ASSERT_EQ(PackSet.Add("SONIDO"), 1);
    ASSERT_TRUE(InitSound(nullptr));
    SoundLibraryStarted = 1;
    Ambiente = 1;
    FX = 1;
    PlayAmbientEnv("CELDA_A");
    ASSERT_EQ(SoundEnvLoaded, 1) << "CELDA_A.ENV and its samples";
    // Two seconds of the ambient timer, as the main thread runs it.
    for (int tick = 0; tick < 20; ++tick) {
        SoundEnvTimerProc(nullptr, 0, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    StopSoundEnv();
    ShutdownSound();
    SoundLibraryStarted = 0;
    PackSet.Clear();
    plat::UseBackend(plat::Backend::Headless);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream in(out, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44100u) << "the device was given half a second or more";
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    // The level of the last second, when the fades have risen.
    double sum = 0;
    const std::size_t from = samples.size() > 88200 ? samples.size() - 88200 : 0;
    for (std::size_t i = from; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / double(samples.size() - from));
    EXPECT_GT(rms, 100.0) << "the room's ambience is heard, not silence";
}

}  // namespace
