// Buttons, labels and text fields: the state images of CheckButton, scrolling
// labels, text cut with dots, and InputManage's focus, texts and drawing.
#include <cstdlib>
#include <string>

#include "Orvane/Video.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/Tolvark2D.h"
#include "toolkit_fixture.h"
#include "tools/uiart/UiArt.h"

namespace {

// Adds the fixture fonts to the toolkit set-up. Their glyph sizes can be computed, so the tests
// below derive expected widths and pixel counts instead of storing them.
class WidgetTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        LoadFixtureFonts();
    }
};

TEST_F(WidgetTest, TextButtonsHaveAnImageForEachStateInItsFont) {
    CheckButton button;
    // After the text come one font for each of the three states and, at the end, one colour for
    // each in the same order.
    button.CreateText(320, 200, "Entrar", 20, 21, 22, 1, -2, -1, -3);
    EXPECT_EQ(button.kind, 1);
    EXPECT_STREQ(button.text.Text(), "Entrar");
    // The button takes its size from the image of its first state; the images of the other states
    // keep the size of their own font.
    EXPECT_EQ(button.width, GetTextWidth(20, "Entrar"));
    EXPECT_EQ(button.height, Fonts[20].lineHeight + 2);
    ASSERT_NE(button.images[0], nullptr);
    ASSERT_NE(button.images[2], nullptr);
    // A text button fills three of its image slots and the fourth stays empty.
    EXPECT_EQ(button.images[3], nullptr);
    EXPECT_EQ(button.images[1]->width, GetTextWidth(21, "Entrar"));
    EXPECT_EQ(button.images[2]->height, Fonts[22].lineHeight + 2);
    // A font that takes colours is drawn in the state's colour: the presets and a pixel value.
    CheckButton coloured;
    coloured.CreateText(0, 0, "A", 1, 1, 1, 0, -1, -2, Rgb16(0, 0, 252));
    // Negative colours are presets: -1 is 200, 150, 0, -2 is 225, 225, 225 and -3 is 75, 75, 75.
    // Other values are used as the pixel itself.
    EXPECT_EQ(PixelOf(coloured.images[0], 0, 0), Rgb16(200, 150, 0));
    EXPECT_EQ(PixelOf(coloured.images[1], 0, 0), Rgb16(225, 225, 225));
    EXPECT_EQ(PixelOf(coloured.images[2], 0, 0), Rgb16(0, 0, 252));
    EXPECT_EQ(ButtonColour(-3), Rgb16(75, 75, 75));
}

TEST_F(WidgetTest, ALabelFromAnEmptyOrNullTextHasNoImage) {
    CheckButton label;
    label.CreateLabel(0, 0, "", 6, 0, -2);
    EXPECT_EQ(label.kind, 3);
    EXPECT_EQ(label.images[0], nullptr);
    // An empty text and a null one both leave the label without an image, but after null the text
    // is null too.
    label.CreateLabel(0, 0, nullptr, 6, 0, -2);
    EXPECT_EQ(label.images[0], nullptr);
    EXPECT_EQ(label.text.Text(), nullptr);
    // The same label is used again without a Reset, so having had no image must not stop it from
    // getting one.
    label.CreateLabel(5, 6, "Hola", 6, 2, -2);
    EXPECT_NE(label.images[0], nullptr);
    label.Reset();
    EXPECT_EQ(label.kind, 0);
    EXPECT_EQ(label.images[0], nullptr);
}

TEST_F(WidgetTest, OnlyALabelWiderThanItsWidthScrolls) {
    CheckButton label;
    label.CreateLabel(0, 0, "Una etiqueta bastante larga", 6, 0, -2);
    // The limits in the cases are taken from the image as drawn, so they hold whatever the font's
    // widths are.
    const int w = label.images[0]->width;
    struct Case {
        int width, mode;
        int scrollWidth;
        BYTE direction;
    };
    // One pixel of spare room turns scrolling off, with width and direction at 0. Ten pixels too
    // few turn it on: mode 1 gives direction 0, while modes 0 and 5 both give 1. The cases share
    // one label, so each call has to replace what the one before it set.
    const Case cases[] = {{w + 1, 0, 0, 0}, {w - 10, 0, w - 10, 1}, {w - 10, 1, w - 10, 0}, {w - 10, 5, w - 10, 1}};
    for (const Case& c : cases) {
        label.SetScroll(c.width, c.mode);
        EXPECT_EQ(label.scrollWidth, c.scrollWidth) << c.width << " mode " << c.mode;
        EXPECT_EQ(label.scrollDirection, c.direction) << c.width << " mode " << c.mode;
    }
    // A new text keeps the scroll and its offset.
    label.SetScroll(w - 10, 0);
    label.scrollOffset = 7.5f;
    label.SetText("Otra etiqueta aún más larga que la primera", 6, -2);
    EXPECT_EQ(label.scrollWidth, w - 10);
    EXPECT_EQ(label.scrollOffset, 7.5f);
    // A label whose size was enlarged keeps the larger size for a shorter text.
    label.width = 500;
    label.SetNumber(42, 6, -2);
    EXPECT_STREQ(label.text.Text(), "42");
    EXPECT_EQ(label.width, 500);
    CheckButton button;
    button.CreateText(0, 0, "OK", 6, 7, 8, 0, -2, -2, -2);
    button.SetText("no es una etiqueta", 6, -2);  // only labels take SetText
    EXPECT_STREQ(button.text.Text(), "OK");
    // SetButtonText is the way to change a button: it takes a font and a colour for each of the
    // three states, where SetText takes one of each.
    button.SetButtonText("Aceptar", 6, 7, 8, -2, -2, -2);
    EXPECT_STREQ(button.text.Text(), "Aceptar");
}

TEST_F(WidgetTest, ImageButtonsLoadTheirFilesOrEndTheGame) {
    // The two files differ in size, so the button's width and height show which of them it was
    // measured from.
    Write("DATA/MENU/boton.pcx", uiart::EncodePcx(uiart::Image(40, 20, 0xFF00FF)));
    Write("DATA/MENU/boton_ilu.pcx", uiart::EncodePcx(uiart::Image(44, 22, 0x00FF00)));
    CheckButton button;
    button.CreateImage(10, 10, nullptr, "DATA\\MENU\\boton_ilu.pcx", "DATA\\MENU\\boton.pcx", nullptr);
    EXPECT_EQ(button.kind, 2);
    EXPECT_EQ(button.width, 44);  // from the first image given
    EXPECT_EQ(button.height, 22);
    EXPECT_EQ(button.images[0], nullptr);
    // Existing images are shown, not owned.
    BLOCK* image = NewFilledBlock(8, 8, 0, false);
    {
        CheckButton borrowed;
        borrowed.CreateFromSurfaces(0, 0, image, nullptr, nullptr, nullptr);
        EXPECT_EQ(borrowed.width, 8);
    }
    EXPECT_EQ(image->width, 8);  // still alive
    FreeBlock(image);
    // In this style the child process starts the test program anew instead of only forking, which
    // is the dependable choice when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message is a regular expression; its dots match either path separator as well as a real
    // dot.
    EXPECT_EXIT(button.CreateImage(0, 0, "DATA\\MENU\\no_existe.pcx", nullptr, nullptr, nullptr),
                ::testing::ExitedWithCode(1), "DATA.MENU.no_existe.pcx");
}

TEST_F(WidgetTest, TruncateWithDotsKeepsTextsThatFitAndCutsTheOthers) {
    // Each glyph takes its own width and one pixel of gap, so three dots take three times that
    // sum.
    const int dots = 3 * (FixtureGlyphWidth(6, '.') + 1);
    struct Case {
        const char* text;
        int width;
        const char* expected;
    };
    const int a = FixtureGlyphWidth(6, 'A') + 1;
    const std::string fourA = "AAAA";
    // Room for the dots is counted even when they are not needed: four letters stay whole only
    // from dots + 4 * a, and one pixel less cuts one letter. At width 0 the dots are still
    // returned, though they do not fit.
    const Case cases[] = {
        {"AAAA", dots + 4 * a, "AAAA"},
        {"AAAA", dots + 4 * a - 1, "AAA..."},
        {"AAAA", dots + a, "A..."},
        {"AAAA", 0, "..."},
        {"#dAAAA", dots + 5 * a, "#dAAAA"},  // the markers are not measured, their letter is
        {"", 10, ""},
    };
    for (const Case& c : cases) {
        char* cut = TruncateWithDots(6, c.text, c.width);
        ASSERT_NE(cut, nullptr);
        EXPECT_STREQ(cut, c.expected) << c.text << " in " << c.width;
        // The width is checked only for texts that were really cut, and only where the dots alone
        // have room.
        if (std::string(cut) != c.text && c.width >= dots) {
            EXPECT_LE(GetTextWidth(6, cut), c.width + 1) << c.text;
        }
        // The result is a block of its own for the caller to free, also when nothing was cut;
        // c.text is a literal and could not be freed.
        std::free(cut);
    }
    EXPECT_EQ(TruncateWithDots(6, nullptr, 10), nullptr);
}

// Three fields at x 100: field 0 takes 10 characters, field 1 is a password (filter 3), and field
// 2 takes 40 characters but is only 30 pixels wide, so its text can outgrow it. Nothing has the
// focus at the start.
class FieldTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        fields_.Create(3);
        fields_.SetField(0, 100, 100, 200, 10, 0, 1, 3, 0);
        fields_.SetField(1, 100, 140, 200, 10, 3, 1, 3, 0);
        fields_.SetField(2, 100, 180, 30, 40, 0, 1, 3, 0);
    }
    void TearDown() override {
        // The fields are cleared while the toolkit they were made with is still up.
        fields_.Clear();
        WidgetTest::TearDown();
    }
    InputManage fields_;
};

TEST_F(FieldTest, TabAndShiftTabWrapAround) {
    struct Case {
        bool next;
        int expected;
    };
    // Each step starts where the last one ended, so the order matters: from no focus to 0, on to
    // 2, round to 0, then back past 0 to 2 and 1.
    const Case cases[] = {{true, 0}, {true, 1}, {true, 2}, {true, 0}, {false, 2}, {false, 1}};
    for (const Case& c : cases) {
        if (c.next)
            fields_.FocusNext();
        else
            fields_.FocusPrev();
        EXPECT_EQ(fields_.GetFocus(), c.expected);
    }
    fields_.KillFocus();
    fields_.FocusPrev();  // from no focus: field 0
    EXPECT_EQ(fields_.GetFocus(), 0);
}

TEST_F(FieldTest, TextsLiveInTheInputLineWhileFocusedAndAreCutToTheirField) {
    // Ten characters are kept, nine letters and the space after them; the cut counts characters
    // and does not look for a word's end.
    fields_.SetText(0, "demasiado largo para el campo");
    EXPECT_STREQ(fields_.GetText(0), "demasiado ");
    fields_.SetFocus(0, 1);
    EXPECT_STREQ(InputLine.text, "demasiado ");
    // Changes the input line alone, as typing would, without telling the field.
    SetInputText("tecleado");
    EXPECT_STREQ(fields_.GetText(0), "tecleado");  // the live text
    // Moving the focus away stores the input line's text in field 0, whose length is then the 8 of
    // the typed word.
    fields_.SetFocus(1, 1);
    EXPECT_EQ(fields_.GetLength(0), 8);
    EXPECT_TRUE(fields_.IsEmpty(1));
    // An index outside the three fields is accepted and answers as an empty field would: empty, a
    // null text and length 0.
    EXPECT_TRUE(fields_.IsEmpty(7));
    EXPECT_EQ(fields_.GetText(7), nullptr);
    EXPECT_EQ(fields_.GetLength(-1), 0);
    fields_.SetNumber(2, 1234);
    EXPECT_EQ(fields_.GetNumber(2), 1234);
    fields_.SetField(0, 0, 0, 10, 99, 0, 1, 0, 0);  // a field is set up once
    EXPECT_EQ(fields_.Field(0)->maxLength, 10);
    // Null counts as an empty text: reading it back gives an empty string and not null.
    fields_.SetText(1, nullptr);
    EXPECT_STREQ(fields_.GetText(1), "");
}

TEST_F(FieldTest, PasswordsAreDrawnAsStarsAndLongTextsAreCutBeforeTheEdge) {
    fields_.SetText(1, "abc");
    fields_.SetText(2, "AAAAAAAAAAAAAAAAAAAA");
    // All pixels start at 0, so counting zeros afterwards counts what the drawing left untouched.
    FillSurface(BackBlock->surface, 0);
    fields_.Draw();
    // Three stars in font 5 at 105, 142.
    const int star = FixtureGlyphWidth(5, '*');
    const int area = 3 * (star + 1);
    EXPECT_EQ(CountColour(BackBlock, 0, 0, 640, 130, 0), 640 * 130);  // the empty field draws nothing
    // The left side is the number of painted pixels. A star fills its whole width and the line's
    // height, and the one pixel gap after each stays 0.
    EXPECT_EQ(area * FixtureLineHeight(5) - CountColour(BackBlock, 105, 142, area, FixtureLineHeight(5), 0),
              3 * star * FixtureLineHeight(5));
    // The long field is clipped 5 pixels before its right edge (100 + 30 - 5).
    EXPECT_EQ(CountColour(BackBlock, 125, 170, 100, 30, 0), 100 * 30);
    // The visible part must have painted something, or the check of the clipped area would also
    // pass for a field that draws nothing.
    EXPECT_LT(CountColour(BackBlock, 105, 182, 20, 5, 0), 20 * 5);
    // A focused field is drawn by the input line, masked for a password.
    fields_.SetFocus(1, 1);
    EXPECT_STREQ(InputLine.text, "abc");
    // The field hands its filter to the input line along with its text.
    EXPECT_EQ(InputLine.filter, 3);
}

TEST_F(FieldTest, AClickGivesTheFocusToTheFieldUnderThePointerOnly) {
    struct Case {
        int x, y;
        int focus;
    };
    // The focus carries over from case to case. 165 lies between the tops of fields 1 and 2 and
    // expects field 1, which has the focus already; x 299 is the last column of a field that
    // starts at 100 and is 200 wide.
    const Case cases[] = {{150, 110, 0}, {101, 141, 1}, {100, 150, 1}, {150, 165, 1}, {299, 124, 0}, {110, 200, 2}};
    for (const Case& c : cases) {
        MouseState.X = c.x;
        MouseState.Y = c.y;
        fields_.FocusAtMouse();
        EXPECT_EQ(fields_.GetFocus(), c.focus) << c.x << "," << c.y;
    }
}

}  // namespace
