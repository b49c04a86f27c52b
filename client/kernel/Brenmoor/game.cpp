// The game world's set-up when the first room's parameters arrive, and its
// tear-down when the game-server connection ends.

#include <cstdio>
#include <ctime>

#include "Orvane/Camera.h"
#include "Orvane/Lights.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Render.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "client/frontend/Cara.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameObjects.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/services/log.h"
#include "client/toolkit/GameInput.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/GameMouse.h"
#include "client/gameplay/GameSound.h"
#include "client/toolkit/HoverText.h"
#include "client/gameplay/Panels.h"
#include "client/gameplay/Relations.h"
#include "client/gameplay/SoundEnv.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/ConsoleCommand.h"
#include "client/kernel/config.h"
#include "client/services/kernelvornhal.h"
#include "client/minigames/BoardGame.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/windows/GameActions.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "client/world/blood.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "client/world/fx.h"
#include "client/world/iapath.h"
#include "client/world/particle.h"
#include "client/world/zone.h"
#include "platform/d3d.h"
#include "platform/rand.h"

namespace {

// Where the character in play keeps its name and its appearance.
constexpr int kCharacterNameAt = 2, kCharacterNameSize = 12, kCharacterAspectAt = 41;

// The loading screen of the game's start at the k-th ninth of the current step.
void DrawGameLoading(int k, int present) {
    // Integer arithmetic in thousandths: the finished steps give the base, and k adds that many
    // ninths of one step. With LoadingTotal 10, LoadingStep 4 and k 3 it yields 400 + 33 = 433. At
    // k 9 the sum is 500, exactly where the next step starts, so the bar does not jump between
    // steps. LoadingTotal must not be zero.
    const int progress = LoadingStep * 1000 / LoadingTotal + k * 1000 / (LoadingTotal * 9);
    DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, progress, present);
}

// Keys a shadow material of the active world on white, or warns that it is missing.
void KeyShadowMaterial(const char* name) {
    LogPrintf("\nSetting colorkey of material [%s]", name);
    MATLIB* library = ActiveWorld ? ActiveWorld->materialLibrary : nullptr;
    SmartPtr<MATERIAL>* handle = library ? library->FindHandle(name) : nullptr;
    // The name can have a handle whose material is null, so both levels are tested. A missing
    // world, library or handle ends in the same warning, and loading goes on.
    if (handle && *handle) {
        (*handle)->SetColorKey(0xFFFFFF);
    } else {
        LogPrintf("\nWARNING: Material %s not found", name);
    }
}

}  // namespace

// Failures inside end in AbortGame, so the result is 1 whenever this returns. The order matters:
// the state is reset first, ClientWakeUp then creates the worlds and the player, and the light and
// camera are added to what it made. The room load comes last.
int InitMainGame() {
    LoadIgnoreList();
    LoadingProgressStep();
    DrawGameLoading(0, 0);
    DrawGameLoading(0, 1);
    plat::srand(static_cast<unsigned>(std::time(nullptr)));
    // Has to precede ClientWakeUp, because it sets ClientEntity to null and would otherwise lose
    // the player entity created there.
    ResetMainGameState();
    InitCombatArenaTable();
    AlphaScale = 1.0f;
    ClientWakeUp();
    AddDefaultLight();
    // Checked after ClientWakeUp, which adds FaceCamera when there is one. The default camera
    // covers the case where the world still has none.
    if (BrenmoorWorld.cameraCount == 0) BrenmoorWorld.CreateDefaultCamera();
    // RenderRoomWorld draws whatever world is stored here, independently of ActiveWorld.
    if (CurrentRender) CurrentRender->world = &BrenmoorWorld;
    // ClientWakeUp draws ninths 1 to 3 itself, so the count resumes at 4.
    DrawGameLoading(4, 1);
    LogPrintf("\nInicializando entorno de sonido ");
    LoadInterfaceSounds();
    InitSoundEnv();
    DrawGameLoading(5, 1);
    BuildHud();
    DrawGameLoading(6, 1);
    LogPrintf("\n#################");
    LogPrintf("\n# START PROGRAM #");
    LogPrintf("\n#################");
    InitPathFinder();
    LoadOctagonModel();
    DrawGameLoading(7, 1);
    if (!LoadClickMarkers()) AbortGame(GetText(6), "%s", GetText(16));
    DrawGameLoading(8, 1);
    GameInput.SetFocus(1, 1);
    if (!LoadStatusIcons()) AbortGame(GetText(6), "%s", GetText(17));
    DrawGameLoading(9, 1);
    InitializeClientPlayer();
    const FirstRoomRecord* room = FirstRoomData;
    // The next statement reads through room, so this relies on AbortGame not coming back.
    if (!room) AbortGame(GetText(6), "%s", "Can't initialize game\n\nNULL FirstRoomData");
    LoadNetRoom(room->roomId, room->accessMask, room->loadName, room->doorName, room->explicitPosition, room->x, room->y,
                room->z, room->heading);
    return 1;
}

// The zone, entity and label pointers are just set to null and nothing they point to is deleted,
// so a loaded zone must already be gone, as FreeMainGame leaves it. With EndWorldLoop at 0
// MainWorldFrame reports that the loop goes on, and with RoomRunning at 0 it draws no room.
void ResetMainGameState() {
    EndWorldLoop = 0;
    CurZone = nullptr;
    EntityList = {};
    ClientEntity = nullptr;
    RoomLabel = nullptr;
    RoomRunning = 0;
    GameInvitationPending = 0;
    ResetPanelState();
    InterfaceMode = 1;
    InterfaceAction = IA_NONE;
}

// Prepares both worlds, then the player, then what hangs on the main world. Needs ClientCharacter
// to be filled in already, since the name and appearance are read from it.
void ClientWakeUp() {
    if (!BrenmoorWorld.Init()) AbortGame(GetText(6), "%s", GetText(18));
    ActiveWorld = &BrenmoorWorld;
    CombatZone = nullptr;
    if (!CombatWorld.Init()) AbortGame(GetText(6), "%s", GetText(18));
    CombatWorld.fog.SetColor(D3DRGBA(255, 255, 255, 0));
    CombatWorld.fog.on = 0;
    LoadCombatModels();
    // Set again after the combat set-up, so that later steps working through ActiveWorld, such as
    // SetShadowColorKeys and AddDefaultLight, reach the main world whatever the calls above left
    // there.
    ActiveWorld = &BrenmoorWorld;
    if (CurrentVideo)
        CurrentVideo->SetViewport(0, 0, static_cast<float>(CurrentVideo->renderWidth),
                                  static_cast<float>(CurrentVideo->renderHeight), 25.0f, 7000.0f);
    BrenmoorWorld.ambient[1] = BrenmoorWorld.ambient[2] = BrenmoorWorld.ambient[3] = 100;
    BrenmoorWorld.fog.Set(0.4f, D3DRGBA(32, 46, 92, 0));
    // Cleared after Set, so the fog's values are stored but it starts switched off.
    BrenmoorWorld.fog.on = 0;
    if (FaceCamera) BrenmoorWorld.AddCamera(FaceCamera);
    DrawGameLoading(1, 1);
    // The character in play: its name (bounded here) and its appearance.
    char nick[kCharacterNameSize + 1] = {};
    // The name field is 12 bytes and may be full with no terminator. The precision stops the read
    // at its end, before the bytes that follow, and the extra byte of nick holds the terminator.
    std::snprintf(nick, sizeof nick, "%.*s", kCharacterNameSize,
                  reinterpret_cast<const char*>(ClientCharacter + kCharacterNameAt));
    const float origin[3] = {0, 0, 0};
    // The entity starts at the world's origin. The first room's coordinates are passed on later,
    // by InitMainGame's call to LoadNetRoom.
    ClientEntity = CreatePlayerEntity(nick, origin, ClientCharacter + kCharacterAspectAt, 1);
    if (!ClientEntity) AbortGame(GetText(6), "%s", GetText(19));
    DrawGameLoading(2, 1);
    // Sets bits 1, 2 and 3 (2 + 4 + 8) and keeps the other flags.
    ClientEntity->flags |= 0xE;
    if (BedFlag) {
        ClientDebugLog("  > Performing ClientWakeUp");
        // SkipWakeUpAnimation tests for this status before it lets Escape cut the animation short.
        ClientEntity->Status = kEntityWakeUp;
    } else {
        ClientDebugLog("  > Is our FirstRoom without wakeup");
        PlayEntityIdle(ClientEntity);
        ClientEntity->Status = kEntityStop;
    }
    DrawGameLoading(3, 1);
    LoadDoorStyles();
    SetShadowColorKeys();
}

// One direction serves two lights: one belonging to the active world, with colours on a scale
// where 200 is used, and one in the renderer, with fractions such as 0.9. The renderer's slot is
// kept in CharacterLightSlot until FreeMainGame resets it. Either part is skipped when its world
// or renderer is missing.
void AddDefaultLight() {
    const VECTOR direction{150.0f, -240.0f, -300.0f};
    if (ActiveWorld) {
        if (LIGHT* light = ActiveWorld->AddLight(direction.x, direction.y, direction.z)) {
            light->SetColor(200.0f, 200.0f, 200.0f, 1.0f);
            light->flags |= 4;
        }
    }
    if (RENDER* render = CurrentRender)
        CharacterLightSlot = render->SetLight(COLOR(0.9f, 0.9f, 0.9f, 1.0f), COLOR(0.0f, 0.0f, 0.0f, 1.0f),
                                              COLOR(0.1f, 0.1f, 0.1f, 1.0f), direction);
}

void SetShadowColorKeys() {
    KeyShadowMaterial("Sombra");
    KeyShadowMaterial("SombraReal");
}

// Undoes InitMainGame and the session that followed. Zones, windows and effects are released
// before the two worlds, and the worlds before the renderer's lights.
void FreeMainGame() {
    if (CombatZone) {
        // The combat world is made active while its zone is deleted, so anything the destructor
        // does through ActiveWorld applies to the right world. The main world is put back for the
        // rest of the tear-down.
        ActiveWorld = &CombatWorld;
        delete CombatZone;
        CombatZone = nullptr;
        ActiveWorld = &BrenmoorWorld;
    }
    FreeSuppliesInfo();
    while (RecentNames) RemoveRecentName(RecentNames);
    FreeIgnoreList();
    FreeCombatArenaTable();
    ShutdownGameProcs();
    SetBusyCursor(0);
    SetHoverText(nullptr);
    FreeFirstRoomData();
    FreeQueuedRoomLoad();
    ClientDebugLog("FirstRoomData killed");
    RemoveAllActionZones();
    ClientDebugLog("All HotZones killed");
    RemoveAllPlayerComs();
    ClientDebugLog("All PlayerComs killed");
    FreeNPCInfo();
    ClientDebugLog("NPCList killed");
    CloseHudWindows();
    // The work is in the condition: each call closes a panel until one returns 0.
    while (ClosePanel()) {
    }
    StopFollowPlayer();
    FreeRoomBoxCache();
    ClientDebugLog("Cached ClientRooms killed");
    FreeClassInfo();
    ReleaseFaceImages();
    ClientDebugLog(" desalojando zone");
    // Deleting null does nothing, so this also holds when no room was loaded. The pointer is
    // cleared at once because more tear-down steps follow.
    delete CurZone;
    CurZone = nullptr;
    ClientDebugLog("Current Zone killed");
    FreeMapInfo();
    ClientDebugLog("ServerMap killed");
    FreeObjectTypes();
    ClientDebugLog("ObjectsInfo killed");
    ClosePlayerListWin();
    CloseNickListWindow();
    FreeGameItemLists();
    WriteIniInt("GameFlags", "ChatIgnore", ChatIgnore);
    WriteIniInt("GameFlags", "EventIgnore", EventIgnore);
    WriteIniInt("GameFlags", "ChatMode", ChatMode);
    WriteIniString("GameFlags", "ChatModeNick", ChatModeNick);
    FreeHud();
    ClientDebugLog("InGameWindows killed");
    FreeClanMemberList();
    FreeClanList();
    FreeSocialLists();
    FreeDoorStyles();
    ClientDebugLog("DoorAnis killed");
    // Detached before the world is deleted. FaceCamera itself keeps its value, and the next
    // ClientWakeUp adds it again.
    if (FaceCamera) BrenmoorWorld.RemoveCamera(FaceCamera);
    FreeAllFx();
    ClientDebugLog("FXComplexes killed");
    FreeParticleSystems();
    ClientDebugLog("Emitters killed");
    FreeBloodSplats();
    ClientDebugLog("Bloods killed");
    FreeStatusIcons();
    ClientDebugLog("ActionItems killed");
    FreeOctagonModel();
    FreeZoneGlobalObject();
    BrenmoorWorld.Delete();
    CombatWorld.Delete();
    if (CurrentRender) CurrentRender->DeleteLights();
    // The slot number means nothing once the renderer's lights are deleted, so it goes back to -1.
    CharacterLightSlot = -1;
    ClientDebugLog("3DWorld and Lights killed");
    LogPrintf("\nFinalizando entorno de sonido");
    FreeGameSounds();
    StopSoundEnv();
    ClientDebugLog("EnvSound killed");
    FreePathFinder();
    GameInput.KillFocus();
    NetState = NETSTATE_NONE;
    ConsolePrint("#d[[ Offline ]]");
    ConsolePrint(" ");
    ClientDebugLog("...ok");
    PrintConsoleBanner();
    ConsolePrint(" ");
}
