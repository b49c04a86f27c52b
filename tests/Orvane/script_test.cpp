#include "Orvane/Script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/Ident.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/String.h"
#include "game_folder.h"
#include "pak_writer.h"

namespace {

std::vector<std::string> Tokens(SCRIPT& script) {
    std::vector<std::string> out;
    while (char* t = script.NextToken()) out.push_back(t);
    return out;
}

}  // namespace

// Scripts load whole through the search path and cut into tokens.
TEST(Script, Tokens) {
    TempGameFolder game;
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"A=1\n", {"A", "1"}},
        {"A=1", {"A", "1"}},  // the last character of a file without a line feed is kept
        {"KEY = 12, 13\r\n", {"KEY", "12", "13"}},
        {"// a comment\nX 1\n", {"X", "1"}},
        {"//comment, with = separators\nX\n", {"X"}},
        {"Y\t//\ndropped too\nZ\n", {"Y", "Z"}},  // a bare "//" ending its line takes the next line
        {"  \n\t,=\n", {}},
    };
    PackSet.Add("NONE");  // no archive: loose files open through the set's first entry
    SearchPath.Add("scripts\\");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteHostFile("scripts/test.txt", c.text);
        SCRIPT script;
        ASSERT_EQ(script.SetName("CONFIG\\TEST.TXT"), 1);  // found in the search path
        EXPECT_EQ(script.Flags(), SCRIPT::kStreamOpen);
        ASSERT_EQ(script.Load(), 1);
        EXPECT_EQ(script.Flags(), SCRIPT::kTextLoaded);
        EXPECT_EQ(script.Size(), c.text.size());
        EXPECT_EQ(Tokens(script), c.tokens);
        EXPECT_EQ(ScriptToken, nullptr);
    }
    SearchPath.Clear();

    SCRIPT missing;
    EXPECT_EQ(missing.SetName("NONE.TXT"), 0);
    EXPECT_EQ(missing.Load(), 0);
    EXPECT_EQ(missing.NextToken(), nullptr);
    WriteHostFile("EMPTY.TXT", "");
    SCRIPT empty;
    EXPECT_EQ(empty.SetName("EMPTY.TXT"), 1);
    EXPECT_EQ(empty.Open(), 0);  // already open
    EXPECT_EQ(empty.Load(), 0);
    EXPECT_EQ(empty.Flags(), 0u);
    PackSet.Clear();
}

TEST(Script, Variables) {
    ClearScriptVars();
    std::int32_t width = 0, height = 0;
    ScriptVar a{nullptr, nullptr, nullptr}, b{nullptr, nullptr, nullptr}, c{nullptr, nullptr, nullptr};
    RegisterScriptVarTarget(&a, "WIDTH", &width);
    RegisterScriptVarTarget(&b, "HEIGHT", &height);
    RegisterScriptVarName(&c, "NOTARGET");
    RegisterScriptVar(&b);  // linked already: nothing changes
    RegisterScriptVar(&a);

    SetScriptVar("WIDTH", 640);
    SetScriptVar("HEIGHT", 480);
    SetScriptVar("width", 1);  // names compare byte for byte
    SetScriptVar("NOTARGET", 5);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(GetScriptVar("HEIGHT"), 480);
    EXPECT_EQ(GetScriptVar("NOTARGET"), 0);
    EXPECT_EQ(GetScriptVar("NONE"), 0);
    EXPECT_EQ(ScriptVarExists("NOTARGET"), 1);
    EXPECT_EQ(ScriptVarExists("height"), 0);
    EXPECT_EQ(FindScriptVar("WIDTH"), &a);

    ClearScriptVars();
    ScriptVar d{const_cast<char*>("D"), &width, nullptr}, end{nullptr, nullptr, nullptr};
    ScriptVar* const list[] = {&d, &end};
    RegisterScriptVars(list);
    SetScriptVar("D", 7);
    EXPECT_EQ(width, 7);
    ClearScriptVars();
    for (ScriptVar* v : {&a, &b, &c}) StrFree(&v->name);
}
