// The sound device and its buffers. Each secondary buffer is a voice of the
// device's mixer. The main thread writes a voice's settings and play state as
// atomics; the audio thread reads them once per block and hands back the new
// position and the end of a one-shot with compare-and-swap, so neither side
// waits and a Play or Stop made during a block is never lost.

#include "platform/dsound.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "audio_output.h"

namespace {

// The sound bytes of a buffer, shared by its duplicates.
struct SoundData {
    // CreateSoundBuffer sizes this vector once and nothing here resizes it later, so the pointers
    // handed out by Lock and the view built in MixOne stay valid as long as the SoundData lives.
    std::vector<std::uint8_t> bytes;
    WAVEFORMATEX format{};
    std::uint32_t frames = 0;  // whole frames in bytes
};

// Play state word: a generation count (bumped by every Play and Stop of the
// main thread) above the looping and playing bits.
constexpr std::uint32_t kPlaying = 1;
constexpr std::uint32_t kLooping = 2;
constexpr std::uint32_t kGenerationStep = 4;

struct Voice {
    std::shared_ptr<SoundData> data;
    std::atomic<std::uint32_t> state{0};
    std::atomic<std::uint64_t> position{0};  // frames, 32.32 fixed point
    std::atomic<std::int32_t> volume{0};
    std::atomic<std::int32_t> pan{0};
    std::atomic<std::uint32_t> frequency{0};  // 0 = the format's rate
};

using VoiceList = std::vector<std::shared_ptr<Voice>>;

// A device: its voices and the primary buffer's volume, mixed as one source.
class Mixer final : public plat::audio::Source {
public:
    // The published list is not edited in place: a copy is extended and then stored over the old
    // one. A block that has already loaded the old list keeps walking it undisturbed.
    void Add(const std::shared_ptr<Voice>& v) {
        std::lock_guard lock(writers_);
        auto next = std::make_shared<VoiceList>(*voices_.load());
        next->push_back(v);
        voices_.store(std::move(next));
    }
    // Rebuilds the list without v. A voice that is not in the list, for instance after Clear,
    // simply leaves an equal list behind.
    void Remove(const Voice* v) {
        std::lock_guard lock(writers_);
        auto next = std::make_shared<VoiceList>();
        for (const auto& x : *voices_.load())
            if (x.get() != v) next->push_back(x);
        voices_.store(std::move(next));
    }
    void Clear() { voices_.store(std::make_shared<const VoiceList>()); }

    void MixInto(float* mix, std::size_t frames) override {
        // Loaded once, so the whole block uses one list even if a voice is added or removed
        // meanwhile.
        auto voices = voices_.load();
        const float master = plat::audio::DecibelGain(masterVolume.load(std::memory_order_relaxed));
        for (const auto& v : *voices) MixOne(*v, master, mix, frames);
    }

    std::atomic<std::int32_t> masterVolume{0};

private:
    static void MixOne(Voice& v, float master, float* mix, std::size_t frames) {
        // This one load supplies the playing and looping bits for the block and also the expected
        // value of the swap that ends a one-shot. Because the generation is part of the word, a
        // voice read as 5 (generation 1, playing) and restarted during the block holds 9. The swap
        // expecting 5 then fails and the new Play survives.
        std::uint32_t state = v.state.load(std::memory_order_acquire);
        if (!(state & kPlaying)) return;
        const SoundData& d = *v.data;
        if (d.frames == 0) return;
        std::uint32_t rate = v.frequency.load(std::memory_order_relaxed);
        if (rate == 0) rate = d.format.nSamplesPerSec;
        std::uint64_t step = plat::audio::StepFor(rate, plat::kAudioOutputRate);
        std::int32_t pan = v.pan.load(std::memory_order_relaxed);
        float gain = plat::audio::DecibelGain(v.volume.load(std::memory_order_relaxed)) * master;
        // Panning only attenuates the side the sound moves away from and never boosts the other. A
        // pan of 1000 multiplies the left by DecibelGain(-1000) and leaves the right at the
        // voice's gain; a pan of 0 changes neither.
        float gainL = gain * (pan > 0 ? plat::audio::DecibelGain(-pan) : 1.0f);
        float gainR = gain * (pan < 0 ? plat::audio::DecibelGain(pan) : 1.0f);

        const plat::audio::Pcm pcm{d.bytes.data(), d.frames, d.format.nChannels, d.format.wBitsPerSample};
        // Serves both as the start of the mix and as the expected value of the swap below. If
        // SetCurrentPosition stores a different value during the block, the swap fails, the new
        // position stands and the end of the old run is ignored, so the voice plays on from there.
        std::uint64_t from = v.position.load(std::memory_order_acquire);
        bool ended = false;
        std::uint64_t to = plat::audio::MixPcm(pcm, from, step, (state & kLooping) != 0, gainL, gainR, mix, frames, &ended);
        // A Play, Stop or position change made meanwhile wins over the mixer's update.
        if (v.position.compare_exchange_strong(from, to, std::memory_order_acq_rel) && ended)
            v.state.compare_exchange_strong(state, state & ~(kPlaying | kLooping), std::memory_order_acq_rel);
    }

    // Add and Remove hold this across their load, copy and store. Without it two of them could
    // copy the same list, and the later store would drop the other's change. The mixing path does
    // not take it.
    std::mutex writers_;
    plat::audio::SharedSlot<const VoiceList> voices_{std::make_shared<const VoiceList>()};
};

// One class serves both kinds of buffer. With a voice it is a secondary buffer; without one it is
// the primary, whose volume is the mixer's masterVolume and which refuses positions, pan,
// frequency and locking.
class Buffer final : public IDirectSoundBuffer {
public:
    Buffer(std::shared_ptr<Mixer> mixer, DWORD flags, std::shared_ptr<Voice> voice)
        : mixer_(std::move(mixer)), flags_(flags), voice_(std::move(voice)) {
        if (voice_) mixer_->Add(voice_);
    }

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is kept in a local because the object is gone by the time it is returned. The
        // voice leaves the mixer first; shared ownership keeps it alive for a block that may still
        // be using it.
        ULONG left = --refs_;
        if (left == 0) {
            if (voice_) mixer_->Remove(voice_.get());
            delete this;
        }
        return left;
    }

    HRESULT GetStatus(DWORD* status) override {
        if (!status) return DSERR_INVALIDPARAM;
        // Both flags come from a single load, so the result cannot mix the bits of two different
        // states.
        std::uint32_t s = voice_ ? voice_->state.load() : 0;
        *status = ((s & kPlaying) ? DSBSTATUS_PLAYING : 0) | ((s & kLooping) ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }
    // Does not touch the position, so a stopped voice goes on from where it stands; starting over
    // needs SetCurrentPosition(0). On a voice that is already playing, it only replaces the
    // looping bit and starts a new generation.
    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        if (!voice_) return DS_OK;  // the primary buffer always runs
        SetState(kPlaying | ((flags & DSBPLAY_LOOPING) ? kLooping : 0));
        return DS_OK;
    }
    HRESULT Stop() override {
        if (voice_) SetState(0);
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD bytes) override {
        if (!voice_) return DSERR_INVALIDCALL;
        const SoundData& d = *voice_->data;
        if (bytes >= d.bytes.size()) return DSERR_INVALIDPARAM;
        // Rounds down to a whole frame, then moves it into the upper 32 bits. With 16-bit stereo
        // (4 bytes a frame), byte 4410 becomes frame 1102 with a zero fraction. The widening must
        // come before the shift, or the frame number would be lost.
        voice_->position.store(static_cast<std::uint64_t>(bytes / d.format.nBlockAlign) << 32);
        return DS_OK;
    }
    HRESULT SetVolume(LONG volume) override {
        // Only secondary buffers need the volume flag; the primary accepts a volume whatever flags
        // it was created with.
        if (!(flags_ & DSBCAPS_CTRLVOLUME) && voice_) return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        (voice_ ? voice_->volume : mixer_->masterVolume).store(volume);
        return DS_OK;
    }
    HRESULT GetVolume(LONG* volume) override {
        if (!volume) return DSERR_INVALIDPARAM;
        *volume = (voice_ ? voice_->volume : mixer_->masterVolume).load();
        return DS_OK;
    }
    HRESULT SetPan(LONG pan) override {
        if (!voice_ || !(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        voice_->pan.store(pan);
        return DS_OK;
    }
    HRESULT GetPan(LONG* pan) override {
        if (!voice_ || !pan) return DSERR_INVALIDPARAM;
        *pan = voice_->pan.load();
        return DS_OK;
    }
    HRESULT SetFrequency(DWORD frequency) override {
        if (!voice_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
        // DSBFREQUENCY_ORIGINAL lies outside the normal range and must be let through separately.
        // It is stored as it is, and both MixOne and GetFrequency turn a stored 0 into the
        // format's own rate.
        if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
            return DSERR_INVALIDPARAM;
        voice_->frequency.store(frequency);
        return DS_OK;
    }
    HRESULT GetFrequency(DWORD* frequency) override {
        if (!voice_ || !frequency) return DSERR_INVALIDPARAM;
        DWORD f = voice_->frequency.load();
        *frequency = f ? f : voice_->data->format.nSamplesPerSec;
        return DS_OK;
    }
    HRESULT SetFormat(const WAVEFORMATEX* format) override {
        if (voice_) return DSERR_INVALIDCALL;
        if (!format) return DSERR_INVALIDPARAM;
        primaryFormat_ = *format;  // the output keeps its own rate; the format is only kept
        return DS_OK;
    }
    // Gives direct pointers into the circular sound bytes, split in two when the range passes the
    // end. With 1000 bytes, offset 900 and length 300, part1 is the 100 bytes from 900 and part2
    // the 200 bytes from 0. Duplicates share these bytes, so a write is heard through them too.
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD flags) override {
        if (!voice_) return DSERR_INVALIDCALL;
        if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
        std::vector<std::uint8_t>& data = voice_->data->bytes;
        const DWORD size = static_cast<DWORD>(data.size());
        if (flags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            bytes = size;
        }
        // The offset check also keeps size - offset below from wrapping around. A length above the
        // size is refused because the second part would run into the first.
        if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
        DWORD first = std::min(bytes, size - offset);
        *part1 = data.data() + offset;
        *bytes1 = first;
        if (part2) *part2 = first < bytes ? data.data() : nullptr;
        if (bytes2) *bytes2 = bytes - first;
        // A range that wraps cannot be described without part2, so the call fails; one that fits
        // before the end may leave it out.
        if (!part2 && first < bytes) return DSERR_INVALIDPARAM;
        return DS_OK;
    }
    // There is nothing to copy back, since Lock exposed the sound bytes themselves.
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return voice_ ? DS_OK : DSERR_INVALIDCALL; }

    const std::shared_ptr<Voice>& voice() const { return voice_; }
    DWORD flags() const { return flags_; }

private:
    // Replaces the two flag bits and advances the generation in one atomic step, retrying with the
    // fresh value when the mixer changes the word in between. From 5 (generation 1, playing), Stop
    // gives 8 and a looping Play after it gives 15.
    void SetState(std::uint32_t bits) {
        std::uint32_t s = voice_->state.load();
        while (!voice_->state.compare_exchange_weak(s, ((s & ~3u) + kGenerationStep) | bits)) {
        }
    }

    std::shared_ptr<Mixer> mixer_;
    DWORD flags_;
    std::shared_ptr<Voice> voice_;  // null for the primary buffer
    WAVEFORMATEX primaryFormat_{};
    // Starts at 1 for the reference the creator receives, so a new object is returned without an
    // AddRef.
    std::atomic<ULONG> refs_{1};
};

// Other code relies on this check: it leaves nBlockAlign between 1 and 4, so the divisions by it
// cannot be by zero. For 16-bit stereo it must be 2 * 16 / 8 = 4.
bool PlayableFormat(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f.nSamplesPerSec <= DSBFREQUENCY_MAX && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

class Device final : public IDirectSound {
public:
    explicit Device(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {}

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) {
            // Buffers may outlive the device, as each holds its own pointer to the mixer. Emptying
            // the list drops their voices from the mix, and their later Remove finds nothing to
            // take out.
            mixer_->Clear();
            plat::audio::RemoveSource(mixer_.get());
            delete this;
        }
        return left;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD level) override {
        // The level is only checked against the valid range; it is not stored and changes nothing
        // in the mixing.
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        return DS_OK;
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, LPDIRECTSOUNDBUFFER* buffer, void*) override {
        if (!desc || !buffer) return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
            *buffer = new Buffer(mixer_, desc->dwFlags, nullptr);
            return DS_OK;
        }
        if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
        const WAVEFORMATEX& f = *desc->lpwfxFormat;
        if (!PlayableFormat(f)) return DSERR_BADFORMAT;
        if (desc->dwBufferBytes < f.nBlockAlign || desc->dwBufferBytes > 0x0FFFFFFF) return DSERR_INVALIDPARAM;
        auto data = std::make_shared<SoundData>();
        // Fills the buffer with silence: 8-bit PCM is unsigned with its midpoint at 0x80, while
        // 16-bit PCM is signed around 0.
        data->bytes.assign(desc->dwBufferBytes, f.wBitsPerSample == 8 ? 0x80 : 0);
        data->format = f;
        // Only the fixed structure is copied, so the stored format must not announce extra bytes
        // after it.
        data->format.cbSize = 0;
        // Rounds down: 10 bytes at 4 bytes a frame make 2 frames, and the last 2 bytes can be
        // locked but are not counted as sound.
        data->frames = desc->dwBufferBytes / f.nBlockAlign;
        auto voice = std::make_shared<Voice>();
        voice->data = std::move(data);
        *buffer = new Buffer(mixer_, desc->dwFlags, std::move(voice));
        return DS_OK;
    }
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override {
        if (!original || !duplicate) return DSERR_INVALIDPARAM;
        *duplicate = nullptr;
        // The cast is unchecked, so original must be a Buffer created by this code.
        auto* from = static_cast<Buffer*>(original);
        if (!from->voice()) return DSERR_INVALIDCALL;
        const Voice& v = *from->voice();
        // The duplicate shares the sound bytes and copies volume, pan and frequency, but its state
        // and position keep their defaults: it starts stopped at frame 0 and then plays
        // independently.
        auto voice = std::make_shared<Voice>();
        voice->data = v.data;
        voice->volume.store(v.volume.load());
        voice->pan.store(v.pan.load());
        voice->frequency.store(v.frequency.load());
        *duplicate = new Buffer(mixer_, from->flags(), std::move(voice));
        return DS_OK;
    }

private:
    std::shared_ptr<Mixer> mixer_;
    std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* sound, void*) {
    if (!sound) return DSERR_INVALIDPARAM;
    *sound = nullptr;
    // Only the default device, asked for with a null GUID, exists here.
    if (device) return DSERR_NODRIVER;
    auto mixer = std::make_shared<Mixer>();
    // The mixer is registered before a Device is made, so on failure the caller's pointer stays
    // null and there is no Device to release.
    if (!plat::audio::AddSource(mixer)) return DSERR_NODRIVER;
    *sound = new Device(std::move(mixer));
    return DS_OK;
}
