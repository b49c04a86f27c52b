// The board game's state, its screen (init, frame, end) and its scene: the
// pre-rendered board, the box, the square map and the piece models.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Ident.h"
#include "Orvane/Lights.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Render.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/gameplay/GameInterface.h"
#include "client/windows/GameSound.h"
#include "client/gameplay/Panels.h"
#include "client/services/FrameTiming.h"
#include "client/services/GameStatus.h"
#include "client/world/StateLoop.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/minigames/BoardGame.h"
#include "client/windows/SoundEnv.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "client/minigames/MiniGames.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/services/settings.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/bmp.h"
#include "client/windows/HudPanels.h"
#include "client/world/WorldHooks.h"
#include "client/world/fading.h"

// Indexed [i][j], where j is the row of the chess start. A square's piece is -1 when empty,
// otherwise the index shared by PieceModel, PieceKind and PieceBoxInfo.
Casilla Casillas[8][8];
COMPLEX* PieceModel[kBoardPieces] = {};
int PieceKind[kBoardPieces] = {};
PieceBox PieceBoxInfo[kBoardPieces];

BYTE ADHost = 0, ADRunning = 0;
// 0xFFFFFFFF stands for nobody here and in the other player ids; EndAD puts them back to it.
DWORD OponenteADJoin = 0xFFFFFFFFu;
DWORD AcceptedJoinerAD = 0xFFFFFFFFu;
DWORD TableroGirado = 1;
DWORD JoinedSideAD = 0;
VECTOR BoxExitPoint{0, 0, 0};
BoardGamePlay BoardPlay;

WORLD BoardWorld;
BLOCK* BoardBackground = nullptr;
BLOCK* BoxImage = nullptr;
int BoxImageWidth = 0, BoxImageHeight = 0;
// Owned here: filled by CreateWorldAD and released with free in EndAD.
BYTE* CasillasMap = nullptr;
int CasillasMapWidth = 0, CasillasMapHeight = 0;
COMPLEX* BoardModel = nullptr;
COMPLEX* SelectionModel = nullptr;
COMPLEX* BoxHighlightModel = nullptr;
COMPLEX* BoxViewModel = nullptr;
CAMERA* BoardCamera = nullptr;
CAMERA* BoxCamera = nullptr;
SAMPLE* ADHoverSample = nullptr;
SAMPLE* ADClickSample = nullptr;

namespace {

// InitAD and EndAD walk these entries with a literal 5, so a change in their number has to reach
// both loops.
constexpr const char* kSearchFolders[] = {"%sAjedrez\\Modelos\\", "%sAjedrez\\Texturas\\", "%sAjedrez\\prerender\\",
                                          "%sAjedrez\\modelos\\damas\\", "%sAjedrez\\prerender\\TABLERO_MENU\\"};
constexpr char kGamesFolder[] = "DATA\\JUEGOS\\";
constexpr int kLoadingSteps = 12;
// The interface mode found by ResetAD, given back by EndAD.
int SavedInterfaceModeAD = 1;
bool FoldersAdded = false;

void Folder(int k, char* out, std::size_t size) { std::snprintf(out, size, kSearchFolders[k], kGamesFolder); }

// Progress runs to 1000 over all loading stages, and this screen fills one stage in twelfths. With
// LoadingTotal 2, LoadingStep 1 and k 6 it is 500 + 6000 / 24 = 750. A total of 0 counts as 1 to
// keep the division valid.
void LoadingStepAD(int k) {
    const int total = LoadingTotal > 0 ? LoadingTotal : 1;
    const int progress = 1000 * LoadingStep / total + (k * 1000) / (kLoadingSteps * total);
    DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, progress, 1);
}

// Does not return, which is why the loaders below use their pointer without a further test.
[[noreturn]] void MissingFile(const char* name) { AbortGame(GetText(6), GetFormat(14, "%s"), name); }

BLOCK* LoadKeyedImage(const char* name, const char* shown) {
    BLOCK* block = LoadBlock(name, 16);
    if (!block) MissingFile(shown);
    // Magenta is the key colour, so a keyed blit leaves those pixels out.
    if (block->surface) SetColorKey(block->surface, Rgb16(255, 0, 255));
    return block;
}

COMPLEX* LoadModel(const char* name, std::uint32_t flags, const char* shown) {
    COMPLEX* model = BoardWorld.LoadComplex(name, flags);
    if (!model) MissingFile(shown);
    return model;
}

// A named dummy's position; the board cannot be laid out without it.
VECTOR DummyPosition(const COMPLEX* model, const char* name, const char* where) {
    const DUMMY* dummy = model ? model->FindDummy(name) : nullptr;
    // The dereference below relies on AbortGame not returning.
    if (!dummy) {
        ClientDebugLog("#dERROR #aDummy %s missing in %s", name, where);
        AbortGame(GetText(6), GetFormat(115, "%s"), where);
    }
    return dummy->position;
}

// Accepts null, so callers can pass the empty slots of checkers or of a board without models.
void SetHidden(COMPLEX* model, bool hidden) {
    if (!model) return;
    if (hidden) model->flags &= ~COMPLEX_ACTIVE;
    else model->flags |= COMPLEX_ACTIVE;
}

// The chess start: pieces 0..7 on row 0, the black pawns on row 1, the white
// pawns on row 6 and pieces 24..31 on row 7.
struct Start {
    int i, j;
};
// The result is {i, j}: piece 18 gives {2, 6}, the third white pawn.
Start ChessStart(int piece) {
    if (piece < 8) return {piece, 0};
    if (piece < 16) return {piece - 8, 1};
    if (piece < 24) return {piece - 16, 6};
    return {piece - 24, 7};
}
// Men stand where i + j is odd, on rows 0-2 for black and 5-7 for white. Entry k belongs to piece
// k here and to piece 16 + k in the white table.
constexpr Start kCheckersBlack[12] = {{1, 0}, {3, 0}, {5, 0}, {7, 0}, {0, 1}, {2, 1},
                                      {4, 1}, {6, 1}, {1, 2}, {3, 2}, {5, 2}, {7, 2}};
constexpr Start kCheckersWhite[12] = {{0, 5}, {2, 5}, {4, 5}, {6, 5}, {1, 6}, {3, 6},
                                      {5, 6}, {7, 6}, {0, 7}, {2, 7}, {4, 7}, {6, 7}};

// Returns a static buffer that the next call overwrites, so the name must be used at once. White
// piece 27 gives 27 % 16 = 11 and 11 & 7 = 3, hence "B_Reina.QLN".
const char* ChessModelName(int piece) {
    static const char* const kBack[8] = {"TORRE", "CABALLO", "Alf", "Reina", "Rey", "Alf", "CABALLO", "TORRE"};
    static char name[32];
    const char* colour = IsBlackPieceAD(piece) ? "N_" : "B_";
    const int k = piece % 16;
    const char* base = piece >= 8 && piece < 24 ? "PEON" : kBack[k & 7];
    std::snprintf(name, sizeof name, "%s%s.QLN", colour, base);
    return name;
}

void LoadPieceModel(int n, const char* file) {
    COMPLEX* model = LoadModel(file, ModelLoadFlags, file);
    // Applied at each load, so a model swapped in by ReplaceModel sits on its square by the same
    // rule as the one it replaces.
    model->SetOffset(0, -model->size.y / 2, 0);
    PieceModel[n] = model;
}

// Clears whatever blending and test flags play left on the model, so a new game starts with plain,
// visible pieces.
void ShowAllOpaque(int n) {
    if (COMPLEX* m = PieceModel[n]) {
        SetHidden(m, false);
        m->ClearBlending();
        m->flags &= ~(COMPLEX_SPHERETEST | COMPLEX_BOXTEST);
    }
}

}  // namespace

// ---- Pieces ----

bool PieceSlotUsedAD(int piece) {
    // Checkers uses 0-11 and 16-27 for the men, plus 15 and 31 for one spare queen model of each
    // colour; 12-14 and 28-30 stay empty. Other kinds use all the slots.
    if (piece < 0 || piece >= kBoardPieces) return false;
    if (MiniGameKind != kMiniGameCheckers) return true;
    return piece <= 11 || piece == 15 || (piece >= 16 && piece <= 27) || piece == 31;
}

void ShowPieceAD(int n, bool shown) {
    if (n >= 0 && n < kBoardPieces) SetHidden(PieceModel[n], !shown);
}

void PlacePieceModelAD(int n, const VECTOR& at) {
    if (n < 0 || n >= kBoardPieces) return;
    if (COMPLEX* m = PieceModel[n]) m->position = at;
}

void FreePieceAD(int n) {
    if (n < 0 || n >= kBoardPieces || !PieceModel[n]) return;
    COMPLEX* m = PieceModel[n];
    // The world must let go of the model before its memory is freed. The slot is then nulled, so a
    // second call does nothing.
    BoardWorld.RemoveComplex(m);
    MemDelete(m);  // the engine's allocator made it
    PieceModel[n] = nullptr;
}

// Frees the old models first, so it can run again for another game. An unknown kind leaves
// everything as it was. In checkers the unused slots stay null, and loops over PieceModel have to
// allow for that.
void LoadPiecesAD() {
    if (MiniGameKind != kMiniGameChess && MiniGameKind != kMiniGameCheckers) return;
    for (int n = 0; n < kBoardPieces; ++n) {
        FreePieceAD(n);
        PieceKind[n] = kPieceManAD;
    }
    if (MiniGameKind == kMiniGameChess) {
        for (int n = 0; n < kBoardPieces; ++n) LoadPieceModel(n, ChessModelName(n));
        return;
    }
    for (int n = 0; n < 12; ++n) LoadPieceModel(n, "N_PIEZA.QLN");
    LoadPieceModel(15, "N_DAMA.QLN");
    SetHidden(PieceModel[15], true);
    for (int n = 16; n < 28; ++n) LoadPieceModel(n, "B_PIEZA.QLN");
    LoadPieceModel(31, "B_DAMA.QLN");
    SetHidden(PieceModel[31], true);
}

namespace {
// Piece n's model replaced by another file, put on the square that holds n.
void ReplaceModel(int n, const char* file, int kind) {
    if (n < 0 || n >= kBoardPieces) return;
    // The kind is recorded before the model is looked at, so crowning also works on a board
    // without a scene.
    PieceKind[n] = kind;
    if (!PieceModel[n]) return;  // no scene: the kind is all there is
    // Read before the old model is freed, so that a hidden piece stays hidden after the swap.
    const bool shown = (PieceModel[n]->flags & COMPLEX_ACTIVE) != 0;
    FreePieceAD(n);
    LoadPieceModel(n, file);
    SetHidden(PieceModel[n], !shown);
    int i = 0, j = 0;
    // A piece that stands on no square keeps the position its file gave it.
    if (FindPieceSquareAD(n, i, j)) PieceModel[n]->position = Casillas[i][j].position;
}
}  // namespace

void MakeQueenAD(int n) { ReplaceModel(n, IsBlackPieceAD(n) ? "N_DAMA.QLN" : "B_DAMA.QLN", kPieceCrownedAD); }
void MakeManAD(int n) { ReplaceModel(n, IsBlackPieceAD(n) ? "N_PIEZA.QLN" : "B_PIEZA.QLN", kPieceManAD); }

// Needs BoardModel loaded. The dummies are named from 1, so Casillas[0][0] takes "1_1" and
// Casillas[7][7] takes "8_8". It also empties the squares and must therefore run before
// PlacePiecesAD.
void BuildSquaresAD() {
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            char name[8];
            std::snprintf(name, sizeof name, "%d_%d", i + 1, j + 1);
            Casillas[i][j].position = DummyPosition(BoardModel, name, "BuildSquaresAD");
            Casillas[i][j].piece = -1;
        }
}

// Gives each piece two places in the box: a point in the scene, when BoxViewModel is loaded, and a
// rectangle on the 640 by 480 screen. BoxImage's size must be known by then, as the rectangles are
// cut from it.
void BuildBoxPlacesAD() {
    static const char* const kBack[8] = {"TORRE01", "CABALLO01", "ALFIL01", "REINA01",
                                         "REY01",   "ALFIL02",   "CABALLO02", "TORRE02"};
    for (PieceBox& b : PieceBoxInfo) b = PieceBox{};
    const bool checkers = MiniGameKind == kMiniGameCheckers;
    for (int n = 0; n < kBoardPieces; ++n) {
        char name[32];
        const char* colour = IsBlackPieceAD(n) ? "C_N_" : "C_B_";
        // The pawn numbers restart for each colour: piece 8 is "C_N_PEON01" and piece 23 is
        // "C_B_PEON08".
        if (n >= 8 && n < 16) std::snprintf(name, sizeof name, "C_N_PEON0%d", n - 7);
        else if (n >= 16 && n < 24) std::snprintf(name, sizeof name, "C_B_PEON0%d", n - 15);
        else std::snprintf(name, sizeof name, "%s%s", colour, kBack[n & 7]);
        if (BoxViewModel) {
            VECTOR place = DummyPosition(BoxViewModel, name, "BuildBoxPlacesAD");
            // Checkers borrows the chess dummies, so each row of eight is shifted along z by its
            // own amount.
            if (checkers) place.z -= n < 8 ? 0.0f : n < 16 ? 12.0f : n < 24 ? 20.0f : 10.0f;
            PieceBoxInfo[n].place = place;
        }
    }
    const int screenW = 640, screenH = 480;
    const int W = BoxImageWidth, H = BoxImageHeight;
    // The image is centred with a 12 pixel border inside it. A width of 424 gives x0 = 108 + 12 =
    // 120 and cells of 400 / 8 = 50, so the first column spans 120 to 170.
    const int x0 = (screenW - W) / 2 + 12, cell = (W - 24) / 8;
    int y = (screenH - H) / 2 + 12;
    for (int r = 0; r < 4; ++r) {
        const int quarter = (H - 24) / 4;
        // In chess the outer rows gain the 16 pixels that the pawn rows lose, so the total is
        // unchanged. A height of 344 gives quarters of 80 and rows of 96, 64, 64 and 96.
        const int rowHeight = checkers ? quarter : (r == 0 || r == 3) ? quarter + 16 : quarter - 16;
        for (int c = 0; c < 8; ++c) {
            PieceBox& b = PieceBoxInfo[r * 8 + c];
            b.left = x0 + c * cell;
            b.right = b.left + cell;
            b.top = y;
            b.bottom = y + rowHeight;
        }
        y += rowHeight;
    }
    // The reset above cleared this flag. The spare white queen, 31, gets its own in PlacePiecesAD.
    if (checkers) PieceBoxInfo[15].inBox = 1;
}

// Does not empty squares: they must already be -1 and have their positions, as BuildSquaresAD or
// SetUpBoardWithoutSceneAD leaves them.
void PlacePiecesAD() {
    const auto put = [](int n, Start s) {
        Casillas[s.i][s.j].piece = n;
        PlacePieceModelAD(n, Casillas[s.i][s.j].position);
        ShowAllOpaque(n);
    };
    if (MiniGameKind == kMiniGameChess) {
        for (int n = 0; n < kBoardPieces; ++n) put(n, ChessStart(n));
    } else if (MiniGameKind == kMiniGameCheckers) {
        // Men crowned in an earlier game get their plain model back; 15 and 31 are skipped because
        // they are queens from the start.
        for (int n = 0; n < kBoardPieces; ++n)
            if (PieceKind[n] == kPieceCrownedAD && n != 15 && n != 31) MakeManAD(n);
        for (int k = 0; k < 12; ++k) {
            put(k, kCheckersBlack[k]);
            put(16 + k, kCheckersWhite[k]);
        }
        PieceBoxInfo[31].inBox = 1;
        SetHidden(PieceModel[31], true);
    } else {
        return;
    }
    // Taken from a laid-out square, 50 units lower on x. An unknown kind has returned above and
    // leaves the point alone.
    BoxExitPoint = Casillas[0][0].position;
    BoxExitPoint.x -= 50;
}

// Any camera other than BoardCamera switches to BoardCamera. Without both cameras nothing happens,
// so callers need no test of their own.
void ToggleCameraAD() {
    if (!BoardCamera || !BoxCamera) return;
    BoardWorld.SetCamera(BoardWorld.currentCamera == BoardCamera ? BoxCamera : BoardCamera);
}

// Swaps shown and hidden for every model. A second call restores the first state, and RenderAD
// depends on that pairing.
void ToggleBoxPiecesAD() {
    for (COMPLEX* m : PieceModel) SetHidden(m, (m && (m->flags & COMPLEX_ACTIVE)) != 0);
}

// The samples are borrowed from the menu, so ReleaseSoundsAD drops the pointers and frees nothing.
void LoadSoundsAD() {
    if (FX && MenuHoverSample && MenuClickSample) {
        ADHoverSample = MenuHoverSample;
        ADClickSample = MenuClickSample;
    }
}

void ReleaseSoundsAD() { ADHoverSample = ADClickSample = nullptr; }

// ---- The scene ----

bool CreateWorldAD() {
    BoardWorld.materialLibrary = nullptr;
    LoadingStepAD(1);
    if (!BoardWorld.Init()) return false;
    if (CurrentVideo) CurrentVideo->SetViewport(0, 0, 640, 480, 25.0f, 7000.0f);
    BoardBackground = LoadKeyedImage("TableroAD.pcx", "TableroAD.pcx");
    LoadingStepAD(3);
    BoxImage = LoadKeyedImage("Caja.pcx", "Caja.pcx");
    BoxImageWidth = BoxImage->width;
    BoxImageHeight = BoxImage->height;
    LoadingStepAD(4);
    char map[96];
    std::snprintf(map, sizeof map, "%sAjedrez\\prerender\\casillas.bmp", kGamesFolder);
    HBITMAP bitmap = LoadBitmapFile(map);
    if (!bitmap) MissingFile("casillas.bmp");
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    // Only an 8-bit bitmap is accepted, one byte for each pixel; another depth ends the game just
    // as a failed copy does.
    CasillasMap = info.bmBitsPixel == 8 ? CopyBitmapRect(&info, 0, 0, info.bmWidth, info.bmHeight) : nullptr;
    if (!CasillasMap) {
        DeleteObject(bitmap);
        AbortGame(GetText(6), GetFormat(115, "%s"), "CreateWorldAD");
    }
    // The recorded size is twice the bitmap's: 320 by 240 is kept as 640 by 480. Do not take it
    // for the bitmap's own row length.
    CasillasMapWidth = info.bmWidth * 2;
    CasillasMapHeight = info.bmHeight * 2;
    DeleteObject(bitmap);
    LoadingStepAD(5);
    BoardModel = LoadModel("TABLERO.QLN", ModelLoadFlags | 0x100 | 0x10000, "Tablero.QLN");
    // The board's camera is whichever one is current after this load, so it must be noted before
    // CajaTop.QLN brings in the box camera.
    BoardCamera = BoardWorld.currentCamera;
    SetHidden(BoardModel, true);
    LoadingStepAD(6);
    LoadPiecesAD();
    LoadingStepAD(7);
    BuildSquaresAD();
    SelectionModel = LoadModel("Seleccion.QLN", ModelLoadFlags | 0x10000, "Seleccion.QLN");
    SelectionModel->SetBlending(2);
    SetHidden(SelectionModel, true);
    LoadingStepAD(8);
    BoxHighlightModel = LoadModel("Caja.QLN", ModelLoadFlags | 0x10000, "Caja.QLN");
    SetHidden(BoxHighlightModel, true);
    LoadingStepAD(9);
    BoxViewModel = LoadModel("CajaTop.QLN", ModelLoadFlags | 0x10000, "Cajatop.QLN");
    BoxCamera = BoardWorld.currentCamera;
    // Catches a model file that brought no camera of its own, which would leave both pointers
    // equal.
    if (!BoardCamera || !BoxCamera || BoardCamera == BoxCamera)
        AbortGame(GetText(6), GetFormat(115, "%s"), "CreateWorldAD");
    // The box camera is current after the last load, so one toggle returns to the board view.
    ToggleCameraAD();
    // Needs the box image's size and BoxViewModel. PlacePiecesAD comes after it because the reset
    // in here would clear the box flag that PlacePiecesAD sets.
    BuildBoxPlacesAD();
    PlacePiecesAD();
    // Bit 0 is cleared on the lights that came with the models; InitAD adds the board's own light
    // after this loop, so that one is not touched.
    for (LIGHT* l = BoardWorld.lightHead; l; l = l->next) l->flags &= static_cast<std::uint8_t>(~1u);
    BoardWorld.ambient[1] = BoardWorld.ambient[2] = BoardWorld.ambient[3] = 125;
    LoadingStepAD(10);
    return true;
}

namespace {

void AddLightAD() {
    if (LIGHT* light = BoardWorld.AddLight(0, -10, -7)) {
        light->SetColor(250, 250, 250, 0);
        light->flags |= 4;
    }
}

// Every hidden piece at its place in the box, lying down, for the box view.
void PlaceBoxPiecesAD() {
    const bool checkers = MiniGameKind == kMiniGameCheckers;
    for (int n = 0; n < kBoardPieces; ++n) {
        COMPLEX* m = PieceModel[n];
        // An inactive model counts as lying in the box. This must therefore run before RenderAD
        // swaps the visibility.
        if (!m || (m->flags & COMPLEX_ACTIVE)) continue;
        m->position = PieceBoxInfo[n].place;
        if (checkers) m->position.z += 20;
        m->SetRotation(0, 0, 0);
    }
}

// Turns the hidden pieces about x, converting degrees to radians: amount 1 gives about 1.571 in
// chess and 1.047 in checkers.
void TiltBoxPiecesAD(float amount) {
    const float degrees = MiniGameKind == kMiniGameCheckers ? 60.0f : 90.0f;
    for (COMPLEX* m : PieceModel)
        if (m && !(m->flags & COMPLEX_ACTIVE)) m->SetRotation(degrees * amount * 0.017453292f, 0, 0);
}

void ClearDepth() {
    if (D3DDevice) D3DDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

}  // namespace

// Draws the board over its background image. With the box open a second pass follows: the box
// image, then the hidden pieces seen through the box camera. Visibility and camera are toggled in
// pairs around that pass, so an early return between them would leave the board inside out.
void RenderAD() {
    if (!ADRunning) return;
    ClearDepth();
    if (BoardBackground && BoardBackground->surface && BackBlock && BackBlock->surface)
        BlitClipped(BoardBackground->surface, BackBlock->surface, 0, 0, BoardBackground->width,
                    BoardBackground->height, 0, 0, 0);
    // The board is dimmed behind the open box. The box pass sets 125 again, which also serves the
    // next frame if the box closes.
    if (BoardPlay.CajaAbierta) BoardWorld.ambient[1] = BoardWorld.ambient[2] = BoardWorld.ambient[3] = 20;
    // Kept because rendering BoardWorld may change the active world, and the rest of the frame
    // expects the old one.
    WORLD* saved = ActiveWorld;
    if (CurrentRender) CurrentRender->Run(&BoardWorld);
    if (BoardPlay.CajaAbierta) {
        ClearDepth();
        // Centred like the rectangles of BuildBoxPlacesAD, so each drawn compartment matches its
        // piece's rectangle.
        if (BoxImage && BoxImage->surface && BackBlock && BackBlock->surface)
            BlitClipped(BoxImage->surface, BackBlock->surface, 0, 0, BoxImageWidth, BoxImageHeight,
                        320 - BoxImageWidth / 2, 240 - BoxImageHeight / 2, 1);
        // Placing and tilting pick the inactive models, so both come before the swap that makes
        // those models visible.
        PlaceBoxPiecesAD();
        TiltBoxPiecesAD(1.0f);
        ToggleBoxPiecesAD();
        ToggleCameraAD();
        BoardWorld.ambient[1] = BoardWorld.ambient[2] = BoardWorld.ambient[3] = 125;
        if (CurrentRender) CurrentRender->Run(&BoardWorld);
        // Swapped back before the tilt is undone, because the loop below again finds the boxed
        // pieces by their inactive flag.
        ToggleBoxPiecesAD();
        for (COMPLEX* m : PieceModel)
            if (m && !(m->flags & COMPLEX_ACTIVE)) m->SetRotation(0, 0, 0);
        ToggleCameraAD();
    }
    ActiveWorld = saved;
}

void RestoreWorldAD() {
    if (!ADRunning) return;
    if (BoardWorld.materialLibrary) BoardWorld.materialLibrary->Restore();
    if (BoardBackground) BoardBackground->Restore();
    if (BoxImage) BoxImage->Restore();
}

// ---- State ----

void ResetAD() {
    // Also drops CasillasMap without freeing it, so EndAD must have released an earlier map.
    BoardPlay = BoardGamePlay{};
    CasillasMap = nullptr;
    CasillasMapWidth = CasillasMapHeight = BoxImageWidth = BoxImageHeight = 0;
    ADQuit = 0;
    MiniGameMouse.rightHeld = 0;
    FrameCounter = 0;
    MeasuredFrameRate = 0;
    // A second call without EndAD between would save the 4 set below and lose the player's real
    // mode.
    SavedInterfaceModeAD = InterfaceMode;
    InterfaceMode = 4;
}

// Sets up a playable position without loading models or images; the piece functions skip null
// models. Squares lie 40 units apart, so Casillas[2][3] is at (80, 0, 120).
void SetUpBoardWithoutSceneAD(BYTE kind, bool host) {
    TearDownBoardAD();
    MiniGameKind = kind;
    ResetAD();
    ADHost = host ? 1 : 0;
    for (int n = 0; n < kBoardPieces; ++n) PieceKind[n] = kPieceManAD;
    NewHistorialAD();
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) Casillas[i][j] = Casilla{VECTOR{i * 40.0f, 0, j * 40.0f}, -1};
    BuildBoxPlacesAD();
    PlacePiecesAD();
    ADRunning = 1;
}

// The model pointers are forgotten, not freed, which suits a board that never loaded a scene.
// EndAD is the way out for one that did.
void TearDownBoardAD() {
    FreeHistorialAD();
    for (int n = 0; n < kBoardPieces; ++n) PieceModel[n] = nullptr;
    ADRunning = 0;
}

int InitAD() {
    StopAmbientSounds();
    ResetAD();
    RemoveStaleMiniGameSaves(MiniGameKind);
    SetLoadingProgressTotal(kLoadingSteps);
    DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, 0, 0);
    FadeSurface(BackBlock, 0.4f);
    // The folders must be searchable before CreateWorldAD, which asks for its images and models by
    // bare file name.
    for (int k = 0; k < 5; ++k) {
        char folder[96];
        Folder(k, folder, sizeof folder);
        SearchPath.Add(folder);
    }
    FoldersAdded = true;
    for (PieceBox& b : PieceBoxInfo) b = PieceBox{};
    // Nulled first, so the FreePieceAD calls inside LoadPiecesAD cannot touch models of an earlier
    // scene.
    for (int n = 0; n < kBoardPieces; ++n) {
        PieceModel[n] = nullptr;
        PieceKind[n] = kPieceManAD;
    }
    NewHistorialAD();
    if (!CreateWorldAD()) return 1;
    AddLightAD();
    if (!BoardWorld.cameraHead) BoardWorld.CreateDefaultCamera();
    if (CurrentRender) CurrentRender->world = &BoardWorld;
    // Set once the scene stands; RenderAD and RestoreWorldAD do nothing before it.
    ADRunning = 1;
    // A guest takes the start position off the board again before it reports itself ready.
    if (!ADHost) {
        ToggleBoxPiecesAD();
        SendADPlayerReady();
    }
    LoadingStepAD(11);
    LoadSoundsAD();
    LoadingStepAD(12);
    RenderAD();
    FadeSurface(BackBlock, 0.4f);
    return 1;
}

namespace {

// HUD bar 5's buttons as the state allows them.
void UpdateBoardBarButtons() {
    SlidePanel* bar = SlidePanels[5];
    // Button 6 is the highest one touched, hence at least 7 are required.
    if (!bar || !bar->buttons || bar->buttonCount < 7) return;
    // A joiner still waiting for the host's answer locks the bar too.
    const bool busy = !CanActAD() || (ADHost && OponenteADJoin != 0xFFFFFFFFu);
    const auto set = [bar](int b, bool enabled) { bar->buttons[b].state = enabled ? 0 : 2; };
    // State 2 disables and 0 enables. All six go off first, so a busy board can simply return.
    for (int b = 1; b <= 6; ++b) set(b, false);
    if (busy) return;
    set(1, true);
    set(2, BoardPlay.HistorialPosAbs == -1);
    set(3, BoardPlay.HistorialPosAbs != -1);
    set(4, BoardPlay.HistorialPosAbs != BoardPlay.HistorialMax);
    set(5, ADHost != 0);
    set(6, ADHost != 0);
}

}  // namespace

// Returns 0 to end the screen. The board is drawn first and the cursor after the interface, so the
// cursor stays on top. Moves advance after the drawing and show in the next frame.
int FrameAD() {
    if (ADQuit) return 0;
    if (SurfacesLost && StateLoop.restoreLostSurfaces) StateLoop.restoreLostSurfaces();
    if (StateLoop.nestedWorldFrame) StateLoop.nestedWorldFrame();
    UpdateBoardBarButtons();
    RenderAD();
    ProcessWinMouse();
    if (IsTextInputActive()) DrawTextInput(0);
    UpdateGameInterface();
    DrawHoverText();
    RunPendingMoveAD();
    SpinSelectionAD();
    AnimateMoveAD();
    if (CanActAD()) SetMouseCursor(0, 0, 0);
    else SetMouseCursor(1, 1, 0);
    DrawMouseCursor();
    ++FrameCounter;
    if (StateLoop.miniGameNetState) StateLoop.miniGameNetState();
    // Tested again because input or a move handled during this frame may have asked to quit.
    return ADQuit ? 0 : 1;
}

int EndAD() {
    if (BoardBackground) FreeBlock(BoardBackground);
    if (BoxImage) FreeBlock(BoxImage);
    BoardBackground = BoxImage = nullptr;
    std::free(CasillasMap);
    CasillasMap = nullptr;
    FreeHistorialAD();
    if (FoldersAdded) {
        for (int k = 0; k < 5; ++k) {
            char folder[96];
            Folder(k, folder, sizeof folder);
            SearchPath.Remove(folder);
        }
        FoldersAdded = false;
    }
    // The models and cameras belong to this world, so the pointers to them are cleared right after
    // it goes.
    BoardWorld.Delete();
    for (COMPLEX*& m : PieceModel) m = nullptr;
    BoardModel = SelectionModel = BoxHighlightModel = BoxViewModel = nullptr;
    BoardCamera = BoxCamera = nullptr;
    ReleaseSoundsAD();
    // Depends on ADHost, which is cleared further down.
    if (ADHost) CloseWin(FindWin(22));
    // Back to the room, unless the player quits the game meanwhile.
    if (game_status == AJEDREZ || game_status == DAMAS) game_status = BRENMOOR;
    ADRunning = 0;
    OponenteAD = OponenteADJoin = AcceptedJoinerAD = 0xFFFFFFFFu;
    ADHost = 0;
    ResumeAmbientSounds();
    MouseState.LeftClick = 0;
    InterfaceMode = SavedInterfaceModeAD;
    CloseAllPanels();
    if (CurrentRender) CurrentRender->world = &BrenmoorWorld;
    SendCloseHost();
    return 1;
}
