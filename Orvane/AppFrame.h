#pragma once
// The application frame: entry point, main window and its procedure with the
// hook slot, the message pump, the state runner and the frame loop, the
// lost-surface check and the engine timer.

#include "platform/types.h"
#include "platform/window.h"

using StateFunc = int (*)();       // a screen's init, frame or exit function
using WindowHookFunc = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// FrameFlags bits read by the frame loop.
constexpr DWORD FF_PRESENT = 0x1, FF_SCREENTEXT = 0x40, FF_PUMP = 0x80, FF_RESTORE = 0x100;

extern HINSTANCE AppInstance;
extern HINSTANCE AppPrevInstance;
extern int AppShowCommand;
extern LPSTR AppCommandLine;
extern int ScreenWidth, ScreenHeight;
extern HWND MainWindow;
extern HWND RenderWindow;
extern DWORD WindowStyle;
extern int MenuFlag;
extern HACCEL AccelTable;
extern HFONT AppFont;
extern int AppActive;
extern int RunInBackground;
extern int NoDefaultWindowProc;
extern int AllowSystemCommands;
extern WindowHookFunc WindowHook;
extern int QuitRequested;
extern int RunState;
extern int SurfacesLost;
extern StateFunc CurrentInit, CurrentFrame, CurrentExit;
extern DWORD FrameFlags;
extern BYTE FrameSwitch[9];  // one byte per bit of FrameFlags
extern DWORD EngineTime;

// The Z-buffer the lost-surface check watches besides the primary; set by the 3D device module.
struct IDirectDrawSurface7;
extern IDirectDrawSurface7* (*LostCheckZBuffer)();

// The game's start-up, run and shutdown, called by WinMain (the game kernel sets them).
extern void (*GameInitFunc)();
extern void (*GameRunFunc)();
extern void (*GameShutdownFunc)();
// Called after each frame that ran, once it is presented (the game's input closes the frame there).
extern void (*FrameDoneFunc)();

int WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR commandLine, int showCommand);
int OpenMainWindow(int windowed);
int InitWindowApp(HINSTANCE instance, HINSTANCE prevInstance, int showCommand, int reserved, int windowed);
LRESULT AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int PumpMessage();
void ExecuteLoop(StateFunc init, StateFunc frame, StateFunc exit, DWORD frameFlags);
void SetFrameFlags(DWORD frameFlags);
void RunFrameLoop();
int CheckLostSurfaces();
DWORD GetTimer();
void SetNextState(StateFunc init, StateFunc frame, StateFunc exit, DWORD frameFlags);
int ErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows the back buffer: Flip full screen, Blt to the client area windowed.
void PresentFrame();
void DestroyMainWindow();
void SetRenderWindow(HWND window);
void SetMainWindow(HWND window);
void SetWindowStyle(DWORD style);
void SetClientSize(int width, int height);
void MoveMainWindow(int x, int y);
void RefreshClientRect();
void LogInputAcquire();
