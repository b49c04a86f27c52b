// CD audio: the MCI device over a folder of track files, and the library's CD
// calls on top of it.

#include <cstring>

#include "KVDLibrary/KVD.h"
#include "platform/dsound.h"
#include "platform/mci.h"
#include "platform/testing.h"
#include "sound_fixture.h"
#include "wav_writer.h"

namespace {

// A track of n seconds (and a half when half is set) at 100 Hz, 8-bit mono:
// long enough for minutes and seconds, small on disk.
wav::Bytes TrackOfSeconds(unsigned seconds, bool half = false) {
    // At 100 Hz and one byte a frame, 100 bytes last one second: 61 seconds and a half make 6150
    // bytes. The value 0x80 is silence in unsigned 8-bit samples.
    return wav::PcmWave(1, 100, 8, wav::Bytes(seconds * 100 + (half ? 50 : 0), 0x80));
}

// A track of frames at the output rate whose samples all have one value.
wav::Bytes TrackOfValue(std::int16_t value, std::size_t frames) {
    // One input frame gives one output frame at this rate, so a test can list the expected output
    // frame by frame.
    return wav::PcmWave(1, plat::kAudioOutputRate, 16, wav::Samples16(std::vector<std::int16_t>(frames, value)));
}

// Tests open the device themselves, by command string or through the library, and read back what
// it plays with Mix. The position on the disc moves as frames are mixed, so Mix also serves as the
// passing of time.
class CDAudioTest : public SoundFolderTest {
protected:
    // Closes the device before the base class cleans up, so that a test ended early by a failed
    // assertion does not leave it open for the next one. The result is ignored, since a test may
    // already have closed it.
    void TearDown() override {
        mciSendStringA("close cdaudio", nullptr, 0, nullptr);
        SoundFolderTest::TearDown();
    }
    static std::string Send(const char* command, MCIERROR* error = nullptr) {
        // The buffer starts as "x", so an expected empty answer proves that the call cleared it,
        // on failure too.
        char answer[128] = "x";
        MCIERROR e = mciSendStringA(command, answer, sizeof answer, nullptr);
        if (error) *error = e;
        return answer;
    }
    // Left channel of the next frames of the output.
    static std::vector<int> Mix(std::size_t count) {
        // Frames are interleaved left and right, so count frames need twice as many samples.
        std::vector<std::int16_t> out(count * 2);
        EXPECT_TRUE(plat::ReadMixedAudio(out.data(), count));
        std::vector<int> left;
        for (std::size_t i = 0; i < count; ++i) left.push_back(out[i * 2]);
        return left;
    }
};

TEST_F(CDAudioTest, CommandsAnswerForTheDisc) {
    // The track number comes from the file name, whatever its case, and notes.txt is no track.
    // Track 1 has no file: it counts as a data track of type "other", which makes four tracks out
    // of three files.
    Write("CDAUDIO/Track02.wav", TrackOfSeconds(61, true));
    Write("CDAUDIO/TRACK03.WAV", TrackOfSeconds(2));
    Write("CDAUDIO/track04.wav", TrackOfSeconds(10));
    Write("CDAUDIO/notes.txt", {'x'});
    // Before the open command the device name is not known, so even a status request fails.
    EXPECT_EQ(mciSendStringA("status cdaudio mode", nullptr, 0, nullptr), static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_NAME));
    ASSERT_EQ(mciSendStringA("open cdaudio", nullptr, 0, nullptr), 0u);

    struct Case {
        const char* command;
        MCIERROR error;
        const char* answer;
    };
    // The cases run in order on one open device: "playing" and "current track 3" depend on the
    // play command before them. The length of track 2 is 61.5 s, which is 1 minute, 1 second and
    // 37 frames, as a CD second has 75 frames and 37.5 is cut down.
    const Case cases[] = {
        {"set cdaudio time format tmsf", 0, ""},
        {"status cdaudio number of tracks", 0, "4"},
        {"status cdaudio type track 1", 0, "other"},
        {"status cdaudio type track 2", 0, "audio"},
        {"STATUS CDAUDIO TYPE TRACK 4", 0, "audio"},
        {"status cdaudio length track 2", 0, "01:01:37"},
        {"status cdaudio length track 3", 0, "00:02:00"},
        {"status cdaudio length track 5", MCIERR_OUTOFRANGE, ""},
        {"status cdaudio length track x", MCIERR_BAD_INTEGER, ""},
        {"status cdaudio media present", 0, "true"},
        {"status cdaudio mode", 0, "stopped"},
        {"play cdaudio from 1", MCIERR_HARDWARE, ""},
        {"play cdaudio from 5", MCIERR_OUTOFRANGE, ""},
        {"play cdaudio from 2:99999999999", MCIERR_BAD_INTEGER, ""},
        {"play cdaudio from 3 to 4", 0, ""},
        {"status cdaudio mode", 0, "playing"},
        {"status cdaudio current track", 0, "3"},
        {"stop cdaudio", 0, ""},
        {"status cdaudio mode", 0, "stopped"},
        {"set cdaudio time format msf", MCIERR_BAD_TIME_FORMAT, ""},
        {"eject cdaudio", MCIERR_UNRECOGNIZED_COMMAND, ""},
        {"status waveaudio mode", MCIERR_INVALID_DEVICE_NAME, ""},
    };
    for (const Case& c : cases) {
        MCIERROR error = 0;
        std::string answer = Send(c.command, &error);
        EXPECT_EQ(error, c.error) << c.command;
        EXPECT_EQ(answer, c.answer) << c.command;
    }
}

TEST_F(CDAudioTest, NoFolderOrNoTracksIsNoDisc) {
    // The first pass has no CDAUDIO folder, the second has one that holds no track file; both must
    // look like an empty drive.
    for (bool folder : {false, true}) {
        if (folder) Write("CDAUDIO/readme.txt", {'x'});
        ASSERT_EQ(mciSendStringA("open cdaudio", nullptr, 0, nullptr), 0u);
        MCIERROR error = 0;
        EXPECT_EQ(Send("status cdaudio mode"), "not ready");
        EXPECT_EQ(Send("status cdaudio media present"), "false");
        Send("status cdaudio number of tracks", &error);
        EXPECT_EQ(error, static_cast<MCIERROR>(MCIERR_DEVICE_NOT_READY));
        Send("play cdaudio from 1", &error);
        EXPECT_EQ(error, static_cast<MCIERROR>(MCIERR_DEVICE_NOT_READY));
        // The device is closed here so that the library's own open below starts from a closed one.
        mciSendStringA("close cdaudio", nullptr, 0, nullptr);

        EXPECT_TRUE(OpenCDAudio(nullptr, 1352)) << "the drive opens without a disc";
        EXPECT_EQ(GetCDAudioTrackCount(), 0u);
        CloseCDAudio();
    }
}

TEST_F(CDAudioTest, PlaysFromAndToTracks) {
    // The sample value tells which track a frame of the output came from.
    Write("CDAUDIO/Track01.wav", TrackOfValue(1000, 3));
    Write("CDAUDIO/Track02.wav", TrackOfValue(2000, 3));
    Write("CDAUDIO/Track03.wav", TrackOfValue(3000, 2));
    ASSERT_EQ(mciSendStringA("open cdaudio", nullptr, 0, nullptr), 0u);
    struct Case {
        const char* command;
        std::vector<int> output;
        const char* modeAfter;
    };
    // "to" names the track where playing stops, and that track is not played: "from 1 to 2" gives
    // three frames of 1000 and then silence. Without "to" the disc plays to its end. "from 3"
    // reads one frame of two, so the track is still playing when the stop command comes.
    const Case cases[] = {
        {"play cdaudio from 1 to 2", {1000, 1000, 1000, 0, 0}, "stopped"},
        {"play cdaudio from 2", {2000, 2000, 2000, 3000, 3000, 0}, "stopped"},
        {"play cdaudio from 1 to 3", {1000, 1000, 1000, 2000, 2000, 2000, 0}, "stopped"},
        {"play cdaudio from 3", {3000}, "playing"},
        {"stop cdaudio", {0, 0}, "stopped"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(mciSendStringA(c.command, nullptr, 0, nullptr), 0u) << c.command;
        // The output is read before the mode is asked for, because mixing past the end is what
        // turns the mode to "stopped".
        EXPECT_EQ(Mix(c.output.size()), c.output) << c.command;
        EXPECT_EQ(Send("status cdaudio mode"), c.modeAfter) << c.command;
    }
}

TEST_F(CDAudioTest, TrackCountLeavesOutALeadingDataTrack) {
    struct Case {
        const char* name;
        std::vector<const char*> files;
        UINT count;
    };
    // Without a Track01 file the disc begins with a data track, which the library leaves out:
    // Track02 and Track03 give 2. A "!" at the end of a name marks a file to be written broken.
    const Case cases[] = {
        {"no disc", {}, 0},
        {"three audio tracks", {"Track01.wav", "Track02.wav", "Track03.wav"}, 3},
        {"data track and two audio tracks", {"Track02.wav", "Track03.wav"}, 2},
        {"data track and one audio track", {"Track02.wav"}, 1},
        {"one audio track", {"Track01.wav"}, 1},
        {"one unreadable track", {"Track01.wav!"}, 0},
    };
    for (const Case& c : cases) {
        // Clears the tracks of the case before; for "no disc" this leaves no folder at all.
        std::filesystem::remove_all(folder_ / "CDAUDIO");
        for (const char* f : c.files) {
            bool broken = f[std::strlen(f) - 1] == '!';
            // The flag counts as 1 in the subtraction, which drops the "!" from the name. A broken
            // file holds just the four letters RIFF.
            Write(std::string("CDAUDIO/") + std::string(f, std::strlen(f) - broken),
                  broken ? wav::Bytes{'R', 'I', 'F', 'F'} : TrackOfSeconds(1));
        }
        ASSERT_TRUE(OpenCDAudio(nullptr, 1352)) << c.name;
        EXPECT_EQ(GetCDAudioTrackCount(), c.count) << c.name;
        CloseCDAudio();
        EXPECT_EQ(GetCDAudioTrackCount(), 0u) << c.name << ": closed";
    }
}

TEST_F(CDAudioTest, LibraryPlaysAudioTracksPastTheDataTrack) {
    // Track01 is absent, so the library's track 1 is Track02.wav, its track 2 is Track03.wav and
    // so on.
    Write("CDAUDIO/Track02.wav", TrackOfValue(2000, 2));
    Write("CDAUDIO/Track03.wav", TrackOfValue(3000, 2));
    Write("CDAUDIO/Track04.wav", TrackOfValue(4000, 2));
    ASSERT_TRUE(OpenCDAudio(nullptr, 1352));
    ASSERT_EQ(GetCDAudioTrackCount(), 3u);
    struct Case {
        UINT track;
        std::vector<int> output;  // every track but the last stops at the next one
    };
    // Two frames are the whole track; the zero after them shows that playing did not run on into
    // the next file.
    const Case cases[] = {
        {1, {2000, 2000, 0}},
        {2, {3000, 3000, 0}},
        {3, {4000, 4000, 0}},
    };
    for (const Case& c : cases) {
        PlayCDTrack(c.track);
        EXPECT_TRUE(IsCDPlaying()) << c.track;
        EXPECT_EQ(Mix(c.output.size()), c.output) << c.track;
        EXPECT_FALSE(IsCDPlaying()) << c.track;
    }
    // Nothing is mixed between play and stop, so the two frames of Track02 would still be due if
    // the stop had no effect.
    PlayCDTrack(1);
    StopCDAudio();
    EXPECT_FALSE(IsCDPlaying());
    EXPECT_EQ(Mix(2), (std::vector<int>{0, 0}));
}

}  // namespace
