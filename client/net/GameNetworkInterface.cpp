// The client's movement requests: seams until they are built.

#include "client/net/GameNetworkInterface.h"

void ClientGotoDoor(int, int) {}
