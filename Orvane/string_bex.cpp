/*
 * Implements a string class that owns one allocated buffer and rebuilds it on each change.
 * Assigning and appending text both end in Set, which builds the new buffer before it frees the
 * old one; the number and character forms first turn their value into text. A null pointer marks
 * the empty state, which is distinct from a buffer holding zero characters.
 */
#include "Orvane/string_bex.h"

#include <cstdio>
#include <cstring>

#include "Orvane/Memory.h"

namespace {

constexpr const char* kModule = "Orvane/string_bex";

const char* Or(const char* s) { return s ? s : ""; }

// The longest value, -2147483648, needs 12 bytes with its terminator. Callers pass text from a
// temporary, which lives until the end of the full expression, long enough for the copy.
struct Number {
    char text[16];
    explicit Number(std::int32_t v) { std::snprintf(text, sizeof text, "%d", static_cast<int>(v)); }
};

}  // namespace

STRING::~STRING() { FreePointerMember(text_); }

// The text becomes a followed by b; the old buffer is freed after the new one
// is filled (a or b may point into it). On a failed allocation the STRING is empty.
void STRING::Set(const char* a, const char* b) {
    std::size_t na = std::strlen(Or(a)), nb = std::strlen(Or(b));
    auto* p = static_cast<char*>(MemAlloc(na + nb + 1, kModule, __LINE__));
    if (p) {
        std::memcpy(p, Or(a), na);
        std::memcpy(p + na, Or(b), nb);
        p[na + nb] = '\0';
    }
    FreePointerMember(text_);
    text_ = p;
}

STRING& STRING::operator=(const char* text) {
    // Null drops the buffer, while "" goes through Set and gets a one-byte buffer, so Empty() is
    // then false.
    if (!text) FreePointerMember(text_);
    else Set(text, nullptr);
    return *this;
}

STRING& STRING::operator=(STRING&& other) noexcept {
    if (this != &other) {
        FreePointerMember(text_);
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

STRING& STRING::Assign(const STRING& other) {
    if (this != &other) *this = other.text_;
    return *this;
}

STRING& STRING::AssignInt(std::int32_t value) { return *this = Number(value).text; }

STRING& STRING::AssignChar(char c) {
    const char text[2] = {c, '\0'};
    return *this = text;
}

STRING& STRING::operator+=(const char* text) {
    if (text) Set(text_, text);
    return *this;
}

STRING& STRING::AppendInt(std::int32_t value) { return *this += Number(value).text; }

STRING& STRING::AppendChar(char c) {
    const char text[2] = {c, '\0'};
    return *this += text;
}

STRING STRING::operator+(const char* text) const {
    STRING result(*this);
    result += text;
    return result;
}

STRING STRING::operator+(std::int32_t value) const { return *this + Number(value).text; }

STRING STRING::operator+(char c) const {
    STRING result(*this);
    result.AppendChar(c);
    return result;
}

STRING STRING::GetExtension() const {
    const char* dot = text_ ? std::strrchr(text_, '.') : nullptr;
    return STRING(dot ? dot + 1 : nullptr);
}

STRING STRING::GetFileName() const {
    if (!text_) return STRING();
    const char* slash = std::strrchr(text_, '\\');
    return STRING(slash ? slash + 1 : text_);
}

STRING STRING::GetPath() const {
    const char* slash = text_ ? std::strrchr(text_, '\\') : nullptr;
    STRING result;
    if (slash) {
        // The count includes the backslash: in data\x.ini it sits at index 4, so n is 5.
        std::size_t n = static_cast<std::size_t>(slash - text_) + 1;
        result.text_ = static_cast<char*>(MemAlloc(n + 1, kModule, __LINE__));
        if (result.text_) {
            std::memcpy(result.text_, text_, n);
            result.text_[n] = '\0';
        }
    }
    return result;
}

void STRING::CutExtension() {
    char* dot = text_ ? std::strrchr(text_, '.') : nullptr;
    if (!dot) return;
    *dot = '\0';
    Set(text_, nullptr);  // shrink the buffer to the text
}

void STRING::SetExtension(const char* ext) {
    if (!ext || !text_) return;
    // Cutting first replaces only the last extension: map.old.dat with txt becomes map.old.txt.
    // The cut replaces the buffer, so ext must not point into this STRING's own text.
    CutExtension();
    AppendChar('.');
    *this += ext;
}
