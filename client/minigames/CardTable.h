#pragma once
// Mus and Poker at the card table: the table screen (game_status 3 and 4) with
// its scene of felt, piles, cards, stones and coins in a world of its own; the
// opening of a table through the room server; the players' messages of
// joining, seating, chat and leaving through the host (seat 0). The things on
// the felt are in CardTable/Objects.h. Main thread only.

#include "Orvane/Vector.h"
#include "client/minigames/CardTable/Objects.h"
#include "platform/types.h"

struct BLOCK;
struct WORLD;
class COMPLEX;

// ---- Window messages and events of the table ----
constexpr UINT WM_MUS_REQUEST_JOIN = 6500;
constexpr UINT WM_MUS_REASK_CARD = 6501;
constexpr UINT WM_MUS_REASK_CARDS = 6502;
constexpr UINT WM_MUS_REFLIP_CARD = 6503;
constexpr UINT EVENT_GAME_INITHOST_POKER = 5007;
constexpr UINT EVENT_GAME_INITHOST_MUS = 5008;
constexpr UINT EVENT_GAME_JOIN_MUSPOKER = 5010;

// The players' messages (game packets for one player, payload from the sender's u32 id).
enum MusMessages : DWORD {
    MUS_REQUEST_JOIN = 6504,
    MUS_LETS_JOIN = 6505,
    MUS_PLAYER_READY = 6506,
    MUS_REQUEST_MOVE = 6507,
    MUS_ALLOW_MOVE = 6508,
    MUS_ACK = 6509,
    MUS_DENY_JOIN = 6510,
    MUS_ASK_CARD = 6511,
    MUS_FLIP_CARD = 6512,
    MUS_GIVE_CARD = 6513,
    MUS_GIVE_CARDS = 6514,
    REQUEST_MUS_QUIT = 6515,
    MUS_QUIT = 6516,
    MUS_DROP_DECK = 6517,
    MUS_MOVE_DECK = 6518,
    MUS_DROP_STONE = 6519,
    MUS_MOVE_STONE = 6520,
    MUS_DROP_COIN = 6521,
    MUS_MOVE_COIN = 6522,
    MUS_UNDISCARD = 6523,
    MUS_REQUEST_CHAT = 6524,
    MUS_CHAT = 6525,
    MUS_NEW_GAME = 6526,
    MUS_ACK_NEW_GAME = 6527,
    MUS_ADD_PLAYER = 6528,
    MUS_DEL_PLAYER = 6529,
    MUS_REFRESH_PLAYER = 6530,
    MUS_START = 6531,
    MUS_ALL_PLAYERS_READY = 6532,
    MUS_ACK_START = 6533,
    MUS_DENY_START = 6534,
    MUS_ASK_NEWGAME = 6535,
    MUS_ASK_CARDS = 6536,
    MUS_SEND_GAME_INFO = 6537,
    POKER_SEND_GAME_INFO = 6538,
    POKER_SEND_GAME_INFO_SITOUT = 6539,
    MUS_GAME_INFO_RECEIVED = 6540,
    POKER_GAME_INFO_RECEIVED_SITOUT = 6541,
    MUS_ADD_WAITING_JOIN = 6542,
};
constexpr DWORD kMusGameInfoSize = 60;
constexpr DWORD kPokerGameInfoSize = 72;

// ---- One game: who sits where (reset by the table's end, ResetMusGame) ----
struct CardTableGame {
    // 1 on the table's host.
    BYTE MusHost = 0;
    // Network id of the table's host (the own id on the host), -1 none.
    DWORD MusHostId = 0xFFFFFFFFu;
    // The own seat (0 on the host).
    int MusNumPlayer = 0;
    // The network id at each seat 0-3 (on a guest: by screen position), -1 free.
    DWORD MusPlayer[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // The host's waiting joiners 1-3, the seat chosen for each, the seats 1-3 reserved.
    DWORD MusPlayerJoin[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    int MusJoinSeat[4] = {0, 0, 0, 0};
    DWORD MusSeatReservation[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    int MusPlayers = 0, MusWaitingPlayers = 0, MusWaitingJoin = 0;
    // The table's number in the room (the host's activity id) kept for the join.
    WORD MusHostNumber = 0;
    // What the host offered a joiner: the game (3 Mus, 4 Poker) and the seat.
    DWORD MusJoinedKind = 0, JoinedSeat = 0;
    // Poker: who plays the current hand.
    BYTE PokerInHand[4] = {};
    int PokerPlayersInHand = 0;
};
extern CardTableGame MusGame;
// The whole game record back to its start (the table's end).
void ResetMusGame();

// The table's state: which phase of a hand runs, and so which buttons and
// requests work. The table starts between hands; 0 only before its first reset.
enum EstadoMesa : int {
    ESTADO_SIN_MESA = 0,
    ESTADO_REPARTIENDO = 1,   // dealing: card requests served, dealt cards flying into the hands
    ESTADO_REPARTIDO = 2,     // every dealt card arrived; the host waits for the seated players
    ESTADO_JUGANDO = 3,       // a hand is played: flips, discard wishes, turning up, the pot
    ESTADO_RECOGIENDO = 4,    // new hand: every hand card flies to its seat's discard point
    ESTADO_RECOGIDO = 5,      // the old hand collected into the deck; the host waits
    ESTADO_ENTRE_MANOS = 6,   // between hands: the deck ready for the deal
    ESTADO_DESCARTANDO = 7,   // discard phase: laid-down cards fly to the discard points
    ESTADO_DESCARTADO = 8,    // the discards arrived; the host waits
};

// The states in which cards fly or the host waits for the players' answers:
// the bar's buttons 1-8 are disabled and the pointer shows the wait.
inline bool EstadoDeEspera(EstadoMesa e) {
    return e == ESTADO_REPARTIENDO || e == ESTADO_REPARTIDO || e == ESTADO_RECOGIENDO || e == ESTADO_RECOGIDO ||
           e == ESTADO_DESCARTANDO || e == ESTADO_DESCARTADO;
}

// ---- One table screen: the scene (built by CreateWorldMus, freed by EndMus;
// the objects live as long as the program). The table's state is CardTableState. ----
extern WORLD MusWorld;
extern GrupoCartas MusDeck, MusPile;
extern Jugador MusSeats[4];
constexpr int kMusStones = 20;
extern Amarraco MusStones[kMusStones];
extern TableObject* MusAllCards[kGroupSlots];
extern BLOCK* MusFeltImage;
extern BLOCK* MusFeltDepth;
extern COMPLEX* MusDummiesModel;
extern COMPLEX* MusDeckDummies;
extern COMPLEX* MusStoneDummies;
extern COMPLEX* FlyingCoin[3];
extern float MusTableHeight;
extern VECTOR MusDeckPlace[4], MusStonePlace[5], MusPileBase, MusDiscardPoint[4];
extern BYTE MusCameraFound;

// ---- The table screen (MUS/POKER) ----
// The Mus and Poker table screen ends when set (the kernel clears it).
extern BYTE EndMusFlag;
int InitMus();
int FrameMus();
int EndMus();
// The whole table state (MusTable) back to its start, then set up for the
// game: the screen positions of the seats, state 6, the empty hands and piles.
void ResetMusTable();
void DrawMusTable();
void AddMusLight();
// The scene: 1 built; 0 when the world does not start. Missing files end the game.
BYTE CreateWorldMus();
// Releases the card table scene's extra resources (after lost surfaces).
void RestoreWorldMus();

// ---- Opening, joining, leaving ----
// Joins the named player's Mus or Poker table, or hosts one (no name).
void JoinOrHostMus(const char* hostName);
void JoinOrHostPoker(const char* hostName);
// Room-server message 150 with game code 1 (Mus) or 0 (Poker); 151 with the
// table number and the game's code; 152 when the table ends.
void OpenHostMus();
void OpenHostPoker();
void SendHostJoinedMus();
void SendCloseHostMus();
// The card tables' message procedure.
DWORD MusGameProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
// Leaves the card table (the link was lost).
void QuitMus();
// True while a card-table host is set (the player's own request waits).
bool CardTableHostSet();
// A joiner withdraws its request.
void CancelJoinMus();
// True while a join request of the card tables waits for its answer.
bool IsJoinPendingMus();
// A button of a joiner's window of the Mus (23 to 25) or Poker (26 to 28) host.
void OnJoinRequestButtonMus(DWORD window, int control);
void OnJoinRequestButtonPoker(DWORD window, int control);

// Senders (request 1089 to one player).
void SendMusRequestJoin();
void SendMusLetsJoin(int k);
void SendMusPlayerReady();
void SendMusDenyJoin();
void SendMusDenyJoinTo(DWORD id);
void SendMusRequestQuit();
// The host ends the table for every player (or a seat's player left).
void SendMusQuit(DWORD leavingId);
void SendMusQuitSeat(DWORD leavingId, int seat);
// The host relays a chat line to the seated players.
void SendMusChat(int seat, DWORD speaker, const char* text);
// A guest sends a chat line to the host.
void SendMusRequestChat(const char* text);
void SendMusGameInfo(int k);
void SendMusGameInfoReceived(DWORD type);
// Where the card table's packets go; tests set it (null: the network library).
using MusPacketSink = void (*)(DWORD type, DWORD playerId, const BYTE* data, DWORD size);
extern MusPacketSink MusPacketSinkHook;
// Sends one card-table packet to a player (through the sink when set); a
// packet to the own player comes back through the message pump.
void SendMusPacket(DWORD type, DWORD to, const BYTE* data, DWORD size);

// The card table's saved games: "Partidas\Mus\slot%d.game" or
// "Partidas\Poker\slot%d.game" by MiniGameKind (3 or 4); false for another
// kind or a slot outside 0-7.
bool CardTableSlotPath(int slot, char* out, unsigned size);

// ---- The card-table play (rules, hands, coins): the table's own steps ----
// The table's input step while the pointer drives it (mode 5): the mouse step.
void UpdateInputMus();
// The moving hand cards advance by the frame's move and turn factors; their
// arrivals drive the table state.
void UpdateTableCards(float moveFactor, float turnFactor);
// The host's per-frame step by state, then the card requests and flips served.
void MusHostStep();
// The names of the players at screen positions 1 to 3 over the felt.
void DrawMusPlayerNames();
// The name of the player at screen position k (1-3) and where it is drawn
// (its top left, in font 25); false when none is drawn there.
bool MusPlayerNamePlace(int k, char (&name)[32], int& x, int& y);
// Poker: the coin hover text (the value of the stack set under the pointer).
void UpdatePokerTable();
// The table's sounds: the menu's hover and click samples while FX is on.
void LoadMusSounds();
void ReleaseMusSounds();
// The discarded hand cards leave the hands; the host shuffles the discard
// pile back into the deck, a guest moves its pile count into the deck count.
void CollectDiscards();
// Every stone put at once at a random free point of a place (4: the centre), at rest.
void ScatterStones(int place);
// A free random point of a stone place 0-4 for a thrown stone (another place: the centre's).
VECTOR StonePlacePosition(int place);
// Poker: a seat's new coin sets (money bronze, silver, gold; bet bronze,
// silver, gold); a seat outside 0-3 gets nothing, a set that cannot be made ends the game.
void CreaDineroJugador(int seat, int mb, int ms, int mg, int bb, int bs, int bg);
// The builders of a seat's coin sets: the stacks loaded into the table's
// world, the counts a (bronze), b (silver), c (gold) shown (d unused); false
// without a set. A model that does not load leaves its stack and the later ones null.
bool BuildBetSet(CoinSet* set, int a, int b, int c, int d);
bool BuildMoneySet(CoinSet* set, int a, int b, int c, int d);
// The set's stacks taken out of the table's world and freed.
void ReleaseCoinSet(CoinSet* set);
// Poker: the loose coin in flight.
bool CoinFlying();
void StepFlyingCoin(float step);

// ---- The card-table bar of the HUD ----
// The host deals (not in state 4); a guest asks for cards.
void RequestDealMus();
void SendMusAskCards();
// The host starts a new hand; a guest asks for a new game.
void NewHandMus();
void SendMusAskNewGame();
// The discard asked for, or cancelled.
void RequestDiscardMus();
void CancelDiscardMus();
// The own hand turned up (every slot full, none moving); the pot taken.
void RequestShowCardsMus();
void RequestGivePotMus();
// The table saved into or loaded from a slot file.
// A peer message past its size, sender and role checks, for the steps of the
// play and of the felt. seat: the sender's seat at the host (-1 elsewhere);
// seated: the host knows the sender at a seat 1-3.
struct PeerMessage {
    DWORD type, sender;
    const BYTE* payload;
    DWORD size;
    bool fromHost;
    int seat;
    bool seated, running;
};
// Takes the moves, cards, start and new-game messages; false: not one of them.
bool OnPlayMessage(const PeerMessage& m);
// Takes the deck, stone and coin messages (6517-6522); false: not one of them.
bool OnFeltMessage(const PeerMessage& m);

// The table written to a slot file (atomically); nothing for a null path.
void SaveGameMus(const char* file);
// The host reads a slot file back into the table; a file whose fields do not
// read (sizes, card numbers, places, counts) changes nothing.
void LoadGameMus(const char* file);

// ---- The play: the table's state, its move actions, the hand cards' moves
// and their messages (the host relays every move and counts the answers) ----
struct SAMPLE;
// A move action: sender id, action, arg1, arg2, arg3 (the layout of the
// payloads of MUS_REQUEST_MOVE, MUS_ALLOW_MOVE, MUS_FLIP_CARD, MUS_GIVE_CARD).
struct MusMoveRecord {
    DWORD sender, action, arg1, arg2, arg3;
};
enum MoveAction : DWORD {
    MOVE_FLIP_CARD = 1,
    MOVE_DEAL = 2,
    MOVE_DISCARD = 3,
    MOVE_TURN_UP = 4,
    MOVE_GIVE_CARD = 5,
    MOVE_COLLECT = 6,
    MOVE_POT = 7,
};
// Host: a seat's card requests (the seat waits) and per hand slot.
struct CardRequest {
    BYTE seatWaits;
    BYTE slotWants[5];
};
// Host: the pending flips, at most 32 (CardTableState).
constexpr int kMusFlipQueueSize = 32;
struct FlipRequest {
    int seat, slot;
};
constexpr int kMusStartResends = 40;
constexpr DWORD kMusStartResendMs = 250;
// The flip sample (the menu hover) and the deck sample (the menu click); null with FX off.
extern SAMPLE* MusCardSample;
extern SAMPLE* MusDeckSample;

// Executes a move action on this client's table.
void ExecuteMusAction(const MusMoveRecord& move);
// The phase operations of the move actions.
void DealRound();
void DiscardRound();
void TurnCardAnim(int seat, int slot);
void GivePot(int seat);
void NewHandTable();
// True while a card of a hand is moving.
bool AnyHandCardMoving();
// The bar's buttons 1-8 by the joiners waiting and the table state.
void UpdateMusBarButtons();
// Requests of the host's own table and of the card click.
void RequestCollectDiscardsMus();
void RequestFlipCardMus(int seat, int slot);
// Host: MUS_START to every seated player, the host included, each awaited.
void StartTable();
// Host: a seat answered its MUS_START (or gave up refusing it): the last
// answer moves the table on from state 2, 5 or 8. False: none was awaited.
bool MusStartAnswered(int seat);

// The hand cards' moves (a seat 0-3 and a slot of the hand; others do nothing).
// A flip: held -> laid down, laid down or face up -> held.
void FlipHandCard(int seat, int slot);
// A moving card jumps to the end of its move and turn.
void CompleteCardMotion(int seat, int slot);
// A card dealt into a slot (its card goes to the discard pile first): a guest
// deals the given number, the host the deck's top. The card number dealt, -1 none.
int GiveCard(int seat, int slot, int number);
// A guest's deck and pile counts when a card is dealt.
void CountDealtCard();

// Senders of the play's messages (the move senders copy MusMove). The host's
// senders to the others count one awaited answer for each player.
void SendMusRequestMove();
void SendMusAllowMove();
void SendMusAck();
void SendMusFlipCard();
void SendMusGiveCard();
void SendMusGiveCards(int seat);
void SendMusUndiscard();
void SendMusNewGame();
void SendMusAckNewGame();
void SendMusStart(int seat);
void SendMusAckStart();
void SendMusAllPlayersReady();
void SendMusDenyStart();
// Host: the card requests and the flips, served from its frame.
void MarkCardRequest(int seat, int slot);
void RepostCardRequests();
void QueueFlipCard(int seat, int slot);
void RepostFlipCards();
// The table's own window messages 6501-6503: 0 served, 1 passed on.
DWORD OnPlayWindowMessage(UINT message, WPARAM wParam, DWORD_PTR lParam);
// Where the play's window messages are posted; tests set it (null: NotifyGame).
using MusPostSink = bool (*)(UINT message, WPARAM wParam, DWORD_PTR lParam);
extern MusPostSink MusPostHook;
// ---- The felt under the hand: mouse, deck, stones and coins (card felt) ----
// The mini-games' mouse latches of the table: MiniGameMouse (BoardGame.h).

// ---- One table screen: the table's state (reset at each start, ResetMusTable) ----
struct CardTableState {
    BYTE MusTableRunning = 0;
    EstadoMesa EstadoJuego = ESTADO_SIN_MESA;
    int MusDeckSize = 40, MusHandSize = 4, MusDeckCount = 0, MusPileCount = 0;
    int MusSeatAtPos[4] = {0, 1, 2, 3}, MusPosOfSeat[4] = {0, 1, 2, 3};
    VECTOR MusRowOffset[4] = {};
    int MusSavedInterfaceMode = 1;
    int PosMazoInicial = 0;
    // Set to leave the table.
    BYTE MusLeaveTable = 0;
    // Set while the player chose to discard (the discard button then cancels).
    BYTE QuieroDescartarme = 0;
    // -- The play --
    // The last move action built or received.
    MusMoveRecord MusMove = {0, 0, 0, 0, 0};
    // Host: the card requests per seat.
    CardRequest QuiereCarta[4] = {};
    // Host: the pending flips, the last served first.
    FlipRequest MusFlipQueue[kMusFlipQueueSize] = {};
    int MusFlipCount = 0;
    // Host: players who asked for the discard phase; a new hand or the deal asked for.
    int JugadorSeDescarta = 0;
    // Host: which seats asked for the discard phase (each counted once).
    BYTE MusDiscardWish[4] = {};
    BYTE MusNuevoJuegoPedido = 0, MusRepartirPedido = 0;
    // Host: the seats whose MUS_START is still unanswered (1, 2: refused, to be
    // sent again), and a refused start's resends: at most kMusStartResends per
    // seat, one per kMusStartResendMs from the time of the refusal.
    BYTE MusStartAwaited[4] = {};
    int MusStartResends[4] = {};
    DWORD MusStartResendAt[4] = {};
    // -- The felt under the hand --
    // The table point under the pointer while the left button is down; what is
    // added to it to place the held thing.
    VECTOR MusPickPoint{0, 0, 0}, MusGrabOffset{0, 0, 0};
    // The grab: the deck's pile model, the held stone's or coin's model, the held
    // stone (-1 none), where the held thing came from (stone place, or coin area 0 money, 4 bet).
    BYTE MusDeckHeld = 0, MusPieceHeld = 0;
    COMPLEX* MusHeldDeck = nullptr;
    COMPLEX* MusHeldPiece = nullptr;
    int MusHeldStone = -1, MusGrabOrigin = 0;
    // Poker: the kind of the held or flying coin; where it flies and its unit direction.
    int MusCoinKind = 0;
    VECTOR FlyingCoinTarget{0, 0, 0}, FlyingCoinDirection{0, 0, 0};
};
extern CardTableState MusTable;

// The mouse latches clear (the table's reset).
void ResetMusFelt();
void HandleMouseMus();
void GrabDeckMus();
void GrabStoneOrCoinMus();
void FollowMouse(COMPLEX* model);
// The screen outline of the model's box as the table's camera sees it: the
// convex hull of its projected corners into points (room for 9), its count
// returned (below 3: no outline).
int ModelScreenOutline(COMPLEX* model, float (*points)[2]);
// Whether the pointer lies inside the screen outline of the model's box.
bool IsMouseOverModel(COMPLEX* model);
void ClickOwnHandCard();
void GrabDeckOrDropMus();
void GrabStoneOrCoinOrDropMus();
void DropStoneOrCoinMus();
void DropDeckMus();
// The host right after seating a joiner: the deck taken where it lies and dropped.
void RedropDeckMus();
int DeckDropPlace();
int StoneOrCoinDropTarget(int stone);
void FlyCoinTo(const VECTOR& point);
// The 2D geometry of the pointer test: points are x, y pairs.
float PseudoAngle(const float* p, const float* q);
int ConvexHull2D(float (*points)[2], int n);
bool PointInConvexPolygon(const float (*points)[2], int n, float x, float y);

// Coin sets: counts change by kind 0 bronze, 1 silver, 2 gold (another kind:
// nothing); a subtraction that would leave a negative count is refused (false).
void BetSetPosition(CoinSet* set, const VECTOR& base, const VECTOR& step);
void MoneySetPosition(CoinSet* set, const VECTOR& base, const VECTOR& step);
void BetAdd(CoinSet* set, int kind, int n);
bool BetSubtract(CoinSet* set, int kind, int n);
void BetClear(CoinSet* set);
void BetUpdate(CoinSet* set);
void MoneyAdd(CoinSet* set, int kind, int n);
bool MoneySubtract(CoinSet* set, int kind, int n);
void MoneyUpdate(CoinSet* set);
// A set's value: gold x 100 + silver x 10 + bronze.
int CoinSetValue(const CoinSet* set);
// The kind whose stack lies under the pointer, -1 none; highlight draws it translucent.
int PickBetStack(CoinSet* set, bool highlight);
int PickMoneyStack(CoinSet* set, bool highlight);
void ClearBetHighlight(CoinSet* set);
void ClearMoneyHighlight(CoinSet* set);
// Poker's pot: the bettor's bet goes into the receiver's money (counts added,
// the money in its display form), then the bet is cleared (counts 0, stacks hidden).
void BetIntoMoney(Jugador& bettor, Jugador& receiver);

// Senders of the felt's messages.
void SendMusDropDeck(int place);
void SendMusMoveDeck(DWORD dropper, int place);
void SendMusDropStone(int place, int stone);
void SendMusMoveStone(DWORD dropper, int place, int stone);
void SendMusDropCoin(int seat, int area, int kind);
void SendMusMoveCoin(DWORD dropper, int seat, int area, int kind);

// The table blocks of a saved game (the sizes of the Mus and Poker blocks).
constexpr unsigned kMusSaveBlockSize = 156, kPokerSaveBlockSize = 168;
// Writes the current table's block; false for another size.
bool WriteCardTableSaveBlock(BYTE* out, unsigned size);
// Checks a block before it touches the table: card numbers once each and in
// the deck, flags, stone places 0-4, counts; false (logged) when one does not read.
bool CheckCardTableSaveBlock(const BYTE* block, unsigned size, bool poker);
// The host's table info (MUS_SEND_GAME_INFO or POKER_SEND_GAME_INFO) to one player.
void SendCardTableInfoTo(DWORD to);
// After a load with other players seated: MUS_START to every seat, each awaited (StartTable).
void StartTableAfterLoad();
