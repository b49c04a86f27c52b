// Samples on sound buffers and their end notices.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "KVDLibrary/KVD.h"
#include "KVDLibrary/Wave.h"
#include "platform/mmio.h"
#include "platform/window.h"

namespace {

// Holds the DirectSound device, the linked list of samples and the table of pending end notices. A
// load reads a WAV through WaveLoadFile, copies its data into a sound buffer and appends a SAMPLE
// to the list. PlaySampleNotify pairs a timer with a slot in the table; both the timer procedure
// and StopSample fetch the notice through TakeNotice, so it goes out once at most. InitSound must
// have succeeded before samples can be loaded or played, and ShutdownSound frees the samples
// before the device.
LPDIRECTSOUND g_sound = nullptr;
LPDIRECTSOUNDBUFFER g_primary = nullptr;
bool g_ready = false;
SAMPLE* g_samples = nullptr;  // first sample; its previous link points to the last

// The WAV image a memory load reads through the I/O procedure below.
struct MemorySource {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};
// Points at the caller's bytes without copying them, so they must stay valid until the load
// returns. LoadWave empties it again on success and on failure.
MemorySource g_memory;

// The memory I/O procedure is selected by the extension of the load name.
constexpr FOURCC kMemoryProc = mmioFOURCC('W', 'A', 'V', ' ');
char kMemoryName[] = "DUMMY.WAV+ABC";

// One notice waiting for its timer. It holds its own copy of user value, window and message, so it
// can still be sent after the sample is deleted.
struct EndSlot {
    UINT_PTR timer;  // 0 = free
    std::uint32_t user;
    HWND window;
    UINT message;
};
constexpr int kEndSlots = 256;
EndSlot g_endSlots[kEndSlots];

// Answers the multimedia functions out of g_memory, with lDiskOffset as the read position. Open,
// read, seek and close are served; other messages, writing among them, get -1.
LRESULT MemoryIOProc(LPSTR infoBytes, UINT message, LPARAM param1, LPARAM param2) {
    auto* info = reinterpret_cast<MMIOINFO*>(infoBytes);
    switch (message) {
    case MMIOM_OPEN:
        if (!g_memory.data) return MMIOERR_CANNOTOPEN;
        info->lDiskOffset = 0;
        return 0;
    case MMIOM_READ: {
        if (!g_memory.data) return -1;
        if (param2 < 0) return -1;
        std::uint32_t pos = static_cast<std::uint32_t>(std::max<LONG>(info->lDiskOffset, 0));
        // Reads are cut at the end of the image: with 100 bytes, position 90 and 20 wanted, 10 are
        // copied and the position becomes 100. A position beyond the end gives 0 bytes.
        std::uint32_t left = pos < g_memory.size ? g_memory.size - pos : 0;
        std::uint32_t count = std::min(static_cast<std::uint32_t>(param2), left);
        if (count) std::memcpy(reinterpret_cast<char*>(param1), g_memory.data + pos, count);
        info->lDiskOffset = static_cast<LONG>(pos + count);
        return count;
    }
    case MMIOM_SEEK: {
        // Worked out in 64 bits so that the sum can't wrap before the range check. In a 100-byte
        // image, SEEK_END with -4 gives 96.
        long long base = param2 == SEEK_SET ? 0 : param2 == SEEK_CUR ? info->lDiskOffset : g_memory.size;
        long long to = base + static_cast<LONG>(param1);
        if (param2 < SEEK_SET || param2 > SEEK_END || to < 0 || to > 0x7FFFFFFF) return -1;
        info->lDiskOffset = static_cast<LONG>(to);
        return info->lDiskOffset;
    }
    case MMIOM_CLOSE:
        g_memory = {};
        return 0;
    default:
        return -1;
    }
}

// Adds at the tail without walking the list, since the head's previous link names the last sample.
// After A and then B, A's previous is B and B's previous is A.
void Append(SAMPLE* s) {
    s->next = nullptr;
    if (!g_samples) {
        g_samples = s;
        s->previous = s;
        return;
    }
    SAMPLE* last = g_samples->previous;
    last->next = s;
    s->previous = last;
    g_samples->previous = s;
}

// The sample must be in the list. Removing the head passes its link to the last sample on to the
// new head; removing the last one moves the head's link back by one. Without this, Append would
// write through a freed sample.
void Unlink(SAMPLE* s) {
    if (s == g_samples) {
        g_samples = s->next;
        if (g_samples) g_samples->previous = s->previous;
    } else {
        s->previous->next = s->next;
        if (s->next)
            s->next->previous = s->previous;
        else
            g_samples->previous = s->previous;
    }
    s->next = s->previous = nullptr;
}

// A sample can exist without a buffer when creating or duplicating one failed; the playback calls
// then do nothing for it.
bool HasBuffer(const SAMPLE* s) { return g_ready && s && s->buffer; }

// Takes the notice armed under a timer out of its slot (and out of the sample
// waiting for it) before it is sent, so that a receiver that stops or frees
// samples meanwhile finds nothing pending.
bool TakeNotice(UINT_PTR timer, EndSlot* notice) {
    // Zero marks a free slot, so searching for it would match an unused one.
    if (timer == 0) return false;
    for (SAMPLE* s = g_samples; s; s = s->next)
        if (s->endTimer == timer) s->endTimer = 0;
    for (EndSlot& slot : g_endSlots) {
        if (slot.timer != timer) continue;
        *notice = slot;
        slot = EndSlot{};
        return true;
    }
    return false;
}

void CALLBACK EndNoticeTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    // A timer from SetTimer keeps firing until it is killed, and one notice is wanted.
    KillTimer(nullptr, timer);
    EndSlot notice;
    if (TakeNotice(timer, &notice)) SendMessageA(notice.window, notice.message, notice.user, 0);
}

void ApplySettings(SAMPLE* s) {
    s->buffer->SetPan(s->pan);
    s->buffer->SetVolume(s->volume);
    s->buffer->SetFrequency(s->frequency);
}

std::uint32_t LengthMs(std::uint32_t dataBytes, std::uint32_t bytesPerSecond) {
    // The product is made in 64 bits because it passes 32 bits from about 4.3 million bytes on.
    // For example, 44100 bytes at 88200 per second give 500 ms. The rate can't be zero here, as
    // ReadFormat refuses such files.
    std::uint64_t ms = static_cast<std::uint64_t>(dataBytes) * 1000 / bytesPerSecond;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

// Makes and links the sample even for a null buffer. Volume and pan start at 0 from the value
// initialization.
SAMPLE* MakeSample(const WAVEFORMATEX& f, std::uint32_t dataBytes, LPDIRECTSOUNDBUFFER buffer, std::uint32_t user) {
    auto* s = new SAMPLE{};
    s->buffer = buffer;
    s->user = user;
    s->length = LengthMs(dataBytes, f.nAvgBytesPerSec);
    s->baseFrequency = s->frequency = f.nSamplesPerSec;
    s->stereo = f.nChannels > 1;
    s->bits = f.wBitsPerSample;
    Append(s);
    return s;
}

// Reads the WAV of name (through the memory procedure when from memory), puts
// its data in a new buffer and makes the sample.
SAMPLE* LoadWave(char* name, bool fromMemory, std::uint32_t user) {
    std::uint32_t size = 0;
    WAVEFORMATEX* format = nullptr;
    std::uint8_t* data = nullptr;
    // Installed just for this load, because the multimedia functions pick the procedure by the
    // extension in the name; the one in kMemoryName matches kMemoryProc.
    if (fromMemory) mmioInstallIOProcA(kMemoryProc, MemoryIOProc, MMIO_INSTALLPROC);
    int error = WaveLoadFile(name, &size, &format, &data);
    if (fromMemory) mmioInstallIOProcA(kMemoryProc, nullptr, MMIO_REMOVEPROC);
    if (error != WAVE_OK) {
        // Needed here too, since an open that fails never gets to the MMIOM_CLOSE that empties it.
        g_memory = {};
        KVDLog("Couldn't read the WAV (error 0x%X)", error);
        return nullptr;
    }

    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    // DirectSound accepts frequency, pan and volume changes only on buffers created with these
    // control flags.
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = size;
    desc.lpwfxFormat = format;
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    if (FAILED(g_sound->CreateSoundBuffer(&desc, &buffer, nullptr))) {
        KVDLog("Couldn't create the sound buffer!!");
        // Not a failed load: the sample is still made, with its length and format, but has nothing
        // to play.
        buffer = nullptr;
    } else {
        void* part1 = nullptr;
        void* part2 = nullptr;
        DWORD bytes1 = 0, bytes2 = 0;
        // Locking the whole buffer from offset 0 doesn't wrap around, so the first part covers all
        // the data.
        if (SUCCEEDED(buffer->Lock(0, size, &part1, &bytes1, &part2, &bytes2, 0))) {
            std::memcpy(part1, data, bytes1);
            buffer->Unlock(part1, bytes1, part2, bytes2);
        }
    }
    SAMPLE* s = MakeSample(*format, size, buffer, user);
    // The sound buffer has its own copy by now and MakeSample has taken what it needs from the
    // format, so both file blocks can go.
    WaveFree(format, data);
    g_memory = {};
    return s;
}

}  // namespace

BOOL InitSound(HWND window) {
    if (g_ready) return TRUE;
    KVDLog("Initializing sound card...");
    if (FAILED(DirectSoundCreate(nullptr, &g_sound, nullptr))) {
        KVDLog("Couldn't create DirectSouud device!!");
        g_sound = nullptr;
        return FALSE;
    }
    KVDLog("Setting coop level...");
    // Comes before SetFormat on the primary buffer, which DirectSound refuses at the normal
    // cooperative level.
    g_sound->SetCooperativeLevel(window, DSSCL_EXCLUSIVE);
    KVDLog("Creating primary buffer...");
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    if (FAILED(g_sound->CreateSoundBuffer(&desc, &g_primary, nullptr))) {
        KVDLog("Couldn't create primary buffer!!");
        g_sound->Release();
        g_sound = nullptr;
        g_primary = nullptr;
        return FALSE;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 22050;
    format.wBitsPerSample = 16;
    // 22050 samples * 2 channels * 2 bytes = 88200 bytes per second, with 4 bytes per block.
    format.nAvgBytesPerSec = 88200;
    format.nBlockAlign = 4;
    g_primary->SetFormat(&format);
    KVDLog("DirectSound initialized!!");
    KVDLog("------------------------------");
    g_ready = true;
    std::fill(std::begin(g_endSlots), std::end(g_endSlots), EndSlot{});
    return TRUE;
}

void ShutdownSound() {
    FreeAllSamples();
    KVDLog("------------------------------");
    KVDLog("Releasing DirectSound...");
    if (g_primary) g_primary->Release();
    if (g_sound) g_sound->Release();
    g_primary = nullptr;
    g_sound = nullptr;
    g_ready = false;
    KVDLog("DirectSound released!!!");
}

SAMPLE* LoadSample(const char* fileName, std::uint32_t user) {
    if (!g_ready || !fileName) return nullptr;
    KVDLog("Loading sample <%s>....", fileName);
    // LoadWave takes a writable name, so the constant one is copied.
    std::string name = fileName;
    SAMPLE* s = LoadWave(name.data(), false, user);
    if (s) KVDLog("Sample <%s> loaded!", fileName);
    return s;
}

SAMPLE* LoadSampleFromMemory(const void* data, std::uint32_t size, std::uint32_t user) {
    if (!g_ready) return nullptr;
    KVDLog("Loading sample from memory");
    // Null data is stored with size 0; MemoryIOProc then refuses the open and the load returns
    // null.
    g_memory = {static_cast<const std::uint8_t*>(data), data ? size : 0};
    SAMPLE* s = LoadWave(kMemoryName, true, user);
    if (s) KVDLog("Sample from memory loaded!");
    return s;
}

SAMPLE* DuplicateSample(SAMPLE* sample, std::uint32_t user) {
    if (!g_ready || !sample) return nullptr;
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    if (sample->buffer && FAILED(g_sound->DuplicateSoundBuffer(sample->buffer, &buffer))) buffer = nullptr;
    auto* s = new SAMPLE{};
    s->buffer = buffer;
    s->user = user;
    s->length = sample->length;
    // The copy starts at the file's own rate, with volume and pan at 0, whatever the source sample
    // is set to now.
    s->baseFrequency = s->frequency = sample->baseFrequency;
    s->stereo = sample->stereo;
    s->bits = sample->bits;
    Append(s);
    return s;
}

void FreeSample(SAMPLE* sample) {
    if (!sample) return;
    // Comes before unlinking and deleting, so a pending notice is sent while the sample still
    // exists.
    StopSample(sample);
    Unlink(sample);
    if (sample->buffer) sample->buffer->Release();
    delete sample;
}

void FreeAllSamples() {
    KVDLog("Releasing sample list...");
    if (!g_samples) {
        KVDLog("Sample list is empty!!");
        return;
    }
    while (SAMPLE* s = g_samples) {
        // The head moves on before the sample is deleted. Previous links are left alone because
        // the whole list goes, and the timers keep running because their slots don't refer to the
        // samples.
        g_samples = s->next;
        if (s->buffer) s->buffer->Release();
        delete s;
    }
    KVDLog("All samples released!!");
}

void PlaySample(SAMPLE* sample, BOOL looping) {
    if (!HasBuffer(sample)) return;
    ApplySettings(sample);
    // Stopping keeps the position; the sample starts again from its beginning.
    sample->buffer->Stop();
    sample->buffer->SetCurrentPosition(0);
    sample->buffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
}

void PlaySampleNoStop(SAMPLE* sample, BOOL looping) {
    if (!HasBuffer(sample)) return;
    ApplySettings(sample);
    sample->buffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
}

void PlaySampleNotify(SAMPLE* sample, HWND window, UINT message) {
    if (!HasBuffer(sample)) return;
    PlaySample(sample, FALSE);
    EndSlot* slot = std::find_if(std::begin(g_endSlots), std::end(g_endSlots), [](const EndSlot& e) { return e.timer == 0; });
    if (slot == std::end(g_endSlots)) return;  // all taken: no notice
    // With no window given, SetTimer makes up a new identifier, which then serves as the key to
    // the slot. The notice arrives only while the thread dispatches messages.
    UINT_PTR timer = SetTimer(nullptr, 0, sample->length, EndNoticeTimer);
    if (timer == 0) {
        KVDLog("Couldn't arm the end timer!!");
        return;
    }
    *slot = EndSlot{timer, sample->user, window, message};
    sample->noticeWindow = window;
    sample->noticeMessage = message;
    // Lets StopSample find the notice; TakeNotice sets it back to 0.
    sample->endTimer = timer;
}

void StopSample(SAMPLE* sample) {
    if (!HasBuffer(sample)) return;
    sample->buffer->Stop();
    // Read before TakeNotice clears the field. The timer is killed first so that it doesn't fire
    // later for a notice already sent.
    UINT_PTR timer = sample->endTimer;
    if (timer == 0) return;
    KillTimer(nullptr, timer);
    EndSlot notice;
    if (TakeNotice(timer, &notice)) SendMessageA(notice.window, notice.message, notice.user, 0);
}

BOOL IsSamplePlaying(SAMPLE* sample) {
    if (!HasBuffer(sample)) return FALSE;
    DWORD status = 0;
    return SUCCEEDED(sample->buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

void SetSampleVolume(SAMPLE* sample, LONG volume) {
    if (!sample) return;
    // Out-of-range values are pulled to the limit: 500 becomes 0 and -20000 becomes -10000. The
    // value is stored even without a buffer.
    sample->volume = std::clamp<LONG>(volume, DSBVOLUME_MIN, DSBVOLUME_MAX);
    if (HasBuffer(sample)) sample->buffer->SetVolume(sample->volume);
}

void SetSamplePan(SAMPLE* sample, LONG pan) {
    if (!sample) return;
    sample->pan = std::clamp<LONG>(pan, DSBPAN_LEFT, DSBPAN_RIGHT);
    if (HasBuffer(sample)) sample->buffer->SetPan(sample->pan);
}

void SetSampleFrequency(SAMPLE* sample, DWORD frequency) {
    if (!sample) return;
    // Zero is passed through because DirectSound takes it as the original rate; a plain clamp
    // would turn it into the lowest rate.
    sample->frequency = frequency == 0 ? 0 : std::clamp<DWORD>(frequency, DSBFREQUENCY_MIN, DSBFREQUENCY_MAX);
    if (HasBuffer(sample)) sample->buffer->SetFrequency(sample->frequency);
}
