// Ambient rats.

#include "client/world/rat.h"

#include "Orvane/Complex.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Containers.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/World.h"
#include "client/services/settings.h"
#include "client/world/WorldHooks.h"
#include "client/world/zone.h"

// Keeps ambient rats running about a room. CreateRat loads a model, gives it the shared run
// animation and links the record; each update then takes the animation's own movement as a trial
// step, tests it against the walk mask of the rat's plane, and either keeps it or turns the rat on
// the spot. FreeRats takes the list apart again.
RatListRecord RatList;

namespace {

constexpr char kRunAnimation[] = "RATA_CORRER";
constexpr float kWallTurn = 0.17453292f;  // 10 degrees

// True when position lies on a wall of the rat's plane, or off the plane's
// mask (a rat never runs out of its room). Without a mask nothing is a wall.
bool OnWall(const RatRecord* rat, const VECTOR& p) {
    const ZONE* zone = GetCurZone();
    if (!zone || !zone->planes || rat->plane < 0 || rat->plane >= zone->planeCount || rat->plane >= kZoneMaxPlanes)
        return false;
    const ZonePlane& plane = zone->planes[rat->plane];
    const std::uint8_t* cells = plane.Cells();
    if (!cells || plane.width <= 0 || plane.height <= 0 || plane.bitsPerPixel != 8) return false;
    const float px = (p.x - plane.origin.x) * plane.scaleX;
    // Mask rows run against world z, hence the subtraction. With 20 rows, a scale of 1 and z 30
    // past the origin, pz is 170, which is row 17.
    const float pz = static_cast<float>(plane.height) * 10.0f - (p.z - plane.origin.z) * plane.scaleZ;
    // Tested before the casts, because -0.5 would truncate to cell 0 and pass as inside. NaN fails
    // the comparison and counts as a wall too.
    if (!(px >= 0.0f) || !(pz >= 0.0f)) return true;
    const float cx = px * 0.1f, cz = pz * 0.1f;
    if (cx >= static_cast<float>(plane.width) || cz >= static_cast<float>(plane.height)) return true;
    const int x = static_cast<int>(cx), z = static_cast<int>(cz);
    // Only the value 1 blocks a rat; other non-zero cells are open to it.
    return cells[static_cast<std::size_t>(z) * static_cast<std::size_t>(plane.width) + static_cast<std::size_t>(x)] == 1;
}

}  // namespace

int CreateRat(const char* modelFile, const VECTOR& position) {
    if (!modelFile || !ActiveWorld) return 0;
    auto* rat = MemNew<RatRecord>("rat", __LINE__);
    if (!rat) return 0;
    COMPLEX* m = ActiveWorld->LoadComplex(modelFile, ModelLoadFlags | 0x5E);
    if (!m) {
        MemDelete(rat);
        return 0;
    }
    rat->model = m;
    m->SetOffset(0, -(m->max.y - m->min.y) * 0.5f, 0);
    ANIMATION* a = ActiveWorld->FindAnimation(kRunAnimation);
    // Loaded only when the world does not have it yet, so later rats reuse it. If loading fails
    // the rat is still created, without an animation.
    if (!a) {
        a = LoadQLNAnimation(ActiveWorld, "RATA_CORRER.QLN");
        if (a) a->interruptible = 1, a->blendSwitch = 0;
    }
    rat->animation = a;
    rat->position = position;
    m->position = position;
    LinkRat(rat);
    StartRatAnimation(rat);
    return 1;
}

void UpdateRat(RatRecord* rat) {
    COMPLEX* m = rat ? rat->model : nullptr;
    if (!m) return;
    // Out of view the renderer does not run the animation: it runs here so the
    // rat keeps moving.
    if ((!m->visible || (WorldGame.frameEmbedded && WorldGame.frameEmbedded())) && m->animState) {
        m->animState->frameStamp = 0x7FFF7FFF;
        UpdateAnimation(*m->animState);
    }
    // The model stays where it is until the step is known to be walkable.
    VECTOR step;
    m->GetAnimMovement(&step, rat->speed, 1, nullptr);
    rat->position += step;
    if (OnWall(rat, rat->position)) {
        // The model still holds the last good position, so the rat steps back there and turns 10
        // degrees; facing away from a wall by a half turn takes 18 blocked updates.
        rat->position = m->position;
        m->Rotate(0, kWallTurn, 0);
    }
    m->position = rat->position;
}

void UpdateAllRats() {
    for (RatRecord* r = RatList.head; r; r = r->next) UpdateRat(r);
}

void DestroyRatModel(RatRecord* rat) {
    if (!rat || !rat->model) return;
    // The world must drop its reference before the model is deleted. The animation is only
    // forgotten, as other rats may be using it.
    if (rat->model->world) rat->model->world->RemoveComplex(rat->model);
    MemDelete(rat->model);
    rat->model = nullptr;
    rat->animation = nullptr;
}

void LinkRat(RatRecord* rat) {
    if (!rat) return;
    ListAppend(RatList.head, RatList.tail, rat, &RatRecord::next, &RatRecord::prev);
    ++RatList.count;
}

void UnlinkRat(RatRecord* rat) {
    // A lone rat has no neighbours either, so only the head test tells it from one that is not
    // linked.
    if (!rat || (!rat->next && !rat->prev && RatList.head != rat)) return;
    ListUnlink(RatList.head, RatList.tail, rat, &RatRecord::next, &RatRecord::prev);
    --RatList.count;
}

void StartRatAnimation(RatRecord* rat) {
    if (!rat || !rat->model || !rat->animation || !rat->model->animState) return;
    SetAnimation(*rat->model->animState, rat->animation, -1);
}

void FreeRats() {
    while (RatRecord* r = RatList.head) {
        // Unlinking moves the head on, which ends the loop; the model goes before the record that
        // holds its pointer.
        UnlinkRat(r);
        DestroyRatModel(r);
        MemDelete(r);
    }
}
