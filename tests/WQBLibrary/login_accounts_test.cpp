// The stand-in login server's account file: hashed passwords only, and every
// bad line refused with the line named.

#include <gtest/gtest.h>

#include <string>

#include "login_accounts.h"
#include "login_records.h"

namespace {

const std::string kHash = HashLoginPassword("secreto1", "sal");

TEST(LoginAccounts, PasswordsAreKeptAsSaltedHashes) {
    EXPECT_EQ(kHash.find("secreto1"), std::string::npos);
    EXPECT_EQ(kHash.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_NE(HashLoginPassword("secreto1", "otra"), kHash) << "the salt changes the hash";
    EXPECT_TRUE(CheckLoginPassword(kHash, "secreto1"));
    for (const char* wrong : {"", "secreto", "secreto12", "SECRETO1"}) EXPECT_FALSE(CheckLoginPassword(kHash, wrong));
    for (const std::string& bad : {std::string("secreto1"), std::string("pbkdf2-sha256$0$73$00"),
                                   "pbkdf2-sha256$1$zz$" + std::string(64, '0'),
                                   kHash.substr(0, kHash.size() - 2), "md5$1$73$" + std::string(64, '0')})
        EXPECT_FALSE(CheckLoginPassword(bad, "secreto1")) << bad;
}

TEST(LoginAccounts, AnAccountFileListsAccountsAndTheirCharacters) {
    std::map<std::string, LoginScriptAccount> accounts;
    std::string error;
    ASSERT_TRUE(ParseAccountFile("# pruebas\r\ncuenta prueba1 " + kHash +
                                     "\r\npersonaje 2 Brisa 0 1 300.5 5\r\n\r\ncuenta otra " + kHash + "\r\n",
                                 accounts, error))
        << error;
    ASSERT_EQ(accounts.size(), 2u);
    const AccountData& a = accounts["prueba1"].data;
    EXPECT_EQ(LoginRecordName(a.characters[2]), "Brisa");
    EXPECT_EQ(a.characters[2].bytes[41], 0) << "a woman";
    EXPECT_EQ(a.characters[2].bytes[64], 1) << "the class";
    EXPECT_EQ(a.characters[0].bytes[0], 0);
    EXPECT_TRUE(accounts["prueba1"].Accepts("secreto1"));
    EXPECT_FALSE(accounts["prueba1"].Accepts("secreto2"));
    EXPECT_NE(a.account, accounts["otra"].data.account);
}

TEST(LoginAccounts, BadLinesFailTheWholeFile) {
    const std::string ok = "cuenta prueba1 " + kHash + "\n";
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
        {std::string(kAccountFileMax + 1, '#'), "the file is larger than"},
    };
    for (const Case& c : cases) {
        std::map<std::string, LoginScriptAccount> accounts;
        std::string error;
        EXPECT_FALSE(ParseAccountFile(c.text, accounts, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_TRUE(accounts.empty());
    }
}

}  // namespace
