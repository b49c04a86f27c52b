#pragma once
// The small 2D drawing library under every screen, window and HUD element:
// 16-bit colour packing, pixel access to locked surfaces, clipped fills and
// blits, a clip rectangle, screenshots as BMP files. Free functions over the
// caller's surfaces; main thread only.

#include <cstdint>

#include "platform/ddraw.h"
#include "platform/types.h"

struct BLOCK;

// -- The program: set at start-up, nothing to free --
// The display's 16-bit packing, 555 or 565 (565 until the font start-up reads it).
extern WORD PixelFormat16;

// Left and top are the first pixels inside, right and bottom the first outside.
struct ClipRect2DRecord {
    std::int32_t left, top, right, bottom;
};
// -- The program: overwritten by each clip change, nothing to free --
// The clip rectangle of FillRect, DrawRect and BlitClipped (0, 0, 640, 480 at start).
extern ClipRect2DRecord ClipRect2D;

// A 16-bit pixel from 8-bit channels in the display's packing; low bits are dropped.
WORD Rgb16(int r, int g, int b);
// The pixel at x, y of locked 16-bit pixels (pitch in bytes); unchecked.
WORD GetPixel16(const void* pixels, int x, int y, int pitch);
// Writes the pixel at x, y of locked 16-bit pixels; unchecked.
void PutPixel16(void* pixels, int x, int y, int pitch, WORD colour);
// Locks the whole surface (waiting while busy); the outs are left alone on failure.
bool Lock2DSurface(IDirectDrawSurface7* surface, void** pixels, int* pitch, int* width, int* height);
// Unlocks what Lock2DSurface locked.
void Unlock2DSurface(IDirectDrawSurface7* surface);

// Fills a rectangle trimmed to ClipRect2D.
void FillRect(IDirectDrawSurface7* surface, int x, int y, int w, int h, WORD colour);
// A one-pixel outline from corner to corner, both inclusive, trimmed to ClipRect2D.
void DrawRect(IDirectDrawSurface7* surface, int x1, int y1, int x2, int y2, WORD colour);
// Sets the source colour key of a surface; null is ignored.
void SetColorKey(IDirectDrawSurface7* surface, WORD colour);
// A fast blit of a source rectangle to dx, dy, keyed when asked; no clipping.
HRESULT Blit(IDirectDrawSurface7* src, IDirectDrawSurface7* dst, int sx, int sy, int w, int h, int dx, int dy,
             BYTE keyed);
// Blit trimmed to ClipRect2D by the destination position; logs and draws nothing for a null surface.
void BlitClipped(IDirectDrawSurface7* src, IDirectDrawSurface7* dst, int sx, int sy, int w, int h, int dx, int dy,
                 BYTE keyed);
// Sets ClipRect2D; right and bottom come first.
void SetClipRect(int right, int bottom, int left, int top);
// ClipRect2D back to 0, 0, 640, 480.
void ResetClipRect();

// The surface as rows of R, G, B bytes from the top (malloc, the caller frees), or null.
BYTE* CaptureSurface24(IDirectDrawSurface7* surface);
// Writes the block's surface as an uncompressed 24-bit BMP file.
void SaveScreenshotBMP(const char* fileName, BLOCK* block);
// Copies the visible screen under the main window into the back buffer.
void CopyScreenToBackBuffer();
// True when a directory search finds an entry for the path (wild cards allowed).
bool FileExists(const char* path);
// Called after a screen's 2D drawing; does nothing.
void End2DFrame();

// FillRect trimmed to the given right and bottom edges only.
void FillRectBounded(IDirectDrawSurface7* surface, int x, int y, int w, int h, WORD colour, int right, int bottom);
// Fast blits of {left, top, right, bottom} of src to dx, dy, repeated while the surface is busy.
void BlitRectKeyed(int left, int top, int right, int bottom, IDirectDrawSurface7* src, int dx, int dy,
                   IDirectDrawSurface7* dst);
void BlitRect(int left, int top, int right, int bottom, IDirectDrawSurface7* src, int dx, int dy,
              IDirectDrawSurface7* dst);
// A line of pixels along the longer axis; no clipping.
void DrawLine(IDirectDrawSurface7* surface, int x1, int y1, int x2, int y2, WORD colour);
// Copies a Windows bitmap file into the surface at 0, 0 with GDI.
void LoadBitmapToSurface(const char* fileName, IDirectDrawSurface7* surface);
// Every pixel scaled to level/32 per channel; skips are the bytes added after each row; even widths.
void ShadePixels16(const WORD* src, int srcSkip, WORD* dst, int dstSkip, int width, int height, int level);
// A x level/32 + B x (31 - level)/32 per channel (level clamped to 31); even widths.
void BlendPixels16(const WORD* srcA, int skipA, const WORD* srcB, int skipB, WORD* dst, int dstSkip, int width,
                   int height, int level);

// A new 16-bit block of w x h filled with a colour, keyed on that colour when
// keyed is set (else on black, as every new block is); null on failure.
BLOCK* NewFilledBlock(int w, int h, WORD colour, bool keyed);
// Fills a whole surface with a colour, whatever the clip rectangle.
void FillSurface(IDirectDrawSurface7* surface, WORD colour);

// Copies rows rows of width 16-bit pixels from one surface to another, each row at
// its own surface's pitch; the copy is cut to the smaller of the two surfaces.
// 1 on success; 0 when a surface does not lock (logged).
int CopySurfacePixels(IDirectDrawSurface7* source, IDirectDrawSurface7* destination, int width, int rows);
