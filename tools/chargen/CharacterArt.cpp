// The sample character data: pictures drawn from simple shapes, layers packed
// with the TFF writer, models and animations written with the QLN writer.

#include "tools/chargen/CharacterArt.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/qln/QlnWriter.h"
#include "tools/tff/TffWriter.h"

namespace chargen {

const std::vector<std::string> kMenSets = {"CuerpoHombre1", "CuerpoHombreN1", "CuerpoHombre2"};
const std::vector<std::string> kWomenSets = {"CuerpoMujer1", "CuerpoMujer2"};
const std::vector<std::string> kBotSets = {"ChatA1",  "ChatB1",  "CombateA1", "CombateB1", "ComercioA1",
                                           "ComercioB1", "JugarA1", "JugarB1", "Guardia1", "Mercader1",
                                           "Lobo",       "Tendero"};
const std::vector<std::string> kAnimationNames = {
    "estatico1", "estatico2", "estatico3", "estatico4", "estatico5", "estatico6", "andar", "correr",
    "andaratras", "giraI", "giraD", "charla", "levantarse", "dormir", "sentado1", "comercio",
    "combate1_a", "combate1_b", "jugar1_a", "jugar1_b", "coger", "corrersow", "entradacombate",
    "combatestatico1", "combatestatico2", "combatestatico3", "combatestatico4", "combatestatico5",
    "combatestaticodebil", "cuerpoacuerpo1", "cuerpoacuerpo2", "cc_contundenteesquiva",
    "cuerpoacuerpomuerte", "armablanca1", "armablanca2", "armablancaesquiva", "armablancamuerte",
    "golpecontundente1", "golpecontundente2", "golpecontundentemuerte", "disparopistola", "disparoimpacto",
    "disparoesquiva", "disparomuerte", "medicacion", "buff", "buffpositivo", "buffnegativo", "loot",
    "gracias", "sentado2", "saludo", "reverencia", "andarherido"};
const std::vector<std::string> kLayers1 = {"Pantalon1.raw", "Pantalon2.raw", "Pantalon3.raw", "Falda-larga.raw"};
const std::vector<std::string> kLayers2 = {"Camisa1.raw", "Camisa2.raw", "Camisa3.raw", "Chaleco.raw"};
const std::vector<std::string> kTrajes = {"Uniforme1.raw", "Uniforme2.raw"};

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr int kFace = 128, kBody = 256;
constexpr char kGen[] = "DATA/DATA/GENERADOR DE PERSONAJES/";

bool Write(const std::string& root, const std::string& relative, const std::string& bytes) {
    const fs::path path = fs::path(root) / relative;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::cerr << "chargen: cannot write " << path << "\n";
    return static_cast<bool>(out);
}

unsigned char Clamp(int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A skin tone of number n.
void Skin(int n, int* r, int* g, int* b) {
    *r = 235 - (n * 37) % 120;
    *g = 190 - (n * 29) % 110;
    *b = 160 - (n * 23) % 100;
}

Bytes FaceBase(int n) {
    Bytes rgb(kFace * kFace * 3);
    int r, g, b;
    Skin(n, &r, &g, &b);
    for (int y = 0; y < kFace; ++y)
        for (int x = 0; x < kFace; ++x) {
            const int shade = (x + y) % 16 - 8;
            int pr = r + shade, pg = g + shade, pb = b + shade;
            const bool eye = (y >= 52 && y < 58) && ((x >= 38 && x < 50) || (x >= 78 && x < 90));
            const bool mouth = y >= 92 && y < 96 && x >= 50 && x < 78;
            if (eye) pr = pg = pb = 30 + n;
            if (mouth) pr = 150, pg = 40 + n, pb = 50;
            unsigned char* p = &rgb[(y * kFace + x) * 3];
            p[0] = Clamp(pr), p[1] = Clamp(pg), p[2] = Clamp(pb);
        }
    return rgb;
}

// An index layer drawn where inside(x, y) holds: the first byte a shade index,
// the alpha 255 inside and a soft 120 on the rim.
template <class F>
Bytes IndexLayer(int seed, F inside) {
    Bytes rgba(kFace * kFace * 4, 0);
    for (int y = 0; y < kFace; ++y)
        for (int x = 0; x < kFace; ++x) {
            if (!inside(x, y)) continue;
            const bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            unsigned char* p = &rgba[(y * kFace + x) * 4];
            p[0] = Clamp(40 + (x * 3 + y * 5 + seed * 17) % 200);
            p[1] = p[2] = 0;
            p[3] = rim ? 120 : 255;
        }
    return rgba;
}

Bytes Hair(int style) {
    return IndexLayer(style, [style](int x, int y) {
        if (x < 0 || y < 0 || x >= kFace || y >= kFace) return false;
        const int top = 18 + style * 4;
        const bool sides = style % 2 == 1 && (x < 20 || x >= kFace - 20) && y < 70 + style * 4;
        return y < top + (x % (8 + style)) / 3 || sides;
    });
}

Bytes Brows(int style) {
    return IndexLayer(style + 10, [style](int x, int y) {
        if (x < 0 || y < 0 || x >= kFace || y >= kFace) return false;
        const int y0 = 42 + style, y1 = y0 + 3 + style % 3;
        return y >= y0 && y < y1 && ((x >= 34 && x < 54) || (x >= 74 && x < 94));
    });
}

Bytes Beard(int style) {
    return IndexLayer(style + 20, [style](int x, int y) {
        if (x < 0 || y < 0 || x >= kFace || y >= kFace) return false;
        const int top = 80 + style * 3;
        const bool chin = y >= top && y < 124 && x >= 30 + style * 2 && x < 98 - style * 2;
        const bool moustache = style % 2 == 0 && y >= 86 && y < 91 && x >= 46 && x < 82;
        return chin && !(y >= 92 && y < 96 && x >= 50 && x < 78) ? true : moustache;
    });
}

Bytes Makeup(int style) {
    Bytes rgba(kFace * kFace * 4, 0);
    for (int y = 46; y < 64; ++y)
        for (int x = 30; x < 98; ++x) {
            if (x >= 58 && x < 70) continue;
            unsigned char* p = &rgba[(y * kFace + x) * 4];
            p[0] = Clamp(60 + style * 25), p[1] = Clamp(30 + style * 10), p[2] = Clamp(200 - style * 20);
            p[3] = Clamp(40 + ((x + y) % 7) * 20);
        }
    return rgba;
}

tff::Palette HairPalette(int n) {
    tff::Palette p{};
    const float hue = static_cast<float>(n) * 6.2831853f / 41.0f;
    for (int i = 0; i < 256; ++i) {
        const float v = static_cast<float>(i) / 255.0f;
        p[3 * i] = Clamp(static_cast<int>(v * (128 + 127 * std::cos(hue))));
        p[3 * i + 1] = Clamp(static_cast<int>(v * (128 + 127 * std::cos(hue - 2.0944f))));
        p[3 * i + 2] = Clamp(static_cast<int>(v * (128 + 127 * std::cos(hue + 2.0944f))));
    }
    return p;
}

Bytes BodyBase(int n) {
    Bytes rgb(kBody * kBody * 3);
    int r, g, b;
    Skin(n, &r, &g, &b);
    for (int y = 0; y < kBody; ++y)
        for (int x = 0; x < kBody; ++x) {
            const int shade = ((x / 16 + y / 16) % 2) * 12 - 6;
            unsigned char* p = &rgb[(y * kBody + x) * 3];
            p[0] = Clamp(r + shade), p[1] = Clamp(g + shade), p[2] = Clamp(b + shade);
        }
    return rgb;
}

// A clothes layer of width x 256: colour n over rows first..last, stripes every few rows.
Bytes Clothes(int width, int n, int first, int last) {
    Bytes rgba(static_cast<std::size_t>(width) * kBody * 4, 0);
    for (int y = first; y < last; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool stripe = (y / (4 + n)) % 2 == 0;
            p[0] = Clamp(40 + n * 50), p[1] = Clamp(stripe ? 60 : 100 + n * 20), p[2] = Clamp(200 - n * 40);
            p[3] = y == first || y == last - 1 ? 128 : 255;
        }
    return rgba;
}

std::string Raw(int width, const Bytes& rgba) {
    return tff::RawImage(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rgba.size() / 4 / width), rgba);
}

tff::Layer Trimmed(const Bytes& rgba, int bytes) { return tff::TrimmedLayer(kFace, kFace, rgba, bytes); }

// ---- Models ---------------------------------------------------------------------------

qln::Transform At(float x, float y, float z) {
    qln::Transform t;
    t.translationA = {x, y, z};
    t.translationB = {x, y, z};
    return t;
}

// A ring of 4 vertices of half-width w at height y.
void Ring(qln::Object& o, float w, float y) {
    for (int k = 0; k < 4; ++k) o.vertices.push_back({k & 1 ? w : -w, y, k & 2 ? w : -w});
}

void Band(qln::Object& o, std::uint32_t ring, std::int32_t material) {
    static const int sides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    for (const auto& s : sides) {
        const std::uint32_t a = 4 * ring + static_cast<std::uint32_t>(s[0]), b = 4 * ring + static_cast<std::uint32_t>(s[1]);
        o.polygons.push_back({{a, b, b + 4}, material, {{{0, 1}, {1, 1}, {1, 0}}}});
        o.polygons.push_back({{a, b + 4, a + 4}, material, {{{0, 1}, {1, 0}, {0, 0}}}});
    }
}

// The skeleton: the root "bip01" on the ground, "bip01 spine" 80 above it, "bip01 head" 60 above that.
constexpr float kLegs = 80, kTorso = 60, kHead = 25;

// A skinned character of 165 units: legs and torso in "Ropa", the head in "Cara".
qln::Model Body(float width, const std::string& shadowMaterial = {}) {
    qln::Model m;
    if (shadowMaterial.empty()) {
        m.materials.push_back({0, "Ropa", {1, 1, 1, 1}, {}});
        m.materials.push_back({1, "Cara", {1, 1, 1, 1}, {}});
    } else {
        m.materials.push_back({0, shadowMaterial, {0, 0, 0, 1}, {}});
    }
    const std::int32_t face = shadowMaterial.empty() ? 1 : 0;
    qln::Object o;
    o.name = "BODY";
    // Rings stored in the frame of the bone that owns them.
    Ring(o, width, 0);
    Ring(o, width, kLegs);
    Ring(o, width * 0.9f, kTorso);
    Ring(o, width * 0.6f, kHead);
    Band(o, 0, 0);
    Band(o, 1, 0);
    Band(o, 2, face);
    o.polygons.push_back({{12, 13, 15}, face, {}});
    o.polygons.push_back({{12, 15, 14}, face, {}});
    o.min = {-width, 0, -width};
    o.max = {width, kLegs + kTorso + kHead, width};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    qln::VertexGroup root{"bip01", "", 0, 8, At(0, 0, 0)};
    qln::VertexGroup spine{"bip01 spine", "bip01", 8, 4, At(0, kLegs, 0)};
    qln::VertexGroup head{"bip01 head", "bip01 spine", 12, 4, At(0, kTorso, 0)};
    root.transform.translationA = {0, 0, 0};
    m.groups = {root, spine, head};
    return m;
}

// A small head model: a box in "Cara" with a collar in "Ropa".
qln::Model HeadModel() {
    qln::Model m;
    m.materials.push_back({0, "Ropa", {1, 1, 1, 1}, {}});
    m.materials.push_back({1, "Cara", {1, 1, 1, 1}, {}});
    qln::Object o;
    o.name = "CABEZA";
    Ring(o, 10, 0);
    Ring(o, 10, 4);
    Ring(o, 9, 30);
    Band(o, 0, 0);
    Band(o, 1, 1);
    o.polygons.push_back({{8, 9, 11}, 1, {}});
    o.polygons.push_back({{8, 11, 10}, 1, {}});
    o.min = {-10, 0, -10};
    o.max = {10, 30, 10};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    return m;
}

// The figure model: one mesh per bone, named as the bones.
qln::Model Figure() {
    qln::Model m;
    m.materials.push_back({0, "FIGURA", {1, 1, 1, 1}, {}});
    const char* names[3] = {"bip01", "bip01 spine", "bip01 head"};
    const float heights[3] = {0, kLegs, kLegs + kTorso};
    for (int i = 0; i < 3; ++i) {
        qln::Object o;
        o.name = names[i];
        if (i) o.parent = names[i - 1];
        Ring(o, 5, heights[i]);
        Ring(o, 5, heights[i] + 10);
        Band(o, 0, 0);
        o.min = {-5, heights[i], -5};
        o.max = {5, heights[i] + 10, 5};
        o.transform = At(0, heights[i], 0);
        m.objects.push_back(o);
    }
    return m;
}

qln::Quat AboutY(float a) { return {0, std::sin(a / 2), 0, std::cos(a / 2)}; }
qln::Quat AboutZ(float a) { return {0, 0, std::sin(a / 2), std::cos(a / 2)}; }

// An animation of the three bones over frames: walks move the root along -z,
// turns turn it about y by a quarter, the rest sway the spine and the head.
qln::Model Animation(const std::string& name, int index) {
    qln::Model m;
    m.animationOnly = true;
    const bool walk = name == "andar" || name == "correr" || name == "corrersow" || name == "andarherido";
    const bool back = name == "andaratras";
    const bool turnLeft = name == "giraI", turnRight = name == "giraD";
    // The slashing death is long enough for a corpse's pose (held at frame 80).
    const bool slashDeath = name == "armablancamuerte";
    const int frames = walk || back ? 24 : turnLeft || turnRight ? 16 : slashDeath ? 90 : 20 + index % 10;
    const float stride = name == "correr" || name == "corrersow" ? 6.0f : 3.0f;
    const char* names[3] = {"bip01", "bip01 spine", "bip01 head"};
    const float offsets[3] = {0, kLegs, kTorso};
    for (int b = 0; b < 3; ++b) {
        qln::Object o;
        o.name = names[b];
        if (b) o.parent = names[b - 1];
        o.transform = At(0, offsets[b], 0);
        for (int f = 0; f < frames; ++f) {
            const float t = static_cast<float>(f) / static_cast<float>(frames);
            qln::Key k;
            k.translation = {0, offsets[b], 0};
            if (b == 0) {
                if (walk) k.translation.z = -stride * static_cast<float>(f);
                if (back) k.translation.z = stride * static_cast<float>(f);
                if (turnLeft) k.rotation = AboutY(1.5707963f * t);
                if (turnRight) k.rotation = AboutY(-1.5707963f * t);
            } else {
                k.rotation = AboutZ(0.05f * static_cast<float>(b) * std::sin(6.2831853f * t * (1 + index % 3)));
            }
            o.keys.push_back(k);
        }
        m.objects.push_back(o);
    }
    return m;
}

qln::Model FaceCameraModel() {
    qln::Model m;
    m.materials.push_back({0, "SOPORTE", {1, 1, 1, 1}, {}});
    qln::Object o;
    o.name = "SOPORTE";
    Ring(o, 1, 0);
    Ring(o, 1, 1);
    Band(o, 0, 0);
    o.max = {1, 1, 1};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    m.cameras.push_back({"Cabezas", "", {0, 16, -95}, 0, 0.6f, {0, 15, 0}});
    return m;
}

// The blob shadow: a flat square on the ground.
qln::Model BlobShadow() {
    qln::Model m;
    m.materials.push_back({0, "SombraReal", {0, 0, 0, 1}, {}});
    qln::Object o;
    o.name = "SHADOW";
    o.vertices = {{-25, 0.5f, -25}, {25, 0.5f, -25}, {-25, 0.5f, 25}, {25, 0.5f, 25}};
    o.polygons.push_back({{0, 1, 3}, 0, {{{0, 0}, {1, 0}, {1, 1}}}});
    o.polygons.push_back({{0, 3, 2}, 0, {{{0, 0}, {1, 1}, {0, 1}}}});
    o.min = {-25, 0.5f, -25};
    o.max = {25, 0.5f, 25};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    return m;
}

// The generator's stage: a round floor where the body stands (the dummy
// PERSONAJE) and the camera "Cuerpo", aimed to the body's left so that the
// body shows on the right of the screen.
qln::Model GeneratorStage() {
    qln::Model m;
    m.materials.push_back({0, "SueloGenerador", {0.45f, 0.38f, 0.3f, 1}, {}});
    qln::Object o;
    o.name = "SUELO";
    constexpr int kSides = 16;
    o.vertices.push_back({0, 0, 0});
    for (int i = 0; i < kSides; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kSides;
        o.vertices.push_back({70 * std::cos(a), 0, 70 * std::sin(a)});
    }
    for (int i = 0; i < kSides; ++i) {
        const std::uint32_t a = 1 + static_cast<std::uint32_t>(i), b = 1 + static_cast<std::uint32_t>((i + 1) % kSides);
        o.polygons.push_back({{0, b, a}, 0, {{{0.5f, 0.5f}, {0, 0}, {1, 0}}}});
    }
    o.min = {-70, 0, -70};
    o.max = {70, 0, 70};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    m.cameras.push_back({"Cuerpo", "", {-60, 43, -240}, 0, 0.785398f, {-60, 43, 0}});
    qln::Dummy spot;
    spot.name = "PERSONAJE";
    spot.position = {0, 0, 20};
    spot.transform = qln::Transform{};
    m.dummies.push_back(spot);
    return m;
}

}  // namespace

std::string Bmp24(int width, int height, const std::vector<unsigned char>& rgb) {
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t image = stride * static_cast<std::uint32_t>(height);
    std::string out;
    auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    out += "BM";
    put(54 + image, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(image, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgb[(static_cast<std::size_t>(row) * width + x) * 3];
            out.push_back(static_cast<char>(p[2]));
            out.push_back(static_cast<char>(p[1]));
            out.push_back(static_cast<char>(p[0]));
        }
        out.append(stride - static_cast<std::uint32_t>(width) * 3, '\0');
    }
    return out;
}

bool WriteImages(const std::string& root) {
    const std::string gen = kGen;
    bool ok = true;
    for (int i = 1; i <= 8; ++i) ok &= Write(root, gen + "CARASBASE/Cara" + std::to_string(i) + ".bmp", Bmp24(kFace, kFace, FaceBase(i)));
    for (int i = 1; i <= 20; ++i)
        ok &= Write(root, gen + "CARASBASE/BaseW" + std::to_string(i) + ".bmp", Bmp24(kFace, kFace, FaceBase(20 + i)));
    for (int i = 0; i < 8; ++i) ok &= Write(root, gen + "CAPAS0/CapaH0_" + std::to_string(i) + ".bmp", Bmp24(kBody, kBody, BodyBase(i)));
    for (int i = 1; i <= 20; ++i)
        ok &= Write(root, gen + "CAPAS0/CapaM0_" + std::to_string(i) + ".bmp", Bmp24(kBody, kBody, BodyBase(20 + i)));
    for (std::size_t i = 0; i < kLayers1.size(); ++i)
        ok &= Write(root, gen + "CAPAS1/" + kLayers1[i], Raw(128, Clothes(128, static_cast<int>(i), 128, 256)));
    for (std::size_t i = 0; i < kLayers2.size(); ++i)
        ok &= Write(root, gen + "CAPAS2/" + kLayers2[i], Raw(128, Clothes(128, static_cast<int>(i) + 1, 40, 140)));
    for (std::size_t i = 0; i < kTrajes.size(); ++i)
        ok &= Write(root, gen + "TRAJES/" + kTrajes[i], Raw(200, Clothes(200, static_cast<int>(i) + 2, 30, 250)));

    // The face layers, packed.
    const std::string packs = gen + "Datos/";
    auto layers = [](int n, Bytes (*draw)(int), int bytes) {
        std::vector<tff::Layer> out;
        for (int i = 0; i < n; ++i) out.push_back(Trimmed(draw(i), bytes));
        return out;
    };
    ok &= Write(root, packs + "PelosMendas.TFF", tff::LayerPack(layers(7, Hair, 2), 2));
    ok &= Write(root, packs + "PelosPibas.TFF", tff::LayerPack(layers(7, [](int i) { return Hair(6 - i); }, 2), 2));
    ok &= Write(root, packs + "CejasMendas.TFF", tff::LayerPack(layers(4, Brows, 2), 2));
    ok &= Write(root, packs + "CejasPibas.TFF", tff::LayerPack(layers(5, [](int i) { return Brows(i + 1); }, 2), 2));
    ok &= Write(root, packs + "BarbasMendas.TFF", tff::LayerPack(layers(6, Beard, 2), 2));
    ok &= Write(root, packs + "Maquillaje.TFF", tff::LayerPack(layers(7, Makeup, 4), 4));
    std::vector<tff::Palette> palettes;
    for (int i = 0; i < 41; ++i) palettes.push_back(HairPalette(i));
    ok &= Write(root, packs + "GamasPelos.TFF", tff::PalettePack(palettes));
    return ok;
}

bool WriteModels(const std::string& root) {
    const std::string models = std::string(kGen) + "MODELOS/";
    bool ok = true;
    std::vector<std::string> sets = kMenSets;
    sets.insert(sets.end(), kWomenSets.begin(), kWomenSets.end());
    for (std::size_t s = 0; s < sets.size(); ++s) {
        ok &= Write(root, models + sets[s] + "Cabeza.qln", qln::Write(HeadModel()));
        for (int level = 0; level < 3; ++level)
            ok &= Write(root, models + sets[s] + "_" + std::to_string(level) + ".QLN",
                        qln::Write(Body(14.0f + static_cast<float>(s) - static_cast<float>(level))));
    }
    for (std::size_t s = 0; s < kBotSets.size(); ++s) {
        // The second chat bot has no head: bots may lack one.
        if (kBotSets[s] != "ChatB1") ok &= Write(root, "DATA/DATA/BOTS/" + kBotSets[s] + "Cabeza.qln", qln::Write(HeadModel()));
        for (int level = 0; level < 3; ++level)
            ok &= Write(root, "DATA/DATA/BOTS/" + kBotSets[s] + "_" + std::to_string(level) + ".QLN",
                        qln::Write(Body(18.0f - static_cast<float>(level))));
    }
    ok &= Write(root, models + "headcamera.QLN", qln::Write(FaceCameraModel()));
    ok &= Write(root, models + "figuremodel.QLN", qln::Write(Figure()));
    ok &= Write(root, models + "Camara/posicion de personaje.QLN", qln::Write(GeneratorStage()));
    return ok;
}

bool WriteAnimations(const std::string& root) {
    bool ok = true;
    for (std::size_t i = 0; i < kAnimationNames.size(); ++i)
        ok &= Write(root, "DATA/DATA/ANIMACIONES/" + kAnimationNames[i] + ".qln",
                    qln::Write(Animation(kAnimationNames[i], static_cast<int>(i))));
    return ok;
}

bool WriteShadows(const std::string& root) {
    return Write(root, "GFX/GFX/FX/BIPSHADOW.QLN", qln::Write(Body(12.0f, "Sombra"))) &&
           Write(root, "GFX/GFX/FX/SHADOW.QLN", qln::Write(BlobShadow()));
}

bool WriteAll(const std::string& root) {
    return WriteImages(root) && WriteModels(root) && WriteAnimations(root) && WriteShadows(root);
}

}  // namespace chargen
