#pragma once
// What the object windows (bank, container, shop, supply, level-up) share
// with the game modules that open them and answer their requests: the
// windows' modes and waits, the supply's ids and title, the skill points.

#include "platform/types.h"

struct BLOCK;

// ---- The bank and object windows ----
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
// -- One screen (the bank): set by the category choice (window 69), read when
// the stored objects' list is made --
// The object class the stored objects' list shows, 22 all.
extern BYTE BankCategoryFilter;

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

// ---- The level-up window's skill points ----
// -- One screen (the level-up window): filled when it opens --
// The free skill points and each skill's pending increment.
constexpr int kLevelUpSkills = 32;
extern DWORD SkillPointsLeft;
extern DWORD LevelUpPendingSkills[kLevelUpSkills];
// The skills list's bar (empty, full) and arrow (raisable, not) images,
// loaded by the level-up window; null until it opens.
extern BLOCK* SkillBarEmptyImage;
extern BLOCK* SkillBarFullImage;
extern BLOCK* SkillArrowImages[2];
