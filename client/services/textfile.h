#pragma once
// Small file services of the client: the shared text-line reader with its word
// splitter, file-name helpers, and thin wrappers around file handles with the
// length-prefixed ("counted") string format of the client's binary files.
// Main thread only: the reader and the counted-string buffer are shared.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

// 1 when the two texts are equal ignoring letter case (Windows-1252 letters
// included: "ÑANDÚ" equals "ñandú"), else 0; null equals only null.
int EqualsNoCase(const char* a, const char* b);
// The lower-case form of a Windows-1252 character.
unsigned char LowerCaseCp1252(unsigned char c);

// Longest line the reader returns: a longer line arrives in pieces.
constexpr int kTextLineSize = 2048;

// Number of lines of a text file (a line longer than 2047 characters counts
// once per piece); 0 when the file cannot be opened.
int CountTextLines(const char* name);
// Opens the shared reader on a file (closing one left open); true when it opened.
bool OpenTextRead(const char* name);
// The next line without its line end (CR LF or LF), or null at the end of the
// file (which closes the reader) or when the reader is not open. The buffer is
// overwritten by the next call.
const char* ReadTextLine();
// Closes the shared reader when it is open.
void CloseTextRead();
// Opens the shared writer on a new file; true when it opened.
bool OpenTextWrite(const char* name);
// Writes a line and CR LF through the shared writer; false when it is not open.
bool WriteTextLine(const char* text);
// Closes the shared writer (the file appears whole, under its name, only now).
void CloseTextWrite();

// Words of a line: blanks and tabs separate them and "//" at a word's start
// begins a comment.
struct WordList {
    std::vector<std::string> words;
};
// Splits a line into words (writing NULs into it). The line's last character
// always belongs to the last word, even a blank.
void SplitWords(char* line, WordList& list);
// Empties a word list.
void FreeWords(WordList& list);

// folder + name + "." + extension, or folder + name when the name already has
// that extension (case-blind); null folder counts as none. A shared buffer.
const char* MakeFileName(const char* folder, const char* name, const char* extension);
// The part of a path after its last backslash (one at the start does not count).
std::string FileNameOfPath(const char* path);

// Opens a file for the access bits of GENERIC_READ / GENERIC_WRITE. With write
// access and create set, a new file is written beside the old one and replaces
// it whole when closed, so a reader never sees it half-written; else the file
// must exist. Null on failure.
HANDLE OpenFile(const char* name, DWORD access, bool create);
// Writes n bytes; true when all were written. A failed write of a new file
// leaves the old file in place.
bool WriteFileBytes(HANDLE file, std::uint32_t n, const void* data);
// Reads exactly n bytes into buffer, or into a new buffer (new[]) when buffer is
// null; null when fewer bytes were there (a new buffer is then freed).
std::uint8_t* ReadFileBytes(HANDLE file, std::uint32_t n, std::uint8_t* buffer);
// Closes a file; a file opened for creating takes its place now. Null is ignored.
void CloseFile(HANDLE file);

// Longest text a counted string holds.
constexpr std::size_t kCountedStringMax = 254;
// Writes one length byte L = length + 1, then the text and its NUL (a null text
// is the single byte 0; a longer text is cut to 254 characters). Bytes written,
// 0 on failure.
std::uint32_t WriteCountedString(HANDLE file, const char* text);
// Reads a counted string; empty for the byte 0, a short read or a bad handle.
std::optional<std::string> ReadCountedString(HANDLE file);
// Skips a counted string; false on a short read.
bool SkipCountedString(HANDLE file);
// Moves the position on by n bytes; false on failure.
bool SkipFileBytes(HANDLE file, std::uint32_t n);
// The position, or 0 for a bad handle.
std::uint32_t TellFile(HANDLE file);
// Moves to a position from the start; false on failure.
bool SeekFile(HANDLE file, std::uint32_t position);
// Moves to the end; false on failure.
bool SeekFileEnd(HANDLE file);
// Moves to the start; false on failure.
bool RewindFile(HANDLE file);
// The file's size, 0 for a bad handle.
std::uint32_t GetFileSizeOf(HANDLE file);
// The next byte, 0 on failure.
std::uint8_t ReadFileByte(HANDLE file);
