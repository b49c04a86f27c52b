#pragma once
// The modal object windows (game_status 9). Until they are built this module
// holds the window type that the input focus reads.

#include "platform/types.h"

struct InvItem;
struct ListBox;
struct ListBoxItem;

// -- One screen (AUX_LOOP): set by the window's opening, cleared by
// CloseAuxWindow; EndAuxLoopFlag is cleared by the kernel before the loop --
// 4 trade, 5 bank, 6 shop, 7 clan creation, 8 clan information, 9 clan
// invitation, 10 multi-bet, 11 level-up, 12 agenda, 13 supply.
extern DWORD AuxWindowType;

// The modal object windows screen (game_status AUX_LOOP) ends when set.
extern BYTE EndAuxLoopFlag;

// Seam (owner: GameAuxLoop): returns 1.
int InitAuxLoop();
// Seam (owner: GameAuxLoop): logs once and goes back to the main menu.
int FrameAuxLoop();
// Seam (owner: GameAuxLoop): returns 1.
int EndAuxLoop();

// ---- The HUD and the object windows ----
// True when the player already holds a unique object of that type (bank,
// inventory or worn).
// Seam (owner: GameAuxLoop): looks at the inventory and the worn slots, not yet the bank.
bool PlayerHasUniqueObject(WORD id);
// Writes a text in a font into one of the shared labels of the object
// windows' buttons (1: the weight label).
// Seam (owner: GameAuxLoop): does nothing.
void SetWindowButtonLabel(int label, const char* text, int font);
// Closes the modal object window (the link was lost).
// Seam (owner: GameAuxLoop): ends the screen and goes back to the world.
void CloseAuxWindow();

// ---- The social and economy windows ----
// The agenda window's line of a friend removed or redrawn.
// Seam (owner: GameAuxLoop): does nothing.
void RemoveAgendaLine(const char* nick);
// Seam (owner: GameAuxLoop): does nothing.
void RedrawAgendaLine(const char* nick);
// The clan windows: whether one is open, the leader's buttons
// refreshed, the clans list (packet 110) and the changed parameters drawn.
// Seam (owner: GameAuxLoop): returns false.
bool IsClanInfoWindowOpen();
// Seam (owner: GameAuxLoop): returns false.
bool IsClanCreateWindowOpen();
// Seam (owner: GameAuxLoop): does nothing.
void RefreshClanInfoButtons();
// Seam (owner: GameAuxLoop): does nothing.
void NetMsg_ClanClansList(const BYTE* data, DWORD size);
// Seam (owner: GameAuxLoop): does nothing.
void NetMsg_ClanParamsChanged();
// The modal windows of the activities and the bank (window types 9 clan
// invitation, 4 trade, 10 multi-bet, 5 bank).
// Seam (owner: GameAuxLoop): sets window type 9 and game_status AUX_LOOP.
void OpenClanInviteWindow();
// Seam (owner: GameAuxLoop): sets window type 4 and game_status AUX_LOOP.
void OpenTradeWindow();
// Seam (owner: GameAuxLoop): sets window type 10 and game_status AUX_LOOP.
void OpenMultiBetWindow();
// Seam (owner: GameAuxLoop): sets window type 5 and game_status AUX_LOOP, keeps the mode in BankWindowState.
void OpenBankWindow(int mode);
// -- One screen: set by OpenBankWindow, overwritten by the next --
// 1 while the bank's window is open, 2 while a container's is.
extern BYTE BankWindowState;
// -- One screen: set when an object window sends a request, cleared by the
// server's answer or the window's close --
// The object windows wait for the server's answer.
extern BYTE ObjectWinWaiting;
// -- One screen (the supply window): 2 once the other party's list was emptied
// by a transfer, cleared by the next transfer from the inventory --
extern BYTE SupplyTransferPending;
// The bank requests: insert 61, extract 59, destroy 63 {u16 id, u32 count,
// u32 extra}; a count of 0 sends nothing.
// Seam (owner: GameAuxLoop): sends the packet with the busy cursor and the waiting flag, without the bank's counter checks.
void SendBankInsert(WORD id, DWORD count, DWORD extra);
// Seam (owner: GameAuxLoop): sends the packet with the busy cursor and the waiting flag, without the bank's counter checks.
void SendBankExtract(WORD id, DWORD count, DWORD extra);
// Seam (owner: GameAuxLoop): sends the packet with the busy cursor and the waiting flag, without the bank's counter checks.
void SendBankDestroy(WORD id, DWORD count, DWORD extra);
// Objects thrown away from the inventory panel or from the bank window's
// inventory list leave the inventory.
// Seam (owner: GameAuxLoop): takes the count from the inventory list, no list box redrawn.
void DiscardObjectFromPanel(InvItem* item, DWORD count);
// Seam (owner: GameAuxLoop): takes the count from the inventory list, no list box redrawn.
void DiscardObjectFromWindow(InvItem* item, DWORD count);
// A sale to the shop remembered until the server's answer.
// Seam (owner: GameAuxLoop): does nothing.
void RememberShopGive(WORD id, DWORD count, DWORD extra);
// The bank window's packets 60 and 62 (62's layout is also a container's
// entry) and a bank object destroyed.
// Seam (owner: GameAuxLoop): does nothing.
void OnBankExtracted(const BYTE* data, DWORD size);
// Seam (owner: GameAuxLoop): does nothing.
void OnBankInserted(const BYTE* data, DWORD size);
// Seam (owner: GameAuxLoop): does nothing.
void OnBankDestroyed(InvItem* item, DWORD count);
// The trade window's weight label updated.
// Seam (owner: GameAuxLoop): does nothing.
void UpdateTradeWeightLabel();
// The supply windows: the list redrawn, a shop's price of an object type, an
// object bought from or sold to a shop.
// Seam (owner: GameAuxLoop): does nothing.
void RefreshSupplyList();
// Seam (owner: GameAuxLoop): returns the type's base price.
DWORD GetShopPrice(WORD type);
// Seam (owner: GameAuxLoop): does nothing.
void OnObjectBought(WORD type, DWORD count);
// Seam (owner: GameAuxLoop): does nothing.
void OnObjectSold(WORD type, DWORD count);

// ---- The shop and supply windows ----
// What a supply opening leaves for the windows: the shop's supply id, the
// supply window's supply id, mode (2 quest, 1 combinator) and title (also the
// bank-like store's). One game: overwritten by the next supply opening,
// nothing to free.
extern WORD ShopSupplyId;
extern WORD SupplyWinSupplyId;
extern BYTE SupplyWinMode;
constexpr int kSupplyTitleSize = 128;
extern char SupplyWinTitle[kSupplyTitleSize];
// Open the shop (window type 6) and the supply window (13) from that state.
// Seam (owner: GameAuxLoop): sets window type 6 and game_status AUX_LOOP.
void OpenShopWindow();
// Seam (owner: GameAuxLoop): sets window type 13 and game_status AUX_LOOP.
void OpenSupplyWindow();

// ---- The rows of the bank and shop lists ----
// A stored object's line (17), the bank inventory's and stored objects'
// highlights (16, 17), the supply goods' highlight (19), the shop's lines
// (33, 34) and highlight, and the clicks on them.
// Seam (owner: GameAuxLoop): the object's count and short name in the list's font.
void DrawBankStoredItem(ListBox* listBox, ListBoxItem* item);
// Seam (owner: GameAuxLoop): does nothing.
void DrawBankInventoryRow(ListBox* listBox, ListBoxItem* item, int x, int y);
// Seam (owner: GameAuxLoop): does nothing.
void DrawBankStoredRow(ListBox* listBox, ListBoxItem* item, int x, int y);
// Seam (owner: GameAuxLoop): does nothing.
void DrawInventoryPanelRow(ListBox* listBox, ListBoxItem* item, int x, int y);
// Seam (owner: GameAuxLoop): the object's count and short name in the list's font.
void DrawShopInventoryItem(ListBox* listBox, ListBoxItem* item);
// Seam (owner: GameAuxLoop): the object's count and short name in the list's font.
void DrawShopOfferItem(ListBox* listBox, ListBoxItem* item);
// Seam (owner: GameAuxLoop): does nothing.
void DrawShopRowHover(ListBox* listBox, ListBoxItem* item, int x, int y);
// Seam (owner: GameAuxLoop): does nothing.
void OnBankInventoryClick(ListBox* listBox, ListBoxItem* item);
// Seam (owner: GameAuxLoop): does nothing.
void OnBankStoredClick(ListBox* listBox, ListBoxItem* item);
// Seam (owner: GameAuxLoop): does nothing.
void OnShopInventoryClick(ListBox* listBox, ListBoxItem* item);
// Seam (owner: GameAuxLoop): does nothing.
void OnShopOfferClick(ListBox* listBox, ListBoxItem* item);
// -- One screen (the bank): set by the category choice (window 69), read when
// the stored objects' list is made --
// The object class the stored objects' list shows, 22 all.
extern BYTE BankCategoryFilter;
// Window 17 made anew with the stored objects of BankCategoryFilter.
// Seam (owner: GameAuxLoop): does nothing.
void CreateBankListWindow();

// ---- The level-up window's skill points ----
// -- One screen (the level-up window): filled when it opens --
// The free skill points and each skill's pending increment.
constexpr int kLevelUpSkills = 32;
extern DWORD LevelUpFreeSkillPoints;
extern DWORD LevelUpPendingSkills[kLevelUpSkills];
// The skills list's bar (empty, full) and arrow (raisable, not) images,
// loaded by the level-up window; null until it opens.
struct BLOCK;
extern BLOCK* SkillBarEmptyImage;
extern BLOCK* SkillBarFullImage;
extern BLOCK* SkillArrowImages[2];
