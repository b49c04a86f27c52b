// The game's sounds on the headless mixer: menu and typing samples, interface
// slots, doors, steps, combat sets and the CD music.

#include <cmath>
#include <string>
#include <vector>

#include "KVDLibrary/KVD.h"
#include "client/windows/GameSound.h"
#include "client/kernel/config.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "client_fixture.h"
#include "platform/dsound.h"
#include "platform/testing.h"
#include "wav_writer.h"

namespace {

// A short sample of one value at the output rate: its level in the mix is the value times the volume.
std::string Tone(std::int16_t value, std::size_t frames = 4000) {
    // One channel of 16-bit values. The default 4000 frames outlast the reads the tests make
    // between starting a sample and checking it.
    const wav::Bytes bytes =
        wav::PcmWave(1, plat::kAudioOutputRate, 16, wav::Samples16(std::vector<std::int16_t>(frames, value)));
    // Built from the iterator pair, so zero bytes inside the wave data are kept.
    return std::string(bytes.begin(), bytes.end());
}

// Two menu samples, then the eight typing samples. The bell's file is left out on purpose, as one
// test expects its pointer to stay null.
const char* const kMenuFiles[] = {
    "SONIDO/SONIDOS/encima.wav",
    "SONIDO/SONIDOS/pulsado.wav",
    "SONIDO/SONIDOS/FX/MAKESCRIBIR/MAKESCRIBIR01.WAV",
    "SONIDO/SONIDOS/FX/MAKESCRIBIR/MAKESCRIBIR02.WAV",
    "SONIDO/SONIDOS/FX/MAKESCRIBIR/MAKESCRIBIR03.WAV",
    "SONIDO/SONIDOS/FX/MAKESCRIBIR/MAKESCRIBIR04.WAV",
    "SONIDO/SONIDOS/FX/RUIDOS/RUIDO02.WAV",
    "SONIDO/SONIDOS/FX/MAKESCRIBIR/RODIESCRIBIR01.WAV",
    "SONIDO/SONIDOS/FX/MAKESCRIBIR/RODIESCRIBIR02.WAV",
    "SONIDO/SONIDOS/FX/MAKESCRIBIR/RODIESCRIBIR03.WAV",
};

class GameSoundTest : public ClientFolderTest {
protected:
    // Only effects are on by default. InitGameSound acts on these switches, so a test that wants
    // music changes them before calling it.
    void SetUp() override {
        ClientFolderTest::SetUp();
        Musica = 0;
        FX = 1;
        Ambiente = 0;
        ClientEntity = nullptr;
    }
    // The switches and ClientEntity are globals that outlive a test. The pointer is cleared
    // because some tests aim it at a local ENTITY that is gone by now.
    void TearDown() override {
        ShutdownGameSound();
        Musica = FX = Ambiente = 1;
        ClientEntity = nullptr;
        ClientFolderTest::TearDown();
    }
    void WriteMenuSamples() {
        for (const char* file : kMenuFiles) Write(file, Tone(100));
    }
    // Every interface slot's file, each of its own level.
    void WriteSlotSamples() {
        const char* files[] = {"paso01.wav", "AbrirNormal01.wav", "CerrarNormal01.wav", "AbrirReja01.wav",
                               "CerrarReja01.wav", "AbrirDoble01.wav", "CerrarDoble01.wav"};
        std::int16_t level = 1000;
        // The level is raised before use, so the files get 2000, 3000 and so on up to 8000. A slot
        // loaded from the wrong file then shows as a wrong level in the mix.
        for (const char* f : files) Write(std::string("SONIDO/SONIDOS/") + f, Tone(level += 1000));
    }
    // Mean left level of the next frames of the mix.
    static double MixLevel(std::size_t frames = 256) {
        // The mix is interleaved stereo: two values a frame, the left one at the even index.
        std::vector<std::int16_t> out(frames * 2);
        // Reading also moves the playing samples forward, so a call serves as a clock as well as a
        // measurement.
        EXPECT_TRUE(plat::ReadMixedAudio(out.data(), frames));
        double sum = 0;
        for (std::size_t i = 0; i < frames; ++i) sum += std::abs(out[i * 2]);
        return sum / static_cast<double>(frames);
    }
};

TEST_F(GameSoundTest, EffectsOnLoadTheMenuAndTypingSamples) {
    WriteMenuSamples();
    InitGameSound();
    ASSERT_EQ(SoundLibraryStarted, 1);
    EXPECT_NE(MenuHoverSample, nullptr);
    EXPECT_NE(MenuClickSample, nullptr);
    for (SAMPLE* s : TypingSamples) EXPECT_NE(s, nullptr);
    EXPECT_EQ(BellSample, nullptr) << "the bell is optional";
    // TearDown still calls ShutdownGameSound after this, so shutting down has to work with the
    // samples already freed.
    FreeSoundGlue();
    EXPECT_EQ(MenuHoverSample, nullptr);
    EXPECT_EQ(SoundLibraryStarted, 0) << "without ambient sound the library goes";
}

TEST_F(GameSoundTest, AMissingMenuOrTypingSampleEndsTheGame) {
    struct Case {
        const char* missing;
        const char* message;
    };
    // The messages are regular expressions, where the dots between folder names match either kind
    // of slash. A missing typing sample gives one general message without its path.
    const Case cases[] = {
        {"SONIDO/SONIDOS/encima.wav", "ABORT! .*: .*SONIDO.SONIDOS.encima.wav"},
        {"SONIDO/SONIDOS/pulsado.wav", "ABORT! .*: .*SONIDO.SONIDOS.pulsado.wav"},
        {"SONIDO/SONIDOS/FX/RUIDOS/RUIDO02.WAV", "ABORT! ERROR: Can't load input samples"},
    };
    for (const Case& c : cases) {
        // Written anew each round to put back the file the previous round removed, so just one is
        // missing at a time.
        WriteMenuSamples();
        std::filesystem::remove(game_->game() / c.missing);
        // The death test runs the call in a child process, so the exit leaves this process and its
        // sound state as they were.
        EXPECT_EXIT(InitGameSound(), ::testing::ExitedWithCode(1), c.message) << c.missing;
    }
}

TEST_F(GameSoundTest, TheInterfaceSlotsTakeTheirFilesVolumesAndAlternates) {
    WriteMenuSamples();
    WriteSlotSamples();
    InitGameSound();
    LoadInterfaceSounds();
    for (int slot = 0; slot < kGameSoundSlots; ++slot) {
        const SoundPair& pair = GameSounds[slot];
        EXPECT_EQ(pair.primary != nullptr, slot <= 17) << slot;
        EXPECT_EQ(pair.alternate != nullptr, slot >= 3 && slot <= 5) << slot;
        if (pair.primary) {
            // The conditional operator binds looser than ||, so -1000 goes to slot 2 and to slots
            // 6 to 11. Volumes are in hundredths of a decibel, which makes that 10 dB down.
            EXPECT_EQ(pair.primary->volume, slot == 2 || (slot >= 6 && slot <= 11) ? -1000 : 0) << slot;
        }
    }
}

TEST_F(GameSoundTest, AnotherEntitysDoorSoundsTenDecibelsQuieter) {
    WriteMenuSamples();
    WriteSlotSamples();
    InitGameSound();
    LoadInterfaceSounds();
    ENTITY own, other;
    ClientEntity = &own;
    struct Case {
        int style;
        bool open;
        int slot;  // of the other entity; own is slot + 6
    };
    // Style 0 opening, for example, plays slot 6 for another entity and slot 12 for the player's
    // own.
    const Case cases[] = {{0, true, 6}, {1, false, 7}, {2, true, 10}, {2, false, 11}, {3, true, 8}, {4, false, 9}};
    for (const Case& c : cases) {
        ZoneDoor door;
        door.style = c.style;
        (c.open ? PlayDoorOpenSound : PlayDoorCloseSound)(&own, &door);
        EXPECT_TRUE(IsSamplePlaying(GameSounds[c.slot + 6].primary)) << c.style;
        const double ownLevel = MixLevel();
        // Stopped before the other entity's door plays, so that each measurement holds a single
        // sound.
        StopSample(GameSounds[c.slot + 6].primary);
        (c.open ? PlayDoorOpenSound : PlayDoorCloseSound)(&other, &door);
        const double otherLevel = MixLevel();
        StopSample(GameSounds[c.slot].primary);
        // 10 dB down is a factor of 10^-0.5, about 0.316: a level of 3000 falls to about 949. The
        // ratio only holds if both slots of the pair were loaded from the same file.
        EXPECT_NEAR(otherLevel / ownLevel, std::pow(10.0, -0.5), 0.01) << c.style;
    }
    ZoneDoor odd;
    odd.style = 7;
    PlayDoorOpenSound(&own, &odd);
    PlayDoorOpenSound(nullptr, &odd);
    PlayDoorOpenSound(&own, nullptr);
    EXPECT_NEAR(MixLevel(), 0.0, 0.5) << "no sound for another style, no entity or no door";
}

TEST_F(GameSoundTest, QuickClicksPlayTheAlternateThenRestartTheFirstCopy) {
    WriteMenuSamples();
    WriteSlotSamples();
    InitGameSound();
    LoadInterfaceSounds();
    SoundPair& click = GameSounds[5];
    // With the first copy idle the click takes it; the second call finds it busy and takes the
    // alternate.
    PlayInterfaceSound(5);
    EXPECT_TRUE(IsSamplePlaying(click.primary));
    EXPECT_FALSE(IsSamplePlaying(click.alternate));
    PlayInterfaceSound(5);
    EXPECT_TRUE(IsSamplePlaying(click.alternate));
    // Uses up 1000 of the 4000 frames, so both copies are under way but not finished at the third
    // click.
    MixLevel(1000);
    PlayInterfaceSound(5);  // both sound: the first copy starts again from its start
    EXPECT_TRUE(IsSamplePlaying(click.primary));
    EXPECT_TRUE(IsSamplePlaying(click.alternate));
    // One below and one past the valid slots: both calls must return without touching the array.
    PlayInterfaceSound(-1);
    PlayInterfaceSound(kGameSoundSlots);
}

TEST_F(GameSoundTest, CombatSetsEndAtTheirFirstMissingFile) {
    WriteMenuSamples();
    Write("sonido/PUNCH1.wav", Tone(500));
    Write("sonido/PUNCH2.wav", Tone(500));
    // PUNCH3 is absent, so loading stops there and this file is never counted: set 0 ends with two
    // sounds, not three.
    Write("sonido/PUNCH4.wav", Tone(500));
    Write("sonido/BLEEDINGWOUND1.wav", Tone(500));
    InitGameSound();
    LoadInterfaceSounds();
    EXPECT_EQ(CombatSounds[0].count, 2);
    EXPECT_EQ(CombatSounds[18].count, 1);
    EXPECT_EQ(CombatSounds[1].count, 0);
    PlayCombatSound(0);
    // Either of the two loaded sounds may be the one picked, so the check accepts both.
    EXPECT_TRUE(IsSamplePlaying(CombatSounds[0].sounds[0].primary) || IsSamplePlaying(CombatSounds[0].sounds[1].primary));
    for (int set : {-1, 1, 19, 1000}) PlayCombatSound(set);
}

TEST_F(GameSoundTest, StepsSoundAtTheStepFramesOfEachWalk) {
    WriteMenuSamples();
    WriteSlotSamples();
    InitGameSound();
    LoadInterfaceSounds();
    struct Case {
        const char* name;
        int status;
        std::vector<int> frames;
        std::vector<int> steps;  // indices of the frames that step
    };
    // In the walk, frame 1 steps, 5 and 15 stay silent because that step has already sounded, and
    // 16 makes the second step. Frame 3 then steps again because the cycle has wrapped, although
    // it is not exactly frame 1.
    const Case cases[] = {
        {"walk: two steps a cycle", 1, {0, 1, 5, 15, 16, 20, 3}, {1, 4, 6}},
        {"backwards like walking", 2, {14, 16}, {0, 1}},
        {"run", 3, {1, 10, 11, 9}, {0, 2, 3}},
        {"rotate: seven steps", 5, {16, 24, 35, 43, 52, 60, 68, 16}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"rotate between windows", 6, {15, 23, 16, 23, 34}, {2}},
        {"standing makes no steps", 0, {1, 16, 30}, {}},
    };
    ENTITY other;
    for (const Case& c : cases) {
        other.Status = c.status;
        other.OldStatus = -1;  // a new status starts at the first step
        std::vector<int> stepped;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            // Silenced before each frame, so a playing sample afterwards means this very frame
            // started it.
            StopSample(GameSounds[2].primary);
            PlayStepSoundsAtFrame(&other, c.frames[i]);
            // From the second frame on the status counts as unchanged, so the walk goes on through
            // its steps instead of starting over.
            other.OldStatus = other.Status;
            if (IsSamplePlaying(GameSounds[2].primary)) stepped.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(stepped, c.steps) << c.name;
    }
    ENTITY own;
    // Until here ClientEntity was null, so the walker counted as another entity and used the
    // quieter slot 2.
    ClientEntity = &own;
    own.Status = 1;
    own.OldStatus = 1;
    PlayStepSoundsAtFrame(&own, 3);
    EXPECT_TRUE(IsSamplePlaying(GameSounds[3].primary)) << "the player's own steps use slot 3";
    PlayStepSounds(nullptr);
}

TEST_F(GameSoundTest, TheMusicPlaysARandomTrackEvery362Seconds) {
    // Ten-second tracks at 100 Hz: long enough to be playing, small on disk.
    const wav::Bytes track = wav::PcmWave(1, 100, 8, wav::Bytes(1000, 0x80));
    for (int t = 1; t <= 3; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "CDAUDIO/Track%02d.wav", t);
        Write(name, std::string(track.begin(), track.end()));
    }
    Musica = 1;
    FX = 0;
    InitGameSound();
    ASSERT_EQ(CDMusicOn, 1);
    EXPECT_EQ(CDTrackCount, 3u);
    EXPECT_EQ(SoundLibraryStarted, 0) << "neither effects nor ambient sound asked for the library";
    // The timer procedure is called by hand, each call counting one second, so no real time
    // passes. The 362nd call brings the counter back to 0.
    for (int s = 0; s < 361; ++s) MusicTimerProc(nullptr, 0, 0, 0);
    EXPECT_EQ(MusicSeconds, 361);
    MusicTimerProc(nullptr, 0, 0, 0);
    EXPECT_EQ(MusicSeconds, 0) << "a new track";
    EXPECT_TRUE(IsCDPlaying());
    StopCDMusic();
    EXPECT_EQ(CDMusicOn, 0);
    EXPECT_EQ(GetCDAudioTrackCount(), 0u) << "closed";
}

TEST_F(GameSoundTest, NoDiscLeavesTheMusicOff) {
    Musica = 1;
    FX = 0;
    InitGameSound();
    EXPECT_EQ(CDMusicOn, 0);
    // With no tracks to choose from the call must simply return; reaching the end of the test is
    // the check.
    PlayRandomCDTrack();
}

}  // namespace
