#pragma once
// The game-server connection. For now the state the kernel reads and the
// senders and server settings the chat line and the toolkit use.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "client/net/GameComs.h"
#include "client/net/GameNetworkInterface.h"  // SendStaticPosition, FreeNPCInfo
#include "platform/types.h"

// ---- The program: a switch, nothing to free ----
// Set while a room loads in the background: the loading screen draws nothing.
extern BYTE RoomLoadingInBackground;

// The states of the game-server link (the numbers are the stored values).
enum NetLinkState : int {
    NETSTATE_NONE = 0,      // no link yet (FreeMainGame)
    NETSTATE_LOST = 2,      // lost or closing: final, no other state is stored after it
    NETSTATE_NORMAL = 3,    // the room runs
    NETSTATE_LOADING = 5,   // a room loading
    NETSTATE_PROBLEMS = 6,  // link problems: the server has been silent too long
};

// ---- One game: the link's state, set to NETSTATE_NONE by FreeMainGame ----
extern NetLinkState NetState;

// ---- One game: registered by InitGameProcs, unregistered by
// ShutdownGameProcs (FreeMainGame) ----
// Ids of the game protocol, board-game, card-table and game-window procedures (0 none); the
// players' data words are kept under the first.
extern DWORD GameProcIds[4];

// -- One game: overwritten by the next connection (OnConnected) --
// The client's own network player id (from message 1035).
extern DWORD OwnPlayerId;

// ---- One game: overwritten by the server's messages, nothing to free ----
// Camping seconds the server gave (SERVERPARAMS); the camp window counts them down.
extern WORD CampingSeconds;
// Server settings of SERVERPARAMS: Var1 (boxes, interface), Var2 (kept), the
// bank's base size, its bags (a second copy for the bank window) and the
// combat turn in seconds.
extern DWORD Var1, Var2;
extern WORD BaseBankSize, MaxBankBags, BankWindowBags, CombatTurnSeconds;
// The player whose figure the chat window shows (overwritten by the chat key).
extern DWORD ChatPartnerId;
// Why the session ended, for the disconnected screen (emptied by OnConnected).
extern char DisconnectText[512];
// The player of the last room chat line received (replies), 0 none; cleared
// when that player leaves the session.
extern DWORD ChatSenderId;
// Tick count of the last ping reply (the ping display).
extern DWORD LastPingTick;

// ---- One room: the room parameters, overwritten by the next room's
// (RoomLoading); RoomLabel is reset by ResetMainGameState ----
// A cell room's floor, module (0 north, 1 south, 2 east, 3 west) and cell
// (0..15); a module room's module and floor.
extern BYTE RoomIsCell, RoomIsModule;
extern BYTE RoomFloor, RoomModule, RoomCell;
// A cell room's block (counted from 0).
extern BYTE RoomBlock;
// The room's open exits: bit 0 north, 1 south, 2 east, 3 west; 0xFF opens all.
extern BYTE RoomAccessMask;
// The room's label: the overlay patches of kind 'O' of that name are drawn (null: none).
extern char* RoomLabel;

// ---- What the network client shows: the chat and the console ----
// The windows above show the lines; every member starts null (nothing is
// shown) and InstallFloorHooks sets them.
struct NetChatHooks {
    // A line to the chat on a channel, as ChatPrintf shows it (its channel filter applies).
    void (*chatLine)(unsigned char channel, const char* line);
    // A line to the console, as ConsolePrintf shows it (in the chat while the console is closed).
    void (*consoleLine)(const char* line);
    // Opens the console (an error the player should see).
    void (*openConsole)();
};
// -- The program: a hook, nothing to free --
extern NetChatHooks NetChat;
// The network client's chat and console lines, formatted here as ChatPrintf
// (2048 bytes) and ConsolePrintf (512) format theirs, shown through NetChat.
void NetChatPrintf(unsigned char channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NetOpenConsole();

// ---- What the network client asks of the game above it ----
struct RoomBox;
struct NetRoom;
struct BLOCK;
struct GameObjectEntry;
struct SAMPLE;
class CAMERA;
struct VECTOR;
struct ModelAnimSet;
struct ChannelRecord;
struct ObjectEntry;
struct NetPlayerRecord;
// Every member starts null (the answer is neutral, nothing happens) and
// InstallFloorHooks sets them.
struct NetGameHooks {
    // The character choice shows the selected character's class name (the class table arrived).
    void (*showSelectedClassName)();
    // The timed search of a room box by the own player starts (its time bar).
    void (*startClientSearch)(RoomBox* box);
    // The camera the object views are drawn with (null: none).
    CAMERA* (*faceCamera)();
    // A text texture of a label (font, colour, recoloured), null for none.
    BLOCK* (*textTexture)(const char* text, int font, WORD colour, BYTE recolour);
    // A player's name colour by the relations (0 when unknown).
    WORD (*nameColour)(const char* nick);
    // The own player's timed action in progress (0 none, 1 theft from a player, 2 from a mob, 4 a box search).
    int (*clientActionKind)();
    // True when the own player wears an object.
    bool (*wearsObject)(WORD objectId);
    // The own player stops following another player.
    void (*stopFollowPlayer)();
    // The floor position in front of a door of the current zone.
    void (*doorFloorPosition)(VECTOR* out, BYTE doorIndex);
    // The callback of the own player's door pass command (sends the pass when the walk ends).
    GameComCallback passDoorCallback;
    // A fight's buff particles on a character (the effect number).
    void (*buffParticles)(ENTITY* entity, int effect);
    // The arena's rising number over a character.
    void (*headMarker)(ENTITY* entity, int value, BYTE kind, WORD flags);
    // Plays a sound set of the fights.
    void (*combatSound)(int set);

    // ---- GameProc, GameNetwork, Social, Supplies ----
    // The callback of a fight event's command on the own entity.
    GameComCallback combatEventCallback;
    // A mob that left the room gives its place back to its action zone.
    void (*releaseEntityPlace)(PlayerCom* actor);
    // True when the chat of a name is ignored.
    bool (*ignoredChat)(const char* name);
    // True when the ignored players' list holds the nick (onlyFlag1: its first flag alone).
    bool (*playerIgnored)(const char* nick, bool onlyFlag1);
    // A character walks to a door of the room and leaves, or enters by one.
    void (*entityExitDoor)(ENTITY* entity, BYTE doorIndex);
    void (*entityEnterDoor)(ENTITY* entity, BYTE doorIndex);
    // True when the own player follows this player.
    bool (*isFollowedPlayer)(DWORD playerId);
    // The own player follows the followed player's walk.
    void (*clientFollowGo)(BYTE mode, float x, float y, float z);
    // A player's clothes change on their entity.
    void (*changePlayerClothes)(ENTITY* entity, BYTE clothes1, BYTE clothes2);
    // The head of a player's figure, after a new entity.
    void (*addPlayerHead)(PlayerCom* actor);
    // A date written by a format of the texts.
    void (*formatDate)(char* out, std::size_t size, const char* format, const std::tm& time);
    // The login screen's forced layout the connecting screen is drawn with (0 without a hook).
    BYTE (*loginLayout)();
    // The trade's offers, the other party's objects and the bank's copy are freed (FreeSocialLists).
    void (*freeTradeLists)();
    // The character level of an experience (0 without a hook).
    BYTE (*levelFromExperience)(float experience);
    // A packed sound file loaded (null without a hook).
    SAMPLE* (*loadPackedSample)(const char* file, std::uint32_t flags);
    // A player's line leaves the players' list window.
    void (*removeNetPlayerEntry)(const char* nick);
    // The player id of a nick in the room (0 without a hook).
    DWORD (*findPlayerIdByName)(const char* name);
    // A line of the multichat window.
    void (*multiChatLine)(const char* line);
    // The camping window closes.
    void (*closeCampWindow)();
    // The own inventory's objects appended to a list, at most max.
    void (*inventoryObjects)(std::vector<GameObjectEntry>& out, std::size_t max);
    // The busy player's windows: the agenda, the options menu (leaves the world), the level-up window.
    void (*openAgendaWindow)();
    void (*openOptionsMenu)();
    void (*openLevelUpWindow)();
    // -- The room packets and actor status (RoomLoading, RoomPlayers, ActorStatus) --
    // The chat window opens (the first room of the session).
    void (*openChatWin)();
    // The fight arenas of the room being left are dropped (the new room's load name).
    void (*dropCombatArenaForRoom)(const char* loadName);
    // A character's line in the players list is redrawn.
    void (*refreshPlayerInList)(ENTITY* entity);
    // The room's title as the HUD shows it (its name and its company).
    const char* (*buildRoomTitle)(const NetRoom* room);
    // The HUD's room title is redrawn.
    void (*updateRoomTitle)();
    // The HUD's company icon: a player entered (1) or left (0) the room.
    void (*updateRoomCompanyIcon)(BYTE entered);

    // -- The NPC figures, the actions, the room's doors (GameNetworkNPC, ClientActions, ActorStatus,
    // RoomLoading, RoomPlayers) --
    // The bot model sets of the server's NPC information replace the earlier ones (a set that
    // cannot be named ends the game).
    void (*replaceBotModelSets)(char* const* names, WORD count);
    // The bot model set of that name (the last one of it), null when none.
    ModelAnimSet* (*botModelSet)(const char* name);
    // A mob's or vendor's actor gets the head of its NPC type's model set.
    void (*createHeadModel)(PlayerCom* actor);
    // The action bot's model set of an index (0..7), its models loaded on first use; null outside.
    ModelAnimSet* (*actionBotSet)(int index);
    // The chat colour letter of a player by the relations.
    char (*actorChatColourLetter)(const PlayerCom* actor);
    // The hot-zone window's zone (null when closed), and its list filled again.
    ActionZone* (*hotZoneWindowZone)();
    void (*refreshHotZoneWin)(ActionZone* zone);
    // The movement mode a requested move gets (the requested one without a hook).
    WORD (*playerMoveMode)(BYTE requested);
    // The own player's timed action on a target starts (1 theft from a player, 2 from a mob), or stops.
    void (*startClientAction)(BYTE kind, ENTITY* target);
    void (*stopClientAction)();
    // The target of the own player's timed action (null for none).
    ENTITY* (*clientActionTarget)();
    // The activities asked of the server with a named player: private market, clan chat, multi-bet.
    void (*askPrivateMarket)(const char* name);
    void (*askClanInviteChat)(const char* name);
    void (*askMultiBet)(const char* name);
    // A fight asked of the server with a player or a mob.
    void (*askFight)(DWORD playerId);
    void (*askFightBot)(DWORD botId);
    // The own player joins a hot zone's activity on a side.
    void (*joinHotZone)(ActionZone* zone, BYTE team);
    // A player's line is added to the players list window.
    void (*addPlayerListLine)(const NetPlayerRecord* record);
    // The own player opens the door and closes it behind it (the answer to its door request).
    void (*passDoorBehind)(ENTITY* entity, BYTE doorIndex);

    // -- The login screens (GameNetworkConnect, conexion) --
    // The page the MENU screen opens on (its MenuState).
    void (*setMenuState)(DWORD state);
    // The login screen's status line (text, how long), and its first line ("" without a hook).
    void (*setLoginStatus)(const char* text, DWORD durationMs);
    const char* (*loginStatusLine)();
    // The loop of a front-end screen ends (INFO_MODELOS, CREAR_NUEVA_CUENTA, GENERADOR).
    void (*endScreen)(int status);
    // The generator starts on its first page.
    void (*generadorFirstPage)();
    // A notice window with a text.
    void (*noticeWin)(const char* text);
    // The character choice's chat page: open, joining a channel, the channel entered.
    bool (*chatPageOpen)();
    bool (*channelJoining)();
    void (*channelEntered)(const ChannelRecord* channel);
    // The chat page's players list: a player added, removed, the list sorted.
    void (*chatPageAddPlayer)(const char* name);
    void (*chatPageRemovePlayer)(const char* name);
    void (*sortChatPagePlayers)();
    // The character choice: its buttons, the selected server's name, a slot emptied.
    void (*refreshChoiceButtons)(BYTE withStatus);
    void (*showSelectedServerName)(const char* name);
    void (*emptyChoiceSlot)(BYTE slot);
    // The servers' windows are built again.
    void (*rebuildServerWins)();
    // The login screen comes back as a reconnection (true while it does), without the loading screen.
    bool (*loginReconnect)();
    void (*markLoginReconnect)();
    // The login screen's background (null: none).
    BLOCK* (*loginBackground)();
    // The account name typed, and the credentials packet of the login and its wipe.
    const char* (*loginName)();
    std::vector<BYTE> (*loginPacketData)();
    void (*wipeLoginPacketData)(std::vector<BYTE>& data);
    // The forced layout of the login screens.
    void (*setLoginLayout)(BYTE layout);
    // The chosen character's objects become the inventory.
    void (*takeCharacterObjects)(const std::vector<ObjectEntry>& objects);
    // The screen above the world ends when the link is lost (a mini-game, the menu, a modal window, a fight).
    void (*leaveScreenForLostLink)();
    // -- The console (RoomLoading, conexion) --
    // Runs the start-up command file (the first room's welcome lines are out).
    void (*runAutoexec)();
    // Saves the back buffer as the next screenshot (the key '*' in the world).
    void (*takeScreenshot)();

    // -- The busy state's windows and the bank (GameNetwork, BoxActions) --
    // The clan information window (a leader first asks for the clans' list) and the clan
    // creation window; the argument is the figure's player id.
    void (*clanInfoWindow)(DWORD argument);
    void (*clanCreateWindow)(DWORD argument);
    // Asks the server to open the bank.
    void (*openBank)();
};
// -- The program: a hook, nothing to free --
extern NetGameHooks NetGame;

// ---- The link, chat, gestures, camping ----

// Stores the state unless the link is already lost (NETSTATE_LOST is always stored).
void SetNetState(NetLinkState state);

// Packet 74: the host's id and a text to the open multichat, echoed as the own
// chat line in the multichat window (in the world) or the chat, and in the
// localized chat log; without a multichat only text 897 is printed.
void SendMultiChatString(const char* text);
// True in the world while a multichat is open (its players: ActivityPlayers).
BYTE IsInMultiChat();
// A chat line as the chat windows show it: an emote "#j* %s %s" for a text
// starting with "/", else "<%s> %s"; a static buffer.
const char* FormatChatLine(const char* nick, const char* text);

// The game protocol's message procedure (GameNetwork/GameProc.cpp): the
// library's notifications of the game session and the game packets. Returns 1
// for every message, so the procedures after it see them too.
DWORD ClientGameProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
// Packet 0: the character definition from ClientCharacter, the selected slot,
// the account id, the inventory and the slot's second object list.
void SendMSG_PLAYERDEFINITION();
// A refused door: the teleport (room jump) and exiting-room flags cleared.
void ClearRoomChangeFlags();
// A social or economy packet's payload (agenda, bank, activities, clans,
// trade, bets, supplies' results) to its id's handler in the game packets'
// table (GameNetwork/GameProc.h), without the table's size check (the
// handlers read whole records); an id without a handler is logged.
void NetMsg_SocialPacket(WORD id, const BYTE* data, DWORD size);
// Room packet 221: a gesture (animation number) aimed at a player, and the
// animation queued on the own entity.
void SendRoomGesture(WORD animation, DWORD targetPlayer);
// The character record's hiding field (signed 16 bits at offset 334, refreshed
// by the server's character values): -1 the group may not hide, 0 no hiding
// here, other values the player may hide.
int GetHidingField();
// The name of the character's group, its clan (the clan packets' name); "" without a clan.
const char* GetGroupName();
// Asks the server to hide the player (packet 226).
void SendHideRequest();

// -- One game: camping, cleared by CancelCamping and ReturnToLogin --
// Set while the player camps, with the tick count of its start.
extern BYTE Camping;
extern DWORD CampingStart;

// Game packet 170 CampHere: the player entity's position and heading.
void SendCampHere();
// True when the player stands idle (no game command queued, entity status STOP).
bool IsPlayerIdle();
// The low 7 bits of the own actor's player status (25: hidden); 0 without one.
int PlayerStateByte();

// ---- The main game's start and end ----
// The game protocol's tables freed at the end of a game: action (hot) zones,
// actors (with the player's own entity: ClientEntity becomes null), NPC
// information, the class table, the rooms map, the clans. For now only the
// player's own entity and the rooms map exist.
void RemoveAllActionZones();
void FreeMapInfo();
void FreeClanMemberList();
void FreeClanList();

// ---- The game clock and small services ----
// -- One game: overwritten by SERVERPARAMS and each room's parameters --
// The server's time in game seconds and the tick count (ms) at which it
// arrived; SERVERPARAMS sets them.
extern DWORD ServerTimeBase;
extern DWORD ServerTimeTick;

// The game time in seconds: game time runs 16 times as fast as real time.
DWORD GameTimeNow();
// Draws the game clock "hh:mm AM" (the hour modulo 12) at x, y on the back block.
void DrawGameClock(int x, int y);
// The clock's text for a game time: "%02d:%02d %s".
void FormatGameClock(DWORD gameTime, char* text, std::size_t size);

// The window message that ends a server event's sample.
constexpr UINT EVENT_ENDSAMPLEEVENT = 5003;
// Plays the sample of a server event (one at a time; needs the ambient sound on).
void PlaySampleEvent(int event);
// On EVENT_ENDSAMPLEEVENT: the next queued event, or the list freed.
void EndSampleEvent();
// -- One game: the queued events, freed by EndSampleEvent when the last ends --
// Records queued.
extern DWORD SampleEventCount;
// The file name of an event ("Eventos\fx_INT\1-HOR_06.wav"; false for an
// event of no known group).
bool SampleEventFile(int event, char* name, std::size_t size);

// The unpacked bytes of an info blob (malloc; the caller frees them) and their
// size, or null: a size of 0, a blob that is not whole, too large or corrupt.
BYTE* UnpackNetBlob(const BYTE* blob, DWORD size, DWORD* unpackedSize);
// The class value of a class index (0..9) at a level (1..100); out of range
// they are clamped.
DWORD GetLevelScaledValue(int classIndex, int level);
// True when the pointer stands inside the rectangle (edges included).
bool IsMouseInRect(int x0, int y0, int x1, int y1);

// ---- The players of the room ----
// The client's record of a player of the session, kept as the player's data
// word under the game procedure's registration in the network library.
struct NetPlayerRecord {
    DWORD id;
    char nick[12];       // at most 11 characters, cut to fit
    ENTITY* entity;      // null until it is created
};
// -- One game: the own record, replaced by the next InitializeClientPlayer --
extern NetPlayerRecord* ClientNetPlayer;
// -- One room: the session's player-id cache and its count, replaced by
// RefreshNetPlayerIds --
extern DWORD* NetPlayerIds;
extern DWORD NetPlayerIdCount;

// Makes the own record and actor for the client entity (none ends the game).
void InitializeClientPlayer();
// On a player entering the session: the own record, or a new one named from the registry.
void CreateNetPlayerRecord(DWORD playerId);
// On a player leaving the session: the record freed.
void FreeNetPlayerRecord(DWORD playerId);
void RefreshNetPlayerIds();
NetPlayerRecord* GetNetPlayerRecord(DWORD playerId);
NetPlayerRecord* FindNetPlayerRecordByEntity(const ENTITY* entity);

// ---- Sending ----
// Where game packets go: null sends them through the network library on the
// game connection; tests catch them here (request, packet id, payload).
using GamePacketSink = void (*)(UINT request, WORD type, const BYTE* data, std::size_t size);
// -- The program: a hook, nothing to free --
extern GamePacketSink GamePacketSinkHook;
// Sends a written payload on the game connection (or to the sink); one larger
// than the transport carries is logged and not sent.
void SendGamePayload(UINT request, WORD type, const std::vector<BYTE>& payload);

// Chat senders.
void SendRoomText(const char* text);                              // room 3
void SendServerChatText(const char* text, const char* word);      // 16
void SendPrivateMessage(const char* nick, const char* text);      // 14, the nick to the recent names
void SendGuildString(const char* text, const char* word);         // 168
void SendServerText(const char* text);                            // 17
void SendRawCommand(const char* text);                            // 157
// Packets 67 and 111: a multichat or a private chat with the named player of
// the room (nothing is sent for a name not in the room).
void OpenMultiChat(const char* nick);
void OpenPrivateChat(const char* nick);

// State senders.
// Room packet 10: the own player's walk target with the client entity's walk status.
void SendClientMovement(float x, float y, float z);
void SendMSG_SETDESIRE(BYTE desire);                              // 153
void SendMSG_STEALBOT(DWORD mobId);                               // 222
// A mob noticed the own player (146), or a fight the own player takes part in (147).
void SendMSG_MOBNOTICE(DWORD mobId);
void SendMSG_MOBAGGRESSION(DWORD mobId, WORD actionId);
// Packet 165: the own finished turn.
void SendTurnDone(float x, float y, float z, float heading);
// Packet 229: leave hidden mode.
void SendLeaveHidden();
// Only while camping: packet 172, the camp window (45) closed, camping cleared.
void CancelCamping();
// Packet 5 once the room has loaded (no own record ends the game).
void SendMSG_INITIALPARAMS(WORD roomId, float x, float y, float z, float heading);

// Doors: a door's code from its dummy name ("p12" 12, "pn" 250, "ps" 251,
// "pe" 252, "po" 253; -1 for a name of no door), the index of the current
// zone's door with a code (-1 none), and packet 6 for a door index (0xff:
// place me; the busy cursor goes on until the answer).
int DoorCodeOfName(const char* name);
int GetDoorIndexFromCode(int code);
void SendMSG_PASSDOOR(int doorIndex);

// -- One game: the busy state, cleared by SetClientNotBusy; ExitingRoom by
// ClearRoomChangeFlags --
// The reason the client declared itself busy (0 none; 1 clan information,
// 2 create a clan, 3 options, 4 level-up, 5 agenda, 6 vendor) and its argument.
extern int ActionBusyToDo;
extern DWORD ActionBusyArgument;
// Set while the client stands by, and while it leaves a room.
extern BYTE ClientStandBy, ExitingRoom;

// True while the own actor's status is 1..23 (in or hosting an activity, busy).
bool ClientBusyStatus();
void SetClientBusy(int reason, DWORD argument = 0);
void SetClientNotBusy(bool tellServer);
// The server confirmed the busy status: the window of the pending reason opens.
void LaunchBusyWindow();
// What the busy state launches: the clan information (the clans' list asked
// first), the clan creation and the agenda windows.
void LaunchClanInfo(DWORD argument);
void LaunchClanCrear(DWORD argument);
void LaunchAgenda();
// The character record's clan id, and the level its experience gives.
DWORD ClientClanId();
int ClientLevel();

// ---- Social and economy lists (GameNetwork/Social.cpp) ----
struct NickRecord;
struct ClanRecord;
struct InvItem;
constexpr int kGivenObjectsSize = 256;

// -- One game: freed or reset by FreeSocialLists (FreeMainGame) --
// The friends of the agenda, keyed by account id and slot; status 1 while
// playing, category and sentCategory the relation category.
extern NickRecord* AgendaList;
extern DWORD AgendaCount;
// The players of the activity the client takes part in (a multichat's host
// first), keyed by player id; the slot byte holds the player's OK mark.
extern NickRecord* ActivityPlayers;
extern DWORD ActivityPlayerCount;
// The client's clan: its globals, its members (leader first, keyed by account
// id and slot) and the related clans (relation 2 or 0).
extern char ClanName[25];
extern int ClanLogo;
extern DWORD ClanFee, ClanRules, ClanRulesMask;
extern NickRecord* ClanMembers;
extern DWORD ClanMemberCount;
extern ClanRecord* RelatedClans;
extern DWORD RelatedClanCount;
// The bank's money (its objects are OtherItems of the item lists).
extern DWORD BankMoney;
// The object types just given to a quest or combinator supply (0 ends the list).
extern WORD GivenObjects[kGivenObjectsSize];
// Trade completed, trade state (3 once the client pressed OK), clan invitation agreed.
extern BYTE TradeCompleted, TradeState, ClanInviteAgreed;

// The client's money (character record offset 60), its clan id (81) and
// clan leadership (85: -1.0 while it leads its clan).
DWORD ClientMoney();
void SetClientMoney(DWORD money);
// Money gained (or lost, negative) by the server's trades and fees: it stays
// within 0 and the largest u32 instead of wrapping.
void AddClientMoney(std::int64_t amount);
void SetClientClanId(DWORD clanId);
float ClientLeadership();
void SetClientLeadership(float value);
// Packet 68: the client leaves the activity of the first activity player.
void CloseMultiChat();
// Frees every social list (the end of a game and tests).
void FreeSocialLists();
// Set while the client is in a multichat (or private chat) it opened or joined.
extern BYTE InMultiChatFlag;
// A player's nick from the session's registry; the client's own from its
// record; null for a player the session does not know.
const char* PlayerNickOf(DWORD playerId);
// The activity players list: the host, then every listed player with its
// nick; false (logged with the packet's name) when the host's nick is unknown.
bool FillActivityPlayers(DWORD host, const std::vector<DWORD>& players, const char* packetName);
// The client's clan from a clan packet's header (name, logo, fee, rules), and
// its members list replaced by a packet's members.
struct ClanHeader;
struct NickEntry;
void SetClanFromHeader(const ClanHeader& header);
void SetClanMembers(const std::vector<NickEntry>& members);
// The client's own nick: its room record's, else the character record's name.
const char* ClientNick();
// Senders of the activities: a packet of one player id (the answers to an
// invitation), a packet without payload, CLOSEMULTICHAT 68 for a host.
void SendPlayerIdPacket(WORD type, DWORD playerId);
void SendEmptyPacket(WORD type);
void SendCloseMultiChat(DWORD host);
// The type of a supply (0 shop, 1 quest, 2 combinator, 3 supply box, 4
// container), -1 unknown, from the supplies' table (SUPPLIESINFO); tests may
// answer through the hook (program-long, nothing to free) instead.
extern int (*SupplyTypeHook)(WORD supplyId);
int SupplyTypeOf(WORD supplyId);
// An object type's name from the object types ("" for a type outside them).
const char* ObjectTypeName(WORD type);
