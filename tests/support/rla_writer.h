#pragma once
// Writes RLA images (big-endian header, scan-line offset table bottom line
// first, run-length coded channel blocks) with the channels the engine reads,
// so tests can build depth images and damage them byte by byte.

#include <cstdint>
#include <string>
#include <vector>

struct RlaImage {
    int width = 0, height = 0;
    std::string program = "renderer (Z)";  // extra channels named after the first '('
    bool matte = false;
    int channelBits = 8;        // 16 writes the colour channels as high and low halves
    std::vector<float> depth;   // distances in front of the camera, top row first (stored negated)
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, top row first (grey when empty)
};

// The file's bytes.
std::vector<std::uint8_t> WriteRla(const RlaImage& image);
// Offset of the first scan line's data (the table entry of the bottom line).
std::uint32_t RlaScanLineOffset(const std::vector<std::uint8_t>& file, int line);
