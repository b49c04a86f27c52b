// The card table's scene: the felt and its depth, the piles, every card of the
// game, the stones of Mus or the flying coins of Poker, the models that carry
// the named dummies, and the camera; from the dummies the places of the
// decks, stones, hands and discards, each relative to the own seat.

#include <cstdio>
#include <cstring>
#include <string>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Containers.h"
#include "Orvane/Object.h"
#include "Orvane/Rla.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/minigames/CardTable.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/services/settings.h"
#include "client/toolkit/Tolvark2D.h"
#include "platform/rand.h"

// Builds the table in a fixed order, driven by CreateWorldMus: the felt and dummy models come
// first, then the places read from those dummies, then stones or coins, and the cards last. The
// places are stored by seat but worked out by screen position, so MusTable.MusSeatAtPos must be
// filled in beforehand. The results stay in these globals, where the moves, the deal and the saved
// games read them. A missing file or dummy aborts the game, so the code after a load uses its
// pointer unchecked.
TableObject* MusAllCards[kGroupSlots] = {};
BLOCK* MusFeltImage = nullptr;
BLOCK* MusFeltDepth = nullptr;
COMPLEX* MusDummiesModel = nullptr;
COMPLEX* MusDeckDummies = nullptr;
COMPLEX* MusStoneDummies = nullptr;
COMPLEX* FlyingCoin[3] = {};
float MusTableHeight = 0.0f;
VECTOR MusDeckPlace[4] = {}, MusStonePlace[5] = {}, MusPileBase = {0, 0, 0}, MusDiscardPoint[4] = {};
BYTE MusCameraFound = 0;

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;
// The camera's name in the table's models: "CáMARA01" with the byte 0xE1 of
// the Windows code page, written as that byte whatever the source's encoding.
constexpr char kTableCamera[] = "C\xE1MARA01";
const char kSuits[4] = {'B', 'C', 'E', 'O'};

bool IsPoker() { return game_status == POKER; }

[[noreturn]] void MissingFile(const char* name) { AbortGame(GetText(6), GetFormat(14, "%s"), name); }
[[noreturn]] void Failed(const char* step) { AbortGame(GetText(6), GetFormat(115, "%s"), step); }

// Never returns null, because MissingFile does not return. The extra bits are added to the common
// ModelLoadFlags.
COMPLEX* Load(const char* file, std::uint32_t extra) {
    COMPLEX* m = MusWorld.LoadComplex(file, ModelLoadFlags | extra);
    if (!m) MissingFile(file);
    return m;
}

void SetColour(COMPLEX* m, float v) {
    COLOR c;
    c.a = 1.0f, c.r = c.g = c.b = v;
    m->SetColor(&c);
}
void Hide(COMPLEX* m) { m->flags &= ~COMPLEX_ACTIVE; }
void NoCulling(COMPLEX* m) { m->flags &= ~(COMPLEX_SPHERETEST | COMPLEX_BOXTEST); }
// A whole number of degrees from 0 to 359, turned into radians: 90 gives 0.25 * kTwoPi, about
// 1.57.
float RandomTurn() { return static_cast<float>(plat::rand() % 360) * (1.0f / 360.0f) * kTwoPi; }

// A null model and an unknown name end the same way, in Failed, so callers may dereference the
// result directly.
DUMMY* BuscaDummy(COMPLEX* model, const char* name) {
    DUMMY* d = model ? model->FindDummy(name) : nullptr;
    if (!d) Failed("BuscaDummy");
    return d;
}

void CreateTableFelt() {
    const char* felt = IsPoker() ? "TapetePoker.pcx" : "TapeteMus.pcx";
    MusFeltImage = LoadBlock(felt, 16);
    if (!MusFeltImage) MissingFile(IsPoker() ? "Tapetepoker.pcx" : "Tapetemus.pcx");
    // Pure red plus blue is the key colour, so felt pixels of that magenta are left out when the
    // image is drawn with its key.
    SetColorKey(MusFeltImage->surface, Rgb16(255, 0, 255));
    MusFeltDepth = LoadRLA("Tapete.rla");
    if (!MusFeltDepth) MissingFile("Tapete.rla");
    MusDummiesModel = Load("Dummies.QLN", 0x10100);
    MusDeckDummies = Load("Dummies Maza.QLN", 0x10100);
    MusStoneDummies = Load("Dummies Amarracos.QLN", 0x10100);
    // The same file is loaded twice because the deck and the pile each need a model of their own
    // to place and turn.
    MusDeck.SetModel(Load("Maza.QLN", 0x10100));
    MusPile.SetModel(Load("Maza.QLN", 0x10100));
}

void CreateMusStones() {
    for (Amarraco& stone : MusStones) {
        COMPLEX* m = Load("amarraco.QLN", 0x10100);
        SetColour(m, 0.5f);
        NoCulling(m);
        stone = Amarraco(m);
    }
    // Place 4 is the one that belongs to no seat. The stones are scattered only after the loop
    // above has given each one its model.
    ScatterStones(4);
    for (Amarraco& stone : MusStones) {
        // The three angles are drawn in separate initialisers, which fixes the order of the random
        // calls; as call arguments their order would be left to the compiler.
        const float y = RandomTurn(), x = RandomTurn(), z = RandomTurn();
        stone.model->Rotate(x, y, z);
    }
}

void LoadDeckModels() {
    const int values = IsPoker() ? 13 : 10;
    for (char suit : kSuits)
        for (int k = 0; k < values; ++k) {
            // Poker uses 1 to 13. Mus has ten values a suit and skips 8 and 9: k = 6 gives 7, k =
            // 7 gives 10 and k = 9 gives 12.
            const int value = IsPoker() ? k + 1 : (k < 7 ? k + 1 : k + 3);
            char file[16];
            std::snprintf(file, sizeof file, "%d%c.QLN", value, suit);
            COMPLEX* m = Load(file, 0x100);
            if (!MusDeck.AddCard(m, 0)) Failed("LoadDeckModels");
            SetColour(m, 1.0f);
            Hide(m);
            NoCulling(m);
        }
    // A card's number is its slot in the freshly loaded deck, before any shuffle. Saved games
    // store that number and find the card again through MusAllCards, so changing the suit or value
    // order changes what an existing save means.
    for (int i = 0; i < MusTable.MusDeckSize && i < MusDeck.count; ++i) {
        TableObject* card = MusDeck.slots[i];
        MusAllCards[i] = card;
        card->number = i;
        card->model->offset = {0, 0, -0.5f * card->model->size.z};
        NoCulling(card->model);
    }
}

// Only x and z come from the dummy; the height is passed in so that all places lie in one plane.
VECTOR At(const DUMMY* d, float h) { return {d->position.x, h, d->position.z}; }

void SetupTableDummies() {
    // Turns a screen position into the seat shown there. The arrays below are indexed by seat,
    // while the dummies and offsets go by position.
    auto pos = [](int k) { return MusTable.MusSeatAtPos[k & 3]; };
    const DUMMY* d2 = BuscaDummy(MusDeckDummies, "maza 2");
    // The height of "maza 2" becomes the table height for every place below, and later for the
    // flying coins, so it has to be read first.
    const float h = MusTableHeight = d2->position.y;
    MusDeckPlace[pos(0)] = At(d2, h);
    MusDeckPlace[pos(1)] = At(BuscaDummy(MusDeckDummies, "maza 1"), h);
    MusDeckPlace[pos(2)] = At(BuscaDummy(MusDeckDummies, "maza 4"), h);
    MusDeckPlace[pos(3)] = At(BuscaDummy(MusDeckDummies, "maza 3"), h);
    for (int k = 1; k <= 4; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "Amarraco%d", k);
        MusStonePlace[pos(k - 1)] = At(BuscaDummy(MusStoneDummies, name), h);
    }
    // The fifth stone place is shared, so its index is not mapped through a seat.
    MusStonePlace[4] = At(BuscaDummy(MusStoneDummies, "Amarraco5"), h);
    VECTOR anchor[4];
    if (!IsPoker()) {
        const DUMMY* a1 = BuscaDummy(MusDummiesModel, "1_1");
        anchor[0] = {a1->position.x - 4, h, a1->position.z + 30};
        anchor[1] = At(BuscaDummy(MusDummiesModel, "2_1"), h);
        const DUMMY* a3 = BuscaDummy(MusDummiesModel, "3_1");
        anchor[2] = {a3->position.x - 2, h, a3->position.z};
        anchor[3] = At(BuscaDummy(MusDummiesModel, "4_1"), h);
    } else {
        anchor[0] = {-31, h, -109};
        anchor[1] = {196, h, -74};
        anchor[2] = {110, h, 152};
        anchor[3] = {-121, h, 66};
    }
    // Cards in a row lie 36 units apart, along x for positions 0 and 2 and along z for 1 and 3. In
    // Poker, slot 2 of position 1 lies at x 196 and z -74 + 2 * 36 = -2.
    const VECTOR step[4] = {{36, 0, 0}, {0, 0, 36}, {-36, 0, 0}, {0, 0, -36}};
    for (int p = 0; p < 4; ++p) {
        Jugador& seat = MusSeats[pos(p)];
        for (int k = 0; k < MusTable.MusHandSize && k < 5; ++k) {
            const float f = static_cast<float>(k);
            seat.firstRow[k] = {anchor[p].x + f * step[p].x, h, anchor[p].z + f * step[p].z};
            // The second row is the first one shifted by the position's offset. TurnCardAnim moves
            // a laid-down card by the negated offset, so both must use the same MusRowOffset.
            seat.secondRow[k] = seat.firstRow[k] + MusTable.MusRowOffset[p];
        }
    }
    // These turns are in degrees and listed by screen position; the loop below files them under
    // the seat.
    const VECTOR musDiscard[4] = {{135, 0, 0}, {90, 90, 0}, {45, 0, 0}, {90, -90, 0}};
    const VECTOR pokerDiscard[4] = {{135, -90, 0}, {90, 0, 0}, {45, 90, 0}, {90, 0, 0}};
    const VECTOR deal[4] = {{45, 0, -180}, {90, 90, -180}, {135, 180, -180}, {90, -90, 180}};
    for (int p = 0; p < 4; ++p) {
        MusSeats[pos(p)].discardTurn = IsPoker() ? pokerDiscard[p] : musDiscard[p];
        MusSeats[pos(p)].dealTurn = deal[p];
    }
    const COMPLEX* pile = MusPile.model;
    if (!IsPoker()) {
        MusPileBase = {MusDeckPlace[pos(1)].x - 150, h + 40, MusDeckPlace[pos(1)].z - 100};
        // Half the pile's depth separates the discard points: position 0 throws to the far z side
        // of the base, the other three to the near one. Without a model, all four points fall on
        // the base.
        const float t = pile ? pile->size.z / 2 : 0.0f;
        MusDiscardPoint[pos(0)] = MusPileBase + VECTOR{0, 0, t};
        for (int p = 1; p < 4; ++p) MusDiscardPoint[pos(p)] = MusPileBase - VECTOR{0, 0, t};
    } else {
        // Poker shifts the deck places away from their dummies. This has to precede the placing of
        // the deck model below, which reads MusDeckPlace[0].
        MusDeckPlace[pos(0)] += VECTOR{20, 0, -20};
        MusDeckPlace[pos(1)] += VECTOR{35, 0, 25};
        MusDeckPlace[pos(2)] += VECTOR{-38, 0, 30};
        MusDeckPlace[pos(3)] += VECTOR{-20, 0, -16};
        MusPileBase = {38, h, 0};
        const float t = pile ? pile->size.x / 2 : 0.0f;
        MusDiscardPoint[pos(0)] = MusDiscardPoint[pos(2)] = MusDiscardPoint[pos(3)] = MusPileBase + VECTOR{t, 0, 0};
        MusDiscardPoint[pos(1)] = MusPileBase - VECTOR{t, 0, 0};
    }
    SetComplexPosition(MusDeck.model, MusDeckPlace[0]);
    SetComplexPosition(MusPile.model, MusPileBase);
    if (MusDeck.model) MusDeck.model->Rotate(0, kPi / 2, 0);
    if (IsPoker() && MusPile.model) MusPile.model->Rotate(0, kPi / 2, 0);
}

int Progress(int k) {
    const int total = LoadingTotal > 0 ? LoadingTotal : 1;
    // Progress in thousandths: the finished loading steps plus k fifths of the current one. With 4
    // steps in total, step 2 and k = 1, that is 500 + 50 = 550. A total of zero counts as 1, which
    // avoids a division by zero.
    return LoadingStep * 1000 / total + k * 1000 / (total * 5);
}

}  // namespace

// Returns 0 only when the world fails to initialise, and 1 otherwise; missing files do not come
// back here.
BYTE CreateWorldMus() {
    MusWorld.materialLibrary = nullptr;
    DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, Progress(1), 1);
    if (!MusWorld.Init()) return 0;
    if (CurrentVideo)
        CurrentVideo->SetViewport(0, 0, static_cast<float>(CurrentVideo->renderWidth),
                                  static_cast<float>(CurrentVideo->renderHeight), 25, 7000);
    MusWorld.fog.Set(0, 0xFFFFFF);
    MusWorld.fog.on = 0;
    // The engine lights a mesh by the world's ambient (its one light only
    // shades highlighted meshes): the things on the felt in a bright room light.
    MusWorld.ambient[1] = MusWorld.ambient[2] = MusWorld.ambient[3] = 230;
    CreateTableFelt();
    SetupTableDummies();
    if (!IsPoker()) {
        CreateMusStones();
    } else {
        const char* const coins[3] = {"bronce.QLN", "plata.QLN", "oro.QLN"};
        for (int i = 0; i < 3; ++i) {
            FlyingCoin[i] = Load(coins[i], 0x10000);
            Hide(FlyingCoin[i]);
            FlyingCoin[i]->position = {0, MusTableHeight, 0};
        }
        // The six numbers are three coin counts of money followed by three of the bet, so a guest
        // starts with 11 of each coin and nothing staked.
        if (!MusGame.MusHost) CreaDineroJugador(MusGame.MusNumPlayer, 11, 11, 11, 0, 0, 0);
    }
    DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, Progress(2), 1);
    LoadDeckModels();
    MusCameraFound = 0;
    if (CAMERA* camera = MusWorld.FindCamera(kTableCamera)) {
        MusWorld.SetCamera(camera);
        camera->position.y -= 20;
        MusCameraFound = 1;
    } else {
        // The engine's default camera is made by InitMus.
        ClientDebugLog("#dWARNING #aThe card table has no camera %s", kTableCamera);
    }
    if (MusGame.MusHost) {
        // The host owns the real cards, so it gathers any discards into the deck and shuffles it.
        // A guest only shows the pile heights from its counts.
        CollectDiscards();
    } else {
        MusDeck.ShowCount(MusTable.MusDeckCount);
        MusPile.ShowCount(MusTable.MusPileCount);
    }
    DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, Progress(3), 1);
    return 1;
}

void RestoreWorldMus() {
    // The pointers are null until the felt has been loaded, hence the tests.
    if (MusFeltImage) RestoreIfLost(MusFeltImage->surface);
    if (MusFeltDepth) RestoreIfLost(MusFeltDepth->surface);
}
