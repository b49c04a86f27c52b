// Placing characters: on the scene's dummies, on a door's stand points, and the
// pick-up template's reach; the octagon model kept for walking around characters.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/World.h"
#include "client/services/log.h"
#include "client/world/entity.h"
#include "client/world/zone.h"

// Turns named dummies into positions and headings. The entity setters look a dummy up in the
// current zone's scene, copy its position to the entity and its model and, given a second dummy,
// turn the model towards it. Door points come from a template measured from its pivot and moved to
// the door's world centre. The pick-up and octagon loaders fill the globals here, which stay valid
// until the matching Free call or the next successful load.
VECTOR PickupObjectPoint{0, 0, 0}, PickupFirstStandPoint{0, 0, 0};
VECTOR* PickupStandPoints = nullptr;
std::int32_t PickupStandPointCount = 0;
float PickupReach = 0.0f;

COMPLEX* OctagonModel = nullptr;
ZoneEdge* OctagonEdges = nullptr;
std::int32_t OctagonEdgeCount = 0;
VECTOR OctagonMin{0, 0, 0}, OctagonMax{0, 0, 0};

namespace {

constexpr char kModule[] = "entity";

DUMMY* FindSceneDummy(const char* name) {
    ZONE* zone = GetCurZone();
    return name && zone && zone->scene ? zone->scene->FindDummy(name) : nullptr;
}

// The position is held twice, in the entity and in its model, so both are written together; FloorY
// follows the dummy's height. An entity without a model is still moved.
void PlaceOn(ENTITY* e, const VECTOR& p) {
    e->position = p;
    if (e->model) e->model->position = p;
    e->FloorY = p.y;
}

// The index test matters for the octagon, which LoadOctagonModel has already taken out of the
// world's list: such a model is deleted without a second removal.
void DeleteModel(COMPLEX* model) {
    if (!model) return;
    if (model->world && model->world->ComplexIndex(model) >= 0) model->world->RemoveComplex(model);
    MemDelete(model);
}

}  // namespace

// The angle is measured from +z towards +x, then turned by half a turn, so a target straight along
// +z gives kHalfTurn, not 0. Coinciding points count as angle 0 and also give kHalfTurn.
float HeadingFacing(const VECTOR& from, const VECTOR& to) {
    const float dx = to.x - from.x, dz = to.z - from.z;
    float heading = (dx == 0.0f && dz == 0.0f) ? 0.0f : std::atan2(dx, dz);
    if (heading < 0.0f) heading += kFullTurn;
    return WrapHeading(heading + kHalfTurn);
}

// Moves first and turns second, so a missing facing dummy still leaves the entity on its spot with
// its old rotation. Only the model is rotated; the heading goes back to the caller, and 0 is also
// what every failure returns.
float SetEntityOnDummy(ENTITY* e, DUMMY* dummy, DUMMY* facing) {
    if (!e) return 0.0f;
    if (!dummy) {
        ClientDebugLog("%s", "#dERROR #aDummy not found");
        return 0.0f;
    }
    PlaceOn(e, dummy->position);
    if (!facing) {
        ClientDebugLog("%s", "#dERROR #a(SetEntityOnDummy) Dummy not found");
        return 0.0f;
    }
    const float heading = HeadingFacing(dummy->position, facing->position);
    if (e->model) e->model->SetRotation(0.0f, heading, 0.0f);
    return heading;
}

// Handles both missing dummies itself so that the log can give their names; the other overload
// only sees pointers.
float SetEntityOnDummy(ENTITY* e, const char* dummyName, const char* facingName) {
    if (!e) return 0.0f;
    DUMMY* dummy = FindSceneDummy(dummyName);
    if (!dummy) {
        ClientDebugLog("#dERROR #aDummy %s not found", dummyName ? dummyName : "(null)");
        return 0.0f;
    }
    DUMMY* facing = FindSceneDummy(facingName);
    if (!facing) {
        PlaceOn(e, dummy->position);
        ClientDebugLog("#dERROR #a(SetEntityOnDummy) Dummy %s not found", facingName ? facingName : "(null)");
        return 0.0f;
    }
    return SetEntityOnDummy(e, dummy, facing);
}

void SetEntityOnDummyPos(ENTITY* e, DUMMY* dummy) {
    if (!e) return;
    if (!dummy) {
        ClientDebugLog("%s", "#dERROR #aDummy not found");
        return;
    }
    PlaceOn(e, dummy->position);
    // Moving the player's own entity may put it in another sector, so the zone works that out
    // again at once.
    if (e == ClientEntity)
        if (ZONE* zone = GetCurZone()) zone->DetectClientSector();
}

void SetEntityOnDummyPos(ENTITY* e, const char* dummyName) { SetEntityOnDummyPos(e, FindSceneDummy(dummyName)); }

// Gives the left edge of a label centred on the head: a head at x 400 with a 61 wide label gives
// 369. Without an entity or camera both values stay at the huge starting number, far off any
// screen.
void GetEntityHeadScreenPos(float out[2], const ENTITY* e, int labelWidth) {
    out[0] = out[1] = 2147450880.0f;
    if (!e) return;
    VECTOR head = GetEntityHeadPosition(e);
    CAMERA* camera = e->model && e->model->world ? e->model->world->currentCamera : nullptr;
    if (!camera) return;
    camera->Project(head);
    // Off-screen projections far out of range are clamped before truncating.
    const auto trunc = [](float v) { return std::trunc(std::clamp(v, -2147450880.0f, 2147450880.0f)); };
    out[0] = trunc(head.x - static_cast<float>(labelWidth) * 0.5f);
    out[1] = trunc(head.y) - 5.0f;
}

// ---- Door stand points -----------------------------------------------------------------------

VECTOR CalcDoorPos(const ZoneDoor* door, float* heading, int mode) {
    const VECTOR none{0, 0, 0};
    if (!door || !door->model || !door->model->objects || !door->templateModel) return none;
    const COMPLEX* t = door->templateModel;
    const DUMMY* pivot = t->FindDummy("pivot");
    const DUMMY* a = t->FindDummy(mode == 0 ? "entrar" : "salir");
    const DUMMY* b = t->FindDummy(mode == 0 ? "_entrar" : "_salir");
    if (!pivot || !a || !b) return none;
    const VECTOR m = door->model->worldCentre;
    if (m.x == 0.0f && m.y == 0.0f && m.z == 0.0f)
        ClientDebugLog("%s", "#dEL DOORCENTER ES CERO, MUY MAL ROLLITO DE LA MUERTE");
    // Only the offset from the pivot counts: pivot (10,0,10), dummy (10,0,14) and centre
    // (100,0,50) give (100,0,54). The door's rotation is not applied.
    const VECTOR from = a->position - pivot->position + m;
    const VECTOR to = b->position - pivot->position + m;
    if (heading) *heading = HeadingFacing(from, to);
    return from;
}

// ---- Pick-up reach ---------------------------------------------------------------------------

int LoadPickupTemplates() {
    static const char kFile[] = "GFX\\HSC\\PlantillaCoger.QLN";
    LogPrintf("\nLoading info get item of file %s", kFile);
    WORLD* world = ActiveWorld;
    if (!world) return 0;
    COMPLEX* t = world->LoadComplex(kFile, 0x80);
    if (!t) return 0;
    const DUMMY* object = t->FindDummy("objetini");
    if (!object) {
        LogPrintf("\nERROR FIND FOR DUMMY [OBJECTINI] IN FILE %s", kFile);
        DeleteModel(t);
        return 0;
    }
    // Old points are dropped only once the new file has proved usable, so a failed load keeps the
    // earlier ones.
    FreePickupTemplates();
    PickupObjectPoint = object->position;
    // One dummy is the object itself, so the rest is the most stand points there can be: 5 dummies
    // make room for 4.
    const int room = t->dummyCount > 1 ? t->dummyCount - 1 : 0;
    if (room > 0)
        PickupStandPoints = static_cast<VECTOR*>(MemAllocZero(sizeof(VECTOR) * static_cast<std::size_t>(room), kModule, __LINE__));
    int found = 0;
    char name[32];
    for (int n = 1; PickupStandPoints && n <= room; ++n) {
        std::snprintf(name, sizeof name, "objetdestino%d", n);
        const DUMMY* stand = t->FindDummy(name);
        if (!stand) {
            LogPrintf("\nWARNING: Not found dummy %s in file %s", name, kFile);
            // Numbering must run from 1 without gaps: with 1, 2 and 4 present, only two points are
            // kept.
            break;
        }
        LogPrintf("\n\tFound dummy %s in file %s", name, kFile);
        // Stored relative to the object, while PickupFirstStandPoint keeps the template's own
        // coordinates.
        PickupStandPoints[found++] = stand->position - PickupObjectPoint;
        if (n == 1) PickupFirstStandPoint = stand->position;
    }
    PickupStandPointCount = found;
    // The reach is the flat distance from object to first stand point: an offset of (3,1,4) gives
    // 5. With no stand point found the previous reach stays.
    VECTOR reach = PickupFirstStandPoint - PickupObjectPoint;
    reach.y = 0.0f;
    PickupReach = found > 0 ? reach.Length() : PickupReach;
    DeleteModel(t);
    return 1;
}

void FreePickupTemplates() {
    MemFree(PickupStandPoints);
    PickupStandPoints = nullptr;
    PickupStandPointCount = 0;
}

// ---- The octagon -----------------------------------------------------------------------------

void LoadOctagonModel() {
    // Freeing first lets this be called again, and leaves the model null if there is no world or
    // the load fails.
    FreeOctagonModel();
    if (!ActiveWorld) return;
    OctagonModel = ActiveWorld->LoadComplex("GFX\\HSC\\OCTOGONO.QLN", 0xDE);
    if (!OctagonModel) return;
    // Kept for its edges only: out of the world's list, so that it is never drawn
    // and a room change cannot free it under us.
    ActiveWorld->RemoveComplex(OctagonModel);
    OctagonModel->flags &= ~COMPLEX_ACTIVE;
    if (OctagonModel->objects) OctagonEdges = GenerateEdgesMap(OctagonModel->objects, &OctagonEdgeCount);
    OctagonMin = OctagonModel->min;
    OctagonMax = OctagonModel->max;
}

// Owns both the model and the edge array. OctagonMin and OctagonMax keep their last values, so
// test OctagonModel before using them.
void FreeOctagonModel() {
    DeleteModel(OctagonModel);
    OctagonModel = nullptr;
    delete[] OctagonEdges;
    OctagonEdges = nullptr;
    OctagonEdgeCount = 0;
}
