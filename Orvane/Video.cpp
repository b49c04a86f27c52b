// The VIDEO object and the DirectDraw start-up: engine ini, cooperative level,
// display mode, screen buffers and the view rectangle.

#include "Orvane/Video.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "Orvane/String.h"
#include "platform/files.h"
#include "platform/profile.h"

// Brings the DirectDraw 7 display up and takes it down again, and holds the view rectangle the
// engine draws in. VIDEO::Init runs the start in a fixed order: driver GUIDs, window, DirectDraw
// object, cooperative level, then screen surfaces, each step relying on globals or fields the
// earlier ones filled. The free functions reach the object through CurrentVideo, while BackBlock
// and FrontBlock point at the two blocks embedded in it. ReleaseVideo goes the other way, dropping
// the surfaces before Direct3D and DirectDraw, and the pointers it clears are what later calls
// test.
VIDEO* CurrentVideo = nullptr;
BLOCK* BackBlock = nullptr;
BLOCK* FrontBlock = nullptr;
IDirectDraw7* DDrawObject = nullptr;
IDirect3D7* D3DObject = nullptr;
GUID* DDrawGuid = nullptr;
GUID* D3DDeviceGuid = nullptr;
DWORD LastSurfaceMemory = 0;
float ViewLeft = 0, ViewTop = 0, ViewRight = 640.0f, ViewBottom = 480.0f, ViewNear = 2.0f, ViewFar = 10000.0f;

namespace {

int ViewLeftInt = 0, ViewTopInt = 0, ViewRightInt = 640, ViewBottomInt = 480, ViewNearInt = 2, ViewFarInt = 10000;
// Single save slot in the order left, top, right, bottom, near, far. Its starting values equal
// those of the View floats, so a restore with no earlier save gives 0,0 - 640,480 with depth 2 to
// 10000.
float SavedView[6] = {0, 0, 640.0f, 480.0f, 2.0f, 10000.0f};

// DirectDraw checks the dwSize field of each structure it is handed and rejects one it does not
// know, so these sizes must be stored before any call that fills a structure.
constexpr DWORD kCapsSize = 380;
constexpr DWORD kSurfaceDescSize = 124;

const char* const kDashes = "--------------------------------------------------";

// Parses "{%x,...}" (eleven fields) into a GUID; false when the text is not one.
bool ParseGuid(const char* text, GUID* guid) {
    unsigned v[11];
    int used = 0;
    // The %n is not counted in sscanf's result and is reached just when the closing brace has
    // matched. Eleven fields without the brace therefore leave used at 0 and the text is refused.
    // Text after the brace is ignored.
    if (std::sscanf(text, "{%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x}%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                    &v[7], &v[8], &v[9], &v[10], &used) != 11 || used == 0)
        return false;
    // The fields are hexadecimal and the narrower ones keep their low bits:
    // "{1,2,3,4,5,6,7,8,9,a,b}" gives Data1 = 1, Data2 = 2, Data3 = 3 and Data4 = 4 to 11, while a
    // second field of 1ffff would be stored as ffff.
    guid->Data1 = v[0];
    guid->Data2 = static_cast<WORD>(v[1]);
    guid->Data3 = static_cast<WORD>(v[2]);
    for (int i = 0; i < 8; ++i) guid->Data4[i] = static_cast<BYTE>(v[3 + i]);
    return true;
}

// The surface parameter is the VIDEO object's field taken by reference, and it holds the same
// pointer as block.surface. The interface is released once, through that field, and both copies
// are then cleared. Clearing the global pointer as well makes LockScreenBuffers and
// UnlockScreenBuffers skip this buffer.
void ReleaseScreenBuffer(IDirectDrawSurface7*& surface, BLOCK& block, BLOCK*& global, const char* message) {
    if (surface) {
        surface->Release();
        surface = nullptr;
        LogPrintf("%s", message);
    }
    // The block's own reference was the VIDEO object's; the record is embedded, never freed.
    block.surface = nullptr;
    block.copy = nullptr;
    block.Delete();
    global = nullptr;
}

// Works on the bits returned by GetSurfaceMemory. A block without a surface gives 0, so nothing is
// logged and its state stays as it was, as happens for the back buffer when none was made. Video
// memory that the driver calls neither local nor non-local is logged as local.
void LogScreenBufferMemory(BLOCK* block, const char* videoText, const char* systemText) {
    if (!block) return;
    const DWORD memory = GetSurfaceMemory(block->surface);
    if (memory & 2) {
        block->state |= BS_VIDEOMEMORY;
        LogPrintf("%s%s", videoText, (memory & 8) ? "(no-local)" : "(local)");
    } else if (memory & 1) {
        LogPrintf("%s", systemText);
    }
}

}  // namespace

VIDEO Video;

// Makes the global pointers usable before main starts. Those globals have constant initialisers,
// so they are set before this constructor runs and cannot overwrite what it stores. The sizes
// written here must survive, since GetCaps and GetSurfaceDesc read them later.
VIDEO::VIDEO() {
    CurrentVideo = this;
    BackBlock = &backBlock;
    FrontBlock = &frontBlock;
    hardwareCaps.dwSize = kCapsSize;
    emulationCaps.dwSize = kCapsSize;
    primaryDesc.dwSize = kSurfaceDescSize;
}

VIDEO::~VIDEO() {
    // The global object dies at the program's exit, after the platform's own
    // statics (its windows and display): a video still running then is left to
    // the host, which takes everything back with the process. The game
    // releases its video before it ends.
    if (initialised) {
        LogPrintf("\nDestructor of VIDEO called");
        initialised = 0;
    }
    // Cleared just when it still points here, so another object that has taken over stays current.
    // ReleaseVideo, ShutdownVideo and ResetVideo test this pointer and do nothing once it is null.
    if (CurrentVideo == this) CurrentVideo = nullptr;
}

// Returns 1 when the video is ready and 0 at the first step that fails; initialised is set last,
// so ReleaseVideo ignores a start that did not finish. A width or height of 0 opens no window and
// uses the MainWindow that already exists.
int VIDEO::Init(int width, int height, int bpp, int count, int windowed) {
    CurrentVideo = this;
    if (!ReadVideoGuids()) return 0;
    if (width != 0 && height != 0 && !OpenMainWindow(windowed)) {
        LogPrintf("\nERROR: VIDEO::Init --> InitWindowApp ()");
        return 0;
    }
    if (!MainWindow) {
        LogPrintf("\nERROR: Don't exist Window in the program");
        return 0;
    }
    // An earlier release sets both globals to null, so they are pointed at the embedded blocks
    // again before SetVideoMode, which logs through them.
    BackBlock = &backBlock;
    FrontBlock = &frontBlock;
    // The order matters: the cooperative level needs the DirectDraw object, and SetVideoMode
    // chooses its branch by the fullScreen field that the cooperative level step sets. The ||
    // stops at the first failure.
    if (!CreateDirectDraw7() || !::SetCooperativeLevel(MainWindow, windowed) ||
        !SetVideoMode(width, height, bpp, count))
        return 0;
    // Plain copies of the pointers with no added reference. The release methods work through these
    // fields, so they must match the blocks' surfaces.
    backSurface = backBlock.surface;
    frontSurface = frontBlock.surface;
    DDrawObject->GetCaps(&hardwareCaps, &emulationCaps);
    if (frontSurface) frontSurface->GetSurfaceDesc(&primaryDesc);
    // The primary surface reports the real mode, which in a window is the desktop's. The requested
    // values stand in when the description lacks a size.
    int modeWidth = width, modeHeight = height, modeDepth = bpp;
    if (!GetModeInfo(&modeWidth, &modeHeight, &modeDepth)) {
        LogPrintf("\nError, getting video mode info, using default values");
        modeWidth = width;
        modeHeight = height;
        modeDepth = bpp;
    }
    LogPrintf("\nVideo mode set really %dx%dx%dbpp", modeWidth, modeHeight, modeDepth);
    // The front block takes the display size and the back block the drawing size. A 640x480 window
    // on a 1024x768 desktop gives a front of 1024x768, a back of 640x480 and a view of 0,0 -
    // 639,479, the right and bottom edges being the last pixel inside.
    frontBlock.width = modeWidth;
    frontBlock.height = modeHeight;
    backBlock.width = renderWidth;
    backBlock.height = renderHeight;
    SetViewRect(0, 0, static_cast<float>(renderWidth - 1), static_cast<float>(renderHeight - 1));
    screenWidth = modeWidth;
    screenHeight = modeHeight;
    bitDepth = modeDepth;
    backBufferCount = count;
    initialised = 1;
    return 1;
}

// Fills DDrawGuid and D3DDeviceGuid from the ini in the Windows folder, and returns 0 if that file
// cannot be opened. The GUID records are allocated once and reused on later calls, and
// FreeVideoGuids releases them.
int ReadVideoGuids() {
    char folder[256] = {};
    GetWindowsDirectoryA(folder, 255);
    char path[300];
    std::snprintf(path, sizeof path, "%s\\QUILLON.INI", folder);
    FILE* probe = GameFileOpen(path, "rb");
    if (!probe) {
        LogPrintf("Error: El fichero de configuracion no existe, debe ejecutar SETUP.EXE");
        return 0;
    }
    std::fclose(probe);
    if (!DDrawGuid) DDrawGuid = static_cast<GUID*>(std::calloc(1, sizeof(GUID)));
    if (!D3DDeviceGuid) D3DDeviceGuid = static_cast<GUID*>(std::calloc(1, sizeof(GUID)));
    // Built after the allocations, because it copies the pointers as they are now. The text
    // "error" is what the profile call returns for a missing key, and ParseGuid refuses it like
    // any malformed value.
    const struct { const char* key; GUID* guid; } keys[] = {{"VIDEO", DDrawGuid}, {"3D", D3DDeviceGuid}};
    for (const auto& k : keys) {
        char buffer[1024];
        GetPrivateProfileStringA("GUIDS", k.key, "error", buffer, sizeof buffer, path);
        // A missing or malformed value selects the primary driver / the default device chain.
        if (!ParseGuid(buffer, k.guid)) *k.guid = GUID{};
    }
    // For the 3D device, no choice is expressed by a null pointer, so a zero record is freed.
    // DDrawGuid keeps its record even when it is zero.
    if (*D3DDeviceGuid == GUID{}) {
        std::free(D3DDeviceGuid);
        D3DDeviceGuid = nullptr;
    }
    return 1;
}

// An object left from an earlier start is released first, together with Direct3D, so the global
// never loses a live reference. Failing to read the driver's identity costs a warning in the log
// and the start goes on.
int CreateDirectDraw7() {
    if (DDrawObject) ReleaseDirectDraw();
    void* out = nullptr;
    if (FAILED(DirectDrawCreateEx(DDrawGuid, &out, IID_IDirectDraw7, nullptr))) {
        LogPrintf("\nError al crear objeto Direct Draw 7");
        return 0;
    }
    DDrawObject = static_cast<IDirectDraw7*>(out);
    LogPrintf("\nObjeto Direct Draw 7 creado");
    LogPrintf("\n\nObteniendo informacion sobre el driver DirectDraw");
    LogPrintf("\n%s\n", kDashes);
    DDDEVICEIDENTIFIER2 id{};
    if (SUCCEEDED(DDrawObject->GetDeviceIdentifier(&id, 0))) {
        // The version is four 16-bit parts packed in 64 bits. A high half of 0x0004000A prints as
        // product 4, version 10, and the low half gives the subversion and build in the same way.
        const DWORD high = static_cast<DWORD>(id.liDriverVersion.u.HighPart), low = id.liDriverVersion.u.LowPart;
        LogPrintf("\n\tDriver Name: %s", id.szDriver);
        LogPrintf("\n\tDescription: %s", id.szDescription);
        LogPrintf("\n\tProduct: %d Version: %d SubVersion: %d Build: %d", HIWORD(high), LOWORD(high), HIWORD(low),
                  LOWORD(low));
        LogPrintf("\n\tIdentifier of the manufacturer (0 = Unknown): %d", static_cast<int>(id.dwVendorId));
        LogPrintf("\n\tIdentifier of the type of chipset (0 = Unknown): %d", static_cast<int>(id.dwDeviceId));
        LogPrintf("\n\tIdentifier of the subsystem (0 = Unknown): %d", static_cast<int>(id.dwSubSysId));
        LogPrintf("\n\t(Typically, this means the particular board (0 = Unknown))");
        LogPrintf("\n\tIdentifier of the revision level of the chipset (0 = Unknown): %d",
                  static_cast<int>(id.dwRevision));
        LogPrintf("\n\tThe Windows Hardware Quality Lab (WHQL) certification level for the device/driver pair.: %d",
                  static_cast<int>(id.dwWHQLLevel));
        LogPrintf("\n\t%s\n", kDashes);
    } else {
        LogPrintf("\n\nWARNING: No se pudo obtener informacion sobre el driver");
    }
    return 1;
}

// Records the outcome in fullScreen, which SetVideoMode reads, so it has to run first. DirectDraw
// also wants a cooperative level before it creates surfaces.
int SetCooperativeLevel(HWND window, int windowed) {
    if (!DDrawObject || !CurrentVideo) return 0;
    if (!windowed) {
        // DirectDraw accepts full screen just together with exclusive mode. DDSCL_FPUSETUP tells
        // it that the program keeps the floating-point unit set up as Direct3D needs, which spares
        // Direct3D setting it on its calls.
        if (FAILED(DDrawObject->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP))) {
            CurrentVideo->fullScreen = 0;
            LogPrintf("\nError al asignar modo exclusivo");
            return 0;
        }
        CurrentVideo->fullScreen = 1;
        LogPrintf("\nModo exclusivo-fullscreen establecido");
        return 1;
    }
    if (FAILED(DDrawObject->SetCooperativeLevel(window, DDSCL_NORMAL | DDSCL_FPUSETUP))) {
        LogPrintf("\nError al asignar modo cooperativo normal (no fullscreen)");
        return 0;
    }
    CurrentVideo->fullScreen = 0;
    LogPrintf("\nModo cooperativo normal (no fullscreen) establecido");
    return 1;
}

// Creates the front surface and, when count is not 0, a back surface, by one of two ways: in a
// window the back buffer is a separate off-screen surface, in full screen it belongs to the
// primary's flip chain. A failed step returns 0 at once and keeps what was made before it.
int SetVideoMode(int width, int height, int bpp, int count) {
    VIDEO* v = CurrentVideo;
    if (!DDrawObject || !v) return 0;
    // The old primary goes first, since it must not be held while a new one is created.
    if (v->frontBlock.surface) {
        v->frontBlock.surface->Release();
        v->frontBlock.surface = nullptr;
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = kSurfaceDescSize;
    if (!v->fullScreen) {
        // With no size given the window keeps the client area it has; otherwise it is resized to
        // fit. Either way the render size is then measured from the client rectangle, so it is the
        // real size and not the requested one.
        if (width == 0 || height == 0) {
            NoDefaultWindowProc = 1;
        } else {
            SetClientSize(width, height);
            NoDefaultWindowProc = 0;
        }
        GetClientRect(RenderWindow, &v->viewportRect);
        RefreshClientRect();
        v->renderWidth = v->viewportRect.right - v->viewportRect.left;
        v->renderHeight = v->viewportRect.bottom - v->viewportRect.top;
        LogPrintf("\nModo de video no sera asignado porque la aplicacion se esta \nejecutando en modo cooperativo");
        LogPrintf("\nScreenRect: %d,%d - %d,%d", v->presentRect.left, v->presentRect.top, v->presentRect.right,
                  v->presentRect.bottom);
        LogPrintf("\nViewportRect: %d,%d - %d,%d", v->viewportRect.left, v->viewportRect.top, v->viewportRect.right,
                  v->viewportRect.bottom);
        LogPrintf("\nSizeclient zone (renderwidth, renderheight): %dx%d", v->renderWidth, v->renderHeight);
        desc.dwFlags = DDSD_CAPS;
        // Without a back buffer the primary itself has to be the 3D render target, so it gets the
        // 3D capability here; otherwise the back buffer below carries it.
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (count == 0 ? DDSCAPS_3DDEVICE : 0);
        if (FAILED(DDrawObject->CreateSurface(&desc, &v->frontBlock.surface, nullptr))) {
            LogPrintf("\nError al crear superficie primaria");
            return 0;
        }
        LogPrintf("\nSuperficie primaria creada");
        IDirectDrawClipper* clipper = nullptr;
        if (FAILED(DDrawObject->CreateClipper(0, &clipper, nullptr))) {
            LogPrintf("\nError al crear Clipper");
            return 0;
        }
        // The primary covers the whole desktop. The clipper tied to the window keeps blits inside
        // its visible part, so other windows are not drawn over.
        clipper->SetHWnd(0, RenderWindow);
        v->frontBlock.surface->SetClipper(clipper);
        // The surface holds its own reference to the clipper after SetClipper, so the local one is
        // dropped here and the clipper lives as long as the surface needs it.
        clipper->Release();
        if (count == 0) {
            LogPrintf("\nNo creando BackBuffer");
        } else {
            DDSURFACEDESC2 back{};
            back.dwSize = kSurfaceDescSize;
            back.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
            back.dwWidth = static_cast<DWORD>(v->renderWidth);
            back.dwHeight = static_cast<DWORD>(v->renderHeight);
            back.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
            if (FAILED(DDrawObject->CreateSurface(&back, &v->backBlock.surface, nullptr))) {
                LogPrintf("\nError al crear Back-buffer");
                return 0;
            }
            LogPrintf("\nBackBuffer creado (modo ventana requiere que sea creado no obtenido)");
        }
    } else {
        v->renderWidth = width;
        v->renderHeight = height;
        // In full screen drawing area and display are the same, so both rectangles start at 0,0
        // and span the requested mode.
        v->viewportRect = v->presentRect = RECT{0, 0, width, height};
        if (FAILED(DDrawObject->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                               static_cast<DWORD>(bpp), 0, 0))) {
            LogPrintf("\nERROR: Modo de video no soportado");
            return 0;
        }
        LogPrintf("\nVideo mode set %dx%dx%dbpp", width, height, bpp);
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE;
        // A count of 1 gives a double-buffered chain and 2 a triple-buffered one. The count field
        // is read by DirectDraw because of its flag, and a chain needs both the flip and the
        // complex capability.
        if (count > 0) {
            desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
            desc.dwBackBufferCount = static_cast<DWORD>(count);
            desc.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        }
        LogPrintf("\nCreando superficie primaria con %d backbuffer(s)", count);
        if (FAILED(DDrawObject->CreateSurface(&desc, &v->frontBlock.surface, nullptr))) {
            LogPrintf("\nError al crear superficie primaria");
            return 0;
        }
        LogPrintf("\nSuperficie primaria creada");
        if (count == 0) {
            LogPrintf("\nNo usando BackBuffer");
        } else {
            // GetAttachedSurface adds a reference to the surface it returns, so the back buffer
            // needs a release of its own, which ReleaseBackBuffer makes.
            DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
            if (FAILED(v->frontBlock.surface->GetAttachedSurface(&caps, &v->backBlock.surface))) {
                LogPrintf("\nError obteniendo BackBuffer atacheado");
                return 0;
            }
            LogPrintf("\nBackBuffer obtenido");
        }
    }
    LogScreenBufferMemory(BackBlock, "\nBackBuffer in video-memory ", "\nBackbuffer in system-memory");
    LogScreenBufferMemory(FrontBlock, "\nFrontBuffer in video-memory ", "\nFrontbuffer in system-memory");
    v->backBufferCount = count;
    return 1;
}

// Returns 0 when primaryDesc has not been filled with a valid pixel format. A 5:5:5 surface also
// reports 16 bits, so the green mask tells them apart: 0x3E0 is five green bits and gives 15,
// while the six-bit mask 0x7E0 of 5:6:5 gives 16.
int VIDEO::GetPixelDepth() {
    const DDPIXELFORMAT& f = primaryDesc.ddpfPixelFormat;
    if (primaryDesc.dwSize != kSurfaceDescSize || !(primaryDesc.dwFlags & DDSD_PIXELFORMAT) ||
        f.dwSize != sizeof(DDPIXELFORMAT))
        return 0;
    if (f.dwRGBBitCount == 16 && f.dwGBitMask == 0x3E0) return 15;
    return static_cast<int>(f.dwRGBBitCount);
}

// Reads the description that Init stored and does not ask the display again. On failure the three
// outputs are untouched; on success the depth can still be 0 if the pixel format is missing.
int VIDEO::GetModeInfo(int* width, int* height, int* depth) {
    if (primaryDesc.dwSize != kSurfaceDescSize || (primaryDesc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) !=
                                                      (DDSD_WIDTH | DDSD_HEIGHT))
        return 0;
    *width = static_cast<int>(primaryDesc.dwWidth);
    *height = static_cast<int>(primaryDesc.dwHeight);
    *depth = GetPixelDepth();
    return 1;
}

int VIDEO::GetModeWidth() {
    int w = 0, h = 0, d = 0;
    return GetModeInfo(&w, &h, &d) ? w : 0;
}

int VIDEO::GetModeHeight() {
    int w = 0, h = 0, d = 0;
    return GetModeInfo(&w, &h, &d) ? h : 0;
}

// Returns a set of bits: 1 system memory, 2 video memory, 4 local and 8 non-local. Video memory
// reached over the bus gives 2 | 8 = 10, memory on the card 2 | 4 = 6. A null surface, a failed
// query or no known location gives 0.
DWORD GetSurfaceMemory(IDirectDrawSurface7* surface) {
    if (!surface) return 0;
    DDSURFACEDESC2 desc{};
    desc.dwSize = kSurfaceDescSize;
    if (FAILED(surface->GetSurfaceDesc(&desc)) || !(desc.dwFlags & DDSD_CAPS)) return 0;
    const DWORD caps = desc.ddsCaps.dwCaps;
    if (caps & DDSCAPS_VIDEOMEMORY) {
        if (caps & DDSCAPS_NONLOCALVIDMEM) return 2 | 8;
        return (caps & DDSCAPS_LOCALVIDMEM) ? 2 | 4 : 2;
    }
    return (caps & DDSCAPS_SYSTEMMEMORY) ? 1 : 0;
}

// Keeps the view in step in three places: the object's integer fields, the file's integer copies
// and the global floats. The integers are cut towards zero, so a right edge of 639.5 is stored as
// 639 while ViewRight keeps the fraction. Near and far are left alone.
void VIDEO::SetViewRect(float left, float top, float right, float bottom) {
    viewLeft = ViewLeftInt = static_cast<int>(left);
    viewTop = ViewTopInt = static_cast<int>(top);
    viewRight = ViewRightInt = static_cast<int>(right);
    viewBottom = ViewBottomInt = static_cast<int>(bottom);
    ViewLeft = left;
    ViewTop = top;
    ViewRight = right;
    ViewBottom = bottom;
}

void VIDEO::SetViewport(float left, float top, float right, float bottom, float nearZ, float farZ) {
    SetViewRect(left, top, right, bottom);
    // The cut to an integer matters most here: a near distance of 0.5 becomes 0 in viewNear, and
    // ViewNear still holds 0.5.
    viewNear = ViewNearInt = static_cast<int>(nearZ);
    viewFar = ViewFarInt = static_cast<int>(farZ);
    ViewNear = nearZ;
    ViewFar = farZ;
}

// Saves the floats, so fractions lost in the integer fields come back on restore. There is one
// slot and no stack: a second save replaces the first.
void VIDEO::SaveViewport() {
    const float view[6] = {ViewLeft, ViewTop, ViewRight, ViewBottom, ViewNear, ViewFar};
    std::memcpy(SavedView, view, sizeof view);
}

void VIDEO::RestoreViewport() {
    SetViewport(SavedView[0], SavedView[1], SavedView[2], SavedView[3], SavedView[4], SavedView[5]);
}

// Draws text on the back buffer through GDI. The text is built in the shared LogBuffer, so its
// former contents are lost even when no surface exists, and anything beyond kLogBufferSize is cut
// off.
void VIDEO::Printf(int x, int y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(LogBuffer, kLogBufferSize, format, args);
    va_end(args);
    IDirectDrawSurface7* surface = backBlock.surface;
    HDC dc = nullptr;
    if (!surface || FAILED(surface->GetDC(&dc))) return;
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, AppFont);
    // A GDI colour is stored as 0x00BBGGRR, so this value is full red and full green: yellow.
    SetTextColor(dc, 0x0000FFFF);
    TextOutA(dc, x, y, LogBuffer, static_cast<int>(std::strlen(LogBuffer)));
    // The surface stays locked while its device context is out, so each successful GetDC needs
    // this call before other drawing can use the surface.
    surface->ReleaseDC(dc);
}

// The flag is cleared before the work, so a second call returns at once. The surfaces go before
// the DirectDraw object that made them, and the GUID records go last.
void VIDEO::ReleaseVideo() {
    if (!initialised) return;
    initialised = 0;
    LogPrintf("\nReleasing video system");
    ReleaseBackBuffer();
    ReleaseFrontBuffer();
    ReleaseDirectDraw();
    FreeVideoGuids();
    LogPrintf("\nVideo system release");
}

void VIDEO::ReleaseBackBuffer() {
    ReleaseScreenBuffer(backSurface, backBlock, BackBlock, "\nBack surface release");
}

void VIDEO::ReleaseFrontBuffer() {
    ReleaseScreenBuffer(frontSurface, frontBlock, FrontBlock, "\nFront-Buffer surface release");
}

void ReleaseVideo() {
    if (CurrentVideo) CurrentVideo->ReleaseVideo();
}

// The display mode is restored while the object still exists, and Direct3D is released first
// because its interface is obtained from DirectDraw. Calling it with nothing created just writes
// to the log, and CreateDirectDraw7 also uses it to clear an earlier object.
void ReleaseDirectDraw() {
    LogPrintf("\nReleasing DirectDraw 7");
    if (DDrawObject) DDrawObject->RestoreDisplayMode();
    ReleaseDirect3D();
    if (DDrawObject) {
        DDrawObject->Release();
        DDrawObject = nullptr;
        LogPrintf("\nDirect Draw 7 release");
    } else {
        LogPrintf("\nNo, release DirectDraw 7, because don't exist it");
    }
}

void ReleaseDirect3D() {
    LogPrintf("\nReleasing Direct3D");
    if (D3DObject) {
        D3DObject->Release();
        D3DObject = nullptr;
        LogPrintf("\nDirect3D Release");
    } else {
        LogPrintf("\nNo, release Direct3D, because don't exist it");
    }
}

// Either pointer may be null, which free accepts. Setting them to null makes the next
// ReadVideoGuids allocate new records.
void FreeVideoGuids() {
    std::free(DDrawGuid);
    std::free(D3DDeviceGuid);
    DDrawGuid = nullptr;
    D3DDeviceGuid = nullptr;
}

// Stores the address of each existing buffer in its block for direct pixel access. The addresses
// hold until UnlockScreenBuffers, which must follow before the surfaces are blitted or flipped.
void LockScreenBuffers() {
    if (BackBlock && BackBlock->surface) BackBlock->pixels = LockSurfacePtr(BackBlock->surface);
    if (FrontBlock && FrontBlock->surface) FrontBlock->pixels = LockSurfacePtr(FrontBlock->surface);
}

void UnlockScreenBuffers() {
    for (BLOCK* b : {BackBlock, FrontBlock}) {
        if (!b || !b->surface) continue;
        SFCUnlock(b->surface);
        // The address is no longer valid after the unlock and the next lock may return another, so
        // it is not kept.
        b->pixels = nullptr;
    }
}

namespace {

// Passed through the enumeration's context pointer: the name wanted goes in and the result comes
// out.
struct DriverSearch {
    const char* name;
    bool found;
};

// Called by DirectDraw for each driver. The wanted name may be the driver's short name or the form
// "description (name)". TRUE asks for the next driver and FALSE ends the enumeration, so the first
// match wins.
BOOL MatchDriver(GUID* guid, LPSTR description, LPSTR name, LPVOID context) {
    auto* search = static_cast<DriverSearch*>(context);
    LogPrintf("\nEnumerate: Find driver %s", name);
    LogPrintf("\n\tDescription: %s", description);
    char both[600];
    std::snprintf(both, sizeof both, "%s (%s)", description, name);
    if (!StrEqualNoCase(search->name, name) && !StrEqualNoCase(search->name, both)) {
        LogPrintf("\n\t[ Driver not selected ]");
        return TRUE;
    }
    LogPrintf("\n\t[ Driver selected ]");
    LogPrintf("\n\t... Copy GUID");
    // The GUID is copied by value into a record the program owns, because the pointer belongs to
    // DirectDraw and need not outlive the callback.
    if (!DDrawGuid) DDrawGuid = static_cast<GUID*>(std::calloc(1, sizeof(GUID)));
    // The primary driver has no GUID: the all-zero GUID stands for it.
    *DDrawGuid = guid ? *guid : GUID{};
    search->found = true;
    return FALSE;
}

}  // namespace

// Returns 1 if a driver matched and 0 for a null, empty or unknown name, in which case DDrawGuid
// is unchanged. The enumeration finishes before the call returns, so the search record can live on
// the stack.
int SelectDriverByName(const char* name) {
    if (!name || !*name) return 0;
    DriverSearch search{name, false};
    DirectDrawEnumerateA(MatchDriver, &search);
    return search.found ? 1 : 0;
}

// Starts the video in full screen at 640x480, 16 bits, with one back buffer; the last 0 means not
// windowed. Without a current VIDEO object it returns 0.
int ResetVideo() { return CurrentVideo ? CurrentVideo->Init(640, 480, 16, 1, 0) : 0; }

void ShutdownVideo() {
    if (CurrentVideo) CurrentVideo->ReleaseVideo();
}
