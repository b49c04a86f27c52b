// The game-server connection. For now its state (no connection), stand-ins
// for the senders, and the game clock with the small services.

#include "client/net/GameNetwork.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KVDLibrary/KVD.h"
#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "client/gameplay/GameInput.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/GameMouse.h"
#include "client/gameplay/GameSound.h"
#include "client/kernel/config.h"
#include "client/kernel/kernelvornhal.h"
#include "client/net/GameNetworkPackets.h"
#include "client/toolkit/CustomWin.h"
#include "client/windows/ChatWindow.h"
#include "client/world/entity.h"
#include "platform/clock.h"
#include "platform/rand.h"

int NetState = 0;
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
BYTE RoomBlock = 0;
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
void FreeClanMemberList() {}
void FreeClanList() {}

void FreeMapInfo() { FreeRoomInfoTable(); }

// ---- The game clock and small services ----

DWORD ServerTimeBase = 0;
DWORD ServerTimeTick = 0;

DWORD GameTimeNow() { return ServerTimeBase + ((GetTickCount() - ServerTimeTick) * 16) / 1000; }

void FormatGameClock(DWORD gameTime, char* text, std::size_t size) {
    const DWORD secondsOfDay = gameTime % 86400;
    const int hour = static_cast<int>(secondsOfDay / 3600), minute = static_cast<int>(secondsOfDay / 60 % 60);
    std::snprintf(text, size, "%02d:%02d %s", hour % 12, minute, hour < 12 ? "AM" : "PM");
}

void DrawGameClock(int x, int y) {
    char text[16];
    FormatGameClock(GameTimeNow(), text, sizeof text);
    PrintFontText(15, BackBlock, x, y, text, 0, 1);
}

namespace {

struct SampleEventRecord {
    SAMPLE* sample;
    DWORD number;
    SampleEventRecord* next;
    SampleEventRecord* tail;  // in the first record only
};
SampleEventRecord* SampleEvents = nullptr;
SampleEventRecord* PlayingSampleEvent = nullptr;

void PlayCurrentSampleEvent() {
    PlaySampleNotify(PlayingSampleEvent->sample, MainWindow, EVENT_ENDSAMPLEEVENT);
    ClientDebugLog("Playing SampleEvent[%lu]", static_cast<unsigned long>(PlayingSampleEvent->number));
}

}  // namespace

DWORD SampleEventCount = 0;

bool SampleEventFile(int event, char* name, std::size_t size) {
    static const char* const kGroups[] = {"1-HOR_", "2-NOR_", "3-EVE_"};
    if (event < 0 || event >= 300) return false;
    const int n = event % 100 + 1;
    std::snprintf(name, size, "Eventos\\fx_INT\\%s%s%d.wav", kGroups[event / 100], n < 10 ? "0" : "", n);
    return true;
}

void PlaySampleEvent(int event) {
    if (!Ambiente) return;
    if (SampleEvents) {
        ClientDebugLog("#dERROR #aA SampleEvent is already being played");
        return;
    }
    char name[64];
    if (!SampleEventFile(event, name, sizeof name)) {
        ClientDebugLog("#dERROR #aUnknown SampleEvent");
        return;
    }
    if (SAMPLE* sample = LoadPackedSample(name, 0)) {
        auto* record = new SampleEventRecord{sample, SampleEventCount + 1, nullptr, nullptr};
        if (SampleEvents) SampleEvents->tail->next = record;
        else SampleEvents = record;
        SampleEvents->tail = record;
        ++SampleEventCount;
    }
    PlayingSampleEvent = SampleEvents;
    if (PlayingSampleEvent) PlayCurrentSampleEvent();
}

void EndSampleEvent() {
    if (!PlayingSampleEvent) {
        ClientDebugLog("#dERROR #aUnexpected EVENT_ENDSAMPLEEVENT");
        return;
    }
    ClientDebugLog("End of SampleEvent[%lu]", static_cast<unsigned long>(PlayingSampleEvent->number));
    PlayingSampleEvent = PlayingSampleEvent->next;
    if (PlayingSampleEvent) {
        PlayCurrentSampleEvent();
        return;
    }
    ClientDebugLog("Removing all SampleEvents");
    while (SampleEvents) {
        SampleEventRecord* next = SampleEvents->next;
        FreeSample(SampleEvents->sample);
        delete SampleEvents;
        SampleEvents = next;
    }
    SampleEventCount = 0;
}

BYTE* UnpackNetBlob(const BYTE* blob, DWORD size, DWORD* unpackedSize) {
    if (unpackedSize) *unpackedSize = 0;
    InfoBlob info;
    std::vector<BYTE> unpacked;
    if (ReadPacket(blob, size, info) != PacketResult::Ok || UnpackInfoBlob(info, unpacked) != PacketResult::Ok)
        return nullptr;
    auto* out = static_cast<BYTE*>(std::malloc(unpacked.size()));
    if (!out) return nullptr;
    std::memcpy(out, unpacked.data(), unpacked.size());
    if (unpackedSize) *unpackedSize = static_cast<DWORD>(unpacked.size());
    return out;
}

DWORD GetLevelScaledValue(int classIndex, int level) {
    static const DWORD kTop[10] = {24, 28, 20, 32, 40, 32, 36, 22, 30, 34};
    // A class the table does not have keeps the value every class starts with.
    const DWORD top = classIndex >= 0 && classIndex < 10 ? kTop[classIndex] : 2;
    const DWORD l = static_cast<DWORD>(level < 1 ? 1 : level > 100 ? 100 : level);
    return 2 + ((top - 2) * (l - 1)) / 99;
}

bool IsMouseInRect(int x0, int y0, int x1, int y1) {
    return MouseState.X >= x0 && MouseState.X <= x1 && MouseState.Y >= y0 && MouseState.Y <= y1;
}
