// The game command types and their callbacks.

#include "client/net/GameNetworkComs.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Orvane/Complex.h"
#include "Orvane/Object.h"
#include "Orvane/Video.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/world/blood.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkPackets.h"
#include "Orvane/String.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "engine3D/Detail.h"
#include "client/services/kernelvornhal.h"
#include "client/world/effects.h"
#include "client/world/fx.h"
#include "client/world/entity.h"
#include "client/world/sys_entity.h"
#include "client/world/WorldHooks.h"
#include "platform/clock.h"

// Creates and carries out the commands queued for an entity: walks, turns, fades, animations,
// deaths, room loads and removal. A NewGC_ function allocates a command with its data and queues
// it with a callback, which is called by phase: waiting, start, running, and a default branch that
// frees the data. In the running phase 0 keeps the command going and 1 ends it. The last functions
// turn checked movement messages into such commands. GoArrivalRadius and GoStopDistance act as
// extra arguments of the default go hook, so they must be set before it is called.
float GoArrivalRadius = 45.0f, GoStopDistance = 0.0f;

namespace {

// A dying character is held from this frame of its death animation on.
constexpr int kDeathHoldFrame = 80;

// Defaults: the entity module's walk, turn, fades and animations.
void DefaultGo(ENTITY* e, float x, float y, float z, int mode, DWORD flags) {
    // The radius and stop distance travel through globals of the entity module, so they are set
    // before GO starts the walk.
    e->destination = {x, y, z};
    e->destinationRadius = GoArrivalRadius;
    EntityAltRadius = GoArrivalRadius;
    EntityStopDistance = GoStopDistance;
    e->GO(VECTOR{x, y, z}, mode, flags);
}
void DefaultTurnTo(ENTITY* e, float heading) {
    StopEntity(e);
    e->targetHeading = heading;
    TurnEntityTo(e, heading, 0);
}
void DefaultStartFade(ENTITY* e, float from, float to, float time) {
    // A model hidden by an earlier fade out has this flag cleared and needs it again before it can
    // fade in.
    if (e->model) e->model->flags |= COMPLEX_ACTIVE;
    SetEntityAlpha(e, from);
    FadeEntityAlpha(e, to, time);
}
// A fade's effect loops its keys: it has run its length once its clock wrapped.
bool DefaultFadeDone(const ENTITY* e) { return !e->fadeEffect || e->fadeEffect->wrapped; }
void DefaultEndFade(ENTITY* e, float alpha, bool visible) {
    // The effect ends before the alpha is set, so the fade cannot leave a value short of the final
    // one.
    EndEntityFade(e);
    SetEntityAlpha(e, alpha);
    if (!e->model) return;
    if (visible) e->model->flags |= COMPLEX_ACTIVE;
    else e->model->flags &= ~COMPLEX_ACTIVE;
}
void DefaultPlayAnimation(ENTITY* e, ANIMATION* animation, int loop) { PlayEntityAnimation(e, animation, loop); }
// Ended once the model neither plays nor waits to play it.
bool DefaultAnimationEnded(const ENTITY* e, const ANIMATION* animation) {
    const AnimState* s = e->model ? e->model->animState : nullptr;
    // No model or no animation state counts as ended, so a command never waits for something that
    // cannot play.
    return !s || !s->IsQueued(animation);
}
int DefaultAnimationSetting(const ANIMATION* animation) { return animation ? animation->interruptible : 0; }
void DefaultRestoreSetting(ANIMATION* animation, int setting) {
    if (animation) animation->interruptible = setting;
}
const char* DefaultAnimationName(const ANIMATION* animation) {
    return animation && animation->name ? animation->name : "";
}
bool DefaultInFight() { return WorldGame.inFight && WorldGame.inFight(); }
bool DefaultInCombatWorld(const ENTITY* e) {
    const WORLD* arena = WorldGame.combatWorld ? WorldGame.combatWorld() : nullptr;
    return e->model && arena && e->model->world == arena;
}
void DefaultSendClientMovement(const ENTITY* e) { SendClientMovement(e->NetPos.x, e->NetPos.y, e->NetPos.z); }
void DefaultSendExecuteGoDist(float x, float y, float z, const ENTITY* e) {
    SendMSG_EXECUTE_GO_DIST(x, y, z, e->NetPos.x, e->NetPos.y, e->NetPos.z);
}
bool DefaultAmbientFading() { return false; }
void DefaultLoadRoom(const FirstRoomRecord* r) {
    LoadNetRoom(r->roomId, r->accessMask, r->loadName, r->doorName, r->explicitPosition, r->x, r->y, r->z, r->heading);
}
int DefaultClientStatus() {
    // The top bit is masked off: 0x99 gives 25, the status CancelHiddenMode looks for.
    return ClientPlayerCom && ClientPlayerCom->player ? ClientPlayerCom->player->status & 0x7f : 0;
}
DWORD DefaultTick() { return GetTickCount(); }
// Frame and hold frame are written only for DEATH_PLAYING. The hold frame is 80, or the
// animation's last frame if that comes sooner: 60 frames give 59, 120 give 80, and an empty
// animation gives 0.
int DefaultDeathPose(const ENTITY* e, int* frame, int* holdFrame) {
    const AnimState* s = e && e->model ? e->model->animState : nullptr;
    if (!s || !s->animation) return DEATH_NONE;
    if (!IsEntityInDeathAnimation(e)) return DEATH_OTHER;
    *frame = static_cast<int>(s->current);
    *holdFrame = std::min(kDeathHoldFrame, std::max(0, s->animation->frameCount - 1));
    return DEATH_PLAYING;
}
void DefaultHoldAnimation(ENTITY* e) {
    if (e->model) e->model->animState->playState = 3;
}
// A death's blood, or the arena's buff particles.
void DefaultDeathEffect(ENTITY* e, int effect) {
    if (effect == 1) AddBloodDrops(e);
    else if (NetGame.buffParticles) NetGame.buffParticles(e, effect);
}
// The arena's rising number over the dying character.
void DefaultHeadMarker(ENTITY* e, DWORD value, int kind, WORD flags) {
    if (NetGame.headMarker) NetGame.headMarker(e, static_cast<std::int32_t>(value), static_cast<BYTE>(kind), flags);
}

void DefaultCombatSound(int set) {
    if (NetGame.combatSound) NetGame.combatSound(set);
}

// The data field holds a plain address, so T must be the type the command's NewGC_ function
// stored; nothing checks it.
template <class T>
T* DataOf(const GameCom* command) {
    return reinterpret_cast<T*>(command->data);
}

// Queues a command with its data; a command that cannot be queued is freed
// with its data.
void Queue(ENTITY* entity, GameCom* command, GameComCallback callback) {
    if (!command) return;
    if (!AddGameCom(entity, command, callback)) {
        // AddGameCom has failed, so the callback is set here: its default branch knows the type of
        // the data to delete.
        command->callback = callback;
        DiscardGameCom(command);
    }
}

// Zeroing the field lets NewGC_ANI and GameComAni skip a command whose data is gone.
template <class T>
void FreeData(GameCom* command) {
    delete DataOf<T>(command);
    command->data = 0;
}

bool IsOwn(const PlayerCom* actor) { return actor && actor == ClientPlayerCom; }

}  // namespace

// The list is positional and must follow the field order of GameComWorldHooks; swapping two
// entries of the same signature would compile unnoticed.
GameComWorldHooks DefaultGameComWorld() {
    return {DefaultGo,
            HasArrived,
            DefaultTurnTo,
            DefaultStartFade,
            DefaultFadeDone,
            DefaultEndFade,
            DefaultPlayAnimation,
            DefaultAnimationEnded,
            DefaultAnimationSetting,
            DefaultRestoreSetting,
            DefaultAnimationName,
            DefaultInFight,
            DefaultInCombatWorld,
            DefaultSendClientMovement,
            SendTurnDone,
            DefaultSendExecuteGoDist,
            SendLeaveHidden,
            DefaultAmbientFading,
            DefaultLoadRoom,
            DefaultClientStatus,
            DefaultTick,
            DefaultDeathPose,
            DefaultHoldAnimation,
            DefaultDeathEffect,
            DefaultCombatSound,
            DefaultHeadMarker};
}
GameComWorldHooks GameComWorld = DefaultGameComWorld();

// The angle from the +z axis plus half a turn, kept from 0 up to but not including a full turn. A
// target along +z gives half a turn, along +x three quarters and along -x one quarter; two equal
// points give half a turn.
float HeadingTo(float ax, float az, float bx, float bz) {
    const float dx = bx - ax, dz = bz - az;
    float a = dx == 0.0f && dz == 0.0f ? 0.0f : std::atan2(dx, dz);
    if (a < 0.0f) a += kFullTurn;
    a += kHalfTurn;
    if (a >= kFullTurn) a -= kFullTurn;
    if (a < 0.0f) a += kFullTurn;
    return a;
}

void CancelHiddenMode() {
    // HiddenCancelTick marks a request already sent, so starting several moves in a row sends only
    // one while it is set.
    if (GameComWorld.clientStatus() != 25 || HiddenCancelTick) return;
    ClientDebugLog("---Canceling HIDDEN");
    GameComWorld.sendLeaveHidden();
    NetChatPrintf(0, "%s", GetText(952));
    HiddenCancelTick = GameComWorld.tick();
    if (!HiddenCancelTick) HiddenCancelTick = 1;  // 0 means none pending
}

// ---- Constructors ----

void NewGC_GOTO3D(ENTITY* entity, BYTE ready, WORD subId, float x, float y, float z, WORD mode, ENTITY* target) {
    GameCom* command = NewGameCom(GC_GOTO3D, ready, subId);
    if (!command) return;
    // The command owns this data from here on; GameComGo deletes it in its default branch.
    command->data = reinterpret_cast<std::uintptr_t>(new Goto3DData{x, y, z, mode, target});
    Queue(entity, command, GameComGo);
}

namespace {
// One heap float serves as heading or as fade time, depending on the callback.
void NewFloatCommand(ENTITY* entity, WORD type, float value, GameComCallback callback) {
    GameCom* command = NewGameCom(type, 1, 0);
    if (!command) return;
    command->data = reinterpret_cast<std::uintptr_t>(new float(value));
    Queue(entity, command, callback);
}
}  // namespace

void NewGC_ORIENT(ENTITY* entity, float heading) { NewFloatCommand(entity, GC_ORIENT, heading, GameComOrient); }
void NewGC_DISABLE(ENTITY* entity, float time) { NewFloatCommand(entity, GC_DISABLE, time, GameComDisable); }
void NewGC_ENABLE(ENTITY* entity, float time) { NewFloatCommand(entity, GC_ENABLE, time, GameComEnable); }

void NewGC_DESTROY(ENTITY* entity) { Queue(entity, NewGameCom(GC_DESTROY, 1, 0), GameComDestroy); }

void NewGC_ANI(ENTITY* entity, ANIMATION* animation, int loop, AniEntityCallback start, AniEntityCallback end) {
    if (!animation) {
        ClientDebugLog("No anim on NewGC_ANI");
        return;
    }
    GameCom* command = NewGameCom(GC_ANI, 1, 0);
    if (!command) return;
    // The setting is saved now, when the command is queued, and put back when it finishes.
    AniData* data = new AniData{animation, GameComWorld.animationSetting(animation), loop, start, end, 0, nullptr};
    command->data = reinterpret_cast<std::uintptr_t>(data);
    // Queue would hide the failure, and after a discard neither the data nor the command may be
    // touched below.
    if (!AddGameCom(entity, command, GameComAni)) {
        command->callback = GameComAni;
        DiscardGameCom(command);
        return;
    }
    entity->cutsceneAnimation = nullptr;
    PlayerCom* actor = GetPlayerCom(entity);
    if (actor->count < 2) return;
    GameCom* before = command->prev;
    if (before->type != GC_ANI || !before->data) return;
    AniData* previous = DataOf<AniData>(before);
    const char* name = GameComWorld.animationName(animation);
    // With A queued and not yet started, B is linked to it, and A's start plays both. Once A has
    // been launched that chance is gone, so B is played at once and marked, and its own start does
    // not play it again.
    if (!previous->launched) {
        ClientDebugLog("Linking GC_ANI, *NOT* launching now: %s", name);
        previous->linked = data;
    } else {
        ClientDebugLog(" Linking GC_ANI, launching now: %s", name);
        GameComWorld.playAnimation(entity, animation, loop);
        data->launched = 1;
    }
}

// ---- Callbacks ----

BYTE GameComGo(PlayerCom* actor, GameCom* command, int phase) {
    Goto3DData* d = DataOf<Goto3DData>(command);
    ENTITY* e = actor ? actor->entity : nullptr;
    switch (phase) {
    case GCS_WAITING:
        return 1;
    case GCS_START:
        if (IsOwn(actor)) CancelHiddenMode();
        if (!e) return 1;
        switch (command->subId) {
        case MD_GOTOFENCEDOOR:
            GoArrivalRadius = 0.0f;
            GameComWorld.go(e, d->x, d->y, d->z, d->mode, 0xe2);
            if (IsOwn(actor)) {
                GameComWorld.sendClientMovement(e);
                ClientDebugLog("MD_GOTOFENCEDOOR - GAMECOMGO");
            }
            break;
        case MC_GOTOROOM:
            GoArrivalRadius = 0.0f;
            GameComWorld.go(e, d->x, d->y, d->z, d->mode, 0x62);
            break;
        case MC_GOTOUSEDIST:
            if (actor->player) ClientDebugLog("<%s> executes GOTO3D[MC_GOTOUSEDIST]", actor->player->nick ? actor->player->nick : "");
            GoArrivalRadius = 0.0f;
            // The character stops this far from the target instead of on it.
            GoStopDistance = PickupReach;
            GameComWorld.go(e, d->x, d->y, d->z, d->mode, 0x66);
            break;
        case MC_MAKEACTION:
            GoArrivalRadius = 0.0f;
            // Stops ten units inside PickupReach; the message sent below carries both the target
            // and the character's own network position.
            GoStopDistance = PickupReach - 10.0f;
            GameComWorld.go(e, d->x, d->y, d->z, d->mode, 0x66);
            GameComWorld.sendExecuteGoDist(d->x, d->y, d->z, e);
            break;
        case MC_GOTOMOB:
            GameComWorld.go(e, d->x, d->y, d->z, d->mode, 0x20);
            break;
        default:
            break;
        }
        return 1;
    case GCS_RUNNING:
        if (command->subId == MC_MAKEACTION) return MakeActionWalk(actor, command);
        if (command->subId == MD_GOTOFENCEDOOR || command->subId == MC_GOTOMOB) {
            if (!e) return 1;
            // Behind on its queued moves: the character runs to catch up.
            if (command->next && command->next->type == GC_GOTO3D && e->Status != RUN) {
                const float dx = e->position.x - d->x, dy = e->position.y - d->y, dz = e->position.z - d->z;
                // The Status test above keeps the run from being started again on each pass;
                // shorter distances are simply walked out.
                if (std::sqrt(dx * dx + dy * dy + dz * dz) > PickupReach + 25.0f) {
                    GoArrivalRadius = 0.0f;
                    GameComWorld.go(e, d->x, d->y, d->z, RUN, 0xe2);
                }
            }
            return GameComWorld.hasArrived(e) ? 1 : 0;
        }
        // MC_GOTOROOM and MC_GOTOUSEDIST do not wait for arrival: the walk goes on while this
        // command ends.
        return 1;
    default:
        FreeData<Goto3DData>(command);
        return 0;
    }
}

BYTE GameComOrient(PlayerCom* actor, GameCom* command, int phase) {
    ENTITY* e = actor ? actor->entity : nullptr;
    // Read in every phase, so the float has to live until the default branch frees it.
    const float heading = *DataOf<float>(command);
    switch (phase) {
    case GCS_WAITING:
        return 0;
    case GCS_START:
        ClientDebugLog("GC_ORIENT:");
        if (e) GameComWorld.turnTo(e, heading);
        return 1;
    case GCS_RUNNING:
        // The flag stays set while the entity is turning; only after that is the heading reported
        // for the own player.
        if (e && (e->flags & TOANGLE)) return 0;
        if (e && IsOwn(actor)) GameComWorld.sendTurnDone(e->position.x, e->position.y, e->position.z, heading);
        return 1;
    default:
        FreeData<float>(command);
        return 0;
    }
}

BYTE GameComDestroy(PlayerCom* actor, GameCom*, int phase) {
    if (phase == GCS_START && actor) {
        ENTITY* e = actor->entity;
        // The references held by the actor, the client and the player's record are cleared before
        // the entity is deleted.
        actor->entity = nullptr;
        if (e == ClientEntity) ClientEntity = nullptr;
        // The player's record must not keep the deleted entity.
        if (NetPlayerRecord* record = e ? FindNetPlayerRecordByEntity(e) : nullptr) record->entity = nullptr;
        DeleteEntity(e);
        // The actor is only marked, since it is still running this command.
        actor->remove = 1;
    }
    return 1;
}

namespace {
// The end of a fade: during a fight an entity outside the arena ends at
// once and one in the arena waits; else the fade must run out.
bool FadeOver(const ENTITY* e) {
    if (GameComWorld.inFight()) return !GameComWorld.inCombatWorld(e);
    return GameComWorld.fadeDone(e);
}
}  // namespace

namespace {
// A fade out (DISABLE: the label goes, the model ends hidden) or in (ENABLE:
// the model shows, the label comes back at the end).
BYTE Fade(PlayerCom* actor, GameCom* command, int phase, bool in) {
    ENTITY* e = actor ? actor->entity : nullptr;
    switch (phase) {
    case GCS_WAITING:
        return 1;
    case GCS_START:
        if (!in && actor) {
            FreeBlock(actor->label);
            // Cleared so that nothing later uses or frees the released block again.
            actor->label = nullptr;
        }
        if (e) GameComWorld.startFade(e, in ? 0.0f : 1.0f, in ? 1.0f : 0.0f, *DataOf<float>(command));
        return 1;
    case GCS_RUNNING:
        // With the entity gone there is nothing to wait for; the data is still freed in the
        // default branch.
        if (!e) return 1;
        if (!FadeOver(e)) return 0;
        if (in) UpdatePlayerComLabel(actor);
        GameComWorld.endFade(e, in ? 1.0f : 0.0f, in);
        return 1;
    default:
        FreeData<float>(command);
        return 0;
    }
}
}  // namespace

BYTE GameComDisable(PlayerCom* actor, GameCom* command, int phase) { return Fade(actor, command, phase, false); }
BYTE GameComEnable(PlayerCom* actor, GameCom* command, int phase) { return Fade(actor, command, phase, true); }

BYTE GameComAni(PlayerCom* actor, GameCom* command, int phase) {
    AniData* d = DataOf<AniData>(command);
    ENTITY* e = actor ? actor->entity : nullptr;
    switch (phase) {
    case GCS_WAITING:
        return 1;
    case GCS_START:
        if (!e) return 1;
        // A start callback that returns 0 prevents this launch and that of the linked animation,
        // which can still launch in its own start.
        if (d->start && !d->start(e)) return 1;
        if (!d->launched) {
            ClientDebugLog("Launching GC_ANI <%s>", GameComWorld.animationName(d->animation));
            GameComWorld.playAnimation(e, d->animation, d->loop);
        }
        // The follower is requested right away rather than when its own command starts, and marked
        // so that it is not played twice.
        if (d->linked && d->linked->animation) {
            ClientDebugLog("Launching GC_ANI linked <%s>", GameComWorld.animationName(d->linked->animation));
            GameComWorld.playAnimation(e, d->linked->animation, d->linked->loop);
            d->linked->launched = 1;
        }
        d->launched = 1;
        return 1;
    case GCS_RUNNING:
        // A status other than CUTSCENE means the entity has moved on to something else, so the
        // command ends too.
        if (!e || e->Status != CUTSCENE || GameComWorld.animationEnded(e, d->animation)) return 1;
        // An endless loop without an end callback finishes at once and keeps playing, or it would
        // block the queue. With an end callback the command waits for the animation to end.
        return d->loop == -1 && !d->end ? 1 : 0;
    default:
        ClientDebugLog("Finished GC_ANI <%s>", GameComWorld.animationName(d->animation));
        GameComWorld.restoreAnimationSetting(d->animation, d->savedSetting);
        // Not stopped when it loops endlessly or has a follower, because that would cut the
        // animation meant to go on.
        if (e && d->loop != -1 && !d->linked) StopEntity(e);
        if (e && d->end) d->end(e);
        // A command queued before this one must not start freed data.
        for (GameCom* c = actor ? actor->head : nullptr; c; c = c->next)
            if (c->type == GC_ANI && c->data && DataOf<AniData>(c)->linked == d) DataOf<AniData>(c)->linked = nullptr;
        FreeData<AniData>(command);
        return 0;
    }
}

// Takes over the room: the command frees the record and both names when it ends. A null room
// queues nothing.
void NewGC_LOADROOM(ENTITY* entity, FirstRoomRecord* room, BYTE ready) {
    GameCom* command = room ? NewGameCom(GC_LOADROOM, ready, 0) : nullptr;
    if (!command) return;
    command->data = reinterpret_cast<std::uintptr_t>(room);
    Queue(entity, command, GameComLoadRoom);
}

BYTE GameComLoadRoom(PlayerCom*, GameCom* command, int phase) {
    FirstRoomRecord* room = DataOf<FirstRoomRecord>(command);
    switch (phase) {
    case GCS_WAITING:
        // The room is not changed under a running fade or fight; the command stays waiting until
        // both are over.
        if (GameComWorld.ambientFading() || GameComWorld.inFight()) return 0;
        ShowMouseCursor(0);
        return 1;
    case GCS_START:
        ShowMouseCursor(0);
        GameComWorld.loadRoom(room);
        SetBusyCursor(0);
        return 1;
    case GCS_RUNNING:
        return 1;
    default:
        // Freed only here, as the load hook reads both names in the start phase.
        StrFree(&room->loadName);
        StrFree(&room->doorName);
        delete room;
        command->data = 0;
        return 0;
    }
}

void NewGC_KEEPDEAD(ENTITY* entity, int effect, int effectFrame, int soundSet, int soundFrame, DWORD markerValue,
                    signed char markerKind, WORD flags, BYTE secondSound, BYTE extra) {
    GameCom* command = NewGameCom(GC_KEEPDEAD, 1, 0);
    if (!command) return;
    // An effect or sound set of -1 and a marker value of 0 mean none; RunDeathEffects writes the
    // same values back once it has used them.
    command->data = reinterpret_cast<std::uintptr_t>(new KeepDeadData{
        effect, effectFrame, soundSet, soundFrame, markerValue, markerKind, flags, secondSound, extra, 0});
    Queue(entity, command, GameComKeepDead);
}

namespace {

// The death's effects that are due at a frame, each once.
void RunDeathEffects(ENTITY* e, KeepDeadData* d, int frame) {
    // A frame at or past the due one counts, since frames can be skipped: with effectFrame 12 and
    // calls at 10 and 14 it runs at 14.
    if (d->effect != -1 && d->effectFrame <= frame) {
        GameComWorld.deathEffect(e, d->effect);
        d->effect = -1;
    }
    if (d->soundSet != -1 && d->soundFrame <= frame) {
        GameComWorld.combatSound(d->soundSet);
        d->soundSet = -1;
        if (d->secondSound) GameComWorld.combatSound(10);
        static constexpr struct {
            WORD bit;
            int set;
        } kFlagSounds[] = {{0x01, 13}, {0x02, 14}, {0x04, 15}, {0x10, 16}, {0x20, 17}, {0x40, 18}};
        // Several bits can sound together: flags 0x05 play sets 13 and 15.
        for (const auto& f : kFlagSounds)
            if (d->flags & f.bit) GameComWorld.combatSound(f.set);
    }
    if (d->markerValue && frame > 9) {
        GameComWorld.headMarker(e, d->markerValue, d->markerKind, d->flags);
        d->markerValue = 0;
    }
}

// The end of the own player's death: the room the server sent during the
// fight is loaded next.
void QueueRoomOfTheDead(ENTITY* e) {
    FirstRoomRecord* waiting = DataRoomToStack;
    if (!waiting) AbortGame("ERROR", "%s", "We have no DataRoomToStack on Dead Client");
    // The struct copy shares the name pointers, so both names are duplicated before the old
    // record's strings are freed.
    FirstRoomRecord* copy = new FirstRoomRecord(*waiting);
    copy->loadName = StrDup(waiting->loadName);
    copy->doorName = StrDup(waiting->doorName);
    StrFree(&waiting->loadName);
    StrFree(&waiting->doorName);
    delete waiting;
    DataRoomToStack = nullptr;
    // Queued on the same entity, behind the KEEPDEAD command that is now ending.
    NewGC_LOADROOM(e, copy, 0);
}

}  // namespace

BYTE GameComKeepDead(PlayerCom* actor, GameCom* command, int phase) {
    KeepDeadData* d = DataOf<KeepDeadData>(command);
    ENTITY* e = actor ? actor->entity : nullptr;
    switch (phase) {
    case GCS_WAITING:
        return 0;
    case GCS_START:
        return 1;
    case GCS_RUNNING: {
        if (!e) return 1;
        int frame = 0, hold = kDeathHoldFrame;
        switch (GameComWorld.deathPose(e, &frame, &hold)) {
        case DEATH_NONE:
            // A death animation that ran out before its hold frame was seen
            // ends the death as the hold frame would; before it starts, wait.
            if (!d->sawDeath) return 0;
            break;
        case DEATH_OTHER:
            // Another animation has replaced the death, so there is no pose left to hold.
            return 1;
        default:
            d->sawDeath = 1;
            if (frame < hold) {
                RunDeathEffects(e, d, frame);
                return 0;
            }
            break;
        }
        // Other characters are frozen in their death pose; the own one goes on to the next room.
        if (!IsOwn(actor)) {
            GameComWorld.holdAnimation(e);
            return 1;
        }
        QueueRoomOfTheDead(e);
        return 1;
    }
    default:
        FreeData<KeepDeadData>(command);
        return 0;
    }
}

// ---- Entry points of the message procedure ----

bool IsWalkMode(int mode) {
    return mode == WALK || mode == BACKWALK || mode == RUN || mode == RUNFAST || mode == STATUS_WALKFUCKED;
}

namespace {
bool IsFinitePoint(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
}  // namespace

void QueuePlayerMovement(const MovementRecord& move, WORD subId) {
    NetPlayerRecord* record = GetNetPlayerRecord(move.playerId);
    if (!record || !record->entity) {
        ClientDebugLog("#dERROR #aMovement of unknown player <%u>", static_cast<unsigned>(move.playerId));
        return;
    }
    // Network values are checked before they reach the queue: a NaN or infinite coordinate would
    // spoil every distance computed from it.
    if (!IsFinitePoint(move.x, move.y, move.z) || !IsWalkMode(move.mode)) {
        ClientDebugLog("#dERROR #aBad movement of player <%u> dropped", static_cast<unsigned>(move.playerId));
        return;
    }
    ENTITY* e = record->entity;
    // Set even when the move is then ignored because the entity is in the arena.
    if (PlayerCom* actor = GetPlayerCom(e)) actor->available = 1;
    if (GameComWorld.inCombatWorld(e)) return;
    NewGC_GOTO3D(e, 1, subId, move.x, move.y, move.z, move.mode, nullptr);
}

void QueueBotMovement(const BotMovesPacket& move) {
    PlayerCom* actor = GetMobPlayerCom(move.mobId);
    if (!actor || !actor->entity) {
        ClientDebugLog("#dMOB ERROR #aCan't resolve id[%u] for BOTMOVESINROOM message", static_cast<unsigned>(move.mobId));
        NetOpenConsole();
        return;
    }
    if (!IsFinitePoint(move.x, move.y, move.z) || !std::isfinite(move.heading)) {
        ClientDebugLog("#dMOB ERROR #aBad BOTMOVESINROOM of id[%u] dropped", static_cast<unsigned>(move.mobId));
        return;
    }
    NewGC_GOTO3D(actor->entity, 1, MC_GOTOMOB, move.x, move.y, move.z, WALK, nullptr);
    // The turn is queued after the walk, and an MC_GOTOMOB walk runs until arrival, so the bot
    // turns at its destination.
    if (move.turn) {
        // fmod keeps the sign, so negative headings are lifted: -90 becomes 270, three quarters of
        // a full turn, and 450 becomes 90.
        float heading = std::fmod(move.heading, 360.0f);
        if (heading < 0.0f) heading += 360.0f;
        NewGC_ORIENT(actor->entity, heading * (1.0f / 360.0f) * kFullTurn);
    }
}

// ---- The actor's extra model ----

void RemoveActorModel(PlayerCom* actor) {
    COMPLEX* model = actor ? actor->model : nullptr;
    if (!model) return;
    // The actor lets go first, then the world if it still lists the model, so neither holds it
    // when the memory is freed.
    actor->model = nullptr;
    if (model->world && model->world->ComplexIndex(model) >= 0) model->world->RemoveComplex(model);
    MemDelete(model);
}
