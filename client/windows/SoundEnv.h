#pragma once
// Ambient sound environments of the rooms: up to 32 channels read from an ENV
// file ("SONIDO\AMBIENTES\<room>.ENV", else DEFAULT.ENV), each a sample of
// "SONIDO\SONIDOS\" played after a random delay for a random time at a random
// volume and pitch, with fades and sine swings, driven by a 100 ms timer on the
// main thread. Runs while the Ambiente switch is on and the sound library is
// started.

#include <cstddef>
#include <cstdint>

#include "KVDLibrary/KVD.h"
#include "platform/types.h"

// ---- The ENV file ----
// "ENV!" then records of 328 bytes (little-endian): the sample's name (256
// characters, NUL-terminated), eight i32 min/max pairs and two i32 speeds.
constexpr int kSoundEnvChannels = 32;
constexpr std::size_t kSoundEnvNameSize = 256;
constexpr std::size_t kSoundEnvRecordSize = 328;

struct SoundEnvRange {
    std::int32_t min = 0, max = 0;
};

struct SoundEnvRecord {
    char name[kSoundEnvNameSize] = {};  // always NUL-terminated here; empty = unused
    SoundEnvRange duration;             // ms; a drawn 0 plays the sample once
    SoundEnvRange delay;                // ms before the sample starts
    SoundEnvRange volume;               // percent 0..100
    SoundEnvRange frequency;            // percent of the sample's own rate
    SoundEnvRange fadeIn, fadeOut;      // ms
    SoundEnvRange volumeSwing;          // percent of the current level
    SoundEnvRange frequencySwing;       // percent of the sample's own rate
    std::int32_t volumeSwingSpeed = 0;  // degrees a tick, 0 none
    std::int32_t frequencySwingSpeed = 0;
};

// Reads an ENV image into records. The record whose reading reaches the end of
// the image is not used, an empty name ends the list, at most 32 are read.
// Records whose name has no NUL or would leave the sound folder (an absolute
// path, a drive, a ".." part) and pairs whose max is below their min are
// dropped with a log line. The number of records kept, -1 for a wrong magic.
int ParseSoundEnv(const std::uint8_t* data, std::size_t size, SoundEnvRecord* records, int capacity);

// ---- The channels of the current environment ----
struct SoundEnvChannel {
    SoundEnvRecord* record = nullptr;
    SAMPLE* sample = nullptr;
    std::int32_t elapsed = 0;  // ms in the current phase
    std::uint8_t loop = 1;
    // Drawn for this cycle.
    std::int32_t duration = 0, delay = 0;  // delay -1 once started
    std::int32_t volume = 0, frequency = 0, fadeIn = 0, fadeOut = 0;
    std::int32_t volumeSwing = 0, frequencySwing = 0;
    std::int32_t volumeSwingSpeed = 0, frequencySwingSpeed = 0;
    float volumePhase = 0.0f, frequencyPhase = 0.0f;  // radians
};

// -- The program: the table of the current environment, its channels, flags --
extern SoundEnvRecord SoundEnvTable[kSoundEnvChannels];
extern SoundEnvChannel SoundEnvChannels[kSoundEnvChannels];
extern BYTE SoundEnvPlaying;
extern BYTE SoundEnvLoaded;
extern UINT_PTR SoundEnvTimer;

// Starts the ambient system: with Ambiente on, the library started and no
// timer yet, clears the channels and starts the 100 ms timer (fatal when it
// cannot be made).
void InitSoundEnv();
// Frees the channels and kills the timer; without FX the sound library goes too.
void StopSoundEnv();
// Loads and starts a room's environment, else DEFAULT.ENV.
void PlayAmbientEnv(const char* roomName);
// Reads an ENV file through the packs and loads its samples; a named sample
// that does not load ends the game. 1 when read.
BYTE LoadSoundEnvFile(const char* path);
// Every loaded channel starts a new cycle / falls silent.
void ResumeAmbientSounds();
void StopAmbientSounds();
// The timer's procedure: each channel with a sample gains 100 ms and is updated.
void CALLBACK SoundEnvTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
// True while the ambient sound fades out before a room load; environments here
// stop at once, so never.
bool SoundEnvFadingOut();
