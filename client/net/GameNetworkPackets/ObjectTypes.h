#pragma once
// The object-type table the server sends once per main game in OBJECTSINFO:
// the unpacked record on the wire (read and written field by field) and the
// table indexed by object id that the game windows, the combat code and the
// supplies read.

#include <cstddef>
#include <vector>

#include "client/net/GameNetworkPackets/PacketIO.h"
#include "platform/types.h"

struct BLOCK;

constexpr int kObjectModifierSlots = 5;
// Ids run up to 65534: the table's u16 entry count is the highest id + 1.
constexpr WORD kMaxObjectId = 0xFFFE;

struct ObjectModifier {
    static constexpr std::size_t kMinSize = 5;
    BYTE kind;
    DWORD amount;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u8(r.kind); io.u32(r.amount); }
};

// One entry of ObjectInfo, indexed by its id; ids the packet does not list
// stay zero-filled.
struct ObjectInfoEntry {
    void* next;  // list links, left 0: the table is freed as an array
    void* prev;
    WORD id;
    char* name;       // heap text
    char* imageName;  // heap text, "<graphic>.PCX"
    BYTE objectClass;    // 1 weapon; 2 and 4 chemical (4 its own ammunition)
    BYTE requiredLevel;
    BYTE actionCost;     // action points of a use in a fight
    BYTE kind;
    DWORD value;         // read as signed by combat
    DWORD basePrice;
    BYTE byte36;
    WORD ammunitionId;   // 0 none
    WORD value40;        // 1000: counted by its own number on the combat panel
    WORD value42;
    BYTE byte44;
    BYTE byte45;
    BYTE flags;          // bit 0 unique, bit 1 cannot be stored or sold
    WORD allowedClasses; // bit n: class n may use it
    ObjectModifier modifiers[kObjectModifierSlots];
    BLOCK* image;        // loaded by the game windows
};

// ---- One game: read from OBJECTSINFO, freed by FreeObjectTypeList (FreeMainGame) ----
// The table and its entry count (highest id + 1; 0 and null before OBJECTSINFO).
extern ObjectInfoEntry* ObjectInfo;
extern WORD ObjectInfoCount;

// ---- The unpacked OBJECTSINFO on the wire ----

// A graphic name: a u8 length counting the NUL, 0 for none.
struct ObjectGraphicName {
    static constexpr std::size_t kMinSize = 1;
    const char* name;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.netString(r.name); }
};

// One object record: the id, the name, 27 fixed bytes and the modifiers.
struct ObjectTypeRecord {
    static constexpr std::size_t kMinSize = 2 + 1 + 27;
    WORD id;
    const char* name;
    WORD graphic;
    BYTE objectClass, requiredLevel, actionCost, kind;
    DWORD value;
    DWORD basePrice;
    BYTE byte36;
    WORD ammunitionId, value40, value42;
    BYTE flags;
    WORD allowedClasses;
    BYTE byte45, byte44;
    std::vector<ObjectModifier> modifiers;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u16(r.id);
        io.check(r.id <= kMaxObjectId);
        io.netString(r.name);
        io.u16(r.graphic);
        io.u8(r.objectClass); io.u8(r.requiredLevel); io.u8(r.actionCost); io.u8(r.kind);
        io.u32(r.value); io.u32(r.basePrice); io.u8(r.byte36);
        io.u16(r.ammunitionId); io.u16(r.value40); io.u16(r.value42);
        io.u8(r.flags); io.u16(r.allowedClasses); io.u8(r.byte45); io.u8(r.byte44);
        BYTE n = 0;
        io.count8(n, r.modifiers);
        io.items(r.modifiers, n);
    }
};

struct ObjectsInfoData {
    std::vector<ObjectGraphicName> graphics;
    std::vector<ObjectTypeRecord> records;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        WORD g = 0;
        DWORD n = 0;
        io.count16(g, r.graphics);
        io.items(r.graphics, g);
        io.count32(n, r.records);
        io.items(r.records, n);
    }
};

enum class ObjectTypesResult {
    Ok,
    Malformed,   // the bytes are not a whole record (see the packet result)
    NoRecords,   // N = 0
    BadGraphic,  // a record's graphic index names no graphic
};

// The record count, and what went wrong for the log line and the fatal message.
struct ObjectTypesReport {
    DWORD records = 0;
    PacketResult packet = PacketResult::Ok;
    WORD id = 0;                // BadGraphic: the record's id and name
    const char* name = nullptr;
};

// Builds the table from the unpacked record into *table and *count (null and
// 0 when the highest id is 0); nothing is kept on failure. The later of two
// records with one id fills the entry; modifiers past the fifth are skipped.
ObjectTypesResult BuildObjectTypes(const BYTE* data, std::size_t size, ObjectInfoEntry** table, WORD* count,
                                   ObjectTypesReport* report);
// Frees a table built above with its texts and loaded pictures.
void FreeObjectTypes(ObjectInfoEntry* table, WORD count);

// Reads the unpacked OBJECTSINFO into ObjectInfo (an earlier table is freed
// first). No records, a graphic index that names no graphic and bytes that
// are not a whole record end the game.
void LeechObjectsInfoPacket(const BYTE* data, std::size_t size);
// Frees ObjectInfo with its texts and pictures (FreeObjectTypes at the end of
// the main game).
void FreeObjectTypeList();
