#include "game_server_clan.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/gameplay/GameCombat.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"

namespace {

template <class T>
std::vector<BYTE> Write(const T& record) {
    std::vector<BYTE> out;
    WritePacket(record, out);
    return out;
}

// Joins four bytes with the lowest first, whatever the host's byte order or the alignment of d: 0A
// 01 00 00 gives 10 + 256 = 266. It reads without a bound, so the caller must know that four bytes
// are there.
DWORD U32At(const BYTE* d) {
    return static_cast<DWORD>(d[0]) | static_cast<DWORD>(d[1]) << 8 | static_cast<DWORD>(d[2]) << 16 |
           static_cast<DWORD>(d[3]) << 24;
}

// The first is the width of the name field in the creation packet, the second the longest name
// accepted. Names of 21 to 23 characters fit the field and are still refused.
constexpr std::size_t kNameSize = 24, kNameMax = 20;
constexpr DWORD kFeeMax = 9990;
// SetVars applies this to values that change; an attribute already above it may stay as it is.
constexpr WORD kAttributeCap = 250;

ClanHeader HeaderOf(const StandInClans::Clan& c) {
    ClanHeader h{};
    h.clanId = c.id;
    // The size bound cuts a name that would not fit and leaves the field terminated.
    std::snprintf(h.name, sizeof h.name, "%s", c.name.c_str());
    h.logo = c.logo;
    h.fee = c.fee;
    h.rules = c.rules;
    h.rulesMask = c.mask;
    return h;
}

}  // namespace

// Searches the clans and not the players, so it also finds members who are not playing. The result
// is a copy: later changes to the clan don't show in it. The nick must match exactly, case
// included.
std::optional<StandInClans::Clan> StandInClans::ClanOf(const std::string& nick) const {
    for (const auto& [id, clan] : clans_)
        for (const Member& m : clan.members)
            if (m.nick == nick) return clan;
    return std::nullopt;
}

// Ids start at 501, so the 0 of a character without a clan finds nothing and gives null. The
// pointer stays good while other clans come and go, as map entries don't move, but not past the
// erase of its own clan.
StandInClans::Clan* StandInClans::ClanById(DWORD id) {
    auto it = clans_.find(id);
    return it == clans_.end() ? nullptr : &it->second;
}

StandInClans::Clan* StandInClans::ClanOfPlayer(DWORD player) {
    auto it = players_.find(player);
    return it == players_.end() ? nullptr : ClanById(it->second.clan);
}

// The leader is whoever stands at index 0, matched by account and slot. The lookup by [] would add
// an empty record for an unknown id, so the player must already be in players_; Packet makes sure
// of that before it calls a handler.
bool StandInClans::Leads(DWORD player) {
    const Clan* clan = ClanOfPlayer(player);
    const Character& c = players_[player];
    return clan && !clan->members.empty() && clan->members[0].account == c.account && clan->members[0].slot == c.slot;
}

// Tells whether a member is playing now by looking for its account and slot among the defined
// players. Since 0 means absent, callers use the result both as an id and as a yes or no.
DWORD StandInClans::PlayerOfMember(const Member& m) const {
    for (const auto& [id, c] : players_)
        if (c.account == m.account && c.slot == m.slot) return id;
    return 0;
}

// Members who are not playing are passed over. The default except of 0 leaves nobody out, because
// a 0 id has already been dropped by the test before it.
void StandInClans::SendToMembers(const Clan& clan, WORD type, const std::vector<BYTE>& payload, DWORD except) {
    for (const Member& m : clan.members)
        if (const DWORD player = PlayerOfMember(m); player && player != except) send_(player, type, payload);
}

// The flag beside each member is 1 if it is playing at the moment of the call. The player who is
// to receive this must therefore be in players_, and in the member list, before the payload is
// built.
std::vector<BYTE> StandInClans::InfoPayload(const Clan& clan) const {
    ClanInfoPacket info{};
    info.clan = HeaderOf(clan);
    for (const Member& m : clan.members)
        info.members.push_back({m.account, m.slot, static_cast<BYTE>(PlayerOfMember(m) ? 1 : 0), m.nick.c_str()});
    info.clansA = clan.friendly;
    info.clansB = clan.hostile;
    return Write(info);
}

void StandInClans::Defined(DWORD player, const std::string& nick, const PlayerDefinitionPacket& def) {
    // A second definition of the same player changes nothing, so points already given or spent and
    // the clan held here are not reset by it.
    if (players_.count(player)) return;
    Character& c = players_[player];
    c.nick = nick;
    c.account = def.accountId;
    c.slot = def.characterIndex;
    c.experience = def.experience;
    c.statPoints = def.statPoints;
    c.skillPoints = def.skillPoints;
    std::copy(std::begin(def.attributes), std::end(def.attributes), c.attributes);
    std::copy(std::begin(def.skills), std::end(def.skills), c.skills);
    // A character of a clan the server keeps finds it again; its members hear it come in.
    for (const auto& [id, clan] : clans_)
        for (const Member& m : clan.members)
            if (m.account == c.account && m.slot == c.slot) c.clan = id;
    // Without a match above, c.clan is still 0 and nothing is sent. The record went into players_
    // earlier, so the newcomer finds itself marked as present in its own list; the others get just
    // the account and slot.
    if (const Clan* clan = ClanById(c.clan)) {
        send_(player, ServerGamePacket::CLAN_INFO, InfoPayload(*clan));
        SendToMembers(*clan, ServerGamePacket::CLAN_PLAYERENTERED, Write(AccountSlotPacket{c.account, c.slot}), player);
    }
}

// Undoes Defined for one player but leaves the clans alone: the member entry stays, and a later
// Defined finds it by account and slot.
void StandInClans::Left(DWORD player) {
    auto it = players_.find(player);
    if (it == players_.end()) return;
    // The iterator advances by hand: erase returns the next entry, so ++i belongs to the kept
    // entries alone.
    for (auto i = invitations_.begin(); i != invitations_.end();) {
        if (i->second.host != player && i->second.guest != player) {
            ++i;
            continue;
        }
        // The leaver may be either side of the chat, and the one who stays is told. The map key,
        // which is the host's id, names the chat in the packet.
        const DWORD other = i->second.host == player ? i->second.guest : i->second.host;
        send_(other, ServerGamePacket::MULTICHATCLOSED, Write(MultiChatClosedPacket{i->first, 1}));
        i = invitations_.erase(i);
    }
    asked_.erase(player);
    // The copy is needed because the erase destroys the record, while the packet below still needs
    // its account, slot and clan. Erasing before sending also means that PlayerOfMember no longer
    // finds the leaver, so nothing is sent to it.
    const Character c = it->second;
    players_.erase(it);
    if (const Clan* clan = ClanById(c.clan))
        SendToMembers(*clan, ServerGamePacket::CLAN_PLAYERLEFT, Write(AccountSlotPacket{c.account, c.slot}));
}

// Reads a fixed layout: the name in bytes 0 to 23, the logo at 24, then fee, rules and mask of
// four bytes each at 25, 29 and 33, which makes 37 bytes in all. No check below changes anything,
// so a refused request leaves no half-made clan.
void StandInClans::Create(DWORD player, Character& c, const BYTE* data) {
    const std::string head = "clan create " + c.nick;
    const char* name = reinterpret_cast<const char*>(data);
    // The search for the terminator stops at the field's end. A name without one measures 24 and
    // is refused, so the string built below never takes in the bytes that follow.
    const std::size_t length = strnlen(name, kNameSize);
    if (length == kNameSize || length == 0 || length > kNameMax) return report_(head + " refused: name");
    const std::string clanName(name, length);
    const BYTE logo = data[24];
    const DWORD fee = U32At(data + 25), rules = U32At(data + 29), mask = U32At(data + 33);
    if (c.clan) return report_(head + " refused: already in a clan");
    if (LevelFromExperience(c.experience) < kFoundingLevel) return report_(head + " refused: level");
    // Fees go in steps of ten up to the maximum: 9990 passes, 15 fails on the remainder, 10000 on
    // the limit.
    if (fee > kFeeMax || fee % 10) return report_(head + " refused: fee " + std::to_string(fee));
    // A rule bit may be set only where the mask has it too. Rules 5 with mask 4 leave bit 1 over
    // and are refused.
    if ((rules & ~mask) != 0) return report_(head + " refused: rules outside the mask");
    // Names that differ only in case count as the same. This refusal is also sent to the client;
    // the ones above are only reported.
    for (const auto& [id, clan] : clans_)
        if (strcasecmp(clan.name.c_str(), clanName.c_str()) == 0) {
            send_(player, ServerGamePacket::CLAN_NAMETAKEN, {});
            return report_(head + " refused: name taken " + clanName);
        }
    // The entry is made under the current number and the counter moves on in the next line, so the
    // first clan is 501 and the second 502. A dissolved clan's number is not given out again.
    Clan& clan = clans_[nextClanId_];
    clan.id = nextClanId_++;
    clan.name = clanName;
    clan.logo = logo;
    clan.fee = fee;
    clan.rules = rules;
    clan.mask = mask;
    // The founder goes into an empty list and so stands at index 0, which is what makes it the
    // leader for Leads.
    clan.members.push_back({c.nick, c.account, c.slot});
    c.clan = clan.id;
    send_(player, ServerGamePacket::CLAN_CREATED, Write(ClanCreatedPacket{HeaderOf(clan)}));
    report_(head + " " + clanName + " " + std::to_string(clan.id) + " logo " + std::to_string(logo) + " fee " +
            std::to_string(fee) + " rules " + std::to_string(rules) + " mask " + std::to_string(mask));
}

// The list runs in id order and includes the leader's own clan; choosing that one is refused
// later, in ChangeParams.
void StandInClans::ListClans(DWORD player) {
    if (!Leads(player)) return report_("clan list refused: " + players_[player].nick + " leads no clan");
    ClanListPacket list;
    for (const auto& [id, clan] : clans_) list.clans.push_back({id, clan.name.c_str()});
    send_(player, ServerGamePacket::CLAN_CLANSLIST, Write(list));
    report_("clan list " + players_[player].nick + " " + std::to_string(list.clans.size()));
}

// Replaces the fee, the rules and both lists of clans together. Every check comes before the first
// assignment, so a refusal keeps the old parameters whole.
void StandInClans::ChangeParams(DWORD player, const BYTE* data, DWORD size) {
    const std::string head = "clan params " + players_[player].nick;
    Clan* clan = ClanOfPlayer(player);
    if (!clan || !Leads(player)) return report_(head + " refused: not the leader");
    ClanParamsPacket p;
    if (ReadPacket(data, size, p) != PacketResult::Ok) return report_(head + " refused: counts");
    if (p.fee > kFeeMax || p.fee % 10) return report_(head + " refused: fee");
    // Both lists must name clans that exist now, and neither may name the clan itself. Destroy
    // keeps this true afterwards by taking a dissolved clan out of the others' lists.
    for (const std::vector<DWORD>* ids : {&p.clansA, &p.clansB})
        for (DWORD id : *ids)
            if (id == clan->id || !ClanById(id)) return report_(head + " refused: clan " + std::to_string(id));
    clan->fee = p.fee;
    // Unlike Create, which refuses them, rule bits outside the mask are dropped here: rules 7 with
    // mask 5 are kept as 5.
    clan->rules = p.rules & p.rulesMask;
    clan->mask = p.rulesMask;
    clan->friendly = p.clansA;
    clan->hostile = p.clansB;
    // The packet read is sent on to the members, so it must carry the rules as kept and not as
    // asked for.
    p.rules = clan->rules;
    SendToMembers(*clan, ServerGamePacket::CLAN_PARAMSCHANGED, Write(p));
    report_(head + " fee " + std::to_string(p.fee) + " friendly " + std::to_string(p.clansA.size()) + " hostile " +
            std::to_string(p.clansB.size()));
}

// Serves both halves of an invitation. A leader's packet notes the question in asked_ under the
// invited player; when that player sends the same packet naming the leader, the note is found and
// the chat opens for both. Because of this the answer has to be looked for first: the invited
// player leads no clan and would otherwise be refused.
void StandInClans::Invite(DWORD player, Character& c, DWORD other) {
    const std::string head = "clan invite " + c.nick;
    auto o = players_.find(other);
    if (o == players_.end() || other == player) return report_(head + " refused: unknown player " + std::to_string(other));
    // The invited player's client answers its invitation with the same packet.
    if (auto asked = asked_.find(player); asked != asked_.end() && asked->second == other) {
        // The question is used up before the checks, so if the answer fails the leader has to ask
        // again.
        asked_.erase(asked);
        // Time has passed since the question, and the leader may have handed over or dissolved the
        // clan meanwhile, so its standing is checked anew.
        Clan* clan = ClanOfPlayer(other);
        if (!clan || !Leads(other)) return report_(head + " refused: the leader lost its clan");
        // The entry is keyed by the leader's id, which PressOk and CloseInvitation take as the
        // name of the chat. Both agreements start out false.
        invitations_[other] = {other, player, false, false};
        ClanInviteChatPacket chat{};
        chat.host = other;
        chat.clan = HeaderOf(*clan);
        chat.players = {player};
        for (const Member& m : clan->members)
            chat.members.push_back({m.account, m.slot, static_cast<BYTE>(PlayerOfMember(m) ? 1 : 0), m.nick.c_str()});
        const std::vector<BYTE> out = Write(chat);
        send_(other, ServerGamePacket::CLANINVITECHATOPENED, out);
        send_(player, ServerGamePacket::CLANINVITECHATOPENED, out);
        return report_("clan invitation " + o->second.nick + " " + c.nick);
    }
    if (!Leads(player)) return report_(head + " refused: not the leader");
    if (o->second.clan) {
        send_(player, ServerGamePacket::PLAYERALREADYINACLAN, Write(U32Packet{other}));
        return report_(head + " refused: " + o->second.nick + " already in a clan");
    }
    // Nobody new can be asked while a chat hosted by this leader is open.
    if (invitations_.count(player)) return report_(head + " refused: an invitation runs");
    // An invited player has one open question at a time; a later leader's question replaces the
    // earlier one.
    asked_[other] = player;
    send_(other, ServerGamePacket::INVITEDTOCLANINVITECHAT, Write(U32Packet{player}));
    report_(head + " " + o->second.nick);
}

// The two sides may agree in either order, and pressing twice does no harm, since the flag is
// simply set again. Both hear of each press; the second side's press leads on to Join.
void StandInClans::PressOk(DWORD player, DWORD host) {
    const std::string head = "clan ok " + players_[player].nick;
    auto it = invitations_.find(host);
    if (it == invitations_.end() || (it->second.host != player && it->second.guest != player))
        return report_(head + " refused: no invitation");
    Invitation& inv = it->second;
    (player == inv.host ? inv.hostOk : inv.guestOk) = true;
    const std::vector<BYTE> out = Write(U32Packet{player});
    send_(inv.host, ServerGamePacket::CLANINVITEPRESSEDOK, out);
    send_(inv.guest, ServerGamePacket::CLANINVITEPRESSEDOK, out);
    report_(head);
    if (inv.hostOk && inv.guestOk) {
        // inv refers into the map and ends with the erase, so Join works from a copy. With the
        // entry gone first, no later press can bring about the same join again.
        const Invitation done = inv;
        invitations_.erase(it);
        Join(done);
    }
}

// Both agreed: the fee goes from the new member's money to the leader's, the
// new member gets the clan (100), the members the new member (97), and the
// chat closes (70, reason 0).
void StandInClans::Join(Invitation inv) {
    Clan* clan = ClanOfPlayer(inv.host);
    Character& guest = players_[inv.guest];
    const std::vector<BYTE> closed = Write(MultiChatClosedPacket{inv.host, 0});
    const auto close = [&] {
        send_(inv.host, ServerGamePacket::MULTICHATCLOSED, closed);
        send_(inv.guest, ServerGamePacket::MULTICHATCLOSED, closed);
    };
    // The chat may have been open for a while: the host can have lost its clan, or the guest can
    // have entered another. In both cases the chat closes and no money moves.
    if (!clan || guest.clan) {
        close();
        return report_("clan join refused " + guest.nick);
    }
    DWORD* guestMoney = money_(inv.guest);
    DWORD* hostMoney = money_(inv.host);
    // A guest without a money record is refused even when the fee is 0. Comparing first keeps the
    // unsigned subtraction below from wrapping.
    if (!guestMoney || *guestMoney < clan->fee) {
        close();
        return report_("clan join refused " + guest.nick + ": money");
    }
    *guestMoney -= clan->fee;
    // The sum stops at the largest value instead of wrapping: with 4294967290 held there is room
    // for 5, so a fee of 10 gives 4294967295. A host without a money record gets nothing and the
    // join goes on.
    if (hostMoney) *hostMoney = clan->fee > 0xFFFFFFFFu - *hostMoney ? 0xFFFFFFFFu : *hostMoney + clan->fee;
    // Sent before the new member enters the list, so it reaches the old members only. The new one
    // gets the full clan below, built after its entry is added so that it finds itself there.
    SendToMembers(*clan, ServerGamePacket::CLAN_PLAYERADDED,
                  Write(NickEntryPacket{{guest.account, guest.slot, 1, guest.nick.c_str()}}));
    clan->members.push_back({guest.nick, guest.account, guest.slot});
    guest.clan = clan->id;
    send_(inv.guest, ServerGamePacket::CLAN_JOINEDTOCLAN, InfoPayload(*clan));
    close();
    report_("clan join " + guest.nick + " " + clan->name + " fee " + std::to_string(clan->fee));
}

// Either side may close the chat. False means that no such chat with this player exists, and
// Packet passes that on as not handled.
bool StandInClans::CloseInvitation(DWORD player, DWORD host, WORD reason) {
    auto it = invitations_.find(host);
    if (it == invitations_.end() || (it->second.host != player && it->second.guest != player)) return false;
    const std::vector<BYTE> closed = Write(MultiChatClosedPacket{host, reason});
    send_(it->second.host, ServerGamePacket::MULTICHATCLOSED, closed);
    send_(it->second.guest, ServerGamePacket::MULTICHATCLOSED, closed);
    invitations_.erase(it);
    report_("clan invitation closed " + players_[player].nick);
    return true;
}

void StandInClans::ChangeLeader(DWORD player, DWORD account, BYTE slot) {
    const std::string head = "clan leader " + players_[player].nick;
    Clan* clan = ClanOfPlayer(player);
    if (!clan || !Leads(player)) return report_(head + " refused: not the leader");
    auto m = std::find_if(clan->members.begin(), clan->members.end(),
                          [&](const Member& x) { return x.account == account && x.slot == slot; });
    // The first position is the leader itself, so handing over to oneself is refused along with
    // strangers.
    if (m == clan->members.end() || m == clan->members.begin()) return report_(head + " refused: not another member");
    // Copied because the erase ends the iterator. The others keep their order: A, B, C with C
    // chosen becomes C, A, B, which leaves the old leader an ordinary member.
    const Member chosen = *m;
    clan->members.erase(m);
    clan->members.insert(clan->members.begin(), chosen);
    SendToMembers(*clan, ServerGamePacket::CLAN_LEADERCHANGED, Write(AccountSlotPacket{account, slot}));
    report_(head + " " + chosen.nick + " (" + std::to_string(account) + " " + std::to_string(slot) + ")");
}

// One packet covers both leaving and dismissing, told apart by whether the account and slot are
// the sender's own. A member may remove itself and the leader may remove others; a leader can't
// leave this way, as the clan would pass silently to the next in the list.
void StandInClans::RemoveMember(DWORD player, DWORD account, BYTE slot) {
    const Character& c = players_[player];
    const std::string head = "clan remove " + c.nick;
    Clan* clan = ClanOfPlayer(player);
    if (!clan) return report_(head + " refused: no clan");
    const bool self = account == c.account && slot == c.slot;
    const bool leader = Leads(player);
    if (self && leader) return report_(head + " refused: the leader dissolves or hands over");
    if (!self && !leader) return report_(head + " refused: not the leader");
    auto m = std::find_if(clan->members.begin(), clan->members.end(),
                          [&](const Member& x) { return x.account == account && x.slot == slot; });
    if (m == clan->members.end()) return report_(head + " refused: not a member");
    const Member gone = *m;
    clan->members.erase(m);
    // A member who is not playing has no record to clear. When it comes back, Defined no longer
    // finds it in the clan and leaves it without one.
    if (const DWORD removed = PlayerOfMember(gone)) {
        players_[removed].clan = 0;
        send_(removed, ServerGamePacket::CLAN_REMOVEDFROMCLAN, {});
    }
    // The removed member is already off the list, so this goes to those who remain.
    SendToMembers(*clan, ServerGamePacket::CLAN_PLAYERREMOVED, Write(AccountSlotPacket{account, slot}));
    report_(head + (self ? " left " : " dismissed ") + gone.nick);
}

void StandInClans::Destroy(DWORD player) {
    const std::string head = "clan destroy " + players_[player].nick;
    Clan* clan = ClanOfPlayer(player);
    if (!clan || !Leads(player)) return report_(head + " refused: not the leader");
    // The members must be told while the clan still holds their list.
    SendToMembers(*clan, ServerGamePacket::CLAN_DESTROYED, {});
    for (auto& [id, c] : players_)
        if (c.clan == clan->id) c.clan = 0;
    // Name and id are copied out because the pointer is dead after the erase, while the id is
    // still needed to clear the other clans' lists and the name for the report.
    const std::string name = clan->name;
    const DWORD id = clan->id;
    clans_.erase(id);
    for (auto& [other, o] : clans_) {
        std::erase(o.friendly, id);
        std::erase(o.hostile, id);
    }
    report_(head + " " + name);
}

// Sets the points and does not add to them: a character with 3 who is given 5 has 5. The packet
// repeats the attributes and skills unchanged, since it carries the whole set of values.
void StandInClans::GivePoints(DWORD player, WORD statPoints, WORD skillPoints) {
    auto it = players_.find(player);
    if (it == players_.end()) return;
    Character& c = it->second;
    c.statPoints = statPoints;
    c.skillPoints = skillPoints;
    PlayerVarsPacket vars{};
    vars.statPoints = statPoints;
    std::copy(std::begin(c.attributes), std::end(c.attributes), vars.attributes);
    vars.skillPoints = skillPoints;
    std::copy(std::begin(c.skills), std::end(c.skills), vars.skills);
    send_(player, ServerGamePacket::SETPLAYERVARS, Write(vars));
    report_("points " + c.nick + " " + std::to_string(statPoints) + " " + std::to_string(skillPoints));
}

// The level-up's spend: taken when the points spent match what the values
// gained, nothing is lowered and no attribute passes its cap; answered
// with the values the server keeps either way.
void StandInClans::SetVars(DWORD player, Character& c, const BYTE* data, DWORD size) {
    PlayerVarsPacket p;
    ReadPacket(data, size, p);
    const std::string head = "levelup " + c.nick;
    // Signed and wide, so that a value below the kept one counts as negative instead of wrapping.
    long long gained = 0, learned = 0;
    bool lowered = false, capped = false;
    for (int i = 0; i < 6; ++i) {
        lowered |= p.attributes[i] < c.attributes[i];
        capped |= p.attributes[i] > kAttributeCap && p.attributes[i] != c.attributes[i];
        gained += static_cast<long long>(p.attributes[i]) - c.attributes[i];
    }
    for (int i = 0; i < kSkillCount; ++i) {
        lowered |= p.skills[i] < c.skills[i];
        learned += static_cast<long long>(p.skills[i]) - c.skills[i];
    }
    // The points that vanish must equal the rise in values. With 5 stat points kept and 2 left in
    // the packet, the attributes together must rise by exactly 3; skills are reckoned apart in the
    // same way, so one kind can't pay for the other.
    const bool ok = !lowered && !capped && p.statPoints <= c.statPoints && p.skillPoints <= c.skillPoints &&
                    gained == c.statPoints - p.statPoints && learned == c.skillPoints - p.skillPoints;
    if (ok) {
        c.statPoints = p.statPoints;
        c.skillPoints = p.skillPoints;
        std::copy(std::begin(p.attributes), std::end(p.attributes), c.attributes);
        std::copy(std::begin(p.skills), std::end(p.skills), c.skills);
    }
    // Filled from the character after the decision, so a refused client is set back to its old
    // values.
    PlayerVarsPacket kept{};
    kept.statPoints = c.statPoints;
    std::copy(std::begin(c.attributes), std::end(c.attributes), kept.attributes);
    kept.skillPoints = c.skillPoints;
    std::copy(std::begin(c.skills), std::end(c.skills), kept.skills);
    send_(player, ServerGamePacket::SETPLAYERVARS, Write(kept));
    std::string line = head + (ok ? "" : " refused") + " points " + std::to_string(c.statPoints) + " " +
                       std::to_string(c.skillPoints) + " attributes";
    for (WORD a : c.attributes) line += " " + std::to_string(a);
    report_(line);
}

// Works in two steps: the first switch decides whether the type belongs here, the second calls the
// handler once the player's record is found. A new packet type has to be added to both, or it is
// left unhandled or silently swallowed.
bool StandInClans::Packet(DWORD player, DWORD type, const BYTE* data, DWORD size) {
    switch (type) {
    case ClientGamePacket::CLAN_CREATE:
    case ClientGamePacket::CLAN_LISTCLANS:
    case ClientGamePacket::CLAN_CHANGEPARAMS:
    case ClientGamePacket::OPENCLANINVITECHAT:
    case ClientGamePacket::PRESSCLANINVITEOK:
    case ClientGamePacket::CLAN_CHANGELEADER:
    case ClientGamePacket::CLAN_REMOVEPLAYER:
    case ClientGamePacket::CLAN_DESTROY:
    case ClientGamePacket::SETPLAYERVARS: break;
    case ClientGamePacket::CLOSEMULTICHAT:
        // Only the invitation chats are this class's.
        return players_.count(player) && size >= 4 && CloseInvitation(player, U32At(data), 1);
    default: return false;
    }
    auto it = players_.find(player);
    // The type belongs here even if the player is unknown, so the packet is reported and still
    // counts as handled.
    if (it == players_.end()) {
        report_("clan refused: player " + std::to_string(player) + " not defined");
        return true;
    }
    Character& c = it->second;
    // The packet table has checked the sizes.
    switch (type) {
    case ClientGamePacket::CLAN_CREATE: Create(player, c, data); break;
    case ClientGamePacket::CLAN_LISTCLANS: ListClans(player); break;
    case ClientGamePacket::CLAN_CHANGEPARAMS: ChangeParams(player, data, size); break;
    case ClientGamePacket::OPENCLANINVITECHAT: Invite(player, c, U32At(data)); break;
    case ClientGamePacket::PRESSCLANINVITEOK: PressOk(player, U32At(data)); break;
    // The account takes the first four bytes, the slot the one after; removal has the same layout.
    case ClientGamePacket::CLAN_CHANGELEADER: ChangeLeader(player, U32At(data), data[4]); break;
    case ClientGamePacket::CLAN_REMOVEPLAYER: RemoveMember(player, U32At(data), data[4]); break;
    case ClientGamePacket::CLAN_DESTROY: Destroy(player); break;
    case ClientGamePacket::SETPLAYERVARS: SetVars(player, c, data, size); break;
    default: break;
    }
    return true;
}
