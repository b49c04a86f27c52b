#pragma once
// The Direct3D 7 device, as far as the game uses it: a software rasteriser
// drawing into the 16-bit surfaces of the DirectDraw layer, with its 16-bit
// Z-buffer (the surface attached to the render target), render states, texture
// stage 0, transforms, lights and vertex buffers. Depth values follow the
// engine's convention: a pre-transformed z in [0, 1] is stored as z * 65535.

#include "platform/ddraw.h"

// ---- Basic types --------------------------------------------------------------
using D3DVALUE = float;
using D3DCOLOR = DWORD;  // 0xAARRGGBB
constexpr D3DCOLOR D3DRGBA(int r, int g, int b, int a) {
    return (static_cast<DWORD>(a & 255) << 24) | (static_cast<DWORD>(r & 255) << 16) |
           (static_cast<DWORD>(g & 255) << 8) | static_cast<DWORD>(b & 255);
}

struct D3DVECTOR { float x, y, z; };
struct D3DCOLORVALUE { float r, g, b, a; };
struct D3DMATRIX { float m[4][4]; };  // row vectors on the left: p' = p * M
struct D3DRECT { LONG x1, y1, x2, y2; };
struct D3DVIEWPORT7 { DWORD dwX, dwY, dwWidth, dwHeight; float dvMinZ, dvMaxZ; };

struct D3DTLVERTEX {  // the layout of D3DFVF_TLVERTEX
    float sx, sy, sz, rhw;
    D3DCOLOR color, specular;
    float tu, tv;
};

// ---- Flexible vertex formats ------------------------------------------------------
constexpr DWORD D3DFVF_XYZ = 0x002, D3DFVF_XYZRHW = 0x004, D3DFVF_NORMAL = 0x010, D3DFVF_RESERVED1 = 0x020,
                D3DFVF_DIFFUSE = 0x040, D3DFVF_SPECULAR = 0x080, D3DFVF_TEX0 = 0x000, D3DFVF_TEX1 = 0x100,
                D3DFVF_POSITION_MASK = 0x00E, D3DFVF_TEXCOUNT_MASK = 0xF00, D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
constexpr DWORD D3DFVF_LVERTEX = D3DFVF_XYZ | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
constexpr DWORD D3DFVF_VERTEX = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// ---- Enumerations -------------------------------------------------------------------
enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6,
};
enum D3DTRANSFORMSTATETYPE : DWORD { D3DTRANSFORMSTATE_WORLD = 1, D3DTRANSFORMSTATE_VIEW = 2, D3DTRANSFORMSTATE_PROJECTION = 3 };

enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4, D3DRENDERSTATE_ZENABLE = 7, D3DRENDERSTATE_FILLMODE = 8,
    D3DRENDERSTATE_SHADEMODE = 9, D3DRENDERSTATE_ZWRITEENABLE = 14, D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_SRCBLEND = 19, D3DRENDERSTATE_DESTBLEND = 20, D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23, D3DRENDERSTATE_ALPHAREF = 24, D3DRENDERSTATE_ALPHAFUNC = 25,
    D3DRENDERSTATE_DITHERENABLE = 26, D3DRENDERSTATE_ALPHABLENDENABLE = 27, D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29, D3DRENDERSTATE_FOGCOLOR = 34, D3DRENDERSTATE_FOGTABLEMODE = 35,
    D3DRENDERSTATE_COLORKEYENABLE = 41, D3DRENDERSTATE_CLIPPING = 136, D3DRENDERSTATE_LIGHTING = 137, D3DRENDERSTATE_AMBIENT = 139,
    D3DRENDERSTATE_COUNT = 256,  // states are kept in a table of this size
};
enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1, D3DTSS_COLORARG1 = 2, D3DTSS_COLORARG2 = 3, D3DTSS_ALPHAOP = 4, D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6, D3DTSS_ADDRESS = 12, D3DTSS_MAGFILTER = 16, D3DTSS_MINFILTER = 17, D3DTSS_MIPFILTER = 18,
    D3DTSS_COUNT = 32,
};
constexpr DWORD D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4;
constexpr DWORD D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2;
constexpr DWORD D3DTFG_POINT = 1, D3DTFG_LINEAR = 2;
constexpr DWORD D3DTFN_POINT = 1, D3DTFN_LINEAR = 2;
constexpr DWORD D3DTFP_NONE = 1, D3DTFP_POINT = 2, D3DTFP_LINEAR = 3;
constexpr DWORD D3DTADDRESS_WRAP = 1, D3DTADDRESS_CLAMP = 3;
constexpr DWORD D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
                D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8,
                D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10;
constexpr DWORD D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4, D3DCMP_GREATER = 5,
                D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8;
constexpr DWORD D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3;
constexpr DWORD D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2;
constexpr DWORD D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3;
constexpr DWORD D3DFOG_NONE = 0;
constexpr DWORD D3DZB_FALSE = 0, D3DZB_TRUE = 1;
constexpr DWORD D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4;

enum D3DLIGHTTYPE : DWORD { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };
struct D3DLIGHT7 {
    D3DLIGHTTYPE dltType;
    D3DCOLORVALUE dcvDiffuse, dcvSpecular, dcvAmbient;
    D3DVECTOR dvPosition, dvDirection;
    float dvRange, dvFalloff, dvAttenuation0, dvAttenuation1, dvAttenuation2, dvTheta, dvPhi;
};
struct D3DMATERIAL7 {
    D3DCOLORVALUE diffuse, ambient, specular, emissive;
    float power;
};

// Vertex buffers.
constexpr DWORD D3DVBCAPS_DONOTCLIP = 0x1, D3DVBCAPS_SYSTEMMEMORY = 0x800, D3DVBCAPS_WRITEONLY = 0x10000;
struct D3DVERTEXBUFFERDESC { DWORD dwSize, dwCaps, dwFVF, dwNumVertices; };

constexpr HRESULT D3DERR_INVALIDVERTEXFORMAT = MakeDDHResult(2042), D3DERR_VBUF_CREATE_FAILED = MakeDDHResult(2052),
                  D3DERR_VERTEXBUFFERLOCKED = MakeDDHResult(2053), D3DERR_VERTEXBUFFEROPTIMIZED = MakeDDHResult(2060),
                  D3DERR_INVALIDPRIMITIVETYPE = MakeDDHResult(2087), D3DERR_ZBUFFER_NOTPRESENT = MakeDDHResult(2076),
                  D3DERR_LIGHT_SET_FAILED = MakeDDHResult(2018), D3DERR_VIEWPORTHASNODEVICE = MakeDDHResult(2152);

// ---- Interfaces ---------------------------------------------------------------------

struct IDirect3DVertexBuffer7 : IUnknown {
    // Pointer to the vertices until Unlock; size receives the buffer's size in bytes.
    virtual HRESULT Lock(DWORD flags, LPVOID* data, DWORD* size) = 0;
    virtual HRESULT Unlock() = 0;
    // Marks the buffer optimised: it can no longer be locked.
    virtual HRESULT Optimize(IDirect3DDevice7* device, DWORD flags) = 0;
    virtual HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc) = 0;
};

struct IDirect3DDevice7 : IUnknown {
    virtual HRESULT GetCaps(D3DDEVICEDESC7* desc) = 0;
    // Lists the pixel formats a texture surface may have on this device.
    virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT BeginScene() = 0;  // nesting is harmless; drawing works outside a scene too
    virtual HRESULT EndScene() = 0;
    virtual HRESULT GetDirect3D(IDirect3D7** out) = 0;
    // Draws into another 16-bit surface; its attached Z-buffer is used from then on.
    virtual HRESULT SetRenderTarget(IDirectDrawSurface7* target, DWORD flags) = 0;
    virtual HRESULT GetRenderTarget(IDirectDrawSurface7** out) = 0;
    // Fills the viewport (or the given rectangles within it) with a colour and/or a depth.
    virtual HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(D3DVIEWPORT7* viewport) = 0;  // refused when it leaves the target
    virtual HRESULT GetViewport(D3DVIEWPORT7* viewport) = 0;
    virtual HRESULT SetMaterial(D3DMATERIAL7* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL7* material) = 0;
    virtual HRESULT SetLight(DWORD index, D3DLIGHT7* light) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT7* light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count, DWORD flags) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                                         WORD* indices, DWORD indexCount, DWORD flags) = 0;
    virtual HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start,
                                    DWORD count, DWORD flags) = 0;
    virtual HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start,
                                           DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD flags) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) = 0;  // stage 0 only; null unbinds
    virtual HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) = 0;
};

namespace plat {

// Installs the software device behind IDirect3D7::CreateDevice and CreateVertexBuffer.
void InstallSoftwareDevice();
// Threads that draw the software device's frames: 1 draws each call at once;
// n draws on n; 0 (the default, unless BRENMOOR_RASTER_THREADS gives a count)
// takes up to one a processor and draws each frame on as many as the frames
// shown so far ask for (fewer when more make frames no faster for their CPU,
// or when frames wait for the display anyway). Every pixel comes out the same
// whatever the count.
void SetDrawingThreads(int n);
// The threads that draw now.
int DrawingThreads();
// Runs work(context, task) once for each task in [0, tasks) on the drawing
// threads and the caller, beside the drawing of calls already made, and
// returns when all are done. The tasks must not touch each other's memory,
// nor the device or the surfaces it draws with.
void ForEachDrawingTask(int tasks, void (*work)(void* context, int task), void* context);
// The same in two halves: the tasks start on the drawing threads and the
// caller goes on (with one thread they run before the call returns);
// FinishDrawingTasks runs those no thread has begun and waits for the rest.
// A second start finishes the first job.
void StartDrawingTasks(int tasks, void (*work)(void* context, int task), void* context);
void FinishDrawingTasks();

}  // namespace plat
