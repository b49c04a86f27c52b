// Ambient sound environments: the ENV reader, the channels' random cycles and
// the 100 ms timer that drives them.

#include "client/windows/SoundEnv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "Orvane/MultiPackFile.h"
#include "Orvane/PackedFile.h"
#include "client/windows/GameSound.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/services/random.h"
#include "client/services/settings.h"
#include "platform/byteorder.h"
#include "platform/window.h"

// Plays a room's background sounds. An ENV file is parsed into SoundEnvTable, each record's sample
// is loaded into the channel of the same index, and a timer then takes every loaded channel
// through a wait, a playing phase and a stop, after which new values are drawn from the record.
// Loading and resuming only prepare the channels; the samples start on a later tick, so
// InitSoundEnv has to have made the timer. Stopping the ambient sounds keeps the samples loaded
// for a later resume, while StopSoundEnv releases them.
SoundEnvRecord SoundEnvTable[kSoundEnvChannels];
SoundEnvChannel SoundEnvChannels[kSoundEnvChannels];
// Gates the ticks: while it is 0 the timer keeps running but leaves the channels alone.
BYTE SoundEnvPlaying = 0;
// 1 once a channel holds a sample; a valid file without usable records leaves it 0.
BYTE SoundEnvLoaded = 0;
UINT_PTR SoundEnvTimer = 0;

namespace {

constexpr char kEnvFolder[] = "SONIDO\\AMBIENTES\\";
constexpr char kSampleFolder[] = "SONIDO\\SONIDOS\\";
// Both the timer's period and the time a tick adds to a channel. Elapsed time therefore counts
// ticks, not the clock, and the swings, whose speeds are per tick, would change pace with this
// value.
constexpr int kTickMs = 100;
constexpr float kPi = 3.14159265358979f;

// A name that stays inside the sound folder: relative, no drive, no "..".
bool NameStaysInFolder(const char* name) {
    if (name[0] == '\\' || name[0] == '/') return false;
    if (std::strchr(name, ':')) return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        // The closing NUL counts as a separator so that the last part is checked too. Parts are
        // compared whole: "a..b" passes, "a\\..\\b" does not.
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == '\0') break;
            part = p + 1;
        }
    }
    return true;
}

std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(plat::LoadU32(p)); }

// True with an empty name marks the end of the list, false a record to drop; both leave the name
// empty, so the caller must look at the result first.
bool ReadRecord(const std::uint8_t* r, SoundEnvRecord& out) {
    const void* nul = std::memchr(r, 0, kSoundEnvNameSize);
    if (!nul) {
        ClientDebugLog("#dENV: un nombre de sonido sin final, registro descartado");
        return false;
    }
    std::memcpy(out.name, r, static_cast<const std::uint8_t*>(nul) - r + 1);
    if (!out.name[0]) return true;
    if (!NameStaysInFolder(out.name)) {
        ClientDebugLog("#dENV: nombre de sonido fuera de la carpeta <%s>, registro descartado", out.name);
        out.name[0] = '\0';
        return false;
    }
    // The order is the file's: eight pairs of 8 bytes from 256 on, then the two speeds at 320 and
    // 324, which makes 328.
    SoundEnvRange* pairs[] = {&out.duration, &out.delay,   &out.volume,      &out.frequency,
                              &out.fadeIn,   &out.fadeOut, &out.volumeSwing, &out.frequencySwing};
    const std::uint8_t* p = r + kSoundEnvNameSize;
    for (SoundEnvRange* pair : pairs) {
        pair->min = I32(p);
        pair->max = I32(p + 4);
        p += 8;
        // Draw relies on this check: a max below min could give it a span of zero or less to
        // divide by.
        if (pair->max < pair->min) {
            ClientDebugLog("#dENV: <%s> con un maximo %d menor que su minimo %d, registro descartado", out.name,
                           pair->max, pair->min);
            out.name[0] = '\0';
            return false;
        }
    }
    out.volumeSwingSpeed = I32(p);
    out.frequencySwingSpeed = I32(p + 4);
    return true;
}

// A whole number in [min, max] (max >= min).
std::int32_t Draw(const SoundEnvRange& r) {
    // 64 bits, because the span of a full 32-bit range does not fit in 32. For 10 to 20 the span
    // is 11 and k runs from 0 to 10.
    const std::int64_t span = static_cast<std::int64_t>(r.max) - r.min + 1;
    const std::int64_t k = Random16() % span;
    if (r.min >= 0 || r.max >= 0) return static_cast<std::int32_t>(r.min + k);
    // With both ends negative the draw counts down from max: for -10 to -5, k = 2 gives -7.
    return static_cast<std::int32_t>(r.max - k);
}

// Begins a new cycle. The sample must already be set, as its length may be needed; the swing
// phases are left alone, so swings run on from cycle to cycle.
void DrawValues(SoundEnvChannel& c) {
    const SoundEnvRecord& r = *c.record;
    c.elapsed = 0;
    c.loop = 1;
    c.duration = Draw(r.duration);
    c.delay = Draw(r.delay);
    c.volume = Draw(r.volume);
    c.frequency = Draw(r.frequency);
    c.fadeIn = Draw(r.fadeIn);
    c.fadeOut = Draw(r.fadeOut);
    c.volumeSwing = Draw(r.volumeSwing);
    c.frequencySwing = Draw(r.frequencySwing);
    c.volumeSwingSpeed = r.volumeSwingSpeed;
    c.frequencySwingSpeed = r.frequencySwingSpeed;
    // A drawn 0 means one pass without looping, and the sample's length then serves as the
    // duration.
    if (c.duration == 0) {
        c.loop = 0;
        c.duration = c.sample ? static_cast<std::int32_t>(c.sample->length) : 0;
    }
}

std::int32_t Clamp(std::int64_t v, std::int32_t lo, std::int32_t hi) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, lo, hi));
}

// One tick of a channel, after its elapsed time grew; `again` allows the one
// immediate update of a new cycle.
void UpdateChannel(SoundEnvChannel& c, bool again) {
    SAMPLE* s = c.sample;
    // A delay other than -1 means the channel is still waiting. With a delay of 250 the ticks at
    // 100 and 200 return and the one at 300 starts the sample.
    if (c.delay != -1) {
        if (c.elapsed < c.delay) return;
        c.delay = -1;
        c.elapsed = 0;
        // From here on the field holds a rate instead of a percentage: 50 percent of 22050 becomes
        // 11025.
        c.frequency = Clamp(static_cast<std::int64_t>(s->baseFrequency) * c.frequency / 100, 100, 100000);
        // Maps percent to the range -5000..0: 70 gives -1500. The clamp also limits the level
        // restored below, so a drawn 130 comes back as 100.
        c.volume = Clamp(static_cast<std::int64_t>(c.volume) * 50 - 5000, -5000, 0);
        SetSampleFrequency(s, static_cast<DWORD>(c.frequency));
        SetSampleVolume(s, c.volume);
        PlaySample(s, c.loop ? TRUE : FALSE);
        // The level drawn in percent stays the fades' base.
        c.volume = (c.volume + 5000) / 50;
    }
    if (c.elapsed <= c.duration) {
        // The fades in whole-number arithmetic: a level of 70 stays 70.
        std::int64_t level = c.volume;
        // Elapsed is never negative, so this branch implies a fadeIn above 0 and the division is
        // defined. Level 70 at 300 of 1000 ms gives 21.
        if (c.elapsed < c.fadeIn) level = level * c.elapsed / c.fadeIn;
        const std::int32_t left = c.duration - c.elapsed;
        // Applied on top of the fade-in, so in a short cycle both can lower the level: 21 with 500
        // of 1000 ms left becomes 10.
        if (left < c.fadeOut) level = level * left / c.fadeOut;
        // A channel with a fade sets its volume every tick, so the last step of
        // a fade-in reaches the full level.
        bool active = c.fadeIn > 0 || c.fadeOut > 0;
        if (c.volumeSwingSpeed) {
            // Degrees to radians: a speed of 18 completes a turn in 20 ticks, two seconds.
            c.volumePhase += static_cast<float>(c.volumeSwingSpeed) / 180.0f * kPi;
            level += static_cast<std::int64_t>(std::sin(c.volumePhase) * static_cast<float>(level) *
                                               static_cast<float>(c.volumeSwing) / 100.0f);
            // A swing of 50 percent on level 80 peaks at 120, which would end above the highest
            // volume.
            level = std::clamp<std::int64_t>(level, 0, 100);
            active = true;
        }
        if (active) SetSampleVolume(s, static_cast<LONG>(level * 50 - 5000));
        if (c.frequencySwingSpeed) {
            c.frequencyPhase += static_cast<float>(c.frequencySwingSpeed) / 180.0f * kPi;
            const float own = static_cast<float>(s->baseFrequency);
            // The swing moves around the sample's own rate, not the rate drawn for the cycle:
            // 20000 with a swing of 10 runs from 18000 to 22000.
            const std::int64_t f = static_cast<std::int64_t>(s->baseFrequency) +
                                   static_cast<std::int64_t>(std::sin(c.frequencyPhase) * own *
                                                             static_cast<float>(c.frequencySwing) / 100.0f);
            SetSampleFrequency(s, static_cast<DWORD>(Clamp(f, 100, 100000)));
        }
        return;
    }
    StopSample(s);
    DrawValues(c);
    // Lets a new cycle with no delay start in the same tick; passing false stops the recursion
    // after one step.
    if (again) UpdateChannel(c, false);
}

void FreeChannels() {
    for (SoundEnvChannel& c : SoundEnvChannels) {
        if (c.sample) FreeSample(c.sample);
        c = SoundEnvChannel{};
    }
    SoundEnvLoaded = 0;
    SoundEnvPlaying = 0;
}

}  // namespace

int ParseSoundEnv(const std::uint8_t* data, std::size_t size, SoundEnvRecord* records, int capacity) {
    if (!data || size < 4 || std::memcmp(data, "ENV!", 4) != 0) return -1;
    int count = 0;
    // Starts behind the magic. An image of 332 bytes yields no record, one of 333 yields one.
    std::size_t at = 4;
    capacity = std::min(capacity, kSoundEnvChannels);
    // A record is used only when the file goes on after it.
    while (count < capacity && at + kSoundEnvRecordSize < size) {
        SoundEnvRecord r;
        const bool ok = ReadRecord(data + at, r);
        // Advanced before the result is looked at, so a dropped record is stepped over and the
        // list goes on.
        at += kSoundEnvRecordSize;
        if (ok && !r.name[0]) break;
        if (ok) records[count++] = r;
    }
    return count;
}

void InitSoundEnv() {
    if (!Ambiente || !SoundLibraryStarted || SoundEnvTimer) return;
    for (SoundEnvRecord& r : SoundEnvTable) r = SoundEnvRecord{};
    for (SoundEnvChannel& c : SoundEnvChannels) c = SoundEnvChannel{};
    SoundEnvPlaying = 0;
    SoundEnvLoaded = 0;
    // Without a window the id that SetTimer returns is the one KillTimer needs. The procedure is
    // called from this thread's message loop.
    SoundEnvTimer = SetTimer(nullptr, 0, kTickMs, SoundEnvTimerProc);
    if (!SoundEnvTimer) AbortGame(GetText(6), GetFormat(115, "%s"), "InitSoundEnv");
}

void StopSoundEnv() {
    if (SoundEnvLoaded) FreeChannels();
    // The timer goes even when no environment had loaded: a later start makes a new one.
    if (SoundEnvTimer) KillTimer(nullptr, SoundEnvTimer);
    SoundEnvTimer = 0;
    SoundEnvPlaying = 0;
    // Sound effects share the library, so it is shut down only when they are off, and after the
    // samples were freed.
    if (!FX && SoundLibraryStarted) {
        ShutdownSound();
        SoundLibraryStarted = 0;
    }
}

BYTE LoadSoundEnvFile(const char* path) {
    if (!SoundLibraryStarted || !path) return 0;
    for (SoundEnvRecord& r : SoundEnvTable) r = SoundEnvRecord{};
    PFSTREAM* stream = PackSet.Open(path, "rb");
    if (!stream) return 0;
    const int count = ParseSoundEnv(stream->data, stream->size, SoundEnvTable, kSoundEnvChannels);
    PFClose(stream);
    if (count < 0) {
        ClientDebugLog("%s no es un fichero de ambiente", path);
        return 0;
    }
    // Frees the former samples before their channels are overwritten, and clears both flags, so
    // nothing sounds until ResumeAmbientSounds.
    FreeChannels();
    for (int i = 0; i < count; ++i) {
        SoundEnvRecord& r = SoundEnvTable[i];
        const std::string file = std::string(kSampleFolder) + r.name;
        SAMPLE* sample = LoadPackedSample(file.c_str(), 0);
        if (!sample) AbortGame(GetText(6), GetFormat(14, "%s"), file.c_str());
        SoundEnvChannel& c = SoundEnvChannels[i];
        c.record = &r;
        c.sample = sample;
        c.volumePhase = static_cast<float>(Random16() % 361);
        c.frequencyPhase = static_cast<float>(Random16() % 361);
        DrawValues(c);
        SoundEnvLoaded = 1;
    }
    return 1;
}

void PlayAmbientEnv(const char* roomName) {
    if (!Ambiente || !SoundLibraryStarted || !roomName) return;
    char path[sizeof kEnvFolder + 260];
    std::snprintf(path, sizeof path, "%s%s.ENV", kEnvFolder, roomName);
    // A valid file with no records also counts as loaded: DEFAULT.ENV is not tried and the room
    // stays silent.
    if (LoadSoundEnvFile(path)) {
        ResumeAmbientSounds();
        ClientDebugLog("#fTocando Ambiente %s", path);
        return;
    }
    ClientDebugLog("#dNo encontrado Ambiente %s", path);
    std::snprintf(path, sizeof path, "%s%s", kEnvFolder, "DEFAULT.ENV");
    if (LoadSoundEnvFile(path)) {
        ResumeAmbientSounds();
        ClientDebugLog("#fTocando Ambiente por defecto");
    }
}

void ResumeAmbientSounds() {
    if (!SoundEnvLoaded) return;
    SoundEnvPlaying = 1;
    for (SoundEnvChannel& c : SoundEnvChannels)
        if (c.sample) DrawValues(c);
}

void StopAmbientSounds() {
    if (!SoundEnvLoaded) return;
    SoundEnvPlaying = 0;
    for (SoundEnvChannel& c : SoundEnvChannels)
        if (c.sample) {
            StopSample(c.sample);
            c.elapsed = 0;
        }
}

void CALLBACK SoundEnvTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    if (!SoundEnvPlaying) return;
    for (SoundEnvChannel& c : SoundEnvChannels)
        if (c.sample) {
            // Stops at the largest value instead of overflowing.
            c.elapsed = c.elapsed > INT32_MAX - kTickMs ? INT32_MAX : c.elapsed + kTickMs;
            UpdateChannel(c, true);
        }
}

bool SoundEnvFadingOut() { return false; }
