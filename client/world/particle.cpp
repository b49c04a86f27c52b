// Particle systems and their global list.

#include "client/world/particle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Render.h"
#include "Orvane/String.h"
#include "Orvane/VBManager.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "Orvane/math3d.h"
#include "platform/rand.h"

// Runs camera-facing particle quads from birth to the vertex buffer. Create builds the index list
// and the buffer and links the system; after that the update pass moves particles, kills them and
// emits new ones, and the render pass turns the live ones into batches of quads. Dead particles go
// to a free list of their own system and are reused before new memory is asked for. The passes
// share the global list, the current system pointer and a flag telling whether a device scene is
// already open. Deleting finished burst systems is a separate pass.
ParticleSystemListRecord ParticleSystemList;
// Stays set after an update or a draw ends; Release clears it when the system it names goes away,
// so it does not dangle.
ParticleSystem* CurrentParticleSystem = nullptr;

namespace {

constexpr char kModule[] = "client/world/particle";
// The flags fix the member order of ParticleVertex: position, then diffuse colour, then one
// texture pair, 24 bytes in all.
constexpr DWORD kParticleFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr float kTwoPi = 6.2831855f;

// A vertex of the format above.
struct ParticleVertex {
    float x, y, z;
    DWORD colour;
    float u, v;
};

// True while RenderParticleSystems holds the device scene open, so that a system drawn from there
// does not begin or end one itself.
bool InsideList = false;

VECTOR Scaled(const VECTOR& v, float s) { return {v.x * s, v.y * s, v.z * s}; }  // RenderParticleSystem runs inside RenderParticleSystems

// v - half + r / 32767 * 2 half, one draw of the 15-bit generator (even for half 0).
float Uniform(float v, float half) {
    const float r = static_cast<float>(plat::rand());
    // With v 10 and half 2, a draw of 0 gives 8 and a draw of 32767 gives about 12.
    return v - half + r * (1.0f / 32767.0f) * 2.0f * half;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

float WrapAngle(float a) {
    // Corrects by one turn at most: -0.5 becomes about 5.78, while 15 would only come down to
    // about 8.72.
    if (a < 0) a += kTwoPi;
    else if (a >= kTwoPi) a -= kTwoPi;
    return a;
}

// A colour component times 255 truncated, as a 32-bit pattern; values out of the
// int range saturate instead of being undefined.
std::uint32_t ColourBits(float c) {
    const float x = c * 255.0f;
    // The negated test also catches NaN, which fails every comparison, so the last cast sees only
    // values an int can hold. A component of 0.5 gives 127.5 and truncates to 127.
    if (!(x > -2147483648.0f)) return 0x80000000u;
    if (x >= 2147483647.0f) return 0x7FFFFFFFu;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(x));
}

// Does not check for membership, so a system must not be added while it is already linked.
void ListAdd(ParticleSystem* ps) {
    ListAppend(ParticleSystemList.head, ParticleSystemList.tail, ps, &ParticleSystem::next, &ParticleSystem::prev);
    ++ParticleSystemList.count;
}

void ListRemove(ParticleSystem* ps) {
    // No previous neighbour and not the head means the system was never linked, as when Create
    // failed; the count must not drop then.
    if (!ps->prev && ParticleSystemList.head != ps) return;
    ListUnlink(ParticleSystemList.head, ParticleSystemList.tail, ps, &ParticleSystem::next, &ParticleSystem::prev);
    --ParticleSystemList.count;
}

// Takes the caller's head by reference and advances it before each delete, so the list ends up
// null and no freed node is read.
void FreeParticles(Particle*& list) {
    while (Particle* p = list) {
        list = p->next;
        MemDelete(p);
    }
}

// A colour (alpha, red, green, blue) spread around base: red, green and blue are
// drawn first and held to 0..1, then alpha, which is not held.
void DrawColour(const float* base, const float* spread, float* out) {
    for (int k = 1; k < 4; ++k) out[k] = Clamp01(Uniform(base[k], spread[k]));
    out[0] = Uniform(base[0], spread[0]);
}

void Emit(ParticleSystem* ps, Particle* p, float nowSec) {
    ++ps->emitted;
    p->position = ps->origin;
    // The lift matches the margin in UpdateParticleSystem's floor limit, so a particle born at
    // floor height is not killed at once.
    p->position.y += ps->size;
    const float a = WrapAngle(Uniform(ps->elevation, ps->elevationVar));
    const float b = WrapAngle(Uniform(ps->azimuth, ps->azimuthVar));
    // A unit vector: elevation a lifts it from the horizontal plane and azimuth b turns it about
    // the y axis. Both 0 give (0, 0, 1); a quarter turn of elevation points straight up.
    const VECTOR direction(-std::sin(b) * std::cos(a), std::sin(a), std::cos(a) * std::cos(b));
    p->velocity = Scaled(direction, Uniform(ps->speed, ps->speedVar));
    float start[4], end[4];  // alpha, red, green, blue
    DrawColour(ps->startColour, ps->startColourVar, start);
    DrawColour(ps->endColour, ps->endColourVar, end);
    p->life = Uniform(ps->life, ps->lifeVar);
    p->alpha = start[0], p->red = start[1], p->green = start[2], p->blue = start[3];
    // Rates are per second over this particle's own drawn life: alpha going from 1 to 0 in 2
    // seconds gets -0.5.
    p->alphaRate = (end[0] - start[0]) / p->life;
    p->redRate = (end[1] - start[1]) / p->life;
    p->greenRate = (end[2] - start[2]) / p->life;
    p->blueRate = (end[3] - start[3]) / p->life;
    p->startPosition = p->position;
    p->startVelocity = p->velocity;
    p->birth = nowSec;
}

// Quads one vertex buffer holds: what both the buffer and the index list have room for.
std::uint32_t QuadsPerBatch(const ParticleSystem* ps) {
    // The renderer draws quads whatever the kind, so both limits matter: 128 points give 128
    // vertices and 128 indices, room for 32 and 21 quads, hence 21.
    return std::min<std::uint32_t>(ps->vertexCapacity / 4, ps->indexCount / 6u);
}

}  // namespace

ParticleSystem::~ParticleSystem() { Release(); }

int ParticleSystem::Create(CVBManager* manager) {
    vbManager = manager;
    created = 0;
    // The kind also indexes the two tables below, so it is checked first.
    if (kind < PARTICLE_POINT || kind > PARTICLE_QUAD) return 0;
    static constexpr int kVertices[4] = {0, 1, 2, 4}, kIndices[4] = {0, 1, 2, 6};
    // The default 128 quads need 512 vertices and 768 indices. Indices reach the 16-bit limit
    // first, at 10922 quads.
    const long vertices = static_cast<long>(batchParticles) * kVertices[kind];
    const long entries = static_cast<long>(batchParticles) * kIndices[kind];
    // Counts travel as 16-bit words to the device.
    if (batchParticles < 1 || vertices > 0xFFFF || entries > 0xFFFF) {
        LogPrintf("\nERROR reservando lista de indices para el sistema de particulas");
        return 0;
    }
    FreePointerMember(indices);
    indices = static_cast<std::uint16_t*>(MemAlloc(static_cast<std::size_t>(entries) * 2, kModule, __LINE__));
    if (!indices) {
        LogPrintf("\nERROR reservando lista de indices para el sistema de particulas");
        return 0;
    }
    vertexCapacity = static_cast<std::uint32_t>(vertices);
    indexCount = static_cast<std::uint16_t>(entries);
    static constexpr int kQuad[6] = {0, 3, 1, 1, 3, 2};
    // Two triangles a quad over corners 0 to 3, shifted by 4 for each quad: the second one reads
    // 4, 7, 5, 5, 7, 6. The list never changes afterwards, so a partial batch just uses its front
    // part.
    for (long i = 0; i < entries; ++i) indices[i] = static_cast<std::uint16_t>(4 * (i / 6) + kQuad[i % 6]);
    vertexBuffer = manager ? manager->CreateVB(static_cast<WORD>(vertexCapacity), kParticleFvf, 1, 2) : -1;
    if (vertexBuffer == -1) {
        LogPrintf("\nERROR creando vertex buffer para el sistema de particulas");
        return 0;
    }
    created = 1;
    // Linked only once the indices and the buffer exist, so a failed Create leaves nothing in the
    // list for the update and render passes.
    ListAdd(this);
    lastUpdate = createTime = GetTimer();
    return 1;
}

bool ParticleSystem::SetTextureByName(const char* path, std::uint32_t flags) {
    if (!path) return false;
    SmartPtr<MATERIAL>* handle = nullptr;
    if (ActiveWorld && ActiveWorld->materialLibrary) {
        const int slot = ActiveWorld->GetMaterialSlot(path, flags);
        if (slot == -1) return false;
        handle = ActiveWorld->GetMaterialHandle(slot);
    } else if (DefaultMatLibPtr) {
        // The default library is searched by bare file name, and slot 0 counts as not found here,
        // unlike the world's library, which reports -1.
        char* bare = StrDupNoExtension(StrFileName(path));
        const int slot = bare ? DefaultMatLibPtr->Find(bare) : 0;
        StrFree(&bare);
        if (slot <= 0) return false;
        handle = &DefaultMatLibPtr->slots[slot];
    }
    if (!handle || !handle->Get()) return false;
    SetTexture(*handle);
    return true;
}

void ParticleSystem::SetTexture(const SmartPtr<MATERIAL>& handle) {
    // Skipped when both handles share one material, since clearing could remove from the library
    // the very material being set.
    if (texture && !texture.SharesWith(handle)) ClearTexture();
    texture = handle;
}

void ParticleSystem::ClearTexture() {
    // A count of 2 is taken as this handle plus the library's own, so no one else uses the
    // material and its slot can go. The slot is removed before the handle is reset, because the
    // lookup needs the pointer.
    if (texture && texture.Count() == 2) {
        MATLIB* lib = ActiveWorld && ActiveWorld->materialLibrary ? ActiveWorld->materialLibrary : DefaultMatLibPtr;
        const int slot = lib ? lib->IndexOf(texture.Get()) : -1;
        if (slot > 0) lib->Remove(slot);
    }
    texture.Reset();
}

void ParticleSystem::Release() {
    ListRemove(this);
    FreeParticles(live);
    FreeParticles(free);
    liveCount = 0;
    FreePointerMember(indices);
    indexCount = 0;
    if (vertexBuffer != -1 && vbManager) vbManager->DeleteVB(vertexBuffer);
    vertexBuffer = -1;
    ClearTexture();
    created = 0;
    if (CurrentParticleSystem == this) CurrentParticleSystem = nullptr;
}

Particle* ParticleSystem::NewParticle(ParticleSystem* ps) {
    Particle* p = ps->free;
    // The recycled particle keeps its old values; Emit overwrites them.
    if (p) ps->free = p->next;
    else if (!(p = MemNew<Particle>(kModule, __LINE__))) return nullptr;
    p->next = ps->live;
    ps->live = p;
    ++ps->liveCount;
    return p;
}

bool UpdateParticleSystem(ParticleSystem* ps) {
    CurrentParticleSystem = ps;
    // The margin is the quad's half size, so at a height scale of 1 an upright quad dies when its
    // lower edge reaches the floor.
    const float floorLimit = ps->floorY + ps->size;
    const std::uint32_t now = EngineTime;
    const float nowSec = static_cast<float>(now) * 0.001f;
    // Subtracting as unsigned before converting keeps the step right when the millisecond counter
    // wraps.
    const float dt = static_cast<float>(now - ps->lastUpdate) * 0.001f;
    ps->lastUpdate = now;
    const VECTOR halfG = Scaled(ps->gravity, 0.5f);
    // Walks the address of each link, so a dead particle is cut out without tracking its
    // predecessor, even at the head.
    for (Particle** link = &ps->live; Particle* p = *link;) {
        const float age = nowSec - p->birth;
        // Computed from the start values and the age, so frame rate adds no drift. Rising at 500
        // under -980, a particle is 250 - 122.5 = 127.5 higher after half a second. Colour and
        // remaining life are summed step by step instead.
        p->position = p->startPosition + Scaled(p->startVelocity, age) + Scaled(halfG, age * age);
        p->velocity = p->startVelocity + Scaled(ps->gravity, age);
        p->alpha += dt * p->alphaRate, p->red += dt * p->redRate;
        p->green += dt * p->greenRate, p->blue += dt * p->blueRate;
        p->life -= dt;
        if (p->life <= 0 || p->position.y < floorLimit) {
            // Called while the particle is still linked and counted, so its position can be read;
            // the callback must not change this system's live list, because the unlinking below
            // relies on it.
            if (ps->onDeath) ps->onDeath(p);
            *link = p->next;
            p->next = ps->free;
            ps->free = p;
            --ps->liveCount;
        } else {
            link = &p->next;
        }
    }
    if (!ps->emitting) return true;
    // The fraction is dropped and not carried over: 2.7 adds 2 particles, and anything below 1
    // adds none in that update.
    const float n = Uniform(ps->rate, ps->rateVar);
    // n may be anything a creator's rate gives: count in 64 bits, held to the pool.
    const long long wanted = n > 0 ? static_cast<long long>(std::fmin(n, 1e9f)) : 0;
    // With 295 live, 12 wanted and a maximum of 300, only 5 are emitted.
    const long long target = std::min<long long>(ps->liveCount + wanted, ps->maxParticles);
    while (ps->liveCount < target) {
        Particle* p = ParticleSystem::NewParticle(ps);
        if (!p) return false;
        Emit(ps, p, nowSec);
    }
    return true;
}

void RenderParticleSystem(ParticleSystem* ps) {
    CAMERA* camera = ActiveWorld ? ActiveWorld->currentCamera : nullptr;
    if (!camera || !CurrentRender || !D3DDevice || !ps->vbManager || ps->vertexBuffer == -1) return;
    if (!camera->SphereVisible(ps->origin, ps->radius)) return;
    CurrentParticleSystem = ps;
    Video3D.SetAlphaBlending(ps->blendMode);
    // Blended quads leave the depth buffer alone, so they do not hide what is drawn after them.
    SetZWriteEnable(ps->blendMode == 0 ? 1 : 0);
    CurrentRender->SetTransform(MATRIX(), 0);
    CurrentRender->SetTransform(camera->view, 1);
    MATRIX projection;
    camera->GetProjection(projection);
    CurrentRender->SetTransform(projection, 2);
    IDirectDrawSurface7* surface = ps->texture ? MaterialSurface(ps->texture.Get()) : nullptr;
    if (BoundTexture != surface) BindTexture(surface);

    MATRIX rotation = camera->view;
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
    // Without its translation the view matrix is only the camera's turn; the rows of its inverse
    // are the camera's right and up axes in world space, which make the quads face the viewer.
    const MATRIX axes = MatrixInverse(rotation);
    const VECTOR right(axes.m[0][0], axes.m[0][1], axes.m[0][2]), up(axes.m[1][0], axes.m[1][1], axes.m[1][2]);
    const float hw = ps->size * ps->widthScale, hh = ps->size * ps->heightScale;
    // Top left, bottom left, bottom right, top right: kUV and the index pattern in Create depend
    // on this order.
    const VECTOR corner[4] = {Scaled(right, -hw) + Scaled(up, hh), Scaled(right, -hw) - Scaled(up, hh),
                              Scaled(right, hw) - Scaled(up, hh), Scaled(right, hw) + Scaled(up, hh)};
    static constexpr float kUV[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

    CVBManager* vb = ps->vbManager;
    auto* vertex = static_cast<ParticleVertex*>(vb->GetPointerToVB(ps->vertexBuffer, 2));
    if (!vertex) {
        LogPrintf("\nERROR Locking vertexbuffer");
        return;
    }
    const bool ownScene = !InsideList;
    if (ownScene) D3DDevice->BeginScene();
    const std::uint32_t quadsPerBatch = QuadsPerBatch(ps);
    std::uint32_t quads = 0;
    bool locked = true;
    // A batch size of 0 must skip the loop, as the first quad would already be written past the
    // buffer.
    for (Particle* p = ps->live; p && locked && quadsPerBatch; p = p->next) {
        const DWORD colour = ColourBits(p->alpha) << 24 | ColourBits(p->red) << 16 | ColourBits(p->green) << 8 |
                             ColourBits(p->blue);
        int copies = 1;
        if (ps->trail) {
            const float s = p->velocity.x * p->velocity.x + p->velocity.y * p->velocity.y + p->velocity.z * p->velocity.z;
            // Squares of the speeds 1, 2, 3, 3.5, 4 and 4.5, which avoids a square root. A speed
            // of 3.2 gives 10.24, first below 12.25, so 5 copies; from 4.5 up there are 8.
            static constexpr float kLimits[6] = {1, 4, 9, 12.25f, 16, 20.25f};
            copies = 8;
            for (int k = 0; k < 6; ++k)
                if (s < kLimits[k]) {
                    copies = k + 2;
                    break;
                }
        }
        // The copies share a stretch of 0.04 seconds behind the particle: 5 copies lie 0.008
        // seconds of travel apart.
        const VECTOR step = Scaled(p->velocity, -0.04f / static_cast<float>(copies));
        VECTOR at = p->position;
        for (int c = 0; c < copies && locked; ++c, at = at + step) {
            ParticleVertex* q = vertex + quads * 4;
            for (int k = 0; k < 4; ++k) {
                const VECTOR v = at + corner[k];
                q[k] = {v.x, v.y, v.z, colour, kUV[k][0], kUV[k][1]};
            }
            if (++quads < quadsPerBatch) continue;
            // A full batch is unlocked before it is drawn, then the buffer is locked again and
            // refilled from its start.
            vb->ReleasePointerToVB(ps->vertexBuffer);
            vb->DrawIndexedTriangleVB(ps->vertexBuffer, 0, quads * 4, ps->indices, ps->indexCount);
            quads = 0;
            vertex = static_cast<ParticleVertex*>(vb->GetPointerToVB(ps->vertexBuffer, 2));
            if (!vertex) {
                LogPrintf("\nERROR Locking vertexbuffer");
                locked = false;
            }
        }
    }
    // After a failed relock the buffer is not held and the full batch is already drawn, so nothing
    // is left to release or draw.
    if (locked) {
        vb->ReleasePointerToVB(ps->vertexBuffer);
        if (quads * 4 > 3)
            vb->DrawIndexedTriangleVB(ps->vertexBuffer, 0, quads * 4, ps->indices, static_cast<WORD>(quads * 6));
    }
    if (ownScene) {
        Video3D.SetAlphaBlending(0);
        SetZWriteEnable(1);
        D3DDevice->EndScene();
    }
}

void UpdateParticleSystems() {
    // Must come first, since each update takes EngineTime as it stands.
    GetTimer();
    for (ParticleSystem* ps = ParticleSystemList.head; ps; ps = ps->next) UpdateParticleSystem(ps);
}

void RenderParticleSystems() {
    if (!ActiveWorld || !ActiveWorld->currentCamera || !CurrentRender || !D3DDevice) return;
    InsideList = true;
    D3DDevice->BeginScene();
    for (ParticleSystem* ps = ParticleSystemList.head; ps; ps = ps->next) RenderParticleSystem(ps);
    Video3D.SetAlphaBlending(0);
    if (!ZWriteCache) SetZWriteEnable(1);
    D3DDevice->EndScene();
    InsideList = false;
}

void PurgeParticleSystems() {
    for (ParticleSystem* ps = ParticleSystemList.head; ps;) {
        // Read before the system may be deleted below.
        ParticleSystem* next = ps->next;
        if (ps->mode == PARTICLE_BURST && ps->emitted >= kParticleBurstCount) {
            // Emission stops here and not in the update, so a burst can pass 12 when one update
            // adds several. The system is deleted in a later pass if particles are still alive.
            ps->emitting = 0;
            if (!ps->live) MemDelete(ps);
        }
        ps = next;
    }
}

void FreeParticleSystems() {
    while (ParticleSystemList.head) MemDelete(ParticleSystemList.head);
    // Each delete above unlinks its system through the destructor, which is what moves the head on
    // and ends that loop.
    ParticleSystemList = ParticleSystemListRecord{};
    CurrentParticleSystem = nullptr;
}
