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
#include "client/kernel/Brenmoor.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/log.h"
#include "platform/byteorder.h"
#include "platform/clock.h"

MusPostSink MusPostHook = nullptr;
BYTE MusDiscardWish[4] = {};

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;

bool IsPoker() { return game_status == POKER; }
int HandSlots() { return MusHandSize < 0 ? 0 : (MusHandSize > 5 ? 5 : MusHandSize); }
bool ValidSeat(DWORD seat) { return seat <= 3; }
bool ValidSlot(DWORD slot) { return slot < static_cast<DWORD>(HandSlots()); }
// A card number of this game's deck whose card exists.
bool ValidCard(DWORD card) {
    return card < static_cast<DWORD>(MusDeckSize) && card < static_cast<DWORD>(kGroupSlots) && MusAllCards[card];
}
// Whether a card already lies in a hand slot other than (seat, slot).
bool InAnotherSlot(const TableObject* card, int seat, int slot) {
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
std::vector<BYTE> Payload(std::initializer_list<DWORD> words) {
    std::vector<BYTE> b;
    b.reserve(4 * (words.size() + 1));
    auto put = [&b](DWORD v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    put(OwnPlayerId);
    for (DWORD w : words) put(w);
    return b;
}
// To every seated player but the host, each counted as an awaited answer when asked.
void ToOthers(DWORD type, const std::vector<BYTE>& payload, bool counted) {
    for (int k = 1; k < 4; ++k)
        if (MusPlayer[k] != kNone) {
            Send(type, MusPlayer[k], payload);
            if (counted) ++MusWaitingPlayers;
        }
}

bool Post(UINT message, WPARAM w, DWORD_PTR l) {
    if (MusPostHook) return MusPostHook(message, w, l);
    return NotifyGame(message, w, l, 0);
}

// Arguments of a move action that index the table.
bool ValidMove(DWORD action, DWORD arg1, DWORD arg2) {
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
    case MOVE_TURN_UP: return EstadoJuego == ESTADO_JUGANDO;
    case MOVE_DEAL: return EstadoJuego == ESTADO_ENTRE_MANOS;
    case MOVE_COLLECT: return true;
    case MOVE_POT: return EstadoJuego == ESTADO_JUGANDO || EstadoJuego == ESTADO_ENTRE_MANOS;
    default: return false;
    }
}

void ClearDiscardWishes() {
    JugadorSeDescarta = 0;
    for (BYTE& w : MusDiscardWish) w = 0;
}

// Host: a player's move request.
void HostRequestMove(const PeerMessage& m) {
    const DWORD action = plat::LoadU32(m.payload + 4);
    const DWORD arg2 = plat::LoadU32(m.payload + 12);
    const auto seat = static_cast<DWORD>(m.seat);
    if (action == MOVE_DISCARD) {
        // Counted once a player of the hand, and only while a hand is played.
        if (EstadoJuego == ESTADO_JUGANDO && !MusDiscardWish[seat] && (!IsPoker() || PokerInHand[seat])) {
            MusDiscardWish[seat] = 1;
            ++JugadorSeDescarta;
        }
        return;
    }
    if (!ValidMove(action, seat, arg2) || !RequestFitsState(action)) return Drop(m, "no such move now");
    if (MusWaitingPlayers != 0) {
        ClientDebugLog("(Mus) move %u from seat %d dropped: answers awaited", static_cast<unsigned>(action), m.seat);
        return;
    }
    MusMove = {m.sender, action, seat, arg2, 0};
    SendMusAllowMove();
    ExecuteMusAction(MusMove);
}

// A guest deals the cards the host names into a seat's slots.
void GuestGiveCards(const PeerMessage& m) {
    const DWORD seat = plat::LoadU32(m.payload + 4);
    if (!ValidSeat(seat)) return Drop(m, "seat");
    for (int slot = 0; slot < 5; ++slot) {
        const DWORD card = plat::LoadU32(m.payload + 8 + 4 * slot);
        if (card == kNone) continue;
        if (!ValidSlot(static_cast<DWORD>(slot)) || !ValidCard(card) ||
            InAnotherSlot(MusAllCards[card], static_cast<int>(seat), slot)) {
            Drop(m, "card or slot");
            continue;
        }
        GiveCard(static_cast<int>(seat), slot, static_cast<int>(card));
    }
}

}  // namespace

bool MusStartAnswered(int seat) {
    if (seat < 0 || seat > 3 || !MusStartAwaited[seat]) return false;
    MusStartAwaited[seat] = 0;
    if (--MusWaitingPlayers > 0) return true;
    MusWaitingPlayers = 0;
    if (EstadoJuego == ESTADO_RECOGIDO) {
        EstadoJuego = ESTADO_ENTRE_MANOS;
    } else if (EstadoJuego == ESTADO_REPARTIDO) {
        EstadoJuego = ESTADO_JUGANDO;
    } else if (EstadoJuego == ESTADO_DESCARTADO) {
        EstadoJuego = ESTADO_REPARTIENDO;
        for (int s = 0; s < 4; ++s) {
            if (IsPoker() && !PokerInHand[s]) continue;
            for (int slot = 0; slot < HandSlots(); ++slot)
                if (!MusSeats[s].hand[slot]) MarkCardRequest(s, slot);
        }
    } else {
        return true;
    }
    SendMusAllPlayersReady();
    return true;
}

namespace {

// A play message with what its steps ask of the sender. The host's own
// requests and starts come back to it through the server.
struct PlayMessage {
    const PeerMessage& m;
    bool fromHost, seated, guestOfHost;
};

// ---- The steps of the play's messages ----

void OnRequestMove(const PlayMessage& c) {
    if (c.seated && c.m.running && MusWaitingJoin == 0) HostRequestMove(c.m);
}

void OnAllowMove(const PlayMessage& c) {
    const PeerMessage& m = c.m;
    if (!c.guestOfHost) return;
    const DWORD action = plat::LoadU32(m.payload + 4), arg1 = plat::LoadU32(m.payload + 8),
                arg2 = plat::LoadU32(m.payload + 12);
    if (ValidMove(action, arg1, arg2)) {
        MusMove = {m.sender, action, arg1, arg2, 0};
        ExecuteMusAction(MusMove);
    } else {
        Drop(m, "move");
    }
    SendMusAck();
}

void OnGiveCard(const PlayMessage& c) {
    const PeerMessage& m = c.m;
    if (!c.guestOfHost) return;
    const DWORD seat = plat::LoadU32(m.payload + 8), slot = plat::LoadU32(m.payload + 12),
                card = plat::LoadU32(m.payload + 16);
    if (ValidSeat(seat) && ValidSlot(slot) && ValidCard(card) &&
        !InAnotherSlot(MusAllCards[card], static_cast<int>(seat), static_cast<int>(slot))) {
        MusMove = {m.sender, MOVE_GIVE_CARD, seat, slot, card};
        GiveCard(static_cast<int>(seat), static_cast<int>(slot), static_cast<int>(card));
    } else {
        Drop(m, "card, seat or slot");
    }
    SendMusAck();
}

void OnGiveCards(const PlayMessage& c) {
    if (!c.guestOfHost) return;
    GuestGiveCards(c.m);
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
    if (seat == static_cast<DWORD>(m.seat) && ValidSlot(slot) && EstadoJuego == ESTADO_JUGANDO)
        QueueFlipCard(static_cast<int>(seat), static_cast<int>(slot));
    else
        Drop(m, "seat or slot");
}

void OnUndiscard(const PlayMessage& c) {
    if (c.seated && MusDiscardWish[c.m.seat]) {
        MusDiscardWish[c.m.seat] = 0;
        if (JugadorSeDescarta > 0) --JugadorSeDescarta;
    }
}

void OnNewGame(const PlayMessage& c) {
    if (!c.guestOfHost) return;
    NewHandTable();
    if (IsPoker()) PokerInHand[0] = 1;
    SendMusAckNewGame();
}

void OnStart(const PlayMessage& c) {
    if (!c.fromHost) return;
    if (c.m.running &&
        (EstadoJuego == ESTADO_REPARTIDO || EstadoJuego == ESTADO_RECOGIDO || EstadoJuego == ESTADO_DESCARTADO))
        SendMusAckStart();
    else
        SendMusDenyStart();
}

void OnDenyStart(const PlayMessage& c) {
    if (c.seated && MusStartAwaited[c.m.seat] == 1) {
        MusStartAwaited[c.m.seat] = 2;
        MusStartResendAt[c.m.seat] = timeGetTime();
    }
}

void OnAckStart(const PlayMessage& c) {
    if (c.seated) MusStartAnswered(c.m.seat);
}

void OnAllPlayersReady(const PlayMessage& c) {
    if (!c.guestOfHost) return;
    if (EstadoJuego == ESTADO_RECOGIDO)
        EstadoJuego = ESTADO_ENTRE_MANOS;
    else if (EstadoJuego == ESTADO_REPARTIDO)
        EstadoJuego = ESTADO_JUGANDO;
    else if (EstadoJuego == ESTADO_DESCARTADO)
        EstadoJuego = ESTADO_REPARTIENDO;
}

void OnAskNewGame(const PlayMessage& c) {
    if (!c.seated) return;
    if (MusDeckSample) PlaySample(MusDeckSample, 0);
    MusNuevoJuegoPedido = 1;
}

void OnAskCards(const PlayMessage& c) {
    if (c.seated) MusRepartirPedido = 1;
}

// The play's messages by type, each with the least payload it is read with
// (0: its sender id only, checked before); a shorter one is dropped, logged.
struct PlayStep {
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

bool OnPlayMessage(const PeerMessage& m) {
    const PlayStep* step = nullptr;
    for (const PlayStep& s : kPlaySteps)
        if (s.type == m.type) step = &s;
    if (!step) return false;
    if (m.size < step->minimum) {
        Drop(m, "too short");
        return true;
    }
    const bool host = MusHost != 0;
    const bool fromHost = m.fromHost || (host && MusHostId != kNone && m.sender == MusHostId);
    const bool seated = host && m.seat >= 0 && m.seat <= 3;
    step->step(PlayMessage{m, fromHost, seated, !host && fromHost && m.running});
    return true;
}

DWORD OnPlayWindowMessage(UINT message, WPARAM wParam, DWORD_PTR lParam) {
    if (!MusTableRunning || !MusHost || MusWaitingJoin != 0) return 1;
    const auto seat = static_cast<DWORD>(wParam), slot = static_cast<DWORD>(lParam);
    switch (message) {
    case WM_MUS_REASK_CARD: {
        if (!ValidSeat(seat) || !ValidSlot(slot)) return 1;
        const int card = GiveCard(static_cast<int>(seat), static_cast<int>(slot), 0);
        if (card < 0) {
            MarkCardRequest(static_cast<int>(seat), static_cast<int>(slot));
            return 1;
        }
        MusMove = {OwnPlayerId, MOVE_GIVE_CARD, seat, slot, static_cast<DWORD>(card)};
        SendMusGiveCard();
        return 0;
    }
    case WM_MUS_REASK_CARDS:
        if (!ValidSeat(seat)) return 1;
        SendMusGiveCards(static_cast<int>(seat));
        return 0;
    case WM_MUS_REFLIP_CARD:
        if (!ValidSeat(seat) || !ValidSlot(slot)) return 1;
        MusMove = {OwnPlayerId, MOVE_FLIP_CARD, seat, slot, 0};
        SendMusAllowMove();
        ExecuteMusAction(MusMove);
        return 0;
    default: return 1;
    }
}

// ---- Card requests and flips (host) ----

void MarkCardRequest(int seat, int slot) {
    if (seat < 0 || seat > 3 || slot < 0 || slot >= 5) return;
    QuiereCarta[seat].slotWants[slot] = 1;
    QuiereCarta[seat].seatWaits = 1;
}

void RepostCardRequests() {
    if (MusWaitingPlayers != 0 || MusWaitingJoin != 0) return;
    for (int s = 0; s < 4; ++s)
        if (QuiereCarta[s].seatWaits) Post(WM_MUS_REASK_CARDS, static_cast<WPARAM>(s), 0);
}

void QueueFlipCard(int seat, int slot) {
    if (MusFlipCount < 0) MusFlipCount = 0;
    if (MusFlipCount >= kMusFlipQueueSize) return;
    for (int i = 0; i < MusFlipCount; ++i)
        if (MusFlipQueue[i].seat == seat && MusFlipQueue[i].slot == slot) return;
    MusFlipQueue[MusFlipCount++] = {seat, slot};
}

void RepostFlipCards() {
    if (MusWaitingPlayers != 0 || MusWaitingJoin != 0) return;
    if (MusFlipCount > 0) {
        const FlipRequest f = MusFlipQueue[--MusFlipCount];
        Post(WM_MUS_REFLIP_CARD, static_cast<WPARAM>(f.seat), static_cast<DWORD_PTR>(f.slot));
        return;
    }
    if (!IsPoker()) PokerPlayersInHand = MusPlayers;
    // A player who left no longer wishes.
    for (int s = 1; s < 4; ++s)
        if (MusDiscardWish[s] && MusPlayer[s] == kNone) {
            MusDiscardWish[s] = 0;
            if (JugadorSeDescarta > 0) --JugadorSeDescarta;
        }
    // The discard phase once every player of the hand has asked for it.
    if (JugadorSeDescarta <= 0 || JugadorSeDescarta != PokerPlayersInHand) return;
    ClearDiscardWishes();
    MusMove.action = MOVE_DISCARD;
    SendMusAllowMove();
    ExecuteMusAction(MusMove);
}

// ---- Senders ----

void SendMusRequestMove() { Send(MUS_REQUEST_MOVE, MusHostId, Payload({MusMove.action, 0, MusMove.arg2, 0})); }
void SendMusAllowMove() {
    ToOthers(MUS_ALLOW_MOVE, Payload({MusMove.action, MusMove.arg1, MusMove.arg2, 0}), true);
}
void SendMusAck() { Send(MUS_ACK, MusHostId, Payload({})); }
void SendMusFlipCard() { Send(MUS_FLIP_CARD, MusHostId, Payload({MOVE_FLIP_CARD, MusMove.arg1, MusMove.arg2, 0})); }
void SendMusGiveCard() {
    ToOthers(MUS_GIVE_CARD, Payload({MOVE_GIVE_CARD, MusMove.arg1, MusMove.arg2, MusMove.arg3}), true);
}

void SendMusGiveCards(int seat) {
    if (seat < 0 || seat > 3 || !QuiereCarta[seat].seatWaits) return;
    DWORD entry[5] = {kNone, kNone, kNone, kNone, kNone};
    bool emptied = false;
    for (int slot = 0; slot < 5; ++slot) {
        if (!QuiereCarta[seat].slotWants[slot]) continue;
        if (slot >= HandSlots()) {
            QuiereCarta[seat].slotWants[slot] = 0;
            continue;
        }
        const int card = GiveCard(seat, slot, 0);
        if (card < 0) {
            emptied = true;  // the deck is empty: the rest waits for the next round
            break;
        }
        entry[slot] = static_cast<DWORD>(card);
        QuiereCarta[seat].slotWants[slot] = 0;
    }
    if (!emptied) QuiereCarta[seat].seatWaits = 0;
    ToOthers(MUS_GIVE_CARDS, Payload({static_cast<DWORD>(seat), entry[0], entry[1], entry[2], entry[3], entry[4]}),
             true);
}

void SendMusUndiscard() { Send(MUS_UNDISCARD, MusHostId, Payload({})); }
void SendMusNewGame() { ToOthers(MUS_NEW_GAME, Payload({}), true); }
void SendMusAckNewGame() { Send(MUS_ACK_NEW_GAME, MusHostId, Payload({})); }
void SendMusStart(int seat) {
    if (seat >= 0 && seat <= 3) Send(MUS_START, MusPlayer[seat], Payload({}));
}
void SendMusAckStart() { Send(MUS_ACK_START, MusHostId, Payload({})); }
void SendMusAllPlayersReady() { ToOthers(MUS_ALL_PLAYERS_READY, Payload({}), false); }
void SendMusDenyStart() { Send(MUS_DENY_START, MusHostId, Payload({})); }
void SendMusAskNewGame() { Send(MUS_ASK_NEWGAME, MusHostId, Payload({})); }
void SendMusAskCards() { Send(MUS_ASK_CARDS, MusHostId, Payload({})); }
