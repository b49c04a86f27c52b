// The game clock from the server's time, the server's event sounds, the info
// blob's unpacking and the small services of the game connection.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/toolkit/GameMouse.h"
#include "client/windows/GameSound.h"
#include "client/kernel/config.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client_fixture.h"
#include "client/services/random.h"
#include "platform/clock.h"
#include "platform/dsound.h"
#include "platform/testing.h"
#include "wav_writer.h"

namespace {

// Checks small client services mostly through tables of inputs and expected results, with the odd
// input's values printed when a row fails. The clock, mouse and sound cases drive global state
// directly, so they set it before the call and put it back afterwards for later tests. Game time
// is computed from a server base and the tick count at which it arrived, while event sounds go
// from a number to a file name and then to playback. The playback cases need a fixture that builds
// a sound folder before the sound code starts and stops that code before the folder fixture's own
// teardown.
TEST(GameClockTest, GameTimeRunsSixteenTimesFasterFromTheServersTime) {
    const struct {
        DWORD base, arrival, elapsed, expected;
    } cases[] = {
        {3600, 1000, 10000, 3760},
        {3600, 1000, 0, 3600},
        {0, 1000, 62, 0},                  // 0.992 game seconds are not one yet
        {0, 1000, 63, 1},
        {100, 0xFFFFF000u, 0x2000, 231},   // the tick count wraps on the way
    };
    for (const auto& c : cases) {
        plat::SetTestClock(c.arrival);
        ServerTimeBase = c.base;
        // Reads the test clock just set, so the tick equals the row's arrival. In the wrapping row
        // the clock ends at 0x1000, yet the unsigned difference is still 0x2000 = 8192 ms; times
        // 16 that is 131 whole game seconds, hence 100 + 131 = 231.
        ServerTimeTick = GetTickCount();
        plat::AdvanceTestClock(c.elapsed);
        EXPECT_EQ(GameTimeNow(), c.expected) << c.base << " + " << c.elapsed << " ms";
    }
    plat::UseRealClock();
}

// The hour is taken modulo 12, so noon and midnight both show 00, and seconds are dropped rather
// than rounded. The largest time, 4294967295, leaves 23295 seconds after whole days: 6 h 28 min 15
// s.
TEST(GameClockTest, TheClockShowsTwelveHoursWithAmAndPm) {
    const struct {
        DWORD time;
        const char* text;
    } cases[] = {
        {0, "00:00 AM"},
        {13 * 3600 + 5 * 60, "01:05 PM"},
        {12 * 3600 + 30 * 60, "00:30 PM"},
        {11 * 3600 + 59 * 60 + 59, "11:59 AM"},
        {23 * 3600 + 59 * 60, "11:59 PM"},
        {86400 * 3 + 3600, "01:00 AM"},  // the day does not matter
        {0xFFFFFFFFu, "06:28 AM"},
    };
    for (const auto& c : cases) {
        char text[16];
        FormatGameClock(c.time, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.time;
    }
}

// Level 50 in class 4 gives 20, half its top of 40, while class 0 at level 1 shows the floor of 2.
TEST(GameClockTest, ClassValuesGrowFromTwoToTheClassTop) {
    const struct {
        int classIndex, level;
        DWORD value;
    } cases[] = {
        {4, 50, 20}, {0, 1, 2}, {0, 100, 24}, {4, 100, 40}, {2, 100, 20}, {9, 100, 34}, {7, 51, 12},
        // Out of range: the level is held to 1..100; a class the table lacks stays at 2.
        {4, 0, 2}, {4, -5, 2}, {4, 250, 40}, {10, 100, 2}, {-1, 100, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetLevelScaledValue(c.classIndex, c.level), c.value) << c.classIndex << " at " << c.level;
}

// Both ends belong to the range, and a range of one value must return that value. The draws are a
// sample: they can show a value outside the range but don't prove that each end is reached.
TEST(GameClockTest, RangedRandomStaysInItsRange) {
    EXPECT_EQ(RandomRange(5, 5), 5);
    for (int i = 0; i < 2000; ++i) {
        int v = RandomRange(-3, 7);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 7);
    }
}

// The last two arguments are the right and bottom edges, not a width and height: x = 30 is inside
// and x = 31 is not.
TEST(GameClockTest, MouseInRectIncludesTheEdges) {
    const struct {
        int x, y;
        bool inside;
    } cases[] = {{10, 20, true}, {30, 40, true}, {20, 30, true}, {9, 20, false}, {31, 40, false}, {10, 41, false}};
    for (const auto& c : cases) {
        MouseState.X = c.x;
        MouseState.Y = c.y;
        EXPECT_EQ(IsMouseInRect(10, 20, 30, 40), c.inside) << c.x << "," << c.y;
    }
    MouseState.X = MouseState.Y = 0;
}

TEST(GameClockTest, InfoBlobsUnpackOrGiveNull) {
    const std::string text = "tabla del servidor";
    std::vector<BYTE> blob = PackInfoBlob(reinterpret_cast<const BYTE*>(text.data()), text.size());
    // Starts at a non-zero value so that the size seen afterwards must have been written by the
    // call.
    DWORD size = 1;
    BYTE* bytes = UnpackNetBlob(blob.data(), static_cast<DWORD>(blob.size()), &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), text);
    // The caller owns the unpacked buffer and releases it with free, not delete.
    std::free(bytes);

    // The first four bytes hold the unpacked size, lowest byte first: 18 for this text. Zero is
    // refused too, although the stream behind it is intact.
    std::vector<BYTE> zeroSize = blob;
    zeroSize[0] = zeroSize[1] = zeroSize[2] = zeroSize[3] = 0;
    std::vector<BYTE> sizeWrong = blob;
    // 18 becomes 19 with no carry, so the other size bytes stay right.
    sizeWrong[0] += 1;  // one byte more than the stream gives
    std::vector<BYTE> huge = blob;
    huge[3] = 0x7f;     // far beyond what the packet's bytes can unpack to
    std::vector<BYTE> cut(blob.begin(), blob.end() - 1);
    std::vector<BYTE> corrupt = blob;
    // Index 10 lies past the size field, so the damage is in the packed data itself.
    corrupt[10] ^= 0x55;
    for (const auto& bad : {zeroSize, sizeWrong, huge, cut, corrupt}) {
        size = 1;
        EXPECT_EQ(UnpackNetBlob(bad.data(), static_cast<DWORD>(bad.size()), &size), nullptr);
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(UnpackNetBlob(nullptr, 0, nullptr), nullptr);
}

// The hundreds pick the group and the remainder plus one is the file's number, padded to at least
// two digits: 112 gives group 2 and 13, and 99 gives 100.
TEST(SampleEventTest, EventNumbersNameTheirFiles) {
    const struct {
        int event;
        const char* file;  // null: no known group
    } cases[] = {
        {5, "Eventos\\fx_INT\\1-HOR_06.wav"},   {112, "Eventos\\fx_INT\\2-NOR_13.wav"},
        {209, "Eventos\\fx_INT\\3-EVE_10.wav"}, {0, "Eventos\\fx_INT\\1-HOR_01.wav"},
        {8, "Eventos\\fx_INT\\1-HOR_09.wav"},   {9, "Eventos\\fx_INT\\1-HOR_10.wav"},
        {99, "Eventos\\fx_INT\\1-HOR_100.wav"}, {300, nullptr}, {-1, nullptr}, {65535, nullptr},
    };
    for (const auto& c : cases) {
        char name[64] = "";
        EXPECT_EQ(SampleEventFile(c.event, name, sizeof name), c.file != nullptr) << c.event;
        if (c.file) {
            EXPECT_STREQ(name, c.file);
        }
    }
}

// Gives each playback test a folder with the samples the sound code loads, and leaves no event
// playing for the next test.
class SampleEventPlayTest : public ClientFolderTest {
protected:
    void SetUp() override {
        ClientFolderTest::SetUp();
        // The sound glue needs its menu and typing samples.
        for (const char* file :
             {"SONIDO/SONIDOS/encima.wav", "SONIDO/SONIDOS/pulsado.wav", "SONIDO/SONIDOS/FX/MAKESCRIBIR/MAKESCRIBIR01.WAV",
              "SONIDO/SONIDOS/FX/MAKESCRIBIR/MAKESCRIBIR02.WAV", "SONIDO/SONIDOS/FX/MAKESCRIBIR/MAKESCRIBIR03.WAV",
              "SONIDO/SONIDOS/FX/MAKESCRIBIR/MAKESCRIBIR04.WAV", "SONIDO/SONIDOS/FX/RUIDOS/RUIDO02.WAV",
              "SONIDO/SONIDOS/FX/MAKESCRIBIR/RODIESCRIBIR01.WAV", "SONIDO/SONIDOS/FX/MAKESCRIBIR/RODIESCRIBIR02.WAV",
              "SONIDO/SONIDOS/FX/MAKESCRIBIR/RODIESCRIBIR03.WAV"})
            Write(file, Tone());
        Musica = 0;
        FX = 1;
        Ambiente = 1;
        // Must come after the samples are written and the switches are set, since it starts the
        // sound code on them.
        InitGameSound();
    }
    void TearDown() override {
        while (SampleEventCount) EndSampleEvent();
        // Comes after the loop has ended any event still counted, and before the base teardown.
        ShutdownGameSound();
        Musica = FX = Ambiente = 1;
        ClientFolderTest::TearDown();
    }
    // A short 16-bit wave at the output rate: 400 samples, all of value 100. The tests count
    // events rather than listen, so the content doesn't matter.
    static std::string Tone() {
        const wav::Bytes bytes = wav::PcmWave(1, plat::kAudioOutputRate, 16,
                                              wav::Samples16(std::vector<std::int16_t>(400, 100)));
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(SampleEventPlayTest, OneEventPlaysAtATimeAndItsEndFreesIt) {
    Write("Eventos/fx_INT/1-HOR_06.wav", Tone());
    // Event 6 has its file as well, so its refusal below can only come from event 5 still playing.
    Write("Eventos/fx_INT/1-HOR_07.wav", Tone());
    PlaySampleEvent(5);
    EXPECT_EQ(SampleEventCount, 1u);
    PlaySampleEvent(6);  // dropped: one is playing
    EXPECT_EQ(SampleEventCount, 1u);
    EndSampleEvent();
    EXPECT_EQ(SampleEventCount, 0u);
    EndSampleEvent();  // unexpected: only logged
    // Shows that the extra end left the count at zero: had it gone below, this start would not
    // bring it to 1.
    PlaySampleEvent(6);
    EXPECT_EQ(SampleEventCount, 1u);
    EndSampleEvent();

    PlaySampleEvent(7);  // its file is missing: nothing plays
    PlaySampleEvent(300);
    EXPECT_EQ(SampleEventCount, 0u);
    // Event 5 has its file and nothing is playing, so this switch alone keeps it silent.
    Ambiente = 0;
    PlaySampleEvent(5);
    EXPECT_EQ(SampleEventCount, 0u);
}

}  // namespace
