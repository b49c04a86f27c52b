#pragma once
// DirectDraw 7 and the Direct3D 7 enumeration, as far as the game uses them.
// Surfaces live in memory; "video memory" and "lost" are flags kept here. The
// primary surface is shown through the window backend when it is flipped or
// blitted to. Interfaces are reference counted like their Windows models.

#include "platform/types.h"

struct HMONITOR__; using HMONITOR = HMONITOR__*;
struct IDirectDrawSurface7;
struct IDirectDrawPalette;
struct IDirectDrawClipper;
struct IDirect3DDevice7;
struct IDirect3DVertexBuffer7;
struct D3DVERTEXBUFFERDESC;

// ---- Results -------------------------------------------------------------
constexpr HRESULT MakeDDHResult(int code) { return static_cast<HRESULT>(0x88760000u | static_cast<unsigned>(code)); }
constexpr HRESULT DD_OK = S_OK;
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);   // E_NOTIMPL
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);   // E_OUTOFMEMORY
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u); // E_INVALIDARG
constexpr HRESULT DDERR_ALREADYINITIALIZED = MakeDDHResult(5), DDERR_CANNOTATTACHSURFACE = MakeDDHResult(10),
    DDERR_CANNOTDETACHSURFACE = MakeDDHResult(20), DDERR_CURRENTLYNOTAVAIL = MakeDDHResult(40),
    DDERR_EXCEPTION = MakeDDHResult(55), DDERR_HEIGHTALIGN = MakeDDHResult(90),
    DDERR_INCOMPATIBLEPRIMARY = MakeDDHResult(95), DDERR_INVALIDCAPS = MakeDDHResult(100),
    DDERR_INVALIDCLIPLIST = MakeDDHResult(110), DDERR_INVALIDMODE = MakeDDHResult(120),
    DDERR_INVALIDOBJECT = MakeDDHResult(130), DDERR_INVALIDPIXELFORMAT = MakeDDHResult(145),
    DDERR_INVALIDRECT = MakeDDHResult(150), DDERR_LOCKEDSURFACES = MakeDDHResult(160),
    DDERR_NO3D = MakeDDHResult(170), DDERR_NOALPHAHW = MakeDDHResult(180), DDERR_NOCLIPLIST = MakeDDHResult(205),
    DDERR_NOCOLORCONVHW = MakeDDHResult(210), DDERR_NOCOOPERATIVELEVELSET = MakeDDHResult(212),
    DDERR_NOCOLORKEY = MakeDDHResult(215), DDERR_NOCOLORKEYHW = MakeDDHResult(220),
    DDERR_NOEXCLUSIVEMODE = MakeDDHResult(225), DDERR_NOFLIPHW = MakeDDHResult(230), DDERR_NOGDI = MakeDDHResult(240),
    DDERR_NOMIRRORHW = MakeDDHResult(250), DDERR_NOTFOUND = MakeDDHResult(255), DDERR_NOOVERLAYHW = MakeDDHResult(260),
    DDERR_NORASTEROPHW = MakeDDHResult(280), DDERR_NOROTATIONHW = MakeDDHResult(290),
    DDERR_NOSTRETCHHW = MakeDDHResult(310), DDERR_NOT4BITCOLOR = MakeDDHResult(316),
    DDERR_NOT4BITCOLORINDEX = MakeDDHResult(317), DDERR_NOT8BITCOLOR = MakeDDHResult(320),
    DDERR_NOTEXTUREHW = MakeDDHResult(330), DDERR_NOVSYNCHW = MakeDDHResult(335),
    DDERR_NOZBUFFERHW = MakeDDHResult(340), DDERR_NOZOVERLAYHW = MakeDDHResult(350),
    DDERR_OUTOFCAPS = MakeDDHResult(360), DDERR_OUTOFVIDEOMEMORY = MakeDDHResult(380),
    DDERR_OVERLAYCANTCLIP = MakeDDHResult(382), DDERR_OVERLAYCOLORKEYONLYONEACTIVE = MakeDDHResult(384),
    DDERR_PALETTEBUSY = MakeDDHResult(387), DDERR_COLORKEYNOTSET = MakeDDHResult(400),
    DDERR_SURFACEALREADYATTACHED = MakeDDHResult(410), DDERR_SURFACEALREADYDEPENDENT = MakeDDHResult(420),
    DDERR_SURFACEBUSY = MakeDDHResult(430), DDERR_SURFACEISOBSCURED = MakeDDHResult(440),
    DDERR_SURFACELOST = MakeDDHResult(450), DDERR_SURFACENOTATTACHED = MakeDDHResult(460),
    DDERR_TOOBIGHEIGHT = MakeDDHResult(470), DDERR_TOOBIGSIZE = MakeDDHResult(480),
    DDERR_TOOBIGWIDTH = MakeDDHResult(490), DDERR_UNSUPPORTEDFORMAT = MakeDDHResult(510),
    DDERR_UNSUPPORTEDMASK = MakeDDHResult(520), DDERR_VERTICALBLANKINPROGRESS = MakeDDHResult(537),
    DDERR_WASSTILLDRAWING = MakeDDHResult(540), DDERR_XALIGN = MakeDDHResult(560),
    DDERR_INVALIDDIRECTDRAWGUID = MakeDDHResult(561), DDERR_DIRECTDRAWALREADYCREATED = MakeDDHResult(562),
    DDERR_NODIRECTDRAWHW = MakeDDHResult(563), DDERR_PRIMARYSURFACEALREADYEXISTS = MakeDDHResult(564),
    DDERR_NOEMULATION = MakeDDHResult(565), DDERR_REGIONTOOSMALL = MakeDDHResult(566),
    DDERR_CLIPPERISUSINGHWND = MakeDDHResult(567), DDERR_NOCLIPPERATTACHED = MakeDDHResult(568),
    DDERR_NOHWND = MakeDDHResult(569), DDERR_HWNDSUBCLASSED = MakeDDHResult(570),
    DDERR_HWNDALREADYSET = MakeDDHResult(571), DDERR_NOPALETTEATTACHED = MakeDDHResult(572),
    DDERR_NOPALETTEHW = MakeDDHResult(573), DDERR_BLTFASTCANTCLIP = MakeDDHResult(574),
    DDERR_NOBLTHW = MakeDDHResult(575), DDERR_NODDROPSHW = MakeDDHResult(576),
    DDERR_OVERLAYNOTVISIBLE = MakeDDHResult(577), DDERR_NOOVERLAYDEST = MakeDDHResult(578),
    DDERR_INVALIDPOSITION = MakeDDHResult(579), DDERR_NOTAOVERLAYSURFACE = MakeDDHResult(580),
    DDERR_EXCLUSIVEMODEALREADYSET = MakeDDHResult(581), DDERR_NOTFLIPPABLE = MakeDDHResult(582),
    DDERR_CANTDUPLICATE = MakeDDHResult(583), DDERR_NOTLOCKED = MakeDDHResult(584),
    DDERR_CANTCREATEDC = MakeDDHResult(585), DDERR_NODC = MakeDDHResult(586), DDERR_WRONGMODE = MakeDDHResult(587),
    DDERR_IMPLICITLYCREATED = MakeDDHResult(588), DDERR_NOTPALETTIZED = MakeDDHResult(589);

// ---- Flags ---------------------------------------------------------------
constexpr DWORD  // DDSURFACEDESC2::dwFlags
    DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8, DDSD_BACKBUFFERCOUNT = 0x20,
    DDSD_LPSURFACE = 0x800, DDSD_PIXELFORMAT = 0x1000, DDSD_CKDESTBLT = 0x4000, DDSD_CKSRCBLT = 0x10000,
    DDSD_MIPMAPCOUNT = 0x20000, DDSD_TEXTURESTAGE = 0x100000;
constexpr DWORD  // DDSCAPS2::dwCaps
    DDSCAPS_BACKBUFFER = 0x4, DDSCAPS_COMPLEX = 0x8, DDSCAPS_FLIP = 0x10, DDSCAPS_FRONTBUFFER = 0x20,
    DDSCAPS_OFFSCREENPLAIN = 0x40, DDSCAPS_PALETTE = 0x100, DDSCAPS_PRIMARYSURFACE = 0x200,
    DDSCAPS_SYSTEMMEMORY = 0x800, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_3DDEVICE = 0x2000,
    DDSCAPS_VIDEOMEMORY = 0x4000, DDSCAPS_ZBUFFER = 0x20000, DDSCAPS_MIPMAP = 0x400000,
    DDSCAPS_NONLOCALVIDMEM = 0x8000000, DDSCAPS_LOCALVIDMEM = 0x10000000;
constexpr DWORD DDSCAPS2_TEXTUREMANAGE = 0x10;  // DDSCAPS2::dwCaps2
constexpr DWORD  // DDPIXELFORMAT::dwFlags
    DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_PALETTEINDEXED4 = 0x8, DDPF_PALETTEINDEXED8 = 0x20,
    DDPF_RGB = 0x40, DDPF_ZBUFFER = 0x400, DDPF_STENCILBUFFER = 0x4000;
constexpr DWORD  // Blt
    DDBLT_COLORFILL = 0x400, DDBLT_KEYDEST = 0x2000, DDBLT_KEYDESTOVERRIDE = 0x4000, DDBLT_KEYSRC = 0x8000,
    DDBLT_KEYSRCOVERRIDE = 0x10000, DDBLT_WAIT = 0x1000000;
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0, DDBLTFAST_SRCCOLORKEY = 1, DDBLTFAST_DESTCOLORKEY = 2, DDBLTFAST_WAIT = 0x10;
constexpr DWORD DDCKEY_DESTBLT = 0x2, DDCKEY_DESTOVERLAY = 0x4, DDCKEY_SRCBLT = 0x8, DDCKEY_SRCOVERLAY = 0x10;
constexpr DWORD DDLOCK_WAIT = 0x1, DDLOCK_READONLY = 0x10, DDLOCK_WRITEONLY = 0x20;
constexpr DWORD DDFLIP_WAIT = 0x1;
constexpr DWORD DDSCL_FULLSCREEN = 0x1, DDSCL_NORMAL = 0x8, DDSCL_EXCLUSIVE = 0x10, DDSCL_FPUSETUP = 0x200;
constexpr DWORD DDPCAPS_8BIT = 0x4, DDPCAPS_ALLOW256 = 0x40;
constexpr DWORD  // DDCAPS::dwCaps
    DDCAPS_3D = 0x1, DDCAPS_BLT = 0x40, DDCAPS_BLTSTRETCH = 0x200, DDCAPS_PALETTE = 0x8000,
    DDCAPS_COLORKEY = 0x400000, DDCAPS_BLTCOLORFILL = 0x4000000;
constexpr DWORD  // DirectDrawEnumerateExA
    DDENUM_ATTACHEDSECONDARYDEVICES = 0x1, DDENUM_DETACHEDSECONDARYDEVICES = 0x2, DDENUM_NONDISPLAYDEVICES = 0x4;
constexpr DWORD DDBD_1 = 0x4000, DDBD_2 = 0x2000, DDBD_4 = 0x1000, DDBD_8 = 0x800, DDBD_16 = 0x400, DDBD_24 = 0x200, DDBD_32 = 0x100;
constexpr DWORD  // D3DPRIMCAPS blend caps
    D3DPBLENDCAPS_ZERO = 0x1, D3DPBLENDCAPS_ONE = 0x2, D3DPBLENDCAPS_SRCCOLOR = 0x4, D3DPBLENDCAPS_INVSRCCOLOR = 0x8,
    D3DPBLENDCAPS_SRCALPHA = 0x10, D3DPBLENDCAPS_INVSRCALPHA = 0x20, D3DPBLENDCAPS_DESTALPHA = 0x40,
    D3DPBLENDCAPS_INVDESTALPHA = 0x80, D3DPBLENDCAPS_DESTCOLOR = 0x100, D3DPBLENDCAPS_INVDESTCOLOR = 0x200,
    D3DPBLENDCAPS_SRCALPHASAT = 0x400, D3DPBLENDCAPS_BOTHSRCALPHA = 0x800, D3DPBLENDCAPS_BOTHINVSRCALPHA = 0x1000;
constexpr DWORD  // D3DPRIMCAPS raster caps
    D3DPRASTERCAPS_DITHER = 0x1, D3DPRASTERCAPS_ZTEST = 0x10, D3DPRASTERCAPS_FOGVERTEX = 0x80,
    D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT = 0x400, D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT = 0x800,
    D3DPRASTERCAPS_WBUFFER = 0x40000;

// ---- Records -------------------------------------------------------------
struct DDCOLORKEY { DWORD dwColorSpaceLowValue; DWORD dwColorSpaceHighValue; };
struct DDSCAPS2 { DWORD dwCaps; DWORD dwCaps2; DWORD dwCaps3; DWORD dwCaps4; };
struct DDPIXELFORMAT {
    DWORD dwSize;  // 32
    DWORD dwFlags;
    DWORD dwFourCC;
    union { DWORD dwRGBBitCount; DWORD dwZBufferBitDepth; };
    union { DWORD dwRBitMask; DWORD dwStencilBitDepth; };
    union { DWORD dwGBitMask; DWORD dwZBitMask; };
    union { DWORD dwBBitMask; DWORD dwStencilBitMask; };
    DWORD dwRGBAlphaBitMask;
};
struct DDSURFACEDESC2 {
    DWORD dwSize;  // 124, the record's size on 32-bit Windows
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwMipMapCount;
    DWORD dwAlphaBitDepth;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};
struct DDBLTFX {
    DWORD dwSize;  // 100
    DWORD dwDDFX;
    DWORD dwFillColor;
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
struct DDCAPS {
    DWORD dwSize;  // 380
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwPalCaps;
    DWORD dwZBufferBitDepths;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DDSCAPS2 ddsCaps;
};
struct DDDEVICEIDENTIFIER2 {
    char szDriver[512];
    char szDescription[512];
    LARGE_INTEGER liDriverVersion;
    DWORD dwVendorId;
    DWORD dwDeviceId;
    DWORD dwSubSysId;
    DWORD dwRevision;
    GUID guidDeviceIdentifier;
    DWORD dwWHQLLevel;
};
struct PALETTEENTRY { BYTE peRed; BYTE peGreen; BYTE peBlue; BYTE peFlags; };
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
};
struct D3DDEVICEDESC7 {
    DWORD dwDevCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMinTextureWidth, dwMinTextureHeight;
    DWORD dwMaxTextureWidth, dwMaxTextureHeight;
    DWORD dwMaxTextureAspectRatio;
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
    DWORD dwMaxActiveLights;
    GUID deviceGUID;
};

// ---- Interface ids and device GUIDs (values are this platform's own) --------
extern const GUID IID_IDirectDraw7;
extern const GUID IID_IDirectDrawSurface7;
extern const GUID IID_IDirect3D7;
extern const GUID IID_IDirect3DHALDevice;     // the software device presented as hardware
extern const GUID IID_IDirect3DTnLHalDevice;  // not offered: creating it fails
extern const GUID IID_IDirect3DRGBDevice;     // the software device, emulation quality
extern const GUID IID_IDirect3DMMXDevice;     // not offered
extern const GUID IID_IDirect3DRampDevice;    // not offered

// ---- Interfaces ------------------------------------------------------------
struct IUnknown {
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
protected:
    virtual ~IUnknown() = default;
};

struct IDirectDrawPalette : IUnknown {
    virtual HRESULT GetEntries(DWORD flags, DWORD first, DWORD count, PALETTEENTRY* out) = 0;  // of the 256
    virtual HRESULT SetEntries(DWORD flags, DWORD first, DWORD count, const PALETTEENTRY* in) = 0;  // of the 256
};

struct IDirectDrawClipper : IUnknown {
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;   // clip blits to the window's client area
    virtual HRESULT GetHWnd(HWND* window) = 0;                // the window set, or null
};

struct IDirectDrawSurface7 : IUnknown {
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface7* surface) = 0;       // Z-buffer onto a render target
    virtual HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* surface) = 0;  // explicit ones only
    virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** out) = 0;  // adds a reference
    // Copies a rectangle (stretched when sizes differ) or fills one (DDBLT_COLORFILL).
    virtual HRESULT Blt(RECT* dest, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) = 0;
    // Copies without clipping or stretching; a rectangle that does not fit is refused.
    virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags) = 0;
    virtual HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) = 0;         // rotates the flip chain and shows it
    virtual HRESULT GetCaps(DDSCAPS2* caps) = 0;                // with where the memory is
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) = 0;   // size, pitch, format, caps, keys
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) = 0;              // null key removes it
    virtual HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) = 0;  // DDERR_NOCOLORKEY when none
    virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;    // 8-bit surfaces only
    virtual HRESULT GetPalette(IDirectDrawPalette** palette) = 0;   // adds a reference
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;    // Blt then clips; BltFast refuses
    virtual HRESULT GetClipper(IDirectDrawClipper** clipper) = 0;   // adds a reference
    // The pixels (of a rectangle, or all) with the pitch; the surface is busy until Unlock.
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;                     // a primary is shown again
    virtual HRESULT GetDC(HDC* dc) = 0;      // a GDI device context over the pixels
    virtual HRESULT ReleaseDC(HDC dc) = 0;   // ends the DC; a primary is shown again
    virtual HRESULT IsLost() = 0;            // DDERR_SURFACELOST after a loss until Restore
    virtual HRESULT Restore() = 0;           // gives the memory back; the contents are undefined
};

struct IDirectDraw7 : IUnknown {
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;  // normal, or exclusive full screen
    // 16 or 32 bpp, exclusive mode only; the window goes full screen and video surfaces are lost.
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh, DWORD flags) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;   // back to the desktop
    virtual HRESULT GetDisplayMode(DDSURFACEDESC2* desc) = 0;   // size and pixel format in force
    // A surface, flip chain or mip chain from a description (see the formats above).
    virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, IUnknown* outer) = 0;
    // A 256-entry palette (DDPCAPS_8BIT) holding a copy of the entries.
    virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** out, IUnknown* outer) = 0;
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown* outer) = 0;
    virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) = 0;  // DDCAPS_3D among them
    virtual HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* id, DWORD flags) = 0;  // from the driver table
    virtual HRESULT RestoreAllSurfaces() = 0;   // every lost surface of this object
};

using LPD3DENUMDEVICESCALLBACK7 = HRESULT (*)(LPSTR description, LPSTR name, D3DDEVICEDESC7* desc, LPVOID context);
using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, LPVOID context);
constexpr HRESULT D3DENUMRET_CANCEL = 0, D3DENUMRET_OK = 1;

struct IDirect3D7 : IUnknown {
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, LPVOID context) = 0;  // the device table
    // The depth formats of an offered device.
    virtual HRESULT EnumZBufferFormats(const GUID& device, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) = 0;
    // Creates the 3D device on a render target; fails until a device is registered (SetDeviceFactory).
    virtual HRESULT CreateDevice(const GUID& device, IDirectDrawSurface7* target, IDirect3DDevice7** out) = 0;
    // Creates a vertex buffer; fails until the 3D device layer is installed (SetVertexBufferFactory).
    virtual HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** out, DWORD flags) = 0;
};

// ---- Entry points --------------------------------------------------------------
using LPDDENUMCALLBACKA = BOOL (*)(GUID* guid, LPSTR description, LPSTR name, LPVOID context);
using LPDDENUMCALLBACKEXA = BOOL (*)(GUID* guid, LPSTR description, LPSTR name, LPVOID context, HMONITOR monitor);

// Lists the display drivers; the primary display driver comes first, without a GUID.
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context);
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags);
// Creates a DirectDraw object on a driver (null or all-zero GUID: the primary one).
HRESULT DirectDrawCreateEx(GUID* driver, void** out, const GUID& iid, IUnknown* outer);

namespace plat {

// Builds the 3D device of IDirect3D7::CreateDevice (installed by the 3D device layer).
using DeviceFactory = HRESULT (*)(const GUID& device, IDirectDrawSurface7* target, IDirect3DDevice7** out);
void SetDeviceFactory(DeviceFactory factory);
// Builds the vertex buffers of IDirect3D7::CreateVertexBuffer (installed by the 3D device layer).
using VertexBufferFactory = HRESULT (*)(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** out);
void SetVertexBufferFactory(VertexBufferFactory factory);

}  // namespace plat
