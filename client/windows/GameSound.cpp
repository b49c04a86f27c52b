// The game's sounds: CD music, interface slots, steps, doors, combat sets, menu
// and typing samples.

#include "client/windows/GameSound.h"

#include <climits>
#include <cstdio>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/MultiPackFile.h"
#include "client/windows/SoundEnv.h"
#include "client/services/settings.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "platform/rand.h"
#include "platform/window.h"

// Loads, plays and frees the CD music and the WAV samples. InitGameSound comes first: it opens the
// CD and starts the sound library, and LoadInterfaceSounds and LoadTypingSounds do nothing until
// SoundLibraryStarted is set. Interface, step, door and combat sounds are kept as SoundPairs and
// all reach PlaySoundPair, through a slot number or a randomly picked entry of a combat set. A
// null pointer means "not loaded" throughout, so loaders fill only gaps and players skip empty
// slots. Samples are freed before the library shuts down.
SoundPair GameSounds[kGameSoundSlots];
CombatSoundSet CombatSounds[kCombatSoundSets];
const char* const kCombatSoundNames[kCombatSoundSets] = {
    "PUNCH",    "BLUNT",     "SLASH",    "ELECTRIC",     "FIRE",       "SHOTGUN",   "UZI",
    "MISS",     "FIREMISS",  "OUTOFAMMO", "BREAK",       "GOODBUFF",   "BADBUFF",   "CRITICAL",
    "DOUBLEATTACK", "STRIKEBACK", "SUDDENHIT", "STUNNED", "BLEEDINGWOUND"};

SAMPLE* MenuHoverSample = nullptr;
SAMPLE* MenuClickSample = nullptr;
SAMPLE* BellSample = nullptr;
SAMPLE* NoiseSample = nullptr;
SAMPLE* TypingSamples[kTypingSamples] = {};

BYTE CDMusicOn = 0;
BYTE SoundLibraryStarted = 0;
UINT CDTrackCount = 0;
int MusicSeconds = 0;

namespace {

// Id of the thread timer that drives the music, 0 when there is none. It is made without a window,
// so the id SetTimer returns is the only handle KillTimer can use.
UINT_PTR MusicTimer = 0;

constexpr char kSoundFolder[] = "SONIDO\\SONIDOS\\";

// One interface slot of the table: its file, whether it gets an alternate copy,
// and its volume.
struct SlotSound {
    int slot;
    const char* file;
    bool alternate;
    LONG volume;
};
constexpr LONG kQuieter = -1000;  // 10 dB below full: other entities' steps and doors
// Each door file appears twice: slots 6..11 for other entities and, exactly six higher, 12..17 for
// the player. PlayDoorSound relies on that distance, so the two ranges must move together.
constexpr SlotSound kSlotSounds[] = {
    {0, "encima.wav", false, 0},           {1, "pulsado.wav", false, 0},
    {2, "paso01.wav", false, kQuieter},    {3, "paso01.wav", true, 0},
    {4, "encima.wav", true, 0},            {5, "encima.wav", true, 0},
    {6, "AbrirNormal01.wav", false, kQuieter},  {12, "AbrirNormal01.wav", false, 0},
    {7, "CerrarNormal01.wav", false, kQuieter}, {13, "CerrarNormal01.wav", false, 0},
    {8, "AbrirReja01.wav", false, kQuieter},    {14, "AbrirReja01.wav", false, 0},
    {9, "CerrarReja01.wav", false, kQuieter},   {15, "CerrarReja01.wav", false, 0},
    {10, "AbrirDoble01.wav", false, kQuieter},  {16, "AbrirDoble01.wav", false, 0},
    {11, "CerrarDoble01.wav", false, kQuieter}, {17, "CerrarDoble01.wav", false, 0},
};

const char* const kTypingFiles[kTypingSamples] = {
    "SONIDO\\SONIDOS\\FX\\MAKESCRIBIR\\MAKESCRIBIR01.WAV",  "SONIDO\\SONIDOS\\FX\\MAKESCRIBIR\\MAKESCRIBIR02.WAV",
    "SONIDO\\SONIDOS\\FX\\MAKESCRIBIR\\MAKESCRIBIR03.WAV",  "SONIDO\\SONIDOS\\FX\\MAKESCRIBIR\\MAKESCRIBIR04.WAV",
    "SONIDO\\SONIDOS\\FX\\RUIDOS\\RUIDO02.WAV",             "SONIDO\\SONIDOS\\FX\\MAKESCRIBIR\\RODIESCRIBIR01.WAV",
    "SONIDO\\SONIDOS\\FX\\MAKESCRIBIR\\RODIESCRIBIR02.WAV", "SONIDO\\SONIDOS\\FX\\MAKESCRIBIR\\RODIESCRIBIR03.WAV",
};

// Takes the pointer by reference and clears it, so freeing twice does nothing and the loaders see
// the sample as missing again.
void Free(SAMPLE*& sample) {
    if (sample) FreeSample(sample);
    sample = nullptr;
}

void Free(SoundPair& pair) {
    Free(pair.primary);
    Free(pair.alternate);
}

// A pair of one file: the primary, and with alternate a second copy of it.
SoundPair LoadPair(const char* file, bool alternate) {
    SoundPair pair;
    pair.primary = LoadPackedSample(file, 0);
    // The copy is made from the loaded primary, so a missing file leaves both null.
    if (pair.primary && alternate) pair.alternate = DuplicateSample(pair.primary, 0);
    return pair;
}

void SetVolume(SoundPair& pair, LONG volume) {
    if (pair.primary) SetSampleVolume(pair.primary, volume);
    if (pair.alternate) SetSampleVolume(pair.alternate, volume);
}

void FreeCombatSoundSets() {
    for (CombatSoundSet& set : CombatSounds) {
        for (SoundPair& pair : set.sounds) Free(pair);
        // The count goes back to 0 with the samples, because PlayCombatSound picks by count and
        // the loader appends at it.
        set.count = 0;
    }
}

// Loads a menu sample that the game cannot do without.
void LoadRequired(SAMPLE*& sample, const char* name) {
    // A sample already loaded is kept, which lets LoadTypingSounds run again without leaking the
    // first one.
    if (sample) return;
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s%s", kSoundFolder, name);
    sample = LoadPackedSample(file, 0);
    if (!sample) AbortGame(GetText(6), GetFormat(14, "%s"), file);
}

void LoadOptional(SAMPLE*& sample, const char* file) {
    if (!sample) sample = LoadPackedSample(file, 0);
}

void FreeMenuSamples() {
    Free(MenuHoverSample);
    Free(MenuClickSample);
    Free(BellSample);
    Free(NoiseSample);
    for (SAMPLE*& sample : TypingSamples) Free(sample);
}

// The frames at which a walking animation steps: phase k plays a step at a
// frame in [from, to] and moves on to phase k + 1 (the last back to 0).
struct StepFrames {
    // Both ends are inclusive.
    int from, to;
};
// Walking: frame 1 at phase 0 plays and sets phase 1, frames 2 to 15 are silent, frame 16 plays
// and sets phase 0. Later frames stay silent until the animation starts over and comes back into
// 1..14. INT_MAX leaves the last phase open, so a long animation still gets its final step.
constexpr StepFrames kWalkSteps[] = {{1, 14}, {16, INT_MAX}};
constexpr StepFrames kRunSteps[] = {{1, 9}, {11, INT_MAX}};
constexpr StepFrames kRotateSteps[] = {{16, 22}, {24, 33}, {35, 41}, {43, 50}, {52, 58}, {60, 66}, {68, INT_MAX}};

// Plays at most one step per call. The phase moves on only when a step is due, so a frame seen in
// several calls sounds once; N is taken from the table's length.
template <std::size_t N>
bool Step(ENTITY* entity, int frame, const StepFrames (&steps)[N]) {
    const int phase = entity->stepSoundPhase;
    // The phase may come from a longer table: a 5 left by the seven rotation phases is outside the
    // two walking phases and must not index them. It stays silent until PlayStepSoundsAtFrame
    // resets the phase.
    if (phase < 0 || phase >= static_cast<int>(N)) return false;
    if (frame < steps[phase].from || frame > steps[phase].to) return false;
    entity->stepSoundPhase = (phase + 1) % static_cast<int>(N);
    return true;
}

// The door slot for a style: open and close, other entity and own.
void PlayDoorSound(const ENTITY* entity, const ZoneDoor* door, int normal, int doubled, int barred) {
    if (!entity || !door) return;
    int slot;
    // Styles 0 and 1 share the normal sound, 3 and 4 the barred one; other styles are silent.
    switch (door->style) {
        case 0: case 1: slot = normal; break;
        case 2: slot = doubled; break;
        case 3: case 4: slot = barred; break;
        default: return;
    }
    // Opening a style 2 door gives slot 10 for another entity and 10 + 6 = 16 for the player.
    PlayInterfaceSound(entity == ClientEntity ? slot + 6 : slot);
}

}  // namespace

SAMPLE* LoadPackedSample(const char* file, std::uint32_t flags) {
    if (!file) return nullptr;
    PFSTREAM* stream = PackSet.Open(file, "rb");
    if (!stream) return nullptr;
    SAMPLE* sample = LoadSampleFromMemory(stream->data, stream->size, flags);
    // The stream is closed whether or not a sample was made, so a file that fails to load doesn't
    // stay open.
    PFClose(stream);
    return sample;
}

void InitGameSound() {
    // The CD and the sample library start independently: a missing disc doesn't keep the samples
    // from loading. The CDMusicOn test lets this run again without opening the drive twice.
    if (Musica && !CDMusicOn && OpenCDAudio(MainWindow, kCDNoticeMessage)) {
        StopCDAudio();
        if (MusicTimer) KillTimer(nullptr, MusicTimer);
        MusicTimer = 0;
        CDTrackCount = GetCDAudioTrackCount();
        // No timer is made for a disc without audio tracks, and without a timer the CD is closed
        // again, since nothing would ever change the track.
        if (CDTrackCount) MusicTimer = SetTimer(nullptr, 0, 1000, MusicTimerProc);
        if (MusicTimer) {
            // Must be set before PlayRandomCDTrack, which returns at once while it is 0.
            CDMusicOn = 1;
            PlayRandomCDTrack();
        } else {
            CloseCDAudio();
        }
    }
    if (!SoundLibraryStarted && (FX || Ambiente)) {
        // On failure SoundLibraryStarted stays 0, so the sample loaders do nothing and a later
        // call tries again.
        if (!InitSound(MainWindow)) return;
        FreeGameSounds();
        SoundLibraryStarted = 1;
    }
    if (FX) LoadTypingSounds();
}

// FreeSoundGlue shuts the library down itself when Ambiente is off and clears SoundLibraryStarted;
// the test below then keeps it from being shut down a second time.
void ShutdownGameSound() {
    StopCDMusic();
    FreeSoundGlue();
    StopSoundEnv();
    // The program ends: the library goes even while the ambient switch kept it.
    if (SoundLibraryStarted) ShutdownSound();
    SoundLibraryStarted = 0;
}

void StopCDMusic() {
    // The drive is touched only if it was opened; the timer and the flags are cleared in either
    // case.
    if (CDMusicOn) {
        StopCDAudio();
        CloseCDAudio();
    }
    if (MusicTimer) KillTimer(nullptr, MusicTimer);
    MusicTimer = 0;
    CDMusicOn = 0;
}

void FreeSoundGlue() {
    FreeMenuSamples();
    FreeGameSounds();
    // The ambient sounds use the same library, so it stays up while their switch is on. The
    // samples above are already freed by then.
    if (!Ambiente && SoundLibraryStarted) {
        ShutdownSound();
        SoundLibraryStarted = 0;
    }
}

void PlayRandomCDTrack() {
    if (!Musica || !CDMusicOn || !CDTrackCount) return;
    // Tracks count from 1: with 12 tracks, a random 25 gives 25 % 12 + 1 = 2. The test above keeps
    // the divisor from being 0.
    PlayCDTrack(static_cast<UINT>(plat::rand()) % CDTrackCount + 1);
    MusicSeconds = 0;
}

void CALLBACK MusicTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    // The old value is compared before the increment, so from 0 the 362nd tick is the first to see
    // 361 and change the track. PlayRandomCDTrack resets the counter only when it really plays.
    if (MusicSeconds++ > 360) PlayRandomCDTrack();
}

void LoadInterfaceSounds() {
    if (!FX || !SoundLibraryStarted) return;
    for (const SlotSound& s : kSlotSounds) {
        SoundPair& pair = GameSounds[s.slot];
        // Filled slots are kept, while the combat sets below are reloaded on every call.
        if (pair.primary || pair.alternate) continue;
        char file[MAX_PATH];
        std::snprintf(file, sizeof file, "%s%s", kSoundFolder, s.file);
        pair = LoadPair(file, s.alternate);
    }
    LoadCombatSoundSets();
    // Slots with volume 0 are left as loaded; the others are set again even if they were loaded by
    // an earlier call.
    for (const SlotSound& s : kSlotSounds)
        if (s.volume) SetVolume(GameSounds[s.slot], s.volume);
}

void LoadCombatSoundSets() {
    // The old sets must go first: the loop appends at count, so leftovers would push new samples
    // past the array.
    FreeCombatSoundSets();
    for (int set = 0; set < kCombatSoundSets; ++set) {
        CombatSoundSet& sounds = CombatSounds[set];
        for (int n = 1; n <= kCombatSoundsPerSet; ++n) {
            char file[MAX_PATH];
            std::snprintf(file, sizeof file, "sonido\\%s%d.wav", kCombatSoundNames[set], n);
            SoundPair pair = LoadPair(file, true);
            // The first missing number ends the set: with files 1, 2 and 4, only 1 and 2 are
            // loaded.
            if (!pair.primary) break;
            sounds.sounds[sounds.count++] = pair;
        }
    }
}

void LoadTypingSounds() {
    if (!FX || !SoundLibraryStarted) return;
    LoadRequired(MenuHoverSample, "encima.wav");
    LoadRequired(MenuClickSample, "pulsado.wav");
    LoadOptional(BellSample, "SONIDO\\SONIDOS\\FX\\TIMBRES\\CAMPANA01.wav");
    LoadOptional(NoiseSample, "SONIDO\\SONIDOS\\FX\\RUIDOS\\RUIDO34.wav");
    // A missing typing sample ends the game, unlike the bell and the noise, which may stay null.
    for (int i = 0; i < kTypingSamples; ++i) {
        LoadOptional(TypingSamples[i], kTypingFiles[i]);
        if (!TypingSamples[i]) AbortGame("ERROR", "%s", "Can't load input samples");
    }
}

void FreeGameSounds() {
    for (SoundPair& pair : GameSounds) Free(pair);
    FreeCombatSoundSets();
}

void PlayInterfaceSound(int slot) {
    if (slot >= 0 && slot < kGameSoundSlots) PlaySoundPair(GameSounds[slot]);
}

void PlaySoundPair(SoundPair& pair) {
    SAMPLE* p = pair.primary;
    SAMPLE* a = pair.alternate;
    if (p && !IsSamplePlaying(p)) {
        PlaySample(p, FALSE);
    } else if (p && a && !IsSamplePlaying(a)) {
        PlaySample(a, FALSE);
    } else if (p) {
        // Reached when the primary is playing and there is no idle alternate, so at most two
        // copies of a sound overlap.
        StopSample(p);
        PlaySample(p, FALSE);
    } else if (a) {
        StopSample(a);
        PlaySample(a, FALSE);
    }
}

void PlayCombatSound(int set) {
    if (set < 0 || set >= kCombatSoundSets) return;
    CombatSoundSet& sounds = CombatSounds[set];
    if (sounds.count <= 0) return;
    // Index 0 holds file 1: with three samples, a random 7 gives 7 % 3 = 1, the file numbered 2.
    const int pick = sounds.count >= 2 ? plat::rand() % sounds.count : 0;
    PlaySoundPair(sounds.sounds[pick]);
}

// The slots are passed as normal, doubled, barred, which is not their numeric order.
void PlayDoorOpenSound(const ENTITY* entity, const ZoneDoor* door) { PlayDoorSound(entity, door, 6, 10, 8); }

void PlayDoorCloseSound(const ENTITY* entity, const ZoneDoor* door) { PlayDoorSound(entity, door, 7, 11, 9); }

void PlayStepSounds(ENTITY* entity) {
    if (entity) PlayStepSoundsAtFrame(entity, GetEntityAnimFrame(entity));
}

void PlayStepSoundsAtFrame(ENTITY* entity, int frame) {
    if (!entity) return;
    // A new status starts its table at phase 0. OldStatus is only read here, so while the two
    // differ the phase is reset on each call.
    if (entity->Status != entity->OldStatus) entity->stepSoundPhase = 0;
    bool step = false;
    switch (entity->Status) {
        case 1: case 2: step = Step(entity, frame, kWalkSteps); break;
        case 3: step = Step(entity, frame, kRunSteps); break;
        case 5: case 6: step = Step(entity, frame, kRotateSteps); break;
        default: break;
    }
    // The player's slot 3 has an alternate, so quick steps can overlap; slot 2 is quieter and has
    // a single copy.
    if (step) PlayInterfaceSound(entity == ClientEntity ? 3 : 2);
}
