#pragma once
// The modal object windows (game_status 9, AUX_LOOP): one full-screen 2D
// window at a time, chosen by AuxWindowType, over the room's entities,
// effects and network, which keep running (the room is not drawn); the chat
// goes on in a strip at the bottom; the state ends back in the main world.
// The state itself is GameAuxLoop/AuxState.cpp; each window type's content is
// its own module's. A type's full-screen background lives in the front end's
// slot (MenuBackground), loaded by its init and deleted by its exit.

#include "platform/types.h"

struct InvItem;
struct ListBox;
struct ListBoxItem;

// -- One screen (AUX_LOOP): set by OpenAuxLoop, cleared by CloseAuxWindow --
// 4 trade, 5 bank, 6 shop, 7 clan creation, 8 clan information, 9 clan
// invitation, 10 multi-bet, 11 level-up, 12 agenda, 13 supply; 0 none.
extern DWORD AuxWindowType;
// -- One screen: set by CloseAuxWindow, cleared by BeginModalState and by the
// kernel before the loop --
// The modal object windows screen ends when set.
extern BYTE EndAuxLoopFlag;
// -- One screen: InterfaceMode as it was when the state began (BeginModalState),
// put back by EndAuxLoop --
extern int AuxSavedInterfaceMode;

// The state's callbacks for the state loop (frame flags 477): the window
// type's init inside the modal set-up; each frame the nested world frame, the
// background, the type's frame and the hovered object's description; the
// type's exit and the world's interface given back. 1; the frame 0 once
// CloseAuxWindow was called.
int InitAuxLoop();
int FrameAuxLoop();
int EndAuxLoop();

// Enters the state with a window type. While the state runs (one window
// replaces another) the new type's init runs at once, without EndAuxLoop.
void OpenAuxLoop(DWORD type);
// The first step of every opener: while the state runs, deletes the
// background and runs the exit step of the window type that is open (also
// when it was closed this frame and its exit is still to come).
void CloseCurrentAuxWindow();
// Makes the chat strip (window 12) of a window type, hidden until the type's
// init shows it (shown at once when that init has already run). Nothing for
// the types without a strip (7, 8, 11).
void CreateAuxWindow(DWORD type);
// Ends the modal window: the state's frame returns 0 and the world follows.
void CloseAuxWindow();
// The modal set-up shared with the combat state: the leave flag cleared, the
// background forgotten, no busy cursor, InterfaceMode 3 (saved), cursor 0.
void BeginModalState();

// The chat strip's place of a window type; false for the types without one.
bool AuxChatStripRect(DWORD type, int& x, int& y, int& width, int& height);
// The init, frame and exit steps of a window type; null for a type of none.
struct AuxWindowSteps {
    void (*init)();
    void (*frame)();
    void (*exit)();
};
constexpr DWORD kFirstAuxWindowType = 4, kAuxWindowTypeCount = 10;
// -- The program: the table by type from kFirstAuxWindowType, nothing to free.
// Tests put steps of their own in --
extern AuxWindowSteps AuxWindowTable[kAuxWindowTypeCount];
const AuxWindowSteps* GetAuxWindowSteps(DWORD type);

// ---- The window types' steps whose content is not built yet ----
// Each shows an empty framed window with a close button ("Cerrar"); the
// button, Escape or a server's answer (CloseAuxWindow) return to the world.
// The strip of the type is shown by the init and closed by the exit.
void InitEmptyAuxWindow();
void FrameEmptyAuxWindow();
void EndEmptyAuxWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void InitTradeWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void FrameTradeWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void EndTradeWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void InitBankWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void FrameBankWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void EndBankWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void InitShopWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void FrameShopWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void EndShopWindow();
void InitClanCreateWindow();
void FrameClanCreateWindow();
void EndClanCreateWindow();
void InitClanInfoWindow();
void FrameClanInfoWindow();
void EndClanInfoWindow();
void InitClanInviteWindow();
void FrameClanInviteWindow();
void EndClanInviteWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void InitMultiBetWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void FrameMultiBetWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void EndMultiBetWindow();
void InitLevelUpWindow();
void FrameLevelUpWindow();
void EndLevelUpWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void InitSupplyWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void FrameSupplyWindow();
// Seam (owner: GameAuxLoop): the empty framed window.
void EndSupplyWindow();
// The shop's lists (windows 33 and 34) made from the catalogue and the inventory.
// Seam (owner: GameAuxLoop): does nothing.
void CreateShopLists();

// ---- The HUD and the object windows ----
// True when the player already holds a unique object of that type (bank,
// inventory or worn).
// Seam (owner: GameAuxLoop): looks at the inventory and the worn slots, not yet the bank.
bool PlayerHasUniqueObject(WORD id);
// Writes a text in a font into one of the shared labels of the object
// windows' buttons (1: the weight label).
// Seam (owner: GameAuxLoop): does nothing.
void SetWindowButtonLabel(int label, const char* text, int font);

// ---- The social and economy windows ----
// The clan windows: whether one is open, the leader's buttons
// refreshed, the clans list (packet 110) and the changed parameters drawn.
bool IsClanInfoWindowOpen();
bool IsClanCreateWindowOpen();
void RefreshClanInfoButtons();
void NetMsg_ClanClansList(const BYTE* data, DWORD size);
void NetMsg_ClanParamsChanged();
// The modal windows of the activities and the bank (window types 9 clan
// invitation, 4 trade, 10 multi-bet, 5 bank): each closes the window open,
// makes its chat strip and enters the state (OpenAuxLoop).
void OpenClanInviteWindow();
void OpenTradeWindow();
void OpenMultiBetWindow();
// The bank keeps its mode in BankWindowState.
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
// Open the shop (window type 6) and the supply window (13) from that state,
// through OpenAuxLoop.
// The shop enters the state before it makes its lists and its strip.
void OpenShopWindow();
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
