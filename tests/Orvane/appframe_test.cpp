// The application frame on the headless backend: the state runner and frame
// loop, nesting and WM_QUIT, the window procedure's filters and hook, running
// in the background, the lost-surface check and the engine timer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/testing.h"
#include "game_folder.h"
#include "video_session.h"

namespace {

// What the callbacks of a screen saw; one global record, reset per test.
struct Trace {
    std::vector<std::string> calls;
    int frames = 0;
    int stopAfter = 1;  // frame returns 0 on this frame
    std::vector<UINT> hooked;
} trace;

int Init() { trace.calls.push_back("init"); return 0; }
int Exit() { trace.calls.push_back("exit"); return 0; }
// The first pass clears to red and later ones to blue, so the colour on screen tells which pass
// was presented. Once stopAfter passes have run it returns 0, which ends the loop.
int Frame() {
    ++trace.frames;
    trace.calls.push_back("frame");
    SFCClear(BackBlock->surface, trace.frames == 1 ? 0xFF0000 : 0x0000FF);
    return trace.frames >= trace.stopAfter ? 0 : 1;
}

// The engine's switches are globals that outlive a test, so SetUp sets them again each time. The
// clock starts at 1000, which the timer test counts on.
class AppFrame : public ::testing::Test {
protected:
    void SetUp() override {
        trace = Trace{};
        ASSERT_TRUE(session_.started());
        AppActive = 1;
        RunInBackground = 0;
        AllowSystemCommands = 1;
        WindowHook = nullptr;
        plat::SetTestClock(1000);
    }
    void TearDown() override {
        WindowHook = nullptr;
        plat::UseRealClock();
    }
    // Reads the first 16-bit pixel of the presented frame. It gives 0 when there is no such frame,
    // so a comparison with a colour other than black fails then as well.
    static WORD PresentedPixel() {
        plat::PresentedFrame f;
        if (!plat::GetPresentedFrame(MainWindow, f)) return 0;
        return *reinterpret_cast<const WORD*>(f.pixels.data());
    }
    VideoSession session_;
};

TEST_F(AppFrame, FrameEndingAtOnceIsStillDrawnAndPresented) {
    ExecuteLoop(Init, Frame, Exit, 477);
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"init", "frame", "exit"}));
    // 0xFF0000 packed into 5-6-5 bits is 0xF800: the red of the first pass reached the screen
    // although that pass returned 0.
    EXPECT_EQ(PresentedPixel(), 0xF800);
}

TEST_F(AppFrame, NullFrameEndsTheScreenButInitAndExitRun) {
    ExecuteLoop(Init, nullptr, Exit, 477);
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"init", "exit"}));
    EXPECT_EQ(RunState, 0);
}

int inner = 0;
// Never returns 0, so the nested loop can end only through the WM_QUIT posted on its second pass.
int InnerFrame() {
    ++inner;
    if (inner == 2) PostQuitMessage(0);
    return 1;
}
int OuterFrame() {
    ++trace.frames;
    if (trace.frames == 1) ExecuteLoop(nullptr, InnerFrame, nullptr, 477);
    return trace.frames < 3 ? 1 : 0;
}

TEST_F(AppFrame, QuitEndsOnlyTheInnermostLoop) {
    // Not part of Trace, so SetUp does not reset it.
    inner = 0;
    ExecuteLoop(nullptr, OuterFrame, nullptr, 477);
    EXPECT_EQ(inner, 3);  // the pass that takes WM_QUIT still runs its frame
    EXPECT_EQ(trace.frames, 3);  // the outer screen went on after the inner one quit
    EXPECT_EQ(QuitRequested, 0);
    EXPECT_EQ(FrameFlags, 0u);  // restored to what it was before the outer loop
}

// Returning 1 lets the window procedure go on with the message; returning 0, as ConsumingHook does
// for WM_ACTIVATE, keeps the message from it.
LRESULT RecordingHook(HWND, UINT message, WPARAM, LPARAM) {
    trace.hooked.push_back(message);
    return 1;
}

TEST_F(AppFrame, CloseIsSwallowedAndGuardedSystemCommandsFiltered) {
    WindowHook = RecordingHook;
    SendMessageA(MainWindow, WM_CLOSE, 0, 0);
    SendMessageA(MainWindow, WM_DESTROY, 0, 0);
    EXPECT_TRUE(IsWindow(MainWindow));
    AllowSystemCommands = 0;
    // Windows uses the low four bits of a WM_SYSCOMMAND parameter itself, so the filter has to
    // disregard them: SC_MONITORPOWER | 0x2 is 0xF172 and must still count as 0xF170.
    const struct {
        WPARAM command;
        bool reachesDefault;  // the default procedure turns SC_CLOSE into WM_CLOSE
    } cases[] = {
        {SC_SCREENSAVE, false}, {SC_MONITORPOWER | 0x2, false}, {SC_TASKLIST, false},
        {SC_NEXTWINDOW | 0xF, false}, {SC_PREVWINDOW, false}, {SC_CLOSE, true},
    };
    for (const auto& c : cases) {
        // Emptied so that a WM_CLOSE seen in one case is not counted in the next.
        trace.hooked.clear();
        EXPECT_EQ(SendMessageA(MainWindow, WM_SYSCOMMAND, c.command, 0), 0) << std::hex << c.command;
        const bool closeSeen = std::find(trace.hooked.begin(), trace.hooked.end(), WM_CLOSE) != trace.hooked.end();
        EXPECT_EQ(closeSeen, c.reachesDefault) << std::hex << c.command;
    }
    EXPECT_TRUE(IsWindow(MainWindow));
}

LRESULT ConsumingHook(HWND, UINT message, WPARAM, LPARAM) { return message == WM_ACTIVATE ? 0 : 1; }

TEST_F(AppFrame, HookConsumesBeforeTheProcedure) {
    WindowHook = ConsumingHook;
    SendMessageA(MainWindow, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(AppActive, 1);
    WindowHook = nullptr;
    SendMessageA(MainWindow, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(AppActive, 0);
}

int BackgroundFrame() {
    ++trace.frames;
    SFCClear(BackBlock->surface, 0x00FF00);
    return trace.frames < 3 ? 1 : 0;
}

// An inactive client that runs in the background still shows its frames; its
// lost surfaces wait until it is active again.
TEST_F(AppFrame, InactiveClientRunsInTheBackgroundAndStillShowsItsFrames) {
    AppActive = 0;
    RunInBackground = 1;
    ExecuteLoop(nullptr, BackgroundFrame, nullptr, 477);
    EXPECT_EQ(trace.frames, 3);
    EXPECT_EQ(PresentedPixel(), 0x07E0) << "the last frame is on the screen";

    // Without the reset the frame count would start at 3 and BackgroundFrame would end the loop on
    // its first pass.
    trace = Trace{};
    SurfacesLost = 7;  // kept while inactive
    plat::LoseSurfaces();
    ExecuteLoop(nullptr, BackgroundFrame, nullptr, 477);
    EXPECT_EQ(trace.frames, 3);
    EXPECT_EQ(SurfacesLost, 7);
    EXPECT_EQ(FrontBlock->surface->IsLost(), DDERR_SURFACELOST);  // nobody checked
}

// Nothing of a minimised inactive client is seen: its frames wait for
// messages (at most 50 ms each) instead of spinning, and a message ends the wait.
TEST_F(AppFrame, AMinimisedClientInTheBackgroundWaitsBetweenFrames) {
    plat::UseRealClock();
    ShowWindow(MainWindow, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(MainWindow));
    AppActive = 0;
    RunInBackground = 1;
    // A message still in the queue would end a wait early and make the measured time too short, so
    // the queue is drained first.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    const DWORD start = GetTickCount();
    ExecuteLoop(nullptr, BackgroundFrame, nullptr, 477);
    EXPECT_EQ(trace.frames, 3);
    // Three waits of 50 ms, less 10 ms of slack for the coarse tick count, make at least 140 ms.
    EXPECT_GE(GetTickCount() - start, 3u * 50u - 10u) << "a wait after each frame";
    ShowWindow(MainWindow, SW_RESTORE);
}

int LostFrame() {
    trace.calls.push_back(SurfacesLost ? "lost" : "fine");
    return ++trace.frames < 2 ? 1 : 0;
}

// Restoring a DirectDraw surface does not bring back its pixels. The flag is set for the first
// frame and cleared for the second, so a screen has that one frame to learn that it must draw them
// again.
TEST_F(AppFrame, LostSurfacesAreRestoredAndReportedForOneFrame) {
    plat::LoseSurfaces();
    ExecuteLoop(nullptr, LostFrame, nullptr, 477);
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"lost", "fine"}));
    EXPECT_EQ(FrontBlock->surface->IsLost(), DD_OK);
}

TEST_F(AppFrame, TimerFollowsTheClockInMilliseconds) {
    EXPECT_EQ(GetTimer(), 1000u);
    plat::AdvanceTestClock(250);
    EXPECT_EQ(GetTimer(), 1250u);
    EXPECT_EQ(EngineTime, 1250u);
}

std::vector<std::string> order;
// Runs inside WinMain, where the font must already exist but the video system is started by this
// callback. It also sets AppActive, which the fixture does for the other tests.
void GameInit() {
    order.push_back(AppFont ? "init with font" : "init without font");
    WriteEngineIni(GUID{}, IID_IDirect3DHALDevice);
    order.push_back(Video.Init(640, 480, 16, 1, 0) ? "video" : "no video");
    AppActive = 1;
}
void GameRun() {
    ExecuteLoop(nullptr, Frame, nullptr, 477);
    order.push_back("ran " + std::to_string(trace.frames));
}
void GameShutdown() {
    order.push_back(MainWindow ? "shutdown with window" : "shutdown without window");
    Video.ReleaseVideo();
}

// Stands outside the fixture, whose VideoSession would already have set up a window and video;
// here WinMain and its callbacks have to do that themselves.
TEST(AppFrameWinMain, RunsTheGameBetweenStartAndShutdown) {
    TempGameFolder folder;
    trace = Trace{};
    trace.stopAfter = 2;
    GameInitFunc = GameInit;
    GameRunFunc = GameRun;
    GameShutdownFunc = GameShutdown;
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL), 0);
    GameInitFunc = nullptr;
    GameRunFunc = nullptr;
    GameShutdownFunc = nullptr;
    EXPECT_EQ(order, (std::vector<std::string>{"init with font", "video", "ran 2", "shutdown with window"}));
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(ScreenWidth, GetSystemMetrics(SM_CXSCREEN));
    // The font outlives WinMain, so the test frees it. The window class goes too, because a second
    // registration under the same name would fail.
    DeleteObject(AppFont);
    AppFont = nullptr;
    AppActive = 0;
    UnregisterClassA("Vornhal", nullptr);
}

// WM_PAINT alone must present the back buffer, as no frame loop runs here. Blue 0x0000FF becomes
// 0x001F in 5-6-5 bits.
TEST(AppFrameWindowed, PaintPresentsTheBackBufferIntoTheClientArea) {
    VideoSession session(true);
    ASSERT_TRUE(session.started());
    SFCClear(BackBlock->surface, 0x0000FF);
    SendMessageA(MainWindow, WM_PAINT, 0, 0);
    plat::PresentedFrame f;
    ASSERT_TRUE(plat::GetPresentedFrame(MainWindow, f));
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_EQ(*reinterpret_cast<const WORD*>(f.pixels.data()), 0x001F);
}

}  // namespace
