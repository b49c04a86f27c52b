#pragma once
// The console: command words from the language file (a command is known by its
// line's rank in "<code>_Lan_Console.txt"), the commands a finished line runs,
// aliases, variables, the ignore list kept in "Ignore.Dat", screenshots, the
// start-up command file. The case-blind comparison is textfile's.
// Main thread only.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "client/services/textfile.h"
// The commands' output line (ConsolePrintf, kConsoleLineSize) is the chat window's,
// the player lookup by name (FindPlayerIdByName) the game connection's.
#include "client/net/GameNetworkConnect.h"
#include "client/windows/ChatWindow.h"
#include "platform/types.h"


// ---- Command words ----------------------------------------------------------------------------

constexpr int kConsoleCommandSlots = 128;
// Entry i is the word of command index i + 1 (null past the count).
struct ConsoleCommandTableRecord {
    char* words[kConsoleCommandSlots];
    int count;
};
// -- The program: loaded at start-up, freed by FreeConsoleCommands (ShutdownKernel) --
extern ConsoleCommandTableRecord ConsoleCommandTable;
// Reads the first word of each line of the console language file; a missing
// or wordless file ends the game (texts 6 and 14 with the path).
void LoadConsoleCommands();
// Frees the command words.
void FreeConsoleCommands();
// The 1-based index of the first word equal to word ignoring case; 0 when none.
int FindConsoleCommand(const char* word);
// 0 when the line does not begin with "/"; -1 when it has no blank; else the
// position of its first blank + 1.
int IsConsoleCommand(const char* line);

// ---- Running lines ----------------------------------------------------------------------------

// Runs a line that starts with "/" (known or not: 1); 0 for any other line,
// which the caller sends as chat. fromAutoexec refuses what the start-up file
// may not do.
int ExecuteConsoleCommand(const char* line, int fromAutoexec);
// Posts the lines of "DATA\CONFIG\autoexec.txt" as typed lines marked as the
// start-up file's (run one per message by the keyboard procedure).
void RunAutoexec();

// ---- Aliases and variables ---------------------------------------------------------------------

struct ConsoleAlias {
    std::string name, text;
};
struct ConsoleVariable {
    std::string name;
    std::int32_t value;
};
// -- The program: emptied by FreeAliases and FreeVariables (the game calls
// neither; the vectors go with the program) --
extern std::vector<ConsoleAlias> ConsoleAliases;
extern std::vector<ConsoleVariable> ConsoleVariables;
// Sets (or adds) an alias and prints text 31; false when either is null.
bool SetAlias(const char* name, const char* text);
// Adds an alias; the alias named so (case-blind), or null.
ConsoleAlias* AddAlias(const char* name, const char* text);
ConsoleAlias* FindAlias(const char* name);
// A heap copy (malloc) of the text of the first alias named word that has a
// text; null when there is none.
char* ExpandAlias(const char* word);
// Removes the first alias named so (case-blind); false when there is none.
bool RemoveAlias(const char* name);
// Removes every alias.
void FreeAliases();
// Sets (or adds) a variable; true when set or created.
bool SetVariable(const char* name, std::int32_t value);
ConsoleVariable* AddVariable(const char* name, std::int32_t value);
ConsoleVariable* FindVariable(const char* name);
// Removes the first variable named so (case-blind); false when there is none.
bool RemoveVariable(const char* name);
// Removes every variable.
void FreeVariables();

// ---- Turning to face ----------------------------------------------------------------------------

struct ENTITY;
// Queues an orient command turning the entity to face the target (HeadingTo:
// pi when both stand on the same x and z); nothing for a null one.
void OrientToEntity(ENTITY* entity, const ENTITY* target);

// ---- Ignore list ----------------------------------------------------------------------------------

// One ignored nick: flag 1 ignored, 2 ignored with the second mark.
struct IgnoredNick {
    std::string nick;
    BYTE flag;
};
// -- One game: freed by FreeIgnoreList (FreeMainGame) --
extern std::vector<IgnoredNick> IgnoreList;
constexpr char kIgnoreFile[] = "Ignore.Dat";
// Reads "Ignore.Dat": a u32 count, then entries (a counted string and a flag
// byte) until an empty string, the end of the file or count entries. A missing
// or short file gives what could be read.
void LoadIgnoreList();
// Empties the list in memory.
void FreeIgnoreList();
// True when a nick of the list equals nick ignoring case (with onlyFlag1, only one of flag 1).
bool IsPlayerIgnored(const char* nick, bool onlyFlag1);
// Rewrites "Ignore.Dat" with the nick added (or its flag changed), then reloads it.
void AddIgnored(const char* nick, BYTE flag);
// Rewrites "Ignore.Dat" without the nick, then reloads it.
void RemoveIgnored(const char* nick);

// ---- Screenshots, players, dates ----------------------------------------------------------------

// The name of the next screenshot when count "vornhal*.bmp" files exist:
// "vornhal%d.bmp" above 9, "vornhal0%d.bmp" below.
std::string ScreenshotName(int count);
// Saves the back buffer as the next screenshot and prints text 37.
void TakeScreenshot();
// Formats a date as strftime does, with the Spanish names of days and months
// whatever the machine's locales: %a %A %b %B %d %e %H %I %j %m %M %p %S %y %Y
// and %%; any other conversion is copied as it stands. Never writes more than
// size bytes (size > 0: always terminated).
void FormatSpanishDate(char* out, std::size_t size, const char* format, const std::tm& time);

