#pragma once
// Writes chunked streams for tests: each chunk a u16 id and a u32 length that
// counts its 6 header bytes, its fields and its nested chunks. Header() writes
// a header with any length, for malformed streams.

#include <cstdint>
#include <string>
#include <vector>

class ChunkWriter {
public:
    // Opens a chunk; its length is filled in by End().
    ChunkWriter& Begin(std::uint16_t id);
    ChunkWriter& End();
    // A header with the given length and nothing else.
    ChunkWriter& Header(std::uint16_t id, std::uint32_t length);
    ChunkWriter& U8(std::uint8_t v);
    ChunkWriter& U16(std::uint16_t v);
    ChunkWriter& U32(std::uint32_t v);
    ChunkWriter& F32(float v);
    // A text with its NUL.
    ChunkWriter& Str(const std::string& s);
    ChunkWriter& Raw(const std::string& bytes);

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::vector<std::size_t> open_;
};
