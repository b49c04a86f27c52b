// The side panels under the HUD bar (the inventory 5 with its character
// sheet, the equipment 6, the player list 11), the chat window kept below
// them, and the room label with the company icon.

#include <cstdio>
#include <cstring>

#include "Orvane/Video.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "client/windows/ObjectRows.h"

// Opens, closes and toggles the windows under the HUD bar, moves the chat window out of their way,
// and composes the room label. The open flags are the shared state: ChatLimit turns them into the
// height the chat must stay below, which PushChatBelowPanels and RestoreChatWinTop apply. The
// inventory and equipment panels share the bar's side surface and one borrowed icon entry, and
// repaint or switch them as they change. The room code builds the name in a static buffer, from
// which UpdateRoomTitle feeds the label and the chat.
BYTE InventoryPanelOpen = 0, PlayerListOpen = 0, EquipmentPanelOpen = 0;
int SavedChatWinTop = 0;
int RoomPlayerCount = 0;

namespace {

constexpr int kTabEntry = 19;     // the window icon entry of window 5's tab button
constexpr int kPlayerListHeight = 210, kInventoryHeight = 360;

// A list of its own with one entry, kept apart from InventoryItems so that freeing it leaves the
// inventory alone.
InvItem* PanelMoneyLine = nullptr;
DWORD PanelMoneyCount = 0;
// The icon entry's own images, put back when the HUD is freed: the tab
// images borrow the entry while the HUD lives.
BLOCK* KeptTabEntry[3] = {};
bool TabEntryBorrowed = false;

SlidePanel* Bar() { return SlidePanels[1]; }

PanelImage* BarImage(int index) { return Bar() ? &Bar()->images[index] : nullptr; }

void ShowTabRow(int row) {
    if (!SidePanelTabImages[row][0]) return;
    // The entry's own images are saved on the first borrow only; saving again would put the tab
    // images in their place and lose the originals.
    if (!TabEntryBorrowed) {
        for (int s = 0; s < 3; ++s) KeptTabEntry[s] = ControlImageTable[kTabEntry][s];
        TabEntryBorrowed = true;
    }
    for (int s = 0; s < 3; ++s) ControlImageTable[kTabEntry][s] = SidePanelTabImages[row][s];
}

// Takes the image the entry holds at this moment, so ShowTabRow must run before a control is made
// from kTabEntry.
WinControl IconControl(BYTE type, int x, int y, int entry) {
    WinControl c{};
    c.type = type;
    c.x = x;
    c.y = y;
    SetControlImage(&c, ControlImageTable[entry][0]);
    return c;
}

// The chat window's limit: below the open side panels, 0 for none.
int ChatLimit() {
    int limit = 0;
    if (PlayerListOpen) limit = HudPanelHeight(1) + kPlayerListHeight;
    // Tested last so that the taller panel wins: with a bar 40 high the player list alone gives
    // 250, the inventory, with or without the list, 400.
    if (InventoryPanelOpen) limit = HudPanelHeight(1) + kInventoryHeight;
    return limit;
}

void FreePanelMoneyLine() { FreeInvItemList(&PanelMoneyLine, &PanelMoneyCount); }

}  // namespace

const InvItem* InventoryPanelMoneyLine() { return PanelMoneyLine; }

void ReleaseSidePanels() {
    FreePanelMoneyLine();
    if (!TabEntryBorrowed) return;
    for (int s = 0; s < 3; ++s) ControlImageTable[kTabEntry][s] = KeptTabEntry[s];
    // Cleared so that the next HUD saves the entry's images afresh.
    TabEntryBorrowed = false;
}

// Paints the shared surface and the tab first, then builds the window around them and fills its
// list. A window already open is closed and rebuilt. If CreateWin fails, the open flag and the
// left bar image stay as they were.
void OpenInventoryPanel() {
    PanelImage* side = BarImage(kSidePanelSurface);
    if (!side || !side->image) return;
    DrawCharacterSheet();
    ShowTabRow(0);
    CloseWin(FindWin(kInventoryPanel));
    WindowDesc* desc = NewWindowDesc(kInventoryPanel, 0, HudPanelHeight(1), 135, kInventoryHeight, GameWinEvent);
    desc->background = side->image;
    // The surface belongs to panel 1 and is used again after this window closes, so the window
    // must not free it.
    desc->ownsBackground = 0;
    WinControlTable* controls = NewWinControlTable(2);
    controls->controls[0] = IconControl(18, 0, 184, 18);
    controls->controls[1] = IconControl(kTabEntry, 68, 184, kTabEntry);
    WindowRec* win = CreateWin(desc, controls);
    if (!win) return;
    const PanelImage* left = BarImage(kLeftBarImage);
    auto* list = new ListBoxDesc{};
    list->kind = 1;
    list->type = 2;
    list->font = 1;
    list->x = 0;
    // Follows the height of the bar's left image: one 30 high puts the list at 220, none at 190.
    list->y = (left && left->image ? left->image->height : 0) + 190;
    list->width = 134;
    list->height = 150;
    list->lineHeight = 50;
    ListBox* lb = CreateListBox(win, list);
    if (lb) {
        // The previous money line goes first, so that PanelMoneyLine holds a single entry.
        FreePanelMoneyLine();
        InvItem* money = NewInvItem(&PanelMoneyLine, &PanelMoneyCount, 1, 0, ClientMoney());
        ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(money), 0);
        DWORD guard = 0;
        // The lines carry the entries' addresses, so an entry that is deleted while the panel is
        // open must have its line removed too. The guard ends the walk at InventoryItemCount
        // entries.
        for (InvItem* i = InventoryItems; i && guard < InventoryItemCount; i = i->next, ++guard)
            ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(i), 0);
        RenderListBox(lb, 1);
    }
    if (PanelImage* bar = BarImage(kLeftBarImage)) bar->shown = 0;
    InventoryPanelOpen = 1;
}

ListBox* InventoryPanelListBox() {
    const WindowRec* win = FindWin(kInventoryPanel);
    return win ? win->listBoxes : nullptr;
}

void CloseInventoryPanel() {
    CloseAmountWindows();
    CloseWin(FindWin(kInventoryPanel));
    // Freed after the window is closed, because a line of its list box points at this entry.
    FreePanelMoneyLine();
    if (PanelImage* bar = BarImage(kLeftBarImage)) bar->shown = 1;
    InventoryPanelOpen = 0;
}

void OpenEquipmentPanel() {
    CloseWin(FindWin(kEquipmentPanel));
    WindowDesc* desc = NewWindowDesc(kEquipmentPanel, 0, HudPanelHeight(1), 134, 188, GameWinEvent);
    desc->background = NewFilledBlock(134, 188, Rgb16(255, 0, 255), true);
    // This block is made for the window alone, unlike the inventory's borrowed surface, so the
    // window owns it.
    desc->ownsBackground = 1;
    struct Slot {
        BYTE id;
        int x, y;
    };
    // Five slots in the left column (x 7) and four in the right (x 78). A change of their number
    // must also reach the control table's size and the loop below.
    static constexpr Slot kSlots[9] = {{20, 7, 3},   {21, 7, 40},   {25, 7, 77},   {22, 7, 115}, {23, 7, 151},
                                       {24, 78, 3},  {26, 78, 40},  {27, 78, 115}, {28, 78, 151}};
    WinControlTable* controls = NewWinControlTable(9);
    for (int i = 0; i < 9; ++i) controls->controls[i] = IconControl(kSlots[i].id, kSlots[i].x, kSlots[i].y, 20);
    if (!CreateWin(desc, controls)) return;
    EquipmentPanelOpen = 1;
    // Wipes the character sheet from the surface the inventory window still uses as its
    // background, all but the bottom 10 rows; CloseEquipmentPanel draws the sheet again.
    if (PanelImage* side = BarImage(kSidePanelSurface); side && side->image)
        FillRect(side->image->surface, 0, 0, side->image->width, side->image->height - 10, Rgb16(255, 0, 255));
    ShowTabRow(1);
    DrawWornObjects();
}

void CloseEquipmentPanel() {
    CloseWin(FindWin(kEquipmentPanel));
    EquipmentPanelOpen = 0;
    ShowTabRow(0);
    DrawCharacterSheet();
}

void ToggleInventoryPanel() {
    if (!InventoryPanelOpen) return OpenInventoryPanel();
    if (EquipmentPanelOpen) CloseEquipmentPanel();
    CloseInventoryPanel();
    // Must follow the close, since ChatLimit reads the flag it clears; with the player list still
    // open the chat stops below that.
    RestoreChatWinTop();
}

void ToggleEquipmentPanel() {
    if (!InventoryPanelOpen) return;
    EquipmentPanelOpen ? CloseEquipmentPanel() : OpenEquipmentPanel();
}

void TogglePlayerListWin() {
    PanelImage* bar = BarImage(kRightBarImage);
    if (!PlayerListOpen) {
        if (bar) bar->y = HudPanelHeight(1) + kPlayerListHeight;
        OpenPlayerListWin();
        PlayerListOpen = 1;
    } else {
        if (bar) bar->y = bar->homeY;
        ClosePlayerListWin();
        PlayerListOpen = 0;
        RestoreChatWinTop();
    }
}

void PushChatBelowPanels() {
    WindowRec* chat = FindWin(kChatWin);
    if (!chat) return;
    const int limit = ChatLimit();
    if (chat->desc.y >= limit) return;
    // The first push keeps the chat's own place; later pushes move it further.
    if (!SavedChatWinTop) SavedChatWinTop = chat->desc.y;
    SetChatWinTop(limit);
}

void RestoreChatWinTop() {
    if (!FindWin(kChatWin) || !SavedChatWinTop) return;
    const int limit = ChatLimit();
    // With a bar 40 high, a chat moved from 300 to 400 by the inventory returns to 300 when only
    // the player list (limit 250) remains. A chat from 200 goes to 250 instead, and 200 stays
    // saved for the next close.
    if (limit < SavedChatWinTop) {
        SetChatWinTop(SavedChatWinTop);
        SavedChatWinTop = 0;
    } else {
        SetChatWinTop(limit);
    }
}

// ---- The room label ----

namespace {

constexpr std::size_t kRoomNameSize = 128;
// Each BuildRoomTitle overwrites this buffer, so a pointer kept from an earlier call shows the
// newest name.
char RoomNameText[kRoomNameSize] = "(NULL)";

// Windows-1252 case: the accented letters change with the plain ones.
char Upper1252(char c) {
    const auto u = static_cast<unsigned char>(c);
    // 0xE9 becomes 0xC9. 0xF7 is the division sign and 0xFF has its capital elsewhere in the code
    // page, so both stay.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 0x20);
    return c;
}
char Lower1252(char c) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) return static_cast<char>(u + 0x20);
    return c;
}

// Which composition named the room: 0 none, 1 exterior, 2 interior, 3 a name, 4 text 266.
int RoomNameKind = 0;

}  // namespace

// The tests run in order of rank: no room, module, cell, own name. A module or cell therefore
// shows its number even when the room has a name.
const char* BuildRoomTitle(const NetRoom* room) {
    static const char* const kHeadings[4] = {"N", "S", "E", "W"};
    char* out = RoomNameText;
    const char* name = room && room->info && room->info->name ? room->info->name : "";
    if (!room) {
        RoomNameKind = 0;
        std::snprintf(out, kRoomNameSize, "%s", "(NULL)");
    } else if (RoomIsModule) {
        RoomNameKind = 1;
        // Only four headings are known; another byte shows the number alone.
        const char* heading = RoomModule < 4 ? kHeadings[RoomModule] : "";
        if (RoomModule >= 4) ClientDebugLog("Room heading %d unknown: no letter", RoomModule);
        // The text must take an int and then a string: with "%d%s", block 12 and heading 1 read
        // 12S.
        std::snprintf(out, kRoomNameSize, GetFormat(264, "%d%s"), RoomBlock, heading);
    } else if (RoomIsCell) {
        RoomNameKind = 2;
        // Floors count from 0: with "%d%c", floor 0 and cell 2 read 1C. The mask keeps the letter
        // between A and P.
        std::snprintf(out, kRoomNameSize, GetFormat(265, "%d%c"), RoomFloor + 1, static_cast<char>('A' + (RoomCell & 15)));
    } else if (name[0]) {
        RoomNameKind = 3;
        std::snprintf(out, kRoomNameSize, "%s", name);
        for (char* c = out; *c; ++c) *c = Upper1252(*c);
    } else {
        RoomNameKind = 4;
        std::snprintf(out, kRoomNameSize, "%s", GetText(266));
    }
    return out;
}

const char* RoomName() { return RoomNameText; }

void UpdateRoomTitle() {
    BuildRoomTitle(ActiveNetRoom);
    SlidePanel* bar = Bar();
    if (bar && bar->background && bar->buttons && bar->buttonCount > kRoomLabelButton) {
        CheckButton& label = bar->buttons[kRoomLabelButton];
        label.SetButtonText(RoomNameText, 18, 21, 18, -2, -1, -3);
        label.width = 124;
        label.SetScroll(94, 0);
    }
    // The first room is named by the welcome lines.
    if (FirstRoomFlag) return;
    // The chat works on a copy because the label's buffer must keep its capitals. Only a room's
    // own name is lowered; the other kinds keep the case of their text and letter.
    char shown[kRoomNameSize];
    std::snprintf(shown, sizeof shown, "%s", RoomNameText);
    if (RoomNameKind == 3)
        for (char* c = shown; *c; ++c) *c = Lower1252(*c);
    ChatPrintf(3, GetFormat(267, "%s"), shown);
}

void UpdateRoomCompanyIcon(BYTE entered) {
    if (entered)
        ++RoomPlayerCount;
    else if (RoomPlayerCount > 0)
        --RoomPlayerCount;
    SlidePanel* bar = Bar();
    // The count is already updated here, so it stays right while there is no bar to draw on.
    if (!bar || !bar->background) return;
    // Only counts of one and two have an icon; at 0 or from 3 up nothing is drawn and the bar
    // keeps the last one.
    BLOCK* icon = RoomPlayerCount == 1 ? PeopleLightImages[0] : RoomPlayerCount == 2 ? PeopleLightImages[1] : nullptr;
    if (icon && icon->surface)
        BlitClipped(icon->surface, bar->background->surface, 0, 0, icon->width, icon->height, 515, 4, 0);
}
