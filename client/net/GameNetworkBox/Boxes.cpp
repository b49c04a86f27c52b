// Room boxes: reading BOXESINFO, the variables that switch the boxes and the
// box actions of other players.

#include <algorithm>
#include <cstring>

#include "Orvane/String.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"

// Builds a room's boxes from the server's record and keeps their active state in step with the
// room's variables. LeechBoxesInfoPacket replaces the old boxes through ReadBoxesRecord, which
// yields a complete set or nothing, and then loads the animations. ChangingVar stores a new value
// and has ActivateRoomBoxes judge the boxes again. Boxes are named on the network by camera and
// position, so their array keeps packet order while a second array of pointers holds the layer
// order. HoveredBox and TaquillaBox point into the box arrays and are cleared when those are
// freed.
RoomBox* HoveredBox = nullptr;

namespace {

// The shortest action, with no pairs and no extra block: pair count, object, two values, flag and
// use point, 24 bytes. ReadBox uses it to refuse a count the packet can't hold before allocating.
constexpr std::size_t kActionMinSize = 1 + 2 + 4 + 4 + 1 + 12;
// A floor, not an exact size: one byte each for name, layer, point count, rectangle flag and kind.
// With 100 bytes left, no more than 20 boxes are believed.
constexpr std::size_t kBoxMinSize = 1 + 1 + 1 + 1 + 1;

// K pairs of (variable, value), K at most 3.
void ReadPairs(PacketReader& in, BYTE count, DWORD* vars, DWORD* values, BYTE* ops) {
    // The caller must have checked the count against kMaxBoxPairs, as the arrays have a fixed
    // size.
    for (BYTE i = 0; i < count; ++i) {
        in.u32(vars[i]);
        in.u32(values[i]);
        // Operators stand between pairs, so there is one fewer: three pairs carry an operator
        // after the first and one after the second.
        if (ops && i + 1 < count) in.u8(ops[i]);
    }
}

void ReadAction(PacketReader& in, BoxUsar& a) {
    in.u8(a.varCount);
    // Must come before ReadPairs, which would write past vars and values with a larger count.
    in.check(a.varCount <= kMaxBoxPairs);
    if (!in.ok()) return;
    ReadPairs(in, a.varCount, a.vars, a.values, nullptr);
    in.u16(a.objectId);
    in.u32(a.value1);
    in.u32(a.value2);
    in.u8(a.extraFlag);
    if (a.extraFlag) {
        in.u16(a.extraWord);
        for (DWORD& v : a.extraValues) in.u32(v);
    }
    for (float& v : a.use) in.f32(v);
}

void ReadAnim(PacketReader& in, const char* strip, RoomBox& box) {
    auto* anim = new BoxAnim{};
    // Attached before anything can fail, so that FreeCameraBoxes finds and frees a half-read
    // animation.
    box.anim = anim;
    anim->strip = StrDup(strip);
    // LoadStrip appends this name to the GFX\ANIM2D path, so a name that could lead out of that
    // folder fails the packet.
    in.check(IsGameFolderName(strip));
    in.u8(anim->speed);
    in.u8(anim->stored);
    in.i32(anim->x);
    in.i32(anim->y);
    in.u8(anim->frameCount);
    if (!in.ok()) return;
    // A rectangle takes four 4-byte numbers. With 64 bytes left, 5 frames are refused before
    // memory is taken for them.
    if (anim->frameCount > in.Remaining() / 16) return in.Fail(PacketResult::BadCount);
    anim->rects = new BoxRect[anim->frameCount ? anim->frameCount : 1]{};
    for (BYTE f = 0; f < anim->frameCount; ++f) {
        BoxRect& r = anim->rects[f];
        in.i32(r.x);
        in.i32(r.y);
        in.i32(r.width);
        in.i32(r.height);
    }
    WORD length = 0;
    in.u16(length);
    if (!in.ok()) return;
    if (length > in.Remaining()) return in.Fail(PacketResult::BadCount);
    // Set after the length has been checked against the bytes left, one byte per entry. With no
    // frames the sequence must be empty, because each entry has to be below frameCount.
    anim->sequenceLength = length;
    anim->sequence = new BYTE[length ? length : 1]{};
    for (WORD i = 0; i < length; ++i) {
        in.u8(anim->sequence[i]);
        // A frame number past the frames would be drawn from nowhere.
        in.check(anim->sequence[i] < anim->frameCount);
    }
}

// Reads one box, whose kind byte selects a short or a long form. On failure it returns with the
// box partly filled, and each array already made hangs on the box so that it can be freed.
void ReadBox(PacketReader& in, RoomBox& box) {
    // Stays in a box of kind 2, the one form that carries no value.
    box.value = 0xffffffff;
    const char* name = nullptr;
    in.netString(name);
    box.name = name ? StrDup(name) : nullptr;
    in.u8(box.layer);
    in.u8(box.pointCount);
    if (!in.ok()) return;
    // A point is two floats, 8 bytes.
    if (box.pointCount > in.Remaining() / 8) return in.Fail(PacketResult::BadCount);
    if (box.pointCount) {
        box.points = new BoxPoint[box.pointCount]{};
        for (BYTE i = 0; i < box.pointCount; ++i) {
            in.f32(box.points[i].x);
            in.f32(box.points[i].y);
        }
    }
    in.u8(box.rectFlag);
    if (box.rectFlag) {
        in.i32(box.rect.x);
        in.i32(box.rect.y);
        in.i32(box.rect.width);
        in.i32(box.rect.height);
    }
    BYTE kind = 0;
    in.u8(kind);
    if (!in.ok()) return;
    // The short forms end here, without conditions, actions or animation. Their condition
    // variables stay 0, which Condition takes as met, so ActivateRoomBoxes turns these boxes on.
    if (kind == 2 || kind == 1) {
        box.kind = kind;
        if (kind == 2) {
            in.u8(box.kind2Byte);
            for (DWORD& w : box.kind2Words) in.u32(w);
        } else {
            in.u32(box.value);
        }
        box.actionCount = 1;
        // One blank action, so that ExecuteUsarBox can read actions[0] without a special case.
        box.actions = new BoxUsar[1]{};
        return;
    }
    in.u32(box.value);
    in.u8(box.alwaysActive);
    // An always active box carries no conditions in the packet; reading them anyway would shift
    // the fields that follow.
    if (!box.alwaysActive) {
        BYTE conditions = 0;
        in.u8(conditions);
        in.check(conditions <= kMaxBoxPairs);
        if (!in.ok()) return;
        ReadPairs(in, conditions, box.condVars, box.condValues, box.ops);
        // ActivateRoomBoxes doesn't look at this second group, but it must be read for the action
        // count to be found at its place.
        in.u32(box.group2First);
        in.u8(box.group2Bytes[0]);
        in.u8(box.group2Bytes[1]);
        in.u32(box.group2Last);
        in.u8(box.group2Count);
        in.check(box.group2Count <= kMaxBoxPairs);
        if (!in.ok()) return;
        ReadPairs(in, box.group2Count, box.group2Vars, box.group2Values, nullptr);
    }
    BYTE actions = 0;
    in.u8(actions);
    if (!in.ok()) return;
    if (actions) {
        // Present only when there are actions.
        in.u8(box.preActionByte);
        if (actions > in.Remaining() / kActionMinSize) return in.Fail(PacketResult::BadCount);
    }
    // Without actions the box still gets a blank one. Its variable is 0, so UseBoxObject ignores
    // it.
    box.actionCount = actions ? actions : 1;
    box.actions = new BoxUsar[box.actionCount]{};
    for (BYTE i = 0; i < actions && in.ok(); ++i) ReadAction(in, box.actions[i]);
    const char* strip = nullptr;
    in.netString(strip);
    if (in.ok() && strip) ReadAnim(in, strip, box);
}

bool ReadCamera(PacketReader& in, CameraBoxes& camera) {
    in.u16(camera.count);
    if (!in.ok()) return false;
    if (camera.count > in.Remaining() / kBoxMinSize) {
        // Reset so that the camera doesn't claim boxes that were never allocated.
        camera.count = 0;
        in.Fail(PacketResult::BadCount);
        return false;
    }
    if (!camera.count) return true;
    camera.boxes = new RoomBox[camera.count]{};
    for (WORD i = 0; i < camera.count && in.ok(); ++i) ReadBox(in, camera.boxes[i]);
    if (!in.ok()) return false;
    // Pointers into boxes, which itself must stay in packet order: the indexes exchanged with the
    // server count in that order.
    camera.sorted = new RoomBox*[camera.count];
    for (WORD i = 0; i < camera.count; ++i) camera.sorted[i] = &camera.boxes[i];
    // Stable, so boxes of the same layer are drawn in the order the server sent them.
    std::stable_sort(camera.sorted, camera.sorted + camera.count,
                     [](const RoomBox* a, const RoomBox* b) { return a->layer < b->layer; });
    // Without a late box this stays at the count: the early pass takes them all and the late pass
    // is empty.
    camera.lateIndex = camera.count;
    for (WORD i = 0; i < camera.count; ++i)
        if (camera.sorted[i]->layer == kLateBoxLayer) {
            camera.lateIndex = i;
            break;
        }
    return true;
}

// Variable 0 marks an unused slot and counts as met.
bool Condition(const NetRoom* room, DWORD variable, DWORD value) {
    return variable == 0 || VarEquals(room, variable, value);
}

RoomVar* FindVar(const NetRoom* room, DWORD variable) {
    if (!room || !room->vars) return nullptr;
    for (WORD i = 0; i < room->varCount; ++i)
        if (room->vars[i].var == variable) return &room->vars[i];
    return nullptr;
}

}  // namespace

// Accepts a relative path that can't climb or change drive. Each part between slashes is checked
// on its own: "fx\fire" passes, while "fx\..\a", "\fx", "fx\" and "c:fx" are refused.
bool IsGameFolderName(const char* name) {
    if (!name || !*name) return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == ':') return false;
        if (*p == '\\' || *p == '/' || *p == 0) {
            const std::size_t length = static_cast<std::size_t>(p - part);
            if (length == 0) return false;
            // Comparing just the part's own length catches both forms with one test; ".a" differs
            // in the second character and passes.
            if (length <= 2 && std::strncmp(part, "..", length) == 0) return false;  // "." or ".."
            if (*p == 0) return true;
            part = p + 1;
        }
    }
}

// On success the caller owns the array and frees it with FreeCameraBoxes. On failure the outputs
// stay null and 0.
PacketResult ReadBoxesRecord(const BYTE* data, std::size_t size, CameraBoxes** cameras, BYTE* count) {
    *cameras = nullptr;
    *count = 0;
    PacketReader in(data, size);
    BYTE cameraCount = 0;
    in.u8(cameraCount);
    if (!in.ok()) return in.result();
    // Each camera has at least its 2-byte box count.
    if (cameraCount > in.Remaining() / 2) return PacketResult::BadCount;
    auto* out = new CameraBoxes[cameraCount ? cameraCount : 1]{};
    // Cameras after a failed one stay zeroed, so freeing the full count below is sound.
    for (BYTE c = 0; c < cameraCount; ++c)
        if (!ReadCamera(in, out[c])) break;
    const PacketResult result = in.Finish();
    if (result != PacketResult::Ok) {
        FreeCameraBoxes(out, cameraCount);
        return result;
    }
    *cameras = out;
    *count = cameraCount;
    return PacketResult::Ok;
}

// Takes away the animation and switches the box off, but leaves its name, points and actions.
void FreeBoxContents(RoomBox* box) {
    if (!box) return;
    FreeBoxAnim(box->anim);
    box->anim = nullptr;
    box->active = 0;
}

void FreeBoxRecord(RoomBox* box) {
    if (!box) return;
    FreeBoxContents(box);
    StrFree(&box->name);
    // The arrays go whatever their counts say: a count of 0 never keeps an array alive.
    delete[] box->actions;
    box->actions = nullptr;
    box->actionCount = 0;
    delete[] box->points;
    box->points = nullptr;
    box->pointCount = 0;
}

// count must be the one the array was made with.
void FreeCameraBoxes(CameraBoxes* cameras, BYTE count) {
    if (!cameras) return;
    for (BYTE c = 0; c < count; ++c) {
        CameraBoxes& camera = cameras[c];
        if (camera.boxes)
            for (WORD i = 0; i < camera.count; ++i) {
                // Both globals may point at a box about to go, and OpenTaquilla's pass or a click
                // would otherwise work on freed memory.
                if (HoveredBox == &camera.boxes[i]) HoveredBox = nullptr;
                if (TaquillaBox == &camera.boxes[i]) TaquillaBox = nullptr;
                FreeBoxRecord(&camera.boxes[i]);
            }
        delete[] camera.boxes;
        // Just the pointer array; the boxes it points to went with camera.boxes.
        delete[] camera.sorted;
    }
    delete[] cameras;
}

void LeechBoxesInfoPacket(const BYTE* data, DWORD size, NetRoom* room) {
    ClientDebugLog("      Leeching boxes for room at 0x%08lx", LogAddress(room));
    if (!room) return ClientDebugLog("#dERROR #aBOXESINFO dropped: no room awaits its boxes");
    // The old boxes go before the new record is read, so a record that fails leaves the room with
    // no boxes at all.
    FreeCameraBoxes(room->cameras, room->cameraCount);
    room->cameras = nullptr;
    room->cameraCount = 0;
    CameraBoxes* cameras = nullptr;
    BYTE count = 0;
    const PacketResult result = ReadBoxesRecord(data, size, &cameras, &count);
    if (result != PacketResult::Ok)
        return ClientDebugLog("#dERROR #aBOXESINFO dropped: %s", PacketResultName(result));
    room->cameras = cameras;
    room->cameraCount = count;
    LoadRoomBoxAnims(room);
}

// A missing variable is logged and read as 0, so VarEquals holds for it when compared with 0.
DWORD GetValFor(const NetRoom* room, DWORD variable) {
    if (const RoomVar* v = FindVar(room, variable)) return v->value;
    ClientDebugLog("#dCritical Warning: #aGetValFor[%d] vID not found on room at 0x%08lx", static_cast<int>(variable),
                   LogAddress(room));
    return 0;
}

bool VarEquals(const NetRoom* room, DWORD variable, DWORD value) { return GetValFor(room, variable) == value; }

// Looks only in the active room. Any value other than 0 toggles to 0, and 0xffffffff says there is
// no such variable.
DWORD GetToggledValue(DWORD variable) {
    const RoomVar* v = FindVar(ActiveNetRoom, variable);
    if (!v) return 0xffffffff;
    return v->value == 0 ? 1 : 0;
}

// Judges each box afresh from the current variables, so it can be called at any time and must be
// called after a variable changes.
void ActivateRoomBoxes(NetRoom* room) {
    ClientDebugLog("      Looking for active boxes on room at 0x%08lx",
                   LogAddress(room));
    if (!room || !room->cameras) return;
    for (BYTE c = 0; c < room->cameraCount; ++c) {
        CameraBoxes& camera = room->cameras[c];
        for (WORD i = 0; camera.boxes && i < camera.count; ++i) {
            RoomBox& box = camera.boxes[i];
            const char* name = box.name ? box.name : "";
            if (box.alwaysActive) {
                ClientDebugLog(" #nAlways BOX cam [%d] #f<%s>", c, name);
                box.active = 1;
                continue;
            }
            const bool c1 = Condition(room, box.condVars[0], box.condValues[0]);
            const bool c2 = Condition(room, box.condVars[1], box.condValues[1]);
            const bool c3 = Condition(room, box.condVars[2], box.condValues[2]);
            // Operator 1 joins with and, 2 with or. The third condition counts when both operators
            // are the same; otherwise the first operator alone joins the first two, and with
            // neither 1 nor 2 there the first condition decides.
            bool on = c1;
            if (box.ops[0] == 1 && box.ops[1] == 1) on = c1 && c2 && c3;
            else if (box.ops[0] == 2 && box.ops[1] == 2) on = c1 || c2 || c3;
            else if (box.ops[0] == 2) on = c1 || c2;
            else if (box.ops[0] == 1) on = c1 && c2;
            box.active = on ? 1 : 0;
            if (on) ClientDebugLog(" #nActivando BOX[%d] cam[%d] <%s>", i, c, name);
            else ClientDebugLog(" #nDesactivando BOX[%d], cam[%d] #f<%s>", i, c, name);
        }
    }
}

// An unknown variable is logged and changes nothing.
void ChangingVar(DWORD variable, DWORD value) {
    RoomVar* v = FindVar(ActiveNetRoom, variable);
    if (!v)
        return ClientDebugLog("#d[ChangingVar] Critical Warning: #ainvalid VARCHANGED [ID:%d] to %d",
                              static_cast<int>(variable), static_cast<int>(value));
    if (v->value == value)
        ClientDebugLog("#6[ChangingVar] #9(already) #aChanging Var[%d] to %d", static_cast<int>(variable),
                       static_cast<int>(value));
    else
        ClientDebugLog("#9[ChangingVar] #aVar[%d] to %d", static_cast<int>(variable), static_cast<int>(value));
    // Stored before ActivateRoomBoxes, which reads it back. ActiveNetRoom can't be null here,
    // since FindVar would have found nothing.
    v->value = value;
    if (ActiveNetRoom->info && ActiveNetRoom->info->cellRoom) SetBusyCursor(0);
    ActivateRoomBoxes(ActiveNetRoom);
}

// Goes through the whole list, so if two actions share an object ID the later one is returned.
BoxUsar* FindBoxAction(RoomBox* box, WORD objectId) {
    BoxUsar* found = nullptr;
    if (!box || !box->actions) return nullptr;
    for (BYTE i = 0; i < box->actionCount; ++i)
        if (box->actions[i].objectId == objectId) found = &box->actions[i];
    return found;
}

// Compares addresses, so a box of a room other than the active one is not found and both indexes
// stay 0xff. Keep this in step with GetBoxByIndexes, which turns the pair back into a box.
void FindBoxIndexes(const RoomBox* box, BYTE* camera, BYTE* index) {
    *camera = *index = 0xff;
    if (!box || !ActiveNetRoom || !ActiveNetRoom->cameras) return;
    for (BYTE c = 0; c < ActiveNetRoom->cameraCount; ++c) {
        const CameraBoxes& cam = ActiveNetRoom->cameras[c];
        // Only the first 255 boxes of a camera can be named by a u8 index.
        for (WORD i = 0; cam.boxes && i < cam.count && i < 0xff; ++i)
            if (&cam.boxes[i] == box) {
                *camera = c;
                *index = static_cast<BYTE>(i);
                return;
            }
    }
}

// Indexes come from outside, so each is checked against its count; null means there is no such box
// in the active room.
RoomBox* GetBoxByIndexes(BYTE camera, BYTE index) {
    if (!ActiveNetRoom || !ActiveNetRoom->cameras || camera >= ActiveNetRoom->cameraCount) return nullptr;
    CameraBoxes& cam = ActiveNetRoom->cameras[camera];
    if (!cam.boxes || index >= cam.count) return nullptr;
    return &cam.boxes[index];
}

// Shows another player's box action at once by changing the variable locally. The entity is not
// used. If the room lacks the variable, the toggle gives 0xffffffff, but ChangingVar fails to find
// it as well and stores nothing.
void InsertActionOnStack(ENTITY*, BYTE camera, BYTE index, WORD object) {
    RoomBox* box = GetBoxByIndexes(camera, index);
    if (!box) return ClientDebugLog("#dERROR #aCan't stack at GC_ANIMACTION");
    BoxUsar* action = FindBoxAction(box, object);
    if (!action) return ClientDebugLog("#dERROR #aNo BoxUsar at InsertActionOnStack()");
    // The local copy toggles whatever the action sets; the server's packet 27 then gives the true value.
    ChangingVar(action->vars[0], GetToggledValue(action->vars[0]));
}
