// Zone doors: the door models of a room with their dummies and sectors, the
// shared door styles (animations and side templates), door animations and the
// passage of fence doors.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/World.h"
#include "client/services/log.h"
#include "client/world/WorldHooks.h"
#include "client/world/entity.h"
#include "client/world/zone.h"

// Loads the shared door styles, ties each door model of a room to its dummy, sector and style,
// plays door animations and works out where one can stand in a fence door. LoadDoorStyles has to
// run before ZONE::LoadDoors, because doors borrow their template model from DoorStyles.
// GetDoorPatron gives a door its pattern, 0 to 3, which indexes the style's templates and limits
// and sets the axis InitFenceDoor searches along. The far point found there is the anchor for
// GetPosInDoor, IsPointInFenceDoor and FindFenceDoorSpot.
DoorStyle DoorStyles[kDoorStyleSlots];
// Loaded styles are contiguous from 0, so a style is usable when it is below this count.
int DoorStyleCount = 0;
// Filled only by LoadDoorCharacterAnims with a nonzero character; LoadDoorStyles and
// FreeDoorStyles don't touch it.
DoorStyle CharacterDoorAnims[kDoorStyleSlots];

namespace {

constexpr std::uint32_t kDoorLoadFlags = 0x1005f, kTemplateLoadFlags = 0x80;
// The movement options the door animations of styles 3 and 4 get.
constexpr std::uint32_t kDoorMovementOptions = 30656;

// The first object's name of a door model ("{style}{side}..."), or "".
const char* DoorObjectName(const COMPLEX* model) {
    // Never returns null, so callers may read the first character directly.
    return model && model->objects && model->objects->name ? model->objects->name : "";
}

// The side letter of a door model ('D' right, 'I' left), or 0.
char DoorSide(const COMPLEX* model) {
    const char* name = DoorObjectName(model);
    // A name shorter than two characters gives 0, which LaunchAniDoor rejects as a side.
    return std::strlen(name) >= 2 ? name[1] : 0;
}

// Takes the pointer by reference to clear the caller's copy as well. The model leaves its world
// before it is deleted, so the world doesn't keep a dangling entry.
void DeleteModel(COMPLEX*& model) {
    if (!model) return;
    if (model->world) model->world->RemoveComplex(model);
    MemDelete(model);
    model = nullptr;
}

// Leaves *at untouched when there is no barrier; GetPosInDoor relies on this for its default.
bool Barrier(const COMPLEX* t, VECTOR* at) {
    OBJECT* barrier = t ? t->FindObject("barrera") : nullptr;
    if (!barrier) return false;
    *at = barrier->worldMatrix.Translation();
    return true;
}

}  // namespace

// Only the model is owned. Sector and dummy belong to the scene and the template to its door
// style, so they are not deleted here.
ZoneDoor::~ZoneDoor() {
    DeleteModel(model);
    sector = nullptr;
    dummy = nullptr;
}

// ---- Styles -------------------------------------------------------------------------------

ANIMATION* LoadDoorCharacterAnims(int character, int second, int left, int style) {
    // Loads one animation file and stores it in the slot chosen by character, second and left. The
    // file depends on character, left and style, while second only selects the close slot over the
    // open one: (0, 1, 1, 2) puts PUERTA_IZQDA_2.QLN into DoorStyles[2].closeLeft.
    if (style < 0 || style >= kDoorStyleSlots || !ActiveWorld) return nullptr;
    const char* prefix = character ? (left ? "PRESO_ENTRAR_IZQDA_" : "PRESO_ENTRAR_DRCHA_")
                                   : (left ? "PUERTA_IZQDA_" : "PUERTA_DRCHA_");
    char path[96];
    std::snprintf(path, sizeof path, "DATA\\ANIMACIONES\\%s%d.QLN", prefix, style);
    ANIMATION* animation = LoadQLNAnimation(ActiveWorld, path);
    DoorStyle& entry = character ? CharacterDoorAnims[style] : DoorStyles[style];
    ANIMATION*& slot = second ? (left ? entry.closeLeft : entry.closeRight) : (left ? entry.openLeft : entry.openRight);
    // A failed load is stored too, so the slot becomes null; LoadDoorStyles fills such gaps from
    // the other side.
    slot = animation;
    return animation;
}

// Deletes the templates and barrier edges of the loaded styles. Doors that still point to a
// template from here must not be used afterwards.
void FreeDoorStyles() {
    for (int s = 0; s < DoorStyleCount && s < kDoorStyleSlots; ++s) {
        DoorStyle& style = DoorStyles[s];
        for (int t = 0; t < 4; ++t) {
            MemDelete(style.templates[t]);
            style.templates[t] = nullptr;
            style.pivots[t] = nullptr;
            delete[] style.barrierEdges[t];
            style.barrierEdges[t] = nullptr;
            style.barrierEdgeCount[t] = 0;
        }
        // The animations belong to the world's animation list.
        style.openLeft = style.openRight = style.closeLeft = style.closeRight = nullptr;
    }
    DoorStyleCount = 0;
}

// Loads styles from 0 upwards and stops at the first one that lacks its pn or ps template, so a
// gap in the numbering hides the styles behind it.
void LoadDoorStyles() {
    FreeDoorStyles();
    DoorStyleCount = 0;
    LogPrintf("\nCargando animaciones para estilos de puerta");
    // The order matters: the index is the door pattern, 0 to 3, as returned by GetDoorPatron.
    static const char* const kFiles[4] = {"%splantilla_pn_%d.QLN", "%splantilla_ps_%d.QLN", "%splantilla_pe_%d.QLN",
                                          "%splantilla_po_%d.QLN"};
    for (int s = 0; s < kDoorStyleSlots; ++s) {
        DoorStyle& style = DoorStyles[s];
        bool complete = true;
        for (int t = 0; t < 4; ++t) style.templates[t] = MemNew<COMPLEX>("zone", __LINE__);
        for (int t = 0; t < 4 && complete; ++t) {
            char path[96];
            std::snprintf(path, sizeof path, kFiles[t], "GFX\\HSCPUERTAS\\", s);
            if (style.templates[t] && style.templates[t]->Load(path, kTemplateLoadFlags)) continue;
            // The first two templates are required and end the loading; a failure of the last two
            // is only logged and the style still counts.
            if (t < 2) {
                ClientDebugLog("Missing file: %s", path);
                complete = false;
            } else {
                LogPrintf("ERROR: Cargando Plantilla %s", path);
            }
        }
        // The four models were allocated up front, so an incomplete style must release them here:
        // it lies beyond DoorStyleCount, where FreeDoorStyles doesn't look.
        if (!complete) {
            for (COMPLEX*& t : style.templates) {
                MemDelete(t);
                t = nullptr;
            }
            break;
        }
        for (int t = 0; t < 4; ++t) {
            COMPLEX* model = style.templates[t];
            if (!model) continue;
            style.pivots[t] = model->FindDummy("pivot");
            // Update comes before the limits are read, since IsPointInFenceDoor later uses these
            // stored values.
            model->Update();
            style.barrierEdges[t] = nullptr;
            style.barrierEdgeCount[t] = 0;
            if (OBJECT* barrier = model->FindObject("barrera"))
                style.barrierEdges[t] = GenerateEdgesMap(barrier, &style.barrierEdgeCount[t]);
            style.limitsMin[t] = model->min;
            style.limitsMax[t] = model->max;
        }
        LoadDoorCharacterAnims(0, 0, 1, s);
        LoadDoorCharacterAnims(0, 0, 0, s);
        LoadDoorCharacterAnims(0, 1, 1, s);
        LoadDoorCharacterAnims(0, 1, 0, s);
        // This runs before the left and right gaps are filled, so an animation shared by both
        // sides isn't set up twice.
        if (s == 3 || s == 4)
            for (ANIMATION* a : {style.openLeft, style.openRight, style.closeLeft, style.closeRight})
                if (a) SetupMov(a, kDoorMovementOptions, nullptr, nullptr);
        // A style with an animation for one side only uses it for both. If both are missing, both
        // stay null.
        if (!style.openLeft) style.openLeft = style.openRight;
        if (!style.openRight) style.openRight = style.openLeft;
        if (!style.closeLeft) style.closeLeft = style.closeRight;
        if (!style.closeRight) style.closeRight = style.closeLeft;
        ++DoorStyleCount;
    }
    LogPrintf("\n[ %d ] estilos de puerta cargadas", DoorStyleCount);
}

// ---- Doors of a room ---------------------------------------------------------------------

int GetDoorStyleFromName(COMPLEX* doorModel) {
    // "3D..." gives style 3; a name that is empty or starts with no digit gives style 0.
    const char c = DoorObjectName(doorModel)[0];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// Tells on which side of the door its dummy lies, looking from above: 0 for -z, 1 for +z, 2 for
// -x, 3 for +x. It returns -1 when neither axis dominates or a part is missing.
int GetDoorPatron(ZoneDoor* door) {
    if (!door || !door->model || !door->dummy) {
        LogPrintf("\nERROR: Door: <GetDoorPatron> Invalid parameters!!!!!");
        return -1;
    }
    // The model's centre is moved into world space first, as the dummy's position is compared with
    // it there.
    const VECTOR c = door->model->centre * door->model->matrix;
    VECTOR v = door->dummy->position - c;
    v.y = 0;
    // The longer axis decides: an offset of x = -3, z = 1 gives 2, and x = 1, z = -4 gives 0.
    if (std::fabs(v.x) > std::fabs(v.z)) return v.x < 0 ? 2 : 3;
    if (std::fabs(v.z) > std::fabs(v.x)) return v.z < 0 ? 0 : 1;
    return -1;
}

// Loads door files 1, 2, 3 and so on until one is missing, which is the normal end and returns
// true. With files 1 and 2 present the loop stops at i = 2, and doorCount becomes 2. False means a
// door lacked memory, a dummy or a sector.
bool ZONE::LoadDoors() {
    if (!ActiveWorld) return true;
    int i = 0;
    for (; i < kZoneMaxDoors; ++i) {
        // A slot that is already filled is kept, and its file is not read again.
        if (doors[i]) continue;
        char path[128];
        std::snprintf(path, sizeof path, "GFX\\HSCPUERTAS\\%spuerta%d.QLN", name, i + 1);
        COMPLEX* model = ActiveWorld->LoadComplex(path, kDoorLoadFlags);
        if (!model) {
            LogPrintf("\n***** Don't exist door <Finish door load> ******");
            break;
        }
        UpdateComplexCenters(model);
        const COLOR full(1.0f, 1.0f, 1.0f, 0.0f);
        model->SetAmbient(&full);
        model->ClearObjectFlags();
        ZoneDoor* door = new (std::nothrow) ZoneDoor;
        if (!door) {
            // The door object doesn't exist yet, so nothing else would delete the model. From
            // doors[i] = door onwards the door owns it, which is why the later failures count this
            // slot with i + 1.
            DeleteModel(model);
            ErrorBox("Error allocating memory for door <LoadZone>");
            doorCount = i;
            return false;
        }
        doors[i] = door;
        door->model = model;
        model->flags |= 0x400;
        const char* modelName = model->name ? model->name : "";
        LogPrintf("\n-----------------------");
        LogPrintf("\nDOOR [%d] : %s", i, modelName);
        float best = kZoneFar;
        for (DUMMY* d = scene ? scene->dummies : nullptr; d; d = d->next) {
            if (!d->name || (d->name[0] != 'p' && d->name[0] != 'P')) continue;
            const float distance = (d->position - model->position).Length();
            // The nearest dummy whose name starts with p wins, up to kZoneFar away; at equal
            // distance the later one in the list is taken.
            if (distance <= best) best = distance, door->dummy = d;
        }
        if (!door->dummy) {
            ErrorBox("\nError: No dummy could be associated to door %s", modelName);
            doorCount = i + 1;
            return false;
        }
        LogPrintf("\n\tDummy asociated to door: %s", door->dummy->name);
        // Finding a dummy implies that scene is not null. The sector is the scene object that
        // bears the same name as the dummy.
        door->sector = scene->FindObject(door->dummy->name);
        if (!door->sector) {
            ErrorBox("\nError: No sector could be associated to door %s", modelName);
            doorCount = i + 1;
            return false;
        }
        LogPrintf("\n\tSector asociated to door: %s", door->sector->name);
        door->style = GetDoorStyleFromName(model);
        LogPrintf("\n\tDoor style: %d", door->style);
        if (door->style == 3 || door->style == 4) model->flags |= COMPLEX_ROOTMOTION;
        door->pattern = GetDoorPatron(door);
        LogPrintf("\n\tDoor patron: %d", door->pattern);
        // The template is null when the pattern is -1 or the style isn't loaded, so later users
        // have to test it.
        door->templateModel = door->pattern >= 0 && door->style < DoorStyleCount
                                  ? DoorStyles[door->style].templates[door->pattern]
                                  : nullptr;
        struct Exit {
            char letter;
            const char* text;
            int direction, bit;
        };
        static const Exit kExits[4] = {{'n', "\n\tDoor is north ", 1, 1}, {'s', "\n\tDoor is south ", 2, 2},
                                       {'e', "\n\tDoor is east ", 3, 4},  {'o', "\n\tDoor is west ", 4, 8}};
        // The second letter of the dummy's name tells exits from inner doors: "pn" matches north.
        // A one-letter name yields the terminating zero and counts as a normal door.
        const char second = static_cast<char>(std::tolower(static_cast<unsigned char>(door->dummy->name[1])));
        door->direction = 0;
        const Exit* exit = nullptr;
        for (const Exit& e : kExits)
            if (second == e.letter) exit = &e;
        if (exit) {
            LogPrintf("%s", exit->text);
            door->direction = exit->direction;
            // An exit whose bit is missing from the room's mask is made inactive. Mask 5 leaves
            // north (1) and east (4) active but not south and west; without the hook the mask is 0
            // and all exits are inactive. Normal doors are not tested.
            if (!((WorldGame.roomAccessMask ? WorldGame.roomAccessMask() : 0) & exit->bit)) model->flags &= ~COMPLEX_ACTIVE;
        } else {
            LogPrintf("\n\tDoor is normal (Link to ZONE)");
        }
        if (!(model->flags & COMPLEX_ACTIVE)) LogPrintf("\n\tDisabled door by #accessmask#");
        // Comes last because it reads the pattern and template set above. It takes floor and edges
        // from CurZone, not from this zone.
        InitFenceDoor(door);
    }
    doorCount = i;
    return true;
}

// Compares without regard to case and walks all slots, so empty ones between doors don't matter.
ZoneDoor* ZONE::FindZoneDoorByDummyName(const char* dummyName) {
    if (!dummyName) return nullptr;
    for (ZoneDoor* door : doors)
        if (door && door->dummy && door->dummy->name && strcasecmp(door->dummy->name, dummyName) == 0) return door;
    return nullptr;
}

ZoneDoor* ZONE::FindZoneDoorByComplex(const COMPLEX* doorModel) {
    for (ZoneDoor* door : doors)
        if (door && door->model == doorModel) return door;
    return nullptr;
}

// ---- Door animations --------------------------------------------------------------------

void LaunchAniDoor(COMPLEX* doorModel, int style, char side, BYTE open, BYTE useLast) {
    // Picks one of the style's four animations by side and open, and starts it on the model. A
    // side other than D or I, in either case, is logged and starts nothing.
    if (!doorModel) return;
    // With useLast, style 0 stands for the highest loaded style: 5 when six are loaded.
    if (useLast && style == 0) style = DoorStyleCount - 1;
    if (style < 0 || style >= DoorStyleCount) {
        ClientDebugLog("%s", "#dERROR #aForcing Style=0 at LaunchAniDoor()");
        style = 0;
    }
    const DoorStyle& s = DoorStyles[style];
    const char* modelName = doorModel->name ? doorModel->name : "";
    ANIMATION* animation = nullptr;
    if (side == 'd' || side == 'D') {
        ClientDebugLog("Using DoorAnim[%s], style[%d], side[D]", modelName, style);
        animation = open ? s.openRight : s.closeRight;
    } else if (side == 'i' || side == 'I') {
        ClientDebugLog("Using DoorAnim[%s], style[%d], side[I]", modelName, style);
        animation = open ? s.openLeft : s.closeLeft;
    } else {
        // A zero side is printed as a blank, since a zero character would cut the message short.
        ClientDebugLog("#dERROR: #a[LaunchAniDoor] INVALID side[%c]", side ? side : ' ');
        return;
    }
    if (doorModel->animState) SetAnimation(*doorModel->animState, animation, 0);
}

void LaunchDoorAniFromName(COMPLEX* doorModel) {
    if (!doorModel) return;
    // Style and side come from the first two characters of the first object's name, so "2I..."
    // opens with the left animation of style 2.
    LaunchAniDoor(doorModel, GetDoorStyleFromName(doorModel), DoorSide(doorModel), 1, 0);
}

void CloseDoorAniFromName(COMPLEX* doorModel) {
    if (!doorModel) return;
    LaunchAniDoor(doorModel, GetDoorStyleFromName(doorModel), DoorSide(doorModel), 0, 0);
}

// Zero opens and any other value closes the doors of CurZone.
void LaunchAllZoneDoorAnis(int close) {
    if (!CurZone) return;
    for (ZoneDoor* door : CurZone->doors) {
        if (!door) continue;
        if (close) CloseDoorAniFromName(door->model);
        else LaunchDoorAniFromName(door->model);
    }
}

// ---- Fence doors -------------------------------------------------------------------------

VECTOR GetPosInDoor(ZoneDoor* door, int k) {
    char dummyName[8];
    std::snprintf(dummyName, sizeof dummyName, "In%d", k);
    DUMMY* inner = door && door->templateModel ? door->templateModel->FindDummy(dummyName) : nullptr;
    if (!inner) {
        LogPrintf("\nERROR: <GetPosInDoor> DUMMY %s DON'T FOUND", dummyName);
        return {0, 0, 0};
    }
    // Without a barrier the template's origin stands for it.
    VECTOR barrier{0, 0, 0};
    Barrier(door->templateModel, &barrier);
    VECTOR offset = inner->position - barrier;
    offset.y = 0;
    return door->far + offset;
}

// Finds where the floor ends on the door's side and fills the fields the fence functions use:
// base, far, the height range, the usable flags and length. Without a current zone with a floor it
// changes nothing.
void InitFenceDoor(ZoneDoor* door) {
    ZONE* z = CurZone;
    if (!door || !door->model || !z || !z->floor) return;
    const float height = door->model->size.y;
    const VECTOR p = door->model->position;
    // The model's position is taken as half its height above the ground, so base is the door's
    // foot.
    door->base = {p.x, p.y - 0.5f * height, p.z};
    VECTOR probe = door->base;
    // The probe reaches 500 units towards the dummy's side. With pattern -1 it stays at the base;
    // the segment has no length, no edge is hit and far remains at base.
    switch (door->pattern) {
        case 0: probe.z -= 500; break;
        case 1: probe.z += 500; break;
        case 2: probe.x -= 500; break;
        case 3: probe.x += 500; break;
        default: break;
    }
    OBJECT* floor = z->floor;
    // The floor's matrices must be current before the two points are taken into its local space,
    // where the edge vertices lie.
    if (floor->owner) floor->owner->Update();
    VECTOR a, b;
    floor->WorldToLocal(door->base, a);
    floor->WorldToLocal(probe, b);
    bool hit = false;
    VECTOR nearest{0, 0, 0};
    float best = 0;
    for (int e = 0; e < z->edgeCount && z->edges; ++e) {
        const VECTOR& c = z->edges[e].first->position;
        const VECTOR& d = z->edges[e].second->position;
        // Segment a->b against edge c->d in the x/z plane: a + t (b - a) = c + u (d - c).
        const float rx = b.x - a.x, rz = b.z - a.z, sx = d.x - c.x, sz = d.z - c.z;
        const float den = rx * sz - rz * sx;
        // Zero means that the segment and the edge are parallel, so no single crossing exists.
        if (den == 0) continue;
        // Example in x/z: from a = (0, 0) to b = (0, -500) with the edge (-2, -10) to (2, -10),
        // den is 2000, t is 40 / 2000 = 0.02 and u is 0.5, which puts the crossing at z = -10.
        // Both must lie in 0 to 1 to be on the two segments.
        const float t = ((c.x - a.x) * sz - (c.z - a.z) * sx) / den;
        const float u = ((c.x - a.x) * rz - (c.z - a.z) * rx) / den;
        if (t < 0 || t > 1 || u < 0 || u > 1) continue;
        // The height is the middle of the edge, so between edges that cross at the same place in
        // plan the one nearer in height wins.
        const VECTOR at{a.x + t * rx, 0.5f * (c.y + d.y), a.z + t * rz};
        const float dist = (at.x - a.x) * (at.x - a.x) + (at.y - a.y) * (at.y - a.y) + (at.z - a.z) * (at.z - a.z);
        if (!hit || dist <= best) hit = true, best = dist, nearest = at;
    }
    door->far = door->base;
    if (hit) {
        const VECTOR world = nearest * floor->worldMatrix;
        // Only the coordinate along the door's axis is replaced; the other one and the height stay
        // those of the base, so far lies straight ahead of the door.
        if (door->pattern == 0 || door->pattern == 1) door->far.z = world.z;
        else if (door->pattern == 2 || door->pattern == 3) door->far.x = world.x;
    }
    // Ten percent of the door's height either way: a door of height 2 standing at y = 0 accepts
    // floor from -0.2 to 0.2.
    door->minHeight = door->base.y - 0.1f * height;
    door->maxHeight = door->base.y + 0.1f * height;
    // Needs door->far from above, because GetPosInDoor builds on it. Flag k - 1 belongs to dummy
    // Ink.
    for (int k = 1; k <= 5; ++k) {
        VECTOR q = GetPosInDoor(door, k);
        q.y = door->minHeight;
        door->usable[k - 1] = GetFloorHeightInRange(floor, q, door->minHeight, door->maxHeight) != kFloorNotFound;
    }
    // The offset has no height part, so this is the level distance between the barrier and In1 in
    // the template.
    door->length = (GetPosInDoor(door, 1) - door->far).Length();
    LogPrintf("\nLong fence door is %.3f", door->length);
}

// True when the point lies within the template's limits placed at door->far, widened by radius and
// seen from above, and there is floor near the door's foot. With far.x = 10, limits of -1 and 1
// and radius 0.65, x may run from 8.35 to 11.65.
int IsPointInFenceDoor(ZoneDoor* door, const VECTOR& point, float radius) {
    ZONE* z = CurZone;
    // The pattern and style index the limits below, so a door with pattern -1 is never entered.
    if (!door || !door->model || !z || !z->floor || door->pattern < 0 || door->pattern > 3 || door->style < 0 ||
        door->style >= kDoorStyleSlots)
        return 0;
    const DoorStyle& s = DoorStyles[door->style];
    const VECTOR lo = door->far + s.limitsMin[door->pattern], hi = door->far + s.limitsMax[door->pattern];
    if (point.x < lo.x - radius || point.x > hi.x + radius || point.z < lo.z - radius || point.z > hi.z + radius)
        return 0;
    const float height = door->model->size.y;
    const float foot = door->model->position.y - 0.5f * height;
    return GetFloorHeightInRange(z->floor, point, foot - 0.1f * height, foot + 0.1f * height) != kFloorNotFound;
}

// Returns the first of In1 to In5 that is usable and inside the door, else the first midpoint that
// is inside. The zero vector means that no spot was found.
VECTOR FindFenceDoorSpot(ZoneDoor* door, const ENTITY*) {
    if (!door) return {0, 0, 0};
    VECTOR candidates[5];
    for (int k = 1; k <= 5; ++k) {
        candidates[k - 1] = GetPosInDoor(door, k);
        if (door->usable[k - 1] && IsPointInFenceDoor(door, candidates[k - 1], 0.65f)) return candidates[k - 1];
    }
    // Midpoints between neighbouring candidates, in two passes.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k + 1 < 5; ++k) {
            VECTOR mid = VectorScale(candidates[k] + candidates[k + 1], 0.5f);
            if (IsPointInFenceDoor(door, mid, 0.65f)) return mid;
            // Writing in place works because step k reads only entries k and k + 1, which this
            // pass hasn't changed yet. Spots at 0, 4, 8, 12, 16 give midpoints 2, 6, 10, 14; the
            // last entry stays 16, so the second pass tries 4, 8, 12, 15.
            candidates[k] = mid;
        }
    return {0, 0, 0};
}
