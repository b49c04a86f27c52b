// Input events on the headless backend become the Windows messages a player's
// keys and mouse make.
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "window_fixture.h"

namespace {

using plat::KeyInput;
using plat::MouseButton;

// One message a case expects. lParam is a DWORD because both sides are compared in 32 bits: a key
// release sets bit 31, and casting the recorded value the same way keeps its sign and any wider
// type out of the comparison.
struct Expect {
    UINT message;
    WPARAM wParam;
    DWORD lParam;
};

// Leaves out whatever else the window receives, such as activation or painting, so a case can list
// its exact sequence.
const std::initializer_list<UINT> kKeyMessages = {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR};

struct Key {
    UINT vk;
    bool down;
    // Null leaves the character to be worked out from the key and the modifiers. An empty string
    // says that the host typed nothing, yet VK_BACK still gives a WM_CHAR of 8, while VK_F1 gives
    // none.
    const char* text = nullptr;  // what the host's layout typed
};

// The keys are fed in order, and expected must match the recorded key and character messages one
// for one, with none missing or extra.
struct KeyCase {
    const char* name;
    std::vector<Key> keys;
    std::vector<Expect> expected;
};

}  // namespace

TEST(Input, KeysBecomeKeyAndCharacterMessages) {
    // lParam holds the repeat count in the low word, the scan code above it, then flags: bit 24
    // extended key, 29 Alt held, 30 key was already down, 31 release. So 0xC01E0001 is the release
    // of scan code 0x1E, and 0x014B0001 an extended key. Releasing Alt itself gives 0xC0380001
    // without bit 29, as Alt is up by then, though the message is still WM_SYSKEYUP. Left and
    // right modifiers arrive as the common VK_SHIFT, VK_CONTROL or VK_MENU.
    const KeyCase cases[] = {
        {"letter", {{'A', true}, {'A', false}},
         {{WM_KEYDOWN, 'A', 0x001E0001}, {WM_CHAR, 'a', 0x001E0001}, {WM_KEYUP, 'A', 0xC01E0001}}},
        {"shifted letter (right shift)", {{VK_RSHIFT, true}, {'A', true}, {'A', false}, {VK_RSHIFT, false}},
         {{WM_KEYDOWN, VK_SHIFT, 0x00360001}, {WM_KEYDOWN, 'A', 0x001E0001}, {WM_CHAR, 'A', 0x001E0001},
          {WM_KEYUP, 'A', 0xC01E0001}, {WM_KEYUP, VK_SHIFT, 0xC0360001}}},
        {"auto-repeat sets the previous-state bit", {{'Q', true}, {'Q', true}, {'Q', false}},
         {{WM_KEYDOWN, 'Q', 0x00100001}, {WM_CHAR, 'q', 0x00100001}, {WM_KEYDOWN, 'Q', 0x40100001},
          {WM_CHAR, 'q', 0x40100001}, {WM_KEYUP, 'Q', 0xC0100001}}},
        {"control characters", {{VK_BACK, true}, {VK_RETURN, true}, {VK_ESCAPE, true}},
         {{WM_KEYDOWN, VK_BACK, 0x000E0001}, {WM_CHAR, 8, 0x000E0001}, {WM_KEYDOWN, VK_RETURN, 0x001C0001},
          {WM_CHAR, 13, 0x001C0001}, {WM_KEYDOWN, VK_ESCAPE, 0x00010001}, {WM_CHAR, 27, 0x00010001}}},
        {"Ctrl+C", {{VK_LCONTROL, true}, {'C', true}},
         {{WM_KEYDOWN, VK_CONTROL, 0x001D0001}, {WM_KEYDOWN, 'C', 0x002E0001}, {WM_CHAR, 3, 0x002E0001}}},
        {"Alt+X is a system key", {{VK_LMENU, true}, {'X', true}, {'X', false}, {VK_LMENU, false}},
         {{WM_SYSKEYDOWN, VK_MENU, 0x20380001}, {WM_SYSKEYDOWN, 'X', 0x202D0001}, {WM_SYSCHAR, 'x', 0x202D0001},
          {WM_SYSKEYUP, 'X', 0xE02D0001}, {WM_SYSKEYUP, VK_MENU, 0xC0380001}}},
        {"extended keys", {{VK_RCONTROL, true}, {VK_LEFT, true}},
         {{WM_KEYDOWN, VK_CONTROL, 0x011D0001}, {WM_KEYDOWN, VK_LEFT, 0x014B0001}}},
        {"host layout text (Spanish key left of 1)", {{VK_OEM_3, true, "\xBA"}},
         {{WM_KEYDOWN, VK_OEM_3, 0x00290001}, {WM_CHAR, 0xBA, 0x00290001}}},
        {"host reports no text: control characters still typed", {{VK_BACK, true, ""}, {VK_F1, true, ""}},
         {{WM_KEYDOWN, VK_BACK, 0x000E0001}, {WM_CHAR, 8, 0x000E0001}, {WM_KEYDOWN, VK_F1, 0x003B0001}}},
        {"caps lock toggles case", {{VK_CAPITAL, true}, {VK_CAPITAL, false}, {'B', true}},
         {{WM_KEYDOWN, VK_CAPITAL, 0x003A0001}, {WM_KEYUP, VK_CAPITAL, 0xC03A0001}, {WM_KEYDOWN, 'B', 0x00300001},
          {WM_CHAR, 'B', 0x00300001}}},
    };
    for (const KeyCase& c : cases) {
        // Some cases end with keys still held or caps lock on; Ctrl+C, for one, never releases
        // Control. Without the reset they would change the characters of the next case.
        plat::ResetInputState();
        HWND w = MakeTopLevel();
        ShowWindow(w, SW_SHOW);
        PumpAll();
        // Drops the messages that creating and showing the window caused.
        TakeSeen();
        // All events first, then the pump: characters must follow the
        // modifiers held when the key went down, not when it is translated.
        for (const Key& k : c.keys) KeyInput(w, k.vk, k.down, k.text);
        PumpAll();
        const auto seen = TakeSeen(kKeyMessages);
        // Stops the test on a wrong count, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(seen.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].hwnd, w) << c.name;
            EXPECT_EQ(seen[i].message, c.expected[i].message) << c.name << " #" << i;
            EXPECT_EQ(seen[i].wParam, c.expected[i].wParam) << c.name << " #" << i;
            EXPECT_EQ(static_cast<DWORD>(seen[i].lParam), c.expected[i].lParam) << c.name << " #" << i;
        }
        DestroyWindow(w);
    }
}

TEST(Input, KeyStateAndFocus) {
    HWND w = MakeTopLevel();
    ShowWindow(w, SW_SHOW);
    HWND edit = MakeChild(w, 3, {0, 0, 100, 20});
    SetFocus(edit);
    PumpAll();
    TakeSeen();
    KeyInput(w, VK_LSHIFT, true);
    // Read before the pump runs: the key state changes with the input event itself, not when its
    // message is taken from the queue. The left key sets both its own state and the common one,
    // and the right key stays up.
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0x8000);
    EXPECT_EQ(GetKeyState(VK_LSHIFT) & 0x8000, 0x8000);
    EXPECT_EQ(GetKeyState(VK_RSHIFT), 0);
    KeyInput(w, VK_LSHIFT, false);
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    PumpAll();
    TakeSeen();
    // The event names the top-level window, but the messages must reach the child that has the
    // focus.
    KeyInput(w, 'K', true);
    PumpAll();
    const auto seen = TakeSeen({WM_KEYDOWN, WM_CHAR});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, edit);  // keys go to the focus window
    EXPECT_EQ(seen[1].hwnd, edit);

    // A key-down the program posts itself is translated with the keys held now.
    PostMessageA(w, WM_KEYDOWN, 'Z', 0x002C0001);
    PumpAll();
    const auto own = TakeSeen({WM_CHAR});
    ASSERT_EQ(own.size(), 1u);
    // Shift was released above, so 'Z' is translated to the lower-case letter.
    EXPECT_EQ(own[0].wParam, static_cast<WPARAM>('z'));
}

TEST(Input, FocusChangesActivate) {
    HWND w = MakeTopLevel();
    ShowWindow(w, SW_SHOW);
    // Showing the window may have activated it already; that message must not be counted below.
    TakeSeen();
    plat::FocusInput(w, false);
    plat::FocusInput(w, false);  // no change, no message
    plat::FocusInput(w, true);
    plat::FocusInput(w, true);
    // No pump before this: WM_ACTIVATE reaches the window procedure during FocusInput and does not
    // wait in the queue.
    const auto seen = TakeSeen({WM_ACTIVATE});
    ASSERT_EQ(seen.size(), 2u);
    // The state is in the low word alone; the high word tells whether the window is minimised.
    EXPECT_EQ(LOWORD(seen[0].wParam), WA_INACTIVE);
    EXPECT_EQ(LOWORD(seen[1].wParam), WA_ACTIVE);
    EXPECT_EQ(GetActiveWindow(), w);
}

namespace {

enum class Act { Move, Down, Up, Wheel, Wait };
// One step of a case. The fields serve more than one purpose: Wait takes its milliseconds from x,
// and button counts only for Down and Up.
struct MouseStep {
    Act act;
    MouseButton button;
    int x, y;  // client of the top-level window; Wheel: x is the notch count
};
struct MouseCase {
    const char* name;
    // Passed on to the window class. It decides whether a second press may become a double click,
    // which needs CS_DBLCLKS.
    UINT classStyle;
    std::vector<MouseStep> steps;
    std::vector<Expect> expected;  // lParam as client coordinates of the receiver
};

}  // namespace

TEST(Input, MouseMessages) {
    // The second press of a double click may be a pixel off, and the third is a plain press again,
    // because the pair has been used up. 501 ms is just over the usual limit of 500, and a press
    // at x = 8 is too far from one at 5. Two notches back give -2 * 120 = -240 in the high word of
    // wParam. Wheel positions are in screen coordinates: a window at (40, 30) and a pointer at (7,
    // 8) make (47, 38).
    const MouseCase cases[] = {
        {"move and click", 0,
         {{Act::Move, {}, 5, 6}, {Act::Down, MouseButton::Left, 5, 6}, {Act::Up, MouseButton::Left, 5, 6}},
         {{WM_MOUSEMOVE, 0, MAKELPARAM(5, 6)}, {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)},
          {WM_LBUTTONUP, 0, MAKELPARAM(5, 6)}}},
        {"moves in a row merge", 0,
         {{Act::Move, {}, 1, 1}, {Act::Move, {}, 2, 2}, {Act::Move, {}, 3, 4}},
         {{WM_MOUSEMOVE, 0, MAKELPARAM(3, 4)}}},
        {"held buttons in every message", 0,
         {{Act::Down, MouseButton::Right, 9, 9}, {Act::Move, {}, 10, 9}, {Act::Down, MouseButton::Middle, 10, 9}},
         {{WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(9, 9)}, {WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(10, 9)},
          {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, MAKELPARAM(10, 9)}}},
        {"double click with CS_DBLCLKS", CS_DBLCLKS,
         {{Act::Down, MouseButton::Left, 5, 5}, {Act::Up, MouseButton::Left, 5, 5},
          {Act::Down, MouseButton::Left, 6, 5}, {Act::Up, MouseButton::Left, 6, 5},
          {Act::Down, MouseButton::Left, 6, 5}},
         {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)}, {WM_LBUTTONUP, 0, MAKELPARAM(5, 5)},
          {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(6, 5)}, {WM_LBUTTONUP, 0, MAKELPARAM(6, 5)},
          {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 5)}}},
        {"no double click without CS_DBLCLKS", 0,
         {{Act::Down, MouseButton::Right, 5, 5}, {Act::Up, MouseButton::Right, 5, 5},
          {Act::Down, MouseButton::Right, 5, 5}},
         {{WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5)}, {WM_RBUTTONUP, 0, MAKELPARAM(5, 5)},
          {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5)}}},
        {"too slow or too far for a double click", CS_DBLCLKS,
         {{Act::Down, MouseButton::Left, 5, 5}, {Act::Up, MouseButton::Left, 5, 5}, {Act::Wait, {}, 501, 0},
          {Act::Down, MouseButton::Left, 5, 5}, {Act::Up, MouseButton::Left, 5, 5},
          {Act::Down, MouseButton::Left, 8, 5}},
         {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)}, {WM_LBUTTONUP, 0, MAKELPARAM(5, 5)},
          {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)}, {WM_LBUTTONUP, 0, MAKELPARAM(5, 5)},
          {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 5)}}},
        {"wheel: 120 a notch, screen coordinates", 0,
         {{Act::Wheel, {}, 1, 0}, {Act::Wheel, {}, -2, 0}},
         {{WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(40 + 7, 30 + 8)},
          {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), MAKELPARAM(40 + 7, 30 + 8)}}},
    };
    for (const MouseCase& c : cases) {
        // Clears buttons that an earlier case left held; the third one ends with the right and
        // middle buttons down.
        plat::ResetInputState();
        // With the clock set by hand, time passes only in the Wait steps, so a slow host cannot
        // turn a double click into two single ones.
        plat::SetTestClock(10000);
        // Placed away from the screen's corner, so client and screen coordinates differ and a
        // mix-up shows. A WS_POPUP window without a border has its client area start at that same
        // point.
        HWND w = MakeTopLevel(WS_POPUP, {40, 30, 240, 130}, c.classStyle);
        ShowWindow(w, SW_SHOW);
        PumpAll();
        TakeSeen();
        for (const MouseStep& s : c.steps) {
            switch (s.act) {
            case Act::Move: plat::MouseMoveInput(w, s.x, s.y); break;
            case Act::Down: plat::MouseButtonInput(w, s.button, true, s.x, s.y); break;
            case Act::Up: plat::MouseButtonInput(w, s.button, false, s.x, s.y); break;
            case Act::Wheel: plat::MouseWheelInput(w, s.x, 7, 8); break;
            case Act::Wait: plat::AdvanceTestClock(static_cast<DWORD>(s.x)); break;
            }
        }
        // Pumping only after all steps lets moves in a row merge: three moves waiting in the queue
        // come out as one, at the last position.
        PumpAll();
        const auto seen = TakeSeen({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                                    WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MOUSEWHEEL});
        ASSERT_EQ(seen.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].message, c.expected[i].message) << c.name << " #" << i;
            EXPECT_EQ(seen[i].wParam, c.expected[i].wParam) << c.name << " #" << i;
            EXPECT_EQ(static_cast<DWORD>(seen[i].lParam), c.expected[i].lParam) << c.name << " #" << i;
        }
        DestroyWindow(w);
    }
}

TEST(Input, MouseGoesToTheChildUnderThePointerOrTheCapture) {
    // At the screen's origin, so client coordinates of the dialog are screen coordinates as well.
    HWND dialog = MakeTopLevel(WS_POPUP, {0, 0, 300, 200});
    ShowWindow(dialog, SW_SHOW);
    HWND button = MakeChild(dialog, 1, {100, 50, 180, 80});
    // Created without WS_VISIBLE, so a click on it has to fall through to the dialog.
    HWND hidden = MakeChild(dialog, 2, {10, 10, 50, 30}, WS_CHILD);
    HWND disabled = MakeChild(dialog, 3, {200, 10, 250, 30}, WS_CHILD | WS_VISIBLE | WS_DISABLED);
    (void)hidden;
    (void)disabled;
    PumpAll();
    TakeSeen();
    struct Case {
        int x, y;
        HWND target;
        int cx, cy;
    };
    // The point is the dialog's; cx and cy are what the receiver should see. For the button at
    // (100, 50) a click at (110, 55) becomes (10, 5), while (99, 55) is one pixel left of it and
    // stays with the dialog.
    const Case cases[] = {
        {110, 55, button, 10, 5},
        {20, 15, dialog, 20, 15},   // hidden child: the dialog gets it
        {210, 15, dialog, 210, 15}, // disabled child likewise
        {99, 55, dialog, 99, 55},
    };
    for (const Case& c : cases) {
        plat::MouseButtonInput(dialog, MouseButton::Left, true, c.x, c.y);
        plat::MouseButtonInput(dialog, MouseButton::Left, false, c.x, c.y);
        PumpAll();
        const auto seen = TakeSeen({WM_LBUTTONDOWN});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].hwnd, c.target) << c.x << "," << c.y;
        EXPECT_EQ(seen[0].lParam, MAKELPARAM(c.cx, c.cy)) << c.x << "," << c.y;
    }
    // With the capture, the button hears the release outside itself, in its own coordinates.
    SetCapture(button);
    plat::MouseButtonInput(dialog, MouseButton::Left, false, 10, 10);
    PumpAll();
    const auto seen = TakeSeen({WM_LBUTTONUP});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hwnd, button);
    EXPECT_EQ(seen[0].lParam, MAKELPARAM(static_cast<WORD>(-90), static_cast<WORD>(-40)));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    POINT p;
    GetCursorPos(&p);
    // The cursor stays where the last mouse event put it.
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(WindowFromPoint({120, 60}), button);
    // Right of the dialog, which is 300 wide, there is no window to find.
    EXPECT_EQ(WindowFromPoint({1000, 60}), nullptr);
}

TEST(Input, CursorShapeCountAndClip) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
    EXPECT_EQ(GetCursor(), arrow);
    // The pointer over a window of a class with a cursor takes that cursor (DefWindowProcA, WM_SETCURSOR).
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hCursor = beam;
    wc.lpszClassName = "TextArea";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND w = CreateWindowExA(0, "TextArea", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
    // The shape changes during the call itself, with no pump in between.
    plat::MouseMoveInput(w, 10, 10);
    EXPECT_EQ(GetCursor(), beam);
    // SetCursor returns the shape it replaces, and null leaves the pointer without one.
    EXPECT_EQ(SetCursor(nullptr), beam);
    EXPECT_EQ(GetCursor(), nullptr);

    struct Step {
        BOOL show;
        int count;
    };
    // ShowCursor returns the new count, which starts at 0 here. Each call moves it by one, so two
    // hides need two shows to get back to 0.
    for (const Step& s : {Step{FALSE, -1}, Step{FALSE, -2}, Step{TRUE, -1}, Step{TRUE, 0}, Step{TRUE, 1}})
        EXPECT_EQ(ShowCursor(s.show), s.count);

    RECT clip;
    ASSERT_TRUE(GetClipCursor(&clip));
    EXPECT_EQ(clip.right, GetSystemMetrics(SM_CXSCREEN));  // free: the whole screen
    const RECT box{10, 20, 650, 500};
    ClipCursor(&box);
    GetClipCursor(&clip);
    EXPECT_EQ(clip.left, 10);
    EXPECT_EQ(clip.bottom, 500);
    // Null lifts the restriction, so the left edge goes back from 10 to 0.
    ClipCursor(nullptr);
    GetClipCursor(&clip);
    EXPECT_EQ(clip.left, 0);
}
