#pragma once
// STRING: a heap string that owns one buffer of the engine allocator. The empty
// STRING holds no buffer; copies always allocate their own.

#include <cstdint>

class STRING {
public:
    STRING() = default;
    STRING(const char* text) { *this = text; }
    STRING(const STRING& other) { Assign(other); }
    STRING(STRING&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    ~STRING();

    STRING& operator=(const char* text);
    STRING& operator=(const STRING& other) { return Assign(other); }
    STRING& operator=(STRING&& other) noexcept;
    STRING& Assign(const STRING& other);
    STRING& AssignInt(std::int32_t value);
    STRING& AssignChar(char c);

    STRING& operator+=(const char* text);
    STRING& Append(const STRING& other) { return *this += other.text_; }
    STRING& AppendInt(std::int32_t value);
    STRING& AppendChar(char c);

    STRING operator+(const char* text) const;
    STRING operator+(STRING other) const { return *this + other.text_; }
    STRING operator+(std::int32_t value) const;
    STRING operator+(char c) const;

    // Characters after the last '.'; empty when there is none.
    STRING GetExtension() const;
    // Characters after the last backslash (all of the text when there is none).
    STRING GetFileName() const;
    // Characters up to and including the last backslash; empty when there is none.
    STRING GetPath() const;
    // Drops the last '.' and what follows it.
    void CutExtension();
    // Replaces the extension (nothing for a null extension or an empty STRING).
    void SetExtension(const char* ext);

    // The text, or null for the empty STRING.
    const char* Text() const { return text_; }
    bool Empty() const { return text_ == nullptr; }

private:
    void Set(const char* a, const char* b);

    char* text_ = nullptr;
};
