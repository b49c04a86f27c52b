// Object category and subtype names, the supply's quest lines, the one-click
// supply request and the status icons of the main world.

#include "client/windows/ObjectCategories.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/windows/ObjectWinState.h"
#include "client/windows/WindowsHooks.h"
#include "client/windows/ObjectRows.h"
#include "client/net/GameNetworkBox.h"
#include "client/windows/GameObjectTypes.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkInterface.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinId.h"
#include "client/windows/ItemLists.h"
#include "client/world/zone.h"
#include "platform/byteorder.h"

namespace {

// Names object categories and subtypes, runs the quest lines of a supply, requests objects from it
// and draws two status icons. AddSupplyQuestLines filters the supply's objects by the player's
// level and class and hands the list box the addresses of its QuestLine records; DrawQuestLine and
// OnQuestLineClick read them back from the item's data. A click on a quest line or a goods line
// can end in SendSupplyRequest, which sends one packet to the server. Level, class and status
// values are read from ClientCharacter at fixed byte offsets.
char CategoryText[256];

// Both name functions return this one buffer, so the next call overwrites the earlier result: copy
// a name before asking for another. Longer texts are cut to 255 characters, and null becomes an
// empty text.
const char* Shared(const char* text) {
    std::snprintf(CategoryText, sizeof CategoryText, "%s", text ? text : "");
    return CategoryText;
}

void SendSupplyRequest(WORD id, DWORD amount, DWORD extra) {
    PacketWriter w;
    // The order and widths of the fields are the packet's layout: a 16-bit id, then two 32-bit
    // values.
    w.u16(id);
    w.u32(amount);
    w.u32(extra);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::REQUESTOBJECTFROMSUPPLY, w.bytesOut());
}

const char* ObjectName(WORD id) {
    const ObjectInfoEntry* r = FindObjectTypeInList(id);
    // An unknown id gives an empty text and not null, so callers can pass the result straight to a
    // "%s".
    return r && r->name ? r->name : "";
}

// A translucent box under a 32 x 32 icon.
void DrawStatusIcon(BLOCK* icon, int x, int y) {
    // The box is drawn even when the icon isn't loaded.
    DrawFrame(x, y, 32, 32, 0, 0, 0, 0x80, 3);
    if (icon && BackBlock) BlitClipped(icon->surface, BackBlock->surface, 0, 0, icon->width, icon->height, x, y, 1);
}

}  // namespace

const char* ObjectCategoryName(int category) {
    // The text numbers don't run in step with the categories, hence the table: category 6 is text
    // 218, 7 is 740 and 8 is 219. Slot 0 is unused.
    static constexpr int kTexts[22] = {0,   213, 214, 215, 216, 217, 218, 740, 219, 741, 221,
                                       222, 223, 224, 742, 743, 744, 745, 746, 747, 225, 226};
    // A category outside the table names nothing: no text of an earlier call is left.
    return Shared(category >= 1 && category <= 21 ? GetText(kTexts[category]) : "");
}

const char* ObjectSubtypeName(DWORD subtype) {
    static constexpr int kTexts[15] = {0, 227, 228, 229, 230, 748, 750, 749, 0, 751, 752, 682, 753, 754, 755};
    // Subtypes 0 and 8 have no text and give "---", as does anything from 15 up; a negative number
    // passed in becomes a large DWORD and ends there too.
    return Shared(subtype < 15 && kTexts[subtype] ? GetText(kTexts[subtype]) : "---");
}

void DrawQuestLine(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y) {
    if (!listBox || !item || !surface) return;
    const auto* quest = reinterpret_cast<const QuestLine*>(item->data);
    // The item's own image is wiped before the record is tested, so a line without a record is
    // left blank. Drawing straight to FrontBlock leaves the image alone.
    if (surface != FrontBlock && item->image) FillSurface(item->image->surface, Rgb16(255, 0, 255));
    if (!quest) return;
    BitmapFont* font = FontOf(0);
    const BYTE markup = font ? font->markup : 0;
    // Markup is switched off so that the quest's text is printed as it stands. The font is shared,
    // so the old setting is put back after printing; a return added in between would leave it off.
    if (font) font->markup = 0;
    // Leaves room for the scroll button's column: a list 200 wide with a 16 wide button wraps at
    // 182.
    const int width = listBox->desc.width - listBox->up.width - 2;
    PrintWrappedText(0, surface, x + 2, y + 1, quest->hidden ? "HIDDEN (GM-ONLY)" : (quest->text ? quest->text : ""),
                     width, 1, Rgb16(252, 252, 252));
    if (font) font->markup = markup;
}

void OnQuestLineClick(ListBox*, ListBoxItem* item) {
    const auto* quest = item ? reinterpret_cast<const QuestLine*>(item->data) : nullptr;
    if (!quest) return;
    // Supplies texts count from 1: text 0 names none.
    const char* text = quest->supplyText ? GetSupplyText(quest->supplyText - 1u) : nullptr;
    if (!text) text = "";
    // Without a supply actor the text is just shown in the chat and nothing is requested.
    if (!SupplyActor) return ChatPrintf(0, "#x'%s'", text);
    ClientDebugLog("quest->textID==%d (-1)", quest->supplyText);
    const char* name = CapitalizeFirstLetter(GetPlayerComName(SupplyActor));
    ChatPrintf(0, GetFormat(836, "%s%s"), name ? name : "", text);
    // A line without a reward ends here, after its text was said. A reward the player already
    // holds, by the hook's answer, gives text 1049 instead of a request.
    if (!quest->rewardId) return;
    if (WindowsGame.playerHasUniqueObject && WindowsGame.playerHasUniqueObject(quest->rewardId)) return ChatPrintf(0, GetFormat(1049, "%s"), ObjectName(quest->rewardId));
    SendSupplyRequest(quest->rewardId, 1, 0);
    SetBusyCursor(1);
}

void RequestSupplyItem(ListBox*, ListBoxItem* item) {
    // Here the item's data is an InvItem, not a QuestLine, so this handler fits only lists filled
    // with such records.
    const auto* entry = item ? reinterpret_cast<const InvItem*>(item->data) : nullptr;
    if (!entry) return;
    SetBusyCursor(1);
    // Asks for the entry's whole count, while a quest reward is requested as one piece.
    SendSupplyRequest(entry->id, entry->count, entry->extra);
    ClientDebugLog("Requested %d <%s>", static_cast<int>(entry->count), ObjectName(entry->id));
}

void DrawStatusIcons() {
    // The icons start further right while the inventory panel is open.
    int x = FindWin(kInventoryPanel) ? 140 : 4;
    const int y = 36;
    if (plat::LoadU32(ClientCharacter + 274)) {
        DrawStatusIcon(StatusIcons[0], x, y);
        // 32 pixels of icon and a gap of 3. The second icon stands at 39 after the first, or at 4
        // when the first isn't shown (inventory closed).
        x += 35;
    }
    // The record's load (278) against its strength (52).
    if (plat::LoadU32(ClientCharacter + 278) > std::uint64_t{plat::LoadU32(ClientCharacter + 52)} * 10 / 2)
        DrawStatusIcon(StatusIcons[1], x, y);
}

void AddSupplyQuestLines(ListBox* listBox) {
    // The records the lines point at: one set, remade for each supply window.
    static std::vector<QuestLine> lines;
    // Clearing ends the records that items of an earlier list point at, so that list must not be
    // drawn or clicked afterwards. It happens before the checks, even when no line is added.
    lines.clear();
    const SupplyInfo* supply = GetSupplyInfo(SupplyWinSupplyId);
    if (!listBox || !supply || supply->type == 2) return;
    const BYTE level = LevelFromExperience(plat::LoadF32(ClientCharacter + 77));
    const BYTE characterClass = ClientCharacter[64];
    DWORD n = 0;
    // The walk stops at the end of the chain or at objectCount, whichever comes first; n also
    // counts the objects that are skipped.
    for (const SupplyObject* o = supply->objects; o && n < supply->objectCount; o = o->next, ++n) {
        // The class number selects a bit of the mask: class 3 needs bit 3 (value 8). Classes from
        // 16 up are refused before the shift.
        const bool classAllowed = characterClass < 16 && (o->classMask >> characterClass & 1);
        // A required level equal to the player's is enough: at level 9 an object for 10 is
        // skipped, at level 10 it is listed. Objects without components are left out.
        if (!o->componentCount || o->requiredLevel > level || o->byte26 || !classAllowed) continue;
        lines.push_back({o->name, o->byte26, o->objectId, o->value30});
    }
    // Added once the vector holds them all: its records no longer move.
    for (QuestLine& q : lines) ListBoxAddItem(listBox, reinterpret_cast<DWORD_PTR>(&q), 0);
}
