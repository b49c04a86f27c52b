#include "platform/dialog.h"

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

enum : int { kGroup = 100, kCheck = 101, kCombo = 102, kLabel = 103, kDisabled = 104, kPainted = 105,
             kStatus = 106, kFrame = 107 };

// The group box comes first, as resource scripts write it: it must not hide
// the controls inside it from the pointer.
const DialogItemTemplate kItems[] = {
    {"BUTTON", "Group", kGroup, WS_VISIBLE | BS_GROUPBOX, 4, 4, 120, 60},
    {"BUTTON", "Check", kCheck, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 14, 100, 10},
    {"COMBOBOX", "", kCombo, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 10, 28, 100, 60},
    {"STATIC", "Label text", kLabel, WS_VISIBLE | SS_LEFT, 10, 46, 100, 8},
    {"BUTTON", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 130, 10, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 130, 28, 50, 14},
    {"BUTTON", "Off", kDisabled, WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 130, 46, 50, 14},
    {"STATIC", "", kPainted, WS_VISIBLE | SS_OWNERDRAW, 4, 70, 60, 10},
    {"STATIC", "OK", kStatus, WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE | SS_SUNKEN, 70, 68, 50, 14},
    {"STATIC", "", kFrame, WS_VISIBLE | SS_ETCHEDFRAME, 128, 66, 56, 18},
};
const DialogTemplate kTemplate = {DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                  "Test dialog", 0, 0, 190, 90, "MS Sans Serif", 8, kItems,
                                  static_cast<int>(std::size(kItems))};

struct Command {
    int id, code;
    bool operator==(const Command&) const = default;
};
std::vector<Command> commands;
std::vector<WPARAM> timers;
int endWith = -1;  // >= 0: the dialog ends with this result on IDOK

INT_PTR recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_TIMER) timers.push_back(wParam);
    if (message == WM_COMMAND) {
        commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        if (LOWORD(wParam) == IDOK && endWith >= 0) EndDialog(dialog, endWith);
        return TRUE;
    }
    return FALSE;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        commands.clear();
        timers.clear();
        endWith = -1;
        dialog = CreateDialogIndirectParamA(nullptr, &kTemplate, nullptr, recordingProc, 0);
        ASSERT_NE(dialog, nullptr);
        pump();
        for (const char* item : {"Primero", "Segundo", "Tercero"})
            SendDlgItemMessageA(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        commands.clear();
    }
    void TearDown() override {
        if (IsWindow(dialog)) DestroyWindow(dialog);
        plat::ResetInputState();
    }

    void pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
    RECT rectOf(int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(dialog, &a);
        ScreenToClient(dialog, &b);
        return {a.x, a.y, b.x, b.y};
    }
    void clickAt(int x, int y) {
        // Each event is handled before the next, as a person's clicks are.
        plat::MouseMoveInput(dialog, x, y);
        pump();
        plat::MouseButtonInput(dialog, plat::MouseButton::Left, true, x, y);
        pump();
        plat::MouseButtonInput(dialog, plat::MouseButton::Left, false, x, y);
        pump();
    }
    void click(int id) {
        const RECT r = rectOf(id);
        clickAt(r.left + 4, (r.top + r.bottom) / 2);
    }
    void key(UINT vk) {
        plat::KeyInput(dialog, vk, true);
        plat::KeyInput(dialog, vk, false);
        pump();
    }
    int selection() { return static_cast<int>(SendDlgItemMessageA(dialog, kCombo, CB_GETCURSEL, 0, 0)); }
    bool dropped() { return SendDlgItemMessageA(dialog, kCombo, CB_GETDROPPEDSTATE, 0, 0) != 0; }

    HWND dialog = nullptr;
};

// Controls sit where the template's dialog units put them, in the dialog font's units.
TEST_F(DialogTest, LayoutFollowsDialogUnits) {
    RECT client{};
    GetClientRect(dialog, &client);
    RECT size{0, 0, 190, 90};
    ASSERT_TRUE(MapDialogRect(dialog, &size));
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    RECT unit{0, 0, 4, 8};
    MapDialogRect(dialog, &unit);
    EXPECT_GE(unit.right, 4) << "a character is at least four pixels wide";
    EXPECT_GE(unit.bottom, 10);
    for (int id : std::initializer_list<int>{kGroup, kCheck, kLabel, IDOK, kDisabled}) {
        const DialogItemTemplate* item = nullptr;
        for (const auto& i : kItems)
            if (i.id == id) item = &i;
        // Position and size are each converted, as the template gives them.
        RECT expected{item->x, item->y, item->cx, item->cy};
        MapDialogRect(dialog, &expected);
        const RECT r = rectOf(id);
        EXPECT_EQ(r.left, expected.left) << id;
        EXPECT_EQ(r.top, expected.top) << id;
        EXPECT_EQ(r.right - r.left, expected.right) << id;
        EXPECT_EQ(r.bottom - r.top, expected.bottom) << id;
    }
    // A drop-down list's box is one line high; its template height is the open list.
    const RECT combo = rectOf(kCombo);
    EXPECT_LT(combo.bottom - combo.top, unit.bottom * 2);
}

TEST_F(DialogTest, ControlMessages) {
    struct Case { int id; UINT message; WPARAM wParam; LRESULT expected; };
    const Case cases[] = {
        {kCombo, CB_GETCOUNT, 0, 3},
        {kCombo, CB_GETCURSEL, 0, CB_ERR},
        {kCombo, CB_SETCURSEL, 2, 2},
        {kCombo, CB_GETCURSEL, 0, 2},
        {kCombo, CB_SETCURSEL, 3, CB_ERR},
        {kCombo, CB_GETCURSEL, 0, CB_ERR},
        {kCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), CB_ERR},
        {kCombo, CB_GETLBTEXTLEN, 1, 7},
        {kCombo, CB_GETLBTEXTLEN, 9, CB_ERR},
        {kCheck, BM_GETCHECK, 0, BST_UNCHECKED},
        {kCheck, BM_SETCHECK, BST_CHECKED, 0},
        {kCheck, BM_GETCHECK, 0, BST_CHECKED},
        {999, CB_GETCOUNT, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendDlgItemMessageA(dialog, c.id, c.message, c.wParam, 0), c.expected)
            << c.id << " " << std::hex << c.message;
    char text[16];
    EXPECT_EQ(SendDlgItemMessageA(dialog, kCombo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 7);
    EXPECT_STREQ(text, "Segundo");
    EXPECT_EQ(SendDlgItemMessageA(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Cuarto")), 3);
    SendDlgItemMessageA(dialog, kCombo, CB_SETCURSEL, 1, 0);
    SendDlgItemMessageA(dialog, kCombo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendDlgItemMessageA(dialog, kCombo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(selection(), CB_ERR);

    EXPECT_TRUE(SetDlgItemTextA(dialog, kLabel, "Tarjeta gráfica"));
    EXPECT_EQ(GetDlgItemTextA(dialog, kLabel, text, sizeof text), 15u);
    EXPECT_STREQ(text, "Tarjeta gráfica");
    EXPECT_EQ(GetDlgItemTextA(dialog, kLabel, text, 5), 4u);
    EXPECT_STREQ(text, "Tarj");
    EXPECT_FALSE(SetDlgItemTextA(dialog, 999, "x"));
    EXPECT_TRUE(CheckDlgButton(dialog, kCheck, BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_UNCHECKED);
    EXPECT_TRUE(commands.empty()) << "changes made by the program send no notices";
}

// Clicks reach the control under the pointer; a click is a press and a release
// on the same control.
TEST_F(DialogTest, MouseClicksOnButtons) {
    click(IDOK);
    click(kDisabled);
    click(kCheck);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
    click(kCheck);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_UNCHECKED);
    click(kGroup);  // the group box's own border takes no clicks
    const std::vector<Command> expected = {{IDOK, BN_CLICKED}, {kCheck, BN_CLICKED}, {kCheck, BN_CLICKED}};
    EXPECT_EQ(commands, expected);

    // Pressed on Cancel, released elsewhere: no click.
    commands.clear();
    const RECT cancel = rectOf(IDCANCEL);
    plat::MouseButtonInput(dialog, plat::MouseButton::Left, true, cancel.left + 3, cancel.top + 3);
    pump();
    plat::MouseMoveInput(dialog, 2, 2);
    pump();
    plat::MouseButtonInput(dialog, plat::MouseButton::Left, false, 2, 2);
    pump();
    EXPECT_TRUE(commands.empty());

    EnableWindow(GetDlgItem(dialog, kDisabled), TRUE);
    click(kDisabled);
    EXPECT_EQ(commands, (std::vector<Command>{{kDisabled, BN_CLICKED}}));
}

// A click opens the list, a click on an entry chooses it; a click away closes it unchanged.
TEST_F(DialogTest, DropDownListByMouse) {
    SendDlgItemMessageA(dialog, kCombo, CB_SETCURSEL, 0, 0);
    const RECT box = rectOf(kCombo);
    RECT line{0, 0, 0, 8};
    MapDialogRect(dialog, &line);
    const int itemHeight = line.bottom + 2;
    const int x = (box.left + box.right) / 2;

    click(kCombo);
    EXPECT_TRUE(dropped());
    clickAt(x, box.bottom + 1 + itemHeight * 2 + itemHeight / 2);
    EXPECT_FALSE(dropped());
    EXPECT_EQ(selection(), 2);

    click(kCombo);
    EXPECT_TRUE(dropped());
    clickAt(2, 2);  // outside the list
    EXPECT_FALSE(dropped());
    EXPECT_EQ(selection(), 2);

    click(kCombo);
    click(kCombo);  // a second click on the box closes it
    EXPECT_FALSE(dropped());

    const std::vector<Command> expected = {
        {kCombo, CBN_DROPDOWN}, {kCombo, CBN_CLOSEUP}, {kCombo, CBN_SELCHANGE},
        {kCombo, CBN_DROPDOWN}, {kCombo, CBN_CLOSEUP},
        {kCombo, CBN_DROPDOWN}, {kCombo, CBN_CLOSEUP},
    };
    EXPECT_EQ(commands, expected);
}

// While the list is open, a click on a control below it chooses an entry
// rather than reaching that control.
TEST_F(DialogTest, OpenListCoversTheControlsBelow) {
    const RECT label = rectOf(kLabel);
    const RECT box = rectOf(kCombo);
    click(kCombo);
    ASSERT_TRUE(dropped());
    clickAt((box.left + box.right) / 2, (label.top + label.bottom) / 2);
    EXPECT_FALSE(dropped());
    EXPECT_GE(selection(), 0);
}

// Focus given to the dialog itself, or coming back with the window's activation,
// lands on the control that had it (at first: the first tab stop).
TEST_F(DialogTest, FocusReturnsToTheLastControl) {
    SetFocus(dialog);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kCheck));
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    plat::FocusInput(dialog, false);
    pump();
    plat::FocusInput(dialog, true);
    pump();
    SetFocus(dialog);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));
    key(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kCheck)) << "Tab goes on from there";
}

TEST_F(DialogTest, Keyboard) {
    struct Step { UINT vk; int focusId; };
    SetFocus(GetDlgItem(dialog, kCheck));
    // Tab visits the enabled tab stops in template order and wraps.
    const Step tabs[] = {{VK_TAB, kCombo}, {VK_TAB, IDOK}, {VK_TAB, IDCANCEL}, {VK_TAB, kCheck}};
    for (const Step& s : tabs) {
        key(s.vk);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, s.focusId)) << s.focusId;
    }
    key(VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);

    SetFocus(GetDlgItem(dialog, kCombo));
    key(VK_DOWN);
    key(VK_DOWN);
    EXPECT_EQ(selection(), 1);
    key(VK_F4);
    EXPECT_TRUE(dropped());
    key(VK_DOWN);
    key(VK_RETURN);  // chooses the entry; the dialog's default button is not pressed
    EXPECT_FALSE(dropped());
    EXPECT_EQ(selection(), 2);

    commands.clear();
    SetFocus(GetDlgItem(dialog, kCheck));
    key(VK_RETURN);
    key(VK_ESCAPE);
    // Alt+F4 closes the window even from a list (closing is Cancel).
    SetFocus(GetDlgItem(dialog, kCombo));
    plat::KeyInput(dialog, VK_MENU, true);
    key(VK_F4);
    plat::KeyInput(dialog, VK_MENU, false);
    pump();
    EXPECT_FALSE(dropped());
    EXPECT_EQ(commands, (std::vector<Command>{{IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));
}

// The dialog procedure gets its window's timers.
TEST_F(DialogTest, Timers) {
    plat::SetTestClock(1000);
    ASSERT_NE(SetTimer(dialog, 2, 20, nullptr), 0u);
    plat::AdvanceTestClock(25);
    pump();
    plat::AdvanceTestClock(20);
    pump();
    KillTimer(dialog, 2);
    plat::AdvanceTestClock(40);
    pump();
    plat::UseRealClock();
    EXPECT_EQ(timers, (std::vector<WPARAM>{2, 2}));
}

TEST_F(DialogTest, CloseIsCancel) {
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    pump();
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(commands, (std::vector<Command>{{IDCANCEL, BN_CLICKED}}));
}

// The presented frame shows the controls: dark ink in the label, grey text on
// the disabled button, and the program's own pixels in its area survive repaints.
TEST_F(DialogTest, PaintsAndKeepsProgramPaintedAreas) {
    HWND painted = GetDlgItem(dialog, kPainted);
    HDC dc = GetDC(painted);
    ASSERT_NE(dc, nullptr);
    RECT all{0, 0, 1000, 1000};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(painted, dc);
    SetDlgItemTextA(dialog, kLabel, "Otro texto");
    pump();

    plat::PresentedFrame frame;
    ASSERT_TRUE(plat::GetPresentedFrame(dialog, frame));
    RECT client{};
    GetClientRect(dialog, &client);
    ASSERT_EQ(frame.width, client.right);
    ASSERT_EQ(frame.height, client.bottom);
    ASSERT_EQ(frame.format, plat::PixelFormat::Xrgb8888);
    auto pixel = [&](int x, int y) {
        std::uint32_t p;
        std::memcpy(&p, frame.pixels.data() + static_cast<size_t>(y) * frame.pitch + x * 4, 4);
        return p & 0xFFFFFF;
    };
    auto count = [&](const RECT& r, std::uint32_t colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += pixel(x, y) == colour;
        return n;
    };
    EXPECT_EQ(pixel(1, 1), 0xC0C0C0u) << "dialog face";
    EXPECT_GT(count(rectOf(kLabel), 0x000000), 10) << "label text";
    const RECT off = rectOf(kDisabled);
    const RECT offText{off.left + 3, off.top + 3, off.right - 3, off.bottom - 3};
    EXPECT_GT(count(offText, 0x808080), 5) << "disabled text is grey";
    EXPECT_EQ(count(offText, 0x000000), 0);
    const RECT area = rectOf(kPainted);
    EXPECT_EQ(count(area, 0xFF0000), (area.right - area.left) * (area.bottom - area.top));

    // The screen's DC exists (for calls that need one) but draws nowhere.
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(ReleaseDC(nullptr, screen));

    // A sunken, centred status line: shadow above, highlight below, its text in the middle.
    const RECT status = rectOf(kStatus);
    EXPECT_EQ(pixel(status.left + 5, status.top), 0x808080u);
    EXPECT_EQ(pixel(status.left + 5, status.bottom - 1), 0xFFFFFFu);
    auto inkOf = [&](const char* text) {
        if (text) {
            SetDlgItemTextA(dialog, kStatus, text);
            pump();
            EXPECT_TRUE(plat::GetPresentedFrame(dialog, frame));
        }
        RECT ink{status.right, status.bottom, status.left, status.top};
        for (int y = status.top + 1; y < status.bottom - 1; ++y)
            for (int x = status.left + 1; x < status.right - 1; ++x)
                if (pixel(x, y) == 0) ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
                                             std::max<LONG>(ink.right, x), std::max<LONG>(ink.bottom, y)};
        return ink;
    };
    const RECT ink = inkOf(nullptr);
    EXPECT_NEAR(ink.left - status.left, status.right - ink.right, 3) << "centred across";
    EXPECT_NEAR(ink.top - status.top, status.bottom - ink.bottom, 4) << "centred down";
    // A text too long for one line wraps at its words rather than running off
    // both sides.
    const RECT line = inkOf("Uno dos"), wrapped = inkOf("Uno dos tres cuatro cinco seis siete");
    EXPECT_GT(wrapped.left, status.left + 1);
    EXPECT_LT(wrapped.right, status.right - 2);
    EXPECT_GT(wrapped.bottom - wrapped.top, line.bottom - line.top + 4) << "two lines";
    // An etched frame: a shadow line and a highlight line inside it.
    const RECT frameRect = rectOf(kFrame);
    EXPECT_EQ(pixel(frameRect.left + 8, frameRect.top), 0x808080u);
    EXPECT_EQ(pixel(frameRect.left + 8, frameRect.top + 1), 0xFFFFFFu);
    EXPECT_EQ(pixel(frameRect.left + 8, frameRect.top + 5), 0xC0C0C0u);
}

// A modal dialog runs its own loop, disables its owner meanwhile and returns
// EndDialog's result.
TEST(DialogModal, RunsUntilEndDialog) {
    plat::RegisterDialogResource(700, &kTemplate);
    HWND owner = CreateDialogIndirectParamA(nullptr, &kTemplate, nullptr, recordingProc, 0);
    ASSERT_NE(owner, nullptr);
    endWith = 42;
    static HWND ownerSeen;
    ownerSeen = owner;
    auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            EXPECT_TRUE(IsWindowEnabled(ownerSeen)) << "disabled only once the dialog runs";
            PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
            return TRUE;
        }
        if (message == WM_COMMAND) {
            EXPECT_FALSE(IsWindowEnabled(ownerSeen));
        }
        return recordingProc(dialog, message, wParam, lParam);
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(700), owner, proc, 0), 42);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(701), owner, proc, 0), -1) << "no such template";
    DestroyWindow(owner);
}

// WM_QUIT ends a modal loop and reaches the program's own loop afterwards.
TEST(DialogModal, QuitPassesThrough) {
    plat::RegisterDialogResource(702, &kTemplate);
    auto proc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) PostQuitMessage(7);
        return message == WM_INITDIALOG;
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(702), nullptr, proc, 0), 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
}

}  // namespace
