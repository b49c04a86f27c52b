// Screen fades: sixteen tables scale a 16-bit pixel's channels, so blending
// two images at a level is two lookups and one addition a pixel.

#include "client/world/fading.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "Orvane/Video.h"
#include "client/toolkit/Tolvark2D.h"
#include "platform/ddraw.h"

// Cross-fades a rectangle of the screen from what is shown now to a block's image, and returns
// only when the fade is over. FadeRect builds the tables on first use, copies the old screen and
// the new image to system-memory surfaces, then blends and shows them pass by pass as the level
// falls from 15 to 0. The tables follow the pixel format read when they were built, so after a
// format change they must be freed before the next fade. Bit 0 of FadeEnabled switches fading on;
// the other bits are left alone.
std::uint32_t FadeEnabled = 1;
WORD* FadeTables[kFadeLevels] = {};
BYTE FadeTablesBuilt = 0;
// These defaults describe 5-6-5 pixels and stay in force when the screen's format cannot be read.
int FadeRedShift = 11, FadeGreenShift = 5;
DWORD FadeGreenMask = 0x7E0, FadeBlueMask = 0x1F;

void EnableFading() { FadeEnabled |= 1u; }

void DisableFading() { FadeEnabled &= ~1u; }

namespace {

// Gives a channel's shift from its mask: 0x7E0 gives 5. An empty mask gives 0 instead of looping
// for ever.
int TrailingZeros(DWORD mask) {
    int n = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

void Release(IDirectDrawSurface7*& s) {
    if (s) s->Release();
    s = nullptr;
}

// Each pixel of the w x h rectangle: out = table[level][from] + table[15 - level][to].
void BlendPass(IDirectDrawSurface7* out, IDirectDrawSurface7* from, IDirectDrawSurface7* to, int w, int h,
               int level) {
    int pitchOut = 0, pitchFrom = 0, pitchTo = 0;
    WORD* o = LockSurface(out, &pitchOut);
    WORD* a = LockSurface(from, &pitchFrom);
    WORD* b = LockSurface(to, &pitchTo);
    if (!o || !a || !b) {
        LogPrintf("\nError: fading: error locking surfaces");
    } else {
        // The two weights never add up to more than one, so no channel carries into its neighbour:
        // at level 8 two full reds of 31 give 15 + 13 = 28.
        const WORD* ta = FadeTables[level];
        const WORD* tb = FadeTables[15 - level];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                o[y * pitchOut + x] = static_cast<WORD>(ta[a[y * pitchFrom + x]] + tb[b[y * pitchTo + x]]);
    }
    // Each surface that did lock is unlocked, even when another failed, since DirectDraw will not
    // blit a locked surface.
    if (o) UnlockSurface(out);
    if (a) UnlockSurface(from);
    if (b) UnlockSurface(to);
}

// Shows a surface's w x h image at x, y: on the front buffer, or (windowed)
// on the back buffer, then presented.
bool Show(IDirectDrawSurface7* image, int sx, int sy, int x, int y, int w, int h) {
    VIDEO* v = CurrentVideo;
    if (v->fullScreen) return Blit(image, v->frontSurface, sx, sy, w, h, x, y, 0) == DD_OK;
    const bool ok = Blit(image, v->backSurface, sx, sy, w, h, x, y, 0) == DD_OK;
    PresentFrame();
    return ok;
}

}  // namespace

bool ReadFadePixelFormat() {
    if (!CurrentVideo || !CurrentVideo->frontSurface) return false;
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    if (CurrentVideo->frontSurface->GetPixelFormat(&format) != DD_OK) return false;
    FadeRedShift = TrailingZeros(format.dwRBitMask);
    FadeGreenMask = format.dwGBitMask;
    FadeGreenShift = TrailingZeros(format.dwGBitMask);
    FadeBlueMask = format.dwBBitMask;
    return true;
}

void BuildFadeTables() {
    for (WORD*& table : FadeTables)
        if (!table && !(table = new (std::nothrow) WORD[65536])) return;
    ReadFadePixelFormat();
    for (int level = 0; level < kFadeLevels; ++level) {
        // Level 15 is exactly 1 rather than 15/16, so the first pass shows the old screen
        // unchanged.
        const double f = level == 15 ? 1.0 : level / 16.0;
        WORD* table = FadeTables[level];
        for (unsigned c = 0; c < 65536; ++c) {
            if (f == 0) {
                table[c] = 0;
                continue;
            }
            // Red is shifted without a mask and blue masked without a shift, so red must be the
            // topmost channel and blue the lowest. In 5-6-5 at level 8, 0xFFFF splits into 31, 63,
            // 31, scales to 15, 31, 15 and is stored as 0x7BEF.
            const unsigned r = c >> FadeRedShift, g = (c & FadeGreenMask) >> FadeGreenShift, b = c & FadeBlueMask;
            table[c] = static_cast<WORD>((static_cast<unsigned>(r * f) << FadeRedShift) |
                                         (static_cast<unsigned>(g * f) << FadeGreenShift) |
                                         static_cast<unsigned>(b * f));
        }
    }
    FadeTablesBuilt = 1;
}

void FreeFadeTables() {
    FadeTablesBuilt = 0;
    for (WORD*& table : FadeTables) {
        delete[] table;
        table = nullptr;
    }
}

// System memory, because BlendPass reads every pixel with the processor, which is slow from video
// memory. The caller owns the reference.
IDirectDrawSurface7* CreateSysSurface(int width, int height) {
    IDirectDrawSurface7* s = nullptr;
    int depth = 0;
    if (!CreateSurface7(&s, width, height, &depth, BF_SYSTEMMEMORY)) return nullptr;
    return s;
}

// The pitch comes back in 16-bit pixels, not bytes: 1280 bytes give 640. On failure the result is
// null and the pitch is not written. Each successful lock needs its UnlockSurface.
WORD* LockSurface(IDirectDrawSurface7* surface, int* pitchPixels) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (!surface || surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return nullptr;
    *pitchPixels = static_cast<int>(desc.lPitch / 2);
    return static_cast<WORD*>(desc.lpSurface);
}

void UnlockSurface(IDirectDrawSurface7* surface) {
    if (surface) surface->Unlock(nullptr);
}

void FadeSurface(BLOCK* block, float seconds) {
    if (block) FadeRect(block, 0, 0, block->width, block->height, seconds);
}

void FadeRect(BLOCK* block, int x, int y, int w, int h, float seconds) {
    if (!block || !(FadeEnabled & 1u) || !CurrentVideo || !CurrentVideo->frontSurface || w <= 0 || h <= 0) return;
    if (!FadeTablesBuilt) BuildFadeTables();
    if (!FadeTablesBuilt) return;
    VIDEO* v = CurrentVideo;
    IDirectDrawSurface7 *from = CreateSysSurface(w, h), *out = from ? CreateSysSurface(w, h) : nullptr;
    IDirectDrawSurface7* image = nullptr;
    auto releaseAll = [&] {
        Release(from);
        Release(out);
        Release(image);
    };
    // A null out also covers a failed from, as out is only created after it.
    if (!out) {
        releaseAll();
        return;
    }
    SFCSetColorKey(from, 0xFF00FF);
    SFCSetColorKey(out, 0xFF00FF);
    // The back buffer is about to be overwritten in windowed mode, so its image must be copied out
    // before anything else is drawn there.
    if (block->surface == v->backSurface) {
        image = CreateSysSurface(w, h);
        if (!image) {
            releaseAll();
            return;
        }
        SFCSetColorKey(image, 0xFF00FF);
        if (Blit(v->backSurface, image, x, y, w, h, 0, 0, 0) != DD_OK) {
            LogPrintf("\nError blitting sfc backbuffer to temporal surface");
            releaseAll();
            return;
        }
    } else {
        image = block->copy ? block->copy : block->surface;
        // The extra reference lets releaseAll release image the same way whether it is borrowed or
        // created here.
        if (image) image->AddRef();
    }
    IDirectDrawSurface7* oldScreen = v->frontSurface;
    if (!v->fullScreen) {
        const RECT& p = v->presentRect;
        // Windowed, the front surface is the whole desktop, so the window's part is brought into
        // the back buffer first; x and y then count from the window's corner.
        Blit(v->frontSurface, v->backSurface, p.left, p.top, p.right - p.left, p.bottom - p.top, 0, 0, 0);
        oldScreen = v->backSurface;
    }
    if (!image || Blit(oldScreen, from, x, y, w, h, 0, 0, 0) != DD_OK) {
        LogPrintf("\nError blitting sfc front-buffer to source surface");
        releaseAll();
        return;
    }
    // The first pass (level 15, the old screen) measures one pass; the step
    // then spreads the levels over the time asked for.
    const DWORD start = GetTimer();
    float step = 1.0f;
    bool first = true;
    for (float level = 15.0f; level >= 0; level -= step) {
        BlendPass(out, from, image, w, h, static_cast<int>(level));
        if (!Show(out, 0, 0, x, y, w, h)) LogPrintf("\nError blitting temporal sfc to front-buffer");
        if (first) {
            first = false;
            const auto elapsed = static_cast<std::int32_t>(GetTimer() - start);
            if (elapsed < 0 || seconds <= 0) break;
            // The 15 levels are shared out by pass time: a 40 ms pass and a one second fade give a
            // step of 0.6, about 25 passes. The lower limit of 0.3 caps the count near 50 and
            // keeps the loop finite when the pass measures 0 ms.
            step = static_cast<float>(elapsed) * 0.001f * 15.0f / seconds;
            if (step < 0.3f) step = 0.3f;
        }
    }
    // The whole new image last. Windowed, the back buffer was overwritten by
    // the passes, so a back-buffer fade ends on the copy taken before them.
    if (!v->fullScreen && block->surface == v->backSurface)
        Show(image, 0, 0, x, y, w, h);
    else
        Show(block->surface, x, y, x, y, w, h);
    releaseAll();
}
