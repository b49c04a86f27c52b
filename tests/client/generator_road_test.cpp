// The whole client on the sample folder against the stand-in login server in
// another process: the login, then the character generator through every
// choice of both pages (a refused create first) to the new character, which
// the server accepts, keeps in its account file and sends back into the
// account's free slot; the character choice then lists it and has the
// keyboard back.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginClient.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/frontend/InfoModelos.h"
#include "client/frontend/Menu.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetworkConnect.h"
#include "login_accounts.h"
#include "login_server.h"
#include "platform/byteorder.h"
#include "platform/input.h"
#include "platform/window.h"
#include "road_script.h"
#include "sample_game.h"

namespace {

std::string AccountFile() { return (std::filesystem::current_path() / "Cuentas.txt").string(); }

// The sample account with slot 1 free.
std::string Accounts() {
    return "cuenta prueba1 " + HashLoginPassword("brenmoor", "muestra") +
           "\npersonaje 0 Aldric 1 0 1500 5\npersonaje 2 Corvo 1 2 0 5\n";
}

// One step of the generator's script: a button click, keys, or a check.
struct Step {
    int button = -1;         // clicked (-1: none)
    unsigned key = 0;        // pressed and let go
    const char* text = nullptr;
    const char* expectStatus = nullptr;  // text of the status line after the step
};

std::vector<Step> GeneratorScript() {
    std::vector<Step> s;
    // The physical page: both sexes, then every choice down and up, the random looks.
    for (int b : {2, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22, 24, 25, 27, 1, 28}) s.push_back({b});
    // The description page: the profile both ways, a new name, the points.
    for (int b : {4, 5}) s.push_back({b});
    for (int i = 0; i < 10; ++i) s.push_back({-1, VK_BACK});
    s.push_back({-1, 0, "Dalia"});
    for (int b : {11, 11, 11, 10, 11, 14, 14, 14, 17, 17, 20}) s.push_back({b});
    s.push_back({7, 0, nullptr, "278"});  // a point left: refused
    s.push_back({23});
    s.push_back({7, 0, nullptr, "203"});  // sent
    return s;
}

int GeneratorFrames = 0;

int ScriptedGeneratorFrame() {
    static const std::vector<Step> script = GeneratorScript();
    const int frame = GeneratorFrames++;
    if (ClientRunMs() > kRoadMs) ScriptFail("the generator's script did not end at frame " + std::to_string(frame));
    // Each step takes five frames: move, press, let go, two frames to settle.
    const int at = frame / 5 - 2, phase = frame % 5;
    if (at >= 0 && at < static_cast<int>(script.size())) {
        const Step& step = script[static_cast<std::size_t>(at)];
        if (step.button >= 0) {
            int x, y;
            ScriptButtonCentre(step.button, x, y);
            if (phase == 0) plat::MouseMoveInput(MainWindow, x, y);
            if (phase == 1) plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, true, x, y);
            if (phase == 2) plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, false, x, y);
        }
        if (step.key && phase == 0) ScriptKey(step.key, true);
        if (step.key && phase == 1) ScriptKey(step.key, false);
        if (step.text && phase == 0) ScriptType(step.text);
        if (step.expectStatus && phase == 4) {
            const std::string expected = GetText(std::atoi(step.expectStatus));
            if (expected != LoginStatusText[0])
                ScriptFail("step " + std::to_string(at) + ": status <" + LoginStatusText[0] + ">, expected <" + expected +
                     ">");
        }
        if (step.button == 28 && phase == 4 && Generador.GeneradorPage != 1)
            ScriptFail("the description page did not open");
    }
    return FrameGenerador();
}

bool EnteredGenerator = false;
bool CharacterChecked = false;

// Back on the character choice after the creation: the new character as the
// server sent it back, as the choice lists it and as its account file keeps it.
void CheckNewCharacter() {
    const CharacterRecord& r = CharacterSlots[1];
    if (std::string(reinterpret_cast<const char*>(r.bytes.data() + 2)) != "Dalia")
        ScriptFail("the new character is not in slot 1");
    if (!SlotModel[1]) ScriptFail("the character choice does not show the new character");
    // The choices made: a man (the last sex button), the class shown, all ten points given.
    if (r.bytes[41] != 1 || r.bytes[64] != Generador.ChosenProfile) ScriptFail("the looks or the class were not kept");
    int given = 0;
    for (int i = 0; i < 6; ++i) given += plat::LoadU16(r.bytes.data() + 65 + 2 * i);
    int base = 0;
    for (int pair = 0; pair < 6; ++pair) base += ChosenStatBase(pair);
    if (given != base + 10) ScriptFail("the attributes do not hold the class's values and the ten points");
    std::ifstream in(AccountFile());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("personaje 1 Dalia ") == std::string::npos) ScriptFail("the account file lacks the new character:\n" + text);
    std::map<std::string, LoginScriptAccount> accounts;
    std::string error;
    if (!ParseAccountFile(text, accounts, error)) ScriptFail("the rewritten account file does not read: " + error);
    if (accounts["prueba1"].data.characters[1].bytes != r.bytes) ScriptFail("the file and the reply differ");
    CharacterChecked = true;
}

// The choice takes the keyboard back from the generator's name field: Tab
// moves to the next slot.
int TabFrames = 0;

void CheckTabMovesTheSlot() {
    const int frame = TabFrames++;
    if (frame == 0) {
        if (IsTextInputActive()) ScriptFail("the generator's name field kept the keyboard on the character choice");
        if (SelectedSlot != 1) ScriptFail("the choice does not show the new character's slot");
        ScriptKey(VK_TAB, true);
    }
    if (frame == 1) ScriptKey(VK_TAB, false);
    if (frame == 4) {
        if (SelectedSlot != 2) ScriptFail("Tab did not move the choice to the next slot");
        PostMessageA(MainWindow, WM_CLOSE, 0, 0);
    }
}

void Road(int frame) {
    static int loginAt = -1;
    if (ClientRunMs() > kRoadMs) ScriptFail("the road did not end at frame " + std::to_string(frame) + "; login state " + std::to_string(LoginState));
    // Once in the generator the client goes back to the character choice, never to the menu.
    if (EnteredGenerator) ScriptFail("the client went back to the menu; login state " + std::to_string(LoginState));
    if (MenuState == 0) {
        int x, y;
        ScriptButtonCentre(0, x, y);
        if (frame == 2) plat::MouseMoveInput(MainWindow, x, y);
        if (frame == 3) plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, true, x, y);
        if (frame == 4) plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, false, x, y);
        return;
    }
    if (loginAt < 0) loginAt = frame;
    ScriptLogin(frame, loginAt, "prueba1", "brenmoor");
}

// The character choice after the login: once the lists are in, its way into
// the generator for the free slot; after the creation, the check.
int ChoiceFrame() {
    if (ClientRunMs() > kRoadMs)
        ScriptFail("the character choice's road did not end; login state " + std::to_string(LoginState) +
                   (EnteredGenerator ? ", back from the generator" : ", before the generator"));
    if (!EnteredGenerator && LoginState == 2 && FindServerById(5) && ClassCount == 3) {
        SelectedSlot = 1;
        EnterGenerador();
        ChoiceDone = 1;
        EnteredGenerator = true;
    } else if (EnteredGenerator && !CharacterChecked) {
        if (!CharacterSlots[1].bytes[0]) ScriptFail("the character choice came back without the new character");
        CheckNewCharacter();
    } else if (CharacterChecked) {
        CheckTabMovesTheSlot();
    }
    return FrameInfoModelos();
}

class GeneratorRoadTest : public SampleGameTest {};

TEST_F(GeneratorRoadTest, ANewCharacterIsMadeAndKept) {
    EXPECT_EXIT(
        {
            LoginScript script;
            std::string error;
            {
                std::ofstream out(AccountFile());
                out << Accounts();
            }
            if (!ReadAccountFile(AccountFile(), script.accounts, error)) ScriptFail(error);
            script.accountFile = AccountFile();
            script.classTable = BuildClassTable(SampleClassTable());
            MenuFrameHook = Road;
            GameScreens[GENERADOR].frame = ScriptedGeneratorFrame;
            GameScreens[INFO_MODELOS].frame = ChoiceFrame;
            const int result = RunClientAgainst(script);
            if (!CharacterChecked) ScriptFail("the road ended early");
            std::exit(result);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
