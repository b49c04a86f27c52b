// Room-list clicks, the player-list panel's closing and the character
// choice's chat page windows.

#include "client/windows/ListWindows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameFonts.h"
#include "client/gameplay/GameInput.h"
#include "client/kernel/kernelvornhal.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/GameWinEvent.h"

ListBox* PlayerListBox = nullptr;

namespace {

struct ChatPageList {
    DWORD id;
    int x, y, width, height;  // the window
    int listWidth, listHeight;
    int lineHeight;           // 0: the font's height + 2
    BYTE kind, type;
    WORD maxItems;
};

constexpr ChatPageList kUsers{7, 396, 91, 203, 111, 200, 110, 14, 2, 0, 0};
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
    desc->lineHeight = static_cast<WORD>(l.lineHeight ? l.lineHeight : GetFontLineHeight(1) + 2);
    desc->width = static_cast<WORD>(l.listWidth);
    desc->height = static_cast<WORD>(l.listHeight);
    desc->maxItems = l.maxItems;
    return CreateListBox(win, desc);
}

ListBox* UserList() {
    WindowRec* win = FindWin(kUsers.id);
    return win ? win->listBoxes : nullptr;
}

}  // namespace

void RequestGotoFromListLine(const char* text) {
    const char* open = text ? std::strchr(text, '[') : nullptr;
    if (open) {
        const unsigned long room = std::strtoul(open + 1, nullptr, 10);
        char line[64];
        std::snprintf(line, sizeof line, "/raw goto %u", static_cast<unsigned>(room));
        char* copy = CopyString(line);
        if (!NotifyGame(1324, reinterpret_cast<WPARAM>(copy), 0, 0)) std::free(copy);
    }
    CloseWin(FindWin(3));
}

void ClosePlayerListWin() {
    CloseWin(FindWin(11));
    PlayerListBox = nullptr;
}

ListBox* OpenChatPageUserList() { return OpenChatPageList(kUsers); }

void OpenChatPageChannelList() {
    ListBox* lb = OpenChatPageList(kChannels);
    if (!lb) return;
    for (ChannelRecord* c = ChannelList; c; c = c->next) ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(CopyString(c->name)), 0);
    ListBoxSort(lb);
    RenderListBox(lb, 1);
}

void OpenChatPageTextWin() {
    if (!OpenChatPageList(kChatText)) return;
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

void RefreshNetPlayerEntry(const char*) {}
void RedrawNetPlayerList() {}
