/*
 * Builds small character models in code and writes them as QLN files: a body of four rings carried
 * by a chain of bones, motions for that chain, and a flat square shadow. Body and Motion share the
 * tables of bone names and heights, so a motion's objects match the body's vertex groups by name
 * and, for the same height h, by distance from the parent.
 */
#include "character_models.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

namespace character {

const char* const kBoneNames[kBones] = {"bip01", "bip01 Spine", "bip01 Head"};

namespace {

// Ring heights and half widths as parts of the height: feet, waist, shoulders, top.
constexpr float kRingY[4] = {0.0f, 0.5f, 0.85f, 1.0f};
constexpr float kRingHalfWidth[4] = {0.12f, 0.15f, 0.18f, 0.08f};
constexpr float kHalfDepth = 0.08f;
// Where each bone stands above the model's origin.
constexpr float kBoneY[kBones] = {0.0f, 0.5f, 0.85f};
// The ring each bone's vertices start with, and how many rings it owns.
constexpr int kFirstRing[kBones] = {0, 2, 3};
// The rings must run on from bone to bone without a gap, since Body stores vertices in bone order
// but its polygons find them by ring number.
constexpr int kRings[kBones] = {2, 1, 1};

// Turns about y for axis 1, about z for any other value.
qln::Quat AboutAxis(int axis, float angle) {
    qln::Quat q{0, 0, 0, std::cos(angle / 2)};
    (axis == 1 ? q.y : q.z) = std::sin(angle / 2);
    return q;
}

}  // namespace

qln::Model Body(float h, float red, float green, float blue) {
    qln::Model m;
    m.materials.push_back({0, "PIEL", {red, green, blue, 1}, {}});
    qln::Object o;
    o.name = "CUERPO";
    // Each bone's vertices are stored in its own frame (the bone's height taken off).
    for (int b = 0; b < kBones; ++b)
        for (int r = kFirstRing[b]; r < kFirstRing[b] + kRings[b]; ++r)
            for (int k = 0; k < 4; ++k)
                o.vertices.push_back({(k & 1 ? 1.0f : -1.0f) * kRingHalfWidth[r] * h, (kRingY[r] - kBoneY[b]) * h,
                                      (k & 2 ? 1.0f : -1.0f) * kHalfDepth * h});
    const auto at = [](int ring, int corner) { return static_cast<std::uint32_t>(4 * ring + corner); };
    for (int r = 0; r < 3; ++r) {
        // Corner bit 0 picks the x side and bit 1 the z side, so the way round a ring is 0, 1, 3,
        // 2; plain counting would cross the diagonal.
        static const int sides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
        for (const auto& s : sides) {
            o.polygons.push_back({{at(r, s[0]), at(r, s[1]), at(r + 1, s[1])}, 0, {}});
            o.polygons.push_back({{at(r, s[0]), at(r + 1, s[1]), at(r + 1, s[0])}, 0, {}});
        }
    }
    o.polygons.push_back({{at(0, 0), at(0, 2), at(0, 3)}, 0, {}});
    o.polygons.push_back({{at(0, 0), at(0, 3), at(0, 1)}, 0, {}});
    o.polygons.push_back({{at(3, 0), at(3, 1), at(3, 3)}, 0, {}});
    o.polygons.push_back({{at(3, 0), at(3, 3), at(3, 2)}, 0, {}});
    // Bounds in the model's space, not the bones' frames; 0.18 repeats the widest ring's half
    // width.
    o.min = {-0.18f * h, 0, -kHalfDepth * h};
    o.max = {0.18f * h, h, kHalfDepth * h};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    for (int b = 0; b < kBones; ++b) {
        qln::VertexGroup g;
        g.name = kBoneNames[b];
        if (b) g.parent = kBoneNames[b - 1];
        g.first = static_cast<std::uint32_t>(4 * kFirstRing[b]);
        g.count = static_cast<std::uint32_t>(4 * kRings[b]);
        // Measured from the parent, not the origin: for h = 2 the bones get 0, 1 and 0.7.
        g.transform.translationB = {0, (kBoneY[b] - (b ? kBoneY[b - 1] : 0.0f)) * h, 0};
        m.groups.push_back(g);
    }
    return m;
}

qln::Model Motion(float h, int frames, float sway, float yaw) {
    qln::Model m;
    m.animationOnly = true;
    for (int b = 0; b < kBones; ++b) {
        qln::Object o;
        o.name = kBoneNames[b];
        if (b) o.parent = kBoneNames[b - 1];
        o.transform = qln::Transform{};
        const float rise = (kBoneY[b] - (b ? kBoneY[b - 1] : 0.0f)) * h;
        for (int f = 0; f < frames; ++f) {
            // Reaches 1 on the last frame; a single frame stays at 0, which avoids dividing by
            // zero.
            const float t = frames > 1 ? static_cast<float>(f) / static_cast<float>(frames - 1) : 0.0f;
            qln::Quat q;
            // The first bone turns steadily up to yaw while the second swings once to each side: 5
            // frames give it 0, sway, 0, -sway, 0. The last keeps the default rotation.
            if (b == 0) q = AboutAxis(1, yaw * t);
            else if (b == 1) q = AboutAxis(2, sway * std::sin(6.2831853f * t));
            o.keys.push_back({q, {0, rise, 0}});
        }
        m.objects.push_back(o);
    }
    return m;
}

qln::Model BlobShadow(float side) {
    qln::Model m;
    m.materials.push_back({0, "Sombra", {1, 1, 1, 1}, {}});
    qln::Object o;
    o.name = "SHADOW";
    const float s = side / 2;
    o.vertices = {{-s, 0, -s}, {s, 0, -s}, {s, 0, s}, {-s, 0, s}};
    o.polygons = {{{0, 2, 1}, 0, {}}, {{0, 3, 2}, 0, {}}};
    o.min = {-s, 0, -s};
    o.max = {s, 0, s};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    return m;
}

// Paths are relative to the working directory. The three levels get the same body and differ only
// in file name.
void WriteCharacterFiles(const std::string& set, float height) {
    std::filesystem::create_directories("DATA/BOTS");
    std::filesystem::create_directories("GFX/FX");
    for (int level = 0; level < 3; ++level)
        qln::WriteFile(Body(height, 0.8f, 0.6f, 0.4f), "DATA/BOTS/" + set + "_" + std::to_string(level) + ".QLN");
    qln::WriteFile(Body(height, 1, 1, 1), "GFX/FX/BIPSHADOW.QLN");
    qln::WriteFile(BlobShadow(height * 0.5f), "GFX/FX/SHADOW.QLN");
}

}  // namespace character
