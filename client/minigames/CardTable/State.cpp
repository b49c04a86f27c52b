// The card table's shared state and its move actions. The table has no rule
// engine: the host (seat 0) executes every move action on its own table and
// has every other seated player execute the same one. Here: the executor and
// its phase operations (deal, discard phase, turning up a hand, new hand,
// collecting the discards, the pot), the per-frame step of the moving hand
// cards with the state changes their arrivals drive, the bar's buttons by
// state, the host's step and the requests behind the bar's buttons.

#include <cstring>

#include "KVDLibrary/KVD.h"
#include "Orvane/Complex.h"
#include "Orvane/Video.h"
#include "client/windows/GameSound.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameNetwork.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"
#include "client/services/settings.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/HudPanels.h"
#include "platform/clock.h"

// Runs a move from request to finished phase. The request functions fill MusTable.MusMove and send
// it; ExecuteMusAction applies a received record, mostly by setting EstadoJuego and giving cards a
// motion. UpdateTableCards then advances those motions each call, and CardArrived closes the phase
// when the last hand card has come to rest. On the host, a closed phase leads to StartTable, whose
// unanswered or denied starts MusHostStep follows up. EstadoJuego is the state they all share, so
// a phase must be set before the cards that end it start moving.
SAMPLE* MusCardSample = nullptr;
SAMPLE* MusDeckSample = nullptr;

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;
constexpr float kDegrees = 6.28318530718f / 360.0f;

bool IsPoker() { return game_status == POKER; }
VECTOR Zero() { return {0, 0, 0}; }
VECTOR Scaled(const VECTOR& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
void Play(SAMPLE* sample) {
    if (sample) PlaySample(sample, 0);
}
// The inverse of MusSeatAtPos, found by search; a seat that is not listed counts as position 0.
int PositionOf(int seat) {
    for (int k = 0; k < 4; ++k)
        if (MusTable.MusSeatAtPos[k] == seat) return k;
    return 0;
}
// Clamped to 0..5 because a seat has five hand slots, whatever size the table carries.
int HandSlots() { return MusTable.MusHandSize < 0 ? 0 : (MusTable.MusHandSize > 5 ? 5 : MusTable.MusHandSize); }
// A laid-down card is one that is neither held, nor face up, nor on its way to the pile. An empty
// slot does not count.
bool LaidDown(const TableObject* card) {
    return card && !(card->flags & (CARD_HELD | CARD_FACE_UP | CARD_DISCARDED));
}
// Whether a seat is empty: the host's table is by seat, a guest's by screen position.
bool SeatEmpty(int seat) {
    return MusGame.MusPlayer[MusGame.MusHost ? seat : MusTable.MusPosOfSeat[seat & 3]] == kNone;
}

// A card leaves its hand for the discard pile: the host keeps it there, a guest counts it.
void IntoPile(Jugador& seat, int slot) {
    // The pointer is taken before RemoveCard empties the slot; afterwards the hand no longer leads
    // to the card.
    TableObject* card = seat.hand[slot];
    seat.RemoveCard(slot);
    if (!card) return;
    if (MusGame.MusHost) {
        MusPile.PushCard(card);
    } else {
        ++MusTable.MusPileCount;
        MusPile.ShowCount(MusTable.MusPileCount);
    }
}

// Every hand card that is not on its way out leaves for its seat's discard point.
void DiscardHands(bool onlyLaidDown) {
    for (int s = 0; s < 4; ++s)
        for (int slot = 0; slot < HandSlots(); ++slot) {
            TableObject* card = MusSeats[s].hand[slot];
            if (!card || (card->flags & CARD_DISCARDED)) continue;
            if (onlyLaidDown && !LaidDown(card)) continue;
            // A card still moving is finished first, so the discard starts from a settled place
            // and not from halfway.
            if (card->IsMoving()) CompleteCardMotion(s, slot);
            const VECTOR& to = MusDiscardPoint[s];
            MusSeats[s].DiscardCard(slot, to.x, to.y, to.z);
        }
}

// The end of state 4: the old hand is in, collected into the deck.
void NewHandCollected() {
    CollectDiscards();
    // The state is set before StartTable, so the table is already marked as collected when the
    // starts go out.
    MusTable.EstadoJuego = ESTADO_RECOGIDO;
    if (MusGame.MusHost) StartTable();
}

// A card whose motion has ended.
void CardArrived(int s, int slot) {
    TableObject* card = MusSeats[s].hand[slot];
    if (!card) return;
    if (card->flags & CARD_DISCARDED) {
        // The card leaves the hand before the others are checked. With three cards on their way
        // out, the first two arrivals return at the next test and only the third changes the
        // state.
        IntoPile(MusSeats[s], slot);
        if (AnyHandCardMoving()) return;
        if (MusTable.EstadoJuego == ESTADO_DESCARTANDO) {
            MusTable.EstadoJuego = ESTADO_DESCARTADO;
            if (MusGame.MusHost) StartTable();
        } else if (MusTable.EstadoJuego == ESTADO_RECOGIENDO) {
            NewHandCollected();
        }
        return;
    }
    // A dealt card turns opaque on arrival, and the last one ends the deal. A card that was merely
    // turned over has neither flag and changes no state here.
    if (card->flags & CARD_DEALING) {
        card->ClearFlags(CARD_DEALING);
        if (card->model) card->model->ClearBlending();
        if (MusTable.EstadoJuego == ESTADO_REPARTIENDO && !AnyHandCardMoving()) {
            MusTable.EstadoJuego = ESTADO_REPARTIDO;
            if (MusGame.MusHost) StartTable();
        }
    }
}

void SetBarButton(SlidePanel* bar, int b, bool enabled) {
    // State 2 is the disabled one. Enabling turns 2 into 0 and keeps any other state, so calling
    // this repeatedly does not reset a button in use. Numbers past the bar's last button are
    // ignored.
    if (b < bar->buttonCount) bar->buttons[b].state = enabled ? (bar->buttons[b].state == 2 ? 0 : bar->buttons[b].state) : 2;
}

}  // namespace

bool AnyHandCardMoving() {
    for (const Jugador& seat : MusSeats)
        for (const TableObject* card : seat.hand)
            if (card && card->IsMoving()) return true;
    return false;
}

void ExecuteMusAction(const MusMoveRecord& move) {
    // Only the flip, turn-up and pot actions use this as a seat; the others ignore it.
    const int seat = static_cast<int>(move.arg1);
    switch (move.action) {
    case MOVE_FLIP_CARD: FlipHandCard(seat, static_cast<int>(move.arg2)); break;
    case MOVE_DEAL:
        Play(MusDeckSample);
        DealRound();
        break;
    case MOVE_DISCARD:
        Play(MusDeckSample);
        DiscardRound();
        break;
    case MOVE_TURN_UP:
        Play(MusDeckSample);
        for (int slot = 0; slot < HandSlots(); ++slot) TurnCardAnim(seat, slot);
        break;
    case MOVE_COLLECT: CollectDiscards(); break;
    case MOVE_POT: GivePot(seat); break;
    default: break;  // 5 and unknown actions change nothing
    }
}

void DealRound() {
    MusTable.EstadoJuego = ESTADO_REPARTIENDO;
    // A guest only enters the dealing state; choosing the cards is left to the host.
    if (!MusGame.MusHost) return;
    for (int slot = HandSlots() - 1; slot >= 0; --slot)
        for (int v = MusTable.PosMazoInicial + 4; v >= MusTable.PosMazoInicial + 1; --v) {
            const int seat = v & 3;
            if (IsPoker() && !MusGame.PokerInHand[seat]) continue;
            // Only empty slots are requested, so the same function deals a full hand or refills
            // the gaps after a discard.
            if (!MusSeats[seat].hand[slot]) MarkCardRequest(seat, slot);
        }
}

void DiscardRound() {
    bool ready[4];
    for (int s = 0; s < 4; ++s) {
        // A seat is ready when nobody sits there or when at least one of its cards is laid down.
        ready[s] = SeatEmpty(s);
        for (int slot = 0; slot < HandSlots() && !ready[s]; ++slot) ready[s] = LaidDown(MusSeats[s].hand[slot]);
    }
    // Cleared even when the round does not go ahead; otherwise RequestDiscardMus would ignore the
    // player's next request.
    MusTable.QuieroDescartarme = 0;
    // Seats 0 and 2 form one pair, 1 and 3 the other, and each pair needs one ready seat. Seats 0
    // and 1 are enough; 0 and 2 alone are not.
    if (!((ready[0] || ready[2]) && (ready[1] || ready[3]))) return;
    MusTable.EstadoJuego = ESTADO_DESCARTANDO;
    // Counted before DiscardHands, which changes the cards. With two neighbouring seats empty, the
    // round can pass with nothing laid down; no arrival would then end the discard state, so play
    // resumes at once.
    bool any = false;
    for (int s = 0; s < 4; ++s)
        for (int slot = 0; slot < HandSlots(); ++slot) any = any || LaidDown(MusSeats[s].hand[slot]);
    DiscardHands(true);
    if (!any) MusTable.EstadoJuego = ESTADO_JUGANDO;
}

void TurnCardAnim(int seat, int slot) {
    if (seat < 0 || seat > 3 || slot < 0 || slot >= HandSlots()) return;
    TableObject* card = MusSeats[seat].hand[slot];
    if (!card) return;
    if (card->IsMoving()) CompleteCardMotion(seat, slot);
    if (card->flags & CARD_FACE_UP) return;
    const int k = PositionOf(seat);
    // Degrees for a held card, by screen position. None is zero, and the laid-down case uses -180,
    // so the division by t below is always defined.
    static const float kTurn[4] = {-45, -90, -135, -90};
    // A held card turns where it is. A laid-down one also travels back from the second row to the
    // first, turning half a circle.
    if (card->flags & CARD_HELD) {
        card->moveTotal = Zero();
        card->turnTotal = {kTurn[k], 0, 0};
    } else {
        card->moveTotal = Scaled(MusTable.MusRowOffset[k], -1.0f);
        card->turnTotal = {-180, 0, 0};
    }
    card->ClearFlags(CARD_HELD);
    card->SetFlags(CARD_FACE_UP);
    card->moveProgress = card->turnProgress = Zero();
    const float t = card->turnTotal.Length();
    // The turn step has length 1, so the turn factor is in degrees. The move step is divided by
    // the same t: a move of 90 over a turn of 180 advances 0.5 a degree, and equal factors make
    // both end together.
    card->turnStep = Scaled(card->turnTotal, 1.0f / t);
    card->moveStep = card->moveTotal.Length() != 0.0f ? Scaled(card->moveTotal, 1.0f / t) : Zero();
}

void NewHandTable() {
    MusTable.EstadoJuego = ESTADO_RECOGIENDO;
    MusTable.QuieroDescartarme = 0;
    MusTable.JugadorSeDescarta = 0;
    for (BYTE& w : MusTable.MusDiscardWish) w = 0;
    if (IsPoker()) {
        // Everyone seated is back in the hand, including players who had dropped out of the last
        // one.
        MusGame.PokerPlayersInHand = MusGame.MusPlayers;
        for (int k = 0; k < 4; ++k) MusGame.PokerInHand[k] = MusGame.MusPlayer[k] != kNone;
    }
    // Takes held and face-up cards too, unlike the discard round, which takes only those laid
    // down.
    DiscardHands(false);
    // No card in any hand: nothing arrives to end state 4, so it ends now.
    if (!AnyHandCardMoving()) NewHandCollected();
}

void CollectDiscards() {
    for (Jugador& seat : MusSeats)
        for (int slot = 0; slot < 5; ++slot)
            if (seat.hand[slot] && (seat.hand[slot]->flags & CARD_DISCARDED)) IntoPile(seat, slot);
    if (MusGame.MusHost) {
        // The count is copied before the loop, since each PopTop shortens the pile.
        for (int n = MusPile.count; n > 0; --n)
            if (TableObject* card = MusPile.PopTop()) MusDeck.PushCard(card);
        MusDeck.Shuffle();
        return;
    }
    // A guest has only counts to merge: a deck of 20 and a pile of 8 become 28 and 0. The host
    // returned above and leaves these counters alone.
    MusTable.MusDeckCount += MusTable.MusPileCount;
    MusTable.MusPileCount = 0;
    MusDeck.ShowCount(MusTable.MusDeckCount);
    MusPile.ShowCount(MusTable.MusPileCount);
}

void GivePot(int seat) {
    // A seat without a money set, as when no coins were made for it, leaves all bets where they
    // are.
    if (seat < 0 || seat > 3 || !MusSeats[seat].money) return;
    // Every seat's bet goes to the winner, including the winner's own.
    for (Jugador& bettor : MusSeats)
        if (bettor.bet) BetIntoMoney(bettor, MusSeats[seat]);
}

void UpdateTableCards(float moveFactor, float turnFactor) {
    for (int s = 0; s < 4; ++s)
        for (int slot = 0; slot < HandSlots(); ++slot) {
            TableObject* card = MusSeats[s].hand[slot];
            if (!card || !card->IsMoving()) continue;
            bool done = false;
            const VECTOR moveLeft = card->moveTotal - card->moveProgress;
            if (moveLeft.Length() > 0.0f) {
                const VECTOR advance = Scaled(card->moveStep, moveFactor);
                // A step that would reach or pass the target finishes the card exactly, so it
                // cannot overshoot. With 3 units left and an advance of 5, the motion is
                // completed.
                if (moveLeft.Length() <= advance.Length()) {
                    CompleteCardMotion(s, slot);
                    done = true;
                } else {
                    if (card->model) card->model->Move(&advance);
                    card->moveProgress += advance;
                }
            }
            // Skipped once the move has completed the card, because that already finished its turn
            // as well.
            if (!done) {
                const VECTOR turnLeft = card->turnTotal - card->turnProgress;
                if (turnLeft.Length() > 0.0f) {
                    const VECTOR advance = Scaled(card->turnStep, turnFactor);
                    if (turnLeft.Length() <= advance.Length()) {
                        CompleteCardMotion(s, slot);
                    } else {
                        // The model turns in radians, while turnProgress stays in degrees like
                        // turnTotal.
                        card->Turn(advance.x * kDegrees, advance.y * kDegrees, advance.z * kDegrees);
                        card->turnProgress += advance;
                    }
                }
            }
            // Called in the same pass in which the motion ends, so each arrival is handled once; a
            // card at rest is skipped at the top of the loop.
            if (!card->IsMoving()) CardArrived(s, slot);
        }
}

void UpdateMusBarButtons() {
    SlidePanel* bar = SlidePanels[6];
    if (!bar || !bar->buttons) return;
    const EstadoMesa st = MusTable.EstadoJuego;
    // While someone is joining or the table is in a waiting state, no move may be requested, so
    // buttons 1 to 8 are off.
    if (MusGame.MusWaitingJoin != 0 || EstadoDeEspera(st)) {
        for (int b = 1; b <= 8; ++b) SetBarButton(bar, b, false);
    } else if (st == ESTADO_JUGANDO) {
        SetBarButton(bar, 1, false);
        for (int b = 2; b <= 6; ++b) SetBarButton(bar, b, true);
        if (MusGame.MusHost) SetBarButton(bar, 7, true), SetBarButton(bar, 8, true);
    } else if (st == ESTADO_ENTRE_MANOS) {
        for (int b = 1; b <= 8; ++b) SetBarButton(bar, b, b == 1 || b == 6);
    }
    // Comes last so that it overrides the states set above: a Poker guest out of the hand cannot
    // use buttons 1 to 6.
    if (IsPoker() && !MusGame.MusHost && !MusGame.PokerInHand[0])
        for (int b = 1; b <= 6; ++b) SetBarButton(bar, b, false);
}

void MusHostStep() {
    switch (MusTable.EstadoJuego) {
    // A deal is already running, so a pending request for one is dropped and does not start a
    // second deal later. The collecting state does the same for a new game.
    case ESTADO_REPARTIENDO: MusTable.MusRepartirPedido = 0; break;
    case ESTADO_JUGANDO:
        if (MusTable.MusNuevoJuegoPedido) {
            // Cleared before the call, so one request starts one hand.
            MusTable.MusNuevoJuegoPedido = 0;
            NewHandMus();
        }
        break;
    case ESTADO_RECOGIENDO: MusTable.MusNuevoJuegoPedido = 0; break;
    case ESTADO_ENTRE_MANOS:
        if (MusTable.MusRepartirPedido) {
            MusTable.MusRepartirPedido = 0;
            RequestDealMus();
        }
        break;
    default: break;
    }
    // A denied start is sent again, at most once a quarter second and a bounded
    // number of times: a player that keeps refusing cannot hold the host in a
    // ping-pong; once its resends are spent it no longer holds up the others.
    const DWORD now = timeGetTime();
    for (int s = 0; s < 4; ++s) {
        // A player who left answers no more.
        if (MusTable.MusStartAwaited[s] && MusGame.MusPlayer[s] == kNone) {
            // Counts as answered; otherwise the others would wait for a player who is gone.
            MusStartAnswered(s);
            continue;
        }
        // Of the awaited values, 0 means no answer is due, 1 means a start was sent and 2 that it
        // was denied. The unsigned subtraction survives a clock wrap: now 100 and a mark of
        // 0xFFFFFF9C give 200 ms.
        if (MusTable.MusStartAwaited[s] != 2 || now - MusTable.MusStartResendAt[s] < kMusStartResendMs) continue;
        if (MusTable.MusStartResends[s] >= kMusStartResends) {
            ClientDebugLog("#dWARNING #a(Mus) seat %d kept refusing the start; the table goes on", s);
            MusStartAnswered(s);
            continue;
        }
        ++MusTable.MusStartResends[s];
        // Back to 1 before sending, so the seat is not resent again unless another denial arrives.
        MusTable.MusStartAwaited[s] = 1;
        SendMusStart(s);
    }
    RepostCardRequests();
    RepostFlipCards();
}

bool MusPlayerNamePlace(int k, char (&name)[32], int& x, int& y) {
    if (k < 1 || k > 3 || MusGame.MusPlayer[k] == kNone) return false;
    const NetPlayerRecord* r = GetNetPlayerRecord(MusGame.MusPlayer[k]);
    if (!r || !r->nick[0]) return false;
    static_assert(sizeof r->nick < sizeof name, "a nick fits the name");
    // Zeroing the whole buffer keeps the name terminated even when the nick fills its field.
    std::memset(name, 0, sizeof name);
    for (unsigned i = 0; i < sizeof r->nick && r->nick[i]; ++i) name[i] = r->nick[i];
    const int w = GetTextWidth(25, name);
    // Position 1 ends at x 630, position 2 is centred on 320 and position 3 starts at 10. A name
    // 80 wide is drawn at 550, 280 or 10.
    x = k == 1 ? 630 - w : (k == 2 ? 320 - w / 2 : 10);
    y = k == 2 ? 100 : 20;
    return true;
}

void DrawMusPlayerNames() {
    if (!BackBlock) return;
    for (int k = 1; k < 4; ++k) {
        char name[32];
        int x = 0, y = 0;
        if (!MusPlayerNamePlace(k, name, x, y)) continue;
        SetFontColour(25, name, Rgb16(255, 255, 255));
        PrintFontTextShadow(25, BackBlock, x, y, name, 1, 1);
    }
}

void LoadMusSounds() {
    if (FX && SoundLibraryStarted) {
        // The table borrows the menu's samples, which is why ReleaseMusSounds only clears the
        // pointers and frees nothing.
        MusCardSample = MenuHoverSample;
        MusDeckSample = MenuClickSample;
    }
}

void ReleaseMusSounds() {
    if (SoundLibraryStarted) MusCardSample = MusDeckSample = nullptr;
}

// ---- Requests ----

void RequestDealMus() {
    if (!MusGame.MusHost || MusTable.EstadoJuego == ESTADO_RECOGIENDO) return;
    MusTable.MusMove.action = MOVE_DEAL;
    SendMusRequestMove();
}

void RequestDiscardMus() {
    // One request at a time: the flag stays set until the discard round runs or CancelDiscardMus
    // takes the request back.
    if (MusTable.QuieroDescartarme) return;
    MusTable.QuieroDescartarme = 1;
    MusTable.MusMove.action = MOVE_DISCARD;
    SendMusRequestMove();
}

void CancelDiscardMus() {
    if (!MusTable.QuieroDescartarme) return;
    MusTable.QuieroDescartarme = 0;
    SendMusUndiscard();
}

void RequestShowCardsMus() {
    // Nothing is sent unless every slot of the own hand holds a card at rest.
    const Jugador& own = MusSeats[MusGame.MusNumPlayer & 3];
    for (int slot = 0; slot < HandSlots(); ++slot)
        if (!own.hand[slot] || own.hand[slot]->IsMoving()) return;
    MusTable.MusMove.action = MOVE_TURN_UP;
    SendMusRequestMove();
}

void RequestCollectDiscardsMus() {
    MusTable.MusMove.action = MOVE_COLLECT;
    SendMusRequestMove();
}

void RequestGivePotMus() {
    MusTable.MusMove.action = MOVE_POT;
    SendMusRequestMove();
}

void RequestFlipCardMus(int seat, int slot) {
    // The seat and slot travel as arg1 and arg2, which ExecuteMusAction hands to FlipHandCard.
    MusTable.MusMove = {0, MOVE_FLIP_CARD, static_cast<DWORD>(seat), static_cast<DWORD>(slot), 0};
    SendMusFlipCard();
}

void NewHandMus() {
    if (!MusGame.MusHost) return;
    // Must be zeroed before NewHandTable: with empty hands that call reaches StartTable at once,
    // which counts the waiting players up from here.
    MusGame.MusWaitingPlayers = 0;
    MusTable.MusFlipCount = 0;
    NewHandTable();
    SendMusNewGame();
}

void StartTable() {
    if (!MusGame.MusHost) return;
    for (int s = 0; s < 4; ++s) {
        // Each start begins with fresh counters for all four seats, empty ones included, so old
        // denials do not use up the new start's resends.
        MusTable.MusStartAwaited[s] = 0;
        MusTable.MusStartResends[s] = 0;
        MusTable.MusStartResendAt[s] = 0;
        if (MusGame.MusPlayer[s] == kNone) continue;
        ++MusGame.MusWaitingPlayers;
        // Marked as awaited before sending, so the mark is in place by the time an answer is
        // handled.
        MusTable.MusStartAwaited[s] = 1;
        SendMusStart(s);
    }
}
