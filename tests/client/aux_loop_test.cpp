// The modal object windows state: entering it from the world, each type's
// chat strip, one window replacing another without leaving the state, the
// close (button, Escape, a server's answer) and the world given back with
// the chat line's text; the nested world frame that keeps the entities and
// effects running without the room; chat lines reaching the strip; the busy
// windows' openers; and a drawn frame with its strip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/ClanWindows.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/services/kernelvornhal.h"
#include "client/services/settings.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/DrawWatch.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/InputManage.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "platform/input.h"
#include "window_events.h"

namespace {

std::vector<std::string> Calls;
void Record(const char* call) { Calls.emplace_back(call); }

class AuxLoopTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        InitInputFields();
        game_status = BRENMOOR;
        RoomRunning = 1;
        InterfaceMode = 1;
        AppActive = 1;
        Windowed = 1;
    }
    void TearDown() override {
        if (game_status == AUX_LOOP) CloseAuxWindow();
        EndAuxLoop();
        WorldFrameObserver = nullptr;
        EndWorldLoop = 0;
        MenuDone = 0;
        RoomRunning = 0;
        EndAuxLoopFlag = 0;
        AuxWindowType = 0;
        InterfaceMode = 0;
        ActionBusyToDo = 0;
        KeyHit[VK_ESCAPE] = 0;
        WindowSetTest::TearDown();
    }
    // The opener's road into the running state: the world's frame ends, the
    // state loop runs InitAuxLoop.
    void Enter(void (*opener)()) {
        opener();
        ASSERT_EQ(game_status, AUX_LOOP);
        InitAuxLoop();
    }
    static WindowRec* Strip() { return FindWin(kAuxChatWin); }
    // A frame of the state as the engine runs it: messages first.
    int StateFrame() {
        Pump();
        return FrameAuxLoop();
    }
    static std::vector<std::string> StripLines() {
        std::vector<std::string> out;
        const WindowRec* w = Strip();
        for (const ListBoxItem* i = w && w->listBoxes ? w->listBoxes->items : nullptr; i; i = i->next)
            out.emplace_back(reinterpret_cast<const char*>(i->data));
        return out;
    }
};

void OpenBank() { OpenBankWindow(1); }

struct OpenerCase {
    const char* what;
    void (*open)();
    DWORD type;
    int x, y, width, height;  // the strip; width 0: none
};
const OpenerCase kOpeners[] = {
    {"trade", OpenTradeWindow, 4, 18, 385, 617, 78},
    {"bank", OpenBank, 5, 18, 387, 617, 74},
    {"shop", OpenShopWindow, 6, 158, 386, 477, 78},
    {"clan creation", [] { OpenClanCreateWindow(0); }, 7, 0, 0, 0, 0},
    {"clan information", [] { SendClanListClans(0); }, 8, 0, 0, 0, 0},
    {"clan invitation", OpenClanInviteWindow, 9, 160, 377, 450, 78},
    {"multi-bet", OpenMultiBetWindow, 10, 18, 385, 617, 78},
    {"level-up", OpenLevelUpWindow, 11, 0, 0, 0, 0},
    {"supply", OpenSupplyWindow, 13, 154, 386, 481, 78},
};

// From the world: the world's frame is told to end, the room is no longer
// drawn, the strip waits hidden; the state's init shows it in the modal mode.
TEST_F(AuxLoopTest, EachOpenerEntersTheStateWithItsTypeAndStrip) {
    for (const OpenerCase& c : kOpeners) {
        SCOPED_TRACE(c.what);
        game_status = BRENMOOR;
        RoomRunning = 1;
        EndWorldLoop = 0;
        InterfaceMode = 1;
        c.open();
        EXPECT_EQ(game_status, AUX_LOOP);
        EXPECT_EQ(AuxWindowType, c.type);
        EXPECT_EQ(EndWorldLoop, 1);
        EXPECT_EQ(RoomRunning, 0);
        WindowRec* strip = Strip();
        if (c.width == 0) {
            EXPECT_EQ(strip, nullptr);
        } else {
            ASSERT_NE(strip, nullptr);
            EXPECT_EQ(strip->desc.hidden, 1);
            EXPECT_EQ(strip->desc.x, c.x);
            EXPECT_EQ(strip->desc.y, c.y);
            EXPECT_EQ(strip->desc.width, c.width);
            EXPECT_EQ(strip->desc.height, c.height);
            ASSERT_NE(strip->listBoxes, nullptr);
            EXPECT_EQ(strip->listBoxes->desc.maxItems, kChatWinLines);
        }
        InitAuxLoop();
        EXPECT_EQ(InterfaceMode, 3);
        EXPECT_EQ(AuxSavedInterfaceMode, 1);
        if (c.width) {
            EXPECT_EQ(Strip()->desc.hidden, 0);
        }
        EXPECT_EQ(StateFrame(), 1);
        CloseAuxWindow();
        EXPECT_EQ(game_status, BRENMOOR);
        EXPECT_EQ(AuxWindowType, 0u);
        EXPECT_EQ(StateFrame(), 0);
        EndAuxLoop();
        EXPECT_EQ(Strip(), nullptr);
        EXPECT_EQ(InterfaceMode, 1);
        EXPECT_EQ(RoomRunning, 1);
    }
}

// The bank replaces the trade window: only the trade's exit runs, the bank's
// init runs at once and the state never leaves (no room in between). The
// shop enters before its strip exists: the strip it makes then is shown.
TEST_F(AuxLoopTest, AWindowReplacesAnotherWithoutLeavingTheState) {
    ASSERT_NO_FATAL_FAILURE(Enter(OpenTradeWindow));
    ASSERT_EQ(Strip()->desc.x, 18);
    OpenBankWindow(1);
    EXPECT_EQ(game_status, AUX_LOOP);
    EXPECT_EQ(AuxWindowType, 5u);
    EXPECT_EQ(EndAuxLoopFlag, 0);
    EXPECT_EQ(RoomRunning, 0);
    ASSERT_NE(Strip(), nullptr);
    EXPECT_EQ(Strip()->desc.y, 387);
    EXPECT_EQ(Strip()->desc.hidden, 0);
    EXPECT_EQ(StateFrame(), 1);

    OpenShopWindow();
    EXPECT_EQ(AuxWindowType, 6u);
    ASSERT_NE(Strip(), nullptr);
    EXPECT_EQ(Strip()->desc.x, 158);
    EXPECT_EQ(Strip()->desc.hidden, 0);
    // A type without a strip replaces it: the shop's exit closed the strip.
    OpenClanCreateWindow(0);
    EXPECT_EQ(AuxWindowType, 7u);
    EXPECT_EQ(Strip(), nullptr);
    EXPECT_EQ(StateFrame(), 1);
    EXPECT_EQ(InterfaceMode, 3);
    CloseAuxWindow();
    EXPECT_EQ(StateFrame(), 0);
    EndAuxLoop();
    EXPECT_EQ(InterfaceMode, 1);
    EXPECT_EQ(RoomRunning, 1);
}

// A window that closes ends the state: its frame returns 0 and the world
// follows with the chat line's text and focus as they were.
TEST_F(AuxLoopTest, ClosingAWindowReturnsToTheWorldKeepingTheChatLine) {
    ASSERT_NO_FATAL_FAILURE(Enter(OpenLevelUpWindow));
    GameInput.SetFocus(3, 1);
    SetInputText("hola a todos");
    EXPECT_EQ(StateFrame(), 1);
    CloseAuxWindow();
    EXPECT_EQ(StateFrame(), 0);
    EXPECT_EQ(game_status, BRENMOOR);
    EndAuxLoop();
    EXPECT_EQ(MenuButtonCount, 0u);
    EXPECT_EQ(GameInput.GetFocus(), 1);
    EXPECT_STREQ(InputLine.text, "hola a todos");
}

// Under the window the world's frame runs nested: timing, entities and
// effects, never the zone, the room's view and render or its interface.
TEST_F(AuxLoopTest, TheWorldRunsUnderTheWindowWithoutTheRoom) {
    ASSERT_NO_FATAL_FAILURE(Enter(OpenBank));
    WorldFrameObserver = Record;
    Calls.clear();
    EXPECT_EQ(StateFrame(), 1);
    EXPECT_EQ(Calls, (std::vector<std::string>{"UpdateEntityPlanes", "UpdateEntities", "UpdateEffects",
                                                "GameWindowsFrame"}));
    EXPECT_EQ(WorldFrameEmbedded, 0);

    // Lost surfaces: the nested frame restores them and the strip's lines are drawn again.
    ChatPrintf(2, "%s", "una linea");
    WindowRec* strip = Strip();
    ASSERT_NE(strip, nullptr);
    ListBoxInvalidateAll(strip->listBoxes);
    ASSERT_EQ(strip->listBoxes->items->image, nullptr);
    SurfacesLost = 1;
    Calls.clear();
    EXPECT_EQ(StateFrame(), 1);
    SurfacesLost = 0;
    ASSERT_FALSE(Calls.empty());
    EXPECT_EQ(Calls.front(), "RestoreLostSurfaces");
    EXPECT_NE(strip->listBoxes->items->image, nullptr);
}

// A window closed and another opened in the same frame (a server's reply
// then a new opening): the old window's exit runs before the new strip is
// made, the state passes through its end and starts again with the new type;
// the room is given back once, at the very end.
TEST_F(AuxLoopTest, AWindowOpenedInTheFrameThatClosedAnotherStartsAfresh) {
    ASSERT_NO_FATAL_FAILURE(Enter(OpenTradeWindow));
    CloseAuxWindow();
    OpenBankWindow(1);
    ASSERT_NE(Strip(), nullptr);
    EXPECT_EQ(Strip()->desc.y, 387);
    EXPECT_EQ(game_status, AUX_LOOP);
    EXPECT_EQ(StateFrame(), 0);
    EndAuxLoop();
    ASSERT_NE(Strip(), nullptr) << "the trade's exit closed the bank's strip";
    EXPECT_EQ(game_status, AUX_LOOP);
    InitAuxLoop();
    EXPECT_EQ(Strip()->desc.hidden, 0);
    EXPECT_EQ(RoomRunning, 0);
    EXPECT_EQ(StateFrame(), 1);
    CloseAuxWindow();
    EXPECT_EQ(StateFrame(), 0);
    EndAuxLoop();
    EXPECT_EQ(RoomRunning, 1);
    EXPECT_EQ(Strip(), nullptr);
}

// The boxes drawn (DrawFrame) at the description's row.
struct ShadeWatch : DrawWatcher {
    std::vector<std::pair<int, int>> at;
    void Shade(int x, int y, int, int) override {
        if (y == 308) at.emplace_back(x, y);
    }
};
bool HoverRow = true;
void HoveringFrame() {
    FrameEmptyAuxWindow();
    if (HoverRow) HoveredObjectId = 2;
}

// The row under the pointer describes its object at (29, 308) in the trade
// and multi-bet windows, at (76, 308) in the others; off the list, the next
// frame draws none.
TEST_F(AuxLoopTest, TheHoveredObjectIsDescribedWhereTheWindowTypeSays) {
    const struct {
        void (*open)();
        DWORD type;
        int x;
    } cases[] = {{OpenTradeWindow, 4, 29}, {OpenMultiBetWindow, 10, 29}, {OpenBank, 5, 76}, {OpenSupplyWindow, 13, 76}};
    ShadeWatch watch;
    DrawWatch = &watch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        AuxWindowSteps& steps = AuxWindowTable[c.type - kFirstAuxWindowType];
        const AuxWindowSteps kept = steps;
        steps.frame = HoveringFrame;
        game_status = BRENMOOR;
        Enter(c.open);
        HoverRow = true;
        watch.at.clear();
        EXPECT_EQ(StateFrame(), 1);
        EXPECT_EQ(watch.at, (std::vector<std::pair<int, int>>{{c.x, 308}}));
        HoverRow = false;
        watch.at.clear();
        EXPECT_EQ(StateFrame(), 1);
        EXPECT_TRUE(watch.at.empty());
        EXPECT_EQ(HoveredObjectId, 0);
        CloseAuxWindow();
        EndAuxLoop();
        steps = kept;
    }
    DrawWatch = nullptr;
}

// Chat goes on in the strip while the window is open; a type without a strip
// loses nothing else.
TEST_F(AuxLoopTest, ChatLinesReachTheStrip) {
    ASSERT_NO_FATAL_FAILURE(Enter(OpenTradeWindow));
    ChatPrintf(2, "%s", "#bAna: #a¿cambiamos?");
    ChatPrintf(0, "%s", "aviso");
    EXPECT_EQ(StripLines(), (std::vector<std::string>{"#bAna: #a¿cambiamos?", "#a\xDD aviso"}));
    EXPECT_EQ(StateFrame(), 1);
}

// A type with no window (set by no opener) ends the state at its first
// frame instead of leaving the player in it.
TEST_F(AuxLoopTest, ATypeWithoutAWindowGoesBackToTheWorld) {
    for (DWORD type : {0u, 3u, 14u}) {
        SCOPED_TRACE(type);
        OpenAuxWindow(type);
        InitAuxLoop();
        EXPECT_EQ(StateFrame(), 0);
        EXPECT_EQ(game_status, BRENMOOR);
        EndAuxLoop();
        EXPECT_EQ(RoomRunning, 1);
    }
}

// The busy state's windows enter through the same road.
TEST_F(AuxLoopTest, TheBusyAnswerOpensTheClanAndLevelUpWindows) {
    const struct {
        int reason;
        DWORD type;
    } cases[] = {{1, 8}, {2, 7}, {4, 11}};
    for (const auto& c : cases) {
        game_status = BRENMOOR;
        ActionBusyToDo = c.reason;
        LaunchBusyWindow();
        EXPECT_EQ(game_status, AUX_LOOP) << c.reason;
        EXPECT_EQ(AuxWindowType, c.type) << c.reason;
        InitAuxLoop();
        CloseAuxWindow();
        EndAuxLoop();
    }
}

// The bank's window, with no object table and nothing stored, and three chat
// lines in its strip.
TEST_F(AuxLoopTest, TheBankWindowIsDrawnWithItsStrip) {
    std::snprintf(SupplyWinTitle, sizeof SupplyWinTitle, "%s", "Banco de Brenmoor");
    ASSERT_NO_FATAL_FAILURE(Enter(OpenBank));
    ChatPrintf(2, "%s", "#bBruno: #aHola Ana");
    ChatPrintf(3, "%s", "Ana entra en la sala.");
    ChatPrintf(0, "%s", "Tienes 25 monedas.");
    MoveMouse(600, 20);
    EXPECT_EQ(StateFrame(), 1);
    EXPECT_EQ(StateFrame(), 1);
    if (const char* out = std::getenv("AUX_LOOP_BMP")) DumpBackBuffer(out);
    // Run with AUX_LOOP_BMP=<file> to look at the frame when this changes.
    EXPECT_EQ(ChecksumOf(BackBlock), 0xb378a3f0u);
    SupplyWinTitle[0] = 0;
}

}  // namespace
