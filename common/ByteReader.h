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

#include "platform/byteorder.h"

class ByteReader {
public:
    ByteReader(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0) {}

    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }
    const std::uint8_t* cursor() const { return data_ + pos_; }

    std::uint8_t u8() {
        const std::uint8_t* p = bytes(1);
        return p ? *p : 0;
    }
    std::uint16_t u16() {
        const std::uint8_t* p = bytes(2);
        return p ? plat::LoadU16(p) : 0;
    }
    std::uint32_t u32() {
        const std::uint8_t* p = bytes(4);
        return p ? plat::LoadU32(p) : 0;
    }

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
        // Nothing to search when nothing remains (the data may then be null).
        const void* nul = remaining() ? std::memchr(cursor(), 0, remaining()) : nullptr;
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
    void u16(std::uint16_t v) { plat::AppendU16(buf_, v); }
    void u32(std::uint32_t v) { plat::AppendU32(buf_, v); }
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
    std::vector<std::uint8_t> buf_;
};
