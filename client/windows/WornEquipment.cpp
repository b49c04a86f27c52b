// The equipment slots of the character record: one wear and one remove
// request per slot, and the bonuses of the worn armour. The server decides;
// the client only checks the level before asking.

#include "client/windows/WornEquipment.h"

#include <cstddef>

#include "ZRN2Library/ZRN2.h"
#include "client/windows/ObjectRows.h"
#include "client/windows/GameObjectTypes.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/windows/ChatWindow.h"
#include "platform/byteorder.h"

namespace {

namespace C = ClientGamePacket;

// Wear and remove requests run off one table: a row ties an offset in ClientCharacter to an object
// class, two packet types and two log texts, and the public request functions pass a row index to
// Wear or Remove. Neither writes ClientCharacter, so a slot reads the same after a request until
// something else updates the record. The bonus sums and IsObjectEquipped read the same slot ids
// through SlotObject, and the bonuses then come from the modifiers in ObjectInfo.
struct Slot {
    std::size_t at;  // the slot's object id in the character record
    BYTE objectClass;
    WORD wear, remove;
    const char* wearLog;
    const char* removeLog;
};

// The values index kSlots, so both must keep the same order. kArmourSlots equals kShirt, which is
// 7, so loops below it cover kHead to kWaist and leave out the shirt and the trousers; a new
// armour slot belongs before kShirt.
enum SlotIndex { kHead, kChest, kLegs, kFeet, kArms, kHands, kWaist, kShirt, kTrousers, kArmourSlots = kShirt };

// Rows stand in SlotIndex order; a row out of place would send another slot's packet and read
// another slot's id. The class in the second column is checked by Remove, not by Wear.
constexpr Slot kSlots[] = {
    {120, 12, C::PUTHEADARMOR, C::REMOVEHEADARMOR, "Petición PUTHEADARMOR con %s", "Petición REMOVEHEADARMOR"},
    {130, 11, C::PUTCHESTARMOR, C::REMOVECHESTARMOR, "Petición PUTCHESTARMOR con %s", "Petición REMOVECHESTARMOR"},
    {140, 10, C::PUTLEGSARMOR, C::REMOVELEGSARMOR, "Petición PUTLEGSARMOR con %s", "Petición REMOVELEGSARMOR"},
    {150, 13, C::PUTFEETARMOR, C::REMOVEFEETARMOR, "Petición PUTFEETARMOR con %s", "Petición REMOVEFEETARMOR"},
    {160, 14, C::PUTARMSARMOR, C::REMOVEARMSARMOR, "Petición PUTARMSARMOR con %s", "Petición REMOVEARMSARMOR"},
    {170, 15, C::PUTHANDSARMOR, C::REMOVEHANDSARMOR, "Petición PUTHANDSARMOR con %s", "Petición REMOVEHANDSARMOR"},
    {180, 16, C::PUTWAISTARMOR, C::REMOVEWAISTARMOR, "Petición PUTWAISTARMOR con %s", "Petición REMOVEWAISTARMOR"},
    {292, 20, C::PUTWEARCHEST, C::REMOVEWEARCHEST, "Petición PUTWEARCHEST con %s", "Petición REMOVEWEARCHEST"},
    {302, 21, C::PUTWEARLEGS, C::REMOVEWEARLEGS, "Petición PUTWEARLEGS con %s", "Petición REMOVEWEARLEGS"},
};

// Byte offset of a float in the packed record; it is odd, so the value is loaded with LoadF32
// rather than through a float pointer.
constexpr std::size_t kExperienceAt = 77;

WORD SlotObject(const Slot& s) { return plat::LoadU16(ClientCharacter + s.at); }

void Wear(SlotIndex index, WORD id) {
    // An id without a list entry ends the request silently, with no packet and no log.
    const ObjectInfoEntry* r = FindObjectTypeInList(id);
    if (!r) return;
    // The level is worked out from the experience at each request, so it follows the record
    // without a copy to keep in step.
    const BYTE level = LevelFromExperience(plat::LoadF32(ClientCharacter + kExperienceAt));
    // An equal level passes: an object requiring level 10 is requested at level 10 and refused at
    // level 9.
    if (r->requiredLevel > level) return;
    const Slot& s = kSlots[index];
    // The payload is the two-byte object id alone; the slot is told by the packet type.
    PacketWriter w;
    w.u16(id);
    SendGamePayload(NETCMD_SENDSERVER, s.wear, w.bytesOut());
    ClientDebugLog(s.wearLog, r->name ? r->name : "");
}

// The object is looked up from the slot itself, so the caller passes no id, and the lookup must
// succeed before anything is shown or sent.
void Remove(SlotIndex index) {
    const Slot& s = kSlots[index];
    const ObjectInfoEntry* r = FindObjectTypeInList(SlotObject(s));
    if (!r || r->objectClass != s.objectClass) return;
    // The chat line appears when the request is made, before any answer from the server.
    ChatPrintf(0, GetFormat(263, "%s"), r->name ? r->name : "");
    SendGamePayload(NETCMD_SENDSERVER, s.remove, {});
    ClientDebugLog("%s", s.removeLog);
}

// The object type's record for the bonus questions; type 0 has no modifiers.
const ObjectInfoEntry* Record(WORD id) { return ObjectInfo && id < ObjectInfoCount ? &ObjectInfo[id] : nullptr; }

// The first modifier of the kind wins: with amounts 5 and 3 of the same kind the result is 5, not
// 8. An id outside the table gives 0, the same as an object without that modifier.
DWORD FirstModifier(WORD id, int kind) {
    const ObjectInfoEntry* r = Record(id);
    if (!r) return 0;
    for (const ObjectModifier& m : r->modifiers)
        if (m.kind == kind) return m.amount;
    return 0;
}

}  // namespace

void SendPutHeadArmor(WORD id) { Wear(kHead, id); }
void SendPutChestArmor(WORD id) { Wear(kChest, id); }
void SendPutLegsArmor(WORD id) { Wear(kLegs, id); }
void SendPutFeetArmor(WORD id) { Wear(kFeet, id); }
void SendPutArmsArmor(WORD id) { Wear(kArms, id); }
void SendPutHandsArmor(WORD id) { Wear(kHands, id); }
void SendPutWaistArmor(WORD id) { Wear(kWaist, id); }
void SendPutWearChest(WORD id) { Wear(kShirt, id); }
void SendPutWearLegs(WORD id) { Wear(kTrousers, id); }
void SendRemoveHeadArmor() { Remove(kHead); }
void SendRemoveChestArmor() { Remove(kChest); }
void SendRemoveLegsArmor() { Remove(kLegs); }
void SendRemoveFeetArmor() { Remove(kFeet); }
void SendRemoveArmsArmor() { Remove(kArms); }
void SendRemoveHandsArmor() { Remove(kHands); }
void SendRemoveWaistArmor() { Remove(kWaist); }
void SendRemoveWearChest() { Remove(kShirt); }
void SendRemoveWearLegs() { Remove(kTrousers); }

// Kinds 1..99 are attributes + 1, so attribute 99 and above has no modifier.
DWORD GetObjectStatBonus(WORD id, BYTE attribute) {
    // Attribute 0 asks for kind 1 and attribute 98 for kind 99; attribute 99 would become kind
    // 100, which is skill 0, so the limit keeps the two ranges apart.
    return attribute < 99 ? FirstModifier(id, attribute + 1) : 0;
}
// Kinds 100..255 are skills + 100.
DWORD GetObjectSkillBonus(WORD id, BYTE skill) { return skill <= 155 ? FirstModifier(id, skill + 100) : 0; }

// Adds one amount per slot, so an id that stands in two slots counts twice, and a slot without a
// matching modifier adds 0.
DWORD SumWornStatBonus(BYTE attribute) {
    DWORD sum = 0;
    for (int i = 0; i < kArmourSlots; ++i) sum += GetObjectStatBonus(SlotObject(kSlots[i]), attribute);
    return sum;
}

DWORD SumWornSkillBonus(BYTE skill) {
    DWORD sum = 0;
    for (int i = 0; i < kArmourSlots; ++i) sum += GetObjectSkillBonus(SlotObject(kSlots[i]), skill);
    return sum;
}

bool IsObjectEquipped(WORD id) {
    // Id 0 means no object here; without this test it would match a slot that stores 0.
    if (!id) return false;
    for (int i = 0; i < kArmourSlots; ++i)
        if (SlotObject(kSlots[i]) == id) return true;
    return false;
}

int GetPlayerStat(BYTE index) {
    // Offsets by attribute index, not in record order: index 0 reads at 67, index 1 at 75 and
    // index 5 at 65. Sorting them would swap the attributes.
    static constexpr std::size_t kAt[6] = {67, 75, 73, 71, 69, 65};
    if (index < 6) return plat::LoadU16(ClientCharacter + kAt[index]);
    // This value is four bytes wide, unlike the two-byte attributes, so it cannot join the table
    // above.
    if (index == 6) return static_cast<int>(plat::LoadU32(ClientCharacter + 52));
    return 0;
}
