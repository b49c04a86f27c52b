// The NPC types of BOTSINFO and the room's mobs of ROOMEXTRADATA.

#include "client/net/GameNetworkNPC.h"

#include <strings.h>

#include "Orvane/String.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/windows/ChatWindow.h"

NPCType* NPCTypes = nullptr;
DWORD NPCTypeCount = 0;

namespace {

constexpr std::size_t kNPCRecordMinSize = 2 + 2 + 2 + 1 + 28 + 1 + 2 + 2 + 2 + 2 + 1 + 2;

// A u16 count of length-prefixed texts; each text at least its length byte.
char** ReadNames(PacketReader& in, WORD* count) {
    in.u16(*count);
    if (!in.ok()) return nullptr;
    if (*count > in.Remaining()) {
        in.Fail(PacketResult::BadCount);
        *count = 0;
        return nullptr;
    }
    auto** names = new char*[*count ? *count : 1]();
    for (WORD i = 0; i < *count; ++i) {
        const char* text = nullptr;
        in.netString(text);
        if (text) names[i] = StrDup(text);
    }
    return names;
}

void ReadRecordTail(PacketReader& in, NPCType& t) {
    in.u8(t.byte59);
    for (DWORD& v : t.values) in.u32(v);
    in.u8(t.info.aggression);
    t.info.level = static_cast<WORD>(t.values[5] & 0xff);
    in.u16(t.entryCount);
    if (!in.ok()) return;
    if (t.entryCount > in.Remaining() / 4) return in.Fail(PacketResult::BadCount);
    t.entries = new NPCEntry[t.entryCount ? t.entryCount : 1]{};
    for (WORD k = 0; k < t.entryCount; ++k) {
        BYTE skipped = 0;
        in.u16(t.entries[k].word);
        in.u8(t.entries[k].byte);
        in.u8(skipped);
    }
    in.u16(t.value52);
    in.u16(t.pacifyingObject);
    in.u16(t.value56);
    in.u8(t.byte58);
    in.u16(t.value60);
}

// The places of the room's mobs (the actors' data keeps no position).
std::vector<MobRecord> RoomMobs;

}  // namespace

void FreeNPCModelNames(char** names, DWORD count) {
    if (!names) return;
    for (DWORD i = 0; i < count; ++i) StrFree(&names[i]);
    delete[] names;
}

void FreeNPCTypeTable(NPCType* types, DWORD count) {
    if (!types) return;
    for (DWORD i = 0; i < count; ++i) {
        StrFree(&types[i].info.name);
        StrFree(&types[i].modelName);
        delete[] types[i].entries;
    }
    delete[] types;
}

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
        t.modelName = modelList[modelIndex] ? StrDup(modelList[modelIndex]) : nullptr;
        t.info.name = nameList[nameIndex] ? StrDup(nameList[nameIndex]) : nullptr;
        ReadRecordTail(in, t);
    }
    report->packet = in.Finish();
    if (result == NPCInfoResult::Ok && report->packet != PacketResult::Ok) result = NPCInfoResult::Malformed;
    // Model names become file names under DATA\BOTS: each must be a name inside it.
    for (WORD i = 0; result == NPCInfoResult::Ok && i < models; ++i)
        if (!IsGameFolderName(modelList[i])) {
            report->index = i;
            result = NPCInfoResult::BadModelName;
        }
    FreeNPCModelNames(nameList, names);
    if (result != NPCInfoResult::Ok) {
        FreeNPCModelNames(modelList, models);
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
    FreeNPCTypeTable(NPCTypes, NPCTypeCount);
    NPCTypes = nullptr;
    NPCTypeCount = 0;
}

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
    for (DWORD i = 0; BotModelSets && i < BotModelSetCount; ++i) FreeModelAnimSet(&BotModelSets[i]);
    delete[] BotModelSets;
    BotModelSets = new ModelAnimSet[modelCount ? modelCount : 1];
    BotModelSetCount = modelCount;
    for (WORD i = 0; i < modelCount; ++i)
        if (!InitModelAnimSet(models[i], &BotModelSets[i]))
            AbortGame("ERROR", "Can't load <DATA\\BOTS\\%s_x.QLN>", models[i]);
    FreeNPCModelNames(models, modelCount);
    NPCTypes = types;
    NPCTypeCount = count;
    for (DWORD i = 0; i < count; ++i) {
        NPCType& t = types[i];
        for (WORD m = 0; m < modelCount; ++m)
            if (strcasecmp(BotModelSets[m].name, t.modelName) == 0) t.modelSet = &BotModelSets[m];
        if (!t.modelSet) AbortGame("ERROR", "NPC <%s> has no model (NPCList check)", t.info.name ? t.info.name : "");
    }
    ClientDebugLog("   [%d] NPCs Info leeched", static_cast<int>(count));
    ClientDebugLog("        [%d] NPCs models created", static_cast<int>(modelCount));
    return 1;
}

WORD GetNPCIndex(WORD aspectId) {
    for (DWORD i = 0; i < NPCTypeCount && i < 0xffff; ++i)
        if (NPCTypes[i].aspectId == aspectId) return static_cast<WORD>(i);
    return 0xffff;
}

NPCInfo* GetNPCInfo(WORD index) { return index < NPCTypeCount ? &NPCTypes[index].info : nullptr; }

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

void NetMsg_RoomExtraData(WORD, const BYTE* data, DWORD size) {
    ClientDebugLog("*** Received #lROOMEXTRADATA #afrom Server");
    if (!ReadRoomExtraData(data, size, &RoomMobs))
        return ClientDebugLog("#dERROR #aROOMEXTRADATA dropped: its mob count does not match its %u bytes",
                              static_cast<unsigned>(size));
    ClientDebugLog("    [%d] MOBs info", static_cast<int>(RoomMobs.size()));
    for (const MobRecord& m : RoomMobs) {
        auto* mob = new MobData;
        mob->serverId = m.mobId;
        mob->actionId = m.actionId;
        mob->statusByte = m.statusByte;
        mob->botStatus = m.botStatus;
        mob->lootUniqueId = m.uniqueSupplyId;
        mob->lootSupplyId = m.supplyId;
        mob->info = GetNPCInfo(GetNPCIndex(m.aspectId));
        if (!mob->info) {
            ClientDebugLog("#dMOB ERROR #aGetNPCIndex() failed for NPCaspectID[%d]", m.aspectId);
            OpenConsole();
        }
        if (m.supplyId)
            ClientDebugLog("#r[] #aMOB <%s> has supplyID[%d], uniquesupplyID[%d]",
                           mob->info && mob->info->name ? mob->info->name : "", m.supplyId,
                           static_cast<int>(m.uniqueSupplyId));
        if (!AddPlayerCom(nullptr, PLAYERCOM_MOB, mob)) {
            ClientDebugLog("#dMOB ERROR #aNo actor for MOBid[%u]", static_cast<unsigned>(m.mobId));
            delete mob;
        }
    }
}

ENTITY* CreateMobEntity(PlayerCom*) { return nullptr; }
void CreateVendorNPCs() {}
void PlayCorpseAnimation(ENTITY*) {}
