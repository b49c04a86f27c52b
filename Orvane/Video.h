#pragma once
// The engine's 2D video on DirectDraw 7: the VIDEO object (display, screen
// buffers, view rectangle), the surface helpers, image BLOCKs with their frame
// chains, texture animation, PCX loading and palette records.

#include <cstdint>
#include <cstdio>

#include "platform/ddraw.h"
#include "platform/gdi.h"

// ---- Image blocks -------------------------------------------------------------

// BlockFlags: creation flags of BLOCK::New (CreateSurface7 reads 1, 2, 4, 8, 16, 64).
constexpr DWORD BF_TEXTURE = 1, BF_MIPMAP = 2, BF_ALPHA = 4, BF_VIDEOMEMORY = 8, BF_SYSTEMMEMORY = 16,
                BF_NOCOPY = 32, BF_ZBUFFER = 64;
// BlockState: the state word of a BLOCK.
constexpr DWORD BS_TEXTURE = 1, BS_LOCKED = 2, BS_VIDEOMEMORY = 8, BS_OWNPIXELS = 16, BS_COPY = 32,
                BS_ZBUFFER = 64;

struct BLOCK {
    BLOCK* listNext = nullptr;  // links of the engine's block list (nothing links it)
    BLOCK* listPrev = nullptr;
    char* name = nullptr;       // file name of the image, heap
    int width = 0, height = 0;
    int bitDepth = 0;           // 16 (5:6:5), 15 (5:5:5), 8, 24 or 32
    IDirectDrawSurface7* surface = nullptr;  // drawn from
    IDirectDrawSurface7* copy = nullptr;     // locked and written (system-memory copy or surface)
    void* pixels = nullptr;
    IDirectDrawPalette* palette = nullptr;
    DWORD state = 0;
    int refs = 1;
    BLOCK* next = nullptr;      // frame chain
    BLOCK* prev = nullptr;

    BLOCK() = default;
    BLOCK(const BLOCK&) = delete;
    BLOCK& operator=(const BLOCK&) = delete;

    void Prepare() {}
    int New(int width, int height, int* bitDepth, DWORD flags);
    bool AllocPixels(int width, int height, int bitDepth);
    // Drops one reference; at 0 releases this block and the frames after it.
    void Delete();
    int Restore();
    void SetColorKey(DWORD rgb);
    int Load(const char* fileName, DWORD flags);

    void* Lock(DDSURFACEDESC2* desc);
    void* GetPointer();
    void Unlock();

    // keyed == 1 asks for the source colour key; any other value draws unkeyed.
    void Draw(int x, int y, BLOCK* dest, int keyed);
    void DrawScaled(int x, int y, int w, int h, BLOCK* dest, int keyed);
    void DrawPart(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, BLOCK* dest, int keyed);
    void DrawRect(RECT* src, RECT* destRect, BLOCK* dest, int keyed);
    void Copy(BLOCK* dest, int keyed);

    // Frame chain.
    int CountFrames();
    int CountNext();
    int CountPrev();
    BLOCK* FirstFrame();
    BLOCK* LastFrame();
    BLOCK* GetFrame(int i);
    int FrameIndex(BLOCK* block);
    void AppendFrame(BLOCK* block);
    void InsertFrames(BLOCK* chain);
    void LinkFrame(BLOCK* block);

    // Palette of 8-bit surfaces.
    void CreateDefaultPalette();
    void SetPalette(IDirectDrawPalette* palette);
    COLORREF GetPixelGDI(int x, int y);
    void SetPixelGDI(int x, int y, COLORREF colour);
};

// Pixel packing: colours are 0x00RRGGBB, components 0..255; low bits are dropped.
WORD ColorTo565(DWORD c);
WORD ColorTo555(DWORD c);
WORD ColorTo444(DWORD c);
BYTE ColorTo332(DWORD c);
WORD RGBTo565(int r, int g, int b);
WORD RGBTo555(int r, int g, int b);
WORD RGBTo444(int r, int g, int b);
BYTE RGBTo332(int r, int g, int b);
void Unpack565(WORD p, int* r, int* g, int* b);
void Unpack555(WORD p, int* r, int* g, int* b);
void SplitRGB565(int r, int g, int b, int* ro, int* go, int* bo);
void ExpandRGB555(int r, int g, int b, int* ro, int* go, int* bo);

// The z of 2D quads drawn in 3D mode (1 / distance).
extern float Depth2D;
void SetDepth2D(float distance);
float GetDepth2D();

// ---- The video system ---------------------------------------------------------------

class VIDEO {
public:
    VIDEO();
    ~VIDEO();
    VIDEO(const VIDEO&) = delete;
    VIDEO& operator=(const VIDEO&) = delete;

    int Init(int width, int height, int bpp, int backBufferCount, int windowed);
    void SetViewRect(float left, float top, float right, float bottom);
    void SetViewport(float left, float top, float right, float bottom, float nearZ, float farZ);
    void SaveViewport();
    void RestoreViewport();
    int GetPixelDepth();
    int GetModeInfo(int* width, int* height, int* depth);
    int GetModeWidth();
    int GetModeHeight();
    void Printf(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));

    void ReleaseVideo();
    void ReleaseBackBuffer();
    void ReleaseFrontBuffer();

    int initialised = 0;
    int screenWidth = 0, screenHeight = 0;
    int bitDepth = 0;
    int backBufferCount = 0;
    int hardware3D = 0;
    int fullScreen = 0;
    int renderWidth = 0, renderHeight = 0;
    int viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0, viewNear = 0, viewFar = 0;
    RECT viewportRect{};
    RECT presentRect{};
    BLOCK backBlock;
    BLOCK frontBlock;
    DDCAPS hardwareCaps{};
    DDCAPS emulationCaps{};
    DDSURFACEDESC2 primaryDesc{};
    IDirectDrawSurface7* backSurface = nullptr;
    IDirectDrawSurface7* frontSurface = nullptr;
};

extern VIDEO* CurrentVideo;          // the one VIDEO object
extern VIDEO Video;                  // the global object itself
extern BLOCK* BackBlock;
extern BLOCK* FrontBlock;
extern IDirectDraw7* DDrawObject;
extern IDirect3D7* D3DObject;
extern GUID* DDrawGuid;              // driver chosen in the engine ini, or null
extern GUID* D3DDeviceGuid;          // 3D device chosen in the engine ini, or null
extern DWORD LastSurfaceMemory;      // memory bits of the last surface made by CreateSurface7
extern float ViewLeft, ViewTop, ViewRight, ViewBottom, ViewNear, ViewFar;
extern int TextureShift;             // 2 with LOW_MEMORY: textures at a quarter size
extern int TextureFiltering;         // box filter on reduction (1) or top-left pixel (0)

int ReadVideoGuids();
int CreateDirectDraw7();
int SetCooperativeLevel(HWND window, int windowed);
int SetVideoMode(int width, int height, int bpp, int backBufferCount);
DWORD GetSurfaceMemory(IDirectDrawSurface7* surface);
void ReleaseVideo();
void ReleaseDirectDraw();
void ReleaseDirect3D();
void FreeVideoGuids();
void LockScreenBuffers();
void UnlockScreenBuffers();
int SelectDriverByName(const char* name);
int ResetVideo();
void ShutdownVideo();

// ---- Surfaces -----------------------------------------------------------------

// Set by the Direct3D device module: the device in use, whose texture formats
// ChoosePixelFormat enumerates. Without it textures get no format and fail.
extern IDirect3DDevice7* (*CurrentD3DDevice)();

int CreateSurface7(IDirectDrawSurface7** surface, int width, int height, int* bitDepth, DWORD flags);
bool CreateSurfaceFromBuffer(const DWORD* pixels, IDirectDrawSurface7** surface, int width, int height,
                             int* bitDepth, DWORD flags);
void ChoosePixelFormat(IDirect3DDevice7* device, int bitDepth, int wantAlpha, DDPIXELFORMAT* format);
void ConvertToSurface(IDirectDrawSurface7* surface, const DWORD* pixels, int width, int height);
void* SFCLock(IDirectDrawSurface7* surface, DDSURFACEDESC2* desc);
void* LockSurfacePtr(IDirectDrawSurface7* surface);
void* LockSurfacePtrPitch(IDirectDrawSurface7* surface, int* pitch);
int SFCUnlock(IDirectDrawSurface7* surface);
bool RestoreIfLost(IDirectDrawSurface7* surface);
void SFCClear(IDirectDrawSurface7* surface, DWORD rgb);
void SFCClearRect(IDirectDrawSurface7* surface, int x, int y, int width, int height, DWORD rgb);
void SFCFlip(IDirectDrawSurface7* surface);
bool SFCBlt(IDirectDrawSurface7* source, IDirectDrawSurface7* destination);
bool SFCBltFast(IDirectDrawSurface7* source, IDirectDrawSurface7* destination, int x, int y);
bool BltFastToBackBuffer(IDirectDrawSurface7* source, int x, int y);
void SFCSetColorKey(IDirectDrawSurface7* surface, DWORD rgb);
DWORD DDColorMatch(IDirectDrawSurface7* surface, DWORD rgb);
int SFCGetSize(IDirectDrawSurface7* surface, int* width, int* height);
int RestoreFrontSurface();
DWORD DepthToDDBD(int bitDepth);
void RestoreAllBlocks();

// ---- Texture fill -------------------------------------------------------------

void FillTextureLevels(BLOCK* block, const DWORD* pixels);
void SoftenAlphaEdges(void* pixels, int pitch, int width, int height, const DDPIXELFORMAT& format);
void SoftenBlockAlphaEdges(BLOCK* block);
void AttachDefaultPalette(IDirectDrawSurface7* surface);
void RebuildMipLevels(BLOCK* block);
// Entry i of the palette in which a 3:3:2 byte is its own colour.
PALETTEENTRY DefaultPaletteEntry(int i);

// ---- Image files ----------------------------------------------------------------

// Header of the PCX file read last (128 bytes as stored).
struct PCXHEADER {
    BYTE manufacturer, version, encoding, bitsPerPixel;
    std::int16_t xmin, ymin, xmax, ymax;
    BYTE unused[53];
    BYTE planes;
    std::int16_t bytesPerLine;
    BYTE filler[60];
};
extern PCXHEADER PcxHeader;

// A PCX file as 32-bit 0x00RRGGBB pixels (heap, freed with std::free), or null.
DWORD* LoadPCX(const char* fileName);
int LoadImageBlock(const char* fileName, BLOCK* block, DWORD flags, int bitDepth);
BLOCK* LoadBlock(const char* fileName, DWORD flags);
int LoadAniPCX(const char* fileName, BLOCK* block, DWORD flags);
BLOCK* LoadAniBlock(const char* fileName, DWORD flags);
IDirectDrawSurface7* SFCLoadPCX(const char* fileName);
bool ReadImageHeader(const char* fileName, void* buffer);
// Frees a block made by LoadBlock or LoadAniBlock (every frame record of its chain).
void FreeBlock(BLOCK* block);

// ---- Texture animation -----------------------------------------------------------

struct TEXANIM {
    float speed = 0.03f;  // frames per millisecond
    int frameIndex = 0;
    DWORD lastTime = 0;
    float fraction = 0;
    int frameCount = 0;
    BLOCK* current = nullptr;
    BLOCK* first = nullptr;
    IDirectDrawSurface7* surface = nullptr;
    BLOCK* start = nullptr;
    BLOCK* end = nullptr;
    int startIndex = 0, endIndex = 0;
    int loopMode = 1;   // 0 stop, 1 loop, 2 ping-pong
    int direction = 1;  // 1 forward, 2 backward, 3 stopped, 4 held
    BYTE wrapped = 0;

    static TEXANIM* New(BLOCK* block);
    void SetBlock(BLOCK* block);
    void SetRange(BLOCK* block, int startIndex, int endIndex);
    void SetStart(int index);
    void SetEnd(int index);
    void SetFrame(int i);
    void Update();
    void SetColorKey(DWORD rgb);
    void Clear();

private:
    void StepForward(int n);
    void StepBackward(int n);
};

// ---- Palettes -------------------------------------------------------------------

struct PALETTE {
    struct Entry { BYTE flags, red, green, blue; };
    Entry entries[256] = {};
    DWORD words[2] = {};

    int Load(const char* fileName);
    void Save(const char* fileName);
    void ReadRGB(FILE* stream);
    void ReadRGB6(FILE* stream);
    void Rotate(int first, int last, BYTE direction);
    void Spread(int first, int last, BYTE direction);
    void Gradient(int a, int b);
    void CopyTo(PALETTE* other);
    int FindNearest(int r, int g, int b);
};
