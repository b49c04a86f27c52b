#pragma once
// The console: command words from the language file, the line filter's
// commands, aliases, variables, the ignore list and screenshots. For now the
// case-blind comparison the whole client uses and the entries a finished
// typed line goes through.

// 1 when the two texts are equal ignoring letter case (Windows-1252 letters
// included: "ÑANDÚ" equals "ñandú"), else 0; null equals only null.
int EqualsNoCase(const char* a, const char* b);
// The lower-case form of a Windows-1252 character.
unsigned char LowerCaseCp1252(unsigned char c);

// A console command's output line: the console while it is open, else chat channel 0.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Runs a line that is a console command; 0 when the line is no command.
int ExecuteConsoleCommand(const char* line, int fromAutoexec);
// A heap copy of the alias text defined for the line's word; null when it is no alias.
char* ExpandAlias(const char* line);
