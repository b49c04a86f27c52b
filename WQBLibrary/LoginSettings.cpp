/*
 * Reads the login settings from ini files on each call and keeps no copy; the language code picks
 * the file that supplies the status texts.
 */
#include "WQBLibrary/LoginSettings.h"

#include <cstdio>

#include "WQBLibrary/LoginClient.h"
#include "platform/profile.h"

namespace {

// The leading ".\" matters: the profile functions look for a bare file name in the Windows
// directory.
constexpr const char* kServersIni = ".\\Servers.ini";

}  // namespace

std::string LoginLanguageCode() {
    char code[3] = {};
    GetPrivateProfileStringA("Language", "Code", "ES", code, sizeof code, kServersIni);
    return code;
}

std::string LoginLanguageFile(const std::string& code) {
    return ".\\data\\config\\languages\\" + code + "_Lan_Tidewell.ini";
}

void LoadLoginStatusTexts(LoginClient& client) {
    const std::string file = LoginLanguageFile(LoginLanguageCode());
    client.LoadStatusTexts([&](const char* key) {
        char text[256] = {};
        GetPrivateProfileStringA("GUI", key, "", text, sizeof text, file.c_str());
        return std::string(text);
    });
}

std::uint32_t ReadLoginKey() {
    char text[32] = {};
    GetPrivateProfileStringA("LoginServer", "LoginKey", "", text, sizeof text, kServersIni);
    // A missing key and an empty value both end here with the default.
    if (!*text) return kDefaultLoginKey;
    return GetPrivateProfileIntA("LoginServer", "LoginKey", static_cast<INT>(kDefaultLoginKey), kServersIni);
}
