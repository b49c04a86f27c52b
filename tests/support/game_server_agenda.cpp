/*
 * Keeps each nick's friend list and tells players when their friends start or stop playing.
 * Defined has to come first for a player: it enters the player in playing_, where Packet looks up
 * who is asking, and Left takes it out again. Packet hands a request to Add, Remove or
 * SetCategory, which edit the owner's list in agendas_ and report the outcome. Lists and account
 * ids hang on the nick, not the player id, so they outlast a player's stay.
 */
#include "game_server_agenda.h"

#include <algorithm>

#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"

namespace {

constexpr DWORD kFirstAccount = 7001;
constexpr BYTE kSlot = 0;
// Categories 0 to 3 are accepted; a new friend starts in 1.
constexpr BYTE kCategories = 4;

template <class T>
std::vector<BYTE> Write(const T& record) {
    std::vector<BYTE> out;
    WritePacket(record, out);
    return out;
}

// Reads four bytes, lowest first: 59 1B 00 00 gives 0x1B59, which is 7001. The caller must have
// checked that four bytes are there.
DWORD U32At(const BYTE* d) {
    return static_cast<DWORD>(d[0]) | static_cast<DWORD>(d[1]) << 8 | static_cast<DWORD>(d[2]) << 16 |
           static_cast<DWORD>(d[3]) << 24;
}

}  // namespace

DWORD StandInAgendas::AccountOf(const std::string& nick) {
    auto it = accounts_.find(nick);
    if (it != accounts_.end()) return it->second;
    // Entries are never erased, so the map's size gives an unused id: with two nicks known, the
    // third gets 7003.
    const DWORD account = kFirstAccount + static_cast<DWORD>(accounts_.size());
    accounts_[nick] = account;
    return account;
}

// The pointer is to the map's own key, which stays put when other nicks are added.
const std::string* StandInAgendas::NickOfAccount(DWORD account) const {
    for (const auto& [nick, id] : accounts_)
        if (id == account) return &nick;
    return nullptr;
}

// When several players share a nick, the lowest player id is found.
DWORD StandInAgendas::PlayerOf(const std::string& nick) const {
    for (const auto& [id, n] : playing_)
        if (n == nick) return id;
    return 0;
}

std::vector<StandInAgendas::Friend> StandInAgendas::AgendaOf(const std::string& nick) const {
    auto it = agendas_.find(nick);
    return it == agendas_.end() ? std::vector<Friend>{} : it->second;
}

void StandInAgendas::TellFriendsOf(const std::string& nick, WORD type) {
    const std::vector<BYTE> out = Write(AccountSlotPacket{AccountOf(nick), kSlot});
    for (const auto& [owner, friends] : agendas_) {
        const DWORD ownerPlayer = PlayerOf(owner);
        // Owners who are not playing are skipped; they see the current state in the list Defined
        // sends them.
        if (!ownerPlayer || owner == nick) continue;
        if (std::any_of(friends.begin(), friends.end(), [&](const Friend& f) { return f.nick == nick; }))
            send_(ownerPlayer, type, out);
    }
}

void StandInAgendas::Defined(DWORD player, const std::string& nick) {
    // A repeated definition is ignored, so the list and the notice go out once per stay.
    if (playing_.count(player)) return;
    AccountOf(nick);
    playing_[player] = nick;
    FriendsListPacket list;
    // Must live until the list is written, and be filled before any c_str() is taken, since a
    // growing vector may move its strings.
    std::vector<std::string> nicks;  // the texts the entries point at
    const std::vector<Friend> friends = AgendaOf(nick);
    nicks.reserve(friends.size());
    for (const Friend& f : friends) nicks.push_back(f.nick);
    for (std::size_t i = 0; i < friends.size(); ++i)
        list.friends.push_back(FriendEntry{AccountOf(nicks[i]), kSlot, friends[i].category,
                                           static_cast<BYTE>(PlayerOf(nicks[i]) ? 1 : 0), nicks[i].c_str()});
    send_(player, ServerGamePacket::FRIENDPLAYERSLIST, Write(list));
    report_("agenda list " + nick + " " + std::to_string(friends.size()));
    TellFriendsOf(nick, ServerGamePacket::AGENDAPLAYERENTERED);
}

void StandInAgendas::Left(DWORD player) {
    auto it = playing_.find(player);
    if (it == playing_.end()) return;
    // A copy, because the erase below destroys the string in the map.
    const std::string nick = it->second;
    playing_.erase(it);
    TellFriendsOf(nick, ServerGamePacket::AGENDAPLAYERLEFT);
}

// The friend is named by player id, so it must be playing now, while Remove and SetCategory take
// an account id and also work on absent friends.
void StandInAgendas::Add(DWORD player, const std::string& owner, DWORD friendPlayer) {
    const std::string head = "agenda add " + owner;
    auto other = playing_.find(friendPlayer);
    if (other == playing_.end()) return report_(head + " refused: unknown player " + std::to_string(friendPlayer));
    const std::string nick = other->second;
    if (nick == owner) return report_(head + " refused: self");
    std::vector<Friend>& friends = agendas_[owner];
    if (std::any_of(friends.begin(), friends.end(), [&](const Friend& f) { return f.nick == nick; }))
        return report_(head + " refused: already " + nick);
    friends.push_back({nick, 1});
    const NickEntry entry{AccountOf(nick), kSlot, 1, nick.c_str()};
    send_(player, ServerGamePacket::AGENDAPLAYERADDED, Write(NickEntryPacket{entry}));
    report_(head + " " + nick);
}

void StandInAgendas::Remove(DWORD player, const std::string& owner, DWORD account, BYTE slot) {
    const std::string head = "agenda remove " + owner;
    const std::string* nick = NickOfAccount(account);
    std::vector<Friend>& friends = agendas_[owner];
    // An unknown account or another slot gives end(), refused below as not listed.
    auto f = nick && slot == kSlot ? std::find_if(friends.begin(), friends.end(),
                                                  [&](const Friend& x) { return x.nick == *nick; })
                                   : friends.end();
    if (f == friends.end()) return report_(head + " refused: not listed " + std::to_string(account));
    // nick points into accounts_, not at the erased entry, so it is still good for the report.
    friends.erase(f);
    send_(player, ServerGamePacket::AGENDAPLAYERREMOVED, Write(AccountSlotPacket{account, slot}));
    report_(head + " " + *nick);
}

// The client gets no answer; the outcome is only reported.
void StandInAgendas::SetCategory(const std::string& owner, DWORD account, BYTE slot, BYTE category) {
    const std::string head = "agenda category " + owner;
    const std::string* nick = NickOfAccount(account);
    std::vector<Friend>& friends = agendas_[owner];
    auto f = nick && slot == kSlot ? std::find_if(friends.begin(), friends.end(),
                                                  [&](const Friend& x) { return x.nick == *nick; })
                                   : friends.end();
    if (f == friends.end()) return report_(head + " refused: not listed " + std::to_string(account));
    if (category >= kCategories) return report_(head + " refused: category " + std::to_string(category));
    f->category = category;
    report_(head + " " + *nick + " " + std::to_string(category));
}

// True means the type belongs here, even when the request is refused.
bool StandInAgendas::Packet(DWORD player, DWORD type, const BYTE* data, DWORD size) {
    if (type != ClientGamePacket::ADDFRIENDPLAYER && type != ClientGamePacket::REMOVEFRIENDPLAYER &&
        type != ClientGamePacket::FRIENDREQUEST47)
        return false;
    auto owner = playing_.find(player);
    if (owner == playing_.end()) {
        report_("agenda refused: player " + std::to_string(player) + " not defined");
        return true;
    }
    // The packet table has checked the sizes: 4, 5 and 6 bytes.
    if (type == ClientGamePacket::ADDFRIENDPLAYER && size >= 4) Add(player, owner->second, U32At(data));
    if (type == ClientGamePacket::REMOVEFRIENDPLAYER && size >= 5) Remove(player, owner->second, U32At(data), data[4]);
    // Account in bytes 0 to 3, slot in 4, category in 5.
    if (type == ClientGamePacket::FRIENDREQUEST47 && size >= 6)
        SetCategory(owner->second, U32At(data), data[4], data[5]);
    return true;
}
