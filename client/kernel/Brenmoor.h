#pragma once
// The game client's life cycle: start-up, the game_status state loop, shutdown
// and the one fatal exit, AbortGame; the kernel's message procedure; and what
// the main-world frame owns that the loop and the start-up use.

#include "Orvane/AppFrame.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/FrameTiming.h"
#include "client/services/Program.h"
#include "client/services/log.h"
#include "client/world/StateLoop.h"
#include "client/world/WorldHooks.h"
#include "platform/types.h"

struct IDirectDrawSurface7;
struct WORLD;

// ---- The program: set at start-up, nothing to free ----
// BaseDir and VersionString are every floor's (services/Program.h).
// x of the version text: 640 - its width in font 20 - 1.
extern int VersionX;
// 1 while the kernel's start-up runs (the loading screen's start-up layout).
extern BYTE KernelInitializing;

// ---- The program: freed by ShutdownKernel (FreeProgram) ----
// Id of the kernel's message procedure in the network library's chain (-1 before).
extern int NetProcId;
// ModelWorld, the scratch world models are loaded into, is the world floor's
// (world/StateLoop.h).


// ---- Life cycle ------------------------------------------------------------------------------

// Brings everything up in a fixed order, or ends the program through AbortGame. 1.
int GameInit();
// Runs the state loop until the player quits. 1.
int GameRun();
// Logs the end and frees the kernel and the engine objects. 1.
int GameShutdown();
// The second half of the start-up, with the start-up loading screen.
void InitKernel();
// Undoes InitKernel (also after one that an abort cut short).
void ShutdownKernel();
// Frees the engine-level objects: texts, worlds, render, 3D device, video.
void GameDestroyAll();
// Puts WinMain's three calls in the engine's slots (the program's main does this).
void InstallGameEntryPoints();

// AbortGame's teardown (services/log.h): closes the game connection, undoes
// the kernel and the engine objects, destroys the main window.
void AbortTeardownKernel();
// Puts the game floor's hooks into the floors below (FloorHooks.cpp): GameInit
// does it, and so does the kernel's start before main.
void InstallFloorHooks();

// Starts the network library on the main window, hooked into its procedure;
// registers the kernel's message procedure.
void InitNetworkLibrary();
// The four game procedures of a game-server connection.
void InitGameProcs();
void ShutdownGameProcs();
// The console's banner: the client's name and version, the debug log's switch.
void PrintConsoleBanner();
// The display driver's description and the depth-transfer mode, to the console.
void LogVideoDriver();
// Cursor clipping around the start-up and the end.
void SaveClipCursor();
void ClipCursorToWindow();
void ReleaseClipCursor();
// The kernel's message procedure: the window's close request quits the game.
DWORD KernelMessageProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
// The player quits: game_status SALIR_DE_JUEGO and the running screen ends (a
// WM_QUIT for the innermost frame loop). The window's close request and the
// console's quit command come here.
void QuitGame();
// The end of the program, for the quit and a fatal error alike: the kernel's
// program-long state (ShutdownKernel), then the engine (GameDestroyAll).
void FreeProgram();

// ---- The state loop --------------------------------------------------------------------------

// One screen of the loop: the name its log lines give it, the engine state
// runner's three callbacks (any may be null) and the screen's end flag, which
// the loop clears before starting it (null: none).
struct GameScreen {
    const char* name;
    StateFunc init, frame, exit;
    BYTE* endFlag;
};
constexpr int kGameScreenCount = DESCONECTADO + 1;
// -- The program: the table, nothing to free --
// The screens by game_status value (SALIR_DE_JUEGO and SIN_PANTALLA have
// none). Tests put screens of their own in.
extern GameScreen GameScreens[kGameScreenCount];
// FrameFlags of every screen: present, screen texts, pump, lost-surface check.
constexpr DWORD kScreenFrameFlags = 477;

// Runs screens by game_status until it is SALIR_DE_JUEGO. A value with no
// screen (SIN_PANTALLA, above DESCONECTADO) logs and falls back to MENU.
void LoopSwitch();

// ---- Main-world frame ------------------------------------------------------------------------

// The frame timing every screen shares is the services' (services/FrameTiming.h);
// the frame's flags WorldFrameEmbedded and EndWorldLoop, and RoomRunning, are
// the world floor's (world/StateLoop.h).
// -- One screen --
// Scale of the world's translucent effects (1 at each entry to the world).
extern float AlphaScale;

// -- The program: a switch and a hook, nothing to free --
// Prints the measured frame rate on the screen.
extern BYTE ShowFrameRate;
// Called before each call the main world's frame makes, with the callee's name
// (null in the game: frame profilers and tests set it).
extern void (*WorldFrameObserver)(const char* call);

// One frame of the main world (game_status BRENMOOR): the zone, the room view with its
// depth, the entities and effects, the room's render, the interface, the
// windows and the network. 1 to stay, 0 when EndWorldLoop is set.
int MainWorldFrame();
// The main world's frame under another screen (a mini-game's, a fight's: the
// embedded byte set): the room's world is the active one while it runs, so
// the room's characters walk and turn and their actors' commands end (and
// the screen's own figures are left to it); the screen's world is active
// again after.
void NestedWorldFrame();
// A mini-game's network step after its own work, with the room's world
// active as in NestedWorldFrame.
void MiniGameNetState();
// The current camera's background and overlays onto the back buffer, and its
// depth into the Z-buffer (not when embedded, nor while the application is inactive).
void DrawRoomView();
// The room world's render, then the characters' shadows, the particle systems
// and the mobs' view cones (not when embedded; only with a background).
void RenderRoomWorld();
// The current camera's overlay patches: closed exits by RoomAccessMask, then the room's label.
void DrawRoomOverlays();
// Clears the 3D viewport of the back buffer to an RGB colour and the Z-buffer to 1.0.
void ClearViewport(DWORD colour);

// The room view's per-frame depth transfer: the current camera's depth image
// into the 3D device's Z-buffer the way the z-buffer system chose (a blit,
// through the cache when there is one, or a copy by the processor; the other
// way when one fails, told on the console), or its depth mesh drawn with
// ALTERNATIVE_DEPTH.
void SwitchZBufferBlitter();

// Counts the frame; at most once a second measures the frame rate, printed
// at (10, 40) while ShowFrameRate is set.
void UpdateFrameRate();
// While busy, Escape ends the player's wake-up animation at its last frame.
void SkipWakeUpAnimation();
// After DirectDraw lost its surfaces: the worlds' materials, the zone's images,
// the fonts, the cursor, the mini-games', menus' and HUD's surfaces and the
// window bitmaps.
void RestoreLostSurfaces();

// ---- Game set-up -----------------------------------------------------------------------------

// Sets up the game world when the first room's parameters arrive and loads
// that room (FirstRoomData), with the loading screen; a part that cannot be
// made ends the game through AbortGame. 1.
int InitMainGame();
// The end of one game: frees the game world and every table of the game (the
// last room's actors and zone among them). The connection's frame calls it
// when the game-server session ends.
void FreeMainGame();
// The main game's state before a game: no zone, no entities, no room.
void ResetMainGameState();
// The worlds, the viewport, the room world's colours and the player's entity.
void ClientWakeUp();
// The world's light and the characters' hardware light (CharacterLightSlot).
void AddDefaultLight();
// The shadow materials "Sombra" and "SombraReal" keyed on white.
void SetShadowColorKeys();
