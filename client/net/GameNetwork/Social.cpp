// The client's social and economy records: the agenda of friends, the
// players of the activity it takes part in, its clan, the bank's money, the
// objects just given to a supply, and the character record's money, clan and
// leadership fields. The packets that change them are handled by the modules
// of the windows they feed (the agenda, the activities, the clans, the bank,
// the supplies), through the game packets' table.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/toolkit/GameMouse.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkInterface.h"
#include "client/world/zone.h"
#include "client/world/entity.h"
#include "platform/byteorder.h"

// Keeps the client's social and economy state in globals that start empty and are refilled from
// values already read out of packets. The list setters free the old list before adding names, so a
// refill replaces and does not append. Money, clan id and leadership have no global here: their
// accessors read and write fixed byte positions inside ClientCharacter. FreeSocialLists puts the
// globals back to their starting values and leaves those character fields alone.
NickRecord* AgendaList = nullptr;
DWORD AgendaCount = 0;
NickRecord* ActivityPlayers = nullptr;
DWORD ActivityPlayerCount = 0;
char ClanName[25] = "";
int ClanLogo = -1;
DWORD ClanFee = 0, ClanRules = 0, ClanRulesMask = 0;
NickRecord* ClanMembers = nullptr;
DWORD ClanMemberCount = 0;
ClanRecord* RelatedClans = nullptr;
DWORD RelatedClanCount = 0;
DWORD BankMoney = 0;
WORD GivenObjects[kGivenObjectsSize] = {};
BYTE TradeCompleted = 0, TradeState = 0, ClanInviteAgreed = 0;

namespace {

// Byte offsets into ClientCharacter. 81 and 85 are not multiples of four, so the fields are
// reached through byte loads or memcpy, not through a cast pointer.
constexpr std::size_t kMoneyAt = 60, kClanIdAt = 81, kLeaderAt = 85;

}  // namespace

BYTE InMultiChatFlag = 0;

// The room's name table is asked first; the client's own nick is the fallback for its own id. Null
// means the player is unknown, and callers must test for it.
const char* PlayerNickOf(DWORD playerId) {
    if (const char* nick = GetPlayerName(playerId, GameConnection)) return nick;
    return playerId == OwnPlayerId ? ClientNick() : nullptr;
}

// The host's nick is looked up before the old list is freed, so a false return leaves the previous
// players in place.
bool FillActivityPlayers(DWORD host, const std::vector<DWORD>& players, const char* packetName) {
    const char* hostNick = PlayerNickOf(host);
    if (!hostNick) {
        ClientDebugLog("#dERROR #aCan't find hostplayer on %s. Aborting", packetName);
        return false;
    }
    FreeNickList(ActivityPlayers, ActivityPlayerCount);
    AddNameToList(ActivityPlayers, ActivityPlayerCount, hostNick, host);
    // An id without a nick is skipped without a log line and the result is still true, so the list
    // can be shorter than the ids given.
    for (DWORD id : players)
        if (const char* nick = PlayerNickOf(id)) AddNameToList(ActivityPlayers, ActivityPlayerCount, nick, id);
    return true;
}

void SetClanFromHeader(const ClanHeader& h) {
    // The precision of 24 stops the read there even when the name has no terminator, and leaves
    // the 25th byte for the closing zero.
    std::snprintf(ClanName, sizeof ClanName, "%.*s", 24, h.name);
    ClanLogo = h.logo;
    ClanFee = h.fee;
    ClanRules = h.rules;
    ClanRulesMask = h.rulesMask;
}

void SetClanMembers(const std::vector<NickEntry>& members) {
    FreeClanMemberList(ClanMembers, ClanMemberCount);
    for (const NickEntry& m : members) AddNickToList(ClanMembers, ClanMemberCount, m.accountId, m.slot, m.nick, m.playing);
}


// Gives an empty string, not null, for a type past the table, a missing table or an unnamed type,
// so the result can go straight into a format.
const char* ObjectTypeName(WORD type) {
    return ObjectInfo && type < ObjectInfoCount && ObjectInfo[type].name ? ObjectInfo[type].name : "";
}

DWORD ClientMoney() { return plat::LoadU32(ClientCharacter + kMoneyAt); }
void SetClientMoney(DWORD money) { plat::StoreU32(ClientCharacter + kMoneyAt, money); }
// Adds in 64 bits and clamps to the DWORD range: 100 with -250 gives -150, stored as 0, and
// 4294967290 with 10 is stored as 4294967295.
void AddClientMoney(std::int64_t amount) {
    const std::int64_t money = static_cast<std::int64_t>(ClientMoney()) + amount;
    SetClientMoney(money < 0 ? 0 : money > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<DWORD>(money));
}
DWORD ClientClanId() { return plat::LoadU32(ClientCharacter + kClanIdAt); }
void SetClientClanId(DWORD clanId) { plat::StoreU32(ClientCharacter + kClanIdAt, clanId); }
float ClientLeadership() {
    float v;
    std::memcpy(&v, ClientCharacter + kLeaderAt, sizeof v);
    return v;
}
void SetClientLeadership(float value) { std::memcpy(ClientCharacter + kLeaderAt, &value, sizeof value); }

BYTE IsInMultiChat() { return InMultiChatFlag && game_status == BRENMOOR; }

// The flag drops even when there is no player list; the packet needs the list, as it carries the
// id of its first record.
void CloseMultiChat() {
    InMultiChatFlag = 0;
    if (ActivityPlayers) SendCloseMultiChat(ActivityPlayers->id);
}

void FreeSocialLists() {
    FreeNickList(AgendaList, AgendaCount);
    FreeNickList(ActivityPlayers, ActivityPlayerCount);
    FreeClanMemberList(ClanMembers, ClanMemberCount);
    FreeClanList(RelatedClans, RelatedClanCount);
    // This hook is optional, so it is tested before the call.
    if (NetGame.freeTradeLists) NetGame.freeTradeLists();
    BankMoney = 0;
    std::memset(GivenObjects, 0, sizeof GivenObjects);
    TradeCompleted = TradeState = ClanInviteAgreed = 0;
    InMultiChatFlag = 0;
    ClanName[0] = 0;
    ClanLogo = -1;
    ClanFee = ClanRules = ClanRulesMask = 0;
}

void FreeClanMemberList() { FreeClanMemberList(ClanMembers, ClanMemberCount); }
void FreeClanList() { FreeClanList(RelatedClans, RelatedClanCount); }
