// The world interface. For now only its state; picking comes with the entities.

#include "client/gameplay/GameInterface.h"

#include "client/services/log.h"
#include "client/toolkit/Tolvark2D.h"

int InterfaceMode = 1;
int InterfaceAction = -1;

void UpdateGameInterface() {}
void ProcessWorldHotkeys() {}

WORD GetPlayerNameColour(const char*) { return Rgb16(180, 180, 196); }

WORD GetPlayerMoveMode(BYTE requested) { return requested; }
void SendOpenPrivateMarket(const char* name) { ClientDebugLog("SendOpenPrivateMarket <%s>", name ? name : ""); }
void SendOpenMultiBet(const char* name) { ClientDebugLog("SendOpenMultiBet <%s>", name ? name : ""); }
void SendOpenClanInviteChat(const char* name) { ClientDebugLog("SendOpenClanInviteChat <%s>", name ? name : ""); }
void JoinHotZone(ActionZone*, WORD actionId) { ClientDebugLog("JoinHotZone [%d]", actionId); }
