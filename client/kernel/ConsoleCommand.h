#pragma once
// The console: command words from the language file, the line filter's
// commands, aliases, variables, the ignore list and screenshots. For now only the
// case-blind comparison the whole client uses.

// 1 when the two texts are equal ignoring letter case (Windows-1252 letters
// included: "ÑANDÚ" equals "ñandú"), else 0; null equals only null.
int EqualsNoCase(const char* a, const char* b);
// The lower-case form of a Windows-1252 character.
unsigned char LowerCaseCp1252(unsigned char c);
