// The slide-out panels' run time: opening and closing with the previous
// panel, the game bars sliding in and out with the pointer, menus acting on
// release and closing on a missed press, the main bar acting on press, the
// save and load panel's drag, close, slots and load button, each frame
// compared with a stored checksum.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/Panels.h"
#include "client/kernel/Brenmoor.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/HudPanels.h"
#include "window_events.h"

namespace {

struct PanelClick {
    int panel, button;
    bool operator==(const PanelClick&) const = default;
};
std::vector<PanelClick> Clicks;
void RecordClick(int panel, int button) { Clicks.push_back({panel, button}); }

class PanelsTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        ResetPanelState();
        Clicks.clear();
        PanelClickObserver = RecordClick;
        RoomRunning = 1;
        game_status = BRENMOOR;  // the hover texts keep below the main bar of the world
        InterfaceMode = 1;
        InterfaceAction = IA_NONE;
        PanelAnimStep = 10;  // 20 ms frames
        FrameStep = 4;
        MouseState = {};
    }
    void TearDown() override {
        SetHoverText(nullptr);
        ResetPanelState();
        PanelClickObserver = nullptr;
        for (SlidePanel*& p : SlidePanels) {
            if (p) delete[] p->buttons;
            delete p;
            p = nullptr;
        }
        for (BLOCK* b : blocks_) FreeBlock(b);
        blocks_.clear();
        RoomRunning = 0;
        game_status = MENU;
        WindowSetTest::TearDown();
    }

    BLOCK* Block(int w, int h, int r, int g, int b) {
        blocks_.push_back(NewFilledBlock(w, h, Rgb16(r, g, b), false));
        return blocks_.back();
    }
    // A panel of n square buttons 20 wide along its middle, each with a
    // normal, a hover and a selected image of its own colour.
    SlidePanel* MakePanel(int number, int x, int y, int w, int h, int buttons, int r, int g, int b) {
        auto* p = new SlidePanel{};
        p->x = x;
        p->y = y;
        p->width = w;
        p->height = h;
        p->background = Block(w, h, r, g, b);
        p->buttons = new CheckButton[buttons];
        p->buttonCount = buttons;
        p->current = -1;
        for (int i = 0; i < buttons; ++i)
            p->buttons[i].CreateFromSurfaces(10 + 30 * i, h / 2 - 10, Block(20, 20, 80, 80, 200),
                                             Block(20, 20, 250, 250, 80), nullptr, Block(20, 20, 250, 120, 0));
        SlidePanels[number] = p;
        return p;
    }
    void At(int x, int y, bool left) {
        MouseState.X = x;
        MouseState.Y = y;
        MouseState.LeftDown = left ? 1 : 0;
    }
    // One frame of the panels over a black screen; the world interface clears
    // the hover text before the panels set theirs.
    void Step() {
        FillSurface(BackBlock->surface, 0);
        SetHoverText(nullptr);
        UpdatePanels();
    }
    std::uint32_t Look(const char* name) {
        if (const char* dir = std::getenv("PANELS_FRAMES")) DumpBackBuffer(std::string(dir) + "/" + name + ".bmp");
        return ChecksumOf(BackBlock);
    }

    std::vector<BLOCK*> blocks_;
};

std::string Hex(std::uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%08x", v);
    return s;
}

// Run with PANELS_FRAMES=<folder> to look at the frames when a checksum changes.
TEST_F(PanelsTest, OpeningKeepsThePreviousPanelAndClosingGoesBackToIt) {
    MakePanel(1, 0, 0, 640, 28, 3, 40, 40, 60);
    MakePanel(2, 0, 0, 120, 60, 3, 60, 40, 40);
    EXPECT_EQ(OpenPanel(8), 0);
    EXPECT_EQ(CurrentPanelNumber, 0);
    EXPECT_EQ(OpenPanel(4), 1);  // not built: nothing changes
    EXPECT_EQ(CurrentPanelNumber, 0);
    EXPECT_EQ(InterfaceMode, 1);

    OpenPanel(1);
    EXPECT_EQ(CurrentPanelNumber, 1);
    EXPECT_EQ(InterfaceMode, 2);
    Step();  // the main bar settles at once
    EXPECT_TRUE(SlidePanels[1]->settled);
    OpenPanel(2);
    EXPECT_EQ(CurrentPanelNumber, 2);
    EXPECT_EQ(SlidePanels[2]->y, 28);  // under the main bar
    EXPECT_EQ(SlidePanels[2]->previous, 1u);

    EXPECT_EQ(ClosePanel(), 1);
    EXPECT_EQ(CurrentPanelNumber, 1);
    EXPECT_FALSE(SlidePanels[2]->shown);
    EXPECT_EQ(ClosePanel(), 1);
    EXPECT_EQ(CurrentPanelNumber, 0);
    EXPECT_EQ(CurrentPanel, nullptr);
    EXPECT_EQ(InterfaceMode, 1);  // the mode saved when the panels took the pointer
    EXPECT_EQ(ClosePanel(), 0);
}

TEST_F(PanelsTest, TwoPanelsNamingEachOtherStopClosing) {
    MakePanel(1, 0, 0, 640, 28, 1, 40, 40, 60);
    MakePanel(3, 0, 28, 120, 60, 1, 60, 40, 40);
    OpenPanel(1);
    Step();
    OpenPanel(3);
    OpenPanel(1);  // shown already: 1 names 3 as its previous
    EXPECT_EQ(SlidePanels[1]->previous, 3u);
    int closes = 0;
    while (ClosePanel() && closes < 10) ++closes;
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(CurrentPanelNumber, 0);
}

TEST_F(PanelsTest, AGameBarSlidesInWhileThePointerStaysNearAndOutBelow) {
    game_status = AJEDREZ;
    SlidePanel* bar = MakePanel(5, 0, 0, 640, 40, 3, 30, 90, 30);
    OpenPanel(5);
    EXPECT_EQ(bar->y, -40);
    At(300, 20, false);
    std::vector<int> ys;
    for (int i = 0; i < 5; ++i) {
        Step();
        ys.push_back(bar->y);
    }
    // 500 pixels a second: 40 pixels in 80 ms (four 20 ms frames).
    EXPECT_EQ(ys, (std::vector<int>{-30, -20, -10, 0, 0}));
    EXPECT_TRUE(bar->settled);
    At(50, 20, false);  // over button 1
    Step();
    EXPECT_EQ(bar->current, 1);
    EXPECT_EQ(bar->buttons[1].state, 1);
    EXPECT_EQ(Hex(Look("bar_in_hover")), "6966e3cf");

    At(300, 51, false);  // below height + 10: the bar leaves
    Step();
    EXPECT_FALSE(bar->settled);
    EXPECT_EQ(bar->y, -10);
    EXPECT_EQ(Hex(Look("bar_sliding_out")), "f7e10485");
    ys.clear();
    for (int i = 0; i < 6 && bar->shown; ++i) {
        Step();
        ys.push_back(bar->y);
    }
    EXPECT_EQ(ys, (std::vector<int>{-20, -30, -40, -40}));
    EXPECT_FALSE(bar->shown);
    EXPECT_EQ(CurrentPanelNumber, 0);
}

TEST_F(PanelsTest, AMenuActsOnReleaseAndClosesOnAMissedPress) {
    MakePanel(1, 0, 0, 640, 28, 3, 40, 40, 60);
    SlidePanel* menu = MakePanel(2, 100, 0, 120, 60, 3, 90, 50, 30);
    OpenPanel(1);
    Step();
    OpenPanel(2);
    At(150, 58, false);
    Step();  // settles
    Step();  // hover: the pointer is over button 1 (x 100 + 40 .. 160)
    EXPECT_EQ(menu->current, 1);
    At(150, 58, true);
    Step();
    EXPECT_TRUE(Clicks.empty());  // nothing on the press
    EXPECT_EQ(Hex(Look("menu_pressed")), "12892805");
    At(150, 58, false);
    Step();
    EXPECT_EQ(Clicks, (std::vector<PanelClick>{{2, 1}}));
    EXPECT_EQ(menu->buttons[1].state, 0);  // released: back to normal
    // The talk menu's click chose its option and closed it.
    EXPECT_EQ(InterfaceAction, 0);
    EXPECT_EQ(ActionOption, 1);
    EXPECT_FALSE(menu->shown);
    EXPECT_EQ(CurrentPanelNumber, 1);

    OpenPanel(2);
    At(205, 58, false);
    Step();  // settles
    Step();
    EXPECT_EQ(menu->current, -1);
    At(205, 58, true);  // inside the menu, on no button
    Step();
    EXPECT_FALSE(menu->open || menu->shown);
    EXPECT_EQ(CurrentPanelNumber, 1);
}

// The press on the main bar that opens a menu is let go over the bar: that
// release chooses nothing, also when the menu was open before with a button
// under the pointer (its button of then is not the one of now).
TEST_F(PanelsTest, TheReleaseOfThePressThatOpensAMenuChoosesNothing) {
    MakePanel(1, 0, 0, 640, 28, 3, 40, 40, 60);
    SlidePanel* menu = MakePanel(3, 30, 0, 120, 60, 3, 90, 50, 30);
    OpenPanel(1);
    const auto openTheMenu = [&] {
        At(50, 14, false);  // the bar's button 1, under the menu's left part
        Step();
        Step();
        At(50, 14, true);
        Step();
        At(50, 14, false);
        for (int i = 0; i < 20; ++i) Step();  // it slides down and settles
    };
    openTheMenu();
    ASSERT_EQ(CurrentPanelNumber, 3);
    EXPECT_TRUE(menu->open);
    At(110, 58, false);  // onto the menu's button 2
    Step();
    At(110, 58, true);
    Step();
    At(110, 58, false);
    Step();
    EXPECT_EQ(ActionOption, 2);
    EXPECT_EQ(CurrentPanelNumber, 1);

    Clicks.clear();
    openTheMenu();
    EXPECT_EQ(Clicks, (std::vector<PanelClick>{{1, 1}}));
    EXPECT_EQ(CurrentPanelNumber, 3) << "the menu closed at once";
    EXPECT_TRUE(menu->open);
}

TEST_F(PanelsTest, TheMainBarActsOnPressOnlyOverAButton) {
    SlidePanel* bar = MakePanel(1, 0, 0, 640, 28, 3, 40, 40, 60);
    OpenPanel(1);
    At(20, 10, false);
    Step();
    Step();
    At(20, 10, true);
    Step();
    EXPECT_EQ(Clicks, (std::vector<PanelClick>{{1, 0}}));
    At(400, 10, false);
    Step();
    At(400, 10, true);
    Step();
    EXPECT_EQ(Clicks.size(), 1u);
    // The pending action's button is drawn selected.
    InterfaceAction = IA_FIGHT;
    Step();
    EXPECT_EQ(bar->buttons[2].state, 3);
    EXPECT_EQ(Hex(Look("main_bar_action")), "36658345");
    At(300, 100, false);  // below the bar: the pointer goes back to the room
    Step();
    EXPECT_EQ(InterfaceMode, 1);
}

class SaveLoadPanelTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        game_status = MUS;
        MakePanel(6, 0, 0, 640, 40, 9, 30, 30, 90);
        SlidePanels[6]->buttons[7].text = "Grabar";
        SlidePanels[6]->buttons[8].text = "Cargar";
        panel_ = MakePanel(7, 120, 90, 400, 300, 22, 50, 40, 30);  // as wide as the sample art's slot frame
        CheckButton* b = panel_->buttons;
        b[0].x = 272;
        b[0].y = 4;
        b[2].x = 40;
        b[4].x = 170;
        b[2].y = b[4].y = 266;
        for (int s = 0; s < 8; ++s) {
            b[6 + s].x = 10;
            b[6 + s].y = 40 + 26 * s;
        }
        // The labels: title (1), captions (3, 5), slot descriptions (14 to 21).
        b[1].CreateLabel(40, 7, "", 1, 0, -2);
        b[3].CreateLabel(66, 268, "Aceptar", 6, 0, -1);
        b[5].CreateLabel(196, 268, "Volver", 6, 0, -1);
        for (int s = 0; s < 8; ++s) b[14 + s].CreateLabel(36, 43 + 26 * s, "", 1, 0, -1);
    }
    SlidePanel* panel_ = nullptr;
};

TEST_F(SaveLoadPanelTest, LoadingAnEmptySlotIsRefusedAndTheTitleComesFromTheCardBar) {
    SelectedSaveSlot = 2;
    OpenPanel(7, 2);
    EXPECT_STREQ(panel_->buttons[1].text.Text(), "Cargar");
    EXPECT_STREQ(panel_->buttons[16].text.Text(), "Vacía");
    EXPECT_EQ(panel_->buttons[2].state, 2);
    ASSERT_NE(SaveLoadTitleImage, nullptr);
    ASSERT_NE(SaveLoadSelectionImage, nullptr);
    ClosePanel();
    EXPECT_EQ(SaveLoadTitleImage, nullptr);
    OpenPanel(7, 1);
    EXPECT_STREQ(panel_->buttons[1].text.Text(), "Grabar");
    EXPECT_EQ(panel_->buttons[2].state, 0);
    Step();
    EXPECT_EQ(Hex(Look("save_panel")), "5aca8fcf");
}

TEST_F(SaveLoadPanelTest, PressedButtonsLightAndActOnReleaseAndAPressInsideDrags) {
    OpenPanel(7, 1);
    const PanelButtonRect r = PanelButtonHitRect(*panel_, panel_->buttons[0]);
    At(r.x + 5, r.y + 5, false);
    Step();
    Step();
    At(r.x + 5, r.y + 5, true);
    Step();
    EXPECT_EQ(panel_->buttons[0].state, 3);
    Step();  // held over it: stays pressed
    EXPECT_EQ(panel_->buttons[0].state, 3);
    EXPECT_EQ(Hex(Look("save_pressed")), "3c4af13f");
    At(r.x + 5, r.y + 5, false);
    Step();
    EXPECT_EQ(Clicks, (std::vector<PanelClick>{{7, 0}}));
    EXPECT_FALSE(panel_->shown);  // button 0 closes the panel

    OpenPanel(7, 1);
    At(400, 300, false);
    Step();  // settles
    Step();
    At(400, 300, true);  // inside the panel, on no button
    Step();
    EXPECT_TRUE(PanelDragging);
    At(390, 320, true);
    Step();
    EXPECT_EQ(panel_->x, 110);
    EXPECT_EQ(panel_->y, 110);
    At(390, 320, false);
    Step();
    EXPECT_FALSE(PanelDragging);
    At(20, 20, false);
    Step();
    At(20, 20, true);  // outside: closes
    Step();
    EXPECT_FALSE(panel_->shown);
}

// A panel opened again starts with no button under the pointer: the card
// bar's load button, pressed after a save, opens the load panel and the
// release of that press is no click on the Aceptar the save left lit.
TEST_F(SaveLoadPanelTest, APanelOpenedAgainTakesNoClickFromItsLastOpening) {
    OpenPanel(7, 1);
    const PanelButtonRect accept = PanelButtonHitRect(*panel_, panel_->buttons[2]);
    At(accept.x + 5, accept.y + 5, false);
    Step();
    Step();
    At(accept.x + 5, accept.y + 5, true);
    Step();
    At(accept.x + 5, accept.y + 5, false);
    Step();
    ASSERT_EQ(Clicks, (std::vector<PanelClick>{{7, 2}}));
    ASSERT_FALSE(panel_->shown);

    SlidePanel* bar = SlidePanels[6];
    OpenPanel(6);
    At(260, 20, false);  // over button 8 once the bar is in
    for (int i = 0; i < 8 && !(bar->settled && bar->current == 8); ++i) Step();
    ASSERT_EQ(bar->current, 8);
    const PanelButtonRect load = PanelButtonHitRect(*bar, bar->buttons[8]);
    At(load.x + 5, load.y + 5, true);
    Step();
    At(load.x + 5, load.y + 5, false);
    Step();
    Step();
    EXPECT_EQ(Clicks, (std::vector<PanelClick>{{7, 2}, {6, 8}}));
    EXPECT_TRUE(panel_->shown) << "the load panel closed at once";
    EXPECT_EQ(panel_->mode, 2u);
}

TEST_F(SaveLoadPanelTest, AMissingTitleImageEndsTheGame) {
    EXPECT_EXIT(
        {
            std::filesystem::remove(video_->folder().game() / "DATA/VENTANAS/JUEGOS/GRABAR_CARGAR/cargar.PCX");
            OpenPanel(7, 2);
        },
        ::testing::ExitedWithCode(1), "cargar.PCX");
}

}  // namespace
