// The client's life cycle: start-up in a fixed order, the state loop, the
// shutdown, and the one fatal exit.

#include "client/kernel/Brenmoor.h"

#include <malloc.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Orvane/Engine.h"
#include "Orvane/Ident.h"
#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Render.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/Camera.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "client/frontend/Cara.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/frontend/InfoModelos.h"
#include "client/frontend/Menu.h"
#include "client/frontend/NuevaCuenta.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/toolkit/GameFonts.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/GameSound.h"
#include "client/toolkit/HoverText.h"
#include "client/gameplay/Panels.h"
#include "client/kernel/ConsoleCommand.h"
#include "client/kernel/config.h"
#include "client/kernel/ScreenReport.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/services/random.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPing.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinNet.h"
#include "client/windows/HudPanels.h"
#include "client/windows/TextWindows.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/world/entity.h"
#include "client/world/fading.h"
#include "client/world/vectorize.h"
#include "client/world/zone.h"
#include "client/world/zsystem.h"
#include "client/windows/GameWinId.h"
#include "platform/ddraw.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"

// Brings the client up, runs its screens one after another and takes it all down again. GameInit
// prepares the packs, texts, video and render, then hands over to InitKernel for the fonts,
// windows, models and network. LoopSwitch then picks a row of GameScreens by game_status, runs it
// until it ends and reads game_status again, so a screen chooses its successor by setting that
// variable. The quit and the fatal error meet in FreeProgram, where KernelStarted tells whether
// InitKernel left anything to undo. The order of the steps matters in both directions, since later
// parts draw, print or load through earlier ones.
int VersionX = 0;
BYTE KernelInitializing = 0;
int NetProcId = -1;

namespace {

// The packs that must be there, in the order they are checked.
constexpr const char* kRequiredPacks[] = {"GFX5.PAK", "GFX4.PAK",    "GFX3.PAK",   "GFX2.PAK", "GFX.PAK",
                                          "DATA5.PAK", "DATA4.PAK",  "DATA3.PAK",  "DATA2.PAK", "DATA.PAK",
                                          "SONIDO2.PAK", "SONIDO.PAK", "GFX6.PAK", "DATA6.PAK", "SONIDO3.PAK"};
// The packs registered, in order (ADDENDUM and LANGUAGES may be missing).
constexpr const char* kRegisteredPacks[] = {"GFX",   "GFX2",     "GFX3",  "GFX4",      "GFX5",   "GFX6",
                                            "DATA",  "DATA2",    "DATA3", "DATA4",     "DATA5",  "ADDENDUM",
                                            "DATA6", "LANGUAGES", "SONIDO", "SONIDO2", "SONIDO3"};

// A pack of the start-up list is missing. The language texts are not loaded
// yet, so the message names the file itself rather than an empty text.
[[noreturn]] void AbortMissingPack(const char* pack) {
    // GameInit checks the packs before LoadLanguage, so its calls take this branch. AbortGame does
    // not come back, so the line below is reached only when texts are loaded.
    if (LanMessages.empty()) AbortGame("ERROR", "Can't find <%s>", pack);
    AbortGame(GetText(724), "%s (%s)", GetText(726), pack);
}

RECT SavedClip{};
bool KernelStarted = false;   // InitKernel has begun: ShutdownKernel has something to undo

// Memory in use by the allocator, in bytes (0 when it keeps no count).
long MemoryInUse() {
    // uordblks counts the bytes in use in the heap arenas and hblkhd those in blocks mapped
    // separately. Large allocations appear only in the second figure, so both are added.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
}

// Only the existence of the name is tested: any attributes at all count, a folder's included.
bool PackExists(const char* name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

// Window messages reach the network library's procedure chain first.
LRESULT ChainWindowHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DispatchNetMessage(window, message, wParam, lParam);
}

// The start-up screen at a progress of thousandths.
void DrawStartup(int progress) {
    DrawLoadingScreen(LoadingImage, nullptr, GetText(13), 6, 320, 410, 1, progress, 1);
}

// The k-th of the eighths of the first step, or of the ninths after it.
int StartupProgress(int k) {
    // Integer thousandths of the whole bar; LoadingTotal must not be 0. With LoadingTotal 2 and
    // LoadingStep 0, k = 4 gives 0 + 4000 / 16 = 250 and k = 8 gives 500. With LoadingStep 1 the
    // base is 500, so k = 1 gives 500 + 1000 / 18 = 555 and k = 9 gives 1000.
    const int base = LoadingStep * 1000 / LoadingTotal;
    return LoadingStep == 0 ? base + k * 1000 / (LoadingTotal * 8) : base + k * 1000 / (LoadingTotal * 9);
}

void DrawStartupStep(int k) { DrawStartup(StartupProgress(k)); }

void FreeLoadingImages() {
    // The loop goes over the addresses of the globals, not copies of their values, so the null
    // written after each free lands in the global itself.
    for (BLOCK** image : {&ProgressBarImage, &ProgressFillImage, &LoadingImage}) {
        FreeBlock(*image);
        *image = nullptr;
    }
}

// The face camera belongs to the game world from ClientWakeUp to FreeMainGame;
// a player who quits from a room leaves it there. Taken out before the
// generator's models (it among them) are deleted, so the world's own
// deletion does not reach it.
void TakeFaceCameraFromGameWorld() {
    // The condition also tests FaceCamera, so nothing is searched when there is none. The function
    // returns straight after the removal because the list has changed and c->next can no longer be
    // relied on. A camera that is not in the list is left alone.
    for (CAMERA* c = BrenmoorWorld.cameraHead; c && FaceCamera; c = c->next) {
        if (c != FaceCamera) continue;
        BrenmoorWorld.RemoveCamera(FaceCamera);
        return;
    }
}

// The game's entry points as WinMain calls them.
void RunGameInit() { GameInit(); }
void RunGameRun() { GameRun(); }
void RunGameShutdown() { GameShutdown(); }

}  // namespace

// ---- Start-up --------------------------------------------------------------------------------

int GameInit() {
    // The floors below call the game through the hooks it hands them.
    InstallFloorHooks();
    // The engine's global objects: the default material library and the render object.
    const int engineReady = EngineStartup();
    NetDebugLog("%s", VersionString);
    NetDebugLog("%s", "_______________________________________________________________");
    // One byte of BaseDir is held back for the backslash added below. On success the length leaves
    // out the terminator; when the buffer is too small the call returns the size it needs, which
    // the next test catches along with 0 for failure.
    const DWORD length = GetCurrentDirectoryA(sizeof BaseDir - 1, BaseDir);
    if (length == 0 || length >= sizeof BaseDir - 1) {
        // A working folder longer than the buffer: the game's paths are relative to it anyway.
        BaseDir[0] = '\0';
    } else if (BaseDir[length - 1] != '\\') {
        std::strcat(BaseDir, "\\");
    }
    char serversIni[300];
    std::snprintf(serversIni, sizeof serversIni, "%sServers.Ini", BaseDir);
    // ES is the language when the file or the key is absent. InitKernel later builds the name of
    // the supplies file from LanguageCode.
    GetPrivateProfileStringA("Language", "Code", "ES", LanguageCode, sizeof LanguageCode, serversIni);
    AllowSystemCommands = 0;
    SetCursor(nullptr);

    // All the required files are checked before the first pack is registered and before the video
    // is opened, so an incomplete installation stops here with little to undo.
    for (const char* pack : kRequiredPacks)
        if (!PackExists(pack)) AbortMissingPack(pack);
    for (const char* pack : kRegisteredPacks) PackSet.Add(pack);

    // The error messages further down take their wording from GetText, so the texts have to be
    // loaded before the first step that can fail with one of them.
    LoadLanguage();
    LoadAnimsAtribs();
    // Read on its own, well ahead of ReadAllSettings in InitKernel, because Video.Init below
    // already needs to know whether to run in a window.
    ReadSetting("GameFlags", "WindowMode", "0", false);
    // The engine log and its stream log start off; Log=1 in the client ini, or
    // the console's debug-log command, switches the debug logs on.
    LogSwitches.enabled = 0;
    CloseStreamLog();
    // Has to follow the two resets above; in the other order they would cancel a Log=1 from the
    // settings.
    ReadSetting("GameFlags", "Log", "0", false);

    if (!Video.Init(640, 480, 16, 1, Windowed)) AbortGame(GetText(7), "%s", GetText(10));
    // The start-up images are loaded at 16 bits, and a display that ends up deeper than that is
    // refused.
    if (Video.GetPixelDepth() > 16) AbortGame(GetText(7), "%s", GetText(796));
    if (!Video3D.Init()) AbortGame(GetText(9), "%s", GetText(10));
    // The result of EngineStartup is judged only here, when there is a text to report it with. The
    // test of engineReady comes first so that EngineRender() is not dereferenced after a failed
    // engine start.
    if (!engineReady || !EngineRender()->Init()) AbortGame(GetText(6), "%s", GetText(8));
    if (Windowed) ShowCursor(FALSE);
    SetWindowTextA(MainWindow, GetText(1));
    SaveClipCursor();
    ClipCursorToWindow();
    ScreenWidth = Video.renderWidth;
    ScreenHeight = Video.renderHeight;
    RENDER& render = *EngineRender();
    render.SetupGeometry(285);
    render.SetupRender(IsHardware3D() ? 1231 : 1033);
    render.PutConfigure();
    ReadQuillonIni("Quillon.INI");
    // AlternativeDepth means that the room's depth is drawn as a mesh instead of being transferred
    // from an image. Each way has its own pair of lifts, so adjusting one pair leaves the other
    // mode unchanged.
    if (AlternativeDepth) {
        EntityModelLift = 7.0f;
        EntityFloorLift = 5.25f;
    } else {
        EntityModelLift = 3.7f;
        EntityFloorLift = 4.0f;
    }
    if (!ReinitZBuffer()) {
        LogPrintf("\nERROR: Inicializando caches");
        AbortGame(GetText(6), "%s", GetText(12));
    }
    // Needs the window, video and render from above: it draws the loading screen and gives
    // MainWindow to the network library.
    InitKernel();
    OpenLicenceTextWin();
    return 1;
}

void InitKernel() {
    // Set before anything that can abort, so a start-up cut short below is still undone by
    // ShutdownKernel. An abort from earlier in GameInit finds it false and goes straight on to the
    // engine objects.
    KernelStarted = true;
    ClientDebugLog("+-+-+--- Initializing Kernel, already using %d Kb ---+-+-+", static_cast<int>(MemoryInUse() >> 10));
    KernelInitializing = 1;
    ResetFloodLimits();
    RunInBackground = 1;
    ClearScreenAndDepth(0);
    ResetLogFile(nullptr);
    ReadAllSettings();
    InitNetworkLibrary();
    // Must come before the first DrawStartupStep, which writes a text on the loading screen.
    InitializeFonts();
    char path[300];
    // With LanguageCode ES the path is DATA\CONFIG\LANGUAGES\ES_Supplies.Dat.
    std::snprintf(path, sizeof path, "DATA\\CONFIG\\LANGUAGES\\%s_Supplies.Dat", LanguageCode);
    SuppliesTexts = LoadSuppliesTexts(path);

    constexpr char kStartImage[] = "data\\nuevo\\portadainicio.pcx";
    LoadingImage = LoadBlock(kStartImage, 16);
    if (!LoadingImage) AbortGame(GetText(6), GetFormat(14, "%s"), kStartImage);
    ProgressBarImage = LoadBlock("DATA\\MENU\\BarraProgreso.PCX", 16);
    ProgressFillImage = LoadBlock("DATA\\MENU\\FillBarraProgreso.PCX", 16);
    // The bar has two steps: the first runs from here to LoadingProgressStep and is drawn in
    // eighths, the second runs to DrawStartupStep(9) and is drawn in ninths. Adding or removing a
    // draw call means adjusting the divisors in StartupProgress.
    SetLoadingProgressTotal(2);
    DrawStartupStep(0);
    DrawStartupStep(1);
    for (const char* folder : {"GFX\\TEXTURAS\\", "DATA\\BOTS\\", "GFX4\\GFX\\TEXTURAS\\"}) SearchPath.Add(folder);
    DrawStartupStep(2);
    if (!ModelWorld.Init()) AbortGame(GetText(6), "%s", GetText(15));
    DrawStartupStep(3);
    LoadGeneradorTFF();
    DrawStartupStep(4);
    LoadBaseLayerImages();
    DrawStartupStep(5);
    InitAlphaTable();
    DrawStartupStep(6);
    // The clock counts whole seconds, so two clients started within the same second get the same
    // seed.
    SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
    // The generator's body paths are in place only for the two loads that follow;
    // RemoveGeneratorBodyPaths takes them out again, so a load that needs them belongs between the
    // two calls.
    if (!AddGeneratorBodyPaths()) AbortGame(GetText(6), "%s", GetText(28));
    DrawStartupStep(7);
    if (!CargarListaPresas()) AbortGame(GetText(6), "%s", GetText(28));
    DrawStartupStep(8);
    if (!CargarModelosMendas()) AbortGame(GetText(6), "%s", GetText(28));
    RemoveGeneratorBodyPaths();
    // From here StartupProgress counts in ninths and k begins again at 1. The eighth eighth of the
    // first step already stands where the second step begins, so the bar does not jump back.
    LoadingProgressStep();
    DrawStartupStep(1);
    InitializePing();
    InitInputFields();
    DrawStartupStep(2);
    LoadWinBitmaps();
    DrawStartupStep(3);
    LoadConsoleCommands();
    CreateConsoleWin();
    DrawStartupStep(4);
    // The banner and the driver's description are printed to the console, so both come after
    // CreateConsoleWin.
    PrintConsoleBanner();
    LogVideoDriver();
    DrawStartupStep(5);
    InitializeMouse();
    InstallScreenReport();
    DrawStartupStep(6);
    InitGameComs();
    DrawStartupStep(7);
    LoadAcceleratorKeys();
    DrawStartupStep(8);
    // Unlike the model loads above, a failure here is only logged and the start-up goes on.
    if (!LoadPickupTemplates()) ClientDebugLog("Fallo en LoadInfoGetItem");
    DrawStartupStep(9);
    // The last start-up step has been drawn, so the picture can go. The same global then holds the
    // menus' background, which FreeLoadingImages frees at shutdown.
    FreeBlock(LoadingImage);
    LoadingImage = LoadBlock("DATA\\MENU\\inicio menus.pcx", 16);
    const int kb = static_cast<int>(MemoryInUse() >> 10);
    ClientDebugLog("+-+-+-+---- Kernel Initialized using %d Kb ----+-+-+-+", kb);
    LogPrintf("\n+-+-+-+---- Kernel Initialized using %d Kb ----+-+-+-+", kb);
    // Measures the text, so the fonts must be loaded. A version text 100 pixels wide gives x = 539
    // and covers 539 to 638, leaving one column free at the right edge.
    VersionX = 640 - GetTextWidth(20, VersionString) - 1;
    KernelInitializing = 0;
}

void PrintConsoleBanner() {
    ConsolePrint(" ");
    ConsolePrint("%s - %s", GetText(1050), VersionString);
    ConsolePrint(LogSwitches.enabled ? "#nDebugLog is #fON" : "#nDebugLog is #dOFF");
    ConsolePrint(" ");
}

void InitNetworkLibrary() {
    // Installed before the library is given the window, so messages that arrive from then on
    // already pass through DispatchNetMessage.
    WindowHook = ChainWindowHook;
    if (!NetworkCommand(1081, reinterpret_cast<DWORD_PTR>(MainWindow))) AbortGame(GetText(6), "%s", GetText(572));
    // Kept as a signed number so that -1 can stand for not registered; ShutdownKernel unregisters
    // any value from 0 up.
    NetProcId = static_cast<int>(RegisterProc(KernelMessageProc));
}

void InitGameProcs() {
    // The slots are overwritten without a look at what they hold. ShutdownGameProcs has to run
    // before a second call, or the earlier ids are lost and those procedures can no longer be
    // unregistered.
    GameProcIds[0] = RegisterProc(ClientGameProc);
    GameProcIds[1] = RegisterProc(ADGameProc);
    GameProcIds[2] = RegisterProc(MusGameProc);
    GameProcIds[3] = RegisterProc(GameWinNetProc);
    ClientDebugLog("Initialized GameProcs");
}

void ShutdownGameProcs() {
    for (DWORD& id : GameProcIds) {
        // An id of 0 marks an empty slot. Each slot is zeroed after use, so calling this twice, or
        // without a session, unregisters nothing more.
        if (id) UnregisterProc(id);
        id = 0;
    }
    ClientDebugLog("Shutdown GameProcs");
}

void LogVideoDriver() {
    // Leaving here also skips the check of the depth mode at the end, not just the driver's
    // description.
    if (!CurrentVideo || !DDrawObject) return;
    LogPrintf("\n\nObteniendo informacion sobre el driver DirectDraw");
    LogPrintf("\n--------------------------------------------------\n");
    DDDEVICEIDENTIFIER2 id{};
    if (SUCCEEDED(DDrawObject->GetDeviceIdentifier(&id, 0))) {
        // The version is four 16-bit numbers packed in two 32-bit halves. A high half of
        // 0x0004000E and a low half of 0x000A1234 print as Product 4, Version 14, SubVersion 10,
        // Build 4660.
        const DWORD high = static_cast<DWORD>(id.liDriverVersion.u.HighPart), low = id.liDriverVersion.u.LowPart;
        ConsolePrint("Driver Name: %s", id.szDriver);
        ClientDebugLog("Description: %s", id.szDescription);
        ConsolePrint("Product: %d Version: %d SubVersion: %d Build: %d", static_cast<SHORT>(HIWORD(high)),
                     static_cast<SHORT>(LOWORD(high)), static_cast<SHORT>(HIWORD(low)), static_cast<SHORT>(LOWORD(low)));
        ClientDebugLog("Identifier of the manufacturer (0 = Unknown): %d", static_cast<int>(id.dwVendorId));
        ClientDebugLog("Identifier of the type of chipset (0 = Unknown): %d", static_cast<int>(id.dwDeviceId));
        ClientDebugLog("Identifier of the subsystem (0 = Unknown): %d", static_cast<int>(id.dwSubSysId));
        ClientDebugLog("(Typically, this means the particular board (0 = Unknown))");
        ClientDebugLog("Identifier of the revision level of the chipset (0 = Unknown): %d", static_cast<int>(id.dwRevision));
        ClientDebugLog("The Windows Hardware Quality Lab (WHQL) certification level for the device/driver pair.: %d",
                       static_cast<int>(id.dwWHQLLevel));
        ConsolePrint("--------------------------------------------------");
    } else {
        ConsolePrint("Could not get info for gfx driver");
    }
    // The depth mesh does not depend on ZBufferMode, so that value is looked at only without it.
    // Modes 0 to 7 have a text, -1 ends the program, and any other value prints nothing.
    if (AlternativeDepth) {
        ConsolePrint("%s", kZBufferVectorizeText);
    } else if (ZBufferMode == -1) {
        // A function that otherwise only reports can end the program here. It runs inside
        // InitKernel with KernelStarted already set, so the abort undoes the kernel as well.
        AbortGame(GetText(724), "%s", GetText(727));
    } else if (ZBufferMode >= 0 && ZBufferMode < 8) {
        ConsolePrint("%s", ZBufferModeText(ZBufferMode));
    }
}

void SaveClipCursor() { GetClipCursor(&SavedClip); }

void ClipCursorToWindow() {
    if (!CurrentVideo) return;
    // In a window the cursor is left free. In full screen the right and bottom edges are
    // exclusive, so a 640 by 480 picture keeps the cursor within 0 to 639 and 0 to 479.
    if (CurrentVideo->fullScreen) {
        const RECT r{0, 0, CurrentVideo->renderWidth, CurrentVideo->renderHeight};
        ClipCursor(&r);
    }
}

// A null rectangle lifts any confinement, so this may be called even if the cursor was never
// clipped.
void ReleaseClipCursor() { ClipCursor(nullptr); }

void InstallGameEntryPoints() {
    // These wrappers drop the int results of GameInit, GameRun and GameShutdown. A failed start-up
    // is therefore not reported by a return value but leaves through AbortGame.
    GameInitFunc = RunGameInit;
    GameRunFunc = RunGameRun;
    GameShutdownFunc = RunGameShutdown;
}

// ---- Shutdown and abort ----------------------------------------------------------------------

// The end of the program, one path for the quit (GameShutdown) and a fatal
// error (AbortGame): the kernel's program-long state (ShutdownKernel), then
// the engine's worlds, render, 3D device and video (GameDestroyAll).
void FreeProgram() {
    // The kernel goes first because its teardown still works on engine objects: it takes the face
    // camera out of BrenmoorWorld, which GameDestroyAll then deletes.
    ShutdownKernel();
    GameDestroyAll();
}

int GameRun() {
    LoopSwitch();
    return 1;
}

int GameShutdown() {
    LogPrintf("\n#################");
    LogPrintf("\n#  END PROGRAM  #");
    LogPrintf("\n#################");
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    LogPrintf("\nMemoria fisica libre %d", static_cast<int>(status.dwAvailPhys));
    FreeProgram();
    return 1;
}

void ShutdownKernel() {
    // Makes a second call do nothing. The flag is cleared before the work begins, so an abort
    // raised during the teardown does not start it over.
    if (!KernelStarted) return;
    KernelStarted = false;
    FreeSuppliesTexts();
    FreeBlockLists();
    FreeLoadingImages();
    ModelWorld.Delete();
    FreeConsoleCommands();
    CloseAllWins();
    // The windows have just been closed, so the pointer is cleared before anything can use a list
    // box that is gone.
    ConsoleListBox = nullptr;
    FreeFonts();
    ShutdownPing();
    ShutdownGameSound();
    FreeMouse();
    ShutdownGameComs();
    FreePickupTemplates();
    FreeWinBitmaps();
    NetworkCommand(1086);
    TakeFaceCameraFromGameWorld();
    FreeModelosMendas();
    FreeModelosPibas();
    // The bot model sets and the clothes layers' pixels go at game shutdown too.
    FreeBotModels();
    ReleaseClothesImages();
    if (NetProcId >= 0) UnregisterProc(static_cast<DWORD>(NetProcId));
    NetProcId = -1;
    // The abort path destroys the main window after this, and the messages that causes must no
    // longer be passed to the network library.
    WindowHook = nullptr;
    PackSet.Clear();
}

void GameDestroyAll() {
    // The language texts are gone from here on, which is why the log line in AbortTeardownKernel
    // uses a literal string.
    FreeLanMessages();
    FreeFadeTables();
    ReleaseClipCursor();
    BrenmoorWorld.Delete();
    // This test and the two on the video objects let an abort from part way through GameInit pass
    // over what was not brought up. The order runs against the start-up: world, render, 3D device,
    // video, then the engine itself.
    if (RENDER* render = EngineRender()) {
        render->DeleteLights();
        render->Delete();
    }
    if (CurrentVideo3D) ReleaseVideo3D();
    if (CurrentVideo) CurrentVideo->ReleaseVideo();
    EngineShutdown();
}

void AbortTeardownKernel() {
    // The connection is closed while the kernel and the network library's hook are still in place;
    // FreeProgram takes them away next.
    if (GameConnection) CloseGameConnection();
    FreeProgram();
    // Measured after everything has been freed, so the figure shows what the teardown left
    // allocated.
    LogPrintf("\nALL DESTROYED! MEMORIA EN USO: %ld", MemoryInUse());
    // Comes last because the render, the 3D device and the video set up on this window are
    // released first.
    DestroyMainWindow();
}

// ---- Messages and quitting -------------------------------------------------------------------

DWORD KernelMessageProc(HWND, UINT message, WPARAM, DWORD_PTR, DWORD) {
    // The close request does not destroy the window here. It goes through QuitGame, so LoopSwitch
    // returns and the ordinary shutdown can follow.
    if (message != WM_CLOSE) return 1;
    QuitGame();
    return 0;
}

void QuitGame() {
    ClientDebugLog("Quitting the game");
    // Set before the quit message is posted: once the running screen ends, LoopSwitch reads this
    // value, and an unchanged one would start the same screen again.
    game_status = SALIR_DE_JUEGO;
    PostQuitMessage(0);
}

// ---- The state loop --------------------------------------------------------------------------

GameScreen GameScreens[kGameScreenCount] = {
    {"BRENMOOR", nullptr, MainWorldFrame, nullptr, &EndWorldLoop},
    {"AJEDREZ", InitAD, FrameAD, EndAD, &EndADFlag},
    {"DAMAS", InitAD, FrameAD, EndAD, &EndADFlag},
    {"MUS", InitMus, FrameMus, EndMus, &EndMusFlag},
    {"POKER", InitMus, FrameMus, EndMus, &EndMusFlag},
    {"GENERADOR", InitGeneradorDePersonajes, FrameGenerador, EndGenerador, &Generador.GeneradorDone},
    {"MENU", InitMenu, FrameMenu, EndMenu, &MenuDone},
    {"CONEXION", InitConexion, FrameConexion, EndConexion, &ConnectionDone},
    {"SALIR_DE_JUEGO", nullptr, nullptr, nullptr, nullptr},
    {"AUX_LOOP", InitAuxLoop, FrameAuxLoop, EndAuxLoop, &EndAuxLoopFlag},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"INFO_MODELOS", InitInfoModelos, FrameInfoModelos, EndInfoModelos, &ChoiceDone},
    {"CREAR_NUEVA_CUENTA", InitNuevaCuenta, FrameNuevaCuenta, EndNuevaCuenta, &NewAccountDone},
    {"LOGIN_CONEXION", InitLoginConexion, FrameLoginConexion, EndLoginConexion, &LoginScreenDone},
    {"COMBATE", InitCombate, FrameCombate, EndCombate, &Combat.EndCombateFlag},
    {nullptr, nullptr, FrameDisconnected, EndDisconnected, &DisconnectDone},
};

namespace {

void RunScreen(const GameScreen& screen) {
    // The flag may still be set from the screen's last run. MainWorldFrame, for one, returns 0 as
    // soon as EndWorldLoop is set, so without this a second visit would end at once.
    if (screen.endFlag) *screen.endFlag = 0;
    ExecuteLoop(screen.init, screen.frame, screen.exit, kScreenFrameFlags);
}

}  // namespace

// Each pass runs one screen from start to end. The value of game_status is copied into status at
// the top, and the screen may change game_status meanwhile to name the next one; if it does not,
// the same screen starts again.
void LoopSwitch() {
    for (;;) {
        ClientDebugLog("************* Entering Loop Switch, game_status==%d", game_status);
        CloseConsole();
        // The frame timing starts afresh, so the time spent leaving one screen and entering the
        // next is not counted as a frame of the new one.
        FrameRate = 0.0f;
        FrameCounter = 0;
        LastFrameTime = GetTimer();
        SetHoverText(nullptr);
        const GameStatus status = game_status;
        // Tested before the table is used, since this value's row has no callbacks to run.
        if (status == SALIR_DE_JUEGO) {
            LogPrintf("\n*** ProcessLoops (SALIR_DE_JUEGO) *****");
            return;
        }
        // The limits are checked before GameScreens is indexed. SIN_PANTALLA lies within them, but
        // its row is entirely null and so needs its own test.
        if (status < BRENMOOR || status >= kGameScreenCount || status == SIN_PANTALLA) {
            // No screen has this value: the loop would spin without taking a
            // message. The player is taken back to the main menu.
            ClientDebugLog("game_status %d has no screen: back to the menu", status);
            game_status = MENU;
            continue;
        }
        const GameScreen& screen = GameScreens[status];
        switch (status) {
        case BRENMOOR:
            ClientDebugLog("*** Handling new loop for BRENMOOR");
            // The row for BRENMOOR has neither an init nor an exit callback; what the world screen
            // sets up and takes down around its frames stands here instead.
            AlphaScale = 1.0f;
            if (CurrentRender) CurrentRender->world = &BrenmoorWorld;
            OpenPanel(1);
            ShowWorldHud();
            ClientDebugLog("*** ExecuteLoop...");
            RunScreen(screen);
            // The work is in the condition: panels are closed one at a time until ClosePanel
            // reports that none is left, which covers panel 1 opened above and those the player
            // opened since.
            while (ClosePanel()) {
            }
            HideWorldHud();
            break;
        case AJEDREZ:
        case DAMAS:
        case MUS:
        case POKER:
            // Relies on the order of the GameStatus values: of the four that come here, AJEDREZ
            // and DAMAS must stay below MUS and POKER.
            LogPrintf(status <= DAMAS ? "\nProcessLoops (AJEDREZ/DAMAS)" : "\nProcessLoops (MUS/POKER)");
            // The chat stays visible during a mini-game. The window may not exist, hence the test.
            if (WindowRec* chat = FindWin(kChatWin)) chat->desc.hidden = 0;
            RunScreen(screen);
            // A mini-game has a world of its own active while it runs, so the main one is made
            // active again before the next screen starts.
            SetActiveWorldMain();
            break;
        case CONEXION:
            // These are the steps of RunScreen written out with log lines between them; a change
            // to RunScreen has to be repeated here.
            if (screen.endFlag) *screen.endFlag = 0;
            ClientDebugLog("Entrando en LoopConexión (game_status for CONEXION == %d)", game_status);
            ExecuteLoop(screen.init, screen.frame, screen.exit, kScreenFrameFlags);
            // By now game_status usually differs from status: it names the screen that the next
            // pass will run.
            ClientDebugLog("Saliendo de LoopConexion (game_status now %d", game_status);
            break;
        case LOGIN_CONEXION:
            LogPrintf("\n*** ProcessLoops (%s) *****", screen.name);
            RunScreen(screen);
            ClientDebugLog("Saliendo de LoopLoginConexion");
            break;
        case GENERADOR:
        case MENU:
        case AUX_LOOP:
            LogPrintf("\nProcessLoops (%s)", screen.name);
            RunScreen(screen);
            break;
        case COMBATE:
            LogPrintf("\n*** ProcessLoops (COMBATE)");
            RunScreen(screen);
            break;
        case DESCONECTADO:
            RunScreen(screen);
            break;
        default:  // INFO_MODELOS, CREAR_NUEVA_CUENTA
            LogPrintf("\n*** ProcessLoops (%s) *****", screen.name);
            RunScreen(screen);
            break;
        }
    }
}

