// The bank and container window (window type 5): the player's inventory
// (window 16) beside the storage (window 17), objects and money moved between
// them through the server, the bank's slot and bag counters, and the
// client's copy of the bank kept in step with every confirmed move.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/windows/MenuButtons.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/GameObjects.h"
#include "client/windows/GameSound.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/MenuScreen.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/ListWindows.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ObjectRows.h"
#include "platform/byteorder.h"

// Runs one window for two kinds of storage: BankWindowState 1 is the bank, 2 a container.
// OpenBankWindow builds both lists hidden, then hands over to the modal state, whose table calls
// the init, frame and exit steps. A click on a row only records a purpose and opens the amount
// window; the send functions check the request, lock further clicks with ObjectWinWaiting and
// leave the lists alone. The server's answers unlock the clicks and move the units between
// InventoryItems and OtherItems. The stored list is then made again from OtherItems, which also
// refreshes the counters that the next request is checked against.
ListBox* BankInventoryListBox = nullptr;
ListBox* BankStoredListBox = nullptr;

namespace {

constexpr char kBankBackground[] = "data\\ventanas\\trueque\\Ventana_Taquilla.pcx";
constexpr char kLeftPatchFile[] = "data\\nuevo\\chat_parche_izq.pcx";
constexpr char kRightPatchFile[] = "data\\nuevo\\chat_parche_dcha.pcx";
// The first two are object classes, and kAllClasses is the filter value that lets every class
// through. kNotStorable is a bit of the type's flags, tested with &, not a class.
constexpr BYTE kBagClass = 7, kAllClasses = 22, kNotStorable = 2;
// Byte offsets into ClientCharacter. The slot count is 16 bits wide and ends exactly where the
// field at 284 begins, so a wider store at 282 would spill into it.
constexpr std::size_t kBankCountAt = 282, kBankPointerAt = 284, kBankMoneyAt = 288, kExperienceAt = 77;
constexpr int kWeightLabel = 1;

// -- One window: loaded by the init, freed by the exit --
BLOCK* LeftPatch = nullptr;
BLOCK* RightPatch = nullptr;
// -- One window: set by the init, cleared by the exit --
bool BankOpen = false;
// -- One window (the bank): the view (0 objects, 1 bags) and the counters,
// recomputed whenever the stored list is made --
BYTE BankView = 0;
// Covers the whole of OtherItems whichever view is shown. SendBankPacket and OnBankDestroyed
// decide by it, so it must be made again after a change to OtherItems; CreateBankListWindow does
// that.
BankCounters Counters{};
// -- One window: the money lines of windows 16 and 17, owned here --
InvItem* InventoryMoneyLine = nullptr;
DWORD InventoryMoneyCount = 0;
// Set only while the bank's objects view is listed. In the bags view and for a container no such
// line is made, which is why its users test it for null.
InvItem* StoredMoneyLine = nullptr;
DWORD StoredMoneyCount = 0;

// -- One game: the client's copy of the bank's slots, in step with every
// confirmed move. It lives here, not in the character record: the record's
// 4-byte field at 284 cannot hold a pointer, stays 0 and is never sent.
std::vector<BankSlot> BankCopy;

// False means a container (state 2). There the money is an ordinary entry of OtherItems, while the
// bank keeps it apart in BankMoney.
bool IsBank() { return BankWindowState == 1; }

const ObjectInfoEntry* TypeOf(WORD id) { return FindObjectTypeInList(id); }
bool IsBag(WORD id) {
    const ObjectInfoEntry* r = TypeOf(id);
    return r && r->objectClass == kBagClass;
}
// A bag's extra slots: the type's modifier, signed.
std::int64_t BagModifier(WORD id) {
    // The stored value is unsigned, so it goes through 32 signed bits before it is widened:
    // 0xFFFFFFFE counts as -2 slots, not as 4294967294. An unknown type adds nothing.
    const ObjectInfoEntry* r = TypeOf(id);
    return r ? static_cast<std::int64_t>(static_cast<std::int32_t>(r->value)) : 0;
}

// Sums are made in 64 bits and brought back here, so a total stops at the limit instead of
// wrapping: 4294967290 + 10 gives 4294967295, and a negative result gives 0.
DWORD Saturated(std::int64_t v) {
    return v < 0 ? 0 : v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<DWORD>(v);
}

// The walk of an item list, no further than its count.
template <class Fn>
void EachItem(InvItem* head, DWORD count, Fn fn) {
    // The count bounds the walk even if the links run on longer than it says. The next link is
    // read after fn returns, so fn must not free or unlink the element it is given.
    DWORD guard = 0;
    for (InvItem* e = head; e && guard < count; e = e->next, ++guard) fn(e);
}

void RefreshBankViewButtons() {
    if (!IsBank()) return;
    // Buttons 2 and 3 choose the view and 5 and 6 are its two headings. The headings share the
    // spot 410, 51, so they must hold opposite states: in view 0 button 5 gets 0 and button 6 gets
    // 2.
    MenuButtons[2].state = BankView == 0 ? 2 : 0;
    MenuButtons[3].state = BankView == 0 ? 0 : 2;
    MenuButtons[5].state = BankView == 0 ? 0 : 2;
    MenuButtons[6].state = BankView == 0 ? 2 : 0;
}

// The view is stored before the list is made, because CreateBankListWindow filters by BankView.
// The buttons follow last so that they match the list now on screen.
void SetView(BYTE view) {
    BankView = view;
    CreateBankListWindow();
    UnhideWin(kBankStoredWin);
    RefreshBankViewButtons();
}

// Lays out the buttons by fixed index, and BankClick, RefreshBankViewButtons and
// SetWindowButtonLabel rely on those indexes. Slot 1 is not made here directly: it belongs to the
// weight label. A new button must also fit under MenuButtonCount, which is one more than the
// highest index used.
void CreateBankButtons() {
    ResetMenuButtons();
    if (BankWindowState != 1 && BankWindowState != 2) AbortGame("ERROR", "%s", "Unexpected container_status");
    char hover[96], selected[96];
    std::snprintf(hover, sizeof hover, "%s%saceptar_2.pcx", "data\\ventanas\\", "trueque\\");
    std::snprintf(selected, sizeof selected, "%s%saceptar_3.pcx", "data\\ventanas\\", "trueque\\");
    MenuButtons[0].CreateImage(430, 313, nullptr, hover, nullptr, selected);
    UpdateWeightLabel();
    char weight[128];
    std::snprintf(weight, sizeof weight, "%s", GetText(217));
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // accented letters have where char is signed.
    for (char* c = weight; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    if (IsBank()) {
        for (int i = 0; i < 2; ++i) {
            MenuButtons[2 + i].CreateImage(278, 310 + 25 * i, "data\\nuevo\\objetos_1.pcx", "data\\nuevo\\objetos_2.pcx",
                                           "data\\nuevo\\objetos_3.pcx", nullptr);
            const char* text = GetText(1086 + i);
            // One font for each of the button's three images. The caption is printed into the
            // image itself, centred: in an image 80 wide, a text 50 wide starts at x = 15.
            const int fonts[3] = {15, 16, 14};
            for (int s = 0; s < 3; ++s) {
                BLOCK* image = MenuButtons[2 + i].images[s];
                // An image that is not there is skipped, so the button only loses the caption of
                // that state.
                if (!image) continue;
                const int x = (image->width - GetTextWidth(fonts[s], text)) / 2;
                const int y = (image->height - GetFontLineHeight(fonts[s])) / 2;
                UseFontOwnColours(fonts[s], text);
                PrintFontText(fonts[s], image, x, y, text, 1, 0);
            }
        }
        MenuButtons[4].CreateLabel(16, -1, GetText(782), 15, 0, -1);
        MenuButtons[5].CreateLabel(410, 51, GetText(1017), 20, 1, -1);
        MenuButtons[6].CreateLabel(410, 51, GetText(1018), 20, 1, -1);
        MenuButtons[7].CreateLabel(174, 51, GetText(1110), 20, 1, -1);
        MenuButtons[8].CreateLabel(211, 313, weight, 18, 0, -1);
        MenuButtonCount = 9;
    } else {
        MenuButtons[3].CreateLabel(410, 51, GetText(783), 20, 1, -1);
        MenuButtons[4].CreateLabel(174, 51, GetText(1110), 20, 1, -1);
        MenuButtons[5].CreateLabel(211, 313, weight, 18, 0, -1);
        // Slot 2 stays empty in the container layout, so the count is 6 although only five slots
        // are used.
        MenuButtonCount = 6;
    }
}

// The item a money move takes from or gives to in the container: its money item.
InvItem* ContainerMoney() { return FindInvItem(OtherItems, kMoneyObjectId); }

// Finds the line whose data is this very item, by address and not by object id. A null list gives
// null.
ListBoxItem* LineOf(ListBox* lb, const InvItem* e) {
    for (ListBoxItem* i = lb ? lb->items : nullptr; i; i = i->next)
        if (reinterpret_cast<const InvItem*>(i->data) == e) return i;
    return nullptr;
}

// Used after a count has changed in place: the line must be marked stale first, or the render that
// follows could keep its old picture. With no matching line the list is still rendered.
void RedrawLine(ListBox* lb, const InvItem* e) {
    if (ListBoxItem* line = LineOf(lb, e)) ListBoxInvalidateItem(line);
    if (lb) RenderListBox(lb, 0);
}

// One unit by the full name, more by the count and the short name (left out
// when the short name is empty).
void ObjectMessage(int one, int many, WORD id, DWORD count) {
    if (count == 1) {
        ChatPrintf(0, GetFormat(one, "%s"), ObjectTypeName(id));
        return;
    }
    const char* shortName = GetObjectShortName(id);
    if (shortName && shortName[0]) ChatPrintf(0, GetFormat(many, "%u%s"), static_cast<unsigned>(count), shortName);
}

void CopyToRecord() {
    // The record's count has 16 bits, so it stops at 65535 however many slots the copy holds.
    plat::StoreU16(ClientCharacter + kBankCountAt, static_cast<WORD>(BankCopy.size() > 0xFFFF ? 0xFFFF : BankCopy.size()));
    plat::StoreU32(ClientCharacter + kBankPointerAt, 0);
}

// Adds to the slot that already has this id, else appends one, so an id is not given a second slot
// here. An existing slot keeps its own extra value; the one passed in is used only for a new slot.
void BankCopyAdd(WORD id, DWORD count, DWORD extra) {
    for (BankSlot& s : BankCopy) {
        if (s.id != id) continue;
        const DWORD before = s.count;
        s.count = Saturated(std::int64_t{s.count} + count);
        ClientDebugLog(">> New updated object at ClientBank for <%s> [before: %d, after: %d]", ObjectTypeName(id),
                       static_cast<int>(before), static_cast<int>(s.count));
        CopyToRecord();
        ClientDebugLog(">> Updated ClientData->bank, now [%d] slots used", static_cast<int>(BankCopy.size()));
        return;
    }
    BankCopy.push_back({id, count, extra});
    ClientDebugLog(">> Adding object-slot at ClientBank for <%s> [num:%d]", ObjectTypeName(id), static_cast<int>(count));
    CopyToRecord();
    ClientDebugLog(">> Updated ClientData->bank, now [%d] slots used", static_cast<int>(BankCopy.size()));
}

// Takes units from the first slot with this id and drops the slot when nothing would remain:
// taking 5 from 5 erases it, taking 5 from 8 leaves 3. An id that is not held changes nothing, but
// the record is still written.
void BankCopyTake(WORD id, DWORD count) {
    for (std::size_t i = 0; i < BankCopy.size(); ++i) {
        BankSlot& s = BankCopy[i];
        if (s.id != id) continue;
        if (s.count <= count) {
            ClientDebugLog("<< Skipping deleted slot at ClientBank for <%s> [number: %d]", ObjectTypeName(id),
                           static_cast<int>(s.count));
            // Erasing ends the life of the reference s and shifts the later slots down, so nothing
            // may use s after this; the break below leaves the loop.
            BankCopy.erase(BankCopy.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            const DWORD before = s.count;
            s.count -= count;
            ClientDebugLog("<< New updated object at ClientBank for <%s> [before: %d, after: %d]", ObjectTypeName(id),
                           static_cast<int>(before), static_cast<int>(s.count));
        }
        break;
    }
    CopyToRecord();
    ClientDebugLog("<< Updated ClientData->bank, now [%d] slots used", static_cast<int>(BankCopy.size()));
}

// Decodes the ten bytes shared by the insert and extract answers: id in bytes 0-1, count in 2-5,
// extra in 6-9. It is the same layout that SendBankPacket writes. Short data, an unknown id or a
// count of 0 is logged and refused, so callers can rely on a known object and at least one unit.
bool ReadSlot(const BYTE* data, DWORD size, BankSlot& slot, const char* what) {
    if (!data || size < 10) {
        ClientDebugLog("#dERROR #a%s dropped: %u bytes", what, static_cast<unsigned>(size));
        return false;
    }
    slot.id = plat::LoadU16(data);
    slot.count = plat::LoadU32(data + 2);
    slot.extra = plat::LoadU32(data + 6);
    if (!IsValidObjectId(slot.id)) {
        ClientDebugLog("#dERROR #a%s of an unknown object %u dropped", what, static_cast<unsigned>(slot.id));
        return false;
    }
    if (!slot.count) {
        ClientDebugLog("#dERROR #a%s of no units dropped", what);
        return false;
    }
    return true;
}

void HoverFrame(WORD id, int x, int y, int w) {
    const ObjectInfoEntry* r = TypeOf(id);
    const int level = LevelFromExperience(plat::LoadF32(ClientCharacter + kExperienceAt));
    // Class 5 counts as usable at any level; other types need the character's level, worked out
    // from the experience in the record. An object with no type entry is treated as not usable.
    const bool usable = r && (r->objectClass == 5 || level >= r->requiredLevel);
    if (usable) DrawFrame(x, y, w, 56, 0, 0, 100, 128, 2);
    else DrawFrame(x, y, w, 56, 100, 0, 0, 128, 2);
}

void DrawStoredRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y) {
    const auto* e = item ? reinterpret_cast<const InvItem*>(item->data) : nullptr;
    if (!listBox || !e || !surface || !surface->surface) return;
    // A row's own image is filled with magenta, which is also made its colour key, so the empty
    // parts stay transparent. When drawing straight to the back buffer this is skipped, or it
    // would paint over the hover highlight and the background.
    if (surface != BackBlock) {
        FillRect(surface->surface, 0, 0, listBox->desc.width, listBox->desc.lineHeight, Rgb16(255, 0, 255));
        SetColorKey(surface->surface, Rgb16(255, 0, 255));
    }
    // Tested after the fill, so a row with an unknown object is left blank instead of keeping its
    // earlier picture.
    if (!IsValidObjectId(e->id)) return;
    const WORD gold = Rgb16(200, 150, 0);
    SetFontColour(25, "$1234567890-", gold);
    ObjectInfoEntry* record = FindObjectTypeInList(e->id);
    if (record) {
        LoadObjectImage(record);
        DrawObjectImage(surface, record, x + 2, y + 22);
    }
    const char* name = GetObjectShortName(e->id);
    if (name && name[0]) PrintWrappedText(25, surface, x + 3, y - 1, name, 121, 3, Rgb16(200, 200, 0));
    char text[32];
    // The money row shows its amount with a $ sign; other rows show the number of units and, if
    // there is one, the weapon name.
    if (e->id == kMoneyObjectId) {
        std::snprintf(text, sizeof text, "$ %u", static_cast<unsigned>(e->count));
        PrintWrappedText(25, surface, x + 60, y + 38, text, 200, 3, gold);
    } else {
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(e->count));
        PrintWrappedText(25, surface, x + 5, y + 35, text, 100, 1, Rgb16(252, 252, 252));
        const char* cls = GetWeaponName(e->id);
        if (cls && cls[0]) PrintWrappedText(25, surface, x + 48, y + 24, cls, 74, 3, gold);
    }
    if (record) DrawObjectStats(record, x, y, surface);
}

// A press on a button is the button's: the held state is cleared so the
// lists under the window do not take it too. A press elsewhere is left to
// the lists (ProcessWinMouse), which see a click by its press and release.
void BankClick() {
    if (!MenuLeftPressed() || HoveredButton < 0) return;
    PlayMenuSample(MenuClickSample);
    MouseState.LeftDown = 0;
    MouseState.LeftClick = 0;
    if (HoveredButton == 0) {
        if (IsBank()) {
            // The window does not close here: the server is told, and the busy cursor shows that
            // its answer is awaited.
            SendEmptyPacket(ClientGamePacket::CLOSEBANK);
            ClientDebugLog("Sent CLOSEBANK");
        } else {
            SendEmptyPacket(ClientGamePacket::CLOSESUPPLY);
            ClientDebugLog("Sent CLOSESUPPLY");
        }
        SetBusyCursor(1);
    } else if (IsBank() && HoveredButton == 2) {
        SetView(0);
    } else if (IsBank() && HoveredButton == 3) {
        SetView(1);
    }
}

void DrawCounter(int y, std::int64_t have, std::int64_t most) {
    char text[64];
    std::snprintf(text, sizeof text, "%lld/%lld", static_cast<long long>(have), static_cast<long long>(most));
    // The font changes when the counter is exactly full, for example 20/20. At 19/20, or above the
    // limit, the usual font 15 is used.
    UseFontOwnColours(have == most ? 13 : 15, text);
    PrintFontTextShadow(have == most ? 13 : 15, BackBlock, 370, y, text, 1, 1);
}

bool AmountWindowShown() { return FindWin(kMoneyAmountWin) || FindWin(kAmountWin); }

// Refuses a click while a request is still waiting for its answer, so that a second one is not
// started from counts about to change. Rows with no units or an unknown object are refused too.
bool ItemClickAllowed(const ListBoxItem* item) {
    const auto* e = item ? reinterpret_cast<const InvItem*>(item->data) : nullptr;
    return !ObjectWinWaiting && e && e->count && IsValidObjectId(e->id);
}

}  // namespace

// ---- Counters and checks ----

BankCounters ComputeBankCounters(InvItem* head, DWORD count, DWORD baseSize) {
    // Walks the whole list once. Each kind of object takes one slot however many units it has,
    // money takes none, and bags take none but add their modifier per unit. With a base of 20, two
    // bags of modifier 5, 40 units of one object and 1 of another give bags 2, capacity 30 and
    // used 2.
    BankCounters c{0, 0, baseSize};
    EachItem(head, count, [&](InvItem* e) {
        if (!IsValidObjectId(e->id) || e->id == kMoneyObjectId) return;
        if (IsBag(e->id)) {
            c.bags += e->count;
            c.capacity += BagModifier(e->id) * e->count;
        } else {
            c.used += 1;
        }
    });
    return c;
}

const BankCounters& CurrentBankCounters() { return Counters; }

// Returns 0 when the request may be sent, else the number of the text that explains the refusal.
// It changes nothing, so it can be called freely before sending.
int CheckBankRequest(BankRequest request, WORD id, DWORD count, const BankCounters& c, DWORD maxBags,
                     InvItem* stored) {
    if (!IsBag(id)) {
        // Only a kind of object not yet stored needs a new slot; more units of a stored one join
        // its slot even when the bank is full. With 30 of 30 slots used, a new kind gives 928 and
        // a known one 0.
        if (request == BankRequest::Insert && id != kMoneyObjectId && !FindInvItem(stored, id) && c.used + 1 > c.capacity)
            return 928;
        return 0;
    }
    // Taking bags away takes their slots too, and the rest must still hold what is stored. With
    // capacity 30 and 27 used, removing one bag of modifier 5 leaves 25, which is less than 27, so
    // it is refused.
    const std::int64_t slots = BagModifier(id) * count;
    switch (request) {
    case BankRequest::Insert: return c.bags + count > maxBags ? 927 : 0;
    case BankRequest::Extract: return c.capacity - slots < c.used ? 929 : 0;
    case BankRequest::Destroy: return c.capacity - slots < c.used ? 930 : 0;
    }
    return 0;
}

const std::vector<BankSlot>& ClientBankCopy() { return BankCopy; }
// Clears the copy and the record's two fields together, so that the record does not go on
// reporting slots that are gone.
void ResetClientBankCopy() {
    BankCopy.clear();
    plat::StoreU16(ClientCharacter + kBankCountAt, 0);
    plat::StoreU32(ClientCharacter + kBankPointerAt, 0);
}

namespace {

// The common path of the three requests. A count of 0 sends nothing, and a refused request only
// prints its reason in the chat. The lists are not touched here: they change when the server
// confirms, so a request that is turned down needs no undoing.
void SendBankPacket(BankRequest request, WORD type, const char* name, WORD id, DWORD count, DWORD extra) {
    if (!count) return;
    // The counters are the open bank window's (made with its stored list).
    if (IsBank() && BankStoredListBox) {
        if (const int text = CheckBankRequest(request, id, count, Counters, MaxBankBags, OtherItems)) {
            ChatPrintf(0, "%s", GetText(text));
            return;
        }
    }
    SetBusyCursor(1);
    // From here ItemClickAllowed refuses row clicks until an answer handler, or a fresh
    // InitBankWindow, sets this back to 0.
    ObjectWinWaiting = 1;
    PacketWriter out;
    out.u16(id);
    out.u32(count);
    out.u32(extra);
    SendGamePayload(NETCMD_SENDSERVER, type, out.bytesOut());
    ClientDebugLog("Sent %s %d <%s>", name, static_cast<int>(count), ObjectTypeName(id));
}

}  // namespace

void SendBankInsert(WORD id, DWORD count, DWORD extra) {
    SendBankPacket(BankRequest::Insert, ClientGamePacket::BANKINSERT, "BANKINSERT", id, count, extra);
}
void SendBankExtract(WORD id, DWORD count, DWORD extra) {
    SendBankPacket(BankRequest::Extract, ClientGamePacket::BANKEXTRACT, "BANKEXTRACT", id, count, extra);
}
void SendBankDestroy(WORD id, DWORD count, DWORD extra) {
    SendBankPacket(BankRequest::Destroy, ClientGamePacket::BANKDESTROY, "BANKDESTROY", id, count, extra);
}

// The first four bytes are ours to choose: 0.
void SendOpenBank() {
    // A storage list is already held, so no other is asked for.
    if (OtherItems) return;
    SetBusyCursor(1);
    PacketWriter out;
    out.u32(0);
    if (TaquillaBox) {
        // Both stay 0xff if the lookup does not set them. Either branch fills eight bytes in all:
        // 4 + 1 + 1 + 2 for the ticket office, 4 + 4 for the cell.
        BYTE camera = 0xff, index = 0xff;
        FindBoxIndexes(TaquillaBox, &camera, &index);
        out.u8(camera);
        out.u8(index);
        out.u16(0);
    } else if (RoomIsCell) {
        out.u32(0);
    } else {
        // No ticket office and no bank in the room: nothing to wait for.
        SetBusyCursor(0);
        return;
    }
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::OPENBANK, out.bytesOut());
    ClientDebugLog("Sent OPENBANK");
}

// ---- Opening and the lists ----

const InvItem* BankWindowMoneyLine(bool stored) { return stored ? StoredMoneyLine : InventoryMoneyLine; }

// Expects OtherItems, and BankMoney for the bank, to be filled already, since the lists are made
// from them. Mode 1 is the bank and 2 a container; CreateBankButtons aborts the game on any other
// value.
void OpenBankWindow(int mode) {
    // Must come first. When a bank window is already open its exit step runs here and closes
    // windows 16 and 17 by id, so lists made earlier would be destroyed with it.
    CloseCurrentAuxWindow();
    BankWindowState = static_cast<BYTE>(mode);
    if (mode == 1) {
        // The client's copy of the bank, as the server has just sent it.
        BankCopy.clear();
        // Money is left out of the copy: it is no slot and is kept in BankMoney and its own field
        // of the record.
        EachItem(OtherItems, OtherItemCount, [](InvItem* e) {
            if (IsValidObjectId(e->id) && e->id != kMoneyObjectId) BankCopy.push_back({e->id, e->count, e->extra});
        });
        CopyToRecord();
        plat::StoreU32(ClientCharacter + kBankMoneyAt, BankMoney);
    }
    CreateBankInventoryWindow();
    CreateAuxWindow(AUXWIN_BANK);
    // Last, because in the modal state this runs InitBankWindow at once, and that step shows the
    // windows made above. From the world, the state's own init does it later.
    OpenAuxWindow(AUXWIN_BANK);
}

// Makes both lists, starting in the objects view. The rows hold pointers to the items themselves,
// not copies, so an item may be freed only once its row is gone or about to be replaced.
void CreateBankInventoryWindow() {
    CloseAmountWindows();
    BankView = 0;
    BankInventoryListBox = HiddenListWin(kBankInventoryWin, 80, 80, 184, 224, 2, 1, 56, 224);
    FreeInvItemList(&InventoryMoneyLine, &InventoryMoneyCount);
    if (BankInventoryListBox) {
        // The player's money is not taken from InventoryItems, so an item is made just to stand
        // behind the first row. It is a display copy: the answer handlers must update its count
        // themselves.
        ListBoxAddItem(BankInventoryListBox,
                       reinterpret_cast<DWORD_PTR>(NewInvItem(&InventoryMoneyLine, &InventoryMoneyCount, kMoneyObjectId, 0,
                                                              ClientMoney())),
                       0);
        EachItem(InventoryItems, InventoryItemCount,
                 [](InvItem* e) { ListBoxAddItem(BankInventoryListBox, reinterpret_cast<DWORD_PTR>(e), 0); });
        RenderListBox(BankInventoryListBox, 1);
    }
    CreateBankListWindow();
}

// Makes window 17 again from OtherItems and the current view. It is called after each confirmed
// move of objects, because those changes are made to OtherItems with no list box given and the old
// rows may point to items already gone.
void CreateBankListWindow() {
    // An amount window was opened for one particular row, and the rows are about to be replaced.
    CloseAmountWindows();
    // The new window starts hidden. Before the init step BankOpen is false and it stays so; during
    // play it is shown again at the end.
    const bool shown = BankOpen;
    WinControlTable* controls = NewWinControlTable(1);
    controls->controls[0].type = 52;
    controls->controls[0].x = 291;
    controls->controls[0].y = 24;
    controls->controls[0].text = CopyString(GetText(784));
    BankStoredListBox = HiddenListWin(kBankStoredWin, 279, 80, 358, 224, 2, 1, 56, 224, controls, 260);
    FreeInvItemList(&StoredMoneyLine, &StoredMoneyCount);
    // Done before the early return, so the counters are right even if the list window could not be
    // made.
    Counters = ComputeBankCounters(OtherItems, OtherItemCount, BaseBankSize);
    if (!BankStoredListBox) return;
    if (IsBank() && BankView == 0)
        ListBoxAddItem(BankStoredListBox,
                       reinterpret_cast<DWORD_PTR>(NewInvItem(&StoredMoneyLine, &StoredMoneyCount, kMoneyObjectId, 0, BankMoney)),
                       0);
    EachItem(OtherItems, OtherItemCount, [](InvItem* e) {
        if (!IsValidObjectId(e->id)) return;
        bool listed = true;
        // A container lists everything, money included. In the bank, money already has its own
        // row, bags appear only in view 1 whatever the filter, and other objects appear in view 0
        // if their class matches the filter or the filter is 22.
        if (IsBank()) {
            const ObjectInfoEntry* r = TypeOf(e->id);
            if (e->id == kMoneyObjectId) listed = false;
            else if (IsBag(e->id)) listed = BankView == 1;
            else listed = BankView == 0 && (BankCategoryFilter == kAllClasses || (r && r->objectClass == BankCategoryFilter));
        }
        if (listed) ListBoxAddItem(BankStoredListBox, reinterpret_cast<DWORD_PTR>(e), 0);
    });
    RenderListBox(BankStoredListBox, 1);
    if (shown) UnhideWin(kBankStoredWin);
}

void DestroyBankLists() {
    CloseAmountWindows();
    // The windows go before the money items are freed, because their rows point to those items.
    for (DWORD id : {DWORD{kBankInventoryWin}, DWORD{kBankStoredWin}, DWORD{kBankSelectWin}}) CloseWin(FindWin(id));
    BankInventoryListBox = BankStoredListBox = nullptr;
    FreeInvItemList(&InventoryMoneyLine, &InventoryMoneyCount);
    FreeInvItemList(&StoredMoneyLine, &StoredMoneyCount);
}

// A unique object held in the bank's copy, the inventory or a worn slot.
bool PlayerHasUniqueObject(WORD id) {
    // Bit 1 of the flags marks a unique object; id 0, an id past the table or an unmarked type
    // answers false.
    if (!ObjectInfo || id == 0 || id >= ObjectInfoCount || !(ObjectInfo[id].flags & 1)) return false;
    // The copy outlives the bank window, so a container can see that the player already has the
    // object in the bank.
    for (const BankSlot& s : BankCopy)
        if (s.id == id) return true;
    if (FindInvItem(InventoryItems, id)) return true;
    // Each offset is the 16-bit object id of one worn slot in the character record.
    for (const std::size_t at : {120, 130, 140, 150, 160, 170, 180, 292, 302})
        if (plat::LoadU16(ClientCharacter + at) == id) return true;
    return false;
}

// The label the window's "weight label" is: slot 1 of the bank and the shop,
// slot 2 of the trade, bet and supply windows; nothing outside them.
void SetWindowButtonLabel(int label, const char* text, int font) {
    if (label != kWeightLabel || !text) return;
    // BankOpen is tested as well because AuxWindowType may lag behind: when the bank replaces
    // another window, OpenAuxWindow runs the init step first and sets the type afterwards.
    if (AuxWindowType == AUXWIN_BANK || BankOpen) {
        MenuButtons[1].CreateLabel(243, 325, text, font, 2, -1);
        return;
    }
    if (game_status != AUX_LOOP) return;
    int slot = -1;
    switch (AuxWindowType) {
    case AUXWIN_SHOP: slot = 1; break;
    case AUXWIN_TRADE:
    case AUXWIN_BET:
    case AUXWIN_SUPPLY: slot = 2; break;
    default: return;
    }
    // The slot must already hold a button of kind 3, since only its text is changed. The bank's
    // branch above makes the label anew each time instead.
    if (MenuButtons[slot].kind == 3) MenuButtons[slot].SetText(text, font, -1);
}

// ---- The clicks ----

void OnBankInventoryClick(ListBox*, ListBoxItem* item) {
    if (!ItemClickAllowed(item)) return;
    const auto* e = reinterpret_cast<const InvItem*>(item->data);
    if (!IsBank()) {
        const ObjectInfoEntry* r = TypeOf(e->id);
        // This flag only bars objects from containers; the bank accepts the click.
        if (r && (r->flags & kNotStorable)) {
            ChatPrintf(0, "%s", GetText(926));
            return;
        }
    }
    // Tells what the amount chosen next is for. It is set before the window opens, so the two must
    // stay together.
    PendingWinAction = kBankInsertPurpose;
    OpenMoneyWin(e->id, 1, item, 3);
}

void OnBankStoredClick(ListBox*, ListBoxItem* item) {
    if (!ItemClickAllowed(item)) return;
    const auto* e = reinterpret_cast<const InvItem*>(item->data);
    // A unique object may not be taken from a container if the player has one already. The bank is
    // exempt: its own objects are in BankCopy, so this test would refuse every unique object
    // stored there.
    if (!IsBank() && PlayerHasUniqueObject(e->id)) {
        ChatPrintf(0, GetFormat(1019, "%s"), ObjectTypeName(e->id));
        return;
    }
    PendingWinAction = kBankExtractPurpose;
    OpenMoneyWin(e->id, 1, item, 2);
}

// ---- The server's answers ----

void OnBankInserted(const BYTE* data, DWORD size) {
    // Applies a confirmed deposit. Each count is cut to what the source really holds, so the
    // client's lists cannot go below zero even if they differ from the server's. Money and objects
    // take separate paths, and only the object path makes the stored list again.
    BankSlot slot{};
    if (!ReadSlot(data, size, slot, "BANKINSERTED")) return;
    if (!BankInventoryListBox || !BankStoredListBox || !BankInventoryListBox->items) return;
    SetBusyCursor(0);
    ObjectWinWaiting = 0;
    const bool bank = IsBank();
    if (bank) {
        const bool bag = IsBag(slot.id);
        // Turns to the view where the object will appear. This also makes the list and its money
        // row anew, so StoredMoneyLine must be read after it, as it is below.
        if (bag && BankView == 0) SetView(1);
        else if (!bag && BankView == 1) SetView(0);
    }
    if (slot.id == kMoneyObjectId) {
        // Never more than the source holds: no money goes below 0. The bank
        // moves the player's money here; a container's answer has already
        // set it (packet 209's money).
        InvItem* source = InventoryMoneyLine;
        const DWORD have = bank ? ClientMoney() : source ? source->count : 0;
        const DWORD count = slot.count < have ? slot.count : have;
        InvItem* dest = bank ? StoredMoneyLine : ContainerMoney();
        if (!bank && !dest) {
            // The container had no money yet: an empty item and its row are made first, and the
            // count is added below.
            dest = NewInvItem(&OtherItems, &OtherItemCount, kMoneyObjectId, 0, 0);
            ListBoxAddItem(BankStoredListBox, reinterpret_cast<DWORD_PTR>(dest), 0);
        }
        if (bank) {
            BankMoney = Saturated(std::int64_t{BankMoney} + count);
            plat::StoreU32(ClientCharacter + kBankMoneyAt, BankMoney);
        }
        // The player's money is lowered before the row's count is read back from it on the next
        // line; swapped, the row would show the old amount.
        if (bank) SetClientMoney(ClientMoney() - count);
        if (source) source->count = bank ? ClientMoney() : source->count - count;
        if (dest) dest->count = bank ? BankMoney : Saturated(std::int64_t{dest->count} + count);
        RedrawLine(BankInventoryListBox, source);
        RedrawLine(BankStoredListBox, dest);
        ChatPrintf(0, GetFormat(bank ? 236 : 931, "%u"), static_cast<unsigned>(count));
    } else {
        if (!InventoryItems) {
            ClientDebugLog("%s", GetText(237));
            return;
        }
        InvItem* held = FindInvItem(InventoryItems, slot.id);
        if (!held) {
            ClientDebugLog("#dERROR #aBANKINSERTED of object %u not in the inventory", static_cast<unsigned>(slot.id));
            return;
        }
        // With 3 held and 5 confirmed, 3 are moved.
        const DWORD count = slot.count < held->count ? slot.count : held->count;
        if (!count) return;
        // The held item may be used up by this, so what follows uses slot.id and count, not held.
        RemoveInvItemCount(&InventoryItems, &InventoryItemCount, BankInventoryListBox, held, count);
        AddInvItemCount(&OtherItems, &OtherItemCount, nullptr, slot.id, slot.extra, count);
        CreateBankListWindow();
        if (bank) {
            ObjectMessage(238, 239, slot.id, count);
            BankCopyAdd(slot.id, count, slot.extra);
        } else {
            ObjectMessage(932, 933, slot.id, count);
        }
    }
    UpdateWeightLabel();
}

// The reverse of OnBankInserted, with the same cut to what the source holds. The view is not
// changed, so bank money can arrive while the bags are shown and StoredMoneyLine is null.
void OnBankExtracted(const BYTE* data, DWORD size) {
    BankSlot slot{};
    if (!ReadSlot(data, size, slot, "BANKEXTRACTED")) return;
    if (!BankInventoryListBox || !BankStoredListBox || !BankInventoryListBox->items) return;
    SetBusyCursor(0);
    ObjectWinWaiting = 0;
    const bool bank = IsBank();
    if (slot.id == kMoneyObjectId) {
        InvItem* source = bank ? StoredMoneyLine : ContainerMoney();
        if (!bank && !source) {
            ClientDebugLog("#dBIG ERROR #aCan't point to money object at GenericObjList from Listbox!");
            OpenConsole();
            return;
        }
        // Reading source->count is sound here because a container without a money item has already
        // returned above.
        const DWORD have = bank ? BankMoney : source->count;
        const DWORD count = slot.count < have ? slot.count : have;
        if (bank) SetClientMoney(Saturated(std::int64_t{ClientMoney()} + count));
        if (bank) {
            BankMoney -= count;
            plat::StoreU32(ClientCharacter + kBankMoneyAt, BankMoney);
            if (source) source->count = BankMoney;
        } else {
            source->count -= count;
        }
        if (InventoryMoneyLine)
            InventoryMoneyLine->count = bank ? ClientMoney() : Saturated(std::int64_t{InventoryMoneyLine->count} + count);
        RedrawLine(BankInventoryListBox, InventoryMoneyLine);
        if (!bank && source->count == 0) {
            // The row goes first, while the item it points to still exists; then the item leaves
            // OtherItems. The bank's money row stays, even at 0.
            if (ListBoxItem* line = LineOf(BankStoredListBox, source)) ListBoxRemoveItem(BankStoredListBox, line, 1);
            UnlinkInvItem(&OtherItems, &OtherItemCount, source);
        } else {
            RedrawLine(BankStoredListBox, source);
        }
        ChatPrintf(0, GetFormat(bank ? 240 : 934, "%u"), static_cast<unsigned>(count));
    } else {
        if (!OtherItems) {
            ClientDebugLog("%s", GetText(474));
            return;
        }
        InvItem* stored = FindInvItem(OtherItems, slot.id);
        if (!stored) {
            ClientDebugLog("#dERROR #aBANKEXTRACTED of object %u not stored", static_cast<unsigned>(slot.id));
            return;
        }
        const DWORD count = slot.count < stored->count ? slot.count : stored->count;
        if (!count) return;
        // Read before the removal, which may free the item, so that the units keep their extra
        // value in the inventory.
        const DWORD extra = stored->extra;
        RemoveInvItemCount(&OtherItems, &OtherItemCount, nullptr, stored, count);
        AddInvItemCount(&InventoryItems, &InventoryItemCount, BankInventoryListBox, slot.id, extra, count);
        CreateBankListWindow();
        if (bank) {
            ObjectMessage(241, 242, slot.id, count);
            BankCopyTake(slot.id, count);
        } else {
            ObjectMessage(935, 936, slot.id, count);
        }
    }
    UpdateWeightLabel();
}

// Takes the item itself and not packet bytes. The count is cut to what is stored, and the id is
// copied first because the item may be gone before BankCopyTake needs it.
void OnBankDestroyed(InvItem* item, DWORD count) {
    SetBusyCursor(0);
    ObjectWinWaiting = 0;
    if (!BankStoredListBox || !BankStoredListBox->items || !item) return;
    if (!OtherItems) {
        ClientDebugLog("%s", GetText(474));
        return;
    }
    if (count > item->count) count = item->count;
    const WORD id = item->id;
    if (IsBag(id) && Counters.capacity - BagModifier(id) * count < Counters.used) return;
    ObjectMessage(268, 473, id, count);
    RemoveInvItemCount(&OtherItems, &OtherItemCount, nullptr, item, count);
    if (IsBank()) BankCopyTake(id, count);
    // Makes the list again, so the destroyed units leave the screen and the counters drop with
    // them.
    CreateBankListWindow();
}

// The same removal as DiscardObjectFromWindow, but the rows updated are those of the inventory
// panel. The message comes first because it reads the item's id, and the removal may free the
// item.
void DiscardObjectFromPanel(InvItem* item, DWORD count) {
    if (!item) return;
    if (count > item->count) count = item->count;
    ObjectMessage(268, 473, item->id, count);
    RemoveInvItemCount(&InventoryItems, &InventoryItemCount, InventoryPanelListBox(), item, count);
    UpdateWeightLabel();
}

// The server has taken the objects: they leave the inventory list even when
// the window's list is gone (it then has no line to redraw).
void DiscardObjectFromWindow(InvItem* item, DWORD count) {
    if (!item) return;
    if (!InventoryItems) {
        ClientDebugLog("%s", GetText(237));
        return;
    }
    if (count > item->count) count = item->count;
    ObjectMessage(268, 473, item->id, count);
    RemoveInvItemCount(&InventoryItems, &InventoryItemCount, BankInventoryListBox, item, count);
    UpdateWeightLabel();
}

// ---- Drawing the rows ----

void DrawBankStoredItem(ListBox* listBox, ListBoxItem* item) {
    // Draws the row into its own image, from its top left corner; DrawBankStoredRow uses the same
    // routine on the back buffer at the row's place on screen.
    DrawStoredRow(listBox, item, item ? item->image : nullptr, 0, 0);
}

namespace {

// A list line under the pointer: its highlight of the given width, the line
// drawn again over it, and its object the one the modal frame describes.
void HoverObjectRow(ListBox* listBox, ListBoxItem* item, int x, int y, int width,
                    void (*draw)(ListBox*, ListBoxItem*, BLOCK*, int, int)) {
    // The order matters: the highlight goes down first and the row over it. FrameAuxLoop clears
    // HoveredObjectId before the window's frame step and describes the object after it, so the id
    // lasts for one frame.
    const auto* e = item ? reinterpret_cast<const InvItem*>(item->data) : nullptr;
    if (!e) return;
    HoverFrame(e->id, x, y, width);
    draw(listBox, item, BackBlock, x, y);
    HoveredObjectId = e->id;
}

}  // namespace

void DrawBankInventoryRow(ListBox* listBox, ListBoxItem* item, int x, int y) {
    HoverObjectRow(listBox, item, x, y, 169, DrawTradeInventoryRow);
}

void DrawBankStoredRow(ListBox* listBox, ListBoxItem* item, int x, int y) {
    HoverObjectRow(listBox, item, x, y, 245, DrawStoredRow);
}

// The supply window's give list (19).
void DrawInventoryPanelRow(ListBox* listBox, ListBoxItem* item, int x, int y) {
    HoverObjectRow(listBox, item, x, y, 245, DrawSupplyGoodsRow);
}

// ---- The window's steps ----

void InitBankWindow() {
    // The lists exist already, made hidden by OpenBankWindow; this step loads the pictures, makes
    // the buttons and shows the windows.
    FreeMenuBackground();
    MenuBackground = LoadWindowImage(kBankBackground);
    ReloadWindowImage(LeftPatch, kLeftPatchFile);
    ReloadWindowImage(RightPatch, kRightPatchFile);
    // Set before the buttons are made, because SetWindowButtonLabel may have only this to tell it
    // that the bank is the current window.
    BankOpen = true;
    GetCarriedWeight();
    CreateBankButtons();
    PlaceWindowChatLine(9, static_cast<int>(AUXWIN_BANK));
    for (DWORD id : {DWORD{kBankInventoryWin}, DWORD{kBankStoredWin}, DWORD{kAuxChatWin}}) UnhideWin(id);
    RefreshBankViewButtons();
    ObjectWinWaiting = 0;
}

void FrameBankWindow() {
    // While an amount window is open the buttons under it neither light up nor take clicks, so the
    // view cannot be changed and the window not closed from here. Drawing goes on as usual.
    if (!AmountWindowShown()) {
        UpdateButtonsHover(1);
        BankClick();
    }
    DrawButtons();
    if (BackBlock) {
        if (IsBank()) {
            DrawCounter(308, Counters.used, Counters.capacity);
            DrawCounter(333, Counters.bags, MaxBankBags);
        } else if (SupplyWinTitle[0]) {
            UseFontOwnColours(15, SupplyWinTitle);
            PrintFontTextShadow(15, BackBlock, 12, -1, SupplyWinTitle, 1, 1);
        }
        if (LeftPatch) BlitWindowImage(LeftPatch, 0, 480 - LeftPatch->height, 0);
        if (RightPatch) BlitWindowImage(RightPatch, 640 - RightPatch->width, 480 - RightPatch->height, 0);
    }
    // After the buttons, counters and patches, so the list windows and their hover rows are drawn
    // over them; the text line comes last.
    ProcessWinMouse();
    DrawTextInput(0);
}

void EndBankWindow() {
    // Cleared first, so that nothing run during the exit takes the bank for open or shows its list
    // again.
    BankOpen = false;
    FreeMenuBackground();
    FreeWindowImage(LeftPatch);
    FreeWindowImage(RightPatch);
    ResetMenuButtons();
    DestroyBankLists();
    CloseWin(FindWin(kAuxChatWin));
    RoomBox* box = TaquillaBox;
    // The pointer and the count are tested before the first action is read. On this path the box
    // is used and the function returns without clearing the busy cursor.
    if (box && box->actions && box->actionCount && box->actions[0].vars[0] == Var1 &&
        SupplyTypeOf(static_cast<WORD>(box->actions[0].values[0])) == 1) {
        ExecuteUsarBox(box);
        return;
    }
    SetBusyCursor(0);
}
