#pragma once
// The game command types: constructors and the callbacks that run their
// phases (walk, turn, animation, fade out and in, destroy). What the commands
// ask of the entity's movement, fades and animations, and what they send,
// goes through GameComWorld, whose defaults do only what is needed until the
// entity movement is built (tests point them at recorders).

#include "Orvane/Vector.h"
#include "client/net/GameComs.h"

struct ANIMATION;
struct FirstRoomRecord;

// GameComType.
enum GameComType : WORD {
    GC_GOTO3D = 3, GC_SEND_PASSDOOR = 5, GC_DESTROY = 9, GC_ORIENT = 10, GC_LOADROOM = 11, GC_OPENDOOR = 22,
    GC_CLOSEDOOR = 23, GC_ANI = 24, GC_EXEACTION = 25, GC_DISABLE = 26, GC_ENABLE = 27, GC_KEEPDEAD = 28,
};
// GotoSubId.
enum GotoSubId : WORD {
    MD_GOTOFENCEDOOR = 1, MC_GOTOROOM = 2, MC_GOTOUSEDIST = 3, MC_MAKEACTION = 10, MC_GOTOMOB = 11,
};

struct Goto3DData {
    float x = 0, y = 0, z = 0;
    WORD mode = 1;               // an entity walk status: WALK, BACKWALK, RUN, RUNFAST, the weary walk
    ENTITY* target = nullptr;    // the action walk's target entity
};

using AniEntityCallback = BYTE (*)(ENTITY* entity);
// A dying character's command: the effects due during its death animation,
// each run once when its frame comes.
struct KeepDeadData {
    int effect = -1;            // -1 none, 1 blood drops, any other a buff-particle kind
    int effectFrame = 0;
    int soundSet = -1;          // -1 none
    int soundFrame = 0;
    DWORD markerValue = 0;      // 0 none
    signed char markerKind = 0;
    WORD flags = 0;             // the marker's flags; bits 0-2, 4-6 also add sound sets 13 to 18
    BYTE secondSound = 0;       // adds sound set 10
    BYTE extra = 0;             // kept, not used
    BYTE sawDeath = 0;          // the death animation was seen playing
};

// What a dying character's model plays (GameComWorldHooks::deathPose).
enum DeathPose : int { DEATH_NONE = 0, DEATH_OTHER = 1, DEATH_PLAYING = 2 };

struct AniData {
    ANIMATION* animation = nullptr;
    int savedSetting = 0;        // restored when the command ends
    int loop = 0;                // -1 plays without end
    AniEntityCallback start = nullptr, end = nullptr;
    BYTE launched = 0;
    AniData* linked = nullptr;   // a later GC_ANI to start together with this one
};

// What the commands ask of the world outside the stack.
struct GameComWorldHooks {
    // ENTITY::GO towards a point with a walk status and flags.
    void (*go)(ENTITY* entity, float x, float y, float z, int mode, DWORD flags);
    // No path points left, no second walk target, no turn or plane change.
    bool (*hasArrived)(const ENTITY* entity);
    // Stops the entity and turns it towards a heading (radians).
    void (*turnTo)(ENTITY* entity, float heading);
    // Alpha fades of the entity's model: start (from, to, time), run out, end.
    void (*startFade)(ENTITY* entity, float from, float to, float time);
    bool (*fadeDone)(const ENTITY* entity);
    void (*endFade)(ENTITY* entity, float alpha, bool visible);
    // Animations: play (loop -1 without end), ended, the setting kept and restored.
    void (*playAnimation)(ENTITY* entity, ANIMATION* animation, int loop);
    bool (*animationEnded)(const ENTITY* entity, const ANIMATION* animation);
    int (*animationSetting)(const ANIMATION* animation);
    void (*restoreAnimationSetting)(ANIMATION* animation, int setting);
    const char* (*animationName)(const ANIMATION* animation);
    // True while a fight runs and the entity stands in its arena.
    bool (*inFight)();
    bool (*inCombatWorld)(const ENTITY* entity);
    // Senders: the own walk's network position (room packet 10), the
    // finished turn (packet 165), the action walk (packet 12), leaving
    // hidden mode (packet 229).
    void (*sendClientMovement)(const ENTITY* entity);
    void (*sendTurnDone)(float x, float y, float z, float heading);
    void (*sendExecuteGoDist)(float x, float y, float z, const ENTITY* entity);
    void (*sendLeaveHidden)();
    // A room load: waits while the ambient sound fades out; loads the room of a record.
    bool (*ambientFading)();
    void (*loadRoom)(const FirstRoomRecord* room);
    // The own player's status (25 hidden) and the tick count.
    int (*clientStatus)();
    DWORD (*tick)();
    // A dying character: whether its model plays one of its four death
    // animations (then its frame, and the frame it is held on: 80, or the
    // last of a shorter animation), another animation, or none; holding the
    // model on its frame; the death's effects (1 blood drops, any other kind
    // buff particles), combat sound sets and head marker.
    int (*deathPose)(const ENTITY* entity, int* frame, int* holdFrame);
    void (*holdAnimation)(ENTITY* entity);
    void (*deathEffect)(ENTITY* entity, int effect);
    void (*combatSound)(int set);
    void (*headMarker)(ENTITY* entity, DWORD value, int kind, WORD flags);
};
extern GameComWorldHooks GameComWorld;
// The defaults above.
GameComWorldHooks DefaultGameComWorld();

// The two walk globals of ENTITY::GO (arrival radius, stop distance); the
// pick-up template's reach, PickupReach, is the entity module's.
extern float GoArrivalRadius, GoStopDistance;

// The heading (radians, [0, 2π)) from a towards b on the floor plane.
float HeadingTo(float ax, float az, float bx, float bz);

// Constructors: a command on the entity's actor, dropped with its data when
// the entity has no actor or its stack is full.
void NewGC_GOTO3D(ENTITY* entity, BYTE ready, WORD subId, float x, float y, float z, WORD mode, ENTITY* target);
void NewGC_ORIENT(ENTITY* entity, float heading);
void NewGC_DESTROY(ENTITY* entity);
void NewGC_DISABLE(ENTITY* entity, float time);
void NewGC_ENABLE(ENTITY* entity, float time);
void NewGC_ANI(ENTITY* entity, ANIMATION* animation, int loop, AniEntityCallback start, AniEntityCallback end);
// A dying character (type 28, ready): its death's effects, then held on its
// last frame; for the own player the room load the server sent in the fight.
void NewGC_KEEPDEAD(ENTITY* entity, int effect, int effectFrame, int soundSet, int soundFrame, DWORD markerValue,
                    signed char markerKind, WORD flags, BYTE secondSound, BYTE extra);
// A room load queued on the own entity; the command takes the record (with
// its two names) and frees it at its end.
void NewGC_LOADROOM(ENTITY* entity, FirstRoomRecord* room, BYTE ready);

// Callbacks.
BYTE GameComGo(PlayerCom* actor, GameCom* command, int phase);
BYTE GameComOrient(PlayerCom* actor, GameCom* command, int phase);
BYTE GameComDestroy(PlayerCom* actor, GameCom* command, int phase);
BYTE GameComDisable(PlayerCom* actor, GameCom* command, int phase);
BYTE GameComEnable(PlayerCom* actor, GameCom* command, int phase);
BYTE GameComAni(PlayerCom* actor, GameCom* command, int phase);
BYTE GameComLoadRoom(PlayerCom* actor, GameCom* command, int phase);
BYTE GameComKeepDead(PlayerCom* actor, GameCom* command, int phase);

// ---- Entry points of the message procedure (records already read and checked for size) ----
struct MovementRecord;
struct BotMovesPacket;
// True for the walk statuses a movement may name: WALK, BACKWALK, RUN, RUNFAST, the weary walk.
bool IsWalkMode(int mode);
// Another player's movement: the room relay (packet 10, MC_GOTOROOM) or the
// server's order (packet 11, MC_GOTOUSEDIST). Dropped with a log line for an
// unknown player, one without entity, a position that is not finite or a
// mode that is no walk; a player fighting in the arena is only made available.
void QueuePlayerMovement(const MovementRecord& move, WORD subId);
// A mob's movement (BOTMOVESINROOM): the walk, and the turn when flagged.
void QueueBotMovement(const BotMovesPacket& move);

// Asks the server to leave hidden mode when the own player hides and no
// request is pending.
void CancelHiddenMode();

// ---- Actor statuses, action zones and hot zones ----
struct PlayerStatusPacket;
struct BotStatusPacket;

// PlayerStatus: the low 7 bits of a player's status byte and a mob's bot status.
enum PlayerStatusValue : BYTE {
    JOIN_AJEDREZ = 1, HOST_AJEDREZ = 2, JOIN_DAMAS = 3, HOST_DAMAS = 4, JOIN_MUS = 5, HOST_MUS = 6, JOIN_POKER = 7,
    HOST_POKER = 8, JOIN_MULTICHAT = 9, HOST_MULTICHAT = 10, JOIN_PRIVATECHAT = 11, HOST_PRIVATECHAT = 12,
    JOIN_PRIVATEMARKET = 13, HOST_PRIVATEMARKET = 14, JOIN_FIGHT = 15, HOST_FIGHT = 16, JOIN_CLANCHAT = 17,
    HOST_CLANCHAT = 18, JOIN_MULTIBET = 19, HOST_MULTIBET = 20, EP_BUSY = 23, EP_CORPSE = 24, EP_HIDDEN = 25,
    ICON_DESIRE = 26,
};
constexpr BYTE kStatusLinkDown = 0x80;
// The wish icons an entity can show (1..7; 7 is the link-down icon).
constexpr int kWishIconCount = 8;

// One shared activity known to the client, shown as a hot zone of two figures.
struct ActionZone {
    ActionZone* next = nullptr;
    ActionZone* prev = nullptr;   // the head's prev is the tail
    PlayerCom* first = nullptr;   // the figure at the host's place
    PlayerCom* second = nullptr;
    WORD actionId = 0;
    WORD involved = 0;            // players and mobs taking part, host included
    BYTE kind = 0;                // the host's status
    BYTE composition = 0;         // fights: 0 nobody, 1 passive mobs, 2 aggressive, 3 both, 4 players
};
// ---- One room: freed by FreeRoom (and FreeMainGame at the game's end) ----
extern ActionZone* ActionZoneList;
extern WORD ActionZoneCount;
// A flood of activity ids stops here.
constexpr WORD kMaxActionZones = kMaxPlayerComs;

// The two figure templates (indices of ActionBotSets) of a zone kind.
struct ActionBotPair {
    int first, second;
};
ActionBotPair ActionBotTemplates(int kind);

// The status's text, in one static buffer the next call overwrites.
const char* GetJoinIconText(int status);
// The text of a zone's kind, and its involved count (for the figures' label).
const char* GetJoinIconText(const ActionZone* zone);
int GetActionZonePlayerCount(const ActionZone* zone);
// The even statuses 2 to 20.
bool IsHostStatus(int status);
// The language text naming the activity of a status 1 to 20 (hosting or
// joining it alike: chess, checkers, Mus, ...), 0 for any other status.
int ActivityStatusText(int status);

ActionZone* AddActionZone(WORD actionId);
ActionZone* FindActionZone(WORD actionId);
void RemoveActionZone(ActionZone* zone);
void UnlinkActionZone(ActionZone* zone);
// RemoveAllActionZones (GameNetwork.h) ends every activity with its figures.
void DestroyHotZone(ActionZone* zone);
void DestroyHotZone(WORD actionId);
PlayerCom* GetHotZoneHost(const ActionZone* zone);
void UpdatingHotZone(ActionZone* zone, ENTITY* member);
void RestoreHotZones();
void SetAngleEntity(ENTITY* entity, const VECTOR& from, const VECTOR& to);
void PoseActionBot(int side, int kind, ENTITY* entity);

// A player's status block from the server (PLAYERSTATUS): its transition.
void ChangePlayerStatus(PlayerCom* actor, const PlayerStatusPacket& status);
// A mob's status (BOTSTATUS): fights, the breathing time, corpses with loot.
void ChangeBotStatus(PlayerCom* actor, const BotStatusPacket& status);
// Host statuses make, joins fill and status 0 empties the activity's zone.
void CreateHost(PlayerCom* actor, int oldStatus, WORD oldActionId);
void JoinHost(PlayerCom* actor, int oldStatus, WORD oldActionId);
void GetStatusZero(PlayerCom* actor, int oldStatus, WORD oldActionId);

// What the statuses ask of other subsystems; the defaults do only what is
// needed until those are built (tests point them at recorders).
struct ActorStatusHooks {
    // A game event for the mini-games (5005..5010), no data.
    void (*notifyGame)(int event);
    // The player list window's line of an actor.
    void (*refreshPlayerInList)(PlayerCom* actor);
    // The chat colour letter of a player.
    char (*chatColourLetter)(const PlayerCom* actor);
    // A figure entity made from an action-bot template at a position; null on failure.
    ENTITY* (*cloneActionBot)(int templateIndex, const VECTOR& position);
    // Where the second figure of a zone without member stands: the walk
    // planner's stop point of the first figure towards itself with the given stop distance.
    VECTOR (*secondFigurePlace)(ENTITY* first, float stopDistance);
    // An animation of the entity's set by name; null when it has none.
    ANIMATION* (*findAnimation)(ENTITY* entity, const char* name);
    // Shows or hides the entity's model, with an alpha.
    void (*showModel)(ENTITY* entity, bool visible, float alpha);
    // Lays a corpse down in the room.
    void (*layCorpse)(PlayerCom* actor);
    // True between the room parameters and the room-ready message.
    bool (*roomLoading)();
    // The hot-zone window (40): the zone it shows (null closed), close it, fill its list again.
    ActionZone* (*hotZoneWindowZone)();
    void (*closeHotZoneWindow)();
    void (*composeHotZoneList)(ActionZone* zone);
};
extern ActorStatusHooks ActorStatusWorld;
ActorStatusHooks DefaultActorStatusWorld();

// ---- Mob aggression ----
// The NPC fields the aggression reads, through the mob's NPC information
// (level 0, kind 0 and no pacifying object without one).
int MobLevel(const PlayerCom* mob);
int MobAggressionKind(const PlayerCom* mob);
WORD MobPacifyingObject(const PlayerCom* mob);
constexpr DWORD kMobBreathingTime = 10000;
// True when the local player is at most five levels above the mob.
bool IsMobAggressiveToClient(int mobLevel);
void TestMobAggroRadius(PlayerCom* mob);
void TestMobActionAggro(PlayerCom* mob);
void TestMobHotZoneAggro(PlayerCom* mob);
// The per-frame part of an actor: the breathing time, then the tests its
// aggression kind asks for when a mob may notice the local player.
void UpdateMobAggression(PlayerCom* actor);

struct MobAggressionHooks {
    // Aims the mob's head at a point with a reach; true when the point lies in its view.
    bool (*headSees)(ENTITY* mob, const VECTOR& point, float reach);
    // True while a point is within the reach of the mob's sight (after headSees).
    bool (*headReaches)(ENTITY* mob, const VECTOR& point, float reach);
    // The local player's level.
    int (*clientLevel)();
    // The timed action in progress (0 none, 1 theft from a player, 2 from a mob, 3 a box search).
    int (*timedActionKind)();
    // True when the local player wears an object.
    bool (*wearsObject)(WORD objectId);
};
extern MobAggressionHooks MobAggressionWorld;
MobAggressionHooks DefaultMobAggressionWorld();

// ---- The 3D object view ----
class COMPLEX;
// The rectangle test of DrawObject3DInRect: true when a model may be drawn there.
bool ObjectRectOnScreen(int x, int y, int w, int h, int screenWidth, int screenHeight);
// Draws a model into a screen rectangle with the room world's renderer, the
// item-view camera and a light of a colour (0..255), restoring the room
// world's camera and light.
void DrawObject3DInRect(COMPLEX* model, int x, int y, int w, int h, int red, int green, int blue);

// ---- Client actions on a target ----
struct RoomBox;
class CAMERA;
// ClientActionKind: what the EXEACTION command asks for when it starts.
enum ClientActionKind : WORD {
    EP_HOSTMULTICHAT = 10, EP_HOSTPRIVATECHAT = 12, EP_HOSTPRIVATEMARKET = 14, EP_HOSTFIGHT = 16,
    EP_HOSTCLANCHAT = 18, EP_HOSTMULTIBET = 20, ACTION_ROBAR = 5000, ACTION_ROBARBOT = 5001,
    ACTION_OPENSUPPLY = 5002, ACTION_CLAN = 5003, ACTION_JOIN_HOST = 5005, MC_ACTION = 5006, ACTION_LOOT = 5008,
};
// Shared state of an opening supply: the actor whose supply is opening and its
// extra model, the box in use with its variable and the camera current when it
// was chosen, and the NPC type of the looted corpse. Cleared at the start of
// every action.
extern PlayerCom* SupplyActor;
extern COMPLEX* SupplyModel;
extern RoomBox* BoxInUse;
extern WORD BoxInUseVar;
extern CAMERA* BoxInUseCamera;
extern NPCInfo* LootNPCInfo;
// The object whose use the pending action waits for (0 none).
extern WORD ActionObjectId;
// Queues on the local player the approach to the target (a walk, or a turn
// when within reach) and the action. For MC_ACTION the target point is the
// box's use point.
void ClientGoExecuteAction(WORD kind, ENTITY* target, const char* name, BYTE moveArgument, RoomBox* box);
// Queues EXEACTION on the entity (nothing while the client is busy with an action).
void NewGC_EXEACTION(ENTITY* entity, ENTITY* target, WORD kind, const char* name, DWORD value);
BYTE ExeAction_CALLBACK(PlayerCom* actor, GameCom* command, int phase);
// The data of an EXEACTION command. The box of MC_ACTION has a field of its
// own: a pointer does not fit the u32 value.
struct ExeActionData {
    WORD kind = 0;
    DWORD value = 0;           // the action id of ACTION_JOIN_HOST
    char* name = nullptr;      // heap copy of the target's name, or null
    ENTITY* target = nullptr;
    RoomBox* box = nullptr;    // the box of MC_ACTION
};
// Phase 2 of the action walk (GOTO3D MC_MAKEACTION): 0 while walking; on
// arrival the checks of the target, then the turn and the action queued anew
// behind the walk, and 1.
BYTE MakeActionWalk(PlayerCom* actor, GameCom* command);
// The console command that loots the first corpse within reach.
void JoinNearestActor();

// ---- The actor's extra model ----
// Removes the actor's extra model (its head) from its world and destroys it;
// the actor keeps none.
void RemoveActorModel(PlayerCom* actor);
