// The card-table play (the rules of Mus and Poker, the hand cards' moves, the
// coins): until it is built, the least the table's loop and scene need.

#include "Orvane/Complex.h"
#include "client/minigames/CardTable.h"
#include "client/services/random.h"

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

void RequestDealMus() {}
void SendMusAskCards() {}
void NewHandMus() {}
void SendMusAskNewGame() {}
void RequestDiscardMus() {}
void CancelDiscardMus() {}
void RequestShowCardsMus() {}
void RequestGivePotMus() {}
bool OnPlayMessage(const PeerMessage&) { return false; }

// The play's requests the felt calls (the card click, the start after a load).
void RequestFlipCardMus(int, int) {}
void StartTableAfterLoad() {}
