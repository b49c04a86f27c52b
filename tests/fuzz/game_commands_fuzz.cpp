// The actors' command stacks fed by a hostile stream: mob movements read from
// the bytes, frames and stack cleaning in between. The stacks never pass their
// limit, and everything is freed at the end (the sanitizers see the rest).
//
// Input: records of one op byte then, for op 0, a BOTMOVESINROOM payload of 21
// bytes; op 1 runs a frame, op 2 cleans a stack, op 3 adds a mob, op 4 queues
// a DESTROY on a mob.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Orvane/Memory.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/world/entity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    DWORD nextMob = 0;
    while (at < size) {
        const BYTE op = data[at++] % 5;
        const BYTE pick = at < size ? data[at] : 0;
        PlayerCom* actor = PlayerComList;
        for (int i = 0; actor && i < pick % 8; ++i) actor = actor->next;
        switch (op) {
        case 0: {
            const std::size_t n = size - at < 21 ? size - at : 21;
            const std::vector<BYTE> payload(data + at, data + at + n);
            at += n;
            BotMovesPacket move;
            if (ReadPacket(payload.data(), payload.size(), move) == PacketResult::Ok) QueueBotMovement(move);
            break;
        }
        case 1: UpdatePlayerComs(); break;
        case 2: CleanGameComsStack(actor); break;
        case 3: {
            ENTITY* e = MemNew<ENTITY>("fuzz", __LINE__);
            LinkEntity(e);
            if (PlayerCom* mob = AddPlayerCom(e, PLAYERCOM_MOB, nullptr)) mob->mob->serverId = nextMob++ % 4;
            else DeleteEntity(e);
            break;
        }
        default:
            if (actor) NewGC_DESTROY(actor->entity);
            break;
        }
        for (PlayerCom* a = PlayerComList; a; a = a->next)
            if (a->count > kMaxGameComs) std::abort();
        if (PlayerComCount > kMaxPlayerComs) std::abort();
    }
    RemoveAllPlayerComs();
    while (EntityList.head) DeleteEntity(EntityList.head);
    return 0;
}
