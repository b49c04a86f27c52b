#pragma once
// Quopak containers (".qpk"): one zlib-packed file with its stored name.
// Layout: "10PQ", u32 unpacked size, u32 packed size, stored name with its NUL,
// then packed size bytes of zlib stream.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr char kQuopakMagic[4] = {'1', '0', 'P', 'Q'};
constexpr const char* kQuopakExtension = ".qpk";

// True when data begins with the container magic.
bool IsQuopak(const std::uint8_t* data, std::size_t size);

struct QuopakFile {
    std::string storedName;
    std::vector<std::uint8_t> data;
};

// Unpacks a container. False when the header, the name or the sizes do not
// fit the data, or the stream does not unpack to exactly the stated size.
bool UnpackQuopak(const std::uint8_t* data, std::size_t size, QuopakFile& out);

// Builds a container of a file's bytes.
std::vector<std::uint8_t> BuildQuopak(std::string_view storedName, const void* data, std::size_t size);
