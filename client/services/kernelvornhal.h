#pragma once
// The language texts. Every text the client shows is a numbered text of the
// language file of LanguageCode. (kernelvornhal's loading screen draws with the
// toolkit and asks the game through its hooks: it is toolkit/LoadingScreen.)

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"

struct BLOCK;

// ---- Language texts --------------------------------------------------------------

// -- The program: read at start-up, nothing to free --
// Language code from "Servers.Ini" [Language] Code ("ES" by default); selects the language files.
extern char LanguageCode[32];

// Number of text slots (ids 0..1127); slot 0 holds the fallback "<VOID>".
constexpr int kLanMessageCount = 1128;
// Longest text kept from a line; the rest of a longer line is dropped.
constexpr int kLanTextMax = 2047;

// One heap text a slot, null where the file gave none.
using TextTable = std::vector<std::unique_ptr<char[]>>;
// -- The program: loaded at start-up, freed by FreeLanMessages (GameDestroyAll) --
extern TextTable LanMessages;

// Loads the table from "DATA\CONFIG\LANGUAGES\<LanguageCode>_Lan_Messages.txt"
// through the pack set; a missing file or a duplicated id (or id 0) ends the game.
void LoadLanguage();
// Fills count slots from a language file: "[id]text" lines; other lines are
// skipped. Returns (last id read & 0xFFFF) + 1.
int LoadLanMessages(const char* path, TextTable& table, int count);
// Reads the lines of an open language file into a table of count slots (slot 0
// "<VOID>"). False at a duplicated id or id 0, which is then in *duplicate;
// *last gets the last id stored.
struct PFSTREAM;
bool ReadLanMessages(PFSTREAM* stream, TextTable& table, int count, long* duplicate, long* last);
// The text of id, or "<VOID>" for an id out of range, a slot without text, or
// before the table is loaded. Never null.
const char* GetText(int id);
// The text of id for use as a printf format whose arguments are those of the
// template `conversions` (for example "%s %d"). When the text's conversions do
// not take the same arguments in the same order, the template itself is
// returned (logged), so a text never formats arguments it was not given.
const char* GetFormat(int id, const char* conversions);
// GetFormat for amounts (money, counts): every whole-number conversion of the
// chosen format widened to an unsigned 64-bit one (%d becomes %llu), so each
// such argument is passed as unsigned long long and no amount prints
// negative. The text lives until the next call.
const char* GetAmountFormat(int id, const char* conversions);
// True when a format's conversions take the same kinds of argument, in order,
// as the template's (%d, %i, %c, %x, %u, %o alike; %s; %f, %e, %g alike; a '*'
// takes an int). Formats with %n, positional or unknown conversions match nothing.
bool SameConversions(const char* format, const char* conversions);
// The first id 1..count-1 whose text equals text ignoring case; 0 when none.
int FindTextId(const char* text, const TextTable& table, int count);
// Frees every text; the table keeps its slots.
void FreeLanMessages();
