#pragma once
// The stand-in game server's mini-game tables: the three room-server packets
// of the board games and the card tables. OpenHost (150, u8 game code) makes
// the player a host with a new action id (status 2 chess, 4 checkers, 6 Mus,
// 8 Poker); HostJoined (151, u8 code, u16 the host's action id) makes it a
// joiner of that host's table (status 1, 3, 5 or 7 with the host's action
// id); CloseHost (152) frees the player (status 0; a host's table goes).
// The players' own messages to each other are relayed by the network
// library and not looked at here. docs/stand-in-game-server.md gives its choices.

#include <functional>
#include <map>
#include <string>

#include "platform/types.h"

class StandInMiniGames {
public:
    // A player's status with its activity's action id, to its room.
    using StatusFn = std::function<void(DWORD player, BYTE status, WORD actionId)>;
    using ReportFn = std::function<void(const std::string& line)>;
    StandInMiniGames(StatusFn status, ReportFn report) : status_(std::move(status)), report_(std::move(report)) {}

    // A client packet (already checked by the packet table) of a player of
    // that nick: true when it is one of the three.
    bool Packet(DWORD player, const std::string& nick, DWORD type, const BYTE* data, DWORD size);
    // The player left the server: its table or its place goes.
    void Left(DWORD player);
    // The action id of the table the player hosts, 0 when none.
    WORD HostedBy(DWORD player) const;

    // The status of a host of a game code (0 Poker, 1 Mus, 2 chess, 3
    // checkers), 0 for another code; a joiner's is one less.
    static BYTE HostStatus(BYTE code);

private:
    struct Table {
        BYTE code = 0;
        WORD actionId = 0;
    };
    StatusFn status_;
    ReportFn report_;
    std::map<DWORD, Table> hosts_;  // host player -> its table
    std::map<DWORD, DWORD> joined_; // joiner -> host
    WORD nextActionId_ = 600;
};
