// The card table's cards, stones, piles and seats.

#include "client/minigames/CardTable/Objects.h"

#include <cmath>
#include <cstdlib>

#include "Orvane/Complex.h"
#include "Orvane/Containers.h"
#include "client/minigames/CardTable.h"
#include "client/services/log.h"
#include "client/services/random.h"
#include "platform/rand.h"

namespace {

// Moves and stores the table's cards, stones, piles and seats. Dealing and discarding only prepare
// a card's totals and its step per unit; the card counts as moving until its progress equals those
// totals. Stones and piles keep a target and a unit direction instead, advance by one step per
// call and snap once the target is nearer than a step. A pile's model is rescaled whenever a card
// is added or taken, and a seat frees its old coin set before it builds a new one.
constexpr float kTwoPi = 6.28318530718f;

VECTOR Zero() { return {0, 0, 0}; }
bool NonZero(const VECTOR& v) { return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f; }
VECTOR Scaled(const VECTOR& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
// A whole number of degrees 0..359 of the platform's rand, in radians.
float RandomTurn() { return static_cast<float>(plat::rand() % 360) * (1.0f / 360.0f) * kTwoPi; }

void Hide(COMPLEX* m) {
    if (m) m->flags &= ~COMPLEX_ACTIVE;
}
void Show(COMPLEX* m) {
    if (m) m->flags |= COMPLEX_ACTIVE;
}

}  // namespace

void SetComplexPosition(COMPLEX* model, const VECTOR& v) {
    if (model) model->position = v;
}

// ---- TableObject ----

TableObject::~TableObject() {
    model = nullptr;
    flags = 0;
}

void TableObject::Turn(float ax, float ay, float az) {
    if (!model) return;
    model->Rotate(ax, ay, az);
    model->SetRotation(model->angles.x, model->angles.y, model->angles.z);
    model->orientation.w = -model->orientation.w;
}

// The comparison is exact, so whatever advances the progress has to end by making it equal to the
// totals; a tiny float difference keeps the card moving.
bool TableObject::IsMoving() const {
    auto differ = [](const VECTOR& a, const VECTOR& b) { return a.x != b.x || a.y != b.y || a.z != b.z; };
    return differ(moveProgress, moveTotal) || differ(turnProgress, turnTotal);
}

// Progress and totals become equal, so IsMoving turns false at once. The model pointer and the
// card's number survive, so the card can be dealt again.
void TableObject::Reset() {
    flags = 0;
    moveProgress = moveTotal = moveStep = turnProgress = turnTotal = turnStep = Zero();
    if (!model) return;
    model->position = rest;
    model->SetRotation(0, 0, 0);
    Hide(model);
}

// ---- Amarraco ----

bool Amarraco::IsMoving() const { return NonZero(direction) || NonZero(spin); }

// The way to the target is scaled to length 1: from (0,0,0) to (3,0,4) the length is 5 and the
// direction (0.6,0,0.8). A stone already on its target gets a zero direction, which avoids a
// division by 0.
void Amarraco::SetTargetWithSpin(float x, float y, float z) {
    target = {x, y, z};
    direction = model ? target - model->position : Zero();
    const float length = direction.Length();
    direction = length != 0.0f ? Scaled(direction, 1.0f / length) : Zero();
    spin.y = RandomTurn();
    spin.x = RandomTurn();
    spin.z = RandomTurn();
}

// With distance 10 and step 4 the stone goes to 6, then 2, and the third call snaps because 2 < 4.
// The step must be above 0, or the snap is never reached.
void Amarraco::StepToTarget(float step, float spinScale) {
    if (!model) return;
    const float distance = (target - model->position).Length();
    if (distance >= step) {
        model->position += Scaled(direction, step);
        model->Rotate(spin.x * spinScale, spin.y * spinScale, spin.z * spinScale);
        model->SetRotation(model->angles.x, model->angles.y, model->angles.z);
        return;
    }
    // Taking the target itself removes the rounding error of the summed steps, and zeroing both
    // vectors is what makes IsMoving false.
    model->position = target;
    model->ClearBlending();
    direction = spin = Zero();
}

// ---- GrupoCartas ----

GrupoCartas::GrupoCartas(int cap) : capacity(cap), target(Zero()), direction(Zero()) {
    for (TableObject*& s : slots) s = nullptr;
}

// fullHeight comes from the model's first object and is the height of a pile at full capacity;
// ShowCount measures from it, so it must be set before Restack.
void GrupoCartas::SetModel(COMPLEX* m) {
    model = m;
    if (!m) return;
    COLOR white;
    white.a = white.r = white.g = white.b = 1.0f;
    m->SetColor(&white);
    fullHeight = m->objects ? m->objects->size.y : 0.0f;
    Restack();
}

bool GrupoCartas::AddCard(COMPLEX* m, DWORD f) {
    if (count < 0 || count >= kGroupSlots) {
        ClientDebugLog("#dERROR #aGrupoCartas::AddCard: group full (%d)", count);
        return false;
    }
    auto* card = new TableObject();
    card->Set(m, f);
    slots[count++] = card;
    Restack();
    return true;
}

bool GrupoCartas::PushCard(TableObject* card) {
    if (!card) return false;
    if (count < 0 || count >= kGroupSlots) {
        ClientDebugLog("#dERROR #aGrupoCartas::PushCard: group full (%d)", count);
        return false;
    }
    // A card already in the group would be one card in two places.
    for (int i = 0; i < count; ++i)
        if (slots[i] == card) return false;
    // Cards in a group are seen only as the pile model. Hiding comes after the checks, so a
    // refused card keeps its look.
    Hide(card->model);
    slots[count++] = card;
    Restack();
    return true;
}

// Returns null for an empty group. The card comes out still hidden if PushCard put it there;
// DealCard shows it again.
TableObject* GrupoCartas::PopTop() {
    if (count < 1) return nullptr;
    TableObject* card = slots[--count];
    slots[count] = nullptr;
    Restack();
    return card;
}

void GrupoCartas::Shuffle() {
    // With a single card the search below for a different second index would never end.
    if (count < 2 || count > kGroupSlots) return;
    for (int k = 0; k < 1000; ++k) {
        // The mask keeps the number in 0..65535, so the remainder is a valid index below count.
        // Swapping never loses or doubles a card.
        const int i = (Random16() & 0xFFFF) % count;
        int j = (Random16() & 0xFFFF) % count;
        while (j == i) j = (Random16() & 0xFFFF) % count;
        TableObject* t = slots[i];
        slots[i] = slots[j];
        slots[j] = t;
    }
}

void GrupoCartas::ShowCount(int n) {
    if (!model) return;
    if (n <= 0) {
        Hide(model);
        return;
    }
    Show(model);
    // A flat model or a group without capacity keeps its height: no division by 0.
    if (model->size.y <= 0.0f || fullHeight <= 0.0f || capacity <= 0) return;
    // The first scaling undoes the previous one, the second applies the new share. With full
    // height 8, present height 4 and 10 of 40 cards: times 2 gives 8, times 0.25 gives 2.
    model->SetScale(1.0f, fullHeight / model->size.y, 1.0f);
    model->SetScale(1.0f, static_cast<float>(n) / static_cast<float>(capacity), 1.0f);
}

void GrupoCartas::MoveTo(float x, float y, float z) {
    target = {x, y, z};
    direction = model ? target - model->position : Zero();
    const float length = direction.Length();
    direction = length != 0.0f ? Scaled(direction, 1.0f / length) : Zero();
    if (IsMoving() && model) model->SetAlpha(255);
}

void GrupoCartas::Step(float step) {
    if (!model) return;
    if ((target - model->position).Length() >= step) {
        model->position += Scaled(direction, step);
        return;
    }
    model->position = target;
    model->ClearBlending();
    direction = Zero();
}

bool GrupoCartas::IsMoving() const { return NonZero(direction); }

// ---- Jugador ----

Jugador::~Jugador() {
    FreeSeatBet();
    FreeSeatMoney();
}

CoinSet* Jugador::CreateBet(int a, int b, int c, int d) {
    FreeSeatBet();
    bet = new CoinSet();
    // After a failed build the caller gets null, but the set stays in bet and is still freed by
    // FreeSeatBet.
    return BuildBetSet(bet, a, b, c, d) ? bet : nullptr;
}

CoinSet* Jugador::CreateMoney(int a, int b, int c, int d) {
    FreeSeatMoney();
    money = new CoinSet();
    return BuildMoneySet(money, a, b, c, d) ? money : nullptr;
}

void Jugador::FreeSeatBet() {
    if (!bet) return;
    bet->built = 0;
    // The stacks are released through the set, so this must come before the delete.
    ReleaseCoinSet(bet);
    delete bet;
    bet = nullptr;
}

void Jugador::FreeSeatMoney() {
    if (!money) return;
    money->built = 0;
    ReleaseCoinSet(money);
    delete money;
    money = nullptr;
}

void Jugador::DealCard(int slot, TableObject* card, float x, float y, float z) {
    if (slot < 0 || slot >= 5) return;
    hand[slot] = card;
    if (!card) return;
    const VECTOR start{x, y, z};
    if (card->model) {
        Show(card->model);
        card->model->position = start;
        card->model->SetRotation(0, 0, 3.14159265f);
    }
    // Assigned, not added: face-up and discard marks from an earlier hand are dropped.
    card->flags = CARD_HELD | CARD_DEALING;
    card->moveTotal = firstRow[slot] - start;
    card->turnTotal = dealTurn;
    card->moveProgress = card->turnProgress = Zero();
    if (card->model) card->model->SetAlpha(255);
    const float d = card->moveTotal.Length();
    const float t = card->turnTotal.Length();
    // A deal without a turn is timed by its move instead (one unit a unit).
    if (t != 0.0f) {
        // Both steps are per degree of turn, so move and turn end together: a turn of 180 and a
        // way of 90 give a move step of length 0.5, done after 180 units.
        card->turnStep = Scaled(card->turnTotal, 1.0f / t);
        card->moveStep = Scaled(card->moveTotal, 1.0f / t);
    } else {
        card->turnStep = Zero();
        card->moveStep = d != 0.0f ? Scaled(card->moveTotal, 1.0f / d) : Zero();
    }
}

void Jugador::DiscardCard(int slot, float x, float y, float z) {
    if (slot < 0 || slot >= 5) return;
    TableObject* card = hand[slot];
    if (!card) return;
    card->SetFlags(CARD_DISCARDED);
    VECTOR turn = discardTurn;
    if (card->flags & CARD_FACE_UP) turn.x = 180.0f;
    VECTOR from = firstRow[slot];
    // A card neither held nor face up starts from the second row and gets no turn about x or z.
    if (!(card->flags & (CARD_HELD | CARD_FACE_UP))) {
        from = secondRow[slot];
        turn.x = turn.z = 0.0f;
    }
    const VECTOR point{x, y, z};
    card->moveTotal = point - from;
    card->turnTotal = turn;
    card->moveProgress = card->turnProgress = Zero();
    if (card->model) card->model->SetAlpha(255);
    const float d = card->moveTotal.Length();
    const float t = card->turnTotal.Length();
    // A discard to its own slot is timed by its turn instead.
    if (d != 0.0f) {
        // Here the distance sets the pace: a way of 60 with a turn of 180 gives 3 degrees per
        // unit. The card stays in its hand slot meanwhile.
        card->moveStep = Scaled(card->moveTotal, 1.0f / d);
        card->turnStep = Scaled(card->turnTotal, 1.0f / d);
    } else {
        card->moveStep = Zero();
        card->turnStep = t != 0.0f ? Scaled(card->turnTotal, 1.0f / t) : Zero();
    }
}

void Jugador::RemoveCard(int slot) {
    if (slot < 0 || slot >= 5) return;
    TableObject* card = hand[slot];
    hand[slot] = nullptr;
    if (card) card->Reset();
}
