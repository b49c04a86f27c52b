#pragma once
// The stand-in fighter table (FightStandIns.cpp) until the fight protocol's
// records are merged.

#include "platform/types.h"

struct StandInFighter {
    int team = -1;  // -1 a free record
    int hitPoints = 0, maxHitPoints = 0;
};
// Seam (owner: GameCombat fight protocol): fills one record of the stand-in table.
void SetStandInFighter(int record, const StandInFighter& fighter);
// Seam (owner: GameCombat fight protocol): frees every record and every side.
void ClearStandInFighters();
