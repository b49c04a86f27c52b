// The character-choice screen: the stage with the account's three characters,
// the info panel, the buttons and keys of the main page, and the chat page
// with its three list windows.

#include "client/frontend/InfoModelos.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Lights.h"
#include "Orvane/Object.h"
#include "Orvane/Ident.h"
#include "Orvane/Render.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "WQBLibrary/Login.h"
#include "ZRN2Library/ZRN2.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameCombat.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"
#include "client/services/random.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/GameSound.h"
#include "client/services/FrameTiming.h"
#include "client/world/StateLoop.h"
#include "client/services/settings.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ListWindows.h"
#include "client/windows/MessageWin.h"
#include "client/windows/TextWindows.h"
#include "client/world/WorldHooks.h"
#include "client/world/fading.h"
#include "client/windows/GameWinId.h"
#include "platform/byteorder.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/clock.h"
#include "platform/rand.h"

// Runs the character-choice screen as three calls: InitInfoModelos builds the stage world and the
// page, FrameInfoModelos draws and handles input until ChoiceDone makes it return 0, and
// EndInfoModelos takes everything down again. The account's records in CharacterSlots are the
// source, and SelectedSlot picks the one that the info panel, the highlight and the button states
// follow. Clicks, keys and login events all end in the same refresh functions, which rewrite
// entries of the shared MenuButtons table. That table holds either the main page or the chat page,
// so code that writes main page entries first checks ChatPageOpen and MenuButtonCount.
WORLD StageWorld;
COMPLEX* SlotModel[kChoiceSlots] = {};
DUMMY* SlotDummy[kChoiceSlots] = {};
CAMERA* SlotCamera[kChoiceSlots] = {};
const int SlotPos[kChoiceSlots][2] = {{66, 73}, {166, 73}, {266, 73}};
BLOCK* SlotHighlight[kChoiceSlots] = {};
BLOCK* SlotEmpty[kChoiceSlots] = {};
ANIMATION* IdleAnims[kIdleAnimCount] = {};

BYTE ChoiceDone = 0;
BYTE ChoiceModal = 0;
BYTE ChatPageOpen = 0;
BYTE ChannelJoining = 0;
BYTE DeleteQuestionOpen = 0;
int ExpSpan = 0, ExpDone = 0;

namespace {

constexpr char kStageFolder[] = "DATA\\MENU\\Info_Modelos\\";
constexpr DWORD kStatusMs = 5000;
constexpr int kMainEntries = 35, kChatEntries = 5;
constexpr int kMotdEntry = 7, kNameEntry = 8, kClassEntry = 9, kServerEntry = 10;
// Byte offsets into a CharacterRecord. The sex and the aspect share offset 41 because the aspect
// block's first byte is the one passed to ClassName as the sex.
constexpr std::size_t kNameAt = 2, kNameMax = 11, kSexAt = 41, kAspectAt = 41, kClassAt = 64, kExperienceAt = 77;
// kPlaceAt starts a run of four single bytes, 105 to 108, which CharacterInfoFor turns into the
// first four panel values.
constexpr std::size_t kServerAt = 101, kPlaceAt = 105;
constexpr UINT kChatLineMessage = 1338;
constexpr int kOrange = -1, kLight = -2;

DWORD ChatProcId = 0;
LIGHT* StageLight = nullptr;
int StageHardwareLight = -1;

// A slot counts as used when its record's first byte is non-zero. The range test comes first, so
// callers may pass any number, including -1.
bool SlotUsed(int slot) {
    return slot >= 0 && slot < kChoiceSlots && CharacterSlots[slot].bytes[0] != 0;
}

// The record's name: at most 11 characters, whatever the bytes hold.
std::string RecordName(const CharacterRecord& r) {
    const auto* p = reinterpret_cast<const char*>(r.bytes.data() + kNameAt);
    return std::string(p, strnlen(p, kNameMax));
}

DWORD RecordServer(const CharacterRecord& r) { return plat::LoadU32(r.bytes.data() + kServerAt); }

float RecordExperience(const CharacterRecord& r) {
    float e;
    // Copied byte by byte because offset 77 is not aligned for a float.
    std::memcpy(&e, r.bytes.data() + kExperienceAt, sizeof e);
    // A value that is not a number counts as none; the rest is bounded by the level table.
    return std::isfinite(e) && e > 0 ? e : 0.0f;
}

CheckButton& Entry(int i) { return MenuButtons[i]; }

void ShowStatus(BYTE show, const char* text) {
    if (show) SetLoginStatus(text, kStatusMs);
}

// Takes colour parts from 0 to 255 and scales them to the 0 to 1 emissive range, so 25 becomes
// about 0.098. Black removes the glow. A slot without a model is skipped, so this has an effect
// only after the models are placed.
void SetHighlight(int slot, float r, float g, float b) {
    if (slot < 0 || slot >= kChoiceSlots || !SlotModel[slot]) return;
    const COLOR c(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    SlotModel[slot]->SetEmissive(&c);
}

[[noreturn]] void MissingFile(const char* file) { AbortGame(GetText(6), GetFormat(14, "%s"), file); }
[[noreturn]] void FailedStep(const char* step) { AbortGame(GetText(6), GetFormat(115, "%s"), step); }

// Never returns null: a missing picture ends the game, after the stage folder has been taken off
// the search path. Magenta becomes the transparent colour.
BLOCK* LoadStagePicture(const char* file) {
    BLOCK* b = LoadBlock(file, 16);
    if (!b) {
        SearchPath.Remove(kStageFolder);
        MissingFile(file);
    }
    SetColorKey(b->surface, Rgb16(255, 0, 255));
    return b;
}

void FreeStagePictures() {
    for (int s = 0; s < kChoiceSlots; ++s) {
        if (SlotHighlight[s]) FreeBlock(SlotHighlight[s]);
        if (SlotEmpty[s]) FreeBlock(SlotEmpty[s]);
        SlotHighlight[s] = SlotEmpty[s] = nullptr;
    }
}

void NextLoadingStep() {
    LoadingProgressStep();
    // The step is counted even when nothing is drawn. The bar is given in thousandths, so step 2
    // of 8 passes 250.
    if (!NoLoadingScreen)
        DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, LoadingStep * 1000 / LoadingTotal, 1);
}

// ---- Layouts ------------------------------------------------------------------------------------

// Main page entries: labels (font) or buttons (font 0) with their text.
struct PageEntry {
    BYTE label;
    int text;  // 0: none
    int font;
};

// The row number is the button number: rows 1 to 6 are the ones OnInfoModelosClick switches on,
// and 7 to 10 match kMotdEntry to kServerEntry. From row 11 captions stand on odd rows and their
// values on even ones, so value i is entry 12 + 2 * i. Moving a row breaks these links and its
// match with the ini section, which is read in the same order.
constexpr PageEntry kMainPage[kMainEntries] = {
    {1, 677, 12}, {0, 678, 0}, {0, 696, 0}, {0, 679, 0}, {0, 638, 0}, {0, 680, 0}, {0, 681, 0},
    {1, 0, 0},    {1, 0, 6},   {1, 0, 6},   {1, 0, 6},
    // The caption and value pairs.
    {1, 639, 6}, {1, 0, 4}, {1, 640, 6}, {1, 0, 4}, {1, 641, 6}, {1, 0, 4}, {1, 642, 6}, {1, 0, 4},
    {1, 682, 6}, {1, 0, 4}, {1, 683, 6}, {1, 0, 4}, {1, 669, 6}, {1, 0, 4}, {1, 672, 6}, {1, 0, 4},
    {1, 670, 6}, {1, 0, 4}, {1, 671, 6}, {1, 0, 4}, {1, 675, 6}, {1, 0, 4}, {1, 673, 6}, {1, 0, 4},
};

std::string UpperText(const char* t) {
    std::string s(t ? t : "");
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Rebuilds the whole button table from one ini section. ReadButtonLayout gets the same offset
// variable on each pass, so the entries have to be listed in the order of the section's lines.
void LoadPage(const char* section, const PageEntry* entries, int count) {
    ResetMenuButtons();
    const MenuSection s = ReadMenuSection(section, 2048);
    DWORD offset = 0;
    for (int i = 0; i < count; ++i) {
        int x, y, align;
        ReadButtonLayout(s, offset, x, y, align);
        const PageEntry& e = entries[i];
        std::string text = e.text ? GetText(e.text) : "";
        // The last six captions are shown in capitals.
        if (i >= 23 && (i - 11) % 2 == 0) text = UpperText(text.c_str());
        if (e.label)
            Entry(i).CreateLabel(x, y, text.c_str(), e.font, align, kOrange);
        else
            Entry(i).CreateText(x, y, text.c_str(), 9, 10, 11, align, -2, -1, -3);
    }
    // The count also tells the pages apart: 35 for the main page and 5 for the chat page.
    // Functions that write main page entries return early when it is below kMainEntries.
    MenuButtonCount = static_cast<DWORD>(count);
}

void LoadMainLayout() {
    LoadPage("INFO_MODELOS", kMainPage, kMainEntries);
    if (GameMasterAccount) Entry(0).SetText(GetText(795), 12, kOrange);
    // The file is opened only to learn whether it exists. Without it the news button gets state 2,
    // the same state that RefreshInfoModelosState gives to buttons that must not be used.
    if (FILE* news = GameFileOpen("news.txt", "rb"))
        std::fclose(news);
    else
        Entry(5).state = 2;
}

// Needs the main layout loaded, since it takes its x from the news button. The old label is reset
// before the null test, so a message that has gone away also disappears from the page.
void MakeMotdLabel() {
    CheckButton& b = Entry(kMotdEntry);
    const int x = Entry(5).x;
    b.Reset();
    if (!MotdText) return;
    b.CreateLabel(x, 340, MotdText, 0, 1, kOrange);
    b.SetScroll(285, 1);
}

// ---- The stage ----------------------------------------------------------------------------------

void StageLights() {
    // The stage gets two separate lights: one that belongs to StageWorld and one created in the
    // renderer, known only by its number. -1 means there is no renderer light.
    StageLight = StageWorld.AddLight(0, -10, 7);
    if (StageLight) {
        StageLight->SetColor(250, 250, 250, 1);
        StageLight->flags |= 4;
    }
    if (RENDER* render = CurrentRender)
        StageHardwareLight = render->SetLight(COLOR(0.8f, 0.8f, 0.8f, 1.0f), COLOR(0, 0, 0, 1.0f),
                                              COLOR(0.2f, 0.2f, 0.2f, 1.0f), VECTOR{0, -2, 7});
}

// Only the renderer's light is deleted here. The other came from StageWorld.AddLight, so its
// pointer is just dropped, and EndInfoModelos calls this after StageWorld.Delete.
void RemoveStageLights() {
    if (RENDER* render = CurrentRender; render && StageHardwareLight >= 0) render->DeleteLight(StageHardwareLight);
    StageHardwareLight = -1;
    StageLight = nullptr;
}

// Overwrites the slot's pointer without freeing it, so an older model must go through
// DestroySlotModel first. An unused slot or a failed model leaves null, which the drawing,
// highlight and motion code all test for.
void PlaceSlotModel(int s) {
    SlotModel[s] = nullptr;
    if (!SlotUsed(s) || !SlotDummy[s]) return;
    BYTE aspect[kAspectSize];
    std::memcpy(aspect, CharacterSlots[s].bytes.data() + kAspectAt, kAspectSize);
    COMPLEX* model = CreateHeadFromAspect(aspect, InfoModelLOD, &StageWorld);
    if (!model) {
        ClientDebugLog("Character slot %d: no model for its appearance", s);
        return;
    }
    model->position = SlotDummy[s]->position;
    StageWorld.AddComplex(model);
    SlotModel[s] = model;
}

// The model leaves the world's list before it is deleted, so the world never holds a pointer to
// freed memory. Calling it again for the same slot does nothing.
void DestroySlotModel(int s) {
    if (!SlotModel[s]) return;
    StageWorld.RemoveComplex(SlotModel[s]);
    MemDelete(SlotModel[s]);
    SlotModel[s] = nullptr;
}

// Pauses or resumes the characters' motions (resumed with a fresh time base).
void PauseStage(bool pause) {
    for (COMPLEX* m : SlotModel) {
        if (!m) continue;
        m->animState->playState = pause ? 3 : 1;
        if (!pause) m->animState->timeStamp = 0;
    }
}

// Gives each character a new random idle motion when it has none or the last one has ended. If the
// chosen animation did not load, nothing is set and the next frame rolls again.
void RunStageIdles() {
    for (COMPLEX* m : SlotModel) {
        if (!m) continue;
        AnimState& s = *m->animState;
        if (s.animation && !s.ended) continue;
        if (ANIMATION* a = IdleAnims[IdleAnimForRoll(plat::rand() % 2000)]) SetAnimation(s, a, 0);
    }
}

void DrawStage() {
    for (int s = 0; s < kChoiceSlots; ++s) {
        // The selected slot shows its highlight picture whether or not it is used. Any other slot
        // shows the empty picture only when it has no model.
        BLOCK* picture = s == SelectedSlot ? SlotHighlight[s] : SlotModel[s] ? nullptr : SlotEmpty[s];
        if (picture && picture->surface && BackBlock)
            BlitClipped(picture->surface, BackBlock->surface, 0, 0, picture->width, picture->height, SlotPos[s][0],
                        SlotPos[s][1], 1);
    }
    // The pictures are blitted before the 3D passes so that the characters appear in front of
    // them. The depth buffer is cleared once, then the world is rendered once for each slot that
    // has a model, through that slot's own camera.
    if (D3DDevice) D3DDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    RENDER* render = CurrentRender;
    if (!render) return;
    for (int s = 0; s < kChoiceSlots; ++s) {
        if (!SlotModel[s] || !SlotCamera[s]) continue;
        StageWorld.SetCamera(SlotCamera[s]);
        render->Run(&StageWorld);
    }
}

void DrawExperienceBar() {
    // A span of 0 means there is no bar to draw, and the test also keeps the division below from
    // dividing by zero.
    if (!ExpSpan || !BackBlock) return;
    FillRect(BackBlock->surface, 585, 239, 33, 17, Rgb16(255, 0, 0));
    // The product is taken in 64 bits because experience times 34 can overflow an int. With 500
    // done of a span of 2000 it gives 17000 / 2000 = 8 pixels.
    const long long w = static_cast<long long>(ExpDone) * 34 / ExpSpan;
    FillRect(BackBlock->surface, 585, 239, static_cast<int>(w < 0 ? 0 : w > 34 ? 34 : w), 17, Rgb16(224, 144, 15));
}

void DrawPage() { DrawScreenPage(); }

// The page's picture cross-faded in over 0.4 s with the characters' motions held.
void FadeInPage(bool withStage) {
    PauseStage(true);
    DrawPage();
    if (withStage) DrawStage();
    FadeSurface(BackBlock, 0.4f);
    PauseStage(false);
}

// ---- Actions ------------------------------------------------------------------------------------

void Disconnect() {
    LoginCommand(LOGINCMD_DISCONNECT);
    ClientDebugLog("Sent LOGINCMD_DISCONNECT");
    LoginState = 3;
    LoginStatusText[0][0] = 0;
    ChoiceDone = 1;
    // Set before the screen ends because EndInfoModelos frees the class info only when the status
    // is already MENU.
    game_status = MENU;
    MenuState = 3;
}

// An ordinary account goes straight to the selected character's server. A game master picks one
// from the server list, which is opened only if it is not already there.
void EnterGame() {
    if (!GameMasterAccount) {
        LeaveLoginServer(nullptr);
        return;
    }
    if (!FindWin(kServerListWin)) OpenServerListWin();
}

// Both flags have to be set together: ChoiceModal stops the page's clicks and keys, and
// FrameInfoModelos drops it as soon as DeleteQuestionOpen is 0.
void AskDelete() {
    OpenQuestionWin(29, GetText(282), 0, "%s", GetText(283));
    ChoiceModal = 1;
    DeleteQuestionOpen = 1;
    SetMouseCursor(0, 0, 0);
}

void AskCreate() {
    LoginCommand(LOGINCMD_GETAVAILABLESERVERS, static_cast<DWORD_PTR>(SelectedSlot));
    ClientDebugLog("Sent LOGINCMD_GETAVAILABLESERVERS");
    // A duration of 0 is one that ExpireLoginStatus does not time out, unlike the five seconds
    // used by ShowStatus.
    SetLoginStatus(GetText(281), 0);
    SetBusyCursor(1);
}

void OnInfoModelosClick(int button) {
    switch (button) {
    case 1: AskCreate(); break;
    case 2: AskDelete(); break;
    case 3: EnterGame(); break;
    case 4: Disconnect(); break;
    case 5: OpenNewsWin(); break;
    case 6: ToggleInfoChatPage(); break;
    default: break;
    }
}

// A game window shown over the page (the console and the chat window, which
// always exist, do not count).
bool AnyWindowOpen() {
    WindowRec* w = WinList;
    // The guard ends the walk after 4096 windows, so a list that links back on itself cannot hang
    // the frame.
    for (int guard = 0; w && guard < 4096; ++guard, w = w->next)
        if (!w->desc.hidden && w->desc.id != 1 && w->desc.id != 2) return true;
    return false;
}

void MainPageClicks() {
    if (!MenuLeftPressed()) {
        MenuConsumeRightPress();
        return;
    }
    // The press is consumed before anything acts on it, so ProcessWinMouse later in the same frame
    // does not find it still set.
    MouseState.LeftClick = 0;
    if (HoveredButton >= 0) {
        PlayMenuSample(MenuClickSample);
        OnInfoModelosClick(HoveredButton);
        return;
    }
    // Buttons are tried first. Only a click that hit none may select a character, and not while
    // text is being typed, a window is open or a window holds the mouse.
    if (IsTextInputActive() || AnyWindowOpen() || MouseCapturedByWin) return;
    const int slot = SlotAtPoint(MouseState.X, MouseState.Y);
    if (slot < 0) return;
    SelectCharacterSlot(slot);
    PlayMenuSample(MenuClickSample);
}

void MainPageKeys() {
    if (IsTextInputActive()) return;
    // With a window open the page's own keys are off. Escape then closes the news window and is
    // consumed, so the same press does not also disconnect.
    if (AnyWindowOpen()) {
        if (KeyHit[VK_ESCAPE]) {
            KeyHit[VK_ESCAPE] = 0;
            CloseWin(FindWin(kNewsWin));
        }
        return;
    }
    if (KeyHit[VK_ESCAPE]) {
        KeyHit[VK_ESCAPE] = 0;
        Disconnect();
        return;
    }
    if (KeyHit[VK_RETURN]) {
        KeyHit[VK_RETURN] = 0;
        // Enter follows the state of the enter button, so the keyboard cannot start a game that
        // the button would refuse.
        if (Entry(3).state != 2) EnterGame();
    }
    if (KeyHit[VK_TAB]) {
        KeyHit[VK_TAB] = 0;
        PlayMenuSample(TypingSamples[RandomRange(5, 7)]);
        const bool back = KeyDown[VK_SHIFT] || KeyDown[VK_LSHIFT] || KeyDown[VK_RSHIFT];
        // Adding the slot count before subtracting keeps the value from going negative: back from
        // slot 0 gives (0 + 3 - 1) % 3 = 2, and forward from slot 2 gives 3 % 3 = 0.
        SelectCharacterSlot(back ? (SelectedSlot + kChoiceSlots - 1) % kChoiceSlots : (SelectedSlot + 1) % kChoiceSlots);
    }
}

void DrawStatusLine() {
    ExpireLoginStatus();
    if (!LoginStatusText[0][0] || !BackBlock) return;
    UseFontOwnColours(6, LoginStatusText[0]);
    PrintFontTextShadow(6, BackBlock, 320 - GetTextWidth(6, LoginStatusText[0]) / 2, 445, LoginStatusText[0], 1, 1);
}

}  // namespace

void DrawScreenPage() {
    if (!BackBlock || !BackBlock->surface) return;
    if (MenuBackground)
        BlitClipped(MenuBackground->surface, BackBlock->surface, 0, 0, 640, 480, 0, 0, 0);
    else
        FillRect(BackBlock->surface, 0, 0, 640, 480, 0);
    DrawButtons();
}

// Clears a timed message once its start plus duration has passed. A duration of 0 keeps the text
// until something else replaces or clears it.
void ExpireLoginStatus() {
    if (LoginStatusDuration != 0 && static_cast<float>(GetTickCount()) > LoginStatusStart + LoginStatusDuration) {
        LoginStatusText[0][0] = 0;
        LoginStatusDuration = 0;
    }
}

// ---- Life cycle ---------------------------------------------------------------------------------

int InitInfoModelos() {
    // When the loading screen is skipped, the connecting screen is drawn and presented first, and
    // only then is the login background freed.
    if (NoLoadingScreen) {
        std::snprintf(ConnectingTexts[2], kConnectingTextSize, "%s", GetText(948));
        std::snprintf(ConnectingTexts[3], kConnectingTextSize, "%s", GetText(949));
        DrawConnectingScreen(ForcedLoginLayout);
        PresentFrame();
        if (LoginBackground) FreeBlock(LoginBackground);
        LoginBackground = nullptr;
    }
    LoginStatusText[0][0] = 0;
    ShowMouseCursor(1);
    SetLoadingProgressTotal(8);
    if (!NoLoadingScreen) {
        DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, 0, 1);
        FadeSurface(BackBlock, 0.4f);
    }
    CreateWorldInfo();
    StageLights();
    // These levels replace the 10 that CreateWorldInfo gives each channel, so they must be set
    // after that call.
    StageWorld.ambient[1] = 80;
    StageWorld.ambient[2] = 50;
    StageWorld.ambient[3] = 50;
    StageWorld.SetScale(1, 1, 1);
    // The engine and the renderer now both point at StageWorld. EndInfoModelos must point them
    // elsewhere when it deletes the world.
    ActiveWorld = &StageWorld;
    if (CurrentRender) CurrentRender->world = &StageWorld;
    ChatPageOpen = 0;
    ChoiceModal = 0;
    if (!NoLoadingScreen)
        FadeInPage(true);
    else
        PauseStage(false);
    CheckNews();
    // Cleared only here because NextLoadingStep and the fade above still read it. Clearing it
    // earlier would bring up the loading screen in the middle of the load.
    NoLoadingScreen = 0;
    ClearConnectingTexts();
    MakeMotdLabel();
    RegisterInfoChatProc();
    return 1;
}

// The order matters: the stage folder is on the search path while the pictures, scene and motions
// load, the layout must exist before CargarCamDumPer fills in the panel, and the highlight needs
// the models that it places.
void CreateWorldInfo() {
    if (!StageWorld.Init()) FailedStep("CreateWorldInfo");
    StageWorld.ambient[1] = StageWorld.ambient[2] = StageWorld.ambient[3] = 10;
    if (CurrentVideo) CurrentVideo->SetViewport(0, 0, 640, 480, 25, 7000);
    SearchPath.Add(kStageFolder);
    NextLoadingStep();
    char file[32];
    for (int s = 0; s < kChoiceSlots; ++s) {
        std::snprintf(file, sizeof file, "Iluminado%d.pcx", s + 1);
        SlotHighlight[s] = LoadStagePicture(file);
        std::snprintf(file, sizeof file, "SELECCION%d.pcx", s + 1);
        SlotEmpty[s] = LoadStagePicture(file);
    }
    NextLoadingStep();
    LoadMenuBackground("Info_Modelos", "MENU_INFO_MODELOS.pcx");
    LoadMainLayout();
    RefreshInfoModelosState(0);
    NextLoadingStep();
    CargarCamDumPer();
    NextLoadingStep();
    // The last entry repeats the first motion under the same id, so index 5 looks the same as
    // index 0.
    static const char* const kIdle[kIdleAnimCount] = {"combatestatico1", "combatestatico2", "combatestatico3",
                                                      "combatestatico4", "combatestatico5", "combatestatico1"};
    static const int kIdleIds[kIdleAnimCount] = {23, 24, 25, 26, 27, 23};
    for (int i = 0; i < kIdleAnimCount; ++i) IdleAnims[i] = LoadAnimationModel(kIdle[i], kIdleIds[i]);
    NextLoadingStep();
    SetHighlight(SelectedSlot, 25, 15, 5);
    SearchPath.Remove(kStageFolder);
}

// Loads the stage scene and finds one dummy and one camera for each slot. The dummies give the
// models their positions, so they are looked up before any model is placed, and a missing one ends
// the game.
void CargarCamDumPer() {
    if (!StageWorld.LoadComplex("INFO_MODELOS.QLN", ModelLoadFlags)) MissingFile("INFO_MODELOS.QLN");
    static const char* const kDummies[kChoiceSlots] = {"PERSONAJE1", "PERSONAJE2", "PERSONAJE3"};
    static const char* const kCameras[kChoiceSlots] = {"Camara01", "Camara02", "Camara03"};
    for (int s = 0; s < kChoiceSlots; ++s) {
        SlotDummy[s] = StageWorld.FindDummy(kDummies[s]);
        SlotCamera[s] = StageWorld.FindCamera(kCameras[s]);
        if (!SlotDummy[s] || !SlotCamera[s]) FailedStep("CargarCamDumPer");
    }
    for (int s = 0; s < kChoiceSlots; ++s) PlaceSlotModel(s);
    // A selection outside the slots falls back to the first one before the panel and the buttons
    // are refreshed from it.
    if (SelectedSlot < 0 || SelectedSlot >= kChoiceSlots) SelectedSlot = 0;
    ShowCharacterInfo(SelectedSlot);
    RefreshInfoModelosState(0);
}

// Returns 1 to go on and 0 when the screen is finished. The page is drawn before input is handled,
// so what a click changes in the page's picture shows in the next frame.
int FrameInfoModelos() {
    UpdateFrameTiming();
    if (SurfacesLost && StateLoop.restoreLostSurfaces) StateLoop.restoreLostSurfaces();
    if (!BackBlock || !BackBlock->surface) return ChoiceDone ? 0 : 1;
    End2DFrame();
    DrawPage();
    if (!ChatPageOpen) {
        DrawExperienceBar();
        RunStageIdles();
        DrawStage();
        // While the delete question is open the page still moves and draws, but only the windows
        // receive the mouse.
        if (!ChoiceModal) {
            UpdateButtonsHover(1);
            MainPageClicks();
            // Tested again because a click just handled may have disconnected or opened the chat
            // page, where the main page's keys must not act.
            if (!ChoiceDone && !ChatPageOpen) MainPageKeys();
        }
        DrawStatusLine();
        ProcessWinMouse();
        if (IsTextInputActive()) DrawTextInput(0);
    } else {
        UpdateButtonsHover(1);
        if (MenuLeftPressed()) {
            MouseState.LeftClick = 0;
            if (HoveredButton >= 0) PlayMenuSample(MenuClickSample);
            if (HoveredButton == 1) ToggleInfoChatPage();
        }
        MenuConsumeRightPress();
        ProcessWinMouse();
        if (IsTextInputActive()) DrawTextInput(0);
    }
    // The question window's answer ends the modal state.
    if (ChoiceModal && !DeleteQuestionOpen) ChoiceModal = 0;
    DrawMouseCursor();
    if (MotdChanged) {
        MotdChanged = 0;
        // On the chat page the label is not made, as entry 7 belongs to the main page.
        // ToggleInfoChatPage makes it from the current text on the way back.
        if (!ChatPageOpen) MakeMotdLabel();
    }
    return ChoiceDone ? 0 : 1;
}

int EndInfoModelos() {
    if (ChatPageOpen) {
        CloseInfoWindows();
        FreeNickList(ChannelPlayers, ChannelPlayerCount);
        ChatPageOpen = 0;
    }
    EnableTextInput(0, 1, 402, 302, 34, 1, 250, 0, 0);
    CloseWin(FindWin(kDeleteCharWin));
    CloseWin(FindWin(kNewsWin));
    CloseWin(FindWin(kServerListWin));
    ChoiceModal = DeleteQuestionOpen = 0;
    FreeMenuBackground();
    FreeStagePictures();
    ReleaseClothesImages();
    // Leaving for any status other than MENU keeps the class info loaded.
    if (game_status == MENU) FreeClassInfo();
    ResetMenuButtons();
    SetMouseCursor(0, 0, 0);
    // The models are removed from StageWorld while it still exists. The dummies and cameras were
    // found inside that world, so their pointers are only cleared.
    for (int s = 0; s < kChoiceSlots; ++s) DestroySlotModel(s);
    for (auto& d : SlotDummy) d = nullptr;
    for (auto& c : SlotCamera) c = nullptr;
    StageWorld.Delete();
    RemoveStageLights();
    SetActiveWorldMain();
    if (CurrentRender) CurrentRender->world = &BrenmoorWorld;
    ExpSpan = ExpDone = 0;
    return 1;
}

// Frees nothing: it asks for each stage picture's surface to be restored if it was lost.
void ReleaseInfoSurfaces() {
    for (int s = 0; s < kChoiceSlots; ++s) {
        if (SlotHighlight[s]) RestoreIfLost(SlotHighlight[s]->surface);
        if (SlotEmpty[s]) RestoreIfLost(SlotEmpty[s]->surface);
    }
}

// ---- The panel and the buttons ------------------------------------------------------------------

int IdleAnimForRoll(int r) {
    // Weighted choice for a roll from 0 to 1999: the indexes get 701, 300, 500, 400, 50 and 49
    // rolls in turn. A roll of 1200, for example, gives index 2. Rolls of 1951 and above give the
    // last index.
    if (r < 701) return 0;
    if (r < 1001) return 1;
    if (r < 1501) return 2;
    if (r < 1901) return 3;
    if (r < 1951) return 4;
    return 5;
}

std::string CharacterSlotName(int slot) { return SlotUsed(slot) ? RecordName(CharacterSlots[slot]) : std::string(); }

// The borders do not count: slot 0 covers x 67 to 165 and y 74 to 252. At x 166, on the line
// between the first two slots, the result is -1.
int SlotAtPoint(int x, int y) {
    for (int s = 0; s < kChoiceSlots; ++s)
        if (x > SlotPos[s][0] && x < SlotPos[s][0] + 100 && y > SlotPos[s][1] && y < SlotPos[s][1] + 180) return s;
    return -1;
}

// Builds the panel's texts without touching the screen. An unused slot gives dashes for the three
// names, and a server that is not in the list also shows dashes.
CharacterInfoTexts CharacterInfoFor(int slot) {
    CharacterInfoTexts t;
    if (!SlotUsed(slot)) {
        t.name = t.className = t.serverName = "--";
        return t;
    }
    const CharacterRecord& r = CharacterSlots[slot];
    const BYTE* b = r.bytes.data();
    t.name = RecordName(r);
    t.className = ClassName(b[kClassAt], b[kSexAt]);
    const ServerEntry* server = FindServerById(RecordServer(r));
    t.serverName = server ? server->name : "--";
    // The place bytes count from 0 but are shown from 1, so a stored 0 reads "1". The fourth byte
    // becomes a letter in the same way, 0 being A.
    t.values[0] = std::to_string(b[kPlaceAt] + 1);
    // A direction byte outside the four directions shows nothing.
    t.values[1] = b[kPlaceAt + 1] < 4 ? GetText(289 + b[kPlaceAt + 1]) : "";
    t.values[2] = std::to_string(b[kPlaceAt + 2] + 1);
    t.values[3] = std::string(1, static_cast<char>('A' + b[kPlaceAt + 3]));
    t.level = LevelFromExperience(RecordExperience(r));
    t.values[4] = std::to_string(t.level);
    t.values[5] = "0";
    // The offsets follow the order of the panel's rows, not of the record, which is why 71 comes
    // before 69.
    static const std::size_t kAttrAt[6] = {65, 67, 71, 69, 73, 75};
    for (int i = 0; i < 6; ++i) t.values[6 + i] = std::to_string(plat::LoadU16(b + kAttrAt[i]));
    return t;
}

void ShowCharacterInfo(int slot) {
    if (MenuButtonCount < kMainEntries || ChatPageOpen) return;
    const CharacterInfoTexts t = CharacterInfoFor(slot);
    Entry(kNameEntry).SetText(t.name.c_str(), 6, kOrange);
    Entry(kClassEntry).SetText(t.className.c_str(), 6, kOrange);
    Entry(kServerEntry).SetText(t.serverName.c_str(), 6, kOrange);
    Entry(kServerEntry).SetScroll(212, 0);
    static const int kFonts[12] = {15, 15, 15, 15, 13, 4, 15, 15, 15, 15, 15, 15};
    // Value 0 goes to entry 12 and value 11 to entry 34, the last of the main page.
    for (int i = 0; i < 12; ++i) Entry(12 + 2 * i).SetText(t.values[i].empty() ? "" : t.values[i].c_str(), kFonts[i], kOrange);
    // Cleared before the early returns, so an unused slot or a level of 254 and above leaves no
    // bar from the previous character.
    ExpSpan = ExpDone = 0;
    if (!SlotUsed(slot)) return;
    const int level = t.level;
    if (level >= 254) return;
    const float base = ExperienceForLevel(static_cast<BYTE>(level));
    const float next = ExperienceForLevel(static_cast<BYTE>(level + 1));
    ExpSpan = static_cast<int>(next - base);
    const float done = RecordExperience(CharacterSlots[slot]) - base;
    // Progress is kept between 0 and the span. If the level starts at 1000 and the next at 3000,
    // 1500 points give a span of 2000 with 500 done.
    ExpDone = static_cast<int>(done < 0 ? 0 : done > static_cast<float>(ExpSpan) ? static_cast<float>(ExpSpan) : done);
}

// Sets which of create, delete and enter can be used for the selected slot; with showText 0 it
// adds no new message. Create needs an empty slot, delete a used one, and enter a used one whose
// server is known, or any server at all for a game master.
void RefreshInfoModelosState(BYTE showText) {
    if (game_status != INFO_MODELOS || ChatPageOpen || MenuButtonCount < kMainEntries) return;
    const int slot = SelectedSlot;
    if (!SlotUsed(slot)) {
        Entry(2).state = Entry(3).state = 2;
        // Creating needs both the server list and the classes. Until they are here only a game
        // master may create, and others are told which text applies, depending on whether servers
        // are present.
        if (ServerCount && ClassCount) {
            Entry(1).state = 0;
            LoginStatusText[0][0] = 0;
            LoginStatusDuration = 0;
        } else if (GameMasterAccount) {
            Entry(1).state = 0;
        } else {
            Entry(1).state = 2;
            ShowStatus(showText, GetText(ServerCount ? 287 : 286));
        }
        return;
    }
    Entry(1).state = 2;
    Entry(2).state = 0;
    if (!GameMasterAccount) {
        if (const ServerEntry* server = FindServerById(RecordServer(CharacterSlots[slot]))) {
            Entry(3).state = 0;
            char line[kLoginStatusSize];
            std::snprintf(line, sizeof line, GetFormat(285, "%s"), server->name);
            ShowStatus(showText, line);
        } else {
            Entry(3).state = 2;
            ShowStatus(showText, GetText(284));
        }
    } else if (ServerCount) {
        Entry(3).state = 0;
    } else {
        Entry(3).state = 2;
        ShowStatus(showText, GetText(284));
    }
}

void SelectCharacterSlot(int slot) {
    if (slot < 0 || slot >= kChoiceSlots) return;
    // The old slot's glow must go out before SelectedSlot changes, since afterwards nothing
    // remembers which slot it was.
    SetHighlight(SelectedSlot, 0, 0, 0);
    SelectedSlot = slot;
    SetHighlight(slot, 25, 15, 5);
    ShowCharacterInfo(slot);
    RefreshInfoModelosState(1);
}

void RemoveCharacterSlot(int slot) {
    if (slot < 0 || slot >= kChoiceSlots) return;
    CharacterRecord& r = CharacterSlots[slot];
    // The images are released while the record still holds the aspect that identifies them. The
    // record is then cleared before the panel refresh, so the panel shows an empty slot.
    ReleaseAspectImages(r.bytes.data() + kAspectAt);
    r = CharacterRecord{};
    DestroySlotModel(slot);
    ShowCharacterInfo(SelectedSlot);
    RefreshInfoModelosState(1);
}

// Opens the news window when the number on the first line of news.txt is above the stored one,
// then stores it. With NewsId 5 a line of "7" opens the window once, and later 7 is no longer
// newer. A NewsId of 0 turns the check off.
void CheckNews() {
    if (NewsId == 0) return;
    FILE* f = GameFileOpen("news.txt", "rb");
    if (!f) return;
    char line[64] = "";
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return;
    const long n = std::strtol(line, nullptr, 10);
    // The upper limit keeps the casts to int below from changing the number.
    if (n <= NewsId || n > 0x7FFFFFFF) return;
    WriteIniInt("editorflags", "newsid", static_cast<int>(n));
    OpenNewsWin();
    NewsId = static_cast<int>(n);
}

// Only sends the request; the record and the model stay until the slot is emptied.
void SendDeleteChar() {
    LoginCommand(LOGINCMD_DELETECHAR, static_cast<DWORD_PTR>(SelectedSlot));
    ClientDebugLog("Sent LOGINCMD_DELETECHAR (%d)", SelectedSlot);
}

// A null server stands for the selected character's own. The disconnect is sent in either case; if
// no server is found, the stored address, name and id stay as they were.
void LeaveLoginServer(ServerEntry* server) {
    LoginCommand(LOGINCMD_DISCONNECT);
    ClientDebugLog("Sent LOGINCMD_DISCONNECT");
    SetBusyCursor(1);
    LoginState = 3;
    LoginConnectMode = 2;
    if (!server && SlotUsed(SelectedSlot)) server = FindServerById(RecordServer(CharacterSlots[SelectedSlot]));
    if (!server) return;
    std::snprintf(ServerAddress, sizeof ServerAddress, "%s", server->address);
    std::snprintf(ServerName, sizeof ServerName, "%s", server->name);
    ChosenServerId = server->id;
}

// ---- Login events -------------------------------------------------------------------------------

void ShowSelectedClassName() {
    if (game_status != INFO_MODELOS || ChatPageOpen || MenuButtonCount < kMainEntries || !SlotUsed(SelectedSlot))
        return;
    CheckButton& label = Entry(kClassEntry);
    // A label that already has an image is showing its text, so only a class line that is still
    // blank gets filled in.
    if (label.images[0]) return;
    const BYTE* b = CharacterSlots[SelectedSlot].bytes.data();
    label.SetText(ClassName(b[kClassAt], b[kSexAt]), 6, kOrange);
}

void ShowSelectedServerName(const char* name) {
    if (ChatPageOpen || MenuButtonCount < kMainEntries || !name) return;
    Entry(kServerEntry).SetText(name, 6, kOrange);
    Entry(kServerEntry).SetScroll(212, 0);
}

void RefreshChoiceButtons(BYTE withStatus) { RefreshInfoModelosState(withStatus); }

// With the screen up, the model, panel and buttons have to follow, so the full removal runs.
// Elsewhere only the record is cleared.
void EmptyChoiceSlot(BYTE slot) {
    if (game_status == INFO_MODELOS && MenuButtonCount)
        RemoveCharacterSlot(slot);
    else if (slot < kChoiceSlots)
        CharacterSlots[slot] = CharacterRecord{};
}

// ---- The chat page ------------------------------------------------------------------------------

void EnableInfoChatInput() { EnableTextInput(1, 1, 402, 302, 34, 1, 250, 0, 0); }

void CloseInfoWindows() {
    for (DWORD id : {7u, 8u, 9u}) CloseWin(FindWin(id));
}

// The greeting has its own text for a channel where the player list holds exactly one name;
// otherwise the count is printed.
void ShowChannelEntered(const ChannelRecord* channel) {
    if (!channel || !ChatPageOpen) return;
    SortChatPagePlayers();
    if (MenuButtonCount >= kChatEntries) Entry(4).SetText(channel->name, 1, kLight);
    WinListPrintf(kCharChoiceThirdWin, GetFormat(169, "%s"), channel->name);
    WinListPrintf(kCharChoiceThirdWin, "%s", " ");
    if (ChannelPlayerCount == 1)
        WinListPrintf(kCharChoiceThirdWin, GetFormat(170, "%s"), channel->name);
    else
        WinListPrintf(kCharChoiceThirdWin, GetFormat(171, "%d%s"), static_cast<int>(ChannelPlayerCount), channel->name);
    WinListPrintf(kCharChoiceThirdWin, "%s", " ");
}

void SendSetRoom(const char* name) {
    if (!name) return;
    // Choosing the current channel again, in whatever letter case, sends nothing.
    if (CurrentChannel && strcasecmp(CurrentChannel->name, name) == 0) return;
    ChannelRecord* channel = FindChannelByName(name);
    if (!channel) return;
    CurrentChannel = channel;
    ClientDebugLog("LoginCommand(LOGINCMD_SETROOM) for <%s>", channel->name);
    LoginCommand(LOGINCMD_SETROOM, channel->id);
    ChannelJoining = 1;
}

void ToggleInfoChatPage() {
    // Flipped first because the functions called below look at it: ShowCharacterInfo and
    // RefreshInfoModelosState do nothing while the chat page is open.
    ChatPageOpen = !ChatPageOpen;
    CloseInfoWindows();
    FreeMenuBackground();
    if (!ChatPageOpen) {
        FreeNickList(ChannelPlayers, ChannelPlayerCount);
        // 0xFFFFFFFF stands for no channel; InfoChatGameProc tests for the same id before it sends
        // a line.
        LoginCommand(LOGINCMD_SETROOM, 0xFFFFFFFFu);
        ClientDebugLog("Sent LOGINCMD_SETROOM (0xffffffff)");
        ChannelJoining = 0;
        EnableTextInput(0, 1, 402, 302, 34, 1, 250, 0, 0);
        LoadMenuBackground("Info_Modelos", "MENU_INFO_MODELOS.pcx");
        SearchPath.Remove(kStageFolder);
        LoadMainLayout();
        MakeMotdLabel();
        // Loading the layout has rebuilt every entry, so the character's values and the button
        // states must be written again before the fade shows the page.
        ShowCharacterInfo(SelectedSlot);
        RefreshInfoModelosState(1);
        FadeInPage(true);
        return;
    }
    static const PageEntry kChatPage[kChatEntries] = {{1, 681, 12}, {0, 684, 0}, {1, 685, 6}, {1, 686, 6}, {1, 0, 1}};
    LoadMenuBackground("Info_Modelos", "MENU_CHATEAR.pcx");
    SearchPath.Remove(kStageFolder);
    LoadPage("CHAT", kChatPage, kChatEntries);
    OpenChatPageTextWin();
    OpenChatPageUserList();
    OpenChatPageChannelList();
    Entry(4).SetText(CurrentChannel ? CurrentChannel->name : "", 1, kLight);
    // The chat page starts in the first channel of the list. With an empty list there is no
    // current channel and no request is sent.
    CurrentChannel = ChannelList;
    if (CurrentChannel) {
        ClientDebugLog("Sent LOGINCMD_SETROOM (%s)", CurrentChannel->name);
        LoginCommand(LOGINCMD_SETROOM, CurrentChannel->id);
        ChannelJoining = 1;
    }
    FadeInPage(false);
    EnableInfoChatInput();
}

// Handles the chat line message and returns 0; any other message gets 1. The text arrives as a
// heap string that this function owns and frees, after the last use by LoginCommand. Input is
// switched on again even for a null text, so the player can keep typing.
DWORD InfoChatGameProc(HWND, UINT message, WPARAM wParam, DWORD_PTR, DWORD) {
    if (message != kChatLineMessage) return 1;
    char* text = reinterpret_cast<char*>(wParam);
    if (text) {
        if (!CurrentChannel || CurrentChannel->id == 0xFFFFFFFFu) {
            WinListPrintf(kCharChoiceThirdWin, "%s", GetText(288));
            WinListPrintf(kCharChoiceThirdWin, "%s", " ");
        } else {
            ConsolePrintf("#g<%s> #a%s", GetLoginName(), text);
            WinListPrintf(kCharChoiceThirdWin, "#g<%s> #a%s", GetLoginName(), text);
            LoginCommand(LOGINCMD_ROOMCHAT, reinterpret_cast<DWORD_PTR>(text));
        }
        std::free(text);
    }
    EnableInfoChatInput();
    return 0;
}

void RegisterInfoChatProc() {
    // The procedure is registered once, and the kept id stops later visits to the screen from
    // registering it again.
    if (!ChatProcId) ChatProcId = RegisterProc(InfoChatGameProc);
}
