// The SDL2 backend on a real X display: events an X client sends to the
// window arrive as Windows messages. Skipped without a display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/input.h"
#include "platform/window.h"
#include "window_fixture.h"
#include "x_display.h"

namespace {

// Pumps the window's thread until the recorded messages satisfy done, or the time is up.
template <typename Done>
void PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        PumpAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    PumpAll();
}

std::vector<Seen> g_kept;

bool SeenCount(std::initializer_list<UINT> messages, std::size_t count) {
    for (const Seen& s : TakeSeen(messages)) g_kept.push_back(s);
    return g_kept.size() >= count;
}

}  // namespace

TEST(SdlBackend, XKeyboardAndMouseEventsArriveAsWindowsMessages) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is needed";
    // A display of its own: other tests' windows and pointer moves stay out.
    PrivateXDisplay display;
    ASSERT_TRUE(display.ok());
    plat::UseBackend(plat::Backend::Sdl);
    ASSERT_EQ(plat::ActiveBackend(), plat::Backend::Sdl);

    HWND w = MakeTopLevel(WS_POPUP, {100, 100, 420, 340}, CS_DBLCLKS);
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOWNORMAL);
    const unsigned long xid = plat::NativeWindowId(w);
    ASSERT_NE(xid, 0u);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));  // let the window map
    const auto activations = TakeSeen({WM_ACTIVATE});
    ASSERT_FALSE(activations.empty());
    EXPECT_EQ(LOWORD(activations.back().wParam), WA_ACTIVE);
    TakeSeen();

    const std::string id = std::to_string(xid);
    const std::string keys = "xdotool windowfocus --sync " + id + " key --delay 20 a shift+b BackSpace Return ctrl+c alt+x";
    ASSERT_EQ(std::system(keys.c_str()), 0);
    struct Expect {
        UINT message;
        WPARAM wParam;
    };
    // xdotool lets go of a chord's keys in the order it pressed them, so the
    // key released after Alt is an ordinary key-up.
    const Expect expectedKeys[] = {
        {WM_KEYDOWN, 'A'},         {WM_CHAR, 'a'},           {WM_KEYUP, 'A'},
        {WM_KEYDOWN, VK_SHIFT},    {WM_KEYDOWN, 'B'},        {WM_CHAR, 'B'},
        {WM_KEYUP, VK_SHIFT},      {WM_KEYUP, 'B'},          {WM_KEYDOWN, VK_BACK},
        {WM_CHAR, 8},              {WM_KEYUP, VK_BACK},      {WM_KEYDOWN, VK_RETURN},
        {WM_CHAR, 13},             {WM_KEYUP, VK_RETURN},    {WM_KEYDOWN, VK_CONTROL},
        {WM_KEYDOWN, 'C'},         {WM_CHAR, 3},             {WM_KEYUP, VK_CONTROL},
        {WM_KEYUP, 'C'},           {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'},
        {WM_SYSCHAR, 'x'},         {WM_SYSKEYUP, VK_MENU},   {WM_KEYUP, 'X'},
    };
    const auto keyMessages = {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR};
    g_kept.clear();
    PumpUntil([&] { return SeenCount(keyMessages, std::size(expectedKeys)); });
    ASSERT_EQ(g_kept.size(), std::size(expectedKeys));
    for (std::size_t i = 0; i < g_kept.size(); ++i) {
        EXPECT_EQ(g_kept[i].hwnd, w);
        EXPECT_EQ(g_kept[i].message, expectedKeys[i].message) << "#" << i;
        EXPECT_EQ(g_kept[i].wParam, expectedKeys[i].wParam) << "#" << i;
    }
    // Key-downs carry the scan code; key-ups the transition bits.
    EXPECT_EQ((g_kept[0].lParam >> 16) & 0xFF, 0x1E);
    EXPECT_EQ(static_cast<DWORD>(g_kept[2].lParam) >> 30, 3u);

    const std::string mouse = "xdotool mousemove --window " + id +
                              " 50 60 sleep 0.1 click --delay 60 --repeat 2 1 sleep 0.6 click 3 click 4 click 5";
    ASSERT_EQ(std::system(mouse.c_str()), 0);
    const Expect expectedMouse[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, MK_LBUTTON}, {WM_LBUTTONUP, 0},
        {WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, 0}, {WM_MOUSEWHEEL, MAKEWPARAM(0, 120)},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120))},
    };
    const auto mouseMessages = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                WM_MOUSEWHEEL, WM_MOUSEMOVE};
    g_kept.clear();
    auto buttons = [&] {
        std::size_t n = 0;
        for (const Seen& s : g_kept) n += s.message != WM_MOUSEMOVE;
        return n;
    };
    PumpUntil([&] { SeenCount(mouseMessages, 0); return buttons() >= std::size(expectedMouse); });
    std::vector<Seen> moves, clicks;
    for (const Seen& s : g_kept) (s.message == WM_MOUSEMOVE ? moves : clicks).push_back(s);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().lParam, MAKELPARAM(50, 60));
    ASSERT_EQ(clicks.size(), std::size(expectedMouse));
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        EXPECT_EQ(clicks[i].message, expectedMouse[i].message) << "#" << i;
        EXPECT_EQ(clicks[i].wParam, expectedMouse[i].wParam) << "#" << i;
        if (clicks[i].message != WM_MOUSEWHEEL) {
            EXPECT_EQ(clicks[i].lParam, MAKELPARAM(50, 60)) << "#" << i;
        } else {
            EXPECT_EQ(clicks[i].lParam, MAKELPARAM(150, 160)) << "#" << i;  // screen coordinates
        }
    }
    DestroyWindow(w);
}
