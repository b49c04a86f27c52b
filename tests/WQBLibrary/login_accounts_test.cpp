// The stand-in login server's account file: hashed passwords only, and every
// bad line refused with the line named.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "login_accounts.h"
#include "login_records.h"
#include "login_script.h"

namespace {

// The stored form of "secreto1", shared by the accounts in the tests below, so logging in to them
// takes that password.
const std::string kHash = HashLoginPassword("secreto1", "sal");

// An object list of n pairs: 200:1,201:1,...
std::string ManyObjects(std::size_t n) {
    std::string text;
    // The comma goes before a pair and is left out for the first one, because an empty pair would
    // itself be refused as bad objects. The ids differ and the counts stay 1, which leaves the
    // number of pairs as the thing a caller varies.
    for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + std::to_string(200 + i) + ":1";
    return text;
}

// The stored text must not show the password and must accept the exact password, while near misses
// fail: empty, one character less, one character more, other case.
TEST(LoginAccounts, PasswordsAreKeptAsSaltedHashes) {
    EXPECT_EQ(kHash.find("secreto1"), std::string::npos);
    // With position 0, rfind matches at the very start or not at all, so a result of 0 means
    // "begins with".
    EXPECT_EQ(kHash.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_NE(HashLoginPassword("secreto1", "otra"), kHash) << "the salt changes the hash";
    EXPECT_TRUE(CheckLoginPassword(kHash, "secreto1"));
    for (const char* wrong : {"", "secreto", "secreto12", "SECRETO1"}) EXPECT_FALSE(CheckLoginPassword(kHash, wrong));
    // The right password is offered to stored values that do not read as a hash, and must still
    // fail. The first is the bare password itself, which a plain comparison would let in. The
    // others have bad fields, a hash two characters short or another scheme's name.
    for (const std::string& bad : {std::string("secreto1"), std::string("pbkdf2-sha256$0$73$00"),
                                   "pbkdf2-sha256$1$zz$" + std::string(64, '0'),
                                   kHash.substr(0, kHash.size() - 2), "md5$1$73$" + std::string(64, '0')})
        EXPECT_FALSE(CheckLoginPassword(bad, "secreto1")) << bad;
}

TEST(LoginAccounts, AnAccountFileListsAccountsAndTheirCharacters) {
    std::map<std::string, LoginScriptAccount> accounts;
    std::string error;
    // The text mixes a # line, CRLF line ends and an empty line, none of which may disturb the
    // reading. The character line gives slot, name, sex, class and experience, then a last number
    // that may not be 0.
    ASSERT_TRUE(ParseAccountFile("# pruebas\r\ncuenta prueba1 " + kHash +
                                     "\r\npersonaje 2 Brisa 0 1 300.5 5\r\n\r\ncuenta otra " + kHash + "\r\n",
                                 accounts, error))
        << error;
    // The size is asserted before the lookups because operator[] on a map adds a missing name as
    // an empty account.
    ASSERT_EQ(accounts.size(), 2u);
    const AccountData& a = accounts["prueba1"].data;
    EXPECT_EQ(LoginRecordName(a.characters[2]), "Brisa");
    EXPECT_EQ(a.characters[2].bytes[41], 0) << "a woman";
    EXPECT_EQ(a.characters[2].bytes[64], 1) << "the class";
    // A slot without a character has a zero first byte; the deletion check further down relies on
    // the same sign.
    EXPECT_EQ(a.characters[0].bytes[0], 0);
    EXPECT_TRUE(accounts["prueba1"].Accepts("secreto1"));
    EXPECT_FALSE(accounts["prueba1"].Accepts("secreto2"));
    // Both accounts come from one file, so their ids must differ although no line states an id.
    EXPECT_NE(a.account, accounts["otra"].data.account);
}

// Bad input must give a message that names the place and leave no account behind, not even the
// good ones read before it.
TEST(LoginAccounts, BadLinesFailTheWholeFile) {
    const std::string ok = "cuenta prueba1 " + kHash + "\n";
    std::string tooManySkills;  // one value past the record's 32 skills
    for (int i = 0; i < 33; ++i) tooManySkills += " 1";
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"cuenta prueba1 secreto1\n", "line 1: the password must be a stored hash"},
        {"cuenta nombremuylargo " + kHash + "\n", "line 1: expected: cuenta <name> <hash>"},
        {ok + ok, "line 2: account listed twice"},
        {"personaje 0 A 1 0 0 5\n", "line 1: a character before any account"},
        {ok + "personaje 3 A 1 0 0 5\n", "line 2: expected"},
        {ok + "personaje 0 A 2 0 0 5\n", "line 2: expected"},
        {ok + "personaje 0 NombreDemasiado 1 0 0 5\n", "line 2: expected"},
        {ok + "personaje 0 A 1 0 0 0\n", "line 2: expected"},
        {ok + "personaje 0 A 1 0 -1 5\n", "line 2: bad experience"},
        {ok + "personaje 0 A 1 0 nan 5\n", "line 2: bad experience"},
        {ok + "personaje 0 A 1 0 0 5\npersonaje 0 B 1 0 0 5\n", "line 3: slot used twice"},
        {ok + "clave secreto1\n", "line 2: unknown line"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5\n", "line 2: expected"},
        {ok + "personaje 0 A 1 0 0 5 01393000060104030000 1 2 3 4 5 6\n", "line 2: bad looks"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000zz0 1 2 3 4 5 6\n", "line 2: bad looks"},
        {ok + "personaje 0 A 1 0 0 5 0039300006010403000000 1 2 3 4 5 6\n", "line 2: bad looks"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 65536\n", "line 2: bad attribute"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 - 7\n", "line 2: expected"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 - -1 2\n", "line 2: bad points"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 - 3 65536\n", "line 2: bad points"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 - 3 4 7 x\n", "line 2: bad skill"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 - 3 4" + tooManySkills + "\n",
         "line 2: expected"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 93\n", "line 2: bad objects"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 1:250\n", "line 2: bad objects"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 93:0\n", "line 2: bad objects"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 93:10000\n", "line 2: bad objects"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 93:1,\n", "line 2: bad objects"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 93:1,,94:1\n", "line 2: bad objects"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 65536:1\n", "line 2: bad objects"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 " + ManyObjects(kCharacterObjectsMax + 1) + "\n",
         "line 2: bad objects"},
        {ok + "personaje 0 A 1 0 0 5 0139300006010403000000 1 2 3 4 5 6 93:1 x\n", "line 2: expected"},
        {std::string(kAccountFileMax + 1, '#'), "the file is larger than"},
    };
    for (const Case& c : cases) {
        std::map<std::string, LoginScriptAccount> accounts;
        std::string error;
        EXPECT_FALSE(ParseAccountFile(c.text, accounts, error)) << c.text;
        // The expected text is compared as the beginning of the message, so a case may leave out
        // the tail, such as the size after "larger than".
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_TRUE(accounts.empty());
    }
}

// Reads accounts, writes them with AccountFileText and reads that text again; ids, record bytes
// and objects must come back equal.
TEST(LoginAccounts, TheWrittenFileReadsBackTheSame) {
    std::map<std::string, LoginScriptAccount> accounts, again;
    std::string error;
    // zeta stands before alfa on purpose: the map sorts by name, so writing in map order would
    // swap them and show up below.
    ASSERT_TRUE(ParseAccountFile("cuenta zeta " + kHash + "\npersonaje 1 Brisa 0 1 300.5 5\ncuenta alfa " + kHash +
                                     "\npersonaje 0 Dalia 1 2 0 7 01a0b10506020400010203 9 8 7 6 5 4 93:1,102:12 12 260\n"
                                     "personaje 1 Ema 0 1 0 7 00a0b10506020400010203 9 8 7 6 5 4 - 0 0 7 0 3\n"
                                     "personaje 2 Eder 1 0 0 7 01a0b10506020400010203 9 8 7 6 5 4 -\n",
                                 accounts, error))
        << error;
    const CharacterRecord& dalia = accounts["alfa"].data.characters[0];
    EXPECT_EQ(dalia.bytes[41 + 1], 0xa0) << "the looks as given";
    EXPECT_EQ(dalia.bytes[65], 9) << "the first attribute";
    EXPECT_EQ(dalia.bytes[115], 12) << "the stat points to spend";
    // The value is stored low byte first: 260 is 4 in byte 117 and 1 in byte 118, and 4 | 1 << 8
    // gives 260 again.
    EXPECT_EQ(dalia.bytes[117] | dalia.bytes[118] << 8, 260) << "the skill points to spend";
    const CharacterRecord& ema = accounts["alfa"].data.characters[1];
    EXPECT_EQ(ema.bytes[210], 7) << "the first skill";
    // Skills take two bytes each from 210 on, so "7 0 3" puts its third value at 210 + 2 * 2 =
    // 214.
    EXPECT_EQ(ema.bytes[214], 3) << "the third skill";
    EXPECT_EQ(dalia.listA, (std::vector<ObjectEntry>{{93, 1, 0}, {102, 12, 0}})) << "the objects as given";
    EXPECT_TRUE(accounts["alfa"].data.characters[2].listA.empty()) << "- carries nothing";
    EXPECT_EQ(accounts["zeta"].data.characters[1].listA, (std::vector<ObjectEntry>{{101, 1, 0}, {102, 5, 0}}))
        << "without a list: the helmet and five potions";
    const std::string text = AccountFileText(accounts);
    // The account line holds a name and a hash but no id, so the order of the lines is what lets
    // the second reading arrive at the same ids.
    EXPECT_LT(text.find("cuenta zeta"), text.find("cuenta alfa")) << "accounts stay in the order of their ids";
    ASSERT_TRUE(ParseAccountFile(text, again, error)) << error << "\n" << text;
    for (const char* name : {"zeta", "alfa"}) {
        EXPECT_EQ(again[name].data.account, accounts[name].data.account);
        for (std::size_t slot = 0; slot < CharacterRecord::kSlots; ++slot)
            EXPECT_EQ(again[name].data.characters[slot].bytes, accounts[name].data.characters[slot].bytes)
                << name << " slot " << slot;
        // The objects live outside the record's bytes and need their own comparison. For zeta this
        // also shows that the objects given by default survive being written out.
        for (std::size_t slot = 0; slot < CharacterRecord::kSlots; ++slot)
            EXPECT_EQ(again[name].data.characters[slot].listA, accounts[name].data.characters[slot].listA)
                << name << " slot " << slot;
    }
}

// A create packet: name (32), looks (11), slot, u32 server, block, class, six u16 values.
std::vector<std::uint8_t> CreatePacket(const std::string& name, std::uint8_t slot, std::uint32_t server,
                                       std::uint8_t cls) {
    // Zero filling ends the name with a NUL as long as it is shorter than its 32 bytes, and clears
    // the fields not set below.
    std::vector<std::uint8_t> p(kCreateCharPacketSize, 0);
    std::copy(name.begin(), name.end(), p.begin());
    p[32] = 0;  // a woman
    p[43] = slot;
    // Just the low byte of the server number is written, so callers must pass numbers below 256.
    p[44] = static_cast<std::uint8_t>(server);
    p[49] = cls;
    // Writes the low bytes of 10 to 15 at offsets 50, 52 and so on; the sixth value, 15, lands at
    // 60.
    for (int i = 0; i < 6; ++i) p[50 + 2 * i] = static_cast<std::uint8_t>(10 + i);
    return p;
}

// Creation is checked against the login, the account's slots, the class table and the server list,
// so the script is given all four before the first packet. What it accepts must also reach the
// account file.
TEST(LoginAccounts, CreatedCharactersAreCheckedAndKept) {
    LoginScript script;
    std::string error;
    ASSERT_TRUE(ParseAccountFile("cuenta prueba1 " + kHash + "\npersonaje 0 Aldric 1 0 0 5\n", script.accounts, error));
    script.classTable = BuildClassTable(SampleClassTable());
    script.servers = {{5, {2, 100, "Brenmoor I", "127.0.0.1"}}};
    const std::string file = ::testing::TempDir() + "cuentas_creadas.txt";
    script.accountFile = file;
    // Player 3 is the one logged in; the case with player 4 is refused for lack of an account.
    script.loggedIn[3] = "prueba1";
    struct Case {
        std::uint32_t player;
        std::vector<std::uint8_t> packet;
        bool made;
    };
    std::vector<std::uint8_t> shortPacket = CreatePacket("Dalia", 1, 5, 0);
    shortPacket.pop_back();
    // The cases share one script and their order matters. The refused ones must leave slot 1 free,
    // or Dalia could not be made there, and Eder is refused because Dalia then holds it.
    const Case cases[] = {
        {3, CreatePacket("Dalia", 0, 5, 0), false},        // a used slot
        {3, CreatePacket("Dalia", 3, 5, 0), false},        // no such slot
        {3, CreatePacket("Da", 1, 5, 0), false},           // a short name
        {3, CreatePacket("Da lia", 1, 5, 0), false},       // a blank the file cannot hold
        {3, CreatePacket("Dalia", 1, 6, 0), false},        // an unknown server
        {3, CreatePacket("Dalia", 1, 5, 3), false},        // an unknown class
        {4, CreatePacket("Dalia", 1, 5, 0), false},        // nobody logged in
        {3, shortPacket, false},
        {3, CreatePacket("Dalia", 1, 0, 2), true},         // no server chosen: the first one
        {3, CreatePacket("Eder", 1, 5, 0), false},         // now used
    };
    for (const Case& c : cases) {
        NewCharacter created;
        EXPECT_EQ(script.CreateCharacter(c.player, c.packet.data(), c.packet.size(), created), c.made)
            << std::string(reinterpret_cast<const char*>(c.packet.data()));
    }
    const CharacterRecord& made = script.accounts["prueba1"].data.characters[1];
    EXPECT_EQ(LoginRecordName(made), "Dalia");
    EXPECT_EQ(made.bytes[64], 2);
    EXPECT_EQ(made.bytes[101], 5) << "the first server";
    // Attributes start at byte 65 with two bytes each, so the sixth is at 65 + 10 and holds the 15
    // that CreatePacket wrote.
    EXPECT_EQ(made.bytes[65 + 10], 15) << "the sixth value";
    std::map<std::string, LoginScriptAccount> kept;
    ASSERT_TRUE(ReadAccountFile(file, kept, error)) << error;
    // Nothing here saves explicitly: the file must already have been written by CreateCharacter.
    EXPECT_EQ(kept["prueba1"].data.characters[1].bytes, made.bytes) << "the account file keeps the new character";
    EXPECT_EQ(kept["prueba1"].data.characters[0].bytes, script.accounts["prueba1"].data.characters[0].bytes);
    // A deleted character stays deleted after a restart.
    const std::uint8_t slot = 0;
    // The deletion goes in as a packet from player 3, whose payload is the slot number in one
    // byte. Slot 0 holds Aldric.
    script.Answer(3, PKT_DELETECHAR, &slot, 1);
    // Emptied first so that the checks below see just what the second reading brings.
    kept.clear();
    ASSERT_TRUE(ReadAccountFile(file, kept, error)) << error;
    EXPECT_EQ(kept["prueba1"].data.characters[0].bytes[0], 0) << "the account file forgets the deleted character";
    EXPECT_EQ(kept["prueba1"].data.characters[1].bytes, made.bytes);
    std::remove(file.c_str());
}

}  // namespace
