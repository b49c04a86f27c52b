// The clan windows' pictures: the creation, information and invitation
// backgrounds with the panels their labels, lists and model sit on, the
// arrows, tabs, action buttons and OK buttons, the three alignment icons and
// the sample clan logos. Magenta is transparent in every button and icon.

#include <string>
#include <vector>

#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"

namespace uiart {

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::uint32_t kGold = 0xD4AF37, kDarkGold = 0x8A6A20, kInset = 0x1A120C, kPlate = 0x5A3E24;

void Inset(Image& image, int x, int y, int w, int h) {
    image.FillRect(x, y, w, h, kInset);
    image.Frame(x - 1, y - 1, w + 2, h + 2, kDarkGold);
}

// A full-screen ground with the title band at the top and a double gold edge.
Image Ground(std::uint32_t base) { return TitledGround(base, kGold, kDarkGold); }

Image Arrow(bool right, std::uint32_t colour);
Image Plate(int w, int h, int state);

// The buttons that have only a hover image are painted at rest on the ground.
void PaintArrow(Image& ground, int x, int y, bool right) { ground.Paste(Arrow(right, 0xA08850), x, y, kKey); }

Image CreateBackground() {
    Image image = Ground(0x3C2A44);
    Inset(image, 158, 79, 179, 18);    // the clan's name (field 4)
    Inset(image, 182, 172, 160, 40);   // the fee between its arrows
    Inset(image, 157, 243, 233, 210);  // the rules (window 35)
    Inset(image, 441, 146, 120, 120);  // the logo
    Inset(image, 18, 320, 120, 140);   // the registrar's figure
    PaintArrow(image, 315, 185, true);  // the fee's arrows
    PaintArrow(image, 158, 185, false);
    PaintArrow(image, 512, 300, true);  // the logo's arrows
    PaintArrow(image, 457, 300, false);
    return image;
}

Image InfoBackground() {
    Image image = Ground(0x2C3A4A);
    Inset(image, 160, 55, 120, 120);   // the logo
    // Name, fee and member count, each panel's frame three rows below its
    // caption's letters (captions at y 183, 228 and 282).
    Inset(image, 150, 199, 156, 22);
    Inset(image, 150, 245, 130, 30);
    Inset(image, 178, 297, 100, 20);
    Inset(image, 343, 79, 261, 211);   // windows 35, 36 and 37
    Inset(image, 18, 320, 120, 140);   // the figure
    PaintArrow(image, 282, 254, true);
    PaintArrow(image, 123, 254, false);
    return image;
}

Image InviteBackground() {
    Image image = Ground(0x2C4A3A);
    Inset(image, 10, 65, 88, 227);     // the chat's players (window 38)
    Inset(image, 160, 55, 120, 120);
    // Name, fee and member count, each panel's frame three rows below its
    // caption's letters (captions at y 194, 240 and 282).
    Inset(image, 150, 210, 156, 22);
    Inset(image, 150, 256, 156, 22);
    Inset(image, 178, 298, 100, 20);
    Inset(image, 343, 79, 261, 211);
    Inset(image, 160, 377, 450, 78);   // the chat strip
    // OK (a tick) and cancel (a cross) at rest.
    for (int y : {312, 336}) image.Paste(Plate(80, 20, 0), 529, y, kKey);
    DrawLine(image, 562, 322, 566, 326, 2, 0xF0E8D0);
    DrawLine(image, 566, 326, 574, 316, 2, 0xF0E8D0);
    DrawLine(image, 564, 341, 574, 351, 2, 0xF0E8D0);
    DrawLine(image, 574, 341, 564, 351, 2, 0xF0E8D0);
    return image;
}

// An arrow pointing right (or left) in a 20 x 20 keyed square.
Image Arrow(bool right, std::uint32_t colour) {
    Image image(20, 20, kKey);
    if (right)
        FillPolygon(image, {{3, 2}, {18, 10}, {3, 18}}, colour);
    else
        FillPolygon(image, {{17, 2}, {2, 10}, {17, 18}}, colour);
    Outline(image, kKey, 0x000000);
    return image;
}

// A plate button of a size in a state: 0 normal, 1 hover, 2 disabled, 3 selected.
Image Plate(int w, int h, int state) {
    static constexpr std::uint32_t kFill[4] = {kPlate, 0x7A5A30, 0x3A3430, 0x8A2A20};
    static constexpr std::uint32_t kEdge[4] = {kGold, 0xFFF0A0, 0x606060, kGold};
    Image image(w, h, kKey);
    image.FillRect(1, 1, w - 2, h - 2, kFill[state]);
    image.FillRect(1, 1, w - 2, 2, Shade(kFill[state], 3, 2));
    image.Frame(0, 0, w, h, kEdge[state]);
    return image;
}

// A tab: rounded top corners left keyed.
Image Tab(int state) {
    Image image = Plate(88, 24, state);
    for (int x : {0, 87}) image.Set(x, 0, kKey);
    return image;
}

// The alignment marks: a green tick, a red cross, a grey bar.
Image Mark(int kind) {
    Image image(14, 12, kKey);
    if (kind == 2) {
        DrawLine(image, 2, 6, 5.5f, 9.5f, 2.2f, 0x30E030);
        DrawLine(image, 5.5f, 9.5f, 12, 2, 2.2f, 0x30E030);
    } else if (kind == 0) {
        DrawLine(image, 3, 2, 11, 10, 2.2f, 0xE03030);
        DrawLine(image, 11, 2, 3, 10, 2.2f, 0xE03030);
    } else {
        image.FillRect(3, 5, 8, 3, 0xB0B0B0);
    }
    return image;
}

// A logo: a shield of one colour with a sign of another.
Image Logo(std::uint32_t field, std::uint32_t sign, int kind) {
    Image image(120, 120, kKey);
    FillPolygon(image, {{10, 8}, {110, 8}, {110, 60}, {60, 114}, {10, 60}}, field);
    if (kind == 0) FillCircle(image, 60, 52, 24, sign);
    if (kind == 1) FillPolygon(image, {{60, 20}, {88, 84}, {32, 84}}, sign);
    if (kind == 2) {
        image.FillRect(52, 18, 16, 76, sign);
        image.FillRect(28, 40, 64, 16, sign);
    }
    if (kind == 3) FillPolygon(image, {{60, 18}, {90, 52}, {60, 90}, {30, 52}}, sign);
    Outline(image, kKey, kGold);
    return image;
}

}  // namespace

std::vector<ArtFile> ClanArt() {
    const std::string clanes = "DATA\\VENTANAS\\CLANES\\";
    const std::string crear = clanes + "CREAR\\", info = clanes + "INFO\\", fichar = clanes + "FICHAR\\";
    std::vector<ArtFile> files;
    const auto add = [&](const std::string& name, const Image& image) { files.push_back({name, EncodePcx(image)}); };
    add(clanes + "bien.pcx", Mark(2));
    add(clanes + "mal.pcx", Mark(0));
    add(clanes + "Neutro.pcx", Mark(1));
    add(crear + "VENTANA_CLANES_CREAR.pcx", CreateBackground());
    add(crear + "Derecha_1.pcx", Arrow(true, 0xFFF0A0));
    add(crear + "izquierda_1.pcx", Arrow(false, 0xFFF0A0));
    add(info + "VENTANA_CLANES_INFO.pcx", InfoBackground());
    add(info + "Derecha_2.pcx", Arrow(true, 0x606060));
    add(info + "Izquierda_2.pcx", Arrow(false, 0x606060));
    add(info + "ok_1.pcx", Plate(96, 24, 0));
    add(info + "ok_2.pcx", Plate(96, 24, 1));
    add(info + "Miembros_1.pcx", Tab(0));
    add(info + "Miembros_2.pcx", Tab(3));
    add(info + "Directrices_1.pcx", Tab(0));
    add(info + "Directrices_2.pcx", Tab(3));
    add(info + "Bandas_1.pcx", Tab(0));
    add(info + "Bandas_2.pcx", Tab(3));
    add(info + "Bandas_3.pcx", Tab(2));
    for (const char* action : {"CederLiderato", "AbandonarBanda", "DeshacerBanda", "Despedir"})
        for (int state = 0; state < 3; ++state)
            add(info + action + "_" + std::to_string(state + 1) + ".pcx", Plate(82, 26, state));
    add(fichar + "peticion_fondo.pcx", InviteBackground());
    for (const char* name : {"ok.pcx", "ok_pres.pcx", "cancelar.pcx"}) {
        const bool ok = name[0] == 'o';
        Image plate = Plate(80, 20, name[2] == '_' ? 3 : 1);
        if (ok) {
            DrawLine(plate, 33, 10, 37, 14, 2, 0xFFFFFF);
            DrawLine(plate, 37, 14, 45, 4, 2, 0xFFFFFF);
        } else {
            DrawLine(plate, 35, 5, 45, 15, 2, 0xFFFFFF);
            DrawLine(plate, 45, 5, 35, 15, 2, 0xFFFFFF);
        }
        add(fichar + name, plate);
    }
    // The logos Clanes.INI lists, in its order.
    const struct {
        const char* name;
        std::uint32_t field, sign;
    } kLogos[] = {{"sol.pcx", 0x2050A0, 0xF0C030},
                  {"monte.pcx", 0x307030, 0xE0E0E0},
                  {"cruz.pcx", 0xA02020, 0xF0F0F0},
                  {"rombo.pcx", 0x303030, 0x40C0E0}};
    for (int i = 0; i < 4; ++i)
        add(clanes + "LOGOTIPOS\\" + kLogos[i].name, Logo(kLogos[i].field, kLogos[i].sign, i));
    return files;
}

std::vector<ArtFile> LevelUpArt() {
    Image image = Ground(0x3A3020);
    Inset(image, 26, 37, 125, 150);   // the figure
    Inset(image, 32, 233, 262, 210);  // the skill list (window 64)
    Inset(image, 445, 60, 110, 22);   // the stat points
    Inset(image, 146, 198, 110, 22);  // the skill points
    constexpr int kBarY[7] = {115, 154, 193, 236, 276, 315, 353};
    for (int y : kBarY) Inset(image, 445, y, 110, 18);
    // The "+" buttons at rest (their image shows under the pointer).
    constexpr int kPlusY[6] = {155, 194, 237, 277, 315, 353};
    for (int y : kPlusY) FillPolygon(image, {{563, static_cast<float>(y + 1)}, {572, static_cast<float>(y + 6)},
                                             {563, static_cast<float>(y + 11)}}, 0xA08850);
    std::vector<ArtFile> files;
    files.push_back({"DATA\\NUEVO\\VENTANA_CAMBIO DE NIVEL.pcx", EncodePcx(image)});
    const std::string level = "DATA\\VENTANAS\\COMBATE\\LEVEL\\";
    for (int i = 0; i < 2; ++i) {
        Image points(16, 16, kKey);
        FillCircle(points, 8, 8, 6, i == 0 ? 0xF0C030 : 0x707070);
        files.push_back({level + "puntos_" + std::to_string(i + 1) + ".pcx", EncodePcx(points)});
    }
    return files;
}

}  // namespace uiart
