#pragma once
// Builds RIFF WAVE images for tests: any chunk list (odd sizes padded, a size
// field that can lie), PCM format bodies and sample data.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wav {

using Bytes = std::vector<std::uint8_t>;

struct Chunk {
    std::string id;                       // four characters
    Bytes body;
    std::optional<std::uint32_t> size{};  // the size field written, when it differs from the body's
};

// A "fmt " body: 16 bytes, or 18 and extra when a cbSize is given.
Bytes Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
             std::optional<Bytes> extra = std::nullopt);
// A PCM format with the usual block align and bytes per second.
Bytes PcmFormat(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits);
// A RIFF file of the given form holding the chunks (each odd body gets a pad byte).
Bytes Riff(const std::vector<Chunk>& chunks, const char* form = "WAVE");
// The usual file: "fmt " then "data".
Bytes PcmWave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data);
// Little-endian 16-bit samples.
Bytes Samples16(const std::vector<std::int16_t>& samples);
// Writes bytes to a host path; false on failure.
bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace wav
