/*
 * Turns font images into recolourable glyph tables, and measures and draws text with them.
 * InitializeFonts reads the display's packing, fills the colour table and loads each font; a load
 * scans the image for cells, keys it to black and keeps a copy of its pixels. Colours are then
 * changed in place: each glyph records the colour its pixels have, so an image is locked only when
 * a wanted glyph differs. The font table and CurrentTextColour are shared with the text drawing,
 * and FreeFonts leaves the table null, after which FontOf refuses each number.
 */
#include "client/toolkit/GameFonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Orvane/Ident.h"
#include "Orvane/Login.h"
#include "Orvane/Video.h"
#include "common/MessageProcs.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameInput.h"
#include "client/services/log.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/Tolvark2D.h"

BitmapFont* Fonts = nullptr;
int FontCount = 0;
WORD ChatColourCode[26] = {};
BLOCK* TextShadowBand = nullptr;
DWORD KeyboardProcId = 0;

namespace {

struct FontFile {
    const char* name;
    BYTE markup;
};

// A font's number is its place in this table, 0 to 12 here, so the order matters: KeepsItsColours
// tests for 4 and 5, the two FNT_jg entries.
constexpr FontFile kMainFonts[] = {
    {"font_b8.pcx", 1},           {"font_b10.pcx", 1},         {"font_b12.pcx", 1},
    {"font_b14.pcx", 1},          {"FNT_jg12.pcx", 0},         {"FNT_jg16.pcx", 0},
    {"newfnt_med.pcx", 0},        {"newfnt_med_encima.pcx", 0}, {"newFnt_med_inac.pcx", 0},
    {"newfnt_semimed.pcx", 0},    {"newfnt_semimed_encima.pcx", 0}, {"newFnt_semimed_inac.pcx", 0},
    {"fnt_big.pcx", 0},
};
// Loaded after the main fonts, so these take the numbers 13 to 28. The file numerosc.pcx fills two
// records, 25 and 28; taking an entry out would shift the numbers after it.
constexpr const char* kInterfaceFonts[] = {
    "Impact1_presiona.pcx", "Impact1_apagada.pcx", "Impact1_blanca.pcx", "Impact1_encima.pcx",
    "Impact1_verde.pcx",    "Impact2_presiona.pcx", "Impact2_apagada.pcx", "Impact2_blanca.pcx",
    "Impact2_encima.pcx",   "Impact2_verde.pcx",    "numerosa.pcx",        "numerosb.pcx",
    "numerosc.pcx",         "courier.pcx",          "numerosd.pcx",        "numerosc.pcx",
};
// LoadFont refuses a font once kFontCount records are filled, so a list grown without the constant
// would lose its last fonts with no more than a log line.
static_assert(std::size(kMainFonts) + std::size(kInterfaceFonts) == kFontCount);

struct Rgb {
    int r, g, b;
};
// Indexed by letter with 'A' first: (252, 0, 0) in fourth place is the colour of 'D'.
constexpr Rgb kChatColours[26] = {
    {255, 192, 0}, {252, 96, 0},   {148, 48, 0},    {252, 0, 0},     {180, 0, 0},     {0, 252, 0},
    {0, 180, 0},   {0, 0, 252},    {0, 0, 180},     {0, 148, 252},   {0, 0, 104},     {0, 208, 204},
    {0, 104, 100}, {252, 252, 0},  {124, 124, 0},   {168, 0, 248},   {100, 0, 100},   {252, 252, 252},
    {180, 180, 196}, {116, 116, 148}, {132, 132, 132}, {184, 148, 148}, {144, 100, 100}, {148, 184, 148},
    {88, 128, 88}, {220, 192, 136},
};

// The name of the font being loaded, for the scan's messages.
const char* LoadingFontName = "";

// A lock of a system-memory image only fails when something holds it; the
// scans give up after this many tries rather than spin.
constexpr int kLockTries = 1000;

// The pixel pointer holds only until the surface is unlocked, which the struct does not do itself.
// At and Put add no range check of their own.
struct LockedImage {
    IDirectDrawSurface7* surface = nullptr;
    void* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;

    WORD At(int x, int y) const { return GetPixel16(pixels, x, y, pitch); }
    void Put(int x, int y, WORD v) { PutPixel16(pixels, x, y, pitch, v); }
};

bool LockImage(BLOCK* image, LockedImage& out) {
    // Where the image has a copy, the copy is what gets locked. RecolourGlyphs and KeyGlyphCells,
    // which write through this lock, call Restore on the image after unlocking.
    out.surface = image->copy ? image->copy : image->surface;
    for (int tries = 0; tries < kLockTries; ++tries)
        if (Lock2DSurface(out.surface, &out.pixels, &out.pitch, &out.width, &out.height)) return true;
    return false;
}

// Keeps a copy of the keyed image: the pixels a glyph gets back when its own
// colours are asked for.
void KeepOwnPixels(BitmapFont& font) {
    // Runs after KeyGlyphCells, so the copy already has 0 where background and cell were. Rows are
    // packed at the image's width, not its pitch, and RecolourGlyph indexes them the same way.
    // Without memory the pointer stays null.
    LockedImage img;
    if (!font.image || !LockImage(font.image, img)) return;
    font.own = static_cast<WORD*>(std::malloc(static_cast<std::size_t>(img.width) * img.height * sizeof(WORD)));
    if (font.own)
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) font.own[static_cast<std::size_t>(y) * img.width + x] = img.At(x, y);
    Unlock2DSurface(img.surface);
}

// Brings glyph c of a locked font image to a colour: its own pixels back for
// the own colour, else every pixel that is not the transparent one. A colour
// equal to the transparent one is drawn one step off it, or the glyph's
// pixels would be lost for good.
void RecolourGlyph(BitmapFont& f, LockedImage& img, int c, WORD colour) {
    // KeyGlyphCells set pixel (1, 1) to the key and the ink branch below passes over such pixels,
    // so it can be read afresh at each recolouring.
    const WORD transparent = img.At(1, 1);
    const bool own = colour == FontOwnColour();
    // Black is the case in point: colour 0 on the key 0 becomes ink 1, which later calls can still
    // tell from transparent pixels.
    const WORD ink = colour == transparent ? static_cast<WORD>(colour ^ 1) : colour;
    for (int gy = 0; gy < f.glyphHeight[c]; ++gy)
        for (int gx = 0; gx < f.glyphWidth[c]; ++gx) {
            const int px = f.glyphX[c] + gx, py = f.glyphY[c] + gy;
            if (px >= img.width || py >= img.height) continue;
            if (own) {
                if (f.own) img.Put(px, py, f.own[static_cast<std::size_t>(py) * img.width + px]);
            } else if (img.At(px, py) != transparent) {
                img.Put(px, py, ink);
            }
        }
    // The colour asked for is recorded, not the ink. With 1 stored for a request of 0,
    // RecolourGlyphs would find a difference each time and lock the image for every black text.
    f.glyphColour[c] = colour;
}

// Brings the glyphs of the characters of a text to a colour; false when the
// image could not be locked.
bool RecolourGlyphs(BitmapFont& f, const unsigned char* text, WORD colour) {
    // A first pass without the lock: an empty text, or one whose glyphs already have the colour,
    // ends here.
    bool changed = false;
    for (const unsigned char* p = text; *p; ++p)
        if (f.glyphColour[*p] != colour) changed = true;
    if (!changed) return true;
    LockedImage img;
    if (!LockImage(f.image, img)) return false;
    // A repeated character is done once, since RecolourGlyph updates glyphColour: the second 'l'
    // of "hello" is skipped.
    for (const unsigned char* p = text; *p; ++p)
        if (f.glyphColour[*p] != colour) RecolourGlyph(f, img, *p, colour);
    Unlock2DSurface(img.surface);
    f.image->Restore();
    return true;
}

// Fonts 4 and 5 keep the colours of their image.
bool KeepsItsColours(int font) { return font == 4 || font == 5; }

}  // namespace

BitmapFont* FontOf(int font) {
    if (!Fonts || font < 0 || font >= FontCount) {
        ClientDebugLog("#dBad font number %d", font);
        return nullptr;
    }
    return &Fonts[font];
}

void DetectPixelFormat16() {
    if (Video.frontSurface) {
        DDPIXELFORMAT format{};
        format.dwSize = sizeof format;
        // A green mask of 0x3E0 is five bits wide, hence 555; other masks count as 565. Without a
        // primary surface, or when the query fails, PixelFormat16 keeps the value it had.
        if (Video.frontSurface->GetPixelFormat(&format) == DD_OK)
            PixelFormat16 = format.dwGBitMask == 0x3E0 ? 555 : 565;
    }
    LogPrintf("\n>>> Current pixel format is %d", PixelFormat16);
}

void InitializeFonts() {
    ClientDebugLog("InitializeFonts()");
    // The packing is read before any colour is packed: the chat table below and the fonts' own
    // colour in LoadFont both go through Rgb16.
    DetectPixelFormat16();
    for (int i = 0; i < 26; ++i) ChatColourCode[i] = Rgb16(kChatColours[i].r, kChatColours[i].g, kChatColours[i].b);
    SearchPath.Add("DATA\\FONTS\\");
    Fonts = static_cast<BitmapFont*>(std::calloc(kFontCount, sizeof(BitmapFont)));
    FontCount = 0;
    for (const FontFile& f : kMainFonts) LoadFont(f.name, f.markup);
    SearchPath.Add("data\\fonts\\interface\\");
    for (const char* name : kInterfaceFonts) LoadFont(name, 0);
    SearchPath.Remove("data\\fonts\\interface\\");
    AllocateInputHistory();
    TextShadowBand = new BLOCK();
    int depth = 0;
    if (!TextShadowBand->New(640, 30, &depth, BF_SYSTEMMEMORY))
        AbortGame("ERROR", "Can't create surface for 2D textshadows");
    // The same yellow that PrintFontTextShadow clears the band with, so that only the silhouette
    // is blitted.
    TextShadowBand->SetColorKey(0xFFFF00);
    ClientDebugLog("Loaded %d fonts (%d Kb)", FontCount, FontCount * 5908 / 1024);
    if (WinToolkit.keyboardProc) KeyboardProcId = AddMessageProc(WinToolkit.keyboardProc);
    ClientDebugLog("Registrado KeyboardInputProc");
}

void RestoreFontSurfaces() {
    if (TextShadowBand) TextShadowBand->Restore();
    for (int i = 0; i < FontCount; ++i)
        if (Fonts[i].image) Fonts[i].image->Restore();
}

void FreeFonts() {
    FreeBlock(TextShadowBand);
    TextShadowBand = nullptr;
    FreeInputHistory();
    if (Fonts) {
        // Images and pixel copies go before the table that points to them. The surface field is
        // the image's own surface, taken over in LoadFont, and is not released separately.
        for (int i = 0; i < FontCount; ++i) {
            FreeBlock(Fonts[i].image);
            std::free(Fonts[i].own);
        }
        std::free(Fonts);
    }
    Fonts = nullptr;
    FontCount = 0;
}

void LoadFont(const char* fileName, BYTE markup) {
    if (!Fonts || FontCount >= kFontCount || !fileName) {
        ClientDebugLog("#dNo room for font %s", fileName ? fileName : "(null)");
        return;
    }
    BLOCK* image = LoadBlock(fileName, BF_SYSTEMMEMORY);
    ClientDebugLog("Cargando fuente %s", fileName);
    LoadingFontName = fileName;
    if (!image) AbortGame(GetText(6), GetFormat(14, "%s"), fileName);
    // The record is filled while FontCount still names it, because LoadFontMetrics works on
    // Fonts[FontCount]; the count is raised only at the end.
    BitmapFont& font = Fonts[FontCount];
    // The scan counts glyphTop up and takes maxima over what is there, so the record must start at
    // zero.
    std::memset(&font, 0, sizeof font);
    std::snprintf(font.name, sizeof font.name, "%s", fileName);
    font.image = image;
    font.surface = image->surface;
    const WORD own = FontOwnColour();
    for (WORD& c : font.glyphColour) c = own;
    font.colour = own;
    font.markup = markup;
    LoadFontMetrics();
    // Widens the blank after the scan: a cell 4 wide becomes 7, and 8 with the gap that text adds.
    // The widest field keeps the scanned value.
    font.glyphWidth[static_cast<BYTE>(' ')] += 3;
    ++FontCount;
    ClientDebugLog("End LoadFont");
}

void LoadFontMetrics() {
    BitmapFont& font = Fonts[FontCount];
    ClientDebugLog("scanning...");
    const int count = ScanGlyphCells(font);
    if (count < 0) AbortGame("ERROR", "Can't lock %s", LoadingFontName);
    if (count < kGlyphCount) AbortGame("ERROR", "%s overflowed 256 chars!(stopped at %d)", LoadingFontName, count);
    // Keying wipes out the difference between background and cell by which the scan finds glyphs,
    // so it must come second. The pixel copy comes last, to hold the keyed image.
    KeyGlyphCells(font);
    KeepOwnPixels(font);
    ClientDebugLog("End scanning");
}

int ScanGlyphCells(BitmapFont& font) {
    LockedImage img;
    if (!font.image || !LockImage(font.image, img)) return -1;
    const WORD background = img.At(0, 0);
    int count = 0, x = 1, y = 1;
    // A column that is background down to the bottom ends the scan, as y reaches the height; the
    // count is then short and LoadFontMetrics aborts.
    while (count < kGlyphCount && y < img.height && x < img.width) {
        if (img.At(x, y) == background) {
            ++y;
            // A cell whose first row is 5 gets a top of 4, since the walk starts at row 1.
            ++font.glyphTop[count];
            continue;
        }
        // The width is read along the cell's top row and the height down its rightmost column, so
        // those edges must hold no background pixel.
        int w = 0;
        while (x + w < img.width && img.At(x + w, y) != background) ++w;
        int h = 0;
        while (y + h < img.height && img.At(x + w - 1, y + h) != background) ++h;
        font.glyphX[count] = x;
        font.glyphY[count] = y;
        font.glyphWidth[count] = w;
        font.glyphHeight[count] = h;
        font.lineHeight = std::max(font.lineHeight, h);
        font.widest = std::max(font.widest, w);
        ++count;
        y = 1;
        // A cell 6 wide at column 1 puts the next one at column 8, with one separator column
        // skipped.
        x += w + 1;
    }
    Unlock2DSurface(img.surface);
    return count;
}

void KeyGlyphCells(BitmapFont& font) {
    LockedImage img;
    if (!font.image || !LockImage(font.image, img)) return;
    if (img.width > 1 && img.height > 1) {
        const WORD background = img.At(0, 0), cell = img.At(1, 1);
        for (int py = 0; py < img.height; ++py)
            for (int px = 0; px < img.width; ++px) {
                // A glyph pixel that matches either colour is keyed out too. What stays non-zero
                // is ink, the test DrawTextSilhouette relies on.
                const WORD p = img.At(px, py);
                if (p == background || p == cell) img.Put(px, py, 0);
            }
    }
    Unlock2DSurface(img.surface);
    font.image->SetColorKey(0);
    font.image->Restore();
}

// Magenta is reserved as this sign: a text asked for in pure magenta gets the image's own pixels
// instead.
WORD FontOwnColour() { return Rgb16(255, 0, 255); }

void SetFontColour(int font, const char* text, WORD colour) {
    if (KeepsItsColours(font) || !text) return;
    BitmapFont* f = FontOf(font);
    if (!f) return;
    // The own colours are no text colour: the drawing routines keep theirs.
    if (colour != FontOwnColour()) CurrentTextColour = colour;
    // Set before the glyphs change, so that when the lock fails MatchGlyphColour tries again as
    // each glyph is drawn.
    f->colour = colour;
    RecolourGlyphs(*f, reinterpret_cast<const unsigned char*>(text), colour);
}

void UseFontOwnColours(int font, const char* text) { SetFontColour(font, text, FontOwnColour()); }

void MatchGlyphColour(int font, unsigned char c) {
    if (KeepsItsColours(font) || !Fonts || font < 0 || font >= FontCount) return;
    BitmapFont& f = Fonts[font];
    if (f.glyphColour[c] == f.colour) return;
    const unsigned char one[2] = {c, 0};
    RecolourGlyphs(f, one, f.colour);
}

void DrawTextSilhouette(int font, BLOCK* surface, const char* text, WORD colour) {
    BitmapFont* f = FontOf(font);
    if (!f || !f->surface || !surface || !surface->surface || !text) return;
    // The glyphs' ink is read where it is drawn from and the band written
    // where it is blitted from; both stay locked together, so the surfaces'
    // own locks are used rather than the toolkit's single-lock helpers.
    auto lock = [](IDirectDrawSurface7* s, LockedImage& out) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        for (int tries = 0; tries < kLockTries; ++tries)
            if (s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) == DD_OK) {
                out = {s, desc.lpSurface, static_cast<int>(desc.lPitch), static_cast<int>(desc.dwWidth),
                       static_cast<int>(desc.dwHeight)};
                return true;
            }
        return false;
    };
    LockedImage glyphs, out;
    if (!lock(f->surface, glyphs)) return;
    if (!lock(surface->surface, out)) {
        f->surface->Unlock(nullptr);
        return;
    }
    int x = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p && x < out.width; ++p) {
        const int c = *p;
        // A blank only moves x on. LoadFont raised its width by 3, so copying it could read past
        // its cell into the next glyph's.
        if (c != ' ')
            for (int gy = 0; gy < f->glyphHeight[c]; ++gy)
                for (int gx = 0; gx < f->glyphWidth[c]; ++gx) {
                    const int sx = f->glyphX[c] + gx, sy = f->glyphY[c] + gy;
                    const int dx = x + gx, dy = f->glyphTop[c] + gy;
                    if (sx >= glyphs.width || sy >= glyphs.height || dx >= out.width || dy >= out.height) continue;
                    // Recoloured ink is still non-zero, black included, so the shape is found
                    // whatever colour the glyph has now.
                    if (glyphs.At(sx, sy) != 0) out.Put(dx, dy, colour);
                }
        x += f->glyphWidth[c] + 1;
    }
    surface->surface->Unlock(nullptr);
    f->surface->Unlock(nullptr);
}

int GetTextWidth(int font, const char* text) {
    if (!text) return 0;
    BitmapFont* f = FontOf(font);
    if (!f) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    int n = static_cast<int>(std::strlen(text));
    if (n > 0 && s[n - 1] == ' ') --n;
    int width = 0;
    for (int i = 0; i < n; ++i) {
        // For "#aHi" with glyphs 7 and 3 wide the pair adds nothing and the result is 8 + 4 = 12,
        // the gap after the last letter included.
        if (IsMarkupStart(s[i]) && i + 1 < n && IsMarkupLetter(s[i + 1])) {
            ++i;
            continue;
        }
        width += f->glyphWidth[s[i]] + 1;
    }
    return width;
}

int GetFontLineHeight(int font) {
    const BitmapFont* f = FontOf(font);
    return f ? f->lineHeight : 0;
}

void PrintWrappedText(int font, BLOCK* surface, int x, int y, const char* text, int width, int shadow, WORD colour) {
    BitmapFont* f = FontOf(font);
    if (!f) return;
    // WrapTextLines also counts lines that found no slot, so the loop is held to the slots that
    // exist.
    const int lines = std::min(WrapTextLines(font, width, text), kWrappedLineCount);
    for (int i = 0; i < lines; ++i) {
        SetFontColour(font, WrappedLines[i], colour);
        PrintFontTextShadow(font, surface, x, y, WrappedLines[i], static_cast<WORD>(shadow), 1);
        y += f->lineHeight - 2;
    }
}
