// Game actions: whois and following come with the world's interface; each placeholder is marked as a seam.

#include "client/windows/GameActions.h"

void RequestWhois(DWORD) {}
bool IsFollowing() { return false; }
void StartFollowing(const char*) {}
void StopFollowing() {}

void UpdateSupplyTimeBar() {}

bool IsFollowedPlayer(DWORD) { return false; }
void ClientFollowGo(BYTE, float, float, float) {}
void NetMsg_PlayerInfo(const BYTE*, DWORD) {}
PendingAction PendingClientAction;
void StartClientAction(BYTE kind, ENTITY* target) { PendingClientAction = {kind, target}; }
ENTITY* ClientActionTarget() { return PendingClientAction.target; }
void StopClientAction() { PendingClientAction = {}; }

DWORD SumWornArmorValue() { return 0; }
void SendClanAction(int) {}
