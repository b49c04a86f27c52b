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

DWORD CarriedWeight = 0;

namespace {

// A game set's table through its hook: joined or hosted (nothing without the hook).
void JoinOrHostTable(void (*joinOrHost)(const char* hostName)) {
    if (joinOrHost) joinOrHost(nullptr);
}

constexpr char kObjectFolder[] = "DATA\\OBJETOS\\";
constexpr std::size_t kSexAt = 41, kMaxHealthAt = 52, kClassAt = 64, kExperienceAt = 77, kLightFlagAt = 274,
                      kHealthAt = 278, kCapacityAt = 334;

// Object classes.
enum : BYTE {
    kWeapon = 1, kHealing = 3, kRestoring = 4, kLightWeight = 5, kGameSet = 8, kStudy = 9, kLegs = 10, kChest = 11,
    kHead = 12, kFeet = 13, kArms = 14, kHands = 15, kWaist = 16, kBook = 17, kShirt = 20, kTrousers = 21,
};
constexpr BYTE kLightFlag = 4;
constexpr WORD kChessSet = 93, kPokerSet = 94, kCheckersSet = 95, kMusSet = 96;
constexpr WORD kWomensShirt = 1064, kMensShirt = 1142;
constexpr WORD kNoSkillUse = 65535;

// Each name has its buffer; the kind names share one.
char ShortName[256];
char ClassNameText[256];
char KindName[256];

const char* NameOf(const ObjectInfoEntry* r) { return r && r->name ? r->name : ""; }

BYTE PlayerLevel() { return LevelFromExperience(plat::LoadF32(ClientCharacter + kExperienceAt)); }

void Copy(char* buffer, std::size_t size, const char* text) { std::snprintf(buffer, size, "%s", text ? text : ""); }

// A language text by class (0 for none).
int ClassTextId(const ObjectInfoEntry& r) {
    static constexpr int kTexts[22] = {0,   0,   214, 215, 216, 217, 218, 589, 219, 741, 221,
                                       222, 223, 224, 575, 574, 573, 587, 746, 747, 225, 226};
    if (r.objectClass == kWeapon) {
        switch (r.byte44) {
        case 1: return 920;
        case 2: return 921;
        case 3: return 922;
        default: return -1;
        }
    }
    return r.objectClass < 22 ? kTexts[r.objectClass] : 0;
}

int KindTextId(BYTE kind, bool narration) {
    static constexpr int kNames[15] = {0, 227, 228, 229, 230, 748, 750, 749, 0, 751, 752, 682, 753, 754, 755};
    static constexpr int kNarration[15] = {0, 674, 669, 672, 683, 675, 671, 670, 0, 673, 781, 682, 782, 754, 755};
    return kind < 15 ? (narration ? kNarration : kNames)[kind] : 0;
}

const char* KindNameOf(WORD id, bool narration) {
    KindName[0] = 0;
    if (const ObjectInfoEntry* r = FindObjectTypeInList(id)) {
        const int text = KindTextId(r->kind, narration);
        Copy(KindName, sizeof KindName, text ? GetText(text) : "---");
    }
    return KindName;
}

void SendObjectPayload(WORD type, const InvItem* item, DWORD amount) {
    PacketWriter w;
    w.u16(item->id);
    w.u32(amount);
    w.u32(item->extra);
    SendGamePayload(NETCMD_SENDSERVER, type, w.bytesOut());
}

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

std::string Lower(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// An object that opens a supply: its supply's skill byte decides (0 anyone,
// 100 + s those whose class may use skill s).
void UseStudyObject(InvItem* item, const ObjectInfoEntry& r) {
    ChatPrintf(0, GetFormat(908, "%s"), NameOf(&r));
    const auto supplyId = static_cast<std::int32_t>(r.value);
    const SupplyInfo* supply = supplyId > 0 && supplyId <= 0xFFFF ? GetSupplyInfo(static_cast<WORD>(supplyId)) : nullptr;
    if (!supply) return;
    const BYTE skillByte = supply->byte22;
    if (skillByte >= 1 && skillByte < 100) return;
    if (skillByte >= 100) {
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

void UseWearable(const InvItem* item, const ObjectInfoEntry& r, BYTE level) {
    const char* name = NameOf(&r);
    const bool woman = ClientCharacter[kSexAt] == 0;
    if (r.objectClass == kShirt && item->id == kWomensShirt && !woman) return ChatPrintf(0, GetFormat(911, "%s"), name);
    if (r.objectClass == kShirt && item->id == kMensShirt && woman) return ChatPrintf(0, GetFormat(912, "%s"), name);
    if (level < r.requiredLevel) return ChatPrintf(0, GetFormat(205, "%s"), name);
    if (!CanClassUseObject(r.allowedClasses))
        return ChatPrintf(0, GetFormat(910, "%s%s"), GetCharacterClassName(ClientCharacter[kClassAt]), name);
    WearBySlot(r.objectClass, item->id);
    ChatPrintf(0, GetFormat(206, "%s"), name);
    if (!FindWin(kEquipmentPanel)) ToggleEquipmentPanel();
}

// A consumable of one or more units: one is used at once, a stack asks how many.
void UseUnits(InvItem* item, ListBoxItem* listItem) {
    if (item->count > 1) {
        PendingWinAction = 18;
        OpenMoneyWin(item->id, 1, listItem, 8);
    } else {
        SendUseObject(item, 1);
    }
}

void StatsLine(int labelX, int valueX, int y, BLOCK* surface, const char* label, const char* value) {
    UseFontOwnColours(20, label);
    PrintFontTextShadow(20, surface, labelX, y, label, 1, 1);
    UseFontOwnColours(22, value);
    PrintFontTextShadow(22, surface, valueX, y, value, 1, 1);
}

}  // namespace

// ---- Object types ----

bool IsValidObjectId(WORD id) {
    if (!ObjectInfo || !ObjectInfoCount) return false;
    if (id == kMoneyObjectId) return true;
    if (id == 0 || id >= ObjectInfoCount) return false;
    const ObjectInfoEntry& r = ObjectInfo[id];
    return r.id && r.name && r.imageName;
}

ObjectInfoEntry* FindObjectTypeInList(WORD id) {
    return IsValidObjectId(id) && id < ObjectInfoCount ? &ObjectInfo[id] : nullptr;
}

const char* GetObjectShortName(WORD id) {
    ShortName[0] = 0;
    const ObjectInfoEntry* r = FindObjectTypeInList(id);
    const char* blank = r && r->name ? std::strchr(r->name, ' ') : nullptr;
    if (!blank) return ShortName;
    Copy(ShortName, sizeof ShortName, blank + 1);
    // Upper-cases a first letter only: a digit or a sign stays as it is.
    const auto first = static_cast<unsigned char>(ShortName[0]);
    if ((first >= 'a' && first <= 'z') || (first >= 0xE0 && first != 0xF7 && first != 0xFF))
        ShortName[0] = static_cast<char>(first & ~0x20);
    return ShortName;
}

const char* GetWeaponName(WORD id) {
    ClassNameText[0] = 0;
    if (const ObjectInfoEntry* r = FindObjectTypeInList(id)) {
        const int text = ClassTextId(*r);
        if (text > 0) Copy(ClassNameText, sizeof ClassNameText, GetText(text));
        else if (text < 0) Copy(ClassNameText, sizeof ClassNameText, "<undefined weapon>");
    }
    return ClassNameText;
}

const char* GetObjectKindName(WORD id) { return KindNameOf(id, false); }
const char* GetObjectAttributeText(WORD id) { return KindNameOf(id, true); }

bool CanClassUseObject(WORD classMask) {
    const BYTE cls = ClientCharacter[kClassAt];
    return cls < 16 && (classMask >> cls & 1);
}

const char* GetCharacterClassName(BYTE characterClass) { return ClassName(characterClass, ClientCharacter[kSexAt]); }

bool IsAboveHalfHealth() {
    const std::uint64_t health = plat::LoadU32(ClientCharacter + kHealthAt);
    return health > 5 * std::uint64_t{plat::LoadU32(ClientCharacter + kMaxHealthAt)};
}

void LoadObjectImage(ObjectInfoEntry* record) {
    if (!record || record->image || !record->imageName) return;
    // The name comes from the server: it names a file of the folder, nothing else.
    if (!*record->imageName || std::strpbrk(record->imageName, "\\/:") || std::strstr(record->imageName, "..")) {
        ClientDebugLog("#dERROR #aObject [%d] has an image name outside its folder", record->id);
        return;
    }
    const std::string path = std::string(kObjectFolder) + record->imageName;
    record->image = LoadBlock(path.c_str(), BF_SYSTEMMEMORY);
    if (record->image) record->image->SetColorKey(0xFF00FF);
}

void DrawObjectImage(BLOCK* destination, ObjectInfoEntry* record, int x, int y) {
    if (!destination || !record || !record->image) return;
    BLOCK* image = record->image;
    BlitClipped(image->surface, destination->surface, 0, 0, image->width, image->height, x, y, 1);
}

void DrawObjectStats(ObjectInfoEntry* record, int x, int y, BLOCK* surface) {
    if (!record || record->id == kMoneyObjectId) return;
    int widest = 0;
    for (const int text : {1024, 791, 1025, 1026}) widest = std::max(widest, GetTextWidth(20, GetText(text)));
    const int labelX = x + 130, valueX = x + 120 + widest + 20;
    int lineY = y + 1;
    char value[300];
    if (record->requiredLevel > 1) {
        std::snprintf(value, sizeof value, "%d", record->requiredLevel);
        StatsLine(labelX, valueX, lineY, surface, GetText(1024), value);
        lineY += 12;
    }
    std::snprintf(value, sizeof value, "%d", record->byte36);
    StatsLine(labelX, valueX, lineY, surface, GetText(791), value);
    lineY += 12;
    const BYTE c = record->objectClass;
    if (c == 1 || c == 2 || c == 4 || c == 7 || (c >= 10 && c <= 16)) {
        const auto modifier = static_cast<std::int32_t>(record->value);
        const std::string kind = GetObjectKindName(record->id);
        if (modifier != 0 && !kind.empty()) {
            std::snprintf(value, sizeof value, modifier < 0 ? "%s %d" : "%s +%d", kind.c_str(), modifier);
            StatsLine(labelX, valueX, lineY, surface, GetText(1025), value);
            lineY += 12;
        }
        if (record->actionCost) {
            std::snprintf(value, sizeof value, "%d", record->actionCost);
            StatsLine(labelX, valueX, lineY, surface, GetText(1026), value);
        }
    }
}

DWORD GetObjectWeight(WORD id, DWORD count) {
    const ObjectInfoEntry* r = FindObjectTypeInList(id);
    if (!r || id == kMoneyObjectId) return 0;
    if (r->objectClass == kHealing || r->objectClass == kLightWeight || (r->flags & kLightFlag)) {
        const double w = r->byte36 / 10.0 * count;
        if (w >= 4294967295.0) return 0xFFFFFFFF;
        const auto units = static_cast<DWORD>(w);
        return units ? units : 1;
    }
    const std::uint64_t w = std::uint64_t{r->byte36} * count;
    return w > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(w);
}

void GetCarriedWeight() {
    std::uint64_t sum = 0;
    for (const InvItem* e = InventoryItems; e; e = e->next) sum += GetObjectWeight(e->id, e->count);
    CarriedWeight = sum > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(sum);
}

void UpdateWeightLabel() {
    GetCarriedWeight();
    const std::uint64_t capacity = std::uint64_t{plat::LoadU16(ClientCharacter + kCapacityAt)} + GetBagBonus();
    char text[32];
    std::snprintf(text, sizeof text, "%u/%llu", static_cast<unsigned>(CarriedWeight),
                  static_cast<unsigned long long>(capacity));
    SetWindowButtonLabel(1, text, CarriedWeight > capacity ? 23 : 24);
}

void UseInventoryObject(InvItem* item, ListBoxItem* listItem) {
    if (!item) return;
    const ObjectInfoEntry* r = FindObjectTypeInList(item->id);
    if (!r) return;
    const char* name = NameOf(r);
    const BYTE level = PlayerLevel();
    switch (r->objectClass) {
    case kHealing:
    case kRestoring:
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

void OnObjectUsed(const ObjectUsedRecord& used) {
    InvItem* item = FindInvItem(InventoryItems, used.id);
    const ObjectInfoEntry* r = item ? FindObjectTypeInList(used.id) : nullptr;
    if (!r) return;
    if (used.count == 0) return ClientDebugLog("#dERROR #aITEMUSED of [%d] with no units", used.id);
    const char* name = NameOf(r);
    const std::string shortName = GetObjectShortName(used.id);
    const bool one = used.count == 1, counted = !one && !shortName.empty();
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
            plat::StoreU32(ClientCharacter + kLightFlagAt, 1);
            consumed = true;
            break;
        default: break;
        }
    } else if (r->objectClass == kGameSet) {
        switch (used.id) {
        case kChessSet: ChatPrintf(0, "%s", GetText(209)); JoinOrHostTable(GameplayUp.joinOrHostChess); break;
        case kPokerSet: ChatPrintf(0, "%s", GetText(211)); JoinOrHostTable(GameplayUp.joinOrHostPoker); break;
        case kCheckersSet: ChatPrintf(0, "%s", GetText(210)); JoinOrHostTable(GameplayUp.joinOrHostCheckers); break;
        case kMusSet: ChatPrintf(0, "%s", GetText(212)); JoinOrHostTable(GameplayUp.joinOrHostMus); break;
        default: return;
        }
        return ClientDebugLog("Usado Objeto %d", used.id);
    }
    if (!consumed) return;
    RemoveInvItemCount(&InventoryItems, &InventoryItemCount, InventoryPanelListBox(), item, used.count);
    RefreshCharacterSheet();
    ClientDebugLog("Usado Objeto %d", used.id);
}

void FreeObjectTypes() {
    FreeObjectTypeList();
    SearchPath.Remove(kObjectFolder);
}

// ---- Use and loss requests ----

void SendUseObject(const InvItem* item, DWORD amount) {
    if (!item) return;
    SendObjectPayload(ClientGamePacket::OBJECT166, item, amount);
    ClientDebugLog("Petición de uso de %s", NameOf(FindObjectTypeInList(item->id)));
}

void SendPlayerLostObject(const InvItem* item, DWORD amount) {
    if (!item) return;
    amount = std::min(amount, item->count);
    ClientDebugLog("Sent PLAYERLOSTOBJECT [%d]", item->id);
    SendObjectPayload(ClientGamePacket::PLAYERLOSTOBJECT, item, amount);
}

void RemoveOneInventoryItem(WORD id) {
    if (!id || !ObjectInfo) return;
    InvItem* item = FindInvItem(InventoryItems, id);
    if (!item) return;
    if (item->count) --item->count;
    if (!item->count) UnlinkInvItem(&InventoryItems, &InventoryItemCount, item);
}

void FreeHeldBlock(void** slot) {
    if (!slot || !*slot) return;
    std::free(*slot);
    *slot = nullptr;
}
