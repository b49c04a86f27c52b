// Surface helpers of the video system: creation from block flags, texture
// formats, 32-bit image conversion, locks, fills, blits, colour keys, and the
// texture fill of every mip level with its default palette.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdarg>
#include <cstring>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "Orvane/Video.h"
#include "platform/d3d.h"

// Creates DirectDraw surfaces and moves 32-bit pixels into them. CreateSurface7 turns block flags
// into a description and picks a format and a memory type. The writers then lock the surface, read
// its real format through PackingOf and pack each colour to match. A successful SFCLock has to be
// paired with SFCUnlock before GDI or blits use the surface. FillTextureLevels computes each mip
// level from the source image, while RebuildMipLevels derives each from the level above. The
// description, the texture settings and LastSurfaceMemory are shared, so creation is not
// reentrant.
int TextureShift = 0;
// Nonzero averages the pixels that fall under a mip pixel; zero takes just the top-left one. Both
// mip builders obey it.
int TextureFiltering = 1;

namespace {

// Stored in dwSize of each surface description, which DirectDraw checks before it accepts the
// record.
constexpr DWORD kSurfaceDescSize = 124;

// The one description CreateSurface7 refills on every call.
DDSURFACEDESC2 SurfaceDesc;

// Gives the layout of a plain surface. Depths 15 and 16 both take 16 bits per pixel and differ in
// their masks, with five green bits against six. An unlisted depth returns a zeroed record, dwSize
// included.
DDPIXELFORMAT FormatForDepth(int depth) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    switch (depth) {
    // No masks are set, so PackingOf falls through its green tests to the palette flag.
    case 8: f.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB; f.dwRGBBitCount = 8; break;
    case 15: f.dwFlags = DDPF_RGB; f.dwRGBBitCount = 16; f.dwRBitMask = 0x7C00; f.dwGBitMask = 0x3E0; f.dwBBitMask = 0x1F; break;
    case 16: f.dwFlags = DDPF_RGB; f.dwRGBBitCount = 16; f.dwRBitMask = 0xF800; f.dwGBitMask = 0x7E0; f.dwBBitMask = 0x1F; break;
    case 24: case 32:
        f.dwFlags = DDPF_RGB;
        f.dwRGBBitCount = static_cast<DWORD>(depth);
        f.dwRBitMask = 0xFF0000;
        f.dwGBitMask = 0xFF00;
        f.dwBBitMask = 0xFF;
        break;
    default: f = DDPIXELFORMAT{}; break;
    }
    return f;
}

// Decides in CreateSurface7 whether textures are managed by DirectDraw or kept in system memory.
bool HardwareDevice() {
    return D3DDeviceGuid && (*D3DDeviceGuid == IID_IDirect3DHALDevice || *D3DDeviceGuid == IID_IDirect3DTnLHalDevice);
}

// The pixel layouts the engine writes 32-bit images into.
enum class Packing { None, Rgb565, Rgb555, Index332, Argb4444, Argb1555 };

// Alpha is tested first because 5:5:5 and 1:5:5:5 share the green mask 0x3E0. Layouts with no
// match, such as 24- and 32-bit RGB, give None, and the writers then store no pixels.
Packing PackingOf(const DDPIXELFORMAT& f) {
    if (f.dwRGBAlphaBitMask == 0) {
        if (f.dwGBitMask == 0x7E0) return Packing::Rgb565;
        if (f.dwGBitMask == 0x3E0) return Packing::Rgb555;
        if (f.dwFlags & DDPF_PALETTEINDEXED8) return Packing::Index332;
        return Packing::None;
    }
    if (f.dwRGBAlphaBitMask == 0xF000) return Packing::Argb4444;
    if (f.dwRGBAlphaBitMask == 0x8000) return Packing::Argb1555;
    return Packing::None;
}

// Writes one pixel; transparentBlack makes the alpha formats' black transparent
// (the texture fill) instead of opaque (the plain conversion).
void WritePixel(BYTE* row, int x, Packing packing, DWORD c, bool transparentBlack) {
    auto* row16 = reinterpret_cast<WORD*>(row);
    switch (packing) {
    case Packing::Rgb565: row16[x] = ColorTo565(c); break;
    case Packing::Rgb555: row16[x] = ColorTo555(c); break;
    case Packing::Index332: row[x] = ColorTo332(c); break;
    case Packing::Argb4444: {
        const WORD v = ColorTo444(c);
        // The test is on the packed value, so a dark colour whose kept bits are all zero counts as
        // black too.
        row16[x] = (transparentBlack && v == 0) ? 0 : static_cast<WORD>(v | 0xF000);
        break;
    }
    case Packing::Argb1555: {
        const WORD v = ColorTo555(c);
        row16[x] = (transparentBlack && v == 0) ? 0 : static_cast<WORD>(v | 0x8000);
        break;
    }
    case Packing::None: break;
    }
}

// Carries the request into the enumeration callback and the best match back out. A best.dwSize of
// 0 means nothing has been accepted yet.
struct FormatChoice {
    int depth;
    int wantAlpha;
    DDPIXELFORMAT best;
};

// Runs once per format the device offers. It returns D3DENUMRET_OK even for rejected formats,
// because any other answer would end the enumeration before the rest are compared.
HRESULT ChooseFormatCallback(DDPIXELFORMAT* f, LPVOID context) {
    auto* c = static_cast<FormatChoice*>(context);
    const bool pal = f->dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4);
    LogPrintf("\nFind format Texture: bpp: %d %s%s%s%s Mask RGBA: %08X %08X %08X %8X", static_cast<int>(f->dwRGBBitCount),
              (f->dwFlags & DDPF_ALPHA) ? "ALPHA (full)" : "", (f->dwFlags & DDPF_ALPHAPIXELS) ? "ALPHA (each_pixel) " : "",
              (f->dwFlags & DDPF_RGB) ? "RGB " : "", pal ? "PAL " : "", f->dwRBitMask, f->dwGBitMask, f->dwBBitMask,
              f->dwRGBAlphaBitMask);
    const int bits = static_cast<int>(f->dwRGBBitCount);
    // Alpha must match the request both ways: an opaque request refuses formats with alpha pixels.
    if (((f->dwFlags & DDPF_ALPHAPIXELS) != 0) != (c->wantAlpha != 0)) return D3DENUMRET_OK;
    // Leaves palettised formats of 8 bits and RGB formats above 8 bits.
    if ((bits <= 8 && !pal) || (bits > 8 && !(f->dwFlags & DDPF_RGB)) || bits < 8) return D3DENUMRET_OK;
    const int bestBits = static_cast<int>(c->best.dwRGBBitCount);
    // Too few bits counts as immensely far, so a wide enough format replaces a narrow first pick.
    // Asked for 16, a 32-bit format is 16 away and a 16-bit one 0 away.
    const auto distance = [&](int b) { return b < c->depth ? 1 << 30 : b - c->depth; };
    bool take = c->best.dwSize == 0;
    if (!take && bits >= c->depth && distance(bits) < distance(bestBits)) take = true;
    // At equal depth the larger mask sum wins: 5:6:5 adds up to 0xFFFF and 5:5:5 to 0x7FFF, so
    // 5:6:5 is preferred.
    if (!take && bits == bestBits && !c->wantAlpha &&
        f->dwRBitMask + f->dwGBitMask + f->dwBBitMask > c->best.dwRBitMask + c->best.dwGBitMask + c->best.dwBBitMask)
        take = true;
    // The same idea for alpha: mask 0xF000 beats 0x8000, so 4:4:4:4 is preferred to 1:5:5:5.
    if (!take && bits == bestBits && c->wantAlpha && f->dwRGBAlphaBitMask > c->best.dwRGBAlphaBitMask) take = true;
    if (take) {
        c->best = *f;
        LogPrintf(" [last Selected]");
    }
    return D3DENUMRET_OK;
}

}  // namespace

// CreateSurface7 calls this to get the device for its texture format search. While it is null no
// search runs and the requested pixel format stays zeroed.
IDirect3DDevice7* (*CurrentD3DDevice)() = nullptr;

// Without a device *format is left alone. Otherwise it is overwritten, with a zeroed record when
// no format qualified.
void ChoosePixelFormat(IDirect3DDevice7* device, int bitDepth, int wantAlpha, DDPIXELFORMAT* format) {
    if (!device) {
        LogPrintf("\nERROR: ChoosePixelFormat: D3DDevice NULL");
        return;
    }
    FormatChoice choice{bitDepth, wantAlpha, DDPIXELFORMAT{}};
    device->EnumTextureFormats(ChooseFormatCallback, &choice);
    *format = choice.best;
}

// Returns 1 with a surface the caller must release, or 0. *bitDepth works both ways: 0 asks for a
// default, and the choice is written back, 16 for textures and depth buffers and the video depth
// for plain surfaces.
int CreateSurface7(IDirectDrawSurface7** surface, int width, int height, int* bitDepth, DWORD flags) {
    if (!DDrawObject || width <= 0 || height <= 0) return 0;
    const bool hardware = CurrentVideo && CurrentVideo->hardware3D;
    // The description is shared between calls, so flags from the last surface must be cleared
    // first.
    SurfaceDesc = DDSURFACEDESC2{};
    SurfaceDesc.dwSize = kSurfaceDescSize;
    SurfaceDesc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    SurfaceDesc.dwWidth = static_cast<DWORD>(width);
    SurfaceDesc.dwHeight = static_cast<DWORD>(height);
    // Refers into the shared description, so the retry below changes what the second CreateSurface
    // call receives.
    DWORD& caps = SurfaceDesc.ddsCaps.dwCaps;
    bool automatic = false;
    if (flags & BF_TEXTURE) {
        SurfaceDesc.dwFlags |= DDSD_TEXTURESTAGE;
        caps |= DDSCAPS_TEXTURE;
        // Managed textures leave placement to DirectDraw, so neither memory flag is set for them.
        if (HardwareDevice()) SurfaceDesc.ddsCaps.dwCaps2 |= DDSCAPS2_TEXTUREMANAGE;
        else caps |= DDSCAPS_SYSTEMMEMORY;
        if (*bitDepth == 0) *bitDepth = 16;
        ChoosePixelFormat(CurrentD3DDevice ? CurrentD3DDevice() : nullptr, *bitDepth, (flags & BF_ALPHA) != 0,
                          &SurfaceDesc.ddpfPixelFormat);
        if (flags & BF_MIPMAP) {
            caps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
            SurfaceDesc.dwFlags |= DDSD_MIPMAPCOUNT;
            const int smaller = width < height ? width : height;
            // Counts halvings until the shorter side is 1: 256 x 64 gives 1 + log2(64) = 7 levels,
            // with short sides 64, 32, 16, 8, 4, 2 and 1.
            SurfaceDesc.dwMipMapCount = smaller < 2 ? 1 : 1 + static_cast<DWORD>(std::floor(std::log2(smaller)));
        }
    } else {
        if (flags & BF_ZBUFFER) {
            if (*bitDepth == 0) *bitDepth = 16;
            caps |= DDSCAPS_ZBUFFER;
            IDirect3D7* d3d = D3DObject;
            if (d3d && D3DDeviceGuid) {
                struct Search { int want; DDPIXELFORMAT best; } search{*bitDepth, DDPIXELFORMAT{}};
                d3d->EnumZBufferFormats(*D3DDeviceGuid, [](DDPIXELFORMAT* f, LPVOID ctx) -> HRESULT {
                    auto* s = static_cast<Search*>(ctx);
                    const int bits = static_cast<int>(f->dwZBufferBitDepth);
                    const int bestBits = static_cast<int>(s->best.dwZBufferBitDepth);
                    // Keeps the nearest depth without stencil bits; a tie goes to the later
                    // format. Asked for 16, the empty start is 16 away, an offered 24 is 8 away
                    // and replaces it, and a 16 then replaces that.
                    if (!(f->dwFlags & DDPF_STENCILBUFFER) && std::abs(bits - s->want) <= std::abs(bestBits - s->want))
                        s->best = *f;
                    return D3DENUMRET_OK;
                }, &search);
                SurfaceDesc.ddpfPixelFormat = search.best;
            }
        } else {
            if (*bitDepth == 0) *bitDepth = CurrentVideo ? CurrentVideo->bitDepth : 16;
            SurfaceDesc.ddpfPixelFormat = FormatForDepth(*bitDepth);
            caps |= DDSCAPS_OFFSCREENPLAIN;
        }
        if (flags & BF_SYSTEMMEMORY) {
            caps |= DDSCAPS_SYSTEMMEMORY;
        } else if (flags & BF_VIDEOMEMORY) {
            // With no memory flag, system memory is used when 3D is off, or when TextureShift is
            // set and the area passes the reduced limit. A shift of 1 makes that 128 * 128 = 16384
            // pixels, so 200 x 100 goes to system memory.
            caps |= DDSCAPS_VIDEOMEMORY;
        } else if (!hardware || (TextureShift != 0 && width * height > (256 >> TextureShift) * (256 >> TextureShift))) {
            caps |= DDSCAPS_SYSTEMMEMORY;
            automatic = true;
        }
    }
    if (FAILED(DDrawObject->CreateSurface(&SurfaceDesc, surface, nullptr))) {
        // Only a placement chosen automatically with 3D off earns a second try, in video memory.
        // Textures and explicit memory requests fail at once.
        if ((flags & (BF_TEXTURE | BF_VIDEOMEMORY | BF_SYSTEMMEMORY)) || hardware || !automatic) {
            LogPrintf("\nError creating surface %dx%dx%dbpp", width, height, *bitDepth);
            return 0;
        }
        LogPrintf("\nWarning: Superficie (Memory in mode auto) ha fallado, intentando crear en otro tipo de memoria");
        caps = (caps & ~DDSCAPS_SYSTEMMEMORY) | DDSCAPS_VIDEOMEMORY;
        if (FAILED(DDrawObject->CreateSurface(&SurfaceDesc, surface, nullptr))) {
            LogPrintf("\nError creating surface %dx%dx%dbpp", width, height, *bitDepth);
            *surface = nullptr;
            return 0;
        }
    }
    // Asked of the finished surface, so the log reports where it really landed.
    LastSurfaceMemory = GetSurfaceMemory(*surface);
    if (LastSurfaceMemory & 2)
        LogPrintf("\nSurface %dx%dx%dbpp has been created in video-memory %s", width, height, *bitDepth,
                  (LastSurfaceMemory & 8) ? "(no-local)" : "(local)");
    else
        LogPrintf("\nSurface %dx%dx%dbpp has been created in system-memory", width, height, *bitDepth);
    if ((flags & BF_TEXTURE) && hardware) LogPrintf(" (Flag: TEXTURE_MANAGE)");
    return 1;
}

// On success the caller owns the surface; the pixel buffer is only read and stays with its owner.
bool CreateSurfaceFromBuffer(const DWORD* pixels, IDirectDrawSurface7** surface, int width, int height,
                             int* bitDepth, DWORD flags) {
    if (!CreateSurface7(surface, width, height, bitDepth, flags)) return false;
    ConvertToSurface(*surface, pixels, width, height);
    LogPrintf("\nBuffer copy to Surface ");
    return true;
}

// pixels holds rows of exactly `width` values with no padding. A failed lock returns with nothing
// written.
void ConvertToSurface(IDirectDrawSurface7* surface, const DWORD* pixels, int width, int height) {
    DDSURFACEDESC2 desc{};
    auto* base = static_cast<BYTE*>(SFCLock(surface, &desc));
    if (!base) return;
    const Packing packing = PackingOf(desc.ddpfPixelFormat);
    // Indexed by the Packing value, so the texts must keep the order of that enum.
    static const char* const kMessages[] = {nullptr,
                                            "\nConverting to RGB 16 (5:6:5)",
                                            "\nConverting to RGB 16 (5:5:5)",
                                            "\nConverting to 8 Bit-Palettized (Use 3:3:2)",
                                            "\nConverting to RGB-Alpha 16 (4:4:4:4)",
                                            "\nConverting to RGB-Alpha 16 (1:5:5:5)"};
    if (packing != Packing::None) {
        LogPrintf("%s", kMessages[static_cast<int>(packing)]);
        // Never write past the surface, whatever size the caller claims.
        const int w = std::min<int>(width, static_cast<int>(desc.dwWidth));
        // Only the copied area shrinks; source rows still step by the caller's width, or the
        // picture would shear.
        const int h = std::min<int>(height, static_cast<int>(desc.dwHeight));
        for (int y = 0; y < h; ++y) {
            BYTE* row = base + static_cast<size_t>(y) * desc.lPitch;
            for (int x = 0; x < w; ++x) WritePixel(row, x, packing, pixels[static_cast<size_t>(y) * width + x], false);
        }
    }
    // Also reached when the packing is None, because the lock was taken regardless.
    SFCUnlock(surface);
}

// desc is reset and refilled, so it must not be null. A null result means the surface is not
// locked and must not be unlocked.
void* SFCLock(IDirectDrawSurface7* surface, DDSURFACEDESC2* desc) {
    *desc = DDSURFACEDESC2{};
    desc->dwSize = kSurfaceDescSize;
    if (!surface || FAILED(surface->Lock(nullptr, desc, DDLOCK_WAIT, nullptr))) {
        LogPrintf("\nError locking surface for get pointer to memory");
        return nullptr;
    }
    return desc->lpSurface;
}

// The row pitch is thrown away here; callers that step between rows need LockSurfacePtrPitch or
// SFCLock.
void* LockSurfacePtr(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 desc;
    return SFCLock(surface, &desc);
}

void* LockSurfacePtrPitch(IDirectDrawSurface7* surface, int* pitch) {
    DDSURFACEDESC2 desc;
    void* p = SFCLock(surface, &desc);
    // Written on success only, so after a failed lock the caller's value is unchanged.
    if (p && pitch) *pitch = desc.lPitch;
    return p;
}

int SFCUnlock(IDirectDrawSurface7* surface) {
    if (!surface || FAILED(surface->Unlock(nullptr))) {
        LogPrintf("\nError unlocking surface then get pointer to memory");
        return 0;
    }
    // Restore gives a lost surface its memory back but not its picture; the return value stays 1.
    if (surface->IsLost() == DDERR_SURFACELOST) surface->Restore();
    return 1;
}

// True tells the caller that the surface had been lost, so its contents need drawing again.
bool RestoreIfLost(IDirectDrawSurface7* surface) {
    if (!surface || surface->IsLost() != DDERR_SURFACELOST) return false;
    surface->Restore();
    return true;
}

namespace {

// A null area fills the whole surface. The fill value is packed by the current video depth, not by
// the surface's own format, and depths other than 15 and 16 return without a fill.
void ClearArea(IDirectDrawSurface7* surface, RECT* area, DWORD rgb) {
    if (!surface || !CurrentVideo) return;
    DDBLTFX fx{};
    fx.dwSize = 100;
    if (CurrentVideo->bitDepth == 16) fx.dwFillColor = ColorTo565(rgb);
    else if (CurrentVideo->bitDepth == 15) fx.dwFillColor = ColorTo555(rgb);
    else return;
    if (FAILED(surface->Blt(area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx))) LogPrintf("\nError clearing surface");
}

}  // namespace

void SFCClearRect(IDirectDrawSurface7* surface, int x, int y, int width, int height, DWORD rgb) {
    // Right and bottom are exclusive: x = 10 with width 20 covers columns 10 to 29.
    RECT r{x, y, x + width, y + height};
    ClearArea(surface, &r, rgb);
}

void SFCClear(IDirectDrawSurface7* surface, DWORD rgb) { ClearArea(surface, nullptr, rgb); }

void SFCFlip(IDirectDrawSurface7* surface) {
    // When the flip reports a loss, it is FrontBlock's surface that gets restored, not the one
    // passed in.
    if (surface && surface->Flip(nullptr, DDFLIP_WAIT) == DDERR_SURFACELOST && FrontBlock && FrontBlock->surface)
        FrontBlock->surface->Restore();
}

bool SFCBlt(IDirectDrawSurface7* source, IDirectDrawSurface7* destination) {
    // Null rectangles mean the whole source onto the whole destination, which Blt stretches when
    // the sizes differ.
    if (!destination || FAILED(destination->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr))) {
        LogPrintf("\nError transfering surface to other surface with Blt");
        return false;
    }
    return true;
}

bool SFCBltFast(IDirectDrawSurface7* source, IDirectDrawSurface7* destination, int x, int y) {
    // The coordinates turn unsigned in the call, where -1 would become 4294967295. BltFast does
    // not clip, so the source must fit completely at this position.
    if (!destination || x < 0 || y < 0 ||
        FAILED(destination->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), source, nullptr, DDBLTFAST_WAIT))) {
        LogPrintf("\nError transfering surface to other surface with BltFast");
        return false;
    }
    return true;
}

// Follows the rules of SFCBltFast with BackBlock's surface as the target; false when there is no
// back buffer.
bool BltFastToBackBuffer(IDirectDrawSurface7* source, int x, int y) {
    IDirectDrawSurface7* back = BackBlock ? BackBlock->surface : nullptr;
    if (!back || x < 0 || y < 0 ||
        FAILED(back->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), source, nullptr, DDBLTFAST_WAIT))) {
        LogPrintf("\nError transfering surface to Back-Buffer with BltFast");
        return false;
    }
    return true;
}

void SFCSetColorKey(IDirectDrawSurface7* surface, DWORD rgb) {
    if (!surface) return;
    const DWORD value = DDColorMatch(surface, rgb);
    // Equal low and high values make a key of exactly one colour.
    DDCOLORKEY key{value, value};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
}

// Finds the raw pixel value for 0xRRGGBB by setting pixel (0, 0) through GDI, reading it back
// under a lock and then putting the old pixel back. On a 5:6:5 surface 0xFF0000 reads back as
// 0xF800. Returns 0 for a null surface and 0xFFFFFFFF when the lock fails.
DWORD DDColorMatch(IDirectDrawSurface7* surface, DWORD rgb) {
    if (!surface) return 0;
    // COLORREF keeps red in its lowest byte, so the channels are swapped round.
    const COLORREF colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    // The surface's own GDI conversion decides the pixel value.
    COLORREF old = CLR_INVALID;
    HDC dc = nullptr;
    if (SUCCEEDED(surface->GetDC(&dc))) {
        old = GetPixel(dc, 0, 0);
        SetPixel(dc, 0, 0, colour);
        // The device context has to go before Lock, which fails while GDI still holds the surface.
        surface->ReleaseDC(dc);
    }
    DWORD result = 0xFFFFFFFF;
    DDSURFACEDESC2 desc{};
    desc.dwSize = kSurfaceDescSize;
    HRESULT hr;
    // Locks without the wait flag and polls until pending drawing on the surface is done.
    while ((hr = surface->Lock(nullptr, &desc, 0, nullptr)) == DDERR_WASSTILLDRAWING) {
    }
    if (SUCCEEDED(hr)) {
        const DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
        const int bytes = static_cast<int>((bits + 7) / 8);
        DWORD word = 0;
        // Read only the pixel's own bytes: a 1-pixel-wide row may be shorter than 4 bytes.
        std::memcpy(&word, desc.lpSurface, static_cast<size_t>(bytes > 4 ? 4 : bytes));
        // Clears bits beyond the pixel, 0xFFFF being the mask at 16 bits. A 32-bit word is taken
        // whole because shifting by 32 is undefined.
        result = bits < 32 ? word & ((1u << bits) - 1) : word;
        surface->Unlock(nullptr);
    }
    // Skipped when the old pixel could not be read or already had the colour.
    if (old != CLR_INVALID && old != colour && SUCCEEDED(surface->GetDC(&dc))) {
        SetPixel(dc, 0, 0, old);
        surface->ReleaseDC(dc);
    }
    return result;
}

// Either output may be null. Both stay unwritten on failure, so callers should set them
// beforehand.
int SFCGetSize(IDirectDrawSurface7* surface, int* width, int* height) {
    if (!surface) return 0;
    DDSURFACEDESC2 desc{};
    desc.dwSize = kSurfaceDescSize;
    if (FAILED(surface->GetSurfaceDesc(&desc)) || (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT))
        return 0;
    if (width) *width = static_cast<int>(desc.dwWidth);
    if (height) *height = static_cast<int>(desc.dwHeight);
    return 1;
}

// Returns 0 only when a lost front surface cannot be restored; having no front surface counts as
// success.
int RestoreFrontSurface() {
    IDirectDrawSurface7* front = FrontBlock ? FrontBlock->surface : nullptr;
    if (front && front->IsLost() == DDERR_SURFACELOST && FAILED(front->Restore())) return 0;
    return 1;
}

// Depths without a DDBD flag, 15 among them, return 0.
DWORD DepthToDDBD(int bitDepth) {
    switch (bitDepth) {
    case 1: return DDBD_1;
    case 2: return DDBD_2;
    case 4: return DDBD_4;
    case 8: return DDBD_8;
    case 16: return DDBD_16;
    case 24: return DDBD_24;
    case 32: return DDBD_32;
    default: return 0;
    }
}

// ---- Texture fill and default palette ---------------------------------------------

PALETTEENTRY DefaultPaletteEntry(int i) {
    // Spreads a 3:3:2 index over 0 to 255 per channel. Index 74 has red 2, green 2 and blue 2,
    // which gives 2 * 255 / 7 = 72, 72 and 2 * 255 / 3 = 170.
    return PALETTEENTRY{static_cast<BYTE>(((i >> 5) & 7) * 255 / 7), static_cast<BYTE>(((i >> 2) & 7) * 255 / 7),
                        static_cast<BYTE>((i & 3) * 255 / 3), 0};
}

namespace {

// The caller owns the returned reference; null when there is no DirectDraw object or creation
// fails.
IDirectDrawPalette* CreateDefaultPaletteObject() {
    PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i) entries[i] = DefaultPaletteEntry(i);
    IDirectDrawPalette* palette = nullptr;
    if (!DDrawObject || FAILED(DDrawObject->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr))) return nullptr;
    return palette;
}

}  // namespace

void AttachDefaultPalette(IDirectDrawSurface7* surface) {
    IDirectDrawPalette* palette = CreateDefaultPaletteObject();
    if (!palette) LogPrintf("\n\nERROR: CREATING SFC PALETTE 256 INDEXES!!!!!!!!!");
    // If creation failed this passes null, which detaches the surface's current palette.
    if (surface) surface->SetPalette(palette);
    if (palette) palette->Release();  // the surface holds its own reference
}

void BLOCK::CreateDefaultPalette() {
    if (palette) palette->Release();
    palette = CreateDefaultPaletteObject();
    if (!palette) LogPrintf("\n\nERROR: CREATING PALETTE 256 INDEXES!!!!!!!!!");
    // The new palette is already stored, so SetPalette skips the reference counting and just
    // attaches it to the surfaces.
    SetPalette(palette);
}

// The block holds one reference of its own to the palette. A null p drops it and detaches the
// surfaces.
void BLOCK::SetPalette(IDirectDrawPalette* p) {
    if (p != palette) {
        // The new reference is taken before the old one is dropped, so neither palette can vanish
        // midway.
        if (p) p->AddRef();
        if (palette) palette->Release();
        palette = p;
    }
    if (surface) surface->SetPalette(p);
    // surface and copy may be the same object, which then needs attaching only once.
    if (copy && copy != surface) copy->SetPalette(p);
}

// Reads from the block's copy, not from surface. CLR_INVALID is returned without a copy or a
// device context, and by GDI for a point outside.
COLORREF BLOCK::GetPixelGDI(int x, int y) {
    HDC dc = nullptr;
    if (!copy || FAILED(copy->GetDC(&dc))) return CLR_INVALID;
    const COLORREF c = GetPixel(dc, x, y);
    copy->ReleaseDC(dc);
    return c;
}

// Changes the copy only; nothing here carries the pixel over to surface.
void BLOCK::SetPixelGDI(int x, int y, COLORREF colour) {
    HDC dc = nullptr;
    if (!copy || FAILED(copy->GetDC(&dc))) return;
    SetPixel(dc, x, y, colour);
    copy->ReleaseDC(dc);
}

// Writes a picture into each level of a texture. pixels must hold block->width by block->height
// values, because the block's width is used as the row length.
void FillTextureLevels(BLOCK* block, const DWORD* pixels) {
    if (!block || !pixels || !block->surface) return;
    const int W = block->width, H = block->height;
    IDirectDrawSurface7* level = block->surface;
    // GetAttachedSurface returns later levels with a reference added, so the first gets one too
    // and the loop can release them alike.
    level->AddRef();  // each level's reference is dropped when it is done
    while (level) {
        int w = 0, h = 0;
        SFCGetSize(level, &w, &h);
        DDSURFACEDESC2 desc{};
        auto* base = static_cast<BYTE*>(SFCLock(level, &desc));
        const Packing packing = base ? PackingOf(desc.ddpfPixelFormat) : Packing::None;
        if (base) {
            // How many source pixels one level pixel covers: 256 wide onto a level of 64 gives fx
            // = 4, and with fy = 4 a scale of 1/16.
            const int fx = w ? W / w : 1, fy = h ? H / h : 1;
            const float scale = (fx * fy) != 0 ? 1.0f / static_cast<float>(fx * fy) : 1.0f;
            for (int y = 0; y < h && y * fy < H; ++y) {
                BYTE* row = base + static_cast<size_t>(y) * desc.lPitch;
                for (int x = 0; x < w && x * fx < W; ++x) {
                    const DWORD* box = pixels + static_cast<size_t>(y) * fy * W + static_cast<size_t>(x) * fx;
                    DWORD c = box[0];
                    if (TextureFiltering) {
                        DWORD r = 0, g = 0, b = 0;
                        for (int by = 0; by < fy; ++by)
                            for (int bx = 0; bx < fx; ++bx) {
                                const DWORD p = box[static_cast<size_t>(by) * W + bx];
                                r += (p >> 16) & 0xFF;
                                g += (p >> 8) & 0xFF;
                                b += p & 0xFF;
                            }
                        // The average is cut to a whole number per channel, so channels cannot
                        // spill into each other when packed.
                        c = (static_cast<DWORD>(static_cast<float>(r) * scale) << 16) |
                            (static_cast<DWORD>(static_cast<float>(g) * scale) << 8) |
                            static_cast<DWORD>(static_cast<float>(b) * scale);
                    }
                    WritePixel(row, x, packing, c, true);
                }
            }
            // Comes after the whole level is written because the softening looks at all four
            // neighbours of a pixel.
            if (packing == Packing::Argb4444 || packing == Packing::Argb1555)
                SoftenAlphaEdges(base, desc.lPitch, w, h, desc.ddpfPixelFormat);
            SFCUnlock(level);
            // Attached after the unlock; the indexes were packed as 3:3:2, which is what the
            // default palette decodes.
            if (packing == Packing::Index332) AttachDefaultPalette(level);
        }
        DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface7* next = nullptr;
        if (FAILED(level->GetAttachedSurface(&caps, &next))) next = nullptr;
        // Released only after the next level has been fetched through it.
        level->Release();
        level = next;
    }
}

// Treats black as transparent and reworks the alpha of coloured pixels beside it. Formats other
// than 4:4:4:4 and 1:5:5:5 are left as they are. The pixels must be locked, and pitch is in bytes.
void SoftenAlphaEdges(void* pixels, int pitch, int width, int height, const DDPIXELFORMAT& format) {
    const DWORD alpha = format.dwRGBAlphaBitMask;
    if (alpha != 0xF000 && alpha != 0x8000) return;
    const WORD colourMask = static_cast<WORD>(~alpha);
    auto at = [&](int x, int y) -> WORD& {
        return reinterpret_cast<WORD*>(static_cast<BYTE*>(pixels) + static_cast<size_t>(y) * pitch)[x];
    };
    const int dx[4] = {0, 0, -1, 1}, dy[4] = {-1, 1, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            WORD& p = at(x, y);
            if ((p & colourMask) != 0) {
                // 1:5:5:5: opaque when the scan reaches it (a later black neighbour may clear it again).
                if (alpha == 0x8000) p |= 0x8000;
                continue;
            }
            // Black loses its alpha bits, so opaque black 0xF000 becomes 0x0000.
            p &= colourMask;
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                WORD& n = at(nx, ny);
                if ((n & colourMask) == 0) continue;
                // A coloured neighbour drops to alpha 7 of 15 in 4:4:4:4, so 0xFFFF becomes
                // 0x7FFF. In 1:5:5:5 its single bit is cleared; for neighbours to the right and
                // below, the scan sets it again when it gets there.
                n = alpha == 0xF000 ? static_cast<WORD>((n & 0x0FFF) | 0x7000) : static_cast<WORD>(n & 0x7FFF);
            }
        }
    }
}

void SoftenBlockAlphaEdges(BLOCK* block) {
    if (!block) return;
    DDSURFACEDESC2 desc{};
    void* p = block->Lock(&desc);
    // Uses the pitch and format of the lock, but the block's own width and height.
    if (p) SoftenAlphaEdges(p, desc.lPitch, block->width, block->height, desc.ddpfPixelFormat);
    block->Unlock();
}

// Refreshes the lower mip levels after the top one has changed. Two levels are locked at a time,
// the upper as source and the next as target, and the target then becomes the source.
void RebuildMipLevels(BLOCK* block) {
    if (!block || !block->surface) return;
    DDSURFACEDESC2 upperDesc{};
    IDirectDrawSurface7* upper = block->surface;
    auto* upperBase = static_cast<BYTE*>(SFCLock(upper, &upperDesc));
    if (!upperBase) return;
    // The extra reference lets the loop release the top level in the same way as the attached
    // ones.
    upper->AddRef();
    // The layout is read once from the top level and applied to the whole chain. With neither
    // green mask, the levels are walked but not written.
    const bool is565 = upperDesc.ddpfPixelFormat.dwGBitMask == 0x7E0;
    const bool is555 = upperDesc.ddpfPixelFormat.dwGBitMask == 0x3E0;
    for (;;) {
        DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface7* level = nullptr;
        // No further level ends the loop; upper is still locked and referenced here and is
        // released after it.
        if (FAILED(upper->GetAttachedSurface(&caps, &level))) break;
        DDSURFACEDESC2 desc{};
        auto* base = static_cast<BYTE*>(SFCLock(level, &desc));
        if (!base) {
            level->Release();
            break;
        }
        const int w = static_cast<int>(desc.dwWidth), h = static_cast<int>(desc.dwHeight);
        if (is565 || is555) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    int sr = 0, sg = 0, sb = 0;
                    // With four samples, target pixel (3, 1) averages columns 6 and 7 of rows 2
                    // and 3 above; with one it takes just (6, 2).
                    const int samples = TextureFiltering ? 4 : 1;
                    for (int k = 0; k < samples; ++k) {
                        // A 1-pixel side has no second row or column above it: clamp.
                        const int ux = std::min<int>(2 * x + (k & 1), static_cast<int>(upperDesc.dwWidth) - 1);
                        const int uy = std::min<int>(2 * y + (k >> 1), static_cast<int>(upperDesc.dwHeight) - 1);
                        const WORD p = reinterpret_cast<const WORD*>(upperBase + static_cast<size_t>(uy) * upperDesc.lPitch)[ux];
                        int r, g, b;
                        // Channels are averaged unpacked, because adding packed values would carry
                        // bits from one channel into the next.
                        if (is565) Unpack565(p, &r, &g, &b);
                        else Unpack555(p, &r, &g, &b);
                        sr += r;
                        sg += g;
                        sb += b;
                    }
                    const WORD v = is565 ? RGBTo565(sr / samples, sg / samples, sb / samples)
                                         : RGBTo555(sr / samples, sg / samples, sb / samples);
                    reinterpret_cast<WORD*>(base + static_cast<size_t>(y) * desc.lPitch)[x] = v;
                }
            }
        }
        // The finished source is let go while the new level stays locked, so upperBase remains
        // valid for the next round.
        SFCUnlock(upper);
        upper->Release();
        upper = level;
        upperBase = base;
        upperDesc = desc;
    }
    SFCUnlock(upper);
    upper->Release();
}

void RestoreAllBlocks() {
    // The engine's block list has no writer; nothing is linked into it.
}
