// The client's life cycle. For now only its globals, the fatal exit and the
// surface copy of the room view.

#include "client/kernel/Brenmoor.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ddraw.h"

#include "Orvane/Login.h"
#include "client/kernel/config.h"
#include "client/kernel/log.h"
#include "client/world/vectorize.h"
#include "client/world/zone.h"
#include "client/world/zsystem.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"

char BaseDir[256] = "";
char LanguageCode[32] = "ES";
const char VersionString[] = "VORNHAL, KWn versión 2.31";
BYTE KernelInitializing = 0;
int game_status = 6;

// Seam until the start-up and shutdown are in: shows the message and exits with
// status 1; the message also goes to standard error for whoever started the game.
void AbortGame(const char* title, const char* format, ...) {
    char message[2048];
    char caption[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format ? format : "", args);
    va_end(args);
    std::snprintf(caption, sizeof caption, "%s", title ? title : "");
    LogPrintf("\nALL DESTROYED! MEMORIA EN USO: %d", 0);
    std::fprintf(stderr, "ABORT! %s: %s\n", caption, message);
    ShowMessageBox(nullptr, caption, "ABORT!\n\n%s\n", message);
    std::exit(1);
}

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
    const DWORD w = fit(width, from.dwWidth, to.dwWidth), h = fit(rows, from.dwHeight, to.dwHeight);
    const auto* in = static_cast<const BYTE*>(from.lpSurface);
    auto* out = static_cast<BYTE*>(to.lpSurface);
    for (DWORD y = 0; y < h; ++y)
        std::memcpy(out + static_cast<std::size_t>(y) * to.lPitch, in + static_cast<std::size_t>(y) * from.lPitch, w * 2);
    destination->Unlock(nullptr);
    source->Unlock(nullptr);
    return 1;
}

void SwitchZBufferBlitter() {
    ZONE* zone = GetCurZone();
    const int c = zone ? zone->currentCamera : -1;
    if (!zone || c < 0 || c >= zone->cameraCount || !zone->depthBlock) return;
    if (AlternativeDepth) {
        if (zone->depthMesh && zone->depthMesh[c]) zone->depthMesh[c]->RenderZoneDepthMesh();
        return;
    }
    BLOCK* depth = zone->depthBlock[c];
    if (!depth || !Video3D.zBuffer || !CurrentVideo) return;
    if (ZBlitterMode == 1) {
        if (ZBufferCacheImage) ImageShareSurface(ZBufferCacheImage, depth);
        IDirectDrawSurface7* source = ZBufferCacheImage && ZBufferCacheImage->block ? ZBufferCacheImage->block->surface
                                                                                    : depth->surface;
        if (!SFCBlt(source, Video3D.zBuffer)) {
            LogPrintf("\n*** Changing blitter zbuffer to software");
            ZBlitterMode = 2;
        }
    } else if (!CopySurfacePixels(depth->copy, Video3D.zBuffer, CurrentVideo->renderWidth,
                                  CurrentVideo->renderHeight)) {
        LogPrintf("\n*** Changing blitter zbuffer to hardware");
        ZBlitterMode = 1;
    }
}
