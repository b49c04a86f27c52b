// The world interface. For now only its state; picking comes with the entities.

#include "client/gameplay/GameInterface.h"

#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/services/log.h"
#include "client/toolkit/Tolvark2D.h"

int InterfaceMode = 1;
int InterfaceAction = -1;

void UpdateGameInterface() {}

WORD GetPlayerNameColour(const char*) { return Rgb16(180, 180, 196); }

WORD GetPlayerMoveMode(BYTE requested) { return requested; }
void SendOpenPrivateMarket(const char* name) { ClientDebugLog("SendOpenPrivateMarket <%s>", name ? name : ""); }
void SendOpenMultiBet(const char* name) { ClientDebugLog("SendOpenMultiBet <%s>", name ? name : ""); }
void SendOpenClanInviteChat(const char* name) { ClientDebugLog("SendOpenClanInviteChat <%s>", name ? name : ""); }
void JoinHotZone(ActionZone* zone, WORD actionId) {
    ClientDebugLog("JoinHotZone [%d]", actionId);
    // The chats already open from their hot zone's window.
    if (zone && (zone->kind == HOST_MULTICHAT || zone->kind == HOST_PRIVATECHAT))
        OpenMultiChat(GetPlayerComName(GetHotZoneHost(zone)));
}

char LevelDifferenceText[256] = {};
char GetLevelDifferenceText(BYTE, BYTE) {
    LevelDifferenceText[0] = 0;
    return 'r';
}
void FreeHotZoneLabel() {}
