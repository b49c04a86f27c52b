// End-of-sample notices and the CD end timer, on the test clock.

#include <functional>

#include "KVDLibrary/KVD.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "sound_fixture.h"
#include "wav_writer.h"

namespace {

// Differs from 1352, the message these tests use for the CD, so that Count can tell the two apart.
constexpr UINT kNotice = 5003;

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Filled by the window procedure, which has no access to the fixture; SetUp empties it for each
// test.
std::vector<Received> g_received;
std::function<void(WPARAM)> g_onNotice;  // what the receiver does with a notice

LRESULT CALLBACK Receiver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kNotice || message == 1352) {
        // The notice is recorded before the hook runs, because the hook may call back into the
        // library and cause further notices. It runs inside the library's own send, so a stop or
        // free in it reaches the library in the middle of its work.
        g_received.push_back({message, wParam, lParam});
        if (g_onNotice) g_onNotice(wParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class NoticeTest : public SoundFolderTest {
protected:
    void SetUp() override {
        SoundFolderTest::SetUp();
        // The test clock is set first, so that no timer of the window or the library starts on the
        // real clock.
        plat::SetTestClock(0);
        WNDCLASSA c{};
        c.lpfnWndProc = Receiver;
        c.lpszClassName = "SoundNotices";
        // The result is not checked, since the class may still be registered from an earlier test;
        // a real failure shows when the window is created.
        RegisterClassA(&c);
        window_ = CreateWindowExA(0, "SoundNotices", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(InitSound(window_));
        g_received.clear();
        g_onNotice = nullptr;
    }
    void TearDown() override {
        // The hook may refer to locals of a test that is over, so it goes before the clean-up can
        // send anything. The window is destroyed after the base class has finished, as the library
        // was opened with it.
        g_onNotice = nullptr;
        SoundFolderTest::TearDown();
        DestroyWindow(window_);
        plat::UseRealClock();
    }
    // A 22050 Hz 16-bit mono sample of ms milliseconds.
    static SAMPLE* LoadMs(std::uint32_t ms, std::uint32_t user) {
        // One millisecond is 44.1 bytes (22050 frames of 2 bytes a second), hence 441 / 10: 100 ms
        // make 4410 bytes.
        wav::Bytes file = wav::PcmWave(1, 22050, 16, wav::Bytes(ms * 441 / 10, 0));
        return LoadSampleFromMemory(file.data(), static_cast<std::uint32_t>(file.size()), user);
    }
    // Moves the clock and runs the timers that came due.
    static void Wait(DWORD ms) {
        plat::AdvanceTestClock(ms);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    static std::size_t Count(UINT message) {
        std::size_t n = 0;
        for (const Received& r : g_received) n += r.message == message;
        return n;
    }
    HWND window_ = nullptr;
};

TEST_F(NoticeTest, ArrivesOnceAfterTheLength) {
    SAMPLE* s = LoadMs(1000, 42);
    ASSERT_EQ(s->length, 1000u);
    PlaySampleNotify(s, window_, kNotice);
    EXPECT_NE(s->endTimer, 0u);
    // The checks at 990 and 1010 ms enclose the length of 1000 ms with a little room on both
    // sides.
    Wait(990);
    EXPECT_TRUE(g_received.empty());
    Wait(20);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].wParam, 42u);
    EXPECT_EQ(g_received[0].lParam, 0);
    EXPECT_EQ(s->endTimer, 0u);
    Wait(5000);
    EXPECT_EQ(g_received.size(), 1u);
}

TEST_F(NoticeTest, StoppingSendsThePendingNoticeAtOnce) {
    SAMPLE* s = LoadMs(1000, 7);
    PlaySampleNotify(s, window_, kNotice);
    Wait(100);
    // No clock step or message loop follows before the check, so the notice must have been sent
    // inside StopSample. The second stop finds nothing pending and sends nothing.
    StopSample(s);
    ASSERT_EQ(g_received.size(), 1u) << "sent by the stop itself";
    EXPECT_EQ(g_received[0].wParam, 7u);
    StopSample(s);
    Wait(5000);
    EXPECT_EQ(g_received.size(), 1u);
}

TEST_F(NoticeTest, SlotsRunOutAt256) {
    std::vector<SAMPLE*> samples;
    for (std::uint32_t i = 0; i < 257; ++i) samples.push_back(LoadMs(100, i));
    // The clock stands still during this loop, so no notice comes due and gives its slot back.
    for (SAMPLE* s : samples) PlaySampleNotify(s, window_, kNotice);
    EXPECT_TRUE(IsSamplePlaying(samples[256]));
    EXPECT_EQ(samples[256]->endTimer, 0u) << "the 257th plays without a notice";

    // A stop frees its slot for the next one.
    StopSample(samples[0]);
    PlaySampleNotify(samples[256], window_, kNotice);
    EXPECT_NE(samples[256]->endTimer, 0u);
    Wait(200);
    // One notice came from the stop of sample 0, 255 from samples 1 to 255 and one from sample 256
    // on its second start.
    EXPECT_EQ(g_received.size(), 257u);
}

TEST_F(NoticeTest, ReceiverMayStopOrFreeTheSample) {
    struct Case {
        const char* name;
        bool freeIt;         // the receiver frees the sample, else stops it
        bool stopToTrigger;  // the notice comes from StopSample, else from the timer
    };
    const Case cases[] = {
        {"timer, receiver stops", false, false},
        {"timer, receiver frees", true, false},
        {"stop, receiver stops", false, true},
        {"stop, receiver frees", true, true},
    };
    for (const Case& c : cases) {
        g_received.clear();
        SAMPLE* s = LoadMs(100, 1);
        // A second sample with a pending notice shows that stopping or freeing the first one does
        // not lose or repeat the notice of another.
        SAMPLE* other = LoadMs(100, 2);
        g_onNotice = [&](WPARAM user) {
            if (user != 1) return;
            if (c.freeIt) {
                FreeSample(s);
                // Cleared so that the code after the callback does not use the freed sample;
                // FreeSample accepts the null at the end of the round.
                s = nullptr;
            } else {
                StopSample(s);
            }
        };
        PlaySampleNotify(s, window_, kNotice);
        PlaySampleNotify(other, window_, kNotice);
        // The receiver runs inside this call. If it frees the sample, StopSample must not touch it
        // after sending; if it stops it again, the notice must not go out twice.
        if (c.stopToTrigger) StopSample(s);
        Wait(500);
        g_onNotice = nullptr;
        EXPECT_EQ(g_received.size(), 2u) << c.name << ": one notice each";
        FreeSample(s);
        FreeSample(other);
    }
}

TEST_F(NoticeTest, FreeingAllSamplesKeepsPendingNotices) {
    // The sample is freed before its time, so the library must keep the window, message and user
    // value apart from the sample.
    PlaySampleNotify(LoadMs(100, 3), window_, kNotice);
    FreeAllSamples();
    Wait(200);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].wParam, 3u);
}

TEST_F(NoticeTest, CDTrackEndTimer) {
    // 61.5 s at 100 Hz: the library waits the track's minutes and seconds plus 5 s.
    Write("CDAUDIO/Track01.wav", wav::PcmWave(1, 100, 8, wav::Bytes(6150, 0x80)));
    Write("CDAUDIO/Track02.wav", wav::PcmWave(1, 100, 8, wav::Bytes(100, 0x80)));
    ASSERT_TRUE(OpenCDAudio(window_, 1352));
    PlayCDTrack(1);
    // The half second is dropped, so the wait is 61 + 5 = 66 s: nothing at 65.9 s, one message at
    // 66.1 s.
    Wait(65900);
    EXPECT_EQ(Count(1352), 0u);
    Wait(200);
    ASSERT_EQ(Count(1352), 1u);
    EXPECT_EQ(g_received.back().wParam, 0u);
    Wait(100000);
    EXPECT_EQ(Count(1352), 1u) << "one-shot";

    // A stop or a close ends the wait without a notice.
    PlayCDTrack(2);
    StopCDAudio();
    PlayCDTrack(1);
    CloseCDAudio();
    // Long enough for both waits, 6 s for track 2 and 66 s for track 1, had either been left
    // running.
    Wait(100000);
    EXPECT_EQ(Count(1352), 1u);
}

TEST_F(NoticeTest, CDTrackRestartsWhenItsTimeIsOver) {
    Write("CDAUDIO/Track01.wav", wav::PcmWave(1, 100, 8, wav::Bytes(1000, 0x80)));  // 10 s
    ASSERT_TRUE(OpenCDAudio(window_, 1352));
    PlayCDTrack(1);
    Wait(14000);
    // At 14 s the wait of 10 + 5 seconds is not over, so this call must change nothing; a restart
    // here would put off the message expected at 15 s.
    RestartCDTrackIfOver(1);
    Wait(1500);  // 15.5 s after the start: the first timer ends
    EXPECT_EQ(Count(1352), 1u);
    // Now the time is over and the track starts again, with a new wait of 15 s: still one message
    // after 14 s, the second after 15.5 s.
    RestartCDTrackIfOver(1);
    EXPECT_TRUE(IsCDPlaying());
    Wait(14000);
    EXPECT_EQ(Count(1352), 1u) << "the restarted track's timer runs anew";
    Wait(1500);
    EXPECT_EQ(Count(1352), 2u);
}

}  // namespace
