// The card table's messages between the players: the host (seat 0) is the hub
// every other player talks to. Here: opening a table through the room server,
// joining and seating, the table info, chat and leaving. Every message is
// checked before it touches the table: its size for its type, its sender
// against the transport's, and who may send it (the host, a seated player, a
// waiting joiner); the moves of the play are the table's own steps.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/services/GameStatus.h"
#include "client/world/StateLoop.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/minigames/MiniGames.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkInterface.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameInput.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/MessageWin.h"
#include "platform/byteorder.h"

// Carries a Mus or Poker table from opening to leaving, with MusGame, MusTable and MusSeats as the
// state that the host's and the guests' code both work on. Window messages and packets enter at
// MusGameProc; a packet passes the checks of OnPeerMessage, becomes a PeerMessage and reaches its
// step through kPeerSteps. Joining is a fixed exchange: request, the host's button, MUS_LETS_JOIN,
// ready, table info, its receipt, and only then does SeatJoiner fill the seat. Outgoing payloads
// start with the own player id and leave through SendMusPacket.
CardTableGame MusGame;
// When set, it receives the outgoing packets in place of the network, those to the own player
// included.
MusPacketSink MusPacketSinkHook = nullptr;

namespace {

// Marks an empty seat, joiner slot or reservation, and a table without a host. The look-ups by id
// have to refuse it, or it would match the first empty entry.
constexpr DWORD kNone = 0xFFFFFFFFu;
constexpr DWORD kGameRequestWindow = 21;

bool IsPoker() { return game_status == POKER; }
// Joiner slot k (1 to 3) has the window FirstJoinWindow() + k - 1: 23 to 25 for Mus, 26 to 28 for
// Poker. The button handlers turn this back, so both sides must change together: Poker slot 2
// gives 26 + 2 - 1 = 27, and 27 - 25 = 2.
DWORD FirstJoinWindow() { return IsPoker() ? 26 : 23; }

void Send(DWORD type, DWORD to, std::vector<BYTE>& payload) {
    SendMusPacket(type, to, payload.data(), static_cast<DWORD>(payload.size()));
}
// Lowest byte first, whatever the machine's own order: 500 becomes F4 01 00 00.
void PutU32(std::vector<BYTE>& b, DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}
// The own id has to come first: the receiver compares these four bytes with the id the packet was
// relayed from and drops a mismatch.
std::vector<BYTE> Head() {
    std::vector<BYTE> b;
    PutU32(b, OwnPlayerId);
    return b;
}
void SendPlain(DWORD type, DWORD to) {
    std::vector<BYTE> b = Head();
    Send(type, to, b);
}
// Twelve bytes: own id, a, b2. The receiver reads the two words back with ArgA and ArgB.
void SendPair(DWORD type, DWORD to, DWORD a, DWORD b2) {
    std::vector<BYTE> b = Head();
    PutU32(b, a);
    PutU32(b, b2);
    Send(type, to, b);
}
// To every seated player but the host itself and one other (kNone: none).
template <class F>
void ToOthers(DWORD except, F send) {
    // The loop starts at 1 because on the host seat 0 is the host itself. MusPlayer is read anew
    // for each seat, so a player already cleared from it gets nothing.
    for (int k = 1; k < 4; ++k)
        if (MusGame.MusPlayer[k] != kNone && MusGame.MusPlayer[k] != except) send(MusGame.MusPlayer[k]);
}

const char* NameOf(DWORD id) { return GetPlayerName(id, GameConnection); }
// Prints nothing when the connection has no name for the id.
void ChatName(DWORD id, int text) {
    if (const char* name = NameOf(id)) ChatPrintf(0, "%s %s", name, GetText(text));
}

// On the host the index is the seat. A guest's MusPlayer is ordered by screen position instead,
// with the guest itself at 0.
int SeatOf(DWORD id) {
    if (id == kNone) return -1;
    for (int k = 0; k < 4; ++k)
        if (MusGame.MusPlayer[k] == id) return k;
    return -1;
}
// The slot k found here is only a place in the waiting list; the seat the host gives is kept apart
// in MusJoinSeat[k] and often differs from k.
int WaitingJoiner(DWORD id) {
    if (id == kNone) return -1;
    for (int k = 1; k < 4; ++k)
        if (MusGame.MusPlayerJoin[k] == id) return k;
    return -1;
}
// The waiting joiner k that the host gave a seat (its window's button), else
// -1: the table info and the seat go only to a joiner the host accepted, not
// to one that sends its ready and received messages before the answer (it
// would take the seat an earlier joiner of slot k was given).
int AcceptedJoiner(DWORD id) {
    const int k = WaitingJoiner(id);
    if (k < 1) return -1;
    // MusJoinSeat[k] is not cleared when a slot empties, so the reservation has to confirm it. If
    // A took seat 2 from slot 1 and B now waits in slot 1, MusJoinSeat[1] is still 2, but
    // MusSeatReservation[2] is A, so B gets -1.
    const int seat = MusGame.MusJoinSeat[k];
    return seat >= 1 && seat <= 3 && MusGame.MusSeatReservation[seat] == id ? k : -1;
}
void CloseWindow(DWORD id) {
    if (WindowRec* w = FindWin(id)) CloseWin(w);
}

// A text button in the centred bottom row of a caption window.
void SetButton(WinControl& control, BYTE id, const char* text) {
    control.type = id;
    control.layout = 2;
    control.text = CopyString(text);
}

// Poker: accept or refuse.
void OpenJoinRequestWinPoker(DWORD window, DWORD joiner) {
    const char* name = NameOf(joiner);
    CloseWindow(window);
    WinControlTable* controls = NewWinControlTable(3);
    // The ids 9 (accept) and 10 (refuse) come back as the control number in
    // OnJoinRequestButtonPoker.
    SetButton(controls->controls[1], 9, GetText(304));
    SetButton(controls->controls[2], 10, GetText(303));
    OpenCaptionWin(window, MiniGameTitle, controls, GetFormat(298, "%s"), name ? name : "?");
}

// Mus: the partner's seat, an opponent's seat, or refuse.
void OpenJoinRequestWinMus(DWORD window, DWORD joiner) {
    const char* name = NameOf(joiner);
    CloseWindow(window);
    WinControlTable* controls = NewWinControlTable(4);
    // OnJoinRequestButtonMus tells the choices apart by these ids: 9 for the partner's seat, 7 for
    // an opponent's, 8 to refuse.
    SetButton(controls->controls[1], 9, GetText(301));
    SetButton(controls->controls[2], 7, GetText(302));
    SetButton(controls->controls[3], 8, GetText(303));
    OpenCaptionWin(window, MiniGameTitle, controls, GetFormat(298, "%s"), name ? name : "?");
}

// The host gives joiner k a seat.
void TakeSeat(int k, int seat) {
    const DWORD joiner = MusGame.MusPlayerJoin[k];
    // The seated guests count the joiner as waiting from here on; MUS_ADD_PLAYER takes it off
    // their count again in OnAddPlayer.
    ToOthers(kNone, [](DWORD to) { SendPlain(MUS_ADD_WAITING_JOIN, to); });
    MusGame.MusSeatReservation[seat] = joiner;
    // Must be set before SendMusLetsJoin, which reads the seat from here. The joiner stays in
    // MusPlayerJoin[k], and MusPlayer[seat] stays empty, until its receipt of the table info
    // reaches SeatJoiner.
    MusGame.MusJoinSeat[k] = seat;
    SendMusLetsJoin(k);
    CloseWindow(FirstJoinWindow() + static_cast<DWORD>(k) - 1);
}

// The denial is sent first because the id is read from the slot that the next step empties.
void RefuseJoiner(int k) {
    SendMusDenyJoinTo(MusGame.MusPlayerJoin[k]);
    MusGame.MusPlayerJoin[k] = kNone;
    --MusGame.MusWaitingJoin;
    CloseWindow(FirstJoinWindow() + static_cast<DWORD>(k) - 1);
}

// For a table that is not running yet: with no host id and no pending join, a new request can be
// made. It sends nothing, so whoever has to be told must be told before the host id is gone.
void LeaveBeforeTheTable() {
    MusTable.MusLeaveTable = 1;
    MusGame.MusHostId = kNone;
    MiniGameJoinPending = 0;
    CloseWindow(kGameRequestWindow);
}

void HostLeftMessage() {
    MusTable.MusLeaveTable = 1;
    OpenMessageWin(MiniGameTitle, GetText(258), "%s %s %s", GetText(294), MiniGameTitle, GetText(295));
}

// A seated guest's screen position of a seat.
int PosOf(DWORD seat) { return MusTable.MusPosOfSeat[seat & 3]; }

// The joiner reads the host's table.
void ReadGameInfo(DWORD type, const BYTE* p, DWORD size) {
    // The layout is fixed by position. Sender id at 0, then two bytes per card slot (number,
    // flags) from 4, then the Mus stones from 36 or the Poker coins from 44, then deck count, pile
    // count and state at 56 or 68. SendCardTableInfoTo writes the same order, so a change in one
    // needs the other.
    const bool poker = type != MUS_SEND_GAME_INFO;
    const int slots = poker ? 5 : 4;
    const int deckSize = poker ? 52 : 40;
    const DWORD want = poker ? kPokerGameInfoSize : kMusGameInfoSize;
    // A Poker table info is refused while this client is at a Mus table, and the other way round,
    // since the offsets would not fit.
    if (size < want || poker != IsPoker()) {
        ClientDebugLog("#dERROR #a(Mus) table info of %u bytes dropped", static_cast<unsigned>(size));
        return;
    }
    // Every card number at most once and inside the deck: one card in two slots
    // would be one model in two places.
    bool used[kGroupSlots] = {};
    for (int seat = 0; seat < 4; ++seat)
        for (int slot = 0; slot < slots; ++slot) {
            // Poker seat 2, slot 3: 4 + (2 * 5 + 3) * 2 = 30 holds the card number and 31 its
            // flags. The number 255 stands for an empty slot.
            const BYTE n = p[4 + (seat * slots + slot) * 2];
            if (n == 255) continue;
            // The range test comes first so that a number outside the deck is never used as an
            // index into used or MusAllCards.
            if (n >= deckSize || used[n] || !MusAllCards[n]) {
                ClientDebugLog("#dERROR #a(Mus) table info with card %u dropped", static_cast<unsigned>(n));
                return;
            }
            used[n] = true;
        }
    const int tail = poker ? 68 : 56;
    // The last check that can drop the message. Nothing of the table has been changed up to here,
    // so a dropped message leaves it as it was.
    if (p[tail] > deckSize || p[tail + 1] > deckSize) {
        ClientDebugLog("#dERROR #a(Mus) table info with piles %u/%u dropped", p[tail], p[tail + 1]);
        return;
    }
    if (!poker)
        for (int s = 0; s < kMusStones; ++s) {
            // The signed reading turns the byte 255 back into -1, a stone without a place. Other
            // values outside -1 to 4 leave that stone where it is.
            const int place = static_cast<signed char>(p[36 + s]);
            if (place < -1 || place > 4) continue;
            MusStones[s].place = place;
            if (place >= 0 && MusStones[s].model) {
                const VECTOR at = StonePlacePosition(place);
                MusStones[s].SetTargetWithSpin(at.x, at.y, at.z);
            }
        }
    // All five slots are cleared for Mus too, before any card is dealt, so that no card of an
    // earlier state stays in a hand.
    for (Jugador& seat : MusSeats)
        for (int slot = 0; slot < 5; ++slot) seat.RemoveCard(slot);
    // Poker: a joiner plays the hand unless cards are already out (then it sits it out).
    if (poker) MusGame.PokerInHand[0] = 1;
    for (int seat = 0; seat < 4; ++seat)
        for (int slot = 0; slot < slots; ++slot) {
            const BYTE n = p[4 + (seat * slots + slot) * 2];
            if (n == 255) continue;
            TableObject* card = MusAllCards[n];
            const BYTE flags = p[5 + (seat * slots + slot) * 2];
            const VECTOR& from = MusDeckPlace[MusTable.PosMazoInicial & 3];
            MusSeats[seat].DealCard(slot, card, from.x, from.y, from.z);
            // The deal from the deck is finished at once: the joiner should see the table as it
            // stands, not watch old cards being dealt.
            CompleteCardMotion(seat, slot);
            card->ClearFlags(CARD_DEALING);
            // A card laid down or turned up gets there from its held place at once.
            if (!(flags & CARD_HELD)) {
                if (flags & CARD_FACE_UP)
                    TurnCardAnim(seat, slot);
                else
                    FlipHandCard(seat, slot);
                CompleteCardMotion(seat, slot);
            }
            // One card in any hand is enough to show that a hand is under way, so the joiner is
            // out of it.
            if (poker) MusGame.PokerInHand[0] = 0;
        }
    MusTable.MusDeckCount = p[tail];
    MusTable.MusPileCount = p[tail + 1];
    MusTable.EstadoJuego = static_cast<EstadoMesa>(p[tail + 2]);
    MusDeck.ShowCount(MusTable.MusDeckCount);
    MusPile.ShowCount(MusTable.MusPileCount);
    // MusPlayer is rebuilt by screen position: the joiner at 0 and the host wherever seat 0 falls.
    // The other players follow as MUS_REFRESH_PLAYER messages.
    for (int k = 0; k < 4; ++k) MusGame.MusPlayer[k] = kNone;
    MusGame.MusPlayer[0] = OwnPlayerId;
    MusGame.MusPlayer[PosOf(0)] = MusGame.MusHostId;
    if (poker)
        for (int seat = 0; seat < 4; ++seat) {
            // Six bytes per seat from 44, three counts of money and three of the bet; seat 2
            // starts at 56. A first byte of 255 means the seat has no coins.
            const BYTE* c = p + 44 + seat * 6;
            if (c[0] != 255) CreaDineroJugador(seat, c[0], c[1], c[2], c[3], c[4], c[5]);
        }
    // Sent last, as it makes the host seat this player; a table info dropped above sends no
    // receipt and the seat stays only reserved.
    SendMusGameInfoReceived(type == POKER_SEND_GAME_INFO_SITOUT ? POKER_GAME_INFO_RECEIVED_SITOUT : MUS_GAME_INFO_RECEIVED);
}

// The host seats joiner k once it has the table.
void SeatJoiner(int k, DWORD type) {
    const DWORD joiner = MusGame.MusPlayerJoin[k];
    const int seat = MusGame.MusJoinSeat[k];
    if (seat < 1 || seat > 3) return;
    // From here the joiner counts as seated, so ToOthers would reach it too; the call below leaves
    // it out by its id.
    MusGame.MusPlayer[seat] = joiner;
    // The plain receipt starts the newcomer outside the hand. The later test puts it in if the
    // table is between hands, or if the receipt was the other type.
    if (type == MUS_GAME_INFO_RECEIVED && IsPoker()) MusGame.PokerInHand[seat] = 0;
    MusGame.MusPlayerJoin[k] = kNone;
    ChatName(joiner, 300);
    ToOthers(joiner, [&](DWORD to) {
        SendPair(MUS_ADD_PLAYER, to, joiner, static_cast<DWORD>(seat));
        // One acknowledgement is expected for each message sent; OnAck counts them down again.
        ++MusGame.MusWaitingPlayers;
    });
    // The newcomer learns who sits where, the host in seat 0 included. The seats are sent as the
    // host numbers them and the guest turns them into screen positions.
    for (int s = 0; s < 4; ++s)
        if (s != seat && MusGame.MusPlayer[s] != kNone)
            SendPair(MUS_REFRESH_PLAYER, joiner, MusGame.MusPlayer[s], static_cast<DWORD>(s));
    // A seat without money or bet gets the starting coins, 11 of each of the three kinds and no
    // bet. OnAddPlayer does the same at the other guests, so the numbers must agree.
    if (IsPoker() && !MusSeats[seat].money && !MusSeats[seat].bet) CreaDineroJugador(seat, 11, 11, 11, 0, 0, 0);
    --MusGame.MusWaitingJoin;
    ++MusGame.MusPlayers;
    if (IsPoker() && (type == POKER_GAME_INFO_RECEIVED_SITOUT || MusTable.EstadoJuego == ESTADO_ENTRE_MANOS)) {
        MusGame.PokerInHand[seat] = 1;
        ++MusGame.PokerPlayersInHand;
    }
    // Every seated player, the new one too, learns where the deck lies.
    RedropDeckMus();
}

// A seated player leaves the host's table.
void HostLosesSeat(int seat, DWORD id) {
    // Seat and reservation are freed together; a reservation left behind would keep the join
    // buttons from giving the seat again.
    MusGame.MusSeatReservation[seat] = kNone;
    MusGame.MusPlayer[seat] = kNone;
    --MusGame.MusPlayers;
    // PokerPlayersInHand goes down only for a player who was in the hand, so one sitting out does
    // not lower it.
    if (IsPoker() && MusGame.PokerInHand[seat]) {
        MusGame.PokerInHand[seat] = 0;
        --MusGame.PokerPlayersInHand;
    }
    (void)id;
}

// The expected payload size of a type; 0: a type the table does not take.
DWORD MinimumSize(DWORD type) {
    switch (type) {
    case MUS_LETS_JOIN:
    case MUS_QUIT:
    case MUS_ADD_PLAYER:
    case MUS_DEL_PLAYER:
    case MUS_REFRESH_PLAYER: return 12;
    // The sender id and at least the closing zero of the text; MUS_CHAT has two more words before
    // its text, hence 13.
    case MUS_REQUEST_CHAT: return 5;
    case MUS_CHAT: return 13;
    case MUS_SEND_GAME_INFO: return kMusGameInfoSize;
    case POKER_SEND_GAME_INFO:
    case POKER_SEND_GAME_INFO_SITOUT: return kPokerGameInfoSize;
    // Types not listed need just the sender id, which OnPeerMessage reads right after this check.
    default: return 4;
    }
}

// A chat line of a message: NUL-terminated within the payload, else dropped.
const char* TextAt(const BYTE* p, DWORD size, DWORD at) {
    // The offset is tested before the subtraction, which would wrap around for a payload shorter
    // than at.
    if (at >= size || !std::memchr(p + at, 0, size - at)) return nullptr;
    return reinterpret_cast<const char*>(p + at);
}

// The argument words of a message after its sender id (0 past its end).
DWORD ArgA(const PeerMessage& m) { return m.size >= 8 ? plat::LoadU32(m.payload + 4) : 0; }
DWORD ArgB(const PeerMessage& m) { return m.size >= 12 ? plat::LoadU32(m.payload + 8) : 0; }

// ---- The steps of the joining, seating, chat and leaving messages ----

void OnRequestJoin(const PeerMessage& m) {
    const DWORD sender = m.sender;
    if (!MusGame.MusHost || !m.running || sender == OwnPlayerId) return;
    // A repeated request from a player already seated or waiting is ignored, so it can't take a
    // second slot or open a second window.
    if (SeatOf(sender) >= 0 || WaitingJoiner(sender) >= 0) return;
    for (int k = 1; k < 4; ++k)
        if (MusGame.MusPlayer[k] == kNone && MusGame.MusPlayerJoin[k] == kNone) {
            // The first k with neither a seated player nor a joiner is used. With seat 1 taken and
            // a joiner waiting in slot 2, the next one gets slot 3; with none left the request is
            // denied.
            MusGame.MusPlayerJoin[k] = sender;
            ++MusGame.MusWaitingJoin;
            if (IsPoker()) OpenJoinRequestWinPoker(FirstJoinWindow() + static_cast<DWORD>(k) - 1, sender);
            else OpenJoinRequestWinMus(FirstJoinWindow() + static_cast<DWORD>(k) - 1, sender);
            return;
        }
    SendMusDenyJoinTo(sender);
}

void OnLetsJoin(const PeerMessage& m) {
    const DWORD a = ArgA(m), b = ArgB(m);
    if (!MiniGameJoinPending || MusGame.MusHost) return;
    // The kind is 3 for Mus or 4 for Poker, as SendMusLetsJoin writes it. An answer that can't be
    // used is denied back, so that the host frees the seat it had reserved.
    if (game_status != BRENMOOR || !m.fromHost || (a != 3 && a != 4) || b < 1 || b > 3) {
        SendMusDenyJoinTo(m.sender);
        return;
    }
    CloseWindow(kGameRequestWindow);
    MiniGameJoinPending = 0;
    // Kind and seat are only kept here. The table is entered when EVENT_GAME_JOIN_MUSPOKER arrives
    // and reads them.
    MusGame.MusJoinedKind = a;
    MusGame.JoinedSeat = b;
    SendHostJoinedMus();
}

// Changes nothing on the host, so a repeated ready message just sends the table info again.
void OnPlayerReady(const PeerMessage& m) {
    const int k = MusGame.MusHost && m.running ? AcceptedJoiner(m.sender) : -1;
    if (k >= 1) SendMusGameInfo(k);
}

void OnGameInfo(const PeerMessage& m) {
    if (!m.running) {
        SendMusDenyJoinTo(m.sender);
        return;
    }
    if (m.fromHost) ReadGameInfo(m.type, m.payload, m.size);
}

void OnGameInfoReceived(const PeerMessage& m) {
    const int k = MusGame.MusHost && m.running ? AcceptedJoiner(m.sender) : -1;
    if (k >= 1) SeatJoiner(k, m.type);
}

void OnDenyJoin(const PeerMessage& m) {
    const DWORD sender = m.sender;
    // On a guest the denial ends its own request; on the host it means that a waiting joiner has
    // withdrawn.
    if (m.fromHost) {
        MusGame.MusHostId = kNone;
        MiniGameJoinPending = 0;
        CloseWindow(kGameRequestWindow);
        OpenMessageWin(MiniGameTitle, GetText(258), "%s", GetText(299));
    } else if (MusGame.MusHost) {
        const int k = WaitingJoiner(sender);
        if (k < 1) return;
        CloseWindow(FirstJoinWindow() + static_cast<DWORD>(k) - 1);
        // A joiner may withdraw after it was given a seat, so its reservation has to go as well as
        // its slot.
        for (DWORD& r : MusGame.MusSeatReservation)
            if (r == sender) r = kNone;
        MusGame.MusPlayerJoin[k] = kNone;
        --MusGame.MusWaitingJoin;
    }
}

void OnRequestQuit(const PeerMessage& m) {
    if (!m.running || !m.seated) return;
    // The seat is emptied before the others are told, which also keeps the quit message from going
    // back to the player who leaves.
    HostLosesSeat(m.seat, m.sender);
    SendMusQuitSeat(m.sender, m.seat);
    ChatName(m.sender, 296);
}

// Three cases: the table is not running yet, the host itself leaves and ends it for everyone, or
// another guest leaves and only its place is cleared.
void OnQuit(const PeerMessage& m) {
    const DWORD a = ArgA(m), b = ArgB(m);
    if (!m.fromHost || a > 3) return;
    if (!m.running) {
        LeaveBeforeTheTable();
    } else if (b == MusGame.MusHostId) {
        HostLeftMessage();
    } else {
        ChatName(b, 296);
        // Cleared by id because MusPlayer is in screen order here, while a is the host's seat
        // number, which fits MusSeats directly.
        for (DWORD& id : MusGame.MusPlayer)
            if (id == b && id != OwnPlayerId) id = kNone;
        if (IsPoker()) {
            MusSeats[a].FreeSeatBet();
            MusSeats[a].FreeSeatMoney();
        }
    }
}

void OnAddWaitingJoin(const PeerMessage& m) {
    if (m.fromHost) ++MusGame.MusWaitingJoin;
}

void OnAddPlayer(const PeerMessage& m) {
    const DWORD a = ArgA(m), b = ArgB(m);
    if (!m.fromHost || b > 3) return;
    --MusGame.MusWaitingJoin;
    SendPlain(MUS_ACK, MusGame.MusHostId);
    // Position 0 is this player itself and must not be overwritten by a seat message.
    if (PosOf(b) != 0) MusGame.MusPlayer[PosOf(b)] = a;
    ChatName(a, 300);
    if (IsPoker() && !MusSeats[b].money && !MusSeats[b].bet)
        CreaDineroJugador(static_cast<int>(b), 11, 11, 11, 0, 0, 0);
}

void OnRefreshPlayer(const PeerMessage& m) {
    const DWORD a = ArgA(m), b = ArgB(m);
    if (m.fromHost && b <= 3 && PosOf(b) != 0) MusGame.MusPlayer[PosOf(b)] = a;
}

void OnDelPlayer(const PeerMessage& m) {
    const DWORD a = ArgA(m), b = ArgB(m);
    if (!m.fromHost || !m.running || b > 3) return;
    if (PosOf(b) != 0) MusGame.MusPlayer[PosOf(b)] = kNone;
    ChatName(a, 296);
    if (IsPoker()) {
        MusSeats[b].FreeSeatBet();
        MusSeats[b].FreeSeatMoney();
    }
}

void OnRequestChat(const PeerMessage& m) {
    if (!m.running || !m.seated) return;
    const char* line = TextAt(m.payload, m.size, 4);
    if (!line) return;
    // The host passes the line on to the others and then prints it for itself, since ToOthers
    // leaves seat 0 out.
    SendMusChat(m.seat, m.sender, line);
    if (const char* name = NameOf(m.sender)) ChatPrintf(6, "<%s> %s", name, line);
}

void OnChat(const PeerMessage& m) {
    if (!m.fromHost) return;
    const char* line = TextAt(m.payload, m.size, 12);
    if (!line) return;
    // The name comes from the speaker's id in the payload; the sender of this message is the host
    // that passed it on.
    if (const char* name = NameOf(ArgB(m))) ChatPrintf(6, "<%s> %s", name, line);
}

void OnAck(const PeerMessage& m) {
    // Answers both MUS_ADD_PLAYER and the new game message. Only a seated player's counts, so a
    // waiting joiner can't lower the number.
    if (m.seated) --MusGame.MusWaitingPlayers;
}

// The messages of this file by type; the others go to the play's and the felt's steps.
struct PeerStep {
    DWORD type;
    void (*step)(const PeerMessage&);
};
// Types missing here fall through to OnPlayMessage and OnFeltMessage. A new type also needs its
// size in MinimumSize if its step reads beyond the sender id.
constexpr PeerStep kPeerSteps[] = {
    {MUS_REQUEST_JOIN, OnRequestJoin},
    {MUS_LETS_JOIN, OnLetsJoin},
    {MUS_PLAYER_READY, OnPlayerReady},
    {MUS_SEND_GAME_INFO, OnGameInfo},
    {POKER_SEND_GAME_INFO, OnGameInfo},
    {POKER_SEND_GAME_INFO_SITOUT, OnGameInfo},
    {MUS_GAME_INFO_RECEIVED, OnGameInfoReceived},
    {POKER_GAME_INFO_RECEIVED_SITOUT, OnGameInfoReceived},
    {MUS_DENY_JOIN, OnDenyJoin},
    {REQUEST_MUS_QUIT, OnRequestQuit},
    {MUS_QUIT, OnQuit},
    {MUS_ADD_WAITING_JOIN, OnAddWaitingJoin},
    {MUS_ADD_PLAYER, OnAddPlayer},
    {MUS_REFRESH_PLAYER, OnRefreshPlayer},
    {MUS_DEL_PLAYER, OnDelPlayer},
    {MUS_REQUEST_CHAT, OnRequestChat},
    {MUS_CHAT, OnChat},
    {MUS_ACK, OnAck},
    {MUS_ACK_NEW_GAME, OnAck},
};

void OnPeerMessage(DWORD type, DWORD transport, const BYTE* p, DWORD size) {
    if (type < MUS_REQUEST_JOIN || type > MUS_ADD_WAITING_JOIN) return;
    // Has to come before the sender id is read, as it guarantees the four bytes for it.
    if (size < MinimumSize(type)) {
        ClientDebugLog("#dERROR #a(Mus) message %u of %u bytes dropped", static_cast<unsigned>(type),
                       static_cast<unsigned>(size));
        return;
    }
    const DWORD sender = plat::LoadU32(p);
    // The sender named inside must be the one the server relayed it from.
    if (sender != transport) {
        ClientDebugLog("#dERROR #a(Mus) message %u in the name of %u from %u dropped", static_cast<unsigned>(type),
                       static_cast<unsigned>(sender), static_cast<unsigned>(transport));
        return;
    }
    // False on the host, even for its own messages, so the steps that ask for it act on guests
    // only.
    const bool fromHost = !MusGame.MusHost && MusGame.MusHostId != kNone && sender == MusGame.MusHostId;
    const int seat = MusGame.MusHost ? SeatOf(sender) : -1;
    // Seat 0 is not counted: seated means a guest at the host's table, and on a guest's client it
    // is false.
    const bool seated = MusGame.MusHost && seat >= 1;
    const PeerMessage m{type, sender, p, size, fromHost, seat, seated, MusTable.MusTableRunning != 0};
    for (const PeerStep& s : kPeerSteps)
        if (s.type == type) return s.step(m);
    // The moves of the play and of the felt have their own steps.
    if (OnPlayMessage(m) || OnFeltMessage(m)) return;
    ClientDebugLog("(Mus) message %u from %u not taken", static_cast<unsigned>(type), static_cast<unsigned>(sender));
}

// For a player who is gone without a quit message. Before the table runs only the host's going
// matters; later the own id means the connection is lost, the host's id ends the table, and on the
// host a seat or a joiner slot is freed.
void PlayerLeftRoom(DWORD id) {
    if (!MusTable.MusTableRunning) {
        if (id == MusGame.MusHostId && MusGame.MusHostId != kNone && !MusGame.MusHost) LeaveBeforeTheTable();
        return;
    }
    if (id == OwnPlayerId) {
        ClientDebugLog("(Mus) Conexion interrumpida");
        MusTable.MusLeaveTable = 1;
        return;
    }
    if (!MusGame.MusHost && id == MusGame.MusHostId) {
        HostLeftMessage();
        return;
    }
    if (MusGame.MusHost) {
        const int seat = SeatOf(id);
        const int k = WaitingJoiner(id);
        if (seat >= 1) {
            HostLosesSeat(seat, id);
            ToOthers(kNone, [&](DWORD to) { SendPair(MUS_DEL_PLAYER, to, id, static_cast<DWORD>(seat)); });
        } else if (k >= 1) {
            for (DWORD& r : MusGame.MusSeatReservation)
                if (r == id) r = kNone;
            MusGame.MusPlayerJoin[k] = kNone;
            CloseWindow(FirstJoinWindow() + static_cast<DWORD>(k) - 1);
            --MusGame.MusWaitingJoin;
        } else {
            return;
        }
    }
    ChatName(id, 296);
}

// Works only from the world, so a second call while a table is open does nothing. The host takes
// seat 0, and in Poker it is the one player in the hand.
void OpenTable(bool poker) {
    if (game_status != BRENMOOR) return;
    MusGame.MusNumPlayer = 0;
    MusGame.MusHost = 1;
    MusGame.MusHostId = OwnPlayerId;
    game_status = poker ? POKER : MUS;
    MiniGameKind = poker ? kMiniGamePoker : kMiniGameMus;
    EndWorldLoop = 1;
    for (int k = 0; k < 4; ++k) MusGame.MusPlayer[k] = MusGame.MusPlayerJoin[k] = MusGame.MusSeatReservation[k] = kNone;
    MusGame.MusPlayer[0] = OwnPlayerId;
    MusGame.MusPlayers = 1;
    MusGame.MusWaitingPlayers = MusGame.MusWaitingJoin = 0;
    if (poker) {
        MusGame.PokerInHand[0] = 1;
        MusGame.PokerInHand[1] = MusGame.PokerInHand[2] = MusGame.PokerInHand[3] = 0;
        MusGame.PokerPlayersInHand = 1;
    }
}

// The join goes to the card table's procedure through NotifyGame.
void RequestJoinCardTable(DWORD host, WORD table) {
    // Kept before the request goes out: SendHostJoinedMus later names this table number to the
    // room server.
    MusGame.MusHostNumber = table;
    NotifyGame(WM_MUS_REQUEST_JOIN, host, 0, 0);
}

}  // namespace

// ---- Opening and joining through the room server ----

void JoinOrHostMus(const char* hostName) { JoinOrHostMiniGame(hostName, 33, OpenHostMus, RequestJoinCardTable); }
void JoinOrHostPoker(const char* hostName) { JoinOrHostMiniGame(hostName, 34, OpenHostPoker, RequestJoinCardTable); }
// The argument is 1 for Mus and 0 for Poker, the same coding as the first byte in
// SendHostJoinedMus.
void OpenHostMus() { SendOpenHost(1); }
void OpenHostPoker() { SendOpenHost(0); }
// Three bytes: the kind, then the table number with its low byte first. Table 300 at Mus gives 1,
// 44, 1.
void SendHostJoinedMus() {
    std::vector<BYTE> b{static_cast<BYTE>(MusGame.MusJoinedKind == kMiniGamePoker ? 0 : 1),
                        static_cast<BYTE>(MusGame.MusHostNumber & 0xFF), static_cast<BYTE>(MusGame.MusHostNumber >> 8)};
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::HostJoined, b);
}
void SendCloseHostMus() {
    std::vector<BYTE> b;
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::CloseHost, b);
}

void ResetMusGame() { MusGame = CardTableGame{}; }

void SendMusPacket(DWORD type, DWORD to, const BYTE* data, DWORD size) {
    // Senders pass MusHostId without testing it; with no host it is kNone and the packet ends
    // here.
    if (to == kNone || to == 0 || !data) return;
    if (MusPacketSinkHook) {
        MusPacketSinkHook(type, to, data, size);
        return;
    }
    // The network library sends nothing to the own player (it is not in its own
    // player list): the host's copy is posted back as the server's relay would
    // deliver it, at the next pass of the message pump.
    if (to == OwnPlayerId) {
        // The block is freed here only if posting fails; once posted it has to outlive this call,
        // as MusGameProc reads it later.
        NetPacketBlock* block = NewNetPacketBlock(type, data, size);
        if (block && !NotifyGame(NETMSG_PLAYERPACKET, OwnPlayerId, reinterpret_cast<DWORD_PTR>(block), GameConnection))
            std::free(block);
        return;
    }
    NetworkCommand(NETCMD_SENDPLAYER, type, reinterpret_cast<DWORD_PTR>(data), size, GameConnection, to);
}

bool CardTableHostSet() { return MusGame.MusHostId != kNone; }
bool IsJoinPendingMus() { return MiniGameJoinPending && MusGame.MusHostId != kNone; }

void CancelJoinMus() {
    // Must come before the host id is cleared, or the denial would have no receiver and the host
    // would keep the joiner waiting.
    SendMusDenyJoinTo(MusGame.MusHostId);
    MiniGameJoinPending = 0;
    MusGame.MusHostId = kNone;
}

void QuitMus() {
    // The table's screen ends at once, as every screen does when the link is lost.
    if (game_status == MUS || game_status == POKER) {
        EndMusFlag = 1;
        // IsPoker() answers false from here on, so nothing below may depend on it.
        game_status = BRENMOOR;
    }
    if (!MusTable.MusTableRunning) {
        if (MusGame.MusHostId != kNone) LeaveBeforeTheTable();
        return;
    }
    // The host tells the whole table that it closes; a guest only asks, and the host frees the
    // seat and tells the others.
    if (MusGame.MusHost)
        SendMusQuit(MusGame.MusHostId);
    else
        SendMusRequestQuit();
    MusTable.MusLeaveTable = 1;
}

void OnJoinRequestButtonMus(DWORD window, int control) {
    if (window < 23 || window > 25 || !MusGame.MusHost) return;
    const int k = static_cast<int>(window) - 22;
    if (MusGame.MusPlayerJoin[k] == kNone) return;
    if (control == 7) {
        // The opponents' seats are 1 and 3, the partner's is 2. Reservations are tested, not
        // MusPlayer, because a joiner still loading the table already holds its seat.
        const int seat = MusGame.MusSeatReservation[1] == kNone ? 1 : (MusGame.MusSeatReservation[3] == kNone ? 3 : -1);
        if (seat < 0)
            ChatPrintf(0, "%s", GetText(306));
        else
            TakeSeat(k, seat);
    } else if (control == 9) {
        // With the seat taken, the joiner stays in its slot and the window is not closed here, so
        // the host can still choose another answer.
        if (MusGame.MusSeatReservation[2] == kNone)
            TakeSeat(k, 2);
        else
            ChatPrintf(0, "%s", GetText(305));
    } else if (control == 8) {
        RefuseJoiner(k);
    }
}

void OnJoinRequestButtonPoker(DWORD window, int control) {
    if (window < 26 || window > 28 || !MusGame.MusHost) return;
    const int k = static_cast<int>(window) - 25;
    if (MusGame.MusPlayerJoin[k] == kNone) return;
    if (control == 9) {
        // Seats are tried in the order 2, 1, 3, so the first guest sits opposite the host.
        for (int seat : {2, 1, 3})
            if (MusGame.MusSeatReservation[seat] == kNone) {
                TakeSeat(k, seat);
                return;
            }
        ChatPrintf(0, "%s", GetText(307));
    } else if (control == 10) {
        RefuseJoiner(k);
    }
}

// Returns 0 when a table was opened, entered or asked for, and 1 when that was refused; leaving
// players and packets return 1 as well, whatever came of them.
DWORD MusGameProc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD) {
    switch (message) {
    case EVENT_GAME_INITHOST_POKER:
    case EVENT_GAME_INITHOST_MUS:
        if (game_status != BRENMOOR) return 1;
        OpenTable(message == EVENT_GAME_INITHOST_POKER);
        ClientDebugLog("(Mus) host of a %s table", message == EVENT_GAME_INITHOST_POKER ? "Poker" : "Mus");
        return 0;
    case EVENT_GAME_JOIN_MUSPOKER:
        if (MusGame.MusHostId == kNone || MusGame.MusHost ||
            (MusGame.MusJoinedKind != kMiniGameMus && MusGame.MusJoinedKind != kMiniGamePoker))
            return 1;
        MiniGameKind = static_cast<BYTE>(MusGame.MusJoinedKind);
        // The kind was tested just above, so MUS_LETS_JOIN has been accepted and JoinedSeat holds
        // 1 to 3.
        MusGame.MusNumPlayer = static_cast<int>(MusGame.JoinedSeat & 3);
        EndWorldLoop = 1;
        MusGame.MusWaitingJoin = 0;
        game_status = MusGame.MusJoinedKind == kMiniGamePoker ? POKER : MUS;
        ClientDebugLog("(Mus) joined seat %d", MusGame.MusNumPlayer);
        return 0;
    case WM_MUS_REQUEST_JOIN: {
        const auto host = static_cast<DWORD>(wParam);
        // One table at a time: a host id already set, from a pending join or an own table, blocks
        // a new request.
        if (MusGame.MusHostId != kNone || host == OwnPlayerId || host == kNone || game_status != BRENMOOR) return 1;
        // Set before SendMusRequestJoin, which takes its receiver from here.
        MusGame.MusHostId = host;
        CloseWindow(kGameRequestWindow);
        OpenGameRequestWin();
        MiniGameJoinPending = 1;
        SendMusRequestJoin();
        return 0;
    }
    case WM_MUS_REASK_CARD:
    case WM_MUS_REASK_CARDS:
    case WM_MUS_REFLIP_CARD: return OnPlayWindowMessage(message, wParam, data);
    case NETMSG_PLAYERLEFT:
        PlayerLeftRoom(static_cast<DWORD>(wParam));
        return 1;
    case NETMSG_PLAYERPACKET: {
        const auto* block = reinterpret_cast<const NetPacketBlock*>(data);
        // Only the types 6500 to 6999 go on to the table. wParam is the id the packet was relayed
        // from, against which the sender inside is checked.
        if (block && block->type > 6499 && block->type < 7000)
            OnPeerMessage(block->type, static_cast<DWORD>(wParam), block->data, block->size);
        return 1;
    }
    default: return 1;
    }
}

// ---- Senders ----

void SendMusRequestJoin() { SendPlain(MUS_REQUEST_JOIN, MusGame.MusHostId); }
void SendMusLetsJoin(int k) {
    if (k < 1 || k > 3) return;
    SendPair(MUS_LETS_JOIN, MusGame.MusPlayerJoin[k], IsPoker() ? 4 : 3, static_cast<DWORD>(MusGame.MusJoinSeat[k]));
}
void SendMusPlayerReady() { SendPlain(MUS_PLAYER_READY, MusGame.MusHostId); }
void SendMusDenyJoin() { SendMusDenyJoinTo(MusGame.MusHostId); }
void SendMusDenyJoinTo(DWORD id) { SendPlain(MUS_DENY_JOIN, id); }
void SendMusRequestQuit() { SendPlain(REQUEST_MUS_QUIT, MusGame.MusHostId); }
// Seat 0 is the host's, so this is the form for the host closing its table.
void SendMusQuit(DWORD leavingId) { SendMusQuitSeat(leavingId, 0); }
void SendMusQuitSeat(DWORD leavingId, int seat) {
    ToOthers(kNone, [&](DWORD to) { SendPair(MUS_QUIT, to, static_cast<DWORD>(seat), leavingId); });
    // If the host leaves, the waiting joiners must hear it too; they are not in MusPlayer, so
    // ToOthers does not reach them.
    if (leavingId == MusGame.MusHostId)
        for (int k = 1; k < 4; ++k)
            if (MusGame.MusPlayerJoin[k] != kNone)
                SendPair(MUS_QUIT, MusGame.MusPlayerJoin[k], static_cast<DWORD>(seat), leavingId);
    // The host clears the coins of a leaving guest here, as the guests do in OnQuit. Its own
    // leaving is left out.
    if (IsPoker() && leavingId != OwnPlayerId && seat >= 0 && seat < 4) {
        MusSeats[seat].FreeSeatBet();
        MusSeats[seat].FreeSeatMoney();
    }
}

void SendMusChat(int seat, DWORD speaker, const char* text) {
    if (!text) return;
    // Goes to the seated guests except the speaker.
    ToOthers(speaker, [&](DWORD to) {
        std::vector<BYTE> b = Head();
        PutU32(b, static_cast<DWORD>(seat));
        PutU32(b, speaker);
        b.insert(b.end(), text, text + std::strlen(text) + 1);
        // The three extra zeros do not change the text, which the reader ends at the first zero.
        b.insert(b.end(), 3, 0);
        Send(MUS_CHAT, to, b);
    });
}

void SendMusRequestChat(const char* text) {
    if (!text) return;
    std::vector<BYTE> b = Head();
    b.insert(b.end(), text, text + std::strlen(text) + 1);
    b.insert(b.end(), 3, 0);
    Send(MUS_REQUEST_CHAT, MusGame.MusHostId, b);
}

void SendMusGameInfo(int k) {
    if (k >= 1 && k <= 3) SendCardTableInfoTo(MusGame.MusPlayerJoin[k]);
}

// Writes the host's table in the byte order that ReadGameInfo expects. In Poker the parts end at
// 4, 44 and 68, and four closing bytes make 72.
void SendCardTableInfoTo(DWORD to) {
    const bool poker = IsPoker();
    const int slots = poker ? 5 : 4;
    std::vector<BYTE> b = Head();
    for (int seat = 0; seat < 4; ++seat)
        for (int slot = 0; slot < slots; ++slot) {
            const TableObject* card = MusSeats[seat].hand[slot];
            b.push_back(card && card->number >= 0 ? static_cast<BYTE>(card->number) : 255);
            b.push_back(card ? static_cast<BYTE>(card->flags & 0xFF) : 0);
        }
    if (!poker) {
        // A stone without a place has -1, which goes out as 255 and is read back as a signed byte.
        for (const Amarraco& stone : MusStones) b.push_back(static_cast<BYTE>(stone.place));
    } else {
        for (int seat = 0; seat < 4; ++seat) {
            const CoinSet* money = MusSeats[seat].money;
            const CoinSet* bet = MusSeats[seat].bet;
            if (!money && !bet) {
                // The 255 tells the reader to make no coins. A seat with money but no bet sends
                // its three counts and three zeros, such as 11, 11, 11, 0, 0, 0.
                b.insert(b.end(), {255, 0, 0, 0, 0, 0});
                continue;
            }
            for (int c = 0; c < 3; ++c) b.push_back(money ? static_cast<BYTE>(money->counts[c]) : 0);
            for (int c = 0; c < 3; ++c) b.push_back(bet ? static_cast<BYTE>(bet->counts[c]) : 0);
        }
    }
    b.push_back(static_cast<BYTE>(MusDeck.count));
    b.push_back(static_cast<BYTE>(MusPile.count));
    b.push_back(static_cast<BYTE>(MusTable.EstadoJuego));
    // Fills the closing part up to four bytes; ReadGameInfo uses the first three.
    b.push_back(0);
    Send(poker ? POKER_SEND_GAME_INFO : MUS_SEND_GAME_INFO, to, b);
}

void SendMusGameInfoReceived(DWORD type) { SendPlain(type, MusGame.MusHostId); }

bool CardTableSlotPath(int slot, char* out, unsigned size) {
    if (!out || size == 0 || slot < 0 || slot > 7 || (MiniGameKind != kMiniGameMus && MiniGameKind != kMiniGamePoker))
        return false;
    const int n = std::snprintf(
        out, size, MiniGameKind == kMiniGameMus ? "Partidas\\Mus\\slot%d.game" : "Partidas\\Poker\\slot%d.game", slot);
    // snprintf returns the full length even when it had to cut, so a path that did not fit gives
    // false, though out already holds the cut text. The Mus path for slot 3 has 23 characters and
    // needs a size of at least 24.
    return n > 0 && static_cast<unsigned>(n) < size;
}
