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

#include "client/services/settings.h"
#include "platform/types.h"

constexpr char kDefaultIni[] = "DATA\\CONFIG\\Default.INI";
constexpr char kAcceleratorIni[] = "DATA\\CONFIG\\AcceleratorKeys.INI";

// The client ini's path: BaseDir + "Vornhal.INI" (in the working folder while BaseDir is empty).
const char* ClientIni();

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
// A number from the client ini, or from Default.INI with fromDefaults; "6" when
// the key is missing; 0 for a null section or key.
int ReadIniInt(const char* section, const char* key, bool fromDefaults);
// Writes a number or a text into the client ini (nothing for a null argument).
void WriteIniInt(const char* section, const char* key, int value);
void WriteIniString(const char* section, const char* key, const char* text);
// The login screen's account field from and to [GameFlags] LastLogin (15 characters).
void LoadLastLogin();
void SaveLastLogin();
// The engine ini's [FLAGS] ALTERNATIVE_DEPTH and LOW_MEMORY.
void ReadQuillonIni(const char* name);

// ---- F-key chat macros -------------------------------------------------------------------------
constexpr int kFKeyMacroCount = 24;       // F1..F12, then Shift+F1..F12
constexpr std::size_t kFKeyMacroMax = 255;
// -- The program: read at start-up (LoadAcceleratorKeys), nothing to free --
extern std::string FKeyMacros[kFKeyMacroCount];
// Reads F1..F12 and SF1..SF12 of [StringAcc] and stores every one that is set.
void LoadAcceleratorKeys();
// Stores a macro under "F1".."F12" or "SF1".."SF12" (any case); 1 when the key
// is one of those, else 0. A text longer than 255 characters is cut.
int AccelKeySlot(const char* key, const char* text);
// Writes one key of [StringAcc].
void WriteAcceleratorKey(const char* key, const char* text);
// Lists the set macros in the chat.
void ListAcceleratorKeys();
// Writes every set macro back.
void SaveAcceleratorKeys();
// The macro of the first F-key pressed this frame (the press is consumed), or
// null: no F-key, an empty slot, or an amount window open.
const char* GetFKeyMacro();
// Puts that macro into the active input line; 1 when it did.
int ApplyFKeyMacro();
