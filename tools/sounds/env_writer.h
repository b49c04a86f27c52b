#pragma once
// Writes ambient environment (ENV) files: "ENV!" then one 328-byte record per
// channel (the sample's name in 256 bytes, eight i32 min/max pairs, two i32
// swing speeds) and, as the reader wants the file to go on after its last
// record, an empty record at the end. Used by soundgen and the tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace envfile {

struct Channel {
    std::string name;  // below SONIDO\SONIDOS\ (at most 255 characters)
    std::int32_t duration[2] = {0, 0};
    std::int32_t delay[2] = {0, 0};
    std::int32_t volume[2] = {100, 100};
    std::int32_t frequency[2] = {100, 100};
    std::int32_t fadeIn[2] = {0, 0};
    std::int32_t fadeOut[2] = {0, 0};
    std::int32_t volumeSwing[2] = {0, 0};
    std::int32_t frequencySwing[2] = {0, 0};
    std::int32_t volumeSwingSpeed = 0;
    std::int32_t frequencySwingSpeed = 0;
};

constexpr std::size_t kRecordSize = 328;

inline void PutI32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// One record; a name of 256 characters or more is written without its NUL
// (the tests' hostile files).
inline std::string Record(const Channel& c) {
    std::string r(256, '\0');
    std::memcpy(r.data(), c.name.data(), c.name.size() < 256 ? c.name.size() : 256);
    const std::int32_t* pairs[] = {c.duration, c.delay,   c.volume,      c.frequency,
                                   c.fadeIn,   c.fadeOut, c.volumeSwing, c.frequencySwing};
    for (const std::int32_t* p : pairs) {
        PutI32(r, p[0]);
        PutI32(r, p[1]);
    }
    PutI32(r, c.volumeSwingSpeed);
    PutI32(r, c.frequencySwingSpeed);
    return r;
}

// The whole file; `terminated` adds the empty closing record.
inline std::string File(const std::vector<Channel>& channels, bool terminated = true) {
    std::string out = "ENV!";
    for (const Channel& c : channels) out += Record(c);
    if (terminated) out += Record(Channel{});
    return out;
}

}  // namespace envfile
