#pragma once
// The stand-in game server's agendas: each player's relation list, kept by
// nick for the server's lifetime (a player who leaves and comes back finds
// it again), with the agenda's packets: the list (48) once the player's
// character is defined, a friend added (40 -> 41) or removed (42 -> 43), a
// category chosen (47, no answer), and friends starting (44) and stopping (45)
// to play. docs/stand-in-game-server.md gives its choices.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

class StandInAgendas {
public:
    using SendFn = std::function<void(DWORD player, WORD type, const std::vector<BYTE>& payload)>;
    using ReportFn = std::function<void(const std::string& line)>;
    StandInAgendas(SendFn send, ReportFn report) : send_(std::move(send)), report_(std::move(report)) {}

    // The account id the server gives a nick (the same for the whole run; character slot 0).
    DWORD AccountOf(const std::string& nick);
    // The player's character is defined: its agenda goes out, and the players
    // who have it in theirs hear that it plays.
    void Defined(DWORD player, const std::string& nick);
    // The player left: those who have it in their agenda hear that it stopped.
    void Left(DWORD player);
    // A client packet (already checked by the packet table): true when it is an agenda packet.
    bool Packet(DWORD player, DWORD type, const BYTE* data, DWORD size);

    // A friend as the server keeps it.
    struct Friend {
        std::string nick;
        BYTE category = 1;
    };
    // The agenda of a nick (empty when none), in the order friends were added.
    std::vector<Friend> AgendaOf(const std::string& nick) const;

private:
    const std::string* NickOfAccount(DWORD account) const;
    DWORD PlayerOf(const std::string& nick) const;  // 0 when not playing
    void TellFriendsOf(const std::string& nick, WORD type);
    void Add(DWORD player, const std::string& owner, DWORD friendPlayer);
    void Remove(DWORD player, const std::string& owner, DWORD account, BYTE slot);
    void SetCategory(const std::string& owner, DWORD account, BYTE slot, BYTE category);

    SendFn send_;
    ReportFn report_;
    std::map<std::string, DWORD> accounts_;               // nick -> account id
    std::map<DWORD, std::string> playing_;                // player id -> nick, once defined
    std::map<std::string, std::vector<Friend>> agendas_;  // owner nick -> friends
};
