#pragma once
// Relations, name colours and chat filters: what a player's name means to the
// client (a relation category from the agenda and the clan list), the colour
// and the chat colour letter that show it, which chat lines are ignored, and
// the agenda window (modal window type 12) where the categories, the chat
// mode and the two filter sets are chosen. The window's parts are in
// Relations/AgendaWindow.cpp.

#include <span>

#include "client/windows/ChatWindow.h"  // EventIgnore, the chat filter
#include "platform/types.h"

struct BLOCK;
struct ListBox;
struct ListBoxItem;
struct NickRecord;
struct PlayerCom;
struct GameWinRow;

// -- The program: settings read at start-up (config), written back to the
// client ini by FreeMainGame, nothing to free --
// The chat filter by relation ([GameFlags] ChatIgnore): bit 1 ignores
// category 3, bit 2 category 2, bit 4 category 0, bit 8 players not in the
// agenda; all four bits ignore everybody.
extern BYTE ChatIgnore;

// The relation categories of the agenda (0..3) and of a clan member (4).
constexpr BYTE kRelationClan = 4;
constexpr BYTE kRelationStranger = 1;
// The ChatIgnore bits.
constexpr BYTE kIgnoreCategory3 = 1, kIgnoreCategory2 = 2, kIgnoreCategory0 = 4, kIgnoreStrangers = 8;
constexpr BYTE kIgnoreAll = 15;

// 4 for a member of the player's clan (not the player), the agenda entry's
// category, 1 for anybody else (and for no name).
BYTE GetPlayerRelationCategory(const char* name);
// The colour a name is shown in: the player yellow, a clan member blue, an
// agenda entry by its category (0 green, 1 white, 2 red, 3 brown, a category
// the server sent outside 0..3 yellow), anybody else white.
WORD GetPlayerNameColour(const char* name);
// The chat colour letter of a name: 'a' for the player; by category 0 'f',
// 1 'r', 2 'd', 3 'b', 4 'j'; 'a' for any other category.
char GetPlayerChatColourCode(const char* name);
// The same for the name the game connection keeps for a player id ('a' when unknown).
char PlayerColourLetter(DWORD playerId);
// The same for an actor (the actor status hooks' chatColourLetter).
char ActorChatColourLetter(const PlayerCom* actor);

// True when EventIgnore has any of the bits.
bool IsChatFilterSet(BYTE bits);
// True when chat from that name is ignored by ChatIgnore (always for no
// name); logs "ignoring player %s" when it is.
bool IsIgnoredChat(const char* name);
// IsIgnoredChat of the name the game connection keeps for the player id.
bool IsIgnoredChatFromPlayer(DWORD playerId);

// True when the name is in the agenda.
bool IsFriend(const char* name);
// Sends ADDFRIENDPLAYER (40) with the player id.
void SendAddFriend(DWORD playerId);
// Sends packet 47 for every agenda entry whose category differs from the one
// last sent, remembering it as sent; the number of packets sent.
int SendAgendaCategoryChanges();
// Rebuilds the name label of every player actor of the room.
void RefreshActorLabels();
// When the main game ends: the multichat window closes, an open multichat's
// players are forgotten, and the busy state ends without telling the server.
void CloseNickListWindow();

// ---- The agenda window (AuxWindowType 12) ----
// -- One window: loaded by OpenAgendaWindow and InitAgendaWindow, freed by
// EndAgendaWindow --
// The check mark (colour key magenta).
extern BLOCK* AgendaCheckImage;
// The agenda's list box in window 42, null while the window is closed.
extern ListBox* AgendaListBox;

// The server's answer to the agenda's busy request: closes the modal window
// that is open, loads the check mark, makes window 42 and enters the modal
// state with type 12. A missing picture ends the game.
void OpenAgendaWindow();
// Window 42 at 109, 57 (262 x 270, hidden): one owner-drawn line per agenda entry.
void CreateAgendaListWindow();
// The init, frame and exit steps of the modal window type.
void InitAgendaWindow();
void FrameAgendaWindow();
void EndAgendaWindow();
// The 21 shared screen buttons (5 and 6 are not made).
void CreateAgendaButtons();
// A left click on a button this frame.
void ProcessAgendaClick();
// Draws the check marks of the chat mode and the two filter sets, and the
// private-message target outside mode 2.
void DrawAgendaChecks();
// The language text of the column under the pointer (785..789), 0 for none.
int AgendaColumnTip(int mouseX, int mouseY);
// A line of window 42: the nick in its colour, the check marks of its
// category and of its connected byte.
void DrawAgendaRow(ListBox* listBox, ListBoxItem* item);
// A click at x in a line: the category columns set the entry's category.
void AgendaRowClick(ListBox* listBox, ListBoxItem* item, int x);
// The line of a friend removed from the agenda, or drawn again, while the window is open.
void RemoveAgendaLine(const char* nick);
void RedrawAgendaLine(const char* nick);
// The shared handler's rows of window 42.
std::span<const GameWinRow> AgendaWinRows();
// The agenda's packets into the game packets' table (InstallFloorHooks).
void RegisterAgendaPackets();
