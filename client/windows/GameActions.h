#pragma once
// Clan actions, whois, timed client actions and following. Until they are
// built this module holds what the console's commands call.

#include "platform/types.h"

// Asks the server who a player is.
// Seam (owner: GameActions): does nothing.
void RequestWhois(DWORD playerId);
// Following another player: true while following.
// Seam (owner: GameActions): returns false.
bool IsFollowing();
// Seam (owner: GameActions): does nothing.
void StartFollowing(const char* name);
// Seam (owner: GameActions): does nothing.
void StopFollowing();
// The time bar of a timed client action (theft, search).
// Seam (owner: GameActions): does nothing.
void UpdateSupplyTimeBar();

// ---- What the game protocol calls ----
// True when the client follows the player of that network id.
// Seam (owner: GameActions): returns false.
bool IsFollowedPlayer(DWORD playerId);
// The client walks after the player it follows, towards x, y, z.
// Seam (owner: GameActions): does nothing.
void ClientFollowGo(BYTE mode, float x, float y, float z);
// Packet 50: a player's information for the game windows.
// Seam (owner: GameActions): does nothing.
void NetMsg_PlayerInfo(const BYTE* data, DWORD size);
struct ENTITY;
// The pending timed action: kind 1 theft from a player, 2 theft from a mob,
// 3 search of a box (0 none), and its target entity. The time bar that runs
// it is not built yet: it stays pending until stopped.
struct PendingAction {
    BYTE kind = 0;
    ENTITY* target = nullptr;
};
// -- One action: set by StartClientAction, emptied by StopClientAction --
extern PendingAction PendingClientAction;

void StartClientAction(BYTE kind, ENTITY* target);
// The target of the client's timed action (null none) and its end.
ENTITY* ClientActionTarget();
void StopClientAction();

// The armour value of the worn objects, for the equipment panel's line.
// Seam (owner: GameActions): returns 0.
DWORD SumWornArmorValue();
// A button of the clan question window (32): the pending clan action.
// Seam (owner: GameActions): does nothing.
void SendClanAction(int control);
