// The window set: the nine frame pieces cut out of one drawn frame, the
// standard controls in their three states (normal, highlighted, pressed), the
// bars and the icons. Magenta is transparent everywhere.

#include <cstdio>

#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"

namespace uiart {

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::uint32_t kGold = 0xD4AF37, kDarkGold = 0x8A6A20, kBrown = 0x3A2616, kBar = 0x5A3E24, kInk = 0xF0E8D0;

// Sizes of the frame: top bar, sides, bottom, corner width.
constexpr int kTop = 24, kSide = 8, kBottom = 12, kCorner = 12, kTile = 16;

// A whole frame of W x H with a title bar, drawn once and cut into pieces.
Image DrawnFrame() {
    const int W = 2 * kCorner + kTile, H = kTop + kTile + kBottom;
    Image f(W, H, kKey);
    f.FillRect(0, 0, W, kTop, kBar);
    for (int y = 1; y < kTop - 1; ++y) f.FillRect(1, y, W - 2, 1, Shade(kBar, 16 - y / 3, 12));
    f.FillRect(0, kTop, kSide, H - kTop, kBrown);
    f.FillRect(W - kSide, kTop, kSide, H - kTop, kBrown);
    f.FillRect(0, H - kBottom, W, kBottom, kBrown);
    f.FillRect(kSide, kTop, W - 2 * kSide, H - kTop - kBottom, kKey);
    f.Frame(0, 0, W, H, kGold);
    f.Frame(kSide - 1, kTop - 1, W - 2 * (kSide - 1), H - kTop - kBottom + 2, kDarkGold);
    // Rounded outer corners.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{W - 1, 0}, std::pair{0, H - 1}, std::pair{W - 1, H - 1}}) f.Set(x, y, kKey);
    return f;
}

Image Cut(const Image& from, int x, int y, int w, int h) {
    Image piece(w, h);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) piece.Set(px, py, from.At(x + px, y + py));
    return piece;
}

// The plate of a control in a state: 0 normal, 1 highlighted, 2 pressed.
Image Plate(int w, int h, int state) {
    const std::uint32_t fill[3] = {kBar, Shade(kBar, 16, 10), kBrown};
    Image p(w, h, kKey);
    p.FillRect(1, 1, w - 2, h - 2, fill[state]);
    p.Frame(0, 0, w, h, state == 1 ? 0xFFE080 : kGold);
    p.Set(0, 0, kKey);
    p.Set(w - 1, 0, kKey);
    p.Set(0, h - 1, kKey);
    p.Set(w - 1, h - 1, kKey);
    return p;
}

std::uint32_t SymbolColour(int state) { return state == 1 ? 0xFFF0A0 : state == 2 ? 0xC0B090 : kInk; }

Image Cross(int size, int state) {
    Image p = Plate(size, size, state);
    const float a = 4, b = static_cast<float>(size) - 4;
    DrawLine(p, a, a, b, b, 2, SymbolColour(state));
    DrawLine(p, a, b, b, a, 2, SymbolColour(state));
    return p;
}

Image Triangle(int size, int state, bool up) {
    Image p = Plate(size, size, state);
    const float s = static_cast<float>(size);
    if (up)
        FillPolygon(p, {{s / 2, 4}, {s - 4, s - 5}, {4, s - 5}}, SymbolColour(state));
    else
        FillPolygon(p, {{4, 5}, {s - 4, 5}, {s / 2, s - 4}}, SymbolColour(state));
    return p;
}

Image PlusMinus(int size, int state, bool plus) {
    Image p = Plate(size, size, state);
    const float s = static_cast<float>(size);
    DrawLine(p, 5, s / 2, s - 5, s / 2, 3, SymbolColour(state));
    if (plus) DrawLine(p, s / 2, 5, s / 2, s - 5, 3, SymbolColour(state));
    return p;
}

Image Check(int size, int state) {
    Image p = Plate(size, size, state);
    const float s = static_cast<float>(size);
    DrawLine(p, 4, s / 2, s / 2 - 1, s - 5, 3, 0x60E060);
    DrawLine(p, s / 2 - 1, s - 5, s - 4, 4, 3, 0x60E060);
    return p;
}

Image Icon(int size) { return Image(size, size, kKey); }

void Add(std::vector<ArtFile>& files, const std::string& name, const Image& image) {
    files.push_back({name, EncodePcx(image)});
}

// Three states of a control: name_1.pcx .. name_3.pcx or name.pcx, name_ilu.pcx, name_pres.pcx.
template <typename Make>
void AddStates(std::vector<ArtFile>& files, const std::string& folder, const std::string& stem, bool numbered, Make make) {
    static const char* const suffixes[3] = {"", "_ilu", "_pres"};
    for (int state = 0; state < 3; ++state) {
        const std::string name = numbered ? stem + "_" + std::to_string(state + 1) : stem + suffixes[state];
        Add(files, folder + name + ".pcx", make(state));
    }
}

}  // namespace

std::vector<ArtFile> WindowArt() {
    std::vector<ArtFile> files;
    const std::string system = "DATA\\VENTANAS\\VENTANASISTEMA\\";
    const std::string menu = "DATA\\VENTANAS\\MENU\\";
    const std::string nuevo = "DATA\\NUEVO\\";
    const std::string console = "DATA\\CONSOLA\\";

    const Image frame = DrawnFrame();
    const int W = frame.width, H = frame.height;
    const Image pieces[9] = {
        Cut(frame, 0, 0, kCorner, kTop),          Cut(frame, kCorner, 0, kTile, kTop),
        Cut(frame, W - kCorner, 0, kCorner, kTop), Cut(frame, 0, kTop, kSide, kTile),
        Cut(frame, kCorner, kTop, kTile, kTile),   Cut(frame, W - kSide, kTop, kSide, kTile),
        Cut(frame, 0, H - kBottom, kCorner, kBottom), Cut(frame, kCorner, H - kBottom, kTile, kBottom),
        Cut(frame, W - kCorner, H - kBottom, kCorner, kBottom),
    };
    for (int i = 0; i < 9; ++i) {
        Image piece = pieces[i];
        if (i == 4) piece = Image(kTile, kTile, kBrown);  // the centre is loaded, never drawn
        Add(files, system + "win" + std::to_string(i + 1) + ".pcx", piece);
    }

    AddStates(files, system, "escape", true, [](int s) { return Cross(16, s); });
    AddStates(files, system, "newflecha_arriba", false, [](int s) { return Triangle(16, s, true); });
    AddStates(files, system, "newflecha_abajo", false, [](int s) { return Triangle(16, s, false); });
    AddStates(files, system, "mas", false, [](int s) { return PlusMinus(20, s, true); });
    AddStates(files, system, "menos", false, [](int s) { return PlusMinus(20, s, false); });
    AddStates(files, system, "ok", false, [](int s) { return Check(20, s); });
    AddStates(files, system, "cancelar", false, [](int s) { return Cross(20, s); });
    AddStates(files, system, "unirse", true, [](int s) { return Plate(72, 22, s); });
    AddStates(files, system, "atrib", false, [](int s) { return Plate(67, 22, s); });
    AddStates(files, system, "equip", false, [](int s) { return Plate(72, 22, s); });
    // The equipment slot's frame: its inside is the colour key, so the worn
    // object that the panel draws under it shows through.
    AddStates(files, nuevo, "newequipslot", false, [](int s) {
        Image slot(36, 36, kKey);
        slot.Frame(0, 0, 36, 36, s == 1 ? 0xFFE080 : kGold);
        slot.Frame(1, 1, 34, 34, s == 2 ? kBrown : kDarkGold);
        return slot;
    });

    Image running = Icon(16);
    FillPolygon(running, {{2, 4}, {10, 8}, {2, 12}}, 0x40C040);
    FillPolygon(running, {{7, 4}, {15, 8}, {7, 12}}, 0x40C040);
    Add(files, nuevo + "id_correr.pcx", running);
    Image poisoned = Icon(16);
    FillCircle(poisoned, 8, 10, 5, 0x60C030);
    FillPolygon(poisoned, {{8, 1}, {12, 8}, {4, 8}}, 0x60C030);
    Add(files, nuevo + "id_envenenado.pcx", poisoned);
    Image wounded = Icon(16);
    wounded.FillRect(6, 2, 4, 12, 0xD02020);
    wounded.FillRect(2, 6, 12, 4, 0xD02020);
    Add(files, nuevo + "id_herida.pcx", wounded);

    Image head = Icon(24);
    FillCircle(head, 12, 9, 7, 0x282828);
    FillCircle(head, 12, 26, 11, 0x282828);
    Add(files, menu + "sombra_cabeza.pcx", head);
    // The player list's icon: a gold frame whose inside the list fills with
    // the colour of the player's status; players busy at an activity show
    // the star inside it.
    Image star = Icon(12);
    star.FillRect(0, 0, 12, 12, kGold);
    star.FillRect(1, 1, 10, 10, 0x181410);
    FillPolygon(star, {{6, 1.5f}, {7.2f, 4.8f}, {10.5f, 4.8f}, {7.8f, 6.9f}, {8.8f, 10.5f}, {6, 8.4f}, {3.2f, 10.5f},
                       {4.2f, 6.9f}, {1.5f, 4.8f}, {4.8f, 4.8f}},
                0xFFD020);
    Add(files, "DATA\\FONTS\\iconito_estrella.pcx", star);
    Image problem = Icon(12);
    FillCircle(problem, 6, 6, 6, 0xD02020);
    problem.FillRect(5, 2, 2, 5, 0xFFFFFF);
    problem.FillRect(5, 8, 2, 2, 0xFFFFFF);
    Add(files, "DATA\\FONTS\\iconito_problemas.pcx", problem);

    // The chat bar: its title on the left, then a notch open above for the
    // game clock, which the chat window draws 6 pixels above its top before
    // the bar (a bar drawn across would cut the clock in half).
    Image chat(640, 18, kBar);
    chat.FillRect(0, 0, 640, 1, kGold);
    chat.FillRect(0, 17, 640, 1, kDarkGold);
    constexpr int kNotchLeft = 54, kNotchRight = 136, kNotchDepth = 10;
    chat.FillRect(kNotchLeft, 0, kNotchRight - kNotchLeft, kNotchDepth, kKey);
    chat.FillRect(kNotchLeft - 1, 0, 1, kNotchDepth + 1, kGold);
    chat.FillRect(kNotchRight, 0, 1, kNotchDepth + 1, kGold);
    chat.FillRect(kNotchLeft - 1, kNotchDepth, kNotchRight - kNotchLeft + 2, 1, kGold);
    Add(files, menu + "chat.pcx", chat);
    // The console's lines fill 34 to 247; its input line is drawn 20 above the
    // bottom, on a band of its own under a rule.
    Image consoleBack(640, 272, 0x101828);
    consoleBack.FillRect(0, 249, 640, 1, kDarkGold);
    consoleBack.FillRect(0, 250, 640, 20, 0x0A1020);
    consoleBack.FillRect(0, 270, 640, 2, kGold);
    Add(files, console + "console.pcx", consoleBack);
    Image multichat(480, 230, 0x1C140C);
    multichat.Frame(0, 0, 480, 230, kGold);
    multichat.FillRect(16, 188, 448, 24, kBrown);
    Add(files, console + "multichat.pcx", multichat);
    // The amount window, keyed on black: the object's picture at 6, 37, the
    // amount line over 51, 7 .. 184, 72 (the field at 61, 33), plus and minus
    // at 13, 81 and 13, 102, accept and cancel at 122, 79 and 122, 102. The
    // price is right-aligned 11 pixels before the right edge: 195 wide, it
    // ends where the amount line's box does, which each frame clears.
    Image amount(195, 128, 0x000000);
    amount.FillRect(1, 1, 193, 126, kBar);
    amount.Frame(0, 0, 195, 128, kGold);
    amount.Frame(4, 35, 36, 36, kDarkGold);
    amount.FillRect(5, 36, 34, 34, 0x000000);
    amount.FillRect(51, 7, 133, 65, 0x000000);
    amount.Frame(58, 30, 126, 18, kDarkGold);
    Add(files, "DATA\\VENTANAS\\TRUEQUE\\VENTANA_DINERO.PCX", amount);
    // The skill bars of the level-up list: the empty bar, the full bar drawn
    // over it scaled, and the arrows (raisable, hovered, not raisable).
    const std::string level = "DATA\\VENTANAS\\COMBATE\\LEVEL\\";
    Image emptyBar(104, 10, 0x201810);
    emptyBar.Frame(0, 0, 104, 10, kDarkGold);
    Add(files, nuevo + "barritavacia.pcx", emptyBar);
    Image fullBar(100, 8, 0x3070D0);
    fullBar.FillRect(0, 0, 100, 2, 0x60A0F0);
    Add(files, level + "barrita.pcx", fullBar);
    const std::uint32_t arrows[3] = {0x60E060, 0xFFF0A0, 0x707070};
    for (int i = 0; i < 3; ++i) {
        Image arrow = Icon(12);
        FillPolygon(arrow, {{2, 1}, {11, 6}, {2, 11}}, arrows[i]);
        Add(files, level + "derecha_" + std::to_string(i + 1) + ".pcx", arrow);
    }
    for (int i = 0; i < 2; ++i) {
        // Copied into the HUD bar without a colour key: drawn on the bar's colour.
        Image light(12, 12, Shade(kBar, 16, 14));
        FillCircle(light, 6, 6, 5, i == 0 ? 0x907040 : 0x30E030);
        FillCircle(light, 4.5f, 4.5f, 1.5f, 0xFFFFFF);
        Add(files, menu + "luz_gente_" + std::to_string(i + 1) + ".pcx", light);
    }
    return files;
}

}  // namespace uiart
