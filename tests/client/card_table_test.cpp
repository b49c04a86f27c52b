// The card table: its piles, cards, stones and seats; the scene built from the
// sample art (card numbers, places by screen position, the camera); and the
// players' messages at the host and a guest, hostile ones dropped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Ident.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "card_table_fixture.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameNetwork.h"
#include "client/services/random.h"
#include "client/toolkit/CustomWin.h"
#include "tools/tableart/TableArt.h"
#include "video_session.h"

namespace {

// All bits set, the id used here for "no player": seats, waiting slots and seat reservations hold
// it while they are free.
constexpr DWORD kNone = 0xFFFFFFFFu;

// ---- The things on the felt ----

class TableObjectsTest : public ::testing::Test {
protected:
    // Video comes up first, then the three model files are written, and only then is the world
    // initialised, so Load can find them by name. A failed ASSERT here makes gtest skip the test
    // body but still run TearDown.
    void SetUp() override {
        ASSERT_TRUE(session_.started());
        ASSERT_EQ(Video3D.Init(), 1);
        for (const char* name : {"Maza.QLN", "amarraco.QLN", "1B.QLN"}) {
            // Picks the generator by file name; a name that is neither Maza nor 1B falls through
            // to the stone, so a new entry in the list needs its own branch.
            qln::Model m = std::string(name) == "Maza.QLN" ? tableart::Pile()
                           : std::string(name) == "1B.QLN" ? tableart::Card(1, 0)
                                                           : tableart::Stone();
            session_.folder().Write(name, qln::Write(m));
        }
        PackSet.Add("LOOSE");
        world_.materialLibrary = MemNew<MATLIB>("test", __LINE__);
        ASSERT_TRUE(world_.Init());
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the world and its models go while the 3D video is still up, and
        // the video goes last.
        world_.Delete();
        PackSet.Clear();
        ReleaseVideo3D();
    }
    // A failed load is reported but does not stop the test, and the null pointer is handed on; it
    // shows up as the first failure, before whatever follows from it.
    COMPLEX* Load(const char* file) {
        COMPLEX* m = world_.LoadComplex(file, 0x10100);
        EXPECT_NE(m, nullptr) << file;
        return m;
    }
    VideoSession session_;
    WORLD world_;
};

TEST_F(TableObjectsTest, PilesFollowTheirCountAndStayWithinTheirSlots) {
    GrupoCartas deck(40);
    // fullHeight, taken when the model is set, is the reference that the shares below are
    // multiplied by, so it must be above zero for those checks to mean anything.
    deck.SetModel(Load("Maza.QLN"));
    ASSERT_GT(deck.fullHeight, 0.0f);
    EXPECT_EQ(deck.PopTop(), nullptr) << "an empty group gives nothing";
    EXPECT_FALSE(deck.model->flags & COMPLEX_ACTIVE) << "an empty pile is hidden";
    // Each share is the count divided by the 40 cards the group was made for: 20 / 40 = 0.5 and 52
    // / 40 = 1.3, so a pile may grow past its full height.
    const struct {
        int count;
        float share;
    } heights[] = {{20, 0.5f}, {40, 1.0f}, {52, 1.3f}, {1, 1.0f / 40}};
    for (const auto& h : heights) {
        deck.ShowCount(h.count);
        EXPECT_TRUE(deck.model->flags & COMPLEX_ACTIVE);
        EXPECT_NEAR(deck.model->size.y, deck.fullHeight * h.share, 1e-3f) << h.count << " cards";
    }
    deck.ShowCount(0);
    EXPECT_FALSE(deck.model->flags & COMPLEX_ACTIVE);

    // 52 slots: a 53rd card is refused, not written past the slots.
    COMPLEX* card = Load("1B.QLN");
    // The model is shared, but each call makes a TableObject of its own in the next slot.
    for (int i = 0; i < kGroupSlots; ++i) ASSERT_TRUE(deck.AddCard(card, 0));
    EXPECT_FALSE(deck.AddCard(card, 0));
    EXPECT_EQ(deck.count, kGroupSlots);
    TableObject* top = deck.PopTop();
    ASSERT_NE(top, nullptr);
    // Taking the top card off first leaves one slot free, so this refusal can only come from the
    // duplicate and not from a full group.
    EXPECT_FALSE(deck.PushCard(deck.slots[0])) << "a card already in the group is one card in two places";
    EXPECT_TRUE(deck.PushCard(top));
    EXPECT_FALSE(deck.PushCard(top)) << "full again";
    // The test frees the cards itself through the slots. The popped card was pushed back, so it is
    // among them and is deleted once.
    for (TableObject* t : deck.slots) delete t;

    // A pile model without height keeps its scale: no division by zero.
    GrupoCartas flat(0);
    flat.SetModel(Load("Maza.QLN"));
    flat.ShowCount(5);
    EXPECT_TRUE(std::isfinite(flat.model->size.y));
}

// A shuffle has to be a permutation: no card lost, none doubled. The cards get numbers 0 to 39
// before it and are counted by number after it.
TEST_F(TableObjectsTest, ShuffleMovesEveryCardOnceAndLeavesSmallGroups) {
    GrupoCartas deck(40);
    COMPLEX* card = Load("1B.QLN");
    // With a single card there is nothing to swap, so the shuffle must leave it where it is; the
    // other 39 are added only after that check.
    ASSERT_TRUE(deck.AddCard(card, 0));
    TableObject* only = deck.slots[0];
    deck.Shuffle();
    EXPECT_EQ(deck.slots[0], only);
    for (int i = 1; i < 40; ++i) ASSERT_TRUE(deck.AddCard(card, 0));
    // Keeps the old order for two uses: counting which slots changed, and deleting each card once
    // wherever the shuffle put it.
    std::vector<TableObject*> before(deck.slots, deck.slots + 40);
    for (int i = 0; i < 40; ++i) deck.slots[i]->number = i;
    // A fixed seed, so that the threshold on moved cards below is tested against a repeatable
    // order.
    SeedRandom(3);
    deck.Shuffle();
    std::vector<int> seen(40, 0);
    int moved = 0;
    for (int i = 0; i < 40; ++i) {
        ++seen[deck.slots[i]->number];
        moved += deck.slots[i] != before[i];
    }
    // A lost card would leave a 0 here and a doubled one a 2.
    for (int n : seen) EXPECT_EQ(n, 1);
    // A random order of 40 cards leaves about one in its old slot on average, so more than 30
    // moved is a loose bound that still catches a shuffle touching only part of the deck.
    EXPECT_GT(moved, 30);
    for (TableObject* t : before) delete t;
}

// A deal moves a card from the given point to its place in the first row, a discard from its row
// to the given point. Both store a total and a step for the move and for the turn, and these are
// checked without running the animation.
TEST_F(TableObjectsTest, DealsAndDiscardsStepAlongTheirMotion) {
    Jugador seat;
    seat.firstRow[0] = {100, 0, 0};
    seat.secondRow[0] = {100, 0, 27};
    seat.dealTurn = {45, 0, -180};
    seat.discardTurn = {135, 0, 0};
    seat.DealCard(0, nullptr, 0, 0, 0);
    EXPECT_EQ(seat.hand[0], nullptr) << "no card only empties the slot";
    TableObject card;
    card.Set(Load("1B.QLN"), CARD_FACE_UP);
    seat.DealCard(0, &card, 0, 0, 0);
    EXPECT_EQ(seat.hand[0], &card);
    // The flags are compared whole, not bit by bit, so anything else left over from Set would fail
    // too.
    EXPECT_EQ(card.flags, CARD_HELD | CARD_DEALING);
    EXPECT_TRUE(card.IsMoving());
    // The length of the deal turn (45, 0, -180), about 185.5. The turn step has length 1, so the
    // turn takes about 185.5 steps, and the move of 100 is spread over the same number: about 0.54
    // a step.
    const float t = std::sqrt(45.0f * 45 + 180 * 180);
    EXPECT_NEAR(card.moveStep.x, 100 / t, 1e-4f) << "move and turn end together, timed by the turn";
    EXPECT_NEAR(card.turnStep.Length(), 1.0f, 1e-4f);

    // A deal without a turn and a discard to its own slot: finite steps.
    Jugador still;
    // dealTurn is left at zero here, so the turn cannot time the deal; the move of 10 units then
    // goes at 1 unit a step.
    still.firstRow[1] = {10, 0, 0};
    TableObject quiet;
    quiet.Set(card.model, 0);
    still.DealCard(1, &quiet, 0, 0, 0);
    EXPECT_TRUE(std::isfinite(quiet.moveStep.x));
    EXPECT_NEAR(quiet.moveStep.x, 1.0f, 1e-4f);
    // The target is the card's own place and the discard turn is zero, so both lengths are 0 and a
    // plain division would give NaN steps.
    still.DiscardCard(1, 10, 0, 0);
    EXPECT_TRUE(std::isfinite(quiet.turnStep.x) && std::isfinite(quiet.moveStep.x));

    // A face-up card leaves from the first row with turn.x 180; a laid-down
    // face-down card from the second row keeping only the y part of the turn.
    card.flags = CARD_FACE_UP;
    // The first row lies at z 0, so the way to z -100 is -100. The turn about x is 180 here, not
    // the 135 of discardTurn.
    seat.DiscardCard(0, 100, 0, -100);
    EXPECT_TRUE(card.flags & CARD_DISCARDED);
    EXPECT_FLOAT_EQ(card.turnTotal.x, 180);
    EXPECT_FLOAT_EQ(card.moveTotal.z, -100);
    // With no flags the card counts as lying face down in the second row at z 27, so the same
    // target is now -100 - 27 = -127 away.
    card.flags = 0;
    // All three parts are non-zero, so the checks can tell that only y is kept and that x and z
    // are dropped.
    seat.discardTurn = {135, 30, 10};
    seat.DiscardCard(0, 100, 0, -100);
    EXPECT_FLOAT_EQ(card.turnTotal.x, 0);
    EXPECT_FLOAT_EQ(card.turnTotal.y, 30);
    EXPECT_FLOAT_EQ(card.turnTotal.z, 0);
    EXPECT_FLOAT_EQ(card.moveTotal.z, -127);
    // Removing empties the slot, stops the motion and hides the model, but the card object stays
    // the caller's: here it lives on the stack and is read again below.
    seat.RemoveCard(0);
    EXPECT_EQ(seat.hand[0], nullptr);
    EXPECT_FALSE(card.IsMoving());
    EXPECT_FALSE(card.model->flags & COMPLEX_ACTIVE);
    seat.RemoveCard(0);  // an empty slot: nothing
    seat.DealCard(7, &card, 0, 0, 0);  // a slot outside the hand: nothing
    // The last two calls have no result to compare; the test passes if they return without a
    // crash.
    SUCCEED();
}

TEST_F(TableObjectsTest, StonesFlyToTheirTargetAndRest) {
    Amarraco stone(Load("amarraco.QLN"));
    stone.model->position = {0, 0, 0};
    // The target equals the position, so there is no way to normalise; the direction must come out
    // as zero and not as 0 / 0.
    stone.SetTargetWithSpin(0, 0, 0);
    EXPECT_EQ(stone.direction.Length(), 0.0f) << "on its own place it only spins";
    // A 3-4-5 triangle: the target is exactly 50 away, which makes the step count below
    // predictable.
    stone.SetTargetWithSpin(30, 0, 40);
    EXPECT_NEAR(stone.direction.Length(), 1.0f, 1e-5f);
    // The loop stops at 100 steps, so a stone that never arrives fails the count instead of
    // hanging the test.
    int steps = 0;
    while (stone.IsMoving() && steps < 100) stone.StepToTarget(10, 1), ++steps;
    EXPECT_EQ(steps, 6) << "five steps of 10 and the snap";
    EXPECT_FLOAT_EQ(stone.model->position.x, 30);
    EXPECT_FLOAT_EQ(stone.model->position.z, 40);
}

// ---- The scene from the sample art ----

class CardSceneTest : public CardTableFixture {
protected:
    // The game, the own seat and the host flag are globals that the scene is built from, so they
    // are set before the reset and the build. Its ASSERT only leaves this helper, which is why
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Build(GameStatus status, int seat, bool host) {
        game_status = status;
        MusGame.MusNumPlayer = seat;
        MusGame.MusHost = host;
        const std::string game = status == POKER ? "Poker" : "Mus";
        AddSearchFolder("DATA\\JUEGOS\\" + game + "\\");
        AddSearchFolder("DATA\\JUEGOS\\" + game + "\\texturas\\");
        ResetMusTable();
        ASSERT_EQ(CreateWorldMus(), 1);
    }
    // The name of the model's first object tells which art a card number got. A missing link
    // anywhere on the way gives an empty name, so the comparison fails instead of crashing.
    std::string CardName(int number) const {
        const TableObject* card = MusAllCards[number];
        return card && card->model && card->model->objects && card->model->objects->name ? card->model->objects->name : "";
    }
};

TEST_F(CardSceneTest, MusCardsStonesPlacesAndCamera) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 0, true));
    EXPECT_EQ(MusDeck.count, 40);
    // MusAllCards is indexed by card number, while MusDeck holds the order of play; only the
    // latter is shuffled.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(MusAllCards[i]->number, i);
    EXPECT_EQ(MusAllCards[40], nullptr);
    // The host shuffled the deck; the numbers stay in build order.
    EXPECT_EQ(CardName(0), "1B");
    // A Mus suit has ten cards, 1 to 7 and then 10 to 12, so index 7 is the 10. Number 39 is 3 *
    // 10 + 9: the last card, 12, of the fourth suit.
    EXPECT_EQ(CardName(7), "10B");
    EXPECT_EQ(CardName(10), "1C") << "Mus card 10 is the 1 of suit C";
    EXPECT_EQ(CardName(39), "12O");
    for (const Amarraco& s : MusStones) {
        ASSERT_NE(s.model, nullptr);
        // Seats run from 0 to 3, so place 4 belongs to none of them.
        EXPECT_EQ(s.place, 4);
    }
    EXPECT_EQ(FlyingCoin[0], nullptr) << "a Mus table has no coins";
    EXPECT_EQ(MusCameraFound, 1) << "the camera C\\xE1MARA01";
    // Seat 0's hand anchor: "1_1" moved by (-4, 0, +30), slots 36 apart in x.
    EXPECT_FLOAT_EQ(MusSeats[0].firstRow[0].x, -62);
    // Slot 3 is three steps of 36 to the right of slot 0: -62 + 108 = 46.
    EXPECT_FLOAT_EQ(MusSeats[0].firstRow[3].x, -62 + 3 * 36);
    EXPECT_FLOAT_EQ(MusSeats[0].secondRow[0].z, MusSeats[0].firstRow[0].z + 27);
    EXPECT_FLOAT_EQ(MusDeckPlace[0].x, 70) << "maza 2 is the own seat's deck place";
}

TEST_F(CardSceneTest, SeenFromSeatTwoThePlacesTurnWithTheSeats) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 2, false));
    EXPECT_FLOAT_EQ(MusDeckPlace[2].x, 70) << "maza 2 gives the own seat's place";
    // Places turn by the own seat: seat 0 seen from seat 2 is at screen position (0 - 2 + 4) % 4 =
    // 2, straight across the table.
    EXPECT_FLOAT_EQ(MusDeckPlace[0].x, -70) << "maza 4 gives seat 0's place";
    EXPECT_FLOAT_EQ(MusSeats[2].firstRow[0].x, -62) << "the own hand is always at screen position 0";
    EXPECT_FLOAT_EQ(MusDeck.model->position.x, MusDeckPlace[0].x) << "the deck starts in front of seat 0";
}

TEST_F(CardSceneTest, PokerDeckAndCoins) {
    ASSERT_NO_FATAL_FAILURE(Build(POKER, 1, false));
    EXPECT_EQ(MusTable.MusDeckSize, 52);
    EXPECT_EQ(MusTable.MusHandSize, 5);
    // Poker suits have 13 cards, so number 13 starts the second suit, and 51 = 3 * 13 + 12 is the
    // 13 of the fourth.
    EXPECT_EQ(CardName(13), "1C");
    EXPECT_EQ(CardName(51), "13O");
    for (COMPLEX* coin : FlyingCoin) {
        ASSERT_NE(coin, nullptr);
        // The coins are made with the scene but start hidden.
        EXPECT_FALSE(coin->flags & COMPLEX_ACTIVE);
    }
    EXPECT_EQ(MusStones[0].model, nullptr) << "a Poker table has no stones";
    ASSERT_NE(MusSeats[1].money, nullptr) << "a guest makes its own coins";
    EXPECT_EQ(MusSeats[1].money->counts[0], 11);
    EXPECT_FLOAT_EQ(MusSeats[1].firstRow[0].x, -31) << "Poker's own hand anchor";
}

TEST_F(CardSceneTest, AMissingDummyEndsTheGame) {
    qln::Model m = tableart::DeckDummies();
    m.dummies.pop_back();  // no "maza 4"
    // Overwrites the sample file in the fixture's folder before the scene is built, so the build
    // meets the shortened list of dummies.
    session_.folder().Write("DATA/JUEGOS/Mus/Dummies Maza.QLN", qln::Write(m));
    // The build runs in a child process, so its exit is observed without ending the test program.
    EXPECT_EXIT(Build(MUS, 0, true), ::testing::ExitedWithCode(1), "");
}

// ---- The players' messages ----

struct Sent {
    // One packet handed to the sink. The bytes are copied, because the sink gets just a pointer
    // and a size.
    DWORD type, to;
    std::vector<BYTE> data;
};
// Global because the hook is a plain function that carries no state; SetUp empties it, and tests
// clear it again before the part they count.
std::vector<Sent> SentMessages;
void Catch(DWORD type, DWORD to, const BYTE* data, DWORD size) {
    SentMessages.push_back({type, to, std::vector<BYTE>(data, data + size)});
}

class CardProtocolTest : public ::testing::Test {
protected:
    static constexpr DWORD kHost = 11, kBruno = 22, kCarla = 33;
    // The table code works on globals, so every test starts by setting them to the same state: a
    // running Mus table hosted by the own player at seat 0, with the other seats and the waiting
    // slots free.
    void SetUp() override {
        MusPacketSinkHook = Catch;
        SentMessages.clear();
        OwnPlayerId = kHost;
        game_status = MUS;
        MusGame.MusHost = 1;
        MusGame.MusHostId = kHost;
        MusTable.MusTableRunning = 1;
        for (int k = 0; k < 4; ++k)
            MusGame.MusPlayer[k] = MusGame.MusPlayerJoin[k] = MusGame.MusSeatReservation[k] = kNone;
        MusGame.MusPlayer[0] = kHost;
        MusGame.MusPlayers = 1;
        MusGame.MusWaitingJoin = MusGame.MusWaitingPlayers = 0;
    }
    void TearDown() override {
        // Join-request windows a test left open are closed, so that FindWin in the next test
        // cannot find an old one.
        for (DWORD id = 21; id <= 28; ++id) CloseWin(FindWin(id));
        MusPacketSinkHook = nullptr;
        MusTable.MusTableRunning = 0;
        MusGame.MusHost = 0;
        MusGame.MusHostId = kNone;
        MiniGameJoinPending = 0;
        game_status = BRENMOOR;
        OwnPlayerId = 0;
    }
    // A player packet as the library delivers it: from `transport`, the payload's own sender inside.
    static DWORD Deliver(DWORD type, DWORD transport, const std::vector<BYTE>& payload) {
        return DeliverToTable(type, transport, payload);
    }
    // Counts the packets of one type since SentMessages was last cleared.
    static int Count(DWORD type) {
        int n = 0;
        for (const Sent& s : SentMessages) n += s.type == type;
        return n;
    }
};

TEST_F(CardProtocolTest, TheHostSeatsAJoinerThroughItsWindowAndTheTableInfo) {
    // The way to a seat: the request takes a waiting slot and opens a window, the host's button
    // sends the offer, "ready" brings the table info, and "received" seats the player.
    Deliver(MUS_REQUEST_JOIN, kBruno, PackWords({kBruno}));
    EXPECT_EQ(MusGame.MusPlayerJoin[1], kBruno);
    EXPECT_EQ(MusGame.MusWaitingJoin, 1);
    ASSERT_NE(FindWin(23), nullptr) << "the join-request window of waiting slot 1";
    // The button chooses the seat: 7 gives seat 1, 9 gives seat 2. The window number follows the
    // waiting slot, 23 for slot 1 and 24 for slot 2.
    OnJoinRequestButtonMus(23, 7);  // the opponent's seat
    ASSERT_EQ(Count(MUS_LETS_JOIN), 1);
    EXPECT_EQ(SentMessages.back().data, PackWords({kHost, 3, 1}));
    EXPECT_EQ(FindWin(23), nullptr);
    Deliver(MUS_PLAYER_READY, kBruno, PackWords({kBruno}));
    ASSERT_EQ(Count(MUS_SEND_GAME_INFO), 1);
    EXPECT_EQ(SentMessages.back().data.size(), kMusGameInfoSize);
    Deliver(MUS_GAME_INFO_RECEIVED, kBruno, PackWords({kBruno}));
    // Only now is Bruno checked as seated: the players go from 1 to 2 and the waiting count falls
    // back to 0.
    EXPECT_EQ(MusGame.MusPlayer[1], kBruno);
    EXPECT_EQ(MusGame.MusPlayers, 2);
    EXPECT_EQ(MusGame.MusWaitingJoin, 0);
    // A chat line is relayed unchanged, percent signs and all, to the others but the speaker.
    Deliver(MUS_REQUEST_JOIN, kCarla, PackWords({kCarla}));
    ASSERT_NE(FindWin(24), nullptr) << "slot 1's seat is taken: the second waiting slot";
    OnJoinRequestButtonMus(24, 9);  // the partner's seat
    Deliver(MUS_GAME_INFO_RECEIVED, kCarla, PackWords({kCarla}));
    EXPECT_EQ(MusGame.MusPlayer[2], kCarla);
    SentMessages.clear();
    std::vector<BYTE> chat = PackWords({kBruno});
    // The text holds format specifiers, so any step that used it as a format string would change
    // it or crash.
    for (char c : std::string("100%s%n")) chat.push_back(static_cast<BYTE>(c));
    chat.insert(chat.end(), {0, 0, 0, 0});
    Deliver(MUS_REQUEST_CHAT, kBruno, chat);
    // Three are seated, yet one packet goes out: the host does not send to itself, and the speaker
    // is left out.
    ASSERT_EQ(Count(MUS_CHAT), 1);
    EXPECT_EQ(SentMessages.back().to, kCarla);
    // The relayed packet has 12 bytes before the text, where the request had just the 4 of its
    // sender.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(SentMessages.back().data.data() + 12)), "100%s%n");
    // The seated player leaves.
    Deliver(REQUEST_MUS_QUIT, kBruno, PackWords({kBruno}));
    EXPECT_EQ(MusGame.MusPlayer[1], kNone);
    EXPECT_EQ(MusGame.MusPlayers, 2);
}

TEST_F(CardProtocolTest, HostileMessagesChangeNothing) {
    // Seats Bruno directly, without the handshake, so that no packet or window exists before the
    // first case.
    MusGame.MusPlayer[1] = kBruno;
    MusGame.MusPlayers = 2;
    struct Case {
        // The transport is the player the packet really came from; the payload carries the sender
        // it claims. The first two cases make the two differ.
        const char* what;
        DWORD type, transport;
        std::vector<BYTE> payload;
    };
    // Sender plus 20 letters and no zero byte: reading the text as a C string would run past the
    // packet.
    std::vector<BYTE> noNul = PackWords({kBruno});
    noNul.insert(noNul.end(), 20, 'x');
    // Padded to the full size, so the length alone cannot be what gets it dropped.
    std::vector<BYTE> info = PackWords({kHost});
    info.resize(kMusGameInfoSize, 0);
    const std::vector<Case> cases = {
        {"a forged sender", REQUEST_MUS_QUIT, kCarla, PackWords({kBruno})},
        {"in the host's own name", REQUEST_MUS_QUIT, kBruno, PackWords({kHost})},
        {"shorter than its sender", REQUEST_MUS_QUIT, kBruno, {1, 2}},
        {"a quit only the host sends", MUS_QUIT, kBruno, PackWords({kBruno, 1, kBruno})},
        {"not seated", REQUEST_MUS_QUIT, kCarla, PackWords({kCarla})},
        {"a chat without its end", MUS_REQUEST_CHAT, kBruno, noNul},
        {"table info to the host", MUS_SEND_GAME_INFO, kBruno, info},
        {"an unknown type", 6999, kBruno, PackWords({kBruno})},
        {"an ack from a stranger", MUS_ACK, kCarla, PackWords({kCarla})},
        {"the table received from no joiner", MUS_GAME_INFO_RECEIVED, kCarla, PackWords({kCarla})},
        {"a player ready from no joiner", MUS_PLAYER_READY, kCarla, PackWords({kCarla})},
    };
    for (const Case& c : cases) {
        SentMessages.clear();
        // A dropped message still returns 1. The seats are not reset between cases, so the state
        // checked is also what the earlier cases left behind.
        EXPECT_EQ(Deliver(c.type, c.transport, c.payload), 1u) << c.what;
        EXPECT_EQ(MusGame.MusPlayer[0], kHost) << c.what;
        EXPECT_EQ(MusGame.MusPlayer[1], kBruno) << c.what;
        EXPECT_EQ(MusGame.MusPlayer[2], kNone) << c.what;
        EXPECT_EQ(MusGame.MusPlayers, 2) << c.what;
        EXPECT_EQ(MusGame.MusWaitingJoin, 0) << c.what;
        EXPECT_EQ(MusGame.MusWaitingPlayers, 0) << c.what;
        EXPECT_TRUE(SentMessages.empty()) << c.what;
        EXPECT_EQ(MusTable.MusTableRunning, 1) << c.what;
    }
    // A fourth joiner while the three seats and waiting slots are taken is refused at once.
    MusGame.MusPlayer[2] = kCarla;
    MusGame.MusPlayer[3] = 44;
    Deliver(MUS_REQUEST_JOIN, 55, PackWords({55}));
    // The loop cleared the list before its last case and found it empty after it, so this counts
    // the new refusal alone.
    ASSERT_EQ(Count(MUS_DENY_JOIN), 1);
    EXPECT_EQ(SentMessages.back().to, 55u);
}

// A joiner waiting for the host's answer cannot seat itself: its ready and
// received messages before the answer get no table info and no seat, not
// even the seat an earlier joiner of its waiting slot was given.
TEST_F(CardProtocolTest, AJoinerTheHostHasNotAnsweredCannotSeatItself) {
    Deliver(MUS_REQUEST_JOIN, kBruno, PackWords({kBruno}));
    OnJoinRequestButtonMus(23, 9);  // Bruno, of waiting slot 1, takes the partner's seat 2
    // Bruno sends no "ready" here: once the host has given him a seat, "received" is enough to sit
    // down.
    Deliver(MUS_GAME_INFO_RECEIVED, kBruno, PackWords({kBruno}));
    ASSERT_EQ(MusGame.MusPlayer[2], kBruno);
    constexpr DWORD kEve = 66;
    Deliver(MUS_REQUEST_JOIN, kEve, PackWords({kEve}));
    // Waiting slot and seat are separate numbers: Bruno waited in slot 1 but sits in seat 2. Eve
    // now gets the same slot, so a seat remembered from Bruno's time would lead her to seat 2.
    ASSERT_EQ(MusGame.MusPlayerJoin[1], kEve) << "seat 1 is free: Eve waits in slot 1";
    SentMessages.clear();
    Deliver(MUS_PLAYER_READY, kEve, PackWords({kEve}));
    Deliver(MUS_GAME_INFO_RECEIVED, kEve, PackWords({kEve}));
    EXPECT_EQ(Count(MUS_SEND_GAME_INFO), 0) << "the table went to a joiner nobody accepted";
    EXPECT_EQ(MusGame.MusPlayer[1], kNone);
    EXPECT_EQ(MusGame.MusPlayer[2], kBruno) << "Eve took Bruno's seat";
    EXPECT_EQ(MusGame.MusPlayers, 2);
    EXPECT_EQ(MusGame.MusWaitingJoin, 1) << "Eve still waits for the answer";
    // Once the host gives her the opponent's seat, she sits down.
    OnJoinRequestButtonMus(23, 7);
    Deliver(MUS_PLAYER_READY, kEve, PackWords({kEve}));
    EXPECT_EQ(Count(MUS_SEND_GAME_INFO), 1);
    Deliver(MUS_GAME_INFO_RECEIVED, kEve, PackWords({kEve}));
    EXPECT_EQ(MusGame.MusPlayer[1], kEve);
    EXPECT_EQ(MusGame.MusPlayer[2], kBruno);
    EXPECT_EQ(MusGame.MusWaitingJoin, 0);
}

TEST_F(CardProtocolTest, AGuestDropsBadOffersAndBadTableInfo) {
    // Turns the fixture's host into a guest who has asked for a seat and has no table yet.
    OwnPlayerId = kBruno;
    MusGame.MusHost = 0;
    MusGame.MusHostId = kHost;
    MusTable.MusTableRunning = 0;
    game_status = BRENMOOR;
    MiniGameJoinPending = 1;
    // An offer of seat 7 is refused, as is one from another player.
    Deliver(MUS_LETS_JOIN, kHost, PackWords({kHost, 3, 7}));
    Deliver(MUS_LETS_JOIN, kCarla, PackWords({kCarla, 3, 1}));
    // Each bad offer is answered with a refusal, but the request stays pending, so the guest can
    // still take a proper offer from the host.
    EXPECT_EQ(Count(MUS_DENY_JOIN), 2);
    EXPECT_EQ(MiniGameJoinPending, 1);
    // Table info: a card out of the deck or twice is dropped, not dealt.
    MusTable.MusTableRunning = 1;
    game_status = MUS;
    TableObject cards[2];
    MusAllCards[0] = &cards[0];
    MusAllCards[1] = &cards[1];
    SentMessages.clear();
    for (BYTE bad : {BYTE{40}, BYTE{0}}) {
        std::vector<BYTE> info = PackWords({kHost});
        // Everything after the 4-byte sender is filled with 255, so the two cards set below are
        // the only ones named. Hand slots are two bytes apart, at 4 and 6 for seat 0.
        info.resize(kMusGameInfoSize, 255);
        info[4] = 0;  // seat 0 slot 0: card 0
        info[6] = bad;  // seat 0 slot 1: card 40 (outside the Mus deck) or card 0 again
        Deliver(MUS_SEND_GAME_INFO, kHost, info);
        // Card 0 in the first slot is valid in the first round, yet it is not dealt either: one
        // bad card rejects the whole table info.
        EXPECT_EQ(MusSeats[0].hand[0], nullptr);
        EXPECT_EQ(MusSeats[0].hand[1], nullptr);
    }
    EXPECT_EQ(Count(MUS_GAME_INFO_RECEIVED), 0);
    // The cards are locals of this test, so the global table must let go of them before they go
    // out of scope.
    MusAllCards[0] = MusAllCards[1] = nullptr;
}

}  // namespace

namespace {

// MiniGameKind picks the folder, 3 for Mus and 4 for Poker, and the slots run from 0 to 7. The
// kind is a global, so it is set back to 0 at the end.
TEST(CardTableSlotsTest, SlotFilesByGameAndSlot) {
    char path[64];
    MiniGameKind = 3;
    ASSERT_TRUE(CardTableSlotPath(0, path, sizeof path));
    EXPECT_STREQ(path, "Partidas\\Mus\\slot0.game");
    MiniGameKind = 4;
    ASSERT_TRUE(CardTableSlotPath(7, path, sizeof path));
    EXPECT_STREQ(path, "Partidas\\Poker\\slot7.game");
    EXPECT_FALSE(CardTableSlotPath(8, path, sizeof path));
    EXPECT_FALSE(CardTableSlotPath(-1, path, sizeof path));
    // The Poker path for slot 0 needs 25 characters and its zero byte, so a buffer of 10 must be
    // refused rather than filled with part of it.
    EXPECT_FALSE(CardTableSlotPath(0, path, 10)) << "a path cut short is no path";
    MiniGameKind = 1;
    EXPECT_FALSE(CardTableSlotPath(0, path, sizeof path)) << "chess has its own slots";
    MiniGameKind = 0;
}

}  // namespace
