// Lights add to the per-vertex colours once per precalculation (there is no
// ambient term: the colours are reset to black first); flares are 2D images on
// the line from the flare's screen position through the screen centre.

#include "Orvane/Lights.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Object.h"
#include "Orvane/Sprite3D.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"

FOG* RenderFog = nullptr;

namespace {

constexpr const char* kModule = "Orvane/Lights";

// A colour value as an int, saturated to the int range (NaN gives 0): colours
// come from model files and scripts and may be anything.
int ColourInt(float v) {
    // The test is negated so that NaN, which fails every comparison, also lands here; v != v then
    // tells it apart. The limits lie inside the int range because converting a float beyond it is
    // undefined.
    if (!(v > -2.0e9f)) return v != v ? 0 : -2000000000;
    if (v > 2.0e9f) return 2000000000;
    return static_cast<int>(v);
}

// Rotation about z by c, then x by a, then y by b.
VECTOR Rotated(VECTOR p, float a, float b, float c) {
    // Angles are in radians and each turn works on the result of the one before, so the order
    // matters. With c = pi/2 and the others 0, (1, 0, 0) becomes (0, 1, 0).
    const float x1 = p.x * std::cos(c) - p.y * std::sin(c), y1 = p.x * std::sin(c) + p.y * std::cos(c);
    const float y2 = y1 * std::cos(a) - p.z * std::sin(a), z1 = p.z * std::cos(a) + y1 * std::sin(a);
    return {x1 * std::cos(b) + z1 * std::sin(b), y2, z1 * std::cos(b) - x1 * std::sin(b)};
}

// Saturates instead of wrapping: 200 + 100 gives 255 and 200 - 250 gives 0. ColourInt's limits
// keep the int sum from overflowing.
std::uint8_t AddClamped(std::uint8_t base, int add) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(base) + add, 0, 255));
}

}  // namespace

// ---- LIGHT --------------------------------------------------------------------------------

LIGHT::LIGHT() : world(ActiveWorld) {}

// Inside a destructor the virtual call resolves to LIGHT's own Delete, even for a derived light.
LIGHT::~LIGHT() { Delete(); }

void LIGHT::Delete() {
    if (name) LogPrintf("\nLIGHT::Destroying light %s", name);
    else LogPrintf("\nLIGHT::Destroying light without name");
    StrFree(&name);
}

// Moves the sprite by the light's step instead of placing it, so an offset given to the sprite
// later survives. Both the pointer and LF_SPRITE must be set.
void LIGHT::MoveSprite(const VECTOR& by) {
    if (sprite && (flags & LF_SPRITE)) sprite->position = sprite->position + by;
}

// For a directional light the position also defines the direction, so every move or rotation turns
// the light.
void LIGHT::SetPosition(float x, float y, float z) {
    const VECTOR old = position;
    position = {x, y, z};
    direction = position;
    direction.Normalize();
    MoveSprite(position - old);
}

void LIGHT::Move(float dx, float dy, float dz) { SetPosition(position.x + dx, position.y + dy, position.z + dz); }

// Shifts the pivot to the origin, rotates there and shifts back.
void LIGHT::RotateAround(float ax, float ay, float az, float px, float py, float pz) {
    const VECTOR pivot{px, py, pz};
    const VECTOR p = Rotated(position - pivot, ax, ay, az) + pivot;
    SetPosition(p.x, p.y, p.z);
}

void LIGHT::Rotate(float ax, float ay, float az) {
    const VECTOR p = Rotated(position, ax, ay, az);
    SetPosition(p.x, p.y, p.z);
}

void LIGHT::LightComplex(COMPLEX* model) {
    if (!model) return;
    for (OBJECT* o = model->objects; o; o = o->next) LightObject(o);
}

void LIGHT::LightObject(OBJECT* mesh) {
    if (!mesh) return;
    const std::uint8_t colour[3] = {red, green, blue};
    for (int i = 0; i < mesh->vertexCount; ++i) {
        MeshVertex& v = mesh->vertices[i];
        // Direction is the way the light travels, so a vertex is lit when its normal points
        // against it: direction (0, -1, 0) and normal (0, 1, 0) give f = 1.
        const float f = -(direction.x * v.normal.x + direction.y * v.normal.y + direction.z * v.normal.z);
        if (!(f > 0.0f)) continue;
        // Adds to what earlier lights left, so applying a light twice brightens twice. Colour 180
        // at f = 0.5 adds 90.
        for (int k = 0; k < 3; ++k) v.base[k] = AddClamped(v.base[k], ColourInt(static_cast<float>(colour[k]) * f));
    }
}

void LIGHT::LightWorld() {
    if (world)
        for (COMPLEX* c = world->complexHead; c; c = c->next) LightComplex(c);
    flags |= LF_APPLIED;
}

// The bytes keep the low eight bits, so 300 is stored as 44, while r, g and b keep 300.
// LightObject reads the bytes here and the floats in the point light's version.
void LIGHT::SetColor(float r_, float g_, float b_, float i) {
    red = static_cast<std::uint8_t>(ColourInt(r_) & 255);
    green = static_cast<std::uint8_t>(ColourInt(g_) & 255);
    blue = static_cast<std::uint8_t>(ColourInt(b_) & 255);
    intensityByte = static_cast<std::uint8_t>(ColourInt(i) & 255);
    r = r_, g = g_, b = b_;
}

// Range, rangeSquared and slope must agree, so the other setters go through here. Range 200 with
// intensity 1 gives a slope of 0.005 per unit; range 0 gives slope 0 instead of a division by
// zero.
void LIGHT::SetRange(float range_, float intensity_) {
    range = range_;
    rangeSquared = range_ * range_;
    intensity = intensity_;
    slope = range_ != 0.0f ? intensity_ / range_ : 0.0f;
}

void LIGHT::SetRadius(float range_) { SetRange(range_, intensity); }

void LIGHT::SetIntensity(float intensity_) { SetRange(range, intensity_); }

void LIGHT::AttachSprite(SPRITE3D* s) {
    if (!world) world = ActiveWorld;
    sprite = s;
    if (!s) return;
    flags |= LF_SPRITE;
    s->position = position;
    s->onScreen = 0;
}

// On failure the light keeps the sprite it had.
SPRITE3D* LIGHT::CreateSprite(const char* material) {
    if (!world) world = ActiveWorld;
    if (!world) return nullptr;
    SPRITE3D* s = world->AddSprite3D(material, 0);
    if (s) AttachSprite(s);
    return s;
}

// ---- POINTLIGHT ---------------------------------------------------------------------------

POINTLIGHT::POINTLIGHT() {
    type = LT_POINT;
    SetRange(200.0f, 1.0f);
}

void POINTLIGHT::SetPosition(float x, float y, float z) {
    const VECTOR old = position;
    position = {x, y, z};
    MoveSprite(position - old);
}

// Normals play no part here: only the distance from the light decides how much a vertex receives.
void POINTLIGHT::LightObject(OBJECT* mesh) {
    if (!mesh) return;
    const float colour[3] = {r, g, b};
    for (int i = 0; i < mesh->vertexCount; ++i) {
        MeshVertex& v = mesh->vertices[i];
        float d[3] = {std::fabs(v.position.x - position.x), std::fabs(v.position.y - position.y),
                      std::fabs(v.position.z - position.z)};
        // Ascending order puts the largest offset in d[2], which counts whole while the other two
        // count a quarter. Offsets 3, 4 and 12 give 13.75, where the true distance is 13.
        std::sort(d, d + 3);
        // A cheap bound of the distance in place of a square root.
        const float distance = d[2] + (d[1] + d[0]) * 0.25f;
        if (distance > range) continue;
        // With range 200 and intensity 1, a vertex at distance 50 gets 0.75 of the colour, so 180
        // adds 135.
        const float k = 1.0f - distance * slope;
        for (int c = 0; c < 3; ++c) v.base[c] = AddClamped(v.base[c], ColourInt(colour[c] * k));
    }
}

// ---- FOG ----------------------------------------------------------------------------------

void FOG::SetColor(std::uint32_t c) {
    colour = c;
    changed = 1;
}

// The fog band is laid back from ViewFar: with ViewFar 1000 and f = 0.25, range is 250, start 750
// and scale 1.02 per unit. The results hold only for the current ViewFar, so a change to it needs
// a new call.
void FOG::SetRange(float f) {
    fraction = f;
    range = ViewFar * f;
    start = ViewFar - range;
    scale = range != 0.0f ? 255.0f / range : 0.0f;
}

void FOG::Set(float f, std::uint32_t c) {
    SetColor(c);
    SetRange(f);
    on = 1;
}

// Only the length e - s counts, because SetRange ends the band at ViewFar. With ViewFar 1000, 600
// to 1000 gives the fraction 0.4 and start 600.
void FOG::SetDistances(float s, float e, std::uint32_t c) {
    SetColor(c);
    SetRange((e - s) / ViewFar);
    on = 1;
}

// ---- FLARE --------------------------------------------------------------------------------

void FLARE::Draw() {
    CAMERA* camera = ActiveWorld ? ActiveWorld->currentCamera : nullptr;
    if (!camera) return;
    const VECTOR c = position * camera->view;
    // Drops flares at or before the near plane ahead of the divisions by c.z; NaN fails the test
    // too.
    if (!(c.z > ViewNear)) return;
    int alpha = 255;
    if (!(flags & FLARE_NO_FADE)) {
        if (c.z >= ViewFar) return;
        // Fades linearly with depth: at half of ViewFar the alpha is 255 - 127 = 128.
        alpha = 255 - static_cast<int>(c.z / ViewFar * 255.0f);
    }
    const float F = camera->focal, cx = camera->centreX, cy = camera->centreY;
    const float H = CurrentVideo ? static_cast<float>(CurrentVideo->renderHeight) : 0.0f;
    const float sx = cx + c.x * F / c.z, sy = cy + c.y * F / c.z;
    for (FLAREELEMENT* e = head; e; e = e->next) {
        if (!e->image) continue;
        const float w = (flags & FLARE_FIXED_SIZE) ? e->width : e->width * F / c.z;
        const float h = (flags & FLARE_FIXED_SIZE) ? e->height : e->height * F / c.z;
        // Position runs along the flare line and may pass 1: with sx = 100 and cx = 320, 0 lies at
        // 100, 1 at 320 and 2 at 540, mirrored across the centre.
        const float x = (cx - sx) * e->position + sx - w / 2.0f;
        // Flips y, which grows upwards in the projection, and takes the top edge: H 480, middle
        // 240 and h 40 give 220.
        const float y = H - (h / 2.0f + (cy - sy) * e->position + sy);
        BlockDrawTinted(e->image, x, y, w, h, (static_cast<std::uint32_t>(alpha) << 24) | (e->colour & 0xFFFFFF));
    }
}

FLAREELEMENT* FLARE::AddElement(float at) {
    auto* e = MemNew<FLAREELEMENT>(kModule, __LINE__);
    if (!e) return nullptr;
    e->position = at;
    ListAppend(head, tail, e, &FLAREELEMENT::next, &FLAREELEMENT::prev);
    ++count;
    return e;
}

FLAREELEMENT* FLARE::AddImageElement(BLOCK* image, float at) {
    if (!image) return nullptr;
    FLAREELEMENT* e = AddElement(at);
    if (e) {
        e->image = image;
        e->width = static_cast<float>(image->width);
        e->height = static_cast<float>(image->height);
    }
    return e;
}

// The element joins the list before its image is loaded, so a non-null result does not prove that
// the image was found; Draw skips elements without one.
FLAREELEMENT* FLARE::LoadElement(const char* fileName, float at) {
    if (!fileName) return nullptr;
    FLAREELEMENT* e = AddElement(at);
    if (e && (e->image = LoadBlock(fileName, BF_TEXTURE)) != nullptr) {
        e->width = static_cast<float>(e->image->width);
        e->height = static_cast<float>(e->image->height);
    }
    return e;
}

// Only unlinks; the element is not freed here. It must belong to this flare, as count drops
// regardless.
void FLARE::RemoveElement(FLAREELEMENT* e) {
    if (!e) return;
    ListUnlink(head, tail, e, &FLAREELEMENT::next, &FLAREELEMENT::prev);
    --count;
}

void FLARE::SetColor(std::uint32_t colour) {
    for (FLAREELEMENT* e = head; e; e = e->next) e->colour = colour & 0xFFFFFF;
}

void FLARE::DeleteAll() {
    ListDestroy(head, tail);
    count = 0;
    unused[0] = unused[1] = 0;
}
