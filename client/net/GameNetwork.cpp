// The game-server connection. For now its state (no connection) and stand-ins
// for the senders.

#include "client/net/GameNetwork.h"

#include <cstdio>
#include <cstring>

#include "client/gameplay/GameInput.h"
#include "client/kernel/kernelvornhal.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/ChatWindow.h"
#include "client/world/entity.h"
#include "platform/rand.h"

int NetState = 0;
MapRoomRecord* ServerMap = nullptr;
std::uint32_t ServerMapCount = 0;
BYTE RoomLoadingInBackground = 0;
WORD CampingSeconds = 0;
DWORD ChatPartnerId = 0;

// Seams: nothing is sent until the game network client is built.
void SendRoomText(const char*) {}
void SendServerChatText(const char*, const char*) {}
void SendGuildString(const char*, const char*) {}

void SendPrivateMessage(const char* nick, const char*) { AddRecentName(nick); }

void SendMultiChatString(const char*) { ChatPrintf(0, "%s", GetText(897)); }

BYTE IsInMultiChat() { return 0; }

void CancelCamping() { CloseWin(FindWin(45)); }

const char* FormatChatLine(const char* nick, const char* text) {
    static char line[1024];
    if (!nick) nick = "";
    if (!text) text = "";
    if (text[0] == '/')
        std::snprintf(line, sizeof line, "#j* %s %s", nick, std::strlen(text) > 4 ? text + 4 : "");
    else
        std::snprintf(line, sizeof line, "<%s> %s", nick, text);
    return line;
}

int RandomRange(int lo, int hi) {
    const int v = lo + static_cast<int>(static_cast<long long>(plat::rand()) * (hi + 1 - lo) / 32767);
    return v > hi ? hi : v;
}

BYTE RoomIsCell = 0, RoomIsModule = 0;
BYTE RoomFloor = 0, RoomModule = 0, RoomCell = 0;
BYTE RoomAccessMask = 0xFF;
char* RoomLabel = nullptr;
// Seams: the game protocol is not built yet; nothing is sent.
DWORD ClientGameProc(HWND, UINT, WPARAM, DWORD_PTR, DWORD) { return 1; }
void SendServerText(const char*) {}
void SendRawCommand(const char*) {}
void SetClientBusy(int) {}
void JoinNearestActor() {}
void SendRoomGesture(WORD, DWORD) {}
int GetHidingField() { return 0; }
const char* GetGroupName() { return ""; }
void SendHideRequest() {}

BYTE Camping = 0;
DWORD CampingStart = 0;

// Seams: nothing is sent until the game protocol is built.
void SendStaticPosition() {}
void SendCampHere() {}
bool IsPlayerIdle() { return false; }
int PlayerStateByte() { return 0; }

// Seams: the game protocol's tables do not exist yet; the only actor is the
// player's own entity.
void InitializeClientPlayer() {}
void RemoveAllActionZones() {}
void RemoveAllPlayerComs() {
    DeleteEntity(ClientEntity);
    ClientEntity = nullptr;
}
void FreeNPCInfo() {}
void FreeMapInfo() {}
void FreeClanMemberList() {}
void FreeClanList() {}
