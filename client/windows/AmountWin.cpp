// The amount windows: opening, the amount's steps, the accept by purpose,
// and their rows of the game windows' handler.

#include "client/windows/WindowsHooks.h"
#include "client/windows/AmountWin.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Orvane/Ident.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/windows/MenuButtons.h"
#include "client/windows/ObjectWinState.h"
#include "client/windows/GameObjectTypes.h"
#include "client/windows/GameSound.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/GameWinNet.h"
#include "client/windows/ItemLists.h"
#include "platform/byteorder.h"

// Asks how many units of one list line an action should take, then performs that action. A caller
// sets PendingWinAction and opens the window, which fills the single shared Request and points
// AmountContext at the line. Drawing parses the typed text back into Request, while the plus and
// minus buttons change the number and write it to the input field. Accepting parses the text once
// more, switches on PendingWinAction to send a packet, call a WindowsGame hook or move items
// between two lists, and closes the window. Destroying the window frees the title and clears
// AmountContext.
DWORD PendingWinAction = 0;
// Points at a line of another window's list and is not owned here. While it is null, ContextItem
// gives no item, and both the plus button and the accept do nothing.
ListBoxItem* AmountContext = nullptr;

namespace {

// What a vendor asks for one unit, through the game's hook (0 without it).
DWORD ShopPrice(WORD type) { return WindowsGame.shopPrice ? WindowsGame.shopPrice(type) : 0; }

constexpr const char* kAmountFolder = "DATA\\VENTANAS\\TRUEQUE\\";
constexpr const char* kAmountImage = "VENTANA_DINERO.PCX";
// The field is paired with its window twice, by id in FieldOf and by the money flag in
// OpenAmountWinFor. Both must agree, or the amount is written to a field the open window does not
// use.
constexpr int kMoneyField = 5, kItemField = 6;
// Limits the plus button in kAmountWin; a typed amount is not held to it.
constexpr DWORD kSmallAmountCap = 99;
// This mode opens kMoneyAmountWin even for an ordinary object, so the limit of 99 does not apply
// to it.
constexpr BYTE kThrowAwayMode = 5;

// The one request of the open amount window.
AmountWinData Request{};

// Gives null for a missing window as well as for missing user data, so callers test one pointer.
// The amount windows store &Request here, which outlives them; its name does not.
AmountWinData* DataOf(WindowRec* window) {
    return window ? static_cast<AmountWinData*>(window->desc.userData) : nullptr;
}

// The line keeps its InvItem pointer as an integer, and ChangeMoneyLine finds a line by that same
// value.
InvItem* ContextItem() { return AmountContext ? reinterpret_cast<InvItem*>(AmountContext->data) : nullptr; }

int FieldOf(const WindowRec* window) { return window->desc.id == kMoneyAmountWin ? kMoneyField : kItemField; }

// Writes to the input field and leaves Request alone. The plus and minus buttons depend on it: the
// next draw parses the field and would otherwise bring the old amount back.
void ShowAmount(WindowRec* window, DWORD amount) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(amount));
    GameInput.SetText(FieldOf(window), text);
}

ListBox* FirstListBoxOf(DWORD id) {
    WindowRec* win = FindWin(id);
    return win ? win->listBoxes : nullptr;
}

// The order of the writes is the message layout: u16 1, u16 id, u32 amount, u32 extra, 12 bytes in
// all. SendSupplyRequest has the same fields without the leading 1, so the two layouts are not
// interchangeable.
void SendSupplyGive(const InvItem* item, DWORD amount, DWORD extra) {
    PacketWriter out;
    out.u16(1);
    out.u16(item->id);
    out.u32(amount);
    out.u32(extra);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::GIVEOBJECTSTOSUPPLY, out.bytesOut());
    ClientDebugLog("Sent GIVEOBJECTSTOSUPPLY %u <%s>", static_cast<unsigned>(amount), ObjectTypeName(item->id));
}

void SendSupplyRequest(const InvItem* item, DWORD amount, DWORD extra) {
    PacketWriter out;
    out.u16(item->id);
    out.u32(amount);
    out.u32(extra);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::REQUESTOBJECTFROMSUPPLY, out.bytesOut());
    ClientDebugLog("Sent REQUESTOBJECTFROMSUPPLY %u <%s>", static_cast<unsigned>(amount), ObjectTypeName(item->id));
}

void WaitForServer() {
    SetBusyCursor(1);
    ObjectWinWaiting = 1;
}

// The chat line of a transfer of the supply window (texts of "to the other
// party" first, then of "from the other party").
void AnnounceTransfer(WORD id, DWORD amount, bool toOther) {
    // Money names only the amount, a single object its type name, and several objects the amount
    // with the short name. An object with an empty short name gets no line for several.
    if (id == kMoneyObjectId)
        return ChatPrintf(0, GetFormat(toOther ? 818 : 809, "%u"), static_cast<unsigned>(amount));
    if (amount == 1) return ChatPrintf(0, GetFormat(toOther ? 819 : 810, "%s"), ObjectTypeName(id));
    const char* name = GetObjectShortName(id);
    if (*name) ChatPrintf(0, GetFormat(toOther ? 820 : 811, "%u %s"), static_cast<unsigned>(amount), name);
}

// The money line of the inventory changes in place; it stays at 0.
void ChangeMoneyLine(InvItem* line, DWORD amount, bool add, ListBox* box) {
    // Both directions stop at the limits of a u32: adding 0x20 to 0xFFFFFFF0 gives 0xFFFFFFFF, and
    // taking 50 from 30 gives 0.
    line->count = add ? (line->count > 0xFFFFFFFFu - amount ? 0xFFFFFFFFu : line->count + amount)
                      : line->count - std::min(line->count, amount);
    // Without a list box the count has still changed; only the redraw is skipped.
    if (!box) return;
    if (ListBoxItem* shown = ListBoxFindItem(box, reinterpret_cast<DWORD_PTR>(line))) ListBoxInvalidateItem(shown);
    RenderListBox(box, 1);
}

// Moves the amount between the two lists on this side and lifts the waiting state. The item is
// handed to the removal last and not read afterwards, so the removal is free to drop an entry that
// has run out.
void TransferToOther(InvItem* item, DWORD amount) {
    const WORD id = item->id;
    const DWORD extra = item->extra;
    SetBusyCursor(0);
    ObjectWinWaiting = 0;
    AnnounceTransfer(id, amount, true);
    ListBox* inventory = FirstListBoxOf(kSupplyInventoryWin);
    AddInvItemCount(&OtherItems, &OtherItemCount, FirstListBoxOf(kSupplyGoodsWin), id, extra, amount);
    if (id == kMoneyObjectId)
        ChangeMoneyLine(item, amount, false, inventory);
    else
        RemoveInvItemCount(&InventoryItems, &InventoryItemCount, inventory, item, amount);
    SupplyTransferPending = 0;
    if (WindowsGame.updateWeightLabel) WindowsGame.updateWeightLabel();
    if (WindowsGame.refreshSupplyGiveButton) WindowsGame.refreshSupplyGiveButton();
}

// Mirror of TransferToOther. Here the item belongs to the other party's list, so the player's own
// money entry has to be looked up; when there is none, the amount is added like any other object.
void TransferFromOther(InvItem* item, DWORD amount) {
    const WORD id = item->id;
    const DWORD extra = item->extra;
    SetBusyCursor(0);
    ObjectWinWaiting = 0;
    AnnounceTransfer(id, amount, false);
    ListBox* inventory = FirstListBoxOf(kSupplyInventoryWin);
    InvItem* money = id == kMoneyObjectId ? FindInvItem(InventoryItems, kMoneyObjectId) : nullptr;
    if (money)
        ChangeMoneyLine(money, amount, true, inventory);
    else
        AddInvItemCount(&InventoryItems, &InventoryItemCount, inventory, id, extra, amount);
    RemoveInvItemCount(&OtherItems, &OtherItemCount, FirstListBoxOf(kSupplyGoodsWin), item, amount);
    // Tested after the removal, so taking the last entry is what sets 2; while entries remain the
    // value is left alone.
    if (OtherItemCount == 0) SupplyTransferPending = 2;
    if (WindowsGame.updateWeightLabel) WindowsGame.updateWeightLabel();
    if (WindowsGame.refreshSupplyGiveButton) WindowsGame.refreshSupplyGiveButton();
}

// ---- The window's rows ----

void PrintIn(BLOCK* surface, int font, int x, int y, WORD colour, const char* text) {
    SetFontColour(font, text, colour);
    PrintFontText(font, surface, x, y, text, 1, 1);
}

// The label above the title, by the caller's mode and the bank window's state.
const char* LabelOf(const AmountWinData& data) {
    // Modes 2 and 3 serve both bank and container and pick their text by BankWindowState. With any
    // other state, or an unlisted mode, the label falls back to the object's name.
    switch (data.mode) {
    case 1: return GetText(730);
    case 2: return BankWindowState == 1 ? GetText(731) : BankWindowState == 2 ? GetText(732) : data.name;
    case 3: return BankWindowState == 1 ? GetText(733) : BankWindowState == 2 ? GetText(734) : data.name;
    case 4: return GetText(735);
    case 5: return GetText(696);
    case 6: return GetText(736);
    case 8: return GetText(729);
    case 10: return GetText(737);
    case 11: return GetText(732);
    default: return data.name;
    }
}

// A line right-aligned 11 pixels before the surface's right edge.
void PrintValueLine(BLOCK* surface, const char* text, bool tooMuch) {
    // On a surface 200 pixels wide, a text of 60 pixels starts at 200 - 11 - 60 = 129.
    const int x = surface->width - 11 - GetTextWidth(25, text);
    PrintIn(surface, 25, x, 59, tooMuch ? Rgb16(252, 0, 0) : Rgb16(252, 252, 252), text);
}

// The amount line drawn into the window's own background each frame: the
// typed amount, the title, the label and, for a purchase or a cure, the price
// or the hit points it brings.
BYTE DrawAmountLine(const GameWinEventArgs& e) {
    // While the console is open the request keeps its last amount and the background its last
    // picture.
    if (ConsoleOpen) return 0;
    BLOCK* surface = e.window->desc.background;
    AmountWinData* data = DataOf(e.window);
    if (!surface || !data) return 0;
    // The background keeps its pixels between frames, so the old value line has to be painted over
    // before a new one is printed.
    FillRect(surface->surface, 51, 7, 133, 65, Rgb16(0, 0, 0));
    // The typed text is the source of the amount, so plus and minus count on from what was typed.
    // Text that is not a number gives 0, and then no value line is printed.
    data->amount = ParseAmount(InputLine.text);
    PrintIn(surface, 25, 10, 23, Rgb16(210, 210, 0), data->name ? data->name : "");
    const char* label = LabelOf(*data);
    PrintFontText(16, surface, 10, 2, label ? label : "", 1, 1);
    if (!data->amount) return 0;
    char text[128];
    if (data->mode == 1) {
        // In 64 bits: amount x price overflows a u32 long before the field's six digits do.
        const unsigned long long price =
            static_cast<unsigned long long>(data->amount) * static_cast<unsigned long long>(ShopPrice(data->id));
        // Only the printed number is cut to what %d can show. The colour is chosen from the full
        // price, so a price of 5000000000 shows as 2147483647 but is still compared whole with the
        // player's money.
        const int shown = static_cast<int>(std::min<unsigned long long>(price, 0x7FFFFFFF));
        std::snprintf(text, sizeof text, GetFormat(data->amount == 1 ? 77 : 78, "%d"), shown);
        PrintValueLine(surface, text, price > ClientMoney());
    } else if (data->mode == 8 && ObjectInfo && data->id < ObjectInfoCount && ObjectInfo[data->id].kind == 1) {
        const long long gain = static_cast<long long>(ObjectInfo[data->id].value) * data->amount;
        std::snprintf(text, sizeof text, "%s +%lld", GetText(674), gain);
        // With 80 of 100 points, two objects worth 15 each bring 30; 110 is above the maximum, so
        // the line turns red.
        const long long current = plat::LoadU32(ClientCharacter + 56), maximum = plat::LoadU32(ClientCharacter + 52);
        PrintValueLine(surface, text, current + gain > maximum);
    }
    return 0;
}

// However the window goes (accept, cancel, a change of screen), its title
// and its line go with it: the line may not outlive its list.
BYTE ForgetRequest(const GameWinEventArgs& e) {
    if (AmountWinData* data = DataOf(e.window)) StrFree(&data->name);
    AmountContext = nullptr;
    return 0;
}

BYTE PlusClicked(const GameWinEventArgs& e) {
    AmountPlus(e.window, 1);
    return 1;
}

BYTE MinusClicked(const GameWinEventArgs& e) {
    AmountMinus(e.window, 1);
    return 1;
}

BYTE AcceptClicked(const GameWinEventArgs& e) {
    AcceptAmountWin(e.window);
    return 1;
}

BYTE CancelClicked(const GameWinEventArgs& e) {
    CancelAmountWin(e.window);
    return 1;
}

BYTE OtherControl(const GameWinEventArgs&) { return 1; }

// Control numbers 11 to 14 are the button types set in OpenAmountWinFor, so a change there needs
// the same change here. Both windows share the functions, which tell them apart by the window's id
// where it matters.
constexpr GameWinRow kAmountRows[] = {
    {kWinDestroyed, 0, kMoneyAmountWin, kAnyControl, ForgetRequest},
    {kWinDestroyed, 0, kAmountWin, kAnyControl, ForgetRequest},
    {kWinDrawn, 1, kMoneyAmountWin, kAnyControl, DrawAmountLine},
    {kWinDrawn, 2, kMoneyAmountWin, kAnyControl, DrawAmountLine},
    {kWinDrawn, 1, kAmountWin, kAnyControl, DrawAmountLine},
    {kWinDrawn, 2, kAmountWin, kAnyControl, DrawAmountLine},
    {kWinControl, 7, kMoneyAmountWin, 11, PlusClicked},
    {kWinControl, 7, kMoneyAmountWin, 12, MinusClicked},
    {kWinControl, 7, kMoneyAmountWin, 13, AcceptClicked},
    {kWinControl, 7, kMoneyAmountWin, 14, CancelClicked},
    {kWinControl, 7, kMoneyAmountWin, kAnyControl, OtherControl},
    {kWinControl, 7, kAmountWin, 11, PlusClicked},
    {kWinControl, 7, kAmountWin, 12, MinusClicked},
    {kWinControl, 7, kAmountWin, 13, AcceptClicked},
    {kWinControl, 7, kAmountWin, 14, CancelClicked},
    {kWinControl, 7, kAmountWin, kAnyControl, OtherControl},
};

}  // namespace

std::span<const GameWinRow> AmountWinRows() { return kAmountRows; }

DWORD ParseAmount(const char* text) {
    if (!text || !*text) return 0;
    unsigned long long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        // Cutting at every digit keeps the next step, at most 0xFFFFFFFF * 10 + 9, within 64 bits
        // however long the text is. "5000000000" ends as 4294967295.
        value = std::min<unsigned long long>(value * 10 + static_cast<unsigned>(*p - '0'), 0xFFFFFFFFull);
    }
    return static_cast<DWORD>(value);
}

namespace {

// Escape drops the request.
BYTE AmountEscape(WindowRec* window) {
    CancelAmountWin(window);
    return 1;
}

// The amount field stays on the dragged window, which is opened there next time.
void AmountDragged(WindowRec* window) {
    // The offsets 61 and 33 must match those in OpenAmountWinFor, or the field jumps within the
    // window on the first drag.
    const int field = FieldOf(window);
    GameInput.SetFieldPos(field, window->desc.x + 61, window->desc.y + 33);
    GameInput.SetFocus(field, 1);
    AmountWinPos = {window->desc.x, window->desc.y};
}

}  // namespace

void OpenMoneyWin(WORD id, DWORD amount, ListBoxItem* context, BYTE mode) {
    // The id is also checked against ObjectInfoCount because it indexes the table on the next
    // line.
    if (!IsValidObjectId(id) || !ObjectInfo || id >= ObjectInfoCount) return;
    ObjectInfoEntry* record = &ObjectInfo[id];
    LoadObjectImage(record);
    if (!record->image) return;
    OpenAmountWinFor(id, record->image, GetObjectShortName(id), amount, context, mode);
}

void OpenAmountWinFor(WORD id, BLOCK* picture, const char* name, DWORD amount, ListBoxItem* context, BYTE mode) {
    const bool money = id == kMoneyObjectId || mode == kThrowAwayMode;
    const DWORD winId = money ? kMoneyAmountWin : kAmountWin;
    const int field = money ? kMoneyField : kItemField;
    // The folder must come off the search path again on each way out: in the failure branch, and
    // after the window is created.
    SearchPath.Add(kAmountFolder);
    BLOCK* background = LoadBlock(kAmountImage, BF_SYSTEMMEMORY);
    if (!background) {
        SearchPath.Remove(kAmountFolder);
        AbortGame(GetText(6), GetFormat(14, "%s"), kAmountImage);
        return;
    }
    background->SetColorKey(0);
    if (picture) picture->Draw(6, 37, background, 1);
    // One request at a time: a window opened again replaces the old one.
    CloseWin(FindWin(kMoneyAmountWin));
    // FindWin's null for a window that is not open is passed straight on, so CloseWin has to
    // accept null.
    CloseWin(FindWin(kAmountWin));
    // A title can still be held here if an earlier CreateWin failed, as no window was there to
    // release it. The name argument must not be that old title, since it is copied only after
    // this.
    StrFree(&Request.name);
    Request = AmountWinData{amount, StrDup(name ? name : ""), id, mode};
    const int w = background->width, h = background->height;
    int x = (640 - w) / 2, y = (480 - h) / 2;
    // A remembered position of 0, 0 counts as none, and the window is centred: 200 by 130 pixels
    // gives 220, 175.
    if (AmountWinPos.x || AmountWinPos.y) x = AmountWinPos.x, y = AmountWinPos.y;
    // Keeps the whole window on the 640 by 480 screen. With a width of 200, a remembered x of 600
    // becomes 440.
    x = std::max(0, std::min(x, 640 - w));
    y = std::max(0, std::min(y, 480 - h));
    WindowDesc* desc = NewWindowDesc(winId, x, y, w, h, MakeWinCallback(GameWinEvent));
    desc->background = background;
    // Each opening loads its own background and draws the picture into it, so the window can own
    // it.
    desc->ownsBackground = 1;
    desc->layer = 3;
    desc->userData = &Request;
    desc->frame = kWinFrameDark;
    desc->enterKey = AcceptAmountWin;
    desc->escapeKey = AmountEscape;
    desc->dragged = AmountDragged;
    // One control spanning the window plus the four buttons; the loop below fills entries 1 to 4,
    // so the sizes change together.
    WinControlTable* controls = NewWinControlTable(5);
    WinControl* c = controls->controls;
    c[0].type = 3;
    c[0].width = static_cast<WORD>(w);
    c[0].height = static_cast<WORD>(h);
    const struct {
        BYTE type;
        int x, y;
    } buttons[] = {{11, 13, 81}, {12, 13, 102}, {13, 122, 79}, {14, 122, 102}};
    for (int i = 0; i < 4; ++i) {
        c[i + 1].type = buttons[i].type;
        c[i + 1].x = buttons[i].x;
        c[i + 1].y = buttons[i].y;
        SetControlImage(&c[i + 1], ControlImageTable[buttons[i].type][0]);
    }
    WindowRec* win = CreateWin(desc, controls);
    // Stored only after the old windows are closed, because their ForgetRequest would clear it.
    AmountContext = context;
    SearchPath.Remove(kAmountFolder);
    if (!win) return;
    GameInput.MoveFocusedField(field, win->desc.x + 61, win->desc.y + 33, 120, 1);
    // Comes after the field has been placed and focused, so the window starts with the caller's
    // amount in it.
    ShowAmount(win, amount);
}

bool ProcessAmountRequesterAccept(AmountWinData* data) {
    if (!data) {
        ClientDebugLog("#dERROR #aat ProcessAmountRequesterAccept()");
        return false;
    }
    InvItem* item = ContextItem();
    if (!item) return false;
    if (!data->amount) {
        ChatPrintf(0, "%s", GetText(103));
        return false;
    }
    DWORD amount = data->amount;
    // Cuts a typed 20 to 7 when 7 are held, while a purchase stays at 20. Only the local copy is
    // cut; the request keeps the typed number.
    if (PendingWinAction != kBuyFromShop) amount = std::min(amount, item->count);
    switch (PendingWinAction) {
    case kOfferInTrade: SendMSG_V_TRUEQUE_OFREZCO(item, amount); break;
    case kBankInsertPurpose:
        // State 2 is a container, reached with the supply packets and a wait for the server.
        // Otherwise the bank's hook does the work, and nothing is sent when the hook is not set.
        if (BankWindowState == 2) {
            ClientDebugLog("Drop object at container");
            WaitForServer();
            SendSupplyGive(item, amount, item->extra);
        } else {
            ClientDebugLog("Drop object at bank");
            if (WindowsGame.bankInsert) WindowsGame.bankInsert(item->id, amount, item->extra);
        }
        break;
    case kBankExtractPurpose:
        if (BankWindowState == 2) {
            ClientDebugLog("Take object from container");
            WaitForServer();
            SendSupplyRequest(item, amount, item->extra);
        } else {
            ClientDebugLog("Take object from bank");
            if (WindowsGame.bankExtract) WindowsGame.bankExtract(item->id, amount, item->extra);
        }
        break;
    case kSellToShop:
        if (WindowsGame.rememberShopGive) WindowsGame.rememberShopGive(item->id, amount, 0);
        SendSupplyGive(item, amount, item->extra);
        break;
    // Buying 5000000 at 1000 each would cost 5000000000, above 4294967295, so it is refused and
    // the window stays open. Without a price hook the price is 0 and the test passes.
    case kBuyFromShop:
        // A purchase whose price does not fit in a u32 is asked for by nobody.
        if (std::uint64_t{amount} * ShopPrice(item->id) > 0xFFFFFFFFu) {
            ChatPrintf(0, "%s", GetText(103));
            return false;
        }
        SendSupplyRequest(item, amount, 0);
        break;
    case kDropFromPanel:
        // The message is sent while the item is still unchanged, before the hook discards the
        // amount from it.
        SendPlayerLostObject(item, amount);
        if (WindowsGame.discardFromPanel) WindowsGame.discardFromPanel(item, amount);
        break;
    case kDropFromBankWin:
        SendPlayerLostObject(item, amount);
        if (WindowsGame.discardFromWindow) WindowsGame.discardFromWindow(item, amount);
        break;
    case kBankDestroyPurpose:
        if (WindowsGame.bankDestroy) WindowsGame.bankDestroy(item->id, amount, item->extra);
        break;
    case kUseSeveral: SendUseObject(item, amount); break;
    case kToOtherParty: TransferToOther(item, amount); break;
    case kFromOtherParty: TransferFromOther(item, amount); break;
    default: ClientDebugLog("#dERROR #aAmount accepted for unknown purpose %u", static_cast<unsigned>(PendingWinAction));
    }
    return true;
}

// Parses the field itself rather than using the amount of the last draw, so digits typed since
// then count. Empty text, a non-number, zero or a refused action returns 0 and leaves the window
// open for another try.
BYTE AcceptAmountWin(WindowRec* window) {
    AmountWinData* data = DataOf(window);
    if (!data || !InputLine.text[0]) return 0;
    const DWORD amount = ParseAmount(InputLine.text);
    if (!amount) return 0;
    data->amount = amount;
    if (!ProcessAmountRequesterAccept(data)) return 0;
    // Cleared only after the action, which finds its item through it. The focus is set after the
    // close.
    AmountContext = nullptr;
    CloseWin(window);
    if (WinToolkit.focusForScreen) WinToolkit.focusForScreen();
    if (NoiseSample) PlayMenuSample(NoiseSample);
    return 1;
}

// PendingWinAction keeps its value; the next opener overwrites it.
void CancelAmountWin(WindowRec* window) {
    AmountContext = nullptr;
    CloseWin(window);
    if (WinToolkit.focusForScreen) WinToolkit.focusForScreen();
}

void AmountPlus(WindowRec* window, DWORD step) {
    AmountWinData* data = DataOf(window);
    const InvItem* item = ContextItem();
    if (!data || !item) return;
    // Compared before adding so that the sum cannot wrap round to a small number.
    data->amount = data->amount > 0xFFFFFFFFu - step ? 0xFFFFFFFFu : data->amount + step;
    // The two limits apply in turn: with 500 held, 99 plus 1 goes back to 99; with 40 held, 40
    // plus 1 goes back to 40.
    if (window->desc.id == kAmountWin) data->amount = std::min(data->amount, kSmallAmountCap);
    if (PendingWinAction != kBuyFromShop) data->amount = std::min(data->amount, item->count);
    ShowAmount(window, data->amount);
}

void AmountMinus(WindowRec* window, DWORD step) {
    AmountWinData* data = DataOf(window);
    if (!data) return;
    // The comparison comes first because the amount is unsigned: 25 less 10 gives 15, but 10 less
    // 10 gives 1, and so does an empty field's 0.
    data->amount = data->amount > step ? data->amount - step : 1;
    ShowAmount(window, data->amount);
}

void CloseAmountWindows() {
    for (DWORD id : {static_cast<DWORD>(kMoneyAmountWin), static_cast<DWORD>(kAmountWin)})
        if (WindowRec* win = FindWin(id)) {
            AmountContext = nullptr;
            CloseWin(win);
            if (WinToolkit.focusForScreen) WinToolkit.focusForScreen();
        }
    CloseWin(FindWin(kTextFileWin));
}
