#pragma once
// Small drawing helpers for the interface pictures.

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "tools/uiart/UiArt.h"

namespace uiart {

using Point = std::pair<float, float>;

// Fills the polygon (even-odd rule, pixel centres).
void FillPolygon(Image& image, std::initializer_list<Point> points, std::uint32_t colour);
// Fills a disc of radius r around (cx, cy).
void FillCircle(Image& image, float cx, float cy, float r, std::uint32_t colour);
// A line of the given thickness (in pixels).
void DrawLine(Image& image, float x0, float y0, float x1, float y1, float thickness, std::uint32_t colour);
// Outlines every shape pixel (not of colour background) with the outline colour where it touches the background.
void Outline(Image& image, std::uint32_t background, std::uint32_t outline);
// The colour scaled by num / den per channel.
std::uint32_t Shade(std::uint32_t colour, int num, int den);

// Rows 0 to 20 of a full-screen window: the title band. The windows print
// their title at y -1 or -2 (letters on rows 2 to 16) and the ping meter
// shows at y 6 (rows 6 to 20), so no frame line runs through either.
constexpr int kTitleBandHeight = 21;
// A 640 x 480 window ground shaded down from `base`, its title band along
// the top and a double gold frame below the band.
Image TitledGround(std::uint32_t base, std::uint32_t gold, std::uint32_t darkGold);

}  // namespace uiart
