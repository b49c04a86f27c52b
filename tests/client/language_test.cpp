// The language texts: the file reader, GetText, and texts used as formats.

#include <cstring>
#include <string>

#include "client/services/kernelvornhal.h"
#include "client_fixture.h"

namespace {

using LanguageTest = ClientFolderTest;

// The table has no slots at all here, so GetText has to check the id against the present size and
// not against the full count.
TEST(LanguageTableTest, BeforeLoadingEveryTextIsTheFallback) {
    LanMessages.clear();
    EXPECT_STREQ(GetText(1), "<VOID>");
    EXPECT_STREQ(GetText(-5), "<VOID>");
}

// Every load replaces the whole table: "Hola" from the first case must be gone when later cases
// expect no text for id 1.
TEST_F(LanguageTest, LinesAreReadBoundedWhateverTheirShape) {
    // The text is longer than kLanTextMax, so the case shows the cut.
    const std::string longText(5000, 'z');
    struct Case {
        const char* name;
        std::string file;
        int id;
        std::string text;  // "<VOID>": no text
    };
    // Ids are read like numbers, with leading blanks, a sign and trailing letters allowed, but
    // must lie inside the table, whose last slot is 1127. A bracket counts only at the start of a
    // line: the indented [8] is ignored, otherwise the next one would be a duplicate and end the
    // program. The NUL case passes its length of 11, since a string built from the bare literal
    // would stop at the NUL.
    const Case cases[] = {
        {"CR LF", "[1]Hola\r\n", 1, "Hola"},
        {"LF only keeps the last character", "[1]Hola\n[2]Adiós\n", 2, "Adi\xF3s"},
        {"last line without a line end is kept", "[1]uno\r\n[2]dos", 2, "dos"},
        {"no text after the bracket", "[3]\r\n", 3, "<VOID>"},
        {"no closing bracket", "[3 tres\r\n", 3, "<VOID>"},
        {"text holding brackets", "[4]a]b[c\r\n", 4, "a]b[c"},
        {"blanks and sign before the id", "[ +5]cinco\r\n", 5, "cinco"},
        {"digits then letters", "[6x]seis\r\n", 6, "seis"},
        {"no digits at all is skipped", "[abc]nada\r\n[7]siete\r\n", 7, "siete"},
        {"negative id is skipped", "[-1]menos\r\n", 1, "<VOID>"},
        {"id past the table is skipped", "[1128]fuera\r\n[1127]ultimo\r\n", 1127, "ultimo"},
        {"huge id is skipped", "[99999999999999999999]x\r\n", 1, "<VOID>"},
        {"comments and empty lines", "; comentario\r\n\r\n  [8]no\r\n[8]ocho\r\n", 8, "ocho"},
        {"descending ids", "[10]diez\r\n[9]nueve\r\n", 9, "nueve"},
        {"a NUL ends the text", std::string("[11]on\0ce\r\n", 11), 11, "on"},
        {"a long text is cut", "[12]" + longText + "\r\n", 12, std::string(kLanTextMax, 'z')},
        {"a CR inside is kept", "[13]a\rb\r\n", 13, "a\rb"},
        {"colour markup is text", "[14]#dError #a%s\r\n", 14, "#dError #a%s"},
    };
    for (const Case& c : cases) {
        LoadTexts(c.file);
        EXPECT_STREQ(GetText(c.id), c.text.c_str()) << c.name;
    }
}

TEST_F(LanguageTest, IdsOutsideTheTableGiveTheFallback) {
    LoadTexts("[1]uno\r\n[1127]último\r\n");
    // Slot 0, an unused slot, the first id past the end and far values on both sides must give the
    // same fallback.
    for (int id : {-1, 0, 2, 1128, 1 << 30}) EXPECT_STREQ(GetText(id), "<VOID>") << id;
    EXPECT_STREQ(GetText(1127), "\xFAltimo");
    // The search ignores case, accented capitals included, and returns the slot; 0 means not
    // found.
    EXPECT_EQ(FindTextId("ÚLTIMO", LanMessages, kLanMessageCount), 1127);
    EXPECT_EQ(FindTextId("<void>", LanMessages, kLanMessageCount), 0) << "slot 0 is not searched";
    FreeLanMessages();
    EXPECT_STREQ(GetText(1), "<VOID>");
    // Freeing leaves a table of full size with no texts, unlike the empty one before the first
    // load.
    EXPECT_EQ(LanMessages.size(), static_cast<std::size_t>(kLanMessageCount));
}

TEST_F(LanguageTest, AMissingFileOrADuplicatedIdEndsTheGame) {
    struct Case {
        const char* name;
        const char* file;  // null: no file
        const char* message;
    };
    // The order matters: the missing case must run before any case writes the file. Id 0 is
    // reported as a duplicate although it appears once, so slot 0 counts as taken. The dots in the
    // path are pattern characters that match any separator.
    const Case cases[] = {
        {"missing", nullptr, "ERROR: Can't load <DATA.CONFIG.LANGUAGES.ES_Lan_Messages.txt>"},
        {"duplicate", "[5]a\r\n[6]b\r\n[5]c\r\n", "ERROR: Duplicated TextID \\[5\\] at <"},
        {"id 0", "[0]cero\r\n", "ERROR: Duplicated TextID \\[0\\] at <"},
    };
    for (const Case& c : cases) {
        if (c.file) Write("DATA/CONFIG/LANGUAGES/ES_Lan_Messages.txt", c.file);
        // LoadLanguage runs in a child process, so its exit leaves this one and its table
        // untouched.
        EXPECT_EXIT(LoadLanguage(), ::testing::ExitedWithCode(1), c.message) << c.name;
    }
}

// Only the kind and order of the arguments count, so flags, width and precision are ignored, and
// %i, %u, %x and %c equal %d. A star takes a whole number of its own, which makes "%*d" equal to
// "%d%d". Length modifiers must agree. %n, unknown letters and numbered arguments fail even
// against themselves or their plain form.
TEST(ConversionsTest, FormatsMatchWhenTheyTakeTheSameArguments) {
    struct Case {
        const char* format;
        const char* conversions;
        bool same;
    };
    const Case cases[] = {
        {"Hola", "", true},
        {"100%% seguro", "", true},
        {"#f%s ha entrado", "%s", true},
        {"%d de %d", "%d %d", true},
        {"%i, %u, %x, %c, %05d, %-3d", "%d%d%d%d%d%d", true},
        {"%.2f%%", "%f", true},
        {"%10.3s", "%s", true},
        {"%*d", "%d%d", true},
        {"%s %d", "%d %s", false},  // same count, other order
        {"%s", "", false},
        {"", "%s", false},
        {"%s %s", "%s", false},
        {"100% seguro", "", false},  // "% s" is a conversion taking a text
        {"50%", "", false},          // unfinished
        {"%n", "%n", false},
        {"%1$s", "%s", false},
        {"%ls", "%s", false},
        {"%ld", "%d", false},
        {"%ld", "%ld", true},
        {"%I64d", "%d", false},
        {"%q", "%q", false},
        {"%p", "%p", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameConversions(c.format, c.conversions), c.same) << c.format << " / " << c.conversions;
}

// A text is used as a format only when its conversions match the caller's template; otherwise the
// template is returned, so the arguments still fit. Text 15 is refused for "%s" but accepted for
// "%d %s", where 3 and "flechas" fill it in order.
TEST_F(LanguageTest, ATextWhoseConversionsDifferFormatsOnlyWhatItIsGiven) {
    LoadTexts("[14]No encuentro %s\r\n[15]Faltan %d de %s\r\n[16]Sin nada\r\n");
    EXPECT_STREQ(GetFormat(14, "%s"), "No encuentro %s");
    EXPECT_STREQ(GetFormat(15, "%s"), "%s") << "the caller's own conversions stand in";
    EXPECT_STREQ(GetFormat(16, "%s"), "%s");
    EXPECT_STREQ(GetFormat(17, "%d"), "%d") << "no text";
    EXPECT_STREQ(GetFormat(14, "%n"), "<VOID>") << "a template no caller may pass";
    char line[64];
    std::snprintf(line, sizeof line, GetFormat(15, "%d %s"), 3, "flechas");
    EXPECT_STREQ(line, "Faltan 3 de flechas");
}

// Amounts are u32 (money, counts) or their products: through an amount
// format every whole-number conversion takes an unsigned 64-bit value, so
// 0xFFFFFFFF prints as itself (it once printed -1 through a text's %d).
TEST_F(LanguageTest, AnAmountFormatPrintsAnyAmountAsItIs) {
    LoadTexts("[398]Has comprado por %d monedas: %d %s.\r\n[421]Ofreces %5i monedas (%x%%).\r\n"
              "[424]%s ofrece %hd monedas.\r\n[425]Sin %s cifras\r\n");
    // Flags and width survive the widening while the length modifier is replaced: %5i becomes
    // %5llu, %x becomes %llx and %hd becomes %llu. Text conversions stay as they are.
    const struct {
        int id;
        const char* conversions;
        const char* format;
    } cases[] = {
        {398, "%u%u%s", "Has comprado por %llu monedas: %llu %s."},
        {421, "%u%u", "Ofreces %5llu monedas (%llx%%)."},
        {424, "%s%u", "%s ofrece %llu monedas."},
        {425, "%u%s", "%llu%s"},  // not the text's arguments: the template, widened
        {17, "%d", "%llu"},       // no text
    };
    for (const auto& c : cases) EXPECT_STREQ(GetAmountFormat(c.id, c.conversions), c.format) << c.id;
    char line[128];
    // The amounts must be passed as 64-bit values, since %llu reads that many bits. The product
    // 4294967295 * 10 = 42949672950 would not fit in 32.
    std::snprintf(line, sizeof line, GetAmountFormat(398, "%u%u%s"), 0xFFFFFFFFull * 10, 0xFFFFFFFFull, "Roja");
    EXPECT_STREQ(line, "Has comprado por 42949672950 monedas: 4294967295 Roja.");
}

}  // namespace
