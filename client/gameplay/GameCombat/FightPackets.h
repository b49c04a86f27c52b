#pragma once
// The fight packets' records, read and written field by field (PacketIO.h):
// the client's handlers read them, the stand-in server writes them.

#include <vector>

#include "client/net/GameNetworkPackets/PacketIO.h"

// One fighter as the server describes it (40 bytes).
struct FighterEntry {
    static constexpr std::size_t kMinSize = 40;
    BYTE slot = 255;  // 255 names no fighter
    BYTE kind = 0;    // 0 a player, else an NPC or mob
    DWORD netId = 0;  // player id or mob server id
    WORD npcId = 0;
    BYTE unread[2] = {};
    BYTE aspect[11] = {};
    std::int32_t maxHitPoints = 0;
    std::int32_t hitPoints = 0;
    float experience = 0;
    BYTE state = 0;  // 0 fighting, 1 down, 2 escaped, 3 escaping, 4 dropped
    BYTE attacks = 0;
    BYTE actionPoints = 0;
    BYTE team = 0;  // 0..3
    WORD turnFlags = 0;
    BYTE classNumber = 0;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u8(r.slot); io.u8(r.kind); io.u32(r.netId); io.u16(r.npcId); io.bytes(r.unread); io.bytes(r.aspect);
        io.i32(r.maxHitPoints); io.i32(r.hitPoints); io.f32(r.experience); io.u8(r.state); io.u8(r.attacks);
        io.u8(r.actionPoints); io.u8(r.team); io.u16(r.turnFlags); io.u8(r.classNumber);
    }
};

// A NUL-terminated text as a list entry.
struct FightText {
    static constexpr std::size_t kMinSize = 1;
    const char* text = nullptr;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.text(r.text); }
};

// JOINEDTOFIGHT 124: fight id, the turn's slot, N entries, N names, N second texts.
struct JoinedToFightPacket {
    DWORD fightId = 0;
    BYTE turnSlot = 0;
    WORD count = 0;
    std::vector<FighterEntry> entries;
    std::vector<FightText> names, seconds;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u32(r.fightId); io.u8(r.turnSlot); io.count16(r.count, r.entries);
        const DWORD n = Count(r);
        io.items(r.entries, n); io.items(r.names, n); io.items(r.seconds, n);
    }

private:
    static DWORD Count(JoinedToFightPacket& r) { return r.count; }
    static DWORD Count(const JoinedToFightPacket& r) { return static_cast<DWORD>(r.entries.size()); }
};

// FIGHTERJOINED 125: one entry, its name and second text.
struct FighterJoinedPacket {
    FighterEntry entry;
    const char* name = nullptr;
    const char* second = nullptr;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { FighterEntry::Fields(io, r.entry); io.text(r.name); io.text(r.second); }
};

// FIGHTSTRING 130: the speaker's slot and the line.
struct FightStringPacket {
    BYTE slot = 0;
    const char* text = nullptr;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u8(r.slot); io.text(r.text); }
};

// FIGHTDOATTACK 131 (12 bytes): target slot, object, 8 bytes of nothing, mode.
struct FightAttackPacket {
    BYTE target = 0;
    WORD object = 0;
    BYTE unused[8] = {};
    BYTE mode = 0;  // 0 plain, 1 disarm, 2 taunt, 3 treachery, 4 reserve
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u8(r.target); io.u16(r.object); io.bytes(r.unused); io.u8(r.mode); }
};

// Results of ATTACKDONE that name an effect: 4 to 7 and 14, 15 are effects on
// their own (ApplyAttackEffect), 10 to 13 hits with a special wound. 0 (armour)
// and 8 (dodge) are the misses; any other value is a plain hit.
enum AttackResult : BYTE {
    ATTACK_DISARMSUCCESSFUL = 4,
    ATTACK_DISARMFAILED = 5,
    ATTACK_TAUNTSUCCESSFUL = 6,
    ATTACK_TAUNTFAILED = 7,
    ATTACK_STUN = 10,
    ATTACK_DEEPCUT = 11,
    ATTACK_BLEEDINGWOUND = 12,
    ATTACK_MORTALFIST = 13,
    ATTACK_DAMAGEOVERTIME = 14,
    ATTACK_WOUNDCLOSED = 15,
};

// ATTACKDONE 132 (25 bytes).
struct AttackDonePacket {
    BYTE attacker = 0, target = 0;
    WORD object = 0;
    std::int32_t damage = 0;
    BYTE equipmentSlot = 0;
    BYTE result = 0;
    WORD flags = 0;
    BYTE unread[4] = {};
    std::int32_t newHitPoints = 0;
    BYTE credited = 0;
    WORD heldAfter = 0;
    WORD newEquipment = 0;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.u8(r.attacker); io.u8(r.target); io.u16(r.object); io.i32(r.damage); io.u8(r.equipmentSlot);
        io.u8(r.result); io.u16(r.flags); io.bytes(r.unread); io.i32(r.newHitPoints); io.u8(r.credited);
        io.u16(r.heldAfter); io.u16(r.newEquipment);
    }
};

// FIGHTTURNPASSED 134 (6 bytes).
struct TurnPassedPacket {
    BYTE unread = 0;
    BYTE slot = 0, actionPoints = 0, attacks = 0;
    WORD flags = 0;  // bit 0 treachery, 1 escape blocked, 2 wounded, 3 weapons blocked, 4 reserve
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u8(r.unread); io.u8(r.slot); io.u8(r.actionPoints); io.u8(r.attacks); io.u16(r.flags); }
};

// Hitpoints 139 (8 bytes).
struct FightHitpointsPacket {
    std::int32_t maxHitPoints = 0, hitPoints = 0;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.i32(r.maxHitPoints); io.i32(r.hitPoints); }
};

// EXP 142 (20 bytes).
struct FightExperiencePacket {
    float experience = 0;
    WORD statPoints = 0, skillPoints = 0;
    std::int32_t money = 0, maxHitPoints = 0;
    BYTE levelChanged = 0;
    WORD record334 = 0;
    BYTE record336 = 0;
    template <class IO, class R>
    static void Fields(IO& io, R& r) {
        io.f32(r.experience); io.u16(r.statPoints); io.u16(r.skillPoints); io.i32(r.money); io.i32(r.maxHitPoints);
        io.u8(r.levelChanged); io.u16(r.record334); io.u8(r.record336);
    }
};

// GOTLOOT 148 (10 bytes).
struct GotLootPacket {
    WORD object = 0;
    std::int32_t count = 0, value = 0;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u16(r.object); io.i32(r.count); io.i32(r.value); }
};

// FIGHTERGOTLOOT 149 (11 bytes).
struct FighterGotLootPacket {
    BYTE slot = 0;
    WORD object = 0;
    BYTE unread[8] = {};
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u8(r.slot); io.u16(r.object); io.bytes(r.unread); }
};

// OBJECTSTOLEN 162 (18 bytes), FAILEDTOSTEAL 163 and 164 (8 bytes each).
struct ObjectStolenPacket {
    DWORD thief = 0, victim = 0;
    WORD object = 0;
    DWORD count = 0, value = 0;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.thief); io.u32(r.victim); io.u16(r.object); io.u32(r.count); io.u32(r.value); }
};
struct StealPairPacket {
    DWORD first = 0, second = 0;
    template <class IO, class R>
    static void Fields(IO& io, R& r) { io.u32(r.first); io.u32(r.second); }
};
