// The trade, dice-bet and bank windows' pictures: the three full-screen
// backgrounds with sunken panels under their list windows, counters and chat
// strip, the accept and close buttons' pointer-over and selected plates (the
// normal plates are part of the backgrounds), the chat strip's corner
// patches and the bank's two view buttons. Magenta is transparent.

#include <string>
#include <vector>

#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"

namespace uiart {

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::uint32_t kGold = 0xD4AF37, kDarkGold = 0x8A6A20, kInset = 0x1A120C;
constexpr int kButtonW = 96, kButtonH = 22;

void Inset(Image& image, int x, int y, int w, int h) {
    image.FillRect(x, y, w, h, kInset);
    image.Frame(x - 1, y - 1, w + 2, h + 2, kDarkGold);
}

// A plate of a button: its face and edge, with a tick (accept) or a cross.
void Plate(Image& image, int x, int y, std::uint32_t face, std::uint32_t edge, bool tick) {
    image.FillRect(x + 1, y + 1, kButtonW - 2, kButtonH - 2, face);
    image.Frame(x, y, kButtonW, kButtonH, edge);
    const float cx = static_cast<float>(x + kButtonW / 2), cy = static_cast<float>(y + kButtonH / 2);
    if (tick) {
        DrawLine(image, cx - 8, cy, cx - 3, cy + 5, 2.5f, 0xF0E8D0);
        DrawLine(image, cx - 3, cy + 5, cx + 8, cy - 6, 2.5f, 0xF0E8D0);
    } else {
        DrawLine(image, cx - 6, cy - 6, cx + 6, cy + 6, 2.5f, 0xF0E8D0);
        DrawLine(image, cx + 6, cy - 6, cx - 6, cy + 6, 2.5f, 0xF0E8D0);
    }
}

// The window's name sits in the title band, above the frame.
Image Backdrop(std::uint32_t base) { return TitledGround(base, kGold, kDarkGold); }

// The trade and the dice bet share one layout: inventory, offers, players,
// the weight and money line, the two buttons and the chat strip.
Image TradeBackground(std::uint32_t base, bool dice) {
    Image image = Backdrop(base);
    Inset(image, 27, 78, 184, 224);
    Inset(image, 230, 78, 270, 224);
    Inset(image, 526, 58, 109, 320);
    // The weight, right-aligned at 190 under its caption at 158: the box's
    // frame starts below the caption's letters (rows 313 to 324).
    Inset(image, 126, 327, 68, 12);
    Plate(image, 427, 311, 0x4A3A22, kDarkGold, true);
    Plate(image, 427, 335, 0x4A3A22, kDarkGold, false);
    Inset(image, 18, 385, 617, 78);
    if (dice) {
        // Two dice between the weight and the buttons.
        for (int d = 0; d < 2; ++d) {
            const int x = 330 + 28 * d, y = 318;
            image.FillRect(x, y, 20, 20, 0xF0E8D0);
            image.Frame(x, y, 20, 20, kDarkGold);
            for (int k = 0; k <= d + 1; ++k) FillCircle(image, x + 5.0f + 5 * k, y + 5.0f + 5 * k, 1.8f, 0x201810);
        }
    }
    return image;
}

Image BankBackground() {
    Image image = Backdrop(0x2E3A4A);
    Inset(image, 80, 80, 184, 224);
    // The stored objects' list (window 17's list box, 260 wide); the rest of
    // the window holds the category caption (its control at 291, 24), given
    // a plate of its own inside the screen's frame.
    Inset(image, 279, 80, 260, 224);
    Inset(image, 562, 99, 64, 20);
    Inset(image, 365, 306, 60, 44);
    // The weight under its caption (as the trade's).
    Inset(image, 150, 327, 96, 12);
    Plate(image, 430, 313, 0x3A4A5A, kDarkGold, true);
    Inset(image, 18, 387, 617, 74);
    return image;
}

Image ButtonImage(std::uint32_t face, std::uint32_t edge, bool tick) {
    Image image(kButtonW, kButtonH, kKey);
    Plate(image, 0, 0, face, edge, tick);
    return image;
}

// A corner of the chat strip's frame (drawn without a colour key).
Image ChatPatch(bool left) {
    Image image(24, 96, kInset);
    for (int y = 0; y < 96; ++y) image.Set(left ? 0 : 23, y, kDarkGold);
    image.FillRect(0, 94, 24, 2, kDarkGold);
    for (int y = 8; y < 88; y += 16) FillCircle(image, 12, static_cast<float>(y), 2.5f, kGold);
    return image;
}

// The view buttons of the bank; the window prints their text on them.
Image ViewButton(std::uint32_t face, std::uint32_t edge) {
    Image image(80, 22, kKey);
    image.FillRect(1, 1, 78, 20, face);
    image.Frame(0, 0, 80, 22, edge);
    return image;
}

}  // namespace

std::vector<ArtFile> TradeArt() {
    const std::string trade = "DATA\\VENTANAS\\TRUEQUE\\", nuevo = "DATA\\NUEVO\\";
    return {
        {trade + "ventana_trueque.pcx", EncodePcx(TradeBackground(0x4A3220, false))},
        {trade + "VENTANA_dados.pcx", EncodePcx(TradeBackground(0x3A2A40, true))},
        {trade + "Ventana_Taquilla.pcx", EncodePcx(BankBackground())},
        {trade + "aceptar_2.pcx", EncodePcx(ButtonImage(0x7A5A2A, kGold, true))},
        {trade + "aceptar_3.pcx", EncodePcx(ButtonImage(0x2A6A2A, 0x60E060, true))},
        {trade + "cancelar_2.pcx", EncodePcx(ButtonImage(0x7A5A2A, kGold, false))},
        {trade + "cancelar_3.pcx", EncodePcx(ButtonImage(0x6A2A2A, 0xE06060, false))},
        {nuevo + "chat_parche_dcha.pcx", EncodePcx(ChatPatch(false))},
        {nuevo + "chat_parche_izq.pcx", EncodePcx(ChatPatch(true))},
        {nuevo + "objetos_1.pcx", EncodePcx(ViewButton(0x4A3A22, kDarkGold))},
        {nuevo + "objetos_2.pcx", EncodePcx(ViewButton(0x7A5A2A, kGold))},
        {nuevo + "objetos_3.pcx", EncodePcx(ViewButton(0x2A2A2A, 0x505050))},
    };
}

}  // namespace uiart
