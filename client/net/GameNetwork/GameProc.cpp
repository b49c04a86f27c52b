// The game protocol's message procedure: the network library's notifications
// about the game session and the game packets of the server and the room.
// Every payload is read into its record (GamePackets.h) against the packet
// block's size before anything is used; a packet that does not read, or that
// names a player, mob or door the client does not know, is dropped with a log
// line. The procedure never consumes a message.

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "Orvane/AppFrame.h"
#include "ZRN2Library/ZRN2.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetwork/CharacterFields.h"
#include "client/net/GameNetwork/GameProc.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkInterface.h"
#include "client/net/GameNetworkNPC.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPing.h"
#include "client/world/entity.h"
#include "client/world/WorldHooks.h"
#include "client/world/sys_entity.h"
#include "platform/byteorder.h"
#include "platform/clock.h"

// Filled by EndSession and emptied by OnConnected. NETMSG_SESSIONCLOSED and NETMSG_UNKNOWNLEAVE
// set the lost state without touching it.
char DisconnectText[512] = "";
// Sender of the last room chat line that was shown; a line from an ignored player leaves it as it
// was.
DWORD ChatSenderId = 0;
DWORD LastPingTick = 0;

namespace S = ServerGamePacket;
using namespace CharacterRecordFields;

namespace {

// Texts of chat packets are used in buffers of this size; longer ones are cut.
constexpr std::size_t kChatText = 512;

const char* PacketName(DWORD id) { return GamePacketName(id); }

// Reads the block's payload into its record; false (logged) when it does not read.
template <class T>
bool Read(const NetPacketBlock* block, T& record) {
    return ReadPacketBlock(block, record);
}

// A text of a packet in a chat buffer.
struct ChatText {
    char text[kChatText];
    // Null gives an empty text. The copy is always terminated, so at most 511 bytes of the source
    // are kept.
    explicit ChatText(const char* from) { std::snprintf(text, sizeof text, "%s", from ? from : ""); }
};

// Null when the registry has nothing for the id, so the result is tested before use. A record can
// also exist without an entity yet.
NetPlayerRecord* RegistryRecord(DWORD playerId) {
    return reinterpret_cast<NetPlayerRecord*>(GetPlayerData(GameProcIds[0], playerId, GameConnection));
}

// The character moves of the floors above, nothing without their hooks.
void ExitDoor(ENTITY* entity, BYTE doorIndex) {
    if (NetGame.entityExitDoor) NetGame.entityExitDoor(entity, doorIndex);
}
// True only with both hooks set, so a caller may call clientFollowGo straight after it without
// testing the pointer again.
bool FollowedPlayer(DWORD playerId) {
    return NetGame.isFollowedPlayer && NetGame.clientFollowGo && NetGame.isFollowedPlayer(playerId);
}
BYTE LoginLayout() { return NetGame.loginLayout ? NetGame.loginLayout() : 0; }

// A result other than null also proves that record and record->entity are set. OnPlayAnimation and
// OnRoomString rely on that and use both without a further test.
PlayerCom* RecordActor(const NetPlayerRecord* record) {
    return record && record->entity ? GetPlayerCom(record->entity) : nullptr;
}

// ---- Connection ----

void WriteChatLogHeader() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[128];
    // Without the formatDate hook the date stays this empty string and the header is still
    // written.
    date[0] = 0;
    if (NetGame.formatDate) NetGame.formatDate(date, sizeof date, GetText(957), local);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    char header[512];
    std::snprintf(header, sizeof header, GetFormat(954, "%s %s %s"), ServerName, date, time);
    // The blank line and the header in one append.
    ChatLog(" \r\n%s", header);
}

// Shows two lines at once: the frame is drawn and presented here, not left to the next pass of the
// main loop. A zero second text empties the lower line, so nothing from an earlier stage stays on
// screen.
void PresentConnectingScreen(int first, int second) {
    std::snprintf(ConnectingTexts[1], sizeof ConnectingTexts[1], "%s", GetText(first));
    std::snprintf(ConnectingTexts[2], sizeof ConnectingTexts[2], "%s", second ? GetText(second) : "");
    DrawConnectingScreen(LoginLayout());
    PresentFrame();
}

// The notification's wParam is the id the session gave this client. It is stored before anything
// is sent, because handlers such as OnExitDoor compare packet ids with it to recognise the own
// player. The old disconnect text goes too, so a later loss does not show the reason of an earlier
// session.
void OnConnected(WPARAM wParam) {
    ClientDebugLog("#f[] #nNETMSG_CONNECTEDTOSERVER. #aWelcome.");
    OwnPlayerId = static_cast<DWORD>(wParam);
    DisconnectText[0] = 0;
    WriteChatLogHeader();
    PresentConnectingScreen(955, 956);
    FirstRoomFlag = 1;
    SendMSG_PLAYERDEFINITION();
    SendMSG_PASSDOOR(0xff);
}

// The text is stored before the state changes, so code that reacts to NETSTATE_LOST finds the
// matching reason. Null counts as an empty text.
void EndSession(const char* text) {
    std::snprintf(DisconnectText, sizeof DisconnectText, "%s", text ? text : "");
    SetNetState(NETSTATE_LOST);
}

// ---- Room players, mobs and movement ----

void OnMovement(const NetPacketBlock* block) {
    MovementRecord move;
    if (!Read(block, move)) return;
    // Both movement packets share one record; the packet type alone picks the command, MC_GOTOROOM
    // for ROOMMOVEMENT and MC_GOTOUSEDIST for PLAYERMOVEMENT.
    QueuePlayerMovement(move, block->type == S::ROOMMOVEMENT ? MC_GOTOROOM : MC_GOTOUSEDIST);
    // When the mover is the player being followed, the own character is sent to the same target in
    // the same mode.
    if (FollowedPlayer(move.playerId)) NetGame.clientFollowGo(move.mode, move.x, move.y, move.z);
}

void OnExitDoor(const NetPacketBlock* block) {
    ExitDoorPacket p;
    if (!Read(block, p)) return;
    // Another player's exit: the client's own figure leaves by its own pass-door command.
    if (p.id == OwnPlayerId) return ClientDebugLog("GAMECOM_EXITDOOR of the client itself ignored");
    NetPlayerRecord* record = RegistryRecord(p.id);
    if (!record) return ClientDebugLog("#dERROR #aNo player at (packet) GAMECOM_EXITDOOR");
    if (!record->entity) return ClientDebugLog("#dERROR #aNo player->entity at (packet) GAMECOM_EXITDOOR");
    // The packet carries a door code, while the movement hooks take the door's index in the room.
    // A negative index means that the code matches no door; nothing has been changed by then, so
    // the packet can simply be dropped.
    const int index = GetDoorIndexFromCode(p.doorCode);
    if (index < 0) {
        ClientDebugLog("#dERROR #aNo doorindex at GAMECOM_EXITDOOR: %u", static_cast<unsigned>(p.doorCode));
        NetOpenConsole();
        return;
    }
    // The actor is marked unavailable before the walk out begins. An entity without an actor still
    // leaves through the door.
    if (PlayerCom* actor = GetPlayerCom(record->entity)) actor->available = 0;
    ExitDoor(record->entity, static_cast<BYTE>(index));
    // A follower goes to the same door. This comes after the code was resolved, so the own
    // character is never sent to an unknown door.
    if (FollowedPlayer(p.id)) ClientGotoDoor(index, 3);
}

void OnPlayerStatus(const NetPacketBlock* block) {
    PlayerStatusPacket p;
    if (!Read(block, p)) return;
    // A status belongs to the room it names. One for any room other than CurrentRoomId is dropped
    // before the player lookup, so it cannot alter a figure in the present room.
    if (p.roomId != CurrentRoomId)
        return ClientDebugLog("Discarded PLAYERSTATUS, invalid room (Current=%u, packet=%u)",
                              static_cast<unsigned>(CurrentRoomId), static_cast<unsigned>(p.roomId));
    NetPlayerRecord* record = RegistryRecord(p.playerId);
    if (!record) return ClientDebugLog("#dERROR #aNo Player at PLAYERSTATUS packet from Server");
    PlayerCom* actor = RecordActor(record);
    // Covers a record without an entity as well as an entity without an actor, since RecordActor
    // returns null for both.
    if (!actor) return ClientDebugLog("#dERROR #aCan't process ChangePlayerStatus from Server");
    ChangePlayerStatus(actor, p);
}

// The payload names no player, so the sender of the packet is the one who makes the gesture.
void OnPlayAnimation(DWORD sender, const NetPacketBlock* block) {
    PlayAnimationPacket p;
    if (!Read(block, p)) return;
    NetPlayerRecord* record = RegistryRecord(sender);
    PlayerCom* actor = RecordActor(record);
    if (!actor) return ClientDebugLog("#dERROR #aNo player at PLAYANIMATION packet");
    // Both 0 and 0xffff count as no action in progress, and an actor without player data is
    // treated as 0.
    const WORD action = actor->player ? actor->player->actionId : 0;
    // A gesture plays only on a figure that is standing still and has no action running. Otherwise
    // it is dropped without a log line, so it cannot break into a walk or another action.
    if ((action != 0 && action != 0xffff) || record->entity->Status != STOP) return;
    ANIMATION* animation = record->entity->animSet ? record->entity->animSet[p.animation] : nullptr;
    NewGC_ANI(record->entity, animation, 1, nullptr, nullptr);
}

// Takes one of two ways. A clothes change keeps the entity and only passes two bytes to a hook; a
// full change builds a new entity and puts it in the place of the old one.
void OnAspectChange(const NetPacketBlock* block) {
    AspectChangePacket p;
    if (!Read(block, p)) return;
    NetPlayerRecord* record = GetNetPlayerRecord(p.playerId);
    if (!record || !record->entity) return;
    // Byte 8 chooses the way. With aspect[8] = 3 and aspect[9] = 1 the hook gets (entity, 3, 1)
    // and the handler is done; with 0xff in byte 8 the figure is rebuilt below.
    if (p.aspect[8] != 0xff) {
        if (NetGame.changePlayerClothes) NetGame.changePlayerClothes(record->entity, p.aspect[8], p.aspect[9]);
        return;
    }
    PlayerCom* actor = GetPlayerCom(record->entity);
    // The code below uses actor without another test, so it depends on AbortGame not returning.
    if (!actor) {
        AbortGame(GetText(6), "%s", "playerchangeaspect");
    }
    // Either match is enough to treat the figure as the own one. That decides where the nick comes
    // from and whether ClientEntity has to move to the new entity.
    const bool own = record == ClientNetPlayer || record->entity == ClientEntity;
    const char* nick = own ? reinterpret_cast<const char*>(ClientCharacter + 2) : record->nick;
    const float position[3] = {record->entity->position.x, record->entity->position.y, record->entity->position.z};
    // The new entity is created at the old one's position and before the old one is deleted. If
    // creation fails, the player keeps the former figure and every pointer stays valid.
    ENTITY* fresh = CreatePlayerEntity(nick, position, p.aspect, 1);
    if (!fresh) return ClientDebugLog("#dERROR #aPLAYERCHANGESASPECT: no new entity for <%s>", nick);
    ENTITY* old = record->entity;
    // The record, the actor and, for the own player, ClientEntity must all point to the new entity
    // before DeleteEntity runs. A pointer left behind would refer to a deleted entity.
    record->entity = fresh;
    actor->entity = fresh;
    if (own) ClientEntity = fresh;
    DeleteEntity(old);
    // The actor's model and head belonged to the former figure: the model is removed, then the
    // head is added for the new entity.
    RemoveActorModel(actor);
    if (NetGame.addPlayerHead) NetGame.addPlayerHead(actor);
}

// Registers the mob first and gives it a figure second. Each later step can stop the handler and
// leave the earlier ones standing, so a mob may be registered without an entity.
void OnBotEnters(const NetPacketBlock* block) {
    BotEntersPacket p;
    if (!Read(block, p)) return;
    ClientDebugLog("Received BOT#nENTERS#aINROOM (id:%u, aspectID:%u, doorID:%u)", static_cast<unsigned>(p.mobId),
                   static_cast<unsigned>(p.aspectId), static_cast<unsigned>(p.doorCode));
    auto* mob = new MobData;
    mob->serverId = p.mobId;
    mob->lootUniqueId = p.lootUniqueId;
    mob->lootSupplyId = p.lootSupplyId;
    const WORD index = GetNPCIndex(p.aspectId);
    // 0xffff is the lookup's answer for an unknown aspect. This and a missing info entry are
    // reported but do not stop the registration; the test of info further down ends the handler
    // before a figure is made.
    if (index == 0xffff) {
        ClientDebugLog("  #dMOB ERROR: #aGetNPCIndex() failed for NPCaspectID[%u]", static_cast<unsigned>(p.aspectId));
        NetOpenConsole();
    } else if (!(mob->info = GetNPCInfo(index))) {
        ClientDebugLog("  #dMOB ERROR: #aCan't resolve NPCIndex(aspectID[%u])", static_cast<unsigned>(p.aspectId));
        NetOpenConsole();
    }
    // Once AddPlayerCom succeeds the mob data belongs to the actor. Only when it returns null is
    // the data still owned here and deleted.
    PlayerCom* actor = AddPlayerCom(nullptr, PLAYERCOM_MOB, mob);
    if (!actor) {
        delete mob;
        return ClientDebugLog("  #dMOB ERROR: #aCan't resolve MOBid[%u] for BOTENTERSROOM", static_cast<unsigned>(p.mobId));
    }
    if (!actor->mob->info) return;
    ENTITY* entity = CreateMobEntity(actor);
    if (!entity) return;
    // The entity exists by now, so an unknown door code only skips the walk in.
    const int door = GetDoorIndexFromCode(p.doorCode);
    if (door < 0)
        return ClientDebugLog("  #dMOB ERROR: #aCan't resolve DOORid[%u] for BOTENTERSROOM (mobID:%u)",
                              static_cast<unsigned>(p.doorCode), static_cast<unsigned>(p.mobId));
    ClientDebugLog("  Creating MOBid[%u] <%s> - Entering doorID[%u]", static_cast<unsigned>(p.mobId),
                   actor->mob->info->name ? actor->mob->info->name : "", static_cast<unsigned>(p.doorCode));
    if (NetGame.entityEnterDoor) NetGame.entityEnterDoor(entity, static_cast<BYTE>(door));
}

void OnBotLeaves(const NetPacketBlock* block) {
    ExitDoorPacket p;
    if (!Read(block, p)) return;
    PlayerCom* actor = GetMobPlayerCom(p.id);
    if (!actor)
        return ClientDebugLog("  #dCan't resolve MOB id[%u] when received a BOTLEAVESROOM message",
                              static_cast<unsigned>(p.id));
    // Cleared before the door is looked up, so SupplyActor does not keep pointing to a departing
    // mob even when the door code is unknown.
    if (SupplyActor == actor) SupplyActor = nullptr;
    const int door = GetDoorIndexFromCode(p.doorCode);
    // Without a door or an entity there is no walk out to start, and the actor's available flag is
    // left alone.
    if (door < 0 || !actor->entity)
        return ClientDebugLog("  #dCan't resolve DOORid[%u] for BOTLEAVESROOM (mobID:%u)",
                              static_cast<unsigned>(p.doorCode), static_cast<unsigned>(p.id));
    ExitDoor(actor->entity, static_cast<BYTE>(door));
    actor->available = 0;
}

// Works on the mob's id alone, without a door. The actor's place is given up by the hook; without
// that hook only the log line remains.
void OnBotLeft(const NetPacketBlock* block) {
    U32Packet p;
    if (!Read(block, p)) return;
    ClientDebugLog("BOTLEFT received from server");
    PlayerCom* actor = GetMobPlayerCom(p.value);
    if (!actor)
        return ClientDebugLog("#dERROR #aCan't resolve botID[%u] at BOTLEFT message", static_cast<unsigned>(p.value));
    if (NetGame.releaseEntityPlace) NetGame.releaseEntityPlace(actor);
}

void OnBotStatus(const NetPacketBlock* block) {
    BotStatusPacket p;
    if (!Read(block, p)) return;
    PlayerCom* actor = GetMobPlayerCom(p.mobId);
    if (!actor)
        return ClientDebugLog("#dERROR #aBOTSTATUS failed: can't resolve mob, id[%u]", static_cast<unsigned>(p.mobId));
    ChangeBotStatus(actor, p);
}

void OnGameComAction(const NetPacketBlock* block) {
    GameComActionPacket p;
    if (!Read(block, p)) return;
    ClientDebugLog("GameCom_Action received: DPID(%u), cam=%u, box[%u], obj[%u]", static_cast<unsigned>(p.playerId),
                   static_cast<unsigned>(p.camera), static_cast<unsigned>(p.box), static_cast<unsigned>(p.object));
    // The player is looked up by the id in the payload, not by the sender. For a copy relayed from
    // a peer, TakenFrom compares the two before the packet gets here.
    NetPlayerRecord* record = GetNetPlayerRecord(p.playerId);
    if (!record || !record->entity) return ClientDebugLog("#dERROR #aNo player at GAMECOM_ACTION packet");
    InsertActionOnStack(record->entity, p.camera, p.box, p.object);
}

// ---- Room information ----

void ShowInfoArrival(const char* line) {
    ClientDebugLog("%s", line);
    std::snprintf(ConnectingTexts[2], sizeof ConnectingTexts[2], "%s", GetText(958));
    DrawConnectingScreen(LoginLayout());
    PresentFrame();
}

// This table is read straight from the payload, with no unpacking step as in OnInfoBlob. A refused
// table ends the game.
void OnMapInfo(const NetPacketBlock* block) {
    ShowInfoArrival("*** Receiving MAPINFO from server");
    if (!LeechMapInfoPacket(block->data, block->size))
        AbortGame(GetText(6), GetFormat(115, "%s"), "ClientGameProc[MAPINFO]");
    // Taken only after the reader has accepted the table, so the index starts from the room count
    // as it stands after the packet.
    IntegrityCheckIndex = RoomInfoCount;
}

// An info blob unpacked and handed to its reader; a blob that does not unpack,
// or a table its reader refuses, ends the game.
void OnInfoBlob(const NetPacketBlock* block, const char* arrival, const char* where,
                int (*reader)(const BYTE*, DWORD)) {
    ShowInfoArrival(arrival);
    DWORD size = 0;
    // The unpacked buffer is owned here and released with std::free, and size receives its length.
    BYTE* unpacked = UnpackNetBlob(block->data, block->size, &size);
    if (!unpacked) {
        // A caller that gives a place name has it put into text 115; with null, as for
        // SUPPLIESINFO, text 115 is shown as it is.
        if (where) AbortGame(GetText(6), GetFormat(115, "%s"), where);
        AbortGame(GetText(6), "%s", GetText(115));
    }
    // The result is kept so that the buffer can be freed before a refusal is acted on. A reader
    // must copy whatever it wants to keep, because the buffer is gone right after the call.
    const int ok = reader(unpacked, size);
    std::free(unpacked);
    if (!ok) {
        if (where) AbortGame(GetText(6), GetFormat(115, "%s"), where);
        AbortGame(GetText(6), "%s", GetText(115));
    }
}

// The objects reader ends the game itself on a table it refuses.
int ReadObjectsInfo(const BYTE* data, DWORD size) {
    LeechObjectsInfoPacket(data, size);
    return 1;
}


void OnBoxesInfo(const NetPacketBlock* block) {
    ClientDebugLog("   *** Receiving BOXESINFO from server");
    BoxesInfoPacket p;
    if (!Read(block, p)) return;
    // A room that is already cached brings a warning and the console, but the boxes are read all
    // the same.
    if (pNewRoom && !pNewRoom->isNew) {
        ClientDebugLog("#dCritical Warning: #aBOXESINFO packet was not expected on a previously cached room");
        NetOpenConsole();
    }
    // A zero flag means the box record lies in the packet as it is. Any other value means it is
    // packed and has to be expanded first.
    if (!p.packedFlag) {
        LeechBoxesInfoPacket(p.record, p.recordSize, pNewRoom);
        return;
    }
    DWORD size = 0;
    // The packed data starts after 5 leading bytes, so a payload of 105 bytes hands 100 to the
    // unpacker.
    BYTE* unpacked = UnpackNetBlob(block->data + 5, block->size - 5, &size);
    // Unlike a failed info table, an unreadable box blob only loses this packet and the game goes
    // on.
    if (!unpacked) return ClientDebugLog("#dERROR #aBOXESINFO dropped: its blob does not unpack");
    LeechBoxesInfoPacket(unpacked, size, pNewRoom);
    std::free(unpacked);
}

void OnServerParams(const NetPacketBlock* block) {
    ServerParamsPacket p;
    if (!Read(block, p)) return;
    ClientDebugLog("*** Received SERVERPARAMS");
    // A record from an earlier SERVERPARAMS is released before the new one takes its pointer.
    FreeFirstRoomData();
    FirstRoomData = new FirstRoomRecord{};
    // The server's time and the local tick count are stored together, which ties the two clocks at
    // the moment of arrival. Changing one without the other would break that link.
    ServerTimeBase = p.serverTime;
    ServerTimeTick = GetTickCount();
    Var1 = p.var1;
    Var2 = p.var2;
    CampingSeconds = p.campingTime;
    // The packet gives seconds while the client compares ticks in milliseconds. The value is
    // widened before it is multiplied: 30 becomes 30000.
    LinkProblemsTime = DWORD(p.linkProblemsTime) * 1000;
    LinkDroppedTime = DWORD(p.linkDroppedTime) * 1000;
    PingTime = p.pingTime;
    BaseBankSize = p.baseBankSize;
    MaxBankBags = BankWindowBags = p.maxBankBags;
    CombatTurnSeconds = p.combatTurnTime;
    ClientDebugLog("    PingTime[%u], LinkProblemsTime[%u], LinkDroppedTime[%u], Var1[%u], Var2[%u], BaseBankSize[%u], "
                   "MaxBankBags[%u]",
                   static_cast<unsigned>(PingTime), static_cast<unsigned>(LinkProblemsTime),
                   static_cast<unsigned>(LinkDroppedTime), static_cast<unsigned>(Var1),
                   static_cast<unsigned>(Var2), static_cast<unsigned>(BaseBankSize),
                   static_cast<unsigned>(MaxBankBags));
    // Started last, when PingTime and both link limits already hold the server's values.
    StartPing();
}

// ---- The own character ----

void OnPlayerVars(const NetPacketBlock* block) {
    PlayerVarsPacket p;
    if (!Read(block, p)) return;
    ClientDebugLog("*** Received SETPLAYERVARS");
    PutU16(kRecordStatPoints, p.statPoints);
    // Six values of two bytes each follow one another from offset 65, so the last one, i = 5,
    // lands at 75 and 76.
    for (int i = 0; i < 6; ++i) PutU16(kRecordAttributes + 2 * i, p.attributes[i]);
    PutU16(kRecordSkillPoints, p.skillPoints);
    // The whole skill table is overwritten; skill 10, for example, goes to offset 230.
    // OnSkillChanged uses the same layout for a single skill.
    for (int i = 0; i < kSkillCount; ++i) PutU16(kRecordSkills + 2 * i, p.skills[i]);
}

void OnSkillChanged(const NetPacketBlock* block) {
    SkillChangePacket p;
    if (!Read(block, p)) return;
    // Writes one entry of the table OnPlayerVars fills: skill 4 goes to 210 + 8 = 218.
    PutU16(kRecordSkills + 2 * p.skill, p.value);
    // The name table may be shorter than the skill number. The value is stored anyway and the chat
    // line then shows an empty name.
    const char* name = p.skill < SkillNames.size() ? SkillNames[p.skill].c_str() : "";
    // The wording depends on whether a supply actor is set at the moment: text 882 with one, 883
    // without.
    NetChatPrintf(0, GetFormat(SupplyActor ? 882 : 883, "%s %d"), name, static_cast<int>(p.value));
}

// ---- Chat and texts ----

bool IsIgnoredChat(const char* nick) { return NetGame.ignoredChat && NetGame.ignoredChat(nick); }
// Room chat and private messages pass true for onlyFlag1, server strings pass false. Guild
// messages skip this test and ask IsIgnoredChat alone. Without the hooks nobody is ignored.
bool Ignored(const char* nick, bool onlyFlag1) {
    return IsIgnoredChat(nick) || (NetGame.playerIgnored && NetGame.playerIgnored(nick, onlyFlag1));
}

void OnRoomString(DWORD sender, const NetPacketBlock* block) {
    TextPacket p;
    // The status is tested first, so outside BRENMOOR the packet is not even read and leaves no
    // log line.
    if (game_status != BRENMOOR || !Read(block, p)) return;
    const char* nick = GetPlayerName(sender, GameConnection);
    if (!nick) return ClientDebugLog("#dERROR #aROOMSTRING of unknown player <%u>", static_cast<unsigned>(sender));
    // Stops before the chat window, the log file and ChatSenderId are touched, so an ignored
    // player leaves no trace in any of them.
    if (Ignored(nick, true)) return;
    const ChatText text(p.text);
    const char* line = FormatChatLine(nick, text.text);
    // The finished line is passed as an argument and not as the format, so a percent sign typed by
    // a player is printed as it is.
    NetChatPrintf(6, "%s", line);
    ChatLog("%s", line);
    ChatSenderId = sender;
    NetPlayerRecord* record = RegistryRecord(sender);
    PlayerCom* actor = RecordActor(record);
    // The line has been shown by now. Without a figure in the room only the speech animation is
    // left out.
    if (!actor) return;
    actor->available = 1;
    // Only a standing figure speaks, so chat does not interrupt a walk. The status becomes SPEAK
    // only if SpeakEntity reports success; otherwise it stays STOP.
    if (record->entity->Status == STOP && SpeakEntity(record->entity, text.text)) record->entity->Status = SPEAK;
}

void OnNickText(const NetPacketBlock* block) {
    NickTextPacket p;
    if (!Read(block, p)) return;
    const ChatText nick(p.nick), text(p.text);
    // Guild messages and server strings share one record and differ in the ignore test, the chat
    // channel and the text used. Guild messages also stay out of the console.
    if (block->type == S::GUILDMESSAGE) {
        if (IsIgnoredChat(nick.text)) return;
        NetChatPrintf(6, GetFormat(385, "%s %s"), nick.text, text.text);
        ChatLog(GetFormat(385, "%s %s"), nick.text, text.text);
        return;
    }
    if (Ignored(nick.text, false)) return;
    NetChatPrintf(2, GetFormat(386, "%s %s"), nick.text, text.text);
    ChatLog(GetFormat(386, "%s %s"), nick.text, text.text);
    ConsolePrint(GetFormat(386, "%s %s"), nick.text, text.text);
}

void OnPrivateString(const NetPacketBlock* block) {
    PrivateTextPacket p;
    if (!Read(block, p)) return;
    const ChatText nick(p.sender), text(p.text);
    if (Ignored(nick.text, true)) return;
    NetChatPrintf(0, GetFormat(388, "%s %s"), nick.text, text.text);
    ChatLog(GetFormat(388, "%s %s"), nick.text, text.text);
    ConsolePrint(GetFormat(388, "%s %s"), nick.text, text.text);
    // Reached only for a message that was shown, so an ignored sender does not enter the recent
    // names.
    AddRecentName(nick.text);
}

void OnPlayerNotice(const NetPacketBlock* block) {
    U32Packet p;
    if (!Read(block, p)) return;
    // The two notices find the name in different ways: PLAYERNOTICE through GetPlayerName, the
    // other through the player's record. In both cases an unknown player shows nothing.
    if (block->type == S::PLAYERNOTICE) {
        const char* nick = GetPlayerName(p.value, GameConnection);
        if (nick) NetChatPrintf(0, GetFormat(848, "%s"), nick);
        return;
    }
    if (NetPlayerRecord* record = GetNetPlayerRecord(p.value)) NetChatPrintf(0, GetFormat(527, "%s"), record->nick);
}

// ---- Session end, doors, hidden mode ----

void OnKicked() {
    ClientDebugLog("#d[ #fKICKED FROM SERVER! #d]");
    // A kick while camping ends the session with an empty text; any other kick leaves text 845 as
    // the reason.
    if (Camping) {
        ClientDebugLog("%s", GetText(143));
        EndSession("");
    } else {
        ClientDebugLog("%s", GetText(382));
        EndSession(GetText(845));
    }
}

void OnPassDoorDenied() {
    ClientDebugLog("#dNETMSG_PASSDOORDENIED #aServer has denied access through the door");
    NetChatPrintf(0, "%s", GetText(381));
    // The cursor and the room change flags are reset before the entity is tested, so the client
    // stops waiting for the door even when it has no figure.
    SetBusyCursor(0);
    ClearRoomChangeFlags();
    if (!ClientEntity) return;
    // The pending door command may be at the head of the queue under either of two types. The one
    // found is marked finished, so it no longer holds up the commands behind it.
    if (GetHeadGameComOfType(ClientEntity, GC_SEND_PASSDOOR)) SetFinishedGameCommand(ClientEntity, GC_SEND_PASSDOOR);
    else if (GetHeadGameComOfType(ClientEntity, 17)) SetFinishedGameCommand(ClientEntity, 17);
}

// ---- Combat events ----

// A combat packet as a command on the own entity, carrying a copy of its first bytes.
struct CombatEventKind {
    // The packet id that selects this row.
    WORD id;
    // Type of the command created for the entity's queue.
    WORD type;
    // Handed to NewGameCom as it is. Of the rows below only ATTACKDONE has 0.
    BYTE ready;
    // How much of the payload the command carries. A shorter payload is dropped, so this must not
    // exceed the packet's smallest valid size.
    DWORD bytes;
};
// An EXP packet, for example, becomes a command of type 36 with ready 1 and a copy of its first 20
// bytes. A new row is enough to add an event, since FillRoutes registers every id listed here.
constexpr CombatEventKind kCombatEvents[] = {
    {S::FIGHTERESCAPED, 30, 1, 1}, {S::FIGHTTURNPASSED, 31, 1, 6}, {S::ATTACKDONE, 32, 0, 25},
    {S::FIGHTERDROPPED, 33, 1, 1}, {S::FIGHTEND, 35, 1, 1},        {S::EXP, 36, 1, 20},
    {S::Hitpoints, 37, 1, 8},      {S::GOTBOUNTY, 38, 1, 4},       {S::MONEYCHANGED, 39, 1, 4},
    {S::GOTLOOT, 40, 1, 10},       {S::FIGHTERGOTLOOT, 41, 1, 11},
};

const CombatEventKind* FindCombatEvent(DWORD id) {
    for (const auto& k : kCombatEvents)
        if (k.id == id) return &k;
    return nullptr;
}

bool Checked(const NetPacketBlock* block);

void OnCombatEvent(const CombatEventKind& kind, const NetPacketBlock* block) {
    // The check happens here because FillRoutes registers the combat ids without the checked flag.
    if (!Checked(block)) return;
    if (block->size < kind.bytes) return;  // every combat record holds its copied bytes
    if (!ClientEntity) return ClientDebugLog("#dERROR #aCombat event %u without a client entity", unsigned(kind.id));
    auto* copy = static_cast<BYTE*>(std::malloc(kind.bytes));
    // No command is made if the allocation failed or no callback is installed to take the data.
    // The copy is then freed on the next line, where a null pointer does no harm.
    GameCom* command = copy && NetGame.combatEventCallback ? NewGameCom(kind.type, kind.ready, 0) : nullptr;
    if (!command) return std::free(copy);
    std::memcpy(copy, block->data, kind.bytes);
    // The payload belongs to the network block, so the queued command gets its own copy. From here
    // the command carries the pointer, stored as an integer.
    command->data = reinterpret_cast<std::uintptr_t>(copy);
    // A refused command still carries the copy, so its callback is set by hand before
    // DiscardGameCom gets it.
    if (!AddGameCom(ClientEntity, command, NetGame.combatEventCallback)) {
        command->callback = NetGame.combatEventCallback;
        DiscardGameCom(command);
    }
}

// ---- Checked packets ----

bool Checked(const NetPacketBlock* block) {
    // Tests type and size against the packet's known record without reading the values out. The
    // reason for a refusal is logged by name.
    const PacketResult r = CheckServerPacket(block->type, block->data, block->size);
    if (r == PacketResult::Ok) return true;
    ClientDebugLog("#dERROR #aPacket %u %s dropped: %s (%u bytes)", static_cast<unsigned>(block->type),
                   PacketName(block->type), PacketResultName(r), static_cast<unsigned>(block->size));
    return false;
}

void OnServerEvent(DWORD, const NetPacketBlock* block) {
    ServerEventPacket p;
    // The result is not tested: the route is registered as checked, so RunGamePacketHandler has
    // already compared the payload with its record.
    ReadPacket(block->data, block->size, p);
    ClientDebugLog("Received SERVEREVENT[%u] from Server", static_cast<unsigned>(p.event));
    PlaySampleEvent(p.event);
}

void OnVarChanged(DWORD, const NetPacketBlock* block) {
    VarChangePacket p;
    ReadPacket(block->data, block->size, p);
    ChangingVar(p.variable, p.value);
    // The answer to a change has arrived, so the waiting cursor is taken away.
    SetBusyCursor(0);
}

// ---- The handlers' table ----

struct PacketRoute {
    GamePacketHandler handler;
    // True makes RunGamePacketHandler call Checked first. False leaves the test to the handler,
    // which most handlers here do through Read.
    bool checked;
};
// The program: filled once with the network client's handlers, then by the floors above.
PacketRoute Routes[kGamePacketIds] = {};
// The table is filled on first use, by a lookup or by SetGamePacketHandler, whichever comes first.
bool RoutesFilled = false;

// An id outside the table is passed over silently. A second call for the same id replaces the
// first, and a null handler makes the packet count as unhandled again.
void Route(DWORD id, GamePacketHandler handler, bool checked = false) {
    if (id < kGamePacketIds) Routes[id] = {handler, checked};
}

// The search result is used without a null test, which holds because this handler is registered
// only for ids taken from kCombatEvents.
void OnCombatEventPacket(DWORD, const NetPacketBlock* block) { OnCombatEvent(*FindCombatEvent(block->type), block); }

// The network client's own handlers.
void FillRoutes() {
    RoutesFilled = true;
    for (const CombatEventKind& k : kCombatEvents) Route(k.id, OnCombatEventPacket);
    Route(S::CONNECTIONREFUSED, [](DWORD, const NetPacketBlock*) { AbortGame(GetText(6), "%s", GetText(379)); });
    Route(S::KICKED, [](DWORD, const NetPacketBlock*) { OnKicked(); });
    Route(S::SESSIONENDED, [](DWORD, const NetPacketBlock*) { EndSession(GetText(383)); });
    Route(S::SESSIONENDED384, [](DWORD, const NetPacketBlock*) { EndSession(GetText(384)); });
    Route(S::ROOMSTRING, OnRoomString);
    Route(S::PLAYERSTATUS, BlockHandler<OnPlayerStatus>);
    Route(S::NETMSG_PASSDOORDENIED, [](DWORD, const NetPacketBlock*) { OnPassDoorDenied(); });
    Route(S::GC_EXITDOOR, BlockHandler<OnExitDoor>);
    for (DWORD id : {S::ROOMMOVEMENT, S::PLAYERMOVEMENT}) Route(id, BlockHandler<OnMovement>);
    Route(S::PRIVATESTRING, BlockHandler<OnPrivateString>);
    for (DWORD id : {S::SERVERSTRING, S::GUILDMESSAGE}) Route(id, BlockHandler<OnNickText>);
    for (DWORD id : {S::PLAYERNOTICE, S::PLAYERNOTICE527}) Route(id, BlockHandler<OnPlayerNotice>);
    Route(S::SERVERPARAMS, BlockHandler<OnServerParams>);
    Route(S::BOXESINFO, BlockHandler<OnBoxesInfo>);
    Route(S::MAPINFO, BlockHandler<OnMapInfo>);
    Route(S::OBJECTSINFO, [](DWORD, const NetPacketBlock* block) {
        OnInfoBlob(block, "*** Receiving OBJECTSInfo from server", "ClientGameProc[OBJECTSINFO]", ReadObjectsInfo);
    });
    Route(S::BOTSINFO, [](DWORD, const NetPacketBlock* block) {
        OnInfoBlob(block, "*** Receiving NPCInfo from server", "ClientGameProc[BOTSINFO]", LeechNPCInfoPacket);
        ClientDebugLog("Exit from BOTSINFO packet");
    });
    Route(S::SUPPLIESINFO, [](DWORD, const NetPacketBlock* block) {
        OnInfoBlob(block, "*** Receiving SUPPLIESInfo from server", nullptr, LeechSuppliesInfoPacket);
    });
    Route(S::BOTENTERSROOM, BlockHandler<OnBotEnters>);
    // Only the read stands between the packet and the queue; finding the mob is left to
    // QueueBotMovement.
    Route(S::BOTMOVESINROOM, [](DWORD, const NetPacketBlock* block) {
        BotMovesPacket p;
        if (Read(block, p)) QueueBotMovement(p);
    });
    Route(S::BOTLEAVESROOM, BlockHandler<OnBotLeaves>);
    Route(S::BOTLEFT, BlockHandler<OnBotLeft>);
    Route(S::BOTSTATUS, BlockHandler<OnBotStatus>);
    Route(S::GAMECOM_ACTION, BlockHandler<OnGameComAction>);
    Route(S::SETPLAYERVARS, BlockHandler<OnPlayerVars>);
    Route(S::SKILLCHANGED, BlockHandler<OnSkillChanged>);
    Route(S::PLAYANIMATION, OnPlayAnimation);
    Route(S::PLAYERCHANGESASPECT, BlockHandler<OnAspectChange>);
    // HiddenCancelTick is 0 while hidden mode is on. Switching it off stores the current tick,
    // which marks when it ended.
    Route(S::HIDDENMODEON, [](DWORD, const NetPacketBlock*) {
        NetChatPrintf(0, "%s", GetText(961));
        HiddenCancelTick = 0;
    });
    Route(S::HIDDENMODEOFF, [](DWORD, const NetPacketBlock*) {
        HiddenCancelTick = GetTickCount();
        NetChatPrintf(0, "%s", GetText(962));
    });
    // Checked against their records first.
    Route(S::SERVEREVENT, OnServerEvent, true);
    Route(S::VARCHANGED, OnVarChanged, true);
}

// Null for an id outside the table and for an empty slot alike. The pointer leads into the table
// itself, so it shows later changes made through Route.
const PacketRoute* RouteOf(DWORD id) {
    if (!RoutesFilled) FillRoutes();
    return id < kGamePacketIds && Routes[id].handler ? &Routes[id] : nullptr;
}

void DispatchPacket(DWORD sender, const NetPacketBlock* block) {
    if (!RunGamePacketHandler(sender, block))
        ClientDebugLog("Packet %u ignored", static_cast<unsigned>(block->type));
}

// ---- Packets from other players ----

// A packet of another player, relayed by the server: what a peer may send,
// by the notification that brought it. Everything else comes from the server
// alone (under its own player id); a peer's copy of it is dropped.
struct PeerPacket {
    UINT family;       // the notification of the guaranteed route; its unguaranteed twin counts too
    DWORD first, last; // packet ids
    bool namesSender;  // the payload's first u32 is a player id, which must be the sender's
    const char* what;
};
// A packet is accepted from a peer only if both its notification family and its id match one row.
// Room chat that arrives as NETMSG_PLAYERPACKET matches none and is dropped.
constexpr PeerPacket kPeerPackets[] = {
    {NETMSG_ROOMPACKET, S::ROOMSTRING, S::ROOMSTRING, false, "room chat"},
    {NETMSG_ROOMPACKET, S::ROOMMOVEMENT, S::ROOMMOVEMENT, true, "a walk in the room"},
    {NETMSG_ROOMPACKET, S::GAMECOM_ACTION, S::GAMECOM_ACTION, true, "a box use the server relays"},
    {NETMSG_ROOMPACKET, S::PLAYANIMATION, S::PLAYANIMATION, false, "a gesture"},
    {NETMSG_PLAYERPACKET, 6001, 6016, false, "board games (their own procedure)"},
    {NETMSG_PLAYERPACKET, 6504, 6542, false, "card tables (their own procedure)"},
};

// Shifts an unguaranteed message down by the distance between the two server notifications. This
// holds only while the three _NG messages keep the order and spacing of their guaranteed twins and
// lie above them.
UINT GuaranteedFamily(UINT message) {
    return message >= NETMSG_SERVERPACKET_NG ? message - (NETMSG_SERVERPACKET_NG - NETMSG_SERVERPACKET) : message;
}

// True when the packet may be handled: the server's own, or one a peer may send.
bool TakenFrom(UINT message, DWORD sender, const NetPacketBlock* block) {
    // The server may send every packet, so neither the table nor the named player is looked at.
    if (sender == kNetServerPlayerId) return true;
    const UINT family = GuaranteedFamily(message);
    for (const PeerPacket& k : kPeerPackets) {
        if (k.family != family || block->type < k.first || block->type > k.last) continue;
        // Keeps one player from moving or acting for another: player 7 cannot send a walk whose
        // payload names player 9. A payload under 4 bytes has no id to compare and is left to the
        // handler's own read.
        if (k.namesSender && block->size >= 4 && plat::LoadU32(block->data) != sender) {
            ClientDebugLog("#dERROR #aPacket %u %s from player <%u> names player <%u>: dropped",
                           static_cast<unsigned>(block->type), PacketName(block->type), static_cast<unsigned>(sender),
                           static_cast<unsigned>(plat::LoadU32(block->data)));
            return false;
        }
        return true;
    }
    ClientDebugLog("#dERROR #aPacket %u %s from player <%u> dropped: only the server sends it",
                   static_cast<unsigned>(block->type), PacketName(block->type), static_cast<unsigned>(sender));
    return false;
}

}  // namespace

// The meaning of wParam changes with the message: the own id on connecting, the sender for
// packets, the player for arrivals and departures, the room for room messages. The packet
// notifications meet in one branch that tests the sender before the handler table is used.
DWORD ClientGameProc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD) {
    switch (message) {
    case NETMSG_CONNECTEDTOSERVER: OnConnected(wParam); break;
    case NETMSG_CONNECTFAILED:
        ClientDebugLog("%s", GetText(138));
        EndSession(GetText(139));
        break;
    case NETMSG_SESSIONCLOSED:
    case NETMSG_UNKNOWNLEAVE:
        ConsolePrint("%s", GetText(140));
        SetNetState(NETSTATE_LOST);
        break;
    case NETMSG_SERVERPACKET:
    case NETMSG_ROOMPACKET:
    case NETMSG_PLAYERPACKET:
    case NETMSG_SERVERPACKET_NG:
    case NETMSG_ROOMPACKET_NG:
    case NETMSG_PLAYERPACKET_NG:
        // A notification without a block is passed over. TakenFrom must come before the dispatch,
        // since the handlers themselves do not ask whether a peer may send the packet.
        if (const auto* block = reinterpret_cast<const NetPacketBlock*>(data);
            block && TakenFrom(message, static_cast<DWORD>(wParam), block))
            DispatchPacket(static_cast<DWORD>(wParam), block);
        break;
    case NETMSG_PLAYERENTERED:
        NetMsg_PlayerEntered(static_cast<DWORD>(wParam), reinterpret_cast<const NetPlayerBlock*>(data));
        break;
    case NETMSG_PLAYERLEFT: NetMsg_PlayerLeft(static_cast<DWORD>(wParam)); break;
    case NETMSG_SESSIONLOST:
        ClientDebugLog("%s", GetText(141));
        EndSession(GetText(141));
        break;
    case NETMSG_ROOMCONFIRMED: NetMsg_RoomReady(static_cast<WORD>(wParam)); break;
    case NETMSG_ROOMENTERED: {
        ClientDebugLog("Received ROOMPARAMS from server");
        const auto* block = reinterpret_cast<const BYTE*>(data);
        // Room data comes as plain bytes without a packet block in front, so its length has to be
        // asked from the network library.
        NetMsg_RoomParams(static_cast<WORD>(wParam), block, NetDataSize(block));
        break;
    }
    case NETMSG_ROOMDATA: {
        const auto* block = reinterpret_cast<const BYTE*>(data);
        NetMsg_RoomExtraData(static_cast<WORD>(wParam), block, NetDataSize(block));
        break;
    }
    case NETMSG_PINGSENT: PingLinkTick(); break;
    case NETMSG_PINGANSWER:
        // The tick is stored before PingAnswer runs, so that call already sees the time of this
        // answer.
        LastPingTick = GetTickCount();
        PingAnswer(static_cast<DWORD>(wParam));
        break;
    case EVENT_ENDSAMPLEEVENT: EndSampleEvent(); break;
    default: break;
    }
    return 1;
}

void SetGamePacketHandler(DWORD id, GamePacketHandler handler, bool checked) {
    // The built-in handlers go in first. If they were filled in later, they would overwrite the
    // handler being set here.
    if (!RoutesFilled) FillRoutes();
    Route(id, handler, checked);
}

// Null when nothing handles the id. Code that replaces a handler can fetch the former one here
// first and still call it.
GamePacketHandler GetGamePacketHandler(DWORD id) {
    const PacketRoute* route = RouteOf(id);
    return route ? route->handler : nullptr;
}

// True means that the id has a handler, not that the handler ran: a packet refused by Checked is
// logged there and still returns true. DispatchPacket therefore reports only unknown ids as
// ignored.
bool RunGamePacketHandler(DWORD sender, const NetPacketBlock* block) {
    const PacketRoute* route = RouteOf(block->type);
    if (!route) return false;
    if (!route->checked || Checked(block)) route->handler(sender, block);
    return true;
}

void NetMsg_SocialPacket(WORD id, const BYTE* d, DWORD n) {
    const PacketRoute* route = RouteOf(id);
    if (!route) {
        ClientDebugLog("Packet %u (%u bytes) not handled yet", static_cast<unsigned>(id), static_cast<unsigned>(n));
        return;
    }
    // The handler takes a packet block: the payload copied behind its id and size.
    std::vector<BYTE> bytes(offsetof(NetPacketBlock, data) + n + 1);
    auto* block = reinterpret_cast<NetPacketBlock*>(bytes.data());
    block->type = id;
    block->size = n;
    // With an empty payload the copy is skipped, so d may be null then.
    if (n) std::memcpy(block->data, d, n);
    // The own player id stands in as the sender. The block lives only as long as this call, so a
    // handler must copy what it wants to keep.
    route->handler(OwnPlayerId, block);
}
