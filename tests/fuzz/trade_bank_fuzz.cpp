// The trade, bet, bank and container windows fed by a hostile server: their
// answers (offers, OKs, completions, rolls, closes, bank and container
// moves) of any length and content, with the player's own requests between
// them, while one of the windows' lists is open. Nothing may read past a
// payload, leak or crash; every item list's count matches its walk, no
// stored count is 0, and the bank copy never lands in the character record.
//
// Input: a first byte choosing the window (bank, container, trade, bet),
// then records of an op byte, a u8 length and that many bytes. An op below
// the packet table's size hands the bytes to that packet's handler; the
// others send a request (insert, extract, destroy, offer, accept) with a
// u16 object id and a u32 count taken from the bytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/frontend/Menu.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/GameWinId.h"
#include "client/windows/GameWinNet.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "fuzz_video.h"
#include "platform/byteorder.h"

namespace {

namespace S = ServerGamePacket;
constexpr WORD kPackets[] = {S::BANKINSERTED,     S::BANKEXTRACTED,     S::BANKDESTROY,      S::BANKCLOSED,
                             S::BANKUNAVAILABLE,  S::BANKINUSE,         S::BANKOPENED,       S::MARKETOBJECTPLACED,
                             S::MARKETPRESSEDOK,  S::MARKETCOMPLETED,   S::MULTIBETRESULT,   S::MULTICHATCLOSED,
                             S::PRIVATEMARKETOPENED, S::MULTIBETOPENED, S::OBJECTSGIVENTOSUPPLY, S::GOTOBJECTSFROMSUPPLY};
constexpr std::size_t kPacketCount = sizeof kPackets / sizeof kPackets[0];
constexpr DWORD kOwnId = 0x0A000001;

// Object types 1 (money), 2 a sword, 3 a bag of 10, 4 a bag of -5, 5 a unique not storable ring.
void LoadObjects() {
    ObjectInfoCount = 6;
    ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]();
    const struct {
        WORD id;
        BYTE cls;
        std::int32_t modifier;
        BYTE flags;
    } types[] = {{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 7, 10, 0}, {4, 7, -5, 0}, {5, 19, 0, 3}};
    for (const auto& t : types) {
        ObjectInfoEntry& e = ObjectInfo[t.id];
        e.id = t.id;
        e.name = CopyString("un objeto");
        e.imageName = CopyString("OBJETO.PCX");
        e.objectClass = t.cls;
        e.value = static_cast<DWORD>(t.modifier);
        e.flags = t.flags;
        e.byte36 = 200;
    }
}

template <class T>
DWORD Walk(const T* head) {
    DWORD n = 0;
    for (; head && n < 100000; head = head->next) ++n;
    return n;
}

void Check() {
    if (Walk(InventoryItems) != InventoryItemCount || Walk(OtherItems) != OtherItemCount ||
        Walk(OfferEntries) != OfferEntryCount)
        std::abort();
    for (const InvItem* e = OtherItems; e; e = e->next)
        if (e->count == 0 && e->id != 1) std::abort();
    if (plat::LoadU32(ClientCharacter + 284) != 0) std::abort();
    if (plat::LoadU16(ClientCharacter + 282) != ClientBankCopy().size()) std::abort();
    (void)TradeCarriedWeight();
}

void Open(BYTE window) {
    game_status = BRENMOOR;
    switch (window % 4) {
    case 0: OpenBankWindow(1); break;
    case 1: OpenBankWindow(2); break;
    default: {
        // The market or bet as the server opens it: hosted by the player with one other.
        std::vector<BYTE> opened = {1, 0, 0, 0x0A, 1, 0, 0, 0, 2, 0, 0, 0x0A};
        NetMsg_SocialPacket(window % 4 == 2 ? S::PRIVATEMARKETOPENED : S::MULTIBETOPENED, opened.data(),
                            static_cast<DWORD>(opened.size()));
        break;
    }
    }
    // The state's init (the pictures) is not run: the openers' lists are what the answers use.
    game_status = BRENMOOR;
}

void Close() {
    DestroyBankLists();
    DestroyTradeLists();
    CloseWin(FindWin(kAuxChatWin));
    FreeSocialLists();
    FreeInvItemList(&InventoryItems, &InventoryItemCount);
    FreeInvItemList(&OtherItems, &OtherItemCount);
    ResetClientBankCopy();
    AuxWindowType = 0;
    BankWindowState = 0;
    ObjectWinWaiting = 0;
    EndWorldLoop = 0;
    MenuDone = 0;
    game_status = BRENMOOR;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        if (!StartFuzzVideo("trade_bank_fuzz")) std::abort();
        LoadObjects();
        GamePacketSinkHook = [](UINT, WORD, const BYTE*, std::size_t) {};
        SupplyTypeHook = [](WORD id) { return id < 5 ? static_cast<int>(id) : -1; };
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    OwnPlayerId = kOwnId;
    std::memcpy(ClientCharacter + 2, "Ana", 4);
    SetClientMoney(1000);
    BankMoney = 50;
    BaseBankSize = 20;
    MaxBankBags = 3;
    NewInvItem(&InventoryItems, &InventoryItemCount, 2, 0, 5);
    NewInvItem(&InventoryItems, &InventoryItemCount, 3, 0, 2);
    NewInvItem(&InventoryItems, &InventoryItemCount, 5, 0, 1);
    NewInvItem(&OtherItems, &OtherItemCount, 2, 0, 3);
    NewInvItem(&OtherItems, &OtherItemCount, 4, 0, 1);
    if (data[0] % 4 == 1) NewInvItem(&OtherItems, &OtherItemCount, 1, 0, 40);
    Open(data[0]);
    std::size_t at = 1;
    while (at + 2 <= size) {
        const BYTE op = data[at];
        std::size_t n = data[at + 1];
        at += 2;
        if (n > size - at) n = size - at;
        const std::vector<BYTE> payload(data + at, data + at + n);
        at += n;
        if (op % 24 < kPacketCount) {
            NetMsg_SocialPacket(kPackets[op % 24], payload.data(), static_cast<DWORD>(payload.size()));
        } else {
            BYTE b[6] = {};
            if (!payload.empty()) std::memcpy(b, payload.data(), payload.size() < 6 ? payload.size() : 6);
            const WORD id = plat::LoadU16(b);
            const DWORD count = plat::LoadU32(b + 2);
            ObjectWinWaiting = 0;
            switch (op % 24 - kPacketCount) {
            case 0: SendBankInsert(id, count, 0); break;
            case 1: SendBankExtract(id, count, 0); break;
            case 2: SendBankDestroy(id, count, 0); break;
            case 3: SendMSG_V_TRUEQUE_OFREZCO(InventoryItems, count); break;
            case 4: SendMarketRequest(); break;
            default: UpdateTradeWeightLabel(); break;
            }
        }
        // A window the answers closed or replaced is put back as the test left it.
        game_status = BRENMOOR;
        Check();
    }
    Close();
    return 0;
}
