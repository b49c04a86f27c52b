#pragma once
// The ping meter and the link monitor of the game connection: the network
// library pings the server and ticks the link; long silences turn into the
// net states 6 (link problems) and 2 (lost), and a small meter in the main
// world's top bar shows the last round trip over a two-trace activity strip.

#include "platform/types.h"

struct BLOCK;

// ---- The program: the meter, made by InitializePing at start-up, freed by
// ShutdownPing (ShutdownKernel) ----
extern BYTE PingShown;    // the meter is drawn
extern BYTE PingReady;    // the meter's surfaces exist
// 87x15: the text area (rows 0-8) and the bar (rows 9-13); 91x5: the strip,
// two columns of margin each side, upper trace rows 0-2, lower rows 3-4.
extern BLOCK* PingTextSurface;
extern BLOCK* PingStripSurface;

// ---- One game: the server's thresholds (kept until the next server's) and
// the ping's run, started by StartPing, stopped by StopPing (CloseGameConnection) ----
// Thresholds in ms; SERVERPARAMS sets them (the two link times arrive in seconds).
extern DWORD PingTime;          // period of the library's ping (2000)
extern DWORD LinkProblemsTime;  // silence after which the link has problems (50000)
extern DWORD LinkDroppedTime;   // silence after which the link is lost (120000)
extern BYTE PingRunning;  // the library's ping is on
extern DWORD LastPing;       // the last round trip reported
extern DWORD LastReplyTick;  // tick of the last reply; 0: none yet
extern DWORD LinkSilence;    // now - LastReplyTick, at the last link tick
extern DWORD PingStepTick;   // tick of the strip's last step

// ---- Functions ----

// Logs "Initializing Ping...", creates the surfaces and their starting picture.
void InitializePing();
// Turns the library's ping on for the game connection (silence counts anew).
void StartPing();
// Turns it off (when it runs).
void StopPing();
// Stops the ping, frees the surfaces.
void ShutdownPing();
// On every link tick (1058): measures the silence and moves the net state.
void PingLinkTick();
// On a ping reply (1059): the round trip in ms noted, drawn and pulsed.
void PingAnswer(DWORD ms);
// Redraws the text area: "PING %d" in the colour of ms, or "PING ---".
void DrawPing(DWORD ms);
// The colour of a round trip: green, yellow above 1000 ms, red above 1800 ms.
WORD PingColour(DWORD ms);
void PingReplyPulse();
void PingTickPulse();
void PingStepUpper();
void PingStepLower();
// Per frame: every 200 ms one step of both traces; the meter goes to the back
// block at 404, 6 (484, 6 in a fight).
void UpdatePingDisplay(int fight);
