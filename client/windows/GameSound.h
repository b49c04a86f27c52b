#pragma once
// The game's sounds over the KVD sound library: random music tracks from the
// CD, the interface sound slots with the step and door sounds, the combat sound
// sets, and the menu and typing samples. Samples are WAV files read from the
// packs. The three switches Musica, FX and Ambiente are settings (config.h).
// Main thread only.

#include <cstdint>

#include "KVDLibrary/KVD.h"
#include "platform/types.h"

struct ENTITY;
struct ZoneDoor;

// Two samples of one file: the alternate lets the sound start again while the
// first copy still plays. Either may be null.
struct SoundPair {
    SAMPLE* primary = nullptr;
    SAMPLE* alternate = nullptr;
};

// ---- One game: loaded by LoadInterfaceSounds at the game's start, freed by
// FreeGameSounds (FreeMainGame; the FX switch turned off frees them too) ----

constexpr int kGameSoundSlots = 100;
// The interface sound slots (GameSoundId): 2, 3 steps; 4, 5 world clicks;
// 6..11 doors of other entities, 12..17 the player's own.
extern SoundPair GameSounds[kGameSoundSlots];

constexpr int kCombatSoundSets = 19;
constexpr int kCombatSoundsPerSet = 32;
struct CombatSoundSet {
    SoundPair sounds[kCombatSoundsPerSet];
    int count = 0;
};
// PUNCH, BLUNT, SLASH, ELECTRIC, FIRE, SHOTGUN, UZI, MISS, FIREMISS, OUTOFAMMO,
// BREAK, GOODBUFF, BADBUFF, CRITICAL, DOUBLEATTACK, STRIKEBACK, SUDDENHIT,
// STUNNED, BLEEDINGWOUND.
extern CombatSoundSet CombatSounds[kCombatSoundSets];
extern const char* const kCombatSoundNames[kCombatSoundSets];

// ---- The program: loaded at start-up (InitGameSound), freed by
// ShutdownGameSound (ShutdownKernel) ----

// The menu samples and the eight typing samples (three key clicks, line full,
// erase, three more clicks), the bell and the noise; null when not loaded.
extern SAMPLE* MenuHoverSample;
extern SAMPLE* MenuClickSample;
extern SAMPLE* BellSample;
extern SAMPLE* NoiseSample;
constexpr int kTypingSamples = 8;
extern SAMPLE* TypingSamples[kTypingSamples];

// Music and library state.
extern BYTE CDMusicOn;
extern BYTE SoundLibraryStarted;
extern UINT CDTrackCount;
extern int MusicSeconds;

// ---- Functions ----

// Notice message of the CD drive to the main window.
constexpr UINT kCDNoticeMessage = 1352;

// Starts the CD music and the sound library as the switches ask; with FX the
// menu and typing samples are loaded.
void InitGameSound();
// At shutdown: music off, every sample freed, the ambient system and the sound library stopped.
void ShutdownGameSound();
// Stops and closes the CD music and its timer.
void StopCDMusic();
// Frees the menu and typing samples and the game sounds; without Ambiente the
// sound library is shut down too.
void FreeSoundGlue();
// Plays a random audio track of the disc while the music is on.
void PlayRandomCDTrack();
// The music's one-second timer: a new random track every 362 seconds.
void CALLBACK MusicTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
// Loads the empty interface slots and the combat sets (FX on, library started).
void LoadInterfaceSounds();
// Loads every combat set's files "sonido\<SET><n>.wav" from n = 1 until one is missing (at most 32).
void LoadCombatSoundSets();
// Loads the menu and typing samples not loaded yet (FX on, library started). A
// missing hover, click or typing sample ends the game.
void LoadTypingSounds();
// Frees the interface slots and the combat sets.
void FreeGameSounds();
// Plays a slot 0..99 (other slots: nothing).
void PlayInterfaceSound(int slot);
// Plays a pair: the primary, else the alternate while the primary sounds, else
// the primary again from its start.
void PlaySoundPair(SoundPair& pair);
// Plays a random sample of a combat set 0..18 (other sets: nothing).
void PlayCombatSound(int set);
// The door sounds by the door's style, quieter for other entities than the player's own.
void PlayDoorOpenSound(const ENTITY* entity, const ZoneDoor* door);
void PlayDoorCloseSound(const ENTITY* entity, const ZoneDoor* door);
// The step sounds at the step frames of the walking animations.
void PlayStepSounds(ENTITY* entity);
// The same for a given frame of the entity's animation.
void PlayStepSoundsAtFrame(ENTITY* entity, int frame);
// A WAV sample read from the packs (a loose file first); null on failure.
SAMPLE* LoadPackedSample(const char* file, std::uint32_t flags);
