// The narration of a fight: one chat line per blow, built from language
// templates chosen by who struck whom, with what and how it went; the lines
// an NPC fighter says now and then; and the ammunition queries of the
// combat objects. Every template reaches snprintf through GetFormat, so a
// text whose conversions differ from the arguments never formats them.

#include "client/gameplay/GameCombat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameObjects.h"
#include "client/gameplay/Relations.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemLists.h"
#include "client/world/zone.h"
#include "platform/profile.h"
#include "platform/rand.h"

namespace {

// A narration line is composed in a buffer of this size, and snprintf cuts what does not fit. The
// formatters start from an empty line and leave it empty when no template applies, which the
// printing functions take as nothing to say. They read the damaged and target fighters from
// Combat, so the packet handler has to set those indexes before it asks for a line.
constexpr std::size_t kLine = 512;

// Object 0 stands for no object, so it gets no entry, just like an id beyond the table or a table
// that is not loaded. Callers must test for null.
const ObjectInfoEntry* Info(WORD object) {
    return object && object < ObjectInfoCount && ObjectInfo ? &ObjectInfo[object] : nullptr;
}
const char* NameOf(WORD object) {
    const ObjectInfoEntry* o = Info(object);
    return o && o->name ? o->name : "";
}
// Takes unresolved indexes such as -1 and gives an empty text for them, so the result can go
// straight to a %s.
const char* Name(int index) {
    if (index < 0 || index >= kFighterRecords) return "";
    const char* t = CombatPlayers[index].nameLabel.text.Text();
    return t ? t : "";
}

// A capitalised copy of a fighter's name (CapitalizeFirstLetter's buffer is shared).
struct Capital {
    std::string text;
    explicit Capital(int index) {
        const char* t = CapitalizeFirstLetter(Name(index));
        text = t ? t : "";
    }
    const char* c_str() const { return text.c_str(); }
};

// The upper bound leaves out the local player's record as well as indexes outside the table.
bool IsNpc(int index) {
    return index >= 0 && index < kLocalFighter && CombatPlayers[index].entry.kind != 0;
}

// An object of class 4 is its own ammunition, so its own stack is looked up; other objects name
// theirs in ammunitionId. Null means either that the object needs none or that the inventory holds
// none.
InvItem* AmmunitionItem(WORD object) {
    const ObjectInfoEntry* o = Info(object);
    if (!o) return nullptr;
    const WORD ammo = o->objectClass == 4 ? object : o->ammunitionId;
    return ammo ? FindInvItem(InventoryItems, ammo) : nullptr;
}

}  // namespace

bool UsesAmmunition(WORD object) {
    const ObjectInfoEntry* o = Info(object);
    return o && (o->objectClass == 4 || o->ammunitionId != 0);
}

bool EntryUsesAmmunition(const FightItem* item) { return item && UsesAmmunition(static_cast<WORD>(item->id)); }

// Zero has two meanings here, no ammunition left and no ammunition needed. A caller that must tell
// them apart asks EntryUsesAmmunition first, as DoCombatAttack does.
DWORD GetAmmunitionCount(const FightItem* item) {
    if (!EntryUsesAmmunition(item)) return 0;
    const InvItem* i = AmmunitionItem(static_cast<WORD>(item->id));
    return i ? i->count : 0;
}

DWORD GetCombatItemCount(WORD object) {
    const ObjectInfoEntry* o = Info(object);
    if (!o) return 0;
    if (UsesAmmunition(object)) {
        const InvItem* i = AmmunitionItem(object);
        return i ? i->count : 0;
    }
    // Objects without ammunition are counted by their own stack if value40 is 1000; for the rest
    // the answer is 0 even when the player owns some.
    if (o->value40 == 1000) {
        const InvItem* i = FindInvItem(InventoryItems, object);
        return i ? i->count : 0;
    }
    return 0;
}

void ConsumeAmmunition(WORD object) {
    if (!UsesAmmunition(object)) return;
    InvItem* i = AmmunitionItem(object);
    if (!i) return;
    // The test keeps an unsigned count of 0 from wrapping. A stack of 1 drops to 0 and is unlinked
    // on the next line, so the item pointer must not be used after that.
    if (i->count > 0) --i->count;
    if (i->count == 0) UnlinkInvItem(&InventoryItems, &InventoryItemCount, i);
}

void PrintAttackNarration(int attacker, WORD object, int damage, BYTE result, WORD flags, BYTE hitPlace) {
    // The caller must have set DamagedIndex already, because the blow can land on someone other
    // than the target.
    const int damaged = Combat.DamagedIndex;
    // Filter 8 silences the blow's own line, while the NPC's remark below is outside this test and
    // can still appear.
    if (!IsChatFilterSet(8)) {
        char line[kLine] = "";
        const ObjectInfoEntry* o = Info(object);
        // Bare hands and class 1 objects are told as blows, everything else by the effect of the
        // object. An id without a table entry takes the second way, which leaves the line empty
        // and prints nothing.
        if (object == 0 || (o && o->objectClass == 1))
            FormatAttackNarration(attacker, object, damage, result, flags, hitPlace, line, sizeof line);
        else
            FormatObjectNarration(attacker, object, damage, line, sizeof line);
        if (line[0]) ChatPrintf(0, "%s", line);
    }
    if (damaged != kLocalFighter && IsNpc(damaged)) LoadNpcTexts(damaged);
}

void FormatAttackNarration(int attacker, WORD object, int damage, BYTE result, WORD flags, BYTE hitPlace,
                           char* buffer, std::size_t size) {
    if (!buffer || !size) return;
    buffer[0] = 0;
    const int H = Combat.DamagedIndex, T = Combat.TargetIndex, A = attacker;
    // Places 0 to 6 select texts 621 to 627, so place 3 reads text 624. A higher value gives an
    // empty place instead of an unrelated text.
    const char* place = hitPlace <= 6 ? GetText(621 + hitPlace) : "";
    const char* word = "";
    bool dodge = false;
    switch (result) {
    case 0: break;
    case 8: dodge = true; break;
    case ATTACK_STUN: case ATTACK_DEEPCUT: case ATTACK_BLEEDINGWOUND: case ATTACK_MORTALFIST:
        // The four special results map to consecutive texts starting at 632, so the order of their
        // constants and of the language texts must stay matched.
        word = GetText(632 + (result - ATTACK_STUN));
        break;
    default:
        // Flag 1 outranks the others. Without it the word depends on whether the local player is
        // the one hurt and on flag 8, which marks a blow that fell on its own attacker.
        if (flags & 1) word = GetText(344);
        else if (H == kLocalFighter) word = GetText((flags & 8) ? 629 : 472);
        else word = GetText((flags & 8) ? 631 : 471);
        break;
    }
    const char* weapon = object ? NameOf(object) : GetText(328);
    const ObjectInfoEntry* o = Info(object);
    // What makes a blow ranged is that the object needs separate ammunition, and this picks
    // between two parallel sets of templates below.
    const bool ranged = object && o && o->ammunitionId != 0;
    const bool self = (flags & 8) != 0;
    if (A == kLocalFighter) {
        // The local player's templates take no attacker name. Zero damage is tested first, so such
        // a blow is told as a miss or a dodge whatever its result code says.
        const char* miss = GetText(dodge ? 326 : 325);
        if (damage == 0)
            std::snprintf(buffer, size, GetFormat(ranged ? 324 : 329, "%s%s%s%s"), Name(H), place, weapon, miss);
        else if (!ranged && self)
            std::snprintf(buffer, size, GetFormat(628, "%s%s%s%s%d"), Name(T), place, weapon, word, damage);
        else
            std::snprintf(buffer, size, GetFormat(ranged ? 323 : 327, "%s%s%s%s%d"), Name(H), place, weapon, word,
                          damage);
        return;
    }
    // The copy must live until snprintf has run, since a.c_str() points into it. The remaining
    // templates take the attacker's name as their first argument.
    const Capital a(A);
    if (H == kLocalFighter) {
        const char* miss = GetText(dodge ? 334 : 333);
        if (damage == 0)
            std::snprintf(buffer, size, GetFormat(ranged ? 332 : 336, "%s%s%s%s"), a.c_str(), place, weapon, miss);
        else
            std::snprintf(buffer, size, GetFormat(ranged ? 331 : 335, "%s%s%s%s%d"), a.c_str(), place, weapon, word,
                          damage);
        return;
    }
    const char* miss = GetText(dodge ? 340 : 333);
    if (damage == 0)
        std::snprintf(buffer, size, GetFormat(ranged ? 339 : 342, "%s%s%s%s%s"), a.c_str(), Name(H), place, weapon,
                      miss);
    else if (!ranged && self)
        std::snprintf(buffer, size, GetFormat(630, "%s%s%s%s%s%d"), a.c_str(), Name(T), place, weapon, word, damage);
    else
        std::snprintf(buffer, size, GetFormat(ranged ? 338 : 341, "%s%s%s%s%s%d"), a.c_str(), Name(H), place, weapon,
                      word, damage);
}

// The damage argument is ignored: the number told is the object's own value from the table, and
// its sign decides the wording.
void FormatObjectNarration(int attacker, WORD object, int, char* buffer, std::size_t size) {
    if (!buffer || !size) return;
    buffer[0] = 0;
    const ObjectInfoEntry* o = Info(object);
    if (!o) return;
    const int H = Combat.DamagedIndex, A = attacker;
    const char* X = GetObjectAttributeText(object);
    const int V = static_cast<std::int32_t>(o->value);
    // -V of the lowest value would not fit: it stays as it is.
    const int absV = V < 0 && V != INT32_MIN ? -V : V;
    const char* N = NameOf(object);
    // Class 4 objects print the signed value and do not name the attacker.
    if (o->objectClass == 4) {
        if (H == kLocalFighter) std::snprintf(buffer, size, GetFormat(822, "%s%d%s"), N, V, X);
        else std::snprintf(buffer, size, GetFormat(823, "%s%s%d%s"), Name(H), N, V, X);
        return;
    }
    // A negative value picks the even template and any other the odd one, and the number is
    // printed without its sign. A value of -15 used by the local player on another fighter gives
    // template 826 with 15.
    const bool neg = V < 0;
    if (A == kLocalFighter && H == kLocalFighter)
        std::snprintf(buffer, size, GetFormat(neg ? 824 : 825, "%s%d%s"), N, absV, X);
    else if (A == kLocalFighter)
        std::snprintf(buffer, size, GetFormat(neg ? 826 : 827, "%s%s%d%s"), N, Name(H), absV, X);
    else if (H == kLocalFighter)
        std::snprintf(buffer, size, GetFormat(neg ? 828 : 829, "%s%s%d%s"), Name(A), N, absV, X);
    else
        std::snprintf(buffer, size, GetFormat(neg ? 830 : 831, "%s%s%s%d%s"), Name(A), Name(H), N, absV, X);
}

void FormatEffectNarration(int attacker, BYTE result, int amount) {
    const int H = Combat.DamagedIndex, A = attacker;
    char line[kLine] = "";
    // Results outside the effect codes are dropped here, before any template number is computed
    // from them.
    if (result < ATTACK_DISARMSUCCESSFUL ||
        (result > ATTACK_TAUNTFAILED && result != ATTACK_DAMAGEOVERTIME && result != ATTACK_WOUNDCLOSED))
        return;
    if (A == kLocalFighter) {
        // The offset from the first effect code is added to 996, so the disarm and taunt codes
        // have to stay consecutive and in the order of the texts. The other two branches do the
        // same from 1001 and 1005.
        if (result >= ATTACK_DISARMSUCCESSFUL && result <= ATTACK_TAUNTFAILED)
            std::snprintf(line, sizeof line, GetFormat(996 + (result - ATTACK_DISARMSUCCESSFUL), "%s"), Name(H));
        else if (result == ATTACK_DAMAGEOVERTIME)
            std::snprintf(line, sizeof line, GetFormat(1000, "%s%d"), Name(H), amount);
    } else if (H == kLocalFighter) {
        // A taunt aimed at the local player gives no line, since this branch covers disarming,
        // damage over time and a closed wound.
        if (result == ATTACK_DISARMSUCCESSFUL || result == ATTACK_DISARMFAILED)
            std::snprintf(line, sizeof line, GetFormat(1001 + (result - ATTACK_DISARMSUCCESSFUL), "%s"), Name(A));
        else if (result == ATTACK_DAMAGEOVERTIME)
            std::snprintf(line, sizeof line, GetFormat(1003, "%d"), amount);
        else if (result == ATTACK_WOUNDCLOSED)
            std::snprintf(line, sizeof line, GetFormat(1004, "%d"), amount);
    } else {
        if (result >= ATTACK_DISARMSUCCESSFUL && result <= ATTACK_TAUNTFAILED)
            std::snprintf(line, sizeof line, GetFormat(1005 + (result - ATTACK_DISARMSUCCESSFUL), "%s%s"), Name(A),
                          Name(H));
        else if (result == ATTACK_DAMAGEOVERTIME)
            std::snprintf(line, sizeof line, GetFormat(1009, "%s%d"), Name(H), amount);
    }
    // Some pairs of result and roles have no template, for example a closed wound when the local
    // player is the attacker. The line is then still empty and is not printed.
    if (line[0]) ChatPrintf(0, "%s", line);
    if ((result == ATTACK_DISARMSUCCESSFUL || result == ATTACK_TAUNTSUCCESSFUL) && H != kLocalFighter && IsNpc(H))
        LoadNpcTexts(H);
}

void LoadNpcTexts(int index) {
    // The draw is from 1 to 9999 and goes on up to 1000, so about one call in ten speaks. It comes
    // first so that the other calls read no file.
    const int r = 1 + rand() % 9999;
    if (r > 1000 || index < 0 || index >= kFighterRecords) return;
    PlayerCom* mob = GetMobPlayerCom(CombatPlayers[index].entry.netId);
    const NPCType* type = mob && mob->mob ? GetNPCType(mob->mob->info) : nullptr;
    if (!type) return;
    char file[260], section[16], value[260];
    std::snprintf(file, sizeof file, "%s%sLANGUAGES\\%s_Lan_NpcTxt.ini", "", "DATA\\CONFIG\\", LanguageCode);
    // The section is the NPC type's aspect number, so types that share an aspect share their
    // lines.
    std::snprintf(section, sizeof section, "%d", static_cast<int>(type->aspectId));
    GetPrivateProfileStringA(section, "n", "0", value, 16, file);
    // A missing section or count yields the default "0" and ends here, as does a stored count that
    // begins with that digit.
    if (value[0] == '0') return;
    const int n = std::atoi(value);
    // One line or none (n below 2) leaves no line to choose.
    if (n < 2) return;
    // The choice runs from 1 to n - 1: a count of 5 picks one of the keys 1 to 4.
    const int k = 1 + rand() % (n - 1);
    char key[16];
    std::snprintf(key, sizeof key, "%d", k);
    GetPrivateProfileStringA(section, key, "-", value, 256, file);
    // The default "-" marks a missing key, so a stored line that begins with a dash stays unspoken
    // too.
    if (value[0] == '-') return;
    const char* line = FormatChatLine(Name(index), value);
    ConsolePrint("%s", line);
    ChatPrintf(0, "%s", line);
}
