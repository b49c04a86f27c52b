// The card-table play (the rules of Mus and Poker, the hand cards' moves, the
// coins): until it is built, the least the table's loop and scene need.

#include "Orvane/Complex.h"
#include "client/minigames/CardTable.h"
#include "client/services/random.h"

void UpdateInputMus() {}

void UpdateTableCards(float, float) {
    // Every moving card reaches the end of its motion at once.
    for (Jugador& seat : MusSeats)
        for (TableObject* card : seat.hand) {
            if (!card || !card->IsMoving()) continue;
            card->moveProgress = card->moveTotal;
            card->turnProgress = card->turnTotal;
            if (card->model) {
                card->model->position = card->model->position + card->moveTotal;
                card->model->ClearBlending();
            }
            card->ClearFlags(CARD_DEALING);
        }
}

void MusHostStep() {}
void DrawMusPlayerNames() {}
void UpdatePokerTable() {}
void LoadMusSounds() {}
void ReleaseMusSounds() {}

void CollectDiscards() {
    for (Jugador& seat : MusSeats)
        for (int slot = 0; slot < 5; ++slot)
            if (TableObject* card = seat.hand[slot]) {
                seat.hand[slot] = nullptr;
                MusDeck.PushCard(card);
            }
    MusDeck.Shuffle();
    MusDeckCount = MusDeck.count;
    MusPileCount = MusPile.count;
}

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

void RequestDealMus() {}
void SendMusAskCards() {}
void NewHandMus() {}
void SendMusAskNewGame() {}
void RequestDiscardMus() {}
void CancelDiscardMus() {}
void RequestShowCardsMus() {}
void RequestGivePotMus() {}
bool OnPlayMessage(const PeerMessage&) { return false; }
bool OnFeltMessage(const PeerMessage&) { return false; }

void SaveGameMus(const char*) {}
void LoadGameMus(const char*) {}
