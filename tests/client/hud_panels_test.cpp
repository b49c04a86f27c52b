// The HUD panels built from the sample Menu2.INI and art, short and cut
// layout sections, the button-state setters, what each panel button does,
// the side panels and the chat kept below them, the room label and the
// company icon; the bar, the side panels and the room label drawn headless
// and compared with stored checksums (HUD_PNG_DIR=<dir> writes the frames).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/Panels.h"
#include "client/kernel/Brenmoor.h"
#include "client/minigames/BoardGame.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "platform/cp1252.h"
#include "sample_game.h"
#include "game_room.h"
#include "object_table.h"
#include "client/gameplay/GameObjects.h"
#include "window_events.h"

namespace {

std::string SampleMenuIni() {
    std::ifstream in(SourceFolder() / "tools/sample-game/config/Menu2.INI", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The chat window's lines, colour markers left in.
std::vector<std::string> ChatLines() {
    std::vector<std::string> lines;
    WindowRec* chat = FindWin(kChatWin);
    for (ListBoxItem* i = chat && chat->listBoxes ? chat->listBoxes->items : nullptr; i; i = i->next)
        lines.emplace_back(reinterpret_cast<const char*>(i->data));
    return lines;
}

bool ChatHas(const std::string& text) {
    for (const std::string& l : ChatLines())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

class HudPanelsTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        DebugLogFlag = 1;
        InterfaceAction = IA_NONE;
        ActionOption = 0;
        ResetPanelState();
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        SetClientMoney(250);
    }
    void TearDown() override {
        CloseGameWindows();
        FreeHud();
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
        ResetPanelState();
        RoomRunning = 0;
        game_status = MENU;
        ActionBusyToDo = 0;
        RoomPlayerCount = 0;
        SavedChatWinTop = 0;
        RoomIsCell = RoomIsModule = 0;
        FirstRoomFlag = 0;
        WindowSetTest::TearDown();
    }
    void Build(const std::string& ini) {
        Write("DATA/CONFIG/Menu2.INI", ini);
        BuildHud();
    }
    void BuildSample() { Build(SampleMenuIni()); }
    // A click on a panel's button as the run time reports it (only a settled
    // panel takes clicks); at the frame's end it closes a panel the click
    // left without its open flag.
    void Click(int panel, int button) {
        CurrentPanelNumber = panel;
        CurrentPanel = SlidePanels[panel];
        CurrentPanel->current = button;
        CurrentPanel->open = 1;
        CurrentPanel->settled = 1;
        HudBarButtonClick();
        if (CurrentPanel && !CurrentPanel->open) ClosePanel();
    }
    void Clear() { FillRect(BackBlock->surface, 0, 0, 640, 480, Rgb16(40, 60, 90)); }
    void Look(const char* name) {
        if (const char* dir = std::getenv("HUD_PNG_DIR")) DumpBackBuffer(std::string(dir) + "/" + name + ".bmp");
    }
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }
    std::size_t logSeen_ = 0;
};

// ---- Construction ----

TEST_F(HudPanelsTest, TheSevenPanelsAreBuiltFromTheSampleLayoutAndArt) {
    BuildSample();
    const int buttons[8] = {0, 9, 3, 3, 3, 7, 9, 22};
    EXPECT_EQ(SlidePanels[0], nullptr);
    for (int n = 1; n < 8; ++n) {
        ASSERT_NE(SlidePanels[n], nullptr) << n;
        EXPECT_EQ(SlidePanels[n]->buttonCount, buttons[n]) << n;
        EXPECT_EQ(SlidePanels[n]->current, -1) << n;
        EXPECT_EQ(SlidePanels[n]->shown, n == 1) << n << ": the run time shows only the bar";
    }
    EXPECT_EQ(CurrentPanelNumber, 1) << "panel 1 is opened";
    const SlidePanel& bar = *SlidePanels[1];
    EXPECT_EQ(HudPanelHeight(1), 28);
    EXPECT_EQ(HudPanelHeight(0), 0);
    EXPECT_EQ(HudPanelHeight(8), 0);
    // The images: left and right lips shown at their homes, the side surface 135 x (2h + 340).
    EXPECT_EQ(bar.images[kLeftBarImage].shown, 1);
    EXPECT_EQ(bar.images[kRightBarImage].x, 511);
    EXPECT_EQ(bar.images[kRightBarImage].y, 18);
    const BLOCK* side = bar.images[kSidePanelSurface].image;
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->width, 135);
    EXPECT_EQ(side->height, 2 * bar.images[kLeftBarImage].image->height + 340);
    EXPECT_EQ(bar.images[kSidePanelSurface].y, 28);
    EXPECT_EQ(bar.images[5].image, nullptr) << "five images";
    // The action icons have no normal image (the bar shows them); the inventory button a width of 124.
    EXPECT_EQ(bar.buttons[0].images[0], nullptr);
    EXPECT_NE(bar.buttons[0].images[1], nullptr);
    EXPECT_NE(bar.buttons[0].images[3], nullptr);
    EXPECT_EQ(bar.buttons[kInventoryButton].width, 124);
    EXPECT_STREQ(bar.buttons[kInventoryButton].text.Text(), GetText(643));
    EXPECT_EQ(bar.buttons[kRoomLabelButton].x, 576) << "the label sits one pixel left of its layout";
    // The menus hang from buttons 0, 1 and 5; the game bars wait above the screen; panel 7 is centred.
    EXPECT_EQ(SlidePanels[2]->x, bar.buttons[0].x);
    EXPECT_EQ(SlidePanels[3]->x, bar.buttons[1].x);
    EXPECT_EQ(SlidePanels[4]->x, bar.buttons[5].x);
    EXPECT_EQ(SlidePanels[2]->y, 28);
    EXPECT_EQ(SlidePanels[2]->buttons[1].x, SlidePanels[2]->width / 2);
    EXPECT_EQ(SlidePanels[2]->buttons[1].width, 103);
    EXPECT_EQ(SlidePanels[5]->y, -SlidePanels[5]->height);
    EXPECT_EQ(SlidePanels[6]->y, -SlidePanels[6]->height);
    EXPECT_NE(SlidePanels[6]->background2, nullptr);
    EXPECT_EQ(SlidePanels[5]->background2, nullptr);
    EXPECT_NE(SlidePanels[5]->buttons[0].images[0], nullptr) << "the game bars' buttons have a normal image";
    EXPECT_EQ(SlidePanels[7]->x, (640 - SlidePanels[7]->width) / 2);
    EXPECT_EQ(SlidePanels[7]->y, (480 - SlidePanels[7]->height) / 2);
    // The names of CARGA_JUEGOS caption buttons 3 and 5 and fill the slot labels.
    EXPECT_STREQ(SlidePanels[7]->buttons[3].text.Text(), "Aceptar");
    EXPECT_STREQ(SlidePanels[7]->buttons[5].text.Text(), "Cancelar");
    EXPECT_STREQ(SlidePanels[7]->buttons[14].text.Text(), "Partida 1");
    EXPECT_STREQ(SlidePanels[7]->buttons[21].text.Text(), "Partida 8");
    EXPECT_EQ(SlidePanels[7]->buttons[1].kind, 3);
    for (auto& row : SidePanelTabImages)
        for (BLOCK* b : row) EXPECT_NE(b, nullptr);
    RestoreHudSurfaces();
}

// A section with fewer layouts than buttons lays the others at 0, 0 and
// says so; a section longer than its 1024 bytes loses its end, noted too;
// the names of NEWICONBAR never change which images load.
TEST_F(HudPanelsTest, ShortAndCutSectionsAreNotedAndTheirLastButtonsGetNoLayout) {
    std::string ini = SampleMenuIni();
    // NEWICONBAR with two layouts named after files that do not exist.
    const std::size_t from = ini.find("[NEWICONBAR]"), to = ini.find("[MENU_HABLAR]");
    ini.replace(from, to - from, "[NEWICONBAR]\nno_such_file.pcx\n11\n3\n0\notro.pcx\n59\n3\n0\n\n");
    // CARGA_JUEGOS with long slot names: the section passes 1024 bytes.
    const std::size_t cut = ini.find("[CARGA_JUEGOS]");
    std::string long_section = "[CARGA_JUEGOS]\n";
    for (int i = 0; i < 22; ++i)
        long_section += "Un nombre de casilla bastante largo, muy largo " + std::to_string(i) + "\n" + std::to_string(10 + i) + "\n20\n0\n";
    ini = ini.substr(0, cut) + long_section;
    Build(ini);
    const SlidePanel& bar = *SlidePanels[1];
    EXPECT_EQ(bar.buttons[0].x, 11);
    EXPECT_EQ(bar.buttons[1].x, 59);
    EXPECT_NE(bar.buttons[1].images[1], nullptr) << "the fixed names load the images";
    for (int i = 2; i < kHudBarButtons; ++i) EXPECT_EQ(bar.buttons[i].y, 0) << i;
    EXPECT_EQ(bar.buttons[kRoomLabelButton].x, -1);
    const SlidePanel& saves = *SlidePanels[7];
    EXPECT_EQ(saves.buttons[3].x, 13);
    EXPECT_EQ(saves.buttons[21].x, 0) << "past the cut";
    EXPECT_STREQ(saves.buttons[21].text.Text(), "");
    const std::string log = NewLog();
    EXPECT_NE(log.find("Menu2.INI [NEWICONBAR]: 2 of 9 buttons laid out"), std::string::npos) << log;
    EXPECT_NE(log.find("Menu2.INI [CARGA_JUEGOS] fills its 1024 bytes"), std::string::npos) << log;
    EXPECT_EQ(log.find("[MENU_CLAN]"), std::string::npos) << "whole sections are not mentioned";
}

TEST_F(HudPanelsTest, TheStateSettersTouchOnlyExistingButtons) {
    BuildSample();
    SetBarButtonDisabled(5, 1);
    EXPECT_EQ(SlidePanels[5]->buttons[1].state, 2);
    SetBarButtonLit(5, 1);
    EXPECT_EQ(SlidePanels[5]->buttons[1].state, 3);
    ResetBarButton(5, 1);
    EXPECT_EQ(SlidePanels[5]->buttons[1].state, 0);
    SetBarButtonLit(5, 1);
    SetBarButtonNormal(5, 1);
    EXPECT_EQ(SlidePanels[5]->buttons[1].state, 0);
    // Out of range: nothing changes, nothing breaks.
    const int outside[][2] = {{1, 9}, {1, -1}, {0, 0}, {8, 0}, {-3, 0}, {7, 22}};
    for (const auto& o : outside) {
        SetBarButtonLit(o[0], o[1]);
        SetBarButtonDisabled(o[0], o[1]);
    }
    for (int n = 1; n < 8; ++n)
        for (int b = 0; b < SlidePanels[n]->buttonCount; ++b) EXPECT_EQ(SlidePanels[n]->buttons[b].state, 0) << n << "/" << b;
    FreeHud();
    SetBarButtonLit(1, 0);  // no panels
}

// ---- The buttons ----

TEST_F(HudPanelsTest, EachButtonSetsItsActionOrOpensItsWindow) {
    BuildSample();
    OpenChatWin();
    struct Case {
        const char* what;
        int panel, button;
        int action, option;   // after the click (option -9: not checked)
        int panels;           // the current panel after it
        int busy;             // ActionBusyToDo after it
        DWORD window;         // a window it opens, 0 none
        BYTE menuOpen;        // the menu's open flag after it (panels 2..4)
        int chatText = 0;     // a text it prints on the chat, 0 none
    };
    const Case cases[] = {
        {"talk opens the talk menu", 1, 0, -1, -9, 2, 0, 0, 1},
        {"trade opens the trade menu", 1, 1, -1, -9, 3, 0, 0, 1},
        {"attack", 1, 2, 2, -9, 1, 0, 0, 1},
        {"steal", 1, 3, 3, -9, 1, 0, 0, 1},
        {"examine", 1, 4, 4, -9, 1, 0, 0, 1},
        {"clans opens the clan menu", 1, 5, -1, -9, 4, 0, 0, 1},
        {"options asks to be busy", 1, 6, -1, -9, 1, 3, 0, 1},
        {"the inventory button", 1, 7, -1, -9, 1, 0, kInventoryPanel, 1},
        {"the room label opens the player list", 1, 8, -1, -9, 1, 0, kPlayerListWin, 1},
        {"talk: agenda", 2, 0, -1, -9, 1, 5, 0, 0},
        {"talk: multichat", 2, 1, 0, 1, 1, 0, 0, 0},
        {"talk: private chat", 2, 2, 0, 2, 1, 0, 0, 0},
        {"deal: plain", 3, 0, 1, 0, 1, 0, 0, 0},
        {"deal: trade", 3, 1, 1, 1, 1, 0, 0, 0},
        {"deal: bet", 3, 2, 1, 2, 1, 0, 0, 0},
        {"clan: information without a clan", 4, 0, -1, -9, 1, 0, 0, 0},
        {"clan: invite without leading", 4, 1, -1, -9, 1, 0, 0, 0, 254},
        {"clan: follow without a clan", 4, 2, -1, -9, 1, 0, 0, 0, 464},
        {"board: save opens panel 7", 5, 5, -1, -9, 7, 0, 0, 1},
        {"board: load opens panel 7", 5, 6, -1, -9, 7, 0, 0, 1},
        {"cards: save opens panel 7", 6, 7, -1, -9, 7, 0, 0, 1},
    };
    for (const Case& c : cases) {
        CloseGameWindows();
        OpenChatWin();
        // The bar is current, with the clicked panel opened over it.
        while (ClosePanel()) {
        }
        OpenPanel(1);
        if (c.panel != 1) OpenPanel(c.panel);
        ActionBusyToDo = 0;
        InterfaceAction = IA_NONE;
        ActionOption = -9;
        Click(c.panel, c.button);
        EXPECT_EQ(InterfaceAction, c.action) << c.what;
        if (c.option != -9) {
            EXPECT_EQ(ActionOption, c.option) << c.what;
        }
        EXPECT_EQ(CurrentPanelNumber, c.panels) << c.what;
        EXPECT_EQ(ActionBusyToDo, c.busy) << c.what;
        if (c.window) {
            EXPECT_NE(FindWin(c.window), nullptr) << c.what;
        }
        EXPECT_EQ(SlidePanels[c.panel]->open, c.menuOpen) << c.what;
        if (c.chatText) {
            EXPECT_TRUE(ChatHas(GetText(c.chatText))) << c.what;
        }
        if (c.panel >= 2 && c.panel <= 4) {
            EXPECT_EQ(SlidePanels[c.panel]->settled, 0) << c.what;
        }
    }
}

// A pending action is cleared by any click on the bar, and a second press
// on its own button leaves it; the clan menu follows the character record.
TEST_F(HudPanelsTest, ThePendingActionAndTheClanMenuFollowThePlayer) {
    BuildSample();
    OpenChatWin();
    const struct {
        int button, action;
        const char* what;
    } presses[] = {
        {2, 2, "attack"}, {2, -1, "attack again: attack mode left"}, {3, 3, "steal"}, {4, 4, "examine"},
        {2, 2, "attack instead"}, {4, 4, "examine instead"}, {4, -1, "examine again"},
    };
    for (const auto& p : presses) {
        Click(1, p.button);
        EXPECT_EQ(InterfaceAction, p.action) << p.what;
    }
    Click(1, 2);
    EXPECT_EQ(InterfaceAction, 2);
    Click(1, 0);
    EXPECT_EQ(InterfaceAction, -1) << "a bar click clears the pending attack";
    Click(2, 1);
    EXPECT_EQ(InterfaceAction, 0);
    Click(1, 8);
    EXPECT_EQ(InterfaceAction, -1);
    // A leader of a clan invites and follows; a member follows only.
    SetClientClanId(7);
    SetClientLeadership(-1.0f);
    Click(4, 1);
    EXPECT_EQ(InterfaceAction, 5);
    EXPECT_EQ(ActionOption, 1);
    SetClientLeadership(0.0f);
    Click(4, 1);
    EXPECT_EQ(InterfaceAction, -1);
    Click(4, 2);
    EXPECT_EQ(InterfaceAction, 5);
    EXPECT_EQ(ActionOption, 2);
    Click(4, 0);
    EXPECT_EQ(InterfaceAction, -1);
    EXPECT_EQ(ActionBusyToDo, 1) << "clan information asks to be busy";
    // No current button, no panel: nothing.
    SlidePanels[1]->current = -1;
    CurrentPanel = SlidePanels[1];
    InterfaceAction = IA_ACT;
    HudBarButtonClick();
    EXPECT_EQ(InterfaceAction, 3);
    CurrentPanel = nullptr;
    HudBarButtonClick();
}

// Panel 7: slots choose SelectedSaveSlot; in load mode an empty slot (text 790)
// disables the action; the exit, cancel and action buttons close it.
TEST_F(HudPanelsTest, TheSaveAndLoadPanelChoosesSlotsAndDisablesEmptyOnes) {
    BuildSample();
    SlidePanel& p = *SlidePanels[7];
    p.mode = 2;
    p.buttons[14 + 3].SetText("Partida de ayer", 1, -1);
    p.buttons[14 + 5].SetText(GetText(790), 1, -1);
    struct Step {
        int button;
        BYTE slot, actionState, open;
    };
    const Step steps[] = {{9, 3, 0, 1}, {11, 5, 2, 1}, {9, 3, 0, 1}, {1, 3, 0, 1}, {3, 3, 0, 1}, {13, 7, 0, 1}, {4, 7, 0, 0}};
    for (const Step& s : steps) {
        Click(7, s.button);
        EXPECT_EQ(SelectedSaveSlot, s.slot) << s.button;
        EXPECT_EQ(p.buttons[2].state, s.actionState) << s.button;
        EXPECT_EQ(p.open, s.open) << s.button;
    }
    p.mode = 1;
    Click(7, 11);
    EXPECT_EQ(p.buttons[2].state, 0) << "save mode leaves the action enabled";
    MiniGameKind = 9;
    Click(7, 2);
    EXPECT_EQ(p.open, 0) << "no mini-game: the action only closes";
    MiniGameKind = 0;
    Click(7, 0);
    EXPECT_EQ(p.open, 0);
}

// The slot a click chooses is the one framed on the panel (and the one the
// save or load goes to, and the load panel checks when it opens again).
TEST_F(HudPanelsTest, TheChosenSlotIsFramedAndCheckedWhenThePanelOpensAgain) {
    BuildSample();
    OpenPanel(7, 1);
    SlidePanel& p = *SlidePanels[7];
    const auto drawn = [&] {
        Clear();
        DrawPanels();
        return ChecksumOf(BackBlock);
    };
    Click(7, 6);
    p.current = -1;
    const auto onFirst = drawn();
    Click(7, 9);
    p.current = -1;
    EXPECT_NE(drawn(), onFirst) << "the frame stays on the first slot after a click on the fourth";
    Click(7, 6);
    p.current = -1;
    EXPECT_EQ(drawn(), onFirst);
    // The slot stays chosen between openings: the action goes where the frame is.
    ClosePanel();
    OpenPanel(7, 1);
    p.current = -1;
    EXPECT_EQ(drawn(), onFirst);
    EXPECT_EQ(SelectedSaveSlot, 0);
}

// ---- The side panels ----

TEST_F(HudPanelsTest, TheInventoryAndEquipmentPanelsOpenCloseAndKeepTheChatBelow) {
    BuildSample();
    OpenChatWin();
    SlidePanels[1]->shown = 1;
    const int chatTop = FindWin(kChatWin)->desc.y;
    NewInvItem(&InventoryItems, &InventoryItemCount, 5, 0, 3);
    NewInvItem(&InventoryItems, &InventoryItemCount, 9, 0, 1);
    ToggleEquipmentPanel();
    EXPECT_EQ(FindWin(kEquipmentPanel), nullptr) << "not without the inventory";
    ToggleInventoryPanel();
    WindowRec* inv = FindWin(kInventoryPanel);
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->desc.y, 28);
    EXPECT_EQ(inv->desc.width, 135);
    ASSERT_NE(inv->listBoxes, nullptr);
    EXPECT_EQ(inv->listBoxes->itemCount, 3u) << "the money line and two items";
    const auto* money = reinterpret_cast<const InvItem*>(inv->listBoxes->items->data);
    EXPECT_EQ(money->id, 1);
    EXPECT_EQ(money->count, 250u);
    EXPECT_EQ(SlidePanels[1]->images[kLeftBarImage].shown, 0);
    EXPECT_EQ(ControlImageTable[19][0], SidePanelTabImages[0][0]) << "the tab shows the equipment images";
    PushChatBelowPanels();
    EXPECT_EQ(FindWin(kChatWin)->desc.y, 28 + 360);
    ToggleEquipmentPanel();
    ASSERT_NE(FindWin(kEquipmentPanel), nullptr);
    EXPECT_EQ(FindWin(kEquipmentPanel)->controlCount, 9);
    EXPECT_EQ(ControlImageTable[19][0], SidePanelTabImages[1][0]) << "then the information images";
    TogglePlayerListWin();
    PushChatBelowPanels();
    EXPECT_EQ(FindWin(kChatWin)->desc.y, 28 + 360) << "the inventory's limit wins";
    EXPECT_EQ(SlidePanels[1]->images[kRightBarImage].y, 28 + 210);
    // Closing the inventory closes the equipment first and puts the chat back
    // (the list's limit is above it).
    ToggleInventoryPanel();
    EXPECT_EQ(FindWin(kEquipmentPanel), nullptr);
    EXPECT_EQ(FindWin(kInventoryPanel), nullptr);
    EXPECT_EQ(EquipmentPanelOpen, 0);
    EXPECT_EQ(SlidePanels[1]->images[kLeftBarImage].shown, 1);
    EXPECT_EQ(FindWin(kChatWin)->desc.y, chatTop);
    TogglePlayerListWin();
    EXPECT_EQ(FindWin(kChatWin)->desc.y, chatTop);
    EXPECT_EQ(SavedChatWinTop, 0);
    EXPECT_EQ(SlidePanels[1]->images[kRightBarImage].y, 18);
    // A reopened inventory makes a new money line with the money of now.
    SetClientMoney(7);
    ToggleInventoryPanel();
    EXPECT_EQ(reinterpret_cast<const InvItem*>(FindWin(kInventoryPanel)->listBoxes->items->data)->count, 7u);
    // The HUD's end closes them, clears the flags and every game window but 0 and 1.
    TogglePlayerListWin();
    CloseGameWindows();
    EXPECT_EQ(InventoryPanelOpen + PlayerListOpen + EquipmentPanelOpen, 0);
    EXPECT_EQ(FindWin(kChatWin), nullptr);
    EXPECT_EQ(SlidePanels[1]->images[kRightBarImage].y, 18);
}

// The chat panel follows new lines as they come: the newest line is on one of
// the lines it shows in full, with a side panel pushing it down and after
// the panel closed again.
TEST_F(HudPanelsTest, TheChatFollowsNewLinesWhilePanelsPushItAndAfter) {
    BuildSample();
    OpenChatWin();
    SlidePanels[1]->shown = 1;
    ListBox* lb = FindWin(kChatWin)->listBoxes;
    ASSERT_NE(lb, nullptr);
    int said = 0;
    const auto newestShown = [&] {
        const int full = lb->desc.height / lb->desc.lineHeight;
        int row = 0;
        for (ListBoxItem* i = lb->firstVisible; i; i = i->next, ++row)
            if (!i->next) return row < full;
        return false;
    };
    const auto say = [&](int lines) {
        for (int i = 0; i < lines; ++i) ChatPrintf(6, "<Bo> linea %d", ++said);
    };
    say(2);
    EXPECT_TRUE(newestShown()) << "fewer lines than the panel holds";
    say(9);
    EXPECT_TRUE(newestShown()) << "more lines than it holds";
    ToggleInventoryPanel();
    PushChatBelowPanels();
    EXPECT_TRUE(newestShown()) << "pushed down by the inventory";
    say(3);
    EXPECT_TRUE(newestShown()) << "lines while pushed down";
    ToggleInventoryPanel();
    EXPECT_TRUE(newestShown()) << "back in its place";
    say(3);
    EXPECT_TRUE(newestShown()) << "lines after the panel closed";
    TogglePlayerListWin();
    PushChatBelowPanels();
    say(2);
    EXPECT_TRUE(newestShown()) << "pushed down by the player list";
    TogglePlayerListWin();
    say(1);
    EXPECT_TRUE(newestShown()) << "after the player list closed";
}

TEST_F(HudPanelsTest, HidingTheHudKeepsTheChatOnlyForAFight) {
    BuildSample();
    SlidePanels[1]->shown = 1;
    const struct {
        GameStatus status;
        BYTE chatHidden;
    } cases[] = {{COMBATE, 0}, {MENU, 1}, {AUX_LOOP, 1}};
    for (const auto& c : cases) {
        OpenChatWin();
        CreateWin(NewWindowDesc(kMultiChatWin, 10, 10, 50, 50, nullptr), nullptr);
        ToggleInventoryPanel();
        game_status = c.status;
        HideWorldHud();
        EXPECT_EQ(FindWin(kChatWin)->desc.hidden, c.chatHidden) << c.status;
        EXPECT_EQ(FindWin(kMultiChatWin)->desc.hidden, 1) << c.status;
        EXPECT_EQ(FindWin(kInventoryPanel), nullptr) << c.status;
        ShowWorldHud();
        EXPECT_EQ(FindWin(kChatWin)->desc.hidden, 0);
        EXPECT_EQ(FindWin(kMultiChatWin)->desc.hidden, 0);
        EXPECT_EQ(FindWin(kInventoryPanel), nullptr) << "closed panels stay closed";
        CloseGameWindows();
    }
    game_status = MENU;
}

// ---- The room label ----

TEST_F(HudPanelsTest, TheRoomNameIsComposedByTheRoomsKind) {
    RoomInfo info{};
    NetRoom room{};
    room.info = &info;
    char name[64];
    struct Case {
        const char* what;
        BYTE cell, module, block, heading, floor, cellIndex;
        const char* roomName;
        bool hasRoom;
        std::string expected;
    };
    const Case cases[] = {
        {"no room", 0, 0, 0, 0, 0, 0, "", false, "(NULL)"},
        {"an exterior room", 0, 1, 3, 2, 0, 0, "Modulo 3E", true, "Exterior 3E"},
        {"an exterior room with an unknown heading", 0, 1, 4, 7, 0, 0, "Modulo 4?", true, "Exterior 4"},
        {"an interior room", 1, 0, 0, 0, 1, 2, "", true, "Interior 2C"},
        {"a named room, in upper case", 0, 0, 0, 0, 0, 0, "plaza mayor de ávila", true, "PLAZA MAYOR DE ÁVILA"},
        {"a room without a name", 0, 0, 0, 0, 0, 0, "", true, GetText(266)},
    };
    for (const Case& c : cases) {
        RoomIsCell = c.cell;
        RoomIsModule = c.module;
        RoomBlock = c.block;
        RoomModule = c.heading;
        RoomFloor = c.floor;
        RoomCell = c.cellIndex;
        std::snprintf(name, sizeof name, "%s", c.roomName);
        info.name = name;
        EXPECT_EQ(std::string(BuildRoomTitle(c.hasRoom ? &room : nullptr)), c.expected) << c.what;
        EXPECT_STREQ(RoomName(), BuildRoomTitle(c.hasRoom ? &room : nullptr)) << c.what;
        EXPECT_STREQ(name, c.roomName) << c.what << ": the server's name is not changed";
    }
    // A server name longer than the buffer is cut, not overrun.
    std::string longName(400, 'x');
    info.name = longName.data();
    EXPECT_EQ(std::strlen(BuildRoomTitle(&room)), 127u);
}

TEST_F(HudPanelsTest, TheRoomLabelAndItsChatLine) {
    BuildSample();
    OpenChatWin();
    RoomInfo info{};
    NetRoom room{};
    room.info = &info;
    char name[] = "Plaza Mayor";
    info.name = name;
    NetRoom* active = ActiveNetRoom;
    ActiveNetRoom = &room;
    FirstRoomFlag = 1;
    UpdateRoomTitle();
    const CheckButton& label = SlidePanels[1]->buttons[kRoomLabelButton];
    EXPECT_STREQ(label.text.Text(), "PLAZA MAYOR");
    EXPECT_EQ(label.width, 124);
    EXPECT_EQ(label.scrollWidth, 0) << "a short name does not scroll";
    char longName[] = "Gran plaza mayor de la ciudad vieja";
    info.name = longName;
    UpdateRoomTitle();
    EXPECT_EQ(label.scrollWidth, 94) << "a long one bounces within 94 pixels";
    info.name = name;
    EXPECT_FALSE(ChatHas("laza")) << "the first room is named by the welcome";
    FirstRoomFlag = 0;
    UpdateRoomTitle();
    EXPECT_TRUE(ChatHas("plaza mayor")) << "named rooms in lower case on the chat";
    RoomIsCell = 1;
    RoomFloor = 0;
    RoomCell = 0;
    UpdateRoomTitle();
    EXPECT_TRUE(ChatHas("Interior 1A"));
    ActiveNetRoom = active;
}

// One player: the alone light; two: the company light; a third changes nothing.
TEST_F(HudPanelsTest, TheCompanyIconFollowsThePlayersInTheRoom) {
    UpdateRoomCompanyIcon(1);  // no HUD: only counted
    EXPECT_EQ(RoomPlayerCount, 1);
    RoomPlayerCount = 0;
    BuildSample();
    BLOCK* bg = SlidePanels[1]->background;
    UpdateRoomCompanyIcon(1);
    const WORD alone = PixelOf(bg, 521, 10);
    EXPECT_EQ(alone, PixelOf(PeopleLightImages[0], 6, 6));
    UpdateRoomCompanyIcon(1);
    const WORD company = PixelOf(bg, 521, 10);
    EXPECT_EQ(company, PixelOf(PeopleLightImages[1], 6, 6));
    EXPECT_NE(alone, company);
    UpdateRoomCompanyIcon(1);
    EXPECT_EQ(PixelOf(bg, 521, 10), company);
    UpdateRoomCompanyIcon(0);
    UpdateRoomCompanyIcon(0);
    EXPECT_EQ(PixelOf(bg, 521, 10), alone);
    UpdateRoomCompanyIcon(0);
    UpdateRoomCompanyIcon(0);
    EXPECT_EQ(RoomPlayerCount, 0) << "never below none";
}

// ---- The player list ----

TEST_F(HudPanelsTest, ThePlayerListGetsRefreshesAndLosesLines) {
    NetPlayerRecord ana{1, {}, nullptr}, zoe{2, {}, nullptr};
    std::strcpy(ana.nick, "Ana");
    std::strcpy(zoe.nick, "zoe");
    AddPlayerListLine(&ana);  // closed: nothing
    OpenPlayerListWin();
    ASSERT_NE(PlayerListBox, nullptr);
    AddPlayerListLine(&zoe);
    AddPlayerListLine(&ana);
    AddPlayerListLine(&ana);
    EXPECT_EQ(PlayerListBox->itemCount, 2u) << "one line a record";
    Frame();
    RefreshNetPlayerEntry("ZOE");
    RefreshNetPlayerEntry("nadie");
    RefreshNetPlayerEntry(nullptr);
    RedrawNetPlayerList();
    RemoveNetPlayerEntry("ana");
    EXPECT_EQ(PlayerListBox->itemCount, 1u);
    EXPECT_EQ(reinterpret_cast<NetPlayerRecord*>(PlayerListBox->items->data), &zoe);
    RemoveNetPlayerEntry("Ana");
    EXPECT_EQ(PlayerListBox->itemCount, 1u);
    ClosePlayerListWin();
    RemoveNetPlayerEntry("zoe");
    RedrawNetPlayerList();
}

// ---- The list windows ----

TEST_F(HudPanelsTest, TheTradeAndSupplyListsAreMadeHiddenAndFreed) {
    NewInvItem(&InventoryItems, &InventoryItemCount, 5, 0, 3);
    NewInvItem(&OtherItems, &OtherItemCount, 9, 0, 1);
    AddOfferEntry(&OfferEntries, &OfferEntryCount, 5, 0, 2, 1, 0);
    CreateTradeLists();
    struct Win {
        DWORD id;
        int x, y, w, h;
        ListBox* list;
        DWORD lines;
    };
    const Win trade[] = {{kTradeInventoryWin, 27, 78, 184, 224, TradeInventoryListBox, 2},
                         {kTradeOfferWin, 230, 78, 270, 224, OfferListBox, 1},
                         {kTradePlayersWin, 526, 58, 109, 320, TradePlayersListBox, 0}};
    for (const Win& w : trade) {
        WindowRec* win = FindWin(w.id);
        ASSERT_NE(win, nullptr) << w.id;
        EXPECT_EQ(win->desc.hidden, 1) << w.id;
        EXPECT_EQ(win->desc.x, w.x) << w.id;
        EXPECT_EQ(win->desc.y, w.y) << w.id;
        EXPECT_EQ(win->desc.width, w.w) << w.id;
        ASSERT_EQ(win->listBoxes, w.list) << w.id;
        EXPECT_EQ(w.list->itemCount, w.lines) << w.id;
    }
    DestroyTradeLists();
    EXPECT_EQ(TradeInventoryListBox, nullptr);
    EXPECT_EQ(FindWin(kTradeOfferWin), nullptr);
    EXPECT_EQ(OfferEntries, nullptr) << "the offers go with the windows";
    CreateSupplyLists();
    ASSERT_NE(SupplyGoodsListBox, nullptr);
    EXPECT_EQ(SupplyInventoryListBox->itemCount, 2u);
    EXPECT_EQ(SupplyGoodsListBox->itemCount, 1u);
    ASSERT_NE(SupplyQuestListBox, nullptr);
    EXPECT_EQ(SupplyQuestListBox->desc.lineHeight, 2 * GetFontLineHeight(25) + 6);
    DestroySupplyLists();
    EXPECT_EQ(FindWin(kSupplyQuestsWin), nullptr);
    FreeInvItemList(&OtherItems, &OtherItemCount);
}

// ---- Frames ----

// The bar with its lips, the icons (one lit, one pressed), the inventory
// button, the room label and the company light; then the talk menu under it.
TEST_F(HudPanelsTest, TheBarAndItsMenuAreDrawn) {
    BuildSample();
    RoomInfo info{};
    NetRoom room{};
    room.info = &info;
    char name[] = "Plaza Mayor";
    info.name = name;
    NetRoom* active = ActiveNetRoom;
    ActiveNetRoom = &room;
    FirstRoomFlag = 1;
    UpdateRoomTitle();
    ActiveNetRoom = active;
    UpdateRoomCompanyIcon(1);
    SlidePanels[1]->buttons[1].state = 1;
    InterfaceAction = IA_EXAMINE;  // the pending action's icon is drawn selected
    OpenPanel(2);
    SlidePanels[2]->buttons[1].state = 1;
    Clear();
    DrawPanels();
    Look("hud_bar");
    // Run with HUD_PNG_DIR=<dir> to look at the frame when this changes.
    EXPECT_EQ(ChecksumOf(BackBlock), 0xcaf5d52cu);
}

// The board-game bar slid in, the card table's below it (as Poker), and the
// load panel titled by the card bar, its empty slots, a chosen slot and a
// described one.
TEST_F(HudPanelsTest, TheGameBarsAndTheSaveLoadPanelAreDrawn) {
    BuildSample();
    game_status = POKER;
    OpenPanel(5);
    OpenPanel(6);
    SlidePanels[5]->y = 0;
    SlidePanels[6]->y = 44;
    SlidePanels[5]->buttons[2].state = 1;
    SlidePanels[6]->buttons[5].state = 3;
    SelectedSaveSlot = 2;
    OpenPanel(7, 2);
    SlidePanel& saves = *SlidePanels[7];
    saves.buttons[14 + 2].SetText("Partida de ayer", 1, -1);
    saves.buttons[6 + 2].state = 1;
    saves.buttons[2].state = 1;
    Clear();
    DrawPanels();
    Look("hud_games");
    EXPECT_EQ(ChecksumOf(BackBlock), 0xe91f22d8u);
}

// The inventory panel with items open in the room, the equipment panel
// beside it, and the player list on the right.
TEST_F(HudPanelsTest, TheSidePanelsAreDrawn) {
    BuildSample();
    RoomRunning = 1;  // the sheet's backing and frames are drawn in a running room
    object_table::Load({{1, "unas monedas", 7}, {5, "una poción de vida", 3, 1, 1, 30, 7, 1}, {9, "un hacha", 1, 0, 1, 12, 8}});
    NewInvItem(&InventoryItems, &InventoryItemCount, 5, 0, 3);
    NewInvItem(&InventoryItems, &InventoryItemCount, 9, 0, 1);
    ToggleInventoryPanel();
    TogglePlayerListWin();
    Clear();
    DrawPanels();
    Frame();
    Look("hud_inventory");
    EXPECT_EQ(ChecksumOf(BackBlock), 0x84a1d72au);
    ToggleEquipmentPanel();
    Clear();
    DrawPanels();
    Frame();
    Look("hud_equipment");
    EXPECT_EQ(ChecksumOf(BackBlock), 0x91fbdc00u);
    FreeObjectTypes();
}

}  // namespace
