// The object types as the windows show them: valid ids, names, kinds, the
// picture and statistics column, weights and the carried weight; freeing the
// table, and the use and loss requests.

#include "client/windows/GameObjectTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Orvane/Ident.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/windows/ObjectRows.h"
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

// Answers questions about object types and carried objects for the windows, and sends the use and
// loss requests. IsValidObjectId and FindObjectTypeInList guard the shared ObjectInfo table, and
// the name, weight and request functions go through them, so an unknown id ends in an empty text
// or a zero weight instead of a bad read. Images are loaded separately by LoadObjectImage, and
// DrawObjectImage draws nothing until that has succeeded. CarriedWeight is a stored result: it
// changes when GetCarriedWeight runs, not when the inventory does.
DWORD CarriedWeight = 0;

namespace {

constexpr char kObjectFolder[] = "DATA\\OBJETOS\\";
constexpr std::size_t kSexAt = 41, kMaxHealthAt = 52, kClassAt = 64, kHealthAt = 278;

// Object classes.
enum : BYTE { kWeapon = 1, kHealing = 3, kLightWeight = 5 };
// A bit of the record's flags: with it an object is weighed in tenths, whatever its class.
constexpr BYTE kLightFlag = 4;

// Each name has its buffer; the kind names share one.
char ShortName[256];
// The name functions return these buffers, so a result lasts until the next call that fills the
// same one; copy it to keep it.
char ClassNameText[256];
char KindName[256];

const char* NameOf(const ObjectInfoEntry* r) { return r && r->name ? r->name : ""; }

// Cuts a text that is too long, ends the buffer with a NUL and takes null as an empty text.
void Copy(char* buffer, std::size_t size, const char* text) { std::snprintf(buffer, size, "%s", text ? text : ""); }

// A language text by class (0 for none).
int ClassTextId(const ObjectInfoEntry& r) {
    // Indexed by object class: class 2 gives text 214. Weapons, class 1, are told apart by byte44
    // below, and -1 marks a weapon with no text of its own.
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
    // Kinds 0, 8 and those from 15 up have no text and give 0. Kind 4 gives 230 as a name and 683
    // in the narration.
    return kind < 15 ? (narration ? kNarration : kNames)[kind] : 0;
}

// An unknown object gives an empty text, a known one whose kind has no text gives "---";
// DrawObjectStats skips its modifier line for the empty one.
const char* KindNameOf(WORD id, bool narration) {
    KindName[0] = 0;
    if (const ObjectInfoEntry* r = FindObjectTypeInList(id)) {
        const int text = KindTextId(r->kind, narration);
        Copy(KindName, sizeof KindName, text ? GetText(text) : "---");
    }
    return KindName;
}

// Id, amount and extra are written in the order of the packet's layout. The item is read without a
// test, so callers reject null first.
void SendObjectPayload(WORD type, const InvItem* item, DWORD amount) {
    PacketWriter w;
    w.u16(item->id);
    w.u32(amount);
    w.u32(item->extra);
    SendGamePayload(NETCMD_SENDSERVER, type, w.bytesOut());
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
    // Money counts as valid once the table is loaded, even without an entry. Other ids need an
    // entry with its id, name and image name filled in.
    if (id == kMoneyObjectId) return true;
    if (id == 0 || id >= ObjectInfoCount) return false;
    const ObjectInfoEntry& r = ObjectInfo[id];
    return r.id && r.name && r.imageName;
}

ObjectInfoEntry* FindObjectTypeInList(WORD id) {
    // The second range test is for the money id, which IsValidObjectId accepts without comparing
    // it with the table's size.
    return IsValidObjectId(id) && id < ObjectInfoCount ? &ObjectInfo[id] : nullptr;
}

const char* GetObjectShortName(WORD id) {
    ShortName[0] = 0;
    const ObjectInfoEntry* r = FindObjectTypeInList(id);
    // The short name is what follows the first blank: "espada larga" gives "Larga". A name without
    // a blank gives an empty text, not the whole name.
    const char* blank = r && r->name ? std::strchr(r->name, ' ') : nullptr;
    if (!blank) return ShortName;
    Copy(ShortName, sizeof ShortName, blank + 1);
    // Upper-cases a first letter only: a digit or a sign stays as it is.
    const auto first = static_cast<unsigned char>(ShortName[0]);
    // In Latin-1 a small letter is 0x20 above its capital, so 0xE9 becomes 0xC9. 0xF7 is a sign
    // and 0xFF has no capital there.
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
    // The mask has one bit per class: class 3 passes with 0x0008. Classes from 16 up have no bit
    // and are refused.
    return cls < 16 && (classMask >> cls & 1);
}

const char* GetCharacterClassName(BYTE characterClass) { return ClassName(characterClass, ClientCharacter[kSexAt]); }

bool IsAboveHalfHealth() {
    const std::uint64_t health = plat::LoadU32(ClientCharacter + kHealthAt);
    // The health field is compared with five times the maximum field: for a maximum of 100 it must
    // exceed 500. The product is made in 64 bits so that it cannot wrap.
    return health > 5 * std::uint64_t{plat::LoadU32(ClientCharacter + kMaxHealthAt)};
}

void LoadObjectImage(ObjectInfoEntry* record) {
    // An image already loaded is kept, so repeated calls are cheap; after a failed load the next
    // call tries again.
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
    // Measured in font 20, the one StatsLine uses for labels, so that the value column clears the
    // widest of the four.
    for (const int text : {1024, 791, 1025, 1026}) widest = std::max(widest, GetTextWidth(20, GetText(text)));
    // With a widest label of 60, labels start at x + 130 and values at x + 200, leaving a gap of
    // 10.
    const int labelX = x + 130, valueX = x + 120 + widest + 20;
    int lineY = y + 1;
    char value[300];
    // A required level of 0 or 1 is left out, and the lines below move up by 12.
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
        // Copied because GetObjectKindName returns a shared buffer.
        const std::string kind = GetObjectKindName(record->id);
        if (modifier != 0 && !kind.empty()) {
            // A negative number brings its own minus, a positive one gets a plus: -3 or +5.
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
        // Here byte36 counts tenths: 5 with a count of 7 gives 3.5, cut to 3, and a single one
        // gives 0.5, raised to the minimum of 1.
        const double w = r->byte36 / 10.0 * count;
        // Tested before the cast, since converting a double that does not fit a DWORD is
        // undefined.
        if (w >= 4294967295.0) return 0xFFFFFFFF;
        const auto units = static_cast<DWORD>(w);
        return units ? units : 1;
    }
    const std::uint64_t w = std::uint64_t{r->byte36} * count;
    return w > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(w);
}

void GetCarriedWeight() {
    std::uint64_t sum = 0;
    // Light objects are rounded entry by entry: two entries of 0.5 add up to 2, one entry holding
    // both to 1.
    for (const InvItem* e = InventoryItems; e; e = e->next) sum += GetObjectWeight(e->id, e->count);
    CarriedWeight = sum > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(sum);
}

// Pointers from FindObjectTypeInList point into the table and must not be used after this.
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
    // No more than the entry holds is reported lost: 10 asked of an entry of 3 sends 3. The list
    // itself is not changed here.
    amount = std::min(amount, item->count);
    ClientDebugLog("Sent PLAYERLOSTOBJECT [%d]", item->id);
    SendObjectPayload(ClientGamePacket::PLAYERLOSTOBJECT, item, amount);
}

void RemoveOneInventoryItem(WORD id) {
    if (!id || !ObjectInfo) return;
    InvItem* item = FindInvItem(InventoryItems, id);
    if (!item) return;
    // The test keeps an unsigned count of 0 from wrapping; such an entry is still unlinked below.
    if (item->count) --item->count;
    if (!item->count) UnlinkInvItem(&InventoryItems, &InventoryItemCount, item);
}

void FreeHeldBlock(void** slot) {
    if (!slot || !*slot) return;
    // The block must come from malloc or its relatives. The caller's pointer is then cleared, so a
    // second call does nothing.
    std::free(*slot);
    *slot = nullptr;
}
