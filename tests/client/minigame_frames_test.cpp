// The frames of the board game and the card table around the room they run
// on: the room's world goes on underneath in its own world (its characters
// step, its actors' commands run), and the kernel's surface restore brings
// the board's pictures back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "block_pixels.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/WorldHooks.h"
#include "game_room.h"
#include "platform/testing.h"
#include "window_events.h"

namespace {

// The worlds active at each step of the room that the test watches.
std::vector<const WORLD*> WorldsSeen;
void NoteWorldAtEntities(const char* call) {
    if (std::string(call) == "UpdateEntities") WorldsSeen.push_back(ActiveWorld);
}
BYTE NoteWorldAtPhase(PlayerCom*, GameCom*, int phase) {
    if (phase == GCS_START || phase == GCS_RUNNING) WorldsSeen.push_back(ActiveWorld);
    return 1;
}

// The pixels a block's own surface shows (not its system-memory copy).
std::vector<std::uint16_t> SurfacePixels(const BLOCK* block) {
    BLOCK view;
    view.surface = view.copy = block->surface;
    view.width = block->width, view.height = block->height;
    std::vector<std::uint16_t> pixels = BlockPixels(&view);
    view.surface = view.copy = nullptr;
    return pixels;
}

class MiniGameFramesTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        AppActive = 1;
        OwnPlayerId = 10;
        SetUpBoardWithoutSceneAD(1, true);
    }
    void TearDown() override {
        WorldFrameObserver = nullptr;
        TearDownBoardAD();
        ADHost = 0;
        NetState = NETSTATE_NONE;
        game_room::Clear();
        ActiveWorld = nullptr;
        WindowSetTest::TearDown();
    }
};

// Each mini-game's frame runs the room's frame and the actors' commands with
// the room's world active (they once ran with the mini-game's own world
// active, so the room's characters neither walked nor turned and their
// commands piled up until the stacks were full), and leaves its own world
// active for itself.
TEST_F(MiniGameFramesTest, TheRoomGoesOnUnderneathInItsOwnWorld) {
    const struct {
        const char* what;
        WORLD* own;
        int (*frame)();
    } games[] = {
        {"the board", &BoardWorld, FrameAD},
        {"the card table", &MusWorld, FrameMus},
    };
    ENTITY* walker = game_room::NewEntity();
    PlayerCom* actor = AddPlayerCom(walker, PLAYERCOM_PLAYER, nullptr);
    ASSERT_NE(actor, nullptr);
    NetState = NETSTATE_NORMAL;
    WorldFrameObserver = NoteWorldAtEntities;
    for (const auto& g : games) {
        SCOPED_TRACE(g.what);
        ASSERT_TRUE(AddGameCom(walker, NewGameCom(GC_ORIENT, 1, 0), NoteWorldAtPhase));
        ActiveWorld = g.own;
        WorldsSeen.clear();
        EXPECT_EQ(g.frame(), 1);
        EXPECT_EQ(ActiveWorld, g.own);
        ASSERT_EQ(WorldsSeen.size(), 2u) << "the entities' step and the command's start";
        for (const WORLD* w : WorldsSeen) EXPECT_EQ(w, &BrenmoorWorld);
        CleanGameComsStack(actor);
    }
}

// After lost surfaces the kernel's restore brings the board's background and
// box pictures back when they live in video memory (the board's restore was
// never called).
TEST_F(MiniGameFramesTest, TheSurfaceRestoreBringsTheBoardsPicturesBack) {
    for (BLOCK** picture : {&BoardBackground, &BoxImage}) {
        *picture = new BLOCK;
        int depth = 16;
        ASSERT_TRUE((*picture)->New(40, 24, &depth, BF_VIDEOMEMORY));
        FillRect((*picture)->copy, 0, 0, 40, 24, 0x1234);
        FillRect((*picture)->copy, 8, 4, 10, 10, 0xF800);
        ASSERT_TRUE((*picture)->Restore());
    }
    const std::vector<std::uint16_t> shown = SurfacePixels(BoardBackground);
    ASSERT_EQ(shown, BlockPixels(BoardBackground));
    plat::LoseSurfaces();
    ASSERT_EQ(BoardBackground->surface->IsLost(), DDERR_SURFACELOST);
    // As the room's frame under the board finds the loss: the room's world active.
    ActiveWorld = &BrenmoorWorld;
    RestoreLostSurfaces();
    for (BLOCK** picture : {&BoardBackground, &BoxImage}) {
        EXPECT_EQ((*picture)->surface->IsLost(), DD_OK);
        EXPECT_EQ(SurfacePixels(*picture), BlockPixels(*picture));
        FreeBlock(*picture);
        *picture = nullptr;
    }
}

}  // namespace
