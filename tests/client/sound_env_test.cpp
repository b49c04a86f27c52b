// Ambient sound environments: the ENV reader's records, the channels' cycles on
// the headless mixer (delays, volumes, fades, once-only samples), the fall-back
// to DEFAULT.ENV and the fatal missing sample.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KVDLibrary/KVD.h"
#include "client/windows/GameSound.h"
#include "client/windows/SoundEnv.h"
#include "client/services/log.h"
#include "client/services/random.h"
#include "client/services/settings.h"
#include "client_fixture.h"
#include "env_writer.h"
#include "platform/dsound.h"
#include "platform/testing.h"
#include "wav_writer.h"

namespace {

using envfile::Channel;

// Checks the ambient sound code at two levels. The plain tests build ENV files in memory and pass
// them to ParseSoundEnv, which fills a caller's array and returns the number of records kept, or
// -1 for a wrong magic. The fixture tests write ENV and WAV files, load them by room name and call
// the timer procedure by hand, so the channels' cycles advance without real time passing. They
// then read the shared SoundEnvChannels, the mixer output and the log. The switches and the sound
// library must be set up before an environment is loaded, and the environment is stopped before
// the library shuts down.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The array behind `out` must have room for kSoundEnvChannels records, because that is the limit
// handed to the parser.
int Parse(const std::string& file, SoundEnvRecord* out) {
    const auto b = Bytes(file);
    return ParseSoundEnv(b.data(), b.size(), out, kSoundEnvChannels);
}

Channel Named(const std::string& name) {
    Channel c;
    c.name = name;
    return c;
}

// One array serves all the cases, so r[0] may still hold a record from an earlier case. The name
// is therefore compared only when the current case kept at least one record.
TEST(SoundEnvFileTest, RecordsKeptDroppedAndEnded) {
    SoundEnvRecord r[kSoundEnvChannels];
    Channel longName = Named(std::string(256, 'a'));  // no NUL within its 256 bytes
    Channel upward = Named("..\\..\\secret.wav");
    Channel absolute = Named("\\windows\\x.wav");
    Channel drive = Named("c:x.wav");
    Channel reversed = Named("b.wav");
    // A delay of 500 to 100 is out of order and drops the record. The pair below, -300 to -100, is
    // negative but in order, so it stays.
    reversed.delay[0] = 500, reversed.delay[1] = 100;
    Channel negative = Named("n.wav");
    negative.delay[0] = -300, negative.delay[1] = -100;
    struct Case {
        const char* what;
        std::string file;
        int kept;
        const char* first;
    };
    // A last record counts only when something follows it: a, b and c without an end record give
    // two. That is why several cases append "x", which makes the record before it complete, so its
    // absence from the result must come from the magic or the end record.
    const std::vector<Case> cases = {
        {"three complete records and nothing after: two", envfile::File({Named("a"), Named("b"), Named("c")}, false), 2,
         "a"},
        {"the empty record ends the list", envfile::File({Named("a"), Named("b")}) + envfile::Record(Named("c")) + "x",
         2, "a"},
        {"a wrong magic", "ENV?" + envfile::Record(Named("a")) + "x", -1, nullptr},
        {"shorter than the magic", "EN", -1, nullptr},
        {"a record cut short", "ENV!" + envfile::Record(Named("a")).substr(0, 100), 0, nullptr},
        {"a name without its NUL is dropped", envfile::File({longName, Named("ok")}), 1, "ok"},
        {"names leaving the sound folder are dropped", envfile::File({upward, absolute, drive, Named("sub\\ok.wav")}), 1,
         "sub\\ok.wav"},
        {"a pair with max below min is dropped", envfile::File({reversed, negative}), 1, "n.wav"},
    };
    for (const Case& c : cases) {
        const int n = Parse(c.file, r);
        EXPECT_EQ(n, c.kept) << c.what;
        if (c.first && n > 0) {
            EXPECT_STREQ(r[0].name, c.first) << c.what;
        }
    }
    std::vector<Channel> many;
    // Forty records are offered and 32 are kept, in file order, so the last slot holds s31 and s32
    // to s39 are left out.
    for (int i = 0; i < 40; ++i) many.push_back(Named("s" + std::to_string(i)));
    EXPECT_EQ(Parse(envfile::File(many), r), kSoundEnvChannels) << "at most 32 records";
    EXPECT_STREQ(r[31].name, "s31");
}

TEST(SoundEnvFileTest, FieldsAtTheirOffsets) {
    // The values run from 1 to 16, so pair k must read back as 2k+1 and 2k+2. For example
    // frequency, with k = 3, gives 7 and 8, and two swapped fields would show at once.
    Channel c = Named("viento.wav");
    c.duration[0] = 1, c.duration[1] = 2, c.delay[0] = 3, c.delay[1] = 4, c.volume[0] = 5, c.volume[1] = 6;
    c.frequency[0] = 7, c.frequency[1] = 8, c.fadeIn[0] = 9, c.fadeIn[1] = 10, c.fadeOut[0] = 11, c.fadeOut[1] = 12;
    c.volumeSwing[0] = 13, c.volumeSwing[1] = 14, c.frequencySwing[0] = 15, c.frequencySwing[1] = 16;
    c.volumeSwingSpeed = 17, c.frequencySwingSpeed = -18;
    const std::string file = envfile::File({c});
    // The magic takes 4 bytes, followed by the one channel and the empty record that ends the
    // list.
    ASSERT_EQ(file.size(), 4 + 2 * kSoundEnvRecordSize);
    ASSERT_EQ(static_cast<unsigned char>(file[4 + 256]), 1);  // duration min at 256
    // The name takes 256 bytes, the eight pairs 64 and the volume swing speed 4, which makes 324.
    // The lowest byte of -18 in little-endian order is 0xEE.
    ASSERT_EQ(static_cast<unsigned char>(file[4 + 324]), 0xEE);  // frequency swing speed at 324
    SoundEnvRecord r[kSoundEnvChannels];
    ASSERT_EQ(Parse(file, r), 1);
    const SoundEnvRange* pairs[] = {&r[0].duration, &r[0].delay,   &r[0].volume,      &r[0].frequency,
                                    &r[0].fadeIn,   &r[0].fadeOut, &r[0].volumeSwing, &r[0].frequencySwing};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(pairs[k]->min, 2 * k + 1);
        EXPECT_EQ(pairs[k]->max, 2 * k + 2);
    }
    EXPECT_EQ(r[0].volumeSwingSpeed, 17);
    EXPECT_EQ(r[0].frequencySwingSpeed, -18);
}

// A constant tone at the output rate, `ms` long.
std::string Tone(std::int16_t value, int ms) {
    // The division comes first and drops any remainder. A rate of 22050 would count as 22 samples
    // per millisecond, so 250 ms would be 5500 samples.
    const wav::Bytes b = wav::PcmWave(1, plat::kAudioOutputRate, 16,
                                      wav::Samples16(std::vector<std::int16_t>(plat::kAudioOutputRate / 1000 * ms, value)));
    return {b.begin(), b.end()};
}

// Sets the global switches by hand and restores them afterwards, since they outlive a single test.
// The seed makes random draws repeatable from run to run.
class SoundEnvTest : public ClientFolderTest {
protected:
    void SetUp() override {
        ClientFolderTest::SetUp();
        Musica = 0;
        FX = 1;
        Ambiente = 1;
        DebugLogFlag = 1;
        SeedRandom(7);
        ASSERT_TRUE(InitSound(nullptr));
        SoundLibraryStarted = 1;
        Write("SONIDO/SONIDOS/AMB/viento.wav", Tone(8000, 3000));
        Write("SONIDO/SONIDOS/gota.wav", Tone(4000, 250));
    }
    void TearDown() override {
        // The channels hold SAMPLE pointers, so the environment stops while the sound library is
        // still up.
        StopSoundEnv();
        ShutdownSound();
        SoundLibraryStarted = 0;
        DebugLogFlag = 0;
        Musica = FX = Ambiente = 1;
        ClientFolderTest::TearDown();
    }
    void Env(const std::string& name, const std::vector<Channel>& channels) {
        Write("SONIDO/AMBIENTES/" + name, envfile::File(channels));
    }
    // Each call stands for 100 ms of channel time, so a delay of 300 ms ends on the third call.
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) SoundEnvTimerProc(nullptr, 0, 0, 0);
    }
    // Averages the absolute level of the first channel of each stereo frame; the second is
    // skipped.
    static double MixLevel(std::size_t frames = 512) {
        std::vector<std::int16_t> out(frames * 2);
        EXPECT_TRUE(plat::ReadMixedAudio(out.data(), frames));
        double sum = 0;
        for (std::size_t i = 0; i < frames; ++i) sum += std::abs(out[i * 2]);
        return sum / static_cast<double>(frames);
    }
    std::string Log() const { return Read("networkdebug.txt"); }
};

TEST_F(SoundEnvTest, ChannelWaitsItsDelayThenPlaysAtItsVolume) {
    Channel c = Named("AMB\\viento.wav");
    c.duration[0] = c.duration[1] = 2000;
    c.delay[0] = c.delay[1] = 300;
    c.volume[0] = c.volume[1] = 50;
    Env("CELDA.ENV", {c});
    PlayAmbientEnv("CELDA");
    ASSERT_EQ(SoundEnvLoaded, 1);
    EXPECT_NE(Log().find("#fTocando Ambiente SONIDO\\AMBIENTES\\CELDA.ENV"), std::string::npos) << Log();
    SAMPLE* s = SoundEnvChannels[0].sample;
    ASSERT_NE(s, nullptr);
    Ticks(2);
    EXPECT_FALSE(IsSamplePlaying(s)) << "still waiting its 300 ms";
    EXPECT_NEAR(MixLevel(), 0.0, 0.5);
    Ticks(1);
    EXPECT_TRUE(IsSamplePlaying(s));
    // Volumes are in hundredths of a decibel, from -5000 at 0 percent to 0 at 100 percent. Here
    // -5000 + 50 * 50 gives -2500.
    EXPECT_EQ(s->volume, -2500) << "50 percent is -25 dB";
    EXPECT_GT(MixLevel(), 100.0) << "the ambient sound is heard";
    // The cycle ends after its 2000 ms; the next one waits its delay again.
    Ticks(21);
    EXPECT_FALSE(IsSamplePlaying(s));
    EXPECT_EQ(SoundEnvChannels[0].delay, 300);
    StopAmbientSounds();
    // Ten ticks are 1000 ms, over three times the delay, so a channel still running would have
    // started again.
    Ticks(10);
    EXPECT_FALSE(IsSamplePlaying(s)) << "stopped channels do not start again";
}

// No file exists for the requested room, so DEFAULT.ENV is used. A fade of 1000 ms over ticks of
// 100 ms rises 500 per step: step 3 is at -3500 and step 10 at 0, where it stays.
TEST_F(SoundEnvTest, FadeInRisesInTenSteps) {
    Channel c = Named("AMB\\viento.wav");
    c.duration[0] = c.duration[1] = 2500;
    c.volume[0] = c.volume[1] = 100;
    c.fadeIn[0] = c.fadeIn[1] = 1000;
    Env("DEFAULT.ENV", {c});
    PlayAmbientEnv("SIN_AMBIENTE");
    ASSERT_EQ(SoundEnvLoaded, 1);
    EXPECT_NE(Log().find("#dNo encontrado Ambiente SONIDO\\AMBIENTES\\SIN_AMBIENTE.ENV"), std::string::npos);
    EXPECT_NE(Log().find("#fTocando Ambiente por defecto"), std::string::npos);
    SAMPLE* s = SoundEnvChannels[0].sample;
    std::vector<LONG> levels;
    for (int i = 0; i < 12; ++i) {
        Ticks(1);
        levels.push_back(s->volume);
    }
    EXPECT_EQ(levels[0], -5000) << "the fade starts from nothing";
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(levels[i], -5000 + 500 * i) << "step " << i;
    EXPECT_EQ(levels[11], 0);
}

TEST_F(SoundEnvTest, DurationZeroPlaysTheSampleOnceEachCycle) {
    Channel c = Named("gota.wav");
    c.delay[0] = c.delay[1] = 200;
    Env("DEFAULT.ENV", {c});
    PlayAmbientEnv("DEFAULT_ROOM");
    const SoundEnvChannel& ch = SoundEnvChannels[0];
    EXPECT_EQ(ch.loop, 0);
    EXPECT_EQ(ch.duration, static_cast<std::int32_t>(ch.sample->length)) << "the sample's own length";
    // The delay of 200 ms takes two ticks. The sample of 250 ms is over within the next three, and
    // two more ticks use up the new delay.
    Ticks(2);
    EXPECT_TRUE(IsSamplePlaying(ch.sample));
    Ticks(3);
    EXPECT_FALSE(IsSamplePlaying(ch.sample)) << "one play, then a new delay";
    Ticks(2);
    EXPECT_TRUE(IsSamplePlaying(ch.sample));
}

TEST_F(SoundEnvTest, SwingsAndNegativeRangesStayInBounds) {
    Channel c = Named("AMB\\viento.wav");
    c.duration[0] = 100, c.duration[1] = 5000;
    c.delay[0] = -200, c.delay[1] = -100;  // both negative: drawn down from max
    c.volume[0] = 0, c.volume[1] = 100;
    c.frequency[0] = 1, c.frequency[1] = 100000;
    c.volumeSwing[0] = c.volumeSwing[1] = 20;
    // Two values of 2000000000 add up to more than a signed 32-bit integer holds, so the swing
    // arithmetic must not wrap. The loop expects the frequency to stay between 100 and 100000.
    c.frequencySwing[0] = c.frequencySwing[1] = 2000000000;
    c.volumeSwingSpeed = 18;
    c.frequencySwingSpeed = 2000000000;
    Env("DEFAULT.ENV", {c});
    PlayAmbientEnv("X");
    for (int i = 0; i < 300; ++i) {
        Ticks(1);
        SAMPLE* s = SoundEnvChannels[0].sample;
        ASSERT_GE(s->volume, -5000);
        ASSERT_LE(s->volume, 0);
        if (IsSamplePlaying(s)) {
            ASSERT_GE(s->frequency, 100u);
            ASSERT_LE(s->frequency, 100000u);
        }
    }
}

TEST_F(SoundEnvTest, WrongMagicIsSkippedAndAMissingSampleEndsTheGame) {
    Write("SONIDO/AMBIENTES/MALO.ENV", "RIFF" + envfile::Record(Named("gota.wav")) + "x");
    EXPECT_EQ(LoadSoundEnvFile("SONIDO\\AMBIENTES\\MALO.ENV"), 0);
    EXPECT_NE(Log().find("SONIDO\\AMBIENTES\\MALO.ENV no es un fichero de ambiente"), std::string::npos);
    EXPECT_EQ(SoundEnvLoaded, 0);
    Env("FALTA.ENV", {Named("gota.wav"), Named("no_esta.wav")});
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
    // first sample exists, which leaves the second as the cause.
    EXPECT_EXIT(LoadSoundEnvFile("SONIDO\\AMBIENTES\\FALTA.ENV"), ::testing::ExitedWithCode(1), "no_esta.wav");
}

TEST_F(SoundEnvTest, NothingWithoutTheSwitchOrTheLibrary) {
    Env("DEFAULT.ENV", {Named("gota.wav")});
    // DEFAULT.ENV is present throughout, so each refusal comes from the switch or the library flag
    // and not from a missing file.
    Ambiente = 0;
    PlayAmbientEnv("X");
    EXPECT_EQ(SoundEnvLoaded, 0);
    InitSoundEnv();
    EXPECT_EQ(SoundEnvTimer, 0u);
    Ambiente = 1;
    SoundLibraryStarted = 0;
    EXPECT_EQ(LoadSoundEnvFile("SONIDO\\AMBIENTES\\DEFAULT.ENV"), 0);
    SoundLibraryStarted = 1;
    InitSoundEnv();
    EXPECT_NE(SoundEnvTimer, 0u);
    StopSoundEnv();
    EXPECT_EQ(SoundEnvTimer, 0u);
}

}  // namespace
