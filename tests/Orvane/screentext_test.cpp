// The screen text list: timed texts drawn on the back buffer by the frame
// loop's draw, expiring on the millisecond clock.

#include <gtest/gtest.h>

#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/ScreenText.h"
#include "Orvane/Video.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/testing.h"
#include "video_session.h"

namespace {

// Checks timed texts by the list's chain and count and by the pixels they leave on the back
// buffer. SetUp starts the clock at 5000 ms and creates the global AppFont. TearDown undoes both,
// because they outlive the fixture. Time moves only when a test advances the clock, and an expired
// text leaves the list at the next Draw.
class ScreenText : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.started());
        plat::SetTestClock(5000);
        // Without antialiasing no glyph edge blends into the background, so text keeps the exact
        // colour that YellowIn counts.
        AppFont = CreateFontA(18, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              NONANTIALIASED_QUALITY, VARIABLE_PITCH, "Comic Sans MS");
        list_ = ScreenTextList{};
    }
    void TearDown() override {
        DeleteObject(AppFont);
        AppFont = nullptr;
        plat::UseRealClock();
    }
    // Yellow pixels in the band of rows [top, top + 24) of the back buffer.
    int YellowIn(int top) {
        DDSURFACEDESC2 d{};
        auto* base = static_cast<BYTE*>(SFCLock(BackBlock->surface, &d));
        int n = 0;
        // lPitch counts bytes and may exceed 640 * 2, so the row offset is added before the cast
        // to WORD. 0xFFE0 is full red and green with no blue in 5-6-5.
        for (int y = top; y < top + 24; ++y)
            for (int x = 0; x < 640; ++x) n += reinterpret_cast<const WORD*>(base + y * d.lPitch)[x] == 0xFFE0;
        SFCUnlock(BackBlock->surface);
        return n;
    }
    std::vector<const char*> Live() {
        std::vector<const char*> texts;
        for (auto* e = list_.head; e; e = e->next) texts.push_back(e->text);
        return texts;
    }
    VideoSession session_;
    ScreenTextList list_;
};

TEST_F(ScreenText, TextsShowForTheirTimeThenLeave) {
    AddScreenText(&list_, 10, 100, 2.0f, "Hola");
    const struct {
        DWORD advance;
        int count;
        bool drawn;
    } steps[] = {{0, 1, true}, {1999, 1, true}, {1, 0, false}};
    // The advances add up: the clock reads 5000, 6999, then 7000. Two seconds from 5000 end at
    // 7000, and reaching that moment already removes the text.
    for (const auto& s : steps) {
        plat::AdvanceTestClock(s.advance);
        // Wipes the previous step's glyphs, which would still be counted after the text had
        // expired.
        SFCClear(BackBlock->surface, 0);
        list_.Draw();
        EXPECT_EQ(list_.count, s.count) << s.advance;
        EXPECT_EQ(YellowIn(100) > 0, s.drawn) << s.advance;
    }
}

TEST_F(ScreenText, ExpiryKeepsTheChainLinked) {
    const char* names[] = {"a", "b", "c", "d"};
    // The neighbours b and c expire in the same Draw, so a must end up linked straight to d.
    const float seconds[] = {5, 1, 1, 5};
    for (int i = 0; i < 4; ++i) AddScreenText(&list_, 0, 40 * i, seconds[i], names[i]);
    AddScreenText(&list_, 0, 0, 0.0f, "never");
    list_.Draw();
    EXPECT_EQ(Live(), (std::vector<const char*>{"a", "b", "c", "d"}));  // zero seconds: gone unseen
    plat::AdvanceTestClock(1000);
    list_.Draw();
    EXPECT_EQ(Live(), (std::vector<const char*>{"a", "d"}));
    EXPECT_EQ(list_.count, 2);
}

TEST_F(ScreenText, SixtyFifthTextIsDropped) {
    for (int i = 0; i < 64; ++i) AddScreenText(&list_, 0, 0, 1.0f, "x");
    AddScreenText(&list_, 0, 0, 1.0f, "late");
    EXPECT_EQ(list_.count, 64);
    EXPECT_EQ(Live().size(), 64u);
    ScreenTextList empty;
    SetLastScreenText(&empty, 3, 4, 1.0f, "first");
    EXPECT_EQ(empty.count, 1);
    // The call on the empty list added an entry; this one overwrites that entry instead of
    // appending.
    SetLastScreenText(&empty, 5, 6, 1.0f, "second");
    EXPECT_EQ(empty.count, 1);
    EXPECT_STREQ(empty.head->text, "second");
}

TEST_F(ScreenText, DoubledPercentIsOneAndOtherPercentsAreLiteral) {
    AddScreenText(&list_, 10, 100, 1.0f, "50%% %s%n");
    list_.Draw();
    std::vector<WORD> drawn;
    DDSURFACEDESC2 d{};
    auto* base = static_cast<BYTE*>(SFCLock(BackBlock->surface, &d));
    for (int y = 100; y < 124; ++y) drawn.insert(drawn.end(), reinterpret_cast<WORD*>(base + y * d.lPitch), reinterpret_cast<WORD*>(base + y * d.lPitch) + 200);
    SFCUnlock(BackBlock->surface);
    SFCClear(BackBlock->surface, 0);
    // Draws the expected eight characters directly at the same position, giving reference pixels
    // to compare with the copy taken from the list's Draw.
    HDC dc = BeginScreenTextDC();
    ASSERT_NE(dc, nullptr);
    TextOutA(dc, 10, 100, "50% %s%n", 8);
    // DirectDraw does not lock a surface while its DC is held, so the DC is released before the
    // pixels are read.
    BackBlock->surface->ReleaseDC(dc);
    base = static_cast<BYTE*>(SFCLock(BackBlock->surface, &d));
    std::vector<WORD> expected;
    for (int y = 100; y < 124; ++y) expected.insert(expected.end(), reinterpret_cast<WORD*>(base + y * d.lPitch), reinterpret_cast<WORD*>(base + y * d.lPitch) + 200);
    SFCUnlock(BackBlock->surface);
    EXPECT_EQ(drawn, expected);
}

}  // namespace
