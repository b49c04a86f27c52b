// Meshes and named points.

#include "Orvane/Object.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Render.h"
#include "Orvane/String.h"
#include "Orvane/World.h"
#include "Orvane/math3d.h"
#include "platform/d3d.h"

namespace {

constexpr const char* kModule = "Orvane/Object";
// Counts a mesh may hold: its index lists are 16-bit.
constexpr int kMaxVertices = 65536;
// With this cap 3 * faceCount, the corner count used by UnshareVertices, stays well inside an int.
constexpr int kMaxFaces = 1 << 22;

void LogVector(const char* label, const VECTOR& v) {
    LogPrintf("\n\t\t %s [ X: %f Y: %f Z: %f ]", label, v.x, v.y, v.z);
}

// SetLimits and Scale halve this for the radius, so the radius is half the longest side of the box
// and not half its diagonal: a size of (2, 6, 4) gives 6 and a radius of 3.
float LargestComponent(const VECTOR& v) { return v.x > v.y ? (v.x > v.z ? v.x : v.z) : (v.y > v.z ? v.y : v.z); }

void BoxFromMinMax(VECTOR (&box)[8], const VECTOR& min, const VECTOR& max) {
    BBOX b;
    b.FromMinMax(min, max);
    // box is a reference to an array, so sizeof covers all eight corners; a plain pointer
    // parameter would copy just a few bytes.
    std::memcpy(box, b.corner, sizeof box);
}

VECTOR Centre(const VECTOR& min, const VECTOR& size) { return min + VectorScale(size, 0.5f); }

// The rotations qX(ax) qY(ay) qZ(az).
QUATERNION EulerXYZ(float ax, float ay, float az) {
    return QuatAxisAngle(0, ax) * QuatAxisAngle(1, ay) * QuatAxisAngle(2, az);
}

}  // namespace

// ---- Construction --------------------------------------------------------------

OBJECT::OBJECT() : world(ActiveWorld), animState(&ownState) {
    // Both colours are set before MakeD3DMaterial reads them. Changing a colour later through the
    // setters does not rebuild the D3D material.
    SetColor(COLOR(1, 1, 1, 1));
    SetEmissive(COLOR(0, 0, 0, 0));
    MakeD3DMaterial(&material, color, emissive);
}

OBJECT::~OBJECT() { Delete(); }

// Frees the old arrays and makes zeroed ones of fixed capacity. Faces point straight into the
// vertex array, so it is never grown in place: the Add methods return null once it is full. A
// refused or failed call leaves the mesh empty, with the old contents gone.
int OBJECT::Alloc(int vertexCap, int faceCap) {
    FreePointerMember(vertices);
    FreePointerMember(faces);
    vertexCount = faceCount = vertexCapacity = faceCapacity = 0;
    nextVertex = nullptr;
    nextFace = nullptr;
    if (vertexCap < 0 || faceCap < 0 || vertexCap > kMaxVertices || faceCap > kMaxFaces) return 0;
    // A capacity of 0 still asks for one element, so a null array here means that memory ran out.
    vertices = static_cast<MeshVertex*>(MemAllocZero(sizeof(MeshVertex) * (vertexCap ? vertexCap : 1), kModule, __LINE__));
    if (!vertices) return 0;
    faces = static_cast<MeshFace*>(MemAllocZero(sizeof(MeshFace) * (faceCap ? faceCap : 1), kModule, __LINE__));
    if (!faces) {
        FreePointerMember(vertices);
        return 0;
    }
    vertexCapacity = vertexCap;
    faceCapacity = faceCap;
    nextVertex = vertices;
    nextFace = faces;
    return 1;
}

MeshVertex* OBJECT::AddVertex(float x, float y, float z) {
    if (vertexCount >= vertexCapacity) return nullptr;
    MeshVertex& v = vertices[vertexCount++];
    std::memset(&v, 0, sizeof v);
    v.position = v.view = {x, y, z};
    nextVertex = vertices + vertexCount;
    return &v;
}

MeshVertex* OBJECT::AddVertexCopy(const MeshVertex& vertex) {
    if (vertexCount >= vertexCapacity) return nullptr;
    vertices[vertexCount++] = vertex;
    nextVertex = vertices + vertexCount;
    return &vertices[vertexCount - 1];
}

// Vertices must be added before the faces that use them, because each index is checked against the
// current vertexCount and not the capacity. The plane is taken from the positions as they are now;
// if vertices move later, ComputeNormals with bit 2 brings it up to date.
MeshFace* OBJECT::AddFace(int i0, int i1, int i2) {
    if (faceCount >= faceCapacity) return nullptr;
    for (int i : {i0, i1, i2})
        if (i < 0 || i >= vertexCount) return nullptr;
    MeshFace& f = faces[faceCount++];
    std::memset(&f, 0, sizeof f);
    SetFaceCorners(f, *this, i0, i1, i2);
    PlaneFrom3Points(f.corner[0]->position, f.corner[1]->position, f.corner[2]->position, f.plane[0], f.plane[1],
                     f.plane[2], f.plane[3]);
    nextFace = faces + faceCount;
    return &f;
}

// The copied corners still point into the vertex array of the source mesh. The caller has to
// redirect them, as Clone does.
MeshFace* OBJECT::AddFaceCopy(const MeshFace& face) {
    if (faceCount >= faceCapacity) return nullptr;
    faces[faceCount++] = face;
    nextFace = faces + faceCount;
    return &faces[faceCount - 1];
}

// The indexes are not checked here, AddFace does that. The stored pointers hold until the vertex
// array of mesh is replaced.
void OBJECT::SetFaceCorners(MeshFace& face, OBJECT& mesh, int i0, int i1, int i2) {
    face.corner[0] = &mesh.vertices[i0];
    face.corner[1] = &mesh.vertices[i1];
    face.corner[2] = &mesh.vertices[i2];
}

// Everything derived from the two extremes is refreshed here in dependency order: size first, then
// the centre and radius that read it, then the local box. For min.x 2 and max.x 6 the size is 4
// and the centre 4.
void OBJECT::SetLimits(const VECTOR& minimum, const VECTOR& maximum) {
    min = minimum;
    max = maximum;
    size = max - min;
    localCentre = Centre(min, size);
    radius = LargestComponent(size) / 2.0f;
    radiusSquared = radius * radius;
    BoxFromMinMax(localBox, min, max);
    LogPrintf("\n\nLimits of the object %s", name ? name : "");
    LogVector("Min   ", min);
    LogVector("Max   ", max);
    LogVector("Size  ", size);
    LogVector("LocalCenter", localCentre);
    LogPrintf("\n\t\t Radio  [ %f ]", radius);
}

void OBJECT::ComputeLimits() {
    // The box starts inside out, so the first vertex replaces both ends and later ones can only
    // widen it.
    VECTOR lo(kLimitStart, kLimitStart, kLimitStart), hi(-kLimitStart, -kLimitStart, -kLimitStart);
    for (int i = 0; i < vertexCount; ++i) {
        const VECTOR& p = vertices[i].position;
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    SetLimits(lo, hi);
}

// ---- Geometry ------------------------------------------------------------------

void OBJECT::Scale(float sx, float sy, float sz) {
    auto mul = [&](VECTOR& v) { v = {v.x * sx, v.y * sy, v.z * sz}; };
    for (int i = 0; i < vertexCount; ++i) mul(vertices[i].position);
    // The stored points are scaled along with the vertices so that pivots and limits stay on the
    // mesh; size, radius and box are then derived again from the scaled extremes.
    for (VECTOR* v : {&min, &max, &localCentre, &pivot, &loadWorldTranslation, &pivotParent}) mul(*v);
    size = max - min;
    radius = LargestComponent(size) / 2.0f;
    radiusSquared = radius * radius;
    BoxFromMinMax(localBox, min, max);
}

void OBJECT::Translate(float dx, float dy, float dz) {
    const VECTOR d(dx, dy, dz);
    for (int i = 0; i < vertexCount; ++i) vertices[i].position += d;
    // A shift leaves the size and the radius as they were, so just the extremes, the centre and
    // the box follow.
    for (VECTOR* v : {&min, &max, &localCentre}) *v += d;
    BoxFromMinMax(localBox, min, max);
}

void OBJECT::Transform(const MATRIX& matrix) {
    for (int i = 0; i < vertexCount; ++i) vertices[i].position *= matrix;
    // A rotation can make other vertices the extremes, so the limits are searched afresh instead
    // of transforming the old ones.
    ComputeLimits();
}

void OBJECT::SetRotation(float ax, float ay, float az) {
    angles = {ax, ay, az};
    rotation = EulerXYZ(ax, ay, az);
}

// The angles and the quaternion are advanced separately. UpdateWorldMatrix reads the quaternion
// alone, so the wrapped angles are a record and do not drive the pose.
void OBJECT::Rotate(float dax, float day, float daz) {
    angles += VECTOR(dax, day, daz);
    NormalizeAngles(angles);
    rotation *= EulerXYZ(dax, day, daz);
}

// The angles are not touched, so after this call they no longer describe the full rotation.
void OBJECT::RotateByQuat(const QUATERNION& q) { rotation *= q; }

// Builds the world matrix at most once per frame stamp. A rotation or offset changed after that
// call shows up when the stamp next changes. The parent's matrix is used as it stands, so parents
// have to be updated before their children.
void OBJECT::UpdateWorldMatrix() {
    const std::int32_t frame = static_cast<std::int32_t>(FrameState.frameStamp);
    if (frameStamp == frame) return;
    frameStamp = frame;
    const QUATERNION q = baseRotation * rotation;
    MATRIX local;
    QuatToMatrix(q.x, q.y, q.z, q.w, local);
    local.SetTranslation(pivotParent + offset);
    // Vectors are rows, so the local transform stands on the left and is applied first. A parent
    // mesh takes precedence over the owner, whose matrix is used for root meshes.
    if (parent) worldMatrix = local * parent->worldMatrix;
    else if (owner) worldMatrix = local * owner->matrix;
    else worldMatrix = local;
}

void OBJECT::UpdateWorldBox() {
    // Reads worldMatrix, so UpdateWorldMatrix must have run for this frame first.
    for (int i = 0; i < 8; ++i) worldBox[i] = localBox[i] * worldMatrix;
    flags |= OBJECT_WORLDBOX;
}

void OBJECT::WorldToLocal(const VECTOR& point, VECTOR& out) const {
    // Multiplying by the transposed 3x3 part undoes the matrix only while that part is a pure
    // rotation; with scale in it the result would be scaled too. The translation must come off
    // before the rotation.
    VectorRotateTransposed(point - worldMatrix.Translation(), worldMatrix, out);
}

void OBJECT::WorldToLocal2D(const VECTOR& point, VECTOR& out) const {
    VECTOR local;
    WorldToLocal(point, local);
    // The z of out keeps whatever the caller had in it.
    out.x = local.x;
    out.y = local.y;
}

namespace {

// The local height of the face over (lx, lz), or false when (lx, lz) is outside it.
bool FaceHeight(const MeshFace& f, float lx, float lz, float& h) {
    // Tests run from cheap to dear: the bounding rectangle in x and z first, then the side of each
    // edge. The edge tests accept one winding. Corners (0,0), (0,4), (4,0) in x and z with the
    // point (1,1) give 8, 4 and 4 and pass; with the last two swapped the signs flip and the face
    // is skipped. A point on an edge gives 0 and counts as inside.
    const VECTOR &p1 = f.corner[0]->position, &p2 = f.corner[1]->position, &p3 = f.corner[2]->position;
    if (lx < std::fmin(p1.x, std::fmin(p2.x, p3.x)) || lx > std::fmax(p1.x, std::fmax(p2.x, p3.x))) return false;
    if (lz < std::fmin(p1.z, std::fmin(p2.z, p3.z)) || lz > std::fmax(p1.z, std::fmax(p2.z, p3.z))) return false;
    if ((p3.x - lx) * (p2.z - p3.z) - (p3.z - lz) * (p2.x - p3.x) < 0.0f) return false;
    if ((p1.x - lx) * (p3.z - p1.z) - (p1.z - lz) * (p3.x - p1.x) < 0.0f) return false;
    if ((p2.x - lx) * (p1.z - p2.z) - (p2.z - lz) * (p1.x - p2.x) < 0.0f) return false;
    const float a = f.plane[0], b = f.plane[1], c = f.plane[2];
    // Solves the plane through p1 for y. With normal (0.6, 0.8, 0), p1 at (0, 5, 0) and lx 4 this
    // is -2.4 / 0.8 + 5 = 2. A vertical face has b of 0 and no single height, so the division is
    // avoided.
    h = b == 0.0f ? kNoHeight : ((p1.z - lz) * c + (p1.x - lx) * a) / b + p1.y;
    return true;
}

}  // namespace

// Looks for a face under the world column at (x, z) and stops at the first one in list order,
// which need not be the highest; GetMaxHeightAt goes through them all. When no face covers the
// point, hit is left untouched and kNoHeight comes back.
float OBJECT::GetHeightAt(float x, float z, HeightHit* hit) const {
    VECTOR local;
    WorldToLocal(VECTOR(x, 0.0f, z), local);
    for (int i = 0; i < faceCount; ++i) {
        float h;
        if (!FaceHeight(faces[i], local.x, local.z, h)) continue;
        // Takes just the y part of the transform. That is exact while m[0][1] and m[2][1] are
        // zero, as when the mesh is turned about the vertical axis alone. A local height of 2 with
        // m[1][1] of 1 and m[3][1] of 10 gives 12.
        const float height = h * worldMatrix.m[1][1] + worldMatrix.m[3][1];
        if (hit) {
            hit->face = &faces[i];
            // The normal as a row vector times the 3x3 part.
            const VECTOR n(faces[i].plane[0], faces[i].plane[1], faces[i].plane[2]);
            const auto& m = worldMatrix.m;
            hit->normal = {n.x * m[0][0] + n.y * m[1][0] + n.z * m[2][0], n.x * m[0][1] + n.y * m[1][1] + n.z * m[2][1],
                           n.x * m[0][2] + n.y * m[1][2] + n.z * m[2][2]};
            hit->height = height;
        }
        return height;
    }
    return kNoHeight;
}

float OBJECT::GetMaxHeightAt(float x, float z, HeightHit* hit) const {
    VECTOR local;
    WorldToLocal(VECTOR(x, 0.0f, z), local);
    float best = kNoHeight;
    for (int i = 0; i < faceCount; ++i) {
        float h;
        if (!FaceHeight(faces[i], local.x, local.z, h)) continue;
        const float height = h * worldMatrix.m[1][1] + worldMatrix.m[3][1];
        // Among equal heights the first face wins, and hit is written only when a face beats the
        // best so far.
        if (height <= best) continue;
        best = height;
        if (hit) *hit = {&faces[i], {faces[i].plane[0], faces[i].plane[1], faces[i].plane[2]}, height};
    }
    return best;
}

int OBJECT::GetDepth() const {
    int n = 0;
    // The bound ends the walk even if the parent links should form a loop.
    for (const OBJECT* o = parent; o && n <= kMaxVertices; o = o->parent) ++n;
    return n;
}

void OBJECT::Centroid(VECTOR& out) const {
    VECTOR sum(0, 0, 0);
    for (int i = 0; i < vertexCount; ++i) sum += vertices[i].position;
    // This is the mean of the stored vertices, not of the surface: a vertex shared by many faces
    // counts once. An empty mesh gives the zero vector instead of a division by zero.
    out = vertexCount ? sum / static_cast<float>(vertexCount) : sum;
}

// ---- Searching -----------------------------------------------------------------

OBJECT* OBJECT::FindInList(const char* wanted, int limit) {
    OBJECT* o = this;
    for (int n = 0; o && n <= limit; o = o->next, ++n)
        if (StrEqualNoCase(o->name, wanted)) return o;
    return nullptr;
}

OBJECT* OBJECT::MatchInList(const char* pattern, int limit) {
    OBJECT* o = this;
    for (int n = 0; o && n <= limit; o = o->next, ++n)
        if (StrMatch(o->name, pattern)) return o;
    return nullptr;
}

// Begins behind this mesh, so repeated calls on the result step through meshes with equal names.
OBJECT* OBJECT::FindNext(const char* wanted) {
    for (OBJECT* o = next; o; o = o->next)
        if (StrEqualNoCase(o->name, wanted)) return o;
    return nullptr;
}

OBJECT* OBJECT::FindPrev(const char* wanted) {
    for (OBJECT* o = prev; o; o = o->prev)
        if (StrEqualNoCase(o->name, wanted)) return o;
    return nullptr;
}

// The whole forward part of the list is searched before the backward part, so a match far ahead
// wins over one just behind.
OBJECT* OBJECT::FindNear(const char* wanted) {
    if (StrEqualNoCase(name, wanted)) return this;
    if (OBJECT* o = FindNext(wanted)) return o;
    return FindPrev(wanted);
}

DUMMY* DUMMY::MatchNext(const char* pattern) {
    for (DUMMY* d = next; d; d = d->next)
        if (StrMatch(d->name, pattern)) return d;
    return nullptr;
}

DUMMY* DUMMY::MatchPrev(const char* pattern) {
    for (DUMMY* d = prev; d; d = d->prev)
        if (StrMatch(d->name, pattern)) return d;
    return nullptr;
}

// ---- Materials and colours -----------------------------------------------------

MATLIB* OBJECT::Library() const {
    // The mesh's own world comes first, then the active one, then the default library. Callers
    // index the result without a test, so at least one of the three must exist when materials are
    // touched.
    if (world && world->materialLibrary) return world->materialLibrary;
    if (ActiveWorld && ActiveWorld->materialLibrary) return ActiveWorld->materialLibrary;
    return DefaultMatLibPtr;
}

namespace {

bool ValidSlot(int number) { return number >= 0 && number < MATLIB::kSlots; }

}  // namespace

// Gives the whole mesh one material. Faces keep the number and groups keep the number plus a
// counted handle, so both are written. The groups are not merged: a mesh with three groups still
// has three afterwards. The cast cannot lose anything, since valid slots end at 255.
void OBJECT::SetMaterial(int number) {
    if (!ValidSlot(number)) return;
    MATLIB* library = Library();
    for (int i = 0; i < faceCount; ++i) faces[i].material = static_cast<std::uint8_t>(number);
    for (int s = 0; s < subObjectCount; ++s) {
        slots[s].materialNumber = number;
        slots[s].material = library->slots[number];
    }
}

void OBJECT::SetMaterialByName(const char* materialName) {
    // There is no fallback to another library here. That keeps the number found and the slot
    // SetMaterial reads in the same library, because Library() returns the world's own when it has
    // one.
    if (!world || !world->materialLibrary) return;
    const int number = world->materialLibrary->Find(materialName);
    if (number >= 0) SetMaterial(number);
}

// Moves the groups from one slot to another; the numbers in the faces stay as they are. It returns
// 1 for valid slots with a target material, even when no group used the old one.
int OBJECT::ReplaceMaterial(int from, int to) {
    MATLIB* library = Library();
    if (!ValidSlot(from) || !ValidSlot(to) || !library->slots[to].Get()) return 0;
    const SmartPtr<MATERIAL> old = library->slots[from];  // held while the groups let go
    for (int s = 0; s < subObjectCount; ++s) {
        if (slots[s].materialNumber != from) continue;
        slots[s].materialNumber = to;
        slots[s].material = library->slots[to];
    }
    // A count of 2 means the library slot and the local handle are the last holders, so the
    // material can leave the library. A group of another mesh would make it 3 and keep the
    // material there.
    if (old.Get() && old.Count() == 2) library->Remove(from);
    return 1;
}

int OBJECT::CountMaterials() const {
    // One flag per library slot; the result is the number of different material numbers among the
    // faces, which can be lower than the number of groups.
    bool seen[256] = {};
    int n = 0;
    for (int i = 0; i < faceCount; ++i)
        if (!seen[faces[i].material]) seen[faces[i].material] = true, ++n;
    return n;
}

void OBJECT::SetBlending(int mode) {
    blending = mode;
    // The owner keeps a plain yes or no, taken from whichever of its meshes was set last.
    if (owner) owner->blending = mode != 0;
}

void OBJECT::SetColor(const COLOR& colour) { color = colour; }

void OBJECT::SetEmissive(const COLOR& colour) {
    // Emissive is stored on a 0 to 255 scale while color keeps the caller's values: 0.5 becomes
    // 127.5 here. Alpha is not written.
    emissive.r = colour.r * 255.0f;
    emissive.g = colour.g * 255.0f;
    emissive.b = colour.b * 255.0f;
}

void OBJECT::ClearVertexColours() {
    for (int i = 0; i < vertexCount; ++i) std::memset(vertices[i].base, 0, sizeof vertices[i].base);
}

void OBJECT::ResetVertexStamps() {
    for (int i = 0; i < vertexCount; ++i) vertices[i].stamp = 0;
}

// Gives each face three vertices of its own, so a cube of 8 vertices and 12 faces ends with 36.
// Returns 0 with the mesh unchanged when the result would pass the 16-bit index range (more than
// 21845 faces) or memory is short.
int OBJECT::UnshareVertices() {
    // A count that already equals three per face is taken to mean that nothing is shared.
    if (vertexCount == 3 * faceCount) return 1;
    if (3 * faceCount > kMaxVertices) return 0;
    const int total = 3 * faceCount;
    auto* fresh = static_cast<MeshVertex*>(MemAllocZero(sizeof(MeshVertex) * (total ? total : 1), kModule, __LINE__));
    if (!fresh) return 0;
    for (int f = 0; f < faceCount; ++f) {
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& from = *faces[f].corner[k];
            MeshVertex& to = fresh[3 * f + k];
            // The texture coordinates of the new vertex stay zero; CStaticObj::Done fills them
            // from the faces.
            to.position = to.view = from.position;
            to.normal = from.normal;
            std::memcpy(to.base, from.base, sizeof to.base);
            to.stamp = from.stamp;
            faces[f].corner[k] = &to;
        }
    }
    // The old array can go only now, because the loop read through the corner pointers until the
    // last one was redirected.
    MemFree(vertices);
    vertices = fresh;
    vertexCount = vertexCapacity = total;
    nextVertex = vertices + total;
    return 1;
}

// Bit 2 recomputes the face planes and bit 1 averages them into vertex normals. With both set the
// planes come first, since the averages read them. After moving vertices, bit 1 alone would
// average outdated planes.
void OBJECT::ComputeNormals(unsigned options) {
    if (options & 2) {
        for (int f = 0; f < faceCount; ++f) {
            MeshFace& face = faces[f];
            PlaneFrom3Points(face.corner[0]->position, face.corner[1]->position, face.corner[2]->position,
                             face.plane[0], face.plane[1], face.plane[2], face.plane[3]);
        }
    }
    if (!(options & 1)) return;
    std::vector<VECTOR> sum(vertexCount, VECTOR(0, 0, 0));
    std::vector<int> count(vertexCount, 0);
    for (int f = 0; f < faceCount; ++f) {
        for (MeshVertex* v : faces[f].corner) {
            // Turns the corner pointer into an index, which requires the corners to point into
            // this mesh's own array.
            const auto i = v - vertices;
            sum[i] += VECTOR(faces[f].plane[0], faces[f].plane[1], faces[f].plane[2]);
            ++count[i];
        }
    }
    for (int i = 0; i < vertexCount; ++i)
        if (count[i]) vertices[i].normal = sum[i] / static_cast<float>(count[i]);
}

// ---- Copying and destruction ---------------------------------------------------

OBJECT* OBJECT::Clone() const {
    OBJECT* copy = MemNew<OBJECT>(kModule, __LINE__);
    if (!copy) return nullptr;
    // The full capacities are asked for, so the adds below cannot run out of room and AddFaceCopy
    // cannot return null.
    if (!copy->Alloc(vertexCapacity, faceCapacity)) {
        MemDelete(copy);
        return nullptr;
    }
    copy->name = StrDup(name);
    for (int i = 0; i < vertexCount; ++i) copy->AddVertexCopy(vertices[i]);
    for (int i = 0; i < faceCount; ++i) {
        MeshFace* f = copy->AddFaceCopy(faces[i]);
        // Rebases each corner by its index: a corner at vertex 5 of the source becomes vertex 5 of
        // the copy.
        for (int k = 0; k < 3; ++k) f->corner[k] = copy->vertices + (faces[i].corner[k] - vertices);
    }
    std::memcpy(copy->localBox, localBox, sizeof localBox);
    std::memcpy(copy->worldBox, worldBox, sizeof worldBox);
    copy->offset = offset, copy->scale = scale, copy->angles = angles;
    copy->rotation = rotation, copy->baseRotation = baseRotation;
    copy->localMatrix = localMatrix, copy->loadWorldMatrix = loadWorldMatrix, copy->worldMatrix = worldMatrix;
    copy->extra = extra, copy->pivot = pivot, copy->loadWorldTranslation = loadWorldTranslation;
    copy->pivotParent = pivotParent;
    copy->min = min, copy->max = max, copy->size = size, copy->localCentre = localCentre;
    copy->radius = radius, copy->radiusSquared = radiusSquared;
    copy->trackIndex = trackIndex;
    copy->flags = flags;
    copy->colorKey = colorKey, copy->blending = blending, copy->alpha = alpha;
    copy->color = color, copy->emissive = emissive, copy->material = material;
    copy->subObjectCount = subObjectCount;
    for (int s = 0; s < kMaxSubObjects; ++s) {
        const TextureSlot& from = slots[s];
        TextureSlot& to = copy->slots[s];
        to.materialNumber = from.materialNumber;
        to.material = from.material;
        to.firstFace = from.firstFace, to.endFace = from.endFace;
        to.firstVertex = from.firstVertex, to.vertexCount = from.vertexCount;
        to.indexCount = from.indexCount;
        to.indices = from.indices;  // shared; freed by the last holder of the vertex array
    }
    // Holding this handle also counts the copy as a user of the shared index lists; Delete looks
    // at that count to decide who frees them.
    copy->transformed = transformed;
    copy->prepared = prepared;
    return copy;
}

// Releases what the mesh holds and returns it to the empty state. Pointers and counts are cleared,
// so the destructor can run it again after an explicit call.
void OBJECT::Delete() {
    if (name) LogPrintf("\nOBJECT::Delete () --> Destruyendo objeto %s", name);
    FreePointerMember(vertices);
    FreePointerMember(faces);
    nextVertex = nullptr;
    nextFace = nullptr;
    ownState.queue.clear();
    // The count has to be read before Reset, which gives up this mesh's share. It also decides
    // about the index lists, which have no count of their own.
    const bool lastHolder = transformed.Count() == 1;
    transformed.Reset();
    MATLIB* library = Library();
    // Groups let go one after another. If two groups of this mesh use one material that nobody
    // else holds, the count is 3 at the first and 2 at the second, and it is the second that takes
    // it out of the library. SharesWith guards against a slot that has since been given another
    // material.
    for (TextureSlot& slot : slots) {
        // A material held only by the library and this group leaves the library.
        if (slot.material.Get() && slot.material.Count() == 2 && ValidSlot(slot.materialNumber) &&
            library->slots[slot.materialNumber].SharesWith(slot.material))
            library->Remove(slot.materialNumber);
        slot.material.Reset();
        if (lastHolder) FreePointerMember(slot.indices);
        // While copies remain, this mesh just forgets the list and the last holder frees it.
        slot.indices = nullptr;
        slot.indexCount = 0;
    }
    subObjectCount = 0;
    vertexCount = faceCount = vertexCapacity = faceCapacity = 0;
    prepared = 0;
    StrFree(&name);
}

DUMMY::DUMMY() : world(ActiveWorld) {}

// The copy is not linked into any list, and its world is the active one, not that of the source.
DUMMY* DUMMY::Clone() const {
    DUMMY* copy = MemNew<DUMMY>(kModule, __LINE__);
    if (!copy) return nullptr;
    copy->name = StrDup(name);
    copy->position = position;
    copy->rotation = rotation;
    copy->extra = extra;
    return copy;
}

void DUMMY::Delete() {
    if (name) LogPrintf("\nDUMMY::Delete () --> Destruyendo dummy %s", name);
    StrFree(&name);
}

// ---- Preparation for drawing ---------------------------------------------------

namespace {

// A vertex as the duplication compares it: bit patterns of u, v, position, normal.
struct VertexKey {
    std::uint32_t bits[8];
    // Comparing bits keeps equality in step with the hash, which reads the same words. It also
    // means that 0.0 and -0.0 count as different vertices, and that values which differ by the
    // smallest rounding are not merged.
    bool operator==(const VertexKey& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
};
struct VertexKeyHash {
    std::size_t operator()(const VertexKey& k) const {
        std::size_t h = 1469598103934665603ull;
        for (std::uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
        return h;
    }
};

struct Candidate {
    VECTOR position, normal;
    // The stamp is carried along but is not part of the key, so when corners merge the first one
    // seen decides it.
    std::uint8_t stamp;
    float u, v;
};

VertexKey KeyOf(const Candidate& c) {
    const float f[8] = {c.u, c.v, c.position.x, c.position.y, c.position.z, c.normal.x, c.normal.y, c.normal.z};
    VertexKey k;
    std::memcpy(k.bits, f, sizeof f);
    return k;
}

// Gives every face of every sub-object its own vertex per distinct (position,
// normal, u, v); false when the new array cannot be made (the mesh is unchanged).
bool DuplicateVertices(OBJECT& mesh, unsigned options) {
    LogPrintf("\nDuplicando vertices");
    // First the distinct vertices and the index list of each group are collected, and only then is
    // the mesh touched. Two triangles forming a quad with matching normals and texture coordinates
    // have 6 corners but 4 distinct vertices, listed as 0, 1, 2, 0, 2, 3. If one shared corner had
    // other coordinates in the second triangle, there would be 5.
    std::vector<std::vector<Candidate>> distinct(mesh.subObjectCount);
    std::vector<std::vector<int>> lists(mesh.subObjectCount);
    int total = 0;
    for (int s = 0; s < mesh.subObjectCount; ++s) {
        LogPrintf("\nDuplicando vertices del sub-object %d", s);
        const TextureSlot& slot = mesh.slots[s];
        // The map starts empty for each group, so a vertex used by two groups is stored once in
        // each and every group gets a contiguous range.
        std::unordered_map<VertexKey, int, VertexKeyHash> seen;
        for (int f = slot.firstFace; f < slot.endFace; ++f) {
            const MeshFace& face = mesh.faces[f];
            for (int k = 0; k < 3; ++k) {
                const MeshVertex& v = *face.corner[k];
                const Candidate c{v.position, v.normal, v.stamp, face.uv[k][0], face.uv[k][1]};
                // The offered index is the next free place in distinct. If the key is already
                // there, try_emplace keeps the earlier index and added is false.
                const auto [it, added] = seen.try_emplace(KeyOf(c), static_cast<int>(distinct[s].size()));
                if (added) distinct[s].push_back(c);
                lists[s].push_back(it->second);
            }
        }
        LogPrintf("\nFin de duplicacion de vertices del sub-object %d", s);
        total += static_cast<int>(distinct[s].size());
    }
    LogPrintf("\nFin de duplicacion de vertices");
    LogPrintf("\nVertices antes de duplicar %d\n", mesh.vertexCount);
    LogPrintf("\nVertices despues de duplicar %d\n", total);

    // The new array is made before the old one goes, so a failure leaves the faces
    // pointing at live vertices.
    auto* fresh = total <= kMaxVertices
                      ? static_cast<MeshVertex*>(MemAllocZero(sizeof(MeshVertex) * (total ? total : 1), kModule, __LINE__))
                      : nullptr;
    if (!fresh) {
        LogPrintf("\nFallo creando lista de vertices duplicados");
        return false;
    }
    int at = 0;
    for (int s = 0; s < mesh.subObjectCount; ++s) {
        // The ranges follow one another: groups with 4 and 3 vertices start at 0 and 4.
        mesh.slots[s].firstVertex = at;
        mesh.slots[s].vertexCount = static_cast<int>(distinct[s].size());
        for (const Candidate& c : distinct[s]) {
            MeshVertex& v = fresh[at++];
            v.position = v.view = c.position;
            v.normal = c.normal;
            v.stamp = c.stamp;
            v.u = c.u;
            v.v = c.v;
        }
    }
    for (int s = 0; s < mesh.subObjectCount; ++s) {
        TextureSlot& slot = mesh.slots[s];
        // Checked before the old array is freed, so on a mismatch the faces still point at live
        // vertices.
        if (static_cast<int>(lists[s].size()) != slot.indexCount) {
            MemFree(fresh);
            LogPrintf("CStaticObj::Done : Error no esperado\n");
            return false;
        }
    }
    MemFree(mesh.vertices);
    mesh.vertices = fresh;
    mesh.vertexCount = mesh.vertexCapacity = total;
    mesh.nextVertex = fresh + total;
    for (int s = 0; s < mesh.subObjectCount; ++s) {
        TextureSlot& slot = mesh.slots[s];
        slot.indices = static_cast<std::uint16_t*>(MemAlloc(sizeof(std::uint16_t) * (slot.indexCount + 1), kModule, __LINE__));
        if (!slot.indices) return false;
        // The lists count from 0 inside each group, so firstVertex is added to get an index into
        // the whole array. Without bit 4 the list is allocated but its contents are not written.
        if (options & 4)
            for (int i = 0; i < slot.indexCount; ++i)
                slot.indices[i] = static_cast<std::uint16_t>(slot.firstVertex + lists[s][i]);
        // k runs over the corners of the group: its first face takes entries 0 to 2 of the list,
        // the next one 3 to 5.
        for (int f = slot.firstFace, k = 0; f < slot.endFace; ++f, k += 3)
            for (int c = 0; c < 3; ++c) mesh.faces[f].corner[c] = &fresh[slot.firstVertex + lists[s][k + c]];
    }
    return true;
}

}  // namespace

// Makes a mesh ready for drawing: sorts the faces by material (bit 1), cuts them into groups,
// gives the groups their vertices and index lists, and allocates the transformed vertices. Bit 2
// splits vertices whose texture coordinates differ, and bit 4 fills the index lists. A mesh
// already prepared is left alone.
void CStaticObj::Done(OBJECT& mesh, unsigned options) {
    LogPrintf("\n<Fill Vertex Buffer: Object %s", mesh.name ? mesh.name : "");
    if (mesh.prepared) return;

    MATLIB* library = mesh.Library();
    LogPrintf("\nOrdenando caras por ID usando burbuja");
    if (options & 1) {
        // Sorting puts faces of one material side by side, which the grouping below relies on.
        // Whole faces are swapped and their corners point at vertices, so these links survive. The
        // order among equal materials can change, and the time grows with the square of the face
        // count.
        const int n = mesh.faceCount;
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j)
                if (mesh.faces[j].material < mesh.faces[i].material) std::swap(mesh.faces[i], mesh.faces[j]);
    }
    LogPrintf("\nOrdenacion finalizada");

    LogPrintf("\nGenerando sub-objects");
    mesh.subObjectCount = 0;
    int material = mesh.faceCount ? mesh.faces[0].material : 0;
    for (int i = 0; i < mesh.faceCount;) {
        LogPrintf("\nBuscando final de sub/object %d", mesh.subObjectCount);
        // The end is exclusive. Materials 3, 3, 5 give the groups [0, 2) and [2, 3); unsorted 3,
        // 5, 3 would need three groups for two materials.
        int end = i;
        while (end < mesh.faceCount && mesh.faces[end].material == material && end - i < kMaxRunFaces) ++end;
        // A run cut by kMaxRunFaces goes on with the same material, so a large mesh can have
        // several groups with one number.
        const int nextMaterial = end < mesh.faceCount ? mesh.faces[end].material : material;
        LogPrintf("\nEncontrado final de sub/object %d", mesh.subObjectCount);
        // Returning here leaves prepared at 0.
        if (mesh.subObjectCount == kMaxSubObjects) {
            LogPrintf("ERROR: Superado numero maximo de sub/objects");
            return;
        }
        TextureSlot& slot = mesh.slots[mesh.subObjectCount++];
        slot.materialNumber = material;
        slot.material = library->slots[material];
        slot.firstFace = i;
        slot.endFace = end;
        // The count is 16-bit, so kMaxRunFaces must not exceed 21845, which gives 65535 indexes.
        slot.indexCount = static_cast<std::uint16_t>(3 * (end - i));
        // A list left by an earlier, failed preparation is this mesh's own unless a
        // copy shares the vertex array.
        if (mesh.transformed.Count() <= 1) FreePointerMember(slot.indices);
        slot.indices = nullptr;
        LogPrintf("\tnMat ID: %d, StartPoly %d, EndPoly %d, Total Polys %d, nIndices %d\n", material, i, end, end - i,
                  slot.indexCount);
        i = end;
        material = nextMaterial;
    }
    LogPrintf("\nSub/objects generados");
    LogPrintf("\n\tNumero de materiales en el objeto %d\n\n", mesh.subObjectCount);

    if (!(options & 2)) {
        for (int s = 0; s < mesh.subObjectCount; ++s) {
            LogPrintf("\nCalculando vertices del sub-object %d", s);
            TextureSlot& slot = mesh.slots[s];
            // The group's vertex range spans the lowest to the highest corner it uses, including
            // unused ones in between. Corners at 4, 9 and 6 give firstVertex 4 and vertexCount 6.
            MeshVertex *lowest = nullptr, *highest = nullptr;
            for (int f = slot.firstFace; f < slot.endFace; ++f) {
                MeshFace& face = mesh.faces[f];
                for (int k = 0; k < 3; ++k) {
                    MeshVertex* v = face.corner[k];
                    // A vertex holds one pair of coordinates, so when faces share it the last one
                    // written stays. Bit 2 avoids this by splitting the vertex.
                    v->u = face.uv[k][0];
                    v->v = face.uv[k][1];
                    if (!lowest || v < lowest) lowest = v;
                    if (!highest || v > highest) highest = v;
                }
            }
            slot.firstVertex = lowest ? static_cast<int>(lowest - mesh.vertices) : 0;
            slot.vertexCount = lowest ? static_cast<int>(highest - lowest) + 1 : 0;
            slot.indices = static_cast<std::uint16_t*>(MemAlloc(sizeof(std::uint16_t) * (slot.indexCount + 1), kModule, __LINE__));
            if (!slot.indices) return;
            if (options & 4)
                for (int f = slot.firstFace, k = 0; f < slot.endFace; ++f)
                    for (MeshVertex* v : mesh.faces[f].corner)
                        slot.indices[k++] = static_cast<std::uint16_t>(v - mesh.vertices);
        }
    } else if (!DuplicateVertices(mesh, options)) {
        return;
    }

    // Allocated after the vertices are final, because duplication changes vertexCount and there
    // must be one transformed entry for each.
    auto* array = static_cast<D3DTLVERTEX*>(
        MemAllocZero(sizeof(D3DTLVERTEX) * (mesh.vertexCount ? mesh.vertexCount : 1), kModule, __LINE__));
    if (!array) {
        LogPrintf("\nFallo creando vertex-buffer");
        return;
    }
    mesh.transformed = SmartPtr<D3DTLVERTEX>(array);
    // Set last, so a call that stopped earlier leaves the mesh unprepared and a later call does
    // the whole work again.
    mesh.prepared = 1;
}
