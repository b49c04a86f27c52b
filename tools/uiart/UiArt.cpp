/*
 * Turns font descriptions into glyph pixels, lays the glyphs out as one-row sheets and collects
 * these with the window pictures as named PCX files. SampleArt drives it: each FontSpec goes
 * through RenderFontGlyphs, BuildFontSheet and EncodePcx into the caller's list. A glyph's place
 * in its vector is its Windows-1252 byte, so the order must survive from rendering to sheet. In a
 * glyph's ink the value 0 means no ink, and the sheet shows the cell colour there.
 */
#include "tools/uiart/UiArt.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "platform/cp1252.h"
#include "platform/gdi.h"
#include "tools/roombaker/RoomFiles.h"

namespace uiart {

namespace {

// The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in Windows-1252.
bool Unassigned(int c) { return c < 32 || c == 127 || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

// Goes from a at num 0 to b at num == den, channel by channel. The channels are signed because b
// may be the darker: red from 255 to 200 at 7 of 14 is 255 - 27 = 228. Nothing is clamped, so num
// must stay within 0 to den or a channel spills into its neighbour. A den of 0 or less is taken as
// 1.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int num, int den) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(ca + (cb - ca) * num / (den > 0 ? den : 1)) << shift;
    }
    return out;
}

// Keeps SDL_ttf started for the life of the program.
bool StartTtf() {
    // The static runs TTF_Init on the first call only, and a failure is remembered as well: later
    // calls do not try again.
    static const bool started = TTF_Init() == 0;
    return started;
}

}  // namespace

void Image::FillRect(int x, int y, int w, int h, std::uint32_t c) {
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) Set(px, py, c);
}

// The four strips lie inside the w x h rectangle, so a caller who wants the frame around an area
// passes one pixel more on each side.
void Image::Frame(int x, int y, int w, int h, std::uint32_t c) {
    FillRect(x, y, w, 1, c);
    FillRect(x, y + h - 1, w, 1, c);
    FillRect(x, y, 1, h, c);
    FillRect(x + w - 1, y, 1, h, c);
}

void Image::Paste(const Image& from, int x, int y, std::uint32_t skip) {
    for (int py = 0; py < from.height; ++py)
        for (int px = 0; px < from.width; ++px)
            if (from.At(px, py) != skip) Set(x + px, y + py, from.At(px, py));
}

std::string EncodePcx(const Image& image) {
    return room::EncodePcx24(image.width, image.height, image.pixels);
}

// Measures all glyphs first, then draws them left to right with one background column before,
// between and after the cells. Widths 5 and 3 give a sheet 1 + 6 + 4 = 11 wide, with cells at
// columns 1 to 5 and 7 to 9. The height leaves one row above and one below the lowest-reaching
// glyph.
Image BuildFontSheet(const std::vector<Glyph>& glyphs, std::uint32_t background, std::uint32_t cell) {
    int width = 1, height = 2;
    for (const Glyph& g : glyphs) {
        width += g.width + 1;
        height = std::max(height, 1 + g.top + g.height + 1);
    }
    Image sheet(width, height, background);
    int x = 1;
    for (const Glyph& g : glyphs) {
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx) {
                // A glyph with an empty ink vector still paints its whole cell. Since 0 stands for
                // no ink, pure black cannot be used as a font colour.
                const std::uint32_t ink = g.ink.empty() ? 0 : g.ink[static_cast<std::size_t>(gy) * g.width + gx];
                sheet.Set(x + gx, 1 + g.top + gy, ink ? ink : cell);
            }
        x += g.width + 1;
    }
    return sheet;
}

// Built once and handed out by reference. The order matters: the options picture takes its caption
// font by index 6, so new rows belong after that one.
const std::vector<FontSpec>& SampleFonts() {
    constexpr std::uint32_t white = 0xF8F8F8, light = 0xE1E1E1, yellow = 0xFFD23C, grey = 0x6E6E6E;
    constexpr std::uint32_t orange = 0xFF9600, green = 0x3CDC3C, gold = 0xFFE678, amber = 0xC87814;
    static const std::vector<FontSpec> fonts = {
        {"font_b8.pcx", "DATA\\FONTS\\", "DejaVu Sans", 700, 8, white, white},
        {"font_b10.pcx", "DATA\\FONTS\\", "DejaVu Sans", 700, 10, white, white},
        {"font_b12.pcx", "DATA\\FONTS\\", "DejaVu Sans", 700, 12, white, white},
        {"font_b14.pcx", "DATA\\FONTS\\", "DejaVu Sans", 700, 14, white, white},
        {"FNT_jg12.pcx", "DATA\\FONTS\\", "Liberation Serif", 700, 12, gold, amber},
        {"FNT_jg16.pcx", "DATA\\FONTS\\", "Liberation Serif", 700, 16, gold, amber},
        {"newfnt_med.pcx", "DATA\\FONTS\\", "Liberation Sans", 700, 14, light, light},
        {"newfnt_med_encima.pcx", "DATA\\FONTS\\", "Liberation Sans", 700, 14, yellow, yellow},
        {"newFnt_med_inac.pcx", "DATA\\FONTS\\", "Liberation Sans", 700, 14, grey, grey},
        {"newfnt_semimed.pcx", "DATA\\FONTS\\", "Liberation Sans", 700, 12, light, light},
        {"newfnt_semimed_encima.pcx", "DATA\\FONTS\\", "Liberation Sans", 700, 12, yellow, yellow},
        {"newFnt_semimed_inac.pcx", "DATA\\FONTS\\", "Liberation Sans", 700, 12, grey, grey},
        {"fnt_big.pcx", "DATA\\FONTS\\", "Liberation Serif", 700, 28, white, white},
        {"Impact1_presiona.pcx", "DATA\\FONTS\\INTERFACE\\", "Liberation Sans", 700, 12, orange, orange, 2},
        {"Impact1_apagada.pcx", "DATA\\FONTS\\INTERFACE\\", "Liberation Sans", 700, 12, grey, grey, 2},
        {"Impact1_blanca.pcx", "DATA\\FONTS\\INTERFACE\\", "Liberation Sans", 700, 12, white, white, 2},
        {"Impact1_encima.pcx", "DATA\\FONTS\\INTERFACE\\", "Liberation Sans", 700, 12, yellow, yellow, 2},
        {"Impact1_verde.pcx", "DATA\\FONTS\\INTERFACE\\", "Liberation Sans", 700, 12, green, green, 2},
        {"Impact2_presiona.pcx", "DATA\\FONTS\\INTERFACE\\", "Liberation Sans", 700, 11, orange, orange, 2},
        {"Impact2_apagada.pcx", "DATA\\FONTS\\INTERFACE\\", "Liberation Sans", 700, 11, grey, grey, 2},
        {"Impact2_blanca.pcx", "DATA\\FONTS\\INTERFACE\\", "Liberation Sans", 700, 11, white, white, 2},
        {"Impact2_encima.pcx", "DATA\\FONTS\\INTERFACE\\", "Liberation Sans", 700, 11, yellow, yellow, 2},
        {"Impact2_verde.pcx", "DATA\\FONTS\\INTERFACE\\", "Liberation Sans", 700, 11, green, green, 2},
        {"numerosa.pcx", "DATA\\FONTS\\INTERFACE\\", "DejaVu Sans Mono", 700, 10, white, white},
        {"numerosb.pcx", "DATA\\FONTS\\INTERFACE\\", "DejaVu Sans Mono", 700, 12, yellow, yellow},
        {"numerosc.pcx", "DATA\\FONTS\\INTERFACE\\", "DejaVu Sans Mono", 700, 9, light, light, 1},
        {"courier.pcx", "DATA\\FONTS\\INTERFACE\\", "Liberation Mono", 400, 12, light, light},
        {"numerosd.pcx", "DATA\\FONTS\\INTERFACE\\", "DejaVu Sans Mono", 700, 14, green, green},
        {"numerosc.pcx", "DATA\\FONTS\\INTERFACE\\", "DejaVu Sans Mono", 700, 9, light, light, 1},
    };
    return fonts;
}

// Returns 256 glyphs, or an empty vector with the reason in error (which may be null) if the font
// cannot be had. A single character that fails to render does not fail the font.
std::vector<Glyph> RenderFontGlyphs(const FontSpec& spec, std::string* error) {
    std::vector<Glyph> glyphs;
    const std::string path = plat::MatchFontFile(spec.face, spec.weight, false);
    if (!StartTtf() || path.empty()) {
        if (error) *error = std::string("no font file for ") + spec.face;
        return glyphs;
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), spec.size);
    if (!font) {
        if (error) *error = "cannot open " + path;
        return glyphs;
    }
    TTF_SetFontHinting(font, TTF_HINTING_MONO);
    const int lineHeight = TTF_FontHeight(font);
    const SDL_Color white{255, 255, 255, 255};
    // Colours a row between the spec's top and bottom colours; the last row of the line height
    // gets the bottom colour exactly.
    auto inkAt = [&](int row) { return Mix(spec.top, spec.bottom, row, lineHeight - 1); };
    glyphs.resize(256);
    for (int c = 0; c < 256; ++c) {
        Glyph& g = glyphs[static_cast<std::size_t>(c)];
        const char byte = static_cast<char>(c);
        const std::string utf8 = plat::Cp1252ToUtf8(&byte, 1);
        if (Unassigned(c) || c == kCaretGlyph) continue;  // a one-pixel cell; the caret comes last
        if (c == ' ') {
            int advance = 0;
            TTF_SizeUTF8(font, utf8.c_str(), &advance, nullptr);
            // An advance of 7 gives a cell of 4; the floor of 1 keeps a cell when the advance is 3
            // or less.
            g.width = std::max(1, advance - 3);  // the game widens the blank by 3
            continue;
        }
        // The solid mode yields one byte per pixel, 0 for background, so the loops below only test
        // for non-zero. The white is not used: the ink comes from inkAt.
        SDL_Surface* s = TTF_RenderUTF8_Solid(font, utf8.c_str(), white);
        if (!s) continue;
        SDL_LockSurface(s);
        // The game adds one column after every glyph: an empty last column is left out.
        bool lastColumnInk = false;
        // Rows are pitch bytes apart, which may be more than the width.
        for (int y = 0; y < s->h; ++y) lastColumnInk |= static_cast<const Uint8*>(s->pixels)[y * s->pitch + s->w - 1] != 0;
        g.width = std::max(1, lastColumnInk ? s->w : s->w - 1);
        g.height = s->h;
        g.top = spec.cellTop;
        g.ink.assign(static_cast<std::size_t>(g.width) * g.height, 0);
        // Source and ink have different strides, pitch and g.width, and g.width may be one less
        // than the surface's.
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (static_cast<const Uint8*>(s->pixels)[y * s->pitch + x]) g.ink[static_cast<std::size_t>(y) * g.width + x] = inkAt(y);
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
    }
    TTF_CloseFont(font);
    // The caret: a bar as tall as the tallest glyph.
    int tallest = lineHeight;
    // Needs every other glyph finished, hence after the loop.
    for (const Glyph& g : glyphs) tallest = std::max(tallest, g.height);
    Glyph& caret = glyphs[kCaretGlyph];
    caret.width = 2;
    caret.height = tallest;
    caret.top = spec.cellTop;
    caret.ink.assign(static_cast<std::size_t>(caret.width) * tallest, 0);
    // The first and last rows stay without ink: a caret 14 tall is inked on rows 1 to 12. The
    // factor 2 is caret.width, so the two must change together. The row is capped because the bar
    // can be taller than the line height the colours span.
    for (int y = 1; y < tallest - 1; ++y)
        caret.ink[static_cast<std::size_t>(y) * 2] = caret.ink[static_cast<std::size_t>(y) * 2 + 1] = inkAt(std::min(y, lineHeight - 1));
    return glyphs;
}

// Appends to the list the caller passes in. On false the fonts made so far stay in it and no
// window picture has been added.
bool SampleArt(std::vector<ArtFile>& files, std::string* error) {
    for (const FontSpec& spec : SampleFonts()) {
        const std::string name = std::string(spec.folder) + spec.file;
        // A name already in the list wins, so a caller's own sheet is kept, and a name that stands
        // twice in the table, as numerosc.pcx does, is made once.
        if (std::any_of(files.begin(), files.end(), [&](const ArtFile& f) { return f.name == name; })) continue;
        const std::vector<Glyph> glyphs = RenderFontGlyphs(spec, error);
        if (glyphs.empty()) return false;
        files.push_back({name, EncodePcx(BuildFontSheet(glyphs, 0x143C5A, 0xFF00FF))});
    }
    files.push_back({"DATA\\FONTS\\cursores.pcx", EncodePcx(BuildCursorSheet())});
    // The groups from here to TradeArt are added without a name check, so their names must differ
    // from each other and from the caller's.
    for (ArtFile& f : WindowArt()) files.push_back(std::move(f));
    for (ArtFile& f : StartupArt()) files.push_back(std::move(f));
    for (ArtFile& f : GeneratorArt()) files.push_back(std::move(f));
    for (ArtFile& f : HudArt()) files.push_back(std::move(f));
    for (ArtFile& f : AgendaArt()) files.push_back(std::move(f));
    for (ArtFile& f : PanelArt()) files.push_back(std::move(f));
    for (ArtFile& f : ActionArt()) files.push_back(std::move(f));
    // Must come before ShopArt: the two share seven names, among them aceptar_2.pcx and
    // objetos_1.pcx, and the first one added is kept.
    for (ArtFile& f : TradeArt()) files.push_back(std::move(f));
    // The shop and supply windows (the buttons and patches they share with
    // other windows are added once).
    for (ArtFile& f : ShopArt())
        if (std::none_of(files.begin(), files.end(), [&](const ArtFile& g) { return g.name == f.name; }))
            files.push_back(std::move(f));
    // The clan windows, the level-up window and the combat options wheel.
    for (auto art : {ClanArt, LevelUpArt, CombatArt})
        for (ArtFile& f : art())
            if (std::none_of(files.begin(), files.end(), [&](const ArtFile& g) { return g.name == f.name; }))
                files.push_back(std::move(f));
    return true;
}

}  // namespace uiart
