/*
 * Builds an RLA image in memory as one growing byte vector. WriteRla fills a fixed header,
 * reserves the offset table, then appends each scan line's channels as length-prefixed, run-length
 * coded blocks. Table entries are filled in as each line begins, and RlaScanLineOffset reads them
 * back.
 */
#include "rla_writer.h"

#include <cstring>

namespace {

// Overwrites bytes already in the vector, high byte first; it does not grow it.
void Put16(std::vector<std::uint8_t>& f, std::size_t at, int v) {
    f[at] = static_cast<std::uint8_t>((v >> 8) & 255);
    f[at + 1] = static_cast<std::uint8_t>(v & 255);
}

void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Run-length codes bytes: repeats of three or more as runs, the rest as literals.
std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& in) {
    // A count byte of 0 to 127 means a run of count + 1, and a negative one means that many
    // literals. The bytes 7 7 7 7 1 2 become 3 7 254 1 2.
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t run = 1;
        while (i + run < in.size() && in[i + run] == in[i] && run < 128) ++run;
        if (run >= 3) {
            out.push_back(static_cast<std::uint8_t>(run - 1));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        std::size_t n = 0;
        while (i + n < in.size() && n < 128) {
            // Literals stop where three equal bytes begin. The run test above has failed at i, so
            // n reaches at least 1 and the outer loop advances.
            if (i + n + 2 < in.size() && in[i + n] == in[i + n + 1] && in[i + n] == in[i + n + 2]) break;
            ++n;
        }
        out.push_back(static_cast<std::uint8_t>(-static_cast<int>(n)));
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i), in.begin() + static_cast<std::ptrdiff_t>(i + n));
        i += n;
    }
    return out;
}

// The length prefix has 16 bits, so the coded data must stay below 65536 bytes.
void Block(std::vector<std::uint8_t>& f, const std::vector<std::uint8_t>& raw) {
    const std::vector<std::uint8_t> coded = Encode(raw);
    f.push_back(static_cast<std::uint8_t>(coded.size() >> 8));
    f.push_back(static_cast<std::uint8_t>(coded.size() & 255));
    f.insert(f.end(), coded.begin(), coded.end());
}

}  // namespace

std::vector<std::uint8_t> WriteRla(const RlaImage& im) {
    // Zero-filled header and table; with a height of 2, pixel data starts at 748.
    std::vector<std::uint8_t> f(740 + 4 * static_cast<std::size_t>(im.height), 0);
    Put16(f, 8, 0);
    // The edge is inclusive, so a width of 4 is stored as 3.
    Put16(f, 10, im.width - 1);
    Put16(f, 12, 0);
    Put16(f, 14, im.height - 1);
    Put16(f, 20, 3);
    Put16(f, 22, im.matte ? 1 : 0);
    // At most 63 characters are copied, so a zero byte from the fill ends the text.
    std::memcpy(&f[400], im.program.data(), std::min<std::size_t>(im.program.size(), 63));
    Put16(f, 658, im.channelBits);
    Put16(f, 662, 8);
    const std::size_t paren = im.program.find('(');
    const std::string letters = paren == std::string::npos ? "" : im.program.substr(paren + 1);
    const int w = im.width;
    // File lines are stored bottom first: line k is image row height - 1 - k.
    for (int k = 0; k < im.height; ++k) {
        const int row = im.height - 1 - k;
        // Taken before the line's blocks are appended, so it points at the first colour block.
        Put32(f, 740 + 4 * static_cast<std::size_t>(k), static_cast<std::uint32_t>(f.size()));
        for (int c = 0; c < 3; ++c) {
            // With 16 bits the first w bytes are the high halves; the low halves keep the value
            // 128.
            std::vector<std::uint8_t> plane(static_cast<std::size_t>(w) * (im.channelBits == 16 ? 2 : 1), 128);
            for (int x = 0; x < w; ++x)
                if (!im.rgb.empty()) plane[x] = im.rgb[(static_cast<std::size_t>(row) * w + x) * 3 + c];
            Block(f, plane);
        }
        if (im.matte) Block(f, std::vector<std::uint8_t>(static_cast<std::size_t>(w), 255));
        // Extra channels in the reader's order; Z holds floats, the others zeros.
        for (char ch : std::string("ZEONC")) {
            if (letters.find(ch) == std::string::npos) continue;
            // Bytes per pixel; each byte position becomes a block of its own.
            const int bytes = ch == 'Z' || ch == 'N' ? 4 : ch == 'O' ? 2 : 1;
            for (int j = 0; j < bytes; ++j) {
                std::vector<std::uint8_t> plane(static_cast<std::size_t>(w), 0);
                if (ch == 'Z')
                    for (int x = 0; x < w; ++x) {
                        // A Z channel needs width * height depths. Depth 1.0 is stored as -1.0,
                        // bits BF800000, giving planes BF, 80, 00, 00.
                        const float stored = -im.depth[static_cast<std::size_t>(row) * w + x];
                        std::uint32_t bits;
                        std::memcpy(&bits, &stored, 4);
                        plane[x] = static_cast<std::uint8_t>(bits >> (24 - 8 * j));
                    }
                Block(f, plane);
            }
        }
    }
    return f;
}

std::uint32_t RlaScanLineOffset(const std::vector<std::uint8_t>& f, int line) {
    const std::size_t at = 740 + 4 * static_cast<std::size_t>(line);
    return (std::uint32_t{f[at]} << 24) | (std::uint32_t{f[at + 1]} << 16) | (std::uint32_t{f[at + 2]} << 8) | f[at + 3];
}
