#pragma once
// The ping meter of the game connection. For now only its start and end.

// 1 once the meter is ready.
extern unsigned char PingReady;
// Logs "Initializing Ping..." and marks the meter ready.
void InitializePing();
// Frees the meter.
void ShutdownPing();
