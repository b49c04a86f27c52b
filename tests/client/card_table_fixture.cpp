/*
 * Builds a real card-table scene for each test and takes it down again through the table's global
 * variables. Set-up runs from the video session to the art files, the pack set and the material
 * library. Teardown works in stages: hooks, then the cards and world, then the images, search
 * folders and table state, with the video released near the end. Messages go straight into the
 * table's procedure, so a test sees their effect without a network.
 */
#include "card_table_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "Orvane/Complex.h"
#include "Orvane/Ident.h"
#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/toolkit/GameMouse.h"
#include "platform/testing.h"
#include "tools/tableart/TableArt.h"

void CardTableFixture::SetUp() {
    ASSERT_TRUE(session_.started());
    ASSERT_EQ(Video3D.Init(), 1);
    ASSERT_TRUE(tableart::WriteTableArt([this](const std::string&, const std::string& name, const std::string& bytes) {
        std::string path = name;
        // Art names use backslashes, so a name like a\b becomes a/b before it is written under the
        // session's folder.
        for (char& c : path)
            if (c == '\\') c = '/';
        session_.folder().Write(path, bytes);
        return true;
    }));
    PackSet.Add("LOOSE");
    // The saved-game folders, as the game folder ships them (the game makes none).
    for (const char* folder : {"Partidas/Mus", "Partidas/Poker"})
        std::filesystem::create_directories(session_.folder().game() / folder);
    // The engine's own material library, as its start-up makes it.
    if (!DefaultMatLibPtr) DefaultMatLibPtr = ownLibrary_ = MemNew<MATLIB>("card table", __LINE__);
}

void CardTableFixture::TearDown() {
    // Hooks go first, so nothing done below can call back into a finished test.
    MusPacketSinkHook = nullptr;
    MusPostHook = nullptr;
    // Set only when SetUp found no library; one that was already there stays in place.
    if (ownLibrary_) DefaultMatLibPtr = nullptr;
    for (Jugador& s : MusSeats) {
        s.FreeSeatBet(), s.FreeSeatMoney();
        // Hands are cleared, not deleted: the cards are deleted once, through MusAllCards below.
        for (TableObject*& c : s.hand) c = nullptr;
    }
    for (TableObject*& card : MusAllCards) delete card, card = nullptr;
    // Both groups return to the 40 cards of Mus, even after a Poker test with 52.
    MusDeck = GrupoCartas(40);
    MusPile = GrupoCartas(40);
    MusWorld.Delete();
    // The world's models went with it: no record keeps pointing at them.
    for (COMPLEX*& coin : FlyingCoin) coin = nullptr;
    for (Amarraco& stone : MusStones) stone = Amarraco();
    MusDummiesModel = MusDeckDummies = MusStoneDummies = nullptr;
    if (MusFeltImage) FreeBlock(MusFeltImage);
    if (MusFeltDepth) FreeBlock(MusFeltDepth);
    MusFeltImage = MusFeltDepth = nullptr;
    for (const std::string& f : folders_) SearchPath.Remove(f.c_str());
    folders_.clear();
    // What the pointer held.
    MusTable.MusDeckHeld = MusTable.MusPieceHeld = 0;
    MusTable.MusHeldDeck = MusTable.MusHeldPiece = nullptr;
    MusTable.MusHeldStone = -1;
    MusTable.FlyingCoinDirection = {0, 0, 0};
    MouseState.LeftDown = 0;
    MiniGameMouse.leftHeld = 0;
    // The seats and the table's state.
    MusTable.MusTableRunning = 0;
    MusGame.MusHost = 0;
    MusGame.MusHostId = 0xFFFFFFFFu;
    MusGame.MusNumPlayer = 0;
    MusGame.MusWaitingPlayers = MusGame.MusWaitingJoin = 0;
    // All ones, not 0: OwnPlayerId is reset to 0 and would match such a seat.
    for (int k = 0; k < 4; ++k) MusGame.MusPlayer[k] = 0xFFFFFFFFu;
    game_status = BRENMOOR;
    OwnPlayerId = 0;
    PackSet.Clear();
    ReleaseVideo3D();
    plat::UseRealClock();
}

void CardTableFixture::AddSearchFolder(const std::string& folder) {
    // Remembered so that TearDown can remove the same string.
    folders_.push_back(folder);
    SearchPath.Add(folder.c_str());
}

DWORD DeliverToTable(DWORD type, DWORD transport, const std::vector<BYTE>& payload) {
    NetPacketBlock* block = NewNetPacketBlock(type, payload.data(), static_cast<DWORD>(payload.size()));
    const DWORD r = MusGameProc(nullptr, NETMSG_PLAYERPACKET, transport, reinterpret_cast<DWORD_PTR>(block), 0);
    // The call has returned by now, so the block lives only as long as the delivery.
    std::free(block);
    return r;
}
