// The board game without its scene: the moves, the history with undo and
// redo across pages, the checkers crowning, the saved games, and the peer
// messages, the hostile ones above all: a malformed, out-of-range,
// out-of-order or forged message must leave the board as it was.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/gameplay/GameKeyboard.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "client/minigames/MiniGames.h"
#include "client/net/GameNetwork.h"
#include "client/services/kernelvornhal.h"
#include "client/windows/ChatWindow.h"
#include "game_folder.h"
#include "game_room.h"
#include "hex_bytes.h"
#include "window_events.h"

namespace {

constexpr DWORD kOwn = 10, kPeer = 20, kStranger = 30;

struct Sent {
    DWORD type;
    std::vector<BYTE> payload;
    DWORD receiver;
};
std::vector<Sent> Outbox;

void Capture(DWORD type, const BYTE* payload, std::size_t size, DWORD receiver) {
    Outbox.push_back({type, std::vector<BYTE>(payload, payload + size), receiver});
}

std::vector<BYTE> U32(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }
std::vector<BYTE> Cat(std::vector<BYTE> a, const std::vector<BYTE>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<BYTE> Move(DWORD sender, DWORD action, DWORD piece, DWORD i, DWORD j, BYTE record = 1) {
    std::vector<BYTE> p = Cat(Cat(Cat(Cat(U32(sender), U32(action)), U32(piece)), U32(i)), U32(j));
    p.insert(p.end(), {record, 0, 0, 0});
    return p;
}

// Everything a peer's message could corrupt.
struct Snapshot {
    std::array<int, 64> squares{};
    std::array<BYTE, 32> inBox{};
    std::array<int, 32> kinds{};
    int rel = 0, abs = 0, max = 0;
    DWORD turned = 0, opponent = 0;
    bool operator==(const Snapshot&) const = default;
};
Snapshot Take() {
    Snapshot s;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) s.squares[i * 8 + j] = Casillas[i][j].piece;
    for (int n = 0; n < 32; ++n) s.inBox[n] = PieceBoxInfo[n].inBox, s.kinds[n] = PieceKind[n];
    s.rel = BoardPlay.HistorialPosRel, s.abs = BoardPlay.HistorialPosAbs, s.max = BoardPlay.HistorialMax;
    s.turned = TableroGirado, s.opponent = OponenteAD;
    return s;
}

class BoardGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        OwnPlayerId = kOwn;
        ADPacketSinkHook = Capture;
        Outbox.clear();
    }
    void TearDown() override {
        TearDownBoardAD();
        ADPacketSinkHook = nullptr;
        OponenteAD = OponenteADJoin = AcceptedJoinerAD = 0xFFFFFFFFu;
        MiniGameJoinPending = 0;
        ADHost = 0;
    }
    // A game of that kind between this client (host or joiner) and kPeer.
    void Start(BYTE kind, bool host, bool withOpponent = true) {
        SetUpBoardWithoutSceneAD(kind, host);
        TableroGirado = 1;
        OponenteAD = withOpponent ? kPeer : 0xFFFFFFFFu;
    }
    // Lets a running move end (no scene: it ends at once) and the opponent report its own end.
    void Finish() {
        AnimateMoveAD();
        BoardPlay.ADPlayerReady[1] = 1;
    }
    // A chess game joined, and the joiner's own move e2-e4 allowed: one record in its history.
    void JoinerMovedOnce() {
        Start(1, false, true);
        RequestMoveAD(20, 4, 4, 1);
        Message(AD_ALLOW_MOVE, U32(kPeer));
        RunPendingMoveAD();
        Finish();
    }
    bool Message(DWORD type, const std::vector<BYTE>& payload, DWORD sender = kPeer) {
        return HandleADMessage(sender, type, payload.data(), payload.size());
    }
    std::vector<DWORD> SentTypes() const {
        std::vector<DWORD> types;
        for (const Sent& s : Outbox) types.push_back(s.type);
        return types;
    }
};

// ---- Moves and their messages ----

TEST_F(BoardGameTest, AMoveAskedOfTheOpponentGoesOutByteExactAndRunsOnceAllowed) {
    Start(1, true);
    // The white pawn of column 4 two squares up: a request, nothing moves yet.
    RequestMoveAD(20, 4, 4, 1);
    ASSERT_EQ(Outbox.size(), 1u);
    EXPECT_EQ(Outbox[0].type, AD_REQUEST_MOVE);
    EXPECT_EQ(Outbox[0].receiver, kPeer);
    EXPECT_EQ(Outbox[0].payload, Move(kOwn, 1, 20, 4, 4));
    EXPECT_EQ(Casillas[4][6].piece, 20);
    EXPECT_TRUE(BoardPlay.MovimientoSolicitado);
    // A second request while one waits is not made.
    RequestMoveAD(21, 5, 4, 1);
    EXPECT_EQ(Outbox.size(), 1u);
    Message(AD_ALLOW_MOVE, U32(kPeer));
    RunPendingMoveAD();
    Finish();
    EXPECT_EQ(Casillas[4][6].piece, -1);
    EXPECT_EQ(Casillas[4][4].piece, 20);
    EXPECT_EQ(SentTypes(), (std::vector<DWORD>{AD_REQUEST_MOVE, AD_I_AM_READY}));
    EXPECT_EQ(Outbox[1].payload, U32(kOwn));
    HistorialRecord r;
    ASSERT_TRUE(GetHistorialCurrent(r));
    EXPECT_EQ(r.from, 4 * 8 + 6);
    EXPECT_EQ(r.to, 4 * 8 + 4);
    EXPECT_EQ(r.piece, 20);
}

TEST_F(BoardGameTest, TheOpponentsMoveArrivesInItsViewAndRunsTurnedRound) {
    Start(1, false);
    // The host moves its pawn 8 from (5, 1) to (5, 3) as it sees the board:
    // here, the board turned, that is (2, 6) to (2, 4).
    SwapBoardAD();
    ASSERT_EQ(Casillas[2][6].piece, 13);
    ASSERT_TRUE(Message(AD_REQUEST_MOVE, Move(kPeer, 1, 13, 5, 3)) == false);
    Finish();
    EXPECT_EQ(Casillas[2][4].piece, 13);
    EXPECT_EQ(Casillas[2][6].piece, -1);
    EXPECT_EQ(SentTypes(), (std::vector<DWORD>{AD_ALLOW_MOVE, AD_I_AM_READY}));
}

TEST_F(BoardGameTest, WhenBothAskAtOnceTheHostsRequestGoesFirst) {
    Start(1, true);
    RequestMoveAD(20, 4, 4, 1);
    Outbox.clear();
    Message(AD_REQUEST_MOVE, Move(kPeer, 1, 8, 7, 3));
    EXPECT_EQ(SentTypes(), (std::vector<DWORD>{AD_DENY_MOVE}));
    // The joiner lets the host's go and drops its own on the refusal.
    TearDownBoardAD();
    Start(1, false);
    RequestMoveAD(20, 4, 4, 1);
    Outbox.clear();
    Message(AD_REQUEST_MOVE, Move(kPeer, 1, 20, 3, 3));
    EXPECT_EQ(SentTypes(), (std::vector<DWORD>{AD_ALLOW_MOVE}));
}

TEST_F(BoardGameTest, ChessCaptureUndoAndRedoKeepTheBoxAndTheHistoryRight) {
    Start(1, true, false);
    // Alone: every request runs at once. The white queen takes the black pawn of column 3.
    RequestMoveAD(27, 3, 1, 1);
    Finish();
    EXPECT_EQ(Casillas[3][1].piece, 27);
    EXPECT_EQ(PieceBoxInfo[11].inBox, 1);
    EXPECT_EQ(BoardPlay.HistorialMax, 1);  // the mover, then the captured piece
    RequestUndoAD();
    Finish();
    EXPECT_EQ(Casillas[3][7].piece, 27);
    EXPECT_EQ(Casillas[3][1].piece, 11);
    EXPECT_EQ(PieceBoxInfo[11].inBox, 0);
    EXPECT_EQ(BoardPlay.HistorialPosAbs, -1);
    RequestRedoAD();
    Finish();
    EXPECT_EQ(Casillas[3][1].piece, 27);
    EXPECT_EQ(PieceBoxInfo[11].inBox, 1);
    EXPECT_EQ(BoardPlay.HistorialPosAbs, 1);  // the capture record skipped
}

TEST_F(BoardGameTest, AHistoryOfMoreThanAPageIsWalkedBackAcrossTheBoundary) {
    Start(1, true, false);
    for (int k = 0; k < 130; ++k) {
        RequestMoveAD(20, 4, k % 2 ? 6 : 5, 1);
        Finish();
    }
    EXPECT_EQ(BoardPlay.HistorialPosAbs, 129);
    EXPECT_EQ(BoardPlay.HistorialPosRel, 29);
    ASSERT_NE(BoardPlay.HistorialPageAD->prev, nullptr);
    for (int k = 0; k < 40; ++k) {
        RequestUndoAD();
        Finish();
    }
    EXPECT_EQ(BoardPlay.HistorialPosAbs, 89);
    EXPECT_EQ(BoardPlay.HistorialPosRel, 89);
    EXPECT_EQ(BoardPlay.HistorialPageAD->prev, nullptr);
    EXPECT_EQ(Casillas[4][6].piece, 20);  // after 90 moves the pawn is back on row 6
    EXPECT_EQ(Casillas[4][5].piece, -1);
    for (int k = 0; k < 40; ++k) {
        RequestRedoAD();
        Finish();
    }
    EXPECT_EQ(BoardPlay.HistorialPosAbs, 129);
    EXPECT_EQ(Casillas[4][6].piece, 20);
}

// Found by the fuzz target: a redo whose target is occupied skips the capture
// record that follows it, which at the history's end does not exist.
TEST_F(BoardGameTest, ARedoOntoAnOccupiedSquareAtTheHistorysEndStaysInIt) {
    Start(1, true, false);
    RequestMoveAD(20, 4, 4, 1);
    Finish();
    RequestMoveAD(20, 4, 6, 1);
    Finish();
    RequestUndoAD();
    Finish();
    RequestMoveAD(21, 4, 6, 0);  // not recorded: the redo's target is taken
    Finish();
    ASSERT_EQ(BoardPlay.HistorialPosAbs, 0);
    RequestRedoAD();
    Finish();
    EXPECT_EQ(BoardPlay.HistorialPosAbs, 1);
    EXPECT_EQ(BoardPlay.HistorialMax, 1);
    EXPECT_EQ(Casillas[4][6].piece, 20);
    EXPECT_EQ(PieceBoxInfo[21].inBox, 1);
}

TEST_F(BoardGameTest, CheckersQueenCrownsAManAndUndoMakesItAManAgain) {
    Start(2, true, false);
    // The black queen model (15, in the box) carried onto black man 8 at (1, 2).
    BoardPlay.FichaCajaSel = 15;
    RequestDropFromBoxAD(1, 2, 1);
    Finish();
    EXPECT_EQ(PieceKind[8], 1);
    EXPECT_EQ(Casillas[1][2].piece, 8);
    EXPECT_EQ(PieceBoxInfo[15].inBox, 1);
    RequestUndoAD();
    Finish();
    EXPECT_EQ(PieceKind[8], 0);
    EXPECT_EQ(Casillas[1][2].piece, 8);
    // A queen model is not dropped on a man of the other colour.
    BoardPlay.FichaCajaSel = 15;
    const Snapshot before = Take();
    RequestDropFromBoxAD(0, 5, 1);
    Finish();
    EXPECT_EQ(Take(), before);
}

TEST_F(BoardGameTest, TheJoinerTakesTheHostsPositionTurnedAndItsCounters) {
    Start(1, true);
    RequestMoveAD(20, 4, 4, 1);
    Message(AD_ALLOW_MOVE, U32(kPeer));
    RunPendingMoveAD();
    Finish();
    BYTE info[kADGameInfoSize];
    WriteGameInfoAD(info, true);
    TearDownBoardAD();
    Start(1, false);
    Outbox.clear();
    std::vector<BYTE> payload(info, info + sizeof info);
    std::memcpy(payload.data(), U32(kPeer).data(), 4);  // as the host sends it
    Message(AD_SEND_GAME_INFO, payload);
    EXPECT_EQ(Casillas[3][3].piece, 20);  // (4, 4) turned
    EXPECT_EQ(Casillas[3][1].piece, -1);
    EXPECT_EQ(BoardPlay.HistorialPosAbs, 0);
    EXPECT_EQ(BoardPlay.HistorialMax, 0);
    EXPECT_EQ(SentTypes(), (std::vector<DWORD>{AD_GAME_INFO_RECEIVED}));
}

// ---- Hostile peers ----

struct HostileCase {
    const char* what;
    bool host;   // the client under attack hosts
    BYTE kind;
    DWORD type;
    std::vector<BYTE> payload;
    DWORD sender = kPeer;
};

std::vector<BYTE> Info(const std::function<void(std::vector<BYTE>&)>& change) {
    std::vector<BYTE> p = U32(kPeer);
    p.resize(kADGameInfoSize, 0);
    for (int s = 0; s < 64; ++s) p[4 + s] = 0xFF;
    for (int n = 0; n < 16; ++n) p[4 + n] = static_cast<BYTE>(n);
    std::memcpy(p.data() + 132, U32(0xFFFFFFFFu).data(), 4);
    std::memcpy(p.data() + 136, U32(0xFFFFFFFFu).data(), 4);
    std::memcpy(p.data() + 140, U32(0xFFFFFFFFu).data(), 4);
    change(p);
    return p;
}
std::vector<BYTE> UndoRedo(BYTE action, std::array<BYTE, 12> bytes) {
    std::vector<BYTE> p = U32(kPeer);
    p.push_back(action);
    p.insert(p.end(), bytes.begin(), bytes.end());
    p.resize(kADUndoRedoSize, 0);
    return p;
}

std::vector<HostileCase> HostileCases() {
    std::vector<HostileCase> c;
    for (DWORD piece : {32u, 0xFFFFFFFFu, 0x7FFFFFFFu, 12u})
        c.push_back({"move of a piece that is not there", true, 2, AD_REQUEST_MOVE, Move(kPeer, 1, piece, 3, 3)});
    for (auto [i, j] : std::vector<std::array<DWORD, 2>>{{8, 0}, {0, 8}, {0xFFFFFFFFu, 2}, {2, 0x80000000u}})
        c.push_back({"move off the board", true, 1, AD_REQUEST_MOVE, Move(kPeer, 1, 20, i, j)});
    for (DWORD action : {0u, 8u, 0xFFFFFFFFu})
        c.push_back({"unknown action", true, 1, AD_REQUEST_MOVE, Move(kPeer, action, 20, 3, 3)});
    c.push_back({"record flag not 0 or 1", true, 1, AD_REQUEST_MOVE, Move(kPeer, 1, 20, 3, 3, 7)});
    c.push_back({"drop of a piece that is on the board", true, 1, AD_REQUEST_MOVE, Move(kPeer, 2, 20, 3, 3)});
    c.push_back({"box of a piece in the box", true, 2, AD_REQUEST_MOVE, Move(kPeer, 3, 31, 0, 0)});
    c.push_back({"undo without a history", true, 1, AD_REQUEST_MOVE, Move(kPeer, 4, 0, 0, 0)});
    c.push_back({"redo without a history", true, 1, AD_REQUEST_MOVE, Move(kPeer, 5, 0, 0, 0)});
    std::vector<BYTE> shortMove = Move(kPeer, 1, 20, 3, 3);
    shortMove.pop_back();
    c.push_back({"move one byte short", true, 1, AD_REQUEST_MOVE, shortMove});
    c.push_back({"move one byte long", true, 1, AD_REQUEST_MOVE, Cat(Move(kPeer, 1, 20, 3, 3), {0})});
    c.push_back({"move naming another sender", true, 1, AD_REQUEST_MOVE, Move(kStranger, 1, 20, 3, 3)});
    c.push_back({"move from a stranger", true, 1, AD_REQUEST_MOVE, Move(kStranger, 1, 20, 3, 3), kStranger});
    c.push_back({"move in this client's own name", true, 1, AD_REQUEST_MOVE, Move(kOwn, 1, 20, 3, 3), kOwn});
    c.push_back({"empty message", true, 1, AD_REQUEST_MOVE, {}});
    c.push_back({"position to the host", true, 1, AD_SEND_GAME_INFO, Info([](auto&) {})});
    c.push_back({"position with a piece twice", false, 1, AD_SEND_GAME_INFO, Info([](auto& p) { p[40] = 3; })});
    for (BYTE piece : {BYTE(32), BYTE(200), BYTE(254)})
        c.push_back({"position with a piece out of range", false, 1, AD_SEND_GAME_INFO,
                     Info([piece](auto& p) { p[50] = piece; })});
    c.push_back({"position with an unused checkers slot", false, 2, AD_SEND_GAME_INFO, Info([](auto&) {})});
    c.push_back({"position with a box flag of 2", false, 1, AD_SEND_GAME_INFO, Info([](auto& p) { p[68 + 20] = 2; })});
    c.push_back({"position with a piece on the board and in the box", false, 1, AD_SEND_GAME_INFO,
                 Info([](auto& p) { p[68 + 3] = 1; })});
    c.push_back({"crowned chess piece", false, 1, AD_SEND_GAME_INFO, Info([](auto& p) { p[100 + 5] = 1; })});
    c.push_back({"history beyond any game", false, 1, AD_SEND_GAME_INFO, Info([](auto& p) {
                     std::memcpy(p.data() + 140, U32(0x7FFFFFFF).data(), 4);
                 })});
    c.push_back({"history position beyond its end", false, 1, AD_SEND_GAME_INFO, Info([](auto& p) {
                     std::memcpy(p.data() + 132, U32(5).data(), 4);
                     std::memcpy(p.data() + 136, U32(5).data(), 4);
                     std::memcpy(p.data() + 140, U32(2).data(), 4);
                 })});
    c.push_back({"history page index that does not follow", false, 1, AD_SEND_GAME_INFO, Info([](auto& p) {
                     std::memcpy(p.data() + 132, U32(7).data(), 4);
                     std::memcpy(p.data() + 136, U32(150).data(), 4);
                     std::memcpy(p.data() + 140, U32(150).data(), 4);
                 })});
    std::vector<BYTE> shortInfo = Info([](auto&) {});
    shortInfo.pop_back();
    c.push_back({"loaded game of 147 bytes", false, 1, AD_SEND_LOADED_GAME, shortInfo});
    c.push_back({"undo record to the host", true, 1, AD_ALLOW_UNDO_REDO,
                 UndoRedo(4, {0, 0, 0, 1, 1, 1, 20, 20, 20, 0, 0, 0})});
    c.push_back({"undo with no history", false, 1, AD_ALLOW_UNDO_REDO,
                 UndoRedo(4, {0, 0, 0, 1, 1, 1, 20, 20, 20, 0, 0, 0})});
    c.push_back({"undo redo action 3", false, 1, AD_ALLOW_UNDO_REDO, UndoRedo(3, {})});
    c.push_back({"lets join of a kind that is no board game", false, 1, AD_LETS_JOIN,
                 Cat(Cat(U32(kPeer), U32(3)), U32(0))});
    c.push_back({"swap naming another sender", false, 1, AD_SWAP, U32(kStranger)});
    c.push_back({"quit from a stranger", false, 1, AD_QUIT, U32(kStranger), kStranger});
    c.push_back({"allow without a request", true, 1, AD_ALLOW_MOVE, U32(kPeer)});
    c.push_back({"game info received from a player who did not ask", true, 1, AD_GAME_INFO_RECEIVED, U32(kStranger),
                 kStranger});
    c.push_back({"chat of 300 bytes", true, 1, AD_CHAT, Cat(U32(kPeer), std::vector<BYTE>(296, 'A'))});
    return c;
}

TEST_F(BoardGameTest, AHostilePeerCannotChangeTheBoard) {
    for (const HostileCase& h : HostileCases()) {
        SCOPED_TRACE(h.what);
        Start(h.kind, h.host);
        SwapBoardAD();
        const Snapshot before = Take();
        Outbox.clear();
        Message(h.type, h.payload, h.sender);
        Finish();
        EXPECT_EQ(Take(), before);
        for (const Sent& s : Outbox) EXPECT_TRUE(s.type == AD_DENY_MOVE || s.type == AD_DENY_JOIN) << s.type;
        EXPECT_FALSE(BoardPlay.FichaMoviendose);
        TearDownBoardAD();
    }
}

TEST_F(BoardGameTest, UndoRecordsFromTheHostAreCheckedByteByByte) {
    JoinerMovedOnce();
    const Snapshot before = Take();
    for (const std::array<BYTE, 12>& bytes : std::vector<std::array<BYTE, 12>>{
             {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0},        // a piece byte of 255
             {0, 64, 0, 0, 200, 0, 0, 20, 0, 0, 0, 0},          // squares beyond 63
             {0, 255, 0, 0, 255, 0, 0, 20, 0, 0, 0, 0},         // from the box to the box
             {0, 35, 0, 0, 33, 0, 0, 20, 0, 0, 9, 0}}) {        // a kind of 9
        Outbox.clear();
        Message(AD_ALLOW_UNDO_REDO, UndoRedo(4, bytes));
        Finish();
    }
    // The bad records were not written: the undo ran on the joiner's own record.
    EXPECT_NE(Take(), before);
    EXPECT_EQ(Casillas[4][6].piece, 20);
    EXPECT_EQ(BoardPlay.HistorialPosAbs, -1);
}

// An undo record from the host that reads as a capture (its piece in the
// box, its square taken) at the start of the history, where the capturer's
// move would have to stand before it: dropped, and the history's counters
// and the board stay as they were.
TEST_F(BoardGameTest, AnUndoOfACaptureWithoutTheMoveBeforeItIsDropped) {
    JoinerMovedOnce();
    int i = -1, j = -1;
    ASSERT_TRUE(FindPieceSquareAD(11, i, j));
    PutPieceInBoxAD(11);
    Casillas[i][j].piece = -1;
    const Snapshot before = Take();
    ASSERT_EQ(before.abs, 0);
    // The current record, in the host's view: from the square pawn 20 stands on, piece 11.
    const BYTE from = static_cast<BYTE>(63 - (4 * 8 + 4)), to = static_cast<BYTE>(63 - (4 * 8 + 6));
    Message(AD_ALLOW_UNDO_REDO, UndoRedo(4, {0, from, 0, 0, to, 0, 0, 11, 0, 0, 0, 0}));
    Finish();
    EXPECT_EQ(Take(), before);
    EXPECT_EQ(Casillas[4][4].piece, 20);
}

TEST_F(BoardGameTest, ChatWithoutItsNulAndFromOthersIsHandledSafely) {
    Start(1, true);
    EXPECT_TRUE(Message(AD_CHAT, Cat(U32(kPeer), std::vector<BYTE>(200, 'x'))));  // the opponent's: taken
    EXPECT_FALSE(Message(AD_CHAT, Cat(U32(kStranger), {'h', 'o', 'l', 'a', 0, 0, 0, 0}), kStranger));  // passed on
    SendADChat("Hola");
    ASSERT_EQ(Outbox.size(), 1u);
    EXPECT_EQ(Outbox[0].payload, Cat(U32(kOwn), {'H', 'o', 'l', 'a', 0, 0, 0, 0}));
}

TEST_F(BoardGameTest, OnlyTheBoardGamesTypesAreTakenFromPeers) {
    Start(1, true);
    for (DWORD type : {6000u, 6017u, 6099u, 6500u}) EXPECT_FALSE(Message(type, U32(kPeer)));
    EXPECT_EQ(ADMessageSize(AD_REQUEST_MOVE), 24u);
    EXPECT_EQ(ADMessageSize(AD_SEND_GAME_INFO), 148u);
    EXPECT_EQ(ADMessageSize(AD_ALLOW_UNDO_REDO), 20u);
    EXPECT_EQ(ADMessageSize(AD_LETS_JOIN), 12u);
    EXPECT_EQ(ADMessageSize(AD_QUIT), 4u);
}

TEST_F(BoardGameTest, AThirdPlayerAskingAHostThatPlaysIsRefusedAtOnce) {
    Start(1, true);
    Message(AD_REQUEST_JOIN, U32(kStranger), kStranger);
    ASSERT_EQ(Outbox.size(), 1u);
    EXPECT_EQ(Outbox[0].type, AD_DENY_JOIN);
    EXPECT_EQ(Outbox[0].receiver, kStranger);
    EXPECT_EQ(OponenteAD, kPeer);
}

TEST_F(BoardGameTest, HistoryCountersFromAPeerAreBounded) {
    EXPECT_TRUE(HistorialCountersValidAD(-1, -1, -1));
    EXPECT_TRUE(HistorialCountersValidAD(49, 149, 160));
    EXPECT_FALSE(HistorialCountersValidAD(-1, -1, kHistorialLimit));
    EXPECT_FALSE(HistorialCountersValidAD(0, -1, 5));
    EXPECT_FALSE(HistorialCountersValidAD(50, 149, 160));
    EXPECT_FALSE(HistorialCountersValidAD(-1, -2, 0));
}

// ---- Saved games ----

TEST_F(BoardGameTest, ASavedGameHoldsTheBoardAndComesBackWithoutItsHistory) {
    TempGameFolder folder;
    Start(2, true, false);
    BoardPlay.FichaCajaSel = 31;
    RequestDropFromBoxAD(0, 5, 1);  // white man 16 crowned
    Finish();
    RequestMoveAD(8, 0, 3, 1);
    Finish();
    TurnBoardAD();
    const Snapshot saved = Take();
    std::filesystem::create_directories(folder.game() / "Partidas" / "Damas");  // as the game folder ships it
    ASSERT_TRUE(SaveBoardGameAD("Partidas\\Damas\\slot3.game"));
    const std::string bytes = folder.Read("Partidas/Damas/slot3.game");
    ASSERT_GE(bytes.size(), 5u + kADGameInfoSize);
    EXPECT_EQ(bytes[0], 1);
    const std::size_t n = static_cast<BYTE>(bytes[1]) | static_cast<BYTE>(bytes[2]) << 8;
    ASSERT_EQ(bytes.size(), 5 + n + kADGameInfoSize);
    const std::string block = bytes.substr(5 + n);
    EXPECT_EQ(static_cast<BYTE>(block[4 + 7 * 8 + 2]), 16);  // (0, 5) turned: the crowned man
    EXPECT_EQ(block[100 + 16], 1);
    EXPECT_EQ(block[68 + 31], 1);
    EXPECT_EQ(std::string(block.data() + 144, 4), std::string("\0\0\0\0", 4));  // the board was turned
    EXPECT_NE(bytes.substr(5, n).find(" - "), std::string::npos);

    NewGameAD();
    LoadGameAD("Partidas\\Damas\\slot3.game");
    Snapshot loaded = Take();
    EXPECT_EQ(loaded.squares, saved.squares);
    EXPECT_EQ(loaded.inBox, saved.inBox);
    EXPECT_EQ(loaded.kinds, saved.kinds);
    EXPECT_EQ(loaded.turned, 0u);
    EXPECT_EQ(BoardPlay.HistorialPosAbs, -1);  // undo stays off until the next move
    char text[80];
    EXPECT_TRUE(ReadSlotDescriptionAD("Partidas\\Damas\\slot3.game", text, sizeof text));
    EXPECT_FALSE(ReadSlotDescriptionAD("Partidas\\Damas\\slot4.game", text, sizeof text));
    EXPECT_STREQ(text, "");
}

// A save goes through its temporary, which does not stay; the game makes no
// folder, so without its Partidas folder nothing is written; a temporary that
// an interrupted save left beside the slots goes when the next game starts.
TEST_F(BoardGameTest, SavesNeedTheirFolderAndLeaveNoTemporaryBehind) {
    TempGameFolder folder;
    Start(1, true, false);
    EXPECT_FALSE(SaveBoardGameAD("Partidas\\Ajedrez\\slot0.game"));
    EXPECT_FALSE(std::filesystem::exists(folder.game() / "Partidas"));
    std::filesystem::create_directories(folder.game() / "Partidas" / "Ajedrez");
    ASSERT_TRUE(SaveBoardGameAD("Partidas\\Ajedrez\\slot0.game"));
    ASSERT_TRUE(SaveBoardGameAD("Partidas\\Ajedrez\\slot0.game"));  // over the first
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.game() / "Partidas" / "Ajedrez"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"slot0.game"});
    // Temporaries of slots 1 and 7 left by a kill, and a checkers one: the
    // chess temporaries go, the slot and the other game's stay.
    const std::string slot0 = folder.Read("Partidas/Ajedrez/slot0.game");
    folder.Write("Partidas/Ajedrez/slot1.game.tmp", "half a save");
    folder.Write("Partidas/Ajedrez/slot7.game.tmp", "");
    folder.Write("Partidas/Damas/slot1.game.tmp", "half a save");
    RemoveStaleMiniGameSaves(1);
    EXPECT_FALSE(std::filesystem::exists(folder.game() / "Partidas/Ajedrez/slot1.game.tmp"));
    EXPECT_FALSE(std::filesystem::exists(folder.game() / "Partidas/Ajedrez/slot7.game.tmp"));
    EXPECT_TRUE(std::filesystem::exists(folder.game() / "Partidas/Damas/slot1.game.tmp"));
    EXPECT_EQ(folder.Read("Partidas/Ajedrez/slot0.game"), slot0);
}

TEST_F(BoardGameTest, SavedGameHeadersThatLieAreRefused) {
    TempGameFolder folder;
    Start(1, true, false);
    const Snapshot before = Take();
    const std::string block(kADGameInfoSize, '\xFF');
    const auto file = [&](DWORD n, std::size_t textBytes, std::size_t blockBytes) {
        std::string b = "\x01";
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<char>(n >> (8 * k)));
        return b + std::string(textBytes, 'd') + block.substr(0, blockBytes);
    };
    folder.Write("Partidas/Ajedrez/slot0.game", file(0xFFFFFFFFu, 3, kADGameInfoSize));  // wraps as n + 1
    folder.Write("Partidas/Ajedrez/slot1.game", file(300, 300, kADGameInfoSize));         // beyond the reader's 256
    folder.Write("Partidas/Ajedrez/slot2.game", file(4, 4, kADGameInfoSize - 1));         // block cut short
    folder.Write("Partidas/Ajedrez/slot3.game", "\x01\x02");                             // header cut short
    char text[64];
    EXPECT_FALSE(ReadSlotDescriptionAD("Partidas\\Ajedrez\\slot0.game", text, sizeof text));
    EXPECT_FALSE(ReadSlotDescriptionAD("Partidas\\Ajedrez\\slot3.game", text, sizeof text));
    EXPECT_TRUE(ReadSlotDescriptionAD("Partidas\\Ajedrez\\slot1.game", text, sizeof text));
    EXPECT_EQ(std::string(text), std::string(63, 'd'));
    for (int slot = 0; slot < 4; ++slot) LoadGameAD(("Partidas\\Ajedrez\\slot" + std::to_string(slot) + ".game").c_str());
    EXPECT_EQ(Take(), before);
    // An empty board's block loads (every square 0xFF, every piece in the box).
    std::string empty = block;
    for (int n = 0; n < 32; ++n) empty[68 + n] = 1, empty[100 + n] = 0;
    for (int k = 0; k < 4; ++k) empty[144 + k] = k == 0 ? 1 : 0;
    folder.Write("Partidas/Ajedrez/slot4.game", std::string("\x01\0\0\0\0", 5) + empty);
    LoadGameAD("Partidas\\Ajedrez\\slot4.game");
    EXPECT_EQ(Casillas[4][7].piece, -1);
    EXPECT_EQ(PieceBoxInfo[28].inBox, 1);
}

TEST_F(BoardGameTest, TheSaveDescriptionReadsDayMonthHourMinuteThenTheNames) {
    char text[128];
    MiniGameSaveDescription(nullptr, "Ana", text, sizeof text);
    int day = 0, month = 0, hour = 0, minute = 0;
    char rest[64] = {};
    ASSERT_EQ(std::sscanf(text, "%d/%d %d:%d%63[^\n]", &day, &month, &hour, &minute, rest), 5);
    EXPECT_STREQ(rest, " - Ana");
    MiniGameSaveDescription("Bruno", "Ana", text, sizeof text);
    EXPECT_NE(std::string(text).find(" - Bruno - Ana"), std::string::npos);
    EXPECT_EQ(MiniGameCode(1), 2);
    EXPECT_EQ(MiniGameCode(2), 3);
    EXPECT_EQ(MiniGameCode(3), 1);
    EXPECT_EQ(MiniGameCode(4), 0);
}

// ---- Seating and leaving, as the host's chat tells them ----

constexpr DWORD kRoomSession = 61;

class BoardGameRoomTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        OpenChatWin();
        game_room::Connect(kRoomSession, kOwn);
        OwnPlayerId = kOwn;
        records_.push_back(game_room::AddPlayer(kRoomSession, kPeer, "Bruno", false));
        records_.push_back(game_room::AddPlayer(kRoomSession, kStranger, "Cid", false));
        ADPacketSinkHook = Capture;
        Outbox.clear();
        SetUpBoardWithoutSceneAD(1, true);
        NewChat();
    }
    void TearDown() override {
        TearDownBoardAD();
        ADPacketSinkHook = nullptr;
        OponenteAD = OponenteADJoin = AcceptedJoinerAD = 0xFFFFFFFFu;
        ADHost = 0;
        for (NetPlayerRecord* r : records_) delete r;
        game_room::Clear();
        WindowSetTest::TearDown();
    }
    static bool Message(DWORD type, DWORD sender) {
        const std::vector<BYTE> p = U32(sender);
        return HandleADMessage(sender, type, p.data(), p.size());
    }
    std::vector<std::string> NewChat() { return game_room::NewListLines(2, seen_); }
    static std::vector<DWORD> SentTypes() {
        std::vector<DWORD> types;
        for (const Sent& s : Outbox) types.push_back(s.type);
        return types;
    }

    std::vector<NetPlayerRecord*> records_;
    int seen_ = 0;
};

// The host seats only a player it let sit: one that sends its ready and
// received messages while the host's question is still open is not seated
// and gets no position, nor is one the host refused; the one accepted is,
// and the chat tells it with a space after the name.
TEST_F(BoardGameRoomTest, TheHostSeatsOnlyAPlayerItLetSit) {
    const DWORD none = 0xFFFFFFFFu;
    Message(AD_REQUEST_JOIN, kPeer);
    ASSERT_EQ(OponenteADJoin, kPeer);
    Outbox.clear();
    Message(AD_PLAYER_READY, kPeer);
    Message(AD_GAME_INFO_RECEIVED, kPeer);
    EXPECT_EQ(OponenteAD, none) << "seated without the host's consent";
    EXPECT_EQ(OponenteADJoin, kPeer);
    EXPECT_TRUE(Outbox.empty());
    // Refused, then the same messages: still not seated.
    OnJoinDialogButtonAD(10);
    EXPECT_EQ(SentTypes(), std::vector<DWORD>{AD_DENY_JOIN});
    Outbox.clear();
    Message(AD_PLAYER_READY, kPeer);
    Message(AD_GAME_INFO_RECEIVED, kPeer);
    EXPECT_EQ(OponenteAD, none);
    EXPECT_TRUE(Outbox.empty());
    // Asked again and let sit: the position goes out, the received message seats it.
    Message(AD_REQUEST_JOIN, kPeer);
    OnJoinDialogButtonAD(9);
    Message(AD_GAME_INFO_RECEIVED, kStranger);  // not the one asking
    Message(AD_PLAYER_READY, kPeer);
    EXPECT_EQ(SentTypes(), (std::vector<DWORD>{AD_LETS_JOIN, AD_SEND_GAME_INFO}));
    for (const Sent& s : Outbox) EXPECT_EQ(s.receiver, kPeer);
    EXPECT_EQ(OponenteAD, none);
    NewChat();
    Message(AD_GAME_INFO_RECEIVED, kPeer);
    EXPECT_EQ(OponenteAD, kPeer);
    EXPECT_EQ(OponenteADJoin, none);
    EXPECT_EQ(NewChat(), std::vector<std::string>{Ch0(std::string("Bruno ") + GetText(300))});
}

// The host's chat line for a player who left names him, a space, then text
// 296: the opponent's leave, its link lost, the asking player's link lost.
TEST_F(BoardGameRoomTest, TheHostIsToldWhoLeftWithASpaceAfterTheName) {
    const struct {
        const char* what;
        bool opponent;  // kPeer plays; else it asks to join
        bool quits;     // AD_QUIT; else the session reports it gone
    } cases[] = {
        {"the opponent stands up", true, true},
        {"the opponent's link is lost", true, false},
        {"the asking player's link is lost", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OponenteAD = c.opponent ? kPeer : 0xFFFFFFFFu;
        OponenteADJoin = c.opponent ? 0xFFFFFFFFu : kPeer;
        NewChat();
        if (c.quits) Message(AD_QUIT, kPeer);
        else ADGameProc(nullptr, NETMSG_PLAYERLEFT, kPeer, 0, 0);
        EXPECT_EQ(NewChat(), std::vector<std::string>{Ch0(std::string("Bruno ") + GetText(296))});
        EXPECT_EQ(OponenteAD, 0xFFFFFFFFu);
        EXPECT_EQ(OponenteADJoin, 0xFFFFFFFFu);
    }
}

}  // namespace
