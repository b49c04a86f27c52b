// The bitmap fonts: the cell scan, glyph widths, recolouring, the markup
// colours, and the start-up's fatal errors on malformed font pictures.
#include <set>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "toolkit_fixture.h"
#include "tools/uiart/UiArt.h"

namespace {

using Fonts_ = ToolkitTest;

int W(int font, char c) { return FixtureGlyphWidth(font, static_cast<unsigned char>(c)) + 1; }

TEST_F(Fonts_, TheScanFindsEveryCellWithItsSizeAndTop) {
    LoadFixtureFonts();
    for (int f = 0; f < kFontCount; ++f) {
        const BitmapFont& font = Fonts[f];
        const int fixture = f == 28 ? 25 : f;
        EXPECT_EQ(font.lineHeight, FixtureLineHeight(fixture)) << f;
        EXPECT_EQ(font.markup, f <= 3 ? 1 : 0) << f;
        for (int c : {0, int('A'), int('a'), 0xF1, 221, 255}) {
            EXPECT_EQ(font.glyphWidth[c], FixtureGlyphWidth(fixture, c)) << f << " char " << c;
            EXPECT_EQ(font.glyphTop[c], c >= 'a' && c <= 'z' ? 2 : 0) << f << " char " << c;
        }
        // The blank is three pixels wider than its cell.
        EXPECT_EQ(font.glyphWidth[static_cast<BYTE>(' ')], FixtureGlyphWidth(fixture, ' ') + 3) << f;
        EXPECT_EQ(font.glyphColour[static_cast<BYTE>('A')], Rgb16(255, 0, 255)) << f;
    }
    EXPECT_EQ(std::string(Fonts[12].name), "fnt_big.pcx");
    EXPECT_EQ(std::string(Fonts[28].name), "numerosc.pcx");
}

TEST_F(Fonts_, TheMarkupColoursAreTheTwentySixOfTheTable) {
    LoadFixtureFonts();
    struct Case {
        char letter;
        int r, g, b;
    };
    const Case cases[] = {{'a', 255, 192, 0}, {'d', 252, 0, 0}, {'f', 0, 252, 0}, {'j', 0, 148, 252},
                          {'r', 252, 252, 252}, {'z', 220, 192, 136}};
    for (const Case& c : cases) {
        EXPECT_EQ(ChatColourCode[c.letter - 'a'], Rgb16(c.r, c.g, c.b)) << c.letter;
        EXPECT_EQ(GetChatColour(static_cast<char>(c.letter - 32)), Rgb16(c.r, c.g, c.b)) << c.letter;
        EXPECT_EQ(ColourToLetter(Rgb16(c.r, c.g, c.b)), c.letter);
    }
    EXPECT_EQ(ColourToLetter(Rgb16(1, 2, 3)), 'a');
}

TEST_F(Fonts_, TheDisplayPackingIsReadFromThePrimarySurface) {
    Use555();
    LoadFixtureFonts();
    EXPECT_EQ(PixelFormat16, 555);
    EXPECT_EQ(ChatColourCode[0], Rgb16(255, 192, 0));
    EXPECT_EQ(Rgb16(255, 255, 255), 0x7FFF);
}

struct WidthCase {
    const char* text;
    int expected;
};

TEST_F(Fonts_, TextWidthsSkipMarkupAndATrailingBlank) {
    LoadFixtureFonts();
    const int blank = FixtureGlyphWidth(1, ' ') + 3 + 1;
    const WidthCase cases[] = {
        {"", 0},
        {"A", W(1, 'A')},
        {"A ", W(1, 'A')},
        {"A  ", W(1, 'A') + blank},
        {"A B", W(1, 'A') + blank + W(1, 'B')},
        {"#aA", W(1, 'A')},
        {"\x0b" "bA", W(1, 'A')},
        {"A#dB", W(1, 'A') + W(1, 'B')},
        {"A#", W(1, 'A') + W(1, '#')},
        {"A#1", W(1, 'A') + W(1, '#') + W(1, '1')},
        {"#", W(1, '#')},
        {"ñá¿", W(1, '\xF1') + W(1, '\xE1') + W(1, '\xBF')},
    };
    for (const WidthCase& c : cases) EXPECT_EQ(GetTextWidth(1, c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(GetTextWidth(1, nullptr), 0);
    EXPECT_EQ(GetTextWidth(99, "A"), 0);
}

class Recolour : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        LoadFixtureFonts();
    }
    // A pixel of a glyph of a font.
    WORD GlyphPixel(int font, unsigned char c, int x = 1, int y = 1) {
        const BitmapFont& f = Fonts[font];
        return PixelOf(f.image, f.glyphX[c] + x, f.glyphY[c] + y);
    }
    void PutGlyphPixel(int font, unsigned char c, WORD v) {
        const BitmapFont& f = Fonts[font];
        DDSURFACEDESC2 d{};
        auto* base = static_cast<BYTE*>(SFCLock(f.image->surface, &d));
        reinterpret_cast<WORD*>(base + (f.glyphY[c] + 1) * d.lPitch)[f.glyphX[c] + 1] = v;
        SFCUnlock(f.image->surface);
    }
};

TEST_F(Recolour, ATextInTheSameColourCostsNothingAndANewColourRecoloursAgain) {
    const WORD red = Rgb16(252, 0, 0), green = Rgb16(0, 252, 0);
    SetFontColour(1, "AB", red);
    EXPECT_EQ(GlyphPixel(1, 'A'), red);
    EXPECT_EQ(Fonts[1].glyphColour[static_cast<BYTE>('B')], red);
    EXPECT_EQ(CurrentTextColour, red);
    // A glyph already in the colour is left alone: a marked pixel survives.
    PutGlyphPixel(1, 'A', 0x1234);
    SetFontColour(1, "A", red);
    EXPECT_EQ(GlyphPixel(1, 'A'), 0x1234);
    SetFontColour(1, "A", green);
    EXPECT_EQ(GlyphPixel(1, 'A'), green);
    EXPECT_EQ(Fonts[1].glyphColour[static_cast<BYTE>('B')], red);
}

TEST_F(Recolour, FontsFourAndFiveKeepTheirOwnColours) {
    for (int font : {4, 5}) {
        const WORD before = GlyphPixel(font, 'A', 0, 0), second = GlyphPixel(font, 'A', 0, 1);
        SetFontColour(font, "A", Rgb16(252, 0, 0));
        EXPECT_EQ(GlyphPixel(font, 'A', 0, 0), before) << font;
        EXPECT_EQ(GlyphPixel(font, 'A', 0, 1), second) << font;
        EXPECT_NE(before, second) << font;
    }
}

TEST_F(Recolour, BlackTextDoesNotEraseTheGlyphs) {
    SetFontColour(1, "A", 0);
    EXPECT_NE(GlyphPixel(1, 'A'), 0);  // drawn one step off the colour key
    SetFontColour(1, "A", Rgb16(0, 252, 0));
    EXPECT_EQ(GlyphPixel(1, 'A'), Rgb16(0, 252, 0));
}

TEST_F(Recolour, TextIsDrawnGlyphByGlyphAtItsTopOffset) {
    const WORD white = Rgb16(248, 248, 248);
    FillSurface(BackBlock->surface, 0);
    SetFontColour(1, "Aa", white);
    PrintFontText(1, BackBlock, 10, 20, "Aa", 0, 0);
    EXPECT_EQ(PixelOf(BackBlock, 10, 20), white);                 // 'A' from its top
    const int ax = 10 + W(1, 'A');
    EXPECT_EQ(PixelOf(BackBlock, ax, 21), 0);                     // 'a' starts two rows lower
    EXPECT_EQ(PixelOf(BackBlock, ax, 22), white);
    EXPECT_EQ(PixelOf(BackBlock, ax - 1, 20), 0);                 // one column between glyphs
    EXPECT_EQ(CountColour(BackBlock, 0, 0, 640, 480, white),
              FixtureGlyphWidth(1, 'A') * FixtureLineHeight(1) + FixtureGlyphWidth(1, 'a') * (FixtureLineHeight(1) - 2));
}

// ---- One colour a label, whatever other texts did to the glyphs ----------------------------

// The sample folder's fonts, loaded: the ones a player sees.
class SampleFonts : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        WriteSampleArt();
        InitializeFonts();
        ASSERT_EQ(FontCount, kFontCount);
    }
    // The ink colours of a text drawn plain at (10, 10) of a black back buffer.
    std::set<WORD> InkOf(int font, const char* text) {
        FillSurface(BackBlock->surface, 0);
        PrintFontText(font, BackBlock, 10, 10, text, 1, 1);
        std::set<WORD> ink;
        const int width = GetTextWidth(font, text), height = Fonts[font].lineHeight + 4;
        for (int y = 10; y < 10 + height; ++y)
            for (int x = 10; x < 10 + width; ++x)
                if (const WORD p = PixelOf(BackBlock, x, y)) ink.insert(p);
        return ink;
    }
    // The colour the sample folder draws a font's glyphs in.
    static WORD OwnInk(int font) {
        const std::uint32_t rgb = uiart::SampleFonts()[static_cast<std::size_t>(font)].top;
        return Rgb16(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF));
    }
};

// The faults seen: a label of the level-up window, a hover text, the
// connecting box's title, each drawn after another text had brought some
// of its letters to a colour of its own.
struct LabelCase {
    const char* label;
    const char* before;  // the other text, drawn earlier in another colour
};
constexpr LabelCase kLabels[] = {
    {"PUNTOS DE VIDA", "V"}, {"AGILIDAD", "GIL"}, {"Vida", "a"}, {"Vornhal", "rhal"}, {"Comprar 120", "o1"},
};

TEST_F(SampleFonts, ALabelIsDrawnInOneColourWhateverColouredItsLettersBefore) {
    const WORD red = Rgb16(252, 0, 0), dark = Rgb16(8, 8, 8), white = Rgb16(252, 252, 252);
    const WORD colours[] = {red, dark, white, 0};
    for (int font = 0; font < kFontCount; ++font) {
        if (font == 4 || font == 5) continue;
        for (const LabelCase& c : kLabels)
            for (const WORD asked : colours) {
                const WORD other = asked == red ? white : red;
                // The label in a colour asked for it.
                SetFontColour(font, c.before, other);
                SetFontColour(font, c.label, asked);
                const std::set<WORD> coloured = InkOf(font, c.label);
                EXPECT_EQ(coloured.size(), 1u) << "font " << font << " \"" << c.label << "\" in " << asked;
                EXPECT_EQ(*coloured.begin(), asked == 0 ? 1 : asked) << "font " << font << " \"" << c.label << '"';
                // The label with no colour asked: the font's, not one colour for some letters and another for the rest.
                SetFontColour(font, c.before, other);
                EXPECT_EQ(InkOf(font, c.label), std::set<WORD>{other}) << "font " << font << " \"" << c.label << '"';
                // Its own colours, asked for after other texts coloured it.
                UseFontOwnColours(font, c.label);
                EXPECT_EQ(InkOf(font, c.label), std::set<WORD>{OwnInk(font)}) << "font " << font << " \"" << c.label << '"';
            }
    }
}

TEST_F(SampleFonts, TheGlyphColoursSayWhatTheGlyphsPixelsAre) {
    // Texts of many colours, own colours among them, in turn on a few fonts.
    const WORD colours[] = {Rgb16(252, 0, 0), FontOwnColour(), Rgb16(0, 252, 0), 0, FontOwnColour()};
    const char* texts[] = {"Vida", "PUNTOS DE VIDA", "ida", "Vornhal", "0123456789"};
    for (int font : {1, 6, 15, 22, 25, 28}) {
        for (int i = 0; i < 12; ++i) SetFontColour(font, texts[i % 5], colours[(i * 3) % 5]);
        const BitmapFont& f = Fonts[font];
        for (const char* text : texts)
            for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
                const int c = *p;
                std::set<WORD> ink;
                for (int y = 0; y < f.glyphHeight[c]; ++y)
                    for (int x = 0; x < f.glyphWidth[c]; ++x)
                        if (const WORD v = PixelOf(f.image, f.glyphX[c] + x, f.glyphY[c] + y)) ink.insert(v);
                if (c == ' ') continue;
                const WORD expected = f.glyphColour[c] == FontOwnColour() ? OwnInk(font)
                                      : f.glyphColour[c] == 0            ? 1
                                                                         : f.glyphColour[c];
                EXPECT_EQ(ink, std::set<WORD>{expected}) << "font " << font << " char " << char(c);
            }
    }
}

TEST_F(SampleFonts, LabelsAndButtonsInFontsWithoutTintShowTheirFontsOwnColours) {
    // The sheet and the room labels brought some letters of these fonts to
    // white and green; a label, a text button's states and a window button
    // made afterwards still show each font as its picture draws it.
    for (int font = 4; font < kFontCount; ++font) {
        SetFontColour(font, "VIDAa", Rgb16(252, 252, 252));
        SetFontColour(font, "Ua", Rgb16(0, 252, 0));
        CheckButton label;
        label.CreateLabel(0, 0, "PUNTOS DE VIDA", font, 0, -1);
        ASSERT_NE(label.images[0], nullptr) << font;
        std::set<WORD> ink;
        for (int y = 0; y < label.images[0]->height; ++y)
            for (int x = 0; x < label.images[0]->width; ++x)
                if (const WORD v = PixelOf(label.images[0], x, y); v != Rgb16(255, 0, 255)) ink.insert(v);
        if (font == 4 || font == 5)
            EXPECT_GT(ink.size(), 1u) << "font " << font << " keeps its shades";
        else
            EXPECT_EQ(ink, std::set<WORD>{OwnInk(font)}) << "font " << font;
    }
}

// The game draws some texts a few rows above the image they go into: a
// window button's text at y -4 in an image two rows lower than the font, the
// generator's skill names at -3 and their values at -2 in lines 11 high. The
// sample's fonts leave those rows empty, so no letter loses its top.
TEST_F(SampleFonts, TextsDrawnAboveTheirImagesKeepTheirLettersWhole) {
    struct Case {
        int font, y;
        int height;  // of the image; 0 or less: the font's line height plus it
        const char* text;
    };
    const Case cases[] = {
        {15, -4, -2, "Aceptar Cancelar"}, {16, -4, -2, "Aceptar Cancelar"}, {13, -4, -2, "Aceptar Cancelar"},
        {18, -3, 11, "Pelea Sigilo"},     {25, -2, 11, "20 / 40 Nivel 3"},
    };
    const WORD magenta = Rgb16(255, 0, 255);
    auto ink = [&](int font, int y, int height, const char* text) {
        BLOCK* image = NewFilledBlock(GetTextWidth(font, text) + 2, height, magenta, true);
        UseFontOwnColours(font, text);
        PrintFontText(font, image, 0, y, text, 1, 1);
        const int n = image->width * image->height - CountColour(image, 0, 0, image->width, image->height, magenta);
        FreeBlock(image);
        return n;
    };
    for (const Case& c : cases) {
        const int height = c.height > 0 ? c.height : Fonts[c.font].lineHeight + c.height;
        EXPECT_EQ(ink(c.font, c.y, height, c.text), ink(c.font, 10, 60, c.text))
            << "font " << c.font << " at y " << c.y << " in " << height << " rows: \"" << c.text << '"';
    }
}

// ---- Malformed pictures end the start-up ----------------------------------------------------

struct BadFont {
    const char* name;
    std::string bytes;
    const char* message;  // what the abort shows
};

std::string SheetWithCells(int cells) {
    std::vector<uiart::Glyph> glyphs(static_cast<std::size_t>(cells));
    for (uiart::Glyph& g : glyphs) g = {3, 5, 0, std::vector<std::uint32_t>(15, 0xF0F0F0)};
    if (!glyphs.empty()) glyphs[0].ink.assign(15, 0);
    return uiart::EncodePcx(uiart::BuildFontSheet(glyphs, 0x203040, 0xFF00FF));
}

// A full sheet cut short on the right: the cells past the cut are not there.
std::string SheetCutAfter(int cells) {
    std::vector<uiart::Glyph> glyphs(256);
    for (uiart::Glyph& g : glyphs) g = {3, 5, 0, std::vector<std::uint32_t>(15, 0xF0F0F0)};
    glyphs[0].ink.assign(15, 0);
    uiart::Image sheet = uiart::BuildFontSheet(glyphs, 0x203040, 0xFF00FF);
    uiart::Image cut(1 + cells * 4, sheet.height);
    for (int y = 0; y < cut.height; ++y)
        for (int x = 0; x < cut.width; ++x) cut.Set(x, y, sheet.At(x, y));
    return uiart::EncodePcx(cut);
}

TEST_F(Fonts_, MalformedFontPicturesEndTheGameAsTheStartUpSays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const BadFont cases[] = {
        {"255 cells", SheetWithCells(255), "font_b8.pcx overflowed 256 chars!\\(stopped at 255\\)"},
        {"cut after 100 cells", SheetCutAfter(100), "font_b8.pcx overflowed 256 chars!\\(stopped at 100\\)"},
        {"one pixel", uiart::EncodePcx(uiart::Image(1, 1, 0x203040)), "stopped at 0"},
        {"two rows of background", uiart::EncodePcx(uiart::Image(600, 2, 0x203040)), "stopped at 0"},
        {"not a picture", "just some text that is no PCX file", "No se encuentra el archivo font_b8.pcx"},
        {"missing", "", "No se encuentra el archivo font_b8.pcx"},
    };
    for (const BadFont& c : cases) {
        EXPECT_EXIT(
            {
                for (int i = 0; i < kFontCount; ++i) {
                    const uiart::FontSpec& spec = uiart::SampleFonts()[static_cast<std::size_t>(i)];
                    std::string path = std::string(spec.folder) + spec.file;
                    for (char& ch : path)
                        if (ch == '\\') ch = '/';
                    if (i != 0) Write(path, FixtureFontPcx(i));
                }
                if (!c.bytes.empty()) Write("DATA/FONTS/font_b8.pcx", c.bytes);
                InitializeFonts();
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.name;
    }
}

TEST_F(Fonts_, TheSampleFoldersFontsHold256CellsWithACaret) {
    WriteSampleArt();
    InitializeFonts();
    ASSERT_EQ(FontCount, kFontCount);
    for (int f = 0; f < kFontCount; ++f) {
        const BitmapFont& font = Fonts[f];
        EXPECT_GT(font.lineHeight, 5) << f;
        EXPECT_EQ(font.glyphWidth[221], 2) << f;               // the caret bar
        EXPECT_EQ(font.glyphHeight[221], font.lineHeight) << f;
        for (int c : {int('A'), int('g'), 0xF1, 0xE1, 0xBF, 0x80})
            EXPECT_GT(font.glyphWidth[c], 1) << f << " char " << c;
    }
    // The Impact1 colours share their glyph shapes, so a control's state text covers the last one.
    for (int c = 32; c < 256; ++c) {
        EXPECT_EQ(Fonts[13].glyphWidth[c], Fonts[15].glyphWidth[c]) << c;
        EXPECT_EQ(Fonts[16].glyphWidth[c], Fonts[15].glyphWidth[c]) << c;
    }
}

TEST_F(Fonts_, WrappedTextIsDrawnLineByLine) {
    LoadFixtureFonts();
    FillSurface(BackBlock->surface, 0);
    const WORD colour = Rgb16(0, 252, 0);
    // Two words that do not fit one line of 30 pixels.
    PrintWrappedText(20, BackBlock, 5, 5, "AAAA BBBB", 30, 0, colour);
    const int lineStep = Fonts[20].lineHeight - 2;
    EXPECT_EQ(PixelOf(BackBlock, 5, 5), colour);
    EXPECT_EQ(PixelOf(BackBlock, 5, 5 + lineStep), colour);
    EXPECT_GT(CountColour(BackBlock, 5, 5 + lineStep, 30, 1, colour), 0);
}

}  // namespace
