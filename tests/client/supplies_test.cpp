// Supplies read from SUPPLIESINFO tables made by the packet writer (components
// merged by id, every count bounded, object id 65535), the supply opened, and
// the word-coded supplies texts made by the editor tool's writer.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstring>

#include "client/gameplay/GameAuxLoop.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/PacketIO.h"

namespace {

// Checks two kinds of supply data: the SUPPLIESINFO packet and the word-coded text files. The
// specs describe supplies and their objects, and Table turns them into packet bytes, optionally
// with false counts. The reader turns those bytes into the global SupplyList, which the lookups
// and the class check then use. For texts, BuildWordCodedFile and the parser are run against each
// other, first in memory and then through files on disk. The lists and text tables are global or
// allocated, so tests free them, and those that change the working directory put it back.
struct ObjectSpec {
    WORD id = 1;
    BYTE level = 3;
    WORD classMask = 0x5;
    std::vector<std::pair<WORD, DWORD>> components;
    std::vector<std::tuple<WORD, DWORD, BYTE>> extras;
    // A count of -1 means the real size of the list. Any other value is written as it is, which
    // lets a test claim more entries than the packet carries.
    int componentCount = -1, extraCount = -1;
};
// A null name is allowed and is read back as a null name. objectCount follows the same -1 rule as
// the counts in ObjectSpec.
struct SupplySpec {
    WORD id = 10;
    const char* name = "Tienda";
    BYTE type = 0;
    WORD textId = 2;
    std::vector<ObjectSpec> objects;
    int objectCount = -1;
};

// The order of these writes is the packet layout, so it must change together with the reader. Each
// count is written just before its entries: supplies, then objects, then an object's components
// and extras.
std::vector<BYTE> Table(const std::vector<SupplySpec>& supplies, int count = -1) {
    PacketWriter w;
    w.u16(0);
    w.u16(static_cast<WORD>(count >= 0 ? count : static_cast<int>(supplies.size())));
    for (const SupplySpec& s : supplies) {
        w.u16(s.id);
        w.netString(s.name);
        w.u8(22); w.u8(17); w.u8(18); w.u8(s.type);
        w.u16(s.textId);
        w.u8(23); w.u8(24); w.u16(0);
        // The count is cast to 16 bits, so a false count can be at most 65535.
        w.u16(static_cast<WORD>(s.objectCount >= 0 ? s.objectCount : static_cast<int>(s.objects.size())));
        for (const ObjectSpec& o : s.objects) {
            w.u16(o.id);
            w.u8(26); w.u8(59); w.u8(o.level); w.u8(60); w.u8(35); w.u8(58);
            const char* name = "Espada corta";
            w.netString(name);
            w.u16(30); w.u16(o.classMask); w.u16(36); w.u16(56); w.u8(61);
            w.u16(static_cast<WORD>(o.componentCount >= 0 ? o.componentCount : static_cast<int>(o.components.size())));
            for (auto [id, amount] : o.components) { w.u16(id); w.u32(amount); }
            w.u16(static_cast<WORD>(o.extraCount >= 0 ? o.extraCount : static_cast<int>(o.extras.size())));
            for (auto [a, b, c] : o.extras) { w.u16(a); w.u32(b); w.u8(c); }
        }
    }
    return w.bytesOut();
}

// The supply list is global. Freeing it in the destructor clears it even when an ASSERT leaves a
// test early.
struct Supplies : ::testing::Test {
    ~Supplies() override { FreeSuppliesInfo(); }
};

TEST_F(Supplies, TableIsReadWithComponentsMergedById) {
    ObjectSpec sword;
    // The repeated id keeps its first place in the list and takes the later amount. The result is
    // 4 with 7, then 5 with 9, and a componentCount of 2 although the packet announced three.
    sword.components = {{4, 2}, {5, 9}, {4, 7}};  // 4 twice: kept once, the second amount
    sword.extras = {{1, 100, 2}, {3, 300, 4}};
    ObjectSpec last;
    last.id = 0xffff;  // the highest object id does not wrap anything
    SupplySpec shop;
    shop.objects = {sword, last};
    SupplySpec chest;
    chest.id = 11;
    chest.type = 3;
    chest.name = nullptr;
    const std::vector<BYTE> bytes = Table({shop, chest});
    ASSERT_EQ(LeechSuppliesInfoPacket(bytes.data(), static_cast<DWORD>(bytes.size())), 1);
    EXPECT_EQ(SupplyCount, 2u);
    SupplyInfo* s = GetSupplyInfo(10);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "Tienda");
    EXPECT_EQ(s->vendorTextId, 2);
    EXPECT_EQ(s->objectCount, 2);
    const SupplyObject* o = s->objects;
    EXPECT_EQ(o->objectId, 1);
    EXPECT_STREQ(o->name, "Espada corta");
    EXPECT_EQ(o->classMask, 0x5);
    EXPECT_EQ(o->componentCount, 2);
    EXPECT_EQ(o->components->id, 4);
    EXPECT_EQ(o->components->amount, 7u);
    EXPECT_EQ(o->components->next->amount, 9u);
    EXPECT_EQ(o->extraCount, 2);
    EXPECT_EQ(o->extraValues[1], 300u);
    // lastIndex is the highest valid index, so it is 1 for two entries and -1 for an object with
    // none.
    EXPECT_EQ(o->lastIndex, 1);
    EXPECT_EQ(o->next->objectId, 0xffff);
    EXPECT_EQ(o->next->lastIndex, -1);
    EXPECT_EQ(GetSupplyInfo(11)->name, nullptr);
    EXPECT_EQ(GetSupplyInfo(12), nullptr);
    // A new table replaces the old one.
    const std::vector<BYTE> empty = Table({});
    // An empty table is valid: it returns 1 and still clears the supplies read before.
    ASSERT_EQ(LeechSuppliesInfoPacket(empty.data(), static_cast<DWORD>(empty.size())), 1);
    EXPECT_EQ(SupplyCount, 0u);
    EXPECT_EQ(GetSupplyInfo(10), nullptr);
}

TEST_F(Supplies, MalformedTablesAreRefusedWhole) {
    ObjectSpec good;
    good.components = {{1, 1}};
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        PacketResult result;
    };
    // Puts a plain supply ahead of the damaged one, so the reader has already accepted a record
    // when it meets the error. This shows that a partly built list is thrown away as well.
    auto with = [&](auto spoil) {
        SupplySpec s;
        s.objects = {good, good};
        spoil(s);
        return Table({SupplySpec{}, s});
    };
    // A count too large for the bytes left gives BadCount before its entries are read. Three
    // objects where two exist is small enough to pass that check, so the reader runs out of bytes
    // and reports Short.
    const Case cases[] = {
        {"supply count past the end", Table({SupplySpec{}}, 5000), PacketResult::BadCount},
        {"object count past the end", with([](SupplySpec& s) { s.objectCount = 60000; }), PacketResult::BadCount},
        {"component count past the end", with([](SupplySpec& s) { s.objects[1].componentCount = 0xffff; }),
         PacketResult::BadCount},
        {"extra count past the end", with([](SupplySpec& s) { s.objects[1].extraCount = 0xffff; }),
         PacketResult::BadCount},
        {"one object fewer than counted", with([](SupplySpec& s) { s.objectCount = 3; }), PacketResult::Short},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadSuppliesInfo(c.bytes.data(), c.bytes.size()), c.result) << c.what;
        EXPECT_EQ(SupplyList, nullptr) << c.what;
        EXPECT_EQ(SupplyCount, 0u) << c.what;
        EXPECT_EQ(LeechSuppliesInfoPacket(c.bytes.data(), static_cast<DWORD>(c.bytes.size())), 0) << c.what;
    }
    std::vector<BYTE> bytes = with([](SupplySpec&) {});
    // Cuts the valid packet at every length from 0 to one byte short. Only a result other than Ok
    // is required, as a cut may show up as a bad count or as missing bytes.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_NE(ReadSuppliesInfo(bytes.data(), n), PacketResult::Ok) << n;
        EXPECT_EQ(SupplyList, nullptr);
    }
    // The packet must be used up exactly, so a single extra byte is refused.
    bytes.push_back(0);
    EXPECT_EQ(ReadSuppliesInfo(bytes.data(), bytes.size()), PacketResult::Long);
}

TEST_F(Supplies, ListOperationsWithoutACurrentRecordDoNothing) {
    // An object needs a current supply and a component needs a current object. The second
    // AddSupplyComponent call therefore still returns null, since supply 3 has no object yet.
    EXPECT_EQ(CreateSupplyObject(1), nullptr);
    EXPECT_EQ(AddSupplyComponent(1), nullptr);
    CreateSupplyInfo(3);
    EXPECT_EQ(AddSupplyComponent(1), nullptr);
    ASSERT_NE(CreateSupplyObject(1), nullptr);
    // Adding an id again raises the amount of the existing component from 1 to 2 and makes no
    // second entry, so componentCount stays 1.
    EXPECT_EQ(AddSupplyComponent(8)->amount, 1u);
    EXPECT_EQ(AddSupplyComponent(8)->amount, 2u);
    EXPECT_EQ(GetSupplyInfo(3)->objects->componentCount, 1);
    // These calls have no expectations: the test passes if they return for a known id, an unknown
    // one and the highest one.
    NetMsg_SupplyOpened(3, 0, 0, nullptr, 0);
    NetMsg_SupplyOpened(4, 0, 0, nullptr, 0);  // unknown: logged, nothing shown
    NetMsg_SupplyOpened(0xffff, 0, 0, nullptr, 0);
}

// The result is 0 when an object can be used, 1 when the class fits but the level is too low, and
// 2 when no object fits the class or the supply is unknown.
TEST_F(Supplies, ClassAndLevelDecideWhetherASupplyServesTheClient) {
    // Class 2 at level 3: experience 0 + 200 + 400 = 600.
    const float experience = 600;
    ClientCharacter[64] = 2;
    // The character is a plain byte array and offset 77 is not aligned for a float, so the value
    // is copied in as bytes.
    std::memcpy(ClientCharacter + 77, &experience, sizeof experience);
    struct Case {
        const char* what;
        std::vector<std::pair<WORD, BYTE>> objects;  // class mask, required level
        BYTE result;
    };
    // Class 2 is bit 0x4 of the mask, which 0x3 and 0x8 both lack. A required level equal to the
    // client's is enough. The last case shows that the search goes on after an object that is too
    // high.
    const Case cases[] = {
        {"no objects", {}, 2},
        {"only other classes", {{0x3, 1}, {0x8, 1}}, 2},
        {"the client's class at its exact level", {{0x3, 9}, {0x4, 3}}, 0},
        {"the client's class, too high", {{0x4, 4}}, 1},
        {"too high, then usable", {{0x4, 4}, {0xffff, 0}}, 0},
    };
    for (const Case& c : cases) {
        FreeSuppliesInfo();
        CreateSupplyInfo(8);
        for (auto [mask, level] : c.objects) {
            SupplyObject* o = CreateSupplyObject(1);
            o->classMask = mask;
            o->requiredLevel = level;
        }
        EXPECT_EQ(CheckSupplyForClass(8), c.result) << c.what;
    }
    EXPECT_EQ(CheckSupplyForClass(9), 2);
    // Supply 8 still holds the last case's object with mask 0xffff and level 0. Every class from 0
    // to 15 would fit it, so the result of 2 comes from the class number alone.
    ClientCharacter[64] = 20;  // past the mask
    EXPECT_EQ(CheckSupplyForClass(8), 2);
    // The character is global, so it is zeroed to keep this class and experience out of later
    // tests.
    std::memset(ClientCharacter, 0, sizeof ClientCharacter);
}

// ---- Word-coded texts ----

std::vector<BYTE> Coded(const std::vector<std::string>& lines) {
    std::vector<BYTE> out;
    EXPECT_TRUE(BuildWordCodedFile(lines, &out));
    return out;
}

// Copies the texts before freeing the table. When the parser gives back no table, the count is 0
// and the loop adds nothing. A BadIndex result still carries texts, so they are returned too.
std::vector<std::string> Parse(const std::vector<BYTE>& bytes, SuppliesTextsResult expected) {
    char** texts = nullptr;
    DWORD count = 0;
    EXPECT_EQ(ParseSuppliesTexts(bytes.data(), bytes.size(), &texts, &count), expected);
    std::vector<std::string> out;
    for (DWORD i = 0; i < count; ++i) out.push_back(texts[i]);
    FreeSuppliesTextTable(texts, count);
    return out;
}

TEST(SuppliesTexts, TheDictionaryIsStoredFromTheLastIndexDown) {
    const std::vector<BYTE> bytes = Coded({"hola amigo hola"});
    // W = 2, then the word of index 1 ("amigo") first, as 16-bit characters.
    ASSERT_GE(bytes.size(), 7u);
    // "hola" has index 0 and "amigo" index 1, and the repeated word adds no third entry. The word
    // count fills four bytes, so byte 4 is the length of "amigo", and its letters follow with two
    // bytes each.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[4], 5);
    EXPECT_EQ(bytes[5], 'a');
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(Parse(bytes, SuppliesTextsResult::Ok), std::vector<std::string>{"hola amigo hola"});
}

TEST(SuppliesTexts, TablesRoundTrip) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {""},
        {"uno", "", "dos  blancos", "año ñandú", "Buenos días, forastero"},
        {std::string(255, 'x'), "y"},
    };
    // Double spaces, empty lines and accented letters must come back unchanged, as must a table
    // with no lines at all.
    for (const auto& lines : cases) EXPECT_EQ(Parse(Coded(lines), SuppliesTextsResult::Ok), lines);
    std::vector<BYTE> out;
    // A word may have 255 characters, the most that fit its one-byte length. The writer also
    // refuses the single text of 1025 words built below.
    EXPECT_FALSE(BuildWordCodedFile({std::string(256, 'x')}, &out));
    std::string many;
    for (int i = 0; i < 1025; ++i) many += i ? " w" : "w";
    EXPECT_FALSE(BuildWordCodedFile({many}, &out));
}

TEST(SuppliesTexts, MalformedFiles) {
    std::vector<BYTE> good = Coded({"a b", "c"});
    for (std::size_t n = 0; n < good.size(); ++n) {
        char** texts = nullptr;
        // The count starts at 7 to prove that the parser resets it on failure and does not leave
        // the caller's value in place.
        DWORD count = 7;
        EXPECT_EQ(ParseSuppliesTexts(good.data(), n, &texts, &count), SuppliesTextsResult::Short) << n;
        EXPECT_EQ(texts, nullptr);
        EXPECT_EQ(count, 0u);
    }
    // A word count no file could hold is refused before the dictionary is made.
    EXPECT_TRUE(Parse({0xff, 0xff, 0xff, 0xff, 0, 0}, SuppliesTextsResult::Short).empty());
    // An index past the dictionary empties that text only.
    std::vector<BYTE> bad = good;
    bad[bad.size() - 4] = 9;  // the last text's only index
    EXPECT_EQ(Parse(bad, SuppliesTextsResult::BadIndex), (std::vector<std::string>{"a b", ""}));
    // Built texts larger than the bound: 65535 texts of 60 copies of a 255-character word.
    std::vector<std::string> lines(300, "");
    std::string line;
    // One line is 250 words of 255 characters and 249 spaces, 63999 in all, and 300 such lines
    // expand to 19199700 characters. The file itself stays small because it stores the word once
    // and repeats only its index.
    for (int i = 0; i < 250; ++i) line += i ? " " + std::string(255, 'w') : std::string(255, 'w');
    lines.assign(300, line);
    EXPECT_TRUE(Parse(Coded(lines), SuppliesTextsResult::TooLarge).empty());
}

TEST(SuppliesTexts, LoadedFromTheDiskAndAMissingFileIsFatal) {
    const std::filesystem::path before = std::filesystem::current_path();
    // The process id in the folder name keeps test programs running at the same time out of each
    // other's files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("boxnpc_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    const char* name = "ES_Supplies.Dat";
    const std::vector<BYTE> bytes = Coded({"Bienvenido a mi tienda", "Vuelve pronto"});
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    // The loader returns the table and sets SuppliesTextCount itself, so the result must be stored
    // in SuppliesTexts for FreeSuppliesTexts to release it.
    SuppliesTexts = LoadSuppliesTexts(name);
    EXPECT_EQ(SuppliesTextCount, 2u);
    if (SuppliesTextCount == 2) {
        EXPECT_STREQ(SuppliesTexts[1], "Vuelve pronto");
    }
    FreeSuppliesTexts();
    EXPECT_EQ(SuppliesTexts, nullptr);
    EXPECT_EQ(SuppliesTextCount, 0u);
    std::filesystem::remove(name);
    EXPECT_EXIT(LoadSuppliesTexts(name), ::testing::ExitedWithCode(1), "ABORT!.*Can't read");
    // The length is given explicitly because the data contains zero bytes, where a plain string
    // would end.
    std::ofstream(name, std::ios::binary).write("\1\0\0\0", 4);  // one word, then nothing
    EXPECT_EXIT(LoadSuppliesTexts(name), ::testing::ExitedWithCode(1), "ABORT!.*Can't read");
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}

}  // namespace

// ---- The editor tool ----

TEST(SuppliesTexts, TheEditorToolMakesAFileFromLinePairs) {
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("crypttext_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "EDITOR/INFO/LANGUAGES");
    std::filesystem::current_path(folder);
    // Binary mode keeps the \r\n line ends as written. The stream is a temporary, so the file is
    // closed before the next statement reads it.
    auto source = [](const char* name, const std::string& text) {
        std::ofstream(std::string("EDITOR/INFO/LANGUAGES/") + name, std::ios::binary) << text;
    };
    // Lines without a word do not count; an odd last line has no text.
    source("ES.txt", "// las frases\r\n1\r\nHola forastero\r\n\r\n2\r\nVuelve  pronto\r\n3\r\n");
    // After the comment line and the blank line are skipped, the rest alternate between key and
    // text. Key 3 has no text, so the first list is one longer than the second.
    const CryptTextPairs pairs = CryptText_ReadWords("ES.txt");
    EXPECT_EQ(pairs.first, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(pairs.second, (std::vector<std::string>{"Hola forastero", "Vuelve  pronto"}));
    CryptText_CreateFile(pairs, "ES_Supplies.Dat");
    SuppliesTexts = LoadSuppliesTexts("ES_Supplies.Dat");
    ASSERT_EQ(SuppliesTextCount, 2u);
    // The keys do not become indexes: the text under key 1 is entry 0.
    EXPECT_STREQ(SuppliesTexts[0], "Hola forastero");
    EXPECT_STREQ(SuppliesTexts[1], "Vuelve  pronto");
    FreeSuppliesTexts();

    const std::vector<std::string> dictionary = {"Hola", "amigo"};
    struct Search {
        const char* word;
        bool found;
    };
    // A match needs the whole word in the same case, so "hola" and "amig" are not found.
    for (const Search& s : {Search{"Hola", true}, Search{"hola", false}, Search{"amig", false}, Search{"", false}})
        EXPECT_EQ(CryptText_SearchWord(s.word, dictionary), s.found) << s.word;
    std::vector<std::string> grown = dictionary;
    CryptText_AddWord(grown, "nuevo");
    EXPECT_EQ(grown, (std::vector<std::string>{"Hola", "amigo", "nuevo"}));

    source("uno.txt", "solo una linea\r\n");
    source("vacio.txt", "");
    source("largo.txt", "1\r\n" + std::string(256, 'x') + "\r\n");
    struct Fatal {
        const char* what;
        std::function<void()> run;
        const char* message;
    };
    // Three levels up from the language folder lies the ES_Supplies.Dat made above. That file
    // exists, so its refusal comes from the path in the name and not from a missing file.
    const Fatal fatal[] = {
        {"an empty source", [] { CryptText_ReadWords("vacio.txt"); }, "Empty file!"},
        {"one line, no pair", [] { CryptText_ReadWords("uno.txt"); }, "Empty file!"},
        {"a missing source", [] { CryptText_ReadWords("falta.txt"); }, "Empty file!"},
        {"a name leaving the folder", [] { CryptText_ReadWords("../../../ES_Supplies.Dat"); }, "Empty file!"},
        {"a word over 255 characters", [] { CryptText_CreateFile(CryptText_ReadWords("largo.txt"), "x.Dat"); },
         "more than 255 chars"},
        {"an output that cannot be made", [&] { CryptText_CreateFile(pairs, "no/existe/x.Dat"); },
         "Can't create output file"},
        {"a null word", [&] { CryptText_SearchWord(nullptr, dictionary); }, "NULL word"},
    };
    // Each function runs in a child process, so the loop goes on after an exit and the parent's
    // data stays unchanged.
    for (const Fatal& f : fatal) EXPECT_EXIT(f.run(), ::testing::ExitedWithCode(1), f.message) << f.what;
    // The working directory is left before its folder is removed.
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}
