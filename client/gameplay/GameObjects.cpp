// The object types as the game uses them, the use and loss requests, and
// what the client does when the server confirms a use.

#include "client/gameplay/GameObjects.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Orvane/Ident.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameplayHooks.h"
#include "client/windows/ObjectRows.h"
#include "client/gameplay/GameCombat.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemLists.h"
#include "client/windows/TextWindows.h"
#include "client/windows/WornEquipment.h"
#include "platform/byteorder.h"

namespace {

// A game set's table through its hook: joined or hosted (nothing without the hook).
void JoinOrHostTable(void (*joinOrHost)(const char* hostName)) {
    if (joinOrHost) joinOrHost(nullptr);
}

constexpr char kObjectFolder[] = "DATA\\OBJETOS\\";
// Byte offsets into the ClientCharacter record. Its numbers go through the plat::Load and
// plat::Store helpers because an offset such as 77 is not a multiple of four, so a float there
// cannot be read through a plain pointer.
constexpr std::size_t kSexAt = 41, kMaxHealthAt = 52, kClassAt = 64, kExperienceAt = 77, kLightFlagAt = 274,
                      kHealthAt = 278, kCapacityAt = 334;

// Object classes.
enum : BYTE {
    // IsWearable tests kLegs to kWaist as one unbroken range, 10 to 16. A new class numbered
    // inside it would count as something to wear, and would need its own case in WearBySlot.
    kWeapon = 1, kHealing = 3, kRestoring = 4, kLightWeight = 5, kGameSet = 8, kStudy = 9, kLegs = 10, kChest = 11,
    kHead = 12, kFeet = 13, kArms = 14, kHands = 15, kWaist = 16, kBook = 17, kShirt = 20, kTrousers = 21,
};
constexpr BYTE kLightFlag = 4;
// The four sets have consecutive ids, and UseInventoryObject accepts them with one range test from
// kChessSet to kMusSet. OnObjectUsed then tells them apart by id.
constexpr WORD kChessSet = 93, kPokerSet = 94, kCheckersSet = 95, kMusSet = 96;
constexpr WORD kWomensShirt = 1064, kMensShirt = 1142;
// In a class's skill table, this value as the first of the pair means that the class cannot use
// the skill.
constexpr WORD kNoSkillUse = 65535;

// Each name has its buffer; the kind names share one.

const char* NameOf(const ObjectInfoEntry* r) { return r && r->name ? r->name : ""; }

// The level is worked out from the experience at each call and is not kept here, so it follows the
// experience without a separate update.
BYTE PlayerLevel() { return LevelFromExperience(plat::LoadF32(ClientCharacter + kExperienceAt)); }

// The use of one unit that an action waits for: its answer comes with the
// pending action, so the rest of the action is forgotten.
void UseForAction(InvItem* item) {
    SendUseObject(item, 1);
    ActionObjectId = item->id;
    BoxInUse = nullptr;
    BoxInUseVar = 0;
    SupplyActor = nullptr;
    SupplyModel = nullptr;
    SetBusyCursor(1);
}

// Changes A to Z only, so the result does not depend on the locale and accented letters stay as
// they are. A null text gives an empty string.
std::string Lower(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// An object that opens a supply: its supply's skill byte decides (0 anyone,
// 100 + s those whose class may use skill s).
void UseStudyObject(InvItem* item, const ObjectInfoEntry& r) {
    // This line is printed before the checks, so the player sees it even when the supply turns out
    // to be closed to the character.
    ChatPrintf(0, GetFormat(908, "%s"), NameOf(&r));
    const auto supplyId = static_cast<std::int32_t>(r.value);
    // The range is checked before the value is narrowed to a WORD. Without that, 65537 would
    // become 1 and open a different supply.
    const SupplyInfo* supply = supplyId > 0 && supplyId <= 0xFFFF ? GetSupplyInfo(static_cast<WORD>(supplyId)) : nullptr;
    if (!supply) return;
    const BYTE skillByte = supply->byte22;
    // Values 1 to 99 end here with no request sent and no further message.
    if (skillByte >= 1 && skillByte < 100) return;
    if (skillByte >= 100) {
        // A byte of 103 gives skill 3. Both the skill and the class come from data, so they are
        // checked against each table before they are used as indexes; a mismatch is only logged.
        const unsigned skill = skillByte - 100u, cls = ClientCharacter[kClassAt];
        if (cls >= ClassTable.size() || skill >= ClassTable[cls].skills.size() || skill >= SkillNames.size()) {
            ClientDebugLog("#dERROR #aSupply [%d] names skill %u, unknown to class %u", supplyId, skill, cls);
            return;
        }
        if (ClassTable[cls].skills[skill].first == kNoSkillUse) {
            const std::string cname = Lower(GetCharacterClassName(static_cast<BYTE>(cls)));
            const std::string sname = Lower(SkillNames[skill].c_str());
            ChatPrintf(0, GetFormat(909, "%s%s"), cname.c_str(), sname.c_str());
            return;
        }
    }
    UseForAction(item);
}

// Only sends the request for the body slot that fits the class. UseWearable is reached after
// IsWearable has accepted the class, so the default case is not taken from there.
void WearBySlot(BYTE objectClass, WORD id) {
    switch (objectClass) {
    case kLegs: return SendPutLegsArmor(id);
    case kChest: return SendPutChestArmor(id);
    case kHead: return SendPutHeadArmor(id);
    case kFeet: return SendPutFeetArmor(id);
    case kArms: return SendPutArmsArmor(id);
    case kHands: return SendPutHandsArmor(id);
    case kWaist: return SendPutWaistArmor(id);
    case kShirt: return SendPutWearChest(id);
    case kTrousers: return SendPutWearLegs(id);
    default: return;
    }
}

bool IsWearable(BYTE c) { return (c >= kLegs && c <= kWaist) || c == kShirt || c == kTrousers; }

// Tests the two shirts bound to a sex, then the level, then the class, and stops at the first that
// fails, so the player gets one reason at a time. The messages are formatted with the object's
// full name.
void UseWearable(const InvItem* item, const ObjectInfoEntry& r, BYTE level) {
    const char* name = NameOf(&r);
    const bool woman = ClientCharacter[kSexAt] == 0;
    if (r.objectClass == kShirt && item->id == kWomensShirt && !woman) return ChatPrintf(0, GetFormat(911, "%s"), name);
    if (r.objectClass == kShirt && item->id == kMensShirt && woman) return ChatPrintf(0, GetFormat(912, "%s"), name);
    if (level < r.requiredLevel) return ChatPrintf(0, GetFormat(205, "%s"), name);
    if (!CanClassUseObject(r.allowedClasses))
        return ChatPrintf(0, GetFormat(910, "%s%s"), GetCharacterClassName(ClientCharacter[kClassAt]), name);
    // The request goes out and the message follows at once, without waiting for the server's
    // answer.
    WearBySlot(r.objectClass, item->id);
    ChatPrintf(0, GetFormat(206, "%s"), name);
    // The call is a toggle, so it is made only when the panel is not found; calling it for an open
    // panel would not leave it open.
    if (!FindWin(kEquipmentPanel)) ToggleEquipmentPanel();
}

// A consumable of one or more units: one is used at once, a stack asks how many.
void UseUnits(InvItem* item, ListBoxItem* listItem) {
    // For a stack nothing is sent here: the amount window opens with the pending action already
    // set. With a single unit there is nothing to ask.
    if (item->count > 1) {
        PendingWinAction = 18;
        OpenMoneyWin(item->id, 1, listItem, 8);
    } else {
        SendUseObject(item, 1);
    }
}

}  // namespace

void UpdateWeightLabel() {
    // The result is dropped because the label reads CarriedWeight, so this call has to come before
    // the text is built.
    GetCarriedWeight();
    // Added in 64 bits so that a large bag bonus cannot wrap the capacity round to a small number.
    const std::uint64_t capacity = std::uint64_t{plat::LoadU16(ClientCharacter + kCapacityAt)} + GetBagBonus();
    // Exactly enough for the longest text: 10 digits, the slash, 20 digits and the final zero make
    // 32.
    char text[32];
    std::snprintf(text, sizeof text, "%u/%llu", static_cast<unsigned>(CarriedWeight),
                  static_cast<unsigned long long>(capacity));
    // Carrying exactly the capacity is not yet too much: 120/120 takes 24, and 121/120 takes 23.
    SetWindowButtonLabel(1, text, CarriedWeight > capacity ? 23 : 24);
}

// Checks what the client can know and sends a request or opens a window. The consumables stay in
// the inventory until OnObjectUsed removes the units the server confirms.
void UseInventoryObject(InvItem* item, ListBoxItem* listItem) {
    if (!item) return;
    const ObjectInfoEntry* r = FindObjectTypeInList(item->id);
    if (!r) return;
    const char* name = NameOf(r);
    const BYTE level = PlayerLevel();
    switch (r->objectClass) {
    case kHealing:
    case kRestoring:
        // Only kind 1 has a level requirement here. Kinds 4 and 11 go straight to the unit count,
        // and kind 13 uses one unit even when the player holds a stack.
        switch (r->kind) {
        case 1:
            if (level < r->requiredLevel) return ChatPrintf(0, GetFormat(205, "%s"), name);
            return UseUnits(item, listItem);
        case 4:
        case 11: return UseUnits(item, listItem);
        case 13: return SendUseObject(item, 1);
        default: return ChatPrintf(0, GetFormat(204, "%s"), name);
        }
    case kGameSet:
        if (item->id >= kChessSet && item->id <= kMusSet) return SendUseObject(item, 1);
        return ChatPrintf(0, GetFormat(204, "%s"), name);
    case kStudy: return UseStudyObject(item, *r);
    case kBook:
        if (r->value == 0) AbortGame("ERROR", "You tried to open a NULL TextBookID\n[%d] <%s>", item->id, name);
        return OpenBookWin(static_cast<WORD>(r->value));
    default:
        if (IsWearable(r->objectClass)) return UseWearable(item, *r, level);
        return ChatPrintf(0, GetFormat(204, "%s"), name);
    }
}

// Prints the message that fits the object, then removes the units if they were consumed. An id
// that is not in the inventory, or whose type is unknown, is ignored.
void OnObjectUsed(const ObjectUsedRecord& used) {
    InvItem* item = FindInvItem(InventoryItems, used.id);
    const ObjectInfoEntry* r = item ? FindObjectTypeInList(used.id) : nullptr;
    if (!r) return;
    if (used.count == 0) return ClientDebugLog("#dERROR #aITEMUSED of [%d] with no units", used.id);
    const char* name = NameOf(r);
    const std::string shortName = GetObjectShortName(used.id);
    // Several units are announced with the short name. When there is none, no message is printed
    // for them, but the units are still removed below.
    const bool one = used.count == 1, counted = !one && !shortName.empty();
    // Capped because the messages print it with %d: a count of 3,000,000,000 would come out
    // negative. The removal below uses the full count.
    const int count = static_cast<int>(std::min<DWORD>(used.count, 0x7FFFFFFF));
    const auto modifier = static_cast<std::int32_t>(r->value);
    bool consumed = false;
    if (r->objectClass == kHealing && r->kind == 1) {
        const bool well = IsAboveHalfHealth();
        if (one) ChatPrintf(0, GetFormat(well ? 913 : 914, "%s"), name);
        else if (counted) ChatPrintf(0, GetFormat(well ? 915 : 916, "%d%s"), count, shortName.c_str());
        consumed = true;
    } else if (r->objectClass == kRestoring) {
        switch (r->kind) {
        case 1: {
            // Multiplied in 64 bits and then clamped: 3 units of 5 give 15, while 2 units of
            // 2,000,000,000 give 2147483647 instead of an overflow. The modifier is signed, so the
            // lower end is clamped too.
            const std::int64_t total = std::clamp<std::int64_t>(std::int64_t{modifier} * count, INT32_MIN, INT32_MAX);
            if (one) ChatPrintf(0, GetFormat(917, "%s%d"), name, modifier);
            else if (counted) ChatPrintf(0, GetFormat(918, "%d%s%d"), count, shortName.c_str(), static_cast<int>(total));
            consumed = true;
            break;
        }
        case 4:
        case 11:
            if (one) ChatPrintf(0, GetFormat(914, "%s"), name);
            else if (counted) ChatPrintf(0, GetFormat(916, "%d%s"), count, shortName.c_str());
            consumed = true;
            break;
        case 13:
            ChatPrintf(0, GetFormat(919, "%s"), name);
            // Sets the flag in the local character record, before the sheet is refreshed below.
            plat::StoreU32(ClientCharacter + kLightFlagAt, 1);
            consumed = true;
            break;
        default: break;
        }
    } else if (r->objectClass == kGameSet) {
        switch (used.id) {
        // The language text goes in as an argument of "%s", so a percent sign in it is not taken
        // for a format. The null name passed on by JoinOrHostTable asks for a table of the
        // player's own.
        case kChessSet: ChatPrintf(0, "%s", GetText(209)); JoinOrHostTable(GameplayUp.joinOrHostChess); break;
        case kPokerSet: ChatPrintf(0, "%s", GetText(211)); JoinOrHostTable(GameplayUp.joinOrHostPoker); break;
        case kCheckersSet: ChatPrintf(0, "%s", GetText(210)); JoinOrHostTable(GameplayUp.joinOrHostCheckers); break;
        case kMusSet: ChatPrintf(0, "%s", GetText(212)); JoinOrHostTable(GameplayUp.joinOrHostMus); break;
        default: return;
        }
        // Game sets leave before the removal, so a set stays in the inventory and can be used
        // again.
        return ClientDebugLog("Usado Objeto %d", used.id);
    }
    // A class or kind that no branch above handled keeps its units.
    if (!consumed) return;
    // From here on only used.id is read, not item, since the entry may go with its last unit. The
    // sheet is refreshed after the removal so that it sees the new inventory.
    RemoveInvItemCount(&InventoryItems, &InventoryItemCount, InventoryPanelListBox(), item, used.count);
    RefreshCharacterSheet();
    ClientDebugLog("Usado Objeto %d", used.id);
}
