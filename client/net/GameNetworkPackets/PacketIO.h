#pragma once
// Bounded reading and writing of game packets, field by field: little-endian,
// packed, never by copying a struct. A record lists its fields once, in wire
// order, in a static member template Fields(io, record); the same list reads
// the record (PacketReader) and writes it (PacketWriter), so the two cannot
// drift apart. A reader never reads past the payload: the first field that
// does not fit makes the record's result, and every later field reads as 0.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/types.h"

// The verdict on a packet; everything but Ok means the caller logs the packet
// and drops it.
enum class PacketResult : BYTE {
    Ok,
    Short,      // a field runs past the end of the payload
    Long,       // bytes remain after the last field
    BadCount,   // a count names more entries than the payload holds, or more than its field can carry
    NoNul,      // a text has no NUL inside the payload or its field
    BadValue,   // an index, id or flag outside its range
    UnknownId,  // no packet of this id in this direction
    TooLarge,   // a packed block that unpacks bigger than the client accepts
    Corrupt,    // a packed block that does not unpack to its stated size
};
// The result's name for log lines ("short", "long", ...).
const char* PacketResultName(PacketResult result);

// Entry types of lists: their least size on the wire bounds a count before any
// entry is read.
template <class T>
constexpr std::size_t WireMinSize() {
    if constexpr (std::is_same_v<T, DWORD>) return 4;
    else if constexpr (std::is_same_v<T, WORD>) return 2;
    else return T::kMinSize;
}

class PacketReader {
public:
    PacketReader(const void* data, std::size_t size) : data_(static_cast<const BYTE*>(data)), size_(data ? size : 0) {}

    void u8(BYTE& v) { v = 0; if (Take(1)) v = data_[pos_ - 1]; }
    void u16(WORD& v) {
        v = 0;
        if (Take(2)) v = static_cast<WORD>(data_[pos_ - 2] | data_[pos_ - 1] << 8);
    }
    void u32(DWORD& v) {
        v = 0;
        if (Take(4))
            v = static_cast<DWORD>(data_[pos_ - 4]) | static_cast<DWORD>(data_[pos_ - 3]) << 8 |
                static_cast<DWORD>(data_[pos_ - 2]) << 16 | static_cast<DWORD>(data_[pos_ - 1]) << 24;
    }
    void i32(std::int32_t& v) { DWORD u; u32(u); v = static_cast<std::int32_t>(u); }
    void f32(float& v) { DWORD u; u32(u); std::memcpy(&v, &u, 4); }
    template <std::size_t N>
    void bytes(BYTE (&v)[N]) { Raw(v, N); }
    // A NUL-terminated text; the pointer points into the payload and lives as
    // long as the packet.
    void text(const char*& v);
    // A text in a field of N bytes that must hold its NUL.
    template <std::size_t N>
    void fixedText(char (&v)[N]) {
        Raw(v, N);
        if (ok() && !std::memchr(v, 0, N)) Fail(PacketResult::NoNul);
        if (!ok()) v[0] = 0;
    }
    // A u8 length that counts the NUL, then that many bytes ending in the NUL;
    // length 0 gives null (no text). netString is its name in the record
    // layouts, shared with the writer.
    void ReadNetString(const char*& v);
    void netString(const char*& v) { ReadNetString(v); }
    // A list's count; the entries follow later with items().
    template <class T>
    void count16(WORD& n, const std::vector<T>&) { u16(n); }
    template <class T>
    void count32(DWORD& n, const std::vector<T>&) { u32(n); }
    template <class T>
    void count8(BYTE& n, const std::vector<T>&) { u8(n); }
    // n entries, refused as BadCount before any is read when the rest of the
    // payload cannot hold n of them.
    template <class T>
    void items(std::vector<T>& v, DWORD n) {
        v.clear();
        if (!ok()) return;
        if (n > Remaining() / WireMinSize<T>()) return Fail(PacketResult::BadCount);
        v.resize(n);
        for (T& e : v) Item(e);
    }
    // Every byte to the end of the payload.
    void rest(const BYTE*& p, DWORD& n) {
        p = data_ + pos_;
        n = static_cast<DWORD>(Remaining());
        pos_ = size_;
    }
    // Bytes a record does not read; they are neither checked nor kept.
    void ignoreRest() { pos_ = size_; }
    // The end of a fixed block of n bytes: within them, whatever follows the
    // fields read (the bytes after a text's NUL) is padding, skipped unread;
    // a payload longer than n still has bytes too many.
    void padding(std::size_t n) {
        if (ok() && size_ <= n) pos_ = size_;
    }
    // A field's value outside its range.
    void check(bool valid) { if (!valid) Fail(PacketResult::BadValue); }

    bool ok() const { return result_ == PacketResult::Ok; }
    PacketResult result() const { return result_; }
    std::size_t Remaining() const { return size_ - pos_; }
    // The record's result: Long when bytes remain after its last field.
    PacketResult Finish() {
        if (ok() && pos_ != size_) Fail(PacketResult::Long);
        return result_;
    }
    void Fail(PacketResult r) {
        if (ok()) result_ = r;
        pos_ = size_;
    }

private:
    bool Take(std::size_t n) {
        if (!ok()) return false;
        if (n > Remaining()) {
            Fail(PacketResult::Short);
            return false;
        }
        pos_ += n;
        return true;
    }
    void Raw(void* out, std::size_t n) {
        if (Take(n)) std::memcpy(out, data_ + pos_ - n, n);
        else std::memset(out, 0, n);
    }
    void Item(DWORD& v) { u32(v); }
    void Item(WORD& v) { u16(v); }
    template <class T>
    void Item(T& v) { T::Fields(*this, v); }

    const BYTE* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    PacketResult result_ = PacketResult::Ok;
};

class PacketWriter {
public:
    PacketWriter() { out_.reserve(64); }  // most packets fit: one allocation
    void u8(const BYTE& v) { out_.push_back(v); }
    void u16(const WORD& v) { out_.push_back(static_cast<BYTE>(v)); out_.push_back(static_cast<BYTE>(v >> 8)); }
    void u32(const DWORD& v) { for (int i = 0; i < 4; ++i) out_.push_back(static_cast<BYTE>(v >> 8 * i)); }
    void i32(const std::int32_t& v) { u32(static_cast<DWORD>(v)); }
    void f32(const float& v) { DWORD u; std::memcpy(&u, &v, 4); u32(u); }
    template <std::size_t N>
    void bytes(const BYTE (&v)[N]) { out_.insert(out_.end(), v, v + N); }
    // The text and its NUL; null writes an empty text.
    void text(const char* const& v) {
        const char* t = v ? v : "";
        out_.insert(out_.end(), t, t + std::strlen(t) + 1);
    }
    template <std::size_t N>
    void fixedText(const char (&v)[N]) {
        if (!std::memchr(v, 0, N)) Fail(PacketResult::NoNul);
        out_.insert(out_.end(), v, v + N);
    }
    void netString(const char* const& v);
    // A list's count, refused when the list does not fit its field.
    template <class T>
    void count16(const WORD&, const std::vector<T>& v) { Count(v.size(), 0xFFFF, 2); }
    template <class T>
    void count32(const DWORD&, const std::vector<T>& v) { Count(v.size(), 0xFFFFFFFF, 4); }
    template <class T>
    void count8(const BYTE&, const std::vector<T>& v) { Count(v.size(), 0xFF, 1); }
    template <class T>
    void items(const std::vector<T>& v, DWORD) {
        for (const T& e : v) Item(e);
    }
    void rest(const BYTE* const& p, const DWORD& n) {
        if (n && !p) return Fail(PacketResult::BadValue);
        if (n) out_.insert(out_.end(), p, p + n);
    }
    void ignoreRest() {}
    // The short form: no padding is written.
    void padding(std::size_t) {}
    void check(bool valid) { if (!valid) Fail(PacketResult::BadValue); }

    bool ok() const { return result_ == PacketResult::Ok; }
    PacketResult result() const { return result_; }
    std::vector<BYTE>& bytesOut() { return out_; }
    void Fail(PacketResult r) { if (ok()) result_ = r; }

private:
    void Count(std::size_t n, std::size_t max, int width) {
        if (n > max) Fail(PacketResult::BadCount);
        for (int i = 0; i < width; ++i) out_.push_back(static_cast<BYTE>(n >> 8 * i));
    }
    void Item(const DWORD& v) { u32(v); }
    void Item(const WORD& v) { u16(v); }
    template <class T>
    void Item(const T& v) { T::Fields(*this, v); }

    std::vector<BYTE> out_;
    PacketResult result_ = PacketResult::Ok;
};

// Reads a whole payload into a record: every byte must belong to a field.
template <class T>
PacketResult ReadPacket(const void* data, std::size_t size, T& record) {
    record = T{};
    PacketReader in(data, size);
    T::Fields(in, record);
    return in.Finish();
}

// Writes a record's payload; anything but Ok leaves out empty.
template <class T>
PacketResult WritePacket(const T& record, std::vector<BYTE>& out) {
    PacketWriter w;
    T::Fields(w, record);
    out.clear();
    if (w.ok()) out.swap(w.bytesOut());
    return w.result();
}
