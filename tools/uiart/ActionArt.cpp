// The pictures of the timed actions and the hot zones: the time bar drawn in
// the middle of the screen while a theft or a search runs, and the hot-zone
// window's background. Magenta is transparent.

#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"

namespace uiart {

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::uint32_t kGold = 0xD4AF37, kDarkGold = 0x8A6A20, kBrown = 0x3A2616, kBar = 0x5A3E24;

void Add(std::vector<ArtFile>& files, const std::string& name, const Image& image) {
    files.push_back({name, EncodePcx(image)});
}

}  // namespace

std::vector<ArtFile> ActionArt() {
    std::vector<ArtFile> files;
    // The time bar: 246 wide, its label centred on x 123 from y 5, the red
    // fill grows over 11, 34 .. 229, 50 inside a dark groove.
    Image bar(246, 58, kKey);
    bar.FillRect(1, 1, 244, 56, kBar);
    bar.Frame(0, 0, 246, 58, kGold);
    bar.Frame(9, 32, 222, 20, kDarkGold);
    bar.FillRect(10, 33, 220, 18, 0x140C06);
    Add(files, "DATA\\VENTANAS\\barra_tiempo.pcx", bar);

    // The hot-zone window, 285 x 310: the title on the drag bar (0 .. 23),
    // the close button at 263, 4 and the list of 255 x 204 at 10, 57. The
    // counter (x 32), the activity (x 75) at y 24 and the join row at y 277
    // are printed on the screen before the background is drawn: they show
    // through the background's keyed holes.
    Image zone(285, 310, kBrown);
    zone.FillRect(0, 0, 285, 22, kBar);
    for (int y = 1; y < 21; ++y) zone.FillRect(1, y, 283, 1, Shade(kBar, 16 - y / 3, 12));
    zone.Frame(0, 0, 285, 310, kGold);
    zone.FillRect(1, 22, 283, 1, kDarkGold);
    zone.Frame(26, 22, 44, 26, kDarkGold);
    zone.FillRect(27, 23, 42, 24, kKey);
    zone.Frame(72, 22, 204, 26, kDarkGold);
    zone.FillRect(73, 23, 202, 24, kKey);
    zone.Frame(9, 56, 257, 206, kDarkGold);
    zone.FillRect(10, 57, 255, 204, 0x1C140C);
    zone.Frame(3, 275, 279, 31, kDarkGold);
    zone.FillRect(4, 276, 277, 29, kKey);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{284, 0}, std::pair{0, 309}, std::pair{284, 309}}) zone.Set(x, y, kKey);
    Add(files, "DATA\\VENTANAS\\MENU\\VENTANA_hotzone.pcx", zone);
    return files;
}

}  // namespace uiart
