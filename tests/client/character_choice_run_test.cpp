// The whole client on the sample folder: the character choice's frame on the
// test clock against a stored checksum, and the player's road against the
// stand-in login server in another process: login, the three characters in
// 3D (one with appearance bytes out of range), one deleted, the new-account
// screen for the empty slot.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Orvane/Material.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginClient.h"
#include "client/frontend/InfoModelos.h"
#include "client/frontend/Menu.h"
#include "client/frontend/NuevaCuenta.h"
#include "client/toolkit/GameInput.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/ChatWindow.h"
#include "client/world/fading.h"
#include "bmp_writer.h"
#include "login_accounts.h"
#include "login_server.h"
#include "platform/input.h"
#include "platform/rand.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "sample_game.h"
#include "toolkit_fixture.h"

namespace {

// The text of a screen entry ("" for none).
std::string Text(int entry) {
    const char* t = MenuButtons[entry].text.Text();
    return t ? t : "";
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "SCRIPT FAILED: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

std::string SampleAccounts() {
    return "cuenta prueba1 " + HashLoginPassword("brenmoor", "muestra") +
           "\npersonaje 0 Aldric 1 0 1500 5\npersonaje 1 Brisa 0 1 300 5\npersonaje 2 Corvo 1 2 0 5\n";
}

// The sample account's characters as the sample folder stores them, looks and all.
std::array<CharacterRecord, 3> SampleCharacters() {
    std::ifstream in(SourceFolder() / "tools/sample-game/config/personajes.txt", std::ios::binary);
    const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, LoginScriptAccount> accounts;
    std::string error;
    if (!ParseAccountFile("cuenta prueba1 " + HashLoginPassword("brenmoor", "muestra") + "\n" + lines, accounts, error))
        Fail("the sample characters: " + error);
    return accounts["prueba1"].data.characters;
}

// The back buffer as a BMP file, for a person to look at (CHOICE_FRAME_DUMP names the folder).
void DumpFrame(const char* name) {
    const char* folder = std::getenv("CHOICE_FRAME_DUMP");
    if (!folder || !BackBlock) return;
    std::vector<std::uint32_t> rgb(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const WORD p = PixelOf(BackBlock, x, y);
            rgb[y * 640 + x] = (p >> 11 & 31) << 19 | (p >> 5 & 63) << 10 | (p & 31) << 3;
        }
    std::ofstream(std::string(folder) + "/" + name + ".bmp", std::ios::binary) << BmpFile24(640, 480, rgb, true);
}

// A screen's frame followed by a script that sees what it drew (frames counted from 0).
std::function<void(int)> ChoiceHook, NewAccountHook;
int ChoiceFrames = 0, NewAccountFrames = 0;
int ScriptedChoiceFrame() {
    const int go = FrameInfoModelos();
    if (ChoiceHook) ChoiceHook(ChoiceFrames);
    ++ChoiceFrames;
    return go;
}
int ScriptedNewAccountFrame() {
    const int go = FrameNuevaCuenta();
    if (NewAccountHook) NewAccountHook(NewAccountFrames);
    ++NewAccountFrames;
    return go;
}
void HookScreens() {
    GameScreens[INFO_MODELOS].frame = ScriptedChoiceFrame;
    GameScreens[CREAR_NUEVA_CUENTA].frame = ScriptedNewAccountFrame;
}

void Close() { PostMessageA(MainWindow, WM_CLOSE, 0, 0); }

// ---- The frame on the test clock ---------------------------------------------------------------

// The account's characters as the login server would have sent them, then
// the character choice opened straight from the menu.
void OpenChoiceFromMenu(int frame) {
    if (frame != 1) return;
    DisableFading();
    const std::array<CharacterRecord, 3> sample = SampleCharacters();
    for (int s = 0; s < 3; ++s) CharacterSlots[s] = sample[static_cast<std::size_t>(s)];
    AddServer("Brenmoor I", "127.0.0.1", 2, 5, 100);
    const std::vector<std::uint8_t> classes = BuildClassTable(SampleClassTable());
    LoginDataBlock block{classes};
    LeechClassInfoPacket(&block);
    MotdText = CopyString("#nBienvenido");
    LoginState = 2;
    SelectedSlot = 1;
    NoLoadingScreen = 0;
    MenuDone = 1;
    game_status = INFO_MODELOS;
}

// The sample folder's character choice with Brisa selected, on the test clock.
constexpr std::uint32_t kChoiceFrameSum = 0x64cd1194;

// Frame 3 against the stored checksum, then the selection keys.
void ChoiceFrameScript(int frame) {
    if (frame == 3) {
        for (int s = 0; s < 3; ++s)
            if (!SlotModel[s]) Fail("slot " + std::to_string(s) + " has no model");
        if (MenuButtonCount != 35) Fail("the page has " + std::to_string(MenuButtonCount) + " entries");
        // Each figure is dressed as its stored looks say: its own face and
        // clothes textures, and no look needed correcting (the console
        // would have come down to say so).
        std::set<std::string> faces, clothes;
        for (int i = 0; i < StageWorld.materialLibrary->count; ++i) {
            const MATERIAL* m = StageWorld.materialLibrary->slots[i].Get();
            const std::string name = m && m->name ? m->name : "";
            if (name.rfind("CaraChic", 0) == 0) faces.insert(name);
            if (name.rfind("RopaChic", 0) == 0) clothes.insert(name);
        }
        if (faces.size() != 3 || clothes.size() != 3)
            Fail(std::to_string(faces.size()) + " faces and " + std::to_string(clothes.size()) + " clothes for three characters");
        if (ConsoleOpen) Fail("a sample character's looks were corrected");
        DumpFrame("choice");
        char sum[16];
        std::snprintf(sum, sizeof sum, "%08x", ChecksumOf(BackBlock));
        if (ChecksumOf(BackBlock) != kChoiceFrameSum) Fail(std::string("frame checksum ") + sum);
    }
    // Tab moves the selection on from slot 1, wrapping; Shift+Tab moves it back.
    const struct {
        int frame;
        bool shift;
        int slot;
    } keys[] = {{4, false, 2}, {6, false, 0}, {8, true, 2}, {10, true, 1}};
    for (const auto& k : keys) {
        if (frame == k.frame) {
            if (k.shift) plat::KeyInput(MainWindow, VK_SHIFT, true);
            plat::KeyInput(MainWindow, VK_TAB, true);
        }
        if (frame == k.frame + 1) {
            plat::KeyInput(MainWindow, VK_TAB, false);
            if (k.shift) plat::KeyInput(MainWindow, VK_SHIFT, false);
            std::string open;
            for (WindowRec* w = WinList; w; w = w->next)
                if (!w->desc.hidden) open += " " + std::to_string(w->desc.id);
            if (SelectedSlot != k.slot)
                Fail("windows" + open + "; " + "Tab at frame " + std::to_string(k.frame) + " selected " + std::to_string(SelectedSlot));
        }
    }
    if (frame == 12) Close();
}

TEST_F(SampleGameTest, TheCharacterChoiceFrameMatchesItsStoredChecksum) {
    EXPECT_EXIT(
        {
            plat::SetTestClock(1000);
            plat::srand(1);
            HookScreens();
            MenuFrameHook = OpenChoiceFromMenu;
            ChoiceHook = ChoiceFrameScript;
            std::exit(RunClient());
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- The road against the stand-in server -------------------------------------------------------

// A click as three frames: move, press, release.
struct Clicker {
    int start = -1, x = 0, y = 0;
    // True once the click is done.
    bool Step(int frame) {
        if (start < 0) start = frame;
        if (frame == start) plat::MouseMoveInput(MainWindow, x, y);
        if (frame == start + 1) plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, true, x, y);
        if (frame == start + 2) plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, false, x, y);
        if (frame < start + 3) return false;
        start = -1;
        return true;
    }
    void At(int px, int py) {
        x = px;
        y = py;
    }
    void AtButton(int i) {
        const CheckButton& b = MenuButtons[i];
        At(b.align == 1 ? b.x : b.align == 2 ? b.x - b.width / 2 : b.x + b.width / 2, b.y + b.height / 2);
    }
};

void LoginFromMenu(int frame) {
    static int loginAt = -1;
    static Clicker click;
    if (ClientRunMs() > kRoadMs) Fail("no login by frame " + std::to_string(frame) + "; status <" + std::string(LoginStatusText[0]) + ">");
    if (MenuState == 0) {
        click.AtButton(0);
        click.Step(frame);
        return;
    }
    if (loginAt < 0) loginAt = frame;
    auto type = [](const char* text) {
        for (const char* c = text; *c; ++c) {
            const char one[2] = {*c, 0};
            plat::TextInput(MainWindow, one);
        }
    };
    if (frame == loginAt + 2) {
        type("prueba1");
        plat::KeyInput(MainWindow, VK_TAB, true);
    }
    if (frame == loginAt + 3) plat::KeyInput(MainWindow, VK_TAB, false);
    if (frame == loginAt + 4) type("brenmoor");
    if (frame == loginAt + 6) plat::KeyInput(MainWindow, VK_RETURN, true);
    if (frame == loginAt + 7) plat::KeyInput(MainWindow, VK_RETURN, false);
}

std::string SlotName(int s) { return std::string(reinterpret_cast<const char*>(CharacterSlots[s].bytes.data() + 2)); }

// On the character choice: wait for the three figures and the lists, delete
// the selected character through its question, then ask to create one.
void ChoiceRoad(int frame) {
    static int step = 0;
    static Clicker click;
    if (ClientRunMs() > kRoadMs) Fail("the character choice's road stopped at frame " + std::to_string(frame) + ", step " + std::to_string(step));
    switch (step) {
    case 0:
        if (!SlotModel[0] || !SlotModel[1] || !SlotModel[2] || !FindServerById(5) || ClassCount != 3) return;
        if (SlotName(0) != "Aldric" || SlotName(1) != "Brisa" || SlotName(2) != "Corvo") Fail("not the sample characters");
        if (MenuButtons[2].state == 2) Fail("delete is disabled on a used slot");
        // The corrected appearance was reported on the console, which came down over the page.
        if (ConsoleOpen) CloseConsole();
        click.AtButton(2);
        step = 1;
        return;
    case 1:
        if (click.Step(frame)) step = 2;
        return;
    case 2: {
        WindowRec* question = FindWin(29);
        if (!question) return;
        for (int i = 0; i < question->controlCount; ++i)
            if (question->controls[i].type == 7)
                click.At(question->controls[i].x + question->controls[i].width / 2,
                         question->controls[i].y + question->controls[i].height / 2);
        step = 3;
        return;
    }
    case 3:
        if (click.Step(frame)) step = 4;
        return;
    case 4:
        if (CharacterSlots[0].bytes[0] || SlotModel[0]) return;
        if (!SlotModel[1] || !SlotModel[2]) Fail("the other characters went with the deleted one");
        if (MenuButtons[1].state == 2) Fail("create is disabled on the emptied slot");
        click.AtButton(1);
        step = 5;
        return;
    case 5:
        if (click.Step(frame)) step = 6;
        return;
    default: return;
    }
}

void NewAccountRoad(int frame) {
    if (frame < 3) return;
    if (BlockLists.empty() || BlockLists[0].serverId != 5) Fail("no block lists for the new character");
    if (Text(11) != "Brenmoor I") Fail("the chosen server is not shown");
    if (!FindWin(63)) Fail("no server choice window");
    DumpFrame("nuevacuenta");
    Close();
}

TEST_F(SampleGameTest, TheSampleAccountChoosesDeletesAndAsksForANewCharacter) {
    EXPECT_EXIT(
        {
            LoginScript script;
            std::string error;
            if (!ParseAccountFile(SampleAccounts(), script.accounts, error)) Fail(error);
            script.classTable = BuildClassTable(SampleClassTable());
            // Corvo's appearance bytes lie past every range (face, beard, hair,
            // brows, colour, head model): the figure is made from corrected bytes.
            for (int i : {3, 4, 5, 6, 7, 10}) script.accounts["prueba1"].data.characters[2].bytes[41 + i] = 250;
            int result;
            {
                LoginServerProcess server;
                if (!server.Start(script)) Fail("the stand-in server did not start");
                GetLoginClient().SetServerNumbers(server.serverNumber(), server.serverNumber());
                HookScreens();
                MenuFrameHook = LoginFromMenu;
                ChoiceHook = ChoiceRoad;
                NewAccountHook = NewAccountRoad;
                result = RunClient();
            }
            if (NewAccountFrames == 0) Fail("the new-account screen never ran");
            std::exit(result);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
