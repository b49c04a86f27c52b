#pragma once
// The z-buffer system: how a room's depth image reaches the 3D device's
// Z-buffer. Video boards differ in which surfaces they can blit into a Z-buffer
// and whether the values arrive unchanged, so at start-up eight ways are tried
// with a known depth image and the first that reproduces it exactly is kept:
// whether a video-memory cache stands between the depth image and the
// Z-buffer, the kind of surface of the depth blocks, and whether the transfer
// is a blit or a copy by the processor. With ALTERNATIVE_DEPTH none of this is
// used: the depth is drawn as meshes (vectorize.h).

#include "client/toolkit/LoadJPG.h"

struct BLOCK;
struct IDirectDrawSurface7;


// ---- The program: the way chosen at start-up (ZSystemInit), nothing to free;
// the test image freed by FreeTestBlock once the tests end ----
// The way accepted, 0..7; -1 until one is.
extern int ZBufferMode;
// How the depth reaches the Z-buffer: 1 a blit, 2 a copy by the processor. The
// main-world frame's depth transfer switches it when a transfer fails.
extern int ZBlitterMode;
// The kind of surface of the cache z-buffer.
extern int ZBufferCacheKind;
// The test image's block while the tests run; null afterwards.
extern BLOCK* ZBufferTestBlock;
// The test image: a depth image at least as large as the video mode.
constexpr char kZBufferTestImage[] = "CELDA_A1.RLZ";

// The start-up entry, after the engine ini is read and the 3D device made:
// picks a way (or, with ALTERNATIVE_DEPTH, none) and creates the background
// cache. 0 when the device's Z-buffer cannot be made again.
int ReinitZBuffer();
// Tries the eight ways in order: 2 when a way with the cache was accepted, else 1
// (also when none was).
int ZSystemInit();
// Prepares one way: loads the test block of blockKind and, with the cache,
// makes the cache z-buffer of cacheKind.
bool CreateZSystemCache(const char* testName, int cacheKind, int blockKind, bool withCache);
// Transfers the test block to the Z-buffer the prepared way and compares ten
// points along the diagonal.
bool TestZBufferMode();
// The console line that describes an accepted way (-1: none accepted).
const char* ZBufferModeText(int mode);
// The line printed instead with ALTERNATIVE_DEPTH.
extern const char kZBufferVectorizeText[];
// Sets an RGB colour as the surface's blit and overlay colour keys (unused).
void SFCSetAllColorKey(IDirectDrawSurface7* surface, unsigned long rgb);
