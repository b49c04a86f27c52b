// The character sheet: its bars and numbers (with the divisors that may be
// zero), the load's colours and the bags, the position line, the drawn sheet
// and header and the worn-objects view with their stored checksums, and the
// inventory rows' drawing and clicks.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameObjects.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/textfile.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/AmountWin.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ObjectRows.h"
#include "platform/byteorder.h"
#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"
#include "window_events.h"

namespace {

std::string Hex(std::uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%08x", v);
    return s;
}

// ---- Numbers ----

TEST(CharacterSheetNumbers, BarsNeverDivideByZeroAndStayInsideTheirBars) {
    struct Case {
        const char* what;
        int got, want;
    } cases[] = {
        {"half health", HealthBarFill(50, 100), 25},
        {"full health", HealthBarFill(100, 100), 50},
        {"no maximum", HealthBarFill(10, 0), 0},
        {"negative health", HealthBarFill(-5, 100), 0},
        {"above the maximum", HealthBarFill(150, 100), 50},
        {"attribute 115", AttributeBarFill(115), 25},
        {"attribute 230", AttributeBarFill(230), 50},
        {"attribute 65535", AttributeBarFill(65535), 50},
        {"class 0 at its top (24)", ClassValueBarFill(24, 0), 50},
        {"class 0 half", ClassValueBarFill(12, 0), 25},
        {"class 12 outside the table (top 2)", ClassValueBarFill(1, 12), 25},
        {"class 255 value 0", ClassValueBarFill(0, 255), 0},
        {"header health full", HeaderHealthFill(1000, 100), 61},
        {"header health half", HeaderHealthFill(500, 100), 30},
        {"header without a maximum", HeaderHealthFill(500, 0), 0},
        {"header over the maximum", HeaderHealthFill(5000, 100), 61},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(CharacterSheetNumbers, TheExperienceBarFollowsTheLevelsSpan) {
    // Level 2 starts at 200 and spans 400 points to level 3.
    struct Case {
        float experience;
        int level, gained, fill, subLine;
    } cases[] = {
        {200, 2, 0, 0, 0},       // at the level's start: empty, no sub-line
        {299, 2, 99, 15, 0},     // 15, 30 and 45 pixels: no sub-line
        {397, 2, 197, 30, 0},
        {496, 2, 296, 45, 0},
        {305, 2, 105, 16, 4},    // 16 pixels: a sub-line of 4
        {599, 2, 399, 60, 0},
        // From the need of level 254 on the level is 255, which has no next
        // level (255 + 1 would wrap to level 0): the bar is full.
        {6426200, 255, 0, 61, 4},
        {9.0e9f, 255, -1, 61, 4},  // gained not checked
        {-5, 0, 0, 0, 0},        // level 0 spans nothing
    };
    for (const Case& c : cases) {
        const ExperienceBar bar = ComputeExperienceBar(c.experience);
        EXPECT_EQ(bar.level, c.level) << c.experience;
        if (c.gained >= 0) {
            EXPECT_EQ(bar.gained, c.gained) << c.experience;
        }
        EXPECT_EQ(bar.fill, c.fill) << c.experience;
        EXPECT_EQ(bar.subLine, c.subLine) << c.experience;
    }
}

TEST(CharacterSheetNumbers, TheLoadTurnsYellowOverTheCapacityAndRedOverTwice) {
    struct Case {
        std::uint64_t carried, capacity;
        char letter;
    } cases[] = {{120, 120, 'r'}, {121, 120, 'n'}, {240, 120, 'n'}, {241, 120, 'd'}, {0, 0, 'r'}, {1, 0, 'd'}};
    for (const Case& c : cases) EXPECT_EQ(LoadColourLetter(c.carried, c.capacity), c.letter) << c.carried;
}

TEST(CharacterSheetNumbers, ThePositionLineBoundsItsLetters) {
    struct Case {
        BYTE room, heading, floor, column;
        const char* want;
    } cases[] = {
        {4, 2, 0, 3, "Pos 5/E/1/D"},
        {0, 0, 1, 25, "Pos 1/N/2/Z"},
        {255, 7, 255, 26, "Pos 256/ /256/?"},  // a heading past W is a blank, a column past Z a '?'
        {1, 3, 2, 200, "Pos 2/W/3/?"},
    };
    for (const Case& c : cases) {
        char line[64];
        FormatPositionLine(line, sizeof line, "Pos", c.room, c.heading, c.floor, c.column);
        EXPECT_STREQ(line, c.want);
    }
    char tiny[6];
    FormatPositionLine(tiny, sizeof tiny, "Posición larga", 1, 1, 1, 1);
    EXPECT_STREQ(tiny, "Posic");
}

// ---- The drawn sheet ----

constexpr WORD kMoney = 1, kBag = 2, kHelmet = 3, kTunic = 4, kBoots = 5, kSword = 6, kRing = 7;

class CharacterSheetTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        game_status = BRENMOOR;
        RoomRunning = 1;
        Trans2D = 1;  // the header's backing and the frames are translucent
        ObjectInfoCount = 8;
        ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
        Object(kMoney, "unas monedas", 0, 0, 0xE0C040);
        Object(kBag, "una mochila de cuero", 7, 14, 0x8A5A2A);
        ObjectInfo[kBag].value = 20;
        Object(kHelmet, "un yelmo de hierro", 12, 0, 0xB8C0C8);
        ObjectInfo[kHelmet].modifiers[0] = {1, 4};  // attribute 0 + 4
        Object(kTunic, "una túnica verde", 11, 0, 0x3C8C3C);
        Object(kBoots, "unas botas altas", 13, 0, 0x5A3A1A);
        Object(kSword, "una espada larga", 1, 0, 0xC8C8D2);
        ObjectInfo[kSword].requiredLevel = 40;
        ObjectInfo[kSword].byte44 = 2;  // a cutting weapon
        Object(kRing, "un anillo", 5, 0, 0xF0C020);
        ClassTable.resize(3);
        ClassTable[2].female = "Druidesa";
        ClassTable[2].male = "Druida";
        ClassCount = 3;
        std::snprintf(ClanName, sizeof ClanName, "%s", "Los del Norte");
        Character();
        MakeMainBar();
    }
    void TearDown() override {
        CloseAllWins();
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
        FreeObjectTypes();
        FreeClassInfo();
        ClanName[0] = 0;
        if (SlidePanel* bar = SlidePanels[1]) {
            for (PanelImage& i : bar->images)
                if (i.image) FreeBlock(i.image);
            delete bar;
            SlidePanels[1] = nullptr;
        }
        InventoryPanelOpen = EquipmentPanelOpen = 0;
        PendingWinAction = 0;
        ObjectWinWaiting = 0;
        FreeSocialLists();
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        RoomRunning = 0;
        game_status = MENU;
        WindowSetTest::TearDown();
    }

    // An object type with a 32 x 32 picture: a disc of its colour on the key.
    void Object(WORD id, const char* name, BYTE cls, BYTE kind, std::uint32_t colour) {
        ObjectInfoEntry& r = ObjectInfo[id];
        r.id = id;
        r.name = StrDup(name);
        r.imageName = StrDup("OBJ.PCX");
        r.objectClass = cls;
        r.kind = kind;
        uiart::Image p(32, 32, 0xFF00FF);
        uiart::FillCircle(p, 16, 16, 12, colour);
        uiart::Outline(p, 0xFF00FF, 0x202020);
        const std::string file = "OBJ" + std::to_string(id) + ".PCX";
        Write(file, uiart::EncodePcx(p));
        r.image = LoadBlock(file.c_str(), BF_SYSTEMMEMORY);
        ASSERT_NE(r.image, nullptr);
        r.image->SetColorKey(0xFF00FF);
    }
    static void Character() {
        BYTE* c = ClientCharacter;
        std::memcpy(c + 2, "Aldara", 7);
        c[41] = 0;  // a woman
        plat::StoreU32(c + 52, 120);
        plat::StoreU32(c + 56, 90);
        c[64] = 2;
        const WORD attributes[6] = {60, 45, 80, 30, 150, 230};  // at 65, 67, ... 75
        for (int i = 0; i < 6; ++i) plat::StoreU16(c + 65 + 2 * i, attributes[i]);
        plat::StoreF32(c + 77, 305);  // level 2, 105 gained
        plat::StoreU32(c + 81, 7);
        c[105] = 4;
        c[106] = 2;
        c[107] = 0;
        c[108] = 3;
        plat::StoreU16(c + 120, kHelmet);
        plat::StoreU16(c + 130, kTunic);
        plat::StoreU16(c + 150, kBoots);
        plat::StoreU32(c + 278, 900);
        plat::StoreU16(c + 334, 100);
        c[336] = 14;
    }
    // The main bar with its left bar (135 x 100), the side-panel surface and the silhouette.
    void MakeMainBar() {
        auto* bar = new SlidePanel{};
        bar->shown = 1;
        bar->width = 640;
        bar->height = 28;
        uiart::Image left(135, 100, 0x2A2430);
        left.Frame(0, 0, 135, 100, 0x8C7040);
        bar->images[0] = {1, 0, 28, 0, 28, Picture("IZQ.PCX", left)};
        bar->images[1] = {0, 0, 28, 0, 28, NewFilledBlock(135, 540, Rgb16(255, 0, 255), true)};
        uiart::Image silhouette(134, 188, 0xFF00FF);
        uiart::FillCircle(silhouette, 67, 30, 16, 0x505A6E);
        silhouette.FillRect(47, 48, 40, 70, 0x505A6E);
        silhouette.FillRect(50, 118, 14, 60, 0x505A6E);
        silhouette.FillRect(70, 118, 14, 60, 0x505A6E);
        bar->images[2] = {0, 0, 28, 0, 28, Picture("SILUETA.PCX", silhouette)};
        SlidePanels[1] = bar;
    }
    BLOCK* Picture(const char* file, const uiart::Image& image) {
        Write(file, uiart::EncodePcx(image));
        BLOCK* b = LoadBlock(file, BF_SYSTEMMEMORY);
        if (b) b->SetColorKey(0xFF00FF);
        return b;
    }
    static BLOCK* Sheet() { return SlidePanels[1]->images[1].image; }
    // Window 5 as it shows the sheet: the surface at (0, 28), then the header.
    void ShowInventoryPanel() {
        FillSurface(BackBlock->surface, 0);
        BLOCK* s = Sheet();
        BlitClipped(s->surface, BackBlock->surface, 0, 0, s->width, 360, 0, 28, 1);
        DrawCharacterSheetHeader(nullptr);
    }
    std::uint32_t Look(const char* name) {
        if (const char* dir = std::getenv("SHEET_FRAMES")) DumpBackBuffer(std::string(dir) + "/" + name + ".bmp");
        return ChecksumOf(BackBlock);
    }
};

TEST_F(CharacterSheetTest, BagsAddTheirModifierOncePerLine) {
    NewInvItem(&InventoryItems, &InventoryItemCount, kBag, 0, 2);
    NewInvItem(&InventoryItems, &InventoryItemCount, kSword, 0, 1);
    EXPECT_EQ(GetBagBonus(), 20);
    NewInvItem(&InventoryItems, &InventoryItemCount, kBag, 1, 1);
    EXPECT_EQ(GetBagBonus(), 40);
    ObjectInfo[kBag].value = static_cast<DWORD>(-100);
    EXPECT_EQ(GetBagBonus(), 0);  // a negative sum takes nothing away
}

TEST_F(CharacterSheetTest, TheSheetShowsTheRecordWithWornBonusesInGreen) {
    NewInvItem(&InventoryItems, &InventoryItemCount, kBag, 0, 1);
    NewInvItem(&InventoryItems, &InventoryItemCount, kSword, 0, 1);
    InventoryPanelOpen = 1;
    RefreshCharacterSheet();
    ShowInventoryPanel();
    // Attribute 0 (the u16 at 67, the third row) shows 45 + 4 in green; its bar the stored 45.
    const WORD green = Rgb16(0, 252, 0), orange = Rgb16(250, 150, 0);
    EXPECT_GT(CountColour(BackBlock, 90, 28 + 107, 30, 10, green), 0);
    EXPECT_EQ(CountColour(BackBlock, 78, 28 + 111, 50, 1, orange), 45 * 50 / 230);
    // 90 of 120 hit points fill 37 pixels (the quarter marks cross the bar).
    EXPECT_EQ(PixelOf(BackBlock, 78 + 35, 28 + 91), orange);
    EXPECT_EQ(PixelOf(BackBlock, 78 + 37, 28 + 91), Rgb16(255, 0, 0));
    // Run with SHEET_FRAMES=<folder> to look at the frame when this changes.
    EXPECT_EQ(Hex(Look("sheet")), "ca93c8fa");

    // Nothing without the inventory panel; only the left bar with the equipment panel.
    InventoryPanelOpen = 0;
    FillSurface(Sheet()->surface, 0);
    RefreshCharacterSheet();
    EXPECT_EQ(CountColour(Sheet(), 0, 0, 135, 440, 0), 135 * 440);
    InventoryPanelOpen = EquipmentPanelOpen = 1;
    RefreshCharacterSheet();
    EXPECT_EQ(CountColour(Sheet(), 0, 0, 135, 440, 0), 135 * 440);
    EXPECT_EQ(CountColour(Sheet(), 0, 440, 135, 100, 0), 0);
}

TEST_F(CharacterSheetTest, ZeroMaximumsDrawEmptyBars) {
    plat::StoreU32(ClientCharacter + 52, 0);
    ClientCharacter[64] = 200;  // a class outside the table
    plat::StoreF32(ClientCharacter + 77, 9.0e9f);
    InventoryPanelOpen = 1;
    RefreshCharacterSheet();
    ShowInventoryPanel();
    const WORD orange = Rgb16(250, 150, 0);
    EXPECT_EQ(CountColour(BackBlock, 78, 28 + 91, 50, 1, orange), 0);
    EXPECT_EQ(CountColour(BackBlock, 67, 103, 61, 1, orange), 0);  // the header's health
    EXPECT_EQ(CountColour(BackBlock, 67, 28 + 171, 61, 1, orange), 61 - 3);  // the top level: full (3 marks)
}

TEST_F(CharacterSheetTest, TheEquipmentViewShowsTheWornObjectsOverTheSilhouette) {
    // The slots' controls, relative to the window (at y 28), inside the frames.
    const WinControl head = Button(20, 13, 3, 32, 32), chest = Button(21, 13, 40, 32, 32),
                     legs = Button(22, 13, 77, 32, 32), feet = Button(23, 13, 115, 32, 32),
                     arms = Button(24, 13, 151, 32, 32), waist = Button(25, 84, 3, 32, 32),
                     hands = Button(26, 84, 40, 32, 32), shirt = Button(27, 84, 115, 32, 32),
                     trousers = Button(28, 84, 151, 32, 32);
    WindowRec* w = OpenWindow(kEquipmentPanel, 0, 28, 134, 188, 0,
                              Controls({head, chest, legs, feet, arms, waist, hands, shirt, trousers}));
    ASSERT_NE(w, nullptr);
    w->desc.background = NewFilledBlock(134, 188, 0, true);
    w->desc.ownsBackground = 1;
    InventoryPanelOpen = 1;
    RefreshWornObjects();  // the equipment panel is closed: nothing
    EXPECT_EQ(CountColour(w->desc.background, 0, 0, 134, 188, 0), 134 * 188);
    EquipmentPanelOpen = 1;
    RefreshWornObjects();
    FillSurface(BackBlock->surface, Rgb16(40, 60, 90));
    BlitClipped(w->desc.background->surface, BackBlock->surface, 0, 0, 134, 188, 0, 28, 1);
    DrawEquipmentSlotFrames(w);
    // The legs slot is empty: the silhouette shows through.
    EXPECT_EQ(CountColour(w->desc.background, 13, 77, 32, 32, Rgb16(0x3C, 0x8C, 0x3C)), 0);
    EXPECT_GT(CountColour(w->desc.background, 13, 3, 32, 32, Rgb16(0xB8, 0xC0, 0xC8)), 200);
    EXPECT_GT(CountColour(w->desc.background, 13, 40, 32, 32, Rgb16(0x3C, 0x8C, 0x3C)), 200);
    EXPECT_EQ(Hex(Look("equipment")), "9807b86d");
}

TEST_F(CharacterSheetTest, InventoryRowsDrawTheirObjectAndTheOverlayMarksFreeLines) {
    WindowRec* w = OpenWindow(kInventoryPanel, 0, 28, 135, 360);
    ListBox* list = AddListBox(w, 0, 2, 9, 160, 51, 116, 153);
    NewInvItem(&InventoryItems, &InventoryItemCount, kMoney, 0, 250);
    NewInvItem(&InventoryItems, &InventoryItemCount, kSword, 0, 3);
    ListBoxItem money{nullptr, nullptr, reinterpret_cast<DWORD_PTR>(InventoryItems), nullptr};
    ListBoxItem sword{nullptr, nullptr, reinterpret_cast<DWORD_PTR>(InventoryItems->next), nullptr};
    Trans2D = 0;  // the highlight drawn solid, to be seen without a 3D device
    FillSurface(BackBlock->surface, Rgb16(30, 30, 40));
    DrawInventoryRow(list, &money, BackBlock, 10, 180);
    DrawInventoryHover(list, &sword, 10, 240);  // level 2 below 40: red
    EXPECT_GT(CountColour(BackBlock, 10, 180, 116, 51, Rgb16(200, 150, 0)), 0);  // "$ 250"
    EXPECT_EQ(PixelOf(BackBlock, 11, 241), Rgb16(100, 0, 0));
    ObjectInfo[kSword].requiredLevel = 2;
    // The first hover's description box goes, as the next frame's clear would
    // take it: each hover draws its own beside the panel.
    FillRect(BackBlock->surface, 135, 0, 640 - 135, 480, Rgb16(30, 30, 40));
    DrawInventoryHover(list, &sword, 10, 300);  // level reached: blue
    EXPECT_EQ(PixelOf(BackBlock, 11, 301), Rgb16(0, 0, 100));
    EXPECT_EQ(Hex(Look("rows")), "00fe2473");

    // One line: text 261 on the third line only; none: on the second as well.
    ASSERT_NE(list->image, nullptr);
    const WORD key = Rgb16(255, 0, 255);
    const auto marked = [&](int y) { return 116 * 14 - CountColour(list->image, 0, y, 116, 14, key); };
    FreeInvItemList(&InventoryItems, &InventoryItemCount);
    NewInvItem(&InventoryItems, &InventoryItemCount, kSword, 0, 3);
    FillSurface(list->image->surface, key);
    DrawInventoryListOverlay(list);
    EXPECT_GT(marked(111), 0);
    EXPECT_EQ(marked(61), 0);
    FreeInvItemList(&InventoryItems, &InventoryItemCount);
    FillSurface(list->image->surface, key);
    DrawInventoryListOverlay(list);
    EXPECT_GT(marked(61), 0);
    NewInvItem(&InventoryItems, &InventoryItemCount, kMoney, 0, 250);
    sword.data = money.data = reinterpret_cast<DWORD_PTR>(InventoryItems);

    // A single click, or a double click on money, uses nothing.
    OnInventoryDoubleClick(list, &sword, 7);
    OnInventoryDoubleClick(list, &money, 9);
    EXPECT_EQ(InventoryItems->count, 250u);
}

TEST_F(CharacterSheetTest, TradeAndSupplyClicksNeedACountAndNoWaitingRequest) {
    NewInvItem(&InventoryItems, &InventoryItemCount, kSword, 0, 0);
    ListBoxItem line{nullptr, nullptr, reinterpret_cast<DWORD_PTR>(InventoryItems), nullptr};
    WindowRec* w = OpenWindow(kSupplyInventoryWin, 100, 100, 200, 200);
    ListBox* list = AddListBox(w, 0, 2, 0, 0, 56, 169, 168);
    OnSupplyInventoryClick(list, &line);  // count 0
    EXPECT_EQ(PendingWinAction, 0u);
    InventoryItems->count = 2;
    ObjectWinWaiting = 1;
    OnSupplyGoodsClick(list, &line);
    EXPECT_EQ(PendingWinAction, 0u);
    ObjectWinWaiting = 0;
    OnSupplyGoodsClick(list, &line);
    EXPECT_EQ(PendingWinAction, 20u);
    PendingWinAction = 0;
    // The trade needs the players' list with more than the player, and a multichat of two.
    WindowRec* players = OpenWindow(kTradePlayersWin, 0, 0, 100, 100);
    ListBox* names = AddListBox(players, 0, 0, 0, 0, 12, 100, 100);
    ListBoxAddItem(names, 0, 0);
    ListBoxAddItem(names, 0, 0);
    OnTradeInventoryClick(list, &line);
    EXPECT_EQ(PendingWinAction, 0u);  // alone in the multichat: text 941 only
}

}  // namespace
