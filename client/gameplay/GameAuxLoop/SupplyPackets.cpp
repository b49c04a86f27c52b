// The supplies' results: a supply closed or refused, the objects given to a
// quest or combinator, the objects got from a quest, a combinator, a loot or
// a supply box; the supply window and the inventory follow.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameObjects.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/GameMouse.h"
#include "client/gameplay/Relations.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkInterface.h"
#include "client/world/zone.h"
#include "client/windows/MessageWin.h"
#include "client/world/entity.h"
#include "client/windows/GameWinId.h"
#include "client/gameplay/GameCombat.h"
#include "client/windows/GameWinEvent.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/toolkit/GameFonts.h"
#include "platform/byteorder.h"
#include "client/net/GameNetwork/GameProc.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/gameplay/ClanWindows.h"

namespace {

namespace S = ServerGamePacket;
namespace C = ClientGamePacket;

// An amount as the amount formats take it (GetAmountFormat).
unsigned long long Amount(std::uint64_t value) { return value; }
// a - b when a is the larger, else 0: money paid or gained, never wrapped.
std::uint64_t Excess(DWORD a, DWORD b) { return a > b ? a - b : 0; }
// Entries of this type carry an amount of money in their count. The quest and combinator answers
// never make an inventory line of them; the loot and bank windows do show money as a line of this
// type.
constexpr WORD kMoneyType = 1;
// Stands for a loot, which is not looked up as a supply: the opened, closed and got handlers test
// for it before they ask for a supply's type or record.
constexpr WORD kLootSupply = 0xffff;
// Offset in the payload of the first object entry; entry i starts at 18 + i *
// GameObjectEntry::kMinSize. It serves the bank calls, which read an entry's raw bytes and not the
// parsed object.
constexpr std::size_t kSupplyEntriesAt = 18;

// ---- Supplies ----

void FreeSupplyObjects(WORD supplyId) {
    // The type picks the list to free: a shop (0) fills CatalogItems, while types 1, 2 and 4 share
    // OtherItems. Type 3 and an unknown id free nothing.
    const int type = SupplyTypeOf(supplyId);
    if (type == 4) DestroyBankLists();  // a container's lines point at its objects
    if (type == 0) FreeCatalogList(&CatalogItems, &CatalogItemCount);
    else if (type == 1 || type == 2 || type == 4) FreeInvItemList(&OtherItems, &OtherItemCount);
}

// Takes one of two paths. A loot has its own window and is closed directly; another supply lives
// in the auxiliary window, whose objects are freed here as well. The loot path also ends the busy
// cursor that LootAnswer sets when it sends CLOSESUPPLY. By then LootAnswer may have closed the
// window itself, hence the test on FindWin.
void OnSupplyClosed(const BYTE* d, DWORD n) {
    SupplyClosedPacket p;
    if (!ReadPayload(d, n, p, S::SUPPLYCLOSED)) return;
    if (p.supplyId == kLootSupply) {
        SetBusyCursor(0);
        if (WindowRec* loot = FindWin(kSupplyWin)) CloseWin(loot);
        ClientDebugLog("LOOT Supply CLOSED!");
        return;
    }
    // The window's closing comes before the freeing of the objects, because list lines hold plain
    // pointers to them.
    CloseAuxWindow();
    SetClientNotBusy(false);
    FreeSupplyObjects(p.supplyId);
}

// 210: the reason a supply refused the client, on channel 0.
void OnSupplyDenied(const BYTE* d, DWORD n) {
    SupplyDeniedPacket p;
    if (!ReadPayload(d, n, p, S::SUPPLYDENIED)) return;
    // A refusal ends the wait whatever the reason, so the cursor is released before the switch,
    // whose cases return directly.
    SetBusyCursor(0);
    switch (p.reason) {
    case 0: return ChatPrintf(0, "%s", "#d<SUPPLYERROR_NOTALLOWEDOFFENCE>");
    // The needed skill's name comes with the supplies' requirements, not loaded here.
    case 1: return ChatPrintf(0, "%s", "#d<UNRESOLVED SUPPLY_ERROR NOTSKILLED>");
    case 2: return ChatPrintf(0, "%s", "#d<SUPPLYERROR_NOTSKILLEDENOUGH>");
    case 3: return ChatPrintf(0, "%s", GetText(851));
    case 4: return ChatPrintf(0, "%s", GetText(852));
    case 5: return ChatPrintf(0, "%s", GetText(853));
    // Prints the same text as reason 3, but also stops the client's entity if there is one. Keep
    // the two cases apart.
    case 6:
        ChatPrintf(0, "%s", GetText(851));
        if (ClientEntity) StopEntity(ClientEntity);
        return;
    // Reasons 7 and 8 take texts 855 and 854, in that order: the text numbers do not run parallel
    // to the reasons, so they can't be computed from them.
    case 7: return ChatPrintf(0, "%s", GetText(855));
    case 8: return ChatPrintf(0, "%s", GetText(854));
    default: return ChatPrintf(0, "%s", "#d<Undefined #nSUPPLYDENIED#d Error>");
    }
}

// An object entry announced: one unit or several (the text numbers of the two forms).
void Announce(const GameObjectEntry& o, int oneText, int severalText) {
    // The string beside the text number lists the conversions in the order of the arguments;
    // change both together. A single unit uses the type name without an amount; another count, 0
    // included, takes the form with amount and short name.
    if (o.count == 1) ChatPrintf(0, GetFormat(oneText, "%s"), ObjectTypeName(o.type));
    else ChatPrintf(0, GetAmountFormat(severalText, "%u%s"), Amount(o.count), GetObjectShortName(o.type));
}

// Money goes to the purse and anything else to the inventory. No list box is passed, unlike in
// TakeIntoInventory, which hands over the supply window's list.
void TakeEntry(const GameObjectEntry& o) {
    if (o.type == kMoneyType) AddClientMoney(o.count);
    else AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, o.type, o.value, o.count);
}

// Relies on OnObjectsGiven, which zeroes GivenObjects and fills it from the front, so the first 0
// ends the used part. With {12, 40, 0, ...}, type 40 is found at the second slot and type 7 gives
// false at the third. A full array has no 0 and the loop ends by itself.
bool WasGiven(WORD type) {
    for (WORD t : GivenObjects) {
        if (t == 0) return false;
        if (t == type) return true;
    }
    return false;
}

// The supply's actor's name, first letter in upper case; null without one.
const char* SupplyActorName() {
    const char* name = SupplyActor ? GetPlayerComName(SupplyActor) : nullptr;
    // An empty name counts as no actor, so callers choose the text that has no place for a name
    // instead of printing a blank.
    return name && name[0] ? CapitalizeFirstLetter(name) : nullptr;
}

// Objects a supply handed over go into the inventory, shown in the supply
// window's inventory list while it is open.
// The list of a window while it is open.
ListBox* ListOf(DWORD id) {
    // Gives the head of the window's list boxes, which is null when the window is closed. The
    // inventory calls here take a null list too, so callers pass the result on untested.
    WindowRec* w = FindWin(id);
    return w ? w->listBoxes : nullptr;
}

// Callers filter money out first, since it has no inventory line here. A zero count or type is
// logged and dropped; type 0 is also the end mark in GivenObjects, so it can't stand for an
// object.
void TakeIntoInventory(const GameObjectEntry& o) {
    // No units, or no object: nothing to hold.
    if (!o.count || !o.type) return ClientDebugLog("#dERROR #aSupply gave %u of object %u", static_cast<unsigned>(o.count),
                                                   static_cast<unsigned>(o.type));
    AddInvItemCount(&InventoryItems, &InventoryItemCount, ListOf(kSupplyInventoryWin), o.type, o.value, o.count);
}

// Prints the message first, then takes the objects. Codes from 0xfff8 up are fixed answers; lower
// ones number a phrase in the supplies' texts. The entries are stored whichever of these codes
// came, and the code only decides whether they are announced.
void QuestAnswer(const SupplyResultPacket& p) {
    SetBusyCursor(0);
    const char* actor = SupplyActorName();
    switch (p.messageCode) {
    case 0xfffb:
    case 0xfffe:
        if (actor) ChatPrintf(0, GetFormat(859, "%s"), actor);
        else ChatPrintf(0, "%s", GetText(860));
        break;
    case 0xffff: ChatPrintf(0, "%s", GetText(861)); break;
    case 0xfffd: ChatPrintf(0, "%s", GetText(862)); break;
    case 0xfffc: ChatPrintf(0, "%s", GetText(863)); break;
    case 0xfffa: ChatPrintf(0, "%s", "<INVALID ERRORTEXTID: tooexpensive on quest?>"); break;
    case 0xfff9: ChatPrintf(0, "%s", "<INVALID ERRORTEXTID: OBJECTNOTAVAILABLE on quest?>"); break;
    case 0xfff8:
        if (actor) ChatPrintf(0, GetFormat(864, "%s"), actor);
        else ChatPrintf(0, "%s", "<INVALID ERRORTEXTID: LOREOBJECTCONFLICT on quest?>");
        break;
    // If the texts are not loaded, the function leaves through AbortGame before an object is
    // taken.
    default: {
        // A supplies text counted from 1.
        if (!SuppliesTexts || !SuppliesTextCount) return AbortGame("ERROR", "%s", "We have no textquestlist active!");
        // Code 1 asks for entry 0. The result may be null, and it is replaced by an empty string
        // below because a null pointer for %s is undefined.
        const char* text = GetSupplyText(p.messageCode - 1u);
        if (actor) ChatPrintf(0, GetFormat(836, "%s%s"), actor, text ? text : "");
        else ChatPrintf(0, "#x'%s'", text ? text : "");
        break;
    }
    }
    // Codes 0xfff9 to 0xffff take their objects silently; the text printed above is the whole
    // message.
    const bool announce = p.messageCode < 0xfff9;
    for (const GameObjectEntry& o : p.objects) {
        // Money is skipped because OnGotObjects has already set the new total from the packet;
        // adding the entry would count it twice.
        if (o.type != kMoneyType) TakeIntoInventory(o);
        if (!announce) continue;
        // The money text has a place for the actor's name in either case, so an empty string fills
        // it when there is none. The object texts below come in separate forms with and without an
        // actor.
        if (o.type == kMoneyType)
            ChatPrintf(0, GetAmountFormat(865, "%u%s"), Amount(o.count), actor ? actor : "");
        else if (!actor)
            Announce(o, 867, 869);
        else if (o.count == 1)
            ChatPrintf(0, GetFormat(866, "%s%s"), actor, ObjectTypeName(o.type));
        else
            ChatPrintf(0, GetAmountFormat(868, "%s%u%s"), actor, Amount(o.count), GetObjectShortName(o.type));
    }
}

// Reports the result of a combination, then takes the objects. Code 0 prints no message of its
// own, and an unlisted code prints a fallback text but still lets the objects through.
void CombinatorAnswer(const SupplyResultPacket& p) {
    SetBusyCursor(0);
    switch (p.messageCode) {
    case 0: break;
    case 0xfffe: ChatPrintf(0, "%s", GetText(870)); break;
    case 0xffff: ChatPrintf(0, "%s", GetText(871)); break;
    case 0xfff8: ChatPrintf(0, "%s", GetText(872)); break;
    case 0xfff6: ChatPrintf(0, "%s", GetText(873)); break;
    default: ChatPrintf(0, "%s", "<invalid combination with undefined message?>"); break;
    }
    // May be null. The test below then falls through to texts 877 and 878.
    const SupplyInfo* supply = GetSupplyInfo(p.supplyId);
    for (const GameObjectEntry& o : p.objects) {
        if (o.type == kMoneyType) continue;
        TakeIntoInventory(o);
        // With this code the objects still enter the inventory, but text 870 has said enough and
        // no line is printed for each.
        if (p.messageCode == 0xfffe) continue;
        // Tested before byte23, so an object of a type the client has just given takes text 874
        // whatever the supply. If types 12 and 40 were given and 40 and 55 come back, 40 uses text
        // 874 and 55 one of the pairs below. This depends on OnObjectsGiven having run for the
        // same exchange.
        if (WasGiven(o.type)) ChatPrintf(0, GetFormat(874, "%s"), ObjectTypeName(o.type));
        else if (supply && supply->byte23) Announce(o, 875, 876);
        else Announce(o, 877, 878);
    }
}

// Handles one looted object per answer: only the first entry is read. When the window has no line
// left, the client asks the server to close the loot and waits for SUPPLYCLOSED.
void LootAnswer(const SupplyResultPacket& p) {
    if (p.objects.empty()) {
        // An answer without objects is silent for other codes, yet still goes through the check of
        // the window below.
        if (p.messageCode == 0xfff8) ChatPrintf(0, "%s", GetText(881));
    } else {
        const GameObjectEntry& o = p.objects[0];
        TakeEntry(o);
        // Must come before the test for an empty list below, which decides from the remaining
        // lines whether the loot is finished.
        RemoveLootLine(o.type);
        if (o.type == kMoneyType) {
            ClientDebugLog("Looting money!");
            ChatPrintf(0, GetAmountFormat(880, "%u"), Amount(o.count));
        } else {
            ClientDebugLog("Looting %s", ObjectTypeName(o.type));
            ChatPrintf(0, GetFormat(879, "%s"), ObjectTypeName(o.type));
        }
    }
    WindowRec* loot = FindWin(kSupplyWin);
    // A missing window, a window without a list and a list without lines all count as a finished
    // loot.
    if (!loot || !loot->listBoxes || !loot->listBoxes->items) {
        SendEmptyPacket(C::CLOSESUPPLY);
        // The cursor stays busy until OnSupplyClosed receives the loot's closing and resets it.
        SetBusyCursor(1);
        if (loot) CloseWin(loot);
    } else {
        SetBusyCursor(0);
    }
}

// 207: what a supply gave the client.
void OnGotObjects(const BYTE* d, DWORD n) {
    SupplyResultPacket p;
    if (!ReadPayload(d, n, p, S::GOTOBJECTSFROMSUPPLY)) return;
    // A loot gets -2 so that it isn't mistaken for the -1 of an unknown id, which logs an error
    // and opens the console.
    const int type = p.supplyId == kLootSupply ? -2 : SupplyTypeOf(p.supplyId);
    if (type == -1) {
        ClientDebugLog("#dERROR #aCan't point to SUPPLYinfo, can't find ID[%d] received from server",
                       static_cast<int>(p.supplyId));
        return OpenConsole();
    }
    // Results for another player stop here, before the client's money or lists are touched.
    if (p.playerId != OwnPlayerId) return;
    // Read before SetClientMoney overwrites it: type 3 below works out the price paid from the
    // difference. With 500 before and 420 in the packet, Excess gives 80.
    const DWORD oldMoney = ClientMoney();
    // The packet carries the new total, not a difference, so the quest and combinator answers must
    // not add their money entries again.
    SetClientMoney(p.money);
    RefreshSupplyList();
    switch (type) {
    case 0:
        // A shop answer is read from its first entry only; without one there is nothing to report
        // or to pass to OnObjectBought.
        if (p.objects.empty()) break;
        if (p.objects[0].count == 1) {
            ChatPrintf(0, GetAmountFormat(397, "%u%s"), Amount(GetShopPrice(p.objects[0].type)),
                       ObjectTypeName(p.objects[0].type));
        } else {
            // Price x count in 64 bits: what was bought, however large.
            const std::uint64_t paid = std::uint64_t{GetShopPrice(p.objects[0].type)} * p.objects[0].count;
            // For example, 20,000 units at 300,000 each cost 6,000,000,000, more than the
            // 4,294,967,295 that 32 bits hold.
            ChatPrintf(0, GetAmountFormat(398, "%u%u%s"), Amount(paid), Amount(p.objects[0].count),
                       GetObjectShortName(p.objects[0].type));
        }
        OnObjectBought(p.objects[0].type, p.objects[0].count, p.objects[0].value);
        break;
    // The bank functions parse the entry themselves, so they get a pointer into the payload. The
    // parsed object count bounds the loop.
    case 4:
        for (std::size_t i = 0; i < p.objects.size(); ++i)
            OnBankExtracted(d + kSupplyEntriesAt + i * GameObjectEntry::kMinSize, GameObjectEntry::kMinSize);
        break;
    case 3:
        // Code 8 shows the same text as reason 8 in OnSupplyDenied; other codes without an object
        // say nothing.
        if (p.objects.empty()) {
            if (p.messageCode == 8) ChatPrintf(0, "%s", GetText(854));
            break;
        }
        AddInvItemCount(&InventoryItems, &InventoryItemCount, nullptr, p.objects[0].type, p.objects[0].value, p.objects[0].count);
        // A changed total means the object had a price, and the text names the amount paid. With
        // an equal total, the text depends on whether one unit or several came.
        if (oldMoney != p.money)
            ChatPrintf(0, GetAmountFormat(856, "%u%s"), Amount(Excess(oldMoney, p.money)),
                       ObjectTypeName(p.objects[0].type));
        else if (p.objects[0].count == 1) ChatPrintf(0, GetFormat(858, "%s"), ObjectTypeName(p.objects[0].type));
        else
            ChatPrintf(0, GetAmountFormat(857, "%u%s"), Amount(p.objects[0].count),
                       GetObjectShortName(p.objects[0].type));
        break;
    case 1: QuestAnswer(p); break;
    case 2: CombinatorAnswer(p); break;
    case -2: LootAnswer(p); break;
    default: break;
    }
}

// Confirms what the client handed over. The money is updated for each type of supply; then the
// bank and the shop go their own ways, and only types 1 and 2 reach the loop that removes objects
// from the lists and records them for CombinatorAnswer.
void OnObjectsGiven(const BYTE* d, DWORD n) {
    SupplyResultPacket p;
    if (!ReadPayload(d, n, p, S::OBJECTSGIVENTOSUPPLY)) return;
    ClientDebugLog("Received OBJECTSGIVENTOSUPPLY");
    if (p.playerId != OwnPlayerId) return ClientDebugLog("             ...from other player!");
    ClientDebugLog("             ...from client!");
    // Cleared for each confirmation to this client, whatever the supply's type, so that WasGiven
    // can't match objects of an earlier exchange. The zeros also mark the end of the entries
    // written below.
    std::memset(GivenObjects, 0, sizeof GivenObjects);
    // Kept from before the update, as the sale text below shows the gain: 100 before and 175 after
    // print 75. Had the total dropped, Excess would give 0 and not a huge wrapped number.
    const DWORD oldMoney = ClientMoney();
    SetClientMoney(p.money);
    const int type = SupplyTypeOf(p.supplyId);
    if (type < 0) {
        ClientDebugLog("#dERROR #aCan't point to SUPPLYinfo, can't find ID[%d] received from server",
                       static_cast<int>(p.supplyId));
        return OpenConsole();
    }
    if (type == 4) {
        // Each entry's own bytes, as the bank window reads an inserted object.
        for (std::size_t i = 0; i < p.objects.size(); ++i)
            OnBankInserted(d + kSupplyEntriesAt + i * GameObjectEntry::kMinSize, GameObjectEntry::kMinSize);
        return;
    }
    if (type == 0) {
        if (p.objects.empty()) return;
        const GameObjectEntry& o = p.objects[0];
        const unsigned long long gained = Amount(Excess(p.money, oldMoney));
        if (o.count == 1) ChatPrintf(0, GetAmountFormat(400, "%u%s"), gained, ObjectTypeName(o.type));
        else ChatPrintf(0, GetAmountFormat(402, "%u%u%s"), gained, Amount(o.count), GetObjectShortName(o.type));
        return OnObjectSold(o.type, o.count);
    }
    if (type != 1 && type != 2) return;
    int given = 0;
    for (const GameObjectEntry& o : p.objects) {
        // The bound protects the array only. Entries beyond it are still taken from the lists
        // below, but WasGiven won't know them.
        if (given < kGivenObjectsSize) GivenObjects[given++] = o.type;
        // What the supply window gave left the inventory when it entered the
        // give list: it leaves the give list now. Given without the window,
        // it leaves the inventory.
        if (InvItem* offered = FindInvItem(OtherItems, o.type)) {
            RemoveInvItemCount(&OtherItems, &OtherItemCount, ListOf(kSupplyGoodsWin), offered, o.count);
            continue;
        }
        // Money is never searched for in the inventory; a null item here therefore means either
        // money, which is skipped, or an object the client doesn't hold, which ends the loop.
        InvItem* item = o.type == kMoneyType ? nullptr : FindInvItem(InventoryItems, o.type);
        if (!item) {
            if (o.type == kMoneyType) continue;  // the packet's money already says what is left
            ClientDebugLog("#dERROR #aBig movida!");
            break;
        }
        RemoveInvItemCount(&InventoryItems, &InventoryItemCount, ListOf(kSupplyInventoryWin), item, o.count);
    }
    // Runs after the lists have changed, also when the loop ended early.
    RefreshSupplyGiveButton();
}


}  // namespace

namespace {

// Size of the list alone; OpenLootWindow derives the window's size from it.
constexpr int kLootListWidth = 133, kLootListHeight = 150;

// Height of the frame set's piece 1, or 0 while it isn't loaded, so the layout still works without
// the frame images.
int FrameTop() { return WinFrameSet[1] ? WinFrameSet[1]->height : 0; }
// The toolkit makes a text button's bitmap one font-15 line high, less 2.
int TextButtonHeight() {
    const BitmapFont* font = FontOf(15);
    return font ? font->lineHeight - 2 : 0;
}

// Window 66: a framed modal window around the loot list, its drag bar, its
// button and, for a clan member, a second button (texts 779 and 780).
void OpenLootWindow(const GameObjectEntry* objects, WORD count, DWORD money) {
    // A loot opened again replaces the window; its lines go with it.
    CloseWin(FindWin(kSupplyWin));
    // The window is 143 wide, leaving 5 pixels on each side of the list, and is centred on a
    // 640x480 screen: x = (640 - 143) / 2 = 248. With a bar of 20 and a button of 14, the height
    // is 150 + 20 + 14 + 40 = 224 and y = 128.
    const int barHeight = FrameTop();
    const int width = kLootListWidth + 10;
    const int height = kLootListHeight + barHeight + TextButtonHeight() + 40;
    WindowDesc* desc = NewWindowDesc(kSupplyWin, (640 - width) / 2, (480 - height) / 2, width, height, GameWinEvent);
    desc->layer = 3;
    desc->frame = kWinFrameShaded;
    BuildWinFrameSurface(desc);
    // The title is drawn straight into the background surface, so it is left out when the surface
    // could not be made.
    if (desc->background) {
        UseFontOwnColours(20, GetText(778));
        PrintFontText(20, desc->background, 20, 3, GetText(778), 1, 0);
    }
    // Decides the table's size as well as the second button: c[2] exists only for a clan member,
    // and writing it otherwise would run past the table.
    const bool clan = ClientClanId() != 0;
    WinControlTable* controls = NewWinControlTable(clan ? 3 : 2);
    WinControl* c = controls->controls;
    c[0].type = 3;
    c[0].width = static_cast<WORD>(width);
    c[0].height = static_cast<WORD>(barHeight);
    c[1].type = 7;
    c[1].layout = 2;
    c[1].text = CopyString(GetText(779));
    if (clan) {
        c[2].type = 51;
        c[2].layout = 2;
        c[2].text = CopyString(GetText(780));
    }
    WindowRec* win = CreateWin(desc, controls);
    if (!win) return;
    auto* list = new ListBoxDesc{};
    list->kind = 2;
    list->type = 2;
    list->font = 1;
    list->x = 5;
    list->y = barHeight + 10;
    list->lineHeight = static_cast<WORD>(GetFontLineHeight(1) + 2);
    list->width = kLootListWidth;
    list->height = kLootListHeight;
    LootListBox = CreateListBox(win, list);
    // The old objects can go now because the earlier window, whose lines pointed at them, was
    // closed at the start.
    FreeInvItemList(&LootItems, &LootItemCount);
    // Money becomes a line like the objects, with value 0, so that it can be taken in the same
    // way; LootAnswer removes it by its type. No line is made for 0.
    if (money) NewInvItem(&LootItems, &LootItemCount, kMoneyType, 0, money);
    for (WORD i = 0; i < count; ++i)
        NewInvItem(&LootItems, &LootItemCount, objects[i].type, objects[i].value, objects[i].count);
    // Each line stores the address of its InvItem, so LootItems must live as long as the lines.
    // Without a list box the objects stay in LootItems, undrawn.
    if (LootListBox) {
        for (InvItem* line = LootItems; line; line = line->next)
            ListBoxAddItem(LootListBox, reinterpret_cast<DWORD_PTR>(line), 0);
        RenderListBox(LootListBox, 1);
    }
}

// Adds to OtherItems without emptying it; NetMsg_SupplyOpened frees the list first, and the bank
// puts its money line in before this call.
void AddTradeItems(const GameObjectEntry* objects, WORD count) {
    for (WORD i = 0; i < count; ++i)
        NewInvItem(&OtherItems, &OtherItemCount, objects[i].type, objects[i].value, objects[i].count);
}

// The title of a combinator or store: the box's name, or the name of the
// object remembered with it after its first blank.
void SetBoxTitle(bool objectName) {
    // The box's name is the fallback, and an empty title the last resort. With objectName set, a
    // remembered object named "Old Chest" gives "Chest", and "Chest" stays whole for lack of a
    // blank.
    const char* title = BoxInUse && BoxInUse->name ? BoxInUse->name : "";
    if (objectName && BoxInUse && BoxInUseVar) {
        const char* name = ObjectTypeName(BoxInUseVar);
        const char* blank = std::strchr(name, ' ');
        title = blank ? blank + 1 : name;
    }
    std::snprintf(SupplyWinTitle, sizeof SupplyWinTitle, "%s", title);
}

// The vendor's phrase on channel 0: its supply text, said by SupplyActor or
// by no one. A supply without a text (id 0) says nothing.
void SayVendorPhrase(const SupplyInfo* supply, const char* logFormat) {
    // The caller must pass a valid supply and a log format with exactly one %d, which receives the
    // text id.
    if (SupplyActor) ClientDebugLog(logFormat, static_cast<int>(supply->vendorTextId));
    if (supply->vendorTextId == 0) {
        ClientDebugLog("Supply [%d] has no vendor text", static_cast<int>(supply->supplyId));
        return;
    }
    // Text ids count from 1, so id 1 reads entry 0; id 0 has returned above, which keeps the
    // subtraction from wrapping.
    const char* text = GetSupplyText(supply->vendorTextId - 1u);
    if (SupplyActor) {
        const char* name = GetPlayerComName(SupplyActor);
        NetChatPrintf(0, "#r%s dice '#x%s#r'", CapitalizeFirstLetter(name ? name : ""), text);
    } else {
        NetChatPrintf(0, "#x'%s'", text);
    }
}

}  // namespace

// Fills the lists for the kind of supply, then opens its window. The order matters inside the
// cases: ids, mode, title and objects are set before the window opens, and the vendor speaks after
// it.
void NetMsg_SupplyOpened(WORD supplyId, DWORD, WORD count, const GameObjectEntry* objects, DWORD money) {
    // With a null array the count is forced to 0, so the loops below never read through it.
    if (!objects) count = 0;
    if (supplyId == kLootSupply) {
        OpenLootWindow(objects, count, money);
        SetBusyCursor(0);
        return;
    }
    SupplyInfo* supply = GetSupplyInfo(supplyId);
    if (!supply) {
        ClientDebugLog("#dERROR #aCan't get pointer to SUPPLYinfo [Invalid SupplyID[%d]] ??", supplyId);
        NetOpenConsole();
        return;
    }
    // Both lists are emptied whatever the new type is, so objects of an earlier supply can't mix
    // with the new ones.
    FreeInvItemList(&OtherItems, &OtherItemCount);
    FreeCatalogList(&CatalogItems, &CatalogItemCount);
    switch (supply->type) {
    case 0:
        ShopSupplyId = supplyId;
        // The catalogue takes only the type of each entry; count and value are not used for a
        // shop.
        for (WORD i = 0; i < count; ++i) NewCatalogItem(&CatalogItems, &CatalogItemCount, objects[i].type);
        OpenShopWindow();
        SayVendorPhrase(supply, "supply->vendortextID==%d");
        break;
    // The packet's objects are not used for this type: the window opens with OtherItems empty, in
    // mode 2, titled with the actor's name.
    case 1: {
        SupplyWinSupplyId = supplyId;
        SupplyWinMode = 2;
        const char* name = SupplyActor ? GetPlayerComName(SupplyActor) : nullptr;
        std::snprintf(SupplyWinTitle, sizeof SupplyWinTitle, "%s", name ? name : "");
        OpenSupplyWindow();
        SayVendorPhrase(supply, "supply->vendortextID==%d (-1)");
        break;
    }
    case 2:
        AddTradeItems(objects, count);
        SupplyWinSupplyId = supplyId;
        SupplyWinMode = 1;
        SetBoxTitle(true);
        OpenSupplyWindow();
        break;
    case 3: break;
    case 4:
        // The bank's money is kept both as a number and, unless it is 0, as a line among the
        // stored objects.
        BankMoney = money;
        if (money) NewInvItem(&OtherItems, &OtherItemCount, kMoneyType, 0, money);
        SetBoxTitle(false);
        AddTradeItems(objects, count);
        OpenBankWindow(2);
        break;
    default:
        ClientDebugLog("#dERROR #aSupply [%d] of unknown type %d", static_cast<int>(supplyId),
                       static_cast<int>(supply->type));
        break;
    }
}

namespace {

void OnSupplyOpened(DWORD, const NetPacketBlock* block) {
    SupplyOpenedPacket p;
    ReadPacket(block->data, block->size, p);
    // An empty vector's data() may be null, which NetMsg_SupplyOpened accepts as no objects.
    NetMsg_SupplyOpened(p.supplyId, p.unused, static_cast<WORD>(p.objects.size()), p.objects.data(), p.money);
}

}  // namespace

// OnSupplyOpened has the handler's own signature and reads the block itself; the other four take a
// payload pointer and size, and PayloadHandler adapts them.
void RegisterSupplyPackets() {
    SetGamePacketHandler(S::SUPPLYCLOSED, PayloadHandler<OnSupplyClosed>, true);
    SetGamePacketHandler(S::OBJECTSGIVENTOSUPPLY, PayloadHandler<OnObjectsGiven>, true);
    SetGamePacketHandler(S::SUPPLYDENIED, PayloadHandler<OnSupplyDenied>, true);
    SetGamePacketHandler(S::GOTOBJECTSFROMSUPPLY, PayloadHandler<OnGotObjects>, true);
    SetGamePacketHandler(S::SUPPLYOPENED, OnSupplyOpened, true);
}
