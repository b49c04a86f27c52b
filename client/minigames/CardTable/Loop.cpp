// The card table screen: its start, one frame, its end, and the reset of the
// table's state at each start. The room the player came from keeps running
// underneath as a nested main-world frame.

#include <cstdio>
#include <ctime>

#include "Orvane/AppFrame.h"
#include "Orvane/Ident.h"
#include "Orvane/Lights.h"
#include "Orvane/Render.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/Panels.h"
#include "client/windows/SoundEnv.h"
#include "client/services/FrameTiming.h"
#include "client/services/GameStatus.h"
#include "client/world/StateLoop.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/minigames/MiniGames.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/services/random.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/toolkit/Tolvark2D.h"

// The module's static objects: they live as long as the program.
WORLD MusWorld;
// These outlive a single game, so nothing clears them by itself: ResetMusTable empties the hands
// and both groups at the start, and EndMus drops their pointers again before the cards are
// deleted.
GrupoCartas MusDeck, MusPile;
Jugador MusSeats[4];
Amarraco MusStones[kMusStones];

// Ends the table just as MusLeaveTable does, but stands outside MusTable, so the wholesale reset
// in ResetMusTable does not touch it.
BYTE EndMusFlag = 0;
CardTableState MusTable;

namespace {

const char* const kGameFolders[2][4] = {
    {"%sMus\\", "%sMus\\hsc\\", "%sMus\\texturas\\", "%sMus\\MENU_JUEGO\\"},
    {"%sPoker\\", "%sPoker\\hsc\\", "%sPoker\\texturas\\", "%sPoker\\MENU_JUEGO\\"},
};
constexpr char kGamesBase[] = "DATA\\JUEGOS\\";
constexpr char kTextures[] = "GFX\\TEXTURAS\\";

bool IsPoker() { return game_status == POKER; }

// The row is picked from game_status at the time of the call, so removal must run before EndMus
// changes the status. Otherwise a Poker table would try to remove the Mus folders and leave its
// own behind.
void ForEachGameFolder(bool add) {
    for (const char* format : kGameFolders[IsPoker() ? 1 : 0]) {
        char folder[64];
        std::snprintf(folder, sizeof folder, format, kGamesBase);
        if (add)
            SearchPath.Add(folder);
        else
            SearchPath.Remove(folder);
    }
}

// The table's start fills one fifth of a loading step at a time.
int Progress(int k) {
    const int total = LoadingTotal > 0 ? LoadingTotal : 1;
    // In thousandths of the whole loading. With LoadingStep 2 of 10, k = 0 gives 200 and k = 5
    // gives 200 + 5000 / 50 = 300, which is where step 3 begins.
    return LoadingStep * 1000 / total + k * 1000 / (total * 5);
}

}  // namespace

// Needs game_status and MusNumPlayer already set, since the sizes, row offsets and seat order
// follow from them.
void ResetMusTable() {
    MusTable = CardTableState{};
    FrameCounter = 0;
    for (int k = 0; k < 4; ++k) {
        // The own seat comes at position 0 and the others follow in turn. For own seat 2 the
        // positions hold seats 2, 3, 0, 1, and the second table is the inverse: seat 0 is at
        // position 2.
        MusTable.MusSeatAtPos[k] = (MusGame.MusNumPlayer + k) & 3;
        MusTable.MusPosOfSeat[(MusGame.MusNumPlayer + k) & 3] = k;
    }
    HoveredButton = -1;
    MusTable.EstadoJuego = ESTADO_ENTRE_MANOS;
    // Must be read before the mode is overwritten on the next line; EndMus puts it back.
    MusTable.MusSavedInterfaceMode = InterfaceMode;
    InterfaceMode = 5;
    for (Jugador& seat : MusSeats)
        for (int slot = 0; slot < 5; ++slot) seat.DealCard(slot, nullptr, 0, 0, 0);
    const bool poker = IsPoker();
    MusTable.MusDeckSize = poker ? 52 : 40;
    MusTable.MusHandSize = poker ? 5 : 4;
    // Indexed by screen position, not by seat. FlipHandCard moves a held card by this offset when
    // it is laid down and by its negative when it is taken up again.
    MusTable.MusRowOffset[0] = {0, 0, 27};
    MusTable.MusRowOffset[1] = {poker ? -20.0f : -45.0f, 0, 0};
    MusTable.MusRowOffset[2] = {0, 0, -45};
    MusTable.MusRowOffset[3] = {poker ? 20.0f : 45.0f, 0, 0};
    MusTable.MusDeckCount = MusTable.MusDeckSize;
    MusTable.MusPileCount = 0;
    // Forgets, without freeing, the cards they held (EndMus frees them).
    MusDeck = GrupoCartas(MusTable.MusDeckSize);
    MusPile = GrupoCartas(MusTable.MusDeckSize);
    ResetMusFelt();
}

// Returns 0 when the world fails to start. The search folders and the interface mode are already
// changed by then, and EndMus is what undoes them.
int InitMus() {
    StopAmbientSounds();
    ResetMusTable();
    RemoveStaleMiniGameSaves(MiniGameKind);
    DrawLoadingScreen(LoadingImage, nullptr, GetText(13), 6, 320, 410, 1, Progress(0), 0);
    // Taken out and added again after the game's folders, so that it is the last of the five in
    // order of adding.
    SearchPath.Remove(kTextures);
    ForEachGameFolder(true);
    SearchPath.Add(kTextures);
    // The table draws its shuffles from the time of day; the seed is a u32
    // whatever the width of time_t.
    SeedRandom(static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr))));
    if (!CreateWorldMus()) {
        // Without its world the table has nothing to draw: it ends at once.
        ClientDebugLog("#dERROR #aCreateWorldMus: the table's world did not start");
        MusTable.MusLeaveTable = 1;
        return 0;
    }
    // The light goes to ActiveWorld, so the table's world has to be the active one by now.
    AddMusLight();
    if (MusWorld.cameraCount == 0) MusWorld.CreateDefaultCamera();
    if (CurrentRender) CurrentRender->world = &MusWorld;
    MusTable.MusTableRunning = 1;
    if (!MusGame.MusHost)
        SendMusPlayerReady();
    else if (IsPoker())
        CreaDineroJugador(MusGame.MusNumPlayer, 11, 11, 11, 0, 0, 0);
    DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, Progress(4), 1);
    LoadMusSounds();
    DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, Progress(5), 1);
    DrawMusTable();
    return 1;
}

// Back to front: the felt is a flat picture, the depth buffer is then cleared to the far value so
// that no old depth hides a model, and the names go on top.
void DrawMusTable() {
    // No felt (its world never started): nothing to draw.
    if (!MusFeltImage || !MusFeltImage->surface || !BackBlock || !BackBlock->surface) return;
    BlitClipped(MusFeltImage->surface, BackBlock->surface, 0, 0, MusFeltImage->width, MusFeltImage->height, 0, 0,
                0);
    if (CurrentVideo3D) CurrentVideo3D->ClearZBuffer(1.0f);
    if (CurrentRender) CurrentRender->Run(&MusWorld);
    DrawMusPlayerNames();
}

void AddMusLight() {
    if (!ActiveWorld) return;
    if (LIGHT* light = ActiveWorld->AddLight(0, -10, -7)) {
        light->SetColor(250.0f, 250.0f, 250.0f, 0.0f);
        light->flags |= 4;
    }
}

// Returns 1 to go on and 0 to end the table.
int FrameMus() {
    if (MusTable.MusLeaveTable || EndMusFlag) return 0;
    if (SurfacesLost && StateLoop.restoreLostSurfaces) StateLoop.restoreLostSurfaces();
    if (StateLoop.nestedWorldFrame) StateLoop.nestedWorldFrame();
    const float move = TableAnimStep * 1.5f, turn = TableAnimStep * 1.5f;
    UpdateTableCards(move, turn);
    UpdateMusBarButtons();
    if (MusGame.MusHost) {
        // A count below zero would never equal 0 in the test below, and the host's step would stop
        // for good.
        if (MusGame.MusWaitingPlayers < 0) MusGame.MusWaitingPlayers = 0;
        if (MusGame.MusWaitingJoin < 0) MusGame.MusWaitingJoin = 0;
        if (MusGame.MusWaitingJoin == 0) MusHostStep();
    } else if (MusGame.MusWaitingJoin < 0) {
        MusGame.MusWaitingJoin = 0;
    }
    DrawMusTable();
    if (IsPoker()) UpdatePokerTable();
    ProcessWinMouse();
    if (IsTextInputActive()) DrawTextInput(0);
    UpdateGameInterface();
    DrawHoverText();
    // The table is already drawn, so a step taken here shows in the next frame.
    if (MusDeck.IsMoving()) MusDeck.Step(move);
    if (!IsPoker()) {
        for (Amarraco& stone : MusStones)
            if (stone.IsMoving()) stone.StepToTarget(move, turn);
    } else if (CoinFlying()) {
        // The CoinFlying test matters: a landed coin lies on its target, so another step would
        // land it again and add one more coin each frame.
        StepFlyingCoin(move);
    }
    const bool waiting = EstadoDeEspera(MusTable.EstadoJuego);
    SetMouseCursor(waiting ? 1 : 0, waiting ? 1 : 0, 0);
    DrawMouseCursor();
    ++FrameCounter;
    if (StateLoop.miniGameNetState) StateLoop.miniGameNetState();
    // Asked again because the work of this frame may have set either flag.
    return MusTable.MusLeaveTable || EndMusFlag ? 0 : 1;
}

int EndMus() {
    if (MusFeltImage) FreeBlock(MusFeltImage);
    if (MusFeltDepth) FreeBlock(MusFeltDepth);
    MusFeltImage = MusFeltDepth = nullptr;
    ForEachGameFolder(false);
    if (MusGame.MusHost) {
        // The windows closed are 26 to 28 for Poker and 23 to 25 for Mus.
        const DWORD first = IsPoker() ? 26 : 23;
        for (DWORD id = first; id < first + 3; ++id)
            if (WindowRec* w = FindWin(id)) CloseWin(w);
    }
    if (IsPoker())
        for (Jugador& seat : MusSeats) {
            seat.FreeSeatBet();
            seat.FreeSeatMoney();
        }
    // The hands only point at cards; MusAllCards owns them, and they are deleted further down.
    for (Jugador& seat : MusSeats)
        for (TableObject*& card : seat.hand) card = nullptr;
    MusWorld.Delete();
    // These pointers, like the coins and stones below, are cleared so that none is used once the
    // world is gone.
    MusDummiesModel = MusDeckDummies = MusStoneDummies = nullptr;
    for (COMPLEX*& coin : FlyingCoin) coin = nullptr;
    for (Amarraco& stone : MusStones) stone = Amarraco();
    MusDeck = GrupoCartas(MusTable.MusDeckSize);
    MusPile = GrupoCartas(MusTable.MusDeckSize);
    ReleaseMusSounds();
    // Runs after the hands and both groups have let go of their cards, so no pointer there is left
    // to a deleted one.
    for (TableObject*& card : MusAllCards) {
        delete card;
        card = nullptr;
    }
    // Back to the room, unless the game is quitting meanwhile.
    if (game_status == MUS || game_status == POKER) game_status = BRENMOOR;
    MusTable.MusTableRunning = 0;
    ResetMusGame();
    ResumeAmbientSounds();
    // A button still held at the table does not carry over into the room as a press.
    MouseState.LeftDown = 0;
    InterfaceMode = MusTable.MusSavedInterfaceMode;
    CloseAllPanels();
    SetActiveWorldMain();
    SendCloseHostMus();
    return 1;
}
