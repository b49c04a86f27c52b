// Room-list clicks, the player-list panel, the multichat window and the
// character choice's chat page windows.

#include "client/windows/ListWindows.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/InputManage.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "Orvane/Video.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/WindowsHooks.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/log.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/world/entity.h"
#include "client/windows/GameWinId.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ObjectCategories.h"
#include <initializer_list>

// These three pointers double as the open flag of their window: null means closed, and most
// functions below then return early or skip the list. The kWinDestroyed rows of kListRows clear
// them, so they do not outlive a window that is closed from elsewhere.
ListBox* PlayerListBox = nullptr;
ListBox* MultiChatListBox = nullptr;
ListBox* MultiChatUserListBox = nullptr;

namespace {

// Geometry and list settings of one chat page window, used by OpenChatPageList. x and y place the
// window; the list itself sits 2 pixels inside it, which is why the list sizes are a little
// smaller than the window's.
struct ChatPageList {
    DWORD id;
    int x, y, width, height;  // the window
    int listWidth, listHeight;
    int lineHeight;           // 0: the font's height + 2
    BYTE kind, type;
    WORD maxItems;
};

constexpr ChatPageList kUsers{7, 396, 91, 203, 111, 200, 110, 14, 2, 0, 0};
// The list height of 6 * 14 = 84 holds exactly six lines of 14 pixels.
constexpr ChatPageList kChannels{8, 397, 268, 202, 91, 200, 6 * 14, 14, 1, 0, 0};
constexpr ChatPageList kChatText{9, 41, 91, 288, 278, 286, 270, 0, 2, 1, 1000};

// A window without background holding one list at 2, 2 in font 1 (an open one is replaced).
ListBox* OpenChatPageList(const ChatPageList& l) {
    CloseWin(FindWin(l.id));
    WindowRec* win = CreateWin(NewWindowDesc(l.id, l.x, l.y, l.width, l.height, GameWinEvent), nullptr);
    if (!win) return nullptr;
    auto* desc = new ListBoxDesc{};
    desc->kind = l.kind;
    desc->type = l.type;
    desc->font = 1;
    desc->x = 2;
    desc->y = 2;
    // A fixed height wins; with 0, as in kChatText, the line follows font 1, so a font 12 pixels
    // high gives lines of 14.
    desc->lineHeight = static_cast<WORD>(l.lineHeight ? l.lineHeight : GetFontLineHeight(1) + 2);
    desc->width = static_cast<WORD>(l.listWidth);
    desc->height = static_cast<WORD>(l.listHeight);
    desc->maxItems = l.maxItems;
    return CreateListBox(win, desc);
}

// Looks the list up through its window on each call instead of keeping a pointer, so there is
// nothing to clear when the chat page goes away.
ListBox* UserList() {
    WindowRec* win = FindWin(kUsers.id);
    return win ? win->listBoxes : nullptr;
}

}  // namespace

// Takes the room number from the first '[' of the line: "[12] Tavern" sends "/raw goto 12". A
// bracket without digits after it gives room 0. Without a bracket, or without text, nothing is
// sent, but the room list closes all the same.
void RequestGotoFromListLine(const char* text) {
    const char* open = text ? std::strchr(text, '[') : nullptr;
    if (open) {
        const unsigned long room = std::strtoul(open + 1, nullptr, 10);
        char line[64];
        std::snprintf(line, sizeof line, "/raw goto %u", static_cast<unsigned>(room));
        char* copy = CopyString(line);
        // The message carries a heap copy because the local buffer ends with this function. Only
        // when NotifyGame returns zero is the copy still ours to free; after a success it must not
        // be touched here.
        if (!NotifyGame(1324, reinterpret_cast<WPARAM>(copy), 0, 0)) std::free(copy);
    }
    CloseWin(FindWin(kRoomListWin));
}

// ---- The player-list panel ----------------------------------------------------------------------

namespace {

// Holds only for the lines of the player-list panel, whose data word is the record's address. The
// lines of the chat page and multichat user lists carry text instead.
NetPlayerRecord* RecordOf(const ListBoxItem* item) { return reinterpret_cast<NetPlayerRecord*>(item->data); }

// Accepts the result of a failed search, so callers can pass ListBoxFindItem's answer unchecked.
// The line is invalidated before the list is rendered, so that the render draws its new state.
void RedrawPlayerItem(ListBoxItem* item) {
    if (!item || !PlayerListBox) return;
    ListBoxInvalidateItem(item);
    RenderListBox(PlayerListBox, 1);
}

// A line of the panel: the player's icons and nick.
BYTE DrawPlayerLine(const GameWinEventArgs& e) {
    ListBox* lb = e.listBox;
    ListBoxInvalidateItem(e.item);
    e.item->image = NewFilledBlock(lb->desc.width, lb->desc.lineHeight, Rgb16(255, 0, 255), true);
    DrawPlayerListEntry(RecordOf(e.item), e.item->image, 0, 0);
    return 1;
}

// The line under the pointer: a blue band behind it, the line again, and to
// its left a label naming the activity the player takes part in.
BYTE HoverPlayerLine(const GameWinEventArgs& e) {
    constexpr int kLabelFont = 25;
    const ListBox* lb = e.listBox;
    // The band stops short of the list's right edge by the width of the box's up image less one
    // pixel.
    DrawFrame(e.x, e.y, lb->desc.width - (lb->up.width - 1), lb->desc.lineHeight, 0, 0, 250, 128, 3);
    const NetPlayerRecord* r = RecordOf(e.item);
    DrawPlayerListEntry(r, BackBlock, e.x, e.y);
    const PlayerCom* actor = r && r->entity ? GetPlayerCom(r->entity) : nullptr;
    // The top bit of the status is masked off before the lookup, so 0x85 and 0x05 name the same
    // activity. An unknown entity, an actor without a player or an activity without text all give
    // 0, and then no label is drawn.
    const int text = actor && actor->player ? ActivityStatusText(actor->player->status & 0x7f) : 0;
    if (!text) return 1;
    const char* label = GetText(text);
    const int w = GetTextWidth(kLabelFont, label);
    // The label ends at the line's left edge and grows leftwards with its text. For a text 40
    // pixels wide on a line at x 514 the band runs from 469 to 515 and the text starts at 471.
    DrawFrame(e.x - w - 5, e.y, w + 6, 14, 0, 0, 250, 128, 3);
    SetFontColour(kLabelFont, label, Rgb16(252, 252, 252));
    PrintFontTextShadow(kLabelFont, BackBlock, e.x - w - 3, e.y, label, 1, 1);
    return 1;
}

BYTE ForgetPlayerList(const GameWinEventArgs&) {
    PlayerListBox = nullptr;
    return 0;
}

BYTE ForgetMultiChat(const GameWinEventArgs&) {
    MultiChatListBox = MultiChatUserListBox = nullptr;
    return 0;
}

// A double click on another player of the panel asks to add them to the
// agenda (ADDFRIENDPLAYER, their player id); a friend already there only
// gets the line that says so.
BYTE AddFriendFromList(const GameWinEventArgs& e) {
    const NetPlayerRecord* r = e.item ? RecordOf(e.item) : nullptr;
    // A line without a record and the player's own line are ignored. The own line is recognised by
    // its entity, so the test applies only once the record has one.
    if (!r || (r->entity && r->entity == ClientEntity)) return 1;
    if (FindNickInList(AgendaList, r->nick)) {
        // The colour code is printed as a character in front of the nick; 'a' stands in while no
        // chatColourCode hook is set.
        ChatPrintf(0, GetFormat(73, "%c%s"), WindowsGame.chatColourCode ? WindowsGame.chatColourCode(r->nick) : 'a', r->nick);
        return 1;
    }
    SendPlayerIdPacket(ClientGamePacket::ADDFRIENDPLAYER, r->id);
    ClientDebugLog("Sent ADDFRIENDPLAYER %s (%d)", r->nick, static_cast<int>(r->id));
    return 1;
}

// A channel chosen in the chat page's channel list (window 8).
BYTE ChooseChannel(const GameWinEventArgs& e) {
    // The data word is text here, not a record: OpenChatPageChannelList stores a copy of the
    // channel's name in each line. Without the hook the click has no effect.
    if (WindowsGame.sendSetRoom) WindowsGame.sendSetRoom(reinterpret_cast<const char*>(e.item->data));
    return 0;
}

// One table serves the player panel, the chat page's channel list and the multichat window, so
// PlayerListWinRows hands out the rows of all three.
constexpr GameWinRow kListRows[] = {
    {kWinListItem, 5, kPlayerListWin, kAnyControl, DrawPlayerLine},
    {kWinListItem, 4, kPlayerListWin, kAnyControl, HoverPlayerLine},
    {kWinListItem, 7, kCharChoiceRoomWin, kAnyControl, ChooseChannel},
    {kWinListItem, 9, kPlayerListWin, kAnyControl, AddFriendFromList},
    {kWinDestroyed, kAnyType, kPlayerListWin, kAnyControl, ForgetPlayerList},
    {kWinDestroyed, kAnyType, kMultiChatWin, kAnyControl, ForgetMultiChat},
};

}  // namespace

std::span<const GameWinRow> PlayerListWinRows() { return kListRows; }

void OpenPlayerListWin() {
    CloseWin(FindWin(kPlayerListWin));
    // Cleared before the new window is made, so that a failed CreateWin leaves the panel marked as
    // closed.
    PlayerListBox = nullptr;
    WindowRec* win = CreateWin(NewWindowDesc(kPlayerListWin, 512, 28, 128, 210, GameWinEvent), nullptr);
    if (!win) return;
    auto* desc = new ListBoxDesc{};
    desc->kind = 1;
    desc->type = 2;
    desc->font = 25;
    desc->x = 2;
    desc->y = 6;
    desc->lineHeight = static_cast<WORD>(GetFontLineHeight(25) + 3);
    // With the offsets 2 and 6 the list reaches the window's edges exactly: 2 + 126 = 128 wide and
    // 6 + 204 = 210 high.
    desc->width = 126;
    desc->height = 204;
    PlayerListBox = CreateListBox(win, desc);
    if (!PlayerListBox) return;
    DWORD* ids = GetPlayerIds(GameConnection);
    // Without an id array the count is 0, so the loop is skipped and the free below gets null,
    // which does nothing.
    const DWORD count = ids ? GetPlayerCount(GameConnection) : 0;
    for (DWORD i = 0; i < count; ++i)
        if (DWORD_PTR data = GetPlayerData(GameProcIds[0], ids[i], GameConnection)) ListBoxAddItem(PlayerListBox, data, 0);
    std::free(ids);
    // Sorting once after all lines are in also renders the list; the loop above asks for no
    // drawing of its own.
    SortPlayerList();
}

void ClosePlayerListWin() {
    CloseWin(FindWin(kPlayerListWin));
    PlayerListBox = nullptr;
}

// Makes no check for a record that is already listed, so a second call gives it a second line;
// AddPlayerListLine is the entry that checks first.
void AddPlayerToList(NetPlayerRecord* record) {
    if (!PlayerListBox || !record) return;
    ListBoxAddItem(PlayerListBox, reinterpret_cast<DWORD_PTR>(record), 0);
    SortPlayerList();
}

void RemovePlayerFromList(NetPlayerRecord* record) {
    if (!PlayerListBox || !record) return;
    if (ListBoxItem* item = ListBoxFindItem(PlayerListBox, reinterpret_cast<DWORD_PTR>(record)))
        ListBoxRemoveItem(PlayerListBox, item, 0);
    SortPlayerList();
}

// Sorts by nick without regard to case by moving the data words between the lines; the lines stay
// linked as they are. With "bob" and "Ana" listed, the first line gets Ana's record and the second
// bob's. Nicks that differ only in case keep their order.
void SortPlayerList() {
    ListBox* lb = PlayerListBox;
    if (!lb) return;
    std::vector<std::pair<NetPlayerRecord*, const char*>> pairs;
    std::vector<ListBoxItem*> items;
    ListBoxItem* item = lb->items;
    for (DWORD i = 0; item && i < lb->itemCount; ++i, item = item->next) {
        NetPlayerRecord* r = RecordOf(item);
        // One line without a record or with an empty nick calls off the whole sort. Nothing has
        // been moved yet at this point, but the render at the end is skipped too.
        if (!r || !r->nick[0]) return;
        pairs.emplace_back(r, r->nick);
        items.push_back(item);
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return strcasecmp(a.second, b.second) < 0; });
    // The records were collected beforehand because this loop overwrites the data words they came
    // from. Each line is invalidated, since it may now show another player.
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->data = reinterpret_cast<DWORD_PTR>(pairs[i].first);
        ListBoxInvalidateItem(items[i]);
    }
    RenderListBox(lb, 1);
}

namespace {

// Two independent updates: the panel line, when the panel is open and lists the record, and the
// label of the player's actor in the world. Either can be missing without stopping the other.
void RefreshPlayerRecord(NetPlayerRecord* record, ENTITY* entity) {
    if (PlayerListBox && record) RedrawPlayerItem(ListBoxFindItem(PlayerListBox, reinterpret_cast<DWORD_PTR>(record)));
    PlayerCom* actor = entity ? entity->actor : nullptr;
    if (actor && actor->player && actor->player->nick) UpdatePlayerComLabel(actor);
}

}  // namespace

void RefreshPlayerInList(ENTITY* entity) {
    // With the panel closed the record search is skipped, as the record is needed only for its
    // line; the entity's label is still updated.
    RefreshPlayerRecord(PlayerListBox && entity ? FindNetPlayerRecordByEntity(entity) : nullptr, entity);
}

void RefreshPlayerInListById(DWORD playerId) {
    NetPlayerRecord* record = GetNetPlayerRecord(playerId);
    RefreshPlayerRecord(record, record ? record->entity : nullptr);
}

// ---- The multichat window -----------------------------------------------------------------------

void MultiChatWinDragged(WindowRec* win) {
    // The input field is not part of the window and has to be moved along with it. The text list
    // ends at 29 + 161 = 190 inside the window, so an offset of 192 keeps the field just below it.
    GameInput.SetFieldPos(2, win->desc.x + 18, win->desc.y + 192);
    GameInput.SetFocus(2, 1);
    MultiChatWinPos = {win->desc.x, win->desc.y};
}

void OpenMultiChatWin(BYTE kind) {
    CloseWin(FindWin(kMultiChatWin));
    BLOCK* background = MultiChatImage;
    const int width = background ? background->width : 600;
    const int height = background ? background->height : 220;
    int x = MultiChatWinPos.x, y = MultiChatWinPos.y;
    // A stored position with either coordinate at 0 counts as not set, and the window is centred
    // on a 640 by 480 screen: 600 by 220 gives 20, 130.
    if (x == 0 || y == 0) {
        x = 320 - width / 2;
        y = 240 - height / 2;
    }
    if (background) {
        if (BLOCK* band = LoadBlock("data\\ventanas\\multichat\\charlapublica.pcx", 16)) {
            // The band and the title are painted into the shared image on each opening. The band
            // goes first, so that it covers the previous title before the new one is printed.
            BlitClipped(band->surface, background->surface, 0, 0, band->width, band->height, 0, 1, 0);
            FreeBlock(band);
        }
        PrintFontText(20, background, 10, 4, GetText(kind ? 963 : 964), 1, 0);
    }
    WindowDesc* desc = NewWindowDesc(kMultiChatWin, x, y, width, height, GameWinEvent);
    desc->background = background;
    // The background is the shared MultiChatImage, used again at the next opening, so the window
    // must not free it when it is destroyed.
    desc->ownsBackground = 0;
    desc->layer = 3;
    desc->dragged = MultiChatWinDragged;
    WinControlTable* controls = NewWinControlTable(2);
    controls->controls[0].type = 3;
    controls->controls[0].width = static_cast<WORD>(width);
    controls->controls[0].height = 28;
    controls->controls[1].type = 0;
    controls->controls[1].x = 577;
    controls->controls[1].y = 3;
    controls->controls[1].image = ControlImageTable[0][0];
    if (BLOCK* close = ControlImageTable[0][0]) {
        controls->controls[1].width = static_cast<WORD>(close->width);
        controls->controls[1].height = static_cast<WORD>(close->height);
    }
    WindowRec* win = CreateWin(desc, controls);
    if (!win) return;
    const auto list = [](int lx, int ly, int w, int h, BYTE font, BYTE type, WORD maxItems) {
        auto* d = new ListBoxDesc{};
        d->kind = 2;
        d->type = type;
        d->font = font;
        d->x = lx;
        d->y = ly;
        d->lineHeight = static_cast<WORD>(GetFontLineHeight(font) + 2);
        d->width = static_cast<WORD>(w);
        d->height = static_cast<WORD>(h);
        d->maxItems = maxItems;
        return d;
    };
    MultiChatListBox = CreateListBox(win, list(18, 29, 475, 161, 1, 1, 1000));
    MultiChatUserListBox = CreateListBox(win, list(512, 29, 78, 179, 25, 0, 0));
    if (!MultiChatUserListBox) return;
    // The first player of the activity is listed with an '@' before the nick, cut to 63 characters
    // in all. The loop below goes on from the second player, so the first is not listed twice.
    NickRecord* member = ActivityPlayers;
    if (member) {
        char owner[64];
        std::snprintf(owner, sizeof owner, "@%s", member->nick);
        ListBoxAddItem(MultiChatUserListBox, reinterpret_cast<DWORD_PTR>(CopyString(owner)), 0);
        member = member->next;
    }
    for (DWORD guard = 0; member && guard < ActivityPlayerCount; member = member->next, ++guard)
        ListBoxAddItem(MultiChatUserListBox, reinterpret_cast<DWORD_PTR>(CopyString(member->nick)), 0);
    ListBoxSort(MultiChatUserListBox);
    RenderListBox(MultiChatUserListBox, 1);
}

// ---- The character choice's chat page ------------------------------------------------------------

ListBox* OpenChatPageUserList() { return OpenChatPageList(kUsers); }

void OpenChatPageChannelList() {
    ListBox* lb = OpenChatPageList(kChannels);
    if (!lb) return;
    // Each line gets its own copy of the name, so the lines do not depend on the channel records
    // staying alive. ChooseChannel later reads this text.
    for (ChannelRecord* c = ChannelList; c; c = c->next) ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(CopyString(c->name)), 0);
    ListBoxSort(lb);
    RenderListBox(lb, 1);
}

void OpenChatPageTextWin() {
    if (!OpenChatPageList(kChatText)) return;
    // The lines are addressed by window id, so the window has to be open first. The second call
    // adds a line holding a single space below the greeting text.
    WinListPrintf(kChatText.id, "%s", GetText(99));
    WinListPrintf(kChatText.id, "%s", " ");
}

void AddChatPagePlayer(const char* name) {
    if (ListBox* lb = UserList(); lb && name) ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(CopyString(name)), 1);
}

void RemoveChatPagePlayer(const char* name) {
    ListBox* lb = UserList();
    if (ListBoxItem* item = ListBoxFindText(lb, name)) ListBoxRemoveItem(lb, item, 1);
}

void SortChatPagePlayers() {
    if (ListBox* lb = UserList()) {
        ListBoxSort(lb);
        RenderListBox(lb, 1);
    }
}

// ---- The room's player list ----

namespace {

// Compares nicks without regard to case and returns the first match, or null when the panel is
// closed. A returned line has a record, so callers may use RecordOf on it without a check.
ListBoxItem* FindPlayerLine(const char* nick) {
    if (!PlayerListBox || !nick) return nullptr;
    ListBoxItem* item = PlayerListBox->items;
    for (DWORD i = 0; item && i < PlayerListBox->itemCount; ++i, item = item->next) {
        const NetPlayerRecord* r = RecordOf(item);
        if (r && strcasecmp(r->nick, nick) == 0) return item;
    }
    return nullptr;
}

}  // namespace

void AddPlayerListLine(const NetPlayerRecord* player) {
    // The list holds the records themselves; a record already listed keeps its one line.
    if (!PlayerListBox || !player || ListBoxFindItem(PlayerListBox, reinterpret_cast<DWORD_PTR>(player))) return;
    AddPlayerToList(const_cast<NetPlayerRecord*>(player));
}

// Works through the panel line, so with the panel closed, or for a nick not listed, the world
// label is not updated either. RefreshPlayerInListById does not have that limit.
void RefreshNetPlayerEntry(const char* nick) {
    ListBoxItem* item = FindPlayerLine(nick);
    if (!item) return;
    NetPlayerRecord* r = RecordOf(item);
    RefreshPlayerRecord(r, r->entity);
}

void RedrawNetPlayerList() {
    if (!PlayerListBox) return;
    ListBoxInvalidateVisible(PlayerListBox);
    RenderListBox(PlayerListBox, 1);
}

// Taking one line out leaves the others in order, so a render is enough and no new sort is needed.
void RemoveNetPlayerEntry(const char* nick) {
    if (ListBoxItem* item = FindPlayerLine(nick)) {
        ListBoxRemoveItem(PlayerListBox, item, 0);
        RenderListBox(PlayerListBox, 1);
    }
}

// ---- The trade and supply list windows ------------------------------------------------------------

ListBox* TradeInventoryListBox = nullptr;
ListBox* OfferListBox = nullptr;
ListBox* TradePlayersListBox = nullptr;
ListBox* SupplyInventoryListBox = nullptr;
ListBox* SupplyGoodsListBox = nullptr;
ListBox* SupplyQuestListBox = nullptr;

namespace {

// A list of at most one entry, shared by the trade and supply windows. It lives apart from
// InventoryItems, so the money shows as an item line without becoming part of the inventory.
InvItem* ListMoneyLine = nullptr;
DWORD ListMoneyCount = 0;

// One line per entry of a linked list, walked no further than its count
// (the item is the entry itself unless `data` makes another), then drawn.
template <class Entry, class Data>
void AddListLines(ListBox* lb, Entry* head, DWORD count, Data data) {
    DWORD guard = 0;
    // Stops at the end of the chain or at the count, whichever comes first: a count of 3 over two
    // entries adds two lines, and a chain longer than its count is cut off.
    for (Entry* e = head; e && guard < count; e = e->next, ++guard) ListBoxAddItem(lb, data(e), 0);
    RenderListBox(lb, 1);
}
template <class Entry>
void AddListLines(ListBox* lb, Entry* head, DWORD count) {
    AddListLines(lb, head, count, [](Entry* e) { return reinterpret_cast<DWORD_PTR>(e); });
}

// The money line, made anew, then the inventory in list order.
void FillWithInventory(ListBox* lb) {
    if (!lb) return;
    FreeInvItemList(&ListMoneyLine, &ListMoneyCount);
    // The money goes in first, which puts it on the top line, and it gets a line even at amount 0.
    // The amount is read at this moment; the entry does not follow ClientMoney by itself.
    ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(NewInvItem(&ListMoneyLine, &ListMoneyCount, 1, 0, ClientMoney())), 0);
    AddListLines(lb, InventoryItems, InventoryItemCount);
}

// The windows close before the lists are freed, because their lines hold the addresses of those
// entries. Both callers drop the offers as well, while OtherItems is left to its owner.
void CloseListWins(std::initializer_list<DWORD> ids) {
    CloseAmountWindows();
    for (DWORD id : ids) CloseWin(FindWin(id));
    FreeInvItemList(&ListMoneyLine, &ListMoneyCount);
    FreeOfferList(&OfferEntries, &OfferEntryCount);
}

}  // namespace

const InvItem* ListWindowsMoneyLine() { return ListMoneyLine; }

// Replaces any window with this id by a hidden one holding a single list. A listWidth of 0 means
// the window's full width; the list height is separate. Null means that the window or its list
// could not be made, and callers test for it before filling.
ListBox* HiddenListWin(DWORD id, int x, int y, int w, int h, BYTE type, BYTE font, WORD lineHeight, WORD listHeight,
                       WinControlTable* controls, WORD listWidth) {
    CloseWin(FindWin(id));
    WindowDesc* desc = NewWindowDesc(id, x, y, w, h, GameWinEvent);
    desc->hidden = 1;
    WindowRec* win = CreateWin(desc, controls);
    if (!win) return nullptr;
    auto* d = new ListBoxDesc{};
    d->kind = 1;
    d->type = type;
    d->font = font;
    d->width = listWidth ? listWidth : static_cast<WORD>(w);
    d->height = listHeight;
    d->lineHeight = lineHeight;
    return CreateListBox(win, d);
}

void CreateTradeLists() {
    TradeInventoryListBox = HiddenListWin(kTradeInventoryWin, 27, 78, 184, 224, 2, 1, 56, 224);
    FillWithInventory(TradeInventoryListBox);
    OfferListBox = HiddenListWin(kTradeOfferWin, 230, 78, 270, 224, 2, 1, 56, 224);
    if (OfferListBox) AddListLines(OfferListBox, OfferEntries, OfferEntryCount);
    const WORD line = static_cast<WORD>(GetFontLineHeight(25) + 2);
    TradePlayersListBox = HiddenListWin(kTradePlayersWin, 526, 58, 109, 320, 0, 25, line, 320);
    if (TradePlayersListBox)
        AddListLines(TradePlayersListBox, ActivityPlayers, ActivityPlayerCount, [](NickRecord* n) {
            // The nick field is read for at most its own size, so it need not end in a zero byte.
            // The buffer has one byte more for the terminator, and the line gets a heap copy
            // because the buffer is local.
            char nick[sizeof n->nick + 1];
            std::snprintf(nick, sizeof nick, "%.*s", static_cast<int>(sizeof n->nick), n->nick);
            return reinterpret_cast<DWORD_PTR>(CopyString(nick));
        });
}

void DestroyTradeLists() {
    CloseListWins({kTradeInventoryWin, kTradeOfferWin, kTradePlayersWin});
    // Nulled after the windows are closed, so that later code does not reach into lists that no
    // longer exist.
    TradeInventoryListBox = OfferListBox = TradePlayersListBox = nullptr;
}

void CreateSupplyLists() {
    SupplyInventoryListBox = HiddenListWin(kSupplyInventoryWin, 81, 80, 184, 224, 2, 1, 56, 224);
    FillWithInventory(SupplyInventoryListBox);
    SupplyGoodsListBox = HiddenListWin(kSupplyGoodsWin, 279, 80, 260, 224, 2, 1, 56, 224);
    if (SupplyGoodsListBox) AddListLines(SupplyGoodsListBox, OtherItems, OtherItemCount);
    // A quest line is two text rows of font 25 plus 6 pixels, and the list shows eight of them: a
    // row height of 11 gives 28 per line and a list height of 224.
    const WORD line = static_cast<WORD>(2 * GetFontLineHeight(25) + 6);
    SupplyQuestListBox = HiddenListWin(kSupplyQuestsWin, 550, 82, 87, 225, 2, 25, line, static_cast<WORD>(8 * line));
    if (SupplyQuestListBox) {
        AddSupplyQuestLines(SupplyQuestListBox);
        // The other lists are drawn by AddListLines; this one is filled by AddSupplyQuestLines, so
        // the render follows here.
        RenderListBox(SupplyQuestListBox, 1);
    }
}

void DestroySupplyLists() {
    CloseListWins({kSupplyInventoryWin, kSupplyGoodsWin, kSupplyQuestsWin});
    SupplyInventoryListBox = SupplyGoodsListBox = SupplyQuestListBox = nullptr;
}
