// Seams: whois and following come with the world's interface.

#include "client/windows/GameActions.h"

void RequestWhois(DWORD) {}
bool IsFollowing() { return false; }
void StartFollowing(const char*) {}
void StopFollowing() {}

void UpdateSupplyTimeBar() {}

ENTITY* ClientActionTarget() { return nullptr; }
void StopClientAction() {}
bool IsFollowedPlayer(DWORD) { return false; }
