// The text-input line (typing through WM_CHAR, editing keys, history, the
// "/tell" names) and the bitmap-font text routines (markup, shadows, wrapping).
#include <cstring>
#include <string>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "toolkit_fixture.h"

namespace {

class InputLineTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        LoadFixtureFonts();
    }
    // Starts the line: font 1, 200 pixels at 10, 100.
    void Start(int maxLength = 500, BYTE chatLine = 1, BYTE filter = 0, WORD style = 0, int width = 200) {
        EnableTextInput(1, 1, width, 10, 100, chatLine, maxLength, style, filter);
    }
    // Characters typed as the platform delivers them: WM_CHAR with Windows-1252 bytes.
    void Type(const char* text) {
        plat::TextInput(MainWindow, text);
        Pump();
    }
    void Press(unsigned vk) {
        Key(vk, true);
        Key(vk, false);
    }
    void PressWith(unsigned modifier, unsigned vk) {
        Key(modifier, true);
        Press(vk);
        Key(modifier, false);
    }
    std::string Text() const { return InputLine.text; }
};

TEST_F(InputLineTest, ALineAtItsLengthLimitTakesNothingMore) {
    struct Case {
        int maxLength;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {5, "ñá¿ab", "ñá¿ab"},
        {5, "ñá¿abcdef", "ñá¿ab"},
        {3, "¿qué?", "¿qu"},
        {1, "ñ", "ñ"},
    };
    for (const Case& c : cases) {
        Start(c.maxLength);
        Type(c.typed);
        EXPECT_EQ(Text(), c.expected) << c.typed;
        EXPECT_EQ(InputLine.caret, static_cast<int>(std::strlen(c.expected)));
        EXPECT_STREQ(InputHistory[9], c.expected);  // slot 9 mirrors the line
    }
}

TEST_F(InputLineTest, NoCallerCanMakeTheLineWritePastItsBuffer) {
    Start(100000);
    EXPECT_EQ(InputLine.maxLength, 511);
    const std::string flood(800, 'x');
    Type(flood.c_str());
    EXPECT_EQ(Text().size(), 511u);
    SetInputText(std::string(2000, 'y').c_str());
    EXPECT_EQ(Text().size(), 511u);
}

TEST_F(InputLineTest, FiltersRefuseWhatTheFieldDoesNotTake) {
    struct Case {
        BYTE filter;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {0, "a1ñ-_\xDD", "a1ñ-_"},
        {1, "a1ñ-2", "12"},
        {2, "aZ9_{}^ñá-!", "aZ9_{}^"},
        {3, "pass ñ9", "pass9"},
        {7, "ñ-!", "ñ-!"},
    };
    for (const Case& c : cases) {
        Start(500, 1, c.filter);
        Type(c.typed);
        EXPECT_EQ(Text(), c.kept) << "filter " << int(c.filter);
    }
}

TEST_F(InputLineTest, ControlCharactersAndTheMarkupCharacterOutsideChat) {
    Start(500, 0);
    Type("a\x01\x0b\x1f" "b");
    EXPECT_EQ(Text(), "ab");
    Start(500, 1);
    Type("a\x0b" "b");
    EXPECT_EQ(Text(), "a\x0b" "b");
}

TEST_F(InputLineTest, KeypadMinusAndPlusAreNotTyped) {
    Start();
    Key(VK_SUBTRACT, true, "-");
    Key(VK_SUBTRACT, false);
    Key(VK_ADD, true, "+");
    Key(VK_ADD, false);
    Key(VK_OEM_MINUS, true, "-");
    Key(VK_OEM_MINUS, false);
    EXPECT_EQ(Text(), "-");
}

TEST_F(InputLineTest, BackspaceAndDeleteAtTheEdgesRemoveNothing) {
    Start();
    Type("abc");
    Press(VK_DELETE);  // caret at the end
    EXPECT_EQ(Text(), "abc");
    Press(VK_HOME);
    Type("\b");  // caret at 0
    EXPECT_EQ(Text(), "abc");
    Press(VK_DELETE);
    EXPECT_EQ(Text(), "bc");
    Press(VK_END);
    Type("\b");
    EXPECT_EQ(Text(), "b");
    EXPECT_EQ(InputLine.caret, 1);
    Press(VK_LEFT);
    Type("x");
    EXPECT_EQ(Text(), "xb");
}

TEST_F(InputLineTest, CtrlArrowsJumpOverWords) {
    Start();
    Type("uno  dos tres");
    PressWith(VK_CONTROL, VK_LEFT);
    EXPECT_EQ(InputLine.caret, 9);
    PressWith(VK_CONTROL, VK_LEFT);
    EXPECT_EQ(InputLine.caret, 5);
    PressWith(VK_CONTROL, VK_LEFT);
    EXPECT_EQ(InputLine.caret, 0);
    PressWith(VK_CONTROL, VK_RIGHT);
    EXPECT_EQ(InputLine.caret, 5);
    PressWith(VK_CONTROL, VK_RIGHT);
    EXPECT_EQ(InputLine.caret, 9);
    PressWith(VK_CONTROL, VK_RIGHT);
    EXPECT_EQ(InputLine.caret, 13);
}

TEST_F(InputLineTest, TheVisiblePartFollowsTheCaretInANarrowField) {
    Start(500, 1, 0, 0, 60);
    Type("abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_GT(InputLine.first, 0);
    EXPECT_LE(InputLine.caretX, InputLine.fieldX + InputLine.fieldWidth - 3);
    Press(VK_HOME);
    EXPECT_EQ(InputLine.first, 0);
    EXPECT_EQ(InputLine.caret, 0);
    EXPECT_LT(InputLine.end, 36);
    // A text wider than the field leaves the caret behind its last visible character.
    SetInputText("abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_EQ(InputLine.caret, InputLine.end);
    EXPECT_LT(InputLine.end, 36);
}

TEST_F(InputLineTest, EnterKeepsTheLastNineLinesAndIgnoresAnEmptyLine) {
    Start();
    Type("\r");
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(InputHistory[i], "") << i;
    for (int i = 1; i <= 10; ++i) Type(("linea " + std::to_string(i) + "\r").c_str());
    for (int i = 0; i < 9; ++i) EXPECT_EQ(std::string(InputHistory[i]), "linea " + std::to_string(i + 2)) << i;
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(HistoryCursor, 9);
    // Outside a chat line Enter does nothing.
    Start(500, 0);
    Type("campo\r");
    EXPECT_EQ(Text(), "campo");
}

TEST_F(InputLineTest, UpAndDownBrowseTheHistoryAndBringTheEditedLineBack) {
    Start();
    Type("primera\rsegunda\r");
    Type("a medias");
    Press(VK_UP);
    EXPECT_EQ(Text(), "segunda");
    EXPECT_STREQ(SavedEditLine, "a medias");
    Press(VK_UP);
    EXPECT_EQ(Text(), "primera");
    Press(VK_UP);  // slot 6 is empty: nothing changes
    EXPECT_EQ(Text(), "primera");
    EXPECT_EQ(HistoryCursor, 7);
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(Text(), "a medias");
    EXPECT_EQ(InputLine.caret, 8);
    Press(VK_DOWN);  // no slot 10
    EXPECT_EQ(HistoryCursor, 9);
}

TEST_F(InputLineTest, CtrlCOffersTheTellNamesAndUpAndDownCycleThem) {
    Start();
    Type("\x03");
    EXPECT_EQ(Text(), "/tell ");
    EXPECT_EQ(CyclingNames, 0);
    AddRecentName("Ana");
    AddRecentName("Bruno");
    AddRecentName("Carmen");
    Type("\x03");
    EXPECT_EQ(Text(), "/tell Carmen ");
    const char* up[] = {"/tell Bruno ", "/tell Ana ", "/tell Carmen "};
    for (const char* expected : up) {
        Press(VK_UP);
        EXPECT_EQ(Text(), expected);
    }
    const char* down[] = {"/tell Ana ", "/tell Bruno "};
    for (const char* expected : down) {
        Press(VK_DOWN);
        EXPECT_EQ(Text(), expected);
    }
    // Backspace ends the cycling: Up browses the history again.
    Type("\b");
    EXPECT_EQ(CyclingNames, 0);
    // Not while an amount window is open.
    auto* desc = new WindowDesc{};
    desc->id = 30;
    CreateWin(desc, nullptr);
    Start();
    Type("\x03");
    EXPECT_EQ(Text(), "");
}

TEST_F(InputLineTest, RecentNamesMoveToTheEndAsStoredAndNeverDangle) {
    AddRecentName("Pepe");
    AddRecentName("Luis");
    RecentName* moved = AddRecentName("PEPE");
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(moved->name, "Pepe");
    EXPECT_EQ(RecentNameCount, 2);
    EXPECT_STREQ(RecentNames->name, "Luis");
    EXPECT_EQ(RecentNames->prev, moved);
    EXPECT_EQ(CurrentRecentName, moved);
    // A name added again while it is shown by the cycling, then the whole list freed.
    Start();
    Type("\x03");
    AddRecentName("pepe");
    Press(VK_UP);
    EXPECT_EQ(Text(), "/tell Luis ");
    while (RecentNames) RemoveRecentName(RecentNames);
    EXPECT_EQ(CurrentRecentName, nullptr);
    EXPECT_EQ(CyclingName, nullptr);
    Press(VK_UP);  // the list is gone: the history is browsed, nothing freed is read
    AddRecentName(std::string(60, 'n').c_str());
    EXPECT_EQ(std::strlen(RecentNames->name), 31u);
}

TEST_F(InputLineTest, AZeroWidthFieldLeavesTheLineStopped) {
    EnableTextInput(1, 1, 0, 10, 10, 1, 500, 0, 0);
    EXPECT_EQ(IsTextInputActive(), 0);
    Start();
    EXPECT_EQ(IsTextInputActive(), 1);
    EXPECT_EQ(InputLine.fieldY, 98);   // chat style lifts the line by 2
    EXPECT_EQ(InputLine.textX, 15);
    Type("abc");
    Start();  // enabling an active line starts it afresh
    EXPECT_EQ(Text(), "");
    EXPECT_STREQ(InputHistory[9], "");
}

TEST_F(InputLineTest, TheCaretBlinksOnItsTimer) {
    plat::SetTestClock(1000);
    Start();
    const BYTE before = InputLine.caretVisible;
    plat::AdvanceTestClock(175);
    Pump();
    EXPECT_NE(InputLine.caretVisible, before);
    plat::AdvanceTestClock(175);
    Pump();
    EXPECT_EQ(InputLine.caretVisible, before);
    EnableTextInput(0, 1, 0, 0, 0, 1, 500, 0, 0);
    EXPECT_EQ(InputLine.caretTimer, 0u);
    EXPECT_EQ(InputLine.caretVisible, 0);
    plat::UseRealClock();
}

TEST_F(InputLineTest, TheLineIsDrawnWithItsCaretAndMaskedAsStars) {
    const WORD colour = Rgb16(200, 200, 200);
    Start(500, 0, 0, 1);
    Type("AB");
    InputLine.caretVisible = 1;
    FillSurface(BackBlock->surface, 0);
    DrawTextInput(0);
    const int x = 10 + 5, y = 100 + 2;
    EXPECT_EQ(PixelOf(BackBlock, x, y), colour);
    EXPECT_EQ(InputLine.caretX, x + FixtureGlyphWidth(1, 'A') + 1 + FixtureGlyphWidth(1, 'B') + 1 - 1);
    EXPECT_EQ(PixelOf(BackBlock, InputLine.caretX, y), colour);  // the caret glyph
    FillSurface(BackBlock->surface, 0);
    InputLine.caretVisible = 0;
    DrawTextInput(1);
    const int star = FixtureGlyphWidth(1, '*');
    EXPECT_EQ(CountColour(BackBlock, x, y, 2 * (star + 1), FixtureLineHeight(1), colour),
              2 * star * FixtureLineHeight(1));
}

// ---- Markup -----------------------------------------------------------------------------

TEST(Markup, MarkersAreAHashOrElevenBeforeALetterThatIsNotLast) {
    struct Case {
        const char* text;
        BYTE has, starts;
        const char* stripped;
    };
    const Case cases[] = {
        {"#aHola", 1, 1, "Hola"},
        {"Hola #b", 0, 0, "Hola #b"},
        {"#a", 0, 1, "#a"},
        {"#ab", 1, 1, "b"},
        {"x#1 #bY", 0, 0, "x#1 Y"},   // only the first '#' is looked at
        {"\x0b" "cabc", 1, 1, "abc"},
        {"a\x0b" "1#bcd", 1, 0, "a\x0b" "1cd"},
        {"", 0, 0, ""},
        {"sin marcas", 0, 0, "sin marcas"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasColourMarkup(c.text), c.has) << c.text;
        EXPECT_EQ(StartsWithColourMarkup(c.text), c.starts) << c.text;
        EXPECT_STREQ(StripColourMarkup(c.text), c.stripped) << c.text;
    }
}

class TextRoutines : public InputLineTest {};

TEST_F(TextRoutines, RightEdgesLeaveTheMarkersOut) {
    int edges[8] = {};
    const int a = FixtureGlyphWidth(1, 'A') + 1, b = FixtureGlyphWidth(1, 'B') + 1;
    EXPECT_EQ(GetCharRightEdges(1, "#aAB", edges), a + b);
    EXPECT_EQ(edges[0], 0);
    EXPECT_EQ(edges[1], 0);
    EXPECT_EQ(edges[2], a);
    EXPECT_EQ(edges[3], a + b);
    EXPECT_EQ(GetCharRightEdges(1, "A#b", edges), a + FixtureGlyphWidth(1, '#') + 1 + FixtureGlyphWidth(1, 'b') + 1);
}

struct WrapCase {
    const char* name;
    int font, width;
    const char* text;
    std::vector<std::string> lines;
};

TEST_F(TextRoutines, WrappingKeepsWordsAndCarriesColours) {
    // Font 1: 'A' is 3 pixels wide with its column, 'B' 4, the blank 6.
    ASSERT_EQ(FixtureGlyphWidth(1, 'A') + 1, 4);
    ASSERT_EQ(FixtureGlyphWidth(1, 'B') + 1, 5);
    const WrapCase cases[] = {
        {"fits", 1, 100, "AB AB", {"#aAB AB"}},
        {"fits, no markup font", 20, 100, "AB AB", {"AB AB"}},
        {"two words", 1, 30, "AAAA BBBB", {"#aAAAA ", "#aBBBB"}},
        {"one long word", 1, 14, "AAAAAA", {"#aAA", "#aAA", "#aAA"}},
        {"colour carried", 1, 30, "#dAAAA BBBB", {"#dAAAA ", "#dBBBB"}},
        {"colour changed", 1, 30, "#dAAAA #fBBBB", {"#dAAAA ", "#fBBBB"}},
        {"colour inside", 1, 30, "AAAA B#dBBB", {"#aAAAA ", "#aB#dBBB"}},
        {"null", 1, 30, nullptr, {}},
        {"empty, no markup font", 20, 30, "", {}},
    };
    for (const WrapCase& c : cases) {
        const int n = WrapTextLines(c.font, c.width, c.text);
        ASSERT_EQ(n, static_cast<int>(c.lines.size())) << c.name;
        for (int i = 0; i < n; ++i) EXPECT_EQ(std::string(WrappedLines[i]), c.lines[static_cast<std::size_t>(i)]) << c.name << " " << i;
    }
}

TEST_F(TextRoutines, WrappingBeyondThirtyLinesCountsButStoresThirty) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "AAAA ";
    const int n = WrapTextLines(1, 30, text.c_str());
    EXPECT_EQ(n, 40);
    EXPECT_EQ(std::string(WrappedLines[29]), "#aAAAA ");
    // A width narrower than one glyph still ends: one character a line.
    EXPECT_EQ(WrapTextLines(20, 1, "ABCD"), 4);
    // Markers take no width, so a line can hold more than its slot: it is cut.
    std::string markers;
    for (int i = 0; i < 400; ++i) markers += "#b";
    markers += "AB";
    EXPECT_EQ(WrapTextLines(1, 100, markers.c_str()), 1);
    EXPECT_EQ(std::strlen(WrappedLines[0]), 511u);
}

TEST_F(TextRoutines, MarkedRunsAreDrawnInTheirColoursFromTheFirstMarker) {
    FillSurface(BackBlock->surface, 0);
    const char text[] = "xx\x0b" "dAA#fBB";
    PrintFontText(1, BackBlock, 20, 30, text, 0, 0);
    EXPECT_STREQ(text, "xx\x0b" "dAA#fBB");  // the caller's text is not touched
    const WORD red = ChatColourCode['d' - 'a'], green = ChatColourCode['f' - 'a'];
    EXPECT_EQ(PixelOf(BackBlock, 20, 30), red);  // the text before the first marker is skipped
    const int bx = 20 + 2 * (FixtureGlyphWidth(1, 'A') + 1);
    EXPECT_EQ(PixelOf(BackBlock, bx, 30), green);
    // The colour walk alone draws nothing and leaves the last marker's colour.
    FillSurface(BackBlock->surface, 0);
    PrintFontTextColoured(1, nullptr, 0, 0, "#dA#gB", 0);
    EXPECT_EQ(CurrentTextColour, ChatColourCode['g' - 'a']);
    EXPECT_EQ(CountColour(BackBlock, 0, 0, 640, 480, 0), 640 * 480);
    // Plain text with '#' not before a letter is drawn literally.
    PrintFontText(1, BackBlock, 0, 0, "#1", 0, 0);
    EXPECT_NE(CountColour(BackBlock, 0, 0, 640, 480, 0), 640 * 480);
}

TEST_F(TextRoutines, ShadowsAreDarkCopiesAroundTheText) {
    const WORD dark = Rgb16(8, 8, 8), white = Rgb16(248, 248, 248);
    struct Case {
        WORD mode;
        BYTE sombra;
        bool left, right;
    };
    const Case cases[] = {{1, 1, true, true}, {3, 1, false, true}, {0, 1, false, false}, {1, 0, false, false}};
    for (const Case& c : cases) {
        SombraTextos = c.sombra;
        FillSurface(BackBlock->surface, 0);
        SetFontColour(1, "A", white);
        PrintFontTextShadow(1, BackBlock, 50, 50, "A", c.mode, 0);
        const int w = FixtureGlyphWidth(1, 'A');
        EXPECT_EQ(PixelOf(BackBlock, 50, 50), white) << c.mode;
        EXPECT_EQ(PixelOf(BackBlock, 49, 50) == dark, c.left) << c.mode;
        EXPECT_EQ(PixelOf(BackBlock, 50 + w, 50) == dark, c.right) << c.mode;
        EXPECT_EQ(CurrentTextColour, white) << c.mode;
    }
    SombraTextos = 1;
}

// A shadowed text leaves every glyph of its font as it was: a font with its
// own colours keeps them, a recoloured one its colour, so a label drawn later
// in the font has all its letters in one colour and none in the shadow's
// black. Before, the shadow's letters were left in whatever colour was set last.
TEST_F(TextRoutines, AShadowLeavesTheGlyphsInTheirOwnColours) {
    const WORD dark = Rgb16(8, 8, 8), red = Rgb16(252, 0, 0);
    struct Case {
        int font;
        const char* shadowed;
        const char* later;
    };
    // Font 6 keeps its own colours; font 1 takes colours.
    const Case cases[] = {{6, "AB", "ABC"}, {1, "AB", "ABC"}};
    for (const Case& c : cases) {
        const BitmapFont& f = Fonts[c.font];
        SetFontColour(1, "Q", 0);  // the last colour set: black
        if (f.markup) SetFontColour(c.font, c.later, red);
        const WORD before = PixelOf(f.image, f.glyphX[static_cast<BYTE>('C')] + 1, f.glyphY[static_cast<BYTE>('C')] + 1);
        if (f.markup) SetFontColour(c.font, c.shadowed, red);
        FillSurface(BackBlock->surface, 0);
        PrintFontTextShadow(c.font, BackBlock, 50, 50, c.shadowed, 1, 0);
        for (char ch : std::string(c.later)) {
            const auto u = static_cast<unsigned char>(ch);
            EXPECT_EQ(PixelOf(f.image, f.glyphX[u] + 1, f.glyphY[u] + 1), before) << c.font << " " << ch;
        }
        EXPECT_NE(before, dark) << c.font;
        // The shadow is still drawn around the text.
        EXPECT_EQ(PixelOf(BackBlock, 49, 50), dark) << c.font;
        EXPECT_EQ(PixelOf(BackBlock, 50, 50), before) << c.font;
    }
}

}  // namespace
