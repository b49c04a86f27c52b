// The world container.

#include "Orvane/World.h"

#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"

FRAMESTATE FrameState;
WORLD* ActiveWorld = nullptr;
DeferredRecord* DeferredPool = nullptr;
MeshVertex* ClipVertexPool = nullptr;
MeshFace* PolygonPool = nullptr;

namespace {

constexpr const char* kModule = "Orvane/World";

template <class T>
T* FindByName(T* head, const char* name) {
    for (T* e = head; e; e = e->next)
        if (StrEqualNoCase(e->name, name)) return e;
    return nullptr;
}

}  // namespace

WORLD::WORLD() {
    LogPrintf("\nWORLD::WORLD (void) --> object C O N S T R U C T O R");
    ActiveWorld = this;
}

WORLD::~WORLD() {
    if (ActiveWorld == this) ActiveWorld = nullptr;
}

void WORLD::Delete() {
    if (name) LogPrintf("\nWORLD::Delete () --> Destruyendo mundo %s", name);
    else LogPrintf("\nWORLD::Delete () --> Destruyendo mundo");
    StrFree(&name);
    changed = 1;
    ambient[1] = ambient[2] = ambient[3] = 0;
    FreeLists();
    Delete3DLines();
    DeleteComplexes();
    DeleteAnis();
}

void WORLD::DeleteComplexes() {
    LogPrintf("\nWORLD::DeleteComplexes () --> Destruyendo complejos");
    changed = 1;
    ListDestroy(complexHead, complexTail);
    transparentHead = transparentTail = opaqueHead = opaqueTail = nullptr;
    drawListHead = nullptr;
    complexCount = transparentCount = opaqueCount = 0;
}

void WORLD::DeleteAnis() {
    LogPrintf("\nWORLD::DeleteAnis () --> Destruyendo animaciones");
    ListDestroy(animationHead, animationTail, [](ANIMATION* a) { a->Free(); });
    animationCount = 0;
}

void WORLD::Delete3DLines() {
    LogPrintf("\nWORLD::Delete3DLines () --> Destruyendo lista de lineas 3D");
    FreePointerMember(lines3D);
    lines3DUsed = lines3DCapacity = 0;
}

// ---- Shared pools --------------------------------------------------------------

std::uint32_t WORLD::AllocLists() {
    LogPrintf("\nWORLD::AllocLists () --> Reservando listas");
    FreeLists();
    DeferredPool = static_cast<DeferredRecord*>(MemAlloc(sizeof(DeferredRecord) * kDeferredRecords, kModule, __LINE__));
    if (!DeferredPool) return 0;
    ClipVertexPool = static_cast<MeshVertex*>(MemAlloc(sizeof(MeshVertex) * kClipVertexRecords, kModule, __LINE__));
    PolygonPool = static_cast<MeshFace*>(MemAlloc(sizeof(MeshFace) * kPolygonRecords, kModule, __LINE__));
    if (!ClipVertexPool || !PolygonPool) {
        FreeLists();
        return 0;
    }
    return 1;
}

void WORLD::FreeLists() {
    FreePointerMember(DeferredPool);
    FreePointerMember(ClipVertexPool);
    FreePointerMember(PolygonPool);
}

void WORLD::SetSortBuffer(DeferredRecord* buffer) { sortBuffer = buffer; }

// ---- Complexes -----------------------------------------------------------------

void WORLD::AddComplex(COMPLEX* c) {
    if (!c) return;
    c->world = this;
    ListAppend(complexHead, complexTail, c, &COMPLEX::next, &COMPLEX::prev);
    ++complexCount;
    if (c->flags & COMPLEX_TRANSPARENT) AddTransparent(c);
    else AddOpaque(c);
}

void WORLD::AddTransparent(COMPLEX* c) {
    ListAppend(transparentHead, transparentTail, c, &COMPLEX::nextTransparent, &COMPLEX::prevTransparent);
    ++transparentCount;
    c->flags |= COMPLEX_TRANSPARENT;
    c->world = this;
}

void WORLD::AddOpaque(COMPLEX* c) {
    ListAppend(opaqueHead, opaqueTail, c, &COMPLEX::nextOpaque, &COMPLEX::prevOpaque);
    ++opaqueCount;
    c->flags &= ~COMPLEX_TRANSPARENT;
    c->world = this;
}

void WORLD::RemoveComplex(COMPLEX* c) {
    if (!c) return;
    ListUnlink(complexHead, complexTail, c, &COMPLEX::next, &COMPLEX::prev);
    --complexCount;
    if (c->flags & COMPLEX_TRANSPARENT) RemoveTransparent(c);
    else RemoveOpaque(c);
}

void WORLD::RemoveTransparent(COMPLEX* c) {
    ListUnlink(transparentHead, transparentTail, c, &COMPLEX::nextTransparent, &COMPLEX::prevTransparent);
    --transparentCount;
}

void WORLD::RemoveOpaque(COMPLEX* c) {
    ListUnlink(opaqueHead, opaqueTail, c, &COMPLEX::nextOpaque, &COMPLEX::prevOpaque);
    --opaqueCount;
}

COMPLEX* WORLD::LoadComplex(const char* fileName, std::uint32_t flags) {
    COMPLEX* c = MemNew<COMPLEX>(kModule, __LINE__);
    if (!c) return nullptr;
    if (!c->Load(fileName, flags)) {
        MemDelete(c);
        return nullptr;
    }
    AddComplex(c);
    return c;
}

std::int32_t WORLD::ComplexIndex(const COMPLEX* complex) const {
    std::int32_t i = 0;
    for (const COMPLEX* c = complexHead; c; c = c->next, ++i)
        if (c == complex) return i;
    return -1;
}

COMPLEX* WORLD::FindComplex(const char* wanted) const { return FindByName(complexHead, wanted); }

DUMMY* WORLD::FindDummy(const char* wanted) const {
    for (COMPLEX* c = complexHead; c; c = c->next)
        if (DUMMY* d = c->FindDummy(wanted)) return d;
    return nullptr;
}

OBJECT* WORLD::FindObject(const char* wanted) const {
    for (COMPLEX* c = complexHead; c; c = c->next)
        if (OBJECT* o = c->FindObject(wanted)) return o;
    return nullptr;
}

void WORLD::UpdateBounds() {
    for (COMPLEX* c = complexHead; c; c = c->next) c->RecomputeLimits();
}

void WORLD::SetScale(float x, float y, float z) {
    for (COMPLEX* c = complexHead; c; c = c->next) c->SetScaleFactors(x, y, z);
}

void WORLD::ResetVertexStamps() {
    for (COMPLEX* c = complexHead; c; c = c->next) c->ResetVertexStamps();
}

void WORLD::NotifyComplexes() {
    for (COMPLEX* c = complexHead; c; c = c->next) c->VisitObjects();
}

void WORLD::ResetVertexLight() {
    for (COMPLEX* c = complexHead; c; c = c->next) c->ClearVertexColours();
}

// ---- Animations ----------------------------------------------------------------

void WORLD::AddAnimation(ANIMATION* a) {
    if (!a) return;
    ListAppend(animationHead, animationTail, a, &ANIMATION::next, &ANIMATION::prev);
    ++animationCount;
}

void WORLD::RemoveAnimation(ANIMATION* a) {
    if (!a) return;
    ListUnlink(animationHead, animationTail, a, &ANIMATION::next, &ANIMATION::prev);
    --animationCount;
}

ANIMATION* WORLD::FindAnimation(const char* wanted) const { return FindByName(animationHead, wanted); }

// ---- 3D lines ------------------------------------------------------------------

std::uint32_t WORLD::Allocate3DLines(int count) {
    LogPrintf("\nWORLD::Allocate3DLines () --> Reservando lista de lineas 3D");
    Delete3DLines();
    if (count <= 0 || count > (1 << 20)) return 0;
    lines3D = static_cast<Line3D*>(MemAllocZero(sizeof(Line3D) * count, kModule, __LINE__));
    if (!lines3D) return 0;
    lines3DCapacity = count;
    return 1;
}

namespace {

void StoreLine(Line3D& l, float x1, float y1, float z1, float x2, float y2, float z2, std::uint8_t r, std::uint8_t g,
               std::uint8_t b) {
    l = {{x1, y1, z1}, {x2, y2, z2}, r, g, b};
}

}  // namespace

void WORLD::AddLine3D(float x1, float y1, float z1, float x2, float y2, float z2) {
    if (lines3DUsed >= lines3DCapacity) return;
    StoreLine(lines3D[lines3DUsed++], x1, y1, z1, x2, y2, z2, 100, 255, 10);
}

void WORLD::SetLine3D(int i, float x1, float y1, float z1, float x2, float y2, float z2) {
    if (i < 0 || i >= lines3DCapacity) return;
    StoreLine(lines3D[i], x1, y1, z1, x2, y2, z2, 10, 100, 200);
}
