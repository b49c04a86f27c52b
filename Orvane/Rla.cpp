// RLA reading: the 740-byte big-endian header, the scan-line offset table
// (bottom line first) and run-length coded channel blocks, every size and
// offset checked against the file before it is used.

#include "Orvane/Rla.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Orvane/Ident.h"
#include "Orvane/Login.h"
#include "Orvane/PackedFile.h"
#include "Orvane/Video.h"

namespace {

constexpr std::size_t kHeaderSize = 740;
constexpr int kMaxSide = 8192;                       // larger images are refused
constexpr std::uint32_t kMaxFile = 256u << 20;       // the whole file is read into memory

int Get16(const std::uint8_t* p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }
std::uint32_t Get32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Extra channels, in the order they follow the colour channels of a scan line.
struct Extra { char letter; int bytes; };
constexpr Extra kExtras[] = {{'Z', 4}, {'E', 1}, {'O', 2}, {'N', 4}, {'C', 1}};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size, int width)
        : data_(data), size_(size),
          maxBlock_(static_cast<std::size_t>((width * 280) / 256) * 6) {}

    void Seek(std::size_t at) { pos_ = at; }

    // Reads one coded block and decodes `count` bytes of it into out.
    bool Block(std::uint8_t* out, std::size_t count) {
        if (pos_ > size_ || size_ - pos_ < 2) return false;
        const std::size_t n = (std::size_t{data_[pos_]} << 8) | data_[pos_ + 1];
        pos_ += 2;
        if (n >= maxBlock_ || n == 0 || size_ - pos_ < n) return false;
        const std::uint8_t* in = data_ + pos_;
        pos_ += n;
        std::size_t i = 0, o = 0;
        while (o < count) {
            if (i >= n) return false;  // the runs end before the line does
            const int c = static_cast<std::int8_t>(in[i++]);
            if (c < 0) {
                const std::size_t len = static_cast<std::size_t>(-c);
                if (n - i < len) return false;
                const std::size_t take = std::min(len, count - o);
                std::memcpy(out + o, in + i, take);
                o += take;
                i += len;
            } else {
                if (i >= n) return false;
                const std::size_t take = std::min(static_cast<std::size_t>(c) + 1, count - o);
                std::memset(out + o, in[i++], take);
                o += take;
            }
        }
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t maxBlock_;
    std::size_t pos_ = 0;
};

}  // namespace

std::uint16_t RLADepthValue(float z, float nearZ, float farZ) {
    // Distances at or nearer than the near plane (zero and negative ones included)
    // give 0; at or beyond far (and NaN) the clamped 65535.
    // The mapping at far - near, which the far clamp once used, reaches 65535 only when
    // near is small beside far (near 1, far 1000 gave 65470, so a background at the far
    // distance hid objects beyond about 500): at or beyond far is 65535 itself.
    if (z <= nearZ) return 0;
    if (!(z < farZ)) return 65535;
    const double s = 1.0 / (static_cast<double>(farZ) - nearZ), A = farZ * s, B = -A * nearZ;
    const double v = (z * A + B) * 65536.0 / z;
    if (!(v < 65535.0)) return 65535;
    return static_cast<std::uint16_t>(std::max(0.0, v));
}

int DecodeRLADepth(const std::uint8_t* data, std::size_t size, float nearZ, float farZ, std::vector<std::uint16_t>* depth,
                   int* width, int* height) {
    if (size < kHeaderSize) {
        LogPrintf("\n\nERROR: RLA header truncated");
        return 0;
    }
    const int w = Get16(data + 10) - Get16(data + 8) + 1, h = Get16(data + 14) - Get16(data + 12) + 1;
    const bool matte = Get16(data + 22) > 0;
    const bool colour16 = Get16(data + 658) == 16, matte16 = Get16(data + 662) == 16;
    char program[65] = {};
    std::memcpy(program, data + 400, 64);
    const char* paren = std::strchr(program, '(');
    bool present[5] = {};
    for (const char* p = paren ? paren + 1 : program + 64; *p; ++p)
        for (int k = 0; k < 5; ++k) present[k] |= *p == kExtras[k].letter;
    if (!present[0]) {
        LogPrintf("\n\nERROR: ARCHIVO RLA NO LLEVA CANAL ZBUFFER!!!!!!!!!!\n");
        return 0;
    }
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || size - kHeaderSize < 4 * static_cast<std::size_t>(h)) {
        LogPrintf("\n\nERROR: RLA size %d x %d refused", w, h);
        return 0;
    }
    Reader reader(data, size, w);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(w) * 2), bytes(static_cast<std::size_t>(w) * 4);
    std::vector<float> z(static_cast<std::size_t>(w) * h, 0.0f);
    int rowsRead = 0;
    for (int r = 0; r < h; ++r) {
        reader.Seek(Get32(data + kHeaderSize + 4 * static_cast<std::size_t>(h - 1 - r)));
        // The colour (and matte) is decoded but not kept; its failures are not looked at.
        for (int c = 0; c < (matte ? 4 : 3); ++c)
            reader.Block(line.data(), static_cast<std::size_t>(w) * ((c < 3 ? colour16 : matte16) ? 2 : 1));
        bool ok = true;
        for (int k = 0; k < 5 && ok; ++k) {
            if (!present[k]) continue;
            const int n = kExtras[k].bytes;
            for (int j = 0; j < n && ok; ++j) {
                ok = reader.Block(line.data(), static_cast<std::size_t>(w));
                if (k == 0 && ok)
                    for (int x = 0; x < w; ++x) bytes[static_cast<std::size_t>(x) * 4 + (3 - j)] = line[x];
            }
            if (k == 0 && ok)
                std::memcpy(&z[static_cast<std::size_t>(r) * w], bytes.data(), static_cast<std::size_t>(w) * 4);
        }
        if (!ok) break;
        ++rowsRead;
    }
    if (rowsRead < h) {
        LogPrintf("\n\nERROR: RLA scan line %d damaged", rowsRead);
        return 0;
    }
    depth->resize(z.size());
    for (std::size_t i = 0; i < z.size(); ++i) (*depth)[i] = RLADepthValue(-z[i], nearZ, farZ);
    *width = w;
    *height = h;
    return 1;
}

BLOCK* LoadRLA(const char* fileName) {
    LogPrintf("\n\nLoading .RLA file %s", fileName);
    PFSTREAM* stream = SearchPath.OpenFile(fileName, "rb");
    if (!stream) {
        LogPrintf("\n\nError file open %s", fileName);
        return nullptr;
    }
    const std::uint32_t size = PFSize(stream);
    std::vector<std::uint8_t> file(size <= kMaxFile ? size : 0);
    const bool read = size <= kMaxFile && PFRead(file.data(), 1, file.size(), stream) == file.size();
    PFClose(stream);
    std::vector<std::uint16_t> depth;
    int w = 0, h = 0;
    if (!read || !DecodeRLADepth(file.data(), file.size(), ViewNear, ViewFar, &depth, &w, &h)) return nullptr;
    auto* block = new BLOCK;
    block->Prepare();
    int bits = 16;
    if (!block->New(w, h, &bits, BF_ZBUFFER)) {
        delete block;
        return nullptr;
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    auto* pixels = static_cast<std::uint8_t*>(block->Lock(&desc));
    if (!pixels) {
        block->Delete();
        delete block;
        return nullptr;
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels + static_cast<std::size_t>(y) * desc.lPitch, &depth[static_cast<std::size_t>(y) * w],
                    static_cast<std::size_t>(w) * 2);
    block->Unlock();
    block->Restore();
    return block;
}

void SetRLATriple(RLATRIPLE* record, int a, int b, int c) { *record = {a, b, c}; }
