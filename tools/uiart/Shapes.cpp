/*
 * Decides for each pixel of the picture whether its centre lies in the shape, so the cost follows
 * the picture's size and not the shape's. A pixel takes the full colour or keeps its own; nothing
 * is blended, which leaves a colour key exact around the edges.
 */
#include "tools/uiart/Shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace uiart {

void FillPolygon(Image& image, std::initializer_list<Point> points, std::uint32_t colour) {
    const std::vector<Point> p(points);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            bool inside = false;
            // j trails i by one and starts at the last point, so the first edge closes the
            // polygon.
            for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
                const auto [xi, yi] = p[i];
                const auto [xj, yj] = p[j];
                // The two height tests differ only if yi and yj do, so the division never meets
                // zero and level edges are skipped.
                if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
            }
            if (inside) image.Set(x, y, colour);
        }
}

void FillCircle(Image& image, float cx, float cy, float r, std::uint32_t colour) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            if (dx * dx + dy * dy <= r * r) image.Set(x, y, colour);
        }
}

void DrawLine(Image& image, float x0, float y0, float x1, float y1, float thickness, std::uint32_t colour) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    const float half = thickness / 2;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Position along the line of the point nearest the pixel; a line without length keeps
            // t at 0 and draws a dot.
            float t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            const float ex = x0 + t * dx - px, ey = y0 + t * dy - py;
            if (ex * ex + ey * ey <= half * half) image.Set(x, y, colour);
        }
}

void Outline(Image& image, std::uint32_t background, std::uint32_t outline) {
    // With outline equal to background, tests on the live picture would eat on into the shape.
    const Image before = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (before.At(x, y) == background) continue;
            bool edge = false;
            for (auto [ox, oy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                const int nx = x + ox, ny = y + oy;
                // Beyond the picture counts as background; these checks must precede At.
                edge |= nx < 0 || ny < 0 || nx >= image.width || ny >= image.height || before.At(nx, ny) == background;
            }
            if (edge) image.Set(x, y, outline);
        }
}

// Multiplies before dividing and rounds down: 0x4A3220 at 8 / 24 gives 0x18100A.
std::uint32_t Shade(std::uint32_t colour, int num, int den) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= static_cast<std::uint32_t>(std::min(255, static_cast<int>((colour >> shift) & 0xFF) * num / den)) << shift;
    return out;
}

Image TitledGround(std::uint32_t base, std::uint32_t gold, std::uint32_t darkGold) {
    Image image(640, 480);
    for (int y = 0; y < 480; ++y) image.FillRect(0, y, 640, 1, Shade(base, 24 - y / 40, 24));
    image.FillRect(0, 0, 640, kTitleBandHeight, Shade(base, 8, 24));
    // The inner frame's top is the outer one's: one gold line under the band.
    image.Frame(5, kTitleBandHeight, 630, 475 - kTitleBandHeight, darkGold);
    // Drawn second, so its gold covers the dark gold on their shared row 21.
    image.Frame(2, kTitleBandHeight, 636, 478 - kTitleBandHeight, gold);
    return image;
}

}  // namespace uiart
