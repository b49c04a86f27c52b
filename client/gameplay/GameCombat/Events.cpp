// A fight played out on the fighters' entities: the fight-event commands the
// message procedure queues on the player's entity, the fight's own animation
// command with its blood, particles, sounds and rising numbers, the attack and
// effect sequences, a fighter's arrival, the release of a leaving character's
// place, and the client's side of stealing.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Orvane/Complex.h"
#include "Orvane/Object.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameObjects.h"
#include "client/windows/GameSound.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemLists.h"
#include "client/world/blood.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "platform/byteorder.h"
#include "platform/rand.h"

// Plays fight results on entities through queued commands. PlayAttackAnimations and
// PlayEffectAnimations turn a result into animation slots, facing points, sounds and a marker.
// CombatAni packs these into a FightAniData that the queued command owns, and CombatAni_CALLBACK
// later starts the animation and fires its blood, sound and marker once each. CombatEvent_CALLBACK
// runs a stored message when its command's turn comes, so hit points must be current before the
// animations are chosen. The steal handlers bypass the queue and act on arrival, while
// ReleaseEntityPlace leaves its chosen position in ReleasedPlacePoint.
float ReleasedPlacePoint[3] = {};

namespace {

// The bytes the message procedure copies for each fight-event command type
// (30 to 41; 34 is never queued).
DWORD EventBytes(WORD type) {
    // Indexed by type - 30, so type 36 reads entry 6 and gives 20 bytes. The 0 held for 34 makes
    // CombatEvent_CALLBACK skip the handler, just as it does for a type outside the range.
    static const DWORD kBytes[] = {1, 6, 25, 1, 0, 1, 20, 8, 4, 4, 10, 11};
    return type >= 30 && type <= 41 ? kBytes[type - 30] : 0;
}

constexpr int kAnimJoin = 22, kAnimStill = 23;
constexpr DWORD kPlayForever = 0xFFFFFFFF;

ENTITY* EntityOf(int record) {
    // A record out of range gives null, which CombatAni logs and drops, so the sequences below
    // need no check of their own.
    return record >= 0 && record < kFighterRecords ? CombatPlayers[record].entity : nullptr;
}
void SlotPointOf(int record, float* out) {
    // An unknown fighter yields the unset point, which CombatAni_CALLBACK reads as "do not turn".
    if (record < 0 || record >= kFighterRecords) {
        out[0] = out[1] = out[2] = kCombatUnset;
        return;
    }
    GetSlotPosition(FighterTeam(record), CombatPlayers[record].arenaSlot, out);
}
// Only the first component is tested for kCombatUnset, so the zeros behind it carry no meaning.
const float kNoFace[3] = {kCombatUnset, 0, 0};

const ObjectInfoEntry* InfoOf(WORD id) {
    return ObjectInfo && id < ObjectInfoCount && IsValidObjectId(id) ? &ObjectInfo[id] : nullptr;
}

// The four animations and two sound sets of a blow by the weapon class; false
// for a class without a set.
struct BlowSet {
    // The attacker plays attack and the struck fighter one of the other three. The dodge sound
    // goes with a blow of no damage, the hit sound with a wound or a death; -1 is silence.
    DWORD attack, hit, dodge, death;
    int dodgeSound, hitSound;
};
bool BlowSetOf(WORD objectId, BlowSet* out) {
    // Object 0 is the bare hand, which has no entry to look up and so gets its set here.
    if (objectId == 0) {
        *out = {29, 30, 31, 32, 7, 0};
        return true;
    }
    const ObjectInfoEntry* info = InfoOf(objectId);
    if (!info || info->objectClass != 1) return false;
    // The object's sound set indexes the 19 sets; another value plays none.
    const int sound = info->byte45 < 19 ? info->byte45 : -1;
    // For example, byte44 of 2 with byte45 of 5 gives attack 33, hit 34, dodge 35, death 36, dodge
    // sound 7 and hit sound 5.
    switch (info->byte44) {
    case 1: *out = {41, 42, 43, 44, 8, sound}; return true;
    case 2: *out = {33, 34, 35, 36, 7, sound}; return true;
    case 3: *out = {37, 38, 39, 40, 7, sound}; return true;
    default: return false;
    }
}

// The null test comes first so that a missing entity does not match a ClientEntity that is itself
// null.
bool IsOwnEntity(const ENTITY* e) { return e && e == ClientEntity; }

const char* NickOf(DWORD id) {
    const char* nick = GetPlayerName(id, GameConnection);
    // An unknown player becomes an empty text, because the result goes straight into %s formats.
    return nick ? nick : "";
}

}  // namespace

// ---- The fight-event commands ----

BYTE CombatEvent_CALLBACK(PlayerCom*, GameCom* command, int phase) {
    switch (phase) {
    // The event is held back until the fight is running or already over, so one that arrives while
    // the arena is still being prepared keeps its place in the queue.
    case GCS_WAITING: return Combat.FightOver || Combat.CombatRunning ? 1 : 0;
    case GCS_START: {
        const DWORD bytes = command ? EventBytes(command->type) : 0;
        // A type without a byte count, or a command without data, skips the handler but still
        // answers 1, so it does not hold up the commands behind it.
        if (bytes && command->data)
            RunCombatEventHandler(command->type, reinterpret_cast<const BYTE*>(command->data), bytes);
        return 1;
    }
    case GCS_RUNNING: return 1;
    default:
        // The copied message belongs to the command and is released with free, so whoever queues
        // one must allocate it with malloc. Type 34 is left alone, and the zeroed pointer keeps a
        // second cleanup from freeing it again.
        if (command && command->type != 34) {
            std::free(reinterpret_cast<void*>(command->data));
            command->data = 0;
        }
        return 0;
    }
}

// ---- The fight's animation command ----

void CombatAni(ENTITY* entity, DWORD animation, DWORD playFlags, const float* face, int soundSet, int markerValue,
               BYTE markerKind, WORD markerFlags, BYTE breakSound, BYTE ready, BYTE wait) {
    if (!entity) {
        ClientDebugLog("No entity on CombatAni");
        return;
    }
    // The slot number is bounded before the lookup; an entity without a set and an empty slot both
    // end in the log line below.
    ANIMATION* a = entity->animSet && animation < static_cast<DWORD>(kEntityAnimSlots) ? entity->animSet[animation]
                                                                                        : nullptr;
    if (!a) {
        ClientDebugLog("No anim on CombatAni");
        return;
    }
    // The command is made before its data, so a refusal here leaves nothing to release.
    GameCom* command = NewGameCom(GC_ANI, ready, 0);
    if (!command) return;
    auto* d = new FightAniData;
    d->animation = a;
    d->playFlags = playFlags;
    d->wait = wait;
    // Effect 1 is blood, for the hit and death slots of the four blow sets; 2 and 3 are particle
    // kinds for LaunchBuffParticles. Attacks and dodges, such as 29 and 31, fall to -1 and show
    // nothing.
    switch (animation) {
    case 30: case 32: case 34: case 36: case 38: case 40: case 42: case 44: d->effect = 1; break;
    case 45: case 47: d->effect = 2; break;
    case 48: d->effect = 3; break;
    default: d->effect = -1; break;
    }
    // Effect and sound are both due at frame 10, the frame at which the callback also raises the
    // marker, so all three land together.
    d->effectFrame = d->effect == -1 ? 0 : 10;
    d->soundSet = soundSet;
    d->soundFrame = 10;
    d->markerValue = markerValue;
    d->markerKind = markerKind;
    d->markerFlags = markerFlags;
    d->breakSound = breakSound;
    const float* f = face ? face : kNoFace;
    // The point is copied because callers pass arrays on their own stack, which are gone by the
    // time the command starts.
    d->face[0] = f[0], d->face[1] = f[1], d->face[2] = f[2];
    command->data = reinterpret_cast<std::uintptr_t>(d);
    entity->cutsceneAnimation = nullptr;
    if (!AddGameCom(entity, command, CombatAni_CALLBACK)) {
        // A command that was not queued gets its callback here so that discarding it can reach the
        // cleanup phase, which deletes d.
        command->callback = CombatAni_CALLBACK;
        DiscardGameCom(command);
    }
}

BYTE CombatAni_CALLBACK(PlayerCom* actor, GameCom* command, int phase) {
    auto* d = command ? reinterpret_cast<FightAniData*>(command->data) : nullptr;
    ENTITY* e = actor ? actor->entity : nullptr;
    switch (phase) {
    case GCS_WAITING: return 1;
    case GCS_START:
        if (!d) return 1;
        ClientDebugLog("Launching GC_ANI <%s>", d->animation && d->animation->name ? d->animation->name : "");
        // The turn happens when the command starts, not when it was queued, so earlier commands
        // keep their own facing.
        if (e && d->face[0] != kCombatUnset) FaceEntityTowards(e, d->face);
        if (e && e->model && e->model->animState)
            SetAnimation(*e->model->animState, d->animation, static_cast<int>(d->playFlags));
        return 1;
    case GCS_RUNNING: {
        // Without wait the command ends at once, and the blood, sound and marker below are not
        // played from here. The death blows use this and pass the same values to NewGC_KEEPDEAD.
        if (!d || !d->wait) return 1;
        const AnimState* s = e && e->model ? e->model->animState : nullptr;
        // Also ends when the animation was dropped from the state's queue; whatever had not fired
        // by then is lost.
        if (!s || !s->IsQueued(d->animation) || (s->animation == d->animation && s->ended)) return 1;
        const int frame = static_cast<int>(s->current);
        // Compared with >= because a slow frame can step over 10. Setting the field to -1
        // afterwards makes it fire once; sound and marker are disarmed in the same way.
        if (d->effect != -1 && frame >= d->effectFrame) {
            if (d->effect == 1) AddBloodDrops(e);
            else LaunchBuffParticles(e, d->effect);
            d->effect = -1;
        }
        if (d->soundSet != -1 && frame >= d->soundFrame) {
            PlayCombatSound(d->soundSet);
            d->soundSet = -1;
            if (d->breakSound) PlayCombatSound(10);
            // Each flag bit adds its own sound: flags of 5 play sets 13 and 15. These and the
            // break sound sit inside the sound branch, so a soundSet of -1 silences them too.
            static const struct { WORD bit; int set; } kExtra[] = {{1, 13}, {2, 14}, {4, 15}, {16, 16}, {32, 17}, {64, 18}};
            for (const auto& x : kExtra)
                if (d->markerFlags & x.bit) PlayCombatSound(x.set);
        }
        // Zero means no number. Damage arrives negated, so a blow of 12 shows as -12, while a
        // positive value is a gain.
        if (d->markerValue != 0 && frame > 9) {
            AddHeadMarker(e, d->markerValue, d->markerKind, d->markerFlags);
            d->markerValue = 0;
            const int record = FindFighterByEntity(e);
            // The earlier hit points catch up only when the number appears, not when the result
            // arrived.
            if (record >= 0) CombatPlayers[record].previousHitPoints = FighterHitPoints(record);
        }
        return 0;
    }
    default:
        // The command owns d, and this phase is where it is released, whether the animation ran or
        // not.
        delete d;
        if (command) command->data = 0;
        return 0;
    }
}

// ---- Attack and effect sequences ----

void PlayAttackAnimations(int attacker, int damaged, WORD objectId, int damage, BYTE result, WORD flags,
                          BYTE weaponBroke, int target) {
    // The fighter who is hurt can differ from the one aimed at, so both points are kept. A bare
    // hand turns to the damaged fighter, a weapon to the target.
    ENTITY* a = EntityOf(attacker);
    ENTITY* d = EntityOf(damaged);
    float pa[3], pd[3], pt[3];
    SlotPointOf(attacker, pa);
    SlotPointOf(damaged, pd);
    SlotPointOf(target, pt);
    const ObjectInfoEntry* info = objectId ? InfoOf(objectId) : nullptr;
    if (objectId == 0 || (info && info->objectClass == 1)) {
        BlowSet set;
        if (!BlowSetOf(objectId, &set)) {
            ClientDebugLog("#dERROR #aObject %u has no attack animations", static_cast<unsigned>(objectId));
            return;
        }
        const bool hand = objectId == 0;
        CombatAni(a, set.attack, 1, hand ? pd : pt, -1, 0, 0, 0, 0, 1, 1);
        // When a weapon's blow aimed at another lands on this fighter, he turns to that target;
        // otherwise he faces the attacker.
        const float* dFace = hand ? pa : (target != damaged ? pt : pa);
        if (damage == 0) {
            CombatAni(d, set.dodge, 1, dFace, set.dodgeSound, 0, 0, 0, 0, 1, 1);
        } else if (FighterHitPoints(damaged) == 0) {
            // Death is chosen by the hit points as they stand now, so they must be stored before
            // this call. The player's own entity plays the fall once, the others with
            // kPlayForever.
            CombatAni(d, set.death, IsOwnEntity(d) ? 1 : kPlayForever, dFace, set.hitSound, -damage, result, flags,
                      weaponBroke, 1, 0);
            if (d)
                NewGC_KEEPDEAD(d, 1, 10, set.hitSound, 10, static_cast<DWORD>(-damage),
                               static_cast<signed char>(result), flags, weaponBroke, 1);
        } else {
            CombatAni(d, set.hit, 1, dFace, set.hitSound, -damage, result, flags, weaponBroke, 1, 1);
        }
        return;
    }
    if (info && (info->objectClass == 2 || info->objectClass == 4)) {
        // A value of 1 or more helps and plays sound 11; zero or less harms and plays 12. Only
        // kind 1 shows the value as a number, so a kind 1 object of 20 used on oneself plays slot
        // 45 with +20.
        const int value = static_cast<std::int32_t>(info->value);
        PlayCombatSound(value < 1 ? 12 : 11);
        const int marker = info->kind == 1 ? value : 0;
        if (attacker == damaged) {
            CombatAni(a, 45, 1, pd, -1, marker, result, flags, 0, 1, 1);
        } else {
            // On another fighter the user plays 46 without a marker, and the receiver plays 47 or,
            // for a harmful value, 48 with the number.
            CombatAni(a, 46, 1, pd, -1, 0, 0, 0, 0, 1, 1);
            CombatAni(d, value < 1 ? 48 : 47, 1, pa, -1, marker, result, flags, 0, 1, 1);
        }
    }
}

void PlayEffectAnimations(int attacker, int target, BYTE result, int amount, WORD flags) {
    ENTITY* a = EntityOf(attacker);
    ENTITY* t = EntityOf(target);
    float pa[3], pt[3];
    SlotPointOf(attacker, pa);
    SlotPointOf(target, pt);
    // A fighter acting on himself has no direction to turn to.
    const float* aFace = attacker == target ? kNoFace : pt;
    const float* tFace = attacker == target ? kNoFace : pa;
    struct Row { BYTE result; DWORD attack, defence; int sound; };
    // Disarming borrows the slots of weapon class 3 and taunting those of the bare hand. A success
    // plays the hit slot, so CombatAni adds blood to it, but the marker of 0 shows no number.
    static const Row kRows[] = {{ATTACK_DISARMSUCCESSFUL, 37, 38, 1},
                                {ATTACK_DISARMFAILED, 37, 39, 7},
                                {ATTACK_TAUNTSUCCESSFUL, 29, 30, 0},
                                {ATTACK_TAUNTFAILED, 29, 31, 7}};
    for (const Row& r : kRows) {
        if (r.result != result) continue;
        CombatAni(a, r.attack, 1, aFace, -1, 0, 0, 0, 0, 1, 1);
        CombatAni(t, r.defence, 1, tFace, r.sound, 0, 0, 0, 0, 1, 1);
        return;
    }
    if (result != ATTACK_DAMAGEOVERTIME || !t) return;
    // As with a blow, the new hit points must already be stored. A fighter who survives gets only
    // the number, without an animation.
    if (FighterHitPoints(target) == 0) {
        CombatAni(t, 44, IsOwnEntity(t) ? 1 : kPlayForever, kNoFace, -1, -amount, 14, flags, 0, 1, 0);
        NewGC_KEEPDEAD(t, 1, 10, -1, 10, static_cast<DWORD>(-amount), 14, flags, 0, 1);
    } else {
        AddHeadMarker(t, -amount, 14, flags);
    }
}

void CombatActionJoin(ENTITY* entity, float x, float y, float z, float fx, float fy, float fz, BYTE join) {
    if (!entity) AbortGame(GetText(6), GetFormat(115, "%s"), "COMBAT_ACTION_JOIN");
    AnimState* s = entity->model ? entity->model->animState : nullptr;
    // The animation playing gives way at once to the arrival's.
    if (s && s->animation) s->animation->interruptible = 1;
    entity->position = VECTOR(x, y, z);
    entity->FloorY = y;
    // The model keeps its own copy of the position, so both are moved together.
    if (entity->model) entity->model->position = entity->position;
    const float face[3] = {fx, fy, fz};
    FaceEntityTowards(entity, face);
    // Made invisible first, so that the fade to full alpha starts from nothing.
    SetEntityAlpha(entity, 0.0f);
    FadeEntityAlpha(entity, 1.0f, 1.0f);
    ANIMATION* a = entity->animSet ? entity->animSet[join ? kAnimJoin : kAnimStill] : nullptr;
    if (s && a) SetAnimation(*s, a, 0);
}

// ---- A character leaving the room ----

void ReleaseEntityPlace(PlayerCom* actor) {
    if (!actor) return;
    int oldStatus = 0;
    WORD oldAction = 0;
    if (actor->kind == PLAYERCOM_PLAYER && actor->player) {
        // The old status and action are kept before the fields are cleared, because GetStatusZero
        // needs them at the end.
        oldStatus = actor->player->status & 0x7f;
        oldAction = actor->player->actionId;
        actor->player->status = 0;
        actor->player->statusByte = 0;
        actor->player->actionId = 0;
    } else if (actor->kind == PLAYERCOM_MOB && actor->mob) {
        oldStatus = actor->mob->botStatus;
        oldAction = actor->mob->actionId;
        if (actor->entity) {
            NewGC_DISABLE(actor->entity, 0.8f);
            NewGC_DESTROY(actor->entity);
        }
        actor->mob->corpse = 1;
        // The zone is found by the saved action, and a position is taken from one of its two
        // occupants.
        if (const ActionZone* zone = FindActionZone(oldAction)) {
            const ENTITY* first = zone->first ? zone->first->entity : nullptr;
            const ENTITY* second = zone->second ? zone->second->entity : nullptr;
            // The draw gives 1, 2 or 3; 1 and 2 pick the first occupant, so he is chosen about two
            // times in three. If the chosen one has no entity, the earlier point stays.
            const ENTITY* chosen = plat::rand() % 3 + 1 < 3 ? first : second;
            if (chosen) {
                ReleasedPlacePoint[0] = chosen->position.x;
                ReleasedPlacePoint[1] = chosen->position.y;
                ReleasedPlacePoint[2] = chosen->position.z;
            }
        }
        actor->mob->botStatus = 0;
        actor->mob->actionId = 0;
        actor->mob->statusByte = 0;
    }
    GetStatusZero(actor, oldStatus, oldAction);
}

// ---- Stealing ----

void NetMsg_ObjectStolen(const BYTE* data, DWORD size) {
    ClientDebugLog("Recibido OBJECTSTOLEN");
    // The 18 bytes are two ids of 4, an object of 2, and a count and an extra of 4 each.
    if (!data || size < 18) return ClientDebugLog("#dERROR #aOBJECTSTOLEN of %u bytes dropped", unsigned(size));
    const DWORD thief = plat::LoadU32(data), victim = plat::LoadU32(data + 4);
    const WORD id = plat::LoadU16(data + 8);
    const DWORD count = plat::LoadU32(data + 10), extra = plat::LoadU32(data + 14);
    // The object comes from the server: an id the object table does not know changes nothing.
    const ObjectInfoEntry* info = id != 1 ? InfoOf(id) : nullptr;
    if (id != 1 && (!info || count == 0)) {
        ClientDebugLog("#dERROR #aOBJECTSTOLEN names object %u (count %u): dropped", unsigned(id), unsigned(count));
        return;
    }
    // info is null for id 1, so each use of it stays behind an id test.
    if (thief == OwnPlayerId && id != 1) {
        const char* name = info->name ? info->name : "";
        if (count == 1) ChatPrintf(0, GetFormat(364, "%s%s"), name, NickOf(victim));
        else ChatPrintf(0, GetFormat(365, "%d%s%s"), static_cast<int>(count), name, NickOf(victim));
        AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, id, extra, count);
    }
    if (victim == OwnPlayerId) {
        // An open amount window may still be asking about the stolen object, so it is closed
        // before the object leaves the inventory.
        for (DWORD winId : {30u, 31u}) {
            WindowRec* win = FindWin(winId);
            const auto* request = win ? static_cast<const AmountWinData*>(win->desc.userData) : nullptr;
            if (request && request->id == id) {
                CloseWin(win);
                break;
            }
        }
        if (InvItem* item = FindInvItem(InventoryItems, id))
            RemoveInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, item, count);
    }
}

void NetMsg_FailedToSteal(const BYTE* data, DWORD size) {
    ClientDebugLog("Recibido FAILEDTOSTEAL");
    if (!data || size < 8) return ClientDebugLog("#dERROR #aFAILEDTOSTEAL of %u bytes dropped", unsigned(size));
    const DWORD thief = plat::LoadU32(data), victim = plat::LoadU32(data + 4);
    // Thief and victim each get their own line naming the other; for anyone else nothing is shown.
    if (thief == OwnPlayerId) ChatPrintf(0, GetFormat(366, "%s"), NickOf(victim));
    if (victim == OwnPlayerId) ChatPrintf(0, GetFormat(367, "%s"), NickOf(thief));
}

void NetMsg_StealNotice(const BYTE* data, DWORD size) {
    if (!data || size < 8) return ClientDebugLog("#dERROR #aSTEALNOTICE of %u bytes dropped", unsigned(size));
    // The first id is the player being told, the second the one named in the line.
    if (plat::LoadU32(data) == OwnPlayerId) ChatPrintf(0, GetFormat(368, "%s"), NickOf(plat::LoadU32(data + 4)));
}
