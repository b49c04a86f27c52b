// Mus with four clients and Poker with two, as players start and play them:
// the host uses a deck from its inventory, the others right-click the
// table's marker beside the host and ask for a seat, the host gives each a
// seat with its question's buttons; then the table's bar (slid in from the
// top edge), clicks on the own cards and drags with the left button held.

#include "minigames.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

namespace {

// The host's questions: a player asks for a seat (one window a waiting slot).
const std::vector<unsigned long> kMusQuestions{23, 24, 25}, kPokerQuestions{26, 27, 28};
// Their buttons: at Mus the partner's seat and an opponent's; at Poker a seat.
constexpr unsigned long kPartner = 9, kOpponent = 7, kPokerSeat = 9;
// The table's bar (panel 6): deal, discard, pot.
constexpr int kTableBar = 6, kDeal = 1, kDiscard = 3, kPot = 6;
// Where the stones lie at the start: the middle of the table.
constexpr int kMiddlePlace = 4;
// A card's flags: held in the hand, face down (laid down: none).
constexpr unsigned kHeld = 2;

std::string OutlineText(const Outline& o) {
    std::string text;
    for (const XPoint& p : o.points) text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    return text;
}

std::string TableText(const TableView& t) {
    std::ostringstream out;
    out << "\ntable state " << t.state << " host " << t.host << " seat " << t.seat << " waiting " << t.waitingJoin
        << " players " << t.players << " deck " << t.deckCount << " pile " << t.pileCount;
    for (const TableView::Card& c : t.cards)
        out << "\n card seat " << c.seat << " slot " << c.slot << " number " << c.number << " flags " << c.flags
            << (c.moving ? " moving" : "") << " outline" << OutlineText(c.outline);
    for (int seat = 0; seat < 4; ++seat)
        if (t.Value(seat, true) >= 0) out << "\n seat " << seat << " money " << t.Value(seat, true) << " bet " << t.Value(seat, false);
    std::vector<int> places(5, 0);
    for (const TableView::Stone& s : t.stones)
        if (s.place >= 0 && s.place < 5) ++places[s.place];
    if (!t.stones.empty()) out << "\n stones by place " << places[0] << " " << places[1] << " " << places[2] << " " << places[3] << " " << places[4];
    return out.str();
}

// The chat window along the bottom of the screen.
constexpr unsigned long kChatWindow = 2;

// What a player sees of the table at rest: the own hand and the own coin
// stacks above the chat window, every other player's name clear of every
// card and coin stack, the discard pile clear of the hands.
void CheckTheView(const RoadPlayer& player, const char* when) {
    SCOPED_TRACE(player.nick() + ": " + when);
    ScreenReport r;
    TableView t;
    ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) {
        const std::optional<TableView> v = MiniGameView::Of(s).table;
        if (!v || v->AnyMoving()) return false;
        t = *v;
        return true;
    }, &r)) << "the table does not come to rest" << player.Log();
    const ScreenReport::Window* chat = r.FindWindow(kChatWindow);
    ASSERT_TRUE(chat) << "no chat window on the table's screen";
    for (const TableView::Card& c : t.cards) {
        if (c.seat == t.seat && !c.outline.empty()) {
            EXPECT_LT(BoxOf(c.outline).y1, chat->box.y0) << "the own card in slot " << c.slot << " lies under the chat window";
        }
    }
    // The discard pile, once it holds cards, lies over no card of a hand.
    for (const TableView::Card& c : t.cards) {
        EXPECT_FALSE(!t.pile.empty() && !c.outline.empty() && BoxOf(t.pile).Overlaps(BoxOf(c.outline)))
            << "the discard pile lies over the card of seat " << c.seat << " slot " << c.slot;
    }
    for (const TableView::Stack& s : t.stacks) {
        if (s.seat == t.seat && !s.outline.empty()) {
            EXPECT_LT(BoxOf(s.outline).y1, chat->box.y0)
                << "the own " << (s.money ? "money" : "bet") << " stack " << s.stack << " lies under the chat window";
        }
    }
    for (const TableView::Name& n : t.names) {
        EXPECT_TRUE(n.box.x0 >= 0 && n.box.x1 < 640 && n.box.y0 >= 0) << n.name << "'s name leaves the screen";
        for (const TableView::Card& c : t.cards)
            EXPECT_FALSE(!c.outline.empty() && n.box.Overlaps(BoxOf(c.outline)))
                << n.name << "'s name lies over the card of seat " << c.seat << " slot " << c.slot;
        for (const TableView::Stack& s : t.stacks)
            EXPECT_FALSE(!s.outline.empty() && n.box.Overlaps(BoxOf(s.outline))) << n.name << "'s name lies over a coin stack";
    }
}

// Every hand of the seated players full and at rest, in the hand's state (3).
bool Dealt(const TableView& t, int players, int handSize) {
    if (t.state != 3 || t.AnyMoving()) return false;
    int full = 0;
    for (int seat = 0; seat < 4; ++seat) full += t.HandCount(seat) == handSize;
    return full == players;
}

// Waits until every player's table holds what `ok` asks.
void AllSee(const std::vector<RoadPlayer*>& players, const std::function<bool(const TableView&)>& ok, const char* what,
            TableView* seen = nullptr) {
    for (RoadPlayer* p : players) {
        TableView t;
        EXPECT_TRUE(WaitTable(*p, ok, &t)) << p->nick() << ": " << what << TableText(t) << p->Log();
        if (seen) *seen = t;
    }
}

// The host opens the table with its deck; each of the others asks for a seat
// and is given it with the button `buttons[i]`.
void SitAtTheTable(RoadPlayer& host, const std::vector<RoadPlayer*>& joiners, const char* set, int state,
                   const std::vector<unsigned long>& questions, const std::vector<unsigned long>& buttons) {
    UseGameSet(host, set, state, "host");
    if (::testing::Test::HasFatalFailure()) return;
    host.PointAt(kGameRest.x, kGameRest.y);
    host.Keep("table-alone");
    for (std::size_t i = 0; i < joiners.size(); ++i) {
        const std::string shot = "join-" + joiners[i]->nick();
        JoinTable(*joiners[i], host, questions, buttons[i], state, shot.c_str());
        if (::testing::Test::HasFatalFailure()) return;
        const int seated = static_cast<int>(i) + 2;
        TableView t;
        ASSERT_TRUE(WaitTable(host, [&](const TableView& v) { return v.players == seated && v.waitingJoin == 0; }, &t))
            << joiners[i]->nick() << " has no seat at the host's table" << TableText(t) << host.Log();
        ASSERT_TRUE(WaitTable(*joiners[i], [](const TableView& v) { return v.seat != 0 && !v.host; }, &t))
            << joiners[i]->nick() << "'s table is not the host's" << TableText(t) << joiners[i]->Log();
        joiners[i]->PointAt(kGameRest.x, kGameRest.y);
        joiners[i]->Keep("seated");
    }
}

// A button of the table's bar pressed until the player's table shows what
// `done` asks: the host drops a move asked for while it still awaits the
// players' answers to the last one (a seating, a deal), and the player
// presses again, as the table lets him.
void PressUntil(RoadPlayer& player, int button, const char* what, const std::function<bool(const TableView&)>& done) {
    TableView t;
    for (int press = 0; press < 4; ++press) {
        PressPanelButton(player, kTableBar, button, kGameRest, what);
        if (::testing::Test::HasFatalFailure()) return;
        if (WaitTable(player, done, &t, std::chrono::seconds(30))) return;
    }
    ADD_FAILURE() << "four presses of " << what << " did nothing" << TableText(t) << player.Log();
}

// The host deals from the bar; every hand fills and comes to rest.
void Deal(RoadPlayer& host, const std::vector<RoadPlayer*>& all, int handSize) {
    PressUntil(host, kDeal, "deal", [](const TableView& t) { return t.state != 6; });
    if (::testing::Test::HasFailure()) return;
    const int players = static_cast<int>(all.size());
    AllSee(all, [=](const TableView& t) { return Dealt(t, players, handSize); }, "the hands were not dealt");
    for (RoadPlayer* p : all) {
        p->Keep("dealt");
        CheckTheView(*p, "dealt");
    }
}

// A click on a card of the own hand (a point of it no other card covers):
// the card lies down, seen so by every player.
void LayDown(RoadPlayer& player, int slot, const std::vector<RoadPlayer*>& all) {
    SCOPED_TRACE(player.nick() + " lays a card down");
    TableView t;
    ASSERT_TRUE(WaitTable(player, [&](const TableView& v) { return v.state == 3 && !v.AnyMoving(); }, &t)) << TableText(t);
    const int seat = t.seat;
    const TableView::Card* card = t.FindCard(seat, slot);
    ASSERT_TRUE(card) << "no card in slot " << slot << TableText(t);
    const std::optional<XPoint> at = t.FreePointOf(*card);
    ASSERT_TRUE(at) << "the card in slot " << slot << " is not on the screen" << TableText(t);
    player.Click(at->x, at->y);
    player.PointAt(kGameRest.x, kGameRest.y);
    AllSee(all, [=](const TableView& v) {
        const TableView::Card* c = v.FindCard(seat, slot);
        return c && c->flags == 0 && !c->moving;
    }, "the card did not lie down");
}

TEST(Road, Mus) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    RoadPlayer& aldric = world.Enter("Aldric", "mus");
    RoadPlayer& brisa = world.Enter("Brisa", "mus");
    RoadPlayer& corvo = world.Enter("Corvo", "mus");
    RoadPlayer& dalia = world.Enter("Dalia", "mus", "prueba2");
    ASSERT_FALSE(HasFailure());
    const std::vector<RoadPlayer*> all{&aldric, &brisa, &corvo, &dalia};

    // Brisa and Dalia play against Aldric and his partner Corvo.
    SitAtTheTable(aldric, {&brisa, &corvo, &dalia}, kMusSet, kMusState, kMusQuestions, {kOpponent, kPartner, kOpponent});
    ASSERT_FALSE(HasFatalFailure());
    TableView t;
    ASSERT_TRUE(WaitTable(aldric, [](const TableView& v) { return v.players == 4 && v.state == 6; }, &t)) << TableText(t);

    Deal(aldric, all, 4);
    ASSERT_FALSE(HasFailure());

    // A discard round: each lays down a card of its own and asks for the
    // discard; the laid-down cards go to the pile and new ones come.
    std::set<int> laidDown;
    for (std::size_t i = 0; i < all.size(); ++i) {
        LayDown(*all[i], static_cast<int>(i % 4), all);
        ASSERT_FALSE(HasFailure());
    }
    ASSERT_TRUE(WaitTable(aldric, [](const TableView& v) { return !v.AnyMoving(); }, &t));
    for (const TableView::Card& c : t.cards)
        if (c.flags == 0) laidDown.insert(c.number);
    ASSERT_EQ(laidDown.size(), 4u) << TableText(t);
    for (RoadPlayer* p : all) {
        p->Keep("laid-down");
        CheckTheView(*p, "cards laid down");
    }
    for (RoadPlayer* p : all) {
        PressPanelButton(*p, kTableBar, kDiscard, kGameRest, "discard");
        ASSERT_FALSE(HasFatalFailure());
    }
    AllSee(all, [&](const TableView& v) {
        if (!Dealt(v, 4, 4) || v.pileCount != 4 || v.deckCount != 40 - 16 - 4) return false;
        for (const TableView::Card& c : v.cards)
            if (laidDown.count(c.number) || c.flags != kHeld) return false;
        return true;
    }, "the discarded cards were not replaced");
    for (RoadPlayer* p : all) {
        p->Keep("discarded");
        CheckTheView(*p, "discarded");
    }

    // Brisa scores: a stone dragged from the middle to her place.
    ASSERT_TRUE(WaitTable(brisa, [](const TableView& v) { return v.state == 3 && !v.AnyMoving() && v.stones.size() == 20; }, &t))
        << TableText(t);
    const int place = t.seat;
    const TableView::Stone* stone = nullptr;
    for (const TableView::Stone& s : t.stones)
        if (s.place == kMiddlePlace && !s.outline.empty() && (!stone || s.index > stone->index)) stone = &s;
    ASSERT_TRUE(stone) << "no stone in the middle" << TableText(t);
    ASSERT_GE(t.stonePlaces[place].x, 0);
    Drag(brisa, stone->outline.Inside(), t.stonePlaces[place]);
    brisa.PointAt(kGameRest.x, kGameRest.y);
    AllSee(all, [=](const TableView& v) {
        int there = 0, middle = 0;
        for (const TableView::Stone& s : v.stones) there += s.place == place && !s.moving, middle += s.place == kMiddlePlace;
        return there == 1 && middle == 19;
    }, "the stone did not reach Brisa's place");
    for (RoadPlayer* p : all) p->Keep("stone");
}

// A coin of a kind dragged from the own money onto the own bet's stack of
// that kind: every player sees the bet grow by it and the money shrink.
void Bet(RoadPlayer& player, int kind, const std::vector<RoadPlayer*>& all) {
    SCOPED_TRACE(player.nick() + " bets");
    TableView t;
    ASSERT_TRUE(WaitTable(player, [](const TableView& v) { return v.state == 3 && !v.AnyMoving() && v.Value(v.seat, true) > 0; }, &t))
        << TableText(t) << player.Log();
    const int seat = t.seat, unit = kind == 0 ? 1 : kind == 1 ? 10 : 100;
    const int money = t.Value(seat, true), bet = t.Value(seat, false);
    const TableView::Stack* from = nullptr;
    for (const TableView::Stack& s : t.stacks)
        if (s.seat == seat && s.money && s.kind == kind && s.count > 0 && !s.outline.empty()) from = &s;
    ASSERT_TRUE(from) << "no stack of kind " << kind << " in the own money" << TableText(t);
    const TableView::Stack* to = t.FindStack(seat, false, kind);
    ASSERT_TRUE(to && to->at.x >= 0) << "the own bet has no stack of kind " << kind << TableText(t);
    Drag(player, from->outline.Inside(), to->at);
    player.PointAt(kGameRest.x, kGameRest.y);
    AllSee(all, [=](const TableView& v) { return v.Value(seat, false) == bet + unit && v.Value(seat, true) == money - unit; },
           "the coin did not reach the bet");
}

// Poker between two: the deal, a bet of each by coins dragged from the money
// onto the bet, and the pot taken by the winner with the bar's button.
TEST(Road, Poker) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    RoadPlayer& aldric = world.Enter("Aldric", "poker");
    RoadPlayer& brisa = world.Enter("Brisa", "poker");
    ASSERT_FALSE(HasFailure());
    const std::vector<RoadPlayer*> all{&aldric, &brisa};

    SitAtTheTable(aldric, {&brisa}, kPokerSet, kPokerState, kPokerQuestions, {kPokerSeat});
    ASSERT_FALSE(HasFatalFailure());
    TableView t;
    ASSERT_TRUE(WaitTable(brisa, [](const TableView& v) { return v.state == 6; }, &t)) << TableText(t);
    const int brisaSeat = t.seat;
    // 11 coins of each kind a seat: 11 gold, 11 silver and 11 bronze.
    constexpr int kStart = 1221;
    AllSee(all, [=](const TableView& v) { return v.Value(0, true) == kStart && v.Value(brisaSeat, true) == kStart; },
           "the seats have not their coins");

    Deal(aldric, all, 5);
    ASSERT_FALSE(HasFailure());

    // Brisa bets a gold coin, Aldric a silver one.
    Bet(brisa, 2, all);
    ASSERT_FALSE(HasFailure());
    Bet(aldric, 1, all);
    ASSERT_FALSE(HasFailure());
    for (RoadPlayer* p : all) {
        p->Keep("bets");
        CheckTheView(*p, "bets");
    }

    // Brisa wins the hand: her pot button gives her both bets.
    PressUntil(brisa, kPot, "pot", [=](const TableView& v) { return v.Value(brisaSeat, false) == 0; });
    ASSERT_FALSE(HasFailure());
    AllSee(all, [=](const TableView& v) {
        return v.Value(brisaSeat, true) == kStart - 100 + 110 && v.Value(0, true) == kStart - 10 &&
               v.Value(brisaSeat, false) == 0 && v.Value(0, false) == 0;
    }, "the pot did not go to Brisa");
    for (RoadPlayer* p : all) p->Keep("pot");
}

}  // namespace
