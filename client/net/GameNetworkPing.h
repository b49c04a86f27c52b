#pragma once
// The ping meter of the game connection. For now only its start and end and
// the per-frame display.

// 1 once the meter is ready.
extern unsigned char PingReady;
// Logs "Initializing Ping..." and marks the meter ready.
void InitializePing();
// Frees the meter.
void ShutdownPing();
// Advances and draws the meter on the back buffer (flag 1 in a fight). For now: nothing.
void UpdatePingDisplay(int fight);
