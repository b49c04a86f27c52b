// The zone record, loading a room by its name and freeing it, outer edges and
// the module's small helpers.

#include "client/toolkit/HoverText.h"
#include "client/services/log.h"
#include "client/world/WorldHooks.h"
#include "client/world/zone.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

#include "Orvane/AppFrame.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Lights.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "client/services/kernelvornhal.h"
#include "client/world/blood.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "client/world/particle.h"
#include "client/world/vectorize.h"
#include "client/world/zone/zone_internal.h"

// LoadZone points this at its own zone before loading anything, since BuildZoneMapMask and the
// mask functions reach the zone through it and not through a parameter.
ZONE* CurZone = nullptr;

namespace {

// Nothing in the program stores an object here; FreeZoneGlobalObject releases it.
COMPLEX* ZoneGlobalObject = nullptr;

// The twelve colours the scene objects take in turn when the scene is shown.
constexpr float kTints[12][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0},
                                 {0, 0.5f, 0.5f}, {1, 0, 0},   {0, 1, 0},   {0, 0, 1},       {1, 0, 1},
                                 {1, 1, 0},       {0, 1, 1}};

// Load flags of the scene, the doors and the extra models.
constexpr std::uint32_t kSceneLoadFlags = 0x10081, kExtraLoadFlags = 0x1005e;

// LoadZone calls this on its successful way out too, so the line in the log is no sign of a
// failure. The byte count is a fixed 0.
void LoadFailed() { ClientDebugLog("LoadZone allocated %d bytes", 0); }

}  // namespace

// Progress in thousandths: whole loading steps plus the share m of 2n + 3 inside the current step.
// With step 1 of 4, n 5 and m 5 this is 250 + 5000 / 52 = 346. LoadZone's largest m is 2n + 2, so
// the bar stays short of the next step's mark.
void DrawZoneProgress(int n, int m, int present) {
    int step = 0, loadingTotal = 1;
    // The hook may be unset, in which case the load counts as one single step. A total of zero or
    // less is also raised to 1 before it divides.
    if (WorldGame.loadingSteps) WorldGame.loadingSteps(&step, &loadingTotal);
    const int total = loadingTotal > 0 ? loadingTotal : 1;
    const int progress = step * 1000 / total + (m * 1000) / (total * (2 * n + 3));
    if (WorldGame.drawLoadingScreen) WorldGame.drawLoadingScreen(GetText(13), progress, present);
}

namespace {

template <class T>
bool AllocateIfNull(T*& array, int count) {
    // The parentheses at the end zero the elements, which the null tests on the slots depend on.
    // At least one element is made, so a zone without cameras still gets a real array, and a null
    // result means only that memory ran out. An existing array is kept whatever its length.
    if (!array) array = new (std::nothrow) T[count > 0 ? count : 1]();
    return array != nullptr;
}

template <class T>
void FreeArray(T*& array) {
    // Must stay paired with the new[] of AllocateIfNull. The null set afterwards is what makes the
    // next AllocateIfNull allocate again.
    delete[] array;
    array = nullptr;
}

// Unlinks and deletes count items of a world list from first (each successor taken first).
template <class T, class Remove>
void RemoveFromWorld(T*& first, std::int32_t& count, Remove remove) {
    // The zone's items are a run inside the world's longer list, so count and not only the end of
    // the list stops the walk. Without it, items that come after the zone's own would be deleted
    // too.
    T* item = first;
    for (int k = 0; k < count && item; ++k) {
        T* following = item->next;
        remove(item);
        MemDelete(item);
        item = following;
    }
    first = nullptr;
    count = 0;
}

}  // namespace

// ---- Helpers ---------------------------------------------------------------------------

ZONE* GetCurZone() { return CurZone; }

// The text belongs to the zone and is freed by ZoneDelete, so callers must copy it if they need it
// for longer.
const char* GetCurZoneName() { return CurZone ? CurZone->name : nullptr; }

// Accepts 1 to kZoneNameMax ASCII letters, digits and underscores. Dots, slashes and percent signs
// are refused, as the name is put into file paths.
bool IsValidZoneName(const char* roomName) {
    if (!roomName || !*roomName) return false;
    std::size_t n = 0;
    for (const char* p = roomName; *p; ++p, ++n) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // isalnum depends on the locale and may accept accented letters, so bytes from 0x80 up are
        // refused separately.
        if (n >= static_cast<std::size_t>(kZoneNameMax) || !(std::isalnum(c) || c == '_') || c >= 0x80) return false;
    }
    return true;
}

char* CapitalizeFirstLetter(const char* text) {
    // One buffer serves all calls: the next call overwrites the previous result, and text beyond
    // 255 characters is cut.
    static char buffer[256];
    if (!text) return nullptr;
    std::snprintf(buffer, sizeof buffer, "%s", text);
    // Only a lower-case letter changes: a-z and the accented ones of code page
    // 1252 (0xE0 to 0xFE but the division sign), whose capitals lie 0x20 below.
    const unsigned char c = static_cast<unsigned char>(buffer[0]);
    // Clearing bit 0x20 is the step from small to capital: 0x61 becomes 0x41 and 0xE9 becomes
    // 0xC9.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) buffer[0] = static_cast<char>(c & ~0x20);
    return buffer;
}

void FreeZoneGlobalObject() {
    MemDelete(ZoneGlobalObject);
    ZoneGlobalObject = nullptr;
}

void DumpMaterialList() {
    if (!ActiveWorld || !ActiveWorld->materialLibrary || !CurrentVideo) return;
    MATLIB* library = ActiveWorld->materialLibrary;
    int x = 10, y = 10;
    for (int slot = 0; slot < MATLIB::kSlots; ++slot) {
        const SmartPtr<MATERIAL>& handle = library->slots[slot];
        if (!handle) continue;
        // Starts a new column 200 pixels to the right when the next rows would reach the bottom.
        // At a render height of 480 this happens once y is 460.
        if (y + 20 >= CurrentVideo->renderHeight) {
            x += 200, y = 10;
            CurrentVideo->Printf(x, y, "%s", "slot: name refs ref_text");
            y += 10;
        }
        CurrentVideo->Printf(x, y, "%d: %s refs: %d ref_text: %d", slot, handle->name ? handle->name : "",
                             static_cast<int>(handle.Count()), static_cast<int>(handle->texture.Count()));
        y += 10;
    }
}

void UpdateComplexCenters(COMPLEX* model) {
    if (!model) return;
    // Comes first because the centres below are computed from the model's matrix and its objects'
    // world matrices.
    model->Update();
    model->worldCentre = model->centre * model->matrix;
    for (OBJECT* o = model->objects; o; o = o->next) o->worldCentre = o->localCentre * o->worldMatrix;
}

// Collects the edges that belong to just one triangle. Two triangles forming a square share their
// diagonal, so it is held twice and drops out, leaving the four sides. The caller owns the array
// and frees it with delete[]. Its entries point at the object's vertices, so they are of use only
// while the object lives.
ZoneEdge* GenerateEdgesMap(OBJECT* object, std::int32_t* count) {
    if (count) *count = 0;
    if (!object || !count) return nullptr;
    LogPrintf("\nGenerating extern edges map for object %s", object->name ? object->name : "");
    // How many triangles hold both ends of a pair of vertices (a pair of one
    // vertex twice: the triangles holding it). An edge held by one triangle is outer.
    struct PairHash {
        std::size_t operator()(const std::pair<const MeshVertex*, const MeshVertex*>& p) const {
            return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
        }
    };
    using Pair = std::pair<const MeshVertex*, const MeshVertex*>;
    // Puts the lower address first, so an edge is the same key whichever way a triangle runs along
    // it. Vertices are told apart by address: two at the same position are still different ones.
    const auto key = [](const MeshVertex* a, const MeshVertex* b) { return a < b ? Pair{a, b} : Pair{b, a}; };
    std::unordered_map<Pair, int, PairHash> holders;
    const int faces = object->faces ? object->faceCount : 0;
    for (int f = 0; f < faces; ++f) {
        MeshVertex* const* c = object->faces[f].corner;
        // The three pairs of one vertex with itself matter for a triangle that names a vertex
        // twice: its collapsed edge then looks up how many triangles hold that vertex.
        Pair pairs[6] = {key(c[0], c[1]), key(c[1], c[2]), key(c[2], c[0]),
                         key(c[0], c[0]), key(c[1], c[1]), key(c[2], c[2])};
        for (int k = 0; k < 6; ++k) {
            bool seen = false;
            // In such a triangle some of the six pairs are equal. Each is counted once per
            // triangle, or a single triangle would pass for two holders.
            for (int j = 0; j < k; ++j) seen = seen || pairs[j] == pairs[k];
            if (!seen) ++holders[pairs[k]];
        }
    }
    int counted = 0;
    // The first pass only counts, so that the array can be made in its exact size. The filling
    // pass below must use the same test, or the check at the end aborts the game.
    for (int f = 0; f < faces; ++f) {
        MeshVertex* const* c = object->faces[f].corner;
        for (int e = 0; e < 3; ++e) counted += holders[key(c[e], c[(e + 1) % 3])] == 1;
    }
    LogPrintf("\nAllocating extern edges buffer for %d edges", counted);
    // At least one entry is made, so a mesh without outer edges returns an empty array with count
    // 0, and null is left to mean missing input or no memory.
    auto* edges = new (std::nothrow) ZoneEdge[counted > 0 ? counted : 1];
    if (!edges) {
        LogPrintf("\nError allocating edges buffer");
        return nullptr;
    }
    int filled = 0;
    for (int f = 0; f < faces; ++f) {
        MeshVertex* const* c = object->faces[f].corner;
        for (int e = 0; e < 3; ++e)
            if (holders[key(c[e], c[(e + 1) % 3])] == 1 && filled < counted) edges[filled++] = {c[e], c[(e + 1) % 3]};
    }
    LogPrintf("\nEdges insertados");
    if (filled != counted) AbortGame("ERROR", "Edges insertados %d\nESTO NO DEBERIA PRODUCIRSE NUNCA!!!!!!", filled);
    *count = counted;
    return edges;
}

// ---- The zone ----------------------------------------------------------------------------

ZONE::ZONE() = default;

ZONE::~ZONE() { ZoneDelete(); }

void ZONE::SetZoneLightsFlag(int on) {
    LIGHT* light = firstLight;
    // Only lightCount lights from firstLight on belong to this zone, and those of others further
    // along the world's list are left alone.
    for (int k = 0; k < lightCount && light; ++k, light = light->next) {
        if (on) light->flags |= 1;
        else light->flags &= static_cast<std::uint8_t>(~1u);
    }
}

void ZONE::TintZoneSceneObjects() {
    if (!scene) return;
    scene->ClearObjectFlags();
    const COLOR full(1.0f, 1.0f, 1.0f, 0.0f);
    scene->SetEmissive(&full);
    // Only objects other than the floor use up a colour, so the floor's place in the list does not
    // shift the others. The thirteenth coloured object takes the first colour again.
    int k = 0;
    for (OBJECT* o = scene->objects; o; o = o->next) {
        if (o == floor) {
            o->SetColor(COLOR(0.6f, 0.6f, 0.6f, 0.5f));
        } else {
            const float* t = kTints[k++ % 12];
            o->SetColor(COLOR(t[0], t[1], t[2], 0.5f));
        }
        o->SetBlending(3);
    }
}

ZoneEdge* ZONE::BuildZoneEdges() {
    if (!floor) return nullptr;
    // The old edges go first so that building again does not leak them. GenerateEdgesMap resets
    // edgeCount before anything else, which keeps the count true to the array even if it returns
    // null.
    delete[] edges;
    edges = GenerateEdgesMap(floor, &edgeCount);
    return edges;
}

// Returning false leaves what was already loaded in place; it is released by ZoneDelete, not here.
bool ZONE::LoadScene(const char* sceneFile) {
    WORLD* world = ActiveWorld;
    if (!world) return false;
    // The tails and counts must be taken before LoadComplex, for the difference shows what the
    // scene added. In a world with 2 cameras, a scene bringing 5 gives cameraCount 5 and a
    // firstCamera that is the third in the list.
    CAMERA* const lastCamera = world->cameraTail;
    LIGHT* const lastLight = world->lightTail;
    const std::uint32_t cameras = world->cameraCount, lights = world->lightCount;
    scene = world->LoadComplex(sceneFile, kSceneLoadFlags);
    // What the scene brought into the world is the zone's, even when loading
    // stops further on, so that freeing the zone removes it.
    cameraCount = static_cast<std::int32_t>(world->cameraCount - cameras);
    lightCount = static_cast<std::int32_t>(world->lightCount - lights);
    // Without an earlier tail the world's list was empty, so the zone's run starts at its head.
    firstCamera = cameraCount > 0 ? (lastCamera ? lastCamera->next : world->cameraHead) : nullptr;
    firstLight = lightCount > 0 ? (lastLight ? lastLight->next : world->lightHead) : nullptr;
    if (!scene) {
        ErrorBox("ERROR CARGANDO ESCENA %s 3D DE LA ZONA", sceneFile);
        return false;
    }
    UpdateComplexCenters(scene);
    scene->flags &= ~COMPLEX_ACTIVE;  // the backgrounds stand for the scene
    floor = scene->FindObject("Suelo");
    // The floor is required: the network frame, the plane frames and the outer edges are all
    // derived from it.
    if (!floor) {
        ErrorBox("Error buscando objeto suelo <LoadZone>");
        return false;
    }
    TintZoneSceneObjects();
    CalcWorldToNetMatrix();
    // Zero edges count as a failure too. That is the result for a floor whose edges are all shared
    // between triangles.
    if (!BuildZoneEdges() || edgeCount == 0) {
        delete[] edges;
        edges = nullptr;
        edgeCount = 0;
        ErrorBox("Error generando edges <LoadZone>");
        return false;
    }
    // Only reported: loading goes on, and the camera arrays then get one unused element each.
    if (cameraCount == 0) ErrorBox("ERROR, zone <%s> has no cameras <LoadZone>", name);
    SetZoneLightsFlag(0);
    return true;
}

// Makes the arrays with one entry per camera and the two plane lists of fixed length. It has to
// run after LoadScene, which sets cameraCount; arrays that already exist are kept when loading is
// called again.
bool ZONE::AllocateCameraArrays() {
    // Arrays made while the scene was skipped are too short for the cameras it brought.
    if (depthBlock && cameraSlots < cameraCount) FreeCameraImages();
    // depthBlock stands for the whole set, so its length must be noted before the next line
    // allocates it.
    if (!depthBlock) cameraSlots = cameraCount;
    if (!AllocateIfNull(depthBlock, cameraCount) || !AllocateIfNull(depthMesh, cameraCount)) return false;
    if (!AllocateIfNull(packedDepth, cameraCount) || !AllocateIfNull(packedDepthSize, cameraCount) ||
        !AllocateIfNull(depthHeader, cameraCount) || !AllocateIfNull(packedImage, cameraCount) ||
        !AllocateIfNull(packedImageSize, cameraCount) || !AllocateIfNull(background, cameraCount) ||
        !AllocateIfNull(patches, cameraCount)) {
        ErrorBox("Error allocating memory <LoadZone>");
        return false;
    }
    return AllocateIfNull(planes, kZoneMaxPlanes) && AllocateIfNull(lightMaps, kZoneMaxPlanes);
}

void ZONE::LoadExtras(const char* folder, const char* extraName) {
    char path[128];
    // The lambda reads path as it stands at the moment of the call, so each caller formats it
    // first. A slot that is already filled keeps its model and only has its centres and colours
    // set again.
    const auto load = [&](int slot) {
        if (!extra[slot]) extra[slot] = ActiveWorld->LoadComplex(path, kExtraLoadFlags);
        COMPLEX* model = extra[slot];
        if (!model) return false;
        UpdateComplexCenters(model);
        const COLOR full(1.0f, 1.0f, 1.0f, 0.0f), grey(0.4f, 0.4f, 0.4f, 0.4f);
        for (OBJECT* o = model->objects; o; o = o->next) {
            // Objects without blending keep their own colours and lighting; only blended ones are
            // turned grey and taken out of the lighting.
            if (o->blending == 0) continue;
            o->SetAmbient(full);
            o->SetColor(grey);
            o->flags &= ~(OBJECT_HIGHLIGHT | OBJECT_LIGHTING);
            o->SetBlending(3);
        }
        return true;
    };
    if (!extraName) {
        // Without a given name the files are numbered from 1, as in "Hallextra1.QLN" for slot 0.
        // The first one that does not load ends the row, and n is then the number of models
        // loaded.
        int n = 0;
        for (; n < kZoneMaxExtras; ++n) {
            std::snprintf(path, sizeof path, "%s%sextra%d.QLN", folder, name, n + 1);
            if (!load(n)) break;
        }
        extraCount = n;
    } else if (IsValidZoneName(extraName)) {
        std::snprintf(path, sizeof path, "%s%s.QLN", folder, extraName);
        extraCount = load(0) ? 1 : 0;
    } else {
        LogPrintf("\nERROR: bad extra model name <LoadZone>");
    }
}

void ZONE::LoadMapPictures(const char* roomName) {
    MATLIB* library = ActiveWorld ? ActiveWorld->materialLibrary : nullptr;
    if (!library) return;
    const auto texture = [&](const char* material, const char* picture) {
        // A material that the scene does not have is skipped, and a picture that fails to load
        // leaves the material's present texture in place.
        const int slot = library->Find(material);
        if (slot < 0 || !library->slots[slot]) return;
        BLOCK* image = LoadBlock(picture, BF_TEXTURE);
        if (!image) return;
        library->slots[slot]->SetTexture(SmartPtr<BLOCK>(image));
    };
    // If the hook is unset an empty record is used, and the branches below then depend on its
    // defaults and on roomName.
    const WorldRoomCell room = WorldGame.roomCell ? WorldGame.roomCell() : WorldRoomCell{};
    static const char kDirections[4] = {'n', 's', 'e', 'w'};
    // A module number of 4 or more has no direction letter, and both the cell and the module
    // branch then change nothing.
    const char direction = room.module < 4 ? kDirections[room.module] : 0;
    char picture[32];
    if (room.isCell) {
        if (direction && room.cell < 16) {
            // A cell always dresses the material "aw", with its own number choosing the picture:
            // cell 2 in module 0 loads "cn.pcx".
            std::snprintf(picture, sizeof picture, "%c%c.pcx", 'a' + room.cell, direction);
            texture("aw", picture);
        }
    } else if (room.isModule) {
        if (!direction) return;
        // A module shows all sixteen cells at once, each on its own material. In module 1 the
        // material "dw" gets "ds.pcx".
        for (char c = 'a'; c <= 'p'; ++c) {
            const char material[3] = {c, 'w', 0};
            std::snprintf(picture, sizeof picture, "%c%c.pcx", c, direction);
            texture(material, picture);
        }
    } else if (roomName && strcasecmp(roomName, "Hall") == 0) {
        static const char* const kWalls[4][2] = {{"1w", "%dw.pcx"}, {"1e", "%de.pcx"}, {"1n", "%dn.pcx"}, {"1s", "%ds.pcx"}};
        for (const auto& wall : kWalls) {
            // The material names stay the same on every floor and only the picture changes: on
            // floor 2, "1w" gets "2w.pcx".
            std::snprintf(picture, sizeof picture, wall[1], room.floor);
            texture(wall[0], picture);
        }
    }
}

// Loads in order of need: name, scene, camera arrays, planes, doors, extras, pictures, camera
// images and sound. Each skipMask bit leaves out one stage, and a later call can add it, since
// parts already present are mostly kept. It returns 0 on failure with the finished stages still
// held until ZoneDelete, and 1 otherwise, also when there is no name or all six low bits are set.
int ZONE::LoadZone(const char* roomName, int skipMask, const char* extraName, BYTE useGfx4) {
    if (ClientEntity && ClientEntity->fadeEffect) {
        EndEntityFade(ClientEntity);
        ClientDebugLog("%s", "FATAL ERROR: CAMBIO DE ZONA CON CLIENTENTITY CON SISTEMA DE EFECTOS");
        if (WorldGame.openConsole) WorldGame.openConsole();
    }
    const bool combat = roomName && std::strstr(roomName, "Combate");
    CurZone = this;
    bgColour = 0x646464;
    flags |= 1;
    // The name is taken only once: on a zone that has one, a later call keeps it and ignores
    // roomName.
    if (!name && roomName) {
        // The name comes from the server and becomes file names.
        if (!IsValidZoneName(roomName)) {
            ErrorBox("ERROR, invalid zone name <LoadZone>");
            LoadFailed();
            return 0;
        }
        name = StrDup(roomName);
    }
    if (!name || (skipMask & 63) == 63) {
        LoadFailed();
        return 1;
    }
    const char* const folder = useGfx4 ? "GFX4\\GFX\\HSC\\" : "GFX\\HSC\\";
    if (!(skipMask & ZONE_SKIP_SCENE) && !scene) {
        char sceneFile[128];
        std::snprintf(sceneFile, sizeof sceneFile, "%s%s.QLN", folder, name);
        if (!LoadScene(sceneFile)) {
            LoadFailed();
            return 0;
        }
    }
    if (!AllocateCameraArrays()) {
        LoadFailed();
        return 0;
    }
    if (!(skipMask & ZONE_SKIP_PLANES)) {
        // The log switch is put back as it was, so whatever happens to it while the planes load
        // does not last.
        const int keepLog = LogSwitches.enabled;
        LoadPlanes();
        LogSwitches.enabled = keepLog;
    }
    if (!(skipMask & ZONE_SKIP_DOORS) && !doors[0] && !LoadDoors()) {
        LoadFailed();
        return 0;
    }
    if (!(skipMask & ZONE_SKIP_EXTRAS) && ActiveWorld) LoadExtras(folder, extraName);
    LoadMapPictures(name);
    if (!(skipMask & ZONE_SKIP_IMAGES)) {
        // Four batches of cameras with a progress step after each of the first three.
        const int n = cameraCount / 4 > 1 ? cameraCount / 4 : 1;
        int i = 0;
        for (int batch = 0; batch < 4; ++batch) {
            // With 10 cameras n is 2 and the batches are 2, 2, 2 and 4. With 2 cameras n is 1 and
            // the last size is -1, which runs no loop, while the test on i stops the third batch
            // from going past the last camera.
            const int size = batch < 3 ? n : cameraCount - 3 * n;
            for (int k = 0; k < size && i < cameraCount; ++k, ++i) {
                if (!LoadCameraImages(i, size, k, !combat)) {
                    LoadFailed();
                    return 0;
                }
            }
            if (batch < 3 && WorldGame.loadingProgressStep) WorldGame.loadingProgressStep();
        }
    }
    if (!(skipMask & ZONE_SKIP_SOUND)) {
        if (WorldGame.ambientSound) WorldGame.ambientSound(name);
        if (!combat) DrawZoneProgress(cameraCount, 2 * cameraCount + 1, 1);
        if (WorldGame.musicSeconds && WorldGame.musicSeconds() > 180 && WorldGame.playRandomTrack)
            WorldGame.playRandomTrack();
    }
    // Counters are cleared only for the planes just counted, so this has to come after LoadPlanes.
    for (int p = 0; p < planeCount && p < kZoneMaxPlanes; ++p)
        for (auto& counter : planeCounters) counter[p] = 0;
    if (!combat) {
        DrawZoneProgress(cameraCount, 2 * cameraCount + 2, 1);
        DrawZoneProgress(cameraCount, 2 * cameraCount + 2, 0);
    }
    LoadFailed();
    return 1;
}

// Frees everything the zone holds, and also serves as the destructor. Pointers are nulled and
// counts zeroed as it goes, since it can run again on destruction after an explicit call, or be
// followed by a new LoadZone.
void ZONE::ZoneDelete() {
    if (ClientEntity) StopEntity(ClientEntity);
    FreeBloodSplats();
    FreeParticleSystems();
    SetHoverText(nullptr);
    ZoneDeleteHook();
    // Takes the address so that the pointer is cleared as well: LoadZone accepts a new name only
    // while name is null.
    StrFree(&name);
    FreeCameraImages();
    // The pixel buffers must go before the arrays that hold their only pointers. All slots are
    // visited, not just planeCount of them, and Clear does nothing harmful to an empty one.
    for (ZonePlane* list : {planes, lightMaps})
        if (list)
            for (int p = 0; p < kZoneMaxPlanes; ++p) list[p].Clear();
    FreeArray(planes);
    FreeArray(lightMaps);
    planeCount = lightMapCount = 0;
    for (auto& counters : planeCounters)
        for (auto& c : counters) c = 0;
    WORLD* world = ActiveWorld;
    for (COMPLEX*& model : extra) {
        if (!model) continue;
        // The model is taken out of its world before it is deleted, or the world's list would keep
        // a pointer to freed memory. The scene below follows the same order.
        if (model->world) model->world->RemoveComplex(model);
        MemDelete(model);
        model = nullptr;
    }
    extraCount = 0;
    for (ZoneDoor*& door : doors) {
        delete door;
        door = nullptr;
    }
    doorCount = 0;
    if (scene) {
        if (scene->world) scene->world->RemoveComplex(scene);
        MemDelete(scene);
        scene = nullptr;
    }
    // The floor is an object of the scene that was just deleted, so this pointer must not outlive
    // it.
    floor = nullptr;
    currentSector = nullptr;
    if (world) {
        RemoveFromWorld(firstCamera, cameraCount, [world](CAMERA* c) {
            world->RemoveCamera(c);
            // The world must not keep showing through a deleted camera.
            if (world->currentCamera == c) world->currentCamera = nullptr;
        });
        RemoveFromWorld(firstLight, lightCount, [world](LIGHT* l) { world->RemoveLight(l); });
    }
    // Repeats the reset for the case without an active world, where RemoveFromWorld was not
    // called.
    firstCamera = nullptr;
    firstLight = nullptr;
    cameraCount = lightCount = 0;
    currentCamera = -1;
    delete[] edges;
    edges = nullptr;
    edgeCount = 0;
    ClientDebugLog("ZoneDelete frees %d bytes", 0);
}

void ZonePlane::Clear() {
    // Takes both kinds of pixels, the malloc mask from BuildZoneMapMask and the texels from
    // LoadPCX. With no pixels and a size of 0 the plane is then turned away by CurrentPlane;
    // origin, scales and flags keep their last values.
    std::free(pixels);
    pixels = nullptr;
    width = height = 0;
}
