// The game-server connection. For now only its state: no connection.

#include "client/net/GameNetwork.h"

int NetState = 0;
MapRoomRecord* ServerMap = nullptr;
std::uint32_t ServerMapCount = 0;
BYTE RoomLoadingInBackground = 0;
