#pragma once
// Clan actions, whois, timed client actions and following. Until they are
// built this module holds what the console's commands call.

#include "platform/types.h"

// Asks the server who a player is.
void RequestWhois(DWORD playerId);
// Following another player: true while following.
bool IsFollowing();
void StartFollowing(const char* name);
void StopFollowing();
// The time bar of a timed client action (theft, search). For now there are none.
void UpdateSupplyTimeBar();
