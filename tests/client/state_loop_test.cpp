// The game_status loop with test screens: which screens run in which order,
// the end flags, the world made active after the mini-games, the chat window
// kept through combat, a screen that changes the state inside its init, the
// values without a screen, and quitting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/World.h"
#include "client/kernel/Brenmoor.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/ChatWindow.h"

namespace {

// The state each test screen writes when its frame ends it, by its value.
int NextStatus[kGameScreenCount];
int Running = -1;
std::vector<std::string> Trail;
BYTE EndFlags[kGameScreenCount];
bool EndFlagCleared[kGameScreenCount];

int TestInit() {
    Running = game_status;
    EndFlagCleared[Running] = EndFlags[Running] == 0;
    Trail.push_back("init " + std::to_string(Running));
    return 1;
}

int TestFrame() {
    Trail.push_back("frame " + std::to_string(Running));
    if (game_status == Running) game_status = NextStatus[Running];
    return 0;
}

int TestExit() {
    Trail.push_back("exit " + std::to_string(Running));
    // A mini-game's exit that leaves another world active.
    if (Running >= 1 && Running <= 4) ActiveWorld = &ModelWorld;
    return 1;
}

// A screen that picks the next screen while it starts.
int ChangingInit() {
    TestInit();
    game_status = 12;
    return 1;
}

class StateLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::vector<GameScreen>(GameScreens, GameScreens + kGameScreenCount);
        for (int s = 0; s < kGameScreenCount; ++s) {
            if (!GameScreens[s].frame) continue;
            GameScreens[s] = {GameScreens[s].name, TestInit, TestFrame, TestExit, &EndFlags[s]};
            EndFlags[s] = 1;  // the loop clears it before the screen starts
            EndFlagCleared[s] = false;
            NextStatus[s] = 8;
        }
        Trail.clear();
        RunInBackground = 1;  // frames run without an active window
    }
    void TearDown() override {
        std::copy(saved_.begin(), saved_.end(), GameScreens);
        CloseAllWins();
        game_status = 6;
        RunInBackground = 0;
        ActiveWorld = nullptr;
    }
    // Runs the loop from a value with the given (value -> next) steps.
    void Walk(int start, std::initializer_list<std::pair<int, int>> steps) {
        for (const auto& [from, to] : steps) NextStatus[from] = to;
        game_status = start;
        LoopSwitch();
    }
    std::vector<GameScreen> saved_;
};

std::vector<std::string> Screens(std::initializer_list<int> values) {
    std::vector<std::string> trail;
    for (int v : values)
        for (const char* step : {"init ", "frame ", "exit "}) trail.push_back(step + std::to_string(v));
    return trail;
}

TEST_F(StateLoopTest, ATypicalSessionRunsEachScreenOnceInItsTurn) {
    // Menu, login connection, character choice, game connection, the world;
    // from the world combat, a modal window, chess and Mus, back each time; the
    // connection is lost; the disconnected screen quits.
    NextStatus[0] = 14;
    Walk(6, {{6, 13}, {13, 11}, {11, 7}, {7, 0}, {14, 9}, {9, 1}, {1, 3}, {3, 15}, {15, 8}});
    EXPECT_EQ(Trail, Screens({6, 13, 11, 7, 0, 14, 9, 1, 3, 15}));
    for (int s : {6, 13, 11, 7, 0, 14, 9, 1, 3, 15}) EXPECT_TRUE(EndFlagCleared[s]) << s;
    EXPECT_EQ(game_status, 8);
    EXPECT_EQ(ActiveWorld, &BrenmoorWorld) << "a mini-game's end leaves the main world active";
}

TEST_F(StateLoopTest, EveryValueWithAScreenRunsItsOwnScreen) {
    for (int s = 0; s < kGameScreenCount; ++s) {
        if (!GameScreens[s].frame) continue;
        Trail.clear();
        Walk(s, {{s, 8}});
        EXPECT_EQ(Trail, Screens({s})) << s;
    }
}

TEST_F(StateLoopTest, AScreenMayChooseTheNextInsideItsInit) {
    GameScreens[5].init = ChangingInit;
    Walk(5, {{12, 8}});
    EXPECT_EQ(Trail, (std::vector<std::string>{"init 5", "frame 5", "exit 5", "init 12", "frame 12", "exit 12"}));
}

TEST_F(StateLoopTest, ValuesWithoutAScreenGoBackToTheMenu) {
    for (int value : {10, 16, 99, -1}) {
        Trail.clear();
        Walk(value, {{6, 8}});
        EXPECT_EQ(Trail, Screens({6})) << value;
    }
}

TEST_F(StateLoopTest, QuittingRunsNoScreen) {
    Walk(8, {});
    EXPECT_TRUE(Trail.empty());
}

TEST_F(StateLoopTest, CombatFromTheWorldKeepsTheChatWindow) {
    WindowRec* chat = CreateWin(NewWindowDesc(2, 0, 400, 640, 60, nullptr), nullptr);
    WindowRec* multichat = CreateWin(NewWindowDesc(10, 0, 0, 100, 60, nullptr), nullptr);
    chat->desc.hidden = multichat->desc.hidden = 1;
    Walk(0, {{0, 14}, {14, 8}});
    EXPECT_EQ(chat->desc.hidden, 0) << "shown by the world and kept for the fight";
    EXPECT_EQ(multichat->desc.hidden, 1) << "hidden when the world ends";
    Walk(0, {{0, 8}});
    EXPECT_EQ(chat->desc.hidden, 1) << "hidden when the world ends otherwise";
}

TEST_F(StateLoopTest, EachPassClosesTheConsole) {
    ConsoleOpen = 1;
    Walk(6, {{6, 8}});
    EXPECT_EQ(ConsoleOpen, 0);
    EXPECT_EQ(ConsoleSlideState, 2);
    ConsoleSlideState = 0;
}

}  // namespace
