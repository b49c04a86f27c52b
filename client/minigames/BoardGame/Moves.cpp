// The board game's play: the pointer over squares, pieces and the box, the
// move requests and their execution on both clients, the moving piece, and
// the paged history with undo and redo.

#include <cmath>
#include <cstdlib>

#include "Orvane/Complex.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/Panels.h"
#include "client/services/FrameTiming.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameMouse.h"

namespace {

// Turns pointer clicks and button commands into move requests, carries them out on the board and
// keeps the history that undo and redo walk. A request runs at once without an opponent; otherwise
// it is sent and waits in PendingMoveAD until RunPendingMoveAD finds permission, except that a
// host announces its own undo or redo and runs it directly. ExecuteMoveAD dispatches each action.
// A glide updates Casillas immediately, and AnimateMoveAD later lands the model, settles the
// captured or crowned piece and reports ready. Nearly all of this shares BoardPlay, whose flags
// make CanActAD refuse a second action until the first has finished.
constexpr DWORD kNone = 0xFFFFFFFFu;

void Play(SAMPLE* sample) {
    if (sample) PlayMenuSample(sample);
}

// Visibility is one bit of the model's flags, so hiding leaves position and blending as they were.
// A null model is ignored, which lets callers run without a scene.
void SetHidden(COMPLEX* m, bool hidden) {
    if (!m) return;
    if (hidden) m->flags &= ~COMPLEX_ACTIVE;
    else m->flags |= COMPLEX_ACTIVE;
}

// The range check lets callers pass -1 for no piece.
void Opaque(int n) {
    if (n >= 0 && n < kBoardPieces && PieceModel[n]) PieceModel[n]->ClearBlending();
}
void Alpha(int n, int alpha) {
    if (n >= 0 && n < kBoardPieces && PieceModel[n]) PieceModel[n]->SetAlpha(alpha);
}

bool SquareValid(int i, int j) { return i >= 0 && i < 8 && j >= 0 && j < 8; }

// Two equal points give the zero vector instead of a division by zero. That happens when a piece
// is put back on its own square; AnimateMoveAD then lands it by distance alone.
VECTOR UnitTowards(const VECTOR& from, const VECTOR& to) {
    VECTOR d{to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length <= 0.0f) return VECTOR{0, 0, 0};
    return VECTOR{d.x / length, d.y / length, d.z / length};
}

// In checkers, slots 15 and 31 are crowning tokens: dropped on a man they turn it into a queen and
// go back to the box. In chess the same slots are ordinary pieces, so the answer is false.
bool IsQueenModelPiece(int n) { return MiniGameKind == kMiniGameCheckers && (n == 15 || n == 31); }

// Any action that ends without a glide has to come through here, because AnimateMoveAD, which
// otherwise reports ready, will not run for it. Without the report CanActAD could stay false after
// a refused or instant move.
void ReadyAfterInstantMove() {
    BoardPlay.ADPlayerReady[0] = 1;
    SendADIAmReady();
}

// Piece p's model and square as a move starts; false when p stands nowhere.
bool StartPieceMoveAD(int piece, int i, int j, BYTE record) {
    // ExecuteMoveAD clears MovimientoSolicitado before it gets here, so an approved move passes
    // this test.
    if (BoardPlay.FichaMoviendose || BoardPlay.MovimientoSolicitado) return false;
    int fi = 0, fj = 0;
    if (!SquareValid(i, j) || !FindPieceSquareAD(piece, fi, fj)) {
        ClientDebugLog("#dERROR #a(AD) piece %d cannot move to %d,%d", piece, i, j);
        return false;
    }
    BoardPlay.PieceIndex = piece;
    // The mover's record goes in before the captured piece's, and UndoMoveAD relies on that order.
    // Piece 16 going from 6,0 to 4,0 and taking piece 3 writes 48 to 32, then 32 to the box.
    if (record) AddHistorialAD(piece, fi, fj, i, j);
    BoardPlay.MoveTargetAD = Casillas[i][j].position;
    BoardPlay.MoveDirAD = UnitTowards(Casillas[fi][fj].position, BoardPlay.MoveTargetAD);
    BoardPlay.FichaMoviendose = 1;
    // The piece stays translucent while it glides; AnimateMoveAD makes it opaque again on landing.
    Alpha(piece, 175);
    // A piece put back on its own square takes nothing.
    const int there = Casillas[i][j].piece;
    // The captured piece loses its square now but is boxed and hidden when the mover lands, so it
    // stays visible during the glide.
    if (there != -1 && there != piece) {
        BoardPlay.PiezaComida = there;
        if (record) AddHistorialAD(BoardPlay.PiezaComida, i, j, -1, -1);
    }
    // Clear first, then set: when both squares are the same, the other order would wipe the piece
    // off the board.
    Casillas[fi][fj].piece = -1;
    Casillas[i][j].piece = piece;
    SetHidden(SelectionModel, true);
    return true;
}

// The piece comes from FichaCajaSel, not from an argument, so callers set that first. False means
// no glide was started and the caller must report ready itself.
bool StartDropFromBoxAD(int i, int j, BYTE record) {
    const int piece = BoardPlay.FichaCajaSel;
    if (piece < 0 || piece >= kBoardPieces || !SquareValid(i, j)) return false;
    PlacePieceModelAD(piece, BoxExitPoint);
    ShowPieceAD(piece, true);
    const int there = Casillas[i][j].piece;
    if (IsQueenModelPiece(piece)) {
        // A queen model only crowns a man of its own colour.
        if (there < 0 || there == 15 || there == 31 || IsBlackPieceAD(there) != IsBlackPieceAD(piece)) return false;
    }
    if (record) AddHistorialAD(piece, -1, -1, i, j);
    BoardPlay.MoveDirAD = UnitTowards(BoxExitPoint, Casillas[i][j].position);
    BoardPlay.MoveTargetAD = Casillas[i][j].position;
    BoardPlay.FichaMoviendose = 1;
    Alpha(piece, 175);
    BoardPlay.PieceIndex = piece;
    // For a crowning, PiezaComida holds the man to be crowned, not a captured piece. The man keeps
    // its square in Casillas and the queen model never takes one.
    if (IsQueenModelPiece(piece)) {
        BoardPlay.PiezaComida = there;
    } else {
        if (there != -1 && there != piece) {
            BoardPlay.PiezaComida = there;
            if (record) AddHistorialAD(BoardPlay.PiezaComida, i, j, -1, -1);
        }
        // A piece on a square is taken off it first: one piece, one square.
        int fi = 0, fj = 0;
        if (FindPieceSquareAD(piece, fi, fj)) Casillas[fi][fj].piece = -1;
        Casillas[i][j].piece = piece;
        PieceBoxInfo[piece].inBox = 0;
    }
    // From here the piece is tracked by PieceIndex; leaving it selected as a box piece would make
    // the next click try to drop it again.
    BoardPlay.FichaCajaSel = -1;
    SetHidden(SelectionModel, true);
    return true;
}

void PutInBoxAD(int piece) {
    int fi = 0, fj = 0;
    if (!FindPieceSquareAD(piece, fi, fj)) return;
    BoardPlay.PieceIndex = piece;
    // Recorded before boxing, because PutPieceInBoxAD turns a crowned piece back into a man and
    // the record must keep the crown for undo.
    AddHistorialAD(piece, fi, fj, -1, -1);
    PutPieceInBoxAD(piece);
    Casillas[fi][fj].piece = -1;
    BoardPlay.PieceIndex = -1;
    BoardPlay.PieceSel = 0;
    ReadyAfterInstantMove();
}

// Reverses the record at the current position, then steps back once; a capture steps back twice,
// since it was written as two records. Replays pass record 0, because a new record would cut off
// the moves that redo needs.
void UndoMoveAD() {
    if (BoardPlay.HistorialPosRel == -1 || BoardPlay.FichaMoviendose || BoardPlay.MovimientoSolicitado) return;
    ClearSelectionAD();
    HistorialRecord r;
    if (!GetHistorialCurrent(r) || !HistorialRecordValidAD(r)) {
        ClientDebugLog("#dERROR #a(AD) undo of a record that does not read: dropped");
        return ReadyAfterInstantMove();
    }
    const int p = r.piece;
    // The record took a piece out of the box, so undoing it needs no glide.
    if (r.from == kBoxSquare) {
        // A square byte is i * 8 + j: 42 gives i = 5 and j = 2.
        const int ti = r.to >> 3, tj = r.to & 7;
        // Undoing a crowning only changes the man's model, as the queen model never occupied the
        // square.
        if (IsQueenModelPiece(p)) {
            const int man = Casillas[ti][tj].piece;
            if (man >= 0) MakeManAD(man);
        } else {
            PutPieceInBoxAD(p);
            if (Casillas[ti][tj].piece == p) Casillas[ti][tj].piece = -1;
        }
        ReadyAfterInstantMove();
    } else {
        const int fi = r.from >> 3, fj = r.from & 7;
        // The record starts on a square but the piece is now boxed, so it was put away or
        // captured. An empty square means it was put away; an occupied one means the occupant
        // captured it.
        if (PieceBoxInfo[p].inBox) {
            const int occupant = Casillas[fi][fj].piece;
            if (occupant == -1) {
                // Boxing removed the crown, so the recorded kind decides whether it is given back
                // before the piece glides out.
                if (MiniGameKind == kMiniGameCheckers && r.kind == 1) MakeQueenAD(p);
                BoardPlay.PieceSel = 1;
                BoardPlay.FichaCajaSel = p;
                if (!StartDropFromBoxAD(fi, fj, 0)) ReadyAfterInstantMove();
            } else if (BoardPlay.HistorialPosAbs < 1) {
                // A capture is undone with the capturer's move before it; a
                // history written by the opponent may have none.
                ClientDebugLog("#dERROR #a(AD) undo of a capture without its move: dropped");
                return ReadyAfterInstantMove();
            } else {
                // Moves from the capture record to the capturer's own record, which tells where it
                // came from. With records 48 to 32 and 32 to the box, this goes from position 1 to
                // 0, and the step at the end leaves -1.
                HistorialBackAD();
                HistorialRecord mover;
                // The capturer had been dropped from the box, so it returns there at once and
                // nothing glides.
                if (GetHistorialCurrent(mover) && HistorialRecordValidAD(mover) && mover.from == kBoxSquare) {
                    PutPieceInBoxAD(occupant);
                    Casillas[fi][fj].piece = -1;
                    ReadyAfterInstantMove();
                } else if (GetHistorialCurrent(mover) && HistorialRecordValidAD(mover)) {
                    BoardPlay.PieceSel = 1;
                    BoardPlay.PieceIndex = occupant;
                    if (!StartPieceMoveAD(occupant, mover.from >> 3, mover.from & 7, 0)) ReadyAfterInstantMove();
                } else {
                    ReadyAfterInstantMove();
                }
                // The captured piece is back at once, on the square the capturer leaves.
                int si = 0, sj = 0;
                // This has to follow the capturer's departure: StartPieceMoveAD finds the capturer
                // by its square, and writing the captured piece there earlier would have erased
                // it. The search also keeps a piece from standing on two squares.
                if (!FindPieceSquareAD(p, si, sj)) {
                    ShowPieceAD(p, true);
                    Casillas[fi][fj].piece = p;
                    PlacePieceModelAD(p, Casillas[fi][fj].position);
                    PieceBoxInfo[p].inBox = 0;
                }
            }
        } else {
            BoardPlay.PieceSel = 1;
            BoardPlay.PieceIndex = p;
            if (!StartPieceMoveAD(p, fi, fj, 0)) ReadyAfterInstantMove();
        }
    }
    // Steps over the record just undone, so the position again names the last move still in force.
    HistorialBackAD();
}

// Steps forward first, since the current position names the last move already made, then replays
// the record found there without recording it again.
void RedoMoveAD() {
    if (BoardPlay.HistorialPosAbs == BoardPlay.HistorialMax || BoardPlay.FichaMoviendose ||
        BoardPlay.MovimientoSolicitado)
        return;
    ClearSelectionAD();
    HistorialForwardAD();
    HistorialRecord r;
    if (!GetHistorialCurrent(r) || !HistorialRecordValidAD(r)) {
        ClientDebugLog("#dERROR #a(AD) redo of a record that does not read: dropped");
        return ReadyAfterInstantMove();
    }
    const int p = r.piece;
    // A piece put away by hand. The box record of a capture is normally skipped together with its
    // mover below, so it does not arrive here.
    if (r.to == kBoxSquare) {
        PutPieceInBoxAD(p);
        const int fi = r.from >> 3, fj = r.from & 7;
        if (Casillas[fi][fj].piece == p) Casillas[fi][fj].piece = -1;
        ReadyAfterInstantMove();
        return;
    }
    const int ti = r.to >> 3, tj = r.to & 7;
    if (r.from == kBoxSquare) {
        if (MiniGameKind == kMiniGameCheckers && r.kind == 1) MakeQueenAD(p);
        // In chess a drop onto an occupied square wrote a capture record after it, which is
        // skipped here because the replayed drop boxes that piece itself. A checkers crowning also
        // lands on an occupied square but wrote one record, so it must not skip.
        if (MiniGameKind == kMiniGameChess && Casillas[ti][tj].piece != -1 &&
            BoardPlay.HistorialPosAbs < BoardPlay.HistorialMax)
            HistorialForwardAD();
        BoardPlay.PieceSel = 1;
        BoardPlay.FichaCajaSel = p;
        if (!StartDropFromBoxAD(ti, tj, 0)) ReadyAfterInstantMove();
        return;
    }
    // The capture record that follows is skipped (never past the history's end).
    if (Casillas[ti][tj].piece != -1 && BoardPlay.HistorialPosAbs < BoardPlay.HistorialMax) HistorialForwardAD();
    BoardPlay.PieceSel = 1;
    BoardPlay.PieceIndex = p;
    if (!StartPieceMoveAD(p, ti, tj, 0)) ReadyAfterInstantMove();
}

// The request protocol common to every request.
void Request(DWORD action, int piece, int i, int j, BYTE record) {
    // The request is stored in full even when it runs at once, so ExecuteMoveAD gets the same form
    // on each path.
    BoardPlay.PendingMoveAD.sender = 0;
    BoardPlay.PendingMoveAD.action = action;
    BoardPlay.PendingMoveAD.piece = piece;
    BoardPlay.PendingMoveAD.i = i;
    BoardPlay.PendingMoveAD.j = j;
    BoardPlay.PendingMoveAD.record = record;
    if (OponenteAD == kNone) {
        // A new game, action 7, is left out because it selects no piece.
        if (action <= kRedo2AD) BoardPlay.PieceSel = 1;
        ExecuteMoveAD(BoardPlay.PendingMoveAD);
        return;
    }
    const bool undoRedo = action == kUndoAD || action == kRedoAD || action == kRedo2AD;
    // The host needs no permission for its own undo or redo. It tells the opponent and clears both
    // ready flags, so CanActAD refuses further actions until both are raised again.
    if (undoRedo && ADHost) {
        SendADAllowUndoRedo();
        BoardPlay.ADPlayerReady[0] = BoardPlay.ADPlayerReady[1] = 0;
        ExecuteMoveAD(BoardPlay.PendingMoveAD);
        return;
    }
    // From here CanActAD is false until ExecuteMoveAD clears the flag. Permission left from an
    // earlier move is dropped so that this one waits for its own answer.
    BoardPlay.MovimientoSolicitado = 1;
    BoardPlay.PermisoParaMover = 0;
    SendADRequestMove();
}

}  // namespace

// Ready slot 0 is this client's and is raised here when a move ends; nothing in these functions
// raises slot 1, the opponent's.
bool CanActAD() {
    return !BoardPlay.FichaMoviendose && !BoardPlay.MovimientoSolicitado && BoardPlay.ADPlayerReady[0] &&
           BoardPlay.ADPlayerReady[1];
}

// Scans all 64 squares, as a piece does not store its own square. When it is not found both
// indexes become -1, so they must not be used without checking the result.
bool FindPieceSquareAD(int piece, int& i, int& j) {
    for (i = 0; i < 8; ++i)
        for (j = 0; j < 8; ++j)
            if (Casillas[i][j].piece == piece) return true;
    i = j = -1;
    return false;
}

// Leaves Casillas alone: callers clear the square themselves. A crowned checkers piece goes in as
// a man, while the queen models in slots 15 and 31 are exempt. A piece number out of range does
// nothing.
void PutPieceInBoxAD(int piece) {
    if (piece < 0 || piece >= kBoardPieces) return;
    if (MiniGameKind == kMiniGameCheckers && PieceKind[piece] == kPieceCrownedAD && piece != 15 && piece != 31)
        MakeManAD(piece);
    ShowPieceAD(piece, false);
    PieceBoxInfo[piece].inBox = 1;
}

// ---- Requests ----

void RequestMoveAD(int piece, int i, int j, BYTE record) {
    if (CanActAD()) Request(kMoveAD, piece, i, j, record);
}
// The piece is the one currently taken out of the box, so FichaCajaSel must still be set when this
// is called.
void RequestDropFromBoxAD(int i, int j, BYTE record) {
    if (CanActAD()) Request(kDropFromBoxAD, BoardPlay.FichaCajaSel, i, j, record);
}
void RequestPutInBoxAD(int piece) {
    // The square is sent as 0,0 because the executing side looks up where the piece stands.
    if (CanActAD()) Request(kPutInBoxAD, piece, 0, 0, 1);
}
void RequestUndoAD() {
    // The relative position is -1 only before the first record, since HistorialBackAD wraps it to
    // 99 at a page border.
    if (CanActAD() && BoardPlay.HistorialPosRel != -1) Request(kUndoAD, 0, 0, 0, 0);
}
void RequestRedoAD() {
    if (CanActAD() && BoardPlay.HistorialPosAbs != BoardPlay.HistorialMax) Request(kRedoAD, 0, 0, 0, 0);
}
void RequestNewGameAD() {
    if (CanActAD()) Request(kNewGameAD, 0, 0, 0, 0);
}

// Called repeatedly, it runs a granted move once, because ExecuteMoveAD clears the permission
// first.
void RunPendingMoveAD() {
    if (!BoardPlay.PermisoParaMover) return;
    ExecuteMoveAD(BoardPlay.PendingMoveAD);
}

void ExecuteMoveAD(const MovimientoAD& move) {
    // Must come before the dispatch: moving, undoing and redoing all refuse to start while a move
    // counts as requested.
    BoardPlay.PermisoParaMover = BoardPlay.MovimientoSolicitado = 0;
    // A different piece that is lit or held from the box is let go, so that it does not stay on
    // screen during this move.
    if (BoardPlay.FichaCajaSel != -1 && BoardPlay.FichaCajaSel != move.piece) {
        Opaque(BoardPlay.FichaCajaSel);
        ShowPieceAD(BoardPlay.FichaCajaSel, false);
        BoardPlay.FichaCajaSel = -1;
    }
    Play(ADClickSample);
    const MovimientoAD m = move;  // the pending move itself may be what changes below
    switch (m.action) {
    case kMoveAD:
        if (!StartPieceMoveAD(m.piece, m.i, m.j, m.record)) ReadyAfterInstantMove();
        break;
    case kDropFromBoxAD:
        // The range test comes first because the number then indexes the piece tables. A piece
        // that is not in the box is refused, with ready still reported.
        if (m.piece < 0 || m.piece >= kBoardPieces || !PieceSlotUsedAD(m.piece) || !PieceBoxInfo[m.piece].inBox) {
            ClientDebugLog("#dERROR #a(AD) piece %d is not in the box", m.piece);
            ReadyAfterInstantMove();
            break;
        }
        BoardPlay.FichaCajaSel = m.piece;
        if (!StartDropFromBoxAD(m.i, m.j, m.record)) ReadyAfterInstantMove();
        break;
    case kPutInBoxAD: {
        int fi = 0, fj = 0;
        // PutInBoxAD returns silently when the piece stands nowhere, so the check is made here,
        // where ready can still be reported.
        if (!FindPieceSquareAD(m.piece, fi, fj)) {
            ReadyAfterInstantMove();
            break;
        }
        PutInBoxAD(m.piece);
        break;
    }
    case kUndoAD: UndoMoveAD(); break;
    case kRedoAD:
    case kRedo2AD: RedoMoveAD(); break;
    case kNewGameAD: NewGameAD(); break;
    default: break;
    }
}

// Moves the gliding model one step per call and, on arrival, finishes what StartPieceMoveAD or
// StartDropFromBoxAD began. A piece without a model arrives on the first call.
void AnimateMoveAD() {
    if (BoardPlay.PieceIndex == -1 || !BoardPlay.FichaMoviendose) return;
    COMPLEX* m =
        BoardPlay.PieceIndex >= 0 && BoardPlay.PieceIndex < kBoardPieces ? PieceModel[BoardPlay.PieceIndex] : nullptr;
    const float step = TableAnimStep;
    if (m) {
        const VECTOR d{BoardPlay.MoveTargetAD.x - m->position.x, BoardPlay.MoveTargetAD.y - m->position.y,
                       BoardPlay.MoveTargetAD.z - m->position.z};
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The margin of 1 prevents overshooting along the fixed direction. With a step of 2, a
        // distance of 3 or more is reduced by 2; anything shorter snaps to the target.
        if (distance >= step + 1.0f) {
            m->position.x += BoardPlay.MoveDirAD.x * step;
            m->position.y += BoardPlay.MoveDirAD.y * step;
            m->position.z += BoardPlay.MoveDirAD.z * step;
            return;
        }
        m->position = BoardPlay.MoveTargetAD;
    }
    BoardPlay.ADPlayerReady[0] = 1;
    SendADIAmReady();
    if (BoardPlay.PiezaComida != -1) {
        // PiezaComida has two meanings here: under a queen model it is the man to crown, and the
        // model returns to the box; otherwise it is a captured piece to be boxed.
        if (IsQueenModelPiece(BoardPlay.PieceIndex)) {
            ShowPieceAD(BoardPlay.PieceIndex, false);
            PieceBoxInfo[BoardPlay.PieceIndex].inBox = 1;
            MakeQueenAD(BoardPlay.PiezaComida);
            PlacePieceModelAD(BoardPlay.PiezaComida, BoardPlay.MoveTargetAD);
        } else {
            PutPieceInBoxAD(BoardPlay.PiezaComida);
        }
    }
    Opaque(BoardPlay.PieceIndex);
    BoardPlay.MoveDirAD = BoardPlay.MoveTargetAD = VECTOR{0, 0, 0};
    BoardPlay.PiezaComida = -1;
    // Cleared last with the selection, so the next frame's hover can pick a new PieceIndex.
    BoardPlay.FichaMoviendose = 0;
    BoardPlay.PieceSel = 0;
    BoardPlay.PieceIndex = -1;
}

// Turns the hovered or selected piece as feedback, and stops while a player is asking to join.
void SpinSelectionAD() {
    if (OponenteADJoin != kNone) return;
    // The animation step is read as degrees: a step of 2 turns the piece about 0.035 radians.
    const float turn = TableAnimStep * 6.2831853f / 360.0f;
    if (!BoardPlay.FichaMoviendose && BoardPlay.PieceIndex >= 0 && BoardPlay.PieceIndex < kBoardPieces &&
        PieceModel[BoardPlay.PieceIndex])
        PieceModel[BoardPlay.PieceIndex]->Rotate(0, turn, 0);
    // With the box open FichaCajaSel is merely the lit piece in its view, so it is not turned.
    if (!BoardPlay.CajaAbierta && BoardPlay.FichaCajaSel >= 0 && BoardPlay.FichaCajaSel < kBoardPieces &&
        PieceModel[BoardPlay.FichaCajaSel])
        PieceModel[BoardPlay.FichaCajaSel]->Rotate(0, turn, 0);
}

// A piece held outside the box returns to its box place and is hidden; its inBox flag was not
// cleared by taking it out, so nothing else needs restoring.
void ClearSelectionAD() {
    if (BoardPlay.FichaCajaSel >= 0 && BoardPlay.FichaCajaSel < kBoardPieces) {
        PlacePieceModelAD(BoardPlay.FichaCajaSel, PieceBoxInfo[BoardPlay.FichaCajaSel].place);
        Opaque(BoardPlay.FichaCajaSel);
        ShowPieceAD(BoardPlay.FichaCajaSel, false);
    }
    BoardPlay.FichaCajaSel = -1;
    if (BoardPlay.PieceSel) {
        BoardPlay.PieceSel = 0;
        SetHidden(SelectionModel, true);
    }
    BoardPlay.PieceIndex = -1;
}

// Turns the position half round by mirroring rows and then columns: a piece on 1,2 goes to 6,2 and
// then to 6,5. Doing it twice restores the position. The square positions stay fixed and only the
// pieces change places.
void SwapBoardAD() {
    if (BoardPlay.FichaMoviendose || BoardPlay.MovimientoSolicitado) return;
    ClearSelectionAD();
    // Each mirror stops halfway; running through all eight would swap every pair back again.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j) std::swap(Casillas[i][j].piece, Casillas[7 - i][j].piece);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 8; ++i) std::swap(Casillas[i][j].piece, Casillas[i][7 - j].piece);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            if (Casillas[i][j].piece >= 0) PlacePieceModelAD(Casillas[i][j].piece, Casillas[i][j].position);
}

void TurnBoardAD() {
    // SwapBoardAD has the same guard but returns silently, so without this one the orientation
    // flag would flip while the pieces stayed put.
    if (BoardPlay.FichaMoviendose || BoardPlay.MovimientoSolicitado) return;
    // Recorded squares belong to the old orientation and SwapBoardAD does not convert them, so
    // undo would move pieces to the wrong squares.
    if (BoardPlay.HistorialMax != -1) NewHistorialAD();
    SwapBoardAD();
    TableroGirado = TableroGirado ? 0 : 1;
    SendADSwap();
}

void NewGameAD() {
    SetHidden(BoxHighlightModel, true);
    SetHidden(SelectionModel, true);
    BoardPlay.MoveDirAD = BoardPlay.MoveTargetAD = VECTOR{0, 0, 0};
    // These flags are cleared before SwapBoardAD below, which refuses to run while a move is under
    // way or requested.
    BoardPlay.FichaMoviendose = BoardPlay.MovimientoSolicitado = BoardPlay.PermisoParaMover = BoardPlay.PieceSel =
        BoardPlay.CajaAbierta = 0;
    BoardPlay.PieceIndex = BoardPlay.FichaCajaSel = BoardPlay.PiezaComida = -1;
    NewHistorialAD();
    BuildBoxPlacesAD();
    for (auto& row : Casillas)
        for (Casilla& c : row) c.piece = -1;
    PlacePiecesAD();
    // The layout from PlacePiecesAD fits the turned board; with the flag at 0 it is rotated half
    // round.
    if (TableroGirado == 0) SwapBoardAD();
    BoardPlay.ADPlayerReady[0] = 1;
    SendADIAmReady();
}

// ---- The pointer ----

namespace {
// Button state from the previous frame, so that holding a button counts as one press.
bool LeftHeldAD = false, RightHeldAD = false;

// What lies under the pointer for a click: nothing, a square of the board,
// the box area beside it, or the open box's view (which covers the board).
enum PointerTargetAD { kOverNothingAD, kOverSquareAD, kOverBoxAreaAD, kOverOpenBoxAD };

// The closed box: the square under the pointer (a hover sound for a new
// piece, or the selection shown there) or the box area lit; the square map's
// value returned (-1 outside both).
int HoverBoardAD(int X, int Y) {
    int v = -1;
    // The map has one byte for each 2 x 2 block of pixels. At a width of 640, the pointer at
    // 101,50 reads index 25 * 320 + 50 = 8050.
    if (CasillasMap && X > 0 && X < CasillasMapWidth && Y > 0 && Y < CasillasMapHeight)
        v = CasillasMap[(Y / 2) * (CasillasMapWidth / 2) + X / 2];
    if (v >= 0 && v < 64) {
        SetHidden(BoxHighlightModel, true);
        // Map values hold i in the low bits, the reverse of the history's square bytes: map value
        // 10 is i = 2, j = 1, which the history writes as 17.
        BoardPlay.HoverSquareAD.i = v & 7;
        BoardPlay.HoverSquareAD.j = (v >> 3) & 7;
        const int there = Casillas[BoardPlay.HoverSquareAD.i][BoardPlay.HoverSquareAD.j].piece;
        // With nothing selected the hover itself sets PieceIndex. Once a piece is selected
        // PieceIndex must stay fixed, so just the marker follows the pointer.
        if (!BoardPlay.PieceSel) {
            if (there == -1) BoardPlay.PieceIndex = -1;
            else if (there != BoardPlay.PieceIndex) {
                Play(ADHoverSample);
                BoardPlay.PieceIndex = there;
            }
        } else if (SelectionModel) {
            SelectionModel->position = Casillas[BoardPlay.HoverSquareAD.i][BoardPlay.HoverSquareAD.j].position;
            SetHidden(SelectionModel, false);
        }
    } else if (v == kBoxAreaValue) {
        // The highlight's own flag shows whether the pointer was already here, so the sound plays
        // on entry and not on each frame.
        if (BoxHighlightModel && !(BoxHighlightModel->flags & COMPLEX_ACTIVE)) Play(ADHoverSample);
        SetHidden(BoxHighlightModel, false);
        if (!BoardPlay.PieceSel) BoardPlay.PieceIndex = -1;
        SetHidden(SelectionModel, true);
    } else {
        if (!BoardPlay.PieceSel) BoardPlay.PieceIndex = -1;
        SetHidden(SelectionModel, true);
        SetHidden(BoxHighlightModel, true);
        BoardPlay.HoverSquareAD.i = BoardPlay.HoverSquareAD.j = -1;
        // Other map values, such as 64, are folded into -1 so that the caller sees either a
        // square, the box area or nothing.
        v = -1;
    }
    return v;
}

// The open box: the boxed piece under the pointer is lit (the one before
// back to opaque).
void HoverOpenBoxAD(int X, int Y) {
    int hit = -1;
    for (int n = 0; n < kBoardPieces && hit < 0; ++n) {
        const PieceBox& b = PieceBoxInfo[n];
        if (X > b.left && X < b.right && Y > b.top && Y < b.bottom) hit = n;
    }
    // The cell of a piece now on the board, or of a slot checkers leaves unused, counts as empty.
    if (hit >= 0 && PieceBoxInfo[hit].inBox && PieceSlotUsedAD(hit)) {
        if (hit != BoardPlay.FichaCajaSel) {
            if (BoardPlay.FichaCajaSel != -1) Opaque(BoardPlay.FichaCajaSel);
            Play(ADHoverSample);
            BoardPlay.FichaCajaSel = hit;
            Alpha(hit, 225);
        }
    } else {
        if (BoardPlay.FichaCajaSel != -1) Opaque(BoardPlay.FichaCajaSel);
        BoardPlay.FichaCajaSel = -1;
    }
}

// ---- The left button's steps by what lies under the pointer ----

// The box area: the box opens, or the selected piece goes into it, or the
// piece taken out of the box goes back.
void LeftClickBoxAreaAD() {
    Play(ADClickSample);
    if (BoardPlay.FichaCajaSel == -1) {
        if (!BoardPlay.PieceSel) {
            BoardPlay.CajaAbierta = 1;
            SetHidden(BoxHighlightModel, true);
        } else {
            // The request has copied the piece number into PendingMoveAD, so clearing the
            // selection below does not lose it while permission is awaited.
            RequestPutInBoxAD(BoardPlay.PieceIndex);
        }
    } else {
        // Hiding it is enough, because its inBox flag stays set until a drop succeeds.
        ShowPieceAD(BoardPlay.FichaCajaSel, false);
        BoardPlay.FichaCajaSel = -1;
    }
    SetHidden(SelectionModel, true);
    BoardPlay.PieceSel = 0;
    BoardPlay.PieceIndex = -1;
}

// A square: a piece selected, the selected piece moved there (chess: onto an
// opponent's piece too), or the piece taken out of the box dropped there.
void LeftClickSquareAD() {
    // The hover square was set by HoverBoardAD in the same frame, and this step runs just for map
    // values 0 to 63, so the indexes are in range.
    const int i = BoardPlay.HoverSquareAD.i, j = BoardPlay.HoverSquareAD.j, there = Casillas[i][j].piece;
    if (BoardPlay.FichaCajaSel == -1) {
        if (!BoardPlay.PieceSel) {
            if (there != -1) {
                Play(ADClickSample);
                BoardPlay.PieceSel = 1;
                BoardPlay.PieceIndex = there;
            }
        } else {
            Play(ADClickSample);
            // Checkers pieces go to empty squares, and captured ones are put in the box by hand.
            // Chess also accepts a square held by the other colour. Whether the move obeys the
            // game's rules is not tested.
            if (there == -1) RequestMoveAD(BoardPlay.PieceIndex, i, j, 1);
            else if (MiniGameKind == kMiniGameChess && BoardPlay.PieceIndex >= 0 &&
                     IsBlackPieceAD(there) != IsBlackPieceAD(BoardPlay.PieceIndex))
                RequestMoveAD(BoardPlay.PieceIndex, i, j, 1);
        }
    } else {
        Play(ADClickSample);
        // In chess a drop may land on any square and takes what stands there. In checkers a man
        // needs an empty square and a queen model an uncrowned man, whose colour
        // StartDropFromBoxAD checks.
        if (MiniGameKind == kMiniGameChess) RequestDropFromBoxAD(i, j, 1);
        else if (there == -1 && BoardPlay.FichaCajaSel != 15 && BoardPlay.FichaCajaSel != 31)
            RequestDropFromBoxAD(i, j, 1);
        else if (there != -1 && (BoardPlay.FichaCajaSel == 15 || BoardPlay.FichaCajaSel == 31) &&
                 PieceKind[there] == kPieceManAD)
            RequestDropFromBoxAD(i, j, 1);
    }
}

// The open box: it closes; a lit piece comes out of it, selected.
void LeftClickOpenBoxAD() {
    BoardPlay.CajaAbierta = 0;
    if (BoardPlay.FichaCajaSel != -1) {
        Play(ADClickSample);
        // Marks the piece as selected so that HoverBoardAD shows the square marker for the coming
        // drop.
        BoardPlay.PieceSel = 1;
        Opaque(BoardPlay.FichaCajaSel);
        PlacePieceModelAD(BoardPlay.FichaCajaSel, BoxExitPoint);
        ShowPieceAD(BoardPlay.FichaCajaSel, true);
    }
}

// Indexed by PointerTargetAD, so the order must match the enum. The null entry is for
// kOverNothingAD and is tested before the call.
constexpr void (*kLeftClickStepsAD[])() = {nullptr, LeftClickSquareAD, LeftClickBoxAreaAD, LeftClickOpenBoxAD};

// The right button: the selection dropped, the piece taken out of the box
// put back, or the open box closed.
void RightClickAD() {
    // Three cases: a board selection at most, a piece held outside the closed box, or the open box
    // view. None sends a request, as nothing has moved yet.
    if (!BoardPlay.CajaAbierta && BoardPlay.FichaCajaSel == -1) {
        if (BoardPlay.PieceSel) {
            Play(ADClickSample);
            SetHidden(SelectionModel, true);
            BoardPlay.PieceSel = 0;
            BoardPlay.PieceIndex = -1;
        }
    } else if (!BoardPlay.CajaAbierta) {
        Play(ADClickSample);
        ShowPieceAD(BoardPlay.FichaCajaSel, false);
        BoardPlay.FichaCajaSel = -1;
        BoardPlay.PieceSel = 0;
        SetHidden(SelectionModel, true);
    } else {
        Play(ADClickSample);
        BoardPlay.CajaAbierta = 0;
        if (BoardPlay.FichaCajaSel != -1) Opaque(BoardPlay.FichaCajaSel);
        BoardPlay.FichaCajaSel = -1;
    }
}

}  // namespace

void UpdateInputAD() { MousePickAD(); }

void MousePickAD() {
    const int X = MouseState.X, Y = MouseState.Y;
    if (!ConsoleOpen && !BusyCursor && Y < 10) OpenPanel(5);
    // Hovering and clicking stop during a glide, a pending request or a join question, since both
    // change the selection that the move is using.
    const bool hoverAllowed = CanActAD() && OponenteADJoin == kNone;
    int v = -1;
    if (!hoverAllowed) {
        SetHidden(BoxHighlightModel, true);
        if (BoardPlay.FichaCajaSel != -1 && BoardPlay.CajaAbierta) Opaque(BoardPlay.FichaCajaSel);
    } else if (!BoardPlay.CajaAbierta) {
        v = HoverBoardAD(X, Y);
    } else {
        HoverOpenBoxAD(X, Y);
    }

    // Left button.
    const bool leftPressed = MouseState.LeftDown && MouseState.LeftClick && !LeftHeldAD;
    // Updated even when input is refused, so a button held through an animation does not count as
    // a new press afterwards.
    LeftHeldAD = MouseState.LeftDown != 0;
    // The click is consumed even when it cannot be acted on; otherwise it would take effect once
    // play resumes.
    if (leftPressed) MouseState.LeftClick = 0;
    if (leftPressed && hoverAllowed && !ConsoleOpen) {
        const PointerTargetAD target = BoardPlay.CajaAbierta          ? kOverOpenBoxAD
                                       : v == kBoxAreaValue ? kOverBoxAreaAD
                                       : v >= 0 && v < 64   ? kOverSquareAD
                                                            : kOverNothingAD;
        if (kLeftClickStepsAD[target]) kLeftClickStepsAD[target]();
    }

    // Right button.
    const bool rightPressed = MouseState.RightDown && MouseState.RightClick && !RightHeldAD;
    RightHeldAD = MouseState.RightDown != 0;
    if (rightPressed) MouseState.RightClick = 0;
    if (rightPressed && hoverAllowed && !ConsoleOpen) RightClickAD();
}

// ---- History ----

namespace {
HistorialPage* NewPage() { return new HistorialPage{}; }
}  // namespace

// Adds a record after the current position and makes it the newest, so a move made after undo
// discards the redo tail. With five records and two undone the position is 2; the new record
// becomes 3 and so does the maximum.
void AddHistorialAD(int piece, int fi, int fj, int ti, int tj) {
    if (!BoardPlay.HistorialPageAD) BoardPlay.HistorialPageAD = NewPage();
    ++BoardPlay.HistorialPosRel;
    ++BoardPlay.HistorialPosAbs;
    BoardPlay.HistorialMax = BoardPlay.HistorialPosAbs;
    // The 101st record has absolute position 100 and goes to entry 0 of the next page. A page left
    // over from undone moves is reused.
    if (BoardPlay.HistorialPosRel >= kHistorialPageSize) {
        if (!BoardPlay.HistorialPageAD->next) {
            BoardPlay.HistorialPageAD->next = NewPage();
            BoardPlay.HistorialPageAD->next->prev = BoardPlay.HistorialPageAD;
        }
        BoardPlay.HistorialPageAD = BoardPlay.HistorialPageAD->next;
        BoardPlay.HistorialPosRel = 0;
    }
    HistorialRecord& r = BoardPlay.HistorialPageAD->records[BoardPlay.HistorialPosRel];
    // Stores the kind as it is at the time of the call, so callers record before anything crowns
    // or uncrowns the piece.
    r.kind = piece >= 0 && piece < kBoardPieces ? static_cast<BYTE>(PieceKind[piece]) : 0;
    r.piece = static_cast<BYTE>(piece);
    // The first index alone marks the box; 5,2 becomes 42.
    r.from = fi == -1 ? kBoxSquare : static_cast<BYTE>(fj + fi * 8);
    r.to = ti == -1 ? kBoxSquare : static_cast<BYTE>(tj + ti * 8);
}

// Does not check for the end: the caller first compares the position with HistorialMax.
void HistorialForwardAD() {
    ++BoardPlay.HistorialPosRel;
    ++BoardPlay.HistorialPosAbs;
    if (BoardPlay.HistorialPosRel >= kHistorialPageSize) {
        BoardPlay.HistorialPosRel = 0;
        if (BoardPlay.HistorialPageAD && BoardPlay.HistorialPageAD->next)
            BoardPlay.HistorialPageAD = BoardPlay.HistorialPageAD->next;
    }
}

void HistorialBackAD() {
    --BoardPlay.HistorialPosRel;
    --BoardPlay.HistorialPosAbs;
    // Going back from absolute 100 lands on entry 99 of the previous page. From absolute 0 both
    // counters become -1 and the page stays, ready for the next record.
    if (BoardPlay.HistorialPosRel < 0 && BoardPlay.HistorialPosAbs >= 0) {
        BoardPlay.HistorialPosRel = kHistorialPageSize - 1;
        if (BoardPlay.HistorialPageAD && BoardPlay.HistorialPageAD->prev)
            BoardPlay.HistorialPageAD = BoardPlay.HistorialPageAD->prev;
    }
}

// Owns the deletion of the whole chain. The current page may lie in the middle, so it rewinds to
// the first before deleting forwards.
void FreeHistorialAD() {
    HistorialPage* page = BoardPlay.HistorialPageAD;
    while (page && page->prev) page = page->prev;
    while (page) {
        // Read before the delete, which destroys the link.
        HistorialPage* next = page->next;
        delete page;
        page = next;
    }
    BoardPlay.HistorialPageAD = nullptr;
    BoardPlay.HistorialPosRel = BoardPlay.HistorialPosAbs = BoardPlay.HistorialMax = -1;
}

void NewHistorialAD() {
    FreeHistorialAD();
    BoardPlay.HistorialPageAD = NewPage();
}

// Both counters must describe the same place: absolute 250 requires relative 50. An empty or fully
// undone history has -1 in both, and the limit bounds how many pages get allocated.
bool HistorialCountersValidAD(int posRel, int posAbs, int max) {
    if (max < -1 || max >= kHistorialLimit || posAbs < -1 || posAbs > max) return false;
    if (posAbs == -1) return posRel == -1;
    return posRel == posAbs % kHistorialPageSize;
}

// Builds the page chain for counters that are already set; new pages hold blank records. Call it
// with one page or none, since the page held becomes the first and its next link is overwritten.
// Counters that do not agree give an empty history.
void RebuildHistorialPagesAD() {
    if (!HistorialCountersValidAD(BoardPlay.HistorialPosRel, BoardPlay.HistorialPosAbs, BoardPlay.HistorialMax)) {
        NewHistorialAD();
        return;
    }
    if (!BoardPlay.HistorialPageAD) BoardPlay.HistorialPageAD = NewPage();
    if (BoardPlay.HistorialMax == -1) return;
    HistorialPage* first = BoardPlay.HistorialPageAD;
    HistorialPage* last = first;
    // Counts the pages beyond the first: a maximum of 99 adds none, 100 adds one and 250 adds two.
    // A position of 120 then makes the second page current.
    for (int k = 0; k < BoardPlay.HistorialMax / kHistorialPageSize; ++k) {
        HistorialPage* page = NewPage();
        page->prev = last;
        last->next = page;
        last = page;
    }
    HistorialPage* current = first;
    for (int k = 0;
         k < (BoardPlay.HistorialPosAbs < 0 ? 0 : BoardPlay.HistorialPosAbs / kHistorialPageSize) && current->next; ++k)
        current = current->next;
    BoardPlay.HistorialPageAD = current;
}

// Hands out a copy; on false the caller's record is left unchanged.
bool GetHistorialCurrent(HistorialRecord& out) {
    if (BoardPlay.HistorialPosAbs < 0 || !BoardPlay.HistorialPageAD || BoardPlay.HistorialPosRel < 0 ||
        BoardPlay.HistorialPosRel >= kHistorialPageSize)
        return false;
    out = BoardPlay.HistorialPageAD->records[BoardPlay.HistorialPosRel];
    return true;
}

namespace {
// Relative -1 is accepted, so before the first move the next record is entry 0. HistorialMax is
// not consulted, so the entry may be blank or an undone move.
HistorialRecord* NextRecord() {
    if (!BoardPlay.HistorialPageAD || BoardPlay.HistorialPosRel < -1 || BoardPlay.HistorialPosRel >= kHistorialPageSize)
        return nullptr;
    if (BoardPlay.HistorialPosRel + 1 < kHistorialPageSize)
        return &BoardPlay.HistorialPageAD->records[BoardPlay.HistorialPosRel + 1];
    return BoardPlay.HistorialPageAD->next ? &BoardPlay.HistorialPageAD->next->records[0] : nullptr;
}
// Needs an absolute position of at least 1; from entry 0 it reaches back to entry 99 of the
// previous page.
HistorialRecord* PrevRecord() {
    if (!BoardPlay.HistorialPageAD || BoardPlay.HistorialPosAbs - 1 < 0 || BoardPlay.HistorialPosRel < 0 ||
        BoardPlay.HistorialPosRel >= kHistorialPageSize)
        return nullptr;
    if (BoardPlay.HistorialPosRel > 0) return &BoardPlay.HistorialPageAD->records[BoardPlay.HistorialPosRel - 1];
    return BoardPlay.HistorialPageAD->prev ? &BoardPlay.HistorialPageAD->prev->records[kHistorialPageSize - 1]
                                           : nullptr;
}
}  // namespace

bool GetHistorialNext(HistorialRecord& out) {
    const HistorialRecord* r = NextRecord();
    if (r) out = *r;
    return r != nullptr;
}
bool GetHistorialPrev(HistorialRecord& out) {
    const HistorialRecord* r = PrevRecord();
    if (r) out = *r;
    return r != nullptr;
}
void SetHistorialCurrent(const HistorialRecord& r) {
    if (BoardPlay.HistorialPosAbs >= 0 && BoardPlay.HistorialPageAD && BoardPlay.HistorialPosRel >= 0 &&
        BoardPlay.HistorialPosRel < kHistorialPageSize)
        BoardPlay.HistorialPageAD->records[BoardPlay.HistorialPosRel] = r;
}
// Without a next entry nothing is written and no page is made.
void SetHistorialNext(const HistorialRecord& r) {
    if (HistorialRecord* at = NextRecord()) *at = r;
}
void SetHistorialPrev(const HistorialRecord& r) {
    if (HistorialRecord* at = PrevRecord()) *at = r;
}

// Undo and redo use these bytes as indexes, so they check here first. Squares 64 to 254 are
// refused, as is a record going from the box to the box, which describes no move.
bool HistorialRecordValidAD(const HistorialRecord& r) {
    const auto square = [](BYTE s) { return s < 64 || s == kBoxSquare; };
    return r.piece < kBoardPieces && PieceSlotUsedAD(r.piece) && square(r.from) && square(r.to) &&
           !(r.from == kBoxSquare && r.to == kBoxSquare) && r.kind <= 1;
}
