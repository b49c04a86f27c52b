#include "tools/frontart/FrontArt.h"

#include <algorithm>
#include <cmath>

#include "tools/qln/QlnWriter.h"
#include "tools/uiart/UiArt.h"

namespace frontart {

namespace {

using uiart::Image;

constexpr std::uint32_t kMagenta = 0xFF00FF;

std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(std::clamp(r, 0, 255)) << 16 |
           static_cast<std::uint32_t>(std::clamp(g, 0, 255)) << 8 | static_cast<std::uint32_t>(std::clamp(b, 0, 255));
}

// A vertical gradient between two colours.
Image Gradient(int w, int h, int r0, int g0, int b0, int r1, int g1, int b1) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        const int t = h > 1 ? y * 256 / (h - 1) : 0;
        image.FillRect(0, y, w, 1,
                       Rgb(r0 + (r1 - r0) * t / 256, g0 + (g1 - g0) * t / 256, b0 + (b1 - b0) * t / 256));
    }
    return image;
}

// A dark inset panel with a light edge.
void Panel(Image& image, int x, int y, int w, int h) {
    image.FillRect(x, y, w, h, Rgb(18, 12, 10));
    image.Frame(x, y, w, h, Rgb(200, 170, 110));
    image.Frame(x + 2, y + 2, w - 4, h - 4, Rgb(90, 70, 40));
}

// The main page: the stage's three places on the left, the info panel on the
// right with the experience bar's frame, the message band at the bottom.
Image MainPage() {
    Image image = Gradient(640, 480, 60, 24, 20, 14, 8, 12);
    Panel(image, 56, 64, 320, 200);
    Panel(image, 384, 60, 246, 210);
    Panel(image, 384, 276, 246, 110);
    image.Frame(584, 238, 35, 19, Rgb(240, 220, 160));
    Panel(image, 40, 330, 336, 30);
    return image;
}

// The chat page: frames behind the chat lines, the players and the channels.
Image ChatPage() {
    Image image = Gradient(640, 480, 20, 26, 52, 8, 10, 20);
    Panel(image, 37, 87, 296, 286);
    Panel(image, 392, 87, 211, 119);
    Panel(image, 393, 264, 210, 99);
    Panel(image, 296, 28, 416 - 2, 26);
    return image;
}

// The selected slot's highlight: a warm glow fading to the edges, keyed magenta outside.
Image Highlight(int slot) {
    Image image(100, 180, kMagenta);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 100; ++x) {
            const double dx = (x - 50) / 50.0, dy = (y - 100) / 90.0;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < 1.0) image.Set(x, y, Rgb(static_cast<int>(150 * (1 - d)) + 40 + slot * 10,
                                             static_cast<int>(90 * (1 - d)) + 20, 20));
        }
    image.Frame(0, 0, 100, 180, Rgb(250, 210, 120));
    return image;
}

// An empty slot: a dashed outline and a plus sign.
Image EmptySlot() {
    Image image(100, 180, kMagenta);
    const std::uint32_t grey = Rgb(150, 150, 160);
    for (int i = 0; i < 100; i += 6) {
        image.FillRect(i, 0, 3, 1, grey);
        image.FillRect(i, 179, 3, 1, grey);
    }
    for (int i = 0; i < 180; i += 6) {
        image.FillRect(0, i, 1, 3, grey);
        image.FillRect(99, i, 1, 3, grey);
    }
    image.FillRect(44, 86, 12, 4, grey);
    image.FillRect(48, 82, 4, 12, grey);
    return image;
}

// The new-account screen: the book's place on the left, the choices on the
// right, wide enough that the server hint's box (x 425 to 617) ends inside
// its inner frame line.
Image NewAccountPage() {
    Image image = Gradient(640, 480, 16, 30, 40, 6, 10, 16);
    Panel(image, 72, 126, 270, 230);
    Panel(image, 370, 60, 251, 300);
    return image;
}

// A parchment page with a darker border.
Image Book() {
    // Dark leather: the lists drawn on it are written in light fonts.
    Image image(260, 220, Rgb(46, 34, 24));
    for (int y = 0; y < 220; y += 3) image.FillRect(0, y, 260, 1, Rgb(40, 29, 20));
    image.Frame(0, 0, 260, 220, Rgb(110, 80, 40));
    image.Frame(1, 1, 258, 218, Rgb(150, 110, 60));
    return image;
}

// A 16 x 16 triangle pointing left (dir -1) or right (dir 1) on magenta.
Image Arrow(int dir, std::uint32_t colour) {
    Image image(16, 16, kMagenta);
    for (int y = 0; y < 16; ++y) {
        const int d = y < 8 ? y : 15 - y;
        for (int x = 0; x <= 2 * d && x < 16; ++x) image.Set(dir < 0 ? 14 - x : 1 + x, y, colour);
    }
    return image;
}

// The chosen server's mark, drawn 2 left of and 5 above its line's box: a
// cross a little larger than the 17 x 15 box, centred on it.
Image ServerMark() {
    Image image(28, 28, kMagenta);
    for (int i = 0; i <= 16; ++i) {
        const int y = 9 + i;
        image.FillRect(4 + i, y, 2, 1, Rgb(240, 200, 80));
        image.FillRect(21 - i, y, 2, 1, Rgb(240, 200, 80));
    }
    return image;
}

qln::Object Plate(const std::string& name, float cx, float cz, float half) {
    qln::Object o;
    o.name = name;
    o.vertices = {{cx - half, 0, cz - half}, {cx + half, 0, cz - half}, {cx + half, 0, cz + half}, {cx - half, 0, cz + half}};
    qln::Polygon a, b;
    a.corner = {0, 2, 1};
    b.corner = {0, 3, 2};
    o.polygons = {a, b};
    o.vertexNormals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    o.faceNormals = {{0, 1, 0}, {0, 1, 0}};
    o.colours = {{90, 60, 40}, {90, 60, 40}, {90, 60, 40}, {90, 60, 40}};
    o.min = {cx - half, 0, cz - half};
    o.max = {cx + half, 0, cz + half};
    o.transform = qln::Transform{};
    return o;
}

}  // namespace

// Places 1000 units apart so that each camera sees its own figure only; each
// camera is moved sideways and down from its place so that the figure (165
// units tall) stands inside its slot's 100 x 180 picture area.
std::string StageModel() {
    qln::Model m;
    m.materials.push_back({0, "ESCENARIO", {0.6f, 0.45f, 0.3f, 1}, {}});
    for (int s = 0; s < 3; ++s) {
        const float x = (s - 1) * 1000.0f;
        const std::string n = std::to_string(s + 1);
        m.objects.push_back(Plate("TARIMA" + n, x, 0, 40));
        m.dummies.push_back({"PERSONAJE" + n, "", {x, 0, 0}, {}});
        const float cx = x + 225 - 100.0f * s * 1.1f;
        m.cameras.push_back({"Camara0" + n, "", {cx, 0, -1140}, 0, 0.6f, {cx, 0, 0}});
    }
    return qln::Write(m);
}

std::string NewAccountScene() {
    qln::Model m;
    m.materials.push_back({0, "PEDESTAL", {0.4f, 0.4f, 0.5f, 1}, {}});
    m.objects.push_back(Plate("PEDESTAL", 0, 0, 60));
    m.dummies.push_back({"Centro", "", {0, 0, 0}, {}});
    m.cameras.push_back({"Camara01", "", {0, 260, -420}, 0, 0.7f, {0, 120, 0}});
    return qln::Write(m);
}

std::vector<ArtFile> FrontArt() {
    const std::string models = "DATA\\MENU\\Info_Modelos\\";
    const std::string account = "DATA\\MENU\\NuevaCuenta\\";
    std::vector<ArtFile> files;
    files.push_back({models + "MENU_INFO_MODELOS.pcx", uiart::EncodePcx(MainPage())});
    files.push_back({models + "MENU_CHATEAR.pcx", uiart::EncodePcx(ChatPage())});
    for (int s = 0; s < 3; ++s) {
        const std::string n = std::to_string(s + 1);
        files.push_back({models + "Iluminado" + n + ".pcx", uiart::EncodePcx(Highlight(s))});
        files.push_back({models + "SELECCION" + n + ".pcx", uiart::EncodePcx(EmptySlot())});
    }
    files.push_back({models + "INFO_MODELOS.QLN", StageModel()});
    files.push_back({account + "CAMARA_CREAR_CUENTA.QLN", NewAccountScene()});
    files.push_back({account + "bloque_anterior.pcx", uiart::EncodePcx(Arrow(-1, Rgb(240, 200, 80)))});
    files.push_back({account + "bloque_siguiente.pcx", uiart::EncodePcx(Arrow(1, Rgb(240, 200, 80)))});
    files.push_back({"DATA\\NUEVO\\Elegir Brenmoor.pcx", uiart::EncodePcx(NewAccountPage())});
    files.push_back({"DATA\\NUEVO\\libro.pcx", uiart::EncodePcx(Book())});
    files.push_back({"DATA\\NUEVO\\equis_servidores.pcx", uiart::EncodePcx(ServerMark())});
    return files;
}

}  // namespace frontart
