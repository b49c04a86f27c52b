// Zone floor planes with their walk masks and light maps, sectors and the
// camera that follows the player's sector, and the view-edge cursor.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Login.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/world/entity.h"
#include "client/world/iapath.h"
#include "client/world/zone.h"

namespace {

// The floor object's box in world space: its local limits through its matrix.
void FloorBox(const OBJECT* floor, VECTOR* lo, VECTOR* hi) {
    // A matrix that turns or mirrors the floor can swap its minimum and maximum corners on an
    // axis, so the transformed corners are sorted again, axis by axis. The callers rely on hi
    // minus lo not being negative.
    const VECTOR a = floor->min * floor->worldMatrix, b = floor->max * floor->worldMatrix;
    *lo = {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
    *hi = {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}

// A sector's height: the y of its object's world position.
float SectorHeight(const OBJECT* o) { return o->worldMatrix.Translation().y; }

// The shared gate for the mask functions below: it gives a plane only when the index is inside
// both the loaded count and the array, and the plane has pixels and a size. Callers can then index
// cells without further checks on the plane itself.
ZonePlane* CurrentPlane(int plane) {
    ZONE* z = CurZone;
    if (!z || !z->planes || plane < 0 || plane >= z->planeCount || plane >= kZoneMaxPlanes) return nullptr;
    ZonePlane* p = &z->planes[plane];
    return p->pixels && p->width > 0 && p->height > 0 ? p : nullptr;
}

}  // namespace

// ---- Planes ------------------------------------------------------------------------------

std::uint8_t* BuildZoneMapMask(const std::uint32_t* rgba, ZonePlane* plane) {
    // The plane's width and height must be set before the call, since they decide how many pixels
    // are read from rgba. The result is one byte per pixel from malloc, which ZonePlane::Clear
    // later gives back with free.
    if (!rgba || !plane || plane->width <= 0 || plane->height <= 0) return nullptr;
    const std::size_t count = static_cast<std::size_t>(plane->width) * static_cast<std::size_t>(plane->height);
    auto* mask = static_cast<std::uint8_t*>(std::malloc(count));
    if (!mask) return nullptr;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t p = rgba[k];
        // A pixel is walkable (0) only if all three colour bytes are below 61. So 0x3C3C3C, with
        // 60 in each, is free, while 0x003D00 is blocked because one byte reaches 61.
        mask[k] = ((p >> 16 & 0xFF) < 61 && (p >> 8 & 0xFF) < 61 && (p & 0xFF) < 61) ? 0 : 1;
    }
    // Called for the plane's origin, the low corner of the floor box; the scales it works out are
    // replaced just below.
    if (CurZone) CurZone->CalcWorldToMapMatrix(plane);
    // Cells are sized by the walkers' tenth-of-a-cell convention, not by the floor box.
    plane->scaleX = plane->scaleZ = plane->invScaleX = plane->invScaleZ = 1.0f;
    return mask;
}

// Fits the plane's picture over the floor box in x and z. A picture 128 wide over a floor 640 wide
// gets scaleX 0.2 cells per unit and invScaleX 5 units per cell. A floor or picture without extent
// gets 0 instead of a division by zero, and without a floor object the plane is left as it was.
void ZONE::CalcWorldToMapMatrix(ZonePlane* plane) {
    if (!floor) {
        LogPrintf("\nERROR: NOT FOUND SUELO OBJECT!!!!!");
        return;
    }
    LogPrintf("\nGenerando matriz de conversion mundo-mapa con objeto suelo");
    VECTOR lo, hi;
    FloorBox(floor, &lo, &hi);
    const float sx = hi.x - lo.x, sz = hi.z - lo.z;
    const float w = static_cast<float>(plane->width), h = static_cast<float>(plane->height);
    plane->scaleX = sx > 0 ? w / sx : 0.0f;
    plane->scaleZ = sz > 0 ? h / sz : 0.0f;
    plane->invScaleX = w > 0 ? sx / w : 0.0f;
    plane->invScaleZ = h > 0 ? sz / h : 0.0f;
    plane->origin = lo;
    LogPrintf("\nSize map 2D: %dx%d", plane->width, plane->height);
    LogPrintf("\nLimits map 3D: %.3f, %.3f - %.3f, %.3f", lo.x, lo.z, hi.x, hi.z);
    LogPrintf("\nSize map 3D: %.3fx%.3f", sx, sz);
    LogPrintf("\nToMap (X,Y): %.3f , %.3f", plane->scaleX, plane->scaleZ);
    LogPrintf("\nToWorld (X,Y): %.3f , %.3f", plane->invScaleX, plane->invScaleZ);
}

// Fills netFrame for positions packed into 16 bits for x and z and 8 bits for y. Slots 0 to 5 hold
// the low and high corners, 6 to 8 the size, 9 to 11 the factors from world to packed range and 12
// to 14 the way back. On a floor 1000 wide, slot 9 is 65.535 and slot 12 about 0.01526.
void ZONE::CalcWorldToNetMatrix() {
    LogPrintf("\nGenerando matriz de conversion mundo-network con objeto suelo");
    if (!floor) {
        LogPrintf("\nERROR: NOT FOUND SUELO OBJECT!!!!!");
        return;
    }
    VECTOR lo, hi;
    FloorBox(floor, &lo, &hi);
    const float size[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    const float range[3] = {65535.0f, 255.0f, 65535.0f};
    const float values[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    for (int k = 0; k < 6; ++k) netFrame[k] = values[k];
    for (int k = 0; k < 3; ++k) {
        netFrame[6 + k] = size[k];
        // A flat floor has no height to scale.
        netFrame[9 + k] = size[k] > 0 ? range[k] / size[k] : 0.0f;
        netFrame[12 + k] = size[k] > 0 ? size[k] / range[k] : 0.0f;
    }
}

// Runs once per zone: a first plane that already has pixels ends it at once. AllocateCameraArrays
// must have made both arrays before, and the dummies are looked up only if the scene is loaded.
void ZONE::LoadPlanes() {
    if (!planes || !lightMaps || planes[0].pixels) return;
    planeCount = 0;
    lightMapCount = 0;
    char path[96];
    // File numbers start at 1 and array slots at 0, so the picture numbered 1 fills planes[0]. The
    // first number without a picture ends the search, which means that planes after a gap in the
    // numbering are not loaded.
    for (int n = 1; n <= kZoneMaxPlanes; ++n) {
        std::snprintf(path, sizeof path, "GFX\\MAPS\\%s%d.MAP", name, n);
        DWORD* image = LoadPCX(path);
        if (!image) break;
        ZonePlane& plane = planes[n - 1];
        ++planeCount;
        // PcxHeader is shared by all LoadPCX calls, so the size must be read before the light map
        // is loaded further down. The limits are inclusive: 0 to 127 is a width of 128.
        plane.width = PcxHeader.xmax - PcxHeader.xmin + 1;
        plane.height = PcxHeader.ymax - PcxHeader.ymin + 1;
        plane.pixels = BuildZoneMapMask(image, &plane);
        plane.bitsPerPixel = 8;
        // The mask is a separate buffer, so the picture can go now. The light map below is
        // different: its texels are kept as the plane's pixels.
        std::free(image);
        ZonePlane& light = lightMaps[n - 1];
        if (light.pixels) continue;
        std::snprintf(path, sizeof path, "GFX\\MAPS\\%s%d_luz.pcx", name, n);
        if (DWORD* texels = LoadPCX(path)) {
            ++lightMapCount;
            light.width = PcxHeader.xmax - PcxHeader.xmin + 1;
            light.height = PcxHeader.ymax - PcxHeader.ymin + 1;
            light.pixels = texels;
            // Unlike a walk mask, a light map keeps the scales fitted to the floor box.
            CalcWorldToMapMatrix(&light);
            light.bitsPerPixel = 32;
        }
    }
    LogPrintf("\nPlanes of zone: %d", planeCount);
    LogPrintf("\nMapLights of zone: %d", lightMapCount);
    if (!scene) return;
    char pattern[16];
    for (int i = 0; i < planeCount; ++i) {
        ZonePlane& plane = planes[i];
        const int d = i + 1;
        const auto dummy = [&](const char* suffix) {
            // Dummies are named by the file number, not the slot, so planes[0] looks for "1ini*",
            // "1_ini*", "1fin*" and "1_fin*".
            std::snprintf(pattern, sizeof pattern, "%d%s", d, suffix);
            return scene->MatchDummy(pattern);
        };
        if (DUMMY* start = dummy("ini*")) {
            LogPrintf("\nDummy [inicio] of plane %d found", i);
            plane.start = start->position;
        } else if (planeCount == 1) {
            // With a single plane, a missing start or end dummy opens that side to a huge height,
            // so GetZonePlaneIndex finds plane 0 at ordinary heights. With several planes no such
            // default would tell them apart, and only a warning is logged.
            plane.start.y = -1073725440.0f;
        } else {
            LogPrintf("\nWARNING: Dummy [inicio] of plane %d not found", i);
        }
        if (DUMMY* start2 = dummy("_ini*")) {
            LogPrintf("\nDummy [_inicio] alternative of plane %d found", i);
            plane.start2 = start2->position;
            // The same bit is set by either alternative dummy, so it tells that start2 or end2 was
            // found, not which of them.
            plane.planeFlags |= 1;
        }
        if (DUMMY* end = dummy("fin*")) {
            LogPrintf("\nDummy [final] of plane %d found", i);
            plane.end = end->position;
        } else if (planeCount == 1) {
            plane.end.y = 1073725440.0f;
        } else {
            LogPrintf("\nWARNING: Dummy [final] of plane %d not found", i);
        }
        if (DUMMY* end2 = dummy("_fin*")) {
            LogPrintf("\nDummy [_final] alternative of plane %d found", i);
            plane.end2 = end2->position;
            plane.planeFlags |= 1;
        }
    }
}

// Finds the plane whose height range holds y. The start belongs to the range and the end does not,
// so a y on the border of two adjoining planes falls to the one that starts there. Where ranges
// overlap the highest index wins, and a height in no range gives 0, the same as a hit on plane 0.
int ZONE::GetZonePlaneIndex(float y) const {
    if (!planes) return 0;
    for (int i = std::min(planeCount, kZoneMaxPlanes) - 1; i >= 0; --i)
        if (planes[i].start.y <= y && y < planes[i].end.y) return i;
    return 0;
}

// A cell outside the mask, or on a plane that is not loaded, reads as 0xFF. As only 0 is walkable,
// callers see it as blocked.
std::uint8_t GetZoneMaskCell(int x, int y, int plane) {
    const ZonePlane* p = CurrentPlane(plane);
    if (!p || x < 0 || y < 0 || x >= p->width || y >= p->height) return 0xFF;
    return p->Cells()[static_cast<std::size_t>(y) * p->width + x];
}

// Moves point, given in cells, to a nearby walkable cell. It returns 0 when nothing had to be
// searched or the plane or point is missing, the search step on success and -1 when no free cell
// was met. Only the four axis arms and one diagonal are tried, so -1 does not prove that the whole
// mask is blocked.
int FindNearestFreeCell(float* point, int plane) {
    const ZonePlane* p = CurrentPlane(plane);
    if (!p || !point) return 0;
    const int w = p->width, h = p->height;
    // The clamped value is written back to the caller even if the search then finds nothing: on a
    // mask 100 wide, x 150 becomes 99.
    point[0] = std::clamp(point[0], 0.0f, static_cast<float>(w - 1));
    point[1] = std::clamp(point[1], 0.0f, static_cast<float>(h - 1));
    const int cx = static_cast<int>(point[0]), cy = static_cast<int>(point[1]);
    const auto walkable = [&](int x, int y) { return p->Cells()[static_cast<std::size_t>(y) * w + x] == 0; };
    if (walkable(cx, cy)) return 0;
    // Down, up, left, right, each exhausted once it leaves the mask.
    bool open[4] = {true, true, true, true};
    int d = 0;
    // An arm closes once it leaves the mask, so the loop ends at the latest when all four have
    // reached a border.
    for (int r = 1; open[0] || open[1] || open[2] || open[3]; ++r) {
        const int ys[2] = {cy + r, cy - r};
        for (int k = 0; k < 2; ++k) {
            if (!open[k]) continue;
            if (ys[k] < 0 || ys[k] >= h) {
                open[k] = false;
            } else if (walkable(cx, ys[k])) {
                point[1] = static_cast<float>(ys[k]);
                return r;
            }
        }
        const int xs[2] = {cx - r, cx + r};
        for (int k = 0; k < 2; ++k) {
            if (!open[2 + k]) continue;
            if (xs[k] < 0 || xs[k] >= w) {
                open[2 + k] = false;
            } else if (walkable(xs[k], cy)) {
                point[0] = static_cast<float>(xs[k]);
                return r;
            }
        }
        // The diagonal advances one cell for every four steps of the arms: step 4 tests (cx+1,
        // cy+1) and (cx-1, cy-1), step 8 the cells two away. The value returned is the step r, not
        // the distance in cells.
        if (r % 4 == 0) {
            ++d;
            for (const int s : {d, -d}) {
                const int x = cx + s, y = cy + s;
                if (x >= 0 && y >= 0 && x < w && y < h && walkable(x, y)) {
                    point[0] = static_cast<float>(x);
                    point[1] = static_cast<float>(y);
                    return r;
                }
            }
        }
    }
    return -1;
}

// Blocks a rectangle of cells by writing 0xFF, which is not the walkable 0. The part outside the
// mask is cut off: x -2 with w 5 fills columns 0 to 2. The former cell values are not kept.
void FillZoneMaskRect(int plane, int x, int y, int w, int h) {
    const ZonePlane* p = CurrentPlane(plane);
    if (!p) return;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, p->width), y1 = std::min(y + h, p->height);
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col) p->Cells()[static_cast<std::size_t>(row) * p->width + col] = 0xFF;
}

// ---- Sectors -----------------------------------------------------------------------------

int SectorIndexOf(const OBJECT* object) {
    // Lower-case names count only when they are one letter long, while an upper-case name is
    // judged by its first letter alone. So "c" and "C2" give 2, "cube" gives -1, and "Suelo" gives
    // -1 because S lies beyond O.
    if (!object || !object->name) return -1;
    unsigned char first = static_cast<unsigned char>(object->name[0]);
    if (first >= 'a' && first <= 'z' && object->name[1] == 0) first = static_cast<unsigned char>(first - 'a' + 'A');
    // Names from 'A' to 'O' are sectors; below 'A' no camera could be named.
    return first >= 'A' && first < 'P' ? first - 'A' : -1;
}

// Tests the point against each face in the object's own space, looking at x and z only. Height
// plays no part here, so callers that care about it check the sector's height themselves.
int IsPointInSector(OBJECT* object, const VECTOR& point) {
    if (!object || !object->faces) return 0;
    VECTOR local;
    object->WorldToLocal(point, local);
    const float px = local.x, pz = local.z;
    for (int f = 0; f < object->faceCount; ++f) {
        const MeshFace& face = object->faces[f];
        const VECTOR& a = face.corner[0]->position;
        const VECTOR& b = face.corner[1]->position;
        const VECTOR& c = face.corner[2]->position;
        const auto outside = [&](const VECTOR& p, const VECTOR& q) {
            // The comparison is strict, so a point exactly on an edge is still inside and
            // neighbouring faces leave no gap. The edges are walked as c, b, a, so a face wound
            // the other way round contains no point.
            return (q.z - p.z) * (p.x - px) < (q.x - p.x) * (p.z - pz);
        };
        if (!outside(c, b) && !outside(a, c) && !outside(b, a)) return 1;
    }
    return 0;
}

// Measures to the nearest vertex, not to the surface, and in the object's local units. A point in
// the middle of a large face can therefore be far from its own sector.
float SectorDistance(OBJECT* object, const VECTOR& point) {
    if (!object || !object->vertices || object->vertexCount <= 0) return kZoneFar;
    VECTOR local;
    object->WorldToLocal(point, local);
    float best = kZoneFar;
    for (int k = 0; k < object->vertexCount; ++k) best = std::fmin(best, (object->vertices[k].position - local).Length());
    return best;
}

// The first sector in scene order whose height lies strictly between yMin and yMax and which holds
// the point wins. On a miss *object becomes null, but without a scene it is left untouched, so
// callers should set it beforehand.
int ZONE::DetectSector(const VECTOR& point, float yMin, float yMax, OBJECT** object) {
    if (!scene) return -1;
    for (OBJECT* o = scene->objects; o; o = o->next) {
        const int index = SectorIndexOf(o);
        if (index < 0) continue;
        const float h = SectorHeight(o);
        if (yMin < h && h < yMax && IsPointInSector(o, point)) {
            if (object) *object = o;
            return index;
        }
    }
    if (object) *object = nullptr;
    return -1;
}

// The fallback for a point that lies in no sector: it takes the sector in the height band with the
// closest vertex. At equal distances the later object in the list replaces the earlier one.
int ZONE::detectNearSector(const VECTOR& point, float yMin, float yMax, OBJECT** object) {
    if (object) *object = nullptr;
    ClientDebugLog("%s", ">>> No sector detected, using detectNearSector ");
    if (!scene) return -1;
    int best = -1;
    float bestDistance = 0.0f;
    for (OBJECT* o = scene->objects; o; o = o->next) {
        const int index = SectorIndexOf(o);
        const float h = index < 0 ? 0.0f : SectorHeight(o);
        if (index < 0 || !(yMin < h && h < yMax)) continue;
        const float d = SectorDistance(o, point);
        ClientDebugLog("Distance sector %s : %.3f", o->name, d);
        if (best < 0 || d <= bestDistance) {
            ClientDebugLog("%s", "It's best sector");
            best = index;
            bestDistance = d;
            if (object) *object = o;
        }
    }
    return best;
}

// A sector's index is also the index of its camera, so walking into sector "C" selects camera 2.
// Once a camera is set, a step outside every sector changes nothing; the wider search runs only
// while currentCamera is still -1.
void ZONE::DetectClientSector() {
    if (!ClientEntity) return;
    const VECTOR p = ClientEntity->position;
    int s = DetectSector(p, p.y - 160.0f, p.y + 160.0f, nullptr);
    if (currentCamera == -1 && s == -1) {
        float lo = p.y - 160.0f, hi = p.y + 160.0f;
        // The height band grows by 80 on both sides per try, from 160 around the player up to 880
        // on the tenth. This prefers a sector near the player's own floor to one that is closer
        // sideways but on another level.
        for (int k = 0; k < 10 && s == -1; ++k, lo -= 80.0f, hi += 80.0f) s = detectNearSector(p, lo, hi, nullptr);
        if (s == -1) {
            ClientDebugLog("%s", "FATAL ERROR: No se detecto ningun sector, realizando busqueda total");
            s = detectNearSector(p, -kZoneFar, kZoneFar, nullptr);
        }
        if (s == -1) {
            ClientDebugLog("%s", "FATAL ERROR: No se detecto ningun sector, forzando sector 0");
            s = 0;
        }
    }
    if (s >= 0 && s < cameraCount && s != currentCamera) SetZoneCamera(s);
}

// Unlike DetectSector this sets no height limits, so where sectors lie above one another the first
// in the list is returned.
void ZONE::FindSectorAtPoint(const VECTOR& point, OBJECT** object) {
    if (!object) return;
    *object = nullptr;
    if (!scene) return;
    for (OBJECT* o = scene->objects; o; o = o->next)
        if (SectorIndexOf(o) >= 0 && IsPointInSector(o, point)) {
            *object = o;
            return;
        }
}

// ---- The view-edge cursor ----------------------------------------------------------------

void UpdateZoneEdgeCursor(const float* point) {
    ZONE* z = CurZone;
    CAMERA* camera = ActiveWorld ? ActiveWorld->currentCamera : nullptr;
    if (!z || !camera || !ClientEntity || !point || !z->planes || z->planeCount < 1) return;
    const auto shape = [](BYTE s) {
        // Setting the same shape again is skipped, so the cursor is not restarted on each call
        // while it stays over one edge.
        if (CursorShapeNumber != s) SetMouseCursor(s, 1, 0);
    };
    const auto normal = [] { SetMouseCursor(0, NormalCursorFrame, 0); };
    // The depth picture belongs to one camera, so it is used only if currentCamera is a valid
    // index; otherwise PickPoint gets null.
    BLOCK* depth = z->depthBlock && z->currentCamera >= 0 && z->currentCamera < z->cameraCount
                       ? z->depthBlock[z->currentCamera]
                       : nullptr;
    VECTOR q;
    camera->PickPoint(point[0], point[1], q, depth);
    const int plane = z->GetZonePlaneIndex(q.y), own = ClientEntity->Plane;
    // A target on another plane needs no path: shape 7 shows for a higher plane index and 11 for a
    // lower one, the same shapes that mean straight ahead and straight back further down.
    if (plane > own) return shape(7);
    if (plane < own) return shape(11);
    const ZonePlane& first = z->planes[0];
    // The mask comes from the player's own plane, while origin, scale and height for the
    // conversion are those of plane 0.
    const ZonePlane* walk = own >= 0 && own < z->planeCount && own < kZoneMaxPlanes ? &z->planes[own] : nullptr;
    const VECTOR& c = ClientEntity->position;
    const auto toGridX = [&](float x) { return (x - first.origin.x) * first.scaleX; };
    const auto toGridY = [&](float zz) {
        // Rows count against z, so z is subtracted from the mask height in tenths of a cell. With
        // 200 rows and scale 1, a point 50 units from the origin lies at 1950, which is row 195.
        return static_cast<float>(first.height) * 10.0f - (zz - first.origin.z) * first.scaleZ;
    };
    PathFindParamsRecord& params = PathFindParams;
    params.retry = 1;
    params.mask = walk ? walk->Cells() : nullptr;
    params.width = walk ? walk->width : 0;
    params.height = walk ? walk->height : 0;
    params.startX = toGridX(c.x), params.startY = toGridY(c.z);
    params.endX = toGridX(q.x), params.endY = toGridY(q.z);
    params.obstacles = nullptr;
    params.destinationRadius = 0;
    params.agentRadius = 0;
    // The end point is read back from the parameters after this call, so it must come first. The
    // zero test on the scales protects the divisions that follow.
    if (PathFindTruncate() != 0 || first.scaleX == 0 || first.scaleZ == 0) return normal();
    // The inverse of toGridX and toGridY, with the player's own height as y. A grid y of 1950 on
    // 200 rows comes back as 50 units from the origin.
    const VECTOR end{params.endX / first.scaleX + first.origin.x, c.y,
                     (static_cast<float>(first.height) * 10.0f - params.endY) / first.scaleZ + first.origin.z};
    OBJECT* sector = nullptr;
    if (z->DetectSector(end, c.y - 160.0f, c.y + 160.0f, &sector) == -1 || !sector || sector == z->currentSector)
        return normal();
    // Both points go through the view matrix before the subtraction, so its translation cancels
    // and only the direction as the camera sees it remains.
    VECTOR d = end * camera->view - c * camera->view;
    d.y = 0;
    // The angle runs from the view's positive z towards positive x, and zero length counts as
    // straight ahead. The limits lie at odd multiples of an eighth of pi, giving eight equal
    // slices. A direction along positive x is 1.5708 and picks shape 9; along negative x, -1.5708
    // becomes 4.712 and picks 5.
    float a = d.x == 0 && d.z == 0 ? 0.0f : std::atan2(d.x, d.z);
    if (a < 0) a += 6.2831853f;
    BYTE s;
    if (a >= 5.89049f || a <= 0.392699f) s = 7;
    else if (a <= 1.1781f) s = 8;
    else if (a <= 1.9635f) s = 9;
    else if (a < 2.74889f) s = 10;
    else if (a < 3.53429f) s = 11;
    else if (a < 4.31969f) s = 12;
    else if (a < 5.10509f) s = 5;
    else s = 6;
    shape(s);
}
