// The shop and supply windows' packets fed by a hostile server: a shop, a
// quest giver or a combinator opened with its lists, then the answers of
// that family (205, 207, 209, 210) of any size, the give list sent and
// the money lines refreshed in between; and the room box picture's area
// from outline points or a rectangle of any bits. Nothing may read past a
// packet, leak or crash, no count goes past what was held, and the area
// stays on the screen.
//
// Input: a byte choosing the supply (0 shop, 1 quest, 2 combinator), then
// records of an op byte, a u8 length and that many bytes. Op 0 to 3 a packet
// of the family, 4 the give list sent, 5 the money lines refreshed, 6 the
// box picture's area from the bytes. Two supplies texts are loaded.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkPackets.h"
#include "client/toolkit/GameMouse.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "fuzz_video.h"
#include "game_room.h"
#include "platform/byteorder.h"

namespace {

constexpr DWORD kSession = 5;
constexpr DWORD kOwnId = 2;
constexpr WORD kSupplies[3] = {20, 21, 22};
// A second opening (203) runs the new window's init, which loads its
// pictures (a missing one ends the game by design): the openings are the
// supply-opened and game-procedure targets' to fuzz.
constexpr WORD kFamily[4] = {ServerGamePacket::SUPPLYCLOSED, ServerGamePacket::GOTOBJECTSFROMSUPPLY,
                             ServerGamePacket::OBJECTSGIVENTOSUPPLY, ServerGamePacket::SUPPLYDENIED};

void SetUp(BYTE which) {
    game_room::Connect(kSession, kOwnId);
    OwnPlayerId = kOwnId;
    game_status = BRENMOOR;
    NetState = NETSTATE_NORMAL;
    std::memset(ClientCharacter, 0, sizeof ClientCharacter);
    plat::StoreU16(ClientCharacter + 75, 125);
    SetClientMoney(1000);
    for (int i = 0; i < 3; ++i) CreateSupplyInfo(kSupplies[i])->type = static_cast<BYTE>(i);
    ObjectInfoCount = 8;
    ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
    for (WORD id = 1; id < ObjectInfoCount; ++id) {
        ObjectInfo[id].id = id;
        ObjectInfo[id].basePrice = 10u * id;
        ObjectInfo[id].flags = static_cast<BYTE>(id % 4);
    }
    for (WORD id = 2; id < 6; ++id) AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, id, 0, id);
    NewInvItem(&OtherItems, &OtherItemCount, 3, 0, 2);
    std::vector<BYTE> opened;
    WritePacket(SupplyOpenedPacket{0, kSupplies[which % 3], 0, {{2, 1, 0}, {3, 1, 0}}}, opened);
    game_room::PostPacket(kSession, ServerGamePacket::SUPPLYOPENED, opened);
}

void TearDown() {
    if (game_status == AUX_LOOP) CloseAuxWindow();
    CloseCurrentAuxWindow();
    DestroyShopLists();
    DestroySupplyLists();
    CloseAllWins();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DiscardNetMessage(msg.message, msg.wParam, msg.lParam);
    game_room::Clear();
    FreeGameItemLists();
    FreeSocialLists();
    FreeSuppliesInfo();
    delete[] ObjectInfo;
    ObjectInfo = nullptr;
    ObjectInfoCount = 0;
    AuxWindowType = 0;
    game_status = BRENMOOR;
    SetBusyCursor(0);
}

DWORD HeldUnits() {
    std::uint64_t n = 0;
    for (const InvItem* e = InventoryItems; e; e = e->next) n += e->count;
    return static_cast<DWORD>(n);
}

void BoxArea(const std::uint8_t* d, std::size_t n) {
    RoomBox box{};
    std::vector<BoxPoint> points(n / 8);
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::memcpy(&points[i].x, d + 8 * i, 4);
        std::memcpy(&points[i].y, d + 8 * i + 4, 4);
    }
    if (n >= 16 && (d[0] & 1)) {
        std::memcpy(&box.rect, d, sizeof box.rect);
    } else {
        box.pointCount = static_cast<BYTE>(points.size());
        box.points = points.empty() ? nullptr : points.data();
    }
    const SupplyBoxArea a = SupplyBoxRect(box, 150);
    if (a.left < 0 || a.left > 639 || a.top < 0 || a.top > 479 || a.width < 0 || a.width > 150 || a.height < 0 ||
        a.height > 480)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!StartFuzzVideo("supply-shop-fuzz")) std::abort();
    // A quest's answer names a supplies text; without a table the game ends
    // by design (AbortGame), so the program keeps one for its whole run.
    std::vector<BYTE> texts;
    if (!BuildWordCodedFile({"Trae un casco", "Gracias"}, &texts) ||
        ParseSuppliesTexts(texts.data(), texts.size(), &SuppliesTexts, &SuppliesTextCount) != SuppliesTextsResult::Ok)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    SetUp(data[0]);
    std::size_t at = 1;
    while (at + 2 <= size) {
        const BYTE op = data[at] % 7;
        std::size_t n = data[at + 1];
        at += 2;
        if (n > size - at) n = size - at;
        const std::uint8_t* d = data + at;
        at += n;
        const DWORD before = HeldUnits();
        if (op < 4) {
            game_room::PostPacket(kSession, kFamily[op], std::vector<BYTE>(d, d + n));
        } else if (op == 4) {
            SendGiveList();
        } else if (op == 5) {
            RefreshSupplyList();
        } else {
            BoxArea(d, n);
        }
        // The units held change only by what a packet says; never wrap below zero.
        if (op >= 4 && HeldUnits() != before) __builtin_trap();
    }
    TearDown();
    return 0;
}
