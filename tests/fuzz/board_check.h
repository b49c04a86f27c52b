#pragma once
// What every board the board game holds must be, whatever a peer or a saved
// game said: no piece on two squares, no piece both on a square and in the
// box, history counters that describe the history held.

#include <cstdlib>

#include "client/minigames/BoardGame/BoardGameState.h"

inline void CheckBoard() {
    int seen[kBoardPieces] = {};
    for (auto& row : Casillas)
        for (const Casilla& c : row) {
            if (c.piece == -1) continue;
            if (c.piece < 0 || c.piece >= kBoardPieces || seen[c.piece]++) std::abort();
            if (PieceBoxInfo[c.piece].inBox && c.piece != BoardPlay.FichaCajaSel) std::abort();
        }
    if (BoardPlay.HistorialPosAbs > BoardPlay.HistorialMax || BoardPlay.HistorialPosAbs < -1) std::abort();
    if (BoardPlay.HistorialPosRel < -1 || BoardPlay.HistorialPosRel >= kHistorialPageSize) std::abort();
}
