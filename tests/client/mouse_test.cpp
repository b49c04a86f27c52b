// The mouse procedure and the cursors: the polled state, the cursor sheet's
// shapes and hotspots, the animation on a test clock, the busy cursor and the
// fatal errors of malformed sheets.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "toolkit_fixture.h"
#include "tools/uiart/UiArt.h"

namespace {

class MouseTest : public ToolkitTest {
protected:
    void WriteSheet(const uiart::Image& sheet) { Write("DATA/FONTS/cursores.pcx", uiart::EncodePcx(sheet)); }
};

TEST_F(MouseTest, ButtonMessagesSetAndClearTheHeldFlagsAndLatches) {
    struct Case {
        UINT message;
        BYTE leftDown, leftClick, leftDouble, rightDown, rightClick, middleDown, middleClick;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, 1, 1, 0, 0, 0, 0, 0},   {WM_LBUTTONDBLCLK, 1, 1, 1, 0, 0, 0, 0},
        {WM_LBUTTONUP, 0, 0, 0, 0, 0, 0, 0},     {WM_RBUTTONDOWN, 0, 0, 0, 1, 1, 0, 0},
        {WM_RBUTTONDBLCLK, 0, 0, 0, 1, 1, 0, 0}, {WM_RBUTTONUP, 0, 0, 0, 0, 0, 0, 0},
        {WM_MBUTTONDOWN, 0, 0, 0, 0, 0, 1, 1},   {WM_MBUTTONUP, 0, 0, 0, 0, 0, 0, 0},
        {WM_MOUSEWHEEL, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MouseProc(MainWindow, c.message, 0, MAKELPARAM(3, 4), 0), 1u);
        MouseFrameDone();  // each message in a frame of its own
        EXPECT_EQ(MouseState.LeftDown, c.leftDown) << c.message;
        EXPECT_EQ(MouseState.LeftClick, c.leftClick) << c.message;
        EXPECT_EQ(MouseState.LeftDouble, c.leftDouble) << c.message;
        EXPECT_EQ(MouseState.RightDown, c.rightDown) << c.message;
        EXPECT_EQ(MouseState.RightClick, c.rightClick) << c.message;
        EXPECT_EQ(MouseState.MiddleDown, c.middleDown) << c.message;
        EXPECT_EQ(MouseState.MiddleClick, c.middleClick) << c.message;
        EXPECT_EQ(MouseState.X, 0) << "only a move moves the pointer";
    }
    MouseProc(MainWindow, WM_MOUSEMOVE, 0, 0xFFFFFFFF, 0);  // left of and above the window
    EXPECT_EQ(MouseState.X, 65535);
    EXPECT_EQ(MouseState.Y, 65535);
    EXPECT_EQ(MouseState.FX, 65535.0f);
}

// Button input between frames of the engine's frame loop, and what each frame
// sees. Input: L, R, M a press, l, r, m a release of the left, right, middle
// button (the platform makes a second quick left press a double click), v a
// move of the pointer away from the buttons' point. Seen: L, R, M held, l, r, m
// the press latches, 2 the left double click, > the pointer away.
struct ButtonScript {
    std::vector<std::string> input;  // before each frame
    std::vector<std::string> seen;   // by each frame
    bool reader = false;             // each frame acts on a left click: clears LeftClick
};
ButtonScript Script;
std::size_t ScriptFrames = 0;
std::vector<std::string> Got;

constexpr int kAwayX = 200, kAwayY = 300;

void Inject(const std::string& input) {
    for (char c : input) {
        if (c == 'v') {
            plat::MouseMoveInput(MainWindow, kAwayX, kAwayY);
            continue;
        }
        const char* buttons = "LRM";
        const char* up = "lrm";
        const bool down = std::strchr(buttons, c) != nullptr;
        const int index = static_cast<int>((down ? std::strchr(buttons, c) : std::strchr(up, c)) - (down ? buttons : up));
        plat::MouseButtonInput(MainWindow, static_cast<plat::MouseButton>(index), down, 40, 50);
    }
}

int ScriptFrame() {
    const MouseStateRecord& m = MouseState;
    std::string seen;
    for (auto [flag, letter] : {std::pair{m.LeftDown, 'L'}, {m.LeftClick, 'l'}, {m.LeftDouble, '2'}, {m.RightDown, 'R'},
                                {m.RightClick, 'r'}, {m.MiddleDown, 'M'}, {m.MiddleClick, 'm'}})
        if (flag) seen += letter;
    if (m.X == kAwayX && m.Y == kAwayY) seen += '>';
    Got.push_back(seen);
    if (Script.reader && MouseState.LeftDown && MouseState.LeftClick) MouseState.LeftClick = 0;
    if (++ScriptFrames >= Script.seen.size()) return 0;
    if (ScriptFrames < Script.input.size()) Inject(Script.input[ScriptFrames]);
    return 1;
}

TEST_F(MouseTest, AClickQuickerThanAFrameIsStillOneClick) {
    struct Case {
        const char* what;
        ButtonScript script;
    };
    const Case cases[] = {
        {"a left click within one frame", {{"Ll"}, {"Ll", ""}}},
        {"a right and a middle click within one frame", {{"RrMm"}, {"RrMm", ""}}},
        {"a double click within one frame", {{"LlLl"}, {"Ll2", ""}}},
        {"a click within one frame read once", {{"Ll"}, {"Ll", ""}, true}},
        {"a press over frames, read once", {{"L", "", "l"}, {"Ll", "L", "", ""}, true}},
        {"a press over frames, not read", {{"L", "", "l"}, {"Ll", "Ll", "", ""}}},
        {"a release after the frame that saw the press", {{"L", "l"}, {"Ll", "", ""}}},
        {"no input", {{}, {"", ""}}},
        // The frame that sees a change of a button sees the pointer where the
        // change happened: a move that follows it waits for the next frame.
        {"a release and a move away within one frame", {{"L", "", "lv"}, {"Ll", "Ll", "", ">"}}},
        {"a click and a move away within one frame", {{"Llv"}, {"Ll", "", ">"}}},
        {"a press and a move away within one frame", {{"Lv", "l"}, {"Ll", ">", ">"}}},
        {"a move before a click", {{"vLl"}, {"Ll>", ">"}}},
        {"a move away after a frame saw the release", {{"L", "l", "v"}, {"Ll", "", ">"}}},
    };
    MouseProcId = RegisterProc(MouseProc);
    FrameDoneFunc = MouseFrameDone;
    AppActive = 1;
    for (const Case& c : cases) {
        plat::ResetInputState();
        MouseFrameDone();  // nothing held from the last case
        MouseFrameDone();
        MouseState = {};
        Script = c.script;
        ScriptFrames = 0;
        Got.clear();
        if (!Script.input.empty()) Inject(Script.input[0]);
        ExecuteLoop(nullptr, ScriptFrame, nullptr, FF_PUMP);
        EXPECT_EQ(Got, c.script.seen) << c.what;
    }
    FrameDoneFunc = nullptr;
}

class CursorTest : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        LoadFixtureFonts();
    }
};

TEST_F(CursorTest, TheSampleSheetGivesEighteenShapesWithTheirFrames) {
    WriteSheet(uiart::BuildCursorSheet());
    InitializeMouse();
    ASSERT_EQ(CursorLoaded, 1);
    EXPECT_EQ(CursorVisible, 1);
    const auto& frames = uiart::CursorFramesPerShape();
    for (int s = 0; s < kCursorShapes; ++s) {
        EXPECT_EQ(CursorShapes[s].frameCount, frames[static_cast<std::size_t>(s)]) << s;
        for (int f = 0; f < CursorShapes[s].frameCount; ++f) {
            EXPECT_EQ(CursorShapes[s].frames[f].width, 32) << s;
            EXPECT_EQ(CursorShapes[s].frames[f].height, 32) << s;
        }
    }
    EXPECT_EQ(CursorShapeNumber, 0);
    EXPECT_EQ(CursorFrameCount, frames[0]);
}

TEST_F(CursorTest, EachShapeHasItsHotspot) {
    WriteSheet(uiart::BuildCursorSheet());
    InitializeMouse();
    struct Case {
        BYTE shape, x, y;
    };
    const Case cases[] = {{0, 0, 0},   {1, 0, 0},   {2, 12, 18}, {5, 11, 12}, {8, 20, 9},
                          {10, 20, 21}, {13, 16, 12}, {16, 7, 3},  {17, 25, 32}};
    for (const Case& c : cases) {
        SetMouseCursor(c.shape, 0, 0);
        EXPECT_EQ(CursorHotX, c.x) << int(c.shape);
        EXPECT_EQ(CursorHotY, c.y) << int(c.shape);
    }
    // The frame is drawn at the pointer less the hotspot.
    SetMouseCursor(2, 0, 0);
    MouseState.X = 100;
    MouseState.Y = 100;
    FillSurface(BackBlock->surface, 0);
    DrawMouseCursor();
    const int inFrame = 32 * 32 - CountColour(BackBlock, 88, 82, 32, 32, 0);
    const int anywhere = 640 * 480 - CountColour(BackBlock, 0, 0, 640, 480, 0);
    EXPECT_GT(inFrame, 0);
    EXPECT_EQ(anywhere, inFrame);  // every drawn pixel lies in the frame at 100 - 12, 100 - 18
}

TEST_F(CursorTest, AnAnimationOfFourFramesShowsEachForFortyMilliseconds) {
    WriteSheet(uiart::BuildCursorSheet());
    InitializeMouse();
    ASSERT_EQ(CursorShapes[2].frameCount, 4);
    plat::SetTestClock(5000);
    GetTimer();
    SetMouseCursor(2, 1, 0);
    const int expected[] = {0, 0, 1, 2, 3, 0, 1};
    for (int frame : expected) {
        EXPECT_EQ(static_cast<int>(CursorFramePosition), frame);
        DrawMouseCursor();
        plat::AdvanceTestClock(40);
        GetTimer();
        if (&frame == &expected[0]) {
            // The first animated draw only starts the clock.
            EXPECT_EQ(static_cast<int>(CursorFramePosition), 0);
        }
    }
    // The same shape and animation with another start frame does not restart it.
    const float position = CursorFramePosition;
    SetMouseCursor(2, 1, 3);
    EXPECT_EQ(CursorFramePosition, position);
    // A long pause wraps whole animations.
    plat::AdvanceTestClock(40 * 4 * 1000 + 40);
    GetTimer();
    DrawMouseCursor();
    EXPECT_LT(CursorFramePosition, 4.0f);
    plat::UseRealClock();
}

TEST_F(CursorTest, AOneFrameShapeNeverAnimatesAndTheBusyCursorDoes) {
    WriteSheet(uiart::BuildCursorSheet());
    InitializeMouse();
    ASSERT_EQ(CursorShapes[3].frameCount, 1);
    SetMouseCursor(3, 1, 5);
    EXPECT_EQ(CursorAnimated, 0);
    EXPECT_EQ(CursorFramePosition, 0.0f);
    SetBusyCursor(1);
    EXPECT_EQ(BusyCursor, 1);
    EXPECT_EQ(CursorShapeNumber, 1);
    EXPECT_EQ(CursorAnimated, 1);
    SetBusyCursor(0);
    EXPECT_EQ(BusyCursor, 0);
    EXPECT_EQ(CursorShapeNumber, 0);
    ShowMouseCursor(0);
    EXPECT_EQ(CursorVisible, 0);
    FreeMouse();
    ShowMouseCursor(1);  // no shapes: stays hidden
    EXPECT_EQ(CursorVisible, 0);
}

TEST_F(CursorTest, ABoxWithoutInsideIsDroppedNotCut) {
    uiart::Image sheet = uiart::BuildCursorSheet();
    // A two-pixel box right of the first row of boxes, scanned before the sheet's end.
    sheet.FillRect(563, 10, 2, 2, 0x808080);
    WriteSheet(sheet);
    InitializeMouse();
    EXPECT_EQ(CursorLoaded, 1);
    for (int s = 0; s < kCursorShapes; ++s)
        EXPECT_EQ(CursorShapes[s].frameCount, uiart::CursorFramesPerShape()[static_cast<std::size_t>(s)]) << s;
}

TEST_F(CursorTest, MalformedSheetsEndTheGame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    uiart::Image noEnd = uiart::BuildCursorSheet();
    // Without its closing box the sheet has only 17 shapes.
    int lastWhiteX = -1, lastWhiteY = -1;
    for (int y = 0; y < noEnd.height; ++y)
        for (int x = 0; x < noEnd.width; ++x)
            if (noEnd.At(x, y) == 0xFFFFFF) lastWhiteX = x, lastWhiteY = y;
    noEnd.FillRect(lastWhiteX, lastWhiteY, 34, 34, noEnd.At(0, 0));
    struct Case {
        const char* name;
        std::string bytes;  // empty: no sheet
        const char* message;
    };
    const Case cases[] = {
        {"missing", "", "No se encuentra el archivo data.fonts.cursores.pcx"},
        {"too narrow", uiart::EncodePcx(uiart::Image(567, 398, 0x004040)), "Hay que actualizar el juego"},
        {"too tall", uiart::EncodePcx(uiart::Image(568, 399, 0x004040)), "Hay que actualizar el juego"},
        {"blank", uiart::EncodePcx(uiart::Image(568, 398, 0x004040)), "No se puede cargar cursores.pcx"},
        {"seventeen shapes", uiart::EncodePcx(noEnd), "No se puede cargar cursores.pcx"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                if (!c.bytes.empty()) Write("DATA/FONTS/cursores.pcx", c.bytes);
                InitializeMouse();
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.name;
    }
}

}  // namespace
