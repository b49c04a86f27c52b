// Clan actions, whois, timed client actions and following.

#include "client/windows/GameActions.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/windows/ObjectRows.h"
#include "client/windows/GameObjectTypes.h"
#include "client/windows/WindowsHooks.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinId.h"
#include "client/windows/MessageWin.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "platform/byteorder.h"
#include "platform/clock.h"

// Sends the clan, friend and whois requests, prints the whois answer on the chat, lets the
// client's figure follow a clan member, and runs the timed thefts and box searches. A clan request
// takes two steps: the question window stores the pending action, and its yes button sends the
// matching packet. A timed action is merely recorded when it starts; UpdateSupplyTimeBar then
// checks the target, opens the bar, fills it and has the request sent when the time is up. The
// ClientAction variables are the state these steps share, and StopClientAction resets them
// together.
NickRecord* FriendToRemove = nullptr;
DWORD FollowedPlayer = 0;
BYTE ClientActionKind = 0;
// The target and the box are borrowed: StopClientAction forgets them without freeing them, whereas
// it frees ClientActionBar, which BeginTimedAction loads.
ENTITY* ClientActionTarget = nullptr;
RoomBox* ClientActionBox = nullptr;
float ClientActionSeconds = 0;
bool ClientActionRunning = false;
DWORD ClientActionMillis = 0;
DWORD ClientActionStart = 0;
BYTE ClientActionFill = 0;
BLOCK* ClientActionBar = nullptr;

namespace {

constexpr const char* kTimeBarImage = "data\\ventanas\\barra_tiempo.pcx";
// Byte offsets of two 16-bit skills in ClientCharacter: the first times the thefts, the second,
// doubled, the box search.
constexpr std::size_t kSkillAt = 254, kSearchSkillAt = 73;
// The seven armour slots of the character record: head, chest, legs, feet, arms, hands, waist.
constexpr std::size_t kArmourSlotAt[] = {120, 130, 140, 150, 160, 170, 180};

// The order of the writes is the packet's layout: the account as 32 bits, then the slot as 8.
void SendAccountSlot(WORD type, DWORD account, BYTE slot) {
    PacketWriter w;
    w.u32(account);
    w.u8(slot);
    SendGamePayload(NETCMD_SENDSERVER, type, w.bytesOut());
}

// A name line on channel 0: text id with the name's chat colour letter and the name.
void SayAboutName(int text, const char* name) {
    // Without the chatColourCode hook the letter falls back to 'a', so the line is still printed.
    ChatPrintf(0, GetFormat(text, "%c%s"), WindowsGame.chatColourCode ? WindowsGame.chatColourCode(name) : 'a', name);
}

// The target may still be acted on: standing or speaking, in no activity.
bool TargetStillThere(const ENTITY* target) {
    if (target->Status != STOP && target->Status != SPEAK) return false;
    const PlayerCom* actor = GetPlayerCom(target);
    // A target without an actor passes on its status alone. Otherwise the action id comes from the
    // player part or the mob part, and both 0 and 0xffff count as idle.
    if (!actor) return true;
    const WORD action = actor->player ? actor->player->actionId : actor->mob ? actor->mob->actionId : 0;
    return action == 0 || action == 0xffff;
}

void DrawTimeBar() {
    BLOCK* bar = ClientActionBar;
    // Centred on x 320: a bar 240 wide starts at x 200.
    if (bar && BackBlock) bar->Draw(320 - bar->width / 2, 240, BackBlock, 1);
}

// Runs on the first frame after an action is recorded. The label is painted into the bar's own
// image, so once is enough and later frames just add the fill.
void BeginTimedAction() {
    SetMouseCursor(1, 1, 1);
    if (!ClientActionBar) ClientActionBar = LoadBlock(kTimeBarImage, BF_SYSTEMMEMORY);
    if (ClientActionBar) ClientActionBar->SetColorKey(0xff00ff);
    const char* label = "";
    if (ClientActionKind == kTimedBoxSearch) {
        label = GetText(945);
        // A search doubles its field: 100 counts as skill 200 and takes 4.4 seconds, while a theft
        // with 100 takes 7.2.
        ClientActionSeconds = ActionDuration(2 * plat::LoadU16(ClientCharacter + kSearchSkillAt));
    } else {
        label = GetText(274);
        ClientActionSeconds = ActionDuration(plat::LoadU16(ClientCharacter + kSkillAt));
    }
    if (ClientActionBar) {
        UseFontOwnColours(15, label);
        // Centres the label on x 123 of the bar: a text 100 wide starts at 73.
        PrintFontTextShadow(15, ClientActionBar, 123 - GetTextWidth(15, label) / 2, 5, label, 1, 1);
    }
    DrawTimeBar();
    // A duration of 0 or below becomes 0 milliseconds, which UpdateSupplyTimeBar treats as
    // finished on its next frame; a negative value must not reach the unsigned count.
    ClientActionMillis = ClientActionSeconds > 0 ? static_cast<DWORD>(std::lround(ClientActionSeconds * 1000.0f)) : 0;
    // The tick is taken after the image is loaded and labelled, so that work is not counted as
    // waiting time.
    ClientActionStart = GetTickCount();
    ClientActionRunning = true;
    ClientActionFill = 0;
}

// Sends the request that fits the kind, then ends the action. StopClientAction must come last
// because it clears the kind, target and box read here.
void CompleteTimedAction() {
    ClientActionMillis = 0;
    ClientActionRunning = false;
    switch (ClientActionKind) {
    case kTimedStealPlayer:
        // The packet needs a network id, so the figure is looked up in the player records; if none
        // matches, nothing is sent.
        if (const NetPlayerRecord* r = FindNetPlayerRecordByEntity(ClientActionTarget)) {
            if (WindowsGame.sendStealPlayer) WindowsGame.sendStealPlayer(r->id);
        }
        break;
    case kTimedStealMob:
        if (const PlayerCom* mob = GetPlayerCom(ClientActionTarget); mob && mob->mob) SendMSG_STEALBOT(mob->mob->serverId);
        break;
    case kTimedBoxSearch:
        if (ClientActionBox && ClientActionBox->actions && ClientActionBox->actionCount) {
            ClientDebugLog("OPENSUPPLY for SUPPLYBOX sent");
            SendMSG_OPENSUPPLY(ClientActionBox->actions[0].values[1]);
        }
        break;
    default: break;
    }
    StopClientAction();
}

}  // namespace

// ---- Clan question window ----


namespace {
// -- One screen (the clan information window): the member chosen in window 37 --
NickRecord* ChosenMember = nullptr;
}  // namespace

// The leader chooses among the members; a member sees none chosen.
NickRecord* SelectedClanMember() {
    // The stored pointer is compared with the current list and not read through, so a choice that
    // is no longer in ClanMembers gives null.
    for (NickRecord* r = ClanMembers; r; r = r->next)
        if (r == ChosenMember) return r;
    return nullptr;
}
void SelectClanMember(NickRecord* member) { ChosenMember = member; }

void OpenClanQuestionWin(DWORD action, const char* title, const char* question) {
    PendingWinAction = action;
    // The question goes in as an argument of "%s", so a percent sign inside it is printed as it
    // stands.
    OpenQuestionWin(kClanQuestionWin, title, 0, "%s", question ? question : "");
}

void SendClanAction(int control) {
    if (control != 7) return;
    const NickRecord* member = SelectedClanMember();
    switch (PendingWinAction) {
    case 11:
        if (!member) return ClientDebugLog("#dERROR #aNo clan member chosen");
        SendAccountSlot(ClientGamePacket::CLAN_CHANGELEADER, member->id, member->slot);
        ClientDebugLog("Sent CLAN_CHANGELEADER");
        break;
    case 12:
        // Leaving and expelling use the same packet type: here it carries the client's own account
        // and slot, in action 14 those of the chosen member.
        SendAccountSlot(ClientGamePacket::CLAN_REMOVEPLAYER, AccountId, static_cast<BYTE>(SelectedSlot));
        ClientDebugLog("Sent CLAN_REMOVEPLAYER");
        break;
    case 13:
        SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::CLAN_DESTROY, {});
        ClientDebugLog("Sent CLAN_DESTROY");
        break;
    case 14:
        if (!member) return ClientDebugLog("#dERROR #aNo clan member chosen");
        SendAccountSlot(ClientGamePacket::CLAN_REMOVEPLAYER, member->id, member->slot);
        ClientDebugLog("Sent CLAN_REMOVEPLAYER[%s]", member->nick);
        break;
    case 15:
        if (!FriendToRemove) return ClientDebugLog("#dERROR #aNo friend chosen");
        SendAccountSlot(ClientGamePacket::REMOVEFRIENDPLAYER, FriendToRemove->id, FriendToRemove->slot);
        ClientDebugLog("Sent REMOVEFRIENDPLAYER <%s> (%d - %d)", FriendToRemove->nick,
                       static_cast<int>(FriendToRemove->id), FriendToRemove->slot);
        break;
    default: break;
    }
}

// ---- Whois ----

void SendWhoisRequest(DWORD playerId) {
    if (playerId == 0 || playerId == 0xFFFFFFFFu) return ClientDebugLog("No se ha encontrado");
    PacketWriter w;
    w.u32(playerId);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::PLAYERINFOREQUEST, w.bytesOut());
    ClientDebugLog("Enviada petición de whois");
}

void WhoisByName(const char* name) { SendWhoisRequest(FindPlayerIdByName(name ? name : "")); }

void OnWhoisAnswer(const BYTE* data, DWORD size) {
    // This test covers the fixed offsets read below: the seven slots end at 45 + 7 * 10 = 115,
    // where the text begins with at least one byte.
    if (!data || size < kWhoisMinSize) return ClientDebugLog("#dERROR #aPLAYERINFO of %u bytes dropped", size);
    const char* text = reinterpret_cast<const char*>(data + kWhoisTextAt);
    // The text is printed with %s later, which would read past the packet if the NUL were not
    // inside it.
    if (!std::memchr(text, 0, size - kWhoisTextAt)) return ClientDebugLog("#dERROR #aPLAYERINFO text without its end dropped");
    const BYTE characterClass = data[kWhoisClassAt];
    if (characterClass >= ClassTable.size())
        return ClientDebugLog("#dERROR #aPLAYERINFO with class %d dropped", characterClass);
    const DWORD id = plat::LoadU32(data);
    const NetPlayerRecord* record = GetNetPlayerRecord(id);
    if (!record) return;
    // Set before the figure is checked, so the chat partner changes even when no line can be
    // printed.
    ChatPartnerId = id;
    const char* registered = GetPlayerName(id, GameConnection);
    const std::string name = registered ? registered : record->nick;
    float experience = 0;
    // Copied as bytes because offset 25 need not be aligned for a float.
    std::memcpy(&experience, data + kWhoisExperienceAt, sizeof experience);
    const BYTE level = LevelFromExperience(experience);
    const ENTITY* entity = record->entity;
    // Picks the second form of the class name and, in the longer chat line, the ending "o" instead
    // of "a".
    const bool second = entity && entity->aspect[0] != 0;
    const std::string className = ClassName(characterClass, second ? 1 : 0);
    const char letter = GetLevelDifferenceText(static_cast<BYTE>(ClientLevel()), level);
    const std::string levelText = LevelDifferenceText;
    if (!entity || !entity->model) return;
    std::string equipment;
    for (std::size_t i = 0; i < kWhoisSlotCount; ++i) {
        const WORD object = plat::LoadU16(data + kWhoisSlotsAt + i * kWhoisSlotSize);
        // The money id passes IsValidObjectId even if it lies beyond the table, so the lookup
        // below can still give null; the name is then added as empty.
        if (!object || !IsValidObjectId(object)) continue;
        const ObjectInfoEntry* info = FindObjectTypeInList(object);
        // Text 942 opens the list and commas join the rest: two objects give that text followed by
        // "first, second". With no objects the string stays empty.
        equipment += equipment.empty() ? GetText(942) : ", ";
        equipment += info && info->name ? info->name : "";
    }
    constexpr char kMark = static_cast<char>(221);
    if (*text)
        ChatPrintf(0, GetFormat(943, "%c%c%s%s%s%s%c%s%s"), letter, kMark, name.c_str(), className.c_str(),
                   second ? "o" : "a", text, letter, levelText.c_str(), equipment.c_str());
    else
        ChatPrintf(0, GetFormat(944, "%c%c%s%s%s%s"), letter, kMark, name.c_str(), className.c_str(),
                   levelText.c_str(), equipment.c_str());
}

// ---- Following ----

bool IsFollowingPlayer() { return FollowedPlayer != 0; }

void StartFollowPlayer(const char* name) {
    if (!name) return;
    const DWORD id = FindPlayerIdByName(name);
    // The client's own name, in any letter case, is ignored without a message, before the clan and
    // room checks that do answer on the chat.
    if (strcasecmp(name, ClientNick()) == 0 || (id != 0 && id == OwnPlayerId)) return;
    if (!FindNickInList(ClanMembers, name)) return SayAboutName(569, name);
    if (id == 0 || id == 0xFFFFFFFFu) return SayAboutName(72, name);
    // Only the id is kept here; the walking itself is done by ClientFollowGo. A second call
    // replaces the followed player without printing text 571.
    FollowedPlayer = id;
    SayAboutName(570, name);
}

void StopFollowPlayer() {
    if (!FollowedPlayer) return;
    // The nick is looked up while the id is still set. If the record is gone, following ends
    // without a message.
    if (const NetPlayerRecord* r = GetNetPlayerRecord(FollowedPlayer)) SayAboutName(571, r->nick);
    FollowedPlayer = 0;
}

bool IsFollowedPlayer(DWORD playerId) { return playerId != 0 && playerId == FollowedPlayer; }

void ClientFollowGo(BYTE mode, float x, float y, float z) {
    ENTITY* own = ClientEntity;
    if (!own) return;
    // Queued commands are dropped before the new walk, so the figure does not return to them
    // afterwards.
    if (PlayerCom* actor = ClientPlayerCom) {
        actor->running = 0;
        actor->finished = 0;
        CleanGameComsStack(actor);
    }
    // Cleared before the walk starts, so that values left by an earlier one do not apply to it.
    GoArrivalRadius = 0.0f;
    GoStopDistance = 0.0f;
    if (GameComWorld.go) GameComWorld.go(own, x, y, z, mode, 102);
    if (GameComWorld.sendClientMovement) GameComWorld.sendClientMovement(own);
    ClientDebugLog("ClientFollowGo");
}

// ---- Timed client actions ----

float ActionDuration(int skill) {
    if (skill < 0) return 10.0f;
    // Skill 0 gives 10 seconds, 125 gives 0.5 * 7 + 3 = 6.5 and 250 gives 3. From 358 on the
    // result is negative, which BeginTimedAction turns into 0 milliseconds.
    const float d = (1.0f - static_cast<float>(skill) / 250.0f) * 7.0f + 3.0f;
    return d <= 10.0f ? d : 10.0f;
}

void StartClientAction(BYTE kind, ENTITY* target) {
    // Must come before the assignments, since it would erase them. The cursor and the bar wait for
    // the next UpdateSupplyTimeBar.
    StopClientAction();
    ClientActionKind = kind;
    ClientActionTarget = target;
}

void StartClientSearch(RoomBox* box) {
    StopClientAction();
    ClientActionKind = kTimedBoxSearch;
    ClientActionBox = box;
}

int ClientActionKindNow() { return ClientActionKind; }

void StopClientAction() {
    // Remembered before the state is cleared: when nothing was active, the cursor is left alone
    // and nothing is logged.
    const bool wasOn = ClientActionKind != 0 || ClientActionBar;
    BLOCK* bar = ClientActionBar;
    ClientActionKind = 0;
    ClientActionTarget = nullptr;
    ClientActionBox = nullptr;
    ClientActionSeconds = 0;
    ClientActionRunning = false;
    ClientActionMillis = 0;
    ClientActionStart = 0;
    ClientActionFill = 0;
    ClientActionBar = nullptr;
    if (!wasOn) return;
    SetMouseCursor(0, 0, 0);
    ClientDebugLog("StopClientAction()");
    FreeBlock(bar);
}

void UpdateSupplyTimeBar() {
    if (!ClientActionKind) return;
    // The searched box must still be one of the running room's (a room change frees them).
    if (ClientActionKind == kTimedBoxSearch) {
        BYTE camera = 0xff, index = 0xff;
        FindBoxIndexes(ClientActionBox, &camera, &index);
        if (camera == 0xff) return StopClientAction();
    }
    if (ClientActionTarget && !TargetStillThere(ClientActionTarget)) {
        const char* name = GetPlayerComName(GetPlayerCom(ClientActionTarget));
        // The player's record supplies the name when the actor has none, so it is looked up for
        // thefts from players alone.
        const NetPlayerRecord* record = ClientActionKind == kTimedStealPlayer ? FindNetPlayerRecordByEntity(ClientActionTarget) : nullptr;
        if ((!name || !*name) && record) name = record->nick;
        if (!name) name = "";
        if (ClientActionKind == kTimedStealPlayer) ChatPrintf(0, GetFormat(273, "%s"), name);
        else if (ClientActionKind == kTimedStealMob) {
            const char* capital = CapitalizeFirstLetter(name);
            ChatPrintf(0, GetFormat(273, "%s"), capital ? capital : "");
        }
        return StopClientAction();
    }
    // The frame that starts the action ends here; measuring begins with the next one.
    if (!ClientActionRunning) return BeginTimedAction();
    // Unsigned differences: a tick count that wraps still measures the time.
    const DWORD elapsed = GetTickCount() - ClientActionStart;
    // The zero test also protects the division below: past this line ClientActionSeconds is above
    // 0.
    if (ClientActionMillis == 0 || elapsed > ClientActionMillis) return CompleteTimedAction();
    const float fraction = static_cast<float>(elapsed) / 1000.0f / ClientActionSeconds;
    // After 5 of 10 seconds the fill is 0.5 * 218 = 109. The limit of 218 also keeps the value
    // within a BYTE.
    const float width = fraction * kTimeBarFillWidth;
    ClientActionFill = static_cast<BYTE>(width >= kTimeBarFillWidth ? kTimeBarFillWidth : width > 0 ? width : 0);
    // Painted into the bar's image, over the previous fill, and then copied to the screen with it.
    if (ClientActionBar) FillRect(ClientActionBar->surface, 11, 34, ClientActionFill, 16, Rgb16(255, 0, 0));
    DrawTimeBar();
}

// ---- The equipment panel ----

int SumWornArmorValue() {
    int sum = 0;
    for (std::size_t at : kArmourSlotAt) {
        const WORD id = plat::LoadU16(ClientCharacter + at);
        if (!id || !IsValidObjectId(id)) continue;
        // The value is added as a signed number, so an object with a negative value lowers the
        // sum.
        if (const ObjectInfoEntry* info = FindObjectTypeInList(id)) sum += static_cast<std::int32_t>(info->value);
    }
    return sum;
}
