// A supply opened (packet 203) driven through the game procedure as the
// network library posts it, its payload made by the packet writer: the loot
// window and its lines, each supply type's window and lists, the vendor's
// phrase with and without a speaker, an unknown supply and malformed packets.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/GameMouse.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemLists.h"
#include "item_list_view.h"
#include "client/toolkit/WinBitmaps.h"
#include "game_room.h"
#include "window_events.h"

namespace {

namespace S = ServerGamePacket;

// SetUp connects with this session number and Packet posts with the same one, so the payloads
// reach the game as traffic of the open connection.
constexpr DWORD kSession = 93;
constexpr DWORD kOwnId = 0x0A000001;

// The supplies of the tests: 20 shop, 21 quest, 22 combinator, 23 container
// box, 24 bank-like store, 25 a shop without a phrase.
struct SupplyDef {
    // The three fields are what SetUp copies into the SupplyInfo it creates for each row.
    WORD id;
    BYTE type;
    // Counts from 1 into the phrases SetUp loads: 1 is "Hola forastero", 2 is "Vuelve pronto", and
    // 0 means that the supply says nothing.
    WORD textId;
};
// Supplies 22 to 24 carry phrase 1 although their cases expect a silent chat, which shows that a
// phrase is spoken by the shop and quest types and not by these.
constexpr SupplyDef kSupplies[] = {{20, 0, 1}, {21, 1, 2}, {22, 2, 1}, {23, 3, 1}, {24, 4, 1}, {25, 0, 0}};

std::vector<BYTE> Opened(WORD supplyId, DWORD money, std::vector<GameObjectEntry> objects) {
    std::vector<BYTE> out;
    // EXPECT is used because ASSERT returns without a value and so can't stand in a function that
    // returns the bytes.
    EXPECT_EQ(WritePacket(SupplyOpenedPacket{0, supplyId, money, std::move(objects)}, out), PacketResult::Ok);
    return out;
}

// Reads the lines back from the list box of the window rather than from the packet. A missing
// window and an empty list both give an empty vector, so a test that must tell them apart also
// checks FindWin.
std::vector<ItemLine> LootLines() {
    std::vector<ItemLine> lines;
    WindowRec* win = FindWin(kSupplyWin);
    for (ListBoxItem* item = win && win->listBoxes ? win->listBoxes->items : nullptr; item; item = item->next)
        if (const auto* e = reinterpret_cast<const InvItem*>(item->data)) lines.push_back({e->id, e->count, e->extra});
    return lines;
}

// Walks the whole window list, since FindWin gives back one window and wouldn't reveal a second
// one with the same id.
int LootWindows() {
    int n = 0;
    for (WindowRec* w = WinList; w; w = w->next) n += w->desc.id == kSupplyWin;
    return n;
}

class SupplyOpenedTest : public WindowSetTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the chat window and the
        // connection made here live inside it.
        WindowSetTest::SetUp();
        DebugLogFlag = 1;
        OpenChatWin();
        game_room::Connect(kSession, kOwnId);
        OwnPlayerId = kOwnId;
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        game_status = BRENMOOR;
        NetState = NETSTATE_NORMAL;
        for (const SupplyDef& s : kSupplies) {
            SupplyInfo* supply = CreateSupplyInfo(s.id);
            supply->type = s.type;
            supply->vendorTextId = s.textId;
        }
        const std::vector<BYTE> texts = WordCoded({"Hola forastero", "Vuelve pronto"});
        // ASSERT stops the set-up here if the phrases don't load, before any test looks for them
        // on the chat.
        ASSERT_EQ(ParseSuppliesTexts(texts.data(), texts.size(), &SuppliesTexts, &SuppliesTextCount),
                  SuppliesTextsResult::Ok);
        vendorName_ = "tendero Aldo";
        // The vendor and the box hold bare pointers into strings owned by the fixture, so these
        // strings must not be changed or resized once data() has been taken.
        vendor_.name = vendorName_.data();
        vendorActor_.kind = PLAYERCOM_VENDOR;
        vendorActor_.vendor = &vendor_;
        box_.name = boxName_.data();
        // The result is thrown away on purpose: the call moves logSeen_ past what the set-up
        // wrote, so a test's first NewLog returns just its own lines.
        NewLog();
    }
    void TearDown() override {
        CloseWin(FindWin(kSupplyWin));
        // The supplies, phrases, lists and object types are globals that outlive the fixture
        // object, so they are released by hand or the next test would start with them.
        FreeSuppliesInfo();
        FreeSuppliesTexts();
        FreeCatalogList(&CatalogItems, &CatalogItemCount);
        FreeObjectTypes();
        FreeInvItemList(&OtherItems, &OtherItemCount);
        BankMoney = 0;
        // SupplyActor and BoxInUse may point at vendorActor_ and box_, which are destroyed with
        // the fixture; left set, they would dangle.
        SupplyActor = nullptr;
        BoxInUse = nullptr;
        BoxInUseVar = 0;
        ShopSupplyId = SupplyWinSupplyId = 0;
        SupplyWinMode = 0;
        SupplyWinTitle[0] = 0;
        SetBusyCursor(0);
        game_room::Clear();
        NetState = NETSTATE_NONE;
        game_status = MENU;
        AuxWindowType = 0;
        CloseConsole();
        DebugLogFlag = 0;
        WindowSetTest::TearDown();
    }

    static std::vector<BYTE> WordCoded(const std::vector<std::string>& lines) {
        std::vector<BYTE> out;
        EXPECT_TRUE(BuildWordCodedFile(lines, &out));
        return out;
    }
    // Posts the bytes as they are, without checking them, so the same path serves both well-formed
    // payloads and the broken ones of MalformedPacketsAreDropped.
    static void Packet(const std::vector<BYTE>& payload) { game_room::PostPacket(kSession, S::SUPPLYOPENED, payload); }
    // Returns the chat lines added since the call before, with chatSeen_ as the reading position.
    // Calling it once per case keeps one case's phrase from being found in the next.
    std::string NewChat() {
        std::string all;
        for (const std::string& line : game_room::NewListLines(2, chatSeen_)) all += line + "\n";
        return all;
    }
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }
    // Object types 1 to 9, type 7 named "una balanza de cobre".
    static void ObjectTypes() {
        // Ten entries make index 9 the last valid one, which covers the types 5, 6, 7 and 9 that
        // the tests use. The braces zero the entries, so the others have no name.
        ObjectInfoCount = 10;
        ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
        ObjectInfo[7].name = CopyString("una balanza de cobre");
    }
    // Also runs after tests that never called ObjectTypes: the name is freed only when the array
    // exists, and delete[] accepts null. The name has to go before the array that holds its
    // pointer.
    static void FreeObjectTypes() {
        if (ObjectInfo) std::free(ObjectInfo[7].name);
        delete[] ObjectInfo;
        ObjectInfo = nullptr;
        ObjectInfoCount = 0;
    }

    // The initialiser belongs to boxName_ alone; vendorName_ starts empty and gets its text in
    // SetUp.
    std::string vendorName_, boxName_ = "Alambique";
    VendorData vendor_;
    PlayerCom vendorActor_;
    RoomBox box_{};
    int chatSeen_ = 0;
    std::size_t logSeen_ = 0;
};

TEST_F(SupplyOpenedTest, ALootOpensWindow66WithTheMoneyFirstAndAClanButtonForMembers) {
    struct Case {
        const char* what;
        DWORD money;
        std::vector<GameObjectEntry> objects;
        // A clan id other than 0 makes the player a member, which adds control 51 to the expected
        // 3 and 7.
        DWORD clan;
        std::vector<ItemLine> lines;
        std::vector<int> controls;
    };
    const Case cases[] = {
        {"nothing at all", 0, {}, 0, {}, {3, 7}},
        {"money only", 30, {}, 0, {{1, 30, 0}}, {3, 7}},
        {"objects, no money", 0, {{5, 2, 0}, {6, 1, 77}}, 0, {{5, 2, 0}, {6, 1, 77}}, {3, 7}},
        {"money first, then objects", 12, {{5, 2, 0}}, 0, {{1, 12, 0}, {5, 2, 0}}, {3, 7}},
        {"a clan member", 0, {{5, 1, 0}}, 4, {{5, 1, 0}}, {3, 7, 51}},
    };
    const int barHeight = WinFrameSet[1]->height;
    // The button's height follows from font 15, so the expected window height keeps up with the
    // font loaded instead of being a fixed number.
    const int buttonHeight = FontOf(15)->lineHeight - 2;
    for (const Case& c : cases) {
        SetClientClanId(c.clan);
        // Set before the packet so that the check for 0 below proves that the opening itself took
        // the busy cursor away.
        SetBusyCursor(1);
        // Supply id 0xffff stands for a loot instead of one of the supplies in kSupplies.
        Packet(Opened(0xffff, c.money, c.objects));
        WindowRec* win = FindWin(kSupplyWin);
        ASSERT_NE(win, nullptr) << c.what;
        // The window of the case before is still open when the packet arrives, so a count of 1
        // shows that a new loot replaces the old window instead of adding to it.
        EXPECT_EQ(LootWindows(), 1) << c.what;
        EXPECT_EQ(LootLines(), c.lines) << c.what;
        std::vector<int> controls;
        for (int i = 0; i < win->controlCount; ++i) controls.push_back(win->controls[i].type);
        EXPECT_EQ(controls, c.controls) << c.what;
        EXPECT_EQ(win->desc.layer, 3) << c.what;
        EXPECT_EQ(win->desc.width, 143) << c.what;
        EXPECT_EQ(win->desc.height, 150 + barHeight + buttonHeight + 40) << c.what;
        // The window is centred on a 640 by 480 screen with integer division: (640 - 143) / 2
        // gives 248.
        EXPECT_EQ(win->desc.x, (640 - 143) / 2) << c.what;
        EXPECT_EQ(win->desc.y, (480 - win->desc.height) / 2) << c.what;
        EXPECT_EQ(win->controls[0].width, 143) << c.what;
        ASSERT_NE(win->listBoxes, nullptr) << c.what;
        EXPECT_EQ(win->listBoxes, LootListBox) << c.what;
        EXPECT_EQ(win->listBoxes->desc.width, 133) << c.what;
        EXPECT_EQ(win->listBoxes->desc.height, 150) << c.what;
        EXPECT_EQ(BusyCursor, 0) << c.what;
        EXPECT_EQ(AuxWindowType, 0u) << c.what;
    }
    // Every line is drawn, and closing the window forgets its list.
    Frame();
    for (ListBoxItem* item = LootListBox->items; item; item = item->next) EXPECT_NE(item->image, nullptr);
    CloseWin(FindWin(kSupplyWin));
    EXPECT_EQ(LootListBox, nullptr);
    EXPECT_EQ(LootItems, nullptr);
}

// A loot line shows the amount and the object's name; money shows as
// "$ amount", so that it reads as money although the server names no object 1.
TEST_F(SupplyOpenedTest, TheLootsMoneyLineReadsAsMoney) {
    Packet(Opened(0xffff, 30, {{5, 2, 0}}));
    // The line images are checked after a frame has been drawn, as it is the drawing that makes
    // them.
    Frame();
    ASSERT_NE(LootListBox, nullptr);
    const ListBoxItem* money = LootListBox->items;
    ASSERT_NE(money, nullptr);
    ASSERT_NE(money->image, nullptr);
    // Draws the expected text on a block of the list's own width, line height and font, then
    // compares checksums. Any difference in size, background or the offset of 4 would change the
    // sum even for the same text.
    auto drawn = [&](const char* text) {
        BLOCK* line = NewFilledBlock(LootListBox->desc.width, LootListBox->desc.lineHeight, Rgb16(255, 0, 255), true);
        PrintFontText(LootListBox->desc.font, line, 4, 0, text, 1, 0);
        const std::uint32_t sum = ChecksumOf(line);
        FreeBlock(line);
        return sum;
    };
    EXPECT_EQ(ChecksumOf(money->image), drawn("$ 30"));
    // Guards the check above: it would fail if the sum came out the same whatever text was drawn.
    EXPECT_NE(ChecksumOf(money->image), drawn("30"));
    CloseWin(FindWin(kSupplyWin));
}

// Each object the server hands over from the loot takes its line out of the
// window; the last one closes the loot and tells the server.
TEST_F(SupplyOpenedTest, EachLootedObjectLeavesTheListAndTheLastClosesTheLoot) {
    // Static, so that the hook's lambda can reach it without a capture. It therefore keeps its
    // contents between runs of the test in one process and has to be cleared first.
    static std::vector<WORD> sent;
    sent.clear();
    GamePacketSinkHook = [](UINT, WORD type, const BYTE*, std::size_t) { sent.push_back(type); };
    ObjectTypes();
    SetClientMoney(100);
    Packet(Opened(0xffff, 40, {{5, 2, 0}, {6, 1, 0}}));
    // Plays the server's answer to a taking: one object of the given type and count, from loot
    // 0xffff, for the own player.
    auto take = [](WORD type, DWORD count) {
        std::vector<BYTE> out;
        EXPECT_EQ(WritePacket(SupplyResultPacket{0, 0xffff, kOwnId, 100, 0, {{type, count, 0}}}, out), PacketResult::Ok);
        game_room::PostPacket(kSession, S::GOTOBJECTSFROMSUPPLY, out);
    };
    // The last line goes first, then the money at the top, then the rest, so lines must be found
    // by their object and not by their position.
    const struct {
        WORD type;
        DWORD count;
        std::vector<ItemLine> left;
    } steps[] = {
        {6, 1, {{1, 40, 0}, {5, 2, 0}}},
        {1, 40, {{5, 2, 0}}},
        {5, 2, {}},
    };
    for (const auto& step : steps) {
        SetBusyCursor(1);
        take(step.type, step.count);
        EXPECT_EQ(LootLines(), step.left) << step.type;
        const bool last = step.left.empty();
        EXPECT_EQ(FindWin(kSupplyWin) == nullptr, last) << step.type;
        // The first two answers release the busy cursor. The last one leaves it at 1, together
        // with the CLOSESUPPLY that goes out to the server.
        EXPECT_EQ(BusyCursor, last ? 1 : 0) << step.type;
        // The vector gathers packets over all the steps, so this also proves that nothing was sent
        // before the last one and that the close was sent once.
        EXPECT_EQ(sent, last ? std::vector<WORD>{ClientGamePacket::CLOSESUPPLY} : std::vector<WORD>{}) << step.type;
    }
    // The hook is global and would go on collecting packets in later tests.
    GamePacketSinkHook = nullptr;
    ClearInv();
}

TEST_F(SupplyOpenedTest, EachSupplyTypeFillsItsListsAndOpensItsWindow) {
    ObjectTypes();
    struct Case {
        const char* what;
        WORD supply;
        bool actor;
        WORD boxObject;  // with the box in use; 0 none, 0xffff the box without an object
        DWORD money;
        // 0 means that no window opens, in which case game_status must stay at BRENMOOR.
        DWORD auxWindow;
        std::vector<WORD> catalogue;
        std::vector<ItemLine> trade;
        // 0 means not checked, because these globals may still hold the value of an earlier case.
        WORD shopId, supplyWinId;
        BYTE mode;
        const char* title;
        DWORD bankMoney;
        const char* chat;  // null: nothing said
    };
    const std::vector<GameObjectEntry> objects = {{5, 2, 0}, {6, 1, 9}};
    // The two cases of box object 7 differ in their title: the combinator takes the object's name
    // without its first word, while the store shows the box's own name.
    const Case cases[] = {
        {"shop, said by its vendor", 20, true, 0, 0, 6, {5, 6}, {}, 20, 0, 0, "", 0,
         "#rTendero Aldo dice '#xHola forastero#r'"},
        {"shop of a box: no speaker", 20, false, 0, 0, 6, {5, 6}, {}, 20, 0, 0, "", 0, "#x'Hola forastero'"},
        {"shop without a phrase", 25, true, 0, 0, 6, {5, 6}, {}, 25, 0, 0, "", 0, nullptr},
        {"quest: the actor's name as title", 21, true, 0, 0, 13, {}, {}, 0, 21, 2, "tendero Aldo", 0,
         "#rTendero Aldo dice '#xVuelve pronto#r'"},
        {"quest without an actor", 21, false, 0, 0, 13, {}, {}, 0, 21, 2, "", 0, "#x'Vuelve pronto'"},
        {"combinator: the box's name", 22, false, 0xffff, 0, 13, {}, {{5, 2, 0}, {6, 1, 9}}, 0, 22, 1,
         "Alambique", 0, nullptr},
        {"combinator: its object's name after the first blank", 22, false, 7, 0, 13, {}, {{5, 2, 0}, {6, 1, 9}},
         0, 22, 1, "balanza de cobre", 0, nullptr},
        {"container box: nothing", 23, true, 0, 40, 0, {}, {}, 0, 0, 0, "", 0, nullptr},
        {"store: money line first", 24, false, 7, 40, 5, {}, {{1, 40, 0}, {5, 2, 0}, {6, 1, 9}}, 0, 0, 0,
         "Alambique", 40, nullptr},
        {"store without money", 24, false, 0xffff, 0, 5, {}, {{5, 2, 0}, {6, 1, 9}}, 0, 0, 0, "Alambique", 0,
         nullptr},
    };
    for (const Case& c : cases) {
        // What an earlier opening left is emptied first.
        SetOtherItems({{9, 9, 9}});
        NewCatalogItem(&CatalogItems, &CatalogItemCount, 9);
        AuxWindowType = 0;
        game_status = BRENMOOR;
        SupplyActor = c.actor ? &vendorActor_ : nullptr;
        BoxInUse = c.boxObject ? &box_ : nullptr;
        // 0xffff is turned into 0 here: the box is in use but holds no object, so its own name has
        // to serve as the title.
        BoxInUseVar = c.boxObject == 0xffff ? 0 : c.boxObject;
        Packet(Opened(c.supply, c.money, objects));
        EXPECT_EQ(AuxWindowType, c.auxWindow) << c.what;
        EXPECT_EQ(game_status, c.auxWindow ? AUX_LOOP : BRENMOOR) << c.what;
        EXPECT_EQ(Ids(CatalogItems), c.catalogue) << c.what;
        EXPECT_EQ(Lines(OtherItems), c.trade) << c.what;
        if (c.shopId) {
            EXPECT_EQ(ShopSupplyId, c.shopId) << c.what;
        }
        if (c.supplyWinId) {
            EXPECT_EQ(SupplyWinSupplyId, c.supplyWinId) << c.what;
            EXPECT_EQ(SupplyWinMode, c.mode) << c.what;
        }
        // The title is compared for the windows 5 and 13 only; the shop, window 6, isn't held to
        // one.
        if (c.auxWindow && c.auxWindow != 6) {
            EXPECT_STREQ(SupplyWinTitle, c.title) << c.what;
        }
        EXPECT_EQ(BankMoney, c.bankMoney) << c.what;
        const std::string chat = NewChat();
        // Without a phrase nothing is quoted on the chat.
        const std::string said = c.chat ? c.chat : "'";
        // One check serves both ways. With a phrase the text must be there; without one the search
        // is for a bare quote mark, which both spoken forms contain, so it must not be found.
        EXPECT_EQ(chat.find(said) != std::string::npos, c.chat != nullptr) << c.what << ": " << chat;
        const std::string log = NewLog();
        if (c.chat && c.actor) {
            // The number logged is the supply's textId: 1 for shop 20 and 2 for quest 21, whose
            // line also ends in (-1).
            const char* line = c.auxWindow == 6 ? "supply->vendortextID==1" : "supply->vendortextID==2 (-1)";
            EXPECT_NE(log.find(line), std::string::npos) << c.what;
        }
        EXPECT_EQ(FindWin(kSupplyWin), nullptr) << c.what;
        EXPECT_EQ(ConsoleOpen, 0) << c.what;
        // Cleared so that the amount checked comes from the case's own packet: the store without
        // money follows the one that sets 40.
        BankMoney = 0;
        FreeCatalogList(&CatalogItems, &CatalogItemCount);
    }
}

TEST_F(SupplyOpenedTest, AnUnknownSupplyIsLoggedAndShowsNothing) {
    ObjectTypes();
    // Markers for the two lists. A known supply empties them, but an unknown one must leave both
    // as they were.
    SetOtherItems({{9, 9, 9}});
    NewCatalogItem(&CatalogItems, &CatalogItemCount, 9);
    Packet(Opened(99, 10, {{5, 1, 0}}));
    EXPECT_NE(NewLog().find("Can't get pointer to SUPPLYinfo [Invalid SupplyID[99]] ??"), std::string::npos);
    EXPECT_EQ(ConsoleOpen, 1);
    EXPECT_EQ(AuxWindowType, 0u);
    EXPECT_EQ(game_status, BRENMOOR);
    EXPECT_EQ(FindWin(kSupplyWin), nullptr);
    EXPECT_EQ(Lines(OtherItems), (std::vector<ItemLine>{{9, 9, 9}}));
    EXPECT_EQ(Ids(CatalogItems), std::vector<WORD>{9});
    EXPECT_EQ(NewChat().find("'"), std::string::npos);
}

TEST_F(SupplyOpenedTest, MalformedPacketsAreDropped) {
    const std::vector<BYTE> good = Opened(0xffff, 5, {{5, 1, 0}, {6, 2, 0}});
    std::vector<BYTE> countPast = good;
    // Bytes 10 and 11 hold the entry count, low byte first, after the ten bytes of the fields
    // before it. Here the low byte goes from 2 to 3.
    countPast[10] = 3;  // three entries counted, two sent
    std::vector<BYTE> huge = good;
    huge[10] = huge[11] = 0xff;
    std::vector<BYTE> longer = good;
    longer.push_back(0);
    // In order: no bytes at all, a payload that ends after the supply id, one byte short, one
    // entry too many counted, 65535 entries counted, and one byte left over at the end.
    const std::vector<BYTE> cases[] = {{}, {0, 0, 0, 0, 0xff, 0xff}, std::vector<BYTE>(good.begin(), good.end() - 1),
                                       countPast, huge, longer};
    for (const std::vector<BYTE>& payload : cases) {
        Packet(payload);
        EXPECT_EQ(FindWin(kSupplyWin), nullptr) << payload.size();
        // NewLog moves on with each call, so every payload must bring its own line about being
        // dropped.
        EXPECT_NE(NewLog().find("SUPPLYOPENED dropped"), std::string::npos) << payload.size();
    }
    // The untouched payload is accepted after all the broken ones, which shows that it was the
    // changes that got them dropped. Its three lines are the money and two objects.
    Packet(good);
    EXPECT_EQ(LootLines().size(), 3u);
}

}  // namespace
