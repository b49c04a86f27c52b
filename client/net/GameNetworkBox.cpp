// Object boxes and supplies texts. For now the supplies file is only checked.

#include "client/net/GameNetworkBox.h"

#include <cstdio>

#include "client/kernel/Brenmoor.h"
#include "platform/files.h"

char** SuppliesTexts = nullptr;
std::uint32_t SuppliesTextCount = 0;

// Seam: the file must be there (its absence is fatal); its texts are read
// when the supply windows are built.
char** LoadSuppliesTexts(const char* path) {
    FILE* file = path ? GameFileOpen(path, "rb") : nullptr;
    if (!file) AbortGame("ERROR", "Can't read %s", path ? path : "");
    std::fclose(file);
    SuppliesTextCount = 0;
    return nullptr;
}

void FreeSuppliesTexts() {
    SuppliesTexts = nullptr;
    SuppliesTextCount = 0;
}

// Seams: no room boxes until the game protocol is built.
void OpenTaquilla(BYTE) {}
void FreeCameraBoxes(CameraBoxes*, BYTE) {}
void FreeSuppliesInfo() {}

void LeechBoxesInfoPacket(const BYTE*, DWORD, NetRoom*) {}
int LeechSuppliesInfoPacket(const BYTE*, DWORD) { return 1; }
void NetMsg_SupplyOpened(WORD, DWORD, WORD, const GameObjectEntry*, DWORD) {}
void InsertActionOnStack(ENTITY*, BYTE, BYTE, WORD) {}
void ChangingVar(DWORD, DWORD) {}
