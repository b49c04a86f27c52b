// The shared handler of the game windows: the rows each event class finds and
// what they answer, the loot's buttons, the right clicks that open amount
// windows, the bank's category choice, and the skills list's cap and points.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "Orvane/Video.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/GameObjects.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/ItemLists.h"
#include "game_room.h"
#include "platform/byteorder.h"
#include "window_events.h"

namespace {

std::vector<WORD> SentTypes;

class GameWinEventTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        SentTypes.clear();
        GamePacketSinkHook = [](UINT, WORD type, const BYTE*, std::size_t) { SentTypes.push_back(type); };
        OpenChatWin();
    }
    void TearDown() override {
        CloseAllWins();
        GamePacketSinkHook = nullptr;
        PendingWinAction = 0;
        ObjectWinWaiting = 0;
        BankCategoryFilter = 22;
        FreeGameItemLists();
        FreeInvItemList(&LootItems, &LootItemCount);
        ClassTable.clear();
        SkillPointsLeft = 0;
        std::memset(LevelUpPendingSkills, 0, sizeof LevelUpPendingSkills);
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        SetBusyCursor(0);
        WindowSetTest::TearDown();
    }

    static WindowRec* Win(DWORD id, WinControlTable* controls = nullptr) {
        WindowDesc* desc = NewWindowDesc(id, 100, 100, 200, 150, GameWinEvent);
        return CreateWin(desc, controls);
    }
    static ListBox* List(WindowRec* w) {
        auto* d = new ListBoxDesc{};
        d->type = 2;
        d->width = 180;
        d->height = 120;
        d->lineHeight = 16;
        return CreateListBox(w, d);
    }
    std::vector<std::string> NewChatLines() { return game_room::NewListLines(kChatWin, seen_); }
    int seen_ = 0;
};

// Which events find a row, and what the row answers without side effects
// that need more than the window (the answer decides whether the toolkit's
// default handler runs after it).
TEST_F(GameWinEventTest, EachEventClassFindsItsRows) {
    struct Case {
        BYTE cls, type;
        DWORD window;
        int control;
        bool row;
    } cases[] = {
        {kWinDestroyed, 0, kMoneyAmountWin, -1, true},  {kWinDestroyed, 0, kAmountWin, -1, true},
        {kWinDestroyed, 0, kConsoleWin, -1, true},      {kWinDrawn, 1, kInventoryPanel, -1, true},
        {kWinDrawn, 2, kEquipmentPanel, -1, true},      {kWinDrawn, 1, kAmountWin, -1, true},
        {kWinDrawn, 1, kServerChoiceWin, -1, true},     {kWinDrawn, 1, kBankSelectWin, -1, false},
        {kWinControl, 0, kEquipmentPanel, 20, true},    {kWinControl, 0, kBankStoredWin, 28, true},
        {kWinControl, 0, kEquipmentPanel, 29, false},   {kWinControl, 9, kEquipmentPanel, 24, true},
        {kWinControl, 9, kInventoryPanel, 24, false},   {kWinControl, 7, kInventoryPanel, 18, true},
        {kWinControl, 7, kInventoryPanel, 19, true},    {kWinControl, 7, kBankStoredWin, 52, true},
        {kWinControl, 7, kSupplyWin, 7, true},          {kWinControl, 7, kSupplyWin, 3, true},
        {kWinListBox, 11, kInventoryPanel, -1, true},   {kWinListBox, 12, kInventoryPanel, -1, true},
        {kWinListBox, 11, kSkillListWin, -1, true},     {kWinListItem, 5, kTradeOfferWin, -1, true},
        {kWinListItem, 5, kBankSelectWin, -1, true},    {kWinListItem, 4, kBankSelectWin, -1, true},
        {kWinListItem, 7, kSupplyWin, -1, true},        {kWinListItem, 8, kInventoryPanel, -1, true},
        {kWinListItem, 8, kBankStoredWin, -1, true},    {kWinListItem, 8, kTradeOfferWin, -1, false},
        {kWinListItem, 9, kInventoryPanel, -1, true},   {kWinListItem, 13, kTradeOfferWin, -1, true},
        {kWinListItem, 6, kInventoryPanel, -1, false},  {6, 0, kAmountWin, -1, false},
        {kWinControl, 7, kGameRequestWin, 3, true},     {kWinControl, 7, kBoardJoinWin, 8, true},
        {kWinControl, 7, 24, 7, true},                  {kWinControl, 7, 27, 7, true},
        {kWinControl, 7, kClanQuestionWin, 9, true},    {kWinControl, 7, kHotZoneWin, 0, true},
        {kWinControl, 7, kHotZoneWin, 15, true},        {kWinControl, 7, kHotZoneWin, 3, false},
        {kWinDestroyed, 0, kHotZoneWin, -1, true},      {kWinDrawn, 7, kBookWin, -1, true},
        {kWinListBox, 11, kCharChoiceThirdWin, -1, true}, {kWinListBox, 11, kPlayerListWin, -1, true},
        {kWinListItem, 9, kPlayerListWin, -1, true},
    };
    for (const Case& c : cases) {
        WindowRec window{};
        window.desc.id = c.window;
        WinControl control{};
        control.type = static_cast<BYTE>(c.control);
        const GameWinEventArgs e{&window, c.control < 0 ? nullptr : &control, nullptr, nullptr, c.cls, c.type, 0, 0};
        EXPECT_EQ(FindGameWinRow(e) != nullptr, c.row)
            << int(c.cls) << ' ' << int(c.type) << " window " << c.window << " control " << c.control;
    }
}

// The loot's close button tells the server and closes; the clan button's
// offer line is bounded, and the button hides itself.
TEST_F(GameWinEventTest, TheLootButtonsCloseItOrOfferItsLines) {
    WindowRec* w = Win(kSupplyWin, [] {
        WinControlTable* t = NewWinControlTable(2);
        t->controls[0].type = 7;
        t->controls[1].type = 51;
        return t;
    }());
    ListBox* lb = List(w);
    std::string longName(600, 'x');
    ObjectInfoCount = 10;
    ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
    ObjectInfo[4].name = CopyString("una espada");
    ObjectInfo[5].name = CopyString(longName.c_str());
    InvItem* money = NewInvItem(&LootItems, &LootItemCount, 1, 0, 30);
    InvItem* sword = NewInvItem(&LootItems, &LootItemCount, 4, 0, 1);
    ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(money), 0);
    ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(sword), 0);
    char line[kInputLineSize];
    ComposeLootOffer(lb, line, sizeof line);
    EXPECT_EQ(std::string(line).rfind("Vendo $30, y una espada en ", 0), 0u) << line;
    EXPECT_EQ(GameWinEvent(w, FindControlByType(w, 51), nullptr, nullptr, kWinControl, 7, 0, 0), 1);
    EXPECT_EQ(FindControlByType(w, 51)->hidden, 1);

    // A name as long as the server likes stays within the chat line.
    InvItem* big = NewInvItem(&LootItems, &LootItemCount, 5, 0, 1);
    ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(big), 0);
    ComposeLootOffer(lb, line, sizeof line);
    EXPECT_LT(std::strlen(line), static_cast<std::size_t>(kInputLineSize));
    char tiny[8];
    ComposeLootOffer(lb, tiny, sizeof tiny);
    EXPECT_EQ(std::string(tiny), "Vendo $");

    EXPECT_EQ(GameWinEvent(w, FindControlByType(w, 7), nullptr, nullptr, kWinControl, 7, 0, 0), 1);
    EXPECT_EQ(FindWin(kSupplyWin), nullptr);
    EXPECT_EQ(SentTypes, std::vector<WORD>{204});
    EXPECT_EQ(BusyCursor, 1);
    std::free(ObjectInfo[4].name);
    std::free(ObjectInfo[5].name);
    delete[] ObjectInfo;
    ObjectInfo = nullptr;
    ObjectInfoCount = 0;
}

// Right clicks set the amount window's purpose; the inventory's money line
// only prints its line, the bank's money and a waiting bank do nothing.
TEST_F(GameWinEventTest, RightClicksChooseTheAmountPurpose) {
    InvItem* money = NewInvItem(&InventoryItems, &InventoryItemCount, 1, 0, 30);
    InvItem* sword = NewInvItem(&InventoryItems, &InventoryItemCount, 4, 0, 2);
    struct Case {
        const char* what;
        DWORD window;
        InvItem* item;
        BYTE waiting;
        BYTE handled;
        DWORD purpose;
    } cases[] = {
        {"inventory object", kInventoryPanel, sword, 0, 1, kDropFromPanel},
        {"inventory money", kInventoryPanel, money, 0, 1, 0},
        {"bank inventory object", kBankInventoryWin, sword, 0, 1, kDropFromBankWin},
        {"bank inventory money", kBankInventoryWin, money, 0, 0, 0},
        {"stored object", kBankStoredWin, sword, 0, 1, kBankDestroyPurpose},
        {"stored object while waiting", kBankStoredWin, sword, 1, 0, 0},
        {"stored money", kBankStoredWin, money, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PendingWinAction = 0;
        ObjectWinWaiting = c.waiting;
        WindowRec window{};
        window.desc.id = c.window;
        ListBoxItem line{nullptr, nullptr, reinterpret_cast<DWORD_PTR>(c.item), nullptr};
        EXPECT_EQ(GameWinEvent(&window, nullptr, nullptr, &line, kWinListItem, 8, 0, 0), c.handled) << c.what;
        EXPECT_EQ(PendingWinAction, c.purpose) << c.what;
    }
    NewChatLines();
    WindowRec panel{};
    panel.desc.id = kInventoryPanel;
    ListBoxItem line{nullptr, nullptr, reinterpret_cast<DWORD_PTR>(money), nullptr};
    GameWinEvent(&panel, nullptr, nullptr, &line, kWinListItem, 8, 0, 0);
    const std::vector<std::string> chat = NewChatLines();
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_NE(chat[0].find(GetText(90)), std::string::npos);
}

// Window 69 lists each class the bank holds once, in class order, never 6
// and 7, and always a last line for all classes; a choice sets the filter
// and closes it, and window 17's button opens it.
TEST_F(GameWinEventTest, TheBankCategoryChoiceListsTheHeldClasses) {
    ObjectInfoCount = 10;
    ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
    const struct {
        WORD id;
        BYTE cls;
    } types[] = {{2, 6}, {3, 7}, {4, 3}, {5, 1}, {6, 3}};
    for (const auto& t : types) {
        ObjectInfo[t.id].id = t.id;
        ObjectInfo[t.id].objectClass = t.cls;
        ObjectInfo[t.id].name = CopyString("un objeto de prueba");
        ObjectInfo[t.id].imageName = CopyString("PRUEBA.PCX");
    }
    auto lines = [] {
        std::vector<DWORD_PTR> out;
        WindowRec* w = FindWin(kBankSelectWin);
        for (ListBoxItem* it = w && w->listBoxes ? w->listBoxes->items : nullptr; it; it = it->next)
            out.push_back(it->data);
        return out;
    };
    NewInvItem(&OtherItems, &OtherItemCount, 2, 0, 1);
    NewInvItem(&OtherItems, &OtherItemCount, 3, 0, 1);
    OpenBankSelectWin();
    EXPECT_EQ(lines(), std::vector<DWORD_PTR>{22});
    CloseWin(FindWin(kBankSelectWin));

    for (WORD id : {4, 5, 6}) NewInvItem(&OtherItems, &OtherItemCount, id, 0, 1);
    WindowRec* stored = Win(kBankStoredWin, [] {
        WinControlTable* t = NewWinControlTable(1);
        t->controls[0].type = 52;
        return t;
    }());
    EXPECT_EQ(GameWinEvent(stored, FindControlByType(stored, 52), nullptr, nullptr, kWinControl, 7, 0, 0), 1);
    EXPECT_EQ(stored->desc.hidden, 1);
    // Objects the object table does not take as valid are skipped.
    const std::vector<DWORD_PTR> held =
        IsValidObjectId(4) ? std::vector<DWORD_PTR>{1, 3, 22} : std::vector<DWORD_PTR>{22};
    EXPECT_EQ(lines(), held);
    WindowRec* choice = FindWin(kBankSelectWin);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->desc.layer, 3);
    ListBoxItem* last = choice->listBoxes->items->prev;
    EXPECT_EQ(GameWinEvent(choice, nullptr, choice->listBoxes, last, kWinListItem, 7, 0, 0), 1);
    EXPECT_EQ(BankCategoryFilter, 22);
    EXPECT_EQ(FindWin(kBankSelectWin), nullptr);
    // The stored objects' window is made anew for the category chosen.
    ASSERT_NE(FindWin(kBankStoredWin), nullptr);
    CloseWin(FindWin(kBankStoredWin));
    for (const auto& t : types) {
        std::free(ObjectInfo[t.id].name);
        std::free(ObjectInfo[t.id].imageName);
    }
    delete[] ObjectInfo;
    ObjectInfo = nullptr;
    ObjectInfoCount = 0;
}

// Double-clicking another player asks to add a friend; one already in the
// agenda gets a line and no packet; oneself nothing.
TEST_F(GameWinEventTest, DoubleClickingAPlayerAsksForAFriend) {
    NetPlayerRecord stranger{0x0A000002, "Bruno", nullptr};
    NetPlayerRecord friendly{0x0A000003, "Carla", nullptr};
    AddNickToList(AgendaList, AgendaCount, 77, 0, "Carla", 1);
    WindowRec panel{};
    panel.desc.id = kPlayerListWin;
    for (NetPlayerRecord* r : {&stranger, &friendly}) {
        ListBoxItem line{nullptr, nullptr, reinterpret_cast<DWORD_PTR>(r), nullptr};
        EXPECT_EQ(GameWinEvent(&panel, nullptr, nullptr, &line, kWinListItem, 9, 0, 0), 1);
    }
    EXPECT_EQ(SentTypes, std::vector<WORD>{40});
    const std::vector<std::string> chat = NewChatLines();
    ASSERT_FALSE(chat.empty());
    EXPECT_NE(chat.back().find("Carla"), std::string::npos);
    FreeSocialLists();
}

// A skill's cap by level: no limit, locked below the start level, the two
// formulas, and start levels of 100 or more (no division by zero).
TEST_F(GameWinEventTest, SkillCapsFollowTheLevel) {
    ClassInfo c;
    c.skills = {
        {65535, 0, 0, 0},  // 0: no limit
        {10, 60, 0, 1},    // 1: base 10 to 60 from level 1
        {0, 50, 0, 20},    // 2: opens at 20
        {5, 40, 0, 100},   // 3: opens at 100
        {5, 40, 0, 150},   // 4: opens beyond any level
        {80, 20, 0, 0},    // 5: a maximum below the base
    };
    ClassTable.push_back(c);
    struct Case {
        BYTE skill, level;
        WORD cap;
    } cases[] = {
        {0, 1, 65535}, {1, 1, 10},  {1, 51, 35},  {1, 100, 60}, {2, 19, 0},   {2, 20, 1},   {2, 60, 25},
        {3, 99, 0},    {3, 100, 40}, {4, 200, 40}, {4, 149, 0},  {5, 50, 50}, {9, 50, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(GetSkillCap(0, k.skill, k.level), k.cap) << int(k.skill) << " at " << int(k.level);
    EXPECT_EQ(GetSkillCap(3, 1, 50), 0);  // a class the table does not hold
}

// A point goes to a skill while points are left, its value is not 0 and
// value plus pending is below the maximum; the line is redrawn in any case.
TEST_F(GameWinEventTest, SpendingASkillPoint) {
    ClassInfo c;
    c.skills = {{1, 12, 0, 1}, {1, 12, 0, 1}};
    ClassTable.push_back(c);
    // The level-up window's bar and arrow images, which the line's drawing needs.
    BLOCK* images[4] = {NewFilledBlock(60, 4, 0, false), NewFilledBlock(60, 4, 0xFFFF, false),
                        NewFilledBlock(6, 8, 0xFFFF, false), NewFilledBlock(6, 8, 0, false)};
    SkillBarEmptyImage = images[0];
    SkillBarFullImage = images[1];
    SkillArrowImages[0] = images[2];
    SkillArrowImages[1] = images[3];
    WindowRec* w = Win(kSkillListWin);
    ListBox* lb = List(w);
    ListBoxItem* line = ListBoxAddItem(lb, 0, 0);
    plat::StoreU16(ClientCharacter + 210, 10);
    SkillPointsLeft = 5;
    for (int i = 0; i < 4; ++i) SpendSkillPoint(line, lb);
    EXPECT_EQ(LevelUpPendingSkills[0], 2u);  // 10 + 2 reaches the maximum 12
    EXPECT_EQ(SkillPointsLeft, 3u);
    ListBoxItem* zero = ListBoxAddItem(lb, 1, 0);  // a skill of value 0
    SpendSkillPoint(zero, lb);
    EXPECT_EQ(LevelUpPendingSkills[1], 0u);
    SkillPointsLeft = 0;
    plat::StoreU16(ClientCharacter + 210, 1);
    LevelUpPendingSkills[0] = 0;
    SpendSkillPoint(line, lb);
    EXPECT_EQ(LevelUpPendingSkills[0], 0u);
    CloseWin(w);
    for (BLOCK* b : images) FreeBlock(b);
    SkillBarEmptyImage = SkillBarFullImage = SkillArrowImages[0] = SkillArrowImages[1] = nullptr;
}

}  // namespace
