#pragma once
// The NPC types of BOTSINFO, the room's mobs (ROOMEXTRADATA) and vendors.

#include <cstddef>
#include <vector>

#include "client/net/GameComs.h"
#include "platform/types.h"

struct PlayerCom;
struct ENTITY;
struct ModelAnimSet;
enum class PacketResult : BYTE;

struct NPCEntry {
    WORD word;
    BYTE byte;
};
// One NPC type. info is what the actors point at (name, level, aggression);
// the rest is kept for the combat, aggression and trade code.
struct NPCType {
    NPCInfo info;
    WORD aspectId = 0;
    char* modelName = nullptr;
    ModelAnimSet* modelSet = nullptr;  // one of BotModelSets, not owned
    BYTE byte59 = 0;
    DWORD values[7] = {};  // values 16 to 40; the sixth holds the level in its low byte
    // A u16 on the wire: kept whole, a byte would wrap past 255.
    WORD entryCount = 0;
    NPCEntry* entries = nullptr;
    WORD value52 = 0;  // the service the NPC offers (NPCInfo::service)
    WORD pacifyingObject = 0, value56 = 0;
    BYTE byte58 = 0;
    WORD value60 = 0;
};
// -- One game: read from BOTSINFO, freed by FreeNPCInfo (FreeMainGame) --
extern NPCType* NPCTypes;
extern DWORD NPCTypeCount;

// What a BOTSINFO table gave; on a refused table the index or name at fault.
enum class NPCInfoResult : BYTE { Ok, Malformed, BadModelIndex, BadNameIndex, BadModelName };
struct NPCInfoReport {
    PacketResult packet;
    DWORD record;
    WORD index;
};
// Reads an unpacked BOTSINFO into the NPC types and the names of the bot model
// sets (names: StrDup'd, freed by the caller): all or nothing.
NPCInfoResult ReadNPCInfo(const BYTE* data, std::size_t size, NPCType** types, DWORD* count, char*** modelNames,
                          WORD* modelCount, NPCInfoReport* report);
void FreeNPCModelNames(char** names, DWORD count);
void FreeNPCTypeTable(NPCType* types, DWORD count);
// Frees NPCTypes (the model sets stay with the bots).
void FreeNPCTypes();
// The message procedure's reader: bad indexes and model names end the game.
int LeechNPCInfoPacket(const BYTE* data, DWORD size);
// The index of the NPC type of an aspect id, 0xffff none.
WORD GetNPCIndex(WORD aspectId);
// The NPC type of an index, or null.
NPCInfo* GetNPCInfo(WORD index);
// The NPC type whose info it is, or null.
NPCType* GetNPCType(const NPCInfo* info);

// ---- The room's mobs ----
constexpr std::size_t kMobRecordSize = 33;
// One mob record of ROOMEXTRADATA as the server sends it.
struct MobRecord {
    DWORD mobId;
    WORD aspectId;
    WORD actionId;
    BYTE statusByte;
    BYTE botStatus;
    float position[3];
    float heading;  // degrees
    DWORD uniqueSupplyId;
    WORD supplyId;
};
// Reads the mob list; false (nothing kept) when the count does not match the size.
bool ReadRoomExtraData(const BYTE* data, std::size_t size, std::vector<MobRecord>* mobs);
// 1053: the room's mob list; each mob becomes an actor without entity. A mob
// whose place or heading is not a finite number is dropped with a log line.
void NetMsg_RoomExtraData(WORD roomId, const BYTE* data, DWORD size);

// ---- The entities of mobs and vendors ----
// Degrees (as the server sends NPC headings) to radians.
float NPCHeadingRadians(float degrees);
// Makes the entity of a mob's actor from its NPC type's model set, where the
// mob stands and turned to its heading; a corpse (bot status 24) lies dead.
// Null (logged) without model set or when the clone fails.
ENTITY* CreateMobEntity(PlayerCom* actor);
// At room ready: the entities of every actor still without one (the room's
// mobs and vendors), with the loading screen's progress.
void CreateVendorNPCs();
// -- The program: a hook, never freed --
// The loading screen CreateVendorNPCs draws (progress in thousandths);
// DrawLoadingScreen with text 13 unless replaced.
extern void (*NPCLoadingScreen)(int progress, int present);
// Lays the actor's entity down dead (a random heading, held at frame 80 of the
// slashing death) and marks a mob a corpse: a mob that is a corpse already.
void ResetMobPose(PlayerCom* actor);
// The same, but the entity falls: the slashing death plays on from frame 4.
void PlayCorpseAnimation(PlayerCom* actor);
