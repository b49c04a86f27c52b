#pragma once
// Writers of the image files a room is made of: RLZ depth images (a 36-byte
// header, then a zlib stream of 16-bit depth values), JPEG backgrounds through
// libjpeg, and 24-bit PCX images for walk masks and light maps. Shared by the
// room baker and the tests, which damage their output on purpose.

#include <cstdint>
#include <string>
#include <vector>

namespace room {

// An RLZ file: the header (magic "VKZRLZ", width, height, scale) and the given
// depth values compressed as they are, so a caller can declare a size the data
// does not have.
std::string EncodeRlz(int width, int height, const std::vector<std::uint16_t>& depth, float scale = 1.0f);

struct JpegOptions {
    int quality = 90;
    bool progressive = false;
    bool grayscale = false;     // one component; the input's red byte is used
    int restartInterval = 0;    // MCUs between restart markers, 0 none
    std::string comment;        // a comment segment when not empty
    bool fullChroma = false;    // no chroma subsampling (4:4:4)
};
// A JPEG file of width x height pixels given as red, green, blue bytes, top row
// first; empty when libjpeg refuses.
std::string EncodeJpeg(const std::vector<std::uint8_t>& rgb, int width, int height, const JpegOptions& options = {});

// A 24-bit PCX file (three planes, run-length coded) of 0x00RRGGBB pixels, top row first.
std::string EncodePcx24(int width, int height, const std::vector<std::uint32_t>& pixels);
// Appends one PCX scan line's bytes run-length coded; runs end at the line.
void AppendPcxRuns(std::string& out, const std::vector<std::uint8_t>& line);

}  // namespace room
