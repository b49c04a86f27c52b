#pragma once
// The stand-in game server's shops, quest givers and combinators: what a
// player buys (206 -> 207) and sells (208 -> 209) at a shop at the prices the
// client shows, the objects a quest asks for delivered and its reward given,
// the objects a combinator turns into its product. The server's inventory and
// money of the player are the ones changed; the server is the authority, the
// client only shows. docs/stand-in-game-server.md gives its choices.

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/net/GameNetworkPackets/GamePackets.h"
#include "platform/types.h"
#include "room_content.h"

class StandInSupplies {
public:
    using SendFn = std::function<void(DWORD player, WORD type, const std::vector<BYTE>& payload)>;
    using ReportFn = std::function<void(const std::string& line)>;
    StandInSupplies(const std::vector<StandInObjectType>& catalogue, const StandInContent& content, SendFn send,
                    ReportFn report)
        : catalogue_(catalogue), content_(content), send_(std::move(send)), report_(std::move(report)) {}

    // What the server keeps of the player that these packets change.
    struct Holder {
        std::string nick;
        std::vector<GameObjectEntry>* inventory;
        DWORD* money;
        WORD bargain;  // the character's bargaining value (the sixth attribute, record 75)
    };

    // The supply types handled here: 0 shop, 1 quest, 2 combinator.
    static bool Handles(BYTE supplyType) { return supplyType <= 2; }
    // The entries of SUPPLYOPENED (203) for such a supply: a shop's catalogue
    // (one unit each); a quest giver's and a combinator's give list starts empty.
    static std::vector<GameObjectEntry> OpeningEntries(const StandInSupply& supply);
    // A client packet while the player has that supply open (already checked
    // by the packet table): true when it was 206 or 208 for a supply handled here.
    bool Packet(DWORD player, Holder holder, WORD openSupply, DWORD type, const BYTE* data, DWORD size);

    // The prices the client shows, computed the same way: base x (1.5 - v/250)
    // (v taken at 375 above it) and base x (v/250 + 0.5) truncated, x 0.5.
    static DWORD BuyPrice(DWORD base, WORD bargain);
    static DWORD SellPrice(DWORD base, WORD bargain);

private:
    const StandInObjectType* Object(WORD id) const;
    void Buy(DWORD player, Holder& h, const StandInSupply& shop, const BYTE* data, DWORD size);
    void Sell(DWORD player, Holder& h, const StandInSupply& shop, const BYTE* data, DWORD size);
    void Deliver(DWORD player, Holder& h, const StandInSupply& quest, const std::vector<GameObjectEntry>& given);
    void AskReward(DWORD player, Holder& h, const StandInSupply& quest, WORD reward);
    void Combine(DWORD player, Holder& h, const StandInSupply& combinator, const std::vector<GameObjectEntry>& given);
    // Takes a recipe's (or a quest's) objects when the given list and the
    // inventory both hold them; what was taken, or nothing.
    static bool Covers(const std::vector<GameObjectEntry>& given, const std::vector<GameObjectEntry>& inventory,
                       const StandInSupplyObject& wanted);
    void Result(DWORD player, WORD type, WORD supply, const Holder& h, WORD code,
                const std::vector<GameObjectEntry>& objects) const;

    const std::vector<StandInObjectType>& catalogue_;
    const StandInContent& content_;
    SendFn send_;
    ReportFn report_;
    std::set<std::pair<std::string, WORD>> questsDone_;  // nick, the quest's reward object
};
