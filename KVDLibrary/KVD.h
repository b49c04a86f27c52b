#pragma once
// The KVD sound library: WAV samples on sound buffers, end-of-sample notices to
// a window, and music from the CD through MCI strings. Main thread only.
//
// CD music comes from a virtual disc: the folder "CDAUDIO" of the game folder,
// one file per track named "TrackNN.wav" (NN from 01). A track number below the
// highest one that has no file is a data track (a game disc's track 1 usually
// is). Without the folder, or with no track files, no disc is in the drive.

#include <cstdint>

#include "platform/dsound.h"
#include "platform/types.h"

struct SAMPLE {
    SAMPLE* next;
    SAMPLE* previous;
    std::int32_t volume;           // hundredths of a decibel; 0 at load
    std::int32_t pan;              // 0 at load
    LPDIRECTSOUNDBUFFER buffer;    // null when it could not be made
    std::uint32_t user;            // given at load, sent back with the end notice
    std::uint32_t length;          // milliseconds
    std::uint32_t baseFrequency;   // the file's sample rate
    std::uint32_t frequency;       // current playback rate
    std::uint8_t stereo;
    std::uint32_t bits;
    UINT_PTR endTimer;             // pending end notice's timer, 0 = none
    HWND noticeWindow;
    std::uint32_t noticeMessage;
};

// Starts the sound device for the window and clears the end-notice slots; the ready flag.
BOOL InitSound(HWND window);
// Frees every sample and releases the sound device.
void ShutdownSound();
// A new sample from a WAV file; null when not ready or on failure.
SAMPLE* LoadSample(const char* fileName, std::uint32_t user);
// A new sample from a WAV image in memory; null when not ready or on failure.
SAMPLE* LoadSampleFromMemory(const void* data, std::uint32_t size, std::uint32_t user);
// A new sample sharing the sound data of another (played independently).
SAMPLE* DuplicateSample(SAMPLE* sample, std::uint32_t user);
// Stops, unlinks and frees a sample.
void FreeSample(SAMPLE* sample);
// Frees every sample; pending end notices still arrive.
void FreeAllSamples();
// Applies pan, volume and frequency, rewinds and plays once or looping.
void PlaySample(SAMPLE* sample, BOOL looping);
// Plays once and sends message (wParam = user value) to window after the sample's length.
void PlaySampleNotify(SAMPLE* sample, HWND window, UINT message);
// As PlaySample, but goes on from where the buffer stands.
void PlaySampleNoStop(SAMPLE* sample, BOOL looping);
// Stops; a pending end notice is sent at once.
void StopSample(SAMPLE* sample);
// True while the sample's buffer plays; false for null.
BOOL IsSamplePlaying(SAMPLE* sample);
// Volume in hundredths of a decibel (-10000 silent .. 0 full), kept and applied.
void SetSampleVolume(SAMPLE* sample, LONG volume);
// Pan (-10000 left .. 10000 right), kept and applied.
void SetSamplePan(SAMPLE* sample, LONG pan);
// Playback rate in Hz (0 = the file's own), kept and applied.
void SetSampleFrequency(SAMPLE* sample, DWORD frequency);

// Opens the CD drive; its end-of-track notices go to window as message. The open flag.
BOOL OpenCDAudio(HWND window, UINT message);
// Stops and closes the CD drive.
void CloseCDAudio();
// Plays audio track n (from 1, a leading data track not counted) to its end.
void PlayCDTrack(UINT track);
// Stops CD playback; the drive stays open.
void StopCDAudio();
// Number of audio tracks; 0 when closed or without any.
UINT GetCDAudioTrackCount();
// True while the drive reports it is playing.
BOOL IsCDPlaying();
// Plays the track again when the current one's time is over.
void RestartCDTrackIfOver(UINT track);

// Writes a line to "KVDdebug.txt" (created anew by the first line of the run).
void KVDLog(const char* format, ...);
