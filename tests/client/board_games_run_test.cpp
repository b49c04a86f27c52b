// Two whole clients, each a real process in its own copy of the sample game
// folder, against the stand-in login and game servers: one hosts a chess
// table and the other joins it; they play a short game to its mate with
// clicks on the board, a capture undone and made again, a save, a new game
// and the save loaded, every move's message checked byte by byte as the
// other client receives it. At another table a hostile peer (the server
// speaking in the opponent's name and in a stranger's) sends malformed,
// out-of-range, out-of-order and forged messages, and the board stays as it
// was. A checkers game: moves, a jump with the taken man put into the box,
// undo and redo, a man crowned from the box, and the joiner leaving.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client_run.h"
#include "tools/boardart/BoardArt.h"

namespace {

using namespace clientrun;

std::string Hex(const std::vector<BYTE>& bytes) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    for (BYTE b : bytes) out += kHex[b >> 4], out += kHex[b & 15];
    return out;
}
std::vector<BYTE> U32(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }
void Append(std::vector<BYTE>& to, const std::vector<BYTE>& more) { to.insert(to.end(), more.begin(), more.end()); }
// AD_REQUEST_MOVE as its sender writes it.
std::vector<BYTE> MoveBytes(DWORD sender, DWORD action, DWORD piece, DWORD i, DWORD j, BYTE record = 1) {
    std::vector<BYTE> p = U32(sender);
    for (DWORD v : {action, piece, i, j}) Append(p, U32(v));
    p.insert(p.end(), {record, 0, 0, 0});
    return p;
}

// A board as "board idle" tells it.
struct Board {
    std::vector<int> squares;  // by i * 8 + j
    std::string box, kinds;
    int rel = 0, abs = 0, max = 0, turned = 0;
};
std::optional<Board> ReadBoard(const std::string& text) {
    std::istringstream in(text);
    Board b;
    for (int k = 0; k < 64; ++k) {
        int v = 0;
        if (!(in >> v)) return std::nullopt;
        b.squares.push_back(v);
    }
    std::string word;
    in >> word >> b.box >> word >> b.kinds >> word >> b.rel >> b.abs >> b.max >> word >> b.turned;
    if (!in) return std::nullopt;
    return b;
}
int At(const Board& b, int i, int j) { return b.squares.size() == 64 ? b.squares[i * 8 + j] : -2; }
// A piece's box flag or kind as told ('?' for a board that was not told).
char Flag(const std::string& flags, int n) { return flags.size() == 32 ? flags[n] : '?'; }

class BoardGamesRunTest : public RunTest {
protected:
    void StartServers() { RunTest::StartServers(GameServerScript{}, {kAna, kBruno}, 900000); }
    // In the first room; the player's network id as the server gave it.
    void EnterFirstRoom(int i, const Player& p, DWORD& id) {
        const auto joined = server_.WaitForLine(std::string("joined ") + p.nick + " ", kStartMs);
        ASSERT_TRUE(joined) << p.nick << " never joined";
        id = static_cast<DWORD>(std::stoul(*joined));
        ASSERT_NO_FATAL_FAILURE(RunTest::EnterFirstRoom(i, p));
    }

    // Both players in the first room, each seeing the other.
    void BothInTheRoom() {
        ASSERT_NO_FATAL_FAILURE(StartServers());
        StartClient(kAna);
        ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna, ana_));
        StartClient(kBruno);
        ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno, bruno_));
        ASSERT_TRUE(client(0).WaitForLine("sees Bruno ", kEventMs));
        ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));
    }

    // Ana leaves: Bruno is told and leaves too; both are back in the room.
    void HostLeaves() {
        client(0).Command("board leave");
        ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
        ASSERT_TRUE(client(1).WaitForLine("status 0", kEventMs));
        ASSERT_TRUE(server_.WaitForLine("minigame close Ana", kEventMs));
        ASSERT_TRUE(server_.WaitForLine("minigame close Bruno", kEventMs));
        // Bruno was told in a message window that the host left; he closes it.
        client(1).Command("board dismiss");
        ASSERT_TRUE(client(1).WaitForLine("board dismissed 1", kEventMs));
    }

    // Ana hosts a game (chess or checkers) and Bruno joins it.
    void HostAndJoin(const std::string& game, BYTE code) {
        client(0).Command("board host " + game);
        const auto host = server_.WaitForLine("minigame host Ana " + std::to_string(code) + " ", kEventMs);
        ASSERT_TRUE(host) << "the table was not opened";
        ASSERT_TRUE(client(0).WaitForExactLine("status " + std::string(code == 2 ? "1" : "2"), kEventMs));
        ASSERT_TRUE(client(0).WaitForLine("done board host", kEventMs));
        client(1).Command("board joinat " + game + " Ana");
        ASSERT_TRUE(client(0).WaitForLine("adpacket 6001 " + std::to_string(bruno_), kEventMs));
        client(0).Command("board accept");
        ASSERT_TRUE(client(0).WaitForLine("done board accept", kEventMs));
        ASSERT_TRUE(server_.WaitForLine("minigame join Bruno " + std::to_string(code) + " " + *host, kEventMs));
        ASSERT_TRUE(client(1).WaitForExactLine("status " + std::string(code == 2 ? "1" : "2"), kEventMs));
        ASSERT_TRUE(client(0).WaitForLine("board opponent " + std::to_string(bruno_), kEventMs));
        ASSERT_TRUE(client(1).WaitForLine("adpacket 6005 " + std::to_string(ana_), kEventMs));
    }

    // Both boards at rest; Bruno's is Ana's turned round. Ana's is returned.
    Board BothIdle() {
        client(0).Command("board wait");
        client(1).Command("board wait");
        const auto a = client(0).WaitForLine("board idle ", kEventMs);
        const auto b = client(1).WaitForLine("board idle ", kEventMs);
        EXPECT_TRUE(a && b) << "a board did not come to rest";
        if (!a || !b) return {};
        const auto ana = ReadBoard(*a), bruno = ReadBoard(*b);
        EXPECT_TRUE(ana && bruno);
        if (!ana || !bruno) return {};
        for (int k = 0; k < 64; ++k) EXPECT_EQ(ana->squares[k], bruno->squares[63 - k]) << "square " << k;
        EXPECT_EQ(ana->box, bruno->box);
        EXPECT_EQ(ana->kinds, bruno->kinds);
        EXPECT_EQ(ana->abs, bruno->abs);
        EXPECT_EQ(ana->max, bruno->max);
        return *ana;
    }

    // A move clicked by player `who` in its own view; the other receives its request byte for byte.
    Board PlayMove(int who, int piece, int fi, int fj, int ti, int tj) {
        client(who).Command("board click " + std::to_string(fi) + " " + std::to_string(fj));
        client(who).Command("board click " + std::to_string(ti) + " " + std::to_string(tj));
        const DWORD sender = who == 0 ? ana_ : bruno_;
        const auto request = client(1 - who).WaitForLine("adpacket 6007 " + std::to_string(sender) + " ", kEventMs);
        EXPECT_TRUE(request) << "no move request reached the other";
        if (request) {
            EXPECT_EQ(*request, Hex(MoveBytes(sender, 1, piece, ti, tj)));
        }
        const auto allow = client(who).WaitForLine("adpacket 6008 ", kEventMs);
        EXPECT_TRUE(allow);
        return BothIdle();
    }

    DWORD ana_ = 0, bruno_ = 0;
};

BYTE Sq(int i, int j) { return static_cast<BYTE>(i * 8 + j); }

// Chess: Ana hosts (white at the near side), Bruno sees the board turned.
TEST_F(BoardGamesRunTest, TwoPlayersPlayChessThroughTheServerAndReloadTheMate) {
    ASSERT_NO_FATAL_FAILURE(BothInTheRoom());
    ASSERT_NO_FATAL_FAILURE(HostAndJoin("chess", 2));
    Board b = BothIdle();
    ASSERT_EQ(b.squares.size(), 64u);
    EXPECT_EQ(At(b, 4, 6), 20);
    // The scholar's mate, each move clicked in the mover's own view.
    b = PlayMove(0, 20, 4, 6, 4, 4);  // e2-e4
    EXPECT_EQ(At(b, 4, 4), 20);
    b = PlayMove(1, 12, 3, 6, 3, 4);  // e7-e5
    b = PlayMove(0, 29, 5, 7, 2, 4);  // Bf1-c4
    b = PlayMove(1, 1, 6, 7, 5, 5);   // Nb8-c6
    b = PlayMove(0, 27, 3, 7, 7, 3);  // Qd1-h5
    b = PlayMove(1, 6, 1, 7, 2, 5);   // Ng8-f6
    b = PlayMove(0, 27, 7, 3, 5, 1);  // Qh5xf7 mate
    EXPECT_EQ(At(b, 5, 1), 27);
    EXPECT_EQ(Flag(b.box, 13), '1');
    EXPECT_EQ(b.max, 7);  // seven moves and the capture

    // The host undoes the capture: its undo record goes first, then both run it.
    client(0).Command("board undo");
    // (previous: the queen's capture; current: the pawn into the box; next: an empty record)
    std::vector<BYTE> expectUndo = U32(ana_);
    expectUndo.push_back(4);
    for (BYTE v : {Sq(7, 3), Sq(5, 1), BYTE(0xFF)}) expectUndo.push_back(v);  // from
    for (BYTE v : {Sq(5, 1), BYTE(0xFF), BYTE(0xFF)}) expectUndo.push_back(v);  // to
    for (BYTE v : {BYTE(27), BYTE(13), BYTE(0)}) expectUndo.push_back(v);  // pieces
    for (int k = 0; k < 6; ++k) expectUndo.push_back(0);  // kinds, unused
    const auto undone = client(1).WaitForLine("adpacket 6010 " + std::to_string(ana_) + " ", kEventMs);
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, Hex(expectUndo));
    b = BothIdle();
    EXPECT_EQ(At(b, 7, 3), 27);
    EXPECT_EQ(At(b, 5, 1), 13);
    EXPECT_EQ(Flag(b.box, 13), '0');
    EXPECT_EQ(b.abs, 5);
    // Redo: the queen takes again, the capture record skipped.
    client(0).Command("board redo");
    std::vector<BYTE> expectRedo = U32(ana_);
    expectRedo.push_back(5);
    for (BYTE v : {Sq(3, 7), Sq(6, 0), Sq(7, 3)}) expectRedo.push_back(v);
    for (BYTE v : {Sq(7, 3), Sq(5, 2), Sq(5, 1)}) expectRedo.push_back(v);
    for (BYTE v : {BYTE(27), BYTE(6), BYTE(27)}) expectRedo.push_back(v);
    for (int k = 0; k < 6; ++k) expectRedo.push_back(0);
    const auto redone = client(1).WaitForLine("adpacket 6010 " + std::to_string(ana_) + " ", kEventMs);
    ASSERT_TRUE(redone);
    EXPECT_EQ(*redone, Hex(expectRedo));
    b = BothIdle();
    EXPECT_EQ(At(b, 5, 1), 27);
    EXPECT_EQ(Flag(b.box, 13), '1');
    EXPECT_EQ(b.abs, 7);
    const Board mate = b;

    // Saved, a new game asked and allowed, then the save loaded on both.
    client(0).Command("board save 0");
    ASSERT_TRUE(client(0).WaitForLine("board saved", kEventMs));
    client(0).Command("board new");
    const auto fresh = client(1).WaitForLine("adpacket 6007 " + std::to_string(ana_) + " ", kEventMs);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(*fresh, Hex(MoveBytes(ana_, 7, 0, 0, 0, 0)));
    b = BothIdle();
    EXPECT_EQ(At(b, 5, 1), 13);
    EXPECT_EQ(b.max, -1);
    client(0).Command("board load 0");
    const auto loaded = client(1).WaitForLine("adpacket 6012 " + std::to_string(ana_) + " ", kEventMs);
    ASSERT_TRUE(loaded);
    std::vector<BYTE> position = U32(ana_);
    for (int v : mate.squares) position.push_back(static_cast<BYTE>(v));
    for (char c : mate.box) position.push_back(static_cast<BYTE>(c - '0'));
    for (char c : mate.kinds) position.push_back(static_cast<BYTE>(c - '0'));
    for (int k = 0; k < 12; ++k) position.push_back(0xFF);
    for (int k = 0; k < 4; ++k) position.push_back(0);
    EXPECT_EQ(*loaded, Hex(position));
    ASSERT_TRUE(client(0).WaitForLine("adpacket 6013 ", kEventMs));
    b = BothIdle();
    EXPECT_EQ(b.squares, mate.squares);
    EXPECT_EQ(b.box, mate.box);
    EXPECT_EQ(b.max, -1);  // a loaded game starts without a history
    ASSERT_NO_FATAL_FAILURE(HostLeaves());
}

// A hostile peer at a chess table: the server speaks in Ana's name, and in a
// stranger's, to Bruno; his board stays as it was.
TEST_F(BoardGamesRunTest, AHostilePeerLeavesTheBoardAsItWas) {
    ASSERT_NO_FATAL_FAILURE(BothInTheRoom());
    ASSERT_NO_FATAL_FAILURE(HostAndJoin("chess", 2));
    ASSERT_EQ(BothIdle().max, -1);  // no history: an undo or redo of the host has nothing to walk
    client(1).Command("board tell");
    const auto before = client(1).WaitForLine("board state ", kEventMs);
    ASSERT_TRUE(before);
    const auto forged = [&](WORD type, DWORD sender, std::vector<BYTE> payload) {
        server_.SendPlayer("Bruno", type, sender, payload);
    };
    forged(6007, ana_, MoveBytes(ana_, 1, 200, 3, 3));                  // a piece out of range
    forged(6007, ana_, MoveBytes(ana_, 1, 20, 9, 0xFFFFFFF0u));        // a square off the board
    forged(6007, ana_, MoveBytes(ana_, 9, 20, 3, 3));                  // no such action
    forged(6007, ana_, {1, 2, 3});                                      // cut short
    forged(6007, 999, MoveBytes(999, 1, 20, 3, 3));                    // a stranger
    forged(6007, ana_, MoveBytes(bruno_, 1, 20, 3, 3));                // naming another sender
    std::vector<BYTE> twice = U32(ana_);
    for (int s = 0; s < 64; ++s) twice.push_back(s < 2 ? 5 : 0xFF);  // one piece on two squares
    twice.resize(148, 0);
    forged(6005, ana_, twice);
    std::vector<BYTE> bytes255 = U32(ana_);
    bytes255.push_back(4);
    bytes255.resize(20, 0xFF);
    forged(6010, ana_, bytes255);                                      // piece bytes of 255, no history
    std::vector<BYTE> chat = U32(ana_);
    chat.resize(200, 'A');                                              // no NUL
    forged(6016, ana_, chat);
    forged(6002, ana_, {});                                             // out of order, empty
    forged(6011, 999, U32(999));
    for (int k = 0; k < 11; ++k) ASSERT_TRUE(server_.WaitForLine("done player Bruno", kEventMs));
    // Each reached Bruno (its procedures saw it) and is taken here, so that later waits find the real ones.
    const std::string fromAna = " " + std::to_string(ana_) + " ";
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(client(1).WaitForLine("adpacket 6007" + fromAna, kEventMs));
    // (The chat is the board game's own: its procedure ends the walk, the watch does not see it.)
    for (const char* type : {"6005", "6010", "6002"})
        ASSERT_TRUE(client(1).WaitForLine(std::string("adpacket ") + type + fromAna, kEventMs)) << type;
    ASSERT_TRUE(client(1).WaitForLine("adpacket 6011 999 ", kEventMs));
    client(1).Command("board wait");
    const auto after = client(1).WaitForLine("board idle ", kEventMs);
    ASSERT_TRUE(after) << "Bruno's board did not stay at rest";
    EXPECT_EQ(after->substr(0, after->find(" hist")), before->substr(0, before->find(" hist")));
    ASSERT_NO_FATAL_FAILURE(HostLeaves());
}

TEST_F(BoardGamesRunTest, TwoPlayersPlayCheckersThroughTheServer) {
    ASSERT_NO_FATAL_FAILURE(BothInTheRoom());
    ASSERT_NO_FATAL_FAILURE(HostAndJoin("checkers", 3));
    Board b = BothIdle();
    EXPECT_EQ(At(b, 2, 5), 17);
    b = PlayMove(0, 17, 2, 5, 3, 4);
    b = PlayMove(1, 10, 2, 5, 3, 4);  // black man 10 from (5, 2) to (4, 3), in Bruno's view
    EXPECT_EQ(At(b, 4, 3), 10);
    b = PlayMove(0, 17, 3, 4, 5, 2);  // the jump over it
    // The jumped man selected and put into the box (a move asked of Bruno too).
    client(0).Command("board click 4 3");
    client(0).Command("board box");
    const auto boxed = client(1).WaitForLine("adpacket 6007 " + std::to_string(ana_) + " ", kEventMs);
    ASSERT_TRUE(boxed);
    EXPECT_EQ(*boxed, Hex(MoveBytes(ana_, 3, 10, 0, 0)));
    b = BothIdle();
    EXPECT_EQ(At(b, 4, 3), -1);
    EXPECT_EQ(Flag(b.box, 10), '1');
    client(0).Command("board undo");
    ASSERT_TRUE(client(1).WaitForLine("adpacket 6010 " + std::to_string(ana_) + " ", kEventMs));
    b = BothIdle();
    EXPECT_EQ(At(b, 4, 3), 10);
    EXPECT_EQ(Flag(b.box, 10), '0');
    client(0).Command("board redo");
    ASSERT_TRUE(client(1).WaitForLine("adpacket 6010 " + std::to_string(ana_) + " ", kEventMs));
    b = BothIdle();
    EXPECT_EQ(Flag(b.box, 10), '1');
    // The white queen model carried out of the box onto man 17: crowned.
    client(0).Command("board box");
    client(0).Command("board boxpiece 31");
    client(0).Command("board click 5 2");
    const auto crown = client(1).WaitForLine("adpacket 6007 " + std::to_string(ana_) + " ", kEventMs);
    ASSERT_TRUE(crown);
    EXPECT_EQ(*crown, Hex(MoveBytes(ana_, 2, 31, 5, 2)));
    b = BothIdle();
    EXPECT_EQ(Flag(b.kinds, 17), '1');
    EXPECT_EQ(At(b, 5, 2), 17);

    // Bruno leaves: Ana stays at her table alone, then leaves it.
    client(1).Command("board leave");
    ASSERT_TRUE(client(1).WaitForLine("status 0", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("board opponent -1", kEventMs));
    client(0).Command("board leave");
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
}

// Under X, on the SDL backend: a chess table hosted alone shows the board
// with the 32 pieces standing on their squares, where the square map and the
// squares' dummies put them. The screenshot stays in the build's test-artefacts folder.
TEST_F(BoardGamesRunTest, UnderXTheChessBoardShowsItsPiecesOnTheirSquares) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v import >/dev/null"), 0);
    display_.emplace("640x480x24");
    ASSERT_TRUE(display_->ok());
    ASSERT_NO_FATAL_FAILURE(StartServers());
    StartClient(kAna, true);
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna, ana_));
    client(0).Command("board host chess");
    ASSERT_TRUE(client(0).WaitForExactLine("status 1", kEventMs));
    client(0).Command("board wait");
    ASSERT_TRUE(client(0).WaitForLine("board idle ", kEventMs));
    // The pointer out of the way (over nothing of the board), a few frames drawn.
    client(0).Command("mouse 20 470");
    client(0).Command("board wait");
    ASSERT_TRUE(client(0).WaitForLine("board idle ", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(0, "frames 5"));
    const std::filesystem::path artefacts = BuildFolder() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const std::vector<unsigned char> shot = XScreenshot(artefacts / "board-chess-x.png");
    ASSERT_EQ(shot.size(), 640u * 480u * 3u);
    const auto near = [&](int x, int y, int r, int g, int b) {
        const std::size_t k = (static_cast<std::size_t>(y) * 640 + x) * 3;
        return std::abs(shot[k] - r) <= 16 && std::abs(shot[k + 1] - g) <= 16 && std::abs(shot[k + 2] - b) <= 16;
    };
    int pieces = 0, empty = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            float x = 0, z = 0, sx = 0, sy = 0;
            boardart::SquareCentre(i, j, x, z);
            const bool light = (i + j) % 2 != 0;
            const int r = light ? 226 : 104, g = light ? 204 : 70, b = light ? 160 : 44;
            if (j >= 2 && j <= 5) {
                // An empty square shows the pre-rendered board at its centre.
                ASSERT_TRUE(boardart::ProjectBoardPoint(x, 0, z, sx, sy));
                empty += near(static_cast<int>(sx), static_cast<int>(sy), r, g, b);
            } else {
                // A piece covers the point a little above its square's centre.
                ASSERT_TRUE(boardart::ProjectBoardPoint(x, 12, z, sx, sy));
                pieces += !near(static_cast<int>(sx), static_cast<int>(sy), r, g, b);
            }
        }
    EXPECT_EQ(empty, 32) << "the empty squares are not where the board picture has them";
    EXPECT_EQ(pieces, 32) << "pieces are missing from their squares";
    if (HasFailure()) {
        client(0).Command("board models");
        client(0).WaitForLine("done board models", kEventMs);
    }
    client(0).Command("board leave");
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
}

}  // namespace
