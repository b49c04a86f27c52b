// Chess and checkers between two clients, as two players start and play
// them: the host uses a game set from its inventory, the other player
// right-clicks the table's marker beside the host and joins, the host lets
// it sit; moves are clicked on the squares on each side.

#include "minigames.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The board game's question window: a player asks to join.
constexpr unsigned long kJoinQuestion = 22;
// The board's bar (panel 5): its buttons; the save and load panel (7): its
// action button and the first slot's button.
constexpr int kBoardBar = 5, kUndo = 3, kSave = 5, kLoad = 6;
constexpr int kSaveLoadPanel = 7, kSaveLoadAction = 2, kFirstSlot = 6;

// Waits until both boards show the piece on the square (given in the first
// player's view; the other's is turned round), or none when piece is -1.
void BothSee(RoadPlayer& a, RoadPlayer& b, int piece, int i, int j, const char* what) {
    BoardView v;
    EXPECT_TRUE(WaitBoard(a, [=](const BoardView& s) { return s.Ready() && s.ShownAt(i, j) == piece; }, &v))
        << a.nick() << ": " << what << v.Text() << a.Log();
    EXPECT_TRUE(WaitBoard(b, [=](const BoardView& s) { return s.Ready() && s.ShownAt(7 - i, 7 - j) == piece; }, &v))
        << b.nick() << ": " << what << v.Text() << b.Log();
}

// The host saves into a slot or loads from it: the bar's button, the slot
// chosen in the panel, its action button; the panel closes.
void SaveOrLoad(RoadPlayer& host, int button, int slot, const char* shot) {
    SCOPED_TRACE(shot);
    PressPanelButton(host, kBoardBar, button, kGameRest, button == kSave ? "save" : "load");
    if (::testing::Test::HasFatalFailure()) return;
    PressPanelButton(host, kSaveLoadPanel, kFirstSlot + slot, kGameRest, "slot");
    if (::testing::Test::HasFatalFailure()) return;
    host.Keep(shot);
    PressPanelButton(host, kSaveLoadPanel, kSaveLoadAction, kGameRest, button == kSave ? "grabar" : "cargar");
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(host.WaitReport([](const ScreenReport& r) {
        for (const ScreenReport::Button& b : r.buttons)
            if (b.panel == kSaveLoadPanel) return false;
        return true;
    })) << "the save and load panel stayed open" << host.Log();
}

// A move clicked in the mover's own view: the piece on (fi, fj), then the
// target square; both boards come to rest with the piece there (the other's
// view turned round).
void ClickMove(RoadPlayer& mover, RoadPlayer& other, int fi, int fj, int ti, int tj, const char* shot) {
    SCOPED_TRACE(shot);
    BoardView b;
    ASSERT_TRUE(WaitBoard(mover, [](const BoardView& v) { return v.Ready(); }, &b))
        << mover.nick() << "'s board is not at rest" << b.Text() << mover.Log();
    const int piece = b.ShownAt(fi, fj);
    ASSERT_GE(piece, 0) << "no piece on " << fi << "," << fj << b.Text();
    mover.Click(b.squares[fi][fj].at.x, b.squares[fi][fj].at.y);
    mover.Click(b.squares[ti][tj].at.x, b.squares[ti][tj].at.y);
    mover.PointAt(kGameRest.x, kGameRest.y);
    const auto there = [&](int i, int j) {
        return [=](const BoardView& v) { return v.Ready() && v.ShownAt(i, j) == piece; };
    };
    EXPECT_TRUE(WaitBoard(mover, there(ti, tj), &b)) << "the piece did not reach " << ti << "," << tj << b.Text() << mover.Log();
    mover.Keep(shot);
    EXPECT_TRUE(WaitBoard(other, there(7 - ti, 7 - tj), &b))
        << other.nick() << " does not see the move" << b.Text() << other.Log();
}

// The host opens the board with its game set and the joiner sits at it; the
// joiner's board shows the host's position (its own piece on (i, j)).
void SitAtTheBoard(RoadPlayer& host, RoadPlayer& joiner, const char* set, int state, int i, int j) {
    UseGameSet(host, set, state, "host");
    if (::testing::Test::HasFatalFailure()) return;
    host.PointAt(kGameRest.x, kGameRest.y);
    host.Keep("board-alone");
    JoinTable(joiner, host, kJoinQuestion, state, "join");
    if (::testing::Test::HasFatalFailure()) return;
    BoardView b;
    ASSERT_TRUE(WaitBoard(joiner, [=](const BoardView& v) { return v.Ready() && v.ShownAt(i, j) >= 0; }, &b))
        << "the joiner's board shows no position" << b.Text() << joiner.Log();
    joiner.PointAt(kGameRest.x, kGameRest.y);
    joiner.Keep("board-joined");
}

TEST(Road, Chess) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    RoadPlayer& aldric = world.Enter("Aldric", "chess");
    ASSERT_FALSE(HasFailure());
    RoadPlayer& brisa = world.Enter("Brisa", "chess");
    ASSERT_FALSE(HasFailure());

    // The joiner sees the host's position turned round: its own white pieces near it.
    SitAtTheBoard(aldric, brisa, kChessSet, kChessState, 4, 6);
    ASSERT_FALSE(HasFatalFailure());

    ClickMove(aldric, brisa, 4, 6, 4, 4, "e2-e4");
    ClickMove(brisa, aldric, 3, 6, 3, 4, "e7-e5");
    ASSERT_FALSE(HasFatalFailure());
    ClickMove(aldric, brisa, 6, 7, 5, 5, "g1-f3");
    ASSERT_FALSE(HasFatalFailure());
    BoardView start;
    ASSERT_TRUE(WaitBoard(aldric, [](const BoardView& v) { return v.Ready(); }, &start));
    const int knight = start.ShownAt(5, 5), pawn = start.ShownAt(4, 3);

    // The host takes its knight back; then the joiner its pawn (asked of the host).
    PressPanelButton(aldric, kBoardBar, kUndo, kGameRest, "undo");
    ASSERT_FALSE(HasFatalFailure());
    BothSee(aldric, brisa, knight, 6, 7, "the knight is not back after the undo");
    aldric.Keep("undone");
    PressPanelButton(brisa, kBoardBar, kUndo, kGameRest, "undo");
    ASSERT_FALSE(HasFatalFailure());
    BothSee(aldric, brisa, pawn, 4, 1, "the joiner's pawn is not back after its undo");
    brisa.Keep("undone");

    // Saved with the host's pawn on e4; a move after it; the load brings e4 back on both boards.
    const std::filesystem::path slot = world.folder() / "Partidas" / "Ajedrez" / "slot2.game";
    std::filesystem::remove(slot);
    SaveOrLoad(aldric, kSave, 2, "save-slot");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(std::filesystem::exists(slot)) << "no saved game at " << slot;
    ClickMove(aldric, brisa, 3, 6, 3, 4, "d2-d4");
    ASSERT_FALSE(HasFatalFailure());
    SaveOrLoad(aldric, kLoad, 2, "load-slot");
    ASSERT_FALSE(HasFatalFailure());
    BothSee(aldric, brisa, start.ShownAt(3, 6), 3, 6, "the loaded game has not its pawn on d2");
    BothSee(aldric, brisa, -1, 3, 4, "the loaded game keeps the move made after the save");
    BothSee(aldric, brisa, start.ShownAt(4, 4), 4, 4, "the loaded game lost the pawn on e4");
    aldric.Keep("loaded");
    brisa.Keep("loaded");
}

// A piece taken off the board as a player does it: clicked, then the box
// beside the board clicked; both boards show the square empty and the piece
// nowhere on the board.
void PutInBox(RoadPlayer& mover, RoadPlayer& other, int i, int j, const char* shot) {
    SCOPED_TRACE(shot);
    BoardView b;
    ASSERT_TRUE(WaitBoard(mover, [](const BoardView& v) { return v.Ready() && v.box.x >= 0; }, &b))
        << mover.nick() << "'s board is not at rest" << b.Text() << mover.Log();
    const int piece = b.ShownAt(i, j);
    ASSERT_GE(piece, 0) << "no piece on " << i << "," << j << b.Text();
    mover.Click(b.squares[i][j].at.x, b.squares[i][j].at.y);
    mover.Click(b.box.x, b.box.y);
    mover.PointAt(kGameRest.x, kGameRest.y);
    const auto gone = [piece](const BoardView& v) {
        for (const auto& column : v.squares)
            for (const BoardView::Square& s : column)
                if (s.piece == piece) return false;
        return v.Ready();
    };
    EXPECT_TRUE(WaitBoard(mover, gone, &b)) << "the piece is still on the board" << b.Text() << mover.Log();
    mover.Keep(shot);
    EXPECT_TRUE(WaitBoard(other, gone, &b)) << other.nick() << " still sees the piece" << b.Text() << other.Log();
    other.Keep(shot);
}

// Checkers, the other player hosting: a man of each side forward, the
// joiner's man jumps the host's and takes it off into the box. The two
// views are turned round against each other, so each side's moves read the
// same in its own view.
TEST(Road, Checkers) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    RoadPlayer& aldric = world.Enter("Aldric", "checkers");
    ASSERT_FALSE(HasFailure());
    RoadPlayer& brisa = world.Enter("Brisa", "checkers");
    ASSERT_FALSE(HasFailure());

    SitAtTheBoard(brisa, aldric, kCheckersSet, kCheckersState, 2, 5);
    ASSERT_FALSE(HasFatalFailure());

    ClickMove(brisa, aldric, 2, 5, 3, 4, "host-forward");
    ASSERT_FALSE(HasFatalFailure());
    ClickMove(aldric, brisa, 2, 5, 3, 4, "joiner-forward");
    ASSERT_FALSE(HasFatalFailure());
    ClickMove(aldric, brisa, 3, 4, 5, 2, "jump");
    ASSERT_FALSE(HasFatalFailure());
    PutInBox(aldric, brisa, 4, 3, "taken");
}

}  // namespace
