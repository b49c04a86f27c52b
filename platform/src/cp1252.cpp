/*
 * Converts text between Windows-1252 and UTF-8, one code point at a time. Towards UTF-8, kHigh or
 * the byte itself gives the code point and Encode writes it; the way back runs Decode and then
 * ByteOf, which searches the same table, so the two directions agree. Conversion to UTF-8 ends at
 * the first zero byte, while the way back carries zero bytes through.
 */
#include "platform/cp1252.h"

#include <cstdint>
#include <cstring>

namespace plat {

namespace {

// Code points of bytes 0x80..0x9F; the five unassigned bytes keep their own
// value. Every other byte is its own code point.
constexpr std::uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 byte of a code point, or -1.
int ByteOf(unsigned cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    // U+0080..U+009F arrive here too: U+0081 finds its own entry, but U+0080 has none and gives
    // -1.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

// Decodes one well-formed UTF-8 sequence at text[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF): its code point and length, or false.
bool Decode(const std::string& text, std::size_t i, unsigned& cp, std::size_t& len) {
    // Indexed by sequence length: C0 80 decodes to 0, below the least of 0x80 for two bytes, and
    // is refused as overlong.
    static constexpr unsigned kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) cp = c, len = 1;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1Fu, len = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0Fu, len = 3;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07u, len = 4;
    else return false;
    if (len > text.size() - i) return false;
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return false;
        // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (cc & 0x3Fu);
    }
    return cp >= kLeast[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

void Encode(unsigned cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 63));
    } else {
        // Three bytes are enough, as the largest code point passed in is 0x2122 from kHigh.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 63));
        out += static_cast<char>(0x80 | (cp & 63));
    }
}

}  // namespace

std::string Cp1252ToUtf8(const char* text, int length) {
    if (!text) return {};
    // A negative length means zero-terminated text.
    return Cp1252ToUtf8(std::string(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length)));
}

std::string Cp1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0) break;
        Encode(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b, out);
    }
    return out;
}

std::string Utf8ToCp1252(const std::string& text, bool* exact) {
    std::string out;
    out.reserve(text.size());
    bool ok = true;
    for (std::size_t i = 0; i < text.size();) {
        unsigned cp = 0;
        std::size_t len = 0;
        const bool valid = Decode(text, i, cp, len);
        const int b = valid ? ByteOf(cp) : -1;
        ok = ok && b >= 0;
        out += b >= 0 ? static_cast<char>(b) : '?';
        i += valid ? len : 1;
    }
    if (exact) *exact = ok;
    return out;
}

}  // namespace plat
