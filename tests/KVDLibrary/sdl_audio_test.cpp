// The SDL2 backend plays the output on its own audio thread. SDL's "disk"
// driver writes what the device is given to a file, which the test reads.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "KVDLibrary/KVD.h"
#include "platform/backend.h"
#include "platform/dsound.h"
#include "platform/testing.h"
#include "sound_fixture.h"
#include "wav_writer.h"

namespace {

// The backend and the environment are shared by the whole process, so TearDown puts both back,
// after a skipped or failed test too.
class SdlAudioTest : public SoundFolderTest {
protected:
    void TearDown() override {
        SoundFolderTest::TearDown();
        plat::UseBackend(plat::Backend::Headless);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
};

TEST_F(SdlAudioTest, AudioThreadFeedsTheDevice) {
    const std::string out = (folder_ / "device.raw").string();
    // Both variables must be set before the backend starts, as SDL looks them up when it opens its
    // audio.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    plat::UseBackend(plat::Backend::Sdl);
    // The request for SDL2 may not be met on a machine without a display; the test then has
    // nothing to check.
    if (plat::ActiveBackend() != plat::Backend::Sdl) GTEST_SKIP() << "no display for the SDL2 backend";

    ASSERT_TRUE(InitSound(nullptr));
    std::int16_t probe[2];
    EXPECT_FALSE(plat::ReadMixedAudio(probe, 1)) << "the device takes the output, not the caller";
    wav::Bytes file = wav::PcmWave(1, plat::kAudioOutputRate, 16, wav::Samples16({1000, 2000, 3000, 4000}));
    SAMPLE* s = LoadSampleFromMemory(file.data(), static_cast<std::uint32_t>(file.size()), 0);
    // Looping keeps the pattern in the output for as long as the wait below takes.
    PlaySample(s, TRUE);

    // Wait (bounded) until the device has been given a few blocks.
    for (int i = 0; i < 500 && (!std::filesystem::exists(out) || std::filesystem::file_size(out) < 64 * 1024); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait ends after about 5 seconds at the latest. Shutting down before the file is read
    // keeps the audio thread from writing to it meanwhile.
    ShutdownSound();

    std::ifstream in(out, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    // Each mono value appears twice, once for the left and once for the right. The search accepts
    // the pattern at any place, because silence may come before it.
    const std::vector<std::int16_t> loop = {1000, 1000, 2000, 2000, 3000, 3000, 4000, 4000};
    auto found = std::search(samples.begin(), samples.end(), loop.begin(), loop.end());
    EXPECT_NE(found, samples.end()) << "the looping sample reached the device (" << bytes.size() << " bytes)";
}

}  // namespace
