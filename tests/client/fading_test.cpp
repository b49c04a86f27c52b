// Screen fades: the colour tables and the cross-dissolve to a new image.

#include <gtest/gtest.h>

#include "Orvane/Video.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/fading.h"
#include "platform/testing.h"
#include "toolkit_fixture.h"

namespace {

// Checks the screen fades on real surfaces filled with flat 16-bit colours. One test reads the
// fade tables directly; the other fades BackBlock onto the front surface and reads single pixels
// back through Front. The tables, the fading switch and the clock are global, so TearDown puts
// them back before the toolkit's own teardown runs.
class FadingTest : public ToolkitTest {
protected:
    void TearDown() override {
        FreeFadeTables();
        EnableFading();
        plat::UseRealClock();
        ToolkitTest::TearDown();
    }
    // The front surface's pixel.
    static WORD Front(int x, int y) {
        // The index steps by pitch on a WORD pointer, so the pitch counts pixels, not bytes. A
        // failed lock yields 0xDEAD, which matches neither test colour.
        int pitch = 0;
        WORD* p = LockSurface(CurrentVideo->frontSurface, &pitch);
        const WORD v = p ? p[y * pitch + x] : 0xDEAD;
        UnlockSurface(CurrentVideo->frontSurface);
        return v;
    }
    static void FillFront(WORD colour) { FillSurface(CurrentVideo->frontSurface, colour); }
};

TEST_F(FadingTest, TablesScaleEachChannelAndKeepTheEnds) {
    BuildFadeTables();
    ASSERT_EQ(FadeTablesBuilt, 1);
    EXPECT_EQ(FadeRedShift, 11);
    for (unsigned c : {0u, 1u, 0x7E0u, 0xF800u, 0xFFFFu, 0x1234u}) {
        EXPECT_EQ(FadeTables[15][c], c) << "level 15 is the identity";
        EXPECT_EQ(FadeTables[0][c], 0) << "level 0 is black";
    }
    // Level 8 halves each channel: red 31 -> 15, green 63 -> 31, blue 31 -> 15.
    EXPECT_EQ(FadeTables[8][0xFFFF], (15 << 11) | (31 << 5) | 15);
    // Two blended levels never carry one channel into the next.
    for (int level = 1; level < 15; ++level)
        EXPECT_EQ((FadeTables[level][0xFFFF] + FadeTables[15 - level][0xFFFF]) & 0x1F,
                  (FadeTables[level][0xFFFF] & 0x1F) + (FadeTables[15 - level][0xFFFF] & 0x1F));
}

TEST_F(FadingTest, TheDissolveEndsOnTheWholeNewImage) {
    plat::SetTestClock(1000);
    const WORD oldColour = Rgb16(200, 0, 0), newColour = Rgb16(0, 0, 200);
    struct Case {
        bool enabled;
        float seconds;
        WORD shown;
    };
    // With fading disabled the call leaves the old colour on the screen; zero seconds still ends
    // on the new one.
    const Case cases[] = {{false, 0.4f, oldColour}, {true, 0.4f, newColour}, {true, 0.0f, newColour}};
    for (const Case& c : cases) {
        FillFront(oldColour);
        FillSurface(BackBlock->surface, newColour);
        if (c.enabled)
            EnableFading();
        else
            DisableFading();
        FadeSurface(BackBlock, c.seconds);
        EXPECT_EQ(Front(10, 10), c.shown) << c.enabled << " " << c.seconds;
        // The far corner of 640 by 480 shows that the last row and column are reached.
        EXPECT_EQ(Front(639, 479), c.shown);
    }
    FadeSurface(nullptr, 0.4f);  // nothing
}

}  // namespace
