/*
 * Assembles RIFF WAVE files as byte vectors from the inside out: format body and samples, then
 * chunks, then the outer header with the total size. Sizes come from the bytes present unless a
 * chunk brings its own size field, and format values are written unchecked, so malformed files can
 * be made too.
 */
#include "wav_writer.h"

#include <fstream>

#include "platform/byteorder.h"

namespace wav {
namespace {

using plat::AppendU16;
using plat::AppendU32;

void PutId(Bytes& b, const std::string& id) {
    for (std::size_t i = 0; i < 4; ++i) b.push_back(i < id.size() ? static_cast<std::uint8_t>(id[i]) : ' ');
}

}  // namespace

Bytes Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
             std::optional<Bytes> extra) {
    Bytes b;
    // Bytes of one frame over all channels: 2 channels of 16 bits give 4.
    std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    AppendU16(b, tag);
    AppendU16(b, channels);
    AppendU32(b, rate);
    AppendU32(b, rate * align);
    AppendU16(b, align);
    AppendU16(b, bits);
    // An empty extra still writes a zero cbSize, making 18 bytes; no extra at all makes 16.
    if (extra) {
        AppendU16(b, static_cast<std::uint32_t>(extra->size()));
        b.insert(b.end(), extra->begin(), extra->end());
    }
    return b;
}

Bytes PcmFormat(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    return Format(1, channels, rate, bits);
}

Bytes Riff(const std::vector<Chunk>& chunks, const char* form) {
    Bytes body;
    PutId(body, form);
    for (const Chunk& c : chunks) {
        PutId(body, c.id);
        AppendU32(body, c.size.value_or(static_cast<std::uint32_t>(c.body.size())));
        body.insert(body.end(), c.body.begin(), c.body.end());
        // The pad byte is left out of the chunk's own size but counted in the file's.
        if (c.body.size() & 1) body.push_back(0);
    }
    Bytes file;
    PutId(file, "RIFF");
    AppendU32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

Bytes PcmWave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data) {
    return Riff({{"fmt ", PcmFormat(channels, rate, bits)}, {"data", data}});
}

Bytes Samples16(const std::vector<std::int16_t>& samples) {
    Bytes b;
    for (std::int16_t s : samples) AppendU16(b, static_cast<std::uint16_t>(s));
    return b;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    // If the file could not be opened, this write does nothing and the stream still tests false
    // below.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace wav
