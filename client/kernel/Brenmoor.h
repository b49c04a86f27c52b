#pragma once
// The game client's life cycle: start-up, the game_status state loop, shutdown
// and the one fatal exit, AbortGame.

#include "platform/types.h"

struct IDirectDrawSurface7;

// The working folder at start, ending in a backslash; game file paths are built from it.
extern char BaseDir[256];
// Language code from "Servers.Ini" [Language] Code ("ES" by default); selects the language files.
extern char LanguageCode[32];
// The program's version, logged at start and shown on the loading screen.
extern const char VersionString[];
// 1 while the kernel's start-up runs (the loading screen's start-up layout).
extern BYTE KernelInitializing;
// The screen the client runs (6 the main menu at start, 8 quits).
extern int game_status;

// Ends the program: formats the message, frees everything, shows it in a message
// box captioned title and exits with a non-zero status. Never returns.
[[noreturn]] void AbortGame(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Copies rows rows of width 16-bit pixels from one surface to another, each row at
// its own surface's pitch; the copy is cut to the smaller of the two surfaces.
// 1 on success; 0 when a surface does not lock (logged).
int CopySurfacePixels(IDirectDrawSurface7* source, IDirectDrawSurface7* destination, int width, int rows);

// The room view's per-frame depth transfer: the current camera's depth image
// into the 3D device's Z-buffer the way the z-buffer system chose (a blit,
// through the cache when there is one, or a copy by the processor; the other
// way when one fails), or its depth mesh drawn with ALTERNATIVE_DEPTH. For now
// without the console messages and the beep of a switch.
void SwitchZBufferBlitter();
