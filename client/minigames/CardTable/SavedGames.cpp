// The card table's saved games: the mini-games' slot file (header and
// description) with the table's block behind it: the hands, the stones (Mus)
// or the coins (Poker), the deck and the discard pile. A block is checked
// whole before the table changes: a file may come from anywhere.

#include <cstdio>
#include <cstring>
#include <string>

#include "Orvane/Complex.h"
#include "ZRN2Library/ZRN2.h"
#include "client/minigames/CardTable.h"
#include "client/minigames/MiniGames.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"

namespace {

constexpr unsigned kDescriptionMax = 255;
constexpr BYTE kEmpty = 255;

bool IsPoker() { return game_status == POKER; }

struct Layout {
    unsigned size, slots, coins, deck, pile;  // the block's size, hand slots a seat, offsets
};
Layout LayoutOf(bool poker) { return poker ? Layout{kPokerSaveBlockSize, 5, 40, 64, 116} : Layout{kMusSaveBlockSize, 4, 0, 52, 104}; }

void WriteGroup(const GrupoCartas& group, BYTE* out) {
    for (int i = 0; i < kGroupSlots; ++i) {
        const TableObject* card = i < group.count && i < MusTable.MusDeckSize ? group.slots[i] : nullptr;
        out[i] = card && card->number >= 0 && card->number < kGroupSlots ? static_cast<BYTE>(card->number) : kEmpty;
    }
}

// The group emptied (its cards forgotten, as the table's start does) and
// refilled with the stored cards in stored order.
void ReadGroup(GrupoCartas& group, const BYTE* in) {
    COMPLEX* model = group.model;
    const VECTOR at = model ? model->position : VECTOR{0, 0, 0};
    group = GrupoCartas(MusTable.MusDeckSize);
    group.SetModel(model);
    SetComplexPosition(model, at);
    for (int i = 0; i < MusTable.MusDeckSize; ++i)
        if (in[i] != kEmpty) group.PushCard(MusAllCards[in[i]]);
}

// A dealt card at the end of its move at once, opaque (the table info's way).
void CompleteAtOnce(TableObject* card) {
    card->moveProgress = card->moveTotal;
    card->turnProgress = card->turnTotal;
    if (card->model) {
        card->model->position = card->model->position + card->moveTotal;
        card->model->ClearBlending();
    }
    card->ClearFlags(CARD_DEALING);
}

bool Refuse(const char* what, unsigned value) {
    ClientDebugLog("#dERROR #aSaved card table: %s %u does not read", what, value);
    return false;
}

}  // namespace

bool WriteCardTableSaveBlock(BYTE* out, unsigned size) {
    const bool poker = IsPoker();
    const Layout l = LayoutOf(poker);
    if (!out || size != l.size) return false;
    std::memset(out, 0, size);
    for (unsigned seat = 0; seat < 4; ++seat)
        for (unsigned slot = 0; slot < l.slots; ++slot) {
            const TableObject* card = MusSeats[seat].hand[slot];
            BYTE* at = out + (seat * l.slots + slot) * 2;
            const bool known = card && card->number >= 0 && card->number < kGroupSlots;
            at[0] = known ? static_cast<BYTE>(card->number) : kEmpty;
            at[1] = known ? static_cast<BYTE>(card->flags & 0xFF) : 0;
        }
    if (!poker) {
        for (int s = 0; s < kMusStones; ++s)
            out[32 + s] = MusStones[s].place >= 0 && MusStones[s].place <= 4 ? static_cast<BYTE>(MusStones[s].place) : 4;
    } else {
        for (unsigned seat = 0; seat < 4; ++seat) {
            BYTE* at = out + l.coins + seat * 6;
            const CoinSet* sets[2] = {MusSeats[seat].money, MusSeats[seat].bet};
            for (int k = 0; k < 2; ++k)
                for (int c = 0; c < 3; ++c) {
                    const int n = sets[k] ? sets[k]->counts[c] : 0;
                    // A count past a byte is kept at 254: 255 in the first byte means no coins.
                    at[k * 3 + c] = static_cast<BYTE>(n < 0 ? 0 : n > 254 ? 254 : n);
                }
        }
    }
    WriteGroup(MusDeck, out + l.deck);
    WriteGroup(MusPile, out + l.pile);
    return true;
}

bool CheckCardTableSaveBlock(const BYTE* block, unsigned size, bool poker) {
    const Layout l = LayoutOf(poker);
    const int deckSize = poker ? 52 : 40;
    if (!block || size != l.size) return Refuse("block size", size);
    // Each card once, in a hand, the deck or the pile: one card in two places
    // would be one model in two places.
    bool seen[kGroupSlots] = {};
    auto card = [&](BYTE n, const char* where) {
        if (n == kEmpty) return true;
        if (n >= deckSize || !MusAllCards[n] || seen[n]) return Refuse(where, n);
        seen[n] = true;
        return true;
    };
    for (unsigned i = 0; i < 4 * l.slots; ++i)
        if (!card(block[i * 2], "hand card")) return false;
    for (int i = 0; i < deckSize; ++i)
        if (!card(block[l.deck + i], "deck card") || !card(block[l.pile + i], "pile card")) return false;
    if (!poker)
        for (int s = 0; s < kMusStones; ++s)
            if (block[32 + s] > 4) return Refuse("stone place", block[32 + s]);
    return true;
}

void SaveGameMus(const char* file) {
    if (!file) return;
    BYTE block[kPokerSaveBlockSize];
    const unsigned size = LayoutOf(IsPoker()).size;
    if (!WriteCardTableSaveBlock(block, size)) return;
    std::string others;
    for (int seat = 1; seat < 4; ++seat) {
        const char* name =
            MusGame.MusPlayer[seat] != 0xFFFFFFFFu ? GetPlayerName(MusGame.MusPlayer[seat], GameConnection) : nullptr;
        if (!name) continue;
        if (!others.empty()) others += " - ";
        others += name;
    }
    char description[kDescriptionMax + 1];
    MiniGameSaveDescription(others.empty() ? nullptr : others.c_str(), ClientNick(), description, sizeof description);
    if (!WriteMiniGameSave(file, description, block, size))
        ClientDebugLog("#dERROR #aThe card table could not be saved in %s", file);
}

void LoadGameMus(const char* file) {
    if (!file || !MusGame.MusHost) return;
    const bool poker = IsPoker();
    const Layout l = LayoutOf(poker);
    BYTE block[kPokerSaveBlockSize];
    char description[kDescriptionMax + 1];
    if (!ReadMiniGameSave(file, kDescriptionMax, description, sizeof description, block, l.size)) {
        ClientDebugLog("#dERROR #aSaved card table %s does not read", file);
        return;
    }
    if (!CheckCardTableSaveBlock(block, l.size, poker)) return;
    for (Jugador& seat : MusSeats)
        for (int slot = 0; slot < 5; ++slot) seat.RemoveCard(slot);
    const VECTOR& from = MusDeckPlace[MusTable.PosMazoInicial & 3];
    for (unsigned seat = 0; seat < 4; ++seat)
        for (unsigned slot = 0; slot < l.slots; ++slot) {
            const BYTE* at = block + (seat * l.slots + slot) * 2;
            if (at[0] == kEmpty) continue;
            TableObject* card = MusAllCards[at[0]];
            MusSeats[seat].DealCard(static_cast<int>(slot), card, from.x, from.y, from.z);
            CompleteAtOnce(card);
            // A held card, a laid-down one and a face-up one come back as they were.
            card->flags = (card->flags & ~(CARD_FACE_UP | CARD_HELD)) | (at[1] & (CARD_FACE_UP | CARD_HELD));
        }
    if (!poker) {
        for (int s = 0; s < kMusStones; ++s) {
            Amarraco& stone = MusStones[s];
            stone.place = block[32 + s];
            if (!stone.model) continue;
            const VECTOR to = StonePlacePosition(stone.place);
            stone.SetTargetWithSpin(to.x, to.y, to.z);
        }
    } else {
        for (int seat = 0; seat < 4; ++seat) {
            const BYTE* c = block + l.coins + seat * 6;
            if (c[0] != kEmpty) CreaDineroJugador(seat, c[0], c[1], c[2], c[3], c[4], c[5]);
        }
    }
    ReadGroup(MusDeck, block + l.deck);
    ReadGroup(MusPile, block + l.pile);
    MusTable.MusDeckCount = MusDeck.count;
    MusTable.MusPileCount = MusPile.count;
    if (MusGame.MusPlayers < 2) {
        MusTable.EstadoJuego = ESTADO_JUGANDO;
        return;
    }
    MusTable.EstadoJuego = ESTADO_REPARTIDO;
    for (int k = 1; k < 4; ++k)
        if (MusGame.MusPlayer[k] != 0xFFFFFFFFu) SendCardTableInfoTo(MusGame.MusPlayer[k]);
    StartTableAfterLoad();
}
