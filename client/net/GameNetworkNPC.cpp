// The NPC types of BOTSINFO, the room's mobs of ROOMEXTRADATA, and the
// entities of mobs and vendors.

#include "client/net/GameNetwork.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/net/GameNetworkNPC.h"

#include <algorithm>
#include <cmath>

#include "Orvane/Complex.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/log.h"
#include "client/world/entity.h"
#include "engine3D/Detail.h"
#include "platform/rand.h"

// Turns the server's NPC table and the room's mob list into actors with figures.
// LeechNPCInfoPacket builds NPCTypes, NetMsg_RoomExtraData gives each accepted mob an info pointer
// found through its aspect id, and CreateVendorNPCs later clones the model sets into entities for
// mobs and vendors. The info pointers lead into the NPCTypes array itself, so FreeNPCTypes clears
// them before the table goes. The table therefore has to be loaded before the mob list, or the
// mobs get no info and no figure.
NPCType* NPCTypes = nullptr;
DWORD NPCTypeCount = 0;

namespace {

// The bytes of a record without entries, 47, in the order ReadNPCInfo and ReadRecordTail read
// them; an entry adds four more. It must change together with those reads, or the count check
// refuses good tables or lets too large an allocation through.
constexpr std::size_t kNPCRecordMinSize = 2 + 2 + 2 + 1 + 28 + 1 + 2 + 2 + 2 + 2 + 1 + 2;

// A u16 count of length-prefixed texts; each text at least its length byte.
char** ReadNames(PacketReader& in, WORD* count) {
    in.u16(*count);
    if (!in.ok()) return nullptr;
    // Tested before the allocation: a count of 60000 with 100 bytes left fails here instead of
    // reserving 60000 pointers.
    if (*count > in.Remaining()) {
        in.Fail(PacketResult::BadCount);
        *count = 0;
        return nullptr;
    }
    // The slots start as null, so a list cut short can still be freed with its full count. One
    // slot is reserved even for an empty list, which keeps null as the sign of a failed read.
    auto** names = new char*[*count ? *count : 1]();
    for (WORD i = 0; i < *count; ++i) {
        const char* text = nullptr;
        in.netString(text);
        if (text) names[i] = StrDup(text);
    }
    return names;
}

// Continues a record after its aspect id, model index and name index. A failure is left in the
// reader, where the loop of ReadNPCInfo sees it through ok().
void ReadRecordTail(PacketReader& in, NPCType& t) {
    in.u8(t.byte59);
    for (DWORD& v : t.values) in.u32(v);
    in.u8(t.info.aggression);
    // Only the low byte of the sixth value is the level: 0x0000020A gives 10.
    t.info.level = static_cast<WORD>(t.values[5] & 0xff);
    in.u16(t.entryCount);
    if (!in.ok()) return;
    // An entry takes four bytes on the wire (u16, u8 and a skipped u8), so with 40 bytes left a
    // count above 10 is refused before anything is allocated.
    if (t.entryCount > in.Remaining() / 4) return in.Fail(PacketResult::BadCount);
    t.entries = new NPCEntry[t.entryCount ? t.entryCount : 1]{};
    for (WORD k = 0; k < t.entryCount; ++k) {
        BYTE skipped = 0;
        in.u16(t.entries[k].word);
        in.u8(t.entries[k].byte);
        // The fourth byte is not kept, but it must be read so that the next entry starts in the
        // right place.
        in.u8(skipped);
    }
    in.u16(t.value52);
    t.info.service = t.value52;
    in.u16(t.pacifyingObject);
    in.u16(t.value56);
    in.u8(t.byte58);
    in.u16(t.value60);
}

}  // namespace

void FreeNPCModelNames(char** names, DWORD count) {
    if (!names) return;
    for (DWORD i = 0; i < count; ++i) StrFree(&names[i]);
    delete[] names;
}

// Also takes a half-read table: records the reader never reached still hold a null entries
// pointer, which delete[] accepts. The count must be the one the table was allocated for.
void FreeNPCTypeTable(NPCType* types, DWORD count) {
    if (!types) return;
    for (DWORD i = 0; i < count; ++i) {
        StrFree(&types[i].info.name);
        StrFree(&types[i].modelName);
        delete[] types[i].entries;
    }
    delete[] types;
}

// The packet holds the model names, the NPC names, a u32 count and then the records, which refer
// to both lists by index. The outputs are cleared first and filled only at the very end, so a
// caller never receives part of a table.
NPCInfoResult ReadNPCInfo(const BYTE* data, std::size_t size, NPCType** types, DWORD* count, char*** modelNames,
                          WORD* modelCount, NPCInfoReport* report) {
    *types = nullptr;
    *count = 0;
    *modelNames = nullptr;
    *modelCount = 0;
    *report = NPCInfoReport{PacketResult::Ok, 0, 0};
    PacketReader in(data, size);
    WORD models = 0, names = 0;
    char** modelList = ReadNames(in, &models);
    char** nameList = ReadNames(in, &names);
    DWORD n = 0;
    in.u32(n);
    // The count is held against the smallest possible record before the array is allocated: 1000
    // bytes left allow at most 21 types.
    if (in.ok() && n > in.Remaining() / kNPCRecordMinSize) in.Fail(PacketResult::BadCount);
    NPCType* out = in.ok() ? new NPCType[n ? n : 1]{} : nullptr;
    NPCInfoResult result = NPCInfoResult::Ok;
    for (DWORD i = 0; in.ok() && i < n && result == NPCInfoResult::Ok; ++i) {
        NPCType& t = out[i];
        WORD modelIndex = 0, nameIndex = 0;
        in.u16(t.aspectId);
        in.u16(modelIndex);
        in.u16(nameIndex);
        if (!in.ok()) break;
        *report = NPCInfoReport{PacketResult::Ok, i, modelIndex};
        if (modelIndex >= models) {
            result = NPCInfoResult::BadModelIndex;
            break;
        }
        if (nameIndex >= names) {
            report->index = nameIndex;
            result = NPCInfoResult::BadNameIndex;
            break;
        }
        // Each type gets its own copies of the two names. That is what lets the lists be freed
        // apart from the table.
        t.modelName = modelList[modelIndex] ? StrDup(modelList[modelIndex]) : nullptr;
        t.info.name = nameList[nameIndex] ? StrDup(nameList[nameIndex]) : nullptr;
        ReadRecordTail(in, t);
    }
    report->packet = in.Finish();
    // An index error from the loop keeps its own result, since the rest of the packet was not read
    // after it. A reader failure, which ends the loop with the result still Ok, becomes Malformed
    // here.
    if (result == NPCInfoResult::Ok && report->packet != PacketResult::Ok) result = NPCInfoResult::Malformed;
    // Model names become file names under DATA\BOTS: each must be a name inside it.
    for (WORD i = 0; result == NPCInfoResult::Ok && i < models; ++i)
        if (!IsGameFolderName(modelList[i])) {
            // The changed result also ends the loop, so the report names the first bad model name.
            report->index = i;
            result = NPCInfoResult::BadModelName;
        }
    // The NPC names are needed no longer, whatever the result; the model names go to the caller on
    // success and are freed below otherwise.
    FreeNPCModelNames(nameList, names);
    if (result != NPCInfoResult::Ok) {
        FreeNPCModelNames(modelList, models);
        // When the count itself was refused, n still holds that number but out is null, and
        // FreeNPCTypeTable returns before using it.
        FreeNPCTypeTable(out, n);
        return result;
    }
    *types = out;
    *count = n;
    *modelNames = modelList;
    *modelCount = models;
    return NPCInfoResult::Ok;
}

void FreeNPCTypes() {
    // Mobs and vendors keep pointers into the table: a second table must not
    // leave them pointing at freed types.
    for (PlayerCom* a = PlayerComList; a; a = a->next) {
        if (a->mob) a->mob->info = nullptr;
        if (a->vendor) a->vendor->info = nullptr;
    }
    LootNPCInfo = nullptr;
    FreeNPCTypeTable(NPCTypes, NPCTypeCount);
    NPCTypes = nullptr;
    NPCTypeCount = 0;
}

// Returns 1 with the new table in place, 0 for a malformed packet. The old table is freed before
// the new one is read, so after a refusal there are no NPC types at all.
int LeechNPCInfoPacket(const BYTE* data, DWORD size) {
    FreeNPCTypes();
    NPCType* types = nullptr;
    DWORD count = 0;
    char** models = nullptr;
    WORD modelCount = 0;
    NPCInfoReport report{};
    switch (ReadNPCInfo(data, size, &types, &count, &models, &modelCount, &report)) {
        case NPCInfoResult::Ok: break;
        case NPCInfoResult::Malformed:
            ClientDebugLog("#dERROR #aBOTSINFO refused: %s", PacketResultName(report.packet));
            return 0;
        // These three cases have neither break nor return: they count on AbortGame not coming
        // back.
        case NPCInfoResult::BadModelIndex: AbortGame("ERROR", "NPCmodelID overflowed");
        case NPCInfoResult::BadNameIndex: AbortGame("ERROR", "NPCnameID overflowed");
        case NPCInfoResult::BadModelName: AbortGame("ERROR", "NULL modelname[%d]", report.index);
    }
    for (WORD i = 0; i < modelCount; ++i) ClientDebugLog("BotModel: <%s>", models[i]);
    ClientDebugLog("Leeching NPC packet: We have %d NPCs.", static_cast<int>(count));
    for (DWORD i = 0; i < count; ++i)
        ClientDebugLog("   Leeching NPCid[%d], <%s> Model[%s]", static_cast<int>(types[i].aspectId),
                       types[i].info.name ? types[i].info.name : "", types[i].modelName ? types[i].modelName : "");
    // The bot model sets of the earlier table go with it.
    if (NetGame.replaceBotModelSets) NetGame.replaceBotModelSets(models, modelCount);
    // The hook above has the model names only for the length of its call, because they are freed
    // here.
    FreeNPCModelNames(models, modelCount);
    NPCTypes = types;
    NPCTypeCount = count;
    for (DWORD i = 0; i < count; ++i) {
        NPCType& t = types[i];
        // Looked up after replaceBotModelSets, so the types point into the new sets. A table with
        // at least one type needs the botModelSet hook: without it modelSet stays null and the
        // next line ends the game.
        if (NetGame.botModelSet) t.modelSet = NetGame.botModelSet(t.modelName);
        if (!t.modelSet) AbortGame("ERROR", "NPC <%s> has no model (NPCList check)", t.info.name ? t.info.name : "");
    }
    ClientDebugLog("   [%d] NPCs Info leeched", static_cast<int>(count));
    ClientDebugLog("        [%d] NPCs models created", static_cast<int>(modelCount));
    return 1;
}

// Of several types with the same aspect id the first one counts. The scan stops before index
// 0xffff, so that value can only mean none.
WORD GetNPCIndex(WORD aspectId) {
    for (DWORD i = 0; i < NPCTypeCount && i < 0xffff; ++i)
        if (NPCTypes[i].aspectId == aspectId) return static_cast<WORD>(i);
    return 0xffff;
}

// The pointer leads into the table and is good only until FreeNPCTypes.
NPCInfo* GetNPCInfo(WORD index) { return index < NPCTypeCount ? &NPCTypes[index].info : nullptr; }

// Compares addresses, not contents: a copy of an NPCInfo finds nothing, and neither does null.
NPCType* GetNPCType(const NPCInfo* info) {
    for (DWORD i = 0; info && i < NPCTypeCount; ++i)
        if (&NPCTypes[i].info == info) return &NPCTypes[i];
    return nullptr;
}

bool ReadRoomExtraData(const BYTE* data, std::size_t size, std::vector<MobRecord>* mobs) {
    mobs->clear();
    PacketReader in(data, size);
    WORD count = 0;
    in.u16(count);
    // The size must fit exactly before the vector grows: three mobs need 2 + 3 * 33 = 101 bytes,
    // and 100 or 102 are refused. A change to the fields read below needs the same change in
    // kMobRecordSize.
    if (!in.ok() || in.Remaining() != std::size_t{count} * kMobRecordSize) return false;
    mobs->resize(count);
    for (MobRecord& m : *mobs) {
        BYTE unused = 0;
        in.u32(m.mobId);
        in.u16(m.aspectId);
        in.u16(m.actionId);
        in.u8(m.statusByte);
        in.u8(unused);
        in.u8(m.botStatus);
        for (float& v : m.position) in.f32(v);
        in.f32(m.heading);
        in.u32(m.uniqueSupplyId);
        in.u16(m.supplyId);
    }
    return in.Finish() == PacketResult::Ok;
}

namespace {

// Infinities are refused as well as NaN.
bool IsFinitePlace(float x, float y, float z, float heading) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(heading);
}

}  // namespace

void NetMsg_RoomExtraData(WORD, const BYTE* data, DWORD size) {
    ClientDebugLog("*** Received #lROOMEXTRADATA #afrom Server");
    std::vector<MobRecord> mobs;
    if (!ReadRoomExtraData(data, size, &mobs))
        return ClientDebugLog("#dERROR #aROOMEXTRADATA dropped: its mob count does not match its %u bytes",
                              static_cast<unsigned>(size));
    ClientDebugLog("    [%d] MOBs info", static_cast<int>(mobs.size()));
    // Mobs that never got their entity belong to an earlier room.
    for (PlayerCom* a = PlayerComList; a;) {
        // Taken before the call, since RemovePlayerCom takes the actor out of the list being
        // walked. Mobs that already have an entity stay.
        PlayerCom* next = a->next;
        if (a->kind == PLAYERCOM_MOB && !a->entity) RemovePlayerCom(a);
        a = next;
    }
    for (const MobRecord& m : mobs) {
        // A place that is no number would carry NaN into the walk and the path finder.
        if (!IsFinitePlace(m.position[0], m.position[1], m.position[2], m.heading)) {
            ClientDebugLog("#dMOB ERROR #aMOBid[%u] dropped: its place is not a number", static_cast<unsigned>(m.mobId));
            continue;
        }
        auto* mob = new MobData;
        mob->serverId = m.mobId;
        mob->actionId = m.actionId;
        mob->statusByte = m.statusByte;
        mob->botStatus = m.botStatus;
        mob->x = m.position[0];
        mob->y = m.position[1];
        mob->z = m.position[2];
        mob->heading = m.heading;
        mob->lootUniqueId = m.uniqueSupplyId;
        mob->lootSupplyId = m.supplyId;
        // An unknown aspect id becomes 0xffff and then null. The mob is still added as an actor,
        // but CreateVendorNPCs makes no figure for it.
        mob->info = GetNPCInfo(GetNPCIndex(m.aspectId));
        if (!mob->info) {
            ClientDebugLog("#dMOB ERROR #aGetNPCIndex() failed for NPCaspectID[%d]", m.aspectId);
            NetOpenConsole();
        }
        if (m.supplyId)
            ClientDebugLog("#r[] #aMOB <%s> has supplyID[%d], uniquesupplyID[%d]",
                           mob->info && mob->info->name ? mob->info->name : "", m.supplyId,
                           static_cast<int>(m.uniqueSupplyId));
        // On success the actor holds the mob data; on failure it still belongs to this function
        // and is deleted below.
        if (!AddPlayerCom(nullptr, PLAYERCOM_MOB, mob)) {
            ClientDebugLog("#dMOB ERROR #aNo actor for MOBid[%u]", static_cast<unsigned>(m.mobId));
            delete mob;
        }
    }
}

// ---- The entities of mobs and vendors ----

namespace {

constexpr BYTE kBotCorpse = 24;
constexpr float kHoldFrame = 80.0f, kFallFrame = 4.0f;

void DefaultNPCLoadingScreen(int progress, int present) {
    DrawLoadingScreen(nullptr, nullptr, GetText(13), 6, 320, 410, 1, progress, present);
}

const char* NameOf(const NPCInfo* info) { return info && info->name ? info->name : ""; }

// Null for a null info, for one outside the current table and for a type without a set, so callers
// need just one test.
ModelAnimSet* ModelSetOf(const NPCInfo* info) {
    const NPCType* type = GetNPCType(info);
    return type ? type->modelSet : nullptr;
}

// A clone of the model set standing at a place, turned to a heading in degrees.
ENTITY* CloneAt(ModelAnimSet* set, float x, float y, float z, float heading) {
    const float position[3] = {x, y, z};
    ENTITY* e = CloneEntity(set, position);
    if (e && e->model) e->model->SetRotation(0.0f, NPCHeadingRadians(heading), 0.0f);
    return e;
}

// A vendor or mob standing in the room with its figure can be picked and be
// the target of an action (a shop, a fight, a loot).
void Link(PlayerCom* actor, ENTITY* e) {
    // The link is set on both sides, so the actor finds its figure and a picked entity finds its
    // actor.
    actor->entity = e;
    e->actor = actor;
    actor->available = 1;
}

// The death pose: the entity drops what it was doing and the slashing death
// starts at a frame; held there or played on.
void LayDown(PlayerCom* actor, float frame, bool hold) {
    // Marked before the entity is looked up, so a mob without a figure becomes a corpse too.
    if (actor && actor->mob) actor->mob->corpse = 1;
    ENTITY* e = PlayerComEntity(actor);
    if (!e || !e->model) return;
    e->model->SetRotation(0.0f, NPCHeadingRadians(static_cast<float>(plat::rand() % 360)), 0.0f);
    e->OldStatus = e->Status;
    e->Status = e->ToStatus = COMBAT_SLASH_KO;
    e->goFlags = 0;
    e->flags &= ~TOPLANE;
    // The path is emptied as a whole: no points, the append position back at the first one, and
    // not active. Leaving one of these out would let the old walk show through in the next.
    e->path.count = 0;
    e->path.append = e->path.points;
    e->path.flags &= ~PATH_ACTIVE;
    EndEntityTurn(e);
    // Comes after EndEntityTurn and replaces the KO value given above, so STOP is what remains as
    // the status to go to.
    e->ToStatus = STOP;
    ANIMATION* death = e->animSet ? e->animSet[ANIM_SLASH_DEATH] : nullptr;
    // Without a usable death animation the entity keeps its new status and empty path, but its
    // pose is not changed. The test also keeps frameCount - 1 from going below zero.
    if (death && death->frameCount > 0) {
        AnimState& s = *e->model->animState;
        SetAnimation(s, death, 0);
        // An animation that does not give way would only queue the death, and
        // the frame set below would land on it: the death starts now.
        if (s.animation != death) {
            s.queue.clear();
            s.blending = 0;
            s.Play(death, 0, death->frameCount - 1, 0);
        }
        // A shorter animation from the data stops on its last frame, never past its keys.
        s.SetFrame(std::min(frame, static_cast<float>(death->frameCount - 1)));
        if (hold) s.playState = 3;
    }
}

// The entity of a vendor: where the room block places it, its status shown
// unless 0 (the entity's own idle then).
void CreateVendorEntity(PlayerCom* actor) {
    VendorData* v = actor->vendor;
    const char* name = v->name ? v->name : "";
    if (!v->info) {
        ClientDebugLog("#dERROR #aCan't create Vendor <%s>, NULL NPC Pointer", name);
        NetOpenConsole();
        return;
    }
    ModelAnimSet* set = ModelSetOf(v->info);
    if (!set) return ClientDebugLog("#dWARNING #aCan't create Vendor <%s>, NULL model_string", name);
    if (!IsFinitePlace(v->x, v->y, v->z, v->heading))
        return ClientDebugLog("#dERROR #aCan't create Vendor <%s>: its place is not a number", name);
    ENTITY* e = CloneAt(set, v->x, v->y, v->z, v->heading);
    if (!e) return ClientDebugLog("#dERROR #aNULL entity for Vendor NPC <%s>", name);
    StopEntity(e);
    Link(actor, e);
    // Set after StopEntity, which changes the status itself and would overwrite the vendor's own.
    if (v->status) e->Status = v->status;
    if (NetGame.createHeadModel) NetGame.createHeadModel(actor);
    ClientDebugLog("    Entity created for VendorNPC <%s>", name);
}

}  // namespace

void (*NPCLoadingScreen)(int progress, int present) = DefaultNPCLoadingScreen;

// 90 degrees give a quarter of kFullTurn. Negative headings and those beyond 360 are converted as
// they are, not wrapped.
float NPCHeadingRadians(float degrees) { return degrees * kFullTurn / 360.0f; }

// Each failing branch leaves e null and logs its reason; a missing info ends in the first one,
// because ModelSetOf gives null for it.
ENTITY* CreateMobEntity(PlayerCom* actor) {
    MobData* m = actor ? actor->mob : nullptr;
    if (!m) return nullptr;
    const char* name = NameOf(m->info);
    ENTITY* e = nullptr;
    ModelAnimSet* set = ModelSetOf(m->info);
    if (!set) {
        ClientDebugLog("#dWARNING #aCan't create MOB <%s>, NULL model-string", name);
    } else if (!IsFinitePlace(m->x, m->y, m->z, m->heading)) {
        ClientDebugLog("#dERROR #aCan't create MOB <%s>: its place is not a number", name);
    } else if (!(e = CloneAt(set, m->x, m->y, m->z, m->heading))) {
        ClientDebugLog("#dERROR #aNULL entity for MOB_NPC <%s>", name);
    } else {
        // Linked before the pose, because LayDown reaches the entity through the actor.
        Link(actor, e);
        if (m->botStatus == kBotCorpse) ResetMobPose(actor);
        else StopEntity(e);
        if (NetGame.createHeadModel) NetGame.createHeadModel(actor);
        ClientDebugLog("    Entity created for MOB_NPC <%s>", name);
    }
    actor->available = 1;  // in every case, as the vendors' figures
    return e;
}

void CreateVendorNPCs() {
    ClientDebugLog("  Creating NPCs...");
    // The loading step moves on here for later rooms only. It must happen before base is computed,
    // which starts from the new step.
    if (!FirstRoomFlag) {
        LoadingProgressStep();
        NPCLoadingScreen(LoadingStep * 1000 / LoadingTotal, 1);
    }
    const int base = LoadingStep * 1000 / LoadingTotal;
    // At least 1, as the count is a divisor below. Example: at step 6 of 10 with four actors, base
    // is 600, the third actor (k = 2) shows 600 + 2000 / 40 = 650, and the end shows 700.
    const int count = std::max(1, static_cast<int>(PlayerComCount));
    int k = 0;
    for (PlayerCom* actor = PlayerComList; actor; actor = actor->next, ++k) {
        NPCLoadingScreen(base + k * 1000 / (LoadingTotal * count), 1);
        // Actors that have a figure are passed over, so a second call fills in just those still
        // without one.
        if (actor->entity) continue;
        if (actor->mob) {
            if (actor->mob->info) {
                CreateMobEntity(actor);
            } else {
                ClientDebugLog("#dERROR #aCan't create MOB <%s>, NULL NPC Pointer", "");
                NetOpenConsole();
            }
        } else if (actor->vendor) {
            CreateVendorEntity(actor);
        }
    }
    NPCLoadingScreen(base + 1000 / LoadingTotal, 1);
    NPCLoadingScreen(base + 1000 / LoadingTotal, 0);
}

void ResetMobPose(PlayerCom* actor) { LayDown(actor, kHoldFrame, true); }
void PlayCorpseAnimation(PlayerCom* actor) { LayDown(actor, kFallFrame, false); }
