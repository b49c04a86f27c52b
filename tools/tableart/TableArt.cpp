#include "tools/tableart/TableArt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/roombaker/RoomFiles.h"

namespace tableart {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kW = 640, kH = 480;

struct V3 {
    float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Unit(V3 a) {
    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / l, a.y / l, a.z / l};
}

// A flat face of its own vertices (so each face lights flat), a fan of
// triangles turned so that their normal (v1 - v0) x (v2 - v0) is n.
void Face(qln::Object& o, const std::vector<qln::Vec3>& corners, qln::Vec3 n, std::int32_t material) {
    const auto base = static_cast<std::uint32_t>(o.vertices.size());
    o.vertices.insert(o.vertices.end(), corners.begin(), corners.end());
    const qln::Vec3 &a = corners[0], &b = corners[1], &c = corners[2];
    const V3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
    const V3 cr = Cross(e1, e2);
    const bool flip = cr.x * n.x + cr.y * n.y + cr.z * n.z < 0;
    for (std::uint32_t k = 1; k + 1 < corners.size(); ++k) {
        const std::uint32_t v1 = base + k, v2 = base + k + 1;
        o.polygons.push_back({{base, flip ? v2 : v1, flip ? v1 : v2}, material, {}});
    }
}

// A box from min to max in one material.
qln::Object Box(const std::string& name, qln::Vec3 lo, qln::Vec3 hi, std::int32_t material) {
    qln::Object o;
    o.name = name;
    const float X[2] = {lo.x, hi.x}, Y[2] = {lo.y, hi.y}, Z[2] = {lo.z, hi.z};
    for (int side = 0; side < 2; ++side) {
        const float sign = side ? 1.0f : -1.0f;
        Face(o, {{X[side], Y[0], Z[0]}, {X[side], Y[1], Z[0]}, {X[side], Y[1], Z[1]}, {X[side], Y[0], Z[1]}},
             {sign, 0, 0}, material);
        Face(o, {{X[0], Y[side], Z[0]}, {X[1], Y[side], Z[0]}, {X[1], Y[side], Z[1]}, {X[0], Y[side], Z[1]}},
             {0, sign, 0}, material);
        Face(o, {{X[0], Y[0], Z[side]}, {X[1], Y[0], Z[side]}, {X[1], Y[1], Z[side]}, {X[0], Y[1], Z[side]}},
             {0, 0, sign}, material);
    }
    o.min = lo;
    o.max = hi;
    o.transform = qln::Transform{};
    return o;
}

// A flat disc of sides corners between heights y0 and y1, its rim in the second material.
qln::Object Disc(const std::string& name, float radius, float y0, float y1, int sides, std::int32_t material,
                 std::int32_t rim) {
    qln::Object o;
    o.name = name;
    std::vector<qln::Vec3> top, bottom;
    for (int k = 0; k < sides; ++k) {
        const float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(sides);
        top.push_back({radius * std::cos(a), y1, radius * std::sin(a)});
        bottom.push_back({radius * std::cos(a), y0, radius * std::sin(a)});
    }
    Face(o, top, {0, 1, 0}, material);
    Face(o, bottom, {0, -1, 0}, material);
    for (int k = 0; k < sides; ++k) {
        const int j = (k + 1) % sides;
        const float a = 2 * kPi * (static_cast<float>(k) + 0.5f) / static_cast<float>(sides);
        Face(o, {bottom[k], bottom[j], top[j], top[k]}, {std::cos(a), 0, std::sin(a)}, rim);
    }
    o.min = {-radius, y0, -radius};
    o.max = {radius, y1, radius};
    o.transform = qln::Transform{};
    return o;
}

// What the table's camera sees at a pixel: the point of the table's plane and
// its distance along the view axis (false above the horizon).
bool Hit(int px, int py, float& x, float& z, float& depth) {
    const V3 eye{kCameraX, kCameraY, kCameraZ};
    const V3 f = Unit(Sub({kTargetX, kTargetY, kTargetZ}, eye));
    const V3 r = Unit(Cross({0, 1, 0}, f));
    const V3 u = Cross(f, r);
    const float t = std::tan(kCameraFov / 2);
    const float nx = ((static_cast<float>(px) + 0.5f) / (kW / 2.0f) - 1) * t;
    const float ny = (1 - (static_cast<float>(py) + 0.5f) / (kH / 2.0f)) * t * kH / kW;
    const V3 d{f.x + r.x * nx + u.x * ny, f.y + r.y * nx + u.y * ny, f.z + r.z * nx + u.z * ny};
    if (d.y >= -1e-4f) return false;
    const float s = -eye.y / d.y;
    x = eye.x + d.x * s;
    z = eye.z + d.z * s;
    depth = s;  // d is f plus a sideways part: s is the distance along f
    return true;
}

std::uint32_t Rgb(int r, int g, int b) {
    auto c = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return c(r) << 16 | c(g) << 8 | c(b);
}


}  // namespace

std::string FeltPcx(bool poker) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(kW) * kH);
    std::uint32_t seed = poker ? 7 : 3;
    for (int y = 0; y < kH; ++y)
        for (int xx = 0; xx < kW; ++xx) {
            seed = seed * 1103515245u + 12345u;
            const int grain = static_cast<int>((seed >> 16) & 15) - 8;
            float x, z, depth;
            std::uint32_t c;
            if (!Hit(xx, y, x, z, depth)) {
                c = Rgb(30 + grain / 2, 22, 18);
            } else {
                const float edge = std::fmax(std::fabs(x), std::fabs(z));
                if (edge <= kTableHalf - 18) {
                    // The felt: green for Mus, a deeper blue-green for Poker, a ring in the middle.
                    const float ring = std::fabs(std::sqrt(x * x + z * z) - 60);
                    const int lift = ring < 2 ? 25 : 0;
                    c = poker ? Rgb(18 + grain + lift, 92 + grain + lift, 80 + grain + lift)
                              : Rgb(24 + grain + lift, 110 + grain + lift, 44 + grain + lift);
                } else if (edge <= kTableHalf) {
                    const int band = static_cast<int>(std::fmod(std::fabs(x * 0.7f + z * 1.3f), 9.0f));
                    c = Rgb(120 + band * 3 + grain, 72 + band * 2, 36);
                } else {
                    c = Rgb(46 + grain / 2, 34, 28);
                }
            }
            px[static_cast<std::size_t>(y) * kW + xx] = c;
        }
    return room::EncodePcx24(kW, kH, px);
}

std::vector<std::uint8_t> FeltRla() {
    // Big-endian header, scan-line offsets bottom line first, run-length blocks:
    // three grey colour channels then the Z channel's four float bytes.
    std::vector<std::uint8_t> f(740 + 4 * kH, 0);
    auto put16 = [&](std::size_t at, int v) {
        f[at] = static_cast<std::uint8_t>((v >> 8) & 255);
        f[at + 1] = static_cast<std::uint8_t>(v & 255);
    };
    put16(10, kW - 1);
    put16(14, kH - 1);
    put16(20, 3);
    const char program[] = "tableart (Z)";
    std::memcpy(&f[400], program, sizeof program - 1);
    put16(658, 8);
    put16(662, 8);
    auto block = [&](const std::vector<std::uint8_t>& raw) {
        // Literal runs of at most 128 bytes.
        std::vector<std::uint8_t> coded;
        for (std::size_t i = 0; i < raw.size(); i += 128) {
            const std::size_t n = std::min<std::size_t>(128, raw.size() - i);
            coded.push_back(static_cast<std::uint8_t>(-static_cast<int>(n)));
            coded.insert(coded.end(), raw.begin() + static_cast<std::ptrdiff_t>(i),
                         raw.begin() + static_cast<std::ptrdiff_t>(i + n));
        }
        f.push_back(static_cast<std::uint8_t>(coded.size() >> 8));
        f.push_back(static_cast<std::uint8_t>(coded.size() & 255));
        f.insert(f.end(), coded.begin(), coded.end());
    };
    for (int k = 0; k < kH; ++k) {
        const int row = kH - 1 - k;
        const auto at = 740 + 4 * static_cast<std::size_t>(k);
        const auto offset = static_cast<std::uint32_t>(f.size());
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(offset >> (24 - 8 * i));
        for (int c = 0; c < 3; ++c) block(std::vector<std::uint8_t>(kW, 128));
        std::vector<float> z(kW);
        for (int x = 0; x < kW; ++x) {
            float hx, hz, depth;
            z[x] = Hit(x, row, hx, hz, depth) ? -depth : -6999.0f;
        }
        for (int j = 0; j < 4; ++j) {
            std::vector<std::uint8_t> plane(kW);
            for (int x = 0; x < kW; ++x) {
                std::uint32_t bits;
                std::memcpy(&bits, &z[x], 4);
                plane[x] = static_cast<std::uint8_t>(bits >> (24 - 8 * j));
            }
            block(plane);
        }
    }
    return f;
}

qln::Model Card(int value, int suit) {
    // Suit colours of the Spanish deck's marks: B green, C red, E blue, O gold.
    static const float kSuit[4][3] = {{0.1f, 0.55f, 0.15f}, {0.8f, 0.1f, 0.1f}, {0.15f, 0.25f, 0.8f}, {0.9f, 0.7f, 0.1f}};
    qln::Model m;
    char name[16];
    std::snprintf(name, sizeof name, "%d%c", value, "BCEO"[suit & 3]);
    static const char* const kSuitNames[4] = {"bastos", "copas", "espadas", "oros"};
    m.materials.push_back({0, "cara", {0.95f, 0.93f, 0.86f, 1}, {}});
    m.materials.push_back({1, kSuitNames[suit & 3], {kSuit[suit & 3][0], kSuit[suit & 3][1], kSuit[suit & 3][2], 1}, {}});
    m.materials.push_back({2, "dorso", {0.55f, 0.08f, 0.1f, 1}, {}});
    // 26 wide, 38 long, the face (y 0.8) over the back (y 0): one pip a value step along the card.
    m.objects.push_back(Box(name, {-13, 0, -19}, {13, 0.8f, 19}, 0));
    m.objects.push_back(Box(std::string(name) + "D", {-12.5f, -0.05f, -18.5f}, {12.5f, 0.0f, 18.5f}, 2));
    const int pips = value > 10 ? 3 : (value > 5 ? 2 : 1);
    for (int p = 0; p < pips; ++p) {
        const float z0 = -8.0f + 8.0f * static_cast<float>(p) - 3.0f;
        m.objects.push_back(Box(std::string(name) + "P" + std::to_string(p), {-4, 0.8f, z0}, {4, 0.95f, z0 + 6}, 1));
    }
    return m;
}

qln::Model HandDummies() {
    qln::Model m;
    m.dummies = {qln::DummyAt("1_1", -58, 0, -150), qln::DummyAt("2_1", 165, 0, -54), qln::DummyAt("3_1", 56, 0, 150),
                 qln::DummyAt("4_1", -165, 0, 54)};
    m.cameras.push_back({"C\xE1MARA01", "", {kCameraX, kCameraY + 20, kCameraZ}, 0, kCameraFov,
                         {kTargetX, kTargetY, kTargetZ}});
    return m;
}

qln::Model DeckDummies() {
    qln::Model m;
    // The own seat's place (maza 2) and the far seat's (maza 4) lie between the
    // hand and the middle, clear of the cards, the Poker stacks and the stones.
    // The Mus discard pile stands 150 left of and 100 nearer than the right
    // seat's place (maza 1), 40 over the felt: from there it shows between
    // the own hand and the stones of the middle, over neither.
    m.dummies = {qln::DummyAt("maza 1", 100, 0, 30), qln::DummyAt("maza 2", 70, 0, -45), qln::DummyAt("maza 3", -100, 0, -30),
                 qln::DummyAt("maza 4", -70, 0, 45)};
    return m;
}

qln::Model StoneDummies() {
    qln::Model m;
    m.dummies = {qln::DummyAt("Amarraco1", -110, 0, -95), qln::DummyAt("Amarraco2", 120, 0, -100),
                 qln::DummyAt("Amarraco3", 110, 0, 100), qln::DummyAt("Amarraco4", -120, 0, 100), qln::DummyAt("Amarraco5", 0, 0, 0)};
    return m;
}

qln::Model Pile() {
    qln::Model m;
    m.materials.push_back({0, "maza", {0.55f, 0.08f, 0.1f, 1}, {}});
    m.objects.push_back(Box("MAZA", {-13, 0, -19}, {13, 16, 19}, 0));
    return m;
}

qln::Model Stone() {
    qln::Model m;
    m.materials.push_back({0, "amarraco", {0.8f, 0.8f, 0.75f, 1}, {}});
    m.objects.push_back(Disc("AMARRACO", 6, 0, 3.0f, 7, 0, 0));
    return m;
}

qln::Model Coin(int kind) {
    static const char* const kNames[3] = {"bronce", "plata", "oro"};
    static const float kColour[3][3] = {{0.7f, 0.42f, 0.2f}, {0.78f, 0.8f, 0.82f}, {0.95f, 0.78f, 0.2f}};
    qln::Model m;
    const std::string name = kNames[kind % 3];
    m.materials.push_back({0, name, {kColour[kind % 3][0], kColour[kind % 3][1], kColour[kind % 3][2], 1}, {}});
    m.materials.push_back({1, name + "borde", {kColour[kind % 3][0] * 0.7f, kColour[kind % 3][1] * 0.7f,
                                               kColour[kind % 3][2] * 0.7f, 1}, {}});
    m.objects.push_back(Disc(name, 6, 0, 1.5f, 12, 0, 1));
    return m;
}

// The engine colours a mesh by its texture: every material takes a small
// plain texture of its own colour, "<material>.pcx" in the game's texture folder.
std::string Swatch(const std::array<float, 4>& c) {
    const std::uint32_t rgb = Rgb(static_cast<int>(c[0] * 255), static_cast<int>(c[1] * 255), static_cast<int>(c[2] * 255));
    return room::EncodePcx24(8, 8, std::vector<std::uint32_t>(64, rgb));
}
qln::Model Painted(qln::Model m) {
    for (qln::Material& mat : m.materials) mat.texture = mat.name + ".pcx";
    for (qln::Object& o : m.objects)
        for (qln::Polygon& p : o.polygons) p.uv = {{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}};
    return m;
}
// Every material's texture of a model, once.
bool WriteSwatches(const Sink& sink, const std::string& folder, const qln::Model& m) {
    for (const qln::Material& mat : m.materials)
        if (!sink("DATA", "DATA\\JUEGOS\\" + folder + "\\texturas\\" + mat.name + ".pcx", Swatch(mat.diffuse)))
            return false;
    return true;
}

bool WriteTableArt(const Sink& sink) {
    const auto model = [&](const std::string& folder, const std::string& file, const qln::Model& m) {
        return WriteSwatches(sink, folder, m) &&
               sink("DATA", "DATA\\JUEGOS\\" + folder + "\\" + file, qln::Write(Painted(m)));
    };
    const std::vector<std::uint8_t> rla = FeltRla();
    for (const char* game : {"Mus", "Poker"}) {
        const bool poker = std::strcmp(game, "Poker") == 0;
        const std::string folder = game;
        if (!sink("DATA", "DATA\\JUEGOS\\" + folder + "\\" + (poker ? "TapetePoker.pcx" : "TapeteMus.pcx"), FeltPcx(poker)))
            return false;
        if (!sink("DATA", "DATA\\JUEGOS\\" + folder + "\\Tapete.rla", std::string(rla.begin(), rla.end()))) return false;
        if (!model(folder, "Dummies.QLN", HandDummies()) || !model(folder, "Dummies Maza.QLN", DeckDummies()) ||
            !model(folder, "Dummies Amarracos.QLN", StoneDummies()) || !model(folder, "Maza.QLN", Pile()))
            return false;
        if (!poker && !model(folder, "amarraco.QLN", Stone())) return false;
        if (poker && (!model(folder, "bronce.QLN", Coin(0)) || !model(folder, "plata.QLN", Coin(1)) ||
                      !model(folder, "oro.QLN", Coin(2))))
            return false;
        for (int suit = 0; suit < 4; ++suit)
            for (int k = 0; k < (poker ? 13 : 10); ++k) {
                const int value = poker ? k + 1 : (k < 7 ? k + 1 : k + 3);
                char file[16];
                std::snprintf(file, sizeof file, "%d%c.QLN", value, "BCEO"[suit]);
                if (!model(folder, file, Card(value, suit))) return false;
            }
    }
    return true;
}

}  // namespace tableart
