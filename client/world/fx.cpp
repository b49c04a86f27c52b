// Keyframed model effects and their global list.

#include "client/world/fx.h"

#include <algorithm>
#include <cmath>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Containers.h"
#include "Orvane/Memory.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"

// Steps each linked effect once a frame on the engine time and applies the result to its model. An
// effect joins the global list when a model is attached and leaves it in its destructor; the
// setters only store parameters and raise the flag that makes UpdateFx run that step. UpdateFx
// turns the time since the last update into seconds, then runs clock, spin, colour and ambient
// drift, scale, pulse, depth fade and keys in that order. Several steps write the same model
// colour, so the later one wins.
FxListRecord FxList;

namespace {

// The head has no prev either, so a null prev alone does not tell a list of one from an effect
// that was never attached.
bool Linked(const Fx* fx) { return fx->prev || FxList.head == fx; }

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// The colour in the order the effect keeps it: alpha, red, green, blue.
void SetModelColour(COMPLEX* model, float a, float r, float g, float b) {
    const COLOR c(r, g, b, a);
    model->SetColor(&c);
}

// The ambient term from components 1..3 (0..1); component 0 is not used.
void SetModelAmbient(COMPLEX* model, float r, float g, float b) {
    const COLOR c(r, g, b, 0.0f);
    model->SetAmbient(&c);
}

// The factors multiply the model's current scale, so successive calls compound.
void ScaleModel(COMPLEX* model, float fx, float fy, float fz) {
    model->SetScaleFactors(model->scale.x * fx, model->scale.y * fy, model->scale.z * fz);
}

// Runs the clock; a loop of 0 (or less) cannot hold any time: the clock stays
// at 0 and wraps every frame.
void AdvanceClock(Fx* fx, float s) {
    fx->clock += s;
    if (!(fx->clock >= fx->loopDuration)) return;
    fx->wrapped = 1;
    const float loop = fx->loopDuration;
    if (!(loop > 0.0f)) {
        fx->clock = 0;
        return;
    }
    // With a loop of 2 and a clock of 6.5, x is 4.5 and fmod leaves 0.5. A clock of exactly 2
    // gives 0.
    float x = fx->clock - loop;
    if (x > loop) {
        // As many whole loops off as leave x in (0, loop]: a multiple of the loop gives the loop.
        x = std::fmod(x, loop);
        if (x == 0.0f) x = loop;
    }
    fx->clock = x;
}

// Reaching the limit exactly counts as hitting it. A one-shot effect then loses its model's active
// flag, but stays in the list.
void ClampScale(Fx* fx, float& scale, float limit, bool below) {
    if (below ? scale > limit : scale < limit) return;
    scale = limit;
    fx->limitReached = 1;
    if (fx->flags & FX_ONESHOT) fx->model->flags &= ~COMPLEX_ACTIVE;
}

// Rates are proportional: a rate of 0.5 over 0.1 s multiplies that axis by 1.05. Each axis is
// clamped on its own in a copy, maxima after minima, and the copy is then written back in one
// call.
void MoveScale(Fx* fx, float s) {
    COMPLEX* m = fx->model;
    ScaleModel(m, 1 + s * fx->scaleRate.x, 1 + s * fx->scaleRate.y, 1 + s * fx->scaleRate.z);
    VECTOR v = m->scale;
    ClampScale(fx, v.x, fx->scaleMin.x, true);
    ClampScale(fx, v.y, fx->scaleMin.y, true);
    ClampScale(fx, v.z, fx->scaleMin.z, true);
    ClampScale(fx, v.x, fx->scaleMax.x, false);
    ClampScale(fx, v.y, fx->scaleMax.y, false);
    ClampScale(fx, v.z, fx->scaleMax.z, false);
    m->SetScaleFactors(v.x, v.y, v.z);
}

// Shrinking divides by 1 + s * rate, so a positive shrink rate makes the model smaller: rate 1
// over 0.25 s gives a factor of 1 / 1.25 = 0.8. Only the x axis decides when to turn round, and
// the scale is not clamped, so it may pass a limit by part of a step.
void Pulse(Fx* fx, float s) {
    COMPLEX* m = fx->model;
    if (fx->pulseState == 0) {
        const float f[3] = {1 + s * fx->shrinkRate.x, 1 + s * fx->shrinkRate.y, 1 + s * fx->shrinkRate.z};
        if (f[0] != 0 && f[1] != 0 && f[2] != 0) ScaleModel(m, 1 / f[0], 1 / f[1], 1 / f[2]);
        if (m->scale.x <= fx->pulseMin.x) fx->pulseState = 1;
    } else {
        ScaleModel(m, 1 + s * fx->growRate.x, 1 + s * fx->growRate.y, 1 + s * fx->growRate.z);
        if (m->scale.x >= fx->pulseMax.x) fx->pulseState = 0;
    }
}

// 0 below the camera, rising to 1 over range.
float DepthFactor(float d, float range) {
    if (d > range) return 1.0f;
    if (d < 0) return 0.0f;
    return d / range;
}

void FadeWithDepth(Fx* fx) {
    const CAMERA* camera = ActiveWorld ? ActiveWorld->currentCamera : nullptr;
    if (!camera) return;
    const float* plane = camera->pyramid.plane[4];
    const VECTOR& p = fx->model->position;
    // The plane equation gives the signed distance from plane 4; adding the view depth moves the
    // zero point by that much, and DepthFactor treats whatever is still negative as 0.
    const float d = plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3] + (ViewFar - ViewNear);
    if (fx->flags & FX_COLORDEPTH) {
        const float f = DepthFactor(d, fx->colourDepthRange);
        SetModelColour(fx->model, 1, f, f, f);
    }
    if (fx->flags & FX_AMBIENTDEPTH) {
        const float f = DepthFactor(d, fx->ambientDepthRange);
        SetModelAmbient(fx->model, f, f, f);
    }
}

// The colour between the two keys around t. A t beyond the last key holds the
// last key; keys of one time give the upper key.
void ApplyKeys(Fx* fx) {
    if (fx->keys.empty()) return;
    const AnimState* state = fx->model->animState;
    float t = state && state->animation ? state->current : 0.0f;
    if (fx->flags & FX_TIMEDKEYS) t = fx->clock;
    // On the wrap frame the clock is already back near the start, so applying keys would show the
    // opening colours again; returning leaves the last colour in place.
    if ((fx->flags & FX_ONESHOT) && fx->wrapped) return;
    const std::vector<FxKey>& k = fx->keys;
    const std::size_t n = k.size();
    // The scan takes the first key at or after t, so keys must be in ascending time.
    std::size_t i = 0;
    while (i < n && !(k[i].time >= t)) ++i;
    if (i == n) i = n - 1, t = k[i].time;
    // The key before the first is the last one. With keys at 0 and 2 and t = 0, span is -2 and u
    // is 1, which gives the first key exactly. A single key has span 0 and also gets u = 1.
    const std::size_t p = i == 0 ? n - 1 : i - 1;
    const float span = k[i].time - k[p].time;
    const float u = span != 0 ? (t - k[p].time) / span : 1.0f;
    const auto mix = [&](float FxKey::*c) { return k[p].*c + (k[i].*c - k[p].*c) * u; };
    SetModelColour(fx->model, mix(&FxKey::alpha), mix(&FxKey::red), mix(&FxKey::green), mix(&FxKey::blue));
}

}  // namespace

Fx::~Fx() {
    if (Linked(this)) FxListRemove(this);
    // FreeAllFx deletes effects that a splat, a marker or a character still names.
    if (owner && *owner == this) *owner = nullptr;
    // The world must let go of the model before it is deleted. A borrowed model is left untouched.
    if (model && !borrowsModel) {
        if (model->world) model->world->RemoveComplex(model);
        MemDelete(model);
        model = nullptr;
    }
}

int Fx::AttachModelByName(const char* path) {
    if (!path || !ActiveWorld) return 0;
    COMPLEX* m = ActiveWorld->LoadComplex(path, 0);
    if (!m) return 0;
    if (m->animState && m->animState->animation) {
        ANIMATION* a = m->animState->animation;
        a->interruptible = 1, a->blendSwitch = 0, a->blendInFrames = 0, a->blendOutFrames = 0;
        SetAnimation(*m->animState, a, -1);
    }
    return AttachModel(m);
}

// Call it once per effect: it replaces model and appends to the list without checking for an
// earlier attachment.
int Fx::AttachModel(COMPLEX* m) {
    if (!m) return 0;
    model = m;
    FxListAdd(this);
    return 1;
}

void Fx::SetSpin(const VECTOR& v) { spin = v, flags |= FX_SPIN; }

void Fx::SetScaleMotion(const VECTOR& rate, const VECTOR& min, const VECTOR& max) {
    scaleRate = rate, scaleMin = min, scaleMax = max;
    flags |= FX_SCALE;
}

void Fx::SetPulse(const VECTOR& min, const VECTOR& max, const VECTOR& grow, const VECTOR& shrink, int state) {
    pulseMin = min, pulseMax = max, growRate = grow, shrinkRate = shrink, pulseState = state;
    flags |= FX_PULSE;
}

void Fx::SetAmbientDepthFade(float range) { ambientDepthRange = range, flags |= FX_AMBIENTDEPTH; }
void Fx::SetDepthFade(float range) { colourDepthRange = range, flags |= FX_COLORDEPTH; }

void Fx::SetColorRate(float a, float r, float g, float b) {
    colourRate[0] = a, colourRate[1] = r, colourRate[2] = g, colourRate[3] = b;
    flags |= FX_COLORRATE;
}

void Fx::SetAmbientRate(float c0, float c1, float c2, float c3) {
    ambientRate[0] = c0, ambientRate[1] = c1, ambientRate[2] = c2, ambientRate[3] = c3;
    flags |= FX_AMBIENTRATE;
}

// Copies the keys, so the caller's array need not outlive the call. A null array or a count of 0
// or less leaves no keys, and ApplyKeys then does nothing.
void Fx::SetKeys(const FxKey* k, int n) {
    keys.assign(k, k + (k && n > 0 ? n : 0));
    flags |= FX_KEYS;
}

void Fx::SetTimedKeys(const FxKey* k, int n, float duration) {
    SetKeys(k, n);
    // A lastTime of 0 makes the next UpdateFx start afresh with no elapsed time.
    loopDuration = duration, clock = 0, lastTime = 0;
    flags |= FX_TIMEDKEYS;
}

void FxListAdd(Fx* fx) {
    ListAppend(FxList.head, FxList.tail, fx, &Fx::next, &Fx::prev);
    ++FxList.count;
}

// The check keeps count right when the destructor runs on an effect that was never attached.
void FxListRemove(Fx* fx) {
    if (!Linked(fx)) return;
    ListUnlink(FxList.head, FxList.tail, fx, &Fx::next, &Fx::prev);
    --FxList.count;
}

void UpdateFx(Fx* fx) {
    fx->wrapped = 0, fx->limitReached = 0;
    COMPLEX* m = fx->model;
    if (!m) return;
    const std::uint32_t now = EngineTime;
    if (fx->lastTime == 0) fx->lastTime = now, fx->clock = 0;
    // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFFB to 5
    // is 10 ms, or 0.01 s.
    const float s = static_cast<float>(now - fx->lastTime) * 0.001f;
    fx->lastTime = now;
    if (fx->flags & FX_TIMEDKEYS) AdvanceClock(fx, s);
    if (fx->flags & FX_SPIN) m->Rotate(s * fx->spin.x, s * fx->spin.y, s * fx->spin.z);
    if ((fx->flags & FX_COLORRATE) && m->objects) {
        // The drift continues from the first object's present colour, so no separate running value
        // is kept in the effect.
        const COLOR& c = m->objects->color;
        SetModelColour(m, Clamp01(c.a + s * fx->colourRate[0]), Clamp01(c.r + s * fx->colourRate[1]),
                       Clamp01(c.g + s * fx->colourRate[2]), Clamp01(c.b + s * fx->colourRate[3]));
    }
    if ((fx->flags & FX_AMBIENTRATE) && m->objects) {
        const COLOR& e = m->objects->emissive;
        // About 1/255: it brings an emissive component of 255 to 1 before the rate is added.
        constexpr float k = 0.003921569f;
        SetModelAmbient(m, Clamp01(e.r * k + s * fx->ambientRate[1]), Clamp01(e.g * k + s * fx->ambientRate[2]),
                        Clamp01(e.b * k + s * fx->ambientRate[3]));
    }
    if (fx->flags & FX_SCALE) MoveScale(fx, s);
    if (fx->flags & FX_PULSE) Pulse(fx, s);
    if (fx->flags & (FX_COLORDEPTH | FX_AMBIENTDEPTH)) FadeWithDepth(fx);
    if (fx->flags & FX_KEYS) ApplyKeys(fx);
}

// Effects of other worlds are skipped and keep their old lastTime, so their next update covers the
// whole gap in one step.
void UpdateAllFx() {
    for (Fx* fx = FxList.head; fx; fx = fx->next)
        if (fx->model && fx->model->world == ActiveWorld) UpdateFx(fx);
}

// The loop ends because each destructor unlinks its effect and so moves the head on.
void FreeAllFx() {
    while (FxList.head) MemDelete(FxList.head);
    FxList = FxListRecord{};
}
