// The board game's peer messages from a hostile opponent, a stranger or a
// player lying about its name, mixed with the game's own frames and
// requests: nothing may read past a message, crash or leak, and the board
// stays a board (no piece on two squares, no piece both on a square and in
// the box, history counters that describe the history held).
//
// Input: a first byte (bit 0 checkers, bit 1 this client hosts), then records
// of an op byte, a type byte (6000 + it), a sender pick and a length byte,
// then that many payload bytes. Op 0 a peer message (its first four bytes
// replaced by the sender's id when the sender pick's bit 7 is clear), 1 a
// frame (the running move ends, the opponent reports ready), 2 a request of
// this client's own (by the type byte: move, undo, redo, new game, turn).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "board_check.h"

namespace {

constexpr DWORD kOwn = 2, kOpponent = 7;
constexpr DWORD kSenders[] = {kOpponent, 8, kOwn, kNetServerPlayerId};

void Drop(DWORD, const BYTE*, std::size_t, DWORD) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    OwnPlayerId = kOwn;
    ADPacketSinkHook = Drop;
    SetUpBoardWithoutSceneAD((data[0] & 1) ? 2 : 1, (data[0] & 2) != 0);
    OponenteAD = kOpponent;
    OponenteADJoin = (data[0] & 4) ? 8 : 0xFFFFFFFFu;
    MiniGameJoinPending = (data[0] & 8) != 0;
    std::size_t at = 1;
    while (at + 4 <= size) {
        const BYTE op = data[at], type = data[at + 1], pick = data[at + 2], length = data[at + 3];
        at += 4;
        const std::size_t n = length < size - at ? length : size - at;
        std::vector<BYTE> payload(data + at, data + at + n);
        at += n;
        const DWORD sender = kSenders[pick & 3];
        if (op % 3 == 0) {
            if (!(pick & 0x80) && payload.size() >= 4) std::memcpy(payload.data(), &sender, 4);
            NetPacketBlock* block = NewNetPacketBlock(6000u + type, payload.data(), static_cast<DWORD>(payload.size()));
            ADGameProc(nullptr, NETMSG_PLAYERPACKET, sender, reinterpret_cast<DWORD_PTR>(block), 0);
            std::free(block);
        } else if (op % 3 == 1) {
            RunPendingMoveAD();
            AnimateMoveAD();
            BoardPlay.ADPlayerReady[1] = 1;
        } else {
            const int piece = payload.empty() ? 0 : payload[0] % kBoardPieces;
            const int i = payload.size() > 1 ? payload[1] % 8 : 0, j = payload.size() > 2 ? payload[2] % 8 : 0;
            switch (type % 6) {
            case 0: RequestMoveAD(piece, i, j, 1); break;
            case 1: RequestUndoAD(); break;
            case 2: RequestRedoAD(); break;
            case 3: RequestNewGameAD(); break;
            case 4: TurnBoardAD(); break;
            default: RequestPutInBoxAD(piece); break;
            }
        }
        if (std::getenv("BOARD_FUZZ_TRACE"))
            std::fprintf(
                stderr, "op %u type %u pick %u n %zu: moving %d index %d box %d taken %d rel %d abs %d max %d\n",
                op % 3, 6000u + type, pick, n, BoardPlay.FichaMoviendose, BoardPlay.PieceIndex, BoardPlay.FichaCajaSel,
                BoardPlay.PiezaComida, BoardPlay.HistorialPosRel, BoardPlay.HistorialPosAbs, BoardPlay.HistorialMax);
        CheckBoard();
    }
    TearDownBoardAD();
    OponenteAD = OponenteADJoin = 0xFFFFFFFFu;
    return 0;
}
