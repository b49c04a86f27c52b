// Reading and writing WAV files, from disk and from memory, and the debug file.

#include <fstream>
#include <sstream>

#include "KVDLibrary/KVD.h"
#include "KVDLibrary/Wave.h"
#include "sound_fixture.h"
#include "wav_writer.h"

namespace {

using wav::Bytes;

Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

// Binary mode keeps the \r\n line ends as they are in the file. A file that cannot be opened gives
// an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One file image and what loading it must give. The fields after result are compared for files
// that load; failing cases leave them at their defaults.
struct WaveCase {
    const char* name;
    Bytes file;
    int result;
    // On success:
    std::uint16_t channels = 0, bits = 0;
    // The length is the data size over the bytes per second, rounded down: 5512 bytes at 11025 a
    // second give 499 ms, and 3 bytes at 8000 a second give 0.
    std::uint32_t rate = 0, dataSize = 0, lengthMs = 0;
    bool buffer = true;  // only plain PCM makes a sound buffer
};

// The table is used by both the file and the memory test, so the two ways of loading must agree on
// each layout.
std::vector<WaveCase> WaveCases() {
    const Bytes info = {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 2, 0, 0, 0, 'x', 0};
    Bytes zeroRate = wav::PcmFormat(1, 22050, 16);
    // Bytes 8 to 11 of the format hold the bytes per second, which the length is divided by; a
    // zero there must be refused.
    zeroRate[8] = zeroRate[9] = zeroRate[10] = zeroRate[11] = 0;  // bytes per second
    // A number after a chunk's bytes is the size written in its header in place of the true one:
    // 500 bytes that claim to be 1000 are a chunk cut short. Sizes near 4 GB would wrap if added
    // to an offset in 32 bits. Faults found up to the format give WAVE_NOTWAVEFILE, and faults in
    // the data after a good format give WAVE_CORRUPTFILE.
    return {
        {"mono 16-bit", wav::PcmWave(1, 22050, 16, Zeros(44100)), WAVE_OK, 1, 16, 22050, 44100, 1000},
        {"stereo 16-bit", wav::PcmWave(2, 22050, 16, Zeros(88200)), WAVE_OK, 2, 16, 22050, 88200, 1000},
        {"mono 8-bit", wav::PcmWave(1, 11025, 8, Zeros(5512)), WAVE_OK, 1, 8, 11025, 5512, 499},
        {"stereo 8-bit", wav::PcmWave(2, 22050, 8, Zeros(4410)), WAVE_OK, 2, 8, 22050, 4410, 100},
        {"PCM with an 18-byte format", wav::Riff({{"fmt ", wav::Format(1, 1, 44100, 16, Bytes{})}, {"data", Zeros(882)}}),
         WAVE_OK, 1, 16, 44100, 882, 10},
        {"extended format with extra bytes", wav::Riff({{"fmt ", wav::Format(0xFFFE, 2, 44100, 16, Zeros(22))}, {"data", Zeros(1764)}}),
         WAVE_OK, 2, 16, 44100, 1764, 10, false},
        {"odd chunk and its pad byte first", wav::Riff({{"junk", {1, 2, 3}}, {"fmt ", wav::PcmFormat(1, 8000, 8)}, {"data", Zeros(8000)}}),
         WAVE_OK, 1, 8, 8000, 8000, 1000},
        {"odd data chunk", wav::Riff({{"fmt ", wav::PcmFormat(1, 8000, 8)}, {"data", Zeros(3)}, {"cue ", Zeros(4)}}),
         WAVE_OK, 1, 8, 8000, 3, 0},
        {"LIST chunk before the format", wav::Riff({{"LIST", info}, {"fmt ", wav::PcmFormat(1, 22050, 16)}, {"data", Zeros(4410)}}),
         WAVE_OK, 1, 16, 22050, 4410, 100},
        {"data chunk cut short", wav::Riff({{"fmt ", wav::PcmFormat(1, 22050, 16)}, {"data", Zeros(500), 1000}}), WAVE_CORRUPTFILE},
        {"data size near 4 GB", wav::Riff({{"fmt ", wav::PcmFormat(1, 22050, 16)}, {"data", Zeros(16), 0xFFFFFFF0u}}), WAVE_CORRUPTFILE},
        {"no data chunk", wav::Riff({{"fmt ", wav::PcmFormat(1, 22050, 16)}}), WAVE_CORRUPTFILE},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, WAVE_NOTWAVEFILE},
        {"RIFF of another form", wav::Riff({{"fmt ", wav::PcmFormat(1, 22050, 16)}, {"data", Zeros(4)}}, "AVI "), WAVE_NOTWAVEFILE},
        {"empty file", Bytes{}, WAVE_NOTWAVEFILE},
        {"chunk size past the end before the format", wav::Riff({{"junk", Zeros(4), 0xFFFFFFFFu}, {"fmt ", wav::PcmFormat(1, 22050, 16)}}), WAVE_NOTWAVEFILE},
        {"no format chunk", wav::Riff({{"data", Zeros(4)}}), WAVE_NOTWAVEFILE},
        {"format chunk of 14 bytes", wav::Riff({{"fmt ", Zeros(14)}, {"data", Zeros(4)}}), WAVE_NOTWAVEFILE},
        {"zero bytes per second", wav::Riff({{"fmt ", zeroRate}, {"data", Zeros(4)}}), WAVE_NOTWAVEFILE},
        {"extra format bytes past the chunk", wav::Riff({{"fmt ", wav::Format(0xFFFE, 1, 22050, 16, Zeros(8)), 20}, {"data", Zeros(4)}}), WAVE_NOTWAVEFILE},
    };
}

class WaveTest : public SoundFolderTest {};

TEST_F(WaveTest, LoadsFromFilesWithTheirResults) {
    for (const WaveCase& c : WaveCases()) {
        Write("case.wav", c.file);
        std::uint32_t size = 123;
        // Both pointers start as null, so a failed load that left one set would be seen; the
        // caller then has nothing to free.
        WAVEFORMATEX* format = nullptr;
        std::uint8_t* data = nullptr;
        EXPECT_EQ(WaveLoadFile("case.wav", &size, &format, &data), c.result) << c.name;
        if (c.result != WAVE_OK) {
            EXPECT_EQ(format, nullptr) << c.name;
            EXPECT_EQ(data, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(format, nullptr) << c.name;
        EXPECT_EQ(format->nChannels, c.channels) << c.name;
        EXPECT_EQ(format->wBitsPerSample, c.bits) << c.name;
        EXPECT_EQ(format->nSamplesPerSec, c.rate) << c.name;
        EXPECT_EQ(size, c.dataSize) << c.name;
        WaveFree(format, data);
    }
    // Left unset, because the result alone is checked for a file that does not exist.
    std::uint32_t size;
    WAVEFORMATEX* format;
    std::uint8_t* data;
    EXPECT_EQ(WaveLoadFile("missing.wav", &size, &format, &data), WAVE_CANNOTOPEN);
}

TEST_F(WaveTest, LoadsFromMemoryWithLengths) {
    // Loading a sample needs an open sound device, even for files that make no buffer.
    ASSERT_TRUE(InitSound(nullptr));
    for (const WaveCase& c : WaveCases()) {
        SAMPLE* s = LoadSampleFromMemory(c.file.data(), static_cast<std::uint32_t>(c.file.size()), 7);
        if (c.result != WAVE_OK) {
            EXPECT_EQ(s, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->length, c.lengthMs) << c.name;
        EXPECT_EQ(s->baseFrequency, c.rate) << c.name;
        EXPECT_EQ(s->frequency, c.rate) << c.name;
        EXPECT_EQ(s->stereo, c.channels > 1) << c.name;
        EXPECT_EQ(s->bits, c.bits) << c.name;
        EXPECT_EQ(s->user, 7u) << c.name;
        EXPECT_EQ(s->volume, 0) << c.name;
        // The extended format is read in full, with its length and rate, but gets no sound buffer.
        EXPECT_EQ(s->buffer != nullptr, c.buffer) << c.name;
        FreeSample(s);
    }
}

TEST_F(WaveTest, MemoryLoadsNeedTheirSource) {
    ASSERT_TRUE(InitSound(nullptr));
    EXPECT_EQ(LoadSampleFromMemory(nullptr, 100, 0), nullptr);
    Bytes truncated = wav::PcmWave(1, 22050, 16, Zeros(100));
    // The 60 bytes given end inside the file, whose data alone takes 100, so the load must fail
    // even though the rest lies in memory behind them.
    EXPECT_EQ(LoadSampleFromMemory(truncated.data(), 60, 0), nullptr) << "size given is what may be read";
    // The memory procedure is installed only while a memory load runs.
    std::uint32_t size;
    WAVEFORMATEX* format;
    std::uint8_t* data;
    // The memory loads above are over, so this name must be looked for on disk, where there is no
    // such file.
    EXPECT_EQ(WaveLoadFile("DUMMY.WAV+ABC", &size, &format, &data), WAVE_CANNOTOPEN);
}

TEST_F(WaveTest, SaveWritesFormatFactAndData) {
    struct SaveCase {
        const char* name;
        Bytes format;  // "fmt " body the file must hold
        WAVEFORMATEX header;
        Bytes extra;
    };
    // The numbers of a header agree with each other: 22050 frames of 4 bytes are 88200 bytes a
    // second. Its last field counts the extra bytes that follow it, 0 for PCM and 2 for the second
    // case.
    const SaveCase cases[] = {
        {"PCM", wav::PcmFormat(2, 22050, 16), {1, 2, 22050, 88200, 4, 16, 0}, {}},
        {"with extra bytes", wav::Format(0x11, 1, 22050, 16, Bytes{9, 8}), {0x11, 1, 22050, 44100, 2, 16, 2}, {9, 8}},
    };
    const Bytes data = {1, 2, 3, 4, 5};
    for (const SaveCase& c : cases) {
        // The extra bytes must lie directly behind the header in the same block, which is where
        // the writer finds them from the format pointer.
        std::vector<std::uint8_t> block(sizeof(WAVEFORMATEX) + c.extra.size());
        auto* format = reinterpret_cast<WAVEFORMATEX*>(block.data());
        *format = c.header;
        std::copy(c.extra.begin(), c.extra.end(), block.begin() + sizeof(WAVEFORMATEX));

        // Saves 5 bytes of data, an odd size, so the chunk also needs its pad byte. The count 1234
        // is 0x04D2 and appears in the "fact" chunk low byte first, as D2 04 00 00.
        ASSERT_EQ(WaveSaveFile("saved.wav", 5, 1234, format, data.data()), WAVE_OK) << c.name;
        Bytes expected = wav::Riff({{"fmt ", c.format}, {"fact", {0xD2, 0x04, 0, 0}}, {"data", data}});
        std::string file = ReadText((folder_ / "saved.wav").string());
        EXPECT_EQ(Bytes(file.begin(), file.end()), expected) << c.name;
    }
}

TEST_F(WaveTest, DebugFileLines) {
    ASSERT_TRUE(InitSound(nullptr));
    KVDLog("value %d", 5);
    // The line is cut at its first newline, and no line end is written for it. The next text
    // therefore joins it, which gives "cut hereafter" in the file.
    KVDLog("cut here\nnot written %d", 1);
    KVDLog("after");
    // The shutdown writes its own lines, so the file is read after it.
    ShutdownSound();
    EXPECT_EQ(ReadText("KVDdebug.txt"),
              "Initializing sound card...\r\nSetting coop level...\r\nCreating primary buffer...\r\n"
              "DirectSound initialized!!\r\n------------------------------\r\n"
              "value 5\r\ncut hereafter\r\n"
              "Releasing sample list...\r\nSample list is empty!!\r\n"
              "------------------------------\r\nReleasing DirectSound...\r\nDirectSound released!!!\r\n");
}

// The file of an earlier run is replaced by the first line of a new one (the
// check runs in a new process, where nothing has been written yet).
TEST_F(WaveTest, DebugFileStartsAnewEachRun) {
    // In this style the child process runs the test binary afresh instead of going on from a copy
    // of this one, so the log has not been started there yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Write("KVDdebug.txt", {'o', 'l', 'd', '\r', '\n'});
    // Failed checks in the child would not be reported here, so it passes its verdict through the
    // exit code. It leaves the folder itself, because std::exit skips the fixture's TearDown.
    EXPECT_EXIT(
        {
            KVDLog("first");
            KVDLog("second");
            bool fresh = ReadText("KVDdebug.txt") == "first\r\nsecond\r\n";
            LeaveFolder();
            std::exit(fresh ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
