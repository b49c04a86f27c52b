// The board game's saved games: the shared header, then the position block.

#include <cstdio>
#include <cstring>

#include "ZRN2Library/ZRN2.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "client/minigames/MiniGames.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/log.h"

namespace {
constexpr std::size_t kBoardDescriptionMax = 256;
}

// Takes the block as WriteGameInfoAD fills it, blanks bytes 0-3 and 132-143, then stores
// TableroGirado low byte first at 144-147, where LoadGameAD reads it back: 1 becomes 1, 0, 0, 0.
void WriteSaveBlockAD(BYTE (&out)[kADGameInfoSize]) {
    WriteGameInfoAD(out, false);
    std::memset(out, 0, 4);
    std::memset(out + 132, 0, 12);
    for (int k = 0; k < 4; ++k) out[144 + k] = static_cast<BYTE>(TableroGirado >> (8 * k));
}

bool SaveBoardGameAD(const char* path) {
    if (!path) return false;
    BYTE block[kADGameInfoSize];
    WriteSaveBlockAD(block);
    char description[kBoardDescriptionMax + 1];
    // The id 0xFFFFFFFF means nobody sits opposite, and the description is then built with a null
    // opponent.
    const char* opponent = OponenteAD != 0xFFFFFFFFu ? GetPlayerName(OponenteAD, GameConnection) : nullptr;
    MiniGameSaveDescription(opponent, ClientNick(), description, sizeof description);
    return WriteMiniGameSave(path, description, block, sizeof block);
}

void SaveGameAD(const char* file) { SaveBoardGameAD(file); }

bool ReadSlotDescriptionAD(const char* path, char* out, unsigned size) {
    return ReadMiniGameSaveDescription(path, out, size);
}

void LoadGameAD(const char* file) {
    if (!CanActAD() || !file) return;
    BYTE block[kADGameInfoSize];
    char description[kBoardDescriptionMax + 1];
    if (!ReadMiniGameSave(file, kBoardDescriptionMax, description, sizeof description, block, sizeof block)) return;
    // Every square and flag checked before the board changes: a save may come from anywhere.
    bool seen[kBoardPieces] = {};
    for (int s = 0; s < 64; ++s) {
        // Squares start at byte 4 in the order i * 8 + j, so s = 10 is Casillas[1][2].
        const BYTE piece = block[4 + s];
        if (piece == kBoxSquare) continue;
        // A piece may stand on one square at most, must belong to the current game and must not be
        // flagged as boxed as well.
        if (piece >= kBoardPieces || !PieceSlotUsedAD(piece) || seen[piece] || block[68 + piece])
            return ClientDebugLog("#dERROR #aSaved game %s: square %d holds %u", file, s, static_cast<unsigned>(piece));
        seen[piece] = true;
    }
    for (int n = 0; n < kBoardPieces; ++n)
        if (block[68 + n] > 1 || block[100 + n] > 1 || (block[100 + n] && MiniGameKind != kMiniGameCheckers))
            return ClientDebugLog("#dERROR #aSaved game %s: piece %d's flags do not read", file, n);
    // The top byte is widened to DWORD before its shift, since 128 or more shifted by 24 would not
    // fit an int.
    const DWORD turned = static_cast<DWORD>(block[144] | block[145] << 8 | block[146] << 16) |
                         static_cast<DWORD>(block[147]) << 24;
    NewGameAD();
    // Whatever NewGameAD set up is wiped, so the pieces shown afterwards are those the block
    // names.
    for (auto& row : Casillas)
        for (Casilla& c : row) c.piece = -1;
    for (int n = 0; n < kBoardPieces; ++n) ShowPieceAD(n, false);
    for (int s = 0; s < 64; ++s) {
        const BYTE piece = block[4 + s];
        if (piece == kBoxSquare) continue;
        Casilla& c = Casillas[s >> 3][s & 7];
        c.piece = piece;
        PlacePieceModelAD(piece, c.position);
        ShowPieceAD(piece, true);
    }
    for (int n = 0; n < kBoardPieces; ++n) {
        PieceBoxInfo[n].inBox = block[68 + n];
        if (block[68 + n]) {
            PlacePieceModelAD(n, PieceBoxInfo[n].place);
            ShowPieceAD(n, false);
        }
        // Crowning waits until the squares are filled, because the new model takes its position
        // from the square that holds n.
        if (MiniGameKind == kMiniGameCheckers && block[100 + n] == 1) MakeQueenAD(n);
        PieceKind[n] = block[100 + n];
    }
    TableroGirado = turned ? 1 : 0;
    NewHistorialAD();
    // The opponent counts as not ready from here on, and the flags are set before the loaded
    // position is sent.
    if (OponenteAD != 0xFFFFFFFFu) {
        BoardPlay.MovimientoSolicitado = 1;
        BoardPlay.ADPlayerReady[0] = 1;
        BoardPlay.ADPlayerReady[1] = 0;
        SendADLoadedGameInfo();
    }
}
