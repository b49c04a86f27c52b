// The card table's play on the scene built from the sample art: the host
// relays every move to the seated players and counts their answers, deals
// the cards asked for, queues flips and gates the phases with MUS_START; a
// guest executes what the host allows and answers. What each side sends is
// caught by the packet sink; the host's own requests come back to it as they
// would through the server. Bad seats, slots and cards are dropped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Orvane/Complex.h"
#include "Orvane/Ident.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "card_table_fixture.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/minigames/CardTable.h"
#include "client/services/random.h"
#include "client/toolkit/CheckButton.h"
#include "client/windows/HudPanels.h"
#include "platform/testing.h"
#include "tools/tableart/TableArt.h"

namespace {

// Stands for "nobody" in the seat table and for "no card" in the slots of a MUS_GIVE_CARDS
// message.
constexpr DWORD kNone = 0xFFFFFFFFu;
// Player ids as messages carry them, not seat numbers: at the host's table kBruno, 22, sits at
// seat 1.
constexpr DWORD kHost = 11, kBruno = 22, kCarla = 33, kDario = 44;

// One packet caught on its way out, with its own copy of the bytes, so it can be read or delivered
// after the send has returned.
struct Sent {
    DWORD type, to;
    std::vector<BYTE> data;
    // Reads the i-th 32-bit word, lowest byte first: Word(1) is bytes 4 to 7. A payload too short
    // for the word makes at() throw, which fails the test instead of reading past the end.
    DWORD Word(unsigned i) const {
        DWORD v = 0;
        for (int b = 0; b < 4; ++b) v |= static_cast<DWORD>(data.at(4 * i + b)) << (8 * b);
        return v;
    }
};
// Outbox and Posts outlive a single test because they are globals of the file; SetUp empties them.
std::vector<Sent> Outbox;
void Catch(DWORD type, DWORD to, const BYTE* data, DWORD size) {
    Outbox.push_back({type, to, std::vector<BYTE>(data, data + size)});
}
std::vector<PostedMessage> Posts;
// Keeps a posted window message without running it. It takes effect when Pump hands it to the
// table's procedure, so a test can look at the table between the post and its handling.
bool CatchPost(UINT message, WPARAM w, DWORD_PTR l) {
    Posts.push_back({message, w, l});
    return true;
}

// Plays one side of a table. What that side sends lands in Outbox and what it posts lands in
// Posts; a test then acts as the server and the other players with Bounce, Answer and Deliver, and
// moves time on with MusHostStep, Pump and RunCards.
class CardPlayTest : public CardTableFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CardTableFixture::SetUp());
        MusPacketSinkHook = Catch;
        MusPostHook = CatchPost;
        Outbox.clear();
        Posts.clear();
    }
    // A table of `players` (host first), seen from `seat`, its scene built.
    void Build(GameStatus status, int seat, std::vector<DWORD> players) {
        // The seat must be an index into players, since the own id is read from there. A failed
        // assertion leaves only Build, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the
        // test as well.
        game_status = status;
        MusGame.MusNumPlayer = seat;
        MusGame.MusHost = seat == 0;
        OwnPlayerId = players[static_cast<unsigned>(seat)];
        MusGame.MusHostId = kHost;
        const std::string game = status == POKER ? "Poker" : "Mus";
        AddSearchFolder("DATA\\JUEGOS\\" + game + "\\");
        AddSearchFolder("DATA\\JUEGOS\\" + game + "\\texturas\\");
        MusGame.MusPlayers = 0;
        for (int k = 0; k < 4; ++k) MusGame.MusPlayer[k] = kNone;
        // The host's table is by seat, a guest's by screen position.
        for (unsigned s = 0; s < players.size(); ++s) {
            // A guest finds itself at position 0 and the others counted round from there. Seen
            // from seat 2, seat 0 goes to (0 - 2) & 3 = 2, seat 1 to 3 and seat 2 to 0; the mask
            // also brings the negative differences into 0 to 3.
            const int at = MusGame.MusHost ? static_cast<int>(s) : ((static_cast<int>(s) - seat) & 3);
            MusGame.MusPlayer[at] = players[s];
            ++MusGame.MusPlayers;
        }
        // Set for the taken seats at the host; a guest starts with all four flags at 0.
        for (int s = 0; s < 4; ++s) MusGame.PokerInHand[s] = MusGame.MusHost && s < static_cast<int>(players.size());
        MusGame.PokerPlayersInHand = MusGame.MusPlayers;
        MusGame.MusWaitingPlayers = MusGame.MusWaitingJoin = 0;
        // The fixed seed comes before the table and its scene are made, so what they draw from
        // this generator is the same on each run.
        SeedRandom(7);
        ResetMusTable();
        ASSERT_EQ(CreateWorldMus(), 1);
        MusTable.MusTableRunning = 1;
    }
    static DWORD Deliver(DWORD type, DWORD transport, const std::vector<BYTE>& payload) {
        return DeliverToTable(type, transport, payload);
    }
    // The host's messages to itself come back through the server; the others' stay in the outbox.
    void Bounce() {
        // The scan starts again from the front after each delivery, because handling a message can
        // add others to Outbox and the erase has shifted the rest. It ends when no message to the
        // own player is left, including those sent in reply on the way.
        for (bool again = true; again;) {
            again = false;
            for (size_t i = 0; i < Outbox.size(); ++i)
                if (Outbox[i].to == OwnPlayerId) {
                    // A copy, since the erase destroys the element and the delivery may make
                    // Outbox grow while the data is still being read.
                    const Sent s = Outbox[i];
                    Outbox.erase(Outbox.begin() + static_cast<long>(i));
                    Deliver(s.type, OwnPlayerId, s.data);
                    again = true;
                    break;
                }
        }
    }
    // The posted window messages through the card table's procedure.
    static void Pump() {
        std::vector<PostedMessage> now;
        // The batch is taken out first. A message posted while these are handled lands in the
        // emptied Posts and waits for the next Pump, and the loop does not walk a vector that is
        // growing.
        now.swap(Posts);
        for (const PostedMessage& p : now) MusGameProc(nullptr, p.message, p.wParam, p.lParam, 0);
    }
    // Every guest answers `type` for each message of `asked` it was sent.
    void Answer(DWORD asked, DWORD type) {
        // The ids are gathered before anything is delivered, as an answer can make the host send
        // more and so change Outbox. A player gets one entry for each message: twelve
        // MUS_GIVE_CARDS to three guests give twelve answers. The messages stay in Outbox, so a
        // second call would answer them again unless the test clears it.
        std::vector<DWORD> from;
        for (const Sent& s : Outbox)
            if (s.type == asked && s.to != OwnPlayerId) from.push_back(s.to);
        for (DWORD id : from) Deliver(type, id, PackWords({id}));
    }
    // Frames of the cards' step until none moves.
    static int RunCards() {
        // The limit of 5000 frames ends the loop even if a card never arrives; the checks that
        // follow then fail instead of the test hanging.
        int frames = 0;
        while (AnyHandCardMoving() && frames < 5000) UpdateTableCards(4.0f, 4.0f), ++frames;
        return frames;
    }
    // Copies the matching messages and leaves Outbox as it is. Repeated calls therefore count
    // everything sent since the last clear, not just what is new.
    static std::vector<Sent> Take(DWORD type) {
        std::vector<Sent> out;
        for (const Sent& s : Outbox)
            if (s.type == type) out.push_back(s);
        return out;
    }
    // Looks at all five slots in both games, so a card wrongly put in the fifth slot of a Mus hand
    // is counted too.
    static int CardsIn(int seat) {
        int n = 0;
        for (int k = 0; k < 5; ++k) n += MusSeats[seat].hand[k] != nullptr;
        return n;
    }
    // Compares the place on the felt, x and z, and not the height. The null check returns from
    // this helper only, which is enough to keep the next lines from using a missing card.
    static void ExpectAt(const TableObject* card, const VECTOR& at, const char* what) {
        ASSERT_NE(card, nullptr) << what;
        EXPECT_NEAR(card->model->position.x, at.x, 0.01f) << what;
        EXPECT_NEAR(card->model->position.z, at.z, 0.01f) << what;
    }
    // The host deals: the request, the relay with its acks, the cards served, the start gate.
    void HostDeals() {
        // Leads the table through states 1, 2 and 3 in the order the host insists on: the guests'
        // answers to the deal come before MusHostStep, because no card is served while one is
        // missing. Then the cards are acknowledged, the host's own start comes back, and the
        // guests confirm theirs. Outbox is left empty, so a test counts only its own messages.
        RequestDealMus();
        Bounce();
        ASSERT_EQ(MusTable.EstadoJuego, 1);
        Answer(MUS_ALLOW_MOVE, MUS_ACK);
        Outbox.clear();
        MusHostStep();
        Pump();
        RunCards();
        ASSERT_EQ(MusTable.EstadoJuego, 2);
        Answer(MUS_GIVE_CARDS, MUS_ACK);
        Bounce();  // the host's own start
        Answer(MUS_START, MUS_ACK_START);
        ASSERT_EQ(MusTable.EstadoJuego, 3);
        ASSERT_EQ(MusGame.MusWaitingPlayers, 0);
        Outbox.clear();
    }
};

TEST_F(CardPlayTest, TheHostDealsEveryHandThroughTheRelayAndTheStartGate) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 0, {kHost, kBruno, kCarla, kDario}));
    EXPECT_EQ(MusDeck.count, 40);
    RequestDealMus();
    ASSERT_EQ(Outbox.size(), 1u);
    EXPECT_EQ(Outbox[0].type, MUS_REQUEST_MOVE);
    EXPECT_EQ(Outbox[0].to, kHost) << "the host asks itself, through the server";
    Bounce();
    const std::vector<Sent> allowed = Take(MUS_ALLOW_MOVE);
    ASSERT_EQ(allowed.size(), 3u) << "to every other seated player";
    EXPECT_EQ(allowed[0].data, PackWords({kHost, MOVE_DEAL, 0, 0, 0}));
    EXPECT_EQ(MusGame.MusWaitingPlayers, 3);
    EXPECT_EQ(MusTable.EstadoJuego, 1);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(MusTable.QuiereCarta[s].seatWaits) << s;
    // No card is served while answers are awaited.
    MusHostStep();
    // The step ran with three answers outstanding and posted nothing; the same call after the
    // answers posts the cards.
    EXPECT_TRUE(Posts.empty());
    Answer(MUS_ALLOW_MOVE, MUS_ACK);
    EXPECT_EQ(MusGame.MusWaitingPlayers, 0);
    Outbox.clear();
    MusHostStep();
    ASSERT_EQ(Posts.size(), 4u) << "one card round a seat";
    Pump();
    const std::vector<Sent> given = Take(MUS_GIVE_CARDS);
    ASSERT_EQ(given.size(), 12u) << "four seats to three players";
    EXPECT_EQ(MusGame.MusWaitingPlayers, 12);
    // Four seats took four cards each: 40 - 16 = 24.
    EXPECT_EQ(MusDeck.count, 24);
    for (const Sent& g : given) {
        // Seven words of four bytes: the sender, the seat and five card slots. Mus sends the fifth
        // slot too, filled with kNone.
        ASSERT_EQ(g.data.size(), 28u);
        const int seat = static_cast<int>(g.Word(1));
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(g.Word(2 + slot), static_cast<DWORD>(MusSeats[seat].hand[slot]->number)) << seat << "/" << slot;
        EXPECT_EQ(g.Word(6), kNone) << "Mus has no fifth slot";
    }
    // The cards fly in; the last one's arrival opens the start gate.
    EXPECT_GT(RunCards(), 10);
    for (int s = 0; s < 4; ++s)
        for (int slot = 0; slot < 4; ++slot) {
            const TableObject* card = MusSeats[s].hand[slot];
            ExpectAt(card, MusSeats[s].firstRow[slot], "a dealt card at its first-row slot");
            EXPECT_EQ(card->flags, CARD_HELD);
        }
    EXPECT_EQ(MusTable.EstadoJuego, 2);
    EXPECT_EQ(Take(MUS_START).size(), 4u) << "every seated player, the host included";
    // The twelve unanswered card messages and the four starts are counted together, 12 + 4 = 16.
    // The twelve answers below bring it to 4, the host's own start to 3, and the guests'
    // confirmations to 0, which opens state 3.
    EXPECT_EQ(MusGame.MusWaitingPlayers, 16);
    Answer(MUS_GIVE_CARDS, MUS_ACK);
    Bounce();
    EXPECT_EQ(MusTable.EstadoJuego, 2) << "the guests have not confirmed yet";
    Answer(MUS_START, MUS_ACK_START);
    EXPECT_EQ(MusTable.EstadoJuego, 3);
    EXPECT_EQ(Take(MUS_ALL_PLAYERS_READY).size(), 3u);
    // A second confirmation from the same player counts for nothing.
    Deliver(MUS_ACK_START, kBruno, PackWords({kBruno}));
    EXPECT_EQ(MusGame.MusWaitingPlayers, 0);
}

TEST_F(CardPlayTest, FlipsAreQueuedOnceAndOnlyForTheSendersOwnHand) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 0, {kHost, kBruno, kCarla, kDario}));
    ASSERT_NO_FATAL_FAILURE(HostDeals());
    TableObject* card = MusSeats[1].hand[2];
    const struct {
        // The queued value is the length of the queue after the case, not what the case adds. The
        // cases run on one table without a reset, so 1 all the way down means the first was queued
        // and the other five were dropped.
        const char* what;
        std::vector<BYTE> payload;
        int queued;
    } cases[] = {
        {"Bruno's own slot 2", PackWords({kBruno, 1, 1, 2, 0}), 1},
        {"the same card again", PackWords({kBruno, 1, 1, 2, 0}), 1},
        {"another seat's card", PackWords({kBruno, 1, 2, 0, 0}), 1},
        {"a slot outside the hand", PackWords({kBruno, 1, 1, 4, 0}), 1},
        {"a slot far outside", PackWords({kBruno, 1, 1, 0x80000000u, 0}), 1},
        {"too short", PackWords({kBruno, 1, 1, 2}), 1},
    };
    // The slot 0x80000000 becomes a negative number when taken as a signed int, so a check against
    // the upper end alone would let it through.
    for (const auto& c : cases) {
        Deliver(MUS_FLIP_CARD, kBruno, c.payload);
        EXPECT_EQ(MusTable.MusFlipCount, c.queued) << c.what;
    }
    // The step only posts the queued flip. The card turns and the guests are told when Pump
    // delivers that message.
    MusHostStep();
    ASSERT_EQ(Posts.size(), 1u);
    Pump();
    const std::vector<Sent> allowed = Take(MUS_ALLOW_MOVE);
    ASSERT_EQ(allowed.size(), 3u);
    EXPECT_EQ(allowed[0].data, PackWords({kHost, MOVE_FLIP_CARD, 1, 2, 0}));
    EXPECT_EQ(card->flags & CARD_HELD, 0u) << "laid down";
    RunCards();
    ExpectAt(card, MusSeats[1].secondRow[2], "a laid-down card in the second row");
    FlipHandCard(1, 2);
    RunCards();
    ExpectAt(card, MusSeats[1].firstRow[2], "stood up again");
    // Two flips at once: the second completes the first and stands it up again.
    FlipHandCard(1, 2);
    FlipHandCard(1, 2);
    EXPECT_TRUE(card->flags & CARD_HELD);
    // The card had not run a single frame, yet it already stands at the end of the first flip: a
    // new flip finishes the one under way before it starts, so the way back begins at a known
    // place.
    ExpectAt(card, MusSeats[1].secondRow[2], "the first flip snapped to its end");
    RunCards();
    ExpectAt(card, MusSeats[1].firstRow[2], "back in the first row");
    // An empty slot flips nothing.
    MusSeats[3].hand[0] = nullptr;
    FlipHandCard(3, 0);
    EXPECT_FALSE(AnyHandCardMoving());
}

TEST_F(CardPlayTest, ADiscardRoundStartsWhenEveryPlayerAskedAndRefillsTheHands) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 0, {kHost, kBruno, kCarla, kDario}));
    ASSERT_NO_FATAL_FAILURE(HostDeals());
    // The two laid-down cards are the ones the round will throw away; held cards stay in the hand.
    FlipHandCard(0, 1);
    FlipHandCard(1, 3);
    RunCards();
    // The pointers are kept now because the hand slots become null once the cards reach the pile.
    TableObject* out0 = MusSeats[0].hand[1];
    TableObject* out1 = MusSeats[1].hand[3];
    // Every player wishes; a second wish of the same player and a withdrawn one.
    RequestDiscardMus();
    EXPECT_EQ(MusTable.QuieroDescartarme, 1);
    Bounce();
    for (DWORD id : {kBruno, kBruno, kCarla}) Deliver(MUS_REQUEST_MOVE, id, PackWords({id, MOVE_DISCARD, 0, 0, 0}));
    // The host, Bruno and Carla: Bruno's second wish is not counted. Carla's withdrawal makes it
    // 2, and her second one does not take it down to 1.
    EXPECT_EQ(MusTable.JugadorSeDescarta, 3);
    Deliver(MUS_UNDISCARD, kCarla, PackWords({kCarla}));
    Deliver(MUS_UNDISCARD, kCarla, PackWords({kCarla}));
    EXPECT_EQ(MusTable.JugadorSeDescarta, 2);
    EXPECT_TRUE(Take(MUS_ALLOW_MOVE).empty()) << "a wish is only counted";
    MusHostStep();
    EXPECT_EQ(MusTable.EstadoJuego, 3);
    // With Carla back and Dario new, all four have asked; the next step starts the round, which
    // the step at a count of 2 did not.
    for (DWORD id : {kCarla, kDario}) Deliver(MUS_REQUEST_MOVE, id, PackWords({id, MOVE_DISCARD, 0, 0, 0}));
    MusHostStep();
    EXPECT_EQ(Take(MUS_ALLOW_MOVE).size(), 3u);
    EXPECT_EQ(MusTable.JugadorSeDescarta, 0);
    EXPECT_EQ(MusTable.EstadoJuego, 7);
    EXPECT_EQ(MusTable.QuieroDescartarme, 0);
    EXPECT_TRUE(out0->flags & CARD_DISCARDED);
    EXPECT_FALSE(MusSeats[0].hand[0]->flags & CARD_DISCARDED) << "a held card stays";
    Answer(MUS_ALLOW_MOVE, MUS_ACK);
    // Clears the answered moves before the cards run, so the start messages sent when they land
    // are what Bounce and Answer find below.
    Outbox.clear();
    RunCards();
    EXPECT_EQ(MusTable.EstadoJuego, 8);
    EXPECT_EQ(MusPile.count, 2);
    EXPECT_EQ(MusSeats[0].hand[1], nullptr);
    EXPECT_EQ(MusSeats[1].hand[3], nullptr);
    EXPECT_FALSE(out1->model->flags & COMPLEX_ACTIVE) << "a card on the pile is hidden";
    Bounce();
    Answer(MUS_START, MUS_ACK_START);
    EXPECT_EQ(MusTable.EstadoJuego, 1) << "the confirmations of state 8 open the deal of the discards";
    EXPECT_TRUE(MusTable.QuiereCarta[0].slotWants[1]);
    EXPECT_TRUE(MusTable.QuiereCarta[1].slotWants[3]);
    EXPECT_FALSE(MusTable.QuiereCarta[2].seatWaits);
    Outbox.clear();
    MusHostStep();
    Pump();
    // Two seats get a card, and each is announced to three players: 2 x 3 = 6.
    EXPECT_EQ(Take(MUS_GIVE_CARDS).size(), 6u);
    EXPECT_EQ(CardsIn(0), 4);
    EXPECT_EQ(CardsIn(1), 4);
    // The deal left 24 cards and each of the two gaps took one from the deck; the discards stay
    // out of it.
    EXPECT_EQ(MusDeck.count, 22);
}

TEST_F(CardPlayTest, TurnUpPotAndNewHandInPoker) {
    ASSERT_NO_FATAL_FAILURE(Build(POKER, 0, {kHost, kBruno}));
    CreaDineroJugador(0, 11, 11, 11, 0, 0, 0);
    CreaDineroJugador(1, 11, 11, 11, 0, 0, 0);
    ASSERT_NO_FATAL_FAILURE(HostDeals());
    EXPECT_EQ(CardsIn(0), 5);
    EXPECT_EQ(CardsIn(1), 5);
    EXPECT_EQ(CardsIn(2), 0) << "a seat out of the hand gets no cards";
    EXPECT_EQ(MusDeck.count, 42);
    // Bruno turns up his hand, naming another seat: the host takes the sender's.
    FlipHandCard(1, 0);
    RunCards();
    Deliver(MUS_REQUEST_MOVE, kBruno, PackWords({kBruno, MOVE_TURN_UP, 0, 0, 0}));
    std::vector<Sent> allowed = Take(MUS_ALLOW_MOVE);
    ASSERT_EQ(allowed.size(), 1u);
    EXPECT_EQ(allowed[0].Word(2), 1u);
    for (int slot = 0; slot < 5; ++slot) EXPECT_TRUE(MusSeats[1].hand[slot]->flags & CARD_FACE_UP) << slot;
    EXPECT_FALSE(MusSeats[0].hand[0]->flags & CARD_FACE_UP);
    // A move while Bruno's answer is awaited is dropped.
    Deliver(MUS_REQUEST_MOVE, kBruno, PackWords({kBruno, MOVE_POT, 0, 0, 0}));
    // Outbox was not cleared, so the one message found is still the turn-up and the request for
    // the pot added none.
    EXPECT_EQ(Take(MUS_ALLOW_MOVE).size(), 1u);
    Answer(MUS_ALLOW_MOVE, MUS_ACK);
    RunCards();
    ExpectAt(MusSeats[1].hand[0], MusSeats[1].firstRow[0], "a laid-down card turned up goes back to its first row");
    // The pot: every bet into the money of the player who asked.
    MusSeats[0].bet->counts[0] = 3;
    // Two bets of different kinds show that each kind is added to its own count: 3 bronze make 11
    // + 3 = 14, and 2 gold make 9 + 2 = 11. The host's 8 bronze must stay 8, since only the asking
    // player gains.
    MusSeats[1].bet->counts[2] = 2;
    MusSeats[0].money->counts[0] = 8;
    MusSeats[1].money->counts[2] = 9;
    // Without this clear, the Answer after the pot would also answer the earlier turn-up a second
    // time.
    Outbox.clear();
    Deliver(MUS_REQUEST_MOVE, kBruno, PackWords({kBruno, MOVE_POT, 0, 0, 0}));
    EXPECT_EQ(MusSeats[1].money->counts[0], 11 + 3);
    EXPECT_EQ(MusSeats[1].money->counts[2], 9 + 2);
    EXPECT_EQ(MusSeats[0].bet->counts[0], 0);
    EXPECT_EQ(MusSeats[1].bet->counts[2], 0);
    EXPECT_EQ(MusSeats[0].money->counts[0], 8);
    Answer(MUS_ALLOW_MOVE, MUS_ACK);
    // A new hand: every card flies to the discard points, then into the deck.
    Outbox.clear();
    NewHandMus();
    // State 4 lasts while the cards fly back and 5 begins when they are in; after the start gate
    // the table rests in 6, ready for a deal.
    EXPECT_EQ(MusTable.EstadoJuego, 4);
    EXPECT_EQ(Take(MUS_NEW_GAME).size(), 1u);
    EXPECT_EQ(MusGame.MusWaitingPlayers, 1);
    RunCards();
    EXPECT_EQ(MusTable.EstadoJuego, 5);
    // The 42 left in the deck and the ten from the two hands.
    EXPECT_EQ(MusDeck.count, 52);
    EXPECT_EQ(MusPile.count, 0);
    EXPECT_EQ(CardsIn(0) + CardsIn(1), 0);
    Answer(MUS_NEW_GAME, MUS_ACK_NEW_GAME);
    Bounce();
    Answer(MUS_START, MUS_ACK_START);
    EXPECT_EQ(MusTable.EstadoJuego, 6);
}

TEST_F(CardPlayTest, ARefusedStartIsResentAtAPaceAndABoundedNumberOfTimes) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 0, {kHost, kBruno}));
    // The clock is set by hand, so the pause before a resend passes exactly when the test advances
    // it.
    plat::SetTestClock(1000);
    MusTable.EstadoJuego = ESTADO_REPARTIDO;
    StartTable();
    Bounce();
    EXPECT_EQ(MusGame.MusWaitingPlayers, 1) << "only Bruno's answer is awaited";
    int resent = 0;
    // Each round is one refusal, a step too early and a step after the pause. The loop ends when
    // the host leaves state 2; the 200 rounds are a limit in case it never does.
    for (int round = 0; round < 200 && MusTable.EstadoJuego == 2; ++round) {
        Outbox.clear();
        Deliver(MUS_DENY_START, kBruno, PackWords({kBruno}));
        Deliver(MUS_DENY_START, kBruno, PackWords({kBruno}));  // a second refusal adds nothing
        MusHostStep();
        EXPECT_TRUE(Take(MUS_START).empty()) << "not at once";
        plat::AdvanceTestClock(kMusStartResendMs);
        MusHostStep();
        // Adds up all starts found, so two sent in one round would push the total past
        // kMusStartResends.
        resent += static_cast<int>(Take(MUS_START).size());
    }
    EXPECT_EQ(resent, kMusStartResends);
    EXPECT_EQ(MusTable.EstadoJuego, 3) << "the host stops waiting for a player that keeps refusing";
    EXPECT_EQ(MusGame.MusWaitingPlayers, 0);
}

TEST_F(CardPlayTest, AGuestExecutesWhatTheHostAllowsAndDropsBadCards) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 2, {kHost, kBruno, kCarla}));
    // A guest tracks its deck as a number; the checks below follow MusTable.MusDeckCount, not the
    // cards of MusDeck.
    EXPECT_EQ(MusTable.MusDeckCount, 40);
    Deliver(MUS_ALLOW_MOVE, kHost, PackWords({kHost, MOVE_DEAL, 0, 0, 0}));
    EXPECT_EQ(MusTable.EstadoJuego, 1);
    ASSERT_EQ(Take(MUS_ACK).size(), 1u);
    EXPECT_EQ(Outbox.back().to, kHost);
    Outbox.clear();
    Deliver(MUS_GIVE_CARDS, kHost, PackWords({kHost, 2, 0, 1, 2, 3, kNone}));
    EXPECT_EQ(CardsIn(2), 4);
    EXPECT_EQ(MusTable.MusDeckCount, 36);
    EXPECT_EQ(Take(MUS_ACK).size(), 1u);
    struct Case {
        // The field answered tells whether the guest acknowledges a message it does not carry out.
        // A full-length message from the host is acknowledged even with a bad seat, slot, card or
        // action, because the host counts the answers. One that is too short or comes from another
        // player gets none, whatever name its first word gives.
        const char* what;
        DWORD type, transport;
        std::vector<BYTE> payload;
        bool answered;
    };
    const std::vector<Case> cases = {
        {"seat 4", MUS_GIVE_CARDS, kHost, PackWords({kHost, 4, 5, kNone, kNone, kNone, kNone}), true},
        {"slot 4 of a Mus hand", MUS_GIVE_CARDS, kHost, PackWords({kHost, 1, kNone, kNone, kNone, kNone, 5}), true},
        {"card 40 of a Mus deck", MUS_GIVE_CARDS, kHost, PackWords({kHost, 1, 40, kNone, kNone, kNone, kNone}), true},
        {"card 255", MUS_GIVE_CARDS, kHost, PackWords({kHost, 1, 255, kNone, kNone, kNone, kNone}), true},
        {"a card already in a hand", MUS_GIVE_CARDS, kHost, PackWords({kHost, 1, 3, kNone, kNone, kNone, kNone}), true},
        {"cards too short", MUS_GIVE_CARDS, kHost, PackWords({kHost, 1, 5, kNone}), false},
        {"cards from a player", MUS_GIVE_CARDS, kBruno, PackWords({kBruno, 1, 5, kNone, kNone, kNone, kNone}), false},
        {"one card, slot 9", MUS_GIVE_CARD, kHost, PackWords({kHost, 5, 1, 9, 6}), true},
        {"one card, card -2", MUS_GIVE_CARD, kHost, PackWords({kHost, 5, 1, 0, 0xFFFFFFFEu}), true},
        {"a flip of seat 7", MUS_ALLOW_MOVE, kHost, PackWords({kHost, MOVE_FLIP_CARD, 7, 0, 0}), true},
        {"a flip of slot 4", MUS_ALLOW_MOVE, kHost, PackWords({kHost, MOVE_FLIP_CARD, 2, 4, 0}), true},
        {"a turn-up of seat 5", MUS_ALLOW_MOVE, kHost, PackWords({kHost, MOVE_TURN_UP, 5, 0, 0}), true},
        {"action 99", MUS_ALLOW_MOVE, kHost, PackWords({kHost, 99, 0, 0, 0}), true},
        {"a move from a player", MUS_ALLOW_MOVE, kBruno, PackWords({kBruno, MOVE_FLIP_CARD, 2, 0, 0}), false},
        {"a move in the host's name", MUS_ALLOW_MOVE, kBruno, PackWords({kHost, MOVE_FLIP_CARD, 2, 0, 0}), false},
    };
    // The cases share one table: seat 1 must stay empty and seat 2 keep its four cards after each,
    // so a case that got through would also show in those after it.
    for (const Case& c : cases) {
        Outbox.clear();
        Deliver(c.type, c.transport, c.payload);
        EXPECT_EQ(CardsIn(1), 0) << c.what;
        EXPECT_EQ(CardsIn(2), 4) << c.what;
        EXPECT_EQ(MusTable.MusDeckCount, 36) << c.what;
        EXPECT_EQ(Take(MUS_ACK).size(), c.answered ? 1u : 0u) << c.what << ": the host does not wait for a dropped one";
    }
    // The start gate: refused while cards fly, confirmed once they are in.
    Outbox.clear();
    Deliver(MUS_START, kHost, PackWords({kHost}));
    // The four cards given above have not run a frame yet, so the guest refuses; the same message
    // is confirmed after RunCards.
    EXPECT_EQ(Take(MUS_DENY_START).size(), 1u);
    RunCards();
    EXPECT_EQ(MusTable.EstadoJuego, 2);
    Deliver(MUS_START, kHost, PackWords({kHost}));
    EXPECT_EQ(Take(MUS_ACK_START).size(), 1u);
    Deliver(MUS_ALL_PLAYERS_READY, kBruno, PackWords({kBruno}));
    EXPECT_EQ(MusTable.EstadoJuego, 2) << "only the host moves the table on";
    Deliver(MUS_ALL_PLAYERS_READY, kHost, PackWords({kHost}));
    EXPECT_EQ(MusTable.EstadoJuego, 3);
    // A flip the host allows, seen from seat 2: the own hand lies at screen position 0.
    Deliver(MUS_ALLOW_MOVE, kHost, PackWords({kHost, MOVE_FLIP_CARD, 2, 1, 0}));
    RunCards();
    ExpectAt(MusSeats[2].hand[1], MusSeats[2].secondRow[1], "laid down");
    EXPECT_FLOAT_EQ(MusSeats[2].secondRow[1].z - MusSeats[2].firstRow[1].z, 27) << "the own row offset";
    // A new hand: the guest counts the old cards back into its deck.
    Outbox.clear();
    Deliver(MUS_NEW_GAME, kHost, PackWords({kHost}));
    EXPECT_EQ(Take(MUS_ACK_NEW_GAME).size(), 1u);
    RunCards();
    EXPECT_EQ(MusTable.EstadoJuego, 5);
    // The 36 left and the four cards of its own hand.
    EXPECT_EQ(MusTable.MusDeckCount, 40);
    EXPECT_EQ(MusTable.MusPileCount, 0);
}

TEST_F(CardPlayTest, AJoinerLaysTheHostsTableOutAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 1, {kHost, kBruno}));
    std::vector<BYTE> info = PackWords({kHost});
    // The buffer gets its full size first, with zeros behind the sender's word. Bytes 4 to 35 hold
    // four seats of four slots, two bytes each, card number then flags; 255 as the number leaves a
    // slot empty.
    info.resize(kMusGameInfoSize, 0);
    for (int i = 4; i < 36; i += 2) info[static_cast<unsigned>(i)] = 255;
    // Four bytes of sender and eight for seat 0 come before it: 4 + 1 * 4 * 2 = 12.
    const int seat1 = 4 + 1 * 4 * 2;  // seat 1's four slots
    info[seat1 + 0] = 5, info[seat1 + 1] = CARD_HELD;
    info[seat1 + 2] = 6, info[seat1 + 3] = 0;  // laid down
    info[seat1 + 4] = 7, info[seat1 + 5] = CARD_FACE_UP;
    for (int i = 36; i < 56; ++i) info[static_cast<unsigned>(i)] = 4;
    // Three cards are out, so 40 - 3 = 37 remain in the deck; the last byte is the table state the
    // joiner takes over.
    info[56] = 37, info[57] = 0, info[58] = 3;
    Deliver(MUS_SEND_GAME_INFO, kHost, info);
    EXPECT_EQ(Take(MUS_GAME_INFO_RECEIVED).size(), 1u);
    EXPECT_FALSE(AnyHandCardMoving()) << "every card is in place at once";
    const Jugador& own = MusSeats[1];
    ExpectAt(own.hand[0], own.firstRow[0], "held");
    EXPECT_EQ(own.hand[0]->flags, CARD_HELD);
    ExpectAt(own.hand[1], own.secondRow[1], "laid down");
    EXPECT_EQ(own.hand[1]->flags, 0u);
    ExpectAt(own.hand[2], own.firstRow[2], "turned up where it was held");
    EXPECT_EQ(own.hand[2]->flags, CARD_FACE_UP);
    EXPECT_EQ(own.hand[3], nullptr);
    EXPECT_EQ(MusTable.EstadoJuego, 3);
    EXPECT_EQ(MusTable.MusDeckCount, 37);
}

TEST_F(CardPlayTest, APokerGuestGetsFiveCardsAndPlaysTheNextHand) {
    ASSERT_NO_FATAL_FAILURE(Build(POKER, 2, {kHost, kBruno, kCarla}));
    MusGame.PokerInHand[0] = 0;  // it joined during a hand
    // Card 51 is the highest number of a 52-card deck and must be accepted; 52, sent below, is the
    // first one refused.
    Deliver(MUS_GIVE_CARDS, kHost, PackWords({kHost, 2, 51, 13, 0, 26, 39}));
    EXPECT_EQ(CardsIn(2), 5);
    EXPECT_EQ(MusSeats[2].hand[0]->number, 51) << "the 13 of suit O";
    EXPECT_EQ(MusTable.MusDeckCount, 47);
    Deliver(MUS_GIVE_CARDS, kHost, PackWords({kHost, 1, 52, kNone, kNone, kNone, kNone}));
    EXPECT_EQ(CardsIn(1), 0) << "card 52 is past the Poker deck";
    RunCards();
    Outbox.clear();
    Deliver(MUS_NEW_GAME, kHost, PackWords({kHost}));
    EXPECT_EQ(Take(MUS_ACK_NEW_GAME).size(), 1u);
    // The flag was cleared above as for a player who joined during a hand; the host's new-game
    // message sets it again.
    EXPECT_EQ(MusGame.PokerInHand[0], 1) << "the next hand is its own";
    RunCards();
    EXPECT_EQ(MusTable.EstadoJuego, 5);
    EXPECT_EQ(MusTable.MusDeckCount, 52);
}

TEST_F(CardPlayTest, AGuestsDeckCountsNeverWrap) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 1, {kHost, kBruno}));
    const struct {
        // With an empty deck the pile becomes the deck before the card is taken: 0 and 12 give 12
        // - 1 = 11 and a pile of 0. With both empty the counts stay at 0, and while the deck has
        // cards the pile is left alone: 5 and 3 give 4 and 3.
        int deck, pile, deckAfter, pileAfter;
    } cases[] = {{0, 12, 11, 0}, {0, 0, 0, 0}, {5, 3, 4, 3}};
    for (const auto& c : cases) {
        MusTable.MusDeckCount = c.deck;
        MusTable.MusPileCount = c.pile;
        CountDealtCard();
        EXPECT_EQ(MusTable.MusDeckCount, c.deckAfter) << c.deck << "/" << c.pile;
        EXPECT_EQ(MusTable.MusPileCount, c.pileAfter) << c.deck << "/" << c.pile;
    }
}

TEST_F(CardPlayTest, TheHostDropsBadRequestsAndHoldsMovesWhileAJoinerWaits) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 0, {kHost, kBruno}));
    struct Case {
        const char* what;
        DWORD type, transport;
        std::vector<BYTE> payload;
    };
    // Each is sent to a host resting in state 6 and must leave no trace: no message, no change of
    // state, no awaited answer, no queued flip, no wanted card and no card in a hand.
    const std::vector<Case> cases = {
        {"a deal of a stranger", MUS_REQUEST_MOVE, kCarla, PackWords({kCarla, MOVE_DEAL, 0, 0, 0})},
        {"a move too short", MUS_REQUEST_MOVE, kBruno, PackWords({kBruno, MOVE_DEAL, 0, 0})},
        {"action 5", MUS_REQUEST_MOVE, kBruno, PackWords({kBruno, MOVE_GIVE_CARD, 0, 0, 0})},
        {"action 99", MUS_REQUEST_MOVE, kBruno, PackWords({kBruno, 99, 0, 0, 0})},
        {"a turn-up between hands", MUS_REQUEST_MOVE, kBruno, PackWords({kBruno, MOVE_TURN_UP, 0, 0, 0})},
        {"a flip between hands", MUS_FLIP_CARD, kBruno, PackWords({kBruno, 1, 1, 0, 0})},
        {"a move relayed to the host", MUS_ALLOW_MOVE, kBruno, PackWords({kBruno, MOVE_DEAL, 0, 0, 0})},
        {"cards given to the host", MUS_GIVE_CARDS, kBruno, PackWords({kBruno, 0, 1, 2, 3, 4, kNone})},
        {"a card asked for seat 6", MUS_ASK_CARD, kBruno, PackWords({kBruno, 0, 6, 0})},
        {"a card asked for slot 5", MUS_ASK_CARD, kBruno, PackWords({kBruno, 0, 1, 5})},
        {"a start confirmed unasked", MUS_ACK_START, kBruno, PackWords({kBruno})},
    };
    for (const Case& c : cases) {
        Outbox.clear();
        Deliver(c.type, c.transport, c.payload);
        EXPECT_TRUE(Outbox.empty()) << c.what;
        EXPECT_EQ(MusTable.EstadoJuego, 6) << c.what;
        EXPECT_EQ(MusGame.MusWaitingPlayers, 0) << c.what;
        EXPECT_EQ(MusTable.MusFlipCount, 0) << c.what;
        for (int s = 0; s < 4; ++s) EXPECT_FALSE(MusTable.QuiereCarta[s].seatWaits) << c.what;
        EXPECT_EQ(CardsIn(0) + CardsIn(1), 0) << c.what;
    }
    // A guest's deal request waits for the host's frame; the host then deals.
    Deliver(MUS_ASK_CARDS, kBruno, PackWords({kBruno}));
    EXPECT_EQ(MusTable.MusRepartirPedido, 1);
    // The step turns the noted wish into the host's own deal request, which goes out like any
    // other; it has to come back through Bounce before the state changes.
    MusHostStep();
    EXPECT_EQ(MusTable.MusRepartirPedido, 0);
    Bounce();
    EXPECT_EQ(MusTable.EstadoJuego, 1);
    // A joiner waiting holds every move back.
    Answer(MUS_ALLOW_MOVE, MUS_ACK);
    // All answers are in and the deal is due, so the waiting joiner alone keeps the step from
    // giving cards and the host from relaying Bruno's move.
    MusGame.MusWaitingJoin = 1;
    Outbox.clear();
    MusHostStep();
    Pump();
    Deliver(MUS_REQUEST_MOVE, kBruno, PackWords({kBruno, MOVE_COLLECT, 0, 0, 0}));
    EXPECT_TRUE(Outbox.empty());
    MusGame.MusWaitingJoin = 0;
}

// The bar's buttons 1-8 by the table state: "n" usable, "d" disabled, "=" as it was.
TEST(CardBarTest, TheButtonsFollowTheTableState) {
    SlidePanel bar{};
    CheckButton buttons[9];
    bar.buttons = buttons;
    bar.buttonCount = 9;
    // The global panel entry will point at a local variable, so the old pointer is kept and put
    // back before the test ends.
    SlidePanel* const saved = SlidePanels[6];
    SlidePanels[6] = &bar;
    const struct {
        GameStatus game;
        int state, waitingJoin;
        bool host, inHand;
        // Character b - 1 belongs to button b, as button 0, the leave button, is not in the
        // string.
        const char* states;  // buttons 1 to 8
    } cases[] = {
        {MUS, 6, 0, true, true, "nddddndd"},   {MUS, 3, 0, true, true, "dnnnnnnn"},
        {MUS, 3, 0, false, true, "dnnnnn=="},  {MUS, 3, 1, true, true, "dddddddd"},
        {MUS, 1, 0, true, true, "dddddddd"},   {MUS, 8, 0, false, true, "dddddddd"},
        {POKER, 3, 0, false, false, "dddddd=="}, {POKER, 6, 0, false, false, "dddddddd"},
        {POKER, 6, 0, false, true, "nddddndd"},
    };
    for (const auto& c : cases) {
        game_status = c.game;
        MusTable.EstadoJuego = static_cast<EstadoMesa>(c.state);
        MusGame.MusWaitingJoin = c.waitingJoin;
        MusGame.MusHost = c.host;
        MusGame.PokerInHand[0] = c.inHand;
        // Disabled, then hovered, before the step: "as it was" keeps either.
        for (const BYTE before : {BYTE{2}, BYTE{1}}) {
            for (CheckButton& b : buttons) b.state = before;
            UpdateMusBarButtons();
            for (int b = 1; b <= 8; ++b) {
                const char want = c.states[b - 1];
                // State 2 is disabled, 1 hovered and 0 plain. A usable button that was disabled
                // becomes 0, while a hovered one stays 1, so the update does not wipe out the
                // hover.
                const BYTE expected = want == 'd' ? 2 : (want == '=' ? before : (before == 2 ? 0 : 1));
                EXPECT_EQ(buttons[b].state, expected) << c.game << " state " << c.state << " button " << b;
            }
            EXPECT_EQ(buttons[0].state, before) << "the leave button is never changed";
        }
    }
    // The buttons are declared after the bar and so are destroyed before it; the bar must not
    // still point to them by then.
    bar.buttons = nullptr;
    SlidePanels[6] = saved;
    // This test has no fixture to tidy up after it, so it sets the shared globals back by hand for
    // the tests that follow.
    game_status = BRENMOOR;
    MusTable.EstadoJuego = ESTADO_SIN_MESA;
    MusGame.MusWaitingJoin = 0;
    MusGame.MusHost = 0;
}

}  // namespace
