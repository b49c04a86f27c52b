// The ambient environment reader: any bytes as an ENV file, then the records it
// kept, pointed at one loose sample, loaded and driven through many timer ticks
// (the random cycles, fades and swings on whatever numbers the file holds).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "KVDLibrary/KVD.h"
#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "client/windows/GameSound.h"
#include "client/windows/SoundEnv.h"
#include "client/services/settings.h"
#include "env_writer.h"
#include "fuzz_folder.h"

namespace {
// Builds a 52-byte mono 16-bit PCM file at 22050 Hz in memory, holding four samples. The explicit
// lengths on the string literals matter: without them each would end at its first zero byte and
// shift the fields after it.
std::string Wave() {
    std::string b = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk, 8 for the
    // data header and 8 of samples make 44.
    envfile::PutI32(b, 36 + 8);
    b += "WAVEfmt ";
    envfile::PutI32(b, 16);
    b += std::string("\x01\x00\x01\x00", 4);
    envfile::PutI32(b, 22050);
    envfile::PutI32(b, 44100);
    b += std::string("\x02\x00\x10\x00", 4);
    b += "data";
    envfile::PutI32(b, 8);
    b += std::string("\x10\x00\x20\x00\x30\x00\x40\x00", 8);
    return b;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("BRENMOOR_BACKEND", "headless", 1);
    EnterFuzzFolder("sound-env-fuzz");
    LogSwitches.enabled = 0;
    PackSet.Add("NONE");  // a set without archives still opens loose files
    if (!InitSound(nullptr)) std::abort();
    SoundLibraryStarted = 1;
    Ambiente = 1;
    // WriteBytes below and in each run puts files here, so both folders are made once, up front.
    std::filesystem::create_directories("SONIDO/SONIDOS");
    std::filesystem::create_directories("SONIDO/AMBIENTES");
    const std::string wave = Wave();
    WriteBytes("SONIDO/SONIDOS/T.WAV", reinterpret_cast<const std::uint8_t*>(wave.data()), wave.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SoundEnvRecord records[kSoundEnvChannels];
    const int count = ParseSoundEnv(data, size, records, kSoundEnvChannels);
    if (count <= 0) return 0;
    std::vector<envfile::Channel> channels;
    for (int i = 0; i < count; ++i) {
        const SoundEnvRecord& r = records[i];
        envfile::Channel c;
        // The name in the input is dropped, so each channel points at the one sample written at
        // start-up.
        c.name = "T.WAV";
        // Entry k here pairs with entry k of the array below; reordering only one would send a
        // range into the wrong field.
        const SoundEnvRange* from[] = {&r.duration, &r.delay,   &r.volume,      &r.frequency,
                                       &r.fadeIn,   &r.fadeOut, &r.volumeSwing, &r.frequencySwing};
        std::int32_t* to[] = {c.duration, c.delay, c.volume, c.frequency, c.fadeIn, c.fadeOut, c.volumeSwing,
                              c.frequencySwing};
        for (int k = 0; k < 8; ++k) to[k][0] = from[k]->min, to[k][1] = from[k]->max;
        c.volumeSwingSpeed = r.volumeSwingSpeed;
        c.frequencySwingSpeed = r.frequencySwingSpeed;
        channels.push_back(c);
    }
    const std::string file = envfile::File(channels);
    WriteBytes("SONIDO/AMBIENTES/F.ENV", reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    // The file was rebuilt from records the parser had accepted, so a refusal here counts as a
    // failure.
    if (!LoadSoundEnvFile("SONIDO\\AMBIENTES\\F.ENV")) std::abort();
    ResumeAmbientSounds();
    // Calling the timer procedure directly runs 200 ticks without waiting on a real timer.
    for (int tick = 0; tick < 200; ++tick) SoundEnvTimerProc(nullptr, 0, 0, 0);
    // The process is reused for the next input, so the sounds are stopped before returning.
    StopAmbientSounds();
    return 0;
}
