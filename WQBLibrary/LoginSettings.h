#pragma once
// Settings the login library reads at start: the language code, the status
// texts of the language file and the login key constant.

#include <cstdint>
#include <string>

class LoginClient;

// [Language] Code of ".\Servers.ini": at most 2 characters, default "ES".
std::string LoginLanguageCode();
// Name of the language file of the launcher and the login library.
std::string LoginLanguageFile(const std::string& code);
// Replaces the client's status texts by those of section "GUI" of the language file.
void LoadLoginStatusTexts(LoginClient& client);
// [LoginServer] LoginKey of ".\Servers.ini" (decimal or 0x hex); the protocol's
// default constant when missing.
std::uint32_t ReadLoginKey();
