// The sample figures: boxes skinned on the bones, animations as poses of the
// bones over the frames.

#include "tools/chargen/Figures.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>

namespace chargen {

const char* const kFigureBoneNames[kFigureBones] = {
    "bip01",           "bip01 pelvis",    "bip01 spine",   "bip01 head",    "bip01 l upperarm", "bip01 l forearm",
    "bip01 r upperarm", "bip01 r forearm", "bip01 l thigh", "bip01 l calf", "bip01 r thigh",    "bip01 r calf"};

const PixelRect kTorsoPixels{0, 0, 128, 112}, kArmPixels{0, 112, 128, 176}, kForearmPixels{0, 176, 128, 240},
    kHandPixels{0, 240, 128, 256}, kHipPixels{128, 0, 256, 40}, kThighPixels{128, 40, 256, 136},
    kCalfPixels{128, 136, 256, 224}, kShoePixels{128, 224, 256, 256};

namespace {

constexpr float kPi = 3.14159265f;
// How far a corpse lies ahead of where it stood (see the wolf's box).
constexpr float kCorpseReach = 38.0f;
constexpr int kParents[kFigureBones] = {-1, kRoot, kPelvis, kSpine, kSpine, kLeftUpperArm, kSpine, kRightUpperArm,
                                        kPelvis, kLeftThigh, kPelvis, kRightThigh};

using qln::Quat;
using qln::Vec3;

// The bones' rest places in the model.
using Skeleton = std::array<Vec3, kFigureBones>;

const Skeleton& PersonSkeleton() {
    static const Skeleton s = {{{0, 0, 0},      {0, 90, 0},     {0, 98, 0},    {0, 146, 0},
                                {18, 140, 0},   {18, 112, 0},   {-18, 140, 0}, {-18, 112, 0},
                                {8, 88, 0},     {8, 47, 0},     {-8, 88, 0},   {-8, 47, 0}}};
    return s;
}

const Skeleton& WolfSkeleton() {
    static const Skeleton s = {{{0, 0, 0},       {0, 50, 20},    {0, 52, 4},     {0, 60, -30},
                                {7, 44, -22},    {7, 22, -22},   {-7, 44, -22},  {-7, 22, -22},
                                {7, 46, 24},     {7, 22, 24},    {-7, 46, 24},   {-7, 22, 24}}};
    return s;
}

// A texture rectangle in 0..1.
struct Rect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};
Rect Pixels(const PixelRect& p, float size) {
    return {static_cast<float>(p.x0) / size, static_cast<float>(p.y0) / size, static_cast<float>(p.x1) / size,
            static_cast<float>(p.y1) / size};
}
// The left (first) or right (second) half of a rectangle.
Rect Half(Rect r, bool second) {
    const float mid = (r.u0 + r.u1) / 2;
    return second ? Rect{mid, r.v0, r.u1, r.v1} : Rect{r.u0, r.v0, mid, r.v1};
}

// A box of one bone in the model's rest frame, with a texture rectangle per
// face kind: front (-z), back (+z), the two sides and the top and bottom.
struct Piece {
    FigureBone bone;
    Vec3 lo, hi;
    int material;
    Rect front, back, side, cap;
};
Piece Uniform(FigureBone bone, Vec3 lo, Vec3 hi, int material, Rect all) { return {bone, lo, hi, material, all, all, all, all}; }

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Into the head bone's frame, turned half round about y.
Vec3 Turned(Vec3 v) { return {-v.x, v.y, -v.z}; }

// A skinned mesh of the pieces: each piece's faces get vertices of their own
// (the texture coordinates are per vertex), stored in the frame of the piece's
// bone; the bones own consecutive vertex ranges, in bone order.
qln::Model Skinned(const Skeleton& skeleton, const std::vector<Piece>& pieces, std::vector<qln::Material> materials) {
    qln::Model m;
    m.materials = std::move(materials);
    qln::Object o;
    o.name = "BODY";
    std::vector<std::vector<qln::Polygon>> byMaterial(m.materials.size());
    std::array<std::uint32_t, kFigureBones> first{}, count{};
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (int b = 0; b < kFigureBones; ++b) {
        first[b] = static_cast<std::uint32_t>(o.vertices.size());
        for (const Piece& p : pieces) {
            if (p.bone != b) continue;
            const Vec3 a = p.lo, z = p.hi;
            lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
            hi = {std::max(hi.x, z.x), std::max(hi.y, z.y), std::max(hi.z, z.z)};
            // Corners bottom-left, top-left, top-right, bottom-right as seen from
            // outside, so that (p1 - p0) x (p2 - p0) points out of the box.
            const struct {
                Vec3 c[4];
                Vec3 normal;
                Rect uv;
            } faces[6] = {
                {{{a.x, a.y, a.z}, {a.x, z.y, a.z}, {z.x, z.y, a.z}, {z.x, a.y, a.z}}, {0, 0, -1}, p.front},
                {{{z.x, a.y, z.z}, {z.x, z.y, z.z}, {a.x, z.y, z.z}, {a.x, a.y, z.z}}, {0, 0, 1}, p.back},
                {{{a.x, a.y, z.z}, {a.x, z.y, z.z}, {a.x, z.y, a.z}, {a.x, a.y, a.z}}, {-1, 0, 0}, p.side},
                {{{z.x, a.y, a.z}, {z.x, z.y, a.z}, {z.x, z.y, z.z}, {z.x, a.y, z.z}}, {1, 0, 0}, p.side},
                {{{a.x, z.y, a.z}, {a.x, z.y, z.z}, {z.x, z.y, z.z}, {z.x, z.y, a.z}}, {0, 1, 0}, p.cap},
                {{{a.x, a.y, z.z}, {a.x, a.y, a.z}, {z.x, a.y, a.z}, {z.x, a.y, z.z}}, {0, -1, 0}, p.cap},
            };
            for (const auto& f : faces) {
                const auto base = static_cast<std::uint32_t>(o.vertices.size());
                for (const Vec3& c : f.c) {
                    const Vec3 local = Sub(c, skeleton[b]);
                    o.vertices.push_back(b == kHeadBone ? Turned(local) : local);
                    o.vertexNormals.push_back(b == kHeadBone ? Turned(f.normal) : f.normal);
                }
                const Rect& r = f.uv;
                const float uv[4][2] = {{r.u0, r.v1}, {r.u0, r.v0}, {r.u1, r.v0}, {r.u1, r.v1}};
                auto& list = byMaterial[static_cast<std::size_t>(p.material)];
                list.push_back({{base, base + 1, base + 2}, p.material, {{{uv[0][0], uv[0][1]}, {uv[1][0], uv[1][1]}, {uv[2][0], uv[2][1]}}}});
                list.push_back({{base, base + 2, base + 3}, p.material, {{{uv[0][0], uv[0][1]}, {uv[2][0], uv[2][1]}, {uv[3][0], uv[3][1]}}}});
            }
        }
        count[b] = static_cast<std::uint32_t>(o.vertices.size()) - first[b];
    }
    // One run of faces a material: the mesh draws a run at a time.
    for (const auto& list : byMaterial) o.polygons.insert(o.polygons.end(), list.begin(), list.end());
    o.min = lo;
    o.max = hi;
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    for (int b = 0; b < kFigureBones; ++b) {
        qln::VertexGroup g;
        g.name = kFigureBoneNames[b];
        if (kParents[b] >= 0) g.parent = kFigureBoneNames[kParents[b]];
        g.first = first[b];
        g.count = count[b];
        const Vec3 offset = kParents[b] >= 0 ? Sub(skeleton[b], skeleton[kParents[b]]) : skeleton[b];
        g.transform.translationA = skeleton[b];
        g.transform.translationB = offset;
        if (b == kHeadBone) g.transform.rotationA = g.transform.rotationB = {0, 1, 0, 0};
        m.groups.push_back(g);
    }
    return m;
}

qln::Material MaterialOf(int number, const std::string& name, const std::string& texture) {
    qln::Material m{number, name, {1, 1, 1, 1}, {}};
    if (!texture.empty()) m.texture = texture;
    return m;
}

std::vector<Piece> PersonPieces(const PersonBuild& build, int level, int clothes, int face) {
    const float g = build.girth;
    const float shoulders = (build.woman ? 12.5f : 14.5f) * g, hips = (build.woman ? 13.0f : 11.5f) * g;
    const Rect torso = Pixels(kTorsoPixels, 256), arm = Pixels(kArmPixels, 256), forearm = Pixels(kForearmPixels, 256);
    const Rect hand = Pixels(kHandPixels, 256), hip = Pixels(kHipPixels, 256), thigh = Pixels(kThighPixels, 256);
    const Rect calf = Pixels(kCalfPixels, 256), shoe = Pixels(kShoePixels, 256);
    const Rect faceAll{0, 0, 1, 1}, hair{8 / 128.0f, 2 / 128.0f, 120 / 128.0f, 14 / 128.0f};
    const Rect chin{40 / 128.0f, 112 / 128.0f, 88 / 128.0f, 124 / 128.0f};
    const Rect torsoSide{torso.u0 + 0.2f * (torso.u1 - torso.u0), torso.v0, torso.u0 + 0.3f * (torso.u1 - torso.u0), torso.v1};
    const Rect torsoCap{torso.u0, torso.v0, torso.u1, torso.v0 + 0.1f * (torso.v1 - torso.v0)};
    std::vector<Piece> p = {
        Uniform(kPelvis, {-hips, 82, -7 * g}, {hips, 98, 7 * g}, clothes, hip),
        {kSpine, {-shoulders, 96, -8 * g}, {shoulders, 142, 8 * g}, clothes, Half(torso, false), Half(torso, true), torsoSide, torsoCap},
        {kHeadBone, {-9, 146, -10}, {9, 170, 10}, face, faceAll, hair, hair, hair},
    };
    for (const bool left : {true, false}) {
        const float s = left ? 1.0f : -1.0f, x = 18 * s, k = 8 * s;
        const FigureBone upper = left ? kLeftUpperArm : kRightUpperArm, lower = left ? kLeftForearm : kRightForearm;
        const FigureBone thighBone = left ? kLeftThigh : kRightThigh, calfBone = left ? kLeftCalf : kRightCalf;
        const float a = 3.5f * g, f = 3.0f * g, t = 5.5f * g, c = 4.5f * g;
        p.push_back(Uniform(upper, {x - a, 112, -a}, {x + a, 142, a}, clothes, Half(arm, !left)));
        p.push_back(Uniform(lower, {x - f, 86, -f}, {x + f, 112, f}, clothes, Half(forearm, !left)));
        p.push_back(Uniform(thighBone, {k - t, 47, -6 * g}, {k + t, 90, 6 * g}, clothes, Half(thigh, !left)));
        p.push_back(Uniform(calfBone, {k - c, 6, -5 * g}, {k + c, 48, 5 * g}, clothes, Half(calf, !left)));
        p.push_back(Uniform(calfBone, {k - c, 0, -13}, {k + c, 7, 5 * g}, clothes, Half(shoe, !left)));
        if (level < 2) p.push_back(Uniform(lower, {x - 2.5f, 77, -3}, {x + 2.5f, 86, 3}, clothes, Half(hand, !left)));
    }
    if (level < 2) p.push_back({kHeadBone, {-4, 139, -4}, {4, 147, 4}, clothes, Half(hand, false), Half(hand, false), Half(hand, false), chin});
    return p;
}

}  // namespace

qln::Model PersonBody(const PersonBuild& build, int level, const std::string& clothes, const std::string& face,
                      const std::string& clothesTexture, const std::string& faceTexture) {
    return Skinned(PersonSkeleton(), PersonPieces(build, level, 0, 1),
                   {MaterialOf(0, clothes, clothesTexture), MaterialOf(1, face, faceTexture)});
}

qln::Model PersonShadow(const std::string& material) {
    qln::Model m = Skinned(PersonSkeleton(), PersonPieces(PersonBuild{}, 2, 0, 0), {{0, material, {0, 0, 0, 1}, {}}});
    return m;
}

namespace {

// The wolf's picture (128 x 128): the back's fur in the top half, the legs'
// lighter fur bottom left, the face bottom right.
const Rect kFur{0, 0, 1, 0.5f}, kLegFur{0, 0.5f, 0.5f, 1}, kMuzzle{0.5f, 0.5f, 1, 1};
const Rect kFurSide{0, 0.1f, 1, 0.4f}, kDarkFur{0.1f, 0.05f, 0.3f, 0.15f}, kNose{0.7f, 0.8f, 0.8f, 0.9f};

// The wolf's head on a bone, moved by (0, dy, dz).
void WolfHeadPieces(std::vector<Piece>& p, FigureBone bone, float dy, float dz, bool ears) {
    p.push_back({bone, {-7, 56 + dy, -44 + dz}, {7, 72 + dy, -26 + dz}, 0, kMuzzle, kFur, kFurSide, kFur});
    p.push_back({bone, {-4, 56 + dy, -58 + dz}, {4, 64 + dy, -44 + dz}, 0, kNose, kFur, kFurSide, kFurSide});
    if (ears)
        for (const float x : {-4.0f, 4.0f})
            p.push_back(Uniform(bone, {x - 2, 72 + dy, -36 + dz}, {x + 2, 79 + dy, -32 + dz}, 0, kDarkFur));
}

}  // namespace

qln::Model WolfHead(const std::string& material, const std::string& texture) {
    std::vector<Piece> p;
    WolfHeadPieces(p, kRoot, -56, 35, true);
    qln::Model skinned = Skinned(Skeleton{}, p, {MaterialOf(0, material, texture)});
    qln::Model m;
    m.materials = skinned.materials;
    m.objects.push_back(skinned.objects[0]);
    m.objects[0].name = "CABEZA";
    return m;
}

qln::Model WolfBody(int level, const std::string& material, const std::string& texture) {
    const Rect &fur = kFur, &legs = kLegFur, &furSide = kFurSide, &dark = kDarkFur;
    std::vector<Piece> p = {
        {kPelvis, {-10, 40, 6}, {10, 60, 36}, 0, furSide, fur, furSide, fur},
        Uniform(kPelvis, {-2.5f, 50, 36}, {2.5f, 56, 62}, 0, dark),
        {kSpine, {-11, 38, -30}, {11, 64, 8}, 0, furSide, fur, furSide, fur},
    };
    WolfHeadPieces(p, kHeadBone, 0, 0, level < 2);
    for (const bool left : {true, false}) {
        const float x = left ? 7.0f : -7.0f;
        const FigureBone upper = left ? kLeftUpperArm : kRightUpperArm, lower = left ? kLeftForearm : kRightForearm;
        const FigureBone thighBone = left ? kLeftThigh : kRightThigh, calfBone = left ? kLeftCalf : kRightCalf;
        p.push_back(Uniform(upper, {x - 3.5f, 22, -25.5f}, {x + 3.5f, 46, -18.5f}, 0, legs));
        p.push_back(Uniform(lower, {x - 3, 0, -25}, {x + 3, 23, -19}, 0, legs));
        p.push_back(Uniform(thighBone, {x - 4, 22, 19}, {x + 4, 50, 29}, 0, legs));
        p.push_back(Uniform(calfBone, {x - 3, 0, 21}, {x + 3, 23, 27}, 0, legs));
        p.push_back(Uniform(lower, {x - 3, 0, -29}, {x + 3, 4, -24}, 0, dark));
        p.push_back(Uniform(calfBone, {x - 3, 0, 17}, {x + 3, 4, 22}, 0, dark));
    }
    qln::Model m = Skinned(WolfSkeleton(), p, {MaterialOf(0, material, texture)});
    // A lying figure's hit box reaches 3.2 times the box's forward end ahead.
    // The box runs from the trunk's front (-30, not the nose's -58) to the
    // hind legs (24, not the tail's 62): the dead wolf, carried 38 forward by
    // its death pose, lies from -96 to 24, just where its hit box does; a
    // standing wolf is still picked by its trunk and legs.
    m.objects[0].min.z = -30.0f;
    m.objects[0].max.z = 62.0f - kCorpseReach;
    return m;
}

qln::Model HeadModel(const std::string& clothes, const std::string& face, const std::string& clothesTexture,
                     const std::string& faceTexture) {
    qln::Model m;
    m.materials = {MaterialOf(0, clothes, clothesTexture), MaterialOf(1, face, faceTexture)};
    // A skinned mesh of one bone gives every face its own vertices; the head
    // model is drawn as a plain mesh, which reads them the same way.
    Skeleton at{};
    const Rect faceAll{0, 0, 1, 1}, hair{8 / 128.0f, 2 / 128.0f, 120 / 128.0f, 14 / 128.0f};
    const Rect collar = Pixels(kTorsoPixels, 256);
    const std::vector<Piece> pieces = {
        Uniform(kRoot, {-11, 0, -9}, {11, 5, 9}, 0, Half(collar, false)),
        {kRoot, {-9, 5, -10}, {9, 29, 10}, 1, faceAll, hair, hair, hair},
    };
    qln::Model skinned = Skinned(at, pieces, m.materials);
    qln::Object o = skinned.objects[0];
    o.name = "CABEZA";
    m.objects.push_back(o);
    return m;
}

qln::Model FigureModel() {
    qln::Model m;
    m.materials.push_back({0, "FIGURA", {1, 1, 1, 1}, {}});
    const Skeleton& s = PersonSkeleton();
    for (int b = 0; b < kFigureBones; ++b) {
        qln::Object o;
        o.name = kFigureBoneNames[b];
        if (kParents[b] >= 0) o.parent = kFigureBoneNames[kParents[b]];
        const Vec3 c = s[b];
        for (int k = 0; k < 8; ++k)
            o.vertices.push_back({c.x + (k & 1 ? 2.0f : -2.0f), c.y + (k & 2 ? 2.0f : 0.0f), c.z + (k & 4 ? 2.0f : -2.0f)});
        o.polygons.push_back({{0, 2, 3}, 0, {}});
        o.polygons.push_back({{0, 3, 1}, 0, {}});
        o.min = {c.x - 2, c.y, c.z - 2};
        o.max = {c.x + 2, c.y + 2, c.z + 2};
        const Vec3 offset = kParents[b] >= 0 ? Sub(c, s[kParents[b]]) : c;
        o.transform = qln::Transform{{}, c, {}, offset};
        m.objects.push_back(o);
    }
    return m;
}

// ---- Animations -------------------------------------------------------------------------------

namespace {

Quat Axis(float x, float y, float z, float angle) {
    const float s = std::sin(angle / 2);
    return {x * s, y * s, z * s, std::cos(angle / 2)};
}
Quat AboutX(float a) { return Axis(1, 0, 0, a); }
Quat AboutY(float a) { return Axis(0, 1, 0, a); }
Quat AboutZ(float a) { return Axis(0, 0, 1, a); }
Quat Mul(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// One frame's pose. Angles in radians: a positive swing (about x) carries a
// hanging limb forward; a positive spread (about z) lifts the left arm
// outwards and the right arm inwards; the spine's swing leans it back; the
// head turns about y and nods about x (positive: down).
struct Pose {
    float swing[kFigureBones] = {};
    float spread[kFigureBones] = {};
    float twist[kFigureBones] = {};
    Vec3 root{};
    Quat rootTurn{};
};

enum class Kind { Idle, Walk, Back, Turn, Sit, Sleep, Rise, Death, Strike, Shoot, Dodge, Guard, Gesture, Wave, Bow, Pick, Hurt };

Kind KindOf(const std::string& n) {
    auto starts = [&n](const char* s) { return n.rfind(s, 0) == 0; };
    auto ends = [&n](const std::string& s) { return n.size() >= s.size() && n.compare(n.size() - s.size(), s.size(), s) == 0; };
    if (ends("muerte")) return Kind::Death;
    if (ends("esquiva")) return Kind::Dodge;
    if (starts("estatico")) return Kind::Idle;
    if (n == "andar" || n == "correr" || n == "corrersow" || n == "andarherido") return Kind::Walk;
    if (n == "andaratras") return Kind::Back;
    if (n == "giraI" || n == "giraD") return Kind::Turn;
    if (starts("sentado")) return Kind::Sit;
    if (n == "dormir") return Kind::Sleep;
    if (n == "levantarse") return Kind::Rise;
    if (starts("combatestatico")) return Kind::Guard;
    if (starts("cuerpoacuerpo") || starts("armablanca") || starts("golpecontundente")) return Kind::Strike;
    if (n == "disparopistola") return Kind::Shoot;
    if (n == "disparoimpacto") return Kind::Hurt;
    if (n == "saludo") return Kind::Wave;
    if (n == "reverencia") return Kind::Bow;
    if (n == "coger" || n == "loot") return Kind::Pick;
    return Kind::Gesture;
}

float Smooth(float t) { return t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t); }

// Legs and arms in a stride of phase p and size k (1 a walk).
void Stride(Pose& s, float p, float k) {
    const float legs = 0.45f * k, knees = 0.7f * k, arms = 0.4f * k;
    s.swing[kLeftThigh] = legs * std::sin(p);
    s.swing[kRightThigh] = -legs * std::sin(p);
    s.swing[kLeftCalf] = -knees * (0.5f - 0.5f * std::cos(p + 0.8f)) * (std::sin(p + 0.8f) < 0 ? 1.0f : 0.3f);
    s.swing[kRightCalf] = -knees * (0.5f + 0.5f * std::cos(p + 0.8f)) * (std::sin(p + 0.8f) > 0 ? 1.0f : 0.3f);
    s.swing[kLeftUpperArm] = -arms * std::sin(p);
    s.swing[kRightUpperArm] = arms * std::sin(p);
    s.swing[kLeftForearm] = s.swing[kRightForearm] = 0.25f + 0.2f * k;
    s.twist[kSpine] = 0.08f * k * std::sin(p);
}

Pose PoseAt(Kind kind, const std::string& name, int index, float t, int frame) {
    Pose s;
    const float cycle = 2 * kPi * t;
    const float bell = std::sin(kPi * t);  // 0 at both ends, 1 in the middle
    switch (kind) {
        case Kind::Idle: {
            const float k = 1.0f + static_cast<float>(index % 3);
            s.twist[kHeadBone] = 0.4f * std::sin(cycle * k);
            s.swing[kHeadBone] = 0.1f * std::sin(cycle);
            s.spread[kSpine] = 0.04f * std::sin(cycle);
            s.swing[kLeftUpperArm] = 0.1f * std::sin(cycle);
            s.swing[kRightUpperArm] = -0.1f * std::sin(cycle);
            s.spread[kLeftUpperArm] = 0.12f, s.spread[kRightUpperArm] = -0.12f;
            s.swing[kLeftForearm] = s.swing[kRightForearm] = 0.2f + 0.1f * std::sin(cycle);
            break;
        }
        case Kind::Walk: {
            const bool run = name == "correr" || name == "corrersow", hurt = name == "andarherido";
            Stride(s, cycle, run ? 1.6f : hurt ? 0.6f : 1.0f);
            if (run) s.swing[kLeftForearm] = s.swing[kRightForearm] = 1.2f, s.swing[kSpine] = -0.15f;
            if (hurt) s.swing[kSpine] = -0.3f, s.swing[kRightUpperArm] = 0.5f, s.swing[kRightForearm] = 1.2f;
            s.root.y = (run ? 3.0f : 1.5f) * std::cos(2 * cycle) - (run ? 3.0f : 1.5f);
            break;
        }
        case Kind::Back:
            Stride(s, -cycle, 0.8f);
            break;
        case Kind::Turn:
            Stride(s, 2 * cycle, 0.35f);
            break;
        case Kind::Sit:
        case Kind::Rise: {
            const float k = kind == Kind::Sit ? 1.0f : 1.0f - Smooth(t * 1.3f);
            s.swing[kLeftThigh] = s.swing[kRightThigh] = 1.5707963f * k;
            s.swing[kLeftCalf] = s.swing[kRightCalf] = -1.5707963f * k;
            s.swing[kLeftUpperArm] = s.swing[kRightUpperArm] = 0.35f * k;
            s.swing[kLeftForearm] = s.swing[kRightForearm] = 0.9f * k + 0.2f;
            s.twist[kHeadBone] = kind == Kind::Sit ? 0.3f * std::sin(cycle) : 0.0f;
            s.root.y = -42.0f * k;
            break;
        }
        case Kind::Sleep:
            // On the back with the head ahead (-z): a lying figure's hit box reaches forward.
            s.rootTurn = Mul(AboutY(kPi), AboutX(1.5707963f));
            s.root.y = 9.0f;
            s.swing[kLeftThigh] = 0.3f, s.swing[kLeftCalf] = -0.6f;
            s.spread[kLeftUpperArm] = 0.3f, s.spread[kRightUpperArm] = -0.3f;
            s.swing[kSpine] = 0.03f * std::sin(cycle);  // breathing
            break;
        case Kind::Death: {
            // Struck, then down on the side over the first part; the pose is held from there on.
            // The wolf's trunk comes to lie on the model's centre line and reaches
            // forward (-z), where a corpse's hit box lies: the roll carries the
            // trunk's height (y 38..64) to x -64..-38, hence the shift by 51.
            const float fall = Smooth(static_cast<float>(frame) / 18.0f);
            s.rootTurn = AboutZ(1.5707963f * fall);
            s.root = {51.0f * fall, 12.0f * fall, -kCorpseReach * fall};
            s.swing[kSpine] = 0.25f * std::sin(kPi * std::min(1.0f, static_cast<float>(frame) / 18.0f));
            s.spread[kLeftUpperArm] = 0.9f * fall, s.spread[kRightUpperArm] = -0.5f * fall;
            s.swing[kLeftForearm] = s.swing[kRightForearm] = 0.6f * fall;
            s.swing[kLeftThigh] = 0.5f * fall, s.swing[kLeftCalf] = -0.9f * fall;
            s.swing[kRightThigh] = 0.15f * fall;
            s.swing[kHeadBone] = 0.3f * fall;
            break;
        }
        case Kind::Guard:
        case Kind::Strike:
        case Kind::Shoot:
        case Kind::Dodge:
        case Kind::Hurt: {
            // The fighting stance: fists up, knees bent, bobbing.
            s.swing[kLeftUpperArm] = s.swing[kRightUpperArm] = 0.7f;
            s.swing[kLeftForearm] = s.swing[kRightForearm] = 1.6f + 0.15f * std::sin(2 * cycle);
            s.swing[kLeftThigh] = 0.35f, s.swing[kLeftCalf] = -0.45f;
            s.swing[kRightThigh] = -0.2f, s.swing[kRightCalf] = -0.3f;
            s.twist[kSpine] = 0.2f;
            s.root.y = -3.0f + 1.5f * std::cos(2 * cycle);
            if (kind == Kind::Strike) {
                s.swing[kRightUpperArm] = 0.7f + 1.0f * bell - 0.6f * std::sin(2 * kPi * t) * (t < 0.5f ? 1.0f : 0.0f);
                s.swing[kRightForearm] = 1.6f - 1.4f * bell;
                s.twist[kSpine] = 0.2f - 0.5f * bell;
            } else if (kind == Kind::Shoot) {
                s.swing[kRightUpperArm] = 1.5f - 0.3f * std::max(0.0f, std::sin(kPi * (t - 0.3f) / 0.3f)) * (t > 0.3f && t < 0.6f ? 1.0f : 0.0f);
                s.swing[kRightForearm] = 0.1f;
            } else if (kind == Kind::Dodge) {
                s.spread[kSpine] = 0.45f * bell;
                s.swing[kSpine] = 0.2f * bell;
            } else if (kind == Kind::Hurt) {
                s.swing[kSpine] = 0.35f * bell;
                s.swing[kHeadBone] = -0.3f * bell;
            }
            break;
        }
        case Kind::Wave:
            s.spread[kRightUpperArm] = -2.5f * Smooth(3 * t) * Smooth(3 * (1 - t));
            s.spread[kRightForearm] = -0.5f * std::sin(3 * cycle) * bell;
            s.twist[kHeadBone] = -0.2f * bell;
            break;
        case Kind::Bow:
            s.swing[kSpine] = -0.8f * bell;
            s.swing[kHeadBone] = 0.3f * bell;
            s.swing[kRightUpperArm] = 0.4f * bell, s.swing[kRightForearm] = 1.2f * bell;
            break;
        case Kind::Pick:
            s.swing[kSpine] = -0.9f * bell;
            s.swing[kLeftThigh] = s.swing[kRightThigh] = 0.6f * bell;
            s.swing[kLeftCalf] = s.swing[kRightCalf] = -1.0f * bell;
            s.swing[kRightUpperArm] = 1.0f * bell, s.swing[kLeftUpperArm] = 0.4f * bell;
            s.root.y = -14.0f * bell;
            break;
        case Kind::Gesture: {
            const float k = 1.0f + static_cast<float>(index % 2);
            s.swing[kLeftUpperArm] = 0.35f + 0.3f * std::sin(cycle * k);
            s.swing[kRightUpperArm] = 0.35f + 0.3f * std::sin(cycle * k + 1.5f);
            s.swing[kLeftForearm] = 0.9f + 0.4f * std::sin(cycle * 2);
            s.swing[kRightForearm] = 0.9f + 0.4f * std::cos(cycle * 2);
            s.twist[kHeadBone] = 0.25f * std::sin(cycle);
            s.swing[kHeadBone] = 0.1f * std::sin(2 * cycle);
            break;
        }
    }
    return s;
}

}  // namespace

qln::Model FigureAnimation(const std::string& name, int index) {
    qln::Model m;
    m.animationOnly = true;
    const Kind kind = KindOf(name);
    const bool walk = name == "andar" || name == "correr" || name == "corrersow" || name == "andarherido";
    const bool back = name == "andaratras";
    const bool turnLeft = name == "giraI", turnRight = name == "giraD";
    // The slashing death is long enough for a corpse's pose (held at frame 80).
    const bool slashDeath = name == "armablancamuerte";
    const int frames = walk || back ? 24 : turnLeft || turnRight ? 24 : slashDeath ? 90 : 20 + index % 10;
    const float stride = name == "correr" || name == "corrersow" ? 6.0f : 3.0f;
    const Skeleton& skeleton = PersonSkeleton();
    std::vector<Pose> poses;
    for (int f = 0; f < frames; ++f)
        poses.push_back(PoseAt(kind, name, index, static_cast<float>(f) / static_cast<float>(frames), f));
    for (int b = 0; b < kFigureBones; ++b) {
        qln::Object o;
        o.name = kFigureBoneNames[b];
        if (kParents[b] >= 0) o.parent = kFigureBoneNames[kParents[b]];
        const Vec3 offset = kParents[b] >= 0 ? Sub(skeleton[b], skeleton[kParents[b]]) : skeleton[b];
        o.transform = qln::Transform{{}, skeleton[b], {}, offset};
        for (int f = 0; f < frames; ++f) {
            const Pose& s = poses[static_cast<std::size_t>(f)];
            qln::Key k;
            k.translation = offset;
            if (b == kRoot) {
                k.translation = s.root;
                if (walk) k.translation.z = -stride * static_cast<float>(f);
                if (back) k.translation.z = stride * static_cast<float>(f);
                k.rotation = s.rootTurn;
                // A turn goes a whole circle: the client turns a figure by the
                // animation's yaw, taken as a full turn at its last frame. The
                // loader leaves the last key out (a loop's last key repeats its
                // first), so the circle closes at the key before it.
                const float turn = 2.0f * kPi * static_cast<float>(f) / static_cast<float>(frames - 2);
                if (turnLeft) k.rotation = AboutY(turn);
                if (turnRight) k.rotation = AboutY(-turn);
            } else if (b == kHeadBone) {
                // Turned half round, as its rest; a nod is about its own x, which the turn reverses.
                k.rotation = Mul(AboutX(-s.swing[b]), AboutY(kPi + s.twist[b]));
            } else {
                k.rotation = Mul(Mul(AboutX(s.swing[b]), AboutZ(s.spread[b])), AboutY(s.twist[b]));
            }
            o.keys.push_back(k);
        }
        m.objects.push_back(o);
    }
    return m;
}

}  // namespace chargen
