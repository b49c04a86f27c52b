// Stand-ins for the fight protocol's state that the arena, the options wheel
// and the combat events read, until the fight protocol's records replace them:
// a fighter table of team and hit points that tests fill through
// SetStandInFighter.

#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameCombat/FightStandIns.h"

BYTE TeamOrder[4] = {255, 255, 255, 255};
int TurnFighter = -1;
BYTE FightOver = 0;
int LocalKnockedOut = 0;
int ActionPoints = 0;
BYTE WeaponsBlocked = 0, EscapeBlocked = 0;
BYTE FirstActionPending = 0;
int LastEnemyWeapon = -1;
InvItem* SelectedObject = nullptr;
WORD RememberedWeapon = 0;
int StartPage = 1;

namespace {
StandInFighter Fighters[kFighterRecords] = {};
}

void SetStandInFighter(int record, const StandInFighter& fighter) {
    if (record >= 0 && record < kFighterRecords) Fighters[record] = fighter;
}
void ClearStandInFighters() {
    for (StandInFighter& f : Fighters) f = StandInFighter{};
    for (BYTE& t : TeamOrder) t = 255;
}

bool HasTurnPlan() { return false; }
int FighterTeam(int record) { return record >= 0 && record < kFighterRecords ? Fighters[record].team : -1; }
int FighterHitPoints(int record) { return record >= 0 && record < kFighterRecords ? Fighters[record].hitPoints : 0; }
int FighterMaxHitPoints(int record) {
    return record >= 0 && record < kFighterRecords ? Fighters[record].maxHitPoints : 0;
}
bool CanUseObject(WORD) { return true; }
bool UsesAmmunition(WORD) { return false; }
int GetCombatItemCount(WORD) { return 0; }

// The fight events' handlers do nothing until the fight protocol is merged.
void NetMsg_FighterEscaped(const BYTE*, DWORD) {}
void NetMsg_FightTurnPassed(const BYTE*, DWORD) {}
void NetMsg_AttackDone(const BYTE*, DWORD) {}
void NetMsg_FighterDropped(const BYTE*, DWORD) {}
void NetMsg_FightEnd(const BYTE*, DWORD) {}
void NetMsg_FightExperience(const BYTE*, DWORD) {}
void NetMsg_FightHitpoints(const BYTE*, DWORD) {}
void NetMsg_GotBounty(const BYTE*, DWORD) {}
void NetMsg_FightMoney(const BYTE*, DWORD) {}
void NetMsg_GotLoot(const BYTE*, DWORD) {}
void NetMsg_FighterGotLoot(const BYTE*, DWORD) {}
