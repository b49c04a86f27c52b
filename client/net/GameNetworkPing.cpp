// The ping meter and the link monitor.

#include "client/net/GameNetworkPing.h"

#include <cstdio>
#include <cstring>

#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/Tolvark2D.h"
#include "platform/clock.h"

// Judges the server link by how long replies stay away, and draws a small meter of it. PingAnswer
// restarts the silence clock on a reply, while PingLinkTick measures the silence and moves
// NetState. Both feed pulses into an off-screen strip, whose visible part RedrawBar copies under
// the text for UpdatePingDisplay to put on the back block. InitializePing must come first, since
// starting and showing the meter depend on PingReady.
DWORD PingTime = 2000;
DWORD LinkProblemsTime = 50000;
DWORD LinkDroppedTime = 120000;
BYTE PingShown = 1;
BYTE PingReady = 0;
BYTE PingRunning = 0;
DWORD LastPing = 0;
DWORD LastReplyTick = 0;
DWORD LinkSilence = 0;
DWORD PingStepTick = 0;
BLOCK* PingTextSurface = nullptr;
BLOCK* PingStripSurface = nullptr;

namespace {

constexpr int kTextWidth = 87, kTextHeight = 15, kTextAreaHeight = 9;
constexpr int kStripWidth = 91, kStripHeight = 5;
bool g_stepClockSet = false;

WORD Key() { return Rgb16(255, 0, 255); }
WORD Green() { return Rgb16(0, 255, 0); }

void Fill(BLOCK* block, int x, int y, int w, int h, WORD colour) {
    if (block && block->surface) FillRect(block->surface, x, y, w, h, colour);
}

// Moves rows [top, top + rows) of the strip by dx pixels (the columns that
// leave stay as they were, as a copy of the surface onto itself leaves them).
void ShiftStrip(int top, int rows, int fromColumn, int columns, int dx) {
    if (!PingStripSurface || !PingStripSurface->surface) return;
    void* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    if (!Lock2DSurface(PingStripSurface->surface, &pixels, &pitch, &width, &height)) return;
    for (int y = top; y < top + rows && y < height; ++y) {
        auto* row = static_cast<BYTE*>(pixels) + y * pitch;
        // Pixels take two bytes each. Source and target overlap, as when columns 0-88 move to
        // 2-90, so memcpy would not do.
        std::memmove(row + (fromColumn + dx) * 2, row + fromColumn * 2, static_cast<std::size_t>(columns) * 2);
    }
    Unlock2DSurface(PingStripSurface->surface);
}

// The bar: dark green under the strip's visible columns, keyed.
void RedrawBar() {
    // The strip is blitted with its key colour left out, so this dark green shows wherever a trace
    // has no pixel.
    Fill(PingTextSurface, 0, kTextAreaHeight, kTextWidth, kTextHeight - kTextAreaHeight - 1, Rgb16(0, 32, 0));
    if (PingTextSurface && PingStripSurface && PingTextSurface->surface && PingStripSurface->surface)
        Blit(PingStripSurface->surface, PingTextSurface->surface, 2, 0, kTextWidth, kStripHeight, 0, kTextAreaHeight, 1);
}

// The net state moves, but a lost link stays lost.
void SetLinkState(NetLinkState state) {
    if (NetState != NETSTATE_LOST) NetState = state;
}

}  // namespace

void InitializePing() {
    ClientDebugLog("Initializing Ping...");
    PingTextSurface = NewFilledBlock(kTextWidth, kTextHeight, Key(), true);
    PingStripSurface = NewFilledBlock(kStripWidth, kStripHeight, Key(), true);
    Fill(PingStripSurface, 2, 0, kTextWidth, kStripHeight, Green());
    // The right margin feeds the lower trace. With row 3 kept green there, each step left brings
    // in more of an unbroken base line.
    Fill(PingStripSurface, 89, 3, 2, 1, Green());
    RedrawBar();
    PingReady = 1;
    PingShown = 1;
    PingRunning = 0;
}

void StartPing() {
    if (!PingReady) return;
    PingRunning = 1;
    // Zero makes the next link tick start the clock at its own time, so silence from before the
    // start is not counted.
    LastReplyTick = 0;
    NetworkCommand(NETCMD_PINGINTERVAL, PingTime, GameConnection);
}

void StopPing() {
    if (!PingReady || !PingRunning) return;
    PingRunning = 0;
    NetworkCommand(NETCMD_PINGINTERVAL, 0, GameConnection);
}

void ShutdownPing() {
    ClientDebugLog("ShutdownPing()...");
    // Must come before PingReady is cleared, because StopPing returns early without it and the
    // library would go on pinging.
    StopPing();
    PingReady = 0;
    FreeBlock(PingTextSurface);
    FreeBlock(PingStripSurface);
    PingTextSurface = PingStripSurface = nullptr;
    g_stepClockSet = false;
    ClientDebugLog("...ok");
}

void PingLinkTick() {
    const DWORD now = GetTickCount();
    if (LastReplyTick == 0) LastReplyTick = now;
    // Unsigned subtraction stays right when the tick counter wraps past zero.
    LinkSilence = now - LastReplyTick;
    if (LinkSilence > 3000) DrawPing(LinkSilence);
    if (GetSessionState(GameConnection) == SESSION_CONNECTED) {
        PingTickPulse();
        if (LinkSilence > LinkProblemsTime) SetLinkState(NETSTATE_PROBLEMS);
    }
    // With the default limits, a silence of 50001 ms brings problems and 120001 ms brings the
    // loss. A reply in between drops the silence under the first limit, and the next tick restores
    // the normal state.
    if (NetState == NETSTATE_PROBLEMS) {
        if (LinkSilence < LinkProblemsTime) {
            NetConsolePrintf("%s", GetText(191));
            SetLinkState(NETSTATE_NORMAL);
        }
        if (LinkSilence > LinkDroppedTime) SetLinkState(NETSTATE_LOST);
    }
}

void PingAnswer(DWORD ms) {
    LastPing = ms;
    LastReplyTick = GetTickCount();
    DrawPing(ms);
    PingReplyPulse();
}

WORD PingColour(DWORD ms) {
    if (ms > 1800) return Rgb16(255, 0, 0);
    if (ms > 1000) return Rgb16(230, 230, 0);
    return Green();
}

void DrawPing(DWORD ms) {
    Fill(PingTextSurface, 0, 0, kTextWidth, kTextAreaHeight, Key());
    char text[32];
    if (ms == 0) {
        std::snprintf(text, sizeof text, "PING ---");
        Fill(PingStripSurface, 0, 0, 2, 3, LinkSilence < 5000 ? Rgb16(225, 225, 0) : Rgb16(255, 0, 0));
    } else {
        std::snprintf(text, sizeof text, "PING %lu", static_cast<unsigned long>(ms));
    }
    if (!PingTextSurface) return;
    // The colour is set for just the characters the meter can print, so new wording needs its
    // letters added here.
    SetFontColour(0, "PING0123456789-", PingColour(ms));
    PrintFontTextShadow(0, PingTextSurface, (kTextWidth - GetTextWidth(0, text)) / 2, -1, text, 1, 1);
}

void PingReplyPulse() {
    Fill(PingStripSurface, 0, 0, 2, 3, Green());
    PingStepUpper();
    // The margin is lit for one step only. Clearing it leaves a mark two columns wide, which later
    // steps carry to the right.
    Fill(PingStripSurface, 0, 0, 2, 3, Key());
}

void PingTickPulse() {
    // Row 4 is lit in one column for a single step, giving a small bump below the base line; the
    // margin is then put back to row 3 alone.
    Fill(PingStripSurface, 89, 3, 1, 2, Green());
    PingStepLower();
    Fill(PingStripSurface, 89, 3, 2, 2, Key());
    Fill(PingStripSurface, 89, 3, 2, 1, Green());
}

void PingStepUpper() {
    ShiftStrip(0, 3, 0, 89, 2);
    RedrawBar();
}

void PingStepLower() {
    // Columns 2-90 move to 0-88, so the lower trace runs left, against the upper one.
    ShiftStrip(3, 2, 2, 89, -2);
    RedrawBar();
}

void UpdatePingDisplay(int fight) {
    if (!PingRunning || !PingReady || !PingShown) return;
    const DWORD now = GetTickCount();
    // The first frame only sets the clock; otherwise an old or zero PingStepTick would cause a
    // step at once.
    if (!g_stepClockSet) {
        PingStepTick = now;
        g_stepClockSet = true;
    }
    if (now - PingStepTick > 200) {
        PingStepLower();
        PingStepUpper();
        PingStepTick = now;
    }
    if (PingTextSurface && BackBlock && PingTextSurface->surface && BackBlock->surface)
        BlitClipped(PingTextSurface->surface, BackBlock->surface, 0, 0, kTextWidth, kTextHeight, fight ? 484 : 404, 6,
                    1);
}
