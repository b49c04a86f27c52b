// The object windows' shared state; the game modules fill it.

#include "client/windows/ObjectWinState.h"

BYTE BankWindowState = 0;
BYTE ObjectWinWaiting = 0;
BYTE BankCategoryFilter = 22;
WORD SupplyWinSupplyId = 0;
BYTE SupplyWinMode = 0;
char SupplyWinTitle[kSupplyTitleSize] = "";
WORD ShopSupplyId = 0;
BYTE SupplyTransferPending = 0;
DWORD SkillPointsLeft = 0;
DWORD LevelUpPendingSkills[kLevelUpSkills] = {};
BLOCK* SkillBarEmptyImage = nullptr;
BLOCK* SkillBarFullImage = nullptr;
BLOCK* SkillArrowImages[2] = {};
