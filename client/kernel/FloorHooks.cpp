// The game floor's side of the hooks: what the world, the toolkit and the
// services ask of the game, wired by InstallFloorHooks before the first screen runs.

#include <cstdlib>
#include <cstring>
#include <string>

#include "KVDLibrary/KVD.h"
#include "Orvane/SkinnedComplex.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/frontend/InfoModelos.h"
#include "client/frontend/Menu.h"
#include "client/frontend/NuevaCuenta.h"
#include "client/gameplay/ClanWindows.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameDoors.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/GameObjects.h"
#include "client/windows/GameSound.h"
#include "client/gameplay/Panels.h"
#include "client/gameplay/Relations.h"
#include "client/windows/SoundEnv.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/minigames/MiniGames.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/ConsoleCommand.h"
#include "client/kernel/config.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/services/settings.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameActions.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "client/windows/ObjectRows.h"
#include "client/windows/TextWindows.h"
#include "client/windows/WornEquipment.h"
#include "client/windows/WindowsHooks.h"
#include "client/world/StateLoop.h"
#include "client/world/WorldHooks.h"
#include "client/world/entity.h"
#include "client/world/sys_entity.h"
#include "client/windows/GameWinId.h"
// Card table and ambient sound hooks.
#include "ZRN2Library/ZRN2.h"
#include "client/net/GameNetworkComs.h"
// gameplay: the front end and the mini-games its hooks reach.
#include "client/frontend/NuevaCuenta.h"
#include "client/gameplay/GameplayHooks.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
// The network client's NPC figures, actions, doors and login screens.
#include <strings.h>
#include "client/windows/HotZoneWin.h"
#include "client/windows/MessageWin.h"

namespace {

// The characters of a line from its third up to the first '.'.
std::string FromThirdToDot(const char* line) {
    if (std::strlen(line) < 2) return {};
    std::string s(line + 2);
    const auto dot = s.find('.');
    if (dot != std::string::npos) s.resize(dot);
    return s;
}

// The number between a line's '[' and ']'.
DWORD BracketNumber(const char* line) {
    const char* open = std::strchr(line, '[');
    return open ? static_cast<DWORD>(std::strtoul(open + 1, nullptr, 10)) : 0;
}

// Both held flags of the left button, the screens' and the toolkit's.
void ClearLeftButton() { MouseState.LeftDown = MouseState.LeftClick = MouseState.WinLeftDown = 0; }

// The list items whose click means something to the game (the toolkit's ClickListItem).
void GameListItemClicked(WindowRec* win, const char* text) {
    const std::string line(text);
    switch (win->desc.id) {
    case 3:
        RequestGotoFromListLine(line.c_str());
        ClearLeftButton();
        break;
    case 4: {
        const int n = std::atoi(FromThirdToDot(line.c_str()).c_str());
        SendChangeAspect(255, n);
        CloseWin(win);
        ClearLeftButton();
        break;
    }
    case 62:
        if (ServerEntry* server = FindServerById(BracketNumber(line.c_str()))) LeaveLoginServer(server);
        CloseWin(win);
        break;
    case 65: {
        ClientDebugLog("CLICKED COMBATZONE: <%s>", line.c_str());
        const std::string arena = FromThirdToDot(line.c_str());
        CloseWin(win);
        if (game_status == COMBATE && !ReloadCombatZone(arena.c_str()))
            AbortGame(GetText(6), GetFormat(14, "%s"), arena.c_str());
        break;
    }
    default: break;
    }
}

// The wheel over no list box moves the combat camera during a fight.
void GameWheel(bool up, int lines) {
    if (game_status != COMBATE) return;
    for (int i = 0; i < 2 * lines; ++i) MoveCombatCamera(up ? 1 : 2);
}

// The typing sounds of the input line play only on the screens that type
// without the world's noise; a field taking the focus plays its sound anywhere.
void GameTypingSound(int index, bool screenOnly) {
    if (screenOnly && !(game_status == GENERADOR || game_status == MENU || game_status == INFO_MODELOS)) return;
    if (index >= 0 && index < kTypingSamples && TypingSamples[index]) PlaySample(TypingSamples[index], FALSE);
}

bool GameCaretHidden() { return game_status == LOGIN_CONEXION; }

void GameNoteAppended(const char* line) {
    if (FindWin(kTextFileWin)) WinListPrintf(kTextFileWin, "%s", line);
    ChatPrintf(0, GetFormat(951, "%s"), GetText(756));
}

// ---- What the world asks of the game ----

bool GameInMainWorld() { return game_status == BRENMOOR; }
bool GameFrameEmbedded() { return WorldFrameEmbedded != 0; }
void GameLoadingSteps(int* step, int* total) { *step = LoadingStep, *total = LoadingTotal; }
void GameDrawZoneLoading(const char* line, int progress, int present) {
    DrawLoadingScreen(nullptr, nullptr, line, 6, 320, 410, 1, progress, present);
}
int GameMusicSeconds() { return MusicSeconds; }
WorldRoomCell GameRoomCell() {
    WorldRoomCell room;
    room.isCell = RoomIsCell, room.isModule = RoomIsModule;
    room.floor = RoomFloor, room.module = RoomModule, room.cell = RoomCell;
    return room;
}
BYTE GameRoomAccessMask() { return RoomAccessMask; }
WORLD* GameCombatWorld() { return &CombatWorld; }
int GameCharacterLightSlot() { return CharacterLightSlot; }
COMPLEX* GameCreateHead(BYTE* aspect, int lod) { return CreateHeadFromAspect(aspect, lod); }
void GameLoadModelSet(ModelAnimSet* set) {
    if (!IsModelAnimSetLoaded(set)) LoadBotModel(set->name, set, 0, 1, false);
}
const char* GameModelSetName(const ModelAnimSet* set) { return set->name; }
COMPLEX* GameModelSetLevel(ModelAnimSet* set, int lod) { return set->lod[lod]; }

void InstallWorldHooks() {
    WorldGame.inMainWorld = GameInMainWorld;
    WorldGame.frameEmbedded = GameFrameEmbedded;
    WorldGame.loadingSteps = GameLoadingSteps;
    WorldGame.drawLoadingScreen = GameDrawZoneLoading;
    WorldGame.loadingProgressStep = LoadingProgressStep;
    WorldGame.openConsole = OpenConsole;
    WorldGame.ambientSound = PlayAmbientEnv;
    WorldGame.musicSeconds = GameMusicSeconds;
    WorldGame.playRandomTrack = PlayRandomCDTrack;
    WorldGame.stepSounds = PlayStepSounds;
    WorldGame.roomCell = GameRoomCell;
    WorldGame.roomAccessMask = GameRoomAccessMask;
    WorldGame.inFight = InFight;
    WorldGame.combatWorld = GameCombatWorld;
    WorldGame.characterLightSlot = GameCharacterLightSlot;
    WorldGame.playerBelowHalfHealth = IsPlayerBelowHalfHealth;
    WorldGame.fighterBelowHalfHealth = IsFighterBelowHalfHealth;
    WorldGame.removeFromCombat = RemoveEntityFromCombat;
    // The arena's zone swap for a room entity's walk during a fight.
    WorldGame.combatRunning = [] { return Combat.CombatRunning != 0; };
    WorldGame.useRoomWorld = UseRoomWorld;
    WorldGame.useCombatWorld = UseCombatWorld;
    WorldGame.createHead = GameCreateHead;
    WorldGame.releaseAspectImages = ReleaseAspectImages;
    WorldGame.aspectAnimSet = GetAspectAnimSet;
    WorldGame.modelAnimSet = GetModelAnimSet;
    WorldGame.loadModelSet = GameLoadModelSet;
    WorldGame.modelSetName = GameModelSetName;
    WorldGame.modelSetLevel = GameModelSetLevel;
    WorldGame.firstActor = FirstPlayerCom;
    WorldGame.nextActor = NextPlayerCom;
    WorldGame.actorEntity = PlayerComEntity;
    WorldGame.actorLabel = PlayerComLabel;
    WorldGame.isDeadMob = IsPlayerComDeadMob;
    WorldGame.resetMobPose = ResetMobPose;
    WorldGame.hidesShadow = PlayerComHidesShadow;
    WorldGame.isWatchingMob = IsPlayerComWatchingMob;
    // The character generator's model loader hands its turn animations to the entities.
    PrepareTurnAnimations = PrepareEntityTurnAnimations;
}

// The hover text's owner is the entity the world interface picked; it stands
// above the owner's head, and the hot-zone label is drawn beside it.
void InstallHoverTextHooks() {
    HoverTextGame.pickedEntity = [] { return PickedEntity; };
    HoverTextGame.screen = [] { return static_cast<int>(game_status); };
    HoverTextGame.headScreenPos = GetEntityHeadScreenPos;
    HoverTextGame.hotZoneLabel = [] { return HotZoneLabel; };
}

// The room server's answers for the mini-games reach their procedures as
// game events: the board games' (host 5005 checkers, 5006 chess; 5009 the
// join) posted to the main window, the card table's (host 5007 Poker, 5008
// Mus; 5010 the join) through the game notifications.
void PostMiniGameEvent(int event) {
    switch (event) {
    case 5005:
    case 5006:
    case 5009:
        if (PostMessageA(MainWindow, static_cast<UINT>(event), 0, 0)) return;
        break;
    case 5007:
    case 5008:
    case 5010: NotifyGame(static_cast<UINT>(event), 0, 0, 0); return;
    default: break;
    }
    ClientDebugLog("Game event %d not posted", event);
}

// ---- What the network client asks of the game: NPC figures, actions, doors, login screens ----

// The bot model sets of the server's NPC information replace the earlier ones.
void ReplaceBotModelSets(char* const* models, WORD modelCount) {
    for (DWORD i = 0; BotModelSets && i < BotModelSetCount; ++i) FreeModelAnimSet(&BotModelSets[i]);
    delete[] BotModelSets;
    BotModelSets = new ModelAnimSet[modelCount ? modelCount : 1];
    BotModelSetCount = modelCount;
    for (WORD i = 0; i < modelCount; ++i)
        if (!InitModelAnimSet(models[i], &BotModelSets[i]))
            AbortGame("ERROR", "Can't load <DATA\\BOTS\\%s_x.QLN>", models[i]);
}

// The last bot model set of that name, or null.
ModelAnimSet* BotModelSetNamed(const char* name) {
    ModelAnimSet* found = nullptr;
    for (DWORD m = 0; m < BotModelSetCount; ++m)
        if (strcasecmp(BotModelSets[m].name, name) == 0) found = &BotModelSets[m];
    return found;
}

ModelAnimSet* ActionBotSet(int index) {
    if (index < 0 || index >= kActionBotCount) return nullptr;
    // The hot zones' figure models are loaded when the first one is needed.
    if (!IsModelAnimSetLoaded(&ActionBotSets[index])) {
        ClientDebugLog("*** Loading HotZone Models...");
        LoadActionBotModels();
    }
    return &ActionBotSets[index];
}

// The own player's door opens and closes behind it.
void PassDoorBehind(ENTITY* client, BYTE door) {
    NewGC_OPENDOOR(client, 1, kDoorLeaving, door);
    VECTOR point;
    GetDoorFloorPosition(&point, door);
    NewGC_CLOSEDOOR(client, 1, kDoorLeaving, door, point);
}

void EndFrontScreen(int status) {
    switch (status) {
    case INFO_MODELOS: ChoiceDone = 1; break;
    case CREAR_NUEVA_CUENTA: NewAccountDone = 1; break;
    case GENERADOR: Generador.GeneradorDone = 1; break;
    default: break;
    }
}

void TakeCharacterObjects(const std::vector<ObjectEntry>& objects) {
    FreeInvItemList(&InventoryItems, &InventoryItemCount);
    for (const ObjectEntry& o : objects) {
        const ObjectSlot slot{o.id, o.count, o.data};
        AddInvItemCopy(&InventoryItems, &InventoryItemCount, &slot);
    }
}

// A lost link: the screen running above the world is left.
void LeaveScreenForLostLink() {
    switch (game_status) {
    case AJEDREZ:
    case DAMAS: QuitAD(); break;
    case MUS:
    case POKER: QuitMus(); break;
    case MENU:
        if (MenuState == 4) {
            MenuDone = 1;
            game_status = BRENMOOR;
        }
        break;
    case AUX_LOOP: CloseAuxWindow(); break;
    case COMBATE:
        Combat.EndCombateFlag = 1;
        game_status = BRENMOOR;
        break;
    default: break;
    }
}

// The services: the fatal exit's teardown and the note log.
void InstallServicesHooks() {
    AbortTeardown = AbortTeardownKernel;
    NoteAppended = GameNoteAppended;
}

// The toolkit: what windows, list boxes, the input line, the hover text and the loading screen ask of the game.
void InstallToolkitHooks() {
    WinToolkit.listItemClicked = GameListItemClicked;
    WinToolkit.wheel = GameWheel;
    WinToolkit.typingSound = GameTypingSound;
    WinToolkit.caretHidden = GameCaretHidden;
    WinToolkit.inputLineColour = GetChatModeColour;
    WinToolkit.focusChat = FocusChatInput;
    WinToolkit.focusForScreen = SetInputFocusForState;
    WinToolkit.keyboardProc = KeyboardInputProc;
    InstallHoverTextHooks();
    LoadingScreenGame.hidden = [] { return NoLoadingScreen || RoomLoadingInBackground; };
    LoadingScreenGame.starting = [] { return KernelInitializing != 0; };
    LoadingScreenGame.version = [] { return static_cast<const char*>(VersionString); };
    LoadingScreenGame.integrityRoom = [](std::uint32_t index, const char** name, const char** loadName) {
        if (index >= RoomInfoCount || !RoomInfoTable) return false;
        *name = RoomInfoTable[index].name;
        *loadName = RoomInfoTable[index].loadName;
        return true;
    };
}

// The world: what the world asks of the game, and the state loop's calls the game's folders make.
void InstallWorldFloorHooks() {
    InstallWorldHooks();
    StateLoop.initGameProcs = InitGameProcs;
    StateLoop.initMainGame = InitMainGame;
    StateLoop.freeMainGame = FreeMainGame;
    StateLoop.quitGame = QuitGame;
    StateLoop.mainWorldFrame = MainWorldFrame;
    StateLoop.nestedWorldFrame = NestedWorldFrame;
    StateLoop.miniGameNetState = MiniGameNetState;
    StateLoop.drawRoomView = DrawRoomView;
    StateLoop.renderRoomWorld = RenderRoomWorld;
    StateLoop.restoreLostSurfaces = RestoreLostSurfaces;
    StateLoop.setShadowColorKeys = SetShadowColorKeys;
}

// The network client: its chat and console lines, and what it asks of the windows, the game and the screens.
void InstallNetHooks() {
    // The network client's lines and its console.
    NetChat.chatLine = [](unsigned char channel, const char* line) { ChatPrintf(channel, "%s", line); };
    NetChat.consoleLine = [](const char* line) { ConsolePrintf("%s", line); };
    NetChat.openConsole = OpenConsole;
    NetGame.showSelectedClassName = ShowSelectedClassName;
    NetGame.startClientSearch = StartClientSearch;
    NetGame.faceCamera = [] { return FaceCamera; };
    NetGame.textTexture = CreateTextTexture;
    NetGame.nameColour = GetPlayerNameColour;
    NetGame.clientActionKind = ClientActionKindNow;
    NetGame.wearsObject = IsObjectEquipped;
    NetGame.stopFollowPlayer = StopFollowPlayer;
    NetGame.doorFloorPosition = GetDoorFloorPosition;
    NetGame.passDoorCallback = SendPassDoor_CALLBACK;
    NetGame.buffParticles = LaunchBuffParticles;
    NetGame.headMarker = AddHeadMarker;
    NetGame.combatSound = PlayCombatSound;
    // The room packets and actor status (RoomLoading, RoomPlayers, ActorStatus);
    // the arena's places and the doors are set with the game packets' hooks below.
    NetGame.openChatWin = [] { OpenChatWin(); };
    NetGame.dropCombatArenaForRoom = DropCombatArenaForRoom;
    NetGame.refreshPlayerInList = RefreshPlayerInList;
    NetGame.buildRoomTitle = BuildRoomTitle;
    NetGame.updateRoomTitle = UpdateRoomTitle;
    NetGame.updateRoomCompanyIcon = UpdateRoomCompanyIcon;
    // What GameProc, GameNetwork, Social and Supplies ask of the game.
    NetGame.combatEventCallback = CombatEvent_CALLBACK;
    NetGame.releaseEntityPlace = ReleaseEntityPlace;
    NetGame.ignoredChat = IsIgnoredChat;
    NetGame.playerIgnored = IsPlayerIgnored;
    NetGame.entityExitDoor = EntityExitDoor;
    NetGame.entityEnterDoor = EntityEnterDoor;
    NetGame.isFollowedPlayer = IsFollowedPlayer;
    NetGame.clientFollowGo = ClientFollowGo;
    NetGame.changePlayerClothes = ChangePlayerClothes;
    NetGame.addPlayerHead = AddPlayerHead;
    NetGame.formatDate = FormatSpanishDate;
    NetGame.loginLayout = [] { return ForcedLoginLayout; };
    NetGame.freeTradeLists = [] {
        ClearOffers();
        FreeInvItemList(&OtherItems, &OtherItemCount);
        ResetClientBankCopy();
    };
    NetGame.levelFromExperience = LevelFromExperience;
    NetGame.loadPackedSample = LoadPackedSample;
    NetGame.removeNetPlayerEntry = RemoveNetPlayerEntry;
    NetGame.findPlayerIdByName = FindPlayerIdByName;
    NetGame.multiChatLine = [](const char* line) { WinListPrintf(kMultiChatWin, "%s", line); };
    NetGame.closeCampWindow = [] { CloseWin(FindWin(kCampWin)); };
    NetGame.inventoryObjects = [](std::vector<GameObjectEntry>& out, std::size_t max) {
        for (const InvItem* e = InventoryItems; e && out.size() < max; e = e->next)
            out.push_back({e->id, e->count, e->extra});
    };
    NetGame.openAgendaWindow = OpenAgendaWindow;
    NetGame.openOptionsMenu = [] {
        game_status = MENU;
        MenuState = 4;
        EndWorldLoop = 1;
    };
    NetGame.openLevelUpWindow = OpenLevelUpWindow;
    // Card table and ambient sound.
    ActorStatusWorld.notifyGame = PostMiniGameEvent;
    GameComWorld.ambientFading = SoundEnvFadingOut;
    // The NPC figures, the actions, the room's doors (GameNetworkNPC, ClientActions, ActorStatus,
    // RoomLoading, RoomPlayers).
    NetGame.replaceBotModelSets = ReplaceBotModelSets;
    NetGame.botModelSet = BotModelSetNamed;
    NetGame.createHeadModel = CreateHeadModel;
    NetGame.actionBotSet = ActionBotSet;
    NetGame.actorChatColourLetter = ActorChatColourLetter;
    NetGame.hotZoneWindowZone = HotZoneWindowZone;
    NetGame.refreshHotZoneWin = RefreshHotZoneWin;
    NetGame.playerMoveMode = [](BYTE requested) { return GetPlayerMoveMode(requested); };
    NetGame.startClientAction = StartClientAction;
    NetGame.stopClientAction = StopClientAction;
    NetGame.clientActionTarget = [] { return ClientActionTarget; };
    NetGame.askPrivateMarket = SendOpenPrivateMarket;
    NetGame.askClanInviteChat = SendOpenClanInviteChat;
    NetGame.askMultiBet = SendOpenMultiBet;
    NetGame.askFight = SendOpenFight;
    NetGame.askFightBot = SendOpenFightBot;
    NetGame.joinHotZone = JoinHotZone;
    NetGame.addPlayerListLine = AddPlayerListLine;
    NetGame.passDoorBehind = PassDoorBehind;
    // The login screens (GameNetworkConnect, conexion).
    NetGame.setMenuState = [](DWORD state) { MenuState = state; };
    NetGame.setLoginStatus = SetLoginStatus;
    NetGame.loginStatusLine = [] { return static_cast<const char*>(LoginStatusText[0]); };
    NetGame.endScreen = EndFrontScreen;
    NetGame.generadorFirstPage = [] { Generador.GeneradorPage = 0; };
    NetGame.noticeWin = OpenNoticeWin;
    NetGame.chatPageOpen = [] { return ChatPageOpen != 0; };
    NetGame.channelJoining = [] { return ChannelJoining != 0; };
    NetGame.channelEntered = [](const ChannelRecord* channel) {
        ShowChannelEntered(channel);
        ChannelJoining = 0;
        EnableInfoChatInput();
    };
    NetGame.chatPageAddPlayer = AddChatPagePlayer;
    NetGame.chatPageRemovePlayer = RemoveChatPagePlayer;
    NetGame.sortChatPagePlayers = SortChatPagePlayers;
    NetGame.refreshChoiceButtons = RefreshChoiceButtons;
    NetGame.showSelectedServerName = ShowSelectedServerName;
    NetGame.emptyChoiceSlot = EmptyChoiceSlot;
    NetGame.rebuildServerWins = RebuildServerWins;
    NetGame.loginReconnect = [] { return LoginReconnect != 0; };
    NetGame.markLoginReconnect = [] {
        LoginReconnect = 1;
        NoLoadingScreen = 1;
    };
    NetGame.loginBackground = [] { return LoginBackground; };
    NetGame.loginName = GetLoginName;
    NetGame.loginPacketData = GetLoginPacketData;
    NetGame.wipeLoginPacketData = WipeLoginPacketData;
    NetGame.setLoginLayout = [](BYTE layout) { ForcedLoginLayout = layout; };
    NetGame.takeCharacterObjects = TakeCharacterObjects;
    NetGame.leaveScreenForLostLink = LeaveScreenForLostLink;
    // The busy state's clan windows and the bank (GameNetwork, BoxActions).
    NetGame.clanInfoWindow = SendClanListClans;
    NetGame.clanCreateWindow = OpenClanCreateWindow;
    NetGame.openBank = SendOpenBank;
    NetGame.runAutoexec = RunAutoexec;
    NetGame.takeScreenshot = TakeScreenshot;
}

// The game packets the windows and the game modules handle, each module's into the network's table.
void RegisterGamePackets() {
    // The game packets the windows and gameplay handle.
    RegisterAgendaPackets();
    RegisterActivityPackets();
    RegisterClanPackets();
    RegisterBankPackets();
    RegisterSupplyPackets();
    RegisterCombatPackets();
    RegisterObjectPackets();
    RegisterWhoisPackets();
    RegisterObjectRowPackets();
    RegisterInventoryPackets();
    RegisterTextPackets();
}

// The game windows: what they ask of the game, the front end and the mini-games.
void InstallWindowsHooks() {
    WindowsGame.clearInputFocus = ClearInputFocusForState;
    WindowsGame.chatColourCode = GetPlayerChatColourCode;
    WindowsGame.openServerChoice = OpenServerChoiceWin;
    WindowsGame.answerDeleteQuestion = [](bool confirmed) {
        DeleteQuestionOpen = 0;
        if (confirmed) SendDeleteChar();
    };
    WindowsGame.endMenu = [] { MenuDone = 1; };
    WindowsGame.applyForcedLogin = ApplyForcedLogin;
    WindowsGame.sendSetRoom = SendSetRoom;
    WindowsGame.serverChoiceRows = ServerChoiceWinRows;
    WindowsGame.agendaRows = AgendaWinRows;
    WindowsGame.clanRows = ClanWinRows;
    WindowsGame.freeHotZoneLabel = FreeHotZoneLabel;
    WindowsGame.openPanel = [](DWORD n, DWORD mode) { return OpenPanel(n, mode); };
    WindowsGame.freePanelTree = FreePanelTree;
    WindowsGame.updateWeightLabel = UpdateWeightLabel;
    WindowsGame.useInventoryObject = UseInventoryObject;
    WindowsGame.sendStealPlayer = SendStealPlayer;
    WindowsGame.playerHasUniqueObject = PlayerHasUniqueObject;
    WindowsGame.generatorProfile = [] { return Generador.ChosenProfile; };
    WindowsGame.boardOpponentSet = BoardGameOpponentSet;
    WindowsGame.cardHostSet = CardTableHostSet;
    WindowsGame.cancelBoardJoin = CancelJoinAD;
    WindowsGame.cancelCardJoin = CancelJoinMus;
    WindowsGame.boardJoinButton = OnJoinDialogButtonAD;
    WindowsGame.musJoinButton = OnJoinRequestButtonMus;
    WindowsGame.pokerJoinButton = OnJoinRequestButtonPoker;
    WindowsGame.boardDenyJoin = SendADDenyJoin;
    WindowsGame.cardDenyJoin = SendMusDenyJoin;
    WindowsGame.boardQuit = SendADQuit;
    WindowsGame.cardRequestQuit = SendMusRequestQuit;
    WindowsGame.forgetGameOpponents = [] { OponenteAD = MusGame.MusHostId = 0xFFFFFFFFu; };
    WindowsGame.createBankListWindow = CreateBankListWindow;
    WindowsGame.drawBankStoredItem = DrawBankStoredItem;
    WindowsGame.drawShopInventoryItem = DrawShopInventoryItem;
    WindowsGame.drawShopOfferItem = DrawShopOfferItem;
    WindowsGame.drawBankInventoryRow = DrawBankInventoryRow;
    WindowsGame.drawBankStoredRow = DrawBankStoredRow;
    WindowsGame.drawInventoryPanelRow = DrawInventoryPanelRow;
    WindowsGame.drawShopRowHover = DrawShopRowHover;
    WindowsGame.bankInventoryClick = OnBankInventoryClick;
    WindowsGame.bankStoredClick = OnBankStoredClick;
    WindowsGame.shopInventoryClick = OnShopInventoryClick;
    WindowsGame.shopOfferClick = OnShopOfferClick;
    WindowsGame.refreshSupplyGiveButton = RefreshSupplyGiveButton;
    WindowsGame.shopPrice = GetShopPrice;
    WindowsGame.bankInsert = SendBankInsert;
    WindowsGame.bankExtract = SendBankExtract;
    WindowsGame.bankDestroy = SendBankDestroy;
    WindowsGame.rememberShopGive = RememberShopGive;
    WindowsGame.discardFromPanel = DiscardObjectFromPanel;
    WindowsGame.discardFromWindow = DiscardObjectFromWindow;
    WindowsGame.boardBarClick = BoardBarClick;
    WindowsGame.cardBarClick = CardBarClick;
    WindowsGame.saveLoadClick = SaveLoadClick;
}

// The game modules: what they ask of the front end, the mini-games and the console.
void InstallGameplayHooks() {
    GameplayUp.screenField = []() -> InputManage* {
        switch (game_status) {
        case GENERADOR: return Generador.GeneradorPage == 1 ? &GeneradorNameField : nullptr;
        case MENU: return MenuState == 3 ? &LoginFields : nullptr;
        case CREAR_NUEVA_CUENTA: return &NewAccountFields;
        default: return nullptr;
        }
    };
    GameplayUp.enableCharacterChatInput = EnableInfoChatInput;
    GameplayUp.joinOrHostChess = JoinOrHostAjedrez;
    GameplayUp.joinOrHostCheckers = JoinOrHostDamas;
    GameplayUp.joinOrHostMus = JoinOrHostMus;
    GameplayUp.joinOrHostPoker = JoinOrHostPoker;
    GameplayUp.miniGameJoinPending = [] { return IsJoinPendingAD() || IsJoinPendingMus(); };
    GameplayUp.boardGameInput = UpdateInputAD;
    GameplayUp.cardTableInput = UpdateInputMus;
    GameplayUp.boardGameChat = SendADChat;
    GameplayUp.cardTableChat = [](const char* line) {
        if (MusGame.MusHost)
            SendMusChat(0, MusGame.MusHostId, line);
        else
            SendMusRequestChat(line);
    };
    GameplayUp.cardTableDiscarding = [] { return MusTable.QuieroDescartarme != 0; };
    GameplayUp.miniGameRightHeld = [](BYTE held) { MiniGameMouse.rightHeld = held; };
    GameplayUp.slotDescription = ReadSlotDescriptionAD;
    KeyboardConsole.expandAlias = ExpandAlias;
    KeyboardConsole.executeCommand = ExecuteConsoleCommand;
}

// The front end: the options screen applies what it writes.
void InstallFrontendHooks() {
    OptionsConfig.applySetting = ApplySetting;
}

}  // namespace

void InstallFloorHooks() {
    InstallServicesHooks();
    InstallToolkitHooks();
    InstallWorldFloorHooks();
    InstallNetHooks();
    RegisterGamePackets();
    InstallWindowsHooks();
    InstallGameplayHooks();
    InstallFrontendHooks();
}

// Whatever links the game floor has the hooks in place before main (tests and
// benchmarks run screens without GameInit); GameInit installs them again. The
// name is kept unmangled: client/CMakeLists.txt makes every program linking the
// library take this file by it, or the archive would leave it out.
extern "C" const bool BrenmoorFloorHooksInstalled = (InstallFloorHooks(), true);
