#pragma once
// The interface pictures of the sample game folder, drawn by program: the 29
// bitmap fonts (256 glyph cells each, Windows-1252) rendered from installed
// free fonts, the 568 x 398 cursor sheet of 18 shapes, and the window frames,
// control images and icons. Every picture is a 24-bit PCX file.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/artfiles/ArtFiles.h"

namespace uiart {

// An image of 0x00RRGGBB pixels, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    Image() = default;
    Image(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Writes a pixel; points outside are left out.
    void Set(int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<std::size_t>(y) * width + x] = c;
    }
    void FillRect(int x, int y, int w, int h, std::uint32_t c);
    // A one-pixel outline of the rectangle.
    void Frame(int x, int y, int w, int h, std::uint32_t c);
    // Copies another image at x, y, leaving out its pixels of the colour skip.
    void Paste(const Image& from, int x, int y, std::uint32_t skip);
};

// A 24-bit PCX file (three planes, run-length coded) of the image.
std::string EncodePcx(const Image& image);

// One glyph cell of a font sheet: its pixels, transparent (the cell) where 0.
struct Glyph {
    int width = 1, height = 1;
    int top = 0;  // rows below the sheet's row 1
    std::vector<std::uint32_t> ink;
};
// The sheet layout the game scans: background at (0, 0), one row of cells
// from (1, 1 + top) with one background column between them, each cell
// filled with the cell colour under its ink.
Image BuildFontSheet(const std::vector<Glyph>& glyphs, std::uint32_t background, std::uint32_t cell);

// How a font of the sample folder is made.
struct FontSpec {
    const char* file;     // the name the game loads
    const char* folder;   // its folder in the game's data
    const char* face;     // a fontconfig family name
    int weight;           // 400 regular, 700 bold
    int size;             // in pixels per em
    std::uint32_t top, bottom;  // ink colour at the top and the bottom of a line (equal: one colour)
    // Rows of background above every glyph's cell. The game draws the texts of
    // window buttons and list lines a few rows above their images (y -4, -3),
    // as its fonts' letters start that far down their cells.
    int cellTop = 0;
};
// The 29 fonts in the game's font order (font 28 repeats font 25's file).
const std::vector<FontSpec>& SampleFonts();
// The 256 glyphs of a font rendered monochrome; empty (and an error) when the face is missing.
std::vector<Glyph> RenderFontGlyphs(const FontSpec& spec, std::string* error);
// The character the game draws as the text caret (a bar in every sample font).
constexpr int kCaretGlyph = 221;

// The cursor sheet: 18 shapes of boxed frames, each closed by a white-cornered box.
Image BuildCursorSheet();
// Frames per shape of the sample sheet, in shape order.
const std::vector<int>& CursorFramesPerShape();

using artfiles::ArtFile;
// The window frames, control images and icons.
std::vector<ArtFile> WindowArt();
// The start-up pictures: the loading screen, the menu background, the progress
// bar and its fill, and the command-tag strip "gc.pcx".
std::vector<ArtFile> StartupArt();
// The character generator's pictures (its pages, markers, plates, arrows and patch).
std::vector<ArtFile> GeneratorArt();
// The HUD's bars, menus, tabs and panels, and their buttons.
std::vector<ArtFile> HudArt();
// The agenda window's background, event filter patch, OK button and check mark.
std::vector<ArtFile> AgendaArt();
// The save and load panel's title banners and slot frame.
std::vector<ArtFile> PanelArt();
// The time bar of the timed actions and the hot-zone window's background.
std::vector<ArtFile> ActionArt();
// The trade, dice-bet and bank windows' backgrounds, buttons, chat patches and view buttons.
std::vector<ArtFile> TradeArt();
// The shop and supply windows' backgrounds, box frame, buttons and chat patches.
std::vector<ArtFile> ShopArt();
// The clan windows' backgrounds, buttons, alignment icons and logos.
std::vector<ArtFile> ClanArt();
// The level-up window's background and points pictures.
std::vector<ArtFile> LevelUpArt();
// The combat options wheel: its icons, the bare hand and its hit mask.
std::vector<ArtFile> CombatArt();
// Every interface file: fonts, cursor sheet, window art, start-up pictures. False (with an error) when a font face is missing.
bool SampleArt(std::vector<ArtFile>& files, std::string* error);

}  // namespace uiart
