// Player and mob statuses from the server, and the action zones they make:
// each shared activity is one zone, shown in the room as a hot zone of two
// figures standing where the host stood, while the characters taking part
// are faded out.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/log.h"
#include "client/services/random.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "engine3D/Detail.h"

// Turns the status blocks the server sends for players and mobs into shared activities in the
// room. ChangePlayerStatus and ChangeBotStatus save the old status and action id, store the new
// ones on the actor, then pass on to CreateHost, JoinHost or GetStatusZero, which read the new
// values back from the actor. These keep the zone list and its member counts, and UpdatingHotZone
// builds the figures, label and fight composition from them. The list owns its zones, while the
// figures are ordinary entries of PlayerComList. Other subsystems are reached through
// ActorStatusWorld and GameComWorld.
ActionZone* ActionZoneList = nullptr;
WORD ActionZoneCount = 0;

namespace {

constexpr float kFadeTime = 0.8f;
constexpr int kLabelFont = 25;
constexpr int kHotZoneWindow = 40;
// Language texts of the activities of the statuses 1 and 2, 3 and 4, ..., 19 and 20.
constexpr int kHostTexts[10] = {81, 82, 79, 80, 83, 84, 86, 87, 88, 89};
const char* const kJoinNames[10] = {"JOIN_AJEDREZ", "JOIN_DAMAS", "JOIN_MUS", "JOIN_POKER", "JOIN_MULTICHAT",
                                    "JOIN_PRIVATECHAT", "JOIN_PRIVATEMARKET", "JOIN_FIGHT", "JOIN_CLANCHAT",
                                    "JOIN_MULTIBET"};

bool IsFightKind(int kind) { return kind == HOST_FIGHT || kind == JOIN_FIGHT; }

// The status, action id and name of a player or a mob.
struct ActorState {
    // Both fields stay 0 for an actor that is neither player nor mob, such as a zone's figure. The
    // name is never null, so it can go straight to a %s.
    int status = 0;
    WORD actionId = 0;
    const char* name = "";
};
ActorState StateOf(const PlayerCom* actor) {
    ActorState s;
    if (actor->player) {
        // Bit 7 of a player's status is the link-down flag and is masked off: 0x90 gives 16,
        // HOST_FIGHT. A mob's status has no such flag here and is taken whole.
        s.status = actor->player->status & 0x7f;
        s.actionId = actor->player->actionId;
    } else if (actor->mob) {
        s.status = actor->mob->botStatus;
        s.actionId = actor->mob->actionId;
    }
    const char* name = GetPlayerComName(actor);
    s.name = name ? name : "";
    return s;
}
WORD ActionIdOf(const PlayerCom* a) { return a->player ? a->player->actionId : a->mob ? a->mob->actionId : 0; }
int StatusOf(const PlayerCom* a) { return a->player ? a->player->status & 0x7f : a->mob ? a->mob->botStatus : 0; }

void FadeIn(ENTITY* e) {
    // Entities standing in the arena are left as they are; elsewhere the fade is only queued, so
    // it runs in turn with the entity's other commands.
    if (e && !GameComWorld.inCombatWorld(e)) NewGC_ENABLE(e, kFadeTime);
}

// A mob taking part in an activity stops where it is.
void StopMob(PlayerCom* actor) {
    if (!actor->mob) return;
    // The queue is emptied before the entity is stopped, so no walk still waiting in it can start
    // the mob again. Callers queue the fade out afterwards, or it would be dropped here too.
    CleanGameComsStack(actor);
    if (actor->entity) StopEntity(actor->entity);
}

void Capitalized(const char* name, char* out, std::size_t size) {
    const char* c = CapitalizeFirstLetter(name ? name : "");
    // Copies into the caller's buffer, cut to its size, so two names can be prepared for one
    // message. Null becomes an empty string.
    std::snprintf(out, size, "%s", c ? c : "");
}

// ---- Defaults of the hooks ----
void NoEvent(int event) {
    // Only 5005, 5006 and 5009 are posted. The events 5007, 5008 and 5010 go to the default case
    // and are only logged, as is a post that fails.
    switch (event) {
    // The board games' host and join events: posted to the main window, the
    // board game's message procedure takes them from the chain.
    case 5005:
    case 5006:
    case 5009:
        if (PostMessageA(MainWindow, static_cast<UINT>(event), 0, 0)) return;
        break;
    default: break;
    }
    ClientDebugLog("Game event %d not posted (no mini-games yet)", event);
}
void NoRefresh(PlayerCom* actor) {
    if (actor && NetGame.refreshPlayerInList) NetGame.refreshPlayerInList(actor->entity);
}
ENTITY* CloneTemplate(int index, const VECTOR& p) {
    ModelAnimSet* set = NetGame.actionBotSet ? NetGame.actionBotSet(index) : nullptr;
    if (!set) return nullptr;
    const float position[3] = {p.x, p.y, p.z};
    return CloneEntity(set, position);
}
VECTOR PlaceInFront(ENTITY* first, float stopDistance) {
    // The walk planner stops short of the target along the figure's facing.
    const float h = first->heading;
    // Heading 0 points along +z and a quarter turn along +x: from (10, 0, 20) with heading 0 and
    // distance 140 the place is (10, 0, 160). The height is kept.
    return {first->position.x + std::sin(h) * stopDistance, first->position.y,
            first->position.z + std::cos(h) * stopDistance};
}
// The slot of that name in the entity's animation set (case-blind).
ANIMATION* AnimationByName(ENTITY* e, const char* name) {
    if (!e || !e->animSet || !name) return nullptr;
    for (int slot = 0; slot < kEntityAnimSlots; ++slot)
        if (StrEqualNoCase(EntityAnimNames[slot], name)) return e->animSet[slot];
    return nullptr;
}
void ShowModel(ENTITY* e, bool visible, float alpha) { GameComWorld.endFade(e, alpha, visible); }
void LayCorpse(PlayerCom* actor) { PlayCorpseAnimation(actor); }
// Despite its name this returns true while a room is loading in the background, which is what the
// roomLoading hook expects.
bool NotLoading() { return RoomLoadingInBackground != 0; }
void CloseHotZoneWin() {
    if (WindowRec* w = FindWin(kHotZoneWindow)) CloseWin(w);
}
// The relations' colour letter and the hot-zone window are the game's (its hooks).
char ChatColourLetter(const PlayerCom* actor) {
    return NetGame.actorChatColourLetter ? NetGame.actorChatColourLetter(actor) : 'a';
}
ActionZone* HotZoneWinZone() { return NetGame.hotZoneWindowZone ? NetGame.hotZoneWindowZone() : nullptr; }
void ComposeHotZoneList(ActionZone* zone) {
    if (NetGame.refreshHotZoneWin) NetGame.refreshHotZoneWin(zone);
}

}  // namespace

ActorStatusHooks DefaultActorStatusWorld() {
    // The functions are matched to the hooks by position, so this order must follow the struct's.
    // NoRefresh and LayCorpse have the same signature, and the compiler would accept them swapped.
    return {NoEvent,     NoRefresh, ChatColourLetter, CloneTemplate, PlaceInFront,    AnimationByName,
            ShowModel,   LayCorpse, NotLoading, HotZoneWinZone,  CloseHotZoneWin, ComposeHotZoneList};
}
ActorStatusHooks ActorStatusWorld = DefaultActorStatusWorld();

// ---- Status texts ----

const char* GetJoinIconText(int status) {
    static char text[128];
    if (status == 0) {
        std::snprintf(text, sizeof text, "<EXIT>");
    } else if (status >= 1 && status <= 20 && status % 2) {
        // Odd statuses halve to the table index: 15 / 2 is 7, JOIN_FIGHT.
        std::snprintf(text, sizeof text, "%s", kJoinNames[status / 2]);
    } else if (IsHostStatus(status)) {
        std::snprintf(text, sizeof text, "%s", GetText(ActivityStatusText(status)));
    } else if (status == EP_BUSY) {
        std::snprintf(text, sizeof text, "<OCUPADO>");
    } else if (status == EP_CORPSE) {
        std::snprintf(text, sizeof text, "#f<CORPSE>");
    } else {
        // Reached by the wish statuses from 26 up, and also by 21, 22, 25 and values out of range,
        // so the text does not prove that the actor shows a wish icon.
        std::snprintf(text, sizeof text, "ICON_DESIRE");
    }
    return text;
}

const char* GetJoinIconText(const ActionZone* zone) { return zone ? GetJoinIconText(zone->kind) : ""; }
int GetActionZonePlayerCount(const ActionZone* zone) { return zone ? zone->involved : 0; }
bool IsHostStatus(int status) { return status >= 2 && status <= 20 && status % 2 == 0; }
// Each joining status shares an entry with the hosting status after it: 15 and 16 both give
// (status - 1) / 2 = 7. The range check keeps the index within the ten entries.
int ActivityStatusText(int status) { return status >= 1 && status <= 20 ? kHostTexts[(status - 1) / 2] : 0; }

// The first index is for the figure at the host's place, the second for its partner. Kinds not
// named here, the chats among them, share the default pair.
ActionBotPair ActionBotTemplates(int kind) {
    switch (kind) {
    case HOST_FIGHT: return {2, 3};
    case HOST_PRIVATEMARKET: case HOST_MULTIBET: return {4, 5};
    case HOST_AJEDREZ: case HOST_DAMAS: case HOST_MUS: case HOST_POKER: return {6, 7};
    default: return {0, 1};
    }
}

// ---- The zone list ----

ActionZone* AddActionZone(WORD actionId) {
    // Does not look for a zone with the same id: callers try FindActionZone first, as a duplicate
    // behind the first would never be found. Returns null at the limit or when memory runs out.
    if (ActionZoneCount >= kMaxActionZones) {
        ClientDebugLog("#dERROR #aToo many ActionZones, [id:%d] dropped", actionId);
        return nullptr;
    }
    ActionZone* zone = new (std::nothrow) ActionZone;
    if (!zone) return nullptr;
    zone->actionId = actionId;
    if (!ActionZoneList) {
        ActionZoneList = zone;
        // A single zone is its own tail. Keeping the tail in the head's prev lets the next zone be
        // appended without walking the list, while the tail's next stays null.
        zone->prev = zone;
    } else {
        ActionZone* tail = ActionZoneList->prev;
        tail->next = zone;
        zone->prev = tail;
        ActionZoneList->prev = zone;
    }
    ++ActionZoneCount;
    ClientDebugLog("   Added ActionZone[id:%d]", actionId);
    return zone;
}

ActionZone* FindActionZone(WORD actionId) {
    for (ActionZone* z = ActionZoneList; z; z = z->next)
        if (z->actionId == actionId) return z;
    return nullptr;
}

namespace {

// A figure removed with the room's actors before its zone is no longer listed.
bool Listed(const PlayerCom* actor) {
    for (const PlayerCom* a = PlayerComList; a; a = a->next)
        if (a == actor) return true;
    return false;
}

}  // namespace

// Releases the figures and frees the zone without touching the list or the count. The caller must
// have taken the zone out of the list, and must not use the pointer afterwards.
void RemoveActionZone(ActionZone* zone) {
    if (!zone) return;
    for (PlayerCom* figure : {zone->first, zone->second}) {
        if (!figure || !Listed(figure)) continue;
        // Outside a fight the figure outlives its zone while it fades out, so its link back must
        // be cleared before the zone is freed.
        if (figure->bot) figure->bot->zone = nullptr;
        if (!figure->entity) continue;
        if (!GameComWorld.inFight()) {
            // The two commands run in order: the figure fades out first and is destroyed after
            // that.
            NewGC_DISABLE(figure->entity, kFadeTime);
            NewGC_DESTROY(figure->entity);
        } else {
            CleanGameComsStack(figure);
            ENTITY* e = figure->entity;
            // During a fight the figure goes at once. Its commands are dropped first, and the
            // actor lets go of the entity before it is deleted, so it never holds a freed pointer.
            figure->entity = nullptr;
            DeleteEntity(e);
            RemovePlayerCom(figure);
        }
    }
    ClientDebugLog("   Freeing ActionZone[id:%d] HOST_%s", zone->actionId, GetJoinIconText(zone->kind));
    delete zone;
}

void UnlinkActionZone(ActionZone* zone) {
    if (!zone) return;
    // The window holds a pointer to the zone it shows, so it is closed before that zone is freed.
    if (ActorStatusWorld.hotZoneWindowZone() == zone) ActorStatusWorld.closeHotZoneWindow();
    if (zone == ActionZoneList) {
        ActionZoneList = zone->next;
        // The new head takes over the old head's prev, which is the tail. With zones A, B, C,
        // removing A makes B the head with C as its prev.
        if (ActionZoneList) ActionZoneList->prev = zone->prev;
    } else {
        zone->prev->next = zone->next;
        (zone->next ? zone->next->prev : ActionZoneList->prev) = zone->prev;
    }
    RemoveActionZone(zone);
    --ActionZoneCount;
}

void RemoveAllActionZones() {
    while (ActionZone* zone = ActionZoneList) {
        // The head moves on before the zone is freed, as its next cannot be read afterwards. The
        // prev links are not repaired on the way because the whole list goes.
        ActionZoneList = zone->next;
        RemoveActionZone(zone);
    }
    ActionZoneCount = 0;
}

// Ends the activity for everyone in it: each player or mob still carrying the id fades back in and
// returns to status 0. Only then is the zone freed, since the loop reads its id.
void DestroyHotZone(ActionZone* zone) {
    if (!zone) return;
    for (PlayerCom* a = PlayerComList; a; a = a->next) {
        if (a->player && a->player->actionId == zone->actionId) {
            FadeIn(a->entity);
            a->player->actionId = 0;
            a->player->status = 0;
            a->player->statusByte = 0;
        } else if (a->mob && a->mob->actionId == zone->actionId) {
            FadeIn(a->entity);
            a->mob->actionId = 0;
            a->mob->botStatus = 0;
            a->mob->statusByte = 0;
        }
    }
    UnlinkActionZone(zone);
}

void DestroyHotZone(WORD actionId) { DestroyHotZone(FindActionZone(actionId)); }

// Finds the host from the actors' own statuses, as the zone keeps no pointer to it. The new status
// must therefore be stored on the actor before this is called. An id of 0xffff counts as no
// activity, and null is returned when nobody hosts.
PlayerCom* GetHotZoneHost(const ActionZone* zone) {
    if (!zone) return nullptr;
    for (PlayerCom* a = PlayerComList; a; a = a->next) {
        if (!a->player && !a->mob) continue;
        const WORD id = ActionIdOf(a);
        if (id != 0xffff && id == zone->actionId && IsHostStatus(StatusOf(a))) return a;
    }
    ClientDebugLog("#dERROR #a  Unable to resolve HotZoneHOST[id:%d]", zone->actionId);
    return nullptr;
}

void SetAngleEntity(ENTITY* entity, const VECTOR& from, const VECTOR& to) {
    if (!entity) {
        ClientDebugLog("#dERROR #aSetAngleEntity() failed!");
        return;
    }
    const float heading = HeadingTo(from.x, from.z, to.x, to.z);
    // The heading is kept in the entity's rotation, in its heading field and in its model. All
    // three are set together so that movement and drawing agree.
    entity->rotation = {0.0f, heading, 0.0f};
    entity->heading = heading;
    if (entity->model) entity->model->SetRotation(0.0f, heading, 0.0f);
}

// Side 1 is the figure at the host's place, 0 its partner. Board games and fights play a named
// animation without end, while the other kinds set an entity status instead.
void PoseActionBot(int side, int kind, ENTITY* entity) {
    if (!entity) return;
    const char* animation = nullptr;
    switch (kind) {
    case HOST_AJEDREZ: case HOST_DAMAS: case HOST_MUS: case HOST_POKER:
        animation = side == 1 ? "jugar1_a" : "jugar1_b";
        break;
    case HOST_FIGHT: animation = side == 1 ? "combate1_a" : "combate1_b"; break;
    case HOST_MULTICHAT: case HOST_PRIVATECHAT: case HOST_CLANCHAT: entity->Status = ACTION_MULTICHAT; break;
    case HOST_PRIVATEMARKET: case HOST_MULTIBET: entity->Status = COMERCIO; break;
    default: entity->Status = Status_SIT; break;
    }
    if (animation) {
        if (ANIMATION* a = ActorStatusWorld.findAnimation(entity, animation)) NewGC_ANI(entity, a, -1, nullptr, nullptr);
        else ClientDebugLog("#dERROR #aNo animation <%s> for an action bot", animation);
    }
    // During a room load the figure appears at once. Otherwise one that is not visible yet fades
    // in from alpha 0, and one already in view is left alone, so posing the first figure again
    // does not make it blink.
    if (ActorStatusWorld.roomLoading()) {
        ActorStatusWorld.showModel(entity, true, 1.0f);
    } else if (!entity->model || !entity->model->visible) {
        ActorStatusWorld.showModel(entity, false, 0.0f);
        NewGC_ENABLE(entity, kFadeTime);
    }
}

namespace {

// A figure of a zone: an action bot of the zone's activity, available.
PlayerCom* AddFigure(ActionZone* zone, int templateIndex, const VECTOR& at) {
    ENTITY* e = ActorStatusWorld.cloneActionBot(templateIndex, at);
    if (!e) return nullptr;
    // Made with its zone's data, the first figure gets its label at once.
    auto* data = new ActionBotData;
    // The data is filled in before AddPlayerCom, which takes it over when it succeeds. On failure
    // both the data and the cloned entity are released here and the zone goes without the figure.
    data->actionId = zone->actionId;
    data->zone = zone;
    PlayerCom* figure = AddPlayerCom(e, PLAYERCOM_ACTIONBOT, data);
    if (!figure) {
        delete data;  // a refused actor leaves its data to the caller
        DeleteEntity(e);
        return nullptr;
    }
    figure->available = 1;
    StopEntity(e);
    return figure;
}

void LabelFirstFigure(ActionZone* zone) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (%d)", GetJoinIconText(zone->kind), zone->involved);
    // The new label is put in place before the old block is freed, so the figure never points at a
    // freed label. Without the texture hook it has none.
    BLOCK* old = zone->first->label;
    zone->first->label = NetGame.textTexture ? NetGame.textTexture(text, kLabelFont, Rgb16(0, 208, 204), 1) : nullptr;
    FreeBlock(old);
}

void ComposeFight(ActionZone* zone) {
    bool players = false, passive = false, aggressive = false;
    for (const PlayerCom* a = PlayerComList; a; a = a->next) {
        if (a->player && a->player->actionId) players = true;
        // Aggression kinds up to 2 count as passive and higher ones as aggressive. A mob without
        // NPC information has kind 0 and so counts as passive.
        if (a->mob && a->mob->actionId == zone->actionId) (MobAggressionKind(a) <= 2 ? passive : aggressive) = true;
    }
    zone->composition = 0;
    // Later assignments win: 4 remains only when no mob takes part, and a fight with both sorts of
    // mob ends as 3.
    if (players) zone->composition = 4;
    if (aggressive) zone->composition = 2;
    if (passive) zone->composition = 1;
    if (passive && aggressive) zone->composition = 3;
}

}  // namespace

// Each call makes at most one figure: the first while there is none, otherwise the second. A zone
// that needs both takes two calls, and later calls only refresh the label, the window and the
// fight's composition. The kind and count must be set beforehand.
void UpdatingHotZone(ActionZone* zone, ENTITY* member) {
    if (!zone) return;
    ClientDebugLog("  UpdatingHotZone <%s>", GetJoinIconText(zone->kind));
    const ActionBotPair templates = ActionBotTemplates(zone->kind);
    if (!zone->first) {
        PlayerCom* host = GetHotZoneHost(zone);
        if (!host) {
            ClientDebugLog("#dERROR #aCan't get HotZoneHOST!");
        } else {
            ClientDebugLog("   Creating first entity for [HotZoneID:%d, host:%s, involved:%d]", zone->actionId,
                           StateOf(host).name, zone->involved);
            if (!host->entity) {
                ClientDebugLog("#dERROR #aCan't get HotZoneHOST->entity!");
            } else if (PlayerCom* first = AddFigure(zone, templates.first, host->entity->position)) {
                zone->first = first;
                first->entity->heading = host->entity->heading;
                first->entity->rotation = host->entity->rotation;
                if (first->entity->model) first->entity->model->SetRotation(&host->entity->rotation);
                // Hidden on purpose before posing: PoseActionBot fades in only a figure that is
                // not visible.
                ActorStatusWorld.showModel(first->entity, false, 0.0f);
                PoseActionBot(1, zone->kind, first->entity);
            }
        }
    } else if (!zone->second) {
        ENTITY* f = zone->first->entity;
        VECTOR place{0, 0, 0};
        if (member) {
            // A given member puts the second figure where that member stands. Without one the
            // place is worked out from the first figure, 140 away for board games and PickupReach
            // for the rest.
            place = member->position;
        } else if (f) {
            const bool board = zone->kind == HOST_AJEDREZ || zone->kind == HOST_DAMAS || zone->kind == HOST_MUS ||
                               zone->kind == HOST_POKER;
            place = ActorStatusWorld.secondFigurePlace(f, board ? 140.0f : PickupReach);
            StopEntity(f);
            PoseActionBot(1, zone->kind, f);
        }
        if (f) {
            if (PlayerCom* second = AddFigure(zone, templates.second, place)) {
                zone->second = second;
                // Both figures turn only once the second exists, as each heading is taken from the
                // two positions. The partner links are set in both directions.
                SetAngleEntity(f, f->position, second->entity->position);
                SetAngleEntity(second->entity, second->entity->position, f->position);
                zone->first->bot->partner = second;
                second->bot->partner = zone->first;
                ActorStatusWorld.showModel(second->entity, false, 0.0f);
                PoseActionBot(0, zone->kind, second->entity);
            }
        }
    }
    // Without a first figure there is nothing to label. The zone stays listed, and a later call
    // tries again to make the figure.
    if (!zone->first) return;
    ClientDebugLog("      Count for involved players is now %d", zone->involved);
    LabelFirstFigure(zone);
    if (ActorStatusWorld.hotZoneWindowZone() == zone) ActorStatusWorld.composeHotZoneList(zone);
    if (IsFightKind(zone->kind)) ComposeFight(zone);
}

// ---- Transitions ----

void CreateHost(PlayerCom* actor, int, WORD) {
    if (!actor) return;
    const ActorState s = StateOf(actor);
    if (actor->player && actor->entity) actor->entity->StatusIcon = 0;
    ActionZone* zone = FindActionZone(s.actionId);
    if (!zone) {
        ClientDebugLog(" <%s> creates HOST <%s> for actionID[%d]", s.name, GetJoinIconText(s.status), s.actionId);
        zone = AddActionZone(s.actionId);
        if (!zone) return;
        // The mob is stopped before the figure is made, because the figure copies the host's
        // position and heading. The host's own fade out is queued last.
        StopMob(actor);
        zone->kind = static_cast<BYTE>(s.status);
        zone->involved = 1;
        UpdatingHotZone(zone, nullptr);
        if (actor->entity) NewGC_DISABLE(actor->entity, kFadeTime);
        if (actor != ClientPlayerCom) return;
        static const struct { int status, event; const char* name; } kHostEvents[] = {
            {HOST_AJEDREZ, 5006, "EVENT_GAME_INITHOST_AJEDREZ"},
            {HOST_DAMAS, 5005, "EVENT_GAME_INITHOST_DAMAS"},
            {HOST_MUS, 5008, "EVENT_GAME_INITHOST_MUS"},
            {HOST_POKER, 5007, "EVENT_GAME_INITHOST_POKER"},
        };
        // Only the local player's hosting of a board game is announced; any other status matches
        // no row and sends nothing.
        for (const auto& e : kHostEvents)
            if (e.status == s.status) {
                ActorStatusWorld.notifyGame(e.event);
                ClientDebugLog("Sent %s", e.name);
            }
    } else if (zone->kind == HOST_FIGHT) {
        ClientDebugLog("   HOSTFIGHT[%d] seems to be REASSIGNED to <%s>", s.actionId, s.name);
    } else {
        ClientDebugLog("  #dWARNING #aTwo HOSTS <%s> for actionID[%d] - %s intended to create host", s.name,
                       s.actionId, GetJoinIconText(s.status));
    }
}

void JoinHost(PlayerCom* actor, int oldStatus, WORD) {
    if (!actor) return;
    const ActorState s = StateOf(actor);
    ActionZone* zone = FindActionZone(s.actionId);
    if (!zone) {
        ClientDebugLog("   #dERROR #a%s tried to JOIN an invalid HOST_%s[actionID:%d]", s.name,
                       GetJoinIconText(s.status), s.actionId);
        return;
    }
    // A fight's host that becomes a joiner has handed over the hosting. It is already counted and
    // faded out, so the count stays the same.
    if (s.status == JOIN_FIGHT && oldStatus == HOST_FIGHT) {
        ClientDebugLog("    %s is no longer HOSTFIGHT for actionID[%d]", s.name, s.actionId);
    } else {
        StopMob(actor);
        if (actor->entity) NewGC_DISABLE(actor->entity, kFadeTime);
        if (zone->involved < 0xffff) ++zone->involved;
    }
    if (zone->involved > 0)
        UpdatingHotZone(zone, GetHotZoneHost(zone) == ClientPlayerCom && ClientPlayerCom ? actor->entity : nullptr);
    if (actor == ClientPlayerCom) {
        if (s.status == JOIN_AJEDREZ || s.status == JOIN_DAMAS) {
            ActorStatusWorld.notifyGame(5009);
            ClientDebugLog("Sent EVENT_GAME_JOIN_AD");
        } else if (s.status == JOIN_MUS || s.status == JOIN_POKER) {
            ActorStatusWorld.notifyGame(5010);
            ClientDebugLog("Sent EVENT_GAME_JOIN_MUSPOKER");
        }
        return;
    }
    // The chat line is for the moment a fight gets its second member. The local player's own join
    // has returned above, and a former host changing to joiner does not count as one.
    if (zone->involved != 2 || zone->kind != HOST_FIGHT || oldStatus == HOST_FIGHT) return;
    PlayerCom* host = GetHotZoneHost(zone);
    if (!host) return;
    char hostName[64], joiner[64];
    // Player names are shown as they are, while mob names get a capital first letter.
    if (host->player) std::snprintf(hostName, sizeof hostName, "%s", StateOf(host).name);
    else Capitalized(StateOf(host).name, hostName, sizeof hostName);
    if (actor->player) std::snprintf(joiner, sizeof joiner, "%s", s.name);
    else Capitalized(s.name, joiner, sizeof joiner);
    NetChatPrintf(4, GetFormat(548 + RandomRange(1, 10), "%s%s"), hostName, joiner);
}

void GetStatusZero(PlayerCom* actor, int oldStatus, WORD oldActionId) {
    if (!actor) return;
    ClientDebugLog("    GetStatusZero...");
    if (actor == ClientPlayerCom) SetClientNotBusy(false);
    if (oldStatus != 0) {
        // Ids 0 and 0xffff mean that the old status belonged to no zone, so only the icon has to
        // go.
        if (oldActionId == 0 || oldActionId == 0xffff) {
            if (actor->entity) actor->entity->StatusIcon = 0;
            ClientDebugLog("The client has returned from a NON-HotZone action...");
        } else if (ActionZone* zone = FindActionZone(oldActionId)) {
            ClientDebugLog("    Updating actionzone...");
            if (zone->involved) --zone->involved;
            // The activity ends with its host, whatever the count. With 3 involved, a joiner
            // leaving makes it 2 and refreshes the label, while the host leaving sends everybody
            // back.
            if (zone->involved == 0 || IsHostStatus(oldStatus)) {
                ClientDebugLog(" %s has left: Destroying HotZone[%d] HOST_%s", StateOf(actor).name, oldActionId,
                               GetJoinIconText(zone->kind));
                DestroyHotZone(zone);
            } else {
                UpdatingHotZone(zone, nullptr);
            }
            // The actor already carries its new action id, so DestroyHotZone may not recognise it
            // as a member. It is faded in here on its own.
            FadeIn(actor->entity);
        } else {
            ClientDebugLog("#dERROR #aCan't find HOTZONE for <%s> getting ZeroStatus (oldactionID=%d)",
                           StateOf(actor).name, oldActionId);
        }
    }
    ActorStatusWorld.refreshPlayerInList(actor);
}

namespace {

// Overwrites the status and action id, so the caller must save the old ones first. A null surname
// becomes an empty one, and a long one is cut to the field.
void CopyStatusBlock(PlayerData* p, const PlayerStatusPacket& block) {
    p->actionId = block.actionId;
    p->statusByte = block.byte13;
    p->marker = block.marker;
    std::snprintf(p->surname, sizeof p->surname, "%s", block.surname ? block.surname : "");
    p->status = block.status;
}

}  // namespace

void ChangePlayerStatus(PlayerCom* actor, const PlayerStatusPacket& block) {
    if (!actor || !actor->player) return;
    PlayerData* p = actor->player;
    const WORD oldActionId = p->actionId;
    const bool oldLinkDown = p->status & kStatusLinkDown;
    const int oldStatus = p->status & 0x7f;
    CopyStatusBlock(p, block);
    const int s = block.status & 0x7f;
    const bool linkDown = block.status & kStatusLinkDown;
    ENTITY* e = actor->entity;
    const char* nick = p->nick ? p->nick : "";
    if (!linkDown && s < EP_CORPSE && e) e->StatusIcon = 0;
    if (IsHostStatus(s)) ClientDebugLog("[] PLAYERSTATUS for %s, getting <HOST_%s>", nick, GetJoinIconText(s));
    else ClientDebugLog("[] PLAYERSTATUS for %s, getting <%s>", nick, GetJoinIconText(s));
    ClientDebugLog("Received actionID[%d]", p->actionId);
    // Announced only on the change from link up to link down, not on each block that repeats the
    // flag.
    if (linkDown && !oldLinkDown) {
        NetChatPrintf(0, GetFormat(899, "%c%s"), ActorStatusWorld.chatColourLetter(actor), nick);
    }
    // While the link is down a repeated status changes nothing: applying it
    // again would count a member twice.
    if (linkDown && oldStatus >= 1 && oldStatus <= 25 && oldStatus == s) return;
    // Leaves when the link has come back with the activity unchanged. From 0x90 to 0x10 both
    // statuses are 16, so the zone already counts this player and nothing must be applied again.
    if (!(linkDown || !oldLinkDown || oldStatus == 0 || oldStatus > 25 || oldStatus != s)) return;
    if (s == 0) {
        // Another player leaving hidden mode is announced and faded in here, because GetStatusZero
        // fades in only actors that left a zone.
        if (oldStatus == EP_HIDDEN && actor != ClientPlayerCom) {
            char name[64];
            Capitalized(nick, name, sizeof name);
            NetChatPrintf(0, GetFormat(976, "%s"), name);
            if (e) NewGC_ENABLE(e, kFadeTime);
        }
        GetStatusZero(actor, oldStatus, oldActionId);
        UpdatePlayerComLabel(actor);
        // Set after GetStatusZero, which may clear the icon.
        if (linkDown && e) e->StatusIcon = 7;
        // Another player coming out of a fight is left unavailable; in every other case status 0
        // makes the actor available again.
        actor->available = actor != ClientPlayerCom && IsFightKind(oldStatus) ? 0 : 1;
    } else if (s <= 20 && s % 2) {
        JoinHost(actor, oldStatus, oldActionId);
        actor->available = 0;
        if (linkDown && e) e->StatusIcon = 0;
    } else if (IsHostStatus(s)) {
        CreateHost(actor, oldStatus, oldActionId);
        if (linkDown && e) e->StatusIcon = 0;
    } else if (s == EP_BUSY) {
        if (actor == ClientPlayerCom) LaunchBusyWindow();
    } else if (s == EP_HIDDEN) {
        ClientDebugLog("Received EP_HIDDEN for %s", nick);
        if (e) NewGC_DISABLE(e, kFadeTime);
    } else if (s >= ICON_DESIRE) {
        // The wish icons are 0..7: a status past them shows none.
        const int icon = s - ICON_DESIRE;
        // Status 33 gives icon 7, the last one, while 34 would give 8 and shows 0 instead.
        if (e) e->StatusIcon = icon < kWishIconCount ? icon : 0;
        actor->available = 1;
        ClientDebugLog(" Set ICON_DESIRE[%d] for <%s>", icon, nick);
    } else {
        // 21, 22 and 24 have no wish icon: the player shows none and stays available.
        if (e) e->StatusIcon = 0;
        actor->available = 1;
        ClientDebugLog(" Status %d without icon for <%s>", s, nick);
    }
    ActorStatusWorld.refreshPlayerInList(actor);
}

void ChangeBotStatus(PlayerCom* actor, const BotStatusPacket& block) {
    if (!actor || !actor->mob) {
        ClientDebugLog("#dERROR #aChangeBotStatus, Invalid PLAYERCOM_MOB");
        return;
    }
    MobData* m = actor->mob;
    const WORD oldActionId = m->actionId;
    // The old status and id are saved before the block replaces them, as the transitions need both
    // to find the zone that was left.
    const int oldStatus = m->botStatus;
    m->actionId = block.actionId;
    m->statusByte = block.byte9;
    m->botStatus = block.status;
    const char* name = GetPlayerComName(actor);
    if (!name) name = "";
    const unsigned id = m->serverId;
    switch (block.status) {
    case 0:
        ClientDebugLog("#n[] #aBOTSTATUS[%u] <%s> #zGetZero", id, name);
        GetStatusZero(actor, oldStatus, oldActionId);
        m->catchTime = GameComWorld.tick();
        // A tick count of 0 is stored as 1, so a breathing time that has started is never 0.
        if (!m->catchTime) m->catchTime = 1;
        ClientDebugLog("#rStarting CatchTimeLeft...");
        break;
    case JOIN_FIGHT:
        ClientDebugLog("#n[] #aBOTSTATUS[%u] <%s> #fJOIN_#aFIGHT", id, name);
        JoinHost(actor, oldStatus, oldActionId);
        break;
    case HOST_FIGHT:
        ClientDebugLog("#n[] #aBOTSTATUS[%u] <%s> #nHOST#a_FIGHT", id, name);
        CreateHost(actor, oldStatus, oldActionId);
        break;
    case EP_CORPSE:
        ClientDebugLog("#n[] #aBOTSTATUS[%u] <%s> #fCORPSE <ID:%u> <uniqueID:%u>", id, name,
                       static_cast<unsigned>(block.lootSupplyId), static_cast<unsigned>(block.lootUniqueId));
        // The loot ids are kept even when the mob lies in the arena; only the laying down and the
        // fade are skipped there.
        m->lootUniqueId = block.lootUniqueId;
        m->lootSupplyId = block.lootSupplyId;
        m->corpse = 1;
        if (actor->entity && !GameComWorld.inCombatWorld(actor->entity)) {
            ActorStatusWorld.layCorpse(actor);
            NewGC_ENABLE(actor->entity, kFadeTime);
            // No effect, sound or marker is asked for, so the command only holds the body on its
            // last death frame, after the fade in queued before it.
            NewGC_KEEPDEAD(actor->entity, -1, 0, -1, 0, 0, -1, 0, 0, 0);
        }
        break;
    default:
        break;
    }
}

// Makes the missing zones again from the statuses and ids the actors carry. Zones already listed
// are left alone, so calling it twice adds nothing to them.
void RestoreHotZones() {
    for (PlayerCom* a = PlayerComList; a; a = a->next) {
        // The figures made below join the same actor list. Having neither player nor mob data,
        // they are passed over here and in the count.
        if (a == ClientPlayerCom || !a->entity || (!a->player && !a->mob)) continue;
        const WORD id = ActionIdOf(a);
        if (a->player && (a->player->status & kStatusLinkDown) && !FindActionZone(id)) a->entity->StatusIcon = 7;
        const int s = StatusOf(a);
        if (!IsHostStatus(s) || FindActionZone(id)) continue;
        ActionZone* zone = AddActionZone(id);
        // Adding fails when the list is full or memory is short, so the remaining hosts are not
        // tried.
        if (!zone) return;
        zone->kind = static_cast<BYTE>(s);
        for (PlayerCom* m = PlayerComList; m; m = m->next) {
            if (!m->entity || (!m->player && !m->mob) || ActionIdOf(m) != id) continue;
            // Members are hidden at once, without the fade used when someone joins. The host is
            // among them, so the count starts at 0 and comes out right: a host and two joiners
            // give 3.
            ActorStatusWorld.showModel(m->entity, false, 0.0f);
            if (zone->involved < 0xffff) ++zone->involved;
        }
        UpdatingHotZone(zone, nullptr);
        // The first call made the figure at the host's place; this one adds the second when
        // someone besides the host takes part.
        if (zone->involved > 1) UpdatingHotZone(zone, nullptr);
    }
}
