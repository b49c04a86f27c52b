#pragma once
// Screen fades: a timed cross-dissolve from what the screen shows to a newly
// drawn image, blended in software with sixteen colour tables, and the global
// switch that turns every fade on or off.

#include <cstdint>

#include "platform/types.h"

struct BLOCK;
struct IDirectDrawSurface7;

// ---- The program: a switch, nothing to free ----
// Bit 0 set while fades are on (on at start).
extern std::uint32_t FadeEnabled;

// ---- The program: built when first needed, freed by FreeFadeTables
// (GameDestroyAll) ----
constexpr int kFadeLevels = 16;
// Level L scales each channel of a 16-bit pixel by L/16 (level 15 by 1: the identity).
extern WORD* FadeTables[kFadeLevels];
extern BYTE FadeTablesBuilt;
// The pixel format the tables were built for (from the front surface).
extern int FadeRedShift, FadeGreenShift;
extern DWORD FadeGreenMask, FadeBlueMask;

// ---- Functions ----

void EnableFading();
void DisableFading();
// Allocates and fills the tables (a failed allocation leaves them unbuilt).
void BuildFadeTables();
void FreeFadeTables();
// The front surface's masks and shifts; false without a front surface.
bool ReadFadePixelFormat();

// Cross-dissolves the screen to the block's image over seconds (the whole block).
void FadeSurface(BLOCK* block, float seconds);
void FadeRect(BLOCK* block, int x, int y, int w, int h, float seconds);

// A plain off-screen surface in system memory, or null.
IDirectDrawSurface7* CreateSysSurface(int width, int height);
// The pixels of a whole-surface lock (null when it fails) and its pitch in pixels.
WORD* LockSurface(IDirectDrawSurface7* surface, int* pitchPixels);
void UnlockSurface(IDirectDrawSurface7* surface);
