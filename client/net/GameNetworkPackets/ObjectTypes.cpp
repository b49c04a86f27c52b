// The object-type table from the unpacked OBJECTSINFO.

#include "client/net/GameNetworkPackets/ObjectTypes.h"

#include <algorithm>
#include <cstdio>

#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"

// Turns the unpacked OBJECTSINFO bytes into an array indexed by object id and owns the global copy
// of it. LeechObjectsInfoPacket frees the current table, then has BuildObjectTypes parse the bytes
// into a temporary ObjectsInfoData, check the graphics and fill the array. The parsed records
// merely borrow their texts, so FillEntry duplicates them on the heap. Pointer and count belong
// together: FreeObjectTypes needs both to release what the entries own.
ObjectInfoEntry* ObjectInfo = nullptr;
WORD ObjectInfoCount = 0;

namespace {

void FillEntry(ObjectInfoEntry& e, const ObjectTypeRecord& r, const char* graphic) {
    StrFree(&e.name);  // a later record with the same id replaces the earlier
    StrFree(&e.imageName);
    // Clears the two pointers just freed and zeroes the modifier slots that the new record may not
    // fill.
    e = ObjectInfoEntry{};
    e.id = r.id;
    e.name = StrDup(r.name);
    char imageName[300];
    std::snprintf(imageName, sizeof imageName, "%s.PCX", graphic);
    e.imageName = StrDup(imageName);
    e.objectClass = r.objectClass;
    e.requiredLevel = r.requiredLevel;
    e.actionCost = r.actionCost;
    e.kind = r.kind;
    e.value = r.value;
    e.basePrice = r.basePrice;
    e.byte36 = r.byte36;
    e.ammunitionId = r.ammunitionId;
    e.value40 = r.value40;
    e.value42 = r.value42;
    e.byte44 = r.byte44;
    e.byte45 = r.byte45;
    e.flags = r.flags;
    e.allowedClasses = r.allowedClasses;
    // Seven modifiers on the wire give min(7, 5) = 5; two give 2, and slots 2 to 4 stay zero.
    const std::size_t kept = std::min<std::size_t>(r.modifiers.size(), kObjectModifierSlots);
    std::copy_n(r.modifiers.begin(), kept, e.modifiers);
}

}  // namespace

ObjectTypesResult BuildObjectTypes(const BYTE* data, std::size_t size, ObjectInfoEntry** table, WORD* count,
                                   ObjectTypesReport* report) {
    *table = nullptr;
    *count = 0;
    *report = ObjectTypesReport{};
    ObjectsInfoData info;
    report->packet = ReadPacket(data, size, info);
    if (report->packet != PacketResult::Ok) return ObjectTypesResult::Malformed;
    report->records = static_cast<DWORD>(info.records.size());
    if (info.records.empty()) return ObjectTypesResult::NoRecords;
    WORD highest = 0;
    for (const ObjectTypeRecord& r : info.records) highest = std::max(highest, r.id);
    // Records exist but carry id 0, so this is a success with a null table, for which the caller
    // prints no count.
    if (highest == 0) return ObjectTypesResult::Ok;
    // Every graphic is checked before anything is allocated, so a bad record
    // leaves nothing behind.
    for (const ObjectTypeRecord& r : info.records) {
        // The index is zero-based: three graphics allow 0 to 2. An entry sent with length 0 has a
        // null name and is refused too.
        if (r.graphic >= info.graphics.size() || !info.graphics[r.graphic].name) {
            report->id = r.id;
            report->name = r.name ? r.name : "";
            return ObjectTypesResult::BadGraphic;
        }
    }
    const DWORD entries = DWORD{highest} + 1;  // highest <= 65534, so the count fits its u16
    // The parentheses zero-fill the array, so FillEntry finds null texts on an id's first record.
    auto* out = new ObjectInfoEntry[entries]();
    for (const ObjectTypeRecord& r : info.records) FillEntry(out[r.id], r, info.graphics[r.graphic].name);
    *table = out;
    *count = static_cast<WORD>(entries);
    return ObjectTypesResult::Ok;
}

void FreeObjectTypes(ObjectInfoEntry* table, WORD count) {
    if (!table) return;
    for (WORD i = 0; i < count; ++i) {
        StrFree(&table[i].name);
        StrFree(&table[i].imageName);
        FreeBlock(table[i].image);
        table[i].image = nullptr;
    }
    delete[] table;
}

void LeechObjectsInfoPacket(const BYTE* data, std::size_t size) {
    // Must come first: BuildObjectTypes nulls the pointer it is given at once, which would lose
    // the old table.
    FreeObjectTypeList();
    ObjectTypesReport report;
    switch (BuildObjectTypes(data, size, &ObjectInfo, &ObjectInfoCount, &report)) {
        case ObjectTypesResult::Ok:
            if (ObjectInfo) ClientDebugLog("   [%d] object types leeched, MaxID[%d]", static_cast<int>(report.records),
                               ObjectInfoCount - 1);
            return;
        case ObjectTypesResult::Malformed:
            ClientDebugLog("#dERROR #aOBJECTSINFO refused: %s", PacketResultName(report.packet));
            // AbortGame does not return, so these cases need no break.
            AbortGame(GetText(6), GetFormat(115, "%s"), "ClientGameProc[OBJECTSINFO]");
        case ObjectTypesResult::NoRecords:
            AbortGame(GetText(6), GetFormat(115, "%s"), "LeechObjectsInfoPacket");
        case ObjectTypesResult::BadGraphic:
            AbortGame("ERROR", "NULL gfxname for objectID [%d] <%s>", report.id, report.name);
    }
}

void FreeObjectTypeList() {
    FreeObjectTypes(ObjectInfo, ObjectInfoCount);
    ObjectInfo = nullptr;
    ObjectInfoCount = 0;
}
