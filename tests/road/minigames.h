#pragma once
// The mini-games on the road: what the screen report says of the chess and
// checkers board and the card table, and the
// player's steps that start and join a table (a game set used from the
// inventory, the host's table marker clicked in the room, the join
// accepted) and press the game bars' buttons, all by X events.

#include "road.h"

#include <optional>
#include <string>
#include <vector>

// A screen outline (the convex hull the card table's pointer test uses).
struct Outline {
    std::vector<XPoint> points;
    bool empty() const { return points.size() < 3; }
    bool Holds(int x, int y) const;
    // A point inside it (the mean of its corners).
    XPoint Inside() const;
};

// The chess and checkers board as the report tells it.
struct BoardView {
    int kind = 0, host = 0, opponent = -1, asking = -1, abs = -1, max = -1, turned = 0;
    bool canAct = false, boxOpen = false, moving = false;
    struct Square {
        XPoint at{-1, -1};  // where a click picks it
        int piece = -1;
        bool shown = false;  // the piece's model is drawn
    };
    Square squares[8][8];
    XPoint box{-1, -1};  // the box area beside the board
    struct BoxPiece {
        int piece;
        bool inBox;
        ScreenBox cell;
    };
    std::vector<BoxPiece> boxPieces;  // the open box view's cells
    int PieceAt(int i, int j) const { return squares[i][j].piece; }
    // The piece shown on a square, -1 when none is drawn there.
    int ShownAt(int i, int j) const { return squares[i][j].shown ? squares[i][j].piece : -1; }
    // Ready for this player's click: at rest, both players ready, nobody asking to join.
    bool Ready() const { return canAct && !moving && asking == -1; }
    // Its state and the pieces shown, row by row, for failure messages.
    std::string Text() const;
};

// The card table as the report tells it.
struct TableView {
    int state = 0, host = 0, seat = 0, waitingJoin = 0, players = 0;
    int ids[4] = {-1, -1, -1, -1};  // by screen position (the own first)
    struct Card {
        int seat, slot, number;
        unsigned flags;
        bool moving;
        Outline outline;
    };
    struct Stack {
        int seat;
        bool money;
        int stack, kind, count;
        Outline outline;
        XPoint at{-1, -1};  // where it stands, shown or not
    };
    struct Stone {
        int index, place;
        bool moving;
        Outline outline;
    };
    // The other players' names drawn over the felt, by screen position (1-3).
    struct Name {
        int position;
        ScreenBox box;
        std::string name;
    };
    std::vector<Card> cards;
    std::vector<Stack> stacks;
    std::vector<Name> names;
    std::vector<Stone> stones;
    int deckCount = 0, pileCount = 0;
    Outline deck, pile;
    XPoint stonePlaces[5] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    const Card* FindCard(int cardSeat, int slot) const;
    // A seat's coin stack (money or bet) by its index in the set, or null.
    const Stack* FindStack(int stackSeat, bool money, int stack) const;
    // The value of a seat's money or bet (gold 100, silver 10, bronze 1); -1 when it has none.
    int Value(int valueSeat, bool money) const;
    // The cards in a seat's hand.
    int HandCount(int handSeat) const;
    // A point of the card's outline that no other card's outline holds.
    std::optional<XPoint> FreePointOf(const Card& card) const;
    bool AnyMoving() const;
};

// The screen box round an outline's points (empty for none).
ScreenBox BoxOf(const Outline& o);

// The mini-game records of a report.
struct MiniGameView {
    std::optional<BoardView> board;
    std::optional<TableView> table;
    static MiniGameView Of(const ScreenReport& r);
};

// The game's states (game_status): the board games' and the card tables'.
constexpr int kChessState = 1, kCheckersState = 2, kMusState = 3, kPokerState = 4;

// The mouse wheel turned one notch (up or down) with the pointer at a point.
void Wheel(const RoadPlayer& player, XPoint at, bool up);
// The left button pressed at `from`, the pointer dragged to `to` in a few
// steps with the button held, and released there; each step held until the
// client's frames have seen it (a press the client sees only after the
// pointer moved on would pick up nothing).
void Drag(const RoadPlayer& player, XPoint from, XPoint to);

// The sample's game sets as the inventory lists them.
extern const char* const kChessSet;
extern const char* const kPokerSet;
extern const char* const kCheckersSet;
extern const char* const kMusSet;

// A game set used as a player uses it: the inventory opened from the HUD
// bar, a double click on the set's line; the table opens (its game state).
// Fails the test when a step did not come.
void UseGameSet(RoadPlayer& player, const char* set, int state, const char* shot);
// The player joins the table `host` opened: the table's marker beside the
// host, found by the pointer over the host's figure, clicked with the right
// button; the list of the table's players opens; its join button. The host
// sees the question (window `question`) and accepts it with its first
// button; the joiner's table opens (game state `state`).
void JoinTable(RoadPlayer& joiner, RoadPlayer& host, unsigned long question, int state, const char* shot);
// The same at a card table, where the host's question is one of several
// windows (`questions`, by the waiting joiner's slot) and the host answers
// with the button `accept` (at Mus the partner's or an opponent's seat).
void JoinTable(RoadPlayer& joiner, RoadPlayer& host, const std::vector<unsigned long>& questions,
               unsigned long accept, int state, const char* shot);
// A button of a game bar (panel 5 or 6) or of the save and load panel (7)
// pressed: for a bar, the pointer to the screen's top edge first, so that
// the bar slides in; waits until the button is enabled. The pointer is left
// at `rest` after the click.
void PressPanelButton(RoadPlayer& player, int panel, int index, XPoint rest, const char* what);
// Waits for the board (or the table) to hold what `ok` asks; the last view seen in `seen`.
bool WaitBoard(const RoadPlayer& player, const std::function<bool(const BoardView&)>& ok, BoardView* seen = nullptr);
bool WaitTable(const RoadPlayer& player, const std::function<bool(const TableView&)>& ok, TableView* seen = nullptr,
               std::chrono::seconds limit = std::chrono::seconds(120));
// Where the pointer rests out of the way on the board's and the table's screens.
constexpr XPoint kGameRest{630, 470};
