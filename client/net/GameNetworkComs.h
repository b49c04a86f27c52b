#pragma once
// The game command types: constructors and the callbacks that run their
// phases (walk, turn, animation, fade out and in, destroy). What the commands
// ask of the entity's movement, fades and animations, and what they send,
// goes through GameComWorld, whose defaults do only what is needed until the
// entity movement is built (tests point them at recorders).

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
    void (*sendExecuteGoDist)(const ENTITY* target, const ENTITY* entity);
    void (*sendLeaveHidden)();
    // A room load: waits while the ambient sound fades out; loads the room of a record.
    bool (*ambientFading)();
    void (*loadRoom)(const FirstRoomRecord* room);
    // The own player's status (25 hidden) and the tick count.
    int (*clientStatus)();
    DWORD (*tick)();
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

// ---- Seams of the hot zones and mob aggression (not built yet) ----
// A player status that hosts a shared activity. For now: none.
bool IsHostStatus(int status);
// The hot zone of an activity id; null (none exist yet).
ActionZone* FindActionZone(WORD actionId);
// Destroys a hot zone. For now: nothing.
void DestroyHotZone(WORD actionId);
// A zone's status text and its players. For now: "" and 0.
const char* GetJoinIconText(const ActionZone* zone);
int GetActionZonePlayerCount(const ActionZone* zone);
// Mob breathing time and aggression tests of one actor. For now: the catch
// time runs out after 10 s; no aggression tests.
void UpdateMobAggression(PlayerCom* actor);

// ---- Seams of the actor statuses, client actions and models (not built yet) ----
struct PlayerStatusPacket;
struct BotStatusPacket;
// A player's status block from the server. For now the status, action id,
// marker and surname are copied into the actor's player data, and the own
// actor's busy status (23) opens the window the client asked for.
void ChangePlayerStatus(PlayerCom* actor, const PlayerStatusPacket& status);
// A mob's status block. For now the status and action id are copied.
void ChangeBotStatus(PlayerCom* actor, const BotStatusPacket& status);
// The actor whose supply the client is opening (null none), and its clearing.
extern PlayerCom* SupplyTarget;
PlayerCom* GetSupplyTarget();
void ClearSupplyTarget();
// Removes the actor's extra model from the room world and destroys it. For now: nothing.
void RemoveActorModel(PlayerCom* actor);
