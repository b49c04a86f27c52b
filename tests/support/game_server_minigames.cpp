/*
 * Tracks who hosts a mini-game table and who has joined one, in two maps shared by the methods
 * here. Packet opens a table, joins one or closes one, then passes the new status to the callback
 * and reports a line. Both opening and joining refuse a player found in either map, so nobody is
 * host and joiner at once.
 */
#include "game_server_minigames.h"

BYTE StandInMiniGames::HostStatus(BYTE code) {
    switch (code) {
    case 0: return 8;
    case 1: return 6;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
    }
}

WORD StandInMiniGames::HostedBy(DWORD player) const {
    auto it = hosts_.find(player);
    return it == hosts_.end() ? 0 : it->second.actionId;
}

bool StandInMiniGames::Packet(DWORD player, const std::string& nick, DWORD type, const BYTE* data, DWORD size) {
    switch (type) {
    case 150: {
        const BYTE code = size >= 1 ? data[0] : 0xFF;
        // An empty packet reads as code 0xFF, which has no host status, so it is refused like an
        // unknown game.
        if (!HostStatus(code) || hosts_.count(player) || joined_.count(player)) {
            report_("minigame host refused " + nick);
            return true;
        }
        const Table table{code, nextActionId_++};
        hosts_[player] = table;
        status_(player, HostStatus(code), table.actionId);
        report_("minigame host " + nick + " " + std::to_string(code) + " " + std::to_string(table.actionId));
        return true;
    }
    case 151: {
        const BYTE code = size >= 3 ? data[0] : 0xFF;
        // Low byte first: 0x58, 0x02 gives 88 + 512 = 600.
        const WORD number = size >= 3 ? static_cast<WORD>(data[1] | data[2] << 8) : 0;
        DWORD host = 0;
        for (const auto& [id, table] : hosts_)
            if (table.actionId == number && table.code == code) host = id;
        if (!host || host == player || hosts_.count(player) || joined_.count(player)) {
            report_("minigame join refused " + nick + " " + std::to_string(number));
            return true;
        }
        joined_[player] = host;
        status_(player, static_cast<BYTE>(HostStatus(code) - 1), number);
        report_("minigame join " + nick + " " + std::to_string(code) + " " + std::to_string(number));
        return true;
    }
    case 152:
        Left(player);
        status_(player, 0, 0);
        report_("minigame close " + nick);
        return true;
    default: return false;
    }
}

void StandInMiniGames::Left(DWORD player) {
    if (hosts_.erase(player)) {
        // Joiners go with their host's table, which frees them to host or join again.
        for (auto it = joined_.begin(); it != joined_.end();) it = it->second == player ? joined_.erase(it) : std::next(it);
    }
    joined_.erase(player);
}
