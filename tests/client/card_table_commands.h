#pragma once
// The card-table commands of the whole client under test (run inside the
// forked client, from its command pipe): the table's state as one line that
// four clients' copies can be compared by, the card bar's buttons, and a
// hostile player's messages to one player of the table.
//
//   "table dump"           -> "tabledump <own part> = <shared part>" (below)
//   "table button <n>"     the card bar's button n clicked as the pointer
//                          would ("refused" when the bar is not up or the
//                          button is disabled)
//   "table storm <nick>"   malformed card-table messages to that player ->
//                          "table storm sent <n>"
//   "table where"          -> "tablewhere ..." where the own hand's cards, the
//                          own coin stacks, the deck, the stones and the stone
//                          places show on the screen ("x,y"; "-" hidden; the
//                          bet's stacks also while hidden)
//   "table drag <x1> <y1> <x2> <y2>"  the left button pressed at the first
//                          point, the pointer moved to the second, released
//   (a card is clicked with the client's "click <x> <y>")
//
// The own part: "status <s> host <h> running <r> seat <n> waiting <w>
// awaited <a>". The shared part, by seat in the host's numbering (so every
// seated client's copy reads the same): "state <EstadoJuego> seats <4 ids>
// deck <n> pile <n> hands <seat:card/flags,...>... [stones <20 places>]
// [coins <seat:money b.s.g bet b.s.g|->...]"; a card's flags are its face-up
// and held bits, an empty slot "-".
//
// Header only: every program built with the client harness
// (game_client_process.cpp) has it.

#include <functional>
#include <sstream>
#include <string>

// A step for one frame, and a report line.
using CardTableStep = std::function<void(std::function<void()>)>;
using CardTableTell = std::function<void(const std::string&)>;

#include <cmath>
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/World.h"
#include "Orvane/math3d.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/Panels.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/ConsoleCommand.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CheckButton.h"
#include "client/windows/HudPanels.h"
#include "platform/input.h"
#include "platform/window.h"

namespace card_table_commands {

inline constexpr DWORD kNone = 0xFFFFFFFFu;

inline std::string Id(DWORD id) { return std::to_string(static_cast<long>(static_cast<int>(id))); }

// The player at a seat (a guest keeps its players by screen position).
inline DWORD PlayerAtSeat(int seat) {
    return MusGame.MusHost ? MusGame.MusPlayer[seat] : MusGame.MusPlayer[MusTable.MusPosOfSeat[seat] & 3];
}

inline std::string Coins(const CoinSet* set) {
    if (!set) return "-";
    return std::to_string(set->counts[0]) + "." + std::to_string(set->counts[1]) + "." + std::to_string(set->counts[2]);
}

inline std::string Dump() {
    const bool poker = game_status == POKER;
    std::string own = "status " + std::to_string(game_status) + " host " + std::to_string(MusGame.MusHost) +
                      " running " + std::to_string(MusTable.MusTableRunning) + " seat " +
                      std::to_string(MusGame.MusNumPlayer) + " waiting " + std::to_string(MusGame.MusWaitingJoin) +
                      " awaited " + std::to_string(MusGame.MusWaitingPlayers);
    std::string shared = "state " + std::to_string(MusTable.EstadoJuego) + " seats";
    for (int seat = 0; seat < 4; ++seat) shared += " " + Id(PlayerAtSeat(seat));
    // The host counts its piles; the others keep the counts.
    shared += " deck " + std::to_string(MusGame.MusHost ? MusDeck.count : MusTable.MusDeckCount) + " pile " +
              std::to_string(MusGame.MusHost ? MusPile.count : MusTable.MusPileCount) + " hands";
    for (int seat = 0; seat < 4; ++seat) {
        shared += " " + std::to_string(seat) + ":";
        for (int slot = 0; slot < MusTable.MusHandSize && slot < 5; ++slot) {
            const TableObject* card = MusSeats[seat].hand[slot];
            shared += slot ? "," : "";
            shared += card ? std::to_string(card->number) + "/" + std::to_string(card->flags & (CARD_FACE_UP | CARD_HELD))
                           : "-";
        }
    }
    if (!poker) {
        shared += " stones";
        for (const Amarraco& stone : MusStones) shared += " " + std::to_string(stone.place);
    } else {
        shared += " coins";
        for (int seat = 0; seat < 4; ++seat)
            shared += " " + std::to_string(seat) + ":" + Coins(MusSeats[seat].money) + "/" + Coins(MusSeats[seat].bet);
    }
    return "tabledump " + own + " = " + shared;
}

inline void PutU32(std::vector<BYTE>& b, DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}
inline std::vector<BYTE> Words(std::initializer_list<DWORD> words) {
    std::vector<BYTE> b;
    for (DWORD w : words) PutU32(b, w);
    return b;
}

// The size of each type's payload as the table sends it (chat: the least).
inline DWORD FullSize(DWORD type) {
    switch (type) {
    case MUS_LETS_JOIN:
    case MUS_QUIT:
    case MUS_DROP_STONE:
    case MUS_MOVE_STONE:
    case MUS_ADD_PLAYER:
    case MUS_DEL_PLAYER:
    case MUS_REFRESH_PLAYER: return 12;
    case MUS_REQUEST_MOVE:
    case MUS_ALLOW_MOVE:
    case MUS_FLIP_CARD:
    case MUS_GIVE_CARD: return 20;
    case MUS_ASK_CARD:
    case MUS_DROP_COIN:
    case MUS_MOVE_COIN: return 16;
    case MUS_GIVE_CARDS: return 28;
    case MUS_DROP_DECK:
    case MUS_MOVE_DECK: return 8;
    case MUS_REQUEST_CHAT: return 8;
    case MUS_CHAT: return 16;
    case MUS_SEND_GAME_INFO: return kMusGameInfoSize;
    case POKER_SEND_GAME_INFO:
    case POKER_SEND_GAME_INFO_SITOUT: return kPokerGameInfoSize;
    default: return 4;
    }
}

// Messages no player may act on, to one player of the table: cut short, in
// another's name, with seats, slots, cards, stones, places, areas and kinds
// out of range, coins from empty stacks, a huge chat and one without its
// end, answers nobody asked for, and a flood of refused starts. None is a
// move the table would take from that player.
inline int SendStorm(DWORD target) {
    const DWORD self = OwnPlayerId;
    int sent = 0;
    auto send = [&](DWORD type, std::vector<BYTE> payload) {
        NetworkCommand(NETCMD_SENDPLAYER, type, reinterpret_cast<DWORD_PTR>(payload.data()), payload.size(),
                       GameConnection, target);
        ++sent;
    };
    // Every type cut short: nothing, part of the sender id, one byte short.
    for (DWORD type = MUS_REQUEST_JOIN; type <= MUS_ADD_WAITING_JOIN; ++type) {
        send(type, {});
        send(type, {1, 2, 3});
        if (FullSize(type) > 4) {
            std::vector<BYTE> b = Words({self});
            b.resize(FullSize(type) - 1, 0);
            send(type, b);
        }
    }
    // Types the table has none of.
    for (DWORD type : {6500u, 6501u, 6502u, 6503u, 6543u, 6999u}) send(type, Words({self, 0, 0, 0, 0}));
    // In another's name: the host's, the target's own, another seated
    // player's, nobody's.
    std::vector<DWORD> names{MusGame.MusHostId, target, self + 1000, kNone};
    for (DWORD id : MusGame.MusPlayer)
        if (id != kNone && id != self) names.push_back(id);
    for (DWORD name : names) {
        send(MUS_QUIT, Words({name, 0, MusGame.MusHostId}));
        send(REQUEST_MUS_QUIT, Words({name}));
        send(MUS_DEL_PLAYER, Words({name, target, 1}));
        send(MUS_ADD_PLAYER, Words({name, self + 2000, 2}));
        send(MUS_NEW_GAME, Words({name}));
        send(MUS_ALLOW_MOVE, Words({name, 2, 0, 0, 0}));
        send(MUS_GIVE_CARDS, Words({name, 1, 0, 1, 2, 3, kNone}));
        send(MUS_START, Words({name}));
        send(MUS_ALL_PLAYERS_READY, Words({name}));
        send(MUS_MOVE_DECK, Words({name, 2}));
        send(MUS_MOVE_STONE, Words({name, 1, 3}));
        send(MUS_CHAT, Words({name, 1, name, 0x00414141}));
    }
    // Out of range, in the own name.
    const std::vector<std::vector<DWORD>> ranges = {
        {MUS_REQUEST_MOVE, 1, 0, 99, 0},       {MUS_REQUEST_MOVE, 1, 0, kNone, 0},   {MUS_REQUEST_MOVE, 99, 0, 0, 0},
        {MUS_REQUEST_MOVE, kNone, 9, 9, 9},    {MUS_ALLOW_MOVE, 1, 9, 9, 0},        {MUS_ALLOW_MOVE, 4, 7, 0, 0},
        {MUS_ALLOW_MOVE, 7, 99, 0, 0},         {MUS_ALLOW_MOVE, 1, 0, 5, 0},        {MUS_FLIP_CARD, 1, 9, 9, 0},
        {MUS_FLIP_CARD, 1, kNone, 0, 0},       {MUS_FLIP_CARD, 1, 0, 5, 0},         {MUS_FLIP_CARD, 1, 0, kNone, 0},
        {MUS_GIVE_CARD, 5, 9, 9, 300},         {MUS_GIVE_CARD, 5, 0, 0, kNone},     {MUS_ASK_CARD, 0, 9, 9},
        {MUS_GIVE_CARDS, 9, 0, 1, 2, 3, 4},    {MUS_GIVE_CARDS, 0, 200, 201, 52, 53, 255},
        {MUS_DROP_DECK, 9},                    {MUS_DROP_DECK, kNone},              {MUS_DROP_DECK, 0x80000000u},
        {MUS_MOVE_DECK, 4},                    {MUS_DROP_STONE, 5, 0},              {MUS_DROP_STONE, 0, 20},
        {MUS_DROP_STONE, 255, 255},            {MUS_DROP_STONE, kNone, 3},          {MUS_DROP_STONE, 2, kNone},
        {MUS_MOVE_STONE, 7, 40},               {MUS_DROP_COIN, 9, 4, 0},            {MUS_DROP_COIN, 0, 3, 0},
        {MUS_DROP_COIN, 0, 4, 7},              {MUS_DROP_COIN, kNone, 0, 0},        {MUS_MOVE_COIN, 9, 0, 0},
        {MUS_MOVE_COIN, 0, 4, kNone},          {MUS_QUIT, 7, self},                 {MUS_ADD_PLAYER, self, 9},
        {MUS_DEL_PLAYER, self, 4},             {MUS_REFRESH_PLAYER, self, kNone},   {MUS_LETS_JOIN, 9, 7},
    };
    for (const std::vector<DWORD>& r : ranges) {
        std::vector<BYTE> b = Words({self});
        for (std::size_t i = 1; i < r.size(); ++i) PutU32(b, r[i]);
        send(r[0], b);
    }
    // Coins taken from bets nobody made: every seat, every kind, back to money.
    for (DWORD seat = 0; seat < 4; ++seat)
        for (DWORD kind = 0; kind < 3; ++kind) {
            send(MUS_DROP_COIN, Words({self, seat, 0, kind}));
            send(MUS_MOVE_COIN, Words({self, seat, 0, kind}));
        }
    // Table info with cards outside the deck, the same card twice, piles past the deck.
    for (DWORD type : {MUS_SEND_GAME_INFO, POKER_SEND_GAME_INFO, POKER_SEND_GAME_INFO_SITOUT}) {
        for (BYTE bad : {BYTE{200}, BYTE{52}}) {
            std::vector<BYTE> b = Words({self});
            b.resize(FullSize(type), 255);
            b[4] = bad;
            send(type, b);
        }
        std::vector<BYTE> twice = Words({self});
        twice.resize(FullSize(type), 255);
        twice[4] = twice[6] = 3;
        send(type, twice);
        std::vector<BYTE> piles = Words({self});
        piles.resize(FullSize(type), 255);
        send(type, piles);
    }
    // Chat: a huge line with printf's marks, one without its end.
    std::vector<BYTE> huge = Words({self});
    huge.insert(huge.end(), 20000, 'A');
    for (char c : std::string("%s%n%x")) huge.push_back(static_cast<BYTE>(c));
    huge.insert(huge.end(), 4, 0);
    send(MUS_REQUEST_CHAT, huge);
    std::vector<BYTE> open = Words({self});
    open.insert(open.end(), 40, '%');
    send(MUS_REQUEST_CHAT, open);
    std::vector<BYTE> openChat = Words({self, 1, self});
    openChat.insert(openChat.end(), 40, '%');
    send(MUS_CHAT, openChat);
    // Answers nobody asked for, and refused starts over and over.
    for (int i = 0; i < 50; ++i) send(MUS_DENY_START, Words({self}));
    for (DWORD type : {MUS_ACK, MUS_ACK_NEW_GAME, MUS_ACK_START, MUS_UNDISCARD, MUS_PLAYER_READY,
                       MUS_GAME_INFO_RECEIVED, POKER_GAME_INFO_RECEIVED_SITOUT, MUS_DENY_JOIN, MUS_REQUEST_JOIN})
        for (int i = 0; i < 5; ++i) send(type, Words({self}));
    return sent;
}

// The card bar's button n as the pointer clicks it once the bar slid in
// (refused while the table disables it).
inline bool ClickBarButton(int n) {
    SlidePanel* p = SlidePanels[6];
    if (!p || !p->buttons || n < 0 || n >= p->buttonCount || p->buttons[n].state == 2) return false;
    SlidePanel* const keptPanel = CurrentPanel;
    const int keptNumber = CurrentPanelNumber;
    const int keptCurrent = p->current;
    CurrentPanel = p;
    CurrentPanelNumber = 6;
    p->current = n;
    HudBarButtonClick();
    p->current = keptCurrent;
    CurrentPanel = keptPanel;
    CurrentPanelNumber = keptNumber;
    return true;
}

// Where a model shows on the screen: the middle of its box's corners as the
// table's camera projects them ("-" when hidden, unless asked, or off the camera).
inline std::string ScreenPoint(COMPLEX* model, bool evenHidden = false) {
    const CAMERA* camera = MusWorld.currentCamera;
    if (!model || !camera || (!evenHidden && !(model->flags & COMPLEX_ACTIVE))) return "-";
    model->UpdateMatrix();
    BBOX box, placed;
    for (int i = 0; i < 8; ++i) box.corner[i] = model->localBox[i];
    box.Transform(model->matrix, placed);
    float sx = 0, sy = 0;
    for (int i = 0; i < 8; ++i) {
        float x = 0, y = 0;
        camera->ProjectXY(placed.corner[i], &x, &y);
        if (!std::isfinite(x) || !std::isfinite(y)) return "-";
        sx += x, sy += y;
    }
    return std::to_string(static_cast<int>(sx / 8)) + "," + std::to_string(static_cast<int>(sy / 8));
}
inline std::string PointOf(const VECTOR& at) {
    const CAMERA* camera = MusWorld.currentCamera;
    if (!camera) return "-";
    float x = 0, y = 0;
    camera->ProjectXY(at, &x, &y);
    return std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
}

// "tablewhere hand <slot:x,y>... (the cards standing still) money <stack:x,y>... bet <stack:x,y>...
// deck <x,y> stones <stone:x,y>... places <place:x,y>...": where the own
// hand's cards, the own coin stacks, the deck, the stones and the stone
// places show on the screen.
inline std::string Where() {
    const Jugador& own = MusSeats[MusGame.MusNumPlayer & 3];
    std::string line = "tablewhere hand";
    for (int slot = 0; slot < MusTable.MusHandSize && slot < 5; ++slot) {
        // A moving card (dealt, turned) takes no click: it is left out until it stands still.
        if (own.hand[slot] && own.hand[slot]->IsMoving()) continue;
        line += " " + std::to_string(slot) + ":" + ScreenPoint(own.hand[slot] ? own.hand[slot]->model : nullptr);
    }
    // An empty bet hides its stacks; a coin dropped where they stand joins it.
    for (const auto& [name, set] : {std::pair{" money", own.money}, std::pair{" bet", own.bet}}) {
        line += name;
        for (int i = 0; i < 7; ++i)
            line += " " + std::to_string(i) + ":" + ScreenPoint(set ? set->stacks[i] : nullptr, set == own.bet);
    }
    line += " deck " + ScreenPoint(MusDeck.model) + " stones";
    for (int i = 0; i < kMusStones; ++i) line += " " + std::to_string(i) + ":" + ScreenPoint(MusStones[i].model);
    line += " places";
    for (int p = 0; p < 5; ++p) line += " " + std::to_string(p) + ":" + PointOf(MusStonePlace[p]);
    return line;
}

// A drag with the left button, a frame a step: pressed at the first point,
// moved to the second, released there.
inline void Drag(const CardTableStep& step, int x1, int y1, int x2, int y2) {
    step([x1, y1] { plat::MouseMoveInput(MainWindow, x1, y1); });
    step([x1, y1] { plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, true, x1, y1); });
    for (int i = 0; i < 3; ++i) step([] {});
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) {
        const int x = x1 + (x2 - x1) * i / kSteps, y = y1 + (y2 - y1) * i / kSteps;
        step([x, y] { plat::MouseMoveInput(MainWindow, x, y); });
    }
    for (int i = 0; i < 3; ++i) step([] {});
    step([x2, y2] { plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, false, x2, y2); });
    for (int i = 0; i < 5; ++i) step([] {});
}

}  // namespace card_table_commands

// The shared part of a dump line (the text after "tabledump ").
inline std::string CardTableDumpShared(const std::string& dump) {
    const std::size_t at = dump.find(" = ");
    return at == std::string::npos ? std::string() : dump.substr(at + 3);
}

// Runs one of the commands above ("what" is the word after "table"); false
// for another word.
inline bool RunCardTableRunCommand(const std::string& what, std::istringstream& in, const std::string& line,
                                   const CardTableStep& step, const CardTableTell& tell) {
    using namespace card_table_commands;
    if (what == "dump") {
        step([tell] { tell(Dump()); });
    } else if (what == "button") {
        int n = -1;
        in >> n;
        step([n, tell, line] {
            if (!ClickBarButton(n)) tell("refused " + line);
        });
    } else if (what == "where") {
        step([tell] { tell(Where()); });
    } else if (what == "drag") {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        in >> x1 >> y1 >> x2 >> y2;
        Drag(step, x1, y1, x2, y2);
    } else if (what == "storm") {
        std::string nick;
        in >> nick;
        step([nick, tell, line] {
            const DWORD target = FindPlayerIdByName(nick.c_str());
            if (target == 0 || target == kNone) return tell("refused " + line);
            tell("table storm sent " + std::to_string(SendStorm(target)));
        });
    } else {
        return false;
    }
    return true;
}
