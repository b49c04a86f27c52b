/*
 * Builds the stream in one growing string. Begin pushes the chunk's start offset and End pops it,
 * so chunks nest, and calls chain because each returns the writer.
 */
#include "chunk_writer.h"

#include "platform/byteorder.h"

ChunkWriter& ChunkWriter::Begin(std::uint16_t id) {
    open_.push_back(bytes_.size());
    return U16(id).U32(0);
}

ChunkWriter& ChunkWriter::End() {
    std::size_t start = open_.back();
    open_.pop_back();
    auto length = static_cast<std::uint32_t>(bytes_.size() - start);
    // The length sits after the 2-byte id. A chunk holding one U32 is 2 + 4 + 4 = 10 bytes, so 10
    // is stored at start + 2.
    plat::StoreU32(bytes_.data() + start + 2, length);
    return *this;
}

ChunkWriter& ChunkWriter::Header(std::uint16_t id, std::uint32_t length) { return U16(id).U32(length); }

ChunkWriter& ChunkWriter::U8(std::uint8_t v) {
    bytes_.push_back(static_cast<char>(v));
    return *this;
}

ChunkWriter& ChunkWriter::U16(std::uint16_t v) {
    plat::AppendU16(bytes_, v);
    return *this;
}

ChunkWriter& ChunkWriter::U32(std::uint32_t v) {
    plat::AppendU32(bytes_, v);
    return *this;
}

ChunkWriter& ChunkWriter::F32(float v) {
    plat::AppendF32(bytes_, v);
    return *this;
}

ChunkWriter& ChunkWriter::Str(const std::string& s) { return Raw(s).U8(0); }

ChunkWriter& ChunkWriter::Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
}
