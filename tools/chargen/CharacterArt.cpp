// The sample character data: pictures drawn from simple shapes, layers packed
// with the TFF writer, models and animations written with the QLN writer.

#include "tools/chargen/CharacterArt.h"

#include <cctype>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/artfiles/ArtFiles.h"
#include "tools/chargen/Figures.h"
#include "tools/qln/QlnWriter.h"
#include "tools/tff/TffWriter.h"

namespace chargen {

// WriteModels joins this list and kWomenSets, men first, and takes the sex and the girth from the
// position. Adding or moving a name changes the build of the sets after it.
const std::vector<std::string> kMenSets = {"CuerpoHombre1", "CuerpoHombreN1", "CuerpoHombre2"};
const std::vector<std::string> kWomenSets = {"CuerpoMujer1", "CuerpoMujer2"};
// The position of a name is the number BotLookOf makes its look from, so reordering the list
// dresses the bots differently. "Lobo" and "ChatB1" are also compared by name in WriteModels and
// must be spelled the same there.
const std::vector<std::string> kBotSets = {"ChatA1",  "ChatB1",  "CombateA1", "CombateB1", "ComercioA1",
                                           "ComercioB1", "JugarA1", "JugarB1", "Guardia1", "Mercader1",
                                           "Lobo",       "Tendero"};
// Both the name and its position go to FigureAnimation, so new names belong at the end if the
// others are to keep their number.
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
// The names of kLayers1, kLayers2 and kTrajes are paired by position with the looks in kTrousers,
// kShirts and kSuits.
const std::vector<std::string> kLayers1 = {"Pantalon1.raw", "Pantalon2.raw", "Pantalon3.raw", "Falda-larga.raw"};
const std::vector<std::string> kLayers2 = {"Camisa1.raw", "Camisa2.raw", "Camisa3.raw", "Chaleco.raw"};
const std::vector<std::string> kTrajes = {"Uniforme1.raw", "Uniforme2.raw"};

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr int kFace = 128, kBody = 256;
// The first DATA is the staging folder of the pack and the second belongs to the game name.
// kTextures below has no such pack folder: a picture named GFX\TEXTURAS\x in a material is written
// to GFX/GFX/TEXTURAS/x.
constexpr char kGen[] = "DATA/DATA/GENERADOR DE PERSONAJES/";
// Where the bots' pictures lie, as their materials name them.
constexpr char kTextures[] = "GFX\\TEXTURAS\\";

// Reports a failure and returns false without stopping. The callers collect the results with ok
// &=, so one run names every file of its group that failed.
bool Write(const std::string& root, const std::string& relative, const std::string& bytes) {
    if (artfiles::WriteArtFile(root, relative, bytes)) return true;
    std::cerr << "chargen: cannot write " << artfiles::ArtFilePath(root, relative) << "\n";
    return false;
}

unsigned char Clamp(int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A skin tone of number n.
void Skin(int n, int* r, int* g, int* b) {
    *r = 235 - (n * 37) % 120;
    *g = 190 - (n * 29) % 110;
    *b = 160 - (n * 23) % 100;
}

// Draws a skin with diagonal stripes, two eyes and a mouth. The number n sets the skin tone and
// also tints the eyes and the mouth a little. Brows, Beard and Makeup are placed around these same
// rectangles, so moving one here means moving them too.
Bytes FaceBase(int n) {
    Bytes rgb(kFace * kFace * 3);
    int r, g, b;
    Skin(n, &r, &g, &b);
    for (int y = 0; y < kFace; ++y)
        for (int x = 0; x < kFace; ++x) {
            // Runs from -8 to 7 along a diagonal: (0, 0) gives -8 and (15, 0) gives 7.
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
    // Starts as zeros, so a pixel outside the shape has alpha 0 and counts as empty.
    Bytes rgba(kFace * kFace * 4, 0);
    for (int y = 0; y < kFace; ++y)
        for (int x = 0; x < kFace; ++x) {
            if (!inside(x, y)) continue;
            // Asks inside for neighbours at -1 and at 128 as well. The shapes must therefore
            // return false beyond the picture, which also turns the picture's border into rim.
            const bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            unsigned char* p = &rgba[(y * kFace + x) * 4];
            // The index stays between 40 and 239, away from the near-black start of the hair
            // palettes. With seed 0 the pixel (10, 10) gets 40 + 80 = 120.
            p[0] = Clamp(40 + (x * 3 + y * 5 + seed * 17) % 200);
            p[1] = p[2] = 0;
            p[3] = rim ? 120 : 255;
        }
    return rgba;
}

Bytes Hair(int style) {
    return IndexLayer(style, [style](int x, int y) {
        if (x < 0 || y < 0 || x >= kFace || y >= kFace) return false;
        // Higher styles come further down the forehead, and odd ones also hang down the sides.
        // Style 3 starts from a hairline at row 30 and covers the outer 20 columns on both sides
        // down to row 81.
        const int top = 18 + style * 4;
        const bool sides = style % 2 == 1 && (x < 20 || x >= kFace - 20) && y < 70 + style * 4;
        // The x term makes a jagged fringe: with style 0 its depth goes 0, 0, 0, 1, 1, 1, 2, 2 and
        // repeats every 8 columns.
        return y < top + (x % (8 + style)) / 3 || sides;
    });
}

Bytes Brows(int style) {
    return IndexLayer(style + 10, [style](int x, int y) {
        if (x < 0 || y < 0 || x >= kFace || y >= kFace) return false;
        // Style 5, the highest one used, covers rows 47 to 51 and so ends right above the eyes at
        // row 52.
        const int y0 = 42 + style, y1 = y0 + 3 + style % 3;
        return y >= y0 && y < y1 && ((x >= 34 && x < 54) || (x >= 74 && x < 94));
    });
}

Bytes Beard(int style) {
    return IndexLayer(style + 20, [style](int x, int y) {
        if (x < 0 || y < 0 || x >= kFace || y >= kFace) return false;
        const int top = 80 + style * 3;
        // Higher styles start lower and are narrower: style 0 covers columns 30 to 97 from row 80,
        // style 5 columns 40 to 87 from row 95.
        const bool chin = y >= top && y < 124 && x >= 30 + style * 2 && x < 98 - style * 2;
        const bool moustache = style % 2 == 0 && y >= 86 && y < 91 && x >= 46 && x < 82;
        // The mouth rectangle of FaceBase is cut out of the beard so the lips stay visible. The
        // moustache, on even styles only, lies above it in rows 86 to 90.
        return chin && !(y >= 92 && y < 96 && x >= 50 && x < 78) ? true : moustache;
    });
}

// Unlike the other face layers this holds real colours instead of palette indices, so WriteImages
// packs it with 4 bytes per pixel and the rest with 2.
Bytes Makeup(int style) {
    Bytes rgba(kFace * kFace * 4, 0);
    for (int y = 46; y < 64; ++y)
        for (int x = 30; x < 98; ++x) {
            // Leaves the bridge of the nose free between the two patches.
            if (x >= 58 && x < 70) continue;
            unsigned char* p = &rgba[(y * kFace + x) * 4];
            p[0] = Clamp(60 + style * 25), p[1] = Clamp(30 + style * 10), p[2] = Clamp(200 - style * 20);
            // The alpha varies from 40 to 160, so the skin and the eyes show through.
            p[3] = Clamp(40 + ((x + y) % 7) * 20);
        }
    return rgba;
}

tff::Palette HairPalette(int n) {
    tff::Palette p{};
    // The 41 palettes go once round the colour circle; the count in WriteImages and the modulo in
    // BotLookOf must stay equal to this divisor.
    const float hue = static_cast<float>(n) * 6.2831853f / 41.0f;
    for (int i = 0; i < 256; ++i) {
        const float v = static_cast<float>(i) / 255.0f;
        // The three channels are cosines a third of a turn apart, scaled by the index: 0 is black
        // and 255 the full colour. Palette 0 ends at about (255, 64, 64), a red.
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
            // A checker pattern of 16-pixel fields, alternately 6 darker and 6 lighter than the
            // skin.
            const int shade = ((x / 16 + y / 16) % 2) * 12 - 6;
            unsigned char* p = &rgb[(y * kBody + x) * 3];
            p[0] = Clamp(r + shade), p[1] = Clamp(g + shade), p[2] = Clamp(b + shade);
            // The shoes, under every clothes layer.
            if (x >= kShoePixels.x0 && y >= kShoePixels.y0) p[0] = Clamp(70 + shade), p[1] = Clamp(45 + shade), p[2] = Clamp(30);
        }
    return rgb;
}

// A clothes layer of width x 256 in colour rgb over rows first..last (of the
// clothes texture's layout, Figures.h), with a darker band every few rows and
// a line of buttons or a seam down the middle of each of the two halves.
// right: the layer lies against the right edge (list 1), else the left.
Bytes Clothes(int width, const int rgb[3], int first, int last, bool right) {
    // Rows outside first..last keep alpha 0, so the skin below shows there. last is exclusive and
    // must not exceed 256, or the writes would run past the buffer.
    Bytes rgba(static_cast<std::size_t>(width) * kBody * 4, 0);
    for (int y = first; y < last; ++y)
        for (int x = 0; x < width; ++x) {
            // The seams are counted in columns of the composed texture, not of the layer, so they
            // fall on the same spots for a 128 and a 200 wide layer.
            const int at = right ? kBody - width + x : x;  // the column of the composed texture
            unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool band = (y / 12) % 4 == 0;
            const bool seam = (at % 64) >= 30 && (at % 64) < 34;
            // The seam wins over the band. A red of 225 becomes 135 on a seam, 191 in a band and
            // stays 225 elsewhere.
            const int k = seam ? 60 : band ? 85 : 100;
            p[0] = Clamp(rgb[0] * k / 100), p[1] = Clamp(rgb[1] * k / 100), p[2] = Clamp(rgb[2] * k / 100);
            // The first and last rows are half transparent, which softens the cloth's edge against
            // the skin.
            p[3] = y == first || y == last - 1 ? 128 : 255;
        }
    return rgba;
}

// The colours and the rows of the clothes layers.
struct ClothesLook {
    int rgb[3];
    // Rows from first up to, but not including, last.
    int first, last;
};
// BotLookOf picks from kTrousers and kShirts with % 4, so both need at least four entries.
const ClothesLook kTrousers[] = {{{40, 55, 120}, 0, 224}, {{115, 80, 50}, 0, 224}, {{70, 90, 65}, 0, 200}, {{130, 30, 45}, 0, 224}};
const ClothesLook kShirts[] = {{{225, 218, 200}, 0, 176}, {{175, 40, 40}, 0, 176}, {{50, 125, 75}, 0, 240}, {{160, 125, 40}, 0, 112}};
const ClothesLook kSuits[] = {{{70, 80, 115}, 0, 240}, {{95, 95, 60}, 0, 240}};

std::string Raw(int width, const Bytes& rgba) {
    // The height follows from the byte count, so the buffer must hold whole rows: 131072 bytes at
    // width 128 give 256.
    return tff::RawImage(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rgba.size() / 4 / width), rgba);
}

// For the face layers only, since the size is fixed at kFace. bytes is the pixel size and must
// equal the one given to LayerPack.
tff::Layer Trimmed(const Bytes& rgba, int bytes) { return tff::TrimmedLayer(kFace, kFace, rgba, bytes); }

// ---- Models ---------------------------------------------------------------------------

// A box ring of 4 vertices of half-width w at height y.
void Ring(qln::Object& o, float w, float y) {
    // Bit 0 of k chooses the side in x and bit 1 the side in z, so the numbers 0, 1, 2, 3 do not
    // go round the square. The table in Band puts them in order.
    for (int k = 0; k < 4; ++k) o.vertices.push_back({k & 1 ? w : -w, y, k & 2 ? w : -w});
}

// Joins ring number ring to the one after it with four sides of two triangles, and adds no caps.
// It finds vertices by 4 * ring, so the object may hold nothing but rings, and the next ring must
// be there before the polygons are used.
void Band(qln::Object& o, std::uint32_t ring, std::int32_t material) {
    static const int sides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    for (const auto& s : sides) {
        const std::uint32_t a = 4 * ring + static_cast<std::uint32_t>(s[0]), b = 4 * ring + static_cast<std::uint32_t>(s[1]);
        o.polygons.push_back({{a, b, b + 4}, material, {{{0, 1}, {1, 1}, {1, 0}}}});
        o.polygons.push_back({{a, b + 4, a + 4}, material, {{{0, 1}, {1, 0}, {0, 0}}}});
    }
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
    // Looks along +z at a point 15 above the origin, from 95 units away and one unit higher than
    // that point.
    m.cameras.push_back({"Cabezas", "", {0, 16, -95}, 0, 0.6f, {0, 15, 0}});
    return m;
}

// The blob shadow: a flat square on the ground.
qln::Model BlobShadow() {
    qln::Model m;
    m.materials.push_back({0, "SombraReal", {0, 0, 0, 1}, {}});
    qln::Object o;
    o.name = "SHADOW";
    // Half a unit above the ground, so that the shadow does not coincide with the floor.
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
// whole figure shows in the right-hand frame of both generator pages. The
// stage lies far to the side of the head views' camera, which looks at the
// head at the origin: the floor stays out of the head pictures.
qln::Model GeneratorStage() {
    constexpr float kX = -1000;  // the stage's place
    qln::Model m;
    m.materials.push_back({0, "SueloGenerador", {0.45f, 0.38f, 0.3f, 1}, {}});
    qln::Object o;
    o.name = "SUELO";
    constexpr int kSides = 16;
    constexpr float kRadius = 34;
    // The centre is vertex 0, which is why the rim vertices below are counted from 1.
    o.vertices.push_back({kX, 0, 0});
    for (int i = 0; i < kSides; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kSides;
        o.vertices.push_back({kX + kRadius * std::cos(a), 0, kRadius * std::sin(a)});
    }
    for (int i = 0; i < kSides; ++i) {
        // The modulo closes the fan: the last triangle runs from vertex 16 back to vertex 1.
        const std::uint32_t a = 1 + static_cast<std::uint32_t>(i), b = 1 + static_cast<std::uint32_t>((i + 1) % kSides);
        o.polygons.push_back({{0, b, a}, 0, {{{0.5f, 0.5f}, {0, 0}, {1, 0}}}});
    }
    o.min = {kX - kRadius, 0, -kRadius};
    o.max = {kX + kRadius, 0, kRadius};
    o.transform = qln::Transform{};
    m.objects.push_back(o);
    // The body stands 10 above the dummy and 20 nearer the camera (the
    // generator moves it so): feet at y 10, the head's top at 180, on z 0.
    // From 480 away the 45 degree view spans 398 units across the 640 pixels:
    // the figure is about 285 pixels high, from y 112 to 396, below the sex
    // marker, with its middle 185 pixels right of the screen's.
    m.cameras.push_back({"Cuerpo", "", {kX - 115, 103, -480}, 0, 0.785398f, {kX - 115, 103, 0}});
    qln::Dummy spot;
    spot.name = "PERSONAJE";
    spot.position = {kX, 0, 20};
    spot.transform = qln::Transform{};
    m.dummies.push_back(spot);
    return m;
}

// The looks of the bots, made from their number.
struct BotLook {
    int skin, trousers, shirt, hair, palette;
    float girth;
    bool woman;
};
BotLook BotLookOf(int n) {
    // The modulos keep each number inside its table or drawing range: 4 trousers, 4 shirts, 7 hair
    // styles, 41 palettes. Bot 4 gets skin 4, trousers 0, shirt 1, hair 4, palette 31, girth 0.95
    // and is a woman.
    return {n % 8, n % 4, (n + 1) % 4, n % 7, (n * 7 + 3) % 41, 0.95f + 0.05f * static_cast<float>(n % 4), n % 3 == 1};
}

std::string Upper(std::string s) {
    // The cast matters: toupper is undefined for a negative char, which an 8-bit letter can be.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void Blend(unsigned char* p, const unsigned char* rgb, int alpha) {
    // Alpha 255 replaces the pixel and 0 leaves it. A 200 under a 100 at alpha 120 gives (27000 +
    // 12000) / 255 = 152.
    for (int c = 0; c < 3; ++c) p[c] = Clamp((p[c] * (255 - alpha) + rgb[c] * alpha) / 255);
}

// A bot's clothes texture, composed as the client composes a player's.
Bytes BotClothes(const BotLook& look) {
    // Starts from the skin with its shoes, then lays the trousers over the right half and the
    // shirt over the left. The two never overlap, so their order does not matter.
    Bytes rgb = BodyBase(look.skin);
    const ClothesLook& t = kTrousers[look.trousers], &s = kShirts[look.shirt];
    const Bytes trousers = Clothes(128, t.rgb, t.first, t.last, true), shirt = Clothes(128, s.rgb, s.first, s.last, false);
    for (int y = 0; y < kBody; ++y)
        for (int x = 0; x < 128; ++x) {
            const unsigned char* l1 = &trousers[(static_cast<std::size_t>(y) * 128 + x) * 4];
            const unsigned char* l2 = &shirt[(static_cast<std::size_t>(y) * 128 + x) * 4];
            Blend(&rgb[(static_cast<std::size_t>(y) * kBody + 128 + x) * 3], l1, l1[3]);
            Blend(&rgb[(static_cast<std::size_t>(y) * kBody + x) * 3], l2, l2[3]);
        }
    return rgb;
}

// A bot's face: a face base with coloured hair.
Bytes BotFace(const BotLook& look) {
    Bytes rgb = FaceBase(1 + look.skin);
    const Bytes hair = Hair(look.hair);
    const tff::Palette palette = HairPalette(look.palette);
    for (int i = 0; i < kFace * kFace; ++i) {
        const unsigned char* h = &hair[static_cast<std::size_t>(i) * 4];
        // The layer's first byte picks the palette entry, three bytes each. The soft rim of the
        // hair blends with the skin through its alpha.
        if (h[3]) Blend(&rgb[static_cast<std::size_t>(i) * 3], &palette[3 * h[0]], h[3]);
    }
    return rgb;
}

// The wolf's fur (128 x 128): grey back in the top half with darker flecks,
// lighter legs bottom left, the face bottom right (yellow eyes, a dark nose).
Bytes WolfFur() {
    Bytes rgb(128 * 128 * 3);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            unsigned char* p = &rgb[(y * 128 + x) * 3];
            const int fleck = ((x * 7 + y * 13) % 11 < 3) ? -25 : 0;
            // The base grey by region: 80 in the top 12 rows, 110 in the rest of the back, 150 on
            // the legs and 125 on the face.
            int v = y < 64 ? 110 - (y < 12 ? 30 : 0) : x < 64 ? 150 : 125;
            v += fleck;
            p[0] = Clamp(v), p[1] = Clamp(v - 6), p[2] = Clamp(v - 14);
            const bool eye = y >= 80 && y < 90 && ((x >= 72 && x < 84) || (x >= 108 && x < 120));
            const bool nose = y >= 104 && y < 118 && x >= 88 && x < 104;
            // Set after the fur so that no fleck shows in the eyes or the nose.
            if (eye) p[0] = 230, p[1] = 190, p[2] = 40;
            if (nose) p[0] = p[1] = p[2] = 25;
        }
    return rgb;
}

}  // namespace

std::string Bmp24(int width, int height, const std::vector<unsigned char>& rgb) {
    // Rounds a row up to a multiple of 4 bytes, as BMP requires: 128 pixels take 384 bytes, and 3
    // pixels would take 12 instead of 9.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t image = stride * static_cast<std::uint32_t>(height);
    std::string out;
    auto put = [&out](std::uint32_t v, int bytes) {
        // Writes the low byte first, the order BMP headers use.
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
    // A positive height in the header means the bottom row is stored first.
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgb[(static_cast<std::size_t>(row) * width + x) * 3];
            // BMP keeps pixels as blue, green, red, while the drawing functions make red, green,
            // blue.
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
    // Adding 20 gives these faces the numbers 21 to 40, apart from the 1 to 8 above, so no two
    // pictures share a number. The body pictures below are split the same way.
    for (int i = 1; i <= 20; ++i)
        ok &= Write(root, gen + "CARASBASE/BaseW" + std::to_string(i) + ".bmp", Bmp24(kFace, kFace, FaceBase(20 + i)));
    for (int i = 0; i < 8; ++i) ok &= Write(root, gen + "CAPAS0/CapaH0_" + std::to_string(i) + ".bmp", Bmp24(kBody, kBody, BodyBase(i)));
    for (int i = 1; i <= 20; ++i)
        ok &= Write(root, gen + "CAPAS0/CapaM0_" + std::to_string(i) + ".bmp", Bmp24(kBody, kBody, BodyBase(20 + i)));
    for (std::size_t i = 0; i < kLayers1.size(); ++i) {
        // The modulo lets the name list grow past the table; further names reuse the looks from
        // the start.
        const ClothesLook& c = kTrousers[i % std::size(kTrousers)];
        ok &= Write(root, gen + "CAPAS1/" + kLayers1[i], Raw(128, Clothes(128, c.rgb, c.first, c.last, true)));
    }
    for (std::size_t i = 0; i < kLayers2.size(); ++i) {
        const ClothesLook& c = kShirts[i % std::size(kShirts)];
        ok &= Write(root, gen + "CAPAS2/" + kLayers2[i], Raw(128, Clothes(128, c.rgb, c.first, c.last, false)));
    }
    // A suit covers both halves whichever list names it.
    for (std::size_t i = 0; i < kTrajes.size(); ++i) {
        const ClothesLook& c = kSuits[i % std::size(kSuits)];
        // Wider than the 128 columns of one half: from the left edge it reaches column 199 of the
        // composed texture.
        ok &= Write(root, gen + "TRAJES/" + kTrajes[i], Raw(200, Clothes(200, c.rgb, c.first, c.last, false)));
    }

    // The face layers, packed.
    const std::string packs = gen + "Datos/";
    // draw is a plain function pointer, so the lambdas passed in can't capture anything. The byte
    // count here and the one given to LayerPack must be the same in each call.
    auto layers = [](int n, Bytes (*draw)(int), int bytes) {
        std::vector<tff::Layer> out;
        for (int i = 0; i < n; ++i) out.push_back(Trimmed(draw(i), bytes));
        return out;
    };
    ok &= Write(root, packs + "PelosMendas.TFF", tff::LayerPack(layers(7, Hair, 2), 2));
    // The same seven styles in reverse order: entry 0 is style 6.
    ok &= Write(root, packs + "PelosPibas.TFF", tff::LayerPack(layers(7, [](int i) { return Hair(6 - i); }, 2), 2));
    ok &= Write(root, packs + "CejasMendas.TFF", tff::LayerPack(layers(4, Brows, 2), 2));
    // Shifted by one, so the five entries are styles 1 to 5.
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
        // Depends on the men standing first in sets.
        const bool woman = s >= kMenSets.size();
        // The girth cycles through 0.92, 1.00 and 1.08 with the position in the joined list.
        const PersonBuild build{0.92f + 0.08f * static_cast<float>(s % 3), woman};
        ok &= Write(root, models + sets[s] + "Cabeza.qln", qln::Write(HeadModel()));
        for (int level = 0; level < 3; ++level)
            ok &= Write(root, models + sets[s] + "_" + std::to_string(level) + ".QLN", qln::Write(PersonBody(build, level)));
    }
    for (std::size_t s = 0; s < kBotSets.size(); ++s) {
        const std::string& name = kBotSets[s];
        const std::string bots = "DATA/DATA/BOTS/" + name;
        // The wolf has its own body, head and fur, and its three levels and the head share one
        // picture. The continue below keeps it from also being dressed as a person.
        if (name == "Lobo") {
            for (int level = 0; level < 3; ++level)
                ok &= Write(root, bots + "_" + std::to_string(level) + ".QLN",
                            qln::Write(WolfBody(level, "PielLobo", std::string(kTextures) + "LOBO_PIEL.BMP")));
            ok &= Write(root, "GFX/GFX/TEXTURAS/LOBO_PIEL.BMP", Bmp24(128, 128, WolfFur()));
            ok &= Write(root, bots + "Cabeza.qln", qln::Write(WolfHead("PielLobo", std::string(kTextures) + "LOBO_PIEL.BMP")));
            continue;
        }
        // Each bot dressed in its own pictures (bots wear no appearance).
        const BotLook look = BotLookOf(static_cast<int>(s));
        const std::string upper = Upper(name);
        // These names serve twice, for the files written next and for the paths in the materials.
        // Building both from one string keeps a model from naming a picture that was never
        // written.
        const std::string clothes = "BOT_" + upper + "_ROPA.BMP", face = "BOT_" + upper + "_CARA.BMP";
        ok &= Write(root, "GFX/GFX/TEXTURAS/" + clothes, Bmp24(kBody, kBody, BotClothes(look)));
        ok &= Write(root, "GFX/GFX/TEXTURAS/" + face, Bmp24(kFace, kFace, BotFace(look)));
        const std::string clothesPath = std::string(kTextures) + clothes, facePath = std::string(kTextures) + face;
        // The second chat bot has no head: bots may lack one.
        if (name != "ChatB1")
            ok &= Write(root, bots + "Cabeza.qln",
                        qln::Write(HeadModel("Ropa" + name, "Cara" + name, clothesPath, facePath)));
        // The levels differ only in the number given to PersonBody; the look, the materials and
        // the pictures are shared, so a bot keeps its appearance when the level changes.
        for (int level = 0; level < 3; ++level)
            ok &= Write(root, bots + "_" + std::to_string(level) + ".QLN",
                        qln::Write(PersonBody(PersonBuild{look.girth, look.woman}, level, "Ropa" + name, "Cara" + name,
                                              clothesPath, facePath)));
    }
    ok &= Write(root, models + "headcamera.QLN", qln::Write(FaceCameraModel()));
    ok &= Write(root, models + "figuremodel.QLN", qln::Write(FigureModel()));
    ok &= Write(root, models + "Camara/posicion de personaje.QLN", qln::Write(GeneratorStage()));
    return ok;
}

bool WriteAnimations(const std::string& root) {
    // A failed file does not end the loop; the remaining animations are still written.
    bool ok = true;
    for (std::size_t i = 0; i < kAnimationNames.size(); ++i)
        ok &= Write(root, "DATA/DATA/ANIMACIONES/" + kAnimationNames[i] + ".qln",
                    qln::Write(FigureAnimation(kAnimationNames[i], static_cast<int>(i))));
    return ok;
}

bool WriteShadows(const std::string& root) {
    // Here && stops at the first failure, so the second shadow is not tried when the first can't
    // be written.
    return Write(root, "GFX/GFX/FX/BIPSHADOW.QLN", qln::Write(PersonShadow("Sombra"))) &&
           Write(root, "GFX/GFX/FX/SHADOW.QLN", qln::Write(BlobShadow()));
}

bool WriteAll(const std::string& root) {
    // A group starts only if the one before it was written completely, so false can mean that
    // later groups are absent from the folder.
    return WriteImages(root) && WriteModels(root) && WriteAnimations(root) && WriteShadows(root);
}

}  // namespace chargen
