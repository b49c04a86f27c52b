// The pictures of the start-up and the front end: the loading screen (a
// castle against a dusk sky), the menu backgrounds, the login screen, the
// connecting screen, the progress bar and its fill, and the command-tag strip.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/uiart/UiArt.h"

namespace uiart {

namespace {

std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(std::clamp(r, 0, 255)) << 16 | static_cast<std::uint32_t>(std::clamp(g, 0, 255)) << 8 |
           static_cast<std::uint32_t>(std::clamp(b, 0, 255));
}

// A sky from top to horizon, a moon, hills and a castle's silhouette; shade
// darkens the whole picture (0 none, 100 black).
Image DuskScene(int shade) {
    Image image(640, 480);
    const auto dim = [&](int c) { return c * (100 - shade) / 100; };
    for (int y = 0; y < 480; ++y) {
        const int t = y * 255 / 479;
        const std::uint32_t sky = Rgb(dim(20 + t * 3 / 4), dim(24 + t / 3), dim(70 - t / 5));
        image.FillRect(0, y, 640, 1, sky);
    }
    for (int y = -40; y <= 40; ++y)
        for (int x = -40; x <= 40; ++x)
            if (x * x + y * y <= 1600) image.Set(480 + x, 110 + y, Rgb(dim(250), dim(236), dim(190)));
    const std::uint32_t hill = Rgb(dim(28), dim(34), dim(30)), stone = Rgb(dim(16), dim(14), dim(22));
    for (int x = 0; x < 640; ++x) {
        const int top = 360 + static_cast<int>(24 * std::sin(x / 70.0));
        image.FillRect(x, top, 1, 480 - top, hill);
    }
    // The castle: a keep between two towers, battlements on each.
    const struct { int x, y, w, h; } parts[] = {{220, 230, 60, 150}, {360, 230, 60, 150}, {270, 270, 100, 110}};
    for (const auto& p : parts) {
        image.FillRect(p.x, p.y, p.w, p.h, stone);
        for (int bx = p.x; bx < p.x + p.w; bx += 16) image.FillRect(bx, p.y - 10, 9, 10, stone);
    }
    image.FillRect(305, 320, 30, 60, Rgb(dim(250), dim(170), dim(60)));  // the lit gate
    return image;
}

// A dark panel with a light edge over a picture.
void Panel(Image& image, int x, int y, int w, int h) {
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) {
            const std::uint32_t c = image.At(px, py);
            image.Set(px, py, Rgb(((c >> 16) & 255) / 3, ((c >> 8) & 255) / 3, (c & 255) / 3 + 8));
        }
    image.Frame(x, y, w, h, Rgb(200, 176, 120));
}

// The main menu: the dusk scene with a panel behind the four buttons.
Image MainMenuPicture() {
    Image image = DuskScene(20);
    Panel(image, 220, 170, 200, 190);
    return image;
}

// The login screen: a panel with the two text fields (at 266,148 and 266,226,
// 195 wide) framed deep enough for the descenders of their font, and room
// for the status caption (centred on 320, up to 400 wide) and the buttons.
Image LoginPicture() {
    Image image = DuskScene(35);
    Panel(image, 120, 70, 400, 320);
    for (int y : {144, 222}) {
        image.FillRect(262, y, 203, 26, Rgb(10, 10, 16));
        image.Frame(262, y, 203, 26, Rgb(150, 130, 90));
    }
    return image;
}

// The connecting screen's picture, drawn centred at the top over dark grey.
Image ConnectingPicture() {
    Image image = DuskScene(55);
    Panel(image, 150, 290, 340, 120);
    return image;
}

// The credits: the scene dimmed, with the column's area (below y 134) darker.
Image CreditsPicture() {
    Image image = DuskScene(40);
    // The credits' column climbs through the whole screen below y 134: the
    // panel reaches the bottom edge, its frame just above the column's clip,
    // and the back button stands beside it.
    Panel(image, 120, 133, 400, 347);
    return image;
}

// Text written into a picture with a sample font's glyphs (one column between
// glyphs, as the game draws them), its cells' top at y.
void Write(Image& image, const std::vector<Glyph>& glyphs, int x, int y, const char* text) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c >= glyphs.size()) continue;
        const Glyph& g = glyphs[*c];
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                if (const std::uint32_t ink = g.ink.empty() ? 0 : g.ink[static_cast<std::size_t>(gy) * g.width + gx])
                    image.Set(x + gx, y + g.top + gy, ink);
        x += g.width + 1 + (*c == ' ' ? 3 : 0);  // the game widens the blank by 3
    }
}

Image SmallMark(int kind, std::uint32_t colour);

// The options: the scene dimmed with two panels, and the patch pictures.
// The two detail lists of the image panel (their values at 543, 128 and 152)
// have their captions and the dim shapes of their arrows in the picture:
// the arrows' own images only show under the pointer.
Image OptionsPicture() {
    Image image = DuskScene(50);
    Panel(image, 70, 90, 250, 240);
    Panel(image, 330, 90, 276, 300);
    std::string error;
    const std::vector<Glyph> caption = RenderFontGlyphs(SampleFonts()[6], &error);
    const struct {
        int y;
        const char* text;
    } rows[] = {{128, "Detalle en salas"}, {152, "Detalle al crear"}};
    for (const auto& row : rows) {
        if (!caption.empty()) Write(image, caption, 350, row.y, row.text);
        image.Paste(SmallMark(0, Rgb(120, 100, 40)), 500, row.y, 0xFF00FF);
        image.Paste(SmallMark(1, Rgb(120, 100, 40)), 570, row.y, 0xFF00FF);
    }
    return image;
}

// A 16 x 16 picture on magenta: a triangle pointing left or right, or a tick.
Image SmallMark(int kind, std::uint32_t colour) {
    Image image(16, 16, 0xFF00FF);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int d = y < 8 ? y : 15 - y;  // half-width of the triangle at this row
            const bool in = kind == 0   ? x >= 14 - 2 * d && x <= 14
                            : kind == 1 ? x >= 1 && x <= 1 + 2 * d
                                        : (x >= 2 && x <= 13 && y >= 2 && y <= 13 && (x == y || x + y == 15 ||
                                                                                     x == y + 1 || x + y == 16));
            if (in) image.Set(x, y, colour);
        }
    return image;
}

Image Bar(int w, int h, std::uint32_t edge, std::uint32_t inside) {
    Image image(w, h, inside);
    image.Frame(0, 0, w, h, edge);
    return image;
}

}  // namespace

std::vector<ArtFile> StartupArt() {
    std::vector<ArtFile> files;
    files.push_back({"DATA\\NUEVO\\portadainicio.pcx", EncodePcx(DuskScene(0))});
    files.push_back({"DATA\\MENU\\inicio menus.pcx", EncodePcx(DuskScene(45))});
    files.push_back({"DATA\\MENU\\Principal\\Menu Principal.pcx", EncodePcx(MainMenuPicture())});
    files.push_back({"DATA\\MENU\\ConexOk\\Estableciendo Conexion si.pcx", EncodePcx(LoginPicture())});
    files.push_back({"DATA\\NUEVO\\nuevocargando.pcx", EncodePcx(ConnectingPicture())});
    files.push_back({"DATA\\NUEVO\\losmaswapos.pcx", EncodePcx(CreditsPicture())});
    files.push_back({"DATA\\MENU\\Opciones\\Opciones.pcx", EncodePcx(OptionsPicture())});
    // The patches go at x 334, under the two last rows' longest texts.
    files.push_back({"DATA\\MENU\\Opciones\\parche1.pcx", EncodePcx(Bar(266, 24, 0x806040, 0x201810))});
    files.push_back({"DATA\\MENU\\Opciones\\parche2.pcx", EncodePcx(Bar(266, 24, 0x806040, 0x201810))});
    files.push_back({"DATA\\MENU\\Opciones\\boton.pcx", EncodePcx(SmallMark(2, Rgb(240, 200, 80)))});
    files.push_back({"DATA\\MENU\\Opciones\\boton_noactivo.pcx", EncodePcx(SmallMark(2, Rgb(120, 120, 120)))});
    files.push_back({"DATA\\MENU\\Opciones\\flecha_izq.pcx", EncodePcx(SmallMark(0, Rgb(240, 200, 80)))});
    files.push_back({"DATA\\MENU\\Opciones\\flecha_der.pcx", EncodePcx(SmallMark(1, Rgb(240, 200, 80)))});
    files.push_back({"DATA\\MENU\\BarraProgreso.PCX", EncodePcx(Bar(186, 14, 0xD8C8A0, 0x181410))});
    files.push_back({"DATA\\MENU\\FillBarraProgreso.PCX", EncodePcx(Bar(180, 10, 0xF0B040, 0xC08020))});
    // Eight command tags of 16 x 16 in one strip.
    Image tags(128, 16, 0xFF00FF);
    for (int i = 0; i < 8; ++i) tags.FillRect(i * 16 + 2, 2, 12, 12, Rgb(60 + i * 24, 200 - i * 16, 90));
    files.push_back({"DATA\\FONTS\\gc.pcx", EncodePcx(tags)});
    return files;
}

}  // namespace uiart
