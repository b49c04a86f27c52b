#pragma once
// zlib blocks of the login and update protocols and of Quopak containers.
// A packed block is: u32 unpacked size, u32 packed size, then the zlib stream.

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest unpacked size accepted from outside (a data pack fits comfortably).
constexpr std::uint32_t kMaxUnpackedSize = 1u << 30;

// Inflates exactly unpackedSize bytes from a zlib stream of packedSize bytes.
// Fails without allocating when the sizes are impossible (above the limit, or
// more than deflate can expand packedSize bytes to), and fails when zlib
// produces anything but exactly unpackedSize bytes.
bool InflateExact(const std::uint8_t* packed, std::size_t packedSize, std::uint32_t unpackedSize,
                  std::vector<std::uint8_t>& out);

// Unpacks a packed block of blockSize bytes. A block with either size 0
// unpacks to nothing (true, empty). False when the block is short or bad.
bool UnpackZBlock(const std::uint8_t* block, std::size_t blockSize, std::vector<std::uint8_t>& out);

// Builds a packed block (used by servers, tools and tests).
std::vector<std::uint8_t> PackZBlock(const void* data, std::size_t size);

// Deflates data into a zlib stream at the best compression.
std::vector<std::uint8_t> DeflateBytes(const void* data, std::size_t size);
