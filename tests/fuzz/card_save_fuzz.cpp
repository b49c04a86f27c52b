// The card table's saved games: the first byte picks the game (bit 0 Poker)
// and whether other players are seated (bit 1); the rest is the slot file
// the host loads. Nothing may read past the file or the table's arrays, and
// a loaded table stays a table: each card in one place at most, stone places
// 0-4, coin counts not negative.

#include <cstdint>
#include <cstdlib>

#include "Orvane/Login.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "fuzz_folder.h"

namespace {

TableObject Cards[52];

void Sink(DWORD, DWORD, const BYTE*, DWORD) {}

void Check(bool poker) {
    int seen[kGroupSlots] = {};
    for (const Jugador& seat : MusSeats)
        for (const TableObject* card : seat.hand)
            if (card && seen[card->number]++) std::abort();
    for (const GrupoCartas* g : {&MusDeck, &MusPile}) {
        if (g->count < 0 || g->count > (poker ? 52 : 40)) std::abort();
        for (int i = 0; i < g->count; ++i)
            if (!g->slots[i] || seen[g->slots[i]->number]++) std::abort();
    }
    for (const Amarraco& s : MusStones)
        if (s.place < 0 || s.place > 4) std::abort();
    for (const Jugador& seat : MusSeats)
        for (const CoinSet* set : {seat.bet, seat.money})
            if (set)
                for (int c : set->counts)
                    if (c < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("BRENMOOR_BACKEND", "headless", 1);
    EnterFuzzFolder("card-save-fuzz");
    LogSwitches.enabled = 0;
    MusPacketSinkHook = Sink;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool poker = data[0] & 1;
    game_status = poker ? POKER : MUS;
    MiniGameKind = poker ? 4 : 3;
    ResetMusTable();
    for (int i = 0; i < 52; ++i) {
        Cards[i] = TableObject();
        Cards[i].number = i;
        MusAllCards[i] = i < MusTable.MusDeckSize ? &Cards[i] : nullptr;
    }
    for (int i = 0; i < MusTable.MusDeckSize; ++i) MusDeck.PushCard(&Cards[i]);
    for (Amarraco& s : MusStones) s.place = 4;
    MusGame.MusHost = 1;
    OwnPlayerId = MusGame.MusHostId = 1;
    MusTable.MusTableRunning = 1;
    for (int k = 0; k < 4; ++k) MusGame.MusPlayer[k] = 0xFFFFFFFFu;
    MusGame.MusPlayer[0] = 1;
    if (data[0] & 2) MusGame.MusPlayer[2] = 3;
    MusGame.MusPlayers = (data[0] & 2) ? 2 : 1;
    WriteBytes("slot0.game", data + 1, size - 1);
    LoadGameMus("slot0.game");
    Check(poker);
    for (Jugador& seat : MusSeats) {
        seat.FreeSeatBet();
        seat.FreeSeatMoney();
    }
    return 0;
}
