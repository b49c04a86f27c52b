#pragma once
// Little-endian words of files and packets, read from and written to bytes at
// any alignment. Files and the wire are little-endian whatever the host is; on
// a little-endian host each call is one unaligned load or store.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plat {

namespace byteorder_detail {

template <class T>
inline T Swapped(T v) {
    if constexpr (std::endian::native == std::endian::little) {
        return v;
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(__builtin_bswap16(static_cast<std::uint16_t>(v)));
    } else {
        return static_cast<T>(__builtin_bswap32(static_cast<std::uint32_t>(v)));
    }
}

template <class T>
inline T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return Swapped(v);
}

template <class T>
inline void Store(void* p, T v) {
    v = Swapped(v);
    std::memcpy(p, &v, sizeof v);
}

// Room for n more bytes at the end of a byte container (std::string,
// std::vector of char or std::uint8_t).
template <class Bytes>
inline void* Grow(Bytes& out, std::size_t n) {
    const std::size_t at = out.size();
    out.resize(at + n);
    return out.data() + at;
}

}  // namespace byteorder_detail

inline std::uint16_t LoadU16(const void* p) { return byteorder_detail::Load<std::uint16_t>(p); }
inline std::uint32_t LoadU32(const void* p) { return byteorder_detail::Load<std::uint32_t>(p); }
inline std::int16_t LoadI16(const void* p) { return byteorder_detail::Load<std::int16_t>(p); }
inline std::int32_t LoadI32(const void* p) { return byteorder_detail::Load<std::int32_t>(p); }
inline float LoadF32(const void* p) { return std::bit_cast<float>(LoadU32(p)); }

inline void StoreU16(void* p, std::uint16_t v) { byteorder_detail::Store(p, v); }
inline void StoreU32(void* p, std::uint32_t v) { byteorder_detail::Store(p, v); }
inline void StoreI16(void* p, std::int16_t v) { byteorder_detail::Store(p, v); }
inline void StoreI32(void* p, std::int32_t v) { byteorder_detail::Store(p, v); }
inline void StoreF32(void* p, float v) { StoreU32(p, std::bit_cast<std::uint32_t>(v)); }

// Appends a word to a byte container (std::string, std::vector of char or std::uint8_t).
template <class Bytes>
inline void AppendU16(Bytes& out, std::uint16_t v) { StoreU16(byteorder_detail::Grow(out, 2), v); }
template <class Bytes>
inline void AppendU32(Bytes& out, std::uint32_t v) { StoreU32(byteorder_detail::Grow(out, 4), v); }
template <class Bytes>
inline void AppendF32(Bytes& out, float v) { StoreF32(byteorder_detail::Grow(out, 4), v); }

}  // namespace plat
