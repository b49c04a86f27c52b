// The Direct3D device of the engine: creation on the back buffer with its
// Z-buffer, capability log, blend-mode adaptation, viewport and clears, and the
// caches that keep per-object state changes from reaching the device twice.

#include "Orvane/Video3D.h"

#include <cstdlib>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "Orvane/Video.h"

// Brings up Direct3D 7 on the video system's back surface, then filters the state that drawing
// code sends to the device. Init is the main path: it obtains the Direct3D object, makes and
// attaches the Z-buffer, creates the device, and turns the reported capabilities into texture
// limits and blend factors. The video system must be initialised first, because the surfaces, the
// render size and the hardware flag come from CurrentVideo. Later calls share the global
// D3DDevice; CurrentBlendMode and BoundTexture mirror what it was last told, so ReleaseDevice
// resets both. ReleaseVideo3D undoes the work, device before Z-buffer.
DWORD BlendMode[kBlendModes][2] = {
    {D3DBLEND_ONE, D3DBLEND_ZERO},      {D3DBLEND_ONE, D3DBLEND_ONE},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE},  {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR}, {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
};

VIDEO3D Video3D;
// Constant initialisation runs before constructors with side effects, so this null does not wipe
// out the pointer that the constructor of Video3D stores, although it stands below that object.
VIDEO3D* CurrentVideo3D = nullptr;
IDirect3DDevice7* D3DDevice = nullptr;
int CurrentBlendMode = 0;
IDirectDrawSurface7* BoundTexture = nullptr;
DWORD ColorKeyCache = 0;
DWORD ZWriteCache = 1;
DWORD D3DXReady = 0;
int TextureMinWidth = 2, TextureMinHeight = 2, TextureMaxWidth = 256, TextureMaxHeight = 256, TextureMaxRatio = 1;

namespace {

D3DRECT ClearRectRecord{};

// State of the depth-format search.
int DepthFormatsSeen = 0;
// Zero at the start of a search, so with 16 bits wanted the first candidate may be at most 16 bits
// away from the request.
int BestDepthBits = 0;
int WantedDepthBits = 0;
int WantedStencil = 0;

// Without a video system both sizes are zero, which makes SetViewport reject every rectangle.
void RenderSize(int* w, int* h) {
    *w = CurrentVideo ? CurrentVideo->renderWidth : 0;
    *h = CurrentVideo ? CurrentVideo->renderHeight : 0;
}

IDirectDrawSurface7* BackSurface() { return CurrentVideo ? CurrentVideo->backBlock.surface : nullptr; }
IDirectDrawSurface7* FrontSurface() { return CurrentVideo ? CurrentVideo->frontBlock.surface : nullptr; }

// Called once per format by EnumZBufferFormats; the context pointer is the caller's output format,
// while the wish and the best match so far travel in the file-level variables that FindDepthBuffer
// resets.
HRESULT DepthFormatCallback(DDPIXELFORMAT* f, LPVOID context) {
    auto* out = static_cast<DDPIXELFORMAT*>(context);
    LogPrintf("\nEnum Depth Buffer %d", DepthFormatsSeen++);
    if (!(f->dwFlags & DDPF_ZBUFFER)) return D3DENUMRET_OK;
    const bool stencil = (f->dwFlags & DDPF_STENCILBUFFER) != 0;
    const int bits = static_cast<int>(f->dwZBufferBitDepth);
    LogPrintf("\n\tDepth Buffer: ZBuffer");
    LogPrintf("\n\tStencil Buffer support: %s", stencil ? "YES" : "NO");
    LogPrintf("\n\tBits DepthBuffer: %d", bits);
    LogPrintf("\n\tBits ZBuffer: %d", bits);
    LogPrintf("\n\tMask Zbuffer: %8X", static_cast<unsigned>(f->dwZBitMask));
    LogPrintf("\n\tBits StencilBuffer: %d", static_cast<int>(f->dwStencilBitDepth));
    LogPrintf("\n\tMask Stencilbuffer: %8X", static_cast<unsigned>(f->dwStencilBitMask));
    // The stencil wish is a strict filter and the depth is a nearest match, with ties going to the
    // later format. With 16 bits wanted, a 24-bit format is taken first (8 <= 16), a 16-bit one
    // then replaces it (0 <= 8), and a 32-bit one after that is refused (16 > 0).
    if (std::abs(bits - WantedDepthBits) <= std::abs(BestDepthBits - WantedDepthBits) &&
        stencil == (WantedStencil != 0)) {
        BestDepthBits = bits;
        *out = *f;
        LogPrintf("\n\t<< Best depth buffer >>");
    }
    // Returning OK even after an exact match keeps the enumeration going, so the log lists the
    // remaining formats too.
    return D3DENUMRET_OK;
}

// The thirteen lines of one blend caps word.
void LogBlendCaps(DWORD caps) {
    // The tabs make up for the different name lengths, so that the Yes/No column lines up in the
    // log.
    static const struct { DWORD flag; const char* name; const char* tabs; } kFlags[] = {
        {D3DPBLENDCAPS_BOTHINVSRCALPHA, "BOTHINVSRCALPHA", ""}, {D3DPBLENDCAPS_BOTHSRCALPHA, "BOTHSRCALPHA", "\t"},
        {D3DPBLENDCAPS_DESTALPHA, "DESTALPHA", "\t\t"},         {D3DPBLENDCAPS_DESTCOLOR, "DESTCOLOR", "\t\t"},
        {D3DPBLENDCAPS_INVDESTALPHA, "INVDESTALPHA", "\t"},     {D3DPBLENDCAPS_INVDESTCOLOR, "INVDESTCOLOR", "\t"},
        {D3DPBLENDCAPS_INVSRCALPHA, "INVSRCALPHA", "\t"},       {D3DPBLENDCAPS_INVSRCCOLOR, "INVSRCCOLOR", "\t"},
        {D3DPBLENDCAPS_ONE, "ONE", "\t\t\t"},                   {D3DPBLENDCAPS_SRCALPHA, "SRCALPHA", "\t\t"},
        {D3DPBLENDCAPS_SRCALPHASAT, "SRCALPHASAT", "\t"},       {D3DPBLENDCAPS_SRCCOLOR, "SRCCOLOR", "\t\t"},
        {D3DPBLENDCAPS_ZERO, "ZERO", "\t\t\t"},
    };
    for (const auto& f : kFlags) LogPrintf("\n\t\t\t%s: %s%s", f.name, f.tabs, (caps & f.flag) ? "Yes" : "No");
}

constexpr const char* kStars87 = "\n***************************************************************************************";
constexpr const char* kStars79 = "\n*******************************************************************************";

void Boxed(const char* stars, const char* message) {
    LogPrintf("%s", stars);
    LogPrintf("%s", message);
    LogPrintf("%s", stars);
}

// Reads the global at the time of the call, so whoever holds this hook follows a device that has
// been released and created again.
IDirect3DDevice7* TheDevice() { return D3DDevice; }

// Looks the Z-buffer up on each call for the same reason: CreateZBuffer may replace it.
IDirectDrawSurface7* WatchedZBuffer() { return CurrentVideo3D ? CurrentVideo3D->zBuffer : nullptr; }

}  // namespace

// ---- VIEWPORT ------------------------------------------------------------------------

void VIEWPORT::Set(int x_, int y_, int width_, int height_) {
    // The position has to be stored before SetRect runs, because SetBounds adds x and y to the
    // relative bounds. Set(10, 0, 100, 50) gives left 10 and right 110, with the depth range put
    // back to 1..10000.
    x = x_, y = y_, width = width_, height = height_;
    SetRect(0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_), 1.0f, 10000.0f);
    changed = 1;
}

void VIEWPORT::SetRect(float l, float t, float r, float b, float n, float f) {
    SetBounds(l, t, r, b);
    nearZ = n;
    farZ = f;
}

void VIEWPORT::SetBounds(float l, float t, float r, float b) {
    // The arguments are offsets from the viewport origin, while the stored bounds are absolute
    // render-target coordinates.
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    left = fx + l, top = fy + t, right = fx + r, bottom = fy + b;
    changed = 1;
}

void VIEWPORT::SetFullScreen() {
    if (CurrentVideo) Set(0, 0, CurrentVideo->renderWidth, CurrentVideo->renderHeight);
}

void VIEWPORT::Apply() {
    if (!CurrentVideo3D) return;
    // The integer rectangle is what goes to the device; the float bounds and the depth range stay
    // in this record. With no current 3D object the early return leaves the changed flag set, so a
    // later call can still send it.
    CurrentVideo3D->SetViewport(x, y, width, height);
    changed = 0;
}

void VIEWPORT::ApplyFullScreen() {
    if (!CurrentVideo3D) return;
    // Sends the full render size without altering the rectangle kept in this record.
    int w, h;
    RenderSize(&w, &h);
    CurrentVideo3D->SetViewport(0, 0, w, h);
    changed = 0;
}

void VIEWPORT::Move(int dx, int dy) {
    // Shifts the integer origin; left, top, right and bottom keep their values until Set, SetRect
    // or SetBounds computes them again.
    x += dx, y += dy;
    changed = 1;
}

void VIEWPORT::Scale(float sx, float sy) {
    // The casts drop the fraction, so a width of 101 scaled by 0.5 becomes 50. The float bounds
    // are not scaled.
    x = static_cast<int>(static_cast<float>(x) * sx);
    width = static_cast<int>(static_cast<float>(width) * sx);
    y = static_cast<int>(static_cast<float>(y) * sy);
    height = static_cast<int>(static_cast<float>(height) * sy);
    changed = 1;
}

// ---- VIDEO3D -------------------------------------------------------------------------

VIDEO3D::VIDEO3D() { CurrentVideo3D = this; }

VIDEO3D::~VIDEO3D() {
    // The global object dies after the platform's own statics; it only logs
    // when there is still something to release (the game releases it first).
    if (initialised) {
        LogPrintf("\nDestructor of VIDEO3D call");
        // ReleaseVideo3D works on the current object, hence the check that this is the one it
        // would release.
        if (CurrentVideo3D == this) ReleaseVideo3D();
    }
    if (CurrentVideo3D == this) CurrentVideo3D = nullptr;
}

// Returns 1 when the device is ready and 0 at the first step that fails. It may be called again:
// the earlier device and Z-buffer are released on the way, while the Direct3D object is reused.
int VIDEO3D::Init() {
    CurrentVideo3D = this;
    // The engine's surfaces reach the device through these hooks.
    plat::InstallSoftwareDevice();
    CurrentD3DDevice = TheDevice;
    LostCheckZBuffer = WatchedZBuffer;
    if (!CurrentVideo || !CurrentVideo->initialised) {
        LogPrintf("\nError: Video System has been not initialized");
        return 0;
    }
    // A repeated start drops the old device before CreateZBuffer replaces the depth surface that
    // the device draws with.
    ReleaseDevice();
    if (!CreateDirect3D()) return 0;
    // The GUID is compared by value. The resulting hardware3D flag must be set before
    // CreateZBuffer, which chooses video or system memory by it.
    if (D3DDeviceGuid && *D3DDeviceGuid == IID_IDirect3DHALDevice) {
        LogPrintf("\nSystem is using HAL: Set RenderState HIGH quality");
        CurrentVideo->hardware3D = 1;
    } else if (D3DDeviceGuid && *D3DDeviceGuid == IID_IDirect3DTnLHalDevice) {
        LogPrintf("\nSystem is using TnLHAL: Set RenderState VERY HIGH quality");
        CurrentVideo->hardware3D = 1;
    } else {
        LogPrintf("\nSystem is using HEL: Set RenderState LOW quality");
        CurrentVideo->hardware3D = 0;
    }
    // The order matters: the Z-buffer has to hang on the back surface before a device is created
    // on that surface, because Direct3D 7 takes its depth buffer from the render target's
    // attachments.
    if (!CreateZBuffer() || !CreateDevice()) return 0;
    LogDeviceCaps();
    if (!InitViewport() || !InitD3DX()) return 0;
    if (IDirectDrawSurface7* back = BackSurface()) {
        LogPrintf("\nSetRenderTarget (BackBuffer)");
        D3DDevice->SetRenderTarget(back, 0);
    } else if (IDirectDrawSurface7* front = FrontSurface()) {
        LogPrintf("\nSetRenderTarget (FrontBuffer)");
        D3DDevice->SetRenderTarget(front, 0);
    } else {
        LogPrintf("\nNo se puede asignar RenderTarget --> No BackBuffer o FrontBuffer creado");
        return 0;
    }
    // Needs the caps that CreateDevice has read; until this call the blend table still holds its
    // previous factors.
    AdaptBlendModes(caps.dpcTriCaps.dwSrcBlendCaps, caps.dpcTriCaps.dwDestBlendCaps);
    initialised = 1;
    CurrentVideo->SetViewport(0, 0, static_cast<float>(CurrentVideo->renderWidth),
                              static_cast<float>(CurrentVideo->renderHeight), 2.0f, 10000.0f);
    // 1.0 is the farthest depth, so the first geometry drawn passes the usual nearer-wins test.
    ClearZBuffer(1.0f);
    return 1;
}

int VIDEO3D::InitWithVideo(int width, int height, int bpp, int backBufferCount, int windowed) {
    // The video system comes first because Init refuses to run without it; a failure there leaves
    // the 3D side untouched.
    if (!CurrentVideo || !CurrentVideo->Init(width, height, bpp, backBufferCount, windowed)) return 0;
    return Init();
}

int VIDEO3D::CreateDirect3D() {
    if (!DDrawObject) return 0;
    if (D3DObject) return 1;  // kept from an earlier start; the video system releases it
    void* out = nullptr;
    if (FAILED(DDrawObject->QueryInterface(IID_IDirect3D7, &out))) {
        LogPrintf("\nError creando objeto Direct 3D 7");
        return 0;
    }
    D3DObject = static_cast<IDirect3D7*>(out);
    LogPrintf("\nObjeto Direct 3D 7 creado");
    return 1;
}

// Tries the preferred memory and then the other kind, and succeeds if the surface also attaches to
// the back surface.
int VIDEO3D::CreateZBuffer() {
    if (!DDrawObject) return 0;
    ReleaseZBuffer();
    DDPIXELFORMAT format{};
    // The search may find nothing and then leaves the format untouched. As the record starts
    // zeroed, a bit depth of 0 further down means that no format matched.
    FindDepthBuffer(&format, 16, 0);
    const bool video = CurrentVideo && CurrentVideo->hardware3D;
    int w, h;
    RenderSize(&w, &h);
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | (video ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    // LastSurfaceMemory is 2 for video memory and 1 for system memory; the retry and the log line
    // below depend on it.
    LastSurfaceMemory = video ? 2 : 1;
    desc.dwWidth = static_cast<DWORD>(w);
    desc.dwHeight = static_cast<DWORD>(h);
    desc.ddpfPixelFormat = format;
    if (format.dwZBufferBitDepth == 0) return 0;
    LogPrintf("\nCreating ZBuffer surface");
    if (FAILED(DDrawObject->CreateSurface(&desc, &zBuffer, nullptr))) {
        zBuffer = nullptr;
        LogPrintf("\nWARNING: No se pudo crear superficie Z-Buffer en ");
        // The second attempt swaps the memory kind and keeps size and format, since the first
        // failure may come from a lack of room in that one kind.
        if (LastSurfaceMemory == 2) {
            LogPrintf("video-memory, intentado system-memory: ");
            desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
            LastSurfaceMemory = 1;
        } else {
            LogPrintf("system-memory, intentado video-memory: ");
            desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
            LastSurfaceMemory = 2;
        }
        if (FAILED(DDrawObject->CreateSurface(&desc, &zBuffer, nullptr))) {
            zBuffer = nullptr;
            LogPrintf("\nError al crear superficie Z-Buffer");
            return 0;
        }
    }
    LogPrintf("\nZBuffer surface created in %s", LastSurfaceMemory == 2 ? "video-memory" : "system-memory");
    IDirectDrawSurface7* back = BackSurface();
    // Without a back surface there is nothing to attach to, and the result is 0 although the depth
    // surface exists.
    return back && SUCCEEDED(back->AddAttachedSurface(zBuffer)) ? 1 : 0;
}

int VIDEO3D::CreateDevice() {
    if (!D3DObject) return 0;
    ReleaseDevice();
    LogPrintf("\nCreating device 3D 3");
    IDirectDrawSurface7* back = BackSurface();
    // A configured GUID is tried alone, with no fallback to another device. The chain in
    // CreateDefaultDevice is for the case where no GUID or no back surface is set.
    if (D3DDeviceGuid && back) {
        if (FAILED(D3DObject->CreateDevice(*D3DDeviceGuid, back, &D3DDevice))) {
            D3DDevice = nullptr;
            LogPrintf("\nError creating device 3D 3");
            return 0;
        }
        LogPrintf("\nDevice 3D 3 created");
    } else if (!CreateDefaultDevice()) {
        return 0;
    }
    LogPrintf("\nGetting 3DDevice-caps");
    // LogDeviceCaps and AdaptBlendModes work from this copy, so it has to be filled before either
    // of them runs.
    D3DDevice->GetCaps(&caps);
    return 1;
}

int VIDEO3D::CreateDefaultDevice() {
    IDirectDrawSurface7* back = BackSurface();
    // Nulls the global device after a failed attempt, so that the D3DDevice checks elsewhere do
    // not take a leftover value for a live device.
    auto attempt = [&](const GUID& guid) {
        if (!back || FAILED(D3DObject->CreateDevice(guid, back, &D3DDevice))) {
            D3DDevice = nullptr;
            return false;
        }
        return true;
    };
    LogPrintf("\nCreando dispositivo 3D HAL");
    bool made = attempt(IID_IDirect3DHALDevice);
    // The HAL result decides the flag, so a software device from the chain below runs with
    // hardware3D at 0.
    if (CurrentVideo) CurrentVideo->hardware3D = made ? 1 : 0;
    if (made) {
        LogPrintf("\n*** USING HARDWARE ACELERATION ***");
    } else {
        LogPrintf("\nError creando dispositivo 3D HAL");
        static const struct { const GUID* guid; const char* trying; const char* failed; } kChain[] = {
            {&IID_IDirect3DRGBDevice, "\nCreando dispositivo 3D RGB", "\nError creando dispositivo 3D RGB"},
            {&IID_IDirect3DMMXDevice, "\nCreando dispositivo 3D MMX", "\nError creando dispositivo 3D MMX"},
            {&IID_IDirect3DRampDevice, "\nCreando dispositivo 3D RAMP", "\nError creando dispositivo 3D RAMP"},
        };
        // Stops at the first software device that can be created, in the order RGB, MMX, Ramp.
        for (const auto& c : kChain) {
            LogPrintf("%s", c.trying);
            if ((made = attempt(*c.guid))) break;
            LogPrintf("%s", c.failed);
        }
    }
    if (!made) {
        LogPrintf("\nError, no se creo ningun dispositivo 3D");
        return 0;
    }
    LogPrintf("\nDispositivo creado correctamente");
    return 1;
}

// Can be called with no device present; it then just logs that and returns.
void VIDEO3D::ReleaseDevice() {
    LogPrintf("\nReleasing Direct3DDevice");
    if (!D3DDevice) {
        LogPrintf("\nNo, release Direct3DDevice, because don't exist it");
        return;
    }
    D3DDevice->Release();
    D3DDevice = nullptr;
    // A new device starts with no texture bound and blending off, so the caches must say the same.
    // With a stale BoundTexture, BindTexture would skip a texture that the new device has not
    // received.
    BoundTexture = nullptr;
    CurrentBlendMode = 0;
    LogPrintf("\nDirect3DDevice release");
}

void VIDEO3D::ReleaseZBuffer() {
    LogPrintf("\nReleasing ZBuffer");
    if (!zBuffer) {
        LogPrintf("\nNo, release ZBuffer, because don't exist it");
        return;
    }
    // Detaching comes first, because the attachment holds its own reference to the depth surface;
    // Release then gives up ours.
    if (IDirectDrawSurface7* back = BackSurface()) back->DeleteAttachedSurface(0, zBuffer);
    zBuffer->Release();
    zBuffer = nullptr;
    LogPrintf("\nZBuffer release");
}

// The Z-buffer is tried even when the front surface failed, and either failure makes the result 0.
// DirectDraw restores the memory but not the contents, so depth must be cleared before it is used
// again.
int VIDEO3D::RestoreSurfaces() {
    int ok = RestoreFrontSurface();
    if (zBuffer && zBuffer->IsLost() == DDERR_SURFACELOST && FAILED(zBuffer->Restore())) ok = 0;
    return ok ? 1 : 0;
}

// Does more than log: it copies the device's texture size limits into the globals that replace the
// defaults.
void VIDEO3D::LogDeviceCaps() {
    const bool hardware = CurrentVideo && CurrentVideo->hardware3D;
    const bool zCaps = CurrentVideo && (CurrentVideo->hardwareCaps.ddsCaps.dwCaps & DDSCAPS_ZBUFFER);
    // The DirectDraw caps bit matters just for hardware; without hardware 3D the answer is YES,
    // because software devices do their own depth testing.
    LogPrintf("\nZ Buffer support: %s", !hardware || zCaps ? "YES" : "NO");
    const DWORD raster = caps.dpcTriCaps.dwRasterCaps;
    LogPrintf("\nW Buffer support: %s", (raster & D3DPRASTERCAPS_WBUFFER) ? "YES" : "NO");
    LogPrintf((raster & D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT) ? "\nDevice support antialiasing sort dependent"
                                                               : "\nDevice don't support antialiasing sort dependent");
    LogPrintf((raster & D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT) ? "\nDevice support antialiasing sort independent"
                                                                 : "\nDevice don't support antialiasing sort independent");
    TextureMinWidth = static_cast<int>(caps.dwMinTextureWidth);
    TextureMinHeight = static_cast<int>(caps.dwMinTextureHeight);
    TextureMaxWidth = static_cast<int>(caps.dwMaxTextureWidth);
    TextureMaxHeight = static_cast<int>(caps.dwMaxTextureHeight);
    TextureMaxRatio = static_cast<int>(caps.dwMaxTextureAspectRatio);
    LogPrintf("\nMinimal size of textures: %dx%d", TextureMinWidth, TextureMinHeight);
    LogPrintf("\nMaximum size of textures: %dx%d", TextureMaxWidth, TextureMaxHeight);
    LogPrintf("\nMax ratio of textures: %d", TextureMaxRatio);
    LogPrintf("\nMax simultaneous textures: %d", static_cast<int>(caps.wMaxSimultaneousTextures));
}

// Rewrites modes 1 to 3 of the shared table with factors the device supports. With full support
// they become ONE/ONE, SRCALPHA/ONE and SRCALPHA/INVSRCALPHA. If ONE is missing on both sides but
// the alpha factors exist, all three end up as SRCALPHA/INVSRCALPHA.
void VIDEO3D::AdaptBlendModes(DWORD src, DWORD dest) {
    LogPrintf("\nAlpha-Blending: Caps Source");
    LogBlendCaps(src);
    LogPrintf("\nAlpha-Blending: Caps Destyne");
    LogBlendCaps(dest);
    // Mode 1 is settled first because modes 2 and 3 fall back on its factors. If the source
    // supports neither choice, the factor already in the table stays.
    if (src & D3DPBLENDCAPS_ONE) {
        BlendMode[1][0] = D3DBLEND_ONE;
        Boxed(kStars87, "\n((SRC)) System support Constant-blending");
    } else if (src & D3DPBLENDCAPS_SRCALPHA) {
        BlendMode[1][0] = D3DBLEND_SRCALPHA;
        Boxed(kStars87, "\nWARNING:: ((SRC)) System don't support constant-blending, emulating with alpha-blending");
    } else {
        Boxed(kStars79, "\nWARNING:: ((SRC)) System don't support alpha-blending not constant-blending");
    }
    if (dest & D3DPBLENDCAPS_ONE) {
        BlendMode[1][1] = D3DBLEND_ONE;
    } else if (dest & D3DPBLENDCAPS_INVSRCALPHA) {
        BlendMode[1][1] = D3DBLEND_INVSRCALPHA;
    } else {
        // ZERO drops the destination colour, so the sprite simply overwrites what lies under it.
        BlendMode[1][1] = D3DBLEND_ZERO;
        Boxed(kStars79, "\nWARNING:: ((DEST)) System don't support constant-blending not alpha-blending");
    }
    if (src & D3DPBLENDCAPS_SRCALPHA) {
        BlendMode[2][0] = D3DBLEND_SRCALPHA;
        Boxed(kStars87, "\n((SRC)) System support alpha-blending");
    } else {
        BlendMode[2][0] = BlendMode[1][0];
        Boxed(kStars87, "\nWARNING:: ((SRC)) System don't support alpha-blending, emulating with constant-blending");
    }
    BlendMode[2][1] = BlendMode[1][1];
    BlendMode[3][0] = BlendMode[2][0];
    // Mode 3 shares the source factor of mode 2 but asks for its own destination factor, and falls
    // back on that of mode 1.
    BlendMode[3][1] = (dest & D3DPBLENDCAPS_INVSRCALPHA) ? D3DBLEND_INVSRCALPHA : BlendMode[1][1];
}

int VIDEO3D::InitViewport() {
    if (!D3DObject || !D3DDevice) return 0;
    deviceViewport = D3DVIEWPORT7{};
    int w, h;
    RenderSize(&w, &h);
    // Set gives the record its full-screen bounds and default depth range before ApplyViewport
    // sends it.
    viewport.Set(0, 0, w, h);
    ApplyViewport(viewport);
    return 1;
}

// Clips the rectangle to the render target, because Direct3D 7 refuses a viewport that reaches
// outside it. A rectangle entirely outside returns 0 and leaves the previous viewport in force.
int VIDEO3D::SetViewport(int x, int y, int width, int height) {
    int rw, rh;
    RenderSize(&rw, &rh);
    if (!(x < rw && y < rh && x + width > 0 && y + height > 0)) return 0;
    // A negative origin shortens the size before it is moved to 0, and the far edge is cut
    // afterwards. On a 640-wide target, x = -20 with width 700 becomes width 680 at x = 0 and is
    // then cut to 640.
    if (x < 0) width += x, x = 0;
    if (y < 0) height += y, y = 0;
    if (x + width > rw) width = rw - x;
    if (y + height > rh) height = rh - y;
    deviceViewport = {static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(width),
                      static_cast<DWORD>(height), 0.0f, 1.0f};
    // Set also resets the float bounds and the depth range to match the clipped rectangle;
    // ApplyViewport depends on this when it puts its own values back afterwards.
    viewport.Set(x, y, width, height);
    return D3DDevice && SUCCEEDED(D3DDevice->SetViewport(&deviceViewport)) ? 1 : 0;
}

int VIDEO3D::ApplyViewport(const VIEWPORT& record) {
    const VIEWPORT copy = record;  // the record may be this object's own
    if (!SetViewport(copy.x, copy.y, copy.width, copy.height)) return 0;
    // Puts back the bounds and depth range that SetViewport has just reset. They come from the
    // record unclipped, while the integer rectangle stays clipped.
    viewport.left = copy.left, viewport.top = copy.top, viewport.right = copy.right, viewport.bottom = copy.bottom;
    viewport.nearZ = copy.nearZ, viewport.farZ = copy.farZ;
    return 1;
}

// The texture loader of the material module needs no set-up here; the flag
// keeps the order of the start-up and shutdown visible in the log.
int VIDEO3D::InitD3DX() {
    D3DXReady = 1;
    return 1;
}

int VIDEO3D::UninitD3DX() {
    D3DXReady = 0;
    return 1;
}

void VIDEO3D::ClearZBuffer(float depth) {
    if (D3DDevice) D3DDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, depth, 0);
}

void VIDEO3D::ClearZBufferRect(int x1, int y1, int x2, int y2, float depth) {
    ClearRectRecord = {x1, y1, x2, y2};
    if (D3DDevice) D3DDevice->Clear(1, &ClearRectRecord, D3DCLEAR_ZBUFFER, 0, depth, 0);
}

void VIDEO3D::Clear(DWORD flags, DWORD colour, float depth, DWORD stencil) {
    // The mask keeps the three Direct3D clear bits: target (1), Z-buffer (2) and stencil (4).
    if (D3DDevice) D3DDevice->Clear(0, nullptr, flags & 7, colour, depth, stencil);
}

void VIDEO3D::ClearRect(int x1, int y1, int x2, int y2, DWORD flags, DWORD colour, float depth, DWORD stencil) {
    ClearRectRecord = {x1, y1, x2, y2};
    if (D3DDevice) D3DDevice->Clear(1, &ClearRectRecord, flags & 7, colour, depth, stencil);
}

void VIDEO3D::SetAlphaBlending(int mode) {
    // Relies on CurrentBlendMode matching the device, so code that sets these render states
    // directly must keep it in step. Modes outside 0..5 are ignored.
    if (mode == CurrentBlendMode || !D3DDevice || mode < 0 || mode >= kBlendModes) return;
    if (mode == 0) {
        // Mode 4 is the one that switches the stage's alpha operation to argument 1, so leaving it
        // for mode 0 has to switch back to argument 2.
        if (CurrentBlendMode == 4) D3DDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        CurrentBlendMode = 0;
        D3DDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, BlendMode[0][0]);
        D3DDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, BlendMode[0][1]);
        D3DDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        return;
    }
    CurrentBlendMode = mode;
    D3DDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, BlendMode[mode][0]);
    D3DDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, BlendMode[mode][1]);
    D3DDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    // Sent for each new non-zero mode, so going from 4 to 3 also restores argument 2 without a
    // special case.
    D3DDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, mode == 4 ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2);
}

// Leaves the blend factors on the device as they are, unlike SetAlphaBlending(0). That does no
// harm, as switching on another mode sends both factors again.
void VIDEO3D::AlphaBlendingOff() {
    if (CurrentBlendMode == 0 || !D3DDevice) return;
    if (CurrentBlendMode == 4) D3DDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    D3DDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    CurrentBlendMode = 0;
}

// ---- Entry points ----------------------------------------------------------------------

void ReleaseVideo3D() {
    VIDEO3D* v = CurrentVideo3D;
    if (!v || !v->initialised) return;
    // Cleared first, so that a second call, for instance from the destructor after a shutdown,
    // returns at the check above.
    v->initialised = 0;
    LogPrintf("\nReleasing video-3D system");
    v->UninitD3DX();
    // The device goes before the depth surface it renders with.
    v->ReleaseDevice();
    v->ReleaseZBuffer();
    LogPrintf("\nRelease video-3D system");
}

int InitVideo3D() { return Video3D.Init(); }

void ShutdownVideo3D() {
    if (CurrentVideo3D) ReleaseVideo3D();
}

int IsHardware3D() { return CurrentVideo ? CurrentVideo->hardware3D : 0; }

void FindDepthBuffer(DDPIXELFORMAT* format, int bits, int stencil) {
    if (!D3DObject) {
        LogPrintf("\nERROR: FindDepthBuffer: D3D NULL");
        return;
    }
    // These variables outlive a search, so results left from an earlier one would make the
    // callback refuse good formats.
    DepthFormatsSeen = 0;
    BestDepthBits = 0;
    WantedDepthBits = bits;
    WantedStencil = stencil;
    // With no configured device the HAL formats are listed, matching the first choice of
    // CreateDefaultDevice.
    const GUID device = D3DDeviceGuid ? *D3DDeviceGuid : IID_IDirect3DHALDevice;
    D3DObject->EnumZBufferFormats(device, DepthFormatCallback, format);
}

int DepthFlagsToBits(DWORD flags) {
    static const struct { DWORD flag; int bits; } kDepths[] = {{DDBD_1, 1},   {DDBD_2, 2},   {DDBD_4, 4},  {DDBD_8, 8},
                                                              {DDBD_16, 16}, {DDBD_24, 24}, {DDBD_32, 32}};
    // The table runs from low to high, so the smallest depth wins when several flags are set:
    // DDBD_16 | DDBD_32 gives 16. No known flag gives 0.
    for (const auto& d : kDepths)
        if (flags & d.flag) return d.bits;
    return 0;
}

DWORD BitsToDepthFlags(int bits) { return DepthToDDBD(bits); }

void BindTexture(IDirectDrawSurface7* surface) {
    // A null surface unbinds the stage, unless nothing is bound already.
    if (!D3DDevice || surface == BoundTexture) return;
    D3DDevice->SetTexture(0, surface);
    BoundTexture = surface;
}
