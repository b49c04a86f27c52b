#pragma once
// The engine's Direct3D side: the VIDEO3D object (device, Z-buffer, viewport),
// the blend-mode table adapted to the device, the device-state caches and the
// VIEWPORT record that cameras and worlds carry.

#include <cstdint>

#include "platform/d3d.h"

struct BLOCK;

// A rectangle of the render target with its float bounds and depth range.
struct VIEWPORT {
    int x = 0, y = 0, width = 0, height = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    float nearZ = 0, farZ = 0;
    DWORD changed = 0;  // modified and not yet sent to the device

    void Set(int x, int y, int width, int height);
    void SetRect(float left, float top, float right, float bottom, float nearZ, float farZ);
    void SetBounds(float left, float top, float right, float bottom);
    void SetFullScreen();
    void Apply();
    void ApplyFullScreen();
    void Move(int dx, int dy);
    void Scale(float sx, float sy);
};

// Blend modes: 0 off, 1 additive, 2 alpha additive, 3 alpha blend, 4 multiply,
// 5 alpha additive (never adapted).
constexpr int kBlendModes = 6;
extern DWORD BlendMode[kBlendModes][2];  // SRCBLEND, DESTBLEND of each mode

class VIDEO3D {
public:
    VIDEO3D();
    ~VIDEO3D();
    VIDEO3D(const VIDEO3D&) = delete;
    VIDEO3D& operator=(const VIDEO3D&) = delete;

    int Init();
    int InitWithVideo(int width, int height, int bpp, int backBufferCount, int windowed);
    int CreateDirect3D();
    int CreateZBuffer();
    int CreateDevice();
    int CreateDefaultDevice();
    void ReleaseDevice();
    void ReleaseZBuffer();
    int RestoreSurfaces();
    void LogDeviceCaps();
    void AdaptBlendModes(DWORD sourceCaps, DWORD destCaps);
    int InitViewport();
    int SetViewport(int x, int y, int width, int height);
    int ApplyViewport(const VIEWPORT& record);
    int InitD3DX();
    int UninitD3DX();
    void ClearZBuffer(float depth);
    void ClearZBufferRect(int x1, int y1, int x2, int y2, float depth);
    void Clear(DWORD flags, DWORD colour, float depth, DWORD stencil);
    void ClearRect(int x1, int y1, int x2, int y2, DWORD flags, DWORD colour, float depth, DWORD stencil);
    void SetAlphaBlending(int mode);
    void AlphaBlendingOff();

    DWORD initialised = 0;
    D3DDEVICEDESC7 caps{};
    VIEWPORT viewport;
    D3DVIEWPORT7 deviceViewport{};
    IDirectDrawSurface7* zBuffer = nullptr;
};

extern VIDEO3D Video3D;            // the global object
extern VIDEO3D* CurrentVideo3D;    // the current one (the global object)
extern IDirect3DDevice7* D3DDevice;
extern int CurrentBlendMode;
extern IDirectDrawSurface7* BoundTexture;  // last surface given to SetTexture(0, ...)
extern DWORD ColorKeyCache;                // last COLORKEYENABLE sent by the world passes
extern DWORD ZWriteCache;                  // last ZWRITEENABLE sent by the world passes
extern DWORD D3DXReady;
// Texture limits of the device (defaults until the caps are read).
extern int TextureMinWidth, TextureMinHeight, TextureMaxWidth, TextureMaxHeight, TextureMaxRatio;

void ReleaseVideo3D();
int InitVideo3D();
void ShutdownVideo3D();
int IsHardware3D();
// Copies the best Z-buffer format of the configured device into *format (left alone when none fits).
void FindDepthBuffer(DDPIXELFORMAT* format, int bits, int stencil);
int DepthFlagsToBits(DWORD flags);
DWORD BitsToDepthFlags(int bits);
// Binds a texture to stage 0 unless it is the one bound already.
void BindTexture(IDirectDrawSurface7* surface);

// 3D mode of image blocks (hardware-3D flag set, texture blocks only): the whole
// texture as a quad of w x h at (x, y); false when the block is not drawn this way.
bool BlockDraw3D(BLOCK* block, int x, int y, int w, int h);
// The same with a diffuse colour, or a texel rectangle (left, top, right, bottom),
// or that at a distance; nothing is drawn outside the view rectangle.
void BlockDrawTinted(BLOCK* block, float x, float y, float w, float h, std::uint32_t colour);
void BlockDrawPartTinted(BLOCK* block, float sl, float st, float sr, float sb, float x, float y, float w, float h,
                         std::uint32_t colour);
void BlockDrawPartTintedAt(BLOCK* block, float sl, float st, float sr, float sb, float x, float y, float distance,
                           float w, float h, std::uint32_t colour);
