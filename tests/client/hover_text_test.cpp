// The hover text: a copy of the caller's text upper-cased as Spanish needs
// it, one word on one line, several wrapped and centred, the store bounded,
// and where the text stands: above the pointer, under the cursor in the top
// band, above its owner's head; the frame compared with a stored checksum.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Orvane/Video.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/toolkit/Tolvark2D.h"
#include "toolkit_fixture.h"
#include "window_events.h"

namespace {

class HoverTextTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        HoverTextGame = {};
    }
    void TearDown() override {
        SetHoverText(nullptr);
        HoverTextGame = {};
        WindowSetTest::TearDown();
    }
};

TEST_F(HoverTextTest, SpanishUpperCaseDoesNotFollowTheCLocale) {
    const struct {
        unsigned char in, out;
    } cases[] = {{'a', 'A'}, {'z', 'Z'}, {0xF1, 0xD1} /* ñ */, {0xE1, 0xC1} /* á */, {0xFA, 0xDA} /* ú */,
                 {0xFC, 0xDC} /* ü */, {0xE7, 0xC7} /* ç */, {0xF7, 0xF7} /* ÷ */, {0xD1, 0xD1}, {'1', '1'},
                 {0xBF, 0xBF} /* ¿ */};
    for (const auto& c : cases) EXPECT_EQ(UpperSpanish(c.in), c.out) << int(c.in);
}

TEST_F(HoverTextTest, TheCallersTextIsCopiedUpperCasedAndBounded) {
    char text[] = "se\xF1or and\xFA";
    SetHoverText(text);
    EXPECT_STREQ(text, "se\xF1or and\xFA") << "the caller's text is left alone";
    EXPECT_STREQ(HoverTextStore, "SE\xD1OR AND\xDA");
    const std::string longText(3000, 'x');
    SetHoverText(longText.c_str());
    EXPECT_EQ(std::strlen(HoverTextStore), kHoverTextMax);
    SetHoverText(nullptr);
    EXPECT_EQ(HoverSurface, nullptr);
}

TEST_F(HoverTextTest, OneWordIsOneLineAndSeveralAreWrappedAndCentred) {
    const int lineHeight = GetFontLineHeight(kHoverTextFont);
    SetHoverText("cofre");
    ASSERT_NE(HoverSurface, nullptr);
    EXPECT_EQ(HoverSurface->width, GetTextWidth(kHoverTextFont, "COFRE") + 1);
    EXPECT_EQ(HoverSurface->height, lineHeight + 4);
    SetHoverText("hablar con el tendero de la plaza mayor");
    ASSERT_NE(HoverSurface, nullptr);
    EXPECT_LE(HoverSurface->width, 120 + 4);
    EXPECT_EQ((HoverSurface->height - 4) % lineHeight, 0);
    EXPECT_GE((HoverSurface->height - 4) / lineHeight, 2);
    // The same text again keeps the surface.
    BLOCK* kept = HoverSurface;
    SetHoverText("HABLAR con el tendero de la plaza mayor");
    EXPECT_EQ(HoverSurface, kept);
}

// Where the text stands: above the pointer, never above y 28 in the world;
// with the pointer in the top band, under the cursor; with an owner, above
// its head; on a mini-game not above y 57.
TEST_F(HoverTextTest, TheTextStandsAboveThePointerOrUnderTheCursorOrAboveItsOwner) {
    static int screen = 0;
    HoverTextGame.screen = [] { return screen; };
    static ENTITY* owner = nullptr;
    HoverTextGame.pickedEntity = [] { return owner; };
    HoverTextGame.headScreenPos = [](float out[2], const ENTITY*, int) {
        out[0] = 400;
        out[1] = 150;
    };
    const WORD white = Rgb16(252, 252, 252), ground = Rgb16(40, 40, 90);
    const auto topOfText = [&] {
        for (int y = 0; y < 480; ++y)
            if (CountColour(BackBlock, 0, y, 640, 1, white) > 0) return y;
        return -1;
    };
    struct Case {
        const char* what;
        int screenNow;
        bool withOwner;
        int x, y;
        int minTop, maxTop;
    } cases[] = {
        {"above the pointer", 0, false, 300, 300, 250, 300},
        {"never above the top bar", 0, false, 300, 30, 28, 40},
        {"under the cursor in the top band", 0, false, 300, 10, 10, 60},
        {"above its owner's head", 0, true, 100, 300, 120, 150},
        {"on a mini-game not above y 57, and no owner", 1, true, 300, 40, 57, 70},
    };
    for (const Case& c : cases) {
        screen = c.screenNow;
        owner = c.withOwner ? reinterpret_cast<ENTITY*>(&screen) : nullptr;
        SetHoverText(nullptr);
        SetHoverText("cofre");
        SetMouseCursor(0, 0, 0);
        MouseState.X = c.x;
        MouseState.Y = c.y;
        FillSurface(BackBlock->surface, ground);
        DrawHoverText();
        const int top = topOfText();
        EXPECT_GE(top, c.minTop) << c.what;
        EXPECT_LE(top, c.maxTop) << c.what;
    }
    owner = nullptr;
}

TEST_F(HoverTextTest, TheDrawnFrameMatchesItsStoredChecksum) {
    FillSurface(BackBlock->surface, Rgb16(40, 40, 90));
    SetHoverText("hablar con el tendero de la plaza");
    MouseState.X = 320;
    MouseState.Y = 240;
    SetMouseCursor(0, 0, 0);
    DrawHoverText();
    if (const char* out = std::getenv("HOVER_TEXT_BMP")) DumpBackBuffer(out);
    // Run with HOVER_TEXT_BMP=<file> to look at the frame when this changes.
    EXPECT_EQ(ChecksumOf(BackBlock), 0x78bfa538u);
}

}  // namespace
