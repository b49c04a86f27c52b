// The model instance: lists, placement, cloning, per-frame update, limits and loading.

#include "Orvane/Complex.h"

#include <cmath>
#include <cstring>

#include "Orvane/Camera.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Video3D.h"
#include "Orvane/Memory.h"
#include "Orvane/String.h"
#include "Orvane/World.h"
#include "Orvane/math3d.h"
#include "platform/d3d.h"

namespace {

constexpr const char* kModule = "Orvane/Complex";

float LargestComponent(const VECTOR& v) { return v.x > v.y ? (v.x > v.z ? v.x : v.z) : (v.y > v.z ? v.y : v.z); }

void LogVector(const char* label, const VECTOR& v) {
    LogPrintf("\n\t\t %s [ X: %f Y: %f Z: %f ]", label, v.x, v.y, v.z);
}

void LogLimits(const VECTOR& min, const VECTOR& max, const VECTOR& size, const VECTOR& centre) {
    LogVector("Min   ", min);
    LogVector("Max   ", max);
    LogVector("Size  ", size);
    LogVector("LocalCenter", centre);
}

// Callers start with lo at +kLimitStart and hi at -kLimitStart, so the first point sets both ends.
// Feeding both corners of a box also copes with a transform that swaps them.
void Grow(VECTOR& lo, VECTOR& hi, const VECTOR& p) {
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
}

void BoxFromMinMax(VECTOR (&box)[8], const VECTOR& min, const VECTOR& max) {
    BBOX b;
    b.FromMinMax(min, max);
    std::memcpy(box, b.corner, sizeof box);
}

const char kDashes[] = "\n-----------------------------------------------------------";

}  // namespace

// Load reaches the reader through this pointer; LoadByExtension takes 1 as success, other results
// as failure, and a null pointer as having no loader.
int (*LoadQLNModel)(COMPLEX* complex, const char* fileName, std::uint32_t flags) = ReadQLNModel;

COMPLEX::COMPLEX() : world(ActiveWorld) { SetBlending(0); }

COMPLEX::~COMPLEX() {
    Delete();
    anim.queue.clear();
}

COMPLEX* COMPLEX::Create(const char* fileName, std::uint32_t loadFlags) {
    COMPLEX* c = MemNew<COMPLEX>(kModule, __LINE__);
    if (!c) return nullptr;
    if (!c->Load(fileName, loadFlags)) {
        MemDelete(c);
        return nullptr;
    }
    return c;
}

// ---- Objects, dummies, search ----------------------------------------------------

void COMPLEX::AddObject(OBJECT* o) {
    if (!o) return;
    o->owner = this;
    o->world = world;
    o->animState = animState;
    vertexCount += o->vertexCount;
    faceCount += o->faceCount;
    // An unset index becomes the mesh's place in the list, so this must precede the increment: the
    // first mesh gets 0. It selects the mesh's track in UpdateFrame.
    if (o->trackIndex == -1) o->trackIndex = objectCount;
    ListAppend(objects, lastObject, o, &OBJECT::next, &OBJECT::prev);
    ++objectCount;
}

// Without withMeshes the meshes already present keep their old state, while those added later
// receive the new one from AddObject. The state is borrowed: just the pointer is stored.
void COMPLEX::ShareAnimState(AnimState* state, int withMeshes) {
    if (!state) return;
    animState = state;
    if (withMeshes)
        for (OBJECT* o = objects; o; o = o->next) o->animState = state;
}

// Unlinks without freeing, so the caller is left with the mesh. Children still point to it as
// parent and the other track indices are not renumbered.
void COMPLEX::RemoveObject(OBJECT* o) {
    if (!o) return;
    vertexCount -= o->vertexCount;
    faceCount -= o->faceCount;
    ListUnlink(objects, lastObject, o, &OBJECT::next, &OBJECT::prev);
    --objectCount;
}

void COMPLEX::AddLight(LIGHT* light) {
    if (!light) return;
    // A light has one pair of links, which the world's list uses; the complex keeps
    // its first and last light and the count.
    if (!lights) lights = light;
    lastLight = light;
    ++lightCount;
    if (world) world->LinkLight(light);
}

void COMPLEX::AddDummy(DUMMY* d) {
    if (!d) return;
    ListAppend(dummies, lastDummy, d, &DUMMY::next, &DUMMY::prev);
    ++dummyCount;
}

void COMPLEX::RemoveDummy(DUMMY* d) {
    if (!d) return;
    ListUnlink(dummies, lastDummy, d, &DUMMY::next, &DUMMY::prev);
    --dummyCount;
}

OBJECT* COMPLEX::NewObject(const char* objectName) {
    OBJECT* o = MemNew<OBJECT>(kModule, __LINE__);
    if (!o) return nullptr;
    o->name = StrDup(objectName);
    o->pivot = {0, 0, 0};
    AddObject(o);
    return o;
}

OBJECT* COMPLEX::NewObject(const char* objectName, int vertices, int facesWanted) {
    OBJECT* o = MemNew<OBJECT>(kModule, __LINE__);
    if (!o) return nullptr;
    QuatIdentity(o->rotation);
    QuatIdentity(o->baseRotation);
    // Alloc comes before AddObject because AddObject adds the mesh's counts to the totals, and
    // because a failure here then leaves the lists untouched.
    if (!o->Alloc(vertices, facesWanted)) {
        MemDelete(o);
        return nullptr;
    }
    o->name = StrDup(objectName);
    o->pivot = {0, 0, 0};
    AddObject(o);
    return o;
}

// Puts r in old's place in list, hierarchy and pose. r must not be in a list yet; its name is its
// own, and old is left unlinked but not freed.
void COMPLEX::ReplaceObject(OBJECT* old, OBJECT* r) {
    if (!old || !r) return;
    r->next = old->next;
    r->prev = old->prev;
    if (old->prev) old->prev->next = r;
    else if (objects == old) objects = r;
    if (old->next) old->next->prev = r;
    else if (lastObject == old) lastObject = r;
    old->next = old->prev = nullptr;

    r->parent = old->parent;
    r->depth = old->depth;
    r->offset = old->offset, r->scale = old->scale, r->angles = old->angles;
    r->rotation = old->rotation, r->baseRotation = old->baseRotation;
    r->pivot = old->pivot, r->loadWorldTranslation = old->loadWorldTranslation, r->pivotParent = old->pivotParent;
    r->localMatrix = old->localMatrix, r->loadWorldMatrix = old->loadWorldMatrix, r->worldMatrix = old->worldMatrix;
    r->trackIndex = old->trackIndex;
    r->owner = old->owner;
    r->world = old->world;
    r->animState = animState;
    vertexCount += r->vertexCount - old->vertexCount;
    faceCount += r->faceCount - old->faceCount;
    // Children must be moved over, or they would go on following the old mesh's world matrix,
    // which is no longer updated with this list.
    for (OBJECT* o = objects; o; o = o->next)
        if (o->parent == old) o->parent = r;
}

OBJECT* COMPLEX::FindObject(const char* wanted) const {
    for (OBJECT* o = objects; o; o = o->next)
        if (StrEqualNoCase(o->name, wanted)) return o;
    return nullptr;
}

OBJECT* COMPLEX::MatchObject(const char* pattern) const {
    for (OBJECT* o = objects; o; o = o->next)
        if (StrMatch(o->name, pattern)) return o;
    return nullptr;
}

DUMMY* COMPLEX::FindDummy(const char* wanted) const {
    for (DUMMY* d = dummies; d; d = d->next)
        if (StrEqualNoCase(d->name, wanted)) return d;
    return nullptr;
}

DUMMY* COMPLEX::MatchDummy(const char* pattern) const {
    for (DUMMY* d = dummies; d; d = d->next)
        if (StrMatch(d->name, pattern)) return d;
    return nullptr;
}

int COMPLEX::IndexOfDummy(const DUMMY* dummy) const {
    int i = 0;
    for (const DUMMY* d = dummies; d; d = d->next, ++i)
        if (d == dummy) return i;
    return -1;
}

// The result points into the dummy and lasts as long as it does. A missing name gives a shared
// zero vector; use FindDummy to tell that from a dummy at the origin.
const VECTOR* COMPLEX::GetDummyPosition(const char* wanted) const {
    static const VECTOR zero(0, 0, 0);
    const DUMMY* d = FindDummy(wanted);
    return d ? &d->position : &zero;
}

// ---- Placement -----------------------------------------------------------------

void COMPLEX::SetRotation(float ax, float ay, float az) {
    angles = {ax, ay, az};
    orientation = QuatAxisAngle(0, ax) * QuatAxisAngle(1, ay) * QuatAxisAngle(2, az);
}

// This overload applies z, x, y where the three-float one applies x, y, z. The same angles can
// therefore give different orientations as soon as two of them are nonzero.
void COMPLEX::SetRotation(const VECTOR* a) {
    angles = *a;
    orientation = QuatAxisAngle(2, a->z) * QuatAxisAngle(0, a->x) * QuatAxisAngle(1, a->y);
}

// angles is a wrapped running sum; the placement is built from orientation alone. Successive turns
// are multiplied on, so orientation need not equal SetRotation of the summed angles.
void COMPLEX::Rotate(float dx, float dy, float dz) {
    angles += VECTOR(dx, dy, dz);
    NormalizeAngles(angles);
    orientation *= QuatAxisAngle(0, dx) * QuatAxisAngle(1, dy) * QuatAxisAngle(2, dz);
}

void COMPLEX::Rotate(const VECTOR* d) {
    angles += *d;
    NormalizeAngles(angles);
    orientation *= QuatAxisAngle(2, d->z) * QuatAxisAngle(0, d->x) * QuatAxisAngle(1, d->y);
}

void COMPLEX::Rotate(const QUATERNION* rotation) { orientation *= *rotation; }

void COMPLEX::SetScaleFactors(float sx, float sy, float sz) {
    scale = {sx, sy, sz};
    // scaled makes PlacementMatrix apply the factors and RenderMesh use a full matrix inverse. It
    // is not cleared by factors of 1, which then multiply without effect.
    if (sx != 1.0f || sy != 1.0f || sz != 1.0f) scaled = 1;
}

MATRIX COMPLEX::PlacementMatrix() const {
    MATRIX r;
    QuatToMatrix(orientation.x, orientation.y, orientation.z, orientation.w, r);
    MATRIX m;
    // The model is moved so its pivot is at the origin, turned, scaled and then placed, which
    // keeps position free of the turn and scale. ComputeLimits sets offset to -centre when it does
    // not recentre: centre 10 and offset -10 cancel, and the model turns about its own origin.
    m.SetTranslation(VECTOR(-centre.x, -centre.y, -centre.z) - offset);
    m = m * r;
    if (scaled) MatrixScaleColumns(m, scale.x, scale.y, scale.z);
    m.SetTranslation(m.Translation() + position);
    return m;
}

void COMPLEX::UpdateMatrix() {
    // Builds the matrix once per frame; a position changed after that shows up in the next frame.
    // UpdatePlacement rebuilds it without this test.
    if (frameStamp == FrameState.frameStamp) return;
    frameStamp = FrameState.frameStamp;
    matrix = PlacementMatrix();
}

void COMPLEX::Update() {
    UpdateMatrix();
    for (OBJECT* o = objects; o; o = o->next) o->UpdateWorldMatrix();
}

void COMPLEX::WorldToLocal(const VECTOR* point, VECTOR* out) const {
    // A matrix from an earlier frame is refused and out is left untouched, so Update, UpdateMatrix
    // or UpdatePlacement must have run in this frame.
    if (frameStamp < FrameState.frameStamp) return;
    VectorRotateTransposed(*point - matrix.Translation(), matrix, *out);
}

void COMPLEX::UpdateWorldBox() {
    for (int i = 0; i < 8; ++i) worldBox[i] = localBox[i] * matrix;
    flags |= COMPLEX_WORLDBOX;
}

// ---- Look ----------------------------------------------------------------------

void COMPLEX::SetColor(const COLOR* colour) {
    for (OBJECT* o = objects; o; o = o->next) o->SetColor(*colour);
}

void COMPLEX::SetEmissive(const COLOR* colour) {
    for (OBJECT* o = objects; o; o = o->next) o->SetEmissive(*colour);
}

void COMPLEX::SetBlending(int mode) {
    blending = mode != 0;
    for (OBJECT* o = objects; o; o = o->next) o->SetBlending(mode);
}

void COMPLEX::ClearBlending() {
    for (OBJECT* o = objects; o; o = o->next) o->SetBlending(0);
}

void COMPLEX::SetAlpha(int a) {
    for (OBJECT* o = objects; o; o = o->next) {
        // Wraps rather than clamps: 256 becomes 0. Opaque meshes are switched to mode 2 so that
        // the alpha has an effect; a mesh already blending keeps its mode.
        o->alpha = a & 255;
        if (o->blending == 0) o->SetBlending(2);
    }
}

void COMPLEX::SetColorKey(int on) {
    for (OBJECT* o = objects; o; o = o->next) o->colorKey = on ? 1 : 0;
}

void COMPLEX::SetObjectFlags() {
    for (OBJECT* o = objects; o; o = o->next) o->flags |= OBJECT_HIGHLIGHT | OBJECT_LIGHTING;
    flags |= COMPLEX_LIGHTING;
}

void COMPLEX::ClearObjectFlags() {
    for (OBJECT* o = objects; o; o = o->next) o->flags &= ~(OBJECT_HIGHLIGHT | OBJECT_LIGHTING);
    flags &= ~COMPLEX_LIGHTING;
}

void COMPLEX::ClearVertexColours() {
    for (OBJECT* o = objects; o; o = o->next) o->ClearVertexColours();
}

int COMPLEX::UnshareVertices() {
    for (OBJECT* o = objects; o; o = o->next)
        if (o->UnshareVertices() != 1) return 0;
    return 1;
}

int COMPLEX::ReplaceMaterial(int from, int to) {
    for (OBJECT* o = objects; o; o = o->next)
        if (!o->ReplaceMaterial(from, to)) return 0;
    return 1;
}

void COMPLEX::SetMaterial(int index) {
    for (OBJECT* o = objects; o; o = o->next) o->SetMaterial(index);
}

void COMPLEX::SetMaterialByName(const char* materialName) {
    if (!world || !world->materialLibrary) return;
    const int index = world->FindMaterialIndex(materialName);
    if (index >= 0) SetMaterial(index);
}

void COMPLEX::ResetVertexStamps() {
    for (OBJECT* o = objects; o; o = o->next) o->ResetVertexStamps();
}

void COMPLEX::VisitObjects() {
    for (OBJECT* o = objects; o; o = o->next) o->Noop();
}

// ---- Cloning and deletion ------------------------------------------------------

COMPLEX* COMPLEX::Clone() {
    COMPLEX* copy = MemNew<COMPLEX>(kModule, __LINE__);
    if (!copy) return nullptr;
    if (!CopyInto(copy)) {
        MemDelete(copy);
        return nullptr;
    }
    return copy;
}

// Fills a fresh complex. AddObject ties the cloned meshes to the copy's own animation state, and
// neither the name nor the playing animation is carried over. On 0 the copy is partly filled, and
// Clone destroys it.
int COMPLEX::CopyInto(COMPLEX* copy) {
    for (OBJECT* o = objects; o; o = o->next) {
        OBJECT* c = o->Clone();
        if (!c) return 0;
        copy->AddObject(c);
    }
    // Parents can be linked only now, since a parent may stand later in the list than its child.
    // They are found by name, so two meshes with one name resolve to the first.
    LinkClonedParents(copy);
    for (DUMMY* d = dummies; d; d = d->next) {
        DUMMY* c = d->Clone();
        if (!c) return 0;
        copy->AddDummy(c);
    }
    copy->vertexCount = vertexCount, copy->faceCount = faceCount, copy->objectCount = objectCount;
    copy->lightCount = lightCount, copy->dummyCount = dummyCount;
    std::memcpy(copy->localBox, localBox, sizeof localBox);
    std::memcpy(copy->worldBox, worldBox, sizeof worldBox);
    copy->position = position, copy->scale = scale, copy->angles = angles, copy->orientation = orientation;
    copy->matrix = matrix, copy->frameStamp = frameStamp;
    copy->min = min, copy->max = max, copy->size = size, copy->centre = centre, copy->worldCentre = worldCentre;
    copy->radius = radius, copy->radiusSquared = radiusSquared, copy->offset = offset;
    copy->preUpdate = preUpdate;
    copy->flags = flags;
    copy->rootVector = rootVector, copy->rootLength = rootLength, copy->rootLengthInverse = rootLengthInverse;
    return 1;
}

void COMPLEX::LinkClonedParents(COMPLEX* copy) {
    for (OBJECT *o = objects, *c = copy->objects; o && c; o = o->next, c = c->next)
        c->parent = o->parent ? copy->FindObject(o->parent->name) : nullptr;
}

void COMPLEX::DeleteObjects() {
    ListDestroy(objects, lastObject);
    objectCount = 0;
}

void COMPLEX::DeleteDummies() {
    LogPrintf("\nCOMPLEX::DeleteDummies () --> Destruyendo dummies");
    ListDestroy(dummies, lastDummy);
    dummyCount = 0;
}

void COMPLEX::Delete() {
    if (name) LogPrintf("\nCOMPLEX::Delete () --> Destruyendo complex %s", name);
    else LogPrintf("\nCOMPLEX::Delete () --> Destruyendo complex without name");
    StrFree(&name);
    DeleteObjects();
    DeleteDummies();
}

// ---- Per-frame update ----------------------------------------------------------

int COMPLEX::UpdatePlacement() {
    // Returns 0 when culled. Matrix, stamp and world centre are set before the tests, so a culled
    // model still has a current placement for WorldToLocal. visible stays 2 when no test runs.
    const MATRIX m = PlacementMatrix();
    worldCentre = centre * m;
    visible = 2;
    matrix = m;
    frameStamp = FrameState.frameStamp;
    // Culled complexes keep last frame's poses and do not advance their animation.
    const CAMERA* camera = world ? world->currentCamera : nullptr;
    // The cheap sphere test comes first and spares the box test its eight corner transforms.
    if (camera && (flags & COMPLEX_SPHERETEST)) {
        visible = static_cast<std::uint8_t>(camera->SphereVisible(worldCentre, radius));
        if (!visible) return 0;
    }
    if (camera && (flags & COMPLEX_BOXTEST)) {
        // The model-to-camera transform: the placement times the view rows.
        MATRIX view;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) view.m[r][c] = FrameState.viewRows[3 * r + c];
        BBOX local, inCamera;
        std::memcpy(local.corner, localBox, sizeof localBox);
        local.Transform(m * view, inCamera);
        visible = static_cast<std::uint8_t>(inCamera.InViewPyramid(*camera));
        if (!visible) return 0;
    }

    if (animState->animation) {
        UpdateAnimation(*animState);
        // Root motion shifts position after the matrix has been built, so the step becomes visible
        // in the next frame. The returned vector is not needed here.
        if (flags & COMPLEX_ROOTMOTION) {
            VECTOR scratch;
            GetAnimMovement(&scratch, 1.0f, 0, nullptr);
        }
    }
    return 1;
}

void COMPLEX::UpdateFrame() {
    if (!UpdatePlacement()) return;
    const MATRIX& m = matrix;
    for (OBJECT* o = objects; o; o = o->next) {
        AnimState& s = *o->animState;
        // Meshes may have a state other than the complex's. The stamp test keeps one that is
        // already current from being advanced again for each mesh that shares it.
        if (s.frameStamp != static_cast<std::int32_t>(FrameState.frameStamp)) UpdateAnimation(s);
        const ANIMATION *a = s.animation, *b = s.target;
        const int i = o->trackIndex;
        MATRIX local;
        // Keys are read only inside both animations' tracks and frames.
        if (a && b && i >= 0 && i < a->trackCount && i < b->trackCount && s.frameA >= 0 && s.frameA < a->frameCount &&
            s.frameB >= 0 && s.frameB < b->frameCount) {
            const AnimKey& ka = a->tracks[i].keys[s.frameA];
            const AnimKey& kb = b->tracks[i].keys[s.frameB];
            QUATERNION q;
            // fraction runs from key A to key B: translations 10 and 14 at 0.25 give 11. The two
            // keys may come from different animations, a and its target b.
            QuatLerp(ka.rotation, kb.rotation, q, s.fraction);
            VECTOR p = ka.translation + VectorScale(kb.translation - ka.translation, s.fraction);
            // Relative keys add the movement since key 0 to the mesh's own pivot: key 0 at 5, now
            // 7, pivot 20 gives 22, so the model keeps its own proportions. Rest translation drops
            // the key's translation and animates just the rotation.
            if ((flags & COMPLEX_RELATIVEKEYS) && o->parent)
                p = p - a->tracks[i].keys[0].translation + o->pivotParent;
            else if (flags & COMPLEX_RESTTRANSLATION)
                p = o->pivotParent;
            q *= o->rotation;
            QuatToMatrix(q.x, q.y, q.z, q.w, local);
            local.SetTranslation(p + o->offset);
        } else {
            // Without a usable key pair the mesh takes its rest pose, still changed by its own
            // rotation and offset.
            const QUATERNION q = o->baseRotation * o->rotation;
            QuatToMatrix(q.x, q.y, q.z, q.w, local);
            local.SetTranslation(o->pivotParent + o->offset);
        }
        // The parent's matrix must already be this frame's, so parents have to stand before their
        // children in the list; a root hangs on the placement.
        o->worldMatrix = local * (o->parent ? o->parent->worldMatrix : m);
        o->frameStamp = static_cast<std::int32_t>(FrameState.frameStamp);
        o->worldCentre = o->localCentre * o->worldMatrix;
    }
}

namespace {

// Transforms, lights and draws one mesh: back faces are culled in the mesh's own
// frame, each vertex is done once per frame (its stamp), and each material group
// is one indexed draw of the faces left.
void RenderMesh(OBJECT& o, int scaled, float depthWriteAlphaLimit) {
    const FRAMESTATE& f = FrameState;
    D3DTLVERTEX* out = o.transformed.Get();
    // A mesh whose preparation failed has no transformed vertices or index lists.
    if (!o.prepared || !out || !o.vertices) return;
    const float r0 = f.ambientR + o.emissive.r, g0 = f.ambientG + o.emissive.g, b0 = f.ambientB + o.emissive.b;
    const MATRIX& w = o.worldMatrix;
    VECTOR eye;
    // The eye is brought into the mesh's space so face planes can be tested as stored. A transpose
    // undoes a pure rotation; with scale the full inverse is needed.
    if (!scaled) {
        VectorRotateTransposed(f.cameraPos - w.Translation(), w, eye);
    } else {
        eye = f.cameraPos * MatrixInverse(w);
    }
    VECTOR sun(0, 0, 0);
    // Without the flag sun stays zero, k is never above 0, and vertices get just ambient plus
    // emissive light.
    if (o.flags & OBJECT_HIGHLIGHT) {
        VectorRotateTransposed(f.sunDir, w, sun);
    }
    MATRIX t;
    MatrixMultiplyTo(w, f.viewProj, t);
    const int alpha = static_cast<int>(static_cast<float>(o.alpha) * o.color.a);
    const std::uint32_t alphaBits = static_cast<std::uint32_t>(alpha & 255) << 24;

    SetColorKeyEnable(o.colorKey ? 1 : 0);
    Video3D.SetAlphaBlending(o.blending);
    // Opaque meshes write depth. Blended ones at or below the limit do not, so that things drawn
    // behind them later are not hidden.
    if (o.blending == 0) SetZWriteEnable(1);
    else if (static_cast<float>(alpha) <= depthWriteAlphaLimit) SetZWriteEnable(0);

    for (int s = 0; s < o.subObjectCount; ++s) {
        TextureSlot& slot = o.slots[s];
        if (!slot.indices) continue;
        int n = 0;
        for (int fi = slot.firstFace; fi < slot.endFace; ++fi) {
            const MeshFace& face = o.faces[fi];
            // Skips faces whose plane has the eye on its negative side: normal (0, 0, 1) with d =
            // -5 and the eye at z = 3 compares 5 > 3 and is culled.
            if (-face.plane[3] > eye.x * face.plane[0] + eye.y * face.plane[1] + eye.z * face.plane[2]) continue;
            for (MeshVertex* v : face.corner) {
                const auto index = v - o.vertices;
                // The index is stored before the stamp test, since a shared vertex is listed for
                // each face but transformed once. Sixteen bits limit a mesh to 65536 vertices.
                slot.indices[n++] = static_cast<std::uint16_t>(index);
                if (v->stamp >= f.curStamp) continue;
                const VECTOR& p = v->position;
                const float x = p.x * t.m[0][0] + p.y * t.m[1][0] + p.z * t.m[2][0] + t.m[3][0];
                const float y = p.x * t.m[0][1] + p.y * t.m[1][1] + p.z * t.m[2][1] + t.m[3][1];
                const float z = p.x * t.m[0][2] + p.y * t.m[1][2] + p.z * t.m[2][2] + t.m[3][2];
                const float ww = p.x * t.m[0][3] + p.y * t.m[1][3] + p.z * t.m[2][3] + t.m[3][3];
                const float rhw = 1.0f / ww;
                v->view = {x, y, z};
                // Maps -1..1 to the screen: with half width and centre both 320, 0.5 lands at 480.
                // Y is flipped because screen y grows downwards.
                v->screenX = rhw * x * f.halfWidth + f.centreX;
                v->screenY = f.centreY - rhw * y * f.halfHeight;
                v->screenDepth = rhw * z;
                float cr = r0, cg = g0, cb = b0;
                // sunDir points the way the light travels, so a normal facing it has a negative
                // dot product: (0, -1, 0) against (0, 1, 0) gives k = 1.
                const float k = -(sun.x * v->normal.x + sun.y * v->normal.y + sun.z * v->normal.z);
                if (k > 0.0f) cr += k * f.sunR, cg += k * f.sunG, cb += k * f.sunB;
                v->lit[0] = LitColourByte(cr * o.color.r);
                v->lit[1] = LitColourByte(cg * o.color.g);
                v->lit[2] = LitColourByte(cb * o.color.b);
                v->fog = 0;
                v->stamp = f.curStamp;
                // Colour is packed as ARGB. The top byte of the second colour is Direct3D's fog
                // factor, where 255 means no fog.
                out[index] = {v->screenX, v->screenY, v->screenDepth, rhw,
                              alphaBits | static_cast<std::uint32_t>(v->lit[0]) << 16 |
                                  static_cast<std::uint32_t>(v->lit[1]) << 8 | v->lit[2],
                              static_cast<std::uint32_t>(255 - v->fog) << 24, v->u, v->v};
            }
        }
        const SmartPtr<MATERIAL>* handle =
            f.materialSlots && slot.materialNumber >= 0 && slot.materialNumber < 256 ? &f.materialSlots[slot.materialNumber]
                                                                                     : nullptr;
        BindTexture(handle && handle->Get() ? MaterialSurface(handle->Get()) : nullptr);
        // The full vertex array is passed, but indices name just vertices of the faces kept, so
        // entries not computed this frame are not drawn.
        if (n > 2 && D3DDevice)
            D3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, out, o.vertexCount, slot.indices, n, 0);
    }
}

}  // namespace

void COMPLEX::Render() {
    for (OBJECT* o = objects; o; o = o->next)
        if (o->flags & OBJECT_DRAWN) RenderMesh(*o, scaled, depthWriteAlphaLimit);
    // The last mesh may have left blending on or depth writing off, so both are reset for what is
    // drawn next.
    Video3D.SetAlphaBlending(0);
    SetZWriteEnable(1);
}

void COMPLEX::UpdateAndRender() {
    flags &= ~COMPLEX_WORLDBOX;
    if (!(flags & COMPLEX_ACTIVE)) return;
    if (preUpdate) preUpdate();
    UpdateFrame();
    if (visible) Render();
}

VECTOR* COMPLEX::GetAnimMovement(VECTOR* out, float factor, std::uint32_t options, MoveTracker* tracker) {
    if (!tracker) tracker = &moveTracker;
    AnimState& s = *animState;
    ANIMATION* a = s.animation;
    bool changed = false;
    // A new animation restarts the measurement from zero, and changed keeps the end-of-loop
    // correction below from being applied to it.
    if (tracker->animation != a) {
        tracker->last = {0, 0, 0};
        tracker->lastFrame = 0;
        changed = true;
    }
    tracker->animation = a;
    *out = {0, 0, 0};
    if (!a) {
        tracker->last = {0, 0, 0};
        tracker->lastFrame = 0;
        return out;
    }
    const VECTOR* t = tracker->table ? tracker->table : a->movement;
    if (!t) return out;
    // A culled model had its animation left alone by UpdatePlacement, so it is advanced here to
    // keep it moving.
    if (!visible) UpdateAnimation(s);

    const int n = static_cast<int>(s.current);
    const float u = s.current - static_cast<float>(n);
    const int first = s.first, last = s.last;
    // The table holds one entry per frame of the animation; frames outside it give no movement.
    if (first < 0 || last >= a->frameCount || n < 0 || n > last) return out;
    // The table is cumulative, so the entry before first is taken off to make the range start from
    // zero.
    const VECTOR base = first >= 1 ? t[first - 1] : VECTOR(0, 0, 0);
    const VECTOR va = t[n] - base;
    // Past the last frame the path continues into the next loop. With frames 0 to 3 at 10, 20, 30,
    // 40, frame 3 blends from 40 to 10 + 40 = 50, and 3.5 gives 45.
    const VECTOR vb = n + 1 > last ? (t[first] - base) + va : t[n + 1] - base;
    VECTOR p = va + VectorScale(vb - va, u);

    const VECTOR old = tracker->last;
    tracker->last = p;
    // After a wrap one full loop is added so the step stays forward: old 45, new 15 at frame 0.5,
    // 15 + 40 - 45 = 10. last is stored before this, so the next call starts from the plain 15.
    if (s.ended && !changed) p += t[last] - base;
    VECTOR d = p - old;
    // Scales the step to the model's size: a root length of 2 against a rest length of 1 doubles
    // it.
    if (flags & COMPLEX_RELATIVEKEYS) d *= a->restLengthInverse * rootLength;
    // Options bit 2 leaves the step in model space, 4 ignores factor, and 1 returns it without
    // moving the model. Movement in y is returned but not applied to position.
    if (!(options & 2)) {
        MATRIX r;
        r = orientation;
        d = VECTOR(d.x * r.m[0][0] + d.y * r.m[1][0] + d.z * r.m[2][0], d.x * r.m[0][1] + d.y * r.m[1][1] + d.z * r.m[2][1],
                   d.x * r.m[0][2] + d.y * r.m[1][2] + d.z * r.m[2][2]);
    }
    if (!(options & 4)) d *= factor;
    tracker->lastFrame = n;
    if (!(options & 1)) {
        position.x += d.x;
        position.z += d.z;
    }
    *out = d;
    return out;
}

float COMPLEX::GetHeightAt(float x, float z, HeightHit* hit) {
    // The first mesh in list order with a height wins, which may not be the highest;
    // GetMaxHeightAt compares them all.
    for (OBJECT* o = objects; o; o = o->next) {
        const float h = o->GetHeightAt(x, z, hit);
        if (h != kNoHeight) return h;
    }
    return kNoHeight;
}

float COMPLEX::GetMaxHeightAt(float x, float z, HeightHit* hit) {
    float best = kNoHeight;
    for (OBJECT* o = objects; o; o = o->next) {
        const float h = o->GetMaxHeightAt(x, z, hit);
        if (h > best) best = h;
    }
    return best;
}

// ---- Limits and loading --------------------------------------------------------

int COMPLEX::Load(const char* fileName, std::uint32_t loadFlags) {
    const int result = LoadByExtension(fileName, loadFlags);
    if (!result) LogPrintf("\nError loading model %s", fileName ? fileName : "");
    return result;
}

int COMPLEX::LoadByExtension(const char* fileName, std::uint32_t loadFlags) {
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    if (!dot || !(StrEqualNoCase(dot + 1, "QLN") || StrEqualNoCase(dot + 1, "HSC"))) {
        LogPrintf("\nERROR: File extent don't support");
        return 0;
    }
    if (!LoadQLNModel) return 0;
    return LoadQLNModel(this, fileName, loadFlags) == 1 ? 1 : 0;
}

void COMPLEX::ComputeLimits(int recentre) {
    VECTOR lo(kLimitStart, kLimitStart, kLimitStart), hi(-kLimitStart, -kLimitStart, -kLimitStart);
    for (OBJECT* o = objects; o; o = o->next) {
        Grow(lo, hi, o->min * o->loadWorldMatrix);
        Grow(lo, hi, o->max * o->loadWorldMatrix);
    }
    min = lo, max = hi;
    size = max - min;
    centre = min + VectorScale(size, 0.5f);
    offset = VECTOR(-centre.x, -centre.y, -centre.z);
    LogPrintf("\n--------------- COMPLEX WORLD LIMITS -----------------------");
    LogLimits(min, max, size, centre);
    LogPrintf("%s", kDashes);

    // Moves the geometry so that its centre is the origin and puts the old centre into position.
    // With centre 100, a root at 120 goes to 20 and position to 100, so it still appears at 120.
    if (recentre) {
        offset = {0, 0, 0};
        const VECTOR c = centre;
        for (OBJECT* o = objects; o; o = o->next) {
            o->loadWorldTranslation = o->loadWorldMatrix.Translation() - c;
            // A root's pivot is in model space and moves with the centre; a child's is relative to
            // its parent, which already carries the shift.
            if (!o->parent) o->pivotParent = o->loadWorldTranslation;
            o->localMatrix.SetTranslation(o->pivotParent);
            o->loadWorldMatrix.SetTranslation(o->loadWorldTranslation);
        }
        min = min - c, max = max - c, centre = centre - c;
        position = c;
    }
    radius = LargestComponent(size) / 2.0f;
    radiusSquared = radius * radius;
    BoxFromMinMax(localBox, min, max);
    LogPrintf("%s", kDashes);
    LogPrintf("\n\nLimits of the complex %s", name ? name : "");
    LogLimits(min, max, size, centre);
    LogPrintf("\n\t\t Radio  [ %f ]", radius);
    LogVector("Pos   ", position);
    LogPrintf("%s", kDashes);
}

void ComputeAnimationLimits(ANIMATION* a, int recentre) {
    if (!a) return;
    VECTOR lo(kLimitStart, kLimitStart, kLimitStart), hi(-kLimitStart, -kLimitStart, -kLimitStart);
    for (int t = 0; t < a->trackCount; ++t) {
        Grow(lo, hi, a->tracks[t].min * a->tracks[t].worldMatrix);
        Grow(lo, hi, a->tracks[t].max * a->tracks[t].worldMatrix);
    }
    a->min = lo, a->max = hi;
    a->size = hi - lo;
    a->centre = lo + VectorScale(a->size, 0.5f);
    LogPrintf("\n--------------- COMPLEX WORLD LIMITS -----------------------");
    LogLimits(a->min, a->max, a->size, a->centre);
    LogPrintf("%s", kDashes);
    if (recentre) {
        const VECTOR c = a->centre;
        for (int t = 0; t < a->trackCount; ++t) {
            AnimTrack& track = a->tracks[t];
            // Only root tracks are shifted, since child keys are relative to their parents and
            // would be moved twice.
            if (!track.keys || track.parent) continue;
            for (int k = 0; k < a->frameCount; ++k) track.keys[k].translation = track.keys[k].translation - c;
        }
        a->min = a->min - c, a->max = a->max - c, a->centre = a->centre - c;
        a->recentre = c;
    }
    a->radius = LargestComponent(a->size) / 2.0f;
    a->radiusSquared = a->radius * a->radius;
    LogPrintf("%s", kDashes);
    LogPrintf("\n\nLimits of the animation %s", a->name ? a->name : "");
    LogLimits(a->min, a->max, a->size, a->centre);
    LogPrintf("\n\t\t Radio  [ %f ]", a->radius);
    LogVector("Pos   ", a->recentre);
    LogPrintf("%s", kDashes);
}

namespace {

// A world point through the frame's view-projection, onto the screen.
D3DTLVERTEX ProjectPoint(const VECTOR& p, std::uint32_t colour) {
    const FRAMESTATE& f = FrameState;
    const auto& m = f.viewProj.m;
    // No clipping is done, so the point must lie in front of the camera, with w above 0.
    const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    const float rhw = 1.0f / w;
    return {(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0]) * rhw * f.halfWidth + f.centreX,
            f.centreY - (p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1]) * rhw * f.halfHeight,
            (p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]) * rhw,
            rhw,
            colour,
            0xFF000000u,
            0.0f,
            0.0f};
}

}  // namespace

void DrawLine3D(const VECTOR* a, const VECTOR* b, std::uint32_t colourA, std::uint32_t colourB) {
    if (!D3DDevice) return;
    if (BoundTexture) BindTexture(nullptr);
    D3DTLVERTEX v[2] = {ProjectPoint(*a, colourA), ProjectPoint(*b, colourB)};
    D3DDevice->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, v, 2, 0);
}

void DrawPoint3D(const VECTOR* p) {
    if (!D3DDevice) return;
    if (BoundTexture) BindTexture(nullptr);
    D3DTLVERTEX v = ProjectPoint(*p, 0x000000FFu);
    D3DDevice->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_TLVERTEX, &v, 1, 0);
}

void DrawTriangleTL(D3DTLVERTEX* vertices) {
    if (D3DDevice) D3DDevice->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, vertices, 3, 0);
}

void PrintMatrix43(const MATRIX* m) {
    for (const auto& row : m->m) LogPrintf("\n\t%.3f\t%.3f\t%.3f\t", row[0], row[1], row[2]);
}

void COMPLEX::RecomputeLimits() {
    VECTOR lo(kLimitStart, kLimitStart, kLimitStart), hi(-kLimitStart, -kLimitStart, -kLimitStart);
    for (OBJECT* o = objects; o; o = o->next) {
        // Unlike ComputeLimits, this has the meshes recompute their own limits and takes them
        // without loadWorldMatrix; offset and position are kept.
        o->ComputeLimits();
        Grow(lo, hi, o->min);
        Grow(lo, hi, o->max);
    }
    min = lo, max = hi;
    size = max - min;
    centre = min + VectorScale(size, 0.5f);
    radius = LargestComponent(size) / 2.0f;
    radiusSquared = radius * radius;
    BoxFromMinMax(localBox, min, max);
    LogPrintf("\n***********************************************************");
    LogPrintf("\n\nLimits of the complex %s", name ? name : "");
    LogLimits(min, max, size, centre);
    LogPrintf("\n\t\t Radio  [ %f ]", radius);
    LogPrintf("\n***********************************************************");
}

void COMPLEX::ReportTransparency() {
    auto colourKey = [](OBJECT* o) {
        o->colorKey = 1;
        LogPrintf("\n\tObject: %s is using maskara (COLOR-KEY)", o->name);
    };
    auto alphaBlend = [](OBJECT* o) {
        LogPrintf("\n\tObject: %s is using trasparency (ALPHA-BLENDING)", o->name);
        o->alpha = 255;
        if (o->blending == 0) o->SetBlending(2);
    };
    auto inverseBlend = [](OBJECT* o) {
        LogPrintf("\n\tObject: %s is using inverse trasparency (INVALPHA-BLENDING)", o->name);
        o->SetBlending(3);
        o->alpha = 255;
    };
    // The first one or two characters of the name choose the mode: '$' colour key, '@' alpha, '#'
    // inverse alpha. Colour key combines with either blend in both orders, so $@ and @$ act alike,
    // while @# takes just the alpha.
    for (OBJECT* o = objects; o; o = o->next) {
        if (!o->name || !o->name[0]) continue;
        const char c0 = o->name[0], c1 = o->name[1];
        if (c0 == '$') {
            colourKey(o);
            if (c1 == '@') alphaBlend(o);
            else if (c1 == '#') inverseBlend(o);
        } else if (c0 == '@') {
            alphaBlend(o);
            if (c1 == '$') colourKey(o);
        } else if (c0 == '#') {
            inverseBlend(o);
            if (c1 == '$') colourKey(o);
        }
    }
}

int COMPLEX::MapAnimationTracks(ANIMATION* a) {
    if (!a) return 0;
    // The table has one entry per mesh, indexed by trackIndex, and belongs to the animation. A
    // model with another mesh count needs a new one, and mapping a second model overwrites the
    // first one's entries.
    if (a->trackTable && a->trackTableLength != objectCount) {
        FreePointerMember(a->trackTable);
        a->trackTableLength = 0;
    }
    if (!a->trackTable) {
        a->trackTable = static_cast<AnimTrack**>(
            MemAlloc(sizeof(AnimTrack*) * (objectCount ? objectCount : 1), kModule, __LINE__));
        if (!a->trackTable) return 0;
    }
    // Meshes without a track must read null, not a pointer from an earlier mapping.
    for (int i = 0; i < objectCount; ++i) a->trackTable[i] = nullptr;
    a->trackTableLength = objectCount;
    for (int t = 0; t < a->trackCount; ++t) {
        // If two tracks match one mesh, the later one wins; tracks without a mesh are dropped.
        const OBJECT* o = FindObject(a->tracks[t].name);
        if (o && o->trackIndex >= 0 && o->trackIndex < a->trackTableLength) a->trackTable[o->trackIndex] = &a->tracks[t];
    }
    return 1;
}

void COMPLEX::SetScale(float sx, float sy, float sz) {
    // Changes the mesh data itself, unlike SetScaleFactors, which scales in the placement.
    // Repeated calls multiply: 2 and then 3 gives 6.
    for (OBJECT* o = objects; o; o = o->next) o->Scale(sx, sy, sz);
    auto mul = [&](VECTOR& v) { v = {v.x * sx, v.y * sy, v.z * sz}; };
    for (VECTOR* v : {&min, &max, &centre, &offset, &rootVector}) mul(*v);
    size = max - min;
    rootLength = rootVector.Length();
    if (rootLength == 0.0f) rootLength = 1.0f;
    rootLengthInverse = 1.0f / rootLength;
    radius = LargestComponent(size) / 2.0f;
    radiusSquared = radius * radius;
    BoxFromMinMax(localBox, min, max);
}

void COMPLEX::AddMarkerLines() {
    // Two free slots are needed: with a capacity of 10, 8 used passes and 9 used returns.
    if (!world || world->lines3DUsed + 1 >= world->lines3DCapacity) return;
    const float d = size.z, w = size.x;
    const VECTOR& p = position;
    // The first line runs along z from one depth beyond position to two, and the second turns off
    // along x for one width.
    world->SetLine3D(world->lines3DUsed, p.x, p.y, p.z + d, p.x, p.y, p.z + 2 * d);
    world->SetLine3D(world->lines3DUsed + 1, p.x, p.y, p.z + 2 * d, p.x + w, p.y, p.z + 2 * d);
    world->lines3DUsed += 2;
}
