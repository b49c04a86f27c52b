// Windows, classes, the message queue of one thread, and the headless backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "window_fixture.h"

// Checks windows, window classes, geometry, the calling thread's message queue and the headless
// backend through Win32-style calls. The fixture's windows run RecordingProc, which adds what it
// receives to a shared record before passing it to DefWindowProcA. TakeSeen returns that record
// and empties it, so a test calls it once to drop old messages and again after the action it
// checks. Messages that wait in the queue are read with PeekMessageA or GetMessageA instead. The
// backend tests change environment variables and the chosen backend, which are shared by the whole
// process, so they put the variables back or clear them.
TEST(Window, LifecycleMessages) {
    HWND w = MakeTopLevel(WS_OVERLAPPEDWINDOW, {10, 20, 330, 260});
    ASSERT_NE(w, nullptr);
    HWND child = MakeChild(w, 5, {0, 0, 50, 20});
    ASSERT_NE(child, nullptr);
    // Both creations are read in one go: entries 0 to 3 belong to the window and 4 to 8 to the
    // child. The child also gets WM_SHOWWINDOW because MakeChild's default style has WS_VISIBLE.
    const auto created = TakeSeen();
    const std::vector<UINT> expectedCreate = {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE,           // window
                                              WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW};  // child
    EXPECT_EQ(MessagesOf(created), expectedCreate);
    auto* create = reinterpret_cast<const CREATESTRUCTA*>(created[1].lParam);
    (void)create;  // only valid during the call; the size message carries the client size:
    RECT client;
    ASSERT_TRUE(GetClientRect(w, &client));
    // WM_SIZE carries the client size, not the outer one. With the margins listed in the Geometry
    // test, the 320 by 240 window has 320 - 8 = 312 by 240 - 27 = 213 inside.
    EXPECT_EQ(created[2].lParam, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));

    // The result tells whether the window was visible before the call, not whether the call
    // worked, so a first showing gives FALSE.
    EXPECT_FALSE(ShowWindow(w, SW_SHOWNORMAL));
    EXPECT_EQ(MessagesOf(TakeSeen({WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS})),
              (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
    EXPECT_TRUE(ShowWindow(w, SW_SHOWNORMAL));  // was visible

    EXPECT_TRUE(DestroyWindow(w));
    // The expected order is the parent's WM_DESTROY, the child's two messages, then the parent's
    // WM_NCDESTROY: a parent is told first but finishes last.
    const auto destroyed = TakeSeen({WM_DESTROY, WM_NCDESTROY});
    ASSERT_EQ(destroyed.size(), 4u);
    EXPECT_EQ(destroyed[0].hwnd, w);  // the parent hears of it first
    EXPECT_EQ(destroyed[0].message, WM_DESTROY);
    EXPECT_EQ(destroyed[1].hwnd, child);
    EXPECT_EQ(destroyed[3].hwnd, w);
    EXPECT_EQ(destroyed[3].message, WM_NCDESTROY);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
    EXPECT_FALSE(DestroyWindow(w));
}

namespace {

// Refuses creation: -1 for WM_CREATE makes CreateWindowExA return null. The other messages need
// the default handling, or creation would already stop at WM_NCCREATE.
LRESULT CALLBACK RefusingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return -1;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

TEST(Window, ClassesAndCreationFailures) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RefusingProc;
    wc.lpszClassName = "Refuser";
    EXPECT_NE(RegisterClassExA(&wc), 0);
    wc.lpszClassName = "REFUSER";  // names are case-blind
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    // The name changes along with the procedure, so the missing procedure is the cause of this
    // failure and not a duplicate name.
    wc.lpfnWndProc = nullptr;
    wc.lpszClassName = "NoProc";
    EXPECT_EQ(RegisterClassExA(&wc), 0);

    // Both calls give null for different reasons: "refuser" finds the class in spite of its case
    // and its procedure refuses, while "Unknown" finds no class.
    EXPECT_EQ(CreateWindowExA(0, "refuser", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "Unknown", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    // A child needs a live parent.
    EXPECT_EQ(MakeChild(reinterpret_cast<HWND>(0x999), 1, {0, 0, 1, 1}), nullptr);
    EXPECT_TRUE(UnregisterClassA("Refuser", nullptr));
    EXPECT_FALSE(UnregisterClassA("Refuser", nullptr));
}

TEST(Window, ChildControlsAndWindowData) {
    HWND dialog = MakeTopLevel(WS_POPUP | WS_CAPTION, {100, 100, 400, 300});
    // MakeChild passes the id in the menu parameter, which is where a child window carries it;
    // GetDlgItem searches by that id.
    HWND ok = MakeChild(dialog, 1, {10, 10, 90, 30});
    HWND cancel = MakeChild(dialog, 2, {100, 10, 180, 30});
    EXPECT_EQ(GetDlgItem(dialog, 1), ok);
    EXPECT_EQ(GetDlgItem(dialog, 2), cancel);
    EXPECT_EQ(GetDlgItem(dialog, 3), nullptr);
    EXPECT_EQ(GetDlgCtrlID(cancel), 2);
    EXPECT_EQ(GetParent(ok), dialog);
    EXPECT_EQ(GetParent(dialog), nullptr);

    int data = 0;
    // The setter returns the previous value, which is 0 in a new window.
    EXPECT_EQ(SetWindowLongPtrA(ok, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&data)), 0);
    EXPECT_EQ(GetWindowLongPtrA(ok, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&data));
    // The class asks for 16 extra bytes, so an 8-byte value at offset 8 fills bytes 8 to 15
    // exactly. At offset 9 it would need byte 16, and the read gives 0. The value is wider than 32
    // bits, so a cut to a LONG would show.
    EXPECT_EQ(SetWindowLongPtrA(ok, 8, 0x1122334455), 0);  // the class's extra bytes
    EXPECT_EQ(GetWindowLongPtrA(ok, 8), 0x1122334455);
    EXPECT_EQ(GetWindowLongPtrA(ok, 9), 0);  // past the end
    EXPECT_EQ(GetWindowLongA(ok, GWL_STYLE) & static_cast<LONG>(WS_CHILD), static_cast<LONG>(WS_CHILD));
    EXPECT_EQ(GetWindowLongA(ok, GWL_WNDPROC), 0);  // a pointer does not fit
    EXPECT_EQ(GetWindowLongPtrA(ok, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&RecordingProc));

    // Window text through WM_SETTEXT / WM_GETTEXT, truncated to the buffer.
    ASSERT_TRUE(SetWindowTextA(ok, "Aceptar"));
    struct Case {
        int size;
        int copied;
        const char* text;
    };
    // The size counts the terminating null while the result does not: 8 bytes hold all 7 letters,
    // 7 bytes hold 6, and 1 byte holds just the null.
    const Case cases[] = {{64, 7, "Aceptar"}, {8, 7, "Aceptar"}, {7, 6, "Acepta"}, {1, 0, ""}, {0, 0, ""}};
    for (const Case& c : cases) {
        char buffer[64] = "untouched";
        EXPECT_EQ(GetWindowTextA(ok, buffer, c.size), c.copied) << c.size;
        // With a size of 0 there is no room even for a null, so the buffer's content is not
        // compared.
        if (c.size > 0) {
            EXPECT_STREQ(buffer, c.text) << c.size;
        }
    }
    EXPECT_EQ(GetWindowTextLengthA(ok), 7);
    char name[32];
    EXPECT_EQ(GetClassNameA(ok, name, sizeof name), 8);
    EXPECT_STREQ(name, "RecPlain");
}

TEST(Window, Geometry) {
    struct Case {
        DWORD style;
        DWORD exStyle;
        RECT adjusted;  // of the client rectangle {0, 0, 640, 480}
    };
    // Negative left and top values are the frame's thickness on those sides. The caption row adds
    // 3 at the left, right and bottom but 22 at the top.
    const Case cases[] = {
        {WS_POPUP, 0, {0, 0, 640, 480}},
        {WS_POPUP | WS_BORDER, 0, {-1, -1, 641, 481}},
        {WS_POPUP | WS_CAPTION, 0, {-3, -22, 643, 483}},
        {WS_OVERLAPPEDWINDOW, 0, {-4, -23, 644, 484}},
        {WS_POPUP, WS_EX_CLIENTEDGE, {-2, -2, 642, 482}},
    };
    for (const Case& c : cases) {
        RECT r{0, 0, 640, 480};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, c.exStyle));
        EXPECT_EQ(r.left, c.adjusted.left);
        EXPECT_EQ(r.top, c.adjusted.top);
        EXPECT_EQ(r.right, c.adjusted.right);
        EXPECT_EQ(r.bottom, c.adjusted.bottom);
        // A window of the adjusted size has exactly that client area, wherever it is.
        HWND w = CreateWindowExA(c.exStyle, RecordingClass(), "", c.style, 50, 60, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        RECT client;
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, 640);
        EXPECT_EQ(client.bottom, 480);
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        // The client area starts inside the window by the frame's thickness. For the caption row
        // that is x = 50 + 3 = 53 and y = 60 + 22 = 82.
        EXPECT_EQ(origin.x, 50 - c.adjusted.left);
        EXPECT_EQ(origin.y, 60 - c.adjusted.top);
        DestroyWindow(w);
    }

    // A plain popup has no frame, so its client origin is its corner (100, 50). The child's place
    // counts from there, and its border moves its own client area in by 1, to (111, 71).
    HWND w = MakeTopLevel(WS_POPUP, {100, 50, 420, 290});
    HWND child = MakeChild(w, 1, {10, 20, 60, 40}, WS_CHILD | WS_VISIBLE | WS_BORDER);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 100 + 10 + 1);
    EXPECT_EQ(p.y, 50 + 20 + 1);
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 0);
    RECT wr;
    GetWindowRect(child, &wr);
    // The window rectangle includes the border and is in screen coordinates: left is 100 + 10 and
    // bottom is 50 + 40.
    EXPECT_EQ(wr.left, 110);
    EXPECT_EQ(wr.bottom, 90);

    // Drops the size and move messages of creation, which would spoil the counts below.
    TakeSeen();
    // SWP_NOMOVE makes the two zeros count for nothing, so one WM_SIZE and no WM_MOVE is expected.
    ASSERT_TRUE(SetWindowPos(w, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER));
    auto seen = TakeSeen({WM_SIZE, WM_MOVE});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].lParam, MAKELPARAM(200, 100));
    ASSERT_TRUE(SetWindowPos(w, nullptr, 7, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    seen = TakeSeen({WM_SIZE, WM_MOVE});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_MOVE);
    EXPECT_EQ(seen[0].lParam, MAKELPARAM(7, 8));
    GetWindowRect(w, &wr);
    EXPECT_EQ(wr.left, 7);
    // SWP_NOSIZE kept the width of 200, so the right edge is 7 + 200.
    EXPECT_EQ(wr.right, 207);

    // Points are in the parent's client coordinates. The child covers x from 10 and y from 20, so
    // (15, 25) hits it and (5, 5) hits the bare parent; x = 500 lies outside the 200 wide window,
    // which gives null.
    EXPECT_EQ(ChildWindowFromPoint(w, {15, 25}), child);
    EXPECT_EQ(ChildWindowFromPoint(w, {5, 5}), w);
    EXPECT_EQ(ChildWindowFromPoint(w, {500, 5}), nullptr);
}

TEST(Messages, RetrievalOrderAndFilters) {
    HWND a = MakeTopLevel();
    HWND b = MakeTopLevel();
    PostMessageA(a, WM_USER + 1, 0, 0);
    PostMessageA(b, WM_USER + 2, 0, 0);
    PostMessageA(nullptr, WM_USER + 3, 0, 0);  // a thread message
    PostMessageA(a, WM_KEYDOWN, 0, 0);
    MSG msg;
    struct Peek {
        HWND filter;
        UINT low, high;
        UINT flags;
        BOOL found;
        UINT message;
    };
    // The order of the rows matters, as each PM_REMOVE changes what later rows can find. The first
    // row leaves its message, so the second finds it again. The key range then takes WM_KEYDOWN
    // ahead of the older WM_USER + 1. The windows are not shown, so no WM_PAINT gets in between.
    const Peek peeks[] = {
        {b, 0, 0, PM_NOREMOVE, TRUE, WM_USER + 2},
        {b, 0, 0, PM_REMOVE, TRUE, WM_USER + 2},
        {b, 0, 0, PM_REMOVE, FALSE, 0},
        {HWND_THREAD_ONLY, 0, 0, PM_REMOVE, TRUE, WM_USER + 3},
        {nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE, TRUE, WM_KEYDOWN},
        {nullptr, 0, 0, PM_REMOVE, TRUE, WM_USER + 1},
        {nullptr, 0, 0, PM_REMOVE, FALSE, 0},
    };
    for (const Peek& p : peeks) {
        msg = {};
        EXPECT_EQ(PeekMessageA(&msg, p.filter, p.low, p.high, p.flags), p.found);
        if (p.found) {
            EXPECT_EQ(msg.message, p.message);
        }
    }
    // An unknown window gives -1 rather than a wait. That is neither FALSE nor a message, so a
    // loop that merely tests for nonzero would run on.
    EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(0x4321), 0, 0), -1);
}

TEST(Messages, AFullQueueRefusesPostsUntilItIsRead) {
    HWND w = MakeTopLevel();
    // The count also goes into wParam, so the read below can tell which message came out. The
    // bound of 20000 ends the loop even if no post is refused, and the count is 10000 only if the
    // queue starts empty.
    int accepted = 0;
    while (accepted < 20000 && PostMessageA(w, WM_USER, static_cast<WPARAM>(accepted), 0)) ++accepted;
    EXPECT_EQ(accepted, 10000);
    // Window and thread messages share one limit, so this kind is refused too.
    EXPECT_FALSE(PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // The oldest message comes out first. That frees a single place, which the next post takes,
    // and the one after it is refused again.
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER, 1, 0));
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
}

TEST(Messages, QuitComesAfterPostedMessagesAndPaintOnce) {
    HWND w = MakeTopLevel();
    ShowWindow(w, SW_SHOW);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // shown windows need painting
    EXPECT_EQ(msg.message, WM_PAINT);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // taken means painted

    // The calls are made in the order quit, post, invalidate, but come out as post, quit, paint.
    // Quit waits until no posted message is left, and painting waits for both.
    PostQuitMessage(5);
    PostMessageA(w, WM_USER, 0, 0);
    InvalidateRect(w, nullptr, FALSE);
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER);
    // FALSE marks WM_QUIT, yet the message is still filled in, with the exit code in wParam.
    // Reading it uses it up, or the next call would return it again instead of WM_PAINT.
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 5u);
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_PAINT);

    // UpdateWindow paints at once, and only when needed.
    TakeSeen();
    // One invalidation and two updates give one WM_PAINT: the first update sends it straight to
    // the window procedure, and the second finds nothing to paint.
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    UpdateWindow(w);
    EXPECT_EQ(TakeSeen({WM_PAINT}).size(), 1u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TranslateAcceleratorA(w, nullptr, &msg), 0);
}

// Posts from a second thread. The delay gives the test time to enter its wait, and the message
// goes to the queue of the thread that made the window, not to the poster's.
DWORD WINAPI PostAfterAWhile(LPVOID window) {
    Sleep(30);
    PostMessageA(static_cast<HWND>(window), WM_USER + 7, 0, 0);
    return 0;
}

TEST(Messages, AWaitForMessagesEndsWithOneOrAtItsTime) {
    HWND w = MakeTopLevel();
    MSG msg;
    // Empties the queue first, since a leftover message would end the waits below at once.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
    HANDLE handle = w;
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &handle, FALSE, 0, QS_ALLINPUT), WAIT_FAILED) << "no handles offered";

    // A queued message ends it at once and stays queued.
    PostMessageA(w, WM_USER + 6, 0, 0);
    // The result for a message is WAIT_OBJECT_0 plus the number of handles, which is 0 here.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 6u);

    // A message posted by another thread wakes a wait without a limit.
    HANDLE poster = CreateThread(nullptr, 0, PostAfterAWhile, w, 0, nullptr);
    ASSERT_NE(poster, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 7u);
    WaitForSingleObject(poster, INFINITE);
    CloseHandle(poster);
}

TEST(Messages, DefaultProcedure) {
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool destroys;
    };
    // Alt is bit 29 of lParam, so F4 closes the window with that bit and does nothing without it.
    const Case cases[] = {
        {WM_CLOSE, 0, 0, true},
        {WM_SYSCOMMAND, SC_CLOSE | 2, 0, true},  // the low four bits do not matter
        {WM_SYSKEYDOWN, VK_F4, 1 << 29, true},   // Alt+F4
        {WM_SYSKEYDOWN, VK_F4, 0, false},
        {WM_SYSCOMMAND, SC_SCREENSAVE, 0, false},
    };
    for (const Case& c : cases) {
        HWND w = MakeTopLevel();
        // SendMessageA runs the procedure before it returns, so the window's fate can be checked
        // at once with no pumping.
        SendMessageA(w, c.message, c.wParam, c.lParam);
        EXPECT_EQ(IsWindow(w) == FALSE, c.destroys) << std::hex << c.message << " " << c.wParam;
        DestroyWindow(w);
    }
}

TEST(Backend, EnvironmentOverridesTheProgramsChoice) {
    struct Case {
        const char* env;
        plat::Backend chosen;
        plat::Backend active;
    };
    // The first row shows the variable beating the program's choice. The last row also leaves the
    // headless backend chosen for tests that run later.
    const Case cases[] = {
        {"headless", plat::Backend::Sdl, plat::Backend::Headless},
        {"nonsense", plat::Backend::Headless, plat::Backend::Headless},  // unknown values are ignored
        {nullptr, plat::Backend::Headless, plat::Backend::Headless},
    };
    for (const Case& c : cases) {
        if (c.env)
            setenv("BRENMOOR_BACKEND", c.env, 1);
        else
            unsetenv("BRENMOOR_BACKEND");
        plat::UseBackend(c.chosen);
        EXPECT_EQ(plat::ActiveBackend(), c.active) << (c.env ? c.env : "unset");
    }
    unsetenv("BRENMOOR_BACKEND");
}

// A program that shows windows runs without a display only when asked to.
TEST(Backend, WindowedProgramsRunHeadlessOnlyWhenAsked) {
    const char* display = std::getenv("DISPLAY");
    // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer just
    // tells whether the variable was set.
    const std::string kept = display ? display : "";
    setenv("DISPLAY", ":9999", 1);  // no server there
    setenv("BRENMOOR_BACKEND", "headless", 1);
    EXPECT_TRUE(plat::UseDisplayBackend());
    unsetenv("BRENMOOR_BACKEND");
    // Without the variable an unreachable display is a failure, not a silent change to headless.
    EXPECT_FALSE(plat::UseDisplayBackend());
    if (display) setenv("DISPLAY", kept.c_str(), 1);
    else unsetenv("DISPLAY");
}

TEST(Backend, HeadlessRecordsMessageBoxesAndFrames) {
    EXPECT_EQ(plat::ActiveBackend(), plat::Backend::Headless);
    struct Case {
        UINT type;
        int scripted;  // 0: none
        int answer;
    };
    // With no scripted answer the box returns its first button. The fourth row also shows that the
    // IDNO queued for the third was used up by that one box.
    const Case cases[] = {
        {MB_OK | MB_ICONHAND, 0, IDOK},
        {MB_YESNO, 0, IDYES},
        {MB_YESNO, IDNO, IDNO},
        {MB_ABORTRETRYIGNORE, 0, IDABORT},
        {MB_RETRYCANCEL, IDCANCEL, IDCANCEL},
    };
    for (const Case& c : cases) {
        if (c.scripted) plat::QueueMessageBoxAnswer(c.scripted);
        EXPECT_EQ(MessageBoxA(nullptr, "Texto", nullptr, c.type), c.answer);
    }
    const auto boxes = plat::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), std::size(cases));
    EXPECT_EQ(boxes[0].text, "Texto");
    EXPECT_EQ(boxes[0].caption, "Error");  // no caption given
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONHAND);
    EXPECT_TRUE(plat::TakeMessageBoxes().empty());

    plat::SetHeadlessScreenSize(800, 600);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);

    HWND w = MakeTopLevel();
    const std::uint16_t pixels[2][3] = {{0xF800, 0x07E0, 0x001F}, {1, 2, 3}};
    plat::PresentedFrame frame;
    EXPECT_FALSE(plat::GetPresentedFrame(w, frame));
    // Rows are taken with the caller's pitch (here with padding after 2 of 3 pixels).
    ASSERT_TRUE(plat::PresentWindow(w, pixels, 2, 2, 6, plat::PixelFormat::Rgb565));
    ASSERT_TRUE(plat::GetPresentedFrame(w, frame));
    EXPECT_EQ(frame.width, 2);
    EXPECT_EQ(frame.pitch, 4);
    // The stored rows are packed to 2 pixels of 2 bytes, hence the pitch of 4; the third pixel of
    // each source row is left out. Bytes are in little-endian order, so 0xF800 becomes 00 F8.
    const std::vector<std::uint8_t> expected = {0x00, 0xF8, 0xE0, 0x07, 0x01, 0x00, 0x02, 0x00};
    EXPECT_EQ(frame.pixels, expected);
    EXPECT_FALSE(plat::PresentWindow(w, pixels, 2, 2, 2, plat::PixelFormat::Rgb565));  // pitch too small
    EXPECT_FALSE(plat::PresentWindow(nullptr, pixels, 2, 2, 6, plat::PixelFormat::Rgb565));
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_ARROW));
    // Rules out that the two handles above were equal merely because both were null.
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_EQ(LoadIconA(reinterpret_cast<HINSTANCE>(1), "AppIcon"), nullptr);
}
