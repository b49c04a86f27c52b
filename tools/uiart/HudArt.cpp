// The HUD's pictures: the main bar with its seven action icons drawn in (the
// bar's buttons have no normal image: the bar shows them), the icons lit and
// pressed, the bar's two lips, the side panel's tabs, the inventory grid, the
// silhouette, the three menus under the bar, the board-game and card-table
// bars and the mini-games' save and load panel. Magenta is transparent. The
// places here are those of the sample Menu2.INI (tools/sample-game/config).

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"

namespace uiart {

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::uint32_t kGold = 0xD4AF37, kDarkGold = 0x8A6A20, kBrown = 0x3A2616, kBar = 0x5A3E24, kInk = 0xF0E8D0;

// The main bar: 19 rows at the top of a 640 x 28 picture, as the HUD's fixed
// places want it: the lips hang from y 18, the sheet's header is drawn from
// y 14 and 19 below the bar, and the side panels under the picture start at
// y 28. Between the lips (x 135 to 510) the bar goes on down to the
// picture's last row, where the talk, trade and clan menus hang and where
// the pointer still belongs to the bar; under the lips the picture is
// transparent (the sheet's header shows there while the left lip is
// hidden). The icons 36 x 17 from x 136 every 38 pixels at y 1, ending at
// x 400, left of the ping strip (x 404 on).
constexpr int kBarWidth = 640, kBarHeight = 19, kBarPictureHeight = 28;
constexpr int kLeftLipWidth = 135, kRightLipX = 511;
constexpr int kIconWidth = 36, kIconHeight = 17, kFirstIconX = 136, kIconStep = 38, kIconY = 1;
// The lips under the bar: 16 high, so that the side panel's list starts under its tabs.
constexpr int kLipHeight = 16;
// The left lip also closes the inventory panel, over the chat window's top
// edge, where the game clock is drawn from x 60: it ends short of the clock,
// so that the clock shows while the panel is open.
constexpr int kClockX = 60, kLeftLipPictureWidth = kClockX - 4;
// The symbols are drawn for a plate this high and shrunk to a lower one.
constexpr int kSymbolSize = 24;
// The board and card bars: buttons 40 x 30 from x 20 every 50 pixels at y 5.
constexpr int kGameBarHeight = 40, kGameButtonWidth = 40, kGameButtonHeight = 30;

void Add(std::vector<ArtFile>& files, const std::string& name, const Image& image) {
    files.push_back({name, EncodePcx(image)});
}

std::uint32_t Ink(int state) { return state == 1 ? 0xFFF0A0 : state == 2 ? 0xC0B090 : kInk; }

// A button plate: 0 normal, 1 lit, 2 pressed.
Image Plate(int w, int h, int state) {
    const std::uint32_t fill[3] = {kBar, Shade(kBar, 16, 10), kBrown};
    Image p(w, h, kKey);
    p.FillRect(1, 1, w - 2, h - 2, fill[state]);
    p.Frame(0, 0, w, h, state == 1 ? 0xFFE080 : state == 2 ? kDarkGold : kGold);
    if (state == 2) p.Frame(1, 1, w - 2, h - 2, 0x1A120A);
    for (int x : {0, w - 1})
        for (int y : {0, h - 1}) p.Set(x, y, kKey);
    return p;
}

// The symbol of a button, drawn centred on an image.
void Symbol(Image& p, const std::string& name, int state) {
    const float cx = p.width / 2.0f, cy = p.height / 2.0f;
    const std::uint32_t c = Ink(state);
    if (name == "hablar") {
        FillCircle(p, cx, cy - 1, 8, c);
        FillPolygon(p, {{cx - 6, cy + 3}, {cx - 9, cy + 10}, {cx - 1, cy + 6}}, c);
        for (int i = -1; i <= 1; ++i) FillCircle(p, cx + i * 4.0f, cy - 1, 1.3f, kBar);
    } else if (name == "comerciar") {
        FillCircle(p, cx - 5, cy + 2, 6, 0xE8C040);
        FillCircle(p, cx + 5, cy - 2, 6, state == 1 ? 0xFFE070 : 0xD0A830);
        p.Frame(static_cast<int>(cx) + 3, static_cast<int>(cy) - 4, 4, 4, kBrown);
    } else if (name == "atacar") {
        DrawLine(p, cx - 8, cy + 8, cx + 8, cy - 8, 2.5f, c);
        DrawLine(p, cx - 7, cy + 1, cx - 1, cy + 7, 2, 0xC09030);
    } else if (name == "robar") {
        FillCircle(p, cx, cy + 3, 7, 0xB08850);
        FillPolygon(p, {{cx - 4, cy - 4}, {cx + 4, cy - 4}, {cx + 2, cy - 9}, {cx - 2, cy - 9}}, 0xB08850);
        DrawLine(p, cx - 4, cy - 4, cx + 4, cy - 4, 1.5f, c);
    } else if (name == "examinar") {
        FillCircle(p, cx - 2, cy - 2, 7, c);
        FillCircle(p, cx - 2, cy - 2, 4.5f, 0x305070);
        DrawLine(p, cx + 3, cy + 3, cx + 9, cy + 9, 3, c);
    } else if (name == "clanes") {
        FillPolygon(p, {{cx - 8, cy - 9}, {cx + 8, cy - 9}, {cx + 8, cy}, {cx, cy + 10}, {cx - 8, cy}}, 0x3060C0);
        DrawLine(p, cx, cy - 9, cx, cy + 9, 2, c);
        DrawLine(p, cx - 8, cy - 3, cx + 8, cy - 3, 2, c);
    } else if (name == "opciones") {
        for (int i = 0; i < 4; ++i) {
            const float a = 3.14159f * i / 4;
            DrawLine(p, cx - 9 * std::cos(a), cy - 9 * std::sin(a), cx + 9 * std::cos(a), cy + 9 * std::sin(a), 3, c);
        }
        FillCircle(p, cx, cy, 6, c);
        FillCircle(p, cx, cy, 2.5f, kBar);
    } else if (name == "salir" || name == "cancelar") {
        DrawLine(p, cx - 7, cy - 7, cx + 7, cy + 7, 2.5f, c);
        DrawLine(p, cx - 7, cy + 7, cx + 7, cy - 7, 2.5f, c);
    } else if (name == "jugar") {
        FillPolygon(p, {{cx - 6, cy - 8}, {cx + 8, cy}, {cx - 6, cy + 8}}, 0x60D060);
    } else if (name == "color") {
        FillCircle(p, cx - 5, cy, 7, 0xF0F0F0);
        FillCircle(p, cx + 5, cy, 7, 0x202020);
    } else if (name == "deshacer" || name == "rehacer") {
        const float d = name == "deshacer" ? -1.0f : 1.0f;
        FillPolygon(p, {{cx + 9 * d, cy}, {cx + 1 * d, cy - 7}, {cx + 1 * d, cy + 7}}, c);
        DrawLine(p, cx - 8 * d, cy, cx + 2 * d, cy, 3, c);
    } else if (name == "grabar" || name == "cargar") {
        p.Frame(static_cast<int>(cx) - 8, static_cast<int>(cy) + 2, 17, 8, c);
        const float d = name == "grabar" ? 1.0f : -1.0f;
        DrawLine(p, cx, cy - 9, cx, cy + 3, 3, c);
        FillPolygon(p, {{cx - 5, cy - 3 * d + (d < 0 ? -6 : 0)}, {cx + 5, cy - 3 * d + (d < 0 ? -6 : 0)}, {cx, cy + 4 * d - (d < 0 ? 6 : 0)}}, c);
    } else if (name == "repartir" || name == "recoger") {
        for (int i = 0; i < 3; ++i) {
            Image card(9, 13, 0xF8F8F0);
            card.Frame(0, 0, 9, 13, 0x404040);
            p.Paste(card, static_cast<int>(cx) - 11 + i * 6, static_cast<int>(cy) - 7 + (i == 1 ? -1 : 0), kKey);
        }
        if (name == "recoger") FillCircle(p, cx + 8, cy + 6, 4, 0xE8C040);
    } else if (name == "descartar") {
        Image card(10, 14, 0xF8F8F0);
        card.Frame(0, 0, 10, 14, 0x404040);
        p.Paste(card, static_cast<int>(cx) - 5, static_cast<int>(cy) - 7, kKey);
        DrawLine(p, cx - 8, cy + 8, cx + 8, cy - 8, 2, 0xD03030);
    } else if (name == "mostrar") {
        FillCircle(p, cx, cy, 8, c);
        FillCircle(p, cx, cy, 4, 0x305070);
        FillCircle(p, cx, cy, 1.5f, 0x000000);
    }
}

// An image shrunk to w x h, each pixel the mean of the pixels it covers that
// are not magenta; magenta where those are fewer than half.
Image Shrunk(const Image& from, int w, int h) {
    Image to(w, h, kKey);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int x0 = x * from.width / w, x1 = std::max(x0 + 1, (x + 1) * from.width / w);
            const int y0 = y * from.height / h, y1 = std::max(y0 + 1, (y + 1) * from.height / h);
            int n = 0, r = 0, g = 0, b = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint32_t c = from.At(sx, sy);
                    if (c == kKey) continue;
                    ++n, r += c >> 16 & 0xFF, g += c >> 8 & 0xFF, b += c & 0xFF;
                }
            if (2 * n >= (x1 - x0) * (y1 - y0))
                to.Set(x, y, static_cast<std::uint32_t>(r / n) << 16 | static_cast<std::uint32_t>(g / n) << 8 |
                                 static_cast<std::uint32_t>(b / n));
        }
    return to;
}

Image Button(const std::string& name, int w, int h, int state) {
    Image p = Plate(w, h, state);
    if (h >= kSymbolSize) {
        Symbol(p, name, state);
        return p;
    }
    // A low plate: the symbol drawn at its size, shrunk into the plate's height.
    Image symbol(kSymbolSize, kSymbolSize, kKey);
    Symbol(symbol, name, state);
    const int size = h - 2;
    p.Paste(Shrunk(symbol, size, size), (w - size) / 2, 1, kKey);
    return p;
}

// A bar of the given size: a gradient band framed in gold.
Image BarBackground(int w, int h) {
    Image bar(w, h, kBar);
    for (int y = 0; y < h; ++y) bar.FillRect(0, y, w, 1, Shade(kBar, 18 - y * 6 / h, 14));
    bar.FillRect(0, 0, w, 1, kGold);
    bar.FillRect(0, h - 1, w, 1, kDarkGold);
    return bar;
}

// A lip hanging under the bar, drawn without a colour key over the bar's
// last row: it goes on in the bar's colour, its sides and bottom edge framed.
Image Lip(int w, int h) {
    Image lip(w, h, Shade(kBar, 13, 14));
    lip.FillRect(0, h - 1, w, 1, kDarkGold);
    lip.FillRect(0, 1, 1, h - 1, kDarkGold);
    lip.FillRect(w - 1, 1, 1, h - 1, kDarkGold);
    return lip;
}

// A menu under the bar: three rows of 20 pixels.
Image Menu(int w, int h) {
    Image m(w, h, 0x2A1C10);
    m.Frame(0, 0, w, h, kGold);
    for (int row = 1; row < 3; ++row) m.FillRect(6, 3 + 20 * row, w - 12, 1, kDarkGold);
    return m;
}

}  // namespace

std::vector<ArtFile> HudArt() {
    std::vector<ArtFile> files;
    const std::string menu = "DATA\\VENTANAS\\MENU\\";
    static const char* const kActions[7] = {"hablar", "comerciar", "atacar", "robar", "examinar", "clanes", "opciones"};

    Image bar(kBarWidth, kBarPictureHeight, kKey);
    bar.Paste(BarBackground(kBarWidth, kBarHeight), 0, 0, kKey);
    // The middle goes on below the bar's last row in the lips' colour, closed by their edge.
    const int middle = kRightLipX - kLeftLipWidth;
    bar.FillRect(kLeftLipWidth, kBarHeight - 1, middle, kBarPictureHeight - kBarHeight, Shade(kBar, 13, 14));
    bar.FillRect(kLeftLipWidth, kBarPictureHeight - 1, middle, 1, kDarkGold);
    for (int i = 0; i < 7; ++i)
        bar.Paste(Button(kActions[i], kIconWidth, kIconHeight, 0), kFirstIconX + kIconStep * i, kIconY, kKey);
    Add(files, menu + "barra_marcador.pcx", bar);
    for (int i = 0; i < 7; ++i) {
        Add(files, menu + kActions[i] + "_2.PCX", Button(kActions[i], kIconWidth, kIconHeight, 1));
        Add(files, menu + kActions[i] + "_3.PCX", Button(kActions[i], kIconWidth, kIconHeight, 2));
    }
    Add(files, menu + "barra_izquierda.pcx", Lip(kLeftLipPictureWidth, kLipHeight));
    Add(files, menu + "barra_derecha.pcx", Lip(kBarWidth - kRightLipX, kLipHeight));

    // The tabs of the side panel: two of 67 x 22 side by side in its 135 pixels.
    for (const char* tab : {"equip", "info"}) {
        const char* suffixes[3] = {"", "_ilu", "_pres"};
        for (int s = 0; s < 3; ++s) {
            // The client draws the tabs without a colour key: square corners.
            Image plate = Plate(67, 22, s);
            const std::uint32_t rim = s == 1 ? 0xFFE080 : s == 2 ? kDarkGold : kGold;
            for (int x : {0, 66})
                for (int y : {0, 21}) plate.Set(x, y, rim);
            Add(files, menu + tab + suffixes[s] + ".pcx", plate);
        }
    }
    // The inventory grid: three rows of 50 under a 134-wide panel.
    Image grid(134, 150, kKey);
    for (int row = 0; row <= 3; ++row) grid.FillRect(0, std::min(row * 50, 149), 134, 1, kDarkGold);
    grid.FillRect(0, 0, 1, 150, kDarkGold);
    grid.FillRect(133, 0, 1, 150, kDarkGold);
    Add(files, menu + "rejilla_inventario.pcx", grid);
    // The silhouette fills the equipment panel (134 x 188), the figure in the
    // gap between the two columns of slots (x 52 to 77).
    Image figure(134, 188, kKey);
    FillCircle(figure, 65, 14, 9, 0x807060);
    FillPolygon(figure, {{55, 26}, {75, 26}, {77, 96}, {72, 96}, {71, 184}, {66, 184}, {65, 110}, {64, 184}, {59, 184}, {58, 96}, {53, 96}},
                0x807060);
    Add(files, "DATA\\NUEVO\\nuevasilueta.pcx", figure);
    for (const char* m : {"menu_hablar.pcx", "menu_trueque.pcx", "menu_clan.pcx"}) Add(files, menu + m, Menu(110, 64));

    // The board-game and card-table bars slide down from above the screen.
    const std::string board = "DATA\\VENTANAS\\JUEGOS\\MENUAD\\", cards = "DATA\\VENTANAS\\JUEGOS\\MENUMUS\\";
    static const char* const kBoard[7] = {"salir", "jugar", "color", "deshacer", "rehacer", "grabar", "cargar"};
    static const char* const kCards[9] = {"salir", "repartir", "jugar", "descartar", "cancelar", "mostrar", "recoger", "grabar", "cargar"};
    Add(files, board + "barra ajedrez.pcx", BarBackground(kBarWidth, kGameBarHeight));
    Image mus = BarBackground(kBarWidth, kGameBarHeight), poker = BarBackground(kBarWidth, kGameBarHeight);
    poker.FillRect(0, 1, kBarWidth, 2, 0x305830);
    Add(files, cards + "barra mus.pcx", mus);
    Add(files, cards + "barra poker.pcx", poker);
    for (const char* b : kBoard)
        for (int s = 0; s < 3; ++s)
            Add(files, board + b + "_" + std::to_string(s + 1) + ".PCX", Button(b, kGameButtonWidth, kGameButtonHeight, s));
    for (const char* b : kCards)
        for (int s = 0; s < 3; ++s)
            Add(files, cards + b + "_" + std::to_string(s + 1) + ".PCX", Button(b, kGameButtonWidth, kGameButtonHeight, s));

    // The save and load panel: 400 x 300, eight slot rows of 26 from y 44,
    // the action and cancel buttons (100 x 24) at the bottom.
    const std::string saves = "DATA\\VENTANAS\\JUEGOS\\GRABAR_CARGAR\\";
    Image panel(400, 300, 0x24180E);
    panel.Frame(0, 0, 400, 300, kGold);
    panel.FillRect(1, 1, 398, 32, kBar);
    for (int i = 0; i < 8; ++i) panel.Frame(20, 44 + 26 * i, 360, 22, kDarkGold);
    panel.Paste(Plate(100, 24, 0), 100, 262, kKey);
    panel.Paste(Plate(100, 24, 0), 240, 262, kKey);
    Add(files, saves + "panel.pcx", panel);
    for (int s = 0; s < 3; ++s) Add(files, saves + "salir_" + std::to_string(s + 1) + ".pcx", Button("salir", 24, 24, s));
    Add(files, saves + "boton_2.pcx", Plate(100, 24, 1));
    Add(files, saves + "boton_3.pcx", Plate(100, 24, 2));
    Image slot(360, 22, kKey);
    slot.Frame(0, 0, 360, 22, 0xFFE080);
    slot.Frame(1, 1, 358, 20, 0xFFE080);
    Add(files, saves + "curseleccion.pcx", slot);
    return files;
}

}  // namespace uiart
