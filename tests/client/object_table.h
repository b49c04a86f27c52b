#pragma once
// An object-type table for the object tests, filled field by field as the
// server's record would fill it, a class table of ten classes, and the
// character record's fields these tests set.

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "Orvane/String.h"
#include "client/gameplay/GameCombat.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "platform/byteorder.h"

namespace object_table {

struct Type {
    WORD id;
    const char* name;
    BYTE objectClass;
    BYTE kind = 0;
    BYTE requiredLevel = 1;
    std::int32_t modifier = 0;
    BYTE weight = 0;
    BYTE flags = 0;
    WORD classMask = 0xFFFF;
    std::initializer_list<std::pair<BYTE, DWORD>> modifiers = {};
    BYTE secondValue = 0;
    WORD companion = 0;
    WORD breakage = 0;
    BYTE weaponKind = 0;
};

// Replaces ObjectInfo with a table of these types (count = highest id + 1).
inline void Load(std::initializer_list<Type> types) {
    FreeObjectTypeList();
    WORD highest = 1;
    for (const Type& t : types) highest = std::max(highest, t.id);
    ObjectInfoCount = static_cast<WORD>(highest + 1);
    ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]();
    for (const Type& t : types) {
        ObjectInfoEntry& e = ObjectInfo[t.id];
        e.id = t.id;
        e.name = t.name ? StrDup(t.name) : nullptr;
        e.imageName = StrDup((std::string("objeto") + std::to_string(t.id) + ".PCX").c_str());
        e.objectClass = t.objectClass;
        e.kind = t.kind;
        e.requiredLevel = t.requiredLevel;
        e.value = static_cast<DWORD>(t.modifier);
        e.byte36 = t.weight;
        e.flags = t.flags;
        e.allowedClasses = t.classMask;
        e.actionCost = t.secondValue;
        e.ammunitionId = t.companion;
        e.value40 = t.breakage;
        e.byte44 = t.weaponKind;
        int i = 0;
        for (const auto& [kind, amount] : t.modifiers) e.modifiers[i++] = {kind, amount};
    }
}

// Ten classes "Guerrero0".."Guerrero9" style names (male "Xo", female "Xa"),
// six statistics and three skills; class 2 cannot use skill 1.
inline void LoadClasses() {
    FreeClassInfo();
    static const char* kNames[10] = {"Guerrer", "Mag", "Ladron", "Cazador", "Monj",
                                     "Bardo", "Herrer", "Alquimist", "Marin", "Pastor"};
    for (const char* n : kNames) {
        ClassInfo c;
        c.male = std::string(n) + "o";
        c.female = std::string(n) + "a";
        c.skills = {{10, 0, 0, 0}, {10, 0, 0, 0}, {10, 0, 0, 0}};
        ClassTable.push_back(c);
    }
    ClassTable[2].skills[1].first = 65535;
    ClassCount = 10;
    StatNames = {"FUERZA", "AGILIDAD", "TEMPLE", "INGENIO", "CARISMA", "ASTUCIA"};
    SkillNames = {"ESPADA", "ALQUIMIA", "PESCA"};
    StatNameCount = 6;
    SkillNameCount = 3;
}

// The character: its class, sex (1 man) and level.
inline void SetCharacter(BYTE characterClass, BYTE sex, BYTE level) {
    ClientCharacter[64] = characterClass;
    ClientCharacter[41] = sex;
    plat::StoreF32(ClientCharacter + 77, ExperienceForLevel(level));
}
inline void SetSlot(std::size_t at, WORD id) { plat::StoreU16(ClientCharacter + at, id); }

}  // namespace object_table
