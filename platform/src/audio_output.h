#pragma once
// The one audio output of the process: the sources (sound devices, the CD
// player) mixed into interleaved 16-bit stereo at plat::kAudioOutputRate. The
// source list is swapped whole, so the audio thread never waits for a change.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat::audio {

// A shared_ptr that the main thread replaces and the audio thread copies. The
// copy and the swap hold a spin flag only while a reference count moves; the
// object a swap lets go of is released outside it.
template <class T>
class SharedSlot {
public:
    explicit SharedSlot(std::shared_ptr<T> value = nullptr) : value_(std::move(value)) {}
    std::shared_ptr<T> load() const {
        Hold hold(flag_);
        return value_;
    }
    void store(std::shared_ptr<T> value) {
        Hold hold(flag_);
        value_.swap(value);
    }

private:
    struct Hold {
        explicit Hold(std::atomic_flag& f) : flag(f) {
            while (flag.test_and_set(std::memory_order_acquire)) {
            }
        }
        ~Hold() { flag.clear(std::memory_order_release); }
        std::atomic_flag& flag;
    };
    mutable std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
    std::shared_ptr<T> value_;
};

class Source {
public:
    virtual ~Source() = default;
    // Adds frames of stereo sound (left, right, in 16-bit units) into mix.
    virtual void MixInto(float* mix, std::size_t frames) = 0;
};

// Interleaved PCM frames: 8-bit unsigned or 16-bit signed little-endian, 1 or 2 channels.
struct Pcm {
    const std::uint8_t* bytes;
    std::uint32_t frames;
    std::uint16_t channels;
    std::uint16_t bits;
};

// Mixes pcm into frames of mix from pos (frames, 32.32 fixed point) moving by step
// per output frame, with linear interpolation. Returns the position after the
// block; a one-shot that passes its last frame sets *ended and returns 0.
std::uint64_t MixPcm(const Pcm& pcm, std::uint64_t pos, std::uint64_t step, bool looping, float gainLeft,
                     float gainRight, float* mix, std::size_t frames, bool* ended);
// Step per output frame for a source rate.
inline std::uint64_t StepFor(std::uint32_t rate, std::uint32_t outputRate) {
    return (static_cast<std::uint64_t>(rate) << 32) / outputRate;
}
// Amplitude of a level in hundredths of a decibel (-10000 and below: silence).
float DecibelGain(std::int32_t hundredths);

// Adds a source; with the SDL2 backend the first one opens the device. False when
// no device can be opened (the source is then not added).
bool AddSource(std::shared_ptr<Source> source);
// Removes a source; the audio thread may finish its current block with it.
void RemoveSource(const Source* source);
// Mixes every source into frames of interleaved 16-bit stereo.
void MixOutput(std::int16_t* out, std::size_t frames);
// True when the SDL2 backend plays the output (tests cannot read it then).
bool OutputIsDevice();
// Headless backend: whether a sound device is present.
bool HeadlessDevicePresent();

}  // namespace plat::audio
