// The moves of a card in a hand: the flip between the two slot rows, the jump
// to the end of a motion, a card dealt into a slot, and a guest's counts of
// the deck and the discard pile. The card table's per-frame card step plays
// the motions out; none of these sends a message.

#include "KVDLibrary/KVD.h"
#include "Orvane/Complex.h"
#include "client/minigames/CardTable.h"
#include "client/services/log.h"

namespace {

constexpr float kDegrees = 6.28318530718f / 360.0f;

VECTOR Zero() { return {0, 0, 0}; }
VECTOR Scaled(const VECTOR& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// The card in a seat's slot, null for an empty slot or numbers outside the hand.
TableObject* CardAt(int seat, int slot) {
    if (seat < 0 || seat > 3 || slot < 0 || slot >= MusTable.MusHandSize || slot >= 5) return nullptr;
    return MusSeats[seat].hand[slot];
}

// The screen position of a seat: the first k whose seat it is.
int PositionOf(int seat) {
    for (int k = 0; k < 4; ++k)
        if (MusTable.MusSeatAtPos[k] == seat) return k;
    return 0;
}

}  // namespace

void CompleteCardMotion(int seat, int slot) {
    TableObject* card = CardAt(seat, slot);
    if (!card) return;
    COMPLEX* m = card->model;
    if (m) m->ClearBlending();
    const VECTOR rest = card->moveTotal - card->moveProgress;
    if (m) m->Move(&rest);
    card->moveProgress = card->moveTotal;
    card->moveStep = Zero();
    const VECTOR turn = card->turnTotal - card->turnProgress;
    card->Turn(turn.x * kDegrees, turn.y * kDegrees, turn.z * kDegrees);
    card->turnProgress = card->turnTotal;
    card->turnStep = Zero();
    if (m) {
        m->SetRotation(m->angles.x, m->angles.y, m->angles.z);
        m->orientation.w = -m->orientation.w;
    }
}

void FlipHandCard(int seat, int slot) {
    TableObject* card = CardAt(seat, slot);
    if (!card) return;
    if (card->IsMoving()) CompleteCardMotion(seat, slot);
    if (MusCardSample) PlaySample(MusCardSample, 0);
    const int p = PositionOf(seat);
    static const float kLayDown[4] = {135, 90, 45, 90};
    static const float kFaceDown[4] = {45, 90, 135, 90};
    if (card->flags & CARD_HELD) {
        card->moveTotal = MusTable.MusRowOffset[p];
        card->turnTotal = {kLayDown[p], 0, 0};
        card->ClearFlags(CARD_HELD);
    } else if (card->flags & CARD_FACE_UP) {
        card->moveTotal = Zero();
        card->turnTotal = {kFaceDown[p], 0, 0};
        card->ClearFlags(CARD_FACE_UP);
        card->SetFlags(CARD_HELD);
    } else {
        card->moveTotal = Scaled(MusTable.MusRowOffset[p], -1.0f);
        card->turnTotal = {-kLayDown[p], 0, 0};
        card->SetFlags(CARD_HELD);
    }
    card->moveProgress = card->turnProgress = Zero();
    const float t = card->turnTotal.Length();
    card->turnStep = Scaled(card->turnTotal, 1.0f / t);
    const bool moves = card->moveTotal.x != 0.0f || card->moveTotal.y != 0.0f || card->moveTotal.z != 0.0f;
    card->moveStep = moves ? Scaled(card->moveTotal, 1.0f / t) : Zero();
}

void CountDealtCard() {
    if (MusTable.MusDeckCount <= 0) {
        MusTable.MusDeckCount = MusTable.MusPileCount;
        MusTable.MusPileCount = 0;
    }
    // Deck and pile both empty: the count stays 0 rather than wrapping round.
    if (MusTable.MusDeckCount > 0)
        --MusTable.MusDeckCount;
    else
        ClientDebugLog("#dWARNING #a(Mus) a card dealt from an empty deck");
    MusDeck.ShowCount(MusTable.MusDeckCount);
    MusPile.ShowCount(MusTable.MusPileCount);
}

int GiveCard(int seat, int slot, int number) {
    if (seat < 0 || seat > 3 || slot < 0 || slot >= MusTable.MusHandSize || slot >= 5) return -1;
    Jugador& hand = MusSeats[seat];
    if (TableObject* old = hand.hand[slot]) {
        hand.RemoveCard(slot);
        if (MusGame.MusHost) {
            MusPile.PushCard(old);
        } else {
            ++MusTable.MusPileCount;
            MusPile.ShowCount(MusTable.MusPileCount);
        }
    }
    if (MusGame.MusHost) {
        if (MusDeck.count < 1) {
            if (!AnyHandCardMoving()) RequestCollectDiscardsMus();
            return -1;
        }
        TableObject* top = MusDeck.PopTop();
        number = top ? top->number : -1;
    } else {
        if (number < 0 || number >= MusTable.MusDeckSize || number >= kGroupSlots || !MusAllCards[number]) return -1;
        CountDealtCard();
    }
    if (number < 0 || number >= kGroupSlots || !MusAllCards[number]) return -1;
    const VECTOR from = MusDeck.model ? MusDeck.model->position : MusDeckPlace[MusTable.PosMazoInicial & 3];
    hand.DealCard(slot, MusAllCards[number], from.x, from.y, from.z);
    return number;
}
