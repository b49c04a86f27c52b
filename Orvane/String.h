#pragma once
// Plain NUL-terminated strings of 8-bit characters: copy, compare, match, search,
// case, file-name and extension splitting, reading from pack streams. Letter
// case rules are ASCII only. Heap strings come from the engine allocator and are
// released with StrFree.

#include <cstddef>
#include <cstdio>

struct PFSTREAM;

constexpr int kScratchSize = 1024;

// Module-wide text buffers for building a text before copying it; a text built
// in one must stay below kScratchSize bytes with its NUL.
extern char TextScratch[kScratchSize];
extern char NameScratch[kScratchSize];
extern char PathScratch[kScratchSize];
extern char PathScratch2[kScratchSize];

// Length with the NUL (1 for ""); 0 for null.
int StrLenZ(const char* s);
// Length without the NUL; -1 for null.
int StrLen(const char* s);
// Heap copy; null for a null or empty s or when memory is short.
char* StrDup(const char* s);
// Heap block of n + 1 bytes with at most the first n characters of s; null when n < 1.
char* StrDupN(const char* s, int n);
// Frees *s when not null and clears it.
void StrFree(char** s);
// Copies src with its NUL to dst.
void StrCopy(const char* src, char* dst);
// Copies src until its NUL or n characters; in the second case dst[n] = NUL.
void StrCopyN(const char* src, char* dst, int n);
// Copies src with its NUL to dst + offset.
void StrCopyAt(char* dst, const char* src, int offset);
// Appends src to dst in place; nothing when either is null.
void StrCat(char* dst, const char* src);
// Writes a then b and a NUL into dst.
void StrConcatTo(const char* a, const char* b, char* dst);
// Heap copy of a followed by b (StrDup rules); null when it would not fit a scratch buffer.
char* StrConcatDup(const char* a, const char* b);
// 1 when equal byte for byte; 0 when they differ or either is null.
int StrEqual(const char* a, const char* b);
// As StrEqual with a-z equal to A-Z.
int StrEqualNoCase(const char* a, const char* b);
// 1 when the first n positions are equal (the NUL counts as a character).
int StrEqualN(const char* a, const char* b, int n);
// As StrEqualN with a-z equal to A-Z.
int StrEqualNoCaseN(const char* a, const char* b, int n);
// Wildcard match: '*' in either ends with a match, '?' in either matches one character.
int StrMatch(const char* name, const char* pattern);
// Index of the first entry of a null-terminated list equal to s; -1 when none.
int StrIndexInList(const char* s, const char* const* list);
// First occurrence of needle in s; null when none or either is null.
char* StrFind(const char* needle, const char* s);
// As StrFind without regard to letter case.
char* StrFindNoCase(const char* needle, const char* s);
// First c in s (c = NUL gives the terminator); null when absent.
char* StrFindChar(const char* s, int c);
// Last c in s (c = NUL gives the terminator); null when absent.
char* StrFindLastChar(const char* s, int c);
// First ASCII letter of s; null when none.
char* StrFindLetter(const char* s);
// First character that is not a space, tab or line feed.
char* StrSkipBlanks(const char* s);
// Heap copy without spaces, tabs and line feeds (StrDup rules).
char* StrStripBlanks(const char* s);
// Upper-cases a-z in place; null is ignored.
void StrUpper(char* s);
// Lower-cases A-Z in place; null is ignored.
void StrLower(char* s);
// Copies src to dst with a-z upper-cased; nothing when either is null.
void StrUpperCopy(const char* src, char* dst);
// Heap upper-cased copy; null for a null or empty s.
char* StrUpperDup(const char* s);
// Heap lower-cased copy; null for a null or empty s.
char* StrLowerDup(const char* s);
// The part after the last backslash (path itself when there is none).
char* StrFileName(const char* path);
// The character after the last '.' of the whole path; null when there is none.
char* StrExtension(const char* path);
// Writes a NUL over the last '.'; returns it, or null (no change) when there is none.
char* StrCutExtension(char* path);
// Heap copy up to the last '.' (StrDupN rules); StrDup when there is none.
char* StrDupNoExtension(const char* path);
// Cuts the extension of the file-name part in place; returns the file-name part.
char* StrFileTitleInPlace(char* path);
// Heap copy of the file-name part without its extension.
char* StrFileTitle(const char* path);
// dst = path + "." + ext, a file-name part over 240 characters cut to 240.
void StrAddExtension(const char* path, const char* ext, char* dst);
// Appends "." + ext to path in place, with the same 240-character rule.
void StrAddExtensionInPlace(char* path, const char* ext);
// Reads up to and including a NUL from a stream; heap copy (StrDup rules).
// A text longer than a scratch buffer is cut; the stream still moves past its NUL.
char* StrReadStream(PFSTREAM* stream);
// Reads up to and including a NUL into dst (size bytes); a longer text is cut.
void StrReadStreamTo(char* dst, PFSTREAM* stream, std::size_t size);
// Reads and drops characters up to and including a NUL.
void StrSkipStream(PFSTREAM* stream);
// Writes s and its NUL to a file.
void StrWriteFile(const char* s, FILE* file);
// While TextScratch begins with word, reads the next word of file into it;
// 1 once it does not, 0 at the end of the file.
int StrSkipEqualWords(const char* word, FILE* file);
