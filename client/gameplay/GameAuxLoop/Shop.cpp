// The shop window, modal window type 6: the player's inventory (window 33)
// beside a vendor's catalogue (window 34), with the prices the client shows
// computed from the object's base price and the character's bargaining
// value; buying and selling go through the amount window, the server's
// answers (207, 209) move the objects and set the money.

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/windows/MenuButtons.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/GameObjects.h"
#include "client/windows/GameSound.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/MenuScreen.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/ListWindows.h"
#include "client/windows/ItemLists.h"
#include "client/world/zone.h"
#include "platform/byteorder.h"

// Lets the player trade with a vendor through two lists whose rows carry pointers to the InvItem
// entries of InventoryItems and CatalogItems, so those entries must outlive the rows.
// OpenShopWindow builds the lists, InitShopWindow loads the images and labels, FrameShopWindow
// draws and takes the clicks, and EndShopWindow releases it all. A click on a row checks the
// object, notes the kind of trade in PendingWinAction and opens the amount window; no object moves
// at that point. OnObjectBought and OnObjectSold change the inventory afterwards and redraw the
// money and weight labels. Those labels live in MenuButtons, an array other windows fill too, so
// its slots mean something here only while the shop is open.
ListBox* ShopInventoryListBox = nullptr;
ListBox* ShopOfferListBox = nullptr;

namespace {

constexpr char kBackgroundFile[] = "data\\ventanas\\trueque\\Ventana_tienda.pcx";
constexpr char kRightPatchFile[] = "data\\nuevo\\chat_parche_dcha.pcx";
constexpr char kLeftPatchFile[] = "data\\nuevo\\chat_parche_izq.pcx";
// Byte offset of the 16-bit bargaining value inside ClientCharacter.
constexpr std::size_t kBargainAt = 75;
// Separate bits of ObjectInfoEntry::flags, so one object can carry both; OnShopInventoryClick
// tests kFlagNotSellable first and its answer then wins.
constexpr BYTE kFlagUnique = 1, kFlagNotSellable = 2;
constexpr int kButtonCount = 8;
// Places in MenuButtons. ShowMoney writes to kMoneySlot, so InitShopWindow must create the money
// label in that same slot.
constexpr int kWeightSlot = 1, kMoneySlot = 2;

// -- One screen: the shop's chat patches, loaded by its init, deleted by its exit --
BLOCK* RightPatch = nullptr;
BLOCK* LeftPatch = nullptr;

// Gives null when the table is not loaded, for id 0 and for an id at or past ObjectInfoCount;
// callers must test the result. The pointer leads into the table itself and is not theirs to free.
const ObjectInfoEntry* Record(WORD id) {
    return ObjectInfo && id != 0 && id < ObjectInfoCount ? &ObjectInfo[id] : nullptr;
}

// An unknown object costs 0, and both price formulas then give 0 as well.
DWORD BasePrice(WORD id) {
    const ObjectInfoEntry* r = Record(id);
    return r ? r->basePrice : 0;
}

// The offset is odd, so the value is read through plat::LoadU16: a plain WORD read there could be
// misaligned. ClientCharacter is not tested, so a character has to be loaded before any price is
// asked for.
WORD Bargain() { return plat::LoadU16(ClientCharacter + kBargainAt); }

// A price in floating point brought back to a count of coins: truncated
// toward zero, never negative, never past what a u32 holds.
DWORD Coins(double value) {
    // Written as a negated comparison so that a NaN, which compares false with everything, also
    // ends up as 0 instead of reaching the cast.
    if (!(value > 0.0)) return 0;
    // Casting a double that does not fit a DWORD is undefined behaviour, so larger values stop at
    // the maximum first.
    if (value >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<DWORD>(value);
}

// Adds the entries of an item list, walked no further than its count.
void AddLines(ListBox* box, InvItem* head, DWORD count) {
    if (!box) return;
    DWORD n = 0;
    // The row stores the address of the entry, not a copy: DrawShopRow and the click handlers cast
    // it back to InvItem.
    for (InvItem* e = head; e && n < count; e = e->next, ++n) ListBoxAddItem(box, reinterpret_cast<DWORD_PTR>(e), 0);
    RenderListBox(box, 1);
}

// The list of a window while it is open (never a pointer kept past its window).
ListBox* ListOf(DWORD id) {
    WindowRec* w = FindWin(id);
    return w ? w->listBoxes : nullptr;
}

void ShowMoney() {
    // The label takes an int, so money above 2147483647 is shown as that number; without the limit
    // it would turn negative.
    MenuButtons[kMoneySlot].SetNumber(static_cast<int>(std::min<DWORD>(ClientMoney(), 0x7FFFFFFF)), 24, -1);
}

// One row of either list: the object's picture, short name and class, the
// price (asked or paid) and, in the inventory, the count.
void DrawShopRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y, bool offer) {
    const auto* e = item ? reinterpret_cast<const InvItem*>(item->data) : nullptr;
    if (!listBox || !e || !surface) return;
    // A row's own surface is wiped first, even if the object then proves unknown, so no old
    // picture stays on it. BackBlock is left alone because it holds the whole screen, with the
    // frame DrawShopRowHover has just drawn.
    if (surface != BackBlock && surface->surface) FillSurface(surface->surface, Rgb16(255, 0, 255));
    if (!IsValidObjectId(e->id)) return;
    ObjectInfoEntry* record = FindObjectTypeInList(e->id);
    if (!record) return;
    LoadObjectImage(record);
    if (record->image && record->image->surface && surface->surface)
        BlitClipped(record->image->surface, surface->surface, 0, 0, record->image->width, record->image->height, x + 2,
                    y + (offer ? 22 : 16), 1);
    const char* name = GetObjectShortName(e->id);
    if (name && name[0]) PrintWrappedText(25, surface, x + 3, y + (offer ? -1 : 1), name, offer ? 121 : 160, 3, Rgb16(200, 200, 0));
    const char* kind = GetWeaponName(e->id);
    if (kind && kind[0])
        PrintWrappedText(25, surface, x + (offer ? 52 : 50), y + (offer ? 23 : 18), kind, offer ? 75 : 160, 3,
                         Rgb16(200, 150, 0));
    char text[32];
    // The longest text, "$ 4294967295", takes 13 bytes with its terminator and fits the buffer.
    std::snprintf(text, sizeof text, "$ %u", static_cast<unsigned>(offer ? GetShopPrice(e->id) : GetSellPrice(e->id)));
    PrintWrappedText(25, surface, x + (offer ? 52 : 50), y + (offer ? 44 : 32), text, 200, 3, Rgb16(0, 200, 0));
    if (offer) {
        DrawObjectStats(record, x, y, surface);
    } else {
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(e->count));
        PrintWrappedText(25, surface, x + 5, y + 35, text, 100, 1, Rgb16(252, 252, 252));
    }
}

// The vendor's name with its first letter in upper case, or null.
const char* VendorName() {
    const char* name = SupplyActor ? GetPlayerComName(SupplyActor) : nullptr;
    return name && name[0] ? CapitalizeFirstLetter(name) : nullptr;
}

// The vendor's refusal: its phrase under its name, or text 938 without a vendor.
void VendorSays(int phrase) {
    if (const char* name = VendorName()) ChatPrintf(0, GetFormat(836, "%s%s"), name, GetText(phrase));
    else ChatPrintf(0, "%s", GetText(938));
}

// Closes nothing by itself: it tells the server and shows the busy cursor. The lists and images
// stay until EndShopWindow runs.
void CloseShop() {
    SendEmptyPacket(ClientGamePacket::CLOSESUPPLY);
    ClientDebugLog("CloseSupply sent!");
    SetBusyCursor(1);
}

}  // namespace

// Copies the text into the caller's buffer, cut to its size, and converts it there; the result is
// that buffer, so it lives no longer than the buffer does. A null text gives an empty string, and
// a null or zero-sized buffer gives a constant empty one.
const char* UpperText(const char* text, char* out, std::size_t size) {
    if (!out || !size) return "";
    std::snprintf(out, size, "%s", text ? text : "");
    for (char* c = out; *c; ++c) {
        // Where char is signed the accented letters are negative, so the ranges are compared on
        // the unsigned value. 0xE9 becomes 0xC9; 0xFF is left as it is, since 0xDF is not its
        // capital.
        const auto u = static_cast<unsigned char>(*c);
        // Windows-1252: a-z and the accented small letters but the division sign.
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) *c = static_cast<char>(u - 0x20);
    }
    return out;
}

// The price asked falls as bargaining rises. With a base of 100, a bargain of 0 gives 150, 125
// gives 100, 250 gives 50, and 375 or more gives 0.
DWORD ShopBuyPrice(DWORD base, WORD bargain) {
    // Past 375 the factor would go below zero: the vendor gives nothing away.
    const double v = bargain > 375 ? 375.0 : static_cast<double>(bargain);
    return Coins(static_cast<double>(base) * (1.5 - v / 250.0));
}

// The price paid is half of a value that grows with bargaining. With a base of 100, a bargain of 0
// gives 50 and then 25; 125 gives 100 and then 50. Coins cuts the fraction at both steps, so a
// base of 5 at bargain 0 goes from 2.5 to 2 and pays 1.
DWORD ShopSellPrice(DWORD base, WORD bargain) {
    const DWORD asked = Coins(static_cast<double>(base) * (static_cast<double>(bargain) / 250.0 + 0.5));
    return Coins(static_cast<double>(asked) * 0.5);
}

DWORD GetShopPrice(WORD id) { return ShopBuyPrice(BasePrice(id), Bargain()); }
DWORD GetSellPrice(WORD id) { return ShopSellPrice(BasePrice(id), Bargain()); }

// The shop enters the state first, then makes its lists and its strip: when
// it replaces another window its init has run before they exist.
void OpenShopWindow() {
    CloseCurrentAuxWindow();
    OpenAuxWindow(AUXWIN_SHOP);
    CreateShopLists();
    CreateAuxWindow(AUXWIN_SHOP);
    // An init that ran before the lists existed could not show them.
    if (AuxWindowType == AUXWIN_SHOP && game_status == AUX_LOOP && MenuBackground) {
        // InitShopWindow loads MenuBackground and shows both lists itself, so if it has yet to run
        // there is nothing to do here.
        UnhideWin(kShopInventoryWin);
        UnhideWin(kShopOfferWin);
    }
}

// Makes both list windows hidden and fills them, so they stay out of sight until they are
// unhidden.
void CreateShopLists() {
    ShopInventoryListBox = HiddenListWin(kShopInventoryWin, 81, 80, 184, 224, 2, 1, 56, 224);
    AddLines(ShopInventoryListBox, InventoryItems, InventoryItemCount);
    ShopOfferListBox = HiddenListWin(kShopOfferWin, 279, 80, 260, 224, 2, 1, 56, 224);
    AddLines(ShopOfferListBox, CatalogItems, CatalogItemCount);
}

// The amount windows go first, because they were opened with a row of these lists. The two globals
// are cleared last, as the boxes they point to go with their windows.
void DestroyShopLists() {
    CloseAmountWindows();
    CloseWin(FindWin(kShopInventoryWin));
    CloseWin(FindWin(kShopOfferWin));
    ShopInventoryListBox = ShopOfferListBox = nullptr;
}

void OnShopOfferClick(ListBox*, ListBoxItem* item) {
    const auto* e = item ? reinterpret_cast<const InvItem*>(item->data) : nullptr;
    if (!CatalogItems || !e) return ClientDebugLog("%s", GetText(243));
    // Refused before the amount window opens, so a second copy of a unique object is never asked
    // for from here.
    if (PlayerHasUniqueObject(e->id)) return ChatPrintf(0, "%s", GetText(1020));
    // Set before the amount window opens: 6 stands for a purchase, 5 in OnShopInventoryClick for a
    // sale.
    PendingWinAction = 6;
    OpenMoneyWin(e->id, 1, item, 1);
}

void OnShopInventoryClick(ListBox*, ListBoxItem* item) {
    const auto* e = item ? reinterpret_cast<const InvItem*>(item->data) : nullptr;
    // While ObjectWinWaiting is set no new sale starts; InitShopWindow clears it for each shop
    // opened.
    if (!e || ObjectWinWaiting) return;
    const ObjectInfoEntry* r = Record(e->id);
    if (!r) return;
    if (r->flags & kFlagNotSellable) return ChatPrintf(0, "%s", GetText(937));
    if (r->flags & kFlagUnique) return VendorSays(1021);
    // A base price of 0 would make the sale pay nothing, so the vendor refuses it by name, as with
    // unique objects.
    if (r->basePrice == 0) return VendorSays(1022);
    PendingWinAction = 5;
    OpenMoneyWin(e->id, 1, item, 4);
}

// Writes to the debug log and nothing more: no list, money or other state changes here, and the
// third argument is ignored.
void RememberShopGive(WORD id, DWORD count, DWORD) {
    ClientDebugLog("Selling %u of object %u", static_cast<unsigned>(count), static_cast<unsigned>(id));
}

void OnObjectBought(WORD id, DWORD count, DWORD extra) {
    ListBox* inventory = ListOf(kShopInventoryWin);
    // Nothing is added unless the shop's inventory list is open. Money is kept out too, as
    // ClientMoney and its label show it rather than a bought object.
    if (!inventory || !IsValidObjectId(id) || id == kMoneyObjectId || !count) return;
    AddInvItemCount(&InventoryItems, &InventoryItemCount, inventory, id, extra, count);
    UpdateWeightLabel();
    ClientDebugLog("Comprado Objeto %d", static_cast<int>(id));
    // ShowMoney reads ClientMoney at this moment, so the new sum must be set before this function
    // is called.
    ShowMoney();
}

void OnObjectSold(WORD id, DWORD count) {
    ListBox* inventory = ListOf(kShopInventoryWin);
    // Unlike a purchase, a sale is taken off the inventory even when the list window is gone; the
    // list pointer passed on is then null.
    if (InvItem* item = FindInvItem(InventoryItems, id))
        RemoveInvItemCount(&InventoryItems, &InventoryItemCount, inventory, item, count);
    ClientDebugLog("Vendido Objeto %d", static_cast<int>(id));
    UpdateWeightLabel();
    // With the shop closed its money slot may belong to another window, so the label is written
    // only while the list is open.
    if (inventory) ShowMoney();
    SetBusyCursor(0);
}

void InitShopWindow() {
    ReloadWindowImage(MenuBackground, kBackgroundFile);
    ReloadWindowImage(RightPatch, kRightPatchFile);
    ReloadWindowImage(LeftPatch, kLeftPatchFile);
    GetCarriedWeight();
    // Clears what the previous window left in the shared slots, and so has to come before the
    // first button is made.
    ResetMenuButtons();
    char aceptar2[128], aceptar3[128];
    std::snprintf(aceptar2, sizeof aceptar2, "%s%saceptar_2.pcx", "data\\ventanas\\", "trueque\\");
    std::snprintf(aceptar3, sizeof aceptar3, "%s%saceptar_3.pcx", "data\\ventanas\\", "trueque\\");
    // Slot 0 is the button FrameShopWindow treats as closing the shop.
    MenuButtons[0].CreateImage(410, 325, nullptr, aceptar2, nullptr, aceptar3);
    MenuButtons[kWeightSlot].CreateLabel(244, 325, "0/0", 24, 2, -1);
    MenuButtons[kMoneySlot].CreateLabel(301, 325, "0", 24, 0, -1);
    MenuButtons[3].CreateLabel(174, 51, GetText(1110), 20, 1, -1);
    MenuButtons[4].CreateLabel(16, -1, GetText(1111), 15, 0, -1);
    char upper[128];
    MenuButtons[5].CreateLabel(211, 313, UpperText(GetText(217), upper, sizeof upper), 18, 0, -1);
    MenuButtons[6].CreateLabel(301, 313, UpperText(GetText(218), upper, sizeof upper), 18, 0, -1);
    MenuButtons[7].CreateLabel(407, 51, GetText(1115), 20, 1, -1);
    // Must match the slots filled above, 0 to 7.
    MenuButtonCount = kButtonCount;
    // The weight and money labels were made with placeholder texts, so they are filled in once
    // they exist.
    UpdateWeightLabel();
    ShowMoney();
    PlaceWindowChatLine(9, static_cast<int>(AUXWIN_SHOP));
    UnhideWin(kShopInventoryWin);
    UnhideWin(kShopOfferWin);
    UnhideWin(kAuxChatWin);
    ObjectWinWaiting = 0;
}

void FrameShopWindow() {
    UpdateButtonsHover(1);
    if (MouseState.LeftClick && MouseState.LeftDown) {
        if (HoveredButton >= 0) PlayMenuSample(MenuClickSample);
        // Clearing LeftDown makes one press act once, wherever it landed; otherwise the next frame
        // could send the closing packet again.
        MouseState.LeftDown = 0;
        if (HoveredButton == 0) CloseShop();
    }
    DrawButtons();
    // The patches are placed by their own size against the bottom of the 640 by 480 screen, the
    // right one also against its right edge.
    if (LeftPatch) BlitWindowImage(LeftPatch, 140, 480 - LeftPatch->height, 0);
    if (RightPatch) BlitWindowImage(RightPatch, 640 - RightPatch->width, 480 - RightPatch->height, 0);
    if (SupplyModel) DrawObject3DInRect(SupplyModel, 18, 320, 120, 140, 255, 255, 255);
    ProcessWinMouse();
    DrawTextInput(0);
}

// Releases what InitShopWindow loaded and also the lists, which OpenShopWindow made and not the
// init.
void EndShopWindow() {
    FreeWindowImage(MenuBackground);
    FreeWindowImage(RightPatch);
    FreeWindowImage(LeftPatch);
    ResetMenuButtons();
    DestroyShopLists();
    CloseWin(FindWin(kAuxChatWin));
}

// Draws on the row's own image, from its corner. A null item gives a null surface, which
// DrawShopRow turns away.
void DrawShopInventoryItem(ListBox* listBox, ListBoxItem* item) {
    DrawShopRow(listBox, item, item ? item->image : nullptr, 0, 0, false);
}

void DrawShopOfferItem(ListBox* listBox, ListBoxItem* item) {
    DrawShopRow(listBox, item, item ? item->image : nullptr, 0, 0, true);
}

void DrawShopRowHover(ListBox* listBox, ListBoxItem* item, int x, int y) {
    const auto* e = item ? reinterpret_cast<const InvItem*>(item->data) : nullptr;
    if (!listBox || !e) return;
    // Asks for the live list instead of trusting the global pointer; any other list counts as the
    // inventory.
    const bool offer = listBox == ListOf(kShopOfferWin);
    const ObjectInfoEntry* r = Record(e->id);
    const int level = LevelFromExperience(plat::LoadF32(ClientCharacter + 77));
    // Objects of class 5 ignore the required level, and an object without a record counts as not
    // usable. The result picks the colour of the frame.
    const bool usable = r && (r->objectClass == 5 || level >= r->requiredLevel);
    DrawFrame(x, y, offer ? 244 : 169, 56, usable ? 0 : 100, 0, usable ? 100 : 0, 128, 2);
    // Comes after the frame, since both draw on BackBlock and the row has to lie on top.
    DrawShopRow(listBox, item, BackBlock, x, y, offer);
    HoveredObjectId = e->id;
}
