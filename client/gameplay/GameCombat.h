#pragma once
// Combat mode. Until it is built this module holds what the chat line and the
// toolkit call in a fight, and the arena's world the main game prepares.

#include "Orvane/World.h"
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
// Seam (owner: GameCombat): does nothing.
void MoveCombatCamera(int direction);
// Deletes the combat zone, loads the arena of that name into a new zone with
// LoadZone("Combate", 8, arena, 1), makes it the combat and the current zone
// and selects its camera 0; 0 when the arena could not be loaded.
// Seam (owner: GameCombat): loads nothing and returns 1.
int ReloadCombatZone(const char* arena);

// -- One screen (COMBATE): cleared by the kernel before the loop --
// The combat screen (game_status COMBATE) ends when set.
extern BYTE EndCombateFlag;

// The COMBATE screen: its init (true when the arena was built), its frame
// (0 ends it) and its exit (game_status back to 0).
int InitCombate();
int FrameCombate();
int EndCombate();

// True during a fight.
bool InFight();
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
// Seam (owner: GameCombat): does nothing.
void InitCombatArenaTable();
// Seam (owner: GameCombat): does nothing.
void FreeCombatArenaTable();
// Seam (owner: GameCombat): does nothing.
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
// Payloads of the fight packets handled at once (124, 125, 126, 130); a
// payload that does not read whole, or names a team or slot outside its
// table, is dropped with a log line before anything changes.
void NetMsg_JoinedToFight(const BYTE* data, DWORD size);
void NetMsg_FighterJoined(const BYTE* data, DWORD size);
void NetMsg_FightNotice(const BYTE* data, DWORD size);
void NetMsg_FightString(const BYTE* data, DWORD size);
// Seam (owner: GameCombat): does nothing.
void NetMsg_ObjectStolen(const BYTE* data, DWORD size);
// Seam (owner: GameCombat): does nothing.
void NetMsg_FailedToSteal(const BYTE* data, DWORD size);
// Seam (owner: GameCombat): does nothing.
void NetMsg_StealNotice(const BYTE* data, DWORD size);
// A mob's place in the arena given up.
// Seam (owner: GameCombat): does nothing.
void ReleaseEntityPlace(PlayerCom* actor);
// The callback of the combat event commands (types 30 to 41); phase 3 frees
// the command's copy of the packet.
// Seam (owner: GameCombat): ready with the arena or the fight's end; runs the
// event's handler when it starts, ends at once, frees the packet copy.
BYTE CombatEvent_CALLBACK(PlayerCom* actor, GameCom* command, int phase);

// The character's skill list window (window 64) at x, y.
void OpenSkillListWindow(int x, int y);

// Packet 161: the theft from a player, when the client's timed action ends.
void SendStealPlayer(DWORD playerId);

// ==== The fight protocol, the COMBATE screen's turns and the narration ======
// (parts GameCombat/Protocol, State and Narration)

#include "Orvane/math3d.h"
#include "client/gameplay/GameCombat/FightPackets.h"
#include "client/toolkit/CheckButton.h"

struct BLOCK;
class COMPLEX;
struct InvItem;

constexpr int kFighterRecords = 65;  // 0..63 the others by team (16 each), 64 the local player
constexpr int kLocalFighter = 64;
constexpr int kFightTeams = 4;
constexpr int kTeamRecords = 16;
constexpr BYTE kFreeFightSlot = 255;

// The client's record of one fighter.
struct CombatPlayer {
    FighterEntryRecord entry;        // as received; slot 255 while free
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
    int arenaSlot = 0;               // 0..15 on its team's side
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

// -- One fight: reset by ResetFightState (JOINEDTOFIGHT) --
extern int TurnFighter;          // record index whose turn it is (64 local)
extern BYTE LocalSlot, LocalTeam, LocalState;
extern DWORD FightId;
extern BYTE TeamOrder[kFightTeams];  // team per arena side, 255 unused; side 0 the local team
extern int ActionPoints, AttacksLeft, DisarmCharges, TauntCharges;
extern BYTE TreacheryAllowed, ReserveAllowed, EscapeBlocked, TurnFlag2, WeaponsBlocked;
extern BYTE WaitingForResult, FirstActionPending, FightOver;
extern FightItem* SelectedObject;       // none: bare hand
extern FightItem* PendingAttackObject;  // SelectedObject when the last attack left
extern int LastEnemyWeapon;             // -1 none
extern int DamagedIndex, TargetIndex;
extern int LocalKnockedOut;
extern TurnAction* TurnActions;
extern TurnAction* CurrentTurnAction;

// -- The COMBATE screen (InitCombate to EndCombate) and what survives fights --
extern int CombatTurnTime;       // seconds: SERVERPARAMS's, 123 before it
extern int TurnCountdown;
extern DWORD TurnTimerStart, TurnTimerInterval;  // tick count ms; interval 0 stopped
extern float CombatFrameSeconds;
extern int ChoiceKind;           // 1 weapon/hand, 2 object type 2, 3 type 4, 4 special
extern int ChoiceSpecial;        // 11 disarm, 13 treachery, 16 taunt, -1 none
extern int ChosenTarget;         // -1 none
extern ENTITY* HoverFighterEntity;
extern FightItem* FightItemList;
extern DWORD FightItemCount;
extern WORD RememberedWeapon;
extern BLOCK* FistImage;
extern BYTE ShowAllNameLabels;
extern int EdgeCursor;
extern CheckButton CombatLevelLabel;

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
int AddEnemy(const FighterEntryRecord* entry, BYTE joinFlag);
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

// ---- Seams of the arena, interface and events parts, as the turns call them ----
// Seam (owner: GameCombat): returns true.
bool InitCombat3D();
// Tears down what InitCombat3D built (entities, hens, markers, the room zone back).
// Seam (owner: GameCombat): does nothing.
void FreeCombat3D();
// Seam (owner: GameCombat): does nothing.
void CombatSceneFrame();
// Seam (owner: GameCombat): keeps the entity where it is.
void InsertEntityInCombat3D(int index, int knockedOut);
// Seam (owner: GameCombat): does nothing.
void CreateFighterHen(int index);
// The fighter's entity leaves the arena (escaped, dropped).
// Seam (owner: GameCombat): forgets the entity.
void RemoveFighterEntity(int index);
// Record 0..63 of an entity, -1 none.
// Seam (owner: GameCombat): looks through the records.
int FindFighterByEntity(const ENTITY* entity);
// Seam (owner: GameCombat): does nothing.
void DrawEntityNameLabel(ENTITY* entity);
// Seam (owner: GameCombat): does nothing.
void DrawFighterNameLabels();
// Seam (owner: GameCombat): does nothing.
void UpdateHeadMarkers();
// Seam (owner: GameCombat): does nothing.
void DrawHeadMarkers();
// The pan offset of the combat camera, null without one; the camera follows it.
// Seam (owner: GameCombat): null.
VECTOR* CombatCameraPan();
// Seam (owner: GameCombat): does nothing.
void ApplyCombatCameraPan();
// The options wheel: its page (0 closed), opened on a page at a point (page 0 closes).
struct OptionHit {
    int page = 0, id = 0, place = 0;
    BYTE used = 0;
};
// Seam (owner: GameCombat): 0.
int CombatOptionsPage();
// Seam (owner: GameCombat): keeps the page.
void OpenCombatOptions(int page, int x, int y);
// Seam (owner: GameCombat): does nothing.
void MarkCombatOptionUsed(int page, int id);
// Seam (owner: GameCombat): nothing under the mouse.
OptionHit TrackCombatOptions(int x, int y, int click, int points);
// Seam (owner: GameCombat): nothing under the mouse.
OptionHit HitTestCombatOptions(int x, int y);
// The wheel's left and top, the size of interface image n.
// Seam (owner: GameCombat): zeros.
void CombatOptionsPlace(int* left, int* top, int image, int* width, int* height);
// Seam (owner: GameCombat): does nothing.
void DrawCombatOptionById(int page, int id, int x, int y);
// Seam (owner: GameCombat): does nothing.
void DrawCombatObjectEntry(BLOCK* image, int x, int y);
// Seam (owner: GameCombat): does nothing.
void ResetCombatOptionMarks();
// Seam (owner: GameCombat): does nothing.
void RefreshWeaponOptionMarks();
// Seam (owner: GameCombat): does nothing.
void AddWeaponOption(WORD object);
// Seam (owner: GameCombat): does nothing.
void RemoveCombatOptionObject(WORD object);
// Seam (owner: GameCombat): does nothing.
void FreeCombatInterface();
// The attack's and the effects' animations, blood and markers.
// Seam (owner: GameCombat): does nothing.
void PlayAttackAnimations(int attacker, int damaged, WORD object, int damage, BYTE result, WORD flags,
                          BYTE weaponBroke, int target);
// Seam (owner: GameCombat): does nothing.
void PlayEffectAnimations(int attacker, int target, BYTE result, int amount, WORD flags);
// The combat world is in use (the arena is up).
extern BYTE CombatRunning;
