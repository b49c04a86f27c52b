#pragma once
// The client's settings: the client ini "Vornhal.INI" in BaseDir with its
// defaults file "DATA\CONFIG\Default.INI", the F-key chat macros of
// "DATA\CONFIG\AcceleratorKeys.INI" and the two [FLAGS] of the engine ini.
// Every key is read at start and applied to the module it steers; the options
// screen and the login screen read and write single keys. Sections and keys
// match case-blind. Writes go through the platform's ini writer, which replaces
// a file whole. A value outside its range is brought into it (logged) and never
// used as an index.

#include <cstdint>
#include <string>

// The client ini's path and its read and write helpers (ClientIni, ReadIniInt,
// WriteIniInt, WriteIniString) are the settings'.
#include "client/services/settings.h"
// The F-key chat macros (FKeyMacros, LoadAcceleratorKeys...) are the chat window's.
#include "client/windows/ChatWindow.h"
#include "platform/types.h"

// ---- Reading and applying --------------------------------------------------------------------
// Reads one key of the client ini (at most 31 characters) and applies it: a
// number through ApplySetting, a text through SetStringSetting.
void ReadSetting(const char* section, const char* key, const char* defaultValue, bool isText);
// Applies a number to the module its section steers.
void ApplySetting(const char* section, const char* key, int value);
// Applies a text setting (copied, never used as a format).
void SetStringSetting(const char* section, const char* key, const char* text);
// Reads and applies every key of the client ini in the fixed order.
void ReadAllSettings();
// The engine ini's [FLAGS] ALTERNATIVE_DEPTH and LOW_MEMORY.
void ReadQuillonIni(const char* name);
