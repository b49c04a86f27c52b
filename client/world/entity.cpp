// Entities. For now: no characters yet; the floor query and the clock resync
// that the zone uses are here already.

#include "client/world/entity.h"

#include <cmath>

#include "Orvane/Complex.h"
#include "Orvane/AppFrame.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"
#include "Orvane/World.h"

EntityListRecord EntityList;
ENTITY* ClientEntity = nullptr;

int GetEntityAnimFrame(const ENTITY*) { return 0; }

void SetEntitiesLod(int) {}

void ShowEntityShadows(int) {}

int SpeakEntity(ENTITY*, const char*) { return 0; }

void StopEntity(ENTITY* entity) {
    if (!entity) return;
    entity->OldStatus = entity->Status;
    entity->Status = 0;
}

float GetFloorHeightInRange(OBJECT* floor, const VECTOR& point, float low, float high) {
    if (!floor || !floor->faces) return kFloorNotFound;
    VECTOR p, lowPoint, highPoint;
    floor->WorldToLocal(point, p);
    floor->WorldToLocal(VECTOR{point.x, low, point.z}, lowPoint);
    floor->WorldToLocal(VECTOR{point.x, high, point.z}, highPoint);
    const float lo = std::fmin(lowPoint.y, highPoint.y), hi = std::fmax(lowPoint.y, highPoint.y);
    bool found = false;
    float best = 0.0f;
    for (int f = 0; f < floor->faceCount; ++f) {
        const MeshFace& face = floor->faces[f];
        const VECTOR& a = face.corner[0]->position;
        const VECTOR& b = face.corner[1]->position;
        const VECTOR& c = face.corner[2]->position;
        if (p.x < std::fmin(a.x, std::fmin(b.x, c.x)) || p.x > std::fmax(a.x, std::fmax(b.x, c.x)) ||
            p.z < std::fmin(a.z, std::fmin(b.z, c.z)) || p.z > std::fmax(a.z, std::fmax(b.z, c.z)))
            continue;
        // Inside when the point is on the same side of all three edges.
        const auto side = [&](const VECTOR& u, const VECTOR& v) {
            return (v.x - u.x) * (p.z - u.z) - (v.z - u.z) * (p.x - u.x);
        };
        const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
        if (!((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0))) continue;
        const float nx = face.plane[0], ny = face.plane[1], nz = face.plane[2];
        if (ny == 0.0f) continue;
        const float y = ((a.z - p.z) * nz + (a.x - p.x) * nx) / ny + a.y;
        if (y < lo || y > hi) continue;
        if (!found || std::fabs(y - p.y) < std::fabs(best - p.y)) best = y, found = true;
    }
    if (!found) return kFloorNotFound;
    return (VECTOR{p.x, best, p.z} * floor->worldMatrix).y;
}

void ResyncWorldAnimationClocks() {
    if (!ActiveWorld) return;
    const std::uint32_t now = GetTimer();
    for (COMPLEX* c = ActiveWorld->complexHead; c; c = c->next)
        if (c->animState) c->animState->timeStamp = now;
}
float EntityFloorLift = 4.0f, EntityModelLift = 3.7f;

// Seams: the pick-up reach stays 0 until the octagon model is built.
int LoadPickupTemplates() { return 1; }
void FreePickupTemplates() {}

// ---- Seams of the main world -------------------------------------------------------------

ENTITY* CreatePlayerEntity(const char* name, const float* position, const BYTE*, int kind) {
    if (kind != 1) return nullptr;
    auto* entity = new ENTITY;
    entity->name = name ? StrDup(name) : nullptr;
    if (position) entity->position = {position[0], position[1], position[2]};
    entity->prev = EntityList.tail;
    (EntityList.tail ? EntityList.tail->next : EntityList.head) = entity;
    EntityList.tail = entity;
    ++EntityList.count;
    return entity;
}

void DeleteEntity(ENTITY* entity) {
    if (!entity) return;
    const bool linked = entity->next || entity->prev || EntityList.head == entity;
    if (linked) {
        (entity->prev ? entity->prev->next : EntityList.head) = entity->next;
        (entity->next ? entity->next->prev : EntityList.tail) = entity->prev;
        --EntityList.count;
    }
    StrFree(&entity->name);
    delete entity;
}

float SetEntityOnDummy(ENTITY* entity, DUMMY* dummy, DUMMY*) {
    SetEntityOnDummyPos(entity, dummy);
    return 0.0f;
}

void SetEntityOnDummyPos(ENTITY* entity, DUMMY* dummy) {
    if (entity && dummy) entity->position = dummy->position;
}

void PlayEntityIdle(ENTITY*) {}
void UpdateEntityPlanes() {}
void UpdateEntities() {}
void RenderEntities() {}
void DrawMobViewCones() {}
void DrawActorLabels() {}
void LoadOctagonModel() {}
void FreeOctagonModel() {}
