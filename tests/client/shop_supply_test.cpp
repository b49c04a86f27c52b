// The shop and supply windows: the prices the client shows (the bargaining
// value out of range included), the give list sorted by id, the part of the
// camera background shown for the room box in use (outlines off the screen,
// not numbers, huge), and the windows run by the modal state with the
// server's answers posted through the game procedure: buying and selling
// move the objects and the money, giving empties the give list, closing
// gives back what was not given; malformed answers are dropped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/GameObjects.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "client/windows/ObjectCategories.h"
#include "client/windows/ObjectRows.h"
#include "game_room.h"
#include "item_list_view.h"
#include "platform/byteorder.h"
#include "platform/input.h"
#include "window_events.h"

namespace {

namespace C = ClientGamePacket;
namespace S = ServerGamePacket;

// Each case is one base price at one bargaining value. The expected prices fit a buying factor of
// 1.5 less a 250th of the value: 1.5 at 0, 1 at 125, 0 at 375. The selling price takes a factor of
// 0.5 plus a 250th of the value, drops the fraction, then halves: 100 at 250 gives 150, then 75.
// In the last row the product is held at 0xFFFFFFFF before the halving, which gives 0x7FFFFFFF.
TEST(ShopPricesTest, PricesFollowTheBargainingValueAndStayInRange) {
    const struct {
        DWORD base;
        WORD bargain;
        DWORD buy, sell;
    } cases[] = {
        {100, 0, 150, 25},
        {100, 125, 100, 50},
        {100, 250, 50, 75},
        {7, 1, 10, 1},  // 7 x 1.496 = 10.472; 7 x 0.504 = 3.528 -> 3, x 0.5 -> 1
        {0, 125, 0, 0},
        {100, 375, 0, 100},
        {100, 376, 0, 100},           // past 375 the vendor still asks nothing, never a negative price
        {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0x3FFFFFFFu},  // 1.5 x the largest base: held at the largest price
        {0xFFFFFFFFu, 65535, 0, 0x7FFFFFFFu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShopBuyPrice(c.base, c.bargain), c.buy) << c.base << " at " << c.bargain;
        EXPECT_EQ(ShopSellPrice(c.base, c.bargain), c.sell) << c.base << " at " << c.bargain;
    }
}

// Two entries share id 7 and differ in count and extra value, so the result shows whether the sort
// is stable: 70 must still stand before 71. An unstable sort could swap them and the packet would
// name the objects in another order than the list.
TEST(SupplyGiveListTest, TheListGoesSortedByIdEntriesOfOneIdInListOrder) {
    InvItem* list = nullptr;
    DWORD count = 0;
    // NewInvItem takes the extra value before the count, the other way round from ItemLine's
    // order, so {3, 2, 30} becomes two objects of id 3 with extra value 30.
    for (const ItemLine& l : std::vector<ItemLine>{{7, 1, 70}, {3, 2, 30}, {7, 3, 71}, {5, 4, 50}})
        NewInvItem(&list, &count, l.id, l.extra, l.count);
    const std::vector<GameObjectEntry> sorted = SortedGiveList(list, count);
    std::vector<ItemLine> lines;
    for (const GameObjectEntry& e : sorted) lines.push_back({e.type, e.count, e.value});
    EXPECT_EQ(lines, (std::vector<ItemLine>{{3, 2, 30}, {5, 4, 50}, {7, 1, 70}, {7, 3, 71}}));
    // A count larger than the list walks no further than the list.
    EXPECT_EQ(SortedGiveList(list, 1000).size(), 4u);
    // The count also limits the walk from the other side: with four entries and a count of 2, two
    // come back. The smaller of count and list length decides.
    EXPECT_EQ(SortedGiveList(list, 2).size(), 2u);
    FreeInvItemList(&list, &count);
}

// The expected areas start 30 left of the box, and 50 above a rectangle or 10 above an outline,
// then are held to the screen. The rectangle at 100, 200 starts at 70, 150; its height is 180
// because it ends at 330. The width is cut to the 150 passed in. For the outline at 200 to 260 by
// 100 to 180, the top is 90 and the last row 280, so the height is 191.
TEST(SupplyBoxRectTest, TheBoxPictureStaysOnTheScreen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<BoxPoint> points;  // empty: the rectangle
        BoxRect rect;
        SupplyBoxArea area;
    };
    // The last two rows show how the search for the smallest point begins: at 639 and 479, so with
    // no usable point the corner is 609, 469 with no size. A point with one coordinate that is not
    // a number is dropped whole, which leaves 300, 200 alone in the row above them and gives 270,
    // 190.
    const Case cases[] = {
        {"a rectangle", {}, {100, 200, 40, 30}, {70, 150, 150, 180}},
        {"a rectangle at the corner", {}, {10, 20, 40, 30}, {0, 0, 150, 150}},
        {"a rectangle of huge numbers", {}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, {639, 479, 150, 480}},
        {"a rectangle below zero", {}, {-0x7FFFFFFF, -0x7FFFFFFF, 10, 10}, {0, 0, 0, 0}},
        {"an outline", {{200.5f, 100.9f}, {260.2f, 180.0f}, {220.0f, 140.0f}}, {}, {170, 90, 150, 191}},
        {"an outline partly off the screen", {{-40.0f, -20.0f}, {30.0f, 40.0f}}, {}, {0, 0, 131, 141}},
        {"points that are not numbers are left out", {{nan, 5.0f}, {300.0f, 200.0f}, {5.0f, nan}}, {},
         {270, 190, 131, 111}},
        {"infinite and huge points", {{inf, -inf}, {1e30f, 1e30f}}, {}, {609, 0, 150, 480}},
        {"no point is a number", {{nan, nan}}, {}, {609, 469, 0, 0}},
    };
    for (const Case& c : cases) {
        RoomBox box{};
        box.rect = c.rect;
        // The case is const and the box wants a pointer to points it could change, so the points
        // are copied. The copy must outlive the SupplyBoxRect call, since the box only borrows it.
        std::vector<BoxPoint> points = c.points;
        box.pointCount = static_cast<BYTE>(points.size());
        // A null pointer with a count of zero is what makes the box fall back to its rectangle.
        box.points = points.empty() ? nullptr : points.data();
        const SupplyBoxArea a = SupplyBoxRect(box, 150);
        EXPECT_EQ(a.left, c.area.left) << c.what;
        EXPECT_EQ(a.top, c.area.top) << c.what;
        EXPECT_EQ(a.width, c.area.width) << c.what;
        EXPECT_EQ(a.height, c.area.height) << c.what;
        // These bounds hold for the corner alone. The width and height are not cut at the screen's
        // edge: a corner at 639 with a width of 150 is an expected result above.
        EXPECT_GE(a.left, 0) << c.what;
        EXPECT_LE(a.left, 639) << c.what;
        EXPECT_GE(a.top, 0) << c.what;
        EXPECT_LE(a.top, 479) << c.what;
    }
}

// ---- The windows in the modal state ----

constexpr DWORD kSession = 93;
constexpr DWORD kOwnId = 0x0A000001;
// SetUp gives these three supplies the types 0, 1 and 2 in this order, and the type decides which
// windows open.
constexpr WORD kShopId = 20, kQuestId = 21, kCombinatorId = 22;
// The ids are also indexes into ObjectInfo, so a new one must stay below the ObjectInfoCount set
// in SetUp. Id 1 is taken there by the coins.
constexpr WORD kSword = 2, kHelmet = 3, kRing = 4, kStone = 5, kPotion = 6, kTonic = 7;

// A packet as the client handed it to the network. The defaulted comparison lets a test compare
// type and payload in one EXPECT_EQ, so a byte too many fails as surely as a wrong one.
struct Sent {
    WORD type;
    std::vector<BYTE> bytes;
    bool operator==(const Sent&) const = default;
};
std::vector<Sent> SentPackets;
// Stands in for the network through GamePacketSinkHook. The bytes are copied because the tests
// look at them after the sending call has returned.
void Capture(UINT, WORD type, const BYTE* data, std::size_t size) {
    SentPackets.push_back({type, std::vector<BYTE>(data, data + size)});
}

// Builds a payload from pairs of size in bytes and value, lowest byte first: {2, 6}, {4, 3} gives
// 06 00 03 00 00 00. A size may not pass 8, the width of the value that is shifted.
std::vector<BYTE> Bytes(std::initializer_list<std::pair<int, std::uint64_t>> fields) {
    std::vector<BYTE> out;
    for (const auto& [size, value] : fields)
        for (int i = 0; i < size; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
    return out;
}

// Each test starts from a connected client in the world with 100 coins, three supplies and a small
// object table, and catches what the client sends in SentPackets. Server answers go in through
// Post, so the real packet handlers run. The state is global, so whatever SetUp or a test changes
// has to be put back in TearDown.
class ShopSupplyWindowTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        InitInputFields();
        DebugLogFlag = 1;
        OpenChatWin();
        game_room::Connect(kSession, kOwnId);
        OwnPlayerId = kOwnId;
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        // At 125 the buying factor is 1 and the selling price is half the base, so a sword costs
        // 40 and a potion sells for 6. The sums of money in the tests rest on this.
        plat::StoreU16(ClientCharacter + 75, 125);  // prices at the base price
        SetClientMoney(100);
        game_status = BRENMOOR;
        NetState = NETSTATE_NORMAL;
        SentPackets.clear();
        GamePacketSinkHook = Capture;
        for (const auto& [id, type] : {std::pair{kShopId, 0}, {kQuestId, 1}, {kCombinatorId, 2}}) {
            SupplyInfo* s = CreateSupplyInfo(id);
            s->type = static_cast<BYTE>(type);
        }
        ObjectInfoCount = 10;
        // The braces zero the entries, so ids that are not filled below have null names and
        // images, which TearDown relies on when it frees the table.
        ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
        const struct {
            WORD id;
            const char* name;
            DWORD price;
            BYTE flags;
        } types[] = {{1, "unas monedas", 0, 0},     {kSword, "una espada", 40, 0}, {kHelmet, "un casco", 35, 0},
                     {kRing, "un anillo", 90, 3},   {kStone, "una piedra", 0, 0},  {kPotion, "una poci\xf3n", 12, 0},
                     {kTonic, "un t\xf3nico", 25, 0}};
        for (const auto& t : types) {
            ObjectInfo[t.id].id = t.id;
            ObjectInfo[t.id].name = CopyString(t.name);
            ObjectInfo[t.id].basePrice = t.price;
            // The ring's flags of 3 make it both unsellable and unique; the refusal test needs
            // both.
            ObjectInfo[t.id].flags = t.flags;
            ObjectInfo[t.id].objectClass = 3;
            // Each object gets a block of its own, because TearDown frees one per entry. A shared
            // block would be freed more than once.
            ObjectInfo[t.id].image = NewFilledBlock(32, 32, Rgb16(120, 90, 40), false);
            ObjectInfo[t.id].imageName = CopyString("objeto.pcx");
        }
    }
    void TearDown() override {
        // A test may end, or fail, with the window still open. It is closed first, while the lists
        // and object table its windows draw from still exist.
        if (game_status == AUX_LOOP) CloseAuxWindow();
        EndAuxLoop();
        CloseConsole();
        CloseAllWins();
        FreeGameItemLists();
        FreeSocialLists();
        FreeSuppliesInfo();
        // The names came from CopyString and go back with free, while the table itself came from
        // new[] and needs delete[]. The strings must go first, as they are reached through the
        // table.
        for (WORD i = 0; i < ObjectInfoCount; ++i) {
            std::free(ObjectInfo[i].name);
            std::free(ObjectInfo[i].imageName);
            if (ObjectInfo[i].image) FreeBlock(ObjectInfo[i].image);
        }
        delete[] ObjectInfo;
        ObjectInfo = nullptr;
        ObjectInfoCount = 0;
        // Cleared so that later tests do not send their packets into this file's list.
        GamePacketSinkHook = nullptr;
        AmountContext = nullptr;
        PendingWinAction = 0;
        ObjectWinWaiting = SupplyTransferPending = 0;
        EndWorldLoop = 0;
        MenuDone = 0;
        EndAuxLoopFlag = 0;
        AuxWindowType = 0;
        SetBusyCursor(0);
        game_room::Clear();
        NetState = NETSTATE_NONE;
        game_status = MENU;
        DebugLogFlag = 0;
        WindowSetTest::TearDown();
    }
    static void Post(WORD type, const std::vector<BYTE>& payload) { game_room::PostPacket(kSession, type, payload); }
    static std::vector<BYTE> Result(WORD supply, DWORD money, WORD code, std::vector<GameObjectEntry> objects,
                                    DWORD player = kOwnId) {
        // The one layout serves both the 207 and the 209 answers. The money is the player's new
        // balance, not a difference, and the player defaults to the client's own id because
        // answers for another player are dropped.
        std::vector<BYTE> out;
        EXPECT_EQ(WritePacket(SupplyResultPacket{0, supply, player, money, code, std::move(objects)}, out),
                  PacketResult::Ok);
        return out;
    }
    // The supply opened by the server and the modal state entered.
    void Open(WORD supply, std::vector<GameObjectEntry> objects) {
        std::vector<BYTE> out;
        ASSERT_EQ(WritePacket(SupplyOpenedPacket{0, supply, 0, std::move(objects)}, out), PacketResult::Ok);
        // The packet alone switches the state to AUX_LOOP; InitAuxLoop and a first frame must
        // follow before the list boxes can be used. A failed ASSERT returns from this helper only,
        // so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        Post(S::SUPPLYOPENED, out);
        ASSERT_EQ(game_status, AUX_LOOP);
        InitAuxLoop();
        ASSERT_EQ(FrameAuxLoop(), 1);
    }
    // Gives the first line whose object has this id, or null for a null box or an id not listed.
    // It reads the line's data as an InvItem, so it cannot be used on the quest list, whose lines
    // are QuestLine.
    static ListBoxItem* LineOf(ListBox* box, WORD id) {
        for (ListBoxItem* i = box ? box->items : nullptr; i; i = i->next)
            if (i->data && reinterpret_cast<const InvItem*>(i->data)->id == id) return i;
        return nullptr;
    }
    // The amount window open with that amount typed, accepted.
    static void AcceptAmount(DWORD amount) {
        // Objects and money have separate amount windows; whichever is open is accepted. The text
        // is written straight into InputLine, replacing what stood there, before the accept reads
        // it.
        WindowRec* w = FindWin(kAmountWin);
        if (!w) w = FindWin(kMoneyAmountWin);
        ASSERT_NE(w, nullptr) << "no amount window";
        std::snprintf(InputLine.text, sizeof InputLine.text, "%u", static_cast<unsigned>(amount));
        AcceptAmountWin(w);
    }
    // A click on a button of the window's shared buttons.
    void ClickButton(int slot) {
        const CheckButton& b = MenuButtons[slot];
        // The first frame sees the pointer over the button with nothing pressed, the second sees
        // the press.
        MoveMouse(b.x + b.width / 2, b.y + b.height / 2);
        FrameAuxLoop();
        MouseState.LeftDown = MouseState.LeftClick = 1;
        FrameAuxLoop();
    }
    // Reading moves chatSeen_ on, so each call gives just the lines added since the last. A call
    // whose result is ignored drops older lines, so that a later find cannot match them.
    std::string NewChat() {
        std::string all;
        for (const std::string& line : game_room::NewListLines(2, chatSeen_)) all += line + "\n";
        return all;
    }
    int chatSeen_ = 0;
};

// Buying: the catalogue's line clicked, the amount accepted, 206 sent; the
// server's 207 brings the objects into the inventory list and sets the money.
// Selling the same way with 208 and 209.
TEST_F(ShopSupplyWindowTest, BuyingAndSellingMoveTheObjectsAndTheMoney) {
    AddInv(kHelmet, 1, 0);
    AddInv(kPotion, 5, 0x11);
    ASSERT_NO_FATAL_FAILURE(Open(kShopId, {{kSword, 1, 0}, {kPotion, 1, 0}}));
    EXPECT_EQ(AuxWindowType, 6u);
    ASSERT_NE(ShopInventoryListBox, nullptr);
    ASSERT_NE(ShopOfferListBox, nullptr);
    EXPECT_EQ(FindWin(kShopInventoryWin)->desc.hidden, 0);
    // The third number of an offer line is the price worked out by the client, 40 and 12, though
    // the server's entries carried 0 there.
    EXPECT_EQ(ListLines(ShopOfferListBox), (std::vector<ItemLine>{{kSword, 1, 40}, {kPotion, 1, 12}}));
    EXPECT_EQ(ListLines(ShopInventoryListBox), (std::vector<ItemLine>{{kHelmet, 1, 0}, {kPotion, 5, 0x11}}));

    OnShopOfferClick(ShopOfferListBox, LineOf(ShopOfferListBox, kSword));
    EXPECT_EQ(PendingWinAction, 6u);
    AcceptAmount(2);
    ASSERT_EQ(SentPackets.size(), 1u);
    // The fields are the object's id, the amount and an extra value of 0. The price is not sent;
    // the server settles the money in its answer.
    EXPECT_EQ(SentPackets[0], (Sent{C::REQUESTOBJECTFROMSUPPLY, Bytes({{2, kSword}, {4, 2}, {4, 0}})}));
    // Two swords at 40 leave 20 of the 100 coins.
    Post(S::GOTOBJECTSFROMSUPPLY, Result(kShopId, 20, 0, {{kSword, 2, 0}}));
    EXPECT_EQ(ClientMoney(), 20u);
    EXPECT_EQ(Lines(InventoryItems), (std::vector<ItemLine>{{kHelmet, 1, 0}, {kPotion, 5, 0x11}, {kSword, 2, 0}}));
    EXPECT_EQ(ListLines(ShopInventoryListBox), Lines(InventoryItems));
    EXPECT_NE(NewChat().find("80"), std::string::npos) << "the price paid is told";

    SentPackets.clear();
    OnShopInventoryClick(ShopInventoryListBox, LineOf(ShopInventoryListBox, kPotion));
    EXPECT_EQ(PendingWinAction, 5u);
    AcceptAmount(3);
    ASSERT_EQ(SentPackets.size(), 1u);
    // A giving packet starts with its number of entries, then has id, amount and extra value for
    // each. The 0x11 must travel with the potion to tell which stack it comes from.
    EXPECT_EQ(SentPackets[0], (Sent{C::GIVEOBJECTSTOSUPPLY, Bytes({{2, 1}, {2, kPotion}, {4, 3}, {4, 0x11}})}));
    // Three potions at 6 bring the 20 coins to 38, and the stack of five keeps two.
    Post(S::OBJECTSGIVENTOSUPPLY, Result(kShopId, 38, 0, {{kPotion, 3, 0x11}}));
    EXPECT_EQ(ClientMoney(), 38u);
    EXPECT_EQ(ListLines(ShopInventoryListBox), (std::vector<ItemLine>{{kHelmet, 1, 0}, {kPotion, 2, 0x11}, {kSword, 2, 0}}));

    // The close button asks the server; its answer ends the window.
    SentPackets.clear();
    ClickButton(0);
    ASSERT_EQ(SentPackets.size(), 1u);
    EXPECT_EQ(SentPackets[0].type, C::CLOSESUPPLY);
    Post(S::SUPPLYCLOSED, Bytes({{4, 0}, {2, kShopId}}));
    // The answer changes the state at once, but the windows are freed by EndAuxLoop, so the null
    // checks come after it.
    EXPECT_EQ(game_status, BRENMOOR);
    EndAuxLoop();
    EXPECT_EQ(ShopInventoryListBox, nullptr);
    EXPECT_EQ(FindWin(kShopOfferWin), nullptr);
}

// The road a player takes, by mouse messages through the modal state's
// frames: a press and a release on a line of the vendor's offer opens the
// amount window and its accept button sends the purchase; a line of the
// inventory opens it for a sale, which Escape closes unsent and the accept
// sends; the close button asks the server to end the shop.
TEST_F(ShopSupplyWindowTest, APlayerBuysAndSellsWithTheMouse) {
    AddInv(kPotion, 5, 0x11);
    ASSERT_NO_FATAL_FAILURE(Open(kShopId, {{kSword, 1, 0}, {kPotion, 1, 0}}));
    auto frame = [] { FrameAuxLoop(); };
    // The point is taken from the list box as it lies on the screen, so the click goes through the
    // same hit test as a player's.
    const ScreenPoint sword = LineAt(ShopOfferListBox, 0);
    Click(sword.x, sword.y, frame);
    WindowRec* amount = FindWin(kAmountWin);
    ASSERT_NE(amount, nullptr) << "the click on the offer's line opened no amount window";
    EXPECT_EQ(PendingWinAction, 6u);
    const ScreenPoint accept = ControlAt(amount, 13);
    Click(accept.x, accept.y, frame);
    ASSERT_EQ(SentPackets.size(), 1u);
    // Nothing was typed, so the amount is the one the window opens with, 1.
    EXPECT_EQ(SentPackets[0], (Sent{C::REQUESTOBJECTFROMSUPPLY, Bytes({{2, kSword}, {4, 1}, {4, 0}})}));
    EXPECT_EQ(FindWin(kAmountWin), nullptr);

    SentPackets.clear();
    const ScreenPoint potion = LineAt(ShopInventoryListBox, 0);
    Click(potion.x, potion.y, frame);
    ASSERT_NE(FindWin(kAmountWin), nullptr) << "the click on the inventory's line opened no amount window";
    EXPECT_EQ(PendingWinAction, 5u);
    PressKey(VK_ESCAPE, frame);
    EXPECT_EQ(FindWin(kAmountWin), nullptr) << "Escape left the amount window open";
    EXPECT_TRUE(SentPackets.empty());
    Click(potion.x, potion.y, frame);
    amount = FindWin(kAmountWin);
    ASSERT_NE(amount, nullptr);
    const ScreenPoint sell = ControlAt(amount, 13);
    Click(sell.x, sell.y, frame);
    ASSERT_EQ(SentPackets.size(), 1u);
    EXPECT_EQ(SentPackets[0], (Sent{C::GIVEOBJECTSTOSUPPLY, Bytes({{2, 1}, {2, kPotion}, {4, 1}, {4, 0x11}})}));

    SentPackets.clear();
    // 106 is the 100 coins plus one potion sold at 6. The purchase above was left unanswered, so
    // its 40 coins were not taken.
    Post(S::OBJECTSGIVENTOSUPPLY, Result(kShopId, 106, 0, {{kPotion, 1, 0x11}}));
    const CheckButton& close = MenuButtons[0];
    Click(close.x + close.width / 2, close.y + close.height / 2, frame);
    ASSERT_EQ(SentPackets.size(), 1u);
    EXPECT_EQ(SentPackets[0].type, C::CLOSESUPPLY);
}

TEST_F(ShopSupplyWindowTest, TheShopRefusesWhatItCannotSellOrBuy) {
    AddInv(kRing, 1, 0);
    AddInv(kStone, 1, 0);
    ASSERT_NO_FATAL_FAILURE(Open(kShopId, {{kRing, 1, 0}, {kSword, 1, 0}}));
    NewChat();
    // Built after Open because it copies the list box pointers, which exist from then on.
    const struct {
        const char* what;
        ListBox* box;
        WORD id;
        const char* said;
    } cases[] = {
        {"a ring not sellable", ShopInventoryListBox, kRing, GetText(937)},
        {"a worthless stone without a vendor", ShopInventoryListBox, kStone, GetText(938)},
        {"a unique ring already held", ShopOfferListBox, kRing, GetText(1020)},
    };
    for (const auto& c : cases) {
        // Reset for each case, so that a 0 afterwards shows this click started nothing.
        PendingWinAction = 0;
        (c.box == ShopOfferListBox ? OnShopOfferClick : OnShopInventoryClick)(c.box, LineOf(c.box, c.id));
        EXPECT_EQ(PendingWinAction, 0u) << c.what;
        EXPECT_EQ(FindWin(kAmountWin), nullptr) << c.what;
        EXPECT_NE(NewChat().find(c.said), std::string::npos) << c.what;
    }
    // A purchase whose price passes 32 bits is not asked for.
    OnShopOfferClick(ShopOfferListBox, LineOf(ShopOfferListBox, kSword));
    // 200000000 swords at 40 come to 8000000000, past the 4294967295 that 32 bits hold. A wrapped
    // product would look like a smaller, valid price.
    AcceptAmount(200000000);
    EXPECT_TRUE(SentPackets.empty());
    EXPECT_NE(FindWin(kAmountWin), nullptr) << "the window stays for another amount";
}

// Combining: two potions and the helmet moved into the give list, given at
// once sorted by id; the answer takes them from the give list and brings the
// tonic; what is left in the give list goes back at the close.
TEST_F(ShopSupplyWindowTest, GivingSendsTheListSortedAndTheCloseGivesBackTheRest) {
    AddInv(kPotion, 5, 0);
    AddInv(kHelmet, 1, 0);
    ASSERT_NO_FATAL_FAILURE(Open(kCombinatorId, {}));
    EXPECT_EQ(AuxWindowType, 13u);
    EXPECT_EQ(MenuButtons[0].state, 2) << "the give button waits for something to give";
    // Give with nothing: only text 925.
    NewChat();
    ClickButton(0);
    EXPECT_TRUE(SentPackets.empty());

    auto move = [&](WORD id, DWORD amount) {
        // The line is looked up again for each move, since an accepted amount changes the list and
        // may remove the line.
        OnSupplyInventoryClick(SupplyInventoryListBox, LineOf(SupplyInventoryListBox, id));
        AcceptAmount(amount);
    };
    move(kPotion, 2);
    move(kHelmet, 1);
    // The give list keeps the order of the moves, potion before helmet. The packet below has the
    // helmet first, as id 3 sorts before 6, so the sorting is done on sending and the list is left
    // as it was.
    EXPECT_EQ(Lines(OtherItems), (std::vector<ItemLine>{{kPotion, 2, 0}, {kHelmet, 1, 0}}));
    EXPECT_EQ(Lines(InventoryItems), (std::vector<ItemLine>{{kPotion, 3, 0}}));
    EXPECT_EQ(MenuButtons[0].state, 0);
    ClickButton(0);
    ASSERT_EQ(SentPackets.size(), 1u);
    EXPECT_EQ(SentPackets[0], (Sent{C::GIVEOBJECTSTOSUPPLY,
                                    Bytes({{2, 2}, {2, kHelmet}, {4, 1}, {4, 0}, {2, kPotion}, {4, 2}, {4, 0}})}));
    EXPECT_EQ(BusyCursor, 1);
    // The combinator takes the potions only and makes a tonic.
    Post(S::OBJECTSGIVENTOSUPPLY, Result(kCombinatorId, 100, 0, {{kPotion, 2, 0}}));
    // The exchange takes two answers: the first removes what was accepted from the give list, the
    // second brings the product into the inventory. The busy cursor is checked once both are in.
    Post(S::GOTOBJECTSFROMSUPPLY, Result(kCombinatorId, 100, 0, {{kTonic, 1, 0}}));
    EXPECT_EQ(BusyCursor, 0);
    EXPECT_EQ(Lines(OtherItems), (std::vector<ItemLine>{{kHelmet, 1, 0}}));
    EXPECT_EQ(Lines(InventoryItems), (std::vector<ItemLine>{{kPotion, 3, 0}, {kTonic, 1, 0}}));
    EXPECT_EQ(ListLines(SupplyInventoryListBox).back(), (ItemLine{kTonic, 1, 0}));
    SentPackets.clear();
    ClickButton(1);
    ASSERT_EQ(SentPackets.size(), 1u);
    EXPECT_EQ(SentPackets[0].type, C::CLOSESUPPLY);
    // No answer to the close has been posted yet: the helmet is back as soon as the request is
    // sent, added at the end of the inventory.
    EXPECT_EQ(Lines(InventoryItems), (std::vector<ItemLine>{{kPotion, 3, 0}, {kTonic, 1, 0}, {kHelmet, 1, 0}}));
}

// The give list's line under the pointer is highlighted and becomes the
// object whose description the modal frame draws.
TEST_F(ShopSupplyWindowTest, TheGiveListsLineUnderThePointerIsTheHoveredObject) {
    AddInv(kHelmet, 1, 0);
    ASSERT_NO_FATAL_FAILURE(Open(kCombinatorId, {}));
    // The give list starts empty, so the helmet is moved into it first to have a line to point at.
    OnSupplyInventoryClick(SupplyInventoryListBox, LineOf(SupplyInventoryListBox, kHelmet));
    AcceptAmount(1);
    ListBoxItem* line = LineOf(SupplyGoodsListBox, kHelmet);
    ASSERT_NE(line, nullptr);
    HoveredObjectId = 0;
    // A null line stands for a row without an object; drawing it must leave the hovered object
    // alone.
    DrawInventoryPanelRow(SupplyGoodsListBox, nullptr, 279, 80);
    EXPECT_EQ(HoveredObjectId, 0u);
    DrawInventoryPanelRow(SupplyGoodsListBox, line, 279, 80);
    EXPECT_EQ(HoveredObjectId, kHelmet);
}

// A quest's delivery: its answer's supplies text and the reward.
TEST_F(ShopSupplyWindowTest, AQuestDeliveryBringsItsReward) {
    // The two texts are numbered from 1 where they are used: the quest line refers to text 1, and
    // the reward's code 2 picks "Gracias".
    const std::vector<BYTE> texts = [] {
        std::vector<BYTE> out;
        EXPECT_TRUE(BuildWordCodedFile({"Trae un casco", "Gracias"}, &out));
        return out;
    }();
    ASSERT_EQ(ParseSuppliesTexts(texts.data(), texts.size(), &SuppliesTexts, &SuppliesTextCount),
              SuppliesTextsResult::Ok);
    AddInv(kHelmet, 1, 0);
    // The giver's quests: one for anyone, one hidden, one of a level too high,
    // one that asks for nothing; only the first is listed.
    FreeSuppliesInfo();
    // The supplies made in SetUp were just dropped, so the quest is made anew. The calls below
    // name no parent: an object belongs to the supply made before it and a component to the object
    // made before it, so their order matters.
    CreateSupplyInfo(kQuestId)->type = 1;
    const struct {
        WORD reward;
        BYTE hidden, level;
        bool asks;
    } quests[] = {{kTonic, 0, 0, true}, {kSword, 1, 0, true}, {kRing, 0, 99, true}, {kPotion, 0, 0, false}};
    for (const auto& q : quests) {
        SupplyObject* o = CreateSupplyObject(q.reward);
        o->name = StrDup("Trae un casco");
        o->byte26 = q.hidden;
        o->requiredLevel = q.level;
        // All 16 bits are set so that the character's class does not hide a quest; each of the
        // other three is to be left out for its own reason alone.
        o->classMask = 0xffff;
        o->value30 = 1;
        if (q.asks) AddSupplyComponent(kHelmet);
    }
    ASSERT_NO_FATAL_FAILURE(Open(kQuestId, {}));
    EXPECT_EQ(FindWin(kSupplyQuestsWin)->desc.hidden, 0) << "a quest shows its quests";
    const ListBox* questList = FindWin(kSupplyQuestsWin)->listBoxes;
    ASSERT_NE(questList, nullptr);
    // One line out of four quests; the checks below make sure it is the tonic's and not another
    // that slipped through.
    ASSERT_EQ(questList->itemCount, 1);
    const auto* line = reinterpret_cast<const QuestLine*>(questList->items->data);
    EXPECT_STREQ(line->text, "Trae un casco");
    EXPECT_EQ(line->rewardId, kTonic);
    EXPECT_EQ(line->supplyText, 1);
    OnSupplyInventoryClick(SupplyInventoryListBox, LineOf(SupplyInventoryListBox, kHelmet));
    AcceptAmount(1);
    ClickButton(0);
    Post(S::OBJECTSGIVENTOSUPPLY, Result(kQuestId, 100, 0, {{kHelmet, 1, 0}}));
    // Drops what the delivery itself said, so "Gracias" can come from the reward's answer alone.
    NewChat();
    Post(S::GOTOBJECTSFROMSUPPLY, Result(kQuestId, 100, 2, {{kTonic, 1, 0}}));
    EXPECT_NE(NewChat().find("Gracias"), std::string::npos);
    EXPECT_EQ(Lines(OtherItems), std::vector<ItemLine>{});
    EXPECT_EQ(Lines(InventoryItems), (std::vector<ItemLine>{{kTonic, 1, 0}}));
    EXPECT_EQ(MenuButtons[0].state, 2) << "nothing left to give";
    // TearDown does not free the texts, so the test that loaded them does.
    FreeSuppliesTexts();
}

// Whatever these packets carry, nothing is read past, no count or money
// turns negative, and a malformed one changes nothing.
TEST_F(ShopSupplyWindowTest, MalformedAnswersOfTheseFamiliesAreDropped) {
    AddInv(kPotion, 2, 0);
    ASSERT_NO_FATAL_FAILURE(Open(kShopId, {{kSword, 1, 0}}));
    // The count stands at byte 16, after 4 bytes, the supply's 2, the player's 4, the money's 4
    // and the code's 2. One 10-byte entry follows it, 28 bytes in all. Its money of 7 differs from
    // the 100 held, so a packet taken by mistake shows.
    const std::vector<BYTE> good = Result(kShopId, 7, 0, {{kSword, 1, 0}});
    std::vector<BYTE> countPast = good;
    countPast[16] = 2;  // two entries counted, one sent
    std::vector<BYTE> hugeCount = good;
    hugeCount[16] = hugeCount[17] = 0xff;
    std::vector<BYTE> longer = good;
    longer.push_back(0);
    const struct {
        const char* what;
        WORD type;
        std::vector<BYTE> payload;
    } cases[] = {
        {"207 empty", S::GOTOBJECTSFROMSUPPLY, {}},
        {"207 cut in its header", S::GOTOBJECTSFROMSUPPLY, std::vector<BYTE>(good.begin(), good.begin() + 9)},
        {"207 cut in its entry", S::GOTOBJECTSFROMSUPPLY, std::vector<BYTE>(good.begin(), good.end() - 1)},
        {"207 counting past its entries", S::GOTOBJECTSFROMSUPPLY, countPast},
        {"207 counting 65535", S::GOTOBJECTSFROMSUPPLY, hugeCount},
        {"207 with a byte more", S::GOTOBJECTSFROMSUPPLY, longer},
        {"207 of an unknown supply", S::GOTOBJECTSFROMSUPPLY, Result(99, 7, 0, {{kSword, 1, 0}})},
        {"207 for another player", S::GOTOBJECTSFROMSUPPLY, Result(kShopId, 7, 0, {{kSword, 1, 0}}, 5)},
        {"209 cut", S::OBJECTSGIVENTOSUPPLY, std::vector<BYTE>(good.begin(), good.end() - 3)},
        {"209 counting past its entries", S::OBJECTSGIVENTOSUPPLY, countPast},
        {"209 for another player", S::OBJECTSGIVENTOSUPPLY, Result(kShopId, 7, 0, {{kPotion, 2, 0}}, 5)},
        {"210 cut", S::SUPPLYDENIED, Bytes({{4, 0}, {2, kShopId}})},
        {"205 cut", S::SUPPLYCLOSED, Bytes({{4, 0}, {1, 0}})},
        {"205 long", S::SUPPLYCLOSED, Bytes({{4, 0}, {2, kShopId}, {1, 0}})},
    };
    // Nothing is reset between cases: a packet that got through would also fail the cases after
    // it, so the first failure named is the one to look at.
    for (const auto& c : cases) {
        Post(c.type, c.payload);
        EXPECT_EQ(ClientMoney(), 100u) << c.what;
        EXPECT_EQ(Lines(InventoryItems), (std::vector<ItemLine>{{kPotion, 2, 0}})) << c.what;
        EXPECT_EQ(game_status, AUX_LOOP) << c.what;
        EXPECT_EQ(AuxWindowType, 6u) << c.what;
    }
    // A sale of more than held takes what is held, never below zero; a
    // reason past the table is named as undefined.
    Post(S::OBJECTSGIVENTOSUPPLY, Result(kShopId, 130, 0, {{kPotion, 9, 0}}));
    // Nine potions are taken from a stack of two. The entry goes altogether, where an unsigned
    // subtraction would have left a huge count.
    EXPECT_EQ(Lines(InventoryItems), std::vector<ItemLine>{});
    Post(S::SUPPLYDENIED, Bytes({{4, 0}, {2, kShopId}, {1, 200}}));
    EXPECT_NE(NewChat().find("Undefined"), std::string::npos);
}

}  // namespace
