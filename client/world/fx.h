#pragma once
// Keyframed model effects: a small animator around one model of the active world
// that spins it, scales it between limits, pulses it, drifts its colour or ambient
// term, fades it with its camera distance and plays colour keys on its own clock.
// Every effect sits in FxList, advanced once a frame by UpdateAllFx. Effects are
// made with MemNew<Fx> and deleted with MemDelete (FreeAllFx does so for all).

#include <cstdint>
#include <vector>

#include "Orvane/Vector.h"

class COMPLEX;

// A colour key: the time (seconds of the effect's clock with FX_TIMEDKEYS, else
// frames of the model's animation), then red, green, blue and alpha (0..1).
struct FxKey {
    float time = 0, red = 0, green = 0, blue = 0, alpha = 0;
};

// FxFlags.
constexpr std::uint32_t FX_SPIN = 1, FX_SCALE = 2, FX_PULSE = 4, FX_AMBIENTDEPTH = 8, FX_COLORDEPTH = 16,
                        FX_COLORRATE = 32, FX_AMBIENTRATE = 64,
                        FX_ONESHOT = 128,  // a scale limit hides the model; no keys on the wrap frame
                        FX_KEYS = 256, FX_TIMEDKEYS = 512;

struct Fx {
    Fx* next = nullptr;
    Fx* prev = nullptr;
    COMPLEX* model = nullptr;  // owned: removed from its world and deleted with the effect
    std::uint8_t borrowsModel = 0;  // the model is another's (a character's): never deleted here
    Fx** owner = nullptr;      // the one pointer kept to the effect elsewhere; cleared when it is deleted
    std::uint32_t flags = 0;
    std::uint32_t lastTime = 0;  // engine time of the previous update; 0 = not started
    VECTOR spin{0, 0, 0};        // radians per second about x, y, z
    VECTOR scaleRate{0, 0, 0}, scaleMin{0, 0, 0}, scaleMax{0, 0, 0};
    float ambientRate[4] = {};  // per second, 0..1 scale; component 0 unused
    float colourRate[4] = {};   // per second: alpha, red, green, blue
    std::int32_t pulseState = 0;  // 0 shrinking, 1 growing
    VECTOR growRate{0, 0, 0}, shrinkRate{0, 0, 0}, pulseMax{0, 0, 0}, pulseMin{0, 0, 0};
    float ambientDepthRange = 0, colourDepthRange = 0;
    std::vector<FxKey> keys;
    float loopDuration = 1.0f;  // seconds of the clock's loop
    float clock = 0;            // the effect's own clock in seconds
    std::uint8_t wrapped = 0;       // the clock wrapped during this frame's update
    std::uint8_t limitReached = 0;  // a scale limit was hit during this frame's update

    Fx() = default;
    ~Fx();
    Fx(const Fx&) = delete;
    Fx& operator=(const Fx&) = delete;

    // Loads a model into the active world, restarts its animation over all its
    // frames and attaches it; 0 without a path, an active world or the model.
    int AttachModelByName(const char* path);
    // Takes the model and links the effect into FxList; 0 for a null model.
    int AttachModel(COMPLEX* model);

    void SetSpin(const VECTOR& v);
    void SetScaleMotion(const VECTOR& rate, const VECTOR& min, const VECTOR& max);
    void SetPulse(const VECTOR& min, const VECTOR& max, const VECTOR& grow, const VECTOR& shrink, int state);
    void SetAmbientDepthFade(float range);
    void SetDepthFade(float range);
    void SetColorRate(float a, float r, float g, float b);
    void SetAmbientRate(float c0, float c1, float c2, float c3);
    void SetKeys(const FxKey* keys, int n);
    // The keys on the effect's own clock, looping every duration seconds.
    void SetTimedKeys(const FxKey* keys, int n, float duration);
    int KeyCount() const { return static_cast<int>(keys.size()); }
};

struct FxListRecord {
    Fx* head = nullptr;
    Fx* tail = nullptr;
    std::int32_t count = 0;
};
// -- One game: freed by FreeAllFx (FreeMainGame) --
extern FxListRecord FxList;


void FxListAdd(Fx* fx);
// Unlinks an effect; one that is not linked leaves the list unchanged.
void FxListRemove(Fx* fx);

// The per-frame step of one effect, on the engine time.
void UpdateFx(Fx* fx);
// Updates every effect whose model belongs to the active world.
void UpdateAllFx();
// Deletes every effect.
void FreeAllFx();
