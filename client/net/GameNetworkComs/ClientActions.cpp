// Client actions on a target: the approach walk and the EXEACTION command.

#include <cmath>
#include <cstdlib>

#include "Orvane/World.h"
#include "client/services/log.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/toolkit/CustomWin.h"
#include "client/world/entity.h"
#include "client/world/zone.h"

// Turns a player's request to act on a target or box into queued commands: a walk or a turn, then
// an EXEACTION that carries the kind, target, name, value and box. When the walk arrives, the
// target is checked again and the EXEACTION is queued anew behind a turn. Its start phase picks
// the server request, hook or local window for the kind, and its final phase frees the data. The
// globals below outlive a single command: they hold the box or supply in use, and the start of an
// EXEACTION resets most of them.
PlayerCom* SupplyActor = nullptr;
COMPLEX* SupplyModel = nullptr;
// Set when a box action is requested, taken and cleared when an EXEACTION starts, and put back
// only if that action is MC_ACTION.
RoomBox* BoxInUse = nullptr;
WORD BoxInUseVar = 0;
CAMERA* BoxInUseCamera = nullptr;
// Written by a loot of a mob; unlike its neighbours it is not cleared when the next EXEACTION
// starts.
NPCInfo* LootNPCInfo = nullptr;
WORD ActionObjectId = 0;

namespace {

// Beyond Long + kWalkMargin the player walks to the target; on arrival it
// must be within Long + kArrivalMargin; the loot command looks for corpses
// nearer than kLootRadius.
constexpr float kWalkMargin = 60.0f, kArrivalMargin = 25.0f, kLootRadius = 300.0f;

// The command keeps its data as an integer, so a data of 0 comes back as a null pointer; callers
// test for that.
ExeActionData* DataOf(const GameCom* command) { return reinterpret_cast<ExeActionData*>(command->data); }

// Straight-line distance over all three axes, so a difference in height counts against the reach
// too.
float Distance(const VECTOR& a, const VECTOR& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

// The supply window (goods of a supply, a vendor or a loot).
constexpr int kSupplyWindow = 66;

// The movement mode of a requested move, and the own player's timed action (the game's hooks).
WORD MoveMode(BYTE requested) { return NetGame.playerMoveMode ? NetGame.playerMoveMode(requested) : requested; }
void StartAction(BYTE kind, ENTITY* target) {
    if (NetGame.startClientAction) NetGame.startClientAction(kind, target);
}

// The name of an actor with its first letter upper-cased ("" for none).
const char* CapitalName(const PlayerCom* actor) {
    const char* name = CapitalizeFirstLetter(GetPlayerComName(actor));
    return OrEmpty(name);
}

// Queues an EXEACTION; the box of MC_ACTION rides in its own field.
void QueueExeAction(ENTITY* entity, ENTITY* target, WORD kind, const char* name, DWORD value, RoomBox* box) {
    ClientDebugLog(" Inserting EXEACTION, destentity(0x%08lx), nick <%s>",
                   LogAddress(target), OrEmpty(name));
    // Refused before anything is allocated, so there is nothing to free here. Commands the caller
    // queued earlier, such as the walk, stay queued.
    if (ActionBusyToDo) return ClientDebugLog("#dAborting #aEXEACTION due we have ActionBusyToDo");
    GameCom* command = NewGameCom(GC_EXEACTION, 1, 0);
    if (!command) return;
    // The command owns this record and its private copy of the name; target and box are borrowed
    // pointers. The callback's final phase releases what is owned.
    command->data = reinterpret_cast<std::uintptr_t>(new ExeActionData{kind, value, CopyString(name), target, box});
    if (!AddGameCom(entity, command, ExeAction_CALLBACK)) {
        command->callback = ExeAction_CALLBACK;  // frees the data
        return DiscardGameCom(command);
    }
    ClientDebugLog("EXEACTION has been inserted");
}

// A null actor counts as having nothing queued, so callers may pass the result of a failed lookup.
bool HasQueued(const PlayerCom* actor, WORD type) { return actor && FindGameCom(actor->entity, type); }

// Ends the walk without the action.
BYTE Abandon(PlayerCom* own) {
    // Clearing the whole queue also drops the EXEACTION that waits behind the walk; otherwise it
    // would still run on a target just refused.
    CleanGameComsStack(own);
    return 1;
}

}  // namespace

// Entry point for an action that may need an approach. MC_ACTION needs a box with at least one
// action and aims at its use point; other kinds need a target entity and aim at its position. The
// movement is queued before the action so that the player moves or turns first.
void ClientGoExecuteAction(WORD kind, ENTITY* target, const char* name, BYTE moveArgument, RoomBox* box) {
    if (NetGame.stopFollowPlayer) NetGame.stopFollowPlayer();
    ENTITY* own = ClientEntity;
    if (!own) return ClientDebugLog("#dERROR #aNo client entity at ClientGoExecuteAction");
    VECTOR point;
    if (kind == MC_ACTION) {
        if (!box || !box->actions || !box->actionCount)
            return ClientDebugLog("#dERROR #aNo box to use at ClientGoExecuteAction");
        BoxUsar* action = &box->actions[0];
        // Must run before the use point is read on the next line; only the first action of the box
        // is considered.
        ComputeBoxUsePoint(box, action);
        point = {action->use[0], action->use[1], action->use[2]};
        BoxInUse = box;
        BoxInUseCamera = ActiveWorld ? ActiveWorld->currentCamera : nullptr;
    } else {
        if (!target) return ClientDebugLog("#dERROR #aNo target at ClientGoExecuteAction");
        point = target->position;
    }
    // With a PickupReach of 100, a target 160 away is acted on from the spot and one 161 away
    // starts a walk. Arrival is judged more strictly, at up to 125, so a walk has to end nearer
    // than the distance that would have spared it.
    if (Distance(own->position, point) > PickupReach + kWalkMargin) {
        NewGC_GOTO3D(own, 1, MC_MAKEACTION, point.x, point.y, point.z, MoveMode(moveArgument), target);
    } else {
        NewGC_ORIENT(own, HeadingTo(own->position.x, own->position.z, point.x, point.z));
    }
    QueueExeAction(own, target, kind, name, 0, box);
    CancelHiddenMode();
}

// Queues the action with no approach and no box, so MC_ACTION, which works on a box, has to go
// through ClientGoExecuteAction.
void NewGC_EXEACTION(ENTITY* entity, ENTITY* target, WORD kind, const char* name, DWORD value) {
    QueueExeAction(entity, target, kind, name, value, nullptr);
}

// Step of the MC_MAKEACTION walk: returns 0 while the actor is still on its way and 1 once the
// walk is over, whether the action was queued again or given up.
BYTE MakeActionWalk(PlayerCom* actor, GameCom* command) {
    ENTITY* e = actor ? actor->entity : nullptr;
    if (!e) return 1;
    const Goto3DData* walk = reinterpret_cast<const Goto3DData*>(command->data);
    GameCom* queued = FindGameCom(e, GC_EXEACTION);
    // Without a waiting EXEACTION the kind reads as 0; that case is reported only after arrival.
    const WORD kind = queued && queued->data ? DataOf(queued)->kind : 0;
    // The target is only compared, never read, until its actor shows it still exists.
    PlayerCom* target = walk->target ? GetPlayerCom(walk->target) : nullptr;
    if (!GameComWorld.hasArrived(e)) {
        if (walk->target && !target && kind == ACTION_JOIN_HOST) {
            NetChatPrintf(0, "%s", GetText(312));
            SendStaticPosition();
        }
        return 0;
    }
    // A walk without a target, such as one to a box, skips these checks and goes straight to the
    // waiting action.
    if (walk->target) {
        float d = 0.0f;
        if (target) {
            d = Distance(e->position, walk->target->position);
            // Only the low seven bits of the status block the action: 0x80 passes, 0x81 does not.
            // A fight request is let through regardless.
            if (target->kind == PLAYERCOM_PLAYER && target->player && (target->player->status & 0x7f) != 0 &&
                kind != EP_HOSTFIGHT) {
                NetChatPrintf(0, GetFormat(309, "%s"), OrEmpty(GetPlayerComName(target)));
                return Abandon(actor);
            }
        }
        if (!target || d > PickupReach + kArrivalMargin) {
            if (!target) {
                NetChatPrintf(0, "%s", GetText(315));
            } else if (target->kind == PLAYERCOM_PLAYER) {
                NetChatPrintf(0, GetFormat(313, "%s"), OrEmpty(GetPlayerComName(target)));
                ClientDebugLog("dist: %f > InfoGet.Long: %f", static_cast<double>(d), static_cast<double>(PickupReach));
            } else if (target->kind == PLAYERCOM_MOB) {
                NetChatPrintf(0, GetFormat(512, "%s"), CapitalName(target));
            } else if (target->kind == PLAYERCOM_VENDOR) {
                ClientDebugLog("#n[] #aWe cannot reach minimum distance from vendor, forcing angle & exeaction!");
            }
            // A vendor out of reach is still served from where the player stands; other targets,
            // or one that has vanished, end the attempt.
            if (!target || target->kind != PLAYERCOM_VENDOR) return Abandon(actor);
        }
        // The target is known to exist here, but one already queued for destruction must not be
        // acted on.
        if (HasQueued(target, GC_DESTROY)) return Abandon(actor);
    }
    // A walk can arrive alone, because it is queued before QueueExeAction, which may refuse.
    if (!queued || !queued->data) {
        ClientDebugLog("#d[HOLY SHIT] #aGoto3D MC_MAKEACTION has no stacked EXEACTION!");
        NetOpenConsole();
        return 1;
    }
    // A shallow copy: its name still belongs to the old command. QueueExeAction duplicates the
    // name, so the old command may be removed only after that call; removing it sooner would leave
    // copy.name dangling.
    const ExeActionData copy = *DataOf(queued);
    NewGC_ORIENT(e, HeadingTo(e->position.x, e->position.z, walk->x, walk->z));
    QueueExeAction(e, copy.target, copy.kind, copy.name, copy.value, copy.box);
    RemoveGameCom(e, queued);
    ClientDebugLog("  Destination has been reached");
    return 1;
}

namespace {

// The hours of a shop or quest supply: opening and closing hour of the game
// day, both 0 when it never closes.
BYTE SupplyOpeningHour(const SupplyInfo* s) { return s->byte17; }
BYTE SupplyClosingHour(const SupplyInfo* s) { return s->byte18; }

// The hour of the game clock: the game's seconds as a time of day in UTC, as
// the clock on screen shows it (the player's time zone does not move it).
int GameHourNow() { return static_cast<int>(GameTimeNow() % 86400 / 3600); }

// ACTION_OPENSUPPLY. False for the refusals that leave the player as it is.
bool OpenTargetSupply(ENTITY* targetEntity, PlayerCom* target) {
    ClientDebugLog("   Launched ACTION_OPENSUPPLY");
    if (!targetEntity) {
        ClientDebugLog("#dERROR #aNULL DestEntity at ACTION_OPENSUPPLY:");
        return true;
    }
    // The unique id starts as all ones, but it is supplyId, left at 0, that marks a target without
    // a supply. If an actor had both a mob and a vendor, the vendor's ids would win.
    DWORD uniqueId = 0xffffffff;
    WORD supplyId = 0;
    if (target && target->mob) {
        uniqueId = target->mob->lootUniqueId;
        supplyId = target->mob->lootSupplyId;
    }
    if (target && target->vendor) {
        uniqueId = target->vendor->uniqueSupplyId;
        supplyId = target->vendor->supplyId;
    }
    const char* name = CapitalName(target);
    if (supplyId == 0) {
        NetChatPrintf(0, GetFormat(836, "%s%s"), name, GetText(835));
        return true;
    }
    // A nonzero supplyId proves that target was found, since only its mob or vendor can set it.
    // That is why target and targetEntity can be read from here on without another null check.
    if (target->mob && targetEntity->Status != STOP) {
        NetChatPrintf(0, GetFormat(836, "%s%s"), name, GetText(837));
        return true;
    }
    // An id with no supply record skips the hour and class checks, and the request is still sent.
    if (const SupplyInfo* supply = GetSupplyInfo(supplyId)) {
        const int open = SupplyOpeningHour(supply), close = SupplyClosingHour(supply), hour = GameHourNow();
        // The closing hour itself counts as open: with hours 8 to 20, hour 20 is accepted and 21
        // is refused. A zero in either hour turns the check off, as does a type above 1.
        if (supply->type <= 1 && open && close && (hour < open || hour > close)) {
            NetChatPrintf(0, GetFormat(836, "%s%s"), name, GetText(838));
            return false;
        }
        if (supply->type == 1 && CheckSupplyForClass(supplyId) == 2) {
            NetChatPrintf(0, GetFormat(839, "%s%s"), name, ClassName(ClientCharacter[64], ClientCharacter[41]));
            return false;
        }
    }
    ClientDebugLog("Sending OPENSUPPLY [uniqueID=%d]", static_cast<int>(uniqueId));
    SendMSG_OPENSUPPLY(uniqueId);
    // Remembered after the request is sent; the start of the next EXEACTION clears both.
    SupplyActor = target;
    SupplyModel = target->model;
    return true;
}

// ACTION_LOOT.
void LootTarget(PlayerCom* target, ENTITY* own) {
    // The busy cursor set at the end of this function blocks a second loot request while the first
    // is pending.
    if (FindWin(kSupplyWindow) || BusyCursor) return ClientDebugLog("You are already looting a corpse!");
    if (HasQueued(target, GC_DESTROY)) return;
    DWORD uniqueId = 0;
    WORD supplyId = 0;
    // Here the mob is preferred over the vendor, the reverse of OpenTargetSupply.
    if (target && target->mob) {
        uniqueId = target->mob->lootUniqueId;
        supplyId = target->mob->lootSupplyId;
        LootNPCInfo = target->mob->info;
    } else if (target && target->vendor) {
        uniqueId = target->vendor->uniqueSupplyId;
        supplyId = target->vendor->supplyId;
    } else {
        // The id stays 0 on this path, so the zero check below still tells the player and stops
        // before sending.
        ClientDebugLog("#dERROR #aCan't resolve uniqueID");
        NetOpenConsole();
    }
    if (!uniqueId) {
        NetChatPrintf(0, "%s", GetText(953));
        return ClientDebugLog("#d[] #auniqueSupplyID for loot is zero");
    }
    // The animation is optional: an actor without one named "loot" still sends the request.
    if (ANIMATION* loot = ActorStatusWorld.findAnimation(own, "loot")) NewGC_ANI(own, loot, 1, nullptr, nullptr);
    ClientDebugLog("Sending OPENSUPPLY for #nLOOT #a[uniqueID=%u] [supplyID=%u]", static_cast<unsigned>(uniqueId),
                   static_cast<unsigned>(supplyId));
    SendMSG_OPENSUPPLY(uniqueId);
    SetBusyCursor(1);
}

// The activities the game asks the server for (its hooks).
void AskPrivateMarket(const char* name) {
    if (NetGame.askPrivateMarket) NetGame.askPrivateMarket(name);
}
void AskClanInviteChat(const char* name) {
    if (NetGame.askClanInviteChat) NetGame.askClanInviteChat(name);
}
void AskMultiBet(const char* name) {
    if (NetGame.askMultiBet) NetGame.askMultiBet(name);
}

// The host kinds that ask the server for an activity with the named player.
struct HostKind {
    WORD kind;
    const char* name;
    void (*ask)(const char* name);
};
// Searched before the switch in ExecuteAction, so a kind listed here never reaches a case there.
// An activity that needs nothing but the player's name can be added as a row.
const HostKind kHostKinds[] = {
    {EP_HOSTMULTICHAT, "EP_HOSTMULTICHAT", OpenMultiChat},
    {EP_HOSTPRIVATECHAT, "EP_HOSTPRIVATECHAT", OpenPrivateChat},
    {EP_HOSTPRIVATEMARKET, "EP_HOSTPRIVATEMARKET", AskPrivateMarket},
    {EP_HOSTCLANCHAT, "EP_HOSTCLANCHAT", AskClanInviteChat},
    {EP_HOSTMULTIBET, "EP_HOSTMULTIBET", AskMultiBet},
};

void LogLaunched(const char* kindName, const char* name) {
    ClientDebugLog("   Launched %s with %s", kindName, OrEmpty(name));
}

// Phase 1 of EXEACTION: the request of the action. False for the refusals
// that leave the player as it is.
bool ExecuteAction(const ExeActionData& d, RoomBox* box, ENTITY* own) {
    // Looked up afresh because the target may have gone while the command waited; null means no
    // actor was found for it.
    PlayerCom* target = d.target ? GetPlayerCom(d.target) : nullptr;
    if (target && target->player && target->player->actionId != 0) {
        NetChatPrintf(0, "%s", GetText(310));
        return false;
    }
    if (target && (!target->available || HasQueued(target, GC_DESTROY) || HasQueued(target, GC_OPENDOOR))) {
        NetChatPrintf(0, "%s", GetText(833));
        return false;
    }
    for (const HostKind& h : kHostKinds) {
        if (h.kind != d.kind) continue;
        LogLaunched(h.name, d.name);
        h.ask(d.name);
        return true;
    }
    switch (d.kind) {
    case EP_HOSTFIGHT:
        LogLaunched("EP_HOSTFIGHT", d.name);
        // A mob is challenged by its server id, anyone else by the id looked up from the name. If
        // the bot hook is absent, a mob gets no request at all.
        if (target && target->mob) {
            if (NetGame.askFightBot) NetGame.askFightBot(target->mob->serverId);
        } else if (NetGame.askFight) {
            NetGame.askFight(FindPlayerIdByName(d.name));
        }
        break;
    case ACTION_ROBAR: {
        LogLaunched("ACTION_ROBAR", d.name);
        // The victim is resolved again from the name, not from d.target; an unknown name or a
        // record without an entity ends the action silently.
        NetPlayerRecord* record = GetNetPlayerRecord(FindPlayerIdByName(d.name));
        PlayerCom* victim = record && record->entity ? GetPlayerCom(record->entity) : nullptr;
        if (record && record->entity) {
            if (victim && victim->player && (victim->player->status & kStatusLinkDown))
                NetChatPrintf(0, "%s", GetText(834));
            else
                StartAction(1, record->entity);
        }
        break;
    }
    case ACTION_ROBARBOT:
        LogLaunched("ACTION_ROBARBOT", d.name);
        StartAction(2, d.target);
        break;
    case ACTION_OPENSUPPLY:
        if (!OpenTargetSupply(d.target, target)) return false;
        break;
    // Passes 1 when the client already has a clan id and 2 when it has none.
    case ACTION_CLAN:
        ClientDebugLog("   Launched ACTION_CLAN");
        // The busy argument is a u32: the target's network id stands for the actor.
        SetClientBusy(ClientClanId() ? 1 : 2, FindPlayerIdByName(GetPlayerComName(target)));
        break;
    case 5004:
        NetChatPrintf(0, "%s", GetText(535));
        break;
    case ACTION_JOIN_HOST:
        if (!target) {
            NetChatPrintf(0, "%s", GetText(312));
        } else if (!target->bot) {
            ClientDebugLog("#dERROR #aCan't resolve PC->action at ACTION_JOIN_HOST");
        } else {
            // The value of a join is the side taken in a fight.
            if (NetGame.joinHotZone) NetGame.joinHotZone(target->bot->zone, static_cast<BYTE>(d.value));
        }
        break;
    case MC_ACTION:
        // The start phase cleared BoxInUse before calling here, so it is put back for the box
        // about to be used.
        BoxInUse = box;
        SetBusyCursor(1);
        ExecuteUsarBox(d.box);
        break;
    case ACTION_LOOT:
        LootTarget(target, own);
        break;
    // An unknown kind does nothing but still returns true, so the player is stopped.
    default:
        break;
    }
    return true;
}

}  // namespace

BYTE ExeAction_CALLBACK(PlayerCom* actor, GameCom* command, int phase) {
    ExeActionData* d = DataOf(command);
    switch (phase) {
    case GCS_WAITING:
        ClientDebugLog("ExeAction_CALLBACK waiting");
        return 1;
    case GCS_START: {
        ClientDebugLog("   Executing EXEACTION");
        // Saved before the reset, because ExecuteAction needs it to restore BoxInUse for a box
        // action. The reset keeps state of the previous action from leaking into this one.
        RoomBox* box = BoxInUse;
        BoxInUse = nullptr;
        BoxInUseVar = 0;
        SupplyActor = nullptr;
        SupplyModel = nullptr;
        ActionObjectId = 0;
        ENTITY* own = actor ? actor->entity : nullptr;
        // The player is stopped only if the action was not refused; a false result leaves any
        // current movement alone.
        if (d && ExecuteAction(*d, box, own) && own) StopEntity(own);
        return 1;
    }
    case GCS_RUNNING:
        ClientDebugLog("EXEACTION running...");
        return 1;
    // Every phase other than waiting, start and running frees the data. QueueExeAction relies on
    // this when a command cannot be added.
    default:
        ClientDebugLog("Freeing EXEACTION");
        if (d) {
            // The name is released with free and the record with delete, so CopyString has to
            // return malloc memory.
            std::free(d->name);
            delete d;
        }
        // With the data zeroed, a repeated call finds a null record and frees nothing twice.
        command->data = 0;
        return 0;
    }
}

// Loots the first corpse in list order that lies nearer than kLootRadius; distances are not
// compared with each other, so a closer one further down the list is passed over.
void JoinNearestActor() {
    if (game_status != BRENMOOR) return NetChatPrintf(0, "%s", GetText(840));
    ENTITY* own = ClientEntity;
    bool seen = false;
    // Without an own entity the loop does not run and the player gets the message for no corpse.
    for (PlayerCom* a = PlayerComList; a && own; a = a->next) {
        if (!a->mob || !a->mob->corpse || !a->entity || FindGameCom(a->entity, GC_DESTROY)) continue;
        seen = true;
        if (Distance(own->position, a->entity->position) < kLootRadius)
            return ClientGoExecuteAction(ACTION_LOOT, a->entity, nullptr, static_cast<BYTE>(MoveMode(3)), nullptr);
    }
    // Text 841 means that corpses exist but none is near enough, 842 that none was found.
    NetChatPrintf(0, "%s", GetText(seen ? 841 : 842));
}
