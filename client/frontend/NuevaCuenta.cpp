// The new-account screen: the choice of game server and block for a new
// character, and its server-choice window (63).

#include "client/frontend/NuevaCuenta.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "Orvane/AppFrame.h"
#include "Orvane/Object.h"
#include "Orvane/Complex.h"
#include "Orvane/Ident.h"
#include "Orvane/Render.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/frontend/InfoModelos.h"
#include "client/frontend/Menu.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/GameSound.h"
#include "client/services/FrameTiming.h"
#include "client/world/StateLoop.h"
#include "client/services/settings.h"
#include "client/services/kernelvornhal.h"
#include "client/services/random.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/GameWinEvent.h"
#include "client/world/WorldHooks.h"
#include "client/world/fading.h"
#include "client/windows/GameWinId.h"
#include "platform/clock.h"

// Lets the player pick a server entry and one of its blocks over a 3D scene, and passes the choice
// on to character creation. InitNuevaCuenta builds the layout, scene and server window,
// FrameNuevaCuenta draws and handles input until NewAccountDone is set, and EndNuevaCuenta takes
// it all down. Buttons and window events both change ChosenEntry and ChosenBlock, and
// RefreshServerChoiceNC copies these into the labels. ChosenEntry indexes BlockLists, so the code
// goes through ChosenList, which copes with an empty or shorter table.
InputManage NewAccountFields;
WORLD NewAccountWorld;
// Both count from zero: an index into BlockLists, and a block within that entry, shown to the
// player as one more.
int ChosenEntry = 0, ChosenBlock = 0;
BYTE NewAccountDone = 0;

namespace {

constexpr char kSceneFolder[] = "DATA\\MENU\\NuevaCuenta\\";
constexpr char kSceneSubFolder[] = "DATA\\MENU\\NuevaCuenta\\HSCS\\";
constexpr char kBackground[] = "data\\nuevo\\Elegir Brenmoor.pcx";
constexpr char kBook[] = "data\\nuevo\\libro.pcx";
constexpr char kServerMark[] = "data\\nuevo\\equis_servidores.pcx";
// The layout creates 14 buttons although 16 are counted as in use; code that writes to the labels
// checks against 14.
constexpr int kEntries = 16, kCreated = 14;
constexpr int kOrange = -1, kGrey = -3;

// Handle of the renderer's light, or -1 when there is none to delete.
int HardwareLight = -1;

CheckButton& Entry(int i) { return MenuButtons[i]; }

// Returns null when the index has no entry. The pointer leads into BlockLists, so it should be
// used at once and not kept.
const BlockList* ChosenList() {
    return ChosenEntry >= 0 && static_cast<std::size_t>(ChosenEntry) < BlockLists.size() ? &BlockLists[ChosenEntry]
                                                                                         : nullptr;
}

int BlockCount(const BlockList* list) { return list ? static_cast<int>(list->blocks.size()) : 0; }

// A random block of the chosen entry (0 when it has none, where the range
// 0..blocks - 1 would be empty).
void PickRandomBlock() {
    const int n = BlockCount(ChosenList());
    ChosenBlock = n > 0 ? RandomRange(0, n - 1) : 0;
}

void LoadLayout() {
    ResetMenuButtons();
    const MenuSection s = ReadMenuSection("ELECBRENMOOR", 1024);
    DWORD offset = 0;
    // Labels with their text id (0: the layout's own text) and font, buttons with font 0.
    static const struct {
        BYTE kind;  // 1 label, 2 text button, 3 image button, 4 disabled (grey) label
        int text, font;
    } kLayout[kCreated] = {{1, 636, 12}, {2, 637, 0}, {2, 638, 0}, {1, 639, 6}, {1, 0, 6}, {4, 640, 6}, {4, 0, 6},
                           {4, 641, 6},  {4, 0, 6},   {4, 642, 6}, {4, 0, 6},   {1, 0, 6}, {3, 0, 0},   {3, 0, 0}};
    for (int i = 0; i < kCreated; ++i) {
        int x, y, align;
        // Read for each row, even when a text id replaces the name, because the read also moves
        // the offset to the next row.
        const std::string name = ReadButtonLayout(s, offset, x, y, align);
        const auto& e = kLayout[i];
        const char* text = e.text ? GetText(e.text) : name.c_str();
        CheckButton& b = Entry(i);
        if (e.kind == 2) {
            b.CreateText(x, y, text, 9, 10, 11, align, -2, -1, -3);
        } else if (e.kind == 3) {
            // An image button's name line names its picture; a missing one ends the game.
            b.CreateImage(x, y, name.c_str(), name.c_str(), name.c_str(), nullptr);
        } else {
            b.CreateLabel(x, y, text, e.font, align, e.kind == 4 ? kGrey : kOrange);
        }
    }
    MenuButtonCount = kEntries;
}

void SceneLight() {
    // Adds one light to the world and another to the renderer; the second must be deleted by its
    // handle in EndNuevaCuenta.
    if (LIGHT* light = NewAccountWorld.AddLight(-10, 30, 50)) {
        light->SetColor(250, 250, 250, 1);
        light->flags |= 4;
    }
    if (RENDER* render = CurrentRender)
        HardwareLight = render->SetLight(COLOR(1.0f, 0.9f, 0.9f, 1.0f), COLOR(0, 0, 0, 1.0f),
                                         COLOR(0.2f, 0.2f, 0.2f, 1.0f), VECTOR{2, 3, 15});
}

void DrawScreen() {
    if (!BackBlock || !BackBlock->surface) return;
    DrawScreenPage();
    ExpireLoginStatus();
    // Clears only the depth buffer, so the 2D page just drawn stays visible behind the scene and
    // its old depths do not hide the models.
    if (D3DDevice) D3DDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    if (RENDER* render = CurrentRender) render->Run(&NewAccountWorld);
}

void Clicks() {
    if (!MenuLeftPressed()) {
        MenuConsumeRightPress();
        return;
    }
    // The click is used up even when no button is under the pointer.
    MouseState.LeftClick = 0;
    if (HoveredButton < 0) return;
    PlayMenuSample(MenuClickSample);
    switch (HoveredButton) {
    case 1:
        // The generator sends the chosen server and block with the new character.
        if (const BlockList* list = ChosenList()) {
            // Without a chosen list the earlier server and block values are left as they were, but
            // the generator still opens.
            NewCharServerId = list->serverId;
            NewCharBlock = static_cast<BYTE>(ChosenBlock);
        }
        EnterGenerador();
        NewAccountDone = 1;
        break;
    case 2:
        game_status = INFO_MODELOS;
        // Both ways out only set the flag; the current frame is still finished, and
        // FrameNuevaCuenta then returns 0.
        NewAccountDone = 1;
        break;
    case 12: StepChosenBlock(-1); break;
    case 13: StepChosenBlock(1); break;
    default: break;
    }
}

// ---- Window 63 ----------------------------------------------------------------------------------

unsigned BlockSum(const BlockList& list) {
    unsigned sum = 0;
    for (WORD b : list.blocks) sum += b;
    return sum;
}

// An item's picture: a small box, the server's name in capitals, the sum of its blocks.
BYTE DrawServerChoiceItem(const GameWinEventArgs& e) {
    ListBox* lb = e.listBox;
    // The item's data is the BlockLists index that OpenServerChoiceWin stored when it filled the
    // list.
    const std::size_t index = e.item->data;
    ListBoxInvalidateItem(e.item);
    // Filled with magenta, the colour key used for this screen's pictures, so what lies under the
    // row shows through.
    e.item->image = NewFilledBlock(lb->desc.width, lb->desc.lineHeight, Rgb16(255, 0, 255), true);
    // An item whose index is out of range keeps the blank picture.
    if (!e.item->image || index >= BlockLists.size()) return 1;
    const BlockList& list = BlockLists[index];
    // The box is an outline: the chosen server's mark, drawn under the list, shows inside it.
    DrawRect(e.item->image->surface, 7, 5, 7 + 17 - 1, 5 + 15 - 1, Rgb16(8, 8, 8));
    std::string name = list.serverName;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // accented letters have where char is signed.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    UseFontOwnColours(lb->desc.font, name.c_str());
    PrintFontText(lb->desc.font, e.item->image, 30, 0, name.c_str(), 1, 0);
    char sum[16];
    // A 32-bit sum has at most 10 digits, so 16 bytes are enough.
    std::snprintf(sum, sizeof sum, "%u", BlockSum(list));
    UseFontOwnColours(lb->desc.font, sum);
    PrintFontText(lb->desc.font, e.item->image, 190, 0, sum, 1, 0);
    return 1;
}

// The chosen server's mark, loaded at its first draw and kept until the screen ends.
BLOCK* ServerMarkImage = nullptr;

// The chosen server's line gets its mark, on the screen under the list's own picture.
BYTE DrawChosenServerMark(const GameWinEventArgs& e) {
    const std::size_t index = e.item->data;
    const BlockList* chosen = ChosenList();
    // Compares server ids, not indexes, so if several entries belong to the chosen server, each of
    // them gets the mark.
    if (!chosen || index >= BlockLists.size() || BlockLists[index].serverId != chosen->serverId) return 0;
    if (!ServerMarkImage) {
        ServerMarkImage = LoadBlock(kServerMark, 16);
        // Nothing is stored on failure, so the next draw tries to load it again.
        if (!ServerMarkImage) return 0;
        SetColorKey(ServerMarkImage->surface, Rgb16(255, 0, 255));
    }
    BLOCK* mark = ServerMarkImage;
    BlitClipped(mark->surface, BackBlock->surface, 0, 0, mark->width, mark->height, e.x + 2, e.y - 5, 1);
    return 1;
}

BYTE ClickServerChoiceItem(const GameWinEventArgs& e) {
    if (e.item->data < BlockLists.size()) ChooseServerEntry(static_cast<int>(e.item->data));
    return 1;
}

constexpr GameWinRow kServerChoiceRows[] = {
    {kWinListItem, 5, kServerChoiceWin, kAnyControl, DrawServerChoiceItem},
    {kWinListItem, 7, kServerChoiceWin, kAnyControl, ClickServerChoiceItem},
    {kWinListItem, 13, kServerChoiceWin, kAnyControl, DrawChosenServerMark},
};

}  // namespace

// Hands out the table that links this window's list item events to the handlers above: drawing the
// row, clicking it and marking the chosen one.
std::span<const GameWinRow> ServerChoiceWinRows() { return kServerChoiceRows; }

// ---- Life cycle ---------------------------------------------------------------------------------

int InitNuevaCuenta() {
    LoginStatusText[0][0] = 0;
    SetLoadingProgressTotal(4);
    DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, 0, 1);
    FadeSurface(BackBlock, 0.4f);
    ShowMouseCursor(1);
    CreateWorldNC();
    OpenServerChoiceWin();
    SceneLight();
    NewAccountWorld.SetScale(1, 1, 1);
    // Replaces the dim value of 10 that CreateWorldNC gave the scene.
    NewAccountWorld.ambient[1] = 80;
    NewAccountWorld.ambient[2] = 50;
    NewAccountWorld.ambient[3] = 50;
    ActiveWorld = &NewAccountWorld;
    if (CurrentRender) CurrentRender->world = &NewAccountWorld;
    ChosenEntry = 0;
    PickRandomBlock();
    const bool single = BlockLists.empty() || BlockCount(ChosenList()) <= 1;
    // With one block or none there is nothing to step through, so both arrows go to state 2,
    // disabled. The buttons already exist, as CreateWorldNC ran the layout.
    Entry(12).state = Entry(13).state = single ? 2 : 0;
    // Needed again although CargarModelosNC has refreshed already: the entry and block were chosen
    // only after that.
    RefreshServerChoiceNC();
    DrawScreen();
    FadeSurface(BackBlock, 0.4f);
    return 1;
}

void CreateWorldNC() {
    SearchPath.Add(kSceneFolder);
    // Both folders stay on the search path for the life of the screen; EndNuevaCuenta removes
    // them.
    SearchPath.Add(kSceneSubFolder);
    // Comes before the models, because CargarModelosNC ends by writing to the labels, and the
    // refresh does nothing until they exist.
    LoadLayout();
    LoadingProgressStep();
    if (!NewAccountWorld.Init()) AbortGame(GetText(6), GetFormat(115, "%s"), "CreateWorldNC");
    NewAccountWorld.ambient[1] = NewAccountWorld.ambient[2] = NewAccountWorld.ambient[3] = 10;
    if (CurrentVideo) CurrentVideo->SetViewport(0, 0, 640, 480, 25, 7000);
    CargarModelosNC();
    LoadingProgressStep();
    if (MenuBackground) FreeBlock(MenuBackground);
    MenuBackground = LoadBlock(kBackground, 16);
    if (!MenuBackground) AbortGame(kBackground, "%s", GetText(30));
    SetColorKey(MenuBackground->surface, Rgb16(255, 0, 255));
    LoadingProgressStep();
}

void CargarModelosNC() {
    COMPLEX* scene = NewAccountWorld.LoadComplex("CAMARA_CREAR_CUENTA.QLN", ModelLoadFlags);
    if (!scene) AbortGame(GetText(6), GetFormat(14, "%s"), "CAMARA_CREAR_CUENTA.QLN");
    // The scene file must contain dummies; one that loads without them ends the game just as a
    // missing file does.
    if (!scene->dummies) AbortGame(GetText(6), GetFormat(115, "%s"), "CargarModelosNC");
    RefreshServerChoiceNC();
}

int FrameNuevaCuenta() {
    UpdateFrameTiming();
    if (SurfacesLost && StateLoop.restoreLostSurfaces) StateLoop.restoreLostSurfaces();
    // With no surface to draw on, the frame is skipped, but a finished screen can still end.
    if (!BackBlock || !BackBlock->surface) return NewAccountDone ? 0 : 1;
    End2DFrame();
    DrawScreen();
    // Hover comes before Clicks, which acts on HoveredButton. The text input and then the cursor
    // are drawn last, so they lie on top.
    UpdateButtonsHover(1);
    Clicks();
    ProcessWinMouse();
    if (IsTextInputActive()) DrawTextInput(0);
    DrawMouseCursor();
    return NewAccountDone ? 0 : 1;
}

int EndNuevaCuenta() {
    FreeMenuBackground();
    if (ServerMarkImage) FreeBlock(ServerMarkImage);
    // Reset so that the next visit loads the mark again instead of using a freed picture.
    ServerMarkImage = nullptr;
    ResetMenuButtons();
    SetMouseCursor(0, 0, 0);
    SearchPath.Remove(kSceneFolder);
    SearchPath.Remove(kSceneSubFolder);
    NewAccountWorld.Delete();
    if (RENDER* render = CurrentRender; render && HardwareLight >= 0) render->DeleteLight(HardwareLight);
    HardwareLight = -1;
    CloseWin(FindWin(kServerChoiceWin));
    LoginStatusText[0][0] = 0;
    LoginStatusDuration = 0;
    SetActiveWorldMain();
    // The renderer was pointed at this screen's world, which has just been deleted, so it must be
    // given the main one.
    if (CurrentRender) CurrentRender->world = &BrenmoorWorld;
    return 1;
}

// ---- Choices ------------------------------------------------------------------------------------

void RefreshServerChoiceNC() {
    // Game master accounts keep the layout's own texts. The count check keeps the refresh from
    // writing to labels that are not created yet.
    if (GameMasterAccount || MenuButtonCount < kCreated) return;
    const BlockList* list = ChosenList();
    if (!list) return;
    if (const ServerEntry* server = FindServerById(list->serverId)) Entry(11).SetText(server->name, 6, kOrange);
    Entry(4).SetNumber(ChosenBlock + 1, 6, kOrange);
}

void StepChosenBlock(int step) {
    const int n = BlockCount(ChosenList());
    if (n <= 0) return;
    // Adding n before the second remainder keeps a step back from going negative: with 4 blocks, 0
    // - 1 gives -1, then 3, while 3 + 1 gives 0.
    ChosenBlock = ((ChosenBlock + step) % n + n) % n;
    RefreshServerChoiceNC();
}

void ChooseServerEntry(int entry) {
    if (entry < 0 || static_cast<std::size_t>(entry) >= BlockLists.size()) return;
    // Picking the same server again changes nothing, so it does not replace the player's block
    // with a new random one.
    if (const BlockList* chosen = ChosenList(); chosen && chosen->serverId == BlockLists[entry].serverId) return;
    ChosenEntry = entry;
    PickRandomBlock();
    const bool single = BlockCount(ChosenList()) <= 1;
    // The arrows are set again here, because the new entry may have a different number of blocks.
    if (MenuButtonCount >= kCreated) Entry(12).state = Entry(13).state = single ? 2 : 0;
    RefreshServerChoiceNC();
}

void OpenServerChoiceWin() {
    // Closes a window left open under the same id before a new one is made.
    CloseWin(FindWin(kServerChoiceWin));
    BLOCK* book = LoadBlock(kBook, 16);
    BLOCK* background = NewFilledBlock(260, 220, Rgb16(255, 0, 255), true);
    // Either picture may be missing; the window then opens plain. The copy is limited to 260 by
    // 220, the size of the background.
    if (book && background)
        BlitClipped(book->surface, background->surface, 0, 0, book->width < 260 ? book->width : 260,
                    book->height < 220 ? book->height : 220, 0, 0, 0);
    if (book) FreeBlock(book);
    if (background) {
        UseFontOwnColours(26, GetText(975));
        PrintFontText(26, background, 4, 0, GetText(975), 1, 0);
    }
    WindowDesc* desc = NewWindowDesc(kServerChoiceWin, 77, 131, 260, 220, GameWinEvent);
    desc->background = background;
    desc->ownsBackground = background != nullptr;
    WindowRec* win = CreateWin(desc, nullptr);
    if (!win) return;
    auto* list = new ListBoxDesc{};
    list->kind = 1;
    list->type = 2;
    list->font = 26;
    list->x = 0;
    list->y = 20;
    list->lineHeight = 20;
    list->width = 260;
    list->height = 200;
    ListBox* lb = CreateListBox(win, list);
    if (!lb) return;
    // The index goes in as the item's data, and the three event handlers use it to find the entry
    // again.
    for (std::size_t i = 0; i < BlockLists.size(); ++i) ListBoxAddItem(lb, i, 0);
    RenderListBox(lb, 1);
}
