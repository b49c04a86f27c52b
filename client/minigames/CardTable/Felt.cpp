// The deck, the stones of Mus and the coins of Poker under the player's hand:
// grabbing, dragging and dropping them, where they land, the random free
// point of a stone place, the flying coin, and the 2D geometry of the test
// whether the pointer lies over a model.

#include <algorithm>
#include <cmath>

#include "Orvane/Complex.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameNetwork.h"
#include "client/services/GameStatus.h"
#include "client/world/Detect2D.h"
#include "platform/rand.h"


namespace {

constexpr float kPi = 3.14159265359f;
constexpr float kDeckReach = 60.0f, kStoneReach = 30.0f, kCoinReach = 30.0f;
constexpr float kHoverTurn = 0.0872665f;  // 5 degrees a frame

bool IsPoker() { return game_status == POKER; }
float Distance(const VECTOR& a, const VECTOR& b) { return (a - b).Length(); }
// The own player may handle the deck and coins of Poker: the host, or a player of the hand.
bool MayHandlePoker() { return MusGame.MusHost || MusGame.PokerInHand[0]; }

Jugador& Own() { return MusSeats[MusGame.MusNumPlayer & 3]; }
COMPLEX* CoinModel(int kind) { return static_cast<unsigned>(kind) < 3u ? FlyingCoin[static_cast<unsigned>(kind)] : nullptr; }

void ReleasePiece() {
    MusTable.MusHeldStone = -1;
    MusTable.MusPieceHeld = 0;
    MusTable.MusHeldPiece = nullptr;
}

// The place a coin of a kind lands on in a set: the bet's stack of the kind;
// the money's second bronze, second silver or third gold stack.
COMPLEX* LandingStack(const CoinSet* set, int kind) {
    if (!set || kind < 0 || kind > 2) return nullptr;
    static constexpr int kMoneyLanding[3] = {1, 3, 6};
    return set->stacks[set->money ? kMoneyLanding[kind] : kind];
}

void FlyTo(int area, int kind) {
    if (kind < 0 || kind > 2) return;
    const COMPLEX* stack = LandingStack(area == 4 ? Own().bet : Own().money, kind);
    const COMPLEX* coin = CoinModel(kind);
    FlyCoinTo(stack ? stack->position : coin ? coin->position : VECTOR{0, 0, 0});
}

bool NearAnyStack(const CoinSet* set, const VECTOR& at) {
    if (!set) return false;
    for (const COMPLEX* m : set->stacks)
        if (m && Distance(m->position, at) < kCoinReach) return true;
    return false;
}

// The coin lands: one more coin of its kind in the own bet (area 4) or money (0).
void Land(COMPLEX* coin) {
    if (coin) {
        coin->position = MusTable.FlyingCoinTarget;
        coin->flags &= ~COMPLEX_ACTIVE;
    }
    MusTable.FlyingCoinDirection = {0, 0, 0};
    if (MusTable.MusGrabOrigin == 4)
        BetAdd(Own().bet, MusTable.MusCoinKind, 1);
    else
        MoneyAdd(Own().money, MusTable.MusCoinKind, 1);
}

float Rand01To50() { return static_cast<float>(plat::rand()) * 50.0f / 32767.0f - 25.0f; }

}  // namespace

// ---- Grab, drag, drop ----

void GrabDeckOrDropMus() {
    if (IsPoker() && !MayHandlePoker()) return;
    if (MusDeck.IsMoving() || MusTable.MusPieceHeld) return;
    if (!MusTable.MusDeckHeld) {
        GrabDeckMus();
        return;
    }
    FollowMouse(MusTable.MusHeldDeck);
    DeckDropPlace();
}

void GrabStoneOrCoinOrDropMus() {
    if (MusTable.MusDeckHeld) return;
    if (!IsPoker()) {
        if (MusTable.MusHeldStone >= 0 && MusTable.MusHeldStone < kMusStones &&
            MusStones[MusTable.MusHeldStone].IsMoving())
            return;
    } else if (!MayHandlePoker() || CoinFlying()) {
        return;
    }
    if (!MusTable.MusPieceHeld) {
        GrabStoneOrCoinMus();
        return;
    }
    FollowMouse(MusTable.MusHeldPiece);
    StoneOrCoinDropTarget(MusTable.MusHeldStone);
}

int DeckDropPlace() {
    if (!MusTable.MusDeckHeld || !MusTable.MusHeldDeck) return -1;
    for (int p = 0; p < 4; ++p)
        if (Distance(MusTable.MusHeldDeck->position, MusDeckPlace[p]) < kDeckReach) {
            MusTable.MusHeldDeck->ClearBlending();
            return p;
        }
    MusTable.MusHeldDeck->SetAlpha(255);
    return -1;
}

void DropDeckMus() {
    if (!MusTable.MusDeckHeld) return;
    int place = DeckDropPlace();
    if (place < 0) place = MusTable.PosMazoInicial & 3;
    MusTable.PosMazoInicial = place;
    SendMusDropDeck(place);
    MusTable.MusDeckHeld = 0;
    MusTable.MusHeldDeck = nullptr;
    const VECTOR& at = MusDeckPlace[place];
    MusDeck.MoveTo(at.x, at.y, at.z);
}

void RedropDeckMus() {
    if (!MusDeck.model) return;
    MusTable.MusHeldDeck = MusDeck.model;
    MusTable.MusDeckHeld = 1;
    DropDeckMus();
}

int StoneOrCoinDropTarget(int stone) {
    if (!IsPoker()) {
        if (stone < 0 || stone >= kMusStones || !MusStones[stone].model) return -1;
        COMPLEX* m = MusStones[stone].model;
        for (int p = 0; p < 5; ++p)
            if (Distance(m->position, MusStonePlace[p]) < kStoneReach) {
                m->ClearBlending();
                return p;
            }
        m->SetAlpha(255);
        return -1;
    }
    COMPLEX* coin = MusTable.MusHeldPiece;
    if (!MusTable.MusPieceHeld || !coin) return -1;
    if (NearAnyStack(Own().money, coin->position)) {
        if (MusTable.MusGrabOrigin != 0) coin->Rotate(0, kHoverTurn, 0);
        return 0;
    }
    if (NearAnyStack(Own().bet, coin->position)) {
        if (MusTable.MusGrabOrigin != 4) coin->Rotate(0, kHoverTurn, 0);
        return 4;
    }
    coin->SetRotation(0, 0, 0);
    return -1;
}

void DropStoneOrCoinMus() {
    if (!MusTable.MusPieceHeld) return;
    if (!IsPoker()) {
        const int stone = MusTable.MusHeldStone;
        if (stone >= 0 && stone < kMusStones) {
            int target = StoneOrCoinDropTarget(stone);
            if (target < 0)
                target = MusTable.MusGrabOrigin >= 0 && MusTable.MusGrabOrigin <= 4 ? MusTable.MusGrabOrigin : 4;
            Amarraco& s = MusStones[stone];
            s.place = target;
            SendMusDropStone(target, stone);
            const VECTOR at = StonePlacePosition(target);
            s.SetTargetWithSpin(at.x, at.y, at.z);
        }
        ReleasePiece();
        return;
    }
    int kind = -1;
    for (int k = 0; k < 3; ++k)
        if (MusTable.MusHeldPiece && MusTable.MusHeldPiece == CoinModel(k)) kind = k;
    if (kind < 0) {
        ReleasePiece();
        return;
    }
    MusTable.MusCoinKind = kind;
    const int target = StoneOrCoinDropTarget(-1);
    if (MusTable.MusGrabOrigin == 4 && target == 0) {
        MusTable.MusGrabOrigin = 0;
        FlyTo(0, kind);
        SendMusDropCoin(MusGame.MusNumPlayer, 0, kind);
    } else if (MusTable.MusGrabOrigin == 0 && target == 4) {
        MusTable.MusGrabOrigin = 4;
        FlyTo(4, kind);
        SendMusDropCoin(MusGame.MusNumPlayer, 4, kind);
    } else {
        FlyTo(MusTable.MusGrabOrigin == 4 ? 4 : 0, kind);
    }
    ReleasePiece();
}

// ---- Stones ----

VECTOR StonePlacePosition(int place) {
    if (place < 0 || place > 4) place = 4;
    const VECTOR& centre = MusStonePlace[place];
    const float r = place == 0 ? 15.0f : place == 4 ? 25.0f : 20.0f;
    float slack = 0.0f;
    for (int attempt = 1;; ++attempt) {
        // The offset is drawn again until it lies within the radius; with the
        // 15-bit generator about a third of the draws do. The bound only keeps
        // a generator that never lands in range from spinning here.
        float dx = 0.0f, dz = 0.0f;
        for (int draw = 0; draw < 1000; ++draw) {
            dx = Rand01To50();
            dz = Rand01To50();
            if (std::sqrt(dx * dx + dz * dz) <= r) break;
            dx = dz = 0.0f;
        }
        const VECTOR candidate{centre.x + dx, centre.y, centre.z + dz};
        bool crowded = false;
        for (const Amarraco& stone : MusStones)
            if (Distance(candidate, stone.target) < 10.0f - slack) {
                crowded = true;
                break;
            }
        // From 200 attempts on the slack is 10: any point of the place is taken.
        if (!crowded) return candidate;
        if (attempt % 10 == 0) slack = std::min(slack + 0.5f, 10.0f);
    }
}

void ScatterStones(int place) {
    if (place < 0 || place > 4) return;
    for (Amarraco& stone : MusStones) {
        stone.place = place;
        if (!stone.model) continue;
        stone.model->position = StonePlacePosition(place);
        const float ax = static_cast<float>(plat::rand() % 360) * kPi / 180.0f;
        const float ay = static_cast<float>(plat::rand() % 360) * kPi / 180.0f;
        const float az = static_cast<float>(plat::rand() % 360) * kPi / 180.0f;
        stone.model->Rotate(ax, ay, az);
        stone.direction = stone.spin = {0, 0, 0};
    }
}

// ---- The flying coin ----

bool CoinFlying() {
    return MusTable.FlyingCoinDirection.x != 0.0f || MusTable.FlyingCoinDirection.y != 0.0f ||
           MusTable.FlyingCoinDirection.z != 0.0f;
}

void FlyCoinTo(const VECTOR& point) {
    COMPLEX* coin = CoinModel(MusTable.MusCoinKind);
    MusTable.FlyingCoinTarget = point;
    const VECTOR d = coin ? point - coin->position : VECTOR{0, 0, 0};
    const float length = d.Length();
    // A coin already at its stack (or without a model) lands at once: with no
    // direction it would never fly and its coin would be lost.
    if (length == 0.0f) {
        Land(coin);
        return;
    }
    MusTable.FlyingCoinDirection = {d.x / length, d.y / length, d.z / length};
}

void StepFlyingCoin(float step) {
    COMPLEX* coin = CoinModel(MusTable.MusCoinKind);
    if (!coin) {
        Land(nullptr);
        return;
    }
    if (Distance(MusTable.FlyingCoinTarget, coin->position) >= step) {
        coin->position += VECTOR{MusTable.FlyingCoinDirection.x * step, MusTable.FlyingCoinDirection.y * step,
                                 MusTable.FlyingCoinDirection.z * step};
        return;
    }
    Land(coin);
}

// ---- 2D geometry ----

float PseudoAngle(const float* p, const float* q) {
    const float dx = q[0] - p[0], dy = q[1] - p[1];
    const float d = std::trunc(std::fabs(dx)) + std::trunc(std::fabs(dy));
    float t = d != 0.0f ? dy / d : 0.0f;
    if (dx < 0)
        t = 2 - t;
    else if (dy < 0)
        t = 4 + t;
    return t;
}

int ConvexHull2D(float (*points)[2], int n) {
    if (!points || n < 1 || n >= kPick2DPoints) return -1;
    Point2D p[kPick2DPoints];
    for (int i = 0; i < n; ++i) p[i] = {points[i][0], points[i][1]};
    const int last = ConvexHull2D(p, n);
    for (int i = 0; i <= last; ++i) points[i][0] = p[i].x, points[i][1] = p[i].y;
    points[n][0] = p[0].x;
    points[n][1] = p[0].y;
    return last;
}

bool PointInConvexPolygon(const float (*points)[2], int n, float x, float y) {
    if (!points || n < 3) return false;
    // An outline without area (a box seen edge-on wraps to a line walked there
    // and back) holds no point: its centre lies on every edge, and no segment
    // from the centre would cross one.
    float area = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float* a = points[i];
        const float* b = points[(i + 1) % n];
        area += a[0] * b[1] - b[0] * a[1];
    }
    if (std::fabs(area) < 1.0f) return false;
    float cx = 0.0f, cy = 0.0f;
    for (int i = 0; i < n; ++i) cx += points[i][0], cy += points[i][1];
    cx /= static_cast<float>(n);
    cy /= static_cast<float>(n);
    // The segment from the centre to the point leaves the outline when it
    // crosses an edge strictly inside both segments. Measured along each
    // segment, not per coordinate: a per-coordinate test never sees a
    // crossing of a horizontal or vertical edge, and the table's camera
    // projects many box edges level, so a pointer far below a card counted
    // as over it.
    const float dx = x - cx, dy = y - cy;
    for (int i = 0; i < n; ++i) {
        const float* a = points[i];
        const float* b = points[(i + 1) % n];
        const float ex = b[0] - a[0], ey = b[1] - a[1];
        const float denominator = dx * ey - dy * ex;
        if (denominator == 0.0f) continue;  // parallel lines do not cross
        const float ax = a[0] - cx, ay = a[1] - cy;
        const float t = (ax * ey - ay * ex) / denominator;  // along the centre's segment
        const float u = (ax * dy - ay * dx) / denominator;  // along the edge
        if (t > 0.0f && t < 1.0f && u > 0.0f && u < 1.0f) return false;
    }
    return true;
}
