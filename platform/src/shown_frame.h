#pragma once
// A window's frames as the host shows them: each frame converted to XRGB and
// scaled (nearest texel, as the host's stretch blit maps them) into the
// viewport of a 32-bit picture of the window's size, and only what changed
// since the last frame written again, so that a quiet screen costs little to
// show and the host uploads only the rectangles that changed.

#include <cstdint>
#include <vector>

#include "platform/backend.h"

namespace plat::detail {

// A rectangle of the window's picture.
struct ShownRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where a frame lands in a picture: full screen keeps the frame's shape,
// centred with black bars (letterbox); a window is stretched to fill.
ShownRect FitViewport(int frameWidth, int frameHeight, int width, int height, bool letterbox);

// A point of the picture in the frame's pixels (may lie outside it, in the bars).
void PictureToFrame(const ShownRect& viewport, int frameWidth, int frameHeight, int* x, int* y);

class ShownFrame {
public:
    // Writes a frame (width x height, pitch bytes a row) into the picture
    // (XRGB rows of pictureWidth x pictureHeight, picturePitch bytes apart)
    // scaled into viewport: all of it when `whole` is set or anything but the
    // pixels differs from the last frame shown (the bars black then), else
    // the parts that changed. Returns the rectangles of the picture written.
    std::vector<ShownRect> Show(const void* pixels, int width, int height, int pitch, PixelFormat format,
                                std::uint32_t* picture, int pictureWidth, int pictureHeight, int picturePitch,
                                const ShownRect& viewport, bool whole);

private:
    void Maps(int width, int height, const ShownRect& viewport);
    void WriteRows(const void* pixels, int pitch, PixelFormat format, std::uint32_t* picture, int picturePitch,
                   int firstRow, int lastRow, int firstColumn, int lastColumn) const;

    // The last frame shown, its rows packed, and what it was shown with.
    std::vector<std::uint8_t> last_;
    int width_ = 0, height_ = 0, bytes_ = 0;
    PixelFormat format_ = PixelFormat::Rgb565;
    const std::uint32_t* picture_ = nullptr;
    int pictureWidth_ = 0, pictureHeight_ = 0;
    ShownRect viewport_{};
    // The frame's column and row of each column and row of the viewport, and
    // the first column and row of the viewport that shows each of the frame's
    // (one more at the end: the viewport's size).
    std::vector<int> columnOf_, rowOf_, firstColumn_, firstRow_;
    bool sameColumns_ = false;  // each column of the viewport shows the frame's column of that number
    mutable std::vector<std::uint32_t> expanded_;  // a row's pixels in XRGB while they are scaled
};

}  // namespace plat::detail
