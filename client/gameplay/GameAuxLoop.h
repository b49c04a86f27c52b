#pragma once
// The modal object windows (game_status 9). Until they are built this module
// holds the window type that the input focus reads.

#include "platform/types.h"

// 4 trade, 5 bank, 6 shop, 7 clan creation, 8 clan information, 9 clan
// invitation, 10 multi-bet, 11 level-up, 12 agenda, 13 supply.
extern DWORD AuxWindowType;

// The modal object windows screen (game_status AUX_LOOP): a seam that goes back to the main menu.
extern BYTE EndAuxLoopFlag;
int InitAuxLoop();
int FrameAuxLoop();
int EndAuxLoop();

// ---- Seams of the HUD and the object windows (not built yet) ----
// Redraw the worn objects and the character sheet. For now: nothing.
void RefreshWornObjects();
void RefreshCharacterSheet();
// Packet 167: an object was used. For now: nothing.
void OnObjectUsed(const BYTE* data, DWORD size);
// Closes the modal object window (the link was lost). For now: back to the world.
void CloseAuxWindow();

// ---- Seams of the social and economy windows (not built yet) ----
// The agenda window's line of a friend removed or redrawn. For now: nothing.
void RemoveAgendaLine(const char* nick);
void RedrawAgendaLine(const char* nick);
// The clan windows: whether one is open (false for now), the leader's buttons
// refreshed, the clans list (packet 110) and the changed parameters drawn.
bool IsClanInfoWindowOpen();
bool IsClanCreateWindowOpen();
void RefreshClanInfoButtons();
void NetMsg_ClanClansList(const BYTE* data, DWORD size);
void NetMsg_ClanParamsChanged();
// The modal windows of the activities and the bank. For now: the window type
// (9 clan invitation, 4 trade, 10 multi-bet, 5 bank) and game_status AUX_LOOP.
void OpenClanInviteWindow();
void OpenTradeWindow();
void OpenMultiBetWindow();
void OpenBankWindow(int mode);
// The bank window's packets 60 and 62 (62's layout is also a container's
// entry) and a bank object destroyed. For now: nothing.
struct InvItem;
void OnBankExtracted(const BYTE* data, DWORD size);
void OnBankInserted(const BYTE* data, DWORD size);
void OnBankDestroyed(InvItem* item, DWORD count);
// The trade window's weight label updated. For now: nothing.
void UpdateTradeWeightLabel();
// The short name of an object type for counted lines. For now: its name in
// the object types ("?" for a type outside them).
const char* GetObjectShortName(WORD type);
// The supply windows: the list redrawn, a shop's price of an object type, an
// object bought from or sold to a shop. For now: nothing, the type's base price.
void RefreshSupplyList();
DWORD GetShopPrice(WORD type);
void OnObjectBought(WORD type, DWORD count);
void OnObjectSold(WORD type, DWORD count);

// ---- Seams of the shop and supply windows (not built yet) ----
// What a supply opening leaves for the windows: the shop's supply id, the
// supply window's supply id, mode (2 quest, 1 combinator) and title (also the
// bank-like store's).
extern WORD ShopSupplyId;
extern WORD SupplyWinSupplyId;
extern BYTE SupplyWinMode;
constexpr int kSupplyTitleSize = 128;
extern char SupplyWinTitle[kSupplyTitleSize];
// Open the shop (window type 6) and the supply window (13) from that state.
// For now: the window type and game_status AUX_LOOP.
void OpenShopWindow();
void OpenSupplyWindow();
