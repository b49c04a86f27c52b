#include "game_server_fight.h"

#include <algorithm>
#include <cstring>

#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameCombat/FightPackets.h"
#include "client/net/GameNetworkPackets.h"

namespace {

constexpr BYTE kStatusHost = 16, kStatusJoiner = 15;
// Added to a fight's id to give its action id, so fight 1 has 257. The action id goes out with the
// status, and Join looks a fight up by it.
constexpr WORD kFirstActionId = 0x100;

template <class T>
std::vector<BYTE> Write(const T& record) {
    std::vector<BYTE> out;
    WritePacket(record, out);
    return out;
}

// The lowest byte comes first, and the four bytes must be there: nothing here checks the length.
DWORD U32At(const BYTE* d) {
    return static_cast<DWORD>(d[0]) | static_cast<DWORD>(d[1]) << 8 | static_cast<DWORD>(d[2]) << 16 |
           static_cast<DWORD>(d[3]) << 24;
}

// Whether a fighter still takes part. Of the states set in this code, 1 is fallen, 2 escaped and 4
// dropped; none of these gets a turn, can be struck or keeps a team in the fight.
bool Standing(BYTE state) { return state == 0 || state == 3; }

// Two lowercase digits a byte with a space between: the bytes 10 and 255 give "0a ff".
std::string Hex(const BYTE* data, DWORD size) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (DWORD i = 0; i < size; ++i) {
        if (i) out += ' ';
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

}  // namespace

bool StandInFights::InFight(DWORD player) const { return FightOf(player) != nullptr; }

// Finds a fight only while the player stands in it. Someone who has fallen counts as free, even if
// the others fight on. Mobs are left out by kind, as their ids could equal a player's.
StandInFights::Fight* StandInFights::FightOf(DWORD player) {
    for (Fight& f : fights_)
        for (const Fighter& x : f.fighters)
            if (x.kind == 0 && x.id == player && Standing(x.state)) return &f;
    return nullptr;
}
// The cast lets both forms share one search; the search itself changes nothing.
const StandInFights::Fight* StandInFights::FightOf(DWORD player) const {
    return const_cast<StandInFights*>(this)->FightOf(player);
}

// Null once CheckEnd has removed the fight. An id is a sure way back to a fight, while an erase
// shifts the later ones to other places in the vector.
StandInFights::Fight* StandInFights::Live(DWORD id) {
    for (Fight& f : fights_)
        if (f.id == id) return &f;
    return nullptr;
}

StandInFights::Fighter* StandInFights::BySlot(Fight& f, BYTE slot) {
    for (Fighter& x : f.fighters)
        if (x.slot == slot) return &x;
    return nullptr;
}

// Unlike FightOf, this ignores the fighter's state and finds the fallen too.
StandInFights::Fighter* StandInFights::PlayerFighter(Fight& f, DWORD player) {
    for (Fighter& x : f.fighters)
        if (x.kind == 0 && x.id == player) return &x;
    return nullptr;
}

// The fallen still see the fight go on; the escaped and dropped hear nothing more. A caller who
// changes a fighter's state to one of those before calling has thereby left it out.
void StandInFights::ToPlayers(const Fight& f, WORD type, const std::vector<BYTE>& payload, DWORD except) const {
    for (const Fighter& x : f.fighters)
        if (x.kind == 0 && x.id != except && x.state != 2 && x.state != 4) hooks_.send(x.id, type, payload);
}

// The state is passed in rather than taken from x, since Open and the news of a joiner show a
// fighter as fresh. For a mob, facts keeps its default values.
std::vector<BYTE> StandInFights::EntryOf(const Fight& f, const Fighter& x, BYTE state) const {
    FighterEntry e;
    e.slot = x.slot;
    e.kind = x.kind;
    e.netId = x.id;
    e.npcId = x.npcId;
    PlayerFacts facts;
    if (x.kind == 0 && hooks_.player(x.id, facts)) std::memcpy(e.aspect, facts.aspect, sizeof e.aspect);
    e.maxHitPoints = x.maxHitPoints;
    e.hitPoints = x.hitPoints;
    auto xp = experience_.find(x.id);
    e.experience = x.kind == 0 && xp != experience_.end() ? xp->second : 0.0f;
    e.state = state;
    // Compares addresses, so x must be an element of f.fighters; a copy would never count as being
    // in turn.
    const bool inTurn = f.turn >= 0 && &f.fighters[f.turn] == &x;
    e.attacks = inTurn ? kTurnAttacks : 0;
    e.actionPoints = inTurn ? kTurnPoints : 0;
    e.team = x.team;
    e.turnFlags = inTurn ? kTurnFlags : 0;
    e.classNumber = facts.classIndex;
    std::vector<BYTE> out;
    WritePacket(e, out);
    return out;
}

// The first switch holds what can be asked without a fight: opening, joining and stealing. The
// rest needs a fight in which the player still stands.
bool StandInFights::Packet(DWORD player, DWORD type, const BYTE* data, DWORD size) {
    switch (type) {
    case ClientGamePacket::OPENFIGHT: Open(player, U32At(data), false); return true;
    case ClientGamePacket::OPENFIGHTBOT: Open(player, U32At(data), true); return true;
    case ClientGamePacket::JOINFIGHT: {
        JoinFightPacket j;
        ReadPacket(data, size, j);
        Join(player, j.actionId, j.team);
        return true;
    }
    case ClientGamePacket::STEALPLAYER: {
        const DWORD victim = U32At(data);
        PlayerFacts thief, robbed;
        // A theft needs two different, known players on the same map, a map other than 0, and
        // neither of them fighting.
        const bool met = hooks_.player(player, thief) && hooks_.player(victim, robbed) && thief.mapId &&
                         thief.mapId == robbed.mapId && victim != player && !InFight(player) && !InFight(victim);
        GameObjectEntry taken{};
        // A successful theft is remembered as the pair of thief and victim, so the same thief
        // fails with that victim from then on, while another thief may still succeed.
        const bool onGuard = std::find(robbed_.begin(), robbed_.end(), std::make_pair(player, victim)) != robbed_.end();
        // Taking the object comes last in the condition: it is reached only when all else allows
        // the theft, so a failed attempt takes nothing.
        if (met && !onGuard && hooks_.takeFirstObject(victim, taken)) {
            robbed_.emplace_back(player, victim);
            hooks_.giveObject(player, taken);
            const std::vector<BYTE> out = Write(ObjectStolenPacket{player, victim, taken.type, taken.count, taken.value});
            hooks_.send(player, ServerGamePacket::OBJECTSTOLEN, out);
            hooks_.send(victim, ServerGamePacket::OBJECTSTOLEN, out);
            Report("theft " + thief.nick + " " + robbed.nick + " took " + std::to_string(taken.type) + " " +
                   std::to_string(taken.count));
        } else {
            const std::vector<BYTE> out = Write(StealPairPacket{player, victim});
            hooks_.send(player, ServerGamePacket::FAILEDTOSTEAL, out);
            // The victim hears of a failure only if the two had really met. The second packet
            // names the pair the other way round, victim first.
            if (met) {
                hooks_.send(victim, ServerGamePacket::FAILEDTOSTEAL, out);
                hooks_.send(victim, ServerGamePacket::STEALNOTICE, Write(StealPairPacket{victim, player}));
            }
            Report("theft " + thief.nick + " failed");
        }
        return true;
    }
    default: break;
    }
    Fight* f = FightOf(player);
    if (!f) {
        // These four make sense only in a fight, so outside one they are reported and count as
        // handled; other types are left to the caller.
        switch (type) {
        case ClientGamePacket::FIGHTCHAT: case ClientGamePacket::FIGHTDOATTACK: case ClientGamePacket::FIGHTPASSTURN:
        case ClientGamePacket::ESCAPEFROMFIGHT:
            Report("fight refused " + std::to_string(type) + ": not fighting");
            return true;
        default: return false;
        }
    }
    Fighter* me = PlayerFighter(*f, player);
    // Noted now, because the escape below needs it after the fight may have been removed.
    const bool inTurn = f->turn >= 0 && &f->fighters[f->turn] == me;
    switch (type) {
    case ClientGamePacket::FIGHTCHAT: {
        FightStringPacket s{me->slot, reinterpret_cast<const char*>(data)};
        ToPlayers(*f, ServerGamePacket::FIGHTSTRING, Write(s), player);
        return true;
    }
    case ClientGamePacket::FIGHTDOATTACK: {
        FightAttackPacket a;
        ReadPacket(data, size, a);
        Report("fight packet " + me->name + " 131 " + Hex(data, size));
        if (!inTurn) {
            Report("fight refused attack: not " + me->name + "'s turn");
            return true;
        }
        Attack(*f, *me, a.target, a.object, a.mode);
        return true;
    }
    case ClientGamePacket::FIGHTPASSTURN:
        if (inTurn) NextTurn(*f);
        else Report("fight refused pass: not " + me->name + "'s turn");
        return true;
    case ClientGamePacket::ESCAPEFROMFIGHT: {
        // The state is set before anything is sent or checked: ToPlayers then skips the escaper,
        // who gets its own copy below, and CheckEnd no longer counts it as standing.
        me->state = 2;
        Report("fight escaped " + me->name);
        const BYTE slot = me->slot;
        ToPlayers(*f, ServerGamePacket::FIGHTERESCAPED, std::vector<BYTE>{slot});
        hooks_.send(player, ServerGamePacket::FIGHTERESCAPED, std::vector<BYTE>{slot});
        hooks_.status(player, 0, 0);
        // A fight that ends with the escape gives no more turns.
        const DWORD id = f->id;
        CheckEnd(*f);
        // If the fight goes on and it was the escaper's turn, the turn moves on; otherwise the
        // fighter in turn keeps it.
        if (Fight* left = Live(id); left && inTurn) NextTurn(*left);
        return true;
    }
    default: return false;
    }
}

// Builds the fight apart and adds it to the list after both sides have passed their checks, so a
// refusal leaves nothing behind but a skipped fight number.
void StandInFights::Open(DWORD host, DWORD opponent, bool mob) {
    PlayerFacts h;
    if (!hooks_.player(host, h) || !h.mapId || InFight(host)) return Report("fight refused open: host not free");
    Fight f;
    f.id = nextFight_++;
    f.actionId = static_cast<WORD>(kFirstActionId + f.id);
    f.mapId = h.mapId;
    // The host takes slot 0 and team 0, the opponent slot 1 and team 1; kind is 0 for a player and
    // 1 for a mob. Both start with hit points, but only the host is given a turn.
    f.fighters.push_back({0, 0, 0, host, 0, h.nick, h.hitPoints, h.maxHitPoints, 0, 0, 0, 0});
    if (mob) {
        WORD aspect = 0;
        std::string name;
        if (!hooks_.mob(h.mapId, opponent, aspect, name)) return Report("fight refused open: no mob " + std::to_string(opponent));
        f.fighters.push_back({1, 1, 1, opponent, aspect, name, kMobHitPoints, kMobHitPoints, 0, 0, 0, 0});
    } else {
        PlayerFacts o;
        if (opponent == host || !hooks_.player(opponent, o) || o.mapId != h.mapId || InFight(opponent))
            return Report("fight refused open: opponent not free");
        f.fighters.push_back({1, 1, 0, opponent, 0, o.nick, o.hitPoints, o.maxHitPoints, 0, 0, 0, 0});
    }
    f.turn = 0;
    f.turnStart = now_;
    f.fighters[0].points = kTurnPoints;
    f.fighters[0].attacks = kTurnAttacks;
    hooks_.status(host, kStatusHost, f.actionId);
    if (!mob) hooks_.status(opponent, kStatusJoiner, f.actionId);
    fights_.push_back(f);
    // The list holds a copy of f. From here on the listed fight is used, as EntryOf finds the
    // fighter in turn by its address.
    Fight& live = fights_.back();
    JoinedToFightPacket p;
    p.fightId = live.id;
    p.turnSlot = live.fighters[0].slot;
    std::vector<std::vector<BYTE>> entries;
    for (const Fighter& x : live.fighters) {
        FighterEntry e;
        // EntryOf gives finished bytes, which are read back into a record because the packet takes
        // its entries in that form.
        const std::vector<BYTE> bytes = EntryOf(live, x, 0);
        ReadPacket(bytes.data(), bytes.size(), e);
        p.entries.push_back(e);
    }
    for (const Fighter& x : live.fighters) {
        p.names.push_back({x.name.c_str()});
        p.seconds.push_back({""});
    }
    ToPlayers(live, ServerGamePacket::JOINEDTOFIGHT, Write(p));
    Report("fight " + std::to_string(live.id) + " open " + h.nick + " " + live.fighters[1].name + " action " +
           std::to_string(live.actionId));
}

void StandInFights::Join(DWORD player, WORD actionId, BYTE team) {
    PlayerFacts j;
    auto f = std::find_if(fights_.begin(), fights_.end(), [&](const Fight& x) { return x.actionId == actionId; });
    // The fight must be on the player's own map. Team numbers stop at 3 because CheckEnd counts
    // standing fighters in an array of four.
    if (f == fights_.end() || team > 3 || !hooks_.player(player, j) || j.mapId != f->mapId || InFight(player))
        return Report("fight refused join");
    BYTE slot = 0;
    // The newcomer gets the number above the highest in use, counting fallen and gone fighters
    // too: after 0 and 1 comes 2.
    for (const Fighter& x : f->fighters) slot = std::max<BYTE>(slot, static_cast<BYTE>(x.slot + 1));
    f->fighters.push_back({slot, team, 0, player, 0, j.nick, j.hitPoints, j.maxHitPoints, 0, 0, 0, 0});
    hooks_.status(player, kStatusJoiner, f->actionId);
    const Fighter& joined = f->fighters.back();
    // The others hear of the newcomer; the newcomer gets the whole fight.
    std::vector<BYTE> out = EntryOf(*f, joined, 0);
    // After the entry come the name, the zero that ends it, and a second zero that stands for an
    // empty string, the same pair that the full packet keeps in names and seconds.
    out.insert(out.end(), joined.name.begin(), joined.name.end());
    out.push_back(0);
    out.push_back(0);
    ToPlayers(*f, ServerGamePacket::FIGHTERJOINED, out, player);
    JoinedToFightPacket p;
    p.fightId = f->id;
    p.turnSlot = f->fighters[f->turn].slot;
    for (const Fighter& x : f->fighters) {
        FighterEntry e;
        // Here the real state is given, so the newcomer sees who has already fallen or gone.
        const std::vector<BYTE> bytes = EntryOf(*f, x, x.state);
        ReadPacket(bytes.data(), bytes.size(), e);
        p.entries.push_back(e);
        p.names.push_back({x.name.c_str()});
        p.seconds.push_back({""});
    }
    hooks_.send(player, ServerGamePacket::JOINEDTOFIGHT, Write(p));
    Report("fight " + std::to_string(f->id) + " joined " + j.nick + " team " + std::to_string(team) + " slot " +
           std::to_string(slot));
}

// Strikes one blow and works out its result by counting, not by chance, so the same sequence of
// blows gives the same outcome. A blow doesn't pass the turn: a player may strike again while the
// points last.
void StandInFights::Attack(Fight& f, Fighter& a, BYTE targetSlot, WORD object, BYTE mode) {
    if (mode == 4) {  // reserve: the points are kept for nothing here, the turn passes
        Report("fight reserve " + a.name);
        return NextTurn(f);
    }
    Fighter* t = BySlot(f, targetSlot);
    // A player pays the object's own cost; bare hands and mobs pay 1.
    const BYTE cost = a.kind == 0 && object ? hooks_.objectCost(object) : 1;
    // An unknown target, one no longer standing or too few points end the attempt before anything
    // is spent.
    if (!t || !Standing(t->state) || a.points < cost) {
        Report("fight refused attack: target " + std::to_string(targetSlot) + " points " + std::to_string(a.points));
        return;
    }
    a.points = static_cast<BYTE>(a.points - cost);
    AttackDonePacket r;
    r.attacker = a.slot;
    r.target = t->slot;
    r.object = object;
    r.heldAfter = object;
    ++a.blows;
    // Blows land on the hit places in turn; a piece worn there stays as it is.
    r.equipmentSlot = static_cast<BYTE>(a.blows % 7);
    PlayerFacts struck;
    if (t->kind == 0 && hooks_.player(t->id, struck)) r.newEquipment = struck.worn[r.equipmentSlot];
    // Neither mode does damage. Mode 1 gives 4 on odd blows and 5 on even ones, mode 2 gives 6 and
    // 7, so a second blow in mode 2 results in 7.
    if (mode == 1 || mode == 2) {
        r.result = static_cast<BYTE>((mode == 1 ? 4 : 6) + (a.blows % 2 == 0 ? 1 : 0));
        r.newHitPoints = t->hitPoints;
    } else if (a.blows % 3 == 0) {
        r.result = 8;  // dodged
        r.newHitPoints = t->hitPoints;
    } else {
        r.result = 1;
        r.damage = a.kind == 1 ? kMobDamage : object ? kWeaponDamage : kHandDamage;
        // Hit points stop at 0: a fighter with 4 left who takes 10 has 0, falls, and the attacker
        // is credited.
        t->hitPoints = std::max(0, t->hitPoints - r.damage);
        r.newHitPoints = t->hitPoints;
        if (t->hitPoints == 0) {
            t->state = 1;
            r.credited = a.slot;
            if (t->kind == 1) hooks_.mobFell(f.mapId, t->id);
        }
    }
    ToPlayers(f, ServerGamePacket::ATTACKDONE, Write(r));
    Report("fight attack " + a.name + " " + std::to_string(t->slot) + " " + std::to_string(r.damage) + " " +
           std::to_string(r.result) + " hp " + std::to_string(t->hitPoints));
    // Comes last because it may remove the fight, after which f, a and t must not be touched.
    CheckEnd(f);
}

// Goes round from the fighter after the current one and gives the turn to the first who stands.
// With three fighters and turn 2, it tries 0, 1, then 2 itself, so a lone standing fighter gets
// the turn back. If nobody stands, the turn stays as it was.
void StandInFights::NextTurn(Fight& f) {
    if (f.fighters.empty()) return;
    const std::size_t n = f.fighters.size();
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t i = (static_cast<std::size_t>(f.turn) + k) % n;
        if (!Standing(f.fighters[i].state)) continue;
        f.turn = static_cast<int>(i);
        f.turnStart = now_;
        Fighter& x = f.fighters[i];
        x.points = kTurnPoints;
        x.attacks = kTurnAttacks;
        ToPlayers(f, ServerGamePacket::FIGHTTURNPASSED,
                  Write(TurnPassedPacket{0, x.slot, kTurnPoints, kTurnAttacks, kTurnFlags}));
        Report("fight turn " + x.name + " " + std::to_string(x.slot));
        return;
    }
}

// Does nothing while two or more teams have someone standing. Otherwise it announces the winner,
// pays out, and removes the fight, so the caller's reference is dead afterwards.
void StandInFights::CheckEnd(Fight& f) {
    int standing[4] = {};
    for (const Fighter& x : f.fighters)
        if (Standing(x.state)) ++standing[x.team];
    // 255 remains when nobody is left standing. No fighter has that team, so nobody is paid and
    // the fallen of all teams are counted.
    int teams = 0, winner = 255;
    for (int t = 0; t < 4; ++t)
        if (standing[t]) {
            ++teams;
            winner = t;
        }
    if (teams > 1) return;
    ToPlayers(f, ServerGamePacket::FIGHTEND, std::vector<BYTE>{static_cast<BYTE>(winner)});
    Report("fight " + std::to_string(f.id) + " end " + std::to_string(winner));
    int fallen = 0;
    bool mobFell = false;
    // Only the beaten count; those who escaped or dropped out earn the winners nothing.
    for (const Fighter& x : f.fighters)
        if (x.team != winner && x.state == 1) {
            ++fallen;
            mobFell = mobFell || x.kind == 1;
        }
    const Fighter* looter = nullptr;
    for (const Fighter& x : f.fighters) {
        // Mobs have nothing to settle, and a dropped player is no longer there to settle with.
        if (x.kind != 0 || x.state == 4) continue;
        PlayerFacts facts;
        if (!hooks_.player(x.id, facts)) continue;
        if (x.team == winner && Standing(x.state)) {
            float& xp = experience_[x.id];
            const float before = xp;
            // Each standing winner gets the full sum, not a share: two fallen bring 100 experience
            // and 20 money to every one of them. A player's first win starts from the 0 that the
            // map creates.
            xp += 50.0f * static_cast<float>(fallen);
            const DWORD money = facts.money + 10u * static_cast<DWORD>(fallen);
            FightExperiencePacket e;
            e.experience = xp;
            e.money = static_cast<std::int32_t>(money);
            e.maxHitPoints = x.maxHitPoints;
            e.levelChanged = LevelFromExperience(xp) != LevelFromExperience(before);
            // The client writes these two into the character's record: the values it has.
            e.record334 = facts.capacity;
            e.record336 = facts.byte336;
            hooks_.send(x.id, ServerGamePacket::EXP, Write(e));
            hooks_.settle(x.id, x.hitPoints, money);
            // The first standing winner in fighter order takes the mob's loot; its pointer is good
            // until the erase at the end.
            if (!looter) looter = &x;
        } else {
            // Losers and fallen winners keep their money and leave with at least 1 hit point.
            hooks_.settle(x.id, std::max(1, x.hitPoints), facts.money);
        }
        hooks_.status(x.id, 0, 0);
    }
    if (mobFell && looter) {
        hooks_.send(looter->id, ServerGamePacket::GOTLOOT, Write(GotLootPacket{kMobLoot, 1, 0}));
        hooks_.giveObject(looter->id, GameObjectEntry{kMobLoot, 1, 0});
        ToPlayers(f, ServerGamePacket::FIGHTERGOTLOOT, Write(FighterGotLootPacket{looter->slot, kMobLoot, {}}),
                  looter->id);
        Report("fight loot " + looter->name + " " + std::to_string(kMobLoot));
    }
    // Copied because remove_if moves the fights about while it compares, and f refers into that
    // same list.
    const DWORD id = f.id;
    fights_.erase(std::remove_if(fights_.begin(), fights_.end(), [&](const Fight& x) { return x.id == id; }),
                  fights_.end());
}

// The player counts as dropped rather than escaped: it gets no packet, and CheckEnd passes over it
// when settling. A player who isn't standing in a fight is ignored.
void StandInFights::Left(DWORD player) {
    Fight* f = FightOf(player);
    if (!f) return;
    Fighter* me = PlayerFighter(*f, player);
    const bool inTurn = &f->fighters[f->turn] == me;
    me->state = 4;
    Report("fight dropped " + me->name);
    ToPlayers(*f, ServerGamePacket::FIGHTERDROPPED, std::vector<BYTE>{me->slot});
    // Kept for the check below, as in an escape: the turn moves on only if the fight is still
    // there and the leaver held it.
    const DWORD id = f->id;
    CheckEnd(*f);
    if (Fight* left = Live(id); left && inTurn) NextTurn(*left);
}

// Turns clock readings into steps for Advance. The first call only sets the starting point. With a
// last reading of 4294967290 and a new one of 10, the step is 16.
void StandInFights::Follow(DWORD now) {
    // Unsigned: a clock that wrapped still gives the time since the last call.
    const DWORD elapsed = followed_ ? now - *followed_ : 0;
    followed_ = now;
    if (elapsed) Advance(elapsed);
}

void StandInFights::Advance(DWORD ms) {
    now_ += ms;
    // The size is read anew each time, since a mob's blow may end a fight and shorten the list.
    // However large the step, a fight moves on by at most one turn in a call, because NextTurn
    // sets the turn's start to the present.
    for (std::size_t i = 0; i < fights_.size(); ++i) {
        Fight& f = fights_[i];
        if (f.turn < 0) continue;
        Fighter& x = f.fighters[f.turn];
        // A mob waits one second before it acts, and passes even if it finds nobody to strike.
        if (x.kind == 1 && now_ - f.turnStart >= 1000) {
            // A mob strikes the first standing player of another team, then passes.
            auto target = std::find_if(f.fighters.begin(), f.fighters.end(), [&](const Fighter& y) {
                return y.kind == 0 && y.team != x.team && Standing(y.state);
            });
            // Taken before the blow, which may remove the fight and leave f and x dead; the turn
            // is passed only if Live still finds it.
            const DWORD id = f.id;
            if (target != f.fighters.end()) Attack(f, x, target->slot, 0, 0);
            if (Fight* still = Live(id)) NextTurn(*still);
        } else if (x.kind == 0 && now_ - f.turnStart >= static_cast<DWORD>(turnSeconds_) * 1000u + 2000u) {
            Report("fight timeout " + x.name);
            // A player is given two seconds beyond the turn's length: with turnSeconds_ at 30, the
            // turn is lost after 32000 milliseconds.
            NextTurn(f);
        }
    }
}
