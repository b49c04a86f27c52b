#include "client/gameplay/GameAuxLoop.h"

#include <cstddef>
#include <cstdio>

#include "ZRN2Library/ZRN2.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/windows/ItemLists.h"
#include "platform/byteorder.h"

#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"



