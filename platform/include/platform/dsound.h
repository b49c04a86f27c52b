#pragma once
// Sound output in the manner of DirectSound: a device, its primary buffer and
// secondary buffers of 8- or 16-bit PCM, mono or stereo, each with volume
// (hundredths of a decibel), pan and playback frequency. Buffers are mixed on
// the audio thread into one 44100 Hz stereo output; calls on the main thread only
// store values the mixer picks up and never wait for it. The SDL2 backend plays
// the output; the headless backend has no device and mixes when a test reads.

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

#define WAVE_FORMAT_PCM 1

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;          // bytes of extra format data after the record
};
using LPWAVEFORMATEX = WAVEFORMATEX*;

struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;        // DSBCAPS_*
    DWORD dwBufferBytes;  // 0 for the primary buffer
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;  // null for the primary buffer
};

#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_LOCSOFTWARE 0x00000008
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
#define DSBCAPS_GLOBALFOCUS 0x00008000

#define DSSCL_NORMAL 1
#define DSSCL_PRIORITY 2
#define DSSCL_EXCLUSIVE 3
#define DSSCL_WRITEPRIMARY 4

#define DSBPLAY_LOOPING 0x00000001
#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_LOOPING 0x00000004
#define DSBLOCK_ENTIREBUFFER 0x00000002

#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBPAN_LEFT (-10000)
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000
#define DSBFREQUENCY_ORIGINAL 0
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 100000

#define DS_OK 0
#define DSERR_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define DSERR_INVALIDPARAM static_cast<HRESULT>(0x80070057u)
#define DSERR_CONTROLUNAVAIL static_cast<HRESULT>(0x8878001Eu)
#define DSERR_INVALIDCALL static_cast<HRESULT>(0x88780032u)
#define DSERR_BADFORMAT static_cast<HRESULT>(0x88780064u)
#define DSERR_NODRIVER static_cast<HRESULT>(0x88780078u)

class IDirectSoundBuffer {
public:
    // Adds a reference.
    virtual ULONG AddRef() = 0;
    // Drops a reference; the last one stops and destroys the buffer.
    virtual ULONG Release() = 0;
    // DSBSTATUS_* bits.
    virtual HRESULT GetStatus(DWORD* status) = 0;
    // Plays from the current position, once or with DSBPLAY_LOOPING.
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    // Stops; the position stays where it was.
    virtual HRESULT Stop() = 0;
    // Moves the play position (bytes from the start).
    virtual HRESULT SetCurrentPosition(DWORD bytes) = 0;
    // Volume in hundredths of a decibel, DSBVOLUME_MIN (silent) .. 0.
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    // Pan in hundredths of a decibel taken off the other side, -10000 .. 10000.
    virtual HRESULT SetPan(LONG pan) = 0;
    virtual HRESULT GetPan(LONG* pan) = 0;
    // Playback rate in Hz (100 .. 100000; DSBFREQUENCY_ORIGINAL = the format's).
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    virtual HRESULT GetFrequency(DWORD* frequency) = 0;
    // Sets the primary buffer's format (other buffers keep the one they were made with).
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
    // Gives the bytes [offset, offset + bytes) as up to two pieces (wrapping at the end).
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                         DWORD flags) = 0;
    // Ends a Lock.
    virtual HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;

protected:
    ~IDirectSoundBuffer() = default;
};
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;

class IDirectSound {
public:
    // Adds a reference.
    virtual ULONG AddRef() = 0;
    // Drops a reference; the last one silences the device's buffers.
    virtual ULONG Release() = 0;
    // Records the cooperative level (DSSCL_*).
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    // Makes the primary buffer or a secondary buffer of the given format and size.
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, LPDIRECTSOUNDBUFFER* buffer, void* outer) = 0;
    // A new buffer sharing the original's sound data, stopped, with its settings.
    virtual HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) = 0;

protected:
    ~IDirectSound() = default;
};
using LPDIRECTSOUND = IDirectSound*;

// Opens the default sound device (device must be null); DSERR_NODRIVER without one.
HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* sound, void* outer);

namespace plat {

// Frames per second of the mixed output (interleaved stereo, signed 16-bit).
constexpr int kAudioOutputRate = 44100;

}  // namespace plat
