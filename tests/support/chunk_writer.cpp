#include "chunk_writer.h"

#include <cstring>

ChunkWriter& ChunkWriter::Begin(std::uint16_t id) {
    open_.push_back(bytes_.size());
    return U16(id).U32(0);
}

ChunkWriter& ChunkWriter::End() {
    std::size_t start = open_.back();
    open_.pop_back();
    auto length = static_cast<std::uint32_t>(bytes_.size() - start);
    for (int i = 0; i < 4; ++i) bytes_[start + 2 + i] = static_cast<char>(length >> (8 * i));
    return *this;
}

ChunkWriter& ChunkWriter::Header(std::uint16_t id, std::uint32_t length) { return U16(id).U32(length); }

ChunkWriter& ChunkWriter::U8(std::uint8_t v) {
    bytes_.push_back(static_cast<char>(v));
    return *this;
}

ChunkWriter& ChunkWriter::U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }

ChunkWriter& ChunkWriter::U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }

ChunkWriter& ChunkWriter::F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

ChunkWriter& ChunkWriter::Str(const std::string& s) { return Raw(s).U8(0); }

ChunkWriter& ChunkWriter::Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
}
