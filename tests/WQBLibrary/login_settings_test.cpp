/*
 * Checks the language code, the status texts and the login key, once with ini files in the test
 * folder and once with none. LoadLoginStatusTexts hands the texts to the client, so it runs before
 * Status is read.
 */
#include <gtest/gtest.h>

#include "WQBLibrary/LoginClient.h"
#include "WQBLibrary/LoginSettings.h"
#include "login_fake_net.h"
#include "login_testdir.h"

TEST(LoginSettings, StatusTextsComeFromTheLanguageOfServersIni) {
    LoginTestFolder dir;
    dir.Write("Servers.ini", "[Language]\r\nCode=ENG\r\n[LoginServer]\r\nLoginKey=0x1234ABCD\r\n");
    // The code is cut to two characters.
    dir.Write("data/config/languages/EN_Lan_Tidewell.ini",
              "[GUI]\r\nERROR_LIB_ABORTED=Update aborted\r\nERROR_LIB_CHECKINGUPDATES=\r\n"
              "ERROR_LIB_GETTINGFILE=Getting %d of %d <%s>\r\n");
    FakeLoginNet net;
    LoginClient client(net);
    LoadLoginStatusTexts(client);
    EXPECT_EQ(LoginLanguageCode(), "EN");
    EXPECT_EQ(client.Status(ERROR_LIB_ABORTED), "Update aborted");
    // The ini lists this key without a value, and the built-in Spanish text stays in place.
    EXPECT_EQ(client.Status(ERROR_LIB_CHECKINGUPDATES), "Comprobando actualizaciones...");
    // Placeholders come back unformatted; filling them in is left to a later step.
    EXPECT_EQ(client.Status(ERROR_LIB_GETTINGFILE), "Getting %d of %d <%s>");
    EXPECT_EQ(ReadLoginKey(), 0x1234ABCDu);
}

TEST(LoginSettings, DefaultsWithoutFiles) {
    LoginTestFolder dir;
    FakeLoginNet net;
    LoginClient client(net);
    LoadLoginStatusTexts(client);
    // With no ini at all, language, texts and key each fall back to a built-in value.
    EXPECT_EQ(LoginLanguageCode(), "ES");
    EXPECT_EQ(client.Status(ERROR_LIB_ABORTED), "Proceso de actualización interrumpido...");
    EXPECT_EQ(ReadLoginKey(), kDefaultLoginKey);
}
