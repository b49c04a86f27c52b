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

// Seams until the timed actions and following are built.
struct ENTITY;
// The target of the client's timed action (none yet: null) and its end.
ENTITY* ClientActionTarget();
void StopClientAction();
// True when the client follows the player of that id. For now: never.
bool IsFollowedPlayer(DWORD playerId);
