// The pictures of the mini-games' save and load panel: the title banners of
// saving (a disk) and loading (an open folder), and the frame drawn around
// the chosen slot. Magenta is the colour key.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"

namespace uiart {

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::uint32_t kGold = 0xD2A03C, kDarkGold = 0x6E5018, kNight = 0x1C2440;

// A banner with bevelled ends and a gold rim; the icon sits at its left end.
Image Banner() {
    Image image(256, 28, kKey);
    FillPolygon(image, {{8, 0}, {248, 0}, {256, 14}, {248, 28}, {8, 28}, {0, 14}}, kNight);
    Outline(image, kKey, kGold);
    image.FillRect(12, 3, 232, 1, kDarkGold);
    image.FillRect(12, 24, 232, 1, kDarkGold);
    return image;
}

Image SaveTitle() {
    Image image = Banner();
    // A disk: its body, the label and the shutter.
    image.FillRect(12, 6, 16, 16, 0x3C5A8C);
    image.FillRect(15, 6, 10, 6, 0xC8C8D2);
    image.FillRect(21, 7, 2, 4, 0x3C5A8C);
    image.FillRect(15, 15, 10, 6, 0xF0F0F0);
    return image;
}

Image LoadTitle() {
    Image image = Banner();
    // An open folder with a page in it.
    FillPolygon(image, {{11, 9}, {17, 9}, {19, 11}, {28, 11}, {28, 22}, {11, 22}}, 0xB48232);
    image.FillRect(14, 7, 11, 10, 0xF0F0F0);
    FillPolygon(image, {{10, 14}, {30, 14}, {27, 22}, {11, 22}}, 0xDCAA46);
    return image;
}

// A two-pixel gold frame the size of a slot row of the panel (360 x 22), its
// inside left to the slot below.
Image SlotFrame() {
    Image image(360, 22, kKey);
    image.Frame(0, 0, 360, 22, kGold);
    image.Frame(1, 1, 358, 20, kDarkGold);
    return image;
}

}  // namespace

std::vector<ArtFile> PanelArt() {
    const std::string folder = "DATA\\VENTANAS\\JUEGOS\\GRABAR_CARGAR\\";
    return {
        {folder + "grabar.PCX", EncodePcx(SaveTitle())},
        {folder + "cargar.PCX", EncodePcx(LoadTitle())},
        {folder + "seleccion.PCX", EncodePcx(SlotFrame())},
    };
}

}  // namespace uiart
