// PCX writer for test fixtures.

#include "pcx_writer.h"

#include "platform/byteorder.h"
#include "tools/roombaker/RoomFiles.h"

namespace {

std::string Header(int width, int height, std::uint8_t planes, int bytesPerLine, const PcxOptions& o) {
    std::string h(128, '\0');
    h[0] = static_cast<char>(o.manufacturer);
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    // Stores the last coordinate rather than the size: a width of 4 is written as 3.
    plat::StoreI16(h.data() + 8, o.xmax.value_or(static_cast<std::int16_t>(width - 1)));
    plat::StoreI16(h.data() + 10, o.ymax.value_or(static_cast<std::int16_t>(height - 1)));
    h[65] = static_cast<char>(o.planes.value_or(planes));
    plat::StoreI16(h.data() + 66, static_cast<std::int16_t>(bytesPerLine));
    return h;
}

std::string Finish(std::string out, const PcxOptions& o) {
    // Only ever shortens; a cut beyond the end leaves the image whole.
    if (o.cut && *o.cut < out.size()) out.resize(*o.cut);
    return out;
}

}  // namespace

std::string WritePcx24(int width, int height, const std::vector<std::uint32_t>& pixels, const PcxOptions& o) {
    // Rounds up to even: 5 gives 6, and 4 stays 4. An override may disagree with the width on
    // purpose.
    const int bpl = o.bytesPerLine.value_or(static_cast<std::int16_t>((width + 1) & ~1));
    std::string out = Header(width, height, 3, bpl, o);
    for (int y = 0; y < height; ++y) {
        for (int plane = 0; plane < 3; ++plane) {
            // A negative override gives an empty line. A value below the width drops the pixels on
            // the right, and a larger one leaves zeros there.
            std::vector<std::uint8_t> line(static_cast<std::size_t>(bpl > 0 ? bpl : 0), 0);
            for (int x = 0; x < width && x < bpl; ++x)
                line[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(y) * width + x] >> (16 - 8 * plane));
            // Shifts of 16, 8 and 0 give red, green and blue: 0x00112233 puts 0x11, 0x22 and 0x33
            // into three lines. Each is coded by its own call.
            room::AppendPcxRuns(out, line);
        }
    }
    return Finish(out, o);
}

std::string WritePcx8(int width, int height, const std::vector<std::uint8_t>& indices,
                      const std::vector<std::uint32_t>& palette, const PcxOptions& o) {
    const int bpl = o.bytesPerLine.value_or(static_cast<std::int16_t>((width + 1) & ~1));
    std::string out = Header(width, height, 1, bpl, o);
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> line(static_cast<std::size_t>(bpl > 0 ? bpl : 0), 0);
        for (int x = 0; x < width && x < bpl; ++x) line[static_cast<std::size_t>(x)] = indices[static_cast<std::size_t>(y) * width + x];
        room::AppendPcxRuns(out, line);
    }
    out += static_cast<char>(12);  // the palette marker
    for (int i = 0; i < 256; ++i) {
        // Colours the palette lacks are written as black and those past 256 are ignored, so the
        // palette always fills 768 bytes.
        const std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
        out += static_cast<char>((c >> 16) & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>(c & 0xFF);
    }
    // Cutting comes last, so a cut can also fall inside the palette.
    return Finish(out, o);
}
