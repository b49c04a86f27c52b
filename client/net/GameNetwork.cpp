// The game-server connection. For now its state (no connection), stand-ins
// for the senders, and the game clock with the small services.

#include "client/net/GameNetwork.h"


#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "KVDLibrary/KVD.h"
#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkComs.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"
#include "client/services/settings.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/world/zone.h"
#include "Orvane/Object.h"
#include "ZRN2Library/ZRN2.h"
#include "client/toolkit/CustomWin.h"
#include "platform/byteorder.h"
#include "client/world/entity.h"
#include "platform/clock.h"
#include "platform/rand.h"

namespace {
// Character record fields the hide command and the level read: the signed
// 16-bit hiding field, which the server refreshes with the character values
// (packet 220) as the player moves (-1: the player's clan may not hide, 0: no
// hiding here); the experience.
constexpr std::size_t kHidingFieldAt = 334, kExperienceAt = 77;
}  // namespace

DWORD GameProcIds[4] = {};
DWORD OwnPlayerId = 0;
// Changes made through SetNetState cannot leave NETSTATE_LOST, so a lost link stays lost until
// this is written directly.
NetLinkState NetState = NETSTATE_NONE;
BYTE RoomLoadingInBackground = 0;
WORD CampingSeconds = 0;
DWORD ChatPartnerId = 0;


// A text starting with '/' becomes an action line: its first four characters are dropped whatever
// they are, so "/me waves" from Ana gives "#j* Ana waves", and a text of four characters or fewer
// leaves only the nick. Other texts give "<Ana> text". The result is a static buffer of at most
// 1023 characters that the next call overwrites, so use or copy it before formatting another line.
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

BYTE RoomIsCell = 0, RoomIsModule = 0;
BYTE RoomFloor = 0, RoomModule = 0, RoomCell = 0;
BYTE RoomBlock = 0;
BYTE RoomAccessMask = 0xFF;
char* RoomLabel = nullptr;

BYTE Camping = 0;
DWORD CampingStart = 0;

void FreeMapInfo() { FreeRoomInfoTable(); }

// ---- The game clock and small services ----

DWORD ServerTimeBase = 0;
// Local tick count at which ServerTimeBase was valid. The two belong together: changing one
// without the other makes GameTimeNow jump.
DWORD ServerTimeTick = 0;

// Game time runs 16 times as fast as real time: 2500 ms after ServerTimeTick the clock stands 2500
// * 16 / 1000 = 40 game seconds past ServerTimeBase. A game day of 86400 seconds therefore passes
// in 90 real minutes.
DWORD GameTimeNow() { return ServerTimeBase + ((GetTickCount() - ServerTimeTick) * 16) / 1000; }

// Only the time of day counts, as whole days are dropped by the modulo. For 47100 the hour is 13
// and the minute 5, which prints "01:05 PM".
void FormatGameClock(DWORD gameTime, char* text, std::size_t size) {
    const DWORD secondsOfDay = gameTime % 86400;
    const int hour = static_cast<int>(secondsOfDay / 3600), minute = static_cast<int>(secondsOfDay / 60 % 60);
    std::snprintf(text, size, "%02d:%02d %s", hour % 12, minute, hour < 12 ? "AM" : "PM");
}

void DrawGameClock(int x, int y) {
    char text[16];
    FormatGameClock(GameTimeNow(), text, sizeof text);
    UseFontOwnColours(15, text);
    PrintFontText(15, BackBlock, x, y, text, 0, 1);
}

namespace {

struct SampleEventRecord {
    SAMPLE* sample;
    DWORD number;
    SampleEventRecord* next;
    SampleEventRecord* tail;  // in the first record only
};
// Head of the list, which owns its records and their samples. It stays set until the last sample
// has ended, and that is how PlaySampleEvent knows that a sequence is still running.
SampleEventRecord* SampleEvents = nullptr;
// The record being heard, a pointer into the SampleEvents list and not an owner. Null means that
// no end message is expected.
SampleEventRecord* PlayingSampleEvent = nullptr;

// PlayingSampleEvent must not be null here. The main window is named as the receiver of
// EVENT_ENDSAMPLEEVENT, the event EndSampleEvent answers by moving on to the next record.
void PlayCurrentSampleEvent() {
    PlaySampleNotify(PlayingSampleEvent->sample, MainWindow, EVENT_ENDSAMPLEEVENT);
    ClientDebugLog("Playing SampleEvent[%lu]", static_cast<unsigned long>(PlayingSampleEvent->number));
}

}  // namespace

DWORD SampleEventCount = 0;

// Events 0 to 299 fall into three groups of a hundred, and the files within a group count from 1
// with at least two digits. Event 105 is group 1, number 6: "Eventos\fx_INT\2-NOR_06.wav"; event
// 299 ends in "3-EVE_100.wav". Any other event returns false and leaves the name untouched.
bool SampleEventFile(int event, char* name, std::size_t size) {
    static const char* const kGroups[] = {"1-HOR_", "2-NOR_", "3-EVE_"};
    if (event < 0 || event >= 300) return false;
    const int n = event % 100 + 1;
    std::snprintf(name, size, "Eventos\\fx_INT\\%s%s%d.wav", kGroups[event / 100], n < 10 ? "0" : "", n);
    return true;
}

// Does nothing while Ambiente is off, and refuses a new event until EndSampleEvent has emptied the
// list. When the sample cannot be loaded, or no loader is hooked in, the list stays empty and
// nothing plays, so a later event can still start.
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
    if (SAMPLE* sample = NetGame.loadPackedSample ? NetGame.loadPackedSample(name, 0) : nullptr) {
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
    // The number is logged before the pointer moves on, as the next line may make it null.
    ClientDebugLog("End of SampleEvent[%lu]", static_cast<unsigned long>(PlayingSampleEvent->number));
    PlayingSampleEvent = PlayingSampleEvent->next;
    if (PlayingSampleEvent) {
        PlayCurrentSampleEvent();
        return;
    }
    // Records are freed together only after the last one has finished, not one by one as they end.
    // PlayingSampleEvent is already null at this point, so nothing refers to the freed records.
    ClientDebugLog("Removing all SampleEvents");
    while (SampleEvents) {
        SampleEventRecord* next = SampleEvents->next;
        FreeSample(SampleEvents->sample);
        delete SampleEvents;
        SampleEvents = next;
    }
    SampleEventCount = 0;
}

// Works in two steps: ReadPacket parses the blob into its record, then UnpackInfoBlob expands that
// into a temporary vector, which is copied to a malloc block. The caller owns the block and must
// release it with free, not delete. On every failure the result is null and the size, when asked
// for, is 0.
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

// Rises in a straight line from 2 at level 1 to the class's table value at level 100, rounding the
// growth down. Class 0 (top 24) at level 50 gives 2 + 22 * 49 / 99 = 2 + 10 = 12. Levels outside 1
// to 100 are clamped first, which also keeps the unsigned l - 1 from wrapping at level 0.
DWORD GetLevelScaledValue(int classIndex, int level) {
    static const DWORD kTop[10] = {24, 28, 20, 32, 40, 32, 36, 22, 30, 34};
    // A class the table does not have keeps the value every class starts with.
    const DWORD top = classIndex >= 0 && classIndex < 10 ? kTop[classIndex] : 2;
    const DWORD l = static_cast<DWORD>(level < 1 ? 1 : level > 100 ? 100 : level);
    // Multiplying before dividing matters: (l - 1) / 99 on its own would be 0 for every level
    // below 100.
    return 2 + ((top - 2) * (l - 1)) / 99;
}

// All four edges count as inside, so two rectangles sharing an edge both claim the mouse there.
bool IsMouseInRect(int x0, int y0, int x1, int y1) {
    return MouseState.X >= x0 && MouseState.X <= x1 && MouseState.Y >= y0 && MouseState.Y <= y1;
}

// ---- The players of the room ----

NetPlayerRecord* ClientNetPlayer = nullptr;
// A heap array that RefreshNetPlayerIds frees and fetches anew. Both lookup functions below call
// it, so a pointer into this array must not be kept across them.
DWORD* NetPlayerIds = nullptr;
DWORD NetPlayerIdCount = 0;

// Once InitializeClientPlayer has run, the nick comes from the own record, cut to 11 characters.
// Before that it is read from the character record into a static buffer with room for 31.
const char* ClientNick() {
    if (ClientNetPlayer) return ClientNetPlayer->nick;
    static char name[32];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof name - 1),
                  reinterpret_cast<const char*>(ClientCharacter + 2));
    return name;
}

namespace {

DWORD GameProcKey() { return GameProcIds[0]; }

// At most 11 characters of the name, ended; the name may be longer and unended.
void CopyNick(char (&nick)[12], const char* name) {
    // A null name counts as empty. The copy is then skipped, because memcpy must not be given a
    // null source even for zero bytes.
    const std::size_t n = name ? strnlen(name, sizeof nick - 1) : 0;
    if (n) std::memcpy(nick, name, n);
    nick[n] = '\0';
}


}  // namespace

// Needs ClientEntity and ends the game without it. The previous own record is deleted first, so a
// second call replaces it. The entity is then given a player actor, which takes over the
// PlayerData and its nick.
void InitializeClientPlayer() {
    delete ClientNetPlayer;
    ClientNetPlayer = nullptr;
    if (!ClientEntity) {
        AbortGame(GetText(6), GetFormat(115, "%s"), "InitializeClientPlayer");
        return;
    }
    ClientNetPlayer = new NetPlayerRecord{OwnPlayerId, {}, ClientEntity};
    CopyNick(ClientNetPlayer->nick, reinterpret_cast<const char*>(ClientCharacter + 2));
    auto* data = new PlayerData;
    data->nick = CopyString(ClientNetPlayer->nick);
    if (PlayerCom* actor = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, data)) {
        if (NetGame.addPlayerHead) NetGame.addPlayerHead(actor);
    } else {
        // AddPlayerCom returned null, so no actor took the data and it is still ours. The nick is
        // a C heap string and goes with free, the struct with delete.
        std::free(data->nick), delete data;
    }
    ClientDebugLog("#f[] #aClientPlayer initialized");
}

void CreateNetPlayerRecord(DWORD playerId) {
    // The client's own id takes the record InitializeClientPlayer made; before
    // it there is none (a record made here would be lost when it replaces it).
    if (playerId == OwnPlayerId) {
        if (ClientNetPlayer)
            SetPlayerData(GameProcKey(), playerId, reinterpret_cast<DWORD_PTR>(ClientNetPlayer), GameConnection);
        else
            ClientDebugLog("#dERROR #aThe client itself entered before its own record was made");
        return;
    }
    // A player announced twice keeps the record (and figure) it has.
    if (auto* known = reinterpret_cast<NetPlayerRecord*>(GetPlayerData(GameProcKey(), playerId, GameConnection))) {
        ClientDebugLog("#dWARNING #aPlayer <%u> entered again: its record is kept", static_cast<unsigned>(playerId));
        CopyNick(known->nick, GetPlayerName(playerId, GameConnection));
        return;
    }
    // The entity starts as null, which means that FindNetPlayerRecordByEntity cannot find this
    // record until one is assigned.
    auto* record = new (std::nothrow) NetPlayerRecord{playerId, {}, nullptr};
    if (!record) return;
    CopyNick(record->nick, GetPlayerName(playerId, GameConnection));
    SetPlayerData(GameProcKey(), playerId, reinterpret_cast<DWORD_PTR>(record), GameConnection);
    // The registry keeps data only for the players it knows.
    if (GetPlayerData(GameProcKey(), playerId, GameConnection) != reinterpret_cast<DWORD_PTR>(record)) {
        ClientDebugLog("#dERROR #aPlayer <%u> is not in the session: no record", static_cast<unsigned>(playerId));
        delete record;
    }
}

// The registry entry is cleared before the record is deleted, so no lookup can return a freed
// record. For the own player only the entry goes; the record lives on and CreateNetPlayerRecord
// registers it again when the client enters the next room.
void FreeNetPlayerRecord(DWORD playerId) {
    auto* record = reinterpret_cast<NetPlayerRecord*>(GetPlayerData(GameProcKey(), playerId, GameConnection));
    if (!record) return;
    SetPlayerData(GameProcKey(), playerId, 0, GameConnection);
    if (record == ClientNetPlayer) return;  // kept for every later room
    // Must come before the delete, because the hook is handed the nick stored inside the record.
    if (NetGame.removeNetPlayerEntry) NetGame.removeNetPlayerEntry(record->nick);
    delete record;
}

void RefreshNetPlayerIds() {
    std::free(NetPlayerIds);
    NetPlayerIds = GetPlayerIds(GameConnection);
    // The count is forced to 0 when there is no array, so loops over the ids never index a null
    // pointer.
    NetPlayerIdCount = NetPlayerIds ? GetPlayerCount(GameConnection) : 0;
}

// Also refreshes the id list as a side effect. The result is null for a player without a record.
NetPlayerRecord* GetNetPlayerRecord(DWORD playerId) {
    RefreshNetPlayerIds();
    return reinterpret_cast<NetPlayerRecord*>(GetPlayerData(GameProcKey(), playerId, GameConnection));
}

// Searches the session's players one by one. Null is turned away first, since it would otherwise
// match a record whose entity has not been assigned yet.
NetPlayerRecord* FindNetPlayerRecordByEntity(const ENTITY* entity) {
    if (!entity) return nullptr;
    RefreshNetPlayerIds();
    for (DWORD i = 0; i < NetPlayerIdCount; ++i) {
        auto* r = reinterpret_cast<NetPlayerRecord*>(GetPlayerData(GameProcKey(), NetPlayerIds[i], GameConnection));
        if (r && r->entity == entity) return r;
    }
    return nullptr;
}

// ---- Sending ----

GamePacketSink GamePacketSinkHook = nullptr;

// The largest payload the transport carries (its fragments times their count).
constexpr std::size_t kMaxGamePayload = 122910;

// The last step of every packet sent through SendRecord. A payload over the limit is logged and
// dropped whole, never cut. When GamePacketSinkHook is set it receives the packet instead of the
// network, but only after the size check.
void SendGamePayload(UINT request, WORD type, const std::vector<BYTE>& payload) {
    if (payload.size() > kMaxGamePayload) {
        ClientDebugLog("#dERROR #aPacket %u not sent (%u bytes)", static_cast<unsigned>(type),
                       static_cast<unsigned>(payload.size()));
        return;
    }
    if (GamePacketSinkHook) {
        GamePacketSinkHook(request, type, payload.data(), payload.size());
        return;
    }
    NetworkCommand(request, type, reinterpret_cast<DWORD_PTR>(payload.data()), payload.size(), GameConnection);
}

namespace {

// Writes a record field by field and sends it; a record that does not write
// (a text too long for a packet) is logged and not sent.
template <class T>
void SendRecord(UINT request, WORD type, const T& record) {
    std::vector<BYTE> payload;
    if (PacketResult r = WritePacket(record, payload); r != PacketResult::Ok) {
        ClientDebugLog("#dERROR #aPacket %u not sent (%s)", static_cast<unsigned>(type), PacketResultName(r));
        return;
    }
    SendGamePayload(request, type, payload);
}

void SendToServer(WORD type) { SendRecord(NETCMD_SENDSERVER, type, NoPayload{}); }

// A null text sends nothing; an empty one is still sent.
void SendText(WORD type, const char* text) {
    if (text) SendRecord(NETCMD_SENDSERVER, type, TextPacket{text});
}

// "text word" when the word is not empty, else the text.
std::string WithWord(const char* text, const char* word) {
    std::string line = text;
    if (word && *word) line.append(" ").append(word);
    return line;
}

}  // namespace

void SendRoomText(const char* text) {
    if (text) SendRecord(NETCMD_SENDROOM, ClientGamePacket::ROOMSTRING, TextPacket{text});
}

// The word, when there is one, follows the text after a space. The joined string is kept in a
// local so that the pointer in the packet stays valid while SendRecord writes it.
void SendServerChatText(const char* text, const char* word) {
    if (!text) return;
    const std::string line = WithWord(text, word);
    SendRecord(NETCMD_SENDSERVER, ClientGamePacket::SERVERSTRING, NickTextPacket{ClientNick(), line.c_str()});
}

void SendPrivateMessage(const char* nick, const char* text) {
    if (!nick || !text) return;
    SendRecord(NETCMD_SENDSERVER, ClientGamePacket::PRIVATESTRING, PrivateTextPacket{ClientNick(), nick, text});
    AddRecentName(nick);
}

void SendGuildString(const char* text, const char* word) {
    if (!text) return;
    SendText(ClientGamePacket::GUILDSTRING, WithWord(text, word).c_str());
    ClientDebugLog("Sent GUILDSTRING");
}

void SendServerText(const char* text) { SendText(ClientGamePacket::SERVERTEXT, text); }
void SendRawCommand(const char* text) { SendText(ClientGamePacket::RAWCOMMAND, text); }

namespace {
// Finds the player id through a hook and sends it as the whole packet. Both 0 and 0xffffffff count
// as "not found", and a missing hook gives 0, so in those cases only a log line results. The two
// names serve the log alone.
void OpenChatWith(WORD type, const char* packetName, const char* opener, const char* nick) {
    if (!nick) return;
    const DWORD id = NetGame.findPlayerIdByName ? NetGame.findPlayerIdByName(nick) : 0;
    if (id == 0 || id == 0xffffffff) return ClientDebugLog("#dERROR #a%s() can't find <%s>", opener, nick);
    SendRecord(NETCMD_SENDSERVER, type, U32Packet{id});
    ClientDebugLog("Sent %s <%s> (%d)", packetName, nick, static_cast<int>(id));
}
}  // namespace

void OpenMultiChat(const char* nick) {
    OpenChatWith(ClientGamePacket::OPENMULTICHAT, "OPENMULTICHAT", "OpenMultiChat", nick);
}
void OpenPrivateChat(const char* nick) {
    OpenChatWith(ClientGamePacket::OPENPRIVATECHAT, "OPENPRIVATECHAT", "OpenPrivateChat", nick);
}

// Goes to the room rather than to the server alone. The mode is the low byte of the entity's
// StatusDest, the state it is heading for, or 0 without an entity.
void SendClientMovement(float x, float y, float z) {
    const BYTE mode = ClientEntity ? static_cast<BYTE>(ClientEntity->StatusDest) : 0;
    SendRecord(NETCMD_SENDROOM, ClientGamePacket::ROOMMOVEMENT, MovementRecord{OwnPlayerId, CurrentRoomId, x, y, z, mode});
}

void SendMSG_SETDESIRE(BYTE desire) {
    SendRecord(NETCMD_SENDSERVER, ClientGamePacket::SETDESIRE, BytePacket{desire});
    ClientDebugLog("Sent SETDESIRE <%d>", desire);
}

void SendMSG_STEALBOT(DWORD mobId) {
    ClientDebugLog("STEALBOT sent!");
    SendRecord(NETCMD_SENDSERVER, ClientGamePacket::STEALBOT, U32Packet{mobId});
}

void SendMSG_MOBNOTICE(DWORD mobId) { SendRecord(NETCMD_SENDSERVER, ClientGamePacket::MOBNOTICE, U32Packet{mobId}); }

// The six bytes are laid out by hand with the low byte first: mob 0x01020304 with action 0x0506
// becomes 04 03 02 01 06 05.
void SendMSG_MOBAGGRESSION(DWORD mobId, WORD actionId) {
    FixedBlock<6> block{};
    for (int i = 0; i < 4; ++i) block.bytes[i] = static_cast<BYTE>(mobId >> (8 * i));
    block.bytes[4] = static_cast<BYTE>(actionId);
    block.bytes[5] = static_cast<BYTE>(actionId >> 8);
    SendRecord(NETCMD_SENDSERVER, ClientGamePacket::MOBAGGRESSION, block);
}

void SendTurnDone(float x, float y, float z, float heading) {
    SendRecord(NETCMD_SENDSERVER, ClientGamePacket::TURNDONE, TurnDonePacket{x, y, z, heading, CurrentRoomId});
}

void SendLeaveHidden() { SendToServer(ClientGamePacket::LEAVEHIDDEN); }

// Without ActivityPlayers there is nobody to address, and the user gets text 897 on the console.
// Otherwise the text is sent with the id of the first entry and then echoed locally, in the
// multi-chat window when one is open and in the normal chat when not.
void SendMultiChatString(const char* text) {
    if (!text) return;
    if (!ActivityPlayers) {
        NetConsolePrintf("%s", GetText(897));
        return;
    }
    SendRecord(NETCMD_SENDSERVER, ClientGamePacket::SAYMULTICHAT, PlayerTextPacket{ActivityPlayers->id, text});
    // This points into FormatChatLine's static buffer, so no other chat line may be formatted
    // before the last use below. The echoes pass it through "%s" so that a percent sign typed by
    // the user is not read as a format.
    const char* line = FormatChatLine(ClientNick(), text);
    if (IsInMultiChat()) {
        if (NetGame.multiChatLine) NetGame.multiChatLine(line);
    } else {
        NetChatPrintf(0, "%s", line);
    }
    ChatLogLocalized("%s", line);
}

// The packet goes out in any case. The own figure plays the animation only when its entity has an
// animation set and the number lies within the slots, which guards the array access.
void SendRoomGesture(WORD animation, DWORD targetPlayer) {
    SendRecord(NETCMD_SENDROOM, ClientGamePacket::PLAYANIMATION, PlayAnimationPacket{animation, targetPlayer});
    ENTITY* own = ClientEntity;
    if (own && own->animSet && animation < kEntityAnimSlots)
        NewGC_ANI(own, own->animSet[animation], 1, nullptr, nullptr);
}

// Joins the two bytes low byte first, and the cast to 16 bits restores the sign: FF FF gives -1
// and not 65535.
int GetHidingField() {
    return static_cast<std::int16_t>(ClientCharacter[kHidingFieldAt] | ClientCharacter[kHidingFieldAt + 1] << 8);
}

// The clan id decides, so a name left in ClanName is not shown once the player has no clan.
const char* GetGroupName() { return ClientClanId() ? ClanName : ""; }

void SendHideRequest() { SendToServer(ClientGamePacket::HIDE); }

// The model's own yaw wins over the entity's heading when a model exists.
void SendCampHere() {
    ENTITY* own = ClientEntity;
    if (!own) return ClientDebugLog("#dERROR #aCampHere without a player entity");
    float heading = own->heading;
    if (own->model) heading = own->model->angles.y;
    SendRecord(NETCMD_SENDSERVER, ClientGamePacket::CampHere,
               CampHerePacket{own->position.x, own->position.y, own->position.z, heading});
}

// Standing still is not enough: a command still queued on the own actor also makes the player
// busy.
bool IsPlayerIdle() {
    ENTITY* own = ClientEntity;
    return own && own->Status == STOP && IsGameComStackEmpty(own);
}

// Bit 7 is the link-down flag and is masked off, so 0x99 reads as status 25. Without an actor or
// its player data the result is 0.
int PlayerStateByte() {
    return ClientPlayerCom && ClientPlayerCom->player ? ClientPlayerCom->player->status & 0x7f : 0;
}


DWORD Var1 = 0, Var2 = 0;
WORD BaseBankSize = 0, MaxBankBags = 0, BankWindowBags = 0, CombatTurnSeconds = 0;

// Clearing ExitingRoom also lets SetClientBusy accept requests again.
void ClearRoomChangeFlags() {
    GotoRequested = 0;
    ExitingRoom = 0;
}

void SendPlayerIdPacket(WORD type, DWORD playerId) { SendRecord(NETCMD_SENDSERVER, type, U32Packet{playerId}); }
void SendEmptyPacket(WORD type) { SendToServer(type); }
void SendCloseMultiChat(DWORD host) {
    CloseMultiChatPacket p;
    p.host = host;
    SendRecord(NETCMD_SENDSERVER, ClientGamePacket::CLOSEMULTICHAT, p);
}

int (*SupplyTypeHook)(WORD supplyId) = nullptr;
// A hook, when set, answers in place of the supply table. An id the table does not know gives -1.
int SupplyTypeOf(WORD supplyId) {
    if (SupplyTypeHook) return SupplyTypeHook(supplyId);
    const SupplyInfo* supply = GetSupplyInfo(supplyId);
    return supply ? supply->type : -1;
}

namespace {

// One entry takes 10 bytes: a 2-byte type, then the count at 2 and the value at 6. Callers step
// through arrays of entries by 10.
GameObjectEntry EntryAt(const BYTE* record) {
    GameObjectEntry e{};
    e.type = static_cast<WORD>(record[0] | record[1] << 8);
    e.count = plat::LoadU32(record + 2);
    e.value = plat::LoadU32(record + 6);
    return e;
}

}  // namespace

// Gathers the whole character from the raw ClientCharacter record, plus the inventory from its
// hook and listB from the selected slot. The numbers are byte offsets into that record, many of
// them odd, so values are assembled through the small readers rather than by casting pointers. An
// offset changed here must match the code that fills the record.
void SendMSG_PLAYERDEFINITION() {
    ClientDebugLog("SendMSG_PLAYERDEFINITION()");
    const BYTE* r = ClientCharacter;
    auto u16 = [r](std::size_t at) { return static_cast<WORD>(r[at] | r[at + 1] << 8); };
    auto u32 = [r](std::size_t at) { return plat::LoadU32(r + at); };
    auto f32 = [r](std::size_t at) {
        float v;
        const DWORD bits = plat::LoadU32(r + at);
        // Copies the bits rather than converting the number, since the record holds the float's
        // own representation.
        std::memcpy(&v, &bits, 4);
        return v;
    };
    PlayerDefinitionPacket p{};
    std::memcpy(p.record30, r + 30, sizeof p.record30);
    std::memcpy(p.aspect, r + 41, sizeof p.aspect);
    p.maxHitPoints = u32(52);
    p.hitPoints = u32(56);
    p.money = u32(60);
    p.record288 = u32(288);
    // A slot outside 0 to 2 is sent as 0.
    p.characterIndex = static_cast<BYTE>(SelectedSlot >= 0 && SelectedSlot < 3 ? SelectedSlot : 0);
    p.clanId = u32(81);
    p.clanLeadership = f32(85);
    p.statPoints = u16(115);
    p.skillPoints = u16(117);
    p.record119 = r[119];
    p.accountId = AccountId;
    p.classIndex = r[64];
    for (int i = 0; i < 6; ++i) p.attributes[i] = u16(65 + 2 * i);
    p.experience = f32(77);
    p.record93 = u32(93);
    p.record89 = u32(89);
    p.serverId = u32(101);
    p.record105 = u32(105);
    p.record97 = u32(97);
    for (int i = 0; i < 5; ++i) p.record190[i] = u32(190 + 4 * i);
    // Seven entries of 10 bytes fill offsets 120 to 189, directly followed by the values read from
    // 190.
    for (int i = 0; i < 7; ++i) p.worn[i] = EntryAt(r + 120 + 10 * i);
    std::memcpy(p.nick, r + 14, sizeof p.nick);
    // The copied field may fill the array completely, so its last byte is forced to zero to end
    // the string.
    p.nick[sizeof p.nick - 1] = 0;
    for (int i = 0; i < kSkillCount; ++i) p.skills[i] = u16(210 + 2 * i);
    p.garments[0] = EntryAt(r + 292);
    p.garments[1] = EntryAt(r + 302);
    p.record312 = u16(312);
    p.record334 = u16(334);
    p.record336 = r[336];
    for (int i = 0; i < 5; ++i) p.record314[i] = u32(314 + 4 * i);
    p.record278 = u32(278);
    p.record274 = u32(274);
    if (NetGame.inventoryObjects) NetGame.inventoryObjects(p.inventory, 0xffff);
    if (SelectedSlot >= 0 && SelectedSlot < static_cast<int>(CharacterRecord::kSlots))
        for (const ObjectEntry& o : CharacterSlots[SelectedSlot].listB) {
            // The list is cut at 65535 entries, the same limit given to the inventory hook.
            if (p.listB.size() >= 0xffff) break;
            p.listB.push_back({o.id, o.count, o.data});
        }
    SendRecord(NETCMD_SENDSERVER, ClientGamePacket::PLAYERDEFINITION, p);
    ClientDebugLog("sent PLAYERDEFINITION");
}

// Harmless to call at any time: without camping in progress it sends nothing. Clearing the flag
// keeps a second call from sending the packet again.
void CancelCamping() {
    if (!Camping) return;
    SendToServer(ClientGamePacket::CANCELCAMPING);
    ClientDebugLog("Camping canceled");
    if (NetGame.closeCampWindow) NetGame.closeCampWindow();
    Camping = 0;
    CampingStart = 0;
}

// InitializeClientPlayer must have run before; without the own record the game is ended instead of
// entering a room.
void SendMSG_INITIALPARAMS(WORD roomId, float x, float y, float z, float heading) {
    ClientDebugLog("Sending INITIALPARAMS...");
    if (!ClientNetPlayer) {
        AbortGame(GetText(6), GetFormat(115, "%s"), "SendMSG_INITIALPARAMS");
        return;
    }
    // The room being loaded is pNewRoom; ActiveNetRoom follows it only at room ready.
    const BYTE newRoom = pNewRoom ? pNewRoom->isNew : 0;
    SendRecord(NETCMD_SENDSERVER, ClientGamePacket::INITIALPARAMS, InitialParamsPacket{x, y, z, heading, roomId, newRoom});
    ClientDebugLog("...ok");
}

NetChatHooks NetChat = {};
NetGameHooks NetGame = {};

// With no chat hook set the line is dropped before any formatting. Longer results are cut to 2047
// characters. Text from users or the network belongs in an argument to "%s", never in the format
// itself.
void NetChatPrintf(unsigned char channel, const char* format, ...) {
    if (!format || !NetChat.chatLine) return;
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    NetChat.chatLine(channel, line);
}

void NetConsolePrintf(const char* format, ...) {
    if (!format || !NetChat.consoleLine) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    NetChat.consoleLine(line);
}

void NetOpenConsole() {
    if (NetChat.openConsole) NetChat.openConsole();
}

// A lost link is final here: once the state is NETSTATE_LOST, a later request for another state is
// ignored, so a late success cannot hide the loss.
void SetNetState(NetLinkState state) {
    if (NetState != NETSTATE_LOST || state == NETSTATE_LOST) NetState = state;
}

// ---- Doors ----

int DoorCodeOfName(const char* name) {
    // A door name is 'p' plus a direction letter or a number, in either case: "pn" gives 250,
    // "p12" gives 12. Only the first character after the 'p' is tested for a direction, so
    // anything may follow it. Names without such a part give -1.
    if (!name || (name[0] != 'p' && name[0] != 'P')) return -1;
    switch (name[1]) {
    case 'n': case 'N': return 250;
    case 's': case 'S': return 251;
    case 'e': case 'E': return 252;
    case 'o': case 'O': return 253;
    default: break;
    }
    int code = 0, digits = 0;
    // Stops at the first non-digit or after four digits, so "p12b" is 12 and the code cannot
    // overflow.
    for (const char* p = name + 1; *p >= '0' && *p <= '9' && digits < 4; ++p, ++digits) code = code * 10 + (*p - '0');
    return digits ? code : -1;
}

namespace {
// Null for an index outside the zone's doors, and also for a door without a dummy object, whose
// name is what carries the code.
const char* DoorName(const ZONE* zone, int index) {
    if (!zone || index < 0 || index >= zone->doorCount || index >= kZoneMaxDoors) return nullptr;
    const ZoneDoor* door = zone->doors[index];
    return door && door->dummy ? door->dummy->name : nullptr;
}
}  // namespace

// The inverse of DoorCodeOfName for the current zone: it walks the doors and returns the first
// whose name yields the code, or -1.
int GetDoorIndexFromCode(int code) {
    if (code <= 0) return -1;
    const ZONE* zone = GetCurZone();
    if (!zone) return -1;
    // A direction code stands for a direction letter; codes above 253 for none.
    const int wanted = code > 249 && code < 250 + 4 ? code : (code > 249 ? -2 : code);
    for (int i = 0; i < zone->doorCount && i < kZoneMaxDoors; ++i) {
        const char* name = DoorName(zone, i);
        if (name && DoorCodeOfName(name) == wanted) return i;
    }
    return -1;
}

void SendMSG_PASSDOOR(int doorIndex) {
    ClientDebugLog("Sending PASSDOOR message");
    // Index 0xff is not a door but a request to be placed, sent as kDoorPlaceMe. It leaves the
    // cursor alone, unlike a real passage.
    if (doorIndex == 0xff) {
        SendRecord(NETCMD_SENDSERVER, ClientGamePacket::PASSDOOR, BytePacket{kDoorPlaceMe});
        ClientDebugLog("PASSDOOR(0xff) message sent");
        return;
    }
    const int code = DoorCodeOfName(DoorName(GetCurZone(), doorIndex));
    // The code travels as one byte, so only 1 to 253 may pass. This also catches the -1 of an
    // unknown door and a door named "p0".
    if (code < 1 || code > 253) {
        ClientDebugLog("#dERROR #aPASSDOOR: door %d has no door code", doorIndex);
        return;
    }
    SendRecord(NETCMD_SENDSERVER, ClientGamePacket::PASSDOOR, BytePacket{static_cast<BYTE>(code)});
    ClientDebugLog("Sent: PASSDOOR packet");
    SetBusyCursor(1);
}

// ---- Busy state ----

int ActionBusyToDo = 0;
DWORD ActionBusyArgument = 0;
BYTE ClientStandBy = 0, ExitingRoom = 0;

// Statuses 1 to 23 count as busy. The hidden status 25 does not, and the link-down bit is masked
// off before the test.
bool ClientBusyStatus() {
    if (!ClientPlayerCom || !ClientPlayerCom->player) return false;
    const int status = ClientPlayerCom->player->status & 0x7f;
    return status >= 1 && status <= 23;
}

// Opening a window takes two steps: this sends PLAYERBUSY and remembers the reason, and
// LaunchBusyWindow opens the window once the server's busy status arrives. The stored reason
// blocks further requests until SetClientNotBusy clears it, so each accepted request has to end
// there.
void SetClientBusy(int reason, DWORD argument) {
    if (ClientStandBy) return ClientDebugLog("#dCanceling SetClientBusy due StandBy");
    if (ExitingRoom) return ClientDebugLog("#dCanceling SetClientBusy due ExitingRoom");
    if (ActionBusyToDo)
        return ClientDebugLog("#dCanceling SetClientBusy due we already have ActionBusyToDo(%d)", ActionBusyToDo);
    if (ClientBusyStatus()) return ClientDebugLog("#dCanceling SetClientBusy due ClientBusyStatus() returned true");
    // Sent before the reason is examined, so the position goes out even when the clan checks below
    // refuse the request.
    SendStaticPosition();
    static const char* const kNames[] = {"", "CLANINFO", "CREATECLAN", "OPTIONS", "LEVELUP", "AGENDA"};
    switch (reason) {
    case 1:
        // Reason 1 needs a clan; reason 2 needs no clan and at least level 5. A refusal returns
        // before ActionBusyToDo is set, so the player can try again at once.
        if (!ClientClanId()) return NetChatPrintf(6, "%s", GetText(464));
        break;
    case 2:
        if (ClientClanId()) return NetChatPrintf(6, "%s", GetText(465));
        if (ClientLevel() < 5) return NetChatPrintf(6, "%s", GetText(528));
        break;
    case 6:
        ClientDebugLog("Setting ActionBusyToDo at ACTION_BUSY_VENDOR to avoid stacking busies");
        // Only takes the busy slot: no PLAYERBUSY is sent, and LaunchBusyWindow opens nothing for
        // this reason.
        ActionBusyToDo = 6;
        return;
    default:
        break;
    }
    if (reason >= 1 && reason <= 5) ClientDebugLog("Sending PLAYERBUSY for %s", kNames[reason]);
    ClientDebugLog("PLAYERBUSY sent");
    ActionBusyToDo = reason;
    ActionBusyArgument = argument;
    SendToServer(ClientGamePacket::PLAYERBUSY);
}

// Ends what SetClientBusy began. The local reason is cleared in both cases; passing false merely
// leaves the server untold.
void SetClientNotBusy(bool tellServer) {
    ClientDebugLog("]]] SetClientNotBusy()");
    if (tellServer) {
        SendToServer(ClientGamePacket::PLAYERAVAILABLE);
        ClientDebugLog("[] PLAYERAVAILABLE sent");
    } else {
        ClientDebugLog("#dCAUTION #aPLAYERAVAILABLE has not been sent");
    }
    ClientDebugLog("Now we have no ActionBusyToDo");
    ActionBusyToDo = 0;
}

void LaunchClanInfo(DWORD argument) {
    if (NetGame.clanInfoWindow) NetGame.clanInfoWindow(argument);
}

void LaunchClanCrear(DWORD argument) {
    if (NetGame.clanCreateWindow) NetGame.clanCreateWindow(argument);
}

void LaunchAgenda() {
    if (NetGame.openAgendaWindow) NetGame.openAgendaWindow();
}

// Opens the window for the reason stored by SetClientBusy. The reason is kept afterwards, which
// goes on blocking other requests while the window is open. Reasons 0 and 6 open nothing.
void LaunchBusyWindow() {
    ClientDebugLog("#nEP_BUSY #aPLAYERSTATUS received");
    switch (ActionBusyToDo) {
    case 1:
        ClientDebugLog("Launching CLANINFO: LaunchClanInfo()");
        LaunchClanInfo(ActionBusyArgument);
        break;
    case 2:
        ClientDebugLog("Launching CREATECLAN: LaunchClanCrear()");
        LaunchClanCrear(ActionBusyArgument);
        break;
    case 3:
        ClientDebugLog("Launching OPCIONES: Changing game_status");
        if (NetGame.openOptionsMenu) NetGame.openOptionsMenu();
        break;
    case 4:
        ClientDebugLog("Launching LEVELUP SCREEN: OpenAuxLoop()");
        if (NetGame.openLevelUpWindow) NetGame.openLevelUpWindow();
        break;
    case 5:
        ClientDebugLog("Launching AGENDA: LaunchAgenda()");
        LaunchAgenda();
        break;
    default:
        break;
    }
}

// The level is not stored but worked out from the experience on each call, and is 0 while no hook
// is set. The float sits at the odd offset 77, so it is copied out instead of read through a float
// pointer.
int ClientLevel() {
    float experience = 0;
    std::memcpy(&experience, ClientCharacter + kExperienceAt, sizeof experience);
    return NetGame.levelFromExperience ? NetGame.levelFromExperience(experience) : 0;
}
