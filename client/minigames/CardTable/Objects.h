#pragma once
// The things on the card table's felt: the card (TableObject), the scoring
// stone of Mus (Amarraco), a stack of cards shown as one pile model
// (GrupoCartas) and the seat (Jugador) with its hand slots, slot rows and
// coin sets. Each holds a pointer to its model in the table's world and never
// owns it. Main thread only.

#include "Orvane/Vector.h"
#include "platform/types.h"

class COMPLEX;

// Card flags.
constexpr DWORD CARD_FACE_UP = 1;
constexpr DWORD CARD_HELD = 2;       // at the first slot row (else, face down, the second)
constexpr DWORD CARD_DISCARDED = 4;  // leaves the hand when its move ends
constexpr DWORD CARD_DEALING = 8;    // flying from the deck into a hand slot

// Sets a model's position (no model: nothing).
void SetComplexPosition(COMPLEX* model, const VECTOR& v);

class TableObject {
public:
    COMPLEX* model = nullptr;
    DWORD flags = 0;
    int number = -1;  // index in MusAllCards once the deck is built
    VECTOR rest{0, 0, 0};
    VECTOR moveProgress{0, 0, 0}, moveTotal{0, 0, 0}, moveStep{0, 0, 0};
    VECTOR turnProgress{0, 0, 0}, turnTotal{0, 0, 0}, turnStep{0, 0, 0};  // degrees

    TableObject() = default;
    ~TableObject();
    void Set(COMPLEX* m, DWORD f) { model = m, flags = f; }
    void SetFlags(DWORD bits) { flags |= bits; }
    void ClearFlags(DWORD bits) { flags &= ~bits; }
    // Turns the model by three angles (radians), then sets its own resulting angles.
    void Turn(float ax, float ay, float az);
    bool IsMoving() const;
    // Flags and motion cleared; the model hidden at the rest position, unturned.
    void Reset();
};

class Amarraco {
public:
    COMPLEX* model = nullptr;
    int place = -1;
    VECTOR target{0, 0, 0};
    VECTOR direction{0, 0, 0};  // unit while moving
    VECTOR spin{0, 0, 0};       // radians per unit of the spin scale

    Amarraco() = default;
    explicit Amarraco(COMPLEX* m) : model(m) {}
    ~Amarraco() { model = nullptr; }
    bool IsMoving() const;
    // Thrown towards a point with a random spin.
    void SetTargetWithSpin(float x, float y, float z);
    // One frame's step (and spin); snaps and rests within one step of the target.
    void StepToTarget(float step, float spinScale);
};

constexpr int kGroupSlots = 52;

class GrupoCartas {
public:
    TableObject* slots[kGroupSlots] = {};  // slot count-1 is the top
    float fullHeight = 0.0f;
    int capacity = 40;
    int count = 0;
    COMPLEX* model = nullptr;
    VECTOR target{0, 0, 0};
    VECTOR direction{0, 0, 0};

    GrupoCartas() : GrupoCartas(40) {}
    explicit GrupoCartas(int cap);
    void SetModel(COMPLEX* m);
    // A new card on top (false, nothing added, when the group is full).
    bool AddCard(COMPLEX* m, DWORD f);
    // The card's model hidden, the card on top (false when full or already in the group).
    bool PushCard(TableObject* card);
    TableObject* PopTop();
    void Shuffle();
    void Restack() { ShowCount(count); }
    // The pile's height for n cards (0 hides it); the cards do not change.
    void ShowCount(int n);
    void MoveTo(float x, float y, float z);
    void Step(float step);
    bool IsMoving() const;
};

// A seat's coin set, its bet or its money: the counts and the stacks that show
// them (CardTable/Coins.cpp).
struct CoinSet {
    int counts[3] = {0, 0, 0};  // bronze, silver, gold
    int built = 0;
    int money = 0;            // 1: the money (stacks bronze 0-1, silver 2-3, gold 4-6); 0: the bet (one a kind)
    COMPLEX* stacks[7] = {};  // owned; null when its model did not load
    float coinHeight = 0.0f;  // one coin's height
};

class Jugador {
public:
    TableObject* hand[5] = {};
    VECTOR firstRow[5] = {};
    VECTOR secondRow[5] = {};
    VECTOR dealTurn{0, 0, 0};     // degrees
    VECTOR discardTurn{0, 0, 0};  // degrees
    CoinSet* bet = nullptr;       // owned
    CoinSet* money = nullptr;     // owned

    Jugador() = default;
    ~Jugador();
    Jugador(const Jugador&) = delete;
    Jugador& operator=(const Jugador&) = delete;
    CoinSet* CreateBet(int a, int b, int c, int d);
    CoinSet* CreateMoney(int a, int b, int c, int d);
    void FreeSeatBet();
    void FreeSeatMoney();
    // A card flies from the deck's point into the slot (a null card only empties it).
    void DealCard(int slot, TableObject* card, float x, float y, float z);
    // The slot's card leaves for a discard point.
    void DiscardCard(int slot, float x, float y, float z);
    void RemoveCard(int slot);
};
