#pragma once
// The stand-in game server's fights and thefts. A player opens a fight
// against another player of its room (OPENFIGHT) or a mob of it
// (OPENFIGHTBOT); a third player joins it from its hot zone (JOINFIGHT); the
// fighters take turns in slot order, attack (FIGHTDOATTACK), pass (133),
// talk (129), escape (135) or drop out by leaving the server; the fight ends
// when one team alone stands, with experience, money and a mob's loot for the
// winners. A theft (STEALPLAYER) takes the victim's first object, unless the
// victim holds none or that thief robbed it before (it is on guard now).
// Time is a clock of its own: Advance moves it, so a test decides when a mob
// strikes and when a silent player's turn runs out; Follow makes it keep
// pace with a real clock (the server program's).
// docs/stand-in-game-server.md ("Fights and thefts") gives the rules.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/net/GameNetworkPackets/GamePackets.h"
#include "platform/types.h"

class StandInFights {
public:
    // What the fights read and change of the server's players and rooms.
    struct PlayerFacts {
        std::string nick;
        DWORD mapId = 0;  // 0: in no room
        BYTE aspect[11] = {};
        std::int32_t hitPoints = 0, maxHitPoints = 0;
        BYTE classIndex = 0;
        DWORD money = 0;
        WORD capacity = 0;  // the record's u16 at 334 and byte at 336, which EXP sets again
        BYTE byte336 = 0;
        WORD worn[7] = {};  // the pieces worn on the seven hit places (head, chest, legs, feet, arms, hands, waist)
    };
    struct Hooks {
        std::function<void(DWORD player, WORD type, const std::vector<BYTE>& payload)> send;
        std::function<void(const std::string& line)> report;
        std::function<bool(DWORD player, PlayerFacts& out)> player;        // false: not playing
        // false: no such mob there (or a corpse); its aspect and its NPC type's name
        std::function<bool(DWORD mapId, DWORD mob, WORD& aspectId, std::string& name)> mob;
        std::function<void(DWORD mapId, DWORD mob)> mobFell;  // the mob lies dead in its room now
        std::function<void(DWORD player, std::int32_t hitPoints, DWORD money)> settle;  // at the fight's end
        std::function<void(DWORD player, BYTE status, WORD actionId)> status;           // to the player's room
        std::function<bool(DWORD victim, GameObjectEntry& taken)> takeFirstObject;      // false: it holds none
        std::function<void(DWORD thief, const GameObjectEntry& object)> giveObject;
        std::function<BYTE(WORD object)> objectCost;  // action points of a use
    };
    // Mob fighters hit this hard; every third blow of a fighter is dodged.
    static constexpr std::int32_t kHandDamage = 12, kWeaponDamage = 20, kMobDamage = 7;
    static constexpr BYTE kTurnPoints = 4, kTurnAttacks = 2;
    static constexpr WORD kTurnFlags = 0x11;  // treachery and reserve allowed
    static constexpr WORD kMobLoot = 2;       // the object a fallen mob leaves
    static constexpr std::int32_t kMobHitPoints = 20;

    StandInFights(Hooks hooks, WORD turnSeconds) : hooks_(std::move(hooks)), turnSeconds_(turnSeconds) {}

    // A client packet (already checked by the packet table): true when it is one of these.
    bool Packet(DWORD player, DWORD type, const BYTE* data, DWORD size);
    // The player left the server: it drops out of its fight.
    void Left(DWORD player);
    // The fight clock moves on: mobs in turn strike, turns that ran out pass.
    void Advance(DWORD ms);
    // The fight clock keeps pace with a clock read now (ms): it moves on by
    // the time since the last call; the first call only takes the time.
    void Follow(DWORD now);
    bool InFight(DWORD player) const;

private:
    struct Fighter {
        BYTE slot = 0;
        BYTE team = 0;
        BYTE kind = 0;  // 0 player, 1 mob
        DWORD id = 0;   // player id or mob id
        WORD npcId = 0;
        std::string name;
        std::int32_t hitPoints = 0, maxHitPoints = 0;
        BYTE state = 0;  // 0 fighting, 1 down, 2 escaped, 4 dropped
        int blows = 0;
        BYTE points = 0, attacks = 0;
    };
    struct Fight {
        DWORD id = 0;
        WORD actionId = 0;
        DWORD mapId = 0;
        std::vector<Fighter> fighters;
        int turn = -1;  // index into fighters
        DWORD turnStart = 0;
        std::map<DWORD, std::int32_t> experience;  // players' experience as the fight knows it
    };

    Fight* Live(DWORD id);  // the fight of that id if it goes on, or null
    Fight* FightOf(DWORD player);
    const Fight* FightOf(DWORD player) const;
    Fighter* BySlot(Fight& f, BYTE slot);
    Fighter* PlayerFighter(Fight& f, DWORD player);
    void Open(DWORD host, DWORD opponent, bool mob);
    void Join(DWORD player, WORD actionId, BYTE team);
    void Attack(Fight& f, Fighter& a, BYTE targetSlot, WORD object, BYTE mode);
    void NextTurn(Fight& f);
    void CheckEnd(Fight& f);
    void ToPlayers(const Fight& f, WORD type, const std::vector<BYTE>& payload, DWORD except = 0) const;
    std::vector<BYTE> EntryOf(const Fight& f, const Fighter& x, BYTE state) const;
    void Report(const std::string& line) const { hooks_.report(line); }

    Hooks hooks_;
    WORD turnSeconds_;
    DWORD now_ = 0;
    std::optional<DWORD> followed_;  // the followed clock's time at the last Follow
    DWORD nextFight_ = 1;
    std::vector<Fight> fights_;
    std::map<DWORD, float> experience_;  // player id -> experience won so far
    std::vector<std::pair<DWORD, DWORD>> robbed_;  // (thief, victim) of every theft that succeeded
};
