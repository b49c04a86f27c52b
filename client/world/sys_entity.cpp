// The entity system's animation side: turns, speech, single animations, the
// animation by status and the door models' animation.

#include "client/world/sys_entity.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/math3d.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/world/WorldHooks.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "engine3D/Detail.h"
#include "platform/rand.h"

namespace {

// The engine's skip mark: a queued request of an animation carrying it gives way.
void SetSkipMark(ANIMATION* a, int on) {
    // The mark sits on the ANIMATION itself, so setting it for one entity changes it for every
    // entity whose set points to the same animation. A null animation is ignored, which lets
    // callers pass an empty slot.
    if (a) a->interruptible = on;
}

// Null covers three cases: the entity has no set, the number is outside 0..kEntityAnimSlots - 1,
// or the slot is empty. The -1 of StatusAnimationSlot can therefore be passed in directly.
ANIMATION* Slot(const ENTITY* e, int slot) {
    return e->animSet && slot >= 0 && slot < kEntityAnimSlots ? e->animSet[slot] : nullptr;
}

AnimState* Controller(const ENTITY* e) { return e->model ? e->model->animState : nullptr; }

// The model's yaw may have run past a full turn, so it is wrapped before HeadingDifference sees
// it. Requires a model.
float ModelHeading(const ENTITY* e) { return WrapHeading(e->model->angles.y); }

void SetModelHeading(ENTITY* e, float heading) {
    e->model->SetRotation(e->model->angles.x, heading, e->model->angles.z);
}

}  // namespace

// ---- Headings --------------------------------------------------------------------------------

float WrapHeading(float angle) {
    // NaN and infinity become heading 0 here, since fmod would turn either into NaN and every
    // later comparison with it would fail.
    if (!std::isfinite(angle)) return 0.0f;
    angle = std::fmod(angle, kFullTurn);
    // fmod keeps the sign of its argument, so -1 stays -1 and becomes about 5.283 here.
    if (angle < 0.0f) angle += kFullTurn;
    // A tiny negative angle such as -1e-9 plus a full turn rounds to the full turn itself, which
    // lies outside the range, so it becomes 0.
    return angle >= kFullTurn ? 0.0f : angle;
}

// Both headings must already be in [0, 2pi). With a = 0.1 and b = 6.2 the plain difference is
// -6.1, more than half a turn, so the result goes through zero instead: 6.283 - 6.2 + 0.1 = 0.183.
// Swapping the two gives -0.183.
float HeadingDifference(float a, float b) {
    if (std::fabs(a - b) <= kHalfTurn) return a - b;
    return a <= b ? kFullTurn - b + a : -(kFullTurn - a + b);
}

// ---- Turning ---------------------------------------------------------------------------------

float TurnThreshold = 0.5235988f;
VECTOR* AngleTable = nullptr;
std::int32_t AngleTableFrames = 0;

// Only starts or skips a turn; StepEntityTurn carries it out over the following frames while
// TOANGLE is set. ToStatus holds the status to return to, and e->heading the heading from which
// the next step is measured.
std::uint32_t TurnEntityTo(ENTITY* e, float heading, int immediate) {
    if (!e || !e->model) return 0;
    e->targetHeading = WrapHeading(heading);
    const float current = ModelHeading(e);
    if (std::fabs(HeadingDifference(e->targetHeading, current)) <= TurnThreshold || immediate ||
        !Slot(e, ANIM_GIRAI) || !Slot(e, ANIM_GIRAD)) {
        // Without both turn animations nothing could carry the turn: it is applied at once.
        SetModelHeading(e, e->targetHeading);
        // A turn was already under way and is cut short here. StepEntityTurn cleared PATH_ACTIVE
        // during it, so the flag has to be put back or the entity would not go on along its path.
        if (e->flags & TOANGLE) {
            if (e->path.count > 0) e->path.flags |= PATH_ACTIVE;
            e->Status = e->ToStatus;
        }
        // Runs after the TOANGLE test above because it clears that flag.
        EndEntityTurn(e);
        return 0;
    }
    // Only the first request of a turn saves the status. A new target given during a turn would
    // otherwise store LEFTROTATE or RIGHTROTATE as the status to return to.
    if (!(e->flags & TOANGLE)) {
        e->ToStatus = e->Status;
        // The turn's steps are measured from where it begins.
        e->heading = current;
    }
    e->flags |= TOANGLE;
    StartEntityTurnAnimation(e);
    return 1;
}

std::uint32_t TurnEntityToPath(ENTITY* e) {
    if (!e) return 0;
    // A threshold of a full turn exceeds the largest possible difference, half a turn, so
    // TurnEntityTo applies the heading at once. The threshold is shared by all entities and must
    // be put back before returning.
    const bool runner = e->Status == RUN || e->Status == RUNFAST || e->Status == STATUS_WALKFUCKED;
    const bool pastFirst = e->path.target && e->path.target != e->path.points;
    if (runner && pastFirst) TurnThreshold = kFullTurn;
    const std::uint32_t result = TurnEntityTo(e, e->path.computedAngles.y, 0);
    TurnThreshold = 0.5235988f;
    return result;
}

std::uint32_t TurnEntityToDirection(ENTITY* e, const VECTOR& d) {
    // Half a turn is added because heading 0 belongs to direction (0, -1): atan2(0, -1) is pi,
    // plus pi wraps to 0. Direction (1, 0) gives pi/2 + pi, about 4.712. A direction without x and
    // z gives pi.
    float heading = (d.x == 0.0f && d.z == 0.0f) ? 0.0f : std::atan2(d.x, d.z);
    return TurnEntityTo(e, WrapHeading(heading + kHalfTurn), 0);
}

// Only sets the status. SequenceEntityAnimation reads it and starts the animation, and
// StepEntityTurn rotates the model once that animation is playing.
void StartEntityTurnAnimation(ENTITY* e) {
    if (!e || !e->model) return;
    e->targetHeading = WrapHeading(e->targetHeading);
    e->Status = HeadingDifference(e->targetHeading, ModelHeading(e)) < 0.0f ? LEFTROTATE : RIGHTROTATE;
}

void EndEntityTurn(ENTITY* e) {
    if (!e) return;
    if (e->flags & TOANGLE) {
        // A turn must not end in a turning status, or the sequencer would go on playing a turn
        // with nothing to end it; STOP is used instead.
        e->Status = (e->ToStatus == LEFTROTATE || e->ToStatus == RIGHTROTATE) ? STOP : e->ToStatus;
        e->flags &= ~TOANGLE;
    }
    // Undoes the doubled rate that StepEntityTurn sets. It runs even when no turn was pending.
    if (AnimState* s = Controller(e)) s->rate = 0.03f;
}

// Rotates the model by the table's yaw while a turn animation plays, and ends the turn when the
// target is nearer than the last step was long. Until the turn animation is the current one, it
// only renews the status.
void StepEntityTurn(ENTITY* e) {
    if (!e || !e->model || !(e->flags & TOANGLE)) return;
    // The entity does not advance along its path while it turns; the flag comes back when the turn
    // ends.
    e->path.flags &= ~PATH_ACTIVE;
    DETAIL* model = e->model;
    const ANIMATION* playing = model->animState->animation;
    const ANIMATION* left = Slot(e, ANIM_GIRAI);
    const ANIMATION* right = Slot(e, ANIM_GIRAD);
    if (playing && (playing == left || playing == right)) {
        // Twice the normal rate of 0.03, which EndEntityTurn restores.
        model->animState->rate = 0.06f;
        VECTOR yaw{0, 0, 0};
        if (AngleTable) {
            // The table's yaw is an angle: taken without moving, turning or scaling it.
            MoveTracker& tracker = model->moveTracker;
            // The tracker reads the yaw table only during this call. It is set back to null so
            // that later movement queries on the model do not take yaw values for displacements.
            tracker.table = AngleTable;
            // The relative-keys flag is cleared for the query and put back only if it was set
            // before.
            const std::uint32_t keep = model->flags & COMPLEX_RELATIVEKEYS;
            model->flags &= ~COMPLEX_RELATIVEKEYS;
            model->GetAnimMovement(&yaw, 1.0f, 1 | 2 | 4, &tracker);
            model->flags |= keep;
            tracker.table = nullptr;
        }
        // The table is built from the left turn alone, so both directions share it and differ only
        // in sign.
        model->Rotate(0.0f, playing == left ? -yaw.y : yaw.y, 0.0f);
    } else {
        // Another animation is still playing. The start heading is refreshed so that rotation from
        // elsewhere does not count as a step of this turn.
        StartEntityTurnAnimation(e);
        e->heading = ModelHeading(e);
    }
    const float heading = ModelHeading(e);
    model->angles.y = heading;
    const float step = std::fabs(HeadingDifference(heading, e->heading));
    e->heading = heading;
    const float rest = std::fabs(HeadingDifference(e->targetHeading, heading));
    // Another step of the same size would reach or pass the target, so it is set exactly. Going
    // from 0.5 to 0.6 with the target at 0.65 leaves 0.05, less than the step of 0.1, and the turn
    // ends at 0.65.
    if (rest <= step) {
        SetModelHeading(e, e->targetHeading);
        EndEntityTurn(e);
        // Tests the path after the turn has ended: an entity without path points stays where it
        // is.
        if (e->path.count > 0) e->path.flags |= PATH_ACTIVE;
    }
}

// ---- The turn table --------------------------------------------------------------------------

void FreeAngleTable() {
    MemFree(AngleTable);
    AngleTable = nullptr;
    AngleTableFrames = 0;
}

namespace {

// Every key of the track takes the first key's place and rotation; the
// movement entries keep only their y.
void FlattenRootTrack(ANIMATION* a, AnimTrack* track) {
    // Needs at least frameCount entries in both the track's keys and the movement array; the
    // callers check that the arrays exist and that there is a frame.
    for (int i = 0; i < a->frameCount; ++i) {
        track->keys[i] = track->keys[0];
        a->movement[i].x = a->movement[i].z = 0.0f;
    }
}

}  // namespace

void GenerateAngleTable(ANIMATION* a) {
    LogPrintf("%s", "\nGenerate Angle Table: ");
    LogPrintf("%s", "\n----------------------------------------------------");
    if (!a) {
        LogPrintf("%s", "\nWARNING: Animation not found");
        return;
    }
    LogPrintf("%s", "\nDeleting keys of rotacion in animation left-rotate object [bip01]");
    AnimTrack* track = FindAnimationRecord(a, "bip01");
    if (!track || !track->keys) {
        LogPrintf("%s", "\nWARNING: Object not found");
        return;
    }
    if (!a->movement || a->frameCount < 1) return;
    // The old table is dropped only after all checks passed, so a bad animation leaves the
    // existing table in use.
    FreeAngleTable();
    AngleTable = static_cast<VECTOR*>(MemAlloc(sizeof(VECTOR) * static_cast<std::size_t>(a->frameCount), __FILE__, __LINE__));
    if (!AngleTable) return;
    AngleTableFrames = a->frameCount;
    const QUATERNION& q0 = track->keys[0].rotation;
    MATRIX r0;
    QuatToMatrix(q0.x, q0.y, q0.z, q0.w, r0);
    // For a rotation matrix the transpose is the inverse, so ri * r0t is the rotation of frame i
    // relative to frame 0.
    const MATRIX r0t = MatrixTransposed(r0);
    VECTOR first{0, 0, 0};
    for (int i = 0; i < a->frameCount; ++i) {
        const QUATERNION& q = track->keys[i].rotation;
        MATRIX ri;
        QuatToMatrix(q.x, q.y, q.z, q.w, ri);
        const MATRIX r = ri * r0t;
        VECTOR angles;
        // The third row of the relative rotation is taken as the direction whose yaw is stored.
        // Subtracting the yaw of frame 0 makes the table start at 0.
        DirToAngles(VECTOR{r.m[2][0], r.m[2][1], r.m[2][2]}, angles);
        if (i == 0) first = angles;
        AngleTable[i] = {0.0f, angles.y - first.y, 0.0f};
    }
    // Must follow the loop: it overwrites every key with the first one, and the yaw values would
    // be lost.
    FlattenRootTrack(a, track);
    // A completed full turn has the same direction as the start, so its yaw would read as about 0.
    // The last entry is set to 2pi so that the table ends on a whole turn.
    AngleTable[a->frameCount - 1].y = kFullTurn;
    FreeMov(a);
}

void DeleteRotAni(ANIMATION* a) {
    if (!a) return;
    LogPrintf("\nDeleting keys of rotacion in animation %s object [bip01]", a->name ? a->name : "");
    AnimTrack* track = FindAnimationRecord(a, "bip01");
    if (!track || !track->keys) {
        LogPrintf("\nWARNING: Object not found in DeleteRotAni (%s)", a->name ? a->name : "");
        return;
    }
    if (!a->movement || a->frameCount < 1) return;
    FlattenRootTrack(a, track);
    FreeMov(a);
    LogPrintf("\nDeleted keys of rotacion in animation %s object [bip01]", a->name ? a->name : "");
}

void PrepareEntityTurnAnimations(ANIMATION* turnLeft, ANIMATION* turnRight) {
    // The table must come first, because DeleteRotAni removes the very rotation it is built from.
    // It is shared, so later calls with other animations keep the table of the first.
    if (!AngleTable) GenerateAngleTable(turnLeft);
    DeleteRotAni(turnLeft);
    DeleteRotAni(turnRight);
}

// Indexed by slot number, so the order must match the ANIM_ slots. Slots 31 and 39 carry the same
// name, so a name does not identify one slot.
const char* const EntityAnimNames[kEntityAnimSlots] = {
    "estatico1", "estatico2", "estatico3", "estatico4", "estatico5", "estatico6", "andar", "correr",
    "andaratras", "giraI", "giraD", "charla", "levantarse", "dormir", "sentado1", "comercio",
    "combate1_a", "combate1_b", "jugar1_a", "jugar1_b", "coger", "corrersow", "entradacombate",
    "combatestatico1", "combatestatico2", "combatestatico3", "combatestatico4", "combatestatico5",
    "combatestaticodebil", "cuerpoacuerpo1", "cuerpoacuerpo2", "cc_contundenteesquiva",
    "cuerpoacuerpomuerte", "armablanca1", "armablanca2", "armablancaesquiva", "armablancamuerte",
    "golpecontundente1", "golpecontundente2", "cc_contundenteesquiva", "golpecontundentemuerte",
    "disparopistola", "disparoimpacto", "disparoesquiva", "disparomuerte", "medicacion", "buff",
    "buffpositivo", "buffnegativo", "loot", "gracias", "sentado2", "saludo", "reverencia", "andarherido"};

// ---- Speaking and single animations ----------------------------------------------------------

std::uint32_t SpeakEntity(ENTITY* e, const char* text) {
    if (!e || !text) return 0;
    // Held below 2^31 ms so that the duration fits its signed field.
    const std::size_t length = std::min<std::size_t>(std::strlen(text), 0x7FFFFFFF / 125);
    // Three characters give 375 ms, raised to 500; ten give 1250. strlen counts bytes, so a
    // character stored in several bytes counts several times. An empty text gives 0 and leaves the
    // status as it was.
    const std::uint32_t duration = length ? std::max<std::uint32_t>(500, 125u * static_cast<std::uint32_t>(length)) : 0;
    e->speakDuration = static_cast<std::int32_t>(duration);
    if (duration != 0) {
        e->speakStart = GetTimer();
        e->Status = SPEAK;
    }
    return duration;
}

void PlayEntityAnimation(ENTITY* e, ANIMATION* a, int playFlags) {
    if (!e) return;
    // Must come before the status is set, since ending a turn writes ToStatus into Status and
    // would overwrite CUTSCENE.
    EndEntityTurn(e);
    if (a) a->spare = 0;  // its play counter
    e->Status = CUTSCENE;
    if (AnimState* s = Controller(e); s && a) SetAnimationRange(*s, a, 0, a->frameCount - 1, playFlags);
    e->cutsceneAnimation = a;
    // The idle is requested after the animation so that it follows it. With -1 nothing is queued
    // behind, and the status stays CUTSCENE until something else changes it.
    if (playFlags != -1) PlayEntityIdle(e);
}

void PlayEntityIdle(ENTITY* e) {
    if (!e) return;
    EndEntityTurn(e);
    e->idleVariant = 0;
    if (AnimState* s = Controller(e); s && Slot(e, ANIM_ESTATICO1)) SetAnimation(*s, Slot(e, ANIM_ESTATICO1), 0);
}

// ---- Animation by status ---------------------------------------------------------------------

int StatusAnimationSlot(int status) {
    // Indexed by status number; status 1 plays slot 6, "andar". A new status needs an entry here
    // and a larger kEntityStatusCount.
    static constexpr int kSlots[kEntityStatusCount] = {
        -1, 6, 8, 7, -1, 9, 10, 11, -1, 14, 15, 11, -1, -1, 18, 20,
        21, 32, 40, 36, 44, 49, 50, 16, 19, 13, 28, 17, 51, 52, 53, 54,
    };
    return status >= 0 && status < kEntityStatusCount ? kSlots[status] : -1;
}

bool IsIdleAnimationFrom(const ENTITY* e, const ANIMATION* a, int base) {
    // Six slots from base are looked at, so base + 5 must still be a valid slot; with 55 slots the
    // largest base is 49.
    if (!e || !a || !e->animSet || base < 0 || base + 5 >= kEntityAnimSlots) return false;
    for (int i = base; i < base + 6; ++i)
        if (e->animSet[i] == a) return true;
    return false;
}

bool IsIdleAnimation(const ENTITY* e, const ANIMATION* a) { return IsIdleAnimationFrom(e, a, 0); }

void ResetEntityIdle(ENTITY* e) {
    if (e) PlayEntityIdle(e);
}

namespace {

bool PlayerBelowHalfHealth(const ENTITY* e) {
    return WorldGame.playerBelowHalfHealth && WorldGame.playerBelowHalfHealth(e);
}

// Hands an idle to the controller behind the current idle, which gives way
// to later requests once the new one waits.
void FollowCurrentIdle(AnimState& s, ANIMATION* next) {
    SetSkipMark(s.animation, 0);
    SetAnimation(s, next, 0);
    SetSkipMark(s.animation, 1);
}

// Weighted choice over 0..1999: variant 0 has about 35 percent, 1 has 15, 2 has 25, 3 has 20, and
// 4 and 5 about 2.5 each.
int OutsideIdleVariant() {
    const int r = plat::rand() % 2000;
    return r <= 700 ? 0 : r <= 1000 ? 1 : r <= 1500 ? 2 : r <= 1900 ? 3 : r <= 1950 ? 4 : 5;
}

// Variant 0 owns two bands, 0..500 and 1501..2000, about 40 percent together; 1, 2 and 4 have
// about 20 each. Variant 3 is not rolled, and 5 is left to the caller for a weakened fighter.
int ArenaIdleVariant() {
    const int r = plat::rand() % 2500;
    return r <= 500 ? 0 : r <= 1000 ? 1 : r <= 1500 ? 2 : r <= 2000 ? 0 : 4;
}

void SequenceStop(ENTITY* e, AnimState& s, bool arena) {
    // On the first frame of standing still the basic idle is requested at once, whatever is
    // queued. Variants are rolled only on later frames.
    if (e->OldStatus != STOP) {
        e->idleVariant = 0;
        ANIMATION* first = arena ? Slot(e, ANIM_COMBATESTATICO1)
                                 : Slot(e, PlayerBelowHalfHealth(e) ? ANIM_COMBATESTATICODEBIL : ANIM_ESTATICO1);
        if (first) SetAnimation(s, first, 0);
        return;
    }
    // A new variant is chosen only when nothing waits; otherwise each frame would add another idle
    // to the queue.
    if (!s.queue.empty()) return;
    ANIMATION* next;
    if (arena) {
        // Variant 5 counts from "combatestatico1" in slot 23 to slot 28, "combatestaticodebil",
        // the weakened stance.
        e->idleVariant = (WorldGame.fighterBelowHalfHealth && WorldGame.fighterBelowHalfHealth(e)) ? 5 : ArenaIdleVariant();
        next = Slot(e, ANIM_COMBATESTATICO1 + e->idleVariant);
    } else {
        e->idleVariant = OutsideIdleVariant();
        next = Slot(e, PlayerBelowHalfHealth(e) ? ANIM_COMBATESTATICODEBIL : ANIM_ESTATICO1 + e->idleVariant);
    }
    if (!next) return;
    // Outside the arena, an animation that is not one of the six idles is followed by a plain
    // request. In the arena that happens only when nothing is playing.
    const bool plain = arena ? !s.animation : !IsIdleAnimationFrom(e, s.animation, 0);
    if (plain) SetAnimation(s, next, 0);
    else FollowCurrentIdle(s, next);
}

void FinishWakeUp(ENTITY* e) {
    e->flags &= ~NOCOLLISION;
    e->Status = e->ToStatus;
    // ToStatus was set to STOP by SequenceWakeUp, so the wake-up normally ends by stopping the
    // entity.
    if (e->Status == STOP) StopEntity(e);
    if (e == ClientEntity) SetBusyCursor(0);
}

// Called every frame while the status is WAKEUP. The first call starts the rising animation, puts
// the entity on the room's start dummy and queues the idle behind it; later calls wait until the
// rising animation has ended, then FinishWakeUp undoes the collision flag and the busy cursor.
void SequenceWakeUp(ENTITY* e, AnimState& s) {
    e->ToStatus = STOP;
    e->idleAnimation = Slot(e, PlayerBelowHalfHealth(e) ? ANIM_COMBATESTATICODEBIL : ANIM_ESTATICO1);
    if (e == ClientEntity) SetBusyCursor(1);
    e->flags |= NOCOLLISION;
    ANIMATION* rise = Slot(e, ANIM_LEVANTARSE);
    // Without the rising animation nothing would ever end the wake-up.
    if (!rise || (s.ended && s.startAnimation == rise)) {
        FinishWakeUp(e);
        return;
    }
    bool startedNow = false;
    if (!s.IsQueued(rise)) {
        // The mark is cleared so that the rising animation does not give way to the idle queued
        // right after it.
        SetSkipMark(rise, 0);
        SetAnimation(s, rise, 0);
        startedNow = true;
    }
    if (startedNow || (e->lastWakeUpAnimation == rise && s.queue.empty())) {
        if (ZONE* zone = GetCurZone(); zone && zone->scene)
            SetEntityOnDummy(e, "start", "_start");
        SetSkipMark(rise, 0);
        if (e->idleAnimation) SetAnimation(s, e->idleAnimation, 0);
        e->lastWakeUpAnimation = e->idleAnimation;
    }
}

}  // namespace

// STOP and WAKEUP make their own requests and leave chosen null; the other statuses only choose an
// animation, which the common code after the switch requests.
void SequenceEntityAnimation(ENTITY* e) {
    if (!e || !e->model) return;
    AnimState& s = *e->model->animState;
    const bool arena = WorldGame.combatWorld && e->model->world == WorldGame.combatWorld();
    if (!e->idleAnimation) e->idleAnimation = Slot(e, arena ? ANIM_COMBATESTATICO1 : ANIM_ESTATICO1);
    ANIMATION* chosen = nullptr;
    int startFrame = 0;
    switch (e->Status) {
        case STOP:
            SequenceStop(e, s, arena);
            break;
        case SPEAK:
            chosen = Slot(e, ANIM_CHARLA);
            // The speech ends only when more than speakDuration has passed; at exactly 500 ms of
            // 500 it still goes on.
            if (GetTimer() - e->speakStart > static_cast<std::uint32_t>(e->speakDuration)) StopEntity(e);
            if (chosen && e->OldStatus != SPEAK) {
                // Starts at a random frame of the first half, 0..29 for 60 frames, so that
                // entities that begin to speak together do not move in step. An animation of one
                // frame starts at 0, avoiding a remainder by zero.
                const int half = chosen->frameCount / 2;
                startFrame = half > 0 ? plat::rand() % half : 0;
            }
            // Once the speech animation is current, its range starts at frame 0 again; the random
            // start serves the first pass only.
            if (chosen && s.animation == chosen) s.first = 0;
            break;
        case WAKEUP:
            SequenceWakeUp(e, s);
            break;
        default:
            chosen = Slot(e, StatusAnimationSlot(e->Status));
            break;
    }
    // The status stays the same for many frames, so the animation is requested only when it is not
    // queued yet.
    if (chosen && !s.IsQueued(chosen)) SetAnimationRange(s, chosen, startFrame, chosen->frameCount - 1, -1);
    if (WorldGame.stepSounds) WorldGame.stepSounds(e);
}

void ListEntityAnimations() {
    const ENTITY* e = ClientEntity;
    if (!e) return;
    ClientDebugLog("%s", "#EANIMACIONES DE ENTIDAD");
    for (int i = 0; i < kEntityAnimSlots; ++i)
        if (Slot(e, i)) ClientDebugLog("#E%d: #2%s", i, EntityAnimNames[i]);
}

void PlayEntityAnimationById(int n) {
    // Checked before anything else because n also indexes EntityAnimNames below.
    if (n < 0 || n >= kEntityAnimSlots) {
        ClientDebugLog("#d[/anim] #aLa animación no existe (0..%d)", kEntityAnimSlots - 1);
        return;
    }
    ENTITY* e = ClientEntity;
    if (!e) return;
    e->Status = CUTSCENE;
    if (ANIMATION* a = Slot(e, n); a && e->model) SetAnimationRange(*e->model->animState, a, 0, a->frameCount - 1, -1);
    ClientDebugLog("#a[/anim] #aEjecutada animación %d (%s)", n, EntityAnimNames[n]);
}

// ---- Room animation services -----------------------------------------------------------------

void AnimateZoneDoors() {
    ZONE* zone = GetCurZone();
    if (!zone) return;
    for (int i = 0; i < zone->doorCount && i < kZoneMaxDoors; ++i) {
        COMPLEX* door = zone->doors[i] ? zone->doors[i]->model : nullptr;
        // A visible door is advanced here only while the frame is embedded; hidden doors are
        // advanced in either case.
        if (!door || !door->animState || (door->visible && !(WorldGame.frameEmbedded && WorldGame.frameEmbedded()))) continue;
        UpdateAnimation(*door->animState);
        if (door->flags & COMPLEX_ROOTMOTION) {
            VECTOR moved;
            door->GetAnimMovement(&moved, 1.0f, 0, nullptr);
        }
    }
}
