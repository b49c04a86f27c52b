// The process's audio output: a list of sources swapped whole, mixed in float and
// clipped to 16 bits, played by SDL2's audio thread or read by tests (headless).

#include "audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/backend.h"
#include "platform/byteorder.h"
#include "platform/dsound.h"
#include "platform/testing.h"

namespace plat::audio {
namespace {

using SourceList = std::vector<std::shared_ptr<Source>>;

SharedSlot<const SourceList> g_sources{std::make_shared<const SourceList>()};
std::mutex g_writers;  // serialises changes of the list (never taken by the mixer)
SDL_AudioDeviceID g_device = 0;
std::atomic<bool> g_headlessPresent{true};

bool WantsSdl() { return plat::ActiveBackend() == plat::Backend::Sdl; }

void SdlCallback(void*, Uint8* stream, int bytes) {
    MixOutput(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 4);
}

// The ALSA library writes its own lines on standard error for every failed
// open; while SDL starts and opens the device they are kept quiet (the one line below
// says what failed). Nothing happens when SDL plays through another system.
class QuietAlsa {
public:
    QuietAlsa() {
        library_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (library_) setHandler_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
        if (setHandler_) setHandler_(Silent);
    }
    ~QuietAlsa() {
        if (setHandler_) setHandler_(nullptr);  // the library's own handler again
        if (library_) dlclose(library_);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void Silent(const char*, int, const char*, int, const char*, ...) {}
    void* library_ = nullptr;
    SetHandler setHandler_ = nullptr;
};

// Set once the device could not be opened: the process goes on without sound
// and does not ask again.
bool g_deviceFailed = false;

bool OpenSdlDevice() {
    if (g_deviceFailed) return false;
    QuietAlsa quiet;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // as the window backend: signals end the program
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio: no audio subsystem (%s); no sound\n", SDL_GetError());
        g_deviceFailed = true;
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kAudioOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = SdlCallback;
    SDL_AudioSpec have{};
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_device == 0) {
        std::fprintf(stderr, "audio: cannot open the audio device (%s); no sound\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_deviceFailed = true;
        return false;
    }
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void CloseSdlDevice() {
    SDL_CloseAudioDevice(g_device);
    g_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Sample of a channel (0 or 1) of a frame, in 16-bit units.
template <int Bits, int Channels>
inline float SampleAt(const std::uint8_t* bytes, std::uint32_t frame, int channel) {
    if constexpr (Bits == 8) {
        return (static_cast<float>(bytes[frame * Channels + channel]) - 128.0f) * 256.0f;
    } else {
        std::size_t at = (static_cast<std::size_t>(frame) * Channels + channel) * 2;
        return static_cast<float>(LoadI16(bytes + at));
    }
}

template <int Bits, int Channels>
std::uint64_t MixFormat(const Pcm& pcm, std::uint64_t pos, std::uint64_t step, bool looping, float gainL,
                        float gainR, float* mix, std::size_t frames, bool* ended) {
    const std::uint8_t* bytes = pcm.bytes;
    const std::uint32_t count = pcm.frames;
    const std::uint64_t span = static_cast<std::uint64_t>(count) << 32;
    if (count == 0) {
        *ended = !looping;
        return 0;
    }
    if (looping && pos >= span) pos %= span;
    for (std::size_t n = 0; n < frames; ++n) {
        std::uint32_t i = static_cast<std::uint32_t>(pos >> 32);
        if (i >= count) {
            if (!looping) {
                *ended = true;
                return 0;
            }
            pos %= span;
            i = static_cast<std::uint32_t>(pos >> 32);
        }
        // The frame after the last is the first when looping, else the last again.
        std::uint32_t next = i + 1 < count ? i + 1 : (looping ? 0 : i);
        float t = static_cast<float>(pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        float l0 = SampleAt<Bits, Channels>(bytes, i, 0);
        float left = l0 + (SampleAt<Bits, Channels>(bytes, next, 0) - l0) * t;
        float right = left;
        if constexpr (Channels == 2) {
            float r0 = SampleAt<Bits, Channels>(bytes, i, 1);
            right = r0 + (SampleAt<Bits, Channels>(bytes, next, 1) - r0) * t;
        }
        mix[n * 2] += left * gainL;
        mix[n * 2 + 1] += right * gainR;
        pos += step;
    }
    return pos;
}

}  // namespace

std::uint64_t MixPcm(const Pcm& pcm, std::uint64_t pos, std::uint64_t step, bool looping, float gainLeft,
                     float gainRight, float* mix, std::size_t frames, bool* ended) {
    auto fn = pcm.bits == 8 ? (pcm.channels == 2 ? MixFormat<8, 2> : MixFormat<8, 1>)
                            : (pcm.channels == 2 ? MixFormat<16, 2> : MixFormat<16, 1>);
    return fn(pcm, pos, step, looping, gainLeft, gainRight, mix, frames, ended);
}

float DecibelGain(std::int32_t hundredths) {
    if (hundredths <= -10000) return 0.0f;
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

bool AddSource(std::shared_ptr<Source> source) {
    std::lock_guard lock(g_writers);
    auto list = g_sources.load();
    if (list->empty()) {
        if (WantsSdl()) {
            if (!OpenSdlDevice()) return false;
        } else if (!g_headlessPresent) {
            return false;
        }
    }
    auto next = std::make_shared<SourceList>(*list);
    next->push_back(std::move(source));
    g_sources.store(std::move(next));
    return true;
}

void RemoveSource(const Source* source) {
    std::lock_guard lock(g_writers);
    auto list = g_sources.load();
    auto next = std::make_shared<SourceList>();
    for (const auto& s : *list)
        if (s.get() != source) next->push_back(s);
    if (next->size() == list->size()) return;
    bool last = next->empty();
    g_sources.store(std::move(next));
    if (last && g_device != 0) CloseSdlDevice();
}

void MixOutput(std::int16_t* out, std::size_t frames) {
    constexpr std::size_t kBlock = 512;
    float mix[kBlock * 2];
    auto list = g_sources.load();
    while (frames > 0) {
        std::size_t n = std::min(frames, kBlock);
        std::fill_n(mix, n * 2, 0.0f);
        for (const auto& source : *list) source->MixInto(mix, n);
        for (std::size_t i = 0; i < n * 2; ++i) {
            float v = std::nearbyint(mix[i]);
            out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        }
        out += n * 2;
        frames -= n;
    }
}

bool OutputIsDevice() { return g_device != 0 || WantsSdl(); }

bool HeadlessDevicePresent() { return g_headlessPresent; }

}  // namespace plat::audio

namespace plat {

bool ReadMixedAudio(std::int16_t* out, std::size_t frames) {
    if (audio::OutputIsDevice()) return false;
    audio::MixOutput(out, frames);
    return true;
}

void SetHeadlessSoundDevice(bool present) { audio::g_headlessPresent = present; }

}  // namespace plat
