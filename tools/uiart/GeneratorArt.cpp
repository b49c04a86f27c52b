// The character generator's pictures: the two page backgrounds, the sex
// markers, the badge plate's ends and digits, the attribute bar, the choice
// arrows shown under the pointer and the description page's patch.

#include <algorithm>
#include <string>

#include "tools/uiart/UiArt.h"

namespace uiart {

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;

std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(std::clamp(r, 0, 255)) << 16 |
           static_cast<std::uint32_t>(std::clamp(g, 0, 255)) << 8 | static_cast<std::uint32_t>(std::clamp(b, 0, 255));
}

// A dark stone-blue gradient with framed panels.
Image PageBackground(const std::vector<std::array<int, 4>>& panels) {
    Image image(640, 480);
    for (int y = 0; y < 480; ++y) image.FillRect(0, y, 640, 1, Rgb(18 + y / 24, 22 + y / 20, 40 + y / 12));
    for (const auto& p : panels) {
        image.FillRect(p[0], p[1], p[2], p[3], Rgb(10, 12, 20));
        image.Frame(p[0], p[1], p[2], p[3], Rgb(200, 176, 120));
    }
    return image;
}

// A 16 x 16 arrow on magenta pointing left (left true) or right.
Image Arrow(bool left, std::uint32_t colour) {
    Image image(16, 16, kKey);
    for (int y = 0; y < 16; ++y) {
        const int d = y < 8 ? y : 15 - y;
        for (int x = 0; x < 16; ++x)
            if (left ? x >= 14 - 2 * d && x <= 14 : x >= 1 && x <= 1 + 2 * d) image.Set(x, y, colour);
    }
    return image;
}

// The sex markers: a circle with an arrow (man) or a cross (woman) below or beside it.
Image SexMarker(bool man) {
    Image image(24, 24, kKey);
    const std::uint32_t c = man ? Rgb(90, 160, 255) : Rgb(255, 110, 170);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const int dx = x - 10, dy = y - (man ? 13 : 9), r2 = dx * dx + dy * dy;
            if (r2 >= 25 && r2 <= 42) image.Set(x, y, c);
        }
    if (man) {
        for (int i = 0; i < 7; ++i) image.Set(15 + i, 8 - i, c), image.Set(16 + i, 8 - i, c);
        image.FillRect(18, 1, 5, 2, c);
        image.FillRect(21, 1, 2, 5, c);
    } else {
        image.FillRect(9, 15, 3, 8, c);
        image.FillRect(6, 19, 9, 2, c);
    }
    return image;
}

// A digit of the badge plates: seven segments, 10 x 16, light on dark.
Image Digit(int d) {
    static const int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    Image image(10, 16, Rgb(30, 26, 20));
    const std::uint32_t ink = Rgb(235, 215, 160);
    const int s = kSegments[d];
    if (s & 1) image.FillRect(2, 1, 6, 2, ink);
    if (s & 2) image.FillRect(7, 2, 2, 6, ink);
    if (s & 4) image.FillRect(7, 8, 2, 6, ink);
    if (s & 8) image.FillRect(2, 13, 6, 2, ink);
    if (s & 16) image.FillRect(1, 8, 2, 6, ink);
    if (s & 32) image.FillRect(1, 2, 2, 6, ink);
    if (s & 64) image.FillRect(2, 7, 6, 2, ink);
    return image;
}

Image PlateEnd(bool start) {
    Image image(6, 16, Rgb(30, 26, 20));
    image.FillRect(start ? 0 : 4, 0, 2, 16, Rgb(200, 176, 120));
    return image;
}

void Add(std::vector<ArtFile>& files, const std::string& name, const Image& image) {
    files.push_back({name, EncodePcx(image)});
}

}  // namespace

std::vector<ArtFile> GeneratorArt() {
    std::vector<ArtFile> files;
    const std::string gen = "DATA\\MENU\\gen\\", gen2 = "DATA\\MENU\\gen2\\";
    // The physical page: the head views and plates on the left, the choices
    // below them, the body's stage on the right.
    // The choice arrows and the attribute buttons have only a lit image, shown
    // under the pointer: their dim shapes are part of the page pictures.
    Image page1 = PageBackground({{60, 60, 296, 150}, {30, 220, 300, 205}, {400, 30, 220, 390}});
    for (int y : {232, 256, 280, 304, 328, 352, 376, 400}) {
        page1.Paste(Arrow(true, Rgb(120, 100, 40)), 60, y, kKey);
        page1.Paste(Arrow(false, Rgb(120, 100, 40)), 284, y, kKey);
    }
    Add(files, gen + "Generador_1.pcx", page1);
    // The description page: the attribute rows, the hint box's place, the name
    // and the skill list's patch.
    Image page2 = PageBackground({{90, 50, 290, 205}, {90, 255, 290, 30}, {400, 30, 220, 390}});
    for (int y : {100, 121, 142, 163, 184, 205}) {
        page2.Paste(Arrow(true, Rgb(120, 60, 40)), 225, y, kKey);
        page2.Paste(Arrow(false, Rgb(60, 120, 40)), 339, y, kKey);
    }
    Add(files, gen2 + "Generador_2.pcx", page2);
    Add(files, gen + "SHombre.pcx", SexMarker(true));
    Add(files, gen + "SMujer.pcx", SexMarker(false));
    Add(files, gen + "I.PCX", PlateEnd(true));
    Add(files, gen + "F.PCX", PlateEnd(false));
    Image bar(60, 8, Rgb(230, 150, 40));
    bar.Frame(0, 0, 60, 8, Rgb(250, 210, 120));
    Add(files, gen + "barra.PCX", bar);
    Add(files, gen + "fi.pcx", Arrow(true, Rgb(240, 200, 80)));
    Add(files, gen + "fd.pcx", Arrow(false, Rgb(240, 200, 80)));
    for (int y : {100, 121, 142, 163, 184, 205}) {
        Add(files, gen2 + "bt_i_val_225_" + std::to_string(y) + ".pcx", Arrow(true, Rgb(240, 120, 80)));
        Add(files, gen2 + "bt_d_val_339_" + std::to_string(y) + ".pcx", Arrow(false, Rgb(120, 240, 80)));
    }
    for (int d = 0; d < 10; ++d)
        Add(files, "DATA\\GENERADOR DE PERSONAJES\\Numeros de Ropa\\" + std::to_string(d) + ".PCX", Digit(d));
    // Wide and high enough for the skill list (262 x 110 at 89, 328) it is laid under at 82, 321.
    Image patch(272, 120, Rgb(14, 16, 26));
    patch.Frame(0, 0, 272, 120, Rgb(200, 176, 120));
    Add(files, "DATA\\NUEVO\\parche personajes1.pcx", patch);
    return files;
}

}  // namespace uiart
