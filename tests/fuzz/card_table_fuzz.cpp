// The card table's player messages: the first byte picks the receiver (the
// host of a running table with a seated player and a waiting joiner, or a
// seated guest, or a waiting joiner), the next four the transport's sender,
// the next two the type (6500 up), the rest is the payload; the messages
// reach the table's message procedure as the network library delivers them.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Orvane/Login.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/toolkit/CustomWin.h"
#include "fuzz_folder.h"

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;
TableObject Cards[52];

void Sink(DWORD, DWORD, const BYTE*, DWORD) {}

void Seat(int receiver) {
    for (DWORD id = 21; id <= 28; ++id) CloseWin(FindWin(id));
    for (int k = 0; k < 4; ++k) MusGame.MusPlayer[k] = MusGame.MusPlayerJoin[k] = MusGame.MusSeatReservation[k] = kNone;
    for (Jugador& s : MusSeats)
        for (TableObject*& c : s.hand) c = nullptr;
    MusGame.MusWaitingJoin = MusGame.MusWaitingPlayers = 0;
    MusTable.MusTableRunning = receiver != 2;
    MiniGameJoinPending = receiver == 2;
    game_status = receiver == 2 ? BRENMOOR : MUS;
    MusGame.MusHost = receiver == 0;
    OwnPlayerId = receiver == 0 ? 1 : 2;
    MusGame.MusHostId = 1;
    MusGame.MusNumPlayer = receiver == 0 ? 0 : 1;
    for (int k = 0; k < 4; ++k) {
        MusTable.MusSeatAtPos[k] = (MusGame.MusNumPlayer + k) & 3;
        MusTable.MusPosOfSeat[(MusGame.MusNumPlayer + k) & 3] = k;
    }
    MusGame.MusPlayer[0] = 1;
    MusGame.MusPlayer[1] = 2;
    MusGame.MusPlayerJoin[2] = 3;
    MusGame.MusJoinSeat[2] = 3;
    MusGame.MusSeatReservation[3] = 3;
    MusGame.MusPlayers = 2;
    MusGame.MusWaitingJoin = receiver == 0 ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("BRENMOOR_BACKEND", "headless", 1);
    EnterFuzzFolder("card-table-fuzz");
    LogSwitches.enabled = 0;
    MusPacketSinkHook = Sink;
    for (int i = 0; i < 52; ++i) Cards[i].number = i, MusAllCards[i] = &Cards[i];
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    Seat(data[0] % 3);
    DWORD transport;
    std::memcpy(&transport, data + 1, 4);
    transport = transport % 5;  // mostly the players the table knows
    const DWORD type = 6500u + (static_cast<DWORD>(data[5]) | static_cast<DWORD>(data[6]) << 8) % 60u;
    NetPacketBlock* block = NewNetPacketBlock(type, data + 7, static_cast<DWORD>(size - 7));
    MusGameProc(nullptr, NETMSG_PLAYERPACKET, transport, reinterpret_cast<DWORD_PTR>(block), 0);
    std::free(block);
    // The host keeps its own seat, and the count of players stays a count of seats.
    if (MusGame.MusHost && MusGame.MusPlayer[0] != 1) std::abort();
    if (MusGame.MusPlayers < 0 || MusGame.MusPlayers > 4) std::abort();
    return 0;
}
