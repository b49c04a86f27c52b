#pragma once
// The stand-in game server's clans and level-ups: clans created (91 -> 92,
// or 108 for a name taken), the leader's clan list (109 -> 110) and
// parameters (105 -> 106), the invitation chat (114 -> 116, the invitee's 114
// -> 115 to both, 117 -> 118, both pressed -> 100 / 97 and 70; 119 for a
// player already in a clan; 68 closes it with 70), the leadership passed
// (107 -> 104), members leaving or dismissed (98 -> 99 / 101), the clan
// dissolved (93 -> 94), members' presence (102 / 103, with 90 to the member
// who comes in), and the level-up's SETPLAYERVARS (39) checked and echoed.
// docs/stand-in-game-server.md gives its choices.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

struct PlayerDefinitionPacket;

class StandInClans {
public:
    using SendFn = std::function<void(DWORD player, WORD type, const std::vector<BYTE>& payload)>;
    using ReportFn = std::function<void(const std::string& line)>;
    // The money the server keeps for a player (null when it has none).
    using MoneyFn = std::function<DWORD*(DWORD player)>;
    StandInClans(SendFn send, ReportFn report, MoneyFn money)
        : send_(std::move(send)), report_(std::move(report)), money_(std::move(money)) {}

    // The player's character is defined (its account, slot, experience and
    // points); the nick is the one the server knows it by.
    void Defined(DWORD player, const std::string& nick, const PlayerDefinitionPacket& def);
    // The player left: its clan's members see it go, an invitation it was in ends.
    void Left(DWORD player);
    // A client packet (already checked by the packet table): true when it is handled here.
    bool Packet(DWORD player, DWORD type, const BYTE* data, DWORD size);
    // Script command "points <nick> <stat> <skill>": points to spend given (39).
    void GivePoints(DWORD player, WORD statPoints, WORD skillPoints);

    struct Member {
        std::string nick;
        DWORD account = 0;
        BYTE slot = 0;
    };
    struct Clan {
        DWORD id = 0;
        std::string name;
        BYTE logo = 0;
        DWORD fee = 0, rules = 0, mask = 0;
        std::vector<Member> members;  // the leader first
        std::vector<DWORD> friendly, hostile;
    };
    // The clan a nick belongs to, if any.
    std::optional<Clan> ClanOf(const std::string& nick) const;

    // A clan needs a character of this level.
    static constexpr int kFoundingLevel = 5;

private:
    struct Character {
        std::string nick;
        DWORD account = 0;
        BYTE slot = 0;
        float experience = 0;
        WORD statPoints = 0, skillPoints = 0;
        WORD attributes[6] = {};
        WORD skills[32] = {};
        DWORD clan = 0;
    };
    struct Invitation {
        DWORD host = 0, guest = 0;
        bool hostOk = false, guestOk = false;
    };

    Clan* ClanById(DWORD id);
    Clan* ClanOfPlayer(DWORD player);
    bool Leads(DWORD player);
    DWORD PlayerOfMember(const Member& m) const;  // 0 when not playing
    void SendToMembers(const Clan& clan, WORD type, const std::vector<BYTE>& payload, DWORD except = 0);
    std::vector<BYTE> InfoPayload(const Clan& clan) const;
    void Create(DWORD player, Character& c, const BYTE* data);
    void ListClans(DWORD player);
    void ChangeParams(DWORD player, const BYTE* data, DWORD size);
    void Invite(DWORD player, Character& c, DWORD other);
    void PressOk(DWORD player, DWORD host);
    void Join(Invitation invitation);
    bool CloseInvitation(DWORD player, DWORD host, WORD reason);
    void ChangeLeader(DWORD player, DWORD account, BYTE slot);
    void RemoveMember(DWORD player, DWORD account, BYTE slot);
    void Destroy(DWORD player);
    void SetVars(DWORD player, Character& c, const BYTE* data, DWORD size);

    SendFn send_;
    ReportFn report_;
    MoneyFn money_;
    std::map<DWORD, Character> players_;     // by player id, once defined
    std::map<DWORD, Clan> clans_;            // by clan id
    std::map<DWORD, DWORD> asked_;           // invited player -> the leader who asked
    std::map<DWORD, Invitation> invitations_;  // by host (the leader)
    DWORD nextClanId_ = 501;
};
