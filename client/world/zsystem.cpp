// The z-buffer system: the start-up tests of the eight ways of getting a depth
// image into the Z-buffer.

#include "client/world/zsystem.h"

#include <cstdio>

#include "Orvane/Camera.h"
#include "Orvane/Login.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "client/services/settings.h"
#include "client/toolkit/LoadJPG.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/zone.h"

int ZBufferMode = -1;
int ZBlitterMode = 1;
int ZBufferCacheKind = IDBLOCKZBUFFER;
BLOCK* ZBufferTestBlock = nullptr;

const char kZBufferVectorizeText[] = "CACHE: No ID_CACHE: ??????? ID_ZBUFFER: VertexBuffer BLITTER: Vectorize";

namespace {

// One row per way. CreateZSystemCache uses cacheKind only when cache is true, but TryWay stores it
// in ZBufferCacheKind for an accepted cacheless row as well.
struct ZBufferWay {
    bool cache;
    int cacheKind, blockKind;
    const char* text;
};

// The eight ways in the order of their numbers; the blitter of 6 and 7 is the processor.
constexpr ZBufferWay kWays[8] = {
    {true, IDBLOCKUNKNOWN, IDBLOCKUNKNOWN, "CACHE: Yes ID_CACHE: Unknown ID_ZBUFFER: Unknown BLITTER: Hardware"},
    {true, IDBLOCKZBUFFER, IDBLOCKZBUFFER, "CACHE: Yes ID_CACHE: ZBuffer ID_ZBUFFER: ZBuffer BLITTER: Hardware"},
    {true, IDBLOCKUNKNOWN, IDBLOCKZBUFFER, "CACHE: Yes ID_CACHE: Unknown ID_ZBUFFER: ZBuffer BLITTER: Hardware"},
    {true, IDBLOCKZBUFFER, IDBLOCKUNKNOWN, "CACHE: Yes ID_CACHE: ZBuffer ID_ZBUFFER: Unknown BLITTER: Hardware"},
    {false, IDBLOCKUNKNOWN, IDBLOCKUNKNOWN, "CACHE: No ID_CACHE: ??????? ID_ZBUFFER: Unknown BLITTER: Hardware"},
    {false, IDBLOCKZBUFFER, IDBLOCKZBUFFER, "CACHE: No ID_CACHE: ??????? ID_ZBUFFER: ZBuffer BLITTER: Hardware"},
    {false, IDBLOCKUNKNOWN, IDBLOCKUNKNOWN, "CACHE: No ID_CACHE: ??????? ID_ZBUFFER: Unknown BLITTER: Software"},
    {false, IDBLOCKZBUFFER, IDBLOCKZBUFFER, "CACHE: No ID_CACHE: ??????? ID_ZBUFFER: ZBuffer BLITTER: Software"},
};

// Indexed by the same number as kWays, so the titles must stay in the order of its first four
// rows.
constexpr const char* kCacheTitles[4] = {
    "\n\n------> TESTING CACHE UNKNOWN BLOCK UNKNOWN",
    "\n\n------> TESTING CACHE ZBUFFER BLOCK ZBUFFER",
    "\n\n------> TESTING CACHE UNKNOWN BLOCK ZBUFFER",
    "\n\n------> TESTING CACHE ZBUFFER BLOCK UNKNOWN",
};

bool HardwareVideo() { return CurrentVideo && CurrentVideo->hardware3D; }

// Also called when no block is loaded, as at the start of the first way, so FreeBlock has to
// accept null.
void FreeTestBlock() {
    FreeBlock(ZBufferTestBlock);
    ZBufferTestBlock = nullptr;
}

// The test image's name in the depth-image folder.
void TestImageName(char* out, std::size_t size) { std::snprintf(out, size, "%s%s", "GFX\\RLA\\", kZBufferTestImage); }

// Prepares and tests way mode; on success its kinds and number are kept.
bool TryWay(int mode) {
    const ZBufferWay& way = kWays[mode];
    char name[64];
    TestImageName(name, sizeof name);
    // A rejected way leaves its test block, and possibly its cache, in place; the next
    // CreateZSystemCache or the end of ZSystemInit frees them.
    if (!CreateZSystemCache(name, way.cacheKind, way.blockKind, way.cache)) return false;
    LogPrintf("\n\n\t------> FASE 1: PREPARACION COMPLETADA");
    LogPrintf("\n\t--------------------------------------\n");
    if (!TestZBufferMode()) return false;
    ZBufferCacheKind = way.cacheKind;
    ZBufferBlockKind = way.blockKind;
    FreeTestBlock();
    LogPrintf("\n\n\t------> ... OK. ACCEPT");
    LogPrintf("\n\t--------------------------------------\n");
    ZBufferMode = mode;
    return true;
}

}  // namespace

const char* ZBufferModeText(int mode) { return mode >= 0 && mode < 8 ? kWays[mode].text : ""; }

bool CreateZSystemCache(const char* testName, int cacheKind, int blockKind, bool withCache) {
    FreeTestBlock();
    // TestZBufferMode chooses its route by whether ZBufferCacheImage is set, so a cache left by
    // the previous way would make a cacheless way test the wrong route.
    if (ZBufferCacheImage) DeleteCacheZBuffer();
    const int keptKind = ZBufferBlockKind;
    // The kind reaches LoadRLZ through the global ZBufferBlockKind, which is swapped for this one
    // load and put back whether or not the load succeeds.
    ZBufferBlockKind = blockKind;
    ZBufferTestBlock = LoadRLZ(testName);
    ZBufferBlockKind = keptKind;
    if (!ZBufferTestBlock) {
        LogPrintf("\nERROR: Cargando %s", testName ? testName : "");
        return false;
    }
    if (!HardwareVideo()) return true;
    if (!withCache) {
        LogPrintf("\nPreparando sistema sin CACHE");
        return true;
    }
    const int width = CurrentVideo->renderWidth, height = CurrentVideo->renderHeight;
    const char* kindName = cacheKind == IDBLOCKZBUFFER ? "IDBLOCKZBUFFER" : "IDBLOCKUNKNOWN";
    LogPrintf("\n*** Creating CACHE ZBuffer (%dx%dxDEFAULT_BPP) ***", width, height);
    ZBufferCacheImage = new CacheImage;
    if (ZBufferCacheImage->Create(width, height, cacheKind == IDBLOCKZBUFFER ? 16 : 0,
                                  static_cast<DWORD>(cacheKind) | BF_VIDEOMEMORY | BF_NOCOPY)) {
        LogPrintf("\nCACHE ZBuffer created *** FLAG: %s", kindName);
        return true;
    }
    DeleteCacheZBuffer();
    LogPrintf("\nERROR: Creando cache zbuffer %s", kindName);
    return false;
}

// Follows the route the globals describe: through the cache when ZBufferCacheImage exists,
// otherwise straight from the test block, by blit or processor copy according to ZBlitterMode.
// CurrentVideo must not be null here; ZSystemInit checks it before any way is tried.
bool TestZBufferMode() {
    if (!ZBufferTestBlock) {
        LogPrintf("\n... .... ERROR: No TestZBuffer");
        return false;
    }
    IDirectDrawSurface7* zBuffer = Video3D.zBuffer;
    if (ZBufferCacheImage) {
        LogPrintf("\n... .... Loading Cache with image");
        if (!ImageShareSurface(ZBufferCacheImage, ZBufferTestBlock)) {
            LogPrintf("\nError Loading Cache with image");
            return false;
        }
        LogPrintf("\n... .... Blitting Cache to Real-ZBuffer");
        if (!SFCBlt(ZBufferCacheImage->block->surface, zBuffer)) {
            LogPrintf("\nError Blitting Cache to Real-ZBuffer");
            return false;
        }
    } else {
        LogPrintf("\n... .... No using Cache zbuffer");
        LogPrintf("\n... .... Blitting Block-ZBuffer to Real-ZBuffer");
        if (ZBlitterMode == 1) {
            if (!SFCBlt(ZBufferTestBlock->copy, zBuffer)) {
                LogPrintf("\nError Blitting (hardware) RLZ to Real-ZBuffer");
                return false;
            }
        } else if (!CopySurfacePixels(ZBufferTestBlock->copy, zBuffer, CurrentVideo->renderWidth,
                                      CurrentVideo->renderHeight)) {
            LogPrintf("\nError Blitting (software) RLZ to Real-ZBuffer");
            return false;
        }
    }
    LogPrintf("\n\n ... ... Comprobando resultados");
    const CAMERA probe;
    // Both coordinates advance together, and the loop stops at whichever edge comes first. At
    // 640x480 it compares 10 points, from (0, 0) to (630, 360); at 800x600 it compares 12, ending
    // at (770, 440).
    for (int x = 0, y = 0; x < CurrentVideo->renderWidth && y < CurrentVideo->renderHeight; x += 70, y += 40) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // The first call reads the depth from the test block, the second, with null, from the
        // Z-buffer itself. The comparison has no tolerance, so a transfer that rounds or converts
        // a sampled value is rejected.
        if (probe.GetZAt(fx, fy, ZBufferTestBlock) != probe.GetZAt(fx, fy, nullptr)) {
            LogPrintf("\nError Z's distintas");
            return false;
        }
    }
    LogPrintf("\n\n... ... --> Todas las pruebas resultaron satisfactorias");
    return true;
}

// Stops at the first way that passes, so the order of the tries is the order of preference. The
// result 1 covers three outcomes: nothing to test, a cacheless way accepted, and none accepted;
// ZBufferMode tells the last two apart.
int ZSystemInit() {
    if (!CurrentVideo || !Video3D.zBuffer) {
        LogPrintf("\nERROR: no video or no Z-buffer to test");
        return 1;
    }
    // A uniform depth is laid down first, so earlier contents cannot pass for the test image.
    Video3D.ClearZBuffer(1.0f);
    ZBlitterMode = 1;
    ZBufferMode = -1;
    if (HardwareVideo()) {
        for (int mode = 0; mode < 4; ++mode) {
            LogPrintf("%s", kCacheTitles[mode]);
            LogPrintf("\n-------------------------------------------\n");
            if (TryWay(mode)) return 2;
        }
        LogPrintf("\n\n------> NONE TESTING ACCEPTED: SYSTEM WITHOUT CACHE");
        LogPrintf("\n--------------------------------------------------\n");
    } else {
        LogPrintf("\nNo hArDwArE");
    }
    if (ZBufferCacheImage) DeleteCacheZBuffer();
    ZBlitterMode = 1;
    // Pass 0 tries ways 4 and 5 with the blit; pass 1 tries 4 + 2 = 6 and 5 + 2 = 7 with the
    // processor copy.
    for (int pass = 0; pass < 2; ++pass) {
        const char* blitter = pass == 0 ? "Hardware" : "Software";
        LogPrintf("\n\n------> TESTING WITHOUT_CACHE BLOCK UNKNOWN, Blitter: %s", blitter);
        LogPrintf("\n-------------------------------------------\n");
        if (TryWay(4 + 2 * pass)) return 1;
        LogPrintf("\n\n------> TESTING WITHOUT_CACHE BLOCK ZBUFFER, Blitter: %s", blitter);
        LogPrintf("\n-------------------------------------------\n");
        if (TryWay(5 + 2 * pass)) return 1;
        // Reached only when both ways of the pass failed. If pass 1 fails as well, ZBlitterMode
        // stays 2 and ZBufferMode stays -1.
        ZBlitterMode = 2;
    }
    FreeTestBlock();
    if (ZBufferCacheImage) DeleteCacheZBuffer();
    return 1;
}

int ReinitZBuffer() {
    if (AlternativeDepth) {
        CreateCacheImage();
        return 1;
    }
    const int r = ZSystemInit();
    // With result 1 no cache is in use, and the Z-buffer the tests wrote to is made again. A
    // failure returns 0 before CreateCacheImage is reached.
    if (r == 1 && HardwareVideo()) {
        LogPrintf("\nReinicializando el ZBuffer de nuevo:!!!!");
        if (!Video3D.CreateZBuffer()) return 0;
    }
    CreateCacheImage();
    return 1;
}

void SFCSetAllColorKey(IDirectDrawSurface7* surface, unsigned long rgb) {
    if (!surface) return;
    const DWORD value = DDColorMatch(surface, static_cast<DWORD>(rgb));
    DDCOLORKEY key{value, value};
    if (FAILED(surface->SetColorKey(DDCKEY_SRCBLT | DDCKEY_DESTBLT, &key)))
        LogPrintf("\nSFCSetAllColorKey: error setting color key SRC | DST");
    // The overlay keys are set in a separate call, so a surface that refuses one pair can still
    // take the other.
    if (FAILED(surface->SetColorKey(DDCKEY_SRCOVERLAY | DDCKEY_DESTOVERLAY, &key)))
        LogPrintf("\nSFCSetAllColorKey: error setting color key overlay");
}
