#pragma once
// Writes PAK archives byte by byte for tests, including malformed ones: every
// directory field can be overridden and the result cut anywhere.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class PakWriter {
public:
    struct Entry {
        std::string name;
        std::string stored;  // the bytes written to the archive
        std::uint32_t unpacked = 0;
        std::uint8_t compressed = 0;
        std::optional<std::uint32_t> offset;  // default: where the bytes really lie
        std::optional<std::uint32_t> storedSize;
    };

    // Adds a file, zlib-compressed when compress is set.
    Entry& Add(const std::string& name, const std::string& data, bool compress = false);

    std::string signature = "PACKED BY GARVO";
    std::optional<std::uint32_t> count;  // the entry count written (default: the real one)
    bool sorted = true;                  // directory sorted case-blind, as the builder does

    // The archive's bytes.
    std::string Bytes() const;
    // Writes Bytes() (or its first cut bytes) to a host path.
    void Write(const std::filesystem::path& path, std::optional<std::size_t> cut = {}) const;

    std::vector<Entry> entries;
};

// Bytes of a file made of repeated text lines: compresses well.
std::string TextBytes(std::size_t size, unsigned seed);
// Bytes from a small generator: does not compress.
std::string NoiseBytes(std::size_t size, unsigned seed);
// Writes bytes to a host path, making its folders.
void WriteHostFile(const std::filesystem::path& path, const std::string& bytes);
// The bytes of a host file; empty when it is missing.
std::string ReadHostFile(const std::filesystem::path& path);
