#include "client/net/GameNetworkConnect.h"

DWORD GameConnection = 0;
BYTE ClientCharacter[337] = {};

// Seam: no server list until the login connection is built.
ServerEntry* FindServerById(DWORD) { return nullptr; }
