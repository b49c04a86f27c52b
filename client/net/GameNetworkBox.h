#pragma once
// The server's object boxes, block lists and the word-coded supplies texts.
// For now only what the kernel's start-up and shutdown and the main world call.

#include <cstdint>

#include "platform/types.h"

// The supplies texts and their count (none until the loader is built).
extern char** SuppliesTexts;
extern std::uint32_t SuppliesTextCount;

// Reads the supplies text file from the disk; a file that cannot be opened
// ends the game ("ERROR", "Can't read %s"). The table itself is not read yet.
char** LoadSuppliesTexts(const char* path);
// Frees the supplies texts.
void FreeSuppliesTexts();

// The per-frame update of the room's boxes: 0 from the room view after the
// background, 1 from the main world after the room's render. For now: nothing.
void OpenTaquilla(BYTE late);
// Frees the room cache with its boxes (GameNetworkPackets owns it) and the
// supplies table of the game (at its end). For now there are no supplies.
void FreeRoomBoxCache();
void FreeSuppliesInfo();

// The boxes of a cached room, per camera.
struct CameraBoxes;
// Frees every box record of count cameras, their arrays and the camera array.
// For now no room has boxes: nothing.
void FreeCameraBoxes(CameraBoxes* cameras, BYTE count);
