// Window classes, windows, geometry, activation and focus, the default window
// procedure, cursor state and message boxes.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "internal.h"
#include "platform/threads.h"

namespace plat::detail {

namespace {

// Owns every window. StateMutex guards it and the other state here, so a Window pointer holds good
// only while that lock is held; after releasing it, look the handle up again.
std::map<HWND, std::unique_ptr<Window>> g_windows;
// Shared with the windows, each of which points to its class.
std::map<std::string, std::shared_ptr<WindowClass>> g_classes;  // by lower-case name
// Grows by 4 for each window and is not turned back, so a destroyed window's handle does not come
// to mean a later one.
std::uintptr_t g_nextWindow = 0x10000;
ATOM g_nextAtom = 0xC000;
// Either handle may outlive its window. Readers pass it through FindWindowLocked and take a miss
// as null.
HWND g_active = nullptr;
HWND g_focus = nullptr;

constexpr int kCaption = 19, kThickFrame = 4, kFixedFrame = 3, kBorder = 1, kClientEdge = 2;

// Changes ASCII letters only, so class lookup does not depend on the locale.
std::string Lower(const char* text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Frame widths on each side that a style adds around the client area.
RECT FrameInsets(DWORD style, DWORD exStyle) {
    int frame = 0;
    // WS_CAPTION is two bits, one of them WS_BORDER, so it is compared as a whole: testing for any
    // bit would give a plainly bordered window a caption. A thick frame with a caption gives 4
    // left, right and bottom and 4 + 19 = 23 on top; a client edge adds 2 to each side.
    if (style & WS_THICKFRAME)
        frame = kThickFrame;
    else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = kFixedFrame;
    else if (style & WS_BORDER)
        frame = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE) frame += kClientEdge;
    RECT insets{frame, frame, frame, frame};
    if ((style & WS_CAPTION) == WS_CAPTION) insets.top += kCaption;
    return insets;
}

// The name may be a class atom in the guise of a pointer. It must then be matched by value and
// never read as text.
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name) {
    if (!name) return nullptr;
    if (IS_INTRESOURCE(name)) {
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
        for (auto& [key, cls] : g_classes)
            if (cls->atom == atom) return cls;
        return nullptr;
    }
    auto it = g_classes.find(Lower(name));
    return it == g_classes.end() ? nullptr : it->second;
}

// Returns 0 for a class without a procedure or name, and for a name already taken in any mix of
// upper and lower case.
ATOM AddClass(const WindowClass& cls) {
    if (!cls.proc || cls.name.empty()) return 0;
    Lock lock(StateMutex());
    const std::string key = Lower(cls.name.c_str());
    if (g_classes.count(key)) return 0;
    // The atom is set on the stored copy; the caller's class stays as it was.
    auto stored = std::make_shared<WindowClass>(cls);
    stored->atom = g_nextAtom++;
    g_classes.emplace(key, stored);
    return stored->atom;
}

// Sends WM_SIZE and WM_MOVE with the window's current client size and position.
void NotifyGeometry(HWND hwnd, bool moved, bool sized) {
    // The values are gathered under the lock and sent after it is released, since a window
    // procedure may call back into these functions or destroy the window.
    SIZE size{};
    POINT position{};
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        if (!window) return;
        size = ClientSizeLocked(*window);
        // A child's position is relative to its parent's client area, a top-level window's to the
        // screen.
        if (window->parent) {
            const RECT insets = FrameInsets(window->style, window->exStyle);
            position = {window->rect.left + insets.left, window->rect.top + insets.top};
        } else {
            position = ClientOriginLocked(*window);
        }
        // Marked before WM_SIZE goes out, so a handler that calls UpdateWindow already gets its
        // paint.
        if (sized) window->needsPaint = true;
    }
    if (sized)
        SendMessageA(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED,
                     MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)));
    if (moved)
        SendMessageA(hwnd, WM_MOVE, 0,
                     MAKELPARAM(static_cast<WORD>(position.x), static_cast<WORD>(position.y)));
}

// Tells the backend where a top-level window's client area is now.
void PlaceOnHost(HWND hwnd) {
    RECT client{};
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        // The backend is told of top-level windows only. Children exist just in the table here.
        if (!window || window->parent) return;
        const POINT origin = ClientOriginLocked(*window);
        const SIZE size = ClientSizeLocked(*window);
        client = {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    }
    TheBackend().placeWindow(hwnd, client);
}

// Marks the whole tree below the window, hidden children included. The caller holds the state
// lock.
void MarkForPaint(Window& window) {
    window.needsPaint = true;
    for (HWND child : window.children)
        if (Window* c = FindWindowLocked(child)) MarkForPaint(*c);
}

// Only the addresses are used, as handle values. The order must match kStockCursorIds, because
// LoadCursorA pairs the two by index.
int g_stockCursors[5];  // arrow, I-beam, wait, cross, hand
int g_stockIcon;

// The cursor shows while showCount is 0 or more and a cursor is set. The clip rectangle means
// something only while clipped is true.
struct CursorState {
    int showCount = 0;
    HCURSOR cursor = reinterpret_cast<HCURSOR>(&g_stockCursors[0]);
    bool clipped = false;
    RECT clip{};
};
CursorState g_cursor;
constexpr WORD kStockCursorIds[5] = {32512, 32513, 32514, 32515, 32649};

// Takes a snapshot under the lock and calls the backend without it. A cursor that is not a stock
// one is passed as index -1.
void UpdateHostCursor() {
    bool visible;
    int stock;
    {
        Lock lock(StateMutex());
        visible = g_cursor.showCount >= 0 && g_cursor.cursor;
        stock = StockCursorIndex(g_cursor.cursor);
    }
    TheBackend().setCursor(visible, stock);
}

}  // namespace

// Functions ending in Locked expect the caller to hold StateMutex. An unknown handle gives null,
// and so does a null one, since window handles start above 0x10000.
Window* FindWindowLocked(HWND hwnd) {
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second.get();
}

// This is the live table and not a copy, so hold StateMutex for as long as it is walked.
const std::map<HWND, std::unique_ptr<Window>>& AllWindows() { return g_windows; }

// Climbs the chain of parents. A window does not count as its own descendant, and owners are not
// followed.
bool IsDescendantLocked(HWND ancestor, HWND hwnd) {
    for (Window* window = FindWindowLocked(hwnd); window && window->parent;
         window = FindWindowLocked(window->parent))
        if (window->parent == ancestor) return true;
    return false;
}

// Climbs to the window without a parent, which may be the given one. The result is null for an
// unknown handle.
HWND TopLevelLocked(HWND hwnd) {
    Window* window = FindWindowLocked(hwnd);
    while (window && window->parent) window = FindWindowLocked(window->parent);
    return window ? window->handle : nullptr;
}

// A child's rectangle is relative to its parent's client area, so the origins add up on the way to
// the top. A window at (100, 50) with insets of 4 and 23 has its origin at (104, 73); a frameless
// child at (10, 20) in it has (114, 93).
POINT ClientOriginLocked(const Window& window) {
    const RECT insets = FrameInsets(window.style, window.exStyle);
    POINT origin{window.rect.left + insets.left, window.rect.top + insets.top};
    if (window.parent)
        if (Window* parent = FindWindowLocked(window.parent)) {
            const POINT base = ClientOriginLocked(*parent);
            origin.x += base.x;
            origin.y += base.y;
        }
    return origin;
}

// A window of 640 by 480 with insets 4, 23, 4, 4 has a client area of 632 by 453. The floor of 0
// is for windows smaller than their own frame.
SIZE ClientSizeLocked(const Window& window) {
    const RECT insets = FrameInsets(window.style, window.exStyle);
    return {std::max<LONG>(0, window.rect.right - window.rect.left - insets.left - insets.right),
            std::max<LONG>(0, window.rect.bottom - window.rect.top - insets.top - insets.bottom)};
}

// On entry the point is in hwnd's client coordinates; on return it is in those of the window
// returned. Among overlapping children the one created first wins. Hidden and disabled children
// are passed over, so what they cover goes to a later sibling or to hwnd itself.
HWND ChildAtLocked(HWND hwnd, POINT& point) {
    Window* window = FindWindowLocked(hwnd);
    if (!window) return nullptr;
    for (HWND childHandle : window->children) {
        Window* child = FindWindowLocked(childHandle);
        if (!child || !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED)) continue;
        const RECT& r = child->rect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
            const RECT insets = FrameInsets(child->style, child->exStyle);
            // Negative on the child's left or top frame, which still counts as a hit on the child.
            POINT inner{point.x - r.left - insets.left, point.y - r.top - insets.top};
            HWND found = ChildAtLocked(childHandle, inner);
            // Written after the recursion, so the coordinates of the deepest window found travel
            // back up to the caller.
            point = inner;
            return found;
        }
    }
    return hwnd;
}

// The host reports the client area, while the rectangle stored is the outer one, so it is shifted
// by the difference. If the origin was (104, 73) and the host says (114, 73), the whole rectangle
// moves right by 10.
void HostMovedWindow(HWND hwnd, int clientX, int clientY) {
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        if (!window || window->parent) return;
        const POINT origin = ClientOriginLocked(*window);
        const int dx = clientX - origin.x, dy = clientY - origin.y;
        // A report of the place already known, such as one that follows our own placeWindow, sends
        // no second WM_MOVE.
        if (dx == 0 && dy == 0) return;
        window->rect = {window->rect.left + dx, window->rect.top + dy, window->rect.right + dx,
                        window->rect.bottom + dy};
    }
    NotifyGeometry(hwnd, true, false);
}

void HostResizedWindow(HWND hwnd, int clientWidth, int clientHeight) {
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        if (!window || window->parent) return;
        const SIZE size = ClientSizeLocked(*window);
        if (size.cx == clientWidth && size.cy == clientHeight) return;
        // The frame keeps its width, so the outer size changes by as much as the client size. The
        // top left corner stays.
        window->rect.right += clientWidth - size.cx;
        window->rect.bottom += clientHeight - size.cy;
    }
    NotifyGeometry(hwnd, false, true);
}

void HostMinimizedWindow(HWND hwnd, bool minimized) {
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        // A state already recorded stops here. ShowWindow sets the style before it calls the
        // backend, so a report of that same change sends no second WM_SIZE.
        if (!window || ((window->style & WS_MINIMIZE) != 0) == minimized) return;
        window->style = minimized ? (window->style | WS_MINIMIZE) : (window->style & ~WS_MINIMIZE);
    }
    NotifyGeometry(hwnd, false, true);
}

// Gives -1 for null and for a handle that LoadCursorA did not hand out.
int StockCursorIndex(HCURSOR cursor) {
    for (int i = 0; i < 5; ++i)
        if (cursor == reinterpret_cast<HCURSOR>(&g_stockCursors[i])) return i;
    return -1;
}

}  // namespace plat::detail

using namespace plat::detail;

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // The name must be text here, since an atom is what registering gives out. Negative extra
    // sizes below are taken as 0.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) return 0;
    return AddClass(WindowClass{wc->lpszClassName, 0, wc->style, wc->lpfnWndProc, std::max(0, wc->cbClsExtra),
                                std::max(0, wc->cbWndExtra), wc->hInstance, wc->hIcon, wc->hIconSm,
                                wc->hCursor, wc->hbrBackground});
}

// As RegisterClassExA, but this structure has no small icon, so that one is null.
ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) return 0;
    return AddClass(WindowClass{wc->lpszClassName, 0, wc->style, wc->lpfnWndProc, std::max(0, wc->cbClsExtra),
                                std::max(0, wc->cbWndExtra), wc->hInstance, wc->hIcon, nullptr, wc->hCursor,
                                wc->hbrBackground});
}

// The instance is ignored, and the class may be given by name or by atom.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    Lock lock(StateMutex());
    auto cls = FindClassLocked(className);
    if (!cls) return FALSE;
    // A class stays registered while any window uses it.
    for (auto& [hwnd, window] : g_windows)
        if (window->cls == cls) return FALSE;
    // Erased by the stored name and not the argument, which may be an atom.
    g_classes.erase(Lower(cls->name.c_str()));
    return TRUE;
}

// The window enters the table first, then the host if it is top-level, and only then gets
// WM_NCCREATE, WM_CREATE, its geometry and last its first showing. Its procedure can therefore use
// the handle from the first message on.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    HWND hwnd;
    const bool child = (style & WS_CHILD) != 0;
    {
        Lock lock(StateMutex());
        auto cls = FindClassLocked(className);
        if (!cls) return nullptr;
        // A child needs a living parent. For other windows the parent argument is just the owner
        // and is not checked.
        if (child && !FindWindowLocked(parent)) return nullptr;
        // The default in x settles y as well, and the default in width settles the height: the
        // window becomes 640 by 480 at (0, 0).
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = 640, height = 480;
        g_nextWindow += 4;
        hwnd = reinterpret_cast<HWND>(g_nextWindow);
        auto window = std::make_unique<Window>();
        window->handle = hwnd;
        window->threadId = GetCurrentThreadId();
        window->cls = cls;
        window->proc = cls->proc;
        // Visibility is held back, so that ShowWindow at the end finds a hidden window and takes
        // all the steps of showing it.
        window->style = style & ~WS_VISIBLE;
        window->exStyle = exStyle;
        // Two arguments change meaning with WS_CHILD: parent is the parent or else the owner, and
        // menu is the child's id or else is not stored in the window.
        window->parent = child ? parent : nullptr;
        window->owner = child ? nullptr : parent;
        window->id = child ? reinterpret_cast<UINT_PTR>(menu) : 0;
        window->instance = instance;
        window->text = title ? title : "";
        window->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
        // Sized by the class and zeroed, so a slot reads 0 until the program sets it.
        window->extra.assign(static_cast<std::size_t>(cls->windowExtra), 0);
        if (child) FindWindowLocked(parent)->children.push_back(hwnd);
        g_windows.emplace(hwnd, std::move(window));
        CurrentQueue();
    }
    if (!child) {
        // The host is given the client rectangle, as in PlaceOnHost, and is called outside the
        // lock.
        RECT client{};
        {
            Lock lock(StateMutex());
            Window* window = FindWindowLocked(hwnd);
            const POINT origin = ClientOriginLocked(*window);
            const SIZE size = ClientSizeLocked(*window);
            client = {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
        }
        TheBackend().createWindow(hwnd, title ? title : "", client, style);
    }
    // The structure runs height, width, y, x. The position and size are those after the defaults
    // were filled in. It lives on this stack, so a procedure must not keep the pointer.
    CREATESTRUCTA create{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                         title, className, exStyle};
    const LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // The procedure can refuse with 0 to WM_NCCREATE or -1 to WM_CREATE. DefWindowProcA answers
    // TRUE and 0, which lets the creation go on.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, createParam) || SendMessageA(hwnd, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // A handler may have destroyed the window during WM_CREATE and still have returned success.
    if (!IsWindow(hwnd)) return nullptr;
    NotifyGeometry(hwnd, true, true);
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

HWND CreateWindowA(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                   HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowExA(0, className, title, style, x, y, width, height, parent, menu, instance, param);
}

// Only the thread that created a window may destroy it. The destroying flag makes a second call,
// say from a WM_DESTROY handler, return FALSE instead of starting over.
BOOL DestroyWindow(HWND hwnd) {
    std::vector<HWND> children;
    bool topLevel;
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        if (!window || window->destroying || window->threadId != GetCurrentThreadId()) return FALSE;
        window->destroying = true;
        // A copy, because each child takes itself off its parent's list as it is destroyed.
        children = window->children;
        topLevel = !window->parent;
    }
    // Activation and focus are given up while the window is still in the table, so that its
    // procedure gets the messages about losing them.
    if (GetActiveWindow() == hwnd) SetActiveWindow(nullptr);
    HWND focus = GetFocus();
    {
        Lock lock(StateMutex());
        // Focus on a window outside this tree is left alone; focus on a descendant is taken away
        // too.
        if (focus != hwnd && !IsDescendantLocked(hwnd, focus)) focus = nullptr;
    }
    if (focus) SetFocus(nullptr);
    ForgetWindowInput(hwnd);
    if (topLevel) TheBackend().showWindow(hwnd, SW_HIDE);
    // WM_DESTROY reaches the parent before its children, WM_NCDESTROY after them.
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : children) DestroyWindow(child);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    {
        Lock lock(StateMutex());
        // Used without a null test: entries are erased only here, and the destroying flag has
        // turned away every other call for this window.
        Window* window = FindWindowLocked(hwnd);
        // Timers left in the queue would otherwise go on naming a window that is gone.
        if (ThreadQueue* queue = FindQueue(window->threadId))
            std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
        if (Window* parent = FindWindowLocked(window->parent)) std::erase(parent->children, hwnd);
        g_windows.erase(hwnd);
    }
    if (topLevel) TheBackend().destroyWindow(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    Lock lock(StateMutex());
    return FindWindowLocked(hwnd) ? TRUE : FALSE;
}

// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int command) {
    bool wasVisible, wasMinimized, child;
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        if (!window) return FALSE;
        wasVisible = (window->style & WS_VISIBLE) != 0;
        wasMinimized = (window->style & WS_MINIMIZE) != 0;
        child = window->parent != nullptr;
    }
    // Looks the window up afresh each time, because the messages sent between the steps may have
    // destroyed it. Becoming visible marks the window and all below it for painting.
    auto setStyle = [&](DWORD add, DWORD remove) {
        Lock lock(StateMutex());
        if (Window* window = FindWindowLocked(hwnd)) {
            window->style = (window->style | add) & ~remove;
            if (add & WS_VISIBLE) MarkForPaint(*window);
        }
    };
    if (command == SW_HIDE) {
        if (!wasVisible) return FALSE;
        setStyle(0, WS_VISIBLE);
        SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if (!child) TheBackend().showWindow(hwnd, SW_HIDE);
        if (GetActiveWindow() == hwnd) SetActiveWindow(nullptr);
        return TRUE;
    }
    // Three commands minimize, and of these only SW_SHOWMINIMIZED activates the window as well. A
    // child is never activated.
    const bool minimize = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
    const bool activate = !child && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                          command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE;
    // The style is set before the message, so a handler that asks finds the window visible
    // already.
    if (!wasVisible) {
        setStyle(WS_VISIBLE, 0);
        SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!child) TheBackend().showWindow(hwnd, SW_SHOW);
    }
    if (minimize && !wasMinimized) {
        setStyle(WS_MINIMIZE, 0);
        if (!child) TheBackend().showWindow(hwnd, SW_MINIMIZE);
        NotifyGeometry(hwnd, false, true);
        // SW_MINIMIZE gives up activation; the other two minimizing commands leave it to the
        // activate flag.
        if (command == SW_MINIMIZE && GetActiveWindow() == hwnd) SetActiveWindow(nullptr);
    } else if (!minimize && wasMinimized) {
        // Any showing command that does not minimize also restores, SW_SHOWNA included. WM_SIZE
        // follows with the style already cleared, so it says SIZE_RESTORED.
        setStyle(0, WS_MINIMIZE);
        if (!child) TheBackend().showWindow(hwnd, SW_RESTORE);
        NotifyGeometry(hwnd, false, true);
    }
    if (activate) SetActiveWindow(hwnd);
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        if (!window) return FALSE;
        // A hidden window keeps its mark and is painted once it is shown.
        if (!window->needsPaint || !(window->style & WS_VISIBLE)) return TRUE;
        // Cleared before the message and not after it, so that an InvalidateRect made by the paint
        // handler is not lost.
        window->needsPaint = false;
    }
    SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

// The rectangle is ignored and the window is marked as a whole.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    if (!window) return FALSE;
    window->needsPaint = true;
    // Wakes the thread that owns the window, which may be waiting on its queue and has a paint to
    // do now.
    if (ThreadQueue* queue = FindQueue(window->threadId)) queue->wake.notify_all();
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    if (!window) return FALSE;
    window->needsPaint = false;
    return TRUE;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Many answers go back through SendMessageA instead of acting directly, so that a program's own
// procedure gets its say at each step.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are reserved for the system, so they are masked off
        // before comparing. Closing goes through WM_CLOSE, which a program may handle to stay
        // open.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hwnd, WM_CLOSE, 0, 0);
        if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(hwnd, SW_MINIMIZE);
        if ((wParam & 0xFFF0) == SC_RESTORE) ShowWindow(hwnd, SW_RESTORE);
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 is set while Alt is held, so F4 by itself does not close anything.
        if (wParam == 0x73 /* F4 */ && (lParam & (1 << 29))) {
            HWND top;
            {
                Lock lock(StateMutex());
                top = TopLevelLocked(hwnd);
            }
            // Goes to the top-level window, so Alt+F4 pressed in a child closes the whole window.
            SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_PAINT:
        // Clears the mark for procedures that leave painting to the default; otherwise the window
        // would go on asking for it.
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            HWND target = hwnd;
            {
                Lock lock(StateMutex());
                Window* window = FindWindowLocked(hwnd);
                // The remembered window must still exist below this one. If it does not, the focus
                // goes to the window itself.
                if (window && window->lastFocus && IsDescendantLocked(hwnd, window->lastFocus))
                    target = window->lastFocus;
                // Focus that is already inside stays where it is, for example where the program's
                // own handler put it.
                if (g_focus && (g_focus == hwnd || IsDescendantLocked(hwnd, g_focus))) target = nullptr;
            }
            if (target) SetFocus(target);
        }
        return 0;
    case WM_SETCURSOR: {
        HWND parent = GetParent(hwnd);
        // The parent, or the owner, is asked first and can settle the cursor by returning TRUE.
        if (parent && SendMessageA(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT) {
            HCURSOR cursor = nullptr;
            {
                Lock lock(StateMutex());
                if (Window* window = FindWindowLocked(hwnd)) cursor = window->cls->cursor;
            }
            // A class without a cursor leaves the present one alone, so such a program can set its
            // own.
            if (cursor) SetCursor(cursor);
        }
        return FALSE;
    }
    case WM_SETTEXT: {
        std::string title;
        bool topLevel;
        {
            Lock lock(StateMutex());
            Window* window = FindWindowLocked(hwnd);
            if (!window) return FALSE;
            // Null text counts as empty. The title is copied so that the backend can be called
            // after the lock is released.
            window->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            title = window->text;
            topLevel = !window->parent;
        }
        if (topLevel) TheBackend().setTitle(hwnd, title);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        const auto size = static_cast<std::size_t>(wParam);
        if (!buffer || size == 0) return 0;
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        // One byte is kept for the terminator, which the result does not count: "Hello" into a
        // buffer of 4 gives "Hel" and 3. An unknown window gives an empty string.
        const std::size_t count = window ? std::min(window->text.size(), size - 1) : 0;
        if (count) std::memcpy(buffer, window->text.data(), count);
        buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH: {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        return window ? static_cast<LRESULT>(window->text.size()) : 0;
    }
    case WM_MOUSEACTIVATE:
        return 1;  // MA_ACTIVATE
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    // Sent as a message, so a procedure with its own idea of its text can take over.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Leaves a terminated, empty string even if the window's procedure ignores WM_GETTEXT.
    buffer[0] = '\0';
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) { return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// Looks at direct children only. With two of the same id, the one created first is found.
HWND GetDlgItem(HWND dialog, int id) {
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(dialog);
    if (!window) return nullptr;
    for (HWND child : window->children) {
        Window* c = FindWindowLocked(child);
        // Widened by way of UINT, so an id of -1 is looked for as 0xFFFFFFFF and not with all 64
        // bits set.
        if (c && c->id == static_cast<UINT_PTR>(static_cast<UINT>(id))) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    return window ? static_cast<int>(window->id) : 0;
}

HWND GetParent(HWND hwnd) {
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    // A top-level window answers with its owner, so the result is not always a parent in the sense
    // of the tree.
    return window ? (window->parent ? window->parent : window->owner) : nullptr;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    if (!window) return 0;
    const std::size_t count = std::min(window->cls->name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, window->cls->name.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

// Negative indexes name fields; others are byte offsets into the extra bytes. A result of 0 may be
// the value or a failure.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    if (!window) return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(window->parent ? window->parent : window->owner);
    case GWLP_ID: return static_cast<LONG_PTR>(window->id);
    // Goes through LONG, so a style with its top bit set, such as WS_POPUP, comes back negative.
    case GWL_STYLE: return static_cast<LONG>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG>(window->exStyle);
    case GWLP_USERDATA: return window->userData;
    }
    // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, index 8 is the last
    // one accepted. The copy by memcpy allows offsets that are not aligned.
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > window->extra.size()) return 0;
    LONG_PTR value;
    std::memcpy(&value, window->extra.data() + index, sizeof value);
    return value;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    bool styleChanged = false;
    LONG_PTR previous = 0;
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        if (!window) return 0;
        switch (index) {
        case GWLP_WNDPROC:
            // A null procedure is refused, so the window keeps one that can be called.
            if (!value) return 0;
            previous = reinterpret_cast<LONG_PTR>(window->proc);
            window->proc = reinterpret_cast<WNDPROC>(value);
            return previous;
        case GWLP_ID:
            previous = static_cast<LONG_PTR>(window->id);
            window->id = static_cast<UINT_PTR>(value);
            return previous;
        case GWL_STYLE:
            previous = static_cast<LONG>(window->style);
            // Visibility changes go through ShowWindow.
            window->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (window->style & WS_VISIBLE);
            // Only the two style cases leave the switch by break. They have a call to the backend
            // still to come, which must wait until the lock is released.
            styleChanged = true;
            break;
        case GWL_EXSTYLE:
            previous = static_cast<LONG>(window->exStyle);
            window->exStyle = static_cast<DWORD>(value);
            styleChanged = true;
            break;
        case GWLP_USERDATA:
            previous = window->userData;
            window->userData = value;
            return previous;
        default:
            if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > window->extra.size()) return 0;
            std::memcpy(&previous, window->extra.data() + index, sizeof previous);
            std::memcpy(window->extra.data() + index, &value, sizeof value);
            return previous;
        }
    }
    if (styleChanged) PlaceOnHost(hwnd);  // the frame, and so the client area, may have changed
    return previous;
}

LONG GetWindowLongA(HWND hwnd, int index) {
    // Has its own path for the extra bytes, since a LONG is shorter: with 8 extra bytes, index 4
    // is valid here but would overrun through GetWindowLongPtrA.
    if (index >= 0) {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        if (!window || static_cast<std::size_t>(index) + sizeof(LONG) > window->extra.size()) return 0;
        LONG value;
        std::memcpy(&value, window->extra.data() + index, sizeof value);
        return value;
    }
    // A 32-bit value cannot hold a procedure or instance pointer.
    if (index == GWL_WNDPROC || index == GWL_HINSTANCE || index == GWL_HWNDPARENT) return 0;
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    if (index >= 0) {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        if (!window || static_cast<std::size_t>(index) + sizeof(LONG) > window->extra.size()) return 0;
        LONG previous;
        std::memcpy(&previous, window->extra.data() + index, sizeof previous);
        std::memcpy(window->extra.data() + index, &value, sizeof value);
        return previous;
    }
    // Refused for the same reason as in GetWindowLongA: the value given is too short to be a
    // pointer.
    if (index == GWL_WNDPROC || index == GWL_HINSTANCE || index == GWL_HWNDPARENT) return 0;
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect) return FALSE;
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    if (!window) return FALSE;
    const SIZE size = ClientSizeLocked(*window);
    *rect = {0, 0, size.cx, size.cy};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect) return FALSE;
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    if (!window) return FALSE;
    *rect = window->rect;
    // A child's stored rectangle is relative to its parent's client area and is moved to screen
    // coordinates. A top-level window has no parent to find and is already in them.
    if (Window* parent = FindWindowLocked(window->parent)) {
        const POINT base = ClientOriginLocked(*parent);
        *rect = {rect->left + base.x, rect->top + base.y, rect->right + base.x, rect->bottom + base.y};
    }
    return TRUE;
}

// Moves a point by a window's client origin (sign 1: client to screen, -1: back).
static BOOL OffsetByClientOrigin(HWND hwnd, POINT* point, int sign) {
    if (!point) return FALSE;
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    if (!window) return FALSE;
    const POINT origin = ClientOriginLocked(*window);
    point->x += sign * origin.x;
    point->y += sign * origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) { return OffsetByClientOrigin(hwnd, point, 1); }
BOOL ScreenToClient(HWND hwnd, POINT* point) { return OffsetByClientOrigin(hwnd, point, -1); }

// The reverse of ClientSizeLocked: it grows a wanted client area to the outer size. With insets 4,
// 23, 4, 4, a client area of (0, 0, 640, 480) becomes (-4, -23, 644, 484). The menu flag adds no
// height.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD exStyle) {
    if (!rect) return FALSE;
    const RECT insets = FrameInsets(style, exStyle);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// The window to insert after is ignored, so the stacking order does not change. For a child, x and
// y are relative to the parent's client area.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int width, int height, UINT flags) {
    bool moved = false, sized = false;
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        if (!window) return FALSE;
        RECT& r = window->rect;
        if (!(flags & SWP_NOMOVE) && (x != r.left || y != r.top)) {
            // Moves the rectangle with its size kept, so the comparison of sizes below still sees
            // the old width and height.
            r = {x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
            moved = true;
        }
        if (!(flags & SWP_NOSIZE) && (width != r.right - r.left || height != r.bottom - r.top)) {
            r.right = r.left + std::max(0, width);
            r.bottom = r.top + std::max(0, height);
            sized = true;
        }
    }
    // The backend is brought up to date before any message goes out, so handlers run with the
    // window already in place.
    if (moved || sized || (flags & SWP_FRAMECHANGED)) PlaceOnHost(hwnd);
    // Sends nothing when both flags are false, as after a call that only shows or hides.
    NotifyGeometry(hwnd, moved, sized);
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND GetActiveWindow() {
    Lock lock(StateMutex());
    return FindWindowLocked(g_active) ? g_active : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
    HWND previous;
    {
        Lock lock(StateMutex());
        if (hwnd) {
            // A child stands for its top-level window, since only those can be active.
            hwnd = TopLevelLocked(hwnd);
            if (!hwnd) return nullptr;
        }
        previous = FindWindowLocked(g_active) ? g_active : nullptr;
        // No change means no messages. SetFocus and the default WM_ACTIVATE call each other, and
        // this test helps to end the round.
        if (previous == hwnd) return previous;
        // Set before the messages, so handlers that ask already see the new window.
        g_active = hwnd;
        // Remember where the focus was, to give it back on reactivation.
        if (Window* old = FindWindowLocked(previous))
            old->lastFocus = IsDescendantLocked(previous, g_focus) ? g_focus : nullptr;
    }
    if (previous) {
        SendMessageA(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(previous) ? 1 : 0),
                     reinterpret_cast<LPARAM>(hwnd));
        // Read again after the message, because the handler may have moved the focus. It is taken
        // away only if it is still within the window that lost activation.
        HWND focus = GetFocus();
        bool inside;
        {
            Lock lock(StateMutex());
            inside = focus && (focus == previous || IsDescendantLocked(previous, focus));
        }
        if (inside) SetFocus(nullptr);
    }
    if (hwnd)
        SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(hwnd) ? 1 : 0),
                     reinterpret_cast<LPARAM>(previous));
    return previous;
}

HWND SetFocus(HWND hwnd) {
    HWND previous, top = nullptr;
    {
        Lock lock(StateMutex());
        if (hwnd) {
            Window* window = FindWindowLocked(hwnd);
            if (!window) return nullptr;
            top = TopLevelLocked(hwnd);
        }
        previous = FindWindowLocked(g_focus) ? g_focus : nullptr;
    }
    // The window's top-level parent is activated first. This sends messages, so it has to happen
    // outside the lock.
    if (top && GetActiveWindow() != top) SetActiveWindow(top);
    {
        Lock lock(StateMutex());
        // Read a second time, since the activation may have moved the focus already: the default
        // WM_ACTIVATE gives it to the top-level window or to the one remembered. If that is the
        // window wanted, there is nothing left to send.
        previous = FindWindowLocked(g_focus) ? g_focus : nullptr;
        if (previous == hwnd) return previous;
        g_focus = hwnd;
    }
    // The loser hears first, and each side is told the other's handle. GetFocus already names the
    // new window in both handlers.
    if (previous) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus() {
    Lock lock(StateMutex());
    return FindWindowLocked(g_focus) ? g_focus : nullptr;
}

// Returns whether the window was disabled before, so FALSE is also the normal answer for an
// enabled one.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled;
    {
        Lock lock(StateMutex());
        Window* window = FindWindowLocked(hwnd);
        if (!window) return FALSE;
        wasDisabled = (window->style & WS_DISABLED) != 0;
        // Already in the state asked for, so no WM_ENABLE is sent.
        if (wasDisabled == !enable) return wasDisabled;
        window->style = enable ? (window->style & ~WS_DISABLED) : (window->style | WS_DISABLED);
    }
    // A disabled window must not keep the keyboard. Focus on one of its children is not touched.
    if (!enable && GetFocus() == hwnd) SetFocus(nullptr);
    SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Lock lock(StateMutex());
    // Every window up to the top must be visible: a child with the style set still counts as
    // hidden inside a hidden parent.
    for (Window* window = FindWindowLocked(hwnd); window; window = FindWindowLocked(window->parent))
        if (!(window->style & WS_VISIBLE)) return FALSE;
    // The loop also falls through for an unknown handle, which must give FALSE.
    return FindWindowLocked(hwnd) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    return window && (window->style & WS_MINIMIZE) ? TRUE : FALSE;
}

HWND WindowFromPoint(POINT screen) {
    Lock lock(StateMutex());
    // The active window lies above the others; the rest in creation order.
    std::vector<HWND> order;
    if (FindWindowLocked(g_active)) order.push_back(g_active);
    // Handles grow with each window, so the map's order is the order of creation.
    for (auto& [hwnd, window] : g_windows)
        if (!window->parent && hwnd != g_active) order.push_back(hwnd);
    for (HWND hwnd : order) {
        Window* window = FindWindowLocked(hwnd);
        // A window that is hidden, minimized or disabled lets the point through to the next one in
        // the order.
        if (!(window->style & WS_VISIBLE) || (window->style & (WS_MINIMIZE | WS_DISABLED))) continue;
        const POINT origin = ClientOriginLocked(*window);
        const SIZE size = ClientSizeLocked(*window);
        // Only client areas are tested, so a point on a top-level window's frame does not hit that
        // window.
        POINT point{screen.x - origin.x, screen.y - origin.y};
        if (point.x >= 0 && point.y >= 0 && point.x < size.cx && point.y < size.cy)
            return ChildAtLocked(hwnd, point);
    }
    return nullptr;
}

// Unlike WindowFromPoint, this looks one level down and counts hidden and disabled children too. A
// point outside the client area gives null, one on no child gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT client) {
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(parent);
    if (!window) return nullptr;
    const SIZE size = ClientSizeLocked(*window);
    if (client.x < 0 || client.y < 0 || client.x >= size.cx || client.y >= size.cy) return nullptr;
    for (HWND child : window->children) {
        Window* c = FindWindowLocked(child);
        if (c && client.x >= c->rect.left && client.x < c->rect.right && client.y >= c->rect.top &&
            client.y < c->rect.bottom)
            return child;
    }
    return parent;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: return TheBackend().screenSize().cx;
    case SM_CYSCREEN: return TheBackend().screenSize().cy;
    // The screen's height less one caption, the room a captioned window has for its content.
    case SM_CYFULLSCREEN: return TheBackend().screenSize().cy - kCaption;
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: case SM_CYMENU: return kCaption;
    case SM_CXBORDER: case SM_CYBORDER: return kBorder;
    case SM_CXFIXEDFRAME: case SM_CYFIXEDFRAME: return kFixedFrame;
    case SM_CXSIZEFRAME: case SM_CYSIZEFRAME: return kThickFrame;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CMONITORS: return 1;
    default: return 0;
    }
}

UINT GetDoubleClickTime() { return 500; }

// Shows and hides are counted, so two hides need two shows before the cursor is back. The new
// count is returned.
int ShowCursor(BOOL show) {
    int count;
    {
        Lock lock(StateMutex());
        count = g_cursor.showCount += show ? 1 : -1;
    }
    UpdateHostCursor();
    return count;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous;
    {
        Lock lock(StateMutex());
        previous = g_cursor.cursor;
        // Skips the backend when nothing changes, as when the default WM_SETCURSOR sets the same
        // class cursor again and again.
        if (previous == cursor) return previous;
        g_cursor.cursor = cursor;
    }
    UpdateHostCursor();
    return previous;
}

HCURSOR GetCursor() {
    Lock lock(StateMutex());
    return g_cursor.cursor;
}

BOOL ClipCursor(const RECT* rect) {
    HWND active = GetActiveWindow();
    {
        Lock lock(StateMutex());
        g_cursor.clipped = rect != nullptr;
        if (rect) g_cursor.clip = *rect;
    }
    // The backend learns only the active window and whether to confine the cursor. The rectangle
    // itself is kept for GetClipCursor.
    TheBackend().clipCursor(active, rect != nullptr);
    return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
    if (!rect) return FALSE;
    // Asked for before the lock is taken, like the other calls to the backend.
    const SIZE screen = TheBackend().screenSize();
    Lock lock(StateMutex());
    *rect = g_cursor.clipped ? g_cursor.clip : RECT{0, 0, screen.cx, screen.cy};
    return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // Only the system's stock cursors can be loaded: no instance, and an integer id in place of a
    // name.
    if (instance || !IS_INTRESOURCE(name)) return nullptr;
    const auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    for (int i = 0; i < 5; ++i)
        if (kStockCursorIds[i] == id) return reinterpret_cast<HCURSOR>(&g_stockCursors[i]);
    return nullptr;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (instance || name != IDI_APPLICATION) return nullptr;
    return reinterpret_cast<HICON>(&g_stockIcon);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // Null text becomes an empty string and a null caption becomes "Error".
    return TheBackend().messageBox(owner, text ? text : "", caption ? caption : "Error", type);
}

BOOL MessageBeep(UINT) { return TRUE; }
