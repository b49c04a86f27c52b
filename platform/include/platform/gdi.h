#pragma once
// The GDI subset: fonts by face name (fontconfig, drawn with FreeType through
// SDL2_ttf), text, fills, frames and pixels on a device context. Every DC draws
// into pixel memory (16-bit 5:6:5 or 5:5:5, or 32-bit XRGB) owned by its creator:
// a locked surface, a dialog's back buffer. Texts are Windows-1252 bytes.

#include "platform/types.h"

#include <string>

using COLORREF = DWORD;  // 0x00BBGGRR
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// CreateFontA arguments.
constexpr int FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700;
constexpr DWORD ANSI_CHARSET = 0, DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0, CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4;
constexpr DWORD DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2;
constexpr DWORD FF_DONTCARE = 0, FF_ROMAN = 16, FF_SWISS = 32, FF_MODERN = 48;

// Stock objects.
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3,
              BLACK_BRUSH = 4, NULL_BRUSH = 5, HOLLOW_BRUSH = NULL_BRUSH,
              WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13,
              DEFAULT_GUI_FONT = 17;

// DrawTextA formats.
constexpr UINT DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
               DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20,
               DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800;

// Device-independent bitmaps: BI_RGB, 8 bits with a palette, 16 (5:5:5), 24 or 32 bits;
// rows run from the bottom unless the height is negative.
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
struct RGBQUAD { BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved; };
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth, biHeight;
    WORD biPlanes, biBitCount;
    DWORD biCompression, biSizeImage;
    LONG biXPelsPerMeter, biYPelsPerMeter;
    DWORD biClrUsed, biClrImportant;
};
struct BITMAPINFO { BITMAPINFOHEADER bmiHeader; RGBQUAD bmiColors[1]; };  // the palette follows
struct BITMAP {
    LONG bmType, bmWidth, bmHeight, bmWidthBytes;
    WORD bmPlanes, bmBitsPixel;
    LPVOID bmBits;  // the first byte of the buffer (the bottom row of a bottom-up bitmap)
};
// LoadImageA and BitBlt arguments.
constexpr UINT IMAGE_BITMAP = 0, LR_CREATEDIBSECTION = 0x2000, LR_LOADFROMFILE = 0x10;
constexpr DWORD SRCCOPY = 0x00CC0020;

struct TEXTMETRICA {
    LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
    LONG tmAveCharWidth, tmMaxCharWidth, tmWeight;
};

// A font matched by face name, weight and italic; height < 0 is the character
// height in pixels, > 0 the cell height, 0 a default size. Null on failure.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face);
// A brush of one colour (delete it with DeleteObject).
HBRUSH CreateSolidBrush(COLORREF colour);
// A pen of one colour; width and style are accepted, lines are one pixel.
HGDIOBJ CreatePen(int style, int width, COLORREF colour);
// A shared stock object; deleting it does nothing.
HGDIOBJ GetStockObject(int which);
// Frees a font, brush, pen or bitmap (once no DC has it selected).
BOOL DeleteObject(HGDIOBJ object);
BOOL DeleteObject(HFONT font);
BOOL DeleteObject(HBRUSH brush);
BOOL DeleteObject(HBITMAP bitmap);

// Selects a font, brush or pen into the DC; returns the one it replaces.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HFONT SelectObject(HDC dc, HFONT font);
HBRUSH SelectObject(HDC dc, HBRUSH brush);
// Text colour and background; each returns the previous value.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);

// One line of text with its top-left corner at x, y.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
// Size in pixels of one line of text in the selected font.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
// Metrics of the selected font.
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// Text laid out in a rectangle (lines, word wrap, alignment); returns its height.
// With DT_CALCRECT nothing is drawn and rect receives the text's extent.
int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format);

// Fills a rectangle (right and bottom excluded) with a brush.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// A one-pixel frame just inside a rectangle, drawn with a brush.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// A rectangle outlined with the selected pen and filled with the selected brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// One pixel; CLR_INVALID outside the DC.
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
// Frees a DC made by plat::CreatePixelDC or CreateCompatibleDC.
BOOL DeleteDC(HDC dc);

// A bitmap with memory of its own, zeroed; bits receives the buffer. Null on bad sizes.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// A BMP file (game name) as a DIB section; only LR_LOADFROMFILE images exist. Null on failure.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
// A bitmap's description; returns the bytes written, 0 for other objects.
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
int GetObjectA(HBITMAP bitmap, int size, LPVOID out);
// A memory DC: it draws into the bitmap selected into it (at first a 1x1 white one).
HDC CreateCompatibleDC(HDC dc);
// Selects a bitmap into a memory DC; returns the previous one (null on failure).
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
// Copies a rectangle between DCs, converting pixels (only SRCCOPY); clipped to both.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);

namespace plat {

// Pixel layouts a DC can draw into.
enum class DcFormat { Rgb565, Rgb555, Xrgb8888 };

// A DC over caller-owned pixels (pitch in bytes, both aligned to the pixel size); the memory must outlive it.
HDC CreatePixelDC(void* pixels, int width, int height, int pitch, DcFormat format);
// The font file that fontconfig chooses for a face (empty when none).
std::string MatchFontFile(const char* face, int weight, bool italic);

}  // namespace plat
