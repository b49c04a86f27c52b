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
GameStatus NextStatus[kGameScreenCount];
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
    if (Running >= AJEDREZ && Running <= POKER) ActiveWorld = &ModelWorld;
    return 1;
}

// A screen that picks the next screen while it starts.
int ChangingInit() {
    TestInit();
    game_status = CREAR_NUEVA_CUENTA;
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
            NextStatus[s] = SALIR_DE_JUEGO;
        }
        Trail.clear();
        RunInBackground = 1;  // frames run without an active window
    }
    void TearDown() override {
        std::copy(saved_.begin(), saved_.end(), GameScreens);
        CloseAllWins();
        game_status = MENU;
        RunInBackground = 0;
        ActiveWorld = nullptr;
    }
    // Runs the loop from a value with the given (value -> next) steps.
    void Walk(GameStatus start, std::initializer_list<std::pair<GameStatus, GameStatus>> steps) {
        for (const auto& [from, to] : steps) NextStatus[from] = to;
        game_status = start;
        LoopSwitch();
    }
    std::vector<GameScreen> saved_;
};

std::vector<std::string> Screens(std::initializer_list<GameStatus> values) {
    std::vector<std::string> trail;
    for (int v : values)
        for (const char* step : {"init ", "frame ", "exit "}) trail.push_back(step + std::to_string(v));
    return trail;
}

TEST_F(StateLoopTest, ATypicalSessionRunsEachScreenOnceInItsTurn) {
    // Menu, login connection, character choice, game connection, the world;
    // from the world combat, a modal window, chess and Mus, back each time; the
    // connection is lost; the disconnected screen quits.
    NextStatus[BRENMOOR] = COMBATE;
    Walk(MENU, {{MENU, LOGIN_CONEXION},
                {LOGIN_CONEXION, INFO_MODELOS},
                {INFO_MODELOS, CONEXION},
                {CONEXION, BRENMOOR},
                {COMBATE, AUX_LOOP},
                {AUX_LOOP, AJEDREZ},
                {AJEDREZ, MUS},
                {MUS, DESCONECTADO},
                {DESCONECTADO, SALIR_DE_JUEGO}});
    const auto session = {MENU, LOGIN_CONEXION, INFO_MODELOS, CONEXION, BRENMOOR,
                          COMBATE, AUX_LOOP, AJEDREZ, MUS, DESCONECTADO};
    EXPECT_EQ(Trail, Screens(session));
    for (GameStatus s : session) EXPECT_TRUE(EndFlagCleared[s]) << s;
    EXPECT_EQ(game_status, SALIR_DE_JUEGO);
    EXPECT_EQ(ActiveWorld, &BrenmoorWorld) << "a mini-game's end leaves the main world active";
}

TEST_F(StateLoopTest, EveryValueWithAScreenRunsItsOwnScreen) {
    for (int s = 0; s < kGameScreenCount; ++s) {
        if (!GameScreens[s].frame) continue;
        Trail.clear();
        const GameStatus status = static_cast<GameStatus>(s);
        Walk(status, {{status, SALIR_DE_JUEGO}});
        EXPECT_EQ(Trail, Screens({status})) << s;
    }
}

TEST_F(StateLoopTest, AScreenMayChooseTheNextInsideItsInit) {
    GameScreens[GENERADOR].init = ChangingInit;
    Walk(GENERADOR, {{CREAR_NUEVA_CUENTA, SALIR_DE_JUEGO}});
    EXPECT_EQ(Trail, (std::vector<std::string>{"init 5", "frame 5", "exit 5", "init 12", "frame 12", "exit 12"}));
}

TEST_F(StateLoopTest, ValuesWithoutAScreenGoBackToTheMenu) {
    for (int value : {int{SIN_PANTALLA}, 16, 99, -1}) {
        Trail.clear();
        Walk(static_cast<GameStatus>(value), {{MENU, SALIR_DE_JUEGO}});
        EXPECT_EQ(Trail, Screens({MENU})) << value;
    }
}

TEST_F(StateLoopTest, QuittingRunsNoScreen) {
    Walk(SALIR_DE_JUEGO, {});
    EXPECT_TRUE(Trail.empty());
}

TEST_F(StateLoopTest, CombatFromTheWorldKeepsTheChatWindow) {
    WindowRec* chat = CreateWin(NewWindowDesc(2, 0, 400, 640, 60, nullptr), nullptr);
    WindowRec* multichat = CreateWin(NewWindowDesc(10, 0, 0, 100, 60, nullptr), nullptr);
    chat->desc.hidden = multichat->desc.hidden = 1;
    Walk(BRENMOOR, {{BRENMOOR, COMBATE}, {COMBATE, SALIR_DE_JUEGO}});
    EXPECT_EQ(chat->desc.hidden, 0) << "shown by the world and kept for the fight";
    EXPECT_EQ(multichat->desc.hidden, 1) << "hidden when the world ends";
    Walk(BRENMOOR, {{BRENMOOR, SALIR_DE_JUEGO}});
    EXPECT_EQ(chat->desc.hidden, 1) << "hidden when the world ends otherwise";
}

TEST_F(StateLoopTest, EachPassClosesTheConsole) {
    ConsoleOpen = 1;
    Walk(MENU, {{MENU, SALIR_DE_JUEGO}});
    EXPECT_EQ(ConsoleOpen, 0);
    EXPECT_EQ(ConsoleSlideState, 2);
    ConsoleSlideState = 0;
}

}  // namespace
