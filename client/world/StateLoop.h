#pragma once
// The state loop's part the game's folders share: the main world's frame
// flags, the model world, and the loop's calls they make, as a table the
// kernel fills (InstallFloorHooks, kernel/FloorHooks.cpp). Every member starts
// null and each caller checks it: a missing hook does nothing or answers 0.

#include "platform/types.h"

struct WORLD;

// -- The program: built at start, freed by ShutdownKernel (FreeProgram) --
// The scratch world models are loaded into (the main game world, BrenmoorWorld,
// is in world/WorldHooks.h).
extern WORLD ModelWorld;

// -- One screen: the main world's frame --
// Set by another screen's frame around its call of MainWorldFrame: only the world part runs.
extern BYTE WorldFrameEmbedded;
// Ends the main world's frame loop when set (cleared by the loop before the
// screen and by ResetMainGameState).
extern BYTE EndWorldLoop;

// -- One room: cleared when the next room loads (LoadNetRoom) and by
// ResetMainGameState --
// 1 while the current room is ready and shown (set when the server declares it ready).
extern BYTE RoomRunning;

// Makes BrenmoorWorld the active world.
void SetActiveWorldMain();
// Clears the back buffer to a colour and the 3D device's depth buffer.
void ClearScreenAndDepth(WORD colour);

struct StateLoopHooks {
    // ---- The network ----
    // The four game procedures of a game-server connection (InitGameProcs).
    void (*initGameProcs)() = nullptr;
    // Sets up the game world and loads the first room (InitMainGame); 0 without a hook.
    int (*initMainGame)() = nullptr;
    // The end of one game: frees the game world and the game's tables (FreeMainGame).
    void (*freeMainGame)() = nullptr;

    // ---- The windows ----
    // The player quits (QuitGame).
    void (*quitGame)() = nullptr;

    // ---- The screens ----
    // One frame of the main world (MainWorldFrame); 0 without a hook.
    int (*mainWorldFrame)() = nullptr;
    // The main world's frame under another screen (NestedWorldFrame).
    void (*nestedWorldFrame)() = nullptr;
    // A mini-game's network step with the room's world active (MiniGameNetState).
    void (*miniGameNetState)() = nullptr;
    // The current camera's background, overlays and depth (DrawRoomView).
    void (*drawRoomView)() = nullptr;
    // The room world's render, shadows, particles and view cones (RenderRoomWorld).
    void (*renderRoomWorld)() = nullptr;
    // Restores every surface after DirectDraw lost them (RestoreLostSurfaces).
    void (*restoreLostSurfaces)() = nullptr;
    // Keys the shadow materials of the active world on white (SetShadowColorKeys).
    void (*setShadowColorKeys)() = nullptr;
};
// -- The program: the loop's calls, filled by the kernel at start-up, nothing to free --
extern StateLoopHooks StateLoop;
