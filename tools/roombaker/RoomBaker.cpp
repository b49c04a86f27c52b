#include "tools/roombaker/RoomBaker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "tools/roombaker/RoomFiles.h"

namespace room {

namespace {

constexpr float kPi = 3.14159265358979f;
// Largest side of one flat-shaded tile of a rendered surface.
constexpr float kTileSize = 20.0f;
// Height over a floor within which a box blocks walking.
constexpr float kBodyHeight = 150.0f;
// Where a door's dummies stand, in front of the doorway on the room's side.
constexpr float kDoorDummyDistance = 50.0f, kDoorFacingDistance = 120.0f, kDoorSectorDepth = 80.0f;
constexpr float kDoorThickness = 6.0f;
constexpr int kDoorSwingFrames = 30, kDoorOpenFrames = 30;

Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Normalised(Vec3 a) {
    const float l = Length(a);
    return l > 0 ? Scale(a, 1.0f / l) : a;
}

// A flat four-cornered surface whose corners turn so that (p1 - p0) x (p2 - p0)
// points to the side it is seen from: the engine draws that side only, and the
// client's sector test takes such floors for containing.
struct Quad {
    Vec3 p[4];
    Vec3 normal;
    int material = 0;
    bool checkered = false;
};

Quad MakeQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward, int material) {
    // The diagonals give the turn even when two corners coincide (a triangle).
    Quad q{{a, b, c, d}, {}, material};
    if (Dot(Cross(Sub(c, a), Sub(d, b)), outward) < 0) std::swap(q.p[1], q.p[3]);
    q.normal = Normalised(Cross(Sub(q.p[2], q.p[0]), Sub(q.p[3], q.p[1])));
    return q;
}

Quad FloorQuad(float x0, float z0, float x1, float z1, float y00, float y01, float y11, float y10, int material) {
    return MakeQuad({x0, y00, z0}, {x0, y01, z1}, {x1, y11, z1}, {x1, y10, z0}, {0, 1, 0}, material);
}

Quad PieceQuad(const FloorPiece& f) {
    Quad q = FloorQuad(f.x0, f.z0, f.x1, f.z1, f.HeightAt(f.x0, f.z0), f.HeightAt(f.x0, f.z1), f.HeightAt(f.x1, f.z1),
                       f.HeightAt(f.x1, f.z0), f.material);
    q.checkered = true;
    return q;
}

// The six faces of a box, seen from outside.
std::vector<Quad> BoxQuads(Vec3 lo, Vec3 hi, int material) {
    const auto at = [&](int i) { return Vec3{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}; };
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    static const Vec3 outward[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    std::vector<Quad> quads;
    for (int f = 0; f < 6; ++f)
        quads.push_back(MakeQuad(at(faces[f][0]), at(faces[f][1]), at(faces[f][2]), at(faces[f][3]), outward[f], material));
    return quads;
}

// Everything a camera sees: the floor pieces and the boxes (sector objects, dummies
// and doors are not part of the picture; the client draws the doors itself).
std::vector<Quad> VisibleQuads(const Room& r) {
    std::vector<Quad> quads;
    for (const FloorPiece& f : r.floors) {
        quads.push_back(PieceQuad(f));
        if (!f.rise) continue;
        // The two sides of a ramp down to its low end, as triangles (a doubled corner).
        const float lo = std::min(f.y0, f.y1);
        if (f.rise == 'x' || f.rise == 'X') {
            for (const float z : {f.z0, f.z1})
                quads.push_back(MakeQuad({f.x0, lo, z}, {f.x0, f.HeightAt(f.x0, z), z}, {f.x1, f.HeightAt(f.x1, z), z},
                                         {f.x1, lo, z}, {0, 0, z == f.z0 ? -1.0f : 1.0f}, f.material));
        } else {
            for (const float x : {f.x0, f.x1})
                quads.push_back(MakeQuad({x, lo, f.z0}, {x, f.HeightAt(x, f.z0), f.z0}, {x, f.HeightAt(x, f.z1), f.z1},
                                         {x, lo, f.z1}, {x == f.x0 ? -1.0f : 1.0f, 0, 0}, f.material));
        }
    }
    for (const Box& b : r.boxes) {
        const std::vector<Quad> box = BoxQuads(b.lo, b.hi, b.material);
        quads.insert(quads.end(), box.begin(), box.end());
    }
    return quads;
}

}  // namespace

Vec3 LightAt(const Room& r, Vec3 point, Vec3 normal) {
    Vec3 l{r.ambient.r / 255.0f, r.ambient.g / 255.0f, r.ambient.b / 255.0f};
    const float sun = std::max(0.0f, -Dot(normal, Normalised(r.sunDirection)));
    l = Add(l, Scale(Vec3{r.sun.r / 255.0f, r.sun.g / 255.0f, r.sun.b / 255.0f}, sun));
    for (const Light& light : r.lights) {
        const Vec3 to = Sub(light.position, point);
        const float d = Length(to);
        if (d <= 0) continue;
        const float k = std::max(0.0f, 1.0f - d / light.radius) * std::max(0.0f, Dot(normal, Scale(to, 1.0f / d)));
        l = Add(l, Scale(Vec3{light.colour.r / 255.0f, light.colour.g / 255.0f, light.colour.b / 255.0f}, k));
    }
    return l;
}

namespace {

std::uint32_t Rgb(Vec3 c) {
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)); };
    return byte(c.x) << 16 | byte(c.y) << 8 | byte(c.z);
}

// A QLN object of world-space quads, stored around a pivot at its bottom centre
// (the client reads a sector's height from its position). Corners at the same place
// are one vertex, so faces that meet share their edges.
qln::Object MeshObject(const std::string& name, const std::vector<Quad>& quads) {
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const Quad& q : quads)
        for (const Vec3& p : q.p) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    const Vec3 pivot{(lo.x + hi.x) / 2, lo.y, (lo.z + hi.z) / 2};
    qln::Object o;
    o.name = name;
    o.pivot = pivot;
    o.min = Sub(lo, pivot);
    o.max = Sub(hi, pivot);
    o.transform = qln::Transform{{}, pivot, {}, pivot};
    std::map<std::tuple<float, float, float>, std::uint32_t> index;
    const auto vertex = [&](Vec3 p) {
        const auto key = std::make_tuple(p.x, p.y, p.z);
        const auto it = index.find(key);
        if (it != index.end()) return it->second;
        const auto i = static_cast<std::uint32_t>(o.vertices.size());
        o.vertices.push_back(Sub(p, pivot));
        index.emplace(key, i);
        return i;
    };
    for (const Quad& q : quads) {
        std::uint32_t v[4];
        for (int i = 0; i < 4; ++i) v[i] = vertex(q.p[i]);
        o.polygons.push_back({{v[0], v[1], v[2]}, q.material, {{{0, 0}, {0, 1}, {1, 1}}}});
        o.polygons.push_back({{v[0], v[2], v[3]}, q.material, {{{0, 0}, {1, 1}, {1, 0}}}});
    }
    return o;
}

// The bottom rectangle of a flat object at height y, seen from above.
Quad FlatQuad(float x0, float z0, float x1, float z1, float y) { return FloorQuad(x0, z0, x1, z1, y, y, y, y, 0); }

Vec3 DoorPoint(const Door& d, float distance) {
    return {d.base.x + d.IntoX() * distance, d.base.y, d.base.z + d.IntoZ() * distance};
}

// The door's sector object: the floor in front of the doorway, on the room's side.
Quad DoorSector(const Door& d) {
    const Vec3 a = DoorPoint(d, 0), b = DoorPoint(d, kDoorSectorDepth);
    const float half = d.width / 2;
    const bool alongX = d.IntoZ() != 0;  // the doorway spans x when the room lies along z
    const float x0 = std::min(a.x, b.x) - (alongX ? half : 0), x1 = std::max(a.x, b.x) + (alongX ? half : 0);
    const float z0 = std::min(a.z, b.z) - (alongX ? 0 : half), z1 = std::max(a.z, b.z) + (alongX ? 0 : half);
    return FlatQuad(x0, z0, x1, z1, d.base.y);
}

qln::Quat AboutY(float angle) { return {0, std::sin(angle / 2), 0, std::cos(angle / 2)}; }

std::string Number(int n) { return std::to_string(n); }

// The part of a convex polygon in front of the camera's near plane (view-space z
// at least nearZ), corners in the same turn.
std::vector<Vec3> ClipInFront(const std::vector<Vec3>& polygon, const MATRIX& view, float nearZ) {
    const auto depth = [&](Vec3 p) { return (VECTOR{p.x, p.y, p.z} * view).z - nearZ; };
    std::vector<Vec3> kept;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec3 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const float da = depth(a), db = depth(b);
        if (da >= 0) kept.push_back(a);
        if ((da >= 0) != (db >= 0)) kept.push_back(Add(a, Scale(Sub(b, a), da / (da - db))));
    }
    return kept;
}

}  // namespace

FloorBox FloorBoxOf(const Room& room) {
    FloorBox b{1e30f, 1e30f, -1e30f, -1e30f};
    for (const FloorPiece& f : room.floors) {
        b.x0 = std::min(b.x0, f.x0), b.z0 = std::min(b.z0, f.z0);
        b.x1 = std::max(b.x1, f.x1), b.z1 = std::max(b.z1, f.z1);
    }
    b.width = static_cast<int>(std::ceil((b.x1 - b.x0) / kCellSize));
    b.height = static_cast<int>(std::ceil((b.z1 - b.z0) / kCellSize));
    return b;
}

std::string DoorLeafName(int style, char side) { return Number(style) + side + "hoja"; }

qln::Model SceneModel(const Room& r) {
    qln::Model m;
    for (std::size_t i = 0; i < r.materials.size(); ++i) {
        const Colour& c = r.materials[i].colour;
        m.materials.push_back({static_cast<std::int32_t>(i), r.materials[i].name,
                               {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f}, {}});
    }
    std::vector<Quad> floor;
    for (const FloorPiece& f : r.floors) floor.push_back(PieceQuad(f));
    m.objects.push_back(MeshObject("Suelo", floor));
    for (const Box& b : r.boxes) m.objects.push_back(MeshObject(b.name, BoxQuads(b.lo, b.hi, b.material)));
    for (const Sector& s : r.sectors)
        m.objects.push_back(MeshObject(std::string(1, s.letter), {FlatQuad(s.x0, s.z0, s.x1, s.z1, s.y)}));
    for (const Door& d : r.doors) m.objects.push_back(MeshObject("p" + d.code, {DoorSector(d)}));
    for (const Dummy& d : r.dummies) m.dummies.push_back({d.name, "", d.position, {}});
    for (const Door& d : r.doors) {
        m.dummies.push_back({"p" + d.code, "", DoorPoint(d, kDoorDummyDistance), {}});
        m.dummies.push_back({"_p" + d.code, "", DoorPoint(d, kDoorFacingDistance), {}});
    }
    for (const Camera& c : r.cameras)
        m.cameras.push_back({std::string(1, c.letter), "", c.position, 0.0f, c.fovDegrees * kPi / 180.0f, c.target});
    for (const Light& l : r.lights) {
        qln::Light q;
        q.name = l.name;
        q.position = l.position;
        q.colour = {l.colour.r / 255.0f, l.colour.g / 255.0f, l.colour.b / 255.0f, 1.0f};
        q.radiusB = l.radius;
        m.lights.push_back(q);
    }
    return m;
}

std::string DoorTextureName() { return "PUERTA_MADERA.PCX"; }

Image DoorTexture() {
    // Vertical planks of a few browns with dark joints, two cross boards and
    // the nail heads on them.
    constexpr int kSize = 64;
    Image image{kSize, kSize, std::vector<std::uint32_t>(kSize * kSize)};
    static const int planks[4][3] = {{128, 86, 50}, {112, 74, 42}, {136, 94, 56}, {120, 80, 46}};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int* c = planks[x / 16];
            const int grain = ((x * 5 + y * 2) % 9 == 0) ? -14 : ((y + x / 16 * 7) % 13 == 0 ? -8 : 0);
            int r = c[0] + grain, g = c[1] + grain, b = c[2] + grain / 2;
            const bool cross = (y >= 10 && y < 16) || (y >= 48 && y < 54);
            if (cross) r = 98, g = 64, b = 36;
            if (x % 16 == 0 || (cross && (y == 10 || y == 53))) r = 52, g = 34, b = 20;
            if (cross && x % 16 == 8 && (y == 13 || y == 51)) r = g = b = 40;
            image.pixels[static_cast<std::size_t>(y) * kSize + x] =
                static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
        }
    return image;
}

qln::Model DoorModel(const Door& d) {
    qln::Model m;
    m.materials.push_back({0, "PUERTA", {0.45f, 0.3f, 0.18f, 1.0f}, "GFX\\TEXTURAS\\" + DoorTextureName()});
    // Looking from the room through the door, "right" is (f.z, 0, -f.x) with f = -into.
    const Vec3 right{-d.IntoZ(), 0, d.IntoX()};
    const float hand = d.side == 'D' ? 1.0f : -1.0f;
    const Vec3 hinge = Add(d.base, Scale(right, hand * d.width / 2));
    const Vec3 across = Scale(right, -hand);  // from the hinge across the doorway
    const Vec3 into{d.IntoX(), 0, d.IntoZ()};
    // The leaf around the hinge: a box from the hinge across the doorway, so that a
    // swing about the leaf's own y axis turns it on its hinge.
    const Vec3 a = Scale(into, -kDoorThickness / 2), b = Add(Scale(across, d.width), Scale(into, kDoorThickness / 2));
    const Vec3 lo{std::min(a.x, b.x), 0, std::min(a.z, b.z)}, hi{std::max(a.x, b.x), d.height, std::max(a.z, b.z)};
    const std::vector<Quad> quads = BoxQuads(lo, hi, 0);
    qln::Object leaf;
    leaf.name = DoorLeafName(d.style, d.side);
    // Every face has corners of its own, so each carries the planks whole: the
    // texture across the face's width and up its height.
    for (const Quad& q : quads) {
        const auto base = static_cast<std::uint32_t>(leaf.vertices.size());
        for (const Vec3& p : q.p) leaf.vertices.push_back(p);
        float uv[4][2];
        const bool flat = std::fabs(q.normal.y) > 0.5f;
        for (int i = 0; i < 4; ++i) {
            const Vec3& p = q.p[i];
            const float along = std::fabs(across.x) > 0.5f ? (p.x - lo.x) / (hi.x - lo.x) : (p.z - lo.z) / (hi.z - lo.z);
            uv[i][0] = flat || std::fabs(Dot(q.normal, into)) > 0.5f ? along : (i == 1 || i == 2 ? 0.1f : 0.0f);
            uv[i][1] = flat ? 0.5f : 1.0f - p.y / d.height;
        }
        leaf.polygons.push_back({{base, base + 1, base + 2}, 0, {{{uv[0][0], uv[0][1]}, {uv[1][0], uv[1][1]}, {uv[2][0], uv[2][1]}}}});
        leaf.polygons.push_back({{base, base + 2, base + 3}, 0, {{{uv[0][0], uv[0][1]}, {uv[2][0], uv[2][1]}, {uv[3][0], uv[3][1]}}}});
    }
    // Stored around the hinge.
    leaf.min = lo;
    leaf.max = hi;
    leaf.pivot = hinge;
    leaf.transform = qln::Transform{{}, hinge, {}, hinge};
    m.objects.push_back(leaf);
    return m;
}

qln::Model DoorTemplate(int pattern) {
    static const Vec3 roomSide[4] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
    const Vec3 r = roomSide[pattern & 3];
    qln::Model m;
    m.materials.push_back({0, "BARRERA", {1, 1, 1, 1}, {}});
    const Vec3 across{std::fabs(r.z), 0, std::fabs(r.x)};
    const Vec3 lo = Sub(Scale(across, -40), Scale(r, 3)), hi = Add(Add(Scale(across, 40), Scale(r, 3)), {0, 10, 0});
    m.objects.push_back(MeshObject("barrera", BoxQuads({std::min(lo.x, hi.x), 0, std::min(lo.z, hi.z)},
                                                       {std::max(lo.x, hi.x), 10, std::max(lo.z, hi.z)}, 0)));
    const auto dummy = [&](const std::string& name, float distance) {
        m.dummies.push_back({name, "", Scale(r, distance), {}});
    };
    // Leaving: stand inside, facing the door; entering: start in the doorway,
    // facing into the room.
    dummy("pivot", 0);
    dummy("salir", 60);
    dummy("_salir", 10);
    dummy("entrar", -30);
    dummy("_entrar", 60);
    for (int k = 1; k <= 5; ++k) dummy("In" + Number(k), -15.0f * static_cast<float>(k));
    return m;
}

qln::Model DoorAnimation(int style, char side) {
    qln::Model m;
    m.animationOnly = true;
    qln::Object o;
    o.name = DoorLeafName(style, side);
    o.max = {1, 1, 1};
    o.transform = qln::Transform{};
    // The client's three parts of a door animation: it opens in frames 0..29,
    // stands open in 30..59 (where it is held) and closes from frame 60.
    const float swing = (side == 'D' ? -1.0f : 1.0f) * kPi / 2;
    for (int f = 0; f < kDoorSwingFrames; ++f)
        o.keys.push_back({AboutY(swing * static_cast<float>(f) / (kDoorSwingFrames - 1)), {0, 0, 0}});
    for (int f = 0; f < kDoorOpenFrames; ++f) o.keys.push_back({AboutY(swing), {0, 0, 0}});
    for (int f = kDoorSwingFrames - 1; f >= 0; --f)
        o.keys.push_back({AboutY(swing * static_cast<float>(f) / (kDoorSwingFrames - 1)), {0, 0, 0}});
    m.objects.push_back(o);
    return m;
}

Image WalkMask(const Room& r, int plane) {
    const FloorBox box = FloorBoxOf(r);
    Image image{box.width, box.height, std::vector<std::uint32_t>(static_cast<std::size_t>(box.width) * box.height)};
    for (int row = 0; row < box.height; ++row)
        for (int col = 0; col < box.width; ++col) {
            // The cell's centre; row 0 lies at the largest z.
            const float x = box.x0 + kCellSize * (static_cast<float>(col) + 0.5f);
            const float z = box.z0 + kCellSize * (static_cast<float>(box.height - row) - 0.5f);
            bool walkable = false;
            for (const FloorPiece& f : r.floors) {
                if (f.plane != plane || x < f.x0 || x > f.x1 || z < f.z0 || z > f.z1) continue;
                const float h = f.HeightAt(x, z);
                walkable = std::none_of(r.boxes.begin(), r.boxes.end(), [&](const Box& b) {
                    return x > b.lo.x && x < b.hi.x && z > b.lo.z && z < b.hi.z && b.lo.y < h + kBodyHeight &&
                           b.hi.y > h + 1.0f;
                });
                if (walkable) break;
            }
            image.pixels[static_cast<std::size_t>(row) * box.width + col] = walkable ? 0x000000 : 0xFFFFFF;
        }
    return image;
}

Image LightMap(const Room& r, int plane) {
    const FloorBox box = FloorBoxOf(r);
    float planeHeight = 0;
    for (const FloorPiece& f : r.floors)
        if (f.plane == plane) {
            planeHeight = f.y0;
            break;
        }
    Image image{box.width, box.height, std::vector<std::uint32_t>(static_cast<std::size_t>(box.width) * box.height)};
    const float cellX = (box.x1 - box.x0) / static_cast<float>(box.width);
    const float cellZ = (box.z1 - box.z0) / static_cast<float>(box.height);
    // The client reads texel (col, row) at its corner nearest the floor box's
    // (x0, z1) and blends towards the next texels, so each is lit at that corner.
    for (int row = 0; row < box.height; ++row)
        for (int col = 0; col < box.width; ++col) {
            const float x = box.x0 + cellX * static_cast<float>(col);
            const float z = box.z1 - cellZ * static_cast<float>(row);
            float y = planeHeight;
            for (const FloorPiece& f : r.floors)
                if (f.plane == plane && x >= f.x0 && x <= f.x1 && z >= f.z0 && z <= f.z1) y = f.HeightAt(x, z);
            image.pixels[static_cast<std::size_t>(row) * box.width + col] = Rgb(LightAt(r, {x, y, z}, {0, 1, 0}));
        }
    return image;
}

bool RenderCamera(const Room& r, const Camera& camera, CameraImage* out, const std::function<void(WORLD&)>& addModels) {
    if (!CurrentVideo || !D3DDevice || !Video3D.zBuffer) return false;
    // The render world is the current one only while it lives.
    struct KeepActiveWorld {
        WORLD* saved = ActiveWorld;
        ~KeepActiveWorld() { ActiveWorld = saved; }
    } keep;
    WORLD world;
    world.materialLibrary = MemNew<MATLIB>("roombaker", __LINE__);  // untextured: every slot empty
    world.ambient[1] = world.ambient[2] = world.ambient[3] = 255;  // colours are lit by the baker
    // The camera as the client loads it from the scene model: the field of view
    // goes through the file's radians and the loader's conversion.
    const auto vector = [](Vec3 v) { return VECTOR{v.x, v.y, v.z}; };
    CAMERA* view = world.NewCamera(vector(camera.position), vector(camera.target));
    if (!view) return false;
    const float radians = camera.fovDegrees * kPi / 180.0f;
    view->fov = radians * 0.15915494f * 360.0f;
    view->UpdateFocal();
    view->Update();
    world.SetCamera(view);

    auto* scene = MemNew<COMPLEX>("roombaker", __LINE__);
    scene->name = StrDup(r.name.c_str());
    scene->flags = COMPLEX_ACTIVE;
    world.AddComplex(scene);
    // Each surface in tiles of one flat colour, lit at the tile's centre. The
    // engine's meshes are not clipped, so tiles are cut at the near plane here.
    for (const Quad& q : VisibleQuads(r)) {
        const Vec3 u = Sub(q.p[3], q.p[0]), v = Sub(q.p[1], q.p[0]);
        const int nu = std::clamp(static_cast<int>(std::ceil(Length(u) / kTileSize)), 1, 64);
        const int nv = std::clamp(static_cast<int>(std::ceil(Length(v) / kTileSize)), 1, 64);
        const auto at = [&](int i, int j) {
            return Add(q.p[0], Add(Scale(u, static_cast<float>(i) / nu), Scale(v, static_cast<float>(j) / nv)));
        };
        const Colour& base = r.materials[q.material].colour;
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j) {
                const std::vector<Vec3> tile =
                    ClipInFront({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)}, view->view, r.nearZ);
                if (tile.size() < 3) continue;
                const int n = static_cast<int>(tile.size());
                OBJECT* o = scene->NewObject("tile", n, n - 2);
                if (!o) return false;
                for (const Vec3& p : tile) o->AddVertex(p.x, p.y, p.z);
                for (int k = 1; k + 1 < n; ++k) o->AddFace(0, k, k + 1);
                CStaticObj::Done(*o, 4);
                o->flags &= ~OBJECT_HIGHLIGHT;  // no engine sun: the tile colour is the whole light
                const Vec3 light = LightAt(r, Scale(Add(at(i, j), at(i + 1, j + 1)), 0.5f), q.normal);
                const float shade = q.checkered && ((i + j) & 1) ? 0.88f : 1.0f;
                o->SetColor(COLOR(std::min(1.0f, base.r / 255.0f * light.x * shade),
                                  std::min(1.0f, base.g / 255.0f * light.y * shade),
                                  std::min(1.0f, base.b / 255.0f * light.z * shade), 1.0f));
            }
    }

    if (addModels) addModels(world);

    CurrentVideo->SaveViewport();
    CurrentVideo->SetViewport(0, 0, static_cast<float>(kImageWidth), static_cast<float>(kImageHeight), r.nearZ, r.farZ);
    Video3D.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                  static_cast<DWORD>(r.backdrop.r << 16 | r.backdrop.g << 8 | r.backdrop.b), 1.0f, 0);
    world.BeginRender();
    world.RenderComplexes();
    world.EndRender();
    CurrentVideo->RestoreViewport();
    world.Delete();

    DDSURFACEDESC2 colour{}, depth{};
    colour.dwSize = depth.dwSize = sizeof(DDSURFACEDESC2);
    IDirectDrawSurface7* back = CurrentVideo->backBlock.surface;
    if (!back || FAILED(back->Lock(nullptr, &colour, DDLOCK_WAIT, nullptr))) return false;
    if (FAILED(Video3D.zBuffer->Lock(nullptr, &depth, DDLOCK_WAIT, nullptr))) {
        back->Unlock(nullptr);
        return false;
    }
    const bool rgb555 = colour.ddpfPixelFormat.dwGBitMask == 0x3E0;
    out->rgb.resize(static_cast<std::size_t>(kImageWidth) * kImageHeight * 3);
    out->depth.resize(static_cast<std::size_t>(kImageWidth) * kImageHeight);
    for (int y = 0; y < kImageHeight; ++y) {
        const auto* c = reinterpret_cast<const std::uint16_t*>(static_cast<const BYTE*>(colour.lpSurface) + y * colour.lPitch);
        const auto* z = reinterpret_cast<const std::uint16_t*>(static_cast<const BYTE*>(depth.lpSurface) + y * depth.lPitch);
        for (int x = 0; x < kImageWidth; ++x) {
            // The middle of each 16-bit colour's range, so that the JPEG's small errors
            // come back to the same 16-bit colour in the client.
            const int red = rgb555 ? c[x] >> 10 & 31 : c[x] >> 11, green = rgb555 ? c[x] >> 5 & 31 : c[x] >> 5 & 63;
            std::uint8_t* p = &out->rgb[(static_cast<std::size_t>(y) * kImageWidth + x) * 3];
            p[0] = static_cast<std::uint8_t>(red << 3 | 4);
            p[1] = static_cast<std::uint8_t>(rgb555 ? green << 3 | 4 : green << 2 | 2);
            p[2] = static_cast<std::uint8_t>((c[x] & 31) << 3 | 4);
            out->depth[static_cast<std::size_t>(y) * kImageWidth + x] = z[x];
        }
    }
    Video3D.zBuffer->Unlock(nullptr);
    back->Unlock(nullptr);
    return true;
}

bool BakeRoom(const Room& r, const FileSink& sink, std::string* error) {
    const auto put = [&](const std::string& pack, const std::string& name, const std::string& bytes) {
        if (bytes.empty() || !sink(pack, name, bytes)) {
            *error = "cannot write " + name;
            return false;
        }
        return true;
    };
    const std::string& R = r.name;
    const std::string scenePrefix = r.scenePack == "GFX" ? "" : r.scenePack + "\\";
    if (!put(r.scenePack, scenePrefix + "GFX\\HSC\\" + R + ".QLN", qln::Write(SceneModel(r)))) return false;
    for (const ExtraModel& x : r.extras) {
        qln::Model m;
        const Colour& c = r.materials[static_cast<std::size_t>(x.material)].colour;
        m.materials.push_back({0, r.materials[static_cast<std::size_t>(x.material)].name,
                               {static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
                                static_cast<float>(c.b) / 255.0f, 1.0f},
                               {}});
        m.objects.push_back(MeshObject("P" + x.name, BoxQuads(x.lo, x.hi, 0)));
        if (!put(r.scenePack, scenePrefix + "GFX\\HSC\\" + x.name + ".QLN", qln::Write(m))) return false;
    }
    for (std::size_t i = 0; i < r.cameras.size(); ++i) {
        // Files of camera n = index + 1; the cameras are taken by letter.
        const auto camera = std::find_if(r.cameras.begin(), r.cameras.end(),
                                         [i](const Camera& c) { return c.letter == static_cast<char>('A' + i); });
        CameraImage image;
        if (!RenderCamera(r, *camera, &image)) {
            *error = "cannot render camera " + std::string(1, camera->letter) + " of " + R;
            return false;
        }
        JpegOptions jpeg;
        jpeg.fullChroma = true;
        const std::string n = Number(static_cast<int>(i) + 1);
        if (!put("GFX", "GFX\\FONDOS\\" + R + n + ".JPG", EncodeJpeg(image.rgb, kImageWidth, kImageHeight, jpeg)) ||
            !put("GFX", "GFX\\RLA\\" + R + n + ".RLZ", EncodeRlz(kImageWidth, kImageHeight, image.depth)))
            return false;
    }
    for (int plane = 1; plane <= r.PlaneCount(); ++plane) {
        const Image mask = WalkMask(r, plane), light = LightMap(r, plane);
        const std::string n = Number(plane);
        if (!put("GFX", "GFX\\MAPS\\" + R + n + ".MAP", EncodePcx24(mask.width, mask.height, mask.pixels)) ||
            !put("GFX", "GFX\\MAPS\\" + R + n + "_luz.pcx", EncodePcx24(light.width, light.height, light.pixels)))
            return false;
    }
    for (const Door& d : r.doors)
        if (!put("GFX", "GFX\\HSCPUERTAS\\" + R + "puerta" + Number(d.number) + ".QLN", qln::Write(DoorModel(d))))
            return false;
    return true;
}

bool BakeDoorStyles(int lastStyle, const FileSink& sink, std::string* error) {
    const Image planks = DoorTexture();
    if (!sink("GFX", "GFX\\TEXTURAS\\" + DoorTextureName(), EncodePcx24(planks.width, planks.height, planks.pixels))) {
        if (error) *error = "cannot write the door texture";
        return false;
    }
    static const char* const kPatterns[4] = {"pn", "ps", "pe", "po"};
    for (int s = 0; s <= lastStyle; ++s) {
        for (int p = 0; p < 4; ++p) {
            const std::string name = "GFX\\HSCPUERTAS\\plantilla_" + std::string(kPatterns[p]) + "_" + Number(s) + ".QLN";
            if (!sink("GFX", name, qln::Write(DoorTemplate(p)))) {
                *error = "cannot write " + name;
                return false;
            }
        }
        for (const char side : {'I', 'D'}) {
            const std::string name = std::string("DATA\\ANIMACIONES\\PUERTA_") + (side == 'I' ? "IZQDA_" : "DRCHA_") +
                                     Number(s) + ".QLN";
            if (!sink("DATA", name, qln::Write(DoorAnimation(s, side)))) {
                *error = "cannot write " + name;
                return false;
            }
        }
    }
    return true;
}

}  // namespace room
