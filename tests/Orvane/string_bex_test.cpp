/*
 * Checks STRING by building one object up step by step and by running small tables of inputs,
 * comparing the resulting text each time. Text() may be null, which the helper T turns into the
 * marker "<empty>", so having no text and having a zero-length text stay two different results
 * throughout.
 */
#include "Orvane/string_bex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string T(const STRING& s) { return s.Text() ? s.Text() : "<empty>"; }

}  // namespace

TEST(STRING, BuildsText) {
    STRING s;
    EXPECT_TRUE(s.Empty());
    s = "abc";
    EXPECT_EQ(T(s), "abc");
    s = nullptr;
    EXPECT_EQ(T(s), "<empty>");
    s = "";
    EXPECT_EQ(T(s), "");  // a buffer holding just the NUL is a text
    // Appending null changes nothing: the zero-length text does not fall back to "<empty>".
    s += nullptr;
    EXPECT_EQ(T(s), "");
    s += "x";
    s.AppendInt(-42);
    s.AppendChar('!');
    s.Append(STRING("yz"));
    s.Append(STRING());
    EXPECT_EQ(T(s), "x-42!yz");
    // The source is the object's own buffer, so the append must still be able to read the old
    // characters while it builds the longer text.
    s += s.Text();  // appending its own text
    EXPECT_EQ(T(s), "x-42!yzx-42!yz");

    STRING t;
    t += "copy";  // on an empty STRING it is a copy
    EXPECT_EQ(T(t), "copy");
    // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
    // applied.
    t.AssignInt(-2147483647 - 1);
    EXPECT_EQ(T(t), "-2147483648");
    t.AssignChar('q');
    EXPECT_EQ(T(t), "q");
    t.Assign(STRING());
    EXPECT_EQ(T(t), "<empty>");

    STRING copy(s);
    EXPECT_NE(copy.Text(), s.Text());  // copies own their buffer
    EXPECT_EQ(T(copy), T(s));
}

TEST(STRING, Operators) {
    const STRING base("ab");
    const STRING empty;
    EXPECT_EQ(T(base + "cd"), "abcd");
    EXPECT_EQ(T(base + static_cast<const char*>(nullptr)), "ab");
    EXPECT_EQ(T(base + STRING("cd")), "abcd");
    EXPECT_EQ(T(base + empty), "ab");
    EXPECT_EQ(T(empty + STRING("cd")), "cd");
    EXPECT_EQ(T(base + 12), "ab12");
    EXPECT_EQ(T(base + 'z'), "abz");
    // The operators return new objects, so the left operand is still "ab".
    EXPECT_EQ(T(base), "ab");
}

TEST(STRING, PathParts) {
    struct Case {
        const char* text;
        const char* extension;
        const char* fileName;
        const char* path;
        const char* cut;
        const char* withX;
    };
    // The extension starts after the last dot even when a backslash follows it: "d.v\\f" gives
    // "v\\f", and cutting leaves "d".
    const Case cases[] = {
        {"a\\b\\c", "<empty>", "c", "a\\b\\", "a\\b\\c", "a\\b\\c.X"},
        {"name", "<empty>", "name", "<empty>", "name", "name.X"},
        {"a.b.c", "c", "a.b.c", "<empty>", "a.b", "a.b.X"},
        {"d.v\\f", "v\\f", "f", "d.v\\", "d", "d.X"},
        {nullptr, "<empty>", "<empty>", "<empty>", "<empty>", "<empty>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "<empty>");
        const STRING s(c.text);
        EXPECT_EQ(T(s.GetExtension()), c.extension);
        EXPECT_EQ(T(s.GetFileName()), c.fileName);
        EXPECT_EQ(T(s.GetPath()), c.path);
        STRING cut(s);
        cut.CutExtension();
        EXPECT_EQ(T(cut), c.cut);
        STRING ext(s);
        ext.SetExtension("X");
        EXPECT_EQ(T(ext), c.withX);
        // A null extension leaves the text as it was.
        ext.SetExtension(nullptr);
        EXPECT_EQ(T(ext), c.withX);
    }
}
