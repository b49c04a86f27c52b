#pragma once
// The language texts and the loading screen. Every text the client shows is a
// numbered text of the language file of LanguageCode; the loading screen is a
// background, one or two lines and a progress bar drawn straight to the back
// buffer and presented at once.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"

struct BLOCK;

// ---- Language texts --------------------------------------------------------------

// Number of text slots (ids 0..1127); slot 0 holds the fallback "<VOID>".
constexpr int kLanMessageCount = 1128;
// Longest text kept from a line; the rest of a longer line is dropped.
constexpr int kLanTextMax = 2047;

// One heap text a slot, null where the file gave none.
using TextTable = std::vector<std::unique_ptr<char[]>>;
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
// True when a format's conversions take the same kinds of argument, in order,
// as the template's (%d, %i, %c, %x, %u, %o alike; %s; %f, %e, %g alike; a '*'
// takes an int). Formats with %n, positional or unknown conversions match nothing.
bool SameConversions(const char* format, const char* conversions);
// The first id 1..count-1 whose text equals text ignoring case; 0 when none.
int FindTextId(const char* text, const TextTable& table, int count);
// Frees every text; the table keeps its slots.
void FreeLanMessages();

// ---- Loading screen ----------------------------------------------------------------

extern BLOCK* LoadingImage;       // background of the loading screens
extern BLOCK* ProgressBarImage;   // bar frame; may be null
extern BLOCK* ProgressFillImage;  // bar fill; may be null
extern int LoadingStep, LoadingTotal;  // LoadingTotal is never 0
extern std::uint32_t ZoneCheckIndex;   // map room visited by the integrity check

// Draws the loading screen (align 0 left, 1 centred, 2 right on x; progress in
// thousandths) and presents it when asked.
void DrawLoadingScreen(BLOCK* background, const char* line2, const char* line1, int font, int x, int y,
                       int align, int progress, int present);
// The same screen without the bar and without the guards.
void DrawCaption(BLOCK* background, const char* line2, const char* line1, int font, int x, int y, int align,
                 int present);
// LoadingTotal = n (1 for 0), LoadingStep = 0; full screen, the visible picture is
// copied to the back buffer so that drawing goes on from it.
void SetLoadingProgressTotal(int n);
// LoadingStep + 1, not above LoadingTotal.
void LoadingProgressStep();
