// Relations and chat filters: the relation category of a name, its colours
// and the chat filter. The agenda window is in Relations/AgendaWindow.cpp.

#include "client/gameplay/Relations.h"

#include <strings.h>

#include <vector>

#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/GameWinId.h"
#include "client/windows/ListWindows.h"

// Turns a player's name into a relation category, a label colour, a chat colour letter and the
// decision to ignore that player's chat. The functions that take a player id or an actor first
// resolve it to a name and then use the name versions. Own name, clan list and agenda are looked
// up in a fixed order, so a name found in more than one place gets the answer of the first. The
// categories live in the AgendaList records, and those changed since the last send go to the
// server from here.
BYTE ChatIgnore = 0;

namespace {

bool IsOwnName(const char* name) {
    const char* own = ClientNick();
    return name && own && *own && strcasecmp(name, own) == 0;
}

const NickRecord* AgendaEntry(const char* name) { return name && *name ? FindNickInList(AgendaList, name) : nullptr; }

// The player's own name is ruled out first, so finding it in ClanMembers does not make the player
// count as a clan mate.
bool IsClanMember(const char* name) {
    return name && *name && !IsOwnName(name) && FindNickInList(ClanMembers, name);
}

const char* NameOfPlayer(DWORD playerId) {
    // The connection's name comes first; the player's own id falls back to ClientNick. Id 0 never
    // takes the fallback, so an OwnPlayerId still at 0 matches nobody.
    if (const char* nick = GetPlayerName(playerId, GameConnection)) return nick;
    return playerId && playerId == OwnPlayerId ? ClientNick() : nullptr;
}

struct Rgb8 {
    int r, g, b;
};
// The agenda's colours by category; a category outside the table is yellow.
constexpr Rgb8 kCategoryColours[] = {{0, 250, 0}, {250, 250, 250}, {250, 0, 0}, {148, 48, 0}};
constexpr Rgb8 kOwnColour{250, 250, 0}, kClanColour{0, 148, 252}, kStrangerColour{250, 250, 250};
// The chat colour letters by category 0..4.
constexpr char kCategoryLetters[] = {'f', 'r', 'd', 'b', 'j'};

WORD Colour(const Rgb8& c) { return Rgb16(c.r, c.g, c.b); }

}  // namespace

// The clan wins over the agenda: a clan member who is also an agenda entry of category 2 gives 4.
// An agenda category is returned unchecked, so callers that index a table with it must test the
// range.
BYTE GetPlayerRelationCategory(const char* name) {
    if (IsClanMember(name)) return kRelationClan;
    if (const NickRecord* r = AgendaEntry(name)) return r->category;
    return kRelationStranger;
}

WORD GetPlayerNameColour(const char* name) {
    if (IsOwnName(name)) return Colour(kOwnColour);
    if (IsClanMember(name)) return Colour(kClanColour);
    if (const NickRecord* r = AgendaEntry(name))
        return r->category < std::size(kCategoryColours) ? Colour(kCategoryColours[r->category]) : Colour(kOwnColour);
    return Colour(kStrangerColour);
}

char GetPlayerChatColourCode(const char* name) {
    // The own name is answered before the category lookup, which would otherwise treat a player
    // outside the agenda as a stranger and give 'r'.
    if (!name || !*name || IsOwnName(name)) return 'a';
    const BYTE category = GetPlayerRelationCategory(name);
    return category < std::size(kCategoryLetters) ? kCategoryLetters[category] : 'a';
}

char PlayerColourLetter(DWORD playerId) {
    const char* name = NameOfPlayer(playerId);
    return name ? GetPlayerChatColourCode(name) : 'a';
}

char ActorChatColourLetter(const PlayerCom* actor) {
    const char* name = actor ? GetPlayerComName(actor) : nullptr;
    return name ? GetPlayerChatColourCode(name) : 'a';
}

bool IsChatFilterSet(BYTE bits) { return (EventIgnore & bits) != 0; }

bool IsIgnoredChat(const char* name) {
    if (!name || !*name) return true;
    bool ignored = false;
    // Only the full set of four bits silences agenda entries of category 1, which have no bit of
    // their own: with ChatIgnore 7 they are still heard, with 15 they are not.
    if ((ChatIgnore & kIgnoreAll) == kIgnoreAll) {
        ignored = true;
    } else if (const NickRecord* r = AgendaEntry(name)) {
        ignored = ((ChatIgnore & kIgnoreCategory3) && r->category == 3) ||
                  ((ChatIgnore & kIgnoreCategory2) && r->category == 2) ||
                  ((ChatIgnore & kIgnoreCategory0) && r->category == 0);
    } else {
        // The clan list is not consulted, so a clan member who is not in the agenda falls under
        // the strangers' bit.
        ignored = (ChatIgnore & kIgnoreStrangers) != 0;
    }
    if (ignored) ClientDebugLog("ignoring player %s", name);
    return ignored;
}

bool IsIgnoredChatFromPlayer(DWORD playerId) { return IsIgnoredChat(GetPlayerName(playerId, GameConnection)); }

bool IsFriend(const char* name) { return AgendaEntry(name) != nullptr; }

void SendAddFriend(DWORD playerId) { SendPlayerIdPacket(ClientGamePacket::ADDFRIENDPLAYER, playerId); }

int SendAgendaCategoryChanges() {
    int sent = 0;
    for (NickRecord* r = AgendaList; r; r = r->next) {
        if (r->category == r->sentCategory) continue;
        // Marked as sent at once, so a second call without further edits sends nothing.
        r->sentCategory = r->category;
        std::vector<BYTE> payload(6);
        // The id goes out lowest byte first: 0x01020304 becomes 04 03 02 01, followed by the slot
        // and the category.
        for (int i = 0; i < 4; ++i) payload[static_cast<std::size_t>(i)] = static_cast<BYTE>(r->id >> (8 * i));
        payload[4] = r->slot;
        payload[5] = r->category;
        SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::FRIENDREQUEST47, payload);
        ClientDebugLog("Sent agenda category %u for %s", static_cast<unsigned>(r->category), r->nick);
        ++sent;
    }
    return sent;
}

void RefreshActorLabels() {
    for (PlayerCom* actor = FirstPlayerCom(); actor; actor = NextPlayerCom(actor))
        if (actor->kind == PLAYERCOM_PLAYER && actor->player && actor->player->nick) UpdatePlayerComLabel(actor);
}

void CloseNickListWindow() {
    CloseWin(FindWin(kMultiChatWin));
    // Both list box pointers are cleared along with the window they belong to, so later code does
    // not reach into a closed window.
    MultiChatListBox = MultiChatUserListBox = nullptr;
    if (IsInMultiChat()) FreeNickList(ActivityPlayers, ActivityPlayerCount);
    SetClientNotBusy(false);
}
