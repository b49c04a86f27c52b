/*
 * Draws fills, lines, blits and pixel effects on 16-bit DirectDraw surfaces. The clipped calls cut
 * their rectangle with TrimToClip against ClipRect2D and pass what is left to ColourFill or Blit,
 * while the BlitRect pair goes to BltFast uncut. Lines and captures work on raw pixels between
 * Lock2DSurface and Unlock2DSurface, which share one flag, so one surface at a time can be held
 * through them. PixelFormat16 has to match the display before colours are packed, scaled or
 * captured, because the channel masks are chosen by it.
 */
#include "client/toolkit/Tolvark2D.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "Orvane/Video.h"
#include "client/services/log.h"
#include "client/toolkit/DrawWatch.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/window.h"

WORD PixelFormat16 = 565;
ClipRect2DRecord ClipRect2D = {0, 0, 640, 480};

namespace {

// The library's one lock: a surface locked through Lock2DSurface is unlocked
// only while this is set.
bool SurfaceLocked = false;

// A lost surface never locks; the capture gives up after this many tries.
constexpr int kCaptureLockTries = 1000;

// The part of a rectangle inside the clip edges: the cut on each side.
struct Trim {
    int cutLeft, cutTop, width, height;
};

// The width or height comes out zero or negative when nothing is left, and callers must test for
// that. With edges 0 and 640, x = -10 and w = 50 give cutLeft 10 and width 40; x = 700 and w = 50
// give width -60.
Trim TrimToClip(int x, int y, int w, int h, int left, int top, int right, int bottom) {
    const int cutLeft = x < left ? left - x : 0;
    const int cutTop = y < top ? top - y : 0;
    const int overRight = x + w - right > 0 ? x + w - right : 0;
    const int overBottom = y + h - bottom > 0 ? y + h - bottom : 0;
    return {cutLeft, cutTop, w - cutLeft - overRight, h - cutTop - overBottom};
}

void ColourFill(IDirectDrawSurface7* surface, int x, int y, int w, int h, WORD colour) {
    if (!surface || w <= 0 || h <= 0) return;
    // The watcher is told before the fill and after the guard, so it does not see empty
    // rectangles.
    if (DrawWatch) DrawWatch->Fill(surface, x, y, w, h);
    RECT r{x, y, x + w, y + h};
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

// Writes the low byte first, the order BMP files use, whatever the byte order of the processor.
void Put16(std::FILE* f, std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void Put32(std::FILE* f, std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void BlitRectRetrying(int left, int top, int right, int bottom, IDirectDrawSurface7* src, int dx, int dy,
                      IDirectDrawSurface7* dst, DWORD flags) {
    if (!src || !dst) return;
    RECT r{left, top, right, bottom};
    // Repeats only while the surface is busy; success or another error ends the loop, and the
    // result is not passed on.
    while (dst->BltFast(static_cast<DWORD>(dx), static_cast<DWORD>(dy), src, &r, flags) == DDERR_WASSTILLDRAWING) {
    }
}

// Two 16-bit pixels scaled to amount/32 per channel: shift-and-add over the
// bits of the amount, each step halving the pixels with their channels' lowest
// bits cleared so that no channel bleeds into its neighbour.
std::uint32_t ScalePair(std::uint32_t pair, int amount) {
    // The mask holds the lowest bit of each channel in both pixels: bits 0, 5 and 10 for 555, bits
    // 0, 5 and 11 for 565.
    const std::uint32_t low = PixelFormat16 == 555 ? 0x04210421u : 0x08210821u;
    std::uint32_t sum = 0, part = pair;
    for (int bit = 4; bit >= 0; --bit) {
        // The first pass gives a half, the next a quarter, down to 1/32. Amount 20 (16 + 4) adds
        // the half and the eighth. Each halving rounds down, so a channel of 31 at amount 31 gives
        // 15 + 7 + 3 + 1 + 0 = 26.
        part = (part & ~low) >> 1;
        if (amount & (1 << bit)) sum += part;
    }
    return sum;
}

}  // namespace

// Channels wrap instead of saturating: 256 counts as 0. Magenta (255, 0, 255) becomes 0xF81F in
// 565 and 0x7C1F in 555.
WORD Rgb16(int r, int g, int b) {
    r &= 0xFF;
    g &= 0xFF;
    b &= 0xFF;
    if (PixelFormat16 == 555) return static_cast<WORD>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | ((b & 0xF8) >> 3));
    return static_cast<WORD>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xF8) >> 3));
}

WORD GetPixel16(const void* pixels, int x, int y, int pitch) {
    // The pitch is in bytes and the index in pixels, hence the halving: with pitch 1280, pixel (5,
    // 2) is at index 5 + 1280 = 1285 + 1280 / 1280 * 0 only when y is 1 row less, so y * 640 + x
    // is the rule here.
    return static_cast<const WORD*>(pixels)[x + (y * pitch) / 2];
}

void PutPixel16(void* pixels, int x, int y, int pitch, WORD colour) {
    static_cast<WORD*>(pixels)[x + (y * pitch) / 2] = colour;
}

bool Lock2DSurface(IDirectDrawSurface7* surface, void** pixels, int* pitch, int* width, int* height) {
    // Cleared first, so that after a failed lock the matching Unlock2DSurface call does nothing.
    SurfaceLocked = false;
    if (!surface) return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return false;
    *pixels = desc.lpSurface;
    *pitch = desc.lPitch;
    *width = static_cast<int>(desc.dwWidth);
    *height = static_cast<int>(desc.dwHeight);
    SurfaceLocked = true;
    return true;
}

void Unlock2DSurface(IDirectDrawSurface7* surface) {
    if (SurfaceLocked && surface) surface->Unlock(nullptr);
    SurfaceLocked = false;
}

void FillRect(IDirectDrawSurface7* surface, int x, int y, int w, int h, WORD colour) {
    const Trim t = TrimToClip(x, y, w, h, ClipRect2D.left, ClipRect2D.top, ClipRect2D.right, ClipRect2D.bottom);
    if (t.width > 0 && t.height > 0) ColourFill(surface, x + t.cutLeft, y + t.cutTop, t.width, t.height, colour);
}

// The corners are inclusive, hence the + 1: x1 = 10 and x2 = 19 make a line of 10 pixels. Each
// side is trimmed by itself, so an outline partly outside the clip rectangle loses just the sides
// or parts that lie beyond it.
void DrawRect(IDirectDrawSurface7* surface, int x1, int y1, int x2, int y2, WORD colour) {
    FillRect(surface, x1, y1, x2 - x1 + 1, 1, colour);
    FillRect(surface, x1, y1, 1, y2 - y1 + 1, colour);
    FillRect(surface, x2, y1, 1, y2 - y1 + 1, colour);
    FillRect(surface, x1, y2, x2 - x1 + 1, 1, colour);
}

void SetColorKey(IDirectDrawSurface7* surface, WORD colour) {
    if (!surface) return;
    // The low and high ends of the key range are equal, so exactly one colour is transparent.
    DDCOLORKEY key{colour, colour};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
}

HRESULT Blit(IDirectDrawSurface7* src, IDirectDrawSurface7* dst, int sx, int sy, int w, int h, int dx, int dy,
             BYTE keyed) {
    if (!src || !dst) return DDERR_INVALIDPARAMS;
    RECT r{sx, sy, sx + w, sy + h};
    DWORD flags = DDBLTFAST_WAIT;
    if (keyed) flags |= DDBLTFAST_SRCCOLORKEY;
    // A negative position cannot be expressed to BltFast; DirectDraw refuses it.
    if (dx < 0 || dy < 0) return DDERR_INVALIDRECT;
    return dst->BltFast(static_cast<DWORD>(dx), static_cast<DWORD>(dy), src, &r, flags);
}

void BlitClipped(IDirectDrawSurface7* src, IDirectDrawSurface7* dst, int sx, int sy, int w, int h, int dx, int dy,
                 BYTE keyed) {
    if (!src || !dst) {
        ClientDebugLog("\nMal vamos!!");
        return;
    }
    // The cut moves the source and the destination by the same amount, so the visible part keeps
    // its place in the picture. A 50-pixel-wide image at dx = -10 is drawn from sx + 10 to
    // position 0, 40 wide. With clip edges at 0 or above this also keeps negative positions away
    // from Blit, which refuses them.
    const Trim t = TrimToClip(dx, dy, w, h, ClipRect2D.left, ClipRect2D.top, ClipRect2D.right, ClipRect2D.bottom);
    if (t.width <= 0 || t.height <= 0) return;
    if (DrawWatch) DrawWatch->Blit(src, dst, sx + t.cutLeft, sy + t.cutTop, t.width, t.height, dx + t.cutLeft, dy + t.cutTop);
    Blit(src, dst, sx + t.cutLeft, sy + t.cutTop, t.width, t.height, dx + t.cutLeft, dy + t.cutTop, keyed);
}

void SetClipRect(int right, int bottom, int left, int top) { ClipRect2D = {left, top, right, bottom}; }

void ResetClipRect() { ClipRect2D = {0, 0, 640, 480}; }

BYTE* CaptureSurface24(IDirectDrawSurface7* surface) {
    void* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    int tries = 0;
    // A null surface fails each try as well, so it ends here with null after the last one.
    while (!Lock2DSurface(surface, &pixels, &pitch, &width, &height)) {
        if (++tries >= kCaptureLockTries) return nullptr;
    }
    auto* out = static_cast<BYTE*>(std::malloc(static_cast<size_t>(width) * height * 3 + 1));
    if (!out) {
        Unlock2DSurface(surface);
        return nullptr;
    }
    BYTE* o = out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const WORD p = static_cast<const WORD*>(pixels)[y * (pitch / 2) + x];
            // Channels are shifted up to 8 bits with the low bits left at zero, so white is read
            // as 248, 248, 248 in 555 and as 248, 252, 248 in 565.
            if (PixelFormat16 == 555) {
                *o++ = static_cast<BYTE>((p & 0x7C00) >> 7);
                *o++ = static_cast<BYTE>((p & 0x03E0) >> 2);
            } else {
                *o++ = static_cast<BYTE>((p & 0xF800) >> 8);
                *o++ = static_cast<BYTE>((p & 0x07E0) >> 3);
            }
            *o++ = static_cast<BYTE>((p & 0x1F) << 3);
        }
    }
    Unlock2DSurface(surface);
    return out;
}

// The capture is sized by the surface, but rows are read with the block's width and height, so the
// two sizes must agree. The capture buffer is freed on each way out after it has been obtained.
void SaveScreenshotBMP(const char* fileName, BLOCK* block) {
    if (!block) return;
    BYTE* rgb = CaptureSurface24(block->surface);
    if (!rgb) {
        ClientDebugLog("No puedo capturar la pantalla.");
        return;
    }
    std::FILE* f = fileName ? GameFileOpen(fileName, "wb") : nullptr;
    if (!f) {
        ClientDebugLog("No puedo crear el fichero de capturar.");
        std::free(rgb);
        return;
    }
    const int w = block->width, h = block->height;
    const std::uint32_t image = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h) * 3;
    std::fwrite("BM", 1, 2, f);
    // The pixels start after 54 bytes of headers, 14 for the file and 40 for the image. A 640 x
    // 480 picture has 921600 bytes of pixels and makes a file of 921654.
    Put32(f, image + 54);
    Put16(f, 0);
    Put16(f, 0);
    Put32(f, 54);
    Put32(f, 40);
    Put32(f, static_cast<std::uint32_t>(w));
    Put32(f, static_cast<std::uint32_t>(h));
    Put16(f, 1);
    Put16(f, 24);
    Put32(f, 0);
    Put32(f, image);
    Put32(f, 4724);
    Put32(f, 4724);
    Put32(f, 0);
    Put32(f, 0);
    std::vector<BYTE> row(static_cast<size_t>(w) * 3);
    // A BMP with a positive height stores its bottom row first, and each pixel as blue, green,
    // red, so both the rows and the channels are turned round.
    for (int y = h - 1; y >= 0; --y) {
        const BYTE* src = rgb + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            row[x * 3 + 0] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3 + 0];
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
    std::free(rgb);
}

void CopyScreenToBackBuffer() {
    RECT r{};
    GetWindowRect(MainWindow, &r);
    if (!FrontBlock || !BackBlock) return;
    // The front surface covers the whole screen, so the window's screen position is the source
    // offset.
    Blit(FrontBlock->surface, BackBlock->surface, r.left, r.top, 640, 480, 0, 0, 0);
}

// The search also matches directories, so true does not prove that the path can be opened as a
// file.
bool FileExists(const char* path) {
    if (!path) return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

void End2DFrame() {}

void FillRectBounded(IDirectDrawSurface7* surface, int x, int y, int w, int h, WORD colour, int right, int bottom) {
    // Passing x and y as the left and top edges makes those cuts zero, which leaves the right and
    // bottom as the only limits. ClipRect2D plays no part, so the caller must keep x and y inside
    // the surface.
    const Trim t = TrimToClip(x, y, w, h, x, y, right, bottom);
    if (t.width > 0 && t.height > 0) ColourFill(surface, x, y, t.width, t.height, colour);
}

void BlitRectKeyed(int left, int top, int right, int bottom, IDirectDrawSurface7* src, int dx, int dy,
                   IDirectDrawSurface7* dst) {
    BlitRectRetrying(left, top, right, bottom, src, dx, dy, dst, DDBLTFAST_SRCCOLORKEY);
}

void BlitRect(int left, int top, int right, int bottom, IDirectDrawSurface7* src, int dx, int dy,
              IDirectDrawSurface7* dst) {
    BlitRectRetrying(left, top, right, bottom, src, dx, dy, dst, DDBLTFAST_NOCOLORKEY);
}

void DrawLine(IDirectDrawSurface7* surface, int x1, int y1, int x2, int y2, WORD colour) {
    void* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    if (!Lock2DSurface(surface, &pixels, &pitch, &width, &height)) return;
    const int dx = x2 - x1, dy = y2 - y1;
    const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int x = x1, y = y1;
    // The drawing is unclipped as the library has always been; pixels outside
    // the surface are left out so that a long line cannot write past it.
    auto put = [&] {
        if (x >= 0 && y >= 0 && x < width && y < height) PutPixel16(pixels, x, y, pitch, colour);
    };
    // Steps one pixel along the longer axis and moves the other when the error falls below zero.
    // From (0, 0) to (4, 2) the error starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1),
    // (4,2). Both ends are drawn, and equal ends give one pixel.
    if (ax >= ay) {
        int err = ax / 2;
        for (int i = 0; i <= ax; ++i, x += sx) {
            put();
            err -= ay;
            if (err < 0) {
                y += sy;
                err += ax;
            }
        }
    } else {
        // The steep case is the same walk with the axes exchanged, so that no row is skipped.
        int err = ay / 2;
        for (int i = 0; i <= ay; ++i, y += sy) {
            put();
            err -= ax;
            if (err < 0) {
                x += sx;
                err += ay;
            }
        }
    }
    Unlock2DSurface(surface);
}

void LoadBitmapToSurface(const char* fileName, IDirectDrawSurface7* surface) {
    if (!surface) return;
    auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, fileName, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!bitmap) return;
    HDC dc = nullptr;
    // The surface stays locked while its device context is held, so ReleaseDC has to follow each
    // successful GetDC, even when the memory context could not be made.
    if (surface->GetDC(&dc) == DD_OK && dc) {
        HDC source = CreateCompatibleDC(nullptr);
        if (source) {
            BITMAP info{};
            GetObjectA(bitmap, sizeof info, &info);
            HBITMAP old = SelectObject(source, bitmap);
            BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
            // GDI does not delete a bitmap that is still selected into a context, so the old one
            // goes back before the deletions below.
            SelectObject(source, old);
            DeleteDC(source);
        }
        surface->ReleaseDC(dc);
    }
    DeleteObject(bitmap);
}

void ShadePixels16(const WORD* src, int srcSkip, WORD* dst, int dstSkip, int width, int height, int level) {
    // In 555 the level is made even, so 31 acts as 30. The mask below wraps instead of clamping:
    // level 32 becomes 0, which gives black.
    if (PixelFormat16 == 555) level &= ~1;
    level &= 31;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x + 1 < width; x += 2) {
            std::uint32_t pair;
            // Two pixels are handled at once, and memcpy lets a row start at an address that is
            // not a multiple of 4.
            std::memcpy(&pair, src + x, 4);
            const std::uint32_t v = ScalePair(pair, level);
            std::memcpy(dst + x, &v, 4);
        }
        src = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(src + width) + srcSkip);
        dst = reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(dst + width) + dstSkip);
    }
}

void BlendPixels16(const WORD* srcA, int skipA, const WORD* srcB, int skipB, WORD* dst, int dstSkip, int width,
                   int height, int level) {
    if (level > 31) level = 31;
    if (level < 0) level = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x + 1 < width; x += 2) {
            std::uint32_t a, b;
            std::memcpy(&a, srcA + x, 4);
            std::memcpy(&b, srcB + x, 4);
            // The two weights add up to 31, so each halving step is taken from exactly one of the
            // pictures and no channel can overflow. Two white 5-bit channels give 26 at each
            // level.
            const std::uint32_t v = ScalePair(a, level) + ScalePair(b, 31 - level);
            std::memcpy(dst + x, &v, 4);
        }
        srcA = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(srcA + width) + skipA);
        srcB = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(srcB + width) + skipB);
        dst = reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(dst + width) + dstSkip);
    }
}

BLOCK* NewFilledBlock(int w, int h, WORD colour, bool keyed) {
    if (w <= 0 || h <= 0) return nullptr;
    auto* block = new BLOCK();
    int depth = 0;
    if (!block->New(w, h, &depth, BF_SYSTEMMEMORY)) {
        FreeBlock(block);
        return nullptr;
    }
    // The fill uses the same packed colour as the key, so a keyed block starts out fully
    // transparent.
    FillSurface(block->surface, colour);
    if (keyed) SetColorKey(block->surface, colour);
    return block;
}

void FillSurface(IDirectDrawSurface7* surface, WORD colour) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (!surface || surface->GetSurfaceDesc(&desc) != DD_OK) return;
    ColourFill(surface, 0, 0, static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight), colour);
}

// Both surfaces are held at once, which the single flag of Lock2DSurface cannot track, so they are
// locked directly here. If the second lock fails, the first is released before returning.
int CopySurfacePixels(IDirectDrawSurface7* source, IDirectDrawSurface7* destination, int width, int rows) {
    DDSURFACEDESC2 from{}, to{};
    from.dwSize = to.dwSize = sizeof(DDSURFACEDESC2);
    if (!source || FAILED(source->Lock(nullptr, &from, DDLOCK_WAIT, nullptr))) {
        LogPrintf("\nERROR: Locking surface");
        return 0;
    }
    if (!destination || FAILED(destination->Lock(nullptr, &to, DDLOCK_WAIT, nullptr))) {
        source->Unlock(nullptr);
        LogPrintf("\nERROR: Locking surface");
        return 0;
    }
    // A depth image smaller than the screen is copied as far as it reaches.
    const auto fit = [](int n, DWORD a, DWORD b) {
        return n < 0 ? 0 : std::min({static_cast<DWORD>(n), a, b});
    };
    // Negative counts become 0, and the function still returns 1 with nothing copied. A request
    // for 640 between surfaces 800 and 512 wide copies 512 pixels, or 1024 bytes, from each row.
    const DWORD w = fit(width, from.dwWidth, to.dwWidth), h = fit(rows, from.dwHeight, to.dwHeight);
    const auto* in = static_cast<const BYTE*>(from.lpSurface);
    auto* out = static_cast<BYTE*>(to.lpSurface);
    for (DWORD y = 0; y < h; ++y)
        std::memcpy(out + static_cast<std::size_t>(y) * to.lPitch, in + static_cast<std::size_t>(y) * from.lPitch, w * 2);
    destination->Unlock(nullptr);
    source->Unlock(nullptr);
    return 1;
}
