// The shared handler's rows of the object windows: the inventory and
// equipment panels, the trade, bank, shop, supply and loot lists, and the
// bank's category choice (window 69).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/windows/MenuButtons.h"
#include "client/windows/ObjectWinState.h"
#include "client/windows/WindowsHooks.h"
#include "client/windows/GameObjectTypes.h"
#include "client/windows/GameSound.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameActions.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemDescription.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ObjectCategories.h"
#include "client/windows/ObjectRows.h"
#include "client/windows/WornEquipment.h"
#include "platform/byteorder.h"
#include "platform/clock.h"

// Ties the events of the object windows to their handlers through one constant table, which
// ObjectWinRows hands out as a span. A row names an event kind, a code, a window and a control,
// and its handler takes what it needs from GameWinEventArgs. Line drawing first gives the list
// line a surface of its own through NewLineSurface, then a row function or a WindowsGame hook
// fills it. Clicks become packets, amount windows or hook calls. A line's data is a pointer in the
// object lists but a plain number in the category choice, so a handler must suit its window.
WORD HoveredObjectId = 0;
// Tick count at which the running blink cycle began; 0 means that none has begun. LevelUpBlink
// sets it on its first call with points to spend and moves it on once the cycle has run out.
DWORD LevelUpBlinkStart = 0;

namespace {

// One above 21, the last class OpenBankSelectWin looks for, so the line for all objects can't be
// taken for a class.
constexpr BYTE kAllClasses = 22;

// Reads the line's data as a pointer to an InvItem. Use it just for windows whose lines store one:
// the category choice stores a number there and the offer list an OfferEntry. A missing line gives
// null, which callers must test.
InvItem* ItemOf(const GameWinEventArgs& e) { return e.item ? reinterpret_cast<InvItem*>(e.item->data) : nullptr; }

void ClickSound() {
    if (MenuClickSample) PlayMenuSample(MenuClickSample);
}

// A line's surface: a new magenta-keyed block of the list's width and line height.
bool NewLineSurface(const GameWinEventArgs& e) {
    if (!e.item || !e.listBox) return false;
    // The line is invalidated while it still holds its old image; the next statement overwrites
    // that pointer.
    ListBoxInvalidateItem(e.item);
    e.item->image = NewFilledBlock(e.listBox->desc.width, e.listBox->desc.lineHeight, Rgb16(255, 0, 255), true);
    return e.item->image != nullptr;
}

// Turns a row function with two arguments into a handler of the table's signature. Draw runs only
// when the surface was made, so it can rely on item->image; a failed allocation leaves the line
// without an image and the event still returns 1.
template <void (*Draw)(ListBox*, ListBoxItem*)>
BYTE DrawLine(const GameWinEventArgs& e) {
    if (NewLineSurface(e)) Draw(e.listBox, e.item);
    return 1;
}

// Passes the pointer's line and its position on unchanged. There is no null test here, so the
// Hover function has to cope with whatever the event carries.
template <void (*Hover)(ListBox*, ListBoxItem*, int, int)>
BYTE HoverLine(const GameWinEventArgs& e) {
    Hover(e.listBox, e.item, e.x, e.y);
    return 1;
}

// Serves the panel's rows for codes 7 and 9 alike. The event's type goes along so that
// OnInventoryDoubleClick can tell the two apart.
BYTE InventoryLineClick(const GameWinEventArgs& e) {
    OnInventoryDoubleClick(e.listBox, e.item, e.type);
    return 1;
}

// The return value is a template argument, so each table row states it next to its click function
// and no wrapper has to be written by hand.
template <void (*Click)(ListBox*, ListBoxItem*), BYTE handled>
BYTE ClickLine(const GameWinEventArgs& e) {
    Click(e.listBox, e.item);
    return handled;
}

// The same for a line the game draws or takes (the bank's and the shop's), through its hook.
template <void (*WindowsHooks::*Draw)(ListBox*, ListBoxItem*)>
BYTE DrawLineHook(const GameWinEventArgs& e) {
    // The template argument names a member of WindowsHooks, not the function stored in it, so the
    // hook is looked up at each event and may be set after the table is built. With no hook the
    // line keeps its blank keyed surface.
    if (NewLineSurface(e) && WindowsGame.*Draw) (WindowsGame.*Draw)(e.listBox, e.item);
    return 1;
}

template <void (*WindowsHooks::*Hover)(ListBox*, ListBoxItem*, int, int)>
BYTE HoverLineHook(const GameWinEventArgs& e) {
    // An unset hook draws nothing, and the event returns 1 all the same.
    if (WindowsGame.*Hover) (WindowsGame.*Hover)(e.listBox, e.item, e.x, e.y);
    return 1;
}

// Joins both ideas: the hook is looked up at the time of the click, and the return value is fixed
// by the row, whether or not a hook was there to call.
template <void (*WindowsHooks::*Click)(ListBox*, ListBoxItem*), BYTE handled>
BYTE ClickLineHook(const GameWinEventArgs& e) {
    if (WindowsGame.*Click) (WindowsGame.*Click)(e.listBox, e.item);
    return handled;
}

// ---- The panels (windows 5 and 6) ----

BYTE DrawSheetHeader(const GameWinEventArgs& e) {
    DrawCharacterSheetHeader(e.window);
    return 1;
}

// Draws the slot frames first, so that the two texts lie over them. The window passed in places
// nothing but the frames, since the texts use fixed positions.
BYTE DrawEquipmentPanel(const GameWinEventArgs& e) {
    DrawEquipmentSlotFrames(e.window);
    // Screen positions, as the slot frames': the armour value at the top of the
    // sheet's backing, above the slots, and the caption in the right column's
    // gap between the arms and the shirt.
    const WORD white = Rgb16(252, 252, 252);
    char text[128];
    std::snprintf(text, sizeof text, GetFormat(260, "%d"), SumWornArmorValue());
    const int width = GetTextWidth(25, text);
    // Centres the value in the panel's 134 pixels: a text 50 wide starts at (134 - 50) / 2 = 42.
    PrintWrappedText(25, BackBlock, (134 - width) / 2, 18, text, 134, 0, white);
    PrintWrappedText(25, BackBlock, 80, 128, GetText(739), 200, 0, white);
    return 1;
}

// The equipment slots of controls 20 to 28: the record offset of each slot's
// object id and its remove request.
struct EquipmentSlot {
    // Byte offset into ClientCharacter, where the object id is a 16-bit value.
    int offset;
    void (*remove)();
};
// The position in this array is the control number less 20, so the order must follow the controls
// and not the offsets. Control 25 is index 5 and reads offset 180, while control 26 reads 170.
constexpr EquipmentSlot kSlots[] = {
    {120, SendRemoveHeadArmor},  {130, SendRemoveChestArmor}, {140, SendRemoveLegsArmor},
    {150, SendRemoveFeetArmor},  {160, SendRemoveArmsArmor},  {180, SendRemoveWaistArmor},
    {170, SendRemoveHandsArmor}, {292, SendRemoveWearChest},  {302, SendRemoveWearLegs},
};
constexpr int kFirstSlotControl = 20;

// Controls outside 20 to 28 give null. The 9 is the length of kSlots: a further slot needs a new
// array entry, a higher bound here and its own rows in the table.
const EquipmentSlot* SlotOf(const GameWinEventArgs& e) {
    const int i = e.ControlId() - kFirstSlotControl;
    return i >= 0 && i < 9 ? &kSlots[i] : nullptr;
}

// Its rows hold for any window, so the control number alone selects the slot. An id of 0 means an
// empty slot and describes nothing.
BYTE DescribeWornObject(const GameWinEventArgs& e) {
    if (const EquipmentSlot* slot = SlotOf(e))
        if (const WORD id = plat::LoadU16(ClientCharacter + slot->offset)) DescribeItem(id, 0, 0, 1);
    return 0;
}

// Just calls the slot's request function; the object id in ClientCharacter is not changed here.
BYTE RemoveWornObject(const GameWinEventArgs& e) {
    const EquipmentSlot* slot = SlotOf(e);
    if (!slot) return 0;
    ClickSound();
    slot->remove();
    return 0;
}

BYTE OpenLevelUp(const GameWinEventArgs&) {
    ClickSound();
    SetClientBusy(4);
    return 0;
}

BYTE EquipmentButton(const GameWinEventArgs&) {
    ClickSound();
    ToggleEquipmentPanel();
    return 0;
}

// The inventory panel's level-up frame blinks while points are unspent:
// dark yellow for 300 ms, bright for 200 ms, nothing for 400 ms.
BYTE LevelUpBlink(const GameWinEventArgs& e) {
    // Two separate 16-bit counts, and either one keeps the frame blinking. With both at 0 the
    // start tick is left as it was, so when points come back after a long pause the first call
    // merely restarts the cycle.
    if (!plat::LoadU16(ClientCharacter + 115) && !plat::LoadU16(ClientCharacter + 117)) return 0;
    const DWORD now = GetTickCount();
    if (!LevelUpBlinkStart) LevelUpBlinkStart = now;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000064
    // gives 356, which falls in the bright phase.
    const DWORD t = now - LevelUpBlinkStart;
    const WindowDesc& d = e.window->desc;
    // Without a BackBlock both drawing branches are passed over, but the last one can still
    // restart the cycle. From 500 to 900 no branch applies, and that is the dark phase.
    if (BackBlock && t < 300)
        DrawRect(BackBlock->surface, d.x, d.y + 213, d.x + 66, d.y + 227, Rgb16(128, 128, 0));
    else if (BackBlock && t < 500)
        DrawRect(BackBlock->surface, d.x, d.y + 213, d.x + 66, d.y + 227, Rgb16(255, 255, 0));
    else if (t > 900)
        LevelUpBlinkStart = now;
    return 0;
}

BYTE InventoryOverlay(const GameWinEventArgs& e) {
    DrawInventoryListOverlay(e.listBox);
    return 1;
}

// ---- Right clicks: the amount windows ----

BYTE InventoryRightClick(const GameWinEventArgs& e) {
    const InvItem* item = ItemOf(e);
    if (!item) return 0;
    if (item->id == kMoneyObjectId) {
        ChatPrintf(0, "%s", GetText(90));
        return 1;
    }
    // Set before the window opens, so that the purpose is already in place when an amount is
    // entered.
    PendingWinAction = kDropFromPanel;
    OpenMoneyWin(item->id, 1, e.item, 5);
    return 1;
}

// As InventoryRightClick, but money is passed over without a chat line and the event returns 0.
BYTE BankInventoryRightClick(const GameWinEventArgs& e) {
    const InvItem* item = ItemOf(e);
    if (!item || item->id == kMoneyObjectId) return 0;
    PendingWinAction = kDropFromBankWin;
    OpenMoneyWin(item->id, 1, e.item, 5);
    return 1;
}

BYTE BankStoredRightClick(const GameWinEventArgs& e) {
    const InvItem* item = ItemOf(e);
    // ObjectWinWaiting is also set when a trade offer is sent. While it is set, no amount window
    // opens to destroy a stored object.
    if (!item || item->id == kMoneyObjectId || ObjectWinWaiting) return 0;
    PendingWinAction = kBankDestroyPurpose;
    OpenMoneyWin(item->id, 1, e.item, 5);
    return 1;
}

// ---- The trade's offer list (14) ----

BYTE HoverOffer(const GameWinEventArgs& e) {
    // The offer's lines hold an OfferEntry. A line without data leaves the last hovered id in
    // place.
    if (const auto* offer = e.item ? reinterpret_cast<const OfferEntry*>(e.item->data) : nullptr)
        HoveredObjectId = offer->id;
    return 1;
}

// Frames the lines this player has put up. OwnPlayerId comes from the connection message in
// GameWinNetProc, so before that message the comparison has no real id to match.
BYTE MarkOwnOffer(const GameWinEventArgs& e) {
    const auto* offer = e.item ? reinterpret_cast<const OfferEntry*>(e.item->data) : nullptr;
    if (offer && offer->playerA == OwnPlayerId) DrawFrame(e.x, e.y, 251, 56, 100, 0, 0, 128, 2);
    return 0;
}

// ---- The supply's quests (20) and the loot (66) ----

BYTE DrawQuest(const GameWinEventArgs& e) {
    // DrawQuestLine takes its target and origin, so one routine serves both cases: here the line's
    // own surface at 0, 0, and in HoverQuest the screen at the line's position.
    if (NewLineSurface(e)) DrawQuestLine(e.listBox, e.item, e.item->image, 0, 0);
    return 1;
}

BYTE HoverQuest(const GameWinEventArgs& e) {
    const ListBoxDesc& d = e.listBox->desc;
    // The scroll button's width is taken off so that the frame stops beside it: a list 250 wide
    // with a button of 16 gives 235. The frame comes first, as the text is drawn again on top of
    // it.
    DrawFrame(e.x, e.y, d.width - e.listBox->up.width + 1, d.lineHeight, 0, 0, 255, 128, 2);
    DrawQuestLine(e.listBox, e.item, BackBlock, e.x, e.y);
    return 1;
}

BYTE ClickQuest(const GameWinEventArgs& e) {
    OnQuestLineClick(e.listBox, e.item);
    return 0;
}

BYTE ClickLoot(const GameWinEventArgs& e) {
    RequestSupplyItem(e.listBox, e.item);
    return 0;
}

// The loot's close button: the server is told, the window goes (its lines with it).
BYTE CloseLoot(const GameWinEventArgs& e) {
    SendEmptyPacket(ClientGamePacket::CLOSESUPPLY);
    ClientDebugLog("Sent CLOSESUPPLY");
    // The window's last use in this handler; nothing below may touch e.window or its lines.
    CloseWin(e.window);
    SetBusyCursor(1);
    return 1;
}

// Takes the supply window's remaining controls and does nothing. Its row stands below those of
// controls 7 and 51, because kAnyControl covers these two as well.
BYTE OtherLootControl(const GameWinEventArgs&) { return 1; }

// The clan button of the loot: the offer line goes out as a typed chat line.
BYTE OfferLoot(const GameWinEventArgs& e) {
    char line[kInputLineSize];
    ComposeLootOffer(e.window->listBoxes, line, sizeof line);
    char* copy = CopyString(line);
    // The copy belongs to the receiver once NotifyGame succeeds and is freed here only when it
    // fails. The text can't be passed straight from the local buffer, which is gone when this
    // handler returns.
    if (copy && !NotifyGame(1324, reinterpret_cast<WPARAM>(copy), 0, 0)) std::free(copy);
    if (e.control) e.control->hidden = 1;
    return 1;
}

// ---- The bank's category choice (69) ----

const char* CategoryText(DWORD category) {
    return category == kAllClasses ? GetText(1041) : ObjectCategoryName(static_cast<int>(category));
}

// The data is the category number itself: 3 prints that class's name, 22 prints text 1041.
BYTE DrawCategory(const GameWinEventArgs& e) {
    if (!NewLineSurface(e)) return 1;
    const char* text = CategoryText(static_cast<DWORD>(e.item->data));
    SetFontColour(25, text, Rgb16(252, 252, 252));
    PrintFontText(25, e.item->image, 4, 1, text, 1, 1);
    return 1;
}

// Repeats DrawCategory's text offset of 4, 1 on the screen, so the text doesn't shift when the
// pointer reaches the line. The height of 16 matches the line height set in OpenBankSelectWin.
BYTE HoverCategory(const GameWinEventArgs& e) {
    DrawFrame(e.x, e.y, 245, 16, 0, 0, 255, 128, 2);
    const char* text = CategoryText(static_cast<DWORD>(e.item->data));
    SetFontColour(25, text, Rgb16(252, 252, 252));
    PrintFontText(25, BackBlock, e.x + 4, e.y + 1, text, 1, 1);
    return 1;
}

// The category is read before CloseWin, because the line that holds it belongs to the window being
// closed.
BYTE ChooseCategory(const GameWinEventArgs& e) {
    BankCategoryFilter = static_cast<BYTE>(e.item->data);
    CloseWin(e.window);
    // BankCategoryButton only hid the stored-objects window. It is shown again and closed before
    // the hook builds a new one, as an id may be open just once; the new list then finds
    // BankCategoryFilter already set.
    if (WindowRec* stored = FindWin(kBankStoredWin)) {
        stored->desc.hidden = 0;
        CloseWin(stored);
    }
    if (WindowsGame.createBankListWindow) WindowsGame.createBankListWindow();
    return 1;
}

// Hides the stored-objects window instead of closing it, and leaves the closing to ChooseCategory.
// The FindWin test keeps a second press from opening window 69 twice.
BYTE BankCategoryButton(const GameWinEventArgs& e) {
    if (!FindWin(kBankSelectWin)) OpenBankSelectWin();
    e.window->desc.hidden = 1;
    return 1;
}

// Columns: event kind, event code, window, control, handler. Handlers are plain function pointers,
// which is why the wrappers above are templates. A new object window needs its own rows for
// drawing (5), hovering (4) and clicking (7).
constexpr GameWinRow kObjectWinRows[] = {
    // Panels.
    {kWinDrawn, 1, kInventoryPanel, kAnyControl, DrawSheetHeader},
    {kWinDrawn, 2, kInventoryPanel, kAnyControl, DrawSheetHeader},
    {kWinDrawn, 1, kEquipmentPanel, kAnyControl, DrawEquipmentPanel},
    {kWinDrawn, 2, kEquipmentPanel, kAnyControl, DrawEquipmentPanel},
    {kWinControl, 0, kAnyWin, 20, DescribeWornObject},
    {kWinControl, 0, kAnyWin, 21, DescribeWornObject},
    {kWinControl, 0, kAnyWin, 22, DescribeWornObject},
    {kWinControl, 0, kAnyWin, 23, DescribeWornObject},
    {kWinControl, 0, kAnyWin, 24, DescribeWornObject},
    {kWinControl, 0, kAnyWin, 25, DescribeWornObject},
    {kWinControl, 0, kAnyWin, 26, DescribeWornObject},
    {kWinControl, 0, kAnyWin, 27, DescribeWornObject},
    {kWinControl, 0, kAnyWin, 28, DescribeWornObject},
    {kWinControl, 9, kEquipmentPanel, 20, RemoveWornObject},
    {kWinControl, 9, kEquipmentPanel, 21, RemoveWornObject},
    {kWinControl, 9, kEquipmentPanel, 22, RemoveWornObject},
    {kWinControl, 9, kEquipmentPanel, 23, RemoveWornObject},
    {kWinControl, 9, kEquipmentPanel, 24, RemoveWornObject},
    {kWinControl, 9, kEquipmentPanel, 25, RemoveWornObject},
    {kWinControl, 9, kEquipmentPanel, 26, RemoveWornObject},
    {kWinControl, 9, kEquipmentPanel, 27, RemoveWornObject},
    {kWinControl, 9, kEquipmentPanel, 28, RemoveWornObject},
    {kWinControl, 7, kInventoryPanel, 18, OpenLevelUp},
    {kWinControl, 7, kInventoryPanel, 19, EquipmentButton},
    {kWinListBox, 11, kInventoryPanel, kAnyControl, LevelUpBlink},
    {kWinListBox, 12, kInventoryPanel, kAnyControl, InventoryOverlay},
    // The bank's stored objects: the category button.
    {kWinControl, 7, kBankStoredWin, 52, BankCategoryButton},
    // The loot's buttons.
    {kWinControl, 7, kSupplyWin, 7, CloseLoot},
    {kWinControl, 7, kSupplyWin, 51, OfferLoot},
    {kWinControl, 7, kSupplyWin, kAnyControl, OtherLootControl},
    // Line surfaces.
    {kWinListItem, 5, kInventoryPanel, kAnyControl, DrawLine<DrawInventoryRow>},
    {kWinListItem, 5, kTradeInventoryWin, kAnyControl, DrawLine<DrawTradeInventoryRow>},
    {kWinListItem, 5, kBankInventoryWin, kAnyControl, DrawLine<DrawTradeInventoryRow>},
    {kWinListItem, 5, kTradeOfferWin, kAnyControl, DrawLine<DrawOfferRow>},
    {kWinListItem, 5, kBankStoredWin, kAnyControl, DrawLineHook<&WindowsHooks::drawBankStoredItem>},
    {kWinListItem, 5, kSupplyInventoryWin, kAnyControl, DrawLine<DrawSupplyInventoryRow>},
    {kWinListItem, 5, kSupplyGoodsWin, kAnyControl, DrawLine<DrawSupplyGoodsRow>},
    {kWinListItem, 5, kSupplyQuestsWin, kAnyControl, DrawQuest},
    {kWinListItem, 5, kShopInventoryWin, kAnyControl, DrawLineHook<&WindowsHooks::drawShopInventoryItem>},
    {kWinListItem, 5, kShopOfferWin, kAnyControl, DrawLineHook<&WindowsHooks::drawShopOfferItem>},
    {kWinListItem, 5, kBankSelectWin, kAnyControl, DrawCategory},
    // The line under the pointer.
    {kWinListItem, 4, kInventoryPanel, kAnyControl, HoverLine<DrawInventoryHover>},
    {kWinListItem, 4, kTradeInventoryWin, kAnyControl, HoverLine<DrawTradeInventoryHover>},
    {kWinListItem, 4, kTradeOfferWin, kAnyControl, HoverOffer},
    {kWinListItem, 4, kBankInventoryWin, kAnyControl, HoverLineHook<&WindowsHooks::drawBankInventoryRow>},
    {kWinListItem, 4, kBankStoredWin, kAnyControl, HoverLineHook<&WindowsHooks::drawBankStoredRow>},
    {kWinListItem, 4, kSupplyInventoryWin, kAnyControl, HoverLine<DrawSupplyInventoryHover>},
    {kWinListItem, 4, kSupplyGoodsWin, kAnyControl, HoverLineHook<&WindowsHooks::drawInventoryPanelRow>},
    {kWinListItem, 4, kSupplyQuestsWin, kAnyControl, HoverQuest},
    {kWinListItem, 4, kShopInventoryWin, kAnyControl, HoverLineHook<&WindowsHooks::drawShopRowHover>},
    {kWinListItem, 4, kShopOfferWin, kAnyControl, HoverLineHook<&WindowsHooks::drawShopRowHover>},
    {kWinListItem, 4, kSupplyWin, kAnyControl, HoverLine<DrawSupplyHover>},
    {kWinListItem, 4, kBankSelectWin, kAnyControl, HoverCategory},
    // Clicks.
    {kWinListItem, 7, kInventoryPanel, kAnyControl, InventoryLineClick},
    {kWinListItem, 7, kTradeInventoryWin, kAnyControl, ClickLine<OnTradeInventoryClick, 1>},
    {kWinListItem, 7, kBankInventoryWin, kAnyControl, ClickLineHook<&WindowsHooks::bankInventoryClick, 1>},
    {kWinListItem, 7, kBankStoredWin, kAnyControl, ClickLineHook<&WindowsHooks::bankStoredClick, 1>},
    {kWinListItem, 7, kSupplyInventoryWin, kAnyControl, ClickLine<OnSupplyInventoryClick, 1>},
    {kWinListItem, 7, kSupplyGoodsWin, kAnyControl, ClickLine<OnSupplyGoodsClick, 1>},
    {kWinListItem, 7, kSupplyQuestsWin, kAnyControl, ClickQuest},
    {kWinListItem, 7, kShopInventoryWin, kAnyControl, ClickLineHook<&WindowsHooks::shopInventoryClick, 1>},
    {kWinListItem, 7, kShopOfferWin, kAnyControl, ClickLineHook<&WindowsHooks::shopOfferClick, 1>},
    {kWinListItem, 7, kSupplyWin, kAnyControl, ClickLoot},
    {kWinListItem, 7, kBankSelectWin, kAnyControl, ChooseCategory},
    {kWinListItem, 8, kInventoryPanel, kAnyControl, InventoryRightClick},
    {kWinListItem, 8, kBankInventoryWin, kAnyControl, BankInventoryRightClick},
    {kWinListItem, 8, kBankStoredWin, kAnyControl, BankStoredRightClick},
    {kWinListItem, 9, kInventoryPanel, kAnyControl, InventoryLineClick},
    {kWinListItem, 13, kTradeOfferWin, kAnyControl, MarkOwnOffer},
};

}  // namespace

// The span points at a constant with static lifetime, so callers may keep it.
std::span<const GameWinRow> ObjectWinRows() { return kObjectWinRows; }

// Names come from the server: the line is bounded, and a leading "/" (which
// would make it a console command) is dropped.
void ComposeLootOffer(const ListBox* listBox, char* out, std::size_t size) {
    if (!out || !size) return;
    char objects[256] = "";
    std::size_t used = 0;
    // Appends to the objects text and never passes its end. snprintf returns the length it wanted
    // to write, so the sum is capped: with 250 used, a piece of 20 sets used to 255, and later
    // calls return at once.
    auto append = [&](const char* format, auto... args) {
        if (used >= sizeof objects - 1) return;
        const int n = std::snprintf(objects + used, sizeof objects - used, format, args...);
        if (n > 0) used = std::min(sizeof objects - 1, used + static_cast<std::size_t>(n));
    };
    int lines = 0;
    // Counted beforehand because the last name gets a "y" in front only if other lines exist.
    // Sword, shield and ring become "sword, shield, y ring"; a single sword stays "sword, ".
    for (const ListBoxItem* it = listBox ? listBox->items : nullptr; it; it = it->next) ++lines;
    for (const ListBoxItem* it = listBox ? listBox->items : nullptr; it; it = it->next) {
        const auto* slot = reinterpret_cast<const InvItem*>(it->data);
        if (!slot) continue;
        // Money shows its count and not a name, and keeps this form even as the last line.
        if (slot->id == kMoneyObjectId) append("$%u, ", static_cast<unsigned>(slot->count));
        else if (!it->next && lines > 1) append("y %s", ObjectTypeName(slot->id));
        else append("%s, ", ObjectTypeName(slot->id));
    }
    char line[kInputLineSize];
    std::snprintf(line, sizeof line, GetFormat(1040, "%s %s %s"), objects, SupplyWinTitle, RoomName());
    const char* start = line;
    while (*start == '/') ++start;
    // Copied through "%s" so that a percent sign in a name is not read as a format; the result is
    // cut to size and always terminated.
    std::snprintf(out, size, "%s", start);
}

// Builds window 69 with a line for each class that occurs in OtherItems, then the line for all
// objects. The 224 pixels hold 14 lines of 16, and a longer list has to scroll.
void OpenBankSelectWin() {
    WindowDesc* desc = NewWindowDesc(kBankSelectWin, 279, 80, 260, 224, MakeWinCallback(GameWinEvent));
    desc->layer = 3;
    WindowRec* win = CreateWin(desc, nullptr);
    if (!win) return;
    auto* list = new ListBoxDesc{};
    list->kind = 1;
    list->type = 2;
    list->width = 260;
    list->height = 224;
    list->lineHeight = 16;
    ListBox* lb = CreateListBox(win, list);
    if (!lb) return;
    for (BYTE category = 1; category <= 21; ++category) {
        if (category == 6 || category == 7) continue;
        for (const InvItem* e = OtherItems; e; e = e->next) {
            // The id is checked against ObjectInfo before it is used as an index; an object that
            // fails is skipped and adds no category.
            if (!IsValidObjectId(e->id) || !ObjectInfo || e->id >= ObjectInfoCount) continue;
            if (ObjectInfo[e->id].objectClass == category) {
                ListBoxAddItem(lb, category, 0);
                // One object is enough: three of class 3 still make a single line.
                break;
            }
        }
    }
    // Added without any condition, so the choice has a line even when OtherItems is empty.
    ListBoxAddItem(lb, kAllClasses, 0);
    RenderListBox(lb, 1);
}
