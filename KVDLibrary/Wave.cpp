// WAV reading and writing. Every size read from the file is checked against what
// the file holds before anything is allocated for it.

#include "KVDLibrary/Wave.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/byteorder.h"
#include "platform/mmio.h"

namespace {

// Reads and writes RIFF WAVE files chunk by chunk through the multimedia file functions. Loading
// checks the RIFF header, turns the format chunk into a heap block and then reads the data chunk;
// WaveLoadFile closes the file and, on an error, frees whatever had been made. Saving writes
// format, sample count and data in that order, then goes back to fill in the count. Errors come
// back as WaveError codes.
constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr FOURCC kFact = mmioFOURCC('f', 'a', 'c', 't');
constexpr DWORD kPcmFormatBytes = 16;

using plat::LoadU16;
using plat::LoadU32;
using plat::StoreU16;
using plat::StoreU32;

// A short read counts as a failure.
bool ReadAll(HMMIO h, void* out, LONG count) { return mmioRead(h, static_cast<char*>(out), count) == count; }

// Bytes from the current position to the end of the file, or -1.
LONG BytesLeft(HMMIO h) {
    // Finding the end moves the file position, so it is noted first and restored before returning.
    LONG here = mmioSeek(h, 0, SEEK_CUR);
    LONG end = here < 0 ? -1 : mmioSeek(h, 0, SEEK_END);
    if (end < 0 || mmioSeek(h, here, SEEK_SET) < 0) return -1;
    return end - here;
}

// Reads the "fmt " chunk the file stands in into a new format block.
int ReadFormat(HMMIO h, const MMCKINFO& chunk, WAVEFORMATEX** out) {
    std::uint8_t pcm[kPcmFormatBytes];
    if (!ReadAll(h, pcm, sizeof pcm)) return WAVE_CANNOTREAD;
    WAVEFORMATEX f{};
    f.wFormatTag = LoadU16(pcm);
    f.nChannels = LoadU16(pcm + 2);
    f.nSamplesPerSec = LoadU32(pcm + 4);
    f.nAvgBytesPerSec = LoadU32(pcm + 8);
    f.nBlockAlign = LoadU16(pcm + 12);
    f.wBitsPerSample = LoadU16(pcm + 14);
    // LengthMs divides by the bytes per second, so a zero must not get past this point.
    if (f.nChannels == 0 || f.nSamplesPerSec == 0 || f.nBlockAlign == 0 || f.nAvgBytesPerSec == 0)
        return WAVE_NOTWAVEFILE;

    std::uint16_t extra = 0;
    if (f.wFormatTag != WAVE_FORMAT_PCM) {
        std::uint8_t b[2];
        if (!ReadAll(h, b, 2)) return WAVE_CANNOTREAD;
        extra = LoadU16(b);
        // The extra bytes must fit in the chunk: with 32 of them it needs at least 16 + 2 + 32 =
        // 50 bytes.
        if (kPcmFormatBytes + 2 + extra > chunk.cksize) return WAVE_NOTWAVEFILE;
    }
    f.cbSize = extra;
    // The extra bytes lie directly behind the structure, where block + 1 points. The block comes
    // from malloc because WaveFree gives it to free.
    auto* block = static_cast<WAVEFORMATEX*>(std::malloc(sizeof(WAVEFORMATEX) + extra));
    if (!block) return WAVE_OUTOFMEMORY;
    *block = f;
    if (extra && !ReadAll(h, block + 1, extra)) {
        std::free(block);
        return WAVE_CANNOTREAD;
    }
    *out = block;
    return WAVE_OK;
}

int LoadOpened(HMMIO h, std::uint32_t* dataSize, WAVEFORMATEX** format, std::uint8_t** data) {
    MMCKINFO riff{};
    if (mmioDescend(h, &riff, nullptr, 0) != 0 || riff.ckid != FOURCC_RIFF || riff.fccType != kWave)
        return WAVE_NOTWAVEFILE;

    MMCKINFO chunk{};
    chunk.ckid = kFmt;
    if (mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK) != 0 || chunk.cksize < kPcmFormatBytes)
        return WAVE_NOTWAVEFILE;
    // The format is handed out as soon as it is read; if a later step fails, WaveLoadFile frees
    // it.
    if (int r = ReadFormat(h, chunk, format)) return r;
    // Leaves the format chunk, so the search for the data chunk starts at the one after it.
    if (mmioAscend(h, &chunk, 0) != 0) return WAVE_CANNOTREAD;

    chunk = MMCKINFO{};
    chunk.ckid = kData;
    if (mmioDescend(h, &chunk, &riff, MMIO_FINDCHUNK) != 0) return WAVE_CORRUPTFILE;
    LONG left = BytesLeft(h);
    if (left < 0) return WAVE_CANNOTREAD;
    // A chunk that claims 5000 bytes with 1200 left is refused before memory is taken for it.
    // Passing the check also means the size fits in a LONG.
    if (chunk.cksize > static_cast<DWORD>(left)) return WAVE_CORRUPTFILE;

    // An empty data chunk still gets a block of one byte and loads with size 0.
    auto* bytes = new (std::nothrow) std::uint8_t[chunk.cksize ? chunk.cksize : 1];
    if (!bytes) return WAVE_OUTOFMEMORY;
    if (!ReadAll(h, bytes, static_cast<LONG>(chunk.cksize))) {
        delete[] bytes;
        return WAVE_CORRUPTFILE;
    }
    *data = bytes;
    *dataSize = chunk.cksize;
    return WAVE_OK;
}

}  // namespace

int WaveLoadFile(const char* name, std::uint32_t* dataSize, WAVEFORMATEX** format, std::uint8_t** data) {
    *dataSize = 0;
    *format = nullptr;
    *data = nullptr;
    // mmioOpenA takes a writable name, hence the copy.
    std::string path = name ? name : "";
    HMMIO h = mmioOpenA(path.data(), nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!h) return WAVE_CANNOTOPEN;
    int result = LoadOpened(h, dataSize, format, data);
    mmioClose(h, 0);
    if (result != WAVE_OK) {
        WaveFree(*format, *data);
        *format = nullptr;
        *data = nullptr;
        *dataSize = 0;
    }
    return result;
}

int WaveSaveFile(const char* name, std::uint32_t dataSize, std::uint32_t sampleCount, const WAVEFORMATEX* format,
                 const std::uint8_t* data) {
    std::string path = name ? name : "";
    HMMIO h = mmioOpenA(path.data(), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF);
    if (!h) return WAVE_CANNOTOPEN;

    auto write = [&]() -> bool {
        MMCKINFO riff{};
        riff.fccType = kWave;
        if (mmioCreateChunk(h, &riff, MMIO_CREATERIFF) != 0) return false;

        // The format: 16 bytes for PCM, else 18 and the extra bytes.
        const bool pcm = format->wFormatTag == WAVE_FORMAT_PCM;
        // A format with 32 extra bytes takes 16 + 2 + 32 = 50 bytes.
        std::string fmt(pcm ? kPcmFormatBytes : kPcmFormatBytes + 2 + format->cbSize, '\0');
        auto* b = reinterpret_cast<std::uint8_t*>(fmt.data());
        StoreU16(b, format->wFormatTag);
        StoreU16(b + 2, format->nChannels);
        StoreU32(b + 4, format->nSamplesPerSec);
        StoreU32(b + 8, format->nAvgBytesPerSec);
        StoreU16(b + 12, format->nBlockAlign);
        StoreU16(b + 14, format->wBitsPerSample);
        if (!pcm) {
            StoreU16(b + 16, format->cbSize);
            std::memcpy(b + 18, format + 1, format->cbSize);
        }
        MMCKINFO chunk{};
        chunk.ckid = kFmt;
        if (mmioCreateChunk(h, &chunk, 0) != 0 || mmioWrite(h, fmt.data(), static_cast<LONG>(fmt.size())) < 0 ||
            mmioAscend(h, &chunk, 0) != 0)
            return false;

        // The sample count is written last, once the data stands.
        MMCKINFO fact{};
        fact.ckid = kFact;
        // Four zero bytes hold the place of the count until the data has been written.
        std::uint8_t count[4] = {};
        if (mmioCreateChunk(h, &fact, 0) != 0 || mmioWrite(h, reinterpret_cast<char*>(count), 4) != 4 ||
            mmioAscend(h, &fact, 0) != 0)
            return false;

        chunk = MMCKINFO{};
        chunk.ckid = kData;
        // Ascending from a chunk settles the size in its header, so the data chunk is left before
        // the RIFF chunk around it.
        if (mmioCreateChunk(h, &chunk, 0) != 0 ||
            (dataSize && mmioWrite(h, reinterpret_cast<const char*>(data), static_cast<LONG>(dataSize)) < 0) ||
            mmioAscend(h, &chunk, 0) != 0 || mmioAscend(h, &riff, 0) != 0)
            return false;

        StoreU32(count, sampleCount);
        // dwDataOffset was filled in when the chunk was created and leads back to the four bytes
        // kept for the count.
        return mmioSeek(h, static_cast<LONG>(fact.dwDataOffset), SEEK_SET) >= 0 &&
               mmioWrite(h, reinterpret_cast<char*>(count), 4) == 4;
    };
    // The tests run from left to right, so write() starts only with a format and, for a size above
    // 0, data. The limit keeps the size positive when cast to LONG.
    bool ok = format && (data || dataSize == 0) && dataSize <= 0x7FFFFFF0u && write();
    // Buffered bytes may reach the file only on closing, so a failed close means a failed save.
    if (mmioClose(h, 0) != 0) ok = false;
    return ok ? WAVE_OK : WAVE_CANNOTWRITE;
}

// Each block goes back the way it was allocated: the format by malloc, the data by new[].
void WaveFree(WAVEFORMATEX* format, std::uint8_t* data) {
    std::free(format);
    delete[] data;
}
