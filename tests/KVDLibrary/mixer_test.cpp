// Samples played through the headless mixer: the output a test reads is the
// sum of the playing samples at their volume, pan and frequency.

#include <array>
#include <atomic>
#include <thread>

#include "KVDLibrary/KVD.h"
#include "platform/dsound.h"
#include "platform/testing.h"
#include "sound_fixture.h"
#include "wav_writer.h"

namespace {

using Frames = std::vector<std::array<int, 2>>;  // left, right

// s: a 44100 Hz mono sample, so it plays one input frame per output frame.
const std::vector<std::int16_t> kSamples = {1000, -2000, 3000, 4000, -6000, 8000, 10000, -12000};

// Brings up the sound library before each test and gives short ways to load samples and read the
// output. Mixing happens when a test asks for it, so the expected frames do not depend on timing.
class MixerTest : public SoundFolderTest {
protected:
    // A failed assertion here keeps the test body from running, so tests may rely on an open
    // device.
    void SetUp() override {
        SoundFolderTest::SetUp();
        ASSERT_TRUE(InitSound(nullptr));
    }
    // The file bytes need to last only for this call: LoadMono passes a temporary, and the sample
    // is played after it is gone. The check is EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    SAMPLE* Load(const wav::Bytes& file, std::uint32_t user = 0) {
        SAMPLE* s = LoadSampleFromMemory(file.data(), static_cast<std::uint32_t>(file.size()), user);
        EXPECT_NE(s, nullptr);
        return s;
    }
    SAMPLE* LoadMono(const std::vector<std::int16_t>& samples = kSamples, std::uint32_t rate = 44100) {
        return Load(wav::PcmWave(1, rate, 16, wav::Samples16(samples)));
    }
    static Frames Mix(std::size_t count) {
        // The filler 123 is neither silence nor an expected value, so a mixer that left silent
        // frames unwritten would be noticed.
        std::vector<std::int16_t> out(count * 2, 123);
        EXPECT_TRUE(plat::ReadMixedAudio(out.data(), count));
        Frames frames(count);
        for (std::size_t i = 0; i < count; ++i) frames[i] = {out[i * 2], out[i * 2 + 1]};
        return frames;
    }
    static Frames Both(const std::vector<int>& v) {
        Frames f;
        for (int x : v) f.push_back({x, x});
        return f;
    }
    // The length of left sets the number of frames, so right must be at least as long.
    static Frames Pair(const std::vector<int>& left, const std::vector<int>& right) {
        Frames f;
        for (std::size_t i = 0; i < left.size(); ++i) f.push_back({left[i], right[i]});
        return f;
    }
};

// Within one step of rounding.
void ExpectFrames(const Frames& got, const Frames& want, const char* what) {
    // The sizes must agree before the loop, which indexes both lists by the size of got. A failure
    // here returns from this helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(got[i][c], want[i][c], 1) << what << ": frame " << i << (c ? " right" : " left");
}

TEST_F(MixerTest, VolumePanAndFrequencyShapeTheOutput) {
    const std::vector<int> s(kSamples.begin(), kSamples.end());
    const std::vector<int> silent(8, 0);
    struct Case {
        const char* name;
        LONG volume, pan;
        DWORD frequency;  // 0 = the file's own
        Frames expected;
    };
    // Volume and pan are in hundredths of a decibel. At -600 the factor is about 0.501, so 1000
    // becomes 501. A pan of 2000 lowers the left side by 20 dB, to a tenth, and leaves the right
    // as it is. At 22050 Hz the position moves half a frame at a time: between 1000 and -2000
    // comes -500. At 88200 Hz every second frame is taken, and the sample is over after four.
    const Case cases[] = {
        {"as loaded", 0, 0, 0, Both(s)},
        {"-6 dB", -600, 0, 0, Both({501, -1002, 1504, 2005, -3007, 4009, 5012, -6014})},
        {"pan 20 dB right", 0, 2000, 0, Pair({100, -200, 300, 400, -600, 800, 1000, -1200}, s)},
        {"pan fully left", 0, -10000, 0, Pair(s, silent)},
        {"volume at the minimum", -10000, 0, 0, Both(silent)},
        {"half frequency interpolates", 0, 0, 22050, Both({1000, -500, -2000, 500, 3000, 3500, 4000, -1000})},
        {"double frequency skips and ends", 0, 0, 88200, Both({1000, 3000, -6000, 10000, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SAMPLE* sample = LoadMono();
        SetSampleVolume(sample, c.volume);
        SetSamplePan(sample, c.pan);
        // Volume, pan and frequency are set before the start so that they hold from the first
        // frame on.
        SetSampleFrequency(sample, c.frequency);
        PlaySample(sample, FALSE);
        ExpectFrames(Mix(8), c.expected, c.name);
        // At half frequency eight output frames use up four input frames, so that sample is still
        // playing here and would be heard in the next case.
        FreeSample(sample);
    }
}

TEST_F(MixerTest, SampleFormats) {
    struct Case {
        const char* name;
        wav::Bytes file;
        Frames expected;
    };
    // 8-bit samples are unsigned around 0x80 and are widened by 256: 0xFF gives 127 * 256 = 32512,
    // 0x00 gives -32768 and 0xC0 gives 64 * 256 = 16384. Stereo data alternates left and right, so
    // the bytes 0x80 and 0xC0 make the left side.
    const Case cases[] = {
        {"8-bit mono", wav::PcmWave(1, 44100, 8, {0x80, 0xFF, 0x00, 0xC0}), Both({0, 32512, -32768, 16384})},
        {"8-bit stereo", wav::PcmWave(2, 44100, 8, {0x80, 0x00, 0xC0, 0x40}), Pair({0, 16384}, {-32768, -16384})},
        {"16-bit stereo", wav::PcmWave(2, 44100, 16, wav::Samples16({100, -100, 200, -200})), Pair({100, 200}, {-100, -200})},
    };
    for (const Case& c : cases) {
        SAMPLE* sample = Load(c.file);
        PlaySample(sample, FALSE);
        ExpectFrames(Mix(c.expected.size()), c.expected, c.name);
        FreeSample(sample);
    }
}

TEST_F(MixerTest, OneShotEndsLoopRepeats) {
    SAMPLE* sample = LoadMono({10, 20, 30});
    PlaySample(sample, FALSE);
    EXPECT_TRUE(IsSamplePlaying(sample));
    // Reading two frames past the end both proves the silence and lets the mixer mark the sample
    // as ended.
    ExpectFrames(Mix(5), Both({10, 20, 30, 0, 0}), "once");
    EXPECT_FALSE(IsSamplePlaying(sample));

    // Eight frames are two full rounds of three and two frames of the third, with no gap where the
    // sample wraps.
    PlaySample(sample, TRUE);
    ExpectFrames(Mix(8), Both({10, 20, 30, 10, 20, 30, 10, 20}), "looping");
    EXPECT_TRUE(IsSamplePlaying(sample));
}

TEST_F(MixerTest, StopRestartAndResume) {
    SAMPLE* sample = LoadMono({10, 20, 30, 40, 50});
    PlaySample(sample, TRUE);
    Mix(2);
    StopSample(sample);
    EXPECT_FALSE(IsSamplePlaying(sample));
    // Mixing goes on while the sample is stopped, but its position must stay at the third frame.
    ExpectFrames(Mix(2), Both({0, 0}), "stopped");

    PlaySampleNoStop(sample, FALSE);
    ExpectFrames(Mix(2), Both({30, 40}), "goes on where it stopped");
    // The value 50 is still to come at this point, so 10 shows that PlaySample goes back to the
    // start even in the middle of a sample.
    PlaySample(sample, FALSE);
    ExpectFrames(Mix(2), Both({10, 20}), "starts again from the beginning");
}

TEST_F(MixerTest, DuplicatePlaysIndependently) {
    SAMPLE* original = LoadMono({10, 20, 30, 40, 50, 60});
    // The copy takes its length and base frequency from the original but has the user value given
    // here.
    SAMPLE* copy = DuplicateSample(original, 9);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->user, 9u);
    EXPECT_EQ(copy->length, original->length);
    EXPECT_EQ(copy->baseFrequency, 44100u);

    PlaySample(original, FALSE);
    ExpectFrames(Mix(2), Both({10, 20}), "original alone");
    PlaySample(copy, FALSE);
    // The original is at its third frame while the copy begins, so the sums are 30 + 10 and 40 +
    // 20: the two keep separate positions.
    ExpectFrames(Mix(2), Both({30 + 10, 40 + 20}), "both");
    StopSample(original);
    EXPECT_TRUE(IsSamplePlaying(copy));
    // Freeing the original must leave the sample data alive for as long as the copy uses it.
    FreeSample(original);
    ExpectFrames(Mix(2), Both({30, 40}), "the copy keeps the shared data");
    SetSampleVolume(copy, -10000);
    ExpectFrames(Mix(1), Both({0}), "the copy has its own volume");
}

TEST_F(MixerTest, OutputClipsToSixteenBits) {
    SAMPLE* a = LoadMono({30000, -30000});
    SAMPLE* b = LoadMono({30000, -30000});
    PlaySample(a, FALSE);
    PlaySample(b, FALSE);
    // The sums 60000 and -60000 must stop at the limits of 16 bits; wrapping round would turn loud
    // peaks into the opposite sign.
    ExpectFrames(Mix(2), Both({32767, -32768}), "sum of two");
}

TEST_F(MixerTest, WithoutADeviceNothingLoadsOrPlays) {
    // The fixture has already opened the device, so it is shut down first for InitSound to look
    // for one again.
    ShutdownSound();
    plat::SetHeadlessSoundDevice(false);
    EXPECT_FALSE(InitSound(nullptr));
    // The file is a valid one, so the null result below comes from the absent device and not from
    // the data.
    wav::Bytes file = wav::PcmWave(1, 44100, 16, wav::Samples16(kSamples));
    EXPECT_EQ(LoadSampleFromMemory(file.data(), static_cast<std::uint32_t>(file.size()), 0), nullptr);
    // Callers may pass on the null of a failed load: these calls must take it and do nothing.
    PlaySample(nullptr, FALSE);
    StopSample(nullptr);
    SetSampleVolume(nullptr, 0);
    FreeSample(nullptr);
    EXPECT_FALSE(IsSamplePlaying(nullptr));
    // The setting outlives the test, so it is put back for the tests that follow.
    plat::SetHeadlessSoundDevice(true);
}

// The audio thread mixes while the main thread plays, stops, duplicates and frees
// samples and opens, plays and closes the CD; nothing it reads may be freed under
// it (run under AddressSanitizer).
TEST_F(MixerTest, MixingThreadAndMainThreadDoNotCollide) {
    // The tracks differ in channels, sample size and rate, so the mixing thread changes between
    // formats as the loop below switches tracks.
    Write("CDAUDIO/Track01.wav", wav::PcmWave(2, 44100, 16, wav::Bytes(40000, 1)));
    Write("CDAUDIO/Track02.wav", wav::PcmWave(1, 22050, 8, wav::Bytes(30000, 2)));
    std::atomic<bool> done{false};
    // The thread uses done by reference, so it must be joined before this function returns. For
    // that reason no fatal assertion belongs in the loop below: returning early would destroy a
    // joinable thread, which ends the program.
    std::thread audio([&] {
        std::vector<std::int16_t> out(256 * 2);
        while (!done) plat::ReadMixedAudio(out.data(), 256);
    });
    for (int round = 0; round < 300; ++round) {
        SAMPLE* a = LoadMono();
        SAMPLE* b = DuplicateSample(a, 0);
        // Odd rounds loop and even rounds play once.
        PlaySample(a, round & 1);
        // Runs from 11025 Hz in round 0 to 40925 Hz in round 299, within the range the buffer
        // accepts.
        SetSampleFrequency(b, 11025 + round * 100);
        PlaySample(b, TRUE);
        StopSample(a);
        PlaySampleNoStop(a, FALSE);
        FreeSample(a);
        FreeSample(b);
        // The CD is opened in rounds 0, 10, 20 and closed in rounds 9, 19, 29, and so on, so it
        // stays open for ten rounds at a time and ends closed after round 299.
        if (round % 10 == 0) OpenCDAudio(nullptr, 0);
        PlayCDTrack(1 + round % 2);
        if (round % 3 == 0) StopCDAudio();
        if (round % 10 == 9) CloseCDAudio();
    }
    done = true;
    audio.join();
}

// The buffer calls refuse values outside their ranges and formats they cannot play.
TEST(SoundBuffer, RefusesBadValues) {
    LPDIRECTSOUND sound = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    // The buffer holds 100 bytes, so 99 is its last position and the case that sets 100 is just
    // past it.
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY, 100, 0, &pcm};
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    ASSERT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);

    struct Case {
        const char* name;
        HRESULT got, want;
    };
    WAVEFORMATEX adpcm = pcm;
    adpcm.wFormatTag = 2;
    WAVEFORMATEX bits24 = pcm;
    bits24.wBitsPerSample = 24;
    bits24.nBlockAlign = 3;
    DSBUFFERDESC bad = desc;
    LPDIRECTSOUNDBUFFER none = nullptr;
    // The calls are made while the table is built, from top to bottom, and the changes to bad
    // carry over. The last case therefore puts the good format back, so that the size of 0 is the
    // one thing wrong with it.
    const Case cases[] = {
        {"volume above 0", buffer->SetVolume(1), DSERR_INVALIDPARAM},
        {"volume below the minimum", buffer->SetVolume(-10001), DSERR_INVALIDPARAM},
        {"pan past the right", buffer->SetPan(10001), DSERR_INVALIDPARAM},
        {"frequency below 100 Hz", buffer->SetFrequency(99), DSERR_INVALIDPARAM},
        {"frequency above 100 kHz", buffer->SetFrequency(100001), DSERR_INVALIDPARAM},
        {"the format's own frequency", buffer->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK},
        {"position past the end", buffer->SetCurrentPosition(100), DSERR_INVALIDPARAM},
        {"non-PCM format", (bad.lpwfxFormat = &adpcm, sound->CreateSoundBuffer(&bad, &none, nullptr)), DSERR_BADFORMAT},
        {"24-bit samples", (bad.lpwfxFormat = &bits24, sound->CreateSoundBuffer(&bad, &none, nullptr)), DSERR_BADFORMAT},
        {"empty buffer", (bad.lpwfxFormat = &pcm, bad.dwBufferBytes = 0, sound->CreateSoundBuffer(&bad, &none, nullptr)), DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    EXPECT_EQ(none, nullptr);
    // The refused frequencies must not have stuck: after the request for the original one the
    // buffer reports the 22050 Hz of its format.
    DWORD frequency = 0;
    buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 22050u);

    buffer->Release();
    sound->Release();
}

}  // namespace
