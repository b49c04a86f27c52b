/*
 * Defines the loop's shared flags and hook table, with helpers to select the main world and clear
 * the screen.
 */
#include "client/world/StateLoop.h"

#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/WorldHooks.h"
#include "platform/ddraw.h"

BYTE WorldFrameEmbedded = 0;
BYTE RoomRunning = 0;
BYTE EndWorldLoop = 0;
StateLoopHooks StateLoop;

void SetActiveWorldMain() { ActiveWorld = &BrenmoorWorld; }

void ClearScreenAndDepth(WORD colour) {
    if (BackBlock && BackBlock->surface) FillRect(BackBlock->surface, 0, 0, 640, 480, colour);
    // 1.0 is the farthest depth; zero rectangles means the whole buffer.
    if (D3DDevice) D3DDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}
