#pragma once
// The stand-in game server's markets, bets, banks and containers. A private
// market (77 -> 79 -> 77 -> 78) or a multi-bet (85 -> 87 -> 85 -> 86) runs
// between two players of a room as a chat of its own whose id is the host's
// player id: offers (80 -> 82) leave the placer's holdings at once, OKs (81
// -> 83) are withdrawn by every new offer, and once all pressed a market
// completes (84, then 70 reason 0: each offer goes to the other player) and
// a bet rolls (88: the highest roll, first wins, takes every offer; the
// clients close it with 68, answered by 70 reason 0). A market or bet closed
// before (68) gives every offer back to its placer (70: reason 3 to the one
// who closed it, 2 to the others; 2 when a player leaves). Each nick has a
// bank (55 -> 58, 61 -> 62, 59 -> 60, 63 -> 64, 56 -> 57; 66 while it is open
// elsewhere) with the client's counter rules; a container supply (type 4)
// keeps its own money and objects (given with 208 -> 209, taken with 206 ->
// 207, shown by 203, which the server's supply opening asks for here).
// docs/stand-in-game-server.md gives its choices.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/net/GameNetworkPackets/GamePackets.h"
#include "platform/types.h"

struct StandInObjectType;

class StandInTrades {
public:
    using SendFn = std::function<void(DWORD player, WORD type, const std::vector<BYTE>& payload)>;
    using ReportFn = std::function<void(const std::string& line)>;
    // What the server keeps of a player: its nick, room, inventory and money.
    struct Holdings {
        std::string nick;
        DWORD mapId = 0;
        std::vector<GameObjectEntry>* inventory = nullptr;
        DWORD* money = nullptr;
    };
    using HoldingsFn = std::function<std::optional<Holdings>(DWORD player)>;
    using ObjectFn = std::function<const StandInObjectType*(WORD id)>;
    // A player's status shown to its room: hosting (14 market, 20 bet) or
    // joining (13, 19) the activity of a host, 0 once it ended.
    using StatusFn = std::function<void(DWORD player, BYTE status, DWORD host)>;

    StandInTrades(SendFn send, ReportFn report, HoldingsFn holdings, ObjectFn object, StatusFn status,
                  WORD baseBankSize, WORD maxBags)
        : send_(std::move(send)), report_(std::move(report)), holdings_(std::move(holdings)),
          object_(std::move(object)), status_(std::move(status)), baseBankSize_(baseBankSize), maxBags_(maxBags) {}

    // A client packet (already checked by the packet table): true when it was
    // one of these (a close or chat line of another chat, and a supply packet
    // without a container open, are left to the server).
    bool Packet(DWORD player, DWORD type, const BYTE* data, DWORD size);
    // The player left: its market or bet ends, its bank and container close.
    void Left(DWORD player);
    // A container supply opens for the player: its contents as they are now
    // (the supply's own the first time).
    void OpenContainer(DWORD player, WORD supplyId, DWORD money, const std::vector<GameObjectEntry>& first,
                       SupplyOpenedPacket& opened);
    // The rolls the next bet gives its players in order (default: 3, then 5, 1, ...).
    void SetRolls(std::vector<WORD> rolls) { rolls_ = std::move(rolls); }

    // A bank or a container as the server keeps it.
    struct Store {
        DWORD money = 0;
        std::vector<GameObjectEntry> objects;
    };
    Store BankOf(const std::string& nick) const;
    Store ContainerOf(WORD supplyId) const;

private:
    struct Market {
        bool bet = false;
        std::vector<DWORD> players;  // host first
        std::vector<MarketOffer> offers;
        std::vector<DWORD> pressed;
        bool completed = false;
    };
    Market* MarketOf(DWORD player);
    void Invite(DWORD player, DWORD other, bool bet);
    void Place(DWORD player, const BYTE* data, DWORD size);
    void Press(DWORD player, DWORD host);
    void Close(DWORD player, DWORD host, bool left);
    void Complete(Market& m);
    // The market's players free again (all but one that left).
    void Ended(const Market& m, DWORD left);
    void SendAll(const Market& m, WORD type, const std::vector<BYTE>& payload) const;
    // Units into or out of the player's holdings (money by id 1); false when not held.
    bool Take(const Holdings& h, WORD id, DWORD count, DWORD* value);
    void Give(const Holdings& h, WORD id, DWORD count, DWORD value);
    void BankPacket(DWORD player, DWORD type, const BYTE* data, DWORD size);
    void ContainerPacket(DWORD player, DWORD type, const BYTE* data, DWORD size);

    SendFn send_;
    ReportFn report_;
    HoldingsFn holdings_;
    ObjectFn object_;
    StatusFn status_;
    WORD baseBankSize_, maxBags_;
    std::map<DWORD, DWORD> invitations_;  // inviter -> the player invited (a market: + bet flag below)
    std::map<DWORD, bool> invitedToBet_;
    std::map<DWORD, Market> markets_;      // by host
    std::map<std::string, Store> banks_;   // by nick
    std::map<DWORD, std::string> bankOpen_;  // player -> its nick while its bank is open
    std::map<WORD, Store> containers_;
    std::map<DWORD, WORD> containerOpen_;  // player -> the container it has open
    std::vector<WORD> rolls_{3, 5, 1, 2, 4, 6};
};
