// The sample game's effect art.

#include "tools/fxart/FxArt.h"

#include <cmath>
#include <cstdint>

namespace fxart {

namespace {

// Builds small models, animations and pictures in memory and hands their finished bytes to the
// caller's sink. WriteFxArt drives it: models are made as qln::Model values and serialised by
// qln::Write, while pictures are put together byte by byte as TGA or BMP strings. Flat effects
// come from one ring builder, which the blood shapes then retexture from above. The builders share
// no changing state, so their order matters only in WriteFxArt, where the first failed write stops
// the ones after it.
constexpr float kPi = 3.14159265f;

// Low byte first, as TGA and BMP headers need: 0x1234 is appended as 34 12. Bits above the
// sixteenth are dropped.
void Put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, so the four bytes also come out in little-endian order.
void Put32(std::string& s, unsigned v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// The model's one material textured by file, mapped from above over its x/z extent.
qln::Model Textured(qln::Model m, const std::string& file) {
    // Needs a model that already has a material; the others, if present, keep their textures.
    m.materials[0].texture = file;
    for (qln::Object& o : m.objects) {
        // Both extents are divisors below, so an object must have a width and a depth in its box.
        // FlatRing gives 2 * outer for both.
        const float w = o.max.x - o.min.x, d = o.max.z - o.min.z;
        for (qln::Polygon& p : o.polygons)
            for (int k = 0; k < 3; ++k) {
                const qln::Vec3& v = o.vertices[p.corner[static_cast<std::size_t>(k)]];
                // Replaces the coordinates FlatRing set per side, so that one picture spans the
                // whole shape. With a radius of 8, x = -8 gives 0, the centre 0.5 and x = 8 gives
                // 1.
                p.uv[static_cast<std::size_t>(k)] = {(v.x - o.min.x) / w, (v.z - o.min.z) / d};
            }
    }
    return m;
}

}  // namespace

// Makes a flat ring at y = 0, or a filled polygon when inner is 0. It takes at least 3 sides to
// enclose an area; few sides give triangles and squares, many an apparent circle.
qln::Model FlatRing(const std::string& name, int sides, float inner, float outer, float r, float g, float b) {
    qln::Model m;
    m.materials.push_back({0, name, {r, g, b, 1}, {}});
    qln::Object o;
    o.name = name;
    // Corner k of the outer ring is vertex 2k, of the inner ring 2k + 1.
    for (int k = 0; k < sides; ++k) {
        const float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(sides);
        o.vertices.push_back({outer * std::cos(a), 0, outer * std::sin(a)});
        o.vertices.push_back({inner * std::cos(a), 0, inner * std::sin(a)});
    }
    const auto uv = [](float u, float v) { return std::array<float, 2>{u, v}; };
    for (int k = 0; k < sides; ++k) {
        const auto o0 = static_cast<std::uint32_t>(2 * k), i0 = o0 + 1;
        // The remainder closes the ring: with 8 sides the last k is 7, whose vertices 14 and 15
        // join on to 0 and 1 instead of running past the list.
        const auto o1 = static_cast<std::uint32_t>(2 * ((k + 1) % sides)), i1 = o1 + 1;
        // Faces look up (+y): corners counter-clockwise seen from above.
        o.polygons.push_back({{o0, i0, o1}, 0, {uv(0, 0), uv(0, 1), uv(1, 0)}});
        // With inner 0 the inner corners coincide in the centre, so this second triangle would
        // have no area; one triangle a side then fills the shape.
        if (inner > 0) o.polygons.push_back({{i0, i1, o1}, 0, {uv(0, 1), uv(1, 1), uv(1, 0)}});
    }
    // The box is the full circle's square, not the tightest fit: a triangle's x really starts at
    // -outer / 2. This keeps the ring's centre at the middle of the texture in Textured.
    o.min = {-outer, 0, -outer};
    o.max = {outer, 0, outer};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    return m;
}

// A small octagon of radius 1 carrying one dummy at the centre and count dummies on a circle of
// radius reach around it.
qln::Model PickupTemplate(float reach, int count) {
    qln::Model m = FlatRing("PLANTILLA", 8, 0, 1, 1, 1, 1);
    m.dummies.push_back(qln::DummyAt("objetini", 0, 0, 0));
    for (int n = 1; n <= count; ++n) {
        // Names count from 1 but angles from 0, so the first dummy lies on +x. Reach 50 and count
        // 4 give (50, 0), (0, 50), (-50, 0) and (0, -50) in x and z. A count of 0 skips the loop
        // and so the division.
        const float a = 2 * kPi * static_cast<float>(n - 1) / static_cast<float>(count);
        m.dummies.push_back(qln::DummyAt("objetdestino" + std::to_string(n), reach * std::cos(a), 0, reach * std::sin(a)));
    }
    return m;
}

qln::Model Rat() {
    qln::Model m;
    m.materials.push_back({0, "RATA", {0.35f, 0.3f, 0.27f, 1}, {}});
    qln::Object o;
    o.name = "RATA";
    // Nose 0, then the back's four corners: left and right on the floor, left and
    // right up; then the tail's tip.
    o.vertices = {{0, 2, -14}, {-4, 0, 6}, {4, 0, 6}, {-3, 6, 6}, {3, 6, 6}, {0, 1, 18}};
    // The first six triangles close the body, wound to face outwards. The tail is a single flat
    // triangle listed in both windings, so it shows from above and below when back faces are
    // culled.
    o.polygons = {{{0, 3, 4}, 0, {}}, {{0, 1, 3}, 0, {}}, {{0, 4, 2}, 0, {}}, {{0, 2, 1}, 0, {}},
                  {{1, 2, 4}, 0, {}}, {{1, 4, 3}, 0, {}}, {{3, 4, 5}, 0, {}}, {{4, 3, 5}, 0, {}}};
    // Typed in by hand from the vertices above; change both together, and the copy in RatRun.
    o.min = {-4, 0, -14};
    o.max = {4, 6, 18};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    return m;
}

// One position key a frame for the object name Rat uses. The animation itself carries the rat
// forward along -z, the way its nose points, and lifts it by 1 on odd frames. Ten frames of step 2
// end at z = -18.
qln::Model RatRun(int frames, float step) {
    qln::Model m;
    m.animationOnly = true;
    qln::Object o;
    o.name = "RATA";
    o.max = {4, 6, 18};
    o.transform = qln::Transform{};
    for (int f = 0; f < frames; ++f)
        o.keys.push_back({qln::Quat{}, {0, f % 2 ? 1.0f : 0.0f, -step * static_cast<float>(f)}});
    m.objects.push_back(o);
    return m;
}

// An 18-byte TGA header followed by size * size pixels of four bytes: a round drop whose alpha
// fades towards the rim.
std::string DropTexture(int size) {
    std::string s;
    s += '\0';                // no image id
    s += '\0';                // no colour map
    s += '\x02';              // true colour, uncompressed
    s.append(5, '\0');        // colour map spec
    Put16(s, 0), Put16(s, 0);  // origin
    Put16(s, static_cast<unsigned>(size)), Put16(s, static_cast<unsigned>(size));
    s += '\x20';  // 32 bits a pixel
    s += '\x08';  // 8 alpha bits, bottom-up
    // The centre lies between pixels for an even size: 7.5 for 16.
    const float c = (static_cast<float>(size) - 1) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Dividing by c + 0.5 puts distance 1 at the picture's edge. For size 16 the divisor
            // is 8, so a corner pixel gets about 1.33 and becomes fully transparent.
            const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / (c + 0.5f);
            const float a = d >= 1 ? 0 : 1 - d * d;
            s += '\0';                                                    // blue
            s += '\0';                                                    // green
            // Red falls from near 220 in the middle to 120 at the rim; the test keeps it at 120 in
            // the corners, where 1 - d is negative.
            s += static_cast<char>(static_cast<int>(120 + 100 * (1 - d > 0 ? 1 - d : 0)));  // red
            s += static_cast<char>(static_cast<int>(255 * a));           // alpha
        }
    return s;
}

// Same header and alpha fade as DropTexture, but one flat colour throughout, so the drop's shape
// lies in the alpha alone. The components must be 0 to 255, as each is stored in one byte.
std::string TintedDropTexture(int size, int r, int g, int b) {
    std::string s;
    s += '\0';
    s += '\0';
    s += '\x02';
    s.append(5, '\0');
    Put16(s, 0), Put16(s, 0);
    Put16(s, static_cast<unsigned>(size)), Put16(s, static_cast<unsigned>(size));
    s += '\x20';
    s += '\x08';
    const float c = (static_cast<float>(size) - 1) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / (c + 0.5f);
            const float a = d >= 1 ? 0 : 1 - d * d;
            s += static_cast<char>(b), s += static_cast<char>(g), s += static_cast<char>(r);
            s += static_cast<char>(static_cast<int>(255 * a));
        }
    return s;
}

qln::Model Hen() {
    qln::Model m;
    m.materials.push_back({0, "GALLINA", {0.95f, 0.92f, 0.85f, 1}, {}});
    qln::Object o;
    o.name = "GALLINA";
    // Beak 0, the body's four corners (floor left and right, back left and
    // right), then the tail's tip raised behind.
    o.vertices = {{0, 22, -14}, {-9, 0, 4}, {9, 0, 4}, {-7, 24, 4}, {7, 24, 4}, {0, 30, 16}};
    // The same triangles as the rat's, two-sided tail included, so the vertices must keep that
    // order: front tip, floor pair, upper pair, tail tip.
    o.polygons = {{{0, 3, 4}, 0, {}}, {{0, 1, 3}, 0, {}}, {{0, 4, 2}, 0, {}}, {{0, 2, 1}, 0, {}},
                  {{1, 2, 4}, 0, {}}, {{1, 4, 3}, 0, {}}, {{3, 4, 5}, 0, {}}, {{4, 3, 5}, 0, {}}};
    o.min = {-9, 0, -14};
    o.max = {9, 30, 16};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    return m;
}

// Moves the whole hen, which is one object: two frames down, two frames raised by 2. Twelve frames
// hold three full rounds, so a repeat joins on without a break in the rhythm.
qln::Model HenPeck(int frames) {
    qln::Model m;
    m.animationOnly = true;
    qln::Object o;
    o.name = "GALLINA";
    o.max = {9, 30, 16};
    o.transform = qln::Transform{};
    for (int f = 0; f < frames; ++f) o.keys.push_back({qln::Quat{}, {0, f % 4 < 2 ? 0.0f : 2.0f, 0}});
    m.objects.push_back(o);
    return m;
}

namespace {

// The 54-byte header of a bottom-up 24-bit BMP image of width x height.
std::string BmpHeader(int width, int height) {
    // BMP rows are padded to a multiple of four bytes: 41 pixels take 123 bytes and become 124,
    // while 32 pixels take 96 and stay so. The pixel writers below must pad by the same rule, or
    // the sizes given here are wrong.
    const int row = (width * 3 + 3) & ~3;
    std::string s = "BM";
    Put32(s, static_cast<unsigned>(54 + row * height));
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, static_cast<unsigned>(width));
    // A positive height marks the rows as stored from the bottom up.
    Put32(s, static_cast<unsigned>(height));
    Put16(s, 1), Put16(s, 24);
    Put32(s, 0), Put32(s, static_cast<unsigned>(row * height));
    // 2835 pixels a metre is about 72 dots an inch; the two zeros mean no palette.
    Put32(s, 2835), Put32(s, 2835), Put32(s, 0), Put32(s, 0);
    return s;
}

}  // namespace

std::string SplatBitmap(int size) {
    const int row = (size * 3 + 3) & ~3;
    std::string s = BmpHeader(size, size);
    const float c = (static_cast<float>(size) - 1) / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = static_cast<float>(x) - c, dy = static_cast<float>(y) - c;
            // The cosine of five times the angle gives five lobes, reaching between 0.45 and 0.95
            // of c. For size 32 that is about 7 to 14.7 pixels, so the outermost pixels stay
            // white.
            const float reach = c * (0.7f + 0.25f * std::cos(5 * std::atan2(dy, dx)));
            const bool blot = std::hypot(dx, dy) <= reach;
            const unsigned char px[3] = {static_cast<unsigned char>(blot ? 20 : 255),
                                         static_cast<unsigned char>(blot ? 10 : 255),
                                         static_cast<unsigned char>(blot ? 120 : 255)};  // blue, green, red
            s.append(reinterpret_cast<const char*>(px), 3);
        }
        s.append(static_cast<std::size_t>(row - size * 3), '\0');
    }
    return s;
}

std::string IconBitmap(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    const int row = (width * 3 + 3) & ~3;
    std::string s = BmpHeader(width, height);
    const float cx = (static_cast<float>(width) - 1) / 2, cy = (static_cast<float>(height) - 1) / 2;
    // Taken from the height, so the disc suits pictures at least as wide as they are high: height
    // 30 gives a radius of 10.5.
    const float radius = static_cast<float>(height) * 0.35f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const bool disc = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy) <= radius;
            unsigned char px[3] = {255, 0, 255};  // magenta: the colour key (blue, green, red)
            // The frame is tested first and so wins wherever a disc would reach the border.
            if (frame) px[0] = px[1] = px[2] = 255;
            else if (disc) px[0] = b, px[1] = g, px[2] = r;
            s.append(reinterpret_cast<const char*>(px), 3);
        }
        s.append(static_cast<std::size_t>(row - width * 3), '\0');
    }
    return s;
}

bool WriteFxArt(const Sink& sink) {
    // Serialises a model for the GFX pack; the animals go to the DATA pack and so call sink
    // directly.
    const auto model = [&](const std::string& name, const qln::Model& m) { return sink("GFX", name, qln::Write(m)); };
    bool ok = model("GFX\\FX\\MARCAS.QLN", FlatRing("MARCAS", 16, 14, 18, 0.2f, 1, 0.3f)) &&
              model("GFX\\FX\\CLICK.QLN", FlatRing("CLICK", 16, 8, 12, 1, 1, 0.2f)) &&
              model("GFX\\FX\\FIGHT.QLN", FlatRing("FIGHT", 4, 10, 16, 1, 0.1f, 0.1f)) &&
              model("GFX\\FX\\ARROW.QLN", FlatRing("ARROW", 3, 0, 14, 0.5f, 0.5f, 1)) &&
              model("GFX\\FX\\ESTRELLA.QLN", FlatRing("ESTRELLA", 5, 4, 12, 1, 0.9f, 0.2f)) &&
              model("GFX\\HSC\\OCTOGONO.QLN", FlatRing("OCTOGONO", 8, 0, 30, 1, 1, 1)) &&
              model("GFX\\HSC\\PlantillaCoger.QLN", PickupTemplate(50, 4)) &&
              sink("GFX", "GFX\\TEXTURAS\\GOTASANGRE.TGA", DropTexture(16));
    // Five blots that grow with n: 6 sides and radius 8 for the first, 10 sides and radius 16 for
    // the last. They share the one picture written next.
    for (int n = 1; ok && n <= 5; ++n)
        ok = model("GFX\\FX\\SANGRE" + std::to_string(n) + ".QLN",
                   Textured(FlatRing("sangre", 5 + n, 0, 6 + 2 * static_cast<float>(n), 1, 1, 1), "SANGRE.BMP"));
    ok = ok && sink("GFX", "GFX\\TEXTURAS\\SANGRE.BMP", SplatBitmap(32));
    ok = ok && sink("GFX", "GFX\\ANIM2D\\palanca.pcx", LeverStrip());
    static const struct {
        const char* name;
        unsigned char r, g, b;
    } icons[] = {{"COMIDA", 230, 160, 40}, {"JUGAR", 60, 200, 60},  {"PELEA", 220, 30, 30},
                 {"HABLAR", 240, 240, 240}, {"INFORMACION", 40, 120, 240}, {"ALARMA", 250, 220, 0},
                 {"DESCONECTAR", 120, 120, 120}};
    // After a failure the loop still runs on, but ok short-circuits, so no further icon is drawn
    // or written.
    for (const auto& icon : icons)
        ok = ok && sink("GFX", std::string("GFX\\FX\\") + icon.name + ".BMP", IconBitmap(41, 30, icon.r, icon.g, icon.b));
    // The rat's run is asked for by its bare name: the search path's folder of
    // the bots (DATA\BOTS) finds it beside the rat's model.
    // The arena's buff particles and the hen shown for a fighter who left.
    ok = ok && sink("GFX", "GFX\\TEXTURAS\\PARTICLEBUFFGOOD.TGA", TintedDropTexture(16, 80, 255, 120)) &&
         sink("GFX", "GFX\\TEXTURAS\\PARTICLEBUFFBAD.TGA", TintedDropTexture(16, 255, 70, 200)) &&
         sink("DATA", "DATA\\BOTS\\gallina.qln", qln::Write(Hen())) &&
         sink("DATA", "DATA\\ANIMACIONES\\gallinanim.qln", qln::Write(HenPeck(12)));
    return ok && sink("DATA", "DATA\\BOTS\\RATA.QLN", qln::Write(Rat())) &&
           sink("DATA", "DATA\\BOTS\\RATA_CORRER.QLN", qln::Write(RatRun(10, 2)));
}

}  // namespace fxart
