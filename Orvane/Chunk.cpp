/*
 * Reads the headers that a walk over nested chunks steps by, checking them against the stream's
 * size and the parent's end, and turns a bad one into id 0 with an end the walk can stop at.
 */
#include "Orvane/Chunk.h"

#include "Orvane/Login.h"
#include "Orvane/PackedFile.h"
#include "platform/byteorder.h"

namespace {

std::uint16_t BadChunk(CHUNK* chunk, std::uint32_t limit, const char* why) {
    LogPrintf("\nReadChunkHeader --> chunk 0x%04X at %u: %s", chunk->id, chunk->start, why);
    chunk->id = 0;
    // The end is never put before the start, so SkipChunk on a bad chunk does not lead back before
    // it.
    chunk->end = limit < chunk->start ? chunk->start : limit;
    chunk->length = chunk->end - chunk->start;
    return 0;
}

}  // namespace

std::uint16_t ReadChunkHeaderIn(CHUNK* chunk, const CHUNK* parent, PFSTREAM* stream) {
    *chunk = CHUNK{};
    if (!stream || !stream->data) return 0;
    std::uint32_t limit = PFSize(stream);
    if (parent && parent->end < limit) limit = parent->end;
    chunk->start = PFTell(stream);
    std::uint8_t raw[kChunkHeaderSize];
    if (chunk->start >= limit || limit - chunk->start < kChunkHeaderSize ||
        PFRead(raw, 1, sizeof raw, stream) != sizeof raw)
        return BadChunk(chunk, limit, "header cut short");
    chunk->id = plat::LoadU16(raw);
    chunk->length = plat::LoadU32(raw + 2);
    if (chunk->length < kChunkHeaderSize) return BadChunk(chunk, limit, "length below the header size");
    // Compared by subtraction because start + length could wrap past 32 bits and seem to fit;
    // start is known to be below limit here.
    if (chunk->length > limit - chunk->start)
        return BadChunk(chunk, limit, parent ? "runs past its parent" : "runs past the end of the file");
    chunk->end = chunk->start + chunk->length;
    return chunk->id;
}

std::uint16_t ReadChunkHeader(CHUNK* chunk, PFSTREAM* stream) {
    return ReadChunkHeaderIn(chunk, nullptr, stream);
}

void SkipChunk(const CHUNK* chunk, PFSTREAM* stream) {
    PFSeek(stream, static_cast<std::int32_t>(chunk->end), 0);
}
