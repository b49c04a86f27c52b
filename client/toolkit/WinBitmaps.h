#pragma once
// The images the game windows share: the nine-piece frame every window
// background is built from, the standard controls' images in their three
// states, the chat and console bars and a few icons. Also framed window
// backgrounds, the caption window's layout and formatted window text.

#include "platform/types.h"

struct BLOCK;
struct WinControl;
struct WindowDesc;

constexpr int kControlImageSlots = 53;

// -- The program: loaded at start-up, freed by FreeWinBitmaps (ShutdownKernel) --
// win1 to win9 in the order of a 3 x 3 grid (index 0 the top-left corner, 7 the bottom edge).
extern BLOCK* WinFrameSet[9];
// Per control type, the images of the states normal, highlighted, pressed (null when absent).
extern BLOCK* ControlImageTable[kControlImageSlots][3];
// The status icons running, poisoned, wounded.
extern BLOCK* StatusIcons[3];
extern BLOCK* HeadShadowImage;   // sombra_cabeza.pcx
extern BLOCK* StarIcon;          // iconito_estrella.pcx
extern BLOCK* ProblemIcon;       // iconito_problemas.pcx
extern BLOCK* ChatBarImage;      // chat.pcx, with text 475 printed on it
extern BLOCK* ConsoleImage;      // console.pcx
extern BLOCK* MultiChatImage;    // multichat.pcx
extern BLOCK* PeopleLightImages[2];  // luz_gente_1.pcx, luz_gente_2.pcx

// A window's or screen's own picture in system memory, magenta its colour
// key; a missing one ends the game (texts 6 and 14).
BLOCK* LoadWindowImage(const char* file);
// Frees a picture and clears the pointer; null does nothing.
void FreeWindowImage(BLOCK*& image);
// Frees the picture held, then loads file in its place (LoadWindowImage).
void ReloadWindowImage(BLOCK*& image, const char* file);
// Frees the picture held and keeps loaded in its place.
void SetWindowImage(BLOCK*& image, BLOCK* loaded);
// Copies a whole picture to the back buffer at x, y (keyed: magenta left out);
// nothing without the picture's or the back buffer's surface.
void BlitWindowImage(BLOCK* image, int x, int y, BYTE keyed);

// Loads the set (a missing image ends the game) and makes WinDefaultEvent the default handler.
void LoadWinBitmaps();
// Frees the set.
void FreeWinBitmaps();
// Restores every image of the set after lost surfaces.
void RestoreWinBitmaps();
// Gives the description a new owned background of its size with the standard frame.
void BuildWinFrameSurface(WindowDesc* desc);
// Sizes, frames, fills and centres a caption window: a title, a wrapped text, room for buttons.
void LayoutCaptionWin(WindowDesc* desc, const char* title, const char* text);
// The control's image, its size taken from it.
void SetControlImage(WinControl* control, BLOCK* surface);
// Formats a text, draws it in a font and colour (with the font's shadow) at x, y; its width + 4.
int DrawWinText(BLOCK* surface, int font, int x, int y, WORD colour, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
