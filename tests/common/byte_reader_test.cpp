// The bounded reader of wire and file records at its edges: nothing to read
// (an empty payload, whose data may be null), a text without its NUL, a read
// past the end; each fails and yields nothing, and the reader stays failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ByteReader.h"

TEST(ByteReader, EmptyAndShortDataFailWithoutReadingPastTheEnd) {
    const std::vector<std::uint8_t> empty, noNul{'a', 'b'}, one{7};
    const struct {
        const char* name;
        const std::uint8_t* data;
        std::size_t size;
    } cases[] = {{"null data", nullptr, 0},
                 {"an empty vector's data", empty.data(), 0},
                 {"null data with a size", nullptr, 5},
                 {"a text without its NUL", noNul.data(), noNul.size()},
                 {"one byte", one.data(), one.size()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader text(c.data, c.size);
        std::string out = "kept";
        EXPECT_FALSE(text.text(out));
        EXPECT_FALSE(text.ok());
        EXPECT_EQ(out, "kept");
        ByteReader word(c.data, c.size);
        EXPECT_EQ(word.u32(), 0u);
        EXPECT_FALSE(word.ok());
        EXPECT_EQ(word.remaining(), 0u);
        EXPECT_EQ(word.u8(), 0u) << "a failed reader yields nothing more";
    }
}

TEST(ByteReader, FieldsAndTextsReadInOrder) {
    const std::vector<std::uint8_t> bytes{0x34, 0x12, 'h', 'o', 'l', 'a', 0, 0x78, 0x56, 0x34, 0x12, 0};
    ByteReader r(bytes.data(), bytes.size());
    std::string a, b;
    EXPECT_EQ(r.u16(), 0x1234u);
    EXPECT_TRUE(r.text(a));
    EXPECT_EQ(r.u32(), 0x12345678u);
    EXPECT_TRUE(r.text(b));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(a, "hola");
    EXPECT_EQ(b, "");
    EXPECT_EQ(r.remaining(), 0u);
}
