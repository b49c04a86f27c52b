/*
 * Keeps the shared pictures of windows and controls and builds window backgrounds out of them.
 * LoadWinBitmaps fills the global tables and has to run before BuildWinFrameSurface can draw a
 * frame, since the nine pieces come from WinFrameSet. LayoutCaptionWin measures its texts, has the
 * frame built and prints onto it. Freeing and restoring both walk the tables through ForEachImage,
 * while the single-image functions work on pointers owned by the caller.
 */
#include "client/toolkit/WinBitmaps.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Orvane/Ident.h"
#include "Orvane/Video.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/services/log.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"

BLOCK* WinFrameSet[9] = {};
BLOCK* ControlImageTable[kControlImageSlots][3] = {};
BLOCK* StatusIcons[3] = {};
BLOCK* HeadShadowImage = nullptr;
BLOCK* StarIcon = nullptr;
BLOCK* ProblemIcon = nullptr;
BLOCK* ChatBarImage = nullptr;
BLOCK* ConsoleImage = nullptr;
BLOCK* MultiChatImage = nullptr;
BLOCK* PeopleLightImages[2] = {};

namespace {

// These folders are on the search path only while LoadWinBitmaps runs, which lets the tables below
// use bare file names.
constexpr const char* kImageFolders[] = {
    "data\\ventanas\\menu\\",           "data\\ventanas\\MultiChat\\", "data\\ventanas\\Combate\\",
    "data\\ventanas\\ventanasistema\\", "DATA\\VENTANAS\\TRUEQUE\\",    "data\\consola\\",
};

// One control slot and the files of its three states; the slot indexes ControlImageTable and must
// stay below kControlImageSlots.
struct ControlFiles {
    int slot;
    const char* files[3];
};
constexpr ControlFiles kControlFiles[] = {
    {0, {"escape_1.pcx", "escape_2.pcx", "escape_3.pcx"}},
    {1, {"newflecha_arriba.pcx", "newflecha_arriba_ilu.pcx", "newflecha_arriba_pres.pcx"}},
    {2, {"newflecha_abajo.pcx", "newflecha_abajo_ilu.pcx", "newflecha_abajo_pres.pcx"}},
    {11, {"mas.pcx", "mas_ilu.pcx", "mas_pres.pcx"}},
    {12, {"menos.pcx", "menos_ilu.pcx", "menos_pres.pcx"}},
    {13, {"ok.pcx", "ok_ilu.pcx", "ok_pres.pcx"}},
    {14, {"cancelar.pcx", "cancelar_ilu.pcx", "cancelar_pres.pcx"}},
    {15, {"unirse_1.pcx", "unirse_2.pcx", "unirse_3.pcx"}},
    {18, {"atrib.pcx", "atrib_ilu.pcx", "atrib_pres.pcx"}},
    {19, {"equip.pcx", "equip_ilu.pcx", "equip_pres.pcx"}},
    {20, {"data\\nuevo\\newequipslot.pcx", "data\\nuevo\\newequipslot_ilu.pcx", "data\\nuevo\\newequipslot_pres.pcx"}},
};

// A window image keyed on magenta, or null when it cannot be loaded.
BLOCK* LoadWinImage(const char* name) {
    BLOCK* image = LoadBlock(name, BF_SYSTEMMEMORY);
    if (image) image->SetColorKey(0xFF00FF);
    return image;
}

// A window image the game cannot do without; the path names it in the message.
BLOCK* LoadNeededImage(const char* name, const char* path) {
    BLOCK* image = LoadWinImage(name);
    if (!image) AbortGame(GetText(6), GetFormat(14, "%s"), path);
    return image;
}

// A text printed on each state's image of a control slot.
void PrintOnSlot(int slot, const char* text, const int fonts[3], int centreFont, int y) {
    for (int state = 0; state < 3; ++state) {
        BLOCK* image = ControlImageTable[slot][state];
        if (!image) continue;
        // With centreFont set, the three states are centred by one font's width, so the text keeps
        // its place when the state changes; a negative value centres each state by its own font.
        const int font = centreFont >= 0 ? centreFont : fonts[state];
        UseFontOwnColours(fonts[state], text);
        PrintFontText(fonts[state], image, (image->width - GetTextWidth(font, text)) / 2, y, text, 1, 0);
    }
}

void RestoreImage(BLOCK* image) {
    if (image) image->Restore();
}

// The pointers are passed by reference, so FreeWindowImage can null the globals themselves. A new
// global image has to be added here to be freed and restored with the rest.
template <typename F>
void ForEachImage(F f) {
    for (BLOCK*& b : WinFrameSet) f(b);
    for (auto& slot : ControlImageTable)
        for (BLOCK*& b : slot) f(b);
    for (BLOCK*& b : StatusIcons) f(b);
    for (BLOCK** b : {&HeadShadowImage, &StarIcon, &ProblemIcon, &ChatBarImage, &ConsoleImage, &MultiChatImage,
                      &PeopleLightImages[0], &PeopleLightImages[1]})
        f(*b);
}

// Pieces are numbered from 1 and the table from 0. A piece that is not loaded measures 0, which
// callers must rule out before dividing by it.
int PieceWidth(int piece) { return WinFrameSet[piece - 1] ? WinFrameSet[piece - 1]->width : 0; }
int PieceHeight(int piece) { return WinFrameSet[piece - 1] ? WinFrameSet[piece - 1]->height : 0; }

void DrawPiece(BLOCK* target, int piece, int x, int y) {
    BLOCK* p = WinFrameSet[piece - 1];
    if (p) BlitClipped(p->surface, target->surface, 0, 0, p->width, p->height, x, y, 1);
}

}  // namespace

void LoadWinBitmaps() {
    DefaultWinCallback = MakeWinCallback(WinDefaultEvent);
    for (const char* folder : kImageFolders) SearchPath.Add(folder);
    StatusIcons[0] = LoadWinImage("data\\nuevo\\id_correr.pcx");
    // Only the first of these icons is required; the other two may stay null.
    if (!StatusIcons[0]) AbortGame(GetText(724), GetFormat(725, "%s"), "data\\nuevo\\id_*.*");
    StatusIcons[1] = LoadWinImage("data\\nuevo\\id_envenenado.pcx");
    StatusIcons[2] = LoadWinImage("data\\nuevo\\id_herida.pcx");
    HeadShadowImage = LoadNeededImage("sombra_cabeza.pcx", "DATA\\VENTANAS\\MENU\\sombra_cabeza.pcx");
    StarIcon = LoadNeededImage("iconito_estrella.pcx", "DATA\\FONTS\\iconito_estrella.pcx");
    ProblemIcon = LoadNeededImage("iconito_problemas.pcx", "DATA\\FONTS\\iconito_problemas.pcx");
    ChatBarImage = LoadNeededImage("chat.pcx", "DATA\\VENTANAS\\MENU\\chat.pcx");
    PrintWrappedText(25, ChatBarImage, 7, 1, GetText(475), 200, 0, Rgb16(8, 8, 8));
    ConsoleImage = LoadNeededImage("console.pcx", "DATA\\CONSOLA\\console.pcx");
    MultiChatImage = LoadNeededImage("multichat.pcx", "DATA\\CONSOLA\\multichat.pcx");
    PeopleLightImages[0] = LoadNeededImage("luz_gente_1.pcx", "data\\Ventanas\\Menu\\luz_gente_1.pcx");
    PeopleLightImages[1] = LoadNeededImage("luz_gente_2.pcx", "data\\Ventanas\\Menu\\luz_gente_2.pcx");
    for (int i = 0; i < 9; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "win%d.pcx", i + 1);
        WinFrameSet[i] = LoadNeededImage(name, name);
    }
    // Only slot 20 is loaded as required. The other slots hold null for a file that did not load,
    // and PrintOnSlot skips those.
    for (const ControlFiles& c : kControlFiles)
        for (int state = 0; state < 3; ++state)
            ControlImageTable[c.slot][state] =
                c.slot == 20 ? LoadNeededImage(c.files[state], c.files[state]) : LoadWinImage(c.files[state]);
    static constexpr int kSquareColours[3] = {0xFAFA00, 0xFAFAFA, 0x0000FA};
    // Each slot gets blocks of its own, because ForEachImage frees the table entry by entry and a
    // shared block would be freed twice. The colours are 0xRRGGBB: 0xFAFA00 splits into 250, 250,
    // 0 before packing.
    for (int slot = 3; slot <= 6; ++slot)
        for (int state = 0; state < 3; ++state) {
            const int rgb = kSquareColours[state];
            ControlImageTable[slot][state] =
                NewFilledBlock(12, 12, Rgb16(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF), false);
        }
    static constexpr int kJoinFonts[3] = {15, 16, 13};
    static constexpr int kAttributeFonts[3] = {20, 21, 18};
    // The captions become part of the loaded pictures, so they are printed after the table is
    // filled.
    PrintOnSlot(15, GetText(1080), kJoinFonts, 20, -3);
    PrintOnSlot(18, GetText(1081), kAttributeFonts, -1, 0);
    for (const char* folder : kImageFolders) SearchPath.Remove(folder);
}

BLOCK* LoadWindowImage(const char* file) {
    BLOCK* b = LoadBlock(file, BF_SYSTEMMEMORY);
    if (!b) AbortGame(GetText(6), GetFormat(14, "%s"), file);
    b->SetColorKey(0xFF00FF);
    return b;
}

void FreeWindowImage(BLOCK*& image) {
    if (image) FreeBlock(image);
    image = nullptr;
}

// The old picture is freed before the new one is loaded, so other copies of the old pointer are no
// longer valid.
void ReloadWindowImage(BLOCK*& image, const char* file) {
    FreeWindowImage(image);
    image = LoadWindowImage(file);
}

// Takes over loaded, which must not be the block already held in image, since that one is freed
// first.
void SetWindowImage(BLOCK*& image, BLOCK* loaded) {
    FreeWindowImage(image);
    image = loaded;
}

void BlitWindowImage(BLOCK* image, int x, int y, BYTE keyed) {
    if (!image || !image->surface || !BackBlock || !BackBlock->surface) return;
    BlitClipped(image->surface, BackBlock->surface, 0, 0, image->width, image->height, x, y, keyed);
}

void FreeWinBitmaps() { ForEachImage(FreeWindowImage); }

void RestoreWinBitmaps() { ForEachImage(RestoreImage); }

// The background pointer is overwritten without being freed, so desc must not still own an earlier
// one. On failure it is null and ownsBackground is false.
void BuildWinFrameSurface(WindowDesc* desc) {
    if (!desc) return;
    const int W = desc->width, H = desc->height;
    BLOCK* surface = NewFilledBlock(W, H, Rgb16(255, 0, 255), true);
    desc->background = surface;
    desc->ownsBackground = surface != nullptr;
    if (!surface) return;
    // The piece sizes are divisors below, so a missing piece ends the work here and leaves a plain
    // magenta background.
    for (int piece = 1; piece <= 9; ++piece)
        if (PieceWidth(piece) <= 0 || PieceHeight(piece) <= 0) return;
    // Tiles may run past the edges, so the clip rectangle is set to this surface while drawing and
    // then put back for the caller.
    const ClipRect2DRecord kept = ClipRect2D;
    SetClipRect(W, H, 0, 0);
    DrawPiece(surface, 1, 0, 0);
    // The count is rounded up or one over, so the edge has no gap: with W = 320, a 20-pixel corner
    // and 32-pixel tiles, 300 / 32 + 1 = 10 tiles reach 340 and the clip cuts the rest. Piece 3 is
    // then drawn over the right end.
    for (int i = 0, n = (W - PieceWidth(1)) / PieceWidth(2) + 1; i < n; ++i)
        DrawPiece(surface, 2, PieceWidth(1) + i * PieceWidth(2), 0);
    DrawPiece(surface, 3, W - PieceWidth(3), 0);
    for (int i = 0, n = (W - PieceWidth(7)) / PieceWidth(8) + 1; i < n; ++i)
        DrawPiece(surface, 8, PieceWidth(7) + i * PieceWidth(8), H - PieceHeight(8));
    for (int i = 0, n = (H - PieceHeight(1)) / PieceHeight(4) + 1; i < n; ++i)
        DrawPiece(surface, 4, 0, PieceHeight(1) + i * PieceHeight(4));
    for (int i = 0, n = (H - PieceHeight(1)) / PieceHeight(6) + 1; i < n; ++i)
        DrawPiece(surface, 6, W - PieceWidth(6), PieceHeight(1) + i * PieceHeight(6));
    // The bottom corners come last, to lie over the ends of the side and bottom tiles.
    DrawPiece(surface, 7, 0, H - PieceHeight(7));
    DrawPiece(surface, 9, W - PieceWidth(9), H - PieceHeight(9));
    ClipRect2D = kept;
}

void LayoutCaptionWin(WindowDesc* desc, const char* title, const char* text) {
    if (!desc) return;
    const BitmapFont* font = FontOf(15);
    const int lineHeight = font ? font->lineHeight : 0;
    // The text is wrapped for a width of 320 even if the title widens the window later. The lines
    // stay in the shared WrappedLines until they are printed below, so no other text may be
    // wrapped in between.
    const int lines = std::min(WrapTextLines(15, 320 - 2 * PieceWidth(4), text), kWrappedLineCount);
    int width = 320;
    // With corners 20 wide, a title of 300 exceeds 280 and the window becomes 300 + 40 + 10 = 350
    // wide.
    if (title && GetTextWidth(20, title) > 320 - (PieceWidth(1) + PieceWidth(3)))
        width = GetTextWidth(20, title) + PieceWidth(1) + PieceWidth(3) + 10;
    // The 2-pixel gaps between printed lines are not counted per line and come out of the fixed
    // 57.
    int height = PieceHeight(1) + PieceHeight(9) + lines * lineHeight + 57;
    width = std::min(width, 640);
    height = std::min(height, 480);
    desc->width = static_cast<WORD>(width);
    desc->height = static_cast<WORD>(height);
    BuildWinFrameSurface(desc);
    if (BLOCK* surface = desc->background) {
        const int inner = width - PieceWidth(4) - PieceWidth(6);
        for (int i = 0; i < lines; ++i) {
            const int x = PieceWidth(4) + (inner - GetTextWidth(15, WrappedLines[i])) / 2;
            UseFontOwnColours(15, WrappedLines[i]);
            PrintFontText(15, surface, x, PieceHeight(1) + 5 + i * (lineHeight + 2), WrappedLines[i], 1, 0);
        }
        if (title) {
            UseFontOwnColours(20, title);
            PrintFontText(20, surface, PieceWidth(1), 3, title, 1, 0);
        }
    }
    // The position is set even when no background could be made; a width of 350 gives x = 145.
    desc->x = (640 - width) / 2;
    desc->y = (480 - height) / 2;
}

void SetControlImage(WinControl* control, BLOCK* surface) {
    if (!control) return;
    control->image = surface;
    // A null surface clears the image but leaves the control's old size in place.
    if (surface) {
        control->width = static_cast<WORD>(surface->width);
        control->height = static_cast<WORD>(surface->height);
    }
}

int DrawWinText(BLOCK* surface, int font, int x, int y, WORD colour, const char* format, ...) {
    // The buffer is shared by all calls, and longer text is cut to 1023 characters. A null format
    // prints as an empty text.
    static char text[1024];
    va_list args;
    va_start(args, format);
    if (format) std::vsnprintf(text, sizeof text, format, args);
    else text[0] = '\0';
    va_end(args);
    SetFontColour(font, text, colour);
    const BitmapFont* f = FontOf(font);
    PrintFontTextShadow(font, surface, x, y, text, f && f->markup ? 1 : 0, 1);
    return GetTextWidth(font, text) + 4;
}
