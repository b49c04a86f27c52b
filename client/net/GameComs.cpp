// Actors and their game-command stacks.

#include "client/net/GameComs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "Orvane/Memory.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/entity.h"

// Head of a doubly linked list with one twist: the head's prev points to the tail, while the
// tail's next is null. Walks therefore go forward until null, and appending needs no walk. The own
// actor is put at the head, which RemoveAllOtherPlayerComs relies on.
PlayerCom* PlayerComList = nullptr;
WORD PlayerComCount = 0;
// Set when an actor is added for ClientEntity and cleared when that actor is removed, so it can be
// null while ClientEntity exists.
PlayerCom* ClientPlayerCom = nullptr;
DWORD HiddenCancelTick = 0;
BLOCK* GameComsImage = nullptr;

namespace {

// A label's text texture, made by the game (null without it).
BLOCK* LabelTexture(const char* text, int font, WORD colour, BYTE recolour) {
    return NetGame.textTexture ? NetGame.textTexture(text, font, colour, recolour) : nullptr;
}

// Zero means not registered; InitGameComs and ShutdownGameComs both test it.
DWORD GameComsProcId = 0;
// Counts removals, so that the per-frame update notices a turn that removed
// other actors (a room load removes every actor but the own one).
unsigned RemovalCount = 0;

// Compares addresses and does not read through the argument, so it can be asked about an actor
// that may already have been freed.
bool IsListed(const PlayerCom* actor) {
    for (const PlayerCom* a = PlayerComList; a; a = a->next)
        if (a == actor) return true;
    return false;
}
constexpr int kLabelFont = 25;

PlayerCom* ListTail() { return PlayerComList ? PlayerComList->prev : nullptr; }

// The glyphs are recoloured first: they keep the colour of whatever text the
// font drew last, so a label drawn as they are changes colour letter by letter.
BLOCK* MakeLabel(const char* text, int r, int g, int b) {
    return text && *text ? LabelTexture(text, kLabelFont, Rgb16(r, g, b), 1) : nullptr;
}

// Takes over the new label. The actor is switched to it before the old one is freed, so it does
// not point to a freed texture in between.
void ReplaceLabel(PlayerCom* actor, BLOCK* label) {
    BLOCK* old = actor->label;
    actor->label = label;
    FreeBlock(old);
}

// The label of an action bot: the zone's status text and its players, for the
// first figure of an activity only.
BLOCK* ActionBotLabel(const ActionBotData* bot) {
    if (!bot->zone) return nullptr;
    // AddPlayerCom asks for the label before it links the new actor, so this walk meets earlier
    // figures alone. Were the new one already listed, it would find itself and no activity would
    // get a label.
    for (const PlayerCom* a = PlayerComList; a; a = a->next)
        if (a->bot && a->bot->actionId == bot->actionId) return nullptr;
    char text[128];
    std::snprintf(text, sizeof text, "%s (%d)", GetJoinIconText(bot->zone), GetActionZonePlayerCount(bot->zone));
    return MakeLabel(text, 0, 208, 204);
}

// The actor owns its kind data. Nick and vendor name go through free and so must come from malloc
// or its kin, while the structures must come from new. A mob's info is not released here.
void FreeKindData(PlayerCom* actor) {
    if (actor->player) std::free(actor->player->nick);
    if (actor->vendor) std::free(actor->vendor->name);
    delete actor->player;
    delete actor->mob;
    delete actor->vendor;
    delete actor->bot;
}

void FreePlayerCom(PlayerCom* actor) {
    FreeKindData(actor);
    if (COMPLEX* model = actor->model) {
        // The model leaves its world before its memory goes, otherwise the world would keep a
        // pointer to it. The index test skips a model that the world no longer holds.
        if (model->world && model->world->ComplexIndex(model) >= 0) model->world->RemoveComplex(model);
        MemDelete(model);
    }
    FreeBlock(actor->label);
    delete actor;
}

void DestroyCommand(GameCom* command) {
    // Used for a command on no stack, so the callback gets a null actor and must cope with it in
    // this phase. A command without data has nothing to release and skips the call.
    if (command->data && command->callback) command->callback(nullptr, command, GCS_DESTROY);
    delete command;
}

// A phase of the head command; a command without callback passes every phase.
BYTE RunPhase(PlayerCom* actor, GameCom* command, int phase) {
    return command->callback ? command->callback(actor, command, phase) : 1;
}

}  // namespace

// ---- The actor list ----

PlayerCom* AddPlayerCom(ENTITY* entity, BYTE kind, void* data) {
    ClientDebugLog(" AddPlayerCom()");
    // Mobs and vendors may exist without an entity; players and action bots may not. On a null
    // return the data has not been taken over and still belongs to the caller.
    if (kind > PLAYERCOM_ACTIONBOT || (!entity && kind != PLAYERCOM_MOB && kind != PLAYERCOM_VENDOR)) return nullptr;
    if (PlayerComCount >= kMaxPlayerComs) {
        ClientDebugLog("#dERROR #aAddPlayerCom: actor list full (%u)", static_cast<unsigned>(PlayerComCount));
        return nullptr;
    }
    PlayerCom* actor = new (std::nothrow) PlayerCom;
    if (!actor) return nullptr;
    actor->kind = kind;
    actor->entity = entity;
    switch (kind) {
    case PLAYERCOM_PLAYER:
        // Data handed in becomes the actor's and is freed with it. Without data an empty record is
        // made, so the pointer matching the kind is set from here on, and no label is built yet.
        actor->player = data ? static_cast<PlayerData*>(data) : new PlayerData;
        break;
    case PLAYERCOM_MOB:
        actor->mob = data ? static_cast<MobData*>(data) : new MobData;
        if (data && actor->mob->info && actor->mob->info->name) {
            // A mob's first label leaves out the first word of its name.
            const char* name = actor->mob->info->name;
            const char* blank = std::strchr(name, ' ');
            // "Old grey wolf" is labelled "grey wolf", and a name without a blank is used whole.
            // UpdatePlayerComLabel later writes the full name.
            actor->label = MakeLabel(blank ? blank + 1 : name, 180, 180, 196);
        }
        break;
    case PLAYERCOM_VENDOR:
        actor->vendor = data ? static_cast<VendorData*>(data) : new VendorData;
        if (data) actor->label = MakeLabel(actor->vendor->name, 180, 180, 196);
        break;
    default:
        actor->bot = data ? static_cast<ActionBotData*>(data) : new ActionBotData;
        if (data) actor->label = ActionBotLabel(actor->bot);
        break;
    }

    // The null test matters: a mob without entity would otherwise equal a null ClientEntity and
    // pass for the own actor.
    const bool own = ClientEntity && entity == ClientEntity;
    if (!PlayerComList) {
        if (own) ClientDebugLog("    PlayerCom list is empty, adding ClientPlayerCom");
        else ClientDebugLog("     Adding PlayerCom...");
        PlayerComList = actor;
        // A lone actor is its own tail, which keeps the rule that the head's prev is the tail.
        actor->prev = actor;
    } else if (own) {
        ClientDebugLog("    Overriding PlayerCom list order to fit the Client");
        // The own actor goes in front whenever it arrives. With A, B listed and C added the order
        // becomes C, A, B: C takes over B as tail and A's prev becomes C. The old head's prev must
        // be read before it is overwritten.
        actor->next = PlayerComList;
        actor->prev = PlayerComList->prev;
        PlayerComList->prev = actor;
        PlayerComList = actor;
    } else {
        ClientDebugLog("     Adding PlayerCom...");
        PlayerCom* tail = ListTail();
        tail->next = actor;
        actor->prev = tail;
        PlayerComList->prev = actor;
    }
    ++PlayerComCount;
    ClientDebugLog(" ...ok");
    if (own) ClientPlayerCom = actor;
    if (entity) entity->actor = actor;
    // A player's label needs the list order (its own colour) settled first.
    if (kind == PLAYERCOM_PLAYER && data) UpdatePlayerComLabel(actor);
    return actor;
}

// The actor is unlinked first and its stack cleaned afterwards, so a destroy callback that
// searches the list no longer finds it, though the memory is still there to read. The entity is
// not deleted; that stays with the caller.
void RemovePlayerCom(PlayerCom* actor) {
    ClientDebugLog("RemovePlayerCom()...");
    if (!actor) {
        ClientDebugLog("#dERROR #aNo playercom at RemovePlayerCom()");
        return;
    }
    if (actor == PlayerComList) {
        PlayerComList = actor->next;
        // The new head inherits the tail pointer. A lone actor leaves a null list, and there is no
        // head to write to.
        if (PlayerComList) PlayerComList->prev = actor->prev;
    } else {
        // Removing C from A, B, C makes B the end and points A's prev, the tail pointer, at B. A
        // middle actor just joins its two neighbours.
        actor->prev->next = actor->next;
        (actor->next ? actor->next->prev : PlayerComList->prev) = actor->prev;
    }
    if (actor == ClientPlayerCom) ClientPlayerCom = nullptr;
    // Cleared just when the entity still points back to this actor, so a link to another actor
    // survives.
    if (actor->entity && actor->entity->actor == actor) actor->entity->actor = nullptr;
    if (actor->head) CleanGameComsStack(actor);
    FreePlayerCom(actor);
    --PlayerComCount;
    ++RemovalCount;
}

void RemoveAllOtherPlayerComs() {
    ClientDebugLog(" RemoveAllOtherPlayerComs()...");
    if (!PlayerComList || !PlayerComList->next || !ClientEntity) {
        ClientDebugLog("   #d...failed!");
        return;
    }
    // The loop below spares the first actor without looking at it, so the first one has to be the
    // own actor.
    if (PlayerComList->entity != ClientEntity) {
        ClientDebugLog("#dCOSITA MUY MALA #aEl primer playercom no es el Client!");
        NetOpenConsole();
        return;
    }
    for (PlayerCom* a = PlayerComList->next; a;) {
        PlayerCom* next = a->next;
        if (a->entity) {
            ENTITY* e = a->entity;
            // Detached before the entity is deleted, because RemovePlayerCom would otherwise reach
            // into the deleted entity to clear its back link.
            a->entity = nullptr;
            DeleteEntity(e);
            RemovePlayerCom(a);
        } else if (a->remove) {
            // An actor that has no entity outlives this call unless it is already marked for
            // removal.
            RemovePlayerCom(a);
        }
        a = next;
    }
    ClientDebugLog("--All PlayerComs removed but ClientPC!");
}

void RemoveAllPlayerComs() {
    while (PlayerComList) {
        // Takes the head until the list is empty, so no next pointer has to be kept across the
        // removal.
        PlayerCom* a = PlayerComList;
        ENTITY* e = a->entity;
        a->entity = nullptr;
        RemovePlayerCom(a);
        // Forgotten before the deletion, so the final clean-up after the loop does not delete the
        // own entity a second time.
        if (e == ClientEntity) ClientEntity = nullptr;
        DeleteEntity(e);
    }
    PlayerComCount = 0;
    ClientPlayerCom = nullptr;
    // The own entity goes with the list, also when it never had an actor.
    DeleteEntity(ClientEntity);
    ClientEntity = nullptr;
}

PlayerCom* GetPlayerCom(const ENTITY* entity) {
    if (!entity) return nullptr;
    // Matches by address and does not use the entity's own back link. The cost is a walk of the
    // list for each lookup.
    for (PlayerCom* a = PlayerComList; a; a = a->next)
        if (a->entity == entity) return a;
    return nullptr;
}

PlayerCom* GetMobPlayerCom(DWORD serverId) {
    for (PlayerCom* a = PlayerComList; a; a = a->next)
        if (a->mob && a->mob->serverId == serverId) return a;
    return nullptr;
}

PlayerCom* GetVendorPlayerCom(WORD vendorId) {
    for (PlayerCom* a = PlayerComList; a; a = a->next)
        if (a->vendor && a->vendor->vendorId == vendorId) return a;
    return nullptr;
}

// Lends the actor's own string, which ends with the actor. Null is a normal answer: an action bot
// has no name, and a player may have no nick or a mob no info.
const char* GetPlayerComName(const PlayerCom* actor) {
    if (!actor) return nullptr;
    if (actor->player) return actor->player->nick;
    if (actor->mob) return actor->mob->info ? actor->mob->info->name : nullptr;
    if (actor->vendor) return actor->vendor->name;
    return nullptr;
}

void UpdatePlayerComLabel(PlayerCom* actor) {
    if (!actor) return;
    BLOCK* label = nullptr;
    char text[160];
    if (const PlayerData* p = actor->player; p && p->nick) {
        char base[96];
        if (p->surname[0])
            std::snprintf(base, sizeof base, "%s %.15s", p->nick, p->surname);
        else
            std::snprintf(base, sizeof base, "%s", p->nick);
        // The marker wins over the rest: -1 puts text 968 in front and -2 greys the name, even for
        // the own player. After that the own name gets its fixed colour, and other players'
        // colours come from the nameColour hook, or 0 without one.
        if (p->marker == -1) {
            std::snprintf(text, sizeof text, "%s %s", GetText(968), base);
            label = MakeLabel(text, 255, 192, 0);
        } else if (p->marker == -2) {
            label = MakeLabel(base, 180, 180, 196);
        } else if (actor == ClientPlayerCom) {
            label = MakeLabel(base, 252, 252, 0);
        } else {
            const WORD colour = NetGame.nameColour ? NetGame.nameColour(p->nick) : 0;
            // This path goes around MakeLabel, whose text is drawn in a colour given as red, green
            // and blue, so the test for an empty name is repeated here.
            label = base[0] ? LabelTexture(base, kLabelFont, colour, 1) : nullptr;
        }
    } else if (const MobData* m = actor->mob; m && m->info && m->info->name) {
        if (m->corpse) {
            std::snprintf(text, sizeof text, "%s %s", GetText(969), m->info->name);
            label = MakeLabel(text, 180, 180, 196);
        } else {
            label = MakeLabel(m->info->name, 180, 180, 196);
        }
    } else {
        // Vendors, action bots and records without a name keep the label they have.
        return;
    }
    ReplaceLabel(actor, label);
}

void ApplyPlayerStatusBlock(PlayerCom* actor, const PlayerStatusBlock& block) {
    PlayerData* p = actor ? actor->player : nullptr;
    if (!p) return;
    p->actionId = block.actionId;
    p->statusByte = block.extra;
    p->marker = block.marker;
    // The precision stops the read after 15 characters, so the surname in the block needs no NUL
    // of its own when it fills them.
    std::snprintf(p->surname, sizeof p->surname, "%.15s", block.surname);
    // Stored with its top bit, which the test below masks off: 25 and 153 (128 + 25) both count as
    // hidden. The label is not rebuilt here, so a new marker or surname shows once
    // UpdatePlayerComLabel runs.
    p->status = block.status;
    // Hidden: the character vanishes at once.
    if ((block.status & 0x7f) == 25 && actor->entity) GameComWorld.endFade(actor->entity, 0.0f, false);
}

PlayerCom* FirstPlayerCom() { return PlayerComList; }
PlayerCom* NextPlayerCom(const PlayerCom* actor) { return actor ? actor->next : nullptr; }
ENTITY* PlayerComEntity(const PlayerCom* actor) { return actor ? actor->entity : nullptr; }
BLOCK* PlayerComLabel(const PlayerCom* actor) { return actor ? actor->label : nullptr; }
bool IsPlayerComDeadMob(const PlayerCom* actor) { return actor && actor->mob && actor->mob->corpse; }
bool PlayerComHidesShadow(const PlayerCom* actor) { return actor && actor->vendor && actor->vendor->noShadow; }
bool IsPlayerComWatchingMob(const PlayerCom* actor) {
    // A corpse watches no one (it never takes notice, so its cone would stay).
    if (!actor || !actor->mob || !actor->mob->info || actor->mob->aggro || actor->mob->corpse) return false;
    const int kind = MobAggressionKind(actor);
    return (kind == 2 || kind == 5) && IsMobAggressiveToClient(MobLevel(actor));
}

// ---- The command stack ----

GameCom* NewGameCom(WORD type, BYTE ready, WORD subId) {
    // The new command belongs to the caller until AddGameCom accepts it.
    GameCom* command = new (std::nothrow) GameCom;
    if (!command) {
        ClientDebugLog("********************************* NewGameCom() not enough memory!");
        return nullptr;
    }
    command->type = type;
    command->ready = ready;
    command->subId = subId;
    return command;
}

// True means the stack now owns the command. On false it has not been freed, and DiscardGameCom
// can dispose of it.
bool AddGameCom(ENTITY* entity, GameCom* command, GameComCallback callback) {
    if (!command) {
        ClientDebugLog("#dERROR #aNo specs at AddGameCom()");
        return false;
    }
    if (!entity) {
        ClientDebugLog("#dERROR #aNo entity at AddGameCom()");
        return false;
    }
    // For the own actor a command with a sub-id replaces what was queued. This comes before the
    // limit test, so a full stack is emptied and does not turn the command away.
    if (entity == ClientEntity && command->subId != 0 && ClientPlayerCom) {
        ClientDebugLog("AddGameCom: Cleaning stack!");
        CleanGameComsStack(ClientPlayerCom);
    }
    PlayerCom* actor = GetPlayerCom(entity);
    if (!actor) {
        ClientDebugLog("#dERROR GameComSys #aCan't stack that");
        return false;
    }
    if (actor->count >= kMaxGameComs) {
        ClientDebugLog("#dERROR GameComSys #aStack full, %s dropped", GetGameComTypeName(command->type));
        return false;
    }
    command->callback = callback;
    command->next = nullptr;
    if (!actor->head) {
        actor->head = command;
        command->prev = command;
    } else {
        // The stack is linked like the actor list, the head's prev being the tail. New commands
        // join at the tail and the head is the one being run, so they run in the order added.
        GameCom* tail = actor->head->prev;
        tail->next = command;
        command->prev = tail;
        actor->head->prev = command;
    }
    ++actor->count;
    if (command->type != 3 && command->type != 9 && actor->kind != PLAYERCOM_ACTIONBOT) {
        const char* name = GetPlayerComName(actor);
        ClientDebugLog("NewGC <%s> for %s", GetGameComTypeName(command->type), name ? name : "");
    }
    return true;
}

// For commands that were not queued. It unlinks nothing, so a queued command would leave its
// neighbours pointing at freed memory; RemoveGameCom is the call for those.
void DiscardGameCom(GameCom* command) {
    if (command) DestroyCommand(command);
}

void RemoveGameCom(ENTITY* entity, GameCom* command) {
    if (!entity || !command) return;
    PlayerCom* actor = GetPlayerCom(entity);
    if (!actor || !actor->head) return;
    // The pointer is compared and not followed until it is found, so a command that is already
    // gone from the stack is ignored.
    GameCom* c = actor->head;
    while (c && c != command) c = c->next;
    if (!c) return;  // not on this stack
    if (command == actor->head) {
        actor->head = command->next;
        if (actor->head) actor->head->prev = command->prev;
    } else {
        command->prev->next = command->next;
        (command->next ? command->next->prev : actor->head->prev) = command->prev;
    }
    actor->lastRemovedType = command->type;
    --actor->count;
    // Called after the unlinking and with the count already lowered, so the callback sees the
    // stack without this command. The command itself is freed last, since the callback still reads
    // it.
    if (command->data && command->callback) command->callback(actor, command, GCS_DESTROY);
    delete command;
}

void CleanGameComsStack(PlayerCom* actor) {
    if (!actor) return;
    if (actor->head) {
        const char* name = GetPlayerComName(actor);
        ClientDebugLog("Cleaning GameComs stack for <%s>", name ? name : "");
    }
    // Unhook the stack first: a phase 3 that looks at the actor sees it empty.
    GameCom* c = actor->head;
    actor->head = nullptr;
    actor->count = 0;
    // The two flags describe the head command but live in the actor. Left set, they would make the
    // next command start as if it were already running or done.
    actor->running = 0;
    actor->finished = 0;
    while (c) {
        GameCom* next = c->next;
        if (c->data && c->callback) c->callback(actor, c, GCS_DESTROY);
        delete c;
        c = next;
    }
}

void SetReadyGameCommand(ENTITY* entity, WORD id) {
    PlayerCom* actor = entity ? GetPlayerCom(entity) : nullptr;
    if (!actor) {
        ClientDebugLog("#dERROR #aSetReadyGameCommand failed <%d> (no playercom)", id);
        return;
    }
    if (!actor->head) {
        ClientDebugLog("#dERROR #aSetReadyGameCommand failed <%d> (empty stack)", id);
        return;
    }
    // The id may be the type or the sub-id, and just the head is looked at; a match further down
    // the stack does not count.
    if (actor->head->type != id && actor->head->subId != id) {
        ClientDebugLog("#dERROR #aSetReadyGameCommand <%d> failed (firstcomm!=id)", id);
        return;
    }
    if (actor->head->ready) ClientDebugLog("#dERROR #aGameCommand already at ReadyToRun Status???");
    actor->head->ready = 1;
}

void SetFinishedGameCommand(ENTITY* entity, WORD id) {
    PlayerCom* actor = entity ? GetPlayerCom(entity) : nullptr;
    // Sets a flag and removes nothing: UpdatePlayerComs takes the command off at its next turn
    // once it is running. A flag set before the start waits, and the command then goes without a
    // running phase.
    if (actor && actor->head && (actor->head->type == id || actor->head->subId == id)) actor->finished = 1;
}

GameCom* FindGameCom(const ENTITY* entity, WORD type) {
    const PlayerCom* actor = entity ? GetPlayerCom(entity) : nullptr;
    // Searches from the head, so among several of one type the one queued first is returned.
    for (GameCom* c = actor ? actor->head : nullptr; c; c = c->next)
        if (c->type == type) return c;
    return nullptr;
}

GameCom* FindGameComBySubId(const ENTITY* entity, WORD subId) {
    const PlayerCom* actor = entity ? GetPlayerCom(entity) : nullptr;
    for (GameCom* c = actor ? actor->head : nullptr; c; c = c->next)
        if (c->subId == subId) return c;
    return nullptr;
}

GameCom* GetHeadGameComOfType(const ENTITY* entity, WORD type) {
    const PlayerCom* actor = entity ? GetPlayerCom(entity) : nullptr;
    return actor && actor->head && actor->head->type == type ? actor->head : nullptr;
}

bool IsGameComStackEmpty(const ENTITY* entity) {
    const PlayerCom* actor = entity ? GetPlayerCom(entity) : nullptr;
    // An entity without an actor counts as having an empty stack.
    return !actor || !actor->head;
}

bool StackHasSubIdCommand(const ENTITY* entity) {
    const PlayerCom* actor = entity ? GetPlayerCom(entity) : nullptr;
    for (const GameCom* c = actor ? actor->head : nullptr; c; c = c->next)
        if (c->subId) return true;
    return false;
}

// Gives each actor it reaches at most one phase of its head command per call. A command not ready,
// whose callback returns 1 throughout, waits in the first call, starts in the second, runs and is
// removed in the third, and its successor begins in the fourth. A phase that returns 0 is repeated
// in the next call.
void UpdatePlayerComs() {
    for (PlayerCom* actor = PlayerComList; actor;) {
        PlayerCom* next = actor->next;
        // Remembered to tell afterwards whether this turn removed actors; the list is searched
        // again just in that case.
        const unsigned removals = RemovalCount;
        UpdateMobAggression(actor);
        // A callback may clean the stack or queue behind itself: results are
        // kept only while the command that gave them is still the head.
        if (GameCom* head = actor->head) {
            if (!actor->running) {
                if (!head->ready) {
                    const BYTE ready = RunPhase(actor, head, GCS_WAITING);
                    if (actor->head == head) head->ready = ready;
                } else {
                    const BYTE running = RunPhase(actor, head, GCS_START);
                    if (actor->head == head) actor->running = running;
                }
            } else {
                if (!actor->finished) {
                    const BYTE finished = RunPhase(actor, head, GCS_RUNNING);
                    if (actor->head == head) actor->finished = finished;
                    else actor->running = actor->finished = 0;
                }
                if (actor->finished && actor->head == head) {
                    // Cleared before the removal, whose destroy callback can look at the actor,
                    // and so that the next command begins with its waiting or start phase.
                    actor->running = actor->finished = 0;
                    RemoveGameCom(actor->entity, head);
                }
            }
        }
        // When the saved next actor is gone, the walk goes on from this actor's present neighbour.
        // If this actor is gone as well, the walk ends and the remaining actors get their turn in
        // the next call.
        if (RemovalCount != removals && next && !IsListed(next)) next = IsListed(actor) ? actor->next : nullptr;
        if (actor->remove && IsListed(actor)) {
            // A leaving host takes his hot zone along. The top status bit is masked off first, and
            // the zone must still exist under his action id.
            if (actor->player && IsHostStatus(actor->player->status & 0x7f) && actor->player->actionId &&
                FindActionZone(actor->player->actionId)) {
                ClientDebugLog(" HOST_%s leaved, destroying HotZone[%d]", actor->player->nick ? actor->player->nick : "",
                               actor->player->actionId);
                DestroyHotZone(actor->player->actionId);
                // The zone's figures may have included the next actor.
                if (next && !IsListed(next)) next = actor->next;
            }
            RemovePlayerCom(actor);
        }
        actor = next;
    }
}

// ---- Start and end ----

DWORD GameComsNetProc(HWND, UINT message, WPARAM wParam, DWORD_PTR, DWORD) {
    if (message == NETMSG_CONNECTEDTOSERVER) OwnPlayerId = static_cast<DWORD>(wParam);
    return 1;
}

// Can be called again: the registration and the picture are each guarded by their own variable, so
// neither is taken twice.
void InitGameComs() {
    if (!GameComsProcId) GameComsProcId = RegisterProc(GameComsNetProc);
    if (GameComsImage) return;
    GameComsImage = LoadBlock("gc.pcx", 16);
    if (!GameComsImage) AbortGame(GetText(6), GetFormat(14, "%s"), "gc.pcx");
}

void ShutdownGameComs() {
    if (GameComsProcId) UnregisterProc(GameComsProcId);
    // Zeroed, like the picture below, so that a second shutdown does not unregister again and a
    // later InitGameComs starts afresh.
    GameComsProcId = 0;
    FreeBlock(GameComsImage);
    GameComsImage = nullptr;
}

const char* GetGameComTypeName(WORD type) {
    // One buffer shared by all calls: the next call overwrites the name, so a caller that keeps it
    // must copy it.
    static char name[32];
    const char* text = "Undefined";
    switch (type) {
    case 3: text = "GOTO3D"; break;
    case 5: text = "SEND_PASSDOOR"; break;
    case 9: text = "DESTROY"; break;
    case 10: text = "ORIENT"; break;
    case 11: text = "LOADROOM"; break;
    case 22: text = "OPENDOOR"; break;
    case 23: text = "CLOSEDOOR"; break;
    case 24: text = "ANI"; break;
    case 25: text = "EXEACTION"; break;
    case 26: text = "DISABLE"; break;
    case 27: text = "ENABLE"; break;
    case 28: text = "GC_KEEPDEAD"; break;
    case 42: text = "GC_COMBATACTION"; break;
    default: break;
    }
    std::snprintf(name, sizeof name, "%s", text);
    return name;
}

void DrawGameComTag(const PlayerCom* actor, const GameCom* command, int x, int y) {
    IDirectDrawSurface7* screen = BackBlock ? BackBlock->surface : nullptr;
    if (!actor || !command || !screen) return;
    if (GameComsImage && GameComsImage->surface)
        BlitClipped(GameComsImage->surface, screen, 0, 0, GameComsImage->width, GameComsImage->height, x, y, 1);
    HDC dc = nullptr;
    if (screen->GetDC(&dc) == DD_OK && dc) {
        const char* name = GetGameComTypeName(command->type);
        SetBkMode(dc, TRANSPARENT);
        SelectObject(dc, AppFont);
        SetTextColor(dc, RGB(250, 250, 250));
        TextOutA(dc, x + 7, y + 1, name, static_cast<int>(std::strlen(name)));
        // DirectDraw keeps a surface locked while its device context is out, so the context is
        // given back before the marks are drawn.
        screen->ReleaseDC(dc);
    }
    // From top to bottom: is the head, running, finished, ready. Running and finished come from
    // the actor and describe its head, so they light up on the tags of waiting commands too.
    const bool marks[] = {actor->head == command, actor->running != 0, actor->finished != 0, command->ready != 0};
    const WORD green = Rgb16(0, 255, 0);
    for (int i = 0; i < 4; ++i)
        if (marks[i]) FillRect(screen, x + 1, y + 1 + 4 * i, 3, 3, green);
}
