#pragma once
// Particle systems: textured camera-facing quads emitted from a point of the
// active world, moved on exact ballistic paths under gravity, faded over their
// life and killed at its end or below a floor. Every system sits in
// ParticleSystemList; the main world updates them and draws them after the room.
// Systems are made with MemNew<ParticleSystem> and deleted with MemDelete.

#include <cstdint>

#include "Orvane/Containers.h"
#include "Orvane/Vector.h"

class CVBManager;
struct MATERIAL;

struct Particle {
    Particle* next = nullptr;
    VECTOR startPosition{0, 0, 0}, startVelocity{0, 0, 0};
    VECTOR position{0, 0, 0}, velocity{0, 0, 0};
    float alpha = 0, red = 0, green = 0, blue = 0;
    float alphaRate = 0, redRate = 0, greenRate = 0, blueRate = 0;  // per second
    float birth = 0;  // seconds of the engine time
    float life = 0;   // seconds left
};

// ParticleKind: vertices and indices a particle.
constexpr int PARTICLE_POINT = 1, PARTICLE_LINE = 2, PARTICLE_QUAD = 3;
// Mode of a system that stops after 12 particles and goes when they are gone.
constexpr int PARTICLE_BURST = 2;
constexpr int kParticleBurstCount = 12;
// No floor below which particles die.
constexpr float kParticleNoFloor = -2147450880.0f;

struct ParticleSystem {
    ParticleSystem* next = nullptr;
    ParticleSystem* prev = nullptr;
    CVBManager* vbManager = nullptr;
    std::int32_t mode = 0;  // 0 continuous, 2 burst
    VECTOR origin{0, 0, 0};
    float radius = 50.0f;  // of the sphere around the origin that culls the system
    float elevation = 0, azimuth = 0, elevationVar = 0, azimuthVar = 0;
    float speed = 0, speedVar = 0;
    std::int32_t maxParticles = 300;
    std::int32_t batchParticles = 128;
    float life = 0, lifeVar = 0;
    float startColour[4] = {1, 1, 1, 1}, startColourVar[4] = {};  // alpha, red, green, blue
    float endColour[4] = {1, 1, 1, 1}, endColourVar[4] = {};
    std::uint8_t emitting = 1;
    float rate = 0.005f, rateVar = 0;  // particles an update
    VECTOR gravity{0, -980.0f, 0};
    float size = 10.0f;  // half size of a quad, the lift of new particles and the margin above the floor
    Particle* live = nullptr;  // newest first
    Particle* free = nullptr;
    std::int32_t liveCount = 0;
    std::int32_t blendMode = 3;
    std::int32_t kind = PARTICLE_QUAD;
    std::uint8_t trail = 0;
    std::uint8_t created = 0;
    float floorY = kParticleNoFloor;
    float widthScale = 1.0f, heightScale = 1.0f;
    std::int32_t vertexBuffer = -1;
    SmartPtr<MATERIAL> texture;
    std::uint32_t vertexCapacity = 0;
    std::uint16_t indexCount = 0;
    std::uint16_t* indices = nullptr;
    std::int32_t emitted = 0;
    void (*onDeath)(Particle*) = nullptr;
    std::uint32_t lastUpdate = 0;
    std::uint32_t createTime = 0;

    ParticleSystem() = default;
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // Makes the index list and the vertex buffer for batchParticles of kind and
    // links the system into the list; 1 or 0.
    int Create(CVBManager* manager);
    // Shares the material of a texture file of the active world's library (loaded
    // when absent); false when it cannot be had.
    bool SetTextureByName(const char* path, std::uint32_t flags);
    void SetTexture(const SmartPtr<MATERIAL>& handle);
    void ClearTexture();
    // Unlinks the system and frees its particles, indices, vertex buffer and texture.
    void Release();
    // A recycled or new particle at the head of the live list; null when memory is short.
    static Particle* NewParticle(ParticleSystem* ps);
};

struct ParticleSystemListRecord {
    ParticleSystem* head = nullptr;
    ParticleSystem* tail = nullptr;
    std::int32_t count = 0;
};
// -- One game: freed by FreeParticleSystems (FreeMainGame) --
extern ParticleSystemListRecord ParticleSystemList;
// The system being updated or drawn (a death callback reads its floor from it).
extern ParticleSystem* CurrentParticleSystem;


// Moves, fades and kills the particles and emits new ones; false only when a
// particle could not be allocated.
bool UpdateParticleSystem(ParticleSystem* ps);
void RenderParticleSystem(ParticleSystem* ps);
// Reads the timer, then updates every system.
void UpdateParticleSystems();
// Draws every system in one device scene after the room's render.
void RenderParticleSystems();
// Stops burst systems that have emitted their particles, deleting those with none left.
void PurgeParticleSystems();
// Deletes every particle system.
void FreeParticleSystems();
