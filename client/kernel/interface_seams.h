#pragma once
// Stand-ins for the 2D toolkit, the bitmap fonts, the keyboard and the input
// line, which the kernel calls but which are being written beside it. Each
// declaration carries the name and arguments its own module gives it; this file
// goes when those modules are in the library.

#include <string>

#include "platform/ddraw.h"
#include "platform/types.h"

struct BLOCK;
struct WindowRec;

// ---- 2D drawing -----------------------------------------------------------------
// A 16-bit pixel of the display's packing (5:6:5, or 5:5:5 on such a display).
WORD Rgb16(int r, int g, int b);
// Fills a rectangle trimmed to the 640 x 480 screen.
void FillRect(IDirectDrawSurface7* surface, int x, int y, int w, int h, WORD colour);
// A one-pixel outline from (x1, y1) to (x2, y2), both inclusive.
void DrawRect(IDirectDrawSurface7* surface, int x1, int y1, int x2, int y2, WORD colour);
// Translucent 2D drawing of the windows ([2DFlags] Trans2D).
extern BYTE Trans2D;

// ---- Windows ------------------------------------------------------------------------
// The window with that id, or null (no window exists yet).
WindowRec* FindWin(DWORD id);
// Adds a formatted line to the list box of a window (nothing without the window).
void WinListPrintf(DWORD id, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Draws a formatted text in a font and colour; its width + 4.
int DrawWinText(BLOCK* surface, int font, int x, int y, WORD colour, const char* format, ...)
    __attribute__((format(printf, 6, 7)));

// ---- Bitmap fonts ---------------------------------------------------------------------
// Width of a text in a font (0 without fonts).
int GetTextWidth(int font, const char* text);
// Line height of a font (0 without fonts).
int GetFontLineHeight(int font);
// Draws a text with a shadow (nothing without fonts).
void PrintFontTextShadow(int font, BLOCK* surface, int x, int y, const char* text, int shadow, int clip);

// ---- Keyboard and the input line -------------------------------------------------------
// Keys held and keys pressed since last read, by virtual-key code.
extern BYTE KeyDown[256];
extern BYTE KeyHit[256];
// The chat mode (0..5) and the nick of its private messages.
extern BYTE ChatMode;
extern char ChatModeNick[32];
// While DebugLogFlag is on: "[Client] %s" in the network debug log.
void ClientDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The input line: active flag and text.
extern BYTE InputLineActive;
extern std::string InputLineText;
// True while the input line takes typing.
bool IsTextInputActive();
// Sets the input line's text (caret at its end).
void SetInputText(const char* text);
