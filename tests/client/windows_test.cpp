// Windows and controls: creation, z-order by layer, the modal window, hit
// tests, layouts, and the events that the mouse pass sends for injected
// mouse and keys.
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/kernel/Brenmoor.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ListWindows.h"
#include "client/toolkit/WinBitmaps.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "toolkit_fixture.h"
#include "window_events.h"

namespace {

using WindowTest = WindowSetTest;

std::vector<DWORD> ZOrder() {
    std::vector<DWORD> ids;
    // An empty entry shows up as 9999, so a gap in the list fails the comparison instead of
    // crashing it.
    for (int i = 0; i < ZWinCount; ++i) ids.push_back(ZWinList[i] ? ZWinList[i]->desc.id : 9999);
    return ids;
}

struct ZCase {
    const char* name;
    std::vector<std::pair<DWORD, BYTE>> created;  // id, layer, in creation order
    std::vector<DWORD> order;                      // bottom first
    DWORD modal;                                   // 0: none
    DWORD top;                                     // TopWin
};

// Layer 2 goes to the bottom and layer 1 above the rest, while layer 3 is stacked like a normal
// window and only sets ModalWin. A later layer 1 window goes under an earlier one: 1 then 5 gives
// 5, 1. TopWin passes over the console (id 1) while another window exists, so that case answers 5,
// and 1 only when the console is alone.
TEST_F(WindowTest, LayersDecideTheDrawingOrder) {
    const ZCase cases[] = {
        {"newest normal on top", {{101, 0}, {102, 0}, {103, 0}}, {101, 102, 103}, 0, 103},
        {"bottom layer stays first", {{101, 0}, {120, 2}, {102, 0}}, {120, 101, 102}, 0, 102},
        {"new window under the console", {{1, 1}, {101, 0}, {102, 0}}, {101, 102, 1}, 0, 102},
        {"first top window on top", {{1, 1}, {5, 1}, {101, 0}}, {101, 5, 1}, 0, 5},
        {"modal among normals", {{101, 0}, {200, 3}, {102, 0}}, {101, 200, 102}, 200, 102},
        {"newest modal", {{200, 3}, {201, 3}}, {200, 201}, 201, 201},
        {"only the console", {{1, 1}}, {1}, 0, 1},
        {"unknown layers are normal", {{101, 7}, {102, 0}}, {101, 102}, 0, 102},
    };
    for (const ZCase& c : cases) {
        for (auto [id, layer] : c.created) OpenWindow(id, 0, 0, 10, 10, layer);
        EXPECT_EQ(ZOrder(), c.order) << c.name;
        EXPECT_EQ(ModalWin ? ModalWin->desc.id : 0u, c.modal) << c.name;
        ASSERT_NE(TopWin(), nullptr);
        EXPECT_EQ(TopWin()->desc.id, c.top) << c.name;
        // The cases reuse ids and share one window list, so each has to start from an empty one.
        CloseAllWins();
        EXPECT_EQ(ZWinCount, 0);
    }
    EXPECT_EQ(TopWin(), nullptr);
}

// Window 101 lies between the two modal ones, so the search for the next modal window has to step
// over it and not just take the neighbour.
TEST_F(WindowTest, ClosingAModalWindowMakesTheNextOneModal) {
    WindowRec* first = OpenWindow(200, 0, 0, 10, 10, 3);
    OpenWindow(101, 0, 0, 10, 10, 0);
    WindowRec* second = OpenWindow(201, 0, 0, 10, 10, 3);
    EXPECT_EQ(ModalWin, second);
    CloseWin(second);
    EXPECT_EQ(ModalWin, first);
    CloseWin(first);
    EXPECT_EQ(ModalWin, nullptr);
    EXPECT_EQ(ZOrder(), (std::vector<DWORD>{101}));
    CloseWin(nullptr);
    CloseWin(first);  // already closed: ignored
}

TEST_F(WindowTest, FindWinGivesTheOlderOfTwoWithOneId) {
    WindowRec* older = OpenWindow(150, 0, 0, 10, 10);
    OpenWindow(150, 50, 0, 10, 10);
    EXPECT_EQ(FindWin(150), older);
    EXPECT_EQ(FindWin(151), nullptr);
}

TEST_F(WindowTest, WindowsIncludeTheirEdgesControlsDoNot) {
    // The control is given relative to the window and stored in screen coordinates: 100 + 10 puts
    // it at 110, covering x 110 to 129 and y 110 to 119. The window, 50 by 40, covers 100 to 150
    // and 100 to 140, one pixel more than its size each way.
    WindowRec* win = OpenWindow(101, 100, 100, 50, 40, 0, Controls({Button(0, 10, 10, 20, 10)}));
    struct Case {
        int x, y;
        bool window, control;
    };
    const Case cases[] = {{150, 140, true, false}, {151, 140, false, false}, {100, 100, true, false},
                          {99, 100, false, false}, {110, 110, true, true},   {129, 119, true, true},
                          {130, 119, true, false}, {129, 120, true, false}};
    for (const Case& c : cases) {
        MoveMouse(c.x, c.y);
        EXPECT_EQ(WinUnderMouse() == win, c.window) << c.x << "," << c.y;
        EXPECT_EQ(ControlUnderMouse(win) == &win->controls[0], c.control) << c.x << "," << c.y;
    }
    win->desc.hidden = 1;
    // The point lies inside both window and control, so the hidden flag alone makes the search
    // fail.
    MoveMouse(120, 120);
    EXPECT_EQ(WinUnderMouse(), nullptr);
    // While the console is open only the console is found.
    win->desc.hidden = 0;
    ConsoleOpen = 1;
    EXPECT_EQ(WinUnderMouse(), nullptr);
    // This console covers y 100 to 200, so the unmoved mouse at (120, 120) is now over it.
    OpenWindow(1, 0, 100, 640, 100, 1)->desc.behaviour = kWinSlidesDown;
    EXPECT_EQ(WinUnderMouse()->desc.id, 1u);
}

TEST_F(WindowTest, TextButtonsAreSizedFromTheirTextAndLaidOutInARow) {
    WindowRec* one = OpenWindow(101, 100, 50, 200, 100, 0, Controls({TextButton(7, "OK", 2)}));
    const WinControl& ok = one->controls[0];
    EXPECT_EQ(ok.width, GetTextWidth(15, "OK") + 10);
    EXPECT_EQ(ok.height, Fonts[15].lineHeight - 2);
    // One control: centred with no gap; placed above the bottom edge of the frame.
    EXPECT_EQ(ok.x, 100 + static_cast<int>((200 - ok.width) * 0.5));
    EXPECT_EQ(ok.y, 50 + 100 - WinFrameSet[7]->height - ok.height - 9);
    WindowRec* two = OpenWindow(102, 0, 0, 300, 100, 0, Controls({TextButton(7, "Sí", 2), TextButton(8, "No", 2)}));
    const WinControl& yes = two->controls[0];
    const WinControl& no = two->controls[1];
    // A gap of 10 is counted after each button, the last one included, so the row starts 5 pixels
    // left of the true centre.
    const int total = yes.width + 10 + no.width + 10;
    EXPECT_EQ(yes.x, static_cast<int>((300 - total) * 0.5));
    EXPECT_EQ(no.x, yes.x + yes.width + 10);
    // The top row: the first keeps its y, the others go to y 2.
    WindowRec* top = OpenWindow(103, 10, 20, 300, 100, 0,
                                Controls({TextButton(20, "Uno", 1), TextButton(21, "Dos", 1)}));
    // The controls were given y 0 and the window lies at y 20, so the 2 comes from the layout.
    // This row uses a gap of 5, not 10.
    EXPECT_EQ(top->controls[1].y, 20 + 2);
    EXPECT_EQ(top->controls[1].x, top->controls[0].x + top->controls[0].width + 5);
}

TEST_F(WindowTest, AClickOnATextButtonClosesItsWindowAfterTheClickEvent) {
    OpenWindow(101, 100, 100, 200, 100, 0, Controls({TextButton(7, "OK", 0, 10, 10), Bitmap(13, 80, 10)}));
    // The window's corner (100, 100) plus the control's (10, 10) puts the button at (110, 110), so
    // the click lands 5 pixels inside it.
    Click(115, 15 + 100);
    EXPECT_TRUE(Seen(101, 3, 6));
    EXPECT_TRUE(Seen(101, 3, 7));
    EXPECT_TRUE(Seen(101, 1, 0));  // handled by the callback, closed all the same
    EXPECT_EQ(FindWin(101), nullptr);

    ClearEvents();
    OpenWindow(102, 100, 100, 200, 100, 0, Controls({Bitmap(13, 80, 10)}));
    Click(185, 115);
    EXPECT_TRUE(Seen(102, 3, 7));
    EXPECT_NE(FindWin(102), nullptr);  // a type-13 button only reports the click
}

// The press sends (3,6) at once, but the click (3,7) needs the release over the same control. The
// release point (250, 180) is still inside the window, so leaving the button is enough to cancel
// the click. The capture must end all the same, or the window would go on holding the mouse.
TEST_F(WindowTest, PressingMovingOffAndReleasingElsewhereIsNoClick) {
    OpenWindow(101, 100, 100, 200, 100, 0, Controls({TextButton(7, "OK", 0, 10, 10)}));
    MoveMouse(115, 115);
    Frame();
    LeftButton(true);
    Frame();
    MoveMouse(250, 180);
    Frame();
    LeftButton(false);
    Frame();
    EXPECT_TRUE(Seen(101, 3, 6));
    EXPECT_FALSE(Seen(101, 3, 7));
    EXPECT_NE(FindWin(101), nullptr);
    EXPECT_EQ(MouseCapturedByWin, 0);
}

// A screen that takes a press for its own buttons clears the screens' held
// flag before the toolkit's pass of that frame: the pass still sees the press
// and the release, on a list's line as on a control.
TEST_F(WindowTest, APressTheScreenTookStillReachesTheWindows) {
    WindowRec* win = OpenWindow(101, 100, 100, 200, 150, 0, Controls({Bitmap(13, 150, 120)}));
    ListBox* lb = AddListBox(win, 1, 0, 10, 10, 16, 120, 80);
    ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(CopyString("espada")), 1);
    const struct {
        const char* what;
        int x, y;
        BYTE cls;
    } cases[] = {{"a line", 130, 115, 5}, {"a control", 255, 225, 3}};
    for (const auto& c : cases) {
        ClearEvents();
        MoveMouse(c.x, c.y);
        Frame();
        LeftButton(true);
        // Must come after LeftButton and before Frame: the flags are cleared once the press has
        // been injected but before the toolkit's pass looks at it.
        MouseState.LeftDown = MouseState.LeftClick = 0;  // the screen's button code took it
        Frame();
        LeftButton(false);
        Frame();
        EXPECT_TRUE(Seen(101, c.cls, 7)) << c.what;
    }
}

// The callback closes the window while the toolkit is still handling the click. Exactly one close
// event (1,0) shows that the toolkit does not close the window again on its own after the callback
// returns.
TEST_F(WindowTest, ACallbackThatClosesItsWindowOnTheClickEndsTheClick) {
    CloseOnClick = true;
    OpenWindow(101, 100, 100, 200, 100, 0, Controls({TextButton(8, "No", 0, 10, 10)}));
    Click(115, 115);
    EXPECT_EQ(FindWin(101), nullptr);
    EXPECT_EQ(Count(101, 1, 0), 1);
}

TEST_F(WindowTest, AModalWindowTakesThePointerEverywhere) {
    OpenWindow(101, 0, 0, 300, 300, 0, Controls({Bitmap(13, 10, 10)}));
    OpenWindow(200, 400, 300, 100, 100, 3);
    // Over the bitmap of window 101, which would send the highlight event (3,4) if the modal
    // window did not take the pointer.
    MoveMouse(15, 15);
    Frame();
    EXPECT_EQ(MouseOverWin, 1);
    EXPECT_FALSE(Seen(101, 3, 4));
    MoveMouse(600, 10);  // over nothing at all
    Frame();
    EXPECT_EQ(MouseOverWin, 1);
    CloseWin(FindWin(200));
    MoveMouse(16, 16);
    Frame();
    EXPECT_TRUE(Seen(101, 3, 4));  // highlighted once the modal window is gone
    MoveMouse(600, 10);
    Frame();
    EXPECT_EQ(MouseOverWin, 0);
}

TEST_F(WindowTest, TheChatWindowLetsWorldClicksThroughExceptOnItsControls) {
    OpenWindow(2, 0, 300, 400, 100, 0, Controls({Bitmap(13, 10, 10)}))->desc.behaviour =
        kWinClickThrough | kWinGripResizes | kWinRedrawsOnScroll;
    // Inside the window but off its control: the window spans x 0 to 400 and y 300 to 400, the
    // control starts at (10, 310).
    MoveMouse(200, 350);
    Frame();
    EXPECT_EQ(MouseOverWin, 0);
    MoveMouse(15, 315);
    Frame();
    EXPECT_EQ(MouseOverWin, 1);
}

// The notice and the console do not share the tested pixel: (5, 5) belongs to the console alone.
// It stays 0 in the frame that handles Escape and gets the console's colour in the next, so the
// key step ends the whole drawing pass and not just that of the notice.
TEST_F(WindowTest, EscapeOnAModalNoticeClosesItAndEndsTheFrame) {
    WindowRec* notice = OpenWindow(58, 100, 100, 100, 50, 3);
    notice->desc.enterKey = notice->desc.escapeKey = CloseWinByKey;
    notice->desc.background = NewFilledBlock(100, 50, 0x07E0, false);
    notice->desc.ownsBackground = 1;
    WindowRec* console = OpenWindow(1, 0, 0, 640, 40, 1);
    console->desc.behaviour = kWinSlidesDown;
    console->desc.background = NewFilledBlock(640, 40, 0xF800, false);
    console->desc.ownsBackground = 1;
    FillSurface(BackBlock->surface, 0);
    Key(VK_ESCAPE, true);
    Frame();
    EXPECT_EQ(FindWin(58), nullptr);
    EXPECT_EQ(KeyDown[VK_ESCAPE], 0);  // used up
    EXPECT_EQ(PixelOf(BackBlock, 5, 5), 0);  // the console above was not drawn in that frame
    Frame();
    EXPECT_EQ(PixelOf(BackBlock, 5, 5), 0xF800);
}

// What a modal window's Enter and Escape do comes from the window: a key it
// has no step for is left alone, a step that answers 0 lets Escape be looked at.
BYTE KeyTaken(WindowRec*) { return 1; }
BYTE KeyRefused(WindowRec*) { return 0; }

// Enter is looked at first. If its step answers 1, Escape is not examined and stays in KeyDown, as
// in the third case. A step that answers 0 still uses up its key, so the fourth case ends with
// both keys cleared. A step that answers 1 ends the frame before drawing even when the window
// stays open, which KeyTaken shows.
TEST_F(WindowTest, TheModalWindowsOwnStepsTakeEnterAndEscape) {
    struct Case {
        const char* name;
        WinKeyFn enter, escape;
        bool enterDown, escapeDown;
        bool enterLeft, escapeLeft;  // still in KeyDown after the frame
        bool drawn;                  // the frame went on to draw the window
    };
    const Case cases[] = {
        {"no steps: both keys left", nullptr, nullptr, true, true, true, true, true},
        {"escape only: enter left", nullptr, CloseWinByKey, true, true, true, false, false},
        {"enter closes first", CloseWinByKey, CloseWinByKey, true, true, false, true, false},
        {"enter refused, escape taken", KeyRefused, KeyTaken, true, true, false, false, false},
        {"enter refused, no escape pressed", KeyRefused, KeyTaken, true, false, false, false, true},
        {"enter step, key up", KeyTaken, nullptr, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        WindowRec* win = OpenWindow(101, 100, 100, 100, 50, 3);
        win->desc.enterKey = c.enter;
        win->desc.escapeKey = c.escape;
        win->desc.background = NewFilledBlock(100, 50, 0x07E0, false);
        win->desc.ownsBackground = 1;
        // Clearing first means the window's fill at (150, 125) can only come from this frame and
        // not from the case before.
        FillSurface(BackBlock->surface, 0);
        KeyDown[VK_RETURN] = c.enterDown;
        KeyDown[VK_ESCAPE] = c.escapeDown;
        Frame();
        EXPECT_EQ(KeyDown[VK_RETURN] != 0, c.enterLeft) << c.name;
        EXPECT_EQ(KeyDown[VK_ESCAPE] != 0, c.escapeLeft) << c.name;
        EXPECT_EQ(PixelOf(BackBlock, 150, 125) == 0x07E0, c.drawn) << c.name;
        // Some cases leave a key down on purpose; it would otherwise reach the next case.
        KeyDown[VK_RETURN] = KeyDown[VK_ESCAPE] = 0;
        CloseAllWins();
    }
}

// The draw step runs on the window's frame, before its background.
int ExtraSteps = 0;
void CountAndMark(WindowRec* win) {
    ++ExtraSteps;
    // The mark covers only the 4 by 4 corner of the window, so the test can compare it with the
    // untouched frame in the middle.
    FillRect(BackBlock->surface, win->desc.x, win->desc.y, 4, 4, Rgb16(255, 0, 0));
}

TEST_F(WindowTest, AWindowsDrawStepRunsOverItsFrame) {
    FillSurface(BackBlock->surface, Rgb16(255, 255, 255));
    WindowRec* win = OpenWindow(101, 100, 100, 100, 50, 0);
    win->desc.frame = kWinFrameDark;
    win->desc.drawExtra = CountAndMark;
    ExtraSteps = 0;
    Frame();
    EXPECT_EQ(ExtraSteps, 1);
    EXPECT_EQ(PixelOf(BackBlock, 101, 101), Rgb16(255, 0, 0));  // drawn after the frame
    EXPECT_EQ(PixelOf(BackBlock, 150, 125), Rgb16(8, 8, 8));    // the frame
    win->desc.hidden = 1;
    Frame();
    EXPECT_EQ(ExtraSteps, 1);  // a hidden window draws nothing
}

// The window covers x 100 to 200 and y 100 to 150. The dark pixels at x 203 and y 153 lie outside
// it and are the shadow, which falls right and down only: x 99 stays white. The second window has
// no frame set and is not modal, so even its middle stays white.
TEST_F(WindowTest, TheModalWindowGetsAShadowAndEveryWindowItsBackdropByItsId) {
    FillSurface(BackBlock->surface, Rgb16(255, 255, 255));
    OpenWindow(0, 100, 100, 100, 50, 3)->desc.frame = kWinFrameShaded;
    Frame();
    const WORD dark = Rgb16(8, 8, 8);
    EXPECT_EQ(PixelOf(BackBlock, 150, 125), dark);         // backdrop of a message window
    EXPECT_EQ(PixelOf(BackBlock, 203, 125), dark);         // shadow on the right
    EXPECT_EQ(PixelOf(BackBlock, 150, 153), dark);         // shadow below
    EXPECT_EQ(PixelOf(BackBlock, 99, 125), Rgb16(255, 255, 255));
    CloseAllWins();
    FillSurface(BackBlock->surface, Rgb16(255, 255, 255));
    OpenWindow(150, 100, 100, 100, 50, 0);  // no frame: no backdrop
    Frame();
    EXPECT_EQ(PixelOf(BackBlock, 150, 125), Rgb16(255, 255, 255));
}

// Mixing with 128 over the black surface would leave a darker red, so full red shows a solid fill.
// Mode 3 ignores the colour passed in and fills with the dark (8, 8, 8).
TEST_F(WindowTest, TranslucentFramesFillSolidWhileTranslucencyIsOff) {
    FillSurface(BackBlock->surface, 0);
    DrawFrame(10, 10, 5, 5, 255, 0, 0, 128, 2);
    EXPECT_EQ(PixelOf(BackBlock, 12, 12), Rgb16(255, 0, 0));
    DrawFrame(20, 10, 5, 5, 255, 0, 0, 128, 3);
    EXPECT_EQ(PixelOf(BackBlock, 22, 12), Rgb16(8, 8, 8));
}

TEST_F(WindowTest, TheConsoleSlidesTwentyPixelsAFrame) {
    WindowRec* console = OpenWindow(1, 0, -100, 640, 100, 1);
    console->desc.behaviour = kWinSlidesDown;
    OpenConsole();
    Frame();
    EXPECT_EQ(console->desc.y, -80);
    EXPECT_EQ(ConsoleOpen, 1);
    // The input field follows the lower edge of the sliding console, 20 pixels above it, so it has
    // to be placed again each time the console moves.
    EXPECT_EQ(InputLine.fieldY, -80 + 100 - 20);
    // From -80 four frames reach 0; the other six check that the slide stops there and does not
    // overshoot. Closing needs five of its ten frames.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(console->desc.y, 0);
    EXPECT_EQ(ConsoleSlideState, 0);
    // ConsoleOpen is already 1 in the first frame of the opening slide, but after closing it is
    // checked only once the console has left the screen.
    CloseConsole();
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(console->desc.y, -100);
    EXPECT_EQ(ConsoleOpen, 0);
}

TEST_F(WindowTest, DraggingTheBarMovesTheWindowWithItsControls) {
    // The type-3 control is the bar that drags the window. The mouse moves by (20, 30), which
    // takes the window to (120, 130). Controls hold screen coordinates, so the second one has to
    // be shifted along, from 150 to 170.
    WindowRec* win = OpenWindow(101, 100, 100, 200, 100, 0, Controls({Bitmap(3, 0, 0), Bitmap(13, 50, 50)}));
    MoveMouse(105, 105);
    Frame();
    LeftButton(true);
    Frame();
    MoveMouse(125, 135);
    Frame();
    EXPECT_EQ(win->desc.x, 120);
    EXPECT_EQ(win->desc.y, 130);
    EXPECT_EQ(win->controls[1].x, 170);
    EXPECT_TRUE(Seen(101, 3, 3));
    LeftButton(false);
    Frame();
}

// The window itself is moved as in the test before; the dragged hook then puts input field 2 at
// the window's corner plus (18, 192), gives it the focus and saves the position. The move of (10,
// 5) gives a saved x of 110.
TEST_F(WindowTest, DraggingTheMultichatWindowTakesItsFieldAlong) {
    InitInputFields();
    game_status = BRENMOOR;
    WindowRec* win = OpenWindow(10, 100, 100, 300, 250, 0, Controls({Bitmap(3, 0, 0)}));
    win->desc.dragged = MultiChatWinDragged;
    MoveMouse(105, 105);
    Frame();
    LeftButton(true);
    Frame();
    MoveMouse(115, 110);
    Frame();
    EXPECT_EQ(GameInput.GetFieldX(2), win->desc.x + 18);
    EXPECT_EQ(GameInput.GetFieldY(2), win->desc.y + 192);
    EXPECT_EQ(GameInput.GetFocus(), 2);
    EXPECT_EQ(MultiChatWinPos.x, 110);
    LeftButton(false);
    Frame();
}

}  // namespace
