/*
 * Recognises, unpacks and builds containers of one zlib-packed file. UnpackQuopak reads the fields
 * in the order BuildQuopak writes them, so the two must change together.
 */
#include "WQBLibrary/Quopak.h"

#include <cstring>

#include "common/ByteReader.h"
#include "common/ZBlock.h"

bool IsQuopak(const std::uint8_t* data, std::size_t size) {
    return data && size >= sizeof kQuopakMagic && std::memcmp(data, kQuopakMagic, sizeof kQuopakMagic) == 0;
}

bool UnpackQuopak(const std::uint8_t* data, std::size_t size, QuopakFile& out) {
    out = {};
    if (!IsQuopak(data, size)) return false;
    ByteReader r(data + sizeof kQuopakMagic, size - sizeof kQuopakMagic);
    std::uint32_t unpacked = r.u32();
    std::uint32_t packedSize = r.u32();
    // A later failure returns false with this name already in out, so callers may use out only on
    // true.
    if (!r.text(out.storedName)) return false;
    const std::uint8_t* stream = r.bytes(packedSize);
    if (!stream) return false;
    return InflateExact(stream, packedSize, unpacked, out.data);
}

std::vector<std::uint8_t> BuildQuopak(std::string_view storedName, const void* data, std::size_t size) {
    std::vector<std::uint8_t> z = DeflateBytes(data, size);
    ByteWriter w;
    w.bytes(kQuopakMagic, sizeof kQuopakMagic);
    w.u32(static_cast<std::uint32_t>(size));
    w.u32(static_cast<std::uint32_t>(z.size()));
    w.text(storedName);
    w.bytes(z.data(), z.size());
    return std::move(w.data());
}
