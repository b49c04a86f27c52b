// Skinned model instances and their vertex groups.

#include "Orvane/SkinnedComplex.h"

#include <cmath>
#include <new>
#include <thread>

#include "Orvane/ComplexQln.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/String.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "Orvane/math3d.h"
#include "platform/d3d.h"

namespace {
constexpr const char* kModule = "Orvane/SkinnedComplex";
}

// Holds the groups of a model load until SKINNEDCOMPLEX::Load takes them over and empties both
// variables.
VertexGroup* PendingVertexGroups = nullptr;
std::int32_t PendingVertexGroupCount = 0;

VertexGroup::~VertexGroup() { StrFree(&name); }

// Gives target its own heap copy of the name, so each group frees only what it owns. target must
// be another group, because its name is freed before this one is copied.
int VertexGroup::CopyTo(VertexGroup* target) const {
    if (!target) return 0;
    StrFree(&target->name);
    target->name = name ? StrDup(name) : nullptr;
    target->firstVertex = firstVertex;
    target->endVertex = endVertex;
    target->vertexCount = vertexCount;
    target->index = index;
    target->restRotation = restRotation;
    target->restMatrix = restMatrix;
    target->extraRotation = extraRotation;
    // The source's parent pointer leads into the source's array; LinkClonedParents finds the
    // matching group in the clone.
    target->parent = nullptr;
    target->currentMatrix = currentMatrix;
    target->stamp = stamp;
    target->colourA = colourA, target->colourR = colourR, target->colourG = colourG, target->colourB = colourB;
    target->emissiveR = emissiveR, target->emissiveG = emissiveG, target->emissiveB = emissiveB;
    return 1;
}

// With n of 0, room for one group is still allocated, so null means failure, which Clone relies
// on. The groups are built in raw memory by placement new and must go back through
// DeleteVertexGroups with the same n.
VertexGroup* NewVertexGroups(int n) {
    if (n < 0) return nullptr;
    void* block = MemAlloc(sizeof(VertexGroup) * static_cast<std::size_t>(n ? n : 1), kModule, __LINE__);
    if (!block) return nullptr;
    auto* groups = static_cast<VertexGroup*>(block);
    for (int i = 0; i < n; ++i) new (&groups[i]) VertexGroup();
    return groups;
}

void DeleteVertexGroups(VertexGroup* groups, int n) {
    if (!groups) return;
    for (int i = 0; i < n; ++i) groups[i].~VertexGroup();
    MemFree(groups);
}

// Compares whole names without regard to case, unlike FindVertexGroup, which takes a pattern. The
// first match wins in both.
VertexGroup* FindVertexGroupByName(const char* wanted, VertexGroup* groups, int count) {
    if (!wanted || !groups) return nullptr;
    for (int i = 0; i < count; ++i)
        if (groups[i].name && StrEqualNoCase(groups[i].name, wanted)) return &groups[i];
    return nullptr;
}

void FreePendingVertexGroups() {
    DeleteVertexGroups(PendingVertexGroups, PendingVertexGroupCount);
    PendingVertexGroups = nullptr;
    PendingVertexGroupCount = 0;
}

// ---- Skinned model instance ------------------------------------------------------

SKINNEDCOMPLEX::SKINNEDCOMPLEX() {
    classId = kClassSkinned;
    flags = 0xE1;
    world = ActiveWorld;
}

SKINNEDCOMPLEX::~SKINNEDCOMPLEX() { SKINNEDCOMPLEX::Delete(); }

VertexGroup* SKINNEDCOMPLEX::FindVertexGroup(const char* pattern) const {
    if (!pattern) return nullptr;
    for (int i = 0; i < vertexGroupCount; ++i)
        if (vertexGroups[i].name && StrMatch(vertexGroups[i].name, pattern)) return &vertexGroups[i];
    return nullptr;
}

// SkinInto multiplies the light by the group colour, so the components are kept unscaled. colour
// must not be null.
void SKINNEDCOMPLEX::SetColor(const COLOR* colour) {
    COMPLEX::SetColor(colour);
    for (int i = 0; i < vertexGroupCount; ++i) {
        VertexGroup& g = vertexGroups[i];
        g.colourA = colour->a, g.colourR = colour->r, g.colourG = colour->g, g.colourB = colour->b;
    }
}

// SkinInto adds the emissive part to the ambient light before the colour factor, so it is kept on
// a 0 to 255 scale: 0.5 becomes 127.5.
void SKINNEDCOMPLEX::SetEmissive(const COLOR* colour) {
    COMPLEX::SetEmissive(colour);
    for (int i = 0; i < vertexGroupCount; ++i) {
        VertexGroup& g = vertexGroups[i];
        g.emissiveR = colour->r * 255.0f, g.emissiveG = colour->g * 255.0f, g.emissiveB = colour->b * 255.0f;
    }
}

int SKINNEDCOMPLEX::Load(const char* fileName, std::uint32_t loadFlags) {
    if (LoadByExtension(fileName, loadFlags | QLN_SKINNED) == 1) {
        // The old groups go only after the file has loaded. The pending array then changes owner,
        // and clearing the globals keeps FreePendingVertexGroups from freeing it a second time.
        DeleteVertexGroups(vertexGroups, vertexGroupCount);
        vertexGroups = PendingVertexGroups;
        vertexGroupCount = PendingVertexGroupCount;
        PendingVertexGroups = nullptr;
        PendingVertexGroupCount = 0;
        // Every bone must own vertices of the first mesh only: the render writes
        // through these ranges.
        const int vertices = objects ? objects->vertexCount : 0;
        // endVertex is exclusive: with 100 vertices a group from 90 to 100 passes, while one
        // ending at 101 makes the whole load fail.
        bool inside = true;
        for (int i = 0; i < vertexGroupCount; ++i)
            inside = inside && vertexGroups[i].firstVertex >= 0 && vertexGroups[i].endVertex <= vertices;
        if (inside) {
            if (vertexGroupCount > 0) {
                rootVector = vertexGroups[0].RestPosition();
                const float length = rootVector.Length();
                // BoneMatrix scales root motion by this length; 1 stands in for 0 so that the
                // inverse stays finite.
                rootLength = length == 0.0f ? 1.0f : length;
                rootLengthInverse = 1.0f / rootLength;
            }
            return 1;
        }
        LogPrintf("\nSKINNEDCOMPLEX::Load --> vertex group beyond the first mesh's %d vertices", vertices);
        DeleteVertexGroups(vertexGroups, vertexGroupCount);
        vertexGroups = nullptr;
        vertexGroupCount = 0;
    }
    LogPrintf("\nError loading model %s", fileName ? fileName : "");
    return 0;
}

// Builds one bone's matrix relative to its parent by blending frameA of one animation with frameB
// of the other: translations 4 and 8 at fraction 0.25 give 5. UpdateFrame then joins it to the
// parent's matrix.
MATRIX SKINNEDCOMPLEX::BoneMatrix(const VertexGroup& g, const AnimState& s) const {
    const ANIMATION *a = s.animation, *b = s.target;
    const int i = g.index;
    MATRIX m;
    // Keys are read only inside both animations' tracks and frames.
    if (!a || !b || i < 0 || i >= a->trackCount || i >= b->trackCount || s.frameA < 0 || s.frameA >= a->frameCount ||
        s.frameB < 0 || s.frameB >= b->frameCount) {
        // Without usable keys the bone holds its rest pose, still turned by extraRotation.
        const QUATERNION q = g.restRotation * g.extraRotation;
        QuatToMatrix(q.x, q.y, q.z, q.w, m);
        m.SetTranslation(g.RestPosition());
        return m;
    }
    const AnimKey& ka = a->tracks[i].keys[s.frameA];
    const AnimKey& kb = b->tracks[i].keys[s.frameB];
    QUATERNION q;
    QuatLerp(ka.rotation, kb.rotation, q, s.fraction);
    VECTOR t = ka.translation + VectorScale(kb.translation - ka.translation, s.fraction);
    if (flags & COMPLEX_RELATIVEKEYS) {
        if (g.parent) {
            // Only the movement since the track's first key is used: key 5, first key 3 and rest
            // position 10 give 12. The bone thus keeps this model's proportions, not those of the
            // animation.
            t = t - a->tracks[i].keys[0].translation + g.RestPosition();
        } else {
            t = t - a->restVector;
            // Root motion is scaled to this model's size: with restLengthInverse 0.5 and
            // rootLength 4, an offset of 3 becomes 6.
            t *= a->restLengthInverse * rootLength;
            t += g.RestPosition();
        }
    } else if (flags & COMPLEX_RESTTRANSLATION) {
        // Here the keys supply rotation only.
        t = g.RestPosition();
    }
    q *= g.extraRotation;
    QuatToMatrix(q.x, q.y, q.z, q.w, m);
    m.SetTranslation(t);
    return m;
}

void SKINNEDCOMPLEX::UpdateFrame() {
    if (!UpdatePlacement()) return;
    AnimState& s = objects ? *objects->animState : *animState;
    // A state already stamped with this frame is not advanced again.
    if (objects && s.frameStamp != static_cast<std::int32_t>(FrameState.frameStamp)) UpdateAnimation(s);
    for (int i = 0; i < vertexGroupCount; ++i) {
        VertexGroup& g = vertexGroups[i];
        // Vectors are rows, so the bone's own matrix comes first and the parent's second. A parent
        // must stand before its children in the array, or they would be joined to its matrix from
        // an earlier update. Groups without a parent hang on the instance's matrix.
        g.currentMatrix = BoneMatrix(g, s) * (g.parent ? g.parent->currentMatrix : matrix);
        g.stamp = static_cast<std::int32_t>(FrameState.frameStamp);
    }
}

// Transforms, lights and projects the vertices of each group into out, which must hold
// mesh->vertexCount entries indexed like the mesh. The results are also stored in the mesh's own
// vertices. Callers check that objects is not null.
void SKINNEDCOMPLEX::SkinInto(D3DTLVERTEX* out) {
    OBJECT* mesh = objects;
    const FRAMESTATE& f = FrameState;
    const int alpha = static_cast<int>(static_cast<float>(mesh->alpha) * mesh->color.a);
    const std::uint32_t alphaBits = static_cast<std::uint32_t>(alpha & 255) << 24;
    const bool lighting = mesh->flags & OBJECT_HIGHLIGHT;
    MATRIX projection = f.viewProj;
    // The placement acts after the bone matrices and before the view, so it is folded into the
    // projection once for all groups.
    if (flags & COMPLEX_PLACEMENT) MatrixMultiplyTo(placement, f.viewProj, projection);

    for (int gi = 0; gi < vertexGroupCount; ++gi) {
        const VertexGroup& g = vertexGroups[gi];
        const float r0 = f.ambientR + g.emissiveR, g0 = f.ambientG + g.emissiveG, b0 = f.ambientB + g.emissiveB;
        VECTOR l(0, 0, 0);
        if (lighting) {
            // Multiplying by the transposed matrix turns the sun direction into the bone's space,
            // once per group, so normals can be used as stored. With lighting off l stays zero and
            // no sun is added below.
            const MATRIX& c = g.currentMatrix;
            const VECTOR& L = f.sunDir;
            l = {L.x * c.m[0][0] + L.y * c.m[0][1] + L.z * c.m[0][2], L.x * c.m[1][0] + L.y * c.m[1][1] + L.z * c.m[1][2],
                 L.x * c.m[2][0] + L.y * c.m[2][1] + L.z * c.m[2][2]};
        }
        MATRIX t;
        MatrixMultiplyTo(g.currentMatrix, projection, t);
        // The range is clamped to the mesh again, so out[vi] stays inside its buffer.
        const int end = g.endVertex < mesh->vertexCount ? g.endVertex : mesh->vertexCount;
        for (int vi = g.firstVertex < 0 ? 0 : g.firstVertex; vi < end; ++vi) {
            MeshVertex& v = mesh->vertices[vi];
            const VECTOR& p = v.position;
            const float x = p.x * t.m[0][0] + p.y * t.m[1][0] + p.z * t.m[2][0] + t.m[3][0];
            const float y = p.x * t.m[0][1] + p.y * t.m[1][1] + p.z * t.m[2][1] + t.m[3][1];
            const float z = p.x * t.m[0][2] + p.y * t.m[1][2] + p.z * t.m[2][2] + t.m[3][2];
            const float w = p.x * t.m[0][3] + p.y * t.m[1][3] + p.z * t.m[2][3] + t.m[3][3];
            const float rhw = 1.0f / w;
            v.view = {x, y, z};
            // With x 2, w 4, halfWidth and centreX 320 this gives 0.5 * 320 + 320 = 480. Screen y
            // grows downwards, hence the subtraction in the next line.
            v.screenX = rhw * x * f.halfWidth + f.centreX;
            v.screenY = f.centreY - rhw * y * f.halfHeight;
            v.screenDepth = rhw * z;
            float cr = r0, cg = g0, cb = b0;
            // The light vector points the way the light travels, so a normal facing it gives a
            // negative dot product: l (0,-1,0) and normal (0,1,0) give d = 1. Faces turned away
            // get no sun.
            const float d = -(l.x * v.normal.x + l.y * v.normal.y + l.z * v.normal.z);
            if (d > 0.0f) cr += d * f.sunR, cg += d * f.sunG, cb += d * f.sunB;
            v.lit[0] = LitColourByte(cr * g.colourR);
            v.lit[1] = LitColourByte(cg * g.colourG);
            v.lit[2] = LitColourByte(cb * g.colourB);
            // 0 means no fog: the specular colour's top byte becomes 255, which Direct3D reads as
            // unfogged.
            v.fog = 0;
            v.stamp = f.prevStamp;
            out[vi] = {v.screenX, v.screenY, v.screenDepth, rhw,
                       alphaBits | static_cast<std::uint32_t>(v.lit[0]) << 16 | static_cast<std::uint32_t>(v.lit[1]) << 8 |
                           v.lit[2],
                       static_cast<std::uint32_t>(255 - v.fog) << 24, v.u, v.v};
        }
    }
}

// Skins into the instance's own buffer. False means there was nothing to skin into, and Render
// then falls back to the mesh's shared list if there is one.
bool SKINNEDCOMPLEX::SkinOwn() {
    OBJECT* mesh = objects;
    if (!mesh || !mesh->transformed.Get() || mesh->vertexCount <= 0) return false;
    // Vertices no group owns keep what the shared list holds, as Render draws them.
    if (skinned_.size() != static_cast<std::size_t>(mesh->vertexCount)) {
        const D3DTLVERTEX* shared = mesh->transformed.Get();
        skinned_.assign(shared, shared + mesh->vertexCount);
    }
    SkinInto(skinned_.data());
    return true;
}

// The release store publishes the finished vertices: a thread that reads kSkinned with acquire
// also sees the contents of skinned_.
void SKINNEDCOMPLEX::Skin() { skinState_.store(SkinOwn() ? kSkinned : kNotSkinned, std::memory_order_release); }

// Both a drawing task and AwaitSkin may call this; the exchange lets just one of them move kQueued
// to kSkinning, so the work is done once.
void SKINNEDCOMPLEX::TakeQueuedSkin() {
    int queued = kQueued;
    if (skinState_.compare_exchange_strong(queued, kSkinning, std::memory_order_acq_rel)) Skin();
}

// Returns whether skinned_ is ready. If no thread has started on a queued instance, the caller
// skins it itself instead of waiting; an instance never queued returns false at once.
bool SKINNEDCOMPLEX::AwaitSkin() {
    int state = skinState_.load(std::memory_order_acquire);
    if (state == kQueued) {
        TakeQueuedSkin();
        state = skinState_.load(std::memory_order_acquire);
    }
    // A drawing thread is at it: it touches nothing else, and ends soon.
    for (int spins = 0; state == kSkinning; ++spins) {
        // Short waits spin; after 64 rounds the thread gives up its time slice.
        if (spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            std::this_thread::yield();
        }
        state = skinState_.load(std::memory_order_acquire);
    }
    return state == kSkinned;
}

// Queues the instances for the drawing threads; a single one is skinned at once on the calling
// thread. The tasks read the caller's array by index, so it must stay alive and unchanged until
// FinishSkinning. Null entries are skipped.
void StartSkinning(SKINNEDCOMPLEX* const* instances, int count) {
    if (count <= 0) return;
    if (count == 1) {
        if (instances[0]) instances[0]->Skin();
        return;
    }
    // Each state is set before the tasks start, since a task that does not find kQueued does
    // nothing.
    for (int i = 0; i < count; ++i)
        if (instances[i]) instances[i]->skinState_.store(SKINNEDCOMPLEX::kQueued, std::memory_order_relaxed);
    plat::StartDrawingTasks(
        count,
        [](void* list, int i) {
            if (SKINNEDCOMPLEX* c = static_cast<SKINNEDCOMPLEX* const*>(list)[i]) c->TakeQueuedSkin();
        },
        const_cast<SKINNEDCOMPLEX**>(instances));
}

void FinishSkinning() { plat::FinishDrawingTasks(); }

void SKINNEDCOMPLEX::Render() {
    // After this no drawing thread touches the instance but for its state.
    const bool skinned = AwaitSkin();
    // The result serves one draw only; without a new StartSkinning the next Render skins for
    // itself.
    skinState_.store(kNotSkinned, std::memory_order_relaxed);
    OBJECT* mesh = objects;
    if (!mesh) return;
    const FRAMESTATE& f = FrameState;
    D3DTLVERTEX* out = mesh->transformed.Get();
    const int alpha = static_cast<int>(static_cast<float>(mesh->alpha) * mesh->color.a);

    SetColorKeyEnable(mesh->colorKey ? 1 : 0);
    Video3D.SetAlphaBlending(mesh->blending);
    // Opaque meshes write depth. Blended ones at or below the alpha limit do not, so a faint
    // surface does not hide what is drawn behind it later; above the limit the current setting
    // stays.
    if (mesh->blending == 0) SetZWriteEnable(1);
    else if (static_cast<float>(alpha) <= depthWriteAlphaLimit) SetZWriteEnable(0);

    // The size test rejects a buffer made for another vertex count; the mesh's shared list is then
    // filled here.
    if (out && skinned && skinned_.size() == static_cast<std::size_t>(mesh->vertexCount)) out = skinned_.data();
    else if (out) SkinInto(out);

    for (int s = 0; out && s < mesh->subObjectCount; ++s) {
        const TextureSlot& slot = mesh->slots[s];
        // Fewer than three indices make no triangle.
        if (slot.indexCount <= 2 || !slot.indices) continue;
        // Material numbers outside 0 to 255 get no handle, so the part is drawn with a null
        // texture.
        const SmartPtr<MATERIAL>* handle = f.materialSlots && slot.materialNumber >= 0 && slot.materialNumber < 256
                                               ? &f.materialSlots[slot.materialNumber]
                                               : nullptr;
        BindTexture(handle && handle->Get() ? MaterialSurface(handle->Get()) : nullptr);
        if (D3DDevice)
            D3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, out, mesh->vertexCount, slot.indices,
                                            slot.indexCount, 0);
    }
    // Puts blending and depth writing back for whatever is drawn next.
    Video3D.SetAlphaBlending(0);
    SetZWriteEnable(1);
}

// Copies the groups first, then lets CopyInto fill the rest; any failure discards the copy and
// returns null. CopyTo leaves the parents null, so they need LinkClonedParents.
COMPLEX* SKINNEDCOMPLEX::Clone() {
    SKINNEDCOMPLEX* copy = MemNew<SKINNEDCOMPLEX>(kModule, __LINE__);
    if (!copy) return nullptr;
    copy->vertexGroups = NewVertexGroups(vertexGroupCount);
    if (!copy->vertexGroups) {
        MemDelete(copy);
        return nullptr;
    }
    copy->vertexGroupCount = vertexGroupCount;
    for (int i = 0; i < vertexGroupCount; ++i) vertexGroups[i].CopyTo(&copy->vertexGroups[i]);
    if (!CopyInto(copy)) {
        MemDelete(copy);
        return nullptr;
    }
    return copy;
}

void SKINNEDCOMPLEX::LinkClonedParents(COMPLEX* copy) {
    if (!copy) return;
    COMPLEX::LinkClonedParents(copy);
    // The cast below is valid only for this class.
    if (copy->classId != kClassSkinned) return;
    auto* clone = static_cast<SKINNEDCOMPLEX*>(copy);
    for (int i = 0; i < vertexGroupCount && i < clone->vertexGroupCount; ++i) {
        // Parents are matched by name, because pointers into the source's array would dangle once
        // the source is deleted. A nameless parent leaves the clone's group without one.
        const VertexGroup* parent = vertexGroups[i].parent;
        clone->vertexGroups[i].parent = parent && parent->name ? clone->FindVertexGroup(parent->name) : nullptr;
    }
}

void SKINNEDCOMPLEX::Delete() {
    FinishSkinning();  // no drawing thread may still hold a skinning task of this instance
    COMPLEX::Delete();
    // Pointer and count are reset together, so the destructor may run Delete again after an
    // explicit call.
    DeleteVertexGroups(vertexGroups, vertexGroupCount);
    vertexGroups = nullptr;
    vertexGroupCount = 0;
}
