// Mixing cost: 32 looping voices of 22050 Hz samples at different volumes, pans
// and frequencies, mixed into the output as the audio thread would. The
// "core_share" counter is the part of one core that mixing in real time takes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/dsound.h"
#include "platform/rand.h"
#include "platform/testing.h"

namespace {

// Fills looping mono buffers with random samples, then times plat::ReadMixedAudio pulling blocks
// of 1024 frames from them. The first argument is the number of voices, the second the bits per
// sample. Buffers are made before the clock starts, so only mixing is measured.
void MixVoices(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    LPDIRECTSOUND sound = nullptr;
    if (DirectSoundCreate(nullptr, &sound, nullptr) != DS_OK) {
        state.SkipWithError("no sound device");
        return;
    }
    // With one channel a frame is one sample: 16 bits give 2 bytes, so the buffer of 22050 * 2 =
    // 44100 bytes holds one second.
    const WORD align = static_cast<WORD>(bits / 8);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 22050u * align, align, static_cast<WORD>(bits), 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY,
                      22050u * align, 0, &format};
    std::vector<LPDIRECTSOUNDBUFFER> buffers;
    // The fixed seed repeats the same samples and settings on each run.
    plat::srand(7);
    for (int i = 0; i < voices; ++i) {
        LPDIRECTSOUNDBUFFER b = nullptr;
        sound->CreateSoundBuffer(&desc, &b, nullptr);
        void* p1; DWORD n1; void* p2; DWORD n2;
        // A lock of the whole buffer from offset 0 does not wrap, so only the first part is
        // filled.
        b->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
        for (DWORD k = 0; k < n1; ++k) static_cast<std::uint8_t*>(p1)[k] = static_cast<std::uint8_t>(plat::rand());
        b->Unlock(p1, n1, p2, n2);
        // DirectSound counts volume and pan in hundredths of a decibel: down to -19.99 dB here,
        // and up to 20 dB to either side.
        b->SetVolume(-(plat::rand() % 2000));
        b->SetPan(plat::rand() % 4001 - 2000);
        b->SetFrequency(11025 + plat::rand() % 22050);
        b->Play(0, 0, DSBPLAY_LOOPING);
        buffers.push_back(b);
    }

    constexpr std::size_t kFrames = 1024;
    std::vector<std::int16_t> out(kFrames * 2);
    double mixed = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        plat::ReadMixedAudio(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
        mixed += static_cast<double>(kFrames) / plat::kAudioOutputRate;
    }
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // Time spent over seconds of audio produced: 0.5 s for 10 s of sound gives 0.05.
    state.counters["core_share"] = spent.count() / mixed;
    state.SetItemsProcessed(state.iterations() * kFrames);

    for (auto* b : buffers) b->Release();
    sound->Release();
}

BENCHMARK(MixVoices)->Args({32, 16})->Args({32, 8})->Args({1, 16});

}  // namespace

BENCHMARK_MAIN();
