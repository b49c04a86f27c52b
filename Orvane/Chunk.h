#pragma once
// Chunk headers of the engine's model and animation files: a u16 id and a u32
// length counted from the chunk's first byte (the 6 header bytes, the chunk's
// own fields and its nested chunks), little-endian.

#include <cstdint>

struct PFSTREAM;

struct CHUNK {
    std::uint16_t id;
    std::uint32_t start;   // stream position of the chunk's first byte
    std::uint32_t length;
    std::uint32_t end;     // start + length
};

constexpr std::uint32_t kChunkHeaderSize = 6;

// Reads a chunk header at the stream's position and returns its id. A header
// that is cut short, says a length below its own size or runs past the end of
// the stream gives id 0 (logged), with the chunk ending at the stream's end so
// that a walk stops there.
std::uint16_t ReadChunkHeader(CHUNK* chunk, PFSTREAM* stream);
// As ReadChunkHeader for a chunk nested in parent: one running past the
// parent's end also gives id 0, ending at the parent's end.
std::uint16_t ReadChunkHeaderIn(CHUNK* chunk, const CHUNK* parent, PFSTREAM* stream);
// Moves the stream to the chunk's end.
void SkipChunk(const CHUNK* chunk, PFSTREAM* stream);
