// The generator's screen: its small 3D scene (the body on a stage, two views
// of the head over the badge plates), its two pages of screen buttons, its
// loop and its input. The choices behind the buttons are in
// GeneradorDePersonajes/choices.cpp; the catalogue, the appearance code, the
// bots and the labels are in the other files of GeneradorDePersonajes/.

#include "client/frontend/GeneradorDePersonajes.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "KVDLibrary/KVD.h"
#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Containers.h"
#include "Orvane/Ident.h"
#include "Orvane/Lights.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/Render.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameCombat.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/GameSound.h"
#include "client/services/FrameTiming.h"
#include "client/world/StateLoop.h"
#include "client/services/kernelvornhal.h"
#include "client/services/random.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/frontend/GeneradorDePersonajes/internal.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/world/WorldHooks.h"
#include "client/world/fading.h"
#include "client/windows/GameWinId.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/rand.h"

InputManage GeneradorNameField;
GeneradorState Generador;

namespace {

// The materials put in place of the models' placeholders, held while the screen runs, and their library slots.
SmartPtr<MATERIAL> FaceMaterialHandle, ClothesMaterialHandle;
// -1 means not in the library; EndGenerador removes only slots from 0 up, then puts -1 back.
int GenFaceSlot = -1, GenClothesSlot = -1;
// Indexed by digit, 0 to 9, for the numbers on the badge plates.
BLOCK* ClothesNumbers[10] = {};
BLOCK *SexMarkerMale = nullptr, *SexMarkerFemale = nullptr, *PlateStart = nullptr, *PlateEnd = nullptr;

// RemoveGeneradorPaths takes the folders out by these strings, so they must stay equal to the ones
// AddGeneradorPaths puts together.
constexpr char kCameraPath[] = "DATA\\GENERADOR DE PERSONAJES\\Modelos\\Camara\\";
constexpr char kGenPath[] = "DATA\\MENU\\gen\\";
constexpr char kGen2Path[] = "DATA\\MENU\\gen2\\";
// One more than the highest MenuButtons slot each page uses (29 and 27), not the number of layouts
// read.
constexpr int kFisicoSlots = 30, kDescSlots = 28;
constexpr DWORD kRepeatMs = 500;
constexpr float kFadeSeconds = 0.4f;

// The fixed mask of the badge numbers (every build uses the same one).
constexpr DWORD kBadgeMask = 0x5A3C;

// Callers count on this not returning: LoadKeyedImage uses its block right after the check.
[[noreturn]] void MissingFile(const char* name) { AbortGame(GetText(6), GetFormat(14, "%s"), name); }
[[noreturn]] void FailedStep(const char* operation) { AbortGame(GetText(6), GetFormat(115, "%s"), operation); }

// The loading screen's bar in eighths of the kernel's current step; k 0 is drawn without presenting.
void GeneradorLoading(int k) {
    // A total of 0 or less counts as 1 to avoid dividing by zero. Progress is in thousandths: with
    // 5 steps in all, step 2 and k 4 give 400 + 100 = 500, and k 8 gives 600, where step 3 begins.
    const int t = LoadingTotal > 0 ? LoadingTotal : 1;
    const int progress = LoadingStep * 1000 / t + k * 1000 / (8 * t);
    DrawLoadingScreen(LoadingImage, "", GetText(13), 6, 320, 410, 1, progress, k != 0);
}

// Never returns null, since a missing file ends the game. The second name is only the one shown in
// that message.
BLOCK* LoadKeyedImage(const char* file, const char* shownName) {
    BLOCK* b = LoadBlock(file, 16);
    if (!b) MissingFile(shownName);
    b->SetColorKey(0xFF00FF);
    return b;
}

// A 3D model drawn between a render begin and end with the given rotation and
// ambient colour. The world's complex pass draws the active complexes (the
// caller makes only this model active), each after its frame update: without
// it a skinned body would show its bones' parts at their rest origins, and no
// model its place or turn.
void DrawModel(COMPLEX* model, float turn, BYTE r, BYTE g, BYTE b) {
    // Sets an absolute turn, so whatever rotation the model had before is lost at each drawing.
    model->SetRotation(0.0f, turn, 0.0f);
    Generador.GeneradorWorld.ambient[1] = r;
    Generador.GeneradorWorld.ambient[2] = g;
    Generador.GeneradorWorld.ambient[3] = b;
    Generador.GeneradorWorld.BeginRender();
    Generador.GeneradorWorld.RenderComplexes();
    Generador.GeneradorWorld.EndRender();
}

// Leaves the head active and the camera's viewport narrowed, so that two views can follow each
// other; DrawGeneradorScene restores both after the second.
void DrawHeadView(int x, float turn) {
    Generador.GeneradorFaceCamera->viewport.Set(x, 69, 156, 120);
    Generador.GeneradorWorld.SetCamera(Generador.GeneradorFaceCamera);
    Generador.GeneradorHead->flags |= 1;
    DrawModel(Generador.GeneradorHead, turn, 120, 120, 120);
}

void DrawBadgePlate(int x0) {
    if (!PlateStart || !PlateEnd || !ClothesNumbers[0]) return;
    // The digits are spaced by the width of digit 0. With a start piece 10 wide and digits 8 wide,
    // they stand at x0 + 10, 18, 26, 34 and 42, and the end piece at x0 + 50.
    const int w = PlateStart->width, d = ClothesNumbers[0]->width;
    PlateStart->Draw(x0, 188, BackBlock, 1);
    for (int k = 0; k < 5; ++k)
        if (BLOCK* digit = ClothesNumbers[Generador.BadgeDigits[k] % 10])
            digit->Draw(x0 + w + k * d, 188, BackBlock, 1);
    PlateEnd->Draw(x0 + w + 5 * d, 188, BackBlock, 1);
}

// The one frame the page switches and the entry fade to: background, buttons, scene, the name field on page 1.
void DrawStillFrame() {
    // Draws the same layers as FrameGenerador but reads no input and draws no cursor. BackBlock
    // must exist; InitGeneradorDePersonajes checks it before the call.
    if (MenuBackground) BlitClipped(MenuBackground->surface, BackBlock->surface, 0, 0, 640, 480, 0, 0, 0);
    End2DFrame();
    DrawButtons();
    UpdateGeneradorIdle();
    DrawGeneradorScene();
    if (Generador.GeneradorPage == 1) GeneradorNameField.Draw();
}

// The description page's hint under the pointer: the last rectangle holding it wins.
int AttributeHint() {
    struct Hint {
        int x0, y0, x1, y1, text;
    };
    static const Hint kHints[6] = {{100, 100, 358, 120, 615}, {100, 122, 361, 141, 616}, {100, 142, 358, 162, 617},
                                   {100, 163, 358, 183, 618}, {100, 184, 358, 204, 619}, {100, 206, 358, 226, 620}};
    // Stays 0 when the pointer is over none of the rows, and DrawDescStatus then draws no hint
    // box.
    int text = 0;
    for (const Hint& h : kHints)
        if (IsMouseInRect(h.x0, h.y0, h.x1, h.y1)) text = h.text;
    return text;
}

void DrawDescStatus() {
    // A duration of 0 means no time limit. A message set at tick 1000 for 20000 goes once the tick
    // count passes 21000; emptying its first character is what hides it.
    if (LoginStatusDuration != 0 && static_cast<float>(GetTickCount()) > LoginStatusStart + LoginStatusDuration) {
        LoginStatusDuration = 0;
        LoginStatusText[0][0] = 0;
    }
    if (LoginStatusText[0][0]) DrawCaption(nullptr, "", LoginStatusText[0], 6, 320, 445, 1, 0);
    if (const int hint = AttributeHint()) {
        DrawFrame(425, 100, 193, 90, 0, 0, 0, 64, 3);
        PrintWrappedText(25, BackBlock, 430, 105, GetText(hint), 183, 0, Rgb16(200, 200, 0));
    }
}

// A layout's button: a label, a text button or an image button (hover image only).
enum class Widget { Label, Text, Image, Skip };
// One entry stands for one layout of the section, in the order the section lists them; slot says
// which of MenuButtons it fills, which need not follow that order.
struct PageEntry {
    int slot;
    Widget widget;
    int text;  // label or button text; 0 none
    int font;  // labels
};

// The name read from the layout has two uses: it is the image file of an image button, and the
// wording of a label whose text number is 0.
void CreatePageEntry(const PageEntry& e, const char* name, int x, int y, int align) {
    // A skipped layout, or a slot outside MenuButtons, creates nothing.
    if (e.widget == Widget::Skip || e.slot < 0 || e.slot >= kMenuButtonMax) return;
    CheckButton& b = MenuButtons[e.slot];
    switch (e.widget) {
    case Widget::Label: b.CreateLabel(x, y, e.text ? GetText(e.text) : name, e.font, align, -1); break;
    case Widget::Text: b.CreateText(x, y, GetText(e.text), 9, 10, 11, align, -2, -1, -3); break;
    case Widget::Image: b.CreateImage(x, y, nullptr, name, nullptr, nullptr); break;
    default: break;
    }
}

// Replaces the buttons and background of the page shown before. Anything a page adds of its own,
// such as extra buttons or a changed caption, has to come after this call, which resets all the
// buttons first.
void LoadPage(const char* section, const PageEntry* entries, int n, DWORD slots, const char* background) {
    ResetMenuButtons();
    const MenuSection s = ReadMenuSection(section, 1024);
    DWORD offset = 0;
    for (int i = 0; i < n; ++i) {
        int x, y, align;
        // Runs for skipped entries too: each read moves offset on to the next layout, so passing
        // one over would shift all the entries after it.
        const char* name = ReadButtonLayout(s, offset, x, y, align);
        CreatePageEntry(entries[i], name, x, y, align);
    }
    // Set from the page's slots, since entries and slots differ: the description page reads 16
    // layouts but uses slots up to 27.
    MenuButtonCount = slots;
    // Freed here because a page switch comes with the other page's background still loaded.
    if (MenuBackground) FreeBlock(MenuBackground);
    MenuBackground = LoadBlock(background, 16);
    if (!MenuBackground) MissingFile(background);
    MenuBackground->SetColorKey(0xFF00FF);
}

bool ShowsCursor() { return CursorVisible != 0; }

}  // namespace

// ---- Entering and leaving ------------------------------------------------------------------------

void EnterGenerador() {
    // Only picks the first page and the game state; the loading is done by
    // InitGeneradorDePersonajes.
    Generador.GeneradorPage = 0;
    game_status = GENERADOR;
}

void ResetGeneradorState() {
    Generador.GeneradorDone = 0;
    // Starting from the present mouse position keeps the first drag from turning the body by a
    // stale distance.
    Generador.DragLastX = MouseState.X;
    Generador.DragLastY = MouseState.Y;
    Generador.GeneradorBody = Generador.GeneradorHead = nullptr;
}

bool AddGeneradorPaths() {
    char path[128];
    std::snprintf(path, sizeof path, "%sModelos\\Camara\\", "DATA\\GENERADOR DE PERSONAJES\\");
    // Stops at the first folder refused. The ones already added stay, but the caller treats a
    // false as fatal.
    if (!SearchPath.Add(path)) return false;
    std::snprintf(path, sizeof path, "%sgen\\", "DATA\\MENU\\");
    if (!SearchPath.Add(path)) return false;
    std::snprintf(path, sizeof path, "%sgen2\\", "DATA\\MENU\\");
    return SearchPath.Add(path) != 0;
}

void RemoveGeneradorPaths() {
    SearchPath.Remove(kCameraPath);
    SearchPath.Remove(kGenPath);
    SearchPath.Remove(kGen2Path);
}

// Fades the old screen out, loads everything, draws one still frame and fades it in. It returns 1
// or not at all, since its failed steps end the game through FailedStep or MissingFile.
int InitGeneradorDePersonajes() {
    GeneradorLoading(0);
    if (BackBlock) FadeSurface(BackBlock, kFadeSeconds);
    ResetGeneradorState();
    SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
    GeneradorLoading(1);
    // The scene and most of its images are asked for by bare file name, so the search folders have
    // to be added before anything is loaded.
    if (!AddGeneradorPaths()) FailedStep("InitGeneradorDePersonajes");
    // Made before the scene, because LoadGeneradorScene writes the login name into the field for a
    // new character.
    CreateNameField();
    if (!LoadGeneradorScene()) FailedStep("InitGeneradorDePersonajes");
    SetGeneradorLight();
    if (CurrentRender) CurrentRender->world = &Generador.GeneradorWorld;
    ClearScreenAndDepth(0);
    if (Generador.GeneradorPage == 1) GeneradorNameField.SetFocus(kGeneradorNameField, 1);
    if (BackBlock) DrawStillFrame();
    // State 3 lasts only for the fade that shows the still frame; after it the body goes to state
    // 1 with its time stamp at 0.
    if (Generador.GeneradorBody) Generador.GeneradorBody->animState->playState = 3;
    if (BackBlock) FadeSurface(BackBlock, kFadeSeconds);
    if (Generador.GeneradorBody) {
        Generador.GeneradorBody->animState->playState = 1;
        Generador.GeneradorBody->animState->timeStamp = 0;
    }
    return 1;
}

bool LoadGeneradorScene() {
    GeneradorLoading(2);
    // The bodies are clones of the model sets' models: their material slots are
    // those of the model world's library, which the generator's world shares.
    if (ModelWorld.materialLibrary) Generador.GeneradorWorld.materialLibrary = ModelWorld.materialLibrary;
    // The shared library is assigned before Init. If ModelWorld has none, the world keeps its own,
    // and EndGenerador tells the two cases apart by comparing the pointers.
    if (!Generador.GeneradorWorld.Init()) {
        FailedStep("LoadGeneradorScene");
        return false;
    }
    if (CurrentVideo) CurrentVideo->SetViewport(0, 0, 640, 480, 25, 7000);
    GeneradorLoading(3);
    GeneradorLoading(4);
    LoadGeneradorCamera();
    GeneradorLoading(5);
    LoadGeneradorImages();
    LoadClothesNumbers();
    GeneradorLoading(6);
    // The result is never null, because a surface that cannot be created ends the game here.
    auto makeSurface = [](int size) {
        auto* block = new BLOCK;
        int depth = 0;
        if (!block->New(size, size, &depth, BF_TEXTURE | BF_MIPMAP)) FailedStep("LoadGeneradorScene");
        block->Prepare();
        return block;
    };
    Generador.GenFaceSurface = makeSurface(128);
    Generador.GenClothesSurface = makeSurface(256);
    // The material owns its surface: both go with the material's last reference.
    auto makeMaterial = [](const char* name, BLOCK* surface, SmartPtr<MATERIAL>& handle, int& slot) {
        // The material is reachable in three ways: the file's handle, the library slot and the
        // plain pointer returned to Generador. EndGenerador has to clear all three.
        MATERIAL* m = MemNew<MATERIAL>(__FILE__, __LINE__);
        if (!m) FailedStep("LoadGeneradorScene");
        handle = SmartPtr<MATERIAL>(m);
        m->name = StrDup(name);
        m->SetTexture(SmartPtr<BLOCK>(surface));
        // The slot is kept because EndGenerador needs it to take this material, and no other, out
        // of the shared library.
        slot = Generador.GeneradorWorld.InsertMaterial(handle);
        return m;
    };
    // Both materials are made before UpdateGeneratorModel runs below, since they take the place of
    // the placeholders in the models it sets up.
    Generador.GenFaceMaterial = makeMaterial("MATCARA", Generador.GenFaceSurface, FaceMaterialHandle, GenFaceSlot);
    Generador.GenClothesMaterial =
        makeMaterial("MATROPA", Generador.GenClothesSurface, ClothesMaterialHandle, GenClothesSlot);
    GeneradorLoading(7);
    // False means there is no saved character to show: a new one gets a badge number, the login
    // name, a random profile and random looks. A loaded one is shown as it is, with only its sex
    // choosing the update.
    if (!LoadCharacterIntoGenerator()) {
        // The account takes the upper bits and the character slot the lowest two. Account 1000
        // with slot 2 gives 4002, and the mask turns that into 21918.
        Generador.BadgeNumber = ((AccountId << 2) | static_cast<DWORD>(SelectedSlot & 3)) ^ kBadgeMask;
        // Keeps the number at 65535 or less, so it always fits the five digits of the plate.
        // Accounts 16384 apart therefore share a number for the same slot.
        Generador.BadgeNumber &= 0xFFFF;
        SplitDigits5(Generador.BadgeNumber, Generador.BadgeDigits);
        GeneradorNameField.SetText(kGeneradorNameField, GetLoginName());
        // The test keeps the modulus above zero: with two classes it is 1 and the pick is 0, and
        // with fewer the pick is 0 without a draw.
        Generador.ChosenProfile = ClassCount >= 2 ? plat::rand() % static_cast<int>(ClassCount - 1) : 0;
        UpdateGeneratorModel(kRandomLooks);
    } else {
        UpdateGeneratorModel(Generador.GeneradorIsMale ? kShowLoadedMan : kShowLoadedWoman);
    }
    GeneradorLoading(8);
    // Cleared last, after the model update, so the loop starts with nothing marked as changed.
    Generador.GenFaceDirty = Generador.GenClothesDirty = Generador.GenModelDirty = 0;
    return true;
}

bool LoadGeneradorCamera() {
    // The stage comes first: the spot for the body is a dummy inside it, and the body camera is
    // looked up in the world only once it is loaded.
    Generador.GeneradorStage = Generador.GeneradorWorld.LoadComplex("posicion de personaje.QLN", 0x1E);
    if (!Generador.GeneradorStage) MissingFile("posicion de personaje.QLN");
    Generador.GeneradorSpot = Generador.GeneradorStage->FindDummy("PERSONAJE");
    if (!Generador.GeneradorSpot) FailedStep("LoadGeneradorCamera");
    // Moves the spot itself, once for each load of the stage, so whatever is placed by it takes
    // the shift as well.
    Generador.GeneradorSpot->position.y += 10.0f;
    Generador.GeneradorSpot->position.z -= 20.0f;
    Generador.GeneradorBodyCamera = Generador.GeneradorWorld.FindCamera("Cuerpo");
    if (!Generador.GeneradorBodyCamera) FailedStep("LoadGeneradorCamera");
    // This camera is borrowed, not made here, and may be absent; DrawGeneradorScene then leaves
    // out the head views.
    if (FaceCamera) {
        Generador.GeneradorWorld.AddCamera(FaceCamera);
        Generador.GeneradorFaceCamera = FaceCamera;
    }
    return true;
}

// Deletes the body camera and the stage, but only takes the borrowed face camera out of the world.
// The spot is part of the stage, so its pointer is just cleared. Null pointers are skipped.
void FreeGeneradorCamera() {
    if (Generador.GeneradorBodyCamera) {
        Generador.GeneradorWorld.RemoveCamera(Generador.GeneradorBodyCamera);
        MemDelete(Generador.GeneradorBodyCamera);
    }
    if (Generador.GeneradorFaceCamera) Generador.GeneradorWorld.RemoveCamera(Generador.GeneradorFaceCamera);
    if (Generador.GeneradorStage) {
        Generador.GeneradorWorld.RemoveComplex(Generador.GeneradorStage);
        MemDelete(Generador.GeneradorStage);
    }
    Generador.GeneradorBodyCamera = Generador.GeneradorFaceCamera = nullptr;
    Generador.GeneradorStage = nullptr;
    Generador.GeneradorSpot = nullptr;
}

void SetGeneradorLight() {
    // Two lights share this position: one belongs to the generator's world, the other to the
    // current render, whose number is kept in GeneradorLight until EndGenerador deletes the
    // render's lights.
    if (LIGHT* light = Generador.GeneradorWorld.AddLight(2.0f, -4.0f, 15.0f)) {
        light->SetColor(250.0f, 250.0f, 250.0f, 0.0f);
        light->flags |= 4;
    }
    if (CurrentRender)
        Generador.GeneradorLight = CurrentRender->SetLight(COLOR(1.0f, 0.9f, 0.8f, 1.0f), COLOR(0.2f, 0.2f, 0.2f, 1.0f),
                                                 COLOR(0.0f, 0.0f, 0.0f, 1.0f), VECTOR{2.0f, -4.0f, 15.0f});
}

void LoadGeneradorImages() {
    SexMarkerMale = LoadKeyedImage("SHombre.pcx", "SHombre.pcx");
    SexMarkerFemale = LoadKeyedImage("SMujer.pcx", "SMujer.pcx");
    PlateStart = LoadKeyedImage("I.PCX", "I.pcx");
    PlateEnd = LoadKeyedImage("F.PCX", "F.pcx");
    Generador.StatBarImage = LoadKeyedImage("barra.PCX", "barra.pcx");
    if (Generador.GeneradorPage == 1)
        LoadGenDescPage();
    else
        LoadGenFisicoPage();
}

void FreeGeneradorImages() {
    // The larger page's count is used whichever page is open, so the 28 slots of the description
    // page are covered too.
    for (int i = 0; i < kFisicoSlots; ++i) MenuButtons[i].Reset();
    MenuButtonCount = 0;
    // The index would otherwise point at a button that no longer exists.
    HoveredButton = -1;
    SetMouseCursor(0, 0, 0);
    for (BLOCK** b : {&SexMarkerMale, &SexMarkerFemale, &PlateStart, &PlateEnd, &Generador.StatBarImage})
        FreeWindowImage(*b);
    FreeMenuBackground();
}

bool LoadClothesNumbers() {
    for (int i = 0; i < 10; ++i) {
        char path[128];
        // The file is named by its digit, so digit 3 loads 3.PCX from that folder. A missing one
        // ends the game, which is why the function has no false result.
        std::snprintf(path, sizeof path, "%s%d.PCX", "DATA\\Generador de Personajes\\Numeros de Ropa\\", i);
        ClothesNumbers[i] = LoadKeyedImage(path, path);
    }
    return true;
}

void FreeClothesNumbers() {
    for (BLOCK*& b : ClothesNumbers) FreeWindowImage(b);
}

// The 31 layouts fill slots 0 to 29, plus the skipped one. From slot 3 to 26 they go in threes,
// two image buttons and then their label: 3 and 4 belong with label 5, 24 and 25 with label 26.
void LoadGenFisicoPage() {
    // The section's layouts in their reading order; one is read and not used.
    static const PageEntry kEntries[31] = {
        {0, Widget::Label, 653, 12}, {1, Widget::Text, 654, 0},   {2, Widget::Text, 655, 0},
        {5, Widget::Label, 656, 6},  {3, Widget::Image, 0, 0},    {4, Widget::Image, 0, 0},
        {8, Widget::Label, 657, 6},  {6, Widget::Image, 0, 0},    {7, Widget::Image, 0, 0},
        {11, Widget::Label, 658, 6}, {9, Widget::Image, 0, 0},    {10, Widget::Image, 0, 0},
        {14, Widget::Label, 659, 6}, {12, Widget::Image, 0, 0},   {13, Widget::Image, 0, 0},
        {-1, Widget::Skip, 0, 0},    {17, Widget::Label, 660, 6}, {15, Widget::Image, 0, 0},
        {16, Widget::Image, 0, 0},   {20, Widget::Label, 662, 6}, {18, Widget::Image, 0, 0},
        {19, Widget::Image, 0, 0},   {26, Widget::Label, 663, 6}, {24, Widget::Image, 0, 0},
        {25, Widget::Image, 0, 0},   {23, Widget::Label, 664, 6}, {21, Widget::Image, 0, 0},
        {22, Widget::Image, 0, 0},   {27, Widget::Text, 665, 0},  {28, Widget::Text, 637, 0},
        {29, Widget::Text, 638, 0},
    };
    // Both captions are kept, since slot 17 serves beards for men and make-up for women.
    std::snprintf(Generador.GenBeardCaption, sizeof Generador.GenBeardCaption, "%s", GetText(660));
    std::snprintf(Generador.GenMakeupCaption, sizeof Generador.GenMakeupCaption, "%s", GetText(661));
    LoadPage("GEN_FISICO", kEntries, 31, kFisicoSlots, "Generador_1.pcx");
    // Has to follow LoadPage, which gives slot 17 the beard text whatever the sex.
    MenuButtons[17].SetText(Generador.GeneradorIsMale ? Generador.GenBeardCaption : Generador.GenMakeupCaption, 6, -1);
}

void LoadGenDescPage() {
    static const PageEntry kEntries[16] = {
        {0, Widget::Label, 666, 12}, {1, Widget::Label, 667, 6},  {2, Widget::Label, 668, 6},
        {3, Widget::Label, 0, 5},    {4, Widget::Image, 0, 0},    {5, Widget::Image, 0, 0},
        {-1, Widget::Skip, 0, 0},    {7, Widget::Text, 637, 0},   {8, Widget::Text, 638, 0},
        {9, Widget::Label, 669, 6},  {12, Widget::Label, 672, 6}, {15, Widget::Label, 670, 6},
        {18, Widget::Label, 671, 6}, {21, Widget::Label, 675, 6}, {24, Widget::Label, 673, 6},
        {27, Widget::Label, 676, 6},
    };
    LoadPage("GEN_DESC", kEntries, 16, kDescSlots, "Generador_2.pcx");
    // The attribute buttons take no layout: fixed places, hover images named after them.
    static const int kRows[6] = {100, 121, 142, 163, 184, 205};
    // Row r gets buttons 10 + 3r and 11 + 3r, and OnGenDescMouse turns these numbers back into a
    // row, so both places must change together. Row 2 has buttons 16 and 17, with images
    // bt_i_val_225_142.pcx and bt_d_val_339_142.pcx.
    for (int row = 0; row < 6; ++row) {
        char take[40], give[40];
        std::snprintf(take, sizeof take, "bt_i_val_225_%d.pcx", kRows[row]);
        std::snprintf(give, sizeof give, "bt_d_val_339_%d.pcx", kRows[row]);
        MenuButtons[10 + 3 * row].CreateImage(225, kRows[row], nullptr, take, nullptr, nullptr);
        MenuButtons[11 + 3 * row].CreateImage(339, kRows[row], nullptr, give, nullptr, nullptr);
    }
    BLOCK* patch = LoadBlock("data\\nuevo\\parche personajes1.pcx", 16);
    if (!patch) MissingFile("data\\nuevo\\parche personajes1.pcx");
    // Drawn once into the page's background rather than in each frame, so the patch can be freed
    // at once. LoadPage must already have loaded that background.
    patch->Draw(82, 321, MenuBackground, 0);
    FreeBlock(patch);
    // Slot 3 was created without a text number and so shows the layout's name until the profile is
    // put there.
    RefreshProfileLabel();
}

// ---- The frame ------------------------------------------------------------------------------------

int FrameGenerador() {
    if (SurfacesLost && StateLoop.restoreLostSurfaces) StateLoop.restoreLostSurfaces();
    // Without a back buffer nothing is drawn and no input is read, but a finished screen is still
    // reported as 0.
    if (!BackBlock || !BackBlock->surface) return Generador.GeneradorDone ? 0 : 1;
    if (MenuBackground) BlitClipped(MenuBackground->surface, BackBlock->surface, 0, 0, 640, 480, 0, 0, 0);
    // Comes before the page's mouse handler, which acts on the HoveredButton found here.
    UpdateButtonsHover(1);
    DrawButtons();
    if (Generador.GeneradorPage == 0) {
        UpdateGeneradorIdle();
        DrawGeneradorScene();
        OnGenFisicoMouse();
        KeyHit[VK_ADD] = 0;
    } else {
        UpdateGeneradorIdle();
        DrawGeneradorScene();
        GeneradorNameField.Draw();
        DrawDescStatus();
        OnGenDescMouse();
        OnGenDescKeys();
    }
    ProcessWinMouse();
    if (IsTextInputActive()) DrawTextInput(0);
    // Drawn last so that it lies over the windows and the text input. The page's handler ran
    // before ProcessWinMouse and has already cleared LeftClick if it took the press.
    DrawMouseCursor();
    ++FrameCounter;
    return Generador.GeneradorDone ? 0 : 1;
}

void DrawGeneradorScene() {
    if (Generador.GeneradorPage == 0) {
        if (Generador.GeneradorIsMale && SexMarkerMale)
            SexMarkerMale->Draw(510, 77, BackBlock, 1);
        else if (!Generador.GeneradorIsMale && SexMarkerFemale)
            SexMarkerFemale->Draw(511, 79, BackBlock, 1);
    }
    // The body is active only inside this block. RenderComplexes draws whatever is active, so a
    // bit left set would put the body into the head views too.
    if (Generador.GeneradorBody && Generador.GeneradorBodyCamera) {
        Generador.GeneradorWorld.SetCamera(Generador.GeneradorBodyCamera);
        // 1.0 is the farthest depth, so nothing drawn earlier can hide the body.
        if (CurrentVideo3D) CurrentVideo3D->ClearZBuffer(1.0f);
        Generador.GeneradorBody->flags |= 0x301;
        // The animation moves on once for each drawing of the scene, before the model is drawn in
        // its new pose.
        UpdateAnimation(*Generador.GeneradorBody->animState);
        DrawModel(Generador.GeneradorBody, 3.14159265f / 6.0f, 100, 50, 50);
        // Clears only the lowest bit; the 0x300 bits set above stay on.
        Generador.GeneradorBody->flags &= ~1u;
    }
    // The description page shows its panel in place of the head views and the badge plates.
    if (Generador.GeneradorPage == 1) {
        DrawGenDescPanel();
        return;
    }
    if (Generador.GeneradorHead && Generador.GeneradorFaceCamera) {
        DrawHeadView(70, 0.0f);
        // The second view turns the head by -75 degrees; the first shows it unturned.
        DrawHeadView(190, -5.0f * 3.14159265f / 12.0f);
        // The face camera is borrowed, so its full-screen viewport is put back, and the head is
        // made inactive before the next body pass.
        Generador.GeneradorFaceCamera->viewport.Set(0, 0, 640, 480);
        Generador.GeneradorHead->flags &= ~1u;
        Generador.GeneradorHead->SetRotation(0.0f, 0.0f, 0.0f);
    }
    // Both plates show the same BadgeDigits, one under each head view.
    DrawBadgePlate(95);
    DrawBadgePlate(230);
}

// ---- Input ----------------------------------------------------------------------------------------

void OnGenFisicoMouse() {
    if (!ShowsCursor()) return;
    const int x = MouseState.X, y = MouseState.Y;
    if (MenuLeftPressed()) {
        // Takes the click, so that code running later in the frame does not handle it again.
        MouseState.LeftClick = 0;
        if (HoveredButton == 28) {
            PlayMenuSample(MenuClickSample);
            RefreshProfileLabel();
            SetGeneradorPage(1);
        } else if (HoveredButton == 29) {
            PlayMenuSample(MenuClickSample);
            // The state names the next screen and GeneradorDone makes FrameGenerador return 0 at
            // the end of this same frame.
            game_status = CREAR_NUEVA_CUENTA;
            Generador.GeneradorDone = 1;
        } else {
            // Any button other than 28 and 29 is passed on by number, as is -1 when the pointer is
            // over none.
            UpdateGeneratorModel(HoveredButton);
            Generador.ButtonRepeatTime = GetTimer();
        }
    } else if (MouseState.LeftDown && GetTimer() - Generador.ButtonRepeatTime >= kRepeatMs) {
        // The press set this timer, so a held button waits one full interval before its first
        // repeat: pressed at 10000, it acts again at about 10500 and 11000. The button under the
        // pointer at that moment is used, not the one first pressed.
        Generador.ButtonRepeatTime = GetTimer();
        UpdateGeneratorModel(HoveredButton);
    }
    // The drag's turn is overridden by the fixed pose each drawing sets (kept as the screen has it).
    if (MouseState.RightDown) {
        // Seven pixels make one degree, converted to radians: a move of 35 pixels turns the body
        // by 5 degrees, about 0.087.
        if (Generador.GeneradorBody)
            Generador.GeneradorBody->Rotate(
                0.0f, static_cast<float>(x - Generador.DragLastX) / 7.0f / 360.0f * 6.2831853f, 0.0f);
        Generador.GeneradorDragging = 1;
    } else {
        Generador.GeneradorDragging = 0;
    }
    // Updated in each frame that gets this far, dragging or not, so a new drag starts from the
    // current position without a jump.
    Generador.DragLastX = x;
    Generador.DragLastY = y;
}

void OnGenDescMouse() {
    if (!ShowsCursor() || !MenuLeftPressed()) return;
    if (HoveredButton >= 0) PlayMenuSample(MenuClickSample);
    MouseState.LeftClick = 0;
    // Counts as at least 1, so that wrapping always lands on index 0 or above even with no classes
    // loaded.
    const int count = ClassCount > 0 ? static_cast<int>(ClassCount) : 1;
    const int button = HoveredButton;
    switch (button) {
    case 4:
        // Steps forward and wraps: with 5 profiles, 4 is followed by 0. Button 5 goes the other
        // way, from 0 to 4.
        Generador.ChosenProfile = Generador.ChosenProfile + 1 >= count ? 0 : Generador.ChosenProfile + 1;
        RefreshProfileLabel();
        return;
    case 5:
        Generador.ChosenProfile = Generador.ChosenProfile <= 0 ? count - 1 : Generador.ChosenProfile - 1;
        RefreshProfileLabel();
        return;
    case 7:
        // The text being typed is stored first, so that the length check below sees it.
        GeneradorNameField.StoreFocusedText();
        // Creating needs a name of at least 3 characters and no points left over. When both are
        // wrong, the message about the points is the one shown.
        if (GeneradorNameField.GetLength(kGeneradorNameField) < 3 || Generador.FreePoints != 0) {
            SetLoginStatus(Generador.FreePoints == 0 ? GetText(279) : GetText(278), 20000);
        } else {
            SendCreateChar();
        }
        return;
    case 8: SetGeneradorPage(0); return;
    default: break;
    }
    // Buttons 10, 13, 16 up to 25 take a point back from a row; button 16 gives (16 - 10) / 3 =
    // row 2. Each change moves one point between the row and the free pool, so their sum stays the
    // same.
    if (button >= 10 && button <= 26 && (button - 10) % 3 == 0) {
        DWORD& row = Generador.AssignedPoints[(button - 10) / 3];
        if (row != 0 && Generador.FreePoints < kGeneradorPoints) {
            ++Generador.FreePoints;
            --row;
        }
    } else if (button >= 11 && button <= 26 && (button - 11) % 3 == 0) {
        DWORD& row = Generador.AssignedPoints[(button - 11) / 3];
        // Stops at an empty pool or a full row, so neither the unsigned pool wraps below zero nor
        // a row passes kGeneradorRowMax.
        if (Generador.FreePoints != 0 && row < kGeneradorRowMax) {
            --Generador.FreePoints;
            ++row;
        }
    } else {
        // Any other press, on a label or on no button, is offered to the name field.
        GeneradorNameField.FocusAtMouse();
    }
}

void OnGenDescKeys() {
    // When a text input is active but the name field has no focus, the keyboard belongs to
    // something else and Tab is left alone.
    if (IsTextInputActive() && GeneradorNameField.GetFocus() < 0) return;
    if (!KeyHit[VK_TAB]) return;
    // Cleared so that one press moves the focus only once.
    KeyHit[VK_TAB] = 0;
    GeneradorNameField.FocusNext();
    const int sample = RandomRange(5, 7);
    // The index is checked against the table's size before it is used.
    if (sample >= 0 && sample < kTypingSamples) PlayMenuSample(TypingSamples[sample]);
}

// Undoes InitGeneradorDePersonajes. The order matters in the middle: materials leave the library
// first, then the camera and stage go, then the models, and only after that is the library
// detached and the world deleted.
int EndGenerador() {
    if (WindowRec* w = FindWin(kSkillListWin)) CloseWin(w);
    // The name field gives the keyboard back: the next screen starts with no text input.
    GeneradorNameField.KillFocus();
    RemoveGeneradorPaths();
    ReleaseClothesImages();
    FreeGeneradorImages();
    FreeClothesNumbers();
    // The library is shared with the other worlds: the screen's two materials leave it.
    if (MATLIB* library = Generador.GeneradorWorld.materialLibrary) {
        for (int* slot : {&GenFaceSlot, &GenClothesSlot})
            if (*slot >= 0) library->Remove(*slot);
    }
    GenFaceSlot = GenClothesSlot = -1;
    Generador.GenFaceMaterial = Generador.GenClothesMaterial = nullptr;
    FaceMaterialHandle = SmartPtr<MATERIAL>();
    ClothesMaterialHandle = SmartPtr<MATERIAL>();
    // Only forgotten here, not deleted: the surfaces belong to the materials whose handles were
    // just dropped.
    Generador.GenFaceSurface = Generador.GenClothesSurface = nullptr;
    // Deletes the stage by hand and takes it out of the world, so DeleteComplexes below does not
    // meet it again.
    FreeGeneradorCamera();
    // Plain pointers to models held by the world; cleared before DeleteComplexes makes them
    // invalid.
    Generador.GeneradorBody = Generador.GeneradorHead = nullptr;
    // The models leave while the library their materials come from is attached;
    // the shared library itself is not the generator's to delete.
    Generador.GeneradorWorld.DeleteComplexes();
    // Detached before Delete so that the world cannot take the shared library with it. A library
    // of the world's own stays attached.
    if (Generador.GeneradorWorld.materialLibrary == ModelWorld.materialLibrary)
        Generador.GeneradorWorld.materialLibrary = nullptr;
    Generador.GeneradorWorld.Delete();
    // The main world takes over, so that ActiveWorld does not stay on a world that has been
    // emptied.
    if (ActiveWorld == &Generador.GeneradorWorld) ActiveWorld = &BrenmoorWorld;
    if (CurrentRender) CurrentRender->DeleteLights();
    Generador.GeneradorLight = -1;
    ReleaseGeneradorTextures();
    return 1;
}
