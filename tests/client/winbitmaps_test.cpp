// The window set: loading it (missing images fatal or optional as they are),
// framed backgrounds of any size, the caption layout and window text.
#include <filesystem>
#include <string>

#include "Orvane/Ident.h"
#include "Orvane/Video.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "toolkit_fixture.h"

namespace {

// Writes the sample art anew for each test but leaves LoadWinBitmaps to the test, so that a test
// can take files away first.
class WinBitmapsTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        WriteSampleArt();
        InitializeFonts();
    }
    // Removing a name that does not exist is no error here, so a misspelt one would go unnoticed
    // until the checks that follow.
    void Remove(const std::string& name) { std::filesystem::remove(video_->folder().game() / name); }
};

TEST_F(WinBitmapsTest, TheWholeSetLoadsAndItsFoldersLeaveTheSearchPath) {
    LoadWinBitmaps();
    EXPECT_EQ(DefaultWinCallback, WinDefaultEvent);
    for (BLOCK* piece : WinFrameSet) EXPECT_NE(piece, nullptr);
    for (int slot = 0; slot < kControlImageSlots; ++slot) {
        // Slots 0 to 6, 11 to 15 and 18 to 20 have all three states; in the slots between and
        // after them each state must stay null.
        const bool filled = slot <= 6 || (slot >= 11 && slot <= 15) || slot == 18 || slot == 19 || slot == 20;
        for (int state = 0; state < 3; ++state)
            EXPECT_EQ(ControlImageTable[slot][state] != nullptr, filled) << slot << "/" << state;
    }
    EXPECT_EQ(ControlImageTable[4][0]->width, 12);
    EXPECT_EQ(PixelOf(ControlImageTable[5][2], 3, 3), Rgb16(0, 0, 250));
    for (BLOCK* image : {StatusIcons[0], StatusIcons[1], StatusIcons[2], HeadShadowImage, StarIcon, ProblemIcon,
                         ChatBarImage, ConsoleImage, MultiChatImage, PeopleLightImages[0], PeopleLightImages[1]})
        EXPECT_NE(image, nullptr);
    // Text 475 is printed on the chat bar in dark grey.
    EXPECT_GT(CountColour(ChatBarImage, 7, 1, 200, ChatBarImage->height - 1, Rgb16(8, 8, 8)), 0);
    // The folders are searched only during the load, so a later lookup by bare name cannot pick up
    // a file from them.
    EXPECT_FALSE(SearchPath.Contains("data\\ventanas\\menu\\"));
    EXPECT_FALSE(SearchPath.Contains("data\\consola\\"));
    FreeWinBitmaps();
    // Freeing also clears the table entries, so no pointer to a released image is left behind.
    EXPECT_EQ(WinFrameSet[0], nullptr);
    EXPECT_EQ(ControlImageTable[1][0], nullptr);
}

TEST_F(WinBitmapsTest, OptionalControlImagesMayBeMissing) {
    Remove("DATA/VENTANAS/VENTANASISTEMA/mas.pcx");
    Remove("DATA/VENTANAS/VENTANASISTEMA/escape_2.pcx");
    LoadWinBitmaps();
    // A missing file empties only its own state; the next state of the same slot is still loaded.
    EXPECT_EQ(ControlImageTable[11][0], nullptr);
    EXPECT_NE(ControlImageTable[11][1], nullptr);
    EXPECT_EQ(ControlImageTable[0][1], nullptr);
}

TEST_F(WinBitmapsTest, NeededImagesEndTheGameWhenMissing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* file;
        const char* message;
    };
    // The messages are regular expressions, with a dot in place of the path separator. They take
    // different forms: the first names a whole pattern of files, id_*.*, and the one for win5.pcx
    // gives the bare name without a folder.
    const Case cases[] = {
        {"DATA/NUEVO/id_correr.pcx", "No se puede cargar data.nuevo.id_\\*\\.\\*"},
        {"DATA/VENTANAS/MENU/sombra_cabeza.pcx", "No se encuentra el archivo DATA.VENTANAS.MENU.sombra_cabeza.pcx"},
        {"DATA/FONTS/iconito_problemas.pcx", "No se encuentra el archivo DATA.FONTS.iconito_problemas.pcx"},
        {"DATA/CONSOLA/multichat.pcx", "No se encuentra el archivo DATA.CONSOLA.multichat.pcx"},
        {"DATA/VENTANAS/VENTANASISTEMA/win5.pcx", "No se encuentra el archivo win5.pcx"},
        {"DATA/NUEVO/newequipslot_pres.pcx", "No se encuentra el archivo data.nuevo.newequipslot_pres.pcx"},
    };
    for (const Case& c : cases) {
        // The removal is part of the statement, so it happens in the child process only. Each
        // child runs SetUp again and starts with the full art, lacking just the file of its own
        // case.
        EXPECT_EXIT(
            {
                Remove(c.file);
                LoadWinBitmaps();
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.file;
    }
}

TEST_F(WinBitmapsTest, FramesOfAnySizeCloseAtTheRightAndBottom) {
    LoadWinBitmaps();
    const WORD magenta = Rgb16(255, 0, 255);
    // An odd size, a square and a narrow one, so the edges have to end at places that need not be
    // a whole number of pieces.
    for (auto [w, h] : {std::pair{101, 77}, std::pair{64, 64}, std::pair{33, 45}}) {
        WindowDesc desc{};
        desc.width = static_cast<WORD>(w);
        desc.height = static_cast<WORD>(h);
        BuildWinFrameSurface(&desc);
        ASSERT_NE(desc.background, nullptr);
        // The frame belongs to the description, but no window is closed here to release it, so the
        // test frees it at the end of each round.
        EXPECT_EQ(desc.ownsBackground, 1);
        BLOCK* frame = desc.background;
        // Corners come from their pieces, drawn last.
        EXPECT_EQ(PixelOf(frame, w - 2, h - 2), PixelOf(WinFrameSet[8], WinFrameSet[8]->width - 2, WinFrameSet[8]->height - 2));
        EXPECT_EQ(PixelOf(frame, w - 2, 1), PixelOf(WinFrameSet[2], WinFrameSet[2]->width - 2, 1));
        EXPECT_EQ(PixelOf(frame, 1, h - 2), PixelOf(WinFrameSet[6], 1, WinFrameSet[6]->height - 2));
        // The edges run down the right side and along the bottom; the inside stays transparent.
        const int midY = WinFrameSet[0]->height + 3;
        EXPECT_EQ(PixelOf(frame, w - 1, midY), PixelOf(WinFrameSet[5], WinFrameSet[5]->width - 1, 3));
        // The bottom edge starts after the left corner and repeats piece 7, so the source column
        // is the distance from that corner modulo the width of the piece.
        EXPECT_EQ(PixelOf(frame, w / 2, h - 1), PixelOf(WinFrameSet[7], (w / 2 - WinFrameSet[6]->width) % WinFrameSet[7]->width, WinFrameSet[7]->height - 1));
        EXPECT_EQ(PixelOf(frame, w / 2, h / 2 + 4), magenta);
        FreeBlock(frame);
    }
}

TEST_F(WinBitmapsTest, CaptionWindowsAreSizedByTheirTitleAndText) {
    LoadWinBitmaps();
    struct Case {
        const char* name;
        std::string title, text;
        int width;       // 0: wider than 320
        bool tallest;    // clamped to 480
    };
    std::string long30;
    // 80 times 26 characters make 2080, enough text to pass the height limit at a width of 320.
    for (int i = 0; i < 80; ++i) long30 += "linea larga de un mensaje ";
    const Case cases[] = {
        {"short title", "Aviso", "Un mensaje corto.", 320, false},
        {"wide title", std::string(60, 'W'), "Corto.", 0, false},
        {"long text", "Aviso", long30, 320, true},
    };
    for (const Case& c : cases) {
        WindowDesc desc{};
        LayoutCaptionWin(&desc, c.title.c_str(), c.text.c_str());
        if (c.width) {
            EXPECT_EQ(desc.width, c.width) << c.name;
        } else {
            EXPECT_GT(desc.width, 320) << c.name;
        }
        EXPECT_LE(desc.width, 640) << c.name;
        if (c.tallest) {
            EXPECT_EQ(desc.height, 480) << c.name;
        }
        // The window is centred on a 640 x 480 screen: a width of 320 gives x 160, and the full
        // height of 480 gives y 0.
        EXPECT_EQ(desc.x, (640 - desc.width) / 2) << c.name;
        EXPECT_EQ(desc.y, (480 - desc.height) / 2) << c.name;
        FreeBlock(desc.background);
    }
    // The text is wrapped in what the 320 pixels leave after a side piece on the left and one on
    // the right.
    const int lines = WrapTextLines(15, 320 - 2 * WinFrameSet[3]->width, "Un mensaje corto.");
    WindowDesc desc{};
    LayoutCaptionWin(&desc, "Aviso", "Un mensaje corto.");
    // The height is the top and bottom pieces, the wrapped lines in font 15 and 57 fixed pixels.
    // The text is short so that the clamp to 480 does not hide the sum.
    EXPECT_EQ(desc.height, WinFrameSet[0]->height + WinFrameSet[8]->height + lines * Fonts[15].lineHeight + 57);
    FreeBlock(desc.background);
}

TEST_F(WinBitmapsTest, WindowTextReturnsItsWidthPlusFourForChaining) {
    FillSurface(BackBlock->surface, 0);
    // The width is that of the text after formatting, \"25 monedas\", and not of the format
    // string; a caller adds it to x, here 10 + w, to place the next piece.
    const int w = DrawWinText(BackBlock, 15, 10, 10, Rgb16(0, 252, 0), "%d monedas", 25);
    EXPECT_EQ(w, GetTextWidth(15, "25 monedas") + 4);
    EXPECT_GT(CountColour(BackBlock, 0, 0, 640, 480, Rgb16(0, 252, 0)), 0);
}

}  // namespace
