// The chess and checkers saved games: the first byte picks the game (bit 0
// checkers), whether an opponent is seated (bit 1), whether this client hosts
// (bit 2) and the size of the description buffer of the save panel (bits 3
// to 7); the rest is the slot file. The panel's description stays within its
// buffer and ends in its NUL; a loaded board stays a board (board_check.h)
// and only a checkers piece is ever crowned.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Orvane/Login.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "board_check.h"
#include "fuzz_folder.h"

namespace {

constexpr DWORD kOwn = 2, kOpponent = 7;

void Drop(DWORD, const BYTE*, std::size_t, DWORD) {}

void CheckDescription(const std::uint8_t* data, std::size_t size, unsigned room) {
    char out[40];
    std::memset(out, '#', sizeof out);
    WriteBytes("slot1.game", data, size);
    ReadSlotDescriptionAD("slot1.game", out, room);
    for (unsigned i = room; i < sizeof out; ++i)
        if (out[i] != '#') std::abort();
    if (room && !std::memchr(out, 0, room)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("BRENMOOR_BACKEND", "headless", 1);
    EnterFuzzFolder("board-save-fuzz");
    LogSwitches.enabled = 0;
    ADPacketSinkHook = Drop;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    CheckDescription(data + 1, size - 1, data[0] >> 3);
    OwnPlayerId = kOwn;
    SetUpBoardWithoutSceneAD((data[0] & 1) ? 2 : 1, (data[0] & 4) != 0);
    OponenteAD = (data[0] & 2) ? kOpponent : 0xFFFFFFFFu;
    BoardPlay.ADPlayerReady[0] = BoardPlay.ADPlayerReady[1] = 1;
    WriteBytes("slot0.game", data + 1, size - 1);
    LoadGameAD("slot0.game");
    CheckBoard();
    for (int n = 0; n < kBoardPieces; ++n)
        if (PieceKind[n] != 0 && (MiniGameKind != 2 || PieceKind[n] != 1)) std::abort();  // crowns are checkers'
    TearDownBoardAD();
    OponenteAD = OponenteADJoin = 0xFFFFFFFFu;
    return 0;
}
