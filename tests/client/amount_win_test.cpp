// The amount windows: what each purpose sends (byte for byte) or moves, the
// amount's steps and caps, the typed amount's reading, the accept that keeps
// the window open, the rows of the shared handler and a drawn window.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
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
#include "platform/byteorder.h"
#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"
#include "window_events.h"

namespace {

struct Sent {
    WORD type;
    std::vector<BYTE> bytes;
    bool operator==(const Sent&) const = default;
};
std::vector<Sent> SentPackets;

void Capture(UINT, WORD type, const BYTE* data, std::size_t size) {
    SentPackets.push_back({type, std::vector<BYTE>(data, data + size)});
}

constexpr WORD kMoney = 1, kPotion = 5, kAxe = 9;
constexpr DWORD kOwnId = 0x0A000001;
constexpr DWORD kExtra = 0xAABBCCDD;

// The use and loss requests belong to the object code; these tests check
// that the amount reaches them, not their packets.
constexpr WORD kObjectCodePackets[] = {24, 166};
bool FromObjectCode(WORD type) {
    for (WORD t : kObjectCodePackets)
        if (t == type) return true;
    return false;
}
std::vector<Sent> AmountPackets() {
    std::vector<Sent> out;
    for (const Sent& s : SentPackets)
        if (!FromObjectCode(s.type)) out.push_back(s);
    return out;
}

class AmountWinTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        InitInputFields();
        SentPackets.clear();
        GamePacketSinkHook = Capture;
        OwnPlayerId = kOwnId;
        ObjectInfoCount = 10;
        ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
        Name(kMoney, "unas monedas");
        Name(kPotion, "una poción curativa");
        ObjectInfo[kPotion].kind = 1;
        ObjectInfo[kPotion].value = 20;
        Name(kAxe, "un hacha de guerra");
        ObjectInfo[kAxe].basePrice = 40;
    }
    void TearDown() override {
        CloseAllWins();
        AmountContext = nullptr;
        PendingWinAction = 0;
        BankWindowState = ObjectWinWaiting = SupplyTransferPending = 0;
        MenuButtons[0].state = 0;
        FreeGameItemLists();
        FreeSocialLists();
        for (WORD i = 0; i < ObjectInfoCount; ++i) std::free(ObjectInfo[i].name);
        delete[] ObjectInfo;
        ObjectInfo = nullptr;
        ObjectInfoCount = 0;
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        GamePacketSinkHook = nullptr;
        SetBusyCursor(0);
        FreeBlock(picture_);
        WindowSetTest::TearDown();
    }
    static void Name(WORD id, const char* name) { ObjectInfo[id].name = CopyString(name); }

    // Opens the window on a line whose data is the item, as the lists do.
    WindowRec* Open(InvItem* item, DWORD purpose, BYTE mode, DWORD amount, const char* name = "Hacha de guerra") {
        line_ = ListBoxItem{nullptr, nullptr, reinterpret_cast<DWORD_PTR>(item), nullptr};
        PendingWinAction = purpose;
        OpenAmountWinFor(item->id, picture_, name, amount, &line_, mode);
        return Window();
    }
    static WindowRec* Window() {
        WindowRec* w = FindWin(kAmountWin);
        return w ? w : FindWin(kMoneyAmountWin);
    }
    static AmountWinData* Data(WindowRec* w) { return static_cast<AmountWinData*>(w->desc.userData); }
    static void Type(const char* text) { std::snprintf(InputLine.text, sizeof InputLine.text, "%s", text); }
    // The window's button of that id clicked, through the shared handler.
    static BYTE ClickButton(WindowRec* w, BYTE id) {
        return GameWinEvent(w, FindControlByType(w, id), nullptr, nullptr, kWinControl, 7, 0, 0);
    }

    // A 32 x 32 axe on the magenta key.
    void MakePicture() {
        uiart::Image p(32, 32, 0xFF00FF);
        uiart::DrawLine(p, 8, 28, 22, 6, 3, 0x8A5A2A);
        uiart::FillCircle(p, 22, 9, 7, 0xB8C0C8);
        Write("HACHA_TEST.PCX", uiart::EncodePcx(p));
        picture_ = LoadBlock("HACHA_TEST.PCX", BF_SYSTEMMEMORY);
        ASSERT_NE(picture_, nullptr);
        picture_->SetColorKey(0xFF00FF);
    }

    ListBoxItem line_{};
    BLOCK* picture_ = nullptr;
};

// The frame as a binary PPM, to look at when the checksum changes.
void WritePpm(const char* path, BLOCK* block) {
    BYTE* rgb = CaptureSurface24(block->surface);
    if (!rgb) return;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << block->width << ' ' << block->height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb), static_cast<std::streamsize>(block->width) * block->height * 3);
    std::free(rgb);
}

std::vector<BYTE> Bytes(std::initializer_list<int> v) { return std::vector<BYTE>(v.begin(), v.end()); }

// Each purpose's accept of 3 units of the axe (5 held, extra AABBCCDD): the
// packets it sends and what it leaves set.
TEST_F(AmountWinTest, EachPurposeSendsItsPacket) {
    const std::vector<BYTE> idAmountExtra = Bytes({9, 0, 3, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA});
    const std::vector<BYTE> idAmountNoExtra = Bytes({9, 0, 3, 0, 0, 0, 0, 0, 0, 0});
    const std::vector<BYTE> give = Bytes({1, 0, 9, 0, 3, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA});
    struct Case {
        const char* what;
        DWORD purpose;
        BYTE bankState;
        std::vector<Sent> packets;
        BYTE waiting;   // the object windows' waiting flag afterwards
        DWORD leftInInventory;
        WORD objectPacket = 0;  // the object code's request the amount reaches, 0 none
    } cases[] = {
        {"trade offer", kOfferInTrade, 0,
         {{80, Bytes({1, 0, 0, 0x0A, 0, 0, 0, 0, 9, 0, 3, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA})}}, 1, 5},
        {"bank insert", kBankInsertPurpose, 1, {{61, idAmountExtra}}, 1, 5},
        {"container give", kBankInsertPurpose, 2, {{208, give}}, 1, 5},
        {"bank extract", kBankExtractPurpose, 1, {{59, idAmountExtra}}, 1, 5},
        {"container take", kBankExtractPurpose, 2, {{206, idAmountExtra}}, 1, 5},
        {"sell to shop", kSellToShop, 0, {{208, give}}, 0, 5},
        {"buy from shop", kBuyFromShop, 0, {{206, idAmountNoExtra}}, 0, 5},
        {"drop from panel", kDropFromPanel, 0, {}, 0, 2, 24},
        {"drop from bank window", kDropFromBankWin, 0, {}, 0, 2, 24},
        {"bank destroy", kBankDestroyPurpose, 0, {{63, idAmountExtra}}, 1, 5},
        {"use several", kUseSeveral, 0, {}, 0, 5, 166},
    };
    for (const Case& c : cases) {
        SentPackets.clear();
        ObjectWinWaiting = 0;
        BankWindowState = c.bankState;
        InvItem* item = NewInvItem(&InventoryItems, &InventoryItemCount, kAxe, kExtra, 5);
        WindowRec* w = Open(item, c.purpose, 3, 1);
        ASSERT_NE(w, nullptr) << c.what;
        Type("3");
        EXPECT_EQ(AcceptAmountWin(w), 1) << c.what;
        EXPECT_EQ(Window(), nullptr) << c.what;
        EXPECT_EQ(AmountContext, nullptr) << c.what;
        EXPECT_EQ(AmountPackets(), c.packets) << c.what;
        // Where the object code sends its request, it carries these 3 units.
        for (const Sent& sent : SentPackets)
            if (FromObjectCode(sent.type)) {
                EXPECT_EQ(sent, (Sent{c.objectPacket, idAmountExtra})) << c.what;
            }
        EXPECT_EQ(ObjectWinWaiting, c.waiting) << c.what;
        const InvItem* left = FindInvItem(InventoryItems, kAxe);
        EXPECT_EQ(left ? left->count : 0, c.leftInInventory) << c.what;
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
    }
}

// More than held is cut to the count, except when buying from a shop.
TEST_F(AmountWinTest, AnAmountAboveTheCountIsCutExceptWhenBuying) {
    struct Case {
        DWORD purpose;
        const char* typed;
        BYTE sentAmount;
    } cases[] = {
        {kBankInsertPurpose, "7", 5},
        {kBuyFromShop, "7", 7},
        {kBankInsertPurpose, "4294967296", 5},  // beyond a u32: at its largest, then cut
    };
    BankWindowState = 1;
    for (const Case& c : cases) {
        SentPackets.clear();
        InvItem* item = NewInvItem(&InventoryItems, &InventoryItemCount, kAxe, 0, 5);
        WindowRec* w = Open(item, c.purpose, 3, 1);
        Type(c.typed);
        EXPECT_EQ(AcceptAmountWin(w), 1) << c.typed;
        ASSERT_EQ(SentPackets.size(), 1u) << c.typed;
        EXPECT_EQ(SentPackets[0].bytes[2], c.sentAmount) << c.typed;
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
    }
}

// An empty field, 0, a sign or other characters keep the window open and send nothing.
TEST_F(AmountWinTest, AnAcceptWithoutAnAmountKeepsTheWindowOpen) {
    BankWindowState = 1;
    InvItem* item = NewInvItem(&InventoryItems, &InventoryItemCount, kAxe, 0, 5);
    WindowRec* w = Open(item, kBankInsertPurpose, 3, 1);
    for (const char* typed : {"", "0", "-3", "+3", "3x", " 3"}) {
        Type(typed);
        EXPECT_EQ(AcceptAmountWin(w), 0) << '"' << typed << '"';
        EXPECT_EQ(Window(), w) << typed;
    }
    EXPECT_TRUE(SentPackets.empty());
    EXPECT_EQ(AmountContext, &line_);
}

TEST_F(AmountWinTest, ProcessingRefusesMissingDataNoContextAndZero) {
    DebugLogFlag = 1;
    EXPECT_FALSE(ProcessAmountRequesterAccept(nullptr));
    AmountWinData data{3, nullptr, kAxe, 3};
    AmountContext = nullptr;
    EXPECT_FALSE(ProcessAmountRequesterAccept(&data));
    InvItem* item = NewInvItem(&InventoryItems, &InventoryItemCount, kAxe, 0, 5);
    line_ = ListBoxItem{nullptr, nullptr, reinterpret_cast<DWORD_PTR>(item), nullptr};
    AmountContext = &line_;
    PendingWinAction = kBuyFromShop;
    data.amount = 0;
    EXPECT_FALSE(ProcessAmountRequesterAccept(&data));
    EXPECT_TRUE(SentPackets.empty());
    DebugLogFlag = 0;
}

TEST_F(AmountWinTest, ParsedAmounts) {
    struct Case {
        const char* text;
        DWORD value;
    } cases[] = {{"", 0},         {"0", 0},          {"17", 17},        {"007", 7},  {"-1", 0},
                 {"+1", 0},       {"1a", 0},         {"4294967295", 0xFFFFFFFF}, {"99999999999", 0xFFFFFFFF}};
    for (const Case& c : cases) EXPECT_EQ(ParseAmount(c.text), c.value) << c.text;
    EXPECT_EQ(ParseAmount(nullptr), 0u);
}

// Window 31 never shows more than 99; window 30 (money) only the count
// limits; buying is capped only by 99; minus never goes below 1.
TEST_F(AmountWinTest, PlusAndMinusStayWithinTheirCaps) {
    struct Case {
        const char* what;
        WORD id;
        DWORD purpose;
        BYTE mode;
        DWORD count, start;
        int plus, minusStep;
        DWORD afterPlus, afterMinus;
        DWORD window;
    } cases[] = {
        {"window 31 caps at 99", kAxe, kOfferInTrade, 6, 500, 98, 3, 1, 99, 98, kAmountWin},
        {"window 31 caps at the count", kAxe, kOfferInTrade, 6, 4, 2, 5, 1, 4, 3, kAmountWin},
        {"money caps at the count", kMoney, kOfferInTrade, 6, 500, 498, 5, 1, 500, 499, kMoneyAmountWin},
        {"throwing away is window 30", kAxe, kDropFromPanel, 5, 300, 120, 2, 1, 122, 121, kMoneyAmountWin},
        {"buying: 99 but not the count", kAxe, kBuyFromShop, 1, 1, 1, 200, 1, 99, 98, kAmountWin},
        {"minus 5 from 3 gives 1", kAxe, kOfferInTrade, 6, 50, 3, 0, 5, 3, 1, kAmountWin},
        {"minus at 1 stays 1", kAxe, kOfferInTrade, 6, 50, 1, 0, 1, 1, 1, kAmountWin},
    };
    for (const Case& c : cases) {
        InvItem* item = NewInvItem(&InventoryItems, &InventoryItemCount, c.id, 0, c.count);
        WindowRec* w = Open(item, c.purpose, c.mode, c.start);
        ASSERT_NE(w, nullptr) << c.what;
        EXPECT_EQ(w->desc.id, c.window) << c.what;
        EXPECT_EQ(GameInput.GetFocus(), c.window == kMoneyAmountWin ? 5 : 6) << c.what;
        for (int i = 0; i < c.plus; ++i) EXPECT_EQ(ClickButton(w, 11), 1) << c.what;
        EXPECT_EQ(Data(w)->amount, c.afterPlus) << c.what;
        EXPECT_EQ(ParseAmount(InputLine.text), c.afterPlus) << c.what;
        AmountMinus(w, static_cast<DWORD>(c.minusStep));
        EXPECT_EQ(Data(w)->amount, c.afterMinus) << c.what;
        EXPECT_EQ(ParseAmount(InputLine.text), c.afterMinus) << c.what;
        CancelAmountWin(w);
        EXPECT_EQ(Window(), nullptr) << c.what;
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
    }
}

// The supply window's transfers move the amount between the two lists; money
// changes the money line in place.
TEST_F(AmountWinTest, SupplyTransfersMoveBetweenTheLists) {
    InvItem* purse = NewInvItem(&InventoryItems, &InventoryItemCount, kMoney, 0, 100);
    NewInvItem(&InventoryItems, &InventoryItemCount, kAxe, kExtra, 3);
    ObjectWinWaiting = 1;
    SetBusyCursor(1);
    WindowRec* w = Open(purse, kToOtherParty, 10, 30);
    Type("30");
    ASSERT_EQ(AcceptAmountWin(w), 1);
    EXPECT_EQ(FindInvItem(InventoryItems, kMoney), purse);
    EXPECT_EQ(purse->count, 70u);
    ASSERT_NE(FindInvItem(OtherItems, kMoney), nullptr);
    EXPECT_EQ(FindInvItem(OtherItems, kMoney)->count, 30u);
    EXPECT_EQ(ObjectWinWaiting, 0);
    EXPECT_EQ(BusyCursor, 0);

    // All three axes over: the inventory loses its line.
    w = Open(FindInvItem(InventoryItems, kAxe), kToOtherParty, 10, 3);
    Type("3");
    ASSERT_EQ(AcceptAmountWin(w), 1);
    EXPECT_EQ(FindInvItem(InventoryItems, kAxe), nullptr);
    EXPECT_EQ(FindInvItem(OtherItems, kAxe)->extra, kExtra);

    // Money back: the same money line grows; the axes back empty the other list.
    w = Open(FindInvItem(OtherItems, kMoney), kFromOtherParty, 11, 30);
    Type("30");
    ASSERT_EQ(AcceptAmountWin(w), 1);
    EXPECT_EQ(FindInvItem(InventoryItems, kMoney), purse);
    EXPECT_EQ(purse->count, 100u);
    EXPECT_EQ(SupplyTransferPending, 0);
    w = Open(FindInvItem(OtherItems, kAxe), kFromOtherParty, 11, 3);
    Type("3");
    ASSERT_EQ(AcceptAmountWin(w), 1);
    EXPECT_EQ(OtherItemCount, 0u);
    EXPECT_EQ(SupplyTransferPending, 2);
    EXPECT_EQ(FindInvItem(InventoryItems, kAxe)->count, 3u);
    EXPECT_TRUE(SentPackets.empty());
}

// The rows of windows 30 and 31: every control click is handled, the four
// buttons act, the window's drawing is left to the toolkit's frame too.
TEST_F(AmountWinTest, TheSharedHandlerHasTheAmountRows) {
    InvItem* item = NewInvItem(&InventoryItems, &InventoryItemCount, kAxe, 0, 50);
    for (DWORD id : {static_cast<DWORD>(kMoneyAmountWin), static_cast<DWORD>(kAmountWin)}) {
        WindowRec* w = Open(item, id == kAmountWin ? kOfferInTrade : kDropFromPanel, id == kAmountWin ? 6 : 5, 4);
        ASSERT_EQ(w->desc.id, id);
        for (BYTE control : {11, 12, 13, 14, 3}) {
            GameWinEventArgs e{w, FindControlByType(w, control), nullptr, nullptr, kWinControl, 7, 0, 0};
            const GameWinRow* row = FindGameWinRow(e);
            ASSERT_NE(row, nullptr) << id << ' ' << int(control);
            EXPECT_EQ(row->windowId, static_cast<int>(id));
        }
        GameWinEventArgs drawn{w, nullptr, nullptr, nullptr, kWinDrawn, 1, 0, 0};
        ASSERT_NE(FindGameWinRow(drawn), nullptr);
        EXPECT_EQ(GameWinEvent(w, nullptr, nullptr, nullptr, kWinDrawn, 1, 0, 0), 0);
        ClickButton(w, 14);
        EXPECT_EQ(Window(), nullptr);
    }
}

// The window's title goes with it; opening a second replaces the first.
TEST_F(AmountWinTest, ASecondWindowReplacesTheFirstAndClosingFreesTheTitle) {
    InvItem* item = NewInvItem(&InventoryItems, &InventoryItemCount, kAxe, 0, 50);
    Open(item, kOfferInTrade, 6, 4);
    Open(item, kDropFromPanel, 5, 2);
    int windows = 0;
    for (WindowRec* w = WinList; w; w = w->next) windows += w->desc.id == kAmountWin || w->desc.id == kMoneyAmountWin;
    EXPECT_EQ(windows, 1);
    WindowRec* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->desc.id, static_cast<DWORD>(kMoneyAmountWin));
    AmountWinData* data = Data(w);
    CloseAmountWindows();
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(data->name, nullptr);
    EXPECT_EQ(AmountContext, nullptr);
}

// An id the object types do not know opens nothing.
TEST_F(AmountWinTest, AnInvalidObjectOpensNothing) {
    InvItem* item = NewInvItem(&InventoryItems, &InventoryItemCount, 0, 0, 5);
    line_ = ListBoxItem{nullptr, nullptr, reinterpret_cast<DWORD_PTR>(item), nullptr};
    OpenMoneyWin(0, 1, &line_, 5);
    OpenMoneyWin(900, 1, &line_, 5);
    EXPECT_EQ(Window(), nullptr);
}

// A purchase of 3 axes at 40 with 100 coins: the picture, the typed number,
// the title, the label and the price in red (more than the player has).
TEST_F(AmountWinTest, APurchaseWindowIsDrawn) {
    MakePicture();
    plat::StoreU32(ClientCharacter + 60, 100);
    plat::StoreU16(ClientCharacter + 75, 125);  // a bargaining value that asks the base price
    InvItem* item = NewInvItem(&CatalogItems, &CatalogItemCount, kAxe, 40, 1);
    AmountWinPos = {0, 0};
    WindowRec* w = Open(item, kBuyFromShop, 1, 3);
    ASSERT_NE(w, nullptr);
    Frame();
    GameInput.Draw();
    if (const char* out = std::getenv("AMOUNT_WIN_PPM")) WritePpm(out, BackBlock);
    EXPECT_EQ(Data(w)->amount, 3u);
    const WORD red = Rgb16(252, 0, 0);
    EXPECT_GT(CountColour(BackBlock, w->desc.x + w->desc.width / 2, w->desc.y + 59, w->desc.width / 2, 14, red), 0);
    // Run with AMOUNT_WIN_PPM=<file> to look at the frame when this changes.
    EXPECT_EQ(ChecksumOf(BackBlock), 0xbf59983eu);
}

}  // namespace
