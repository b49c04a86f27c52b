// The card table's messages of the play: move requests and their relay by
// the host with the answers it counts, the cards it deals, the flips it
// queues, the start gate that moves every table on together, and the new
// hand. Every seat, slot and card number of a message is checked before it
// indexes a hand or MusAllCards; a message that fails is dropped with a log
// line (a guest still answers the host, so that the host does not wait for it).

#include <vector>

#include "KVDLibrary/KVD.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"
#include "platform/byteorder.h"
#include "platform/clock.h"

// Carries the play between the host and the other seats. OnPlayMessage finds the step for an
// incoming message, checks its length and works out the sender's role; the step then changes the
// table, records a wish or runs a move. For a move the host fills MusMove, sends it to the others
// and executes it itself. Counted sends raise MusWaitingPlayers, and until it is back to 0 move
// requests are dropped and recorded card and flip wishes are not posted. Those wishes come back as
// window messages to OnPlayWindowMessage, which serves them.
MusPostSink MusPostHook = nullptr;

namespace {

// Stands for an empty seat in MusPlayer and for a slot without a card in MUS_GIVE_CARDS.
constexpr DWORD kNone = 0xFFFFFFFFu;

bool IsPoker() { return game_status == POKER; }
// Clamped to 0..5 because a seat's hand array has five slots, whatever MusHandSize says.
int HandSlots() { return MusTable.MusHandSize < 0 ? 0 : (MusTable.MusHandSize > 5 ? 5 : MusTable.MusHandSize); }
bool ValidSeat(DWORD seat) { return seat <= 3; }
// The comparison is unsigned, so a slot sent as -1 arrives as 0xFFFFFFFF and fails.
bool ValidSlot(DWORD slot) { return slot < static_cast<DWORD>(HandSlots()); }
// A card number of this game's deck whose card exists.
bool ValidCard(DWORD card) {
    // The bounds come first and guard the array read after them. The kGroupSlots bound still holds
    // if a negative MusDeckSize turns into a huge unsigned number.
    return card < static_cast<DWORD>(MusTable.MusDeckSize) && card < static_cast<DWORD>(kGroupSlots) &&
           MusAllCards[card];
}
// Whether a card already lies in a hand slot other than (seat, slot).
bool InAnotherSlot(const TableObject* card, int seat, int slot) {
    // All five slots of every seat are searched, even beyond the present hand size. The slot
    // itself is left out, so naming the same card for the same slot again passes.
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 5; ++k)
            if (MusSeats[s].hand[k] == card && (s != seat || k != slot)) return true;
    return false;
}

void Drop(const PeerMessage& m, const char* why) {
    ClientDebugLog("#dERROR #a(Mus) message %u from %u dropped: %s", static_cast<unsigned>(m.type),
                   static_cast<unsigned>(m.sender), why);
}

void Send(DWORD type, DWORD to, const std::vector<BYTE>& payload) {
    SendMusPacket(type, to, payload.data(), static_cast<DWORD>(payload.size()));
}
// Builds the common layout: the sender's id at offset 0, then the words at 4, 8, 12 and so on. The
// receiving steps read at these fixed offsets, so a word added or removed here must be matched
// there.
std::vector<BYTE> Payload(std::initializer_list<DWORD> words) {
    std::vector<BYTE> b;
    b.reserve(4 * (words.size() + 1));
    auto put = [&b](DWORD v) {
        // Lowest byte first on every platform: 300 becomes 2C 01 00 00.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    put(OwnPlayerId);
    for (DWORD w : words) put(w);
    return b;
}
// To every seated player but the host, each counted as an awaited answer when asked.
void ToOthers(DWORD type, const std::vector<BYTE>& payload, bool counted) {
    // Starts at seat 1, as seat 0 is the host's. With two guests seated, a counted message raises
    // MusWaitingPlayers by 2, so each of them has to answer.
    for (int k = 1; k < 4; ++k)
        if (MusGame.MusPlayer[k] != kNone) {
            Send(type, MusGame.MusPlayer[k], payload);
            if (counted) ++MusGame.MusWaitingPlayers;
        }
}

bool Post(UINT message, WPARAM w, DWORD_PTR l) {
    // A hook, when set, takes the message in place of NotifyGame, and its result is passed on.
    if (MusPostHook) return MusPostHook(message, w, l);
    return NotifyGame(message, w, l, 0);
}

// Arguments of a move action that index the table.
bool ValidMove(DWORD action, DWORD arg1, DWORD arg2) {
    // Only the actions whose arguments name a seat or slot are checked here; the others pass with
    // any arguments, and unknown actions fail.
    switch (action) {
    case MOVE_FLIP_CARD: return ValidSeat(arg1) && ValidSlot(arg2);
    case MOVE_TURN_UP:
    case MOVE_POT: return ValidSeat(arg1);
    case MOVE_DEAL:
    case MOVE_DISCARD:
    case MOVE_GIVE_CARD:
    case MOVE_COLLECT: return true;
    default: return false;
    }
}

// The table states in which the host takes a player's request of an action
// (the states whose bar buttons send it).
bool RequestFitsState(DWORD action) {
    switch (action) {
    case MOVE_FLIP_CARD:
    case MOVE_TURN_UP: return MusTable.EstadoJuego == ESTADO_JUGANDO;
    case MOVE_DEAL: return MusTable.EstadoJuego == ESTADO_ENTRE_MANOS;
    case MOVE_COLLECT: return true;
    case MOVE_POT: return MusTable.EstadoJuego == ESTADO_JUGANDO || MusTable.EstadoJuego == ESTADO_ENTRE_MANOS;
    default: return false;
    }
}

// The counter must equal the number of set wishes, so both are cleared together.
void ClearDiscardWishes() {
    MusTable.JugadorSeDescarta = 0;
    for (BYTE& w : MusTable.MusDiscardWish) w = 0;
}

// Host: a player's move request.
void HostRequestMove(const PeerMessage& m) {
    const DWORD action = plat::LoadU32(m.payload + 4);
    const DWORD arg2 = plat::LoadU32(m.payload + 12);
    // The seat is taken from the message's sender, not from the payload, so a player can only ask
    // for a move of its own seat. OnRequestMove has already made sure that it is 0..3.
    const auto seat = static_cast<DWORD>(m.seat);
    // A discard request is only noted. The phase itself starts in RepostFlipCards once the wishes
    // are complete.
    if (action == MOVE_DISCARD) {
        // Counted once a player of the hand, and only while a hand is played.
        if (MusTable.EstadoJuego == ESTADO_JUGANDO && !MusTable.MusDiscardWish[seat] &&
            (!IsPoker() || MusGame.PokerInHand[seat])) {
            MusTable.MusDiscardWish[seat] = 1;
            ++MusTable.JugadorSeDescarta;
        }
        return;
    }
    if (!ValidMove(action, seat, arg2) || !RequestFitsState(action)) return Drop(m, "no such move now");
    // The request is dropped, not queued, so the player has to ask again once the answers are in.
    if (MusGame.MusWaitingPlayers != 0) {
        ClientDebugLog("(Mus) move %u from seat %d dropped: answers awaited", static_cast<unsigned>(action), m.seat);
        return;
    }
    // MusMove must be filled first: SendMusAllowMove builds its payload from it, and the host then
    // executes the same move.
    MusTable.MusMove = {m.sender, action, seat, arg2, 0};
    SendMusAllowMove();
    ExecuteMusAction(MusTable.MusMove);
}

// A guest deals the cards the host names into a seat's slots.
void GuestGiveCards(const PeerMessage& m) {
    const DWORD seat = plat::LoadU32(m.payload + 4);
    if (!ValidSeat(seat)) return Drop(m, "seat");
    for (int slot = 0; slot < 5; ++slot) {
        // The five card numbers follow the seat: slot 0 at offset 8, slot 3 at 20, slot 4 at 24.
        // That makes the 28 bytes kPlaySteps asks for.
        const DWORD card = plat::LoadU32(m.payload + 8 + 4 * slot);
        if (card == kNone) continue;
        if (!ValidSlot(static_cast<DWORD>(slot)) || !ValidCard(card) ||
            InAnotherSlot(MusAllCards[card], static_cast<int>(seat), slot)) {
            Drop(m, "card or slot");
            // One bad entry is skipped and the other slots are still dealt.
            continue;
        }
        GiveCard(static_cast<int>(seat), slot, static_cast<int>(card));
    }
}

}  // namespace

// Counts a seat's answer to the start message. The last answer moves the host's table to its next
// state and tells the others to follow. Returns false for a bad seat or one that was not awaited,
// so a repeated answer is not counted twice.
bool MusStartAnswered(int seat) {
    if (seat < 0 || seat > 3 || !MusTable.MusStartAwaited[seat]) return false;
    MusTable.MusStartAwaited[seat] = 0;
    // With three awaited the count goes 3, 2, 1 and the first two answers return here; the third
    // brings it to 0 and opens the gate.
    if (--MusGame.MusWaitingPlayers > 0) return true;
    MusGame.MusWaitingPlayers = 0;
    if (MusTable.EstadoJuego == ESTADO_RECOGIDO) {
        MusTable.EstadoJuego = ESTADO_ENTRE_MANOS;
    } else if (MusTable.EstadoJuego == ESTADO_REPARTIDO) {
        MusTable.EstadoJuego = ESTADO_JUGANDO;
    } else if (MusTable.EstadoJuego == ESTADO_DESCARTADO) {
        MusTable.EstadoJuego = ESTADO_REPARTIENDO;
        // After a discard the empty slots of the seats still playing are marked, and the requests
        // are served later through RepostCardRequests. In poker, seats out of the hand get no
        // cards.
        for (int s = 0; s < 4; ++s) {
            if (IsPoker() && !MusGame.PokerInHand[s]) continue;
            for (int slot = 0; slot < HandSlots(); ++slot)
                if (!MusSeats[s].hand[slot]) MarkCardRequest(s, slot);
        }
    } else {
        // In any other state there is nothing to move on to, so no ready message goes out.
        return true;
    }
    SendMusAllPlayersReady();
    return true;
}

namespace {

// A play message with what its steps ask of the sender. The host's own
// requests and starts come back to it through the server.
struct PlayMessage {
    // A reference, so a PlayMessage must not outlive the message it was made for.
    const PeerMessage& m;
    // seated can be true only on the host and guestOfHost only on a guest, so a step that tests
    // one of them runs on one side only.
    bool fromHost, seated, guestOfHost;
};

// ---- The steps of the play's messages ----

void OnRequestMove(const PlayMessage& c) {
    if (c.seated && c.m.running && MusGame.MusWaitingJoin == 0) HostRequestMove(c.m);
}

// The guest runs the move the host has already accepted, without testing its own table state. One
// answer goes back whether the move was valid or not, since the host counted this guest when
// sending.
void OnAllowMove(const PlayMessage& c) {
    const PeerMessage& m = c.m;
    if (!c.guestOfHost) return;
    const DWORD action = plat::LoadU32(m.payload + 4), arg1 = plat::LoadU32(m.payload + 8),
                arg2 = plat::LoadU32(m.payload + 12);
    if (ValidMove(action, arg1, arg2)) {
        MusTable.MusMove = {m.sender, action, arg1, arg2, 0};
        ExecuteMusAction(MusTable.MusMove);
    } else {
        Drop(m, "move");
    }
    SendMusAck();
}

void OnGiveCard(const PlayMessage& c) {
    const PeerMessage& m = c.m;
    if (!c.guestOfHost) return;
    // Offset 4 holds the action word, so seat, slot and card start at 8.
    const DWORD seat = plat::LoadU32(m.payload + 8), slot = plat::LoadU32(m.payload + 12),
                card = plat::LoadU32(m.payload + 16);
    if (ValidSeat(seat) && ValidSlot(slot) && ValidCard(card) &&
        !InAnotherSlot(MusAllCards[card], static_cast<int>(seat), static_cast<int>(slot))) {
        MusTable.MusMove = {m.sender, MOVE_GIVE_CARD, seat, slot, card};
        GiveCard(static_cast<int>(seat), static_cast<int>(slot), static_cast<int>(card));
    } else {
        Drop(m, "card, seat or slot");
    }
    SendMusAck();
}

void OnGiveCards(const PlayMessage& c) {
    if (!c.guestOfHost) return;
    GuestGiveCards(c.m);
    // One answer covers the whole message, however many of its cards were dealt or refused.
    SendMusAck();
}

void OnAskCard(const PlayMessage& c) {
    const PeerMessage& m = c.m;
    if (!c.seated || !m.running) return;
    const DWORD seat = plat::LoadU32(m.payload + 8), slot = plat::LoadU32(m.payload + 12);
    if (ValidSeat(seat) && ValidSlot(slot))
        MarkCardRequest(static_cast<int>(seat), static_cast<int>(slot));
    else
        Drop(m, "seat or slot");
}

void OnFlipCard(const PlayMessage& c) {
    const PeerMessage& m = c.m;
    if (!c.seated || !m.running) return;
    const DWORD seat = plat::LoadU32(m.payload + 8), slot = plat::LoadU32(m.payload + 12);
    // A player flips the cards of its own hand, while a hand is played.
    if (seat == static_cast<DWORD>(m.seat) && ValidSlot(slot) && MusTable.EstadoJuego == ESTADO_JUGANDO)
        QueueFlipCard(static_cast<int>(seat), static_cast<int>(slot));
    else
        Drop(m, "seat or slot");
}

void OnUndiscard(const PlayMessage& c) {
    // The wish is tested before the counter goes down, so a second message from the same seat
    // changes nothing.
    if (c.seated && MusTable.MusDiscardWish[c.m.seat]) {
        MusTable.MusDiscardWish[c.m.seat] = 0;
        if (MusTable.JugadorSeDescarta > 0) --MusTable.JugadorSeDescarta;
    }
}

void OnNewGame(const PlayMessage& c) {
    if (!c.guestOfHost) return;
    NewHandTable();
    if (IsPoker()) MusGame.PokerInHand[0] = 1;
    // Answered with its own message type, not with the plain MUS_ACK.
    SendMusAckNewGame();
}

void OnStart(const PlayMessage& c) {
    // Tests fromHost and not guestOfHost, because the host also has to answer its own start
    // message.
    if (!c.fromHost) return;
    // These are the three states from which OnAllPlayersReady can move on. A table that has not
    // got there yet refuses the start.
    if (c.m.running && (MusTable.EstadoJuego == ESTADO_REPARTIDO || MusTable.EstadoJuego == ESTADO_RECOGIDO ||
                        MusTable.EstadoJuego == ESTADO_DESCARTADO))
        SendMusAckStart();
    else
        SendMusDenyStart();
}

void OnDenyStart(const PlayMessage& c) {
    if (c.seated && MusTable.MusStartAwaited[c.m.seat] == 1) {
        // From 1 to 2 the seat stays awaited and MusWaitingPlayers is unchanged; MusStartAnswered
        // accepts either value. Further refusals do not touch the time noted here.
        MusTable.MusStartAwaited[c.m.seat] = 2;
        MusTable.MusStartResendAt[c.m.seat] = timeGetTime();
    }
}

void OnAckStart(const PlayMessage& c) {
    if (c.seated) MusStartAnswered(c.m.seat);
}

// Follows the same state changes as MusStartAnswered on the host, but marks no card requests,
// since the host does the dealing.
void OnAllPlayersReady(const PlayMessage& c) {
    if (!c.guestOfHost) return;
    if (MusTable.EstadoJuego == ESTADO_RECOGIDO)
        MusTable.EstadoJuego = ESTADO_ENTRE_MANOS;
    else if (MusTable.EstadoJuego == ESTADO_REPARTIDO)
        MusTable.EstadoJuego = ESTADO_JUGANDO;
    else if (MusTable.EstadoJuego == ESTADO_DESCARTADO)
        MusTable.EstadoJuego = ESTADO_REPARTIENDO;
}

void OnAskNewGame(const PlayMessage& c) {
    if (!c.seated) return;
    if (MusDeckSample) PlaySample(MusDeckSample, 0);
    // Only sets a flag; no new hand is started here.
    MusTable.MusNuevoJuegoPedido = 1;
}

void OnAskCards(const PlayMessage& c) {
    if (c.seated) MusTable.MusRepartirPedido = 1;
}

// The play's messages by type, each with the least payload it is read with
// (0: its sender id only, checked before); a shorter one is dropped, logged.
struct PlayStep {
    // The minimum is in bytes and includes the sender's id: 20 is five words, 28 is seven.
    DWORD type, minimum;
    void (*step)(const PlayMessage&);
};
constexpr PlayStep kPlaySteps[] = {
    {MUS_REQUEST_MOVE, 20, OnRequestMove},
    {MUS_ALLOW_MOVE, 20, OnAllowMove},
    {MUS_GIVE_CARD, 20, OnGiveCard},
    {MUS_GIVE_CARDS, 28, OnGiveCards},
    {MUS_ASK_CARD, 16, OnAskCard},
    {MUS_FLIP_CARD, 20, OnFlipCard},
    {MUS_UNDISCARD, 0, OnUndiscard},
    {MUS_NEW_GAME, 0, OnNewGame},
    {MUS_START, 0, OnStart},
    {MUS_DENY_START, 0, OnDenyStart},
    {MUS_ACK_START, 0, OnAckStart},
    {MUS_ALL_PLAYERS_READY, 0, OnAllPlayersReady},
    {MUS_ASK_NEWGAME, 0, OnAskNewGame},
    {MUS_ASK_CARDS, 0, OnAskCards},
};

}  // namespace

// True means the type belongs to the play, even when the message was too short or its step refused
// it. False means that it is none of the types in kPlaySteps.
bool OnPlayMessage(const PeerMessage& m) {
    const PlayStep* step = nullptr;
    for (const PlayStep& s : kPlaySteps)
        if (s.type == m.type) step = &s;
    if (!step) return false;
    if (m.size < step->minimum) {
        Drop(m, "too short");
        return true;
    }
    const bool host = MusGame.MusHost != 0;
    // The host knows its own messages by the sender id. The test against kNone keeps an unset host
    // id from matching a sender with that same value.
    const bool fromHost = m.fromHost || (host && MusGame.MusHostId != kNone && m.sender == MusGame.MusHostId);
    const bool seated = host && m.seat >= 0 && m.seat <= 3;
    step->step(PlayMessage{m, fromHost, seated, !host && fromHost && m.running});
    return true;
}

// Serves the wishes the host posted to itself. Returns 0 when the message was acted on and 1 when
// it was not; nothing is done on a guest, without a running table or while a joiner waits.
DWORD OnPlayWindowMessage(UINT message, WPARAM wParam, DWORD_PTR lParam) {
    if (!MusTable.MusTableRunning || !MusGame.MusHost || MusGame.MusWaitingJoin != 0) return 1;
    const auto seat = static_cast<DWORD>(wParam), slot = static_cast<DWORD>(lParam);
    switch (message) {
    case WM_MUS_REASK_CARD: {
        if (!ValidSeat(seat) || !ValidSlot(slot)) return 1;
        // The card is dealt first because its number is only known from the result; the guests
        // then get that number.
        const int card = GiveCard(static_cast<int>(seat), static_cast<int>(slot), 0);
        if (card < 0) {
            // No card could be given, so the wish is marked again and a later RepostCardRequests
            // tries once more.
            MarkCardRequest(static_cast<int>(seat), static_cast<int>(slot));
            return 1;
        }
        // SendMusGiveCard reads seat, slot and card from MusMove, so the card number has to be in
        // its last field before the call.
        MusTable.MusMove = {OwnPlayerId, MOVE_GIVE_CARD, seat, slot, static_cast<DWORD>(card)};
        SendMusGiveCard();
        return 0;
    }
    case WM_MUS_REASK_CARDS:
        if (!ValidSeat(seat)) return 1;
        SendMusGiveCards(static_cast<int>(seat));
        return 0;
    case WM_MUS_REFLIP_CARD:
        if (!ValidSeat(seat) || !ValidSlot(slot)) return 1;
        MusTable.MusMove = {OwnPlayerId, MOVE_FLIP_CARD, seat, slot, 0};
        // This is how a queued flip reaches every table: the guests get it as an allowed move, and
        // the host runs it on the next line.
        SendMusAllowMove();
        ExecuteMusAction(MusTable.MusMove);
        return 0;
    default: return 1;
    }
}

// ---- Card requests and flips (host) ----

void MarkCardRequest(int seat, int slot) {
    if (seat < 0 || seat > 3 || slot < 0 || slot >= 5) return;
    MusTable.QuiereCarta[seat].slotWants[slot] = 1;
    MusTable.QuiereCarta[seat].seatWaits = 1;
}

// Posts one message per waiting seat and leaves the wishes set; SendMusGiveCards clears them when
// it deals. Nothing is posted while answers are awaited or a joiner waits.
void RepostCardRequests() {
    if (MusGame.MusWaitingPlayers != 0 || MusGame.MusWaitingJoin != 0) return;
    for (int s = 0; s < 4; ++s)
        if (MusTable.QuiereCarta[s].seatWaits) Post(WM_MUS_REASK_CARDS, static_cast<WPARAM>(s), 0);
}

// A flip already queued for the same card is not added again, so repeated clicks before it is
// served count once. When the queue is full the request is dropped.
void QueueFlipCard(int seat, int slot) {
    if (MusTable.MusFlipCount < 0) MusTable.MusFlipCount = 0;
    if (MusTable.MusFlipCount >= kMusFlipQueueSize) return;
    for (int i = 0; i < MusTable.MusFlipCount; ++i)
        if (MusTable.MusFlipQueue[i].seat == seat && MusTable.MusFlipQueue[i].slot == slot) return;
    MusTable.MusFlipQueue[MusTable.MusFlipCount++] = {seat, slot};
}

void RepostFlipCards() {
    if (MusGame.MusWaitingPlayers != 0 || MusGame.MusWaitingJoin != 0) return;
    if (MusTable.MusFlipCount > 0) {
        // The newest entry goes first, and only one per call: the flip it leads to makes the host
        // wait for answers again when guests are seated.
        const FlipRequest f = MusTable.MusFlipQueue[--MusTable.MusFlipCount];
        Post(WM_MUS_REFLIP_CARD, static_cast<WPARAM>(f.seat), static_cast<DWORD_PTR>(f.slot));
        return;
    }
    // Outside poker everybody at the table plays the hand, so the number of wishes needed is the
    // number of players.
    if (!IsPoker()) MusGame.PokerPlayersInHand = MusGame.MusPlayers;
    // A player who left no longer wishes.
    for (int s = 1; s < 4; ++s)
        if (MusTable.MusDiscardWish[s] && MusGame.MusPlayer[s] == kNone) {
            MusTable.MusDiscardWish[s] = 0;
            if (MusTable.JugadorSeDescarta > 0) --MusTable.JugadorSeDescarta;
        }
    // The discard phase once every player of the hand has asked for it.
    if (MusTable.JugadorSeDescarta <= 0 || MusTable.JugadorSeDescarta != MusGame.PokerPlayersInHand) return;
    // Cleared before the move runs, so the same wishes cannot start the phase a second time.
    ClearDiscardWishes();
    // Only the action is set. The arguments left from the last move do no harm, as ValidMove
    // accepts a discard with any of them.
    MusTable.MusMove.action = MOVE_DISCARD;
    SendMusAllowMove();
    ExecuteMusAction(MusTable.MusMove);
}

// ---- Senders ----

void SendMusRequestMove() {
    // The seat's place in the payload is sent as 0, since the host takes the seat from the sender.
    Send(MUS_REQUEST_MOVE, MusGame.MusHostId, Payload({MusTable.MusMove.action, 0, MusTable.MusMove.arg2, 0}));
}
void SendMusAllowMove() {
    ToOthers(MUS_ALLOW_MOVE, Payload({MusTable.MusMove.action, MusTable.MusMove.arg1, MusTable.MusMove.arg2, 0}), true);
}
void SendMusAck() { Send(MUS_ACK, MusGame.MusHostId, Payload({})); }
void SendMusFlipCard() {
    // The action word comes first so that seat and slot land at offsets 8 and 12, where OnFlipCard
    // reads them.
    Send(MUS_FLIP_CARD, MusGame.MusHostId, Payload({MOVE_FLIP_CARD, MusTable.MusMove.arg1, MusTable.MusMove.arg2, 0}));
}
void SendMusGiveCard() {
    ToOthers(MUS_GIVE_CARD,
             Payload({MOVE_GIVE_CARD, MusTable.MusMove.arg1, MusTable.MusMove.arg2, MusTable.MusMove.arg3}), true);
}

// Deals all the cards a seat waits for and names them in one message. If seat 2 wants slots 0 and
// 3 and gets cards 17 and 5, the entries are 17, none, none, 5, none.
void SendMusGiveCards(int seat) {
    if (seat < 0 || seat > 3 || !MusTable.QuiereCarta[seat].seatWaits) return;
    DWORD entry[5] = {kNone, kNone, kNone, kNone, kNone};
    bool emptied = false;
    for (int slot = 0; slot < 5; ++slot) {
        if (!MusTable.QuiereCarta[seat].slotWants[slot]) continue;
        if (slot >= HandSlots()) {
            // A wish beyond the present hand size can never be served, so it is removed instead of
            // keeping the seat waiting.
            MusTable.QuiereCarta[seat].slotWants[slot] = 0;
            continue;
        }
        const int card = GiveCard(seat, slot, 0);
        if (card < 0) {
            emptied = true;  // the deck is empty: the rest waits for the next round
            break;
        }
        entry[slot] = static_cast<DWORD>(card);
        MusTable.QuiereCarta[seat].slotWants[slot] = 0;
    }
    // After an empty deck seatWaits stays set, and the unserved slots keep their wishes, so the
    // seat is posted again later.
    if (!emptied) MusTable.QuiereCarta[seat].seatWaits = 0;
    // Goes out even if no card was dealt; the guests skip the empty entries and still answer.
    ToOthers(MUS_GIVE_CARDS, Payload({static_cast<DWORD>(seat), entry[0], entry[1], entry[2], entry[3], entry[4]}),
             true);
}

void SendMusUndiscard() { Send(MUS_UNDISCARD, MusGame.MusHostId, Payload({})); }
void SendMusNewGame() { ToOthers(MUS_NEW_GAME, Payload({}), true); }
void SendMusAckNewGame() { Send(MUS_ACK_NEW_GAME, MusGame.MusHostId, Payload({})); }
void SendMusStart(int seat) {
    // Goes to one seat and does not touch the count or MusStartAwaited. MusStartAnswered relies on
    // both, so they have to be set for the seat apart from this call.
    if (seat >= 0 && seat <= 3) Send(MUS_START, MusGame.MusPlayer[seat], Payload({}));
}
void SendMusAckStart() { Send(MUS_ACK_START, MusGame.MusHostId, Payload({})); }
// Not counted: OnAllPlayersReady sends no answer, so a counted send would leave the host waiting.
void SendMusAllPlayersReady() { ToOthers(MUS_ALL_PLAYERS_READY, Payload({}), false); }
void SendMusDenyStart() { Send(MUS_DENY_START, MusGame.MusHostId, Payload({})); }
void SendMusAskNewGame() { Send(MUS_ASK_NEWGAME, MusGame.MusHostId, Payload({})); }
void SendMusAskCards() { Send(MUS_ASK_CARDS, MusGame.MusHostId, Payload({})); }
