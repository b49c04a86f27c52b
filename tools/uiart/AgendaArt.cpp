// The agenda window's pictures: the full-screen background with the list's
// panel and its category column heads, the boxes of the chat modes and the
// chat filter, the patch of the event filter section, the OK button and the
// check mark. Magenta is transparent in the check mark and the button.

#include <string>
#include <vector>

#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"

namespace uiart {

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::uint32_t kGold = 0xD4AF37, kDarkGold = 0x8A6A20, kInset = 0x1A120C, kBox = 0xC8B48C;

// The category heads of the list, in the list's column order (x within the
// list window) and their colours: friend, acquaintance, enemy, ignored, connected.
struct Head {
    int from, to;
    std::uint32_t colour;
};
constexpr Head kHeads[] = {{150, 162, 0x00FA00}, {169, 181, 0xFAFAFA}, {187, 200, 0xFA0000},
                           {206, 219, 0x943000}, {225, 240, 0xFAD040}};
constexpr int kListX = 109, kListY = 57, kListW = 262, kListH = 270;

// A check box outline of the size of the check mark at x, y.
void CheckBox(Image& image, int x, int y) {
    image.FillRect(x, y, 12, 12, kInset);
    image.Frame(x, y, 12, 12, kBox);
}

// A sunken panel with a gold edge.
void Inset(Image& image, int x, int y, int w, int h) {
    image.FillRect(x, y, w, h, kInset);
    image.Frame(x - 1, y - 1, w + 2, h + 2, kDarkGold);
}

Image Background() {
    Image image(640, 480);
    for (int y = 0; y < 480; ++y) image.FillRect(0, y, 640, 1, Shade(0x4A3220, 24 - y / 40, 24));
    image.Frame(2, 2, 636, 476, kGold);
    image.Frame(5, 5, 630, 470, kDarkGold);
    // The list's panel and the heads of its columns.
    Inset(image, kListX, kListY, kListW, kListH);
    for (const Head& h : kHeads) {
        const int x = kListX + h.from, w = h.to - h.from + 1;
        image.FillRect(x, kListY - 12, w, 9, h.colour);
        image.Frame(x, kListY - 12, w, 9, kDarkGold);
        for (int y = kListY; y < kListY + kListH; y += 2) image.Set(x + w / 2, y, Shade(h.colour, 1, 3));
    }
    // The right-hand panel: chat modes, the chat filter, the private target.
    Inset(image, 386, 44, 246, 208);
    for (int m = 0; m < 4; ++m) CheckBox(image, 394, 66 + 14 * m);
    for (int k = 0; k < 5; ++k) CheckBox(image, 394, 180 + 14 * k);
    Inset(image, 510, 97, 92, 16);
    // The model's frame and the chat strip.
    Inset(image, 18, 320, 120, 140);
    Inset(image, 160, 377, 450, 78);
    return image;
}

// The event filter section, copied onto the background at 387, 260.
Image EventPatch() {
    Image image(244, 86, kInset);
    image.Frame(0, 0, 244, 86, kDarkGold);
    for (int k = 0; k < 4; ++k) CheckBox(image, 394 - 387, 286 - 260 + 14 * k);
    return image;
}

// A plate with a tick on it.
Image OkButton() {
    Image image(56, 28, kKey);
    image.FillRect(1, 1, 54, 26, 0x5A3E24);
    image.Frame(0, 0, 56, 28, kGold);
    DrawLine(image, 18, 14, 25, 21, 3, 0xF0E8D0);
    DrawLine(image, 25, 21, 38, 7, 3, 0xF0E8D0);
    return image;
}

Image CheckMark() {
    Image image(12, 12, kKey);
    DrawLine(image, 2.5f, 6.5f, 5, 9.5f, 2.2f, 0x40E040);
    DrawLine(image, 5, 9.5f, 10, 2.5f, 2.2f, 0x40E040);
    return image;
}

}  // namespace

std::vector<ArtFile> AgendaArt() {
    const std::string folder = "DATA\\VENTANAS\\AGENDA\\";
    return {{folder + "agenda_fondo.pcx", EncodePcx(Background())},
            {folder + "parche_eventos.pcx", EncodePcx(EventPatch())},
            {folder + "ok.pcx", EncodePcx(OkButton())},
            {folder + "check.pcx", EncodePcx(CheckMark())}};
}

}  // namespace uiart
