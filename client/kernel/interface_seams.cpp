// Stand-ins for the toolkit, fonts, keyboard and input line (see the header).

#include "client/kernel/interface_seams.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Orvane/Video.h"
#include "client/kernel/log.h"

// Holds the interface's shared state and a small set of drawing, text and logging routines. Rgb16
// packs colours for the back buffer's format, and DrawRect builds its outline from FillRect, which
// does the clipping. The window and font routines draw nothing and return fixed values.
BYTE Trans2D = 1;
BYTE KeyDown[256] = {};
BYTE KeyHit[256] = {};
BYTE ChatMode = 0;
char ChatModeNick[32] = "";
BYTE InputLineActive = 0;
std::string InputLineText;

WORD Rgb16(int r, int g, int b) {
    // With 15 bits each colour keeps five; otherwise green keeps six. For example 255, 128, 0
    // packs to 0x7E00 here and to 0xFC00 below.
    if (BackBlock && BackBlock->bitDepth == 15)
        return static_cast<WORD>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | ((b & 0xF8) >> 3));
    return static_cast<WORD>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xF8) >> 3));
}

void FillRect(IDirectDrawSurface7* surface, int x, int y, int w, int h, WORD colour) {
    if (!surface) return;
    // Clips to the 640 x 480 screen: x -5 with width 20 fills columns 0 to 14. A rectangle wholly
    // outside ends up empty and is skipped.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + w, 640), bottom = std::min(y + h, 480);
    if (right <= left || bottom <= top) return;
    RECT r{left, top, right, bottom};
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

void DrawRect(IDirectDrawSurface7* surface, int x1, int y1, int x2, int y2, WORD colour) {
    // Both corners belong to the outline, hence the + 1: from 10 to 14 is five pixels.
    FillRect(surface, x1, y1, x2 - x1 + 1, 1, colour);
    FillRect(surface, x1, y1, 1, y2 - y1 + 1, colour);
    FillRect(surface, x2, y1, 1, y2 - y1 + 1, colour);
    FillRect(surface, x1, y2, x2 - x1 + 1, 1, colour);
}

WindowRec* FindWin(DWORD) { return nullptr; }

void WinListPrintf(DWORD, const char*, ...) {}

int DrawWinText(BLOCK*, int, int, int, WORD, const char*, ...) { return 4; }

int GetTextWidth(int, const char*) { return 0; }

int GetFontLineHeight(int) { return 0; }

void PrintFontTextShadow(int, BLOCK*, int, int, const char*, int, int) {}

void ClientDebugLog(const char* format, ...) {
    if (!DebugLogFlag || !format) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    NetDebugLogIfOn("[Client] %s", text);
}

bool IsTextInputActive() { return InputLineActive != 0; }

void SetInputText(const char* text) { InputLineText = text ? text : ""; }
