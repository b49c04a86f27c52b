#pragma once
// Combat mode. Until it is built this module holds what the chat line and the
// toolkit call in a fight, and the arena's world the main game prepares.

#include "Orvane/World.h"
#include "platform/types.h"

class ZONE;

// Packet 129: a chat line to the other fighters, echoed to the chat.
// Seam (owner: GameCombat): does nothing.
void SendFightChat(const char* text);
// Packet 121: a fight against a player (not sent for the own id, 0 or -1);
// packet 144: a fight against a mob, its id as given.
void SendOpenFight(DWORD playerId);
void SendOpenFightBot(DWORD botId);
// Packet 122: the client joins the fight of an activity on a side.
// Seam (owner: GameCombat): sends the packet.
void SendJoinFight(WORD actionId, BYTE team);
// Moves the combat camera one step: 1 towards its near end, 2 towards its far end.
void MoveCombatCamera(int direction);
// Deletes the combat zone, loads the arena of that name into a new zone with
// LoadZone("Combate", 8, arena, 1), makes it the combat and the current zone
// and selects its camera 0; 0 when the arena could not be loaded.
int ReloadCombatZone(const char* arena);

// -- One screen (COMBATE): cleared by the kernel before the loop --
// The combat screen (game_status COMBATE) ends when set.
extern BYTE EndCombateFlag;

// Seam (owner: GameCombat): returns 1.
int InitCombate();
// Seam (owner: GameCombat): logs once and goes back to the main menu.
int FrameCombate();
// Seam (owner: GameCombat): returns 1.
int EndCombate();

// True during a fight.
bool InFight();
// True when the fight's turn can be chosen again; clears the turn selection.
// Seam (owner: GameCombat): returns false.
bool CanRepeatTurn();
// Seam (owner: GameCombat): does nothing.
void ResetTurnSelection();

struct ENTITY;
// Detaches an entity that is being deleted from its fighter slot.
// Seam (owner: GameCombat): does nothing.
void RemoveEntityFromCombat(ENTITY* entity);
// True for a fighter's entity below half its hit points.
// Seam (owner: GameCombat): returns false.
bool IsFighterBelowHalfHealth(const ENTITY* entity);

// -- One game: made ready by InitMainGame, emptied, deleted and set to -1 by
// FreeMainGame (ReloadCombatZone replaces the zone) --
// The combat arena's world, made ready when the main game starts.
extern WORLD CombatWorld;
// The combat arena's zone while one is loaded, else null.
extern ZONE* CombatZone;
// The hardware light slot of the characters' light (-1 none).
extern int CharacterLightSlot;

// The arenas of the rooms, and the fighters' models.
void InitCombatArenaTable();
void FreeCombatArenaTable();
void LoadCombatModels();

// ---- Experience ----------------------------------------------------------------------------------
// The experience a level needs: 100 n (n - 1) (0 for levels 0 and 1).
float ExperienceForLevel(BYTE level);
// The level of an experience value: the largest level whose need it reaches,
// 255 from the need of level 254 on (254 is never returned); 0 for a negative
// value or NaN.
BYTE LevelFromExperience(float experience);

// ---- The fight protocol and combat events ----
struct PlayerCom;
struct GameCom;
// Payloads of the fight packets, checked for size.
// Seam (owner: GameCombat): does nothing.
void NetMsg_JoinedToFight(const BYTE* data, DWORD size);
// Seam (owner: GameCombat): does nothing.
void NetMsg_FighterJoined(const BYTE* data, DWORD size);
// Seam (owner: GameCombat): does nothing.
void NetMsg_FightNotice(const BYTE* data, DWORD size);
// Seam (owner: GameCombat): does nothing.
void NetMsg_FightString(const BYTE* data, DWORD size);
void NetMsg_ObjectStolen(const BYTE* data, DWORD size);
void NetMsg_FailedToSteal(const BYTE* data, DWORD size);
void NetMsg_StealNotice(const BYTE* data, DWORD size);
// A mob's place in the arena given up.
void ReleaseEntityPlace(PlayerCom* actor);
// The callback of the combat event commands (types 30 to 41); phase 3 frees
// the command's copy of the packet.
BYTE CombatEvent_CALLBACK(PlayerCom* actor, GameCom* command, int phase);

// The character's skill list window (window 64) at x, y.
// Seam (owner: GameCombat): does nothing.
void OpenSkillListWindow(int x, int y);

// Packet 161: the theft from a player, when the client's timed action ends.
// Seam (owner: GameCombat): logs a line.
void SendStealPlayer(DWORD playerId);

// ==== The arena, the options wheel and the combat events (GameCombat/Arena.cpp,
// GameCombat/Interface.cpp, GameCombat/Events.cpp) ====
struct ANIMATION;
struct BLOCK;
class COMPLEX;
class SKINNEDCOMPLEX;
struct InvItem;

// The "unset" value of a slot point and of the saved camera position.
constexpr float kCombatUnset = 2147450880.0f;
// Records of the fighter table: 0..63 the others (team t in 16t..16t+15), 64 the player.
constexpr int kFighterRecords = 65, kLocalFighter = 64;
constexpr int kCombatSides = 4, kSideSlots = 16;

// The arena's part of each fighter record: where its entity came from and
// where it stands.
struct FighterPlace {
    ENTITY* entity = nullptr;
    COMPLEX* hen = nullptr;         // shown for an escaped or dropped fighter
    COMPLEX* henShadow = nullptr;
    BYTE createdForFight = 0;       // the entity was made for the fight (not the room's)
    float roomPosition[3] = {};     // restored when it leaves the arena
    int slot = -1;                  // 0..15 on its side
    int knockedOut = 0;
    BYTE joinFlag = 0;              // play the joining animation when placed
    int previousHitPoints = 0;      // the health bar's value
};
// -- One fight: cleared by InitCombat3D's caller, emptied by RemoveAllFighterEntities --
extern FighterPlace FighterPlaces[kFighterRecords];

// The four sides of 16 slots.
struct TeamSlot {
    int fighter = -1;
    float position[3] = {kCombatUnset, kCombatUnset, kCombatUnset};
    float lookPoint[3] = {kCombatUnset, kCombatUnset, kCombatUnset};
};
extern TeamSlot CombatTeamSlots[kCombatSides][kSideSlots];
// A team's side through TeamOrder, or -1.
int SideOfTeam(int team);
void SetSlotFighter(int team, int slot, int record);
int GetSlotFighter(int team, int slot);
void SetSlotPosition(int team, int slot, const float* p);
void GetSlotPosition(int team, int slot, float* out);
void SetSlotLookPoint(int team, int slot, const float* p);
void GetSlotLookPoint(int team, int slot, float* out);
int FindFreeSlot(int team);
// Reads the slot points from the dummies A01..D16 and A_01..D_16 of the zone's scene.
void InitSlotsCombat3D(ZONE* zone);

// The combat-world-in-use flag: set while the arena is shown.
extern BYTE CombatRunning;
// The room's zone and world kept while the arena is the current zone.
extern ZONE* CombatRoomZone;
extern WORLD* CombatRoomWorld;
// The characters' light slot of the room, put back when the fight ends.
extern int CombatRoomLightSlot;

// The arena table: the first entry for the room (case ignored), marked used,
// gives its own copy of the arena name; else the shared default "COMBATEVISITAS".
void AddCombatArena(const char* room, const char* arena);
const char* GetCombatArenaForRoom(const char* room);
// The arena name the loaded arena zone was loaded for (an entry's own copy), or null.
extern const char* CombatArenaName;
// Room loading: deletes the arena zone when the new room's arena is another entry.
void DropCombatArenaForRoom(const char* loadName);

void InitCombat3D();
void InsertEntityInCombat3D(int record, BYTE knockedOut);
void CreateEntityInCombat3D(int record, BYTE knockedOut);
void InsertAllFighters();
void RemoveFighterEntity(int record);
void DestroyFighterEntity(int record);
void RemoveAllFighterEntities();
int FindFighterByEntity(const ENTITY* entity);
// The arena's side of the entity deletion hook (RemoveEntityFromCombat) and of
// the wounded animations' test (IsFighterBelowHalfHealth).
void ReleaseFighterSlotOfEntity(ENTITY* entity);
bool FighterEntityBelowHalfHealth(const ENTITY* entity);
void CreateFighterHen(int record);
void FaceEntityTowards(ENTITY* entity, const float* point);
void MoveEntityToWorld(ENTITY* entity, WORLD* world);

// The combat camera.
struct CombatCameraState {
    float point[3] = {}, pan[3] = {}, step[3] = {}, nearEnd[3] = {}, farEnd[3] = {};
    float panMin[3] = {-600, -300, 0}, panMax[3] = {1000, 300, 0};
    float saved[3] = {kCombatUnset, kCombatUnset, kCombatUnset};
};
extern CombatCameraState CombatCamera;
void InitCombatCamera();

void LoadCombatFX();
void UpdateCombatEffects();
// The turn marker over the fighter whose turn it is; the arrivals' fades ended.
void UpdateCombatMarks();
void CombatSceneFrame();

// Numbers rising over the fighters' heads.
struct HeadMarker {
    float head[3] = {};
    float rise = 0, timeLeft = 2.0f;
    int value = 0;
    BYTE kind = 0;
    WORD flags = 0;
    int font = 24;
    HeadMarker* prev = nullptr;
    HeadMarker* next = nullptr;
};
extern HeadMarker* HeadMarkers;
void AddHeadMarker(ENTITY* entity, int value, BYTE kind, WORD flags);
void UpdateHeadMarkers(float dt);
void DrawHeadMarkers();
void FreeHeadMarkers();
void RemoveHeadMarker(HeadMarker* marker);
int CountHeadMarkers();

void DrawFighterNameLabels();
void EnsurePlayerComLabel(PlayerCom* actor);
// Buff particles on an entity: kind 2 good, 3 bad.
void LaunchBuffParticles(ENTITY* entity, int kind);
int GetCenteredTextX(int font, const char* text, int width);

// ---- The options wheel ----
struct CommandOption {
    BYTE used = 0;
    WORD id = 0;
    BLOCK* images[4] = {};  // green off, green on, red off, red on
    CommandOption* prev = nullptr;
    CommandOption* next = nullptr;
};
struct ObjectOption {
    BYTE used = 0;
    WORD id = 0;  // 0 the bare hand
    BLOCK* image = nullptr;
    ObjectOption* prev = nullptr;
    ObjectOption* next = nullptr;
};
struct OptionHit {
    int page = 0;
    WORD id = 0;
    WORD place = 0;  // 1..6
    BYTE used = 0;
};
constexpr int kCombatImages = 48;

class CombatInterfaceOptionsClass {
public:
    bool Init(BYTE* mask, int width, int height, BLOCK** images);
    void Clear();
    void AddCommand(const CommandOption& option);
    int AddSpecial(const CommandOption& option);
    void AddWeapon(const ObjectOption& option);
    void AddChemical(const ObjectOption& option);
    void RemoveObject(WORD id);
    void ClearMarks();
    void MarkUsed(int page, int id);
    bool Open(int page, int x, int y);
    int GetCount(int page) const;
    void Draw(int number);
    OptionHit HoverEntry(int place, bool click);
    void DrawEntryById(int page, int id, int x, int y);
    void DrawObjectEntry(const ObjectOption* entry, int x, int y);
    OptionHit Track(int mx, int my, bool click, int number);
    OptionHit HitTest(int mx, int my) const;
    // The entry k steps after the page's first shown one (wrapping), or null.
    const void* EntryAt(int page, int k) const;

    BYTE initialised = 0;
    int page = 0;
    BYTE* mask = nullptr;
    int left = 0, top = 0, width = 0, height = 0;
    BLOCK** images = nullptr;
    int places[6][2] = {};
    int counts[5] = {};
    CommandOption* commands[5] = {};  // pages 1 and 4
    CommandOption* firstShownCommand[5] = {};
    ObjectOption* objects[5] = {};    // pages 2 and 3
    ObjectOption* firstShownObject[5] = {};

private:
    int MaskAt(int mx, int my) const;
    void DrawPlace(int place, const void* entry, bool highlighted);
};
// -- The program: cleared at exit (its lists each fight's end) --
extern CombatInterfaceOptionsClass CombatInterfaceOptions;
// -- One fight: loaded by InitCombatInterface, freed by FreeCombatInterface --
extern BLOCK* CombatImages[kCombatImages];
extern BYTE* CombatMask;
extern int CombatMaskWidth, CombatMaskHeight;
// The mask value of a red byte of the wheel's bitmap (the tool's rule).
BYTE CombatMaskValue(BYTE red);
// Writes the mask file from the wheel's bitmap (a tool; the client never calls it).
void CreateCombatMaskFile();
void LoadCombatMask();
void InitCombatInterface();
void InitCombatInterfaceOptions();
void FreeCombatInterface();
void AddWeaponOption(WORD objectId);
void ResetCombatOptionMarks();
void RefreshWeaponOptionMarks();

// ---- Combat events and animations ----
struct FightAniData {
    ANIMATION* animation = nullptr;
    DWORD playFlags = 0;
    BYTE wait = 0;
    int effect = -1, effectFrame = 0;
    int soundSet = -1, soundFrame = 10;
    int markerValue = 0;
    BYTE markerKind = 0;
    WORD markerFlags = 0;
    BYTE breakSound = 0;
    float face[3] = {kCombatUnset, 0, 0};
};
void CombatAni(ENTITY* entity, DWORD animation, DWORD playFlags, const float* face, int soundSet, int markerValue,
               BYTE markerKind, WORD markerFlags, BYTE breakSound, BYTE ready, BYTE wait);
BYTE CombatAni_CALLBACK(PlayerCom* actor, GameCom* command, int phase);
void PlayAttackAnimations(int attacker, int damaged, WORD objectId, int damage, BYTE result, WORD flags,
                          BYTE weaponBroke, int target);
void PlayEffectAnimations(int attacker, int target, BYTE result, int amount, WORD flags);
void CombatActionJoin(ENTITY* entity, float x, float y, float z, float fx, float fy, float fz, BYTE join);
// The point ReleaseEntityPlace chose from a mob's action zone (nothing reads it).
extern float ReleasedPlacePoint[3];

// ---- The fight protocol's state the arena reads ----
// Defined by the stand-ins of GameCombat/FightStandIns.cpp until the fight
// protocol's records are merged.
// Seam (owner: GameCombat fight protocol): the globals and accessors to the end of this block.
extern BYTE TeamOrder[4];
extern int TurnFighter;
extern BYTE FightOver;
extern int LocalKnockedOut;
extern int ActionPoints;
extern BYTE WeaponsBlocked, EscapeBlocked;
extern BYTE FirstActionPending;
extern int LastEnemyWeapon;
extern InvItem* SelectedObject;
// The weapon remembered from the last fight, the page the wheel opens on,
// and whether a turn plan exists (the COMBATE state's).
extern WORD RememberedWeapon;
extern int StartPage;
bool HasTurnPlan();
// The team byte of a record, -1 for a free record.
int FighterTeam(int record);
int FighterHitPoints(int record);
int FighterMaxHitPoints(int record);
bool CanUseObject(WORD objectId);
// The handlers of the fight events (command types 30 to 41), called with the
// copied payload when the command starts.
void NetMsg_FighterEscaped(const BYTE* data, DWORD size);
void NetMsg_FightTurnPassed(const BYTE* data, DWORD size);
void NetMsg_AttackDone(const BYTE* data, DWORD size);
void NetMsg_FighterDropped(const BYTE* data, DWORD size);
void NetMsg_FightEnd(const BYTE* data, DWORD size);
void NetMsg_FightExperience(const BYTE* data, DWORD size);
void NetMsg_FightHitpoints(const BYTE* data, DWORD size);
void NetMsg_GotBounty(const BYTE* data, DWORD size);
void NetMsg_FightMoney(const BYTE* data, DWORD size);
void NetMsg_GotLoot(const BYTE* data, DWORD size);
void NetMsg_FighterGotLoot(const BYTE* data, DWORD size);
bool UsesAmmunition(WORD objectId);
int GetCombatItemCount(WORD objectId);
