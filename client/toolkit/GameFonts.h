#pragma once
// The bitmap fonts: 29 font images whose glyph cells are found by scanning
// them, recoloured glyph by glyph on demand, the 26 colours of the chat markup
// ("#x" or character 11 followed by a letter), the display's pixel packing,
// text widths and wrapped text. The glyph drawing itself is GameInput's.

#include "platform/ddraw.h"
#include "platform/types.h"

struct BLOCK;

constexpr int kFontCount = 29;
constexpr int kGlyphCount = 256;

struct BitmapFont {
    char name[256];
    BLOCK* image;
    IDirectDrawSurface7* surface;
    int lineHeight;   // the tallest glyph's height
    int widest;       // the widest glyph's width
    int glyphX[kGlyphCount], glyphY[kGlyphCount];
    int glyphWidth[kGlyphCount], glyphHeight[kGlyphCount];
    int glyphTop[kGlyphCount];    // rows between the image's row 1 and the glyph's top
    WORD glyphColour[kGlyphCount];  // the colour the glyph's pixels have now
    BYTE markup;      // 1 for fonts 0 to 3: colour markup, recoloured text
    WORD colour;      // the colour the font draws in: the last one asked for, or its own
    WORD* own;        // the keyed image's pixels as loaded (its width a row): the font's own colours
};

// -- The program: made by InitializeFonts, freed by FreeFonts (ShutdownKernel);
// KeyboardProcId is not unregistered there (the chain goes with the library) --
// The font table (kFontCount records once InitializeFonts ran, else null).
extern BitmapFont* Fonts;
// Fonts loaded so far.
extern int FontCount;
// The 26 markup colours, 'a' to 'z'.
extern WORD ChatColourCode[26];
// The 640 x 30 band the text shadows are drawn in; yellow is its colour key.
extern BLOCK* TextShadowBand;
// The id under which KeyboardInputProc is registered.
extern DWORD KeyboardProcId;

// Loads the fonts, builds the colour table and the shadow band, registers the keyboard procedure.
void InitializeFonts();
// Frees what InitializeFonts made.
void FreeFonts();
// Restores the shadow band and every font's glyph surface after lost surfaces.
void RestoreFontSurfaces();
// Loads the next font of the table; a missing or malformed image ends the game.
void LoadFont(const char* fileName, BYTE markup);
// Finds the 256 glyph cells of the font being loaded; fewer end the game.
void LoadFontMetrics();
// The scan of a font's image: the glyph cells found (at most 256) with their
// places, sizes and tops, the line height and the widest glyph.
int ScanGlyphCells(BitmapFont& font);
// Turns the background and cell pixels of a scanned image into the black colour key.
void KeyGlyphCells(BitmapFont& font);
// Reads the primary surface's packing into PixelFormat16 (555 or 565).
void DetectPixelFormat16();
// The glyph colour that stands for the font image's own colours: a font
// starts in it, and asking for it puts the glyphs' own pixels back.
WORD FontOwnColour();
// Brings the glyphs of the text's characters to a colour (never fonts 4 and 5)
// and makes it the colour the font draws in.
void SetFontColour(int font, const char* text, WORD colour);
// Draws the text's characters in the font's own colours from now on.
void UseFontOwnColours(int font, const char* text);
// Brings one glyph to the colour the font draws in, when another text left
// it in another one: every glyph a text draws is in that one colour.
void MatchGlyphColour(int font, unsigned char c);
// Draws the shape of a text's glyphs (no markup) at 0, 0 of a surface in one
// colour, leaving the font's own glyph colours as they are.
void DrawTextSilhouette(int font, BLOCK* surface, const char* text, WORD colour);
// The width of a text in pixels, markup and a trailing blank not counted.
int GetTextWidth(int font, const char* text);
// The line height of a font (0 for a font that is not loaded).
int GetFontLineHeight(int font);
// Wraps a text to a width and draws its lines with a shadow mode, in a colour.
void PrintWrappedText(int font, BLOCK* surface, int x, int y, const char* text, int width, int shadow, WORD colour);

// The font of a number, or null for a number outside the table (logged).
BitmapFont* FontOf(int font);
// True when c is a letter that completes a markup pair.
inline bool IsMarkupLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// True when c starts a markup pair ('#' or character 11).
inline bool IsMarkupStart(unsigned char c) { return c == '#' || c == 11; }
