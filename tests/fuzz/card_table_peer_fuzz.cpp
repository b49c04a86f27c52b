// The card table's player messages as a stream, on a table in play: four
// players seated, cards in every hand and in the deck, stones on their
// places (Mus) or coins in front of every seat (Poker). The first byte sets
// the table up: bit 0 the receiver is a joiner (else the host), bit 1 Poker,
// bits 2-3 the joiner's seat, bit 4 the host has a joiner waiting. Then
// records: [from] [type - 6500] [length] [payload after the sender id];
// "from" picks the transport's sender (low 3 bits: ids 1-4 of seats 0-3, 5
// the waiting joiner, 6 a stranger), bit 3 puts another id in the payload's
// sender field (bits 4-6 pick it); length 255 takes the rest of the input. A
// record from 255 runs the table's per-frame steps instead (the cards move,
// the host serves, the messages the table posted itself are delivered).
// After every message each card is in at most one place (a hand slot, or the
// host's deck or pile), no coin count is negative, the piles hold what they
// can and the host keeps its seat.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../client/card_table_wire.h"
#include "Orvane/Login.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "fuzz_folder.h"

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;
constexpr DWORD kIds[6] = {1, 2, 3, 4, 5, 77};
TableObject Cards[kGroupSlots];

void Sink(DWORD, DWORD, const BYTE*, DWORD) {}

// The window messages the table posts itself, delivered by the next frame.
std::vector<PostedMessage> PostedMessages;
bool Post(UINT message, WPARAM wParam, DWORD_PTR lParam) {
    if (PostedMessages.size() >= 64) return false;
    PostedMessages.push_back({message, wParam, lParam});
    return true;
}

void ClearTable() {
    CloseAllWins();
    for (Jugador& seat : MusSeats) {
        for (TableObject*& c : seat.hand) c = nullptr;
        seat.FreeSeatBet();
        seat.FreeSeatMoney();
    }
    MusDeck = GrupoCartas(MusTable.MusDeckSize);
    MusPile = GrupoCartas(MusTable.MusDeckSize);
}

void SetUpTable(BYTE setup) {
    PostedMessages.clear();
    ClearTable();
    const bool joiner = setup & 1, poker = setup & 2;
    const int ownSeat = joiner ? 1 + ((setup >> 2) & 3) % 3 : 0;
    game_status = poker ? POKER : MUS;
    MiniGameKind = poker ? 4 : 3;
    MusTable.MusDeckSize = poker ? 52 : 40;
    MusTable.MusHandSize = poker ? 5 : 4;
    MusGame.MusNumPlayer = ownSeat;
    // As the table's start leaves it, then seated as below.
    ResetMusTable();
    ClearTable();
    MusTable.MusTableRunning = 1;
    MusTable.MusLeaveTable = 0;
    MiniGameJoinPending = 0;
    MusGame.MusHost = !joiner;
    OwnPlayerId = kIds[ownSeat];
    MusGame.MusHostId = kIds[0];
    MusGame.MusNumPlayer = ownSeat;
    for (int k = 0; k < 4; ++k) {
        MusTable.MusSeatAtPos[k] = (ownSeat + k) & 3;
        MusTable.MusPosOfSeat[(ownSeat + k) & 3] = k;
    }
    // The host's table is by seat, a joiner's by screen position.
    for (int seat = 0; seat < 4; ++seat) {
        MusGame.MusPlayer[joiner ? MusTable.MusPosOfSeat[seat] : seat] = kIds[seat];
        MusGame.MusPlayerJoin[seat] = MusGame.MusSeatReservation[seat] = kNone;
        MusGame.MusJoinSeat[seat] = 0;
        if (seat) MusGame.MusSeatReservation[seat] = kIds[seat];
        MusGame.PokerInHand[seat] = 1;
    }
    MusGame.MusPlayers = MusGame.PokerPlayersInHand = 4;
    MusGame.MusWaitingPlayers = 0;
    MusGame.MusWaitingJoin = 0;
    if (!joiner && (setup & 16)) {
        // Seat 3 left; a joiner waits for it.
        MusGame.MusPlayer[3] = kNone;
        MusGame.MusSeatReservation[3] = kIds[4];
        MusGame.MusPlayerJoin[1] = kIds[4];
        MusGame.MusJoinSeat[1] = 3;
        MusGame.MusWaitingJoin = 1;
        MusGame.MusPlayers = 3;
    }
    for (int i = 0; i < kGroupSlots; ++i) {
        Cards[i] = TableObject();
        Cards[i].number = i;
        MusAllCards[i] = i < MusTable.MusDeckSize ? &Cards[i] : nullptr;
    }
    // Three cards a hand: two held, one laid down; the rest in the deck.
    int next = 0;
    for (Jugador& seat : MusSeats)
        for (int slot = 0; slot < 3; ++slot) {
            seat.hand[slot] = &Cards[next++];
            seat.hand[slot]->flags = slot == 2 ? 0 : CARD_HELD;
        }
    while (next < MusTable.MusDeckSize) MusDeck.PushCard(&Cards[next++]);
    MusTable.MusDeckCount = MusDeck.count;
    MusTable.MusPileCount = 0;
    for (int s = 0; s < kMusStones; ++s) MusStones[s].place = s % 5;
    if (poker)
        for (int seat = 0; seat < 4; ++seat) CreaDineroJugador(seat, 11, 11, 11, 1, 1, 0);
    MusTable.EstadoJuego = ESTADO_JUGANDO;
}

void Check() {
    int seen[kGroupSlots] = {};
    auto count = [&seen](const TableObject* card) {
        if (!card) return;
        if (card < &Cards[0] || card >= &Cards[kGroupSlots]) std::abort();  // not one of the table's cards
        if (++seen[card - &Cards[0]] > 1) std::abort();                   // one card in two places
    };
    for (const Jugador& seat : MusSeats) {
        for (const TableObject* card : seat.hand) count(card);
        for (const CoinSet* set : {seat.money, seat.bet})
            if (set)
                for (int c : set->counts)
                    if (c < 0) std::abort();
    }
    // The host's piles hold its cards; another player's only show its counts
    // (its cards are dealt by number).
    for (const GrupoCartas* pile : {&MusDeck, &MusPile}) {
        if (pile->count < 0 || pile->count > kGroupSlots) std::abort();
        if (MusGame.MusHost)
            for (int i = 0; i < pile->count; ++i) count(pile->slots[i]);
    }
    for (const Amarraco& stone : MusStones)
        if (stone.place < -1 || stone.place > 4) std::abort();
    if (MusGame.MusHost && MusGame.MusPlayer[0] != kIds[0]) std::abort();
    if (MusGame.MusPlayers < 0 || MusGame.MusPlayers > 4) std::abort();
}

// The table's frame, without its drawing: cards arrive, the host serves.
void Frame() {
    UpdateTableCards(1e9f, 1e9f);
    if (MusGame.MusWaitingPlayers < 0) MusGame.MusWaitingPlayers = 0;
    if (MusGame.MusWaitingJoin < 0) MusGame.MusWaitingJoin = 0;
    if (MusGame.MusHost && MusGame.MusWaitingJoin == 0) MusHostStep();
    std::vector<PostedMessage> posted;
    posted.swap(PostedMessages);
    for (const PostedMessage& p : posted) MusGameProc(nullptr, p.message, p.wParam, p.lParam, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("BRENMOOR_BACKEND", "headless", 1);
    EnterFuzzFolder("card-table-peer-fuzz");
    LogSwitches.enabled = 0;
    DebugLogFlag = 0;
    MusPacketSinkHook = Sink;
    MusPostHook = Post;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    SetUpTable(data[0]);
    std::size_t at = 1;
    std::vector<BYTE> payload;
    while (at + 3 <= size) {
        const BYTE from = data[at], type = data[at + 1];
        std::size_t length = data[at + 2];
        at += 3;
        if (length == 255 || length > size - at) length = size - at;
        if (from == 255) {
            Frame();
            Check();
            at += length;
            continue;
        }
        const DWORD transport = kIds[(from & 7) % 6];
        const DWORD named = from & 8 ? kIds[((from >> 4) & 7) % 6] : transport;
        payload.assign(4, 0);
        std::memcpy(payload.data(), &named, 4);
        payload.insert(payload.end(), data + at, data + at + length);
        at += length;
        NetPacketBlock* block = NewNetPacketBlock(6500u + type % 45u, payload.data(), static_cast<DWORD>(payload.size()));
        MusGameProc(nullptr, NETMSG_PLAYERPACKET, transport, reinterpret_cast<DWORD_PTR>(block), 0);
        std::free(block);
        Check();
    }
    return 0;
}
