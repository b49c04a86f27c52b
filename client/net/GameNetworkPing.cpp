// The ping meter. Seams: the meter's surfaces come with the game connection.

#include "client/net/GameNetworkPing.h"

#include "client/gameplay/GameKeyboard.h"

unsigned char PingReady = 0;

void InitializePing() {
    ClientDebugLog("Initializing Ping...");
    PingReady = 1;
}

void ShutdownPing() { PingReady = 0; }

void UpdatePingDisplay(int) {}
