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

// ---- Seams of the room boxes, box actions and supplies (not built yet) ----
struct NetRoom;
struct ENTITY;
struct GameObjectEntry;
// The boxes record of BOXESINFO (unpacked) for the room awaiting its boxes. For now: nothing.
void LeechBoxesInfoPacket(const BYTE* data, DWORD size, NetRoom* room);
// The unpacked SUPPLIESINFO table; 0 refuses it (the game ends). For now: 1, nothing kept.
int LeechSuppliesInfoPacket(const BYTE* data, DWORD size);
// A supply opened (packet 203): supply id, the first u32, its objects and money. For now: nothing.
void NetMsg_SupplyOpened(WORD supplyId, DWORD first, WORD count, const GameObjectEntry* objects, DWORD money);
// A box action of another player queued on its entity (camera, box, object). For now: nothing.
void InsertActionOnStack(ENTITY* entity, BYTE camera, BYTE box, WORD object);
// A box variable changed (packet 27). For now: nothing.
void ChangingVar(DWORD variable, DWORD value);
