// The pictures of the combat options wheel: the backgrounds of the object
// entries, the eleven command icons in their four states (green off and on,
// red off and on), the bare hand's picture and the wheel's hit mask, one byte
// per pixel naming the icon place under it. Magenta is transparent.

#include <cmath>

#include "platform/byteorder.h"
#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"

namespace uiart {

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;
constexpr char kFolder[] = "DATA\\NUEVO\\INTERFACECOMBATE\\";
// An icon place's picture; the wheel places them 41 apart across and about
// 50 apart down (the client's six places).
constexpr int kIconW = 40, kIconH = 42;
constexpr int kWheelW = 122, kWheelH = 148;
constexpr int kPlaces[6][2] = {{0, 77}, {0, 28}, {41, 0}, {82, 29}, {82, 78}, {41, 106}};

void Add(std::vector<ArtFile>& files, const std::string& name, const Image& image) {
    files.push_back({std::string(kFolder) + name, EncodePcx(image)});
}

// A rounded plate in a state: green or red, dim (off) or bright (on).
Image Plate(bool red, bool on, int h) {
    const std::uint32_t base = red ? (on ? 0xD83A2A : 0x7A2418) : (on ? 0x3CCB4A : 0x1F6E2A);
    const std::uint32_t rim = on ? 0xF4E8A0 : 0xB8A060;
    Image p(kIconW, h, kKey);
    FillCircle(p, kIconW / 2.0f - 0.5f, h / 2.0f - 0.5f, kIconW / 2.0f - 1, rim);
    FillCircle(p, kIconW / 2.0f - 0.5f, h / 2.0f - 0.5f, kIconW / 2.0f - 3, base);
    FillCircle(p, kIconW / 2.0f - 3, h / 2.0f - 4, kIconW / 4.0f, Shade(base, 5, 4));
    return p;
}

// The symbol of a command, drawn in white over its plate.
void Symbol(Image& p, const std::string& stem) {
    const std::uint32_t w = 0xFFFFFF, k = 0x202020;
    const float cx = kIconW / 2.0f, cy = 18.0f;
    if (stem == "turno") {  // an hourglass: pass the turn
        FillPolygon(p, {{cx - 9, cy - 10}, {cx + 9, cy - 10}, {cx, cy}}, w);
        FillPolygon(p, {{cx - 9, cy + 10}, {cx + 9, cy + 10}, {cx, cy}}, w);
    } else if (stem == "redo") {  // a circular arrow: plan again
        for (int a = 30; a < 320; a += 6) {
            const float r = 9, t = static_cast<float>(a) * 3.14159f / 180.0f;
            FillCircle(p, cx + r * std::cos(t), cy + r * std::sin(t), 2, w);
        }
        FillPolygon(p, {{cx + 6, cy - 12}, {cx + 14, cy - 6}, {cx + 5, cy - 2}}, w);
    } else if (stem == "pelea") {  // a fist: fight
        p.FillRect(static_cast<int>(cx) - 8, static_cast<int>(cy) - 6, 16, 13, w);
        for (int i = 0; i < 4; ++i) p.FillRect(static_cast<int>(cx) - 8 + 4 * i, static_cast<int>(cy) - 6, 1, 6, k);
        p.FillRect(static_cast<int>(cx) - 11, static_cast<int>(cy) - 2, 4, 8, w);
    } else if (stem == "special") {  // a star: specials
        FillPolygon(p, {{cx, cy - 11}, {cx + 3, cy - 3}, {cx + 11, cy - 3}, {cx + 5, cy + 2}, {cx + 7, cy + 10},
                        {cx, cy + 5}, {cx - 7, cy + 10}, {cx - 5, cy + 2}, {cx - 11, cy - 3}, {cx - 3, cy - 3}},
                    w);
    } else if (stem == "quimica") {  // a flask: chemistry
        p.FillRect(static_cast<int>(cx) - 3, static_cast<int>(cy) - 11, 6, 8, w);
        FillPolygon(p, {{cx - 3, cy - 4}, {cx + 3, cy - 4}, {cx + 10, cy + 10}, {cx - 10, cy + 10}}, w);
    } else if (stem == "scroll") {  // three dots: more
        for (int i = -1; i <= 1; ++i) FillCircle(p, cx + 8.0f * static_cast<float>(i), cy, 3, w);
    } else if (stem == "huir") {  // an arrow out: escape
        p.FillRect(static_cast<int>(cx) - 10, static_cast<int>(cy) - 2, 14, 5, w);
        FillPolygon(p, {{cx + 3, cy - 9}, {cx + 12, cy}, {cx + 3, cy + 9}}, w);
    } else if (stem == "reservar") {  // a shield: reserve
        FillPolygon(p, {{cx - 9, cy - 10}, {cx + 9, cy - 10}, {cx + 9, cy + 1}, {cx, cy + 11}, {cx - 9, cy + 1}}, w);
    } else if (stem == "desarmar") {  // a broken blade: disarm
        DrawLine(p, cx - 10, cy + 10, cx - 1, cy + 1, 3, w);
        DrawLine(p, cx + 2, cy - 2, cx + 10, cy - 10, 3, w);
    } else if (stem == "traicion") {  // a dagger behind: treachery
        DrawLine(p, cx - 8, cy + 9, cx + 8, cy - 9, 2, w);
        DrawLine(p, cx - 10, cy + 3, cx - 3, cy + 10, 3, w);
    } else if (stem == "provocar") {  // an exclamation: taunt
        p.FillRect(static_cast<int>(cx) - 2, static_cast<int>(cy) - 11, 5, 15, w);
        FillCircle(p, cx, cy + 8, 3, w);
    }
}

// The hit mask: width, height and one byte a pixel, 0 outside the icons.
std::string Mask() {
    std::string s(8, '\0');
    plat::StoreU32(s.data(), kWheelW);
    plat::StoreU32(s.data() + 4, kWheelH);
    std::string pixels(static_cast<std::size_t>(kWheelW) * kWheelH, '\0');
    for (int k = 0; k < 6; ++k) {
        const float cx = static_cast<float>(kPlaces[k][0]) + kIconW / 2.0f, cy = static_cast<float>(kPlaces[k][1]) + 24;
        for (int y = 0; y < kWheelH; ++y)
            for (int x = 0; x < kWheelW; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
                if (dx * dx + dy * dy <= 19.0f * 19.0f) pixels[static_cast<std::size_t>(y) * kWheelW + x] = static_cast<char>(k + 1);
            }
    }
    return s + pixels;
}

}  // namespace

std::vector<ArtFile> CombatArt() {
    std::vector<ArtFile> files;
    // The object entries' backgrounds, under an object's picture.
    Add(files, "verdeOFF.pcx", Plate(false, false, kIconH));
    Add(files, "verdeON.pcx", Plate(false, true, kIconH));
    Add(files, "rojoOFF.pcx", Plate(true, false, kIconH));
    Add(files, "rojoON.pcx", Plate(true, true, kIconH));
    // The command icons, drawn 6 pixels below their place.
    struct Names { const char* stem; const char* off; };
    static const Names kCommands[] = {{"turno", "VerdeOff.PCX"}, {"redo", "VerdeOff.PCX"}, {"pelea", "VerdeOff.pcx"},
                                      {"special", "VerdeOff.PCX"}, {"quimica", "VerdeOff.PCX"},
                                      {"scroll", "VerdeOff.PCX"}, {"huir", "VerdeOff.PCX"},
                                      {"reservar", "VerdeOff.PCX"}, {"desarmar", "VerdeOff.PCX"},
                                      {"traicion", "VerdeOff.PCX"}, {"provocar", "VerdeOff.PCX"}};
    for (const Names& n : kCommands) {
        const std::string stem = n.stem;
        const std::string suffixes[4] = {n.off, "VerdeOn.pcx", "RojoOff.pcx", "RojoOn.pcx"};
        for (int state = 0; state < 4; ++state) {
            Image icon = Plate(state >= 2, state % 2 == 1, 36);
            Symbol(icon, stem);
            Add(files, stem + suffixes[state], icon);
        }
    }
    // The bare hand: an open fist in skin colours (the name's 0xF1 is the
    // Windows-1252 n with tilde).
    Image fist(kIconW, 36, kKey);
    fist.FillRect(11, 10, 18, 16, 0xE0B090);
    for (int i = 0; i < 4; ++i) fist.FillRect(11 + 5 * i, 5, 4, 7, 0xE0B090);
    fist.FillRect(6, 14, 6, 9, 0xD0A080);
    Outline(fist, kKey, 0x503020);
    // Written in UTF-8, the way the pack builder and the folders keep names.
    Add(files, "pu\xc3\xb1o.pcx", fist);
    files.push_back({std::string(kFolder) + "RuedaCombate.dat", Mask()});
    return files;
}

}  // namespace uiart
