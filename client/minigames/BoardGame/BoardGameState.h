#pragma once
// The board game's state, scene and operations inside the module (the tests
// drive them too): the squares, the pieces and their box, the move record,
// the paged history and the peer messages.

#include <cstddef>
#include <cstdint>

#include "Orvane/Vector.h"
#include "platform/types.h"

class COMPLEX;
struct BLOCK;
class CAMERA;
struct SAMPLE;
struct WORLD;

// ---- Squares and pieces ----
struct Casilla {
    VECTOR position{0, 0, 0};
    int piece = -1;  // -1 empty
};
// [i][j], i and j 0..7; a square byte is i * 8 + j, 0xFF the box.
extern Casilla Casillas[8][8];
constexpr int kBoardPieces = 32;
constexpr BYTE kBoxSquare = 0xFF;
struct PieceBox {
    VECTOR place{0, 0, 0};
    int left = 0, top = 0, right = 0, bottom = 0;  // its cell in the open box view
    BYTE inBox = 0;
};
// -- One board game: made by InitAD, freed with the board world by EndAD --
extern COMPLEX* PieceModel[kBoardPieces];
enum PieceKindAD : int { kPieceManAD = 0, kPieceCrownedAD = 1 };  // ordinary, a crowned checkers piece
extern int PieceKind[kBoardPieces];  // PieceKindAD values
extern PieceBox PieceBoxInfo[kBoardPieces];
// True for a piece slot the game uses (checkers leaves 12-14 and 28-30 empty).
bool PieceSlotUsedAD(int piece);
// The black (N_) pieces are 0..15, the white (B_) ones 16..31.
inline bool IsBlackPieceAD(int piece) { return piece < 16; }

// ---- The move record (also AD_REQUEST_MOVE's payload) ----
enum MoveActionAD : DWORD { kMoveAD = 1, kDropFromBoxAD = 2, kPutInBoxAD = 3, kUndoAD = 4, kRedoAD = 5,
                            kRedo2AD = 6, kNewGameAD = 7 };
struct MovimientoAD {
    DWORD sender = 0;
    DWORD action = 0;
    int piece = 0;
    int i = 0, j = 0;
    BYTE record = 0;
};

// ---- The history ----
struct HistorialRecord {
    BYTE from = kBoxSquare, to = kBoxSquare, piece = 0, kind = 0;
};
constexpr int kHistorialPageSize = 100;
struct HistorialPage {
    HistorialRecord records[kHistorialPageSize];
    HistorialPage* prev = nullptr;
    HistorialPage* next = nullptr;
};
// The most records a position from the opponent may announce (its pages are
// made at once): far beyond any game played by hand.
constexpr int kHistorialLimit = 100000;

// ---- The state (one board game) ----
extern BYTE ADHost, ADRunning;
extern DWORD OponenteADJoin;  // on the host: the player asking to join, -1 none
// On the host: the asking player it let sit (join window's accept), -1 none;
// only that player's ready and received messages seat it.
extern DWORD AcceptedJoinerAD;
extern DWORD TableroGirado;
extern DWORD JoinedSideAD;
struct SquareAD {
    int i = -1, j = -1;
};
extern VECTOR BoxExitPoint;
// -- One board game: the play (reset at each start, ResetAD) --
struct BoardGamePlay {
    BYTE ADPlayerReady[2] = {1, 1};
    BYTE FichaMoviendose = 0, PieceSel = 0, MovimientoSolicitado = 0, PermisoParaMover = 0, CajaAbierta = 0;
    int PieceIndex = -1, FichaCajaSel = -1, PiezaComida = -1;
    MovimientoAD PendingMoveAD;
    SquareAD HoverSquareAD;
    VECTOR MoveTargetAD{0, 0, 0}, MoveDirAD{0, 0, 0};
    // The history's current page (its pages are freed by FreeHistorialAD).
    HistorialPage* HistorialPageAD = nullptr;
    int HistorialPosRel = -1, HistorialPosAbs = -1, HistorialMax = -1;
};
extern BoardGamePlay BoardPlay;

// ---- The scene ----
extern WORLD BoardWorld;
extern BLOCK* BoardBackground;
extern BLOCK* BoxImage;
extern int BoxImageWidth, BoxImageHeight;
extern BYTE* CasillasMap;          // one byte a pixel at half the screen's size
extern int CasillasMapWidth, CasillasMapHeight;  // doubled: screen pixels
extern COMPLEX* BoardModel;
extern COMPLEX* SelectionModel;
extern COMPLEX* BoxHighlightModel;
extern COMPLEX* BoxViewModel;
extern CAMERA* BoardCamera;
extern CAMERA* BoxCamera;
extern SAMPLE* ADHoverSample;
extern SAMPLE* ADClickSample;
// CasillasMap values: squares 0..63 (i = v & 7, j = v >> 3 & 7), the box area.
constexpr BYTE kBoxAreaValue = 200;

// ---- State and scene (State.cpp, Scene.cpp) ----
void ResetAD();
bool CreateWorldAD();
void RenderAD();
void LoadPiecesAD();
void BuildSquaresAD();
void BuildBoxPlacesAD();
void PlacePiecesAD();
void FreePieceAD(int n);
void MakeQueenAD(int n);
void MakeManAD(int n);
void ToggleCameraAD();
void ToggleBoxPiecesAD();
void LoadSoundsAD();
void ReleaseSoundsAD();
// Model helpers that do nothing for a slot without a model.
void ShowPieceAD(int n, bool shown);
void PlacePieceModelAD(int n, const VECTOR& at);
// The board's state without a scene (the tests' and the fuzz target's
// start): kind 1 or 2, the pieces on their start squares, an empty history.
void SetUpBoardWithoutSceneAD(BYTE kind, bool host);
// Frees what SetUpBoardWithoutSceneAD and InitAD keep.
void TearDownBoardAD();

// ---- Play (Moves.cpp) ----
void MousePickAD();
void RequestMoveAD(int piece, int i, int j, BYTE record);
void RequestDropFromBoxAD(int i, int j, BYTE record);
void RequestPutInBoxAD(int piece);
void RunPendingMoveAD();
void ExecuteMoveAD(const MovimientoAD& move);
void AnimateMoveAD();
void SpinSelectionAD();
void ClearSelectionAD();
void SwapBoardAD();
void NewGameAD();
bool FindPieceSquareAD(int piece, int& i, int& j);
void PutPieceInBoxAD(int piece);
bool CanActAD();  // no piece moves, no move is requested, both players ready
// History.
void AddHistorialAD(int piece, int fi, int fj, int ti, int tj);
void HistorialForwardAD();
void HistorialBackAD();
void FreeHistorialAD();
void NewHistorialAD();  // freed, then one empty page
// False when the counters do not describe a history this client can hold.
bool HistorialCountersValidAD(int posRel, int posAbs, int max);
void RebuildHistorialPagesAD();
bool GetHistorialCurrent(HistorialRecord& out);
bool GetHistorialNext(HistorialRecord& out);
bool GetHistorialPrev(HistorialRecord& out);
void SetHistorialCurrent(const HistorialRecord& r);
void SetHistorialNext(const HistorialRecord& r);
void SetHistorialPrev(const HistorialRecord& r);
// True for a record whose bytes the executors may use.
bool HistorialRecordValidAD(const HistorialRecord& r);

// ---- The peer messages (Protocol.cpp) ----
enum ADMessages : DWORD {
    AD_REQUEST_JOIN = 6001, AD_LETS_JOIN, AD_DENY_JOIN, AD_PLAYER_READY, AD_SEND_GAME_INFO, AD_GAME_INFO_RECEIVED,
    AD_REQUEST_MOVE, AD_ALLOW_MOVE, AD_DENY_MOVE, AD_ALLOW_UNDO_REDO, AD_I_AM_READY, AD_SEND_LOADED_GAME,
    AD_ACK_LOAD, AD_QUIT, AD_SWAP, AD_CHAT,
};
constexpr UINT WM_AD_REQUEST_JOIN = 6000;
constexpr UINT EVENT_GAME_INITHOST_DAMAS = 5005, EVENT_GAME_INITHOST_AJEDREZ = 5006, EVENT_GAME_JOIN_AD = 5009;
// The payload size a message must have; the chat's is its least (id, NUL).
std::size_t ADMessageSize(DWORD type);
constexpr std::size_t kADGameInfoSize = 148, kADMoveSize = 24, kADUndoRedoSize = 20, kADLetsJoinSize = 12;
constexpr std::size_t kADChatMax = 4 + 256 + 4;
// Where the senders' packets go: the network library, or a test's sink.
using ADPacketSink = void (*)(DWORD type, const BYTE* payload, std::size_t size, DWORD receiver);
extern ADPacketSink ADPacketSinkHook;
// One peer message as the procedure gets it (the transport's sender and the
// packet's type and payload). True when it was taken (the chat ends the walk).
bool HandleADMessage(DWORD sender, DWORD type, const BYTE* payload, std::size_t size);
// The position as AD_SEND_GAME_INFO carries it (148 bytes, this client's view).
void WriteGameInfoAD(BYTE (&out)[kADGameInfoSize], bool counters);
void SendADPlayerReady();
void SendADGameInfoReceived();
void SendADAckLoad();
void SendADGameInfo();
void SendADLetsJoin();
void SendADRequestMove();
void SendADAllowMove();
void SendADDenyMove();
void SendADAllowUndoRedo();
void SendADIAmReady();
void SendADLoadedGameInfo();
void SendADSwap();
void SendADDenyJoinTo(DWORD receiver);

// ---- Saved games (SavedGames.cpp) ----
bool SaveBoardGameAD(const char* path);
// The 148-byte block of a board save (the game-info layout, the board
// orientation at 144).
void WriteSaveBlockAD(BYTE (&out)[kADGameInfoSize]);
