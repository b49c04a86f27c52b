#pragma once
// RIFF WAVE files read and written through the multimedia file functions.

#include <cstdint>

#include "platform/dsound.h"

enum WaveError : int {
    WAVE_OK = 0,
    WAVE_OUTOFMEMORY = 0xE000,
    WAVE_CANNOTOPEN = 0xE100,
    WAVE_NOTWAVEFILE = 0xE101,
    WAVE_CANNOTREAD = 0xE102,
    WAVE_CORRUPTFILE = 0xE103,  // the data ends early
    WAVE_CANNOTWRITE = 0xE104,
};

// Reads a WAV file (or a "+" element of an I/O procedure) whole. On success the
// format block (followed by its cbSize extra bytes) and the data are new blocks
// the caller frees with WaveFree. A format that describes no sound (no channels,
// rate, block size or bytes per second) counts as not a WAVE file.
int WaveLoadFile(const char* name, std::uint32_t* dataSize, WAVEFORMATEX** format, std::uint8_t** data);
// Writes a WAV file with a "fact" chunk holding the sample count.
int WaveSaveFile(const char* name, std::uint32_t dataSize, std::uint32_t sampleCount, const WAVEFORMATEX* format,
                 const std::uint8_t* data);
// Frees the blocks of WaveLoadFile (either may be null).
void WaveFree(WAVEFORMATEX* format, std::uint8_t* data);
