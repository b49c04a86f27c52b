#pragma once
// Steps shared by the whole-client road tests: a failed script ends the client
// process with a message, typed text and keys go to the main window, and the
// login screen is filled in with the sample account.

#include <string>

struct LoginScript;

// Ends the process at once with "SCRIPT FAILED: why" (exit code 3).
[[noreturn]] void ScriptFail(const std::string& why);
// Text as the keyboard would type it, and one key going down or up.
void ScriptType(const char* text);
void ScriptKey(unsigned vk, bool down);
// The centre of a screen button.
void ScriptButtonCentre(int button, int& x, int& y);
// On the login screen, one step a frame from loginAt: the account's name, Tab,
// the password, Enter (the screen takes a key press once a frame).
void ScriptLogin(int frame, int loginAt, const char* name, const char* password);
// Starts the stand-in login server with script in a process of its own,
// points the login library at it and runs the whole client; the server ends
// with the call. WinMain's result.
int RunClientAgainst(const LoginScript& script);
