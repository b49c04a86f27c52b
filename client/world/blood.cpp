// Blood drops (a burst particle system) and the splats they leave on the floor.

#include "client/world/blood.h"

#include <cstdio>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/Render.h"
#include "Orvane/World.h"
#include "client/world/entity.h"
#include "client/world/fx.h"
#include "client/world/particle.h"
#include "client/world/zone.h"
#include "platform/rand.h"

BloodSplatSlotsRecord BloodSplatSlots;

namespace {

constexpr float kPi2 = 6.2831855f;
constexpr float kRandScale = 1.0f / 32767.0f;

// The height a drop system starts at: the model's height above the position, less 10.
float BodyLift(const ENTITY* e) {
    const COMPLEX* m = e->model;
    if (!m) return -10.0f;
    return m->max.y - m->min.y - 10.0f;
}

void FreeSplat(BloodSplat* splat) {
    ClearBloodSplat(splat);
    MemDelete(splat);
}

// Stores a made splat: the cursor's slot when free, else the first free one,
// else the cursor's splat is replaced. The cursor then moves on.
void StoreSplat(BloodSplat* splat) {
    // A taken cursor slot starts a search from slot 0: with cursor 5 taken and slot 2 the first
    // free, the splat goes into 2 and the cursor becomes 3. After slot 159 the cursor wraps to 0.
    BloodSplatSlotsRecord& s = BloodSplatSlots;
    if (s.cursor < 0 || s.cursor >= kBloodSplatSlots) s.cursor = 0;
    if (s.slot[s.cursor]) {
        int i = 0;
        while (i < kBloodSplatSlots && s.slot[i]) ++i;
        if (i < kBloodSplatSlots) {
            s.cursor = i;
        } else {
            FreeSplat(s.slot[s.cursor]);
        }
    }
    s.slot[s.cursor] = splat;
    s.cursor = (s.cursor + 1) % kBloodSplatSlots;
}

}  // namespace

ParticleSystem* AddBloodDrops(ENTITY* entity) {
    if (!entity) return nullptr;
    VECTOR p = entity->position;
    p.y += BodyLift(entity);
    return CreateBloodDrops(p, entity->FloorY);
}

ParticleSystem* AddBloodDropsAtClient(const VECTOR& point) {
    if (!ClientEntity) return nullptr;
    VECTOR p = point;
    p.y += BodyLift(ClientEntity);
    return CreateBloodDrops(p, ClientEntity->FloorY);
}

ParticleSystem* CreateBloodDrops(const VECTOR& point, float floorY) {
    auto* ps = MemNew<ParticleSystem>("blood", __LINE__);
    if (!ps) return nullptr;
    ps->origin = point;
    char path[64];
    std::snprintf(path, sizeof path, "%sGOTASANGRE.TGA", "GFX\\TEXTURAS\\");
    ps->SetTextureByName(path, 2);
    ps->gravity = VECTOR(0, -480.0f, 0);
    ps->trail = 1;
    ps->maxParticles = 200;
    ps->blendMode = 4;
    for (int i = 0; i < 4; ++i) ps->startColour[i] = ps->endColour[i] = 1, ps->startColourVar[i] = ps->endColourVar[i] = 0;
    ps->rate = 1.0f, ps->rateVar = 0.3f;
    ps->size = 1.1f;
    ps->elevation = 0.3490659f, ps->elevationVar = 0;
    // A whole number of degrees from 20 to 339 turned into radians: a remainder of 70 gives 90
    // degrees, about 1.571.
    ps->azimuth = static_cast<float>(plat::rand() % 320 + 20) * (kPi2 / 360.0f);
    ps->azimuthVar = 0.2094395f;
    ps->speed = 100.0f, ps->speedVar = 75.0f;
    ps->floorY = floorY;
    ps->life = 20.0f, ps->lifeVar = 0.1f;
    ps->onDeath = BloodDropLanded;
    ps->mode = PARTICLE_BURST;
    ps->widthScale = 1.0f, ps->heightScale = 1.5f;
    // A system whose buffer cannot be made would stay out of the list, never
    // show and never be freed: it goes at once.
    if (!ps->Create(CurrentRender ? CurrentRender->vertexBuffers : nullptr)) {
        MemDelete(ps);
        return nullptr;
    }
    return ps;
}

// Reads the system from CurrentParticleSystem, so it must run while that points to the system the
// drop belongs to. Without a system, a current zone or a floor at the spot, no splat is made.
void BloodDropLanded(Particle* particle) {
    if (!particle || plat::rand() % 100 >= 20) return;
    const ParticleSystem* ps = CurrentParticleSystem;
    const ZONE* zone = CurZone;
    if (!ps || !zone) return;
    // The floor is looked up from 10 above the system's floorY, at the drop's x and z; the drop's
    // own height is not used. The height found there, not floorY, places the splat.
    const VECTOR at(particle->position.x, ps->floorY + 10.0f, particle->position.z);
    const float h = GetFloorHeight(zone->floor, at);
    if (h == kFloorNotFound) return;
    auto* splat = MemNew<BloodSplat>("blood", __LINE__);
    if (!splat) return;
    // A result of 0 leaves the splat with the caller, which frees it; after 1 the slot table owns
    // it and it must not be freed here.
    if (!CreateBloodSplat(splat, VECTOR(at.x, h + EntityModelLift, at.z))) FreeSplat(splat);
}

int CreateBloodSplat(BloodSplat* splat, const VECTOR& point) {
    if (!splat || !ActiveWorld) return 0;
    char path[64];
    std::snprintf(path, sizeof path, "%sSANGRE%d.QLN", "GFX\\FX\\", plat::rand() % 4 + 1);
    auto* fx = MemNew<Fx>("blood", __LINE__);
    if (!fx) return 0;
    if (!fx->AttachModelByName(path)) {
        MemDelete(fx);
        return 0;
    }
    if (SmartPtr<MATERIAL>* sangre = ActiveWorld->FindMaterial("sangre"); sangre && *sangre)
        (*sangre)->SetColorKey(0xFFFFFF);
    COMPLEX* m = fx->model;
    // The splat does not animate and is never culled by its bounds.
    m->animState->Start(nullptr, 0);
    m->flags &= ~(COMPLEX_SPHERETEST | COMPLEX_BOXTEST);
    const float yaw = static_cast<float>(plat::rand() % 360) * (1.0f / 360.0f) * kPi2;
    // From 0.15 to 0.70 as the roll goes from 0 to 32767. The splat grows to this width from the
    // 0.15 set below, so the target is never under the start.
    const float size = 0.15f + static_cast<float>(plat::rand()) * kRandScale * 0.55f;
    fx->SetScaleMotion(VECTOR(0.39f, 0, 0.39f), VECTOR(0.000001f, 0.000001f, 0.000001f), VECTOR(size, 10.0f, size));
    m->SetRotation(0, yaw, 0);
    m->ClearObjectFlags();
    m->SetScaleFactors(0.15f, 1.0f, 0.15f);
    const COLOR ambient(1, 1, 1, 1);
    m->SetEmissive(&ambient);
    const COLOR colour(1, 1, 1, static_cast<float>(plat::rand()) * kRandScale);
    m->SetColor(&colour);
    m->SetBlending(4);
    m->SetColorKey(1);
    m->visible = 1;
    m->flags |= COMPLEX_ACTIVE;
    m->position = point;
    fx->loopDuration = 4.0f, fx->clock = 0;
    fx->flags |= FX_TIMEDKEYS;
    splat->fx = fx;
    // The effect keeps the address of the record's fx field. The slots store pointers to records,
    // so that address holds whichever slot the splat goes into.
    fx->owner = &splat->fx;
    splat->startTime = EngineTime;
    splat->state = BLOOD_GROWING;
    StoreSplat(splat);
    return 1;
}

void UpdateBloodSplats() {
    GetTimer();
    for (BloodSplat*& splat : BloodSplatSlots.slot) {
        // Splats of other worlds are passed over, yet their age counts on from startTime: a lying
        // one that is overdue when its world is active again starts to fade at the next pass.
        if (!splat || !splat->fx || !splat->fx->model || splat->fx->model->world != ActiveWorld) continue;
        Fx* fx = splat->fx;
        switch (splat->state) {
        case BLOOD_GROWING:
            if (fx->limitReached) fx->flags = 0, splat->state = BLOOD_LYING;
            break;
        case BLOOD_LYING:
            // The age includes the growth: with startTime 1000 and lifetime 40000, the fade starts
            // at the first pass after 41000. Both sides are compared as signed 64-bit numbers.
            if (static_cast<std::int64_t>(EngineTime - splat->startTime) > splat->lifetime) StartBloodSplatFade(splat);
            break;
        case BLOOD_SHRINKING:
            if (fx->limitReached) {
                FreeSplat(splat);
                splat = nullptr;
            }
            break;
        default:
            break;
        }
    }
}

void StartBloodSplatFade(BloodSplat* splat) {
    if (!splat || !splat->fx) return;
    splat->state = BLOOD_SHRINKING;
    // The growth's flags are cleared before the new motion is set, so whatever SetScaleMotion puts
    // in them stays. The width then shrinks at 0.3 towards 0.07, while the upper limit of 1000 is
    // out of reach.
    splat->fx->flags = 0;
    splat->fx->SetScaleMotion(VECTOR(-0.3f, 0, -0.3f), VECTOR(0.07f, 0.000001f, 0.07f),
                              VECTOR(1000.0f, 1000.0f, 1000.0f));
}

void ClearBloodSplat(BloodSplat* splat) {
    if (!splat) return;
    MemDelete(splat->fx);
    // A null fx makes UpdateBloodSplats skip the record and keeps a second call from deleting the
    // same effect again.
    splat->fx = nullptr;
    splat->state = BLOOD_EMPTY;
}

void FreeBloodSplats() {
    for (BloodSplat*& splat : BloodSplatSlots.slot) {
        FreeSplat(splat);
        splat = nullptr;
    }
    BloodSplatSlots.cursor = 0;
}
