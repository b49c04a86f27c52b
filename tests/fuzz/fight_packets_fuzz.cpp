// The fight packets from a hostile server in any order, with the local
// player's attacks, turn passes and frames of the actors in between: fights
// joined over each other, fighters joining, escaping and dropping out, blows
// on slots nobody holds, teams and slots outside their tables, short and long
// payloads. Nothing may crash, leak or write past the fighter table. (A
// player joining knocked out needs a figure made from its looks, which ends
// the game when it cannot be made, as it must: those entries join standing.)
//
// Input: records of a pick byte, a length byte and that many payload bytes.
// Picks 0..3: JOINEDTOFIGHT, FIGHTERJOINED, 126, FIGHTSTRING; 4..15: the fight
// events of command types 30..41; 16: an attack on the record of the first
// payload byte (mode from the second); 17: a special; 18: a turn plan run;
// 19 and above: the turn's countdown and the actors' frame.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/world/entity.h"
#include "game_room.h"

namespace {

void Sink(UINT, WORD, const BYTE*, std::size_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GamePacketSinkHook = Sink;
    OwnPlayerId = 1;
    ClientEntity = game_room::NewEntity();
    ClientPlayerCom = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
    for (DWORD id = 2; id <= 4; ++id) AddPlayerCom(game_room::NewEntity(), PLAYERCOM_PLAYER, nullptr);
    game_room::AddMob(0x50);
    for (std::size_t at = 0; at + 2 <= size;) {
        const std::uint8_t pick = data[at];
        const std::size_t length = data[at + 1];
        at += 2;
        const std::size_t n = length < size - at ? length : size - at;
        std::vector<BYTE> payload(data + at, data + at + n);
        // A player who joins knocked out gets a figure made from its looks, and
        // a figure that cannot be made ends the game by design: the target has
        // no models to make one from, so such entries join standing instead.
        if (pick == 0 || pick == 1)
            for (std::size_t e = pick == 0 ? 7 : 0; e + 40 <= payload.size(); e += 40)
                if (payload[e + 1] == 0 && payload[e + 33] == 1) payload[e + 33] = 0;
        at += n;
        const BYTE* p = payload.data();
        const DWORD count = static_cast<DWORD>(payload.size());
        switch (pick) {
        case 0: NetMsg_JoinedToFight(p, count); break;
        case 1: NetMsg_FighterJoined(p, count); break;
        case 2: NetMsg_FightNotice(p, count); break;
        case 3: NetMsg_FightString(p, count); break;
        case 16:
            if (count >= 2) DoCombatAttack(static_cast<int>(p[0]) - 1, p[1] % 5);
            break;
        case 17:
            if (count >= 2) DoSpecialAttack(static_cast<int>(p[0]) - 1, p[1] % 4);
            break;
        case 18:
            if (count >= 1) AddTurnAction(static_cast<int>(p[0]) - 1, 0, 1 + p[0] % 4, p[0] % 17);
            ResetTurnSelection();
            RunTurnAction();
            break;
        default:
            if (pick >= 4 && pick <= 15) {
                RunCombatEventHandler(26 + pick, p, count);
            } else {
                TickTurnCountdown();
                UpdatePlayerComs();
            }
            break;
        }
    }
    FreeTurnActions();
    FreeFightItems(Combat.FightItemList, Combat.FightItemCount);
    for (int i = 0; i < kFighterRecords; ++i) {
        FreeFighterRecord(i);
        CombatPlayers[i].nameLabel.Reset();
        CombatPlayers[i].secondLabel.Reset();
        CombatPlayers[i].levelLabel.Reset();
    }
    ResetFightState();
    Combat.LocalSlot = kFreeFightSlot;
    Combat.TurnFighter = -1;
    game_status = BRENMOOR;
    ClientPlayerCom = nullptr;
    ClientEntity = nullptr;
    game_room::Clear();
    return 0;
}
