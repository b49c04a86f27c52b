#include "platform/cp1252.h"

#include <gtest/gtest.h>

#include <string>

// Windows-1252 to UTF-8 covers the whole code page; the five unassigned bytes
// keep their own value.
TEST(Cp1252, ToUtf8) {
    struct Case { const char* cp1252; const char* utf8; };
    const Case cases[] = {
        {"abc", "abc"},
        {"\xf3", "\xc3\xb3"},
        {"\x80", "\xe2\x82\xac"},
        {"\x9f", "\xc5\xb8"},
        {"\x81", "\xc2\x81"},
        {"\xa0\xff", "\xc2\xa0\xc3\xbf"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::Cp1252ToUtf8(c.cp1252, -1), c.utf8) << c.utf8;
    EXPECT_EQ(plat::Cp1252ToUtf8("abc", 2), "ab");
    EXPECT_EQ(plat::Cp1252ToUtf8(nullptr, 3), "");
    EXPECT_EQ(plat::Cp1252ToUtf8(std::string("a\0b", 3)), "a");  // stops at a NUL
}

// UTF-8 to Windows-1252: what the code page holds converts exactly; anything
// else, malformed UTF-8 included, becomes '?' and is reported.
TEST(Cp1252, FromUtf8) {
    struct Case {
        std::string utf8;
        std::string cp1252;
        bool exact;
    };
    const Case cases[] = {
        {"Precio\xE2\x82\xAC", "Precio\x80", true},   // euro sign
        {"\xE2\x80\x9C" "a\xE2\x80\x9D", "\x93" "a\x94", true},  // quotes of 0x80..0x9F
        {"\xC5\xB8\xC3\xBF", "\x9F\xFF", true},
        {"\xC2\x81", "\x81", true},                    // unassigned byte, its own value
        {"ni\xC3\xB1o", "ni\xF1o", true},
        {"snow\xE2\x98\x83", "snow?", false},          // not in the code page
        {"Caf\xE9", "Caf?", false},                    // Latin-1 byte, not UTF-8
        {"\xC3" "A", "?A", false},                     // lead byte without its continuation
        {"\xC1\x81", "??", false},                     // overlong 'A'
        {"\xC0\x80", "??", false},                     // overlong NUL
        {"\xED\xA0\x80", "???", false},                // surrogate
        {"\xF4\x90\x80\x80", "????", false},           // above U+10FFFF
        {"\xE2\x82", "??", false},                     // cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        bool exact = !c.exact;
        EXPECT_EQ(plat::Utf8ToCp1252(c.utf8, &exact), c.cp1252);
        EXPECT_EQ(exact, c.exact);
    }
}

// Every byte of the code page converts to UTF-8 and back to itself.
TEST(Cp1252, EveryByteRoundTrips) {
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        bool exact = false;
        EXPECT_EQ(plat::Utf8ToCp1252(plat::Cp1252ToUtf8(byte), &exact), byte) << b;
        EXPECT_TRUE(exact) << b;
    }
}
