#pragma once
// The modal object windows (game_status 9, AUX_LOOP): one full-screen 2D
// window at a time, chosen by AuxWindowType, over the room's entities,
// effects and network, which keep running (the room is not drawn); the chat
// goes on in a strip at the bottom; the state ends back in the main world.
// The state itself is GameAuxLoop/AuxState.cpp; each window type's content is
// its own module's. A type's full-screen background lives in the front end's
// slot (MenuBackground), loaded by its init and deleted by its exit.

#include <cstdint>
#include <cstddef>
#include <vector>

#include "client/windows/ObjectWinState.h"

#include "platform/types.h"

struct InvItem;
struct ListBox;
struct ListBoxItem;

// The modal window types.
enum AuxWindowKind : DWORD {
    AUXWIN_NONE = 0,
    AUXWIN_TRADE = 4,
    AUXWIN_BANK = 5,
    AUXWIN_SHOP = 6,
    AUXWIN_CLAN_CREATE = 7,
    AUXWIN_CLAN_INFO = 8,
    AUXWIN_CLAN_INVITE = 9,
    AUXWIN_BET = 10,
    AUXWIN_LEVELUP = 11,
    AUXWIN_AGENDA = 12,
    AUXWIN_SUPPLY = 13,
};
// -- One screen (AUX_LOOP): set by OpenAuxWindow, cleared by CloseAuxWindow --
// An AuxWindowKind; AUXWIN_NONE none.
extern DWORD AuxWindowType;
// -- One screen: set by CloseAuxWindow, cleared by ResetInterfaceForModal and by the
// kernel before the loop --
// The modal object windows screen ends when set.
extern BYTE EndAuxLoopFlag;
// -- One screen: InterfaceMode as it was when the state began (ResetInterfaceForModal),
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
void OpenAuxWindow(DWORD type);
// The first step of every opener: while the state runs, deletes the
// background and runs the exit step of the window type that is open (also
// when it was closed this frame and its exit is still to come).
void CloseCurrentAuxWindow();
// The level-up window (modal window type 11).
void OpenLevelUpWindow();
// Makes the chat strip (window 12) of a window type, hidden until the type's
// init shows it (shown at once when that init has already run). Nothing for
// the types without a strip (7, 8, 11).
void CreateAuxWindow(DWORD type);
// Ends the modal window: the state's frame returns 0 and the world follows.
void CloseAuxWindow();
// The modal set-up shared with the combat state: the leave flag cleared, the
// background forgotten, no busy cursor, InterfaceMode 3 (saved), cursor 0.
void ResetInterfaceForModal();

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

// ---- The window types' steps ----
// An empty framed window with a close button ("Cerrar"); the button, Escape
// or a server's answer (CloseAuxWindow) return to the world. No type runs it
// now that every type is built; the tests draw their frames over it.
void FrameEmptyAuxWindow();
// Each type's init, frame and exit, in the type's own part; the strip of the
// type is shown by the init and closed by the exit.
void InitTradeWindow();
void FrameTradeWindow();
void EndTradeWindow();
void InitBankWindow();
void FrameBankWindow();
void EndBankWindow();
void InitClanCreateWindow();
void FrameClanCreateWindow();
void EndClanCreateWindow();
void InitClanInfoWindow();
void FrameClanInfoWindow();
void EndClanInfoWindow();
void InitClanInviteWindow();
void FrameClanInviteWindow();
void EndClanInviteWindow();
void InitMultiBetWindow();
void FrameMultiBetWindow();
void EndMultiBetWindow();
void InitLevelUpWindow();
void FrameLevelUpWindow();
void EndLevelUpWindow();

// ---- The HUD and the object windows ----
// True when the player already holds a unique object of that type (bank,
// inventory or worn).
bool PlayerHasUniqueObject(WORD id);
// Writes a text in a font into one of the shared labels of the object
// windows' buttons (1: the weight label of the trade, bet, bank, shop and
// supply windows); nothing outside them.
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
// makes its chat strip and enters the state (OpenAuxWindow).
void OpenClanInviteWindow();
void OpenTradeWindow();
void OpenMultiBetWindow();
// The bank keeps its mode in BankWindowState; a mode other than 1 or 2 ends
// the game when the window is built.
void OpenBankWindow(int mode);
// The bank window's money line of the inventory (window 16) or of the stored
// objects (17) while it is open (else null), for the screen report.
const InvItem* BankWindowMoneyLine(bool stored);
// Asks the server to open the bank (the bank window): packet 55.
void SendOpenBank();
// The bank requests: insert 61, extract 59, destroy 63 {u16 id, u32 count,
// u32 extra}; a count of 0 sends nothing.
void SendBankInsert(WORD id, DWORD count, DWORD extra);
void SendBankExtract(WORD id, DWORD count, DWORD extra);
void SendBankDestroy(WORD id, DWORD count, DWORD extra);
// Objects thrown away from the inventory panel or from the bank window's
// inventory list leave the inventory.
void DiscardObjectFromPanel(InvItem* item, DWORD count);
void DiscardObjectFromWindow(InvItem* item, DWORD count);
// A sale to the shop remembered until the server's answer (a log line: the
// answer names what was sold).
void RememberShopGive(WORD id, DWORD count, DWORD extra);
// The bank window's packets 60 and 62 (62's layout is also a container's
// entry) and a bank object destroyed.
void OnBankExtracted(const BYTE* data, DWORD size);
void OnBankInserted(const BYTE* data, DWORD size);
void OnBankDestroyed(InvItem* item, DWORD count);
// The trade window's weight label updated.
void UpdateTradeWeightLabel();
// The money lines of the inventory panel and of the supply window's
// inventory (window 18) show the player's money again.
void RefreshSupplyList();
// What a vendor asks for one unit of an object type, and what it pays: from
// the base price and the character's bargaining value (record 75).
DWORD GetShopPrice(WORD type);
DWORD GetSellPrice(WORD type);
// The same from a base price and a bargaining value: base x (1.5 - v/250)
// and base x (v/250 + 0.5) x 0.5, each step truncated; a value past 375 asks
// as 375 does (nothing), and no price passes what a u32 holds.
DWORD ShopBuyPrice(DWORD base, WORD bargain);
DWORD ShopSellPrice(DWORD base, WORD bargain);
// An object a vendor delivered: into the shop's inventory list, the weight
// and money labels updated. One the vendor took: out of it, busy cursor off.
void OnObjectBought(WORD type, DWORD count, DWORD extra);
void OnObjectSold(WORD type, DWORD count);

// ---- The shop and supply windows ----
// Open the shop (window type 6) and the supply window (13) from that state,
// through OpenAuxWindow.
// The shop enters the state before it makes its lists and its strip.
void OpenShopWindow();
void OpenSupplyWindow();
// The shop window's steps (GameAuxLoop/Shop.cpp) and its two lists: the
// player's inventory (window 33) and the vendor's catalogue (34), made hidden
// for the init to show; null while the shop is closed.
void InitShopWindow();
void FrameShopWindow();
void EndShopWindow();
void CreateShopLists();
void DestroyShopLists();
extern ListBox* ShopInventoryListBox;
extern ListBox* ShopOfferListBox;
// The supply window's steps (GameAuxLoop/Supply.cpp).
void InitSupplyWindow();
void FrameSupplyWindow();
void EndSupplyWindow();
// Sends the give list (the other party's items) as one GIVEOBJECTSTOSUPPLY:
// u16 n, then n entries {u16 id, u32 count, u32 extra} sorted by id (entries
// of one id in list order); at most 65535 entries.
void SendGiveList();
struct GameObjectEntry;
std::vector<GameObjectEntry> SortedGiveList(const InvItem* head, DWORD count);
// The give button normal while the give list holds something, else disabled
// (the amount window's transfers call it); nothing outside the supply window.
void RefreshSupplyGiveButton();
// The part of the camera's background the supply window shows for a room box:
// left and top inside the screen, the width at most the frame's; outline
// points that are not numbers are left out, far ones taken at 100000.
struct RoomBox;
struct SupplyBoxArea {
    int left, top, width, height;
};
SupplyBoxArea SupplyBoxRect(const RoomBox& box, int frameWidth);
// A text in upper case (Windows-1252) into out; out.
const char* UpperText(const char* text, char* out, std::size_t size);

// ---- The rows of the bank and shop lists ----
// A stored object's line (17), the bank inventory's and stored objects'
// highlights (16, 17), the supply goods' highlight (19), the shop's lines
// (33, 34) and highlight, and the clicks on them.
void DrawBankStoredItem(ListBox* listBox, ListBoxItem* item);
void DrawBankInventoryRow(ListBox* listBox, ListBoxItem* item, int x, int y);
void DrawBankStoredRow(ListBox* listBox, ListBoxItem* item, int x, int y);
void DrawInventoryPanelRow(ListBox* listBox, ListBoxItem* item, int x, int y);
// The shop's rows: picture, short name, class, price (what the vendor pays
// in 33, asks in 34), the count or the object's values; the highlight under
// the pointer names the hovered object.
void DrawShopInventoryItem(ListBox* listBox, ListBoxItem* item);
void DrawShopOfferItem(ListBox* listBox, ListBoxItem* item);
void DrawShopRowHover(ListBox* listBox, ListBoxItem* item, int x, int y);
void OnBankInventoryClick(ListBox* listBox, ListBoxItem* item);
void OnBankStoredClick(ListBox* listBox, ListBoxItem* item);
// Selling (window 33) and buying (34): the refusals, else the amount window.
void OnShopInventoryClick(ListBox* listBox, ListBoxItem* item);
void OnShopOfferClick(ListBox* listBox, ListBoxItem* item);
// Window 17 made anew with the stored objects of BankCategoryFilter.
void CreateBankListWindow();

// ---- The level-up window's skill points ----

// ---- The trade and multi-bet windows (types 4 and 10) ----
// -- One window: the check mark beside the players who accepted, loaded by the
// opener (null when the file is missing), freed by the exit --
extern BLOCK* TradeCheckImage;
// The weight the player would carry: the inventory and every offer another
// player placed, and the carrying capacity; 64-bit, never wrapped.
std::uint64_t TradeCarriedWeight();
std::uint64_t TradeCapacity();
// The offer list (window 14) made anew from the offers, and the money line
// of window 13 set to the player's money, after an offer was placed.
void RefreshTradeOffers();
// Every offer of the trade or bet freed, and the trade window's offer lines with them.
void ClearOffers();
// The accept button selected (the server confirmed the player's accept) or back to normal.
void SetTradeAccepted(bool accepted);

// ---- The bank and container window (type 5) ----
// -- One window: the list boxes of windows 16 and 17, null when closed --
extern ListBox* BankInventoryListBox;
extern ListBox* BankStoredListBox;
// Window 16 (the money line and the inventory), then window 17.
void CreateBankInventoryWindow();
// Closes windows 16, 17 and 69 and frees the money lines.
void DestroyBankLists();
// A slot of the client's copy of the bank.
struct BankSlot {
    WORD id;
    DWORD count;
    DWORD extra;
};
// -- One game: the copy, kept outside the character record (whose 4-byte
// field at 284 stays 0); emptied by ResetClientBankCopy --
const std::vector<BankSlot>& ClientBankCopy();
void ResetClientBankCopy();
// The bank's counters: distinct stored objects that are not bags, stored
// bags, and the slots (the base size plus each bag's modifier x count),
// signed 64-bit so that a negative modifier or a huge count cannot wrap.
struct BankCounters {
    std::int64_t used;
    std::int64_t bags;
    std::int64_t capacity;
};
BankCounters ComputeBankCounters(InvItem* head, DWORD count, DWORD baseSize);
const BankCounters& CurrentBankCounters();
enum class BankRequest : BYTE { Insert, Extract, Destroy };
// The text that refuses a request (927 to 930), 0 when it may go.
int CheckBankRequest(BankRequest request, WORD id, DWORD count, const BankCounters& counters, DWORD maxBags,
                     InvItem* stored);
// The activities', the bank's and the supplies' packets into the game
// packets' table (InstallFloorHooks).
void RegisterActivityPackets();
void RegisterBankPackets();
void RegisterSupplyPackets();
// A supply opened (packet 203): supply id, the first u32, its objects and money.
// 0xFFFF opens the loot window (66) with a money line first when there is
// money; a known supply empties the trade (BankItems) and catalogue lists and
// opens its window by type, with the vendor's phrase for shops and quests (none
// for vendor text id 0); an unknown supply is logged and the console opens.
void NetMsg_SupplyOpened(WORD supplyId, DWORD first, WORD count, const GameObjectEntry* objects, DWORD money);
