// The player actions' packets into the game packets' table: a whois answer.

#include "client/net/GameNetwork/GameProc.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/windows/GameActions.h"

namespace S = ServerGamePacket;

void RegisterWhoisPackets() { SetGamePacketHandler(S::PLAYERINFO, PayloadHandler<OnWhoisAnswer>, true); }
