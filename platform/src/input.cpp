// Keyboard and mouse events turned into Windows messages: key state, lParam
// bits, the US layout TranslateMessage falls back on, routing to the focus
// window or the child under the pointer, double clicks.
#include "platform/input.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "platform/clock.h"
#include "platform/testing.h"

namespace plat::detail {

namespace {

// Scan code (set 1) and extended-key flag of each virtual key.
struct ScanCode {
    // Goes into bits 16 to 23 of a key message's lParam. Keys missing from the table keep code 0.
    BYTE code;
    // Becomes bit 24 of lParam, which tells apart keys that share a code, such as Home and numpad
    // 7, both 0x47.
    bool extended;
};

// Builds the table at compile time, indexed by virtual key. Left and right modifiers have entries
// of their own next to the generic ones, so KeyInput must look up the key before it is made
// generic.
constexpr std::array<ScanCode, 256> MakeScanCodes() {
    std::array<ScanCode, 256> t{};
    // One byte per letter in alphabetical order, because the loop below stores byte i at 'A' + i.
    const char* letters = "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19\x10\x13\x1F\x14\x16\x2F\x11\x2D\x15\x2C";
    for (int i = 0; i < 26; ++i) t['A' + i] = {static_cast<BYTE>(letters[i]), false};
    // The digit row starts at code 2: '1' gets 0x02 and '9' gets 0x0A. '0' sits after the 9, so it
    // is set apart from the loop.
    for (int i = 1; i <= 9; ++i) t['0' + i] = {static_cast<BYTE>(1 + i), false};
    t['0'] = {0x0B, false};
    for (int i = 0; i < 10; ++i) t[0x70 + i] = {static_cast<BYTE>(0x3B + i), false};  // F1..F10
    t[VK_F11] = {0x57, false}; t[VK_F12] = {0x58, false};
    t[VK_ESCAPE] = {0x01, false}; t[VK_OEM_MINUS] = {0x0C, false}; t[VK_OEM_PLUS] = {0x0D, false};
    t[VK_BACK] = {0x0E, false}; t[VK_TAB] = {0x0F, false}; t[VK_OEM_4] = {0x1A, false};
    t[VK_OEM_6] = {0x1B, false}; t[VK_RETURN] = {0x1C, false}; t[VK_CONTROL] = {0x1D, false};
    t[VK_LCONTROL] = {0x1D, false}; t[VK_RCONTROL] = {0x1D, true}; t[VK_OEM_1] = {0x27, false};
    t[VK_OEM_7] = {0x28, false}; t[VK_OEM_3] = {0x29, false}; t[VK_SHIFT] = {0x2A, false};
    t[VK_LSHIFT] = {0x2A, false}; t[VK_OEM_5] = {0x2B, false}; t[VK_OEM_COMMA] = {0x33, false};
    t[VK_OEM_PERIOD] = {0x34, false}; t[VK_OEM_2] = {0x35, false}; t[VK_RSHIFT] = {0x36, false};
    t[VK_MULTIPLY] = {0x37, false}; t[VK_MENU] = {0x38, false}; t[VK_LMENU] = {0x38, false};
    t[VK_RMENU] = {0x38, true}; t[VK_SPACE] = {0x39, false}; t[VK_CAPITAL] = {0x3A, false};
    t[VK_NUMLOCK] = {0x45, true}; t[VK_SCROLL] = {0x46, false}; t[VK_PAUSE] = {0x45, false};
    t[VK_NUMPAD7] = {0x47, false}; t[VK_NUMPAD8] = {0x48, false}; t[VK_NUMPAD9] = {0x49, false};
    t[VK_SUBTRACT] = {0x4A, false}; t[VK_NUMPAD4] = {0x4B, false}; t[VK_NUMPAD5] = {0x4C, false};
    t[VK_NUMPAD6] = {0x4D, false}; t[VK_ADD] = {0x4E, false}; t[VK_NUMPAD1] = {0x4F, false};
    t[VK_NUMPAD2] = {0x50, false}; t[VK_NUMPAD3] = {0x51, false}; t[VK_NUMPAD0] = {0x52, false};
    t[VK_DECIMAL] = {0x53, false}; t[VK_OEM_102] = {0x56, false}; t[VK_DIVIDE] = {0x35, true};
    t[VK_HOME] = {0x47, true}; t[VK_UP] = {0x48, true}; t[VK_PRIOR] = {0x49, true};
    t[VK_LEFT] = {0x4B, true}; t[VK_RIGHT] = {0x4D, true}; t[VK_END] = {0x4F, true};
    t[VK_DOWN] = {0x50, true}; t[VK_NEXT] = {0x51, true}; t[VK_INSERT] = {0x52, true};
    t[VK_DELETE] = {0x53, true}; t[VK_LWIN] = {0x5B, true}; t[VK_RWIN] = {0x5C, true};
    t[VK_APPS] = {0x5D, true}; t[VK_SNAPSHOT] = {0x37, true};
    return t;
}
constexpr auto kScanCodes = MakeScanCodes();

// Held (0x80) and toggled (0x01) state of each virtual key.
struct InputState {
    // Mouse buttons are kept here too, under VK_LBUTTON and its like. The toggle bit is flipped
    // for Caps Lock alone.
    std::array<BYTE, 256> keys{};
    // In screen coordinates, whichever window the event came through.
    POINT cursor{0, 0};
    // The last press that may still become the first half of a double click. A null hwnd means
    // there is none.
    struct LastClick {
        HWND hwnd = nullptr;
        MouseButton button = MouseButton::Left;
        DWORD time = 0;
        POINT at{};
    } lastClick;
    // The window that gets mouse events wherever the pointer is, or null for normal routing.
    HWND capture = nullptr;
};

// Limit on the key texts waiting in one thread's queue; past it the oldest is dropped.
constexpr std::size_t kMaxTyped = 256;

std::mutex g_inputMutex;  // taken after the state lock, never before it
// One state for the whole process, guarded by g_inputMutex.
InputState g_input;

// The caller must hold g_inputMutex. The mask keeps the index inside the 256 entries.
bool Held(UINT vk) { return (g_input.keys[vk & 0xFF] & 0x80) != 0; }

// Key messages carry the generic modifier, as on Windows; the side pressed shows only in the scan
// code and the extended bit.
UINT GenericKey(UINT vk) {
    switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

// Characters of a key on a US layout with the given modifiers.
std::string UsLayoutChars(UINT vk, bool shift, bool ctrl, bool alt, bool caps) {
    // The US layout has no AltGr characters, so Ctrl+Alt types nothing. Alt alone does not change
    // the character.
    if (ctrl && alt) return {};
    auto one = [](int c) { return std::string(1, static_cast<char>(c)); };
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3.
        if (ctrl) return one(static_cast<int>(vk - 'A' + 1));
        // Shift and Caps Lock cancel each other out: with both on, the letter is lower case again.
        return one((shift != caps) ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a'));
    }
    // The string is indexed by the digit, so Shift+2 picks '@'. Caps Lock has no effect on digits.
    if (vk >= '0' && vk <= '9') return ctrl ? std::string() : one(shift ? ")!@#$%^&*("[vk - '0'] : static_cast<int>(vk));
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return one(static_cast<int>('0' + vk - VK_NUMPAD0));
    // A zero in a column means the key types nothing in that state.
    struct Pair { UINT vk; char plain, shifted, control; };
    static constexpr Pair kPairs[] = {
        {VK_SPACE, ' ', ' ', ' '},     {VK_BACK, 8, 8, 127},       {VK_TAB, 9, 9, 0},
        {VK_RETURN, 13, 13, 10},       {VK_ESCAPE, 27, 27, 27},    {VK_OEM_1, ';', ':', 0},
        {VK_OEM_PLUS, '=', '+', 0},    {VK_OEM_COMMA, ',', '<', 0}, {VK_OEM_MINUS, '-', '_', 0},
        {VK_OEM_PERIOD, '.', '>', 0},  {VK_OEM_2, '/', '?', 0},    {VK_OEM_3, '`', '~', 0},
        {VK_OEM_4, '[', '{', 27},      {VK_OEM_5, '\\', '|', 28},  {VK_OEM_6, ']', '}', 29},
        {VK_OEM_7, '\'', '"', 0},      {VK_MULTIPLY, '*', '*', 0}, {VK_ADD, '+', '+', 0},
        {VK_SUBTRACT, '-', '-', 0},    {VK_DECIMAL, '.', '.', 0},  {VK_DIVIDE, '/', '/', 0},
    };
    for (const Pair& p : kPairs) {
        if (p.vk != vk) continue;
        // Ctrl wins over Shift when both are held.
        const char c = ctrl ? p.control : (shift ? p.shifted : p.plain);
        // Zero has to become an empty string here; otherwise a WM_CHAR with character 0 would be
        // posted.
        return c ? one(static_cast<unsigned char>(c)) : std::string();
    }
    return {};
}

// The caller must hold g_inputMutex. Shift and Ctrl are tested by their generic codes, which
// KeyInput keeps in step with the left and right keys.
WPARAM MouseKeyFlags() {
    WPARAM flags = 0;
    if (Held(VK_LBUTTON)) flags |= MK_LBUTTON;
    if (Held(VK_RBUTTON)) flags |= MK_RBUTTON;
    if (Held(VK_MBUTTON)) flags |= MK_MBUTTON;
    if (Held(VK_SHIFT)) flags |= MK_SHIFT;
    if (Held(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

// Each coordinate is cut to 16 bits, so -5 travels as 0xFFFB and the receiver must read it back as
// signed. Negative values are normal while a window has the capture.
LPARAM PointParam(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

// The window keys go to: the focus window when it lies in this top-level window, else the window itself.
HWND KeyTarget(HWND window) {
    HWND focus = GetFocus();
    Lock lock(StateMutex());
    HWND top = TopLevelLocked(window);
    if (focus && (focus == top || IsDescendantLocked(top, focus))) return focus;
    return top;
}

// Posts to a window's thread; the text typed, if any, goes with a key-down.
void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const std::string* typed = nullptr) {
    Lock lock(StateMutex());
    Window* window = FindWindowLocked(hwnd);
    // Input for a window that has gone, or whose thread has no queue, is dropped silently.
    if (!window) return;
    ThreadQueue* queue = FindQueue(window->threadId);
    if (!queue) return;
    if (message == WM_MOUSEMOVE && !queue->posted.empty()) {
        // Moves in a row merge into the last one, as on Windows.
        MSG& last = queue->posted.back();
        // Only the newest message is looked at, so a click between two moves keeps both moves and
        // their order.
        if (last.message == WM_MOUSEMOVE && last.hwnd == hwnd) {
            last.wParam = wParam;
            last.lParam = lParam;
            last.time = GetTickCount();
            return;
        }
    }
    // The text is stored only once its key-down is really queued, so the two lists stay in step.
    if (!PostLocked(*queue, hwnd, message, wParam, lParam) || !typed) return;
    // A thread that never translates its keys must not collect their texts for ever.
    if (queue->typed.size() >= kMaxTyped) queue->typed.pop_front();
    // Empty texts are stored as well: the entry tells TranslateMessage that this key types
    // nothing, so it does not fall back on the keys held later.
    queue->typed.push_back(TypedText{static_cast<UINT>(wParam), *typed});
}

// Where a mouse event at client point p of a top-level window goes, and the point in that window.
HWND MouseTarget(HWND window, POINT& p) {
    HWND capture;
    {
        // The handle is copied and the mutex released before the state lock is taken, which keeps
        // the lock order.
        std::lock_guard input(g_inputMutex);
        capture = g_input.capture;
    }
    Lock lock(StateMutex());
    HWND top = TopLevelLocked(window);
    Window* topWindow = FindWindowLocked(top);
    if (!topWindow) return nullptr;
    const POINT origin = ClientOriginLocked(*topWindow);
    // A capture whose window no longer exists is passed over. Otherwise the point moves from one
    // client area to the other: with origins (100,100) and (140,130), point (10,10) becomes
    // (-30,-20).
    if (Window* captured = FindWindowLocked(capture)) {
        const POINT base = ClientOriginLocked(*captured);
        p = {p.x + origin.x - base.x, p.y + origin.y - base.y};
        return capture;
    }
    return ChildAtLocked(top, p);
}

void SetPointer(HWND window, POINT client) {
    POINT screen = client;
    // Done before the mutex is taken, so no window function runs while the input state is locked.
    ClientToScreen(window, &screen);
    std::lock_guard input(g_inputMutex);
    g_input.cursor = screen;
}

}  // namespace

// With controlOnly set, printable characters are thrown away and only codes below 0x20 and 0x7F
// remain: Ctrl+A still yields 1, while a plain 'a' yields nothing.
std::string CharsForKey(UINT vk, bool controlOnly) {
    std::string chars;
    {
        std::lock_guard input(g_inputMutex);
        chars = UsLayoutChars(vk, Held(VK_SHIFT), Held(VK_CONTROL), Held(VK_MENU),
                              (g_input.keys[VK_CAPITAL] & 1) != 0);
    }
    // Testing the first character is enough, since UsLayoutChars returns one at most.
    if (controlOnly && !chars.empty() && static_cast<unsigned char>(chars[0]) >= 0x20 &&
        static_cast<unsigned char>(chars[0]) != 0x7F)
        chars.clear();
    return chars;
}

// Without this, a new window given the same handle value would inherit the capture or half of a
// double click.
void ForgetWindowInput(HWND window) {
    std::lock_guard input(g_inputMutex);
    if (g_input.capture == window) g_input.capture = nullptr;
    if (g_input.lastClick.hwnd == window) g_input.lastClick = {};
}

// Changes the stored position only; no mouse message is posted.
void SetCursorPosition(POINT screen) {
    std::lock_guard input(g_inputMutex);
    g_input.cursor = screen;
}

}  // namespace plat::detail

using namespace plat::detail;

SHORT GetKeyState(int vk) {
    std::lock_guard input(g_inputMutex);
    const BYTE state = g_input.keys[static_cast<unsigned>(vk) & 0xFF];
    // Held becomes the sign bit and toggled becomes bit 0, so Caps Lock held and on gives 0x8001,
    // a negative SHORT.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 1));
}

// KeyInput updates the state as events arrive, not as messages are read, so both calls give the
// same answer.
SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    std::lock_guard input(g_inputMutex);
    *point = g_input.cursor;
    return TRUE;
}

HWND SetCapture(HWND hwnd) {
    // An invalid handle leaves the present capture alone. A null result can also mean that nothing
    // was captured before.
    if (!IsWindow(hwnd)) return nullptr;
    std::lock_guard input(g_inputMutex);
    HWND previous = g_input.capture;
    g_input.capture = hwnd;
    return previous;
}

BOOL ReleaseCapture() {
    HWND previous;
    {
        std::lock_guard input(g_inputMutex);
        previous = g_input.capture;
        g_input.capture = nullptr;
    }
    // Sent after the mutex is released: a handler that calls GetCapture or SetCapture would
    // otherwise lock it twice and hang. By now the capture is already clear.
    if (previous) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard input(g_inputMutex);
    return g_input.capture;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    // Key-ups count as translated but never produce characters.
    if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) return TRUE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    std::string chars;
    bool found = false;
    {
        Lock lock(StateMutex());
        auto& typed = CurrentQueue().typed;
        // Entries in front of this key's belong to key-downs nobody translated.
        while (!typed.empty() && !found) {
            // Matched by the generic key code. If no entry matches, the list ends up empty and the
            // layout supplies the text.
            found = typed.front().vk == msg->wParam;
            if (found) chars = std::move(typed.front().text);
            typed.pop_front();
        }
    }
    // A key-down the program posted itself: use the keys held now.
    if (!found) chars = CharsForKey(static_cast<UINT>(msg->wParam), false);
    const UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    Lock lock(StateMutex());
    auto& posted = CurrentQueue().posted;
    // The characters come before input that is already queued, as on Windows.
    auto at = posted.begin();
    for (char c : chars) {
        // The copy keeps the key-down's window, time and lParam; only the message and the
        // character change.
        MSG charMsg = *msg;
        charMsg.message = charMessage;
        charMsg.wParam = static_cast<unsigned char>(c);
        // Stepping past the inserted message keeps the text in order: "ab" is queued as a, then b.
        // The iterator must come from insert, since the old one is no longer valid.
        at = posted.insert(at, charMsg) + 1;
    }
    return TRUE;
}

namespace plat {

// A null text means the host reports no text, so the layout supplies all of it; an empty one means
// the host had nothing printable for this key.
void KeyInput(HWND window, UINT vk, bool down, const char* text) {
    vk &= 0xFF;
    const UINT generic = GenericKey(vk);
    bool wasDown, alt, ctrl;
    {
        std::lock_guard input(g_inputMutex);
        auto& keys = g_input.keys;
        // Read before the update: it tells a first press from auto-repeat, both for Caps Lock and
        // for bit 30.
        wasDown = (keys[vk] & 0x80) != 0;
        if (down) {
            // Only the first press flips the toggle; auto-repeat would make it flicker.
            if (!wasDown && vk == VK_CAPITAL) keys[vk] ^= 1;
            keys[vk] |= 0x80;
        } else {
            keys[vk] &= static_cast<BYTE>(~0x80);
        }
        if (generic != vk) {
            const UINT left = generic == VK_SHIFT ? VK_LSHIFT : generic == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
            // Each right-hand code directly follows its left-hand one. The generic key stays held
            // while either side is down: with both Shifts pressed, releasing the left leaves
            // VK_SHIFT held.
            const BYTE held = (keys[left] | keys[left + 1]) & 0x80;
            keys[generic] = static_cast<BYTE>((keys[generic] & 1) | held);
        }
        // Read after the update, so Alt counts as held in its own key-down but no longer in its
        // key-up.
        alt = Held(VK_MENU);
        ctrl = Held(VK_CONTROL);
    }
    // Alt is named by itself because its key-up finds alt already false. Ctrl+Alt sends ordinary
    // key messages.
    const bool system = generic == VK_MENU || vk == VK_F10 || (alt && !ctrl);
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    const ScanCode scan = kScanCodes[vk];
    // Repeat count 1, then scan code, extended, Alt, previous state and release bits. Right Ctrl
    // gives 0x011D0001 when first pressed and 0xC11D0001 when released, since a key-up always sets
    // bit 30.
    const DWORD bits = 1u | (static_cast<DWORD>(scan.code) << 16) | (scan.extended ? 1u << 24 : 0) |
                       (alt ? 1u << 29 : 0) | ((down ? wasDown : true) ? 1u << 30 : 0) | (down ? 0 : 1u << 31);
    // Going through a signed 32-bit value spreads bit 31 upwards, so a key-up's lParam is negative
    // with a 64-bit LPARAM too.
    const LPARAM lParam = static_cast<LPARAM>(static_cast<std::int32_t>(bits));
    HWND target = KeyTarget(window);
    if (!down) {
        PostInput(target, message, generic, lParam);
        return;
    }
    // The characters are fixed now, with the modifiers of this moment; the host's
    // text wins, keeping only the control characters it does not report.
    const std::string typed = text && *text ? std::string(text) : CharsForKey(generic, text != nullptr);
    PostInput(target, message, generic, lParam, &typed);
}

void MouseMoveInput(HWND window, int x, int y) {
    SetPointer(window, {x, y});
    POINT p{x, y};
    HWND target = MouseTarget(window, p);
    if (!target) return;
    // Sent at once with no lock held, so the window can set its cursor before the move is queued.
    SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    WPARAM flags;
    {
        std::lock_guard input(g_inputMutex);
        flags = MouseKeyFlags();
    }
    PostInput(target, WM_MOUSEMOVE, flags, PointParam(p));
}

void MouseButtonInput(HWND window, MouseButton button, bool down, int x, int y) {
    SetPointer(window, {x, y});
    POINT p{x, y};
    HWND target = MouseTarget(window, p);
    if (!target) return;
    // Both tables are indexed by the value of MouseButton, so their order must follow the enum.
    static constexpr UINT kVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    const int index = static_cast<int>(button);
    bool doubleClick = false;
    bool classWantsDouble;
    {
        // Looked up before the input mutex is taken, because the state lock has to come first.
        Lock lock(StateMutex());
        Window* w = FindWindowLocked(target);
        classWantsDouble = w && (w->cls->style & CS_DBLCLKS);
    }
    WPARAM flags;
    {
        std::lock_guard input(g_inputMutex);
        if (down)
            g_input.keys[kVk[index]] |= 0x80;
        else
            g_input.keys[kVk[index]] &= static_cast<BYTE>(~0x80);
        // Taken after the button changes: a press includes its own button in the flags, a release
        // does not.
        flags = MouseKeyFlags();
        if (down) {
            auto& last = g_input.lastClick;
            const DWORD now = GetTickCount();
            const POINT at = g_input.cursor;
            // The metric is the full width of the area, so half of it is allowed on each side: a
            // width of 4 accepts 2 pixels either way.
            const int slack = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
            // The unsigned time difference stays right when the tick count wraps. An empty
            // lastClick cannot match, as target is not null here.
            doubleClick = classWantsDouble && last.hwnd == target && last.button == button &&
                          now - last.time <= GetDoubleClickTime() && std::abs(at.x - last.at.x) <= slack &&
                          std::abs(at.y - last.at.y) <= slack;
            // A double click ends the pair: a third click starts a new one.
            last = doubleClick ? InputState::LastClick{} : InputState::LastClick{target, button, now, at};
        }
    }
    if (down) SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, kDown[index]));
    // For each button Windows numbers the messages down, up, double click in a row, so 1 gives the
    // release and 2 the double click, which replaces the second press.
    const UINT message = kDown[index] + (down ? (doubleClick ? 2 : 0) : 1);
    PostInput(target, message, flags, PointParam(p));
}

void MouseWheelInput(HWND window, int notches, int x, int y) {
    SetPointer(window, {x, y});
    // The delta has to fit a signed 16-bit half of wParam: 300 notches would be 36000 and is held
    // at 32767.
    const int delta = std::clamp(notches * WHEEL_DELTA, -32768, 32767);
    WPARAM flags;
    POINT screen;
    {
        std::lock_guard input(g_inputMutex);
        flags = MouseKeyFlags();
        screen = g_input.cursor;
    }
    // The wheel goes to the focus window, with the pointer in screen coordinates.
    PostInput(KeyTarget(window), WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(flags), static_cast<WORD>(delta)),
              PointParam(screen));
}

void FocusInput(HWND window, bool gained) {
    if (gained) {
        // Losing focus clears the active window only if it is still this one, so a loss reported
        // after another window's gain does not undo that gain.
        SetActiveWindow(window);
    } else if (GetActiveWindow() == window) {
        SetActiveWindow(nullptr);
    }
}

void TextInput(HWND window, const char* text) {
    if (!text) return;
    HWND target = KeyTarget(window);
    // One WM_CHAR per byte, with a repeat count of 1 and no scan code. These skip TranslateMessage
    // and leave the key state alone.
    for (const char* c = text; *c; ++c) PostInput(target, WM_CHAR, static_cast<unsigned char>(*c), 1);
}

void ResetInputState() {
    std::lock_guard input(g_inputMutex);
    // All keys up, Caps Lock off, no capture and the pointer at (0,0). No messages are sent, and
    // those already queued stay.
    g_input = InputState{};
}

}  // namespace plat
