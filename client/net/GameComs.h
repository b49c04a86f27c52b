#pragma once
// Actors and their game-command stacks. Every character of the room (the own
// player, other players, mobs, vendors, action bots) is an entity paired with
// one actor record; whatever happens to a character is queued on its actor as
// game commands, and the per-frame update runs the head command of every
// actor through its callback in four phases.

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct ENTITY;
struct BLOCK;
class COMPLEX;
struct ActionZone;

// PlayerComKind.
enum PlayerComKind : BYTE { PLAYERCOM_PLAYER = 0, PLAYERCOM_MOB = 1, PLAYERCOM_VENDOR = 2, PLAYERCOM_ACTIONBOT = 3 };

// What the client knows of an NPC (name, level, aggression kind). The NPC
// tables fill it; until then only the name is used here.
struct NPCInfo {
    char* name = nullptr;
    WORD level = 0;
    BYTE aggression = 0;
    WORD service = 0;  // the service it offers, 0 none (37: the clan registrar)
};

struct PlayerData {
    char* nick = nullptr;      // heap, freed with the actor
    char surname[16] = {};     // at most 15 characters, empty when none
    WORD actionId = 0;         // the shared activity taken part in (0 or 0xffff none)
    std::int32_t marker = 0;   // -1 gold title, -2 grey name, else ordinary
    BYTE statusByte = 0;       // copied from the status block
    BYTE status = 0;           // low 7 bits the player status, bit 7 link down
};

struct MobData {
    DWORD serverId = 0;
    NPCInfo* info = nullptr;   // not owned
    WORD actionId = 0;
    BYTE statusByte = 0;
    BYTE botStatus = 0;
    BYTE aggro = 0;
    DWORD catchTime = 0;       // tick count, 0 none
    DWORD lootUniqueId = 0;
    WORD lootSupplyId = 0;
    BYTE corpse = 0;
    float x = 0, y = 0, z = 0; // where the mob stands (room data; 0 for one entering by a door)
    float heading = 0;         // degrees
};

struct VendorData {
    char* name = nullptr;      // heap, freed with the actor
    WORD vendorId = 0;
    WORD supplyId = 0;
    DWORD uniqueSupplyId = 0;
    float x = 0, y = 0, z = 0; // where the vendor stands
    float heading = 0;         // degrees
    WORD aspectId = 0;         // its NPC aspect
    NPCInfo* info = nullptr;   // not owned; null when the aspect is unknown
    BYTE status = 0;           // the entity status it shows (0: the entity's own)
    BYTE noShadow = 0;         // byte 21 of the room's vendor record: no skeleton shadow
};

struct PlayerCom;
struct ActionBotData {
    PlayerCom* partner = nullptr;
    WORD actionId = 0;
    ActionZone* zone = nullptr;
};

struct GameCom;
// GameComPhase.
enum GameComPhase : int { GCS_WAITING = 0, GCS_START = 1, GCS_RUNNING = 2, GCS_DESTROY = 3 };
using GameComCallback = BYTE (*)(PlayerCom* actor, GameCom* command, int phase);

struct GameCom {
    GameCom* next = nullptr;
    GameCom* prev = nullptr;   // the head's prev is the tail
    WORD type = 0;             // GameComType
    WORD subId = 0;
    std::uintptr_t data = 0;   // a heap block owned by the command, or a door index
    GameComCallback callback = nullptr;
    BYTE ready = 0;
};

struct PlayerCom {
    PlayerCom* next = nullptr;
    PlayerCom* prev = nullptr; // the head's prev is the tail
    ENTITY* entity = nullptr;
    BYTE kind = PLAYERCOM_PLAYER;
    MobData* mob = nullptr;
    VendorData* vendor = nullptr;
    PlayerData* player = nullptr;
    ActionBotData* bot = nullptr;
    COMPLEX* model = nullptr;  // an extra model owned by the actor
    BLOCK* label = nullptr;
    WORD lastRemovedType = 0;
    BYTE inDoor = 0;
    BYTE available = 0;
    GameCom* head = nullptr;
    DWORD count = 0;
    BYTE running = 0;
    BYTE finished = 0;
    BYTE remove = 0;
};

// A flood from the server stops here: actors of one room, commands of one actor.
constexpr WORD kMaxPlayerComs = 512;
constexpr DWORD kMaxGameComs = 128;

// ---- One game (the own actor) and one room (the others): FreeRoom removes
// the room's actors, FreeMainGame the whole list ----
// The actor list, its count and the own player's actor (first of the list).
extern PlayerCom* PlayerComList;
extern WORD PlayerComCount;
extern PlayerCom* ClientPlayerCom;
// Tick of the pending request to leave hidden mode, 0 none.
extern DWORD HiddenCancelTick;

// ---- The actor list ----
// Creates the actor of an entity (the actor takes the kind data; null data
// makes zeroed data). Mobs and vendors may come without entity (made later);
// null for another kind without entity or a full list.
PlayerCom* AddPlayerCom(ENTITY* entity, BYTE kind, void* data);
// Unlinks the actor, cleans its stack, frees it (not its entity).
void RemovePlayerCom(PlayerCom* actor);
// At a room change: every actor but the own one is removed with its entity;
// one without entity stays unless marked for removal (the new room's vendors
// wait for their entities).
void RemoveAllOtherPlayerComs();
// At the end of the game: every actor and entity; ClientEntity becomes null.
void RemoveAllPlayerComs();
PlayerCom* GetPlayerCom(const ENTITY* entity);
PlayerCom* GetMobPlayerCom(DWORD serverId);
PlayerCom* GetVendorPlayerCom(WORD vendorId);
// The nick of a player, the NPC name of a mob, the name of a vendor; else null.
const char* GetPlayerComName(const PlayerCom* actor);
// Rebuilds the name label of a player or a mob.
void UpdatePlayerComLabel(PlayerCom* actor);

// A player's status as the server sends it (the status block of PLAYERSTATUS
// and of a player entering the room).
struct PlayerStatusBlock {
    BYTE status = 0;           // PlayerStatus in bits 0-6, link down in bit 7
    std::int32_t marker = 0;
    WORD actionId = 0;
    BYTE extra = 0;            // kept in the player data
    char surname[16] = {};     // always NUL-terminated
};
// Copies a status block into a player actor's data without any transition;
// the hidden status (25) also hides the entity at once.
void ApplyPlayerStatusBlock(PlayerCom* actor, const PlayerStatusBlock& block);

// What the entity code walks.
PlayerCom* FirstPlayerCom();
PlayerCom* NextPlayerCom(const PlayerCom* actor);
ENTITY* PlayerComEntity(const PlayerCom* actor);
BLOCK* PlayerComLabel(const PlayerCom* actor);
// A mob that is a corpse; a vendor whose static data suppresses the skeleton shadow.
bool IsPlayerComDeadMob(const PlayerCom* actor);
bool PlayerComHidesShadow(const PlayerCom* actor);
// A hostile mob watching out for the local player, whose view cone shows: its
// NPC information exists, it is aggressive to the player by level, it has not
// taken notice of the player yet (aggro flag clear), it is not a corpse, and
// its aggression kind is 2 or 5.
bool IsPlayerComWatchingMob(const PlayerCom* actor);

// ---- The command stack ----
// A zeroed command; null (logged) when memory runs out.
GameCom* NewGameCom(WORD type, BYTE ready, WORD subId);
// Appends the command to the entity's actor's stack. False when nothing was
// queued (null command or entity, no actor, a full stack): the caller keeps
// the command. A walk with a sub-id on the own player cleans its stack first.
bool AddGameCom(ENTITY* entity, GameCom* command, GameComCallback callback);
// Frees a command that was never queued, running its phase 3 when it has data.
void DiscardGameCom(GameCom* command);
void RemoveGameCom(ENTITY* entity, GameCom* command);
void CleanGameComsStack(PlayerCom* actor);
void SetReadyGameCommand(ENTITY* entity, WORD id);
void SetFinishedGameCommand(ENTITY* entity, WORD id);
GameCom* FindGameCom(const ENTITY* entity, WORD type);
GameCom* FindGameComBySubId(const ENTITY* entity, WORD subId);
GameCom* GetHeadGameComOfType(const ENTITY* entity, WORD type);
bool IsGameComStackEmpty(const ENTITY* entity);
bool StackHasSubIdCommand(const ENTITY* entity);
// The per-frame update of every actor.
void UpdatePlayerComs();

// ---- Start and end ----
// The command-tag image "gc.pcx", null before InitGameComs.
extern BLOCK* GameComsImage;
// Registers the message procedure and loads "gc.pcx" unless loaded; a
// missing image ends the game (texts 6 and 14).
void InitGameComs();
// Unregisters the procedure and frees the image.
void ShutdownGameComs();
// Remembers the own player id on message 1035; never consumes a message.
DWORD GameComsNetProc(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
// The name of a command type (a static buffer the next call overwrites).
const char* GetGameComTypeName(WORD type);
// A debug view of one queued command on the back buffer: the command-tag
// image at x, y, the type name in white at x + 7, y + 1, and green marks down
// the tag's left edge for the head of the queue, the actor's running and
// finished flags, and the command's ready flag.
void DrawGameComTag(const PlayerCom* actor, const GameCom* command, int x, int y);
