#pragma once
// Windows, window classes, message queues and timers. Every thread has its own
// queue; a window belongs to the thread that created it and its procedure runs
// only on that thread (SendMessageA from elsewhere is carried over and waited
// for). Top-level windows are shown by the backend (backend.h); child windows are
// rectangles inside their parent, addressed by control id.

#include "platform/types.h"

using LONG_PTR = std::intptr_t;
using ATOM = WORD;
using WNDPROC = LRESULT (CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (CALLBACK*)(HWND, UINT, UINT_PTR, DWORD);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

// lParam of WM_CREATE.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)

// Messages.
constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
               WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
               WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
               WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
               WM_ERASEBKGND = 0x0014, WM_SHOWWINDOW = 0x0018, WM_ACTIVATEAPP = 0x001C,
               WM_CANCELMODE = 0x001F, WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021,
               WM_GETMINMAXINFO = 0x0024, WM_NEXTDLGCTL = 0x0028, WM_DRAWITEM = 0x002B,
               WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_WINDOWPOSCHANGING = 0x0046,
               WM_WINDOWPOSCHANGED = 0x0047, WM_NOTIFY = 0x004E, WM_DISPLAYCHANGE = 0x007E,
               WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082, WM_NCHITTEST = 0x0084,
               WM_NCPAINT = 0x0085, WM_NCACTIVATE = 0x0086, WM_GETDLGCODE = 0x0087,
               WM_KEYFIRST = 0x0100, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
               WM_DEADCHAR = 0x0103, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105,
               WM_SYSCHAR = 0x0106, WM_SYSDEADCHAR = 0x0107, WM_KEYLAST = 0x0108,
               WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112,
               WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_ENTERIDLE = 0x0121,
               WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134,
               WM_CTLCOLORBTN = 0x0135, WM_CTLCOLORDLG = 0x0136, WM_CTLCOLORSCROLLBAR = 0x0137,
               WM_CTLCOLORSTATIC = 0x0138, WM_MOUSEFIRST = 0x0200, WM_MOUSEMOVE = 0x0200,
               WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
               WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
               WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209,
               WM_MOUSEWHEEL = 0x020A, WM_MOUSELAST = 0x020A, WM_ENTERMENULOOP = 0x0211,
               WM_EXITMENULOOP = 0x0212, WM_CAPTURECHANGED = 0x0215, WM_ENTERSIZEMOVE = 0x0231,
               WM_EXITSIZEMOVE = 0x0232, WM_USER = 0x0400, WM_APP = 0x8000;

// WM_ACTIVATE low word.
constexpr WORD WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
// WM_SETCURSOR / WM_NCHITTEST hit codes.
constexpr WORD HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2;

// WM_SYSCOMMAND wParam (the low four bits are the system's own).
constexpr WPARAM SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                 SC_NEXTWINDOW = 0xF040, SC_PREVWINDOW = 0xF050, SC_CLOSE = 0xF060,
                 SC_VSCROLL = 0xF070, SC_HSCROLL = 0xF080, SC_MOUSEMENU = 0xF090,
                 SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120, SC_TASKLIST = 0xF130,
                 SC_SCREENSAVE = 0xF140, SC_HOTKEY = 0xF150, SC_MONITORPOWER = 0xF170;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000,
                WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000,
                WS_DLGFRAME = 0x00400000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
                WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000,
                WS_TABSTOP = 0x00010000, WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
                WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x1, WS_EX_TOPMOST = 0x8, WS_EX_TRANSPARENT = 0x20,
                WS_EX_TOOLWINDOW = 0x80, WS_EX_WINDOWEDGE = 0x100, WS_EX_CLIENTEDGE = 0x200,
                WS_EX_CONTROLPARENT = 0x10000, WS_EX_STATICEDGE = 0x20000, WS_EX_APPWINDOW = 0x40000;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Class styles.
constexpr UINT CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8, CS_OWNDC = 0x20,
               CS_CLASSDC = 0x40, CS_PARENTDC = 0x80, CS_NOCLOSE = 0x200, CS_SAVEBITS = 0x800,
               CS_GLOBALCLASS = 0x4000;

// ShowWindow commands.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2,
              SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5,
              SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8, SW_RESTORE = 9,
              SW_SHOWDEFAULT = 10;

// PeekMessageA flags.
constexpr UINT PM_NOREMOVE = 0x0, PM_REMOVE = 0x1, PM_NOYIELD = 0x2;
// MsgWaitForMultipleObjects wake mask: any message.
constexpr DWORD QS_ALLINPUT = 0x04FF;

// SetWindowPos flags and z-order handles.
constexpr UINT SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOREDRAW = 0x8,
               SWP_NOACTIVATE = 0x10, SWP_FRAMECHANGED = 0x20, SWP_SHOWWINDOW = 0x40,
               SWP_HIDEWINDOW = 0x80;
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2)))
// GetMessageA/PeekMessageA filter for thread messages only (hwnd null).
#define HWND_THREAD_ONLY (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))

// Get/SetWindowLong indexes.
constexpr int GWL_WNDPROC = -4, GWL_HINSTANCE = -6, GWL_HWNDPARENT = -8, GWL_ID = -12,
              GWL_STYLE = -16, GWL_EXSTYLE = -20, GWL_USERDATA = -21;
constexpr int GWLP_WNDPROC = -4, GWLP_HINSTANCE = -6, GWLP_HWNDPARENT = -8, GWLP_ID = -12,
              GWLP_USERDATA = -21;

// System metrics.
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3,
              SM_CYCAPTION = 4, SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7,
              SM_CYDLGFRAME = 8, SM_CXFIXEDFRAME = 7, SM_CYFIXEDFRAME = 8, SM_CXICON = 11,
              SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15,
              SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17, SM_CXFRAME = 32, SM_CYFRAME = 33,
              SM_CXSIZEFRAME = 32, SM_CYSIZEFRAME = 33, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37,
              SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CMONITORS = 80;

// Message boxes: buttons, icons, modality and answers.
constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
               MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF, MB_ICONHAND = 0x10,
               MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
               MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
               MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0, MB_DEFBUTTON1 = 0x0,
               MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_APPLMODAL = 0x0,
               MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000, MB_SETFOREGROUND = 0x10000,
               MB_TOPMOST = 0x40000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// Stock cursors and icons for LoadCursorA / LoadIconA with a null instance.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// Registers a window class (names are case-blind); 0 when the name is taken.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
// Same from the older structure.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
// Removes a class that no window uses.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Creates a window (WS_CHILD: inside parent, menu is the control id); sends WM_CREATE, null on failure.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// CreateWindowExA without extended style.
HWND CreateWindowA(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys a window and its children (WM_DESTROY, WM_NCDESTROY).
BOOL DestroyWindow(HWND window);
// TRUE for a live window.
BOOL IsWindow(HWND window);
// Shows, hides, minimises or restores; showing a top-level window activates it. Returns previous visibility.
BOOL ShowWindow(HWND window, int command);
// Sends WM_PAINT now when the window needs painting.
BOOL UpdateWindow(HWND window);
// The default handling of a message.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls a window procedure (a previous one after SetWindowLongPtrA(GWLP_WNDPROC)).
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Queues a message for the window's thread (null window: the calling thread); any thread.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a thread message (hwnd null); FALSE when the thread has no queue.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure and returns its result; from another thread it waits for the owner to run it.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Takes the next message, waiting for one; 0 for WM_QUIT, -1 for a bad window filter.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// Takes or looks at the next message without waiting; FALSE when none.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits up to ms (INFINITE: no limit) until the calling thread has a message to take:
// WAIT_OBJECT_0 + count then, else WAIT_TIMEOUT. Only count 0 (no handles) is
// offered (else WAIT_FAILED); any message wakes it, whatever the mask.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD wakeMask);
// Posts WM_CHAR / WM_SYSCHAR for a key-down message; TRUE for key messages.
BOOL TranslateMessage(const MSG* msg);
// Hands a message to its window procedure (or a WM_TIMER to its callback); returns the result.
LRESULT DispatchMessageA(const MSG* msg);
// Accelerator tables: none can be loaded, so nothing is translated (0).
int TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg);
// Makes the calling thread's GetMessageA return 0 once its posted messages are taken.
void PostQuitMessage(int exitCode);
// Starts or restarts a timer (null window: a thread timer with a new id); WM_TIMER or callback(window, WM_TIMER, id, time). 0 on failure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT ms, TIMERPROC callback);
// Stops a timer.
BOOL KillTimer(HWND window, UINT_PTR id);
// Smallest timer period; shorter ones are raised to it.
constexpr UINT USER_TIMER_MINIMUM = 10;

// The window's text (title of a top-level window, caption of a control), through WM_SETTEXT.
BOOL SetWindowTextA(HWND window, LPCSTR text);
// Copies at most size-1 characters plus NUL through WM_GETTEXT; returns the count copied.
int GetWindowTextA(HWND window, LPSTR buffer, int size);
// Length of the window's text.
int GetWindowTextLengthA(HWND window);
// The child with that control id, or null.
HWND GetDlgItem(HWND dialog, int id);
// The control id of a child window.
int GetDlgCtrlID(HWND window);
// The parent of a child window (null for a top-level window).
HWND GetParent(HWND window);
// Reads a window field (GWL_* / GWLP_*) or the extra bytes at an offset >= 0.
LONG GetWindowLongA(HWND window, int index);
// Writes one and returns the previous value.
LONG SetWindowLongA(HWND window, int index, LONG value);
// Pointer-sized forms of the two above.
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
// The class name of a window.
int GetClassNameA(HWND window, LPSTR buffer, int size);

// Client area rectangle (left and top are 0).
BOOL GetClientRect(HWND window, RECT* rect);
// Window rectangle with its frame, in screen coordinates.
BOOL GetWindowRect(HWND window, RECT* rect);
// Converts client to screen coordinates.
BOOL ClientToScreen(HWND window, POINT* point);
// Converts screen to client coordinates.
BOOL ScreenToClient(HWND window, POINT* point);
// Grows a client rectangle by the frame the style gives.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// Same with an extended style.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// Moves and/or sizes a window (children: in the parent's client coordinates); sends WM_MOVE / WM_SIZE.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// SetWindowPos with position and size.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Marks the window for a WM_PAINT (the whole window; the rectangle is not tracked).
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Clears the need for WM_PAINT.
BOOL ValidateRect(HWND window, const RECT* rect);

// The active top-level window.
HWND GetActiveWindow();
// Activates a top-level window (WM_ACTIVATE to the old and the new one); returns the old one.
HWND SetActiveWindow(HWND window);
// Gives the keyboard focus (WM_KILLFOCUS, WM_SETFOCUS); returns the previous focus.
HWND SetFocus(HWND window);
// The window with the keyboard focus.
HWND GetFocus();
// Routes all mouse messages to the window until ReleaseCapture.
HWND SetCapture(HWND window);
// Ends the capture.
BOOL ReleaseCapture();
// The capturing window.
HWND GetCapture();
// Enables or disables mouse and keyboard input; returns TRUE when it was disabled.
BOOL EnableWindow(HWND window, BOOL enable);
// TRUE unless WS_DISABLED.
BOOL IsWindowEnabled(HWND window);
// TRUE when it and its parents are visible.
BOOL IsWindowVisible(HWND window);
// TRUE when minimised.
BOOL IsIconic(HWND window);

// Screen and frame sizes (SM_*).
int GetSystemMetrics(int index);
// Maximum time between the clicks of a double click, in ms.
UINT GetDoubleClickTime();
// Changes the cursor display count; the cursor shows while it is >= 0. Returns the new count.
int ShowCursor(BOOL show);
// Sets the cursor shape (null hides it); returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
// The cursor shape set last.
HCURSOR GetCursor();
// Keeps the pointer inside a screen rectangle (null frees it).
BOOL ClipCursor(const RECT* rect);
// The current clip rectangle (the whole screen when free).
BOOL GetClipCursor(RECT* rect);
// The pointer position in screen coordinates.
BOOL GetCursorPos(POINT* point);
// A stock cursor for a null instance and an IDC_* id, else null (there are no resources).
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// A stock icon for a null instance and IDI_*, else null.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// Shows a modal message box and returns the button pressed (headless: recorded, scripted answer).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// A system sound; nothing is played.
BOOL MessageBeep(UINT type);
