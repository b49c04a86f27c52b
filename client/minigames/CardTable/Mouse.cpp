// The card table under the mouse: once a table frame, the point of the felt
// under the pointer, picking up and dragging the deck, a stone or a coin while
// the left button is held, putting it down on release, the card click, and
// the bar that slides in from the top edge.

#include <cmath>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/World.h"
#include "Orvane/math3d.h"
#include "client/gameplay/Panels.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/services/GameStatus.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameMouse.h"


namespace {

constexpr float kStoneReach = 30.0f;

bool IsPoker() { return game_status == POKER; }
float Distance(const VECTOR& a, const VECTOR& b) { return (a - b).Length(); }
bool Shown(const COMPLEX* m) { return m && (m->flags & COMPLEX_ACTIVE); }

// Set from a press on a card of the own hand until the button goes up.
bool PressOnOwnCard = false;

// A press now would click the own hand's cards: nothing held, no discard
// wish, the hand's state and no joiner waiting.
bool CardClickAllowed() {
    return !MusTable.MusHeldPiece && !MusTable.MusHeldDeck && !MusTable.QuieroDescartarme &&
           MusTable.EstadoJuego == ESTADO_JUGANDO && MusGame.MusWaitingJoin == 0;
}

// The card of the own hand in a slot takes a click: it holds still and shows.
bool Clickable(const TableObject* card) { return card && !card->IsMoving() && Shown(card->model); }

bool OwnCardUnderPointer() {
    const Jugador& own = MusSeats[MusGame.MusNumPlayer & 3];
    for (int k = 0; k < MusTable.MusHandSize && k < 5; ++k)
        if (Clickable(own.hand[k]) && IsMouseOverModel(own.hand[k]->model)) return true;
    return false;
}

void HoldCoin(int kind, int origin) {
    COMPLEX* coin = FlyingCoin[kind];
    if (!coin) return;
    MusTable.MusHeldPiece = coin;
    FollowMouse(coin);
    coin->flags |= COMPLEX_ACTIVE;
    MusTable.MusPieceHeld = 1;
    MusTable.MusGrabOrigin = origin;
    MusTable.MusCoinKind = kind;
}

}  // namespace

void UpdateInputMus() { HandleMouseMus(); }

void ResetMusFelt() {
    MiniGameMouse.leftHeld = MiniGameMouse.leftPressed = MiniGameMouse.leftReleased = 0;
    MiniGameMouse.rightHeld = MiniGameMouse.rightPressed = MiniGameMouse.rightReleased = 0;
    PressOnOwnCard = false;
}

void HandleMouseMus() {
    MiniGameMouse.leftPressed = MiniGameMouse.leftReleased = MiniGameMouse.rightPressed = MiniGameMouse.rightReleased = 0;
    const int x = MouseState.X, y = MouseState.Y;
    if (!ConsoleOpen && !BusyCursor && y < 10) OpenPanel(6, 0);
    if (MouseState.LeftDown) {
        if (const CAMERA* camera = MusWorld.currentCamera)
            camera->PickPoint(static_cast<float>(x), static_cast<float>(y), MusTable.MusPickPoint, MusFeltDepth);
        MusTable.MusPickPoint.y = MusTableHeight;
        const bool press = !MiniGameMouse.leftHeld;
        // The own hand lies nearest the player, drawn over the deck, stones
        // and coins behind it: a press on one of its cards clicks the card
        // and takes nothing from behind it while the button stays down.
        if (press) PressOnOwnCard = CardClickAllowed() && OwnCardUnderPointer();
        if (!PressOnOwnCard && MusGame.MusWaitingJoin == 0 &&
            (MusTable.EstadoJuego == ESTADO_JUGANDO || MusTable.EstadoJuego == ESTADO_ENTRE_MANOS)) {
            GrabDeckOrDropMus();
            GrabStoneOrCoinOrDropMus();
        }
        if (press) {
            MiniGameMouse.leftPressed = MiniGameMouse.leftHeld = 1;
            // The deck taken by this press is no card click.
            if (CardClickAllowed()) ClickOwnHandCard();
        }
    } else {
        MusTable.MusPickPoint = {0, 0, 0};
        PressOnOwnCard = false;
        DropDeckMus();
        DropStoneOrCoinMus();
        if (MiniGameMouse.leftHeld) {
            MiniGameMouse.leftReleased = 1;
            MiniGameMouse.leftHeld = 0;
        }
    }
    if (MouseState.RightDown && !MiniGameMouse.rightHeld) {
        MiniGameMouse.rightPressed = MiniGameMouse.rightHeld = 1;
    } else if (!MouseState.RightDown && MiniGameMouse.rightHeld) {
        MiniGameMouse.rightReleased = 1;
        MiniGameMouse.rightHeld = 0;
    }
}

void GrabDeckMus() {
    COMPLEX* pile = MusDeck.model;
    if (!Shown(pile) || !IsMouseOverModel(pile)) return;
    MusTable.MusGrabOffset = {pile->position.x - MusTable.MusPickPoint.x, 0,
                              pile->position.z - MusTable.MusPickPoint.z};
    MusTable.MusHeldDeck = pile;
    MusTable.MusDeckHeld = 1;
    const int place = DeckDropPlace();
    if (place >= 0) MusTable.PosMazoInicial = place;
}

void GrabStoneOrCoinMus() {
    if (!IsPoker()) {
        int place = -1;
        for (int p = 0; p < 5 && place < 0; ++p)
            if (Distance(MusStonePlace[p], MusTable.MusPickPoint) < kStoneReach) place = p;
        if (place < 0) return;
        int nearest = -1;
        float best = 1000000.0f;
        for (int i = 0; i < kMusStones; ++i) {
            if (!MusStones[i].model) continue;
            const float d = Distance(MusStones[i].model->position, MusTable.MusPickPoint);
            if (d < best) best = d, nearest = i;
        }
        if (nearest < 0) return;
        Amarraco& stone = MusStones[nearest];
        if (stone.IsMoving() || Distance(stone.model->position, MusStonePlace[place]) >= kStoneReach) return;
        MusTable.MusHeldStone = nearest;
        MusTable.MusGrabOffset = {0, 0, 2};
        MusTable.MusHeldPiece = stone.model;
        MusTable.MusPieceHeld = 1;
        const int origin = StoneOrCoinDropTarget(nearest);
        MusTable.MusGrabOrigin = origin >= 0 ? origin : place;
        return;
    }
    if (CoinFlying()) return;
    MusTable.MusGrabOffset = {0, 0, 2};
    Jugador& own = MusSeats[MusGame.MusNumPlayer & 3];
    if (own.bet) {
        const int kind = PickBetStack(own.bet, false);
        if (kind >= 0 && FlyingCoin[kind]) {
            // The coin leaves the bet at once, before it is dropped anywhere.
            if (!BetSubtract(own.bet, kind, 1)) return;
            HoldCoin(kind, 4);
            return;
        }
    }
    if (own.money) {
        const int kind = PickMoneyStack(own.money, false);
        if (kind < 0 || !FlyingCoin[kind] || !MoneySubtract(own.money, kind, 1)) return;
        HoldCoin(kind, 0);
    }
}

void FollowMouse(COMPLEX* model) {
    if (!model) return;
    MusTable.MusPickPoint.y = model->position.y;
    model->position = MusTable.MusPickPoint + MusTable.MusGrabOffset;
}

int ModelScreenOutline(COMPLEX* model, float (*points)[2]) {
    const CAMERA* camera = MusWorld.currentCamera;
    if (!model || !camera) return 0;
    // The placement as it stands now: a model moved this frame is tested where it is.
    model->frameStamp = FrameState.frameStamp + 1;
    model->UpdateMatrix();
    BBOX box, placed;
    for (int i = 0; i < 8; ++i) box.corner[i] = model->localBox[i];
    box.Transform(model->matrix, placed);
    for (int i = 0; i < 8; ++i) {
        camera->ProjectXY(placed.corner[i], &points[i][0], &points[i][1]);
        if (!std::isfinite(points[i][0]) || !std::isfinite(points[i][1])) return 0;
    }
    return ConvexHull2D(points, 8) + 1;
}

bool IsMouseOverModel(COMPLEX* model) {
    float points[9][2];
    const int n = ModelScreenOutline(model, points);
    if (n < 3) return false;
    return PointInConvexPolygon(points, n, static_cast<float>(MouseState.X), static_cast<float>(MouseState.Y));
}

void ClickOwnHandCard() {
    const Jugador& own = MusSeats[MusGame.MusNumPlayer & 3];
    for (int k = 0; k < MusTable.MusHandSize && k < 5; ++k)
        if (Clickable(own.hand[k]) && IsMouseOverModel(own.hand[k]->model)) RequestFlipCardMus(MusGame.MusNumPlayer, k);
}
