// The felt's messages: a player's drop of the deck, a stone or a coin goes to
// the host, which relays the move to every other seated player. The host's
// own drops, and the copy of a guest's drop it would get back through the
// server, take effect on the host at once. Every field is checked before it
// names a place, a stone, a seat or a coin kind.

#include <vector>

#include "Orvane/Complex.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"
#include "platform/byteorder.h"

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;

bool IsPoker() { return game_status == POKER; }

void Send(DWORD type, DWORD to, std::initializer_list<DWORD> fields) {
    if (to == kNone || to == 0) return;
    std::vector<BYTE> b;
    auto put = [&b](DWORD v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    put(OwnPlayerId);
    for (DWORD f : fields) put(f);
    if (MusPacketSinkHook) {
        MusPacketSinkHook(type, to, b.data(), static_cast<DWORD>(b.size()));
        return;
    }
    NetworkCommand(NETCMD_SENDPLAYER, type, reinterpret_cast<DWORD_PTR>(b.data()), b.size(), GameConnection, to);
}

// To every guest at the host's table but the dropper.
void ToGuests(DWORD dropper, DWORD type, std::initializer_list<DWORD> fields) {
    for (int k = 1; k < 4; ++k)
        if (MusGame.MusPlayer[k] != kNone && MusGame.MusPlayer[k] != dropper) Send(type, MusGame.MusPlayer[k], fields);
}

void MoveDeck(int place) {
    MusTable.MusDeckHeld = 0;
    MusTable.MusHeldDeck = nullptr;
    MusTable.PosMazoInicial = place;
    const VECTOR& at = MusDeckPlace[place];
    MusDeck.MoveTo(at.x, at.y, at.z);
}

void MoveStone(int place, int stone) {
    Amarraco& s = MusStones[stone];
    if (stone == MusTable.MusHeldStone) {
        MusTable.MusPieceHeld = 0;
        MusTable.MusHeldPiece = nullptr;
        MusTable.MusHeldStone = -1;
    }
    s.place = place;
    if (!s.model) return;
    const VECTOR at = StonePlacePosition(place);
    s.SetTargetWithSpin(at.x, at.y, at.z);
}

// One coin of the kind from the money to the bet (area 4) or back (area 0);
// false, nothing changed, when a set is missing or the stack it leaves is empty.
bool MoveCoin(int seat, int area, int kind) {
    CoinSet* bet = MusSeats[seat].bet;
    CoinSet* money = MusSeats[seat].money;
    if (!bet || !money) return false;
    if (area == 4) {
        if (!MoneySubtract(money, kind, 1)) return false;
        BetAdd(bet, kind, 1);
    } else {
        if (!BetSubtract(bet, kind, 1)) return false;
        MoneyAdd(money, kind, 1);
    }
    return true;
}

bool Dropped(const PeerMessage& m, const char* what) {
    ClientDebugLog("#dERROR #a(Mus) %s from %u dropped", what, static_cast<unsigned>(m.sender));
    return true;
}

}  // namespace

bool OnFeltMessage(const PeerMessage& m) {
    const DWORD need = m.type == MUS_DROP_DECK || m.type == MUS_MOVE_DECK     ? 8
                       : m.type == MUS_DROP_STONE || m.type == MUS_MOVE_STONE ? 12
                       : m.type == MUS_DROP_COIN || m.type == MUS_MOVE_COIN   ? 16
                                                                              : 0;
    if (need == 0) return false;
    if (m.size < need || !m.payload) return Dropped(m, "short felt message");
    const DWORD a = plat::LoadU32(m.payload + 4);
    const DWORD b = need >= 12 ? plat::LoadU32(m.payload + 8) : 0;
    const DWORD c = need >= 16 ? plat::LoadU32(m.payload + 12) : 0;
    if (!m.running) return true;
    const bool atHost = MusGame.MusHost && m.seated;
    switch (m.type) {
    case MUS_DROP_DECK:
    case MUS_MOVE_DECK:
        if (!(m.type == MUS_DROP_DECK ? atHost : m.fromHost)) return true;
        if (a > 3) return Dropped(m, "deck place");
        if (m.type == MUS_DROP_DECK) {
            if (!MusDeck.model || !(MusDeck.model->flags & COMPLEX_ACTIVE)) return true;
            SendMusMoveDeck(m.sender, static_cast<int>(a));
        }
        MoveDeck(static_cast<int>(a));
        return true;
    case MUS_DROP_STONE:
    case MUS_MOVE_STONE:
        if (!(m.type == MUS_DROP_STONE ? atHost : m.fromHost) || IsPoker()) return true;
        if (a > 4 || b >= static_cast<DWORD>(kMusStones)) return Dropped(m, "stone place");
        if (m.type == MUS_DROP_STONE) SendMusMoveStone(m.sender, static_cast<int>(a), static_cast<int>(b));
        MoveStone(static_cast<int>(a), static_cast<int>(b));
        return true;
    default:
        if (!(m.type == MUS_DROP_COIN ? atHost : m.fromHost) || !IsPoker()) return true;
        if (a > 3 || (b != 0 && b != 4) || c > 2) return Dropped(m, "coin move");
        // A player moves its own coins only.
        if (m.type == MUS_DROP_COIN && static_cast<int>(a) != m.seat) return Dropped(m, "coin move of another seat");
        if (!MoveCoin(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)))
            return Dropped(m, "coin move from an empty stack");
        if (m.type == MUS_DROP_COIN)
            SendMusMoveCoin(m.sender, static_cast<int>(a), static_cast<int>(b), static_cast<int>(c));
        return true;
    }
}

// The host's own drops go straight to the guests: its copy through the
// server would only be relayed on.
void SendMusDropDeck(int place) {
    if (MusGame.MusHost)
        SendMusMoveDeck(OwnPlayerId, place);
    else
        Send(MUS_DROP_DECK, MusGame.MusHostId, {static_cast<DWORD>(place)});
}
void SendMusMoveDeck(DWORD dropper, int place) { ToGuests(dropper, MUS_MOVE_DECK, {static_cast<DWORD>(place)}); }

void SendMusDropStone(int place, int stone) {
    if (MusGame.MusHost)
        SendMusMoveStone(OwnPlayerId, place, stone);
    else
        Send(MUS_DROP_STONE, MusGame.MusHostId, {static_cast<DWORD>(place), static_cast<DWORD>(stone)});
}
void SendMusMoveStone(DWORD dropper, int place, int stone) {
    ToGuests(dropper, MUS_MOVE_STONE, {static_cast<DWORD>(place), static_cast<DWORD>(stone)});
}

void SendMusDropCoin(int seat, int area, int kind) {
    if (MusGame.MusHost)
        SendMusMoveCoin(OwnPlayerId, seat, area, kind);
    else
        Send(MUS_DROP_COIN, MusGame.MusHostId,
             {static_cast<DWORD>(seat), static_cast<DWORD>(area), static_cast<DWORD>(kind)});
}
void SendMusMoveCoin(DWORD dropper, int seat, int area, int kind) {
    ToGuests(dropper, MUS_MOVE_COIN, {static_cast<DWORD>(seat), static_cast<DWORD>(area), static_cast<DWORD>(kind)});
}
