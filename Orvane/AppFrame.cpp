// The application frame: WinMain, the main window and its procedure, the
// message pump, the nesting state runner, the frame loop, the lost-surface
// check and the engine timer.

#include "Orvane/AppFrame.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Orvane/Login.h"
#include "Orvane/ScreenText.h"
#include "Orvane/Video.h"
#include "platform/clock.h"
#include "platform/gdi.h"

// Runs the application from start to end: WinMain calls the game's hooks, then works through the
// states queued by SetNextState until none is left. RunFrameLoop drives a state by pumping
// messages, updating EngineTime, calling the frame function and presenting the picture, while
// ExecuteLoop nests another such loop inside a running one. The window procedure keeps AppActive
// up to date, which decides whether frames run or the pump sleeps. Nearly all of this state is
// global and shared between the loop, the window procedure and the game.
HINSTANCE AppInstance = nullptr;
HINSTANCE AppPrevInstance = nullptr;
int AppShowCommand = 0;
LPSTR AppCommandLine = nullptr;
int ScreenWidth = 640, ScreenHeight = 480;
HWND MainWindow = nullptr;
HWND RenderWindow = nullptr;
DWORD WindowStyle = WS_POPUP;
int MenuFlag = 0;
HACCEL AccelTable = nullptr;
HFONT AppFont = nullptr;
int AppActive = 0;
// When set, frames go on without the focus and PumpMessage polls instead of sleeping.
int RunInBackground = 0;
int NoDefaultWindowProc = 0;
int AllowSystemCommands = 1;
// Sees each message before AppWindowProc does; returning 0 ends its handling there.
WindowHookFunc WindowHook = nullptr;
int QuitRequested = 0;
// The loop goes on while this is 1. It takes the frame function's return value after each frame.
int RunState = 0;
int SurfacesLost = 0;
StateFunc CurrentInit = nullptr, CurrentFrame = nullptr, CurrentExit = nullptr;
DWORD FrameFlags = 0;
// The bits of FrameFlags unpacked. The loop reads 0 for presenting, 6 for screen texts, 7 for the
// message pump and 8 for the lost-surface check.
BYTE FrameSwitch[9] = {};
DWORD EngineTime = 0;

void (*GameInitFunc)() = nullptr;
void (*GameRunFunc)() = nullptr;
void (*GameShutdownFunc)() = nullptr;
void (*FrameDoneFunc)() = nullptr;

namespace {

// The state that comes next, written by SetNextState and taken over by WinMain when the current
// one has ended.
StateFunc PendingInit = nullptr, PendingFrame = nullptr, PendingExit = nullptr;
DWORD PendingFlags = 0;

constexpr char kClassName[] = "Vornhal";
// The longest a frame of a minimised client that runs in the background waits.
constexpr DWORD kHiddenFrameMs = 50;

LRESULT DefaultHandling(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return NoDefaultWindowProc ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

bool FrontSurfaceLost() {
    // A missing front block or surface counts as not lost.
    return FrontBlock && FrontBlock->surface && FrontBlock->surface->IsLost() == DDERR_SURFACELOST;
}

bool IsGuardedSystemCommand(WPARAM wParam) {
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF142 becomes
    // 0xF140, which is SC_SCREENSAVE.
    switch (wParam & 0xFFF0) {
    case SC_SCREENSAVE: case SC_MONITORPOWER: case SC_TASKLIST: case SC_NEXTWINDOW: case SC_PREVWINDOW: return true;
    default: return false;
    }
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR commandLine, int showCommand) {
    AppInstance = instance;
    AppPrevInstance = prevInstance;
    AppCommandLine = commandLine;
    AppShowCommand = showCommand;
    ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (CurrentVideo) {
        CurrentVideo->screenWidth = ScreenWidth;
        CurrentVideo->screenHeight = ScreenHeight;
        // Stays zero until InitWindowApp has made a window and sets the size.
        CurrentVideo->renderWidth = CurrentVideo->renderHeight = 0;
    }
    if (AppFont) DeleteObject(AppFont);
    AppFont = CreateFontA(18, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          NONANTIALIASED_QUALITY, VARIABLE_PITCH, "Comic Sans MS");
    if (GameInitFunc) GameInitFunc();
    if (GameRunFunc) GameRunFunc();
    while (PendingFrame || PendingInit || PendingExit) {
        CurrentInit = PendingInit;
        CurrentFrame = PendingFrame;
        CurrentExit = PendingExit;
        // Emptied before init runs, so a SetNextState call from init, a frame or exit queues the
        // following state. If none of them calls it, the loop ends and the program shuts down.
        PendingInit = PendingFrame = PendingExit = nullptr;
        SetFrameFlags(PendingFlags);
        if (CurrentInit) CurrentInit();
        // Set after init, so whatever init left in RunState or QuitRequested doesn't end the state
        // before its first frame.
        RunState = 1;
        QuitRequested = 0;
        RunFrameLoop();
        if (CurrentExit) CurrentExit();
    }
    if (GameShutdownFunc) GameShutdownFunc();
    DestroyMainWindow();
    return 0;
}

int OpenMainWindow(int windowed) { return InitWindowApp(AppInstance, AppPrevInstance, AppShowCommand, 0, windowed); }

int InitWindowApp(HINSTANCE instance, HINSTANCE prevInstance, int, int, int windowed) {
    AppInstance = instance;
    // With a previous instance given, the class counts as registered and this step is skipped.
    if (!prevInstance) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = AppWindowProc;
        wc.hInstance = instance;
        // The program has no icon resource of that name; the class goes without one.
        wc.hIcon = LoadIconA(instance, "AppIcon");
        wc.hIconSm = wc.hIcon;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        wc.lpszClassName = kClassName;
        if (!RegisterClassExA(&wc)) return 0;
    }
    WindowStyle = windowed ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    // The window opens at half the screen size: 960 x 540 on a 1920 x 1080 screen. The render size
    // below is set to the same numbers.
    MainWindow = CreateWindowExA(0, kClassName, kClassName, WindowStyle, 0, 0, ScreenWidth / 2, ScreenHeight / 2,
                                 nullptr, nullptr, instance, nullptr);
    if (!MainWindow) return 0;
    SetRenderWindow(MainWindow);
    ShowWindow(MainWindow, SW_SHOWNORMAL);
    UpdateWindow(MainWindow);
    if (CurrentVideo) {
        CurrentVideo->screenWidth = ScreenWidth;
        CurrentVideo->screenHeight = ScreenHeight;
        CurrentVideo->renderWidth = ScreenWidth / 2;
        CurrentVideo->renderHeight = ScreenHeight / 2;
    }
    return 1;
}

// The hook comes first, then the cases below. Those that break still pass the message on to
// DefaultHandling; those that return 0 end it here.
LRESULT AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (WindowHook && WindowHook(window, message, wParam, lParam) == 0) return 0;
    switch (message) {
    case WM_SETCURSOR:
        if (CurrentVideo && CurrentVideo->fullScreen && AppActive) {
            SetCursor(nullptr);
            return 0;
        }
        break;
    case WM_DESTROY:
    case WM_CLOSE:
        // Swallowed because the default handling of WM_CLOSE would destroy the window. That is
        // left to DestroyMainWindow.
        return 0;
    case WM_MOVE:
    case WM_SIZE:
        // In a window the picture is copied to screen coordinates, so the target rectangle has to
        // follow each move and resize.
        if (CurrentVideo && !CurrentVideo->fullScreen) RefreshClientRect();
        break;
    case WM_ACTIVATE:
        AppActive = LOWORD(wParam) != WA_INACTIVE ? 1 : 0;
        LogInputAcquire();
        break;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        // Menus and window dragging run a message loop of their own, and the client counts as
        // inactive until they end.
        AppActive = 0;
        LogInputAcquire();
        break;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE: {
        const HWND active = GetActiveWindow();
        const bool anyActive = active && (active == MainWindow || active == RenderWindow);
        // Becomes inactive only when neither window is the active one and both are minimised.
        AppActive = (anyActive || !IsIconic(MainWindow) || !IsIconic(RenderWindow)) ? 1 : 0;
        LogInputAcquire();
        break;
    }
    case WM_PAINT:
        if (CurrentVideo && CurrentVideo->backBlock.surface) PresentFrame();
        break;
    case WM_SYSCOMMAND:
        LogPrintf("\nRecibido comando del sistema");
        if (!AllowSystemCommands && IsGuardedSystemCommand(wParam)) return 0;
        break;
    default:
        break;
    }
    return DefaultHandling(window, message, wParam, lParam);
}

void LogInputAcquire() {
    LogPrintf("\nAcquiriendo/UnAcquiriendo INPUT de la aplicacion");
    LogPrintf(AppActive ? "\nAcquiriendo INPUT de la aplicacion" : "\nUnAcquiriendo INPUT de la aplicacion");
}

// Takes at most one message from the queue. Returns 1 when it handled one, and 0 when the queue
// was empty or the message was WM_QUIT, which also sets QuitRequested.
int PumpMessage() {
    MSG msg{};
    BOOL got;
    if (AppActive || RunInBackground) {
        got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    } else {
        // An inactive client sleeps until a message arrives.
        got = GetMessageA(&msg, nullptr, 0, 0);
        if (!got) msg.message = WM_QUIT;
        // GetMessageA returns 0 for WM_QUIT, so the result is set to TRUE to let the quit test
        // below see it.
        got = TRUE;
    }
    if (got && msg.message == WM_QUIT) {
        QuitRequested = 1;
        return 0;
    }
    if (!got) return 0;
    // A key press that was turned into a command must not be translated and dispatched a second
    // time.
    if (TranslateAcceleratorA(MainWindow, AccelTable, &msg)) return 1;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return 1;
}

void SetFrameFlags(DWORD frameFlags) {
    FrameFlags = frameFlags;
    // For example, 0x1C1 sets the switches 0, 6, 7 and 8 and clears the others.
    for (int bit = 0; bit < 9; ++bit) FrameSwitch[bit] = (frameFlags >> bit) & 1;
}

// Runs a whole state inside the caller's frame and returns when it ends, with the outer frame
// function, flags and run values put back. CurrentInit and CurrentExit are not touched, so WinMain
// still calls the outer state's exit.
void ExecuteLoop(StateFunc init, StateFunc frame, StateFunc exit, DWORD frameFlags) {
    const StateFunc savedFrame = CurrentFrame;
    const DWORD savedFlags = FrameFlags;
    const int savedRunState = RunState, savedQuit = QuitRequested;
    CurrentFrame = frame;
    SetFrameFlags(frameFlags);
    if (init) init();
    RunState = 1;
    QuitRequested = 0;
    RunFrameLoop();
    if (exit) exit();
    CurrentFrame = savedFrame;
    SetFrameFlags(savedFlags);
    RunState = savedRunState;
    QuitRequested = savedQuit;
}

void RunFrameLoop() {
    while (QuitRequested == 0 && RunState == 1) {
        const int handled = FrameSwitch[7] ? PumpMessage() : 0;
        // Waiting messages are worked off one by one before the next frame, and the loop condition
        // is tested again after each.
        if (handled) continue;
        if (!AppActive && !RunInBackground) continue;
        // Taken once before the frame function, so EngineTime is current when it runs.
        GetTimer();
        if (AppActive) {
            // Reset for each active frame and set before the frame function runs, which can
            // therefore read whether surfaces were just lost.
            SurfacesLost = 0;
            if (FrameSwitch[8]) SurfacesLost = CheckLostSurfaces();
        }
        // A missing frame function gives 0 and ends the state. Drawing and presenting below still
        // happen for this last frame.
        RunState = CurrentFrame ? CurrentFrame() : 0;
        // A frame that runs in the background is shown too: the window keeps
        // showing the game that goes on, rather than the last frame before the
        // focus went. Lost surfaces are left for the check of an active frame.
        if (FrameSwitch[6] && ScreenTexts) ScreenTexts->Draw();
        if (FrameSwitch[0] && (AppActive || !FrontSurfaceLost())) PresentFrame();
        if (FrameDoneFunc) FrameDoneFunc();
        // Nothing of a minimised inactive window is seen: its frames wait for
        // a message, a short while at most, instead of spinning.
        if (!AppActive && MainWindow && IsIconic(MainWindow))
            MsgWaitForMultipleObjects(0, nullptr, FALSE, kHiddenFrameMs, QS_ALLINPUT);
    }
}

// Full screen flips the surfaces; in a window the back surface is copied to presentRect on the
// screen. Without a back surface it does nothing, so WM_PAINT may call it early.
void PresentFrame() {
    VIDEO* v = CurrentVideo;
    if (!v || !v->backBlock.surface) return;
    if (v->fullScreen) {
        SFCFlip(v->frontBlock.surface);
    } else if (v->frontBlock.surface) {
        v->frontBlock.surface->Blt(&v->presentRect, v->backBlock.surface, nullptr, DDBLT_WAIT, nullptr);
    }
}

// Returns 1 when the front surface or the z-buffer was lost, even if restoring failed; a failure
// is only logged.
int CheckLostSurfaces() {
    IDirectDrawSurface7* front = FrontBlock ? FrontBlock->surface : nullptr;
    IDirectDrawSurface7* zbuffer = LostCheckZBuffer ? LostCheckZBuffer() : nullptr;
    const bool lost = (front && front->IsLost() == DDERR_SURFACELOST) ||
                      (zbuffer && zbuffer->IsLost() == DDERR_SURFACELOST);
    if (!lost) return 0;
    LogPrintf("\n...Superficie primaria/zbuffer perdido(s), restaurando todas las superficies");
    if (!DDrawObject || FAILED(DDrawObject->RestoreAllSurfaces()))
        LogPrintf("\n...ERROR, recuperando todas las superficies");
    return 1;
}

// While this is null, only the front surface is checked.
IDirectDrawSurface7* (*LostCheckZBuffer)() = nullptr;

// Returns milliseconds and stores them in EngineTime. The first call picks the source for the rest
// of the run: the performance counter if there is one, else timeGetTime.
DWORD GetTimer() {
    static bool started = false;
    static bool counter = false;
    static double msPerTick = 0;
    if (!started) {
        started = true;
        LogPrintf("\nInicializando Timer...");
        LARGE_INTEGER frequency{};
        if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
            counter = true;
            // At 10,000,000 ticks per second a tick is 0.0001 ms, so a count of 50,000,000 reads
            // as 5000 ms.
            msPerTick = 1000.0 / static_cast<double>(frequency.QuadPart);
            LogPrintf("\nHigh-resolution performance counter exist Ticks/sec = %e",
                      static_cast<double>(frequency.QuadPart));
        } else {
            LogPrintf("\nHigh-resolution performance counter don't exist");
        }
    }
    if (counter) {
        LARGE_INTEGER count{};
        QueryPerformanceCounter(&count);
        // Going through 64 bits makes a large value wrap to 32 bits; converting an oversized
        // double straight to DWORD would be undefined. The time wraps after about 49.7 days.
        EngineTime = static_cast<DWORD>(static_cast<std::uint64_t>(static_cast<double>(count.QuadPart) * msPerTick));
    } else {
        EngineTime = timeGetTime();
    }
    return EngineTime;
}

// Only stores the state; the current one runs on until its frame function returns something other
// than 1 or a quit arrives. A later call replaces an earlier one.
void SetNextState(StateFunc init, StateFunc frame, StateFunc exit, DWORD frameFlags) {
    PendingInit = init;
    PendingFrame = frame;
    PendingExit = exit;
    PendingFlags = frameFlags;
}

int ErrorBox(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Uses the shared LogBuffer, so its former text is lost, and longer messages are cut to its
    // size.
    std::vsnprintf(LogBuffer, kLogBufferSize, format, args);
    va_end(args);
    return MessageBoxA(MainWindow, LogBuffer, nullptr, MB_ICONHAND);
}

void DestroyMainWindow() {
    if (MainWindow) DestroyWindow(MainWindow);
    // Cleared so that a second call does nothing.
    MainWindow = nullptr;
}

// Stores the client area in screen coordinates, as the copy in PresentFrame needs it. A 640 x 480
// client area at (100, 120) gives the rectangle 100, 120, 740, 600.
void RefreshClientRect() {
    if (!CurrentVideo || !RenderWindow) return;
    RECT r{};
    GetClientRect(RenderWindow, &r);
    POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
    ClientToScreen(RenderWindow, &topLeft);
    ClientToScreen(RenderWindow, &bottomRight);
    CurrentVideo->presentRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void SetRenderWindow(HWND window) {
    RenderWindow = window;
    RefreshClientRect();
}

// The present rectangle still comes from RenderWindow, so a new main window alone doesn't move it.
void SetMainWindow(HWND window) {
    MainWindow = window;
    RefreshClientRect();
}

void SetWindowStyle(DWORD style) {
    SetWindowLongA(MainWindow, GWL_STYLE, static_cast<LONG>(style));
    SetWindowPos(MainWindow, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
    // Kept because SetClientSize works out the border sizes from it.
    WindowStyle = style;
}

void SetClientSize(int width, int height) {
    RECT r{0, 0, width, height};
    // Grows the rectangle by borders, title and menu. If it becomes -8, -31, 648, 488 for a client
    // area of 640 x 480, the window is made 656 x 519.
    AdjustWindowRect(&r, WindowStyle, MenuFlag);
    SetWindowPos(MainWindow, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    if (CurrentVideo) RefreshClientRect();
}

void MoveMainWindow(int x, int y) {
    SetWindowPos(MainWindow, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The present rectangle is in screen coordinates, so it is out of date after a move.
    RefreshClientRect();
}
