// Object category and subtype names, the quest lines of the supply window
// (their drawing and click), the one-click supply request on the wire, and
// the status icons of the main world against stored checksums.
// OBJECT_ICONS_DUMP=<prefix> writes the icon frames as BMP files to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/gameplay/GameObjects.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkInterface.h"
#include "client/net/GameNetworkNPC.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ObjectCategories.h"
#include "game_room.h"
#include "hex_bytes.h"
#include "object_table.h"
#include "platform/byteorder.h"
#include "texture_writer.h"
#include "window_events.h"

namespace {




// Checks the client's supply and object text handlers by calling them directly and comparing what
// they leave behind: chat lines, log text, captured packets and drawn pixels. Each test starts
// with a cleared character record, two known object types (5 and 6) and a packet hook that
// collects what is sent in SentWire. NewChat and NewLog hand back what was added since their
// previous call, so a test reads them right after the action it checks. The handlers work on
// client globals, which is why TearDown puts the hook, supply actor, inventory, object types,
// cursor and log flag back.
class ObjectCategoriesTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        DebugLogFlag = 1;
        OpenChatWin();
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        // Both types get class mask 0xFFFF by default, and the last two numbers are weight 1 and
        // flags 1. The table has 7 entries, since the highest id is 6, and entries 0 to 4 stay
        // zeroed.
        object_table::Load({{5, "una llave de hierro", 19, 0, 1, 0, 1, 1}, {6, "un anillo de plata", 7, 0, 1, 0, 1, 1}});
        SentWire.clear();
        GamePacketSinkHook = CatchHex;
        // These two results are dropped on purpose: reading once moves the positions past anything
        // written during set-up, so a test's first read holds its own lines only.
        NewChat();
        NewLog();
    }
    void TearDown() override {
        GamePacketSinkHook = nullptr;
        // A test may have pointed this at a PlayerCom on its own stack, which no longer exists
        // here.
        SupplyActor = nullptr;
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
        FreeObjectTypes();
        SetBusyCursor(0);
        DebugLogFlag = 0;
        WindowSetTest::TearDown();
    }
    std::vector<std::string> NewChat() { return game_room::NewListLines(2, chatSeen_); }
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }
    int chatSeen_ = 0;
    std::size_t logSeen_ = 0;
};

TEST_F(ObjectCategoriesTest, CategoriesAndSubtypesNameTheirTextsAndNothingOutsideTheTables) {
    struct Case {
        int category;
        const char* name;
    } const categories[] = {{1, "Arma"}, {2, "Química"}, {9, "Receta"}, {21, GetText(226)}, {7, GetText(740)},
                            {0, ""}, {22, ""}, {-1, ""}};
    for (const Case& c : categories) {
        ObjectCategoryName(1);  // a text left by an earlier call does not stay
        EXPECT_STREQ(ObjectCategoryName(c.category), c.name) << c.category;
    }
    EXPECT_STREQ(ObjectSubtypeName(1), "Vida");
    EXPECT_STREQ(ObjectSubtypeName(13), GetText(754));
    // An unnamed subtype gives three dashes, unlike an unknown category, which gives an empty
    // text.
    EXPECT_STREQ(ObjectSubtypeName(8), "---");
    EXPECT_STREQ(ObjectSubtypeName(15), "---");
    EXPECT_STREQ(ObjectSubtypeName(0xFFFFFFFF), "---");
    // This compares addresses, not texts. A caller that needs both names must copy the first
    // before asking for the second.
    EXPECT_EQ(ObjectCategoryName(3), ObjectSubtypeName(3)) << "one shared buffer";
}

TEST_F(ObjectCategoriesTest, ADoubleClickOnASupplyLineRequestsItsEntryAsItIs) {
    InvItem entry{5, 3, 0x01020304, nullptr, nullptr};
    ListBoxItem line{nullptr, nullptr, reinterpret_cast<DWORD_PTR>(&entry), nullptr};
    RequestSupplyItem(nullptr, &line);
    // After 206 come the object id in two bytes, the amount in four and the entry's third value in
    // four, all low byte first: 5, 3, then 0x01020304 as 04 03 02 01.
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"206: 05 00 03 00 00 00 04 03 02 01"}));
    EXPECT_EQ(BusyCursor, 1);
    EXPECT_NE(NewLog().find("Requested 3 <una llave de hierro>"), std::string::npos);
    // A line without an entry and no line at all must both be ignored; the count stays at the one
    // packet from the first request.
    ListBoxItem none{nullptr, nullptr, 0, nullptr};
    RequestSupplyItem(nullptr, &none);
    RequestSupplyItem(nullptr, nullptr);
    EXPECT_EQ(SentWire.size(), 1u);
}

TEST_F(ObjectCategoriesTest, AQuestLineClickTellsTheQuestAndAsksForItsRewardUnlessItIsHeld) {
    const std::vector<std::string> texts = {"Trae tres truchas", "Busca la llave del molino"};
    std::vector<BYTE> file;
    ASSERT_TRUE(BuildWordCodedFile(texts, &file));
    ASSERT_EQ(ParseSuppliesTexts(file.data(), file.size(), &SuppliesTexts, &SuppliesTextCount), SuppliesTextsResult::Ok);
    // The 5 is the reward's object id and the 2 the text number. Text numbers count from 1, so 2
    // picks the second text, at index 1.
    QuestLine quest{"La llave", 0, 5, 2};
    ListBoxItem line{nullptr, nullptr, reinterpret_cast<DWORD_PTR>(&quest), nullptr};

    OnQuestLineClick(nullptr, &line);
    EXPECT_EQ(NewChat(), (std::vector<std::string>{Ch0("#x'Busca la llave del molino'")}));
    EXPECT_TRUE(SentWire.empty()) << "without a supply actor nothing is asked";

    // The name starts in lower case so that the chat line shows its first letter being raised. The
    // string must outlive the clicks, because the vendor record only points into it.
    std::string vendorName = "molinera Ana";
    VendorData vendor{};
    vendor.name = vendorName.data();
    PlayerCom actor{};
    actor.kind = PLAYERCOM_VENDOR;
    actor.vendor = &vendor;
    SupplyActor = &actor;
    OnQuestLineClick(nullptr, &line);
    EXPECT_EQ(NewChat(), (std::vector<std::string>{Ch0("#fMolinera Ana #aBusca la llave del molino")}));
    // A reward is asked for as one piece, with zero as the last value.
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"206: 05 00 01 00 00 00 00 00 00 00"}));
    EXPECT_EQ(BusyCursor, 1);
    EXPECT_NE(NewLog().find("quest->textID==2 (-1)"), std::string::npos);

    // The unique reward already held: only text 1049.
    SentWire.clear();
    // Puts object 5 into the inventory, so the same click now finds the reward there; TearDown
    // frees the list.
    NewInvItem(&InventoryItems, &InventoryItemCount, 5, 0, 1);
    OnQuestLineClick(nullptr, &line);
    EXPECT_EQ(NewChat(), (std::vector<std::string>{Ch0("#fMolinera Ana #aBusca la llave del molino"),
                                                   Ch0("Ya tienes una llave de hierro.")}));
    EXPECT_TRUE(SentWire.empty());

    // No reward, and a text number of 0, ask for nothing.
    QuestLine plain{"Charla", 0, 0, 0};
    line.data = reinterpret_cast<DWORD_PTR>(&plain);
    OnQuestLineClick(nullptr, &line);
    EXPECT_EQ(NewChat(), (std::vector<std::string>{Ch0("#fMolinera Ana #a")}));
    EXPECT_TRUE(SentWire.empty());
    // TearDown does not release these texts, so the test that parsed them has to.
    FreeSuppliesTexts();
}

TEST_F(ObjectCategoriesTest, AQuestLineDrawsItsTextPlainOrHiddenOnAClearedLine) {
    WindowRec* win = OpenWindow(kSupplyQuestsWin, 10, 10, 300, 200);
    ListBox* box = AddListBox(win, 0, 5, 0, 0, 30, 300, 200);
    const auto drawn = [&](const QuestLine& quest) {
        ListBoxItem item{nullptr, nullptr, reinterpret_cast<DWORD_PTR>(&quest), nullptr};
        // The fill is neither the colour key nor black, so magenta pixels counted afterwards can
        // only come from the drawing itself.
        item.image = NewFilledBlock(300, 30, Rgb16(1, 2, 3), true);
        DrawQuestLine(box, &item, item.image, 0, 0);
        const std::uint32_t sum = ChecksumOf(item.image);
        const int magenta = CountColour(item.image, 0, 0, 300, 30, Rgb16(255, 0, 255));
        FreeBlock(item.image);
        return std::pair{sum, magenta};
    };
    const auto plain = drawn({"#nTrae #ftres truchas", 0, 0, 1});
    const auto marked = drawn({"Trae tres truchas", 0, 0, 1});
    // The second field hides the quest: its text must then come out pixel for pixel like a visible
    // quest called HIDDEN (GM-ONLY).
    const auto hidden = drawn({"Trae tres truchas", 1, 0, 1});
    const auto shown = drawn({"HIDDEN (GM-ONLY)", 0, 0, 1});
    EXPECT_NE(plain.first, marked.first) << "the markers are drawn as text";
    EXPECT_EQ(hidden.first, shown.first);
    EXPECT_NE(hidden.first, marked.first);
    EXPECT_GT(marked.second, 300 * 30 / 2) << "cleared to the colour key first";
    // Fewer than all 9000 pixels may be magenta, otherwise no text was drawn.
    EXPECT_LT(marked.second, 300 * 30);
    EXPECT_EQ(FontOf(0)->markup, 1) << "the font's markup is back on";
    CloseWin(win);
}

TEST_F(ObjectCategoriesTest, StatusIconsDrawAsStoredAndMoveRightOfTheOpenInventoryPanel) {
    // The second icon needs health above five times the maximum: 501 against 100 shows it, 500
    // does not, and that frame has the same checksum as "running". Icons stand 35 pixels apart and
    // close up to the left, so one alone is at 4. With the 135 wide panel open they begin at 140,
    // although the panel lies far below their row.
    struct Case {
        const char* what;
        DWORD light, health, maxHealth;
        bool inventory;
        std::uint32_t sum;
        std::vector<int> boxes;  // the icons' x
    } const cases[] = {
        {"none", 0, 100, 100, false, 0x6df05dc5u, {}},
        {"running", 1, 100, 100, false, 0xf010f595u, {4}},
        {"loaded", 0, 501, 100, false, 0x274c6465u, {4}},
        {"both", 1, 501, 100, false, 0x7c84d155u, {4, 39}},
        {"both beside the inventory", 1, 501, 100, true, 0xf2b6ec55u, {140, 175}},
        {"at the limit", 1, 500, 100, false, 0xf010f595u, {4}},
    };
    const WORD background = Rgb16(40, 60, 90);
    for (const Case& c : cases) {
        FillRect(BackBlock->surface, 0, 0, 640, 480, background);
        // The values go straight into the character record at fixed byte offsets, which must
        // follow any change of its layout.
        plat::StoreU32(ClientCharacter + 274, c.light);
        plat::StoreU32(ClientCharacter + 278, c.health);
        plat::StoreU32(ClientCharacter + 52, c.maxHealth);
        WindowRec* panel = c.inventory ? OpenWindow(kInventoryPanel, 0, 300, 135, 100) : nullptr;
        DrawStatusIcons();
        const std::uint32_t sum = ChecksumOf(BackBlock);
        // The file number is the case's index, so the prefix "icons_" writes the inventory case to
        // icons_4.bmp.
        if (const char* dump = std::getenv("OBJECT_ICONS_DUMP"))
            DumpBackBuffer(dump + std::to_string(&c - cases) + ".bmp");
        std::vector<int> boxes;
        // Finds left edges along row 36, the icons' top row: a pixel that differs from the
        // background while its left neighbour does not. A background-coloured gap in an icon's top
        // row would count as another icon.
        for (int x = 0; x < 300; ++x)
            if (PixelOf(BackBlock, x, 36) != background && (x == 0 || PixelOf(BackBlock, x - 1, 36) == background))
                boxes.push_back(x);
        EXPECT_EQ(boxes, c.boxes) << c.what;
        EXPECT_EQ(sum, c.sum) << std::hex << sum << " " << c.what;
        EXPECT_EQ(CountColour(BackBlock, 0, 0, 640, 36, background), 640 * 36) << c.what;
        // Together with the check above, this confines drawing to rows 36 to 67.
        EXPECT_EQ(CountColour(BackBlock, 0, 68, 640, 412, background), 640 * 412) << c.what;
        // The panel must go before the next case, or its icons would move too. Without a panel
        // this passes null, which CloseWin has to accept.
        CloseWin(panel);
    }
}

}  // namespace
