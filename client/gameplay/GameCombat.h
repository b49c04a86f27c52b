#pragma once
// Combat mode: the fight protocol, the COMBATE screen and its turns, the
// narration, the arena scene, the options wheel and the combat events.

#include "Orvane/World.h"
#include "client/services/GameStatus.h"  // InFight
#include "client/windows/ObjectRows.h"  // ExperienceForLevel, LevelFromExperience
#include "platform/types.h"

class ZONE;

// Packet 129: a chat line to the other fighters, echoed to the chat.
void SendFightChat(const char* text);
// Packet 121: a fight against a player (not sent for the own id, 0 or -1);
// packet 144: a fight against a mob, its id as given.
void SendOpenFight(DWORD playerId);
void SendOpenFightBot(DWORD botId);
// Packet 122: the client joins the fight of an activity on a side.
void SendJoinFight(WORD actionId, BYTE team);
// Moves the combat camera one step: 1 towards its near end, 2 towards its far end.
void MoveCombatCamera(int direction);
// Deletes the combat zone, loads the arena of that name into a new zone with
// LoadZone("Combate", 8, arena, 1), makes it the combat and the current zone
// and selects its camera 0; 0 when the arena could not be loaded.
int ReloadCombatZone(const char* arena);

// The COMBATE screen: its init (true when the arena was built), its frame
// (0 ends it) and its exit (game_status back to 0).
int InitCombate();
int FrameCombate();
int EndCombate();

// True in the local player's turn when a plan was made and none runs or waits.
bool CanRepeatTurn();
// The turn plan runs again from its first entry (redo marked used).
void ResetTurnSelection();

struct ENTITY;
// Detaches an entity that is being deleted from its fighter record.
void RemoveEntityFromCombat(ENTITY* entity);
// True for a fighter's entity (records 0 to 63) below half its hit points.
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


// ---- The fight protocol and combat events ----
struct PlayerCom;
struct GameCom;
// Payloads of the fight packets handled at once (124, 125, 126, 130); a
// payload that does not read whole, or names a team or slot outside its
// table, is dropped with a log line before anything changes.
void NetMsg_JoinedToFight(const BYTE* data, DWORD size);
void NetMsg_FighterJoined(const BYTE* data, DWORD size);
void NetMsg_FightNotice(const BYTE* data, DWORD size);
void NetMsg_FightString(const BYTE* data, DWORD size);
void NetMsg_ObjectStolen(const BYTE* data, DWORD size);
void NetMsg_FailedToSteal(const BYTE* data, DWORD size);
void NetMsg_StealNotice(const BYTE* data, DWORD size);
// The fights' and thefts' packets into the game packets' table (InstallFloorHooks).
void RegisterCombatPackets();
// A mob's place in the arena given up.
void ReleaseEntityPlace(PlayerCom* actor);
// The callback of the combat event commands (types 30 to 41); phase 3 frees
// the command's copy of the packet.
BYTE CombatEvent_CALLBACK(PlayerCom* actor, GameCom* command, int phase);

// The character's skill list window (window 64) at x, y.
void OpenSkillListWindow(int x, int y);

// Packet 161: the theft from a player, when the client's timed action ends.
void SendStealPlayer(DWORD playerId);

// ==== The fight protocol, the COMBATE screen's turns and the narration ======
// (GameCombat/Protocol.cpp, State.cpp and Narration.cpp)

#include "Orvane/math3d.h"
#include "client/gameplay/GameCombat/FightPackets.h"
#include "client/toolkit/CheckButton.h"

struct ANIMATION;
struct BLOCK;
class COMPLEX;
class SKINNEDCOMPLEX;
struct InvItem;

constexpr int kFighterRecords = 65;  // 0..63 the others by team (16 each), 64 the local player
constexpr int kLocalFighter = 64;
constexpr int kFightTeams = 4;
constexpr int kTeamRecords = 16;
constexpr BYTE kFreeFightSlot = 255;

// The client's record of one fighter.
struct CombatPlayer {
    FighterEntry entry;        // as received; slot 255 while free
    BYTE actionPoints = 0;           // of its current turn (others; the local player's are ActionPoints)
    CheckButton nameLabel, secondLabel, levelLabel;  // destroyed level, second, name
    BLOCK* portrait = nullptr;       // 48x50
    int cardX = 0, cardY = 0;        // the fighter's card, placed by AddEnemy
    ENTITY* entity = nullptr;        // in the arena, or none
    COMPLEX* hen = nullptr;          // stands for an escaped or dropped fighter
    COMPLEX* henShadow = nullptr;
    BLOCK* nameTexture = nullptr;    // above the head (players)
    BYTE created = 0;                // 1: the entity was made for the fight
    float roomPosition[3] = {};      // restored when it leaves the arena
    int arenaSlot = -1;              // 0..15 on its team's side, -1 none
    int knockedOut = 0;
    BYTE joinFlag = 0;               // play the joining animation when placed
    int previousHitPoints = 0;       // for the health bar
    bool used() const { return entry.slot != kFreeFightSlot; }
};

// An object of the inventory usable in the fight; id first, which is all other parts read.
struct FightItem {
    DWORD id;
    FightItem* next;
    FightItem* prev;  // the head's names the last entry
};

// One planned action of the local player's turn.
struct TurnAction {
    BYTE ready = 0;
    int target = -1;
    WORD object = 0;
    int page = 0;       // 1..4
    int entryId = 0;
    TurnAction* tail = nullptr;  // kept in the first entry only
    TurnAction* next = nullptr;
};

// -- The program: built at start, destroyed at exit --
extern CombatPlayer CombatPlayers[kFighterRecords];

// What the next attack uses (the wheel's page it was chosen on).
enum CombatChoiceKind : int { CHOICE_WEAPON = 1, CHOICE_CHEMICAL = 2, CHOICE_OBJECT = 3, CHOICE_SPECIAL = 4 };
// The chosen special attack (its entry id on the wheel's specials page).
enum CombatSpecialKind : int { SPECIAL_NONE = -1, SPECIAL_DISARM = 11, SPECIAL_TREACHERY = 13, SPECIAL_TAUNT = 16 };

struct TurnTimerState {
    DWORD start = 0, interval = 0;  // tick count ms; interval 0 stopped
};

// -- What survives fights (the fight and screen state is Combat, below) --
extern int CombatTurnTime;       // seconds: SERVERPARAMS's, 123 before it
extern WORD RememberedWeapon;

// Protocol: senders (request 1087, guaranteed).
void SendFightPassTurn();         // 133
void SendEscapeFromFight();       // 135
void SendFightAttack(BYTE targetSlot, WORD object, BYTE mode);  // 131
bool IsInCombat();
void EnterCombatState();
void ResetFightState();
// The record of a fight slot: the first used one (255 never matches); -1 none.
int FindFighterBySlot(BYTE slot);
// 64 for LocalSlot, else FindFighterBySlot.
int FighterIndexOfSlot(BYTE slot);
void AddTurnAction(int target, WORD object, int page, int entryId);
void FreeTurnActions();
void RunTurnAction();
bool CanUseObject(WORD object);
bool CanUseInventoryItem(const FightItem* item);
bool IsCombatItem(const InvItem* item);
bool DoCombatAttack(int target, BYTE mode);
bool DoSpecialAttack(int target, BYTE kind);
// The fight events (queued commands 30..41 call them with the packet's copy).
void NetMsg_AttackDone(const BYTE* data, DWORD size);
void NetMsg_FightTurnPassed(const BYTE* data, DWORD size);
void NetMsg_FighterEscaped(const BYTE* data, DWORD size);
void NetMsg_FightEnd(const BYTE* data, DWORD size);
void NetMsg_FighterDropped(const BYTE* data, DWORD size);
void NetMsg_FightHitpoints(const BYTE* data, DWORD size);
void NetMsg_GotBounty(const BYTE* data, DWORD size);
void NetMsg_FightMoney(const BYTE* data, DWORD size);
void NetMsg_FightExperience(const BYTE* data, DWORD size);
void NetMsg_GotLoot(const BYTE* data, DWORD size);
void NetMsg_FighterGotLoot(const BYTE* data, DWORD size);
// Runs the handler of a fight-event command type (30..41); false for another type.
bool RunCombatEventHandler(int type, const BYTE* data, DWORD size);
void ApplyAttackEffect(const AttackDonePacket& attack);

// State: the fighter table, the turn, the fight's items, the HUD and input.
int AddEnemy(const FighterEntry* entry, BYTE joinFlag);
void SetFighterLabelsBySlot(BYTE slot, const char* name, const char* second);
void SetFighterLabels(const char* name, const char* second, int index);
void FreeFighterRecord(int index);
void InitCombatOptionMarks(int index, BYTE points, BYTE attacks, WORD flags);
void PasaTurno(BYTE slot, BYTE points, BYTE attacks, WORD flags);
void TickTurnCountdown();
FightItem* AddFightItem(FightItem*& head, DWORD& count, WORD object);
FightItem* FindFightItem(FightItem* first, DWORD object);
void SelectFightItem(FightItem* item);
void RememberSelectedObject();
void FreeFightItems(FightItem*& head, DWORD& count);
// Tears down what InitCombat3D built: hens, name textures, the fighters'
// entities, the turn marker, the markers, the turn plan; the room's zone,
// world, light slot and camera back.
void FreeCombat3D();
void DrawCombatHud();
void DrawCombatStatusIcons();
void DrawFighterLabel();
void DrawOptionTooltip(int place, const char* text);
void UpdateTargetCursor();
void CombatTargetInput();
void CombatPlayerInput();
void CombatCameraKeys();
void UpdateCombatEdgeScroll();

// What the arena, wheel and events parts read of the fighter table and the turn.
// The team of a record (-1 free), its hit points and maximum; a turn plan exists.
int FighterTeam(int record);
int FighterHitPoints(int record);
int FighterMaxHitPoints(int record);
bool HasTurnPlan();
// The wheel's first page for the chosen object (the wheel sets it; kept between fights).
extern int StartPage;

// Narration: lines of 512 bytes at most, printed on channel 0.
void PrintAttackNarration(int attacker, WORD object, int damage, BYTE result, WORD flags, BYTE hitPlace);
void FormatAttackNarration(int attacker, WORD object, int damage, BYTE result, WORD flags, BYTE hitPlace,
                           char* buffer, std::size_t size);
void FormatObjectNarration(int attacker, WORD object, int damage, char* buffer, std::size_t size);
void FormatEffectNarration(int attacker, BYTE result, int amount);
void LoadNpcTexts(int index);
bool EntryUsesAmmunition(const FightItem* item);
bool UsesAmmunition(WORD object);
DWORD GetAmmunitionCount(const FightItem* item);
DWORD GetCombatItemCount(WORD object);
void ConsumeAmmunition(WORD object);

// ==== The arena, the options wheel and the combat events (GameCombat/Arena.cpp,
// GameCombat/Interface.cpp, GameCombat/Events.cpp) ====

// The "unset" value of a slot point and of the saved camera position.
constexpr float kCombatUnset = 2147450880.0f;
constexpr int kCombatSides = 4, kSideSlots = 16;

// The four sides of 16 slots.
struct TeamSlot {
    int fighter = -1;
    float position[3] = {kCombatUnset, kCombatUnset, kCombatUnset};
    float lookPoint[3] = {kCombatUnset, kCombatUnset, kCombatUnset};
};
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

// The arena table: the first entry for the room (case ignored), marked used,
// gives its own copy of the arena name; else the shared default "COMBATEVISITAS".
void AddCombatArena(const char* room, const char* arena);
const char* GetCombatArenaForRoom(const char* room);
// The arena name the loaded arena zone was loaded for (an entry's own copy), or null.
extern const char* CombatArenaName;
// Room loading: deletes the arena zone when the new room's arena is another entry.
void DropCombatArenaForRoom(const char* loadName);

// Builds the arena scene of a fight (the COMBATE screen's init).
void InitCombat3D();
void InsertEntityInCombat3D(int record, BYTE knockedOut);
void CreateEntityInCombat3D(int record, BYTE knockedOut);
void InsertAllFighters();
void RemoveFighterEntity(int record);
void DestroyFighterEntity(int record);
void RemoveAllFighterEntities();
int FindFighterByEntity(const ENTITY* entity);
// The arena's side of the entity deletion hook (RemoveEntityFromCombat): the
// fighter's slot freed, the entity back in the main world.
void ReleaseFighterSlotOfEntity(ENTITY* entity);
void CreateFighterHen(int record);
void FaceEntityTowards(ENTITY* entity, const float* point);
void MoveEntityToWorld(ENTITY* entity, WORLD* world);

// The combat camera.
struct CombatCameraState {
    float point[3] = {}, pan[3] = {}, step[3] = {}, nearEnd[3] = {}, farEnd[3] = {};
    float panMin[3] = {-600, -300, 0}, panMax[3] = {1000, 300, 0};
    float saved[3] = {kCombatUnset, kCombatUnset, kCombatUnset};
};
void InitCombatCamera();
// The pan offset moved by the screen edges, then the camera placed at its point plus the pan.
void ApplyCombatCameraPan();

void LoadCombatFX();
// Destroys the turn marker LoadCombatFX made.
void FreeCombatFX();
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
void AddHeadMarker(ENTITY* entity, int value, BYTE kind, WORD flags);
void UpdateHeadMarkers(float dt);
void DrawHeadMarkers();
void FreeHeadMarkers();
void RemoveHeadMarker(HeadMarker* marker);
int CountHeadMarkers();

// The actor's name texture of an entity, centred over its head.
void DrawEntityNameLabel(ENTITY* entity);
// A record's own name texture over its entity's or its hen's head.
void DrawFighterNameLabel(int record);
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
    // Adds an object to page 2 or 3 once.
    void AddObject(int page, const ObjectOption& option);
    int MaskAt(int mx, int my) const;
    void DrawPlace(int place, const void* entry, bool highlighted);
};
// -- The program: cleared at exit (its lists each fight's end) --
extern CombatInterfaceOptionsClass CombatInterfaceOptions;
// The mask value of a red byte of the wheel's bitmap (the tool's rule).
BYTE CombatMaskValue(BYTE red);
// Writes the mask file from the wheel's bitmap (a tool; the client never calls it).
void CreateCombatMaskFile();
// Reads a mask file (u32 width, u32 height, one byte a pixel): false for a
// missing or short file or sizes out of bounds; the bytes are the caller's
// (delete[]) on success.
bool ReadCombatMask(const char* file, BYTE*& bytes, int& width, int& height);
// Loads the wheel's mask file; a file that does not read ends the game.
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

// ==== One fight's and one COMBATE screen's state ====
struct CombatState {
    // -- One fight: reset by ResetFightState (JOINEDTOFIGHT) --
    int TurnFighter = -1;  // record index whose turn it is (64 local)
    BYTE LocalSlot = kFreeFightSlot, LocalTeam = 0, LocalState = 0;
    DWORD FightId = 0;
    BYTE TeamOrder[kFightTeams] = {255, 255, 255, 255};  // team per arena side, 255 unused; side 0 the local team
    int ActionPoints = 0, AttacksLeft = 0, DisarmCharges = 0, TauntCharges = 0;
    BYTE TreacheryAllowed = 0, ReserveAllowed = 0, EscapeBlocked = 0, TurnFlag2 = 0, WeaponsBlocked = 0;
    BYTE WaitingForResult = 0, FirstActionPending = 1, FightOver = 0;
    FightItem* SelectedObject = nullptr;       // none: bare hand
    FightItem* PendingAttackObject = nullptr;  // SelectedObject when the last attack left
    int LastEnemyWeapon = -1;                  // -1 none
    int DamagedIndex = -1, TargetIndex = -1;
    int LocalKnockedOut = 0;
    TurnAction* TurnActions = nullptr;
    TurnAction* CurrentTurnAction = nullptr;

    // -- The COMBATE screen (InitCombate to EndCombate) --
    // The combat screen (game_status COMBATE) ends when set; cleared by the kernel before the loop.
    BYTE EndCombateFlag = 0;
    int TurnCountdown = 0;
    TurnTimerState TurnTimer;
    float CombatFrameSeconds = 0;
    CombatChoiceKind ChoiceKind = CHOICE_WEAPON;  // weapon/hand, object type 2, type 4, special
    CombatSpecialKind ChoiceSpecial = SPECIAL_NONE;
    int ChosenTarget = -1;   // -1 none
    ENTITY* HoverFighterEntity = nullptr;
    FightItem* FightItemList = nullptr;
    DWORD FightItemCount = 0;
    BLOCK* FistImage = nullptr;
    BYTE ShowAllNameLabels = 0;
    int EdgeCursor = 0;
    CheckButton CombatLevelLabel;

    // -- The arena scene (InitCombat3D to FreeCombat3D) --
    TeamSlot CombatTeamSlots[kCombatSides][kSideSlots];
    // The combat-world-in-use flag: set while the arena is shown.
    BYTE CombatRunning = 0;
    // The room's zone and world kept while the arena is the current zone.
    ZONE* CombatRoomZone = nullptr;
    int CombatRoomCamera = -1;  // the room zone's camera, -1 none
    WORLD* CombatRoomWorld = nullptr;
    // The characters' light slot of the room, put back when the fight ends.
    int CombatRoomLightSlot = -1;
    CombatCameraState CombatCamera;
    HeadMarker* HeadMarkers = nullptr;

    // -- The wheel's images and mask: loaded by InitCombatInterface, freed by FreeCombatInterface --
    BLOCK* CombatImages[kCombatImages] = {};
    BYTE* CombatMask = nullptr;
    int CombatMaskWidth = 0, CombatMaskHeight = 0;
};
extern CombatState Combat;
