// The card-table play (the rules of Mus and Poker, the hand cards' moves, the
// coins): until it is built, the least the table's loop and scene need.

#include "Orvane/Complex.h"
#include "client/minigames/CardTable.h"
#include "client/services/random.h"

void UpdateInputMus() {}

void UpdatePokerTable() {}
VECTOR StonePoint(int place) {
    const VECTOR& at = MusStonePlace[place < 0 || place > 4 ? 4 : place];
    const float dx = static_cast<float>(Random16() % 71) - 35.0f;
    const float dz = static_cast<float>(Random16() % 71) - 35.0f;
    return {at.x + dx, at.y, at.z + dz};
}

void ScatterStones(int place) {
    if (place < 0 || place > 4) return;
    for (Amarraco& stone : MusStones) {
        stone.place = place;
        if (!stone.model) continue;
        stone.model->position = StonePoint(place);
        stone.target = stone.model->position;
        stone.direction = stone.spin = {0, 0, 0};
    }
}

void CreaDineroJugador(int seat, int mb, int ms, int mg, int bb, int bs, int bg) {
    if (seat < 0 || seat > 3) return;
    MusSeats[seat].CreateMoney(mb, ms, mg, 0);
    MusSeats[seat].CreateBet(bb, bs, bg, 0);
}

bool BuildBetCoins(CoinSet* set, int a, int b, int c, int) {
    if (!set) return false;
    set->counts[0] = a, set->counts[1] = b, set->counts[2] = c;
    set->built = 1;
    return true;
}
bool BuildMoneyCoins(CoinSet* set, int a, int b, int c, int d) { return BuildBetCoins(set, a, b, c, d); }
void ReleaseCoinSet(CoinSet*) {}
bool CoinFlying() { return false; }
void StepFlyingCoin(float) {}

bool OnFeltMessage(const PeerMessage&) { return false; }

void SaveGameMus(const char*) {}
void LoadGameMus(const char*) {}

// The pot of the play (until the coins are built): only the counts move.
void BetIntoMoney(Jugador& bettor, Jugador& receiver) {
    if (!bettor.bet || !receiver.money) return;
    for (int k = 0; k < 3; ++k) {
        receiver.money->counts[k] += bettor.bet->counts[k];
        bettor.bet->counts[k] = 0;
    }
}
