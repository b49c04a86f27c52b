// The whole client on the sample folder against the stand-in login server in
// another process: the main menu's first button, the sample account typed
// into the login screen, the login-server conversation, and the account's
// characters received on the character choice.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginClient.h"
#include "client/frontend/InfoModelos.h"
#include "client/frontend/Menu.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetworkConnect.h"
#include "login_accounts.h"
#include "login_server.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "road_script.h"
#include "sample_game.h"

namespace {

// The sample account as tools/sample-game/make.sh writes it.
std::string SampleAccounts() {
    return "cuenta prueba1 " + HashLoginPassword("brenmoor", "muestra") +
           "\npersonaje 0 Aldric 1 0 1500 5\npersonaje 1 Brisa 0 1 300 5\npersonaje 2 Corvo 1 2 0 5\n";
}

void Click(int x, int y, int frame, int at) {
    if (frame == at) plat::MouseMoveInput(MainWindow, x, y);
    if (frame == at + 1) plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, true, x, y);
    if (frame == at + 2) plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, false, x, y);
}

// The player's road: the main menu's "Conectar", the account and password,
// Enter; back in the menu after the login, the characters must be there.
void Road(int frame) {
    static int loginAt = -1;
    if (ClientRunMs() > kRoadMs)
        ScriptFail("the road did not end; login state " + std::to_string(LoginState) + ", servers " +
             std::to_string(ServerCount) + ", classes " + std::to_string(ClassCount) +
             ", status <" + LoginStatusText[0] + ">, name <" + GetLoginName() + ">, password length " +
             std::to_string(std::string(GetLoginPassword()).size()));
    if (MenuState == 0) {
        const CheckButton& b = MenuButtons[0];
        Click(b.x, b.y + b.height / 2, frame, 2);
        return;
    }
    if (MenuState != 3) ScriptFail("unexpected sub-screen " + std::to_string(MenuState));
    if (loginAt < 0) loginAt = frame;
    ScriptLogin(frame, loginAt, "prueba1", "brenmoor");
}

// The character choice after the login: the characters must be there.
int ChoiceFrame() {
    if (ClientRunMs() > kRoadMs) ScriptFail("the lists did not follow the characters");
    if (std::string(reinterpret_cast<const char*>(CharacterSlots[0].bytes.data() + 2)) != "Aldric" ||
        std::string(reinterpret_cast<const char*>(CharacterSlots[2].bytes.data() + 2)) != "Corvo")
        ScriptFail("the account's characters did not arrive");
    // The server list, the class table and the message of the day follow the characters.
    if (LoginState == 2 && FindServerById(5) && ClassCount == 3 && MotdText) PostMessageA(MainWindow, WM_CLOSE, 0, 0);
    return FrameInfoModelos();
}

class LoginRoadRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast");
        folder_.emplace();
        CopySampleGame(*folder_);
    }
    void TearDown() override { folder_.reset(); }
    std::optional<TempGameFolder> folder_;
};

TEST_F(LoginRoadRunTest, TheSampleAccountLogsInFromTheMainMenu) {
    EXPECT_EXIT(
        {
            LoginScript script;
            std::string error;
            if (!ParseAccountFile(SampleAccounts(), script.accounts, error)) ScriptFail(error);
            script.classTable = BuildClassTable(SampleClassTable());
            MenuFrameHook = Road;
            GameScreens[INFO_MODELOS].frame = ChoiceFrame;
            std::exit(RunClientAgainst(script));
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
