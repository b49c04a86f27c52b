// What the player does with a box: the walk to its use point, and once there
// a supply opened, the ticket office asked for the bank, the box use sent for
// the room; and the packets of these actions.

#include <strings.h>

#include <cmath>

#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/world/entity.h"
#include "client/world/sys_entity.h"
#include "client/world/zone.h"
#include "platform/clock.h"

// Carries out the player's use of a room box. UseBoxObject finds the chosen action, gives it a
// point to walk to and queues MC_ACTION; ExecuteUsarBox later does the deed, and the first action
// of the box decides which deed that is. The SendMSG functions pack the requests for the server.
// TaquillaBox and TaquillaTime tie ExecuteUsarBox to OpenTaquilla: the first stamps the time of
// the request, the second opens the bank once the delay has passed and then runs the box pass.
RoomBox* TaquillaBox = nullptr;
DWORD TaquillaTime = 0;

namespace {

// More than this must pass, not exactly this: a request stamped at 1000 is still waiting at 1300
// and opens the bank at 1301.
constexpr DWORD kTaquillaDelayMs = 300;

}  // namespace

// Asks the server to set the first variable of the action. The payload is the variable and its
// value, followed by a record with its own type and length that names the player, box and object.
// Nothing is sent when the action, the box indexes or the toggled value can't be found.
void SendMSG_ChangeVarAction(RoomBox* box, WORD objectId) {
    const BoxUsar* action = FindBoxAction(box, objectId);
    if (!action) return;
    BYTE camera = 0xff, index = 0xff;
    FindBoxIndexes(box, &camera, &index);
    // Testing the camera is enough, since FindBoxIndexes sets both indexes together or leaves both
    // at 0xff.
    if (camera == 0xff) return ClientDebugLog("#dCritical Warning: #aCan't obtain box indexes");
    DWORD value = action->values[0];
    // 0xffff is not a value to store but a request to toggle: a variable at 0 is sent as 1, one at
    // 5 as 0. 0xffffffff comes back when the active room has no such variable.
    if (value == 0xffff) {
        value = GetToggledValue(action->vars[0]);
        if (value == 0xffffffff)
            return ClientDebugLog("#dCritical Warning: #aCan't toggle varID[%d] on SendMSG_ChangeVarAction",
                                  static_cast<int>(action->vars[0]));
    }
    PacketWriter w;
    w.u32(action->vars[0]);
    w.u32(value);
    // The room record the server relays to the others as GAMECOM_ACTION.
    w.u32(ServerGamePacket::GAMECOM_ACTION);
    // Length of what follows in the record: 4 for the player, 1 for the camera, 1 for the box, 2
    // for the object. Change it along with those fields.
    w.u16(8);
    w.u32(OwnPlayerId);
    w.u8(camera);
    w.u8(index);
    w.u16(objectId);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::BOXUSE, w.bytesOut());
    ClientDebugLog(" Sent BoxInfo DPID[%d], cam=%d, box[%d], obj[%d]", static_cast<int>(OwnPlayerId), camera, index,
                   objectId);
}

void SendMSG_OPENSUPPLY(DWORD uniqueId) {
    PacketWriter w;
    w.u32(uniqueId);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::OPENSUPPLY, w.bytesOut());
}

// Heading is measured from +z towards +x. The vector runs from target to net position, so the half
// turn makes it point at the target. With net at the origin and target at z = 10, atan2(0, -10) is
// a half turn and the sum a full turn, which faces +z.
void SendMSG_EXECUTE_GO_DIST(float targetX, float targetY, float targetZ, float netX, float netY, float netZ) {
    const float dx = netX - targetX, dz = netZ - targetZ;
    float heading = std::atan2(dx, dz);
    if (heading < 0.0f) heading += kFullTurn;
    heading += kHalfTurn;  // not wrapped: the server takes it as it comes
    PacketWriter w;
    w.f32(netX); w.f32(netY); w.f32(netZ);
    w.f32(heading);
    w.f32(targetX); w.f32(targetY); w.f32(targetZ);
    w.u8(ClientEntity ? static_cast<BYTE>(ClientEntity->StatusDest) : 0);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::EXECUTE_GO_DIST, w.bytesOut());
    ClientDebugLog("%s", " Sent EXECUTE_GO_DIST");
}

void SendBoxPacket25(DWORD first, DWORD second) {
    PacketWriter w;
    w.u32(first);
    w.u32(second);
    SendGamePayload(NETCMD_SENDSERVER, 25, w.bytesOut());
}

// When the first variable is Var1, values[0] holds the supply ID and values[1] the unique ID the
// server is asked for. Otherwise the box must be the ticket office, or it is reported as void.
void ExecuteUsarBox(RoomBox* box) {
    ClientDebugLog("  ExecuteUsarBox(0x%08lx)", LogAddress(box));
    if (!box || !box->actions || !box->actionCount) return NetConsolePrintf("%s", "#dABORTING #aNULL supply-box or NULL vars");
    const BoxUsar& first = box->actions[0];
    if (first.vars[0] == Var1) {
        SupplyInfo* supply = GetSupplyInfo(static_cast<WORD>(first.values[0]));
        if (!supply) {
            ClientDebugLog("#dERROR #aCan't get pointer to SUPPLYinfo");
            return NetOpenConsole();
        }
        // The local search is started just for a supply that has an objects record with a
        // component count of 0; the rest are opened through the server.
        if (!supply->objects || supply->objects->componentCount) {
            ClientDebugLog("Sending OPENSUPPLY[UniqueID:%d] to server. SupplyID[%d] (SupplyType=%d)",
                           static_cast<int>(first.values[1]), supply->supplyId, supply->type);
            SendMSG_OPENSUPPLY(first.values[1]);
        } else {
            ClientDebugLog("Launching CLIENT_ACTION_SEARCH");
            if (NetGame.startClientSearch) NetGame.startClientSearch(box);
        }
        return SetBusyCursor(0);
    }
    // The name is compared without regard to case and may be null.
    if (box->name && strcasecmp(box->name, "TAQUILLA") == 0) {
        if (first.values[0] == 0) {
            SendMSG_ChangeVarAction(box, 0);
            TaquillaBox = box;
            // The stamp doubles as the flag that a request is pending; 0 means none.
            TaquillaTime = timeGetTime();
        } else {
            if (NetGame.openBank) NetGame.openBank();
            // Drops a request still waiting, so that OpenTaquilla doesn't open the bank a second
            // time.
            TaquillaTime = 0;
        }
        return;
    }
    NetConsolePrintf("%s", "#dERROR #aWe have a VOID Box!");
    NetOpenConsole();
}

// The early pass clears HoveredBox so the search for the box under the pointer starts anew. The
// late pass keeps what the early one found unless a later box covers it.
void OpenTaquilla(BYTE late) {
    if (!late) HoveredBox = nullptr;
    // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFF00 to 0x100 gives 512.
    if (TaquillaTime && timeGetTime() - TaquillaTime > kTaquillaDelayMs) {
        ClientDebugLog("OpenTaquilla()");
        if (NetGame.openBank) NetGame.openBank();
        TaquillaTime = 0;
    }
    UpdateRoomBoxes(late);
}

bool PickCurrentCamera(float x, float y, float out[3]) {
    CAMERA* camera = ActiveWorld ? ActiveWorld->currentCamera : nullptr;
    if (!camera) return false;
    ZONE* zone = GetCurZone();
    // The depth block is taken only when the zone's camera number lies inside its slots; otherwise
    // the pick gets null.
    BLOCK* depth = zone && zone->depthBlock && zone->currentCamera >= 0 && zone->currentCamera < zone->cameraSlots
                       ? zone->depthBlock[zone->currentCamera]
                       : nullptr;
    VECTOR p;
    camera->PickPoint(x, y, p, depth);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    return true;
}
// ComputeBoxUsePoint picks through this pointer, so another pick can be put in place of the
// camera's.
bool (*BoxScreenPick)(float x, float y, float out[3]) = PickCurrentCamera;

// A use point of all zeros means not yet known, so a point from the packet or an earlier call is
// kept. The first polygon point is preferred to the centre of the rectangle. If the pick fails,
// the zeros stay and the next use tries again.
void ComputeBoxUsePoint(RoomBox* box, BoxUsar* action) {
    if (!box || !action || action->use[0] != 0.0f || action->use[1] != 0.0f || action->use[2] != 0.0f) return;
    float x, y;
    if (box->pointCount && box->points) {
        x = box->points[0].x;
        y = box->points[0].y;
    } else if (box->rectFlag) {
        x = static_cast<float>(box->rect.x + box->rect.width / 2);
        y = static_cast<float>(box->rect.y + box->rect.height / 2);
    } else {
        ClientDebugLog("#dCritical Warning: #a[Using] Box <%s> has no poly nor box2D defined", box->name ? box->name : "");
        return NetOpenConsole();
    }
    BoxScreenPick(x, y, action->use);
}

void UseBoxObject(RoomBox* box, WORD objectId, BYTE moveArgument) {
    BoxUsar* action = FindBoxAction(box, objectId);
    if (!action || action->vars[0] == 0) return;
    ComputeBoxUsePoint(box, action);
    // A trial toggle, so that no walk starts for a variable the room lacks. The result is just
    // logged; SendMSG_ChangeVarAction works the value out again when it sends.
    if (action->values[0] == 0xffff) {
        const DWORD toggled = GetToggledValue(action->vars[0]);
        if (toggled == 0xffffffff)
            return ClientDebugLog("#dCritical Warning: #aCan't toggle varID[%d]", static_cast<int>(action->vars[0]));
        ClientDebugLog(" GotToggleValueOf(%d)==%d", static_cast<int>(action->vars[0]), static_cast<int>(toggled));
    }
    ClientGoExecuteAction(MC_ACTION, nullptr, nullptr, moveArgument, box);
    ClientDebugLog(" Stacked MC_ACTION with obj[%d]", objectId);
}
