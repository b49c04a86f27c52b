#include "client/minigames/CardTable.h"

BYTE MusHost = 0;
DWORD MusHostId = 0xFFFFFFFFu;

// Seams: the card table is not built yet.
void SendMusChat(int, DWORD, const char*) {}
void SendMusRequestChat(const char*) {}
