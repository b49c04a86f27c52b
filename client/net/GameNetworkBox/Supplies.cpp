// Supplies: the SUPPLIESINFO table of shops, quests, combinators, containers
// and stores, and the supply opened by the server.

#include <cstdio>
#include <cstring>

#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkInterface.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/world/zone.h"

// Holds the supplies table as a list of supplies, each owning a list of objects, which in turn own
// component lists and extra arrays. LeechSuppliesInfoPacket hands a packet to ReadSuppliesInfo,
// which drops the old table and builds the new one in wire order. The Create and Add functions
// take no parent: they work on the last supply and its current object, so reading must stay
// strictly nested. A failed read leaves the table empty, and pointers handed out by GetSupplyInfo
// die with each reload. CheckSupplyForClass reads the finished table.
SupplyInfo* SupplyList = nullptr;
DWORD SupplyCount = 0;

namespace {

// Least wire sizes: a count larger than the rest of the table can hold is
// refused before anything is allocated.
constexpr std::size_t kSupplyMinSize = 2 + 1 + 4 + 2 + 2 + 2 + 2;
// Counted in read order: id 2, six single bytes, a name of at least one byte, four words, one byte
// and two counts, 22 bytes in all. A field added to ReadObject must be added here too.
constexpr std::size_t kObjectMinSize = 2 + 6 + 1 + 8 + 1 + 2 + 2;
constexpr std::size_t kComponentSize = 6;
constexpr std::size_t kExtraSize = 7;

void FreeComponents(SupplyComponent* c) {
    while (c) {
        SupplyComponent* next = c->next;
        delete c;
        c = next;
    }
}

void FreeObject(SupplyObject* o) {
    FreeComponents(o->components);
    StrFree(&o->name);
    delete[] o->extraWords;
    delete[] o->extraBytes;
    delete[] o->extraValues;
    delete o;
}

void FreeSupply(SupplyInfo* s) {
    for (SupplyObject* o = s->objects; o;) {
        SupplyObject* next = o->next;
        FreeObject(o);
        o = next;
    }
    StrFree(&s->name);
    delete s;
}

// Only the head's tail pointer is kept up to date, so an append needs no walk; the tail of a later
// node must not be used.
template <class T>
void Append(T*& head, T* item) {
    if (!head) {
        head = item;
    } else {
        head->tail->next = item;
    }
    head->tail = item;
}

void ReadObject(PacketReader& in, SupplyObject* o) {
    in.u8(o->byte26);
    in.u8(o->byte59);
    in.u8(o->requiredLevel);
    in.u8(o->byte60);
    in.u8(o->byte35);
    in.u8(o->byte58);
    const char* name = nullptr;
    in.netString(name);
    o->name = name ? StrDup(name) : nullptr;
    in.u16(o->value30);
    in.u16(o->classMask);
    in.u16(o->value36);
    in.u16(o->value56);
    in.u8(o->byte61);
    WORD components = 0;
    in.u16(components);
    if (!in.ok()) return;
    // Each component takes 6 bytes, so with 13 bytes left a count of 2 passes and 3 is refused.
    if (components > in.Remaining() / kComponentSize) return in.Fail(PacketResult::BadCount);
    for (WORD k = 0; k < components; ++k) {
        WORD id = 0;
        DWORD amount = 0;
        in.u16(id);
        in.u32(amount);
        // This lands in o because CreateSupplyObject has just made it current. The wire amount
        // replaces the one set by the call, so a repeated id keeps one node with the last amount.
        AddSupplyComponent(id)->amount = amount;
    }
    WORD extras = 0;
    in.u16(extras);
    if (!in.ok()) return;
    if (extras > in.Remaining() / kExtraSize) return in.Fail(PacketResult::BadCount);
    o->extraCount = extras;
    // At least one element is allocated, so the three arrays are non-null even without extras.
    o->extraWords = new WORD[extras ? extras : 1]{};
    o->extraValues = new DWORD[extras ? extras : 1]{};
    o->extraBytes = new BYTE[extras ? extras : 1]{};
    for (WORD k = 0; k < extras; ++k) {
        in.u16(o->extraWords[k]);
        in.u32(o->extraValues[k]);
        in.u8(o->extraBytes[k]);
    }
    o->lastIndex = static_cast<std::int32_t>(extras) - 1;
}

void ReadSupply(PacketReader& in, SupplyInfo* s) {
    const char* name = nullptr;
    in.netString(name);
    s->name = name ? StrDup(name) : nullptr;
    in.u8(s->byte22);
    in.u8(s->byte17);
    in.u8(s->byte18);
    in.u8(s->type);
    in.u16(s->vendorTextId);
    in.u8(s->byte23);
    in.u8(s->byte24);
    WORD unused = 0;
    in.u16(unused);
    WORD objects = 0;
    in.u16(objects);
    if (!in.ok()) return;
    if (objects > in.Remaining() / kObjectMinSize) return in.Fail(PacketResult::BadCount);
    for (WORD k = 0; k < objects && in.ok(); ++k) {
        WORD id = 0;
        in.u16(id);
        SupplyObject* o = CreateSupplyObject(id);
        // ReadObject can return before it sets lastIndex; -1 then already says that there are no
        // extras.
        o->lastIndex = -1;
        ReadObject(in, o);
    }
}

}  // namespace

SupplyInfo* CreateSupplyInfo(WORD supplyId) {
    auto* s = new SupplyInfo{};
    s->supplyId = supplyId;
    Append(SupplyList, s);
    ++SupplyCount;
    return s;
}

SupplyObject* CreateSupplyObject(WORD objectId) {
    SupplyInfo* s = SupplyList ? SupplyList->tail : nullptr;
    if (!s) return nullptr;
    auto* o = new SupplyObject{};
    o->objectId = objectId;
    Append(s->objects, o);
    ++s->objectCount;
    s->current = o;
    return o;
}

SupplyComponent* AddSupplyComponent(WORD componentId) {
    SupplyInfo* s = SupplyList ? SupplyList->tail : nullptr;
    SupplyObject* o = s ? s->current : nullptr;
    if (!o) return nullptr;
    // A known id is counted up instead of linked twice: adding id 5 twice gives one component with
    // amount 2.
    for (SupplyComponent* c = o->components; c; c = c->next)
        if (c->id == componentId) {
            ++c->amount;
            return o->current = c;
        }
    auto* c = new SupplyComponent{};
    c->id = componentId;
    c->amount = 1;
    Append(o->components, c);
    ++o->componentCount;
    return o->current = c;
}

void FreeSuppliesInfo() {
    for (SupplyInfo* s = SupplyList; s;) {
        SupplyInfo* next = s->next;
        FreeSupply(s);
        s = next;
    }
    SupplyList = nullptr;
    SupplyCount = 0;
}

SupplyInfo* GetSupplyInfo(WORD supplyId) {
    // Ids are not checked for duplicates on creation; the first in list order wins.
    for (SupplyInfo* s = SupplyList; s; s = s->next)
        if (s->supplyId == supplyId) return s;
    return nullptr;
}

PacketResult ReadSuppliesInfo(const BYTE* data, std::size_t size) {
    FreeSuppliesInfo();
    PacketReader in(data, size);
    WORD unused = 0, count = 0;
    in.u16(unused);
    in.u16(count);
    if (in.ok() && count > in.Remaining() / kSupplyMinSize) in.Fail(PacketResult::BadCount);
    for (WORD k = 0; k < count && in.ok(); ++k) {
        WORD id = 0;
        in.u16(id);
        ReadSupply(in, CreateSupplyInfo(id));
    }
    const PacketResult result = in.Finish();
    if (result != PacketResult::Ok) FreeSuppliesInfo();
    return result;
}

int LeechSuppliesInfoPacket(const BYTE* data, DWORD size) {
    const PacketResult result = ReadSuppliesInfo(data, size);
    if (result != PacketResult::Ok) {
        ClientDebugLog("#dERROR #aSUPPLIESINFO refused: %s", PacketResultName(result));
        return 0;
    }
    ClientDebugLog("   [%d] supplies leeched", static_cast<int>(SupplyCount));
    return 1;
}

// Returns 0 when the class may use at least one object at its level, 1 when only the level is
// short, and 2 when no object suits the class or the supply is unknown.
BYTE CheckSupplyForClass(WORD supplyId) {
    const SupplyInfo* supply = GetSupplyInfo(supplyId);
    if (!supply) return 2;
    const BYTE characterClass = ClientCharacter[64];
    float experience = 0;
    // The float sits at the odd offset 77, so its bytes are copied rather than read through a cast
    // pointer.
    std::memcpy(&experience, ClientCharacter + 77, sizeof experience);
    // Without the level hook the level is 0, and only objects with a required level of 0 pass.
    const BYTE level = NetGame.levelFromExperience ? NetGame.levelFromExperience(experience) : 0;
    BYTE result = 2;
    for (const SupplyObject* o = supply->objects; o; o = o->next) {
        // A class past the mask's 16 bits can use nothing.
        if (characterClass >= 16 || !(o->classMask >> characterClass & 1)) continue;
        // For class 3 and mask 0x0028 the shift leaves 5, whose low bit is set, so such an object
        // gets this far.
        if (o->requiredLevel <= level) return 0;
        result = 1;
    }
    return result;
}
