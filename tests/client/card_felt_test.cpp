// The card table's felt under the hand: Poker's coin counts and stacks, the
// pointer's geometry, stone places, the mouse step over the sample scene
// (deck, stones, coins), the felt's messages at the host and a guest, and
// the table's saved games with hostile files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Ident.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "Orvane/math3d.h"
#include "ZRN2Library/ZRN2.h"
#include "card_table_fixture.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/services/random.h"
#include "client/toolkit/GameMouse.h"
#include "platform/rand.h"
#include "tools/tableart/TableArt.h"

namespace {

constexpr DWORD kNone = 0xFFFFFFFFu;

// ---- Counts ----

TEST(CoinCountsTest, MoneyEndsInItsDisplayFormWhateverTheCounts) {
    const struct {
        int in[3], out[3];
    } cases[] = {
        {{11, 11, 11}, {11, 11, 11}},
        {{25, 0, 0}, {15, 1, 0}},
        {{5, 5, 5}, {15, 14, 4}},
        {{3, 0, 0}, {3, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 0, 7}, {10, 9, 6}},
        // Once endless: silver and gold below 0 with bronze below 9. Negatives are refused as 0.
        {{5, -1, -1}, {5, 0, 0}},
        {{-3, -7, 2}, {10, 9, 1}},
        {{-100, 30, -5}, {10, 19, 1}},
    };
    for (const auto& c : cases) {
        CoinSet money;
        money.money = 1;
        for (int k = 0; k < 3; ++k) money.counts[k] = c.in[k];
        MoneyUpdate(&money);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(money.counts[k], c.out[k]) << c.in[0] << "/" << c.in[1] << "/" << c.in[2] << " kind " << k;
    }
    // Every byte count a peer or a file can give ends, keeping its value.
    for (int b = 0; b < 256; b += 17)
        for (int s = 0; s < 256; s += 23)
            for (int g = 0; g < 256; g += 51) {
                CoinSet money;
                money.money = 1;
                money.counts[0] = b, money.counts[1] = s, money.counts[2] = g;
                MoneyUpdate(&money);
                EXPECT_EQ(CoinSetValue(&money), b + 10 * s + 100 * g);
            }
}

TEST(CoinCountsTest, BetsChangeAndNeverGoBelowZero) {
    const struct {
        int in[3], out[3];
    } cases[] = {{{10, 9, 0}, {0, 0, 1}}, {{11, 0, 0}, {11, 0, 0}}, {{10, 0, 3}, {0, 1, 3}}, {{0, 10, 0}, {0, 0, 1}}};
    for (const auto& c : cases) {
        CoinSet bet;
        for (int k = 0; k < 3; ++k) bet.counts[k] = c.in[k];
        BetUpdate(&bet);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(bet.counts[k], c.out[k]) << k;
    }
    CoinSet bet;
    EXPECT_FALSE(BetSubtract(&bet, 0, 1)) << "no coin is taken from an empty stack";
    EXPECT_EQ(bet.counts[0], 0);
    BetAdd(&bet, 2, 1);
    BetAdd(&bet, 1, 2);
    BetAdd(&bet, 0, 3);
    BetAdd(&bet, 3, 50);  // no such kind
    BetAdd(&bet, -1, 50);
    EXPECT_EQ(CoinSetValue(&bet), 123);
    EXPECT_TRUE(BetSubtract(&bet, 2, 1));
    EXPECT_FALSE(BetSubtract(&bet, 2, 1));
    CoinSet money;
    money.money = 1;
    EXPECT_FALSE(MoneySubtract(&money, 1, 1));
    EXPECT_FALSE(MoneySubtract(nullptr, 1, 1));
    // The pot: a seat's bet into another's money, the bet emptied.
    Jugador bettor, winner;
    bettor.CreateBet(4, 1, 2, 0);
    winner.CreateMoney(11, 11, 11, 0);
    BetIntoMoney(bettor, winner);
    EXPECT_EQ(CoinSetValue(bettor.bet), 0);
    EXPECT_EQ(CoinSetValue(winner.money), 1221 + 214);
    Jugador empty;
    BetIntoMoney(empty, winner);  // no bet: nothing
    EXPECT_EQ(CoinSetValue(winner.money), 1435);
}

// ---- Geometry and stone places ----

TEST(FeltGeometryTest, HullAndPointInside) {
    // A square's corners with two inner points: the hull keeps the corners.
    float pts[7][2] = {{10, 10}, {50, 12}, {30, 30}, {52, 50}, {12, 48}, {25, 20}, {0, 0}};
    const int last = ConvexHull2D(pts, 6);
    ASSERT_EQ(last, 3) << "four hull points";
    EXPECT_TRUE(PointInConvexPolygon(pts, 4, 31, 29));
    EXPECT_TRUE(PointInConvexPolygon(pts, 4, 45, 40));
    EXPECT_FALSE(PointInConvexPolygon(pts, 4, 70, 45));
    EXPECT_FALSE(PointInConvexPolygon(pts, 4, 5, 60));
    // An outline with level and upright edges: a point straight below or beside it is outside.
    const float box[4][2] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}};
    EXPECT_TRUE(PointInConvexPolygon(box, 4, 20, 30));
    EXPECT_FALSE(PointInConvexPolygon(box, 4, 40, 300));
    EXPECT_FALSE(PointInConvexPolygon(box, 4, 300, 25));
    // A box seen edge-on projects to a line: fewer than three hull points.
    // A box seen edge-on projects to a line, a box far away to one point: never under the pointer.
    float line[9][2] = {{0, 0}, {30, 30}, {0, 0}, {30, 30}, {0, 0}, {30, 30}, {0, 0}, {30, 30}, {0, 0}};
    const int n = ConvexHull2D(line, 8) + 1;
    for (const auto& at : {std::pair{15.0f, 15.0f}, std::pair{20.0f, 0.0f}, std::pair{-40.0f, 90.0f}})
        EXPECT_FALSE(PointInConvexPolygon(line, n, at.first, at.second)) << at.first << "," << at.second;
    float dot[9][2] = {};
    EXPECT_EQ(ConvexHull2D(dot, 8) + 1, 1);
    // A card at rest in the own hand as the table's camera projects its box:
    // the corners of its face and of its back lie a fraction of a point
    // apart. The hull keeps all four corners of the card; its middle, and a
    // point near each corner, lie inside.
    float card[9][2] = {{316.758667f, 348.934509f}, {344.850189f, 348.934509f}, {344.885651f, 349.152924f},
                        {316.754059f, 349.152924f}, {316.748383f, 308.162445f}, {344.928864f, 308.162415f},
                        {344.964539f, 308.323181f}, {316.743744f, 308.323181f}};
    const int c = ConvexHull2D(card, 8) + 1;
    ASSERT_GE(c, 4);
    EXPECT_LT(card[0][1], 308.2f) << "the hull starts at the top";
    for (const auto& at : {std::pair{330.0f, 328.0f}, std::pair{319.0f, 311.0f}, std::pair{342.0f, 311.0f},
                           std::pair{342.0f, 346.0f}, std::pair{319.0f, 346.0f}})
        EXPECT_TRUE(PointInConvexPolygon(card, c, at.first, at.second)) << at.first << "," << at.second;
    EXPECT_FALSE(PointInConvexPolygon(card, c, 314.0f, 346.0f));
    EXPECT_FALSE(PointInConvexPolygon(card, c, 330.0f, 352.0f));
    const float p[2] = {0, 0}, right[2] = {5, 0}, up[2] = {0, 5}, left[2] = {-5, 0}, down[2] = {0, -5};
    EXPECT_FLOAT_EQ(PseudoAngle(p, right), 0);
    EXPECT_FLOAT_EQ(PseudoAngle(p, up), 1);
    EXPECT_FLOAT_EQ(PseudoAngle(p, left), 2);
    EXPECT_FLOAT_EQ(PseudoAngle(p, down), 3);
}

TEST(StonePlacesTest, FreePointsStayInTheirPlaceEvenWhenCrowded) {
    for (int p = 0; p < 5; ++p) MusStonePlace[p] = {100.0f * static_cast<float>(p), 5, -40};
    plat::srand(7);
    const float radius[5] = {15, 20, 20, 20, 25};
    for (int p = 0; p < 5; ++p) {
        // Twenty stones aimed at the very centre: after 200 tries any point of the place serves.
        for (Amarraco& s : MusStones) s.target = MusStonePlace[p];
        for (int k = 0; k < 20; ++k) {
            const VECTOR v = StonePlacePosition(p);
            EXPECT_LE((v - MusStonePlace[p]).Length(), radius[p] + 1e-3f) << "place " << p;
            EXPECT_FLOAT_EQ(v.y, 5);
        }
    }
    // A place from outside (255 of a bad file) never indexes past the places.
    const VECTOR v = StonePlacePosition(255);
    EXPECT_LE((v - MusStonePlace[4]).Length(), 25.001f);
    for (Amarraco& s : MusStones) s = Amarraco();
}

// ---- The sample scene under the pointer ----

struct Sent {
    DWORD type, to;
    std::vector<DWORD> words;
};
std::vector<Sent> SentFelt;
void Catch(DWORD type, DWORD to, const BYTE* data, DWORD size) {
    Sent s{type, to, {}};
    for (DWORD i = 0; i + 4 <= size; i += 4)
        s.words.push_back(static_cast<DWORD>(data[i] | data[i + 1] << 8 | data[i + 2] << 16) |
                          static_cast<DWORD>(data[i + 3]) << 24);
    SentFelt.push_back(s);
}

class CardFeltTest : public CardTableFixture {
protected:
    static constexpr DWORD kHost = 11, kBruno = 22, kCarla = 33;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CardTableFixture::SetUp());
        MusPacketSinkHook = Catch;
        SentFelt.clear();
    }
    // The table of a game seen from a seat, the host or a guest, with Bruno (seat 1) and Carla (seat 2).
    void Build(GameStatus status, int seat, bool host) {
        game_status = status;
        MiniGameKind = status == POKER ? 4 : 3;
        MusGame.MusNumPlayer = seat;
        MusGame.MusHost = host;
        OwnPlayerId = host ? kHost : (seat == 1 ? kBruno : kCarla);
        MusGame.MusHostId = kHost;
        AddSearchFolder(std::string("DATA\\JUEGOS\\") + (status == POKER ? "Poker" : "Mus") + "\\");
        ResetMusTable();
        ASSERT_EQ(CreateWorldMus(), 1);
        ASSERT_NE(MusWorld.currentCamera, nullptr);
        // The view and the projection as the table's first frame leaves them.
        MusWorld.currentCamera->Update();
        MATRIX projection;
        MusWorld.currentCamera->GetProjection(projection);
        for (int k = 0; k < 4; ++k) MusGame.MusPlayer[k] = kNone;
        MusGame.MusPlayer[0] = kHost, MusGame.MusPlayer[1] = kBruno, MusGame.MusPlayer[2] = kCarla;
        MusGame.MusPlayers = 3;
        MusGame.MusWaitingJoin = MusGame.MusWaitingPlayers = 0;
        MusTable.MusTableRunning = 1;
        MusTable.EstadoJuego = ESTADO_JUGANDO;
        MusGame.PokerInHand[0] = 1;
    }
    static void PointAt(const VECTOR& v) {
        float x, y;
        MusWorld.currentCamera->ProjectXY(v, &x, &y);
        MouseState.X = static_cast<int>(std::lround(x));
        MouseState.Y = static_cast<int>(std::lround(y));
    }
    // Points within a model's box as the camera shows it, found without the
    // pointer test's hull: its middle, and points between the middle and each
    // projected corner and the middle of each pair of corners.
    static std::vector<std::pair<float, float>> PointsInside(COMPLEX* model) {
        model->frameStamp = FrameState.frameStamp + 1;
        model->UpdateMatrix();
        BBOX box, placed;
        for (int i = 0; i < 8; ++i) box.corner[i] = model->localBox[i];
        box.Transform(model->matrix, placed);
        float corner[8][2];
        float cx = 0, cy = 0;
        for (int i = 0; i < 8; ++i) {
            MusWorld.currentCamera->ProjectXY(placed.corner[i], &corner[i][0], &corner[i][1]);
            cx += corner[i][0] / 8, cy += corner[i][1] / 8;
        }
        std::vector<std::pair<float, float>> out{{cx, cy}};
        const auto toward = [&](float x, float y, float s) { out.emplace_back(cx + s * (x - cx), cy + s * (y - cy)); };
        for (int i = 0; i < 8; ++i)
            for (float s : {0.3f, 0.6f, 0.85f}) toward(corner[i][0], corner[i][1], s);
        for (int i = 0; i < 8; ++i)
            for (int j = i + 1; j < 8; ++j)
                for (float s : {0.5f, 0.85f}) toward((corner[i][0] + corner[j][0]) / 2, (corner[i][1] + corner[j][1]) / 2, s);
        return out;
    }
    static void Step(bool down) {
        MouseState.LeftDown = down;
        HandleMouseMus();
    }
    static void Deliver(DWORD type, DWORD from, std::initializer_list<DWORD> words) {
        DeliverToTable(type, from, PackWords(words));
    }
    static int Count(DWORD type) {
        int n = 0;
        for (const Sent& s : SentFelt) n += s.type == type;
        return n;
    }
};

TEST_F(CardFeltTest, TheDeckFollowsThePointerAndLandsAtTheNearestPlace) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 1, false));
    MusDeck.model->position = MusDeckPlace[0];
    MusTable.PosMazoInicial = 0;
    // In a waiting state the press takes nothing.
    MusTable.EstadoJuego = ESTADO_REPARTIDO;
    PointAt(MusDeck.model->position);
    Step(true);
    EXPECT_FALSE(MusTable.MusDeckHeld);
    Step(false);
    MusTable.EstadoJuego = ESTADO_JUGANDO;
    Step(true);
    ASSERT_TRUE(MusTable.MusDeckHeld) << "a press over the deck picks it up";
    EXPECT_EQ(MiniGameMouse.leftPressed, 1);
    PointAt(MusDeckPlace[2] + VECTOR{10, 0, 5});
    Step(true);
    EXPECT_NEAR(MusDeck.model->position.x, MusDeckPlace[2].x + 10, 8) << "it follows the pointer over the felt";
    Step(false);
    EXPECT_FALSE(MusTable.MusDeckHeld);
    EXPECT_EQ(MiniGameMouse.leftReleased, 1);
    EXPECT_EQ(MusTable.PosMazoInicial, 2);
    ASSERT_EQ(Count(MUS_DROP_DECK), 1);
    EXPECT_EQ(SentFelt.back().to, kHost);
    EXPECT_EQ(SentFelt.back().words[1], 2u);
    // Dropped far from every place it goes back where it came from, and that place is sent.
    for (int i = 0; i < 400; ++i) MusDeck.Step(1);
    PointAt(MusDeck.model->position);
    Step(true);
    ASSERT_TRUE(MusTable.MusDeckHeld);
    // A point of the felt at least 80 from every deck place.
    VECTOR away{0, MusTableHeight, 0};
    for (float x = -150; x <= 150; x += 10)
        for (float z = -150; z <= 150; z += 10) {
            bool far = true;
            for (const VECTOR& p : MusDeckPlace) far = far && (VECTOR{x, MusTableHeight, z} - p).Length() >= 80;
            if (far) away = {x, MusTableHeight, z}, x = z = 1000;
        }
    PointAt(away);
    Step(true);
    Step(false);
    EXPECT_EQ(MusTable.PosMazoInicial, 2);
    EXPECT_EQ(SentFelt.back().words[1], 2u);
}

TEST_F(CardFeltTest, AStoneIsTakenNearAPlaceAndThrownToTheDropPlace) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 0, true));
    // A press away from every stone place takes nothing.
    PointAt(MusDeckPlace[1]);
    Step(true);
    EXPECT_FALSE(MusTable.MusPieceHeld);
    Step(false);
    PointAt(MusStones[5].model->position);
    Step(true);
    ASSERT_TRUE(MusTable.MusPieceHeld);
    const int held = MusTable.MusHeldStone;
    ASSERT_GE(held, 0);
    EXPECT_EQ(MusTable.MusGrabOrigin, 4);
    PointAt(MusStonePlace[1]);
    Step(true);
    Step(false);
    EXPECT_FALSE(MusTable.MusPieceHeld);
    EXPECT_EQ(MusTable.MusHeldStone, -1);
    EXPECT_EQ(MusStones[held].place, 1);
    EXPECT_LE((MusStones[held].target - MusStonePlace[1]).Length(), 20.001f);
    // The host relays its own drop to the guests only.
    EXPECT_EQ(Count(MUS_MOVE_STONE), 2);
    for (const Sent& s : SentFelt) EXPECT_NE(s.to, kHost);
}

TEST_F(CardFeltTest, APokerCoinLeavesItsStackAtOnceAndFliesToTheOtherArea) {
    ASSERT_NO_FATAL_FAILURE(Build(POKER, 1, false));
    CoinSet* money = MusSeats[1].money;
    CoinSet* bet = MusSeats[1].bet;
    ASSERT_NE(money, nullptr);
    ASSERT_NE(bet, nullptr);
    ASSERT_NE(money->stacks[6], nullptr);
    EXPECT_EQ(CoinSetValue(money), 1221);
    // Stacks follow their counts: hidden at 0, then n coins high.
    ASSERT_GT(money->coinHeight, 0.0f);
    BetAdd(bet, 2, 3);
    EXPECT_NEAR(bet->stacks[2]->size.y, 3 * bet->coinHeight, 1e-3f);
    BetSubtract(bet, 2, 3);
    EXPECT_FALSE(bet->stacks[2]->flags & COMPLEX_ACTIVE);
    BetAdd(bet, 2, 5);
    EXPECT_TRUE(bet->stacks[2]->flags & COMPLEX_ACTIVE);
    EXPECT_NEAR(bet->stacks[2]->size.y, 5 * bet->coinHeight, 1e-3f);
    BetSubtract(bet, 2, 5);

    // The deck out of the way, across the table; then a gold coin from the money to the bet.
    MusDeck.model->position = MusDeckPlace[3];
    PointAt(money->stacks[4]->position);
    Step(true);
    ASSERT_TRUE(MusTable.MusPieceHeld);
    EXPECT_FALSE(MusTable.MusDeckHeld);
    EXPECT_EQ(MusTable.MusHeldPiece, FlyingCoin[2]);
    EXPECT_EQ(money->counts[2], 10) << "the coin leaves the money at once";
    PointAt(bet->stacks[2]->position);
    Step(true);
    Step(false);
    EXPECT_FALSE(MusTable.MusPieceHeld);
    ASSERT_EQ(Count(MUS_DROP_COIN), 1);
    EXPECT_EQ(SentFelt.back().words, (std::vector<DWORD>{kBruno, 1, 4, 2}));
    ASSERT_TRUE(CoinFlying());
    for (int i = 0; i < 1000 && CoinFlying(); ++i) StepFlyingCoin(2);
    EXPECT_FALSE(CoinFlying());
    EXPECT_EQ(bet->counts[2], 1) << "the coin lands in the bet";
    // Taken from the money and dropped on the money: it flies back, nothing is sent.
    SentFelt.clear();
    PointAt(money->stacks[4]->position);
    Step(true);
    ASSERT_TRUE(MusTable.MusPieceHeld);
    Step(false);
    for (int i = 0; i < 1000 && CoinFlying(); ++i) StepFlyingCoin(2);
    EXPECT_EQ(money->counts[2], 10);
    EXPECT_EQ(Count(MUS_DROP_COIN), 0);
    // A stack model without height is shown but never scaled: no division by its zero extent.
    COMPLEX* flat = bet->stacks[0];
    flat->max.y = flat->min.y;
    BetAdd(bet, 0, 4);
    EXPECT_TRUE(flat->flags & COMPLEX_ACTIVE);
    EXPECT_TRUE(std::isfinite(flat->size.y) && std::isfinite(flat->max.y));
}

TEST_F(CardFeltTest, TheHostRelaysDropsAndRefusesBadOnes) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 0, true));
    Deliver(MUS_DROP_DECK, kBruno, {kBruno, 3});
    EXPECT_EQ(MusTable.PosMazoInicial, 3) << "the host moves its own deck";
    ASSERT_EQ(Count(MUS_MOVE_DECK), 1);
    EXPECT_EQ(SentFelt[0].to, kCarla) << "to every guest but the dropper";
    SentFelt.clear();
    const struct {
        DWORD type, from;
        std::vector<DWORD> words;
    } bad[] = {
        {MUS_DROP_DECK, kBruno, {kBruno, 4}},
        {MUS_DROP_DECK, kBruno, {kBruno, 0xFFFFFFFFu}},
        {MUS_DROP_DECK, 44, {44, 1}},  // not seated
        {MUS_DROP_STONE, kBruno, {kBruno, 5, 0}},
        {MUS_DROP_STONE, kBruno, {kBruno, 255, 3}},
        {MUS_DROP_STONE, kBruno, {kBruno, 2, 20}},
        {MUS_DROP_STONE, kBruno, {kBruno, 2}},  // short
        {MUS_MOVE_STONE, kBruno, {kBruno, 2, 3}},  // a relay is the host's
        {MUS_DROP_COIN, kBruno, {kBruno, 1, 4, 0}},  // no coins in Mus
    };
    for (const auto& b : bad) {
        std::vector<BYTE> p;
        for (DWORD w : b.words)
            for (int i = 0; i < 4; ++i) p.push_back(static_cast<BYTE>(w >> (8 * i)));
        NetPacketBlock* block = NewNetPacketBlock(b.type, p.data(), static_cast<DWORD>(p.size()));
        MusGameProc(nullptr, NETMSG_PLAYERPACKET, b.from, reinterpret_cast<DWORD_PTR>(block), 0);
        std::free(block);
    }
    EXPECT_TRUE(SentFelt.empty());
    EXPECT_EQ(MusTable.PosMazoInicial, 3);
    Deliver(MUS_DROP_STONE, kCarla, {kCarla, 2, 7});
    EXPECT_EQ(MusStones[7].place, 2);
    ASSERT_EQ(Count(MUS_MOVE_STONE), 1);
    EXPECT_EQ(SentFelt[0].to, kBruno);
}

TEST_F(CardFeltTest, CoinMovesNeverTakeFromAnEmptyStack) {
    ASSERT_NO_FATAL_FAILURE(Build(POKER, 0, true));
    CreaDineroJugador(1, 0, 0, 1, 0, 0, 0);
    CoinSet* money = MusSeats[1].money;
    CoinSet* bet = MusSeats[1].bet;
    EXPECT_EQ(money->counts[0], 10) << "one gold shown as ten bronze and nine silver";
    EXPECT_EQ(money->counts[1], 9);
    Deliver(MUS_DROP_COIN, kBruno, {kBruno, 1, 4, 1});
    EXPECT_EQ(bet->counts[1], 1);
    EXPECT_EQ(Count(MUS_MOVE_COIN), 1);
    Deliver(MUS_DROP_COIN, kBruno, {kBruno, 1, 0, 0});  // no bronze in the bet
    Deliver(MUS_DROP_COIN, kBruno, {kBruno, 2, 4, 1});  // another seat's coins
    Deliver(MUS_DROP_COIN, kBruno, {kBruno, 1, 2, 1});  // no such area
    Deliver(MUS_DROP_COIN, kBruno, {kBruno, 1, 4, 3});  // no such kind
    EXPECT_EQ(Count(MUS_MOVE_COIN), 1);
    EXPECT_EQ(CoinSetValue(money) + CoinSetValue(bet), 100);
    // A guest takes the host's relay; the host's name only.
    MusGame.MusHost = 0;
    OwnPlayerId = kCarla;
    MusGame.MusNumPlayer = 2;
    Deliver(MUS_MOVE_COIN, kHost, {kHost, 1, 0, 1});
    EXPECT_EQ(bet->counts[1], 0);
    for (int i = 0; i < 50; ++i) Deliver(MUS_MOVE_COIN, kHost, {kHost, 1, 0, 1});
    EXPECT_EQ(bet->counts[1], 0);
    EXPECT_EQ(CoinSetValue(money), 100);
    Deliver(MUS_MOVE_COIN, kBruno, {kBruno, 1, 4, 1});
    EXPECT_EQ(bet->counts[1], 0) << "a relay from a guest is not the host's";
}

// The pointer over every point of each card of the own hand at rest, from
// every seat, with the deck at each deck place and one card laid down: the
// press clicks that card, and takes neither the deck (at Poker the own
// seat's deck place lies behind the own hand's last cards) nor a stone nor
// a coin.
TEST_F(CardFeltTest, EveryPointOfAnOwnCardClicksItAndTakesNothingBehindIt) {
    for (const GameStatus game : {MUS, POKER})
        for (int seat = 0; seat < 4; ++seat) {
            SCOPED_TRACE(std::string(game == POKER ? "Poker" : "Mus") + " seat " + std::to_string(seat));
            if (game != MUS || seat != 0) {
                TearDown();
                ASSERT_NO_FATAL_FAILURE(SetUp());
            }
            ASSERT_NO_FATAL_FAILURE(Build(game, seat, seat == 0));
            MusGame.MusPlayer[3] = 44;
            MusGame.MusPlayers = 4;
            if (game == POKER)
                for (int s = 0; s < 4; ++s) CreaDineroJugador(s, 11, 11, 11, 1, 1, 1);
            for (int s = 0; s < 4; ++s)
                for (int k = 0; k < MusTable.MusHandSize; ++k) {
                    const VECTOR& from = MusDeckPlace[0];
                    MusSeats[s].DealCard(k, MusDeck.PopTop(), from.x, from.y, from.z);
                }
            const auto rest = [] {
                for (int frames = 0; AnyHandCardMoving() && frames < 5000; ++frames) UpdateTableCards(4.0f, 4.0f);
            };
            rest();
            FlipHandCard(seat, 1);
            rest();
            for (int place = 0; place < 4; ++place) {
                MusDeck.model->position = MusDeckPlace[place];
                for (int slot = 0; slot < MusTable.MusHandSize; ++slot) {
                    const std::vector<std::pair<float, float>> inside = PointsInside(MusSeats[seat].hand[slot]->model);
                    ASSERT_FALSE(inside.empty()) << "slot " << slot;
                    int missed = 0;
                    for (const auto& [x, y] : inside) {
                        MouseState.X = static_cast<int>(std::lround(x)), MouseState.Y = static_cast<int>(std::lround(y));
                        SentFelt.clear();
                        Step(true);
                        const bool took = MusTable.MusDeckHeld || MusTable.MusPieceHeld;
                        Step(false);
                        bool clicked = false;
                        for (const Sent& m : SentFelt)
                            clicked = clicked || (m.type == MUS_FLIP_CARD && m.words[3] == static_cast<DWORD>(slot));
                        if ((took || !clicked) && missed++ == 0)
                            ADD_FAILURE() << "deck at " << place << ", slot " << slot << " at " << MouseState.X << ","
                                          << MouseState.Y << (took ? ": the press took the deck or a piece" : ": no click");
                        if (took) MusDeck.model->position = MusDeckPlace[place];
                    }
                    EXPECT_EQ(missed, 0) << "deck at " << place << ", slot " << slot << ": of " << inside.size() << " points";
                }
            }
        }
}

// A press that clicks a card of the own hand takes nothing for as long as
// the button stays down, even when the pointer then moves over the deck or
// a stone; a press beside the cards still takes them.
TEST_F(CardFeltTest, APressOnAnOwnCardTakesNoDeckOrStoneUnderIt) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 1, false));
    for (int k = 0; k < MusTable.MusHandSize; ++k) {
        const VECTOR& from = MusDeckPlace[0];
        MusSeats[1].DealCard(k, MusDeck.PopTop(), from.x, from.y, from.z);
    }
    for (int frames = 0; AnyHandCardMoving() && frames < 5000; ++frames) UpdateTableCards(4.0f, 4.0f);
    COMPLEX* card = MusSeats[1].hand[2]->model;
    PointAt(card->position);
    ASSERT_TRUE(IsMouseOverModel(card));
    // A stone place with a stone at the felt's point under the card, and the
    // deck there too: both lie under the pointer behind the card.
    VECTOR under{0, 0, 0};
    MusWorld.currentCamera->PickPoint(static_cast<float>(MouseState.X), static_cast<float>(MouseState.Y), under,
                                      MusFeltDepth);
    under.y = MusTableHeight;
    MusStonePlace[1] = under;
    MusStones[3].model->position = MusStones[3].target = under;
    MusStones[3].place = 1;
    MusDeck.model->position = under;
    ASSERT_TRUE(IsMouseOverModel(MusDeck.model)) << "the fixture lays the deck under the card";
    SentFelt.clear();
    Step(true);
    EXPECT_FALSE(MusTable.MusDeckHeld);
    EXPECT_FALSE(MusTable.MusPieceHeld);
    ASSERT_EQ(Count(MUS_FLIP_CARD), 1);
    EXPECT_EQ(SentFelt.back().words[3], 2u);
    // Held down and moved onto the deck beside the card: still nothing taken.
    PointAt(MusDeckPlace[0]);
    Step(true);
    Step(true);
    EXPECT_FALSE(MusTable.MusDeckHeld);
    EXPECT_FALSE(MusTable.MusPieceHeld);
    Step(false);
    EXPECT_EQ(Count(MUS_DROP_DECK) + Count(MUS_DROP_STONE), 0);
    // A new press on the deck where no card lies takes it.
    MusDeck.model->position = MusDeckPlace[0];
    PointAt(MusDeckPlace[0]);
    Step(true);
    EXPECT_TRUE(MusTable.MusDeckHeld);
    Step(false);
}

// ---- Saved games ----

TEST_F(CardFeltTest, AMusTableComesBackFromItsSlot) {
    ASSERT_NO_FATAL_FAILURE(Build(MUS, 0, true));
    MusGame.MusPlayers = 1;
    MusGame.MusPlayer[1] = MusGame.MusPlayer[2] = kNone;
    const VECTOR& from = MusDeckPlace[0];
    const DWORD flags[3] = {CARD_HELD, 0, CARD_FACE_UP};
    for (int k = 0; k < 3; ++k) {
        TableObject* card = MusDeck.PopTop();
        MusSeats[k == 2 ? 3 : 0].DealCard(k, card, from.x, from.y, from.z);
        card->flags = flags[k];
    }
    for (int s = 0; s < kMusStones; ++s) MusStones[s].place = s % 5;
    std::vector<int> deck;
    for (int i = 0; i < MusDeck.count; ++i) deck.push_back(MusDeck.slots[i]->number);
    const int n0 = MusSeats[0].hand[0]->number, n1 = MusSeats[0].hand[1]->number, n3 = MusSeats[3].hand[2]->number;
    SaveGameMus("Partidas\\Mus\\slot2.game");
    const std::string bytes = session_.folder().Read("Partidas/Mus/slot2.game");
    ASSERT_GE(bytes.size(), 5u + kMusSaveBlockSize);
    EXPECT_EQ(bytes[0], 1);
    const std::size_t n = static_cast<BYTE>(bytes[1]);
    ASSERT_EQ(bytes.size(), 5 + n + kMusSaveBlockSize);
    const std::string block = bytes.substr(5 + n);
    EXPECT_EQ(static_cast<BYTE>(block[8 + 0]), 255) << "an empty seat stores 255, 0";
    EXPECT_EQ(block[9], 0);

    // Everything scrambled, then loaded.
    for (Jugador& seat : MusSeats)
        for (int slot = 0; slot < 5; ++slot) seat.RemoveCard(slot);
    for (Amarraco& s : MusStones) s.place = 4;
    MusDeck.Shuffle();
    MusTable.EstadoJuego = ESTADO_ENTRE_MANOS;
    LoadGameMus("Partidas\\Mus\\slot2.game");
    ASSERT_NE(MusSeats[0].hand[0], nullptr);
    EXPECT_EQ(MusSeats[0].hand[0]->number, n0);
    EXPECT_EQ(MusSeats[0].hand[0]->flags & (CARD_HELD | CARD_FACE_UP), CARD_HELD);
    EXPECT_EQ(MusSeats[0].hand[1]->number, n1);
    EXPECT_EQ(MusSeats[0].hand[1]->flags & (CARD_HELD | CARD_FACE_UP), 0u) << "laid down";
    EXPECT_EQ(MusSeats[3].hand[2]->number, n3);
    EXPECT_EQ(MusSeats[3].hand[2]->flags & CARD_FACE_UP, CARD_FACE_UP);
    for (int s = 0; s < kMusStones; ++s) EXPECT_EQ(MusStones[s].place, s % 5);
    ASSERT_EQ(MusDeck.count, static_cast<int>(deck.size()));
    for (int i = 0; i < MusDeck.count; ++i) EXPECT_EQ(MusDeck.slots[i]->number, deck[i]) << "the deck's order";
    EXPECT_EQ(MusTable.EstadoJuego, 3) << "the host alone plays on at once";
    EXPECT_TRUE(SentFelt.empty());

    // Hostile files change nothing: short, bad lengths, cards twice or past the deck, stone place 255.
    auto withBlock = [&](auto edit) {
        std::string b = block;
        edit(b);
        return std::string("\x01\x03\0\0\0abc", 8) + b;
    };
    const std::string files[] = {
        std::string("\x01\x02", 2),
        std::string("\x01\xff\xff\xff\xff", 5) + block,
        std::string("\x01\x00\x01\x00\x00", 5) + block,
        withBlock([](std::string& b) { b.resize(b.size() - 1); }),
        withBlock([](std::string& b) { b[32 + 3] = static_cast<char>(255); }),
        withBlock([](std::string& b) { b[32 + 3] = 5; }),
        withBlock([](std::string& b) { b[2] = b[0]; }),
        withBlock([](std::string& b) { b[0] = 40; }),
        withBlock([](std::string& b) { b[52] = b[0]; }),
    };
    MusSeats[0].RemoveCard(0);
    for (const std::string& f : files) {
        session_.folder().Write("Partidas/Mus/slot5.game", f);
        LoadGameMus("Partidas\\Mus\\slot5.game");
        EXPECT_EQ(MusSeats[0].hand[0], nullptr) << "a bad file leaves the table";
        EXPECT_EQ(MusStones[3].place, 3);
    }
    LoadGameMus("Partidas\\Mus\\slot7.game");  // no file
    LoadGameMus(nullptr);
}

TEST_F(CardFeltTest, APokerTableKeepsItsCoinsAndSendsItselfToThePlayers) {
    ASSERT_NO_FATAL_FAILURE(Build(POKER, 0, true));
    CreaDineroJugador(0, 11, 11, 11, 0, 0, 0);
    CreaDineroJugador(1, 3, 12, 2, 4, 1, 0);
    MusSeats[2].FreeSeatBet();
    MusSeats[2].FreeSeatMoney();
    SaveGameMus("Partidas\\Poker\\slot0.game");
    const std::string bytes = session_.folder().Read("Partidas/Poker/slot0.game");
    const std::size_t n = static_cast<BYTE>(bytes[1]);
    ASSERT_EQ(bytes.size(), 5 + n + kPokerSaveBlockSize);
    const std::string block = bytes.substr(5 + n);
    EXPECT_EQ(block.substr(40 + 12, 6), std::string(6, '\0')) << "a seat without coins stores zeros";
    MusSeats[1].FreeSeatBet();
    MusSeats[1].FreeSeatMoney();
    LoadGameMus("Partidas\\Poker\\slot0.game");
    ASSERT_NE(MusSeats[1].money, nullptr);
    EXPECT_EQ(MusSeats[1].money->counts[0], 13) << "3 bronze and 12 silver show as 13 and 11";
    EXPECT_EQ(MusSeats[1].money->counts[1], 11);
    EXPECT_EQ(MusSeats[1].bet->counts[0], 4);
    ASSERT_NE(MusSeats[2].money, nullptr) << "empty coin sets for the seat without coins";
    EXPECT_EQ(CoinSetValue(MusSeats[2].money), 0);
    EXPECT_EQ(MusTable.EstadoJuego, 2);
    EXPECT_EQ(Count(POKER_SEND_GAME_INFO), 2) << "the table info to every other seated player";
}

}  // namespace
