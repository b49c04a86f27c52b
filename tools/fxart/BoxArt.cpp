// The animation strips of the sample rooms' boxes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/fxart/FxArt.h"
#include "tools/roombaker/RoomFiles.h"

namespace fxart {

std::vector<std::uint32_t> LeverStripPixels() {
    constexpr std::uint32_t kKey = 0xFF00FF, kPlate = 0x505058, kRivet = 0xA0A0A8, kStick = 0x8C6A3C,
                            kKnob = 0xC82828;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(kLeverStripWidth) * kLeverFrameHeight, kKey);
    // Each frame: a plate at the bottom, the handle from its pivot at one of
    // four angles (left to right) with a knob at its end, all inside the frame.
    const float angles[kLeverFrames] = {-30, -10, 10, 30};
    constexpr float kPivotX = 15.5f, kPivotY = 41, kLength = 20, kKnobRadius = 4;
    for (int f = 0; f < kLeverFrames; ++f) {
        const float a = angles[f] * 3.14159265f / 180.0f;
        const float dx = std::sin(a), dy = -std::cos(a);
        const float knobX = kPivotX + dx * kLength, knobY = kPivotY + dy * kLength;
        for (int y = 0; y < kLeverFrameHeight; ++y)
            for (int x = 0; x < kLeverFrameWidth; ++x) {
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                // Distance to the handle's segment from the pivot to the knob.
                const float t = std::clamp((fx - kPivotX) * dx + (fy - kPivotY) * dy, 0.0f, kLength);
                const float stick = std::hypot(fx - (kPivotX + dx * t), fy - (kPivotY + dy * t));
                std::uint32_t c = kKey;
                if (y >= 40 && y < 46 && x >= 4 && x < 28) c = (y == 42 && (x == 6 || x == 25)) ? kRivet : kPlate;
                if (stick <= 1.5f) c = kStick;
                if (std::hypot(fx - knobX, fy - knobY) <= kKnobRadius) c = kKnob;
                px[static_cast<std::size_t>(y) * kLeverStripWidth + f * kLeverFrameWidth + x] = c;
            }
    }
    return px;
}

std::string LeverStrip() { return room::EncodePcx24(kLeverStripWidth, kLeverFrameHeight, LeverStripPixels()); }

}  // namespace fxart
