#pragma once
// What the parts of the world interface share about the room's NPCs.

#include "platform/types.h"

struct PlayerCom;

// The service an NPC offers (0 none): its NPC type's, the u16 of the type's
// record after its entries; a vendor is its own kind.
WORD NpcServiceKind(const PlayerCom* actor);
// True for an NPC that hosts an activity (its action id).
bool NpcHostsAction(const PlayerCom* actor);
// The NPC's kind for the examine line (its aggression kind).
BYTE NpcKind(const PlayerCom* actor);
// The NPC's level, at most 255.
BYTE NpcLevel(const PlayerCom* actor);
