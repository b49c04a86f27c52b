// The trade and bank windows' rules: the bank's slot and bag counters and
// the refusals they give (signed 64-bit, never wrapped), the carried weight
// with the other party's offers (64-bit), the request packets byte for byte,
// the accept button's selected state, and the server's answers of these
// families, malformed or out of bounds, dropped or cut so that no count or
// money goes negative and no list is read past; the bank copy stays out of
// the character record; an unknown container status ends the game.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/GameMouse.h"
#include "client/gameplay/GameObjects.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/AmountWin.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/GameWinId.h"
#include "client/windows/GameWinNet.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "object_table.h"
#include "platform/byteorder.h"
#include "platform/input.h"
#include "window_events.h"

namespace {

constexpr WORD kSword = 2, kPotion = 102, kBag = 120, kShrinkingBag = 121, kHugeBag = 122, kRing = 130, kAnvil = 140;

struct Sent {
    WORD type;
    std::vector<BYTE> bytes;
    bool operator==(const Sent&) const = default;
};
std::vector<Sent> Packets;

std::vector<BYTE> Slot(WORD id, DWORD count, DWORD extra = 0) {
    std::vector<BYTE> b(10);
    plat::StoreU16(b.data(), id);
    plat::StoreU32(b.data() + 2, count);
    plat::StoreU32(b.data() + 6, extra);
    return b;
}

class TradeBankTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        object_table::Load({{1, "unas monedas", 0},
                            {kSword, "una espada", 1, 0, 1, 0, 3},
                            {kPotion, "una poci\xf3n", 3, 1, 1, 20, 3},
                            {kBag, "una bolsa", 7, 0, 1, 10, 1},
                            {kShrinkingBag, "una bolsa rota", 7, 0, 1, -5, 1},
                            {kHugeBag, "una bolsa sin fondo", 7, 0, 1, 0x7fffffff, 1},
                            {kRing, "un anillo", 19, 0, 1, 0, 1, 3},  // unique, not storable
                            {kAnvil, "un yunque", 1, 0, 1, 0, 255}});
        Packets.clear();
        GamePacketSinkHook = [](UINT, WORD type, const BYTE* data, std::size_t size) {
            Packets.push_back({type, std::vector<BYTE>(data, data + size)});
        };
        OwnPlayerId = 0x0A000001;
        BaseBankSize = 20;
        MaxBankBags = 3;
        SetClientMoney(100);
        std::memcpy(ClientCharacter + 2, "Ana", 4);
    }
    void TearDown() override {
        if (game_status == AUX_LOOP) CloseAuxWindow();
        EndAuxLoop();
        GamePacketSinkHook = nullptr;
        FreeSocialLists();
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
        FreeInvItemList(&OtherItems, &OtherItemCount);
        ResetClientBankCopy();
        RoomIsCell = 0;
        BaseBankSize = MaxBankBags = 0;
        EndWorldLoop = 0;
        MenuDone = 0;
        FreeObjectTypeList();
        WindowSetTest::TearDown();
    }
    // The bank window of the stored objects given, entered as the state loop does.
    void OpenBank(BYTE status = 1) {
        OpenBankWindow(status);
        ASSERT_EQ(game_status, AUX_LOOP);
        InitAuxLoop();
    }
    // A market or a bet (by its opened packet) of the player alone, entered,
    // with 25 of the player's coins on the offer.
    static void OpenWithOwnCoins(WORD opened) {
        const std::vector<BYTE> market = {1, 0, 0, 0x0A, 0, 0, 0, 0};
        NetMsg_SocialPacket(opened, market.data(), static_cast<DWORD>(market.size()));
        ASSERT_EQ(game_status, AUX_LOOP);
        InitAuxLoop();
        std::vector<BYTE> placed(18, 0);
        plat::StoreU32(placed.data(), 0x0A000001);
        plat::StoreU16(placed.data() + 8, 1);
        plat::StoreU32(placed.data() + 10, 25);
        NetMsg_SocialPacket(ServerGamePacket::MARKETOBJECTPLACED, placed.data(), static_cast<DWORD>(placed.size()));
        ASSERT_EQ(OfferListBox->itemCount, 1u);
    }
    static DWORD Walked(const InvItem* head) {
        DWORD n = 0;
        for (; head; head = head->next) ++n;
        return n;
    }
};

// Base 20 and one bag of 10: 30 slots. A 31st distinct object is refused,
// more of one stored is not; bags are counted against the most allowed;
// taking or destroying a bag that holds what is stored is refused; a bag's
// negative modifier and huge counts neither wrap nor go unsigned.
TEST_F(TradeBankTest, TheBankCountersRefuseWhatDoesNotFit) {
    InvItem* stored = nullptr;
    DWORD count = 0;
    NewInvItem(&stored, &count, kBag, 0, 1);
    for (WORD id = 200; id < 230; ++id) NewInvItem(&stored, &count, id, 0, 1);  // not in the table: not counted
    for (int i = 0; i < 29; ++i) NewInvItem(&stored, &count, kSword, 0, 1);     // one slot, counted each time listed
    BankCounters c = ComputeBankCounters(stored, count, 20);
    EXPECT_EQ(c.capacity, 30);
    EXPECT_EQ(c.bags, 1);
    EXPECT_EQ(c.used, 29);
    c.used = 30;
    struct Case {
        const char* what;
        BankRequest request;
        WORD id;
        DWORD count;
        std::int64_t used, bags, capacity;
        int text;
    } cases[] = {
        {"a 31st object", BankRequest::Insert, kPotion, 1, 30, 1, 30, 928},
        {"the 30th object", BankRequest::Insert, kPotion, 1, 29, 1, 30, 0},
        {"more of one stored", BankRequest::Insert, kSword, 5, 30, 1, 30, 0},
        {"money", BankRequest::Insert, 1, 500, 30, 1, 30, 0},
        {"a fourth bag", BankRequest::Insert, kBag, 1, 0, 3, 50, 927},
        {"two bags onto one", BankRequest::Insert, kBag, 2, 0, 1, 30, 0},
        {"a bag that holds the stored", BankRequest::Extract, kBag, 1, 25, 1, 30, 929},
        {"a bag that is free", BankRequest::Extract, kBag, 1, 20, 1, 30, 0},
        {"destroying a bag that holds", BankRequest::Destroy, kBag, 1, 25, 1, 30, 930},
        {"a huge bag's count", BankRequest::Extract, kHugeBag, 0xffffffffu, 1, 1, 0x7fffffffll, 929},
        {"a shrinking bag taken out", BankRequest::Extract, kShrinkingBag, 3, 20, 1, 5, 0},
    };
    for (const Case& k : cases) {
        const BankCounters counters{k.used, k.bags, k.capacity};
        EXPECT_EQ(CheckBankRequest(k.request, k.id, k.count, counters, 3, stored), k.text) << k.what;
    }
    FreeInvItemList(&stored, &count);

    // A negative modifier lowers the capacity; a huge one times a huge count stays exact.
    NewInvItem(&stored, &count, kShrinkingBag, 0, 3);
    EXPECT_EQ(ComputeBankCounters(stored, count, 20).capacity, 5);
    NewInvItem(&stored, &count, kHugeBag, 0, 0xffffffffu);
    EXPECT_EQ(ComputeBankCounters(stored, count, 20).capacity, 5 + std::int64_t{0x7fffffff} * 0xffffffffll);
    FreeInvItemList(&stored, &count);
}

// With the window open the requests are checked: a refusal prints its text
// and sends nothing; an accepted one sends 10 bytes and waits.
TEST_F(TradeBankTest, BankRequestsAreCheckedAgainstTheOpenWindow) {
    NewInvItem(&OtherItems, &OtherItemCount, kBag, 0, 3);
    NewInvItem(&InventoryItems, &InventoryItemCount, kBag, 0, 1);
    ASSERT_NO_FATAL_FAILURE(OpenBank());
    EXPECT_EQ(CurrentBankCounters().capacity, 50);
    SendBankInsert(kBag, 1, 0);  // a fourth bag
    EXPECT_TRUE(Packets.empty());
    EXPECT_EQ(ObjectWinWaiting, 0);
    SendBankExtract(kBag, 1, 7);
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_EQ(Packets[0], (Sent{59, {120, 0, 1, 0, 0, 0, 7, 0, 0, 0}}));
    EXPECT_EQ(ObjectWinWaiting, 1);
    SendBankDestroy(kBag, 0, 0);  // nothing for no units
    EXPECT_EQ(Packets.size(), 1u);
}

// OPENBANK: 8 bytes, the first four 0 and, without a ticket office in use,
// the last four 0 where the room has its bank; nothing anywhere else, nor
// while a bank's objects are still held.
TEST_F(TradeBankTest, TheBankIsAskedForOnlyWhereThereIsOne) {
    SendOpenBank();
    EXPECT_TRUE(Packets.empty());
    EXPECT_EQ(BusyCursor, 0);
    RoomIsCell = 1;
    SendOpenBank();
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_EQ(Packets[0], (Sent{55, std::vector<BYTE>(8, 0)}));
    EXPECT_EQ(BusyCursor, 1);
    NewInvItem(&OtherItems, &OtherItemCount, kSword, 0, 1);
    SendOpenBank();
    EXPECT_EQ(Packets.size(), 1u);
}

// Deposits and withdrawals the server confirms move the units between the
// lists and keep the client's bank copy, which stays out of the record: its
// 4-byte field at 284 is 0, the slot count at 282 follows.
TEST_F(TradeBankTest, ConfirmedMovesKeepTheBankCopyOutsideTheRecord) {
    plat::StoreU32(ClientCharacter + 284, 0xdeadbeef);  // whatever the login reply held
    NewInvItem(&OtherItems, &OtherItemCount, kSword, 0, 2);
    NewInvItem(&InventoryItems, &InventoryItemCount, kPotion, 9, 5);
    NewInvItem(&InventoryItems, &InventoryItemCount, kRing, 0, 1);
    ASSERT_NO_FATAL_FAILURE(OpenBank());
    EXPECT_EQ(plat::LoadU32(ClientCharacter + 284), 0u);
    EXPECT_EQ(plat::LoadU16(ClientCharacter + 282), 1);
    std::vector<BYTE> p = Slot(kPotion, 3, 9);
    NetMsg_SocialPacket(ServerGamePacket::BANKINSERTED, p.data(), static_cast<DWORD>(p.size()));
    p = Slot(kRing, 1);
    NetMsg_SocialPacket(ServerGamePacket::BANKINSERTED, p.data(), static_cast<DWORD>(p.size()));
    p = Slot(1, 40);
    NetMsg_SocialPacket(ServerGamePacket::BANKINSERTED, p.data(), static_cast<DWORD>(p.size()));
    EXPECT_EQ(ClientMoney(), 60u);
    EXPECT_EQ(BankMoney, 40u);
    EXPECT_EQ(plat::LoadU32(ClientCharacter + 288), 40u);
    ASSERT_EQ(ClientBankCopy().size(), 3u);
    EXPECT_EQ(ClientBankCopy()[1].id, kPotion);
    EXPECT_EQ(ClientBankCopy()[1].count, 3u);
    EXPECT_EQ(plat::LoadU16(ClientCharacter + 282), 3);
    EXPECT_EQ(plat::LoadU32(ClientCharacter + 284), 0u);
    EXPECT_TRUE(PlayerHasUniqueObject(kRing));  // only in the bank now
    EXPECT_EQ(CurrentBankCounters().used, 3);
    p = Slot(kPotion, 3, 9);
    NetMsg_SocialPacket(ServerGamePacket::BANKEXTRACTED, p.data(), static_cast<DWORD>(p.size()));
    EXPECT_EQ(ClientBankCopy().size(), 2u);
    EXPECT_EQ(FindInvItem(InventoryItems, kPotion)->count, 5u);
    EXPECT_EQ(CurrentBankCounters().used, 2);
}

// The bank by mouse messages through the modal state's frames: a click on
// the inventory's money line opens the money amount window, whose accept
// deposits the amount typed; a click on a stored object opens the amount
// window, whose accept withdraws one; the close button closes the bank.
TEST_F(TradeBankTest, APlayerDepositsAndWithdrawsWithTheMouse) {
    InitInputFields();
    for (WORD id : {WORD{1}, kSword}) ObjectInfo[id].image = NewFilledBlock(32, 32, Rgb16(120, 90, 40), false);
    NewInvItem(&OtherItems, &OtherItemCount, kSword, 4, 2);
    ASSERT_NO_FATAL_FAILURE(OpenBank());
    auto frame = [] { FrameAuxLoop(); };
    Frame(frame);
    const ScreenPoint money = LineAt(BankInventoryListBox, 0);
    Click(money.x, money.y, frame);
    WindowRec* amount = FindWin(kMoneyAmountWin);
    ASSERT_NE(amount, nullptr) << "the click on the money line opened no amount window";
    PressKey(VK_BACK, frame);
    plat::TextInput(MainWindow, "25");
    Frame(frame);
    ScreenPoint accept = ControlAt(amount, 13);
    Click(accept.x, accept.y, frame);
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_EQ(Packets[0], (Sent{61, Slot(1, 25)}));
    std::vector<BYTE> p = Slot(1, 25);
    NetMsg_SocialPacket(ServerGamePacket::BANKINSERTED, p.data(), static_cast<DWORD>(p.size()));
    EXPECT_EQ(ClientMoney(), 75u);
    EXPECT_EQ(BankMoney, 25u);

    Packets.clear();
    const ScreenPoint sword = LineAt(BankStoredListBox, 1);  // below the bank's money line
    Click(sword.x, sword.y, frame);
    amount = FindWin(kAmountWin);
    ASSERT_NE(amount, nullptr) << "the click on the stored object opened no amount window";
    accept = ControlAt(amount, 13);
    Click(accept.x, accept.y, frame);
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_EQ(Packets[0], (Sent{59, Slot(kSword, 1, 4)}));
    p = Slot(kSword, 1, 4);
    NetMsg_SocialPacket(ServerGamePacket::BANKEXTRACTED, p.data(), static_cast<DWORD>(p.size()));
    ASSERT_NE(FindInvItem(InventoryItems, kSword), nullptr);

    Packets.clear();
    const CheckButton& close = MenuButtons[0];
    Click(close.x + close.width / 2, close.y + close.height / 2, frame);
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_EQ(Packets[0].type, 56);
}

// The first bag stored while the objects show switches to the bags view
// (view button 2 normal, 3 disabled), and money stored switches back.
TEST_F(TradeBankTest, AStoredBagShowsTheBagsView) {
    NewInvItem(&InventoryItems, &InventoryItemCount, kBag, 0, 1);
    ASSERT_NO_FATAL_FAILURE(OpenBank());
    EXPECT_EQ(MenuButtons[2].state, 2);
    EXPECT_EQ(MenuButtons[3].state, 0);
    std::vector<BYTE> p = Slot(kBag, 1);
    NetMsg_SocialPacket(ServerGamePacket::BANKINSERTED, p.data(), static_cast<DWORD>(p.size()));
    EXPECT_EQ(MenuButtons[2].state, 0);
    EXPECT_EQ(MenuButtons[3].state, 2);
    EXPECT_EQ(CurrentBankCounters().capacity, 30);
    EXPECT_EQ(CurrentBankCounters().bags, 1);
    ASSERT_NE(BankStoredListBox, nullptr);
    EXPECT_EQ(BankStoredListBox->itemCount, 1u);  // the bag, no money line
    p = Slot(1, 10);
    NetMsg_SocialPacket(ServerGamePacket::BANKINSERTED, p.data(), static_cast<DWORD>(p.size()));
    EXPECT_EQ(MenuButtons[2].state, 2);
    EXPECT_EQ(BankStoredListBox->itemCount, 1u);  // the money line, the bag not shown
    EXPECT_EQ(BankMoney, 10u);
}

// A container refuses an object that cannot be stored (text 926) and a
// unique object the player holds already (text 1019): no amount window.
TEST_F(TradeBankTest, AContainerRefusesWhatItMayNotTakeOrGive) {
    NewInvItem(&InventoryItems, &InventoryItemCount, kRing, 0, 1);
    NewInvItem(&OtherItems, &OtherItemCount, kRing, 0, 1);
    ASSERT_NO_FATAL_FAILURE(OpenBank(2));
    ASSERT_NE(BankInventoryListBox, nullptr);
    ListBoxItem* held = BankInventoryListBox->items->next;  // after the money line
    ASSERT_NE(held, nullptr);
    OnBankInventoryClick(BankInventoryListBox, held);
    OnBankStoredClick(BankStoredListBox, BankStoredListBox->items);
    EXPECT_EQ(FindWin(kAmountWin), nullptr);
    EXPECT_EQ(FindWin(kMoneyAmountWin), nullptr);
    std::vector<std::string> lines;
    const WindowRec* strip = FindWin(kAuxChatWin);
    for (const ListBoxItem* i = strip && strip->listBoxes ? strip->listBoxes->items : nullptr; i; i = i->next)
        lines.emplace_back(reinterpret_cast<const char*>(i->data));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(GetText(926)), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Ya tienes"), std::string::npos) << lines[1];
}

// The container's lists take the mouse as a player clicks them: a press and
// a release on a line, a frame each, reach the line's click, which sets the
// amount window's purpose (a press away from the buttons is not theirs to
// take); the close button still closes.
TEST_F(TradeBankTest, AContainersLinesTakeClicksAndItsCloseButtonStillCloses) {
    NewInvItem(&InventoryItems, &InventoryItemCount, kPotion, 0, 3);
    NewInvItem(&OtherItems, &OtherItemCount, kSword, 0, 1);
    ASSERT_NO_FATAL_FAILURE(OpenBank(2));
    const auto frame = [] {
        FrameBankWindow();
        MouseFrameDone();
    };
    const auto click = [&](int x, int y) {
        MoveMouse(x, y);
        frame();
        LeftButton(true);
        frame();
        LeftButton(false);
        frame();
    };
    const struct {
        const char* what;
        int x, y;      // a point of the line
        DWORD action;  // the amount window's purpose
    } cases[] = {
        {"the stored sword (window 17, first line)", 330, 100, 3},
        {"the potion (window 16, after the money line)", 120, 160, 2},
    };
    for (const auto& c : cases) {
        PendingWinAction = 0;
        click(c.x, c.y);
        EXPECT_EQ(PendingWinAction, c.action) << c.what;
        CloseAmountWindows();
    }
    Packets.clear();
    const CheckButton& close = MenuButtons[0];
    click(close.x + close.width / 2, close.y + close.height / 2);
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_EQ(Packets[0].type, ClientGamePacket::CLOSESUPPLY);
}

// What the server sends is checked: a short or unknown slot is dropped, an
// amount beyond what is held is cut to it, so that no money or count goes
// below 0 and every list stays whole.
TEST_F(TradeBankTest, MalformedBankAnswersAreDroppedOrCut) {
    NewInvItem(&OtherItems, &OtherItemCount, kSword, 0, 2);
    NewInvItem(&InventoryItems, &InventoryItemCount, kPotion, 0, 5);
    NewInvItem(&InventoryItems, &InventoryItemCount, kSword, 0, 1);
    ASSERT_NO_FATAL_FAILURE(OpenBank());
    BankMoney = 30;
    struct Case {
        const char* what;
        WORD packet;
        std::vector<BYTE> payload;
        DWORD money, bank, potionsHeld, swordsStored;
    } cases[] = {
        {"a short slot", ServerGamePacket::BANKINSERTED, std::vector<BYTE>(9, 1), 100, 30, 5, 2},
        {"an unknown object", ServerGamePacket::BANKINSERTED, Slot(999, 1), 100, 30, 5, 2},
        {"an object out of the table", ServerGamePacket::BANKEXTRACTED, Slot(0xffff, 1), 100, 30, 5, 2},
        {"more money than held", ServerGamePacket::BANKINSERTED, Slot(1, 1000), 0, 130, 5, 2},
        {"more potions than held", ServerGamePacket::BANKINSERTED, Slot(kPotion, 50), 0, 130, 0, 2},
        {"more swords than stored", ServerGamePacket::BANKEXTRACTED, Slot(kSword, 99), 0, 130, 0, 0},
        {"an object not stored", ServerGamePacket::BANKEXTRACTED, Slot(kSword, 1), 0, 130, 0, 0},
        {"more money than stored", ServerGamePacket::BANKEXTRACTED, Slot(1, 0xffffffffu), 130, 0, 0, 0},
        {"a destroy of nothing stored", ServerGamePacket::BANKDESTROY, {2, 0, 5, 0, 0, 0}, 130, 0, 0, 0},
        {"a destroy too short", ServerGamePacket::BANKDESTROY, {2, 0, 5}, 130, 0, 0, 0},
    };
    for (const Case& c : cases) {
        NetMsg_SocialPacket(c.packet, c.payload.data(), static_cast<DWORD>(c.payload.size()));
        EXPECT_EQ(ClientMoney(), c.money) << c.what;
        EXPECT_EQ(BankMoney, c.bank) << c.what;
        const InvItem* potions = FindInvItem(InventoryItems, kPotion);
        EXPECT_EQ(potions ? potions->count : 0, c.potionsHeld) << c.what;
        const InvItem* swords = FindInvItem(OtherItems, kSword);
        EXPECT_EQ(swords ? swords->count : 0, c.swordsStored) << c.what;
        EXPECT_EQ(Walked(InventoryItems), InventoryItemCount) << c.what;
        EXPECT_EQ(Walked(OtherItems), OtherItemCount) << c.what;
        for (const InvItem* e = OtherItems; e; e = e->next) EXPECT_NE(e->count, 0u) << c.what;
    }
    // The potions went to the bank with their count cut to the five held.
    const InvItem* banked = FindInvItem(OtherItems, kPotion);
    ASSERT_NE(banked, nullptr);
    EXPECT_EQ(banked->count, 5u);
}

// The trade's weight counts the other party's offers, not the player's own,
// in 64 bits: two offers of 0xffffffff anvils go past 2^32 without wrapping.
TEST_F(TradeBankTest, TheTradeWeightSumsInSixtyFourBits) {
    plat::StoreU16(ClientCharacter + 334, 100);
    NewInvItem(&InventoryItems, &InventoryItemCount, kSword, 0, 2);  // 6
    AddOfferEntry(&OfferEntries, &OfferEntryCount, kSword, 0, 10, OwnPlayerId, 0);  // the player's own: left out
    EXPECT_EQ(TradeCarriedWeight(), 6u);
    AddOfferEntry(&OfferEntries, &OfferEntryCount, kAnvil, 0, 0xffffffffu, 7, 0);
    AddOfferEntry(&OfferEntries, &OfferEntryCount, kAnvil, 0, 0xffffffffu, 7, 0);
    EXPECT_EQ(TradeCarriedWeight(), 6u + 2u * std::uint64_t{0xffffffffu});
    EXPECT_GT(TradeCarriedWeight(), TradeCapacity());
    UpdateTradeWeightLabel();
    EXPECT_EQ(CarriedWeight, 0xffffffffu);
}

// The market as its packets open it: after the server confirms the player's
// accept the button is selected and a second accept sends nothing; an offer
// placed brings it back, and the accept works again.
TEST_F(TradeBankTest, AnAcceptIsSentOnceUntilTheOfferChanges) {
    const std::vector<BYTE> opened = {1, 0, 0, 0x0A, 0, 0, 0, 0};  // host: the player, no one else yet
    NetMsg_SocialPacket(ServerGamePacket::PRIVATEMARKETOPENED, opened.data(), static_cast<DWORD>(opened.size()));
    ASSERT_EQ(game_status, AUX_LOOP);
    InitAuxLoop();
    ASSERT_NE(OfferListBox, nullptr);
    SendMarketRequest();
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_EQ(Packets[0], (Sent{81, {1, 0, 0, 0x0A}}));
    const std::vector<BYTE> ok = {1, 0, 0, 0x0A};
    NetMsg_SocialPacket(ServerGamePacket::MARKETPRESSEDOK, ok.data(), static_cast<DWORD>(ok.size()));
    EXPECT_EQ(MenuButtons[0].state, 3);
    SendMarketRequest();
    EXPECT_EQ(Packets.size(), 1u);
    // Another player's money offer: it shows in the offer list, the accept comes back.
    std::vector<BYTE> placed(18, 0);
    plat::StoreU32(placed.data(), 0x0A000002);
    plat::StoreU16(placed.data() + 8, 1);
    plat::StoreU32(placed.data() + 10, 25);
    NetMsg_SocialPacket(ServerGamePacket::MARKETOBJECTPLACED, placed.data(), static_cast<DWORD>(placed.size()));
    EXPECT_EQ(MenuButtons[0].state, 0);
    EXPECT_EQ(OfferListBox->itemCount, 1u);
    SendMarketRequest();
    EXPECT_EQ(Packets.size(), 2u);
    // An offer record cut short, and a market whose counts pass its payload, are dropped.
    placed.resize(17);
    NetMsg_SocialPacket(ServerGamePacket::MARKETOBJECTPLACED, placed.data(), static_cast<DWORD>(placed.size()));
    EXPECT_EQ(OfferEntryCount, 1u);
    const std::vector<BYTE> overlong = {1, 0, 0, 0x0A, 0xff, 0xff, 0xff, 0xff};
    NetMsg_SocialPacket(ServerGamePacket::MULTIBETOPENED, overlong.data(), static_cast<DWORD>(overlong.size()));
    EXPECT_EQ(AuxWindowType, 4u);
    EXPECT_EQ(OfferEntryCount, 1u);
}

// The room's last frame leaves its depth in the Z-buffer, nearer than the
// quads of the 2D frames: a modal window's translucent frames (here the
// player's own offer, marked red) are drawn whole all the same; they once had
// holes the shape of the room's figures.
TEST_F(TradeBankTest, AModalWindowsTranslucentFramesIgnoreTheRoomsDepth) {
    ASSERT_EQ(Video3D.Init(), 1);
    Trans2D = 1;
    ASSERT_NO_FATAL_FAILURE(OpenWithOwnCoins(ServerGamePacket::PRIVATEMARKETOPENED));
    const auto offerRow = [] {
        std::vector<WORD> pixels;
        for (int y = OfferListBox->desc.y; y < OfferListBox->desc.y + 56; ++y)
            for (int x = OfferListBox->desc.x; x < OfferListBox->desc.x + 251; ++x) pixels.push_back(PixelOf(BackBlock, x, y));
        return pixels;
    };
    // The depth test on, as the room's render leaves it.
    D3DDevice->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
    D3DDevice->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    Video3D.ClearZBuffer(1.0f);
    FrameAuxLoop();
    const std::vector<WORD> clear = offerRow();
    // Red well above green over most of the row: the frame is drawn.
    const auto red = [](WORD p) { return (p >> 11) & 31; };
    const auto green = [](WORD p) { return (p >> 6) & 31; };
    EXPECT_GT(std::count_if(clear.begin(), clear.end(), [&](WORD p) { return red(p) > green(p) + 4; }),
              static_cast<long>(clear.size() / 2));
    Video3D.ClearZBuffer(0.05f);  // near, as the room's figures leave it
    FrameAuxLoop();
    EXPECT_EQ(offerRow(), clear) << "the red frame of the own offer has holes";
    Trans2D = 0;
    ReleaseVideo3D();
}

// A market cancelled with an offer whose value times its count passes any
// 64-bit signed product: the money is cut at 0 and at its most, never wrapped.
TEST_F(TradeBankTest, ACancelledMarketSettlesHugeOffersWithoutOverflow) {
    const std::vector<BYTE> opened = {1, 0, 0, 0x0A, 0, 0, 0, 0};
    NetMsg_SocialPacket(ServerGamePacket::PRIVATEMARKETOPENED, opened.data(), static_cast<DWORD>(opened.size()));
    InitAuxLoop();
    const auto offer = [](DWORD placer, DWORD second, DWORD count, DWORD value) {
        std::vector<BYTE> b(18, 0);
        plat::StoreU32(b.data(), placer);
        plat::StoreU32(b.data() + 4, second);
        plat::StoreU16(b.data() + 8, kSword);
        plat::StoreU32(b.data() + 10, count);
        plat::StoreU32(b.data() + 14, value);
        return b;
    };
    // Another player's sword sold to the player, and the player's own to another.
    for (const std::vector<BYTE>& b :
         {offer(0x0A000002, 0x0A000001, 0xA7000000u, 0xFFFFFE00u), offer(0x0A000001, 0x0A000002, 0xA7000000u, 0xFFFFFE00u)})
        NetMsg_SocialPacket(ServerGamePacket::MARKETOBJECTPLACED, b.data(), static_cast<DWORD>(b.size()));
    ASSERT_EQ(OfferEntryCount, 2u);
    const std::vector<BYTE> closed = {1, 0, 0, 0x0A, 2, 0};
    NetMsg_SocialPacket(ServerGamePacket::MULTICHATCLOSED, closed.data(), static_cast<DWORD>(closed.size()));
    EXPECT_EQ(OfferEntryCount, 0u);
    // +0xFFFFFFFF for the sword bought, then -0xFFFFFFFF for the one sold: 0, never below.
    EXPECT_EQ(ClientMoney(), 0u);
    EXPECT_EQ(game_status, BRENMOOR);
}

// A bet lost while its window is still drawn: the offers go at once and the
// offer list's lines with them (they once pointed at the freed offers).
TEST_F(TradeBankTest, ALostBetEmptiesTheOfferListItDraws) {
    ASSERT_NO_FATAL_FAILURE(OpenWithOwnCoins(ServerGamePacket::MULTIBETOPENED));
    EXPECT_EQ(ClientMoney(), 75u);
    FrameAuxLoop();
    // Rolls of a player the client does not know: no winner, the stake is lost.
    const std::vector<BYTE> result = {1, 0, 2, 0, 0, 0x0A, 6, 0};
    NetMsg_SocialPacket(ServerGamePacket::MULTIBETRESULT, result.data(), static_cast<DWORD>(result.size()));
    EXPECT_EQ(OfferEntryCount, 0u);
    EXPECT_EQ(OfferListBox->itemCount, 0u);
    FrameAuxLoop();
    FrameAuxLoop();
    EXPECT_EQ(ClientMoney(), 75u);
}

// The bet's window frees a background left by an earlier window (it once
// kept it); the sanitizers' leak check sees the rest.
TEST_F(TradeBankTest, TheBetWindowReplacesAnEarlierBackground) {
    MenuBackground = LoadBlock("data\\ventanas\\trueque\\ventana_trueque.pcx", 16);
    ASSERT_NE(MenuBackground, nullptr);
    InitMultiBetWindow();
    ASSERT_NE(MenuBackground, nullptr);
    EXPECT_EQ(MenuBackground->width, 640);
    EndMultiBetWindow();
    EXPECT_EQ(MenuBackground, nullptr);
}

// A container status other than bank (1) or container (2) ends the game.
TEST_F(TradeBankTest, AnUnknownContainerStatusEndsTheGame) {
    EXPECT_EXIT(
        {
            OpenBankWindow(3);
            InitAuxLoop();
        },
        ::testing::ExitedWithCode(1), "Unexpected container_status");
}

}  // namespace
