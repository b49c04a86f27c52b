// The cursor sheet: a 568 x 398 sheet of 34 x 34 boxes (a one-pixel border
// around a 32 x 32 frame) on a plain background. Boxes are read row by row; a
// box whose top-left pixel is white closes the shape collected so far and
// starts the next; an 18th white-cornered box ends the sheet.

#include <cmath>

#include "tools/uiart/Shapes.h"
#include "tools/uiart/UiArt.h"

namespace uiart {

namespace {

// Boxes stand 35 pixels apart, so one column or row of background shows between neighbours.
constexpr int kFrame = 32, kBox = kFrame + 2, kStep = kBox + 1;
constexpr std::uint32_t kBackground = 0x004040, kBorder = 0x808080, kWhite = 0xFFFFFF;
// Black is the key, so a frame's dark parts use kDark; pure black would count as empty.
constexpr std::uint32_t kClear = 0x000000;  // the frames' colour key
constexpr std::uint32_t kInk = 0xF0F0F0, kDark = 0x202020, kGold = 0xF0C040, kRed = 0xE03030;
constexpr float kPi = 3.14159265f;

Image Blank() { return Image(kFrame, kFrame, kClear); }

Image Arrow(std::uint32_t fill) {
    Image f = Blank();
    FillPolygon(f, {{0, 0}, {0, 22}, {6, 17}, {10, 26}, {14, 24}, {10, 15}, {17, 15}}, fill);
    Outline(f, kClear, kDark);
    return f;
}

// Steps run from 0 to 7 and move the sand level 0 to 12 pixels, the height of one bulb. At step 0
// the gold fills the upper bulb; at step 7 its top edge has sunk to y 16, the neck, and no height
// is left.
Image Hourglass(int step) {
    Image f = Blank();
    FillPolygon(f, {{8, 4}, {24, 4}, {16, 16}}, 0x7090C0);
    FillPolygon(f, {{8, 28}, {24, 28}, {16, 16}}, 0x7090C0);
    const float sand = 12.0f * static_cast<float>(step) / 7.0f;  // sand that has run down
    FillPolygon(f, {{8 + sand / 2, 4 + sand}, {24 - sand / 2, 4 + sand}, {16, 16}}, kGold);
    // At step 0 the lower heap would have no height, so it is left out.
    if (sand > 0) FillPolygon(f, {{16 - sand / 2, 28 - sand}, {16 + sand / 2, 28 - sand}, {24, 28}, {8, 28}}, kGold);
    DrawLine(f, 6, 3, 26, 3, 2, kInk);
    DrawLine(f, 6, 29, 26, 29, 2, kInk);
    Outline(f, kClear, kDark);
    return f;
}

// The hole is cut by painting a smaller circle in the key colour, which leaves a band 3 pixels
// wide. The order matters: the hole would erase a centre dot drawn before it.
Image Ring(float radius, std::uint32_t colour) {
    Image f = Blank();
    FillCircle(f, 16, 16, radius, colour);
    FillCircle(f, 16, 16, radius - 3, kClear);
    FillCircle(f, 16, 16, 2, colour);
    Outline(f, kClear, kDark);
    return f;
}

// A direction arrow pointing from the middle towards an angle (0 = right, clockwise).
Image Direction(float degrees, std::uint32_t colour) {
    Image f = Blank();
    const float a = degrees * kPi / 180.0f;
    const float cx = 16, cy = 16, tipX = cx + 13 * std::cos(a), tipY = cy + 13 * std::sin(a);
    const float baseX = cx + 3 * std::cos(a), baseY = cy + 3 * std::sin(a);
    // The unit vector at right angles to the pointing direction; it spreads the head's base 8
    // pixels to either side.
    const float nx = -std::sin(a), ny = std::cos(a);
    FillPolygon(f, {{tipX, tipY}, {baseX + 8 * nx, baseY + 8 * ny}, {baseX - 8 * nx, baseY - 8 * ny}}, colour);
    DrawLine(f, cx - 10 * std::cos(a), cy - 10 * std::sin(a), baseX, baseY, 5, colour);
    Outline(f, kClear, kDark);
    return f;
}

// Each step turns the four ticks by 22.5 degrees. They stand 90 degrees apart, so a fifth step
// would look like step 0 and the four frames loop without a jump.
Image Target(int step) {
    Image f = Ring(12, kRed);
    const float a = static_cast<float>(step) * kPi / 8;
    for (int k = 0; k < 4; ++k) {
        const float t = a + static_cast<float>(k) * kPi / 2;
        DrawLine(f, 16 + 9 * std::cos(t), 16 + 9 * std::sin(t), 16 + 15 * std::cos(t), 16 + 15 * std::sin(t), 2, kInk);
    }
    return f;
}

Image Bubble(std::uint32_t colour) {
    Image f = Blank();
    FillCircle(f, 16, 13, 10, colour);
    FillPolygon(f, {{10, 18}, {16, 20}, {7, 29}}, colour);
    for (int k = 0; k < 3; ++k) FillCircle(f, 10.0f + 6.0f * static_cast<float>(k), 13, 1.6f, kDark);
    Outline(f, kClear, kDark);
    return f;
}

Image Door(std::uint32_t colour) {
    Image f = Blank();
    f.FillRect(9, 4, 14, 24, colour);
    FillCircle(f, 19, 16, 1.5f, kDark);
    Outline(f, kClear, kDark);
    return f;
}

// The opening scales both lids and iris: 1.0 gives lids 9 pixels from the middle, 0.4 gives 3.6.
Image Eye(float open) {
    Image f = Blank();
    FillPolygon(f, {{3, 16}, {16, 16 - 9 * open}, {29, 16}, {16, 16 + 9 * open}}, kInk);
    FillCircle(f, 16, 16, 4 * open + 1, 0x3060C0);
    Outline(f, kClear, kDark);
    return f;
}

Image Hand(int step) {
    Image f = Blank();
    const float lift = static_cast<float>(step % 2);
    f.FillRect(12, 8 - static_cast<int>(lift), 4, 12, kInk);
    f.FillRect(16, 12, 10, 12, kInk);
    f.FillRect(8, 16, 4, 6, kInk);
    Outline(f, kClear, kDark);
    return f;
}

// The shapes in the order the game numbers them.
std::vector<std::vector<Image>> Shapes() {
    // The index is the shape's number. Every entry needs at least one frame, because the white
    // corner that separates shapes sits on a shape's first box.
    std::vector<std::vector<Image>> shapes(18);
    shapes[0] = {Arrow(kInk), Arrow(kGold)};
    for (int step = 0; step < 8; ++step) shapes[1].push_back(Hourglass(step));
    for (int step = 0; step < 4; ++step) shapes[2].push_back(Ring(8.0f + static_cast<float>(step), kGold));
    shapes[3] = {Ring(6, kInk)};
    shapes[4] = {Bubble(kInk)};
    // The direction arrows 5 to 12, pointing as their hotspots lie.
    const float directions[8] = {270, 225, 180, 315, 0, 45, 90, 135};
    for (int i = 0; i < 8; ++i)
        shapes[static_cast<std::size_t>(5 + i)] = {Direction(directions[i], kInk), Direction(directions[i], kGold)};
    for (int step = 0; step < 4; ++step) shapes[13].push_back(Target(step));
    shapes[14] = {Bubble(kInk), Bubble(kGold)};
    shapes[15] = {Door(0xA07040), Door(kGold)};
    shapes[16] = {Hand(0), Hand(1)};
    shapes[17] = {Eye(1.0f), Eye(0.4f)};
    return shapes;
}

}  // namespace

// Counted from the same Shapes() that fills the sheet, so the two can't disagree. The frames are
// drawn for this on the first call only; the returned reference stays valid afterwards.
const std::vector<int>& CursorFramesPerShape() {
    static const std::vector<int> counts = [] {
        std::vector<int> c;
        for (const auto& shape : Shapes()) c.push_back(static_cast<int>(shape.size()));
        return c;
    }();
    return counts;
}

Image BuildCursorSheet() {
    Image sheet(568, 398, kBackground);
    // 567 / 35 gives 16 boxes a row; the 44 frames and the closing box take three rows.
    const int perRow = (sheet.width - 1) / kStep;
    int box = 0;
    auto place = [&](const Image* frame, bool white) {
        const int x = 1 + (box % perRow) * kStep, y = 1 + (box / perRow) * kStep;
        ++box;
        sheet.Frame(x, y, kBox, kBox, kBorder);
        // Set after the border, which would otherwise paint over the corner.
        if (white) sheet.Set(x, y, kWhite);
        // No 24-bit colour equals this key, so the frame's black pixels are copied too and replace
        // the background.
        if (frame) sheet.Paste(*frame, x + 1, y + 1, 0xFFFFFFFFu);
    };
    const auto shapes = Shapes();
    // Shape 0 gets no white corner, since nothing has been collected before it. Shapes 1 to 17
    // give 17 white corners, which makes the closing box the 18th.
    for (std::size_t s = 0; s < shapes.size(); ++s)
        for (std::size_t f = 0; f < shapes[s].size(); ++f) place(&shapes[s][f], s > 0 && f == 0);
    place(nullptr, true);  // the end of the sheet
    return sheet;
}

}  // namespace uiart
