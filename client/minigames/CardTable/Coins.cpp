// Poker's coins: each seat's money and bet as counts of bronze, silver and
// gold coins, shown as stacks on the felt (one model a stack, stretched to
// its count, its edge texture repeated once a coin), the stacks under the
// pointer and the value shown there.

#include <algorithm>
#include <cstdio>

#include "Orvane/Complex.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/World.h"
#include "client/minigames/CardTable.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/services/random.h"
#include "client/services/settings.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"

namespace {

constexpr float kPi = 3.14159265359f;
const char* const kCoinFiles[3] = {"bronce.QLN", "plata.QLN", "oro.QLN"};
const char* const kEdgeMaterials[3] = {"bronceborde", "plataborde", "oroborde"};
// A count is a byte on the wire and in a saved game; a set never holds more
// than a whole table's coins, so this bound only stops overflow.
constexpr int kMaxCount = 1 << 20;
// The money's stacks: bronze 0-1, silver 2-3, gold 4-6.
constexpr int kMoneyKind[7] = {0, 0, 1, 1, 2, 2, 2};
constexpr int kFirstMoneyStack[3] = {0, 2, 4};
constexpr int kMoneyStacksOfKind[3] = {2, 2, 3};

int StackCount(const CoinSet* set) { return set->money ? 7 : 3; }
int KindOfStack(const CoinSet* set, int i) { return set->money ? kMoneyKind[i] : i; }

bool IsPoker() { return game_status == POKER; }

MATLIB* Library() {
    if (MusWorld.materialLibrary) return MusWorld.materialLibrary;
    if (ActiveWorld && ActiveWorld->materialLibrary) return ActiveWorld->materialLibrary;
    return DefaultMatLibPtr;
}

// A stack model loaded hidden, turned at random about y, its origin at half its height below.
COMPLEX* LoadStack(int kind) {
    COMPLEX* m = MusWorld.LoadComplex(kCoinFiles[kind], ModelLoadFlags | 0x10000);
    if (!m) {
        ClientDebugLog("#dERROR #aThe coin model %s did not load", kCoinFiles[kind]);
        return nullptr;
    }
    m->flags &= ~COMPLEX_ACTIVE;
    const float degrees = static_cast<float>((Random16() & 0xFFFF) % 361);
    m->Rotate(0, degrees * kPi / 180.0f, 0);
    m->SetOffset(0, -m->size.y / 2, 0);
    return m;
}

bool Build(CoinSet* set, int money, int a, int b, int c) {
    if (!set) return false;
    set->money = money;
    set->built = 1;
    for (int i = 0; i < StackCount(set); ++i) {
        set->stacks[i] = LoadStack(KindOfStack(set, i));
        // A model that does not load stops the build: the later stacks stay null.
        if (!set->stacks[i]) break;
    }
    if (set->stacks[0] && set->stacks[0]->objects) set->coinHeight = set->stacks[0]->objects->size.y;
    set->counts[0] = a, set->counts[1] = b, set->counts[2] = c;
    money ? MoneyUpdate(set) : BetUpdate(set);
    return true;
}

// The stack shows n coins: hidden at 0, else stretched to n coin heights with
// its edge texture repeated once a coin.
void Stretch(COMPLEX* m, int kind, int n, float coinHeight) {
    if (!m) return;
    if (n <= 0) {
        m->flags &= ~COMPLEX_ACTIVE;
        return;
    }
    m->flags |= COMPLEX_ACTIVE;
    const float extent = m->max.y - m->min.y;
    // A flat model (or one without a coin height) cannot be stretched: no division by 0.
    if (extent <= 0.0f || coinHeight <= 0.0f) return;
    const float f = coinHeight / extent * static_cast<float>(n);
    m->SetScale(1, f, 1);
    MATLIB* library = Library();
    const int edge = library ? library->Find(kEdgeMaterials[kind]) : -1;
    if (edge < 0 || !m->objects) return;
    OBJECT* mesh = m->objects;
    for (int i = 0; i < mesh->faceCount && mesh->faces; ++i) {
        MeshFace& face = mesh->faces[i];
        if (face.material != edge) continue;
        for (auto& uv : face.uv) uv[1] *= f;
    }
}

// Counts from outside are held to 0..kMaxCount: a negative count would keep
// the money's exchange loop from ending.
void Sanitise(CoinSet* set) {
    for (int& c : set->counts)
        if (c < 0 || c > kMaxCount) {
            ClientDebugLog("#dERROR #aA coin count of %d held in range", c);
            c = std::clamp(c, 0, kMaxCount);
        }
}

bool Change(CoinSet* set, int kind, int n) {
    if (!set || kind < 0 || kind > 2) return false;
    const long long next = static_cast<long long>(set->counts[kind]) + n;
    if (next < 0) return false;
    set->counts[kind] = static_cast<int>(std::min<long long>(next, kMaxCount));
    return true;
}

bool Visible(const COMPLEX* m) { return m && (m->flags & COMPLEX_ACTIVE); }

// The kinds in the order their stacks are tried: by z, smallest first; on equal z silver, bronze, gold.
void KindOrder(const float z[3], int order[3]) {
    order[0] = 1, order[1] = 0, order[2] = 2;
    std::stable_sort(order, order + 3, [&](int a, int b) { return z[a] < z[b]; });
}

void SetKindAlpha(CoinSet* set, int kind, int alpha) {
    for (int i = 0; i < StackCount(set); ++i)
        if (KindOfStack(set, i) == kind && set->stacks[i]) {
            if (alpha < 0)
                set->stacks[i]->ClearBlending();
            else
                set->stacks[i]->SetAlpha(alpha);
        }
}

void Place(CoinSet* set, const VECTOR& base, const VECTOR& step, const int (&order)[7]) {
    for (int i = 0; i < StackCount(set); ++i) {
        const float f = static_cast<float>(order[i]);
        SetComplexPosition(set->stacks[i], base + VECTOR{step.x * f, step.y * f, step.z * f});
    }
}

void DrawValue(int value) {
    if (!BackBlock) return;
    char text[64];
    std::snprintf(text, sizeof text, GetFormat(293, "%d"), value);
    SetFontColour(0, text, Rgb16(255, 255, 0));
    PrintFontTextShadow(0, BackBlock, MouseState.X + 15, MouseState.Y + 15, text, 1, 1);
}

struct SeatPlacement {
    VECTOR betBase, betStep, moneyBase, moneyStep;
};

}  // namespace

bool BuildBetSet(CoinSet* set, int a, int b, int c, int) { return Build(set, 0, a, b, c); }
bool BuildMoneySet(CoinSet* set, int a, int b, int c, int) { return Build(set, 1, a, b, c); }

void ReleaseCoinSet(CoinSet* set) {
    if (!set) return;
    for (COMPLEX*& m : set->stacks) {
        // A stack the table's world no longer holds went with the world.
        if (m && MusWorld.ComplexIndex(m) >= 0) {
            MusWorld.RemoveComplex(m);
            MemDelete(m);
        }
        m = nullptr;
    }
}

void BetSetPosition(CoinSet* set, const VECTOR& base, const VECTOR& step) {
    if (!set || set->money) return;
    static constexpr int kOrder[7] = {2, 1, 0, 0, 0, 0, 0};  // gold at the base, silver, bronze
    Place(set, base, step, kOrder);
}

void MoneySetPosition(CoinSet* set, const VECTOR& base, const VECTOR& step) {
    if (!set || !set->money) return;
    static constexpr int kOrder[7] = {5, 6, 3, 4, 0, 1, 2};  // gold 0-2, silver 3-4, bronze 5-6
    Place(set, base, step, kOrder);
}

void BetAdd(CoinSet* set, int kind, int n) {
    if (Change(set, kind, n)) BetUpdate(set);
}
bool BetSubtract(CoinSet* set, int kind, int n) {
    if (!Change(set, kind, -n)) return false;
    BetUpdate(set);
    return true;
}
void BetClear(CoinSet* set) {
    if (!set) return;
    for (int& c : set->counts) c = 0;
    for (int i = 0; i < 3; ++i)
        if (set->stacks[i]) set->stacks[i]->flags &= ~COMPLEX_ACTIVE;
}

void BetUpdate(CoinSet* set) {
    if (!set) return;
    Sanitise(set);
    int* c = set->counts;
    if (c[0] == 10) c[0] = 0, ++c[1];
    if (c[1] == 10) c[1] = 0, ++c[2];
    for (int k = 0; k < 3; ++k) Stretch(set->stacks[k], k, c[k], set->coinHeight);
}

void MoneyAdd(CoinSet* set, int kind, int n) {
    if (Change(set, kind, n)) MoneyUpdate(set);
}
bool MoneySubtract(CoinSet* set, int kind, int n) {
    if (!Change(set, kind, -n)) return false;
    MoneyUpdate(set);
    return true;
}

void MoneyUpdate(CoinSet* set) {
    if (!set) return;
    Sanitise(set);
    int& b = set->counts[0];
    int& s = set->counts[1];
    int& g = set->counts[2];
    // With counts of at least 0 each exchange keeps the value and the loop
    // ends; the bound only guards against a count this code never makes.
    for (int round = 0; round < 4 * kMaxCount && (s < 9 || s > 20 || b < 9 || b > 20); ++round) {
        if (s < 9 && g > 0)
            --g, s += 10;
        else if (s > 20)
            s -= 10, ++g;
        if (b < 9 && s > 0)
            --s, b += 10;
        else if (b > 20)
            b -= 10, ++s;
        if ((b < 9 && s == 0) || (s < 9 && g == 0)) break;
    }
    if (!set->money) return;
    const int shown[7] = {b - b / 2, b / 2, s - s / 2, s / 2, g - 2 * (g / 3), g / 3, g / 3};
    for (int i = 0; i < 7; ++i) Stretch(set->stacks[i], kMoneyKind[i], shown[i], set->coinHeight);
}

int CoinSetValue(const CoinSet* set) {
    return set ? set->counts[2] * 100 + set->counts[1] * 10 + set->counts[0] : 0;
}

int PickBetStack(CoinSet* set, bool highlight) {
    if (!set || set->money) return -1;
    float z[3];
    for (int k = 0; k < 3; ++k) z[k] = set->stacks[k] ? set->stacks[k]->position.z : 0.0f;
    int order[3];
    KindOrder(z, order);
    int picked = -1;
    for (int k : order)
        if (set->counts[k] != 0 && Visible(set->stacks[k]) && IsMouseOverModel(set->stacks[k])) {
            picked = k;
            break;
        }
    if (highlight)
        for (int k = 0; k < 3; ++k) SetKindAlpha(set, k, k == picked ? 175 : -1);
    return picked;
}

int PickMoneyStack(CoinSet* set, bool highlight) {
    if (!set || !set->money) return -1;
    float z[3];
    for (int k = 0; k < 3; ++k) {
        z[k] = 0.0f;
        bool first = true;
        for (int i = kFirstMoneyStack[k]; i < kFirstMoneyStack[k] + kMoneyStacksOfKind[k]; ++i)
            if (set->stacks[i] && (first || set->stacks[i]->position.z < z[k]))
                z[k] = set->stacks[i]->position.z, first = false;
    }
    int order[3];
    KindOrder(z, order);
    int picked = -1;
    for (int k : order) {
        if (set->counts[k] == 0) continue;
        for (int i = kFirstMoneyStack[k]; i < kFirstMoneyStack[k] + kMoneyStacksOfKind[k] && picked < 0; ++i)
            if (Visible(set->stacks[i]) && IsMouseOverModel(set->stacks[i])) picked = k;
        if (picked >= 0) break;
    }
    if (highlight)
        for (int k = 0; k < 3; ++k) SetKindAlpha(set, k, k == picked ? (k == 0 ? 175 : 200) : -1);
    return picked;
}

void ClearBetHighlight(CoinSet* set) {
    if (!set) return;
    for (int k = 0; k < 3; ++k) SetKindAlpha(set, k, -1);
}
void ClearMoneyHighlight(CoinSet* set) { ClearBetHighlight(set); }

void BetIntoMoney(Jugador& bettor, Jugador& receiver) {
    if (!bettor.bet || !receiver.money) return;
    for (int k = 0; k < 3; ++k) MoneyAdd(receiver.money, k, bettor.bet->counts[k]);
    BetClear(bettor.bet);
}

void CreaDineroJugador(int seat, int mb, int ms, int mg, int bb, int bs, int bg) {
    if (seat < 0 || seat > 3) return;
    static const SeatPlacement kPlaces[4] = {
        {{18, 0, -51}, {20, 0, 0}, {-18, 0, -138}, {20, 0, 0}},
        {{93, 0, -31}, {0, 0, 20}, {161, 0, -63}, {0, 0, 20}},
        {{58, 0, 38}, {-20, 0, 0}, {98, 0, 92}, {-20, 0, 0}},
        {{-16, 0, 8}, {0, 0, -20}, {-85, 0, 54}, {0, 0, -20}},
    };
    Jugador& player = MusSeats[seat];
    player.CreateBet(0, 0, 0, 0);
    player.CreateMoney(0, 0, 0, 0);
    if (!player.bet || !player.money) AbortGame(GetText(6), GetFormat(115, "%s"), "CreaDineroJugador");
    const SeatPlacement& at = kPlaces[MusTable.MusPosOfSeat[seat] & 3];
    const VECTOR up{0, MusTableHeight, 0};
    BetSetPosition(player.bet, at.betBase + up, at.betStep);
    MoneySetPosition(player.money, at.moneyBase + up, at.moneyStep);
    BetAdd(player.bet, 0, bb);
    BetAdd(player.bet, 1, bs);
    BetAdd(player.bet, 2, bg);
    MoneyAdd(player.money, 0, mb);
    MoneyAdd(player.money, 1, ms);
    MoneyAdd(player.money, 2, mg);
}

void UpdatePokerTable() {
    if (!IsPoker()) return;
    Jugador& own = MusSeats[MusGame.MusNumPlayer & 3];
    if (MusTable.MusPieceHeld || MusTable.MusDeckHeld) {
        ClearBetHighlight(own.bet);
        ClearMoneyHighlight(own.money);
        return;
    }
    // The first seat whose bet lies under the pointer, else the first whose
    // money does: its value at the pointer. The own sets are highlighted (a
    // pick of -1 draws them opaque again).
    for (int seat = 0; seat < 4; ++seat) {
        CoinSet* bet = MusSeats[seat].bet;
        if (bet && PickBetStack(bet, seat == (MusGame.MusNumPlayer & 3)) >= 0) return DrawValue(CoinSetValue(bet));
    }
    for (int seat = 0; seat < 4; ++seat) {
        CoinSet* money = MusSeats[seat].money;
        if (money && PickMoneyStack(money, seat == (MusGame.MusNumPlayer & 3)) >= 0)
            return DrawValue(CoinSetValue(money));
    }
}
