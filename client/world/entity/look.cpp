// How characters look and see: their tint from the light map of the floor
// they stand on, the lights that follow the camera, and the view cones of
// hostile mobs.

#include <cmath>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Lights.h"
#include "Orvane/Login.h"
#include "Orvane/Object.h"
#include "Orvane/Render.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "client/world/WorldHooks.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "engine3D/Detail.h"

namespace {

// The model that shows: the current level of a level-of-detail model.
COMPLEX* ShownModel(const ENTITY* e) {
    // A detail model without a current band, or whose band has no model, falls back to the
    // entity's own model.
    COMPLEX* m = e->model;
    if (m && m->classId == kClassDetail && e->model->currentBand && e->model->currentBand->model)
        return e->model->currentBand->model;
    return m;
}

// Returns null unless the map can be indexed: the plane must lie below both the zone's count and
// the fixed limit, and the map needs pixels and a positive size.
const ZonePlane* LightMapOf(const ZONE* zone, int plane) {
    if (!zone || !zone->lightMaps || plane < 0 || plane >= zone->planeCount || plane >= kZoneMaxPlanes) return nullptr;
    const ZonePlane* p = &zone->lightMaps[plane];
    return p->pixels && p->width > 0 && p->height > 0 ? p : nullptr;
}

// A component (shift 16 red, 8 green, 0 blue) of a texel in 0..255.
float Channel(std::uint32_t texel, int shift) { return static_cast<float>(texel >> shift & 0xFF); }

}  // namespace

// ---- Lighting --------------------------------------------------------------------------------

std::uint32_t SampleZoneLightMap(float x, float z, float* red, float* green, float* blue, int plane) {
    // Returning 0 leaves red, green and blue as they were, so callers must test the result before
    // they use the colour.
    const ZonePlane* map = LightMapOf(GetCurZone(), plane);
    if (!map) return 0;
    const float fu = (x - map->origin.x) * map->scaleX;
    // Rows run against z: with a height of 64, a scale of 0.5 and z 20 past the origin, fv is 64 -
    // 10 = 54.
    const float fv = static_cast<float>(map->height) - (z - map->origin.z) * map->scaleZ;
    // Outside the map (also NaN and values no int can hold).
    if (!(fu >= 0.0f && fv >= 0.0f && fu < static_cast<float>(map->width) && fv < static_cast<float>(map->height)))
        return 0;
    const int u = static_cast<int>(fu), v = static_cast<int>(fv);
    const float su = fu - static_cast<float>(u), sv = fv - static_cast<float>(v);
    const std::uint32_t* t = map->Texels();
    const auto at = [&](int cu, int cv) { return t[static_cast<std::size_t>(cv) * map->width + cu]; };
    float out[3];
    const int shifts[3] = {16, 8, 0};
    for (int c = 0; c < 3; ++c) {
        // The last column and row have no neighbour to blend with, so there the texel is taken as
        // it is. Elsewhere four texels are mixed: at fu = 3.25 texel 3 weighs 0.75 and texel 4
        // weighs 0.25, and sv mixes the two rows in the same way.
        if (u + 1 < map->width && v + 1 < map->height) {
            const float top = Channel(at(u, v), shifts[c]) * (1 - su) + Channel(at(u + 1, v), shifts[c]) * su;
            const float bottom = Channel(at(u, v + 1), shifts[c]) * (1 - su) + Channel(at(u + 1, v + 1), shifts[c]) * su;
            out[c] = top * (1 - sv) + bottom * sv;
        } else {
            out[c] = Channel(at(u, v), shifts[c]);
        }
        out[c] *= 0.003921569f;
    }
    *red = out[0], *green = out[1], *blue = out[2];
    return 1;
}

// Skinned characters are tinted bone by bone, other characters object by object, and everything
// else with one colour sampled at the model's position. Parts that stand off the map keep the
// colour they had.
void LightEntityFromLightMap(ENTITY* e) {
    ZONE* zone = GetCurZone();
    if (!e || !zone) return;
    COMPLEX* model = ShownModel(e);
    if (!model) return;
    const bool character = IsCharacterKind(e->kind);
    if (!LightMapOf(zone, e->Plane)) {
        const COLOR white(1, 1, 1, 1);
        model->SetColor(&white);
        if (character && e->shadow) {
            const COLOR grey(0.3f, 0.3f, 0.3f, 0.0f);
            e->shadow->SetColor(&grey);
        }
        return;
    }
    float r, g, b;
    if (character && model->classId == kClassSkinned) {
        auto* skinned = static_cast<SKINNEDCOMPLEX*>(model);
        for (int i = 0; i < skinned->vertexGroupCount; ++i) {
            VertexGroup& group = skinned->vertexGroups[i];
            const VECTOR at = group.currentMatrix.Translation();
            if (!SampleZoneLightMap(at.x, at.z, &r, &g, &b, e->Plane)) continue;
            group.colourA = 1.0f, group.colourR = r, group.colourG = g, group.colourB = b;
        }
    } else {
        const bool here = !character && SampleZoneLightMap(model->position.x, model->position.z, &r, &g, &b, e->Plane);
        for (OBJECT* o = model->objects; o; o = o->next) {
            if (character && !SampleZoneLightMap(o->worldCentre.x, o->worldCentre.z, &r, &g, &b, e->Plane)) continue;
            if (!character && !here) continue;
            o->SetColor(COLOR(r, g, b, 1.0f));
        }
    }
    if (character && e->shadow && SampleZoneLightMap(e->position.x, e->position.z, &r, &g, &b, e->Plane)) {
        const float m = (r + g + b) / 3.0f;
        // The brighter the floor, the lower the value: a mean of 0.5 gives (1 - 0.65) * 0.7 + 0.3
        // = 0.545, and a mean of 1 gives 0.195.
        const float grey = (1.0f - (m + 0.15f)) * 0.7f + 0.3f;
        const COLOR shade(grey, grey, grey, 0.0f);
        e->shadow->SetColor(&shade);
    }
}

void AimLightsWithCamera() {
    WORLD* world = ActiveWorld;
    CAMERA* camera = world ? world->currentCamera : nullptr;
    if (!camera) return;
    const VECTOR d = camera->target - camera->position;
    const float c10 = std::cos(0.17453292f), s10 = std::sin(0.17453292f);
    const float c20 = std::cos(0.34906585f), s20 = std::sin(0.34906585f);
    // Turns the view direction 10 degrees about x, then 20 degrees about y. A camera looking along
    // (0, 0, 1) gives (0, -0.174, 0.985) and then about (0.337, -0.174, 0.925).
    VECTOR r{d.x, d.y * c10 - d.z * s10, d.z * c10 + d.y * s10};
    r = {r.x * c20 + r.z * s20, r.y, r.z * c20 - r.x * s20};
    const float length = r.Length();
    if (length != 0.0f) r /= length;
    const int lightSlot = WorldGame.characterLightSlot ? WorldGame.characterLightSlot() : -1;
    if (CurrentRender && lightSlot >= 0 && CurrentRender->IsLightUsed(lightSlot)) {
        D3DLIGHT7 light;
        CurrentRender->GetLight(lightSlot, &light);
        // The character light takes the camera's direction unturned; the turned unit vector goes
        // to the world's first light. The light was read first, so its other settings survive the
        // update.
        light.dvDirection.x = d.x, light.dvDirection.y = d.y, light.dvDirection.z = d.z;
        CurrentRender->UpdateLight(lightSlot, &light);
    }
    if (LIGHT* first = world->GetLight(0)) first->SetPosition(r.x, r.y, r.z);
}

// ---- View cones ------------------------------------------------------------------------------

namespace {
// How far above or below its eyes a cone sees.
constexpr float kViewConeHeight = 150.0f;
}  // namespace

// Skinned models are searched by vertex group, others by object. On failure, a null entity or bone
// name included, the error is logged and the identity matrix comes back.
MATRIX GetHeadBoneMatrix(const ENTITY* e, const char* bone) {
    MATRIX out;
    MatrixIdentity(out);
    const COMPLEX* model = e ? ShownModel(e) : nullptr;
    if (model && bone) {
        if (model->classId == kClassSkinned) {
            if (const VertexGroup* g = static_cast<const SKINNEDCOMPLEX*>(model)->FindVertexGroup(bone))
                return g->currentMatrix;
        } else if (const OBJECT* o = model->FindObject(bone)) {
            return o->worldMatrix;
        }
    }
    LogPrintf("%s", "\nERROR: Node not found");
    return out;
}

// Refreshes the eye, forward and gazeEnd that the cone tests and the drawing read, so it must run
// after the head has moved and after viewDistance is set.
void ComputeEntityGaze(ENTITY* e) {
    if (!e) return;
    const MATRIX m = GetHeadBoneMatrix(e, "bip01 head");
    e->eye = m.Translation();
    e->forward = {m.m[2][0], m.m[2][1], m.m[2][2]};
    e->gazeEnd = e->eye + VectorScale(e->forward, e->viewDistance);
}

// The test is flat: height is checked only against the band, then distance and angle are measured
// in x and z.
std::uint32_t IsPointInViewCone(const ENTITY* e, const VECTOR& p) {
    if (!e || std::fabs(e->eye.y - p.y) > kViewConeHeight) return 0;
    const float dx = p.x - e->eye.x, dz = p.z - e->eye.z;
    const float squared = dx * dx + dz * dz;
    if (squared > e->viewDistanceSquared) return 0;
    const float length = std::sqrt(squared);
    // A point straight above or below the eye has no direction in the plane; it counts as unseen
    // and the division is avoided.
    if (length == 0.0f) return 0;
    const float cosine = (dx * e->forward.x + dz * e->forward.z) / length;
    // The first condition caps the cone at 90 degrees to either side, even where viewCosine is
    // negative.
    return cosine >= 0.0f && cosine >= e->viewCosine ? 1 : 0;
}

// Moves the point towards the line of sight by tolerance before testing it. With a gap of 100 and
// a tolerance of 50 it moves half way to the line.
std::uint32_t IsPointSeenByEntity(const ENTITY* e, const VECTOR& point, float tolerance) {
    if (!e) return 0;
    const VECTOR& f = e->forward;
    const VECTOR rel = point - e->eye;
    const float along = rel.x * f.x + rel.y * f.y + rel.z * f.z;
    const VECTOR foot = e->eye + VectorScale(f, along);
    VECTOR toward = foot - point;
    const float gap = toward.Length();
    VECTOR moved = point;
    if (gap > 0.0f) moved = point + VectorScale(toward, tolerance / gap);
    return IsPointInViewCone(e, moved);
}

// Ignores the direction of the gaze. With a view distance of 180 and a tolerance of 50 the reach
// is 230, compared as 52900 to save the square root.
std::uint32_t IsPointWithinSightReach(const ENTITY* e, const VECTOR& p, float tolerance) {
    if (!e || std::fabs(e->eye.y - p.y) > kViewConeHeight + tolerance) return 0;
    const float dx = p.x - e->eye.x, dz = p.z - e->eye.z, reach = e->viewDistance + tolerance;
    return dx * dx + dz * dz <= reach * reach ? 1 : 0;
}

// Turns the gaze about the y axis by the half angle each way. A gaze of (0, 0, 180) and 70 degrees
// put the far corners about 169 to either side and 62 ahead.
void ViewConeTriangle(const ENTITY* e, VECTOR out[3]) {
    const VECTOR d = e->gazeEnd - e->eye;
    const auto turned = [&](float a) {
        const float c = std::cos(a), s = std::sin(a);
        return VECTOR{d.x * c + d.z * s, d.y, d.z * c - d.x * s};
    };
    out[0] = {e->eye.x, e->eye.y + 17.0f, e->eye.z};
    out[1] = e->eye + turned(-e->viewHalfAngle);
    out[2] = e->eye + turned(e->viewHalfAngle);
}

namespace {

// One triangle of world points through the frame's view-projection, each point its own colour.
void DrawScreenTriangle(const VECTOR p[3], const DWORD colour[3]) {
    if (!D3DDevice) return;
    // The triangle shows its vertex colours, so no texture may be bound; BoundTexture is cleared
    // too, to keep it in step with the device.
    if (BoundTexture) {
        D3DDevice->SetTexture(0, nullptr);
        BoundTexture = nullptr;
    }
    const FRAMESTATE& f = FrameState;
    const auto& m = f.viewProj.m;
    D3DTLVERTEX v[3];
    for (int i = 0; i < 3; ++i) {
        const VECTOR& q = p[i];
        const float w = q.x * m[0][3] + q.y * m[1][3] + q.z * m[2][3] + m[3][3];
        if (w == 0.0f) return;
        const float rhw = 1.0f / w;
        // These vertices go to the device in screen space, so the projection, the divide by w and
        // the viewport scale are done here; y is subtracted because screen rows grow downwards.
        v[i] = {(q.x * m[0][0] + q.y * m[1][0] + q.z * m[2][0] + m[3][0]) * rhw * f.halfWidth + f.centreX,
                f.centreY - (q.x * m[0][1] + q.y * m[1][1] + q.z * m[2][1] + m[3][1]) * rhw * f.halfHeight,
                (q.x * m[0][2] + q.y * m[1][2] + q.z * m[2][2] + m[3][2]) * rhw,
                rhw,
                colour[i],
                0xFF000000u,
                0.0f,
                0.0f};
    }
    D3DDevice->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0);
}

// The entity's cone drawn: the apex in one colour, the far corners in theirs.
void DrawViewConeTriangle(const ENTITY* e, DWORD apex, DWORD edge1, DWORD edge2) {
    VECTOR corners[3];
    ViewConeTriangle(e, corners);
    const DWORD colour[3] = {apex, edge1, edge2};
    DrawScreenTriangle(corners, colour);
}

}  // namespace

void DrawMobViewCones() {
    if ((WorldGame.inFight && WorldGame.inFight()) || !D3DDevice) return;
    D3DDevice->BeginScene();
    Video3D.SetAlphaBlending(2);
    // Depth writes are off so that the translucent cones do not hide what is drawn later; they are
    // switched on again after the loop.
    D3DDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    SetCullModeCached(0);
    for (ENTITY* e = EntityList.head; e; e = e->next) {
        if (!e->actor || !WorldGame.isWatchingMob || !WorldGame.isWatchingMob(e->actor) || !e->model || !e->model->visible) continue;
        // The cone spans 140 degrees, 70 to each side, and 32400 is 180 squared, so these fields
        // must change together. They are set before ComputeEntityGaze, which needs viewDistance
        // for gazeEnd.
        e->viewCone = 2.4434609f;
        e->viewHalfAngle = 1.2217305f;
        e->viewCosine = std::cos(e->viewHalfAngle);
        e->viewDistance = 180.0f;
        e->viewDistanceSquared = 32400.0f;
        ComputeEntityGaze(e);
        const bool seen = ClientEntity && e != ClientEntity && IsPointSeenByEntity(e, ClientEntity->position, 50.0f);
        // Red when the client's entity is seen, a fainter green otherwise. The far corners have
        // zero alpha, so the colour fades out with distance.
        DrawViewConeTriangle(e, seen ? 0x78B40014u : 0x2800B414u, 0, 0);
    }
    D3DDevice->EndScene();
    D3DDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    Video3D.SetAlphaBlending(0);
    SetCullModeCached(CurrentRender ? static_cast<DWORD>(CurrentRender->cullMode) : 0xFFFF);
}
