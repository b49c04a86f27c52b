#pragma once
// Bounded little-endian reading and writing of wire and file records. A reader
// never reads past its end: a short read sets the failed flag and yields zeros,
// so a parser checks ok() once after a group of fields.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class ByteReader {
public:
    ByteReader(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0) {}

    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }
    const std::uint8_t* cursor() const { return data_ + pos_; }

    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }

    // Points at the next count bytes and skips them; null (and failed) when fewer remain.
    const std::uint8_t* bytes(std::size_t count) {
        if (!ok_ || count > remaining()) return fail();
        const std::uint8_t* p = cursor();
        pos_ += count;
        return p;
    }

    // A NUL-terminated text that must end inside the data; the NUL is consumed.
    bool text(std::string& out) {
        if (!ok_) return false;
        const void* nul = std::memchr(cursor(), 0, remaining());
        if (!nul) {
            fail();
            return false;
        }
        std::size_t len = static_cast<const std::uint8_t*>(nul) - cursor();
        out.assign(reinterpret_cast<const char*>(cursor()), len);
        pos_ += len + 1;
        return true;
    }

private:
    std::uint64_t take(std::size_t n) {
        const std::uint8_t* p = bytes(n);
        std::uint64_t v = 0;
        if (p)
            for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
        return v;
    }
    const std::uint8_t* fail() {
        ok_ = false;
        pos_ = size_;
        return nullptr;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    void u8(std::uint8_t v) { buf_.push_back(v); }
    void u16(std::uint16_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        buf_.insert(buf_.end(), b, b + n);
    }
    // Text with its NUL.
    void text(std::string_view s) {
        bytes(s.data(), s.size());
        u8(0);
    }
    // Text in a fixed field of width bytes, NUL-padded and always NUL-terminated.
    void fixedText(std::string_view s, std::size_t width) {
        std::size_t n = s.size() < width ? s.size() : width - 1;
        bytes(s.data(), n);
        buf_.insert(buf_.end(), width - n, 0);
    }

    std::vector<std::uint8_t>& data() { return buf_; }
    const std::vector<std::uint8_t>& data() const { return buf_; }

private:
    void put(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t> buf_;
};

inline std::uint16_t ReadLE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t ReadLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void WriteLE16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void WriteLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
