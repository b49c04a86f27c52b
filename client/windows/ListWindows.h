#pragma once
// The list windows of the game: the room list's click that the toolkit's
// default handler runs, the player-list panel of the world (11), the
// multichat window (10), and the three list windows of the character choice's
// chat page: the channel's players (7), the login server's channels (8) and
// the channel's chat text (9).

#include <span>

#include "platform/types.h"

struct ENTITY;
struct InvItem;
struct GameWinRow;
struct ListBox;
struct NetPlayerRecord;
struct WinControlTable;
struct WindowRec;

// Posts "/raw goto %u" with the number between the line's square brackets and closes window 3.
void RequestGotoFromListLine(const char* text);
// -- One window: null when the panel closes (ClosePlayerListWin,
// ForgetPlayerList) --
// The player-list panel's list box while it is open, else null.
extern ListBox* PlayerListBox;

// Window 11 with one line per player of the game session (their records), sorted by nick.
void OpenPlayerListWin();
// Closes the player-list panel (window 11) and forgets its list box.
void ClosePlayerListWin();
// While the panel is open: a record added or removed, the list sorted again.
void AddPlayerToList(NetPlayerRecord* record);
void RemovePlayerFromList(NetPlayerRecord* record);
// Redraws the line of the entity's player (panel open), then rebuilds the
// actor's name label for a player actor with a nick (panel open or not).
void RefreshPlayerInList(ENTITY* entity);
// The same for the record of a network player id.
void RefreshPlayerInListById(DWORD playerId);
// Orders the items by nick, case-blind (the items keep their places, their
// records move); a record without a nick leaves the order as it is.
void SortPlayerList();

// -- One window: null when the multichat window closes (CloseMultiChatWindow,
// ForgetMultiChat) --
// The multichat window's chat lines and participants while it is open, else null.
extern ListBox* MultiChatListBox;
extern ListBox* MultiChatUserListBox;

// Window 10 (modal) at its last dragged place or centred, titled by kind
// (text 963 non-zero, 964 zero), the host as "@name" over the members.
void OpenMultiChatWin(BYTE kind);
// The multichat window was dragged: its typing field (2) goes along and takes
// the focus, and the window opens there next time.
void MultiChatWinDragged(WindowRec* win);

// The rows of windows 8 (a channel chosen), 10 and 11 for the game windows' handler.
std::span<const GameWinRow> PlayerListWinRows();

// Window 7 with its empty, display-only list of names; the list box.
ListBox* OpenChatPageUserList();
// Window 8 with a copy of every channel name of the login server, sorted.
void OpenChatPageChannelList();
// Window 9 with text 99 and a blank line.
void OpenChatPageTextWin();
// The chat page's player list (window 7): a name added (a copy), removed
// (the first line of that text, case-blind), and the list sorted. Nothing
// while the window is closed or for a null name.
void AddChatPagePlayer(const char* name);
void RemoveChatPagePlayer(const char* name);
void SortChatPagePlayers();

// ---- The room's player list (window 11) ----
// A player entering the room: its line in the open list.
void AddPlayerListLine(const NetPlayerRecord* player);
// The line of a nick redrawn (and its actor's label); a nick not listed
// changes nothing.
void RefreshNetPlayerEntry(const char* nick);
// Every line drawn again.
void RedrawNetPlayerList();
// The nick's line leaves the list.
void RemoveNetPlayerEntry(const char* nick);

// ---- The list windows of the trade and supply windows ----
// -- One window: the list boxes null and the money line freed by the Destroy calls --
extern ListBox* TradeInventoryListBox;
extern ListBox* OfferListBox;
extern ListBox* TradePlayersListBox;
extern ListBox* SupplyInventoryListBox;
extern ListBox* SupplyGoodsListBox;
extern ListBox* SupplyQuestListBox;
// A hidden window of the game windows' handler (with the controls given) and
// one list box over it, as wide as the window unless listWidth says.
ListBox* HiddenListWin(DWORD id, int x, int y, int w, int h, BYTE type, BYTE font, WORD lineHeight, WORD listHeight,
                       WinControlTable* controls = nullptr, WORD listWidth = 0);
// Windows 13 (the money and the inventory), 14 (the offers) and 15 (the
// players taking part), made hidden for the trade and dice-bet windows.
void CreateTradeLists();
// The money line of windows 13 and 18 while one is open (else null), for the screen report.
const InvItem* ListWindowsMoneyLine();
void DestroyTradeLists();
// Windows 18 (the money and the inventory), 19 (the other side's items) and
// 20 (the supply's quests), made hidden for the supply window.
void CreateSupplyLists();
void DestroySupplyLists();
