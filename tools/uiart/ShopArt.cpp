// The shop and supply windows' pictures: the two full-screen backgrounds with
// the sunken panels of their lists, the model's frame and the chat strip; the
// frame of the room box's picture; the give button's three states; the close
// button's pointer-over and pressed images; the chat strip's side patches.
// Magenta is transparent in the buttons and the box frame.

#include <string>
#include <vector>

#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"

namespace uiart {

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::uint32_t kGold = 0xD4AF37, kDarkGold = 0x8A6A20, kInset = 0x1A120C;

void Inset(Image& image, int x, int y, int w, int h) {
    image.FillRect(x, y, w, h, kInset);
    image.Frame(x - 1, y - 1, w + 2, h + 2, kDarkGold);
}

// A background of warm wood with a gold border, lists and strip sunk into it.
Image Background(std::uint32_t tone, int inventoryX, int goodsX, int goodsW, int stripX, int stripW) {
    Image image(640, 480);
    for (int y = 0; y < 480; ++y) image.FillRect(0, y, 640, 1, Shade(tone, 24 - y / 40, 24));
    // The title band along the top (the title is printed at y -1), then the frame.
    image.FillRect(0, 0, 640, 18, Shade(tone, 8, 24));
    image.FillRect(0, 18, 640, 1, kGold);
    image.Frame(2, 21, 636, 457, kGold);
    image.Frame(5, 24, 630, 451, kDarkGold);
    // The lists' heads and the lists.
    Inset(image, inventoryX, 80, 184, 224);
    Inset(image, goodsX, 80, goodsW, 224);
    image.FillRect(inventoryX, 48, 184, 22, Shade(tone, 14, 24));
    image.FillRect(goodsX, 48, goodsW, 22, Shade(tone, 14, 24));
    // The weight and money line under the lists.
    Inset(image, inventoryX, 312, 184 + 16, 30);
    // The model's frame and the chat strip.
    Inset(image, 18, 320, 120, 140);
    Inset(image, stripX, 386, stripW, 78);
    return image;
}

Image CloseButton(std::uint32_t face);

// The close button's resting look is the background's (its button has no
// normal image): the ring at 410, 325 in both windows.
Image ShopBackground() {
    Image image = Background(0x4A3220, 81, 279, 260, 158, 477);
    image.Paste(CloseButton(0x5A3E24), 410, 325, kKey);
    return image;
}

// The supply window also has the quest list at the right (window 20).
Image SupplyBackground() {
    Image image = Background(0x303A28, 81, 279, 260, 154, 481);
    Inset(image, 550, 82, 87, 225);
    // Where the used object's picture goes.
    Inset(image, 560, 90, 60, 50);
    image.Paste(CloseButton(0x4A4A38), 410, 325, kKey);
    return image;
}

// The frame around the room box's picture: an open window, gold-edged.
Image BoxFrame() {
    Image image(150, 150, kKey);
    for (int i = 0; i < 4; ++i) image.Frame(i, i, 150 - 2 * i, 150 - 2 * i, i == 1 ? kGold : kDarkGold);
    return image;
}

// A plate with a label area (the game prints the text on it).
Image Plate(std::uint32_t face, std::uint32_t edge) {
    Image image(96, 24, kKey);
    image.FillRect(1, 1, 94, 22, face);
    image.Frame(0, 0, 96, 24, edge);
    return image;
}

// The close button's states: a ring with a tick (the normal state is the background's).
Image CloseButton(std::uint32_t face) {
    Image image(48, 48, kKey);
    FillCircle(image, 24, 24, 22, kGold);
    FillCircle(image, 24, 24, 19, face);
    DrawLine(image, 14, 25, 21, 32, 3, 0xF0E8D0);
    DrawLine(image, 21, 32, 35, 16, 3, 0xF0E8D0);
    return image;
}

// A strip's edge: a narrow gold-framed column.
Image Patch(int w, int h) {
    Image image(w, h, 0x2A1C12);
    image.Frame(0, 0, w, h, kDarkGold);
    return image;
}

}  // namespace

std::vector<ArtFile> ShopArt() {
    return {
        {"DATA\\VENTANAS\\TRUEQUE\\Ventana_tienda.pcx", EncodePcx(ShopBackground())},
        {"DATA\\NUEVO\\VENTANA_supply.pcx", EncodePcx(SupplyBackground())},
        {"DATA\\NUEVO\\parchebox.pcx", EncodePcx(BoxFrame())},
        {"DATA\\NUEVO\\objetos_1.pcx", EncodePcx(Plate(0x5A3E24, kDarkGold))},
        {"DATA\\NUEVO\\objetos_2.pcx", EncodePcx(Plate(0x7A5630, kGold))},
        {"DATA\\NUEVO\\objetos_3.pcx", EncodePcx(Plate(0x3A3430, 0x5A5450))},
        {"DATA\\VENTANAS\\TRUEQUE\\aceptar_2.pcx", EncodePcx(CloseButton(0x7A5630))},
        {"DATA\\VENTANAS\\TRUEQUE\\aceptar_3.pcx", EncodePcx(CloseButton(0x3A2A18))},
        {"DATA\\NUEVO\\chat_parche_izq.pcx", EncodePcx(Patch(18, 96))},
        {"DATA\\NUEVO\\chat_parche_dcha.pcx", EncodePcx(Patch(5, 96))},
    };
}

}  // namespace uiart
