// The world container.

#include "Orvane/World.h"

#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Clip.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/math3d.h"
#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/Sprite3D.h"
#include "Orvane/String.h"

// Implements the world container: it links complexes, 3D sprites, lights, flares, cameras and
// animations into lists, resolves materials through a library, and runs the passes that draw a
// frame. Init has to succeed first, because it checks the video objects and prepares the shared
// pools, the trigonometry tables and the material library. BeginRender then chooses a camera and
// copies its view, the fog, the ambient colour and the sun into the global FrameState, which the
// render passes read, so it must precede them; EndRender restores the device state and closes the
// scene. The pools and FrameState are shared between worlds, so frames of two worlds must not
// overlap.
FRAMESTATE FrameState;
// Follows the world constructed or initialised last, and becomes null when that very world is
// destroyed.
WORLD* ActiveWorld = nullptr;
// The three pools are allocated and freed as a set by AllocLists and FreeLists, and BeginRender
// rewinds the cursors into them for each frame. A pointer into a pool is therefore good for one
// frame at most.
DeferredRecord* DeferredPool = nullptr;
MeshVertex* ClipVertexPool = nullptr;
MeshFace* PolygonPool = nullptr;

namespace {

constexpr const char* kModule = "Orvane/World";

// Returns the first match from the head, ignoring case. Elements are appended to the world's
// lists, so among duplicate names the one added earliest wins.
template <class T>
T* FindByName(T* head, const char* name) {
    for (T* e = head; e; e = e->next)
        if (StrEqualNoCase(e->name, name)) return e;
    return nullptr;
}

// 0-based position of an element in a list linked through next, or -1.
template <class T>
std::int32_t IndexInList(const T* head, const T* wanted) {
    std::int32_t i = 0;
    for (const T* e = head; e; e = e->next, ++i)
        if (e == wanted) return i;
    return -1;
}

// Every constructed world, newest first (constant-initialised: worlds are
// static objects of other files).
WORLD* WorldList = nullptr;

}  // namespace

WORLD::WORLD() {
    LogPrintf("\nWORLD::WORLD (void) --> object C O N S T R U C T O R");
    // A world made before the engine's start-up gets the default library in Init.
    materialLibrary = DefaultMatLibPtr;
    // Constructing a world makes it the active one at once, even before Init has run on it.
    ActiveWorld = this;
    nextWorld = WorldList;
    WorldList = this;
}

WORLD::~WORLD() {
    if (ActiveWorld == this) ActiveWorld = nullptr;
    // Walking by the address of each link lets one assignment unlink the world, whether it is the
    // list head or in the middle.
    for (WORLD** w = &WorldList; *w; w = &(*w)->nextWorld) {
        if (*w != this) continue;
        *w = nextWorld;
        break;
    }
}

// Clears the pointer in every constructed world that uses the library, so that none keeps a
// pointer to a library that is going away. Until Init gives such a world the default library
// again, its material lookups report nothing found.
void WORLD::ForgetMaterialLibrary(const MATLIB* library) {
    if (!library) return;
    for (WORLD* w = WorldList; w; w = w->nextWorld)
        if (w->materialLibrary == library) w->materialLibrary = nullptr;
}

namespace {

// An untextured white material of the default library.
MATERIAL* NewDefaultMaterial() {
    MATERIAL* m = MemNew<MATERIAL>(kModule, __LINE__);
    if (m) m->library = DefaultMatLibPtr;
    return m;
}

}  // namespace

// Returns 1 on success and 0 on the first failed check. The video checks come before any change of
// state, so a failure there leaves ActiveWorld, the pools and the library as they were.
std::uint32_t WORLD::Init() {
    LogPrintf("\nWORLD::Init () --> Inicializando mundo");
    if (!CurrentVideo) {
        LogPrintf("\nERROR: WORLD::Init --> Video class doesn't exist");
        return 0;
    }
    if (!CurrentVideo3D) {
        LogPrintf("\nERROR: WORLD::Init --> Video3D class doesn't exist");
        return 0;
    }
    if (!CurrentVideo->initialised) {
        LogPrintf("\nERROR: WORLD::Init --> Video class has not been initialized");
        return 0;
    }
    if (!CurrentVideo3D->initialised) {
        LogPrintf("\nERROR: WORLD::Init --> Video3D class has not been initialized");
        return 0;
    }
    ActiveWorld = this;
    // The pools outlive a single world, so a second world normally finds them allocated and skips
    // this step.
    if (!DeferredPool || !ClipVertexPool || !PolygonPool) {
        if (!AllocLists()) {
            LogPrintf("\nERROR: WORLD::Init --> Allocating lists");
            return 0;
        }
    }
    // Drops any sort buffer set earlier; a caller that wants its own must call SetSortBuffer after
    // Init.
    SetSortBuffer(nullptr);
    if (!TrigTablesReady[0] || !TrigTablesReady[1] || !TrigTablesReady[2] || !TrigTablesReady[3]) InitTrigTables();
    if (!materialLibrary) materialLibrary = DefaultMatLibPtr;
    if (!materialLibrary) {
        LogPrintf("\nERROR: <World> Init, the engine is not started (no material library)");
        return 0;
    }
    // The library may be the default one shared by several worlds. The last world to initialise or
    // insert a material becomes its owner.
    materialLibrary->owner = this;
    // A library that already holds materials needs no white one, so running Init again, or from a
    // second world on the same library, adds no duplicate.
    if (materialLibrary->count > 0) return 1;
    MATERIAL* white = NewDefaultMaterial();
    if (!white) return 0;
    const SmartPtr<MATERIAL> handle(white);
    InsertMaterial(handle);  // when refused, the handle's release destroys it
    return 1;
}

// Empties the world but leaves the object in WorldList, so it can be initialised and filled again.
void WORLD::Delete() {
    if (name) LogPrintf("\nWORLD::Delete () --> Destruyendo mundo %s", name);
    else LogPrintf("\nWORLD::Delete () --> Destruyendo mundo");
    StrFree(&name);
    // Makes the next BeginRender compute the static lighting again.
    changed = 1;
    ambient[1] = ambient[2] = ambient[3] = 0;
    fog.on = 0;
    // The shared pools stay: other worlds may be in the middle of a frame with
    // them, and they are the engine's, freed at its shutdown.
    DeleteCameras();
    DeleteSprites3D();
    Delete3DLines();
    DeleteComplexes();
    DeleteLights();
    DeleteFlares();
    DeleteAnis();
    // Only a library of the world's own is destroyed. The default one may be in use by other
    // worlds, so the pointer to it is kept.
    if (materialLibrary && materialLibrary != DefaultMatLibPtr) {
        MemDelete(materialLibrary);
        materialLibrary = nullptr;
    }
}

void WORLD::DeleteComplexes() {
    LogPrintf("\nWORLD::DeleteComplexes () --> Destruyendo complejos");
    changed = 1;
    // The main list holds every complex, so destroying it destroys them all. The transparent,
    // opaque and draw lists link the same objects through other fields, so their heads are just
    // cleared; destroying them too would free each object twice.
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
    // The used count and the capacity must drop to zero with the array, since AddLine3D and
    // SetLine3D check their index against the capacity alone and not the pointer.
    FreePointerMember(lines3D);
    lines3DUsed = lines3DCapacity = 0;
}

// ---- Shared pools --------------------------------------------------------------

std::uint32_t WORLD::AllocLists() {
    LogPrintf("\nWORLD::AllocLists () --> Reservando listas");
    // Any pool still allocated is released first, so a partly filled set cannot leak, and pointers
    // into the old pools become invalid.
    FreeLists();
    DeferredPool = static_cast<DeferredRecord*>(MemAlloc(sizeof(DeferredRecord) * kDeferredRecords, kModule, __LINE__));
    if (!DeferredPool) return 0;
    ClipVertexPool = static_cast<MeshVertex*>(MemAlloc(sizeof(MeshVertex) * kClipVertexRecords, kModule, __LINE__));
    PolygonPool = static_cast<MeshFace*>(MemAlloc(sizeof(MeshFace) * kPolygonRecords, kModule, __LINE__));
    // All or nothing: when either of these two allocations fails, the whole set is released, so
    // the callers' test for a null pool holds for the next attempt.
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

// The world borrows the buffer and does not free it, so the caller must keep it alive while frames
// are drawn. Null selects the shared pool.
void WORLD::SetSortBuffer(DeferredRecord* buffer) { sortBuffer = buffer; }

// ---- Complexes -----------------------------------------------------------------

void WORLD::AddComplex(COMPLEX* c) {
    if (!c) return;
    // The world takes ownership here: DeleteComplexes later destroys whatever is in the main list.
    c->world = this;
    ListAppend(complexHead, complexTail, c, &COMPLEX::next, &COMPLEX::prev);
    ++complexCount;
    // Each complex is in the main list and in exactly one of the transparent and opaque lists, and
    // the flag records which one.
    if (c->flags & COMPLEX_TRANSPARENT) AddTransparent(c);
    else AddOpaque(c);
}

void WORLD::AddTransparent(COMPLEX* c) {
    ListAppend(transparentHead, transparentTail, c, &COMPLEX::nextTransparent, &COMPLEX::prevTransparent);
    ++transparentCount;
    // The flag is set here as well as tested in AddComplex, so a complex can change group by
    // calling RemoveOpaque and then AddTransparent, without touching the main list.
    c->flags |= COMPLEX_TRANSPARENT;
    c->world = this;
}

void WORLD::AddOpaque(COMPLEX* c) {
    ListAppend(opaqueHead, opaqueTail, c, &COMPLEX::nextOpaque, &COMPLEX::prevOpaque);
    ++opaqueCount;
    c->flags &= ~COMPLEX_TRANSPARENT;
    c->world = this;
}

// Unlinks the complex without destroying it, so the caller owns it afterwards. It must be linked
// in this world, as the count drops without a check.
void WORLD::RemoveComplex(COMPLEX* c) {
    if (!c) return;
    ListUnlink(complexHead, complexTail, c, &COMPLEX::next, &COMPLEX::prev);
    --complexCount;
    // The flag has to match the list the complex is really in. Changing COMPLEX_TRANSPARENT
    // directly on a linked complex would make this unlink it from the wrong list.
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
    // Loading comes before linking, so a failed load can simply delete the complex without
    // touching any list or count.
    if (!c->Load(fileName, flags)) {
        MemDelete(c);
        return nullptr;
    }
    AddComplex(c);
    return c;
}

std::int32_t WORLD::ComplexIndex(const COMPLEX* complex) const { return IndexInList<COMPLEX>(complexHead, complex); }

COMPLEX* WORLD::FindComplex(const char* wanted) const { return FindByName(complexHead, wanted); }

// Searches the complexes in the order they were added and stops at the first one that has a match,
// so a name used in two complexes gives the dummy of the earlier one.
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

// ---- 3D sprites --------------------------------------------------------------------

void WORLD::LinkSprite3D(SPRITE3D* sprite) {
    if (!sprite) return;
    ListAppend(sprite3DHead, sprite3DTail, sprite, &SPRITE3D::next, &SPRITE3D::prev);
    ++sprite3DCount;
}

void WORLD::RemoveSprite3D(SPRITE3D* sprite) {
    if (!sprite) return;
    ListUnlink(sprite3DHead, sprite3DTail, sprite, &SPRITE3D::next, &SPRITE3D::prev);
    --sprite3DCount;
}

// Returns null only when memory runs out, unlike LoadComplex, which also returns null for a file
// that fails to load.
SPRITE3D* WORLD::AddSprite3D(const char* fileName, std::uint32_t loadFlags) {
    SPRITE3D* s = MemNew<SPRITE3D>(kModule, __LINE__);
    if (!s) return nullptr;
    s->LoadMaterial(fileName, loadFlags);  // a sprite whose material failed stays untextured
    LinkSprite3D(s);
    return s;
}

SPRITE3D* WORLD::AddSprite3DByMaterial(const SmartPtr<MATERIAL>& handle) {
    SPRITE3D* s = MemNew<SPRITE3D>(kModule, __LINE__);
    if (!s) return nullptr;
    s->SetMaterial(handle);
    LinkSprite3D(s);
    return s;
}

SPRITE3D* WORLD::FindSprite3D(const char* wanted) const { return FindByName(sprite3DHead, wanted); }

std::int32_t WORLD::Sprite3DIndex(const SPRITE3D* sprite) const { return IndexInList<SPRITE3D>(sprite3DHead, sprite); }

void WORLD::DeleteSprites3D() {
    LogPrintf("\nWORLD::DeleteSprites3D () --> Destruyendo sprites3D");
    ListDestroy(sprite3DHead, sprite3DTail);
    sprite3DCount = 0;
}

// ---- Lights and flares -----------------------------------------------------------

void WORLD::LinkLight(LIGHT* light) {
    if (!light) return;
    ListAppend(lightHead, lightTail, light, &LIGHT::next, &LIGHT::prev);
    ++lightCount;
    // The per-type counts rely on the type staying the same while the light is linked, because
    // RemoveLight reads it again to decide which count to lower. A light of another type is
    // counted in lightCount alone.
    if (light->type == LT_DIRECTIONAL) ++directionalLightCount;
    else if (light->type == LT_POINT) ++pointLightCount;
    // A world set beforehand is kept, so linking does not always make this world the light's own.
    if (!light->world) light->world = this;
}

void WORLD::RemoveLight(LIGHT* light) {
    if (!light) return;
    ListUnlink(lightHead, lightTail, light, &LIGHT::next, &LIGHT::prev);
    --lightCount;
    if (light->type == LT_DIRECTIONAL) --directionalLightCount;
    else if (light->type == LT_POINT) --pointLightCount;
}

LIGHT* WORLD::AddLight(float x, float y, float z) {
    LIGHT* light = MemNew<LIGHT>(kModule, __LINE__);
    if (!light) return nullptr;
    light->SetPosition(x, y, z);
    // Without LF_PRECALC the light is skipped by PrecalcLights. A caller that wants it in the
    // static lighting must set the flag and then have the lighting computed again.
    light->flags &= ~LF_PRECALC;
    LinkLight(light);
    return light;
}

LIGHT* WORLD::AddPointLight(float x, float y, float z, float range) {
    POINTLIGHT* light = MemNew<POINTLIGHT>(kModule, __LINE__);
    if (!light) return nullptr;
    light->SetRange(range, 1.0f);
    light->SetPosition(x, y, z);
    light->flags &= ~LF_PRECALC;
    LinkLight(light);
    return light;
}

namespace {

LIGHT* NthOfType(LIGHT* head, int n, std::uint8_t type) {
    // The type is tested first, so n goes down only on lights of the wanted type. With
    // directional, point, directional and n = 1, the first light lowers n to 0, the point light is
    // passed over and the third is returned. An n past the last match gives null.
    for (LIGHT* l = head; l; l = l->next)
        if (l->type == type && n-- == 0) return l;
    return nullptr;
}

}  // namespace

LIGHT* WORLD::GetLight(int n) const { return NthOfType(lightHead, n, LT_DIRECTIONAL); }
LIGHT* WORLD::GetPointLight(int n) const { return NthOfType(lightHead, n, LT_POINT); }
LIGHT* WORLD::FindLight(const char* wanted) const { return FindByName(lightHead, wanted); }

std::int32_t WORLD::LightIndex(const LIGHT* light) const { return IndexInList<LIGHT>(lightHead, light); }

// Clears the vertex colours of all complexes before any light is applied, so the result does not
// build on an earlier run. BeginRender calls this when changed is set.
void WORLD::PrecalcLights() {
    ResetVertexLight();
    for (LIGHT* l = lightHead; l; l = l->next)
        if ((l->flags & LF_ON) && (l->flags & LF_PRECALC)) l->LightWorld();
}

void WORLD::DeleteLights() {
    LogPrintf("\nWORLD::DeleteLights () --> Destruyendo luces");
    ListDestroy(lightHead, lightTail);
    changed = 1;
    // The counts for each type and the visible selection are cleared together, so the entries left
    // in visiblePointLights, which now point to destroyed lights, lie outside the count.
    lightCount = directionalLightCount = pointLightCount = 0;
    visiblePointLightCount = 0;
}

void WORLD::LinkFlare(FLARE* flare) {
    if (!flare) return;
    ListAppend(flareHead, flareTail, flare, &FLARE::next, &FLARE::prev);
    ++flareCount;
}

void WORLD::RemoveFlare(FLARE* flare) {
    if (!flare) return;
    ListUnlink(flareHead, flareTail, flare, &FLARE::next, &FLARE::prev);
    --flareCount;
}

FLARE* WORLD::AddFlare(float x, float y, float z) {
    FLARE* flare = MemNew<FLARE>(kModule, __LINE__);
    if (!flare) return nullptr;
    flare->position = {x, y, z};
    // Bit 0 is the one RenderFlares tests, so a new flare is drawn from the next frame on.
    flare->flags |= 1;
    LinkFlare(flare);
    return flare;
}

void WORLD::DeleteFlares() {
    LogPrintf("\nWORLD::DeleteFlares () --> Destruyendo flares");
    ListDestroy(flareHead, flareTail);
    flareCount = 0;
}

// ---- Cameras -------------------------------------------------------------------

void WORLD::AddCamera(CAMERA* camera) {
    if (!camera) return;
    ListAppend(cameraHead, cameraTail, camera, &CAMERA::next, &CAMERA::prev);
    ++cameraCount;
    SetCamera(camera);
}

void WORLD::RemoveCamera(CAMERA* camera) {
    if (!camera) return;
    ListUnlink(cameraHead, cameraTail, camera, &CAMERA::next, &CAMERA::prev);
    --cameraCount;
}

void WORLD::SetCamera(CAMERA* camera) {
    if (!camera) return;
    // The viewport is applied only for a different camera or a changed viewport, while the focal
    // length and centre below are refreshed on every call. BeginRender calls this each frame, so
    // changes to those camera values take effect without selecting it again.
    if (camera != currentCamera || camera->viewport.changed) camera->viewport.Apply();
    camera->UpdateFocal();
    const VIEWPORT& v = camera->viewport;
    // The centre in pixels is the viewport's origin plus a fraction of its size: x = 100, width =
    // 640 and a fraction of 0.5 give 420.
    camera->centreX = static_cast<float>(v.x) + static_cast<float>(v.width) * camera->centreFractionX;
    camera->centreY = static_cast<float>(v.y) + static_cast<float>(v.height) * camera->centreFractionY;
    currentCamera = camera;
}

namespace {

// A camera of 63 degrees over the whole screen, centred, looking from the origin
// along +z; null when memory runs out.
CAMERA* DefaultCamera() {
    // The camera is not yet linked to a world; the caller must pass it to AddCamera, or nothing
    // will own it.
    CAMERA* camera = MemNew<CAMERA>(kModule, __LINE__);
    if (!camera) return nullptr;
    camera->fov = 63.0f;
    camera->viewport.SetFullScreen();
    camera->UpdateFocal();
    camera->SetCentre();
    return camera;
}

}  // namespace

void WORLD::CreateDefaultCamera() {
    // With complexes in the world, the camera is placed by the bounding box of the first one. The
    // fixed view along z is for a world without complexes.
    if (complexHead) {
        CreateDefaultCameraFor(complexHead);
        return;
    }
    LogPrintf("\nCreating default camera (0, 0, 0 to 0, 0, 1000)");
    CAMERA* camera = NewCamera(VECTOR(0, 0, 0), VECTOR(0, 0, 1000));
    (void)camera;
}

void WORLD::CreateDefaultCameraFor(COMPLEX* complex) {
    if (!complex) return;
    if (complex->name) LogPrintf("\nCreating default camera heading to complex %s", complex->name);
    CAMERA* camera = DefaultCamera();
    if (!camera) return;
    camera->PlaceOnBox(complex->position, complex->size, 1);
    AddCamera(camera);
}

CAMERA* WORLD::NewCamera() {
    CAMERA* camera = DefaultCamera();
    // AddCamera ignores null, so running out of memory needs no check here and simply returns
    // null.
    AddCamera(camera);
    return camera;
}

CAMERA* WORLD::NewCamera(const VECTOR& position, const VECTOR& target) {
    CAMERA* camera = DefaultCamera();
    if (!camera) return nullptr;
    camera->position = position;
    camera->target = target;
    AddCamera(camera);
    return camera;
}

CAMERA* WORLD::FindCamera(const char* wanted) const { return FindByName(cameraHead, wanted); }

void WORLD::DeleteCameras() {
    LogPrintf("\nWORLD::DeleteCameras () --> Destruyendo cameras");
    ListDestroy(cameraHead, cameraTail);
    cameraCount = 0;
    // The current camera was in the destroyed list. Clearing the pointer makes the next
    // BeginRender choose or create another.
    currentCamera = nullptr;
}

// ---- Materials -----------------------------------------------------------------

std::int32_t WORLD::InsertMaterial(const SmartPtr<MATERIAL>& handle) {
    // Gives -1 for an empty handle or a world without a library; otherwise the result is the
    // library's own, negative when it refuses the material.
    if (!handle.Get() || !materialLibrary) return -1;
    materialLibrary->owner = this;
    return materialLibrary->Insert(handle);
}

MATERIAL* WORLD::LoadMaterial(const char* fileName, std::uint32_t flags) {
    MATERIAL* m = NewDefaultMaterial();
    if (!m) return nullptr;
    m->Load(fileName, flags);  // a missing file still gives an untextured material
    const SmartPtr<MATERIAL> handle(m);
    // The raw pointer outlives the local handle only because the library holds a handle too. On
    // refusal the local handle is the last one and destroys the material, so null must be
    // returned.
    return InsertMaterial(handle) >= 0 ? m : nullptr;
}

// Returns the slot of an already loaded texture or loads it into a new one. The lookup uses the
// bare name without folder or extension, so "wall.bmp" and "wall.tga" both look for "wall" and the
// second request gets the first one's slot. The flags matter only when a load takes place.
std::int32_t WORLD::GetMaterialIndex(const char* fileName, std::uint32_t flags) {
    if (!materialLibrary || !fileName) return -1;
    char* bare = StrDupNoExtension(StrFileName(fileName));
    // When the copy of the name fails for lack of memory, the search counts as a miss and the
    // texture is loaded anyway.
    const int found = bare ? materialLibrary->Find(bare) : -1;
    StrFree(&bare);
    if (found >= 0) return found;
    // A texture that cannot be loaded gives no slot: an untextured material
    // would only take one of the library's slots and draw white.
    MATERIAL* m = NewDefaultMaterial();
    if (!m) return -1;
    // The handle is made before Load, so the early return below releases the material with no
    // explicit delete.
    const SmartPtr<MATERIAL> handle(m);
    if (!m->Load(fileName, flags)) {
        LogPrintf("\nWARNING: WORLD::GetMaterialIndex --> texture %s not loaded", fileName);
        return -1;
    }
    return InsertMaterial(handle);  // when refused, the handle's release destroys it
}

// With no library this gives the address of the shared empty handle instead of null, so callers
// should test the handle's content, and should not store a material through the pointer.
SmartPtr<MATERIAL>* WORLD::FindMaterial(const char* wanted) {
    return materialLibrary ? materialLibrary->FindHandle(wanted) : &EmptyMaterialHandle;
}

std::int32_t WORLD::FindMaterialIndex(const char* wanted) const {
    return materialLibrary ? materialLibrary->Find(wanted) : -1;
}

SmartPtr<MATERIAL>* WORLD::GetMaterialHandle(int slot) {
    // Valid slots run from 0 to kSlots - 1. A valid slot may still be empty, so the returned
    // handle needs a test as well.
    if (!materialLibrary || slot < 0 || slot >= MATLIB::kSlots) return &EmptyMaterialHandle;
    return &materialLibrary->slots[slot];
}

std::int32_t WORLD::IndexOfMaterial(const MATERIAL* material) const {
    // A missing library gives -2 here, while the other index lookups give -1, so callers should
    // test for a negative value.
    return materialLibrary ? materialLibrary->IndexOf(material) : -2;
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
    // The old lines go first, so a refused count or a failed allocation leaves the world with no
    // lines and a capacity of zero.
    Delete3DLines();
    // The upper limit is 1048576 lines, which also bounds the size computed for the allocation.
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
    // Lines beyond the reserved capacity are dropped silently; the array does not grow.
    if (lines3DUsed >= lines3DCapacity) return;
    StoreLine(lines3D[lines3DUsed++], x1, y1, z1, x2, y2, z2, 100, 255, 10);
}

void WORLD::SetLine3D(int i, float x1, float y1, float z1, float x2, float y2, float z2) {
    // The index is checked against the capacity, not the used count. Writing a slot leaves
    // lines3DUsed as it is, and RenderLines3D draws just the first lines3DUsed entries.
    if (i < 0 || i >= lines3DCapacity) return;
    StoreLine(lines3D[i], x1, y1, z1, x2, y2, z2, 10, 100, 200);
}

// ---- Render passes -------------------------------------------------------------

RENDERSTATS RenderStats;
// Numerator of the depth value written to vertices: a view-space distance z becomes DepthScale /
// z, so nearer points get larger values.
float DepthScale = 1.0f;
// Zero makes RenderAlphaObjects draw its records in the order they were linked.
int SortAlphaObjects = 1;

void SetColorKeyEnable(std::uint32_t on) {
    // Repeated values never reach the device. Without a device the cache stays unchanged too, so
    // the same request is still sent once a device exists. The cache is right only if this state
    // is changed through here.
    if (on == ColorKeyCache || !D3DDevice) return;
    ColorKeyCache = on;
    D3DDevice->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, on);
}

void SetZWriteEnable(std::uint32_t on) {
    if (on == ZWriteCache || !D3DDevice) return;
    ZWriteCache = on;
    D3DDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, on);
}

void WORLD::BeginRender() {
    // Static lighting is computed again only after something set changed, not on every frame.
    if (changed) {
        LogPrintf("\nPrecalculating lights");
        PrecalcLights();
        LogPrintf("\nLights system OK");
        changed = 0;
    }
    if (!DeferredPool || !ClipVertexPool || !PolygonPool) {
        if (!AllocLists()) LogPrintf("\nERROR: WORLD::Init --> Allocating lists");
        SetSortBuffer(nullptr);
    }
    FRAMESTATE& f = FrameState;
    // Rewinding the cursors is what discards the previous frame's records; nothing in the pools is
    // cleared.
    f.vertexCursor[0] = f.vertexCursor[1] = reinterpret_cast<std::uint8_t*>(ClipVertexPool);
    f.polygonCursor[0] = f.polygonCursor[1] = reinterpret_cast<std::uint8_t*>(PolygonPool);
    // A world's own sort buffer holds as many records as the shared pool.
    DeferredRecord* records = sortBuffer ? sortBuffer : DeferredPool;
    f.sortCursor = reinterpret_cast<std::uint8_t*>(records);
    // The end is one past the last record, and it is null when there is no buffer, which
    // RenderSprites3D detects by the null cursor.
    f.sortEnd = records ? reinterpret_cast<std::uint8_t*>(records + kDeferredRecords) : nullptr;
    complexAlphaFirst = complexAlphaLast = spriteAlphaFirst = spriteAlphaLast = nullptr;
    f.drawListTail = &drawListHead;
    f.drawListCount = 0;
    f.drawListLast = nullptr;
    RenderStats = RENDERSTATS();

    if (!currentCamera) {
        if (cameraHead) SetCamera(cameraHead);
        else CreateDefaultCamera();
    }
    // Called even when a camera is already current, so that a changed viewport, focal length or
    // centre is picked up before the values are copied below.
    SetCamera(currentCamera);
    CAMERA* camera = currentCamera;
    if (!camera) return;  // no memory for a camera: nothing can be drawn

    f.focal = camera->focal;
    if (CurrentVideo) {
        // EndRender restores the viewport saved here, so the two calls have to be paired.
        CurrentVideo->SaveViewport();
        const VIEWPORT& v = camera->viewport;
        CurrentVideo->SetViewRect(v.left, v.top, v.right, v.bottom);
    }
    // Update must run before the view matrix is copied, or the frame would use the previous camera
    // position.
    camera->Update();
    // Copies four rows of three: entries 0 to 8 hold the rotation and 9 to 11 the translation. A
    // world point is multiplied as a row vector, so x in view space is x*[0] + y*[3] + z*[6] +
    // [9].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) f.viewRows[3 * r + c] = camera->view.m[r][c];
    f.cameraPos = camera->position;
    f.centreX = camera->centreX;
    f.centreY = camera->centreY;
    f.materialSlots = materialLibrary ? materialLibrary->slots : nullptr;
    f.twiceCentreY = 2.0f * f.centreY;

    f.stampsReset = 0;
    // Each frame takes two stamp values, the previous and the current one, and both must fit in a
    // byte. From 252 the stamp becomes 254, giving 253 and 254. The next step would be 256, so the
    // stamps in the complexes are reset and counting resumes with 1 and 2.
    vertexStamp += 2;
    if (vertexStamp >= 255) {
        ResetVertexStamps();
        vertexStamp = 2;
        f.stampsReset = 1;
    }
    ++frameCounter;
    f.frameRestarted = 0;
    // The frame number restarts at 1 shortly before 32 bits run out, and frameRestarted signals
    // that older frame numbers can no longer be compared with it.
    if (frameCounter >= 0xFFFFFFFBu) {
        frameCounter = 1;
        f.frameRestarted = 1;
    }
    f.frameStamp = frameCounter;
    f.prevStamp = static_cast<std::uint8_t>(vertexStamp - 1);
    f.curStamp = static_cast<std::uint8_t>(vertexStamp);

    f.fogOn = fog.on;
    RenderFog = &fog;
    if (fog.on) {
        fog.SetRange(fog.fraction);
        f.fogStart = fog.start;
        f.fogScale = fog.scale;
    } else {
        f.fogStart = 2147450880.0f;
        f.fogScale = 1.0f;
    }
    f.ambientR = ambient[1], f.ambientG = ambient[2], f.ambientB = ambient[3];
    // The sun is the first directional light in the list. Without one, a light along (0, -1, 0)
    // with strength 10 in each channel stands in.
    if (const LIGHT* sun = GetLight(0)) {
        f.sunDir = sun->direction;
        f.sunR = sun->r, f.sunG = sun->g, f.sunB = sun->b;
    } else {
        f.sunDir = {0, -1, 0};
        f.sunR = f.sunG = f.sunB = 10.0f;
    }

    if (D3DDevice) D3DDevice->BeginScene();
    // The combined matrix needs the view matrix brought up to date by camera->Update above.
    camera->GetProjection(f.projection);
    MatrixMultiplyTo(camera->view, f.projection, f.viewProj);
    f.halfWidth = static_cast<float>(camera->viewport.width / 2);
    f.halfHeight = static_cast<float>(camera->viewport.height / 2);
}

// Returns the device to colour key off, blending off and depth writes on, whatever the passes left
// behind, and then closes the scene.
void WORLD::EndRender() {
    if (ColorKeyCache) SetColorKeyEnable(0);
    Video3D.AlphaBlendingOff();
    if (!ZWriteCache) SetZWriteEnable(1);
    if (CurrentVideo) CurrentVideo->RestoreViewport();
    if (D3DDevice) D3DDevice->EndScene();
}

namespace {

// Starts skinning the draw list's skinned instances on the drawing threads,
// ahead of their draw calls going out one by one.
void SkinDrawList(COMPLEX* head) {
    static std::vector<SKINNEDCOMPLEX*> skinned;  // kept, so a frame does not allocate
    // The previous job was given a pointer into this vector, so it has to finish before the vector
    // is cleared and refilled.
    FinishSkinning();
    skinned.clear();
    for (COMPLEX* c = head; c; c = c->nextDraw)
        if (c->classId == kClassSkinned) skinned.push_back(static_cast<SKINNEDCOMPLEX*>(c));
    StartSkinning(skinned.data(), static_cast<int>(skinned.size()));
}

}  // namespace

void WORLD::RenderComplexes() {
    FRAMESTATE& f = FrameState;
    // Remembers where this pass starts in the sort buffer.
    complexAlphaFirst = reinterpret_cast<DeferredRecord*>(f.sortCursor);
    drawListHead = nullptr;
    int count = 0;
    COMPLEX** tail = &drawListHead;
    for (COMPLEX* c = complexHead; c; c = c->next) {
        c->flags &= ~COMPLEX_WORLDBOX;
        // An inactive complex is skipped before preUpdate and UpdateFrame, so it is neither
        // updated nor drawn.
        if (!(c->flags & COMPLEX_ACTIVE)) continue;
        if (c->preUpdate) c->preUpdate();
        // A level-of-detail model appends the level it shows behind the list so far.
        f.drawListTail = tail;
        f.drawListCount = 0;
        c->UpdateFrame();
        tail = f.drawListTail;
        count += f.drawListCount;
        if (c->visible && !c->notInDrawList) {
            *tail = c;
            tail = &c->nextDraw;
            ++count;
        }
    }
    *tail = nullptr;
    // Blended complexes go after the opaque ones; both groups keep their order.
    COMPLEX *opaque = nullptr, **opaqueEnd = &opaque, *blended = nullptr, **blendedEnd = &blended;
    // Splits the list in place without losing the way: an entry's nextDraw is rewritten only after
    // the loop has moved past it. With A opaque, B blended and C opaque, the result is A, C, B.
    // The count limits the walk to the number of entries appended.
    for (COMPLEX* c = drawListHead; c && count-- > 0; c = c->nextDraw) {
        COMPLEX*** to = c->blending ? &blendedEnd : &opaqueEnd;
        **to = c;
        *to = &c->nextDraw;
    }
    *blendedEnd = nullptr;
    *opaqueEnd = blended;
    drawListHead = opaque;
    f.drawListCount = 0;
    // Counted again on the final list, since count was used up by the split.
    for (COMPLEX* c = drawListHead; c; c = c->nextDraw) ++f.drawListCount;

    GetTimer();
    // Skinning starts once the draw list is final and before the first Render, so the threads can
    // work ahead of the draw calls.
    SkinDrawList(drawListHead);
    for (COMPLEX* c = drawListHead; c; c = c->nextDraw) c->Render();
    // Deferred records come only from the software triangle path, which nothing calls.
    complexAlphaFirst = complexAlphaLast = nullptr;
}

void WORLD::RenderLines3D() {
    if (!D3DDevice) return;
    BindTexture(nullptr);
    const FRAMESTATE& f = FrameState;
    for (int i = 0; i < lines3DUsed; ++i) {
        const Line3D& line = lines3D[i];
        VECTOR p[2];
        for (int k = 0; k < 2; ++k) {
            const VECTOR& w = k ? line.b : line.a;
            p[k] = {w.x * f.viewRows[0] + w.y * f.viewRows[3] + w.z * f.viewRows[6] + f.viewRows[9],
                    w.x * f.viewRows[1] + w.y * f.viewRows[4] + w.z * f.viewRows[7] + f.viewRows[10],
                    w.x * f.viewRows[2] + w.y * f.viewRows[5] + w.z * f.viewRows[8] + f.viewRows[11]};
        }
        // A line wholly in front of the near plane is dropped. After this test at most one end
        // needs clipping, so the divisor below cannot be zero.
        if (p[0].z < ViewNear && p[1].z < ViewNear) continue;
        for (int k = 0; k < 2; ++k) {
            if (p[k].z >= ViewNear) continue;
            const VECTOR& o = p[1 - k];
            // Moves the near end along the line to the near plane. With ViewNear = 1, ends at z =
            // -1 and z = 3 give t = 2 / 4 = 0.5, the midpoint. This must precede the projection,
            // which divides by z.
            const float t = (ViewNear - p[k].z) / (o.z - p[k].z);
            p[k] = {p[k].x + (o.x - p[k].x) * t, p[k].y + (o.y - p[k].y) * t, ViewNear};
        }
        float sx[2], sy[2];
        for (int k = 0; k < 2; ++k) {
            sx[k] = f.centreX + (f.focal / p[k].z) * p[k].x;
            // The y term is subtracted because view space has y upwards and the screen has it
            // downwards.
            sy[k] = f.centreY - (f.focal / p[k].z) * p[k].y;
        }
        auto inside = [](float x, float y) { return x >= ViewLeft && x <= ViewRight && y >= ViewTop && y <= ViewBottom; };
        // The 2D clip runs only when an end lies outside the view rectangle; it trims both ends in
        // place, and a line it rejects is skipped.
        if (!(inside(sx[0], sy[0]) && inside(sx[1], sy[1])) && !ClipLine2D(&sx[0], &sy[0], &sx[1], &sy[1])) continue;
        D3DTLVERTEX v[2];
        for (int k = 0; k < 2; ++k) {
            const float z = DepthScale / p[k].z;
            v[k] = {sx[k], sy[k], z, 1.0f - z, static_cast<DWORD>(line.red) << 16 | line.green << 8 | line.blue,
                    0xFF000000u, 0.0f, 0.0f};
        }
        D3DDevice->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, v, 2, 0);
    }
}

// Draws nothing: it selects the point lights that are on and whose range sphere the camera sees,
// numbers them, and stores their view-space positions. It uses the view rows of FrameState, so
// BeginRender must have run.
void WORLD::RenderLights() {
    visiblePointLightCount = 0;
    const CAMERA* camera = currentCamera;
    if (!camera) return;
    const FRAMESTATE& f = FrameState;
    for (LIGHT* l = lightHead; l; l = l->next) {
        if (!(l->flags & LF_ON) || l->type != LT_POINT || !camera->SphereVisible(l->position, l->range)) continue;
        // The selection holds at most kMaxVisiblePointLights; later lights are left out.
        if (visiblePointLightCount >= static_cast<std::uint32_t>(kMaxVisiblePointLights)) break;
        // The index is the light's place in visiblePointLights, so it holds only until the next
        // selection.
        l->index = static_cast<int>(visiblePointLightCount);
        visiblePointLights[visiblePointLightCount++] = l;
        const VECTOR& p = l->position;
        l->cameraPosition = {p.x * f.viewRows[0] + p.y * f.viewRows[3] + p.z * f.viewRows[6] + f.viewRows[9],
                             p.x * f.viewRows[1] + p.y * f.viewRows[4] + p.z * f.viewRows[7] + f.viewRows[10],
                             p.x * f.viewRows[2] + p.y * f.viewRows[5] + p.z * f.viewRows[8] + f.viewRows[11]};
    }
}

void WORLD::RenderFlares() {
    // Flares are blended over the finished picture, so depth writes are off; otherwise one flare
    // could hide another behind it.
    Video3D.SetAlphaBlending(2);
    SetColorKeyEnable(1);
    SetZWriteEnable(0);
    for (FLARE* flare = flareHead; flare; flare = flare->next)
        if (flare->flags & 1) flare->Draw();
}

void WORLD::RenderSprites3D() {
    FRAMESTATE& f = FrameState;
    spriteAlphaFirst = spriteAlphaLast = nullptr;
    visibleSpriteHead = nullptr;
    if (!f.sortCursor) return;  // no pools: nothing is drawn
    // Records added by this pass lie between this position and the cursor after the loop, which is
    // how the blended sprites are found.
    auto* first = reinterpret_cast<DeferredRecord*>(f.sortCursor);

    Video3D.AlphaBlendingOff();
    SetZWriteEnable(1);
    SetColorKeyEnable(1);
    f.visibleSpriteTail = &visibleSpriteHead;
    // Every visible sprite is visited once. Those that need blending leave a record in the sort
    // buffer and are drawn in the second loop below.
    for (SPRITE3D* s = sprite3DHead; s; s = s->next)
        if (s->flags & SPR_VISIBLE) s->Render();
    *static_cast<SPRITE3D**>(f.visibleSpriteTail) = nullptr;
    f.visibleSpriteTail = nullptr;

    auto* end = reinterpret_cast<DeferredRecord*>(f.sortCursor);
    // An unmoved cursor means no sprite was deferred, and there is no last record to terminate.
    if (end == first) return;
    spriteAlphaFirst = first;
    spriteAlphaLast = end - 1;
    spriteAlphaLast->next = nullptr;

    // Additive sprites, after every opaque one, without depth writes.
    Video3D.SetAlphaBlending(2);
    SetColorKeyEnable(1);
    SetZWriteEnable(0);
    for (const DeferredRecord* r = spriteAlphaFirst; r; r = r->next) {
        const auto& s = *static_cast<const SPRITE3D*>(r->item);
        // A sprite with SPR_FIXEDDEPTH uses its own depth in place of the projected one.
        const float z = DepthScale * ((s.flags & SPR_FIXEDDEPTH) ? s.fixedDepth : s.screenZ);
        s.DrawQuad(z, 1.0f - z, s.colour + (static_cast<std::uint32_t>(s.alpha) << 24), 0xFF000000u);
    }
    // Gives the records back, so a later pass in the same frame can reuse the space.
    f.sortCursor = reinterpret_cast<std::uint8_t*>(spriteAlphaFirst);
}

// Radix sort of the linked records by the low 16 bits of the owner's address, four bits per pass,
// in descending order. It relinks the records without moving them and returns the new head.
// Records of one owner keep their relative order.
DeferredRecord* SortAlphaList(DeferredRecord* first) {
    if (!first) return nullptr;
    // Each pass must keep the order of equal digits, or the earlier passes would be lost. Keys
    // 0x12, 0x21, 0x11 stay in that order after the first pass (digits 2, 1, 1), and the second
    // (digits 1, 2, 1) gives 0x21, 0x12, 0x11.
    for (int shift = 0; shift < 16; shift += 4) {
        DeferredRecord *head[16] = {}, *tail[16] = {};
        for (DeferredRecord* r = first; r;) {
            DeferredRecord* next = r->next;
            const auto key = (reinterpret_cast<std::uintptr_t>(r->owner) >> shift) & 15;
            r->next = nullptr;
            if (tail[key]) tail[key]->next = r;
            else head[key] = r;
            tail[key] = r;
            r = next;
        }
        DeferredRecord** link = &first;
        // Buckets are joined from 15 down to 0, which makes the order descending; empty ones are
        // passed over, as they have no tail to link from.
        for (int b = 15; b >= 0; --b) {
            if (!head[b]) continue;
            *link = head[b];
            link = &tail[b]->next;
        }
        *link = nullptr;
    }
    return first;
}

namespace {

// A polygon record's corner as a device vertex.
D3DTLVERTEX PolygonVertex(const MeshFace& polygon, int k, std::uint32_t diffuse, std::uint32_t specular) {
    const MeshVertex& v = *polygon.corner[k];
    const float z = DepthScale * v.screenDepth;
    return {v.screenX, v.screenY, z, 1.0f - z, diffuse, specular, polygon.uv[k][0], polygon.uv[k][1]};
}

std::uint32_t VertexColour(const MeshVertex& v) {
    // Packs the channels as 0xRRGGBB: 255, 128, 0 gives 0xFF8000. The top byte stays zero so that
    // the caller can combine it with an alpha value.
    return static_cast<std::uint32_t>(v.lit[0]) << 16 | static_cast<std::uint32_t>(v.lit[1]) << 8 | v.lit[2];
}

// The texture of a polygon's material slot, bound when it differs from the bound one.
void BindPolygonTexture(const MeshFace& polygon) {
    // The slots are those of the world that last ran BeginRender, so polygon.material is an index
    // into that world's library. An empty slot draws untextured.
    const SmartPtr<MATERIAL>* slots = FrameState.materialSlots;
    const MATERIAL* m = slots ? slots[polygon.material].Get() : nullptr;
    BindTexture(m ? MaterialSurface(m) : nullptr);
}

}  // namespace

void WORLD::RenderAlphaObjects() {
    if (!complexAlphaFirst) return;
    if (SortAlphaObjects) complexAlphaFirst = SortAlphaList(complexAlphaFirst);
    SetColorKeyEnable(1);
    SetZWriteEnable(0);
    for (DeferredRecord* r = complexAlphaFirst; r && D3DDevice; r = r->next) {
        const auto& polygon = *static_cast<const MeshFace*>(r->item);
        const auto* mesh = static_cast<const OBJECT*>(r->owner);
        // Opacity belongs to the whole mesh, and its low byte goes into the top byte of each
        // corner's diffuse colour.
        const std::uint32_t alpha = static_cast<std::uint32_t>(mesh->alpha & 255) << 24;
        D3DTLVERTEX v[3];
        for (int k = 0; k < 3; ++k) v[k] = PolygonVertex(polygon, k, alpha | VertexColour(*polygon.corner[k]), 0xFF000000u);
        Video3D.SetAlphaBlending(mesh->blending);
        BindPolygonTexture(polygon);
        D3DDevice->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0);
        ++RenderStats.trianglesDrawn;
    }
    FrameState.sortCursor = reinterpret_cast<std::uint8_t*>(complexAlphaFirst);
}

// Opens and closes a scene of its own, so it must not be called between BeginRender and EndRender:
// Direct3D scenes cannot be nested.
void DrawPolygonList(const MeshFace* polygons, int count) {
    if (!D3DDevice || !polygons) return;
    D3DDevice->BeginScene();
    for (int i = 0; i < count; ++i) {
        D3DTLVERTEX v[3];
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& corner = *polygons[i].corner[k];
            // Direct3D reads the vertex fog factor from the alpha of the specular colour, where
            // 255 means no fog. A corner with fog 0 therefore gives 0xFF000000, and one with fog
            // 255 gives 0.
            v[k] = PolygonVertex(polygons[i], k, VertexColour(corner), static_cast<std::uint32_t>(255 - corner.fog) << 24);
        }
        BindPolygonTexture(polygons[i]);
        D3DDevice->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0);
        ++RenderStats.trianglesDrawn;
    }
    D3DDevice->EndScene();
}

namespace {

// Screen-space vertices: z 0, rhw 1, specular 0xFF000000, no texture.
void DrawScreen(D3DPRIMITIVETYPE type, D3DTLVERTEX* v, DWORD count) {
    if (!D3DDevice) return;
    BindTexture(nullptr);
    D3DDevice->DrawPrimitive(type, D3DFVF_TLVERTEX, v, count, 0);
}

D3DTLVERTEX ScreenVertex(float x, float y, std::uint32_t colour) { return {x, y, 0.0f, 1.0f, colour, 0xFF000000u, 0, 0}; }

}  // namespace

void DrawPoint2D(float x, float y) {
    D3DTLVERTEX v = ScreenVertex(x, y, 0xFFFFFF);
    DrawScreen(D3DPT_POINTLIST, &v, 1);
}

void DrawLine2D(float x1, float y1, float x2, float y2, std::uint32_t colour) {
    D3DTLVERTEX v[2] = {ScreenVertex(x1, y1, colour), ScreenVertex(x2, y2, colour)};
    DrawScreen(D3DPT_LINELIST, v, 2);
}

// Draws a quadratic curve from nine floats, three control points of three components each. The
// third component is carried along but not drawn. Every level halves the curve, so depth 3 draws
// 2^3 = 8 straight segments, and a depth of zero or less draws the chord from the first point to
// the last.
void DrawBezier2D(const float* p, int depth) {
    if (!p) return;
    if (depth <= 0) {
        DrawLine2D(p[0], p[1], p[6], p[7], 0x00FF00);
        return;
    }
    // de Casteljau at the middle: the midpoints of the control polygon.
    float left[9], right[9];
    for (int i = 0; i < 3; ++i) {
        const float a = p[i], b = p[3 + i], c = p[6 + i];
        // For one component with control values 0, 10, 0 both midpoints are 5 and the curve's
        // middle is 5. That value ends the left half and starts the right one, so the halves meet
        // without a gap.
        const float ab = (a + b) * 0.5f, bc = (b + c) * 0.5f, mid = (ab + bc) * 0.5f;
        left[i] = a, left[3 + i] = ab, left[6 + i] = mid;
        right[i] = mid, right[3 + i] = bc, right[6 + i] = c;
    }
    // Depth is bounded so a caller's large value cannot recurse without end.
    const int next = depth > 16 ? 15 : depth - 1;
    // The limit gives at most 16 levels, or 65536 segments: a depth of 100 continues with 15, just
    // as a depth of 16 does.
    DrawBezier2D(left, next);
    DrawBezier2D(right, next);
}
